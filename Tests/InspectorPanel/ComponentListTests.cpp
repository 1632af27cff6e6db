// The object inspector's component rows: matching over several objects, the
// table of kinds, the check box, both menus with the clipboards, paste, remove
// and reorder, each with its undo step.
#include <gtest/gtest.h>

#include <algorithm>

#include "Assets/Asset.h"
#include "Core/CreatableComponents.h"
#include "Inspectors/InspectorKinds.h"
#include "PanelTestSupport.h"
#include "Physics/BoxCollider.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Scripting/MonoScript.h"

namespace
{
    using TestSupport::PanelTest;

    // Drives the component rows through their menu and check box handlers and then reads the
    // result from the objects and the undo records.
    class ComponentList : public PanelTest
    {
    protected:
        GX::PropEditorHost* host(const std::string& label) const { return row<GX::PropEditorHost>(label); }
        // Turns a menu text into the index the handler expects. Separators are shown but not
        // counted: in a menu of "Copy", "-", "Paste", the last one has index 1. The text must
        // match an item exactly, as an unmatched one leaves the index past the last item.
        void choose(const std::string& label, const std::string& item)
        {
            GX::PropEditorHost* node = host(label);
            // A failed assertion leaves this helper but not the calling test, which goes on and
            // reports its own failures.
            ASSERT_NE(node, nullptr) << label;
            int index = 0;
            for (const std::string& text : node->popupItems)
            {
                if (text == item)
                    break;
                if (text != "-")
                    ++index;
            }
            node->onPopupItem(node, index);
            // Comes after the handler, so that callers can read rows and components straight away.
            settle();
        }
        // Lists the types in component order, so one comparison covers presence, number and
        // position. The transform comes first in the expected lists.
        static std::vector<std::string> types(const GX::GameObject* object)
        {
            std::vector<std::string> list;
            for (const GX::Component* component : object->getComponents())
                list.push_back(component->getComponentType());
            return list;
        }
        // Gives the script a class name and nothing more, which is enough for matching scripts by
        // class.
        GX::MonoScript* script(GX::GameObject* object, const std::string& className)
        {
            auto* s = add<GX::MonoScript>(object);
            s->setClassName(className);
            return s;
        }
    };
}

TEST_F(ComponentList, ComponentsPairByKindAndCountAndScriptsByClass)
{
    GX::GameObject* a = make("A");
    GX::GameObject* b = make("B");
    GX::GameObject* c = make("C");
    auto* a1 = add<GX::BoxCollider>(a);
    auto* a2 = add<GX::BoxCollider>(a);
    auto* b1 = add<GX::BoxCollider>(b);
    auto* b2 = add<GX::BoxCollider>(b);
    add<GX::Light>(c);
    GX::ObjectEditor* editor = showObjects({a, b});
    EXPECT_EQ(editor->getSameComponents(a1), (std::vector<GX::Component*>{a1, b1}));
    // Pairing goes by position within the kind: the second collider of one object belongs to the
    // second of the other. The result lists the components in the order the objects were shown.
    EXPECT_EQ(editor->getSameComponents(a2), (std::vector<GX::Component*>{a2, b2}));
    editor = showObjects({a, c});
    // One object without a partner empties the whole result, so an edit cannot reach just a part
    // of the selection.
    EXPECT_TRUE(editor->getSameComponents(a1).empty()) << "one object has no box collider";

    GX::MonoScript* moverA = script(a, "Mover");
    GX::MonoScript* moverB = script(b, "Mover");
    script(c, "Jumper");
    // Shown again so that the editor covers the scripts added since, and its pointer is taken anew
    // from the call.
    editor = showObjects({a, b});
    EXPECT_EQ(editor->getSameComponents(moverA), (std::vector<GX::Component*>{moverA, moverB}));
    editor = showObjects({a, c});
    EXPECT_TRUE(editor->getSameComponents(moverA).empty()) << "scripts of two classes do not pair";
    std::vector<std::string> shown = labels();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "MissingScript"), 0) << "and get no row";

    // A script whose class was not found (no managed object here) shows as "MissingScript".
    showObjects({a, b});
    shown = labels();
    // The matching pair shares a single row: two scripts, one entry.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "MissingScript"), 1);
}

