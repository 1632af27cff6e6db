// The only file that sees CGAL: exact-construction kernel, surface mesh and
// corefinement. Everything else uses the plain types of MeshBoolean.h.

#include "meshbool/MeshBoolean.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_set>
#include <utility>

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

namespace meshbool
{
    namespace
    {
        using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
        using Point = Kernel::Point_3;
        using Mesh = CGAL::Surface_mesh<Point>;
        using Face = Mesh::Face_index;
        using Vertex = Mesh::Vertex_index;
        using TagMap = Mesh::Property_map<Face, std::uint64_t>;
        namespace PMP = CGAL::Polygon_mesh_processing;

        const char* const tagName = "f:meshbool_tag";

        // Adding a property map that already exists returns the existing one, so the first call
        // creates the tags, 0 for each face, and later calls find them again. The map belongs to
        // the mesh and is copied and moved with it.
        TagMap tagsOf(Mesh& mesh)
        {
            return mesh.add_property_map<Face, std::uint64_t>(tagName, 0).first;
        }

        // add_property_map is not const, hence the cast. Where the tags exist, as after fromMesh
        // or apply, nothing changes; on a default-constructed solid it adds an empty map.
        TagMap tagsOf(const Mesh& mesh)
        {
            return const_cast<Mesh&>(mesh).add_property_map<Face, std::uint64_t>(tagName, 0).first;
        }

        // Hands the tag of a split face to its pieces and the tag of a copied
        // face to its copy. Copied by value into the algorithm: state lives
        // behind a pointer.
        struct TagVisitor : PMP::Corefinement::Default_visitor<Mesh>
        {
            struct State
            {
                // One value is enough, because the algorithm finishes the pieces of one face
                // before it starts to split the next.
                std::uint64_t splitTag = 0;
            };
            State* state = nullptr;

            // The tag is read while `split` still stands for the whole face, before its pieces
            // replace it.
            void before_subface_creations(Face split, Mesh& mesh) { state->splitTag = tagsOf(mesh)[split]; }
            void after_subface_created(Face created, Mesh& mesh) { tagsOf(mesh)[created] = state->splitTag; }
            // Faces of the other solid that enter the result are copied into the target and would
            // otherwise keep tag 0. In a subtraction this gives the walls of a hole the cutter's
            // tags.
            void after_face_copy(Face source, const Mesh& from, Face copy, Mesh& to)
            {
                tagsOf(to)[copy] = tagsOf(from)[source];
            }
        };

        bool finite(double v) { return std::isfinite(v); }

        // The input's own doubles as points of the inexact-construction kernel:
        // the self-intersection test needs exact predicates only, not exact points.
        using FastKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
        // Looks points up by mesh vertex number, not by input index; the two differ when the input
        // has unused vertices or its triangles name the vertices in another order. `points` needs
        // one entry per mesh vertex and must outlive the map.
        struct InputPointMap
        {
            using key_type = Vertex;
            using value_type = FastKernel::Point_3;
            using reference = value_type;
            using category = boost::readable_property_map_tag;

            const std::vector<FastKernel::Point_3>* points = nullptr;

            friend value_type get(const InputPointMap& map, Vertex v) { return (*map.points)[std::size_t(v)]; }
        };

