/*
 * Connects the engine core to managed scripts, so that core code can call them through abstract
 * services. The service classes hold no data of their own: they turn native arguments into the
 * pointer arrays Mono expects and forward to APIManager, whose domain, class handles and field
 * handles they share. Image effects take a different path, in which the camera pipeline calls a
 * plain function through a hook and that function invokes the scripts itself. None of this is
 * reachable until the install function has registered it.
 */
#include "Scripting/ScriptingHost.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <vector>

#include "Assets/Asset.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Services.h"
#include "Renderer/Camera.h"
#include "Renderer/CameraPipeline.h"
#include "Renderer/RenderTexture.h"
#include "Scripting/APIManager.h"
#include "Scripting/MonoScript.h"
#include "Serialization/SceneServices.h"

namespace GX
{
    namespace
    {
        // The core's view of the Mono host.
        class MonoScriptingService : public ScriptingService
        {
        public:
            // Both are needed: during a rebuild the runtime stays ready while the library is
            // closed.
            bool isRunning() const override { return APIManager::runtimeReady && APIManager::libraryOpen; }

            MonoClass* getClass(const std::string& typeName) override { return APIManager::getEngineClass(typeName); }

            MonoObject* newObject(MonoClass* managedClass) override
            {
                if (!APIManager::domain || !managedClass)
                    return nullptr;
                // Mono allocates the object with zeroed fields and runs no constructor; a caller
                // that needs one has to invoke it.
                return mono_object_new(APIManager::domain, managedClass);
            }

            // For methods without parameters: the argument array is null.
            void execute(MonoObject* object, const std::string& method, const std::string& signature) override
            {
                APIManager::execute(object, method, nullptr, signature);
            }

            void execute(MonoObject* object, const std::string& method, const std::string& signature,
                         MonoArguments* arguments) override
            {
                // MonoArguments only carries the pointer through the core's interface, so the
                // caller must really pass an array of void*, with one entry for each parameter.
                APIManager::execute(object, method, reinterpret_cast<void**>(arguments), signature);
            }

            void executeWithObjectAndText(MonoObject* object, const std::string& method, const std::string& signature,
                                          MonoObject* argument, const std::string& text) override
            {
                // Tested before the text is converted, so no managed string is made for a call
                // that cannot happen.
                if (!object)
                    return;
                // The order is fixed: the object first, then the text. Both are reference types,
                // so the object pointers themselves go into the array.
                void* arguments[] = {argument, APIManager::toManaged(text)};
                APIManager::execute(object, method, arguments, signature);
            }

            // A pinned handle keeps the object alive and at one address until unpin frees it. 0
            // stands for "no object", and unpin ignores it, so the result can be passed back
            // unchecked.
            std::uint32_t pin(MonoObject* object) override { return object ? mono_gchandle_new(object, true) : 0; }

            void unpin(std::uint32_t handle) override
            {
                if (handle != 0)
                    mono_gchandle_free(handle);
            }

            // The overloads differ in the managed field they write. The pointer's static type
            // picks the overload, so casting an argument to another type changes which field is
            // set.
            void setNativePointer(MonoObject* object, Component* native) override
            {
                APIManager::setNativePointer(object, APIManager::fields.componentThisPtr, native);
            }

            void setNativePointer(MonoObject* object, GameObject* native) override
            {
                APIManager::setNativePointer(object, APIManager::fields.gameObjectThisPtr, native);
            }

            void setNativePointer(MonoObject* object, Object* native) override
            {
                APIManager::setNativePointer(object, APIManager::fields.objectPtr, native);
            }

            void callObjectFunction(GameObject* object, const std::string& method) override
            {
                APIManager::callObjectFunction(object, method, nullptr, "");
            }

            // The signature chooses the form of the single argument: exactly "Collision" sends a
            // filled struct, anything else sends argument.object as it is.
            void callFunctionOfClass(GameObject* object, const std::string& method, const std::string& className,
                                     const ScriptArgument& argument, const std::string& signature) override
            {
                if (signature == "Collision")
                {
                    MonoClass* collisionClass = APIManager::classes.Collision;
                    if (!APIManager::domain || !collisionClass)
                        return;
                    // Collision is a value type, so a boxed instance serves as the memory in which
                    // its fields are filled.
                    MonoObject* boxed = mono_object_new(APIManager::domain, collisionClass);
                    const APIManager::Fields& f = APIManager::fields;
                    // A reference field takes the object pointer itself, while the two vector
                    // fields below take the address of their floats. A field whose handle is null
                    // is skipped and keeps its zero value.
                    if (f.collisionOther)
                        mono_field_set_value(boxed, f.collisionOther, argument.object);
                    // The const_cast is there because Mono's parameter is a plain void*; the
                    // floats are only copied from.
                    if (f.collisionPoint)
                        mono_field_set_value(boxed, f.collisionPoint, const_cast<float*>(argument.point));
                    if (f.collisionNormal)
                        mono_field_set_value(boxed, f.collisionNormal, const_cast<float*>(argument.normal));
                    // Mono expects a value type argument as a pointer to its data, not to the box
                    // around it.
                    void* arguments[] = {mono_object_unbox(boxed)};
                    APIManager::callFunctionOfClass(object, method, className, arguments, signature);
                    return;
                }
                void* arguments[] = {argument.object};
                APIManager::callFunctionOfClass(object, method, className, arguments, signature);
            }

