/*
 * Tests how MeshRenderer picks levels of detail, materials, bounds, bones and lightmaps, and which
 * draws it submits for cameras and shadow lights. Most of the later tests record a frame: they
 * open it with beginPassFrame, run the shadow or camera passes, close it with endPassFrame and,
 * for draws, call gfx::frame before reading lastFrame. Between begin and end a renderer answers
 * from state kept for that frame, so changes made to the scene show in the next one. Several tests
 * therefore compare a frame built on kept answers with one forced to renew them. Programs, the
 * occlusion buffer, the null texture and the engine's runtime flag are global, so whoever replaces
 * one puts it back or resets it.
 */
#include <algorithm>
#include <bitset>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gfx/Recording.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "CameraLightSupport.h"
#include "EmptyProgram.h"
#include "Components/Transform.h"
#include "Core/Hash.h"
#include "Renderer/Camera.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/RendererKinds.h"

#include <occlusion/MaskedOcclusion.h>

using GX::MeshRenderer;
using GX::Renderer;

namespace
{
    // The shadow caster program replaced by an empty one while it lives.
    struct EmptyCasterProgram
    {
        // This initializer runs before the constructor body, so it holds the earlier handle by the
        // time the body overwrites the global.
        gfx::ProgramHandle saved = Renderer::programs.shadowCaster;
        EmptyCasterProgram() { Renderer::programs.shadowCaster = testsupport::createEmptyProgram(); }
        ~EmptyCasterProgram()
        {
            // The global is the one place that holds the empty program's handle, so it has to be
            // destroyed before the saved handle overwrites it.
            gfx::destroy(Renderer::programs.shadowCaster);
            Renderer::programs.shadowCaster = saved;
        }
    };

    // Fixture for all tests here. It silences shader compilation and builds the scenes that
    // several tests share: lights with a camera, a row of five renderers, and a list of changes
    // that can be made to that row and undone.
    class MeshRendererTests : public CameraLightTest
    {
    protected:
        std::function<void(GX::Shader*, const std::string&)> savedCompile;

        void SetUp() override
        {
            CameraLightTest::SetUp();
            // Kept because compileShader is a static of Material: the replacement would otherwise
            // outlive this fixture and reach tests that expect the real hook.
            savedCompile = GX::Material::compileShader;
            // An empty hook lets tests create materials and flip their flags without building a
            // shader for each combination.
            GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
        }
        void TearDown() override
        {
            // The base class goes first, so the empty hook is still in place while it tears down
            // its scene.
            CameraLightTest::TearDown();
            GX::Material::compileShader = savedCompile;
        }

