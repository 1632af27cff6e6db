// The main window's object work: creation and deletion records with their
// undo, redo and discard, the Create Object entries, the add-component
// handlers, delete, duplicate, export, Align With View, the render image
// command without read-back and dropped files.

#include <gtest/gtest.h>

#include <SDL.h>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <imgui.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <platform/FileDialog.h>

#include "Inspectors/TerrainEditor.h"
#include "Application/EngineServices.h"
#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Audio/AudioListener.h"
#include "CSG/CSGBrush.h"
#include "CSG/CSGGeometry.h"
#include "CSG/CSGManager.h"
#include "CapturedLog.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "EditorUiHarness.h"
#include "Physics/BoxCollider.h"
#include "Physics/CapsuleCollider.h"
#include "Physics/SphereCollider.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "ScratchProject.h"
#include "Serialization/Scene.h"
#include "Inspectors/InspectorWindow.h"
#include "Shell/MainWindow.h"
#include "Terrain/Terrain.h"
#include "UI/Button.h"
#include "UI/Canvas.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Windows/AssetsWindow.h"
#include "Windows/Gizmo.h"
#include "Windows/HierarchyWindow.h"
#include "Windows/SceneWindow.h"
#include "Windows/UIEditorWindow.h"

using NorvaEditorTest::UiHarness;

namespace
{
    namespace fs = std::filesystem;

    // Each test gets its own scratch project, UI harness and main window, but the engine, the undo
    // history, the CSG manager, the assets and several hooks are global. SetUp and TearDown
    // therefore reset that shared state, and a test that changes another global has to put it back
    // itself. Dialogs, errors and toasts are caught in vectors, so commands run without a user.
    class ObjectCommandTest : public ::testing::Test, public testsupport::CapturedLog
    {
    protected:
        void SetUp() override
        {
            GX::Application::installServices();
            GX::Application::services().initAssets();
            savedCompile = GX::Material::compileShader;
            // Shader compilation is replaced by a function that does nothing, so materials can be
            // made without compiling anything. The previous function is kept in savedCompile and
            // put back in TearDown, since the hook is static and outlives the fixture.
            GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
            captureLog();
            const char* source = std::getenv("NORVA_SOURCE_DIR");
            // The process id in the folder name keeps test processes that run at the same time out
            // of each other's files.
            root = fs::temp_directory_path() / ("norva_objects_" + std::to_string(getpid()));
            // The environment variable may be unset, and building a std::string from a null
            // pointer is undefined, so the current folder takes its place.
            project.emplace(root, std::string(source ? source : ".") + "/BuiltinResources/");
            assets = project->assetsFolder;
            engine.isRuntime = false;
            GX::Undo::clearUndo();
            // The harness is created before the window and destroyed after it; TearDown keeps the
            // reverse order.
            ui.emplace();
            window.emplace();
            GX::MainWindow& w = *window;
            // Errors are stored as caption, bar, text, so one string comparison such as
            // "Error|..." checks both parts.
            w.hooks.showError = [this](const std::string& text, const std::string& caption) {
                errors.push_back(caption + "|" + text);
            };
            w.hooks.sceneCamera = [this] { return &camera; };
            w.hooks.toast = [this](const std::string& text, int icon) {
                toasts.push_back(std::to_string(icon) + text);
            };
            view = w.sceneView.get();
            // The handler is global and captures this fixture. It records the request and returns
            // dialogAnswer as it stands at that moment, so a test must fill in the answer before
            // it runs the command.
            platform::setFileDialogHandler([this](const platform::FileDialogRequest& request) {
                requests.push_back(request);
                return dialogAnswer;
            });
        }

        void TearDown() override
        {
            // An empty handler replaces the one that captured this fixture, which would otherwise
            // be called on a destroyed object by a later dialog.
            platform::setFileDialogHandler({});
            // The history, the queued actions and the CSG data go first because they can refer to
            // scene objects; the scene is cleared next, and the window only after that.
            GX::Undo::clearUndo();
            GX::MainWindow::clearDeferredActions();
            GX::CSGManager::getSingleton().clear();
            engine.clear();
            // The view belongs to the window, so the pointer is dropped before the window is
            // destroyed.
            view = nullptr;
            window.reset();
            ui.reset();
            GX::Asset::unloadAll();
            GX::Material::compileShader = savedCompile;
            GX::SceneWindowServices::reset();
            GX::AssetsWindow::droppedFiles.clear();
            // The copied component is a static raw pointer and would otherwise still point into
            // the cleared scene when the next test starts.
            GX::MainWindow::copiedComponent = nullptr;
            GX::Debug::clearListeners();
            project.reset();
        }

        // Makes an object directly in the engine, without an undo record. A test that looks at
        // hierarchy rows has to call refreshTree() afterwards.
        GX::GameObject* make(const std::string& name, GX::GameObject* parent = nullptr)
        {
            GX::GameObject* object = engine.createGameObject();
            object->setName(name);
            if (parent)
                object->getTransform()->setParent(parent->getTransform());
            return object;
        }

        // Objects made by the test get hierarchy nodes as the scene's loading gives them.
        void refreshTree() { window->hierarchyPanel->refreshHierarchy(); }

        // Rows are found by the object's unique name, so equal display names do not clash. The
        // result is null when there is no row, which tests use to tell a removed row from a hidden
        // one.
        GX::TreeNode* node(GX::GameObject* object)
        {
            return window->hierarchyPanel->treeView->getNodeByAlias(object->getUniqueName());
        }

        // This is the gizmo's own vector by reference, so a check after a command sees the
        // selection that the command left behind.
        std::vector<GX::Transform*>& selection() { return view->gizmo->selection; }
        // Sets the selection straight in the gizmo, in the order given. The order matters to tests
        // that depend on which object comes first or last.
        void select(std::vector<GX::GameObject*> objects)
        {
            std::vector<GX::Transform*> transforms;
            for (GX::GameObject* object : objects)
                transforms.push_back(object->getTransform());
            view->gizmo->selectObjects(transforms, nullptr, false);
        }

        // Returns a copy, so a list taken before a command can be compared with the one after its
        // undo.
        std::vector<GX::Transform*> roots() const
        {
            return std::vector<GX::Transform*>(engine.rootTransforms.begin(), engine.rootTransforms.end());
        }

        // The comparison adds 0 or 1 per component, so an object with two lights gives 2. Unlike
        // getComponent(), this shows duplicates.
        std::size_t count(GX::GameObject* object, const std::string& type)
        {
            std::size_t n = 0;
            for (GX::Component* component : object->getComponents())
                n += component->getComponentType() == type;
            return n;
        }

