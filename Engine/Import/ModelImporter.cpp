/*
 * Reads model files with Assimp and turns their nodes into engine meshes, materials and game
 * objects, keeping converted meshes in the library folder. instantiateModel, cacheModel and
 * getModelMeshes follow one path: check the name, open the model with its settings in scope, run
 * processMesh on the nodes, then wait for the cache writes. processMesh and saveModelMaterial find
 * the walk in progress through a thread-local chain and use its settings, its conversions done
 * ahead and its background writes. Cache files are named after node indices, so the walks must
 * number nodes alike. The scope stops its workers before it gives up the importer, which owns the
 * scene.
 */
#include "Import/ModelImporter.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>

#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Prefab.h"
#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Import/MeshConversion.h"
#include "Import/ModelImportSettings.h"
#include "Import/ModelMaterials.h"
#include "Import/ModelTextures.h"
#include "Renderer/MeshRenderer.h"
#include "Serialization/SGameObject.h"
#include "Serialization/SProject.h"
#include "Serialization/SceneServices.h"
#include "Serialization/Serializer.h"

namespace GX
{
    namespace
    {
        void logMissingModel(const std::string& path)
        {
            Debug::logError(Debug::importError(path) + "File does not exists", true);
        }

        // A model name given from outside must stay inside its location.
        bool checkModel(const std::string& location, const std::string& name)
        {
            if (!Asset::checkName(location, name))
                return false;
            // On disk, or in the archive that stands in for a missing data folder.
            if (!Asset::fileExists(location, name))
            {
                logMissingModel(location + name);
                return false;
            }
            return true;
        }

        // The material at the location, else a new one made and saved there.
        Material* materialOrNew(const std::string& location, const std::string& materialName)
        {
            // The steps go from least to most intrusive: load, create in memory, and write a file
            // only where there was none.
            if (Material* material = Material::load(location, materialName))
                return material;
            // A file there that does not load is the user's: it is not replaced.
            const bool fileThere = IO::fileExists(location + materialName);
            // The only way to a null result is a failed create. When the save below throws, the
            // failure goes to the log and the unsaved material is still returned.
            Material* material = Material::create(location, materialName);
            if (!material)
                return nullptr;
            material->load();
            if (fileThere)
                return material;
            try
            {
                material->save();
            }
            catch (const std::exception& e)
            {
                Debug::logError("[" + location + materialName + "] " + Asset::describe(e), true);
            }
            return material;
        }
    }

    namespace
    {
        // Importers (and the scenes they hold) deleted on a thread of their
        // own, so that a walk need not wait for the scene to be freed; joined
        // at exit.
        class ImporterDisposal
        {
        public:
            ~ImporterDisposal()
            {
                {
                    // The flag is set under the mutex so that the worker cannot miss it between
                    // testing its condition and going to sleep. Importers still queued are deleted
                    // before the join returns, because run() leaves only once the queue is empty.
                    std::lock_guard<std::mutex> lock(mutex);
                    stopping = true;
                }
                changed.notify_all();
                if (thread.joinable())
                    thread.join();
            }

            // Deletes `importer` soon; null is ignored.
            void dispose(Assimp::Importer* importer)
            {
                if (!importer)
                    return;
                // The thread is started by the first importer to arrive, so a process that never
                // opens a model has none. It blocks on the mutex until this call returns.
                std::lock_guard<std::mutex> lock(mutex);
                queue.push_back(importer);
                if (!thread.joinable())
                    thread = std::thread([this] { run(); });
                changed.notify_one();
            }

        private:
            void run()
            {
                std::unique_lock<std::mutex> lock(mutex);
                for (;;)
                {
                    changed.wait(lock, [&] { return stopping || !queue.empty(); });
                    // An empty queue after the wait can only mean `stopping`; while something is
                    // queued, a stop request has to wait.
                    if (queue.empty())
                        return;
                    Assimp::Importer* importer = queue.front();
                    queue.pop_front();
                    // Freeing a large scene can take long, so it happens outside the lock and
                    // dispose() on another thread does not wait for it.
                    lock.unlock();
                    delete importer;
                    lock.lock();
                }
            }

            std::mutex mutex;
            std::condition_variable changed;
            std::deque<Assimp::Importer*> queue;
            bool stopping = false;
            std::thread thread;
        };

        ImporterDisposal& importerDisposal()
        {
            static ImporterDisposal disposal;
            return disposal;
        }

        // The sub-meshes of a walk's later nodes, converted ahead on worker
        // threads while the main thread finishes the earlier ones. The
        // sub-mesh objects are made and, when unused, deleted on the main thread.
        class ConversionsAhead
        {
        public:
            ConversionsAhead() = default;
            ConversionsAhead(const ConversionsAhead&) = delete;
            ConversionsAhead& operator=(const ConversionsAhead&) = delete;
            ~ConversionsAhead() { stop(); }

            // `stopped` counts as started, so a walk that found nothing to convert, or has already
            // been stopped, does not gather its nodes a second time.
            bool started() const { return !entries.empty() || stopped; }