        // Shadow maps of 64 texels in 4 cascades, a point light of `radius` at
        // z 6 and a directional light; the camera at the origin.
        GX::Camera* shadowLights(float radius)
        {
            GX::ProjectSettings::global().directionalShadowsQuality = 64;
            GX::ProjectSettings::global().pointShadowsQuality = 64;
            GX::ProjectSettings::global().shadowsCascadesCount = 4;
            GX::GameObject *lamp = nullptr, *sun = nullptr, *eye = nullptr;
            GX::Light* point = attach<GX::Light>(lamp);
            point->radius = radius;
            // Most shadow tests put their casters at z 5, one unit from this lamp, well inside a
            // radius of 20 or 30. A caster at z 5000 is far outside it.
            lamp->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, 6.0f));
            GX::Light* directional = attach<GX::Light>(sun);
            directional->setType(2);
            sun->getTransform()->setRotation(glm::angleAxis(glm::radians(60.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
            return attach<GX::Camera>(eye);
        }

        // Two meshes, a plain and a mesh-decal material, and five renderers of
        // the triangle with the plain material in a row, the first under a parent.
        struct KeptScene
        {
            // One scene for both tests of kept answers. Entry i of objects owns entry i of
            // renderers, and the changes address them by index, so the two lists have to stay in
            // step.
            GX::Mesh* triangle = nullptr;
            GX::Mesh* other = nullptr;
            GX::Material* plain = nullptr;
            GX::Material* decal = nullptr;
            GX::GameObject* parent = nullptr;
            std::vector<GX::GameObject*> objects;
            std::vector<MeshRenderer*> renderers;
        };
        KeptScene keptScene(const std::string& name)
        {
            KeptScene k;
            k.triangle = triangleMesh(name + ".mesh");
            k.other = triangleMesh(name + "-other.mesh");
            // Six indices instead of three, the second triangle being the first one reversed. A
            // swap from triangle to other thus shows in a draw's index count as 3 becoming 6.
            k.other->subMeshes[0]->indices = {0, 1, 2, 2, 1, 0};
            // triangleMesh has already loaded this mesh, so indices replaced afterwards need a
            // commit of their own.
            k.other->subMeshes[0]->commit();
            k.plain = GX::Material::create("memory/", name + ".material");
            k.plain->load();
            k.decal = GX::Material::create("memory/", name + "Decal.material");
            k.decal->load();
            // The flag together with an edge width above 0 is what makes a material count as
            // transparent in these tests, so both are set here and both are changed back where a
            // change is undone.
            k.decal->setUniformBool("ENABLE_MESH_DECALS", true);
            k.decal->setUniformFloat("DECAL_EDGE_WIDTH", 0.5f);
            // The parent gets a renderer too, but one without a mesh, and it is not listed in
            // renderers. It is there because attach creates the object along with the component.
            attach<MeshRenderer>(k.parent);
            // attach stores the object it makes through the pointer reference it is given, so the
            // five slots have to exist, as nulls, before the loop.
            k.objects.assign(5, nullptr);
            for (std::size_t i = 0; i < k.objects.size(); ++i)
            {
                MeshRenderer* renderer = attach<MeshRenderer>(k.objects[i]);
                renderer->setMesh(k.triangle, false);
                renderer->setSharedMaterials({k.plain});
                // An empty slot for an own copy. getMaterial(0) returns null while no such slot
                // exists, so the "own copy" change would have nothing to work on without this
                // line.
                renderer->setMaterials({nullptr});
                // The row runs along x from -2 for i = 0 to 2 for i = 4. Undoing "moved" returns
                // object 1 to x -1, which is 1 - 2.
                k.objects[i]->getTransform()->setPosition(glm::vec3(float(i) - 2.0f, 0.0f, 5.0f));
                k.renderers.push_back(renderer);
            }
            // The parent still stands at the origin, so object 0 keeps its place at x -2. Moving
            // the parent by 0.5 later takes it to -1.5.
            k.objects[0]->getTransform()->setParent(k.parent->getTransform());
            return k;
        }

        // A change to a kept scene: true makes it, false undoes it.
        struct SceneChange
        {
            // Also serves as a key: one test looks this text up in its set of changes that must
            // lower the draw count, so a renamed change has to be renamed there as well.
            const char* what;
            std::function<void(bool)> apply;
        };
        // The changes every test of kept answers makes; `added` is the renderer the
        // last one adds on `addedObject`.
        std::vector<SceneChange> keptSceneChanges(KeptScene& k, MeshRenderer*& added, GX::GameObject*& addedObject)
        {
            // The closures hold k, added and addedObject by reference and also use the fixture, so
            // all of them must outlive the returned list. Each undo writes the value that
            // keptScene set up, which lets the next change start from the same scene.
            return {
                {"parent moved",
                 [&k](bool on) { k.parent->getTransform()->setPosition(glm::vec3(on ? 0.5f : 0.0f, 0, 0)); }},
                {"moved",
                 [&k](bool on) { k.objects[1]->getTransform()->setPosition(glm::vec3(on ? -0.5f : -1.0f, 0, 5)); }},
                {"scaled", [&k](bool on) { k.objects[1]->getTransform()->setScale(glm::vec3(on ? 2.0f : 1.0f)); }},
                {"object inactive", [&k](bool on) { k.objects[2]->setEnabled(!on); }},
                {"parent inactive", [&k](bool on) { k.parent->setEnabled(!on); }},
                {"renderer disabled", [&k](bool on) { k.renderers[3]->setEnabled(!on); }},
                {"culled layer", [&k](bool on) { k.objects[2]->setLayer(on ? 7 : 0); }},
                {"batching static", [&k](bool on) { k.objects[3]->setBatchingStatic(on); }},
                {"occlusion static", [&k](bool on) { k.objects[3]->setOcclusionStatic(on); }},
                {"lighting static", [&k](bool on) { k.objects[4]->setStatic(on); }},
                {"mesh swapped", [&k](bool on) { k.renderers[2]->setMesh(on ? k.other : k.triangle, false); }},
                {"mesh gone", [&k](bool on) { k.renderers[2]->setMesh(on ? nullptr : k.triangle, false); }},
                {"material swapped", [&k](bool on) { k.renderers[1]->setSharedMaterial(0, on ? k.decal : k.plain); }},
                {"shared material changed",
                 [&k](bool on) {
                     // Writes to the material itself, which all five renderers share, so no
                     // renderer is touched and yet the answers of all five have to change.
                     k.plain->setUniformBool("ENABLE_MESH_DECALS", on);
                     k.plain->setUniformFloat("DECAL_EDGE_WIDTH", on ? 0.5f : 0.0f);
                 }},
                {"own copy",
                 [&k](bool on) {
                     // getMaterial(0) makes renderer 0 its own copy of the shared material, so the
                     // flag is set on that copy and the other four keep drawing with the untouched
                     // shared one. dropMaterial takes the copy away again.
                     if (on)
                         k.renderers[0]->getMaterial(0)->setUniformBool("ENABLE_MESH_DECALS", true);
                     else
                         k.renderers[0]->dropMaterial(0);
                 }},
                {"renderer added",
                 [&k, &added, &addedObject, this](bool on) {
                     if (on)
                     {
                         // Both pointers are written through the caller's variables, since the
                         // undo runs later and needs them to find the component and its object.
                         added = attach<MeshRenderer>(addedObject);
                         added->setMesh(k.other, false);
                         addedObject->getTransform()->setPosition(glm::vec3(0.0f, 1.0f, 5.0f));
                     }
                     else
                         addedObject->removeComponent(added);
                 }},
            };
        }

        // A loaded one-triangle mesh with `lods` level-of-detail lists.
        static GX::Mesh* triangleMesh(const std::string& name, int lods = 0)
        {
            GX::Mesh* mesh = GX::Mesh::create("memory/", name);
            auto* subMesh = new GX::SubMesh();
            // Vertex 0 keeps its default position at the origin. The mesh therefore spans 0 to 1
            // in x and y and is flat in z, which is why the bounds tests expect the smallest x to
            // equal the object's own x.
            subMesh->vertices.resize(3);
            subMesh->vertices[1].position = glm::vec3(1.0f, 0.0f, 0.0f);
            subMesh->vertices[2].position = glm::vec3(0.0f, 1.0f, 0.0f);
            subMesh->indices = {0, 1, 2};
            // Sets how many lists lodIndices holds, which the loop then fills. With the default of
            // 0 the loop does not run and the mesh has its full index list alone.
            subMesh->setLodCount(lods);
            for (auto& list : subMesh->lodIndices)
                list = {0, 1, 2};
            // The sub-mesh has to be complete and added before load, as load works on what the
            // mesh holds at that moment.
            mesh->addSubMesh(subMesh);
            mesh->load();
            return mesh;
        }
    };
}

TEST_F(MeshRendererTests, LevelOfDetailFromDistanceAndBounds)
{
    // Level 0 is the full mesh and levels 1 to lods are the reduced lists, so 3 lists give levels
    // 0 to 3. The answer -1 means the object is not drawn at all.
    struct Case
    {
        const char* name;
        float distance, radius, maxDistance;
        int lods;
        bool cull;
        int level;
    };
    // The cases pair up to show one rule each. At 4000 the same object gets level 3 without
    // culling and -1 with it, while at 102 culling still leaves level 3. A maxDistance of 0
    // switches the choice off, and a mesh without lists stays at 0 even with culling on. A
    // distance of 0, inside the sphere, must not yield a negative level.
    const Case cases[] = {
        {"example", 42.0f, 2.0f, 50.0f, 3, false, 1},
        {"no scale", 4000.0f, 2.0f, 0.0f, 3, false, 0},
        {"near", 2.5f, 2.0f, 50.0f, 3, false, 0},
        {"far keeps last", 4000.0f, 2.0f, 50.0f, 3, false, 3},
        {"far culled", 4000.0f, 2.0f, 50.0f, 3, true, -1},
        {"last level kept when culling", 102.0f, 2.0f, 50.0f, 3, true, 3},
        {"no lists", 4000.0f, 2.0f, 50.0f, 0, true, 0},
        {"inside the sphere", 0.0f, 2.0f, 50.0f, 3, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeshRenderer::lodLevel(c.distance, c.radius, c.maxDistance, c.lods, c.cull), c.level) << c.name;
}

TEST_F(MeshRendererTests, CameraLessPassesDrawTheFullMesh)
{
    // This renderer has neither a mesh nor an object, so a pass without a camera must get level 0
    // even though three lists are claimed.
    MeshRenderer renderer;
    EXPECT_EQ(renderer.chooseLod(nullptr, 3), 0);
}

TEST_F(MeshRendererTests, PerInstanceMaterialIsOneCloneNamedAfterTheShared)
{
    // A copy is made on demand and needs two things at the same index: a slot among the own
    // materials and a shared material to copy. The checks below take away one of them at a time
    // before the copy succeeds.
    GX::Material* shared = GX::Material::create("memory/", "Shared.material");
    shared->load();
    MeshRenderer renderer;
    renderer.addSharedMaterial(shared);
    renderer.addSharedMaterial(nullptr);
    EXPECT_EQ(renderer.getMaterial(0), nullptr);  // no per-instance slots yet
    // Two empty slots, matching the two shared entries. Indices 2 and -1 then lie just outside on
    // either side and must give null instead of reading past the list.
    renderer.setMaterials({nullptr, nullptr});

    EXPECT_EQ(renderer.getMaterial(2), nullptr);
    EXPECT_EQ(renderer.getMaterial(-1), nullptr);
    EXPECT_EQ(renderer.getMaterial(1), nullptr);  // no shared material to copy
    GX::Material* clone = renderer.getMaterial(0);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, shared);
    const std::string prefix = "Shared.material_";
    // The prefix has 16 characters, so the whole name has 16 + 36 = 52. Just the length of the
    // tail is checked, since its text differs from copy to copy.
    ASSERT_EQ(clone->getName().size(), prefix.size() + 36);
    EXPECT_EQ(clone->getName().substr(0, prefix.size()), prefix);
    // A second request returns the same copy. If each call made a new one, values set through an
    // earlier pointer would be lost to the renderer.
    EXPECT_EQ(renderer.getMaterial(0), clone);
    EXPECT_EQ(renderer.getSharedMaterial(0), shared);
    // An index beyond the shared list gives null as well, here 5 with two entries.
    EXPECT_EQ(renderer.getSharedMaterial(5), nullptr);
}

// A renderer is transparent by the material it draws with: while running, its
// own copy when it has one, else the shared one; in the Editor the shared one.
TEST_F(MeshRendererTests, TransparencyFollowsTheMaterialItDrawsWith)
{
    GX::Material* see = GX::Material::create("memory/", "SeeThrough.material");
    see->load();
    // Both values are needed for the cases below, which expect this material to count as
    // see-through and the untouched one as solid.
    see->setUniformBool("ENABLE_MESH_DECALS", true);
    see->setUniformFloat("DECAL_EDGE_WIDTH", 0.5f);
    GX::Material* solid = GX::Material::create("memory/", "Solid.material");
    solid->load();
    struct Case
    {
        const char* name;
        bool runtime;
        GX::Material* shared;
        GX::Material* own;
        bool transparent;
    };
    // The cases with two materials give opposite answers for the shared and the own one, so a
    // renderer that looked at the wrong one would fail. "editing, copies do not count" has a
    // see-through copy over a solid shared material and must still answer false.
    const Case cases[] = {
        {"running, shared only", true, see, nullptr, true},
        {"running, solid copy of a see-through shared", true, see, solid, false},
        {"running, see-through copy", true, solid, see, true},
        {"editing, shared only", false, see, nullptr, true},
        {"editing, copies do not count", false, solid, see, false},
        {"running, solid", true, solid, nullptr, false},
    };
    for (const Case& c : cases)
    {
        // The flag belongs to the engine singleton and decides whether own copies count, so it is
        // set before the renderer is asked anything.
        GX::Engine::getSingleton()->isRuntime = c.runtime;
        GX::GameObject* object = nullptr;
        MeshRenderer* renderer = attach<MeshRenderer>(object);
        renderer->setMesh(triangleMesh(std::string(c.name) + ".mesh"), false);
        renderer->setSharedMaterials({c.shared});
        renderer->setMaterials({c.own});
        EXPECT_EQ(renderer->isTransparent(), c.transparent) << c.name;
        // The same answer from the state a frame's passes keep.
        GX::Renderer::beginPassFrame();
        // Inside the frame the answer comes through a different route, so it is checked separately
        // against the same expectation.
        EXPECT_EQ(renderer->isTransparent(), c.transparent) << c.name << ", during a frame's passes";
        GX::Renderer::endPassFrame();
        // Takes see or solid out of the own slots before the renderer goes out of use, because the
        // later cases hand out the same two materials again.
        renderer->setMaterials({});
    }
    // The last editing case leaves the flag false, and although the final case sets it again, this
    // line keeps the end state independent of the order of the cases.
    GX::Engine::getSingleton()->isRuntime = true;
}

TEST_F(MeshRendererTests, BatchingStaticObjectIsNeverDrawnByItsRenderer)
{
    GX::GameObject* object = nullptr;
    MeshRenderer* renderer = attach<MeshRenderer>(object);
    renderer->setMesh(triangleMesh("batched.mesh"), false);
    int submits = 0;
    // The renderer calls this for a sub-mesh it submits, so the count tells whether anything was
    // drawn without looking at the recorded frame.
    auto count = [&submits] { ++submits; };
    gfx::ProgramHandle overrideProgram;
    overrideProgram.idx = 1;  // any override: drawn once per sub-mesh

    // A first draw before the flag is set. Without it, the unchanged count further down could also
    // mean that this renderer draws nothing in general.
    renderer->onRender(nullptr, 0, 0, overrideProgram, GX::RenderPath::Forward, count);
    EXPECT_EQ(submits, 1);
    object->setBatchingStatic(true);
    EXPECT_TRUE(renderer->skipsCameraRender());
    renderer->onRender(nullptr, 0, 0, overrideProgram, GX::RenderPath::Forward, count);
    // The ordinary route without an override program must refuse as well, not just the override
    // route, so the count stays at 1 after both calls.
    renderer->onRender(nullptr, 0, 0, gfx::ProgramHandle{}, GX::RenderPath::Deferred, count);
    EXPECT_EQ(submits, 1);
    // Closes the recorded frame, so the draws submitted here do not turn up in a frame that a
    // later test reads.
    gfx::frame();
}

TEST_F(MeshRendererTests, AnswersAreKeptForTheRestOfAFramesPassesAndTakenAgainInTheNext)
{
    GX::GameObject* object = nullptr;
    MeshRenderer* renderer = attach<MeshRenderer>(object);
    renderer->setMesh(triangleMesh("framed.mesh"), false);
    int submits = 0;
    auto count = [&submits] { ++submits; };
    gfx::ProgramHandle overrideProgram;
    overrideProgram.idx = 1;
    std::bitset<32> mask;
    mask.set(3);

    // Ends the pass frame when the test is left, so an early exit cannot leave the global renderer
    // inside a frame. On the normal path the frame is closed by then and this is one more
    // endPassFrame with none open.
    struct FrameScope
    {
        ~FrameScope() { Renderer::endPassFrame(); }
    } scope;
    Renderer::beginPassFrame();
    renderer->onRender(nullptr, 0, 0, overrideProgram, GX::RenderPath::Forward, count);
    EXPECT_EQ(submits, 1);
    // Asking here fixes the answer for this frame: the object is not on layer 3 yet, so the kept
    // answer is false.
    EXPECT_FALSE(renderer->checkLayerMask(mask));
    // Nothing changes the scene while the passes run: the frame keeps its answers.
    object->setLayer(3);
    // From now on the object itself says layer 3 and batching static. The count still rises from 1
    // to 2 in this frame, because the renderer goes by the state it took at the first ask.
    object->setBatchingStatic(true);
    EXPECT_FALSE(renderer->checkLayerMask(mask));
    renderer->onRender(nullptr, 0, 0, overrideProgram, GX::RenderPath::Forward, count);
    EXPECT_EQ(submits, 2);

    // The next frame sees the changes.
    Renderer::endPassFrame();
    // A new begin is what discards the kept state. The mask now matches and the batching flag
    // stops the draw, so the count stays at 2.
    Renderer::beginPassFrame();
    EXPECT_TRUE(renderer->checkLayerMask(mask));
    EXPECT_TRUE(renderer->skipsCameraRender());
    renderer->onRender(nullptr, 0, 0, overrideProgram, GX::RenderPath::Forward, count);
    EXPECT_EQ(submits, 2);

    // Outside the passes every ask reads the object.
    Renderer::endPassFrame();
    object->setBatchingStatic(false);
    EXPECT_FALSE(renderer->skipsCameraRender());
    renderer->onRender(nullptr, 0, 0, overrideProgram, GX::RenderPath::Forward, count);
    EXPECT_EQ(submits, 3);
    // With no frame open the very next question already sees layer 4, without any begin in
    // between.
    object->setLayer(4);
    EXPECT_FALSE(renderer->checkLayerMask(mask));
    gfx::frame();
}

TEST_F(MeshRendererTests, ShadowCasterDrawsRunNoCallback)
{
    GX::GameObject* object = nullptr;
    MeshRenderer* renderer = attach<MeshRenderer>(object);
    renderer->setMesh(triangleMesh("caster.mesh"), false);
    int callbacks = 0;
    auto count = [&callbacks] { ++callbacks; };
    const gfx::ProgramHandle savedCaster = Renderer::programs.shadowCaster;
    gfx::ProgramHandle caster;
    caster.idx = 2;
    // The renderer recognises a caster draw by comparing the program it is given with this global,
    // so setting the global to the same handle is enough to turn the next call into a shadow draw.
    Renderer::programs.shadowCaster = caster;
    gfx::ProgramHandle other;
    other.idx = 1;

    const int views[2] = {3, 4};
    renderer->onRenderViews(nullptr, views, 2, 0, caster, GX::RenderPath::Forward, count);
    EXPECT_EQ(callbacks, 0);
    // The same call with a different program runs the callback once, for one sub-mesh, although
    // two views are drawn: the callback belongs to the sub-mesh, not to the view.
    renderer->onRenderViews(nullptr, views, 2, 0, other, GX::RenderPath::Forward, count);
    EXPECT_EQ(callbacks, 1);
    // Put back by hand because this test sets the global directly and does not use
    // EmptyCasterProgram.
    Renderer::programs.shadowCaster = savedCaster;
    gfx::frame();
}

TEST_F(MeshRendererTests, LayerMaskAndStaticFlagsComeFromTheObject)
{
    MeshRenderer loose;
    // All 32 bits are set, so the mask would accept whatever layer there is. The answer is still
    // false because there is no object to have a layer.
    EXPECT_FALSE(loose.checkLayerMask(std::bitset<32>().set()));
    EXPECT_FALSE(loose.isLightmapStatic());
    EXPECT_FALSE(loose.skipsCameraRender());

    GX::GameObject* object = nullptr;
    MeshRenderer* renderer = attach<MeshRenderer>(object);
    object->setLayer(5);
    std::bitset<32> mask;
    mask.set(5);
    EXPECT_TRUE(renderer->checkLayerMask(mask));
    mask.reset(5);
    EXPECT_FALSE(renderer->checkLayerMask(mask));
}

TEST_F(MeshRendererTests, BoundsWithoutAMeshAreAUnitCubeAroundTheObject)
{
    MeshRenderer loose;
    // Without an object there is no place to put the box, so the result is the null box and not
    // the unit cube that an attached renderer gets.
    EXPECT_TRUE(loose.getBounds(true).isNull());
    GX::GameObject* object = nullptr;
    MeshRenderer* renderer = attach<MeshRenderer>(object);
    object->getTransform()->setPosition(glm::vec3(3.0f, 0.0f, 0.0f));
    const GX::AxisAlignedBox world = renderer->getBounds(true);
    // Half a unit to each side of the object: 3 - 0.5 = 2.5 and 3 + 0.5 = 3.5 in x. The local box,
    // asked for with false, stays centred on zero.
    EXPECT_EQ(world.getMinimum(), glm::vec3(2.5f, -0.5f, -0.5f));
    EXPECT_EQ(world.getMaximum(), glm::vec3(3.5f, 0.5f, 0.5f));
    EXPECT_EQ(renderer->getBounds(false).getCenter(), glm::vec3(0.0f));
}

TEST_F(MeshRendererTests, WorldBoundsFollowTheObjectAndRepairANaNRotation)
{
    GX::GameObject* object = nullptr;
    MeshRenderer* renderer = attach<MeshRenderer>(object);
    renderer->setMesh(triangleMesh("bounds.mesh"), false);
    object->getTransform()->setPosition(glm::vec3(10.0f, 0.0f, 0.0f));
    EXPECT_NEAR(renderer->getBounds(true).getMinimum().x, 10.0f, 1e-4f);
    object->getTransform()->setPosition(glm::vec3(-10.0f, 0.0f, 0.0f));
    // The second position checks that a box worked out for the first one is not handed out again
    // after the move.
    EXPECT_NEAR(renderer->getBounds(true).getMinimum().x, -10.0f, 1e-4f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // glm takes w first, so it is the w part that is not a number. Left alone, it would spread
    // through the world matrix into all the corners of the box.
    object->getTransform()->setRotation(glm::quat(nan, 0.0f, 0.0f, 0.0f));
    const GX::AxisAlignedBox repaired = renderer->getBounds(true);
    EXPECT_TRUE(repaired.isFinite());
    // Asking for the bounds has a side effect here: the broken rotation in the object's transform
    // is replaced by the identity, so later readers of the transform see a usable value too.
    EXPECT_EQ(object->getTransform()->getRotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// The kept world bounds follow every way the world values or the mesh change.
TEST_F(MeshRendererTests, KeptWorldBoundsFollowParentsRotationsAndMeshBounds)
{
    GX::GameObject* object = nullptr;
    MeshRenderer* renderer = attach<MeshRenderer>(object);
    GX::Mesh* mesh = triangleMesh("kept-bounds.mesh");
    renderer->setMesh(mesh, false);
    EXPECT_NEAR(renderer->getBounds(true).getMaximum().x, 1.0f, 1e-4f);

    GX::GameObject* parent = GX::Engine::getSingleton()->createGameObject();
    // The object itself is not moved after this point. The next box can rise to y 5 only if the
    // renderer notices a change in a parent's transform.
    object->getTransform()->setParent(parent->getTransform());
    parent->getTransform()->setPosition(glm::vec3(0.0f, 5.0f, 0.0f));
    EXPECT_NEAR(renderer->getBounds(true).getMinimum().y, 5.0f, 1e-4f);

    // A quarter turn about z takes (1, 0) to (0, 1) and (0, 1) to (-1, 0), so the span in x goes
    // from 0..1 to -1..0.
    object->getTransform()->rotate(glm::vec3(0.0f, 0.0f, 1.0f), 90.0f, false);
    const GX::AxisAlignedBox turned = renderer->getBounds(true);
    EXPECT_NEAR(turned.getMinimum().x, -1.0f, 1e-4f);
    EXPECT_NEAR(turned.getMaximum().x, 0.0f, 1e-4f);

    // Written straight into the mesh with no call on the renderer, so kept world bounds must also
    // notice a changed local box. The largest z becomes 4, and returns to 0 with the flat mesh set
    // next.
    mesh->bounds = GX::AxisAlignedBox(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 4.0f));
    EXPECT_NEAR(renderer->getBounds(true).getMaximum().z, 4.0f, 1e-4f);
    renderer->setMesh(triangleMesh("kept-bounds-2.mesh"), false);
    EXPECT_NEAR(renderer->getBounds(true).getMaximum().z, 0.0f, 1e-4f);
}

TEST_F(MeshRendererTests, ClipVertexListsAreMadeOnFirstUseSizedToTheMesh)
{
    MeshRenderer renderer;
    renderer.setMesh(triangleMesh("clip.mesh"), false);
    // A renderer occlusion never uses holds no lists.
    EXPECT_TRUE(renderer.clipVertices.empty());
    EXPECT_TRUE(renderer.clipVertexFlags.empty());
    renderer.readyClipVertices();
    ASSERT_EQ(renderer.clipVertices.size(), 1u);
    ASSERT_EQ(renderer.clipVertices[0].size(), 3u);
    // A fresh entry is (0, 0, 1, 0) and not all zeros. Its w of 0 sets it apart from the entries
    // the occlusion test writes by hand, which have w = 50.
    EXPECT_EQ(renderer.clipVertices[0][2], glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(renderer.clipVertexFlags[0].size(), 3u);
    // Made lists are kept as they are.
    renderer.clipVertices[0][2] = glm::vec4(1.0f, 2.0f, 3.0f, 4.0f);
    renderer.readyClipVertices();
    EXPECT_EQ(renderer.clipVertices[0][2], glm::vec4(1.0f, 2.0f, 3.0f, 4.0f));
    // A new mesh forgets them; a copy starts without them.
    std::unique_ptr<MeshRenderer> copy(static_cast<MeshRenderer*>(renderer.onClone()));
    EXPECT_TRUE(copy->clipVertices.empty());
    // Setting the very same mesh again still drops the lists. A caller that filled them by hand
    // has to call readyClipVertices once more, as the occlusion test does.
    renderer.setMesh(renderer.getMesh(), false);
    EXPECT_TRUE(renderer.clipVertices.empty());
    renderer.setMesh(nullptr, true);
    // With no mesh there are no sub-meshes to size lists for, so the call must leave them empty
    // and not fail on the null.
    renderer.readyClipVertices();
    EXPECT_TRUE(renderer.clipVertices.empty());
    EXPECT_TRUE(renderer.getSharedMaterials().empty());
}

namespace
{
    // A skinned one-triangle mesh whose sub-mesh names two bones.
    GX::Mesh* skinnedMesh(const std::string& name)
    {
        GX::Mesh* mesh = GX::Mesh::create("memory/", name);
        auto* subMesh = new GX::SubMesh();
        subMesh->vertices.resize(3);
        subMesh->indices = {0, 1, 2};
        // Three bones, while the rig in the next test has objects for Hip and Knee alone. Missing
        // is there to show that a bone without an object gets no link.
        for (const char* bone : {"Hip", "Knee", "Missing"})
        {
            auto* info = new GX::BoneInfo();
            info->name = bone;
            // Worked out from the same text as the name, so a search by hash and one by name find
            // the same bone.
            info->nameHash = GX::Hash::fnv1a(bone);
            // Moves a vertex one unit down before the bone's own transform is applied, the -1 that
            // the matrix check in the next test relies on.
            info->offsetMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, -1.0f, 0.0f));
            subMesh->bones.push_back(info);
        }
        mesh->addSubMesh(subMesh);
        mesh->load();
        return mesh;
    }
}

TEST_F(MeshRendererTests, BonesLinkUnderTheSkinRootAndDestroyedBonesDropOut)
{
    // Builds the chain Rig, Hip, Knee with the knee two units up, and links two renderers to it.
    // Having two shows that one bone object can be watched by several renderers at once, and that
    // a change to the links of one leaves the other's alone.
    GX::Engine* engine = GX::Engine::getSingleton();
    GX::GameObject* root = engine->createGameObject();
    root->setName("Rig");
    GX::GameObject* hip = engine->createGameObject();
    hip->setName("Hip");
    hip->getTransform()->setParent(root->getTransform());
    GX::GameObject* knee = engine->createGameObject();
    knee->setName("Knee");
    knee->getTransform()->setParent(hip->getTransform());
    knee->getTransform()->setPosition(glm::vec3(0.0f, 2.0f, 0.0f));

    GX::GameObject* body = nullptr;
    MeshRenderer* renderer = attach<MeshRenderer>(body);
    MeshRenderer* second = new MeshRenderer();
    engine->createGameObject()->addComponent(second);
    for (MeshRenderer* r : {renderer, second})
    {
        // The renderer's address makes the name differ between the two, so each gets a mesh of its
        // own.
        r->setMesh(skinnedMesh("skinned-" + std::to_string(reinterpret_cast<std::uintptr_t>(r)) + ".mesh"), false);
        r->setSkinRootName(root->getUniqueName());
        // The root is set by name, and the links checked below are in place once this call has
        // turned that name into an object and searched it for bones.
        r->onSceneLoaded();
    }
    ASSERT_EQ(renderer->boneLinks.size(), 1u);
    ASSERT_EQ(renderer->boneLinks[0].size(), 2u);  // "Missing" has no object
    EXPECT_EQ(renderer->boneLinks[0][1].boneName, "Knee");
    EXPECT_EQ(renderer->boneLinks[0][1].object, knee);
    EXPECT_TRUE(renderer->isSkinned());
    EXPECT_TRUE(renderer->isAlwaysVisible());

    // Fills boneMatrices for this sub-mesh. Entry 1 belongs to the knee, and the point at y 1
    // becomes 1 - 1 + 2 = 2.
    renderer->computeBoneMatrices(0, renderer->getMesh()->subMeshes[0]);
    const glm::vec4 moved = renderer->boneMatrices[1] * glm::vec4(0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_NEAR(moved.y, 2.0f, 1e-4f);  // offset down by one, bone up by two

    // Both renderers hear of the knee's destruction.
    delete knee;
    for (MeshRenderer* r : {renderer, second})
    {
        ASSERT_EQ(r->boneLinks[0].size(), 1u);
        EXPECT_EQ(r->boneLinks[0][0].boneName, "Hip");
        EXPECT_TRUE(r->isSkinned());
    }

    // A remap to a name no object has clears the root and the links.
    renderer->onRemapReference(root->getUniqueName(), "no-such-object");
    EXPECT_EQ(renderer->getSkinRootName(), "");
    EXPECT_TRUE(renderer->boneLinks.empty());
    EXPECT_FALSE(renderer->isSkinned());
    EXPECT_EQ(second->boneLinks[0].size(), 1u);
}

TEST_F(MeshRendererTests, LightingStaticFlagReloadsLightmapsThroughTheService)
{
    // Has to come before setStatic: the object's flag reaches the renderer's lightmaps through
    // what is registered here, and the test makes no call on the renderer itself.
    GX::registerRendererKinds();
    GX::GameObject* object = nullptr;
    MeshRenderer* renderer = attach<MeshRenderer>(object);
    renderer->setMesh(triangleMesh("lightmapped.mesh"), false);
    EXPECT_TRUE(renderer->lightmaps.empty());
    object->setStatic(true);
    // One slot for the single sub-mesh, holding null because nothing could be loaded. Clearing the
    // flag removes the slot and does not just empty it.
    ASSERT_EQ(renderer->lightmaps.size(), 1u);  // no file: no texture
    EXPECT_EQ(renderer->lightmaps[0], nullptr);
    object->setStatic(false);
    EXPECT_TRUE(renderer->lightmaps.empty());
}

TEST_F(MeshRendererTests, OccludedSubMeshesAreSkippedForTheCameraAndItsShadowPasses)
{
    // The scalar variant asks for no special processor instructions, so the test gives the same
    // result on any machine.
    Renderer::occlusionBuffer = occlusion::MaskedOcclusion::create(occlusion::InstructionSet::Scalar);
    ASSERT_TRUE(Renderer::occlusionBuffer);
    ASSERT_TRUE(Renderer::occlusionBuffer->setResolution(64, 64));
    Renderer::occlusionBuffer->setNearClipPlane(0.1f);
    // A near wall over the whole view, both windings (clip space, w = 2).
    const glm::vec4 wall[4] = {{-4, -4, 0.5f, 2}, {4, -4, 0.5f, 2}, {4, 4, 0.5f, 2}, {-4, 4, 0.5f, 2}};
    // Four triangles: the square's two, then the same two with reversed order, so the wall hides
    // things whichever way round faces are counted.
    const std::uint32_t wallIndices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    Renderer::occlusionBuffer->renderTriangles(wall, 4, wallIndices, 4, nullptr, occlusion::BackfaceWinding::None);

    GX::GameObject *eye = nullptr, *object = nullptr;
    GX::Camera* camera = attach<GX::Camera>(eye);
    // Results are recorded for a camera that has this switched on, and for objects marked
    // occlusion static. Without either of the two, nothing would be skipped below.
    camera->occlusionCulling = true;
    MeshRenderer* renderer = attach<MeshRenderer>(object);
    object->setOcclusionStatic(true);
    renderer->setMesh(triangleMesh("occluded.mesh"), false);
    // Far behind the wall (w = 50), facing either way.
    renderer->readyClipVertices();
    // Written after readyClipVertices, since the list has no entries before it. The corners lie
    // within 1/50 = 0.02 of the middle of the view, fully behind the wall, and their w of 50 is
    // far beyond the wall's 2.
    renderer->clipVertices[0] = {{-1, -1, 0.9f, 50}, {1, -1, 0.9f, 50}, {0, 1, 0.9f, 50}};

    gfx::ProgramHandle overrideProgram;
    overrideProgram.idx = 1;
    int calls = 0;
    auto count = [&calls] { ++calls; };
    GX::Shader* shader = GX::Shader::create("memory/", "Occluded.shader");
    // The shader declares the deferred mode so that its material belongs to the pass made with
    // RenderPath::Deferred, which is the one that tests for occlusion.
    shader->loadFromSource("render_mode deferred\npass\n{\n}\n");
    shader->load();
    GX::Material* material = GX::Material::create("memory/", "Occluded.material");
    material->setShader(shader);
    material->load();
    renderer->addSharedMaterial(material);
    renderer->setMaterials({nullptr});

    // The camera's own pass records the result; the override passes read it.
    renderer->onRender(camera, 0, 0, gfx::ProgramHandle{}, GX::RenderPath::Deferred, count);
    // One flag for each sub-mesh under the camera as key, where true means hidden.
    ASSERT_EQ(renderer->occlusionResults[camera].size(), 1u);
    EXPECT_TRUE(renderer->occlusionResults[camera][0]);
    renderer->onRender(camera, 0, 0, overrideProgram, GX::RenderPath::Forward, count);
    // A pass without a camera has no results of its own and goes by those of the cameras. The one
    // camera so far found the sub-mesh hidden, so this pass skips it too.
    renderer->onRender(nullptr, 0, 0, overrideProgram, GX::RenderPath::Forward, count);
    EXPECT_EQ(calls, 0);

    // A second camera that does not cull keeps no results of its own; to the passes without a camera it
    // counts as finding every sub-mesh visible.
    GX::GameObject* otherEye = nullptr;
    GX::Camera* other = attach<GX::Camera>(otherEye);
    renderer->onRender(other, 0, 0, gfx::ProgramHandle{}, GX::RenderPath::Deferred, count);
    // Uses count because the bracket access used elsewhere would itself create the entry whose
    // absence is being checked.
    EXPECT_EQ(renderer->occlusionResults.count(other), 0u);
    renderer->onRender(nullptr, 0, 0, overrideProgram, GX::RenderPath::Forward, count);
    EXPECT_EQ(calls, 1);
    renderer->onRender(camera, 0, 0, overrideProgram, GX::RenderPath::Forward, count);
    EXPECT_EQ(calls, 1) << "the culling camera's own passes still skip it";
    // A new mesh forgets what every camera found.
    renderer->setMesh(renderer->getMesh(), false);
    // setMesh dropped the clip lists along with the results, so they are made and filled again
    // before the camera can find the sub-mesh hidden once more.
    renderer->readyClipVertices();
    renderer->clipVertices[0] = {{-1, -1, 0.9f, 50}, {1, -1, 0.9f, 50}, {0, 1, 0.9f, 50}};
    renderer->onRender(camera, 0, 0, gfx::ProgramHandle{}, GX::RenderPath::Deferred, count);
    // The other camera's finding is forgotten and it has not rendered since. The culling camera is
    // again the only one with a say, and the count stays at 1.
    renderer->onRender(nullptr, 0, 0, overrideProgram, GX::RenderPath::Forward, count);
    EXPECT_EQ(calls, 1);
    calls = 0;

    // Nothing in front any more: drawn again.
    Renderer::occlusionBuffer->clearBuffer();
    renderer->onRender(camera, 0, 0, gfx::ProgramHandle{}, GX::RenderPath::Deferred, count);
    EXPECT_FALSE(renderer->occlusionResults[camera][0]);
    renderer->onRender(nullptr, 0, 0, overrideProgram, GX::RenderPath::Forward, count);
    EXPECT_EQ(calls, 1);
    gfx::frame();
    // The buffer is a global of the renderer. Left in place, it would be there for later tests as
    // well.
    Renderer::occlusionBuffer.reset();
}

namespace
{
    // The shadow caster draws of one frame's passes: a point light's four
    // faces in views 0..3, the directional light (second in the list) in 4..7.
    std::vector<gfx::recording::RecordedDraw> shadowFrame(GX::Camera* camera)
    {
        // Both shadow passes run within one pass frame and so share the answers the renderers
        // give. The frame is closed before gfx::frame, and lastFrame is read after it, because it
        // returns the frame that call completed.
        Renderer::beginPassFrame();
        Renderer::renderPointAndSpotLightShadows();
        Renderer::renderDirectionalLightShadows(camera, glm::inverse(camera->getViewMatrix()), 0);
        Renderer::endPassFrame();
        gfx::frame();
        std::vector<gfx::recording::RecordedDraw> draws;
        // Draws are told apart by program, so a test installs EmptyCasterProgram first to give the
        // casters a program of their own. The copies in draws stay usable after further frames are
        // recorded.
        for (const auto& draw : gfx::recording::lastFrame().draws)
            if (draw.view < 12 && draw.program.idx == Renderer::programs.shadowCaster.idx)
                draws.push_back(draw);
        return draws;
    }

    int drawsInViews(const std::vector<gfx::recording::RecordedDraw>& draws, int first, int last)
    {
        int count = 0;
        // Both ends count, so 0 to 3 covers the point light's four views and 4 to 7 the
        // directional light's.
        for (const auto& draw : draws)
            count += draw.view >= first && draw.view <= last ? 1 : 0;
        return count;
    }
}

TEST_F(MeshRendererTests, CastersWhoseAlbedoIsTheNullTextureDrawWithoutTheAlphaTest)
{
    const EmptyCasterProgram caster;
    const gfx::ProgramHandle savedOpaque = Renderer::programs.shadowCasterOpaque;
    GX::Texture* const savedNull = Renderer::nullTexture;
    // Now opaque and tested casters have two different programs, which lets the count below tell
    // which of them a draw used.
    Renderer::programs.shadowCasterOpaque = testsupport::createEmptyProgram();
    Renderer::nullTexture = GX::Texture::createNullTexture("memory/", "CasterNull");
    ASSERT_NE(Renderer::nullTexture, nullptr);

    GX::Camera* camera = shadowLights(20.0f);
    GX::GameObject* object = nullptr;
    attach<MeshRenderer>(object)->setMesh(triangleMesh("opaque-caster.mesh"), false);
    object->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, 5.0f));
    // Counts the frame's caster draws (views 0..11) by program.
    const auto casterDraws = [camera] {
        Renderer::beginPassFrame();
        Renderer::renderPointAndSpotLightShadows();
        Renderer::renderDirectionalLightShadows(camera, glm::inverse(camera->getViewMatrix()), 0);
        Renderer::endPassFrame();
        gfx::frame();
        std::pair<int, int> opaqueAndTested{0, 0};
        for (const auto& draw : gfx::recording::lastFrame().draws)
            if (draw.view < 12)
            {
                // Each comparison adds 1 or 0. A draw with some other program counts towards
                // neither.
                opaqueAndTested.first += draw.program.idx == Renderer::programs.shadowCasterOpaque.idx;
                opaqueAndTested.second += draw.program.idx == Renderer::programs.shadowCaster.idx;
            }
        return opaqueAndTested;
    };
    // No albedo map: the null texture, opaque white, passes every alpha test.
    const std::pair<int, int> withNull = casterDraws();
    EXPECT_GT(withNull.first, 0);
    EXPECT_EQ(withNull.second, 0);
    // Without the opaque program every caster keeps the alpha test.
    gfx::destroy(Renderer::programs.shadowCasterOpaque);
    Renderer::programs.shadowCasterOpaque = gfx::ProgramHandle{};
    const std::pair<int, int> without = casterDraws();
    // The same casters are drawn as often as before, now all with the alpha test, so nothing gets
    // lost in the change of program.
    EXPECT_EQ(without.second, withNull.first);

    // Deleted through the global before the saved pointer replaces it, as nothing else here refers
    // to the texture.
    delete Renderer::nullTexture;
    Renderer::nullTexture = savedNull;
    Renderer::programs.shadowCasterOpaque = savedOpaque;
}

TEST_F(MeshRendererTests, OcclusionStaticRenderersTakeThePlainPathsWhileNoCameraCulls)
{
    const EmptyCasterProgram caster;
    // The buffer exists and is usable throughout, so it is the camera's switch that decides the
    // path and not a missing buffer.
    Renderer::occlusionBuffer = occlusion::MaskedOcclusion::create(occlusion::InstructionSet::Scalar);
    ASSERT_TRUE(Renderer::occlusionBuffer && Renderer::occlusionBuffer->setResolution(64, 64));
    GX::Camera* camera = shadowLights(20.0f);
    GX::GameObject* object = nullptr;
    MeshRenderer* renderer = attach<MeshRenderer>(object);
    renderer->setMesh(triangleMesh("static-caster.mesh"), false);
    object->getTransform()->setPosition(glm::vec3(0.5f, 0.0f, 5.0f));

    // The views, matrices and index counts of a frame's caster draws, and whether the renderer's caster
    // draw is one plain draw (asked in that frame's passes).
    const auto frame = [&] {
        Renderer::beginPassFrame();
        GX::CasterFacts facts;
        renderer->getCasterFacts(facts);
        Renderer::endPassFrame();
        const auto recorded = shadowFrame(camera);
        std::vector<std::string> draws;
        for (const auto& draw : recorded)
            draws.push_back(std::to_string(draw.view) + " " + std::to_string(draw.model[12]) + " " +
                            std::to_string(draw.model[14]) + " " + std::to_string(draw.numIndices));
        draws.push_back("point " + std::to_string(drawsInViews(recorded, 0, 3)) + ", directional " +
                        std::to_string(drawsInViews(recorded, 4, 7)));
        return std::make_pair(facts.simple, draws);
    };
    const auto plain = frame();
    ASSERT_TRUE(plain.first);
    // Guards the comparisons that follow: two empty lists of draws would be equal as well.
    ASSERT_GT(drawsInViews(shadowFrame(camera), 0, 3), 0);
    ASSERT_GT(drawsInViews(shadowFrame(camera), 4, 7), 0);

    // Occlusion static, no camera culling by occlusion: the same plain draws, no results kept.
    object->setOcclusionStatic(true);
    EXPECT_EQ(frame(), plain);
    EXPECT_TRUE(renderer->occlusionResults.empty());

    // A camera culling by occlusion: the renderer's draws follow its results again (none hidden here).
    camera->occlusionCulling = true;
    const auto culled = frame();
    // The draw is no longer simple even though nothing is hidden, since its sub-meshes now depend
    // on the camera's results. The recorded draws still have to match the plain ones, as nothing
    // was rendered into the buffer.
    EXPECT_FALSE(culled.first);
    EXPECT_EQ(culled.second, plain.second);
    camera->occlusionCulling = false;
    // Switching the camera back must restore the plain path, so the decision cannot be a lasting
    // one made at the first frame.
    EXPECT_EQ(frame(), plain);
    Renderer::occlusionBuffer.reset();
}

TEST_F(MeshRendererTests, ShadowCastersFollowSceneChangesInTheNextFrame)
{
    const EmptyCasterProgram caster;
    GX::Camera* camera = shadowLights(20.0f);
    GX::Mesh* triangle = triangleMesh("shadowed.mesh");
    GX::Mesh* quad = GX::Mesh::create("memory/", "shadowed-quad.mesh");
    auto* quadPart = new GX::SubMesh();
    // Just three vertices, but six indices that draw the triangle from both sides. The index count
    // of 6 is what tells this mesh from the triangle with 3.
    quadPart->vertices.resize(3);
    quadPart->vertices[1].position = glm::vec3(1.0f, 0.0f, 0.0f);
    quadPart->vertices[2].position = glm::vec3(0.0f, 1.0f, 0.0f);
    quadPart->indices = {0, 1, 2, 2, 1, 0};
    quad->addSubMesh(quadPart);
    quad->load();

    GX::GameObject* object = nullptr;
    MeshRenderer* renderer = attach<MeshRenderer>(object);
    renderer->setMesh(triangle, false);
    object->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, 5.0f));
    auto seen = shadowFrame(camera);
    ASSERT_GT(drawsInViews(seen, 0, 3), 0);
    ASSERT_GT(drawsInViews(seen, 4, 7), 0);
    for (const auto& draw : seen)
    {
        EXPECT_FLOAT_EQ(draw.model[14], 5.0f);
        EXPECT_EQ(draw.numIndices, 3u);
    }

    // Each change shows in the very next frame; undoing it brings the draws back.
    struct Change
    {
        const char* what;
        std::function<void(bool)> apply;  // true: changed, false: undone
    };
    // The closures refer to renderer by reference. Undoing the removal stores a new component in
    // that variable, so later code has to go through it and not through an earlier copy of the
    // pointer.
    const std::vector<Change> changes = {
        {"object inactive", [&](bool on) { object->setEnabled(!on); }},
        {"renderer disabled", [&](bool on) { renderer->setEnabled(!on); }},
        {"no shadows cast", [&](bool on) { renderer->setCastShadows(!on); }},
        {"batching static", [&](bool on) { object->setBatchingStatic(on); }},
        {"layer the camera does not draw", [&](bool on) { object->setLayer(on ? 7 : 0); }},
        {"renderer removed", [&](bool on) {
             if (on)
                 object->removeComponent(renderer);
             else
             {
                 renderer = new MeshRenderer();
                 object->addComponent(renderer);
                 renderer->setMesh(triangle, false);
             }
         }},
    };
    // The layer change moves the object to 7, so the camera must have that layer switched off. The
    // starting layer 0 stays on.
    camera->cullingMask.reset(7);
    for (const Change& change : changes)
    {
        change.apply(true);
        // With a single caster in the scene, a change that takes effect leaves no caster draw at
        // all, for neither light.
        EXPECT_EQ(shadowFrame(camera).size(), 0u) << change.what;
        change.apply(false);
        seen = shadowFrame(camera);
        EXPECT_GT(drawsInViews(seen, 0, 3), 0) << change.what;
        EXPECT_GT(drawsInViews(seen, 4, 7), 0) << change.what;
    }

    // A move and a new mesh are drawn where and as they are now.
    object->getTransform()->setPosition(glm::vec3(1.0f, 0.0f, 5.0f));
    renderer->setMesh(quad, false);
    seen = shadowFrame(camera);
    ASSERT_GT(drawsInViews(seen, 4, 7), 0);
    for (const auto& draw : seen)
    {
        EXPECT_FLOAT_EQ(draw.model[12], 1.0f);
        EXPECT_EQ(draw.numIndices, 6u);
    }
    // Casters in a row with other meshes each draw with their own buffers.
    GX::GameObject* second = nullptr;
    attach<MeshRenderer>(second)->setMesh(triangle, false);
    second->getTransform()->setPosition(glm::vec3(-1.0f, 0.0f, 5.0f));
    seen = shadowFrame(camera);
    ASSERT_GT(drawsInViews(seen, 4, 7), 0);
    int left = 0;
    for (const auto& draw : seen)
    {
        // The sign of x tells the two casters apart, -1 for the triangle and 1 for the other mesh.
        // If one draw reused the buffers of the draw before it, its index count would not fit its
        // position.
        const bool isSecond = draw.model[12] < 0.0f;
        left += isSecond ? 1 : 0;
        EXPECT_EQ(draw.numIndices, isSecond ? 3u : 6u);
    }
    EXPECT_GT(left, 0);
    // Moved away as well, or its draws would spoil the check for zero below.
    second->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, 5000.0f));

    // Out of the point light's range and the shadow distance: no draws at all.
    object->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, 5000.0f));
    EXPECT_EQ(shadowFrame(camera).size(), 0u);
}

