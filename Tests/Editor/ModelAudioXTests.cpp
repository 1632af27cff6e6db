// The animation, audio source and model inspectors in the real Editor on a
// copy of the Showcase sample with an animated object, a speaker and a model
// of Debian's assimp test models, under an X server of its own, driven through
// the server's pointer as a person drives it. Checked on the interface report;
// the screenshots stay in <temp>/norva-editor-x-shots/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Assets/MeshRecords.h"
#include "InspectorXSession.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/SProject.h"
#include "Serialization/SAnimation.h"
#include "Serialization/SAudioNavigation.h"
#include "Serialization/SGameObject.h"

namespace fs = std::filesystem;
using testsupport::UiSnapshot;

namespace
{
    const fs::path boxModel = "/usr/share/assimp/models/FBX/box.fbx";

    // The sample with a "Dancer" carrying two clip entries, a "Speaker" with a 3D audio source and
    // Models/Crate.fbx, in a folder of its own.
    bool makeProject(const fs::path& folder, std::string& error)
    {
        // Starts without the folder; files that a broken-off run left there would make the copies
        // below fail.
        fs::remove_all(folder);
        fs::copy(fs::path(NORVA_TEST_SOURCE_DIR) / "Samples/Showcase", folder, fs::copy_options::recursive);
        fs::create_directories(folder / "Assets/Models");
        fs::copy_file(boxModel, folder / "Assets/Models/Crate.fbx");
        const std::string scenePath = (folder / "Assets/Scenes/Showcase.scene").string();
        GX::SScene scene;
        GX::BinarySerializer::loadFile(scenePath, scene, "Scene");
        // A loaded scene can hold objects still encoded in deferredObjects. They are decoded and
        // put in front of those in gameObjects, and the encoded list is cleared so that saving
        // doesn't store them twice.
        if (!scene.deferredObjects.empty())
        {
            std::vector<GX::SGameObject> objects = scene.deferredObjects.decodeAll();
            objects.insert(objects.end(), scene.gameObjects.begin(), scene.gameObjects.end());
            scene.gameObjects = std::move(objects);
            scene.deferredObjects.clear();
        }
        GX::SGameObject dancer;
        dancer.name = "Dancer";
        dancer.uniqueName = "dancer-0001";
        GX::SAnimation animation;
        animation.index = 1;
        // Two entries in this order: the test expects Walk above Jump in the inspector.
        for (const char* name : {"Walk", "Jump"})
        {
            GX::SAnimationClipInfo clip;
            clip.name = name;
            clip.endFrame = 40;
            animation.animationClips.push_back(clip);
        }
        dancer.animations.push_back(animation);
        GX::SGameObject speaker;
        speaker.name = "Speaker";
        speaker.uniqueName = "speaker-0001";
        GX::SAudioSource source;
        source.index = 1;
        source.minDistance = 4.0f;
        speaker.audioSources.push_back(source);
        scene.gameObjects.push_back(dancer);
        scene.gameObjects.push_back(speaker);
        return GX::BinarySerializer::saveFile(scenePath, scene, "Scene", &error);
    }
}

