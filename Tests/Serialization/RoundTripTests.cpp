#include <gtest/gtest.h>

#include <sstream>

#include "Serialization/Records.h"

namespace
{
    // Fills a record with distinct values by "reading" from nowhere: every
    // int (versions and counts included) is 4, so every gate is open and every
    // list has four elements; floats, strings and bools vary from call to call.
    class FillingSerializer : public GX::Serializer
    {
    public:
        FillingSerializer() : source(std::string(1 << 20, '\0'))
        {
            mode = Reading;
            stream = &source;
            input = &source;
            swapBytes = false;
        }

        void fill(GX::Archive& record) { record.serialize(this); }

        void writeInt(const int32_t&, std::ostream&) override {}
        void writeUInt(const uint32_t&, std::ostream&) override {}
        void writeFloat(const float&, std::ostream&) override {}
        void writeDouble(const double&, std::ostream&) override {}
        void writeBool(const bool&, std::ostream&) override {}
        void writeUChar(const unsigned char&, std::ostream&) override {}
        void writeChar(const char&, std::ostream&) override {}
        void writeString(const std::string&, std::ostream&) override {}
        void writeQWord(const uint64_t&, std::ostream&) override {}
        void writeIntVector(const std::vector<int32_t>&, std::ostream&) override {}
        void writeUIntVector(const std::vector<uint32_t>&, std::ostream&) override {}
        void writeFloatVector(const std::vector<float>&, std::ostream&) override {}
        void writeByteVector(const std::vector<unsigned char>&, std::ostream&) override {}
        void writeQWordVector(const std::vector<uint64_t>&, std::ostream&) override {}

        void readInt(int32_t& v, std::istream&) override { v = 4; }
        void readUInt(uint32_t& v, std::istream&) override { v = 1000 + next(); }
        void readFloat(float& v, std::istream&) override { v = 0.5f + static_cast<float>(next()); }
        void readDouble(double& v, std::istream&) override { v = 0.25 + next(); }
        void readBool(bool& v, std::istream&) override { v = next() % 2 == 0; }
        void readUChar(unsigned char& v, std::istream&) override { v = static_cast<unsigned char>(next()); }
        void readChar(char& v, std::istream&) override { v = static_cast<char>(1 + next() % 7); }
        void readString(std::string& v, std::istream&) override { v = "s" + std::to_string(next()); }
        void readQWord(uint64_t& v, std::istream&) override { v = 1ull << 40 | next(); }
        void readIntVector(std::vector<int32_t>& v, std::istream&) override
        {
            v = {static_cast<int32_t>(next()), -static_cast<int32_t>(next())};
        }
        void readUIntVector(std::vector<uint32_t>& v, std::istream&) override { v = {next(), next(), next()}; }
        void readFloatVector(std::vector<float>& v, std::istream&) override
        {
            v = {static_cast<float>(next()) + 0.125f, static_cast<float>(next())};
        }
        void readByteVector(std::vector<unsigned char>& v, std::istream&) override
        {
            v = {static_cast<unsigned char>(next()), 0, 255};
        }
        void readQWordVector(std::vector<uint64_t>& v, std::istream&) override { v = {next(), 1ull << 50}; }

    private:
        uint32_t next() { return counter++; }
        uint32_t counter = 1;
        std::istringstream source;
    };
}

template <typename T>
class RecordRoundTrip : public testing::Test
{
};

using AllRecords = testing::Types<
    GX::SVector2, GX::SVector3, GX::SVector4, GX::SQuaternion, GX::SColor, GX::SRect, GX::SMatrix4,
    GX::SComponent, GX::SCSGModel, GX::SLight, GX::SCamera, GX::SMeshRenderer, GX::STerrain,
    GX::SAnimationClipInfo, GX::SAnimation,
    GX::SRigidBody, GX::SBoxCollider, GX::SCapsuleCollider, GX::SSphereCollider, GX::SMeshCollider,
    GX::STerrainCollider, GX::SWheelInfo, GX::SVehicle, GX::SFixedJoint, GX::SFreeJoint, GX::SHingeJoint,
    GX::SConeTwistJoint,
    GX::SAudioListener, GX::SAudioSource, GX::SNavMeshAgent, GX::SNavMeshObstacle,
    GX::SCanvas, GX::SMask, GX::SImage, GX::SButton, GX::SText, GX::STextInput,
    GX::SMonoFieldInfo, GX::SMonoScript,
    GX::SParticleGravityModifier, GX::SParticleColorModifier, GX::SParticleSizeModifier,
    GX::SParticleDirectionModifier, GX::SParticleRotationModifier, GX::SParticleSpeedModifier,
    GX::SParticleEmitter, GX::SParticleSystem,
    GX::SGameObject, GX::SNavMeshSettings, GX::SScene,
    GX::SSampler2D, GX::SSamplerCube, GX::SUniform, GX::SMaterial,
    GX::SWater, GX::SCloudSystem, GX::SSpline, GX::SVideoPlayer, GX::SDecalRenderer,
    GX::SFaceInfo, GX::SCSGBrush,
    GX::STerrainData, GX::STerrainSplatTexture, GX::STerrainTextureData, GX::STerrainTreeData,
    GX::STerrainDetailMeshData, GX::STerrainTreeMeshData, GX::STerrainDetailMeshInfoData,
    GX::STerrainModelMeshData, GX::STerrainGrassData, GX::STerrainGrassMeshData,
    GX::SProject, GX::SProjectInfo, GX::SModel3DMeta>;
TYPED_TEST_SUITE(RecordRoundTrip, AllRecords);

TYPED_TEST(RecordRoundTrip, NonDefaultValuesComeBackEqual)
{
    TypeParam filled;
    FillingSerializer filler;
    filler.fill(filled);
    ASSERT_FALSE(filled == TypeParam()) << "the filler left every field at its default";

    const std::string bytes = GX::BinarySerializer::toBytes(filled, "Scene");
    EXPECT_EQ(filled.version, filled.getVersion());

    TypeParam back;
    GX::BinarySerializer::fromBytes(bytes, back, "Scene");
    EXPECT_TRUE(back == filled);
    EXPECT_EQ(back.version, filled.getVersion());

    // In-memory copies go the same way.
    TypeParam copied = GX::BinarySerializer::copy(filled);
    EXPECT_TRUE(copied == filled);

    // Every prefix of the stream fails cleanly instead of reading garbage.
    for (size_t cut : {size_t(74), bytes.size() / 2, bytes.size() - 1})
    {
        TypeParam partial;
        EXPECT_THROW(GX::BinarySerializer::fromBytes(bytes.substr(0, cut), partial, "Scene"), std::invalid_argument)
            << "cut at " << cut;
    }
}

TYPED_TEST(RecordRoundTrip, DefaultsComeBackEqual)
{
    TypeParam record;
    TypeParam back;
    FillingSerializer filler;
    filler.fill(back);
    GX::BinarySerializer::fromBytes(GX::BinarySerializer::toBytes(record), back);
    EXPECT_TRUE(back == record);
}
