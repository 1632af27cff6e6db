// Records stored by older versions: gated fields keep their defaults and the
// next record still starts at the right byte.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "Bytes.h"
#include "Serialization/Records.h"

using Fixture::Bytes;

namespace
{
    // A record followed by a marker vector, to check where the next record starts.
    template <typename T>
    struct SThenMarker : GX::Archive
    {
        // The order here is the byte order of the stream: the wrapper's own archive data, then the
        // record, then the marker. readWithMarker builds its bytes to match, so the two must
        // change together.
        void serialize(GX::Serializer* s) override
        {
            Archive::serialize(s);
            data(record);
            data(marker);
        }
        T record;
        GX::SVector3 marker;
    };

    // Wraps the given record bytes in a complete stream and reads them as a T. If T consumes too
    // many or too few bytes for its version, the marker is read from the wrong place and no longer
    // equals 7, 8, 9, or the read runs out of data and throws.
    template <typename T>
    SThenMarker<T> readWithMarker(const Bytes& recordBytes)
    {
        Bytes b;
        // The zero after the header is consumed by Archive::serialize for the wrapper itself; the
        // record's own version comes first in recordBytes.
        b.header("Scene").i32(0);
        b.text += recordBytes.text;
        b.vec({7, 8, 9});
        SThenMarker<T> pair;
        GX::BinarySerializer::fromBytes(b.text, pair, "Scene");
        // An EXPECT is needed here because the fatal ASSERT macros return without a value and
        // cannot be used in a function that returns the pair.
        EXPECT_EQ(pair.marker.getValue(), glm::vec3(7, 8, 9));
        return pair;
    }

    // Navigation settings as they lie inside a scene: a version of 0, then ten floats in stored
    // order. They carry no header because they are nested.
    Bytes navMeshDefaults()
    {
        Bytes b;
        b.i32(0);
        for (float f : {45.0f, 2.0f, 3.9f, 1.6f, 12.0f, 3.0f, 4.0f, 20.0f, 1.0f, 0.2f})
            b.f32(f);
        return b;
    }

    // Writes a scene up to and including its object count. The caller must append exactly that
    // many objects and then the trailing fields of the chosen version: nothing for 0, the two GI
    // values for 1, and the GI and fog values for 2.
    Bytes sceneStart(int32_t version, int32_t objectCount)
    {
        Bytes b;
        b.i32(version).vec({0.1f, 0.2f, 0.3f, 1});
        b.text += navMeshDefaults().text;
        b.str("").i32(256).i32(0).i32(objectCount);
        return b;
    }

    // Writes an object up to the point where its component lists begin. The unique name is derived
    // from the name, so "new" gives "new-id", which the object test checks later.
    Bytes objectStart(int32_t version, const std::string& name)
    {
        Bytes b;
        b.i32(version).b(true).str(name).str(name + "-id").str("");
        b.vec({0, 0, 0}).vec({0, 0, 0, 1}).vec({1, 1, 1}).b(false).b(false).b(false).i32(0).i32(0).b(false);
        return b;
    }
}

TEST(VersionGates, LightVersion0KeepsStyleDefaults)
{
    Bytes light;
    // The component helper puts the version first and the index last. Version 0 of a light ends
    // with the render mode, here 1, so the style string and its speed are absent and the marker
    // follows at once.
    light.component(0, true, 1).vec({1, 0, 0, 1}).i32(2).f32(5).f32(3).f32(30).f32(40).f32(0.01f).b(false).i32(1);
    auto pair = readWithMarker<GX::SLight>(light);
    EXPECT_EQ(pair.record.version, 0);
    EXPECT_EQ(pair.record.renderMode, 1);
    EXPECT_EQ(pair.record.type, 2);
    EXPECT_EQ(pair.record.lightStyle, "");
    EXPECT_EQ(pair.record.lightStyleSpeed, 10.0f);
}

