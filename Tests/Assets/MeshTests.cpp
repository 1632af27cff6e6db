// Meshes and sub-meshes: the vertex and its layout, buffers, bounds and the
// ".mesh" file.
#include "AssetProjectSupport.h"

#include "Assets/Mesh.h"
#include "Assets/MeshRecords.h"
#include "Core/Hash.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <limits>

using GX::Mesh;
using GX::MeshVertex;
using GX::SubMesh;

namespace
{
    using MeshAsset = assets2::ProjectTest;

    // Only the position is set; the other members stay as a default-constructed MeshVertex has
    // them.
    MeshVertex vertex(float x, float y, float z)
    {
        MeshVertex v;
        v.position = {x, y, z};
        return v;
    }

    // A right triangle with legs of length 1 in the plane z = 0, moved along x: offset 2 spans (2,
    // 0, 0) to (3, 1, 0). The pointer is owning. A test either hands it to a mesh with addSubMesh,
    // whose destructor then frees it, or deletes it itself.
    SubMesh* triangle(float offset = 0.0f)
    {
        auto* s = new SubMesh();
        s->vertices = {vertex(offset, 0, 0), vertex(offset + 1, 0, 0), vertex(offset, 1, 0)};
        s->indices = {0, 1, 2};
        return s;
    }

    // A sub-mesh whose every field differs from its default.
    SubMesh* fullSubMesh()
    {
        auto* s = new SubMesh();
        s->materialName = "Materials/Body.material";
        s->hasLightmapUVs = true;
        // 256 vertices let every colour channel take each byte value once: 7 and 13 are odd, so i
        // * 7 and i * 13 modulo 256 repeat no value. Colours are floats in the file, so each of
        // the 256 values has to survive the conversion there and back.
        for (int i = 0; i < 256; ++i)
        {
            MeshVertex v;
            const float f = static_cast<float>(i);
            v.position = {f, -f, f * 0.5f};
            v.normal = {0, 1, f};
            v.tangent = {1, f, 0};
            v.bitangent = {f, 0, 1};
            // Dividing by 256 is exact in binary floating point, as are the halves and quarters
            // here, so the tests can compare with == and need no tolerance.
            v.texcoord0 = {f / 256, 1 - f / 256};
            v.texcoord1 = {0.25f, f};
            v.blendWeights = {0.5f, 0.25f, 0.125f, 0.125f};
            v.blendIndices = {0, 1, 2, f};
            v.color[0] = static_cast<std::uint8_t>(i);
            v.color[1] = static_cast<std::uint8_t>(255 - i);
            v.color[2] = static_cast<std::uint8_t>((i * 7) & 0xFF);
            v.color[3] = static_cast<std::uint8_t>((i * 13) & 0xFF);
            s->vertices.push_back(v);
        }
        s->indices = {0, 1, 2, 2, 3, 0, 4, 5, 6};
        // The empty list between two filled ones checks that a zero count is written and read
        // without shifting the list after it.
        s->lodIndices = {{0, 1, 2}, {}, {4, 5, 6}};
        auto* bone = new GX::BoneInfo();
        bone->name = "Armature|Hip";
        bone->offsetMatrix = glm::mat4(1.0f);
        // glm indexes by column, so this is the translation. With the single off-diagonal 0.5
        // below, the matrix is not symmetric, and a transposed matrix would not compare equal.
        bone->offsetMatrix[3] = glm::vec4(1, 2, 3, 1);
        bone->offsetMatrix[0][1] = 0.5f;
        s->bones.push_back(bone);
        return s;
    }

    // The file of a mesh of one sub-mesh without names or bones: after the
    // 73-byte header every field is a four-byte number but the lightmap flag.
    constexpr std::size_t plainFlagAt = 73 + 24, plainCountAt = plainFlagAt + 1;

    // Such a file with the byte-order flag set and every number reversed.
    std::string byteSwappedPlainMesh(const std::string& bytes)
    {
        // Works only for the plain layout above: a non-empty name or a bone would put single bytes
        // between the numbers, and each later group of four would be reversed across a field
        // boundary.
        std::string swapped = bytes;
        swapped[32] = 1;
        // Reverses whole groups of four from the given start; up to three bytes left over at the
        // end stay as they are.
        auto reverseWords = [&](std::size_t from, std::size_t to)
        {
            for (std::size_t i = from; i + 4 <= to; i += 4)
                std::reverse(swapped.begin() + static_cast<std::ptrdiff_t>(i),
                             swapped.begin() + static_cast<std::ptrdiff_t>(i + 4));
        };
        reverseWords(33, 37);
        // Bytes 37 to 68 of the header are not touched. This range is 28 bytes: the header's last
        // number at 69 and the six numbers from 73 up to the flag at 97.
        reverseWords(69, plainFlagAt);
        // Starts again one byte after the flag, at 98, because the groups of four are counted from
        // there and no longer from the header.
        reverseWords(plainCountAt, swapped.size());
        return swapped;
    }
}

