/*
 * Sends script events to the scene's objects by default and gives SceneServices its accessor
 * pairs. callFunction walks the root transforms and hands each root's object to
 * callObjectFunction, so a runtime that overrides only callObjectFunction still gets the
 * scene-wide events.
 */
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
        const auto& all = Engine::getSingleton()->rootTransforms;
        // Copied first, so a script that changes rootTransforms during its call does not upset the
        // loop.
        std::vector<Transform*> roots(all.begin(), all.end());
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

    GX_SERVICE_SLOT(SceneServices, SceneRendererService, renderer, setRenderer)
    GX_SERVICE_SLOT(SceneServices, SceneNavigationService, navigation, setNavigation)
    GX_SERVICE_SLOT(SceneServices, SceneCSGService, csg, setCSG)
    GX_SERVICE_SLOT(SceneServices, SceneAssetService, assets, setAssets)
    GX_SERVICE_SLOT(SceneServices, SceneRuntimeService, runtime, setRuntime)
}
