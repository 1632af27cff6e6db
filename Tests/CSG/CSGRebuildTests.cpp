/*
 * Builds small brush scenes, has the CSG manager turn them into triangle meshes and checks the
 * result by volume, layout, names and logged errors, and by what raycast, navigation and export
 * read from it. The fixture's helpers make the objects, `rebuild` turns their brushes into
 * sub-meshes, and the checks reach those through `findGeometry`. Volume is the main measure: a
 * cube brush of scale 1 encloses 8, so unions and cuts give round numbers. A rebuild with `false`
 * is the quick one; with `true` it also unwraps lightmap UVs and loads lightmaps. Brush edits show
 * only after the next rebuild, so the order edit, rebuild, check matters.
 */
#include "CSGSupport.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Core/Hash.h"
#include "Import/ModelExporter.h"
#include "Navigation/NavigationManager.h"
#include "Renderer/Raycast.h"

using csgtest::CSGTest;
using GX::CSGBrush;
using GX::CSGGeometry;

namespace
{
    class CSGRebuildTests : public CSGTest
    {
    protected:
        // Every vertex of the model's geometry, sub-mesh after sub-mesh.
        std::vector<glm::vec3> positions(GX::CSGModel* m) const
        {
            // Stays empty when the model has no geometry, so a caller that compares two lists
            // should first make sure that there is something in them.
            std::vector<glm::vec3> out;
            if (CSGGeometry* g = manager.findGeometry(m))
                for (CSGGeometry::SubMesh* s : g->subMeshes)
                    for (const GX::MeshVertex& v : s->vertices)
                        out.push_back(v.position);
            return out;
        }
    };
}

// Two cubes of volume 8, shifted by 1 along x, share a 1 x 2 x 2 slab: 8 + 8 - 4 = 12. The inner
// cube of B has half the side, so it removes 8 / 8 = 1 and leaves 7.
TEST_F(CSGRebuildTests, UnionAndDifferenceOfCubesGiveTheirVolumes)
{
    GX::CSGModel* a = model("A");
    brush(a, "One");
    brush(a, "Two", 0, glm::vec3(1, 0, 0));
    GX::CSGModel* b = model("B");
    // B stands away from the origin, so the volume must come out right for a displaced model as
    // well. Outer and Inner get the same position and stay concentric.
    b->getGameObject()->getTransform()->setPosition(glm::vec3(10, 0, 0));
    brush(b, "Outer", 0, glm::vec3(10, 0, 0));
    brush(b, "Inner", 0, glm::vec3(10, 0, 0), glm::vec3(0.5f), true);

    // A null model asks for all models of the scene, hence the two geometries below, the first of
    // them for the model made first.
    manager.rebuild(nullptr, false);
    EXPECT_NEAR(volume(a), 12.0, 1e-4);
    EXPECT_NEAR(volume(b), 7.0, 1e-4);
    ASSERT_EQ(manager.geometries.size(), 2u);
    EXPECT_EQ(manager.geometries[0]->model, a);
    EXPECT_EQ(manager.geometries[0]->manager, &manager);
    // The quick rebuild leaves the unwrapping of lightmap UVs undone and marks it here; a rebuild
    // with `true` clears the mark.
    EXPECT_TRUE(manager.geometries[0]->lightmapUVsPending);
    EXPECT_TRUE(errorsStartingWith("CSG").empty());
}

// Brushes apply in the order of the hierarchy walk, a parent before its children and siblings in
// child order. A cut therefore works only on what was added before it.
TEST_F(CSGRebuildTests, SubtractionCarvesOnlyAfterSomethingWasAdded)
{
    GX::CSGModel* m = model();
    CSGBrush* cutter = brush(m, "Cutter", 0, glm::vec3(0.0f), glm::vec3(0.5f), true);
    brush(m, "Block");
    manager.rebuild(m, false);
    EXPECT_NEAR(volume(m), 8.0, 1e-4);  // the cutter came first: nothing to carve

    // The same cutter below the block, so it comes after it.
    cutter->getGameObject()->getTransform()->setParent(m->getGameObject()->getTransform()->getChildren()[1]);
    // The cutter was child 0, so child 1 was Block. As a child of Block it is now visited after it
    // and takes 1 from the 8. Block has scale 1 and sits at the origin, so the new parent doesn't
    // change the cutter's size or place.
    manager.rebuild(m, false);
    EXPECT_NEAR(volume(m), 7.0, 1e-4);
}