// The offsets add up from the member sizes: four vectors of 12 bytes end at 48, two texture
// coordinates of 8 at 64, weights and indices of 16 each at 96, and four colour bytes at 100. The
// renderer's layout must give the same numbers, or it would read one member as another.
TEST(MeshVertexLayout, HundredBytesInTheRendererOrder)
{
    EXPECT_EQ(sizeof(MeshVertex), 100u);
    EXPECT_EQ(offsetof(MeshVertex, normal), 12u);
    EXPECT_EQ(offsetof(MeshVertex, texcoord0), 48u);
    EXPECT_EQ(offsetof(MeshVertex, blendWeights), 64u);
    EXPECT_EQ(offsetof(MeshVertex, blendIndices), 80u);
    EXPECT_EQ(offsetof(MeshVertex, color), 96u);

    const gfx::VertexLayout& layout = GX::meshVertexLayout();
    EXPECT_EQ(layout.getStride(), 100u);
    using A = gfx::Attrib;
    const struct
    {
        A::Enum attrib;
        std::uint16_t offset;
        std::uint8_t num;
        gfx::AttribType::Enum type;
        bool normalized;
    } expected[] = {
        {A::Position, 0, 3, gfx::AttribType::Float, false},   {A::Normal, 12, 3, gfx::AttribType::Float, false},
        {A::Tangent, 24, 3, gfx::AttribType::Float, false},   {A::Bitangent, 36, 3, gfx::AttribType::Float, false},
        {A::TexCoord0, 48, 2, gfx::AttribType::Float, true},  {A::TexCoord1, 56, 2, gfx::AttribType::Float, true},
        {A::Weight, 64, 4, gfx::AttribType::Float, false},    {A::Indices, 80, 4, gfx::AttribType::Float, false},
        {A::Color0, 96, 4, gfx::AttribType::Uint8, true},
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE(static_cast<int>(e.attrib));
        // An assertion, as the offset and the decoded format mean nothing for an attribute the
        // layout lacks.
        ASSERT_TRUE(layout.has(e.attrib));
        EXPECT_EQ(layout.getOffset(e.attrib), e.offset);
        std::uint8_t num = 0;
        gfx::AttribType::Enum type{};
        // decode fills asInt too, but the table holds no expectation for it.
        bool normalized = false, asInt = false;
        layout.decode(e.attrib, num, type, normalized, asInt);
        EXPECT_EQ(num, e.num);
        EXPECT_EQ(type, e.type);
        EXPECT_EQ(normalized, e.normalized);
    }
}

// The record size is measured as the difference between one vertex and none, so the fields both
// share cancel out. It is larger than the 100 bytes of a MeshVertex in memory, so a vertex cannot
// be copied to the file as it stands.
TEST(MeshRecords, VertexRecordIs152BytesAndAnEmptySubMeshIsItsCounts)
{
    GX::SSubMesh empty;
    GX::SSubMesh one;
    one.vertices.resize(1);
    const std::string a = GX::BinarySerializer::toBytes(empty);
    const std::string b = GX::BinarySerializer::toBytes(one);
    EXPECT_EQ(b.size() - a.size(), 152u);

    // version, name "M", flag, four zero counts.
    empty.materialName = "M";
    GX::SSubMesh none;
    const std::string header = GX::BinarySerializer::toBytes(none);
    const std::string withName = GX::BinarySerializer::toBytes(empty);
    // One letter adds one byte: the length is a number stored in front, and no terminator follows.
    EXPECT_EQ(withName.size() - header.size(), 1u);
    // 26 bytes are 4 for the version, 4 for the name's length, 1 for "M", 1 for the flag and 4 * 4
    // for the counts.
    const std::string tail = withName.substr(withName.size() - 26);
    // The length 10 is given explicitly because the literal holds zero bytes, at the first of
    // which the string would otherwise end.
    EXPECT_EQ(tail, std::string("\0\0\0\0\1\0\0\0M\0", 10) + std::string(16, '\0'));
}

