// The decal renderer inspector (its material slot over several decals and the
// embedded material inspector), the cubemap inspector (face steps that rewrite
// the ".cubemap" file, also undone after the inspector went, and the preview's
// drag) and the CSG model inspector without rows.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "Assets/Cubemap.h"
#include "CSG/CSGBrush.h"
#include "Effects/DecalRenderer.h"
#include "Inspectors/CubemapEditor.h"
#include "Inspectors/DecalRendererEditor.h"
#include "MaterialInspectorSupport.h"
#include "Renderer/RenderTexture.h"

namespace fs = std::filesystem;
using materialtest::bytesOf;
using materialtest::MaterialInspector;

namespace
{
    // Adds two helpers to the material inspector fixture: one puts decals with a chosen material
    // in place, the other reads back which embedded inspectors the tree shows. A test can then
    // compare the components with the rows.
    class DecalInspector : public MaterialInspector
    {
    protected:
        GX::DecalRenderer* decal(const std::string& name, GX::Material* material)
        {
            auto* d = withComponent<GX::DecalRenderer>(name);
            d->material = material;
            return d;
        }
        // Collects the names of the embedded material inspectors by looking at the direct children
        // of the tree's root, without going deeper. It reads the tree as it is now, so after an
        // edit a frame has to pass before the list follows.
        std::vector<std::string> hosts() const
        {
            std::vector<std::string> list;
            for (GX::TreeNode* node : current()->treeView->root->children)
                if (node->typeName == "PropEditorHost")
                    list.push_back(node->name);
            return list;
        }
    };

    // A 4 x 4 PNG of one colour at the path below the assets folder.
    void writeImage(const std::string& assets, const std::string& path, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        // Sixteen pixels of four bytes each give the 64 bytes that a 4 x 4 RGBA image needs.
        NorvaEditorTest::Image image;
        image.width = image.height = 4;
        for (int i = 0; i < 16; ++i)
            image.rgba.insert(image.rgba.end(), {r, g, b, 255});
        fs::create_directories((fs::path(assets) / path).parent_path());
        // The path is appended as plain text, so `assets` has to end with a separator. A failed
        // assertion leaves this helper alone; the caller goes on to its next line.
        ASSERT_TRUE(image.savePng(assets + path));
    }

    // Starts from a cubemap already saved to disk with just the red face 1 set. That leaves one
    // face to clear and empty ones to fill, and gives the file a first state to compare bytes
    // with.
    class CubemapInspector : public MaterialInspector
    {
    protected:
        void SetUp() override
        {
            MaterialInspector::SetUp();
            writeImage(assets, "Sky/Red.png", 255, 0, 0);
            writeImage(assets, "Sky/Blue.png", 0, 0, 255);
            cubemap = GX::Cubemap::create(assets, "Sky/Sky.cubemap");
            ASSERT_NE(cubemap, nullptr);
            cubemap->setFace(1, GX::Texture::load(assets, "Sky/Red.png"));
            cubemap->updateCubemap();
            // Saving here makes the file exist before an inspector opens, so the bytes read first
            // in each undo check are those of the red face alone.
            ASSERT_TRUE(cubemap->save());
        }
        // Opens an inspector on the fixture's cubemap and wraps its preview callback, so that
        // drawing the preview also records where it lies on the screen. `area` has no useful value
        // until a frame has drawn the preview.
        GX::CubemapEditor* showCubemap()
        {
            auto* editor = new GX::CubemapEditor();
            editor->init(cubemap);
            editor->setPreviewFunction([this, editor] {
                const ImVec2 at = ImGui::GetWindowPos();
                const ImVec2 size = ImGui::GetWindowSize();
                // The rectangle holds two corners, not a corner and a size: a window at (10, 20)
                // of 100 x 50 is stored as 10, 20, 110, 70.
                area = {at.x, at.y, at.x + size.x, at.y + size.y};
                editor->onUpdatePreview();
            });
            return show(editor);
        }
        fs::path file() const { return fs::path(assets) / "Sky/Sky.cubemap"; }

        GX::Cubemap* cubemap = nullptr;
        NorvaEditorTest::Rect area;
    };
}