TEST_F(CSGRebuildTests, MirroredBrushEqualsItsMirrorImage)
{
    // A cone is not symmetric under x -> -x turned about y; both give the same solid.
    GX::CSGModel* mirrored = model("Mirrored");
    // A negative scale on one axis turns every face inside out. The rebuild has to reverse the
    // winding again, or this brush would be refused as inverted.
    brush(mirrored, "Cone", 2, glm::vec3(0.0f), glm::vec3(-1, 1, 1));
    GX::CSGModel* plain = model("Plain");
    // The reference gets the same mirroring by hand, in its vertices, with a scale that stays
    // positive.
    CSGBrush* reference = brush(plain, "Cone", 2);
    for (glm::vec3& v : reference->vertices)
        v.x = -v.x;
    for (CSGBrush::Face& f : reference->faces)
    {
        // Negating x flips the faces, so the corner order is reversed to make them face outward
        // again. The UVs are reversed along with it because they are stored per corner, and each
        // must stay with its vertex.
        std::reverse(f.indices.begin(), f.indices.end());
        std::reverse(f.uvs.begin(), f.uvs.end());
    }
    manager.rebuild(nullptr, false);
    EXPECT_TRUE(errorsStartingWith("CSG").empty());
    // The volume is signed, so a clearly positive value also shows that the mirrored faces point
    // outward. It keeps the comparison below from passing on two empty results too.
    EXPECT_GT(volume(mirrored), 1.0);
    EXPECT_NEAR(volume(mirrored), volume(plain), 1e-5);
    std::vector<glm::vec3> a = positions(mirrored), b = positions(plain);
    // Orders points by x, then y, then z. The two models may emit their triangles in different
    // orders, so the sorted positions are compared instead of the raw lists.
    auto less = [](const glm::vec3& p, const glm::vec3& q) {
        return std::tie(p.x, p.y, p.z) < std::tie(q.x, q.y, q.z);
    };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_LT(glm::length(a[i] - b[i]), 1e-5f);
}

