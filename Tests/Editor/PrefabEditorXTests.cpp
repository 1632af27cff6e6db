// The prefab editor in the real Editor on a copy of the Showcase sample with a
// prefab made from Debian's assimp-testmodels BoxTextured.glb, under an X
// server of its own, driven through the server's pointer and keys: the model
// inspector's "Edit prefab" opens the window as a tab of the leaf holding the
// scene view, its preview shows the textured box with the gizmo, a drag of the
// gizmo's x arrow moves the box, Ctrl+Z and Ctrl+Y step the draft and Ctrl+S
// writes the file; temporary files killed saves left go when the project
// opens, never listed. The screenshots stay in <temp>/norva-editor-x-shots/.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cmath>
#include <set>
#include <string>

#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Import/ModelImporter.h"
#include "InspectorXSession.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/SGameObject.h"
#include "Serialization/Scene.h"
#include "ShowcaseCopy.h"

namespace fs = std::filesystem;
using testsupport::ScreenRect;
using testsupport::UiSnapshot;

namespace
{
    const char* const boxModel = "/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";

    // The sample with Models/BoxTextured.glb and Prefabs/Box.prefab made from it (its mesh caches in Library).
    bool boxProject(const fs::path& to, std::string& error)
    {
        if (!testsupport::copyShowcase(to, NORVA_TEST_SOURCE_DIR, [](GX::SScene&) { return true; }))
            return error = "the sample cannot be copied", false;
        fs::create_directories(to / "Assets" / "Models");
        fs::create_directories(to / "Assets" / "Prefabs");
        fs::create_directories(to / "Library");
        fs::copy_file(boxModel, to / "Assets" / "Models" / "BoxTextured.glb");
        GX::Engine& engine = *GX::Engine::getSingleton();
        const std::string assets = engine.assetsPath, library = engine.libraryPath, builtin = engine.builtinResourcesPath;
        engine.assetsPath = (to / "Assets").string() + "/";
        engine.libraryPath = (to / "Library").string() + "/";
        // The model's materials get the standard shader from the built-in resources.
        engine.builtinResourcesPath = std::string(NORVA_TEST_SOURCE_DIR) + "/BuiltinResources/";
        GX::GameObject* box = GX::instantiateModel(engine.assetsPath, "Models/BoxTextured.glb");
        const bool saved = box && GX::Scene::savePrefab(engine.assetsPath, "Prefabs/Box.prefab", box);
        engine.clear();
        engine.assetsPath = assets;
        engine.libraryPath = library;
        engine.builtinResourcesPath = builtin;
        if (!saved)
            error = "the prefab cannot be made";
        return saved;
    }

    GX::SScene readPrefab(const fs::path& file)
    {
        GX::SScene scene;
        std::ifstream in(file, std::ios::binary);
        GX::BinarySerializer().deserialize(in, &scene, "Prefab");
        return scene;
    }

    std::string windowsOf(const UiSnapshot& ui)
    {
        std::string text;
        for (const auto& [name, rect] : ui.windows)
            text += name + " " + std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
                    std::to_string(rect.width) + "x" + std::to_string(rect.height) + "\n";
        return text;
    }

    // The window (Dear ImGui keeps the name it was made with) and its title as it is now.
    const std::string prefabWindow = "Prefab: Prefabs/Box.prefab###PrefabEditor";
    const std::string dirtyTitle = "Prefab: Prefabs/Box.prefab *###PrefabEditor";
    bool titled(const UiSnapshot& s, const std::string& title) { return s.value("prefabEditorTitle") == title; }
}

