/*
 * Draws the rows of an inspector with Dear ImGui, each row editing its own copy of a value and
 * handing changes to a callback. A constructor sets the row's name, prepares its ImGui ids and
 * usually turns the row into a label-and-widget row; after that, update runs once per frame,
 * normally drawing the base tree row first and the widget after it. Check boxes, buttons and menu
 * picks call back at once, while number, text and colour fields call back only when the edit ends,
 * so a row's value can be ahead of the last one reported. ImGui knows a widget by its label text
 * and id scope, so these must stay the same from frame to frame and differ between rows.
 */
#include "Widgets/Property.h"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/Asset.h"
#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Shell/MainWindow.h"
#include "UI/ImGuiWidgets.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/TreeView.h"
#include "Widgets/UiReport.h"

namespace GX
{
    namespace
    {
        constexpr int kFramedOverlap = ImGuiTreeNodeFlags_Framed | ImGuiTreeNodeFlags_AllowItemOverlap;
        // Framed is 2 and AllowItemOverlap is 4, so the sum is 6; an ImGui version that renumbers
        // these flags stops the build here instead of changing how group rows look.
        static_assert(kFramedOverlap == 6, "framed group row flags");

        // ImGui takes uv0 as the top left and uv1 as the bottom right corner, so (0,1) to (1,0)
        // draws the image turned upside down relative to its stored rows.
        const ImVec2 kFlippedUv0(0.0f, 1.0f);
        const ImVec2 kFlippedUv1(1.0f, 0.0f);
        const ImVec4 kTransparent(0.0f, 0.0f, 0.0f, 0.0f);
        const ImVec4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);

        // Reads the texture's handle without a null test, so each caller checks its pointer first
        // and draws a text or empty variant when there is none.
        ImTextureID textureId(Texture* texture)
        {
            return ImGui_ImplGfx_TextureId(texture->handle);
        }

        // Asks about the last submitted item, so it must be called directly after the field. It is
        // true for the one frame in which an edited field loses focus or is released, not while
        // the user is still typing or dragging.
        bool editEnded()
        {
            return ImGui::IsItemDeactivatedAfterEdit();
        }

