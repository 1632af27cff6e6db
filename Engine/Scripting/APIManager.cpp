/*
 * Runs the scripting side of the engine on Mono: it starts the runtime once, opens an app domain
 * with the engine, game and extra assemblies, and calls managed methods by name and signature.
 * init has to succeed before openLibrary can do anything; openLibrary fills the class, field and
 * script tables that the lookups read, and closeLibrary empties them again. Script calls enter per
 * scene, per object tree or per class, and meet in invoke, which finds the method through a cache
 * and reports a managed exception. Objects that are to go are gathered in destroyQueue and deleted
 * later by destroyQueuedObjects. The state is static and no lock guards it.
 */
#include "Scripting/APIManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <typeinfo>

#include <boost/container/small_vector.hpp>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/threads.h>

#include "Components/Transform.h"
#include "Core/Charset.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Core/Random.h"
#include "Scripting/InternalCallTable.h"
#include "Scripting/MonoScript.h"
#include "Serialization/Scene.h"

namespace GX
{
    // The root domain after init, the app domain of the current opening after openLibrary, and
    // null once closeLibrary has run.
    MonoDomain* APIManager::domain = nullptr;
    MonoAssembly* APIManager::gameAssembly = nullptr;
    MonoImage* APIManager::gameImage = nullptr;
    MonoAssembly* APIManager::engineAssembly = nullptr;
    MonoImage* APIManager::engineImage = nullptr;
    MonoAssembly* APIManager::corlibAssembly = nullptr;
    MonoImage* APIManager::corlibImage = nullptr;
    // Set by init and left alone by closeLibrary, so the library can be opened again without a
    // second start of Mono.
    bool APIManager::runtimeReady = false;
    // True only when the game assembly was opened. openLibrary can return true while this stays
    // false, so callers that need scripts have to look here.
    bool APIManager::libraryOpen = false;
    std::vector<MonoClass*> APIManager::scriptClasses;
    std::function<void(std::string)> APIManager::onCompileMessage;
    std::function<void()> APIManager::onCompileStarted;
    std::function<void()> APIManager::onCompileFinished;
    std::string APIManager::compilerOutput;
    std::string APIManager::pendingSceneName;
    // Holds each object once when filled through queueDestroy. Entries turn null while
    // destroyQueuedObjects works, so a reader has to expect null.
    std::vector<GameObject*> APIManager::destroyQueue;
    std::vector<MonoAssembly*> APIManager::extraAssemblies;
    APIManager::Classes APIManager::classes = {};
    APIManager::Fields APIManager::fields = {};

    namespace
    {
        // The engine keeps its text in the active code page while Mono takes UTF-8, so names and
        // paths pass through here before they reach a Mono function.
        std::string toUtf8(const std::string& text)
        {
            return Charset::convert(text.c_str(), Charset::activeCodePage(), Charset::CP_UTF8_);
        }

        // MethodImplAttributes.InternalCall of the metadata's method rows.
        constexpr std::uint32_t internalCallFlag = 0x1000;

        const char* yesNo(bool value) { return value ? "true" : "false"; }

        std::string lower(std::string text)
        {
            // The unsigned char parameter matters: tolower has no defined result for a negative
            // char, which a letter above 127 would be where char is signed.
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            return text;
        }

        // Ties a class name to the member of Classes that receives it, so that findClasses can
        // fill the set in one loop and getEngineClass can search the same table.
        struct NamedClass
        {
            const char* name;
            MonoClass* APIManager::Classes::*slot;
        };

        // The engine classes in lookup order.
        const NamedClass engineClassNames[] = {
#define GX_CLASS(name) {#name, &APIManager::Classes::name}
            GX_CLASS(MonoBehaviour), GX_CLASS(Transform), GX_CLASS(Rigidbody), GX_CLASS(Vector2),
            GX_CLASS(Vector3), GX_CLASS(Vector4), GX_CLASS(Color), GX_CLASS(Quaternion), GX_CLASS(Input),
            GX_CLASS(GameObject), GX_CLASS(Animation), GX_CLASS(AnimationClip), GX_CLASS(AudioSource),
            GX_CLASS(AudioListener), GX_CLASS(AudioClip), GX_CLASS(VideoClip), GX_CLASS(NavMeshAgent),
            GX_CLASS(NavMeshObstacle), GX_CLASS(Component), GX_CLASS(Font), GX_CLASS(Asset), GX_CLASS(Object),
            GX_CLASS(Material), GX_CLASS(Shader), GX_CLASS(Camera), GX_CLASS(UIElement), GX_CLASS(Canvas),
            GX_CLASS(Text), GX_CLASS(Image), GX_CLASS(Button), GX_CLASS(TextInput), GX_CLASS(Mask),
            GX_CLASS(Texture), GX_CLASS(Cubemap), GX_CLASS(Collision), GX_CLASS(Collider), GX_CLASS(MeshCollider),
            GX_CLASS(BoxCollider), GX_CLASS(SphereCollider), GX_CLASS(CapsuleCollider), GX_CLASS(Vehicle),
            GX_CLASS(MeshRenderer), GX_CLASS(Prefab), GX_CLASS(RenderTexture), GX_CLASS(Spline),
            GX_CLASS(VideoPlayer), GX_CLASS(Light), GX_CLASS(Mesh), GX_CLASS(SubMesh), GX_CLASS(ConeTwistJoint),
            GX_CLASS(FixedJoint), GX_CLASS(FreeJoint), GX_CLASS(HingeJoint), GX_CLASS(ParticleSystem),
            GX_CLASS(ParticleEmitter)
#undef GX_CLASS
        };

