/*
 * Links a tiny OpenGL program on a second thread, in an EGL context made for that thread alone.
 * The start step reads the caller's current display and config, stores the display, and hands the
 * rest to the thread, which creates the context, links and lets go of it. The finish step joins
 * the thread before it touches the context or the result, and that join is the only
 * synchronisation the shared fields have.
 */
#include "CompilerWarmUp.h"

#include <epoxy/gl.h>

namespace gfx::detail
{
    namespace
    {
        // A vertex and a fragment stage of the layer's language version, with a
        // texture read so that the sampling built-ins are set up as well.
        const char* const kVertex = "#version 450\n"
                                    "layout(location = 0) in vec2 a_position;\n"
                                    "uniform mat4 u_matrix;\n"
                                    "void main() { gl_Position = u_matrix * vec4(a_position, 0.0, 1.0); }\n";
        const char* const kFragment = "#version 450\n"
                                      "uniform sampler2D s_texture;\n"
                                      "out vec4 o_colour;\n"
                                      "void main() { o_colour = texture(s_texture, vec2(0.5)); }\n";

        // Compile status is not read here; a stage that failed to compile shows up as a failed
        // link in linkProgram.
        GLuint compile(GLenum stage, const char* source)
        {
            const GLuint shader = glCreateShader(stage);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            return shader;
        }

        // Links the two stages in the thread's current context; true when they link.
        bool linkProgram()
        {
            const GLuint vertex = compile(GL_VERTEX_SHADER, kVertex);
            const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragment);
            const GLuint program = glCreateProgram();
            glAttachShader(program, vertex);
            glAttachShader(program, fragment);
            glLinkProgram(program);
            GLint linked = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
            // The link status has been read by now. Deleting the program detaches both stages, so
            // the shader deletions that follow can free them at once.
            glDeleteProgram(program);
            glDeleteShader(vertex);
            glDeleteShader(fragment);
            return linked != 0;
        }
    }

    void CompilerWarmUp::start()
    {
        // Assigning to a std::thread that is still joinable would terminate the process, so a
        // second start before finish() does nothing.
        if (m_thread.joinable())
            return;
        const EGLDisplay display = eglGetCurrentDisplay();
        const EGLContext current = eglGetCurrentContext();
        if (display == EGL_NO_DISPLAY || current == EGL_NO_CONTEXT ||
            !epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context"))
            return;
        // The current context's config; a context made without one (a display
        // with no configs) is matched by one without one.
        EGLint configId = 0, count = 0;
        EGLConfig config = EGL_NO_CONFIG_KHR;
        if (!eglQueryContext(display, current, EGL_CONFIG_ID, &configId))
            return;
        const EGLint byId[] = {EGL_CONFIG_ID, configId, EGL_NONE};
        // An id names one config at most, so any count but one means there is nothing to match.
        if (configId != 0 && (!eglChooseConfig(display, byId, &config, 1, &count) || count != 1))
            return;
        if (configId == 0 && !epoxy_has_egl_extension(display, "EGL_KHR_no_config_context"))
            return;
        // Written before the thread exists, so the thread sees both values without a lock.
        m_display = display;
        m_linked = false;
        m_thread = std::thread([this, config] {
            const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
            // The bound API is state of each thread, so the caller's binding does not carry over
            // to this one.
            if (!eglBindAPI(EGL_OPENGL_API))
                return;
            m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, attributes);
            if (m_context == EGL_NO_CONTEXT)
                return;
            if (eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context))
            {
                m_linked = linkProgram();
                // Released here so that finish() can destroy the context from another thread
                // without it still being current.
                eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            }
            eglReleaseThread();
        });
    }

    bool CompilerWarmUp::finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_context != EGL_NO_CONTEXT)
            eglDestroyContext(m_display, m_context);
        m_context = EGL_NO_CONTEXT;
        m_display = EGL_NO_DISPLAY;
        // Copied out before the reset: a second finish() returns false, and start() can run again.
        const bool linked = m_linked;
        m_linked = false;
        return linked;
    }
}