            // Serves two parameter lists: object, int and Vector2 when withInt is set, otherwise
            // object and Vector2.
            void callStaticMethod(const std::string& description, MonoObject* object, bool withInt, int intArgument,
                                  float x, float y) override
            {
                // Value types cross by pointer; the Vector2 is two floats.
                float vector2[2] = {x, y};
                // With withInt, 3 and (1, 2), the entries point to the object, 3 and (1, 2).
                // Without it the second entry points to (1, 2), and the third is a spare that a
                // method with two parameters does not use.
                void* arguments[3] = {object, withInt ? static_cast<void*>(&intArgument) : static_cast<void*>(vector2),
                                      vector2};
                APIManager::executeStatic(description, arguments);
            }

            std::string getScriptClassName(const Component* script) override
            {
                // The cast gives null for a null component and for one that is not a MonoScript;
                // both yield an empty name.
                auto* monoScript = dynamic_cast<const MonoScript*>(script);
                return monoScript ? monoScript->getClassName() : std::string();
            }
        };

        class MonoAssetTwinWriter : public AssetTwinWriter
        {
        public:
            // Writes the asset field, which is separate from the three the scripting service sets.
            void setAssetPointer(MonoObject* twin, Asset* asset) override
            {
                APIManager::setNativePointer(twin, APIManager::fields.assetPtr, asset);
            }
        };

        // Scene loading and prefab instantiation send their events through the host.
        class MonoSceneRuntimeService : public SceneRuntimeService
        {
        public:
            void callFunction(const std::string& method) override { APIManager::callFunction(method, nullptr, ""); }

            void callObjectFunction(GameObject* object, const std::string& method) override
            {
                APIManager::callObjectFunction(object, method, nullptr, "");
            }
        };
    }

    // "OnRenderImage(source, destination)" to each enabled, started script of
    // the camera's object: the source is a view of the camera's image, the
    // destination the last blit made the camera's output (null before one).
    void runImageEffects(Camera* camera)
    {
        GameObject* object = camera ? camera->getGameObject() : nullptr;
        // sceneTarget is tested here because it is dereferenced below, and a closed library has no
        // methods to call.
        if (!object || !camera->sceneTarget || !APIManager::runtimeReady || !APIManager::libraryOpen ||
            !Engine::getSingleton()->isRuntime)
            return;
        // Collected before any script runs, because a script may add or remove components and so
        // invalidate an iteration over the object's own list.
        std::vector<MonoScript*> scripts;
        for (Component* component : object->getMonoScripts())
        {
            auto* script = static_cast<MonoScript*>(component);
            if (script->getEnabled() && script->started && script->getManagedObject())
                scripts.push_back(script);
        }
        if (scripts.empty())
            return;
        // One source serves all the scripts, so each is handed the same managed object; it is
        // built only when there is a script to receive it.
        RenderTexture source(*camera->sceneTarget);
        // The count is compared before each call, so the component list is searched only after
        // some script has been deleted. The search compares addresses and does not touch a script
        // that may be gone.
        const std::uint64_t deletions = MonoScript::deletions;
        for (MonoScript* script : scripts)
        {
            // A script deleted by an earlier one is not reached.
            if (MonoScript::deletions != deletions && !std::count(object->getComponents().begin(),
                                                                  object->getComponents().end(), script))
                continue;
            // Read anew for each script, since a blit by the previous one can change it.
            RenderTexture* destination = CameraPipeline::BlitViews::destination;
            void* arguments[] = {source.getManagedObject(), destination ? destination->getManagedObject() : nullptr};
            APIManager::execute(script->getManagedObject(), "OnRenderImage", arguments, "RenderTexture,RenderTexture");
        }
    }

    // The statics are created once, so a repeated call registers the same objects again.
    void installScriptingHost()
    {
        CameraPipeline::imageEffects = runImageEffects;
        // Never destroyed: objects torn down at process exit still reach them.
        static auto* scripting = new MonoScriptingService();
        static auto* twinWriter = new MonoAssetTwinWriter();
        static auto* runtime = new MonoSceneRuntimeService();
        Services::setScripting(scripting);
        AssetTwinWriter::set(twinWriter);
        SceneServices::setRuntime(runtime);
        registerMonoScriptKind();
    }
}
