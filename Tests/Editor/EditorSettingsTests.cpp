/*
 * Checks how the editor's settings are stored and read back: defaults, a round trip, older
 * versions, the byte layout and failing loads and saves. The fixture puts its own settings object
 * in the global singleton, because the static load fills whatever the singleton points to. Tests
 * mostly save from a second object and then load, so a value seen in the fixture's object must
 * have come from the file. Log messages are captured, so both an expected error and an unexpected
 * one can be checked. Files live in a temporary folder that is removed after each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "CapturedLog.h"
#include "Core/IO.h"
#include "Serialization/BinarySerializer.h"
#include "Settings/EditorSettings.h"

#include <glm/glm.hpp>

namespace
{
    // Writes the record as an older version would have.
    class StoredAs : public GX::EditorSettings
    {
    public:
        explicit StoredAs(int v) : storedVersion(v) {}
        // Saving asks for the version through this virtual call, so the file carries the chosen
        // number while the fields come from the base class.
        int getVersion() override { return storedVersion; }
        int storedVersion;
    };

    // Reads the file in binary, so comparisons are exact. A file that cannot be opened gives an
    // empty string, not an error.
    std::string readBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    class EditorSettingsTest : public ::testing::Test, public testsupport::CapturedLog
    {
    protected:
        void SetUp() override
        {
            captureLog();
            folder = std::filesystem::temp_directory_path() / ("norva_settings_" + std::to_string(getpid()));
            // Clears what an earlier process with the same id may have left behind.
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            path = (folder / "Editor.settings").string();
            // The former singleton is kept and put back in TearDown, since `settings` dies with
            // the fixture and the global pointer would outlive it.
            previous = GX::EditorSettings::singleton;
            GX::EditorSettings::singleton = &settings;
        }
        void TearDown() override
        {
            GX::EditorSettings::singleton = previous;
            GX::Debug::clearListeners();
            // Restores the owner's rights first, because a folder without write permission cannot
            // be emptied.
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            std::filesystem::remove_all(folder);
        }

        std::filesystem::path folder;
        std::string path;
        GX::EditorSettings settings;
        GX::EditorSettings* previous = nullptr;
    };
}

TEST_F(EditorSettingsTest, DefaultsAndRoundTrip)
{
    EXPECT_TRUE(settings.lastScene.empty());
    EXPECT_EQ(settings.cameraPosition.getValue(), glm::vec3(0, 2, 0));
    EXPECT_EQ(settings.gizmoOperation, 1);
    EXPECT_EQ(settings.defaultLightmapSize, 256);
    EXPECT_FALSE(settings.openEmptyScene) << "a project reopens on its last scene";
    EXPECT_FLOAT_EQ(settings.selectionOutlineColor.getValue().y, 0.62f);

    // Written from a separate object while `settings` still holds the defaults, so the values
    // expected after the load can come from the file alone.
    GX::EditorSettings written;
    written.lastScene = "Scenes/Level.scene";
    written.openEmptyScene = true;
    written.cameraFieldOfView = 60;
    written.sceneView3Visible = true;
    written.assetBrowserVisible = true;
    written.tagFavoriteSets.resize(1);
    written.tagFavoriteSets[0].name = "Enemies";
    // Deliberately not in ascending order: the tags must come back as 3, 1 and not sorted.
    written.tagFavoriteSets[0].tags = {3, 1};
    ASSERT_TRUE(written.save(path));
    EXPECT_EQ(written.filePath, path);

    GX::EditorSettings::load(path);
    EXPECT_EQ(settings.filePath, path);
    EXPECT_EQ(settings.lastScene, "Scenes/Level.scene");
    EXPECT_TRUE(settings.openEmptyScene);
    EXPECT_EQ(settings.cameraFieldOfView, 60);
    EXPECT_TRUE(settings.sceneView3Visible);
    EXPECT_TRUE(settings.assetBrowserVisible);
    ASSERT_EQ(settings.tagFavoriteSets.size(), 1u);
    EXPECT_EQ(settings.tagFavoriteSets[0].tags, (std::vector<int32_t>{3, 1}));
    EXPECT_TRUE(log.empty());
}

// Fields later than the stored version keep their current values.
TEST_F(EditorSettingsTest, VersionGates)
{
    struct Case
    {
        int stored;
        bool view2, projectSettings, outlineRead, emptySceneRead, browserRead;
    };
    // Each version lets one more of the listed fields through: 1 the second scene view, 2 the
    // project settings window, 3 the outline, 4 the empty scene flag and 5 the asset browser. A
    // file of version 3 therefore gives the outline but not the last two.
    const Case cases[] = {{0, false, false, false, false, false}, {1, true, false, false, false, false},
                          {2, true, true, false, false, false},   {3, true, true, true, false, false},
                          {4, true, true, true, true, false},     {5, true, true, true, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        StoredAs old(c.stored);
        // These values differ from those expected when a field is not read, so the two cases can
        // be told apart.
        old.showGrid = false;
        old.assetsWindowVisible = true;
        old.sceneView2Visible = true;
        old.projectSettingsWindowVisible = true;
        old.selectionOutlineThickness = 7;
        old.openEmptyScene = true;
        old.assetBrowserVisible = true;
        ASSERT_TRUE(old.save(path));

        // Back to the defaults before each load. Fields that are not read keep their current
        // value, so a second scene view left visible by case 1 would hide a failed read in case 2.
        settings = GX::EditorSettings();
        GX::EditorSettings::singleton = &settings;
        GX::EditorSettings::load(path);
        EXPECT_FALSE(settings.showGrid);
        EXPECT_EQ(settings.sceneView2Visible, c.view2);
        EXPECT_EQ(settings.projectSettingsWindowVisible, c.projectSettings);
        // The thickness was saved as 7. Stored version 2 leaves the default of 3, and version 3
        // brings the 7.
        EXPECT_EQ(settings.selectionOutlineThickness, c.outlineRead ? 7.0f : 3.0f);
        EXPECT_EQ(settings.openEmptyScene, c.emptySceneRead);
        EXPECT_EQ(settings.assetBrowserVisible, c.browserRead);
        // Like the grid flag above, this field is read from version 0 on.
        EXPECT_TRUE(settings.assetsWindowVisible);
    }
}

TEST_F(EditorSettingsTest, WrongTypeAndMissingFileKeepDefaults)
{
    // A missing file is no error: nothing is logged, and the path is still taken over as the place
    // for these settings.
    GX::EditorSettings::load((folder / "none.settings").string());
    EXPECT_EQ(settings.filePath, (folder / "none.settings").string());
    EXPECT_TRUE(log.empty());

    GX::EditorSettings other;
    other.lastScene = "x.scene";
    // The same record saved under another type name. The load refuses it by that name, so
    // "x.scene" does not arrive, though the path is still set.
    ASSERT_TRUE(GX::BinarySerializer::saveFile(path, other, "Scene"));
    GX::EditorSettings::load(path);
    EXPECT_TRUE(logged("Editor settings load error: Incompatible data type", GX::Debug::Error));
    EXPECT_TRUE(settings.lastScene.empty());
    EXPECT_EQ(settings.filePath, path);

    // A file cut short keeps what was read before the end.
    GX::EditorSettings cut;
    cut.lastScene = "Scenes/A.scene";
    ASSERT_TRUE(cut.save(path));
    std::string bytes = readBytes(path);
    // Cuts 40 bytes off the end, which lies behind the scene's name. The temporary stream closes
    // at the end of this statement, so the short file is complete on disk before the load.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 40);
    // The earlier load logged an error with the same beginning, which would otherwise satisfy the
    // check below.
    log.clear();
    GX::EditorSettings::load(path);
    EXPECT_TRUE(loggedContaining("Editor settings load error: "));
    EXPECT_EQ(settings.lastScene, "Scenes/A.scene");
}

// Field 49 follows field 48 as count, entry version and name, state count and states; the sets end the record.
TEST_F(EditorSettingsTest, ListLayout)
{
    // An unusual number marks where the field lies, so the search below can find the list that
    // follows it.
    settings.defaultLightmapSize = 0x01020304;
    settings.propertyEditorStates.resize(1);
    settings.propertyEditorStates[0].editorName = "ObjectEditor";
    settings.propertyEditorStates[0].states.resize(3);
    settings.propertyEditorStates[0].states[1].expanded = false;
    settings.propertyEditorStates[0].states[1].path = "Transform";
    settings.tagFavoriteSets.resize(2);
    settings.tagFavoriteSets[0].tags = {2};
    settings.tagFavoriteSets[1].name = "B";
    settings.tagFavoriteSets[1].tags = {4, 5};
    const std::string bytes = GX::BinarySerializer::toBytes(settings, GX::EditorSettings::typeName);

    // Takes the four bytes as they lie in memory. A string is its length in this form and then its
    // characters, so "B" takes five bytes.
    auto i32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto str = [&](const std::string& s) { return i32(static_cast<int32_t>(s.size())) + s; };
    // After the marker come one entry, its version 0, its name and three states. Each state is a
    // version, one byte for expanded and a path. The first and third keep their defaults, with the
    // byte at 1; the second has 0 and "Transform".
    const std::string afterLightmap = i32(0x01020304) + i32(1) + i32(0) + str("ObjectEditor") + i32(3) + i32(0) +
                                      std::string(1, '\1') + str("") + i32(0) + std::string(1, '\0') +
                                      str("Transform") + i32(0) + std::string(1, '\1') + str("");
    EXPECT_NE(bytes.find(afterLightmap), std::string::npos);
    // Two sets, each with version, name, tag count and tags: the first holds the one tag 2, the
    // second is "B" with the two tags 4 and 5.
    const std::string tail = i32(2) + i32(0) + str("") + i32(1) + i32(2) + i32(0) + str("B") + i32(2) + i32(4) + i32(5);
    // Without this check a shorter record would make the unsigned subtraction below wrap around.
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

// A save that cannot be written: the old file and filePath stay, the error is logged.
TEST_F(EditorSettingsTest, FailedSaveKeepsOldFile)
{
    settings.lastScene = "old.scene";
    ASSERT_TRUE(settings.save(path));
    const std::string before = readBytes(path);
    settings.lastScene = "new.scene";
    // Two ways to fail: here the parent folder does not exist, and below the target is itself a
    // folder. Neither may change filePath, which still names the last file that was saved.
    EXPECT_FALSE(settings.save((folder / "missing" / "Editor.settings").string()));
    std::filesystem::create_directories(folder / "taken");
    EXPECT_FALSE(settings.save((folder / "taken").string()));
    EXPECT_EQ(settings.filePath, path);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_TRUE(loggedContaining("Editor settings save error: "));
}
