#pragma once

// A video texture of the OpenGL back end: the decoder, and the planes and compute dispatch
// that turn the picture it shows into the texture's texels.

#include <epoxy/gl.h>

#include <cstdint>

#include "video/VideoConvert.h"
#include "video/VideoDecoderAv.h"

namespace gfx::video
{
    class VideoTargetGL final : public VideoPictureSink
    {
    public:
        // texture: the video texture (its mip 0 is written); program: the conversion program, 0 for none.
        VideoTargetGL(GLuint texture, GLenum internalFormat, std::uint16_t width, std::uint16_t height,
                      GLuint program);
        ~VideoTargetGL() override;
        VideoTargetGL(const VideoTargetGL&) = delete;
        VideoTargetGL& operator=(const VideoTargetGL&) = delete;

        // Uploads the planes (R8 luma, RG8 chroma) and dispatches the conversion over the texture.
        void show(const VideoPicture& picture) override;

        VideoDecoderAv decoder;

    private:
        void ensurePlanes(const VideoPicture& picture);

        GLuint m_texture = 0, m_view = 0;
        GLenum m_internal = 0;
        std::uint16_t m_width = 0, m_height = 0;
        GLuint m_program = 0;
        GLuint m_luma = 0, m_chroma = 0;
        std::uint32_t m_planeWidth = 0, m_planeHeight = 0;
    };
}
