/*
 * Builds the inspector rows for the selected cameras from the first camera's values and writes
 * each edit to the selection as one undoable step. init gives every row a callback into the
 * matching onChange method, and most of these hand recordChange a getter for the old value and a
 * setter for the new one. The culling mask fills its undo record itself, because one click can
 * leave different masks in different cameras. The list given to init must hold cameras only, since
 * the casts from Component are unchecked.
 */
#include "Inspectors/CameraEditor.h"

#include <algorithm>

#include "Inspectors/ComponentEdit.h"
#include "Renderer/Camera.h"
#include "Widgets/Property.h"

namespace GX
{
    namespace
    {
        // One bit per layer. Bit indices must stay below this, because the bitset's test and set
        // throw std::out_of_range beyond it.
        constexpr std::size_t maskBits = 32;
        // Combo item of layer bit 0, after the two fixed items: item 5 belongs to bit 3.
        constexpr int firstLayerItem = 2;

        // to_ulong cannot overflow here, as unsigned long has at least 32 bits.
        std::uint32_t maskOf(const Camera& camera) { return static_cast<std::uint32_t>(camera.cullingMask.to_ulong()); }
        // The mask as the int kept in the undo maps. A full mask becomes -1, which setMask turns
        // back into 32 set bits through its unsigned cast.
        int maskValue(const Camera& camera) { return static_cast<int>(maskOf(camera)); }
        void setMask(Camera& camera, int value) { camera.cullingMask = std::bitset<32>(static_cast<std::uint32_t>(value)); }
    }

    CameraEditor::CameraEditor() { setName("CameraEditor"); }

    ComponentEditor* newCameraEditor() { return new CameraEditor(); }

    // The item order is shared with showCullingMask and onChangeCullingMask, which map between
    // items and bits through firstLayerItem. With 40 names the list ends after 34 items; with none
    // it holds just the two fixed ones.
    std::vector<std::string> CameraEditor::cullingMaskItems(const std::vector<std::string>& layerNames)
    {
        std::vector<std::string> items{"Nothing", "Everything"};
        const std::size_t named = std::min(layerNames.size(), maskBits);
        items.insert(items.end(), layerNames.begin(), layerNames.begin() + std::ptrdiff_t(named));
        return items;
    }

    // Counts the set bits among the listed layers and compares that with the number of layers.
    // With three layer items and mask 5 (binary 101), items 2 and 4 are checked and the text is
    // "Mixed"; mask 7 gives "Everything" even though bits 3 to 31 are clear.
    void CameraEditor::showCullingMask(PropComboBox& row, std::uint32_t mask)
    {
        // The test avoids unsigned wrap-around for a row of fewer than two items. The result must
        // not exceed 32, because shifting a 32-bit mask by 32 or more is undefined; lists from
        // cullingMaskItems keep to that.
        const std::size_t layers = row.items.size() > std::size_t(firstLayerItem) ? row.items.size() - firstLayerItem : 0;
        row.itemChecks.assign(row.items.size(), false);
        std::size_t set = 0;
        for (std::size_t bit = 0; bit < layers; ++bit)
        {
            const bool on = (mask >> bit) & 1u;
            row.itemChecks[bit + firstLayerItem] = on;
            set += on;
        }
        const bool none = set == 0;
        // Without layer items both counts are zero, so none and all are true together: both fixed
        // items are checked and the text becomes "Everything", since all is tested first.
        const bool all = set == layers;
        if (row.itemChecks.size() >= std::size_t(firstLayerItem))
        {
            row.itemChecks[0] = none;
            row.itemChecks[1] = all;
        }
        row.currentText = all ? "Everything" : none ? "Nothing" : "Mixed";
    }