// Checks the quick rebuild's output triangle by triangle. Room and Hollow leave walls 0.5 thick,
// and Pillar and Ball are added after the cut, so they stand inside the emptied space instead of
// being carved away.
TEST_F(CSGRebuildTests, OutputLiesInItsSourceFacesAndRebuildsRepeat)
{
    GX::CSGModel* m = model();
    GX::GameObject* room = brush(m, "Room", 0, glm::vec3(0.0f), glm::vec3(4, 2, 4))->getGameObject();
    brush(m, "Hollow", 0, glm::vec3(0.0f), glm::vec3(3.5f, 1.5f, 3.5f), true);
    brush(m, "Pillar", 3, glm::vec3(1, 0, 1), glm::vec3(0.5f, 1.6f, 0.5f));
    // The centre at y = -1.2 with a radius of 0.9 reaches down to -2.1, just past the room's
    // underside at -2.
    brush(m, "Ball", 1, glm::vec3(-1, -1.2f, 0.5f), glm::vec3(0.9f));  // breaks through the floor
    manager.rebuild(m, false);
    ASSERT_TRUE(errorsStartingWith("CSG").empty());
    CSGGeometry* g = manager.findGeometry(m);
    ASSERT_NE(g, nullptr);

    // Triangles of the room's outside faces lie in the room's planes |x|=4, |y|=2, |z|=4.
    const std::uint64_t roomHash = room->getUniqueNameHash();
    // Counts the triangles checked, so that the loop can't pass by finding none from the room.
    std::size_t onRoom = 0;
    for (CSGGeometry::SubMesh* s : g->subMeshes)
    {
        // The quick rebuild shares no vertices between triangles: there is one vertex for each
        // index, and one brush hash for each vertex. The steps of three below rely on this.
        ASSERT_EQ(s->vertices.size(), s->indices.size());
        ASSERT_EQ(s->brushHashes.size(), s->vertices.size());
        for (std::size_t i = 0; i < s->indices.size(); i += 3)
        {
            ASSERT_EQ(s->indices[i], i);  // sequential, three vertices per triangle
            // The hash names the object whose brush a triangle came from. Triangles from the other
            // brushes don't lie in the room's planes and are left out.
            if (s->brushHashes[i] != roomHash)
                continue;
            ++onRoom;
            const glm::vec3& p0 = s->vertices[i].position;
            const glm::vec3& p1 = s->vertices[i + 1].position;
            const glm::vec3& p2 = s->vertices[i + 2].position;
            const glm::vec3 n = s->vertices[i].normal;
            // On the room's plane: one axis fixed at the room's extent along it.
            int axis = 0;
            // Finds the axis on which the normal is longest. For a normal of (0, -1, 0) this is
            // axis 1, so the extent is 2 and all three corners must have |y| = 2.
            for (int k = 1; k < 3; ++k)
                if (std::abs(n[k]) > std::abs(n[axis]))
                    axis = k;
            const float extent = axis == 1 ? 2.0f : 4.0f;
            // The absolute value admits both opposite faces. The next two checks compare signed
            // values, so a triangle can't stretch from one face to the other.
            EXPECT_NEAR(std::abs(p0[axis]), extent, 1e-5f);
            EXPECT_NEAR(p1[axis], p0[axis], 1e-5f);
            EXPECT_NEAR(p2[axis], p0[axis], 1e-5f);
            // Flat frame: outward unit normal, tangent and bitangent orthonormal.
            EXPECT_NEAR(n[axis] * p0[axis], extent, 1e-4f);
            // Normal and position have the same sign on an outward face: at x = -4 the normal is
            // -1 and the product 4, while an inward normal would have given -4.
            EXPECT_NEAR(glm::dot(n, s->vertices[i].tangent), 0.0f, 1e-5f);
            EXPECT_NEAR(glm::length(s->vertices[i].bitangent), 1.0f, 1e-5f);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(s->vertices[i].color[k], 255);
        }
    }
    // An uncut box has 6 faces of 2 triangles, so 12. The ball's hole in the underside needs more
    // triangles around it, which makes the count exceed 12.
    EXPECT_GT(onRoom, 12u);

    // Two rebuilds give the same names, vertices and indices.
    std::vector<std::string> names;
    std::vector<std::vector<std::uint32_t>> indices;
    // Names, indices and positions are copied, because the second rebuild may replace the
    // sub-meshes that `g` points to.
    std::vector<glm::vec3> before = positions(m);
    for (CSGGeometry::SubMesh* s : g->subMeshes)
    {
        names.push_back(s->name);
        indices.push_back(s->indices);
    }
    manager.rebuild(m, false);
    // Looked up again instead of trusting the pointer from before the rebuild.
    g = manager.findGeometry(m);
    ASSERT_EQ(g->subMeshes.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ(g->subMeshes[i]->name, names[i]);
        EXPECT_EQ(g->subMeshes[i]->indices, indices[i]);
    }
    // Compared exactly, without a tolerance: unchanged brushes must give the same floats in the
    // same order. Sub-mesh names contain the sub-mesh index, so a changed order would also attach
    // lightmaps to the wrong triangles.
    EXPECT_EQ(positions(m), before);
}

