// Byte layouts of records, built by hand from the record tables.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "Bytes.h"
#include "Serialization/Records.h"

using Fixture::Bytes;
using Fixture::hex;

namespace
{
    // The record writes exactly `fixture` after the header, and the fixture
    // reads back as the record.
    template <typename T>
    void expectGolden(T& record, const Bytes& fixture)
    {
        const std::string bytes = GX::BinarySerializer::toBytes(record);
        // substr(73) throws when the output is shorter than the header, so stop here first. ASSERT
        // leaves just this helper; the calling test goes on with its next record.
        ASSERT_GE(bytes.size(), 73u);
        EXPECT_EQ(hex(bytes.substr(73)), hex(fixture.text));
        // The record is read into a fresh default object, behind a header made by Bytes and not
        // taken from the output above. A field the reader misses keeps its default, so the
        // comparison can notice it only where the test gave that field another value.
        T back;
        GX::BinarySerializer::fromBytes(Bytes().header("").text + fixture.text, back);
        EXPECT_TRUE(back == record);
    }

    // Version 0 and ten floats, 44 bytes in all, spliced into the scene fixtures. The tests do not
    // set these fields, so the numbers must equal the record's defaults; a changed default has to
    // be changed here too.
    Bytes navMeshDefaults()
    {
        Bytes b;
        b.i32(0);
        for (float f : {45.0f, 2.0f, 3.9f, 1.6f, 12.0f, 3.0f, 4.0f, 20.0f, 1.0f, 0.2f})
            b.f32(f);
        return b;
    }

    // The 62 bytes that open the mask, text, button, image and text input records: 9 of prologue,
    // 8 for two alignments, 12 for the anchor, 20 for the color, 12 for the size and 1 for
    // raycastTarget. The literals mirror setUiElement, so edit both together; enabled is not set
    // there and is true by default.
    Bytes uiElement(int32_t index)
    {
        Bytes b;
        b.component(0, true, index).i32(1).i32(2).vec({0.25f, 0.75f}).vec({1, 0, 0, 1}).vec({100, 30}).b(false);
        return b;
    }

    template <typename T>
    void setUiElement(T& e, int32_t index)
    {
        e.index = index;
        e.horizontalAlignment = 1;
        e.verticalAlignment = 2;
        e.anchor = GX::SVector2(0.25f, 0.75f);
        e.color = GX::SColor(1, 0, 0, 1);
        e.size = GX::SVector2(100, 30);
        e.raycastTarget = false;
    }
}

// Neighboring fields get different values where they can, so that a wrong order changes the bytes.
// For example, radius 20 and intensity 2 are stored as 0000a041 00000040, and swapping the two
// would turn these around.
TEST(GoldenComponents, Light)
{
    GX::SLight light;
    light.enabled = false;
    light.index = 3;
    light.color = GX::SColor(0.5f, 0.25f, 1, 1);
    light.type = 1;
    light.radius = 20;
    light.intensity = 2;
    light.innerRadius = 30;
    light.outerRadius = 40;
    light.bias = 0.002f;
    light.castShadows = false;
    light.renderMode = 2;
    light.lightStyle = "az";
    light.lightStyleSpeed = 5;
    Bytes b;
    b.component(1, false, 3).vec({0.5f, 0.25f, 1, 1}).i32(1).f32(20).f32(2).f32(30).f32(40).f32(0.002f).b(false);
    b.i32(2).str("az").f32(5);
    expectGolden(light, b);
}

