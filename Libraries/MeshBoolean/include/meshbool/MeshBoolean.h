#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Boolean operations on closed triangle meshes.
//
// A `Solid` holds its surface with exact coordinates, so a chain of unions and
// differences loses nothing between the steps; only `triangles()` rounds to
// doubles. Every input triangle carries a 64-bit tag, and every output
// triangle carries the tag of the input triangle it lies in (a triangle split
// by an operation hands its tag to all its pieces).
//
//   meshbool::Status status;
//   meshbool::Solid a = meshbool::Solid::fromMesh(boxA, status);
//   meshbool::Solid b = meshbool::Solid::fromMesh(boxB, status);
//   if (a.unite(std::move(b)) == meshbool::Status::NoError)
//       meshbool::TriangleSoup out = a.triangles();
namespace meshbool
{
    // Results of building a solid and of the operations. The numbers are fixed:
    // callers print them.
    enum class Status : int
    {
        NoError = 0,
        NonFinitePosition = 1, // a coordinate is infinite or NaN
        InvalidTriangles = 2,  // the index count is not a multiple of three, or not one tag per triangle
        IndexOutOfRange = 3,   // an index is not below the vertex count
        DegenerateFace = 4,    // a triangle uses one vertex twice
        NotManifold = 5,       // an edge is used twice in one direction
        NotClosed = 6,         // an edge has a triangle on one side only
        NotPositiveVolume = 7, // the enclosed volume is zero or negative (inside out)
        SelfIntersecting = 8,  // triangles of the mesh cross each other
        BooleanFailed = 9,     // the result of an operation would not be a closed manifold
        InternalError = 10,    // the geometry code refused the input
    };

    // Short English text of a status ("no error", "not closed", ...).
    const char* toString(Status status);

    // Indexed triangles, counter-clockwise seen from outside.
    struct TriangleMesh
    {
        std::vector<double> positions;      // x, y, z per vertex
        std::vector<std::uint32_t> indices; // three per triangle
        std::vector<std::uint64_t> tags;    // one per triangle
    };

    // Separate triangles: nine coordinates each (three corners), and their tags.
    struct TriangleSoup
    {
        std::vector<double> corners;
        std::vector<std::uint64_t> tags;

        std::size_t size() const { return tags.size(); }
    };

    class Solid
    {
    public:
        // The empty solid.
        Solid();
        ~Solid();
        Solid(Solid&& other) noexcept;
        Solid& operator=(Solid&& other) noexcept;
        Solid(const Solid& other);
        Solid& operator=(const Solid& other);

        // A solid from a closed, oriented, non-self-intersecting mesh of positive
        // volume. On any status but NoError the result is empty. The volume is
        // checked before self-intersection, so a flat or inside-out mesh reports
        // NotPositiveVolume.
        static Solid fromMesh(const TriangleMesh& mesh, Status& status);

        bool isEmpty() const;
        std::size_t triangleCount() const;
        // Enclosed volume (0 for the empty solid).
        double volume() const;

        // This solid becomes its union with `other`, in place. When the result
        // would not be a closed manifold (BooleanFailed) it keeps its shape,
        // only split along the intersection; after InternalError (the geometry
        // code threw midway) it is empty.
        Status unite(Solid other);
        // This solid becomes itself minus `other`; failures as for unite.
        Status subtract(Solid other);

        // The surface as triangles with doubles, each with its input tag, in the
        // solid's own order.
        TriangleSoup triangles() const;

    private:
        Status operate(Solid& other, bool subtract);

        struct Impl;
        std::unique_ptr<Impl> impl;
    };

    // A yardstick for timing callers: the plain corefinement calls on the same
    // meshes in the same order (no checks, no tags, each result kept in place;
    // a subtraction from nothing is skipped). Returns the final triangle count.
    std::size_t referenceFold(const std::vector<TriangleMesh>& meshes, const std::vector<bool>& subtract);
}