        // The owner is a member of Classes rather than a class, because the table is built before
        // any class is known. It is read only when findClasses runs.
        struct NamedField
        {
            MonoClass* APIManager::Classes::*owner;
            const char* name;
            MonoClassField* APIManager::Fields::*slot;
        };

        // Each owner named here also stands in engineClassNames, so its slot has been set by the
        // time the field is looked up. A new row with another owner needs its class added there
        // first.
        const NamedField engineFieldNames[] = {
            {&APIManager::Classes::GameObject, "this_ptr", &APIManager::Fields::gameObjectThisPtr},
            {&APIManager::Classes::Component, "this_ptr", &APIManager::Fields::componentThisPtr},
            {&APIManager::Classes::Asset, "asset_ptr", &APIManager::Fields::assetPtr},
            {&APIManager::Classes::Object, "object_ptr", &APIManager::Fields::objectPtr},
            {&APIManager::Classes::Vector2, "x", &APIManager::Fields::vector2X},
            {&APIManager::Classes::Vector2, "y", &APIManager::Fields::vector2Y},
            {&APIManager::Classes::Vector3, "x", &APIManager::Fields::vector3X},
            {&APIManager::Classes::Vector3, "y", &APIManager::Fields::vector3Y},
            {&APIManager::Classes::Vector3, "z", &APIManager::Fields::vector3Z},
            {&APIManager::Classes::Vector4, "x", &APIManager::Fields::vector4X},
            {&APIManager::Classes::Vector4, "y", &APIManager::Fields::vector4Y},
            {&APIManager::Classes::Vector4, "z", &APIManager::Fields::vector4Z},
            {&APIManager::Classes::Vector4, "w", &APIManager::Fields::vector4W},
            {&APIManager::Classes::Quaternion, "x", &APIManager::Fields::quaternionX},
            {&APIManager::Classes::Quaternion, "y", &APIManager::Fields::quaternionY},
            {&APIManager::Classes::Quaternion, "z", &APIManager::Fields::quaternionZ},
            {&APIManager::Classes::Quaternion, "w", &APIManager::Fields::quaternionW},
            {&APIManager::Classes::Color, "r", &APIManager::Fields::colorR},
            {&APIManager::Classes::Color, "g", &APIManager::Fields::colorG},
            {&APIManager::Classes::Color, "b", &APIManager::Fields::colorB},
            {&APIManager::Classes::Color, "a", &APIManager::Fields::colorA},
            {&APIManager::Classes::Collision, "other", &APIManager::Fields::collisionOther},
            {&APIManager::Classes::Collision, "point", &APIManager::Fields::collisionPoint},
            {&APIManager::Classes::Collision, "normal", &APIManager::Fields::collisionNormal},
        };

        // Methods found by execute, per class, name and signature, for one
        // opening (null when no class of the chain declares it).
        struct FoundMethod
        {
            std::string name;
            // The parameter list without its parentheses, as Mono's method descriptions write it,
            // such as "int,single". An empty text matches only a method that takes no parameters.
            std::string signature;
            MonoMethod* method;
        };
        // The keys are class addresses, which a later opening may use again for another class.
        // That is why both openLibrary and closeLibrary empty the cache.
        std::unordered_map<MonoClass*, std::vector<FoundMethod>>& methodCache()
        {
            static std::unordered_map<MonoClass*, std::vector<FoundMethod>> cache;
            return cache;
        }

        // Engine classes outside the cached set, looked up once per opening.
        std::map<std::string, MonoClass*>& otherEngineClasses()
        {
            // A name that was not found is kept too, as null, so an unknown type costs one search
            // per opening.
            static std::map<std::string, MonoClass*> lookups;
            return lookups;
        }

        // Climbs from the class to its parents, because a search in one class does not cover
        // inherited methods. For Update on a class Enemy derived from MonoBehaviour it tries
        // "Enemy:Update()" and then "MonoBehaviour:Update()". The first hit is therefore the most
        // derived declaration.
        MonoMethod* searchMethod(MonoClass* managedClass, const std::string& name, const std::string& signature)
        {
            for (MonoClass* current = managedClass; current; current = mono_class_get_parent(current))
            {
                const std::string text =
                    std::string(mono_class_get_name(current)) + ":" + name + "(" + signature + ")";
                // The false says that the text carries no namespace, which fits the bare class
                // name from mono_class_get_name.
                MonoMethodDesc* descriptor = mono_method_desc_new(text.c_str(), false);
                if (!descriptor)
                    continue;
                MonoMethod* method = mono_method_desc_search_in_class(descriptor, current);
                // Freed before the result is tested, so both the return and the next round leave
                // nothing behind.
                mono_method_desc_free(descriptor);
                if (method)
                    return method;
            }
            return nullptr;
        }

        // The static methods found by description while the library is open.
        std::map<std::string, MonoMethod*>& staticMethods()
        {
            // Emptied by closeLibrary, since the methods belong to the engine assembly of that
            // opening.
            static std::map<std::string, MonoMethod*> methods;
            return methods;
        }

        // Scans the short list of one class before searching. The reference into the map stays
        // valid across searchMethod, which does not touch the cache.
        MonoMethod* findMethod(MonoClass* managedClass, const std::string& name, const std::string& signature)
        {
            std::vector<FoundMethod>& found = methodCache()[managedClass];
            for (const FoundMethod& entry : found)
            {
                if (entry.name == name && entry.signature == signature)
                    return entry.method;
            }
            MonoMethod* method = searchMethod(managedClass, name, signature);
            // A null result is stored as well. A script without an Update method is then searched
            // once and not at each call.
            found.push_back(FoundMethod{name, signature, method});
            return method;
        }