        // Whether every vertex lies on or behind the plane of every triangle,
        // within a millionth of the mesh's extent (the rounding of float input
        // bends flat quads by about that much): the surface of a convex solid,
        // which cannot cross itself when it is also one closed sphere-like sheet.
        bool isConvex(const std::vector<double>& p, const std::vector<std::uint32_t>& indices,
                      const std::vector<std::uint32_t>& used)
        {
            // Only used vertices count: a stray one would stretch the extent and the margin, or
            // fail the plane test although no triangle touches it.
            double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
            for (std::uint32_t i : used)
                for (int k = 0; k < 3; ++k)
                {
                    low[k] = std::min(low[k], p[std::size_t(i) * 3 + std::size_t(k)]);
                    high[k] = std::max(high[k], p[std::size_t(i) * 3 + std::size_t(k)]);
                }
            const double extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2], 0.0});
            const double margin = 1e-6 * extent;
            for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
            {
                const double* a = &p[std::size_t(indices[t]) * 3];
                const double* b = &p[std::size_t(indices[t + 1]) * 3];
                const double* c = &p[std::size_t(indices[t + 2]) * 3];
                const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
                const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
                const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
                const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
                // A triangle without area has no plane to test against. Answering false only costs
                // time, since fromMesh then runs the full pairwise test.
                if (!(length > 0.0))
                    return false;
                for (std::uint32_t i : used)
                {
                    const double* q = &p[std::size_t(i) * 3];
                    // The dot product is the distance in front of the plane times `length`, so the
                    // margin is scaled instead of dividing. For a box, vertices on the tested face
                    // give 0 and the opposite ones a negative value.
                    if ((nx * (q[0] - a[0]) + ny * (q[1] - a[1]) + nz * (q[2] - a[2])) > margin * length)
                        return false;
                }
            }
            return true;
        }

        // Six times the signed volume of the triangles, in doubles, taken about
        // their first corner to keep the products small.
        double volumeOf(const std::vector<double>& p, const std::vector<std::uint32_t>& indices)
        {
            if (indices.empty())
                return 0.0;
            const double* o = &p[std::size_t(indices[0]) * 3];
            double sum = 0.0;
            // Each triangle spans a tetrahedron with `o`, and its determinant is six times the
            // signed volume; over a closed surface the parts outside cancel. For a unit box with
            // `o` at a corner, the six triangles on the faces through that corner give 0 and the
            // other six give 1 each, so the sum is 6 and the result 1.
            for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
            {
                const double* a = &p[std::size_t(indices[t]) * 3];
                const double* b = &p[std::size_t(indices[t + 1]) * 3];
                const double* c = &p[std::size_t(indices[t + 2]) * 3];
                const double ax = a[0] - o[0], ay = a[1] - o[1], az = a[2] - o[2];
                const double bx = b[0] - o[0], by = b[1] - o[1], bz = b[2] - o[2];
                const double cx = c[0] - o[0], cy = c[1] - o[1], cz = c[2] - o[2];
                sum += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
            }
            return sum / 6.0;
        }
    }

    const char* toString(Status status)
    {
        switch (status)
        {
        case Status::NoError: return "no error";
        case Status::NonFinitePosition: return "non-finite position";
        case Status::InvalidTriangles: return "invalid triangle list";
        case Status::IndexOutOfRange: return "index out of range";
        case Status::DegenerateFace: return "degenerate face";
        case Status::NotManifold: return "not manifold";
        case Status::NotClosed: return "not closed";
        case Status::NotPositiveVolume: return "zero or negative volume";
        case Status::SelfIntersecting: return "self-intersecting";
        case Status::BooleanFailed: return "boolean result not manifold";
        case Status::InternalError: return "internal error";
        }
        return "unknown status";
    }

    // Defined here so that the header needs no CGAL include. The destructor and the moves are
    // defined in this file for the same reason: unique_ptr needs the complete type to delete it.
    struct Solid::Impl
    {
        Mesh mesh;
        // The enclosed volume while known (set by fromMesh, dropped by the operations).
        double volume = 0.0;
        // The defaults, 0 and known, fit the empty mesh. While this is false, `volume` is stale
        // and Solid::volume() has to compute it again.
        bool volumeKnown = true;
    };

    Solid::Solid() : impl(std::make_unique<Impl>()) {}
    Solid::~Solid() = default;
    // Leaves `other` without an Impl. The other members dereference it unchecked, so a moved-from
    // solid may only be destroyed or assigned to.
    Solid::Solid(Solid&& other) noexcept : impl(std::move(other.impl)) {}
    Solid& Solid::operator=(Solid&& other) noexcept
    {
        impl = std::move(other.impl);
        return *this;
    }
    // A deep copy: the tags come along with the mesh, and a known volume stays valid for the copy.
    Solid::Solid(const Solid& other) : impl(std::make_unique<Impl>(*other.impl)) {}
    Solid& Solid::operator=(const Solid& other)
    {
        if (this != &other)
            impl = std::make_unique<Impl>(*other.impl);
        return *this;
    }

    // The first failing check decides the status, and later steps rely on earlier ones: indices
    // must be in range before they are looked up, and the surface must be closed before its volume
    // means anything. Inside the try block a failure returns a fresh Solid, because the local one
    // is already partly filled.
    Solid Solid::fromMesh(const TriangleMesh& input, Status& status)
    {
        Solid solid;
        const std::size_t vertexCount = input.positions.size() / 3;
        if (input.positions.size() % 3 != 0 || input.indices.size() % 3 != 0 ||
            input.tags.size() != input.indices.size() / 3)
        {
            status = Status::InvalidTriangles;
            return solid;
        }
        for (double v : input.positions)
        {
            if (!finite(v))
            {
                status = Status::NonFinitePosition;
                return solid;
            }
        }
        for (std::uint32_t index : input.indices)
        {
            if (index >= vertexCount)
            {
                status = Status::IndexOutOfRange;
                return solid;
            }
        }

        try
        {
            Mesh& mesh = solid.impl->mesh;
            // Three edges per triangle is an upper bound. A closed mesh shares each edge between
            // two triangles and needs half: 18, not 36, for a box of 12 triangles.
            mesh.reserve(Mesh::size_type(vertexCount), Mesh::size_type(input.indices.size()),
                         Mesh::size_type(input.tags.size()));
            TagMap tags = tagsOf(mesh);
            // Only vertices that a triangle uses become part of the surface.
            std::vector<Vertex> vertices(vertexCount, Mesh::null_vertex());
            // Adds a vertex on first use and returns the same one afterwards, so triangles join
            // where they share an index. Equal coordinates under different indices stay separate,
            // so a mesh without shared vertices ends as NotClosed.
            auto vertexOf = [&](std::uint32_t index) {
                if (vertices[index] == Mesh::null_vertex())
                {
                    const double* p = &input.positions[std::size_t(index) * 3];
                    vertices[index] = mesh.add_vertex(Point(p[0], p[1], p[2]));
                }
                return vertices[index];
            };
            for (std::size_t t = 0; t < input.tags.size(); ++t)
            {
                const std::uint32_t* corner = &input.indices[t * 3];
                if (corner[0] == corner[1] || corner[1] == corner[2] || corner[0] == corner[2])
                {
                    status = Status::DegenerateFace;
                    return Solid();
                }
                const Face face = mesh.add_face(vertexOf(corner[0]), vertexOf(corner[1]), vertexOf(corner[2]));
                // add_face refuses a triangle whose edge is already taken in the same direction,
                // for example a second one running from vertex 3 to vertex 7.
                if (face == Mesh::null_face())
                {
                    status = Status::NotManifold;
                    return Solid();
                }
                tags[face] = input.tags[t];
            }
            // Closed means that no halfedge borders a hole. A mesh without triangles passes this
            // test and the next, and is turned away by the face count below.
            if (!CGAL::is_closed(mesh))
            {
                status = Status::NotClosed;
                return Solid();
            }
            // Every halfedge is met once around its target unless two fans of
            // triangles share a vertex.
            std::size_t around = 0;
            for (Vertex v : mesh.vertices())
                around += mesh.degree(v);
            // A walk sees just the fan it starts in, so a second fan at the same vertex leaves the
            // sum short. A box reaches 36, twice its 18 edges.
            if (around != mesh.number_of_halfedges())
            {
                status = Status::NotManifold;
                return Solid();
            }
            const double volume = volumeOf(input.positions, input.indices);
            // Large finite coordinates can still overflow in the products, hence the finiteness
            // test.
            if (mesh.number_of_faces() == 0 || !std::isfinite(volume) || !(volume > 0.0))
            {
                status = Status::NotPositiveVolume;
                return Solid();
            }
            // One sheet (Euler characteristic 2) bounding a convex solid needs no
            // pairwise test; anything else gets the full one.
            std::vector<std::uint32_t> used;
            used.reserve(mesh.number_of_vertices());
            for (std::size_t i = 0; i < vertexCount; ++i)
                if (vertices[i] != Mesh::null_vertex())
                    used.push_back(std::uint32_t(i));
            // A box gives 8 - 18 + 12 = 2. Two separate boxes give 4 and a ring-shaped solid gives
            // 0, so both go to the pairwise test. The casts to a signed type matter because the
            // box's sum passes through -10.
            const long long euler = (long long)(mesh.number_of_vertices()) - (long long)(mesh.number_of_edges()) +
                                    (long long)(mesh.number_of_faces());
            const bool convex = euler == 2 && isConvex(input.positions, input.indices, used);
            std::vector<FastKernel::Point_3> points(convex ? 0 : mesh.number_of_vertices());
            for (std::size_t i = 0; i < vertexCount && !convex; ++i)
                if (vertices[i] != Mesh::null_vertex())
                {
                    const double* p = &input.positions[i * 3];
                    points[std::size_t(vertices[i])] = FastKernel::Point_3(p[0], p[1], p[2]);
                }
            InputPointMap map;
            map.points = &points;
            if (!convex &&
                PMP::does_self_intersect(mesh, CGAL::parameters::vertex_point_map(map).geom_traits(FastKernel())))
            {
                status = Status::SelfIntersecting;
                return Solid();
            }
            solid.impl->volume = volume;
            solid.impl->volumeKnown = true;
        }
        catch (const std::exception&)
        {
            status = Status::InternalError;
            return Solid();
        }
        status = Status::NoError;
        return solid;
    }

    bool Solid::isEmpty() const { return impl->mesh.number_of_faces() == 0; }

    std::size_t Solid::triangleCount() const { return impl->mesh.number_of_faces(); }

    double Solid::volume() const
    {
        // An operation that removes everything leaves an empty mesh with its volume marked
        // unknown; this answers 0 without computing anything.
        if (isEmpty())
            return 0.0;
        if (!impl->volumeKnown)
        {
            const TriangleSoup soup = triangles();
            // The soup shares no corners, so corner i is simply index i: triangle 2 uses 6, 7 and
            // 8.
            std::vector<std::uint32_t> indices(soup.corners.size() / 3);
            for (std::size_t i = 0; i < indices.size(); ++i)
                indices[i] = std::uint32_t(i);
            impl->volume = volumeOf(soup.corners, indices);
            impl->volumeKnown = true;
        }
        return impl->volume;
    }

    namespace
    {
        enum class Operation
        {
            Union,
            Difference
        };

        // Corefines both meshes and puts the result in `target`. When the
        // result would not be a closed manifold the target is only corefined:
        // the same surface, split along the intersection.
        Status apply(Mesh& target, Mesh& other, Operation operation)
        {
            TagVisitor::State state;
            TagVisitor visitor;
            visitor.state = &state;
            // Both maps must exist before faces are created, so that the visitor finds them
            // instead of adding a property in the middle of the run.
            tagsOf(target);
            tagsOf(other);
            bool done = false;
            // Naming `target` again as the output makes the operation work in place. `other` is
            // split along the intersection too, so it does not keep its first triangulation.
            if (operation == Operation::Union)
                done = PMP::corefine_and_compute_union(target, other, target, CGAL::parameters::visitor(visitor));
            else
                done = PMP::corefine_and_compute_difference(target, other, target, CGAL::parameters::visitor(visitor));
            // Removed elements are only marked until now. Compacting renumbers the rest, moves the
            // tags with them, and keeps a long chain from piling up dead elements.
            target.collect_garbage();
            return done ? Status::NoError : Status::BooleanFailed;
        }
    }

    // Expects two non-empty solids; unite and subtract deal with empty ones first.
    Status Solid::operate(Solid& other, bool subtract)
    {
        // Dropped before the attempt, so that no exit, not even an exception, leaves an old volume
        // marked as known.
        impl->volumeKnown = false;
        try
        {
            return apply(impl->mesh, other.impl->mesh, subtract ? Operation::Difference : Operation::Union);
        }
        catch (const std::exception&)
        {
            // The surface may be half rebuilt: nothing of it can be trusted.
            impl->mesh.clear();
            return Status::InternalError;
        }
    }

    // `other` comes by value because corefinement alters it: a caller who copies keeps the
    // original, and a.unite(a) works on two separate meshes.
    Status Solid::unite(Solid other)
    {
        if (other.isEmpty())
            return Status::NoError;
        if (isEmpty())
        {
            // Taking over the whole Impl carries the tags and a known volume along without any
            // geometry work.
            impl = std::move(other.impl);
            return Status::NoError;
        }
        return operate(other, false);
    }

    Status Solid::subtract(Solid other)
    {
        if (isEmpty() || other.isEmpty())
            return Status::NoError;
        return operate(other, true);
    }

    TriangleSoup Solid::triangles() const
    {
        TriangleSoup soup;
        const Mesh& mesh = impl->mesh;
        TagMap tags = tagsOf(mesh);
        soup.corners.reserve(mesh.number_of_faces() * 9);
        soup.tags.reserve(mesh.number_of_faces());
        for (Face face : mesh.faces())
        {
            // Follows the face's orientation, so the corners stay counter-clockwise seen from
            // outside, though the first corner need not be the input's first.
            for (Vertex v : CGAL::vertices_around_face(mesh.halfedge(face), mesh))
            {
                const Point& p = mesh.point(v);
                soup.corners.push_back(CGAL::to_double(p.x()));
                soup.corners.push_back(CGAL::to_double(p.y()));
                soup.corners.push_back(CGAL::to_double(p.z()));
            }
            soup.tags.push_back(tags[face]);
        }
        return soup;
    }

    std::size_t referenceFold(const std::vector<TriangleMesh>& meshes, const std::vector<bool>& subtract)
    {
        Mesh result;
        for (std::size_t i = 0; i < meshes.size(); ++i)
        {
            const TriangleMesh& input = meshes[i];
            Mesh mesh;
            std::vector<Vertex> vertices;
            for (std::size_t v = 0; v + 2 < input.positions.size(); v += 3)
                vertices.push_back(mesh.add_vertex(Point(input.positions[v], input.positions[v + 1], input.positions[v + 2])));
            // Indices go in unchecked, so callers must pass meshes that fromMesh would accept.
            for (std::size_t t = 0; t + 2 < input.indices.size(); t += 3)
                mesh.add_face(vertices[input.indices[t]], vertices[input.indices[t + 1]], vertices[input.indices[t + 2]]);
            const bool cut = i < subtract.size() && subtract[i];
            // True at the start and again after a cut that removed everything; the next united
            // mesh then becomes the result as it is.
            if (result.number_of_faces() == 0)
            {
                if (!cut)
                    result = std::move(mesh);
                continue;
            }
            if (cut)
                PMP::corefine_and_compute_difference(result, mesh, result);
            else
                PMP::corefine_and_compute_union(result, mesh, result);
        }
        return result.number_of_faces();
    }
}