namespace
{
    // What comparing two frames' caster draws looks at.
    bool sameDraws(const std::vector<gfx::recording::RecordedDraw>& a,
                   const std::vector<gfx::recording::RecordedDraw>& b)
    {
        if (a.size() != b.size())
            return false;
        // The order of draws counts, as element i is compared with element i. Two frames with the
        // same draws in a different order are not the same here.
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            if (a[i].view != b[i].view || a[i].state != b[i].state || a[i].numIndices != b[i].numIndices ||
                a[i].numVertices != b[i].numVertices)
                return false;
            // Exact comparison without a tolerance: both frames work from an unchanged scene, so
            // even the last bit of a matrix should agree.
            for (int k = 0; k < 16; ++k)
                if (a[i].model[k] != b[i].model[k])
                    return false;
        }
        return true;
    }

    // A renderer's answers to the passes' questions.
    struct Answers
    {
        bool transparent = false;
        bool inMask = false;
        bool lightmapStatic = false;
        glm::vec3 low{0.0f}, high{0.0f};
        GX::CasterFacts facts;

        // The facts are compared field by field, so a field added to CasterFacts is left out of
        // the comparison until it is listed here.
        bool operator==(const Answers& o) const
        {
            return transparent == o.transparent && inMask == o.inMask && lightmapStatic == o.lightmapStatic &&
                   low == o.low && high == o.high && facts.caster == o.facts.caster &&
                   facts.layer == o.facts.layer && facts.drawsNothing == o.facts.drawsNothing &&
                   facts.batched == o.facts.batched && facts.simple == o.facts.simple;
        }
    };

    Answers answersOf(MeshRenderer* renderer, const std::bitset<32>& mask)
    {
        Answers a;
        a.transparent = renderer->isTransparent();
        a.inMask = renderer->checkLayerMask(mask);
        a.lightmapStatic = renderer->isLightmapStatic();
        const GX::AxisAlignedBox bounds = renderer->getBounds(true);
        a.low = bounds.getMinimum();
        a.high = bounds.getMaximum();
        renderer->getCasterFacts(a.facts);
        return a;
    }
}

