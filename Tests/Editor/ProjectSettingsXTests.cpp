// The Project Settings panel and the tags window in the real Editor on a copy
// of the Showcase sample, under an X server of its own, driven through the
// server's pointer and keys: the panel opened from the Window menu with its
// collision matrix, a box of the matrix clicked, a tag added in the tags
// window, and the Editor started again on the saved project; and a shader made
// from the asset browser's Create list. Checked on the
// interface report and the saved settings files; the screenshots stay in
// <temp>/norva-editor-x-shots/ for a person to look at.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "Core/ProjectSettings.h"
#include "InspectorXSession.h"
#include "Serialization/BinarySerializer.h"
#include "Settings/EditorSettings.h"

namespace fs = std::filesystem;
using testsupport::EditorSession;
using testsupport::UiSnapshot;

namespace
{
    constexpr const char* tagsWindow = "\xee\x80\x81 Tags###Tags";

    class SettingsSession : public testsupport::InspectorSession
    {
    public:
        // Clicks a marked item once it is drawn; false when it never is.
        bool clickItem(const std::string& name)
        {
            if (!waitFor([&](const UiSnapshot& ui) { return ui.item(name).valid(); }))
                return false;
            click(ui().item(name).centre());
            return true;
        }

        // Folds a group row of the panel by its arrow.
        bool fold(const std::string& row)
        {
            const std::string name = "Project Settings/" + row;
            if (!waitFor([&](const UiSnapshot& ui) { return ui.item(name).valid(); }))
                return false;
            const testsupport::ScreenRect r = ui().item(name);
            click(ImVec2(float(r.x) + 10.0f, r.centre().y));
            waitFrames(2);
            return true;
        }
    };

    bool skipWithoutX(const EditorSession& editor) { return editor.error().find("not installed") != std::string::npos; }

    bool readSettings(const fs::path& project, GX::ProjectSettings& settings)
    {
        try
        {
            GX::BinarySerializer::loadFile((project / "Settings/Engine.settings").string(), settings,
                                           GX::ProjectSettings::typeName);
            return true;
        }
        catch (const std::exception&)
        {
            return false;
        }
    }

    // A copy of the Showcase sample whose project has three layers more than "Default".
    fs::path sampleWithLayers()
    {
        const fs::path copy = fs::temp_directory_path() / "norva-project-settings-x-source";
        fs::remove_all(copy);
        fs::copy(std::string(NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase", copy, fs::copy_options::recursive);
        GX::ProjectSettings settings;
        if (!readSettings(copy, settings))
            return {};
        settings.layers = {"Water", "Enemies", "Props"};
        if (!GX::BinarySerializer::saveFile((copy / "Settings/Engine.settings").string(), settings,
                                            GX::ProjectSettings::typeName))
            return {};
        return copy;
    }
}

TEST(ProjectSettingsThroughX, MatrixBoxAndNewTagSurviveARestart)
{
    fs::path saved;
    int layerCount = 0;
    {
        const fs::path source = sampleWithLayers();
        ASSERT_FALSE(source.empty());
        SettingsSession editor;
        if (!editor.openOn(source))
        {
            if (skipWithoutX(editor))
                GTEST_SKIP() << editor.error();
            FAIL() << editor.error();
        }
        GX::ProjectSettings before;
        ASSERT_TRUE(readSettings(editor.projectFolder(), before));
        layerCount = int(before.layers.size()) + 1;
        ASSERT_EQ(layerCount, 4);
        ASSERT_TRUE(before.getLayerCollision(layerCount - 1, 0));

        ASSERT_TRUE(editor.choose({"Window", "Project Settings"})) << editor.output();
        ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Project Settings/Display").valid(); }));
        for (const char* group : {"Display", "Graphics", "Steam API"})
            ASSERT_TRUE(editor.fold(group)) << group;
        ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("layerMask_0_0").valid(); }))
            << "the matrix is drawn";
        UiSnapshot ui = editor.waitFrames(2);
        // The triangle: the first column as tall as the list, the last with one box.
        const int n = layerCount;
        EXPECT_TRUE(ui.item("layerMask_0_" + std::to_string(n - 1)).valid());
        EXPECT_FALSE(ui.item("layerMask_1_" + std::to_string(n - 1)).valid());
        EXPECT_TRUE(ui.item("layerMask_" + std::to_string(n - 1) + "_0").valid());
        EXPECT_EQ(ui.item("layerMask_1_0").x - ui.item("layerMask_0_0").x, 24);
        editor.screenshotNamed("project-settings-matrix");

