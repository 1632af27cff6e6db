/*
 * Gives the core tests fake services, a recording component and helpers for building scenes. A
 * test opens a ServiceScope, which puts the fakes into GX::Services and empties the engine, then
 * builds objects with makeObject and attaches Probe components. Engine calls end up either in the
 * vectors and maps of the fakes or in the shared journal, and the test compares those with what it
 * expects. The scope has to be created before any engine object and outlive them, because objects
 * talk to the installed services while they are being destroyed.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Components/Component.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Services.h"

namespace CoreTest
{
    // A scripting host that pretends to run: twins are fake addresses that are
    // never dereferenced; every call is recorded.
    class FakeScripting : public GX::ScriptingService
    {
    public:
        bool running = true;
        std::map<std::string, MonoClass*> classes;
        // Component and GameObject twins are linked here, plain GX::Object twins in objectPtr. A
        // null value means the link was cleared.
        std::map<MonoObject*, void*> thisPtr;
        std::map<MonoObject*, void*> objectPtr;
        std::vector<std::string> executed;
        std::vector<std::uint32_t> unpinned;
        std::vector<std::pair<GX::GameObject*, std::string>> objectCalls;
        std::map<const GX::Component*, std::string> scriptClasses;
        // Raised before use, so the first twin is 0x1010 and the next 0x1020, clear of the class
        // addresses below.
        std::uintptr_t nextObject = 0x1000;
        // Starts at 1 so that 0 stays free to mean "no handle", which is what getGCHandle()
        // reports after a twin is destroyed.
        std::uint32_t nextHandle = 1;

        FakeScripting()
        {
            // Only these three names resolve. A probe of another type, such as "Rigidbody" or
            // "Unknown", gets a null class and therefore no twin, even while scripting runs.
            classes["GameObject"] = reinterpret_cast<MonoClass*>(0x10);
            classes["Transform"] = reinterpret_cast<MonoClass*>(0x20);
            classes["Probe"] = reinterpret_cast<MonoClass*>(0x30);
        }

        bool isRunning() const override { return running; }
        MonoClass* getClass(const std::string& typeName) override
        {
            auto it = classes.find(typeName);
            return it == classes.end() ? nullptr : it->second;
        }
        MonoObject* newObject(MonoClass*) override
        {
            nextObject += 0x10;
            return reinterpret_cast<MonoObject*>(nextObject);
        }
        void execute(MonoObject*, const std::string& method, const std::string&) override
        {
            // Only the method name is kept; the target object and the third argument are dropped,
            // so tests can count calls but not tell whose they were.
            executed.push_back(method);
        }
        std::uint32_t pin(MonoObject*) override { return nextHandle++; }
        void unpin(std::uint32_t handle) override { unpinned.push_back(handle); }
        void setNativePointer(MonoObject* object, GX::Component* native) override { thisPtr[object] = native; }
        void setNativePointer(MonoObject* object, GX::GameObject* native) override { thisPtr[object] = native; }
        void setNativePointer(MonoObject* object, GX::Object* native) override { objectPtr[object] = native; }
        void callObjectFunction(GX::GameObject* object, const std::string& method) override
        {
            objectCalls.emplace_back(object, method);
        }
        std::string getScriptClassName(const GX::Component* script) override
        {
            // Scripts are known by address. One that a test has not registered yields an empty
            // name.
            auto it = scriptClasses.find(script);
            return it == scriptClasses.end() ? std::string() : it->second;
        }
    };

    class FakePhysics : public GX::PhysicsService
    {
    public:
        std::vector<GX::Component*> updated;
        void updateLayerCollisions(GX::Component* body) override { updated.push_back(body); }
    };

    class FakeRenderer : public GX::RendererService
    {
    public:
        std::vector<GX::Component*> lightmapReloads;
        int billboardClears = 0;
        int cameraRebuilds = 0;
        void reloadLightmaps(GX::Component* renderer) override { lightmapReloads.push_back(renderer); }
        void clearBillboards() override { ++billboardClears; }
        void rebuildCameraTargets() override { ++cameraRebuilds; }
    };

    class FakeAnimation : public GX::AnimationService
    {
    public:
        std::vector<GX::Component*> reset;
        void resetAnimation(GX::Component* animation) override { reset.push_back(animation); }
    };

    // Shared journal of component calls, in call order.
    inline std::vector<std::string>& journal()
    {
        // The function is inline, so all test files share this one vector. It outlives each test,
        // which is why ServiceScope clears it.
        static std::vector<std::string> j;
        return j;
    }

    // A component of any type name that records what it is told. A probe may
    // hold a reference to another object by unique name, as script fields do.
    class Probe : public GX::Component
    {
    public:
        explicit Probe(std::string type = "Probe", std::string tagText = "") : type(std::move(type)), tag(std::move(tagText))
        {
            // Uses the member, because the parameter of the same name has already been moved from.
            initManagedObject(this->type);
        }
        ~Probe() override { journal().push_back("destroy " + tag); }

        std::string getComponentType() const override { return type; }
        void onAttach() override
        {
            Component::onAttach();
            journal().push_back("attach " + tag);
        }
        void onDetach() override
        {
            // The base call has to stay: it records that the component is detached.
            // DestructionOrder calls onDetach by hand and then expects no second detach entry when
            // the object dies.
            Component::onDetach();
            journal().push_back("detach " + tag);
        }
        void onStateChanged() override
        {
            ++stateChanges;
            journal().push_back("state " + tag);
        }
        GX::Component* onClone() override
        {
            // Null tells the cloning code to leave this component out of the copy.
            if (!clonable)
                return nullptr;
            // The caller takes ownership. The copy's tag gains a prime, so "refToB" is journaled
            // as "refToB'"; counters and parentsSeen start afresh.
            auto* copy = new Probe(type, tag + "'");
            copy->reference = reference;
            return copy;
        }
        void onRemapReference(std::string oldName, std::string newName) override
        {
            // Journaled even when the name does not match, so the journal shows each remap call
            // while remaps counts only real changes.
            journal().push_back("remap " + tag);
            if (reference == oldName)
            {
                reference = newName;
                ++remaps;
            }
        }
        void onRefresh() override
        {
            // Keeps the reference as it was at refresh time. Had the refresh come before the
            // remap, this would still hold the old name.
            refreshedReference = reference;
            journal().push_back("refresh " + tag);
        }
        void onParentChanged(GX::Transform* parent) override
        {
            // A null parent is recorded too; attaching to a root object adds one null entry.
            parentsSeen.push_back(parent);
            journal().push_back("parent " + tag);
        }
        void onReleaseManaged() override { ++releases; }

        std::string type;
        std::string tag;
        bool clonable = true;
        std::string reference;
        std::string refreshedReference;
        int stateChanges = 0;
        int remaps = 0;
        int releases = 0;
        std::vector<GX::Transform*> parentsSeen;
    };

    // Installs fakes for one test and restores the defaults afterwards; the
    // engine's objects are cleared at both ends.
    struct ServiceScope
    {
        FakeScripting scripting;
        FakePhysics physics;
        FakeRenderer renderer;
        FakeAnimation animation;

        explicit ServiceScope(bool scriptingRuns = false)
        {
            // FakeScripting runs by default but the scope turns it off unless asked, so a plain
            // ServiceScope creates no twins.
            scripting.running = scriptingRuns;
            GX::Services::setScripting(&scripting);
            GX::Services::setPhysics(&physics);
            GX::Services::setRenderer(&renderer);
            GX::Services::setAnimation(&animation);
            // Comes after the fakes are installed, so whatever clearing triggers reaches them. The
            // journal is emptied last to drop entries made by objects destroyed here.
            GX::Engine::getSingleton()->clear();
            GX::Engine::getSingleton()->isRuntime = true;
            journal().clear();
        }
        ~ServiceScope()
        {
            // Must precede the resets below: dying objects still unpin handles and unlink twins
            // through the fakes.
            GX::Engine::getSingleton()->clear();
            GX::Services::setScripting(nullptr);
            GX::Services::setPhysics(nullptr);
            GX::Services::setRenderer(nullptr);
            GX::Services::setAnimation(nullptr);
        }
    };

    inline GX::GameObject* makeObject(const std::string& name, GX::GameObject* parent = nullptr)
    {
        // The engine keeps the object, and the returned pointer is valid until the object is
        // deleted or the engine is cleared. Without a parent it stays a root.
        GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
        object->setName(name);
        if (parent)
            object->getTransform()->setParent(parent->getTransform());
        return object;
    }

    inline std::vector<std::string> names(const std::vector<GX::GameObject*>& objects)
    {
        std::vector<std::string> out;
        for (auto* o : objects)
            out.push_back(o->getName());
        return out;
    }
}