TEST_F(MeshRendererTests, AnswersKeptAcrossFramesFollowEveryChangeInTheNextFrame)
{
    const EmptyCasterProgram caster;
    GX::Camera* camera = shadowLights(30.0f);
    camera->cullingMask.reset(7);
    // Five casters in a row; the first hangs under a parent object.
    KeptScene scene = keptScene("Kept");
    GX::Mesh* triangle = scene.triangle;
    GX::Material* plain = scene.plain;
    std::vector<GX::GameObject*>& objects = scene.objects;
    std::vector<MeshRenderer*>& renderers = scene.renderers;

    // The frame with answers kept from the one before, then one taken anew
    // (an asset change renews everything): both draw the same, and inside the
    // passes every renderer answers as its object does outside them.
    const auto check = [&](const char* what) {
        shadowFrame(camera);
        Renderer::beginPassFrame();
        std::vector<Answers> kept;
        for (MeshRenderer* renderer : renderers)
            kept.push_back(answersOf(renderer, camera->cullingMask));
        Renderer::endPassFrame();
        const auto keptDraws = shadowFrame(camera);
        for (std::size_t i = 0; i < renderers.size(); ++i)
        {
            Answers fresh = answersOf(renderers[i], camera->cullingMask);
            // Outside the passes the facts hold for no frame and are not worked out.
            fresh.facts.drawsNothing = kept[i].facts.drawsNothing;
            fresh.facts.simple = kept[i].facts.simple;
            EXPECT_TRUE(kept[i] == fresh) << what << ": renderer " << i;
        }
        GX::Asset::noteContentChanged();
        const auto renewed = shadowFrame(camera);
        EXPECT_TRUE(sameDraws(keptDraws, renewed)) << what << ": " << keptDraws.size() << " against "
                                                   << renewed.size() << " draws";
        return keptDraws;
    };
    // The draw count of the unchanged scene. Each undo has to bring it back, and the listed
    // changes have to stay below it.
    const std::size_t all = check("start").size();
    ASSERT_GT(all, 0u);

    struct Change
    {
        const char* what;
        std::function<void(bool)> apply;  // true: changed, false: undone
        bool fewerDraws;
    };
    MeshRenderer* added = nullptr;
    GX::GameObject* addedObject = nullptr;
    // The changes that take at least one caster out of the shadow passes. For the others no count
    // is demanded, since moving or growing an object may change how many views it appears in.
    const std::set<std::string> fewer = {"object inactive",  "parent inactive", "renderer disabled",
                                         "culled layer",     "batching static", "mesh gone",
                                         "material swapped", "shared material changed"};
    std::vector<Change> changes;
    for (const SceneChange& change : keptSceneChanges(scene, added, addedObject))
        changes.push_back({change.what, change.apply, fewer.count(change.what) != 0});
    changes.push_back({"no shadows cast", [&](bool on) { renderers[4]->setCastShadows(!on); }, true});
    changes.push_back({"renderer removed",
                       [&](bool on) {
                           if (on)
                               objects[4]->removeComponent(renderers[4]);
                           else
                           {
                               renderers[4] = new MeshRenderer();
                               objects[4]->addComponent(renderers[4]);
                               renderers[4]->setMesh(triangle, false);
                               // Given the shared material again, so that the new renderer matches
                               // the one it replaces and the count can return to all.
                               renderers[4]->setSharedMaterials({plain});
                           }
                       },
                       true});
    for (const Change& change : changes)
    {
        change.apply(true);
        // The removed renderer (the last) is gone until it is made again.
        const bool removed = std::string(change.what) == "renderer removed";
        // Taken off the list before check runs, since check calls into each renderer listed and
        // this component has been removed from its object.
        if (removed)
            renderers.pop_back();
        const std::size_t changed = check(change.what).size();
        if (change.fewerDraws)
        {
            EXPECT_LT(changed, all) << change.what;
        }
        // Puts the fifth slot back, because the undo assigns to renderers[4] and the list has just
        // four entries at this point.
        if (removed)
            renderers.push_back(nullptr);
        change.apply(false);
        EXPECT_EQ(check(change.what).size(), all) << change.what << " undone";
    }
}