// One model per case, each with a good cube, a damaged one and another good cube. The damaged
// brush must cost one log line with its name and reason, and nothing else.
TEST_F(CSGRebuildTests, BadBrushesAreSkippedWithTheirReasonAndLaterBrushesApply)
{
    struct Case
    {
        const char* name;
        // Runs on a finished cube brush, after its vertices and faces have been made, and breaks
        // one thing in it.
        std::function<void(CSGBrush&)> damage;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"Empty", [](CSGBrush& b) { b.vertices.clear(); }, "empty brush"},
        {"NoFaces", [](CSGBrush& b) { b.faces.clear(); }, "empty brush"},
        {"NaN", [](CSGBrush& b) { b.vertices[2].y = std::nanf(""); }, "non-finite position"},
        {"Five", [](CSGBrush& b) {
             // A UV is added together with the fifth corner, so the two counts still agree and the
             // face is refused for its number of corners. NoUV below tests the opposite: a usable
             // face whose UV count is one short.
             b.faces[0].indices.push_back(4);
             b.faces[0].uvs.push_back(glm::vec2(0.0f));
         }, "unsupported face or missing corner UV"},
        {"NoUV", [](CSGBrush& b) { b.faces[1].uvs.pop_back(); }, "unsupported face or missing corner UV"},
        {"Index", [](CSGBrush& b) { b.faces[2].indices[1] = 8; }, "vertex index out of bounds"},
        {"BadUV", [](CSGBrush& b) { b.faces[3].uvs[0].x = INFINITY; }, "non-finite UV"},
        {"Flat", [](CSGBrush& b) { b.getGameObject()->getTransform()->setScale(glm::vec3(0.0f)); },
         "zero-volume or inverted brush"},
        {"Inverted", [](CSGBrush& b) {
             // Reversing every face leaves the cube closed but gives it a volume of -8. That is
             // why it is refused for its sign and not as an open mesh.
             for (CSGBrush::Face& f : b.faces)
                 std::reverse(f.indices.begin(), f.indices.end());
         }, "zero-volume or inverted brush"},
        {"Open", [](CSGBrush& b) { b.faces.pop_back(); },
         "Manifold input status " + std::to_string(int(meshbool::Status::NotClosed))},
    };
    // Earlier models stay in the scene, but each pass rebuilds only its own model, so the errors
    // of earlier cases aren't logged again.
    for (const Case& c : cases)
    {
        // The cases share one captured log; without this the comparison below would see the lines
        // of earlier cases too.
        log.clear();
        GX::CSGModel* m = model(std::string("Model") + c.name);
        brush(m, "First", 0, glm::vec3(0.0f));
        c.damage(*brush(m, c.name, 0, glm::vec3(0.5f, 0, 0)));
        brush(m, "Last", 0, glm::vec3(1, 0, 0));
        manager.rebuild(m, false);
        // Compares the whole list, so a second CSG error fails as well as a missing one.
        EXPECT_EQ(errorsStartingWith("CSG"),
                  std::vector<std::string>{"CSG brush " + std::string(c.name) + " skipped: " + c.reason})
            << c.name;
        // First spans x from -1 to 1 and Last from 0 to 2, together 3 x 2 x 2 = 12. A walk that
        // stopped at the bad brush would leave 8. The skip itself shows in the log line above.
        EXPECT_NEAR(volume(m), 12.0, 1e-4) << c.name;  // first and last united, the bad one left out
    }
}

// The cubes stand 5 apart along x, so each one wrongly included would add a full 8. A total of 8
// means that InGroup alone was counted.
TEST_F(CSGRebuildTests, TheWalkFollowsEnabledBrushesAndStopsAtNestedModels)
{
    GX::CSGModel* m = model();
    GX::GameObject* group = object("Group", m->getGameObject());  // plain object: its brushes count
    brush(group, "InGroup", 0, glm::vec3(0, 0, 0));
    CSGBrush* off = brush(m, "Off", 0, glm::vec3(5, 0, 0));
    // This disables the brush component and not its object, yet the walk still leaves out the
    // brushes below it.
    off->setEnabled(false);
    brush(off->getGameObject(), "UnderOff", 0, glm::vec3(10, 0, 0));  // hidden with its parent
    GX::GameObject* hidden = object("Hidden", m->getGameObject());
    // Here the object itself is disabled, the other way to hide everything under it.
    hidden->setEnabled(false);
    brush(hidden, "UnderHidden", 0, glm::vec3(15, 0, 0));
    GX::GameObject* nested = object("Nested", m->getGameObject());
    // The walk for `m` ends at this object, because what lies below belongs to the nested model.
    nested->addComponent(new GX::CSGModel());
    brush(nested, "InNested", 0, glm::vec3(20, 0, 0));
    // A brush on the model object itself belongs to no model.
    auto* own = new CSGBrush();
    m->getGameObject()->addComponent(own);

    manager.rebuild(m, false);
    EXPECT_NEAR(volume(m), 8.0, 1e-4);
    // The lookup begins above the object it is given. The outer model's object therefore has no
    // model, and the nested model's object belongs to the outer one, not to itself.
    EXPECT_EQ(GX::CSGManager::findModelOfObject(m->getGameObject()), nullptr);
    EXPECT_EQ(GX::CSGManager::findModelOfObject(nested), m);
    EXPECT_EQ(GX::CSGManager::findModelOfObject(group->getTransform()->getChildren()[0]->getGameObject()), m);

    // The nested model is a model of its own.
    manager.rebuild(nullptr, false);
    // A full rebuild reaches nested models too, and this one holds a single cube.
    EXPECT_NEAR(volume(nested->getComponent<GX::CSGModel>("CSGModel")), 8.0, 1e-4);
}

