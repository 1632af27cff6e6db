#include "Serialization/Scene.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Serialization/BinarySerializer.h"

namespace GX
{
    std::string Scene::loadedScene;

    namespace
    {
        constexpr const char* sceneType = "Scene";
        constexpr const char* prefabType = "Prefab";
        constexpr const char* primitivePrefix = "Primitives/UnitScaleV1/";

        // Navigation build settings after clearing (not the record defaults).
        constexpr SceneNavigationService::Settings clearedNavigation = {45.0f, 0.8f, 1.0f, 0.35f, 12.0f,
                                                                        1.5f,  1.0f, 10.0f, 0.3f,  0.1f};

        bool writeRecord(const std::string& file, SScene& record, const char* typeName, std::string& error)
        {
            try
            {
                return IO::saveFileAtomic(
                    file,
                    [&](std::ostream& out) {
                        BinarySerializer serializer;
                        serializer.serialize(out, &record, typeName);
                    },
                    &error);
            }
            catch (const std::exception& e)
            {
                error = e.what();
                return false;
            }
        }

        // While a scene loads, the answers about the built-in resources
        // folder, which does not change during a load.
        struct BuiltinLookups
        {
            int depth = 0;
            std::string folder;
            std::unordered_map<std::string, bool> exists;
            // Material names that neither the folder nor the asset cache held.
            std::unordered_set<std::string> missingMaterials;
            // Folder and name of materials of built-in models that the assets
            // folder did not hold; forgotten when a model import or a new
            // material may have written one.
            std::unordered_set<std::string> missingAssetMaterials;
        };

        BuiltinLookups& builtinLookups()
        {
            static BuiltinLookups lookups;
            return lookups;
        }

        // Keeps the built-in lookups for as long as it lives (outermost one).
        class BuiltinLookupScope
        {
        public:
            BuiltinLookupScope()
            {
                BuiltinLookups& lookups = builtinLookups();
                if (lookups.depth++ == 0)
                {
                    lookups.folder = Engine::getSingleton()->builtinResourcesPath;
                    lookups.exists.clear();
                    lookups.missingMaterials.clear();
                    lookups.missingAssetMaterials.clear();
                }
            }
            ~BuiltinLookupScope()
            {
                BuiltinLookups& lookups = builtinLookups();
                if (--lookups.depth == 0)
                {
                    lookups.exists.clear();
                    lookups.missingMaterials.clear();
                    lookups.missingAssetMaterials.clear();
                }
            }
            BuiltinLookupScope(const BuiltinLookupScope&) = delete;
            BuiltinLookupScope& operator=(const BuiltinLookupScope&) = delete;
        };

        // A file of a data folder, or an entry of the archive opened for it.
        bool dataFileExists(const std::string& folder, const std::string& name)
        {
            BuiltinLookups& lookups = builtinLookups();
            const bool remembered = lookups.depth > 0 && !folder.empty() && folder == lookups.folder;
            if (remembered)
            {
                auto it = lookups.exists.find(name);
                if (it != lookups.exists.end())
                    return it->second;
            }
            bool exists = false;
            if (IO::isDirectory(folder))
                exists = IO::fileExists(folder + name);
            else
            {
                Engine& engine = *Engine::getSingleton();
                auto it = engine.archives.find(folder);
                exists = it != engine.archives.end() && it->second && zipFileExists(it->second, name);
            }
            if (remembered)
                lookups.exists.emplace(name, exists);
            return exists;
        }

        // A material of the built-in folder; one that is not there is asked
        // for once per load.
        Material* loadBuiltinMaterial(SceneAssetService& assets, const std::string& folder, const std::string& name)
        {
            BuiltinLookups& lookups = builtinLookups();
            const bool remembered = lookups.depth > 0 && !folder.empty() && folder == lookups.folder;
            if (remembered && lookups.missingMaterials.count(name))
                return nullptr;
            Material* material = assets.loadMaterial(folder, name);
            if (!material && remembered && !dataFileExists(folder, name))
                lookups.missingMaterials.insert(name);
            return material;
        }