        // The offset of the field read last by getNativePointer: calls on one
        // kind of twin repeat it. Forgotten at each opening.
        MonoClassField* lastField = nullptr;
        // Has a meaning only while lastField is not null; findClasses resets the field and leaves
        // this number as it is.
        std::uint32_t lastOffset = 0;

        // Compares addresses without reading the objects, so it also works while the queue still
        // holds the address of an object that has just been deleted.
        bool isQueued(GameObject* object)
        {
            const auto& queue = APIManager::destroyQueue;
            return std::find(queue.begin(), queue.end(), object) != queue.end();
        }

        // The script components of an object, in component order.
        using ScriptList = boost::container::small_vector<MonoScript*, 8>;
        // Takes components whose exact type is MonoScript; a class derived from it would be left
        // out. It appends without clearing, so a caller that reuses its list clears it first. Up
        // to 8 scripts fit without a heap allocation.
        void collectScripts(GameObject* object, ScriptList& scripts)
        {
            for (Component* component : object->getComponents())
            {
                if (typeid(*component) == typeid(MonoScript))
                    scripts.push_back(static_cast<MonoScript*>(component));
            }
        }

        // Whether a script of a list taken before calls were made is still
        // attached to the object (a script may delete a component at once).
        bool stillAttached(GameObject* object, MonoScript* script, std::uint64_t deletionsBefore)
        {
            // An unchanged counter means that the list can be used as it is, which spares the
            // search below. Once it differs, a pointer of the list may dangle and is only
            // compared, not read.
            if (MonoScript::deletions == deletionsBefore)
                return true;
            const auto& components = object->getComponents();
            return std::find(components.begin(), components.end(), script) != components.end();
        }

        void logLine(const std::string& text, int type = Debug::Info) { Debug::log(text, type, true); }
    }

    // The order counts: the collector's settings, the directories and the configuration have to be
    // in place before mono_jit_init reads them. After a success further calls return at once;
    // after a failure runtimeReady is still false, so another call tries again.
    void APIManager::init()
    {
        if (runtimeReady)
            return;
        logLine("Initializing APIManager...", Debug::Warning);
        // Scripts and particles share the engine's sequence, seeded once here.
        Random::seed(std::uint32_t(std::time(nullptr)));

        logLine("Setting environment variable MONO_GC_PARAMS...");
        // Mono's collector reads this variable as it starts, so setting it after mono_jit_init
        // would have no effect. The last argument replaces a value already present in the
        // environment. A failure is only logged and the start goes on.
        if (::setenv("MONO_GC_PARAMS", "nursery-size=64m", 1) == 0)
            logLine("Environment variable MONO_GC_PARAMS set successfully");
        else
            logLine("Error: Failed to set environment variable MONO_GC_PARAMS", Debug::Error);

        const std::string exeDir = IO::getExecutableDir();
        const std::string libDir = exeDir + "Mono/lib/";
        const std::string etcDir = exeDir + "Mono/etc/";
        logLine("Setting Mono directories...");
        mono_set_dirs(toUtf8(libDir).c_str(), toUtf8(etcDir).c_str());
        logLine("-- Mono lib path: " + libDir);
        logLine("-- Mono etc path: " + etcDir);

        logLine("Parsing Mono configuration...");
        mono_config_parse(nullptr);
        logLine("Mono configuration parsed");

        logLine("Initializing Mono JIT runtime...");
        // Mono ends the process when it finds no mscorlib: look first.
        domain = nullptr;
        if (IO::fileExists(libDir + "mono/4.5/mscorlib.dll"))
            domain = mono_jit_init("Norva_Engine");
        // Reached both when mscorlib.dll is missing and when mono_jit_init gives no domain.
        // runtimeReady stays false, and openLibrary then returns before it calls Mono.
        if (!domain)
        {
            logLine("Error: Failed to initialize Mono runtime!", Debug::Error);
            runtimeReady = false;
            return;
        }
        logLine("Mono JIT runtime initialized successfully", Debug::Success);
        logLine("Setting Mono domain...");
        mono_domain_set(domain, false);
        logLine("Mono domain set successfully");
        runtimeReady = true;
        logLine("APIManager initialization complete", Debug::Success);
    }

    // scriptsPath may name a dll or a folder. "Game/Custom.DLL" is returned as it is, while
    // "Game/Scripts/" becomes "Game/Scripts/MainAssembly.dll". The name is simply appended, so a
    // folder has to end with its separator.
    std::string APIManager::getGameAssemblyPath()
    {
        std::string path = Engine::getSingleton()->scriptsPath;
        if (lower(IO::getFileExtension(path)) != "dll")
            path += "MainAssembly.dll";
        return path;
    }

    // Mono looks an internal call up by name when managed code first needs it, so the table has to
    // be registered before a script can run.
    void APIManager::registerInternalCalls()
    {
        for (const InternalCalls::InternalCall* call = InternalCalls::begin(); call != InternalCalls::end(); ++call)
            mono_add_internal_call(call->name, call->function);
    }

