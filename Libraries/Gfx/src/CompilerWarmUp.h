#pragma once

#include <epoxy/egl.h>

#include <thread>

namespace gfx::detail
{
    // Runs the GL compiler's one-time set-up on a thread of its own while the
    // layer goes on starting. A driver builds its shading language's built-in
    // functions at the first program a process links (about 10 ms with Mesa,
    // whatever its shader cache holds); a context of the thread's own on the
    // same display links a small program first, so that set-up runs beside the
    // layer's start rather than inside its first link (which waits only for
    // what is left of it). The context lives until finish().
    class CompilerWarmUp
    {
    public:
        CompilerWarmUp() = default;
        CompilerWarmUp(const CompilerWarmUp&) = delete;
        CompilerWarmUp& operator=(const CompilerWarmUp&) = delete;
        ~CompilerWarmUp() { finish(); }

        // Starts on the display and config of the calling thread's current EGL
        // context; does nothing without one (a GLX window) or when the display
        // cannot make a context current without a surface.
        void start();
        // Waits for the thread and destroys its context; true when its program linked.
        bool finish();
        // Whether start() began a warm-up that finish() has not ended.
        bool started() const { return m_thread.joinable(); }

    private:
        std::thread m_thread;
        EGLDisplay m_display = EGL_NO_DISPLAY;
        EGLContext m_context = EGL_NO_CONTEXT;
        bool m_linked = false;
    };
}
