// The material and mesh renderer inspectors over a scratch project: the rows of the parameters
// the compiled variant uses (a stand-in compiler decides which), their limits,
// value, sampler and shader steps with their files, undo and redo through the
// main window, and the cases where nothing may be written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Import/ModelImporter.h"
#include "Inspectors/MaterialEditor.h"
#include "Inspectors/MeshRendererEditor.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/StaticBatching.h"
#include "InspectorTestSupport.h"
#include "MaterialInspectorSupport.h"
#include "Windows/AssetsWindow.h"

namespace fs = std::filesystem;
using materialtest::MaterialInspector;
using materialtest::bytesOf;
using materialtest::cesiumLogo;

// The label list is compared whole and in order, so an extra, a missing or a moved row fails the
// test. The typed lookups after it then find single rows by label.
TEST_F(MaterialInspector, RowsAreTheUsedVisibleParametersWithTheirLimits)
{
    GX::Material* material = makeMaterial();
    showMaterial(material);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Shader", "Count", "Gloss", "Tint", "Albedo", "Sky", "Tiling", "Axis",
                                                  "Extra", "Glow"}))
        << "hidden, unused, matrix and decal uniforms have no row";
    auto* combo = row<GX::PropComboBox>("Shader");
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->nested);
    // A material without a shader has the index -1 here, so the index is checked before it is cast
    // to an unsigned type and used to read the items.
    ASSERT_GE(combo->currentIndex, 0);
    EXPECT_EQ(combo->items[std::size_t(combo->currentIndex)], "Test/Lit");

    auto* count = row<GX::PropInt>("Count");
    EXPECT_EQ(count->minValue, 0);
    EXPECT_EQ(count->maxValue, 10);
    EXPECT_EQ(count->value, 3);
    auto* gloss = row<GX::PropFloat>("Gloss");
    // Equal limits are how a row says it has none, so the two are compared with each other and not
    // with a fixed number.
    EXPECT_EQ(gloss->minValue, gloss->maxValue) << "no limits: unbounded";
    EXPECT_FLOAT_EQ(gloss->value, 0.5f);
    EXPECT_EQ(row<GX::PropColorPicker>("Tint")->value, GX::Color(1, 0, 0, 1));
    EXPECT_EQ(row<GX::PropVector3>("Axis")->value, glm::vec3(0, 1, 0));
}

TEST_F(MaterialInspector, TheTemporaryDecalUniformBringsTheDecalRows)
{
    // Without the flag both decal rows must be missing, and with it both must be there. Each case
    // has its own material path, so the flag set in the second cannot reach the material of the
    // first.
    const struct
    {
        bool temporary;
        bool rows;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases)
    {
        GX::Material* material = makeMaterial(c.temporary ? "Mats/Decal.material" : "Mats/Plain.material");
        // The flag has to be set before the material is shown, because changing a define does not
        // by itself rebuild the rows of an inspector that is already open.
        if (c.temporary)
            material->setUniformBool("TEMPORARY_DECAL", true, true);
        showMaterial(material);
        EXPECT_EQ(row("Max decals") != nullptr, c.rows) << c.temporary;
        EXPECT_EQ(row("Decal lifetime") != nullptr, c.rows) << c.temporary;
        if (c.rows)
        {
            EXPECT_EQ(row<GX::PropInt>("Max decals")->minValue, 1);
            EXPECT_EQ(row<GX::PropInt>("Max decals")->maxValue, 200);
        }
    }
}

