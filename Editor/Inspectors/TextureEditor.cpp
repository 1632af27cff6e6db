/*
 * Builds property rows for a list of textures and writes row changes back to all of them. init
 * fills the rows from the first texture alone, so differing values in the others stay unseen until
 * a change overwrites them. Each row's callback ends in an onChange method, which hands a small
 * lambda to applyToAll to write one setting and reload. The preview is separate from the rows: it
 * reads the first texture on each draw. updateEditor queues a rebuild that runs init again with
 * the same list.
 */
#include "Inspectors/TextureEditor.h"

#include <imgui.h>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/Texture.h"
#include "Inspectors/ComponentEditor.h"
#include "Widgets/Property.h"
#include "Widgets/UiReport.h"

namespace GX
{
    namespace
    {
        // The member function pointer lets the combo rows share one builder. The lambda keeps a
        // raw editor pointer, so the editor must outlive the row's callback. The index is set
        // before the callback, so filling the row reaches no handler.
        PropComboBox* comboRow(TextureEditor* editor, const std::string& label, std::vector<std::string> items,
                               int current, void (TextureEditor::*handler)(Property*, int))
        {
            auto* row = new PropComboBox(editor, label, std::move(items));
            row->currentIndex = current;
            row->setOnChange([editor, handler](Property* r, int value) { (editor->*handler)(r, value); });
            editor->addProperty(row);
            return row;
        }

        PropVector2* borderRow(TextureEditor* editor, const std::string& label, glm::vec2 value,
                               void (TextureEditor::*handler)(Property*, glm::vec2))
        {
            auto* row = new PropVector2(editor, label, value);
            // Borders count source pixels, so the row is set to whole numbers and dragging is off;
            // each reported change reloads every texture.
            row->useDrag = false;
            row->isInteger = true;
            row->setOnChange([editor, handler](Property* r, glm::vec2 v) { (editor->*handler)(r, v); });
            editor->addProperty(row);
            return row;
        }
    }

    TextureEditor::TextureEditor() { setName("TextureEditor"); }

    const std::vector<std::string>& TextureEditor::maxResolutionItems()
    {
        // Built once, on the first call, so the returned reference stays valid.
        // onChangeMaxResolution looks items up by position: index 0 must stay "Default", and the
        // others must be numbers that std::stoi can parse.
        static const std::vector<std::string> items = {"Default", "8192", "4096", "2048", "1024", "512",
                                                       "256",     "128",  "64",   "32",   "16"};
        return items;
    }

    std::string TextureEditor::sizeText(const Texture& texture)
    {
        return std::to_string(texture.width) + "x" + std::to_string(texture.height);
    }

    glm::vec2 TextureEditor::previewSize(const Texture& texture, float w, float h)
    {
        // Also keeps the divisions by the source size below from dividing by zero.
        if (texture.sourceWidth <= 0 || texture.sourceHeight <= 0)
            return glm::vec2(0.0f);
        const float sw = float(texture.sourceWidth), sh = float(texture.sourceHeight);
        // Width decides first. In an area of 300 x 200, a 1024 x 512 source gives 300 x 150 and
        // fits; a 512 x 512 source gives 300 x 300, too tall, and becomes 195 x 195.
        glm::vec2 size(w, w * sh / sw);
        if (size.y > h)
            size = glm::vec2(sw / sh * (h - 5.0f), h - 5.0f);
        return size;
    }

    void TextureEditor::init(std::vector<Texture*> list)
    {
        // Stored before the empty check, so an empty list also replaces the former one and
        // drawPreview then draws nothing.
        textures = std::move(list);
        if (textures.empty())
            return;
        const Texture& first = *textures.front();

        auto* mipMaps = new PropBool(this, "Generate Mip Maps", first.generateMipmaps);
        mipMaps->setOnChange([this](Property* row, bool value) { onChangeGenerateMipMaps(row, value); });
        addProperty(mipMaps);

        // The chosen index is itself the stored setting ("Clamp" is written as 1), so the order of
        // the items in these combo rows must match the values the texture uses.
        comboRow(this, "Wrap mode", {"Repeat", "Clamp"}, first.wrapMode, &TextureEditor::onChangeWrapMode);
        comboRow(this, "Filter mode", {"Point", "Linear", "Anisotropic"}, first.filterMode,
                 &TextureEditor::onChangeFilterMode);
        comboRow(this, "Compression", {"Default", "None", "BC7"}, first.compression,
                 &TextureEditor::onChangeCompression);
        // Decided from the first texture alone, when init runs; the row appears or goes only with
        // a rebuild.
        if (first.compression != Texture::CompressionNone)
            comboRow(this, "Compression quality", {"Default", "Low", "Normal", "High", "Very High"},
                     first.compressionQuality, &TextureEditor::onChangeCompressionQuality);

        auto* maxResolution = new PropComboBox(this, "Max resolution", maxResolutionItems());
        // "Default" is preselected because a limit of 0 turns into the text "0", which is not
        // among the items.
        maxResolution->currentIndex = 0;
        maxResolution->setCurrentItem(std::to_string(first.maxResolution));
        maxResolution->setOnChange([this](Property*, int item) { onChangeMaxResolution(item); });
        addProperty(maxResolution);

        // The border array runs left, right, top, bottom, while the rows pair left with top and
        // right with bottom; hence indexes 0 and 2 here, 1 and 3 below.
        borderRow(this, "Border (LT)", glm::vec2(first.border[0], first.border[2]), &TextureEditor::onChangeBorderLT);
        borderRow(this, "Border (RB)", glm::vec2(first.border[1], first.border[3]), &TextureEditor::onChangeBorderRB);

        setPreviewFunction([this] { drawPreview(); });
    }