        // A material of the assets folder for a built-in model; one that is
        // not there is asked for once until something may have written it.
        Material* loadModelMaterial(SceneAssetService& assets, const std::string& folder, const std::string& name,
                                    bool builtinModel)
        {
            BuiltinLookups& lookups = builtinLookups();
            const bool remembered = builtinModel && lookups.depth > 0;
            std::string key;
            if (remembered)
            {
                key.reserve(folder.size() + 1 + name.size());
                key.append(folder).push_back('\0');
                key.append(name);
                if (lookups.missingAssetMaterials.count(key))
                    return nullptr;
            }
            Material* material = assets.loadMaterial(folder, name);
            if (!material && remembered)
                lookups.missingAssetMaterials.insert(std::move(key));
            return material;
        }

        // Files may have been written into a data folder: what was missing
        // there is asked for again.
        void forgetMissingAssetMaterials()
        {
            builtinLookups().missingAssetMaterials.clear();
        }

        void reportProgress(const Scene::Progress& progress, size_t i, size_t count, const std::string& name)
        {
            if (!progress || count == 0)
                return;
            const int step = static_cast<int>(static_cast<float>(count) * 0.05f);
            if (step <= 0 || i % static_cast<size_t>(step) != 0)
                return;
            const float percent = static_cast<float>(static_cast<int>(100.0f / static_cast<float>(count) *
                                                                      static_cast<float>(i)));
            progress(percent / 100.0f, "Processing object: " + name);
        }

        // A transform has nothing to do on a scene load, so it is not called (nor its memory read).
        static_assert(std::is_same_v<decltype(&Transform::onSceneLoaded), void (Component::*)()>);

        void callSceneLoaded(const std::vector<GameObject*>& objects)
        {
            // Each object's components as they were before the calls, in one buffer.
            std::vector<Component*> components;
            for (GameObject* object : objects)
            {
                const Transform* transform = object->getTransform();
                components.assign(object->getComponents().begin(), object->getComponents().end());
                for (Component* component : components)
                    if (component != transform)
                        component->onSceneLoaded();
            }
        }

        std::vector<GameObject*> subtree(GameObject* root)
        {
            std::vector<GameObject*> objects;
            Transform::iterateChildren(root->getTransform(), [&](Transform* t) {
                if (t->getGameObject())
                    objects.push_back(t->getGameObject());
                return true;
            });
            return objects;
        }
    }

    // ---- paths and asset names ----

    std::string Scene::getStaticGeometryCachePath(const std::string& scenePath)
    {
        const std::string name = IO::getFileNameWithoutExtension(scenePath);
        return IO::getFilePath(scenePath) + name + "/Static Geometry/" + Hash::md5(name) + ".mesh";
    }

    std::string Scene::getCSGCacheFolder(const std::string& scenePath)
    {
        return IO::getFilePath(scenePath) + IO::getFileNameWithoutExtension(scenePath) + "/CSG Geometry/";
    }

    std::string Scene::getCSGCachePath(const std::string& scenePath, const std::string& uniqueName)
    {
        const std::string name = IO::getFileNameWithoutExtension(scenePath);
        return getCSGCacheFolder(scenePath) + Hash::md5(name + "_" + uniqueName + "_csg") + ".mesh";
    }

    bool Scene::isSafeAssetName(const std::string& name)
    {
        if (name.empty() || name.front() == '/' || name.front() == '\\')
            return false;
        if (name.size() >= 2 && name[1] == ':')
            return false;
        // One pass over the characters: each part between separators climbs
        // (".."), stays (empty or ".") or descends.
        int depth = 0;
        const char* text = name.data();
        const size_t size = name.size();
        size_t start = 0;
        for (size_t i = 0; i <= size; ++i)
        {
            const char c = i < size ? text[i] : '/';
            if (c == '\0')
                return false;
            if (c != '/' && c != '\\')
                continue;
            const size_t length = i - start;
            if (length == 2 && text[start] == '.' && text[start + 1] == '.')
            {
                if (--depth < 0)
                    return false;
            }
            else if (length > 0 && !(length == 1 && text[start] == '.'))
                ++depth;
            start = i + 1;
        }
        return true;
    }

    std::string Scene::checkAssetName(const std::string& name)
    {
        if (name.empty() || isSafeAssetName(name))
            return name;
        Debug::logWarning("[" + name + "] Asset name leaves its data folder; skipped");
        return std::string();
    }