// The two decals begin with different materials, so an undo that put one value back on both would
// be caught.
TEST_F(DecalInspector, ADropOnTwoDecalsIsOneStepAndUndoGivesEachItsOwnMaterial)
{
    GX::Material* a = makeMaterial("Mats/A.material");
    GX::Material* b = makeMaterial("Mats/B.material");
    GX::Material* c = makeMaterial("Mats/C.material");
    GX::DecalRenderer* first = decal("First", a);
    GX::DecalRenderer* second = decal("Second", b);
    inspect<GX::DecalRendererEditor>(std::vector<GX::DecalRenderer*>{first, second});
    // With mixed materials the embedded inspector is that of the first decal, A.
    EXPECT_EQ(labels(), (std::vector<std::string>{"Material", "A.material"}));
    const std::size_t steps = GX::Undo::records.size();
    auto* slot = row<GX::PropAsset>("Material");
    slot->onDrop(slot, assetNode("Mats/C.material"));
    frame();
    EXPECT_EQ(GX::Undo::records.size(), steps + 1);
    EXPECT_EQ(undoName(), "Change decal material");
    EXPECT_EQ(first->material, c);
    EXPECT_EQ(second->material, c);
    EXPECT_EQ(hosts(), std::vector<std::string>{"C.material"}) << "the embedded inspector follows after the frame";
    const GX::UndoData& step = *GX::Undo::records.back();
    ASSERT_EQ(step.pointerData.size(), 2u);
    // Entry 0 holds the old materials, keyed by component. The keys are base class pointers, hence
    // the cast. For the second decal it holds B, the value undo gives back below.
    EXPECT_EQ(step.pointerData[0].at(static_cast<GX::Component*>(second)), static_cast<void*>(b));
    undo();
    EXPECT_EQ(first->material, a);
    EXPECT_EQ(second->material, b);
    redo();
    EXPECT_EQ(second->material, c);
}

TEST_F(DecalInspector, DeleteRemovesTheMaterialAndItsInspectorAfterTheFrameAndUndoBringsBoth)
{
    GX::Material* a = makeMaterial("Mats/A.material");
    GX::DecalRenderer* d = decal("Decal", a);
    inspect<GX::DecalRendererEditor>(std::vector<GX::DecalRenderer*>{d});
    // The Delete key acts on the selected row, so the slot has to be selected first; rows are
    // selected by alias.
    current()->treeView->selectNodes({row("Material")->alias}, false);
    ui->pressKey(SDL_SCANCODE_DELETE, draw());
    frame();
    EXPECT_EQ(undoName(), "Remove decal material");
    EXPECT_EQ(d->material, nullptr);
    EXPECT_EQ(labels(), std::vector<std::string>{"Material"});
    undo();
    EXPECT_EQ(d->material, a);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Material", "A.material"}));
}

TEST_F(DecalInspector, ABuiltInMaterialShowsOnlyTheSlotAndAnUnloadableDropEmptiesEveryDecal)
{
    // The second argument places the material under the engine's built-in resources instead of the
    // project's assets. That location is what keeps the embedded inspector away.
    GX::Material* builtin = makeMaterial("Mats/Decal.material", GX::Engine::getSingleton()->builtinResourcesPath);
    GX::DecalRenderer* d = decal("Decal", builtin);
    inspect<GX::DecalRendererEditor>(std::vector<GX::DecalRenderer*>{d});
    EXPECT_EQ(labels(), std::vector<std::string>{"Material"});

    fs::create_directories(fs::path(assets) / "Mats");
    // The file has to exist while its tree node is looked up, and is removed before the drop. The
    // node then names a material that can no longer be loaded.
    std::ofstream(fs::path(assets) / "Mats/Gone.material") << "";
    GX::TreeNode* node = assetNode("Mats/Gone.material");
    ASSERT_NE(node, nullptr);
    fs::remove(fs::path(assets) / "Mats/Gone.material");
    auto* slot = row<GX::PropAsset>("Material");
    slot->onDrop(slot, node);
    // A failed load clears the slot instead of keeping the old material, so the recorded step is
    // what brings the built-in one back.
    EXPECT_EQ(d->material, nullptr);
    EXPECT_EQ(undoName(), "Change decal material") << "recorded all the same";
    undo();
    EXPECT_EQ(d->material, builtin);
}

TEST_F(DecalInspector, ACSGModelHasNoRowsAndRecordsNothing)
{
    auto* model = withComponent<GX::CSGModel>("Model");
    // Counted before the editor is made, so a record added by its init, its showing or its first
    // frame would be noticed.
    const std::size_t steps = GX::Undo::records.size();
    GX::ComponentEditor* editor = GX::newCSGModelEditor();
    editor->init({model});
    show(editor);
    frame();
    EXPECT_EQ(editor->name, "CSGModelEditor");
    EXPECT_TRUE(labels().empty());
    EXPECT_EQ(GX::Undo::records.size(), steps);
}

