// The CSG brush inspector: rows by brush type, the "Brush" group's values for
// every face of every brush, the "Faces" group of cubes and cylinders, type
// and subdivision steps that rebuild the shape and give the faces back on
// undo, one deferred model rebuild per change, undo and redo through the main
// window and a saved scene.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Assets/Material.h"
#include "CSG/CSGBrush.h"
#include "CSG/CSGGeometry.h"
#include "CSG/CSGManager.h"
#include "Components/Transform.h"
#include "Inspectors/CSGBrushEditor.h"
#include "InspectorTestSupport.h"
#include "Shell/MainWindow.h"
#include "Windows/HierarchyWindow.h"

namespace
{
    using Face = GX::CSGBrush::Face;

    std::size_t triangleCount(const GX::CSGModel* model)
    {
        const GX::CSGGeometry* geometry = GX::CSGManager::getSingleton().findGeometry(model);
        std::size_t count = 0;
        if (geometry)
            for (const auto* sub : geometry->subMeshes)
                count += sub->indices.size() / 3;
        return count;
    }

    // A face mapping that tells every face of every brush apart.
    void markFaces(GX::CSGBrush* brush, float seed, const std::vector<GX::Material*>& materials)
    {
        for (std::size_t k = 0; k < brush->faces.size(); ++k)
        {
            Face& face = brush->faces[k];
            const float f = seed + float(k);
            face.uvScale = glm::vec2(1.0f + f, 2.0f + f);
            face.uvOffset = glm::vec2(-f, 0.5f * f);
            face.uvRotation = 10.0f * f;
            face.material = materials.empty() ? nullptr : materials[k % materials.size()];
        }
    }

    struct Mapping
    {
        GX::Material* material;
        glm::vec2 scale, offset;
        float rotation;
        bool operator==(const Mapping& o) const
        {
            return material == o.material && scale == o.scale && offset == o.offset && rotation == o.rotation;
        }
    };
    std::vector<Mapping> mappingOf(const GX::CSGBrush* brush)
    {
        std::vector<Mapping> list;
        for (const Face& f : brush->faces)
            list.push_back({f.material, f.uvScale, f.uvOffset, f.uvRotation});
        return list;
    }

    class CSGBrushInspector : public TestSupport::InspectorTest
    {
    protected:
        void SetUp() override
        {
            TestSupport::InspectorTest::SetUp();
            GX::MainWindow::editorIconRoot = std::string(NORVA_TEST_BIN_DIR) + "/";
            red = material("Mats/Red.material");
            blue = material("Mats/Blue.material");
            green = material("Mats/Green.material");
        }
        void TearDown() override
        {
            GX::MainWindow::editorIconRoot.clear();
            TestSupport::InspectorTest::TearDown();
            GX::CSGManager::getSingleton().clear();
        }

        GX::Material* material(const std::string& name)
        {
            GX::Material* m = GX::Material::create(assets, name);
            m->load();  // registered under the assets folder and the name
            m->save();
            return m;
        }
        // A brush of that type on a new object under the model (made on first use).
        GX::CSGBrush* brush(const std::string& name, GX::CSGBrush::Type type, int segments = 16)
        {
            if (!model)
            {
                GX::GameObject* root = GX::Engine::getSingleton()->createGameObject();
                root->setName("Model");
                model = new GX::CSGModel();
                root->addComponent(model);
            }
            GX::CSGBrush* b = withComponent<GX::CSGBrush>(name);
            b->getGameObject()->getTransform()->setParent(model->getGameObject()->getTransform());
            b->segments = segments;
            b->setBrushType(int(type));
            return b;
        }
        GX::CSGBrushEditor* showBrushes(const std::vector<GX::CSGBrush*>& brushes)
        {
            return inspect<GX::CSGBrushEditor>(brushes);
        }
        GX::CSGBrushEditor* editor() const { return static_cast<GX::CSGBrushEditor*>(current()); }