        // The box of the last layer and "Default", cleared: both entries in the file at once.
        ASSERT_TRUE(editor.clickItem("layerMask_0_0"));
        GX::ProjectSettings after;
        EXPECT_TRUE(editor.waitFor([&](const UiSnapshot&) {
            return readSettings(editor.projectFolder(), after) && !after.getLayerCollision(n - 1, 0);
        }));
        EXPECT_FALSE(after.getLayerCollision(0, n - 1));
        editor.screenshotNamed("project-settings-matrix-cleared");

        // A tag added in the tags window.
        ASSERT_TRUE(editor.choose({"Window", "Tags"}));
        ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.window(tagsWindow).valid(); }));
        ASSERT_TRUE(editor.clickItem("Add tag"));
        ASSERT_TRUE(editor.clickItem("Edit tag/Name"));
        editor.type("Enemy");
        ASSERT_TRUE(editor.clickItem("Edit tag/Save"));
        const std::string id = std::to_string(before.tags.size() + 1);
        EXPECT_TRUE(editor.waitFor([&](const UiSnapshot& s) { return s.item("Rename " + id).valid(); }));
        EXPECT_TRUE(editor.waitFor([&](const UiSnapshot&) {
            return readSettings(editor.projectFolder(), after) && !after.tags.empty() && after.tags.back() == "Enemy";
        }));
        editor.waitFrames(2);
        editor.screenshotNamed("project-settings-tags");

        saved = editor.folder().parent_path() / "norva-project-settings-x-saved";
        fs::remove_all(saved);
        fs::copy(editor.projectFolder(), saved, fs::copy_options::recursive);
        editor.stopProgram();
        fs::remove_all(source);
    }

    SettingsSession again;
    ASSERT_TRUE(again.openOn(saved)) << again.error();
    GX::ProjectSettings read;
    ASSERT_TRUE(readSettings(again.projectFolder(), read));
    EXPECT_FALSE(read.getLayerCollision(layerCount - 1, 0));
    EXPECT_FALSE(read.getLayerCollision(0, layerCount - 1));
    ASSERT_FALSE(read.tags.empty());
    EXPECT_EQ(read.tags.back(), "Enemy");
    ASSERT_TRUE(again.choose({"Window", "Project Settings"}));
    for (const char* group : {"Display", "Graphics", "Steam API"})
        ASSERT_TRUE(again.fold(group)) << group;
    ASSERT_TRUE(again.waitFor([](const UiSnapshot& ui) { return ui.item("layerMask_0_0").valid(); }));
    again.waitFrames(2);
    again.screenshotNamed("project-settings-after-restart");
    again.stopProgram();
    fs::remove_all(saved);
}

TEST(ProjectSettingsThroughX, CreateListWritesAShaderNamedInTheDialog)
{
    SettingsSession editor;
    if (!editor.openOn(std::string(NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase"))
    {
        if (skipWithoutX(editor))
            GTEST_SKIP() << editor.error();
        FAIL() << editor.error();
    }
    ASSERT_TRUE(editor.clickItem("Assets/Create"));
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Create/Animation").valid(); }));
    UiSnapshot ui = editor.waitFrames(2);
    const char* entries[] = {"Create/Folder", "Create/C# Script", "Create/Material", "Create/Cubemap", "Create/Shader",
                             "Create/Animation"};
    for (std::size_t i = 1; i < std::size(entries); ++i)
        EXPECT_GT(ui.item(entries[i]).y, ui.item(entries[i - 1]).y) << entries[i];
    editor.screenshotNamed("assets-create-list");

    ASSERT_TRUE(editor.clickItem("Create/Shader"));
    ASSERT_TRUE(editor.clickItem("Asset name/Name"));
    editor.type("Water");
    ASSERT_TRUE(editor.clickItem("Asset name/Create / apply"));
    const fs::path file = editor.projectFolder() / "Assets/Water.shader";
    EXPECT_TRUE(editor.waitFor([&](const UiSnapshot&) { return fs::exists(file) && fs::file_size(file) == 663; }));
    EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Assets/item/Water.shader").valid(); }));
    editor.waitFrames(2);
    editor.screenshotNamed("assets-create-shader");
    editor.stopProgram();
}
