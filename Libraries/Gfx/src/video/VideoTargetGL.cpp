/*
 * Turns a decoded picture into texels of an OpenGL texture: the luma and interleaved chroma planes
 * are uploaded to two textures, and a compute program reads them and writes the result as an
 * image. The plane textures and the linear view are created on first need and reused by later
 * pictures. Every call, the destructor included, needs the GL context current.
 */
#include "video/VideoTargetGL.h"

namespace gfx::video
{
    VideoTargetGL::VideoTargetGL(GLuint texture, GLenum internalFormat, std::uint16_t width, std::uint16_t height,
                                 GLuint program)
        : m_texture(texture), m_internal(internalFormat), m_width(width), m_height(height), m_program(program)
    {
    }

    VideoTargetGL::~VideoTargetGL()
    {
        // The texture and program given to the constructor are not deleted here; only objects made
        // by this class are.
        decoder.destroy();
        if (m_luma) glDeleteTextures(1, &m_luma);
        if (m_chroma) glDeleteTextures(1, &m_chroma);
        if (m_view) glDeleteTextures(1, &m_view);
    }

    void VideoTargetGL::ensurePlanes(const VideoPicture& p)
    {
        if (m_luma && m_planeWidth == p.width && m_planeHeight == p.height)
            return;
        if (m_luma) glDeleteTextures(1, &m_luma);
        if (m_chroma) glDeleteTextures(1, &m_chroma);
        // Storage made by glTextureStorage2D is immutable, so a new picture size needs new
        // textures.
        glCreateTextures(GL_TEXTURE_2D, 1, &m_luma);
        glTextureStorage2D(m_luma, 1, GL_R8, GLsizei(p.width), GLsizei(p.height));
        glCreateTextures(GL_TEXTURE_2D, 1, &m_chroma);
        glTextureStorage2D(m_chroma, 1, GL_RG8, GLsizei(p.chromaWidth), GLsizei(p.chromaHeight));
        m_planeWidth = p.width;
        m_planeHeight = p.height;
    }

    void VideoTargetGL::show(const VideoPicture& p)
    {
        if (!m_program || !p.luma || !p.chroma || p.width == 0 || p.height == 0)
            return;
        ensurePlanes(p);
        // Row length counts pixels, not bytes. Luma has one byte per pixel, so the pitch fits as
        // is; chroma has two, so a pitch of 640 bytes becomes 320.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, p.lumaPitch);
        glTextureSubImage2D(m_luma, 0, 0, 0, GLsizei(p.width), GLsizei(p.height), GL_RED, GL_UNSIGNED_BYTE, p.luma);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, p.chromaPitch / 2);
        glTextureSubImage2D(m_chroma, 0, 0, 0, GLsizei(p.chromaWidth), GLsizei(p.chromaHeight), GL_RG,
                            GL_UNSIGNED_BYTE, p.chroma);
        // Unpack state is shared by the whole context, so later uploads would be skewed without
        // this.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

        // sRGB storage cannot be an image: write through a linear view of the same texels.
        GLuint image = m_texture;
        GLenum format = m_internal;
        if (m_internal == GL_SRGB8_ALPHA8)
        {
            if (!m_view)
            {
                // glTextureView needs a name that has no target yet, which glGenTextures gives and
                // glCreateTextures does not.
                glGenTextures(1, &m_view);
                glTextureView(m_view, GL_TEXTURE_2D, m_texture, GL_RGBA8, 0, 1, 0, 1);
            }
            image = m_view;
            format = GL_RGBA8;
        }
        glBindImageTexture(0, image, 0, GL_FALSE, 0, GL_WRITE_ONLY, format);
        glBindTextureUnit(1, m_luma);
        glBindTextureUnit(2, m_chroma);
        // The program filters the planes itself (bilinear, clamped): no sampler state.
        glBindSampler(1, 0);
        glBindSampler(2, 0);
        glUseProgram(m_program);
        // Rounds up to whole groups of 8 so edge texels are covered: 100 wide takes 13 groups.
        glDispatchCompute((GLuint(m_width) + 7) / 8, (GLuint(m_height) + 7) / 8, 1);
        // Image writes are not ordered with later reads by themselves; this makes them visible to
        // sampling, image access, texture updates and framebuffer use.
        glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT |
                        GL_TEXTURE_UPDATE_BARRIER_BIT | GL_FRAMEBUFFER_BARRIER_BIT);
        glUseProgram(0);
        glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
        glBindTextureUnit(1, 0);
        glBindTextureUnit(2, 0);
    }
}
