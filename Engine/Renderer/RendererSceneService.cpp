#include "Renderer/RendererSceneService.h"

#include "Assets/Material.h"
#include "Core/Engine.h"
#include "Renderer/Environment.h"
#include "Renderer/Renderer.h"
#include "Serialization/SceneServices.h"

namespace GX
{
    glm::vec4 RendererSceneService::getAmbientColor() { return Renderer::ambientColor; }

    void RendererSceneService::setAmbientColor(glm::vec4 value) { Renderer::ambientColor = value; }

    int RendererSceneService::getSkyModel() { return static_cast<int>(Renderer::skyModel); }

    void RendererSceneService::setSkyModel(int value) { Renderer::skyModel = static_cast<std::uint32_t>(value); }

    std::string RendererSceneService::getSkyMaterialName()
    {
        Material* sky = Environment::skyMaterial;
        return sky && sky->loaded ? sky->getName() : std::string();
    }

    void RendererSceneService::setSkyMaterial(const std::string& assetName)
    {
        Environment::skyMaterial =
            assetName.empty() ? nullptr : Material::load(Engine::getSingleton()->assetsPath, assetName);
    }

    bool RendererSceneService::getRealtimeGI() { return Renderer::realtimeGIEnabled; }

    void RendererSceneService::setRealtimeGI(bool value)
    {
        Renderer::realtimeGIEnabled = value;
        Renderer::giDirty = value;
        if (!value)
            Environment::releaseEnvironment();
    }

    float RendererSceneService::getRealtimeGIIntensity() { return Renderer::realtimeGIIntensity; }

    void RendererSceneService::setRealtimeGIIntensity(float value) { Renderer::realtimeGIIntensity = value; }

    SceneRendererService::Fog RendererSceneService::getFog()
    {
        Fog fog;
        fog.enabled = Renderer::fogEnabled;
        fog.includeSkybox = Renderer::fogIncludeSkybox;
        fog.startDistance = Renderer::fogStartDistance;
        fog.endDistance = Renderer::fogEndDistance;
        fog.density = Renderer::fogDensity;
        fog.color = Renderer::fogColor;
        fog.type = Renderer::fogType;
        return fog;
    }

    void RendererSceneService::setFog(const Fog& value)
    {
        Renderer::fogEnabled = value.enabled;
        Renderer::fogIncludeSkybox = value.includeSkybox;
        Renderer::fogStartDistance = value.startDistance;
        Renderer::fogEndDistance = value.endDistance;
        Renderer::fogDensity = value.density;
        Renderer::fogColor = value.color;
        Renderer::fogType = value.type;
    }

    void installRendererSceneService()
    {
        static RendererSceneService service;
        SceneServices::setRenderer(&service);
    }
}