        // Runs the row's drop as a drop of that asset-browser file does (null: Delete on the row).
        void dropOn(const std::string& path, const std::string& file)
        {
            auto* slot = row<GX::PropAsset>(path);
            ASSERT_NE(slot, nullptr) << path;
            if (file.empty())
            {
                slot->onDelete(slot);
            }
            else
            {
                GX::TreeView files;
                GX::TreeNode* parent = files.root;
                std::string rest = file;
                for (std::size_t cut; (cut = rest.find('/')) != std::string::npos; rest = rest.substr(cut + 1))
                {
                    auto* folder = new GX::TreeNode(&files);
                    folder->name = rest.substr(0, cut);
                    parent->addChild(folder);
                    parent = folder;
                }
                auto* node = new GX::TreeNode(&files);
                node->name = rest;
                node->format = "material";
                parent->addChild(node);
                slot->onDrop(slot, node);
            }
            frame();  // the deferred refresh
            frame();  // the rows rebuilt
        }
        void setVector2(const std::string& path, const glm::vec2& value)
        {
            auto* r = row<GX::PropVector2>(path);
            ASSERT_NE(r, nullptr) << path;
            r->onChange(r, value);
            frame();
        }
        // The deferred actions one call of the change queues (before the frame runs them).
        std::size_t queuedBy(const std::function<void()>& change)
        {
            const std::size_t before = GX::MainWindow::deferredActionCount();
            change();
            const std::size_t queued = GX::MainWindow::deferredActionCount() - before;
            frame();
            return queued;
        }

        GX::CSGModel* model = nullptr;
        GX::Material *red = nullptr, *blue = nullptr, *green = nullptr;
    };

    const std::vector<std::string> cubeRows = {"Type", "Operation", "Cast shadows", "Brush", "Faces"};
}

