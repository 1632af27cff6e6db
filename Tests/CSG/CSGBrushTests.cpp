/*
 * Checks the brush component by itself: the shapes its generators produce, how a change of type
 * treats materials, its bounds, cloning, and the round trip through a scene file. The pattern is
 * to set segments and stacks, call setBrushType to generate vertices and faces, and then compare
 * the result with values worked out by hand. The first three tests use brushes that belong to no
 * object. The last two attach them to a model through the shared fixture, because world bounds and
 * saving need an object.
 */
#include "CSGSupport.h"

#include "Serialization/ComponentKinds.h"

using csgtest::CSGTest;
using GX::CSGBrush;

namespace
{
    class CSGBrushTests : public CSGTest
    {
    };
}

TEST_F(CSGBrushTests, NewBrushIsTheCubeOfTheTableWithNullBounds)
{
    CSGBrush brush;
    EXPECT_EQ(brush.getComponentType(), "CSGBrush");
    EXPECT_TRUE(brush.getEnabled());
    EXPECT_FALSE(brush.isAttached());
    EXPECT_EQ(brush.brushType, 0);
    EXPECT_EQ(brush.operation, 0);
    EXPECT_TRUE(brush.castShadows);
    EXPECT_EQ(brush.segments, 16);
    EXPECT_EQ(brush.stacks, 16);
    EXPECT_TRUE(brush.localBounds.isNull());
    EXPECT_TRUE(brush.worldBounds.isNull());
    // Without an object there is no transform to apply, so an explicit update must leave the world
    // bounds null too.
    brush.updateBounds();
    EXPECT_TRUE(brush.worldBounds.isNull());

    // The cube runs from -1 to 1 on each axis, so an object's scale is the half extent of its
    // brush: scale 5 makes a block 10 wide.
    const std::vector<glm::vec3> vertices = {{1, 1, 1},  {-1, 1, 1},  {-1, -1, 1},  {1, -1, 1},
                                             {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}};
    EXPECT_EQ(brush.vertices, vertices);
    const std::vector<std::vector<std::uint32_t>> indices = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 4, 5, 1},
                                                             {2, 6, 7, 3}, {3, 7, 4, 0}, {1, 5, 6, 2}};
    const std::vector<glm::vec2> first = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    const std::vector<glm::vec2> other = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    ASSERT_EQ(brush.faces.size(), 6u);
    for (std::size_t f = 0; f < 6; ++f)
    {
        const CSGBrush::Face& face = brush.faces[f];
        EXPECT_EQ(face.indices, indices[f]) << f;
        // Faces 0 and 5 start their texture corners at (1, 1), the other four at (0, 0). Swapping
        // the two orders would turn the texture on saved and new cubes.
        EXPECT_EQ(face.uvs, (f == 0 || f == 5) ? first : other) << f;
        EXPECT_EQ(face.uvScale, glm::vec2(1.0f));
        EXPECT_EQ(face.uvOffset, glm::vec2(0.0f));
        EXPECT_EQ(face.uvRotation, 0.0f);
        EXPECT_TRUE(face.smoothNormals);
        EXPECT_EQ(face.material, nullptr);
    }
}

TEST_F(CSGBrushTests, GeneratorsMakeTheirCountsAndCarryTheFirstFaceMaterial)
{
    struct Case
    {
        int type;
        std::size_t vertices, faces;
    };
    // With the default 16 segments and 16 stacks, the sphere has 15 rings of 16 vertices plus two
    // poles, 242, and 16 * 16 faces. The cone has one ring plus two points, 18, and 2 * 16 faces.
    // The cylinder has two rings plus two centres, 34, and 3 * 16 faces.
    for (const Case& c : {Case{1, 242, 256}, Case{2, 18, 32}, Case{3, 34, 48}, Case{0, 8, 6}})
    {
        CSGBrush brush;
        brush.setBrushType(c.type);
        EXPECT_EQ(brush.brushType, c.type);
        EXPECT_EQ(brush.vertices.size(), c.vertices) << c.type;
        EXPECT_EQ(brush.faces.size(), c.faces) << c.type;
        for (const CSGBrush::Face& face : brush.faces)
        {
            ASSERT_EQ(face.uvs.size(), face.indices.size());
            for (std::uint32_t i : face.indices)
                ASSERT_LT(i, brush.vertices.size());
        }
    }

    GX::Material* m = GX::Material::create(engine.assetsPath, "M.material");
    m->load();
    CSGBrush brush;
    brush.setBrushType(1);
    // Just face 0 gets the material, so finding it on all the cone's faces shows that the
    // generator reads the old first face before replacing the list.
    brush.faces[0].material = m;
    brush.setBrushType(2);
    for (const CSGBrush::Face& face : brush.faces)
        EXPECT_EQ(face.material, m);
    // Going back to the cube does not carry the material over: its faces start with null, which
    // stands for the default material.
    brush.setBrushType(0);
    for (const CSGBrush::Face& face : brush.faces)
        EXPECT_EQ(face.material, nullptr);

    // Another type keeps the geometry.
    brush.setBrushType(3);
    const std::vector<glm::vec3> cylinder = brush.vertices;
    // 7 has no generator. The number is stored, but vertices and faces stay those of the cylinder.
    brush.setBrushType(7);
    EXPECT_EQ(brush.brushType, 7);
    EXPECT_EQ(brush.vertices, cylinder);
    EXPECT_EQ(brush.faces.size(), 48u);
}

