// The prefab editor's draft: its snapshot history, the transform edit, the
// hierarchy rules, opening and the safe save (backup, temporary file,
// replace) in a scratch project, saves killed at random and the temporary
// files they leave, and the hierarchy pane driven through the interface
// harness. NORVA_KILLED_SAVES sets the number of kills (25 by default;
// scripts/killed-saves.sh runs 300).

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <imgui_internal.h>

#include <gizmo/Gizmo.h>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Renderer/Renderer.h"
#include "Import/ModelImporter.h"
#include "Assets/Prefab.h"
#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Serialization/BinarySerializer.h"
#include "EditorUiHarness.h"
#include "MainWindowScratch.h"
#include "Prefabs/PrefabDraft.h"
#include "Inspectors/InspectorWindow.h"
#include "Inspectors/Model3DEditor.h"
#include "Prefabs/PrefabEditorWindow.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/TreeView.h"
#include "Windows/AssetsWindow.h"

namespace
{
    namespace fs = std::filesystem;

    // The parent is named by its unique name, not its display name, and an empty parent makes a
    // root. Position and scale are world values: a child at (1, 3, 3) under a parent at (1, 2, 3)
    // sits one unit above it. The rotation keeps its default.
    GX::SGameObject makeObject(const std::string& name, const std::string& unique, const std::string& parent,
                               glm::vec3 position = glm::vec3(0.0f), glm::vec3 scale = glm::vec3(1.0f))
    {
        GX::SGameObject o;
        o.name = name;
        o.uniqueName = unique;
        o.parentName = parent;
        o.position = position;
        o.scale = scale;
        return o;
    }

    // Root "Crate" (r) at (1, 2, 3) with children "Lid" (a) and "Side" (b); "Nail" (c) below "Lid".
    GX::SScene crateScene()
    {
        // The tests address these objects by index, so the order of the pushes matters: 0 crate, 1
        // lid, 2 side, 3 nail. The nail comes last in the record although the tree shows it before
        // the side.
        GX::SScene scene;
        scene.gameObjects.push_back(makeObject("Crate", "r", "", glm::vec3(1, 2, 3)));
        scene.gameObjects.push_back(makeObject("Lid", "a", "r", glm::vec3(1, 3, 3)));
        scene.gameObjects.push_back(makeObject("Side", "b", "r", glm::vec3(2, 2, 3)));
        scene.gameObjects.push_back(makeObject("Nail", "c", "a", glm::vec3(1, 4, 3)));
        return scene;
    }

    // Reads the bytes unchanged, for exact comparison. A file that cannot be opened gives an empty
    // string, not an error.
    std::string readAll(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // next read sees all the bytes.
    void writeAll(const fs::path& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    // A draft over the scene as opening would make it.
    std::shared_ptr<GX::Draft> draftOf(GX::SScene scene)
    {
        // The first snapshot equals the saved bytes, so the draft starts clean with nothing to
        // undo. No path or disk contents are set, which is why the tests that save open a real
        // file instead.
        auto draft = std::make_shared<GX::Draft>();
        draft->scene = std::move(scene);
        draft->savedBytes = GX::serializePrefab(draft->scene);
        draft->history.assign(1, draft->savedBytes);
        return draft;
    }

    glm::vec3 position(const GX::SGameObject& o) { return o.position.getValue(); }

    ::testing::AssertionResult near(glm::vec3 actual, glm::vec3 expected)
    {
        // Each component may differ by up to 1e-4. A NaN fails the comparison, so a broken value
        // cannot pass as near.
        if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(1e-4f))))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") != ("
                                             << expected.x << ", " << expected.y << ", " << expected.z << ")";
    }
}

// ---- History

TEST(PrefabDraftHistory, KeepsTheLast64SnapshotsAndUndoReachesBack63)
{
    auto draft = draftOf(crateScene());
    for (int i = 1; i <= 70; ++i)
    {
        draft->scene.gameObjects[1].position = glm::vec3(float(i), 0, 0);
        // Writing straight into the scene record does not tell the draft anything, so the test
        // marks the edit itself before asking for a snapshot.
        draft->changed = true;
        draft->takeSnapshot();
    }
    ASSERT_EQ(draft->history.size(), 64u);
    EXPECT_EQ(draft->historyIndex, 63u);
    int steps = 0;
    while (draft->historyIndex > 0)
    {
        draft->stepHistory(-1);
        ++steps;
    }
    EXPECT_EQ(steps, 63);
    EXPECT_EQ(draft->scene.gameObjects[1].position.x, 7.0f) << "edit 7 is the oldest kept";
    draft->stepHistory(-1);
    EXPECT_EQ(draft->historyIndex, 0u) << "undo at the first snapshot does nothing";
    EXPECT_EQ(draft->scene.gameObjects[1].position.x, 7.0f);
    // These 63 steps go from index 0 back to 63. The extra one after them must stop there instead
    // of running past the end.
    for (int i = 0; i < 63; ++i)
        draft->stepHistory(1);
    draft->stepHistory(1);
    EXPECT_EQ(draft->historyIndex, 63u) << "redo at the last does nothing";
    EXPECT_EQ(draft->scene.gameObjects[1].position.x, 70.0f);
}

TEST(PrefabDraftHistory, SnapshotsOverTheByteLimitKeepTheLastTwo)
{
    auto draft = draftOf(crateScene());
    for (char c : {'x', 'y', 'z'})
    {
        // 70u << 20 is 73 400 320 bytes, so each snapshot is at least that large. The opening one
        // and 'x' are dropped, while 'y' and 'z' stay although they are large themselves, so one
        // undo remains possible.
        draft->scene.gameObjects[1].name.assign(70u << 20, c);
        draft->changed = true;
        draft->takeSnapshot();
    }
    ASSERT_EQ(draft->history.size(), 2u);
    EXPECT_EQ(draft->historyIndex, 1u);
    draft->stepHistory(-1);
    EXPECT_EQ(draft->scene.gameObjects[1].name[0], 'y');
}

TEST(PrefabDraftHistory, AnEditUndoneByHandAddsNoSnapshotAndKeepsRedo)
{
    auto draft = draftOf(crateScene());
    draft->scene.gameObjects[2].name = "Changed";
    draft->changed = true;
    draft->takeSnapshot();
    // The history is now "Side", "Changed" with the index at 0, so there is a redo to lose.
    draft->stepHistory(-1);
    ASSERT_EQ(draft->scene.gameObjects[2].name, "Side");
    EXPECT_FALSE(draft->isDirty());

    draft->scene.gameObjects[2].name = "Other";
    draft->changed = true;
    EXPECT_TRUE(draft->isDirty()) << "a pending edit is dirty";
    draft->scene.gameObjects[2].name = "Side";
    // The scene again serialises to the bytes of the current snapshot. Nothing is added and the
    // tail after the index is left alone, so the size stays 2 and the redo below still works.
    draft->takeSnapshot();
    EXPECT_EQ(draft->history.size(), 2u);
    draft->stepHistory(1);
    EXPECT_EQ(draft->scene.gameObjects[2].name, "Changed") << "the redo snapshot stayed";
    EXPECT_TRUE(draft->isDirty());
}

TEST(PrefabDraftHistory, UndoToFewerObjectsSelectsTheLastAndDiscardGoesBackToTheSavedScene)
{
    auto draft = draftOf(crateScene());
    draft->scene.gameObjects.push_back(makeObject("Extra", "e", "r"));
    draft->changed = true;
    draft->takeSnapshot();
    // Index 4 is the added object. After the undo the scene has four objects, so the selection has
    // to come down to 3 or it would point past the end.
    draft->selectedIndex = 4;
    draft->stepHistory(-1);
    EXPECT_EQ(draft->scene.gameObjects.size(), 4u);
    EXPECT_EQ(draft->selectedIndex, 3u);

    // The redo brings the fifth object back, so the discard has a change to drop. The notice and
    // the selection are set for the same reason: each check after it can only pass if the discard
    // reset that value.
    draft->stepHistory(1);
    draft->status = "old notice";
    draft->selectedIndex = 2;
    draft->discard();
    EXPECT_EQ(draft->scene.gameObjects.size(), 4u);
    EXPECT_EQ(draft->history.size(), 1u);
    EXPECT_EQ(draft->historyIndex, 0u);
    EXPECT_EQ(draft->selectedIndex, 0u);
    EXPECT_TRUE(draft->status.empty());
    EXPECT_FALSE(draft->isDirty());
}

// ---- Transform and hierarchy rules

