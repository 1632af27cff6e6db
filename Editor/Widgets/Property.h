#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Assets/MaterialUniform.h"
#include "Widgets/TreeNode.h"

namespace GX
{
    class Asset;
    class GameObject;
    class PropertyEditor;
    class Texture;

    // A row of an inspector's property grid: label in the first column, an
    // editing widget in the second. Rows report changes through their
    // callbacks (row first, then the value); they never write the edited object.
    class Property : public TreeNode
    {
    public:
        // A framed, expanded, non-renamable group row of the inspector's tree.
        Property(PropertyEditor* owner, std::string label);

        PropertyEditor* editor = nullptr;
        std::function<void(Property*)> onDelete;

        // Replaces the callback.
        void setOnDelete(std::function<void(Property*)> callback);

    protected:
        // Makes the row a two-column widget row.
        void makeWidgetRow();
        // "##" followed by a new UUID text.
        static std::string hiddenLabel();
    };

    class PropAsset : public Property
    {
    public:
        // A two-column widget row of the inspector with its initial value.
        PropAsset(PropertyEditor* owner, std::string label, Asset* value);
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;
        // Shows the asset's file name and its kind's icon; null shows "[None]".
        void setAsset(Asset* value);
        // Replaces the callback.
        void setOnClick(std::function<void(Property*)> callback);

        Asset* asset = nullptr;
        std::string widgetId;
        std::string label;
        Texture* kindIcon = nullptr;
        Texture* slotIcon = nullptr;
        std::function<void(Property*)> onClick;
    };

    class PropBool : public Property
    {
    public:
        // A two-column widget row of the inspector with its initial value.
        PropBool(PropertyEditor* owner, std::string label, bool initial);
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;
        // Replaces the callback.
        void setOnChange(std::function<void(Property*, bool)> callback);

        bool value = false;
        std::string widgetId;
        std::function<void(Property*, bool)> onChange;
    };

    class PropBool3 : public Property
    {
    public:
        // Three labelled check boxes; their values from `initial` (all false when null).
        PropBool3(PropertyEditor* owner, std::string label, std::string x, std::string y, std::string z,
                  const bool* initial);
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;
        // Replaces the callback.
        void setOnChange(std::function<void(Property*, bool*)> callback);

        bool values[3] = {false, false, false};
        std::string widgetIds[3];
        std::string labelX = "X";
        std::string labelY = "Y";
        std::string labelZ = "Z";
        std::function<void(Property*, bool*)> onChange;
    };

    class PropButton : public Property
    {
    public:
        // A two-column row with a button across the value column showing buttonLabel.
        PropButton(PropertyEditor* owner, std::string label, std::string buttonLabel);
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;
        // Replaces the callback.
        void setOnClick(std::function<void(Property*)> callback);

        std::string text;
        Texture* image = nullptr;
        std::function<void(Property*)> onClick;
    };

    class PropButton2 : public Property
    {
    public:
        // A two-column row with two buttons side by side.
        PropButton2(PropertyEditor* owner, std::string label, std::string first, std::string second);
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;

        std::string text;
        std::string text2;
        std::function<void(Property*, int)> onClick;
        Texture* image = nullptr;
        Texture* image2 = nullptr;
    };

    class PropColorPicker : public Property
    {
    public:
        // A two-column widget row of the inspector with its initial value.
        PropColorPicker(PropertyEditor* owner, std::string label, Color initial);
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;
        // Replaces the callback.
        void setOnChange(std::function<void(Property*, Color)> callback);

        Color value;
        std::string widgetId;
        std::function<void(Property*, Color)> onChange;
    };

    class PropComboBox : public Property
    {
    public:
        // One segment of a nested item path; the combo box owns them.
        struct NestedItem
        {
            std::string name;
            NestedItem* parent = nullptr;
            std::vector<NestedItem*> children;
        };

        // A two-column row choosing among the items (paths when nested).
        PropComboBox(PropertyEditor* owner, std::string label, std::vector<std::string> list);
        // Also deletes what the row owns.
        ~PropComboBox() override;
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;
        // Replaces the callback.
        void setOnChange(std::function<void(Property*, int)> callback);
        // Replaces the callback.
        void setOnChangeText(std::function<void(Property*, std::string)> callback);
        // currentIndex = the first item equal to the text; unchanged when none is.
        void setCurrentItem(const std::string& text);
        // Rebuilds the nested items from the item paths ("/" or "\\" separated); deletes them when not nested.
        void rebuildNestedList();
        // Draws one nested entry (a sub-menu for a node with children); counter counts the entries passed.
        void drawItem(NestedItem* item, const std::string& preview, int& counter);
        // The item's segments joined by "/".
        static std::string fullPath(const NestedItem* item);

        std::vector<std::string> items;
        std::vector<bool> itemChecks;
        int currentIndex = 0;
        std::string widgetId;
        std::string currentText;
        bool nested = false;
        std::vector<NestedItem*> nestedItems;
        std::function<void(Property*, std::string)> onChangeText;
        std::function<void(Property*, int)> onChange;

    private:
        void deleteNestedItems();
        std::string previewText() const;
    };

