/*
 * Combines the brushes under a model into one solid and cuts its surface into sub-meshes for
 * drawing and collision. Each brush is turned into a world-space mesh whose triangles carry tags,
 * then united with or subtracted from the accumulator's solid. The tags come out of the boolean
 * with the triangles and lead back to the input face, which supplies UVs, material and layer. The
 * triangles are sorted before batching so that sub-meshes come out in a repeatable order. Rebuild,
 * cache loading, cache saving and orphan removal share the manager's geometry list, and loading a
 * cache skips the solid work.
 */
#include "CSG/CSGManager.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "CSG/CSGBrush.h"
#include "CSG/CSGRecords.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Renderer/Lightmaps.h"
#include "Renderer/Renderer.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/Serializer.h"

namespace GX
{
    namespace
    {
        // A tag names the brush (its reserved ID), the face and the fan
        // triangle of the face that an output triangle lies in.
        constexpr std::uint32_t maxFaces = 1u << 24;
        // Volumes at or below this (cubic world units) count as none: the
        // transform keeps a zero scale as 0.0001, so a brush scaled to nothing
        // still encloses about 1e-12.
        constexpr double minBrushVolume = 1e-9;

        // The ID takes the upper 32 bits, the face the next 24 and the fan triangle the lowest 8.
        // ID 3, face 5, fan 1 gives 0x300000501. A face number of maxFaces or more would spill
        // into the ID, so makeManifoldInput refuses such a brush; the fan number is 0 or 1, as
        // faces have 3 or 4 corners.
        std::uint64_t makeTag(std::int32_t id, std::uint32_t face, std::uint32_t fan)
        {
            return (std::uint64_t(std::uint32_t(id)) << 32) | (std::uint64_t(face) << 8) | std::uint64_t(fan & 0xff);
        }

        bool finite(double v) { return std::isfinite(v); }

        using Vec3d = std::array<double, 3>;
        using Vec2d = std::array<double, 2>;

