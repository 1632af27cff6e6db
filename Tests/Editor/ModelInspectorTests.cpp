// The model inspector: meta files made and read for models picked in the
// asset browser (Debian's assimp test models), the rows that edit every
// record in memory, Apply (files written, models imported again, only library
// files deleted), the prefab outline, and the preview's framing, embedded orbit
// and level-of-detail count.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <glm/gtc/matrix_transform.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "Assets/Mesh.h"
#include "Assets/Prefab.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Import/ModelImporter.h"
#include "Physics/BoxCollider.h"
#include "Components/Transform.h"
#include "Assets/Material.h"
#include "Inspectors/MaterialEditor.h"
#include "Inspectors/Model3DEditor.h"
#include "Serialization/SComponents.h"
#include "Widgets/UiReport.h"
#include "InspectorTestSupport.h"
#include "Renderer/RenderTexture.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/SGameObject.h"
#include "Serialization/Scene.h"
#include "Serialization/Scene.h"
#include "Windows/AssetsWindow.h"
#include "XSession.h"

namespace
{
    namespace fs = std::filesystem;
    const fs::path models = "/usr/share/assimp/models/";

    // Fixture for tests that go through the asset browser and the Inspector panel. A test lays out
    // files with copyModel and writeMeta, calls select to get the inspector, edits its rows, runs
    // a frame, then compares the files in the library with the meshes in memory.
    class ModelInspector : public TestSupport::InspectorTest
    {
    protected:
        // The check for the models comes before the base set-up: GTEST_SKIP returns from here, so
        // without the package neither the base set-up nor the test body runs and library stays
        // empty.
        void SetUp() override
        {
            if (!fs::exists(models / "FBX/box.fbx"))
                GTEST_SKIP() << "Assimp's test models are not installed";
            InspectorTest::SetUp();
            library = GX::Engine::getSingleton()->libraryPath;
        }

        // A copy of a test model in the assets folder.
        void copyModel(const std::string& from, const std::string& to)
        {
            // copy_file makes no folders, so the target's folder has to exist first.
            fs::create_directories(fs::path(assets + to).parent_path());
            fs::copy_file(models / from, assets + to, fs::copy_options::overwrite_existing);
        }
        // Selects the files in the asset browser (after it read the folder), which shows their inspector.
        GX::Model3DEditor* select(const std::vector<std::string>& paths)
        {
            GX::AssetsWindow& browser = *window->assetsPanel;
            // The tree is searched below for nodes by path, so the folder must be read again and
            // the deferred actions run before a file just copied can be found.
            browser.reloadFiles();
            GX::MainWindow::runDeferredActions();
            // Aliases are gathered in the order of the paths. The order matters to callers: with
            // several files the rows show the first one's values, and a prefab in first place
            // leaves the import rows out.
            std::vector<std::string> aliases;
            for (const std::string& path : paths)
            {
                GX::TreeNode* node = GX::TreeView::findNodeByPath(path, browser.treeView->root);
                EXPECT_NE(node, nullptr) << path;
                // A path without a node has already failed the expectation above; it is left out
                // of the selection so that the null node is not read.
                if (node)
                    aliases.push_back(node->alias);
            }
            browser.treeView->selectNodes(aliases, true);
            // The inspector is looked up after a full frame has followed the selection.
            frame();
            // Null when the panel shows an inspector of another type, or none, which is why
            // callers assert the result before they use it.
            return dynamic_cast<GX::Model3DEditor*>(current());
        }
        // Reads the record from disk, not from the inspector, so a test can tell what was written
        // from what is merely edited in memory. A failed load is not reported to the caller.
        GX::SModel3DMeta readMeta(const std::string& model) const
        {
            GX::SModel3DMeta record;
            GX::BinarySerializer::loadFile(library + model + ".meta", record, "3D Model Meta");
            return record;
        }
        // Puts a meta file in place before the selection, as if the model had been set up earlier.
        // The save works on a copy, so the caller's record stays unchanged. ASSERT_TRUE leaves
        // this helper but not the test that called it.
        void writeMeta(const std::string& model, const GX::SModel3DMeta& record) const
        {
            fs::create_directories(fs::path(library + model).parent_path());
            ASSERT_TRUE(GX::SModel3DMeta(record).save(library + model + ".meta"));
        }
        // The rows' visible flags, by label.
        bool shown(const std::string& path) const
        {
            // A row that does not exist counts as hidden, so an expectation of false does not
            // prove that the row is there.
            GX::TreeNode* node = row(path);
            return node && node->visible;
        }
        // Counts the meshes in memory that name the model as their source. An asset that is
        // registered but not loaded is left out, so the count tells whether an import or a load
        // from the caches really took place.
        int meshesOf(const std::string& model) const
        {
            int count = 0;
            // The type name is compared before the static_cast, which is valid for meshes alone;
            // the order of the conditions has to stay.
            for (const auto& [key, asset] : GX::Asset::getLoadedAssets())
                if (asset && asset->getAssetType() == "Mesh" && static_cast<GX::Mesh*>(asset)->getSourceFile() == model &&
                    asset->loaded)
                    ++count;
            return count;
        }

        // The engine's library folder. Paths are built by plain concatenation, as in library +
        // "Models", so it must end with a separator.
        std::string library;
    };
}

