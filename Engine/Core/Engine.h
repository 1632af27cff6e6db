#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <glm/vec3.hpp>
#include <map>
#include <string>
#include <vector>

struct zip;
typedef struct zip zip_t;

namespace GX
{
    class GameObject;
    class Transform;
    struct SceneRaycastOptions;
    struct SceneRaycastHit;

    // The one engine-wide object: the project's data paths, the resource
    // archives that stand in for missing data folders, the run flags and the
    // registry of live game objects. Main thread only.
    //
    // Hierarchy order: the root transforms in list order, each followed by its
    // descendants depth first, children in their parent's order.
    class Engine
    {
    public:
        static Engine* getSingleton();

        std::string projectName;
        // Data folders end in "/"; a packed folder becomes its name + ".resources/".
        std::string assetsPath;
        std::string rootPath;
        std::string scriptsPath;
        std::string builtinResourcesPath;
        std::string libraryPath;
        std::string settingsPath;

        // Transforms without a parent, in hierarchy order (not owned here); a
        // deque, so that clearing takes them from the front in constant time.
        std::deque<Transform*> rootTransforms;
        // True while game logic runs.
        bool isRuntime = true;
        bool quitRequested = false;
        // Open archives keyed by the path exactly as given to openArchive.
        std::map<std::string, zip_t*> archives;
        std::vector<GameObject*> gameObjectsCache;
        bool gameObjectsDirty = true;
        // Grows whenever an object is created, destroyed, renamed, re-parented
        // or moved among its siblings; caches of object trees compare it.
        std::uint64_t hierarchyVersion = 0;

        ~Engine();

        // Store the folder; a folder that does not exist is replaced by its archive.
        void setAssetsPath(std::string path);
        void setBuiltinResourcesPath(std::string path);
        // The same, then the player preferences are loaded.
        void setLibraryPath(std::string path);

        // Opens a zip archive and registers it under `path`; never throws.
        void openArchive(std::string path);
        // The archive registered under exactly `path`, or null (logged).
        zip_t* getArchive(std::string path);

        GameObject* createGameObject();
        GameObject* createGameObjectWithUniqueName(std::string uniqueName);

        // All live objects in hierarchy order; do not keep it across a change
        // of the hierarchy.
        std::vector<GameObject*>& getGameObjects();
        // Grows whenever getGameObjects makes its list again.
        std::uint64_t getGameObjectsRevision() const { return gameObjectsRevision; }
        GameObject* getGameObjectByUniqueName(std::string uniqueName);
        GameObject* findGameObjectByNameHash(std::size_t nameHash, GameObject* root);
        int getGameObjectIndex(GameObject* object);
        void setRootObjectIndex(GameObject* object, int index);

        // Destroys every game object.
        void clear();

        void resetAnimations();
        void resetObjectAnimations(GameObject* root);

        // Every surface of the scene's render geometry on the ray, nearest first
        // (defined with the raycast itself, Renderer/Raycast.cpp).
        std::vector<SceneRaycastHit> raycast(const SceneRaycastOptions& options, const glm::vec3& origin,
                                             const glm::vec3& direction, std::uint32_t layerMask);

    private:
        std::uint64_t gameObjectsRevision = 0;
        // Installs the archive lookup of the data-file reads.
        Engine();
        Engine(const Engine&) = delete;
        Engine& operator=(const Engine&) = delete;

        void useArchiveIfMissing(std::string& field);
    };
}