TEST_F(ComponentList, RowsFollowTheTableOnlySharedKindsGetOne)
{
    // Pins the size of the table, so adding or removing a kind means updating this number.
    EXPECT_EQ(GX::inspectorKinds().size(), 36u);
    GX::GameObject* a = make("A");
    GX::GameObject* b = make("B");
    auto* light = add<GX::Light>(a);
    add<GX::Camera>(a);
    // A kind without an inspector yet: the first of the table's that scripts can create, if any is left.
    for (const GX::InspectorKind& kind : GX::inspectorKinds())
        if (const auto* creatable = kind.make ? nullptr : GX::CreatableComponents::find(kind.typeName))
        {
            // A kind whose make is null has no inspector. Adding one such component proves that it
            // is passed over; if none is left, the expected rows below are the same.
            a->addComponent(creatable->create());
            break;
        }
    light->setEnabled(false);
    add<GX::Camera>(b);

    // Set around a single showObjects call, so icons are loaded for this one view and the later
    // ones work without them.
    GX::MainWindow::editorIconRoot = std::string(NORVA_TEST_BIN_DIR) + "/";
    showObjects({a});
    GX::MainWindow::editorIconRoot.clear();
    EXPECT_EQ(labels(), (std::vector<std::string>{"Enabled", "Name", "Tag", "Layer", "Static", "Transform", "Light",
                                                  "Camera"}))
        << "a kind without an inspector gets no row";
    EXPECT_NE(host("Transform")->icon, nullptr);
    // The transform gets no check box, and its menu differs from the one the other components
    // share.
    EXPECT_FALSE(host("Transform")->showCheckbox);
    EXPECT_EQ(host("Transform")->popupItems, GX::ObjectEditor::transformMenuItems());
    EXPECT_TRUE(host("Light")->showCheckbox);
    EXPECT_FALSE(host("Light")->checked);
    EXPECT_EQ(host("Camera")->popupItems, GX::ObjectEditor::componentMenuItems());
    // The row carries its component's index in the object: transform 0, light 1, camera 2.
    // any_cast throws if the stored type is not exactly int.
    EXPECT_EQ(std::any_cast<int>(host("Camera")->userData), 2);
    // Five object rows and three component rows. Counting the tree's children also rules out a
    // node for the kind without an inspector.
    EXPECT_EQ(current()->treeView->root->children.size(), 8u);
    // The rows that show the icons go first, since unloadAll takes away the textures behind them.
    window->inspectorWindow->clear();
    GX::Asset::unloadAll();  // the icons, loaded once for the run in the Editor

    showObjects({a, b});
    // The light belongs to one of the two objects alone and gets no row, while the camera is
    // shared.
    EXPECT_EQ(labels(), (std::vector<std::string>{"Enabled", "Name", "Tag", "Layer", "Static", "Transform", "Camera"}));

    // The check box: one step over both cameras.
    auto* cameraB = b->getComponents()[1];
    // The camera is at index 2 in the first object and at 1 in the second. Matching by kind finds
    // both, so their positions need not agree.
    objectEditor()->onChangeComponentEnabled(objectEditor()->getSameComponents(a->getComponents()[2]), false);
    EXPECT_FALSE(cameraB->getEnabled());
    EXPECT_EQ(undoName(), "Disable component");
    undo();
    EXPECT_TRUE(cameraB->getEnabled());
    // Undo must bring the visible check box up to date as well as the component.
    EXPECT_TRUE(host("Camera")->checked);
    redo();
    EXPECT_FALSE(host("Camera")->checked);
    auto* reopened = saveAndReopen<GX::Camera>("B", "Camera");
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(reopened->getEnabled());
}

