/*
 * Checks how scenes reach and leave the disk: progress reports while loading, loading from a zip
 * archive, saves that fail halfway, geometry caches kept beside the scene, and the names and
 * fallbacks used to find meshes and materials. Tests write real files below the fixture's root
 * folder, then compare file contents, the engine's object list and the call lists recorded by the
 * doubles. Some tests change state that outlives them, such as the file size limit, a signal
 * handler, the component kind table or the CSG service, and put it back once they are done with
 * it.
 */
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <gtest/gtest.h>

#include "Components/Transform.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Scene/SceneDoubles.h"

using namespace SceneTest;
using CoreTest::makeObject;
using GX::Scene;

namespace
{
    // Returns the whole file unchanged, or an empty string if it cannot be opened, so compare
    // against content known not to be empty.
    std::string readBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Creates the parent folders first, because ofstream does not. An existing file is
    // overwritten.
    void touch(const std::string& path, const std::string& text = "x")
    {
        GX::IO::createDir(GX::IO::getFilePath(path), true);
        std::ofstream(path, std::ios::binary) << text;
    }

    // Makes count objects without parents: O0 with unique name u0, O1 with u1, and so on. The
    // index in the name lets a progress text be matched to its object.
    GX::SScene numberedScene(int count)
    {
        GX::SScene scene;
        for (int i = 0; i < count; ++i)
        {
            GX::SGameObject o;
            o.name = "O" + std::to_string(i);
            o.uniqueName = "u" + std::to_string(i);
            scene.gameObjects.push_back(o);
        }
        return scene;
    }

    // Records each request that matters to the tests and does no geometry work. Every model claims
    // to need a rebuild, so a save always goes through rebuild and save.
    class FakeCSG : public GX::SceneCSGService
    {
    public:
        std::vector<GX::Component*> models;
        std::vector<std::string> calls;
        bool cacheLoads = true;
        std::vector<GX::Component*> getModels() override { return models; }
        bool needsRebuild(GX::Component*) override { return true; }
        void rebuild(GX::Component* model) override { calls.push_back("rebuild " + model->getGameObject()->getName()); }
        void save(const std::string& library, const std::string& path, GX::Component*) override
        {
            calls.push_back("save " + path);
            // Writes a real file so that tests can check which caches exist afterwards. The stream
            // creates no folders, so the target folder must already be there.
            std::ofstream(library + path, std::ios::binary) << "csg";
        }
        // Never looks at the file; cacheLoads alone decides the outcome, which lets a test force
        // the rebuild path.
        bool load(const std::string&, const std::string& path, GX::Component*) override
        {
            calls.push_back("load " + path);
            return cacheLoads;
        }
        void updateBrushBounds(GX::Component* brush) override
        {
            calls.push_back("bounds " + brush->getGameObject()->getName());
        }
    };
}

class SceneStorage : public SceneFixture
{
};

// reportedAt lists, in order, the indices of the objects for which a report is expected.
struct ProgressCase
{
    int objects;
    std::vector<int> reportedAt;
};

class SceneProgress : public SceneFixture, public ::testing::WithParamInterface<ProgressCase>
{
};

// Saves a scene with the given number of objects, loads it with a callback and compares each
// report's fraction and text with the expected index.
TEST_P(SceneProgress, ReportsEveryFivePercentOfTheObjects)
{
    const ProgressCase& c = GetParam();
    GX::SScene scene = numberedScene(c.objects);
    ASSERT_TRUE(GX::BinarySerializer::saveFile(assetsFolder + "Scenes/Many.scene", scene, "Scene"));
    std::vector<std::pair<float, std::string>> reports;
    Scene::load(assetsFolder, "Scenes/Many.scene",
                [&](float fraction, std::string text) { reports.emplace_back(fraction, text); });

    EXPECT_EQ(engine.getGameObjects().size(), static_cast<size_t>(c.objects));
    // Must stop the test on a mismatch, since the loop indexes reportedAt by the position in
    // reports.
    ASSERT_EQ(reports.size(), c.reportedAt.size());
    for (size_t k = 0; k < reports.size(); ++k)
    {
        const int i = c.reportedAt[k];
        // The percentage is cut to a whole number before it is divided again. With 39 objects,
        // index 1 gives 100 / 39 = 2.56, cut to 2, so 0.02 is reported.
        const float expected =
            static_cast<float>(static_cast<int>(100.0f / static_cast<float>(c.objects) * static_cast<float>(i))) / 100.0f;
        EXPECT_FLOAT_EQ(reports[k].first, expected) << i;
        EXPECT_EQ(reports[k].second, "Processing object: O" + std::to_string(i));
    }
}

