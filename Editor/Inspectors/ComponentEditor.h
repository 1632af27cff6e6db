#pragma once

// The two shapes of the Editor's inspectors and how every inspector changes
// what it edits.
//
// A component inspector derives from ComponentEditor:
//
//   class LightEditor : public ComponentEditor
//   {
//   public:
//       LightEditor();                                    // setName("LightEditor")
//       void init(std::vector<Component*> list) override; // ComponentEditor::init(list), then rows from components[0]
//   private:
//       void onChangeIntensity(Property* row, float value);
//   };
//
// Its .cpp includes "Inspectors/ComponentEdit.h" (the edit routine's
// templates) and writes each handler as one call:
//
//   void LightEditor::onChangeIntensity(Property*, float value)
//   {
//       recordChange<Light>("Change light intensity", value,
//                           [](const Light& l) { return l.intensity; },
//                           [](Light& l, float v) { l.intensity = v; });
//   }
//
// recordChange adds one undo step, sizes the value type's list to two maps
// (map 0 old, map 1 new, keyed by each component) and applies the value to
// every component in list order. Its undo and redo closures capture nothing:
// they apply map 0 or map 1 with the same `apply` (the lambdas are captureless,
// so their types alone carry them) and end with the current inspector's
// updateEditor. A handler whose value changes which rows exist passes
// Rows::Rebuild. Handlers that need several values per object, or a read
// that may find nothing, use the lower-level beginChange / applyMap.
//
// An asset inspector derives from PropertyEditor directly, calls
// setPreviewFunction from its init when it has a preview, and refreshes with
// queueRebuild(*this, ...) from its updateEditor (deferred re-initialisation).

#include <functional>
#include <string>
#include <vector>

#include "Widgets/PropertyEditor.h"
#include "Widgets/TreeNode.h"

namespace GX
{
    class Asset;
    class Component;
    class GameObject;
    class PropAsset;
    class PropGameObject;
    class Property;
    struct UndoData;

    // Base of the inspectors that edit one component type over the components
    // of that type of every selected object. The first component is the shown one.
    class ComponentEditor : public PropertyEditor
    {
    public:
        // Installs rebuildIfDirty as the tree's onAfterUpdate (replacing any there).
        ComponentEditor();
        // Frees the list (not the components) and the rows.
        ~ComponentEditor() override;

        // Marks the rows for rebuilding at the end of this frame's tree draw.
        void updateEditor() override;
        // Stores the edited components; a subclass calls it first, then adds its rows read from components[0].
        virtual void init(std::vector<Component*> list);
        // The tree's onAfterUpdate: when dirty, rebuilds the rows with init(components) (rebuildRows) and clears dirty.
        void rebuildIfDirty();

        bool dirty = false;
        std::vector<Component*> components;

        // Whether a change alters which rows exist (then the handler's own updateEditor follows it).
        enum class Rows
        {
            Keep,
            Rebuild,
        };

    protected:
        // ---- The undoable change (defined in "Inspectors/ComponentEdit.h")

        // One step `text`: per component c (as C) map 0 = read(c), map 1 = value, then apply(c, value).
        // Undo and redo apply map 0 / map 1 with `apply`, then refresh the current inspector.
        // Read and Apply must be captureless lambdas (or function objects with no state).
        template <class C, class V, class Read, class Apply>
        UndoData* recordChange(const std::string& text, const V& value, Read read, Apply apply, Rows rows = Rows::Keep);

        // ---- Asset and game-object slots

        // A row showing `shown` (file name or "[None]") that accepts asset-tree nodes of `formats`:
        // a drop calls onDrop(row, the dropped file's path relative to the assets folder, UTF-8);
        // Delete on the selected row calls onClear(row); a click selects the shown asset in the asset browser.
        // The row is a child of `group` when given, else a top-level row.
        PropAsset* addAssetSlot(const std::string& label, Asset* shown, TreeNode::FormatList formats,
                                std::function<void(Property*, std::string)> onDrop,
                                std::function<void(Property*)> onClear, Property* group = nullptr);
        // A row showing `shown` that accepts hierarchy nodes ("::GameObject"): a drop calls
        // onDrop(row, the dropped object or null); Delete calls onClear(row) when given. The row is a
        // child of `group` when given, else a top-level row.
        PropGameObject* addObjectSlot(const std::string& label, GameObject* shown,
                                      std::function<void(Property*, GameObject*)> onDrop,
                                      std::function<void(Property*)> onClear = {}, Property* group = nullptr);
    };

    // ---- Shared by every inspector

    // The path under which an asset is recorded and loaded again (its name relative to its location); empty for null.
    std::string assetPath(const Asset* asset);
    // The unique name under which a game object is recorded; empty for null.
    std::string objectReference(const GameObject* object);
    // The game object named by a recorded unique name, or null (empty: null).
    GameObject* objectByReference(const std::string& uniqueName);
    // The click of an asset slot: selects the row's shown asset (a PropAsset's) in the asset browser; none, nothing.
    void focusShownAsset(Property* row);
    // The dropped asset-tree node's path relative to the assets folder (UTF-8).
    std::string droppedAssetPath(TreeNode* node);
    // The game object of a dropped hierarchy node (by its unique name), or null.
    GameObject* droppedObject(TreeNode* node);

    // A name or path in the system code page as the interface draws it (UTF-8), and back.
    std::string toInterfaceText(const std::string& text);
    std::string fromInterfaceText(const std::string& text);

    // Calls updateEditor on the Inspector panel's current inspector, when there is one.
    void refreshCurrentInspector();
    // One rebuild of an inspector's rows: remembers the panel's scroll, saves the panel's tree state,
    // deletes every top-level row, runs `init`, restores the tree state and sets the scroll to restore.
    void rebuildRows(PropertyEditor& editor, const std::function<void()>& init);
    // The deferred form (asset and object inspectors): after the frame, rebuildRows(editor, init(editor)) when
    // the editor still exists; `enginePart` (a rebuild in the engine) runs first in any case.
    void queueRebuild(PropertyEditor& editor, std::function<void(PropertyEditor&)> init,
                      std::function<void()> enginePart = {});
}
