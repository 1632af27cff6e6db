/*
 * Opens a project copy inside the test process by pointing the engine singleton at it, silencing
 * the shader compile hook, starting gfx without drawing and loading the scene. The constructor
 * does not report failure itself, so callers check ready() before they touch ground or sun.
 * Engine, hook and gfx are shared by the whole process, so two of these objects must not overlap.
 */
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gfx/gfx.h>

#include "Application/EngineServices.h"
#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererKinds.h"
#include "Serialization/Scene.h"

// The Showcase sample copied to `root` and opened on the renderer layer's
// null back end, its primitives "Lighting static" and its sun baked, ready
// for a bake; closed again (engine paths cleared) when it goes.
class ShowcaseScene
{
public:
    static constexpr const char* scene = "Scenes/Showcase.scene";

    ShowcaseScene(const std::string& root, const std::string& sampleFolder, const std::string& builtinFolder)
    {
        // Whatever root held is lost. Both folder names need a trailing slash, as paths are
        // appended directly.
        GX::IO::deleteDir(root);
        GX::IO::copyDir(sampleFolder, root);
        GX::IO::deleteDir(root + "Library/");
        GX::IO::createDir(root + "Library/", true);
        GX::Engine* engine = GX::Engine::getSingleton();
        engine->rootPath = root;
        engine->setAssetsPath(root + "Assets/");
        engine->setLibraryPath(root + "Library/");
        engine->settingsPath = root + "Settings/";
        engine->setBuiltinResourcesPath(builtinFolder);
        engine->isRuntime = false;
        GX::registerRendererKinds();
        GX::Application::services().initAssets();
        // Kept for the destructor. The empty replacement has to be in place before the scene loads
        // its materials.
        compile = GX::Material::compileShader;
        GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
        gfx::Init setup;
        setup.type = gfx::RendererType::Noop;
        started = gfx::init(setup);
        // ground and sun stay null, so ready() is false; the destructor still restores the hook.
        if (!started)
            return;
        GX::Scene::load(engine->assetsPath, scene);
        for (GX::GameObject* object : engine->getGameObjects())
            if (auto* r = dynamic_cast<GX::MeshRenderer*>(object->getComponent("MeshRenderer")))
            {
                object->setStatic(true);
                renderers.push_back(r);
                // With several matches the last one wins, here and for the sun.
                if (object->getName() == "Ground")
                    ground = r;
            }
        for (GX::Light* light : GX::Renderer::lights)
            if (light->getType() == GX::LightType::Directional)
                sun = light;
        if (sun)
            sun->renderMode = GX::LightRenderMode::Baked;
    }

    ~ShowcaseScene()
    {
        GX::Engine* engine = GX::Engine::getSingleton();
        // Objects go first, then assets and shaders, and gfx last, while it can still release what
        // they hold.
        engine->clear();
        GX::Asset::unloadAll();
        GX::Shader::unloadAll();
        if (started)
            gfx::shutdown();
        GX::Material::compileShader = compile;
        engine->assetsPath.clear();
        engine->libraryPath.clear();
        engine->rootPath.clear();
        engine->settingsPath.clear();
    }

    // Also false when another scene is loaded, or the ground or a directional light is missing.
    bool ready() const { return started && GX::Scene::loadedScene == scene && ground && sun; }

    // Filled in the engine's object order; the pointers are not owned.
    std::vector<GX::MeshRenderer*> renderers;
    GX::MeshRenderer* ground = nullptr;
    GX::Light* sun = nullptr;

private:
    bool started = false;
    std::function<void(GX::Shader*, const std::string&)> compile;
};
