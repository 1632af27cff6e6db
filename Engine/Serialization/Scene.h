#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Serialization/ComponentKinds.h"
#include "Serialization/SGameObject.h"
#include "Serialization/SceneServices.h"

namespace GX
{
    class GameObject;

    // What prefab instantiation reads of a prefab asset: its record and
    // whether it is loaded. Neither is changed.
    class PrefabSource
    {
    public:
        virtual ~PrefabSource() = default;
        virtual bool isPrefabLoaded() const = 0;
        virtual const SScene& getPrefabRecord() const = 0;
    };

    // Saving, loading, instantiating and clearing the one open scene. Scene
    // and prefab files hold an SScene record behind the common file header
    // (data types "Scene" and "Prefab"); components pass through the table of
    // ComponentKinds. Main thread only.
    class Scene
    {
    public:
        using Progress = SceneProgress;

        // The open scene relative to its data folder; empty when none is open
        // (also after a failed load, so nothing saves over that file).
        static std::string loadedScene;

        // Writes folder + path atomically (a failed save keeps the old file),
        // then refreshes the static-geometry and CSG caches in the library
        // folder and sets loadedScene. Failures are logged; false then.
        static bool save(const std::string& folder, const std::string& path);
        // Appends the object's record; nothing for an object out of the scene.
        static void saveGameObject(GameObject* object, SScene& scene);

        // Clears the scene and loads folder + path, or the entry `path` of the
        // archive opened for `folder`. Errors are logged, never thrown.
        static void load(const std::string& folder, const std::string& path, const Progress& progress = nullptr);
        // True when the last load read folder + path from a folder and the file still holds the bytes it read
        // (read and compared): loadLastRead may then stand for a load of it.
        static bool holdsLastRead(const std::string& folder, const std::string& path);
        // load of folder + path from the record the last load made of that file, without reading it again (see
        // holdsLastRead); a plain load when the last load read another file or none.
        static void loadLastRead(const std::string& folder, const std::string& path,
                                 const Progress& progress = nullptr);
        // Settings, objects, parents, enabled states, then onSceneLoaded.
        static void loadFromRecord(const std::string& folder, const std::string& path, const SScene& scene,
                                   const Progress& progress);
        // Fills a created object (unique name set) from its record: name,
        // flags, transform and components in their saved order. Parent link
        // and enabled state are left to the caller.
        static void loadGameObject(const SGameObject& record, GameObject* object, const Progress& progress);

        // Writes the object and its descendants (depth first) as a prefab.
        static bool savePrefab(const std::string& folder, const std::string& path, GameObject* root);
        // A new copy of the prefab with fresh unique names, its internal
        // references redirected to the copies and its root placed at the
        // position and rotation; null for a null, unloaded or empty prefab.
        static GameObject* instantiatePrefab(const PrefabSource* prefab, glm::vec3 position, glm::quat rotation);
        static GameObject* instantiatePrefab(const SScene& record, glm::vec3 position, glm::quat rotation);

        // Destroys every object, unloads scene assets and resets the
        // scene-wide settings (fog stays as it was).
        static void clear();

        // Library-relative cache paths of the scene at `scenePath`.
        static std::string getStaticGeometryCachePath(const std::string& scenePath);
        static std::string getCSGCacheFolder(const std::string& scenePath);
        static std::string getCSGCachePath(const std::string& scenePath, const std::string& uniqueName);

        // A name relative to its data folder that does not leave it: not
        // empty, not absolute, no drive, and no ".." climbing above the top.
        static bool isSafeAssetName(const std::string& name);
        // The name when it is safe or empty; otherwise logs and gives "".
        static std::string checkAssetName(const std::string& name);

        // The mesh of a mesh renderer from its stored mesh name and source
        // model: built-in primitives from the built-in folder, missing caches
        // imported again, caches whose source is gone deleted. A name that
        // leaves its folder is logged and neither deletes nor imports anything.
        static Mesh* resolveMesh(const ComponentLoadContext& context, const std::string& meshName,
                                 const std::string& sourceFile);
        // The shared materials of a mesh renderer, one per stored name (null
        // for an empty or unusable name). A material missing everywhere is the
        // default one for a built-in model, else re-created in the assets folder.
        static std::vector<Material*> resolveMaterials(const ComponentLoadContext& context,
                                                       const std::vector<std::string>& names,
                                                       const std::string& sourceFile);

    private:
        class ObjectFiller;
    };
}
