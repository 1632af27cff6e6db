/*
 * Supplies the fakes and the fixture that scene save and load tests run on. SceneFixture installs
 * recording services in GX::SceneServices, registers Part under real component type names through
 * TestKinds, and works in a scratch project. A save then copies a Part's fields into the real
 * record types, a load copies them back, and the fakes note calls in the order they arrive. The
 * event list is one shared static that the fixture does not clear, so a test empties it, and the
 * recorders' lists, right before the step it observes.
 */
#pragma once

#include <unistd.h>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/CoreDoubles.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/Scene.h"
#include "Serialization/SceneServices.h"
#include "Support/ScratchProject.h"

namespace SceneTest
{
    // Inline with a local static, so every source file that includes this shares one list. Entries
    // stay from test to test until someone clears them.
    inline std::vector<std::string>& events()
    {
        static std::vector<std::string> list;
        return list;
    }

    // A component of any type name with one value and one reference to
    // another object by unique name, as joints and script fields hold.
    class Part : public GX::Component
    {
    public:
        explicit Part(std::string typeName = "Part") : type(std::move(typeName)) {}

        // The stored name decides which registered kind a part belongs to, so one class can stand
        // for a light, a joint or a script. A name with no kind, such as "Unsaved", is left out of
        // a save.
        std::string getComponentType() const override { return type; }
        void onAttach() override
        {
            Component::onAttach();
            events().push_back("attach " + type);
        }
        void onSceneLoaded() override
        {
            ++sceneLoaded;
            // A part without an object logs an empty name instead of dereferencing null.
            events().push_back("loaded " + type + " " + (gameObject ? gameObject->getName() : std::string()));
        }
        void onRemapReference(std::string oldName, std::string newName) override
        {
            // Only an exact match changes; a part that points elsewhere keeps its reference.
            if (reference == oldName)
                reference = newName;
        }

        std::string type;
        float value = 0;
        std::string reference;
        // A count, not a flag, so a second notification within one load would show.
        int sceneLoaded = 0;
        // Written by the Light kind's after step: whether the part was already attached when that
        // step ran.
        bool attachedBeforeAfterStep = false;
        // Set only by the DecalRenderer kind's spawnedWhilePlaying hook.
        bool spawned = false;
    };

    inline Part* addPart(GX::GameObject* object, const std::string& type, float value = 0,
                         const std::string& reference = "")
    {
        auto* part = new Part(type);
        part->value = value;
        part->reference = reference;
        // The fields are filled before the part is added, so whatever adding it triggers already
        // sees them.
        object->addComponent(part);
        return part;
    }

    // Registers test kinds under real type names and removes them again.
    struct TestKinds
    {
        // The destructor removes exactly these names. A kind added in the constructor but not
        // listed here would stay registered after the test.
        static constexpr const char* names[] = {"Light", "MeshRenderer", "MonoScript", "FixedJoint", "DecalRenderer"};

