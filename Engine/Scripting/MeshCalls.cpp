// Handlers of Mesh, SubMesh, MeshRenderer and RenderTexture.

#include "InternalCallTable.g.h"

#include <algorithm>
#include <cmath>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Texture.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/Hash.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/RenderTexture.h"
#include "Scripting/CallSupport.h"

namespace GX::InternalCalls
{
    namespace
    {
        // Meshes resolve as assets, renderers as components, and sub-meshes and render textures as
        // plain objects. The handlers test the result for null before they dereference it.
        Mesh* meshOf(MonoObject* self) { return assetAs<Mesh>(self); }
        SubMesh* subMeshOf(MonoObject* self) { return objectAs<SubMesh>(self); }
        MeshRenderer* rendererOf(MonoObject* self) { return componentAs<MeshRenderer>(self); }
        RenderTexture* renderTextureOf(MonoObject* self) { return objectAs<RenderTexture>(self); }

        // Takes the sub-mesh out of its mesh's list; it stays alive.
        void leaveParent(SubMesh* subMesh)
        {
            // A sub-mesh that belongs to no mesh has no list to leave, so the call does nothing
            // for it.
            Mesh* parent = subMesh->parent;
            if (!parent)
                return;
            auto& list = parent->subMeshes;
            // Only the first matching entry goes. The parent pointer is cleared below even when no
            // entry was found, so the link ends either way.
            auto it = std::find(list.begin(), list.end(), subMesh);
            if (it != list.end())
                list.erase(it);
            subMesh->parent = nullptr;
        }

        // Every mesh renderer of the scene.
        template <class Visit>
        void forEachRenderer(Visit visit)
        {
            // The dynamic_cast also accepts classes derived from MeshRenderer, and an object with
            // several renderers is visited once for each of them.
            for (GameObject* object : Engine::getSingleton()->getGameObjects())
                for (Component* component : object->getComponents())
                    if (auto* renderer = dynamic_cast<MeshRenderer*>(component))
                        visit(*renderer);
        }

        // The vertex list made `count` long; new vertices are zero with a white colour.
        void resizeVertices(SubMesh& subMesh, std::size_t count)
        {
            // The old length must be read before the resize, because it marks where the new
            // vertices begin. Growing from 3 to 5 whitens vertices 3 and 4; shrinking from 5 to 3
            // never enters the loop and drops the last two vertices with all their attributes.
            const std::size_t old = subMesh.vertices.size();
            subMesh.vertices.resize(count);
            for (std::size_t i = old; i < count; ++i)
                std::fill(std::begin(subMesh.vertices[i].color), std::end(subMesh.vertices[i].color), std::uint8_t(255));
        }

        // One attribute of every vertex as a managed array of N floats per element.
        template <int N, class Member>
        MonoArray* readAttribute(MonoObject* self, MonoClass* elementClass, Member member)
        {
            // N floats must be exactly the size of one elementClass value, since elements are
            // copied as raw bytes. A missing sub-mesh, domain or class gives null, while a
            // sub-mesh without vertices gives an empty array.
            SubMesh* subMesh = subMeshOf(self);
            if (!subMesh || !APIManager::domain || !elementClass)
                return nullptr;
            MonoArray* array = mono_array_new(APIManager::domain, elementClass, subMesh->vertices.size());
            for (std::size_t i = 0; i < subMesh->vertices.size(); ++i)
            {
                // The member pointer picks the attribute, so one loop serves positions, normals,
                // texture coordinates and the rest.
                const auto& value = subMesh->vertices[i].*member;
                std::memcpy(mono_array_addr_with_size(array, sizeof(float) * N, i), &value[0], sizeof(float) * N);
            }
            return array;
        }

        // The vertex count becomes the array's length, then element i goes into vertex i.
        template <int N, class Member>
        void writeAttribute(MonoObject* self, MonoArray* array, Member member)
        {
            // A null array leaves the sub-mesh as it was, but an empty one removes all its
            // vertices.
            SubMesh* subMesh = subMeshOf(self);
            if (!subMesh || !array)
                return;
            const std::size_t count = mono_array_length(array);
            // All attributes share one vertex list, so the last array written decides its length.
            // Writing 4 positions and then 3 normals leaves 3 vertices, and the fourth position is
            // lost. Arrays of equal length can be written in any order.
            resizeVertices(*subMesh, count);
            for (std::size_t i = 0; i < count; ++i)
            {
                auto& value = subMesh->vertices[i].*member;
                std::memcpy(&value[0], mono_array_addr_with_size(array, sizeof(float) * N, i), sizeof(float) * N);
            }
        }