    // The result and libraryOpen say different things. False means that there is no runtime, no
    // usable domain or no engine assembly. True with libraryOpen false means that only the game
    // assembly could not be opened.
    bool APIManager::openLibrary()
    {
        // Without a runtime no Mono function may be called.
        if (!runtimeReady)
        {
            libraryOpen = false;
            return false;
        }

        // Each opening gets an app domain of its own, apart from the root domain made by init. The
        // cast is there because Mono declares the name parameter as a plain char pointer.
        MonoDomain* newDomain = mono_domain_create_appdomain(const_cast<char*>("Norva_Engine"), nullptr);
        logLine(std::string("Mono app domain created: ") + yesNo(newDomain != nullptr));
        if (!newDomain)
        {
            libraryOpen = false;
            return false;
        }
        domain = newDomain;
        const bool set = mono_domain_set(domain, false);
        logLine(std::string("Mono app domain set: ") + yesNo(set));
        const bool current = mono_domain_get() == domain;
        logLine(std::string("Mono current domain matches app domain: ") + yesNo(current));
        if (!set || !current)
        {
            libraryOpen = false;
            return false;
        }
        methodCache().clear();
        otherEngineClasses().clear();

        registerInternalCalls();

        const std::string gamePath = getGameAssemblyPath();
        // Opens one assembly after its probe lines ("Base" or "App").
        auto openAssembly = [](const std::string& label, const std::string& path) {
            const std::string utf8 = toUtf8(path);
            logLine(label + " assembly source path: " + path);
            logLine(label + " assembly Mono path: " + utf8);
            logLine(label + " assembly file exists: " + yesNo(IO::fileExists(path)));
            // Mono sets the status only when it reads the file: an image it already holds (the engine's, at
            // every reopen) comes back with the status untouched.
            MonoImageOpenStatus status = MONO_IMAGE_OK;
            // This image serves the log only: mono_domain_assembly_open gives just null on
            // failure, while the status here tells the reason. The close below gives back the
            // reference taken by this probe, not the one of the real load.
            MonoImage* probe = mono_image_open(utf8.c_str(), &status);
            logLine(label + " assembly image status: " + std::to_string(int(status)) + " (" +
                    mono_image_strerror(status) + ")");
            logLine(label + " assembly image probe: " + yesNo(probe != nullptr));
            if (probe)
                mono_image_close(probe);
            return mono_domain_assembly_open(domain, utf8.c_str());
        };

        // The engine assembly has to come before the game's, since findClasses reads engineImage
        // as soon as the game image is there. Without it the opening ends here, as no engine class
        // could be resolved.
        if (!engineAssembly)
        {
            const std::string enginePath = IO::getExecutableDir() + "NorvaEngine.dll";
            engineAssembly = openAssembly("Base", enginePath);
            if (!engineAssembly)
            {
                logLine("Base assembly open failed: " + enginePath, Debug::Error);
                libraryOpen = false;
                return false;
            }
            engineImage = mono_assembly_get_image(engineAssembly);
            if (!engineImage)
            {
                logLine("Base assembly load failed", Debug::Error);
                libraryOpen = false;
                return false;
            }
        }

        gameAssembly = openAssembly("App", gamePath);
        gameImage = nullptr;
        if (gameAssembly)
        {
            gameImage = mono_assembly_get_image(gameAssembly);
            if (gameImage)
            {
                // findClasses goes first because scanScriptClasses compares each type with
                // classes.MonoBehaviour. In the other order a first opening would find no scripts
                // at all.
                findClasses();
                scanScriptClasses();
                logLine("App assembly loaded successfully");
            }
            else
                logLine("Assembly load failed", Debug::Error);
        }
        else
            logLine("Assembly open failed: " + gamePath, Debug::Error);

        MonoAssemblyName* corlibName = mono_assembly_name_new("mscorlib");
        MonoImageOpenStatus corlibStatus = MONO_IMAGE_OK;
        corlibAssembly = mono_assembly_load(corlibName, nullptr, &corlibStatus);
        corlibImage = corlibAssembly ? mono_assembly_get_image(corlibAssembly) : nullptr;
        mono_assembly_name_free(corlibName);
        // String and Int32 live in mscorlib and not in the engine assembly, so the table of engine
        // classes cannot supply them. A failure here is logged and does not stop the opening.
        if (corlibImage)
        {
            classes.String = mono_class_from_name(corlibImage, "System", "String");
            classes.Int32 = mono_class_from_name(corlibImage, "System", "Int32");
        }
        else
            logLine("mscorlib could not be loaded: " + std::string(mono_image_strerror(corlibStatus)),
                    Debug::Error);

        openExtraAssemblies();

        // Set last, after the tables and the extra assemblies, so the calls guarded by it see a
        // finished opening.
        libraryOpen = gameAssembly != nullptr;
        return true;
    }

    // Looks through the assets folder when there is one and otherwise through the root folder. The
    // paths are gathered first and opened after the listing has ended. A dll that Mono cannot open
    // is passed over without a message.
    void APIManager::openExtraAssemblies()
    {
        Engine& engine = *Engine::getSingleton();
        std::vector<std::string> paths;
        auto collectAssembly = [&paths](std::string folder, std::string name) {
            const std::string lowered = lower(name);
            // These three are opened by openLibrary itself. The lower-case comparison also catches
            // spellings such as "MainAssembly.DLL".
            if (lowered == "norvaengine.dll" || lowered == "mainassembly.dll" || lowered == "mscorlib.dll")
                return true;
            if (lower(IO::getFileExtension(name)) == "dll")
                paths.push_back(folder + name);
            return true;
        };
        if (!engine.assetsPath.empty() && IO::isDirectory(engine.assetsPath))
            IO::listFiles(engine.assetsPath, true, nullptr, collectAssembly);
        else if (!engine.rootPath.empty())
            IO::listFiles(engine.rootPath, false, nullptr, collectAssembly);
        for (const std::string& path : paths)
        {
            // Only assemblies that did open are kept, so closeLibrary closes no null entry.
            if (MonoAssembly* assembly = mono_domain_assembly_open(domain, toUtf8(path).c_str()))
                extraAssemblies.push_back(assembly);
        }
    }