        // Names the last step that is done. Position is -1 when there is no history or everything
        // is undone, and the name is then empty.
        std::string undoName() const
        {
            return GX::Undo::position >= 0 ? GX::Undo::records[std::size_t(GX::Undo::position)]->name : "";
        }

        GX::Engine& engine = *GX::Engine::getSingleton();
        fs::path root;
        // The project, the harness and the window are optionals so that SetUp and TearDown decide
        // when each is built and destroyed, not the order of the members.
        std::optional<TestSupport::ScratchProject> project;
        std::string assets;
        std::optional<UiHarness> ui;
        std::optional<GX::MainWindow> window;
        // The main window's own scene view.
        GX::SceneWindow* view = nullptr;
        // The sceneCamera hook hands out the address of this transform, so a test poses the scene
        // camera by setting it.
        GX::Transform camera;
        std::vector<std::string> errors, toasts;
        std::vector<platform::FileDialogRequest> requests;
        platform::FileDialogResult dialogAnswer;
        std::function<void(GX::Shader*, const std::string&)> savedCompile;
    };
}

// ---- Creation and deletion records

TEST_F(ObjectCommandTest, UndoneAndRedonePrimitivesAreTheSameObjectsInTheirPlaces)
{
    GX::GameObject* first = make("First");
    refreshTree();
    window->createPrimitive("Primitives/Cube.fbx", false);
    window->createPrimitive("Primitives/Sphere.fbx", false);
    ASSERT_EQ(engine.rootTransforms.size(), 3u);
    // The pointers are kept, not the names: after undo and redo the same addresses must stand in
    // the same order, which a recreated object would fail.
    const std::vector<GX::Transform*> before = roots();
    GX::GameObject* cube = before[1]->getGameObject();
    GX::GameObject* sphere = before[2]->getGameObject();
    EXPECT_EQ(cube->getName(), "Cube");
    EXPECT_EQ(sphere->getName(), "Sphere");
    EXPECT_EQ(undoName(), "Add primitive");

    // The steps go back newest first, so the sphere leaves and then the cube, and only the object
    // made without a record remains.
    window->onUndo();
    window->onUndo();
    EXPECT_EQ(roots(), std::vector<GX::Transform*>{first->getTransform()});
    for (GX::GameObject* object : {cube, sphere})
    {
        // An undone object stays alive but detached, so its components can still be read here. Its
        // row also stays in the tree and is only hidden.
        EXPECT_FALSE(object->getComponent("MeshRenderer")->isAttached());
        ASSERT_NE(node(object), nullptr);
        EXPECT_FALSE(node(object)->visible);
    }

    window->onRedo();
    window->onRedo();
    EXPECT_EQ(roots(), before);
    for (GX::GameObject* object : {cube, sphere})
    {
        EXPECT_TRUE(object->getComponent("MeshRenderer")->isAttached());
        EXPECT_TRUE(object->getTransform()->isAttached());
        EXPECT_TRUE(node(object)->visible);
    }
    // One plain object and two primitives: a redo that built new objects would give more than
    // three.
    EXPECT_EQ(engine.getGameObjects().size(), 3u);
}

// Undone creations live only in the history. This test follows them through the ways that a record
// can go: a new step that cuts off the undone ones, and a direct removal.
TEST_F(ObjectCommandTest, AnUndoneCreationIsDestroyedWhenANewStepDropsIt)
{
    GX::GameObject* created = window->createEmptyObject("Made", false, true);
    GX::GameObject* child = make("Inner", created);
    refreshTree();
    bool destroyed = false;
    // The callback sits on the child although only the parent was recorded, so it shows that the
    // destruction reaches the whole subtree.
    child->setOnDestroy([&destroyed] { destroyed = true; });
    const std::string alias = created->getUniqueName();
    window->onUndo();
    EXPECT_FALSE(destroyed);

    // Still selected while undone: the destruction takes it out of the selection.
    select({created});
    // The undone creation lies ahead of the current position. Adding a step drops it, and with it
    // the objects that it held.
    GX::Undo::addUndo("Next");
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(selection().empty());
    window->onUndo();
    window->createEmptyObject("Next", false, true);
    EXPECT_EQ(window->hierarchyPanel->treeView->getNodeByAlias(alias), nullptr);
    // "Next" was undone to position -1, so the new creation drops it and takes its place: one
    // record, not two.
    ASSERT_EQ(GX::Undo::records.size(), 1u);
    EXPECT_EQ(engine.getGameObjects().size(), 1u);

    // Removing an undone record destroys and marks its objects, transforms and components.
    GX::GameObject* other = window->createEmptyObject("Other", false, true);
    GX::Transform* transform = other->getTransform();
    window->onUndo();
    GX::Undo::removeUndo(GX::Undo::records.back());
    // Keys are raw pointers to objects that are already gone; they are used as addresses and must
    // not be dereferenced. An address that was not marked would be inserted as false and fail the
    // check.
    EXPECT_TRUE(GX::Undo::destroyedObjects[other]);
    EXPECT_TRUE(GX::Undo::destroyedObjects[transform]);
}

// Two records hold a parent and its child separately, and both are undone before a new step drops
// them. Destroying the parent must not lead to a second destruction of the child, nor the other
// way round.
TEST_F(ObjectCommandTest, AChildCreatedUnderAnUndoneParentIsDestroyedWithoutTouchingIt)
{
    GX::GameObject* parent = window->createEmptyObject("Parent", false, true);
    // With the second argument true the object goes under the selected one, which is the parent
    // just created.
    GX::GameObject* child = window->createEmptyObject("Child", true, true);
    ASSERT_EQ(child->getTransform()->getParent(), parent->getTransform());
    window->onUndo();
    window->onUndo();
    bool childGone = false;
    child->setOnDestroy([&childGone] { childGone = true; });
    window->createEmptyObject("Fresh", false, true);
    EXPECT_TRUE(childGone);
    EXPECT_EQ(engine.getGameObjects().size(), 1u);

    // A parent and its child in one record, undone and dropped: each destroyed once.
    GX::GameObject* top = make("Top");
    GX::GameObject* below = make("Below", top);
    refreshTree();
    // The child is listed before its parent on purpose, so the record cannot rely on parents
    // coming first.
    window->addGameObjectUndo({below, top}, "Add object");
    window->onUndo();
    // A sibling index of -1 marks a transform that is out of the scene's lists.
    EXPECT_EQ(below->getTransform()->getSiblingIndex(), -1);
    int gone = 0;
    below->setOnDestroy([&gone] { ++gone; });
    GX::Undo::addUndo("Other");
    // A counter is used instead of a flag, because the fault to catch is a second destruction and
    // not a missing one.
    EXPECT_EQ(gone, 1);
    // Only the row of "Fresh" is left; the rows of the dropped objects are gone and not just
    // hidden.
    EXPECT_EQ(window->hierarchyPanel->treeView->root->children.size(), 1u);
}