    // The rows show the first camera's values even where the others differ. Their callbacks
    // capture this, so no row may call back once the editor is gone.
    void CameraEditor::init(std::vector<Component*> list)
    {
        // list is moved from here, so the code below reads components instead.
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        const Camera& camera = *static_cast<Camera*>(components.front());

        auto* clearFlags = new PropComboBox(this, "Clear flags", {"Skybox", "Solid Color", "Depth Only", "Don't Clear"});
        // The enum's number serves as the item index, and onChangeClearFlags sends the index back
        // through clearFlagsFromInt, so the labels must stay in the enum's order.
        clearFlags->currentIndex = static_cast<int>(camera.clearFlags);
        clearFlags->setOnChange([this](Property* row, int value) { onChangeClearFlags(row, value); });
        addProperty(clearFlags);

        auto* mask = new PropComboBox(this, "Culling mask", cullingMaskItems(getLayerNames()));
        showCullingMask(*mask, maskOf(camera));
        mask->setOnChange([this](Property* row, int value) { onChangeCullingMask(row, value); });
        addProperty(mask);

        const glm::vec4& c = camera.clearColor;
        auto* clearColor = new PropColorPicker(this, "Clear color", Color(c.x, c.y, c.z, c.w));
        clearColor->setOnChange([this](Property* row, Color value) { onChangeClearColor(row, value); });
        addProperty(clearColor);

        auto* depth = new PropInt(this, "Depth", camera.getDepth());
        depth->minValue = 0;
        depth->maxValue = 1000;
        depth->useSlider = false;
        depth->setOnChange([this](Property* row, int value) { onChangeDepth(row, value); });
        addProperty(depth);

        const bool perspective = camera.getProjectionType() == ProjectionType::Perspective;
        auto* projection = new PropComboBox(this, "Projection", {"Perspective", "Orthographic"});
        projection->currentIndex = perspective ? 0 : 1;
        projection->setOnChange([this](Property* row, int value) { onChangeProjectionType(row, value); });
        addProperty(projection);

        // Just one of these two rows exists, depending on the first camera's projection; that is
        // why onChangeProjectionType asks for the rows to be rebuilt.
        if (perspective)
        {
            auto* fov = new PropFloat(this, "FOV", camera.getFov());
            fov->setOnChange([this](Property* row, float value) { onChangeFov(row, value); });
            addProperty(fov);
        }
        else
        {
            auto* size = new PropFloat(this, "Size", camera.getOrthographicSize());
            size->setOnChange([this](Property* row, float value) { onChangeOrthographicSize(row, value); });
            addProperty(size);
        }

        auto* clip = new PropVector2(this, "Clipping planes",
                                     glm::vec2(camera.getNearClipDistance(), camera.getFarClipDistance()));
        clip->setOnChange([this](Property* row, glm::vec2 value) { onChangeClipPlanes(row, value); });
        addProperty(clip);

        auto* position = new PropVector2(this, "Viewport position", glm::vec2(camera.getViewportX(), camera.getViewportY()));
        position->setOnChange([this](Property* row, glm::vec2 value) { onChangeViewportPos(row, value); });
        addProperty(position);

        auto* size = new PropVector2(this, "Viewport size",
                                     glm::vec2(camera.getViewportWidth(), camera.getViewportHeight()));
        size->setOnChange([this](Property* row, glm::vec2 value) { onChangeViewportSize(row, value); });
        addProperty(size);

        auto* occlusion = new PropBool(this, "Occlusion culling", camera.occlusionCulling);
        occlusion->setOnChange([this](Property* row, bool value) { onChangeOcclusionCulling(row, value); });
        addProperty(occlusion);
    }

    void CameraEditor::onChangeClearFlags(Property*, int value)
    {
        recordChange<Camera>(
            "Change camera clear flags", value, [](const Camera& c) { return static_cast<int>(c.clearFlags); },
            [](Camera& c, int v) { c.clearFlags = clearFlagsFromInt(v); });
    }

    // Item 0 clears the mask and item 1 sets all 32 bits, those of unnamed layers included. A
    // layer item changes a single bit and keeps the rest of each camera's mask. Example: two
    // cameras have masks 1 and 2 and item 2 is clicked. The first has bit 0, so it is cleared in
    // both, leaving 0 and 2; a second click sets it in both, giving 1 and 3.
    void CameraEditor::onChangeCullingMask(Property*, int item)
    {
        if (components.empty())
            return;
        // The setter takes a camera's whole mask, so applying a recorded value restores it
        // completely instead of toggling a bit again.
        UndoData* u = Edit::beginChange<Component, Camera, int>("Change camera culling mask", [](Camera& c, int v) {
            setMask(c, v);
        });
        auto& maps = Edit::values<int>(*u);
        // A layer toggles in every camera, in the direction the first camera's bit gives.
        const int bit = item - firstLayerItem;
        // Read once before the loop, because the loop changes the first camera too; read later,
        // the bit would give the remaining cameras the opposite direction.
        const bool firstHasBit = bit >= 0 && std::size_t(bit) < maskBits &&
                                 static_cast<Camera*>(components.front())->cullingMask.test(std::size_t(bit));
        for (Component* component : components)
        {
            auto& camera = *static_cast<Camera*>(component);
            std::bitset<32> mask = camera.cullingMask;
            if (item == 0)
                mask.reset();
            else if (item == 1)
                mask.set();
            else if (bit >= 0 && std::size_t(bit) < maskBits)
                mask.set(std::size_t(bit), !firstHasBit);
            // Map 0 takes the mask before the write, map 1 the one after it. An item outside the
            // mask's range leaves both equal.
            maps[0][component] = maskValue(camera);
            camera.cullingMask = mask;
            maps[1][component] = maskValue(camera);
        }
        updateEditor();
    }

