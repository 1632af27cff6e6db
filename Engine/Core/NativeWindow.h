#pragma once

struct SDL_Window;

namespace GX
{
    // The window system's handle of an SDL window (the X11 window id or the
    // Wayland surface); false when SDL cannot tell it.
    bool getNativeWindowHandle(SDL_Window* window, void*& handle);
}