TEST_F(ModelInspector, SelectingAModelMakesItsMetaFileWithTheDefaults)
{
    copyModel("FBX/box.fbx", "Models/a.fbx");
    // Without this, a meta file left in the library could pass for the one that the selection
    // makes.
    ASSERT_FALSE(fs::exists(library + "Models"));
    GX::Model3DEditor* editor = select({"Models/a.fbx"});
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->name, "Model3DEditor");
    // Checked ahead of readMeta, which does not report a failed load: the defaults compared below
    // are then known to come from a file.
    ASSERT_TRUE(fs::is_regular_file(library + "Models/a.fbx.meta"));
    const GX::SModel3DMeta stored = readMeta("Models/a.fbx");
    EXPECT_FLOAT_EQ(stored.scaleFactor, 1.0f);
    EXPECT_FLOAT_EQ(stored.maxSmoothingAngle, 80.0f);
    EXPECT_EQ(stored.lodLevels, 2);
    EXPECT_FLOAT_EQ(stored.lodError, 0.25f);
    EXPECT_FALSE(stored.calculateNormals || stored.optimizeMeshes || stored.generateLightmapUVs ||
                 stored.generateLOD || stored.preserveMeshTopology);
    // The list holds hidden rows too: "Max smoothing angle" is in it although it is not shown.
    // Rows inside the LOD group are missing from it and are reached by a path such as "LOD/LOD
    // levels".
    EXPECT_EQ(labels(), (std::vector<std::string>{"Scale factor", "Optimize meshes", "Generate lightmap UVs", "Normals",
                                                  "Max smoothing angle", "LOD", ""}));
    EXPECT_FALSE(shown("Max smoothing angle"));
    EXPECT_FALSE(shown("LOD/LOD levels"));
    EXPECT_FALSE(editor->applyRow->visible);
    EXPECT_EQ(static_cast<GX::PropButton*>(editor->applyRow)->text, "Apply");
    EXPECT_TRUE(editor->previewFunction) << "a model has a preview";
}

TEST_F(ModelInspector, AScaleForThreeModelsReachesEveryRecordAndApplyWritesAndImportsEachAgain)
{
    copyModel("FBX/box.fbx", "Models/a.fbx");
    copyModel("FBX/phong_cube.fbx", "Models/b.fbx");
    copyModel("OBJ/box.obj", "Models/c.obj");
    // The three models start out different: a has no meta file, b has normals and an angle of 33,
    // c has three LOD levels. An edit that copied the first model's whole record to the others,
    // instead of the changed value, would lose these and fail below.
    GX::SModel3DMeta b;
    b.calculateNormals = true;
    b.maxSmoothingAngle = 33.0f;
    writeMeta("Models/b.fbx", b);
    GX::SModel3DMeta c;
    c.generateLOD = true;
    c.lodLevels = 3;
    writeMeta("Models/c.obj", c);
    // The meshes are imported beforehand so that Apply has loaded meshes and cache files to
    // replace.
    for (const char* model : {"Models/a.fbx", "Models/b.fbx", "Models/c.obj"})
        GX::cacheModel(assets, model, nullptr);

    GX::Model3DEditor* editor = select({"Models/a.fbx", "Models/b.fbx", "Models/c.obj"});
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->metas.size(), 3u);
    // Index 0 goes with calculateNormals false, which is a's value; b has it set and would give 1.
    EXPECT_EQ(row<GX::PropComboBox>("Normals")->currentIndex, 0) << "the first model's values";
    typeInto(row("Scale factor"), "2.0");
    // The edit goes to the records in memory for all three files at once, while the meta files
    // stay untouched until Apply.
    for (const auto& record : editor->metas)
        EXPECT_FLOAT_EQ(record->settings.scaleFactor, 2.0f);
    EXPECT_FLOAT_EQ(readMeta("Models/a.fbx").scaleFactor, 1.0f) << "nothing written before Apply";
    EXPECT_TRUE(editor->applyRow->visible);
    EXPECT_TRUE(GX::Undo::records.empty()) << "import settings record no undo step";

    // Number of registered assets before Apply. The new import may add to it but must not leave
    // fewer.
    const std::size_t before = GX::Asset::getLoadedAssets().size();
    static_cast<GX::PropButton*>(editor->applyRow)->onClick(editor->applyRow);
    // Apply leaves the rebuilding of the inspector to a deferred action, so the results are looked
    // at after a frame.
    frame();
    EXPECT_GE(GX::Asset::getLoadedAssets().size(), before);
    for (const char* model : {"Models/a.fbx", "Models/b.fbx", "Models/c.obj"})
    {
        EXPECT_FLOAT_EQ(readMeta(model).scaleFactor, 2.0f) << model;
        EXPECT_GT(meshesOf(model), 0) << model << " imported again";
    }
    // The settings that were not edited keep their own values per model: b its normals and angle,
    // c its LOD settings, a its default.
    EXPECT_TRUE(readMeta("Models/b.fbx").calculateNormals);
    EXPECT_FLOAT_EQ(readMeta("Models/b.fbx").maxSmoothingAngle, 33.0f);
    EXPECT_TRUE(readMeta("Models/c.obj").generateLOD);
    EXPECT_EQ(readMeta("Models/c.obj").lodLevels, 3);
    EXPECT_FALSE(readMeta("Models/a.fbx").calculateNormals);

    // The inspector is asked for again, as its rows were made anew during the frame and row
    // pointers from before must not be used.
    editor = dynamic_cast<GX::Model3DEditor*>(current());
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->applyRow, nullptr) << "rebuilt after the frame";
    EXPECT_FALSE(editor->applyRow->visible) << "hidden again after Apply";
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Scale factor")->value, 2.0f);
}