TEST_F(MeshAsset, SaveAndLoadKeepEveryField)
{
    Mesh* mesh = Mesh::create(library, "Models/Body.mesh");
    mesh->setSourceNodeName("Body");
    mesh->setSourceFile("Models/Character.fbx");
    mesh->setSourceLocation(assets);
    SubMesh* full = fullSubMesh();
    mesh->addSubMesh(full);
    mesh->addSubMesh(new SubMesh());
    EXPECT_EQ(full->parent, mesh);
    std::filesystem::create_directories(library + "Models");
    mesh->save();
    // Deleted before the load, so the fields checked below can only come from the file.
    delete mesh;

    Mesh* loaded = Mesh::load(library, "Models/Body.mesh");
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->loaded);
    EXPECT_EQ(loaded->sourceNodeName, "Body");
    EXPECT_EQ(loaded->getSourceFile(), "Models/Character.fbx");
    // The source location was set before saving but comes back empty: unlike the node name and the
    // source file, it does not travel with the mesh file.
    EXPECT_EQ(loaded->sourceLocation, "");
    ASSERT_EQ(loaded->subMeshes.size(), 2u);

    // A second copy to compare with, since the first belonged to the deleted mesh. No mesh owns
    // this one, so the test deletes it.
    SubMesh* expected = fullSubMesh();
    const SubMesh* got = loaded->subMeshes[0];
    // Loading leaves parent null, whereas addSubMesh sets it to the mesh.
    EXPECT_EQ(got->parent, nullptr);
    EXPECT_EQ(got->materialName, expected->materialName);
    EXPECT_TRUE(got->hasLightmapUVs);
    ASSERT_EQ(got->vertices.size(), expected->vertices.size());
    for (std::size_t i = 0; i < got->vertices.size(); ++i)
    {
        SCOPED_TRACE(i);
        const MeshVertex& g = got->vertices[i];
        const MeshVertex& e = expected->vertices[i];
        EXPECT_EQ(g.position, e.position);
        EXPECT_EQ(g.normal, e.normal);
        EXPECT_EQ(g.tangent, e.tangent);
        EXPECT_EQ(g.bitangent, e.bitangent);
        EXPECT_EQ(g.texcoord0, e.texcoord0);
        EXPECT_EQ(g.texcoord1, e.texcoord1);
        EXPECT_EQ(g.blendWeights, e.blendWeights);
        EXPECT_EQ(g.blendIndices, e.blendIndices);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(g.color[c], e.color[c]) << "channel " << c;
    }
    EXPECT_EQ(got->indices, expected->indices);
    EXPECT_EQ(got->lodIndices, expected->lodIndices);
    ASSERT_EQ(got->bones.size(), 1u);
    EXPECT_EQ(got->bones[0]->name, "Armature|Hip");
    // Compared with a freshly computed hash, not with the expected bone's, because fullSubMesh
    // never sets nameHash.
    EXPECT_EQ(got->bones[0]->nameHash, GX::Hash::fnv1a("Armature|Hip"));
    EXPECT_EQ(got->bones[0]->offsetMatrix, expected->bones[0]->offsetMatrix);
    EXPECT_TRUE(got->buffersCreated);
    EXPECT_TRUE(gfx::isValid(got->vertexBuffer));
    EXPECT_TRUE(gfx::isValid(got->indexBuffer));

    const SubMesh* empty = loaded->subMeshes[1];
    EXPECT_TRUE(empty->vertices.empty() && empty->indices.empty() && empty->bones.empty() &&
                empty->lodIndices.empty());
    // Loading makes no vertex buffer for a sub-mesh without vertices, so code that draws has to
    // check the handle.
    EXPECT_FALSE(gfx::isValid(empty->vertexBuffer));
    delete expected;

    // Registered and loaded: the same object, the file untouched.
    std::filesystem::remove(library + "Models/Body.mesh");
    EXPECT_EQ(Mesh::load(library, "Models/Body.mesh"), loaded);
}

TEST_F(MeshAsset, SavedFileHasTheBytesOfItsRecord)
{
    // The mesh as an SMesh record, field by field, against Mesh::save's bulk writer.
    Mesh* source = Mesh::create(library, "Bulk.mesh");
    source->sourceNodeName = "Body";
    source->sourceFile = "Models/Body.fbx";
    source->addSubMesh(fullSubMesh());
    // An empty sub-mesh between two filled ones shows that the bulk writer still puts the next one
    // at the right place.
    source->addSubMesh(new SubMesh());
    source->addSubMesh(triangle(3));
    source->save();

    GX::SMesh record;
    record.sourceNodeName = source->sourceNodeName;
    record.sourceFile = source->sourceFile;
    for (const SubMesh* subMesh : source->subMeshes)
    {
        GX::SSubMesh& s = record.subMeshes.emplace_back();
        s.materialName = subMesh->materialName;
        s.hasLightmapUVs = subMesh->hasLightmapUVs;
        for (const MeshVertex& v : subMesh->vertices)
        {
            GX::SVertexBuffer& sv = s.vertices.emplace_back();
            sv.store(v);
            sv.blendWeights = v.blendWeights;
            sv.blendIndices = v.blendIndices;
            // The factor must be the very float the writer uses, since another would change the
            // stored bytes. It lies slightly above 1/255, which keeps a product such as 3 * factor
            // * 255 from falling just under 3 and being truncated to 2.
            sv.color = GX::SColor(v.color[0] * 0.003921569f, v.color[1] * 0.003921569f, v.color[2] * 0.003921569f,
                                  v.color[3] * 0.003921569f);
        }
        s.indices = subMesh->indices;
        for (const auto& lod : subMesh->lodIndices)
            s.lods.emplace_back().indices = lod;
        for (const GX::BoneInfo* bone : subMesh->bones)
        {
            GX::SBoneInfo& sb = s.bones.emplace_back();
            sb.name = bone->name;
            sb.offsetMatrix = GX::SMatrix4(bone->offsetMatrix);
        }
    }
    ASSERT_TRUE(GX::BinarySerializer::saveFile(library + "Record.mesh", record, "Mesh"));
    const std::string written = assets2::readBytes(library + "Bulk.mesh");
    // 256 * 152 = 38912 bytes for the first sub-mesh's vertices alone, so the comparison below
    // cannot pass on two empty or broken files.
    EXPECT_GT(written.size(), 256u * 152u);
    // Compared as a bool so that a failure does not print some 39000 binary bytes.
    EXPECT_TRUE(written == assets2::readBytes(library + "Record.mesh"));
    delete source;
}