    // Fills the classes and then the fields, which are looked up in those classes. A name missing
    // from the engine assembly leaves a null slot instead of an error.
    void APIManager::findClasses()
    {
        // A new opening's fields may reuse the old ones' addresses.
        lastField = nullptr;
        for (const NamedClass& entry : engineClassNames)
            classes.*entry.slot = mono_class_from_name(engineImage, "NorvaEngine", entry.name);
        for (const NamedField& entry : engineFieldNames)
        {
            MonoClass* owner = classes.*entry.owner;
            // A missing class makes its fields null too: without Vector2, both vector2X and
            // vector2Y are null. getNativePointer and setNativePointer accept a null field and do
            // nothing with it.
            fields.*entry.slot = owner ? mono_class_get_field_from_name(owner, entry.name) : nullptr;
        }
    }

    // Walks the type definition table of the game image and keeps the classes that descend from
    // MonoBehaviour, in table order. With no table there are 0 rows and the list ends up empty.
    void APIManager::scanScriptClasses()
    {
        std::vector<MonoClass*> found;
        const MonoTableInfo* table = mono_image_get_table_info(gameImage, MONO_TABLE_TYPEDEF);
        const int rows = table ? mono_table_info_get_rows(table) : 0;
        for (int row = 0; row < rows; ++row)
        {
            std::uint32_t columns[MONO_TYPEDEF_SIZE];
            mono_metadata_decode_row(table, row, columns, MONO_TYPEDEF_SIZE);
            const char* name = mono_metadata_string_heap(gameImage, columns[MONO_TYPEDEF_NAME]);
            const char* space = mono_metadata_string_heap(gameImage, columns[MONO_TYPEDEF_NAMESPACE]);
            MonoClass* managedClass = mono_class_from_name(gameImage, space, name);
            // Without a MonoBehaviour class each row is skipped, which also keeps null away from
            // the subclass test. The false leaves interfaces out of that test.
            if (!managedClass || !classes.MonoBehaviour ||
                !mono_class_is_subclass_of(managedClass, classes.MonoBehaviour, false))
                continue;
            // "<Module>" is the pseudo type that a .NET module holds for its global members. A
            // game class that is itself named MonoBehaviour is left out too, whatever its
            // namespace.
            const std::string text = name;
            if (text == "<Module>" || text == "MonoBehaviour")
                continue;
            found.push_back(managedClass);
        }
        scriptClasses = std::move(found);
    }

    // Takes the opening down from the users to the used: first the twins of the scripts, then the
    // assemblies, then the pointers and caches. Afterwards openLibrary may be called again.
    void APIManager::closeLibrary()
    {
        // Makes the calling thread known to Mono and puts it in this domain, which the Mono calls
        // below depend on.
        if (domain)
            mono_thread_attach(domain);
        scriptClasses.clear();
        staticMethods().clear();
        // Has to run while libraryOpen is still true and the assemblies are still open. It tests
        // that flag and would otherwise leave the twins undestroyed.
        destroyManagedObjects();
        if (gameAssembly)
            mono_assembly_close(gameAssembly);
        // Components and assets keep their twins across openings: the first
        // opening's reference to the engine assembly is kept for the process,
        // so that its classes stay valid; later openings release theirs.
        static bool engineReferenceKept = false;
        if (engineAssembly)
        {
            if (engineReferenceKept)
                mono_assembly_close(engineAssembly);
            engineReferenceKept = true;
        }
        if (corlibAssembly)
            mono_assembly_close(corlibAssembly);
        for (MonoAssembly* assembly : extraAssemblies)
            mono_assembly_close(assembly);
        extraAssemblies.clear();
        gameAssembly = nullptr;
        gameImage = nullptr;
        engineAssembly = nullptr;
        engineImage = nullptr;
        corlibAssembly = nullptr;
        corlibImage = nullptr;
        // From here toManaged returns null until the next opening sets a domain.
        domain = nullptr;
        libraryOpen = false;
        methodCache().clear();
        otherEngineClasses().clear();
    }

    // Works on a copied object list, so changes to the engine's own list do not disturb the walk.
    // The two steps are independent: a twin is destroyed only with an open library, but the class
    // link is cleared in either case, since the class may not outlive the opening.
    void APIManager::destroyManagedObjects()
    {
        std::vector<GameObject*> objects = Engine::getSingleton()->getGameObjects();
        for (GameObject* object : objects)
        {
            for (Component* component : object->getMonoScripts())
            {
                if (runtimeReady && libraryOpen && component->getManagedObject())
                    component->destroyManagedObject();
                if (auto* script = dynamic_cast<MonoScript*>(component))
                    script->clearScriptClass();
            }
        }
    }

    // Compares the bare class name and ignores the namespace. With Game.Enemy and Menu.Enemy in
    // one assembly, the one that comes first in the table is returned for "Enemy".
    MonoClass* APIManager::findScriptClass(const std::string& name)
    {
        if (name.empty())
            return nullptr;
        const std::string utf8 = toUtf8(name);
        for (MonoClass* managedClass : scriptClasses)
        {
            if (utf8 == mono_class_get_name(managedClass))
                return managedClass;
        }
        return nullptr;
    }

    MonoClass* APIManager::getEngineClass(const std::string& typeName)
    {
        // A class of the fixed set is answered from its slot, even when that slot is null, and
        // does not reach the map below.
        for (const NamedClass& entry : engineClassNames)
        {
            if (typeName == entry.name)
                return classes.*entry.slot;
        }
        // Leaving before the map is touched matters: a null stored while no engine image is open
        // would look like a real miss.
        if (!engineImage)
            return nullptr;
        auto& lookups = otherEngineClasses();
        auto it = lookups.find(typeName);
        if (it == lookups.end())
            it = lookups.emplace(typeName, mono_class_from_name(engineImage, "NorvaEngine", typeName.c_str())).first;
        return it->second;
    }