        // A colour channel to its byte: times 255, truncated, kept in 0..255.
        std::uint8_t channelByte(float value)
        {
            const float scaled = value * 255.0f;
            // Written as a negated comparison so that NaN, which fails every comparison, also ends
            // up as 0.
            if (!(scaled > 0.0f))
                return 0;
            // The upper bound is tested before the cast because converting an out-of-range float
            // to a byte is undefined. For example 0.5 gives 127.5 and is stored as 127, while 1.2
            // gives 306 and is stored as 255.
            return scaled >= 255.0f ? std::uint8_t(255) : std::uint8_t(scaled);
        }
    }

    // A registered mesh "Runtime/Mesh/<uuid>" under the assets path, bound to the new twin.
    void meshCreate(MonoObject* self)
    {
        auto* mesh = new Mesh();
        mesh->location = Engine::getSingleton()->assetsPath;
        // The fresh UUID keeps the names of meshes made by scripts apart from each other.
        mesh->name = "Runtime/Mesh/" + generateUUID();
        mesh->load();
        // From here on scripts reach the mesh through this twin, and meshDestroy is the handler
        // that deletes it.
        mesh->setManagedObject(self);
    }

    std::int32_t meshGetSubMeshCount(MonoObject* self)
    {
        Mesh* mesh = meshOf(self);
        return mesh ? std::int32_t(mesh->subMeshes.size()) : 0;
    }

    MonoObject* meshGetSubMesh(MonoObject* self, std::int32_t index)
    {
        Mesh* mesh = meshOf(self);
        // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is
        // beyond any real list size.
        if (!mesh || std::uint32_t(index) >= mesh->subMeshes.size())
            return nullptr;
        return twinOf(mesh->subMeshes[std::size_t(index)]);
    }

    // Appends the sub-mesh, taking it from another mesh; one already here is refused.
    void meshAddSubMesh(MonoObject* self, MonoObject* subMeshTwin)
    {
        Mesh* mesh = meshOf(self);
        SubMesh* subMesh = subMeshOf(subMeshTwin);
        if (!mesh || !subMesh)
            return;
        // Checked before anything is changed, so a refused call leaves the list and its order
        // untouched.
        if (std::find(mesh->subMeshes.begin(), mesh->subMeshes.end(), subMesh) != mesh->subMeshes.end())
        {
            Debug::log("Mesh.AddSubMesh: the sub-mesh is already in this mesh", Debug::Warning, true);
            return;
        }
        // Has to come before the add, because leaveParent works from the current parent pointer
        // and then clears it. Without this step the old mesh would go on listing a sub-mesh that
        // now belongs to another one.
        leaveParent(subMesh);
        mesh->addSubMesh(subMesh);
    }

    // Takes the first entry of that sub-mesh out (it is not destroyed).
    void meshRemoveSubMesh(MonoObject* self, MonoObject* subMeshTwin)
    {
        Mesh* mesh = meshOf(self);
        SubMesh* subMesh = subMeshOf(subMeshTwin);
        if (!mesh || !subMesh)
            return;
        // The search goes through this mesh's own list, so a sub-mesh that belongs to a different
        // mesh is left alone.
        auto it = std::find(mesh->subMeshes.begin(), mesh->subMeshes.end(), subMesh);
        if (it == mesh->subMeshes.end())
            return;
        mesh->subMeshes.erase(it);
        // Clearing the pointer keeps subMeshGetParent from naming a mesh that has let the sub-mesh
        // go, and makes a later leaveParent do nothing.
        subMesh->parent = nullptr;
    }

    void meshRemoveSubMeshAt(MonoObject* self, std::int32_t index)
    {
        Mesh* mesh = meshOf(self);
        if (!mesh || std::uint32_t(index) >= mesh->subMeshes.size())
            return;
        // The pointer is taken before the erase, because afterwards the same index names the next
        // sub-mesh or lies past the end.
        SubMesh* subMesh = mesh->subMeshes[std::size_t(index)];
        mesh->subMeshes.erase(mesh->subMeshes.begin() + index);
        subMesh->parent = nullptr;
    }

    void meshRecalculateBounds(MonoObject* self)
    {
        if (Mesh* mesh = meshOf(self))
            mesh->recalculateBounds();
    }

    // Every sub-mesh's buffers made again from its arrays, then the bounds.
    void meshCommit(MonoObject* self)
    {
        // The array setters change only the native vertex and index lists. A script fills the
        // arrays first and commits once at the end.
        Mesh* mesh = meshOf(self);
        if (!mesh)
            return;
        for (SubMesh* subMesh : mesh->subMeshes)
            subMesh->commit();
        // Done once after the loop, so that the bounds are worked out a single time for the whole
        // mesh.
        mesh->recalculateBounds();
    }