            // Starts converting the meshes of `nodes`, in order, under `options`;
            // a node whose cache file (`cachePaths`, one per node) exists is skipped.
            void start(const aiScene* scene, const std::vector<aiNode*>& nodes, const std::vector<std::string>& cachePaths,
                       const MeshConversionOptions& conversion)
            {
                if (started())
                    return;
                // Options and entries are complete before the first thread starts. Workers read
                // them without the lock, so only an entry's state, sub-meshes and error may change
                // afterwards.
                options = conversion;
                entries.reserve(nodes.size());
                for (std::size_t i = 0; i < nodes.size(); ++i)
                {
                    auto entry = std::make_unique<Entry>();
                    entry->node = nodes[i];
                    entry->cachePath = cachePaths[i];
                    // Mesh indices out of range are left out by the same test as in processMesh.
                    // The sub-meshes therefore line up with the meshes processMesh visits;
                    // changing one test without the other would pair geometry with the wrong
                    // material.
                    for (unsigned k = 0; k < nodes[i]->mNumMeshes; ++k)
                        if (nodes[i]->mMeshes[k] < scene->mNumMeshes)
                        {
                            entry->meshes.push_back(scene->mMeshes[nodes[i]->mMeshes[k]]);
                            entry->subMeshes.push_back(new SubMesh());
                        }
                    // The size before the push is the position the entry is about to get.
                    index.emplace(nodes[i], entries.size());
                    entries.push_back(std::move(entry));
                }
                if (entries.empty())
                {
                    stopped = true;
                    return;
                }
                // hardware_concurrency() may return 0 when the number is unknown, which is taken
                // as one core.
                const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
                // At most three workers, one core left to the main thread, and no more workers
                // than nodes: 8 cores and 10 nodes give min(3, 7, 10) = 3, and 2 cores give 1. A
                // single core still gets one worker.
                const unsigned count = std::min<unsigned>({3u, cores > 1 ? cores - 1 : 1u, unsigned(entries.size())});
                for (unsigned i = 0; i < count; ++i)
                    threads.emplace_back([this] { run(); });
            }

            // The node's converted sub-meshes, now owned by the caller (converted
            // here when no worker has begun them); empty when the node was not
            // given or its cache file was there. What the conversion threw is thrown here.
            std::vector<SubMesh*> take(aiNode* node)
            {
                // The map is read without the lock because the workers never touch it. Ask for a
                // node only once: an entry in state Taken does not become Done again, so a second
                // call would not return.
                auto found = index.find(node);
                if (found == index.end())
                    return {};
                Entry& entry = *entries[found->second];
                std::unique_lock<std::mutex> lock(mutex);
                // Rather than wait for the workers to get this far, the caller claims the node and
                // converts it itself. The claim is made under the lock so that no worker picks it
                // too, and the lock is released because convert() takes the same non-recursive
                // mutex.
                if (entry.state == State::Waiting)
                {
                    entry.state = State::Converting;
                    lock.unlock();
                    convert(entry);
                    lock.lock();
                }
                changed.wait(lock, [&] { return entry.state == State::Done || entry.state == State::Skipped; });
                if (entry.state == State::Skipped)
                    return {};
                entry.state = State::Taken;
                std::vector<SubMesh*> result;
                // The swap leaves the entry empty, so stop() does not delete sub-meshes that now
                // belong to the caller.
                result.swap(entry.subMeshes);
                if (entry.error)
                {
                    // A conversion that threw may have filled only some of the sub-meshes, so none
                    // is handed out.
                    for (SubMesh* subMesh : result)
                        delete subMesh;
                    std::rethrow_exception(entry.error);
                }
                return result;
            }

            // Cancels what no worker has begun, waits for the rest and deletes what was not taken.
            void stop()
            {
                {
                    // Once no entry is Waiting, a worker finishes the node it holds and then finds
                    // nothing more to claim. Calling stop() again does no harm: finishCacheWrites
                    // calls it before the destructors do, and the later calls find empty lists.
                    std::lock_guard<std::mutex> lock(mutex);
                    stopped = true;
                    for (auto& entry : entries)
                        if (entry->state == State::Waiting)
                            entry->state = State::Skipped;
                }
                changed.notify_all();
                // The join must come before the deletes below, since a running worker still writes
                // into the sub-meshes of its entry.
                for (std::thread& thread : threads)
                    thread.join();
                threads.clear();
                for (auto& entry : entries)
                    for (SubMesh* subMesh : entry->subMeshes)
                        delete subMesh;
                entries.clear();
                index.clear();
            }

        private:
            // The usual path is Waiting, Converting, Done, Taken. stop() turns Waiting into
            // Skipped, and a worker that finds a cache file turns Converting into Skipped. States
            // change only under the mutex, and whoever sets Converting has the entry to itself
            // until it sets another state.
            enum class State { Waiting, Converting, Done, Skipped, Taken };
            // meshes[k] is converted into subMeshes[k]; the two lists have the same length until
            // take() empties the second.
            struct Entry
            {
                aiNode* node = nullptr;
                std::string cachePath;
                std::vector<const aiMesh*> meshes;
                std::vector<SubMesh*> subMeshes;
                State state = State::Waiting;
                std::exception_ptr error;
            };