TEST_F(MaterialInspector, AValueEditIsOneStepThatRewritesTheFileAndUndoRestoresItsBytes)
{
    GX::Material* material = makeMaterial();
    // The bytes are taken before the edit so that undo can be held to restoring the exact file,
    // not just a file that reads back with the same value.
    const std::string before = bytesOf(fileOf(material));
    showMaterial(material);
    typeInto(row("Gloss"), "0.75");
    EXPECT_FLOAT_EQ(material->getUniformFloat("glossVal"), 0.75f);
    EXPECT_EQ(undoName(), "Change material property glossVal");
    // The step names its material by asset folder and path and holds the uniform name as a third
    // string. With names instead of a pointer, a step can still find its material after the assets
    // were unloaded and loaded again, which the texture test below relies on.
    const GX::UndoData& step = *GX::Undo::records.back();
    ASSERT_EQ(step.stringData.size(), 3u);
    EXPECT_EQ(step.stringData[0].at(nullptr), assets);
    EXPECT_EQ(step.stringData[1].at(nullptr), "Mats/Test.material");
    EXPECT_EQ(step.stringData[2].at(nullptr), "glossVal");
    // Entry 0 is the value from before the edit, 0.5, which undo puts back.
    EXPECT_FLOAT_EQ(step.floatData[0].at(nullptr), 0.5f);
    const std::string edited = bytesOf(fileOf(material));
    EXPECT_NE(edited, before);

    undo();
    EXPECT_FLOAT_EQ(material->getUniformFloat("glossVal"), 0.5f);
    EXPECT_EQ(bytesOf(fileOf(material)), before);
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Gloss")->value, 0.5f) << "the rows rebuilt from the material";
    redo();
    EXPECT_EQ(bytesOf(fileOf(material)), edited);

    // The file reads back equal: a fresh load of it holds the value.
    window->inspectorWindow->editor.reset();
    // The inspector is dropped first because its rows belong to a material that goes away here.
    // The old material pointer must not be used after this call, so the result of the load goes
    // into a new one. Without the unload, the value could come from memory and prove nothing about
    // the file.
    GX::Asset::unloadAll();
    GX::Material* reread = GX::Material::load(assets, "Mats/Test.material");
    ASSERT_NE(reread, nullptr);
    EXPECT_FLOAT_EQ(reread->getUniformFloat("glossVal"), 0.75f);
}

// The handlers are called directly with a value, which leaves out text parsing and tests just what
// each type stores. Entry 0 of the array for the type is the old value and entry 1 the new one.
TEST_F(MaterialInspector, EachValueTypeRecordsItsOldAndNewValue)
{
    GX::Material* material = makeMaterial();
    showMaterial(material);
    row<GX::PropInt>("Count")->onChange(row("Count"), 7);
    EXPECT_EQ(material->getUniformInt("countVal"), 7);
    EXPECT_EQ(GX::Undo::records.back()->intData[0].at(nullptr), 3);

    row<GX::PropColorPicker>("Tint")->onChange(row("Tint"), GX::Color(0, 0, 1, 1));
    EXPECT_EQ(material->getUniformColor("tintColor"), GX::Color(0, 0, 1, 1));
    // A colour has no array of its own in the step: the old red is stored as the vector (1, 0, 0,
    // 1), next to the real vector values.
    EXPECT_EQ(GX::Undo::records.back()->vec4Data[0].at(nullptr), glm::vec4(1, 0, 0, 1));

    row<GX::PropVector2>("Tiling")->onChange(row("Tiling"), glm::vec2(2, 3));
    row<GX::PropVector4>("Extra")->onChange(row("Extra"), glm::vec4(1, 2, 3, 4));
    EXPECT_EQ(material->getUniformVec4("extraVal"), glm::vec4(1, 2, 3, 4));
    EXPECT_EQ(GX::Undo::records.back()->vec4Data[1].at(nullptr), glm::vec4(1, 2, 3, 4));

    // Four edits need exactly four undos, newest first: Extra goes back to zeros, Tiling to (1,
    // 1), Tint to red and Count to 3. If one edit recorded two steps, the fourth undo would not
    // reach Count and it would still be 7.
    for (int i = 0; i < 4; ++i)
        undo();
    EXPECT_EQ(material->getUniformInt("countVal"), 3);
    EXPECT_EQ(material->getUniformColor("tintColor"), GX::Color(1, 0, 0, 1));
    EXPECT_EQ(material->getUniformVec2("uvTiling"), glm::vec2(1, 1));
    EXPECT_EQ(material->getUniformVec4("extraVal"), glm::vec4(0));
}

TEST_F(MaterialInspector, ADefineCompilesAtOnceAndItsRowsFollowAtTheNextRebuild)
{
    GX::Material* material = makeMaterial();
    showMaterial(material);
    // Making and showing the material may already have compiled variants. The list is emptied so
    // that an entry found after the handler ran can come from the handler alone, and it is checked
    // before the next frame is drawn.
    compiled.clear();
    auto* glow = row<GX::PropBool>("Glow");
    ASSERT_NE(glow, nullptr);
    glow->onChange(glow, true);
    ASSERT_FALSE(compiled.empty()) << "the variant compiles in the handler";
    EXPECT_NE(compiled.back().find("HAS_GLOW=1"), std::string::npos);
    const GX::UndoData& step = *GX::Undo::records.back();
    ASSERT_EQ(step.boolData.size(), 4u);
    EXPECT_TRUE(step.boolData[0].at(nullptr)) << "the define flag";
    EXPECT_TRUE(step.boolData[1].at(nullptr)) << "the save flag";
    // Entries 2 and 3 are the old and the new value, off and then on. They follow the two flags,
    // so the value of a define does not start at entry 0.
    EXPECT_FALSE(step.boolData[2].at(nullptr));
    EXPECT_TRUE(step.boolData[3].at(nullptr));
    frame();
    // The variant now uses the strength parameter, but a drawn frame is not enough to show it. The
    // row appears once updateEditor has rebuilt the inspector.
    EXPECT_EQ(row("Glow strength"), nullptr) << "no rebuild by the handler";

    current()->updateEditor();  // reselecting the material
    frame();
    EXPECT_NE(row("Glow strength"), nullptr);
    // Undo needs no updateEditor call: it rebuilds the rows itself, so the strength row is gone at
    // once, along with the define in the material's string.
    undo();
    EXPECT_EQ(row("Glow strength"), nullptr);
    EXPECT_EQ(material->definesString.find("HAS_GLOW=1"), std::string::npos);
}