TEST_F(MeshAsset, StoredColoursAreTruncatedAndLimited)
{
    GX::SMesh record;
    GX::SSubMesh& s = record.subMeshes.emplace_back();
    s.vertices.resize(2);
    // 0.5 * 255 = 127.5 is cut to 127, not rounded to 128; 1.5 is limited to 255 and -0.25 to 0.
    // In the second vertex 0.999 * 255 = 254.7 gives 254.
    s.vertices[0].color = GX::SColor(0.5f, 1.5f, -0.25f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    s.vertices[1].color = GX::SColor(nan, inf, -inf, 0.999f);
    ASSERT_TRUE(GX::BinarySerializer::saveFile(library + "c.mesh", record, "Mesh"));
    Mesh* mesh = Mesh::load(library, "c.mesh");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->subMeshes.size(), 1u);
    const std::uint8_t* c = mesh->subMeshes[0]->vertices[0].color;
    EXPECT_EQ(c[0], 127);
    EXPECT_EQ(c[1], 255);
    EXPECT_EQ(c[2], 0);
    EXPECT_EQ(c[3], 255);
    c = mesh->subMeshes[0]->vertices[1].color;
    EXPECT_EQ(c[0], 0) << "NaN";
    EXPECT_EQ(c[1], 255);
    EXPECT_EQ(c[2], 0);
    EXPECT_EQ(c[3], 254);
    // The rule written out. !(value > 0) is also true for NaN, which value <= 0 would miss, and
    // the limit at 255 comes before the cast because converting NaN or an out-of-range float to
    // int is undefined in C++.
    for (float value : {nan, inf, -inf, 0.0f, 1e-9f, 0.5f, 0.999f, 1.0f, 2.0f})
        EXPECT_EQ(GX::colorChannelByte(value),
                  !(value > 0.0f) ? 0 : (value * 255.0f >= 255.0f ? 255 : static_cast<int>(value * 255.0f)))
            << value;
}

TEST_F(MeshAsset, ForeignAndMissingFiles)
{
    GX::SMesh record;
    record.subMeshes.emplace_back();
    // The record itself is valid; only the data type name in the file differs from the "Mesh" that
    // the loader expects.
    ASSERT_TRUE(GX::BinarySerializer::saveFile(library + "Foreign.mesh", record, "Material"));
    Mesh* mesh = Mesh::load(library, "Foreign.mesh");
    ASSERT_NE(mesh, nullptr);
    // A file of the wrong type still gives an object that counts as loaded, with no sub-meshes and
    // the unit box. Callers cannot tell it from an empty mesh by the pointer, only by the log.
    EXPECT_TRUE(mesh->loaded);
    EXPECT_TRUE(mesh->subMeshes.empty());
    EXPECT_TRUE(mesh->bounds.isFinite());
    EXPECT_EQ(mesh->bounds.getMinimum(), glm::vec3(-1));
    EXPECT_EQ(mesh->bounds.getMaximum(), glm::vec3(1));
    EXPECT_TRUE(logged("[Foreign.mesh] Error loading model cache: Incompatible data type", GX::Debug::Error));

    // A truncated file keeps what was read before the cut.
    Mesh* source = Mesh::create(library, "Whole.mesh");
    source->addSubMesh(triangle());
    source->addSubMesh(triangle(5));
    source->save();
    delete source;
    std::string bytes = assets2::readBytes(library + "Whole.mesh");
    // Behind its last vertex a triangle has 24 bytes: the index count, three indices and two zero
    // counts. Cutting 20 therefore damages only the second sub-mesh, and the first is complete.
    assets2::writeBytes(library + "Cut.mesh", bytes.substr(0, bytes.size() - 20));
    // Emptied so that the message of the previous load cannot satisfy the next check.
    log.clear();
    Mesh* cut = Mesh::load(library, "Cut.mesh");
    ASSERT_NE(cut, nullptr);
    ASSERT_FALSE(cut->subMeshes.empty());
    EXPECT_EQ(cut->subMeshes[0]->vertices.size(), 3u);
    EXPECT_TRUE(logged("[Cut.mesh] Error loading model cache: Reading from file failed", GX::Debug::Error));

    log.clear();
    // Unlike a foreign or truncated file, a missing one gives null, and its message carries the
    // full path instead of the name inside the library. A name that climbs out of the library
    // gives null as well.
    EXPECT_EQ(Mesh::load(library, "Nothing.mesh"), nullptr);
    EXPECT_TRUE(logged("[" + library + "Nothing.mesh] Error loading mesh: file does not exists", GX::Debug::Error));
    EXPECT_EQ(Mesh::load(library, "../Whole.mesh"), nullptr);
}