TEST(GoldenComponents, CameraMeshRendererTerrain)
{
    GX::SCamera camera;
    camera.index = 1;
    camera.fov = 60;
    camera.nearClipDistance = 0.3f;
    camera.farClipDistance = 500;
    camera.viewportX = 0.1f;
    camera.viewportY = 0.2f;
    camera.viewportWidth = 0.5f;
    camera.viewportHeight = 0.6f;
    camera.depth = 2;
    camera.clearColor = GX::SColor(0, 0, 0, 1);
    camera.clearFlags = 1;
    camera.projectionType = 1;
    camera.orthographicSize = 7;
    camera.occlusionCulling = true;
    camera.cullingMask = {1, 0};
    Bytes c;
    c.component(0, true, 1).f32(60).f32(0.3f).f32(500).f32(0.1f).f32(0.2f).f32(0.5f).f32(0.6f).i32(2);
    // The culling mask is a counted list: i32(2) is its length, and the 1 and 0 after it are the
    // two entries.
    c.vec({0, 0, 0, 1}).i32(1).i32(1).f32(7).b(true).i32(2).i32(1).i32(0);
    expectGolden(camera, c);

    GX::SMeshRenderer renderer;
    renderer.materialNames = {"Materials/a.material", "b"};
    renderer.meshName = "mesh";
    renderer.meshSourceFile = "model.fbx";
    renderer.skinRootName = "root";
    renderer.castShadows = false;
    renderer.lightmapSize = 5;
    renderer.lodMaxDistance = 80;
    renderer.cullOverMaxDistance = true;
    Bytes m;
    m.component(2, true, 0).strings({"Materials/a.material", "b"}).str("mesh").str("model.fbx").str("root");
    m.b(false).byte(5).f32(80).b(true);
    expectGolden(renderer, m);

    GX::STerrain terrain;
    terrain.filePath = "Terrain/t.terrain";
    GX::SDecalRenderer decal;
    decal.material = "Terrain/t.terrain";
    // The terrain and decal records share one layout.
    expectGolden(terrain, Bytes().component(0, true, 0).str("Terrain/t.terrain"));
    expectGolden(decal, Bytes().component(0, true, 0).str("Terrain/t.terrain"));
    GX::SCSGModel model;
    model.enabled = false;
    expectGolden(model, Bytes().component(0, false, 0));
}

TEST(GoldenComponents, Animation)
{
    GX::SAnimation animation;
    animation.index = 2;
    GX::SAnimationClipInfo clip;
    clip.clipName = "Clips/run.anim";
    clip.name = "run";
    clip.startFrame = 3;
    clip.endFrame = 40;
    clip.loop = true;
    clip.speed = 1.5f;
    animation.animationClips = {clip};
    Bytes b;
    // After the prologue come the clip count 1 and then the clip's own version 0, ahead of its
    // fields. Records in a list each carry a version; bare numbers and strings in a list do not.
    b.component(0, true, 2).i32(1).i32(0).str("Clips/run.anim").str("run").i32(3).i32(40).b(true).f32(1.5f);
    expectGolden(animation, b);

    GX::SAnimation empty;
    expectGolden(empty, Bytes().component(0, true, 0).i32(0));
}