TEST_F(CSGBrushTests, GeneratedValuesFollowTheirFormulas)
{
    CSGBrush brush;
    brush.segments = 4;
    brush.setBrushType(2);  // cone: ring reversed, apex, base centre
    // Four ring vertices at 0 to 3, the apex at 4 and the base centre at 5. The ring is stored
    // backwards, so the vertex made for k = 0 ends up at index 3.
    ASSERT_EQ(brush.vertices.size(), 6u);
    EXPECT_EQ(brush.vertices[4], glm::vec3(0, 1, 0));
    EXPECT_EQ(brush.vertices[5], glm::vec3(0, -1, 0));
    EXPECT_EQ(brush.vertices[3], glm::vec3(1, -1, 0));  // made for k = 0
    // Side and base triangles alternate: face 0 starts at the apex, face 1 ends at the base
    // centre, and face 2 is the next side.
    EXPECT_EQ(brush.faces[0].indices, (std::vector<std::uint32_t>{4, 0, 1}));
    EXPECT_EQ(brush.faces[1].indices, (std::vector<std::uint32_t>{1, 0, 5}));
    EXPECT_EQ(brush.faces[2].uvs[0], glm::vec2(0.5f, 1.0f));

    brush.setBrushType(3);  // cylinder with 4 segments
    EXPECT_EQ(brush.faces[0].uvs[1], glm::vec2(0.75f, 0.6666667f));
    // Cylinder faces come in three runs of `segments`: 0 to 3 for the first cap, 4 to 7 for the
    // side quads, 8 to 11 for the cap around vertex 9. The texture is split in thirds to match,
    // hence the 1/3 and 2/3.
    EXPECT_EQ(brush.faces[4].indices, (std::vector<std::uint32_t>{1, 2, 6, 5}));
    EXPECT_EQ(brush.faces[4].uvs[2], glm::vec2(0.75f, 0.3333333f));
    EXPECT_EQ(brush.faces[8].indices, (std::vector<std::uint32_t>{9, 5, 6}));
    EXPECT_EQ(brush.faces[8].uvs[1], glm::vec2(1.0f, 0.33333334f));

    brush.stacks = 2;
    brush.setBrushType(1);  // sphere of two stacks: caps only
    // Two stacks leave one ring: 4 vertices plus two poles make 6, and 4 * 2 triangles make 8. No
    // quads lie between the caps.
    EXPECT_EQ(brush.vertices.size(), 6u);
    EXPECT_EQ(brush.faces.size(), 8u);
    EXPECT_EQ(brush.faces[0].indices, (std::vector<std::uint32_t>{0, 2, 1}));
    EXPECT_EQ(brush.faces[4].indices, (std::vector<std::uint32_t>{5, 1, 2}));

    // Subdivisions the generators cannot build fall back to the nearest they can.
    brush.segments = 0;
    brush.stacks = -3;
    brush.setBrushType(1);
    // Six faces match three segments and two stacks, 3 * 2, the smallest closed shape of this
    // kind.
    EXPECT_EQ(brush.faces.size(), 6u);
}