// Geometry exists only for a live model with at least one enabled brush. The three ways to lose it
// are tested in turn: no enabled brush, a deleted object and a removed component.
TEST_F(CSGRebuildTests, ModelsWithoutBrushesOrObjectsLoseTheirGeometry)
{
    GX::CSGModel* empty = model("Empty");
    CSGBrush* off = brush(empty, "Off");
    off->setEnabled(false);
    GX::CSGModel* doomed = model("Doomed");
    brush(doomed, "Brush");
    GX::CSGModel* kept = model("Kept");
    brush(kept, "Brush");
    manager.rebuild(nullptr, false);
    EXPECT_EQ(manager.findGeometry(empty), nullptr);
    // Doomed and Kept; Empty gets no entry at all, rather than an entry without sub-meshes.
    ASSERT_EQ(manager.geometries.size(), 2u);

    // The model goes with its object, so from here on `doomed` must not be used. The checks go by
    // the number of entries and by the model of the one that remains.
    delete doomed->getGameObject();
    manager.rebuild(kept, false);  // a partial rebuild removes the orphan too
    ASSERT_EQ(manager.geometries.size(), 1u);
    EXPECT_EQ(manager.geometries[0]->model, kept);

    // A model component taken off its object leaves its geometry behind too.
    GX::CSGModel* removed = model("Removed");
    brush(removed, "Brush");
    manager.rebuild(removed, false);
    // Makes sure that there was geometry to lose; otherwise the null check after the removal would
    // prove nothing.
    ASSERT_NE(manager.findGeometry(removed), nullptr);
    removed->getGameObject()->removeComponent(removed);
    manager.rebuild(kept, false);
    EXPECT_EQ(manager.findGeometry(removed), nullptr);
    EXPECT_EQ(manager.geometries.size(), 1u);

    // rebuildForComponents rebuilds the model of a brush and a model once each.
    CSGBrush* later = brush(kept, "Later", 0, glm::vec3(1, 0, 0));
    // The list names one model three times, through a brush given twice and through the model
    // itself, and ends in a null entry that has to be tolerated. The new cube overlaps the old one
    // by half: 8 + 8 - 4 = 12.
    manager.rebuildForComponents({later, kept, later, nullptr});
    EXPECT_NEAR(volume(kept), 12.0, 1e-4);
}

// Triangles are grouped by key, material among them, and a group is split once it has more than
// 512. The ball fills one sub-mesh exactly, and the cone's single triangle of the same material
// has to open a second.
TEST_F(CSGRebuildTests, SubMeshesHoldAtMost512TrianglesOfOneKey)
{
    GX::CSGModel* m = model();
    CSGBrush* ball = brush(m, "Ball", 1);
    ball->segments = 16;
    ball->stacks = 17;
    // Makes the shape again with the counts just set. The helper had already built it with the
    // default counts, so changing `segments` and `stacks` alone would leave the old faces in
    // place.
    ball->setBrushType(1);  // 2 * 16 * 16 = 512 triangles
    CSGBrush* cone = brush(m, "Cone", 2, glm::vec3(5, 0, 0));
    cone->segments = 3;
    cone->setBrushType(2);  // six triangles: one default, five of another material
    GX::Material* other = GX::Material::create(engine.assetsPath, "Other.material");
    other->load();
    // Starts at 1, so face 0 keeps the default material and falls into the same group as the ball.
    for (std::size_t f = 1; f < cone->faces.size(); ++f)
        cone->faces[f].material = other;
    manager.rebuild(m, false);

    CSGGeometry* g = manager.findGeometry(m);
    ASSERT_NE(g, nullptr);
    std::vector<int> counts;
    for (std::size_t i = 0; i < g->subMeshes.size(); ++i)
    {
        CSGGeometry::SubMesh* s = g->subMeshes[i];
        if (s->material == manager.getDefaultMaterial())
            counts.push_back(s->triangleCount);
        // The index runs over all sub-meshes of the model, not per material. Lightmap files are
        // found by this name, so a change to the format or to the order would lose them.
        EXPECT_EQ(s->name, GX::Hash::md5(m->getGameObject()->getUniqueName() + ":csg:" + std::to_string(i)));
        EXPECT_EQ(s->geometry, g);
        EXPECT_EQ(s->vertices.size(), std::size_t(s->triangleCount) * 3);
    }
    // 512 + 1 = 513 triangles of the default material are split into 512 and 1. The cone's other
    // five share the third sub-mesh.
    EXPECT_EQ(counts, (std::vector<int>{512, 1}));
    EXPECT_EQ(g->subMeshes.size(), 3u);
}

