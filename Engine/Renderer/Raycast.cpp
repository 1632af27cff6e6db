/*
 * Casts a ray through the scene and returns its hits nearest first, at most one per object, batch,
 * CSG sub-mesh or billboard record. The cast first gathers candidates that pass the filters for
 * their kind and whose bounding box the ray crosses, then hands each to a triangle test. Those
 * tests work on world-space triangles, share intersectRayTriangle and keep the closest hit in the
 * SceneRaycastHit passed to them. Billboards skip the candidate stage and are tested straight from
 * the renderer's records. Distances count multiples of the direction's length, which keeps them
 * comparable within one cast.
 */
#include "Renderer/Raycast.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "Assets/Material.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"

namespace GX
{
    // Supplies the CSG sub-meshes to test. It starts empty, and calling an empty std::function
    // throws, so cast checks it before the call.
    std::function<std::vector<RaycastCsgSubMesh*>()> Raycast::csgSubMeshes;

    namespace
    {
        bool layerAdmitted(std::int32_t layer, std::uint32_t mask)
        {
            // The range check comes first because shifting a 32-bit value by a negative amount or
            // by 32 or more is undefined. Layer 3 with mask 8 passes, since 8 >> 3 leaves bit 0
            // set; layer 32 fails for every mask.
            return layer >= 0 && layer < 32 && ((mask >> std::uint32_t(layer)) & 1u) != 0;
        }

        glm::vec3 faceNormal(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2)
        {
            // Deliberately not unit length: the result is twice the triangle's area long and
            // points to the side from which p0, p1, p2 run counter-clockwise. Hits carry it in
            // this form, so code that needs a unit normal must normalize it. A degenerate triangle
            // gives a zero vector, which intersectRayTriangle rejects.
            return glm::cross(p1 - p0, p2 - p0);
        }

        // Keeps a bad index from reading past the vertex array. It reads t, t + 1 and t + 2
        // unchecked, so the caller's loop condition must guarantee that all three exist.
        bool validTriangle(const std::vector<std::uint32_t>& indices, std::size_t t, std::size_t vertexCount)
        {
            return indices[t] < vertexCount && indices[t + 1] < vertexCount && indices[t + 2] < vertexCount;
        }

        // One entry that survived the cheap tests, holding pointers it does not own. Exactly one
        // of the last four is set and selects the triangle test; object is set only for mesh
        // renderers and terrain. cast fills it by position, so reordering the fields breaks those
        // initializers.
        struct Candidate
        {
            GameObject* object = nullptr;
            MeshRenderer* meshRenderer = nullptr;
            RaycastTerrain* terrain = nullptr;
            BatchedGeometry::Batch* batch = nullptr;
            RaycastCsgSubMesh* csg = nullptr;
        };

