#pragma once

namespace GX
{
    // Registers the scene-file kinds of the canvas, image, text, button, mask and text input.
    void registerUIKinds();
}