TEST_F(CSGBrushTests, BoundsFollowTheObjectAndClonesStartDetached)
{
    GX::CSGModel* m = model();
    // The negative x scale mirrors the brush, yet the world box must keep its minimum below its
    // maximum: x runs from 2 - 1 = 1 to 2 + 1 = 3, and y from -2 to 2.
    CSGBrush* b = brush(m, "Brush", 0, glm::vec3(2, 0, 0), glm::vec3(-1, 2, 1));
    EXPECT_TRUE(b->isAttached());
    EXPECT_EQ(b->localBounds.getMinimum(), glm::vec3(-1));
    EXPECT_EQ(b->localBounds.getMaximum(), glm::vec3(1));
    EXPECT_NEAR(b->worldBounds.getMinimum().x, 1.0f, 1e-5f);
    EXPECT_NEAR(b->worldBounds.getMaximum().x, 3.0f, 1e-5f);
    EXPECT_NEAR(b->worldBounds.getMinimum().y, -2.0f, 1e-5f);
    EXPECT_NEAR(b->worldBounds.getMaximum().y, 2.0f, 1e-5f);

    GX::Material* mat = GX::Material::create(engine.assetsPath, "Stone.material");
    mat->load();  // registered, so the asset cache frees it
    b->segments = 8;
    b->setBrushType(3);
    b->faces[3].material = mat;
    b->operation = 1;
    b->castShadows = false;
    auto* clone = static_cast<CSGBrush*>(GX::ComponentKinds::clone(b));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->brushType, 3);
    EXPECT_EQ(clone->operation, 1);
    EXPECT_FALSE(clone->castShadows);
    EXPECT_EQ(clone->segments, 8);
    EXPECT_EQ(clone->vertices, b->vertices);
    ASSERT_EQ(clone->faces.size(), b->faces.size());
    EXPECT_EQ(clone->faces[3].material, mat);
    // The clone belongs to no object yet, so it must not inherit the source's world box. For the
    // same reason the test deletes it itself.
    EXPECT_TRUE(clone->worldBounds.isNull());
    delete clone;

    auto* modelClone = GX::ComponentKinds::clone(m);
    ASSERT_NE(modelClone, nullptr);
    EXPECT_EQ(modelClone->getComponentType(), "CSGModel");
    delete modelClone;
}

TEST_F(CSGBrushTests, SceneFilesKeepEveryBrushSetting)
{
    GX::CSGModel* m = model();
    GX::Material* stone = GX::Material::create(engine.assetsPath, "Stone.material");
    stone->load();
    stone->save();
    CSGBrush* b = brush(m, "Pillar", 0, glm::vec3(1, 2, 3));
    b->segments = 7;
    b->setBrushType(3);
    b->operation = 1;
    b->castShadows = false;
    // A vertex moved by hand tells stored geometry from regenerated geometry: a loader that
    // rebuilt the cylinder from its type and segments would lose the 1.5.
    b->vertices[0].y = 1.5f;
    CSGBrush::Face& face = b->faces[8];
    face.uvScale = glm::vec2(2, 3);
    face.uvOffset = glm::vec2(0.25f, -1);
    face.uvRotation = 45.0f;
    face.smoothNormals = false;
    face.material = stone;
    face.uvs[1] = glm::vec2(0.125f, 0.5f);
    // Copied before the scene is loaded, so the comparison below does not go through the old
    // brush.
    const std::vector<glm::vec3> vertices = b->vertices;
    b->setEnabled(false);
    ASSERT_TRUE(GX::Scene::save(engine.assetsPath, "Scenes/Room.scene"));

    GX::Scene::load(engine.assetsPath, "Scenes/Room.scene");
    CSGBrush* loaded = nullptr;
    for (GX::GameObject* o : engine.getGameObjects())
        if (o->getName() == "Pillar")
            loaded = o->getComponent<CSGBrush>("CSGBrush");
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->getEnabled());
    EXPECT_EQ(loaded->brushType, 3);
    EXPECT_EQ(loaded->operation, 1);
    EXPECT_FALSE(loaded->castShadows);
    EXPECT_EQ(loaded->segments, 7);
    EXPECT_EQ(loaded->vertices, vertices);
    // Three faces for each of the 7 segments. Face 8, edited above, is therefore the second side
    // quad.
    ASSERT_EQ(loaded->faces.size(), 21u);
    const CSGBrush::Face& back = loaded->faces[8];
    EXPECT_EQ(back.uvScale, glm::vec2(2, 3));
    EXPECT_EQ(back.uvOffset, glm::vec2(0.25f, -1));
    EXPECT_EQ(back.uvRotation, 45.0f);
    EXPECT_FALSE(back.smoothNormals);
    ASSERT_NE(back.material, nullptr);
    EXPECT_EQ(back.material->getName(), "Stone.material");
    EXPECT_EQ(back.uvs[1], glm::vec2(0.125f, 0.5f));
    EXPECT_EQ(loaded->faces[0].material, nullptr);
    // The object sits at y = 2 and the raised vertex at 1.5, which gives 3.5. The bounds are thus
    // computed from the loaded vertices, even for a disabled brush.
    EXPECT_NEAR(loaded->worldBounds.getMaximum().y, 3.5f, 1e-5f);
    EXPECT_NE(loaded->getGameObject()->getTransform()->getParent(), nullptr);
    EXPECT_NE(GX::CSGManager::findModelOfObject(loaded->getGameObject()), nullptr);
}
