/*
 * Supplies the engine's own definitions of the Assimp functions it calls, so it links without the
 * library and reaches it by symbol name at run time. A call such as reading a file goes from the
 * forwarding definition through a typed lookup to one shared lazy library object, then on to the
 * address found there. Importers and exporters record in their implementation pointer whether the
 * library built them, and their other members test that pointer first. Scene, node and material
 * constructors have no such fallback and end the process, so opening the library has to be tried
 * before a scene is built by hand.
 */
#include "Import/ModelLibrary.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <platform/SharedLibrary.h>

#include <cstdlib>
#include <string>

#include "Core/Debug.h"

// Every Assimp function the engine calls, as (entry, the library's symbol).
// Members are called as functions taking the object first (after the result's
// address for a class result), as the platform's C++ ABI passes them.
#define NORVA_MODEL_ENTRIES(X)                                                                                      \
    X(ImporterConstruct, "_ZN6Assimp8ImporterC1Ev")                                                                 \
    X(ImporterDestruct, "_ZN6Assimp8ImporterD1Ev")                                                                  \
    X(ImporterReadFile, "_ZN6Assimp8Importer8ReadFileEPKcj")                                                        \
    X(ImporterReadFileFromMemory, "_ZN6Assimp8Importer18ReadFileFromMemoryEPKvmjPKc")                               \
    X(ImporterSetProgressHandler, "_ZN6Assimp8Importer18SetProgressHandlerEPNS_15ProgressHandlerE")                 \
    X(ImporterSetPropertyInteger, "_ZN6Assimp8Importer18SetPropertyIntegerEPKci")                                   \
    X(ImporterSetPropertyFloat, "_ZN6Assimp8Importer16SetPropertyFloatEPKcf")                                       \
    X(ImporterGetErrorString, "_ZNK6Assimp8Importer14GetErrorStringEv")                                             \
    X(ImporterGetScene, "_ZNK6Assimp8Importer8GetSceneEv")                                                          \
    X(ExporterConstruct, "_ZN6Assimp8ExporterC1Ev")                                                                 \
    X(ExporterDestruct, "_ZN6Assimp8ExporterD1Ev")                                                                  \
    X(ExporterExport, "_ZN6Assimp8Exporter6ExportEPK7aiScenePKcS5_jPKNS_16ExportPropertiesE")                       \
    X(HeapDelete, "_ZN6Assimp6Intern22AllocateFromAssimpHeapdlEPv")                                                 \
    X(SceneConstruct, "_ZN7aiSceneC1Ev")                                                                            \
    X(SceneDestruct, "_ZN7aiSceneD1Ev")                                                                             \
    X(NodeConstruct, "_ZN6aiNodeC1Ev")                                                                              \
    X(NodeConstructNamed, "_ZN6aiNodeC1ERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE")                    \
    X(NodeAddChildren, "_ZN6aiNode11addChildrenEjPPS_")                                                             \
    X(MaterialConstruct, "_ZN10aiMaterialC1Ev")                                                                     \
    X(MaterialGetName, "_ZNK10aiMaterial7GetNameEv")                                                                \
    X(GetMaterialTexture, "aiGetMaterialTexture")

namespace GX
{
    namespace
    {
        // Positions in the symbol table. Both are expanded from the one list, so they cannot drift
        // apart: ImporterReadFile is the third pair, which makes entryImporterReadFile 2 and
        // entrySymbols[2] its symbol. entryCount comes last and so equals the length of the list.
        enum Entry
        {
#define NORVA_MODEL_INDEX(name, symbol) entry##name,
            NORVA_MODEL_ENTRIES(NORVA_MODEL_INDEX)
#undef NORVA_MODEL_INDEX
                entryCount
        };

        // Sized by entryCount and filled in list order. A symbol must name exactly the overload
        // that its call site casts to, since the mangled name is the only place where the
        // parameter types are spelled out.
        const char* const entrySymbols[entryCount] = {
#define NORVA_MODEL_SYMBOL(name, symbol) symbol,
            NORVA_MODEL_ENTRIES(NORVA_MODEL_SYMBOL)
#undef NORVA_MODEL_SYMBOL
        };

        // Never destroyed: objects torn down at exit may still call the library.
        platform::LazyLibrary& library()
        {
            // The function-local static is built once, on the first call, even when several
            // threads arrive together. Holding a reference to a heap object means no destructor is
            // registered for exit.
            static platform::LazyLibrary& lazy = *new platform::LazyLibrary(
                ModelLibrary::defaultName, entrySymbols, entryCount,
                {nullptr, nullptr, [](const std::string& reason) {
                     Debug::log("Model library unavailable (" + reason + "): models can be neither imported nor exported",
                                Debug::Error, true);
                 }});
            return lazy;
        }