// The end is excluded: range(0, 100, 5) gives 0, 5, ... 95, which is 20 values. The step must be
// positive or the loop does not advance.
std::vector<int> range(int from, int to, int step)
{
    std::vector<int> v;
    for (int i = from; i < to; i += step)
        v.push_back(i);
    return v;
}

// The cases match an interval of five percent of the count, cut to an integer: 19 gives 0.95, so 0
// and no reports; 39 gives 1.95, so 1 and a report for every object; 100 gives a report for every
// fifth.
INSTANTIATE_TEST_SUITE_P(Counts, SceneProgress,
                         ::testing::Values(ProgressCase{19, {}}, ProgressCase{39, range(0, 39, 1)},
                                           ProgressCase{100, range(0, 100, 5)}));

TEST_F(SceneStorage, HundredObjectsReportRoundFractions)
{
    GX::SScene scene = numberedScene(100);
    ASSERT_TRUE(GX::BinarySerializer::saveFile(assetsFolder + "Scenes/H.scene", scene, "Scene"));
    std::vector<float> fractions;
    Scene::load(assetsFolder, "Scenes/H.scene", [&](float f, std::string) { fractions.push_back(f); });
    ASSERT_EQ(fractions.size(), 20u);
    // Written as plain numbers, independent of the formula in the test above. Report 1 belongs to
    // object 5 and report 19 to object 95, so the last fraction is 0.95 and not 1.
    EXPECT_FLOAT_EQ(fractions[1], 0.05f);
    EXPECT_FLOAT_EQ(fractions[19], 0.95f);
}

// Saves a scene to the folder, packs the same bytes into a zip and expects both sources to load
// into identical objects.
TEST_F(SceneStorage, ArchiveGivesTheSameSceneAsTheFolder)
{
    GX::GameObject* a = makeObject("A");
    addPart(a, "MonoScript", 0, "S");
    addPart(a, "Light", 7);
    makeObject("B", a);
    makeObject("C");
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Z.scene"));
    const std::string bytes = readBytes(assetsFolder + "Scenes/Z.scene");

    const std::string archivePath = (root / "Assets.resources").string();
    int err = 0;
    zip_t* w = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(w, nullptr);
    // The last argument of zip_source_buffer hands the buffer to libzip, which releases it with
    // free(), so it has to come from malloc.
    void* copy = std::malloc(bytes.size());
    std::memcpy(copy, bytes.data(), bytes.size());
    zip_file_add(w, "Scenes/Z.scene", zip_source_buffer(w, copy, bytes.size(), 1), ZIP_FL_ENC_UTF_8);
    // libzip writes the archive on close, so this must succeed before the file can be opened for
    // reading.
    ASSERT_EQ(zip_close(w), 0);
    // The trailing slash makes the archive path look like a folder prefix. The same string is the
    // key in engine.archives.
    const std::string packed = archivePath + "/";
    engine.openArchive(packed);
    ASSERT_NE(engine.archives[packed], nullptr);

    // Describes each object in one line with its name, unique name, parent name after "<" and
    // component types. It reads the engine when called, so it has to run after each load, before
    // the next one replaces the objects.
    auto snapshot = [&] {
        std::vector<std::string> out;
        for (GX::GameObject* o : engine.getGameObjects())
        {
            std::string line = o->getName() + " " + o->getUniqueName() + " <";
            if (o->getTransform()->getParent())
                line += o->getTransform()->getParent()->getGameObject()->getName();
            for (const std::string& t : types(o))
                line += " " + t;
            out.push_back(line);
        }
        return out;
    };
    Scene::load(assetsFolder, "Scenes/Z.scene");
    const auto fromFolder = snapshot();
    Scene::load(packed, "Scenes/Z.scene");
    EXPECT_EQ(Scene::loadedScene, "Scenes/Z.scene");
    EXPECT_EQ(snapshot(), fromFolder);
    // The types in the snapshot do not show values, so one is checked directly. Slot 2 is the
    // Light, added after the MonoScript in slot 1.
    EXPECT_EQ(static_cast<Part*>(byName("A")->getComponents()[2])->value, 7.0f);

    log.errors.clear();
    Scene::load(packed, "Scenes/Missing.scene");
    EXPECT_EQ(log.errors, (std::vector<std::string>{"[Scenes/Missing.scene] Error loading scene: file does not exists"}));
    // A failed load still removes the objects of the scene that was open before.
    EXPECT_TRUE(engine.getGameObjects().empty());

    // The map holds only the handle, so it is closed before its entry is erased.
    zip_close(engine.archives[packed]);
    engine.archives.erase(packed);

    // A folder that is neither a directory nor an open archive reads as missing.
    log.errors.clear();
    Scene::load((root / "Nowhere").string() + "/", "Scenes/Z.scene");
    EXPECT_EQ(log.errors.back(), "[Scenes/Z.scene] Error loading scene: file does not exists");
    EXPECT_TRUE(Scene::loadedScene.empty());
}

