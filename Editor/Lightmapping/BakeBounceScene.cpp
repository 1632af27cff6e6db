/*
 * Collects the world-space triangles of a bake's shadow casters and answers nearest-hit ray
 * queries against them. gather turns objects, batches and CSG sub-meshes into a list of surfaces,
 * and commit hands that list to a RayScene as one mesh per surface in the same order. A surface's
 * position in the list is therefore also its mesh number in the RayScene and the number a hit
 * reports. cast lets the RayScene propose candidate triangles, and takeNearer settles them on the
 * exact stored positions. Rays find nothing until commit has finished, and a new gather discards
 * the earlier structure.
 */
#include "Lightmapping/BakeBounceScene.h"

#include <algorithm>
#include <limits>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "CSG/CSGManager.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Lightmapping/LightmapBaker.h"
#include "Lightmapping/RayScene.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Raycast.h"

namespace GX
{
    // At most one of meshRenderer, batch, csgSubMesh and terrain is set, and it tells what kind of
    // receiver was hit. positions is a copy, but vertices points into the owner's array, which
    // must stay alive and unmoved for as long as cast is used.
    struct BakeBounceScene::Surface
    {
        MeshRenderer* meshRenderer = nullptr;
        BatchedGeometry::Batch* batch = nullptr;
        CSGGeometry::SubMesh* csgSubMesh = nullptr;
        bool terrain = false;
        int subMeshIndex = 0;
        bool backFaces = false;
        Material* material = nullptr;
        // World positions of the vertices, as the scene raycast computes them.
        std::vector<glm::vec3> positions;
        // The stored vertices (texture coordinates); null for a terrain.
        const MeshVertex* vertices = nullptr;
        // The triangles whose indices are all in range, in index order.
        std::vector<std::uint32_t> indices;
    };

    namespace
    {
        // The best hit so far of one ray, handed through RayScene::intersect as its user pointer.
        // distance, surface and triangle mean nothing while found is false.
        struct Nearest
        {
            const std::vector<BakeBounceScene::Surface>* surfaces = nullptr;
            glm::vec3 origin{0.0f};
            glm::vec3 direction{0.0f};
            bool found = false;
            float distance = 0.0f;
            unsigned surface = 0;
            unsigned triangle = 0;
        };

        // Repeats the intersection on the stored positions, because commit gives the RayScene
        // inflated corners; the three unnamed floats are ignored. Returns true when the candidate
        // becomes the new nearest hit.
        bool takeNearer(void* user, unsigned mesh, unsigned primitive, float, float, float)
        {
            auto& n = *static_cast<Nearest*>(user);
            const BakeBounceScene::Surface& s = (*n.surfaces)[mesh];
            // primitive counts the triangles that keepValid let through, not those of the source
            // mesh: primitive 2 uses s.indices[6] to s.indices[8].
            const glm::vec3& p0 = s.positions[s.indices[3 * primitive]];
            const glm::vec3& p1 = s.positions[s.indices[3 * primitive + 1]];
            const glm::vec3& p2 = s.positions[s.indices[3 * primitive + 2]];
            const glm::vec3 normal = glm::cross(p1 - p0, p2 - p0);
            const auto [hit, distance] = intersectRayTriangle(n.origin, n.direction, p0, p1, p2, normal, s.backFaces);
            if (!hit)
                return false;
            // The tie rule makes the result independent of the order in which candidates arrive:
            // at equal distance, triangle 7 of surface 1 replaces triangle 0 of surface 2, but not
            // the reverse.
            if (n.found && !(distance < n.distance ||
                             (distance == n.distance && (mesh < n.surface || (mesh == n.surface && primitive < n.triangle)))))
                return false;
            n.found = true;
            n.distance = distance;
            n.surface = mesh;
            n.triangle = primitive;
            return true;
        }

        void keepValid(const std::vector<std::uint32_t>& indices, std::size_t vertexCount, std::vector<std::uint32_t>& out)
        {
            // A trailing incomplete triangle is dropped: with 7 indices, t takes 0 and 3, and 6
            // fails because 8 is not below 7. Writing the bound as t + 2 also keeps an empty list
            // from wrapping below zero.
            for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
                if (indices[t] < vertexCount && indices[t + 1] < vertexCount && indices[t + 2] < vertexCount)
                    out.insert(out.end(), {indices[t], indices[t + 1], indices[t + 2]});
        }
    }