    // Copies the pointer straight out of the managed object. Nothing checks that the field belongs
    // to the object's class, so the caller has to pass a matching pair; a wrong one reads
    // unrelated bytes. A null object or field gives null.
    void* APIManager::getNativePointer(MonoObject* object, MonoClassField* field)
    {
        void* native = nullptr;
        // An instance field's offset counts from the object's start: read it in place.
        if (!object || !field)
            return native;
        // The offset is asked for only when the field changes. A hundred reads of componentThisPtr
        // in a row ask Mono once.
        if (field != lastField)
        {
            lastOffset = mono_field_get_offset(field);
            lastField = field;
        }
        std::memcpy(&native, reinterpret_cast<const char*>(object) + lastOffset, sizeof native);
        return native;
    }

    // For a field of a value type, such as IntPtr, mono_field_set_value expects the address of the
    // value, hence the address of the local pointer.
    void APIManager::setNativePointer(MonoObject* object, MonoClassField* field, void* native)
    {
        if (object && field)
            mono_field_set_value(object, field, &native);
    }

    // Returns null without a domain. The text is handed over as a C string, so anything after an
    // embedded zero byte is lost.
    MonoString* APIManager::toManaged(const std::string& text)
    {
        return domain ? mono_string_new(domain, toUtf8(text).c_str()) : nullptr;
    }

    // A null string and an empty one both come back as empty text, so a caller cannot tell them
    // apart.
    std::string APIManager::fromManaged(MonoString* text)
    {
        if (!text)
            return std::string();
        // The buffer belongs to the caller and comes from Mono's allocator, so it goes back
        // through mono_free once the converted copy exists.
        char* utf8 = mono_string_to_utf8(text);
        if (!utf8)
            return std::string();
        std::string converted = Charset::convert(utf8, Charset::CP_UTF8_, Charset::activeCodePage());
        mono_free(utf8);
        return converted;
    }

    // Uses the object's actual class, so the search starts at the most derived type. A null object
    // is ignored.
    void APIManager::execute(MonoObject* object, const std::string& name, void** arguments,
                             const std::string& signature)
    {
        if (object)
            invoke(object, mono_object_get_class(object), name, arguments, signature);
    }

    // Takes a description such as "Class:Method(int)" and searches the engine image only. It still
    // needs libraryOpen, so static engine calls also stop when the game assembly is not open.
    void APIManager::executeStatic(const std::string& description, void** arguments)
    {
        if (!runtimeReady || !libraryOpen || !engineImage)
            return;
        std::map<std::string, MonoMethod*>& methods = staticMethods();
        auto found = methods.find(description);
        if (found == methods.end())
        {
            MonoMethod* method = nullptr;
            if (MonoMethodDesc* desc = mono_method_desc_new(description.c_str(), false))
            {
                method = mono_method_desc_search_in_image(desc, engineImage);
                mono_method_desc_free(desc);
            }
            // A description that was not found, or could not be parsed, is stored as null. It is
            // then searched once per opening and ignored afterwards.
            found = methods.emplace(description, method).first;
        }
        if (!found->second)
            return;
        MonoObject* exception = nullptr;
        mono_runtime_invoke(found->second, nullptr, arguments, &exception);
        if (exception)
            reportException(exception);
    }

    // A method that is not found is no error, as a script need not declare each callback the
    // engine offers. The arguments follow mono_runtime_invoke: one pointer per parameter, with
    // value types passed by address.
    void APIManager::invoke(MonoObject* object, MonoClass* objectClass, const std::string& name, void** arguments,
                            const std::string& signature)
    {
        MonoMethod* method = findMethod(objectClass, name, signature);
        if (!method)
            return;
        MonoObject* exception = nullptr;
        // Mono runs exactly the method passed and does no virtual dispatch, which is why the
        // search begins at the most derived class. The last argument catches a managed exception,
        // so it is reported and the engine goes on. The return value is dropped.
        mono_runtime_invoke(method, object, arguments, &exception);
        if (exception)
            reportException(exception);
    }

    // Builds one text from the type name and three properties, such as "Exception:
    // System.NullReferenceException" followed by the message, source and stack trace on lines of
    // their own. A property that reads as empty adds no line.
    void APIManager::reportException(MonoObject* exception)
    {
        MonoClass* exceptionClass = mono_object_get_class(exception);
        char* typeName = mono_type_get_name(mono_class_get_type(exceptionClass));
        std::string text = std::string("Exception: ") + (typeName ? typeName : "") + "\n";
        if (typeName)
            mono_free(typeName);
        for (const char* property : {"Message", "Source", "StackTrace"})
        {
            const std::string value = getPropertyString(property, exceptionClass, exception);
            if (!value.empty())
                text += value + "\n";
        }
        text += "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Flushed at once, so the text is out even if the process ends abruptly soon afterwards.
        std::fflush(stdout);
        Debug::log(text, Debug::Error, false);
    }

    // The getter's result is treated as a string without a check, so this may be used only for
    // properties of type string. Missing properties, getters that throw and null values all give
    // empty text; reportException relies on that, as a failing getter then starts no further
    // report.
    std::string APIManager::getPropertyString(const char* property, MonoClass* managedClass, MonoObject* object)
    {
        if (!object || !managedClass || !property)
            return std::string();
        MonoProperty* found = mono_class_get_property_from_name(managedClass, property);
        MonoMethod* getter = found ? mono_property_get_get_method(found) : nullptr;
        if (!getter)
            return std::string();
        // A getter that throws reads as empty.
        MonoObject* thrown = nullptr;
        MonoObject* result = mono_runtime_invoke(getter, object, nullptr, &thrown);
        if (thrown || !result)
            return std::string();
        return fromManaged(reinterpret_cast<MonoString*>(result));
    }

