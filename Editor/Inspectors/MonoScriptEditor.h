#pragma once

#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    class Asset;
    class GameObject;
    class TreeNode;
    struct Color;

    // The inspector of C# scripts: one row per public field of the first
    // script, its kind chosen by the field's C# type name. Each row keeps a
    // copy of its field record (its userData); every edit writes the record
    // into each edited script and records one "Edit object property" step of
    // the scripts' old and new records.
    class MonoScriptEditor : public ComponentEditor
    {
    public:
        MonoScriptEditor();

        // Stores the scripts, fills classIcons, then builds one row per field of the first script.
        void init(std::vector<Component*> list) override;

        // The largest string-array size that "Size" accepts.
        static constexpr int maxArraySize = 100000;

        // Engine component class names to their icons below "Editor/Icons/".
        std::map<std::string, std::string> classIcons;

    private:
        using DropHandler = void (MonoScriptEditor::*)(Property*, TreeNode*);
        // The drop handler of an asset field's type name (onDropObject for any other).
        static DropHandler dropHandlerOf(const std::string& typeName);
        void addFieldRow(const void* field);

        void onChangeInt(Property* row, int value);
        void onChangeFloat(Property* row, float value);
        void onChangeBool(Property* row, bool value);
        void onChangeVector2(Property* row, glm::vec2 value);
        void onChangeVector3(Property* row, glm::vec3 value);
        void onChangeVector4(Property* row, glm::vec4 value);
        void onChangeColor(Property* row, Color value);
        void onChangeString(Property* row, std::string value);
        void onChangeArraySize(Property* row, int value);
        void onChangeArrayItem(Property* row, std::string value, int index);
        void onDropAudioClip(Property* row, TreeNode* node);
        void onDropVideoClip(Property* row, TreeNode* node);
        void onDropMaterial(Property* row, TreeNode* node);
        void onDropPrefab(Property* row, TreeNode* node);
        void onDropShader(Property* row, TreeNode* node);
        void onDropTexture(Property* row, TreeNode* node);
        void onDropAnimationClip(Property* row, TreeNode* node);
        void onDropCubemap(Property* row, TreeNode* node);
        void onDropFont(Property* row, TreeNode* node);
        void onDropObject(Property* row, TreeNode* node);
        void onClearReference(Property* row);
        void setAssetReference(Property* row, Asset* asset);
        void setObjectReference(Property* row, GameObject* object);
        // The row's record takes the fresh value (a ValueVariant holding only the new value), then the write-back.
        void replaceValue(Property* row, void* value);
        // Records the step of the record (each script's own record before, the record after), then writes it.
        void addUndo(void* record);
        // addUndo, then setField of a copy of the record into each edited script in list order.
        void writeBack(void* record);
    };

    // A new script inspector (the object inspector's maker for "MonoScript").
    ComponentEditor* newMonoScriptEditor();
}
