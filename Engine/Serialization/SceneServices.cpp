#include "Serialization/SceneServices.h"

#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Services.h"

namespace GX
{
    namespace
    {
        // The defaults are never destroyed, so objects torn down at process
        // exit can still reach them.
        template <typename T>
        T*& slot()
        {
            static T* current = nullptr;
            return current;
        }

        template <typename T>
        T& get()
        {
            static T* fallback = new T();
            T* current = slot<T>();
            return current ? *current : *fallback;
        }
    }

    void SceneRuntimeService::callFunction(const std::string& method)
    {
        std::vector<Transform*> roots = Engine::getSingleton()->rootTransforms;
        for (Transform* root : roots)
        {
            if (root->getGameObject())
                callObjectFunction(root->getGameObject(), method);
        }
    }

    void SceneRuntimeService::callObjectFunction(GameObject* object, const std::string& method)
    {
        Services::scripting().callObjectFunction(object, method);
    }

    SceneRendererService& SceneServices::renderer() { return get<SceneRendererService>(); }
    SceneNavigationService& SceneServices::navigation() { return get<SceneNavigationService>(); }
    SceneCSGService& SceneServices::csg() { return get<SceneCSGService>(); }
    SceneAssetService& SceneServices::assets() { return get<SceneAssetService>(); }
    SceneRuntimeService& SceneServices::runtime() { return get<SceneRuntimeService>(); }

    void SceneServices::setRenderer(SceneRendererService* service) { slot<SceneRendererService>() = service; }
    void SceneServices::setNavigation(SceneNavigationService* service) { slot<SceneNavigationService>() = service; }
    void SceneServices::setCSG(SceneCSGService* service) { slot<SceneCSGService>() = service; }
    void SceneServices::setAssets(SceneAssetService* service) { slot<SceneAssetService>() = service; }
    void SceneServices::setRuntime(SceneRuntimeService* service) { slot<SceneRuntimeService>() = service; }
}
