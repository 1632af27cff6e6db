/*
 * Asks SDL which window system a window belongs to and hands back that system's X11 id or Wayland
 * surface as an untyped pointer.
 */
#include "Core/NativeWindow.h"

#include <cstdint>

#include <SDL.h>
#include <SDL_syswm.h>

namespace GX
{
    bool getNativeWindowHandle(SDL_Window* window, void*& handle)
    {
        handle = nullptr;
        if (!window)
            return false;
        SDL_SysWMinfo info;
        // SDL reads this version from the struct, so it must be set before the query.
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info))
            return false;
        switch (info.subsystem)
        {
#if defined(SDL_VIDEO_DRIVER_X11)
        case SDL_SYSWM_X11: handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(info.info.x11.window)); break;
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
        case SDL_SYSWM_WAYLAND: handle = info.info.wl.surface; break;
#endif
        default: break;
        }
        return true;
    }
}