    void CameraEditor::onChangeClearColor(Property*, Color value)
    {
        // The camera keeps a glm::vec4 and the row a Color, so both lambdas convert, pairing x, y,
        // z, w with r, g, b, a.
        recordChange<Camera>(
            "Change camera clear color", value,
            [](const Camera& c) { return Color(c.clearColor.x, c.clearColor.y, c.clearColor.z, c.clearColor.w); },
            [](Camera& c, const Color& v) { c.clearColor = glm::vec4(v.r, v.g, v.b, v.a); });
    }

    void CameraEditor::onChangeDepth(Property*, int value)
    {
        // A negative depth is dropped whole: no camera changes and no undo step is recorded.
        if (value < 0)
            return;
        recordChange<Camera>(
            "Change camera depth", value, [](const Camera& c) { return c.getDepth(); },
            [](Camera& c, int v) { c.setDepth(v); });
    }

    void CameraEditor::onChangeProjectionType(Property*, int value)
    {
        // The item index goes to setProjectionType as it is, so the order of the labels in init
        // must follow the numbers that setter takes.
        recordChange<Camera>(
            "Change camera projection type", value,
            [](const Camera& c) { return static_cast<int>(c.getProjectionType()); },
            [](Camera& c, int v) { c.setProjectionType(v); }, Rows::Rebuild);
    }

    void CameraEditor::onChangeFov(Property*, float value)
    {
        recordChange<Camera>(
            "Change camera fov", value, [](const Camera& c) { return c.getFov(); },
            [](Camera& c, float v) { c.setFov(v); });
    }

    void CameraEditor::onChangeOrthographicSize(Property*, float value)
    {
        recordChange<Camera>(
            "Change camera orthographic size", value, [](const Camera& c) { return c.getOrthographicSize(); },
            [](Camera& c, float v) { c.setOrthographicSize(v); });
    }

    void CameraEditor::onChangeClipPlanes(Property*, glm::vec2 value)
    {
        // Both distances travel in one vector and so share one undo step. x is near and y is far
        // in the row, the getter and the setter alike; swapping them in one place would exchange
        // the planes.
        recordChange<Camera>(
            "Change camera clipping planes", value,
            [](const Camera& c) { return glm::vec2(c.getNearClipDistance(), c.getFarClipDistance()); },
            [](Camera& c, const glm::vec2& v) {
                c.setNearClipDistance(v.x);
                c.setFarClipDistance(v.y);
            });
    }

    void CameraEditor::onChangeViewportPos(Property*, glm::vec2 value)
    {
        recordChange<Camera>(
            "Change camera viewport position", value,
            [](const Camera& c) { return glm::vec2(c.getViewportX(), c.getViewportY()); },
            [](Camera& c, const glm::vec2& v) {
                c.setViewportX(v.x);
                c.setViewportY(v.y);
            });
    }

    void CameraEditor::onChangeViewportSize(Property*, glm::vec2 value)
    {
        recordChange<Camera>(
            "Change camera viewport size", value,
            [](const Camera& c) { return glm::vec2(c.getViewportWidth(), c.getViewportHeight()); },
            [](Camera& c, const glm::vec2& v) {
                c.setViewportWidth(v.x);
                c.setViewportHeight(v.y);
            });
    }

    void CameraEditor::onChangeOcclusionCulling(Property*, bool value)
    {
        recordChange<Camera>(
            "Change camera occlusion culling", value, [](const Camera& c) { return c.occlusionCulling; },
            [](Camera& c, bool v) { c.occlusionCulling = v; });
    }
}
