// Writes the Showcase sample project through the engine's own API, so its files
// are always in the current format: the project settings, the materials and the
// first scene (ground plane with a static body, primitives, sun with shadows, point light, camera,
// fog and sky colour), and the Editor's settings that open that scene. Runs
// without a GPU, on the renderer layer's recording back end. Usage: SampleGenerator <project folder> <built-in resources folder>
#include <cstdio>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <gfx/gfx.h>

#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/MaterialUniform.h"
#include "Assets/Shader.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "Import/PrimitiveMeshes.h"
#include "Physics/BoxCollider.h"
#include "Physics/PhysicsRuntime.h"
#include "Physics/RigidBody.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/RendererKinds.h"
#include "Serialization/Scene.h"
#include "Serialization/SceneServices.h"
#include "Settings/EditorSettings.h"

namespace
{
    // Relative to the assets folder. The saved scene, the startup scene, the build list and the
    // Editor's last scene all use this one constant, so they cannot drift apart.
    constexpr const char* sceneName = "Scenes/Showcase.scene";

    // Callers append names directly, so "Sample" becomes "Sample/" and "Sample/" stays as it is.
    // An empty path stays empty, because a lone "/" would mean the file system's root.
    std::string asFolder(std::string path)
    {
        if (!path.empty() && path.back() != '/')
            path += '/';
        return path;
    }

    // Left-handed, with y as the up vector. The direction may have any length except zero, but
    // must not run along the y axis, where its cross product with the up vector vanishes.
    glm::quat lookRotation(const glm::vec3& direction)
    {
        return glm::quatLookAtLH(glm::normalize(direction), glm::vec3(0.0f, 1.0f, 0.0f));
    }

    // The name becomes the file name under Materials/, so two materials need two names. The
    // uniforms are set before save, and the returned pointer is what addPrimitive hands to its
    // renderer.
    GX::Material* makeMaterial(const std::string& name, const glm::vec3& colour, float metallic, float roughness)
    {
        GX::Engine* engine = GX::Engine::getSingleton();
        GX::Material* material = GX::Material::create(engine->assetsPath, "Materials/" + name + ".material");
        material->setUniformColor("vColor", GX::Color{colour.r, colour.g, colour.b, 1.0f});
        material->setUniformFloat("metallicVal", metallic);
        material->setUniformFloat("roughnessVal", roughness);
        material->load();
        material->save();
        return material;
    }

    GX::GameObject* makeObject(const std::string& name, const glm::vec3& position)
    {
        // Fixed unique names keep the generated files the same from run to run.
        GX::GameObject* object = GX::Engine::getSingleton()->createGameObjectWithUniqueName("Showcase/" + name);
        // The prefix belongs to the unique name alone: the object made as "Showcase/Cube" is then
        // named plain "Cube".
        object->setName(name);
        object->getTransform()->setPosition(position);
        return object;
    }

    // The object with the primitive's mesh in the material; null (logged) when the primitive cannot be made.
    GX::GameObject* addPrimitive(const std::string& name, const std::string& model, const glm::vec3& position,
                                 const glm::vec3& scale, const glm::quat& rotation, GX::Material* material)
    {
        GX::Engine* engine = GX::Engine::getSingleton();
        // The mesh is fetched before the object is created, so a primitive that cannot be made
        // leaves no empty object in the scene.
        GX::Mesh* mesh = GX::loadPrimitiveMesh(engine->builtinResourcesPath, "Primitives/" + model + ".fbx");
        if (!mesh)
        {
            GX::Debug::logError("[" + model + "] Primitive could not be made");
            return nullptr;
        }
        GX::GameObject* object = makeObject(name, position);
        object->getTransform()->setScale(scale);
        object->getTransform()->setRotation(rotation);
        auto* renderer = new GX::MeshRenderer();
        object->addComponent(renderer);
        renderer->setMesh(mesh, false);
        renderer->addSharedMaterial(material);
        // As many null entries as there are shared materials, so the two lists have the same
        // length.
        renderer->setMaterials(std::vector<GX::Material*>(renderer->getSharedMaterials().size(), nullptr));
        return object;
    }

    // A static body whose box is a slab of `thickness` under the mesh's top face, as wide and deep as the
    // mesh: what a body given to another object lands on.
    void addStaticSlab(GX::GameObject* object, float thickness)
    {
        // The object must already carry a MeshRenderer with its mesh, as addPrimitive leaves it,
        // because the slab is measured from the renderer's bounds.
        auto* renderer = dynamic_cast<GX::MeshRenderer*>(object->getComponent("MeshRenderer"));
        const GX::AxisAlignedBox box = renderer->getBounds(false);
        const glm::vec3 lo = box.getMinimum(), hi = box.getMaximum();
        auto* collider = new GX::BoxCollider();
        object->addComponent(collider);
        // Half extents are passed: bounds from x = -5 to 5 with a thickness of 1 give 5 across and
        // 0.5 in height.
        collider->setSize(glm::vec3((hi.x - lo.x) * 0.5f, thickness * 0.5f, (hi.z - lo.z) * 0.5f));
        // The centre lies half a thickness below the top face. With the top at y = 0 and a
        // thickness of 1 it is at y = -0.5, so the slab fills -1 to 0 and its upper side is level
        // with the mesh.
        collider->setOffsetPosition(glm::vec3((lo.x + hi.x) * 0.5f, hi.y - thickness * 0.5f, (lo.z + hi.z) * 0.5f));
        auto* body = new GX::RigidBody();
        object->addComponent(body);
        body->setIsStatic(true);
    }