TEST(VersionGates, MeshRendererVersions)
{
    Bytes v0;
    // Version 0 stops after the single lightmap size byte. Version 1 below adds one float, the LOD
    // distance of 70, and still has no cull flag, so each step tests one gate alone.
    v0.component(0, true, 1).strings({}).str("m").str("").str("").b(true).byte(2);
    auto r0 = readWithMarker<GX::SMeshRenderer>(v0);
    EXPECT_EQ(r0.record.meshName, "m");
    EXPECT_EQ(r0.record.lightmapSize, 2);
    EXPECT_EQ(r0.record.lodMaxDistance, 50.0f);
    EXPECT_FALSE(r0.record.cullOverMaxDistance);

    Bytes v1;
    v1.component(1, true, 1).strings({}).str("m").str("").str("").b(true).byte(2).f32(70);
    auto r1 = readWithMarker<GX::SMeshRenderer>(v1);
    EXPECT_EQ(r1.record.lodMaxDistance, 70.0f);
    EXPECT_FALSE(r1.record.cullOverMaxDistance);
}

TEST(VersionGates, OlderScenesKeepGiAndFogDefaults)
{
    GX::SScene v0;
    // A scene is the root of its stream, so no marker is used; version 0 simply ends after the
    // object count. Reading GI or fog values here would run past the end and throw.
    GX::BinarySerializer::fromBytes(Bytes().header("Scene").text + sceneStart(0, 0).text, v0, "Scene");
    EXPECT_TRUE(v0.realtimeGI);
    EXPECT_EQ(v0.realtimeGIIntensity, 1.0f);
    EXPECT_FALSE(v0.fogEnabled);
    EXPECT_EQ(v0.ambientColor.getValue(), glm::vec4(0.1f, 0.2f, 0.3f, 1));

    Bytes file;
    file.header("Scene");
    file.text += sceneStart(1, 0).text;
    // These two values are the whole version 1 tail. Both differ from the defaults of true and 1
    // seen in the version 0 case, so the checks show they were really read.
    file.b(false).f32(2);
    GX::SScene v1;
    GX::BinarySerializer::fromBytes(file.text, v1, "Scene");
    EXPECT_EQ(v1.version, 1);
    EXPECT_FALSE(v1.realtimeGI);
    EXPECT_EQ(v1.realtimeGIIntensity, 2.0f);
    EXPECT_FALSE(v1.fogEnabled);
    EXPECT_FALSE(v1.fogIncludeSkybox);
    EXPECT_EQ(v1.fogType, 0);
    EXPECT_EQ(v1.fogColor.getValue(), glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(v1.fogStartDistance, 10.0f);
    EXPECT_EQ(v1.fogEndDistance, 100.0f);
    EXPECT_EQ(v1.fogDensity, 0.25f);
}

TEST(VersionGates, GameObjectVersion0EndsAfterBrushes)
{
    Bytes file;
    file.header("Scene");
    file.text += sceneStart(2, 2).text;
    // Version 0: 31 component lists, the last the CSG brushes.
    file.text += objectStart(0, "old").text;
    // Thirty empty lists and the brush list below make up the 31 of version 0. One list more or
    // less would shift the second object, which starts right after the brush.
    for (int list = 0; list < 30; ++list)
        file.i32(0);
    file.i32(1).component(0, true, 1).i32(0).i32(0).b(false).i32(16).i32(16).i32(0).i32(0);
    // Version 4 follows with one text input, CSG model, decal and cloud system.
    file.text += objectStart(4, "new").text;
    for (int list = 0; list < 31; ++list)
        file.i32(0);
    // The leading 1 is the list count, followed by the element's version 0 and index 3. The text
    // input runs on through the next lines up to the final b(true).
    file.i32(1).component(0, true, 3).i32(0).i32(0).vec({0.5f, 0.5f}).vec({1, 1, 1, 1}).vec({1, 1}).b(true);
    file.str("").str("").str("").str("").str("");
    for (int i = 0; i < 5; ++i)
        file.vec({1, 1, 1, 1});
    file.i32(0).str("typed").str("").b(false).f32(14).i32(32).f32(0).vec({5, 5, 5, 5}).i32(0).i32(0).i32(1).b(true);
    // Each of these statements writes a count of 1 and then appends one element built in a
    // separate temporary, so the count comes first in the stream.
    file.i32(1).text += Bytes().component(0, true, 4).text;
    file.i32(1).text += Bytes().component(0, true, 5).str("decal.material").text;
    // A version 1 cloud system carries four floats at its end, 600, 350, 0.003 and 6, which
    // version 0 does not store.
    file.i32(1).text += Bytes().component(1, true, 6).f32(0.5f).f32(1).vec({1, 0, 0}).b(false).f32(600).f32(350)
                            .f32(0.003f).f32(6).text;
    // The version 2 scene tail: GI on at intensity 1, fog on without the skybox, start 10, end
    // 100, density 0.25, colour, and fog type 1.
    file.b(true).f32(1).b(true).b(false).f32(10).f32(100).f32(0.25f).vec({1, 1, 1, 1}).i32(1);

    // Read into a scene that already holds objects with those lists filled:
    // an element read from an old record still starts from its defaults.
    GX::SScene scene;
    scene.gameObjects.resize(2);
    scene.gameObjects[0].textInputs.resize(1);
    scene.gameObjects[0].cloudSystems.resize(2);
    GX::BinarySerializer::fromBytes(file.text, scene, "Scene");

    ASSERT_EQ(scene.gameObjects.size(), 2u);
    const auto& oldObject = scene.gameObjects[0];
    EXPECT_EQ(oldObject.version, 0);
    EXPECT_EQ(oldObject.name, "old");
    EXPECT_EQ(oldObject.csgBrushes.size(), 1u);
    EXPECT_TRUE(oldObject.textInputs.empty());
    EXPECT_TRUE(oldObject.csgModels.empty());
    EXPECT_TRUE(oldObject.decalRenderers.empty());
    EXPECT_TRUE(oldObject.cloudSystems.empty());

    const auto& newObject = scene.gameObjects[1];
    // Reading this name correctly also proves that the version 0 object before it ended at the
    // right byte.
    EXPECT_EQ(newObject.name, "new");
    EXPECT_EQ(newObject.uniqueName, "new-id");
    ASSERT_EQ(newObject.textInputs.size(), 1u);
    EXPECT_EQ(newObject.textInputs[0].text, "typed");
    ASSERT_EQ(newObject.csgModels.size(), 1u);
    EXPECT_EQ(newObject.csgModels[0].index, 4);
    ASSERT_EQ(newObject.decalRenderers.size(), 1u);
    EXPECT_EQ(newObject.decalRenderers[0].material, "decal.material");
    ASSERT_EQ(newObject.cloudSystems.size(), 1u);
    EXPECT_EQ(newObject.cloudSystems[0].index, 6);
    EXPECT_TRUE(scene.fogEnabled);
    EXPECT_EQ(scene.fogType, 1);
}

TEST(VersionGates, EmitterCloudsAndFaces)
{
    Bytes e;
    e.i32(0).str("fire.material").i32(1).i32(0).i32(0).i32(0).f32(1).vec({1, 1, 1}).f32(1).f32(0.02f).u32(2).f32(2);
    e.u32(100).f32(0.5f).f32(1).f32(0.7f).f32(1).f32(2).vec({0, -1, 0}).b(false);
    // Six zero ints of four bytes each end the record. The version 1 case below relies on exactly
    // these 24 bytes being last.
    e.i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
    auto emitter = readWithMarker<GX::SParticleEmitter>(e);
    EXPECT_EQ(emitter.record.material, "fire.material");
    EXPECT_EQ(emitter.record.simulationSpace, 1);
    EXPECT_FALSE(emitter.record.loop);
    EXPECT_FALSE(emitter.record.enablePhysics);
    EXPECT_EQ(emitter.record.bounciness, 0.25f);
    EXPECT_EQ(emitter.record.friction, 0.85f);
    EXPECT_FALSE(emitter.record.animated);
    EXPECT_EQ(emitter.record.gridSize.getValue(), glm::vec2(1, 1));
    EXPECT_EQ(emitter.record.timeMode, 0);
    EXPECT_EQ(emitter.record.fps, 28);

    // Version 1 has physics and bounciness but no friction.
    Bytes e1 = e;
    // The version is the first int, stored low byte first, so setting one byte turns version 0
    // into version 1. The tail is then cut off, the physics flag and bounciness are put in, and
    // the six zeros are written again.
    e1.text[0] = 1;
    e1.text.resize(e1.text.size() - 24);
    e1.b(true).f32(0.5f).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
    auto emitter1 = readWithMarker<GX::SParticleEmitter>(e1);
    EXPECT_TRUE(emitter1.record.enablePhysics);
    EXPECT_EQ(emitter1.record.bounciness, 0.5f);
    EXPECT_EQ(emitter1.record.friction, 0.85f);

    Bytes c;
    c.component(0, true, 0).f32(0.25f).f32(2).vec({0, 0, 1}).b(false);
    auto clouds = readWithMarker<GX::SCloudSystem>(c);
    EXPECT_EQ(clouds.record.coverage, 0.25f);
    EXPECT_EQ(clouds.record.layerHeight, 600.0f);
    EXPECT_EQ(clouds.record.layerThickness, 350.0f);
    EXPECT_EQ(clouds.record.spatialScale, 0.003f);
    EXPECT_EQ(clouds.record.animationSpeed, 6.0f);

    Bytes f;
    f.i32(0).i32(0).i32(0).vec({2, 2}).vec({0, 0}).f32(0).str("");
    auto face = readWithMarker<GX::SFaceInfo>(f);
    EXPECT_TRUE(face.record.smoothNormals);
    EXPECT_EQ(face.record.uvScale.getValue(), glm::vec2(2, 2));
}

TEST(VersionGates, NewerRecordVersionReadsKnownFields)
{
    // A record version above the current one is not rejected.
    Bytes light;
    // The bytes hold only the fields that are known today, so the marker still lines up. The
    // version read back stays 7 and is not lowered to the current one.
    light.component(7, true, 0).vec({1, 1, 1, 1}).i32(0).f32(10).f32(1).f32(35).f32(45).f32(0.0011f).b(true).i32(0);
    light.str("mmnmmommommnonmmonqnmmo").f32(10);
    auto pair = readWithMarker<GX::SLight>(light);
    EXPECT_EQ(pair.record.version, 7);
    EXPECT_EQ(pair.record.lightStyle, "mmnmmommommnonmmonqnmmo");
}

TEST(DamagedFiles, HugeCountsFailAtOnce)
{
    // A scene claiming 0x7fffffff objects in a 100-byte file.
    Bytes file;
    file.header("Scene");
    Bytes start = sceneStart(2, 0x7fffffff);
    file.text += start.text;
    file.text.resize(100, '\0');
    GX::SScene scene;
    // A try block is used instead of EXPECT_THROW so that the message can be compared too. Other
    // exceptions, such as a failed allocation, are not caught here and fail the test.
    try
    {
        GX::BinarySerializer::fromBytes(file.text, scene, "Scene");
        FAIL() << "no error";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "Reading from file failed");
    }
    // Capacity is checked rather than size, because a vector that had reserved room for the
    // claimed count and was then emptied would still show it here.
    EXPECT_LE(scene.gameObjects.capacity(), 16u);

    // Damaged lengths and counts deeper in the tree.
    struct Case
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"material list", Bytes().header("Material").i32(0).str("s").i32(0x7fffffff).text},
        {"uniform name", Bytes().header("Material").i32(0).str("s").i32(1).i32(0).i32(0x40000000).text},
        {"negative list", Bytes().header("Material").i32(0).str("s").i32(-1).text},
    };
    for (const auto& c : cases)
    {
        GX::SMaterial material;
        EXPECT_THROW(GX::BinarySerializer::fromBytes(c.bytes, material, "Material"), std::invalid_argument) << c.name;
    }
}