        // The UV of point p in the input triangle: a corner's own UV when p is
        // that corner, else barycentric interpolation in the triangle's plane.
        Vec2d interpolateUV(const CSGAccumulator::InputTriangle& t, const Vec3d& p)
        {
            // An exact match returns the stored UV without rounding, so corners the boolean left
            // untouched keep their input UVs bit for bit.
            for (int i = 0; i < 3; ++i)
                if (t.positions[i] == p)
                    return t.uvs[i];
            auto sub = [](const Vec3d& a, const Vec3d& b) { return Vec3d{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
            auto dot = [](const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
            const Vec3d e0 = sub(t.positions[1], t.positions[0]);
            const Vec3d e1 = sub(t.positions[2], t.positions[0]);
            const Vec3d e2 = sub(p, t.positions[0]);
            const double d00 = dot(e0, e0), d01 = dot(e0, e1), d11 = dot(e1, e1);
            const double d20 = dot(e2, e0), d21 = dot(e2, e1);
            const double denominator = d00 * d11 - d01 * d01;
            // Zero for a triangle without area, where the weights cannot be computed. Written as a
            // negation so that NaN also ends here.
            if (!(std::abs(denominator) > 0.0))
                return t.uvs[0];
            // v and w are the weights of corners 1 and 2, and u is what remains for corner 0. For
            // corners (0,0,0), (2,0,0), (0,2,0) and p = (1,0.5,0): d00 = d11 = 4, d01 = 0, d20 =
            // 2, d21 = 1, so v = 8/16 = 0.5, w = 4/16 = 0.25 and u = 0.25.
            const double v = (d11 * d20 - d01 * d21) / denominator;
            const double w = (d00 * d21 - d01 * d20) / denominator;
            const double u = 1.0 - v - w;
            return {u * t.uvs[0][0] + v * t.uvs[1][0] + w * t.uvs[2][0],
                    u * t.uvs[0][1] + v * t.uvs[1][1] + w * t.uvs[2][1]};
        }

        // Corner a before corner b: positions by x, y, z, then UVs.
        bool cornerLess(const CSGTriangle& t, int a, int b)
        {
            if (t.positions[a] != t.positions[b])
                return t.positions[a] < t.positions[b];
            return t.uvs[a] < t.uvs[b];
        }

        // The triangle's corners cycled (winding kept) so that the smallest comes first.
        void rotateToSmallestCorner(CSGTriangle& t)
        {
            // Gives a triangle one fixed starting corner, so the later sort does not depend on
            // where the boolean began it. Corners with x = 2, 1, 3 become 1, 3, 2: a rotation,
            // since a swap would turn the face over. Positions and UVs turn by the same amount to
            // stay paired.
            int first = 0;
            for (int i = 1; i < 3; ++i)
                if (cornerLess(t, i, first))
                    first = i;
            if (first == 0)
                return;
            std::rotate(t.positions.begin(), t.positions.begin() + first, t.positions.end());
            std::rotate(t.uvs.begin(), t.uvs.begin() + first, t.uvs.end());
        }

        std::string errorText(const std::exception& e)
        {
            const char* text = e.what();
            return text && *text ? std::string(text) : std::string("Unknown exception");
        }

        // The flat frame of every triangle, given to its three corners.
        void computeFlatFrames(CSGGeometry::SubMesh& subMesh)
        {
            // Relies on rebuildModel giving each triangle three vertices of its own. With shared
            // vertices, the last triangle written would decide the frame of its neighbours. For
            // the same reason it runs before the lightmap unwrap, which replaces the lists.
            std::vector<MeshVertex>& v = subMesh.vertices;
            for (std::size_t i = 0; i + 2 < subMesh.indices.size(); i += 3)
            {
                MeshVertex& a = v[subMesh.indices[i]];
                MeshVertex& b = v[subMesh.indices[i + 1]];
                MeshVertex& c = v[subMesh.indices[i + 2]];
                const glm::vec3 e1 = b.position - a.position;
                const glm::vec3 e2 = c.position - a.position;
                const glm::vec3 cross = glm::cross(e1, e2);
                const glm::vec3 normal = cross / glm::length(cross);
                const glm::vec3 edge = b.position == a.position ? e2 : e1;
                const float du = b.texcoord0.x - a.texcoord0.x;
                // Dividing by the change in u makes the tangent point towards growing u: an edge
                // (2,0,0) with du = -0.5 gives (-4,0,0), normalized to (-1,0,0). With no change in
                // u the edge itself is used, which avoids a division by zero.
                glm::vec3 tangent = du == 0.0f ? edge : edge / du;
                // Removes the part along the normal, so the tangent is perpendicular to it despite
                // rounding.
                tangent = glm::normalize(tangent - normal * glm::dot(normal, tangent));
                // The order of the factors sets the handedness: tangent (1,0,0) and normal (0,0,1)
                // give (0,-1,0).
                const glm::vec3 bitangent = glm::normalize(glm::cross(tangent, normal));
                for (MeshVertex* corner : {&a, &b, &c})
                {
                    corner->normal = normal;
                    corner->tangent = tangent;
                    corner->bitangent = bitangent;
                }
            }
        }

        // Works on copies, so any result other than Unwrapped leaves the sub-mesh as it was.
        void unwrapLightmapUVs(CSGGeometry::SubMesh& subMesh)
        {
            std::vector<MeshVertex> vertices = subMesh.vertices;
            std::vector<std::uint32_t> indices = subMesh.indices;
            std::vector<std::uint32_t> xrefs;
            std::string error;
            if (unwrapLightmapAtlas(vertices, indices, xrefs, error) != LightmapAtlasResult::Unwrapped)
                return;
            std::vector<std::uint64_t> hashes;
            hashes.reserve(xrefs.size());
            // The unwrap returns a new vertex list, and xrefs names the old vertex behind each new
            // one. The hashes are rebuilt through it to stay parallel to the vertices: xrefs 0, 1,
            // 2, 1 repeats the hash of vertex 1 at position 3. A source past the end gets 0.
            for (std::uint32_t source : xrefs)
                hashes.push_back(source < subMesh.brushHashes.size() ? subMesh.brushHashes[source] : 0);
            subMesh.vertices = std::move(vertices);
            subMesh.indices = std::move(indices);
            subMesh.brushHashes = std::move(hashes);
        }
    }

    // ---- Brush input

    CSGBrushMesh CSGBrushMesh::fromBrush(CSGBrush& brush)
    {
        // Takes a snapshot of the brush in world space. Without an object or transform the local
        // positions are used unchanged. Indices and UV counts are copied unchecked, because
        // makeManifoldInput tests them before use.
        CSGBrushMesh mesh;
        GameObject* object = brush.getGameObject();
        glm::mat4 world(1.0f);
        if (object && object->getTransform())
            world = object->getTransform()->getTransformMatrix();
        mesh.subtract = brush.isSubtractive();
        // A negative determinant, as from the scale (-1,1,1), turns the faces inside out. The flag
        // lets makeManifoldInput reverse the winding.
        mesh.mirrored = glm::determinant(glm::mat3(world)) < 0.0f;
        mesh.positions.reserve(brush.vertices.size());
        for (const glm::vec3& v : brush.vertices)
        {
            const glm::vec4 p = world * glm::vec4(v, 1.0f);
            mesh.positions.push_back({double(p.x), double(p.y), double(p.z)});
        }
        const float pi = 4.0f * std::atan(1.0f);
        mesh.faces.reserve(brush.faces.size());
        for (const CSGBrush::Face& face : brush.faces)
        {
            Face& out = mesh.faces.emplace_back();
            out.indices = face.indices;
            const float theta = face.uvRotation * pi / 180.0f;
            const float c = std::cos(theta);
            const float s = std::sin(theta);
            out.uvs.reserve(face.uvs.size());
            for (const glm::vec2& uv : face.uvs)
            {
                // UVs are scaled and offset first, then rotated about (0.5, 0.5), which is why 0.5
                // is taken off here and added back below. With scale 1, offset 0 and 90 degrees,
                // (1, 0.5) becomes x = 0.5, y = 0 and ends at (0.5, 0).
                const float x = uv.x * face.uvScale.x + face.uvOffset.x - 0.5f;
                const float y = uv.y * face.uvScale.y + face.uvOffset.y - 0.5f;
                out.uvs.push_back({double(x * c + y * s + 0.5f), double(-x * s + y * c + 0.5f)});
            }
            out.source.material = face.material;
            out.source.objectHash = object ? std::uint64_t(object->getUniqueNameHash()) : 0;
            out.source.layer = object ? object->getLayer() : 0;
            out.source.castShadows = brush.castShadows;
            out.source.smoothNormals = face.smoothNormals;
        }
        return mesh;
    }

    // Checks a brush, tags its triangles and applies it to the accumulated solid. The tests up to
    // and including the volume run before the solid is touched, so a brush refused there leaves
    // the solid and the brush table alone and costs at most an unused ID. On failure error holds
    // the reason.
    bool makeManifoldInput(CSGAccumulator& accumulator, const CSGBrushMesh& mesh, std::string& error)
    {
        error.clear();
        if (mesh.positions.empty() || mesh.faces.empty())
        {
            error = "empty brush";
            return false;
        }
        for (const auto& p : mesh.positions)
        {
            if (!finite(p[0]) || !finite(p[1]) || !finite(p[2]))
            {
                error = "non-finite position";
                return false;
            }
        }
        // The counter moves on even if the brush is refused later, so no two brushes of one
        // accumulator share an ID.
        const std::int32_t id = accumulator.nextId++;

        meshbool::TriangleMesh input;
        input.positions.reserve(mesh.positions.size() * 3);
        for (const auto& p : mesh.positions)
            input.positions.insert(input.positions.end(), p.begin(), p.end());
        CSGAccumulator::Brush brush;
        brush.faces.reserve(mesh.faces.size());
        if (mesh.faces.size() >= maxFaces)
        {
            error = "unsupported face or missing corner UV";
            return false;
        }
        for (std::size_t f = 0; f < mesh.faces.size(); ++f)
        {
            const CSGBrushMesh::Face& face = mesh.faces[f];
            const std::size_t corners = face.indices.size();
            if ((corners != 3 && corners != 4) || face.uvs.size() != corners)
            {
                error = "unsupported face or missing corner UV";
                return false;
            }
            for (std::size_t c = 0; c < corners; ++c)
            {
                // Tested before the fan loop below, which reads positions by these indices without
                // a check of its own.
                if (face.indices[c] >= mesh.positions.size())
                {
                    error = "vertex index out of bounds";
                    return false;
                }
                if (!finite(face.uvs[c][0]) || !finite(face.uvs[c][1]))
                {
                    error = "non-finite UV";
                    return false;
                }
            }
            // Records where each face starts in the triangle list, since faces yield one or two
            // triangles. A triangle, a quad and a triangle give 0, 1, 3. extractManifoldOutput
            // needs this to get from a tag back to the input triangle.
            brush.firstTriangle.push_back(std::uint32_t(brush.triangles.size()));
            // Splits the face into a fan around corner 0: a quad gives 0,1,2 and 0,2,3, while a
            // triangle gives just the first.
            for (std::size_t h = 1; h + 1 < corners; ++h)
            {
                std::array<std::size_t, 3> fan = {0, h, h + 1};
                // Swapping two corners restores the outward winding that the mirroring transform
                // reversed. The UVs are read through the same fan entries, so each corner keeps
                // its own.
                if (mesh.mirrored)
                    std::swap(fan[1], fan[2]);
                CSGAccumulator::InputTriangle& triangle = brush.triangles.emplace_back();
                for (int k = 0; k < 3; ++k)
                {
                    const std::uint32_t index = face.indices[fan[k]];
                    // The input list and the stored triangle are filled side by side, in the same
                    // corner order. The stored copy keeps the positions and UVs that interpolateUV
                    // will need after the boolean.
                    input.indices.push_back(index);
                    triangle.positions[k] = mesh.positions[index];
                    triangle.uvs[k] = face.uvs[fan[k]];
                }
                input.tags.push_back(makeTag(id, std::uint32_t(f), std::uint32_t(h - 1)));
            }
            brush.faces.push_back(face.source);
        }

        meshbool::Status status = meshbool::Status::NoError;
        meshbool::Solid solid = meshbool::Solid::fromMesh(input, status);
        if (status == meshbool::Status::NotPositiveVolume)
        {
            error = "zero-volume or inverted brush";
            return false;
        }
        if (status != meshbool::Status::NoError)
        {
            error = "Manifold input status " + std::to_string(int(status));
            return false;
        }
        const double volume = solid.volume();
        // The negated comparison also refuses NaN. A cube of half-size 1 scaled to 0.001 encloses
        // 8e-9 and passes; scaled to 0.0004 it encloses about 5e-10 and is refused.
        if (solid.isEmpty() || !std::isfinite(volume) || !(volume > minBrushVolume))
        {
            error = "zero-volume or inverted brush";
            return false;
        }
        // The order of calls shapes the result: a subtractive brush carves what has been
        // accumulated so far, and a brush added later can fill the hole again.
        status = mesh.subtract ? accumulator.solid.subtract(std::move(solid)) : accumulator.solid.unite(std::move(solid));
        if (status != meshbool::Status::NoError)
        {
            error = "Manifold boolean status " + std::to_string(int(status));
            return false;
        }
        // Stored after the boolean has succeeded, so the table lists the brushes that really went
        // into the solid.
        accumulator.brushes.emplace(id, std::move(brush));
        return true;
    }

    // Orders by positions, then UVs, then object hash. Material and layer are not compared, so
    // triangles equal in the first three count as equal and rely on the stable sort to keep their
    // order.
    bool compareCSGTriangles(const CSGTriangle& a, const CSGTriangle& b)
    {
        if (a.positions != b.positions)
            return a.positions < b.positions;
        if (a.uvs != b.uvs)
            return a.uvs < b.uvs;
        return a.source.objectHash < b.source.objectHash;
    }

    // Reads the surface of the solid back as triangles with their sources. A tag that leads to no
    // known brush or face fails the whole extraction and empties out, so the caller gets either
    // all triangles or none.
    bool extractManifoldOutput(const CSGAccumulator& accumulator, std::vector<CSGTriangle>& out, std::string& error)
    {
        out.clear();
        error.clear();
        const meshbool::TriangleSoup soup = accumulator.solid.triangles();
        out.reserve(soup.size());
        for (std::size_t t = 0; t < soup.size(); ++t)
        {
            const std::uint64_t tag = soup.tags[t];
            // The upper half of the tag is the brush ID: 0x300000501 looks up ID 3, and the lines
            // below take face 5 and fan 1 from the lower half.
            const auto brush = accumulator.brushes.find(std::int32_t(std::uint32_t(tag >> 32)));
            if (brush == accumulator.brushes.end())
            {
                out.clear();
                error = "missing brush provenance";
                return false;
            }
            const std::uint32_t face = std::uint32_t((tag >> 8) & (maxFaces - 1));
            const std::uint32_t fan = std::uint32_t(tag & 0xff);
            const CSGAccumulator::Brush& source = brush->second;
            // The face's triangles end where the next face's begin, or at the end of the list for
            // the last face. With starts 0, 1, 3 and four triangles, face 1 owns 1 and 2, so a fan
            // number of 2 is refused. An out-of-range face reads nothing here and is caught by the
            // first half of the test below.
            const std::size_t faceEnd =
                face + 1 < source.firstTriangle.size() ? source.firstTriangle[face + 1] : source.triangles.size();
            if (face >= source.faces.size() || source.firstTriangle[face] + fan >= faceEnd)
            {
                out.clear();
                error = "missing face provenance";
                return false;
            }
            const CSGAccumulator::InputTriangle& input = source.triangles[source.firstTriangle[face] + fan];
            CSGTriangle& triangle = out.emplace_back();
            for (int k = 0; k < 3; ++k)
            {
                // A triangle takes nine doubles and a corner three, so corner 1 of triangle 2
                // starts at 21.
                const double* c = &soup.corners[t * 9 + std::size_t(k) * 3];
                triangle.positions[k] = {c[0], c[1], c[2]};
                // Cutting can put output corners anywhere in the input triangle, so UVs are worked
                // out from the original corners and not from neighbouring output.
                triangle.uvs[k] = interpolateUV(input, triangle.positions[k]);
            }
            triangle.source = source.faces[face];
            rotateToSmallestCorner(triangle);
        }
        // Sorting removes any dependence on the order in which the boolean delivers triangles.
        // rebuildModel batches and names sub-meshes in this order, and lightmaps are found by
        // those names, so the same surface gets the same names again.
        std::stable_sort(out.begin(), out.end(), compareCSGTriangles);
        return true;
    }

    // ---- Manager

    CSGManager::~CSGManager() { geometries.clear(); }

    CSGManager& CSGManager::getSingleton()
    {
        // Never destroyed: geometries must not outlive the renderer and physics at exit.
        static CSGManager* instance = new CSGManager();
        return *instance;
    }

    // The search begins at the parent, so a model component on the object itself is not
    // considered. Among several ancestors with a model the nearest wins.
    CSGModel* CSGManager::findModelOfTransform(Transform* transform)
    {
        for (Transform* t = transform ? transform->getParent() : nullptr; t; t = t->getParent())
        {
            GameObject* object = t->getGameObject();
            if (!object)
                continue;
            if (auto* model = dynamic_cast<CSGModel*>(object->getComponent("CSGModel")))
                return model;
        }
        return nullptr;
    }

    CSGModel* CSGManager::findModelOfObject(GameObject* object)
    {
        return object ? findModelOfTransform(object->getTransform()) : nullptr;
    }

    // Collects the distinct models first, so five changed brushes of one model cause one rebuild.
    // Brushes lead to their nearest model ancestor, models to themselves, and other components, or
    // brushes under no model, are ignored. The rebuild leaves out the lightmap unwrap.
    void CSGManager::rebuildForComponents(std::vector<Component*> components)
    {
        std::vector<CSGModel*> models;
        for (Component* component : components)
        {
            if (!component)
                continue;
            CSGModel* model = nullptr;
            const std::string type = component->getComponentType();
            if (type == "CSGBrush")
                model = findModelOfObject(component->getGameObject());
            else if (type == "CSGModel")
                model = dynamic_cast<CSGModel*>(component);
            if (model && std::find(models.begin(), models.end(), model) == models.end())
                models.push_back(model);
        }
        for (CSGModel* model : models)
            rebuild(model, false);
    }

    // Compares addresses without reading the model, so a geometry whose model is gone does no harm
    // to the search. Null when none matches.
    CSGGeometry* CSGManager::findGeometry(const CSGModel* model) const
    {
        for (CSGGeometry* geometry : geometries)
            if (geometry->model == model)
                return geometry;
        return nullptr;
    }

    void CSGManager::clear()
    {
        for (CSGGeometry* geometry : geometries)
        {
            // Releases the sub-meshes and the body and ends a renderer frame before the geometry
            // itself is deleted.
            geometry->clear();
            delete geometry;
        }
        geometries.clear();
    }

    // Finds or makes the material for faces without one, and restores its shader, wall texture and
    // roughness on every call if they differ. The setters run only on a difference, so repeated
    // calls normally change nothing.
    Material* CSGManager::getDefaultMaterial()
    {
        const std::string location = "system/csg/materials/";
        const std::string name = "default";
        // The cache may have deleted it (unloading every asset): make it again.
        if (!defaultMaterial || Asset::getLoadedAsset(location, name) != defaultMaterial)
        {
            defaultMaterial = Material::create(location, name);
            if (!defaultMaterial->loaded)
                defaultMaterial->load();
            defaultMaterial->persistent = true;
        }
        Material* material = defaultMaterial;
        const std::string& builtin = Engine::getSingleton()->builtinResourcesPath;
        Shader* shader = Shader::load(builtin, Material::standardShaderName);
        if (shader && material->getShader() != shader)
            material->setShader(shader);
        Texture* wall = Texture::load(builtin, "Textures/CSG/Wall.png", true, Texture::CompressionDefault, false, true);
        if (!material->hasUniform("HAS_ALBEDO_MAP") || !material->getUniformBool("HAS_ALBEDO_MAP"))
            material->setUniformBool("HAS_ALBEDO_MAP", true, true);
        if (!material->hasUniform("roughnessVal") || material->getUniformFloat("roughnessVal") != 0.8f)
            material->setUniformFloat("roughnessVal", 0.8f, false);
        // The sampler is read, given the wall texture and written back, so its other settings are
        // kept.
        Sampler2D albedo = material->getUniformSampler2D("albedoMap");
        if (albedo.texture != wall || !material->hasUniform("albedoMap"))
        {
            albedo.texture = wall;
            material->setUniformSampler2D("albedoMap", albedo);
        }
        return material;
    }

    // A null filter rebuilds every model in the scene. Orphans are removed from the whole list in
    // either case, so a filtered rebuild may also delete geometries of other models that are gone
    // or empty.
    void CSGManager::rebuild(CSGModel* filter, bool withLightmapUVs)
    {
        // Called for its side effect: rebuildModel reads the defaultMaterial member directly and
        // needs it to be valid.
        getDefaultMaterial();
        // A copy: a rebuild changes no objects, but the list must not move under the walk.
        const std::vector<GameObject*> objects = Engine::getSingleton()->getGameObjects();
        for (GameObject* object : objects)
        {
            auto* model = object ? dynamic_cast<CSGModel*>(object->getComponent("CSGModel")) : nullptr;
            if (!model || (filter && model != filter))
                continue;
            rebuildModel(object, model, withLightmapUVs);
        }
        removeOrphans();
        Renderer::endFrame();
    }

    // Rebuilds one model from its brushes, reusing its geometry object if there is one. A model
    // whose brushes yield nothing ends with an empty geometry, which removeOrphans deletes at the
    // end of rebuild.
    void CSGManager::rebuildModel(GameObject* modelObject, CSGModel* model, bool withLightmapUVs)
    {
        CSGGeometry* geometry = findGeometry(model);
        if (!geometry)
        {
            geometry = new CSGGeometry();
            geometry->model = model;
            geometries.push_back(geometry);
        }
        geometry->manager = this;
        geometry->modelObjectHash = std::uint64_t(modelObject->getUniqueNameHash());
        // Empties the geometry before filling it, so sub-mesh numbering, and with it the names,
        // starts from 0 again.
        geometry->clear();

        CSGAccumulator accumulator;
        std::deque<Transform*> queue;
        // A child with a model of its own is left out: its brushes belong to that nested model and
        // are built with it.
        for (Transform* child : modelObject->getTransform()->getChildren())
            if (child && child->getGameObject() && !child->getGameObject()->getComponent("CSGModel"))
                queue.push_back(child);
        auto queueChildren = [&queue](Transform* transform) {
            for (Transform* child : transform->getChildren())
                if (child)
                    queue.push_back(child);
        };
        std::string error;
        // Breadth-first, and this is the order in which brushes are combined. With an additive
        // brush A, a subtractive sibling B after it, and an additive child C of A, the order is A,
        // B, C: B cuts A but not C.
        while (!queue.empty())
        {
            Transform* transform = queue.front();
            queue.pop_front();
            GameObject* object = transform->getGameObject();
            // Leaving here without queueing the children drops the whole subtree, so a disabled or
            // inactive parent hides the brushes below it.
            if (!object || !object->getEnabled() || !object->getActive() || object->getComponent("CSGModel"))
                continue;
            auto* brush = dynamic_cast<CSGBrush*>(object->getComponent("CSGBrush"));
            if (!brush)
            {
                // An object without a brush acts as a mere group: it adds nothing, but its
                // children are still visited.
                queueChildren(transform);
                continue;
            }
            // Unlike an object without a brush, one with a disabled brush also takes its children
            // out of the build.
            if (!brush->getEnabled())
                continue;
            const CSGBrushMesh mesh = CSGBrushMesh::fromBrush(*brush);
            // A refused brush is logged and passed over; its children are queued all the same and
            // the build goes on.
            if (!makeManifoldInput(accumulator, mesh, error))
                Debug::log("CSG brush " + object->getName() + " skipped: " + error, Debug::Error, true);
            queueChildren(transform);
        }

        std::vector<CSGTriangle> triangles;
        if (!extractManifoldOutput(accumulator, triangles, error))
        {
            // With no triangles left the model ends up without sub-meshes, rather than with part
            // of a surface.
            triangles.clear();
            Debug::log("CSG output error: " + error, Debug::Error, true);
        }

        // Sub-meshes by material, layer and shadows, at most maxTriangles each.
        struct Key
        {
            Material* material;
            std::int32_t layer;
            bool castShadows;
            bool operator<(const Key& o) const
            {
                return std::tie(material, layer, castShadows) < std::tie(o.material, o.layer, o.castShadows);
            }
        };
        // Holds the sub-mesh currently being filled for each key. The material's address affects
        // only lookups in this map; sub-meshes are created in the order of the sorted triangles,
        // so their numbering does not change with memory layout.
        std::map<Key, CSGGeometry::SubMesh*> open;
        const std::string uniqueName = modelObject->getUniqueName();
        for (const CSGTriangle& triangle : triangles)
        {
            // Faces without a material take the default one before the lookup, so they share
            // sub-meshes with faces that name it outright.
            const Key key{triangle.source.material ? triangle.source.material : defaultMaterial,
                          triangle.source.layer, triangle.source.castShadows};
            // A reference to the map slot, so a new sub-mesh replaces the full one for the
            // triangles that follow. 1300 triangles of one key give sub-meshes of 512, 512 and
            // 276.
            CSGGeometry::SubMesh*& subMesh = open[key];
            if (!subMesh || subMesh->triangleCount >= CSGGeometry::SubMesh::maxTriangles)
            {
                subMesh = new CSGGeometry::SubMesh();
                subMesh->geometry = geometry;
                subMesh->material = key.material;
                subMesh->layer = key.layer;
                subMesh->setCastShadows(key.castShadows);
                // The name depends on the object's unique name and the sub-mesh's position in the
                // list. loadLightmap looks up the lightmap by it, so it has to come out the same
                // for an unchanged model.
                subMesh->name = Hash::md5(uniqueName + ":csg:" + std::to_string(geometry->subMeshes.size()));
                subMesh->vertices.reserve(std::size_t(CSGGeometry::SubMesh::maxTriangles) * 3);
                geometry->subMeshes.push_back(subMesh);
            }
            // Vertices are not shared between triangles: three are added with three indices, so
            // both lists grow together and an index equals its vertex position. Coordinates are
            // narrowed from double to float here, after the exact comparisons of the sort are
            // done.
            const std::uint32_t first = std::uint32_t(subMesh->indices.size());
            for (int k = 0; k < 3; ++k)
            {
                MeshVertex& vertex = subMesh->vertices.emplace_back();
                vertex.position = glm::vec3(float(triangle.positions[k][0]), float(triangle.positions[k][1]),
                                            float(triangle.positions[k][2]));
                vertex.texcoord0 = glm::vec2(float(triangle.uvs[k][0]), float(triangle.uvs[k][1]));
                vertex.color[0] = vertex.color[1] = vertex.color[2] = vertex.color[3] = 255;
                subMesh->bounds.mergePoint(vertex.position);
                subMesh->indices.push_back(first + std::uint32_t(k));
                // One hash per vertex, so getOwnerId can name the brush's object from any corner
                // that a raycast reports.
                subMesh->brushHashes.push_back(triangle.source.objectHash);
            }
            ++subMesh->triangleCount;
        }

        for (CSGGeometry::SubMesh* subMesh : geometry->subMeshes)
        {
            // The steps build on each other: the unwrap takes over the finished frames, and the
            // buffers come last because they are created once from the lists as they stand.
            computeFlatFrames(*subMesh);
            if (withLightmapUVs)
            {
                unwrapLightmapUVs(*subMesh);
                subMesh->loadLightmap();
            }
            subMesh->createBuffers();
        }
        if (!geometry->subMeshes.empty())
        {
            // Without the unwrap the flag keeps onRender from applying a lightmap and makes the
            // scene service report that a rebuild is needed.
            geometry->lightmapUVsPending = !withLightmapUVs;
            geometry->createCollision();
        }
        else
            geometry->lightmapUVsPending = false;
    }

    void CSGManager::removeOrphans()
    {
        // The live objects by unique-name hash, with their model components
        // (compared by address only: a geometry's model may be gone).
        std::unordered_map<std::uint64_t, const Component*> live;
        // The first object with a given hash is kept, as emplace does not overwrite. An object
        // without a model is stored with null, which matches no geometry that has one.
        for (GameObject* object : Engine::getSingleton()->getGameObjects())
            if (object)
                live.emplace(std::uint64_t(object->getUniqueNameHash()), object->getComponent("CSGModel"));
        std::vector<CSGGeometry*> kept;
        for (CSGGeometry* geometry : geometries)
        {
            const auto owner = live.find(geometry->modelObjectHash);
            // Both the hash and the component's address must agree. This catches a deleted object
            // as well as one that lives on under the same name but has lost or replaced its model
            // component.
            if (owner == live.end() || owner->second != geometry->model)
            {
                geometry->deleteSubMeshes();
                geometry->destroyCollision();
                Renderer::endFrame();
            }
            // Orphans, emptied just above, and models whose brushes gave nothing leave through the
            // same branch. findGeometry therefore returns null for such a model after a rebuild.
            if (geometry->subMeshes.empty())
            {
                geometry->clear();
                delete geometry;
                continue;
            }
            kept.push_back(geometry);
        }
        // The list is replaced after the walk, so nothing is erased from it while it is being
        // iterated.
        geometries = std::move(kept);
    }

    // ---- Cache file

    void SCSGGeometry::save(const std::string& location, const std::string& name)
    {
        std::string error;
        // Failure is reported by an exception, which CSGManager::save passes on to its caller. The
        // general text stands in if the serializer gave none.
        if (!BinarySerializer::saveFile(location + name, *this, dataType, &error))
            throw std::invalid_argument(error.empty() ? std::string(Serializer::writeFailed) : error);
    }

    void SCSGGeometry::clear()
    {
        for (SCSGSubMesh& subMesh : subMeshes)
        {
            subMesh.vertices.clear();
            subMesh.indices.clear();
        }
        subMeshes.clear();
    }

    // Ends with either a complete, checked record or an empty one. A file that does not exist
    // gives false silently, while a damaged one is also logged.
    bool SCSGGeometry::load(const std::string& location, const std::string& name)
    {
        clear();
        try
        {
            // A missing file or archive entry is no error: the model is rebuilt.
            if (!Asset::fileExists(location, name))
                return false;
            Asset::readRecord(location, name, *this, dataType);
            for (const SCSGSubMesh& subMesh : subMeshes)
            {
                const std::size_t count = subMesh.vertices.size();
                // Indices must stay inside the vertex list, come in threes and be matched by one
                // hash per vertex, as later code uses the lists on that footing. One bad sub-mesh
                // rejects the whole record: 4 indices or an index of 3 with 3 vertices is enough.
                const bool indicesInside = std::all_of(subMesh.indices.begin(), subMesh.indices.end(),
                                                       [count](std::uint32_t i) { return i < count; });
                if (!indicesInside || subMesh.indices.size() % 3 != 0 || subMesh.brushHashes.size() != count)
                    throw std::invalid_argument("Invalid sub-mesh data");
            }
        }
        catch (const std::exception& e)
        {
            // The failure may come halfway through reading, so what has arrived already is thrown
            // away.
            clear();
            Debug::log("Error loading CSG geometry cache: " + errorText(e), Debug::Error, true);
            return false;
        }
        return true;
    }

    void CSGManager::save(const std::string& location, const std::string& name, CSGModel* model)
    {
        CSGGeometry* geometry = findGeometry(model);
        // Nothing is written for a model without sub-meshes, so a cache file from before stays as
        // it is.
        if (!geometry || geometry->subMeshes.empty())
            return;
        Material* standard = getDefaultMaterial();
        SCSGGeometry record;
        record.subMeshes.reserve(geometry->subMeshes.size());
        for (CSGGeometry::SubMesh* subMesh : geometry->subMeshes)
        {
            SCSGSubMesh& out = record.subMeshes.emplace_back();
            // The default material is stored as an empty name, and load turns an empty name back
            // into it.
            out.material = !subMesh->material || subMesh->material == standard ? std::string()
                                                                                 : subMesh->material->getName();
            out.name = subMesh->name;
            out.castShadows = subMesh->getCastShadows();
            out.layer = std::int32_t(subMesh->layer);
            storeVertices(out.vertices, subMesh->vertices, [](SCSGSubMeshVertexBuffer& sv, const MeshVertex& v) {
                // Brings a channel byte to the range 0 to 1: 255 becomes about 1.0 and 128 about
                // 0.502. load converts back with colorChannelByte.
                const float scale = 0.003921569f;
                sv.color = glm::vec4(scale * float(v.color[0]), scale * float(v.color[1]), scale * float(v.color[2]),
                                     scale * float(v.color[3]));
            });
            out.indices = subMesh->indices;
            out.brushHashes = subMesh->brushHashes;
        }
        record.save(location, name);
        record.clear();
    }

    // Builds the model's geometry from a cache record without combining brushes. The record is
    // read and checked before anything is replaced, so on false the model keeps the geometry it
    // had.
    bool CSGManager::load(const std::string& location, const std::string& name, CSGModel* model)
    {
        Material* standard = getDefaultMaterial();
        SCSGGeometry record;
        if (!record.load(location, name))
            return false;

        // A loaded cache replaces the model's entry.
        if (CSGGeometry* old = findGeometry(model))
        {
            // Taken off the list before it is deleted, so the list does not hold a dangling
            // pointer. The find cannot miss, because findGeometry took the pointer from this same
            // list.
            geometries.erase(std::find(geometries.begin(), geometries.end(), old));
            old->clear();
            delete old;
        }
        auto* geometry = new CSGGeometry();
        geometry->model = model;
        // removeOrphans recognises the owner by this hash; without it the next rebuild would
        // delete the loaded geometry.
        if (model && model->getGameObject())
            geometry->modelObjectHash = std::uint64_t(model->getGameObject()->getUniqueNameHash());
        const std::string& assets = Engine::getSingleton()->assetsPath;
        for (const SCSGSubMesh& in : record.subMeshes)
        {
            auto* subMesh = new CSGGeometry::SubMesh();
            subMesh->geometry = geometry;
            Material* material = in.material.empty() ? nullptr : Material::load(assets, in.material);
            // A material that cannot be loaded falls back to the default, so the sub-mesh still
            // has something to be drawn with.
            subMesh->material = material && material->loaded ? material : standard;
            subMesh->name = in.name;
            subMesh->setCastShadows(in.castShadows);
            subMesh->layer = in.layer;
            subMesh->vertices.reserve(in.vertices.size());
            for (const SCSGSubMeshVertexBuffer& sv : in.vertices)
            {
                MeshVertex& v = subMesh->vertices.emplace_back();
                sv.load(v);
                v.color[0] = colorChannelByte(sv.color.r);
                v.color[1] = colorChannelByte(sv.color.g);
                v.color[2] = colorChannelByte(sv.color.b);
                v.color[3] = colorChannelByte(sv.color.a);
                // Bounds are not taken from the record but grown again from the loaded positions.
                subMesh->bounds.mergePoint(v.position);
            }
            subMesh->indices = in.indices;
            subMesh->brushHashes = in.brushHashes;
            // Derived from the indices, three per triangle: 36 indices give 12. The record check
            // has already made sure that the count divides evenly.
            subMesh->triangleCount = std::int32_t(in.indices.size() / 3);
            geometry->subMeshes.push_back(subMesh);
        }
        geometries.push_back(geometry);
        for (CSGGeometry::SubMesh* subMesh : geometry->subMeshes)
        {
            // Buffers are made once the lists are complete; the lightmap is then looked up under
            // the name taken from the record.
            subMesh->createBuffers();
            subMesh->loadLightmap();
        }
        geometry->lightmapUVsPending = false;
        record.clear();
        // Reads the sub-mesh lists, not the record, so the record can be emptied before this.
        geometry->createCollision();
        return true;
    }
}
