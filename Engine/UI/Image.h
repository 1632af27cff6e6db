#pragma once

#include <array>

#include "UI/UIElement.h"

namespace GX
{
    class Texture;

    // How a texture fills a rectangle: stretched whole, or as a nine-slice
    // whose borders keep their size while the middle stretches.
    enum class ImageType { Simple = 0, Sliced = 1 };

    // A file's image type: 0 simple, anything else sliced.
    inline ImageType imageTypeFromInt(int value) { return value == 0 ? ImageType::Simple : ImageType::Sliced; }

    // A texture, or a plain colour, in the element's rectangle.
    class Image : public UIElement
    {
    public:
        // One textured quad: screen corners a and b, texture coordinates at each.
        struct Quad
        {
            glm::vec2 a, b, uvA, uvB;
        };

        Image();

        std::string getComponentType() const override { return "Image"; }
        // Copies the element's fields, the texture and the image type.
        Component* onClone() override;
        // Draws the texture (or colour) over the element's rectangle at the canvas scale.
        void onRender(ImDrawList* drawList) override;

        void setTexture(Texture* value) { texture = value; }
        Texture* getTexture() const { return texture; }
        void setImageType(ImageType value) { imageType = value; }
        ImageType getImageType() const { return imageType; }

        // Draws a texture or, without one, a filled rectangle of the colour
        // (nothing at alpha 0); sliced textures keep their borders times `scale`.
        static void drawImage(ImDrawList* drawList, const UIRect& rect, Texture* texture, glm::vec4 color,
                              ImageType type, float scale);
        // The nine quads of a sliced texture of the given size and border
        // (left, right, top, bottom, texture pixels), in drawing order.
        static std::array<Quad, 9> sliceQuads(const UIRect& rect, glm::vec2 textureSize, const float border[4],
                                              float scale);

    private:
        Texture* texture = nullptr;
        ImageType imageType = ImageType::Simple;
    };

    // Draws nothing; clips its descendants in drawing and mouse tests.
    class Mask : public UIElement
    {
    public:
        Mask();

        std::string getComponentType() const override { return "Mask"; }
        // Copies the element's fields.
        Component* onClone() override;
    };
}