TEST(GoldenComponents, Physics)
{
    GX::SRigidBody body;
    body.index = 1;
    body.mass = 3;
    body.freezePositionY = true;
    body.freezeRotationZ = true;
    body.isKinematic = true;
    body.useOwnGravity = true;
    body.gravity = GX::SVector3(0, -3, 0);
    body.friction = 0.5f;
    body.bounciness = 0.1f;
    body.linearDamping = 0.2f;
    body.angularDamping = 0.3f;
    Bytes r;
    // Nine flags follow the mass. The four set above land at positions 2, 6, 7 and 9, so moving
    // one of them by a place alters the bytes.
    r.component(0, true, 1).f32(3).b(false).b(true).b(false).b(false).b(false).b(true).b(true).b(false).b(true);
    r.vec({0, -3, 0}).f32(0.5f).f32(0.1f).f32(0.2f).f32(0.3f);
    // This checks the fixture itself: 45 is 4 for the mass, 9 for the flags, 16 for gravity with
    // its version and 16 for the last four floats. The other terms are the prologue.
    EXPECT_EQ(r.text.size(), 4u + 1u + 4u + 45u);
    expectGolden(body, r);

    GX::SVehicle vehicle;
    vehicle.axis = GX::SVector3(2, 1, 0);
    vehicle.invertForward = true;
    GX::SWheelInfo wheel;
    wheel.connectedObjectName = "wheel-uuid";
    wheel.isFrontWheel = true;
    vehicle.wheels = {wheel, GX::SWheelInfo()};
    // Writes one wheel: version, name, eight floats, three vector records and the front flag. Name
    // and flag vary; the rest are defaults, which the second, untouched wheel shows along with its
    // "[None]" name.
    auto wheelBytes = [](Bytes& b, const std::string& name, bool front)
    {
        b.i32(0).str(name).f32(0.5f).f32(0.4f).f32(20).f32(2.3f).f32(4.4f).f32(0.6f).f32(1000).f32(0.1f);
        b.vec({0, -1, 0}).vec({-1, 0, 0}).vec({0, 0, 0}).b(front);
    };
    Bytes v;
    v.component(0, true, 0).vec({2, 1, 0}).b(true).i32(2);
    wheelBytes(v, "wheel-uuid", true);
    wheelBytes(v, "[None]", false);
    expectGolden(vehicle, v);

    GX::SBoxCollider box;
    box.isTrigger = true;
    expectGolden(box, Bytes().component(0, true, 0).vec({1, 1, 1}).vec({0, 0, 0}).vec({0, 0, 0, 1}).b(true));
    // The capsule stores two floats where the box has a vector record; the sphere below has one
    // float and no rotation.
    GX::SCapsuleCollider capsule;
    expectGolden(capsule,
                 Bytes().component(0, true, 0).f32(0.5f).f32(2).vec({0, 0, 0}).vec({0, 0, 0, 1}).b(false));
    GX::SSphereCollider sphere;
    expectGolden(sphere, Bytes().component(0, true, 0).f32(1).vec({0, 0, 0}).b(false));
    GX::SMeshCollider mesh;
    mesh.convex = true;
    expectGolden(mesh, Bytes().component(0, true, 0).b(true).b(false));
    GX::STerrainCollider terrain;
    expectGolden(terrain, Bytes().component(0, true, 0).b(false));

    // Hinge limits are two floats, free-joint limits two vector records.
    GX::SHingeJoint hinge;
    hinge.connectedObjectName = "other";
    hinge.anchor = GX::SVector3(1, 0, 0);
    Bytes h;
    h.component(0, true, 0).str("other").vec({1, 0, 0}).vec({0, 0, 0}).vec({1, 0, 0}).f32(-3.14f).f32(3.14f).b(true);
    expectGolden(hinge, h);
    GX::SFreeJoint free;
    Bytes f;
    f.component(0, true, 0).str("[None]").vec({0, 0, 0}).vec({0, 0, 0}).vec({-3.14f, -1.57f, -3.14f});
    f.vec({3.14f, 1.57f, 3.14f}).b(true);
    expectGolden(free, f);
    GX::SFixedJoint fixed;
    fixed.linkedBodiesCollision = false;
    expectGolden(fixed, Bytes().component(0, true, 0).str("[None]").vec({0, 0, 0}).vec({0, 0, 0}).b(false));
    GX::SConeTwistJoint cone;
    cone.limits = GX::SVector3(0.1f, 0.2f, 0.3f);
    expectGolden(cone,
                 Bytes().component(0, true, 0).str("[None]").vec({0, 0, 0}).vec({0, 0, 0}).vec({0.1f, 0.2f, 0.3f}).b(true));
}

TEST(GoldenComponents, AudioAndNavigation)
{
    GX::SAudioSource source;
    source.index = 1;
    source.playOnStart = true;
    source.is2D = true;
    source.volume = 0.5f;
    source.minDistance = 2;
    source.maxDistance = 50;
    source.pitch = 1.25f;
    expectGolden(source,
                 Bytes().component(0, true, 1).i32(0).b(true).b(false).f32(0.5f).f32(2).f32(50).b(true).f32(1.25f));

    GX::SAudioListener listener;
    listener.volume = 0.75f;
    expectGolden(listener, Bytes().component(0, true, 0).f32(0.75f));

    GX::SNavMeshAgent agent;
    Bytes a;
    a.component(0, true, 0).f32(0.6f).f32(2).f32(3.5f).f32(8).f32(1);
    // Five bare floats, 20 bytes, follow the 9-byte prologue. Like the rigid body's size check,
    // this one tests the fixture and not the record.
    EXPECT_EQ(a.text.size(), 9u + 20u);
    expectGolden(agent, a);

    GX::SNavMeshObstacle obstacle;
    obstacle.offset = GX::SVector3(0, 1, 0);
    expectGolden(obstacle, Bytes().component(0, true, 0).vec({1, 1, 1}).vec({0, 1, 0}));
}