            // Runs on a worker or, through take(), on the calling thread, and must be entered
            // without the mutex held.
            void convert(Entry& entry)
            {
                try
                {
                    for (std::size_t k = 0; k < entry.meshes.size(); ++k)
                        convertMesh(entry.meshes[k], options, *entry.subMeshes[k]);
                }
                catch (...)
                {
                    // An exception leaving a worker thread would end the process, so it is stored
                    // for take() to rethrow. It is stored before the state becomes Done, and the
                    // lock makes it visible to the thread that sees Done.
                    entry.error = std::current_exception();
                }
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    entry.state = State::Done;
                }
                changed.notify_all();
            }

            void run()
            {
                for (;;)
                {
                    Entry* next = nullptr;
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        // Scanning from the front hands nodes out in walk order, so those the main
                        // thread needs soonest are converted first.
                        for (auto& entry : entries)
                            if (entry->state == State::Waiting)
                            {
                                next = entry.get();
                                break;
                            }
                        if (!next)
                            return;
                        next->state = State::Converting;
                    }
                    // A node with a cache on disk reads it instead.
                    if (::access(next->cachePath.c_str(), F_OK) == 0)
                    {
                        {
                            // The entry's unused sub-meshes stay with it until stop() deletes
                            // them. The notification matters because take() may already be waiting
                            // for this node.
                            std::lock_guard<std::mutex> lock(mutex);
                            next->state = State::Skipped;
                        }
                        changed.notify_all();
                        continue;
                    }
                    convert(*next);
                }
            }