TEST_F(SceneStorage, FailedWriteKeepsThePreviousFileByteForByte)
{
    makeObject("First");
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Keep.scene"));
    const std::string file = assetsFolder + "Scenes/Keep.scene";
    const std::string before = readBytes(file);
    // The extra objects make the new scene file far larger than the old one, so it is sure to hit
    // the limit set below.
    for (int i = 0; i < 200; ++i)
        makeObject("Filler" + std::to_string(i));
    // A name other than the one being saved, so that a failed save that still updated loadedScene
    // would be noticed.
    Scene::loadedScene = "Scenes/Other.scene";

    // Files may not grow past the old size: the temporary file fails mid-write.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. While it is ignored, a write past the limit returns an
    // error that the save can handle.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // Only the soft limit is lowered, so the process may raise it again without special rights.
    // The 16 bytes leave room for the write to start before it fails.
    limited.rlim_cur = before.size() + 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved = Scene::save(assetsFolder, "Scenes/Keep.scene");
    // Put back before any check runs, since the limit applies to every file the process writes,
    // including the test's own output.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(Scene::loadedScene, "Scenes/Other.scene");
    ASSERT_FALSE(log.errors.empty());
    // rfind with position 0 tests for a prefix; the text after it depends on the system error and
    // is not compared.
    EXPECT_EQ(log.errors.back().rfind("[Scenes/Keep.scene] Error saving scene: ", 0), 0u);
    // No temporary file is left beside the scene.
    int entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(root / "Assets" / "Scenes"))
        entries += entry.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST_F(SceneStorage, FailingComponentOrReadOnlyFolderKeepsThePreviousFile)
{
    makeObject("First");
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Keep.scene"));
    const std::string file = assetsFolder + "Scenes/Keep.scene";
    const std::string before = readBytes(file);

    GX::ComponentKind exploding;
    exploding.typeName = "Exploding";
    // The save must turn an exception from a component's callback into a false result instead of
    // letting it out.
    exploding.save = [](GX::Component*, int, GX::SGameObject&) { throw std::runtime_error("no record"); };
    GX::ComponentKinds::add(exploding);
    addPart(makeObject("Second"), "Exploding");
    EXPECT_FALSE(Scene::save(assetsFolder, "Scenes/Keep.scene"));
    // The kind table is shared by all tests. Removing the kind also means the next save cannot
    // fail because of this callback.
    GX::ComponentKinds::remove("Exploding");
    EXPECT_EQ(readBytes(file), before);

    // Permissions bind only without root rights.
    if (geteuid() != 0)
    {
        const std::string folder = (root / "Assets" / "Scenes").string();
        // Without write permission on the folder, no file can be created or renamed in it, even
        // though the old scene file itself stays readable.
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        EXPECT_FALSE(Scene::save(assetsFolder, "Scenes/Keep.scene"));
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(readBytes(file), before);
    }
}