        // Mesh renderer: vertices to world space, front faces only.
        bool testMeshRenderer(const Candidate& c, const SceneRaycastOptions& options, const glm::vec3& origin,
                              const glm::vec3& direction, SceneRaycastHit& best)
        {
            Mesh* mesh = c.meshRenderer->getMesh();
            Transform* transform = c.object->getTransform();
            if (!mesh || !transform || mesh->subMeshes.empty())
                return false;
            const glm::mat4 world = transform->getTransformMatrix();
            const glm::quat rotation = transform->getRotation();
            bool found = false;
            for (std::size_t s = 0; s < mesh->subMeshes.size(); ++s)
            {
                SubMesh* subMesh = mesh->subMeshes[s];
                if (!subMesh)
                    continue;
                // Looked up once per sub-mesh and only when details are wanted; otherwise a mesh
                // hit's material stays null.
                Material* material = nullptr;
                if (options.withDetails)
                    material = Material::load(Engine::getSingleton()->assetsPath, subMesh->materialName);
                const auto& vertices = subMesh->vertices;
                const auto& indices = subMesh->indices;
                // Writing the bound as t + 2 < size avoids unsigned wrap-around on an empty list
                // and ignores an incomplete last triangle: with 7 indices only t = 0 and t = 3
                // run.
                for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
                {
                    if (!validTriangle(indices, t, vertices.size()))
                        continue;
                    const MeshVertex* v[3] = {&vertices[indices[t]], &vertices[indices[t + 1]],
                                              &vertices[indices[t + 2]]};
                    glm::vec3 p[3];
                    for (int k = 0; k < 3; ++k)
                        p[k] = glm::vec3(world * glm::vec4(v[k]->position, 1.0f));
                    // Taken from the transformed corners, so the facing test and the plane
                    // distance both hold in world space, where the ray lives.
                    const glm::vec3 normal = faceNormal(p[0], p[1], p[2]);
                    const auto [hit, distance] = intersectRayTriangle(origin, direction, p[0], p[1], p[2], normal, false);
                    // The found flag lets the first hit in whatever best.distance held before.
                    // After that only a strictly smaller distance replaces it, so on a tie the
                    // earlier triangle stays.
                    if (!hit || (found && !(distance < best.distance)))
                        continue;
                    found = true;
                    best.subMeshIndex = int(s);
                    best.normal = normal;
                    best.distance = distance;
                    best.point = origin + direction * (glm::dot(normal, p[0] - origin) / glm::dot(normal, direction));
                    best.material = material;
                    if (options.withDetails)
                        for (int k = 0; k < 3; ++k)
                        {
                            best.vertices[std::size_t(k)] = p[k];
                            // Vertex normals get the rotation alone, without translation or scale,
                            // and are then brought to unit length. A zero normal is kept as it is,
                            // since dividing by its length would give NaN.
                            const glm::vec3 n = rotation * v[k]->normal;
                            const float length = glm::length(n);
                            best.vertexNormals[std::size_t(k)] = length > 0.0f ? n / length : n;
                            best.uv0[std::size_t(k)] = v[k]->texcoord0;
                            best.uv1[std::size_t(k)] = v[k]->texcoord1;
                        }
                }
            }
            return found;
        }

        // Batches and CSG sub-meshes: world-space vertices used as they are;
        // batches are hit from the front only, CSG from both sides.
        bool testWorldGeometry(const std::vector<MeshVertex>& vertices, const std::vector<std::uint32_t>& indices,
                               const glm::vec3& origin, const glm::vec3& direction, bool details, bool backFaces,
                               SceneRaycastHit& best, std::uint32_t& firstVertex)
        {
            bool found = false;
            for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
            {
                if (!validTriangle(indices, t, vertices.size()))
                    continue;
                const MeshVertex* v[3] = {&vertices[indices[t]], &vertices[indices[t + 1]], &vertices[indices[t + 2]]};
                const glm::vec3 normal = faceNormal(v[0]->position, v[1]->position, v[2]->position);
                const auto [hit, distance] = intersectRayTriangle(origin, direction, v[0]->position, v[1]->position,
                                                                  v[2]->position, normal, backFaces);
                if (!hit || (found && !(distance < best.distance)))
                    continue;
                found = true;
                // Follows the closest triangle, not the last one hit, because cast uses it to look
                // up the owner of a CSG face. It is left untouched when nothing is hit.
                firstVertex = indices[t];
                best.normal = normal;
                best.distance = distance;
                best.point =
                    origin + direction * (glm::dot(normal, v[0]->position - origin) / glm::dot(normal, direction));
                if (details)
                    for (int k = 0; k < 3; ++k)
                    {
                        best.vertices[std::size_t(k)] = v[k]->position;
                        best.vertexNormals[std::size_t(k)] = v[k]->normal;
                        best.uv0[std::size_t(k)] = v[k]->texcoord0;
                        best.uv1[std::size_t(k)] = v[k]->texcoord1;
                    }
            }
            return found;
        }