namespace
{
    // A renderable with stable camera answers that counts how often it is asked.
    class CountedFacts : public GX::Renderable
    {
    public:
        int asked = 0;
        glm::vec3 centre{0.0f, 0.0f, 5.0f};

        GX::AxisAlignedBox getBounds(bool) override
        {
            return GX::AxisAlignedBox(centre - glm::vec3(0.5f), centre + glm::vec3(0.5f));
        }
        bool isTransparent() override { return false; }
        void onRender(GX::RenderCamera*, int, std::uint64_t, gfx::ProgramHandle, GX::RenderPath,
                      std::function<void()>) override
        {
        }
        void getCameraFacts(GX::CameraFacts& facts) override
        {
            ++asked;
            facts = GX::CameraFacts{};
            // Stable tells the passes that the answer may be kept, and it holds while a pass frame
            // is open, when passFrame is not 0.
            facts.stable = Renderer::passFrame != 0;
            facts.layer = 0;
            facts.bounds = getBounds(true);
            facts.queue = getRenderQueue();
        }
    };

    // One camera entry with its plain draw resolved, as the passes read it.
    struct EntryView
    {
        GX::Renderable* renderable = nullptr;
        std::uint8_t checked = 0;
        GX::ForwardPasses::CameraEntries::Test test{};
        std::uint32_t layerBit = 0;
        float x = 0, y = 0, z = 0, radius = 0;
        std::uint8_t paths = 0;
        GX::RenderQueue queue{};
        bool plain = false;
        GX::CameraDraw draw;
        // The matrices the plain draw reads.
        glm::mat4 model{0.0f}, inverseModel{0.0f};
        glm::mat3 normalMatrix{0.0f};

