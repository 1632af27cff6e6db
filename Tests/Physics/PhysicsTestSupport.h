/*
 * Runs each case inside a real engine. PhysicsTest installs the services, saves the process-wide
 * state it is about to change, plugs in its own scripting double and log listeners, and creates
 * the world; TearDown takes this apart with the objects going first. The helpers attach colliders
 * and bodies to new objects, and frames drives the world through the run-time service. What the
 * engine did is then read from scripting.calls and the three message vectors. ProjectPhysicsTest
 * wraps the same sequence in a scratch project, so an overriding SetUp or TearDown has to call its
 * base.
 */
#pragma once

// Shared set-up of the physics tests: a running game with a loaded scene and
// a fresh physics world per case, a scripting double that makes twins and
// records every script call, captured log lines, and small meshes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <unistd.h>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Application/EngineServices.h"
#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Physics/BoxCollider.h"
#include "Physics/RigidBody.h"
#include "Physics/SphereCollider.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/ProjectSettings.h"
#include "Core/RuntimeServices.h"
#include "Core/Services.h"
#include "Physics/PhysicsManager.h"
#include "Physics/PhysicsConversions.h"
#include "Physics/PhysicsRuntime.h"
#include "Renderer/MeshRenderer.h"
#include "Serialization/Scene.h"
#include "Support/ScratchProject.h"

namespace physicstest
{
    // One script call the engine made.
    struct ScriptCall
    {
        GX::GameObject* object = nullptr;
        std::string method;
        std::string className;
        GX::ScriptArgument argument;
        std::string signature;
    };

    // Twins are distinct fake pointers (never dereferenced); every
    // callFunctionOfClass is recorded.
    class RecordingScripting : public GX::ScriptingService
    {
    public:
        bool isRunning() const override { return true; }
        // Any class name resolves to the same non-null value, so a lookup does not fail here.
        MonoClass* getClass(const std::string&) override { return reinterpret_cast<MonoClass*>(std::uintptr_t(0x10)); }
        MonoObject* newObject(MonoClass*) override
        {
            // Stepping before returning makes the first twin 0x100010 and the next 0x100020, so
            // none is null or equal to the class value 0x10.
            next += 0x10;
            return reinterpret_cast<MonoObject*>(next);
        }
        std::uint32_t pin(MonoObject*) override { return ++handles; }
        void callFunctionOfClass(GX::GameObject* object, const std::string& method, const std::string& className,
                                 const GX::ScriptArgument& argument, const std::string& signature) override
        {
            calls.push_back({object, method, className, argument, signature});
        }

        std::vector<ScriptCall> calls;

    private:
        std::uintptr_t next = 0x100000;
        std::uint32_t handles = 0;
    };

    inline glm::vec3 vec(const float (&v)[3]) { return glm::vec3(v[0], v[1], v[2]); }