        // The library's function for `entry` as a `Function`, opening the library on first use; null without it.
        template <typename Function>
        Function entryPoint(Entry entry)
        {
            // The cast is unchecked: a Function that differs from the real signature still
            // compiles and then passes arguments wrongly. Members need the object pointer as an
            // explicit first parameter.
            return reinterpret_cast<Function>(library().entry(entry));
        }

        // Why the library is not there, for the importer's error text.
        const char* unavailableText()
        {
            // Keeps the characters alive after the return, one buffer per thread. The pointer
            // handed out holds until the same thread asks again, so a caller that needs the text
            // longer must copy it.
            static thread_local std::string text;
            const std::string reason = library().failure();
            text = reason.empty() ? "Model library unavailable" : "Model library unavailable (" + reason + ")";
            return text.c_str();
        }
    }

    // Initialized from a literal, hence already set when a static object elsewhere triggers the
    // first lookup during start-up. The name asks for one major version, whose class layouts and
    // mangled symbols must match the Assimp headers compiled in here.
    const char* const ModelLibrary::defaultName = "libassimp.so.5";

    bool ModelLibrary::ensureOpen() { return library().ensureOpen(); }

    // Acts on the one object behind all the forwarding definitions, so its effect is not limited
    // to the caller's own importers.
    bool ModelLibrary::reopen(const std::string& name) { return library().reopen(name); }
}

// The forwarding definitions. An importer or exporter made without the
// library keeps no implementation and fails every call; the scene, node and
// material constructors have no such state and need the library (export
// checks for it first).
namespace Assimp
{
    // The pointer is cleared first and the library's constructor then runs on the same storage and
    // sets it. Non-null afterwards therefore means that the library was there and built this
    // object.
    Importer::Importer() : pimpl(nullptr)
    {
        if (const auto call = GX::entryPoint<void (*)(Importer*)>(GX::entryImporterConstruct))
            call(this);
    }

    Importer::~Importer()
    {
        // A non-null pointer proves the library was found at construction, which is why the entry
        // is called here without a null test of its own. An importer that was never built has
        // nothing to release.
        if (pimpl)
            GX::entryPoint<void (*)(Importer*)>(GX::entryImporterDestruct)(this);
    }

    const aiScene* Importer::ReadFile(const char* file, unsigned int flags)
    {
        // Null without an implementation looks the same to the caller as a file that could not be
        // read; GetErrorString then tells the two apart. A scene that is returned stays owned by
        // the importer.
        return pimpl ? GX::entryPoint<const aiScene* (*)(Importer*, const char*, unsigned int)>(
                           GX::entryImporterReadFile)(this, file, flags)
                     : nullptr;
    }

    const aiScene* Importer::ReadFileFromMemory(const void* buffer, size_t length, unsigned int flags,
                                                const char* hint)
    {
        // The length is the "m" (unsigned long) in the mangled symbol, so this entry fits
        // platforms where size_t is that type.
        return pimpl ? GX::entryPoint<const aiScene* (*)(Importer*, const void*, size_t, unsigned int, const char*)>(
                           GX::entryImporterReadFileFromMemory)(this, buffer, length, flags, hint)
                     : nullptr;
    }

    void Importer::SetProgressHandler(ProgressHandler* handler)
    {
        if (pimpl)
            GX::entryPoint<void (*)(Importer*, ProgressHandler*)>(GX::entryImporterSetProgressHandler)(this, handler);
    }

    bool Importer::SetPropertyInteger(const char* name, int value)
    {
        // Assimp returns true when the property already had a value, not when setting it worked.
        // False is thus the normal answer for a first setting as well as the answer without the
        // library.
        return pimpl && GX::entryPoint<bool (*)(Importer*, const char*, int)>(GX::entryImporterSetPropertyInteger)(
                            this, name, value);
    }

    bool Importer::SetPropertyFloat(const char* name, ai_real value)
    {
        // The symbol ends in "f", so ai_real has to be float; a double-precision Assimp
        // configuration would need another symbol.
        return pimpl && GX::entryPoint<bool (*)(Importer*, const char*, ai_real)>(GX::entryImporterSetPropertyFloat)(
                            this, name, value);
    }

    const char* Importer::GetErrorString() const
    {
        // Without an implementation the text gives the reason the library failed to open, so code
        // that logs this after a null scene needs no special case.
        return pimpl ? GX::entryPoint<const char* (*)(const Importer*)>(GX::entryImporterGetErrorString)(this)
                     : GX::unavailableText();
    }