// A B C D E under one parent and at the top: deleting D and B (selected in
// that order) and undoing puts each back at its place, in the scene and in
// the hierarchy's rows; redo and undo again keep it.
TEST_F(ObjectCommandTest, UndoOfADeleteOfSeveralSiblingsRestoresTheirOrder)
{
    for (const bool underParent : {true, false})
    {
        SCOPED_TRACE(underParent ? "under a parent" : "at the top");
        GX::GameObject* parent = underParent ? make("Parent") : nullptr;
        std::vector<GX::GameObject*> objects;
        for (const char* name : {"A", "B", "C", "D", "E"})
            objects.push_back(make(name, parent));
        refreshTree();
        // Only names of one letter are read. In the second pass the "Parent" of the first pass
        // still stands at the top and must not enter the string.
        auto order = [&] {
            std::string text;
            const std::vector<GX::Transform*> list =
                underParent ? parent->getTransform()->getChildren() : roots();
            for (GX::Transform* t : list)
                if (t->getGameObject()->getName().size() == 1)
                    text += t->getGameObject()->getName();
            return text;
        };
        // Rows of deleted objects stay in the tree as invisible nodes, so the visible ones have to
        // be picked out before the order is compared.
        auto rowOrder = [&] {
            std::string text;
            GX::TreeNode* holder = underParent ? node(parent) : window->hierarchyPanel->treeView->root;
            for (GX::TreeNode* row : holder->children)
                if (row->visible && row->name.size() == 1)
                    text += row->name;
            return text;
        };
        ASSERT_EQ(order(), "ABCDE");
        // D has index 3 and B index 1, so the selection runs against the sibling order. Putting
        // them back in the wrong sequence would shift one of them: D belongs at 3 only once B is
        // at 1 again.
        select({objects[3], objects[1]});
        view->focused = true;
        window->onDelete();
        EXPECT_EQ(order(), "ACE");
        EXPECT_EQ(rowOrder(), "ACE");
        window->onUndo();
        EXPECT_EQ(order(), "ABCDE");
        EXPECT_EQ(rowOrder(), "ABCDE");
        // Indices are compared relative to A. Under the parent A is at 0, but at the top the
        // "Parent" left from the first pass comes before it, so A starts at 1 there.
        const int first = objects[0]->getTransform()->getSiblingIndex();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(objects[std::size_t(i)]->getTransform()->getSiblingIndex(), first + i);
        window->onRedo();
        EXPECT_EQ(order(), "ACE");
        window->onUndo();
        EXPECT_EQ(order(), "ABCDE");
        EXPECT_EQ(rowOrder(), "ABCDE");
        // The history is emptied so that the second pass starts without the steps of the first.
        GX::Undo::clearUndo();
    }
}

namespace
{
    // Counts its destructions.
    class Probe : public GX::Component
    {
    public:
        explicit Probe(int& gone) : gone(gone) {}
        ~Probe() override { ++gone; }
        int& gone;
    };
}

// An object that a done deletion took out of the scene is owned by the
// history alone: a new scene frees it (and its child) with the history.
TEST_F(ObjectCommandTest, ADeletedObjectIsFreedWhenTheHistoryGoesWithItsScene)
{
    int gone = 0;
    GX::GameObject* object = make("Doomed");
    object->addComponent(new Probe(gone));
    GX::GameObject* child = make("Child", object);
    child->addComponent(new Probe(gone));
    make("Kept");
    refreshTree();
    select({object});
    view->focused = true;
    window->onDelete();
    ASSERT_EQ(undoName(), "Delete object(s)");
    EXPECT_EQ(gone, 0) << "kept for its undo";
    // The question asked on the way to a new scene is answered with No, so the command goes on
    // without a user.
    window->hooks.ask = [](const std::string&, const std::string&) { return GX::DialogAnswer::No; };
    window->onSceneNew();
    // One probe sat on the deleted object and one on its child, so 2 means that each was destroyed
    // exactly once.
    EXPECT_EQ(gone, 2);
    EXPECT_TRUE(GX::Undo::records.empty());
}

// A selected child whose parent is selected too must not be captured by itself, or undo would put
// it back apart from its parent.
TEST_F(ObjectCommandTest, DeletingAParentWithItsChildRecordsOnlyTheParent)
{
    GX::GameObject* left = make("Left");
    GX::GameObject* parent = make("Parent");
    GX::GameObject* child = make("Child", parent);
    make("Right");
    refreshTree();
    const std::vector<GX::Transform*> before = roots();
    select({child, parent});
    view->focused = true;

    window->onDelete();
    EXPECT_TRUE(logged("Delete request: selected=1", GX::Debug::Info));
    int captures = 0;
    // rfind with position 0 can match only at the start of the line, so this counts the lines that
    // begin with the prefix.
    for (const auto& line : log)
        captures += line.text.rfind("Delete capture: ", 0) == 0;
    EXPECT_EQ(captures, 1);
    EXPECT_TRUE(logged("Delete capture: Parent [" + parent->getUniqueName() + "]", GX::Debug::Info));
    EXPECT_EQ(undoName(), "Delete object(s)");
    EXPECT_TRUE(selection().empty());
    // Three roots were made, Left, Parent and Right; Child was never one of them, so removing
    // Parent leaves two.
    EXPECT_EQ(engine.rootTransforms.size(), 2u);
    EXPECT_FALSE(node(parent)->visible);
    EXPECT_EQ(left->getTransform()->getSiblingIndex(), 0);

    window->onUndo();
    EXPECT_EQ(roots(), before);
    EXPECT_EQ(child->getTransform()->getParent(), parent->getTransform());
    EXPECT_TRUE(node(parent)->visible);
    // All four objects are registered again, including the child, which came back with its parent
    // without a capture of its own.
    EXPECT_EQ(engine.getGameObjects().size(), 4u);
}