TEST_F(ComponentList, PastingAddsRepeatableKindsAndNeverASecondLight)
{
    GX::GameObject* source = make("Source");
    GX::GameObject* target = make("Target");
    auto* box = add<GX::BoxCollider>(source);
    // Values unlike a new component's, so a paste that merely adds an empty one is noticed.
    box->setSize(glm::vec3(2, 3, 4));
    add<GX::BoxCollider>(target);
    auto* light = add<GX::Light>(source);
    light->intensity = 6.0f;
    add<GX::Light>(target);

    // Fills the clipboard directly; the copy command itself is tested further down with the light.
    GX::MainWindow::copiedComponent = box;
    showObjects({target});
    choose("Transform", "Paste component");
    // The copy goes to the end and the target's own collider stays in place. The list has to be
    // right before index 3 is cast to a box collider below.
    ASSERT_EQ(types(target), (std::vector<std::string>{"Transform", "BoxCollider", "Light", "BoxCollider"}));
    EXPECT_EQ(static_cast<GX::BoxCollider*>(target->getComponents()[3])->getSize(), glm::vec3(2, 3, 4));
    EXPECT_EQ(undoName(), "Paste component");
    undo();
    EXPECT_EQ(types(target).size(), 3u);
    redo();
    EXPECT_EQ(types(target).size(), 4u);

    showObjects({source});
    choose("Light", "Copy component");
    EXPECT_EQ(static_cast<GX::Component*>(GX::MainWindow::copiedComponent), light);
    // Taken after the earlier steps, because the check is that the refused paste adds none.
    const std::size_t before = steps();
    showObjects({target});
    choose("Light", "Paste component");
    EXPECT_EQ(types(target).size(), 4u);
    EXPECT_EQ(steps(), before) << "nothing pasted, nothing recorded";
}

TEST_F(ComponentList, PositionPastesStillWorkAfterACopiedComponentButTheWholeTransformDoesNot)
{
    GX::GameObject* source = make("Source");
    GX::GameObject* target = make("Target");
    add<GX::Light>(source);
    source->getTransform()->setPosition(glm::vec3(4, 5, 6));
    source->getTransform()->setLocalScale(glm::vec3(2, 2, 2));
    showObjects({target});
    // The baseline for both refused pastes: neither the empty clipboard nor the whole transform
    // may add a step.
    const std::size_t none = steps();
    choose("Transform", "Paste world position");
    EXPECT_EQ(steps(), none) << "nothing copied yet";

    showObjects({source});
    // The order matters. Copying the light afterwards makes the clipboard refuse a whole
    // transform, while the copied position stays usable. The source's scale of 2 shows whether
    // anything got through, as the target must remain at 1.
    choose("Transform", "Copy transform");
    choose("Light", "Copy component");
    showObjects({target});
    choose("Transform", "Paste world transform");
    EXPECT_EQ(steps(), none);
    EXPECT_EQ(target->getTransform()->getLocalScale(), glm::vec3(1, 1, 1));

    choose("Transform", "Paste world position");
    EXPECT_EQ(target->getTransform()->getPosition(), glm::vec3(4, 5, 6));
    // Pasting the position alone is recorded under the general transform name.
    EXPECT_EQ(undoName(), "Paste transform");
    undo();
    EXPECT_EQ(target->getTransform()->getPosition(), glm::vec3(0, 0, 0));
    redo();
    EXPECT_EQ(target->getTransform()->getPosition(), glm::vec3(4, 5, 6));
    auto* reopened = saveAndReopen<GX::Transform>("Target", "Transform");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->getPosition(), glm::vec3(4, 5, 6));
}

TEST_F(ComponentList, UndoingARemovalPutsTheComponentBackWhereItWasWithItsSettings)
{
    GX::GameObject* object = make("Lamp");
    add<GX::Camera>(object);
    auto* light = add<GX::Light>(object);
    // The second camera puts the light in the middle. An undo that merely appended it would give
    // Transform, Camera, Camera, Light and fail.
    add<GX::Camera>(object);
    light->intensity = 3.5f;
    light->setEnabled(false);
    showObjects({object});
    choose("Light", "Remove component");
    EXPECT_EQ(types(object), (std::vector<std::string>{"Transform", "Camera", "Camera"}));
    EXPECT_EQ(undoName(), "Remove component");
    EXPECT_EQ(row("Light"), nullptr);

    undo();
    ASSERT_EQ(types(object), (std::vector<std::string>{"Transform", "Camera", "Light", "Camera"}));
    // The same object comes back, not a copy, so the undo record has to keep the removed component
    // alive. Pointers such as light stay valid through undo and redo.
    EXPECT_EQ(object->getComponents()[2], light);
    EXPECT_EQ(light->intensity, 3.5f);
    EXPECT_FALSE(light->getEnabled());
    EXPECT_NE(row("Light"), nullptr);
    redo();
    EXPECT_EQ(types(object).size(), 3u);
    // Redo has removed the light again, so it must be restored before the scene is saved.
    undo();
    auto* reopened = saveAndReopen<GX::Light>("Lamp", "Light");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->intensity, 3.5f);
    EXPECT_EQ(types(reopened->getGameObject())[2], "Light");
}