TEST_F(ModelInspector, NormalsAndGenerateLodShowTheirRowsAtOnceAndKeepTheirValues)
{
    copyModel("FBX/box.fbx", "Models/a.fbx");
    // Values other than the defaults (2 levels, error 0.25), so that a reset to the defaults while
    // the rows are hidden would show.
    GX::SModel3DMeta record;
    record.generateLOD = true;
    record.lodLevels = 3;
    record.lodError = 0.5f;
    writeMeta("Models/a.fbx", record);
    GX::Model3DEditor* editor = select({"Models/a.fbx"});
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(shown("LOD/LOD levels"));
    EXPECT_EQ(row<GX::PropInt>("LOD/LOD levels")->value, 3);

    // Entry 1 turns calculateNormals on and entry 0 turns it off; the angle row follows at once,
    // with no Apply in between.
    pick(row<GX::PropComboBox>("Normals"), 1);
    EXPECT_TRUE(shown("Max smoothing angle"));
    EXPECT_TRUE(editor->metas[0]->settings.calculateNormals);
    EXPECT_TRUE(editor->applyRow->visible);
    pick(row<GX::PropComboBox>("Normals"), 0);
    EXPECT_FALSE(shown("Max smoothing angle"));

    auto* generate = row<GX::PropBool>("LOD/Generate LOD");
    ASSERT_NE(generate, nullptr);
    // The handler is called directly with the new value, in place of a click on the check box.
    generate->onChange(generate, false);
    frame();
    for (const char* path : {"LOD/LOD levels", "LOD/LOD error", "LOD/Preserve mesh topology"})
        EXPECT_FALSE(shown(path)) << path;
    EXPECT_EQ(editor->metas[0]->settings.lodLevels, 3) << "kept while hidden";
    EXPECT_FLOAT_EQ(editor->metas[0]->settings.lodError, 0.5f);
    // The row's limits are the same 1..3 to which a stored count is clamped when the meta file is
    // read; the two have to change together.
    EXPECT_EQ(row<GX::PropInt>("LOD/LOD levels")->minValue, 1);
    EXPECT_EQ(row<GX::PropInt>("LOD/LOD levels")->maxValue, 3);
}

TEST_F(ModelInspector, AnUnreadableMetaIsLoggedShowsTheDefaultsAndApplyWritesAValidOne)
{
    copyModel("FBX/box.fbx", "Models/a.fbx");
    // An ofstream does not create folders. The stream below is a temporary, so its text is flushed
    // and the file closed at the end of that statement, before the selection reads it.
    fs::create_directories(library + "Models");
    std::ofstream(library + "Models/a.fbx.meta") << "not a meta file";
    GX::Model3DEditor* editor = select({"Models/a.fbx"});
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(loggedContaining("] Error loading asset meta file: "));
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Scale factor")->value, 1.0f);
    // The edit starts from the default 1.0 and ends as a stored 3.0, which shows that Apply
    // replaced the damaged file with one that loads.
    typeInto(row("Scale factor"), "3");
    static_cast<GX::PropButton*>(editor->applyRow)->onClick(editor->applyRow);
    frame();
    EXPECT_FLOAT_EQ(readMeta("Models/a.fbx").scaleFactor, 3.0f);
}

TEST_F(ModelInspector, ApplyDeletesOnlyCacheFilesInsideTheLibraryAndSkipsPrefabs)
{
    copyModel("FBX/box.fbx", "Models/a.fbx");
    // Gives the model real cache files inside the library, next to the stray one made below.
    GX::cacheModel(assets, "Models/a.fbx", nullptr);
    // A mesh registered under a location outside the library that claims the model as its source.
    const std::string outside = (root / "Outside").string() + "/";
    fs::create_directories(outside);
    std::ofstream(outside + "stray.mesh") << "keep me";
    // The mesh is registered, marked loaded and names a.fbx as its source, so by its source file
    // it looks like one of the model's own. Its location alone sets it apart, and that is what
    // must keep its file from being deleted.
    auto* stray = new GX::Mesh();
    stray->setSourceFile("Models/a.fbx");
    stray->location = outside;
    stray->name = "stray.mesh";
    GX::Asset::setLoadedAsset(outside, "stray.mesh", stray);
    stray->loaded = true;

    GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
    object->setName("Held");
    ASSERT_TRUE(GX::Scene::savePrefab(assets, "Held.prefab", object));
    // A mixed selection: the model has a record to edit, while the prefab has none and must pass
    // through Apply untouched.
    GX::Model3DEditor* editor = select({"Models/a.fbx", "Held.prefab"});
    ASSERT_NE(editor, nullptr);
    typeInto(row("Scale factor"), "1.5");
    static_cast<GX::PropButton*>(editor->applyRow)->onClick(editor->applyRow);
    frame();
    EXPECT_TRUE(fs::exists(outside + "stray.mesh")) << "outside the library: kept";
    // The kept file is not passed over in silence: its full path has to appear in the log.
    EXPECT_TRUE(loggedContaining(outside + "stray.mesh"));
    EXPECT_FALSE(loggedContaining("] Import error: ")) << "the prefab is not imported as a model";
    EXPECT_GT(meshesOf("Models/a.fbx"), 0);
}