TEST(GoldenComponents, UserInterface)
{
    // A mask adds no fields, so this case checks the shared opening by itself. When it fails
    // together with the other elements, look at the shared part first.
    GX::SMask mask;
    setUiElement(mask, 4);
    expectGolden(mask, uiElement(4));

    GX::SText text;
    setUiElement(text, 2);
    text.fontName = "Fonts/a.ttf";
    text.fontSize = 20;
    text.text = "Hi";
    text.textHorizontalAlignment = 1;
    text.textVerticalAlignment = 2;
    text.lineSpacing = 1.5f;
    text.fontResolution = 64;
    text.wordWrap = 2;
    Bytes t = uiElement(2);
    t.str("Fonts/a.ttf").f32(20).str("Hi").i32(1).i32(2).f32(1.5f).i32(64).i32(2);
    expectGolden(text, t);

    GX::SButton button;
    setUiElement(button, 1);
    button.normalTextureName = "n.png";
    button.hoverColor = GX::SColor(0.5f, 0.5f, 0.5f, 1);
    button.interactable = false;
    button.imageType = 1;
    Bytes bt = uiElement(1);
    // Four texture names come before three colors. normalTextureName and hoverColor lead their
    // groups; the rest show the defaults, which are empty names and white.
    bt.str("n.png").str("").str("").str("").vec({0.5f, 0.5f, 0.5f, 1}).vec({1, 1, 1, 1}).vec({1, 1, 1, 1});
    bt.b(false).i32(1);
    expectGolden(button, bt);

    GX::SImage image;
    setUiElement(image, 1);
    image.textureName = "i.png";
    expectGolden(image, uiElement(1).str("i.png").i32(0));

    GX::SCanvas canvas;
    canvas.mode = 1;
    expectGolden(canvas, Bytes().component(0, true, 0).i32(1920).i32(1080).f32(1).i32(1));

    GX::STextInput input;
    setUiElement(input, 5);
    input.text = "abc";
    input.multiline = true;
    Bytes in = uiElement(5);
    in.str("").str("").str("").str("").str("");
    // Five empty names are followed by five white colors, all defaults. Each color takes 20 bytes
    // with its version, so the loop adds 100.
    for (int i = 0; i < 5; ++i)
        in.vec({1, 1, 1, 1});
    in.i32(0).str("abc").str("").b(true).f32(14).i32(32).f32(0).vec({5, 5, 5, 5}).i32(0).i32(0).i32(1).b(true);
    expectGolden(input, in);
}

TEST(GoldenComponents, Script)
{
    GX::SMonoScript script;
    script.index = 3;
    script.className = "Player";
    GX::SMonoFieldInfo target;
    target.name = "target";
    target.typeName = "NorvaEngine.GameObject";
    GX::SMonoFieldInfo names;
    names.name = "names";
    names.typeName = "System.String[]";
    names.stringListValue = {"a", "b", "c"};
    script.fields = {target, names};
    // Writes a script field up to, but not including, its string list, so each call must be
    // followed by the list's count. The value slots are stored whatever the type name says: both
    // fields here carry the same int, float, string and vectors.
    auto field = [](Bytes& b, const std::string& name, const std::string& type)
    {
        b.i32(0).str(name).str(type).str("").b(false).i32(0).f32(0).str("[None]");
        b.vec({0, 0}).vec({0, 0, 0}).vec({0, 0, 0, 0});
    };
    Bytes b;
    b.component(0, true, 3).str("Player").i32(2);
    field(b, "target", "NorvaEngine.GameObject");
    // The target field has no strings, yet its count of 0 is stored; without it the next field
    // would start 4 bytes early.
    b.i32(0);
    field(b, "names", "System.String[]");
    b.strings({"a", "b", "c"});
    expectGolden(script, b);

    GX::SMonoScript empty;
    empty.className = "Empty";
    expectGolden(empty, Bytes().component(0, true, 0).str("Empty").i32(0));
}