    Mesh* Scene::resolveMesh(const ComponentLoadContext& context, const std::string& meshName,
                             const std::string& sourceFile)
    {
        if (meshName.empty())
            return nullptr;
        if (!isSafeAssetName(meshName))
        {
            Debug::logError(Debug::loadingError(meshName, "mesh") + "the name leaves the library folder");
            return nullptr;
        }
        const std::string& mesh = meshName;
        // An unusable or unknown source neither deletes nor imports anything.
        std::string source = sourceFile;
        if (!source.empty() && !isSafeAssetName(source))
        {
            Debug::logError(Debug::loadingError(mesh, "mesh") + "its source model [" + source + "] leaves its data folder");
            source.clear();
        }
        SceneAssetService& assets = SceneServices::assets();
        const std::string& library = context.libraryFolder;

        if (mesh.rfind(primitivePrefix, 0) == 0)
        {
            if (!source.empty() && dataFileExists(context.builtinFolder, source))
                return assets.loadPrimitiveMesh(context.builtinFolder, source);
            return assets.loadMesh(library, mesh);
        }

        if (IO::isDirectory(library))
        {
            const bool inAssets = !source.empty() && dataFileExists(context.assetsFolder, source);
            const bool inBuiltin = !source.empty() && dataFileExists(context.builtinFolder, source);
            const bool cached = IO::fileExists(library + mesh);
            // Only a cache whose known source is gone is deleted.
            if (cached && !source.empty() && !inAssets && !inBuiltin)
                IO::deleteFile(library + mesh);
            if (cached ? !IO::fileExists(library + mesh) : !(inAssets || inBuiltin))
                return nullptr;
            if (!cached)
            {
                forgetMissingAssetMaterials();
                assets.cacheModel(inAssets ? context.assetsFolder : context.builtinFolder, source, context.progress);
            }
        }
        return assets.loadMesh(library, mesh);
    }

    std::vector<Material*> Scene::resolveMaterials(const ComponentLoadContext& context,
                                                   const std::vector<std::string>& names,
                                                   const std::string& sourceFile)
    {
        SceneAssetService& assets = SceneServices::assets();
        const std::string source = checkAssetName(sourceFile);
        const bool builtinModel = !source.empty() && dataFileExists(context.builtinFolder, source);
        std::vector<Material*> materials;
        for (const std::string& stored : names)
        {
            const std::string name = checkAssetName(stored);
            if (name.empty())
            {
                materials.push_back(nullptr);
                continue;
            }
            Material* material = loadBuiltinMaterial(assets, context.builtinFolder, name);
            if (!material)
                material = loadModelMaterial(assets, context.assetsFolder, name, builtinModel);
            if (!material && builtinModel)
                material = assets.getDefaultMaterial();
            else if (!material)
            {
                forgetMissingAssetMaterials();
                material = assets.createMaterial(context.assetsFolder, name);
            }
            materials.push_back(material);
        }
        return materials;
    }

    // ---- saving ----

    void Scene::saveGameObject(GameObject* object, SScene& scene)
    {
        if (!object || !object->isInScene())
            return;
        SGameObject record;
        record.enabled = object->getEnabled();
        record.name = object->getName();
        record.uniqueName = object->getUniqueName();
        Transform* transform = object->getTransform();
        if (transform && transform->getParent() && transform->getParent()->getGameObject())
            record.parentName = transform->getParent()->getGameObject()->getUniqueName();
        record.navigationStatic = object->getNavigationStatic();
        record.lightingStatic = object->getLightingStatic();
        record.batchingStatic = object->getBatchingStatic();
        record.occlusionStatic = object->getOcclusionStatic();
        record.tag = object->getTag();
        record.layer = object->getLayer();

        // Every component counts for the index, saved or not (the transform is 0).
        int index = 0;
        std::vector<Component*> components = object->getComponents();
        for (Component* component : components)
        {
            const ComponentKind* kind = ComponentKinds::find(component->getComponentType());
            if (kind && kind->save)
                kind->save(component, index, record);
            ++index;
        }
        scene.gameObjects.push_back(std::move(record));
    }