        // Works like the mesh test with one list of positions, front faces only. It fills just
        // normal, distance and point, so a terrain hit has no material, corners or texture
        // coordinates from here, even with details on.
        bool testTerrain(const Candidate& c, const glm::vec3& origin, const glm::vec3& direction,
                         SceneRaycastHit& best)
        {
            RaycastTerrain* terrain = c.terrain;
            Transform* transform = c.object->getTransform();
            // While the terrain's vertices are pending it counts as missed; this test does not
            // wait for them.
            if (!transform || terrain->raycastVerticesPending())
                return false;
            const auto& positions = terrain->getRaycastPositions();
            const auto& indices = terrain->getRaycastIndices();
            if (positions.empty() || indices.empty())
                return false;
            const glm::mat4 world = transform->getTransformMatrix();
            bool found = false;
            for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
            {
                if (!validTriangle(indices, t, positions.size()))
                    continue;
                glm::vec3 p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = glm::vec3(world * glm::vec4(positions[indices[t + std::size_t(k)]], 1.0f));
                const glm::vec3 normal = faceNormal(p[0], p[1], p[2]);
                const auto [hit, distance] = intersectRayTriangle(origin, direction, p[0], p[1], p[2], normal, false);
                if (!hit || (found && !(distance < best.distance)))
                    continue;
                found = true;
                best.normal = normal;
                best.distance = distance;
                best.point = origin + direction * (glm::dot(normal, p[0] - origin) / glm::dot(normal, direction));
            }
            return found;
        }
    }

    // Intersects the ray with the triangle's plane, then checks in two dimensions whether that
    // point lies inside. The normal must be perpendicular to the triangle and its sign decides
    // which side is the front, but it need not be unit length. A miss returns distance 0, so check
    // the flag before using the distance.
    std::pair<bool, float> intersectRayTriangle(const glm::vec3& origin, const glm::vec3& direction,
                                                const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                                const glm::vec3& normal, bool backFaces)
    {
        // Negative when the ray meets the front, positive when it comes from behind, near zero
        // when it runs along the plane. The last case is rejected even with backFaces on, which
        // also protects the division below; the negated comparison catches NaN as well.
        const float d = glm::dot(normal, direction);
        if (d > FLT_EPSILON)
        {
            if (!backFaces)
                return {false, 0.0f};
        }
        else if (!(d < -FLT_EPSILON))
            return {false, 0.0f};

        // For corner p0 = (0,0,0), normal (0,0,1), origin (0.25,0.25,5) and direction (0,0,-1)
        // this is -5 / -1 = 5. With direction (0,0,-2) it would be 2.5. A negative value means the
        // plane lies behind the origin.
        const float t = glm::dot(normal, p0 - origin) / d;
        if (t < 0.0f)
            return {false, 0.0f};

        // Projects onto the two axes left after dropping the one where the normal is largest, so
        // the flattened triangle keeps as much area as possible and cannot collapse to a line. The
        // defaults drop x; the branches drop y or z. Ties with x drop x, and a tie of y and z
        // above x drops z.
        int first = 1;
        int second = 2;
        const float nx = std::abs(normal.x);
        const float ny = std::abs(normal.y);
        const float nz = std::abs(normal.z);
        if (ny > nz && ny > nx)
            first = 0;
        else if (ny <= nz && nz > nx)
            second = 0;

        const glm::vec3 e1 = p1 - p0;
        const glm::vec3 e2 = p2 - p0;
        const glm::vec3 q = origin + t * direction - p0;
        const float x1 = e1[first], y1 = e1[second];
        const float x2 = e2[first], y2 = e2[second];
        const float x0 = q[first], y0 = q[second];
        // alpha / area and beta / area are the weights of e1 and e2 that lead from p0 to the hit
        // point. Comparing against area instead of 1 saves the division.
        const float alpha = x0 * y2 - x2 * y0;
        const float beta = x1 * y0 - x0 * y1;
        const float area = x1 * y2 - x2 * y1;
        // The sign of area depends on winding and on the axis order chosen above, hence the two
        // mirrored tests. The margin is a millionth of the area and widens the triangle slightly,
        // so points on an edge count as inside. In the example, with p1 = (1,0,0) and p2 =
        // (0,1,0), area is -1 and alpha and beta are -0.25 each; their sum -0.5 is above -1, so
        // the point is inside.
        const float tolerance = -1e-6f * area;
        bool inside;
        if (area > 0.0f)
            inside = alpha >= tolerance && beta >= tolerance && alpha + beta <= area - tolerance;
        else
            inside = alpha <= tolerance && beta <= tolerance && alpha + beta >= area - tolerance;
        if (!inside)
            return {false, 0.0f};
        return {true, t};
    }