TEST_F(CSGBrushInspector, RowsFollowTheFirstBrushesType)
{
    struct Case
    {
        GX::CSGBrush::Type type;
        std::vector<std::string> rows;
        std::vector<std::string> brushRows;
        std::vector<std::string> faces;
    };
    const Case cases[] = {
        {GX::CSGBrush::Type::Cube, cubeRows, {"Material", "UV Scale", "UV Offset", "UV Rotation"},
         {"Face 0", "Face 1", "Face 2", "Face 3", "Face 4", "Face 5"}},
        {GX::CSGBrush::Type::Sphere, {"Type", "Operation", "Cast shadows", "Segments", "Stacks", "Brush"},
         {"Material", "UV Scale", "UV Offset", "UV Rotation", "Smooth normals"}, {}},
        {GX::CSGBrush::Type::Cone, {"Type", "Operation", "Cast shadows", "Segments", "Brush"},
         {"Material", "UV Scale", "UV Offset", "UV Rotation", "Smooth normals"}, {}},
        {GX::CSGBrush::Type::Cylinder, {"Type", "Operation", "Cast shadows", "Segments", "Brush", "Faces"},
         {"Material", "UV Scale", "UV Offset", "UV Rotation", "Smooth normals"},
         {"Top material", "Bottom material", "Main material"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        GX::CSGBrush* b = brush("B" + std::to_string(int(c.type)), c.type, 12);
        markFaces(b, 1.0f, {red, blue, green});
        b->operation = 1;
        b->castShadows = false;
        showBrushes({b});
        EXPECT_EQ(current()->name, "CSGBrushEditor");
        EXPECT_EQ(labels(), c.rows);
        std::vector<std::string> brushRows;
        for (GX::TreeNode* n : row("Brush")->children)
            brushRows.push_back(n->name);
        EXPECT_EQ(brushRows, c.brushRows);
        EXPECT_EQ(row<GX::PropComboBox>("Type")->currentIndex, int(c.type));
        EXPECT_EQ(row<GX::PropComboBox>("Operation")->currentIndex, 1);
        EXPECT_FALSE(row<GX::PropBool>("Cast shadows")->value);
        if (c.type != GX::CSGBrush::Type::Cube)
            EXPECT_EQ(row<GX::PropInt>("Segments")->value, 12);
        auto* master = row<GX::PropAsset>("Brush/Material");
        EXPECT_EQ(master->asset, red) << "face 0's";
        EXPECT_NE(master->slotIcon, nullptr);
        EXPECT_EQ(master->supportedFormats.list(), std::vector<std::string>{"material"});
        EXPECT_EQ(row<GX::PropVector2>("Brush/UV Scale")->value, glm::vec2(2.0f, 3.0f));
        EXPECT_EQ(row<GX::PropVector2>("Brush/UV Offset")->value, glm::vec2(-1.0f, 0.5f));
        EXPECT_FLOAT_EQ(row<GX::PropFloat>("Brush/UV Rotation")->value, 10.0f);

        std::vector<std::string> faces;
        if (row("Faces"))
            for (GX::TreeNode* n : row("Faces")->children)
                faces.push_back(n->name);
        EXPECT_EQ(faces, c.faces);
        EXPECT_EQ(editor()->faceProps.size(), c.type == GX::CSGBrush::Type::Cube ? 6u : 0u);
        EXPECT_EQ(editor()->facesProperty, row("Faces"));
    }
    // A cube's face groups show their own face; a cylinder's slots the first face of each part.
    GX::CSGBrush* cube = brush("Cube", GX::CSGBrush::Type::Cube);
    markFaces(cube, 0.0f, {red, blue, green});
    showBrushes({cube});
    EXPECT_EQ(row<GX::PropAsset>("Faces/Face 4/Material")->asset, blue);
    EXPECT_EQ(row<GX::PropVector2>("Faces/Face 4/UV Offset")->value, glm::vec2(-4.0f, 2.0f));
    EXPECT_NE(row<GX::PropAsset>("Faces/Face 4/Material")->slotIcon, nullptr);
    GX::CSGBrush* cylinder = brush("Cylinder", GX::CSGBrush::Type::Cylinder, 4);
    for (std::size_t k = 0; k < cylinder->faces.size(); ++k)
        cylinder->faces[k].material = k < 4 ? red : k < 8 ? green : blue;
    showBrushes({cylinder});
    EXPECT_EQ(row<GX::PropAsset>("Faces/Top material")->asset, red);
    EXPECT_EQ(row<GX::PropAsset>("Faces/Main material")->asset, green);
    EXPECT_EQ(row<GX::PropAsset>("Faces/Bottom material")->asset, blue);
}

TEST_F(CSGBrushInspector, CubeToSphereRebuildsRowsAndIconAndUndoGivesEveryFaceBack)
{
    GX::CSGBrush* a = brush("A", GX::CSGBrush::Type::Cube);
    GX::CSGBrush* b = brush("B", GX::CSGBrush::Type::Cube);
    markFaces(a, 0.0f, {red, nullptr, blue});
    markFaces(b, 20.0f, {green});
    const auto facesA = mappingOf(a), facesB = mappingOf(b);
    GX::CSGManager::getSingleton().rebuild(model, false);
    const std::size_t cubeTriangles = triangleCount(model);
    GX::hierarchyWindow->refreshHierarchy();
    GX::TreeNode* node = GX::hierarchyWindow->treeView->getNodeByAlias(a->getGameObject()->getUniqueName());
    ASSERT_NE(node, nullptr);
    GX::Texture* cubeIcon = node->icon;
    ASSERT_NE(cubeIcon, nullptr);
    showBrushes({a, b});

    pick(row<GX::PropComboBox>("Type"), 1);
    EXPECT_EQ(undoName(), "Change CSG brush type");
    EXPECT_EQ(a->brushType, 1);
    EXPECT_EQ(b->brushType, 1);
    EXPECT_GT(a->faces.size(), 6u) << "a sphere's faces";
    frame();
    EXPECT_EQ(labels(), (std::vector<std::string>{"Type", "Operation", "Cast shadows", "Segments", "Stacks", "Brush"}));
    EXPECT_NE(row("Brush/Smooth normals"), nullptr);
    EXPECT_EQ(editor()->facesProperty, nullptr);
    EXPECT_TRUE(editor()->faceProps.empty());
    EXPECT_NE(node->icon, cubeIcon) << "the sphere's icon";
    EXPECT_EQ(node->icon, GX::hierarchyWindow->getObjectIcon(a->getGameObject()));
    EXPECT_NE(triangleCount(model), cubeTriangles) << "the model rebuilt after the frame";

    undo();
    EXPECT_EQ(a->brushType, 0);
    EXPECT_EQ(mappingOf(a), facesA) << "each face's material, scale, offset and rotation";
    EXPECT_EQ(mappingOf(b), facesB);
    EXPECT_EQ(node->icon, cubeIcon);
    frame();
    EXPECT_EQ(labels(), cubeRows);
    EXPECT_EQ(triangleCount(model), cubeTriangles);
    redo();
    EXPECT_EQ(b->brushType, 1);
    EXPECT_EQ(b->faces.front().material, green) << "the round shapes keep face 0's material";
    EXPECT_NE(node->icon, cubeIcon);
}

TEST_F(CSGBrushInspector, EveryChangeQueuesOneDeferredAction)
{
    GX::CSGBrush* a = brush("A", GX::CSGBrush::Type::Cube);
    GX::CSGBrush* c = brush("C", GX::CSGBrush::Type::Cylinder, 4);
    showBrushes({a});
    auto* typeRow = row<GX::PropComboBox>("Type");
    EXPECT_EQ(queuedBy([&] { typeRow->onChange(typeRow, 0); }), 1u);
    auto* op = row<GX::PropComboBox>("Operation");
    EXPECT_EQ(queuedBy([&] { op->onChange(op, 1); }), 1u);
    EXPECT_EQ(undoName(), "Change CSG brush operation");
    EXPECT_EQ(a->operation, 1);
    auto* shadows = row<GX::PropBool>("Cast shadows");
    EXPECT_EQ(queuedBy([&] { shadows->onChange(shadows, false); }), 1u);
    EXPECT_EQ(undoName(), "Change CSG brush cast shadows");
    EXPECT_FALSE(a->castShadows);
    auto* scale = row<GX::PropVector2>("Brush/UV Scale");
    EXPECT_EQ(queuedBy([&] { scale->onChange(scale, glm::vec2(3.0f)); }), 1u);
    auto* rotation = row<GX::PropFloat>("Brush/UV Rotation");
    EXPECT_EQ(queuedBy([&] { rotation->onChange(rotation, 45.0f); }), 1u);
    EXPECT_EQ(undoName(), "Change CSG brush UV coords rotation");
    auto* faceRotation = row<GX::PropFloat>("Faces/Face 1/UV Rotation");
    EXPECT_EQ(queuedBy([&] { faceRotation->onChange(faceRotation, 5.0f); }), 1u);
    EXPECT_EQ(undoName(), "Change CSG brush face UV coords rotation");
    EXPECT_FLOAT_EQ(a->faces[1].uvRotation, 5.0f);
    EXPECT_FLOAT_EQ(a->faces[2].uvRotation, 45.0f);
    auto* slot = row<GX::PropAsset>("Faces/Face 2/Material");
    EXPECT_EQ(queuedBy([&] { slot->onDelete(slot); }), 1u);
    showBrushes({c});
    auto* segments = row<GX::PropInt>("Segments");
    EXPECT_EQ(queuedBy([&] { segments->onChange(segments, 5); }), 1u);
    auto* smooth = row<GX::PropBool>("Brush/Smooth normals");
    EXPECT_EQ(queuedBy([&] { smooth->onChange(smooth, false); }), 1u);
    EXPECT_EQ(undoName(), "Change CSG brush smooth normals");
    for (const Face& f : c->faces)
        EXPECT_FALSE(f.smoothNormals);
    auto* top = row<GX::PropAsset>("Faces/Top material");
    EXPECT_EQ(queuedBy([&] { top->onDelete(top); }), 1u);

    // Undo and redo queue one action each as well.
    for (int i = 0; i < 3; ++i)
    {
        const std::size_t before = GX::MainWindow::deferredActionCount();
        GX::Undo::undo();
        EXPECT_EQ(GX::MainWindow::deferredActionCount(), before + 1);
        frame();
    }
    EXPECT_EQ(c->segments, 4);
    EXPECT_TRUE(c->faces.front().smoothNormals);
    const std::size_t before = GX::MainWindow::deferredActionCount();
    GX::Undo::redo();
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), before + 1);
    frame();
    EXPECT_EQ(c->segments, 5);
}