TEST_F(ComponentList, ReorderMovesByTheNeighbouringRowsAndRefusesTheTransformAndUnequalObjects)
{
    GX::GameObject* a = make("A");
    GX::GameObject* b = make("B");
    add<GX::Light>(a);
    add<GX::Camera>(a);
    add<GX::Light>(b);
    showObjects({a});
    // Imitates a drag: the tree moves the row first and then reports it, so the handler sees the
    // new neighbours. The index counts after the row has been taken out, and the label must exist
    // because the result of find is erased unchecked.
    auto move = [&](const std::string& label, int index) {
        GX::TreeNode* node = row(label);
        auto& rows = current()->treeView->root->children;
        rows.erase(std::find(rows.begin(), rows.end(), node));
        rows.insert(rows.begin() + index, node);
        current()->treeView->onReorder(node, index);
        settle();
    };

    // Rows 0 to 4 belong to the object, then come transform 5, light 6 and camera 7. With the
    // transform taken out, index 7 is the end of the list.
    move("Transform", 7);
    EXPECT_EQ(types(a), (std::vector<std::string>{"Transform", "Light", "Camera"}));
    EXPECT_EQ(labels()[5], "Transform") << "the rows come back";
    // A refused move records nothing, although the row had already been moved in the tree.
    EXPECT_EQ(steps(), 0u);

    // Without the camera the light is at 6, so inserting there puts the camera between transform
    // and light.
    move("Camera", 6);  // above the light's row
    EXPECT_EQ(types(a), (std::vector<std::string>{"Transform", "Camera", "Light"}));
    EXPECT_EQ(undoName(), "Reorder components");
    EXPECT_EQ(labels()[6], "Camera");
    undo();
    settle();
    EXPECT_EQ(types(a), (std::vector<std::string>{"Transform", "Light", "Camera"}));
    redo();
    settle();
    EXPECT_EQ(types(a), (std::vector<std::string>{"Transform", "Camera", "Light"}));

    move("Light", 0);  // above the object rows: the first place after the transform
    EXPECT_EQ(types(a), (std::vector<std::string>{"Transform", "Light", "Camera"}));
    // The first object was replaced by reopening, so its component list is reached through the
    // transform that was found again.
    auto* reopened = saveAndReopen<GX::Transform>("A", "Transform");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(types(reopened->getGameObject()), (std::vector<std::string>{"Transform", "Light", "Camera"}));

    GX::GameObject* c = make("C");
    GX::GameObject* d = make("D");
    add<GX::Light>(c);
    add<GX::Camera>(c);
    add<GX::Light>(d);
    // The reorders above are already recorded, so the count is compared with this value and not
    // with zero.
    const std::size_t before = steps();
    showObjects({c, d});
    move("Light", 0);
    EXPECT_EQ(steps(), before) << "objects with unequal counts are not reordered";
    EXPECT_EQ(types(c), (std::vector<std::string>{"Transform", "Light", "Camera"}));
}

TEST_F(ComponentList, APasteAfterTheCopiedComponentWasDestroyedDoesNothing)
{
    GX::GameObject* source = make("Source");
    add<GX::Light>(source);
    showObjects({source});
    choose("Light", "Copy component");
    // The rows and the undo records are dropped before the objects they refer to are destroyed.
    window->inspectorWindow->clear();
    GX::Undo::clearUndo();
    GX::Engine::getSingleton()->clear();  // the scene closed

    GX::GameObject* target = make("Target");
    showObjects({target});
    // The clipboard follows the component's life: it reads null once the light is gone, instead of
    // keeping a stale address.
    EXPECT_EQ(static_cast<GX::Component*>(GX::MainWindow::copiedComponent), nullptr);
    // The menu item can still be chosen with an empty clipboard, and it must neither add a
    // component nor record a step.
    choose("Transform", "Paste component");
    EXPECT_EQ(types(target), (std::vector<std::string>{"Transform"}));
    EXPECT_EQ(steps(), 0u);
}