    std::vector<SceneRaycastHit> Raycast::cast(const SceneRaycastOptions& options, const glm::vec3& origin,
                                               const glm::vec3& direction, std::uint32_t layerMask)
    {
        // A local list used twice: to gather candidates and, later, to find the object that owns a
        // CSG face.
        const std::vector<GameObject*> objects = Engine::getSingleton()->getGameObjects();
        std::vector<Candidate> candidates;
        auto boundsHit = [&](const AxisAlignedBox& box) { return intersectRayBox(box, origin, direction).first; };
        // With the filter off everything passes; with it on, the flag must equal the wanted value,
        // so the filter can also select only objects that cast no shadows.
        auto shadowsPass = [&](bool castShadows) {
            return !options.castShadowsFilter || castShadows == options.castShadowsValue;
        };

        for (GameObject* object : objects)
        {
            if (!object || !layerAdmitted(object->getLayer(), layerMask) || !object->getActive())
                continue;
            // With the filter on, batching-static objects are dropped even when their lighting
            // flag matches. Batches are filtered by their own lightmapStatic flag further down.
            if (options.staticFilter &&
                (object->getLightingStatic() != options.staticValue || object->getBatchingStatic()))
                continue;
            if (auto* renderer = dynamic_cast<MeshRenderer*>(object->getComponent("MeshRenderer")))
            {
                if (renderer->getEnabled() && shadowsPass(renderer->getCastShadows()) &&
                    boundsHit(renderer->getBounds(true)))
                    candidates.push_back({object, renderer, nullptr, nullptr, nullptr});
                // An object with a mesh renderer is not considered as terrain, even if that
                // renderer is disabled or its bounds were missed.
                continue;
            }
            Component* terrainComponent = object->getComponent("Terrain");
            auto* terrain = dynamic_cast<RaycastTerrain*>(terrainComponent);
            // A non-null terrain implies a non-null terrainComponent, because dynamic_cast of null
            // yields null, so reading the enabled flag is valid here.
            if (terrain && terrainComponent->getEnabled() && shadowsPass(terrain->getRaycastCastShadows()) &&
                boundsHit(terrain->getRaycastBounds()))
                candidates.push_back({object, nullptr, terrain, nullptr, nullptr});
        }

        if (options.includeStaticBatches)
        {
            for (BatchedGeometry::Batch* batch : BatchedGeometry::getSingleton().batches)
            {
                if (!layerAdmitted(batch->layer, layerMask))
                    continue;
                if (options.staticFilter && batch->lightmapStatic != options.staticValue)
                    continue;
                if (shadowsPass(batch->getCastShadows()) && boundsHit(batch->bounds))
                    candidates.push_back({nullptr, nullptr, nullptr, batch, nullptr});
            }
        }

        if (options.includeCsg && csgSubMeshes)
        {
            for (RaycastCsgSubMesh* subMesh : csgSubMeshes())
            {
                // The static filter does not apply to CSG sub-meshes; only layer, shadow setting
                // and bounds decide.
                if (subMesh && layerAdmitted(subMesh->getLayer(), layerMask) && shadowsPass(subMesh->getCastShadows()) &&
                    boundsHit(subMesh->getBounds()))
                    candidates.push_back({nullptr, nullptr, nullptr, nullptr, subMesh});
            }
        }

        std::vector<SceneRaycastHit> hits;
        // Layer mask, static filter and shadow filter have no effect on billboards.
        if (options.includeBillboards)
        {
            // The recorded corners are already in world space.
            for (const BillboardRecord& billboard : Renderer::billboards)
            {
                // A null billboardCamera accepts the records of all cameras.
                if (options.billboardCamera && billboard.camera != options.billboardCamera)
                    continue;
                const auto& points = billboard.points;
                for (std::size_t t = 0; t + 2 < points.size(); t += 3)
                {
                    const glm::vec3 normal = faceNormal(points[t], points[t + 1], points[t + 2]);
                    const auto [hit, distance] =
                        intersectRayTriangle(origin, direction, points[t], points[t + 1], points[t + 2], normal, true);
                    if (!hit)
                        continue;
                    SceneRaycastHit& result = hits.emplace_back();
                    result.transform = billboard.transform;
                    result.normal = normal;
                    result.distance = distance;
                    result.point = origin + direction * distance;
                    // One hit per billboard is enough; without this, a ray through the edge shared
                    // by two triangles could report it twice.
                    break;
                }
            }
        }

        for (const Candidate& c : candidates)
        {
            SceneRaycastHit hit;
            bool found = false;
            if (c.meshRenderer)
            {
                found = testMeshRenderer(c, options, origin, direction, hit);
                // Set whether or not the test succeeded; this does no harm because the hit is
                // stored only when found is true.
                hit.meshRenderer = c.meshRenderer;
                hit.transform = c.object->getTransform();
            }
            else if (c.terrain)
            {
                found = testTerrain(c, origin, direction, hit);
                hit.transform = c.object->getTransform();
            }
            else if (c.batch)
            {
                std::uint32_t first = 0;
                found = testWorldGeometry(c.batch->vertices, c.batch->indices, origin, direction, options.withDetails,
                                          false, hit, first);
                hit.batch = c.batch;
                hit.material = c.batch->material;
            }
            else if (c.csg)
            {
                std::uint32_t first = 0;
                // The flag before hit is backFaces: true here, so a ray starting inside a CSG
                // solid can still hit its walls, and false for batches.
                found = testWorldGeometry(c.csg->getVertices(), c.csg->getIndices(), origin, direction,
                                          options.withDetails, true, hit, first);
                hit.csgSubMesh = c.csg;
                hit.material = c.csg->getMaterial();
                std::int64_t owner = -1;
                if (found && c.csg->getOwnerId(first, owner))
                    hit.csgOwnerId = owner;
                // -1 stands for no owner, so the search through all objects is skipped for it.
                if (found && options.resolveCsgObjects && hit.csgOwnerId != -1)
                {
                    // Both sides are compared as unsigned 64-bit values, so an owner id of -5
                    // matches a hash of 2^64 - 5. The first match wins, and if none is found the
                    // hit is still returned, without a transform set here.
                    for (GameObject* object : objects)
                        if (object && std::uint64_t(object->getUniqueNameHash()) == std::uint64_t(hit.csgOwnerId))
                        {
                            hit.transform = object->getTransform();
                            break;
                        }
                }
            }
            if (found)
                hits.push_back(hit);
        }

        // std::sort is not stable, so hits at equal distance may come out in either order. The
        // first element is the nearest hit; an empty list means the ray met nothing.
        std::sort(hits.begin(), hits.end(),
                  [](const SceneRaycastHit& a, const SceneRaycastHit& b) { return a.distance < b.distance; });
        return hits;
    }

    std::vector<SceneRaycastHit> Engine::raycast(const SceneRaycastOptions& options, const glm::vec3& origin,
                                                 const glm::vec3& direction, std::uint32_t layerMask)
    {
        return Raycast::cast(options, origin, direction, layerMask);
    }
}