TEST_F(CSGBrushInspector, SegmentCountsOutside3To64ChangeNothingButRecordAStep)
{
    GX::CSGBrush* c = brush("C", GX::CSGBrush::Type::Cylinder, 16);
    markFaces(c, 0.0f, {red, blue});
    c->faces[0].material = nullptr;  // the round builders give every new face face 0's material
    const auto faces = mappingOf(c);
    showBrushes({c});
    for (const char* typed : {"2", "65"})
    {
        SCOPED_TRACE(typed);
        const std::size_t steps = GX::Undo::records.size();
        typeInto(row("Segments"), typed);
        EXPECT_EQ(GX::Undo::records.size(), steps + 1);
        EXPECT_EQ(undoName(), "Change CSG brush segments count");
        EXPECT_EQ(c->segments, 16);
        EXPECT_EQ(mappingOf(c), faces) << "untouched";
        EXPECT_EQ(row<GX::PropInt>("Segments")->value, 16) << "the real count shown again";
    }
    typeInto(row("Segments"), "24");
    EXPECT_EQ(c->segments, 24);
    ASSERT_EQ(c->faces.size(), 72u);
    for (const Face& f : c->faces)
    {
        EXPECT_EQ(f.material, nullptr) << "the faces' materials reset";
        EXPECT_EQ(f.uvScale, glm::vec2(1.0f));
    }
    undo();
    EXPECT_EQ(c->segments, 16);
    EXPECT_EQ(mappingOf(c), faces) << "16 segments with their materials";
    undo();  // the refused 65
    EXPECT_EQ(mappingOf(c), faces);
    redo();
    redo();
    EXPECT_EQ(c->segments, 24);

    GX::CSGBrush* s = brush("S", GX::CSGBrush::Type::Sphere, 8);
    showBrushes({s});
    typeInto(row("Stacks"), "1");
    EXPECT_EQ(undoName(), "Change CSG brush stacks count");
    EXPECT_EQ(s->stacks, 16);
    typeInto(row("Stacks"), "4");
    EXPECT_EQ(s->stacks, 4);
    EXPECT_EQ(s->faces.size(), 8u * 4u) << "8 segments, 4 stacks";
    undo();
    EXPECT_EQ(s->stacks, 16);
}