    bool Scene::save(const std::string& folder, const std::string& path)
    {
        if (!isSafeAssetName(path))
        {
            Debug::logError(Debug::savingError(path, "scene") + "the path leaves its data folder");
            return false;
        }
        Engine& engine = *Engine::getSingleton();
        SceneRendererService& renderer = SceneServices::renderer();
        SceneNavigationService& navigation = SceneServices::navigation();
        SceneCSGService& csg = SceneServices::csg();

        SScene scene;
        scene.ambientColor = renderer.getAmbientColor();
        scene.skyModel = renderer.getSkyModel();
        scene.skyboxMaterial = renderer.getSkyMaterialName();
        scene.realtimeGI = renderer.getRealtimeGI();
        scene.realtimeGIIntensity = renderer.getRealtimeGIIntensity();
        const SceneRendererService::Fog fog = renderer.getFog();
        scene.fogEnabled = fog.enabled;
        scene.fogStartDistance = fog.startDistance;
        scene.fogEndDistance = fog.endDistance;
        scene.fogDensity = fog.density;
        scene.fogColor = fog.color;
        scene.fogIncludeSkybox = fog.includeSkybox;
        scene.fogType = fog.type;
        const SceneNavigationService::Settings nav = navigation.getSettings();
        SNavMeshSettings& s = scene.navMeshSettings;
        s.walkableSlopeAngle = nav[0];
        s.walkableHeight = nav[1];
        s.walkableClimb = nav[2];
        s.walkableRadius = nav[3];
        s.maxEdgeLength = nav[4];
        s.maxSimplificationError = nav[5];
        s.minRegionArea = nav[6];
        s.mergeRegionArea = nav[7];
        s.cellSize = nav[8];
        s.cellHeight = nav[9];

        engine.resetAnimations();
        // Hierarchy order, so parents precede their children in the file.
        std::vector<GameObject*> objects = engine.getGameObjects();
        try
        {
            for (GameObject* object : objects)
                saveGameObject(object, scene);
        }
        catch (const std::exception& e)
        {
            Debug::logError(Debug::savingError(path, "scene") + e.what());
            return false;
        }

        std::string error;
        if (!writeRecord(folder + path, scene, sceneType, error))
        {
            Debug::logError(Debug::savingError(path, "scene") + error);
            return false;
        }

        // Caches live in a writable library folder only.
        const std::string library = engine.libraryPath;
        if (!library.empty() && IO::isDirectory(library))
        {
            try
            {
                if (renderer.batchesNeedRebuild())
                    renderer.rebuildBatches();
                std::vector<Component*> models = csg.getModels();
                for (Component* model : models)
                {
                    if (csg.needsRebuild(model))
                        csg.rebuild(model);
                }

                const std::string staticPath = getStaticGeometryCachePath(path);
                if (!renderer.hasBatches())
                {
                    if (IO::fileExists(library + staticPath))
                        IO::deleteFile(library + staticPath);
                }
                else
                {
                    const std::string staticFolder = IO::getFilePath(library + staticPath);
                    if (!IO::isDirectory(staticFolder))
                        IO::createDir(staticFolder, true);
                    renderer.saveBatches(library, staticPath);
                }

                IO::deleteDir(library + getCSGCacheFolder(path));
                for (Component* model : models)
                {
                    GameObject* owner = model ? model->getGameObject() : nullptr;
                    if (!owner)
                        continue;
                    const std::string cachePath = getCSGCachePath(path, owner->getUniqueName());
                    const std::string cacheFolder = IO::getFilePath(library + cachePath);
                    if (!IO::dirExists(cacheFolder))
                        IO::createDir(cacheFolder, true);
                    csg.save(library, cachePath, model);
                }
            }
            catch (const std::exception& e)
            {
                Debug::logError(Debug::savingError(path, "scene geometry caches") + e.what());
                return false;
            }
        }

        loadedScene = path;
        return true;
    }

    bool Scene::savePrefab(const std::string& folder, const std::string& path, GameObject* root)
    {
        if (!root)
            return false;
        if (!isSafeAssetName(path))
        {
            Debug::logError(Debug::savingError(path, "prefab") + "the path leaves its data folder");
            return false;
        }
        Engine::getSingleton()->resetObjectAnimations(root);

        // Depth first, every object followed by its whole subtree.
        SScene scene;
        try
        {
            std::deque<GameObject*> work{root};
            while (!work.empty())
            {
                GameObject* object = work.front();
                work.pop_front();
                saveGameObject(object, scene);
                std::vector<GameObject*> children;
                for (Transform* child : object->getTransform()->getChildren())
                {
                    if (child->getGameObject())
                        children.push_back(child->getGameObject());
                }
                work.insert(work.begin(), children.begin(), children.end());
            }
        }
        catch (const std::exception& e)
        {
            Debug::logError(Debug::savingError(path, "prefab") + e.what());
            return false;
        }

        std::string error;
        if (!writeRecord(folder + path, scene, prefabType, error))
        {
            Debug::logError(Debug::savingError(path, "prefab") + error);
            return false;
        }
        return true;
    }