    // Deletes the mesh with its sub-meshes; renderers drawing it are left without a mesh.
    // Built-in (persistent) meshes are kept.
    void meshDestroy(MonoObject* self)
    {
        Mesh* mesh = meshOf(self);
        if (!mesh)
            return;
        // Tested before any renderer is touched, so a refused call has no effect on the scene.
        if (mesh->persistent)
        {
            Debug::log("[" + mesh->getKey() + "] Mesh.Destroy: a built-in mesh is not destroyed", Debug::Warning, true);
            return;
        }
        // Renderers hold a plain pointer to the mesh, so they must let go of it before the delete
        // or they would keep a dangling one. The false argument leaves out the material reload
        // that meshRendererSetMesh asks for with true.
        forEachRenderer([mesh](MeshRenderer& renderer) {
            if (renderer.getMesh() == mesh)
                renderer.setMesh(nullptr, false);
        });
        delete mesh;
    }

    // A sub-mesh of no mesh, bound to the new twin.
    void subMeshCreate(MonoObject* self)
    {
        auto* subMesh = new SubMesh();
        // Data that a script sets later reaches the GPU buffers through subMeshCommit or the
        // commit of the owning mesh.
        subMesh->createBuffers();
        subMesh->setManagedObject(self);
    }

    MonoObject* subMeshGetParent(MonoObject* self)
    {
        SubMesh* subMesh = subMeshOf(self);
        return subMesh ? twinOf(subMesh->parent) : nullptr;
    }

    MonoArray* subMeshGetIndices(MonoObject* self)
    {
        SubMesh* subMesh = subMeshOf(self);
        if (!subMesh || !APIManager::domain)
            return nullptr;
        // The index bits are copied unchanged into signed 32-bit elements, so the managed array
        // has the same length and order as the native list.
        MonoArray* array = mono_array_new(APIManager::domain, mono_get_int32_class(), subMesh->indices.size());
        // An empty array has no element 0 whose address could be taken, so the copy is skipped.
        if (!subMesh->indices.empty())
            std::memcpy(mono_array_addr_with_size(array, 4, 0), subMesh->indices.data(), subMesh->indices.size() * 4);
        return array;
    }

    void subMeshSetIndices(MonoObject* self, MonoArray* indices)
    {
        SubMesh* subMesh = subMeshOf(self);
        if (!subMesh || !indices)
            return;
        // The list takes the length of the managed array before the bytes are copied in. An empty
        // array therefore clears the indices, while a null one was turned away above.
        subMesh->indices.assign(mono_array_length(indices), 0u);
        if (!subMesh->indices.empty())
            std::memcpy(subMesh->indices.data(), mono_array_addr_with_size(indices, 4, 0), subMesh->indices.size() * 4);
    }

    MonoArray* subMeshGetVertices(MonoObject* self)
    {
        // The template argument 3 matches the three floats of a Vector3; the two must change
        // together. The same holds for 2 with Vector2 and 4 with Vector4 in the accessors below.
        return readAttribute<3>(self, APIManager::classes.Vector3, &MeshVertex::position);
    }
    // Like the other attribute setters, this one also sets the vertex count for the whole
    // sub-mesh.
    void subMeshSetVertices(MonoObject* self, MonoArray* values) { writeAttribute<3>(self, values, &MeshVertex::position); }
    MonoArray* subMeshGetNormals(MonoObject* self)
    {
        return readAttribute<3>(self, APIManager::classes.Vector3, &MeshVertex::normal);
    }
    void subMeshSetNormals(MonoObject* self, MonoArray* values) { writeAttribute<3>(self, values, &MeshVertex::normal); }
    MonoArray* subMeshGetTangents(MonoObject* self)
    {
        return readAttribute<3>(self, APIManager::classes.Vector3, &MeshVertex::tangent);
    }
    void subMeshSetTangents(MonoObject* self, MonoArray* values) { writeAttribute<3>(self, values, &MeshVertex::tangent); }
    MonoArray* subMeshGetBitangents(MonoObject* self)
    {
        return readAttribute<3>(self, APIManager::classes.Vector3, &MeshVertex::bitangent);
    }
    void subMeshSetBitangents(MonoObject* self, MonoArray* values)
    {
        writeAttribute<3>(self, values, &MeshVertex::bitangent);
    }
    MonoArray* subMeshGetTexcoords0(MonoObject* self)
    {
        return readAttribute<2>(self, APIManager::classes.Vector2, &MeshVertex::texcoord0);
    }
    void subMeshSetTexcoords0(MonoObject* self, MonoArray* values)
    {
        writeAttribute<2>(self, values, &MeshVertex::texcoord0);
    }
    MonoArray* subMeshGetTexcoords1(MonoObject* self)
    {
        return readAttribute<2>(self, APIManager::classes.Vector2, &MeshVertex::texcoord1);
    }
    void subMeshSetTexcoords1(MonoObject* self, MonoArray* values)
    {
        writeAttribute<2>(self, values, &MeshVertex::texcoord1);
    }
    MonoArray* subMeshGetBlendWeights(MonoObject* self)
    {
        return readAttribute<4>(self, APIManager::classes.Vector4, &MeshVertex::blendWeights);
    }
    void subMeshSetBlendWeights(MonoObject* self, MonoArray* values)
    {
        writeAttribute<4>(self, values, &MeshVertex::blendWeights);
    }
    MonoArray* subMeshGetBlendIndices(MonoObject* self)
    {
        // The four indices travel in a Vector4 as float-sized values, copied without any
        // conversion.
        return readAttribute<4>(self, APIManager::classes.Vector4, &MeshVertex::blendIndices);
    }
    void subMeshSetBlendIndices(MonoObject* self, MonoArray* values)
    {
        writeAttribute<4>(self, values, &MeshVertex::blendIndices);
    }