TEST_F(CSGBrushInspector, TopMaterialOfACylinderSetsItsTopFacesOnly)
{
    GX::CSGBrush* c = brush("C", GX::CSGBrush::Type::Cylinder, 16);
    GX::CSGBrush* cube = brush("Cube", GX::CSGBrush::Type::Cube);
    markFaces(c, 0.0f, {blue});
    markFaces(cube, 0.0f, {green});
    showBrushes({c, cube});
    dropOn("Faces/Top material", "Mats/Red.material");
    EXPECT_EQ(undoName(), "Change CSG brush material");
    for (std::size_t k = 0; k < c->faces.size(); ++k)
        EXPECT_EQ(c->faces[k].material, k < 16 ? red : blue) << k;
    for (const Face& f : cube->faces)
        EXPECT_EQ(f.material, red) << "the cube's six faces lie in the range";
    EXPECT_EQ(row<GX::PropAsset>("Faces/Top material")->asset, red) << "shown after the frame";

    dropOn("Faces/Bottom material", "Mats/Green.material");
    for (std::size_t k = 0; k < c->faces.size(); ++k)
        EXPECT_EQ(c->faces[k].material, k < 16 ? red : k < 32 ? blue : green) << k;
    EXPECT_EQ(cube->faces[5].material, red) << "beyond the cube's faces";

    undo();
    for (std::size_t k = 32; k < c->faces.size(); ++k)
        EXPECT_EQ(c->faces[k].material, blue);
    undo();
    for (const Face& f : c->faces)
        EXPECT_EQ(f.material, blue);
    for (const Face& f : cube->faces)
        EXPECT_EQ(f.material, green);
    redo();
    EXPECT_EQ(c->faces[15].material, red);
    EXPECT_EQ(c->faces[16].material, blue);
}