TEST_F(ObjectCommandTest, DeleteNeedsAFocusedPanelAndNoHoveredInspector)
{
    // Each row sets the four window states and says whether Delete may act. In turn: nothing
    // focused, a focused scene blocked by the hovered inspector, a focused hierarchy blocked by
    // the animation editor, and a focused hierarchy with nothing in its way.
    struct Case
    {
        bool sceneFocused, hierarchyFocused, inspectorHovered, animationFocused, deletes;
    };
    const Case cases[] = {
        {false, false, false, false, false},
        {true, false, true, false, false},
        {false, true, false, true, false},
        {false, true, false, false, true},
    };
    for (const Case& c : cases)
    {
        GX::GameObject* object = make("Target");
        select({object});
        view->focused = c.sceneFocused;
        window->hierarchyPanel->focused = c.hierarchyFocused;
        window->inspectorWindow->hovered = c.inspectorHovered;
        window->animationEditorFocused = c.animationFocused;
        // The count is taken for each case, so the check is about the step this case adds: none in
        // the first three, one in the last.
        const std::size_t records = GX::Undo::records.size();
        window->onDelete();
        // A negative sibling index means that the object has left the scene, so one comparison
        // covers both the refused and the performed deletions.
        EXPECT_EQ(object->getTransform()->getSiblingIndex() < 0, c.deletes);
        EXPECT_EQ(GX::Undo::records.size(), records + (c.deletes ? 1 : 0));
        if (c.deletes)
            window->onUndo();
    }
}

namespace
{
    // A model with one cube brush child, built once.
    struct CsgRoom
    {
        GX::CSGModel* model = nullptr;
        GX::GameObject* brushObject = nullptr;

        explicit CsgRoom(GX::Engine& engine)
        {
            GX::GameObject* owner = engine.createGameObject();
            owner->setName("Model");
            model = new GX::CSGModel();
            owner->addComponent(model);
            brushObject = engine.createGameObject();
            brushObject->setName("Brush");
            brushObject->getTransform()->setParent(owner->getTransform());
            auto* brush = new GX::CSGBrush();
            brushObject->addComponent(brush);
            brush->buildCube();
            brush->updateBounds();
            // The geometry is built here once, so tests start from a finished model and later
            // changes in the triangle count come from the command under test.
            GX::CSGManager::getSingleton().rebuild(model, false);
        }

        // Three indices make a triangle, so a submesh with 36 indices adds 12. A model without
        // geometry gives 0, not an error.
        std::size_t triangles() const
        {
            std::size_t n = 0;
            if (GX::CSGGeometry* geometry = GX::CSGManager::getSingleton().findGeometry(model))
                for (auto* subMesh : geometry->subMeshes)
                    n += subMesh->indices.size() / 3;
            return n;
        }
    };
}

TEST_F(ObjectCommandTest, DeletingAndRestoringABrushRebuildsItsModelAfterTheFrame)
{
    CsgRoom room(engine);
    refreshTree();
    const std::size_t full = room.triangles();
    // Without this check a model that was never built would pass the comparisons below with 0 on
    // both sides.
    ASSERT_GT(full, 0u);
    select({room.brushObject});
    view->focused = true;

    window->onDelete();
    EXPECT_EQ(room.triangles(), full);  // not before the end of the frame
    // Running the queued actions stands for the end of the frame. Both delete and undo only queue
    // the rebuild, so the old triangle count holds until this call.
    GX::MainWindow::runDeferredActions();
    EXPECT_EQ(room.triangles(), 0u);

    window->onUndo();
    EXPECT_EQ(room.triangles(), 0u);
    GX::MainWindow::runDeferredActions();
    EXPECT_EQ(room.triangles(), full);
}

// Undo and redo of a creation queue a rebuild even if the brush is disabled, while deleting the
// same disabled brush queues none. The queue length is checked instead of the geometry, since a
// disabled brush need not change it.
TEST_F(ObjectCommandTest, TheCreationVariantCountsDisabledBrushesTheDeletionVariantDoesNot)
{
    CsgRoom room(engine);
    refreshTree();
    // The model is selected so that the new brush is created as its child.
    select({room.model->getGameObject()});
    window->createObject(GX::MainWindow::ObjectEntry::CubeBrush, true);
    GX::GameObject* added = selection().front()->getGameObject();
    ASSERT_NE(added->getComponent("CSGBrush"), nullptr);
    added->setEnabled(false);
    // The creation queued work of its own. The queue is emptied here and between the steps below,
    // so each count belongs to one command.
    GX::MainWindow::clearDeferredActions();

    window->onUndo();
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 1u);
    GX::MainWindow::clearDeferredActions();
    window->onRedo();
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 1u);
    GX::MainWindow::clearDeferredActions();

    select({added});
    view->focused = true;
    window->onDelete();
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 0u);
    window->onUndo();
}

TEST_F(ObjectCommandTest, AnAddedBrushLeavesAndReturnsWithAnImmediateRebuild)
{
    CsgRoom room(engine);
    GX::GameObject* target = make("Extra", room.model->getGameObject());
    // The second cube is moved aside so that its surface is not swallowed by the first; otherwise
    // the triangle count need not grow.
    target->getTransform()->setPosition(glm::vec3(4.0f, 0.0f, 0.0f));
    refreshTree();
    const std::size_t one = room.triangles();
    select({target});
    window->onAddCSGBrush(true);
    EXPECT_EQ(undoName(), "Add CSGBrush component");
    // No deferred actions are run before this count, because adding a brush component rebuilds the
    // model at once. The same holds for the undo and redo below.
    const std::size_t two = room.triangles();
    EXPECT_GT(two, one);
    auto* brush = dynamic_cast<GX::CSGBrush*>(target->getComponent("CSGBrush"));
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->brushType, 0);

    window->onUndo();
    EXPECT_EQ(target->getComponent("CSGBrush"), nullptr);
    // The pointer is still valid although the object no longer lists the component: the history
    // keeps the detached brush for a redo.
    EXPECT_FALSE(brush->isAttached());
    EXPECT_EQ(room.triangles(), one);
    window->onRedo();
    // The count catches a redo that would attach a second brush beside the first, which
    // getComponent() alone would not show.
    EXPECT_EQ(count(target, "CSGBrush"), 1u);
    EXPECT_TRUE(brush->isAttached());
    EXPECT_EQ(room.triangles(), two);
}

TEST_F(ObjectCommandTest, ACopiedComponentWhoseAdditionIsDroppedLeavesTheClipboardEmpty)
{
    GX::GameObject* object = make("Lamp");
    select({object});
    window->onAddLight(true);
    // The clipboard holds a plain pointer to the light, not a copy. When the record that owns the
    // undone light is dropped, the pointer must become null or a later paste would read freed
    // memory.
    GX::MainWindow::copiedComponent = object->getComponent("Light");
    window->onUndo();
    EXPECT_EQ(object->getComponent("Light"), nullptr);
    GX::Undo::addUndo("Next");
    EXPECT_EQ(GX::MainWindow::copiedComponent, nullptr);
    EXPECT_EQ(object->getComponent("Light"), nullptr);
}