    // Each byte times 1/255.
    MonoArray* subMeshGetColors(MonoObject* self)
    {
        // Colours are stored as bytes but handed out as floats, so they need a converting loop and
        // cannot go through readAttribute.
        SubMesh* subMesh = subMeshOf(self);
        if (!subMesh || !APIManager::domain || !APIManager::classes.Color)
            return nullptr;
        MonoArray* array = mono_array_new(APIManager::domain, APIManager::classes.Color, subMesh->vertices.size());
        for (std::size_t i = 0; i < subMesh->vertices.size(); ++i)
        {
            float value[4];
            for (int c = 0; c < 4; ++c)
                value[c] = float(subMesh->vertices[i].color[c]) * 0.003921569f;
            std::memcpy(mono_array_addr_with_size(array, sizeof(value), i), value, sizeof(value));
        }
        return array;
    }

    // Each channel times 255, truncated and clamped to 0..255.
    void subMeshSetColors(MonoObject* self, MonoArray* values)
    {
        SubMesh* subMesh = subMeshOf(self);
        if (!subMesh || !values)
            return;
        const std::size_t count = mono_array_length(values);
        // As with the other setters, the array's length becomes the vertex count. The white given
        // to new vertices is overwritten by the loop below.
        resizeVertices(*subMesh, count);
        for (std::size_t i = 0; i < count; ++i)
        {
            float value[4];
            std::memcpy(value, mono_array_addr_with_size(values, sizeof(value), i), sizeof(value));
            // The colour (1, 0.5, 0, 2) is stored as 255, 127, 0, 255.
            for (int c = 0; c < 4; ++c)
                subMesh->vertices[i].color[c] = channelByte(value[c]);
        }
    }

    // GPU buffers made again from the arrays (the parent's bounds stay).
    void subMeshCommit(MonoObject* self)
    {
        // After moving vertices, a script also needs meshRecalculateBounds, or meshCommit in place
        // of this call, to bring the bounds up to date.
        if (SubMesh* subMesh = subMeshOf(self))
            subMesh->commit();
    }

    // Deletes a sub-mesh (leaving its mesh first) or a render texture (its cameras back to the screen).
    void objectDestroy(MonoObject* self)
    {
        auto* object = objectAs<Object>(self);
        if (!object)
            return;
        // The mesh lists its sub-meshes by plain pointer, so the entry must go before the delete;
        // otherwise the next meshCommit would call into freed memory.
        if (auto* subMesh = dynamic_cast<SubMesh*>(object))
            leaveParent(subMesh);
        delete object;
    }

    std::int32_t meshRendererGetMaterialsCount(MonoObject* self)
    {
        MeshRenderer* renderer = rendererOf(self);
        // Counts the shared material slots, which are also the valid index range of
        // meshRendererGetSharedMaterial.
        return renderer ? std::int32_t(renderer->getSharedMaterials().size()) : 0;
    }

    // The renderer's own copy of the shared material, made on first use.
    MonoObject* meshRendererGetMaterial(MonoObject* self, std::int32_t index)
    {
        MeshRenderer* renderer = rendererOf(self);
        return renderer ? twinOf(renderer->getMaterial(index)) : nullptr;
    }

