// Handlers of Graphics (blits in "OnRenderImage", screenshots) and GUI
// (images, text and buttons drawn while scripts' "OnGUI" runs).

#include "InternalCallTable.g.h"

#include <cstring>

#include <gfx/gfx.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Core/Debug.h"
#include "Core/InputManager.h"
#include "Renderer/Camera.h"
#include "Renderer/CameraPipeline.h"
#include "Renderer/DrawSubmission.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/Primitives.h"
#include "Renderer/RenderTexture.h"
#include "Scripting/CallSupport.h"
#include "Scripting/GuiButtons.h"
#include "UI/Font.h"

namespace GX::InternalCalls
{
    namespace
    {
        using CameraPipeline::BlitViews;

        // The rectangle (x, y, width, height) as its two corners.
        GuiButtons::Rect cornersOf(const float* rect)
        {
            // Without an array the result is a rectangle with both corners at zero, which contains
            // no point because the containment test is strict.
            if (!rect)
                return {};
            // For example (10, 20, 100, 50) becomes the corners (10, 20) and (110, 70).
            return {rect[0], rect[1], rect[0] + rect[2], rect[1] + rect[3]};
        }
    }

    // True when the current Dear ImGui window is the one scripts' "OnGUI" draws into.
    bool insideGui()
    {
        // Both pointers are checked first, so the GUI handlers can be called at a time when no
        // window is open and simply do nothing.
        ImGuiContext* context = ImGui::GetCurrentContext();
        if (!context || !context->CurrentWindow)
            return false;
        const char* name = context->CurrentWindow->Name;
        // The first name must match exactly, while "##GameUI" may stand anywhere in the window's
        // name.
        return name && (std::strcmp(name, "BackbufferOutput") == 0 || std::strstr(name, "##GameUI") != nullptr);
    }

    // Requests a PNG of the back buffer at the path (written on a later frame).
    MonoBoolean graphicsCaptureScreenshot(MonoString* path)
    {
        if (!path)
            return false;
        // Mono allocates this copy and the caller owns it, so it has to be released with mono_free
        // once the request is made.
        char* utf8 = mono_string_to_utf8(path);
        if (!utf8)
            return false;
        gfx::requestScreenShot(gfx::FrameBufferHandle{}, utf8);
        mono_free(utf8);
        // True means that the request was made, not that the image has been written.
        return true;
    }

    // Draws the material over the whole destination with one of the camera's
    // 16 blit views; becomeOutput makes the destination the camera's image.
    void graphicsBlit(MonoObject* materialTwin, MonoObject* destinationTwin, MonoBoolean becomeOutput)
    {
        // The camera is present only while an image callback runs. It supplies the uniforms for
        // the draws below, so nothing can be drawn without it.
        Camera* camera = BlitViews::current();
        if (!camera)
        {
            Debug::log("Graphics.Blit requires an active OnRenderImage callback", Debug::Error, true);
            return;
        }
        if (!materialTwin || !destinationTwin)
            return;
        RenderTexture* destination = objectAs<RenderTexture>(destinationTwin);
        Material* material = assetAs<Material>(materialTwin);
        if (!destination || !destination->isValid() || !material || !material->loaded || !material->getShader() ||
            !material->getShader()->isLoaded())
            return;
        // Taken only after the checks above, so a rejected call does not use up one of the limited
        // views. A negative result means that none is left, and the blit is dropped.
        const int acquired = BlitViews::acquire();
        if (acquired < 0)
            return;
        const auto view = gfx::ViewId(acquired);
        const bool hasDepth = !destination->colorOnly;
        // The clear flags include depth only when the destination has a depth buffer. The colour
        // is cleared to zero in all four channels.
        gfx::setViewClear(view, hasDepth ? GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH : GFX_CLEAR_COLOR, 0x00000000, 1.0f, 0);
        gfx::setViewRect(view, 0, 0, std::uint16_t(destination->width), std::uint16_t(destination->height));
        const glm::mat4 identity(1.0f);
        // Together with the identity view this maps a unit square to the whole target.
        const glm::mat4 projection = orthographicMatrix(0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 100.0f);
        gfx::setViewTransform(view, &identity[0][0], &projection[0][0]);
        gfx::setViewFrameBuffer(view, destination->frameBuffer);
        // Sequential mode keeps draws in the order of submission, so the shader's passes land on
        // the destination in the order of its list.
        gfx::setViewMode(view, gfx::ViewMode::Sequential);

        bool drawn = false;
        for (Shader::Pass* pass : material->getShader()->passes)
        {
            Shader::PassProgram* program = DrawSubmission::findVariant(pass, material->definesString);
            // A pass with no variant for the material's defines, or with no valid program, is
            // skipped and the others are still drawn.
            if (!program || program->program == 0xFFFF)
                continue;
            // The submit below discards the draw state, so uniforms, transform, state and quad are
            // set again for each pass.
            ForwardPasses::setCameraUniforms(camera);
            material->submitUniforms(program, camera);
            gfx::setTransform(&identity[0][0]);
            // Only colour and alpha writes are enabled, without blending or a depth test, so a
            // later pass overwrites an earlier one where both draw.
            gfx::setState(GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A);
            if (!Primitives::setFullscreenQuad())
            {
                // Drops the transform and state set just above, which would otherwise carry over
                // into the next submit.
                gfx::discard();
                break;
            }
            gfx::submit(view, gfx::ProgramHandle{program->program}, 0, GFX_DISCARD_ALL);
            drawn = true;
        }
        // The destination becomes the camera's image only if at least one pass was submitted.
        // Otherwise the previous choice stands.
        if (drawn && becomeOutput)
            BlitViews::destination = destination;
    }