TEST_F(CubemapInspector, ADropOnTopSetsFaceThreeRewritesTheFileAndUndoRestoresIt)
{
    showCubemap();
    // The rows stand in the order of the face indices: Left is 0, Right 1, Bottom 2, Top 3, Back 4
    // and Front 5. So the red face 1 is looked up under "Right (+X)" and a drop on "Top (+Y)"
    // lands in faces[3].
    EXPECT_EQ(labels(), (std::vector<std::string>{"Left (-X)", "Right (+X)", "Bottom (-Y)", "Top (+Y)", "Back (-Z)",
                                                  "Front (+Z)"}));
    EXPECT_EQ(row<GX::PropSampler>("Right (+X)")->texture, cubemap->faces[1]);
    const std::string before = bytesOf(file());
    auto* top = row<GX::PropSampler>("Top (+Y)");
    top->onDrop(top, assetNode("Sky/Blue.png"));
    ASSERT_NE(cubemap->faces[3], nullptr);
    EXPECT_EQ(cubemap->faces[3]->getName(), "Sky/Blue.png");
    EXPECT_EQ(top->texture, cubemap->faces[3]);
    EXPECT_EQ(undoName(), "Change cubemap texture");
    // The step names the cubemap by its path and the face by its number, under null keys, so it
    // holds without the inspector's rows. Setting a face stores six strings, while clearing one
    // stores four.
    const GX::UndoData& step = *GX::Undo::records.back();
    ASSERT_EQ(step.stringData.size(), 6u);
    EXPECT_EQ(step.stringData[1].at(nullptr), "Sky/Sky.cubemap");
    EXPECT_EQ(step.intData[0].at(nullptr), 3);
    const std::string edited = bytesOf(file());
    EXPECT_NE(edited, before);

    undo();
    EXPECT_EQ(cubemap->faces[3], nullptr);
    // Undo and redo save the file as well, and the result has to match byte for byte, not merely
    // hold the same faces.
    EXPECT_EQ(bytesOf(file()), before);
    redo();
    EXPECT_EQ(bytesOf(file()), edited);

    // The file reads back with the face.
    window->inspectorWindow->editor.reset();
    // Dropping the loaded assets makes the next load read from disk. The inspector is closed first
    // because it shows the cubemap, and the fixture's `cubemap` pointer is not used after this
    // point.
    GX::Asset::unloadAll();
    GX::Cubemap* reread = GX::Cubemap::load(assets, "Sky/Sky.cubemap");
    ASSERT_NE(reread, nullptr);
    ASSERT_NE(reread->faces[3], nullptr);
    EXPECT_EQ(reread->faces[3]->getName(), "Sky/Blue.png");
    EXPECT_EQ(reread->faces[2], nullptr);
}

TEST_F(CubemapInspector, UndoAfterTheInspectorClosedStillChangesAndSavesTheCubemap)
{
    showCubemap();
    const std::string before = bytesOf(file());
    auto* right = row<GX::PropSampler>("Right (+X)");
    current()->treeView->selectNodes({right->alias}, false);
    ui->pressKey(SDL_SCANCODE_DELETE, draw());
    EXPECT_EQ(undoName(), "Clear cubemap texture");
    EXPECT_EQ(cubemap->faces[1], nullptr);
    EXPECT_EQ(GX::Undo::records.back()->stringData.size(), 4u);
    // The inspector goes before undo runs, so the step has to find the cubemap, change it and save
    // it without any help from the editor that recorded it.
    window->inspectorWindow->editor.reset();
    undo();
    ASSERT_NE(cubemap->faces[1], nullptr);
    EXPECT_EQ(cubemap->faces[1]->getName(), "Sky/Red.png");
    EXPECT_EQ(bytesOf(file()), before);
    redo();
    EXPECT_EQ(cubemap->faces[1], nullptr);
}

TEST_F(CubemapInspector, ANinetyPixelDragBringsASideFaceToTheCentreAndReselectingStartsOver)
{
    GX::CubemapEditor* editor = showCubemap();
    frame();
    const glm::mat4 start = editor->model;
    EXPECT_EQ(start, glm::scale(glm::mat4(1.0f), glm::vec3(100.0f)));
    // The frame drawn above has filled `area`; before it the centre would not lie on the preview.
    const ImVec2 centre = area.center();
    ui->moveMouse(centre);
    frame();
    ui->pressButton();
    frame();
    // Nine moves of 10 pixels make the 90 pixel drag. Each gets its own frame, as the hover and
    // the press did, so the editor sees a held button and a run of small movements.
    for (int step = 1; step <= 9; ++step)
    {
        ui->moveMouse(ImVec2(centre.x + 10.0f * float(step), centre.y));
        frame();
    }
    ui->releaseButton();
    frame();
    // The view looks along +X: the cube's face there is the one whose local normal the turn brings onto +X.
    const glm::vec3 seen = glm::normalize(glm::vec3(glm::inverse(editor->model) * glm::vec4(1, 0, 0, 0)));
    EXPECT_NEAR(std::abs(seen.z), 1.0f, 1e-4f) << "a side face (-Z or +Z), no longer +X";
    EXPECT_NEAR(seen.x, 0.0f, 1e-4f);

    // A fresh editor on the same cubemap starts from the plain scale of 100, so the turn belongs
    // to the editor and is not kept with the asset.
    auto* again = new GX::CubemapEditor();
    again->init(cubemap);
    show(again);
    EXPECT_EQ(again->model, start);
}