    class PhysicsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            GX::Application::installServices();
            GX::Engine& engine = *GX::Engine::getSingleton();
            // Copies of process-wide state, taken before the lines below overwrite it; TearDown
            // writes them back for the next case.
            savedRuntime = engine.isRuntime;
            savedAssets = engine.assetsPath;
            savedSettings = GX::ProjectSettings::global();
            engine.isRuntime = true;
            GX::Scene::loadedScene = "Scenes/Test.scene";
            GX::Services::setScripting(&scripting);
            // The listeners are in place before init, so the start-up messages of the world land
            // in the vectors too.
            GX::Debug::errorListener = [this](std::string m) { errors.push_back(m); };
            GX::Debug::warningListener = [this](std::string m) { warnings.push_back(m); };
            GX::Debug::infoListener = [this](std::string m) { infos.push_back(m); };
            GX::PhysicsManager::init();
        }

        void TearDown() override
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
            // The objects go first, while the world, the scripting double and the listeners are
            // still there for whatever their components do on the way out.
            engine.clear();
            GX::PhysicsManager::shutdown();
            GX::PhysicsManager::contacts.clear();
            GX::Asset::unloadAll();
            // The double and the vectors behind the listeners are members of the fixture, so the
            // engine has to let go of them before the fixture is destroyed.
            GX::Services::setScripting(nullptr);
            GX::Debug::clearListeners();
            GX::Scene::loadedScene.clear();
            engine.isRuntime = savedRuntime;
            engine.assetsPath = savedAssets;
            GX::ProjectSettings::global() = savedSettings;
        }

        GX::GameObject* object(const std::string& name, glm::vec3 position = glm::vec3(0.0f))
        {
            GX::GameObject* o = GX::Engine::getSingleton()->createGameObject();
            o->setName(name);
            o->getTransform()->setPosition(position);
            return o;
        }

        template <typename C>
        C* add(GX::GameObject* o)
        {
            // Attached with its defaults, so later setters act on a component already in place. A
            // test that needs a value set before the body is built creates the component itself.
            auto* c = new C();
            o->addComponent(c);
            return c;
        }

        // A static box floor of half extents `half` with its top at y = 0.
        GX::RigidBody* floor(glm::vec3 half = glm::vec3(5.0f, 0.5f, 5.0f), const std::string& name = "Floor")
        {
            // Lowering the centre by half.y puts the top at 0: with the default 0.5 the centre is
            // at -0.5. The collider goes on before the body, so it is there when the body is
            // built.
            GX::GameObject* o = object(name, glm::vec3(0.0f, -half.y, 0.0f));
            add<GX::BoxCollider>(o)->setSize(half);
            auto* body = add<GX::RigidBody>(o);
            body->setIsStatic(true);
            return body;
        }

        GX::RigidBody* sphere(glm::vec3 position, float radius = 0.5f, const std::string& name = "Sphere")
        {
            GX::GameObject* o = object(name, position);
            add<GX::SphereCollider>(o)->setRadius(radius);
            return add<GX::RigidBody>(o);
        }

        // Frames of `seconds` through the installed run-time services, as the main loop calls them.
        static void frames(int count, float seconds = 1.0f / 60.0f)
        {
            // At the default 1/60 s, 30 calls make half a second of game time.
            for (int i = 0; i < count; ++i)
                GX::RuntimeServices::get().updatePhysics(seconds);
        }

        std::vector<ScriptCall> callsNamed(const std::string& method) const
        {
            // Copies in call order, so the result stays usable after scripting.calls is cleared;
            // no match gives an empty vector.
            std::vector<ScriptCall> out;
            for (const ScriptCall& call : scripting.calls)
                if (call.method == method)
                    out.push_back(call);
            return out;
        }

        RecordingScripting scripting;
        std::vector<std::string> errors, warnings, infos;

    private:
        bool savedRuntime = true;
        std::string savedAssets;
        GX::ProjectSettings savedSettings;
    };

    // A physics test in a scratch project (the shared helper's folders, the
    // built-in resources of the source tree), with the asset cache behind the
    // scene's asset seam and materials that compile no shaders.
    class ProjectPhysicsTest : public PhysicsTest
    {
    protected:
        void SetUp() override
        {
            // The base comes first because it installs the services that initAssets is called on.
            PhysicsTest::SetUp();
            GX::Application::services().initAssets();
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            const char* source = std::getenv("NORVA_SOURCE_DIR");
            // One folder even for instantiated suites ("Prefix/Suite").
            std::string name = std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
            // Slashes would nest folders: Models/RealModelPhysics and
            // ADroppedSphereRestsOnTheModel/ConvexHull become one name joined by dashes. The
            // process id in front keeps parallel runs apart.
            std::replace(name.begin(), name.end(), '/', '-');
            scratch.emplace(std::filesystem::temp_directory_path() / ("norva-physics-" + name),
                            std::string(source ? source : ".") + "/BuiltinResources/");
            root = scratch->root.string() + "/";
            savedCompile = GX::Material::compileShader;
            GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
        }

        void TearDown() override
        {
            // The base unloads the assets while the empty compile hook and the scratch project are
            // still in place.
            PhysicsTest::TearDown();
            GX::Material::compileShader = savedCompile;
            scratch.reset();
        }

        std::string root;

    private:
        // Optional because the folder name depends on the running test and is put together in
        // SetUp.
        std::optional<TestSupport::ScratchProject> scratch;
        std::function<void(GX::Shader*, const std::string&)> savedCompile;
    };

    // A loaded mesh of axis-aligned boxes, one sub-mesh each (8 corners, 12 triangles).
    inline GX::Mesh* boxesMesh(const std::string& name, const std::vector<std::pair<glm::vec3, glm::vec3>>& boxes)
    {
        GX::Mesh* mesh = GX::Mesh::create("memory/", name);
        // Corner i takes x from bit 0, y from bit 1 and z from bit 2 of i. The triangles come in
        // pairs per face, z low and high, then y, then x, wound counter-clockwise seen from
        // outside, so their normals point out of the box.
        static const std::uint32_t indices[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                                  2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        for (const auto& [minimum, maximum] : boxes)
        {
            auto* subMesh = new GX::SubMesh();
            subMesh->vertices.resize(8);
            // Corner 5 is binary 101: maximum x, minimum y, maximum z.
            for (int i = 0; i < 8; ++i)
                subMesh->vertices[std::size_t(i)].position =
                    glm::vec3((i & 1) ? maximum.x : minimum.x, (i & 2) ? maximum.y : minimum.y,
                              (i & 4) ? maximum.z : minimum.z);
            subMesh->indices.assign(indices, indices + 36);
            mesh->addSubMesh(subMesh);
        }
        mesh->load();
        return mesh;
    }
}