    // A textured (or plain) rectangle in the colour; only inside "OnGUI".
    void guiImage(MonoObject* texture, float* rect, float* color, std::int32_t imageType)
    {
        if (!insideGui() || !rect || !color)
            return;
        // Marks the window as used this frame, as Dear ImGui's own widgets do.
        ImGui::GetCurrentWindow()->WriteAccessed = true;
        GuiButtons::drawImage(assetAs<Texture>(texture), cornersOf(rect), readVec4(color), imageType);
    }

    // Text in the rectangle with the font (the default one for null); only inside "OnGUI".
    void guiText(MonoString* text, float* rect, MonoObject* font, float fontSize, float fontResolution,
                 float lineSpacing, std::int32_t wordWrap, std::int32_t horizontalAlignment,
                 std::int32_t verticalAlignment, float* color)
    {
        if (!insideGui() || !text || !rect || !color)
            return;
        char* utf8 = mono_string_to_utf8(text);
        if (!utf8)
            return;
        // Copied into a string first, so the Mono buffer can be freed before drawing.
        const std::string value(utf8);
        mono_free(utf8);
        ImGui::GetCurrentWindow()->WriteAccessed = true;
        GuiButtons::drawText(value, cornersOf(rect), assetAs<Font>(font), fontSize, fontResolution, lineSpacing,
                             wordWrap, horizontalAlignment, verticalAlignment, readVec4(color));
    }

    // A button that reports a press and release over it, also within one frame.
    MonoBoolean guiButton(std::int32_t id, float* rect, MonoObject* normal, MonoObject* hover, MonoObject* active,
                          MonoObject* disabled, float* normalColor, float* hoverColor, float* activeColor,
                          float* disabledColor, std::int32_t imageType, MonoBoolean interactable)
    {
        if (!insideGui() || !rect)
            return false;
        GuiButtons::Pointer pointer;
        pointer.x = float(InputManager::cursorRelativePosition.x);
        pointer.y = float(InputManager::cursorRelativePosition.y);
        // These are the edges of this frame, not the held state. GuiButtons::press remembers a
        // held button between calls.
        pointer.down = InputManager::getMouseButtonDown(0);
        pointer.up = InputManager::getMouseButtonUp(0);
        // Called for a disabled button too, so that its rectangle stays current and a release
        // still ends an old press.
        const GuiButtons::Result result = GuiButtons::press(id, cornersOf(rect), interactable != 0, pointer);
        ImGui::GetCurrentWindow()->WriteAccessed = true;
        GuiButtons::Style style;
        style.textures = {assetAs<Texture>(normal), assetAs<Texture>(hover), assetAs<Texture>(active),
                          assetAs<Texture>(disabled)};
        // The order normal, hover, active, disabled is fixed: drawButton picks the colours by
        // index.
        style.colors = {readVec4(normalColor), readVec4(hoverColor), readVec4(activeColor), readVec4(disabledColor)};
        style.imageType = imageType;
        GuiButtons::drawButton(cornersOf(rect), style, interactable != 0, result.state);
        return result.clicked;
    }
}
