#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _MonoDomain MonoDomain;
typedef struct _MonoAssembly MonoAssembly;
typedef struct _MonoImage MonoImage;
typedef struct _MonoClass MonoClass;
typedef struct _MonoClassField MonoClassField;
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

namespace GX
{
    class Component;
    class GameObject;
    class MonoScript;

    // The Mono host: the runtime (started once per process), the script
    // library (an application domain with the engine assembly, the game
    // assembly, mscorlib and the project's other assemblies), the cached
    // engine classes and fields, and script calls by name. Main thread only.
    class APIManager
    {
    public:
        // Which output folder and debug switch a compilation of the project's scripts uses.
        enum class CompileConfiguration : std::int32_t
        {
            Debug = 0,
            Release = 1
        };

        // Class handles of the engine assembly (namespace "NorvaEngine") and two of mscorlib.
        struct Classes
        {
            MonoClass *MonoBehaviour, *Transform, *Rigidbody, *Vector2, *Vector3, *Vector4, *Color, *Quaternion,
                *Input, *GameObject, *Animation, *AnimationClip, *AudioSource, *AudioListener, *AudioClip, *VideoClip,
                *NavMeshAgent, *NavMeshObstacle, *Component, *Font, *Asset, *Object, *Material, *Shader, *Camera,
                *UIElement, *Canvas, *Text, *Image, *Button, *TextInput, *Mask, *Texture, *Cubemap, *Collision,
                *Collider, *MeshCollider, *BoxCollider, *SphereCollider, *CapsuleCollider, *Vehicle, *MeshRenderer,
                *Prefab, *RenderTexture, *Spline, *VideoPlayer, *Light, *Mesh, *SubMesh, *ConeTwistJoint,
                *FixedJoint, *FreeJoint, *HingeJoint, *ParticleSystem, *ParticleEmitter;
            MonoClass *String, *Int32;
        };

        // Field handles: the native pointers of the twins and the members of the value types.
        struct Fields
        {
            MonoClassField *gameObjectThisPtr, *componentThisPtr, *assetPtr, *objectPtr;
            MonoClassField *vector2X, *vector2Y;
            MonoClassField *vector3X, *vector3Y, *vector3Z;
            MonoClassField *vector4X, *vector4Y, *vector4Z, *vector4W;
            MonoClassField *quaternionX, *quaternionY, *quaternionZ, *quaternionW;
            MonoClassField *colorR, *colorG, *colorB, *colorA;
            MonoClassField *collisionOther, *collisionPoint, *collisionNormal;
        };

        static MonoDomain* domain;
        static MonoAssembly* gameAssembly;
        static MonoImage* gameImage;
        static MonoAssembly* engineAssembly;
        static MonoImage* engineImage;
        static MonoAssembly* corlibAssembly;
        static MonoImage* corlibImage;
        static bool runtimeReady;
        static bool libraryOpen;
        static std::vector<MonoClass*> scriptClasses;
        static std::function<void(std::string)> onCompileMessage;
        static std::function<void()> onCompileStarted;
        static std::function<void()> onCompileFinished;
        static std::string compilerOutput;
        static std::string pendingSceneName;
        static std::vector<GameObject*> destroyQueue;
        static std::vector<MonoAssembly*> extraAssemblies;
        static Classes classes;
        static Fields fields;

        // Starts the runtime (once per process) from the "Mono/" folder beside
        // the executable; without its mscorlib the runtime is not started.
        static void init();
        // A new application domain with the internal calls and the assemblies;
        // false when the runtime, the domain or the engine assembly is not ready.
        static bool openLibrary();
        // Releases the script twins and closes the library's assemblies.
        static void closeLibrary();
        // Every script component loses its twin and its class.
        static void destroyManagedObjects();
        // Looks up the engine classes and fields in the engine image.
        static void findClasses();
        // The first script class of that name (no namespace), or null.
        static MonoClass* findScriptClass(const std::string& name);
        // The game assembly's path: the scripts path when it names a ".dll", else it + "MainAssembly.dll".
        static std::string getGameAssemblyPath();