TEST_F(ModelInspector, ALodCountOutsideTheRowsRangeIsClampedWhereTheFileIsReadLoggedOnce)
{
    // One count as written to the meta file, with the count that must come out of reading it.
    struct Case
    {
        std::int32_t stored;
        std::int32_t used;
    };
    // Too large a count becomes 3, zero and negative counts become 1: 1000 gives 3 and -7 gives 1.
    // The last case, 2, lies within the range and must pass unchanged and without a warning.
    const Case cases[] = {{1000, 3}, {2000000000, 3}, {0, 1}, {-7, 1}, {2, 2}};
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // A model name of its own per case (lod0, lod1 and so on) keeps a case from meeting the
        // meta file, caches or loaded meshes of the one before.
        const std::string model = "Models/lod" + std::to_string(n++) + ".fbx";
        copyModel("FBX/box.fbx", model);
        GX::SModel3DMeta record;
        record.generateLOD = true;
        record.lodLevels = c.stored;
        writeMeta(model, record);
        // Emptied just before the selection, so the count of warnings below covers this selection
        // and nothing earlier.
        log.clear();
        GX::Model3DEditor* editor = select({model});
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(row<GX::PropInt>("LOD/LOD levels")->value, c.used);
        EXPECT_EQ(editor->metas[0]->settings.lodLevels, c.used);
        // Once, although the file was read for the records, the rows and the preview's import.
        const std::string warning = "[" + library + model + ".meta] LOD levels " + std::to_string(c.stored) +
                                    " is outside 1..3: " + std::to_string(c.used) + " used";
        // Compares the whole line and its type. For a stored 1000 exactly one such warning is
        // expected; for 2, where stored and used are equal, none.
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&](const testsupport::LogLine& line) {
                                    return line.text == warning && line.type == GX::Debug::Warning;
                                }),
                  c.stored == c.used ? 0 : 1);
        // With no entries the loops below would check nothing and still pass.
        ASSERT_FALSE(editor->previewEntries.empty());
        for (const auto& entry : editor->previewEntries)
            for (const GX::SubMesh* sub : entry.mesh->subMeshes)
                EXPECT_EQ(sub->lodIndices.size(), std::size_t(c.used)) << "the preview's import";

        // Apply writes the count used; the cache made again holds that many lists.
        static_cast<GX::PropButton*>(editor->applyRow)->onClick(editor->applyRow);
        frame();
        EXPECT_EQ(readMeta(model).lodLevels, c.used);
        // The inspector and its preview entries are taken afresh, since Apply imported the model
        // again and the earlier entries may no longer match.
        editor = dynamic_cast<GX::Model3DEditor*>(current());
        ASSERT_NE(editor, nullptr);
        ASSERT_FALSE(editor->previewEntries.empty());
        GX::Mesh* mesh = editor->previewEntries.front().mesh;
        // Copies of both strings are taken before the unload, so that they do not depend on the
        // mesh any more.
        const std::string location = mesh->getLocation(), name = mesh->getName();
        // Unloading first makes the load below read the cache file; otherwise the mesh in memory
        // could be handed back and the file would go untested.
        mesh->unload();
        mesh = GX::Mesh::load(location, name);
        ASSERT_NE(mesh, nullptr);
        ASSERT_FALSE(mesh->subMeshes.empty());
        EXPECT_EQ(mesh->subMeshes[0]->lodIndices.size(), std::size_t(c.used)) << "read from " << name;
    }
}