TEST(PrefabDraftTransform, MovingAParentCarriesItsSubtreeOnly)
{
    auto draft = draftOf(crateScene());
    draft->selectedIndex = 1;  // "Lid", parent of "Nail"
    // The nail is offset from the lid along y only, so a turn about y does not change where it
    // lands. Its position checks the move and the scale, and the turn is checked separately below.
    const glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    const glm::mat4 world = GX::Transform::makeTransformMatrix(glm::vec3(5, 3, 3), turn, glm::vec3(2.0f));
    draft->setSelectedWorldMatrix(world);

    EXPECT_TRUE(near(position(draft->scene.gameObjects[1]), glm::vec3(5, 3, 3)));
    EXPECT_TRUE(near(draft->scene.gameObjects[1].scale.getValue(), glm::vec3(2.0f)));
    // The nail sat one unit above the lid: now two units above (scale 2) at the lid's new place.
    EXPECT_TRUE(near(position(draft->scene.gameObjects[3]), glm::vec3(5, 5, 3)));
    EXPECT_TRUE(near(draft->scene.gameObjects[3].scale.getValue(), glm::vec3(2.0f)));
    const glm::quat nailTurn = draft->scene.gameObjects[3].rotation.getValue();
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::fabs(glm::dot(nailTurn, turn)), 1.0f, 1e-5f);
    EXPECT_TRUE(near(position(draft->scene.gameObjects[2]), glm::vec3(2, 2, 3))) << "a sibling stays";
    EXPECT_TRUE(near(position(draft->scene.gameObjects[0]), glm::vec3(1, 2, 3))) << "the parent stays";
    EXPECT_TRUE(draft->changed);
    EXPECT_TRUE(draft->previewDirty);
}

TEST(PrefabDraftTransform, ZeroScaleIsRefusedAndAnUndecomposableChildKeepsItsValues)
{
    GX::SScene scene = crateScene();
    // A matrix with a zero scale has no inverse, so the children's places relative to this object
    // cannot be worked out. The edit is refused before anything is written, which is why both
    // flags must stay false.
    scene.gameObjects[1].scale = glm::vec3(0, 1, 1);
    auto draft = draftOf(scene);
    draft->previewDirty = false;
    draft->selectedIndex = 1;
    draft->setSelectedWorldMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(9, 9, 9)));
    EXPECT_EQ(draft->status, "Cannot transform a prefab object with zero scale.");
    EXPECT_TRUE(near(position(draft->scene.gameObjects[1]), glm::vec3(1, 3, 3)));
    EXPECT_FALSE(draft->changed);
    EXPECT_FALSE(draft->previewDirty);

    auto other = draftOf(crateScene());
    // A NaN position gives a matrix that cannot be taken apart again. The lid still moves up by 7,
    // but the nail keeps all its old values: a y of 7 instead of 0 would show a half-written
    // result.
    other->scene.gameObjects[3].position = glm::vec3(std::nanf(""), 0, 0);
    other->selectedIndex = 1;
    other->setSelectedWorldMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(1, 10, 3)));
    EXPECT_TRUE(near(position(other->scene.gameObjects[1]), glm::vec3(1, 10, 3)));
    EXPECT_TRUE(std::isnan(other->scene.gameObjects[3].position.x)) << "kept as it was";
    EXPECT_EQ(other->scene.gameObjects[3].position.y, 0.0f);
}

TEST(PrefabDraftHierarchy, ValidityRules)
{
    // One row of the rule table; the text names the row when its check fails.
    struct Case
    {
        const char* what;
        std::vector<GX::SGameObject> objects;
        bool valid;
    };
    // The rules: exactly one root, unique names present and different, and no cycles. An object
    // whose parent is not in the draft counts as a root, so "gone" adds a second root beside "r"
    // but is fine when it gives the only one. With "a" and "b" naming each other there is still
    // just one root, so counting roots would not find that cycle.
    const std::vector<Case> cases = {
        {"one root with children", crateScene().gameObjects, true},
        {"no objects", {}, false},
        {"two roots", {makeObject("A", "a", ""), makeObject("B", "b", "")}, false},
        {"parents naming each other",
         {makeObject("R", "r", ""), makeObject("A", "a", "b"), makeObject("B", "b", "a")},
         false},
        {"a unique name twice", {makeObject("R", "r", ""), makeObject("A", "a", "r"), makeObject("B", "a", "r")}, false},
        {"an empty unique name", {makeObject("R", "r", ""), makeObject("A", "", "r")}, false},
        {"a parent outside the draft makes a second root", {makeObject("R", "r", ""), makeObject("A", "a", "gone")}, false},
        {"only a parent outside the draft", {makeObject("A", "a", "gone"), makeObject("B", "b", "a")}, true},
    };
    for (const Case& c : cases)
    {
        GX::Draft draft;
        draft.scene.gameObjects = c.objects;
        EXPECT_EQ(draft.isHierarchyValid(), c.valid) << c.what;
    }

    GX::Draft draft;
    draft.scene = crateScene();
    // The set holds unique names and includes the starting object, so the lid gives "a" and "c",
    // and the root gives all four.
    EXPECT_EQ(draft.collectSubtree(1), (std::unordered_set<std::string>{"a", "c"}));
    EXPECT_EQ(draft.collectSubtree(0).size(), 4u);
    EXPECT_TRUE(draft.isRoot(0));
    EXPECT_FALSE(draft.isRoot(3));
}

// ---- Opening and saving in a scratch project

namespace
{
    // Fixture for the tests that need files: a scratch project with a main window and a crate
    // prefab on disk. The second base supplies the project folders, the captured log, the
    // questions asked and the answer given to them.
    class PrefabFileTest : public ::testing::Test, public TestSupport::MainWindowScratch
    {
    protected:
        void SetUp() override
        {
            // The window comes first because it sets up the project whose assets folder the next
            // lines use.
            openWindow("norva_prefab_draft_");
            fs::create_directories(fs::path(assets) / "Prefabs");
            writePrefab("Prefabs/Crate.prefab", crateScene());
        }

        void TearDown() override
        {
            // The draft, the replace hook, play mode and the loaded prefabs are static and outlive
            // a test. They are reset while the window and its project still exist, so the next
            // test starts without them.
            GX::PrefabEditorWindow::closeDraft();
            GX::PrefabEditorWindow::beforeReplace = nullptr;
            GX::MainWindow::playMode = false;
            GX::Prefab::unloadAll();
            closeWindow();
        }

        // Writes the serialised record straight to the file, without the save under test, so a
        // test can also set up prefabs that the editor refuses.
        void writePrefab(const std::string& path, GX::SScene scene)
        {
            writeAll(fs::path(assets) / path, GX::serializePrefab(scene));
        }

        fs::path file(const std::string& path = "Prefabs/Crate.prefab") const { return fs::path(assets) / path; }
        fs::path backups() const { return fs::path(project->libraryFolder) / "PrefabBackups"; }

        // The folder may not exist before the first backup, and iterating over a missing folder
        // throws, so that case gives an empty list. The order of the entries is not defined.
        std::vector<fs::path> backupFiles() const
        {
            std::vector<fs::path> found;
            if (fs::exists(backups()))
                for (const auto& entry : fs::directory_iterator(backups()))
                    found.push_back(entry.path());
            return found;
        }

        // Looks for the marker anywhere in a name, which is looser than isSaveTemporary, so a
        // wrongly formed temporary name is found too.
        bool temporaryLeft() const
        {
            for (const auto& entry : fs::directory_iterator(file().parent_path()))
                if (entry.path().filename().string().find(".editing-") != std::string::npos)
                    return true;
            return false;
        }

        // Opens the crate and renames its lid: a dirty draft.
        std::shared_ptr<GX::Draft> openEdited()
        {
            GX::PrefabEditorWindow::open("Prefabs/Crate.prefab");
            auto draft = GX::PrefabEditorWindow::currentDraft();
            if (draft)
            {
                // The edit is left pending, without a snapshot, as it is while the user is still
                // typing. Saving and undo have to take it in themselves. A null draft is passed on
                // for the caller to assert.
                draft->scene.gameObjects[1].name = "New lid";
                draft->changed = true;
            }
            return draft;
        }
    };
}

// Covers a bad hierarchy, an empty prefab, another record type and a missing file. Each must log
// its own reason and leave the draft that was already open as the current one.
TEST_F(PrefabFileTest, OpenRefusesBadFilesAndKeepsTheOpenDraft)
{
    const std::string savedLogFile = GX::Debug::logFilePath;
    // The log goes to a file inside the scratch project, so the test can read it back and see that
    // the refusal was written there as well as reported.
    GX::Debug::logFilePath = (root / "editor.log").string();
    GX::PrefabEditorWindow::open("Prefabs/Crate.prefab");
    const auto first = GX::PrefabEditorWindow::currentDraft();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->scene.gameObjects.size(), 4u);
    EXPECT_FALSE(first->isDirty());

    GX::SScene twoRoots;
    twoRoots.gameObjects = {makeObject("A", "a", ""), makeObject("B", "b", "")};
    writePrefab("Prefabs/TwoRoots.prefab", twoRoots);
    writePrefab("Prefabs/Empty.prefab", GX::SScene());
    GX::SScene sceneRecord = crateScene();
    {
        // The same valid record, but stored under the type name "Scene", so only the type check
        // can refuse it. The inner block closes the stream before the file is opened for reading.
        std::ofstream out(file("Prefabs/Level.prefab"), std::ios::binary);
        GX::BinarySerializer serializer;
        serializer.serialize(out, &sceneRecord, "Scene");
    }
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Prefabs/TwoRoots.prefab", "Cannot edit prefab: Prefab hierarchy is invalid"},
        {"Prefabs/Empty.prefab", "Cannot edit prefab: Prefab has no objects"},
        {"Prefabs/Level.prefab", "Cannot edit prefab: Incompatible data type"},
        {"Prefabs/Missing.prefab", "Cannot edit prefab: Cannot read prefab"},
    };
    for (const auto& [path, message] : cases)
    {
        // Cleared for each case, so a message from an earlier one cannot satisfy the check.
        log.clear();
        GX::PrefabEditorWindow::open(path);
        EXPECT_TRUE(logged(message, GX::Debug::Error)) << path;
        EXPECT_EQ(GX::PrefabEditorWindow::currentDraft(), first) << path;
        EXPECT_TRUE(first->open);
    }
    EXPECT_NE(readAll(GX::Debug::logFilePath).find("Cannot edit prefab: Prefab hierarchy is invalid"),
              std::string::npos)
        << "written to the log file";
    GX::Debug::logFilePath = savedLogFile;
}

