// Scene files with mesh renderers loaded through the engine's own kinds and
// asset cache: meshes imported again or deleted with their lost source,
// names that climb out of the library, and missing materials.
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "CameraLightSupport.h"
#include "Application/SceneAssetServiceImpl.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Import/ModelImporter.h"
#include "Import/PrimitiveMeshes.h"
#include "Core/Debug.h"
#include "Core/IO.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/RendererKinds.h"
#include "Renderer/StaticBatching.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/SComponents.h"
#include "Serialization/Scene.h"
#include "Serialization/SceneServices.h"
#include "Support/ScratchProject.h"

namespace fs = std::filesystem;

namespace
{
    // Relative to the assets folder. It is both the path written and the name expected in
    // Scene::loadedScene.
    constexpr const char* kScene = "Scenes/Level.scene";

    // Makes the missing parent folders and overwrites any file already there, so a file deleted in
    // an earlier round comes back. The content is plain text, which is enough because the cases
    // only ask whether the file still exists.
    void touch(const fs::path& file)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "keep";
    }

    // The unique name is derived from the name, so "Crate" gets "Crate-id". Objects of one scene
    // therefore need different names to have different ids.
    GX::SGameObject objectRecord(const std::string& name)
    {
        GX::SGameObject record;
        record.name = name;
        record.uniqueName = name + "-id";
        return record;
    }

    // Pairs a mesh name relative to the library with the model it came from, relative to the
    // assets. The fixed index is enough because each object built here carries a single component
    // record.
    GX::SMeshRenderer meshRecord(const std::string& meshName, const std::string& source,
                                 std::vector<std::string> materials = {})
    {
        GX::SMeshRenderer record;
        record.index = 1;
        record.meshName = meshName;
        record.meshSourceFile = source;
        record.materialNames = std::move(materials);
        return record;
    }

    // A project two folders below the case's own folder, so that names that
    // climb out of the library can reach files the case owns.
    class MeshRendererScene : public CameraLightTest
    {
    protected:
        // Bound when the fixture is constructed, before SetUp runs, so the engine singleton has to
        // exist by then.
        GX::Engine& engine = *GX::Engine::getSingleton();
        fs::path base;
        fs::path project;
        // Optional because its path is only known in SetUp, and because TearDown has to end it
        // before the folder below it is removed.
        std::optional<TestSupport::ScratchProject> scratch;
        std::string assetsFolder, libraryFolder;
        std::function<void(GX::Shader*, const std::string&)> savedCompile;
        GX::Material* savedDefault = nullptr;
        // Owned by the fixture and null unless a case calls installDefaultMaterial. Deleting it in
        // TearDown is harmless when it is null.
        GX::Material* standIn = nullptr;
        // Filled by the error listener set in SetUp. That listener captures the fixture, so it
        // must be cleared before the fixture goes away.
        std::vector<std::string> errors;

        // Global hooks are saved before they are replaced, so that TearDown can put the same
        // values back for the next case.
        void SetUp() override
        {
            CameraLightTest::SetUp();
            GX::registerRendererKinds();
            GX::SceneAssetCacheService::install();
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // The case name and process id keep test processes that run side by side out of each
            // other's files.
            base = fs::temp_directory_path() / ("norva_meshscene_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
            fs::remove_all(base);
            // The two levels matter: from project/Library, "../victim.txt" lands in project and
            // "../../victim.txt" in outer. Both are still below base, so a wrong deletion can only
            // hit files of this case.
            project = base / "outer" / "project";
            // Without the variable, the built-in resources are looked up from the working
            // directory.
            const char* source = std::getenv("NORVA_SOURCE_DIR");
            scratch.emplace(project, std::string(source ? source : ".") + "/BuiltinResources/");
            assetsFolder = scratch->assetsFolder;
            libraryFolder = scratch->libraryFolder;
            engine.isRuntime = false;
            savedCompile = GX::Material::compileShader;
            // Materials are loaded without a running renderer, so shader compilation is replaced
            // by a function that does nothing.
            GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
            savedDefault = GX::Renderer::defaultDeferredMaterial;
            GX::Debug::errorListener = [this](std::string m) { errors.push_back(m); };
            GX::Scene::loadedScene.clear();
        }

        void TearDown() override
        {
            GX::Scene::clear();
            GX::BatchedGeometry::getSingleton().clear();
            GX::SceneServices::setRenderer(nullptr);
            GX::Debug::clearListeners();
            GX::Mesh::unloadAll();
            GX::Material::unloadAll();
            delete standIn;
            GX::Renderer::defaultDeferredMaterial = savedDefault;
            GX::Material::compileShader = savedCompile;
            scratch.reset();
            std::error_code ec;
            // The overload with an error code does not throw, so a folder that cannot be removed
            // does not stop the rest of the teardown.
            fs::remove_all(base, ec);
            CameraLightTest::TearDown();
        }

        void writeScene(GX::SScene& scene)
        {
            ASSERT_TRUE(GX::BinarySerializer::saveFile(assetsFolder + kScene, scene, "Scene"));
        }

        // Returns the first object with that name, or null when there is none.
        GX::GameObject* byName(const std::string& name)
        {
            for (GX::GameObject* object : engine.getGameObjects())
                if (object->getName() == name)
                    return object;
            return nullptr;
        }

        // Null means either no such object or an object without the component. Cases assert on it
        // before using the result.
        GX::MeshRenderer* rendererOf(const std::string& name)
        {
            GX::GameObject* object = byName(name);
            return object ? object->getComponent<GX::MeshRenderer>("MeshRenderer") : nullptr;
        }

        // The library mesh that importing the model gives (relative name).
        std::string importedMeshName(const std::string& model)
        {
            // The import fills the library folder. Unloading the meshes afterwards leaves only the
            // files, so a later scene load cannot be served by a mesh still in memory.
            GX::cacheModel(assetsFolder, model, nullptr);
            GX::Mesh::unloadAll();
            // Directory order is unspecified and the first mesh file wins, so the answer is only
            // definite when the library holds a single mesh. An empty string means the import
            // wrote none.
            for (const auto& entry : fs::recursive_directory_iterator(project / "Library"))
                if (entry.is_regular_file() && entry.path().extension() == ".mesh")
                    return fs::relative(entry.path(), project / "Library").generic_string();
            return std::string();
        }

        // Matches part of a line, so callers can leave out whatever surrounds the text they look
        // for.
        bool logged(const std::string& text)
        {
            for (const std::string& line : errors)
                if (line.find(text) != std::string::npos)
                    return true;
            return false;
        }

        // A loaded stand-in for the renderer's default deferred material (no
        // renderer runs here).
        GX::Material* installDefaultMaterial()
        {
            // Call this before loading a scene, since renderers take the default while they load.
            // The fixture keeps ownership, and TearDown restores the previous default.
            standIn = GX::Material::create("system/materials/2/", "DefaultMaterial");
            standIn->persistent = true;
            standIn->load();
            GX::Renderer::defaultDeferredMaterial = standIn;
            return standIn;
        }
    };
}