    class PropCustom : public Property
    {
    public:
        // A row drawn only by its onDraw callback.
        PropCustom(PropertyEditor* owner, std::string label);
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;
        // Replaces the callback.
        void setOnDraw(std::function<void(Property*)> callback);

        std::string widgetId;
        std::function<void(Property*)> onDraw;
    };

    class PropEditorHost : public Property
    {
    public:
        // Hosts (and owns) an inspector; the row shows an open arrow when one is given.
        PropEditorHost(PropertyEditor* owner, std::string label, PropertyEditor* hosted);
        // Also deletes what the row owns.
        ~PropEditorHost() override;
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;

        PropertyEditor* hostedEditor = nullptr;
    };

    class PropFloat : public Property
    {
    public:
        // A two-column widget row of the inspector with its initial value.
        PropFloat(PropertyEditor* owner, std::string label, float initial);
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;
        // Replaces the callback.
        void setOnChange(std::function<void(Property*, float)> callback);

        float value = 0.0f;
        float minValue = 0.0f;
        float maxValue = 0.0f;
        std::string widgetId;
        bool useDrag = true;
        std::function<void(Property*, float)> onChange;
    };

    class PropGameObject : public Property
    {
    public:
        // A two-column widget row of the inspector with its initial value.
        PropGameObject(PropertyEditor* owner, std::string label, GameObject* object);
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;

        GameObject* gameObject = nullptr;
        std::string widgetId;
        Texture* buttonIcon = nullptr;
    };

    class PropInfo : public Property
    {
    public:
        // A framed notice showing the text, drawn alone.
        PropInfo(PropertyEditor* owner, std::string label, std::string info);
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;

        std::string widgetId;
        std::string text;
        Texture* infoIcon = nullptr;
    };

    class PropInt : public Property
    {
    public:
        // A two-column widget row of the inspector with its initial value.
        PropInt(PropertyEditor* owner, std::string label, int initial);
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;
        // Replaces the callback.
        void setOnChange(std::function<void(Property*, int)> callback);

        int value = 0;
        int minValue = 0;
        int maxValue = 0;
        std::string widgetId;
        bool useDrag = true;
        bool useSlider = true;
        std::function<void(Property*, int)> onChange;
    };

    class PropSampler : public Property
    {
    public:
        // A two-column widget row of the inspector with its initial value.
        PropSampler(PropertyEditor* owner, std::string label, Texture* initial);
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;
        // Replaces the callback.
        void setOnClick(std::function<void(Property*)> callback);

        std::function<void(Property*)> onClick;
        Texture* texture = nullptr;
    };

    class PropString : public Property
    {
    public:
        // A two-column widget row of the inspector with its initial value.
        PropString(PropertyEditor* owner, std::string label, std::string initial);
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;
        // Replaces the callback.
        void setOnChange(std::function<void(Property*, std::string)> callback);

        std::string value;
        std::string widgetId;
        bool readOnly = false;
        bool multiline = false;
        std::function<void(Property*, std::string)> onChange;
    };

    class PropVector2 : public Property
    {
    public:
        // A two-column widget row of the inspector with its initial value.
        PropVector2(PropertyEditor* owner, std::string label, glm::vec2 initial);
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;
        // Replaces the callback.
        void setOnChange(std::function<void(Property*, glm::vec2)> callback);

        bool useDrag = true;
        bool isInteger = false;
        glm::vec2 value = glm::vec2(0.0f);
        int intValue[2] = {0, 0};
        std::function<void(Property*, glm::vec2)> onChange;

    private:
        // The value last copied into intValue: a new value from the owner is shown truncated.
        glm::vec2 syncedValue = glm::vec2(0.0f);
    };

    class PropVector3 : public Property
    {
    public:
        // A two-column widget row of the inspector with its initial value.
        PropVector3(PropertyEditor* owner, std::string label, glm::vec3 initial);
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;
        // Replaces the callback.
        void setOnChange(std::function<void(Property*, glm::vec3)> callback);
        // Width of one axis field for the available width.
        static float axisFieldWidth(float available);
        // The axis fields' display format: "%.7g", then a space and the suffix shown as written.
        static std::string axisFormat(const std::string& suffix);

        bool useDrag = true;
        glm::vec3 value = glm::vec3(0.0f);
        bool axisStyle = false;
        std::string suffixX;
        std::string suffixY;
        std::string suffixZ;
        std::function<void(Property*, glm::vec3)> onChange;

        // Normal, hovered and active colour of the X, Y and Z buttons.
        static const glm::vec4 axisColors[3];
    };

    class PropVector4 : public Property
    {
    public:
        // A two-column widget row of the inspector with its initial value.
        PropVector4(PropertyEditor* owner, std::string label, glm::vec4 initial);
        // The row button, popup and rename part, then the widget in the value column.
        void update(bool open) override;
        // Replaces the callback.
        void setOnChange(std::function<void(Property*, glm::vec4)> callback);

        bool useDrag = true;
        glm::vec4 value = glm::vec4(0.0f);
        std::function<void(Property*, glm::vec4)> onChange;
    };
}
