#include "Serialization/SceneServices.h"

#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/ServiceRegistry.h"
#include "Core/Services.h"

namespace GX
{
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

    SceneRendererService& SceneServices::renderer() { return ServiceRegistry<SceneRendererService>::get(); }
    SceneNavigationService& SceneServices::navigation() { return ServiceRegistry<SceneNavigationService>::get(); }
    SceneCSGService& SceneServices::csg() { return ServiceRegistry<SceneCSGService>::get(); }
    SceneAssetService& SceneServices::assets() { return ServiceRegistry<SceneAssetService>::get(); }
    SceneRuntimeService& SceneServices::runtime() { return ServiceRegistry<SceneRuntimeService>::get(); }

    void SceneServices::setRenderer(SceneRendererService* service) { ServiceRegistry<SceneRendererService>::set(service); }
    void SceneServices::setNavigation(SceneNavigationService* service) { ServiceRegistry<SceneNavigationService>::set(service); }
    void SceneServices::setCSG(SceneCSGService* service) { ServiceRegistry<SceneCSGService>::set(service); }
    void SceneServices::setAssets(SceneAssetService* service) { ServiceRegistry<SceneAssetService>::set(service); }
    void SceneServices::setRuntime(SceneRuntimeService* service) { ServiceRegistry<SceneRuntimeService>::set(service); }
}