TEST(PrefabEditorThroughX, EditPrefabOpensADockedWindowWhoseGizmoMovesTheBoxAndCtrlSWritesIt)
{
    if (!fs::exists(boxModel))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    const fs::path source = fs::temp_directory_path() / ("norva-prefab-x-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(boxProject(source, error)) << error;
    const GX::SScene made = readPrefab(source / "Assets" / "Prefabs" / "Box.prefab");
    ASSERT_FALSE(made.gameObjects.empty());
    const float startX = made.gameObjects[0].position.getValue().x;
    const float startZ = made.gameObjects[0].position.getValue().z;

    testsupport::InspectorSession editor;
    const std::string failure = editor.openCopy(source);
    if (!failure.empty() && editor.lacksTools())
        GTEST_SKIP() << failure;
    ASSERT_TRUE(failure.empty()) << failure;
    const fs::path project = editor.projectFolder();

    // The prefab picked in the asset browser: the model inspector's outline with "Edit prefab".
    editor.click(editor.ui().item("Assets/folder/Prefabs").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Assets/item/Prefabs/Box.prefab").valid(); }));
    editor.click(editor.ui().item("Assets/item/Prefabs/Box.prefab").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Edit prefab").valid(); }))
        << windowsOf(editor.ui());
    const ScreenRect sceneBefore = editor.ui().window("Scene");
    editor.click(editor.ui().item("Inspector/Edit prefab").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.window(prefabWindow).valid(); }))
        << windowsOf(editor.ui());
    UiSnapshot ui = editor.waitFrames(3);
    editor.screenshotNamed("prefab-1-opened");
    // The preview looks along +x at first: the z arrow runs across the image.
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Prefab/z arrow").valid(); }))
        << "the gizmo is drawn over the preview";
    ui = editor.waitFrames(2);
    // A tab of the scene view's leaf: the same place, the scene view hidden behind it.
    const ScreenRect window = ui.window(prefabWindow);
    EXPECT_NEAR(window.x, sceneBefore.x, 2);
    EXPECT_NEAR(window.y, sceneBefore.y, 2);
    EXPECT_NEAR(window.width, sceneBefore.width, 2);
    EXPECT_FALSE(ui.window("Scene").valid());

    // The gizmo's z arrow dragged along itself: the box moves, the title gets its mark.
    const ScreenRect grip = ui.item("Prefab/z arrow");
    editor.drag(grip.centre(), ImVec2(grip.centre().x + 80.0f, grip.centre().y), 8);
    editor.waitFrames(3);
    editor.screenshotNamed("prefab-2-moved");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return titled(s, dirtyTitle); })) << windowsOf(editor.ui());

    // Ctrl+Z takes the move back (clean again), Ctrl+Y brings it back, Ctrl+S writes it.
    const ImVec2 inside(float(window.x + window.width / 2), float(window.y + 60));
    editor.moveTo(inside);
    editor.key("ctrl+z");
    EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) { return titled(s, prefabWindow); })) << "undone";
    editor.key("ctrl+y");
    EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) { return titled(s, dirtyTitle); })) << "redone";
    editor.key("ctrl+s");
    EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) { return titled(s, prefabWindow); })) << "saved";
    const GX::SScene saved = readPrefab(project / "Assets" / "Prefabs" / "Box.prefab");
    ASSERT_EQ(saved.gameObjects.size(), made.gameObjects.size());
    EXPECT_GT(std::abs(saved.gameObjects[0].position.getValue().z - startZ), 0.05f) << "the saved box moved along z";
    EXPECT_NEAR(saved.gameObjects[0].position.getValue().x, startX, 1e-3f);
    editor.screenshotNamed("prefab-3-saved");
    EXPECT_TRUE(editor.programRunning()) << editor.output();
}

namespace
{
    // Every file and folder under the folder, relative to it.
    std::set<std::string> listing(const fs::path& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            names.insert(fs::relative(entry.path(), folder).generic_string());
        return names;
    }

    std::string joined(const std::set<std::string>& names)
    {
        std::string text;
        for (const std::string& name : names)
            text += "  " + name + "\n";
        return text;
    }
}

// A cube from Create Object dragged from the hierarchy onto a folder of the
// asset browser becomes a prefab; opening it in the prefab editor, moving it
// and saving it adds nothing to Assets but that prefab.
TEST(PrefabEditorThroughX, APrefabOfANewCubeOpenedEditedAndSavedAddsNothingToAssetsButItself)
{
    const fs::path source = fs::temp_directory_path() / ("norva-prefab-cube-x-" + std::to_string(getpid()));
    ASSERT_TRUE(testsupport::copyShowcase(source, NORVA_TEST_SOURCE_DIR, [](GX::SScene&) { return true; }));
    fs::create_directories(source / "Assets" / "Prefabs");
    testsupport::InspectorSession editor;
    const std::string failure = editor.openCopy(source);
    if (!failure.empty() && editor.lacksTools())
        GTEST_SKIP() << failure;
    ASSERT_TRUE(failure.empty()) << failure;
    const fs::path assets = editor.projectFolder() / "Assets";

    ASSERT_TRUE(editor.choose({"Create Object", "Primitives", "Cube"}));
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.value("selection") == "Cube"; }));
    UiSnapshot ui = editor.waitFrames(3);

    // The new cube's row (the lowest "Cube" row) dragged onto the folder "Prefabs".
    ScreenRect row;
    for (const auto& [name, rect] : ui.items)
        if (name.rfind("Hierarchy/", 0) == 0 && name.find("Cube") != std::string::npos && rect.y > row.y)
            row = rect;
    ASSERT_TRUE(row.valid()) << windowsOf(ui);
    const ScreenRect folder = ui.item("Assets/folder/Prefabs");
    ASSERT_TRUE(folder.valid());
    editor.drag(row.centre(), folder.centre(), 12);
    const fs::path prefab = assets / "Prefabs" / "Cube.prefab";
    ASSERT_TRUE(editor.waitFor([&](const UiSnapshot&) { return fs::exists(prefab); }));
    editor.waitFrames(3);
    const std::set<std::string> before = listing(assets);

    // Picked in the asset browser, opened, moved by its gizmo, saved.
    editor.click(editor.ui().item("Assets/folder/Prefabs").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Assets/item/Prefabs/Cube.prefab").valid(); }));
    editor.click(editor.ui().item("Assets/item/Prefabs/Cube.prefab").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Edit prefab").valid(); }));
    editor.waitFrames(3);
    editor.click(editor.ui().item("Inspector/Edit prefab").centre());
    const std::string window = "Prefab: Prefabs/Cube.prefab###PrefabEditor";
    ASSERT_TRUE(editor.waitFor([&](const UiSnapshot& s) { return s.window(window).valid(); })) << windowsOf(editor.ui());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Prefab/z arrow").valid(); }));
    const ScreenRect grip = editor.waitFrames(2).item("Prefab/z arrow");
    editor.drag(grip.centre(), ImVec2(grip.centre().x + 80.0f, grip.centre().y), 8);
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) {
        return s.value("prefabEditorTitle") == "Prefab: Prefabs/Cube.prefab *###PrefabEditor";
    }));
    const std::string savedBytes = [&] {
        std::ifstream in(prefab, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const ScreenRect shown = editor.ui().window(window);
    editor.moveTo(ImVec2(float(shown.x + shown.width / 2), float(shown.y + 60)));
    editor.key("ctrl+s");
    ASSERT_TRUE(editor.waitFor([&](const UiSnapshot& s) { return s.value("prefabEditorTitle") == window; }));
    editor.waitFrames(3);
    const NorvaEditorTest::Image shot = editor.screenshotNamed("prefab-cube-saved");
    // The cube in the standard default material, not the missing-shader magenta.
    int magenta = 0;
    for (int y = shown.y; y < shown.y + shown.height; ++y)
        for (int x = shown.x; x < shown.x + shown.width; ++x)
        {
            const ImVec4 c = shot.at(x, y);
            magenta += c.x > 0.8f && c.y < 0.3f && c.z > 0.8f;
        }
    EXPECT_LT(magenta, 40) << "magenta pixels in the prefab preview";

    const std::set<std::string> after = listing(assets);
    EXPECT_EQ(after, before) << "before:\n" << joined(before) << "after:\n" << joined(after);
    std::ifstream in(prefab, std::ios::binary);
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(in), {}), savedBytes) << "the prefab was saved";
    EXPECT_TRUE(editor.programRunning()) << editor.output();
}