// ---- Create Object entries

TEST_F(ObjectCommandTest, ACubeStandsSevenUnitsAheadOfTheSceneCamera)
{
    // The camera stands at (1, 2, 3) and is turned 90 degrees about Y, which swings its forward
    // axis from +Z to +X. Seven units ahead is therefore 1 + 7 = 8 in x, with y and z unchanged.
    camera.setPosition(glm::vec3(1.0f, 2.0f, 3.0f));
    camera.setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
    window->createObject(GX::MainWindow::ObjectEntry::Cube, false);
    ASSERT_EQ(engine.rootTransforms.size(), 1u);
    GX::Transform* cube = engine.rootTransforms.front();
    EXPECT_EQ(cube->getGameObject()->getName(), "Cube");
    const glm::vec3 p = cube->getPosition();
    EXPECT_NEAR(p.x, 8.0f, 1e-4f);
    EXPECT_NEAR(p.y, 2.0f, 1e-4f);
    EXPECT_NEAR(p.z, 3.0f, 1e-4f);
    EXPECT_EQ(selection(), std::vector<GX::Transform*>{cube});
    EXPECT_EQ(GX::Undo::records.size(), 1u);
    window->onUndo();
    EXPECT_TRUE(engine.rootTransforms.empty());
}

// The mesh is missing, so neither an object nor an undo step may remain; an empty step would make
// the next undo seem to do nothing.
TEST_F(ObjectCommandTest, APrimitiveWhoseMeshCannotBeLoadedCreatesNothing)
{
    window->createPrimitive("Primitives/Missing.fbx", false);
    EXPECT_TRUE(engine.rootTransforms.empty());
    EXPECT_TRUE(GX::Undo::records.empty());
}

TEST_F(ObjectCommandTest, ASphereAsChildSitsAtItsParentsOrigin)
{
    GX::GameObject* parent = make("Holder");
    parent->getTransform()->setPosition(glm::vec3(5.0f, -1.0f, 2.0f));
    select({parent});
    window->createObject(GX::MainWindow::ObjectEntry::Sphere, true);
    ASSERT_EQ(parent->getTransform()->getChildren().size(), 1u);
    GX::Transform* sphere = parent->getTransform()->getChildren()[0];
    EXPECT_EQ(sphere->getGameObject()->getName(), "Sphere");
    // The local position is zero, and the parent has neither rotation nor scale here, so the world
    // position equals the parent's exactly and needs no tolerance.
    EXPECT_EQ(sphere->getLocalPosition(), glm::vec3(0.0f));
    EXPECT_EQ(sphere->getPosition(), glm::vec3(5.0f, -1.0f, 2.0f));
}

TEST_F(ObjectCommandTest, UiObjectsGoUnderTheFirstCanvasAndTheUiEditorSelectsThemAfterTheFrame)
{
    window->onCreateImage(false);
    // There is no canvas yet, so the image becomes a root object at the origin.
    ASSERT_EQ(engine.rootTransforms.size(), 1u);
    EXPECT_EQ(engine.rootTransforms.front()->getGameObject()->getName(), "Image");
    EXPECT_EQ(engine.rootTransforms.front()->getPosition(), glm::vec3(0.0f));
    // The selection queued for the image is carried out now, so that it cannot mix with the one
    // for the button below.
    GX::MainWindow::runDeferredActions();

    GX::GameObject* canvasObject = make("Canvas");
    auto* canvas = new GX::Canvas();
    canvasObject->addComponent(canvas);
    canvas->setRefScreenSize(glm::vec2(1920.0f, 1080.0f));
    view->gizmo->selectObjects({}, nullptr, false);
    window->onCreateButton(false);
    ASSERT_EQ(canvasObject->getTransform()->getChildren().size(), 1u);
    GX::Transform* button = canvasObject->getTransform()->getChildren()[0];
    EXPECT_EQ(button->getGameObject()->getName(), "Button");
    // The button is placed in the middle of the canvas: half of the 1920 by 1080 reference size is
    // (960, 540).
    EXPECT_EQ(button->getPosition(), glm::vec3(960.0f, 540.0f, 0.0f));
    EXPECT_EQ(undoName(), "Add UI object");
    // Right after the creation the scene's gizmo still has a selection. Only the queued action
    // empties it and hands the button to the UI editor.
    EXPECT_FALSE(selection().empty());
    GX::MainWindow::runDeferredActions();
    EXPECT_TRUE(selection().empty());
    const auto& uiSelection = window->uiEditorPanel->selection;
    ASSERT_EQ(uiSelection.size(), 1u);
    EXPECT_EQ(static_cast<GX::Component*>(uiSelection[0]), button->getGameObject()->getComponent("Button"));
}

TEST_F(ObjectCommandTest, ACameraBringsAListenerOnlyIntoASceneWithoutOne)
{
    window->createObject(GX::MainWindow::ObjectEntry::Camera, false);
    // The created object becomes the selection, so its front entry is the way to reach it.
    GX::GameObject* first = selection().front()->getGameObject();
    EXPECT_NE(first->getComponent("Camera"), nullptr);
    EXPECT_NE(first->getComponent("AudioListener"), nullptr);
    window->createObject(GX::MainWindow::ObjectEntry::Camera, false);
    GX::GameObject* second = selection().front()->getGameObject();
    EXPECT_NE(second->getComponent("Camera"), nullptr);
    // The first camera already brought a listener into the scene, so the second one goes without.
    EXPECT_EQ(second->getComponent("AudioListener"), nullptr);
    EXPECT_EQ(GX::Undo::records.size(), 2u);
}

TEST_F(ObjectCommandTest, LightEntriesSetTheirTypeAndBias)
{
    struct Case
    {
        GX::MainWindow::ObjectEntry entry;
        const char* name;
        GX::LightType type;
        float bias;
    };
    const Case cases[] = {
        {GX::MainWindow::ObjectEntry::DirectionalLight, "Directional Light", GX::LightType::Directional, 0.00001f},
        {GX::MainWindow::ObjectEntry::PointLight, "Point Light", GX::LightType::Point, 0.002f},
        {GX::MainWindow::ObjectEntry::SpotLight, "Spot Light", GX::LightType::Spot, 0.002f},
    };
    // All the objects stay in the scene, so the newest one is read from the selection and not from
    // the root list.
    for (const Case& c : cases)
    {
        window->createObject(c.entry, false);
        GX::GameObject* object = selection().front()->getGameObject();
        EXPECT_EQ(object->getName(), c.name);
        auto* light = dynamic_cast<GX::Light*>(object->getComponent("Light"));
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->type, c.type);
        EXPECT_FLOAT_EQ(light->bias, c.bias);
        EXPECT_EQ(undoName(), "Add object");
    }
}

