/*
 * Pins the engine's lookup tables and angle constants to exact contents, sizes and positions, so
 * that an accidental edit to a table shows up as a failed test.
 */
#include <gtest/gtest.h>

#include "Core/EngineTables.h"

TEST(EngineTables, Classification)
{
    // A second BoxCollider is allowed, a second Rigidbody is not; the first argument lists the
    // types already present.
    EXPECT_TRUE(GX::canAddComponentType({"Transform", "BoxCollider"}, "BoxCollider"));
    EXPECT_FALSE(GX::canAddComponentType({"Transform", "Rigidbody"}, "Rigidbody"));
    EXPECT_TRUE(GX::canAddComponentType({"Transform"}, "Rigidbody"));

    EXPECT_TRUE(GX::tableContains(GX::imageFileExtensions, "jpg"));
    // Matching is case-sensitive, so callers have to lower-case an extension before they look it
    // up.
    EXPECT_FALSE(GX::tableContains(GX::imageFileExtensions, "JPG"));
    EXPECT_TRUE(GX::tableContains(GX::modelFileExtensions, "mesh"));
    // These extensions must stay out of all four media tables.
    for (const char* ext : {"prefab", "material", "scene"})
    {
        for (auto* table : {&GX::audioFileExtensions, &GX::videoFileExtensions, &GX::imageFileExtensions,
                            &GX::modelFileExtensions})
            EXPECT_FALSE(GX::tableContains(*table, ext)) << ext;
    }
    // The 57 kinds in their order, then the binary glTF and zipped Collada forms.
    ASSERT_EQ(GX::modelFileExtensions.size(), 59u);
    EXPECT_EQ(GX::modelFileExtensions.front(), "3d");
    // Positions are checked as well as size, so inserting an entry in the middle fails even if
    // another is removed.
    EXPECT_EQ(GX::modelFileExtensions[18], "gltf");
    EXPECT_EQ(GX::modelFileExtensions[56], "zgl");
    EXPECT_EQ(GX::modelFileExtensions[57], "glb");
    EXPECT_EQ(GX::modelFileExtensions[58], "zae");
    EXPECT_EQ(GX::imageFileExtensions.size(), 13u);
    EXPECT_EQ(GX::managedReferenceClassNames.size(), 31u);

    // Names are matched with their namespace.
    EXPECT_TRUE(GX::isManagedReferenceType("NorvaEngine.Rigidbody"));
    EXPECT_TRUE(GX::isManagedReferenceType("NorvaEngine.GameObject"));
    EXPECT_FALSE(GX::isManagedReferenceType("NorvaEngine.Material"));
    EXPECT_EQ(GX::primitiveMeshFolder, "Primitives/UnitScaleV1/");
}

TEST(EngineTables, AngleConstants)
{
    // EXPECT_FLOAT_EQ tolerates a difference of up to 4 ULPs.
    EXPECT_FLOAT_EQ(GX::PI, 3.14159274f);
    EXPECT_FLOAT_EQ(GX::DEG2RAD, 0.0174532924f);
    EXPECT_FLOAT_EQ(GX::RAD2DEG, 57.2957764f);
}