TEST_F(PrefabFileTest, OpeningTheOpenPathReadsNothingAndPlayModeOpensNothing)
{
    GX::PrefabEditorWindow::open("Prefabs/Crate.prefab");
    const auto draft = GX::PrefabEditorWindow::currentDraft();
    ASSERT_NE(draft, nullptr);
    // Both requests are cleared so that the second open has to set them again.
    draft->focusRequest = draft->attachRequest = false;
    // With the file gone, any attempt to read it would fail and log an error. The same draft with
    // an empty log shows that only the existing window was asked for.
    fs::remove(file());
    GX::PrefabEditorWindow::open("Prefabs/Crate.prefab");
    EXPECT_EQ(GX::PrefabEditorWindow::currentDraft(), draft);
    EXPECT_TRUE(draft->focusRequest);
    EXPECT_TRUE(draft->attachRequest);
    EXPECT_TRUE(log.empty());

    GX::PrefabEditorWindow::closeDraft();
    EXPECT_FALSE(draft->open);
    // The file is put back so that play mode is the only reason left for the open to be refused.
    writePrefab("Prefabs/Crate.prefab", crateScene());
    GX::MainWindow::playMode = true;
    GX::PrefabEditorWindow::open("Prefabs/Crate.prefab");
    EXPECT_EQ(GX::PrefabEditorWindow::currentDraft(), nullptr);
}

// Opening a second prefab over unsaved edits has four outcomes here: Cancel keeps the draft, Yes
// with a failed save keeps it too, Yes with a good save replaces it, and No replaces it and loses
// the edits.
TEST_F(PrefabFileTest, AnotherPathWhileDirtyAsksAndEachAnswerDoesItsPart)
{
    writePrefab("Prefabs/Barrel.prefab", crateScene());
    // The scratch window records a question as its title, a bar and its text.
    const std::string question = "Unsaved prefab|Save changes to the prefab?\nYes: save. No: discard. Cancel: keep editing.";

    auto draft = openEdited();
    ASSERT_NE(draft, nullptr);
    answer = GX::DialogAnswer::Cancel;
    GX::PrefabEditorWindow::open("Prefabs/Barrel.prefab");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], question);
    EXPECT_EQ(GX::PrefabEditorWindow::currentDraft(), draft) << "Cancel keeps";

    // Yes with a save that fails (the file changed on disk): the draft stays.
    const std::string original = readAll(file());
    // The draft remembers the bytes it was opened from. One extra byte makes the file differ, so
    // the save refuses, and the open must stop there or the edits would be lost.
    writeAll(file(), original + "x");
    answer = GX::DialogAnswer::Yes;
    GX::PrefabEditorWindow::open("Prefabs/Barrel.prefab");
    EXPECT_EQ(GX::PrefabEditorWindow::currentDraft(), draft);
    EXPECT_EQ(draft->status, "Prefab changed on disk. Close this draft and reopen it before saving.");
    writeAll(file(), original);

    // The answer is still Yes. With the original bytes back the save now succeeds, so the new
    // draft takes over and the old one is marked closed.
    GX::PrefabEditorWindow::open("Prefabs/Barrel.prefab");
    auto barrel = GX::PrefabEditorWindow::currentDraft();
    ASSERT_NE(barrel, draft) << "Yes replaces after a good save";
    EXPECT_FALSE(draft->open);
    EXPECT_EQ(GX::deserializePrefab(readAll(file())).gameObjects[1].name, "New lid");

    barrel->scene.gameObjects[2].name = "Hoop";
    barrel->changed = true;
    answer = GX::DialogAnswer::No;
    GX::PrefabEditorWindow::open("Prefabs/Crate.prefab");
    EXPECT_EQ(GX::PrefabEditorWindow::currentDraft()->path, "Prefabs/Crate.prefab") << "No replaces";
    // The edited hoop would be in this file if No had saved first.
    EXPECT_EQ(GX::deserializePrefab(readAll(file("Prefabs/Barrel.prefab"))).gameObjects[2].name, "Side")
        << "without saving";
}

// Follows one good save through all its traces: the new bytes in the file, the old bytes in the
// backup, no temporary file, a log line and a clean draft.
TEST_F(PrefabFileTest, SaveBacksUpReplacesAndLogs)
{
    // Read before the save, to be compared with the backup afterwards.
    const std::string before = readAll(file());
    auto draft = openEdited();
    ASSERT_NE(draft, nullptr);
    ASSERT_TRUE(GX::PrefabEditorWindow::saveDraft(*draft));

    EXPECT_EQ(readAll(file()), GX::serializePrefab(draft->scene));
    EXPECT_EQ(GX::deserializePrefab(readAll(file())).gameObjects[1].name, "New lid");
    const auto found = backupFiles();
    ASSERT_EQ(found.size(), 1u);
    // The backup is named after the prefab, followed by seventeen digits and .bak. The digits keep
    // the backups of one prefab apart.
    EXPECT_TRUE(std::regex_match(found[0].filename().string(), std::regex(R"(Crate\.prefab\.[0-9]{17}\.bak)")))
        << found[0];
    EXPECT_EQ(readAll(found[0]), before);
    EXPECT_FALSE(temporaryLeft());
    EXPECT_TRUE(logged("Prefab saved: Prefabs/Crate.prefab; previous version backed up in Library/PrefabBackups",
                       GX::Debug::Info));
    EXPECT_FALSE(draft->isDirty());
    EXPECT_TRUE(draft->status.empty());

    // The registered prefab reads the new contents.
    GX::Prefab* prefab = GX::Prefab::load(assets, "Prefabs/Crate.prefab");
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ(prefab->scene.objectCount(), 4u);

    // An unchanged draft saves all the same, with a new backup.
    ASSERT_TRUE(GX::PrefabEditorWindow::saveDraft(*draft));
    // The second save follows the first at once, so two files here also show that a quick second
    // backup does not overwrite the earlier one.
    EXPECT_EQ(backupFiles().size(), 2u);
}

// Each part breaks the save at a different stage and then restores the original bytes, because the
// next part needs the file to match what the draft was opened from. The number of backups shows
// how far each save got.
TEST_F(PrefabFileTest, FailedSavesLeaveTheFileAsItWas)
{
    const std::string original = readAll(file());
    auto draft = openEdited();
    ASSERT_NE(draft, nullptr);

    // Changed by another program: nothing written, no backup.
    writeAll(file(), original + "other");
    // The comparison with the disk comes before the backup, so this failure leaves no trace at
    // all.
    EXPECT_FALSE(GX::PrefabEditorWindow::saveDraft(*draft));
    EXPECT_EQ(draft->status, "Prefab changed on disk. Close this draft and reopen it before saving.");
    EXPECT_TRUE(backupFiles().empty());
    writeAll(file(), original);

    // Changed between the write and the replace.
    GX::PrefabEditorWindow::beforeReplace = [&] { writeAll(file(), original + "meanwhile"); };
    // The hook runs after the backup and the temporary file are written but before the replace.
    // The second comparison catches the change there: the other program's bytes stay, the
    // temporary file is removed and one backup remains.
    EXPECT_FALSE(GX::PrefabEditorWindow::saveDraft(*draft));
    EXPECT_EQ(draft->status, "Prefab changed on disk while saving");
    EXPECT_EQ(readAll(file()), original + "meanwhile");
    EXPECT_EQ(backupFiles().size(), 1u);
    EXPECT_FALSE(temporaryLeft());
    GX::PrefabEditorWindow::beforeReplace = nullptr;
    writeAll(file(), original);

    // Read-only (no write bit; root too): a backup, no temporary file, the file unchanged.
    fs::permissions(file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Renaming over a file needs write permission on its folder, not on the file, and root is not
    // stopped by the mode bits either. The save therefore has to look at the write bit itself or
    // it would replace the file here.
    EXPECT_FALSE(GX::PrefabEditorWindow::saveDraft(*draft));
    EXPECT_EQ(draft->status, "Cannot replace prefab file");
    EXPECT_EQ(readAll(file()), original);
    EXPECT_EQ(backupFiles().size(), 2u);
    EXPECT_FALSE(temporaryLeft());
    fs::permissions(file(), fs::perms::owner_write, fs::perm_options::add);

    // An invalid hierarchy.
    draft->scene.gameObjects.push_back(makeObject("Loose", "l", ""));
    // The pushed object has no parent and so is a second root. The hierarchy is checked before
    // anything is written, and the edits stay in the draft to be corrected.
    EXPECT_FALSE(GX::PrefabEditorWindow::saveDraft(*draft));
    EXPECT_EQ(draft->status, "Prefab must have one root, unique objects and no hierarchy cycles.");
    EXPECT_EQ(readAll(file()), original);
    EXPECT_TRUE(draft->isDirty());
}

// This name test decides which files may be deleted as leftovers, so it has to be strict:
// something before the marker, then a UUID with hex digits in either case, then .tmp in lower case
// at the very end.
TEST(PrefabSaveTemporary, OnlyThePrefabsNameEditingAUuidAndTmpIsOne)
{
    const std::string uuid = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
    // The row without dashes has the 36 characters of a UUID, so length alone must not be enough.
    // The one starting with "g" has the dashes in place but a character that is not a hex digit.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Crate.prefab.editing-" + uuid + ".tmp", true},
        {"Crate.prefab.editing-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.tmp", true},
        {"x.editing-" + uuid + ".tmp", true},
        {".editing-" + uuid + ".tmp", false},
        {"Crate.prefab.editing-" + uuid + ".tmp.bak", false},
        {"Crate.prefab.editing-" + uuid + ".TMP", false},
        {"Crate.prefab.editing-0f1e2d3c4b5a69788796a5b4c3d2e1f0xxxx.tmp", false},
        {"Crate.prefab.editing-gf1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.tmp", false},
        {"Crate.prefab.editing-notes.tmp", false},
        {"Crate.prefab.tmp12-3", false},
        {"Crate.prefab", false},
    };
    for (const auto& [name, temporary] : cases)
        EXPECT_EQ(GX::PrefabEditorWindow::isSaveTemporary(name), temporary) << name;
}

