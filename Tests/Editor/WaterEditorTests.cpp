// The water inspector on the renderer layer's recording back end (reflection
// targets are made there): the size kept as typed, the reflection rows that
// follow the first water's flag, the water's own material edited in place
// without a file, and saved scenes.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Effects/Water.h"
#include "Inspectors/MaterialEditor.h"
#include "Inspectors/WaterEditor.h"
#include "InspectorTestSupport.h"
#include "Renderer/Renderer.h"

namespace
{
    // Runs the water inspector on two waters, Lake and Pond, and checks the edited values, the
    // undo steps, the row list and whether a reflection target exists. The renderer size, the
    // resource path and the shader compile hook are global, so the fixture saves them, sets its
    // own for the test and puts them back afterwards. Row callbacks write to the waters at once,
    // but rows that appear or disappear do so after a draw, so a test runs a frame before it reads
    // the labels.
    class WaterInspector : public TestSupport::InspectorTest
    {
    protected:
        void SetUp() override
        {
            InspectorTest::SetUp();
            savedWidth = GX::Renderer::width;
            savedHeight = GX::Renderer::height;
            GX::Renderer::width = 800;
            GX::Renderer::height = 600;
            GX::Engine* engine = GX::Engine::getSingleton();
            savedBuiltin = engine->builtinResourcesPath;
            engine->builtinResourcesPath = std::string(NORVA_TEST_SOURCE_DIR) + "/BuiltinResources/";
            savedCompile = GX::Material::compileShader;
            // The stand-in compiler: the program uses every parameter the shader declares.
            GX::Material::compileShader = [](GX::Shader* shader, const std::string& defines) {
                for (GX::Shader::Pass* pass : shader->passes)
                {
                    // A program is made once per set of defines; compiling the same set again must
                    // not add a second one to the pass.
                    bool have = false;
                    for (const auto& program : pass->programs)
                        have = have || program.defines == defines;
                    if (have)
                        continue;
                    GX::Shader::PassProgram program;
                    program.defines = defines;
                    for (const GX::Shader::Parameter& p : shader->parameters)
                    {
                        // Just the description of the parameter is copied: type, label, name,
                        // range and flags, but no value.
                        GX::ShaderParameter record;
                        record.type = p.type;
                        record.label = p.label;
                        record.uniformName = p.uniformName;
                        record.minimum = p.minimum;
                        record.maximum = p.maximum;
                        record.hidden = p.hidden;
                        record.isDefine = p.isDefine;
                        program.uniforms.push_back(record);
                    }
                    pass->programs.push_back(std::move(program));
                }
            };
        }
        void TearDown() override
        {
            // The base class shuts down first, while the test's compiler and paths are still in
            // force, and the globals are restored after it.
            InspectorTest::TearDown();
            GX::Renderer::width = savedWidth;
            GX::Renderer::height = savedHeight;
            GX::Material::compileShader = savedCompile;
            GX::Engine::getSingleton()->builtinResourcesPath = savedBuiltin;
        }
        GX::WaterEditor* showWaters(const std::vector<GX::Water*>& list) { return inspect<GX::WaterEditor>(list); }
        // Ctrl+click on the slider opens its text field; the text is typed and Enter ends the edit.
        void typeIntoSlider(const GX::TreeNode* node, const std::string& text)
        {
            ui->advanceTime(1.0f, draw());
            ui->holdCtrl(true);
            ui->click(valueColumn(node), draw());
            ui->holdCtrl(false);
            frame();
            // Ctrl+A selects the number already in the field, so the typed text replaces it
            // instead of being added to it.
            ui->holdCtrl(true);
            ui->keyDown(SDL_SCANCODE_A);
            // A frame passes while the key is down, so the interface sees the press before the
            // release.
            frame();
            ui->keyUp(SDL_SCANCODE_A);
            ui->holdCtrl(false);
            frame();
            ui->type(text, draw());
            ui->pressKey(SDL_SCANCODE_RETURN, draw());
            frame();
        }

        std::string savedBuiltin;
        std::int32_t savedWidth = 0, savedHeight = 0;
        std::function<void(GX::Shader*, const std::string&)> savedCompile;
        const std::vector<std::string> reflectionRows = {"Reflect skybox", "Reflect objects", "Reflections distance",
                                                         "Reflections quality"};
    };
}