TEST_F(ObjectCommandTest, AStairOpensTheBuilderWithoutSelectionOrUndoStep)
{
    GX::GameObject* other = make("Other");
    select({other});
    window->createObject(GX::MainWindow::ObjectEntry::Stair, false);
    ASSERT_EQ(engine.rootTransforms.size(), 2u);
    GX::GameObject* stair = engine.rootTransforms.back()->getGameObject();
    EXPECT_EQ(stair->getName(), "Stair");
    EXPECT_TRUE(selection().empty());
    // Until the builder is done there is nothing to undo, so creating a stair leaves the history
    // empty and also clears the previous selection.
    EXPECT_TRUE(GX::Undo::records.empty());
    EXPECT_TRUE(window->builders.stairVisible);
    EXPECT_EQ(window->builders.stairTarget, stair);
    EXPECT_EQ(window->builders.stairObjects, std::vector<GX::GameObject*>{stair});
    int rebuilt = 0;
    // The hook is set after the creation and is still called once, so the queued action looks it
    // up when it runs and not when it is queued.
    window->builders.rebuildStair = [&rebuilt] { ++rebuilt; };
    GX::MainWindow::runDeferredActions();
    EXPECT_EQ(rebuilt, 1);
}

TEST_F(ObjectCommandTest, ASculptingToolEmptiesTheInspectorOnCreation)
{
    for (int state : {1, int(GX::TerrainEditor::EditMode::Settings)})
    {
        GX::TerrainEditor::editMode = state;
        // Each pass needs a fresh editor, because the first pass is expected to destroy it. Mode 1
        // empties the inspector, while the Settings mode must leave it alone.
        window->inspectorWindow->editor = std::make_unique<GX::PropertyEditor>();
        window->createEmptyObject("Any", false, true);
        EXPECT_EQ(window->inspectorWindow->editor == nullptr, state == 1);
    }
    // The edit mode is static and TearDown does not touch it, so it is put back here for the tests
    // that follow.
    GX::TerrainEditor::editMode = 0;
}

// ---- Add-component handlers

TEST_F(ObjectCommandTest, AOnePerObjectKindSkipsObjectsThatHaveOne)
{
    GX::GameObject* lit = make("Lit");
    GX::GameObject* dark = make("Dark");
    // This light is added directly and has no record, so the undo below can remove only the light
    // that the command gave to the other object.
    lit->addComponent(new GX::Light());
    select({lit, dark});
    window->onAddLight(true);
    EXPECT_EQ(count(lit, "Light"), 1u);
    EXPECT_EQ(count(dark, "Light"), 1u);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(GX::Undo::records.size(), 1u);
    EXPECT_EQ(undoName(), "Add Light component");
    window->onUndo();
    EXPECT_EQ(count(dark, "Light"), 0u);
    EXPECT_EQ(count(lit, "Light"), 1u);

    select({lit});
    window->onAddLight(true);
    EXPECT_EQ(errors, std::vector<std::string>{"Error|This component can not be added multiple times!"});
    EXPECT_EQ(count(lit, "Light"), 1u);
    // The refused addition left the position at -1, where the undo had put it, so no step was
    // recorded for it.
    EXPECT_EQ(GX::Undo::position, -1);

    window->onAddAudioSource(true);
    window->onAddAudioSource(true);
    // Audio sources are not limited to one per object, so the second call adds another one and
    // shows no error.
    EXPECT_EQ(count(lit, "AudioSource"), 2u);
}

TEST_F(ObjectCommandTest, CollidersFitTheMeshBoundsAndKeepDefaultsWithoutARenderer)
{
    GX::Mesh mesh;
    // These bounds have their centre at (0, 2, 0) and half extents of (1, 2, 2). The box takes the
    // half extents as its size, the sphere the largest of them, 2, as its radius, and all three
    // colliders take the centre as their offset.
    mesh.bounds = GX::AxisAlignedBox(glm::vec3(-1.0f, 0.0f, -2.0f), glm::vec3(1.0f, 4.0f, 2.0f));
    GX::GameObject* body = make("Body");
    auto* renderer = new GX::MeshRenderer();
    body->addComponent(renderer);
    renderer->setMesh(&mesh, false);
    GX::GameObject* bare = make("Bare");

    select({body});
    window->onAddBoxCollider();
    window->onAddCapsuleCollider();
    window->onAddSphereCollider();
    auto* box = dynamic_cast<GX::BoxCollider*>(body->getComponent("BoxCollider"));
    auto* capsule = dynamic_cast<GX::CapsuleCollider*>(body->getComponent("CapsuleCollider"));
    auto* sphere = dynamic_cast<GX::SphereCollider*>(body->getComponent("SphereCollider"));
    ASSERT_TRUE(box && capsule && sphere);
    EXPECT_EQ(box->getSize(), glm::vec3(1.0f, 2.0f, 2.0f));
    EXPECT_FLOAT_EQ(capsule->getRadius(), 1.0f);
    EXPECT_FLOAT_EQ(capsule->getHeight(), 2.0f);
    EXPECT_FLOAT_EQ(sphere->getRadius(), 2.0f);
    for (GX::Collider* collider : std::initializer_list<GX::Collider*>{box, capsule, sphere})
        EXPECT_EQ(collider->getOffsetPosition(), glm::vec3(0.0f, 2.0f, 0.0f));

    select({bare});
    window->onAddBoxCollider();
    auto* plain = dynamic_cast<GX::BoxCollider*>(bare->getComponent("BoxCollider"));
    ASSERT_NE(plain, nullptr);
    // The expected size comes from a newly made collider, so the check holds even if the default
    // changes.
    EXPECT_EQ(plain->getSize(), GX::BoxCollider().getSize());
    EXPECT_EQ(plain->getOffsetPosition(), glm::vec3(0.0f));
    // The mesh is a local of this test, but the renderer lives until TearDown clears the engine.
    // It has to let go of the mesh before the mesh goes out of scope.
    renderer->setMesh(nullptr, false);
}

