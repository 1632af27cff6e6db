/*
 * Fills the software occlusion buffer on the CPU with the triangles of objects that may hide
 * others. One pass clears the buffer, walks the engine's game objects, drops those that fail the
 * occluder test, the optional plane test or the distance test, then moves the vertices of the rest
 * to clip space and rasterises them. The clip-space vertices live in lists on the mesh renderer,
 * so their storage is reused from pass to pass. Because of those shared lists and the one shared
 * buffer, a new pass overwrites what the previous one left.
 */
#include "Renderer/OcclusionCulling.h"

#include <algorithm>
#include <cstring>

#include <occlusion/MaskedOcclusion.h>

#include "Assets/Mesh.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"

namespace GX::OcclusionCulling
{
    namespace
    {
        // The planes must face inwards and have unit normals for the radius to count in world
        // units. A centre 3 units behind a plane passes with radius 3 and fails with radius 2.9.
        bool sphereInside(const FrustumPlanes& planes, const glm::vec3& centre, float radius)
        {
            for (const glm::vec4& plane : planes)
                if (glm::dot(glm::vec3(plane), centre) + plane.w < -radius)
                    return false;
            return true;
        }
    }

    MeshRenderer* occluderOf(GameObject* object)
    {
        if (!object || !object->getEnabled() || !object->getActive() || !object->getOcclusionStatic())
            return nullptr;
        auto* renderer = object->getComponent<MeshRenderer>("MeshRenderer");
        if (!renderer || !renderer->getEnabled() || renderer->skinRoot || renderer->isSkinned() ||
            renderer->isTransparent() || !renderer->getMesh())
            return nullptr;
        return renderer;
    }

    int rasterizeOccluders(const glm::mat4& view, const glm::mat4& projection, const FrustumPlanes* frustumPlanes,
                           float maxDistance)
    {
        occlusion::MaskedOcclusion* buffer = Renderer::occlusionBuffer.get();
        if (!buffer)
            return 0;
        // Cleared before the object loop, so a scene without occluders leaves an empty buffer
        // rather than the last camera's depths.
        buffer->clearBuffer();
        const glm::mat4 viewProjection = projection * view;
        // The translation column of the inverse view matrix is the camera's world position.
        const glm::vec3 eye = glm::vec3(glm::inverse(view)[3]);
        int rasterised = 0;

        for (GameObject* object : Engine::getSingleton()->getGameObjects())
        {
            MeshRenderer* renderer = occluderOf(object);
            if (!renderer)
                continue;
            Transform* transform = object->getTransform();
            if (!transform)
                continue;
            const glm::vec3 position = transform->getPosition();
            if (frustumPlanes)
            {
                const AxisAlignedBox bounds = renderer->getBounds(true);
                const glm::vec3 half = bounds.isFinite() ? bounds.getHalfSize() : glm::vec3(0.0f);
                // The sphere sits on the transform's position, not on the box's centre. The factor
                // exceeds the square root of 3, which would just reach the corners of a box
                // centred there; half sizes (1, 2, 3) give 6.6. Bounds that are not finite leave a
                // radius of 0, a plain point test.
                const float radius = 2.2f * std::max({half.x, half.y, half.z});
                if (!sphereInside(*frustumPlanes, position, radius))
                    continue;
            }
            if (glm::length(position - eye) > maxDistance)
                continue;

            const glm::mat4 clip = viewProjection * transform->getTransformMatrix();
            Mesh* mesh = renderer->getMesh();
            const std::size_t subMeshCount = mesh->subMeshes.size();
            renderer->readyClipVertices();
            // The lists may have been made for fewer sub-meshes; indexing below needs one entry
            // per sub-mesh.
            if (renderer->clipVertices.size() < subMeshCount)
                renderer->clipVertices.resize(subMeshCount);
            if (renderer->clipVertexFlags.size() < subMeshCount)
                renderer->clipVertexFlags.resize(subMeshCount);
            bool drew = false;
            for (std::size_t i = 0; i < subMeshCount; ++i)
            {
                SubMesh* subMesh = mesh->subMeshes[i];
                if (!subMesh || subMesh->vertices.empty())
                    continue;
                std::vector<glm::vec4>& out = renderer->clipVertices[i];
                out.resize(subMesh->vertices.size());
                const std::vector<std::uint32_t>* indices = &subMesh->indices;
                if (!subMesh->lodIndices.empty())
                {
                    // With levels of detail the last list is drawn. Just the vertices it names are
                    // transformed, once each thanks to the flags; the other entries keep old
                    // values, which no triangle of this list reads.
                    indices = &subMesh->lodIndices.back();
                    std::vector<bool>& done = renderer->clipVertexFlags[i];
                    done.assign(subMesh->vertices.size(), false);
                    for (std::uint32_t index : *indices)
                        if (index < out.size() && !done[index])
                        {
                            out[index] = clip * glm::vec4(subMesh->vertices[index].position, 1.0f);
                            done[index] = true;
                        }
                }
                else
                {
                    for (std::size_t v = 0; v < out.size(); ++v)
                        out[v] = clip * glm::vec4(subMesh->vertices[v].position, 1.0f);
                }
                const std::size_t triangles = indices->size() / 3;
                if (triangles == 0)
                    continue;
                buffer->renderTriangles(out.data(), out.size(), indices->data(), triangles, nullptr,
                                        occlusion::BackfaceWinding::CW, occlusion::ClipAll,
                                        occlusion::VertexLayout::clipSpace());
                drew = true;
            }
            // Counts objects, so a mesh with three drawn sub-meshes adds one.
            if (drew)
                ++rasterised;
        }
        return rasterised;
    }
}