TEST(GoldenParticles, Modifiers)
{
    GX::SParticleSpeedModifier speed;
    speed.startTime = 1;
    speed.speed = 3;
    speed.speedMin = 2;
    speed.speedMax = 4;
    speed.changeInterval = 0.5f;
    speed.speedType = 3;
    expectGolden(speed, Bytes().i32(0).f32(1).f32(3).f32(2).f32(4).f32(0.5f).i32(3));

    GX::SParticleColorModifier color;
    color.times = {0, 0.5f, 1};
    color.colors = {GX::SColor(1, 0, 0, 1), GX::SColor(0, 1, 0, 1), GX::SColor(0, 0, 1, 0)};
    Bytes c;
    // times and colors are separate lists with separate counts, so the 3 is written twice. A time
    // is a bare float, while each color is a record with its own version and takes 20 bytes.
    c.i32(0).f32(0).i32(3).f32(0).f32(0.5f).f32(1).i32(3).vec({1, 0, 0, 1}).vec({0, 1, 0, 1}).vec({0, 0, 1, 0});
    expectGolden(color, c);

    GX::SParticleSizeModifier size;
    size.times = {0};
    size.sizes = {2};
    expectGolden(size, Bytes().i32(0).f32(0).i32(1).f32(0).i32(1).f32(2));

    GX::SParticleGravityModifier gravity;
    expectGolden(gravity, Bytes().i32(0).f32(0).vec({0, -1, 0}).f32(0.07f));
    GX::SParticleDirectionModifier direction;
    expectGolden(direction,
                 Bytes().i32(0).f32(0).vec({-1, -1, -1}).vec({1, 1, 1}).vec({1, 0, 0}).f32(0.1f).i32(0));
    GX::SParticleRotationModifier rotation;
    expectGolden(rotation, Bytes().i32(0).f32(0).vec({-180, -180, -180}).vec({180, 180, 180}).vec({0, 0, 0})
                               .vec({0, 0, 0}).f32(0.1f).i32(0));
}

namespace
{
    // An emitter with default values and the given number of default speed modifiers. The argument
    // gives both the stored count and the loop's length, so the two agree; each modifier adds 28
    // bytes.
    Bytes defaultEmitter(size_t speedModifiers = 0)
    {
        Bytes e;
        e.i32(3).str("").i32(0).i32(0).i32(0).i32(0).f32(1).vec({1, 1, 1}).f32(1).f32(0.02f).u32(2).f32(2).u32(100);
        e.f32(0.5f).f32(1).f32(0.7f).f32(1).f32(2).vec({0, -1, 0}).b(true).b(false).f32(0.25f).f32(0.85f);
        e.i32(0).i32(0).i32(0).i32(0).i32(0).i32(static_cast<int32_t>(speedModifiers));
        for (size_t i = 0; i < speedModifiers; ++i)
            e.i32(0).f32(0).f32(0.1f).f32(0.1f).f32(0.5f).f32(0).i32(0);
        e.b(false).vec({1, 1}).i32(0).i32(28);
        return e;
    }
}

TEST(GoldenParticles, SystemAndEmitter)
{
    GX::SParticleEmitter emitter;
    expectGolden(emitter, defaultEmitter());

    GX::SParticleSystem system;
    system.playAtStart = false;
    system.emitters.resize(1);
    system.emitters[0].speedModifiers.resize(1);
    Bytes s;
    s.component(0, true, 0).b(false).b(false).i32(1);
    // Nested records have no header of their own, so the emitter's bytes go straight after the
    // count of 1. The emitter keeps its own version 3 although the system around it is version 0.
    s.text += defaultEmitter(1).text;
    expectGolden(system, s);
}