// Child processes save the same prefab over and over and are killed at random moments. After every
// kill the file must still be a whole prefab. The second half checks who removes the temporary
// files left behind, and when.
TEST_F(PrefabFileTest, SavesKilledAtRandomLeaveAWholePrefabAndTheProjectOpeningClearsTheirTemporaries)
{
    int kills = 25;
    // Text that is not a number becomes 0 and is raised to 1, so at least one kill takes place.
    if (const char* n = std::getenv("NORVA_KILLED_SAVES"))
        kills = std::max(1, std::atoi(n));
    // The prefab benchmark's draft: a root with 999 children.
    GX::SScene big;
    // A large record makes each save last longer, which gives a kill more chance to land in the
    // middle of one.
    big.gameObjects.push_back(makeObject("Crate", "r", ""));
    for (int i = 1; i < 1000; ++i)
        big.gameObjects.push_back(makeObject("Part " + std::to_string(i), "p" + std::to_string(i), "r",
                                             glm::vec3(float(i), 0.5f * float(i % 7), 0.0f)));
    writePrefab("Prefabs/Crate.prefab", big);
    GX::PrefabEditorWindow::open("Prefabs/Crate.prefab");
    auto draft = GX::PrefabEditorWindow::currentDraft();
    ASSERT_NE(draft, nullptr);
    auto saveTemporaries = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(file().parent_path()))
            if (GX::PrefabEditorWindow::isSaveTemporary(entry.path().filename().string()))
                found.push_back(entry.path().filename().string());
        return found;
    };

    // The fixed seed repeats the same waiting times in every run, although where in a save a kill
    // falls still depends on the machine.
    std::mt19937 random(1234);
    int cutMidSave = 0;
    for (int k = 0; k < kills; ++k)
    {
        // The child gets its own copy of the draft, so its edits never reach the parent. Only the
        // files on disk are shared.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            for (unsigned g = 0;; ++g)
            {
                // A new name for each round, so successive saves write different bytes.
                draft->scene.gameObjects[1].name = "Part " + std::to_string(k) + "." + std::to_string(g);
                draft->changed = true;
                // _exit ends the child without running the test's tear-down, which would remove
                // the project the parent still uses. The parent sees a normal exit instead of a
                // signal and reports it.
                if (!GX::PrefabEditorWindow::saveDraft(*draft))
                    ::_exit(2);
            }
        // Waits between 2 and 32 milliseconds: 2000 microseconds plus 0 to 29 999.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
        ::kill(child, SIGKILL);
        int status = 0;
        // Until the child has been collected it may still be writing, so the files are not looked
        // at before this.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself, status " << status;
        // What the child saved last is the disk's: the next child goes on from there.
        draft->diskBytes = readAll(file());
        // Which save it came from does not matter: the last finished one or the one before are
        // both fine, as long as all 1000 objects can be read.
        ASSERT_EQ(GX::deserializePrefab(draft->diskBytes).objectCount(), 1000u)
            << "kill " << k << " left a damaged prefab";
        const std::size_t left = saveTemporaries().size();
        // The files left by earlier kills stay where they are, and one killed save can add at most
        // one. After three leftovers the next count may be 4 but not 5.
        ASSERT_LE(left, std::size_t(cutMidSave + 1)) << "kill " << k;
        cutMidSave = int(left);
    }
    std::printf("%d kills, %d temporary files left by them\n", kills, cutMidSave);
    GX::PrefabEditorWindow::closeDraft();
    // One as a killed save leaves it, however the kills fell; and names that are not a save's own.
    const std::string uuid = GX::generateUUID();
    // Planted by hand because the random kills may all have missed, and the clean-up below needs
    // at least one file to remove.
    writeAll(file().string() + ".editing-" + uuid + ".tmp", "half a prefab");
    const std::vector<std::string> notOurs = {"Crate.prefab.editing-notes.tmp",
                                              "Crate.prefab.editing-" + uuid + ".tmp.bak"};
    for (const std::string& name : notOurs)
        writeAll(file().parent_path() / name, "not a save's");
    // Its name is exactly that of a save's temporary file, but it is a symbolic link. The clean-up
    // has to look at the kind of entry as well as the name.
    fs::create_symlink("Crate.prefab", file().string() + ".editing-" + GX::generateUUID() + ".tmp");
    ASSERT_GE(saveTemporaries().size(), 2u);

    // The project opens again: the asset browser's first walk.
    window->assetsPanel->init();
    EXPECT_EQ(saveTemporaries().size(), 1u) << "only the link stays: it is no file a save left";
    std::vector<std::string> listed;
    // The browser's tree must hide anything with a temporary's name, the link included, even
    // though the link itself stays on disk.
    window->assetsPanel->collectNodePaths(window->assetsPanel->treeView->root, listed);
    for (const std::string& path : listed)
        EXPECT_FALSE(GX::PrefabEditorWindow::isSaveTemporary(GX::IO::getFileName(path))) << path << " is listed";
    // Names that only resemble a temporary belong to the user, so they must be both kept on disk
    // and listed.
    for (const std::string& name : notOurs)
    {
        EXPECT_TRUE(fs::exists(file().parent_path() / name)) << name;
        EXPECT_NE(std::find(listed.begin(), listed.end(), "Prefabs/" + name), listed.end()) << name;
    }
    EXPECT_TRUE(loggedContaining("Removed Prefabs/Crate.prefab.editing-" + uuid +
                                 ".tmp, left by a prefab save that did not finish"));
    const GX::SScene reread = GX::deserializePrefab(readAll(file()));
    EXPECT_EQ(reread.objectCount(), 1000u) << "the prefab whole";

    // One left after the project opened goes when the prefab opens.
    fs::remove(file().string() + ".editing-" + uuid + ".tmp.bak");
    // Takes the link away too, so the counts below are only about the file planted next.
    for (const std::string& name : saveTemporaries())
        fs::remove(file().parent_path() / name);
    writeAll(file().string() + ".editing-" + uuid + ".tmp", "half a prefab");
    window->assetsPanel->reloadFiles();
    // Only the first walk deletes. A reload hides the file but leaves it, and opening the prefab
    // it belongs to is what removes it.
    EXPECT_EQ(saveTemporaries().size(), 1u) << "a later walk lists it not, but leaves it";
    GX::PrefabEditorWindow::open("Prefabs/Crate.prefab");
    ASSERT_NE(GX::PrefabEditorWindow::currentDraft(), nullptr);
    EXPECT_TRUE(saveTemporaries().empty());
    EXPECT_EQ(GX::PrefabEditorWindow::currentDraft()->scene.gameObjects.size(), 1000u);
}

// The main window reaches the prefab editor only through these hooks, so each is called here as a
// menu or shortcut would, without drawing anything.
TEST_F(PrefabFileTest, TheMainWindowsHooksReachTheDraft)
{
    GX::MainWindow& w = *window;
    EXPECT_FALSE(w.hooks.prefabDraftOpen());
    EXPECT_TRUE(w.hooks.confirmCloseDraft()) << "nothing to ask about";
    auto draft = openEdited();
    ASSERT_NE(draft, nullptr);
    EXPECT_TRUE(w.hooks.prefabDraftOpen());
    // The edit has no snapshot yet. Stepping back without taking one first would lose it, and the
    // redo below could not bring "New lid" back.
    w.hooks.stepDraftHistory(-1);
    EXPECT_EQ(draft->scene.gameObjects[1].name, "Lid") << "undo took the pending edit first, then went back";
    w.hooks.stepDraftHistory(1);
    EXPECT_EQ(draft->scene.gameObjects[1].name, "New lid");
    EXPECT_TRUE(w.hooks.saveDraft());
    // With Cancel as the answer, a question would make the call return false. True together with
    // an empty list shows that a saved draft closes without asking.
    answer = GX::DialogAnswer::Cancel;
    EXPECT_TRUE(w.hooks.confirmCloseDraft()) << "saved: no question";
    EXPECT_TRUE(questions.empty());
    w.hooks.closeDraft();
    EXPECT_FALSE(w.hooks.prefabDraftOpen());
}