// A and B have the same material but differ in layer and in shadow casting, so they can't share a
// sub-mesh.
TEST_F(CSGRebuildTests, LayersShadowsAndLayerMasks)
{
    GX::CSGModel* m = model();
    CSGBrush* a = brush(m, "A");
    a->getGameObject()->setLayer(5);
    CSGBrush* b = brush(m, "B", 0, glm::vec3(4, 0, 0));
    b->castShadows = false;
    manager.rebuild(m, false);
    CSGGeometry* g = manager.findGeometry(m);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->subMeshes.size(), 2u);
    // Told apart by layer, because the test doesn't depend on the order of the two groups.
    CSGGeometry::SubMesh* onFive = g->subMeshes[0]->layer == 5 ? g->subMeshes[0] : g->subMeshes[1];
    CSGGeometry::SubMesh* plain = onFive == g->subMeshes[0] ? g->subMeshes[1] : g->subMeshes[0];
    EXPECT_EQ(onFive->layer, 5);
    EXPECT_TRUE(onFive->getCastShadows());
    EXPECT_FALSE(plain->getCastShadows());
    EXPECT_TRUE(onFive->isLightmapStatic());
    std::bitset<32> mask;
    // Bit n of the mask stands for layer n. A is on 5 and B on the default layer 0, so each mask
    // accepts exactly one of them.
    mask.set(5);
    EXPECT_TRUE(onFive->checkLayerMask(mask));
    EXPECT_FALSE(plain->checkLayerMask(mask));
    mask.reset();
    mask.set(0);
    EXPECT_FALSE(onFive->checkLayerMask(mask));
    EXPECT_TRUE(plain->checkLayerMask(mask));
    EXPECT_FALSE(onFive->isTransparent());
    std::int64_t owner = 0;
    EXPECT_TRUE(onFive->getOwnerId(0, owner));
    // The id comes back signed while the hash is unsigned. Both are cast to the same type, so
    // hashes with the top bit set compare correctly.
    EXPECT_EQ(std::uint64_t(owner), std::uint64_t(a->getGameObject()->getUniqueNameHash()));
    // An index equal to the vertex count is the first one past the end and must be refused.
    EXPECT_FALSE(onFive->getOwnerId(std::uint32_t(onFive->vertices.size()), owner));
}