TEST_F(MaterialInspector, RepickingTheSameShaderIsAStepASaveAndARebuild)
{
    GX::Material* material = makeMaterial();
    showMaterial(material);
    row<GX::PropInt>("Count")->value = 99;  // only in the row: a new row shows the material's 3
    // With the file removed, its existence after the pick proves that the pick wrote it, although
    // the shader did not change.
    fs::remove(fileOf(material));
    auto* combo = row<GX::PropComboBox>("Shader");
    pick(combo, combo->currentIndex);
    EXPECT_EQ(undoName(), "Change material shader");
    EXPECT_TRUE(fs::exists(fileOf(material)));
    // The row is looked up again instead of being kept from before, since a rebuild replaces the
    // row objects and older pointers to them are stale.
    EXPECT_EQ(row<GX::PropInt>("Count")->value, 3) << "the rows were made anew";
    const GX::UndoData& step = *GX::Undo::records.back();
    ASSERT_EQ(step.stringData.size(), 6u);
    // Entries 2 and 4 belong to the shader before and after the step. They are equal because the
    // same shader was picked again.
    EXPECT_EQ(step.stringData[2].at(nullptr), step.stringData[4].at(nullptr));
    EXPECT_EQ(step.stringData[3].at(nullptr), "Shaders/Test.shader");
}

TEST_F(MaterialInspector, UndoingTheFirstShaderLeavesNoShaderWithoutALoad)
{
    // Saving a material that was never given a shader yields a file without one, the starting
    // state this test has to return to.
    GX::Material* material = GX::Material::create(assets, "Mats/Bare.material");
    material->load();
    material->save();
    ASSERT_EQ(material->getShader(), nullptr);
    showMaterial(material);
    EXPECT_EQ(labels(), std::vector<std::string>{"Shader"});
    auto* combo = row<GX::PropComboBox>("Shader");
    EXPECT_EQ(combo->currentIndex, -1);
    // The position is searched by name, so the test does not depend on which other shaders the
    // list holds or how they are sorted.
    const auto at = std::find(combo->items.begin(), combo->items.end(), "Test/Lit");
    ASSERT_NE(at, combo->items.end());
    pick(combo, int(at - combo->items.begin()));
    EXPECT_EQ(material->getShader(), shader);
    // Unlike a define, a shader change brings its parameter rows without a separate updateEditor
    // call.
    EXPECT_NE(row("Gloss"), nullptr);
    // The old shader of this step is none, so undo has to clear the shader and shrink the
    // inspector back to its single row. Redo must then find the same shader object again.
    undo();
    EXPECT_EQ(material->getShader(), nullptr);
    EXPECT_EQ(labels(), std::vector<std::string>{"Shader"});
    redo();
    EXPECT_EQ(material->getShader(), shader);
}