        TestKinds()
        {
            using GX::ComponentKinds;
            // A kind ties a type name to its creation order, its record list in SGameObject, a
            // save copy, a load copy and a factory. The load copy may return a function to run
            // later.
            ComponentKinds::add(ComponentKinds::define<Part, GX::SLight>(
                "Light", ComponentKinds::LightOrder, &GX::SGameObject::lights,
                [](Part& p, GX::SLight& r) {
                    r.intensity = p.value;
                    r.lightStyle = p.reference;
                },
                [](const GX::SLight& r, Part& p, const GX::ComponentLoadContext&) -> std::function<void()> {
                    p.value = r.intensity;
                    p.reference = r.lightStyle;
                    Part* part = &p;
                    // Runs after the copy above has returned, so it keeps a pointer to the part
                    // and looks at the attached state only then.
                    return [part] { part->attachedBeforeAfterStep = part->isAttached(); };
                },
                [] { return new Part("Light"); }));
            ComponentKinds::add(ComponentKinds::define<Part, GX::SMeshRenderer>(
                "MeshRenderer", ComponentKinds::MeshRendererOrder, &GX::SGameObject::meshRenderers,
                [](Part& p, GX::SMeshRenderer& r) {
                    r.lodMaxDistance = p.value;
                    r.meshName = p.reference;
                },
                [](const GX::SMeshRenderer& r, Part& p, const GX::ComponentLoadContext&) -> std::function<void()> {
                    p.value = r.lodMaxDistance;
                    p.reference = r.meshName;
                    // An empty function means there is no later step. The explicit return type is
                    // needed, since nullptr alone would give the lambda another type.
                    return nullptr;
                },
                [] { return new Part("MeshRenderer"); }));
            // Only the reference travels, as the class name. A script's value is not written and
            // comes back as the default 0.
            ComponentKinds::add(ComponentKinds::define<Part, GX::SMonoScript>(
                "MonoScript", ComponentKinds::MonoScriptOrder, &GX::SGameObject::monoScripts,
                [](Part& p, GX::SMonoScript& r) { r.className = p.reference; },
                [](const GX::SMonoScript& r, Part& p, const GX::ComponentLoadContext&) -> std::function<void()> {
                    p.reference = r.className;
                    return nullptr;
                },
                [] { return new Part("MonoScript"); }));
            // The reference is the other object's unique name, so it still fits after a load only
            // if unique names are kept.
            ComponentKinds::add(ComponentKinds::define<Part, GX::SFixedJoint>(
                "FixedJoint", ComponentKinds::FixedJointOrder, &GX::SGameObject::fixedJoints,
                [](Part& p, GX::SFixedJoint& r) { r.connectedObjectName = p.reference; },
                [](const GX::SFixedJoint& r, Part& p, const GX::ComponentLoadContext&) -> std::function<void()> {
                    p.reference = r.connectedObjectName;
                    return nullptr;
                },
                [] { return new Part("FixedJoint"); }));
            // Held in a variable because the hook must be set before the kind is added. Both copy
            // functions are null, so value and reference are not carried over.
            GX::ComponentKind decal = ComponentKinds::define<Part, GX::SDecalRenderer>(
                "DecalRenderer", ComponentKinds::DecalRendererOrder, &GX::SGameObject::decalRenderers, nullptr,
                nullptr, [] { return new Part("DecalRenderer"); });
            // The cast holds because this kind's factory makes nothing but Part.
            decal.spawnedWhilePlaying = [](GX::Component* c) { static_cast<Part*>(c)->spawned = true; };
            ComponentKinds::add(decal);
        }
        ~TestKinds()
        {
            for (const char* name : names)
                GX::ComponentKinds::remove(name);
        }
    };

    // Settings calls are noted and then passed to the base, so the getters still answer with the
    // values set. Batch calls are only noted.
    class RecordingRenderer : public GX::SceneRendererService
    {
    public:
        std::vector<std::string> calls;
        // What loadBatches reports. Set it to false to send a load down the path that rebuilds the
        // batches.
        bool batchesLoad = true;
        void setRealtimeGI(bool value) override
        {
            calls.push_back(value ? "gi on" : "gi off");
            SceneRendererService::setRealtimeGI(value);
        }
        void setSkyMaterial(const std::string& name) override
        {
            calls.push_back("sky " + name);
            SceneRendererService::setSkyMaterial(name);
        }
        bool loadBatches(const std::string&, const std::string& path) override
        {
            calls.push_back("load batches " + path);
            return batchesLoad;
        }
        void rebuildBatches() override { calls.push_back("rebuild batches"); }
        void clearBatches() override { calls.push_back("clear batches"); }
    };

    class RecordingNavigation : public GX::SceneNavigationService
    {
    public:
        std::vector<std::string> scenePaths;
        void setScenePath(const std::string& path) override { scenePaths.push_back(path); }
    };

    // Records the calls; a found mesh or created material is a fake address,
    // never dereferenced.
    class RecordingAssets : public GX::SceneAssetService
    {
    public:
        std::vector<std::string> calls;
        void unloadAll(const std::string& kind) override { calls.push_back("unload " + kind); }
        GX::Mesh* loadMesh(const std::string& folder, const std::string& name) override
        {
            calls.push_back("mesh " + name);
            return reinterpret_cast<GX::Mesh*>(this);
        }
        void cacheModel(const std::string& folder, const std::string& model, const GX::SceneProgress&) override
        {
            calls.push_back("import " + model);
        }
        GX::Material* loadMaterial(const std::string& folder, const std::string& name) override
        {
            calls.push_back("material " + name);
            // Reports the material as not found, while createMaterial below succeeds, so both
            // outcomes can be met.
            return nullptr;
        }
        GX::Material* createMaterial(const std::string& folder, const std::string& name) override
        {
            calls.push_back("create " + name);
            return reinterpret_cast<GX::Material*>(this);
        }
    };