TEST_F(CSGBrushInspector, MasterValuesGoToEveryFaceOfEveryBrushAndUndoGivesEachFaceItsOwn)
{
    GX::CSGBrush* a = brush("A", GX::CSGBrush::Type::Cube);
    GX::CSGBrush* b = brush("B", GX::CSGBrush::Type::Cone, 5);
    markFaces(a, 0.0f, {red, blue});
    markFaces(b, 10.0f, {green, nullptr});
    const auto facesA = mappingOf(a), facesB = mappingOf(b);
    showBrushes({a, b});

    setVector2("Brush/UV Scale", glm::vec2(4.0f, 0.25f));
    EXPECT_EQ(undoName(), "Change CSG brush UV coords scale");
    for (const GX::CSGBrush* brush : {a, b})
        for (const Face& f : brush->faces)
            EXPECT_EQ(f.uvScale, glm::vec2(4.0f, 0.25f));
    EXPECT_EQ(row<GX::PropVector2>("Faces/Face 3/UV Scale")->value, glm::vec2(4.0f, 0.25f)) << "faces rebuilt";
    setVector2("Brush/UV Offset", glm::vec2(0.5f, -0.5f));
    EXPECT_EQ(undoName(), "Change CSG brush UV coords offset");
    EXPECT_EQ(b->faces.back().uvOffset, glm::vec2(0.5f, -0.5f));

    undo();
    undo();
    EXPECT_EQ(mappingOf(a), facesA);
    EXPECT_EQ(mappingOf(b), facesB);
    EXPECT_EQ(row<GX::PropVector2>("Faces/Face 3/UV Scale")->value, facesA[3].scale);
    redo();
    for (const Face& f : b->faces)
        EXPECT_EQ(f.uvScale, glm::vec2(4.0f, 0.25f));

    // Delete on the master material clears every face; undo gives each its own.
    dropOn("Brush/Material", "");
    EXPECT_EQ(undoName(), "Change CSG brush material");
    for (const GX::CSGBrush* brush : {a, b})
        for (const Face& f : brush->faces)
            EXPECT_EQ(f.material, nullptr);
    EXPECT_EQ(row<GX::PropAsset>("Brush/Material")->asset, nullptr);
    undo();
    for (std::size_t k = 0; k < a->faces.size(); ++k)
        EXPECT_EQ(a->faces[k].material, facesA[k].material);
    for (std::size_t k = 0; k < b->faces.size(); ++k)
        EXPECT_EQ(b->faces[k].material, facesB[k].material);
    dropOn("Brush/Material", "Mats/Blue.material");
    for (const Face& f : b->faces)
        EXPECT_EQ(f.material, blue);
    undo();
    redo();
    for (const Face& f : a->faces)
        EXPECT_EQ(f.material, blue) << "redo loads the material again";
}

TEST_F(CSGBrushInspector, AFaceRowChangesThatFaceOfEveryBrushAndAMissingFaceRecordsTheDefault)
{
    GX::CSGBrush* cube = brush("Cube", GX::CSGBrush::Type::Cube);
    GX::CSGBrush* sphere = brush("Sphere", GX::CSGBrush::Type::Sphere, 8);
    GX::CSGBrush* few = withComponent<GX::CSGBrush>("Few");  // under no model: it is not a closed solid
    markFaces(cube, 0.0f, {red});
    markFaces(sphere, 30.0f, {blue});
    few->faces.resize(2);  // a brush of two faces, as a damaged file may give
    markFaces(few, 50.0f, {green});
    const auto faces = mappingOf(few);
    const Mapping sphere3 = mappingOf(sphere)[3];
    showBrushes({cube, sphere, few});

    setVector2("Faces/Face 3/UV Offset", glm::vec2(7.0f, 8.0f));
    EXPECT_EQ(undoName(), "Change CSG brush face UV coords offset");
    EXPECT_EQ(cube->faces[3].uvOffset, glm::vec2(7.0f, 8.0f));
    EXPECT_EQ(sphere->faces[3].uvOffset, glm::vec2(7.0f, 8.0f));
    EXPECT_EQ(cube->faces[2].uvOffset, glm::vec2(-2.0f, 1.0f)) << "face 3 only";
    EXPECT_EQ(mappingOf(few), faces) << "the missing face stays missing";
    const GX::UndoData& step = *GX::Undo::records.back();
    EXPECT_EQ(step.vec2Data[0].at(static_cast<GX::Component*>(few)), glm::vec2(0.0f)) << "the default offset";
    EXPECT_EQ(step.intData[0].at(nullptr), 3);

    setVector2("Faces/Face 3/UV Scale", glm::vec2(0.5f));
    EXPECT_EQ(GX::Undo::records.back()->vec2Data[0].at(static_cast<GX::Component*>(few)), glm::vec2(1.0f));
    auto* rotation = row<GX::PropFloat>("Faces/Face 3/UV Rotation");
    rotation->onChange(rotation, 90.0f);
    frame();
    EXPECT_FLOAT_EQ(sphere->faces[3].uvRotation, 90.0f);
    dropOn("Faces/Face 3/Material", "Mats/Green.material");
    EXPECT_EQ(undoName(), "Change CSG brush material");
    EXPECT_EQ(cube->faces[3].material, green);
    EXPECT_EQ(sphere->faces[3].material, green);
    EXPECT_EQ(sphere->faces[4].material, blue);
    const GX::UndoData& drop = *GX::Undo::records.back();
    EXPECT_EQ(drop.stringData[0].at(static_cast<GX::Component*>(sphere)), "Mats/Blue.material");
    EXPECT_EQ(drop.stringData[0].at(static_cast<GX::Component*>(few)), "") << "no face: no material";
    EXPECT_EQ(drop.stringData[3].at(static_cast<GX::Component*>(few)), assets);

    for (int i = 0; i < 4; ++i)
        undo();
    EXPECT_EQ(mappingOf(sphere)[3], sphere3);
    EXPECT_EQ(mappingOf(few), faces);
    EXPECT_EQ(cube->faces[3].material, red);
    redo();
    EXPECT_EQ(sphere->faces[3].uvOffset, glm::vec2(7.0f, 8.0f));
    EXPECT_EQ(mappingOf(few), faces);
}