        // The row's button across the column: image and text when there is an icon, else plain.
        bool columnButton(const std::string& text, Texture* icon, const std::string& id)
        {
            const float width = ImGui::GetContentRegionAvail().x;
            // ImGui shows only the part before "##" but builds the id from the whole string, so
            // two rows that both read "[None]" remain separate buttons.
            const std::string shown = text + "##" + id;
            if (icon)
                return ImGui::ImageButtonWithText(textureId(icon), shown.c_str(), ImVec2(16.0f, 16.0f), kFlippedUv0,
                                                  kFlippedUv1, ImVec2(width, -1.0f), kTransparent, kWhite, id.c_str());
            // A width of -FLT_MIN makes ImGui stretch the item to the right edge of the column,
            // whereas 0 would fit it to its text.
            return ImGui::Button(shown.c_str(), ImVec2(-FLT_MIN, 0.0f));
        }
    }

    // ---- Property

    Property::Property(PropertyEditor* owner, std::string label)
        : TreeNode(owner ? owner->treeView : nullptr), editor(owner)
    {
        // A null owner is accepted: the base node then gets no tree view and editor stays null.
        typeName = "Property";
        name = std::move(label);
        // Generated once per row; several widgets use it as their id scope or as part of their
        // label, so changing it during an edit would make ImGui lose track of the active widget.
        alias = newId();
        expanded = true;
        // Every row starts as a framed group. Subclasses with a widget undo this through
        // makeWidgetRow; PropEditorHost does not and so keeps the group look.
        treeNodeFlags = kFramedOverlap;
        editable = false;
    }

    void Property::setOnDelete(std::function<void(Property*)> callback)
    {
        onDelete = std::move(callback);
    }

    void Property::makeWidgetRow()
    {
        // This assigns the flags rather than masking out the frame, so flags a subclass sets
        // before calling makeWidgetRow are lost; set extra ones afterwards.
        treeNodeFlags = ImGuiTreeNodeFlags_AllowItemOverlap;
        fullWidth = false;
    }

    std::string Property::hiddenLabel()
    {
        // Each call gives a different label, so the result is stored once per row; calling this
        // inside update would give ImGui a new widget every frame and break focus and dragging.
        return "##" + newId();
    }

    // ---- PropAsset

    PropAsset::PropAsset(PropertyEditor* owner, std::string label, Asset* value)
        : Property(owner, std::move(label)), widgetId(hiddenLabel())
    {
        makeWidgetRow();
        // The constructor's label parameter has become the row's name by now; the member with the
        // same name holds the button text and is filled in by setAsset.
        setAsset(value);
    }

    void PropAsset::setOnClick(std::function<void(Property*)> callback) { onClick = std::move(callback); }

    void PropAsset::setAsset(Asset* value)
    {
        // Only the pointer is kept and the row never deletes the asset. The button text and icon
        // are worked out here, not in update, so a renamed asset shows its new name after the next
        // setAsset.
        asset = value;
        if (!value)
        {
            label.clear();
            kindIcon = nullptr;
            return;
        }
        label = IO::getFileName(value->getName());
        const std::string type = value->getAssetType();
        if (type == "Texture")
        {
            // The parts are joined without adding separators, so rootPath and a non-empty result
            // of getFilePath have to end with their own.
            const std::string folder = Engine::getSingleton()->rootPath + "Temp/IconCache/" +
                                       IO::getFilePath(value->getName());
            const std::string file = IO::getFileNameWithoutExtension(value->getName()) + ".png";
            // A texture shows its cached thumbnail, or no icon when the file is not there. The
            // check happens once per setAsset, so a thumbnail written later is not picked up by
            // drawing alone.
            kindIcon = IO::fileExists(folder + file)
                           ? Texture::load(folder, file, false, Texture::CompressionNone, false, false)
                           : nullptr;
            return;
        }
        static const std::pair<const char*, const char*> kIcons[] = {
            {"AudioClip", "Assets/audio_clip.png"}, {"VideoClip", "Assets/video_clip.png"},
            {"Material", "Assets/material.png"},    {"Prefab", "Assets/prefab.png"},
            {"Shader", "Assets/shader.png"},        {"AnimationClip", "Assets/animation_clip.png"},
            {"Cubemap", "Assets/cubemap.png"},      {"Font", "Assets/font.png"}};
        // The type is a std::string, so this compares text and not the addresses of the literals.
        for (const auto& [kind, path] : kIcons)
            if (type == kind)
            {
                kindIcon = MainWindow::loadEditorIcon(path);
                return;
            }
    }

    void PropAsset::update(bool open)
    {
        TreeNode::update(open);
        // An icon set on the slot takes precedence over the one derived from the asset's type.
        Texture* shownIcon = slotIcon ? slotIcon : kindIcon;
        // The button call stands first in the condition, so the button is drawn even when no
        // callback is set; swapping the operands would hide it.
        if (columnButton(label.empty() ? "[None]" : label, shownIcon, widgetId) && onClick)
            onClick(this);
    }

    // ---- PropBool

    PropBool::PropBool(PropertyEditor* owner, std::string label, bool initial)
        : Property(owner, std::move(label)), value(initial), widgetId(hiddenLabel())
    {
        makeWidgetRow();
    }

    void PropBool::setOnChange(std::function<void(Property*, bool)> callback) { onChange = std::move(callback); }

    void PropBool::update(bool open)
    {
        TreeNode::update(open);
        // Checkbox flips value itself and returns true in that frame, so the callback already
        // receives the new state.
        if (ImGui::Checkbox(widgetId.c_str(), &value) && onChange)
            onChange(this, value);
    }

    // ---- PropBool3

    PropBool3::PropBool3(PropertyEditor* owner, std::string label, std::string x, std::string y, std::string z,
                         const bool* initial)
        : Property(owner, std::move(label)), labelX(std::move(x)), labelY(std::move(y)), labelZ(std::move(z))
    {
        makeWidgetRow();
        for (int i = 0; i < 3; ++i)
        {
            widgetIds[i] = hiddenLabel();
            // A non-null initial must point to at least three bools; they are copied, so the array
            // need not outlive the constructor.
            values[i] = initial ? initial[i] : false;
        }
    }

    void PropBool3::setOnChange(std::function<void(Property*, bool*)> callback) { onChange = std::move(callback); }

    void PropBool3::update(bool open)
    {
        TreeNode::update(open);
        const std::string* labels[3] = {&labelX, &labelY, &labelZ};
        bool changed = false;
        for (int i = 0; i < 3; ++i)
        {
            if (i > 0)
                ImGui::SameLine();
            // The group makes label and box a single item, so the next SameLine places the
            // following pair beside the whole of it.
            ImGui::BeginGroup();
            ImGui::TextUnformatted(labels[i]->c_str());
            ImGui::SameLine();
            // The |= always evaluates its right side, so all three boxes are drawn each frame; a
            // short-circuiting || would skip those after a changed one.
            changed |= ImGui::Checkbox(widgetIds[i].c_str(), &values[i]);
            ImGui::EndGroup();
        }
        // The callback gets a pointer to the row's own three values, not a copy, so it is valid
        // only as long as the row and writing through it changes what is shown.
        if (changed && onChange)
            onChange(this, values);
    }

    // ---- PropButton

    PropButton::PropButton(PropertyEditor* owner, std::string label, std::string buttonLabel)
        : Property(owner, std::move(label)), text(std::move(buttonLabel))
    {
        makeWidgetRow();
    }

    void PropButton::setOnClick(std::function<void(Property*)> callback) { onClick = std::move(callback); }

    void PropButton::update(bool open)
    {
        TreeNode::update(open);
        if (columnButton(text, image, alias + "_button") && onClick)
            onClick(this);
    }

    // ---- PropButton2

    PropButton2::PropButton2(PropertyEditor* owner, std::string label, std::string first, std::string second)
        : Property(owner, std::move(label)), text(std::move(first)), text2(std::move(second))
    {
        makeWidgetRow();
    }

    void PropButton2::update(bool open)
    {
        TreeNode::update(open);
        // Halves the column and leaves 8 units for the gap: 200 available gives two buttons of 96.
        // Only text buttons use this width; image buttons have a fixed size.
        const float width = ImGui::GetContentRegionAvail().x * 0.5f - 4.0f;
        const std::string* texts[2] = {&text, &text2};
        // The image buttons are told apart only by the numbers 0 and 1, so without this scope they
        // would share ids with those of other rows.
        ImGui::PushID(alias.c_str());
        Texture* images[2] = {image, image2};
        for (int i = 0; i < 2; ++i)
        {
            if (i > 0)
                ImGui::SameLine();
            bool pressed = false;
            if (images[i])
                pressed = ImGui::ImageButtonWithID(textureId(images[i]), ImVec2(32.0f, 36.0f), i, ImVec2(0, 0),
                                                   ImVec2(1, 1), kTransparent, kWhite);
            else
            {
                // The suffix keeps the two buttons distinct even when both texts are equal.
                const std::string shown = *texts[i] + "##" + alias + (i ? "_second" : "_first");
                pressed = ImGui::Button(shown.c_str(), ImVec2(width, 0.0f));
            }
            // The index tells the callback which button was pressed, 0 for the first and 1 for the
            // second. The loop goes on to read the row's members afterwards, so the callback must
            // not delete the row.
            if (pressed && onClick)
                onClick(this, i);
        }
        ImGui::PopID();
    }

    // ---- PropColorPicker

    PropColorPicker::PropColorPicker(PropertyEditor* owner, std::string label, Color initial)
        : Property(owner, std::move(label)), value(initial), widgetId(hiddenLabel())
    {
        makeWidgetRow();
    }

    void PropColorPicker::setOnChange(std::function<void(Property*, Color)> callback) { onChange = std::move(callback); }

    void PropColorPicker::update(bool open)
    {
        TreeNode::update(open);
        ImGui::SetNextItemWidth(-FLT_MIN);
        ImGui::ColorEdit4(widgetId.c_str(), &value.r, 0);
        if (editEnded() && onChange)
            onChange(this, value);
    }

    // ---- PropComboBox

    PropComboBox::PropComboBox(PropertyEditor* owner, std::string label, std::vector<std::string> list)
        : Property(owner, std::move(label)), items(std::move(list)), widgetId(hiddenLabel())
    {
        makeWidgetRow();
    }

    PropComboBox::~PropComboBox()
    {
        deleteNestedItems();
    }

    void PropComboBox::setOnChange(std::function<void(Property*, int)> callback) { onChange = std::move(callback); }
    void PropComboBox::setOnChangeText(std::function<void(Property*, std::string)> callback)
    {
        onChangeText = std::move(callback);
    }

    void PropComboBox::setCurrentItem(const std::string& text)
    {
        // The match is exact and case-sensitive, and with duplicate items the first one wins.
        const auto it = std::find(items.begin(), items.end(), text);
        if (it != items.end())
            currentIndex = int(it - items.begin());
    }

    void PropComboBox::deleteNestedItems()
    {
        // Frees the tree with an explicit stack instead of recursion, so deep paths cost no call
        // depth. This copy starts with the top-level nodes.
        std::vector<NestedItem*> pending = nestedItems;
        while (!pending.empty())
        {
            NestedItem* item = pending.back();
            pending.pop_back();
            // The children must be taken over before the delete below, because the node's own list
            // goes with it and the node does not free them.
            pending.insert(pending.end(), item->children.begin(), item->children.end());
            delete item;
        }
        // The top-level pointers now dangle, so they are dropped; this also makes a second call,
        // such as the destructor's after a rebuild, find nothing to free twice.
        nestedItems.clear();
    }

    // Neither the constructor nor update builds the tree, so call this after changing items or
    // nested. Every earlier NestedItem pointer becomes invalid. For "A/B" and "A/C" the first item
    // creates A with child B, and the second finds A again and adds only C.
    void PropComboBox::rebuildNestedList()
    {
        deleteNestedItems();
        if (!nested)
            return;
        for (const std::string& item : items)
        {
            NestedItem* current = nullptr;
            for (const std::string& segment : TreeView::splitPath(item))
            {
                // The list to search is the current node's children, or the top level for an
                // item's first segment; it is looked up anew for each segment as the walk goes
                // down.
                std::vector<NestedItem*>& level = current ? current->children : nestedItems;
                const auto it = std::find_if(level.begin(), level.end(),
                                             [&](const NestedItem* n) { return n->name == segment; });
                // Reusing an existing node is what merges shared prefixes, and it also makes a
                // repeated item add nothing.
                if (it != level.end())
                {
                    current = *it;
                    continue;
                }
                // The parent is null for a top-level node; fullPath relies on that to know where
                // to stop.
                auto* created = new NestedItem{segment, current, {}};
                level.push_back(created);
                current = created;
            }
        }
    }

    std::string PropComboBox::fullPath(const NestedItem* item)
    {
        // Walks from the leaf up and puts each name in front, with a slash before all but the top
        // one: C under B under A grows as "/C", "/B/C", "A/B/C". A null item gives an empty
        // string.
        std::string path;
        for (const NestedItem* n = item; n; n = n->parent)
            path = n->parent ? "/" + n->name + path : n->name + path;
        return path;
    }

    std::string PropComboBox::previewText() const
    {
        // An explicit text takes precedence over the index, which lets the box show something that
        // is not spelled that way in items.
        if (!currentText.empty())
            return currentText;
        // Comparing as int lets an index of -1, which drawItem stores when no item matches, fall
        // through to the empty text.
        if (currentIndex >= 0 && currentIndex < int(items.size()))
            return items[std::size_t(currentIndex)];
        return {};
    }

    void PropComboBox::drawItem(NestedItem* item, const std::string& preview, int& counter)
    {
        // The node's address serves as the id, so equal names in different branches do not clash.
        ImGui::PushID(item);
        if (!item->children.empty())
        {
            // Children are drawn only while the sub-menu is open, and EndMenu may be called only
            // when BeginMenu returned true.
            if (ImGui::BeginMenu(item->name.c_str()))
            {
                ++counter;
                for (NestedItem* child : item->children)
                    drawItem(child, preview, counter);
                ImGui::EndMenu();
            }
        }
        else
        {
            const std::string path = fullPath(item);
            // The tick compares the slash-joined path with the preview text, so only a leaf whose
            // full path is being shown is marked.
            if (ImGui::MenuItem(item->name.c_str(), nullptr, path == preview))
            {
                ++counter;
                // The chosen path's position in the item list (items written with "\\" match by their joined path).
                int index = -1;
                for (std::size_t i = 0; i < items.size(); ++i)
                {
                    std::string joined = items[i];
                    std::replace(joined.begin(), joined.end(), '\\', '/');
                    if (joined == path)
                    {
                        index = int(i);
                        break;
                    }
                }
                // This is -1 when no item gives the chosen path, for instance when items was
                // changed after the tree was built; onChange then receives -1 as well.
                currentIndex = index;
                // Keeps the joined spelling when the item is written differently. Picking
                // "Fruit\\Pear" gives the path "Fruit/Pear", which differs from the item, so the
                // path is stored and later frames show and tick it.
                if (index < 0 || items[std::size_t(index)] != path)
                    currentText = path;
                // The text callback runs before the index callback, and both run after the row's
                // own state is updated. The flat list keeps the same order.
                if (onChangeText)
                    onChangeText(this, path);
                if (onChange)
                    onChange(this, index);
            }
        }
        ImGui::PopID();
    }

    void PropComboBox::update(bool open)
    {
        TreeNode::update(open);
        // Taken once as a copy, so all entries of this frame are compared with the same text even
        // if a pick changes the current item midway.
        const std::string preview = previewText();
        ImGui::SetNextItemWidth(-FLT_MIN);
        // BeginCombo returns false while the list is closed, and EndCombo must not be called in
        // that case.
        if (!ImGui::BeginCombo(widgetId.c_str(), preview.c_str()))
            return;
        if (nested)
        {
            int counter = 0;
            const std::vector<NestedItem*> top = nestedItems;
            // A top-level segment named "Hidden" is left out together with everything below it;
            // the same name deeper in the tree is still drawn.
            for (NestedItem* item : top)
                if (item->name != "Hidden")
                    drawItem(item, preview, counter);
        }
        else
        {
            for (std::size_t j = 0; j < items.size(); ++j)
            {
                // A flag in itemChecks decides the tick where there is one; items beyond its end
                // fall back to the preview text. With three items and one flag, the first follows
                // the flag and the other two follow the comparison.
                const bool checked = j < itemChecks.size() ? bool(itemChecks[j]) : items[j] == preview;
                // The position is the id, so duplicate item texts can still be picked separately.
                ImGui::PushID(int(j));
                if (ImGui::MenuItem(items[j].c_str(), nullptr, checked))
                {
                    currentIndex = int(j);
                    const std::string chosen = items[j];
                    if (onChangeText)
                        onChangeText(this, chosen);
                    if (onChange)
                        onChange(this, int(j));
                }
                ImGui::PopID();
            }
        }
        ImGui::EndCombo();
    }

    // ---- PropCustom

    PropCustom::PropCustom(PropertyEditor* owner, std::string label)
        : Property(owner, std::move(label)), widgetId(hiddenLabel())
    {
        makeWidgetRow();
        // Goes together with update, which leaves out TreeNode::update: the base row is not drawn
        // there and the callback provides all the content.
        customDraw = true;
    }

    void PropCustom::setOnDraw(std::function<void(Property*)> callback) { onDraw = std::move(callback); }

    void PropCustom::update(bool /*open*/)
    {
        // The width applies only to the next widget, so a callback that draws several has to set
        // it again for the others.
        ImGui::SetNextItemWidth(-FLT_MIN);
        if (onDraw)
            onDraw(this);
    }

    // ---- PropEditorHost

    PropEditorHost::PropEditorHost(PropertyEditor* owner, std::string label, PropertyEditor* hosted)
        : Property(owner, std::move(label)), hostedEditor(hosted)
    {
        typeName = "PropEditorHost";
        if (hosted)
        {
            // Links the hosted editor back to this row and to the surrounding editor, which may be
            // null.
            hosted->hostNode = this;
            hosted->parentEditor = owner;
            alwaysExpandable = true;
        }
    }

    PropEditorHost::~PropEditorHost()
    {
        // The row takes ownership, so the hosted editor must come from new, must not be deleted
        // elsewhere and must not be given to two hosts.
        delete hostedEditor;
        hostedEditor = nullptr;
    }

    void PropEditorHost::update(bool open)
    {
        TreeNode::update(open);
        // The hosted editor is drawn below the row and only while it is open, so a collapsed host
        // does not update its contents.
        if (open && hostedEditor)
            hostedEditor->update();
    }

    // ---- PropFloat

    PropFloat::PropFloat(PropertyEditor* owner, std::string label, float initial)
        : Property(owner, std::move(label)), value(initial), widgetId(hiddenLabel())
    {
        makeWidgetRow();
    }

    void PropFloat::setOnChange(std::function<void(Property*, float)> callback) { onChange = std::move(callback); }

    void PropFloat::update(bool open)
    {
        TreeNode::update(open);
        // Equal limits mean no limits, which is the default of 0 and 0.
        const bool limited = minValue != maxValue;
        ImGui::SetNextItemWidth(-FLT_MIN);
        // Bounds of 0 and 0 tell DragFloat not to clamp. With limits, AlwaysClamp also covers a
        // number typed after Ctrl and a click, so this branch needs no correction later.
        if (useDrag)
            ImGui::DragFloat(widgetId.c_str(), &value, 0.05f, limited ? minValue : 0.0f, limited ? maxValue : 0.0f,
                             "%.6f", limited ? ImGuiSliderFlags_AlwaysClamp : 0);
        else
            ImGui::InputFloat(widgetId.c_str(), &value, 0.0f, 0.0f, "%.3f", ImGuiInputTextFlags_CharsScientific);
        if (!editEnded())
            return;
        // The input field knows no limits, so they are applied once the edit ends and before the
        // callback. std::clamp needs its lower bound first, hence the sorting: with limits 10 and
        // 0, a typed 12 becomes 10.
        if (!useDrag && limited)
            value = std::clamp(value, std::min(minValue, maxValue), std::max(minValue, maxValue));
        if (onChange)
            onChange(this, value);
    }

    // ---- PropGameObject

    PropGameObject::PropGameObject(PropertyEditor* owner, std::string label, GameObject* object)
        : Property(owner, std::move(label)), gameObject(object), widgetId(hiddenLabel())
    {
        makeWidgetRow();
    }

    void PropGameObject::update(bool open)
    {
        TreeNode::update(open);
        // The button's result is ignored, so a click does nothing here. The object's name is read
        // every frame, so the pointer must be null or still valid.
        columnButton(gameObject ? gameObject->getName() : "[None]", buttonIcon, widgetId);
    }

    // ---- PropInfo

    PropInfo::PropInfo(PropertyEditor* owner, std::string label, std::string info)
        : Property(owner, std::move(label)), widgetId(hiddenLabel()), text(std::move(info))
    {
        makeWidgetRow();
        customDraw = true;
    }

    void PropInfo::update(bool /*open*/)
    {
        ImGui::SetNextItemWidth(-FLT_MIN);
        const ImVec2 cursor = ImGui::GetCursorPos();
        ImGui::SetCursorPos(ImVec2(cursor.x + 10.0f, cursor.y + 10.0f));
        // Grouping icon, text and padding lets the rectangle calls below measure them as one item.
        ImGui::BeginGroup();
        if (infoIcon)
        {
            ImGui::Image(textureId(infoIcon), ImVec2(16.0f, 16.0f), kFlippedUv0, kFlippedUv1);
            ImGui::SameLine();
        }
        // A wrap position of 0 wraps the text at the right edge of the window's content.
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(text.c_str());
        ImGui::PopTextWrapPos();
        // An empty item that adds room between the text and the lower frame line.
        ImGui::Dummy(ImVec2(10.0f, 10.0f));
        ImGui::EndGroup();
        const ImVec2 min = ImGui::GetItemRectMin();
        // The right edge comes from the window and not from the text, so short and long notices
        // get equally wide frames. The content region is relative to the window: a window at x 300
        // with a region ending at 250 gives 550.
        const ImVec2 max(ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x, ImGui::GetItemRectMax().y);
        // On the window's own list, so the frame is clipped with the panel it belongs to.
        ImGui::GetWindowDrawList()->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border), 4.0f, 0, 1.0f);
    }

    // ---- PropInt

    PropInt::PropInt(PropertyEditor* owner, std::string label, int initial)
        : Property(owner, std::move(label)), value(initial), widgetId(hiddenLabel())
    {
        makeWidgetRow();
    }

    void PropInt::setOnChange(std::function<void(Property*, int)> callback) { onChange = std::move(callback); }

    void PropInt::update(bool open)
    {
        TreeNode::update(open);
        const bool limited = minValue != maxValue;
        ImGui::SetNextItemWidth(-FLT_MIN);
        // Without limits useDrag chooses the drag field, and with limits useSlider chooses the
        // slider; any other combination gives the input field with steps of 1 and 100. useDrag
        // therefore has no effect once limits are set.
        if (!limited && useDrag)
            ImGui::DragInt(widgetId.c_str(), &value, 1.0f, 0, 0, "%d");
        else if (limited && useSlider)
            ImGui::SliderInt(widgetId.c_str(), &value, minValue, maxValue, "%d");
        else
            ImGui::InputInt(widgetId.c_str(), &value, 1, 100);
        if (!editEnded())
            return;
        // The input field keeps the limits; a value typed into the slider (Ctrl and a click) is passed on as typed.
        if (limited && !useSlider)
            value = std::clamp(value, std::min(minValue, maxValue), std::max(minValue, maxValue));
        if (onChange)
            onChange(this, value);
    }

    // ---- PropSampler

    PropSampler::PropSampler(PropertyEditor* owner, std::string label, Texture* initial)
        : Property(owner, std::move(label)), texture(initial)
    {
        makeWidgetRow();
    }

    void PropSampler::setOnClick(std::function<void(Property*)> callback) { onClick = std::move(callback); }

    void PropSampler::update(bool open)
    {
        TreeNode::update(open);
        bool pressed = false;
        // The ids inside, 0 and "##sampler", are the same in all sampler rows, so the row's alias
        // has to tell them apart.
        ImGui::PushID(alias.c_str());
        if (texture)
            pressed = ImGui::ImageButtonWithID(textureId(texture), ImVec2(38.0f, 44.0f), 0, kFlippedUv0, kFlippedUv1,
                                               kTransparent, kWhite);
        else
            pressed = ImGui::Button("##sampler", ImVec2(48.0f, 48.0f));
        ImGui::PopID();
        // Runs after PopID, so anything the callback submits to ImGui is outside this row's id
        // scope.
        if (pressed && onClick)
            onClick(this);
    }

    // ---- PropString

    PropString::PropString(PropertyEditor* owner, std::string label, std::string initial)
        : Property(owner, std::move(label)), value(std::move(initial)), widgetId(hiddenLabel())
    {
        makeWidgetRow();
    }

    void PropString::setOnChange(std::function<void(Property*, std::string)> callback)
    {
        onChange = std::move(callback);
    }

    void PropString::update(bool open)
    {
        TreeNode::update(open);
        const ImGuiInputTextFlags flags = readOnly ? ImGuiInputTextFlags_ReadOnly : 0;
        ImGui::SetNextItemWidth(-FLT_MIN);
        // Both std::string overloads come from imgui_stdlib and resize value as the user types, so
        // it holds unfinished text until the edit ends.
        if (multiline)
            ImGui::InputTextMultiline(widgetId.c_str(), &value, ImVec2(-FLT_MIN, 0.0f), flags);
        else
            ImGui::InputText(widgetId.c_str(), &value, flags);
        if (editEnded() && onChange)
            onChange(this, std::string(value));
    }

    // ---- PropVector2

    PropVector2::PropVector2(PropertyEditor* owner, std::string label, glm::vec2 initial)
        : Property(owner, std::move(label)), value(initial), syncedValue(initial)
    {
        makeWidgetRow();
        // The conversion drops the fraction towards zero, so 1.7 is shown as 1 and -1.7 as -1.
        intValue[0] = int(initial.x);
        intValue[1] = int(initial.y);
    }

    void PropVector2::setOnChange(std::function<void(Property*, glm::vec2)> callback) { onChange = std::move(callback); }

    void PropVector2::update(bool open)
    {
        TreeNode::update(open);
        const std::string label = "##" + id();
        // Refreshes the integers only when value was changed from outside. During an edit intValue
        // runs ahead while value stays as it was; copying every frame would undo the user's drag.
        if (isInteger && value != syncedValue)
        {
            intValue[0] = int(value.x);
            intValue[1] = int(value.y);
            syncedValue = value;
        }
        ImGui::SetNextItemWidth(-FLT_MIN);
        if (isInteger)
        {
            if (useDrag)
                ImGui::DragInt2(label.c_str(), intValue, 1.0f, 0, 0, "%d");
            else
                ImGui::InputInt2(label.c_str(), intValue);
        }
        else if (useDrag)
            ImGui::DragFloat2(label.c_str(), &value.x, 0.05f, 0.0f, 0.0f, "%.6f");
        else
            ImGui::InputFloat2(label.c_str(), &value.x, "%.6f");
        if (!editEnded())
            return;
        // Both are set together, so the next frame sees no difference and does not copy the
        // integers again.
        if (isInteger)
            syncedValue = value = glm::vec2(float(intValue[0]), float(intValue[1]));
        if (onChange)
            onChange(this, value);
    }

    // ---- PropVector3

    const glm::vec4 PropVector3::axisColors[3] = {
        glm::vec4(0.8f, 0.05f, 0.0f, 1.0f), glm::vec4(0.2f, 0.7f, 0.0f, 1.0f), glm::vec4(0.2f, 0.41f, 0.92f, 1.0f)};

    PropVector3::PropVector3(PropertyEditor* owner, std::string label, glm::vec3 initial)
        : Property(owner, std::move(label)), value(initial)
    {
        makeWidgetRow();
    }

    void PropVector3::setOnChange(std::function<void(Property*, glm::vec3)> callback) { onChange = std::move(callback); }

    float PropVector3::axisFieldWidth(float available)
    {
        // Each field gets a third of the width less room for its axis button and gaps: 300 gives
        // 80.5 and 150 gives 38. A width of 30 would give -2, which ImGui would read as a distance
        // from the right edge, so the result stops at 0.
        return std::max(0.0f, available > 160.0f ? available / 3.0f - 19.5f : available / 3.0f - 12.0f);
    }

    std::string PropVector3::axisFormat(const std::string& suffix)
    {
        if (suffix.empty())
            return "%.7g";
        std::string format = "%.7g ";
        for (char c : suffix)
        {
            format += c;
            // The result is used as a printf format, where a single percent sign would start a new
            // conversion. The suffix "%" gives "%.7g %%", so 5 is shown as "5 %".
            if (c == '%')
                format += '%';
        }
        return format;
    }

    void PropVector3::update(bool open)
    {
        TreeNode::update(open);
        if (!axisStyle)
        {
            const std::string label = "##" + id();
            ImGui::SetNextItemWidth(-FLT_MIN);
            if (useDrag)
                ImGui::DragFloat3(label.c_str(), &value.x, 0.05f, 0.0f, 0.0f, "%.7g");
            else
                ImGui::InputFloat3(label.c_str(), &value.x, "%.7g");
            if (editEnded() && onChange)
                onChange(this, value);
            return;
        }

        const float available = ImGui::GetContentRegionAvail().x;
        // The same threshold is used in axisFieldWidth, so change both together; otherwise the
        // button size and the field width no longer fit each other.
        const bool wide = available > 160.0f;
        const float fieldWidth = axisFieldWidth(available);
        static const char* const kLetters[3] = {"X", "Y", "Z"};
        static const char* const kHidden[3] = {"##X", "##Y", "##Z"};
        const std::string* suffixes[3] = {&suffixX, &suffixY, &suffixZ};
        bool changed = false;
        for (int axis = 0; axis < 3; ++axis)
        {
            if (axis > 0)
                ImGui::SameLine();
            const glm::vec4& c = axisColors[axis];
            const ImVec4 color(c.r, c.g, c.b, c.a);
            // All three states share one colour, so the button does not react to the mouse; its
            // result is ignored and it serves only as the axis label.
            ImGui::PushStyleColor(ImGuiCol_Button, color);
            ImGui::PushStyleColor(ImGuiCol_ButtonHovered, color);
            ImGui::PushStyleColor(ImGuiCol_ButtonActive, color);
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f, -1.0f));
            ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 2.0f);
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, 2.0f));
            // A narrow column swaps the 12-wide letter for a 4-wide coloured strip whose label is
            // hidden behind "##".
            ImGui::Button(wide ? kLetters[axis] : kHidden[axis], ImVec2(wide ? 12.0f : 4.0f, 0.0f));
            ImGui::SameLine();
            // The SameLine above has to come before this, because it uses the pushed spacing of 2
            // to place the field close to the button. The field itself is then drawn in the normal
            // style. The counts must match the pushes above.
            ImGui::PopStyleVar(3);
            ImGui::PopStyleColor(3);

            const std::string label = std::string("##") + kLetters[axis] + id();
            const std::string format = axisFormat(*suffixes[axis]);
            ImGui::SetNextItemWidth(fieldWidth);
            if (useDrag)
                ImGui::DragFloat(label.c_str(), &value[axis], 0.05f, 0.0f, 0.0f, format.c_str());
            else
                ImGui::InputFloat(label.c_str(), &value[axis], 0.05f, 0.5f, format.c_str(),
                                  ImGuiInputTextFlags_CharsScientific);
            // Each axis field as "<window>/<row>/<letter>" for tests that type into it from outside.
            if (UiReport::enabled())
                UiReport::markItem(std::string(ImGui::GetCurrentWindow()->RootWindow->Name) + "/" + name + "/" +
                                   kLetters[axis]);
            // The question is about the axis field, so nothing between it and this line may submit
            // another ImGui item.
            changed |= editEnded();
        }
        // Called once after all three fields are drawn, with the whole vector, whichever axis was
        // edited.
        if (changed && onChange)
            onChange(this, value);
    }

    // ---- PropVector4

    PropVector4::PropVector4(PropertyEditor* owner, std::string label, glm::vec4 initial)
        : Property(owner, std::move(label)), value(initial)
    {
        makeWidgetRow();
    }

    void PropVector4::setOnChange(std::function<void(Property*, glm::vec4)> callback) { onChange = std::move(callback); }

    void PropVector4::update(bool open)
    {
        TreeNode::update(open);
        // Built from the node's id each frame, so that id must not change while the field is in
        // use.
        const std::string label = "##" + id();
        ImGui::SetNextItemWidth(-FLT_MIN);
        if (useDrag)
            ImGui::DragFloat4(label.c_str(), &value.x, 0.05f, 0.0f, 0.0f, "%.6f");
        else
            ImGui::InputFloat4(label.c_str(), &value.x, "%.6f");
        if (editEnded() && onChange)
            onChange(this, value);
    }
}
