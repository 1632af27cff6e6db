/*
 * Draws a colour, a stretched texture or a nine-slice into a Dear ImGui draw list. onRender hands
 * the element's rectangle, colour and canvas scale to the static drawImage, which takes its input
 * as arguments and so needs no Image object; that one asks sliceQuads for the geometry of sliced
 * textures. Texture coordinates run bottom up in both ways of drawing: v = 1 belongs to the top
 * edge on screen.
 */
#include "UI/Image.h"

#include <imgui.h>
#include <gfx/imgui_impl_gfx.h>

#include "Assets/Texture.h"

namespace GX
{
    Image::Image() { initManagedObject("Image"); }

    Component* Image::onClone()
    {
        auto* copy = new Image();
        copyElementTo(*copy);
        // The copy shares the texture; just the pointer is duplicated.
        copy->texture = texture;
        copy->imageType = imageType;
        return copy;
    }

    void Image::onRender(ImDrawList* drawList)
    {
        drawImage(drawList, getRect(), texture, color, imageType, getCanvasScale());
    }

    std::array<Image::Quad, 9> Image::sliceQuads(const UIRect& rect, glm::vec2 textureSize, const float border[4],
                                                 float s)
    {
        const float x0 = rect.left, y0 = rect.top, x1 = rect.right, y1 = rect.bottom;
        const float L = border[0] * s, R = border[1] * s, T = border[2] * s, B = border[3] * s;
        const float xL = x0 + L, xR = x1 - R, yT = y0 + T, yB = y1 - B;
        // s scales the border on screen and cancels out in the texture: border 8 at s = 2 covers
        // 16 pixels, while on a 64-pixel texture uL = 16 / 128 = 0.125. Neither s nor a texture
        // side may be zero.
        const float uL = L / (textureSize.x * s), uR = 1.0f - R / (textureSize.x * s);
        const float vT = 1.0f - T / (textureSize.y * s), vB = B / (textureSize.y * s);
        return {{
            {{x0, y0}, {xL, yT}, {0.0f, 1.0f}, {uL, vT}},
            {{xR, y0}, {x1, yT}, {uR, 1.0f}, {1.0f, vT}},
            {{xL, y0}, {xR, yT}, {uL, 1.0f}, {uR, vT}},
            {{x0, yT}, {xL, yB}, {0.0f, vT}, {uL, vB}},
            {{xL, yT}, {xR, yB}, {uL, vT}, {uR, vB}},
            {{xR, yT}, {x1, yB}, {uR, vT}, {1.0f, vB}},
            {{x0, yB}, {xL, y1}, {0.0f, vB}, {uL, 0.0f}},
            {{xR, yB}, {x1, y1}, {uR, vB}, {1.0f, 0.0f}},
            {{xL, yB}, {xR, y1}, {uL, vB}, {uR, 0.0f}},
        }};
    }

    void Image::drawImage(ImDrawList* drawList, const UIRect& rect, Texture* texture, glm::vec4 color, ImageType type,
                          float scale)
    {
        if (!drawList)
            return;
        const ImU32 packed = ImGui::ColorConvertFloat4ToU32(ImVec4(color.r, color.g, color.b, color.a));
        if (!texture || !gfx::isValid(texture->handle))
        {
            drawList->AddRectFilled(ImVec2(rect.left, rect.top), ImVec2(rect.right, rect.bottom), packed, 0.0f);
            return;
        }
        // Tested after packing to 8 bits, so an alpha of 0.001 rounds to 0 and draws nothing.
        if ((packed & IM_COL32_A_MASK) == 0)
            return;
        ImTextureID id = ImGui_ImplGfx_TextureId(texture->handle);
        if (type == ImageType::Simple)
        {
            drawList->AddImage(id, ImVec2(rect.left, rect.top), ImVec2(rect.right, rect.bottom), ImVec2(0, 1),
                               ImVec2(1, 0), packed);
            return;
        }
        // Each quad as a Dear ImGui image: the texture made current only when it is not.
        for (const Quad& q : sliceQuads(rect, glm::vec2(float(texture->width), float(texture->height)),
                                        texture->border, scale))
            drawList->AddImage(id, ImVec2(q.a.x, q.a.y), ImVec2(q.b.x, q.b.y), ImVec2(q.uvA.x, q.uvA.y),
                               ImVec2(q.uvB.x, q.uvB.y), packed);
    }

    Mask::Mask() { initManagedObject("Mask"); }

    Component* Mask::onClone()
    {
        auto* copy = new Mask();
        copyElementTo(*copy);
        return copy;
    }
}