    // A script without a twin is skipped. Without a known script class, the class is read from the
    // twin instead.
    void APIManager::executeScript(MonoScript* script, const std::string& name, void** arguments,
                                   const std::string& signature)
    {
        MonoObject* twin = script->getManagedObject();
        if (!twin)
            return;
        // A script's twin is an object of its script class: its header need not be read.
        MonoClass* scriptClass = script->getManagedClass();
        invoke(twin, scriptClass ? scriptClass : mono_object_get_class(twin), name, arguments, signature);
    }

    // Visits a tree of objects, parents before children. For A with children B and C, and D below
    // B, the order is A, B, D, C. An inactive object cuts off its whole branch, whereas a disabled
    // script is only passed over itself. The explicit stack keeps deep hierarchies off the call
    // stack.
    void APIManager::callObjectFunction(GameObject* object, const std::string& name, void** arguments,
                                        const std::string& signature)
    {
        if (!object || !object->getTransform())
            return;
        const bool start = name == "Start";
        // Depth first: a stack whose top is the next object.
        boost::container::small_vector<Transform*, 32> work;
        work.push_back(object->getTransform());
        ScriptList scripts;
        while (!work.empty())
        {
            Transform* transform = work.back();
            work.pop_back();
            GameObject* current = transform->getGameObject();
            if (!current || !current->getActive())
                continue;
            scripts.clear();
            // The scripts are copied out first, because a call may add or remove components and so
            // change the list being walked. Scripts added during the calls are not called in this
            // round.
            collectScripts(current, scripts);
            // Read before the first call, so that stillAttached notices a deletion made by any
            // script of this object.
            const std::uint64_t deletions = MonoScript::deletions;
            bool stopped = false;
            for (MonoScript* script : scripts)
            {
                if (!stillAttached(current, script, deletions) || !script->getEnabled())
                    continue;
                // Marked before the call, so the flag is set even when the class has no Start
                // method or the method throws.
                if (start)
                    script->started = true;
                executeScript(script, name, arguments, signature);
                // Once the object waits for deletion, its remaining scripts and its children are
                // left out, since they go with it. If the second of three scripts destroys the
                // object, the third is not called.
                if (isQueued(current))
                {
                    stopped = true;
                    break;
                }
            }
            if (stopped)
                continue;
            // Read after the scripts have run, so children they added are visited as well. Pushing
            // in reverse leaves the first child on top: B and C go in as C, B, and B is taken
            // next.
            const auto& children = transform->getChildren();
            work.insert(work.end(), children.rbegin(), children.rend());
        }
    }

    // Calls the method on the tree below each root of the loaded scene and does nothing when no
    // scene is loaded.
    void APIManager::callFunction(const std::string& name, void** arguments, const std::string& signature)
    {
        if (Scene::loadedScene.empty())
            return;
        const auto& all = Engine::getSingleton()->rootTransforms;
        // A copy, since scripts may add or remove roots during the walk. Roots added meanwhile are
        // not in it and wait for the next call.
        const std::vector<Transform*> roots(all.begin(), all.end());
        const std::size_t count = roots.size();
        for (std::size_t i = 0; i < count; ++i)
        {
            // Large scenes are bound by memory: fetch the objects, component
            // lists and components of the next roots ahead of their calls.
            if (i + 12 < count)
                __builtin_prefetch(roots[i + 12]);
            // Each distance reads what an earlier one has fetched. Root 12 gets its transform
            // fetched at i = 0, its object at i = 4, its component list at i = 8 and its
            // components at i = 10, and is called at i = 12. Changing one distance means keeping
            // this order.
            if (i + 8 < count)
                __builtin_prefetch(roots[i + 8]->getGameObject());
            if (i + 4 < count)
            {
                if (GameObject* ahead = roots[i + 4]->getGameObject())
                    __builtin_prefetch(ahead->getComponents().data());
            }
            if (i + 2 < count)
            {
                if (GameObject* ahead = roots[i + 2]->getGameObject())
                {
                    for (Component* component : ahead->getComponents())
                        __builtin_prefetch(component);
                }
            }
            if (roots[i] && roots[i]->getGameObject())
                callObjectFunction(roots[i]->getGameObject(), name, arguments, signature);
        }
    }

    // Serves one object and not its children. With a class name it looks for a single script; with
    // an empty one it calls each enabled script until the object is queued for deletion.
    void APIManager::callFunctionOfClass(GameObject* object, const std::string& name, const std::string& className,
                                         void** arguments, const std::string& signature)
    {
        if (Scene::loadedScene.empty() || !object || !object->getActive())
            return;
        ScriptList scripts;
        collectScripts(object, scripts);
        const std::uint64_t deletions = MonoScript::deletions;
        if (!className.empty())
        {
            const std::string utf8 = toUtf8(className);
            for (MonoScript* script : scripts)
            {
                if (!stillAttached(object, script, deletions))
                    continue;
                MonoClass* scriptClass = script->getManagedClass();
                if (!scriptClass || utf8 != mono_class_get_name(scriptClass))
                    continue;
                // The first attached script of that class ends the search even when it is
                // disabled, so a second one of the same class on the object is not called in its
                // place.
                if (script->getEnabled())
                    executeScript(script, name, arguments, signature);
                return;
            }
            return;
        }
        for (MonoScript* script : scripts)
        {
            if (!stillAttached(object, script, deletions) || !script->getEnabled())
                continue;
            executeScript(script, name, arguments, signature);
            if (isQueued(object))
                return;
        }
    }

    // Only notes the object, which stays alive until destroyQueuedObjects runs. A script can thus
    // destroy its own object and still finish its method. Null and objects already queued are
    // ignored.
    void APIManager::queueDestroy(GameObject* object)
    {
        if (object && !isQueued(object))
            destroyQueue.push_back(object);
    }

