/*
 * Forwards a scene's ambient colour, sky, realtime GI and fog to the static state of Renderer and
 * Environment, and keeps no copy of its own. Enums leave as ints through toInt and come back
 * through the FromInt functions, which turn unknown numbers into a default.
 */
#include "Renderer/RendererSceneService.h"

#include "Assets/Material.h"
#include "Core/Engine.h"
#include "Renderer/Environment.h"
#include "Renderer/Renderer.h"
#include "Serialization/SceneServices.h"

namespace GX
{
    glm::vec4 RendererSceneService::getAmbientColor() { return Renderer::ambient.color; }

    void RendererSceneService::setAmbientColor(glm::vec4 value) { Renderer::ambient.color = value; }

    int RendererSceneService::getSkyModel() { return toInt(Renderer::sky.model); }

    void RendererSceneService::setSkyModel(int value) { Renderer::sky.model = skyModelFromInt(value); }

    std::string RendererSceneService::getSkyMaterialName()
    {
        Material* sky = Environment::skyMaterial;
        // The name is empty both when no sky is set and when the sky material hasn't loaded.
        return sky && sky->loaded ? sky->getName() : std::string();
    }

    void RendererSceneService::setSkyMaterial(const std::string& assetName)
    {
        // An empty name removes the sky without asking Material::load for anything.
        Environment::skyMaterial =
            assetName.empty() ? nullptr : Material::load(Engine::getSingleton()->assetsPath, assetName);
    }

    bool RendererSceneService::getRealtimeGI() { return Renderer::gi.realtimeEnabled; }

    void RendererSceneService::setRealtimeGI(bool value)
    {
        Renderer::gi.realtimeEnabled = value;
        // Switching on marks the GI as dirty, even if it was on already. Switching off clears the
        // mark and releases the environment.
        Renderer::gi.dirty = value;
        if (!value)
            Environment::releaseEnvironment();
    }

    float RendererSceneService::getRealtimeGIIntensity() { return Renderer::gi.realtimeIntensity; }

    void RendererSceneService::setRealtimeGIIntensity(float value) { Renderer::gi.realtimeIntensity = value; }

    SceneRendererService::Fog RendererSceneService::getFog()
    {
        Fog fog;
        fog.enabled = Renderer::fog.enabled;
        fog.includeSkybox = Renderer::fog.includeSkybox;
        fog.startDistance = Renderer::fog.startDistance;
        fog.endDistance = Renderer::fog.endDistance;
        fog.density = Renderer::fog.density;
        fog.color = Renderer::fog.color;
        fog.type = toInt(Renderer::fog.mode);
        return fog;
    }

    void RendererSceneService::setFog(const Fog& value)
    {
        Renderer::fog.enabled = value.enabled;
        Renderer::fog.includeSkybox = value.includeSkybox;
        Renderer::fog.startDistance = value.startDistance;
        Renderer::fog.endDistance = value.endDistance;
        Renderer::fog.density = value.density;
        Renderer::fog.color = value.color;
        // An unknown type gives linear fog, for example 9.
        Renderer::fog.mode = fogModeFromInt(value.type);
    }

    void installRendererSceneService()
    {
        // Static, so the address handed to SceneServices stays valid after the return.
        static RendererSceneService service;
        SceneServices::setRenderer(&service);
    }
}