    // Defaulted here because Surface and RayScene are only declared in the header, and the vector
    // and unique_ptr members need the complete types.
    BakeBounceScene::BakeBounceScene() = default;
    BakeBounceScene::~BakeBounceScene() = default;

    void BakeBounceScene::build(const std::vector<GameObject*>& objects, const std::function<void()>& wait)
    {
        gather(objects);
        commit(wait);
    }

    void BakeBounceScene::gather(const std::vector<GameObject*>& objects)
    {
        surfaces.clear();
        // The old structure numbers its meshes by the old surfaces, so it must go together with
        // them.
        scene.reset();
        const std::string& assets = Engine::getSingleton()->assetsPath;
        for (GameObject* object : objects)
        {
            if (!LightmapBaker::isBakedObject(object) || !object->getTransform())
                continue;
            const glm::mat4 world = object->getTransform()->getTransformMatrix();
            if (auto* renderer = dynamic_cast<MeshRenderer*>(object->getComponent("MeshRenderer")))
            {
                Mesh* mesh = renderer->getMesh();
                if (!renderer->getEnabled() || !renderer->getCastShadows() || !mesh)
                    continue;
                for (std::size_t i = 0; i < mesh->subMeshes.size(); ++i)
                {
                    SubMesh* subMesh = mesh->subMeshes[i];
                    if (!subMesh)
                        continue;
                    Surface s;
                    s.meshRenderer = renderer;
                    // This is the position in mesh->subMeshes, so a null entry leaves a gap: for
                    // {A, null, C} the two surfaces carry 0 and 2.
                    s.subMeshIndex = int(i);
                    s.material = Material::load(assets, subMesh->materialName);
                    s.vertices = subMesh->vertices.data();
                    for (const MeshVertex& v : subMesh->vertices)
                        s.positions.push_back(glm::vec3(world * glm::vec4(v.position, 1.0f)));
                    keepValid(subMesh->indices, subMesh->vertices.size(), s.indices);
                    surfaces.push_back(std::move(s));
                }
                // An object with a mesh renderer never contributes its terrain, even when the
                // renderer itself was skipped above.
                continue;
            }
            Component* terrainComponent = object->getComponent("Terrain");
            auto* terrain = dynamic_cast<RaycastTerrain*>(terrainComponent);
            if (!terrain || !terrainComponent->getEnabled() || !terrain->getRaycastCastShadows() ||
                terrain->raycastVerticesPending())
                continue;
            Surface s;
            s.terrain = true;
            for (const glm::vec3& p : terrain->getRaycastPositions())
                s.positions.push_back(glm::vec3(world * glm::vec4(p, 1.0f)));
            keepValid(terrain->getRaycastIndices(), s.positions.size(), s.indices);
            surfaces.push_back(std::move(s));
        }
        // World-space geometry used as it is stored.
        auto addWorld = [this](Surface s, Material* material, const std::vector<MeshVertex>& vertices,
                               const std::vector<std::uint32_t>& indices) {
            s.material = material;
            s.vertices = vertices.data();
            for (const MeshVertex& v : vertices)
                s.positions.push_back(v.position);
            keepValid(indices, vertices.size(), s.indices);
            surfaces.push_back(std::move(s));
        };
        for (BatchedGeometry::Batch* batch : BatchedGeometry::getSingleton().batches)
            if (batch && batch->lightmapStatic && batch->getCastShadows())
            {
                Surface s;
                s.batch = batch;
                addWorld(std::move(s), batch->material, batch->vertices, batch->indices);
            }
        // The list may hold null geometries; the empty vector gives the inner loop nothing to
        // visit for them.
        for (CSGGeometry* geometry : CSGManager::getSingleton().geometries)
            for (CSGGeometry::SubMesh* subMesh : geometry ? geometry->subMeshes : std::vector<CSGGeometry::SubMesh*>{})
                if (subMesh && subMesh->getCastShadows())
                {
                    Surface s;
                    s.csgSubMesh = subMesh;
                    s.backFaces = true;
                    addWorld(std::move(s), subMesh->material, subMesh->vertices, subMesh->indices);
                }
    }