// Prefabs the engine writes from real models open, save unchanged and instantiate as before.
TEST_F(PrefabFileTest, RealModelsRoundTrip)
{
    const std::vector<std::string> sources = {
        "/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb",
        "/usr/share/assimp/models/Collada/duck.dae",
    };
    for (const std::string& source : sources)
    {
        // The models come from a system package, so without them the test is skipped and not
        // failed.
        if (!fs::exists(source))
            GTEST_SKIP() << source << " is not installed (assimp-testmodels)";
        const std::string name = fs::path(source).filename().string();
        fs::copy_file(source, fs::path(assets) / name);
        GX::GameObject* model = GX::instantiateModel(assets, name);
        ASSERT_NE(model, nullptr) << name;
        const std::string path = "Prefabs/" + name + ".prefab";
        ASSERT_TRUE(GX::Scene::savePrefab(assets, path, model)) << name;
        const GX::SScene written = GX::deserializePrefab(readAll(file(path)));
        ASSERT_GT(written.gameObjects.size(), 1u) << name;

        GX::PrefabEditorWindow::open(path);
        auto draft = GX::PrefabEditorWindow::currentDraft();
        ASSERT_NE(draft, nullptr) << name;
        EXPECT_FALSE(draft->isDirty());
        ASSERT_TRUE(GX::PrefabEditorWindow::saveDraft(*draft)) << draft->status;
        // The records are compared and not the bytes, after a complete trip through the draft and
        // back to the file.
        EXPECT_TRUE(GX::deserializePrefab(readAll(file(path))) == written) << name << " saved unchanged";

        GX::Prefab* prefab = GX::Prefab::load(assets, path);
        ASSERT_NE(prefab, nullptr);
        GX::GameObject* instance = GX::Scene::instantiatePrefab(prefab->scene, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
        ASSERT_NE(instance, nullptr);
        std::vector<GX::Transform*> all = GX::Transform::getAllChildren(instance->getTransform());
        // The returned list holds the descendants only, so the instance's own transform is added
        // to make the count match the record.
        all.push_back(instance->getTransform());
        std::size_t objects = 0, renderers = 0;
        for (GX::Transform* t : all)
        {
            ++objects;
            // Adds 1 for each object that has a renderer. The total is compared with the number of
            // renderer records, so it expects at most one on each object.
            renderers += t->getGameObject()->getComponent<GX::Component>("MeshRenderer") != nullptr;
        }
        std::size_t writtenRenderers = 0;
        for (const GX::SGameObject& o : written.gameObjects)
            writtenRenderers += o.meshRenderers.size();
        EXPECT_EQ(objects, written.gameObjects.size()) << name;
        EXPECT_EQ(renderers, writtenRenderers) << name;
        GX::PrefabEditorWindow::closeDraft();
    }
}

// ---- The hierarchy pane

namespace
{
    // Fixture for the tree pane alone: the draft is made in memory and drawn in a harness window,
    // with no project and no files. Clicks and drags are aimed at the row rectangles the draft
    // recorded in its last frame.
    class PrefabPaneTest : public ::testing::Test
    {
    protected:
        NorvaEditorTest::UiHarness ui{400, 900};
        std::shared_ptr<GX::Draft> draft = draftOf(crateScene());

        NorvaEditorTest::Draw pane()
        {
            // The function looks the draft up each time it runs, so a test may replace the draft
            // and go on using the same call.
            return [this] { ui.window([this] { draft->drawTree(); }); };
        }

        // Valid only after a frame has been drawn, since the rectangles come from there. The
        // offset of 30 matters because a click on the arrow would fold the row instead of
        // selecting it.
        ImVec2 row(std::size_t index) const
        {
            const GX::Draft::RowRect& r = draft->rowRects.at(index);
            // On the label, right of the open arrow.
            return ImVec2(r.minX + 30.0f, (r.minY + r.maxY) * 0.5f);
        }

        // A row that was not drawn keeps an empty rectangle, with maxY at 0.
        bool drawn(std::size_t index) const { return draft->rowRects.at(index).maxY > 0.0f; }

        // "Add child" starts the first line; "Delete" follows it.
        ImVec2 addChildButton() const { return ImVec2(20.0f, 17.0f); }
        // Follows the width of the first button's label in the current font, so the harness must
        // exist before this is called.
        ImVec2 deleteButton() const { return ImVec2(20.0f + ImGui::CalcTextSize("Add child").x + 20.0f, 17.0f); }

        void select(std::size_t index) { ui.click(row(index), pane()); }
        void dragRow(std::size_t from, std::size_t onto) { ui.drag(row(from), row(onto), 6, pane()); }
    };
}

TEST_F(PrefabPaneTest, RowsSelectAndTheRootHasNoDelete)
{
    ui.frame(pane());
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(drawn(i)) << i;
    // The tree is walked parent first, so the rows appear as 0, 1, 3, 2 and not in the order of
    // the record.
    EXPECT_LT(draft->rowRects[1].minY, draft->rowRects[3].minY) << "the nail below its lid";
    EXPECT_LT(draft->rowRects[3].minY, draft->rowRects[2].minY) << "then the side";
    EXPECT_GT(draft->rowRects[3].minX, draft->rowRects[1].minX) << "indented";

    draft->attachRequest = false;
    select(2);
    EXPECT_EQ(draft->selectedIndex, 2u);
    EXPECT_TRUE(draft->attachRequest);

    select(0);
    // Clicks where the button would be for any other row. Nothing may be there while the root is
    // selected.
    ui.click(deleteButton(), pane());
    EXPECT_EQ(draft->scene.gameObjects.size(), 4u) << "no Delete on the root";
}

// Adding and deleting must each cost one undo, although a delete can remove several objects at
// once.
TEST_F(PrefabPaneTest, AddChildAndDeleteAreOneHistoryStepEach)
{
    ui.frame(pane());
    select(1);
    ui.click(addChildButton(), pane());
    ASSERT_EQ(draft->scene.gameObjects.size(), 5u);
    const GX::SGameObject& child = draft->scene.gameObjects[4];
    EXPECT_EQ(child.name, "GameObject");
    // The link uses the lid's unique name, and the new object gets a 36-character unique name of
    // its own. Its world position is a copy of the lid's, so it starts with no offset from it.
    EXPECT_EQ(child.parentName, "a");
    EXPECT_EQ(child.uniqueName.size(), 36u);
    EXPECT_TRUE(near(position(child), glm::vec3(1, 3, 3))) << "at its parent's place";
    EXPECT_EQ(draft->selectedIndex, 4u);

    select(1);  // commits the pending edit
    ui.click(deleteButton(), pane());
    // The delete takes the whole subtree: lid, nail and the child just added, 5 - 3 = 2. The
    // selection goes back to the root because the selected object is gone.
    EXPECT_EQ(draft->scene.gameObjects.size(), 2u) << "the lid with the nail and the new child";
    EXPECT_EQ(draft->selectedIndex, 0u);
    draft->takeSnapshot();
    // The opening state, the added child and the delete. The first of the two edits was taken in
    // when the other row was selected.
    ASSERT_EQ(draft->history.size(), 3u);

    draft->stepHistory(-1);
    EXPECT_EQ(draft->scene.gameObjects.size(), 5u);
    draft->stepHistory(-1);
    EXPECT_EQ(draft->scene.gameObjects.size(), 4u);
    draft->stepHistory(1);
    draft->stepHistory(1);
    EXPECT_EQ(draft->scene.gameObjects.size(), 2u);
}

// The side is at (2, 2, 3), but with one scale factor at 0 no usable transform can be derived from
// it. The child therefore starts at the origin with scale 1, not at its parent's place.
TEST_F(PrefabPaneTest, AddChildUnderAZeroScaleObjectGetsTheDefaultTransform)
{
    draft->scene.gameObjects[2].scale = glm::vec3(1, 0, 1);
    ui.frame(pane());
    select(2);
    ui.click(addChildButton(), pane());
    ASSERT_EQ(draft->scene.gameObjects.size(), 5u);
    EXPECT_TRUE(near(position(draft->scene.gameObjects[4]), glm::vec3(0.0f)));
    EXPECT_TRUE(near(draft->scene.gameObjects[4].scale.getValue(), glm::vec3(1.0f)));
}

// A drop only changes the parent link, so it could create a cycle or leave the draft without a
// root. Refused drops must leave the bytes and the changed flag untouched.
TEST_F(PrefabPaneTest, DropsKeepTheHierarchyValid)
{
    ui.frame(pane());
    // Comparing the serialised scene shows that none of the three refused drops altered any field,
    // not just the parent.
    const std::string before = GX::serializePrefab(draft->scene);
    dragRow(1, 3);  // the lid onto its own nail
    dragRow(1, 1);  // onto itself
    dragRow(0, 2);  // the root
    EXPECT_EQ(GX::serializePrefab(draft->scene), before);
    EXPECT_FALSE(draft->changed);

    dragRow(3, 0);  // the nail onto the root: a direct child, same world place
    EXPECT_EQ(draft->scene.gameObjects[3].parentName, "r");
    // World values are stored, so giving the object a new parent needs no change to its position.
    EXPECT_TRUE(near(position(draft->scene.gameObjects[3]), glm::vec3(1, 4, 3)));
    EXPECT_TRUE(draft->changed);
    draft->takeSnapshot();
    draft->stepHistory(-1);
    EXPECT_EQ(draft->scene.gameObjects[3].parentName, "a") << "one undoable step";
}

// A chain of 71 objects where all but the root share one name. It checks the depth limit, that
// rows are told apart by object and not by label, and how a disabled object is marked.
TEST_F(PrefabPaneTest, DeepSameNamedAndDisabledObjects)
{
    GX::SScene scene;
    scene.gameObjects.push_back(makeObject("Root", "n0", ""));
    for (int i = 1; i <= 70; ++i)
        scene.gameObjects.push_back(makeObject("Link", "n" + std::to_string(i), "n" + std::to_string(i - 1)));
    scene.gameObjects[5].enabled = false;
    draft = draftOf(scene);
    ui.frame(pane());
    for (std::size_t i = 0; i <= 70; ++i)
        EXPECT_TRUE(drawn(i)) << i;
    // Depth 64 is the deepest under the root; 65 starts again at the top level, after the rooted tree.
    EXPECT_GT(draft->rowRects[65].minY, draft->rowRects[64].minY);
    EXPECT_LT(draft->rowRects[65].minX, draft->rowRects[64].minX);
    // Row 65 has the same left edge as the root, so the rest of the chain is shown as a tree of
    // its own and stays reachable.
    EXPECT_FLOAT_EQ(draft->rowRects[65].minX, draft->rowRects[0].minX);

    // Two rows named "Link" each select their own object.
    select(7);
    // Dear ImGui derives a widget's identity from its label by default, so rows with equal labels
    // would be taken for one another unless each has an identity of its own.
    EXPECT_EQ(draft->selectedIndex, 7u);
    select(8);
    EXPECT_EQ(draft->selectedIndex, 8u);

    // The pane's text as Dear ImGui logs it: " (disabled)" follows the disabled name only.
    std::string text;
    ui.frame([&] {
        ui.window([&] {
            ImGui::LogToBuffer();
            draft->drawTree();
            // Copied before LogFinish, which empties the buffer.
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        });
    });
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n') > 0, true);
    std::size_t disabled = 0;
    for (std::size_t at = text.find("Link (disabled)"); at != std::string::npos; at = text.find("Link (disabled)", at + 1))
        ++disabled;
    // Exactly one: the objects further down the chain are under a disabled parent, but the mark
    // follows an object's own flag.
    EXPECT_EQ(disabled, 1u) << text;
}

// ---- The prefab window and the draft inspector

namespace
{
    // Fixture for the complete window with the crate open, together with the inspector it
    // attaches. The inspector's text is captured in every frame, so tests can check rows by what
    // they show.
    class PrefabWindowTest : public PrefabFileTest
    {
    protected:
        std::optional<NorvaEditorTest::UiHarness> ui;
        std::string text;

        void SetUp() override
        {
            // The base sets up the project and the prefab file first, since the open at the end
            // reads that file.
            PrefabFileTest::SetUp();
            ui.emplace(1200, 900);
            GX::PrefabEditorWindow::open("Prefabs/Crate.prefab");
        }

        void TearDown() override
        {
            // The draft is closed while the interface still exists, then the harness goes and the
            // project last. The base closes the draft again, which by then has nothing to do.
            GX::PrefabEditorWindow::closeDraft();
            ui.reset();
            PrefabFileTest::TearDown();
        }

        GX::InspectorWindow& inspector() { return *GX::InspectorWindow::singleton; }

        // One frame of the prefab window and the inspector's editor, with the inspector's text.
        NorvaEditorTest::Draw draw()
        {
            return [this] {
                GX::PrefabEditorWindow::update();
                ImGui::SetNextWindowPos(ImVec2(860, 0));
                ImGui::SetNextWindowSize(ImVec2(340, 900));
                ImGui::Begin("InspectorStandIn");
                // A depth of 0 stops the logging from opening collapsed sections, so the captured
                // text is what a user would see.
                ImGui::LogToBuffer(0);
                // There is no editor until the prefab window has attached one, so the first frame
                // captures no rows.
                if (inspector().editor)
                    inspector().editor->update();
                text = GImGui->LogBuffer.c_str();
                ImGui::LogFinish();
                ImGui::End();
            };
        }
        void frame() { ui->frame(draw()); }
    };
}

TEST_F(PrefabWindowTest, TheWindowAttachesTheDraftInspectorWithTheSelectedObjectsRows)
{
    auto draft = GX::PrefabEditorWindow::currentDraft();
    ASSERT_NE(draft, nullptr);
    // Two frames: the first ends with the inspector being attached, the second draws its rows into
    // the text.
    frame();
    frame();
    // Dear ImGui takes the identity from "###" onwards, so the window stays the same one when the
    // path in its title changes.
    EXPECT_NE(ImGui::FindWindowByName("Prefab: Prefabs/Crate.prefab###PrefabEditor"), nullptr);
    ASSERT_NE(inspector().editor, nullptr) << "attached after the frame";
    EXPECT_EQ(inspector().editor->name, "PrefabDraftInspector");
    EXPECT_NE(text.find("Prefab: Prefabs/Crate.prefab"), std::string::npos) << text;
    EXPECT_NE(text.find("Crate"), std::string::npos);
    EXPECT_NE(text.find("Untagged"), std::string::npos);
    EXPECT_NE(text.find("Changes affect this prefab after Save."), std::string::npos);
    // The root shows world values.
    EXPECT_NE(text.find("1.000"), std::string::npos);

    // A tag past the list shows "Unknown (7)"; a child's transform rows are local values.
    draft->scene.gameObjects[1].tag = 7;
    draft->selectedIndex = 1;
    frame();
    EXPECT_NE(text.find("Unknown (7)"), std::string::npos) << text;
    // The lid's world position (1, 3, 3) minus the crate's (1, 2, 3) gives the local (0, 1, 0)
    // shown in the row.
    EXPECT_NE(text.find("{ 0.000 } { 1.000 } { 0.000 } Position"), std::string::npos) << "the lid sits one above the crate: " << text;

    // Closing the draft takes its inspector away; a held inspector would read "Prefab editor closed.".
    GX::PrefabEditorWindow::closeDraft();
    EXPECT_EQ(inspector().editor, nullptr);
}

// Drives the real popup with the mouse. It checks the number given to a new component, that a kind
// allowed once is not offered again, and that each addition becomes its own snapshot.
TEST_F(PrefabWindowTest, AddComponentNumbersTheRecordAndOffersOnceKindsOnce)
{
    auto draft = GX::PrefabEditorWindow::currentDraft();
    ASSERT_NE(draft, nullptr);
    // The reference is used only until the history is stepped. That can rebuild the objects, so
    // the last checks go through the draft again.
    GX::SGameObject& crate = draft->scene.gameObjects[0];
    crate.boxColliders.resize(2);
    crate.boxColliders[0].index = 1;
    // With numbers 1 and 5 the next one is 6. Counting the components would give 3, and a later
    // addition could then repeat a number in use.
    crate.boxColliders[1].index = 5;
    frame();
    frame();
    // Open the popup and choose "Light" through the list as a person would.
    ImGuiWindow* stand = ImGui::FindWindowByName("InspectorStandIn");
    ASSERT_NE(stand, nullptr);
    // The id is computed from the window the button is drawn in, so it matches only while the
    // button is drawn directly in that window.
    const ImGuiID button = stand->GetID("Add component");
    // The button moves down as sections are added: found again each time.
    const auto findButton = [&] {
        // Moves the pointer down a column 20 pixels inside the panel, in steps of 6, until the
        // button reports being under it. The step must stay smaller than the button's height. (-1,
        // -1) means it was not found.
        for (float y = 0; y < 900; y += 6)
        {
            ui->moveMouse(ImVec2(880, y));
            frame();
            if (GImGui->HoveredId == button)
                return ImVec2(880, y);
        }
        return ImVec2(-1, -1);
    };
    // The popup's second entry: "Light" while the object has none, then "Camera" (a light is offered once).
    const auto chooseSecond = [&] {
        ui->advanceTime(1.0f, draw());
        const ImVec2 at = findButton();
        ASSERT_GE(at.x, 0.0f);
        ui->click(at, draw());
        // Gives the popup two frames to open and take its size before its position is read.
        frame();
        frame();
        ImGuiWindow* popup = GImGui->OpenPopupStack.empty() ? nullptr : GImGui->OpenPopupStack.back().Window;
        ASSERT_NE(popup, nullptr);
        const float pitch = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
        // Entries are one pitch apart, so 1.5 pitches below the padding is the middle of the
        // second one.
        ui->click(ImVec2(popup->Pos.x + 20.0f, popup->Pos.y + ImGui::GetStyle().WindowPadding.y + pitch * 1.5f),
                  draw());
    };
    chooseSecond();
    ASSERT_EQ(crate.lights.size(), 1u);
    EXPECT_EQ(crate.lights[0].index, 6) << "one more than the largest number";
    EXPECT_TRUE(crate.lights[0].enabled);
    frame();
    EXPECT_FALSE(draft->changed) << "the window took the snapshot once nothing was active";
    EXPECT_EQ(draft->history.size(), 2u);
    chooseSecond();
    EXPECT_EQ(draft->scene.gameObjects[0].lights.size(), 1u) << "no second light";
    EXPECT_EQ(draft->scene.gameObjects[0].cameras.size(), 1u);
    // One more than the light's 6: the numbers run through all kinds of component, not per kind.
    EXPECT_EQ(draft->scene.gameObjects[0].cameras[0].index, 7);
    frame();
    draft->stepHistory(-1);
    EXPECT_TRUE(draft->scene.gameObjects[0].cameras.empty()) << "each addition one undoable edit";
    EXPECT_EQ(draft->scene.gameObjects[0].lights.size(), 1u);
}

TEST_F(PrefabWindowTest, TheMainWindowsUndoGoesToTheFocusedDraft)
{
    auto draft = GX::PrefabEditorWindow::currentDraft();
    ASSERT_NE(draft, nullptr);
    draft->scene.gameObjects[2].name = "Renamed";
    draft->changed = true;
    // The focus is set by hand because no frame is drawn here that would work it out.
    draft->windowFocused = true;
    EXPECT_TRUE(window->hooks.prefabEditorFocused());
    // The edit is still pending when this is called, so the draft first takes a snapshot of it.
    // That is what the redo afterwards goes back to.
    window->onUndo();
    EXPECT_EQ(draft->scene.gameObjects[2].name, "Side");
    window->onRedo();
    EXPECT_EQ(draft->scene.gameObjects[2].name, "Renamed");
    draft->windowFocused = false;
    EXPECT_FALSE(window->hooks.prefabEditorFocused());
}

// ---- The preview

TEST(PrefabPreview, ProjectionFailsAtOrBelowAThousandthOfWAndMapsYDownwards)
{
    // The rectangle is x, y, width and height, not two corners.
    const glm::vec4 rect(100.0f, 50.0f, 400.0f, 200.0f);
    struct Case
    {
        glm::vec4 clip;  // what the matrix makes of the origin
        bool ok;
        glm::vec2 screen;
    };
    // Clip x and y are divided by w and stretched over the rectangle, with y turned over. In the
    // third row x is -0.5 / 2 = -0.25, so 100 + 0.375 * 400 = 250, and y is -1 / 2 = -0.5, so 50 +
    // 0.75 * 200 = 200. The w of 0.001 fails and 0.0011 passes, which fixes the limit itself as
    // refused.
    const std::vector<Case> cases = {
        {{0.0f, 0.0f, 0.5f, 1.0f}, true, {300.0f, 150.0f}},
        {{1.0f, 1.0f, 0.5f, 1.0f}, true, {500.0f, 50.0f}},
        {{-0.5f, -1.0f, 0.5f, 2.0f}, true, {250.0f, 200.0f}},
        {{0.0f, 0.0f, 0.0f, 0.001f}, false, {}},
        {{0.0f, 0.0f, 0.0f, -1.0f}, false, {}},
        {{0.0f, 0.0f, 0.0f, 0.0011f}, true, {300.0f, 150.0f}},
    };
    for (const Case& c : cases)
    {
        glm::mat4 matrix(0.0f);
        matrix[3] = c.clip;  // the origin's image is the last column
        glm::vec2 screen(-1.0f);
        EXPECT_EQ(GX::projectToScreen(matrix, glm::vec3(0.0f), rect, screen), c.ok) << c.clip.w;
        if (c.ok)
            EXPECT_TRUE(glm::all(glm::lessThan(glm::abs(screen - c.screen), glm::vec2(1e-3f))))
                << screen.x << ", " << screen.y;
    }
}

namespace
{
    // Adds a real model with one imported mesh and a saved material to the project, so the preview
    // has something it can resolve beside names that lead nowhere.
    class PrefabPreviewTest : public PrefabFileTest
    {
    protected:
        void SetUp() override
        {
            PrefabFileTest::SetUp();
            const fs::path box = "/usr/share/assimp/models/OBJ/box.obj";
            if (!fs::exists(box))
                GTEST_SKIP() << "assimp-testmodels is not installed";
            fs::create_directories(fs::path(assets) / "Models");
            fs::copy_file(box, fs::path(assets) / "Models" / "box.obj");
            const std::vector<GX::ModelMeshEntry> meshes = GX::getModelMeshes(assets, "Models/box.obj");
            ASSERT_FALSE(meshes.empty());
            // The name is also the path of the cached mesh below the library folder, which a later
            // test uses to delete that cache.
            meshName = meshes[0].mesh->getName();
            fs::create_directories(fs::path(assets) / "Materials");
            GX::Material* rock = GX::Material::create(assets, "Materials/Rock.material");
            rock->load();
            rock->save();
            // Only the file on disk is needed; the preview loads the material by its path.
            delete rock;
        }

        // The first material exists and the second does not, so each drawn renderer covers both a
        // found and a missing one.
        GX::SMeshRenderer renderer(const std::string& mesh) const
        {
            GX::SMeshRenderer r;
            r.meshName = mesh;
            r.meshSourceFile = "Models/box.obj";
            r.materialNames = {"Materials/Rock.material", "Materials/Missing.material"};
            return r;
        }

        // Crate (root, a box) at (1, 2, 3); Lid disabled, with a box and a decal; Nail below the Lid with a box;
        // Side with an empty mesh path; Bad with a mesh name that climbs out of the library.
        GX::SScene previewScene() const
        {
            GX::SScene scene = crateScene();
            auto& o = scene.gameObjects;
            o[0].meshRenderers.push_back(renderer(meshName));
            o[1].enabled = false;
            o[1].meshRenderers.push_back(renderer(meshName));
            o[1].decalRenderers.emplace_back();
            o[3].meshRenderers.push_back(renderer(meshName));
            o[2].meshRenderers.push_back(renderer(""));
            o.push_back(makeObject("Bad", "d", "r", glm::vec3(-3, 2, 3), glm::vec3(2.0f)));
            o.back().meshRenderers.push_back(renderer("../../evil.mesh"));
            return scene;
        }

        std::string meshName;
    };
}

TEST_F(PrefabPreviewTest, EnabledRenderersOfEnabledBranchesAreDrawnAndEveryObjectCountsForTheBounds)
{
    // Two distinct defaults: the plain one draws the missing-shader colour, the deferred one the standard look.
    GX::Material* const plain = GX::Renderer::defaultMaterial;
    GX::Material* const deferred = GX::Renderer::defaultDeferredMaterial;
    const std::unique_ptr<GX::Material> plainStandIn(GX::Material::create("system/test/1/", "DefaultMaterial"));
    const std::unique_ptr<GX::Material> standardStandIn(GX::Material::create("system/test/2/", "DefaultMaterial"));
    GX::Renderer::defaultMaterial = plainStandIn.get();
    GX::Renderer::defaultDeferredMaterial = standardStandIn.get();
    GX::Material* const standard = standardStandIn.get();
    auto draft = draftOf(previewScene());
    draft->buildPreview();
    GX::Renderer::defaultMaterial = plain;
    GX::Renderer::defaultDeferredMaterial = deferred;
    ASSERT_NE(draft->preview, nullptr);
    EXPECT_FALSE(draft->previewDirty);
    EXPECT_FALSE(draft->frameRequest);
    // Only the root's box: the lid is disabled, the nail below it hidden, the side has no mesh, the bad name refused.
    ASSERT_EQ(draft->preview->previewEntries.size(), 1u);
    EXPECT_EQ(draft->preview->previewEntries[0].world, GX::objectMatrix(draft->scene.gameObjects[0]));
    ASSERT_EQ(draft->preview->previewEntries[0].materials.size(), 2u);
    ASSERT_NE(draft->preview->previewEntries[0].materials[0], nullptr);
    EXPECT_EQ(draft->preview->previewEntries[0].materials[0]->getName(), "Materials/Rock.material");
    EXPECT_EQ(draft->preview->previewEntries[0].materials[1], standard)
        << "a material found nowhere is the renderer's standard deferred default";
    EXPECT_TRUE(draft->decalTextures.empty()) << "the lid's decal is hidden with it";
    // The pivot is the first root's position.
    EXPECT_TRUE(near(draft->preview->orbitTarget, glm::vec3(1, 2, 3)));
    bool refused = false;
    for (const auto& line : log)
        refused = refused || line.text.find("../../evil.mesh") != std::string::npos;
    EXPECT_TRUE(refused) << "the climbing name is logged";

    // The lid enabled: its box, the nail's and the decal (no material: no texture) join.
    draft->scene.gameObjects[1].enabled = true;
    draft->buildPreview();
    // The crate, the lid and the nail. Enabling the lid brings back the branch below it as well.
    EXPECT_EQ(draft->preview->previewEntries.size(), 3u);
    ASSERT_EQ(draft->decalTextures.size(), 1u);
    // Each entry pairs an object's index with its texture; 1 is the lid. The decal is listed even
    // without a texture, so it can still be marked in the view.
    EXPECT_EQ(draft->decalTextures[0].first, 1u);
    EXPECT_EQ(draft->decalTextures[0].second, nullptr);

    // A mesh cache deleted since is imported again from the model.
    GX::Asset::unloadAll();
    // The loaded assets, the cached file and the old preview are all dropped, so the meshes can
    // only come from importing the model again.
    fs::remove(fs::path(project->libraryFolder) / meshName);
    draft->preview.reset();
    draft->buildPreview();
    EXPECT_TRUE(fs::exists(fs::path(project->libraryFolder) / meshName));
    EXPECT_EQ(draft->preview->previewEntries.size(), 3u);
}

// The cube's mesh is not in the library, and here it is reported, not imported. The problem
// appears in the status only: the draft stays clean and keeps the mesh name, so saving would not
// lose it.
TEST_F(PrefabPreviewTest, AMissingPrimitiveCacheSetsTheStatusAndLeavesThePrefabAsItIs)
{
    GX::SScene scene = crateScene();
    scene.gameObjects[0].meshRenderers.push_back(renderer("Primitives/UnitScaleV1/Cube.mesh"));
    auto draft = draftOf(scene);
    draft->buildPreview();
    EXPECT_EQ(draft->status, "Primitive preview cache is missing; prefab data is preserved.");
    EXPECT_TRUE(draft->preview->previewEntries.empty());
    EXPECT_FALSE(draft->isDirty());
    EXPECT_EQ(draft->scene.gameObjects[0].meshRenderers[0].meshName, "Primitives/UnitScaleV1/Cube.mesh");
    // Nothing to draw: the framing is the objects' own bounds, the full diagonal of their unit boxes
    // ((0.5, 1.5, 2.5) to (2.5, 4.5, 3.5)), around the root.
    EXPECT_NEAR(draft->preview->radius, std::sqrt(14.0f), 1e-4f);
    EXPECT_TRUE(near(draft->preview->orbitTarget, glm::vec3(1, 2, 3)));
}

namespace
{
    // The overlay in a window of the harness, looking down -z at the origin from (0, 0, 10), y up.
    struct OverlayView
    {
        glm::mat4 view = glm::lookAtRH(glm::vec3(0, 6, 10), glm::vec3(0.0f), glm::vec3(0, 1, 0));
        // The aspect ratio must match w and h below, or projected points would not fall where the
        // overlay draws them.
        glm::mat4 projection = glm::perspectiveRH_ZO(glm::radians(60.0f), 600.0f / 400.0f, 0.1f, 100.0f);
        float x = 50.0f, y = 60.0f, w = 600.0f, h = 400.0f;

        void draw(GX::Draft& draft) const
        {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(800, 600));
            // The window must not react to the mouse itself, or dragging the gizmo could move the
            // window instead.
            ImGui::Begin("Overlay", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoInputs);
            draft.drawViewportOverlay(view, projection, glm::mat4(1.0f), x, y, w, h);
            ImGui::End();
        }
        // Gives (0, 0) for a point that cannot be projected, so it is meant for points in front of
        // the camera.
        glm::vec2 screenOf(const glm::vec3& point) const
        {
            glm::vec2 s(0.0f);
            GX::projectToScreen(projection * view, point, glm::vec4(x, y, w, h), s);
            return s;
        }
    };

    // Counts the vertices of exactly this colour in the window's last frame, which must have been
    // drawn already. It shows whether something was drawn without comparing pixels.
    int verticesOfColour(ImU32 colour)
    {
        int n = 0;
        ImGuiWindow* window = ImGui::FindWindowByName("Overlay");
        for (const ImDrawVert& v : window->DrawList->VtxBuffer)
            n += v.col == colour;
        return n;
    }
}