TEST(ModelAndAudioInspectorsThroughX, AnAnimationASpeakerAndASelectedModelShowTheirRows)
{
    if (!fs::exists(boxModel))
        GTEST_SKIP() << "Assimp's test models are not installed";
    const fs::path source = fs::temp_directory_path() / "norva-model-audio-x-project";
    std::string error;
    ASSERT_TRUE(makeProject(source, error)) << error;

    testsupport::InspectorSession editor;
    // A failure to start is sorted by its text: something not installed skips the test, and other
    // errors fail it.
    if (!editor.openOn(source))
    {
        if (editor.error().find("not installed") != std::string::npos)
            GTEST_SKIP() << editor.error();
        FAIL() << editor.error();
    }

    ASSERT_TRUE(editor.select("Dancer", "Animation clips")) << editor.output();
    // The snapshot is taken again after each selection; `ui` keeps the layout of its own moment
    // and doesn't follow the screen.
    UiSnapshot ui = editor.waitFrames(3);
    // Rows are looked up under the panel's name, so "Walk" becomes "Inspector/Walk"; a row that
    // isn't shown gives an item whose valid() is false.
    for (const char* row : {"Animation", "Animation clips", "Walk", "Clip", "Name", "Speed", "Start frame", "End frame",
                            "Loop", "Preview", "Jump"})
        EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
    EXPECT_LT(ui.item("Inspector/Walk").y, ui.item("Inspector/Jump").y);
    editor.screenshotNamed("inspector-animation");

    ASSERT_TRUE(editor.select("Speaker", "Audio clip")) << editor.output();
    ui = editor.waitFrames(3);
    for (const char* row : {"AudioSource", "Audio clip", "Play on start", "Loop", "2D", "Pitch", "Volume",
                            "Min distance", "Max distance"})
        EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
    editor.screenshotNamed("inspector-audio-source");

    editor.click(editor.ui().item("Assets/folder/Models").centre());
    // The folder's contents may appear some frames after the click, so the item is waited for
    // before its position is used.
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Assets/item/Models/Crate.fbx").valid(); }))
        << editor.output();
    editor.click(editor.ui().item("Assets/item/Models/Crate.fbx").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Scale factor").valid(); }))
        << editor.output();
    ui = editor.waitFrames(5);
    for (const char* row : {"Scale factor", "Optimize meshes", "Generate lightmap UVs", "Normals", "LOD"})
        EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
    EXPECT_FALSE(ui.item("Inspector/Max smoothing angle").valid()) << "normals are imported";
    const testsupport::ScreenRect preview = ui.item("Inspector/Model preview");
    ASSERT_TRUE(preview.valid()) << "the preview pane under the rows";
    EXPECT_GT(preview.y, ui.item("Inspector/LOD").y);
    EXPECT_GT(preview.width, 100);
    // Looked for in the folder the session reports, not in `source`, which need not be the same.
    EXPECT_TRUE(fs::is_regular_file(editor.projectFolder() / "Library/Models/Crate.fbx.meta"));
    editor.screenshotNamed("inspector-model");
    // The program ends before the project it was opened on is deleted.
    editor.stopProgram();
    fs::remove_all(source);
}

// The duck's import settings hold two billion levels of detail (a hand-edited ".meta"): selecting it shows and uses
// three, saying so once, and Apply (after a change of scale) writes three and builds the caches with three lists.
TEST(ModelAndAudioInspectorsThroughX, AMetaFileOfTwoBillionLodLevelsGivesThreeAndApplyKeepsTheEditorRunning)
{
    const fs::path duck = "/usr/share/assimp/models/Collada/duck.dae";
    if (!fs::exists(duck))
        GTEST_SKIP() << "Assimp's test models are not installed";
    const fs::path source = fs::temp_directory_path() / "norva-model-lod-x-project";
    fs::remove_all(source);
    fs::copy(fs::path(NORVA_TEST_SOURCE_DIR) / "Samples/Showcase", source, fs::copy_options::recursive);
    fs::create_directories(source / "Assets/Models");
    fs::copy_file(duck, source / "Assets/Models/Duck.dae");
    fs::copy_file(duck.parent_path() / "duckCM.tga", source / "Assets/Models/duckCM.tga");
    fs::create_directories(source / "Library/Models");
    // Written before the Editor starts, under the asset's file name plus ".meta", so that the
    // settings are already there when the duck is first selected. With generateLOD on, the LOD
    // levels row is there to wait for.
    GX::SModel3DMeta meta;
    meta.generateLOD = true;
    meta.lodLevels = 2000000000;
    ASSERT_TRUE(meta.save((source / "Library/Models/Duck.dae.meta").string()));

    testsupport::InspectorSession editor;
    if (!editor.openOn(source))
    {
        if (editor.error().find("not installed") != std::string::npos)
            GTEST_SKIP() << editor.error();
        FAIL() << editor.error();
    }
    editor.click(editor.ui().item("Assets/folder/Models").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Assets/item/Models/Duck.dae").valid(); }))
        << editor.output();
    editor.click(editor.ui().item("Assets/item/Models/Duck.dae").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/LOD levels").valid(); }))
        << editor.output();
    editor.waitFrames(5);
    editor.screenshotNamed("inspector-model-lod-clamped");
    const std::string warning = "LOD levels 2000000000 is outside 1..3: 3 used";
    // Counts the places where `text` begins in one copy of the output. The search goes on one
    // character after each hit, and an absent text gives 0 as find returns npos at once.
    const auto count = [&editor](const std::string& text) {
        const std::string output = editor.output();
        std::size_t n = 0;
        for (std::size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
            ++n;
        return n;
    };
    // Five frames have been drawn with the model selected, so a message repeated per frame would
    // show up here.
    EXPECT_EQ(count(warning), 1u) << editor.output();

    editor.openField("Scale factor");
    // Selects the old number so that typing replaces it; Return commits the field.
    editor.key("ctrl+a");
    editor.type("1.5");
    editor.key("Return");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/").valid(); }))
        << "Apply shows after a change";
    const testsupport::ScreenRect apply = editor.ui().item("Inspector/");
    editor.screenshotNamed("inspector-model-lod-apply");
    // The click lands 30 pixels right of the item's right edge at the height of its centre: an
    // item at x 400 and 100 wide is clicked at x 530.
    editor.click(ImVec2(float(apply.x + apply.width) + 30.0f, apply.centre().y));
    const fs::path stored = editor.projectFolder() / "Library/Models/Duck.dae.meta";
    GX::SModel3DMeta written;
    // Polls the file, since the Editor writes it in a process of its own. A read that throws, as
    // on a half-written file, counts as not yet; a read of the old file succeeds but has the old
    // scale. 1.5 is exact in a float, so == can be used.
    EXPECT_TRUE(editor.waitFor([&](const UiSnapshot&) {
        try
        {
            GX::BinarySerializer::loadFile(stored.string(), written, "3D Model Meta");
        }
        catch (const std::exception&)
        {
            return false;
        }
        return written.scaleFactor == 1.5f;
    })) << editor.output();
    // `written` holds what the last poll loaded, so this looks at the same file contents as the
    // scale.
    EXPECT_EQ(written.lodLevels, 3);
    editor.waitFrames(5);
    EXPECT_TRUE(editor.programRunning()) << editor.output();
    editor.screenshotNamed("inspector-model-lod-applied");
    // Still one in the whole output: Apply and the rebuild after it may add no second message.
    EXPECT_EQ(count(warning), 1u);

    std::size_t caches = 0;
    for (const auto& entry : fs::directory_iterator(editor.projectFolder() / "Library/Models"))
    {
        if (entry.path().extension() != ".mesh")
            continue;
        ++caches;
        GX::SMesh mesh;
        ASSERT_NO_THROW(GX::BinarySerializer::loadFile(entry.path().string(), mesh, "Mesh")) << entry.path();
        // An empty list would let the loop below pass without a check.
        ASSERT_FALSE(mesh.subMeshes.empty());
        for (const GX::SSubMesh& sub : mesh.subMeshes)
            EXPECT_EQ(sub.lods.size(), 3u) << entry.path();
        // An upper bound of 2 MiB, which a file with lists for the two billion levels asked for
        // would exceed by far.
        EXPECT_LT(fs::file_size(entry.path()), 2u * 1024 * 1024) << entry.path();
    }
    // Fails the test when no cache was written, as the loop would then have checked nothing.
    EXPECT_GT(caches, 0u);
    editor.stopProgram();
    fs::remove_all(source);
}