    // ---- loading ----

    // Fills objects from their records; the folders, the kind table and the
    // buffers are shared by every object it fills.
    class Scene::ObjectFiller
    {
    public:
        explicit ObjectFiller(const Progress& progress)
            : context(ComponentLoadContext::fromEngine(progress)), kinds(ComponentKinds::inLoadOrder())
        {
        }

        // What Scene::loadGameObject does for one object.
        void fill(const SGameObject& record, GameObject* object)
        {
            if (!object)
                return;
            object->setName(record.name);
            object->setTag(record.tag);
            object->setLayer(record.layer, false);
            object->setNavigationStatic(record.navigationStatic);
            object->setStatic(record.lightingStatic);
            object->setBatchingStatic(record.batchingStatic);
            object->setOcclusionStatic(record.occlusionStatic);

            // Created and attached kind by kind, record by record; then put back
            // in the order they were saved (the transform, unlisted, counts as 0).
            savedIndex.clear();
            loaded.clear();
            context.attach = [this, object](LoadedComponent& entry) {
                object->addComponent(entry.component);
                savedIndex.emplace_back(entry.component, entry.index);
                if (std::function<void()> afterAttach = std::move(entry.afterAttach))
                    afterAttach();
            };
            for (const ComponentKind& kind : *kinds)
            {
                if (!kind.load)
                    continue;
                const size_t first = loaded.size();
                try
                {
                    kind.load(record, object, context, loaded);
                }
                catch (const std::exception& e)
                {
                    Debug::logError(Debug::loadingError(record.name, "component " + kind.typeName) + e.what());
                }
                // A kind that only collects its components has them attached here.
                for (size_t i = first; i < loaded.size(); ++i)
                {
                    if (loaded[i].component && !loaded[i].component->getGameObject())
                        context.attach(loaded[i]);
                }
            }
            context.attach = nullptr;
            sortBySavedIndex(object);
        }

    private:
        // The object's components in saved order (stable; the transform first).
        void sortBySavedIndex(GameObject* object)
        {
            // The last index given to a component counts.
            std::stable_sort(savedIndex.begin(), savedIndex.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            const auto rank = [this](const Component* component) {
                auto it = std::upper_bound(savedIndex.begin(), savedIndex.end(), component,
                                           [](const Component* c, const auto& entry) { return c < entry.first; });
                return it != savedIndex.begin() && std::prev(it)->first == component ? std::prev(it)->second : 0;
            };
            const std::vector<Component*>& components = object->getComponents();
            const Component* transform = object->getTransform();
            const auto before = [&](const Component* a, const Component* b) {
                if (a == transform || b == transform)
                    return a == transform && b != transform;
                return rank(a) < rank(b);
            };
            // Components attached in saved order are left as they are.
            bool sorted = true;
            for (size_t i = 1; sorted && i < components.size(); ++i)
                sorted = !before(components[i], components[i - 1]);
            if (!sorted)
                object->sortComponents(rank);
        }

        ComponentLoadContext context;
        std::shared_ptr<const std::vector<ComponentKind>> kinds;
        std::vector<std::pair<const Component*, int>> savedIndex;
        std::vector<LoadedComponent> loaded;
    };

    namespace
    {
        // The scene file the last load read from a folder, with the bytes read and the record made of them.
        struct LastSceneFile
        {
            std::string folder;
            std::string path;
            std::shared_ptr<const std::vector<unsigned char>> bytes;
            std::shared_ptr<const SScene> record;
        };

        LastSceneFile& lastSceneRead()
        {
            static LastSceneFile last;
            return last;
        }

