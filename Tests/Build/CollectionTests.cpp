// The resource collection of the build list's scenes: what each rule adds,
// once, what it loads and unloads again, prefab cycles, unreadable files,
// and a climbing path that never reaches the archive.

#include <gtest/gtest.h>

#include <pngwrite/PNGWrite.h>

#include <algorithm>

#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "BuildTestSupport.h"
#include "Build/BuildSystemWin64.h"
#include "Build/DialogProgress.h"
#include "Build/DialogProjectBuild.h"
#include "Core/Engine.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "CSG/CSGRecords.h"
#include "Core/ProjectSettings.h"
#include "RecordingProgress.h"
#include "Renderer/StaticBatchRecords.h"
#include "ScratchProject.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/SGameObject.h"
#include "Serialization/STerrainData.h"
#include "Shell/MainWindow.h"

using GX::BuildSystemWin64;
namespace fs = std::filesystem;

namespace
{
    // A small shader stored under the standard shader's name. Its albedoMap parameter is the one
    // writeMaterial fills in, which is how a material leads the collection to a texture.
    const char* const standardShader = R"(name "Test/StandardDeferred"
render_mode deferred
params
{
    sampler2D Albedo albedoMap
    color Color vColor 1 1 1 1
}
pass
{
    tags
    {
    }
    varying
    {
        vec3 a_position : POSITION;
    }
    vertex
    {
        void main() { gl_Position = vec4(a_position, 1.0); }
    }
    fragment
    {
        void main() { gl_FragColor = vec4(1.0); }
    }
}
)";

    // Writes a 4 x 4 RGB image of 12 bytes per row. Row 2 runs from 80 to 91, and the highest
    // value, 3 * 40 + 11 = 131, fits in a byte. The function returns void because ASSERT_TRUE
    // needs that; a failure ends this helper but not the calling test.
    void writePng(const std::string& path)
    {
        std::vector<std::uint8_t> png;
        ASSERT_TRUE(pngwrite::encodeRGB8(4, 4, [](std::uint32_t row, std::uint8_t* rgb) {
            for (int i = 0; i < 12; ++i)
                rgb[i] = std::uint8_t(row * 40 + i);
        }, png));
        BuildTest::writeFile(path, std::string(png.begin(), png.end()));
    }

    // The unique name follows from the name, so tests can spell out what is derived from it:
    // object "Statue" has "uid-Statue", and its first lightmap is "uid-Statue_0".
    GX::SGameObject object(const std::string& name)
    {
        GX::SGameObject o;
        o.name = name;
        o.uniqueName = "uid-" + name;
        return o;
    }

    // The tests using the default mesh write no such file and still expect its path in the list,
    // so a mesh is listed by its name without being opened.
    GX::SMeshRenderer renderer(std::vector<std::string> materials, const std::string& mesh = "Meshes/box.mesh")
    {
        GX::SMeshRenderer r;
        r.materialNames = std::move(materials);
        r.meshName = mesh;
        return r;
    }

    GX::SMonoScript script(std::vector<std::pair<std::string, std::string>> fields)
    {
        GX::SMonoScript s;
        s.className = "Spawner";
        for (auto& [type, value] : fields)
        {
            GX::SMonoFieldInfo field;
            // Numbered from the count before the push, giving field0, field1 and so on. The order
            // of the pairs is kept, and the prefab test depends on it.
            field.name = "field" + std::to_string(s.fields.size());
            field.typeName = type;
            field.objectValue = value;
            s.fields.push_back(field);
        }
        return s;
    }

    // Gives a test an empty project on disk, with the engine's paths, the settings and the shader
    // hook redirected for its duration. Tests write scenes, materials and textures below A
    // (assets) and L (library), call collect, and compare the returned absolute paths.
    class Collection : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            root = BuildTest::scratchFolder("collection");
            builtin = (root / "builtin").string() + "/";
            // The shader file is in place before the scratch project is set up on the builtin
            // folder, so materials can find their shader from the start.
            BuildTest::writeFile(builtin + GX::Material::standardShaderName, standardShader);
            project = std::make_unique<TestSupport::ScratchProject>(root / "project", builtin);
            A = project->assetsFolder;
            L = project->libraryFolder;
            // The settings are one global object that collect overwrites, so they are copied here
            // and put back in TearDown.
            savedSettings = GX::ProjectSettings::global();
            GX::Engine& engine = *GX::Engine::getSingleton();
            savedSettingsPath = engine.settingsPath;
            engine.settingsPath = (root / "project" / "Settings").string() + "/";
            fs::create_directories(engine.settingsPath);
            // Materials then load without compiling a shader.
            GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
            progress.enableSecondLine();
            // The build system keeps a plain pointer. Both are members and progress is declared
            // first, so it outlives system.
            system.progressDialog = &progress;
        }
        void TearDown() override
        {
            // Assets and shaders are unloaded while the project's folders still exist; the project
            // and its files go last.
            GX::Asset::unloadAll();
            GX::Shader::unloadAll();
            // Puts a compiling hook back for tests that run later in the same process. It accepts
            // a null shader and does nothing with it.
            GX::Material::compileShader = [](GX::Shader* shader, const std::string& defines) {
                if (shader)
                    shader->compile(defines);
            };
            GX::ProjectSettings::global() = savedSettings;
            GX::Engine::getSingleton()->settingsPath = savedSettingsPath;
            project.reset();
            fs::remove_all(root);
        }

        // A material file whose albedo map is the texture (none when empty).
        void writeMaterial(const std::string& name, const std::string& texture)
        {
            GX::SMaterial record;
            record.shader = GX::Material::standardShaderName;
            GX::SUniform albedo;
            albedo.name = "albedoMap";
            albedo.type = 3;
            albedo.sampler2DValue.path = texture;
            record.uniforms.push_back(albedo);
            fs::create_directories(fs::path(A + name).parent_path());
            ASSERT_TRUE(GX::BinarySerializer::saveFile(A + name, record, "Material"));
        }

        // A prefab is stored as the same record as a scene; the type name passed here is what
        // tells the two files apart.
        void writeScene(const std::string& path, GX::SScene& scene, const std::string& type = "Scene")
        {
            fs::create_directories(fs::path(A + path).parent_path());
            ASSERT_TRUE(GX::BinarySerializer::saveFile(A + path, scene, type));
        }

        // The texture cache file of a texture name below the assets folder.
        std::string cacheOf(const std::string& name)
        {
            // The hash covers the whole relative name with its extension. "Textures/brick.png"
            // becomes the library path of "Textures/" followed by the hash of
            // "Textures/brick.png", so a .png and a .jpg of the same name have separate cache
            // files.
            return L + GX::IO::getFilePath(name) + GX::Hash::md5(name) + ".texture";
        }

        // Runs the collection step alone, with no output folder and no packing. The result keeps
        // the order in which files were found, and the packing test relies on that order.
        std::vector<std::string> collect(const std::vector<std::string>& scenes)
        {
            GX::ProjectSettings::global().scenesInBuild = scenes;
            return system.prepareResources();
        }

        // Taken before and after a collection, the names show whether it left assets loaded.
        std::vector<std::string> registryKeys()
        {
            std::vector<std::string> keys;
            for (const auto& entry : GX::Asset::getLoadedAssets())
                keys.push_back(entry.first);
            return keys;
        }

        fs::path root;
        std::string builtin, A, L, savedSettingsPath;
        std::unique_ptr<TestSupport::ScratchProject> project;
        GX::ProjectSettings savedSettings;
        // Declared before the progress dialog so that recording is already in place when the
        // dialog is constructed. Its state holds the window's texts and a running list of calls.
        TestSupport::RecordingProgressScope recording;
        GX::DialogProgress progress;
        BuildSystemWin64 system;
    };

    bool contains(const std::vector<std::string>& list, const std::string& item)
    {
        return std::find(list.begin(), list.end(), item) != list.end();
    }
}