// Temporary files that killed prefab saves left beside the prefab (a cut copy
// of the new bytes each) are gone once the project opens, the asset browser
// never lists them, the prefab stays as it was; one left while the project is
// open goes when the prefab opens.
TEST(PrefabEditorThroughX, TemporariesOfKilledSavesAreGoneAndUnlistedOnceTheProjectOpens)
{
    if (!fs::exists(boxModel))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    const fs::path source = fs::temp_directory_path() / ("norva-prefab-temp-x-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(boxProject(source, error)) << error;
    auto bytesOf = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string prefabBytes = bytesOf(source / "Assets" / "Prefabs" / "Box.prefab");
    ASSERT_GT(prefabBytes.size(), 100u);
    const std::vector<std::string> killed = {"Box.prefab.editing-3f2a9c4e-1b7d-4e08-9a65-0c4d2f81b3e7.tmp",
                                             "Box.prefab.editing-a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d.tmp"};
    for (std::size_t i = 0; i < killed.size(); ++i)
        std::ofstream(source / "Assets" / "Prefabs" / killed[i], std::ios::binary)
            << prefabBytes.substr(0, prefabBytes.size() / (i + 2));
    const std::string notOurs = "Box.prefab.editing-notes.tmp";
    std::ofstream(source / "Assets" / "Prefabs" / notOurs) << "a file of the user's";

    testsupport::InspectorSession editor;
    const std::string failure = editor.openCopy(source);
    if (!failure.empty() && editor.lacksTools())
        GTEST_SKIP() << failure;
    ASSERT_TRUE(failure.empty()) << failure;
    const fs::path prefabs = editor.projectFolder() / "Assets" / "Prefabs";
    for (const std::string& name : killed)
        EXPECT_FALSE(fs::exists(prefabs / name)) << name;
    EXPECT_TRUE(fs::exists(prefabs / notOurs));
    EXPECT_EQ(bytesOf(prefabs / "Box.prefab"), prefabBytes) << "the prefab whole, as it was";

    editor.click(editor.ui().item("Assets/folder/Prefabs").centre());
    ASSERT_TRUE(editor.waitFor([&](const UiSnapshot& s) {
        return s.item("Assets/item/Prefabs/Box.prefab").valid() && s.item("Assets/item/Prefabs/" + notOurs).valid();
    })) << windowsOf(editor.ui());
    UiSnapshot ui = editor.waitFrames(2);
    editor.screenshotNamed("prefab-temporaries-listing");
    for (const auto& [name, rect] : ui.items)
        EXPECT_TRUE(name.find(".editing-") == std::string::npos || name.find(notOurs) != std::string::npos)
            << name << " is listed";

    // Left while the project is open (another program's killed save): gone when the prefab opens.
    const fs::path later = prefabs / "Box.prefab.editing-5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9.tmp";
    std::ofstream(later, std::ios::binary) << prefabBytes.substr(0, 10);
    editor.click(editor.ui().item("Assets/item/Prefabs/Box.prefab").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Edit prefab").valid(); }));
    editor.waitFrames(3);
    editor.click(editor.ui().item("Inspector/Edit prefab").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.window(prefabWindow).valid(); }))
        << windowsOf(editor.ui());
    EXPECT_FALSE(fs::exists(later));
    EXPECT_TRUE(editor.programRunning()) << editor.output();
}