// Each name is given a source model that does not exist, which is the situation where a cached
// mesh is normally deleted. The victims must survive that path.
TEST_F(MeshRendererScene, NamesLeavingTheLibraryDeleteNothingAndTheSceneStillLoads)
{
    const fs::path victim = base / "outer" / "victim.txt";
    const fs::path nearVictim = project / "victim.txt";
    // The names resolve differently from project/Library. "Models/../../../victim.txt" goes one
    // down and three up, ending in outer, while "Primitives/UnitScaleV1/../../../victim.txt" goes
    // two down and three up, ending in project. The rest try backslashes, absolute paths and a
    // drive letter.
    const std::string names[] = {"../../victim.txt",
                                 "../victim.txt",
                                 "Models/../../../victim.txt",
                                 "Primitives/UnitScaleV1/../../../victim.txt",
                                 "..\\..\\victim.txt",
                                 victim.string(),
                                 "/victim.txt",
                                 "C:/victim.txt"};
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        // Made anew for every name, so a loss in one round does not carry over into the checks of
        // the next.
        touch(victim);
        touch(nearVictim);
        // On this system a backslash name is one file inside the library.
        const bool literal = name.find('\\') != std::string::npos;
        if (literal)
            touch(project / "Library" / name);
        // Keeps the message check below tied to this round's load.
        errors.clear();

        GX::SScene scene;
        GX::SGameObject climber = objectRecord("Climber");
        climber.meshRenderers.push_back(meshRecord(name, "Models/Gone.fbx"));
        scene.gameObjects.push_back(climber);
        // Comes after the refused renderer in the file, so finding its light with the stored
        // intensity shows that loading went on past the error.
        GX::SGameObject bystander = objectRecord("Bystander");
        GX::SLight light;
        light.index = 1;
        light.intensity = 3.0f;
        bystander.lights.push_back(light);
        scene.gameObjects.push_back(bystander);
        writeScene(scene);

        GX::Scene::load(assetsFolder, kScene);

        EXPECT_TRUE(fs::exists(victim));
        EXPECT_TRUE(fs::exists(nearVictim));
        if (literal)
        {
            EXPECT_TRUE(fs::exists(project / "Library" / name));
        }
        // The backslash name is refused with the same message, even though here it names a file
        // inside the library.
        EXPECT_TRUE(logged("[" + name + "] Error loading mesh: the name leaves the library folder"));
        EXPECT_EQ(GX::Scene::loadedScene, kScene);
        // The component itself is kept and only its mesh is null.
        ASSERT_NE(rendererOf("Climber"), nullptr);
        EXPECT_EQ(rendererOf("Climber")->getMesh(), nullptr);
        ASSERT_NE(byName("Bystander"), nullptr);
        auto* loadedLight = byName("Bystander")->getComponent<GX::Light>("Light");
        ASSERT_NE(loadedLight, nullptr);
        EXPECT_FLOAT_EQ(loadedLight->intensity, 3.0f);
    }
}