    // Uses indices throughout, because a deletion may append to the queue and move its storage,
    // which would break iterators. With P, its child C and an unrelated X queued, deleting P turns
    // C's entry into null and the loop goes on to X.
    void APIManager::destroyQueuedObjects()
    {
        Engine& engine = *Engine::getSingleton();
        // Objects appended while the queue empties are handled in the same pass.
        for (std::size_t i = 0; i < destroyQueue.size(); ++i)
        {
            GameObject* object = destroyQueue[i];
            if (!object)
                continue;
            // Deleting the object deletes its subtree: later entries of the
            // subtree (queued before or during the deletion) are gone with it.
            std::unordered_set<GameObject*> subtree{object};
            if (Transform* transform = object->getTransform())
            {
                for (Transform* child : Transform::getAllChildren(transform))
                {
                    if (child->getGameObject())
                        subtree.insert(child->getGameObject());
                }
                // The root list has to forget the transform before the deletion, or callFunction
                // would later follow a dangling pointer. An object below a parent is not in the
                // list, and nothing is erased for it.
                auto& roots = engine.rootTransforms;
                auto it = std::find(roots.begin(), roots.end(), transform);
                if (it != roots.end())
                    roots.erase(it);
            }
            for (std::size_t j = i + 1; j < destroyQueue.size(); ++j)
            {
                if (subtree.count(destroyQueue[j]))
                    destroyQueue[j] = nullptr;
            }
            delete object;
            engine.gameObjectsDirty = true;
            // The same pass again, because the deletion itself may queue objects of the subtree.
            // Their earlier entries are null by now, so queueDestroy would accept them a second
            // time. The set is used for its addresses only, as the objects no longer exist.
            for (std::size_t j = i + 1; j < destroyQueue.size(); ++j)
            {
                if (subtree.count(destroyQueue[j]))
                    destroyQueue[j] = nullptr;
            }
        }
        // Cleared only after the loop, so until then an object that was handled still counts as
        // queued, unless its entry was turned into null.
        destroyQueue.clear();
    }

    // Compares the registered table with the internal calls that the image's metadata declares, in
    // both directions and by count per class. An empty result means that the two agree.
    std::vector<std::string> APIManager::checkInternalCalls(MonoImage* image)
    {
        std::vector<std::string> problems;
        if (!image)
        {
            problems.push_back("no image");
            return problems;
        }
        std::map<std::string, int> registeredPerClass;
        std::unordered_set<std::string> registered;
        for (const InternalCalls::InternalCall* call = InternalCalls::begin(); call != InternalCalls::end(); ++call)
        {
            const std::string name = call->name;
            registered.insert(name);
            // The class part is what stands before "::". Repeats count here but not in the set, so
            // a name registered twice for one declared method still shows up, as 1 declared and 2
            // registered.
            ++registeredPerClass[name.substr(0, name.find("::"))];
        }

        std::map<std::string, int> declaredPerClass;
        std::unordered_set<std::string> bound;
        const MonoTableInfo* table = mono_image_get_table_info(image, MONO_TABLE_TYPEDEF);
        const int rows = table ? mono_table_info_get_rows(table) : 0;
        for (int row = 0; row < rows; ++row)
        {
            std::uint32_t columns[MONO_TYPEDEF_SIZE];
            mono_metadata_decode_row(table, row, columns, MONO_TYPEDEF_SIZE);
            const std::string name = mono_metadata_string_heap(image, columns[MONO_TYPEDEF_NAME]);
            const std::string space = mono_metadata_string_heap(image, columns[MONO_TYPEDEF_NAMESPACE]);
            MonoClass* managedClass = mono_class_from_name(image, space.c_str(), name.c_str());
            if (!managedClass)
                continue;
            const std::string className = space.empty() ? name : space + "." + name;
            void* iterator = nullptr;
            // Mono keeps its place in the iterator, which has to start as null for each class. A
            // null method ends the walk.
            while (MonoMethod* method = mono_class_get_methods(managedClass, &iterator))
            {
                std::uint32_t implFlags = 0;
                mono_method_get_flags(method, &implFlags);
                if (!(implFlags & internalCallFlag))
                    continue;
                ++declaredPerClass[className];
                // Mono binds the name with its parameter list first, then the bare name.
                const std::string bare = className + "::" + mono_method_get_name(method);
                char* parameters = mono_signature_get_desc(mono_method_signature(method), true);
                const std::string full = bare + "(" + (parameters ? parameters : "") + ")";
                if (parameters)
                    mono_free(parameters);
                // A bare name can serve several overloads. With only Play registered for Play(int)
                // and Play(string), both bind to it and neither is listed as missing, but the
                // count below still reports 2 declared and 1 registered.
                if (registered.count(full))
                    bound.insert(full);
                else if (registered.count(bare))
                    bound.insert(bare);
                else
                    problems.push_back("declared but not registered: " + full);
            }
        }
        for (const std::string& name : registered)
        {
            if (!bound.count(name))
                problems.push_back("registered but not declared: " + name);
        }
        for (const auto& [className, count] : registeredPerClass)
        {
            const int declared = declaredPerClass.count(className) ? declaredPerClass[className] : 0;
            if (declared != count)
                problems.push_back(className + ": " + std::to_string(declared) + " declared, " +
                                   std::to_string(count) + " registered");
        }
        // The loop above visits only classes with a registration, so classes that have none are
        // picked up here.
        for (const auto& [className, count] : declaredPerClass)
        {
            if (!registeredPerClass.count(className))
                problems.push_back(className + ": " + std::to_string(count) + " declared, 0 registered");
        }
        // The names come partly from an unordered set, whose order is not fixed; sorting makes two
        // runs comparable.
        std::sort(problems.begin(), problems.end());
        return problems;
    }
}