TEST_F(MaterialInspector, ATextureDropUndoesToEmptyAndRedoLoadsTheFileAgain)
{
    if (!fs::exists(cesiumLogo))
        GTEST_SKIP() << "needs Debian's assimp-testmodels";
    fs::create_directories(fs::path(assets) / "Textures");
    // The picture is copied into the scratch project because the asset window and the material
    // refer to it by its path below the asset folder.
    fs::copy_file(cesiumLogo, fs::path(assets) / "Textures/CesiumLogoFlat.png");
    GX::Material* material = makeMaterial();
    showMaterial(material);
    GX::TreeNode* node = assetNode("Textures/CesiumLogoFlat.png");
    ASSERT_NE(node, nullptr);
    auto* albedo = row<GX::PropSampler>("Albedo");
    ASSERT_TRUE(albedo->onDrop);
    albedo->onDrop(albedo, node);
    // This pointer is good until the assets are unloaded further down. After that the texture is
    // compared by name, because the reloaded one is a different object.
    GX::Texture* dropped = material->getUniformSampler2D("albedoMap").texture;
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->getName(), "Textures/CesiumLogoFlat.png");
    EXPECT_EQ(albedo->texture, dropped);
    const GX::UndoData& step = *GX::Undo::records.back();
    ASSERT_EQ(step.stringData.size(), 7u);
    // Entry 3 is the path of the old texture, empty because the slot had none, and entry 6 is the
    // path of the new one. The empty path is what makes undo clear the slot.
    EXPECT_EQ(step.stringData[3].at(nullptr), "");
    EXPECT_EQ(step.stringData[6].at(nullptr), "Textures/CesiumLogoFlat.png");
    frame();

    undo();
    EXPECT_EQ(material->getUniformSampler2D("albedoMap").texture, nullptr);
    window->inspectorWindow->editor.reset();
    GX::Asset::unloadAll();  // redo reads the file again
    // The material went with the unload, so it is loaded again before redo. Redo then has to find
    // this new object through the names in the step and read the texture from its file.
    material = GX::Material::load(assets, "Mats/Test.material");
    ASSERT_NE(material, nullptr);
    redo();
    ASSERT_NE(material->getUniformSampler2D("albedoMap").texture, nullptr);
    EXPECT_EQ(material->getUniformSampler2D("albedoMap").texture->getName(), "Textures/CesiumLogoFlat.png");

    // Delete on the row clears it: five entries, redo empties again.
    showMaterial(material);
    // The inspector was closed before the unload, so the row from the drop is gone and a new one
    // is fetched after showing the material again.
    auto* row2 = row<GX::PropSampler>("Albedo");
    row2->onDelete(row2);
    EXPECT_EQ(material->getUniformSampler2D("albedoMap").texture, nullptr);
    EXPECT_EQ(GX::Undo::records.back()->stringData.size(), 5u);
    undo();
    EXPECT_NE(material->getUniformSampler2D("albedoMap").texture, nullptr);
    redo();
    EXPECT_EQ(material->getUniformSampler2D("albedoMap").texture, nullptr);
}

TEST_F(MaterialInspector, WithoutSaveOnChangeNothingIsWritten)
{
    GX::Material* material = makeMaterial();
    // The file is removed once at the start. If it is still missing at the end, neither the edit
    // nor the undo nor the redo has written it.
    fs::remove(fileOf(material));
    showMaterial(material, false);
    typeInto(row("Gloss"), "0.25");
    EXPECT_FLOAT_EQ(material->getUniformFloat("glossVal"), 0.25f);
    undo();
    redo();
    EXPECT_FLOAT_EQ(material->getUniformFloat("glossVal"), 0.25f);
    EXPECT_FALSE(fs::exists(fileOf(material)));
}

TEST_F(MaterialInspector, BuiltInAndSystemMaterialsAreNeverWritten)
{
    const std::string builtin = GX::Engine::getSingleton()->builtinResourcesPath;
    fs::create_directories(builtin);
    // Both folders are created first, so a file missing later cannot be explained by a write that
    // failed for want of a folder.
    fs::create_directories(fs::path(assets) / "system/materials");
    const struct
    {
        std::string location;
        std::string name;
    } cases[] = {{builtin, "Mats/Builtin.material"}, {assets + "system/materials/", "Sys.material"}};
    for (const auto& c : cases)
    {
        GX::Material* material = makeMaterial(c.name, c.location);
        // The file is removed in case making the material wrote one. What is checked at the end is
        // therefore the edit and its undo together.
        fs::remove(fileOf(material));
        showMaterial(material);
        // The value still changes in memory: these locations block the save, not the edit.
        row<GX::PropFloat>("Gloss")->onChange(row("Gloss"), 0.9f);
        EXPECT_FLOAT_EQ(material->getUniformFloat("glossVal"), 0.9f) << c.location;
        undo();
        EXPECT_FALSE(fs::exists(fileOf(material))) << c.location;
    }
}