// Three renderers cover the three outcomes for one load: source present, source gone, and source
// name outside the assets folder.
TEST_F(MeshRendererScene, LostCachesAreImportedAgainAndCachesOfLostSourcesDeleted)
{
    fs::create_directories(project / "Assets" / "Models");
    fs::copy_file(engine.builtinResourcesPath + "Primitives/Cube.fbx", project / "Assets" / "Models" / "Crate.fbx");
    const std::string crate = importedMeshName("Models/Crate.fbx");
    ASSERT_FALSE(crate.empty());
    // The import above was only needed to learn the mesh name. With the library emptied, the file
    // can only return through the scene load.
    fs::remove_all(project / "Library");
    fs::create_directories(project / "Library");
    touch(project / "Library" / "Models" / "Gone" / "Box.mesh");
    touch(project / "Library" / "Models" / "Unknown" / "Box.mesh");
    // "../../Outside.fbx" taken from project/Assets is exactly this file. It exists, so the
    // refusal checked below is due to the name and not to a missing model.
    touch(base / "outer" / "Outside.fbx");

    GX::SScene scene;
    GX::SGameObject imported = objectRecord("Imported");
    imported.meshRenderers.push_back(meshRecord(crate, "Models/Crate.fbx"));
    scene.gameObjects.push_back(imported);
    GX::SGameObject lost = objectRecord("Lost");
    lost.meshRenderers.push_back(meshRecord("Models/Gone/Box.mesh", "Models/Gone.fbx"));
    scene.gameObjects.push_back(lost);
    GX::SGameObject climbingSource = objectRecord("ClimbingSource");
    climbingSource.meshRenderers.push_back(meshRecord("Models/Unknown/Box.mesh", "../../Outside.fbx"));
    scene.gameObjects.push_back(climbingSource);
    writeScene(scene);

    GX::Scene::load(assetsFolder, kScene);

    // Imported again from the project's model.
    ASSERT_NE(rendererOf("Imported"), nullptr);
    EXPECT_TRUE(fs::exists(project / "Library" / crate));
    ASSERT_NE(rendererOf("Imported")->getMesh(), nullptr);
    // A mesh with submeshes shows that real geometry was imported, not just an empty object.
    EXPECT_FALSE(rendererOf("Imported")->getMesh()->subMeshes.empty());
    // The cache of a model that is gone is deleted; the renderer has no mesh.
    EXPECT_FALSE(fs::exists(project / "Library" / "Models" / "Gone" / "Box.mesh"));
    ASSERT_NE(rendererOf("Lost"), nullptr);
    EXPECT_EQ(rendererOf("Lost")->getMesh(), nullptr);
    // A source name that climbs out is refused: nothing deleted, nothing imported.
    EXPECT_TRUE(fs::exists(project / "Library" / "Models" / "Unknown" / "Box.mesh"));
    EXPECT_TRUE(fs::exists(base / "outer" / "Outside.fbx"));
    EXPECT_TRUE(logged("[../../Outside.fbx] leaves its data folder"));

    // Deleted and made again on the next load once the model is back.
    fs::remove(project / "Library" / crate);
    // The same scene is loaded over the one already open, so the import has to work on a repeated
    // load as well.
    GX::Scene::load(assetsFolder, kScene);
    EXPECT_TRUE(fs::exists(project / "Library" / crate));
    ASSERT_NE(rendererOf("Imported"), nullptr);
    EXPECT_NE(rendererOf("Imported")->getMesh(), nullptr);
}

