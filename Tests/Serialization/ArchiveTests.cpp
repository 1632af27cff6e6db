/*
 * Checks the binary archive format from both sides: records are written and compared with bytes
 * built by hand through Bytes, and hand-built or damaged bytes are read back. A file is a 73-byte
 * header followed by the record, and each record puts its own int32 version before its fields.
 * Read failures surface as std::invalid_argument, which the helpers turn into text so that a test
 * can compare exact messages. The later tests cover byte order, damaged counts, files on disk, and
 * agreement between reading from memory and from a stream.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "Bytes.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/SBasic.h"
#include "Serialization/SGameObject.h"

using Fixture::Bytes;
using Fixture::hex;

namespace
{
    // A record using every value kind once.
    struct SAllKinds : GX::Archive
    {
        // Stored ahead of the fields, which is why the hand-built bodies of this record begin with
        // i32(3).
        int getVersion() override { return 3; }
        void serialize(GX::Serializer* s) override
        {
            // The base call handles the version and has to come first. The order of the data calls
            // below is the file layout, so moving one breaks every hand-built byte string for this
            // record.
            Archive::serialize(s);
            data(i);
            data(u);
            data(f);
            data(d);
            data(flag);
            data(c);
            data(text);
            data(ints);
            data(uints);
            data(floats);
            data(bytes);
            data(qwords);
            data(names);
            data(points);
            data(position);
        }

        int32_t i = 0;
        uint32_t u = 0;
        float f = 0;
        double d = 0;
        bool flag = false;
        char c = 0;
        std::string text;
        std::vector<int32_t> ints;
        std::vector<uint32_t> uints;
        std::vector<float> floats;
        std::vector<unsigned char> bytes;
        std::vector<uint64_t> qwords;
        std::vector<std::string> names;
        std::vector<GX::SVector3> points;
        GX::SVector3 position;
    };

    // Runs f and turns the outcome into text. Only std::invalid_argument is caught; another
    // exception type leaves the helper and fails the test.
    std::string message(const std::function<void()>& f)
    {
        try
        {
            f();
        }
        catch (const std::invalid_argument& e)
        {
            return e.what();
        }
        return "(no error)";
    }

    // The record is the caller's, so after "(no error)" the test can go on to inspect what was
    // read.
    std::string readError(const std::string& bytes, GX::Archive& record, const std::string& type)
    {
        return message([&] { GX::BinarySerializer::fromBytes(bytes, record, type); });
    }

    // Reverses the bytes of one number: int32 2, stored as 02 00 00 00 on a little-endian machine,
    // becomes 00 00 00 02.
    template <typename T>
    T reversed(T value)
    {
        auto* p = reinterpret_cast<unsigned char*>(&value);
        std::reverse(p, p + sizeof(T));
        return value;
    }
}

TEST(Header, SceneHeaderBytes)
{
    GX::SVector3 v(1, 2, 3);
    const std::string bytes = GX::BinarySerializer::toBytes(v, "Scene");
    // Header: 32 signature characters, 1 byte-order flag, 4 for the digest length, 32 digest
    // characters and 4 for the format number, 73 in all. Body: a 4-byte version and three 4-byte
    // floats, 16 in all.
    ASSERT_EQ(bytes.size(), 73u + 16u);
    EXPECT_EQ(bytes.substr(0, 32), "0013ae4c2a66f1aa187859dfd13c3e72");
    // Flag 00, then the digest length 32 (0x20) with its low byte first.
    EXPECT_EQ(hex(bytes.substr(32, 5)), "0020000000");
    EXPECT_EQ(bytes.substr(37, 32), "9ead0d38e06ec253ca0ecbf6ea56e59b");
    EXPECT_EQ(hex(bytes.substr(69, 4)), "00000000");
    // The leading zero int is the version of SVector3 itself; 1, 2 and 3 follow as little-endian
    // floats.
    EXPECT_EQ(hex(bytes.substr(73)), "00000000" "0000803f" "00000040" "00004040");
}

TEST(Header, TypeCheck)
{
    GX::SVector3 v(1, 2, 3);
    const std::string bytes = GX::BinarySerializer::toBytes(v, "Scene");
    GX::SVector3 back;
    EXPECT_EQ(readError(bytes, back, "Prefab"), "Incompatible data type");
    // An empty expected type turns the check off, so a "Scene" file is accepted here.
    EXPECT_EQ(readError(bytes, back, ""), "(no error)");
    EXPECT_EQ(back.getValue(), glm::vec3(1, 2, 3));
    EXPECT_EQ(readError(bytes, back, "Scene"), "(no error)");
}

TEST(Header, Failures)
{
    GX::SVector3 v;
    const std::string sig = Fixture::signatureHash;
    // Most cases end the file at a different point of the header or body. "cut in last field"
    // keeps 14 of the 16 body bytes: version, x and y are whole and z has 2 of its 4 bytes. The
    // wrong signature keeps the rest of a valid header, so the signature alone causes that error.
    // The two bad lengths must end in the ordinary read error, not in an attempt to use them.
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"empty", "", "Reading from file failed"},
        {"short signature", sig.substr(0, 10), "Reading from file failed"},
        {"signature only", sig, "Reading from file failed"},
        {"signature and flag", sig + std::string(1, '\0'), "Reading from file failed"},
        {"wrong signature", std::string(32, 'x') + Bytes().header("Scene").text.substr(32), "Incompatible file format"},
        {"newer format", Bytes().headerDigest(GX::Hash::md5("Scene"), 0, 1).vec({1, 2, 3}).text,
         "Incompatible file format. This file was created with newer engine version"},
        {"header only", Bytes().header("Scene").text, "Reading from file failed"},
        {"cut in last field", Bytes().header("Scene").vec({1, 2, 3}).text.substr(0, 73 + 14), "Reading from file failed"},
        {"huge type length", sig + std::string(1, '\0') + Bytes().i32(0x7fffffff).text, "Reading from file failed"},
        {"negative type length", sig + std::string(1, '\0') + Bytes().i32(-1).text, "Reading from file failed"},
    };
    // The case name is streamed into the failure text, since several cases expect the same
    // message.
    for (const auto& c : cases)
        EXPECT_EQ(readError(c.bytes, v, "Scene"), c.expected) << c.name;
}

TEST(Values, Encoding)
{
    SAllKinds r;
    // The values are picked to expose encoding slips: a negative int, an unsigned value with the
    // top bit set, an empty string inside a list, and a 64-bit number whose eight bytes all
    // differ.
    r.i = -2;
    r.u = 0x80000001u;
    r.f = 0.5f;
    r.d = 2.0;
    r.flag = true;
    r.c = 'z';
    r.text = "ab";
    r.ints = {1, -1};
    r.uints = {7};
    r.floats = {1.0f};
    r.bytes = {9, 8};
    r.qwords = {0x0102030405060708ull};
    r.names = {"", "x"};
    r.points = {GX::SVector3(1, 2, 3)};
    r.position = GX::SVector3(4, 5, 6);

    Bytes expected;
    // Fixed-size values are written back to back without padding, bool and char as one byte each.
    // The string is an int32 length followed by its characters.
    expected.header("").i32(3).i32(-2).u32(0x80000001u).f32(0.5f).f64(2.0).b(true).byte('z').str("ab");
    // Each list is an int32 count followed by its elements, so {1, -1} becomes 2, 1, -1. The byte
    // list takes one byte per element after its count.
    expected.i32(2).i32(1).i32(-1).i32(1).u32(7).i32(1).f32(1.0f).i32(2).byte(9).byte(8);
    // Every vec carries its own version, both as a list element and as a plain field.
    expected.i32(1).u64(0x0102030405060708ull).strings({"", "x"}).i32(1).vec({1, 2, 3}).vec({4, 5, 6});
    EXPECT_EQ(hex(GX::BinarySerializer::toBytes(r)), hex(expected.text));

    SAllKinds back;
    // Reads the hand-built bytes, not the writer's output, so a mistake shared by writer and
    // reader can't cancel out.
    GX::BinarySerializer::fromBytes(expected.text, back);
    EXPECT_EQ(back.version, 3);
    EXPECT_EQ(back.i, -2);
    EXPECT_EQ(back.u, 0x80000001u);
    EXPECT_EQ(back.f, 0.5f);
    EXPECT_EQ(back.d, 2.0);
    EXPECT_TRUE(back.flag);
    EXPECT_EQ(back.c, 'z');
    EXPECT_EQ(back.text, "ab");
    EXPECT_EQ(back.ints, r.ints);
    EXPECT_EQ(back.uints, r.uints);
    EXPECT_EQ(back.floats, r.floats);
    EXPECT_EQ(back.bytes, r.bytes);
    EXPECT_EQ(back.qwords, r.qwords);
    EXPECT_EQ(back.names, r.names);
    ASSERT_EQ(back.points.size(), 1u);
    EXPECT_EQ(back.points[0].getValue(), glm::vec3(1, 2, 3));
    EXPECT_EQ(back.position.getValue(), glm::vec3(4, 5, 6));
}

TEST(Values, EmptyValues)
{
    SAllKinds r;
    const std::string bytes = GX::BinarySerializer::toBytes(r);
    Bytes expected;
    // The last i32(0) is the length of the empty text.
    expected.header("").i32(3).i32(0).u32(0).f32(0).f64(0).b(false).byte(0).i32(0);
    // One zero count for each of the seven lists, from ints to points.
    for (int i = 0; i < 7; ++i)
        expected.i32(0);
    expected.vec({0, 0, 0});
    EXPECT_EQ(hex(bytes), hex(expected.text));
}

TEST(Values, BoolByteTwoIsFalse)
{
    SAllKinds r;
    Bytes b;
    b.header("").i32(3).i32(0).u32(0).f32(0).f64(0).byte(2).byte(0).i32(0);
    for (int i = 0; i < 7; ++i)
        b.i32(0);
    b.vec({0, 0, 0});
    // Set to true beforehand, so the false below can only come from reading the byte 2. Just the
    // byte 1 is shown to read as true in these tests.
    r.flag = true;
    GX::BinarySerializer::fromBytes(b.text, r);
    EXPECT_FALSE(r.flag);
}

TEST(Values, ByteSwappedFile)
{
    // Written by a big-endian machine: flag byte 1, every number reversed.
    Bytes b;
    // The flag precedes the first number, so even the digest length is already swapped: 32 is
    // stored as 00 00 00 20. Characters and single bytes keep their order, as reversal applies
    // within one number.
    b.chars(Fixture::signatureHash).byte(1).i32(reversed<int32_t>(32)).chars(GX::Hash::md5(""));
    b.i32(reversed<int32_t>(0)).i32(reversed<int32_t>(3));
    b.i32(reversed<int32_t>(-2)).u32(reversed<uint32_t>(0x80000001u)).f32(reversed(0.5f)).f64(reversed(2.0));
    b.b(true).byte('z').i32(reversed<int32_t>(2)).chars("ab");
    b.i32(reversed<int32_t>(2)).i32(reversed<int32_t>(1)).i32(reversed<int32_t>(2));
    b.i32(reversed<int32_t>(1)).u32(reversed<uint32_t>(7));
    b.i32(reversed<int32_t>(1)).f32(reversed(1.5f));
    b.i32(reversed<int32_t>(2)).byte(9).byte(8);
    b.i32(reversed<int32_t>(1)).u64(reversed<uint64_t>(0x0102030405060708ull));
    // List count 1, then string length 1, then the character: both the count and the nested length
    // need swapping.
    b.i32(reversed<int32_t>(1)).i32(reversed<int32_t>(1)).chars("x");
    // The plain i32(0) is the version of the point; zero reads the same in either order.
    b.i32(reversed<int32_t>(1)).i32(0).f32(reversed(1.0f)).f32(reversed(2.0f)).f32(reversed(3.0f));
    b.i32(0).f32(reversed(4.0f)).f32(reversed(5.0f)).f32(reversed(6.0f));

    SAllKinds r;
    GX::BinarySerializer::fromBytes(b.text, r);
    EXPECT_EQ(r.version, 3);
    EXPECT_EQ(r.i, -2);
    EXPECT_EQ(r.u, 0x80000001u);
    EXPECT_EQ(r.f, 0.5f);
    EXPECT_EQ(r.d, 2.0);
    EXPECT_TRUE(r.flag);
    EXPECT_EQ(r.text, "ab");
    EXPECT_EQ(r.ints, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(r.uints, (std::vector<uint32_t>{7}));
    EXPECT_EQ(r.floats, (std::vector<float>{1.5f}));
    EXPECT_EQ(r.bytes, (std::vector<unsigned char>{9, 8}));
    EXPECT_EQ(r.qwords, (std::vector<uint64_t>{0x0102030405060708ull}));
    EXPECT_EQ(r.names, (std::vector<std::string>{"x"}));
    ASSERT_EQ(r.points.size(), 1u);
    EXPECT_EQ(r.points[0].getValue(), glm::vec3(1, 2, 3));
    EXPECT_EQ(r.position.getValue(), glm::vec3(4, 5, 6));

    // Writing again clears the flag and stores machine order.
    const std::string again = GX::BinarySerializer::toBytes(r);
    // Index 32 is the flag byte, directly after the 32 signature characters. The record was read
    // from a file with flag 1, and that must not carry over into the new one.
    EXPECT_EQ(static_cast<unsigned char>(again[32]), 0);
}

TEST(Values, DamagedCountsFailWithoutAllocating)
{
    // Each list of the record in turn gets a count of 0x7fffffff in a small file.
    for (int list = 0; list < 8; ++list)
    {
        Bytes b;
        b.header("").i32(3).i32(0).u32(0).f32(0).f64(0).b(false).byte(0);
        // Eight counts follow the scalars: index 0 is the length of text, 1 to 7 are the lists
        // from ints to points. With list = 3, for example, the floats claim 0x7fffffff elements
        // while only a few dozen bytes remain.
        for (int i = 0; i < 8; ++i)
            b.i32(i == list ? 0x7fffffff : 0);
        b.vec({0, 0, 0});
        SAllKinds r;
        EXPECT_EQ(readError(b.text, r, ""), "Reading from file failed") << "list " << list;
    }
    // A negative count as well.
    Bytes b;
    // Here -5 stands where the length of text belongs, and the file ends right after it.
    b.header("").i32(3).i32(0).u32(0).f32(0).f64(0).b(false).byte(0).i32(-5);
    SAllKinds r;
    EXPECT_EQ(readError(b.text, r, ""), "Reading from file failed");
}

TEST(Values, CountAtTheLimitReads)
{
    // A list exactly as long as the bytes left is valid.
    struct SList : GX::Archive
    {
        // This record doesn't override getVersion, and the test bytes give it version 0 before the
        // count.
        void serialize(GX::Serializer* s) override
        {
            Archive::serialize(s);
            data(values);
        }
        std::vector<float> values;
    } r;
    Bytes b;
    b.header("").i32(0).i32(3).f32(1).f32(2).f32(3);
    GX::BinarySerializer::fromBytes(b.text, r);
    EXPECT_EQ(r.values, (std::vector<float>{1, 2, 3}));
    // Count 3 needs 12 bytes and now 11 are left, so the limit is checked from both sides, one
    // byte apart.
    b.text.pop_back();
    EXPECT_EQ(readError(b.text, r, ""), "Reading from file failed");
}

TEST(Values, RecordListShrinksAndGrows)
{
    SAllKinds r;
    r.points = {GX::SVector3(1, 1, 1), GX::SVector3(2, 2, 2), GX::SVector3(3, 3, 3)};
    SAllKinds small;
    small.points = {GX::SVector3(9, 9, 9)};
    // The target already holds three points and the file has one. Reading must resize the list to
    // the stored count, not append or leave old elements behind.
    GX::BinarySerializer::fromBytes(GX::BinarySerializer::toBytes(small), r);
    ASSERT_EQ(r.points.size(), 1u);
    EXPECT_EQ(r.points[0].getValue(), glm::vec3(9, 9, 9));
}

TEST(Values, NonSeekableStreamIsRejected)
{
    struct NoSeek : std::stringbuf
    {
        using std::stringbuf::stringbuf;
        // Both seek hooks report failure, so the stream can be read forwards but neither
        // positioned nor measured.
        pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override { return pos_type(-1); }
        pos_type seekpos(pos_type, std::ios::openmode) override { return pos_type(-1); }
    };
    GX::SVector3 v(1, 2, 3);
    {
        // The content is a complete, valid file, which leaves the failed seek as the only reason
        // for the error.
        NoSeek buffer(GX::BinarySerializer::toBytes(v), std::ios::in | std::ios::binary);
        std::istream in(&buffer);
        GX::SVector3 back;
        GX::BinarySerializer serializer;
        // Positioning at offset 0 fails on such a stream.
        EXPECT_EQ(message([&] { serializer.deserialize(in, &back, ""); }), "Reading from file failed");
    }
}

TEST(Files, SaveAndLoad)
{
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("ser-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "Value.bin").string();

    GX::SQuaternion q(glm::quat(1, 0, 0, 0));
    std::string error;
    ASSERT_TRUE(GX::BinarySerializer::saveFile(path, q, "Material", &error)) << error;
    // A quaternion body is a 4-byte version and four floats, 20 bytes.
    EXPECT_EQ(std::filesystem::file_size(path), 73u + 20u);

    GX::SQuaternion back;
    GX::BinarySerializer::loadFile(path, back, "Material");
    EXPECT_EQ(back.getValue(), glm::quat(1, 0, 0, 0));
    // glm::quat takes w first, so the 1 belongs in w. This catches a component mix-up that a
    // matching swap in getValue would hide.
    EXPECT_EQ(back.w, 1.0f);
    EXPECT_EQ(message([&] { GX::BinarySerializer::loadFile(path, back, "Mesh"); }), "Incompatible data type");
    // A path that doesn't exist and a path that is a directory must both give the plain read
    // error.
    EXPECT_EQ(message([&] { GX::BinarySerializer::loadFile((dir / "missing").string(), back, "Mesh"); }),
              "Reading from file failed");
    EXPECT_EQ(message([&] { GX::BinarySerializer::loadFile(dir.string(), back, "Mesh"); }),
              "Reading from file failed");

    // A failed save keeps the old file.
    struct SFailing : GX::Archive
    {
        void serialize(GX::Serializer* s) override
        {
            Archive::serialize(s);
            // Thrown after the base call, so the save is already under way when it fails.
            throw std::invalid_argument("Writing to file failed");
        }
    } failing;
    // saveFile reports the failure through its result and the error string, whereas loadFile lets
    // the exception out.
    EXPECT_FALSE(GX::BinarySerializer::saveFile(path, failing, "Material", &error));
    EXPECT_EQ(error, "Writing to file failed");
    // The size of the earlier quaternion file: the failed save has neither truncated nor replaced
    // it.
    EXPECT_EQ(std::filesystem::file_size(path), 73u + 20u);

    std::filesystem::remove_all(dir);
}

TEST(Files, WriteToBadStreamFails)
{
    std::ofstream out;  // never opened
    GX::SVector3 v;
    GX::BinarySerializer serializer;
    // A stream that was never opened takes no bytes, and serialize must turn that into an
    // exception instead of returning normally.
    EXPECT_EQ(message([&] { serializer.serialize(out, &v, "Scene"); }), "Writing to file failed");
}

// Bytes in memory (files, byte strings) and streams decode alike: every cut
// and every damaged byte of a scene fails with the same message either way,
// and what reads whole reads the same records.
TEST(ArchiveMemoryRead, DamagedScenesFailAlikeFromMemoryAndFromStreams)
{
    // Nested records, lists in lists and an empty material name give the damage below many kinds
    // of field to hit.
    GX::SScene scene;
    for (int i = 0; i < 3; ++i)
    {
        GX::SGameObject& object = scene.gameObjects.emplace_back();
        object.name = "Object " + std::to_string(i);
        object.uniqueName = "u" + std::to_string(i);
        object.meshRenderers.emplace_back().meshName = "Primitives/UnitScaleV1/cube.mesh";
        object.meshRenderers.back().materialNames = {"Materials/A.material", ""};
    }
    const std::string good = GX::BinarySerializer::toBytes(scene, "Scene");

    // Reads one input by the chosen route and reduces the result to "ok" or the error text, so the
    // two routes can be compared as strings.
    const auto outcome = [](const std::string& bytes, bool fromMemory, GX::SScene& read) {
        try
        {
            GX::BinarySerializer serializer;
            if (fromMemory)
                serializer.deserialize(std::string_view(bytes), &read, "Scene");
            else
            {
                std::istringstream in(bytes, std::ios::in | std::ios::binary);
                serializer.deserialize(in, &read, "Scene");
            }
            return std::string("ok");
        }
        catch (const std::invalid_argument& e)
        {
            return std::string(e.what());
        }
    };
    std::vector<std::string> damaged;
    // Covers every proper prefix, from the empty file to one missing its last byte.
    for (size_t cut = 0; cut < good.size(); ++cut)
        damaged.push_back(good.substr(0, cut));
    // A step of 7 shares no factor with 4, so the hits move through all byte positions of a 32-bit
    // value: offsets 0, 7, 14 and 21 leave remainders 0, 3, 2 and 1.
    for (size_t at = 0; at < good.size(); at += 7)
    {
        std::string flipped = good;
        // XOR with a non-zero mask always changes the byte. 0xA5 also flips the top bit, so
        // hitting the high byte of a small count makes it negative.
        flipped[at] = static_cast<char>(flipped[at] ^ 0xA5);
        damaged.push_back(flipped);
    }
    damaged.push_back(good);
    for (const std::string& bytes : damaged)
    {
        // Fresh records for each input, so nothing left from an earlier read can make the two look
        // equal or different.
        GX::SScene fromMemory, fromStream;
        const std::string memoryOutcome = outcome(bytes, true, fromMemory);
        ASSERT_EQ(memoryOutcome, outcome(bytes, false, fromStream)) << "size " << bytes.size();
        // Damage doesn't have to be detected: a flipped character in a name still reads. In that
        // case both routes must produce the same wrong record.
        if (memoryOutcome == "ok")
        {
            EXPECT_TRUE(fromMemory == fromStream);
        }
    }
    // Agreement alone would also hold if both routes rejected everything, so the undamaged bytes
    // must read back as the original scene.
    GX::SScene whole;
    EXPECT_EQ(outcome(good, true, whole), "ok");
    EXPECT_TRUE(whole == scene);
}