TEST_F(MaterialInspector, AnUnwritableFileIsLoggedAndTheChangeStays)
{
    GX::Material* material = makeMaterial();
    // The material's folder turns into a file: the write cannot succeed (also as root).
    fs::remove_all(fs::path(assets) / "Mats");
    // The stream is a temporary, so the file is written and closed when this statement ends,
    // before the inspector tries to save.
    std::ofstream(fs::path(assets) / "Mats") << "x";
    showMaterial(material);
    typeInto(row("Gloss"), "0.3");
    EXPECT_FLOAT_EQ(material->getUniformFloat("glossVal"), 0.3f);
    // A failed save does not cancel the step. The value is kept, the log names the path, and undo
    // still goes back from 0.3 to 0.5.
    EXPECT_EQ(undoName(), "Change material property glossVal");
    EXPECT_TRUE(loggedContaining(assets + "Mats/Test.material"));
    undo();
    EXPECT_FLOAT_EQ(material->getUniformFloat("glossVal"), 0.5f);
    frame();
}

TEST_F(MaterialInspector, UndoAfterTheInspectorWentChangesTheMaterialAndRefreshesTheShownOne)
{
    GX::Material* first = makeMaterial();
    GX::Material* second = makeMaterial("Mats/Second.material");
    showMaterial(first);
    typeInto(row("Gloss"), "0.8");
    // Showing the second material replaces the inspector that recorded the step. Undo therefore
    // cannot go through the old rows and has to change the first material by itself.
    showMaterial(second);
    undo();
    EXPECT_FLOAT_EQ(first->getUniformFloat("glossVal"), 0.5f);
    EXPECT_NE(row("Gloss"), nullptr) << "the second material's inspector rebuilt";
}

// ---- The mesh renderer inspector with its embedded material inspectors

namespace
{
    // Builds on the material fixture, so that renderers can be given real project materials and
    // the same row, undo and file helpers serve both inspectors. The two list helpers turn the
    // tree into plain strings that can be compared whole.
    class MeshRendererInspector : public MaterialInspector
    {
    protected:
        // Makes a renderer with the given slots in order. A null entry stands for an empty slot,
        // and the same material may appear more than once.
        GX::MeshRenderer* renderer(const std::string& name, std::vector<GX::Material*> slots)
        {
            auto* r = withComponent<GX::MeshRenderer>(name);
            r->setSharedMaterials(std::move(slots));
            return r;
        }
        GX::MeshRendererEditor* showRenderers(const std::vector<GX::MeshRenderer*>& list)
        {
            return inspect<GX::MeshRendererEditor>(list);
        }
        // The labels of the hosted material inspectors' rows.
        std::vector<std::string> hosts() const
        {
            std::vector<std::string> list;
            // Just the direct children of the root are looked at, in row order, so the result also
            // shows the order of the embedded inspectors.
            for (GX::TreeNode* node : current()->treeView->root->children)
                if (node->typeName == "PropEditorHost")
                    list.push_back(node->name);
            return list;
        }
        std::vector<std::string> slotTexts() const
        {
            std::vector<std::string> list;
            // The result is empty both when there is no Materials group and when the group has no
            // slots, so a test that must tell these apart also has to look for the row. The cast
            // relies on the group holding nothing but buttons.
            if (GX::Property* group = row("Materials"))
                for (GX::TreeNode* node : group->children)
                    list.push_back(node->name + "=" + static_cast<GX::PropButton*>(node)->text);
            return list;
        }
    };
}

TEST_F(MeshRendererInspector, TheRowsAndALightmapSizeByIndexUndoneForEachRenderer)
{
    GX::Material* m = makeMaterial();
    GX::MeshRenderer* a = renderer("A", {m});
    GX::MeshRenderer* b = renderer("B", {m});
    // The two renderers start from different sizes, 0 and 2. An undo that stored one old value for
    // the whole selection would give both the same size and fail below.
    b->lightmapSize = 2;
    showRenderers({a, b});
    EXPECT_EQ(labels(), (std::vector<std::string>{"Cast shadows", "Lightmap size", "LOD max distance",
                                                  "Cull over max distance", "Materials", "Test.material"}));
    EXPECT_EQ(row("Skin"), nullptr) << "no bones linked";
    auto* lod = row<GX::PropFloat>("LOD max distance");
    EXPECT_FLOAT_EQ(lod->minValue, 1.0f);
    EXPECT_FLOAT_EQ(lod->maxValue, 200.0f);

    auto* size = row<GX::PropComboBox>("Lightmap size");
    pick(size, 4);
    EXPECT_EQ(size->items[4], "512");
    // The renderer stores the index of the choice, not the size it stands for: picking the text
    // 512 sets 4.
    EXPECT_EQ(a->lightmapSize, 4);
    EXPECT_EQ(b->lightmapSize, 4);
    EXPECT_EQ(undoName(), "Change mesh renderer lightmap size");
    undo();
    EXPECT_EQ(a->lightmapSize, 0);
    EXPECT_EQ(b->lightmapSize, 2);
}

