/*
 * Builds the meshes that the atlas tests unwrap: cubes, a sphere, a flat grid, a winding ramp and
 * models loaded through assimp. Each builder appends vertices to flat float arrays, then indices
 * into them, and decl() exposes those arrays to the atlas. Where a builder fills normals or UVs it
 * pushes them in step with the positions, because the vertex count is derived from the positions
 * alone.
 */
#include "TestMeshes.h"

#include <cmath>

#ifdef NORVA_ATLAS_WITH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif

namespace atlas::test
{
    namespace
    {
        constexpr float kPi = 3.14159265358979f;

        void push3(std::vector<float>& v, float x, float y, float z)
        {
            v.push_back(x);
            v.push_back(y);
            v.push_back(z);
        }
    }

    // The result points into this mesh's vectors, so the mesh must outlive its use and must not be
    // resized meanwhile. Empty normals or UVs become an explicit null, since data() of an empty
    // vector need not be null.
    MeshDecl TestMesh::decl() const
    {
        MeshDecl d;
        d.positions = positions.data();
        d.normals = normals.empty() ? nullptr : normals.data();
        d.uvs = uvs.empty() ? nullptr : uvs.data();
        d.vertexCount = vertexCount();
        d.indices = indices.data();
        d.indexCount = std::uint32_t(indices.size());
        return d;
    }