    MonoObject* meshRendererGetSharedMaterial(MonoObject* self, std::int32_t index)
    {
        MeshRenderer* renderer = rendererOf(self);
        // No copy is made here, unlike in meshRendererGetMaterial, so a change made through the
        // result shows wherever that material is used.
        if (!renderer || std::uint32_t(index) >= renderer->getSharedMaterials().size())
            return nullptr;
        return twinOf(renderer->getSharedMaterials()[std::size_t(index)]);
    }

    // The shared material of the slot; its instance copy is deleted so the next GetMaterial copies anew.
    void meshRendererSetSharedMaterial(MonoObject* self, std::int32_t index, MonoObject* material)
    {
        MeshRenderer* renderer = rendererOf(self);
        // A null material argument is ignored and the slot keeps what it had.
        if (!renderer || !material)
            return;
        Material* native = assetAs<Material>(material);
        const auto i = std::uint32_t(index);
        renderer->setSharedMaterial(i, native);
        renderer->dropMaterial(i);
    }

    MonoObject* meshRendererGetMesh(MonoObject* self)
    {
        MeshRenderer* renderer = rendererOf(self);
        return renderer ? twinOf(renderer->getMesh()) : nullptr;
    }

    // Sets the mesh and reloads its materials; null leaves the renderer without a mesh.
    void meshRendererSetMesh(MonoObject* self, MonoObject* mesh)
    {
        // The true argument asks for the material reload, which meshDestroy leaves out when it
        // detaches a renderer.
        if (MeshRenderer* renderer = rendererOf(self))
            renderer->setMesh(meshOf(mesh), true);
    }

    // BGRA8 with depth unless colorOnly; bound even when creation failed.
    void renderTextureCreate(MonoObject* self, std::int32_t width, std::int32_t height, std::int32_t colorOnly)
    {
        auto* target = new RenderTexture(width, height, colorOnly != 0, gfx::TextureFormat::BGRA8);
        // Since nothing is reported back here, a script has to ask renderTextureIsValid whether
        // the target can be used.
        target->setManagedObject(self);
    }

    // Only for positive sizes, colorOnly 0 or 1 and format 0 (BGRA8) or 1 (RGBA16F); false when not made.
    MonoBoolean renderTextureCreateFormat(MonoObject* self, std::int32_t width, std::int32_t height,
                                          std::int32_t colorOnly, std::int32_t format)
    {
        // The unsigned casts reject negative numbers too: a format of -1 becomes 4294967295 and
        // fails the test. Nothing has been allocated yet at this point.
        if (width <= 0 || height <= 0 || std::uint32_t(colorOnly) > 1u || std::uint32_t(format) > 1u)
            return false;
        auto* target = new RenderTexture(width, height, colorOnly != 0,
                                         format == 1 ? gfx::TextureFormat::RGBA16F : gfx::TextureFormat::BGRA8);
        // A failed target is deleted before it is bound, so the twin never points at it.
        if (!target->isValid())
        {
            delete target;
            return false;
        }
        target->setManagedObject(self);
        return true;
    }

    std::int32_t renderTextureGetColorFormat(MonoObject* self)
    {
        RenderTexture* target = renderTextureOf(self);
        // The numbers are those renderTextureCreateFormat accepts. A twin without a target answers
        // 0, the same as BGRA8.
        return target && target->colorFormat == gfx::TextureFormat::RGBA16F ? 1 : 0;
    }

    MonoBoolean renderTextureIsValid(MonoObject* self)
    {
        RenderTexture* target = renderTextureOf(self);
        return target && target->isValid();
    }

    MonoObject* renderTextureGetColorTexture(MonoObject* self)
    {
        RenderTexture* target = renderTextureOf(self);
        return target ? twinOf(target->colorTexture) : nullptr;
    }

    MonoObject* renderTextureGetDepthTexture(MonoObject* self)
    {
        RenderTexture* target = renderTextureOf(self);
        return target ? twinOf(target->depthTexture) : nullptr;
    }

    std::int32_t renderTextureGetWidth(MonoObject* self)
    {
        RenderTexture* target = renderTextureOf(self);
        return target ? target->width : 0;
    }

    std::int32_t renderTextureGetHeight(MonoObject* self)
    {
        RenderTexture* target = renderTextureOf(self);
        return target ? target->height : 0;
    }

    void renderTextureReset(MonoObject* self, std::int32_t width, std::int32_t height)
    {
        // The native object stays the same one, so its twin remains bound across the reset.
        if (RenderTexture* target = renderTextureOf(self))
            target->reset(width, height);
    }
}