TEST_F(MeshAsset, ByteSwappedFilesAndDamagedVertexCounts)
{
    // No strings: after the header every field is a four-byte number but the
    // lightmap flag.
    SubMesh* full = fullSubMesh();
    // Takes over the vertices and index lists but neither the material name nor the bones, whose
    // text would break the fixed offsets.
    auto* plain = new SubMesh();
    plain->vertices = full->vertices;
    plain->indices = full->indices;
    plain->lodIndices = full->lodIndices;
    Mesh* source = Mesh::create(library, "Plain.mesh");
    source->addSubMesh(plain);
    source->save();
    delete source;
    const std::string bytes = assets2::readBytes(library + "Plain.mesh");
    // Header 73 bytes; mesh version and two empty names, sub-mesh count,
    // version and empty name; the flag byte; then numbers to the end.
    constexpr std::size_t countAt = plainCountAt;
    // Checks the offsets before any byte is changed by position. The last bracket counts four-byte
    // numbers: the index count and 9 indices, the counts of LOD lists and bones, two numbers for
    // each of the three lists and their 6 indices. In all 98 + 4 + 38912 + 96 = 39110 bytes.
    ASSERT_EQ(bytes.size(), countAt + 4 + full->vertices.size() * 152 + 4 * (1 + 9 + 1 + 1 + 3 * 2 + 6));

    // Compares the first count vertices; the sub-mesh may hold more. An ASSERT inside a lambda
    // leaves only the lambda, so the test goes on after the first differing vertex.
    auto expectVertices = [&](const SubMesh* got, std::size_t count)
    {
        ASSERT_GE(got->vertices.size(), count);
        for (std::size_t i = 0; i < count; ++i)
        {
            const MeshVertex& g = got->vertices[i];
            const MeshVertex& e = full->vertices[i];
            ASSERT_TRUE(g.position == e.position && g.normal == e.normal && g.tangent == e.tangent &&
                        g.bitangent == e.bitangent && g.texcoord0 == e.texcoord0 && g.texcoord1 == e.texcoord1 &&
                        g.blendWeights == e.blendWeights && g.blendIndices == e.blendIndices &&
                        std::equal(g.color, g.color + 4, e.color))
                << "vertex " << i;
        }
    };

    assets2::writeBytes(library + "Swapped.mesh", byteSwappedPlainMesh(bytes));
    Mesh* loaded = Mesh::load(library, "Swapped.mesh");
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->subMeshes.size(), 1u);
    EXPECT_EQ(loaded->subMeshes[0]->vertices.size(), full->vertices.size());
    expectVertices(loaded->subMeshes[0], full->vertices.size());
    EXPECT_EQ(loaded->subMeshes[0]->indices, full->indices);
    EXPECT_EQ(loaded->subMeshes[0]->lodIndices, full->lodIndices);

    // A count past the end fails without allocating for it; one whose records
    // cannot all be there keeps the vertices read before the end.
    struct Case
    {
        const char* name;
        std::int32_t count;
        std::size_t kept;
    };
    // 39110 - 98 - 4 = 39008 bytes follow the count. 39008 / 152 gives 256 whole records with 96
    // bytes over, and the record begun in those 96 bytes is kept too, hence 257 for "Long.mesh".
    const std::size_t tail = bytes.size() - countAt - 4;
    for (const Case& c : {Case{"Huge.mesh", 0x7FFFFFFF, 0},
                          Case{"Long.mesh", static_cast<std::int32_t>(full->vertices.size() * 10), tail / 152 + 1}})
    {
        SCOPED_TRACE(c.name);
        std::string damaged = bytes;
        // Copied bytewise because offset 98 is not a multiple of four, so the count cannot be
        // written through an int pointer.
        std::memcpy(damaged.data() + countAt, &c.count, 4);
        assets2::writeBytes(library + c.name, damaged);
        log.clear();
        Mesh* mesh = Mesh::load(library, c.name);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->subMeshes.size(), 1u);
        EXPECT_EQ(mesh->subMeshes[0]->vertices.size(), c.kept);
        // Vertex 257 of "Long.mesh" is made from index data, so only the 256 real ones are
        // compared.
        expectVertices(mesh->subMeshes[0], std::min(c.kept, full->vertices.size()));
        EXPECT_TRUE(mesh->subMeshes[0]->indices.empty());
        EXPECT_TRUE(logged("[" + std::string(c.name) + "] Error loading model cache: Reading from file failed",
                           GX::Debug::Error));
    }
    delete full;
}