    TestMesh splitCube(float h)
    {
        // Per face: normal, then two in-plane axes whose cross product is the normal.
        static const float faces[6][9] = {
            {1, 0, 0, 0, 1, 0, 0, 0, 1},  {-1, 0, 0, 0, 0, 1, 0, 1, 0}, {0, 1, 0, 0, 0, 1, 1, 0, 0},
            {0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 1, 1, 0, 0, 0, 1, 0},  {0, 0, -1, 0, 1, 0, 1, 0, 0},
        };
        TestMesh m;
        for (const auto& f : faces)
        {
            // Taken before the face's corners are pushed, so it is the index of the first one: 0,
            // 4, 8 and so on up to 20.
            const std::uint32_t base = m.vertexCount();
            static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners)
            {
                // Starts at the face centre and moves along both in-plane axes. On the first face,
                // corner {1, -1} lands at h * (1, 1, -1).
                push3(m.positions, h * (f[0] + c[0] * f[3] + c[1] * f[6]), h * (f[1] + c[0] * f[4] + c[1] * f[7]),
                      h * (f[2] + c[0] * f[5] + c[1] * f[8]));
                push3(m.normals, f[0], f[1], f[2]);
                // Maps -1..1 to 0..1, so the six faces all cover the same full UV square.
                m.uvs.push_back(0.5f + 0.5f * c[0]);
                m.uvs.push_back(0.5f + 0.5f * c[1]);
            }
            // The corners run counter-clockwise in the plane of the two axes, so both triangles
            // face along the normal.
            for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                m.indices.push_back(base + i);
        }
        return m;
    }

    TestMesh sharedCube(float h)
    {
        TestMesh m;
        // Bits 0, 1 and 2 of the index pick the sign of x, y and z: corner 5 (binary 101) is (h,
        // -h, h). The index table below depends on this numbering.
        for (int i = 0; i < 8; ++i)
            push3(m.positions, (i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
        // Counter-clockwise seen from outside.
        m.indices = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                     2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
        return m;
    }

    TestMesh uvSphere(std::uint32_t rings, std::uint32_t segments, float r)
    {
        TestMesh m;
        // Both loops include their upper bound, giving (rings + 1) * (segments + 1) vertices. The
        // last column repeats the first one's positions, up to rounding, but has u = 1 instead of
        // 0. Both counts must be at least 1, as they are divisors.
        for (std::uint32_t i = 0; i <= rings; ++i)
        {
            const float theta = kPi * float(i) / float(rings);
            for (std::uint32_t j = 0; j <= segments; ++j)
            {
                const float phi = 2.0f * kPi * float(j) / float(segments);
                const float x = std::sin(theta) * std::cos(phi), y = std::cos(theta), z = std::sin(theta) * std::sin(phi);
                push3(m.positions, r * x, r * y, r * z);
                push3(m.normals, x, y, z);
                m.uvs.push_back(float(j) / float(segments));
                m.uvs.push_back(float(i) / float(rings));
            }
        }
        const std::uint32_t row = segments + 1;
        for (std::uint32_t i = 0; i < rings; ++i)
        {
            for (std::uint32_t j = 0; j < segments; ++j)
            {
                // With 8 segments a row holds 9 vertices, so the quad at i = 1, j = 2 has a = 11,
                // b = 12, c = 20 and d = 21.
                const std::uint32_t a = i * row + j, b = a + 1, c = a + row, d = c + 1;
                // Outward facing: (a, b, d) and (a, d, c).
                for (std::uint32_t v : {a, b, d, a, d, c})
                    m.indices.push_back(v);
            }
        }
        return m;
    }

    TestMesh grid(std::uint32_t cells, float size)
    {
        TestMesh m;
        for (std::uint32_t i = 0; i <= cells; ++i)
            for (std::uint32_t j = 0; j <= cells; ++j)
            {
                push3(m.positions, size * float(j) / float(cells), 0.0f, size * float(i) / float(cells));
                push3(m.normals, 0, 1, 0);
            }
        const std::uint32_t row = cells + 1;
        for (std::uint32_t i = 0; i < cells; ++i)
            for (std::uint32_t j = 0; j < cells; ++j)
            {
                const std::uint32_t a = i * row + j, b = a + 1, c = a + row, d = c + 1;
                // Rows advance along +z and columns along +x, so going a, c, d turns from +z
                // towards +x and the face points to +y.
                for (std::uint32_t v : {a, c, d, a, d, b})
                    m.indices.push_back(v);
            }
        return m;
    }

    TestMesh helicoid(float turns, std::uint32_t steps, float r0, float r1, float rise)
    {
        TestMesh m;
        for (std::uint32_t i = 0; i <= steps; ++i)
        {
            const float t = float(i) / float(steps);
            // With 2 turns, t = 0.5 gives a full circle: the strip is back above its start, higher
            // by one `rise`.
            const float a = 2.0f * kPi * turns * t;
            const float y = rise * turns * t;
            push3(m.positions, r0 * std::cos(a), y, r0 * std::sin(a));
            push3(m.positions, r1 * std::cos(a), y, r1 * std::sin(a));
        }
        for (std::uint32_t i = 0; i < steps; ++i)
        {
            // Vertices alternate inner and outer, so step 3 joins 6 (inner) and 7 (outer) to 8 and
            // 9 of the next step.
            const std::uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
            for (std::uint32_t v : {a, c, d, a, d, b})
                m.indices.push_back(v);
        }
        return m;
    }

    // Lets a test tell a build without assimp from an unreadable file, as loadModel returns an
    // empty mesh for both.
    bool canLoadModels()
    {
#ifdef NORVA_ATLAS_WITH_ASSIMP
        return true;
#else
        return false;
#endif
    }

    TestMesh loadModel(const std::string& path)
    {
        TestMesh m;
#ifdef NORVA_ATLAS_WITH_ASSIMP
        // The importer owns the scene and frees it when this function returns, so everything
        // needed is copied into the mesh.
        Assimp::Importer importer;
        // Joining vertices gives shared indices to formats that store each triangle's corners
        // separately, such as STL. Sorting by type splits mixed meshes, so points and lines end up
        // in meshes that the loop can skip whole.
        const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                                           aiProcess_SortByPType);
        if (!scene)
            return m;
        for (unsigned mi = 0; mi < scene->mNumMeshes; ++mi)
        {
            const aiMesh* mesh = scene->mMeshes[mi];
            if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE))
                continue;
            // Face indices restart at 0 in each assimp mesh. If 100 vertices are already merged,
            // index 3 becomes 103.
            const std::uint32_t base = m.vertexCount();
            for (unsigned v = 0; v < mesh->mNumVertices; ++v)
            {
                push3(m.positions, mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z);
                // Meshes of one file may differ in what they carry, so missing normals and UVs are
                // filled with zeros. Leaving them out would shift the values of later meshes onto
                // the wrong vertices.
                if (mesh->HasNormals())
                    push3(m.normals, mesh->mNormals[v].x, mesh->mNormals[v].y, mesh->mNormals[v].z);
                else
                    push3(m.normals, 0, 0, 0);
                const bool uv = mesh->HasTextureCoords(0);
                m.uvs.push_back(uv ? mesh->mTextureCoords[0][v].x : 0.0f);
                m.uvs.push_back(uv ? mesh->mTextureCoords[0][v].y : 0.0f);
            }
            for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            {
                const aiFace& face = mesh->mFaces[f];
                if (face.mNumIndices != 3)
                    continue;
                for (unsigned k = 0; k < 3; ++k)
                    m.indices.push_back(base + face.mIndices[k]);
            }
        }
#else
        (void)path;
#endif
        return m;
    }
}