TEST_F(ObjectCommandTest, CamerasOnThreeObjectsGiveOnlyTheFirstAListener)
{
    GX::GameObject* a = make("A");
    GX::GameObject* b = make("B");
    GX::GameObject* c = make("C");
    select({a, b, c});
    window->onAddCamera(true);
    for (GX::GameObject* object : {a, b, c})
        EXPECT_EQ(count(object, "Camera"), 1u);
    EXPECT_EQ(count(a, "AudioListener"), 1u);
    EXPECT_EQ(count(b, "AudioListener") + count(c, "AudioListener"), 0u);
    ASSERT_EQ(GX::Undo::records.size(), 1u);
    // One record holds everything that was added: three cameras and one listener make 4
    // components, and a single undo removes them all.
    EXPECT_EQ(GX::Undo::records[0]->objectData[0].size(), 4u);
    window->onUndo();
    EXPECT_EQ(count(a, "AudioListener") + count(a, "Camera"), 0u);
}

TEST_F(ObjectCommandTest, TerrainsGoOnEverySelectedObjectAndTheLastWritesTheFile)
{
    // Nothing selected and no object to create: no dialog.
    window->onAddTerrain(false, false);
    EXPECT_TRUE(requests.empty());

    GX::GameObject* a = make("A");
    GX::GameObject* b = make("B");
    select({a, b});
    dialogAnswer.chosen = true;
    // The path lies outside the assets folder, so the command reports an error and adds no terrain
    // to either object.
    dialogAnswer.path = root.string() + "/Elsewhere/Land";
    dialogAnswer.displayName = "Land";
    window->onAddTerrain(false, false);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].fileTypes,
              (std::vector<std::pair<std::string, std::string>>{{"Terrain files", "*.terrain"}}));
    EXPECT_EQ(errors, std::vector<std::string>{"Error|Select location inside project assets folder!"});
    EXPECT_EQ(a->getComponent("Terrain"), nullptr);

    // The chosen name has no extension, and the file is written as "Land.terrain". The terrain
    // keeps its path relative to the assets folder, and only the last selected object's terrain
    // gets one.
    dialogAnswer.path = assets + "Land";
    window->onAddTerrain(false, false);
    auto* first = dynamic_cast<GX::Terrain*>(a->getComponent("Terrain"));
    auto* last = dynamic_cast<GX::Terrain*>(b->getComponent("Terrain"));
    ASSERT_TRUE(first && last);
    EXPECT_TRUE(fs::exists(assets + "Land.terrain"));
    EXPECT_EQ(last->getFilePath(), "Land.terrain");
    EXPECT_TRUE(first->getFilePath().empty());
    EXPECT_EQ(undoName(), "Add Terrain component");
}

TEST_F(ObjectCommandTest, BrushEntriesOfAddComponentAddCubesWithOrWithoutAStep)
{
    GX::GameObject* object = make("Solid");
    select({object});
    window->onAddCSGBrush(true);  // "Sphere Brush"
    auto* brush = dynamic_cast<GX::CSGBrush*>(object->getComponent("CSGBrush"));
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->brushType, 0);
    EXPECT_EQ(GX::Undo::records.size(), 1u);

    GX::GameObject* other = make("Other");
    select({other});
    // The argument decides whether a step is recorded: with false the brush is added and the
    // history keeps its single record.
    window->onAddCSGBrush(false);  // "Cube Brush"
    EXPECT_NE(other->getComponent("CSGBrush"), nullptr);
    EXPECT_EQ(GX::Undo::records.size(), 1u);
}

// ---- Object commands

TEST_F(ObjectCommandTest, DuplicatedSiblingsAreSelectedCopiesUnderTheSameParent)
{
    // Nothing selected: no step, the scene unmodified.
    make("Alone");
    refreshTree();
    select({});
    const std::size_t objects = GX::Engine::getSingleton()->getGameObjects().size();
    window->onDuplicate();
    EXPECT_TRUE(GX::Undo::records.empty());
    EXPECT_FALSE(window->isSceneModified());
    EXPECT_EQ(GX::Engine::getSingleton()->getGameObjects().size(), objects);

    GX::GameObject* parent = make("Parent");
    GX::GameObject* a = make("A", parent);
    GX::GameObject* b = make("B", parent);
    make("Leaf", b);
    refreshTree();
    select({a, b});
    window->onDuplicate();
    // This refers to the parent's live list, so the same variable shows 4 children after the
    // duplication and 2 after the undo.
    const auto& children = parent->getTransform()->getChildren();
    ASSERT_EQ(children.size(), 4u);
    ASSERT_EQ(selection().size(), 2u);
    for (GX::Transform* copy : selection())
    {
        EXPECT_EQ(copy->getParent(), parent->getTransform());
        EXPECT_NE(copy, a->getTransform());
        EXPECT_NE(copy, b->getTransform());
        EXPECT_NE(node(copy->getGameObject()), nullptr);
    }
    // The copies are selected in the order of their sources, so the second is the copy of B and
    // must have brought a copy of its leaf.
    EXPECT_EQ(selection()[1]->getChildren().size(), 1u);
    EXPECT_EQ(undoName(), "Duplicate object(s)");
    EXPECT_EQ(GX::Undo::records.size(), 1u);
    window->onUndo();
    EXPECT_EQ(children.size(), 2u);
}

TEST_F(ObjectCommandTest, ExportWritesTheChosenTypeAndTheImporterReadsItBack)
{
    select({});
    window->createPrimitive("Primitives/Cube.fbx", false);
    window->createPrimitive("Primitives/Cylinder.fbx", false);
    std::size_t triangles = 0;
    std::size_t first = 0;
    for (GX::Transform* t : engine.rootTransforms)
        for (auto* subMesh : dynamic_cast<GX::MeshRenderer*>(t->getGameObject()->getComponent("MeshRenderer"))
                                 ->getMesh()
                                 ->subMeshes)
        {
            triangles += subMesh->indices.size() / 3;
            // The first object's triangles are summed separately as well; they are the expected
            // result when only that object is exported.
            if (t == engine.rootTransforms.front())
                first += subMesh->indices.size() / 3;
        }

    dialogAnswer.chosen = true;
    dialogAnswer.displayName = "level";
    // The index counts from zero, so 1 picks the second type, OBJ. The path has no extension, and
    // the command has to append the one of the chosen type.
    dialogAnswer.fileTypeIndex = 1;
    dialogAnswer.path = root.string() + "/level";
    window->onExportScene();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].fileTypes,
              (std::vector<std::pair<std::string, std::string>>{{"FBX", "*.fbx"}, {"OBJ", "*.obj"}}));
    const std::string path = root.string() + "/level.obj";
    ASSERT_TRUE(fs::exists(path));
    Assimp::Importer reader;
    // With triangulation on, each face that is read back is a triangle and can be compared with
    // index counts divided by three.
    const aiScene* scene = reader.ReadFile(path, aiProcess_Triangulate);
    ASSERT_NE(scene, nullptr);
    // OBJ keeps no objects apart when they share a material: the triangles are compared.
    std::size_t read = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
        read += scene->mMeshes[i]->mNumFaces;
    EXPECT_EQ(read, triangles);

    // A name that holds the extension gets nothing appended; the selection alone is exported.
    dialogAnswer.path = root.string() + "/one.obj";
    select({engine.rootTransforms.front()->getGameObject()});
    window->onExportSelected();
    // The importer owns the scene that it returns and frees it at the next read, so everything
    // needed from the first scene has to be counted before this line.
    const aiScene* one = reader.ReadFile(root.string() + "/one.obj", aiProcess_Triangulate);
    ASSERT_NE(one, nullptr);
    std::size_t oneRead = 0;
    for (unsigned i = 0; i < one->mNumMeshes; ++i)
        oneRead += one->mMeshes[i]->mNumFaces;
    EXPECT_EQ(oneRead, first);
    EXPECT_FALSE(fs::exists(root.string() + "/one.obj.obj"));
}