            MeshConversionOptions options;
            std::vector<std::unique_ptr<Entry>> entries;
            std::unordered_map<const aiNode*, std::size_t> index;
            std::mutex mutex;
            std::condition_variable changed;
            std::vector<std::thread> threads;
            bool stopped = false;
        };
    }

    MeshRendererHooks defaultMeshRendererHooks()
    {
        MeshRendererHooks hooks;
        // The renderer gets its skin root and mesh before it is added, so the object receives it
        // fully set up. A null skin root is allowed and gives an empty root name.
        hooks.attach = [](GameObject* object, Mesh* mesh, GameObject* skinRoot) -> Component* {
            auto* renderer = new MeshRenderer();
            renderer->skinRoot = skinRoot;
            renderer->setSkinRootName(skinRoot ? skinRoot->getUniqueName() : std::string());
            renderer->resetBoneLinks();
            renderer->setMesh(mesh, true);
            object->addComponent(renderer);
            return renderer;
        };
        // A component of another type, or a null one, makes the cast yield null and is ignored;
        // meshOf below answers null for it.
        hooks.resetBoneLinks = [](Component* component) {
            if (auto* renderer = dynamic_cast<MeshRenderer*>(component))
                renderer->resetBoneLinks();
        };
        hooks.meshOf = [](Component* component) -> Mesh* {
            auto* renderer = dynamic_cast<MeshRenderer*>(component);
            return renderer ? renderer->getMesh() : nullptr;
        };
        return hooks;
    }

    // The reference can be changed: a hook replaced here applies to later imports and also to the
    // exporter, which gets its meshes through `meshOf`.
    MeshRendererHooks& meshRendererHooks()
    {
        static MeshRendererHooks hooks = defaultMeshRendererHooks();
        return hooks;
    }

    unsigned int modelImportFlags(const SModel3DMeta& settings)
    {
        // GlobalScale is what applies the scale factor that readModel sets as a property; without
        // the flag the property has no effect. SortByPType splits meshes of mixed primitives, so
        // that points and lines do not end up among triangles.
        unsigned int flags = aiProcess_CalcTangentSpace | aiProcess_JoinIdenticalVertices | aiProcess_Triangulate |
                             aiProcess_PopulateArmatureData | aiProcess_SortByPType | aiProcess_GlobalScale;
        // GenSmoothNormals alone fills in normals only where the file has none; ForceGenNormals
        // makes it replace those that are there.
        if (settings.calculateNormals)
            flags |= aiProcess_GenSmoothNormals | aiProcess_ForceGenNormals;
        if (settings.optimizeMeshes)
            flags |= aiProcess_OptimizeMeshes;
        return flags;
    }

    SModel3DMeta loadModelImportSettings(const std::string& name)
    {
        return ModelImportSettings::forModel(name).settings;
    }

    std::string cleanNodeName(const std::string& name)
    {
        // Takes out the marker with both its underscores: "Arm_$AssimpFbx$_Rotation" becomes
        // "ArmRotation". The pattern is static because compiling a regex for each node would be
        // costly.
        static const std::regex marker("(_\\$Assimp(\\w+)\\$_)");
        return std::regex_replace(name, marker, "");
    }

    std::string meshCacheName(const std::string& modelName, int nodeIndex)
    {
        // The hash covers the model's name and the node index, for example "Props/Chair.fbx_2",
        // and not the node's name, so nodes with equal names get separate files. Changing how
        // nodes are numbered would make existing caches stand for other nodes.
        return IO::getFilePath(modelName) + Hash::md5(modelName + "_" + std::to_string(nodeIndex)) + ".mesh";
    }

    void walkModelNodes(const aiScene* scene, const std::function<void(aiNode* node, int index)>& visit)
    {
        if (!scene || !scene->mRootNode)
            return;
        aiNode* root = scene->mRootNode;
        // The root gets its own special index, and only when it has meshes. The other nodes count
        // from 0 whether or not they have meshes: a root with children A and B, where A has a
        // child A1, gives A = 0, A1 = 1, B = 2. instantiateModel counts by itself in the same
        // order, and the two must stay in step.
        if (root->mNumMeshes > 0)
            visit(root, rootNodeIndex);
        std::deque<aiNode*> work(root->mChildren, root->mChildren + root->mNumChildren);
        int index = 0;
        while (!work.empty())
        {
            aiNode* node = work.front();
            work.pop_front();
            visit(node, index++);
            // Inserting at the front keeps siblings in order and finishes a subtree before the
            // next sibling.
            work.insert(work.begin(), node->mChildren, node->mChildren + node->mNumChildren);
        }
    }

    namespace
    {
        // The settings of the model a walk converts, read once for all its
        // nodes, the writes of the mesh caches it makes, done meanwhile on
        // threads of their own, and the conversions of its later nodes done ahead.
        struct ImportSettingsScope
        {
            // Scopes form a stack on their thread: `previous` keeps the outer walk, so a walk over
            // another model may start inside one. They must end in reverse order, as local objects
            // do.
            ImportSettingsScope(const std::string& name, const SModel3DMeta& settings)
                : library(Engine::getSingleton()->libraryPath), name(name), settings(settings), previous(current)
            {
                current = this;
            }
            // Conversions ahead end before the scene goes; the importer is deleted meanwhile.
            ~ImportSettingsScope()
            {
                // The order matters: the workers read meshes of the scene, so they are stopped
                // before the importer, and the scene with it, goes to the disposal thread.
                current = previous;
                ahead.stop();
                importerDisposal().dispose(importer);
            }
            ImportSettingsScope(const ImportSettingsScope&) = delete;
            ImportSettingsScope& operator=(const ImportSettingsScope&) = delete;

            // Waits for the writes (failed material saves are logged then);
            // throws std::invalid_argument ("Writing to file failed") when a
            // mesh cache failed, as Mesh::save does.
            void finishCacheWrites()
            {
                ahead.stop();
                // The failure flag is set by the callbacks of the writes, so it means something
                // only after the wait.
                cacheWrites.wait();
                if (cacheFailed)
                {
                    // Cleared before throwing, so a second call does not report the same failure
                    // again.
                    cacheFailed = false;
                    throw std::invalid_argument(Serializer::writeFailed);
                }
            }

            // The library path is a copy, so walkOver can tell when the engine's path has changed
            // since the walk began.
            const std::string library;
            const std::string name;
            const SModel3DMeta settings;
            // The importer of the walk, deleted when the walk ends.
            Assimp::Importer* importer = nullptr;
            BackgroundWrites cacheWrites;
            bool cacheFailed = false;
            // The location whose materials folder and the library folder of the
            // model this walk has made sure of.
            std::string foldersMadeFor;
            bool foldersMade = false;
            ConversionsAhead ahead;
            // The image files below the location are listed once for all new materials.
            TextureSearchScope textureSearch;
            ImportSettingsScope* const previous;
            // Being thread-local, a walk is seen only on the thread that opened it; code on a
            // worker thread finds none.
            static thread_local ImportSettingsScope* current;
        };
        thread_local ImportSettingsScope* ImportSettingsScope::current = nullptr;

        // The walk in progress over the model, if any.
        ImportSettingsScope* walkOver(const std::string& name)
        {
            // Searches from the innermost walk outwards, so the walk over a model is found even
            // from inside a walk over another one.
            for (ImportSettingsScope* scope = ImportSettingsScope::current; scope; scope = scope->previous)
                if (scope->name == name && scope->library == Engine::getSingleton()->libraryPath)
                    return scope;
            return nullptr;
        }

        // The model's settings: those of the walk in progress over it, else read from its file.
        SModel3DMeta importSettings(const std::string& name)
        {
            // Within a walk its nodes are converted with one set of values, even if the meta file
            // changes meanwhile.
            if (const ImportSettingsScope* walk = walkOver(name))
                return walk->settings;
            return loadModelImportSettings(name);
        }

        // Starts converting, ahead of the walk, the nodes after `node` that
        // carry meshes and have neither a loaded mesh nor a cache file.
        void startConversionsAhead(ImportSettingsScope& walk, const aiScene* scene, const aiNode* node,
                                   const MeshConversionOptions& options)
        {
            const std::string& library = Engine::getSingleton()->libraryPath;
            std::vector<aiNode*> nodes;
            std::vector<std::string> cachePaths;
            // Nodes up to and including `node` are passed over: the earlier ones are done, and
            // processMesh converts this one itself.
            bool after = false;
            walkModelNodes(scene, [&](aiNode* visited, int index) {
                if (visited == node)
                {
                    after = true;
                    return;
                }
                if (!after || visited->mNumMeshes == 0)
                    return;
                const std::string cacheName = meshCacheName(walk.name, index);
                // The lookups mirror those in processMesh, first by cache name and then by node
                // name, so no work goes into a node that processMesh will answer with a loaded
                // mesh.
                auto* registered = dynamic_cast<Mesh*>(Asset::getLoadedAsset(library, cacheName));
                if (registered && registered->loaded)
                    return;
                if (!registered)
                {
                    auto* byNode = dynamic_cast<Mesh*>(Asset::getLoadedAsset(library, visited->mName.C_Str()));
                    if (byNode && byNode->loaded)
                        return;
                }
                // Whether a cache file exists is left to the workers, which keeps that disk access
                // off this thread.
                nodes.push_back(visited);
                cachePaths.push_back(library + cacheName);
            });
            walk.ahead.start(scene, nodes, cachePaths, options);
        }

        // Hands the scene to `onRead` once the file is read, when Assimp
        // begins its post-processing (which leaves materials and embedded
        // textures as they are).
        class SceneReadHandler : public Assimp::ProgressHandler
        {
        public:
            SceneReadHandler(Assimp::Importer& importer, std::function<void(const aiScene*)> onRead)
                : m_importer(importer), m_onRead(std::move(onRead))
            {
                m_importer.SetProgressHandler(this);
            }
            // The importer lets go of the handler without deleting it.
            ~SceneReadHandler() override { m_importer.SetProgressHandler(nullptr); }
            SceneReadHandler(const SceneReadHandler&) = delete;
            SceneReadHandler& operator=(const SceneReadHandler&) = delete;

            // Returning false would make Assimp abort the import.
            bool Update(float) override { return true; }
            void UpdatePostProcess(int, int) override
            {
                const aiScene* scene = m_importer.GetScene();
                // Assimp calls this again for further post-processing steps, but the scene is
                // handed over once. The flag is set before the callback, so one that throws is not
                // tried again.
                if (m_called || !scene)
                    return;
                m_called = true;
                try
                {
                    m_onRead(scene);
                }
                catch (...)
                {
                    // Only a head start is lost.
                }
            }

        private:
            Assimp::Importer& m_importer;
            std::function<void(const aiScene*)> m_onRead;
            bool m_called = false;
        };

        // Reads the model under `settings`; with `textures`, the textures its
        // new materials will load are queued there as soon as the file is read.
        ImportedModel readModel(const std::string& location, const std::string& name, const SModel3DMeta& settings,
                                TexturePrefetch* textures = nullptr)
        {
            ImportedModel model;
            // The importer owns the scene and is returned even when reading failed and `scene` is
            // null, so it has to be deleted in either case.
            model.importer = new Assimp::Importer();
            // Properties have to be set before the read, since the loader and the post-processing
            // steps take them from the importer.
            model.importer->SetPropertyFloat("GLOBAL_SCALE_FACTOR", settings.scaleFactor);
            model.importer->SetPropertyFloat("PP_GSN_MAX_SMOOTHING_ANGLE", settings.maxSmoothingAngle);
            // With pivots not preserved, the FBX loader folds pivot transforms into the node
            // itself instead of adding helper nodes for them.
            model.importer->SetPropertyInteger("IMPORT_FBX_PRESERVE_PIVOTS", 0);
            // Lives only as long as this function: the callback refers to its parameters, and the
            // destructor detaches the handler before the importer goes to the caller.
            std::optional<SceneReadHandler> handler;
            if (textures)
                handler.emplace(*model.importer, [&](const aiScene* scene) {
                    prefetchModelTextures(scene, location, name, *textures);
                });
            if (IO::fileExists(location + name))
                model.scene = model.importer->ReadFile(location + name, modelImportFlags(settings));
            else if (zip_t* archive = Engine::getSingleton()->getArchive(location))
            {
                // A packed model is read from memory; the extension tells its format.
                int size = 0;
                std::unique_ptr<char[]> bytes(zipReadFile(archive, name, size));
                if (bytes && size > 0)
                    model.scene = model.importer->ReadFileFromMemory(bytes.get(), std::size_t(size),
                                                                     modelImportFlags(settings),
                                                                     IO::getFileExtension(name).c_str());
            }
            if (!model.scene)
                Debug::logError(Debug::importError(location + name) + model.importer->GetErrorString(), true);
            return model;
        }
    }

    void saveModelMaterial(Material& material, const std::string& modelName)
    {
        const std::string path = material.getLocation() + material.getName();
        // The path is captured by value because the callback may run after the caller has let go
        // of the material.
        auto logFailure = [path](const std::string& error) { Debug::logError("[" + path + "] " + error, true); };
        try
        {
            ImportSettingsScope* walk = walkOver(modelName);
            if (!walk)
            {
                material.save();
                return;
            }
            // The bytes are produced here, on the calling thread, so later changes to the material
            // do not reach this write. With an empty path nothing is written.
            const std::string target = material.savePath();
            if (!target.empty())
                walk->cacheWrites.write(target, material.fileBytes(), IO::Durability::Synced,
                                        [logFailure](const std::string&) { logFailure(Serializer::writeFailed); });
        }
        catch (const std::exception& e)
        {
            logFailure(Asset::describe(e));
        }
    }

    // A model read with its import settings in scope; the scope (and with it
    // the importer) ends after the scene's last use.
    struct OpenedModel
    {
        OpenedModel(const std::string& location, const std::string& name)
            : settings(loadModelImportSettings(name)), scope(name, settings),
              model(readModel(location, name, settings, &textures))
        {
            // From here the scope disposes of the importer, so users of an OpenedModel must not
            // delete it.
            scope.importer = model.importer;
        }

        // Members are initialised in this order and destroyed in reverse. The settings come first
        // because the scope and the read use them, and `textures` must exist before readModel
        // queues into it. The scope outlasts the model, so the importer is given up last.
        const SModel3DMeta settings;
        ImportSettingsScope scope;
        TexturePrefetch textures;
        ImportedModel model;
    };

    ImportedModel importModel(std::string location, std::string name)
    {
        // No scope is opened, so the importer stays with whoever receives the result, and no
        // textures are queued ahead.
        return readModel(location, name, loadModelImportSettings(name));
    }

    GameObject* instantiateModel(std::string location, std::string name)
    {
        if (!checkModel(location, name))
            return nullptr;
        OpenedModel opened(location, name);
        const ImportedModel& model = opened.model;
        if (!model.scene)
            return nullptr;

        Engine* engine = Engine::getSingleton();
        GameObject* root = engine->createGameObject();
        root->setName(IO::getFileNameWithoutExtension(name));

        MeshRendererHooks& hooks = meshRendererHooks();
        std::vector<Component*> renderers;
        // Pairs a node with the object already made for its parent. The root node's children start
        // under the new root object, which stands in for the root node itself.
        std::deque<std::pair<aiNode*, GameObject*>> work;
        aiNode* rootNode = model.scene->mRootNode;
        for (unsigned i = 0; rootNode && i < rootNode->mNumChildren; ++i)
            work.emplace_back(rootNode->mChildren[i], root);
        int index = 0;
        try
        {
            // Meshes on the root node (PLY, MD2, ... keep theirs there) go onto the root object.
            if (rootNode && rootNode->mNumMeshes > 0)
            {
                Mesh* mesh = processMesh(model.scene, rootNode, location, name, rootNodeIndex);
                if (mesh && hooks.attach)
                    if (Component* renderer = hooks.attach(root, mesh, root))
                        renderers.push_back(renderer);
            }
            while (!work.empty())
            {
                auto [node, parent] = work.front();
                work.pop_front();

                GameObject* object = engine->createGameObject();
                // Only the object gets the cleaned name; processMesh works with the node's own
                // name.
                object->setName(cleanNodeName(node->mName.C_Str()));
                Transform* transform = object->getTransform();
                transform->setParent(parent->getTransform());

                aiVector3D scaling, position;
                aiQuaternion rotation;
                node->mTransformation.Decompose(scaling, rotation, position);
                glm::vec3 scale(scaling.x, scaling.y, scaling.z);
                // A zero scale would make the object's matrix impossible to invert, so (2, 0, 1)
                // becomes (2, 0.0001, 1).
                for (int axis = 0; axis < 3; ++axis)
                    if (scale[axis] == 0.0f)
                        scale[axis] = 0.0001f;
                transform->setLocalPosition(glm::vec3(position.x, position.y, position.z));
                // glm's constructor takes w first.
                transform->setLocalRotation(glm::quat(rotation.w, rotation.x, rotation.y, rotation.z));
                transform->setLocalScale(scale);
                transform->updateTransform();
                transform->updateChildrenTransform();

                // The index advances for nodes without meshes too, as in walkModelNodes; otherwise
                // the cache names would differ from those cacheModel makes. Without an attach hook
                // the meshes are still made and cached.
                Mesh* mesh = processMesh(model.scene, node, location, name, index++);
                if (mesh && hooks.attach)
                    if (Component* renderer = hooks.attach(object, mesh, root))
                        renderers.push_back(renderer);

                std::vector<std::pair<aiNode*, GameObject*>> children;
                for (unsigned i = 0; i < node->mNumChildren; ++i)
                    children.emplace_back(node->mChildren[i], object);
                work.insert(work.begin(), children.begin(), children.end());
            }
            // Inside the try block, so that a failed cache write also removes the new objects.
            opened.scope.finishCacheWrites();
        }
        catch (...)
        {
            // No half-built tree is left in the scene.
            delete root;
            throw;
        }

        // The skeleton is complete only now.
        if (hooks.resetBoneLinks)
            for (Component* renderer : renderers)
                hooks.resetBoneLinks(renderer);

        return root;
    }

    bool cacheModel(std::string location, std::string name, ImportProgress progress)
    {
        if (!checkModel(location, name))
            return false;
        OpenedModel opened(location, name);
        const ImportedModel& model = opened.model;
        if (!model.scene)
            return false;
        const int total = static_cast<int>(model.scene->mNumMeshes);
        // Progress is reported about every 5% of the meshes: 200 meshes give a step of 10. Below
        // 20 meshes the step truncates to 0 and nothing is reported, which the `step > 0` test
        // needs to avoid a division by zero. A node with several meshes can carry `done` past a
        // multiple of the step.
        const int step = static_cast<int>(static_cast<float>(total) * 0.05f);
        int done = 0;
        walkModelNodes(model.scene, [&](aiNode* node, int index) {
            if (node->mNumMeshes > 0 && progress && step > 0 && done % step == 0)
            {
                // Cut to whole percent: 50 of 200 meshes give 25 and so 0.25.
                const float fraction =
                    static_cast<float>(static_cast<int>(100.0f / static_cast<float>(total) * static_cast<float>(done))) /
                    100.0f;
                progress(fraction, std::string("Caching mesh: ") + node->mName.C_Str());
            }
            processMesh(model.scene, node, location, name, index);
            done += static_cast<int>(node->mNumMeshes);
        });
        // Throws when a cache could not be written, so true also means that the writes have
        // finished.
        opened.scope.finishCacheWrites();
        return true;
    }

    std::vector<ModelMeshEntry> getModelMeshes(std::string location, std::string name, bool* finished)
    {
        std::vector<ModelMeshEntry> entries;
        // Cleared first and set only at the very end, so the caller can tell a model without
        // meshes from one that could not be read, also when an exception is thrown.
        if (finished)
            *finished = false;
        if (!checkModel(location, name))
            return entries;
        OpenedModel opened(location, name);
        const ImportedModel& model = opened.model;
        if (!model.scene)
            return entries;
        walkModelNodes(model.scene, [&](aiNode* node, int index) {
            Mesh* mesh = processMesh(model.scene, node, location, name, index);
            if (!mesh)
                return;
            ModelMeshEntry entry;
            entry.mesh = mesh;
            entry.transform = getNodeWorldMatrix(node);
            // materials[i] belongs to subMeshes[i]. An entry may be null when no material could be
            // created, but it still holds its place.
            for (SubMesh* subMesh : mesh->subMeshes)
                entry.materials.push_back(materialOrNew(location, subMesh->materialName));
            entries.push_back(std::move(entry));
        });
        opened.scope.finishCacheWrites();
        if (finished)
            *finished = true;
        return entries;
    }

    std::vector<ModelMeshEntry> getPrefabMeshes(std::string location, std::string name)
    {
        std::vector<ModelMeshEntry> entries;
        Prefab* prefab = Prefab::load(location, name, true);
        if (!prefab || !prefab->loaded)
        {
            Debug::logError(Debug::loadingError(name, "prefab") + "file does not exists", true);
            return entries;
        }
        Engine* engine = Engine::getSingleton();
        const std::vector<SGameObject>& objects = prefab->scene.gameObjects;
        // The first object's position serves as the origin of the prefab: with objects at x = 5
        // and x = 7 the entries end up at 0 and 2. Without objects the loop does not run.
        glm::vec3 origin(0.0f);
        if (!objects.empty())
            origin = glm::vec3(objects[0].position.x, objects[0].position.y, objects[0].position.z);

        for (const SGameObject& object : objects)
        {
            glm::mat4 matrix = Transform::makeTransformMatrix(
                glm::vec3(object.position.x, object.position.y, object.position.z),
                glm::quat(object.rotation.w, object.rotation.x, object.rotation.y, object.rotation.z),
                glm::vec3(object.scale.x, object.scale.y, object.scale.z));
            // Column 3 holds the translation; the 0 in the fourth component leaves the matrix's 1
            // untouched.
            matrix[3] -= glm::vec4(origin, 0.0f);
            for (const SMeshRenderer& renderer : object.meshRenderers)
            {
                // One missing mesh file has its whole source model cached, so further renderers
                // using that model usually find theirs. As cacheModel may throw, so may this
                // function.
                if (!IO::fileExists(engine->libraryPath + renderer.meshName))
                    cacheModel(location, renderer.meshSourceFile, nullptr);
                Mesh* mesh = Mesh::load(engine->libraryPath, renderer.meshName);
                if (!mesh || !mesh->loaded)
                {
                    Debug::logError("[" + name + "] Vegetation prefab mesh could not be loaded: " + renderer.meshName,
                                    true);
                    continue;
                }
                ModelMeshEntry entry;
                entry.mesh = mesh;
                entry.transform = matrix;
                // A preview and the terrain's trees read the prefab: a missing material is not made in the
                // assets folder (a new cube's built-in default has no file of its own there).
                for (const std::string& materialName : renderer.materialNames)
                {
                    // Built-in materials are tried first and win over one of the same name at the
                    // location.
                    Material* material = Material::load(engine->builtinResourcesPath, materialName);
                    if (!material)
                        material = Material::load(location, materialName);
                    // The default fills the gap, so the list keeps one material for each stored
                    // name and later ones do not shift.
                    entry.materials.push_back(material ? material : SceneServices::assets().getDefaultMaterial());
                }
                entries.push_back(std::move(entry));
            }
        }
        return entries;
    }

    glm::mat4 getNodeWorldMatrix(const aiNode* node)
    {
        glm::mat4 result(1.0f);
        // Climbs from the node to the root, putting each parent on the left: local, then parent *
        // local, and so on. The root node's own transformation is included, and a null node gives
        // the identity.
        for (; node; node = node->mParent)
        {
            aiVector3D scaling, position;
            aiQuaternion rotation;
            node->mTransformation.Decompose(scaling, rotation, position);
            const glm::mat4 local = Transform::makeTransformMatrix(glm::vec3(position.x, position.y, position.z),
                                                                  glm::quat(rotation.w, rotation.x, rotation.y, rotation.z),
                                                                  glm::vec3(scaling.x, scaling.y, scaling.z));
            result = local * result;
        }
        return result;
    }

    // Answers from the cheapest source that has the mesh: a loaded asset, then a cache file, then
    // conversion. Nodes without meshes give null. The mesh stays registered with the assets, so
    // callers must not delete it.
    Mesh* processMesh(const aiScene* scene, aiNode* node, std::string location, std::string name, int nodeIndex)
    {
        if (!scene || !node || node->mNumMeshes == 0)
            return nullptr;

        Engine* engine = Engine::getSingleton();
        const std::string& library = engine->libraryPath;
        const std::string modelFolder = IO::getFilePath(name);
        const std::string cacheName = meshCacheName(name, nodeIndex);
        const bool builtin = location == engine->builtinResourcesPath;

        const SModel3DMeta settings = importSettings(name);

        // A registered mesh is returned when loaded and refilled in place when
        // not, so that renderers pointing at it see the new geometry.
        Mesh* mesh = dynamic_cast<Mesh*>(Asset::getLoadedAsset(library, cacheName));
        if (!mesh)
        {
            // A mesh found by node name counts only when it is loaded. Unlike one found by cache
            // name, it is never refilled.
            Mesh* byNode = dynamic_cast<Mesh*>(Asset::getLoadedAsset(library, node->mName.C_Str()));
            if (byNode && byNode->loaded)
                mesh = byNode;
        }
        if (mesh && mesh->loaded)
        {
            mesh->setSourceLocation(location);
            return mesh;
        }

        // A cache on disk or in a packed library (a built game writes nothing).
        if (Asset::fileExists(library, cacheName))
        {
            // The import settings are not compared here: while a cache file exists it is used as
            // it is, and changed settings show only after it has been removed.
            Mesh* cached = Mesh::load(library, cacheName);
            if (cached)
                cached->setSourceLocation(location);
            return cached;
        }

        ImportSettingsScope* walk = walkOver(name);
        // A walk makes sure of the folders once.
        if (!walk || !walk->foldersMade || walk->foldersMadeFor != location)
        {
            if (!builtin && !IO::dirExists(location + modelFolder + "Materials/"))
                IO::createDir(location + modelFolder + "Materials/", false);
            if (!IO::dirExists(library + modelFolder))
                IO::createDir(library + modelFolder, true);
            if (walk)
            {
                // Remembered together with the location, because a call for the same model at
                // another location needs its own materials folder.
                walk->foldersMade = true;
                walk->foldersMadeFor = location;
            }
        }

        // Tells a mesh made here from a registered one being refilled. Only the former may be
        // deleted on failure, since others can hold pointers to the latter.
        const bool made = !mesh;
        if (made)
        {
            mesh = Mesh::create(library, cacheName);
            mesh->setSourceNodeName(node->mName.C_Str());
            mesh->setSourceFile(name);
            mesh->setSourceLocation(location);
        }

        MeshConversionOptions options;
        // Models of the built-in resources get lightmap UVs whatever their settings say.
        options.lightmapUVs = settings.generateLightmapUVs || builtin;
        options.generateLod = settings.generateLOD;
        options.lodLevels = SModel3DMeta::clampLodLevels(settings.lodLevels, name);
        options.lodError = settings.lodError;
        options.preserveTopology = settings.preserveMeshTopology;

        std::vector<SubMesh*> converted;
        std::size_t next = 0;
        // Marks where the new sub-meshes begin. If a mesh had 2 and the conversion fails after
        // adding a third, the cleanup deletes only the third and cuts the list back to 2.
        const std::size_t kept = mesh->subMeshes.size();
        try
        {
            // The first conversion of a walk starts those of the nodes after it.
            if (walk && !walk->ahead.started() && walk->foldersMadeFor == location && IO::isDirectory(library))
                startConversionsAhead(*walk, scene, node, options);
            // The node that started the conversions was not given to the workers, so it gets an
            // empty list here and is converted in the loop below.
            if (walk && walk->foldersMadeFor == location)
                converted = walk->ahead.take(node);

            for (unsigned i = 0; i < node->mNumMeshes; ++i)
            {
                const unsigned meshIndex = node->mMeshes[i];
                if (meshIndex >= scene->mNumMeshes)
                    continue;
                const aiMesh* source = scene->mMeshes[meshIndex];
                // `next` moves only past valid mesh indices, matching how the list was filled.
                SubMesh* subMesh = next < converted.size() ? converted[next++] : new SubMesh();
                // Added before it is converted, so that the mesh already holds it if convertMesh
                // throws and the cleanup finds it there.
                mesh->addSubMesh(subMesh);
                // Either the whole node was converted ahead or none of it, so one test on the list
                // decides for each sub-mesh.
                if (converted.empty())
                    convertMesh(source, options, *subMesh);
                assignModelMaterial(scene, source, location, name, *subMesh);
            }
        }
        catch (...)
        {
            // A failed conversion leaves no half-filled mesh behind.
            for (std::size_t k = next; k < converted.size(); ++k)
                delete converted[k];
            // Sub-meshes taken from `converted` before `next` already belong to the mesh and are
            // deleted here; the loop above dealt with those never handed over.
            for (std::size_t k = kept; k < mesh->subMeshes.size(); ++k)
                delete mesh->subMeshes[k];
            mesh->subMeshes.resize(kept);
            if (made)
                delete mesh;
            throw;
        }
        // The write callbacks below hold bare pointers to the mesh and the walk, so both must
        // outlive the write; the walk's finishCacheWrites is where it is waited for.
        mesh->load();
        mesh->setSourceLocation(location);
        // Within a walk over the model the cache is made and written meanwhile
        // (the mesh stays unchanged until the walk waits for it).
        if (walk)
            walk->cacheWrites.write(
                library + cacheName, [mesh] { return mesh->fileBytes(); }, IO::Durability::Cache,
                [walk](const std::string&) { walk->cacheFailed = true; });
        else
            mesh->save();
        return mesh;
    }
}