// Here the imported mesh stays in the library and only the material file is absent. The load is
// expected to create it in the assets folder under the name from the scene.
TEST_F(MeshRendererScene, MissingProjectMaterialIsMadeAgainUnderItsName)
{
    fs::create_directories(project / "Assets" / "Models");
    fs::copy_file(engine.builtinResourcesPath + "Primitives/Cube.fbx", project / "Assets" / "Models" / "Crate.fbx");
    const std::string crate = importedMeshName("Models/Crate.fbx");
    GX::SScene scene;
    GX::SGameObject object = objectRecord("Crate");
    object.meshRenderers.push_back(meshRecord(crate, "Models/Crate.fbx", {"Materials/Wood.material"}));
    scene.gameObjects.push_back(object);
    writeScene(scene);

    GX::Scene::load(assetsFolder, kScene);

    GX::MeshRenderer* renderer = rendererOf("Crate");
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->getSharedMaterials().size(), 1u);
    ASSERT_NE(renderer->getSharedMaterials()[0], nullptr);
    EXPECT_EQ(renderer->getSharedMaterials()[0]->getName(), "Materials/Wood.material");
    EXPECT_TRUE(fs::exists(project / "Assets" / "Materials" / "Wood.material"));
}

// Unlike a project model, a primitive gets the default material for drawing while the scene keeps
// the missing name. Both a plain and a batching-static object are checked.
TEST_F(MeshRendererScene, PrimitiveWithoutItsMaterialDrawsWithTheDefaultAndKeepsTheName)
{
    installDefaultMaterial();
    GX::installStaticBatching();
    GX::BatchedGeometry& batches = GX::BatchedGeometry::getSingleton();
    // Gives the library name of the built-in cube without importing it first, so the scene load
    // has to provide the mesh.
    const std::string cube = GX::primitiveCacheName("Primitives/Cube.fbx");
    GX::SScene scene;
    // The order fixes the positions used at the end: "Single" is record 0 and "Batched" is record
    // 1.
    for (bool batched : {false, true})
    {
        GX::SGameObject object = objectRecord(batched ? "Batched" : "Single");
        object.batchingStatic = batched;
        object.meshRenderers.push_back(meshRecord(cube, "Primitives/Cube.fbx", {"Materials/Gone.material"}));
        scene.gameObjects.push_back(object);
    }
    writeScene(scene);

    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "first load" : "after saving and loading again");
        GX::Scene::load(assetsFolder, kScene);
        for (const char* name : {"Single", "Batched"})
        {
            GX::MeshRenderer* renderer = rendererOf(name);
            ASSERT_NE(renderer, nullptr) << name;
            ASSERT_NE(renderer->getMesh(), nullptr) << name;
            ASSERT_EQ(renderer->getSharedMaterials().size(), 1u) << name;
            // Compares pointers, so another material that merely looks like the default would not
            // pass.
            EXPECT_EQ(renderer->getSharedMaterials()[0], standIn) << name;
        }
        // The batch of the batching-static object draws with it too (from the
        // cache on the second load).
        ASSERT_EQ(batches.batches.size(), 1u);
        EXPECT_EQ(batches.batches[0]->material, standIn);
        // A built-in model's material is not made again in the project.
        EXPECT_FALSE(fs::exists(project / "Assets" / "Materials" / "Gone.material"));

        // Saving overwrites the scene file, which is then read back as plain records to see the
        // stored names without going through a load.
        ASSERT_TRUE(GX::Scene::save(assetsFolder, kScene));
        GX::SScene saved;
        GX::BinarySerializer::loadFile(assetsFolder + kScene, saved, "Scene");
        ASSERT_EQ(saved.gameObjects.size(), 2u);
        for (const GX::SGameObject& record : saved.gameObjects)
        {
            ASSERT_EQ(record.meshRenderers.size(), 1u) << record.name;
            EXPECT_EQ(record.meshRenderers[0].meshName, cube) << record.name;
            EXPECT_EQ(record.meshRenderers[0].materialNames, std::vector<std::string>{"Materials/Gone.material"})
                << record.name;
        }
    }

    // A material chosen in place of the stand-in is saved under its own name.
    GX::Material* stone = GX::Material::create(assetsFolder, "Materials/Stone.material");
    stone->load();
    rendererOf("Single")->setSharedMaterial(0, stone);
    ASSERT_TRUE(GX::Scene::save(assetsFolder, kScene));
    GX::SScene saved;
    GX::BinarySerializer::loadFile(assetsFolder + kScene, saved, "Scene");
    EXPECT_EQ(saved.gameObjects[0].meshRenderers[0].materialNames, std::vector<std::string>{"Materials/Stone.material"});
    EXPECT_EQ(saved.gameObjects[1].meshRenderers[0].materialNames, std::vector<std::string>{"Materials/Gone.material"});
}