        // Calls the method of that name and signature ("int,int"; "" for none)
        // declared by the object's class or its nearest ancestor; a managed
        // exception is reported and swallowed.
        static void execute(MonoObject* object, const std::string& name, void** arguments,
                            const std::string& signature);
        // Calls the static method of the engine library found by its
        // description ("UIElement:CallOnMouseEnter(UIElement,Vector2)");
        // a method not found is skipped, a managed exception reported.
        static void executeStatic(const std::string& description, void** arguments);
        // Enabled scripts of the object and its active descendants, depth first.
        static void callObjectFunction(GameObject* object, const std::string& name, void** arguments,
                                       const std::string& signature);
        // Every root subtree in root order, while a scene is open.
        static void callFunction(const std::string& name, void** arguments, const std::string& signature);
        // The object's scripts of that class ("" for all), while a scene is open
        // and the object is enabled and active.
        static void callFunctionOfClass(GameObject* object, const std::string& name, const std::string& className,
                                        void** arguments, const std::string& signature);
        // Deletes each queued object once and empties the queue.
        static void destroyQueuedObjects();
        // Appends the object to the destroy queue unless it is there.
        static void queueDestroy(GameObject* object);
        // A string property read through its getter, in the active code page; "" when missing.
        static std::string getPropertyString(const char* property, MonoClass* managedClass, MonoObject* object);

        // The cached class of an engine type by name (the engine image is searched
        // for names outside the cached set); null when closed or absent.
        static MonoClass* getEngineClass(const std::string& typeName);
        // The native pointer held in the twin's field; null for a null object.
        static void* getNativePointer(MonoObject* object, MonoClassField* field);
        static void setNativePointer(MonoObject* object, MonoClassField* field, void* native);
        // Strings across the boundary (active code page inside, UTF-8 in Mono).
        static MonoString* toManaged(const std::string& text);
        static std::string fromManaged(MonoString* text);

        // Compiles the project's C# sources under the assets folder into
        // "Project/bin/<configuration>/MainAssembly.dll" with mcs, delivering
        // its messages to onCompileMessage; returns once the compiler has ended.
        static void compileLibrary(CompileConfiguration configuration);
        // Whether the last compileLibrary started the compiler and it ended with code 0.
        static bool lastCompileSucceeded;
        // Saves every script's class name and field values, closes the
        // library, compiles, reopens it and restores the scripts.
        static void rebuildLibrary(CompileConfiguration configuration);
        // The compiler's program and arguments (no shell, no quotes), sources
        // and references in the order the assets folder is walked.
        static std::string getCompilerProgram();
        static std::vector<std::string> getCompilerArguments(CompileConfiguration configuration);
        // One line of compiler output ending in "\n": a line with a tab
        // continues the message being gathered, any other line starts the next.
        static void parseOutputLine(std::string line);
        // Delivers the gathered message, if any (the end of the output).
        static void flushCompileMessage();
        // Drops what rebuildLibrary saved for a script component being destroyed.
        static void forgetScript(MonoScript* script);

        // Mismatches between the internal calls that the image declares and
        // the registered table: each name declared but not registered,
        // registered but not declared, and each class whose counts differ.
        static std::vector<std::string> checkInternalCalls(MonoImage* image);

    private:
        // Calls the method found from `objectClass`, the class of `object`.
        static void invoke(MonoObject* object, MonoClass* objectClass, const std::string& name, void** arguments,
                           const std::string& signature);
        static void executeScript(MonoScript* script, const std::string& name, void** arguments,
                                  const std::string& signature);
        static void registerInternalCalls();
        static void scanScriptClasses();
        static void openExtraAssemblies();
        static void reportException(MonoObject* exception);
    };
}