        // What follows the objects of a load: time, static batches, CSG bounds and models, then the scripts'
        // calls. `read` says whether the file was read (caches are kept for a read file only).
        void finishSceneLoad(const std::string& path, bool read)
        {
            Engine& engine = *Engine::getSingleton();
            SceneServices::runtime().resetTime();

            const std::string library = engine.libraryPath;
            SceneRendererService& renderer = SceneServices::renderer();
            SceneCSGService& csg = SceneServices::csg();
            if (read)
            {
                if (!renderer.loadBatches(library, Scene::getStaticGeometryCachePath(path)))
                    renderer.rebuildBatches();
            }
            else
                renderer.rebuildBatches();

            // The first brush and the first model of each object, in one pass:
            // every brush's bounds, then every model from its cache or rebuilt.
            std::vector<Component*> brushes;
            std::vector<std::pair<GameObject*, Component*>> models;
            for (GameObject* object : engine.getGameObjects())
            {
                Component* brush = nullptr;
                Component* model = nullptr;
                for (Component* component : object->getComponents())
                {
                    if (component == object->getTransform())
                        continue;
                    const std::string type = component->getComponentType();
                    if (!brush && type == "CSGBrush")
                        brush = component;
                    else if (!model && type == "CSGModel")
                        model = component;
                }
                if (brush)
                    brushes.push_back(brush);
                if (model)
                    models.emplace_back(object, model);
            }
            for (Component* brush : brushes)
                csg.updateBrushBounds(brush);
            for (const auto& [object, model] : models)
            {
                if (!read || !csg.load(library, Scene::getCSGCachePath(path, object->getUniqueName()), model))
                    csg.rebuild(model);
            }

            // Script calls wait for an open scene.
            if (read && engine.isRuntime)
            {
                SceneRuntimeService& runtime = SceneServices::runtime();
                runtime.callFunction("Awake");
                runtime.callFunction("Start");
                if (engine.isRuntime)
                    runtime.callFunction("OnSceneLoaded");
            }
        }
    }

    void Scene::load(const std::string& folder, const std::string& path, const Progress& progress)
    {
        clear();
        Engine& engine = *Engine::getSingleton();
        LastSceneFile& last = lastSceneRead();
        last = {};
        if (!isSafeAssetName(path))
        {
            Debug::log(Debug::loadingError(path, "scene") + "the path leaves its data folder", Debug::Error, true);
            return;
        }

        auto scene = std::make_shared<SScene>();
        bool read = false;
        try
        {
            bool exists = false;
            const bool inFolder = IO::isDirectory(folder);
            if (inFolder)
                exists = IO::fileExists(folder + path);
            else
            {
                zip_t* archive = engine.getArchive(folder);
                exists = archive && zipFileExists(archive, path);
            }
            if (!exists)
            {
                Debug::log(Debug::loadingError(path, "scene") + "file does not exists", Debug::Error, true);
                return;
            }
            std::optional<std::vector<unsigned char>> bytes = IO::readDataFile(folder, path);
            if (!bytes)
                throw std::invalid_argument(Serializer::readFailed);
            auto shared = std::make_shared<const std::vector<unsigned char>>(std::move(*bytes));
            // Objects are checked here and decoded one by one as they are made.
            BinarySerializer::fromBytes(shared, *scene, sceneType);
            read = true;
            if (inFolder)
                last = {folder, path, std::move(shared), scene};
        }
        catch (const std::exception& e)
        {
            Debug::log(Debug::loadingError(path, "scene") + e.what(), Debug::Error, true);
        }

        // A file that failed to read is not the open scene: nothing may save over it.
        loadedScene = read ? path : std::string();
        loadFromRecord(folder, loadedScene, *scene, progress);
        finishSceneLoad(path, read);
    }

    bool Scene::holdsLastRead(const std::string& folder, const std::string& path)
    {
        const LastSceneFile& last = lastSceneRead();
        return last.record && last.folder == folder && last.path == path && IO::fileHolds(folder + path, *last.bytes);
    }

    void Scene::loadLastRead(const std::string& folder, const std::string& path, const Progress& progress)
    {
        const LastSceneFile& last = lastSceneRead();
        if (!last.record || last.folder != folder || last.path != path)
        {
            load(folder, path, progress);
            return;
        }
        // The record outlives the clear, which keeps the last read as it is.
        const std::shared_ptr<const SScene> record = last.record;
        clear();
        loadedScene = path;
        loadFromRecord(folder, path, *record, progress);
        finishSceneLoad(path, true);
    }

