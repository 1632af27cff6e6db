#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <meshbool/MeshBoolean.h>

#include "CSG/CSGGeometry.h"

namespace GX
{
    class CSGBrush;
    class CSGModel;
    class Component;
    class GameObject;
    class Material;
    class Transform;

    // Where a brush face came from; it travels with the face through the boolean.
    struct CSGFaceSource
    {
        Material* material = nullptr;
        std::uint64_t objectHash = 0;  // unique-name hash of the brush's object
        std::int32_t layer = 0;
        bool castShadows = true;
        bool smoothNormals = true;

        bool operator==(const CSGFaceSource&) const = default;
    };

    // One brush in world space, built for every rebuild.
    struct CSGBrushMesh
    {
        struct Face
        {
            std::vector<std::uint32_t> indices;
            std::vector<std::array<double, 2>> uvs;  // transformed by scale, offset and rotation
            CSGFaceSource source;
        };

        std::vector<std::array<double, 3>> positions;
        std::vector<Face> faces;
        bool subtract = false;
        // The world matrix turns the brush inside out (negative determinant).
        bool mirrored = false;

        // The brush of `brush` on its object, through the object's world matrix.
        static CSGBrushMesh fromBrush(CSGBrush& brush);
    };

    // The running solid of one model and the provenance of its brushes.
    struct CSGAccumulator
    {
        // One fan triangle of a brush face as it went in.
        struct InputTriangle
        {
            std::array<std::array<double, 3>, 3> positions;
            std::array<std::array<double, 2>, 3> uvs;
        };
        struct Brush
        {
            std::vector<CSGFaceSource> faces;
            // Per face, the index of its first fan triangle in `triangles`.
            std::vector<std::uint32_t> firstTriangle;
            std::vector<InputTriangle> triangles;
        };

        meshbool::Solid solid;
        // By the ID reserved for the brush.
        std::map<std::int32_t, Brush> brushes;
        // The next ID to reserve: one per brush and rebuild.
        std::int32_t nextId = 1;
    };

    // One output triangle and the face it lies in.
    struct CSGTriangle
    {
        std::array<std::array<double, 3>, 3> positions;
        std::array<std::array<double, 2>, 3> uvs;
        CSGFaceSource source;
    };

    // Validates a brush and folds it into the accumulated solid (union, or
    // difference when subtractive); false with the reason in `error`, leaving
    // the accumulator as it was.
    bool makeManifoldInput(CSGAccumulator& accumulator, const CSGBrushMesh& mesh, std::string& error);
    // The accumulated solid's triangles with their provenance in canonical
    // order; false with the reason when a triangle's brush or face is unknown.
    bool extractManifoldOutput(const CSGAccumulator& accumulator, std::vector<CSGTriangle>& out, std::string& error);
    // Canonical order: the nine corner coordinates, the six UVs, then the brush object's hash.
    bool compareCSGTriangles(const CSGTriangle& a, const CSGTriangle& b);

    // Builds the geometry of every CSG model from the brushes under it, and
    // reads and writes the models' geometry caches. One process-wide instance.
    class CSGManager
    {
    public:
        CSGManager() = default;
        // Frees the list; `clear` releases the geometries themselves.
        ~CSGManager();
        CSGManager(const CSGManager&) = delete;
        CSGManager& operator=(const CSGManager&) = delete;

        static CSGManager& getSingleton();

        // Rebuilds one model, or every model when `model` is null; with
        // lightmap UVs the sub-meshes are unwrapped and their lightmaps loaded.
        // Ends with the orphan pass and a renderer frame.
        void rebuild(CSGModel* model, bool withLightmapUVs);
        // Quick rebuild of the models of the given brushes and models, once each, in order.
        void rebuildForComponents(std::vector<Component*> components);
        // The nearest model above the transform (the transform itself is not examined).
        static CSGModel* findModelOfTransform(Transform* transform);
        static CSGModel* findModelOfObject(GameObject* object);
        // Releases and frees every geometry.
        void clear();
        // The persistent default material ("system/csg/materials/default"),
        // made on first use; refreshed on every call.
        Material* getDefaultMaterial();

        // The first geometry of `model`, or null.
        CSGGeometry* findGeometry(const CSGModel* model) const;

        // Writes the geometry of `model` to location + name; nothing without
        // sub-meshes. Throws std::invalid_argument when the file cannot be written.
        void save(const std::string& location, const std::string& name, CSGModel* model);
        // Replaces the geometry of `model` by the cache at location + name
        // (folder or resource archive); false when it is missing or unreadable.
        bool load(const std::string& location, const std::string& name, CSGModel* model);

        std::vector<CSGGeometry*> geometries;

    private:
        void rebuildModel(GameObject* object, CSGModel* model, bool withLightmapUVs);
        void removeOrphans();

        Material* defaultMaterial = nullptr;
    };

    // Registers the "CSGBrush" and "CSGModel" kinds, installs the manager as
    // the scene's CSG service and as the source of the CSG geometry of the scene
    // raycast, the model export and the navigation-mesh build. Once per process.
    void installCSG();
}