TEST(GoldenEffects, WaterCloudsSplineVideo)
{
    GX::SWater water;
    water.size = 200;
    water.material.shader = "Shaders/Water.shader";
    Bytes w;
    // The material is nested whole inside the water record: version 0, shader name and a uniform
    // count of 0, between a flag and the water's remaining fields.
    w.component(0, true, 0).i32(200).b(true).i32(0).str("Shaders/Water.shader").i32(0).b(true).b(true).f32(100).i32(1);
    expectGolden(water, w);

    // With hasMaterial false the material takes no bytes at all: the flag is followed at once by
    // the float 600.
    GX::SCloudSystem clouds;
    Bytes c;
    c.component(1, true, 0).f32(0.5f).f32(1).vec({1, 0, 0}).b(false).f32(600).f32(350).f32(0.003f).f32(6);
    expectGolden(clouds, c);

    // With the flag set, the material follows it, here 12 bytes: its version, the length of an
    // empty name and a uniform count of 0. The four floats after it move by as much, so their
    // offsets are known only once the flag has been read.
    clouds.hasMaterial = true;
    Bytes cm;
    cm.component(1, true, 0).f32(0.5f).f32(1).vec({1, 0, 0}).b(true).i32(0).str("").i32(0);
    cm.f32(600).f32(350).f32(0.003f).f32(6);
    expectGolden(clouds, cm);

    GX::SSpline spline;
    spline.closed = true;
    expectGolden(spline, Bytes().component(0, true, 0).b(true).i32(0));
    spline.points = {GX::SVector3(1, 2, 3)};
    expectGolden(spline, Bytes().component(0, true, 0).b(true).i32(1).vec({1, 2, 3}));

    GX::SVideoPlayer video;
    video.videoClip = "Video/intro.ogv";
    video.loop = true;
    expectGolden(video, Bytes().component(0, true, 0).str("Video/intro.ogv").b(false).b(true));
}

TEST(GoldenMaterial, UniformSlots)
{
    GX::SMaterial material;
    material.shader = "Shaders/Standard.shader";
    GX::SUniform albedo;
    albedo.name = "albedo";
    albedo.type = 3;
    albedo.sampler2DValue.stage = 2;
    albedo.sampler2DValue.path = "Textures/a.png";
    material.uniforms = {albedo};
    Bytes b;
    b.i32(0).str("Shaders/Standard.shader").i32(1);
    // A uniform stores a slot for each of these value kinds, used or not: int, float, flag,
    // vectors of two, three and four floats, and a color that is white by default. The type does
    // not shorten the record.
    b.i32(0).str("albedo").i32(3).i32(0).f32(0).b(false).vec({0, 0}).vec({0, 0, 0}).vec({0, 0, 0, 0}).vec({1, 1, 1, 1});
    b.i32(0).i32(2).str("Textures/a.png").i32(0).i32(0).str("");
    expectGolden(material, b);

    GX::SMaterial none;
    expectGolden(none, Bytes().i32(0).str("").i32(0));
}

TEST(GoldenCsg, BrushWithFace)
{
    GX::SCSGBrush brush;
    brush.brushType = 1;
    brush.operation = 1;
    brush.castShadows = true;
    brush.vertices = {GX::SVector3(1, 2, 3)};
    GX::SFaceInfo face;
    face.indices = {0, 1, 2};
    face.texCoords = {GX::SVector2(0.5f, 0.5f)};
    face.uvRotation = 90;
    face.material = "Materials/brick.material";
    face.smoothNormals = false;
    brush.faces = {face};
    Bytes b;
    b.component(0, true, 0).i32(1).i32(1).b(true).i32(16).i32(16).i32(1).vec({1, 2, 3}).i32(1);
    // The first i32(1) is the face's own version, not another count; the face count ends the line
    // above. Indices are bare unsigned ints behind their count of 3, while the texture coordinate
    // is a vector record with a version. The vectors (1, 1) and (0, 0) are defaults.
    b.i32(1).i32(3).u32(0).u32(1).u32(2).i32(1).vec({0.5f, 0.5f}).vec({1, 1}).vec({0, 0}).f32(90);
    b.str("Materials/brick.material").b(false);
    expectGolden(brush, b);

    GX::SCSGBrush empty;
    expectGolden(empty, Bytes().component(0, true, 0).i32(0).i32(0).b(false).i32(16).i32(16).i32(0).i32(0));
}