        bool operator==(const EntryView& o) const
        {
            const GX::CameraDraw& a = draw;
            const GX::CameraDraw& b = o.draw;
            const bool sameDraw = a.renderer == b.renderer && a.vertexBuffer.idx == b.vertexBuffer.idx &&
                                  a.indexBuffer.idx == b.indexBuffer.idx && a.lightmap.idx == b.lightmap.idx &&
                                  a.material == b.material && a.variant == b.variant && model == o.model &&
                                  normalMatrix == o.normalMatrix && inverseModel == o.inverseModel;
            return renderable == o.renderable && checked == o.checked && test == o.test && layerBit == o.layerBit &&
                   x == o.x && y == o.y && z == o.z && radius == o.radius && paths == o.paths && queue == o.queue &&
                   plain == o.plain && (!plain || sameDraw);
        }
    };

    // The camera entries of a new frame's passes, and which of them the camera sees.
    struct EntriesView
    {
        std::vector<EntryView> entries;
        std::vector<std::uint32_t> others, visible;
    };

    EntriesView cameraEntriesOfNewFrame(GX::Camera* camera)
    {
        Renderer::beginPassFrame();
        // A reference into the passes' own storage, so all that is needed from it is copied before
        // endPassFrame.
        const GX::ForwardPasses::CameraEntries& e = GX::ForwardPasses::cameraEntries();
        EntriesView view;
        for (std::size_t i = 0; i < e.renderables.size(); ++i)
        {
            // Values go to the members in the order of their declaration, so a member added to
            // EntryView before draw needs its value in the same place here.
            EntryView entry{e.renderables[i], e.checked[i], e.test[i], e.layerBit[i], e.x[i], e.y[i], e.z[i],
                            e.radius[i], e.paths[i], e.queue[i], e.draw[i] != 0, {}};
            if (entry.plain)
            {
                // The stored number is one higher than the index, which leaves 0 to mean that
                // there is no plain draw. A value of 3 stands for draws[2].
                entry.draw = e.draws[e.draw[i] - 1];
                entry.model = *entry.draw.model;
                entry.normalMatrix = *entry.draw.normalMatrix;
                entry.inverseModel = *entry.draw.inverseModel;
            }
            view.entries.push_back(entry);
        }
        view.others = e.others;
        // Runs with the frame still open, as it reads the same entries. The indices of those the
        // camera sees end up in visible.
        GX::ForwardPasses::cullCameraEntries(e, camera, camera->getFrustumPlanes(), view.visible);
        Renderer::endPassFrame();
        return view;
    }
}