    // Notes calls without running any script. A call on one object carries its name, as in "Awake
    // A"; a general call is the bare method name.
    class RecordingRuntime : public GX::SceneRuntimeService
    {
    public:
        std::vector<std::string> calls;
        void callFunction(const std::string& method) override { calls.push_back(method); }
        void callObjectFunction(GX::GameObject* object, const std::string& method) override
        {
            calls.push_back(method + " " + object->getName());
        }
        void resetTime() override { calls.push_back("reset time"); }
    };

    // Log lines by type.
    struct LogCapture
    {
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
        LogCapture()
        {
            // The listeners hold this, so they must be cleared before the object goes, which the
            // destructor does.
            GX::Debug::errorListener = [this](std::string m) { errors.push_back(m); };
            GX::Debug::warningListener = [this](std::string m) { warnings.push_back(m); };
        }
        ~LogCapture() { GX::Debug::clearListeners(); }
    };

    // Fakes installed, test kinds registered, the engine's folders pointed at
    // a fresh temporary project; everything restored afterwards.
    class SceneFixture : public ::testing::Test
    {
    protected:
        // Declared first, so it is built before the other members and destroyed after them.
        CoreTest::ServiceScope core;
        TestKinds kinds;
        RecordingRenderer renderer;
        RecordingNavigation navigation;
        GX::SceneCSGService csg;
        RecordingAssets assets;
        RecordingRuntime runtime;
        LogCapture log;
        // Optional, because it is built in SetUp once root is known and ended at a fixed point in
        // TearDown.
        std::optional<TestSupport::ScratchProject> project;
        std::filesystem::path root;
        std::string assetsFolder;
        std::string libraryFolder;
        GX::Engine& engine = *GX::Engine::getSingleton();

        void SetUp() override
        {
            GX::SceneServices::setRenderer(&renderer);
            GX::SceneServices::setNavigation(&navigation);
            GX::SceneServices::setCSG(&csg);
            GX::SceneServices::setAssets(&assets);
            GX::SceneServices::setRuntime(&runtime);
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // Suite, test and process id keep tests and parallel runs apart. Parameterized names
            // contain slashes, so their root lies in nested folders.
            root = std::filesystem::temp_directory_path() /
                   ("norva_scene_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                    std::to_string(::getpid()));
            project.emplace(root, (root / "Builtin").string() + "/");
            assetsFolder = project->assetsFolder;
            libraryFolder = project->libraryFolder;
            // A static that an earlier test may have left set.
            GX::Scene::loadedScene.clear();
        }

        void TearDown() override
        {
            // Objects go first, while the fakes are still installed for whatever their removal
            // calls.
            engine.clear();
            GX::Scene::loadedScene.clear();
            // The services were given addresses of fixture members, so these are withdrawn before
            // the members are destroyed.
            GX::SceneServices::setRenderer(nullptr);
            GX::SceneServices::setNavigation(nullptr);
            GX::SceneServices::setCSG(nullptr);
            GX::SceneServices::setAssets(nullptr);
            GX::SceneServices::setRuntime(nullptr);
            project.reset();
        }

        // Type names in component order; the Transform counts too and comes first on objects from
        // makeObject.
        std::vector<std::string> types(GX::GameObject* object)
        {
            std::vector<std::string> out;
            for (GX::Component* c : object->getComponents())
                out.push_back(c->getComponentType());
            return out;
        }

        // The first match in the engine's object order, or null. With duplicate names the later
        // ones cannot be reached this way.
        GX::GameObject* byName(const std::string& name)
        {
            for (GX::GameObject* o : engine.getGameObjects())
                if (o->getName() == name)
                    return o;
            return nullptr;
        }

        // Reads the record alone, without making objects or touching the open scene. The type must
        // be the one the file was saved under, "Scene" or "Prefab".
        GX::SScene readFile(const std::string& file, const std::string& type)
        {
            GX::SScene scene;
            GX::BinarySerializer::loadFile(file, scene, type);
            return scene;
        }
    };
}
