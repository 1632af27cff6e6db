#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Widgets/PropertyEditor.h"

namespace GX
{
    class Texture;

    // The import settings of the selected image files: mip maps, wrap and
    // filter mode, compression and its quality, the size limit and the
    // nine-slice borders. A change is written to every texture, each of which
    // is imported again at once (its cache file rewritten); nothing is
    // recorded for undo. The preview shows the first texture with its border
    // lines and its imported size.
    class TextureEditor : public PropertyEditor
    {
    public:
        TextureEditor();

        // Stores the textures; with at least one, the rows from the first one and the preview.
        void init(std::vector<Texture*> list);
        // Queues the deferred rebuild of the rows from the same textures.
        void updateEditor() override;

        // ---- Row handlers
        void onChangeGenerateMipMaps(Property* row, bool value);
        void onChangeWrapMode(Property* row, int value);
        void onChangeFilterMode(Property* row, int value);
        void onChangeCompression(Property* row, int value);
        void onChangeCompressionQuality(Property* row, int value);
        // The item's size (0 for "Default") becomes every texture's size limit.
        void onChangeMaxResolution(int itemPosition);
        // (left, top) and (right, bottom), in source pixels.
        void onChangeBorderLT(Property* row, glm::vec2 value);
        void onChangeBorderRB(Property* row, glm::vec2 value);

        // The preview: the first texture fitted into the area with its border lines, and its size below.
        void drawPreview();

        // The "Max resolution" items, "Default" first.
        static const std::vector<std::string>& maxResolutionItems();
        // The imported size as the preview writes it ("512x256").
        static std::string sizeText(const Texture& texture);
        // The image's size in the preview area of width w and height h: the area's width, else limited to h - 5;
        // zero for a texture without a source size.
        static glm::vec2 previewSize(const Texture& texture, float w, float h);

        std::vector<Texture*> textures;

    private:
        // Writes the setting into every texture, then imports each again.
        template <class Write>
        void applyToAll(Write write);
    };
}