TEST_F(Collection, MaterialsTexturesAndClipsAreListedOnceInOrderOfFirstUse)
{
    // Two materials share this one texture, so it is reached twice by materials and a third time
    // by a script field, yet may be listed once.
    writePng(A + "Textures/brick.png");
    writeMaterial("Materials/Wall.material", "Textures/brick.png");
    writeMaterial("Materials/Floor.material", "Textures/brick.png");
    GX::SScene scene;
    GX::SGameObject wall = object("Wall");
    wall.meshRenderers.push_back(renderer({"Materials/Wall.material"}));
    GX::SAudioSource step;
    step.clipName = "Sounds/step.ogg";
    // The same clip in two sources of one object checks for duplicates within an object, where the
    // texture checks across objects.
    wall.audioSources = {step, step};
    GX::SGameObject floor = object("Floor");
    floor.meshRenderers.push_back(renderer({"Materials/Floor.material"}, "Meshes/floor.mesh"));
    // Script fields: nothing for "[None]" or a game object; a clip by its path.
    floor.monoScripts.push_back(script({{"NorvaEngine.AudioClip", "[None]"},
                                        {"NorvaEngine.GameObject", "uid-Wall"},
                                        {"NorvaEngine.Font", "Fonts/Title.ttf"},
                                        {"NorvaEngine.Texture", "Textures/brick.png"}}));
    scene.gameObjects = {wall, floor};
    writeScene("Scenes/Main.scene", scene);

    // Compared with the registry afterwards, so assets loaded before the test do not disturb the
    // result.
    const std::vector<std::string> before = registryKeys();
    const std::vector<std::string> list = collect({"Scenes/Main.scene"});
    EXPECT_FALSE(system.failed);
    // Used for the counts below, so its order has no meaning here; the exact order is checked by
    // the next comparison. The texture appears as its library cache file, not as the .png.
    const std::vector<std::string> expected = {A + "Materials/Wall.material", cacheOf("Textures/brick.png"),
                                               L + "Meshes/box.mesh",          A + "Sounds/step.ogg",
                                               L + "Meshes/floor.mesh",        A + "Materials/Floor.material",
                                               A + "Fonts/Title.ttf"};
    // The order: per object, sources and players, then renderers; per renderer mesh then materials.
    EXPECT_EQ(list, (std::vector<std::string>{A + "Sounds/step.ogg", L + "Meshes/box.mesh",
                                              A + "Materials/Wall.material", cacheOf("Textures/brick.png"),
                                              L + "Meshes/floor.mesh", A + "Materials/Floor.material",
                                              A + "Fonts/Title.ttf"}));
    for (const std::string& path : expected)
        EXPECT_EQ(std::count(list.begin(), list.end(), path), 1) << path;
    // What only the collection loaded is gone again.
    EXPECT_EQ(registryKeys(), before);
    // The first bar named the scene; a scene of two objects never sets the second line.
    const TestSupport::ProgressWindowState& w = *recording.state;
    EXPECT_EQ(w.caption, "Preparing resources");
    EXPECT_EQ(w.labels[0], "Scenes/Main.scene");
    // The progress window has to be closed again when the collection returns.
    EXPECT_FALSE(w.open);
    EXPECT_TRUE(std::none_of(w.calls.begin(), w.calls.end(),
                             [](const std::string& call) { return call.rfind("label 1 Processing", 0) == 0; }));
}