TEST(GoldenSceneRecords, SceneWithOneObject)
{
    GX::SScene scene;
    scene.skyboxMaterial = "Materials/Sky.material";
    scene.skyModel = 1;
    GX::SGameObject object;
    object.name = "Cube";
    object.uniqueName = "0f8fad5b-d9cb-469f-a165-70867728950e";
    object.position = GX::SVector3(1, 2, 3);
    object.lightingStatic = true;
    object.tag = 2;
    object.layer = 5;
    // One default light and one default cloud system fill lists far apart in the object's record;
    // the lists between them stay empty.
    object.lights.resize(1);
    object.cloudSystems.resize(1);
    scene.gameObjects = {object};
    scene.fogEnabled = true;
    scene.fogType = 2;

    Bytes b;
    b.i32(2).vec({0.7f, 0.7f, 0.7f, 1});
    b.text += navMeshDefaults().text;
    b.str("Materials/Sky.material").i32(256).i32(1).i32(1);
    b.i32(4).b(true).str("Cube").str("0f8fad5b-d9cb-469f-a165-70867728950e").str("");
    b.vec({1, 2, 3}).vec({0, 0, 0, 1}).vec({1, 1, 1}).b(false).b(true).b(false).i32(2).i32(5).b(false);
    b.i32(0);  // mesh renderers
    b.i32(1).component(1, true, 0).vec({1, 1, 1, 1}).i32(0).f32(10).f32(1).f32(35).f32(45).f32(0.0011f).b(true);
    b.i32(0).str("").f32(10);
    // 32 empty lists, 16 to 47 inclusive, each a 4-byte count of 0, make 128 bytes. A component
    // list added between lights and clouds would shift the cloud list, and this range would have
    // to grow with it.
    for (int list = 16; list <= 47; ++list)
        b.i32(0);
    b.i32(1).component(1, true, 0).f32(0.5f).f32(1).vec({1, 0, 0}).b(false).f32(600).f32(350).f32(0.003f).f32(6);
    // The scene's remaining fields come after its objects: fogEnabled is the second flag and
    // fogType the closing int.
    b.b(true).f32(1).b(true).b(false).f32(10).f32(100).f32(0.25f).vec({1, 1, 1, 1}).i32(2);
    expectGolden(scene, b);
}

TEST(GoldenSceneRecords, ReservedIsAlways256)
{
    // An empty scene stored with `stored` in the reserved field.
    auto emptyScene = [](int32_t stored)
    {
        Bytes b;
        b.i32(2).vec({0.7f, 0.7f, 0.7f, 1});
        b.text += navMeshDefaults().text;
        b.str("").i32(stored).i32(1).i32(0);
        b.b(true).f32(1).b(false).b(false).f32(10).f32(100).f32(0.25f).vec({1, 1, 1, 1}).i32(0);
        return b;
    };

    // Read with another value: the field keeps 256 and the scene writes 256 back.
    for (int32_t stored : {0, 7, -1, 512})
    {
        GX::SScene scene;
        GX::BinarySerializer::fromBytes(Bytes().header("").text + emptyScene(stored).text, scene);
        EXPECT_EQ(scene.reserved, 256) << stored;
        // skyModel is stored directly after the reserved field, so reading 1 here shows that the 4
        // stored bytes were consumed and their value dropped.
        EXPECT_EQ(scene.skyModel, 1) << stored;
        EXPECT_EQ(hex(GX::BinarySerializer::toBytes(scene).substr(73)), hex(emptyScene(256).text)) << stored;
    }

    // A changed field is still written as 256.
    GX::SScene changed;
    // emptyScene stores skyModel 1, so it is set here to leave the reserved field as the one under
    // test.
    changed.skyModel = 1;
    changed.reserved = 9;
    EXPECT_EQ(hex(GX::BinarySerializer::toBytes(changed).substr(73)), hex(emptyScene(256).text));
}

TEST(GoldenSceneRecords, Matrix)
{
    // glm matrices are column-major, so the translation ends up in the last column as (1, 2, 3,
    // 1). The record stores one column after another, each with its version: 4 + 4 * 20 = 84
    // bytes.
    GX::SMatrix4 m(glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)));
    EXPECT_EQ(m.column3.getValue(), glm::vec4(1, 2, 3, 1));
    expectGolden(m, Bytes().i32(0).vec({1, 0, 0, 0}).vec({0, 1, 0, 0}).vec({0, 0, 1, 0}).vec({1, 2, 3, 1}));
    EXPECT_EQ(m.getValue(), glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)));
}