TEST_F(SceneStorage, SaveRefreshesTheGeometryCaches)
{
    FakeCSG fakeCsg;
    // The service keeps a pointer to this local object, so the fixture's own double is set again
    // in the last line of the test.
    GX::SceneServices::setCSG(&fakeCsg);
    // The factory lets Scene::load, at the end of the test, make the model's part again from its
    // saved record.
    GX::ComponentKinds::add(GX::ComponentKinds::define<Part, GX::SCSGModel>(
        "CSGModel", GX::ComponentKinds::CSGModelOrder, &GX::SGameObject::csgModels, nullptr, nullptr,
        [] { return new Part("CSGModel"); }));
    GX::GameObject* model = makeObject("Model");
    fakeCsg.models.push_back(addPart(model, "CSGModel"));
    const std::string staticPath = Scene::getStaticGeometryCachePath("Scenes/Level1.scene");
    // The folder follows the scene path without its extension, while the hash is taken from the
    // bare scene name.
    EXPECT_EQ(staticPath, "Scenes/Level1/Static Geometry/" + GX::Hash::md5("Level1") + ".mesh");
    touch(libraryFolder + staticPath);
    touch(libraryFolder + "Scenes/Level1/CSG Geometry/stale.mesh");

    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Level1.scene"));

    const std::string csgPath = "Scenes/Level1/CSG Geometry/" +
                                GX::Hash::md5("Level1_" + model->getUniqueName() + "_csg") + ".mesh";
    EXPECT_EQ(Scene::getCSGCachePath("Scenes/Level1.scene", model->getUniqueName()), csgPath);
    // Rebuild comes before save, so the cache holds the new geometry.
    EXPECT_EQ(fakeCsg.calls, (std::vector<std::string>{"rebuild Model", "save " + csgPath}));
    // No batches: the old static cache is gone; models that no longer exist leave no cache.
    EXPECT_FALSE(GX::IO::fileExists(libraryFolder + staticPath));
    EXPECT_FALSE(GX::IO::fileExists(libraryFolder + "Scenes/Level1/CSG Geometry/stale.mesh"));
    EXPECT_TRUE(GX::IO::fileExists(libraryFolder + csgPath));

    // Without models the scene ends with no CSG folder at all.
    fakeCsg.models.clear();
    // This only empties the fake's list of models. The object and its part stay in the engine and
    // are therefore still in the scene saved next, which is what the load below relies on.
    fakeCsg.calls.clear();
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Level1.scene"));
    EXPECT_FALSE(GX::IO::dirExists(libraryFolder + "Scenes/Level1/CSG Geometry/"));
    EXPECT_TRUE(fakeCsg.calls.empty());

    // Loading reads the model's cache; one that fails is rebuilt.
    fakeCsg.models.clear();
    fakeCsg.calls.clear();
    fakeCsg.cacheLoads = false;
    Scene::load(assetsFolder, "Scenes/Level1.scene");
    // The path is the same as at the first save, because it is built from the unique name, which
    // the scene file preserves.
    EXPECT_EQ(fakeCsg.calls, (std::vector<std::string>{"load " + csgPath, "rebuild Model"}));
    GX::ComponentKinds::remove("CSGModel");
    GX::SceneServices::setCSG(&csg);
}