TEST_F(Collection, TheSecondLineMovesEveryTwentiethOfTheObjectsFromTwentyOn)
{
    // The step is count / 20 in whole numbers. 19 gives 0 and no second line, 20 gives 1, and 40
    // gives 2, so objects 0, 2, 4 up to 38 are reported.
    for (int count : {19, 20, 40})
    {
        SCOPED_TRACE(count);
        GX::SScene scene;
        for (int i = 0; i < count; ++i)
            scene.gameObjects.push_back(object("Object" + std::to_string(i)));
        writeScene("Scenes/Many.scene", scene);
        // The recorder keeps adding to one list, so calls from the previous count would otherwise
        // be mixed in.
        recording.state->calls.clear();
        collect({"Scenes/Many.scene"});
        std::vector<std::string> texts, bars;
        // The calls after the title is set (the window shows the stored lines when it opens).
        const std::vector<std::string>& calls = recording.state->calls;
        auto start = std::find(calls.begin(), calls.end(), "caption Preparing resources");
        ASSERT_NE(start, calls.end());
        for (const std::string& call : std::vector<std::string>(start, calls.end()))
        {
            // rfind with position 0 tests for a prefix. The prefix is 27 characters long, so
            // substr(27) leaves the object's name; "bar 1 " is 6 long and leaves the number.
            if (call.rfind("label 1 Processing object: ", 0) == 0)
                texts.push_back(call.substr(27));
            if (call.rfind("bar 1 ", 0) == 0)
                bars.push_back(call.substr(6));
        }
        if (count == 19)
        {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        const int step = count / 20;
        // An assertion that stops the test, because the lines below index into both lists.
        ASSERT_EQ(texts.size(), 20u);
        EXPECT_EQ(texts[1], "Object" + std::to_string(step));
        // Bar: (100 / n x i truncated) / 100 of object i.
        EXPECT_EQ(bars.front(), "0");
        EXPECT_EQ(bars[1], "5");
        // The last report is for object 19 of 20 (5 x 19) or object 38 of 40 (2.5 x 38), and both
        // give 95; the bar does not reach 100 from this loop.
        EXPECT_EQ(bars.back(), "95");
    }
}

TEST_F(Collection, LightmapsOfEachMaterialSlotOfALightingStaticObjectAreProbed)
{
    // The number after the unique name is the material slot. Slot 0 has a .lightmap.png, slot 1
    // has no file, and slot 2 has a .jpg, so a gap must not end the search.
    writePng(A + "Scenes/Main/Lightmaps/uid-Statue_0.lightmap.png");
    writePng(A + "Scenes/Main/Lightmaps/uid-Statue_2.jpg");  // only the ".jpg" form
    // The file exists although its object is not lighting static, so its absence from the list
    // comes from the flag and not from a missing file.
    writePng(A + "Scenes/Main/Lightmaps/uid-Moving_0.lightmap.png");
    writeMaterial("Materials/Stone.material", "");
    GX::SScene scene;
    GX::SGameObject statue = object("Statue");
    statue.lightingStatic = true;
    statue.meshRenderers.push_back(
        renderer({"Materials/Stone.material", "Materials/Stone.material", "Materials/Stone.material"}));
    GX::SGameObject moving = object("Moving");
    moving.meshRenderers.push_back(renderer({"Materials/Stone.material"}));
    scene.gameObjects = {statue, moving};
    writeScene("Scenes/Main.scene", scene);
    const std::vector<std::string> list = collect({"Scenes/Main.scene"});
    EXPECT_TRUE(contains(list, cacheOf("Scenes/Main/Lightmaps/uid-Statue_0.lightmap.png")));
    EXPECT_TRUE(contains(list, cacheOf("Scenes/Main/Lightmaps/uid-Statue_2.jpg")));
    EXPECT_FALSE(contains(list, cacheOf("Scenes/Main/Lightmaps/uid-Moving_0.lightmap.png")))
        << "an object that is not lighting static has no lightmaps";
    // The four are the shared box mesh, the shared material and the two lightmaps of the statue.
    // The material has no texture and slot 1 adds nothing.
    EXPECT_EQ(list.size(), 4u);
}

TEST_F(Collection, StaticBatchAndCSGGeometryFilesComeWithTheLightmapsTheyName)
{
    // The batches of "Scenes/Main.scene" and the CSG model of one object, in the library.
    GX::SBatchedGeometry batches;
    // The two batches differ in the flag alone: both name a lightmap and both images exist.
    GX::SBatch lit, unlit;
    lit.lightmapStatic = true;
    lit.lightmapName = "batch_0";
    unlit.lightmapName = "batch_1";
    batches.batches = {lit, unlit};
    // The batch file is named by the hash of the scene's bare name, without folder or extension:
    // "Main" for "Scenes/Main.scene".
    const std::string batchFile = "Scenes/Main/Static Geometry/" + GX::Hash::md5("Main") + ".mesh";
    fs::create_directories(fs::path(L + batchFile).parent_path());
    batches.save(L, batchFile);
    GX::SCSGGeometry csg;
    GX::SCSGSubMesh subMesh;
    subMesh.name = "csg_0";
    csg.subMeshes = {subMesh};
    // The hashed name joins the scene's name, the object's unique name and "csg", so models of
    // different objects in one scene get separate files.
    const std::string csgFile = "Scenes/Main/CSG Geometry/" + GX::Hash::md5("Main_uid-Walls_csg") + ".mesh";
    fs::create_directories(fs::path(L + csgFile).parent_path());
    csg.save(L, csgFile);
    // batch_1 gets an image as well; otherwise its absence from the list could be put down to the
    // missing file.
    for (const char* name : {"batch_0", "batch_1", "csg_0"})
        writePng(A + "Scenes/Main/Lightmaps/" + name + ".lightmap.png");

    GX::SScene scene;
    GX::SGameObject walls = object("Walls");
    walls.csgModels.push_back(GX::SCSGModel());
    GX::SGameObject plain = object("Plain");
    plain.csgModels.push_back(GX::SCSGModel());  // no geometry file: nothing
    scene.gameObjects = {walls, plain};
    writeScene("Scenes/Main.scene", scene);
    const std::vector<std::string> list = collect({"Scenes/Main.scene"});
    EXPECT_EQ(list, (std::vector<std::string>{L + batchFile, cacheOf("Scenes/Main/Lightmaps/batch_0.lightmap.png"),
                                              L + csgFile, cacheOf("Scenes/Main/Lightmaps/csg_0.lightmap.png")}))
        << "the batch without the lightmap flag adds no lightmap";
}

TEST_F(Collection, OneRelativePathInAssetsAndLibraryIsTwoListEntriesAndOneArchiveEntry)
{
    // The two contents differ so that the archive entry shows which file was packed.
    BuildTest::writeFile(A + "Shared/data.bin", "assets' copy");
    BuildTest::writeFile(L + "Shared/data.bin", "library's copy");
    GX::SScene scene;
    GX::SGameObject o = object("Holder");
    // A clip is looked up below the assets folder and a mesh below the library folder, so one
    // relative name leads to two files.
    o.monoScripts.push_back(script({{"NorvaEngine.AnimationClip", "Shared/data.bin"}}));
    o.meshRenderers.push_back(renderer({}, "Shared/data.bin"));
    scene.gameObjects = {o};
    writeScene("Scenes/Main.scene", scene);
    const std::vector<std::string> list = collect({"Scenes/Main.scene"});
    // The library file comes first although the script was added first, because an object's
    // renderers are collected before its script fields.
    EXPECT_EQ(list, (std::vector<std::string>{L + "Shared/data.bin", A + "Shared/data.bin"}));
    const std::string archive = (root / "Assets.resources").string();
    ASSERT_TRUE(BuildSystemWin64::packFiles(list, archive));
    EXPECT_EQ(BuildTest::entryNames(archive), std::vector<std::string>{"Shared/data.bin"});
    // Entries are named by the path relative to their data folder, so both files claim the same
    // name. The first in the list wins, here the library's.
    EXPECT_EQ(BuildTest::unzipEntry(archive, "Shared/data.bin"), "library's copy");
}

TEST_F(Collection, PrefabsThatReferToEachOtherAreCollectedOnceAndAClimbingPathIsNeverPacked)
{
    // A -> B -> A, B also names a clip that climbs out of the project.
    GX::SScene a, b, main;
    // The walk goes from Spawner into A, from A's first field into B, and from B back to A, which
    // has already been visited and is not entered again. Without that memory the collection would
    // not end.
    GX::SGameObject inA = object("InA");
    inA.monoScripts.push_back(script({{"NorvaEngine.Prefab", "Prefabs/B.prefab"},
                                      {"NorvaEngine.Shader", "Shaders/Glow.shader"}}));
    a.gameObjects = {inA};
    GX::SGameObject inB = object("InB");
    inB.monoScripts.push_back(script({{"NorvaEngine.Prefab", "Prefabs/A.prefab"}}));
    GX::SAudioSource stolen;
    stolen.clipName = "../../.ssh/id_rsa";
    inB.audioSources = {stolen};
    b.gameObjects = {inB};
    writeScene("Prefabs/A.prefab", a, "Prefab");
    writeScene("Prefabs/B.prefab", b, "Prefab");
    GX::SGameObject spawner = object("Spawner");
    spawner.monoScripts.push_back(script({{"NorvaEngine.Prefab", "Prefabs/A.prefab"}}));
    main.gameObjects = {spawner};
    writeScene("Scenes/Main.scene", main);
    BuildTest::writeFile(A + "Shaders/Glow.shader", "glow");
    // The file is really written, so its absence from the archive is not due to a missing file.
    // The path climbs two folders from the assets folder, out of the project.
    BuildTest::writeFile(root / ".ssh" / "id_rsa", "private key");

    const std::vector<std::string> list = collect({"Scenes/Main.scene"});
    EXPECT_FALSE(system.failed);
    // B's clip comes first: A's first field leads into B before A's second field.
    EXPECT_EQ(list, (std::vector<std::string>{A + "../../.ssh/id_rsa", A + "Shaders/Glow.shader"}));
    // Captured after the collection, so the console holds what the packing reports.
    BuildTest::ConsoleCapture console;
    const std::string archive = (root / "Assets.resources").string();
    ASSERT_TRUE(BuildSystemWin64::packFiles(list, archive));
    EXPECT_EQ(BuildTest::entryNames(archive), std::vector<std::string>{"Shaders/Glow.shader"});
    // A skipped file is a message of kind 1: packing still succeeds, and the other entry is in the
    // archive.
    EXPECT_TRUE(console.has("outside the project's data folders: " + A + "../../.ssh/id_rsa", 1)) << console.all();
}

TEST_F(Collection, AnUnreadableSceneOrTerrainStopsTheBuildBeforeTheOutputFolderIsTouched)
{
    GX::SScene good;
    good.gameObjects = {object("Fine")};
    writeScene("Scenes/Good.scene", good);
    const std::string bytes = GX::BinarySerializer::toBytes(good, "Scene");
    // Half of a valid file, so the scene starts out readable and breaks off in the middle.
    BuildTest::writeFile(A + "Scenes/Cut.scene", bytes.substr(0, bytes.size() / 2));
    GX::SScene withTerrain;
    GX::SGameObject land = object("Land");
    GX::STerrain terrain;
    terrain.filePath = "Terrains/Land.terrain";
    land.terrains = {terrain};
    withTerrain.gameObjects = {land};
    writeScene("Scenes/Land.scene", withTerrain);
    BuildTest::writeFile(A + "Terrains/Land.terrain", "not a terrain");

    // Actions left in the queue by an earlier test would otherwise run together with this one's
    // build.
    GX::MainWindow::clearDeferredActions();
    for (const std::string& broken : {std::string("Scenes/Cut.scene"), std::string("Terrains/Land.terrain")})
    {
        SCOPED_TRACE(broken);
        // A readable scene always comes first, so the failure happens in a collection already
        // under way. In the terrain case the scene itself is readable too; the broken file is the
        // terrain it names.
        GX::ProjectSettings::global().scenesInBuild = {"Scenes/Good.scene",
                                                       broken == "Scenes/Cut.scene" ? broken : "Scenes/Land.scene"};
        BuildTest::ConsoleCapture console;
        const fs::path out = root / "out";
        fs::create_directories(out);
        GX::DialogProjectBuild dialog;
        dialog.buildSystem = &system;
        dialog.queueBuild(out.string() + "/");
        GX::MainWindow::runDeferredActions();
        EXPECT_TRUE(system.failed);
        // The error names the broken file by its full path: the terrain in the second case, not
        // the scene that uses it.
        EXPECT_TRUE(console.has("\"" + A + broken + "\"", 2)) << console.all();
        EXPECT_TRUE(console.has("Build stopped", 2)) << console.all();
        EXPECT_FALSE(console.has("Building done!", 0));
        // The folder was created empty above, so a single file written before the failure would
        // show here.
        EXPECT_TRUE(fs::is_empty(out));
        // The progress window must close on the failing path as well.
        EXPECT_FALSE(recording.state->open);
    }
}
