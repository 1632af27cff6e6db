#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Widgets/PropertyEditor.h"

namespace GX
{
    class Component;
    class ComponentEditor;
    class GameObject;
    class PropComboBox;
    class PropEditorHost;
    class TreeNode;
    struct UndoData;

    // The inspector of the selected scene objects: their own rows (enabled,
    // name, tag, layer, static flags), one hosted inspector per component that
    // every selected object has, the "Add component" button and the drop zone
    // for C# scripts. Edits apply to every object and record one undo step.
    class ObjectEditor : public PropertyEditor
    {
    public:
        // Rows can be reordered by dragging; the tree reports reorders to onReorder.
        ObjectEditor();
        ~ObjectEditor() override;

        // Draws the tree, the "Add component" button and, while a script file is dragged, its drop zone.
        void update() override;
        // Queues a rebuild of every row after the frame (it runs only while the panel still shows this inspector).
        void updateEditor() override;
        // Stores the objects and builds the rows from the first one, then the component rows.
        virtual void init(std::vector<GameObject*> list);
        // The hosted transform (and UI element) rows take the first object's values, without undo.
        void updateTransformValues();
        // The deferred rebuild: scroll and row states kept, rows made again from the same objects.
        void rebuild();

        // The object rows above the component rows.
        static constexpr int fixedRowCount = 5;

        // The kinds an object may hold several of (a paste adds another).
        static bool isRepeatableKind(const std::string& typeName);
        // Queues the rebuild of the scene's static batches after the frame.
        static void queueBatchRebuild();

        // The editor-wide transform clipboard; a value counts as set unless every component is the largest float.
        struct TransformClipboard
        {
            bool transformCopied = false;
            glm::vec3 worldPosition = notSet3();
            glm::quat worldRotation = notSetQuat();
            glm::vec3 worldScale = notSet3();
            glm::vec3 localPosition = notSet3();
            glm::quat localRotation = notSetQuat();
            glm::vec3 localScale = notSet3();

            static glm::vec3 notSet3();
            static glm::quat notSetQuat();
            static bool isSet(const glm::vec3& value);
            static bool isSet(const glm::quat& value);
        };
        static TransformClipboard transformClipboard;

        std::vector<GameObject*> objects;
        ComponentEditor* transformEditor = nullptr;
        ComponentEditor* uiElementEditor = nullptr;
        // The component rows in list order.
        std::vector<PropEditorHost*> componentRows;

        // ---- Row handlers (public for the tests that drive them like the rows do)
        void onChangeEnabled(Property* row, bool value);
        void onChangeName(Property* row, std::string text);
        void onChangeTag(Property* row, int index);
        void onChangeLayer(Property* row, int layer);
        void onChangeStatic(Property* row, int item);
        // Adds a script of the class (the dropped file's name without extension) to every object, one step.
        void onDropScript(const std::string& fileName);

        // ---- The component list
        // The component of the first object and its matches in the others, or nothing when one has none.
        std::vector<Component*> getSameComponents(Component* component) const;
        void onChangeComponentEnabled(const std::vector<Component*>& list, bool enabled);
        // A context menu item of a component row (separators not counted).
        void onComponentPopup(TreeNode* row, int item);
        // Records "Paste transform" with every transform's world matrix in both maps; the paste then fills map 1.
        UndoData* addTransformUndo(int index, bool position, bool rotation, bool scale);
        void removeComponent(int position);
        void onReorder(TreeNode* row, int newIndex);
        // "Paste component": a copy of the clipboard's component on every object that may take one.
        void pasteComponent();

        // The items of the two context menus.
        static const std::vector<std::string>& transformMenuItems();
        static const std::vector<std::string>& componentMenuItems();

    private:
        void listComponents();
        // The component at that position of the first object's list, or null.
        Component* componentAt(int position) const;
        // The static row's check marks, first item and shown text from the first object's flags.
        void updateStaticRow();
        // The components that a row shows for every object (the first object's at `position` and its matches).
        std::vector<Component*> rowComponents(int position) const;
        void drawAddComponent();
        void drawScriptDropZone();

        PropComboBox* staticRow = nullptr;
        // Expires with the inspector: a queued rebuild that outlives it does nothing.
        std::shared_ptr<const bool> life = std::make_shared<const bool>(true);
        bool rebuildQueued = false;
    };
}