TEST(SceneAssetNames, OnlyNamesInsideTheirFolderAreSafe)
{
    // The accepted names never climb above their starting folder: "a/../b.mesh" goes down one and
    // back to zero. "a/b/../../../c" goes down two and up three, so it ends outside. Backslashes
    // count as separators, and empty names, absolute paths, server paths and drive letters are
    // refused.
    struct Case
    {
        const char* name;
        bool safe;
    } cases[] = {
        {"Materials/Stone.material", true}, {"a/../b.mesh", true},        {"./x.png", true},
        {"", false},                        {"/etc/passwd", false},        {"\\\\server\\share", false},
        {"C:/Windows/x", false},            {"../Outside.fbx", false},     {"Models/../../x", false},
        {"Models\\..\\..\\x", false},       {"a/b/../../../c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scene::isSafeAssetName(c.name), c.safe) << c.name;
}

TEST_F(SceneStorage, UnsafeSkyMaterialIsLoggedAndSkipped)
{
    GX::SScene scene;
    scene.skyboxMaterial = "../../Sky.material";
    ASSERT_TRUE(GX::BinarySerializer::saveFile(assetsFolder + "Scenes/Sky.scene", scene, "Scene"));
    renderer.calls.clear();
    Scene::load(assetsFolder, "Scenes/Sky.scene");
    // Other sky calls are allowed during the load; just the refused name must not reach the
    // renderer.
    for (const std::string& call : renderer.calls)
        EXPECT_NE(call, "sky ../../Sky.material");
    ASSERT_FALSE(log.warnings.empty());
    EXPECT_NE(log.warnings.back().find("../../Sky.material"), std::string::npos);
}

TEST_F(SceneStorage, MeshResolutionImportsDeletesOrLeavesAlone)
{
    const GX::ComponentLoadContext context = GX::ComponentLoadContext::fromEngine();
    touch(assetsFolder + "Models/Crate.fbx");

    // Cache missing, source in the project: imported again, then loaded.
    EXPECT_NE(Scene::resolveMesh(context, "Models/Crate/Box.mesh", "Models/Crate.fbx"), nullptr);
    // The order shows that the import ran first, so the mesh is requested once its source has been
    // processed.
    EXPECT_EQ(assets.calls, (std::vector<std::string>{"import Models/Crate.fbx", "mesh Models/Crate/Box.mesh"}));

    // Source gone: the cached mesh is deleted.
    touch(libraryFolder + "Models/Gone/Box.mesh");
    Scene::resolveMesh(context, "Models/Gone/Box.mesh", "Models/Gone.fbx");
    EXPECT_FALSE(GX::IO::fileExists(libraryFolder + "Models/Gone/Box.mesh"));

    // Names that leave their folder neither delete nor import anything.
    touch(libraryFolder + "Models/Kept/Box.mesh");
    // A real file outside the library, so its survival can be checked after a call with a name
    // that climbs out.
    touch((root / "Outside.mesh").string());
    assets.calls.clear();
    Scene::resolveMesh(context, "Models/Kept/Box.mesh", "../../Outside.fbx");
    EXPECT_EQ(Scene::resolveMesh(context, "../Outside.mesh", "Models/Crate.fbx"), nullptr);
    EXPECT_TRUE(GX::IO::fileExists(libraryFolder + "Models/Kept/Box.mesh"));
    EXPECT_TRUE(GX::IO::fileExists((root / "Outside.mesh").string()));
    // The first call still loads its mesh although the source name was refused. The second, with a
    // refused mesh name, returns null without asking the asset service.
    EXPECT_EQ(assets.calls, (std::vector<std::string>{"mesh Models/Kept/Box.mesh"}));
}

TEST_F(SceneStorage, MissingMaterialsAreRecreatedOrDefaulted)
{
    const GX::ComponentLoadContext context = GX::ComponentLoadContext::fromEngine();
    // One usable name, one empty and one that climbs out. The result keeps one entry per name in
    // the same order, with null for those that cannot be used, so indices still match.
    const std::vector<std::string> names{"Materials/Wood.material", "", "../../Evil.material"};

    std::vector<GX::Material*> project = Scene::resolveMaterials(context, names, "Models/Crate.fbx");
    ASSERT_EQ(project.size(), 3u);
    EXPECT_NE(project[0], nullptr);
    EXPECT_EQ(project[1], nullptr);
    EXPECT_EQ(project[2], nullptr);
    // The lookup is tried twice before the material is created. The other two names cause no call
    // at all.
    EXPECT_EQ(assets.calls, (std::vector<std::string>{"material Materials/Wood.material", "material Materials/Wood.material",
                                                      "create Materials/Wood.material"}));

    // A built-in model falls back to the default material (none here).
    touch(context.builtinFolder + "Models/Cube.fbx");
    assets.calls.clear();
    std::vector<GX::Material*> builtin = Scene::resolveMaterials(context, {"Materials/Wood.material"}, "Models/Cube.fbx");
    EXPECT_EQ(builtin[0], nullptr);
    // One call fewer than for the project model above. Only the count is compared here, not the
    // calls themselves.
    EXPECT_EQ(assets.calls.size(), 2u);
}