    const aiScene* Importer::GetScene() const
    {
        return pimpl ? GX::entryPoint<const aiScene* (*)(const Importer*)>(GX::entryImporterGetScene)(this) : nullptr;
    }

    Exporter::Exporter() : pimpl(nullptr)
    {
        if (const auto call = GX::entryPoint<void (*)(Exporter*)>(GX::entryExporterConstruct))
            call(this);
    }

    Exporter::~Exporter()
    {
        if (pimpl)
            GX::entryPoint<void (*)(Exporter*)>(GX::entryExporterDestruct)(this);
    }

    aiReturn Exporter::Export(const aiScene* scene, const char* format, const char* path, unsigned int preprocessing,
                              const ExportProperties* properties)
    {
        using Call = aiReturn (*)(Exporter*, const aiScene*, const char*, const char*, unsigned int,
                                  const ExportProperties*);
        // The failure value is the one Assimp itself uses for an export that went wrong, so
        // callers have a single result to test.
        return pimpl ? GX::entryPoint<Call>(GX::entryExporterExport)(this, scene, format, path, preprocessing, properties)
                     : aiReturn_FAILURE;
    }

    void Intern::AllocateFromAssimpHeap::operator delete(void* data)
    {
        // Objects deriving from this Assimp base are released by the library's own operator
        // delete, which keeps allocation and release on the same side. The global operator takes
        // over only when the entry cannot be found.
        if (const auto call = GX::entryPoint<void (*)(void*)>(GX::entryHeapDelete))
            call(data);
        else
            ::operator delete(data);
    }
}

namespace
{
    // The library's constructor or member for a type that cannot do without it.
    template <typename Function>
    Function required(GX::Entry entry)
    {
        const auto call = GX::entryPoint<Function>(entry);
        // A constructor has no result through which to report failure, and carrying on would leave
        // an object whose fields were never set up. Ending the process here keeps such an object
        // from reaching an export.
        if (!call)
        {
            // Logged before the abort, because std::abort neither unwinds the stack nor runs exit
            // handlers that could report the reason later.
            GX::Debug::log(std::string(GX::unavailableText()) + ": a model scene was built without it", GX::Debug::Error,
                           true);
            std::abort();
        }
        return call;
    }
}

aiScene::aiScene() { required<void (*)(aiScene*)>(GX::entrySceneConstruct)(this); }

aiScene::~aiScene()
{
    // Unlike the constructor this tolerates a missing entry and skips the call, so tearing down a
    // scene does not end the process. The library's destructor frees the meshes, materials and
    // nodes that the scene owns.
    if (const auto call = GX::entryPoint<void (*)(aiScene*)>(GX::entrySceneDestruct))
        call(this);
}

aiNode::aiNode() { required<void (*)(aiNode*)>(GX::entryNodeConstruct)(this); }

aiNode::aiNode(const std::string& name)
{
    // The string crosses the library boundary by reference, so both sides must share its layout;
    // the symbol names the __cxx11 string of libstdc++.
    required<void (*)(aiNode*, const std::string&)>(GX::entryNodeConstructNamed)(this, name);
}

void aiNode::addChildren(unsigned int count, aiNode** children)
{
    // Assimp copies the pointers into the node's own child array and sets their parent. The caller
    // keeps the array it passed, while the nodes now belong to this one.
    required<void (*)(aiNode*, unsigned int, aiNode**)>(GX::entryNodeAddChildren)(this, count, children);
}

aiMaterial::aiMaterial() { required<void (*)(aiMaterial*)>(GX::entryMaterialConstruct)(this); }

aiString aiMaterial::GetName() const
{
    // The name comes back as a class result. Declaring the pointer type with an aiString return
    // makes the compiler pass the hidden result address ahead of the object.
    const auto call = GX::entryPoint<aiString (*)(const aiMaterial*)>(GX::entryMaterialGetName);
    return call ? call(this) : aiString();
}

extern "C" aiReturn aiGetMaterialTexture(const aiMaterial* material, aiTextureType type, unsigned int index,
                                         aiString* path, aiTextureMapping* mapping, unsigned int* uvIndex,
                                         ai_real* blend, aiTextureOp* op, aiTextureMapMode* mapMode,
                                         unsigned int* flags)
{
    // Taking the type from the function's own declaration keeps the cast in step with the Assimp
    // header. The symbol is unmangled because the function has C linkage.
    const auto call = GX::entryPoint<decltype(&aiGetMaterialTexture)>(GX::entryGetMaterialTexture);
    // Failure is also Assimp's answer for a texture slot that does not exist, so without the
    // library a material reads as untextured and the output arguments stay untouched.
    return call ? call(material, type, index, path, mapping, uvIndex, blend, op, mapMode, flags) : aiReturn_FAILURE;
}