TEST_F(MeshAsset, BoundsOnlyGrowAndAnEmptyMeshGetsTheUnitBox)
{
    Mesh* empty = Mesh::create(library, "Empty.mesh");
    // The sub-mesh has no vertices, so no position ever starts the box and loading falls back to
    // -1 to 1 on each axis.
    empty->addSubMesh(new SubMesh());
    empty->load();
    EXPECT_EQ(empty->bounds.getMinimum(), glm::vec3(-1));
    EXPECT_EQ(empty->bounds.getMaximum(), glm::vec3(1));

    Mesh* mesh = Mesh::create(library, "Tri.mesh");
    mesh->addSubMesh(triangle(2));
    mesh->load();
    EXPECT_EQ(mesh->bounds.getMinimum(), glm::vec3(2, 0, 0));
    EXPECT_EQ(mesh->bounds.getMaximum(), glm::vec3(3, 1, 0));

    // All vertices move to one point inside the old box. The maximum stays (3, 1, 0), because
    // recalculateBounds extends the present box instead of starting anew.
    for (auto& v : mesh->subMeshes[0]->vertices)
        v.position = glm::vec3(2.5f, 0.5f, 0);
    mesh->recalculateBounds();
    EXPECT_EQ(mesh->bounds.getMaximum(), glm::vec3(3, 1, 0));
    // Only x passes the old maximum: 3 becomes 9, while y keeps the 1 of a position that no vertex
    // has any more.
    mesh->subMeshes[0]->vertices[0].position = glm::vec3(9, 0, 0);
    mesh->recalculateBounds();
    EXPECT_EQ(mesh->bounds.getMaximum(), glm::vec3(9, 1, 0));
}

TEST_F(MeshAsset, BufferCreationCommitAndLevelsOfDetail)
{
    SubMesh* s = new SubMesh();
    // Creating buffers for an empty sub-mesh already sets buffersCreated, so the second call below
    // does nothing even though there are vertices by then. After changing the arrays, commit is
    // the call that rebuilds.
    s->createBuffers();
    EXPECT_TRUE(s->buffersCreated);
    EXPECT_FALSE(gfx::isValid(s->vertexBuffer));
    s->vertices = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)};
    s->indices = {0, 1, 2};
    s->createBuffers();
    EXPECT_FALSE(gfx::isValid(s->vertexBuffer)) << "createBuffers runs once";
    s->commit();
    EXPECT_TRUE(gfx::isValid(s->vertexBuffer));
    EXPECT_TRUE(gfx::isValid(s->indexBuffer));

    s->setLodCount(2);
    s->lodIndices[0] = {0, 1, 2};
    // The LOD buffer exists on request, without a commit after the list was filled.
    const gfx::IndexBufferHandle lod0 = s->getLodIndexBuffer(0);
    EXPECT_TRUE(gfx::isValid(lod0));
    EXPECT_FALSE(gfx::isValid(s->getLodIndexBuffer(1))) << "an empty list has no buffer";
    // A changed LOD list therefore does not reach an existing LOD buffer through commit: the
    // handle stays the same.
    s->commit();
    EXPECT_EQ(s->getLodIndexBuffer(0).idx, lod0.idx) << "commit keeps the LOD buffers";
    // A level past the count gives an invalid handle, so the caller need not check the range
    // first.
    EXPECT_FALSE(gfx::isValid(s->getLodIndexBuffer(5)));

    // Buffers hold copies: the arrays may go at once.
    s->vertices.clear();
    // clear alone keeps the memory allocated; shrink_to_fit asks for its release, so a buffer
    // still pointing into the array would read freed memory in the frame below.
    s->vertices.shrink_to_fit();
    gfx::frame();
    delete s;
    gfx::frame();
}

TEST_F(MeshAsset, IndicesPastTheVerticesAreNeverDrawn)
{
    // A file whose triangle names a vertex it does not hold: the sub-mesh keeps
    // its vertices but no indices, and the load says so.
    Mesh* source = Mesh::create(library, "Damaged.mesh");
    SubMesh* bad = triangle();
    // Three vertices allow the indices 0 to 2. The LOD list of this sub-mesh is good, yet it is
    // dropped along with the main list.
    bad->indices = {0, 1, 7};
    bad->lodIndices = {{0, 1, 2}};
    source->addSubMesh(bad);
    SubMesh* lodOnly = triangle(5);
    // The reverse case: the main list is good and only the LOD list reaches index 3, the first one
    // past the end. Both lists go here as well.
    lodOnly->lodIndices = {{0, 1, 3}};
    source->addSubMesh(lodOnly);
    // A good sub-mesh after two bad ones shows that reading goes on at the right place and that
    // the damage stays with its own sub-mesh.
    source->addSubMesh(triangle(9));
    // Indices of a sub-mesh without vertices are all out of range.
    auto* noVertices = new SubMesh();
    noVertices->indices = {0};
    source->addSubMesh(noVertices);
    source->save();
    delete source;
    log.clear();
    Mesh* mesh = Mesh::load(library, "Damaged.mesh");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->subMeshes.size(), 4u);
    EXPECT_TRUE(mesh->subMeshes[3]->indices.empty());
    EXPECT_TRUE(logged("[Damaged.mesh] Error loading model cache: indices past the sub-mesh's vertices",
                       GX::Debug::Error));
    for (int i : {0, 1})
    {
        EXPECT_EQ(mesh->subMeshes[i]->vertices.size(), 3u);
        EXPECT_TRUE(mesh->subMeshes[i]->indices.empty()) << i;
        EXPECT_TRUE(mesh->subMeshes[i]->lodIndices.empty()) << i;
    }
    EXPECT_EQ(mesh->subMeshes[2]->indices, (std::vector<std::uint32_t>{0, 1, 2}));

    // Indices set at run time (as a script does) get no buffer when they reach past the vertices.
    SubMesh* s = triangle();
    // Index 3 is one past the last vertex. The vertex buffer is still made, and each index list is
    // refused on its own buffer.
    s->indices = {0, 1, 3};
    s->setLodCount(1);
    s->lodIndices[0] = {2, 1, 3};
    log.clear();
    s->commit();
    EXPECT_TRUE(gfx::isValid(s->vertexBuffer));
    EXPECT_FALSE(gfx::isValid(s->indexBuffer));
    EXPECT_FALSE(gfx::isValid(s->getLodIndexBuffer(0)));
    EXPECT_TRUE(logged("Sub-mesh indices name vertices past its 3 vertices: not drawn", GX::Debug::Error));
    // The refusal is not final: once the indices are in range, the next commit makes the buffer.
    s->indices = {0, 1, 2};
    s->commit();
    EXPECT_TRUE(gfx::isValid(s->indexBuffer));
    gfx::frame();
    delete s;
    gfx::frame();
}