TEST(GoldenTerrain, DataTree)
{
    GX::STerrainData terrain;
    terrain.size = 2;
    terrain.drawTrees = false;
    GX::STerrainSplatTexture splat;
    splat.pixels = {1, 2, 3};
    terrain.splatTextures = {splat};
    GX::STerrainTextureData layer;
    layer.diffuse = "d.png";
    layer.normal = "n.png";
    terrain.textures = {layer};
    GX::STerrainTreeData tree;
    tree.meshPath = "Trees/oak.prefab";
    GX::STerrainTreeMeshData instance;
    instance.position = GX::SVector3(1, 2, 3);
    instance.scale = 1.25f;
    instance.rotation = 90;
    tree.instances = {instance};
    GX::STerrainModelMeshData mesh;
    mesh.mesh = "oak.mesh";
    mesh.materials = {"bark.material"};
    tree.meshes = {mesh};
    terrain.trees = {tree};
    GX::STerrainGrassData grass;
    grass.material = "grass.material";
    GX::STerrainGrassMeshData blade;
    blade.position = GX::SVector3(4, 5, 6);
    blade.rotation = 45;
    blade.width = 0.5f;
    blade.height = 0.75f;
    grass.instances = {blade};
    terrain.grass = {grass};
    terrain.heights = {0, 0.25f, 0.5f, 1};

    Bytes b;
    b.i32(0).str("").i32(2).i32(256).f32(90).f32(250).f32(40).f32(50);
    // Of the seven flags drawTrees is the second and the one turned off, which pins its place
    // among the others.
    b.b(true).b(false).b(true).b(true).b(true).b(true).b(true);
    // Pixels are single bytes behind a 4-byte count, so three of them take 7 bytes, and no padding
    // brings the next list back to a 4-byte boundary.
    b.i32(1).i32(0).i32(3).byte(1).byte(2).byte(3);
    b.i32(1).i32(0).str("d.png").str("n.png").f32(4);
    b.i32(1).i32(0).str("Trees/oak.prefab").f32(1).f32(1.5f);
    b.i32(1).i32(0).vec({1, 2, 3}).f32(1.25f).f32(90);  // scale before rotation
    // The mesh's matrix is left at the identity and still stored in full: its version, then four
    // columns with a version each.
    b.i32(1).i32(0).str("oak.mesh").i32(0).vec({1, 0, 0, 0}).vec({0, 1, 0, 0}).vec({0, 0, 1, 0}).vec({0, 0, 0, 1});
    b.strings({"bark.material"});
    b.i32(0);  // detail meshes
    b.i32(1).i32(0).str("grass.material").vec({1, 1}).vec({2, 2});
    b.i32(1).i32(0).vec({4, 5, 6}).f32(45).f32(0.5f).f32(0.75f);  // rotation before width and height
    b.i32(4).f32(0).f32(0.25f).f32(0.5f).f32(1);
    expectGolden(terrain, b);

    GX::STerrainDetailMeshData detail;
    detail.instances.resize(1);
    expectGolden(detail, Bytes().i32(0).str("").f32(1).f32(1.5f).i32(1).i32(0).vec({0, 0, 0}).f32(0).f32(0).i32(0));
}

TEST(GoldenProject, ProjectListAndModelMeta)
{
    GX::SProjectInfo list;
    GX::SProject first;
    first.name = "Demo";
    first.path = "/home/u/Demo/";
    first.projectVersion = "1.0";
    GX::SProject second;
    second.name = "Other";
    second.path = "/home/u/Other/";
    second.projectVersion = "1.0";
    list.projects = {first, second};
    Bytes p;
    // The list's version 0 and count 2 come first, then each project with a version 0 of its own
    // ahead of its three strings.
    p.i32(0).i32(2).i32(0).str("Demo").str("/home/u/Demo/").str("1.0").i32(0).str("Other").str("/home/u/Other/").str("1.0");
    expectGolden(list, p);

    GX::SModel3DMeta meta;
    meta.calculateNormals = true;
    meta.maxSmoothingAngle = 60;
    meta.scaleFactor = 0.01f;
    meta.optimizeMeshes = true;
    meta.generateLOD = true;
    meta.lodLevels = 3;
    meta.lodError = 0.5f;
    meta.preserveMeshTopology = true;
    expectGolden(meta, Bytes().i32(0).b(true).f32(60).f32(0.01f).b(true).b(false).b(true).i32(3).f32(0.5f).b(true));
}