TEST_F(WaterInspector, ASizeOutsideTheRangeIsAStepThatChangesNothingAndTheRowsFollowReflections)
{
    // Lake keeps the default size of 120 and Pond gets 40, so an undo that gave both the same size
    // would show.
    GX::Water* a = withComponent<GX::Water>("Lake");
    GX::Water* b = withComponent<GX::Water>("Pond");
    b->setSize(40);
    showWaters({a, b});
    EXPECT_EQ(current()->name, "WaterEditor");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Size", "Reflections", "Reflect skybox", "Reflect objects",
                                                  "Reflections distance", "Reflections quality", "Water settings"}));

    // Both waters refuse 5 and keep their sizes, yet a step is recorded.
    typeIntoSlider(row("Size"), "5");
    EXPECT_EQ(undoName(), "Change water size");
    EXPECT_EQ(GX::Undo::records.size(), 1u);
    EXPECT_EQ(a->getSize(), 120);
    EXPECT_EQ(b->getSize(), 40);
    // Map 1 holds the new value, here the typed number and not the size the water ended up with.
    // The key is the base class address, hence the cast.
    EXPECT_EQ(GX::Undo::records.back()->intData[1].at(static_cast<GX::Component*>(a)), 5) << "kept as typed";
    // The row goes back to the water's real size instead of keeping the refused number.
    EXPECT_EQ(row<GX::PropInt>("Size")->value, 120);

    typeIntoSlider(row("Size"), "200");
    EXPECT_EQ(a->getSize(), 200);
    EXPECT_EQ(b->getSize(), 200);
    // The grid has size by size vertices, 40 000 for 200.
    EXPECT_EQ(a->getVertexCount(), 200u * 200u);
    undo();
    EXPECT_EQ(b->getSize(), 40) << "each its own size back";

    // Reflections off: the four rows go after the next draw and the targets are freed.
    ASSERT_TRUE(a->hasReflectionTarget());
    auto* reflections = row<GX::PropBool>("Reflections");
    // The flag is written to both waters and Lake's target is freed.
    reflections->onChange(reflections, false);
    frame();
    EXPECT_EQ(undoName(), "Change water reflections enabled");
    EXPECT_FALSE(a->hasReflectionTarget());
    EXPECT_FALSE(b->getReflections());
    EXPECT_EQ(labels(), (std::vector<std::string>{"Size", "Reflections", "Water settings"}));

    // A quality change with reflections off is only stored (through a second inspector's row).
    a->setReflectionsQuality(1);
    // Undoing the flag turns reflections on again, and the three remaining rows become seven after
    // a frame.
    undo();
    frame();
    EXPECT_EQ(labels().size(), 7u) << "back on: the rows return";
    pick(row<GX::PropComboBox>("Reflections quality"), 2);
    EXPECT_EQ(undoName(), "Change water reflections quality");
    EXPECT_EQ(a->getReflectionsQuality(), 2);
    ASSERT_TRUE(a->hasReflectionTarget());
    // Switched off directly on the water, not through the inspector, so the quality row is still
    // there to be picked. The pick must store 0 without making a target.
    a->setReflections(false);
    pick(row<GX::PropComboBox>("Reflections quality"), 0);
    EXPECT_EQ(a->getReflectionsQuality(), 0);
    EXPECT_FALSE(a->hasReflectionTarget()) << "only stored";

    for (const auto& [label, text] : std::vector<std::pair<std::string, std::string>>{
             {"Reflect skybox", "Change water reflect skybox"}, {"Reflect objects", "Change water reflect objects"}})
    {
        auto* flag = row<GX::PropBool>(label);
        flag->onChange(flag, false);
        EXPECT_EQ(undoName(), text);
    }
    EXPECT_FALSE(b->reflectSkybox);
    EXPECT_FALSE(b->reflectObjects);
    auto* distance = row<GX::PropFloat>("Reflections distance");
    // A negative distance is accepted as it is, for both waters; the undo below gives back the
    // default of 100.
    distance->onChange(distance, -30.0f);
    EXPECT_FLOAT_EQ(b->reflectionsDistance, -30.0f) << "unclamped";
    undo();
    EXPECT_FLOAT_EQ(b->reflectionsDistance, 100.0f);
    // Applies -30 again so that the saved scene holds the edited value.
    redo();

    // Pond is the second water of the selection, so its loaded values show that the edits reached
    // more than the first.
    GX::Water* reopened = saveAndReopen<GX::Water>("Pond", "Water");
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(reopened->reflectObjects);
    EXPECT_FLOAT_EQ(reopened->reflectionsDistance, -30.0f);
}

TEST_F(WaterInspector, WaterSettingsEditTheFirstWatersOwnMaterialWithoutAFileAndTheSceneKeepsIt)
{
    GX::Water* a = withComponent<GX::Water>("Lake");
    GX::Water* b = withComponent<GX::Water>("Pond");
    showWaters({a, b});
    auto* host = row<GX::PropEditorHost>("Water settings");
    ASSERT_NE(host, nullptr);
    // The cast gives null if the row hosts another kind of editor, which the check below catches.
    auto* nested = dynamic_cast<GX::MaterialEditor*>(host->hostedEditor);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->material, a->getMaterial());
    EXPECT_FALSE(nested->showShaderRow);
    // With saving on change off, an edit stays in the water's material in memory.
    EXPECT_FALSE(nested->saveOnChange);
    EXPECT_EQ(GX::TreeView::findNodeByPath("Water settings/Shader", current()->treeView->root), nullptr);

    auto* scale = static_cast<GX::PropFloat*>(
        GX::TreeView::findNodeByPath("Water settings/Wave Scale", current()->treeView->root));
    ASSERT_NE(scale, nullptr);
    // Read before the edit, so the later comparison shows that the two waters do not share a
    // material.
    const float before = b->getMaterial()->getUniformFloat("waveScale");
    scale->onChange(scale, 2.5f);
    frame();
    EXPECT_FLOAT_EQ(a->getMaterial()->getUniformFloat("waveScale"), 2.5f);
    EXPECT_FLOAT_EQ(b->getMaterial()->getUniformFloat("waveScale"), before) << "the first water's only";
    // The path a material file would have, made of the material's location and name.
    const std::string file = a->getMaterial()->getLocation() + a->getMaterial()->getName();
    EXPECT_FALSE(std::filesystem::exists(file)) << "no material file written";
    // The deferred rebuilds of both inspectors run without trouble.
    ui->frames(3, draw());

    GX::Water* reopened = saveAndReopen<GX::Water>("Lake", "Water");
    ASSERT_NE(reopened, nullptr);
    // No material file exists, so 2.5 can come only from the saved scene.
    EXPECT_FLOAT_EQ(reopened->getMaterial()->getUniformFloat("waveScale"), 2.5f);
}