TEST_F(PrefabPreviewTest, DecalsAreGreySquaresWithABlueOutlineAndNoneBehindTheCamera)
{
    GX::SScene scene = crateScene();
    scene.gameObjects[0].position = glm::vec3(0.0f);
    scene.gameObjects[0].decalRenderers.emplace_back();
    auto draft = draftOf(scene);
    // An index past the last object selects nothing, so the gizmo adds no vertices of its own to
    // the counts.
    draft->selectedIndex = scene.gameObjects.size();  // no gizmo
    draft->buildPreview();
    NorvaEditorTest::UiHarness ui(800, 600);
    OverlayView overlay;
    ui.frame([&] { overlay.draw(*draft); });
    // Four corners are the least a filled square can have; the drawing may add more, so the check
    // is not for an exact number.
    EXPECT_GE(verticesOfColour(IM_COL32(125, 125, 125, 255)), 4) << "the outer square, filled";
    EXPECT_GE(verticesOfColour(IM_COL32(70, 170, 240, 255)), 4) << "the inner square's outline";

    // Behind the camera: nothing.
    draft->scene.gameObjects[0].position = glm::vec3(0, 6, 20);
    // The camera is at z = 10 looking towards the origin, so a decal at z = 20 is behind it.
    // Without the test on w it would be mirrored back into the view.
    ui.frame([&] { overlay.draw(*draft); });
    EXPECT_EQ(verticesOfColour(IM_COL32(125, 125, 125, 255)), 0);
    EXPECT_EQ(verticesOfColour(IM_COL32(70, 170, 240, 255)), 0);
}