    void TextureEditor::updateEditor()
    {
        // The rebuild runs later, so the lambda carries its own copy of the list; init replaces
        // the member while it runs.
        queueRebuild(*this, [list = textures](PropertyEditor& editor) { static_cast<TextureEditor&>(editor).init(list); });
    }

    template <class Write>
    void TextureEditor::applyToAll(Write write)
    {
        for (Texture* texture : textures)
            if (texture)
            {
                // The setting must be in place before reload, which imports with it. Null entries
                // are skipped, and each texture is finished before the next is touched.
                write(*texture);
                texture->reload();
            }
    }

    void TextureEditor::onChangeGenerateMipMaps(Property*, bool value)
    {
        applyToAll([value](Texture& t) { t.generateMipmaps = value; });
    }

    void TextureEditor::onChangeWrapMode(Property*, int value)
    {
        applyToAll([value](Texture& t) { t.wrapMode = value; });
    }

    void TextureEditor::onChangeFilterMode(Property*, int value)
    {
        applyToAll([value](Texture& t) { t.filterMode = value; });
    }

    void TextureEditor::onChangeCompression(Property*, int value)
    {
        applyToAll([value](Texture& t) { t.compression = value; });
    }

    void TextureEditor::onChangeCompressionQuality(Property*, int value)
    {
        applyToAll([value](Texture& t) { t.compressionQuality = value; });
    }

    void TextureEditor::onChangeMaxResolution(int itemPosition)
    {
        const std::vector<std::string>& items = maxResolutionItems();
        if (itemPosition < 0 || std::size_t(itemPosition) >= items.size())
            return;
        // Index 0 must not reach std::stoi, which throws on "Default"; it is stored as 0. Index 3
        // reads "2048" and stores 2048.
        const int value = itemPosition == 0 ? 0 : std::stoi(items[std::size_t(itemPosition)]);
        applyToAll([value](Texture& t) { t.maxResolution = value; });
    }

    void TextureEditor::onChangeBorderLT(Property*, glm::vec2 value)
    {
        applyToAll([value](Texture& t) {
            t.border[0] = value.x;
            t.border[2] = value.y;
        });
    }

    void TextureEditor::onChangeBorderRB(Property*, glm::vec2 value)
    {
        applyToAll([value](Texture& t) {
            t.border[1] = value.x;
            t.border[3] = value.y;
        });
    }

    void TextureEditor::drawPreview()
    {
        if (textures.empty() || !textures.front())
            return;
        const Texture& texture = *textures.front();
        const float w = ImGui::GetContentRegionAvail().x - 1.0f;
        const float h = previewHeight;
        const ImVec2 origin = ImGui::GetCursorPos();
        const glm::vec2 size = previewSize(texture, w, h);

        // A texture without a source size has no image and no lines.
        if (size.x > 0.0f && size.y > 0.0f)
        {
            // Centres the image in the area: 195 x 195 in 300 x 200 starts 52.5 to the right and
            // 2.5 down.
            ImGui::SetCursorPos(ImVec2(origin.x + w / 2.0f - size.x / 2.0f, origin.y + h / 2.0f - size.y / 2.0f));
            // Taken before the image moves the cursor. The draw list works in screen coordinates,
            // while SetCursorPos is relative to the window.
            const ImVec2 corner = ImGui::GetCursorScreenPos();
            // V runs from 1 to 0, which flips the image vertically. Without a valid handle a Dummy
            // of equal size takes its place, so there is still an item to mark below.
            if (gfx::isValid(texture.handle))
                ImGui::Image(ImGui_ImplGfx_TextureId(texture.handle), ImVec2(size.x, size.y), ImVec2(0.0f, 1.0f),
                             ImVec2(1.0f, 0.0f));
            else
                ImGui::Dummy(ImVec2(size.x, size.y));
            if (UiReport::enabled())
            {
                UiReport::markItem("Inspector/Texture preview");
                UiReport::setValue("texturePreview", texture.getName());
            }

            // Scales source pixels to preview pixels: a border of 16 in a 256 wide source shown
            // 128 wide lies 8 from the edge. The size check above ensures that the source sizes
            // are not zero.
            const float left = texture.border[0] * size.x / float(texture.sourceWidth);
            const float right = texture.border[1] * size.x / float(texture.sourceWidth);
            const float top = texture.border[2] * size.y / float(texture.sourceHeight);
            const float bottom = texture.border[3] * size.y / float(texture.sourceHeight);
            // One border above zero is enough to draw all four lines; those at zero lie on the
            // image's edge.
            if (left > 0.0f || right > 0.0f || top > 0.0f || bottom > 0.0f)
            {
                ImDrawList* list = ImGui::GetWindowDrawList();
                const ImU32 green = IM_COL32(0, 255, 0, 255);
                const float x0 = corner.x, y0 = corner.y;
                list->AddLine(ImVec2(x0 + left, y0), ImVec2(x0 + left, y0 + size.y), green, 1.0f);
                list->AddLine(ImVec2(x0 + size.x - right, y0), ImVec2(x0 + size.x - right, y0 + size.y), green, 1.0f);
                list->AddLine(ImVec2(x0, y0 + top), ImVec2(x0 + size.x, y0 + top), green, 1.0f);
                list->AddLine(ImVec2(x0, y0 + size.y - bottom), ImVec2(x0 + size.x, y0 + size.y - bottom), green, 1.0f);
            }
        }

        const std::string text = sizeText(texture);
        const float textWidth = ImGui::CalcTextSize(text.c_str()).x;
        // Measured from the saved origin, because the image has moved the cursor. The text starts
        // 20 above the area's bottom and may overlap a tall image.
        ImGui::SetCursorPos(ImVec2(origin.x + w / 2.0f - textWidth / 2.0f, origin.y + h - 20.0f));
        ImGui::TextUnformatted(text.c_str());
    }
}