TEST_F(MeshAsset, BoundsOfAReadFileAreThoseOfEveryPositionInTurn)
{
    // NaN, signed zeros and infinities, a NaN first position and an empty sub-mesh.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // In the third case the first position sets x, y, z to 0, -0, 0, and the second changes
    // nothing because -0 and 0 compare equal. Later positions leave low at (0, -0, -inf) and high
    // at (2, 4, 4), so the sign of the zero shows whether the order was kept.
    const std::vector<std::vector<glm::vec3>> cases[] = {
        {{{1, 2, 3}, {-4, 0.5f, 9}}, {}, {{0, -7, 2}}},
        {{{nan, 1, 2}, {3, -0.0f, 5}, {-1, 0.0f, inf}}, {{nan, nan, nan}, {7, -inf, 0}}},
        {{{0.0f, -0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}}, {{nan, 4, 4}, {2, nan, -inf}}},
        {{}, {{nan, nan, nan}}},
    };
    int n = 0;
    for (const auto& positions : cases)
    {
        SCOPED_TRACE(n);
        const std::string name = "Bounds" + std::to_string(n++) + ".mesh";
        Mesh* source = Mesh::create(library, name);
        for (const auto& list : positions)
        {
            auto* s = new SubMesh();
            for (const glm::vec3& p : list)
                s->vertices.push_back(vertex(p.x, p.y, p.z));
            source->addSubMesh(s);
        }
        source->save();
        // The box of the mesh in memory is worked out here, that of the other while its file is
        // read; both have to match the plain loop below.
        source->recalculateBounds();

        // Each position in turn: a null box starts at the first, then grows where a coordinate is beyond.
        bool null = true;
        glm::vec3 low(0.0f), high(0.0f);
        for (const auto& list : positions)
            for (const glm::vec3& p : list)
            {
                if (null)
                {
                    // The first position is taken whole, NaN included. As every comparison with
                    // NaN is false, a coordinate that starts as NaN stays so: x in the second case
                    // never becomes 3 or 7.
                    low = high = p;
                    null = false;
                    continue;
                }
                for (int axis = 0; axis < 3; ++axis)
                {
                    // A NaN arriving later fails both comparisons and is skipped for that axis
                    // alone; the other axes of the same position still count.
                    if (p[axis] > high[axis])
                        high[axis] = p[axis];
                    if (p[axis] < low[axis])
                        low[axis] = p[axis];
                }
            }
        if (null)
            low = glm::vec3(-1.0f), high = glm::vec3(1.0f);

        Mesh* read = Mesh::load(library, name);
        ASSERT_NE(read, nullptr);
        for (const Mesh* mesh : {source, read})
        {
            // isFinite holds even for boxes with NaN or infinite corners, so it says nothing about
            // the coordinates themselves.
            EXPECT_TRUE(mesh->bounds.isFinite());
            // Compared as bytes because NaN is unequal to itself and -0 equals 0: == would fail on
            // the first and overlook the second.
            EXPECT_EQ(std::memcmp(&mesh->bounds.getMinimum(), &low, sizeof(low)), 0) << (mesh == read ? "read" : "made");
            EXPECT_EQ(std::memcmp(&mesh->bounds.getMaximum(), &high, sizeof(high)), 0)
                << (mesh == read ? "read" : "made");
        }
        delete source;
    }
}