    void Scene::loadFromRecord(const std::string& folder, const std::string& path, const SScene& scene,
                               const Progress& progress)
    {
        Engine& engine = *Engine::getSingleton();
        SceneRendererService& renderer = SceneServices::renderer();
        SceneNavigationService& navigation = SceneServices::navigation();
        const BuiltinLookupScope builtinLookupScope;

        navigation.setScenePath(path);
        renderer.setRealtimeGI(false);
        renderer.setAmbientColor(scene.ambientColor.getValue());
        renderer.setSkyModel(scene.skyModel);
        if (!scene.skyboxMaterial.empty())
        {
            const std::string sky = checkAssetName(scene.skyboxMaterial);
            if (!sky.empty())
                renderer.setSkyMaterial(sky);
        }
        renderer.setRealtimeGIIntensity(scene.realtimeGIIntensity);
        SceneRendererService::Fog fog;
        fog.enabled = scene.fogEnabled;
        fog.startDistance = scene.fogStartDistance;
        fog.endDistance = scene.fogEndDistance;
        fog.density = scene.fogDensity;
        fog.color = scene.fogColor.getValue();
        fog.includeSkybox = scene.fogIncludeSkybox;
        fog.type = scene.fogType;
        renderer.setFog(fog);
        const SNavMeshSettings& s = scene.navMeshSettings;
        navigation.setSettings({s.walkableSlopeAngle, s.walkableHeight, s.walkableClimb, s.walkableRadius,
                                s.maxEdgeLength, s.maxSimplificationError, s.minRegionArea, s.mergeRegionArea,
                                s.cellSize, s.cellHeight});

        // Deferred objects are decoded one at a time into one record.
        const size_t count = scene.objectCount();
        const size_t deferred = scene.deferredObjects.size();
        SGameObject decoded;
        ObjectFiller filler(progress);
        std::vector<GameObject*> created;
        created.reserve(count);
        // The parent name of each object that has one (an index into the distinct names: children in a row
        // mostly name one parent) and the enabled flags, applied once every object exists.
        std::vector<std::string> parentNames;
        std::unordered_map<std::string, std::uint32_t> parentNameIndex;
        constexpr std::uint32_t noParent = ~std::uint32_t(0);
        std::vector<std::uint32_t> parentOf;
        parentOf.reserve(count);
        std::vector<char> enabled;
        enabled.reserve(count);
        // Each object's transform and unique name hash, read while the object is at hand.
        std::vector<Transform*> transforms;
        std::vector<std::size_t> nameHashes;
        transforms.reserve(count);
        nameHashes.reserve(count);
        std::uint32_t lastParent = noParent;
        for (size_t i = 0; i < count; ++i)
        {
            const SGameObject* record = &decoded;
            if (i < deferred)
                scene.deferredObjects.decode(i, decoded);
            else
                record = &scene.gameObjects[i - deferred];
            GameObject* object = engine.createGameObjectWithUniqueName(record->uniqueName);
            reportProgress(progress, i, count, record->name);
            filler.fill(*record, object);
            created.push_back(object);
            transforms.push_back(object->getTransform());
            nameHashes.push_back(object->getUniqueNameHash());
            if (record->parentName.empty())
                parentOf.push_back(noParent);
            else if (lastParent != noParent && parentNames[lastParent] == record->parentName)
                parentOf.push_back(lastParent);
            else
            {
                const auto [it, added] =
                    parentNameIndex.try_emplace(record->parentName, std::uint32_t(parentNames.size()));
                if (added)
                    parentNames.push_back(record->parentName);
                parentOf.push_back(lastParent = it->second);
            }
            enabled.push_back(record->enabled ? 1 : 0);
        }

        // Every object exists before any parent is linked, so a child may
        // come before its parent in the file. Each name is the first object
        // of the file with that unique name, else any other object's.
        std::vector<GameObject*> parentObjects(parentNames.size(), nullptr);
        if (!parentNames.empty())
        {
            std::unordered_multimap<std::size_t, std::uint32_t> byHash;
            byHash.reserve(parentNames.size());
            for (std::uint32_t k = 0; k < parentNames.size(); ++k)
                byHash.emplace(std::size_t(Hash::fnv1a(parentNames[k])), k);
            for (size_t i = 0; i < count; ++i)
            {
                const auto [first, last] = byHash.equal_range(nameHashes[i]);
                for (auto it = first; it != last; ++it)
                    if (!parentObjects[it->second] && created[i]->getUniqueName() == parentNames[it->second])
                        parentObjects[it->second] = created[i];
            }
            for (std::uint32_t k = 0; k < parentNames.size(); ++k)
                if (!parentObjects[k])
                    parentObjects[k] = engine.getGameObjectByUniqueName(parentNames[k]);
        }
        std::vector<std::pair<Transform*, Transform*>> links;
        for (size_t i = 0; i < count && !parentNames.empty(); ++i)
        {
            // A parent no object has leaves the object at the root.
            GameObject* parent = parentOf[i] == noParent ? nullptr : parentObjects[parentOf[i]];
            if (parent && parent != created[i])
            {
                if (links.empty())
                    links.reserve(count - i);
                links.emplace_back(transforms[i], parent->getTransform());
            }
        }
        Transform::linkFreshRoots(links);

        for (size_t i = 0; i < count; ++i)
            created[i]->setEnabled(enabled[i] != 0);

        callSceneLoaded(created);
        renderer.setRealtimeGI(scene.realtimeGI);
    }

