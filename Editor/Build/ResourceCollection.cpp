// What the build list's scenes need at run time beyond the packed assets
// folder: texture caches, mesh files, geometry caches, lightmaps, materials,
// cube maps, clips, fonts, shaders and what prefabs and terrains refer to.

#include "Build/BuildSystemWin64.h"

#include "Assets/Asset.h"
#include "Assets/Cubemap.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Texture.h"
#include "Build/BuildLog.h"
#include "Build/DialogProgress.h"
#include "CSG/CSGGeometry.h"
#include "CSG/CSGManager.h"
#include "CSG/CSGRecords.h"
#include "Core/Engine.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "Core/EngineTables.h"
#include "Import/ModelImporter.h"
#include "Import/PrimitiveMeshes.h"
#include "Renderer/Renderer.h"
#include "Renderer/StaticBatchRecords.h"
#include "Renderer/StaticBatching.h"
#include "Serialization/SGameObject.h"
#include "Serialization/STerrainData.h"
#include "Serialization/Scene.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace GX
{
    namespace
    {
        // Every object record of the scene, in file order.
        template <typename Visit>
        void forEachObject(const SScene& scene, Visit visit)
        {
            // Deferred records come first, so an index below deferred is decoded and a later one
            // is looked up at i - deferred. With 3 deferred records, i = 3 gives gameObjects[0]
            // and i = 4 gives gameObjects[1].
            const std::size_t deferred = scene.deferredObjects.size();
            const std::size_t count = scene.objectCount();
            // One object is refilled for each deferred record, so a visitor must not keep a
            // reference or pointer to it beyond its own call.
            SGameObject decoded;
            for (std::size_t i = 0; i < count; ++i)
            {
                if (i < deferred)
                {
                    scene.deferredObjects.decode(i, decoded);
                    visit(decoded, i, count);
                }
                else
                    visit(scene.gameObjects[i - deferred], i, count);
            }
        }

        // Reads a record below the assets folder; a failure throws naming the file.
        void readFile(const std::string& assets, const std::string& path, Archive& record, const std::string& typeName)
        {
            // Names reach this point from script fields and terrain references as well as from the
            // build list, so the check comes before the file is opened. It stands outside the try
            // block, which keeps its message from being wrapped a second time.
            if (!Scene::isSafeAssetName(path))
                throw std::runtime_error("Cannot read " + typeName + " file \"" + assets + path +
                                         "\": the name leaves the assets folder");
            try
            {
                Asset::readRecord(assets, path, record, typeName);
            }
            catch (const std::exception& e)
            {
                throw std::runtime_error("Cannot read " + typeName + " file \"" + assets + path +
                                         "\": " + Asset::describe(e));
            }
        }

        // What the registry holds, each with its loaded flag.
        std::map<Asset*, bool> registrySnapshot()
        {
            // The flag is copied now, so later loads do not change it. releaseCollected needs that
            // to tell an asset that was registered but unloaded from one that was already in use.
            std::map<Asset*, bool> snapshot;
            for (const auto& entry : Asset::getLoadedAssets())
                snapshot[entry.second] = entry.second->loaded;
            return snapshot;
        }

        // Releases what the collection loaded: assets it made are deleted
        // (materials first, then cube maps, then the rest), those it loaded
        // that were registered unloaded are unloaded again.
        void releaseCollected(const std::map<Asset*, bool>& before)
        {
            // Both lists are filled before anything is released, so the walk over the registry is
            // finished by the time an unload or a destructor could change it.
            std::vector<Asset*> made;
            std::vector<Asset*> loaded;
            for (const auto& entry : Asset::getLoadedAssets())
            {
                Asset* asset = entry.second;
                if (!asset->loaded || asset->persistent)
                    continue;
                // An asset missing from the snapshot was made by the collection and gets deleted.
                // One present with a false flag was loaded by it and gets unloaded. One present
                // with a true flag was in use beforehand and stays as it is.
                const auto it = before.find(asset);
                if (it == before.end())
                    made.push_back(asset);
                else if (!it->second)
                    loaded.push_back(asset);
            }
            for (Asset* asset : loaded)
                asset->unload();
            // Materials refer to cube maps and textures, and cube maps refer to their face
            // textures, so users go before what they use. A texture, a cube map and a material
            // rank 2, 1 and 0 and are deleted in reverse; the stable sort keeps registry order
            // within a rank.
            auto rank = [](Asset* asset) {
                const std::string type = asset->getAssetType();
                return type == "Material" ? 0 : type == "Cubemap" ? 1 : 2;
            };
            std::stable_sort(made.begin(), made.end(), [&](Asset* a, Asset* b) { return rank(a) < rank(b); });
            for (Asset* asset : made)
                delete asset;
        }
    }

    // Keeps the list free of duplicates and in the order of first meeting, so the other methods
    // can add the same path freely. The comparison is on exact text: two spellings of one path
    // count as two entries.
    void BuildSystemWin64::addResourcePath(const std::string& path, std::vector<std::string>& resources)
    {
        if (std::find(resources.begin(), resources.end(), path) == resources.end())
            resources.push_back(path);
    }

    // Lists the texture's cache file, not its source image. A null, unloaded or persistent texture
    // adds nothing, so callers pass the result of a load straight in.
    void BuildSystemWin64::addTextureResource(Texture* texture, std::vector<std::string>& resources)
    {
        if (texture && texture->loaded && !texture->persistent)
            addResourcePath(texture->getCachePath(), resources);
    }

    // Lists the material's own file, then follows its sampler uniforms; uniforms of other types
    // refer to no file and are passed over. A null material adds nothing.
    void BuildSystemWin64::addMaterialResources(Material* material, std::vector<std::string>& resources)
    {
        if (!material)
            return;
        addResourcePath(material->getLocation() + material->getName(), resources);
        for (const Uniform& uniform : material->uniforms)
        {
            if (uniform.type == Uniform::Sampler2D)
                addTextureResource(uniform.sampler2DValue.texture, resources);
            else if (uniform.type == Uniform::SamplerCube)
            {
                // A cube map adds its own file and the cache of each face. The continue skips just
                // this uniform, so the rest of the material is still collected.
                Cubemap* cubemap = uniform.samplerCubeValue.cubemap;
                if (!cubemap || !cubemap->loaded || cubemap->persistent)
                    continue;
                addResourcePath(cubemap->getLocation() + cubemap->getName(), resources);
                for (Texture* face : cubemap->faces)
                    addTextureResource(face, resources);
            }
        }
    }

    // Serves a material stored as a record inside an object, as water has it. It adds no path for
    // the material itself, just for what its uniforms name. Textures and cube maps are given by
    // path here, so they are loaded first to learn their cache paths and faces; releaseCollected
    // frees them after the scene.
    void BuildSystemWin64::addMaterialRecordResources(const SMaterial& material, const std::string& assetsFolder,
                                                      std::vector<std::string>& resources)
    {
        for (const SUniform& uniform : material.uniforms)
        {
            if (uniform.type == Uniform::Sampler2D)
                addTextureResource(Texture::load(assetsFolder, uniform.sampler2DValue.path), resources);
            else if (uniform.type == Uniform::SamplerCube)
            {
                Cubemap* cubemap = Cubemap::load(assetsFolder, uniform.samplerCubeValue.path);
                if (!cubemap || !cubemap->loaded || cubemap->persistent)
                    continue;
                addResourcePath(cubemap->getLocation() + cubemap->getName(), resources);
                for (Texture* face : cubemap->faces)
                    addTextureResource(face, resources);
            }
        }
    }

    // Goes through the build list scene by scene and releases the loaded assets after each, so
    // they do not pile up over a long list. The first failure ends the loop, and the list returned
    // is then incomplete: a caller has to look at failed before using it.
    std::vector<std::string> BuildSystemWin64::prepareResources()
    {
        failed = false;
        // Cleared once per run and not per scene, because all scenes share one resource list and a
        // prefab already collected has nothing to add. Left over from an earlier run, the entries
        // would make this one skip those prefabs and lose their resources.
        prefabsSeen.clear();
        if (progressDialog)
        {
            progressDialog->show();
            progressDialog->setTitle("Preparing resources");
        }
        std::vector<std::string> resources;
        // Has to be taken before the first scene loads anything; assets loaded earlier would count
        // as in use and never be released. The same snapshot serves every scene.
        const std::map<Asset*, bool> before = registrySnapshot();
        const std::vector<std::string> scenes = ProjectSettings::global().scenesInBuild;
        const std::size_t n = scenes.size();
        for (std::size_t i = 0; i < n && !failed; ++i)
        {
            if (progressDialog)
            {
                // The fraction of scenes already finished: with 4 scenes, i = 1 gives 25 / 100 =
                // 0.25. An empty build list never enters the loop, so n is not zero here.
                progressDialog->setProgress(100.0f / float(n) * float(i) / 100.0f);
                progressDialog->setText(scenes[i]);
            }
            try
            {
                collectSceneResources(scenes[i], resources, "Scene");
            }
            catch (const std::exception& e)
            {
                // Errors from nested prefabs and terrains arrive here too, since nothing in
                // between catches them. The error is logged and turned into the failed flag, not
                // passed on.
                buildLog(Asset::describe(e), BuildLogType::Error);
                failed = true;
            }
            // Placed after the try block so that what a failed scene had loaded up to its error is
            // released as well.
            releaseCollected(before);
        }
        if (progressDialog)
            progressDialog->hide();
        // Runs after the last release, so lightmaps loaded here for the live batches and CSG
        // geometry are not swept away by releaseCollected. It also runs when a scene has failed.
        for (BatchedGeometry::Batch* batch : BatchedGeometry::getSingleton().batches)
            batch->loadLightmap();
        for (CSGGeometry* geometry : CSGManager::getSingleton().geometries)
            for (CSGGeometry::SubMesh* subMesh : geometry->subMeshes)
                subMesh->loadLightmap();
        return resources;
    }

    // Handles a scene or a prefab, both of which are read as an SScene; typeName changes nothing
    // but the error text. Prefabs found on the way come back here through collectPrefab, so this
    // method is recursive.
    void BuildSystemWin64::collectSceneResources(const std::string& scenePath, std::vector<std::string>& resources,
                                                 const std::string& typeName)
    {
        const Engine& engine = *Engine::getSingleton();
        const std::string& A = engine.assetsPath;
        const std::string& L = engine.libraryPath;
        // For a scene Cave in Levels/, N is "Cave" and D is "Levels/", and the generated files are
        // looked for below "Levels/Cave/". D has to end in a slash or be empty, because N is
        // appended to it directly.
        const std::string N = IO::getFileNameWithoutExtension(scenePath);
        const std::string D = IO::getFilePath(scenePath);

        SScene scene;
        readFile(A, scenePath, scene, typeName);

        // Skybox.
        addMaterialResources(Material::load(A, scene.skyboxMaterial), resources);

        // Static batches and their lightmaps.
        const std::string lightmaps = D + N + "/Lightmaps/";
        const std::string batchFile = D + N + "/Static Geometry/" + Hash::md5(N) + ".mesh";
        // A scene without this file is no error. The path is listed before the file is parsed, so
        // a failed load loses just the lightmap entries.
        if (IO::fileExists(L + batchFile))
        {
            addResourcePath(L + batchFile, resources);
            SBatchedGeometry batches;
            if (batches.load(L, batchFile))
                for (const SBatch& batch : batches.batches)
                    if (batch.lightmapStatic)
                        addTextureResource(Texture::loadLightmap(A, lightmaps + batch.lightmapName), resources);
        }

        // CSG geometry of each model and its lightmaps.
        forEachObject(scene, [&](const SGameObject& object, std::size_t, std::size_t) {
            for (std::size_t m = 0; m < object.csgModels.size(); ++m)
            {
                // The hash covers scene and object name together: object Box7 in scene Cave uses
                // the hash of "Cave_Box7_csg". The file is found only if it was written under the
                // same naming.
                const std::string file =
                    D + N + "/CSG Geometry/" + Hash::md5(N + "_" + object.uniqueName + "_csg") + ".mesh";
                if (!IO::fileExists(L + file))
                    continue;
                addResourcePath(L + file, resources);
                SCSGGeometry geometry;
                if (geometry.load(L, file))
                    for (const SCSGSubMesh& subMesh : geometry.subMeshes)
                        addTextureResource(Texture::loadLightmap(A, lightmaps + subMesh.name), resources);
            }
        });

        forEachObject(scene, [&](const SGameObject& object, std::size_t i, std::size_t n) {
            // Progress is shown about every twentieth of the objects: 200 objects give a step of
            // 10. Below 20 objects the step is 0, and the step > 0 test then prevents a modulo by
            // zero.
            const int step = int(float(n) * 0.05f);
            if (progressDialog && step > 0 && i % std::size_t(step) == 0)
            {
                progressDialog->setProgress(float(int(100.0f / float(n) * float(i))) / 100.0f, true);
                progressDialog->setText("Processing object: " + object.name, true);
            }
            for (const SAudioSource& source : object.audioSources)
                addResourcePath(A + source.clipName, resources);
            for (const SVideoPlayer& player : object.videoPlayers)
                addResourcePath(A + player.videoClip, resources);
            for (const SMeshRenderer& renderer : object.meshRenderers)
            {
                // The source is looked for in the assets folder, then in the library, then among
                // the built-in files, and the first match wins. The last branch takes only mesh
                // names that begin with the primitive folder.
                if (!renderer.meshSourceFile.empty() && IO::fileExists(A + renderer.meshSourceFile))
                    cacheModel(A, renderer.meshSourceFile, {});
                else if (!renderer.meshSourceFile.empty() && IO::fileExists(L + renderer.meshSourceFile))
                    cacheModel(L, renderer.meshSourceFile, {});
                else if (renderer.meshName.rfind(primitiveMeshFolder, 0) == 0 &&
                         Scene::isSafeAssetName(renderer.meshSourceFile) &&
                         IO::fileExists(engine.builtinResourcesPath + renderer.meshSourceFile))
                    // A built-in primitive: its cache is made in the library, since
                    // the game's built-in archive leaves the model files out.
                    loadPrimitiveMesh(engine.builtinResourcesPath, renderer.meshSourceFile);
                // The library path is listed whichever branch ran, or none, so a mesh whose source
                // is gone still gets its entry.
                addResourcePath(L + renderer.meshName, resources);
                for (const std::string& material : renderer.materialNames)
                    addMaterialResources(Material::load(A, material), resources);
                if (object.lightingStatic)
                    for (std::size_t k = 0; k < renderer.materialNames.size(); ++k)
                    {
                        // Each material slot has its own lightmap, numbered from 0: slot 1 of
                        // object Rock uses the base name "Rock_1". The base goes to loadLightmap
                        // without an extension, and a slot with neither file is skipped.
                        const std::string base = lightmaps + object.uniqueName + "_" + std::to_string(k);
                        if (IO::fileExists(A + base + ".lightmap.png") || IO::fileExists(A + base + ".jpg"))
                            addTextureResource(Texture::loadLightmap(A, base), resources);
                    }
                Renderer::endFrame();
            }
            for (const SButton& button : object.buttons)
                for (const std::string* texture : {&button.normalTextureName, &button.activeTextureName,
                                                   &button.disabledTextureName, &button.hoverTextureName})
                    addTextureResource(Texture::load(A, *texture), resources);
            for (const SImage& image : object.images)
                addTextureResource(Texture::load(A, image.textureName), resources);
            for (const SParticleSystem& particles : object.particleSystems)
                for (const SParticleEmitter& emitter : particles.emitters)
                    addMaterialResources(Material::load(A, emitter.material), resources);
            for (const SWater& water : object.waters)
                addMaterialRecordResources(water.material, A, resources);
            for (const SMonoScript& script : object.monoScripts)
                for (const SMonoFieldInfo& field : script.fields)
                {
                    const std::string& value = field.objectValue;
                    if (value == "[None]")
                        continue;
                    // The field's type decides the handling. Prefabs, materials and textures are
                    // opened, because they lead to further files or to a cache path; the last
                    // group is listed by its path below the assets folder without loading
                    // anything.
                    const std::string& type = field.typeName;
                    if (type == "NorvaEngine.Prefab")
                        collectPrefab(value, resources);
                    else if (type == "NorvaEngine.Material")
                        addMaterialResources(Material::load(A, value), resources);
                    else if (type == "NorvaEngine.Texture")
                        addTextureResource(Texture::load(A, value), resources);
                    else if (type == "NorvaEngine.AnimationClip" || type == "NorvaEngine.AudioClip" ||
                             type == "NorvaEngine.Cubemap" || type == "NorvaEngine.Font" ||
                             type == "NorvaEngine.Shader")
                        addResourcePath(A + value, resources);
                }
            for (const STerrain& terrain : object.terrains)
                collectTerrain(terrain.filePath, resources);
            for (const SCSGBrush& brush : object.csgBrushes)
                for (const SFaceInfo& face : brush.faces)
                    if (!face.material.empty())
                        addMaterialResources(Material::load(A, face.material), resources);
        });
    }

    void BuildSystemWin64::collectPrefab(const std::string& path, std::vector<std::string>& resources)
    {
        // A prefab met again (a cycle, or a second reference) adds nothing new.
        if (std::find(prefabsSeen.begin(), prefabsSeen.end(), path) != prefabsSeen.end())
            return;
        // Recorded before the descent. If prefab P refers to Q and Q back to P, the second visit
        // to P returns at once; recorded afterwards, the two would call each other without end.
        prefabsSeen.push_back(path);
        collectSceneResources(path, resources, "Prefab");
    }

    // Lists what a terrain file refers to: its material, layer textures, grass materials, trees
    // and detail meshes. A terrain used twice is read twice, but addResourcePath drops the
    // repeats. An unreadable file throws and ends the collection.
    void BuildSystemWin64::collectTerrain(const std::string& path, std::vector<std::string>& resources)
    {
        const std::string& A = Engine::getSingleton()->assetsPath;
        STerrainData data;
        readFile(A, path, data, "Terrain");
        addMaterialResources(Material::load(A, data.material), resources);
        for (const STerrainTextureData& layer : data.textures)
        {
            addTextureResource(Texture::load(A, layer.diffuse), resources);
            addTextureResource(Texture::load(A, layer.normal), resources);
        }
        for (const STerrainGrassData& grass : data.grass)
            addMaterialResources(Material::load(A, grass.material), resources);
        std::vector<std::string> meshPaths;
        for (const STerrainTreeData& tree : data.trees)
            meshPaths.push_back(tree.meshPath);
        for (const STerrainDetailMeshData& detail : data.detailMeshes)
            meshPaths.push_back(detail.meshPath);
        // Trees and detail meshes are treated alike. A path ending in "prefab" is collected like a
        // small scene, and anything else is taken as a model whose meshes and materials are listed
        // one by one.
        for (const std::string& mesh : meshPaths)
        {
            if (IO::getFileExtension(mesh) == "prefab")
            {
                collectPrefab(mesh, resources);
                continue;
            }
            for (const ModelMeshEntry& entry : getModelMeshes(A, mesh))
            {
                // An entry may lack a mesh and still carry materials, so the two are handled
                // apart; a null material is dealt with in addMaterialResources.
                if (entry.mesh)
                    addResourcePath(entry.mesh->getLocation() + entry.mesh->getName(), resources);
                for (Material* material : entry.materials)
                    addMaterialResources(material, resources);
            }
        }
    }
}