TEST_F(PrefabPreviewTest, DraggingTheGizmoArrowMovesTheSelectedObjectWithItsSubtree)
{
    GX::SScene scene = crateScene();
    // Afterwards the lid is at (0, 1, 0) and the nail at (0, 2, 0), so their x values start at 0.
    for (GX::SGameObject& o : scene.gameObjects)
        o.position = o.position.getValue() - glm::vec3(1, 2, 3);  // the crate at the origin
    auto draft = draftOf(scene);
    draft->selectedIndex = 1;  // the lid, with the nail below it
    draft->buildPreview();
    NorvaEditorTest::UiHarness ui(800, 600);
    OverlayView overlay;
    // The gizmo needs its own start of frame before the overlay in every frame, as it follows a
    // drag from one frame to the next.
    const auto draw = [&] {
        gizmo::BeginFrame();
        overlay.draw(*draft);
    };
    ui.frame(draw);

    // A point on the lid's x arrow, found by the gizmo's own hit test along the projected axis.
    gizmo::View view;
    // The same camera and rectangle as the overlay's, since the hit test is right only for the
    // view that is drawn.
    view.view = overlay.view;
    view.projection = overlay.projection;
    view.rect = glm::vec4(overlay.x, overlay.y, overlay.w, overlay.h);
    const glm::mat4 lid = GX::objectMatrix(draft->scene.gameObjects[1]);
    // Two points one unit apart along the lid's x axis give the direction of the arrow on the
    // screen.
    const glm::vec2 from = overlay.screenOf(glm::vec3(0, 1, 0)), along = overlay.screenOf(glm::vec3(1, 1, 0));
    glm::vec2 grip(-1.0f);
    // Walks along that direction in steps of a twentieth of a unit and stops at the first point on
    // the arrow. Very near the centre another handle may be hit, so the start itself is not used.
    for (float t = 0.05f; t < 3.0f && grip.x < 0.0f; t += 0.05f)
    {
        const glm::vec2 p = from + (along - from) * t;
        if (gizmo::HitTest(view, lid, gizmo::TRANSLATE, gizmo::LOCAL, p) == gizmo::Handle::AxisX)
            grip = p;
    }
    ASSERT_GE(grip.x, 0.0f) << "the x arrow is on the screen";
    const glm::vec3 crate = position(draft->scene.gameObjects[0]);
    const glm::vec3 nail = position(draft->scene.gameObjects[3]);
    // Cleared so that the check at the end can only pass if the drag set it.
    draft->previewDirty = false;
    // The last argument keeps the button down at the end, so the state in the middle of a drag can
    // be checked before the release.
    ui.drag(ImVec2(grip.x, grip.y), ImVec2(grip.x + 60.0f, grip.y), 6, draw, false);
    EXPECT_TRUE(gizmo::IsUsing()) << "held: the window's snapshot rule waits";
    ui.releaseButton();
    ui.frame(draw);
    // The lid started at x = 0, so its position is also the distance it moved. The nail must have
    // gone the same way.
    const float moved = position(draft->scene.gameObjects[1]).x;
    EXPECT_GT(moved, 0.2f) << "the lid moved along x";
    EXPECT_NEAR(position(draft->scene.gameObjects[3]).x - nail.x, moved, 1e-3f) << "the nail with it";
    EXPECT_TRUE(near(position(draft->scene.gameObjects[0]), crate)) << "the crate stays";
    // The height stays at 1, so the arrow moved the lid along its own axis only.
    EXPECT_NEAR(position(draft->scene.gameObjects[1]).y, 1.0f, 1e-4f);
    EXPECT_TRUE(draft->previewDirty);
    EXPECT_TRUE(draft->changed);
}