TEST_F(MeshRendererTests, CameraEntriesKeptAcrossFramesMatchThoseTakenAnew)
{
    GX::Camera* camera = shadowLights(30.0f);
    camera->cullingMask.reset(7);
    KeptScene scene = keptScene("Entries");
    std::vector<GX::GameObject*>& objects = scene.objects;
    std::vector<MeshRenderer*>& renderers = scene.renderers;
    // Nothing hands this object to the passes, yet the checks below expect it to be asked:
    // existing as a Renderable is enough to be found.
    CountedFacts counted;

    // The entries of the frame after a change, kept from the frame before, are those
    // of a frame that takes every entry anew (an asset change renews every answer).
    const auto check = [&](const std::string& what) {
        const EntriesView kept = cameraEntriesOfNewFrame(camera);
        GX::Asset::noteContentChanged();
        const EntriesView renewed = cameraEntriesOfNewFrame(camera);
        // Stops this lambda when the sizes differ, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(kept.entries.size(), renewed.entries.size()) << what;
        for (std::size_t i = 0; i < kept.entries.size(); ++i)
            EXPECT_TRUE(kept.entries[i] == renewed.entries[i]) << what << ": entry " << i;
        EXPECT_EQ(kept.others, renewed.others) << what;
        EXPECT_EQ(kept.visible, renewed.visible) << what;
    };
    check("start");

    // Unchanged renderers are not asked again; one told of a change is, once.
    cameraEntriesOfNewFrame(camera);
    const int asked = counted.asked;
    cameraEntriesOfNewFrame(camera);
    EXPECT_EQ(counted.asked, asked);
    counted.centre = glm::vec3(100.0f, 0.0f, 5.0f);
    // Writing centre alone goes unnoticed, as the passes keep the old entry until they are told.
    // The call makes them ask exactly once more.
    counted.noteChanged();
    const EntriesView moved = cameraEntriesOfNewFrame(camera);
    EXPECT_EQ(counted.asked, asked + 1);
    for (const EntryView& entry : moved.entries)
    {
        if (entry.renderable == &counted)
        {
            // The entry stores the middle of the bounds, so the box from 99.5 to 100.5 gives x =
            // 100.
            EXPECT_FLOAT_EQ(entry.x, 100.0f);
        }
    }

    MeshRenderer* added = nullptr;
    GX::GameObject* addedObject = nullptr;
    std::vector<SceneChange> changes = keptSceneChanges(scene, added, addedObject);
    const std::vector<SceneChange> more = {
        {"moved out of view", [&](bool on) { objects[1]->getTransform()->setPosition(glm::vec3(0, 0, on ? -5 : 5)); }},
        {"skinned", [&](bool on) { renderers[4]->setSkinned(on); }},
        {"water queue",
         [&](bool on) { renderers[4]->setRenderQueue(on ? GX::RenderQueue::Water : GX::RenderQueue::Ordinary); }},
        {"other kind's queue",
         [&](bool on) { counted.setRenderQueue(on ? GX::RenderQueue::Particles : GX::RenderQueue::Ordinary); }},
    };
    changes.insert(changes.end(), more.begin(), more.end());
    for (const SceneChange& change : changes)
    {
        change.apply(true);
        check(change.what);
        change.apply(false);
        // Checked after the undo too, since an entry that was kept from the changed scene would
        // show up just here.
        check(std::string(change.what) + " undone");
    }
}