    // The Editor opens the scene at start, its camera looking at the primitives from behind the scene's camera.
    bool writeEditorSettings(const std::string& path)
    {
        GX::EditorSettings editor;
        editor.lastScene = sceneName;
        editor.openEmptyScene = false;
        // One unit further back and 0.8 higher than the scene's camera at (0, 3.2, -10); both aim
        // at the point (0, 0.8, 0).
        const glm::vec3 eye(0.0f, 4.0f, -11.0f);
        editor.cameraPosition = eye;
        editor.cameraRotation = lookRotation(glm::vec3(0.0f, 0.8f, 0.0f) - eye);
        return editor.save(path);
    }

    // Returns false when a primitive is missing, but still adds the remaining primitives, the
    // lights, the camera and the fog.
    bool buildScene()
    {
        using glm::vec3;
        // glm's quaternion constructor takes w first, so this is the identity rotation.
        const glm::quat none(1.0f, 0.0f, 0.0f, 0.0f);
        GX::Material* ground = makeMaterial("Ground", vec3(0.42f, 0.45f, 0.38f), 0.0f, 0.9f);
        GX::Material* red = makeMaterial("RedPlastic", vec3(0.85f, 0.12f, 0.10f), 0.0f, 0.35f);
        GX::Material* gold = makeMaterial("Gold", vec3(1.0f, 0.76f, 0.33f), 0.8f, 0.3f);
        GX::Material* blue = makeMaterial("BlueMatte", vec3(0.15f, 0.35f, 0.9f), 0.0f, 0.85f);
        GX::Material* green = makeMaterial("GreenRubber", vec3(0.2f, 0.75f, 0.25f), 0.0f, 0.6f);
        GX::Material* steel = makeMaterial("Steel", vec3(0.75f, 0.76f, 0.78f), 1.0f, 0.45f);
        GX::Material* white = makeMaterial("WhiteCeramic", vec3(0.92f, 0.92f, 0.9f), 0.0f, 0.15f);

        // The 10 x 10 plane scaled by 12 makes a ground of 120 x 120 units. The result may be
        // null, and addStaticSlab uses its object directly, hence the test before that call.
        GX::GameObject* floor = addPrimitive("Ground", "Plane", vec3(0.0f), vec3(12.0f, 1.0f, 12.0f), none, ground);
        if (floor)
            addStaticSlab(floor, 1.0f);
        bool ok = floor != nullptr;
        // The call stands to the left of "&& ok" so that it runs even after an earlier failure;
        // the other way round, the first missing primitive would skip the rest. A cube of edge 1
        // scaled by 1.5 and centred on its origin rests on the ground at y = 0.75.
        ok = addPrimitive("Cube", "Cube", vec3(-3.0f, 0.75f, 0.5f), vec3(1.5f),
                          glm::angleAxis(glm::radians(30.0f), vec3(0.0f, 1.0f, 0.0f)), red) && ok;
        ok = addPrimitive("Sphere", "Sphere", vec3(0.0f, 1.0f, 0.0f), vec3(2.0f), none, gold) && ok;
        ok = addPrimitive("Cylinder", "Cylinder", vec3(3.0f, 1.0f, 0.5f), vec3(1.0f), none, blue) && ok;
        ok = addPrimitive("Torus", "Torus", vec3(-1.6f, 0.35f, -2.4f), vec3(1.2f), none, green) && ok;
        ok = addPrimitive("Cone", "Cone", vec3(1.8f, 0.75f, -2.6f), vec3(0.75f), none, steel) && ok;
        ok = addPrimitive("Capsule", "Capsule", vec3(-5.5f, 1.0f, 3.0f), vec3(1.0f), none, white) && ok;
        ok = addPrimitive("Teapot", "Teapot", vec3(5.0f, 0.5f, 3.5f), vec3(1.5f), none, white) && ok;

        GX::GameObject* sun = makeObject("Sun", vec3(0.0f, 10.0f, 0.0f));
        auto* sunLight = new GX::Light();
        sun->addComponent(sunLight);
        sunLight->setType(2);
        sunLight->color = glm::vec4(1.0f, 0.95f, 0.85f, 1.0f);
        sunLight->intensity = 1.4f;
        sunLight->castShadows = true;
        // Only the ratio of the components matters, since lookRotation normalizes. The sideways
        // parts keep the direction off the y axis, which lookRotation needs.
        sun->getTransform()->setRotation(lookRotation(vec3(-0.5f, -1.0f, 0.7f)));

        GX::GameObject* lamp = makeObject("Lamp", vec3(0.0f, 1.5f, -3.5f));
        auto* lampLight = new GX::Light();
        lamp->addComponent(lampLight);
        lampLight->setType(0);
        lampLight->color = glm::vec4(1.0f, 0.55f, 0.2f, 1.0f);
        lampLight->intensity = 3.0f;
        lampLight->radius = 6.0f;
        lampLight->castShadows = false;

        const vec3 eye(0.0f, 3.2f, -10.0f);
        GX::GameObject* view = makeObject("Main Camera", eye);
        auto* camera = new GX::Camera();
        view->addComponent(camera);
        camera->setFov(60.0f);
        camera->setFarClipDistance(300.0f);
        // A sky-blue clear behind the scene.
        camera->clearFlags = GX::ClearFlags::SolidColor;
        camera->clearColor = glm::vec4(0.45f, 0.65f, 0.92f, 1.0f);
        // Target minus position gives the direction (0, -2.4, 10): forward along +z and slightly
        // down.
        view->getTransform()->setRotation(lookRotation(vec3(0.0f, 0.8f, 0.0f) - eye));

        GX::SceneRendererService& renderer = GX::SceneServices::renderer();
        renderer.setAmbientColor(glm::vec4(0.25f, 0.27f, 0.32f, 1.0f));
        GX::SceneRendererService::Fog fog;
        fog.enabled = true;
        fog.includeSkybox = false;
        fog.type = 0;
        // The farthest primitive, the teapot at (5, 0.5, 3.5), has its origin about 14.6 units
        // from the camera, just short of where the fog starts. The fog's end at 70 lies well
        // inside the far clip distance of 300.
        fog.startDistance = 15.0f;
        fog.endDistance = 70.0f;
        fog.color = glm::vec4(0.62f, 0.72f, 0.86f, 1.0f);
        renderer.setFog(fog);
        return ok;
    }
}

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "Usage: SampleGenerator <project folder> <built-in resources folder>\n");
        // Exit code 2 means wrong arguments, 1 a run that failed or stayed incomplete, 0 a
        // complete project.
        return 2;
    }
    const std::string root = asFolder(argv[1]);
    // The folders exist first: a missing data folder is read as its archive.
    for (const char* folder : {"Assets/Materials", "Assets/Scenes", "Library", "Settings"})
        GX::IO::createDir(root + folder, true);
    GX::Engine* engine = GX::Engine::getSingleton();
    // The paths must be set before buildScene: makeMaterial reads assetsPath and addPrimitive
    // reads builtinResourcesPath. Each ends in "/" because file names are appended without a
    // separator.
    engine->rootPath = root;
    engine->setAssetsPath(root + "Assets/");
    engine->setLibraryPath(root + "Library/");
    engine->settingsPath = root + "Settings/";
    engine->setBuiltinResourcesPath(asFolder(argv[2]));

    GX::registerRendererKinds();
    GX::registerPhysicsKinds();
    // Materials are written, not drawn: no shader variants are compiled.
    GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
    gfx::Init setup;
    setup.type = gfx::RendererType::Noop;
    if (!gfx::init(setup))
    {
        std::fprintf(stderr, "SampleGenerator: the recording renderer did not start\n");
        return 1;
    }

    GX::ProjectSettings& settings = GX::ProjectSettings::global();
    settings.startupScene = sceneName;
    // Built as it is: its one scene is in the build.
    settings.scenesInBuild = {sceneName};
    settings.screenWidth = 1280;
    settings.screenHeight = 800;
    settings.useNativeResolution = false;
    settings.fullScreen = false;
    settings.exclusiveMode = false;
    settings.shadowsEnabled = true;
    settings.shadowsDistance = 40.0f;
    settings.exposure = 1.0f;
    settings.fxaa = true;

    // A failure does not stop the steps after it; each call stands left of "&& ok", so the other
    // files are still written and the exit code tells the outcome.
    bool ok = buildScene();
    ok = GX::Scene::save(engine->assetsPath, sceneName) && ok;
    GX::ProjectSettings::save(settings);
    // No result is taken from the settings' save, so the presence of the file decides whether this
    // step counts as done.
    ok = GX::IO::fileExists(engine->settingsPath + GX::ProjectSettings::fileName) && ok;
    ok = writeEditorSettings(engine->settingsPath + "Editor.settings") && ok;

    // Taken down from the users to the used: the scene's objects, then assets, then shaders. gfx
    // goes last, so that what the earlier steps release through it still finds it running.
    engine->clear();
    GX::Asset::unloadAll();
    GX::Shader::unloadAll();
    gfx::shutdown();
    if (!ok)
        std::fprintf(stderr, "SampleGenerator: the sample project is incomplete (see the log)\n");
    return ok ? 0 : 1;
}