    void BakeBounceScene::commit(const std::function<void()>& wait)
    {
        scene.reset();
        auto made = std::make_unique<RayScene>();
        // A surface without valid triangles is still added, since skipping it would shift the mesh
        // numbers of the surfaces after it.
        for (const Surface& s : surfaces)
        {
            // Each index becomes a corner of its own with 3 floats, so a triangle takes 9 and the
            // one at t = 3 starts at float 9. Corners are not shared, so inflating one triangle
            // leaves its neighbours unchanged.
            std::vector<float> corners(s.indices.size() * 3);
            std::vector<std::uint32_t> order(s.indices.size());
            for (std::size_t t = 0; t < s.indices.size(); t += 3)
            {
                const glm::dvec3 p[3] = {glm::dvec3(s.positions[s.indices[t]]), glm::dvec3(s.positions[s.indices[t + 1]]),
                                         glm::dvec3(s.positions[s.indices[t + 2]])};
                RayScene::inflate(p, &corners[t * 3]);
                for (std::uint32_t k = 0; k < 3; ++k)
                    order[t + k] = std::uint32_t(t + k);
            }
            made->addMesh(std::move(corners), std::move(order));
        }
        made->build(wait);
        // Stored only after the build, so if build throws, scene stays null and cast reports no
        // hit.
        scene = std::move(made);
    }

    bool BakeBounceScene::cast(const glm::vec3& origin, const glm::vec3& direction, Hit& hit) const
    {
        if (!scene || !scene->ready())
            return false;
        // The search state lives on the caller's stack, so rays cast at the same time do not share
        // it.
        Nearest n;
        n.surfaces = &surfaces;
        n.origin = origin;
        n.direction = direction;
        RayScene::Ray ray;
        for (int k = 0; k < 3; ++k)
        {
            ray.origin[k] = origin[k];
            ray.direction[k] = direction[k];
        }
        ray.tnear = 0.0f;
        ray.tfar = std::numeric_limits<float>::infinity();
        scene->intersect(ray, takeNearer, &n);
        if (!n.found)
            return false;
        const Surface& s = surfaces[n.surface];
        const std::uint32_t* tri = &s.indices[3 * n.triangle];
        const glm::vec3& p0 = s.positions[tri[0]];
        const glm::vec3& p1 = s.positions[tri[1]];
        const glm::vec3& p2 = s.positions[tri[2]];
        // receiver returns a fresh Hit that overwrites the whole result, so it must come before
        // the geometry is filled in. On a miss, hit is left untouched.
        hit = receiver(n.surface);
        hit.normal = glm::cross(p1 - p0, p2 - p0);
        hit.distance = n.distance;
        // The point is put on the triangle's plane instead of being taken from the rounded
        // distance. The normal's length cancels out: with normal (0,0,2), p0.z = 5, origin.z = 1
        // and direction.z = 0.5 the factor is 8 / 1, giving z = 1 + 8 * 0.5 = 5.
        hit.point = origin + direction * (glm::dot(hit.normal, p0 - origin) / glm::dot(hit.normal, direction));
        hit.vertices = {p0, p1, p2};
        if (s.vertices)
            for (int k = 0; k < 3; ++k)
            {
                hit.uv0[std::size_t(k)] = s.vertices[tri[k]].texcoord0;
                hit.uv1[std::size_t(k)] = s.vertices[tri[k]].texcoord1;
            }
        return true;
    }

    std::size_t BakeBounceScene::surfaceCount() const { return surfaces.size(); }

    BakeBounceScene::Hit BakeBounceScene::receiver(std::size_t surface) const
    {
        // at throws std::out_of_range for a number that is not below surfaceCount.
        const Surface& s = surfaces.at(surface);
        Hit hit;
        hit.meshRenderer = s.meshRenderer;
        hit.batch = s.batch;
        hit.csgSubMesh = s.csgSubMesh;
        hit.terrain = s.terrain;
        hit.subMeshIndex = s.subMeshIndex;
        hit.material = s.material;
        hit.surface = std::uint32_t(surface);
        return hit;
    }

    std::vector<Material*> BakeBounceScene::materials() const
    {
        // Materials appear once, in the order of the first surface using them; null ones, such as
        // a terrain's, are left out.
        std::vector<Material*> list;
        for (const Surface& s : surfaces)
            if (s.material && std::find(list.begin(), list.end(), s.material) == list.end())
                list.push_back(s.material);
        return list;
    }
}