TEST_F(MeshRendererInspector, SlotsAndEmbeddedInspectorsFollowTheListsWithoutAdjacentRepeats)
{
    GX::Material* m = makeMaterial("Mats/M.material");
    GX::Material* n = makeMaterial("Mats/N.material");
    // Lists are compared after neighbouring repeats are merged. So {m, m, n} and {m, n} count as
    // equal and show the three slots of the first, while {m, n} with {n, m}, or {m} with {m, n},
    // show no group at all. Repeats that are not neighbours stay: {m, n, m} gets three inspectors.
    // An empty slot keeps its row, with the text None, but gets no inspector.
    const struct
    {
        std::vector<std::vector<GX::Material*>> lists;
        std::vector<std::string> slots;
        std::vector<std::string> hosts;
    } cases[] = {
        {{{m, m}}, {"Material 0=M.material", "Material 1=M.material"}, {"M.material"}},
        {{{m, n, m}}, {"Material 0=M.material", "Material 1=N.material", "Material 2=M.material"},
         {"M.material", "N.material", "M.material"}},
        {{{m, m, n}, {m, n}}, {"Material 0=M.material", "Material 1=M.material", "Material 2=N.material"},
         {"M.material", "N.material"}},
        {{{m, n}, {n, m}}, {}, {}},
        {{{m}, {m, n}}, {}, {}},
        {{{m, nullptr}}, {"Material 0=M.material", "Material 1=None"}, {"M.material"}},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        std::vector<GX::MeshRenderer*> list;
        // The counter keeps the object names apart across the cases. In the failure messages it is
        // the number of renderers made so far, not the case number: the third case, with two
        // lists, reports 4.
        for (const auto& slots : c.lists)
            list.push_back(renderer("R" + std::to_string(index++), slots));
        showRenderers(list);
        EXPECT_EQ(slotTexts(), c.slots) << index;
        EXPECT_EQ(hosts(), c.hosts) << index;
        // An empty list of slot texts could also mean an empty group, so the row itself is checked
        // as well.
        EXPECT_EQ(row("Materials") != nullptr, !c.slots.empty()) << index;
    }
}

TEST_F(MeshRendererInspector, BuiltInAndSystemMaterialsGetASlotButNoEmbeddedInspector)
{
    const std::string builtin = GX::Engine::getSingleton()->builtinResourcesPath;
    GX::Material* inBuiltin = makeMaterial("Mats/Builtin.material", builtin);
    GX::Material* system = makeMaterial("Sys.material", assets + "system/materials/");
    showRenderers({renderer("R", {inBuiltin, system})});
    EXPECT_EQ(slotTexts(), (std::vector<std::string>{"Material 0=Builtin.material", "Material 1=Sys.material"}));
    // The slots can still be seen and changed; what is left out is the editing of the materials
    // themselves.
    EXPECT_TRUE(hosts().empty());
}

TEST_F(MeshRendererInspector, DeleteOnASlotEmptiesItInEveryRendererAsOneStep)
{
    GX::Material* m = makeMaterial("Mats/M.material");
    GX::Material* n = makeMaterial("Mats/N.material");
    GX::MeshRenderer* a = renderer("A", {m, n});
    GX::MeshRenderer* b = renderer("B", {m, n});
    showRenderers({a, b});
    // Counted after the setup, so the difference below belongs to the key press alone. It must be
    // one step although two renderers change.
    const std::size_t steps = GX::Undo::records.size();
    GX::TreeNode* slot1 = row("Materials/Material 1");
    ASSERT_NE(slot1, nullptr);
    // The key acts on the selected row, so the slot is selected by its alias first. This takes the
    // same way through the tree view as a user would, instead of calling the delete handler.
    current()->treeView->selectNodes({slot1->alias}, false);
    ui->pressKey(SDL_SCANCODE_DELETE, draw());
    frame();
    EXPECT_EQ(GX::Undo::records.size(), steps + 1);
    EXPECT_EQ(undoName(), "Set mesh renderer material");
    EXPECT_EQ(a->getSharedMaterial(1), nullptr);
    EXPECT_EQ(b->getSharedMaterial(1), nullptr);
    // The neighbouring slot must stay as it was, and the list keeps its length: the slot is
    // emptied, not removed.
    EXPECT_EQ(a->getSharedMaterial(0), m);
    EXPECT_EQ(slotTexts(), (std::vector<std::string>{"Material 0=M.material", "Material 1=None"}));
    EXPECT_EQ(hosts(), std::vector<std::string>{"M.material"});

    undo();
    EXPECT_EQ(a->getSharedMaterial(1), n);
    EXPECT_EQ(b->getSharedMaterial(1), n);
    EXPECT_EQ(hosts(), (std::vector<std::string>{"M.material", "N.material"}));
    redo();
    EXPECT_EQ(b->getSharedMaterial(1), nullptr);
}