TEST_F(ModelInspector, AnImportThatFailsKeepsTheMeshCachesAndTheSettingsAsTheyWere)
{
    // One way for an import to fail, with the test model to copy and the name it gets in the
    // assets folder.
    struct Case
    {
        const char* why;
        const char* source;
        const char* model;
        bool cacheBlocked; // else the model file is damaged after the selection
    };
    // The two failures strike at different points. With the blocked cache the model is readable
    // and writing fails, already at the selection's import. With the damaged file the first import
    // succeeds and the one made by Apply cannot read its source.
    const Case cases[] = {{"a cache cannot be written (the import throws)", "OBJ/spider.obj", "Models/spider.obj", true},
                          {"the model can no longer be read", "FBX/box.fbx", "Models/box.fbx", false}};
    // The ".mesh" files of the library's model folder with their bytes.
    const auto meshFiles = [this] {
        std::map<std::string, std::string> files;
        // The regular-file test matters in the blocked case, where a folder stands under the name
        // of a cache and has no bytes to read.
        for (const auto& entry : fs::directory_iterator(library + "Models"))
            if (entry.path().extension() == ".mesh" && entry.is_regular_file())
            {
                std::ifstream in(entry.path(), std::ios::binary);
                files[entry.path().string()] =
                    std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        return files;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        const std::string model = c.model;
        copyModel(c.source, model);
        // A file cannot be written where a folder of that name stands, so the import fails at this
        // cache whoever runs the test. Index 1 is blocked, not 0.
        if (c.cacheBlocked)
            fs::create_directories(library + GX::meshCacheName(model, 1)); // a folder where a cache goes
        log.clear();
        GX::Model3DEditor* editor = select({model});
        ASSERT_NE(editor, nullptr) << "the preview's failed import leaves the Editor running";
        // Compares two booleans: the write error must be logged when the cache is blocked and must
        // be absent when it is not.
        EXPECT_EQ(loggedContaining("[" + assets + model + "] Import error: Writing to file failed"), c.cacheBlocked);
        // The state to compare with is taken after the selection and before Apply, so it includes
        // whatever the preview's import managed to write.
        const std::map<std::string, std::string> before = meshFiles();
        const int loaded = meshesOf(model);
        // Guards the comparison further down: with no mesh loaded at the start, "as many as
        // before" would prove nothing. The blocked model must still show at least two meshes.
        ASSERT_GE(loaded, c.cacheBlocked ? 2 : 1);
        // The file is damaged now and not earlier, because the selection needs a readable model to
        // make the caches that Apply then has to preserve. The text starts like a binary FBX file
        // and has no valid content after that.
        if (!c.cacheBlocked)
            std::ofstream(assets + model, std::ios::trunc) << "Kaydara FBX Binary  garbage";

        // A scale of 2.0 differs from the stored 1.0, so a setting that was saved and not put back
        // after the failed import would be seen below.
        typeInto(row("Scale factor"), "2.0");
        log.clear();
        static_cast<GX::PropButton*>(editor->applyRow)->onClick(editor->applyRow);
        frame();
        EXPECT_TRUE(loggedContaining("[" + assets + model + "] Import error: "));
        EXPECT_FLOAT_EQ(readMeta(model).scaleFactor, 1.0f) << "the settings as they were";
        const std::map<std::string, std::string> after = meshFiles();
        // Equal sizes together with the search for each earlier file mean the same set of files:
        // none lost and none added.
        EXPECT_EQ(after.size(), before.size());
        for (const auto& [file, bytes] : before)
        {
            const auto found = after.find(file);
            EXPECT_TRUE(found != after.end() && found->second == bytes) << file << " as it was";
            // No ".previous" file may remain beside a cache once Apply is over.
            EXPECT_FALSE(fs::exists(file + ".previous"));
        }
        EXPECT_EQ(meshesOf(model), loaded) << "the meshes read from their caches again";
        editor = dynamic_cast<GX::Model3DEditor*>(current());
        ASSERT_NE(editor, nullptr);
        // The rows have to agree with the restored file, so the typed 2.0 is gone from the
        // inspector too.
        EXPECT_FLOAT_EQ(row<GX::PropFloat>("Scale factor")->value, 1.0f);
        // Clears the caches, the blocking folder and the loaded meshes, so that the next case
        // starts from an empty library folder and its counts are its own.
        fs::remove_all(library + "Models");
        GX::Asset::unloadAll();
    }
}

// Plain functions of their arguments, checked without the fixture and so without a window or a
// project folder.
TEST(ModelPreviewFraming, TheTurnTheRadiusAndTheEmbeddedDistance)
{
    // The turn maps (x, y, z) to (-z, -y, -x): three different coordinates show both the swap of x
    // and z and the change of all signs.
    const glm::vec3 turned = glm::vec3(GX::modelPreviewTurn() * glm::vec4(1.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_NEAR(turned.x, -3.0f, 1e-5f);
    EXPECT_NEAR(turned.y, -2.0f, 1e-5f);
    EXPECT_NEAR(turned.z, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(GX::modelPreviewRadius(glm::vec3(-1.0f), glm::vec3(1.0f)), 1.0f);
    // The box is 4.5 wide on x, half of which is 2.25; the expected 4 is the distance of its far
    // side at x = -4 from the origin. The radius is thus not simply half the size.
    EXPECT_FLOAT_EQ(GX::modelPreviewRadius(glm::vec3(-4.0f, -1.0f, -2.0f), glm::vec3(0.5f, 1.0f, 2.0f)), 4.0f);
    // Wholly on the positive side: half the turned box's diagonal instead of a negative radius.
    const float r = GX::modelPreviewRadius(glm::vec3(1.0f), glm::vec3(3.0f));
    // The box has sides of 2, so its diagonal is sqrt(4 + 4 + 4) = 3.464 and half of it 1.732.
    EXPECT_NEAR(r, std::sqrt(12.0f) * 0.5f, 1e-5f);
    // A box without any extent gives 0.1 and not 0, so lengths scaled by the radius do not
    // collapse to nothing.
    EXPECT_FLOAT_EQ(GX::modelPreviewRadius(glm::vec3(2.0f), glm::vec3(2.0f)), 0.1f);
    // The size passed in is the whole diagonal, 3.4641, and the expected distance is 1.1 times
    // that: 3.8105.
    EXPECT_NEAR(GX::modelPreviewDistance(glm::vec3(0.0f), std::sqrt(12.0f), glm::vec3(0.0f), 640.0f, 480.0f), 3.8105f,
                1e-3f);
}

namespace
{
    // A mesh of one sub-mesh per list: the full index list and its LOD lists; its box from (-1,-1,-1) to (1,1,1).
    GX::Mesh* lodMesh(const std::vector<std::size_t>& full, const std::vector<std::vector<std::size_t>>& lods)
    {
        // The caller owns the mesh; the tests hold it in a unique_ptr.
        auto* mesh = new GX::Mesh();
        for (std::size_t i = 0; i < full.size(); ++i)
        {
            auto* sub = new GX::SubMesh();
            // The indices are all zero, as the tests look at how many there are and not at their
            // values.
            sub->indices.assign(full[i], 0u);
            // lods[i] is read without a check, so lods needs an entry for each entry of full, even
            // an empty one: {3} goes with {{}}.
            for (std::size_t n : lods[i])
                sub->lodIndices.emplace_back(n, 0u);
            mesh->subMeshes.push_back(sub);
        }
        // The box is set by hand because no vertices are given from which it could be worked out.
        // Its diagonal, sqrt(12), is what the orbit test expects.
        mesh->bounds = GX::AxisAlignedBox(glm::vec3(-1.0f), glm::vec3(1.0f));
        return mesh;
    }
}

TEST_F(ModelInspector, TheEmbeddedOrbitFramesTheBoxAndKeepsToItsLimits)
{
    // Declared before the preview, so it is destroyed after it and the entries never point to a
    // deleted mesh.
    std::unique_ptr<GX::Mesh> mesh(lodMesh({3}, {{}}));
    GX::Model3DEditor preview;
    preview.setPreview({{mesh.get(), {}, glm::mat4(1.0f)}, {nullptr, {}, glm::mat4(1.0f)}}, true, glm::vec3(9.0f), 0.0f,
                       glm::vec3(0.0f));
    EXPECT_TRUE(preview.embedded);
    EXPECT_EQ(preview.previewEntries.size(), 1u) << "entries without a mesh are skipped";
    // The embedded radius is the full diagonal of the box, 3.4641, where modelPreviewRadius gives
    // 1 for the same box.
    EXPECT_NEAR(preview.radius, std::sqrt(12.0f), 1e-5f);
    EXPECT_NEAR(preview.distance, 3.8105f, 1e-3f);

    // Less than the child window's 320, so the preview fits in it; the render target must come out
    // exactly this high.
    preview.embeddedHeight = 300.0f;
    const auto drawPreview = [&] {
        ui->window([&] {
            ImGui::BeginChild("Embedded", ImVec2(0.0f, 320.0f));
            preview.onUpdatePreview();
            ImGui::EndChild();
        });
    };
    ui->frame(drawPreview);
    // A long drag with the right button down turns the pitch to its limit and no further.
    ui->moveMouse(ImVec2(200.0f, 100.0f));
    // A frame with the pointer at rest over the preview comes before the press, so the drag begins
    // on an item already known to be hovered.
    ui->frame(drawPreview);
    ui->pressButton(1);
    ui->frame(drawPreview);
    // Twenty steps of 30 pixels make 600 in all. Each step has a frame of its own, because a drag
    // is measured from one frame to the next.
    for (int step = 1; step <= 20; ++step)
    {
        ui->moveMouse(ImVec2(200.0f, 100.0f + 30.0f * float(step)));
        ui->frame(drawPreview);
    }
    ui->releaseButton(1);
    ui->frame(drawPreview);
    // An exact match with the limit shows that the pitch is clamped to it and did not merely come
    // close.
    EXPECT_FLOAT_EQ(preview.pitch, GX::Model3DEditor::pitchLimit);

    // The drag ended at y = 700, far below the 320 pixel child window, so the pointer has to come
    // back first.
    ui->moveMouse(ImVec2(200.0f, 150.0f));  // the wheel counts over the preview only
    ui->frame(drawPreview);

    // One notch per frame, many more than are needed, so the distance runs into its lower limit:
    // 0.05 * 3.4641 = 0.173. The second loop goes the other way up to 40 * 3.4641 = 138.6.
    for (int i = 0; i < 200; ++i)
    {
        ui->wheel(0, 1);
        ui->frame(drawPreview);
    }
    EXPECT_FLOAT_EQ(preview.distance, 0.05f * preview.radius);
    for (int i = 0; i < 200; ++i)
    {
        ui->wheel(0, -1);
        ui->frame(drawPreview);
    }
    EXPECT_FLOAT_EQ(preview.distance, 40.0f * preview.radius);
    EXPECT_EQ(preview.previewTarget->width, int(preview.lastPreviewSize.x));
    EXPECT_EQ(preview.previewTarget->height, 300);
}

TEST_F(ModelInspector, TheLodSliderRunsOverTheFirstSubMeshsListsAndTheCountFallsBackPerSubMesh)
{
    // The first sub-mesh has 300 indices with lists of 120, 60 and 12; the second has 30 with a
    // single list of 18. The uneven lists are what the fallback needs.
    std::unique_ptr<GX::Mesh> mesh(lodMesh({300, 30}, {{120, 60, 12}, {18}}));
    GX::Model3DEditor preview;
    preview.setPreview({{mesh.get(), {}, glm::mat4(1.0f)}}, true, glm::vec3(0.0f), 1.0f, glm::vec3(0.0f));
    EXPECT_EQ(preview.lodListCount(), 3);
    // Level 0 draws the full lists and level n the n-th LOD list, so level 1 gives 120 + 18 = 138.
    // lodLevel is static, shared by all previews, and has to be set before each count.
    GX::Model3DEditor::lodLevel = 0;
    EXPECT_EQ(preview.drawnIndexCount(), 330u);
    GX::Model3DEditor::lodLevel = 2;
    EXPECT_EQ(preview.drawnIndexCount(), 60u + 30u) << "the second list, the full list where it is missing";
    GX::Model3DEditor::lodLevel = 1;
    EXPECT_EQ(preview.drawnIndexCount(), 120u + 18u);
    // The static level outlives the preview; back at 0, later previews draw the full lists again.
    GX::Model3DEditor::lodLevel = 0;

    std::unique_ptr<GX::Mesh> plain(lodMesh({6}, {{}}));
    GX::Model3DEditor other;
    other.setPreview({{plain.get(), {}, glm::mat4(1.0f)}}, true, glm::vec3(0.0f), 1.0f, glm::vec3(0.0f));
    EXPECT_EQ(other.lodListCount(), 0);
}

TEST_F(ModelInspector, TheInspectorFramesTheModelAndAMeshlessPrefabHasNoPreview)
{
    copyModel("FBX/box.fbx", "Models/a.fbx");
    GX::Model3DEditor* editor = select({"Models/a.fbx"});
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(editor->previewEntries.empty());
    EXPECT_TRUE(std::isfinite(editor->cameraPosition.x));
    EXPECT_GT(editor->radius, 0.0f);
    // The inspector's camera starts 15 radii out on the negative x axis, level with the origin.
    // The checks above come first because a radius that is zero or not finite would make this
    // comparison meaningless.
    EXPECT_FLOAT_EQ(editor->cameraPosition.x, -15.0f * editor->radius);
    EXPECT_EQ(editor->cameraPosition.y, 0.0f);

    GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
    object->setName("Empty");
    ASSERT_TRUE(GX::Scene::savePrefab(assets, "Empty.prefab", object));
    // The prefab comes first and has no mesh, so there is no preview, although the model behind it
    // has one. Both files are still recorded: one entry in prefabContents and one in metas.
    editor = select({"Empty.prefab", "Models/a.fbx"});
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->previewFunction) << "no Preview pane";
    EXPECT_TRUE(labels().empty()) << "a prefab first: no import rows";
    EXPECT_EQ(editor->prefabContents.size(), 1u);
    EXPECT_EQ(editor->metas.size(), 1u);
}

namespace
{
    // The text the prefab outline draws in one frame (Dear ImGui's log of the drawn items).
    class PrefabOutline : public TestSupport::InspectorTest
    {
    protected:
        // Draws the outline once inside a window and returns what it wrote as plain text, so that
        // tests can check the wording and the order without looking at pixels.
        std::string outline(GX::Model3DEditor& editor)
        {
            std::string text;
            ui->frame([&] {
                ui->window([&] {
                    ImGui::LogToBuffer();
                    editor.updatePrefabContents();
                    // Copied before LogFinish, which clears the log buffer.
                    text = GImGui->LogBuffer.c_str();
                    ImGui::LogFinish();
                });
            });
            return text;
        }
        // Makes a named object in the engine and hangs it under the parent's transform when there
        // is one; without a parent it stays a root.
        GX::GameObject* object(const std::string& name, GX::GameObject* parent = nullptr)
        {
            GX::GameObject* made = GX::Engine::getSingleton()->createGameObject();
            made->setName(name);
            if (parent)
                made->getTransform()->setParent(parent->getTransform());
            return made;
        }
    };

    // Gives npos when the part is missing. In an order check with EXPECT_LT the left part must
    // therefore be present, because npos is the largest value and not less than any position.
    std::size_t at(const std::string& text, const std::string& part) { return text.find(part); }
}

TEST_F(PrefabOutline, AnUnloadablePrefabShowsItsPathTheButtonAndTheNoticeWithoutASeparator)
{
    // A prefab that is gone by the time it is shown (a damaged one loads as what could be read).
    GX::Model3DEditor editor;
    // The file was never written. The inspector still keeps an entry for it, with a null scene,
    // and from that the outline draws the notice.
    editor.init({"Broken.prefab"});
    ASSERT_EQ(editor.prefabContents.size(), 1u);
    EXPECT_EQ(editor.prefabContents[0].scene, nullptr);
    const std::string text = outline(editor);
    EXPECT_NE(at(text, "Prefab: Broken.prefab"), std::string::npos) << text;
    EXPECT_LT(at(text, "Prefab: Broken.prefab"), at(text, "Contents (read-only)"));
    EXPECT_LT(at(text, "Contents (read-only)"), at(text, "Edit prefab / Transform"));
    EXPECT_LT(at(text, "Edit prefab / Transform"), at(text, "Unable to load prefab."));
    EXPECT_EQ(at(text, "----"), std::string::npos) << "no separator";
    EXPECT_EQ(at(text, "Objects:"), std::string::npos);
}

TEST_F(PrefabOutline, AChainOfSeventyStopsAtDepthSixtyFourAndTheRestFollowsTheRoot)
{
    // N0 is the root and each further object is the child of the one before, so the number in a
    // name is also its depth: N69 lies 69 levels down.
    GX::GameObject* root = object("N0");
    GX::GameObject* parent = root;
    for (int i = 1; i < 70; ++i)
        parent = object("N" + std::to_string(i), parent);
    ASSERT_TRUE(GX::Scene::savePrefab(assets, "Chain.prefab", root));
    GX::Model3DEditor editor;
    editor.init({"Chain.prefab"});
    ASSERT_NE(editor.prefabContents[0].scene, nullptr);
    const std::string text = outline(editor);
    // The count covers the whole prefab, including objects that the depth limit takes out of the
    // tree.
    EXPECT_NE(at(text, "Objects: 70"), std::string::npos);
    const std::size_t limit = at(text, "Hierarchy depth limit reached.");
    ASSERT_NE(limit, std::string::npos) << text;
    // N64, at depth 64, is the last one drawn in the tree. The notice takes the place of N65, and
    // N66 to N69 follow it in their order.
    EXPECT_LT(at(text, "N64\n"), limit);
    EXPECT_EQ(at(text, "N65\n"), std::string::npos) << "replaced by the notice";
    EXPECT_LT(limit, at(text, "N66\n"));
    EXPECT_LT(at(text, "N66\n"), at(text, "N67\n"));
    EXPECT_LT(at(text, "N68\n"), at(text, "N69\n"));
    EXPECT_NE(at(text, "----"), std::string::npos) << "the separator after a loaded prefab";
    EXPECT_EQ(editor.prefabContents[0].roots, std::vector<int>{0});
}

TEST_F(PrefabOutline, ComponentsAreNumberedWithinTheirKindAndMaterialsListed)
{
    GX::GameObject* crate = object("Crate");
    // Two components of one kind, of which the second is disabled, show that the numbers start at
    // 1 and that the state is marked per component.
    auto* first = new GX::BoxCollider();
    auto* second = new GX::BoxCollider();
    crate->addComponent(first);
    crate->addComponent(second);
    second->setEnabled(false);
    crate->setEnabled(false);
    ASSERT_TRUE(GX::Scene::savePrefab(assets, "Crate.prefab", crate));
    GX::Model3DEditor editor;
    editor.init({"Crate.prefab"});
    const std::string text = outline(editor);
    EXPECT_NE(at(text, "Crate (disabled)"), std::string::npos) << text;
    // The line end directly after the number proves that the first collider has no "(disabled)"
    // behind it.
    EXPECT_NE(at(text, "BoxCollider #1\n"), std::string::npos);
    EXPECT_NE(at(text, "BoxCollider #2 (disabled)"), std::string::npos);
    EXPECT_NE(at(text, "Layer: 0 | Tag: 0"), std::string::npos);
    EXPECT_NE(at(text, "Position: 0.000, 0.000, 0.000"), std::string::npos);
}

namespace
{
    // The centre of an item of the interface report written for the last frame; (-1, -1) when it is not there.
    ImVec2 reportedItem(const std::string& report, const std::string& name)
    {
        // Closes the report of the frame just drawn before it is read. The caller must have named
        // the report file ahead of that frame.
        GX::UiReport::endFrame(0, 0);
        testsupport::UiSnapshot snapshot;
        // A report that cannot be read is treated like a missing item: the empty rectangle leads
        // to (-1, -1), which callers catch by asserting that x is not negative.
        const testsupport::ScreenRect item =
            testsupport::UiSnapshot::read(report, snapshot) ? snapshot.item(name) : testsupport::ScreenRect{};
        return item.valid() ? item.centre() : ImVec2(-1.0f, -1.0f);
    }
}

TEST_F(PrefabOutline, OpenMaterialShowsTheMaterialsInspectorAfterTheFrame)
{
    fs::create_directories(assets + "Materials");
    fs::copy_file(fs::path(NORVA_TEST_SOURCE_DIR) / "Samples/Showcase/Assets/Materials/RedPlastic.material",
                  assets + "Materials/RedPlastic.material");
    // The prefab is put together from serialized records and not from live objects, so it can name
    // a mesh that does not exist. The outline has to list the names as they are stored.
    GX::SScene scene;
    GX::SGameObject lamp;
    lamp.name = "Lamp";
    lamp.uniqueName = "lamp-1";
    GX::SMeshRenderer renderer;
    renderer.meshName = "Missing.mesh";
    // The unnamed first slot must be listed as "Material: none", ahead of the named one, so slots
    // keep their place.
    renderer.materialNames = {"", "Materials/RedPlastic.material"};
    lamp.meshRenderers.push_back(renderer);
    scene.gameObjects.push_back(lamp);
    std::string error;
    ASSERT_TRUE(GX::BinarySerializer::saveFile(assets + "Lamp.prefab", scene, "Prefab", &error)) << error;

    auto* editor = new GX::Model3DEditor();
    editor->init({"Lamp.prefab"});
    // The panel holds the inspector from here on, so the button's action can replace it with the
    // material's.
    show(editor);
    const std::string text = outline(*editor);
    EXPECT_NE(at(text, "MeshRenderer"), std::string::npos) << text;
    EXPECT_NE(at(text, "Mesh: Missing.mesh"), std::string::npos);
    EXPECT_LT(at(text, "Material: none"), at(text, "Material: Materials/RedPlastic.material"));

    const std::string report = (root / "ui.report").string();
    GX::UiReport::setFile(report);
    frame();
    const ImVec2 button = reportedItem(report, "Inspector/Open material");
    GX::UiReport::setFile("");
    ASSERT_GE(button.x, 0.0f);
    // The click asks for another inspector, and the swap takes place after the frame. The old
    // editor pointer is not used past this line; current() is asked instead.
    ui->click(button, draw());
    frame();
    auto* material = dynamic_cast<GX::MaterialEditor*>(current());
    ASSERT_NE(material, nullptr) << "the Inspector panel shows the material";
    ASSERT_NE(material->material, nullptr);
    EXPECT_EQ(material->material->getName(), "Materials/RedPlastic.material");
}

TEST_F(ModelInspector, TheWheelMovesTheInspectorCameraByHalfTheRadiusWhateverTheStep)
{
    copyModel("FBX/box.fbx", "Models/a.fbx");
    GX::Model3DEditor* editor = select({"Models/a.fbx"});
    ASSERT_NE(editor, nullptr);
    const std::string report = (root / "ui.report").string();
    GX::UiReport::setFile(report);
    frame();
    const ImVec2 pane = reportedItem(report, "Inspector/Model preview");
    GX::UiReport::setFile("");
    ASSERT_GE(pane.x, 0.0f);
    // The pointer is moved in a frame of its own, so the preview is already hovered when the wheel
    // turns.
    ui->moveMouse(pane);
    frame();
    const float before = editor->cameraPosition.x;
    // Three notches move the camera by half a radius, the same as one notch would: the direction
    // counts, not the amount. From -15 radii it goes to -14.5, and a single notch back returns it
    // to -15.
    ui->wheel(0, 3);
    frame();
    EXPECT_FLOAT_EQ(editor->cameraPosition.x, before + 0.5f * editor->radius);
    ui->wheel(0, -1);
    frame();
    EXPECT_FLOAT_EQ(editor->cameraPosition.x, before);

    // A re-init queued for an inspector that the panel has replaced meanwhile does nothing.
    editor->updateEditor();
    // The panel drops the old inspector while its re-init is still queued; the frame below then
    // runs the queue. The new inspector was never given files, so an empty list shows that the
    // re-init did not reach it.
    show(new GX::Model3DEditor());
    frame();
    EXPECT_TRUE(dynamic_cast<GX::Model3DEditor*>(current())->files.empty());
}
