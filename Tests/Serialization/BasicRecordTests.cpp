/*
 * Checks how the small value records are stored: hand-written bytes pin the layout after the
 * 73-byte header, and round trips through toBytes, fromBytes and copy pin the values. The last
 * test builds its input with Bytes instead, so that a nested record can be given a chosen version.
 * Floats are compared exactly, with no tolerance.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Bytes.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/SBasic.h"

using Fixture::Bytes;
using Fixture::hex;

TEST(BasicRecords, Layouts)
{
    GX::SVector2 v2(glm::vec2(1, 2));
    GX::SVector3 v3(glm::vec3(1, 2, 3));
    GX::SVector4 v4(glm::vec4(1, 2, 3, 4));
    // glm::quat takes w first, while the record stores x, y, z, w, so the identity's 1 (0000803f
    // in little-endian) comes last in the expected hex.
    GX::SQuaternion q(glm::quat(1, 0, 0, 0));
    GX::SColor c(glm::vec4(0.25f, 0.5f, 0.75f, 1));
    GX::SRect rect(glm::vec4(5, 6, 7, 8));
    struct Case
    {
        GX::Archive* record;
        std::string expectedHex;
    } cases[] = {
        {&v2, hex(Bytes().vec({1, 2}).text)},
        {&v3, "00000000" "0000803f" "00000040" "00004040"},
        {&v4, hex(Bytes().vec({1, 2, 3, 4}).text)},
        {&q, "00000000" "00000000" "00000000" "00000000" "0000803f"},
        {&c, hex(Bytes().vec({0.25f, 0.5f, 0.75f, 1}).text)},
        {&rect, hex(Bytes().vec({5, 6, 7, 8}).text)},
    };
    for (auto& entry : cases)
        EXPECT_EQ(hex(GX::BinarySerializer::toBytes(*entry.record).substr(73)), entry.expectedHex);
}

TEST(BasicRecords, RoundTripsAndConversions)
{
    const glm::quat rotation = glm::normalize(glm::quat(0.9f, 0.1f, -0.3f, 0.2f));
    GX::SQuaternion q(rotation);
    GX::SQuaternion qBack;
    GX::BinarySerializer::fromBytes(GX::BinarySerializer::toBytes(q), qBack);
    EXPECT_EQ(qBack.getValue(), rotation);

    GX::SColor c;
    c = glm::vec4(0.1f, 0.2f, 0.3f, 0.4f);
    const GX::SColor copy = GX::BinarySerializer::copy(c);
    EXPECT_EQ(copy.getValue(), glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));

    GX::SVector2 v2(3, -4);
    EXPECT_EQ(GX::BinarySerializer::copy(v2).getValue(), glm::vec2(3, -4));
    GX::SVector4 v4(glm::vec4(-1, 0, 1, 2));
    EXPECT_EQ(GX::BinarySerializer::copy(v4).getValue(), glm::vec4(-1, 0, 1, 2));
}

TEST(BasicRecords, NewerRecordVersionStillReadsFourFloats)
{
    // A 4-float record stored with version 5, followed by a second record.
    struct SPair : GX::Archive
    {
        void serialize(GX::Serializer* s) override
        {
            Archive::serialize(s);
            data(color);
            data(after);
        }
        GX::SColor color;
        GX::SVector3 after;
    } pair;
    Bytes b;
    // The i32(0) is the pair's own version, read by Archive::serialize. The second record proves
    // the length: if the version 5 color took anything but its 4 + 16 bytes, after would start at
    // the wrong offset and not read 7, 8, 9.
    b.header("").i32(0).vec({1, 2, 3, 4}, 5).vec({7, 8, 9});
    GX::BinarySerializer::fromBytes(b.text, pair);
    EXPECT_EQ(pair.color.version, 5);
    EXPECT_EQ(pair.color.getValue(), glm::vec4(1, 2, 3, 4));
    EXPECT_EQ(pair.after.getValue(), glm::vec3(7, 8, 9));
}