TEST_F(MeshRendererInspector, ADroppedMaterialReplacesTheSlotAndItsInstanceCopyAndSurvivesTheScene)
{
    const char* model = "/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";
    if (!fs::exists(model))
        GTEST_SKIP() << "needs Debian's assimp-testmodels";
    fs::create_directories(fs::path(assets) / "Models");
    fs::copy_file(model, fs::path(assets) / "Models/Box.glb");
    GX::Material* m = makeMaterial("Mats/M.material");
    GX::Material* n = makeMaterial("Mats/N.material");
    GX::GameObject* box = GX::instantiateModel(assets, "Models/Box.glb");
    ASSERT_NE(box, nullptr);
    GX::MeshRenderer* a = nullptr;
    for (GX::GameObject* object : GX::Engine::getSingleton()->getGameObjects())
        if (auto* r = dynamic_cast<GX::MeshRenderer*>(object->getComponent("MeshRenderer")))
            a = r;
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->getSharedMaterials().size(), 1u);
    // The renderer is looked up by this object name after the scene has been saved and opened
    // again.
    a->getGameObject()->setName("A");
    a->setSharedMaterial(0, m);
    // Asking for the material of a slot creates the renderer's own copy of it. The test needs that
    // copy in place, because a drop that left it would keep the old material in use.
    GX::Material* copy = a->getMaterial(0);
    ASSERT_NE(copy, nullptr);
    showRenderers({a});
    GX::TreeNode* node = assetNode("Mats/N.material");
    ASSERT_NE(node, nullptr);
    auto* slot = row<GX::PropButton>("Materials/Material 0");
    slot->onDrop(slot, node);
    EXPECT_EQ(slot->text, "N.material");
    EXPECT_EQ(a->getSharedMaterial(0), n);
    // The list is read directly, because getMaterial is the call that made a copy above and could
    // make a new one here. The old copy pointer must not be used from here on.
    EXPECT_EQ(a->getMaterials()[0], nullptr) << "the instance copy of the slot was deleted";
    // The handler sets the slot and the button text at once, while the embedded inspector is
    // checked after a frame has been drawn.
    frame();
    EXPECT_EQ(hosts(), std::vector<std::string>{"N.material"});

    GX::MeshRenderer* reopened = saveAndReopen<GX::MeshRenderer>("A", "MeshRenderer");
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->getSharedMaterials().size(), 1u);
    EXPECT_EQ(reopened->getSavedMaterialName(0), "Mats/N.material") << "the reopened scene names the dropped material";
}

TEST_F(MeshRendererInspector, AMaterialThatDoesNotLoadChangesNothing)
{
    GX::Material* m = makeMaterial("Mats/M.material");
    // The file has to exist while its node is fetched from the asset window. It is removed
    // afterwards, which leaves a node whose material cannot be loaded.
    makeMaterial("Mats/Gone.material");
    GX::MeshRenderer* a = renderer("A", {m});
    showRenderers({a});
    GX::TreeNode* node = assetNode("Mats/Gone.material");
    ASSERT_NE(node, nullptr);
    window->inspectorWindow->editor.reset();
    // Without the unload, the dropped material could still be found in memory and the load would
    // not fail.
    GX::Asset::unloadAll();
    fs::remove(fs::path(assets) / "Mats/Gone.material");
    m = GX::Material::load(assets, "Mats/M.material");
    // The renderer still refers to the material that was unloaded, so it is given the newly loaded
    // one before it is shown again.
    a->setSharedMaterials({m});
    showRenderers({a});
    const std::size_t steps = GX::Undo::records.size();
    auto* slot = row<GX::PropButton>("Materials/Material 0");
    slot->onDrop(slot, node);
    EXPECT_EQ(GX::Undo::records.size(), steps);
    EXPECT_EQ(a->getSharedMaterial(0), m);
    EXPECT_EQ(slot->text, "M.material");
}

