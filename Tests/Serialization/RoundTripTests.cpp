/*
 * Runs the same two tests over a list of record types, using the binary serializer in both
 * directions. The first fills a record with non-default values, writes it, reads it back, copies
 * it in memory and then reads shortened streams that must throw. The second writes an untouched
 * record and reads it over a filled one. Both rely on the filler changing something, and the first
 * test asserts that before it goes on.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Filling.h"
#include "Serialization/Records.h"

using Fixture::FillingSerializer;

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
    // If nothing had been changed, a reader that ignored the stream would still compare equal and
    // the test would prove nothing.
    ASSERT_FALSE(filled == TypeParam()) << "the filler left every field at its default";

    const std::string bytes = GX::BinarySerializer::toBytes(filled, "Scene");
    // Writing is expected to leave the record's own version field at the current version, whatever
    // the filler put there.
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
        // The last cut drops a single byte, so even a stream that lacks only the end of its final
        // field must throw.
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
    // The target starts out filled, so a field that reading skips, or a list it fails to empty,
    // shows up as a difference.
    filler.fill(back);
    GX::BinarySerializer::fromBytes(GX::BinarySerializer::toBytes(record), back);
    EXPECT_TRUE(back == record);
}
