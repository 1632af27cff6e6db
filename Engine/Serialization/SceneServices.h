#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace GX
{
    class Component;
    class GameObject;
    class Material;
    class Mesh;

    // What scene saving, loading and clearing need of the subsystems built on
    // top of them. Each subsystem installs its implementation through
    // SceneServices; the defaults keep the scene-wide settings in memory and
    // do nothing else (no batches, no CSG, no assets, no scripts).

    // Progress of a long operation: a fraction from 0 to 1 and a text.
    using SceneProgress = std::function<void(float, std::string)>;

    // The renderer's scene-wide lighting and fog state and its static batches.
    class SceneRendererService
    {
    public:
        struct Fog
        {
            bool enabled = false;
            bool includeSkybox = false;
            float startDistance = 10.0f;
            float endDistance = 100.0f;
            float density = 0.25f;
            glm::vec4 color = glm::vec4(1.0f);
            int type = 0;
        };

        virtual ~SceneRendererService() = default;

        virtual glm::vec4 getAmbientColor() { return ambientColor; }
        virtual void setAmbientColor(glm::vec4 value) { ambientColor = value; }
        virtual int getSkyModel() { return skyModel; }
        virtual void setSkyModel(int value) { skyModel = value; }
        // The asset name of the sky material when one is set and loaded, else "".
        virtual std::string getSkyMaterialName() { return skyMaterial; }
        // Loads the sky material from the assets folder by asset name; "" sets none.
        virtual void setSkyMaterial(const std::string& assetName) { skyMaterial = assetName; }
        virtual bool getRealtimeGI() { return realtimeGI; }
        // On: requests a refresh. Off: clears the request and releases the
        // environment cache.
        virtual void setRealtimeGI(bool value) { realtimeGI = value; }
        virtual float getRealtimeGIIntensity() { return realtimeGIIntensity; }
        virtual void setRealtimeGIIntensity(float value) { realtimeGIIntensity = value; }
        virtual Fog getFog() { return fog; }
        virtual void setFog(const Fog& value) { fog = value; }

        // Static batches and their cache file ("Batched Geometry").
        virtual bool batchesNeedRebuild() { return false; }
        virtual void rebuildBatches() {}
        virtual bool hasBatches() { return false; }
        virtual void saveBatches(const std::string& libraryFolder, const std::string& cachePath) {}
        // False when the cache cannot be read; the caller then rebuilds.
        virtual bool loadBatches(const std::string& libraryFolder, const std::string& cachePath) { return false; }
        virtual void clearBatches() {}

    protected:
        glm::vec4 ambientColor = glm::vec4(0.4f, 0.4f, 0.4f, 1.0f);
        int skyModel = 0;
        std::string skyMaterial;
        bool realtimeGI = true;
        float realtimeGIIntensity = 1.0f;
        Fog fog;
    };

    // The navigation system: its ten build settings (walkable slope angle,
    // walkable height, walkable climb, walkable radius, max edge length, max
    // simplification error, min region area, merge region area, cell size,
    // cell height) and the scene whose navigation mesh is loaded.
    class SceneNavigationService
    {
    public:
        using Settings = std::array<float, 10>;

        virtual ~SceneNavigationService() = default;
        virtual Settings getSettings() { return settings; }
        virtual void setSettings(const Settings& value) { settings = value; }
        // Loads the scene's navigation mesh; "" clears it.
        virtual void setScenePath(const std::string& path) { scenePath = path; }

    protected:
        Settings settings = {45.0f, 0.8f, 1.0f, 0.35f, 12.0f, 1.5f, 1.0f, 10.0f, 0.3f, 0.1f};
        std::string scenePath;
    };

    // The CSG manager's models (components of type "CSGModel") and their caches.
    class SceneCSGService
    {
    public:
        virtual ~SceneCSGService() = default;
        // Models in the manager's order.
        virtual std::vector<Component*> getModels() { return {}; }
        virtual bool needsRebuild(Component* model) { return false; }
        virtual void rebuild(Component* model) {}
        virtual void save(const std::string& libraryFolder, const std::string& cachePath, Component* model) {}
        virtual bool load(const std::string& libraryFolder, const std::string& cachePath, Component* model)
        {
            return false;
        }
        virtual void updateBrushBounds(Component* brush) {}
        // Deletes every model entry with its geometry.
        virtual void clear() {}
    };

    // Asset caches. Meshes and materials are only named here; null is "none".
    class SceneAssetService
    {
    public:
        virtual ~SceneAssetService() = default;
        // Deletes the non-persistent assets of one kind: "Mesh", "Material",
        // "Texture", "Font", "Cubemap", "Prefab", "AudioClip", "AnimationClip".
        virtual void unloadAll(const std::string& kind) {}

        // Mesh and material resolution of mesh renderers.
        virtual Mesh* loadMesh(const std::string& folder, const std::string& name) { return nullptr; }
        virtual Mesh* loadPrimitiveMesh(const std::string& folder, const std::string& model) { return nullptr; }
        // Imports a model into the library folder.
        virtual void cacheModel(const std::string& folder, const std::string& model, const SceneProgress& progress) {}
        virtual Material* loadMaterial(const std::string& folder, const std::string& name) { return nullptr; }
        virtual Material* getDefaultMaterial() { return nullptr; }
        // A new standard material under `name`, registered as loaded and saved.
        virtual Material* createMaterial(const std::string& folder, const std::string& name) { return nullptr; }
    };

    // Script events of a running game, and the frame timing.
    class SceneRuntimeService
    {
    public:
        virtual ~SceneRuntimeService() = default;
        // The named script method on the scripts of every object; by default
        // through the scripting service, one root subtree after another.
        virtual void callFunction(const std::string& method);
        // The named script method on the scripts of an object and its descendants.
        virtual void callObjectFunction(GameObject* object, const std::string& method);
        virtual void resetTime() {}
    };

    class SceneServices
    {
    public:
        static SceneRendererService& renderer();
        static SceneNavigationService& navigation();
        static SceneCSGService& csg();
        static SceneAssetService& assets();
        static SceneRuntimeService& runtime();

        // Installs an implementation (not owned); null restores the default.
        static void setRenderer(SceneRendererService* service);
        static void setNavigation(SceneNavigationService* service);
        static void setCSG(SceneCSGService* service);
        static void setAssets(SceneAssetService* service);
        static void setRuntime(SceneRuntimeService* service);
    };
}