TEST_F(MeshRendererInspector, CastShadowsRebuildsTheStaticBatchesOnlyForBatchingStaticObjects)
{
    for (const bool isStatic : {false, true})
    {
        GX::MeshRenderer* r = renderer(isStatic ? "Static" : "Moving", {});
        r->getGameObject()->setBatchingStatic(isStatic);
        showRenderers({r});
        // The flag is set beforehand and a rebuild clears it. After the edit it is therefore down
        // for a static object, whose batches were rebuilt, and still up for a moving one. It
        // belongs to a singleton shared by both passes, so each pass sets it anew.
        GX::BatchedGeometry::getSingleton().markForRebuild();
        auto* shadows = row<GX::PropBool>("Cast shadows");
        shadows->onChange(shadows, false);
        frame();
        EXPECT_FALSE(r->getCastShadows());
        EXPECT_EQ(GX::BatchedGeometry::getSingleton().needsRebuild(), !isStatic) << isStatic;
        // The edit has cleared the flag in the static case, so it is set again. Otherwise the
        // check after undo would pass without undo having rebuilt anything.
        GX::BatchedGeometry::getSingleton().markForRebuild();
        undo();
        EXPECT_TRUE(r->getCastShadows());
        EXPECT_EQ(GX::BatchedGeometry::getSingleton().needsRebuild(), !isStatic) << "undo too: " << isStatic;
    }
}

TEST_F(MeshRendererInspector, AnEmbeddedMaterialEditWritesTheFileAndUndoesThroughTheMainWindow)
{
    GX::Material* m = makeMaterial("Mats/M.material");
    const std::string before = bytesOf(fileOf(m));
    showRenderers({renderer("A", {m})});
    // The rows of an embedded inspector are reached through the name of its host, here the
    // material's file name.
    GX::TreeNode* gloss = row("M.material/Gloss");
    ASSERT_NE(gloss, nullptr);
    typeInto(gloss, "0.125");
    EXPECT_FLOAT_EQ(m->getUniformFloat("glossVal"), 0.125f);
    EXPECT_EQ(undoName(), "Change material property glossVal");
    EXPECT_NE(bytesOf(fileOf(m)), before);
    undo();
    EXPECT_FLOAT_EQ(m->getUniformFloat("glossVal"), 0.5f);
    EXPECT_EQ(bytesOf(fileOf(m)), before);
    // Undo rebuilds the embedded rows too, so the row is looked up again and the earlier pointer
    // is left alone.
    ASSERT_NE(row<GX::PropFloat>("M.material/Gloss"), nullptr);
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("M.material/Gloss")->value, 0.5f);
}

TEST_F(MeshRendererInspector, ASkinnedModelShowsItsRootAndADroppedRootRelinksTheBones)
{
    const char* model = "/usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf";
    if (!fs::exists(model))
        GTEST_SKIP() << "needs Debian's assimp-testmodels";
    fs::create_directories(fs::path(assets) / "Models");
    fs::copy_file(model, fs::path(assets) / "Models/simple_skin.gltf");
    GX::GameObject* root = GX::instantiateModel(assets, "Models/simple_skin.gltf");
    ASSERT_NE(root, nullptr);
    GX::MeshRenderer* skinned = nullptr;
    for (GX::GameObject* object : GX::Engine::getSingleton()->getGameObjects())
        if (auto* r = dynamic_cast<GX::MeshRenderer*>(object->getComponent("MeshRenderer")))
            if (r->isSkinned())
                skinned = r;
    ASSERT_NE(skinned, nullptr);
    // The root is kept to check that undo links the very same object again, not just one with the
    // same name.
    GX::GameObject* skinRoot = skinned->skinRoot;
    ASSERT_NE(skinRoot, nullptr);
    showRenderers({skinned});
    auto* button = row<GX::PropButton>("Skin/Root");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text, skinRoot->getName());

    // A node naming no object leaves the renderer without root and bones; undo links them again.
    GX::TreeNode stray(nullptr);
    stray.name = "Nobody";
    stray.alias = "no-such-object";
    button->onDrop(button, &stray);
    EXPECT_EQ(undoName(), "Change mesh renderer skin root");
    EXPECT_EQ(skinned->skinRoot, nullptr);
    EXPECT_EQ(skinned->skinRootName, "");
    // Losing the root also unlinks the bones, so the renderer no longer counts as skinned. Undo
    // has to restore both, which brings the Skin group back.
    EXPECT_FALSE(skinned->isSkinned());
    frame();
    undo();
    EXPECT_EQ(skinned->skinRoot, skinRoot);
    EXPECT_TRUE(skinned->isSkinned());
    EXPECT_NE(row("Skin"), nullptr);
}
