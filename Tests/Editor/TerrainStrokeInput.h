#pragma once

// What the terrain stroke tests share: the scene view's pixel over a ground point, and one frame with
// the pointer there and the left button's state of that frame.

#include <functional>

#include <glm/glm.hpp>

#include "Core/InputManager.h"
#include "Renderer/Camera.h"
#include "Windows/SceneWindow.h"

namespace TerrainStrokeInput
{
    // The window pixel of the view that sees the ground point (x, 0, z), the view's image lying under its title
    // strip at the window's origin.
    inline glm::vec2 pixelOver(const GX::SceneWindow& view, float x, float z)
    {
        const glm::vec3 screen = view.camera->worldToScreenPoint(glm::vec3(x, 0.0f, z));
        return glm::vec2(screen.x, screen.y + view.headerHeight);
    }

    // Runs `frame` with the pointer at `mouse` and the left button pressed (down), held or released (up) in it.
    inline void leftButtonFrame(glm::vec2 mouse, bool down, bool held, bool up, const std::function<void()>& frame)
    {
        GX::InputManager::cursorRelativePosition = {int(mouse.x), int(mouse.y)};
        GX::InputManager::mouseButtonsDown[0] = down;
        GX::InputManager::mouseButtons[0] = held;
        GX::InputManager::mouseButtonsUp[0] = up;
        frame();
        GX::InputManager::mouseButtonsDown[0] = false;
        GX::InputManager::mouseButtonsUp[0] = false;
    }
}