    void Scene::loadGameObject(const SGameObject& record, GameObject* object, const Progress& progress)
    {
        ObjectFiller(progress).fill(record, object);
    }

    // ---- prefabs ----

    GameObject* Scene::instantiatePrefab(const PrefabSource* prefab, glm::vec3 position, glm::quat rotation)
    {
        if (!prefab || !prefab->isPrefabLoaded())
            return nullptr;
        return instantiatePrefab(prefab->getPrefabRecord(), position, rotation);
    }

    GameObject* Scene::instantiatePrefab(const SScene& record, glm::vec3 position, glm::quat rotation)
    {
        if (record.gameObjects.empty())
            return nullptr;
        Engine& engine = *Engine::getSingleton();

        // Unique name in the prefab -> the new object made for it.
        std::map<std::string, GameObject*> copies;
        std::vector<GameObject*> created;
        ObjectFiller filler(nullptr);
        for (const SGameObject& objectRecord : record.gameObjects)
        {
            GameObject* object = engine.createGameObject();
            if (!objectRecord.uniqueName.empty())
                copies[objectRecord.uniqueName] = object;
            filler.fill(objectRecord, object);
            created.push_back(object);
        }

        // The first object without a parent in the prefab is its root.
        GameObject* root = nullptr;
        std::vector<std::pair<Transform*, Transform*>> links;
        for (size_t i = 0; i < created.size(); ++i)
        {
            const std::string& parentName = record.gameObjects[i].parentName;
            auto it = parentName.empty() ? copies.end() : copies.find(parentName);
            if (it != copies.end() && it->second != created[i])
                links.emplace_back(created[i]->getTransform(), it->second->getTransform());
            else if (!root)
                root = created[i];
        }
        Transform::linkFreshRoots(links);

        // A damaged prefab whose parents form a cycle: take any object left at the root.
        for (size_t i = 0; !root && i < created.size(); ++i)
        {
            if (!created[i]->getTransform()->getParent())
                root = created[i];
        }
        if (!root)
            root = created.front();

        for (size_t i = 0; i < created.size(); ++i)
            created[i]->setEnabled(record.gameObjects[i].enabled);

        for (GameObject* object : created)
        {
            std::vector<Component*> components = object->getComponents();
            for (Component* component : components)
            {
                for (const auto& entry : copies)
                    component->onRemapReference(entry.first, entry.second->getUniqueName());
            }
        }

        Transform* transform = root->getTransform();
        transform->setPosition(position);
        transform->setRotation(rotation);

        callSceneLoaded(created);

        if (engine.isRuntime)
        {
            SceneServices::runtime().callObjectFunction(root, "Start");
            if (engine.isRuntime)
            {
                for (GameObject* object : subtree(root))
                {
                    std::vector<Component*> components = object->getComponents();
                    for (Component* component : components)
                    {
                        const ComponentKind* kind = ComponentKinds::find(component->getComponentType());
                        if (kind && kind->spawnedWhilePlaying)
                            kind->spawnedWhilePlaying(component);
                    }
                }
            }
        }
        return root;
    }

    // ---- clearing ----

    void Scene::clear()
    {
        Engine::getSingleton()->clear();
        SceneRendererService& renderer = SceneServices::renderer();
        SceneNavigationService& navigation = SceneServices::navigation();

        renderer.clearBatches();
        SceneServices::csg().clear();
        for (const char* kind :
             {"Mesh", "Material", "Texture", "Font", "Cubemap", "Prefab", "AudioClip", "AnimationClip"})
            SceneServices::assets().unloadAll(kind);
        SceneServices::runtime().resetTime();

        renderer.setRealtimeGI(false);
        renderer.setSkyMaterial(std::string());
        renderer.setSkyModel(0);
        renderer.setAmbientColor(glm::vec4(0.4f, 0.4f, 0.4f, 1.0f));
        renderer.setRealtimeGIIntensity(1.0f);
        navigation.setSettings(clearedNavigation);
        renderer.setRealtimeGI(true);

        navigation.setScenePath(std::string());
        loadedScene.clear();
    }
}