TEST_F(CSGBrushInspector, AFacesRebuildQueuedBeforeTheInspectorWentRebuildsTheModelsOnly)
{
    GX::CSGBrush* a = brush("A", GX::CSGBrush::Type::Cube);
    GX::CSGManager::getSingleton().rebuild(model, false);
    const std::size_t before = triangleCount(model);
    showBrushes({a});
    auto* scale = row<GX::PropVector2>("Brush/UV Scale");
    scale->onChange(scale, glm::vec2(2.0f));
    a->getGameObject()->getTransform()->setScale(glm::vec3(2.0f, 1.0f, 1.0f));
    a->updateBounds();
    // The panel drops the inspector before the frame's deferred actions run.
    window->inspectorWindow->editor.reset();
    ui->frame([] {});
    ASSERT_NE(GX::CSGManager::getSingleton().findGeometry(model), nullptr);
    EXPECT_EQ(triangleCount(model), before);
    const GX::CSGGeometry* geometry = GX::CSGManager::getSingleton().findGeometry(model);
    float maxX = -1e9f;
    for (const auto* sub : geometry->subMeshes)
        for (const auto& v : sub->vertices)
            maxX = std::max(maxX, v.position.x);
    EXPECT_FLOAT_EQ(maxX, 2.0f) << "the model was rebuilt with the scaled brush";
}

TEST_F(CSGBrushInspector, BrushEditsSurviveSavingAndReopening)
{
    GX::CSGBrush* c = brush("Cylinder", GX::CSGBrush::Type::Cube);
    showBrushes({c});
    pick(row<GX::PropComboBox>("Type"), 3);
    frame();
    typeInto(row("Segments"), "6");
    dropOn("Faces/Main material", "Mats/Red.material");
    setVector2("Brush/UV Offset", glm::vec2(0.25f, 0.75f));
    pick(row<GX::PropComboBox>("Operation"), 1);
    undo();
    redo();

    GX::CSGBrush* reopened = saveAndReopen<GX::CSGBrush>("Cylinder", "CSGBrush");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->brushType, 3);
    EXPECT_EQ(reopened->segments, 6);
    EXPECT_EQ(reopened->operation, 1);
    ASSERT_EQ(reopened->faces.size(), 18u);
    for (std::size_t k = 0; k < 18; ++k)
    {
        ASSERT_EQ(reopened->faces[k].material != nullptr, k >= 6 && k < 12) << k;
        if (reopened->faces[k].material)
            EXPECT_EQ(reopened->faces[k].material->getName(), "Mats/Red.material");
        EXPECT_EQ(reopened->faces[k].uvOffset, glm::vec2(0.25f, 0.75f));
    }
}