TEST_F(CSGRebuildTests, FullRebuildUnwrapsLightmapUVsAndLoadsLightmaps)
{
    GX::CSGModel* m = model();
    brush(m, "Room", 0, glm::vec3(0.0f), glm::vec3(3, 1, 3));
    brush(m, "Hollow", 0, glm::vec3(0.0f), glm::vec3(2.5f, 0.8f, 2.5f), true);
    // The quick rebuild comes first to learn the sub-mesh's name, which the lightmap file has to
    // carry before the full rebuild looks for it.
    manager.rebuild(m, false);
    CSGGeometry* g = manager.findGeometry(m);
    ASSERT_NE(g, nullptr);
    ASSERT_FALSE(g->subMeshes.empty());
    const std::string name = g->subMeshes[0]->name;

    // A lightmap for the first sub-mesh, where the scene keeps them.
    const std::filesystem::path lightmaps = scratch->root / "Assets" / "Scenes" / "Room" / "Lightmaps";
    // The folder follows from the scene set by the fixture: `Scenes/Room.scene` keeps its
    // lightmaps in `Assets/Scenes/Room/Lightmaps`. The image only has to be a loadable PNG, so a
    // built-in texture will do.
    std::filesystem::create_directories(lightmaps);
    std::filesystem::copy_file(std::string(std::getenv("NORVA_SOURCE_DIR")) + "/BuiltinResources/Textures/CSG/Wall.png",
                               lightmaps / (name + ".lightmap.png"));
    EXPECT_EQ(g->subMeshes[0]->lightmap, nullptr);  // a quick rebuild loads none

    manager.rebuild(m, true);
    g = manager.findGeometry(m);
    EXPECT_FALSE(g->lightmapUVsPending);
    // The full rebuild must keep the name the quick one gave, or the file placed above would not
    // be found.
    ASSERT_EQ(g->subMeshes[0]->name, name);
    EXPECT_NE(g->subMeshes[0]->lightmap, nullptr);
    std::set<std::uint64_t> brushes;
    for (CSGGeometry::SubMesh* s : g->subMeshes)
    {
        // Unwrapping may change the number of vertices, and the brush hashes have to follow it one
        // for one.
        ASSERT_EQ(s->brushHashes.size(), s->vertices.size());
        bool spread = false;
        for (const GX::MeshVertex& v : s->vertices)
        {
            EXPECT_GE(v.texcoord1.x, 0.0f);
            EXPECT_LE(v.texcoord1.x, 1.0f);
            EXPECT_GE(v.texcoord1.y, 0.0f);
            EXPECT_LE(v.texcoord1.y, 1.0f);
            // Coordinates left at zero would pass the range checks above. At least one vertex that
            // differs from the first shows that the unwrap wrote something.
            spread = spread || v.texcoord1 != s->vertices[0].texcoord1;
        }
        EXPECT_TRUE(spread);
        // Unlike after a quick rebuild, the indices needn't be sequential here; they only have to
        // stay within the vertices.
        for (std::uint32_t i : s->indices)
            ASSERT_LT(i, s->vertices.size());
        brushes.insert(s->brushHashes.begin(), s->brushHashes.end());
    }
    EXPECT_EQ(brushes.size(), 2u);  // outer walls and the hollow's inner walls
}

// One cube as a floor, scaled by 0.5 in y and centred at y = -0.5, so it spans y from -1 to 0 and
// x and z from -4 to 4. The expected bounds below follow from that.
TEST_F(CSGRebuildTests, RaycastNavigationAndExportReadTheSubMeshes)
{
    GX::CSGModel* m = model();
    CSGBrush* floor = brush(m, "Floor", 0, glm::vec3(0, -0.5f, 0), glm::vec3(4, 0.5f, 4));
    manager.rebuild(m, false);
    CSGGeometry* g = manager.findGeometry(m);
    ASSERT_NE(g, nullptr);

    // The navigation build gets every sub-mesh triangle in world space.
    const GX::NavigationInput input = GX::NavigationManager::gatherInput();
    // The list holds three entries per triangle: 12 triangles of a box give 36.
    EXPECT_EQ(input.triangles.size(), 36u);
    EXPECT_NEAR(input.bounds.getMaximum().x, 4.0f, 1e-5f);
    EXPECT_NEAR(input.bounds.getMinimum().y, -1.0f, 1e-5f);

    // The scene raycast hits the floor's top and names the brush's object.
    GX::SceneRaycastOptions options;
    options.includeCsg = true;
    // The ray starts 5 above the floor's top, points straight down and passes all 32 layers in its
    // mask.
    const auto hits = engine.raycast(options, glm::vec3(1, 5, 1), glm::vec3(0, -1, 0), 0xffffffffu);
    ASSERT_FALSE(hits.empty());
    EXPECT_NE(hits[0].csgSubMesh, nullptr);
    EXPECT_EQ(std::uint64_t(hits[0].csgOwnerId), std::uint64_t(floor->getGameObject()->getUniqueNameHash()));

    std::vector<GX::CSGExportMesh> meshes;
    ASSERT_TRUE(GX::csgExportHooks().meshesOf(m->getGameObject(), meshes));
    ASSERT_EQ(meshes.size(), g->subMeshes.size());
    EXPECT_EQ(meshes[0].indexCount, 36u);
    // The meshes belong to the model's object. A brush object has none of its own, so an exporter
    // doesn't write the same triangles twice.
    EXPECT_FALSE(GX::csgExportHooks().meshesOf(floor->getGameObject(), meshes));
}
