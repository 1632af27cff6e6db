#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _MonoObject MonoObject;
typedef struct _MonoClass MonoClass;

namespace GX
{
    class Asset;
    class Component;
    class GameObject;
    class Object;

    // What the engine core needs of the subsystems built on top of it. Each
    // subsystem installs its implementation at start-up; until then (and in
    // tests that install doubles) the defaults do nothing: no scripting, no
    // physics, no renderer, no animation, no assets.

    // One argument of a script call made by the engine. With the signature
    // "Collision" the host builds the C# `Collision` value from `object` (the
    // other body's twin), `point` and `normal`; otherwise `object` is passed.
    struct ScriptArgument
    {
        MonoObject* object = nullptr;
        float point[3] = {0.0f, 0.0f, 0.0f};
        float normal[3] = {0.0f, 0.0f, 0.0f};
    };

    // The argument array of a script call as Mono takes it; opaque outside the host.
    struct MonoArguments;

    // The scripting host (Mono): managed twins and script calls.
    class ScriptingService
    {
    public:
        virtual ~ScriptingService() = default;

        // Runtime started and assemblies open; twins are made only then.
        virtual bool isRunning() const { return false; }
        // The cached C# class of an engine type ("GameObject", "Transform", ...), or null.
        virtual MonoClass* getClass(const std::string& typeName) { return nullptr; }
        virtual MonoObject* newObject(MonoClass* managedClass) { return nullptr; }
        // Runs a method on a managed object ("" signature for none); exceptions are logged.
        virtual void execute(MonoObject* object, const std::string& method, const std::string& signature) {}
        // Pinned garbage-collector handle; 0 is never a valid handle.
        virtual std::uint32_t pin(MonoObject* object) { return 0; }
        virtual void unpin(std::uint32_t handle) {}
        // Writes the native address into the twin: "this" of components and game
        // objects, "object" of other native objects; null clears it.
        virtual void setNativePointer(MonoObject* object, Component* native) {}
        virtual void setNativePointer(MonoObject* object, GameObject* native) {}
        virtual void setNativePointer(MonoObject* object, Object* native) {}
        // Runs a method on a managed object with a twin and a text as its two
        // arguments (signature "Animation,string", say); exceptions are logged.
        virtual void executeWithObjectAndText(MonoObject* object, const std::string& method,
                                              const std::string& signature, MonoObject* argument,
                                              const std::string& text)
        {
        }
        // Calls the named script method on the object and its descendants.
        virtual void callObjectFunction(GameObject* object, const std::string& method) {}
        // Calls a method with one argument on the object's scripts of the C#
        // class ("" for every script that has the method), while a scene is
        // loaded and the object is enabled and active.
        virtual void callFunctionOfClass(GameObject* object, const std::string& method, const std::string& className,
                                         const ScriptArgument& argument, const std::string& signature)
        {
        }
        // Runs a method with arguments (Mono's array: a pointer to each value,
        // or the object itself for a reference type).
        virtual void execute(MonoObject* object, const std::string& method, const std::string& signature,
                             MonoArguments* arguments)
        {
        }
        // Calls a static method of the engine's C# library found by its
        // description ("UIElement:CallOnMouseDown(UIElement,int,Vector2)")
        // with the object, the int when `withInt` is set, and a Vector2 (x, y);
        // a method not found is skipped, exceptions are logged.
        virtual void callStaticMethod(const std::string& description, MonoObject* object, bool withInt,
                                      int intArgument, float x, float y)
        {
        }
        // The C# class name of a script component (type "MonoScript").
        virtual std::string getScriptClassName(const Component* script) { return std::string(); }
    };

    // Physics: a body's ignore-collision pairs follow the layer collision matrix.
    class PhysicsService
    {
    public:
        virtual ~PhysicsService() = default;
        virtual void updateLayerCollisions(Component* rigidBody) {}
        // The pose of a rigid body's physics body (position x, y, z; rotation
        // x, y, z, w); false when it has no body, the transform then holds.
        virtual bool getBodyPosition(Component* rigidBody, float position[3]) { return false; }
        virtual bool getBodyRotation(Component* rigidBody, float rotation[4]) { return false; }
        // Moves or turns the physics body, when it has one.
        virtual void setBodyPosition(Component* rigidBody, const float position[3]) {}
        virtual void setBodyRotation(Component* rigidBody, const float rotation[4]) {}
    };

    // The renderer's parts that the core drives.
    class RendererService
    {
    public:
        virtual ~RendererService() = default;
        // A mesh renderer releases and reloads its lightmaps.
        virtual void reloadLightmaps(Component* meshRenderer) {}
        // Forget the billboard quads kept for picking.
        virtual void clearBillboards() {}
        // Forget the billboard quads of a transform being destroyed.
        virtual void forgetBillboards(Component* transform) {}
        // Camera targets are rebuilt after a dynamic-resolution change: every
        // camera that renders, is enabled and on an enabled, active object and,
        // while the game runs, is not an Editor view camera; outside play in
        // the Editor only the first such camera.
        virtual void rebuildCameraTargets() {}
    };

    // The animation component: clear its playing states, then stop it (which
    // restores the poses it remembered).
    class AnimationService
    {
    public:
        virtual ~AnimationService() = default;
        virtual void resetAnimation(Component* animation) {}
    };

    // Texture caches for the project-wide texture reload.
    class AssetService
    {
    public:
        struct LoadedAsset
        {
            std::string key; // location + name (or alias)
            std::string type;
            bool loaded = false;
            Asset* asset = nullptr;
        };

        virtual ~AssetService() = default;
        // The registry of loaded assets in key order.
        virtual std::vector<LoadedAsset> getLoadedAssets() { return {}; }
        // The cache file of a texture asset; "" for other assets.
        virtual std::string getTextureCachePath(Asset* texture) { return std::string(); }
        // Reads the asset again from its files.
        virtual void reloadAsset(Asset* asset) {}
        // A texture asset loaded by location and name, or null; freed with deleteAsset.
        virtual Asset* loadTexture(const std::string& location, const std::string& name) { return nullptr; }
        // Deletes the asset (taking it out of the cache).
        virtual void deleteAsset(Asset* asset) {}
    };

    class Services
    {
    public:
        static ScriptingService& scripting();
        static PhysicsService& physics();
        static RendererService& renderer();
        static AnimationService& animation();
        static AssetService& assets();

        // Installs an implementation (not owned); null restores the default.
        static void setScripting(ScriptingService* service);
        static void setPhysics(PhysicsService* service);
        static void setRenderer(RendererService* service);
        static void setAnimation(AnimationService* service);
        static void setAssets(AssetService* service);
    };
}