TEST_F(ObjectCommandTest, AlignWithViewTakesTheCameraPoseWithoutAStep)
{
    window->onAlignWithView();  // nothing selected: nothing
    GX::GameObject* object = make("Aligned");
    select({object});
    camera.setPosition(glm::vec3(3.0f, 4.0f, 5.0f));
    const glm::quat turn = glm::angleAxis(glm::radians(30.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    camera.setRotation(turn);
    window->onAlignWithView();
    EXPECT_EQ(object->getTransform()->getPosition(), glm::vec3(3.0f, 4.0f, 5.0f));
    // For unit quaternions a dot product of 1 means the same rotation. A tolerance is used because
    // the rotation may have gone through floating-point conversion.
    EXPECT_NEAR(glm::dot(object->getTransform()->getRotation(), turn), 1.0f, 1e-5f);
    EXPECT_TRUE(GX::Undo::records.empty());
}

TEST_F(ObjectCommandTest, CopyRenderImageWithoutReadBackReportsToTheConsole)
{
    std::vector<std::string> console;
    window->consoleLog = [&console](const std::string& text, int type) {
        console.push_back(std::to_string(type) + text);
    };
    int copies = 0;
    // Counts the calls and reports success, so a copy that was attempted despite the missing
    // read-back would show in the counter.
    window->setClipboardImage = [&copies](const std::vector<unsigned char>&) { return ++copies > 0; };
    window->copyRenderImage();
    // The leading digit is the message type, joined to the text so that one comparison checks
    // both.
    EXPECT_EQ(console, std::vector<std::string>{"2Texture read back is not supported"});
    EXPECT_EQ(copies, 0);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(ObjectCommandTest, DropsAreQueuedWindowRelativeUnlessViewportsAreOn)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* sdl = SDL_CreateWindow("Drops", 100, 50, 320, 200, SDL_WINDOW_HIDDEN);
    ASSERT_NE(sdl, nullptr);
    int x = 0, y = 0;
    // The position is read back and used in the expected values: with the window at (100, 50), a
    // drop at (500, 400) is queued as (400, 350).
    SDL_GetWindowPosition(sdl, &x, &y);
    window->sdlWindow = sdl;

    window->onDropFile("/tmp/a.png", 500, 400);
    // This bit switches ImGui's viewports on. Positions are then kept in desktop coordinates, so
    // (500, 400) is queued unchanged. The bit is cleared again before anything is drawn.
    ImGui::GetIO().ConfigFlags |= 0x400;
    window->onDropFile("/tmp/b.png", 500, 400);
    window->onDropFile("/tmp/c.png", 500, 400);
    ImGui::GetIO().ConfigFlags &= ~0x400;

    const auto& queued = GX::AssetsWindow::droppedFiles;
    // Three drops in a row stay queued in their order; a later one does not replace an earlier
    // one.
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].path, "/tmp/a.png");
    EXPECT_EQ(queued[0].x, float(500 - x));
    EXPECT_EQ(queued[0].y, float(400 - y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(queued[1].x, 500.0f);
    EXPECT_EQ(queued[1].y, 400.0f);
    EXPECT_EQ(queued[2].path, "/tmp/c.png");
    for (const auto& record : queued)
    {
        EXPECT_FALSE(record.claimed);
        EXPECT_TRUE(record.targetFolder.empty());
    }
    // The main window only borrows the pointer, so it is cleared before the SDL window is
    // destroyed.
    window->sdlWindow = nullptr;
    SDL_DestroyWindow(sdl);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(ObjectCommandTest, ShortcutsReachTheCommandsWhenNoHookIsSet)
{
    std::vector<std::string> console;
    window->consoleLog = [&console](const std::string& text, int) { console.push_back(text); };
    // One frame for the harness: the UI has to be drawn and the window updated for a key press to
    // reach the shortcut handling.
    auto draw = [this] {
        ui->window([] {});
        window->update();
    };
    // Both modifiers are held around the key press and released afterwards, so they do not leak
    // into later input.
    ui->holdCtrl(true);
    ui->holdShift(true);
    ui->pressKey(SDL_SCANCODE_C, draw);
    ui->holdShift(false);
    ui->holdCtrl(false);
    EXPECT_EQ(console, std::vector<std::string>{"Texture read back is not supported"});

    // The scene view's Delete and Ctrl+D hooks point at the commands.
    GX::GameObject* object = make("Keyed");
    select({object});
    ASSERT_TRUE(GX::SceneWindowServices::duplicateSelection);
    GX::SceneWindowServices::duplicateSelection();
    // Queued actions are run before the checks, so the result is complete whether the hook acts at
    // once or leaves work for the end of the frame.
    GX::MainWindow::runDeferredActions();
    EXPECT_EQ(undoName(), "Duplicate object(s)");
    EXPECT_EQ(engine.rootTransforms.size(), 2u);
    // The hook ends in the same delete command, which refuses to act unless the scene view or the
    // hierarchy has focus.
    view->focused = true;
    ASSERT_TRUE(GX::SceneWindowServices::deleteSelection);
    GX::SceneWindowServices::deleteSelection();
    GX::MainWindow::runDeferredActions();
    EXPECT_EQ(undoName(), "Delete object(s)");
    // Duplicating left the copy selected, so the deletion takes the copy and the original remains
    // as the only root.
    EXPECT_EQ(engine.rootTransforms.size(), 1u);
    window->onUndo();
}