TEST_F(MeshAsset, IndexListsAreCheckedAsTheyAreRead)
{
    // Lists long enough for several read steps and a tail, one index changed
    // per case; the byte-swapped file, read another way, gives the same verdict.
    struct Case
    {
        const char* name;
        int list; // -1: the main list, else a LOD list
        std::size_t at;
        std::uint32_t value;
        bool inRange;
    };
    constexpr std::uint32_t vertexCount = 300;
    // 299 is the largest valid index and 300 the first bad one. 0x80000000 and 0xFFFFFFFF are
    // negative when read as signed, so a signed comparison with 300 would let them pass. Position
    // 9002 is the last of 9003 indices and 1000 the last of a LOD list's 1001.
    const Case cases[] = {
        {"Good", -1, 0, 299, true},
        {"AtCount", -1, 0, vertexCount, false},
        {"SecondStep", -1, 4100, 301, false},
        {"TopBit", -1, 8999, 0x80000000u, false},
        {"Signed", -1, 5, 0x7FFFFFFFu, false},
        {"Tail", -1, 9002, 0xFFFFFFFFu, false},
        {"LodTail", 1, 1000, vertexCount, false},
        {"LodFirst", 0, 0, 1000, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* s = new SubMesh();
        for (std::uint32_t i = 0; i < vertexCount; ++i)
            s->vertices.push_back(vertex(static_cast<float>(i), 0, 0));
        // The remainder keeps every index below 300, so the single value replaced below decides
        // the outcome.
        for (std::uint32_t i = 0; i < 9003; ++i)
            s->indices.push_back(i % vertexCount);
        s->lodIndices = {std::vector<std::uint32_t>(1001, 7), std::vector<std::uint32_t>(1001, 298)};
        (c.list < 0 ? s->indices : s->lodIndices[static_cast<std::size_t>(c.list)])[c.at] = c.value;
        Mesh* source = Mesh::create(library, std::string(c.name) + ".mesh");
        source->addSubMesh(s);
        source->save();
        const std::string bytes = assets2::readBytes(library + c.name + ".mesh");
        // The sub-mesh has no name and no bones, which is what the swapping needs.
        assets2::writeBytes(library + c.name + "Swapped.mesh", byteSwappedPlainMesh(bytes));

        for (const std::string& name : {std::string(c.name) + ".mesh", std::string(c.name) + "Swapped.mesh"})
        {
            SCOPED_TRACE(name);
            log.clear();
            Mesh* mesh = Mesh::load(library, name);
            ASSERT_NE(mesh, nullptr);
            ASSERT_EQ(mesh->subMeshes.size(), 1u);
            const SubMesh* got = mesh->subMeshes[0];
            EXPECT_EQ(got->vertices.size(), vertexCount);
            // Checked in both directions: a good file must not log the message either.
            EXPECT_EQ(logged("[" + name + "] Error loading model cache: indices past the sub-mesh's vertices",
                             GX::Debug::Error),
                      !c.inRange);
            if (c.inRange)
            {
                EXPECT_EQ(got->indices, s->indices);
                EXPECT_EQ(got->lodIndices, s->lodIndices);
                EXPECT_TRUE(gfx::isValid(got->indexBuffer));
            }
            else
            {
                // One bad index empties the main list and all LOD lists, even where only a LOD
                // list was wrong.
                EXPECT_TRUE(got->indices.empty());
                EXPECT_TRUE(got->lodIndices.empty());
                EXPECT_FALSE(gfx::isValid(got->indexBuffer));
            }
        }
        // Deleted only after both loads, since the sub-mesh s, with which the results are
        // compared, belongs to it.
        delete source;
    }

}

TEST_F(MeshAsset, PersistenceUnloadAndReload)
{
    Mesh* source = Mesh::create(library, "P.mesh");
    source->addSubMesh(triangle());
    source->save();
    delete source;

    Mesh* kept = Mesh::load(library, "P.mesh");
    ASSERT_NE(kept, nullptr);
    // A persistent mesh ignores both unload and unloadAll: it keeps its sub-meshes and stays
    // registered.
    kept->persistent = true;
    kept->unload();
    EXPECT_TRUE(kept->loaded);
    EXPECT_EQ(kept->subMeshes.size(), 1u);
    Mesh::unloadAll();
    EXPECT_EQ(GX::Asset::getLoadedAsset(library, "P.mesh"), kept);
    // Has to be reset, or the next unload would do nothing either.
    kept->persistent = false;

    // Unloading empties the object but leaves it registered, so pointers held elsewhere stay valid
    // and see the content again after the next load.
    kept->unload();
    EXPECT_FALSE(kept->loaded);
    EXPECT_TRUE(kept->subMeshes.empty());
    EXPECT_EQ(Mesh::load(library, "P.mesh"), kept) << "the registered object is filled again";
    EXPECT_EQ(kept->subMeshes.size(), 1u);

    std::filesystem::remove(library + "P.mesh");
    // With the file gone, reload still drops the old content. The object stays registered but
    // empty and not loaded, instead of keeping stale data.
    kept->reload();
    EXPECT_EQ(GX::Asset::getLoadedAsset(library, "P.mesh"), kept);
    EXPECT_FALSE(kept->loaded);
    EXPECT_TRUE(kept->subMeshes.empty());

    // A mesh that never got loaded still frees its sub-meshes.
    Mesh* loose = Mesh::create(library, "Loose.mesh");
    loose->addSubMesh(triangle());
    delete loose;
}
