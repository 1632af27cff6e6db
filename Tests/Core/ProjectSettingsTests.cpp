/*
 * Checks ProjectSettings with its defaults, limits, presets and versioned file, and the reloading
 * of the project's textures. Setters and normalize bring values into range, save writes a record
 * with a version number, and load reads the fields which that version has and gives the newer ones
 * their defaults. Failures in load go to Debug's error listener, which the fixture collects in
 * errors. The fixture also points the Engine singleton's settingsPath at a folder of its own and
 * restores it afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <unistd.h>

#include "Core/Debug.h"
#include "Core/Hash.h"
#include "Core/ProjectSettings.h"
#include "CoreDoubles.h"

using GX::ProjectSettings;
namespace fs = std::filesystem;

namespace
{
    // Writes files of any record version through the same field list.
    struct VersionedSettings : ProjectSettings
    {
        // save takes the version from the virtual getVersion, so changing this between saves gives
        // older, future or negative versions.
        int forced = 5;
        int getVersion() override { return forced; }
    };

    std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    class ProjectSettingsFiles : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            dir = (fs::temp_directory_path() / ("norva_settings_" + std::to_string(::getpid()))).string() + "/";
            fs::remove_all(dir);
            fs::create_directories(dir);
            oldSettingsPath = GX::Engine::getSingleton()->settingsPath;
            GX::Engine::getSingleton()->settingsPath = dir;
            GX::Debug::errorListener = [this](std::string m) { errors.push_back(m); };
        }
        void TearDown() override
        {
            // The listener captures the fixture, so it has to go before the fixture is destroyed.
            GX::Debug::clearListeners();
            GX::Engine::getSingleton()->settingsPath = oldSettingsPath;
            fs::remove_all(dir);
        }
        std::string file() const { return dir + "Engine.settings"; }

        std::string dir;
        std::string oldSettingsPath;
        std::vector<std::string> errors;
    };
}

TEST(ProjectSettings, Defaults)
{
    ProjectSettings s;
    EXPECT_EQ(s.getVersion(), 5);
    EXPECT_EQ(s.startupScene, "");
    EXPECT_EQ(s.screenWidth, 1280);
    EXPECT_EQ(s.screenHeight, 800);
    EXPECT_TRUE(s.useNativeResolution && s.fullScreen && s.vSync && s.shadowsEnabled && s.shadowsPresetFlag);
    EXPECT_FALSE(s.exclusiveMode || s.fxaa || s.dynamicResolution || s.autoDynamicResolution || s.bloom || s.ssao ||
                 s.ssr || s.steamApiEnabled);
    EXPECT_EQ(s.autoDynamicResolutionTargetFPS, 60);
    EXPECT_EQ(s.dynamicResolutionValue, 1.0f);
    EXPECT_EQ(s.directionalShadowsQuality, 2048);
    EXPECT_EQ(s.spotShadowsQuality, 1024);
    EXPECT_EQ(s.pointShadowsQuality, 2048);
    EXPECT_EQ(s.shadowsCascadesCount, 4);
    EXPECT_EQ(s.shadowsSofteness, 2);
    EXPECT_EQ(s.shadowsDistance, 100.0f);
    EXPECT_EQ(s.textureCompression, 2);
    EXPECT_EQ(s.textureCompressionQuality, 1);
    EXPECT_EQ(s.textureMaxResolution, 4096);
    EXPECT_EQ(s.steamAppId, 0);
    EXPECT_TRUE(s.tags.empty() && s.layers.empty() && s.scenesInBuild.empty());
    // By default each layer collides with each other one, so a project only stores what it
    // switches off as false.
    EXPECT_TRUE(std::all_of(s.collisionMatrix.begin(), s.collisionMatrix.end(), [](bool b) { return b; }));
    EXPECT_EQ(s.tonemap, 1);
    EXPECT_EQ(s.exposure, 1.0f);
    EXPECT_EQ(s.brightness, 0.0f);
    EXPECT_EQ(s.contrast, 1.0f);
    EXPECT_EQ(s.saturation, 1.0f);
    EXPECT_EQ(s.bloomThreshold, 1.0f);
    EXPECT_FLOAT_EQ(s.bloomIntensity, 0.1f);
    EXPECT_EQ(s.bloomRadius, 1.0f);
    EXPECT_EQ(s.bloomResolutionDivisor, 2);
    EXPECT_EQ(s.aoRadius, 1.0f);
    EXPECT_EQ(s.aoIntensity, 1.0f);
    EXPECT_FLOAT_EQ(s.aoBias, 0.02f);
    EXPECT_EQ(s.aoSamples, 16);
    EXPECT_EQ(s.ssrDistance, 30.0f);
    EXPECT_FLOAT_EQ(s.ssrThickness, 0.2f);
    // Level 0 means that the settings match no preset. The defaults have fxaa off, while the
    // presets 1 to 3 turn it on.
    EXPECT_EQ(s.getQualityLevel(), 0);
}

TEST(ProjectSettings, Limits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Member pointers tie a setter to the field it writes, so one table covers both ways in which
    // a value can arrive.
    struct Case
    {
        void (ProjectSettings::*setter)(float);
        float ProjectSettings::*field;
        float given;
        float stored;
    };
    // Finite values are clamped to the nearest limit: exposure 100 becomes 16 and 0 becomes 0.01.
    // NaN and infinity take the field's default instead, so infinite contrast gives 1 and a NaN
    // thickness gives 0.2.
    const Case cases[] = {
        {&ProjectSettings::setExposure, &ProjectSettings::exposure, 100.0f, 16.0f},
        {&ProjectSettings::setExposure, &ProjectSettings::exposure, 0.0f, 0.01f},
        {&ProjectSettings::setExposure, &ProjectSettings::exposure, nan, 1.0f},
        {&ProjectSettings::setBloomRadius, &ProjectSettings::bloomRadius, 0.1f, 0.5f},
        {&ProjectSettings::setAoBias, &ProjectSettings::aoBias, 0.7f, 0.5f},
        {&ProjectSettings::setBrightness, &ProjectSettings::brightness, -5.0f, -1.0f},
        {&ProjectSettings::setContrast, &ProjectSettings::contrast, std::numeric_limits<float>::infinity(), 1.0f},
        {&ProjectSettings::setSaturation, &ProjectSettings::saturation, 3.5f, 3.5f},
        {&ProjectSettings::setBloomThreshold, &ProjectSettings::bloomThreshold, 40.0f, 32.0f},
        {&ProjectSettings::setBloomIntensity, &ProjectSettings::bloomIntensity, -1.0f, 0.0f},
        {&ProjectSettings::setAoRadius, &ProjectSettings::aoRadius, 0.0f, 0.01f},
        {&ProjectSettings::setAoIntensity, &ProjectSettings::aoIntensity, 9.0f, 4.0f},
        {&ProjectSettings::setSsrDistance, &ProjectSettings::ssrDistance, 0.0f, 0.1f},
        {&ProjectSettings::setSsrThickness, &ProjectSettings::ssrThickness, nan, 0.2f},
    };
    for (const Case& c : cases)
    {
        ProjectSettings s;
        (s.*c.setter)(c.given);
        EXPECT_FLOAT_EQ(s.*c.field, c.stored) << c.given;

        ProjectSettings n;
        // A direct write goes round the setter, so normalize has to apply the same limits by
        // itself.
        n.*c.field = c.given;
        n.normalize();
        EXPECT_FLOAT_EQ(n.*c.field, c.stored) << c.given;
    }

    ProjectSettings s;
    // These three fields allow a few fixed choices, and another number falls back to the default
    // instead of the nearest limit. 12 samples become 16, a divisor of 3 becomes 2, and tone map 7
    // becomes 1, where clamping to the range 0 to 2 would give 2.
    for (auto [given, stored] : {std::pair{12, 16}, {8, 8}, {32, 32}})
    {
        s.aoSamples = given;
        s.normalize();
        EXPECT_EQ(s.aoSamples, stored);
    }
    for (auto [given, stored] : {std::pair{3, 2}, {1, 1}, {4, 4}})
    {
        s.bloomResolutionDivisor = given;
        s.normalize();
        EXPECT_EQ(s.bloomResolutionDivisor, stored);
    }
    for (auto [given, stored] : {std::pair{7, 1}, {-1, 1}, {2, 2}, {0, 0}})
    {
        s.tonemap = given;
        s.normalize();
        EXPECT_EQ(s.tonemap, stored);
    }
}

// The stored tone-map int names its curve; an unknown one (not yet normalised) is ACES.
TEST(ProjectSettings, ToneMapIntNamesItsCurve)
{
    using T = GX::ToneMapOperator;
    GX::ProjectSettings s;
    for (auto [stored, curve] :
         {std::pair{0, T::Reinhard}, {1, T::Aces}, {2, T::Uchimura}, {3, T::Aces}, {-1, T::Aces}})
    {
        s.tonemap = stored;
        EXPECT_EQ(s.getToneMapOperator(), curve) << stored;
    }
}

TEST(ProjectSettings, QualityPresets)
{
    for (int level : {1, 2, 3})
    {
        ProjectSettings s;
        s.applyQualityLevel(level);
        EXPECT_EQ(s.getQualityLevel(), level);
        EXPECT_TRUE(s.fxaa);
    }
    ProjectSettings s;
    s.applyQualityLevel(2);
    EXPECT_EQ(s.aoSamples, 16);
    // The level is worked out from the present fields, so a plain write to one of them is enough
    // to leave preset 2. The count goes back to 4 before fxaa changes, so that each field is
    // tested by itself.
    s.shadowsCascadesCount = 3;
    EXPECT_EQ(s.getQualityLevel(), 0);
    s.shadowsCascadesCount = 4;
    s.fxaa = false;
    EXPECT_EQ(s.getQualityLevel(), 0);
}

TEST(ProjectSettings, DynamicResolutionRebuildsCameraTargets)
{
    // The scope supplies the renderer double that counts the rebuilds, so it must exist before the
    // first setter runs.
    CoreTest::ServiceScope scope;
    ProjectSettings s;
    s.setDynamicResolution(true);
    s.setAutoDynamicResolution(true);
    s.setDynamicResolutionValue(5.0f);
    // The value is stored as given, with no limit at 1. Each of the three setters asks for one
    // rebuild.
    EXPECT_EQ(s.dynamicResolutionValue, 5.0f);
    EXPECT_EQ(scope.renderer.cameraRebuilds, 3);
}

TEST_F(ProjectSettingsFiles, SaveAndLoad)
{
    ProjectSettings s;
    s.startupScene = "Scenes/Main.scene";
    s.screenWidth = 640;
    s.fxaa = true;
    s.tags = {"Player", "Enemy"};
    s.layers = {"Default"};
    s.scenesInBuild = {"Scenes/Main.scene", "Scenes/B.scene"};
    // The matrix has a direction: this turns off (3, 7) only, and (7, 3) is still on after
    // loading.
    s.setLayerCollision(3, 7, false);
    s.tonemap = 2;
    s.exposure = 100.0f;
    s.bloom = true;
    s.aoSamples = 32;
    s.ssr = true;
    s.ssrThickness = 1.5f;
    ProjectSettings::save(s);
    // save normalises the object, but the file gets the value from before that: 100 is on disk
    // while s now holds 16. load therefore has to apply the limit again, as the check on
    // loaded.exposure shows.
    EXPECT_EQ(s.exposure, 16.0f);

    std::string bytes = readFile(file());
    // Header, the fixed fields, the lists and the matrix, then the newer groups
    // (63 bytes, beginning with the tone map and the exposure).
    size_t listBytes = (4 + 4 + 6 + 4 + 5) + (4 + 4 + 7) + (4 + 4 + 17 + 4 + 14);
    // Lists are a count and then strings with their lengths, so the tags take 4 + (4 + 6) + (4 +
    // 5) = 23 bytes, the layers 15 and the scenes 43. In the sum below, 4 + 17 is the startup
    // scene, 1024 the matrix, and the last five terms add up to the 63 bytes of the newer groups.
    // A new field changes this sum.
    size_t body = 4 + (4 + 17) + 4 + 4 + 7 + 4 + 4 + 20 + 2 + 4 + 12 + 1 + 4 + listBytes + 1024 + 20 + 13 + 13 + 8 + 9;
    ASSERT_EQ(bytes.size(), 73 + body);
    float written = 0.0f;
    // Going back 63 bytes from the end finds the tone map, and 4 more skip it to reach the
    // exposure. memcpy is used because the bytes need not be aligned for a float.
    std::memcpy(&written, bytes.data() + 73 + body - 63 + 4, 4);
    EXPECT_EQ(written, 100.0f);

    ProjectSettings loaded;
    ProjectSettings::load(loaded);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(loaded.startupScene, s.startupScene);
    EXPECT_EQ(loaded.screenWidth, 640);
    EXPECT_TRUE(loaded.fxaa);
    EXPECT_EQ(loaded.tags, s.tags);
    EXPECT_EQ(loaded.scenesInBuild, s.scenesInBuild);
    EXPECT_FALSE(loaded.getLayerCollision(3, 7));
    EXPECT_TRUE(loaded.getLayerCollision(7, 3));
    EXPECT_EQ(loaded.tonemap, 2);
    EXPECT_EQ(loaded.exposure, 16.0f);
    EXPECT_TRUE(loaded.bloom);
    EXPECT_EQ(loaded.aoSamples, 32);
    EXPECT_TRUE(loaded.ssr);
    EXPECT_EQ(loaded.ssrThickness, 1.5f);
    EXPECT_EQ(loaded.version, 5);
}

TEST_F(ProjectSettingsFiles, OlderVersionsTakeTheOlderDefaults)
{
    VersionedSettings old;
    old.forced = 0;
    old.tonemap = 0;
    old.exposure = 3.0f;
    old.bloom = true;
    old.aoSamples = 8;
    old.ssr = true;
    old.screenHeight = 111;
    ProjectSettings::save(old);
    // With an empty scene and empty lists, the fixed fields take 74 bytes, the three counts 12 and
    // the matrix 1024, which makes 1110 after the header. None of the 63 newer bytes is written
    // for version 0.
    EXPECT_EQ(readFile(file()).size(), 73u + 1110u);

    ProjectSettings loaded;
    // The target starts with values other than the defaults, so the checks below can tell a field
    // that load resets from one that it leaves alone.
    loaded.tonemap = 2;
    loaded.bloomIntensity = 3.0f;
    loaded.aoBias = 0.3f;
    loaded.ssrDistance = 99.0f;
    ProjectSettings::load(loaded);
    EXPECT_EQ(loaded.screenHeight, 111);
    EXPECT_EQ(loaded.tonemap, 1);
    // The 3.0 set in old was never written, so the default comes back and neither that value nor
    // one of the target's own.
    EXPECT_EQ(loaded.exposure, 1.0f);
    EXPECT_FALSE(loaded.bloom);
    EXPECT_FLOAT_EQ(loaded.bloomIntensity, 0.1f);
    EXPECT_FLOAT_EQ(loaded.aoBias, 0.02f);
    EXPECT_EQ(loaded.aoSamples, 16);
    EXPECT_EQ(loaded.bloomResolutionDivisor, 2);
    EXPECT_FALSE(loaded.ssr);
    EXPECT_EQ(loaded.ssrDistance, 30.0f);
    EXPECT_FLOAT_EQ(loaded.ssrThickness, 0.2f);

    // Version 3: SSAO is stored, samples and SSR are not.
    old.forced = 3;
    // Version 3 already holds bloom and SSAO, so both come back as saved. old still has 8 samples
    // and SSR on, but those belong to later versions and load as 16 and off.
    old.ssao = true;
    old.aoRadius = 5.0f;
    ProjectSettings::save(old);
    ProjectSettings v3;
    ProjectSettings::load(v3);
    EXPECT_TRUE(v3.ssao);
    EXPECT_EQ(v3.aoRadius, 5.0f);
    EXPECT_EQ(v3.aoSamples, 16);
    EXPECT_TRUE(v3.bloom);
    EXPECT_FALSE(v3.ssr);
}

TEST_F(ProjectSettingsFiles, RejectedFilesChangeNothing)
{
    // 6 is one above the current version and -1 is below the first. Both have to be refused before
    // a field reaches the target, so the width stays 333 and does not become 1.
    for (int badVersion : {6, -1})
    {
        VersionedSettings bad;
        bad.forced = badVersion;
        bad.screenWidth = 1;
        // save does not check the version, which lets this case write files that load must refuse.
        ProjectSettings::save(bad);

        ProjectSettings target;
        target.screenWidth = 333;
        errors.clear();
        ProjectSettings::load(target);
        EXPECT_EQ(target.screenWidth, 333);
        EXPECT_EQ(errors, std::vector<std::string>{"Project settings load error: Unsupported project settings version"});
    }

    ProjectSettings good;
    good.screenWidth = 2;
    ProjectSettings::save(good);
    std::string bytes = readFile(file());
    // The full file has 73 + 1110 + 63 = 1246 bytes, so the cut at 623 falls inside the matrix.
    // The width 2 lies well before it, yet the target must keep 444: fields read before the
    // failure are not handed over.
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
    ProjectSettings target;
    target.screenWidth = 444;
    errors.clear();
    // The failure is to be reported through Debug alone, with nothing printed to stderr on the
    // way.
    testing::internal::CaptureStderr();
    ProjectSettings::load(target);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(target.screenWidth, 444);
    ASSERT_EQ(errors.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(errors[0].rfind("Project settings load error: ", 0), 0u);

    // No file at all is not an error.
    fs::remove(file());
    errors.clear();
    ProjectSettings::load(target);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(target.screenWidth, 444);
}

TEST_F(ProjectSettingsFiles, SaveIntoAMissingFolderThrows)
{
    GX::Engine::getSingleton()->settingsPath = dir + "missing/";
    ProjectSettings s;
    // save throws when it cannot write, whereas load passes its failures to Debug, so callers of
    // save must be ready for the exception.
    EXPECT_THROW(ProjectSettings::save(s), std::invalid_argument);
}

namespace
{
    // Assets are fake addresses into `dummy`, never dereferenced.
    class FakeAssets : public GX::AssetService
    {
    public:
        std::vector<LoadedAsset> registry;
        std::map<GX::Asset*, std::string> cachePaths;
        std::vector<std::string> log;
        int dummy[4] = {};

        // Gives each number an address of its own, and index turns it back, so the log can name an
        // asset as in "reload 1".
        GX::Asset* at(int i) { return reinterpret_cast<GX::Asset*>(&dummy[i]); }
        std::string index(GX::Asset* a) { return std::to_string(reinterpret_cast<int*>(a) - dummy); }

        std::vector<LoadedAsset> getLoadedAssets() override { return registry; }
        // A texture without an entry gets an empty path, and the lookup adds that entry to the
        // map.
        std::string getTextureCachePath(GX::Asset* t) override { return cachePaths[t]; }
        void reloadAsset(GX::Asset* a) override { log.push_back("reload " + index(a)); }
        GX::Asset* loadTexture(const std::string& location, const std::string& name) override
        {
            log.push_back("load " + location + "|" + name);
            // A fresh load gives number 3 and the registered asset is number 1, so the log tells
            // the two apart.
            return at(3);
        }
        void deleteAsset(GX::Asset* a) override { log.push_back("delete " + index(a)); }
    };
}

TEST_F(ProjectSettingsFiles, ReloadTextures)
{
    GX::Engine& engine = *GX::Engine::getSingleton();
    std::string oldAssets = engine.assetsPath, oldLibrary = engine.libraryPath;
    engine.assetsPath = dir + "Assets/";
    engine.libraryPath = dir + "Library/";
    fs::create_directories(dir + "Assets/Textures");
    fs::create_directories(dir + "Library/Textures");
    FakeAssets assets;
    GX::Services::setAssets(&assets);

    std::vector<std::pair<std::string, int>> progress;
    auto record = [&](std::string label, int percent) { progress.emplace_back(label, percent); };
    // No texture exists yet, so there must be no progress call at all, not even one for 0 percent.
    GX::reloadTextures(record);
    EXPECT_TRUE(progress.empty());

    // The three textures differ in state: Loaded.png is in the registry, Cached.PNG has just a
    // cache file, and New.tga has neither. readme.txt is no texture and must not count, so the
    // total is 3.
    std::ofstream(dir + "Assets/Textures/Loaded.png") << "x";
    std::ofstream(dir + "Assets/Textures/Cached.PNG") << "x";
    std::ofstream(dir + "Assets/Textures/New.tga") << "x";
    std::ofstream(dir + "Assets/readme.txt") << "x";
    std::string loadedCache = dir + "Library/loaded.texture";
    std::ofstream(loadedCache) << "c";
    // The cache name is the MD5 of the path relative to Assets with its case kept, so hashing
    // "cached.png" would name another file.
    std::string cachedCache = dir + "Library/Textures/" + GX::Hash::md5("Textures/Cached.PNG") + ".texture";
    std::ofstream(cachedCache) << "c";
    assets.registry.push_back({dir + "Assets/Textures/Loaded.png", "Texture", true, assets.at(1)});
    assets.cachePaths[assets.at(1)] = loadedCache;

    GX::reloadTextures(record);
    // The service and the paths go back before the first ASSERT, because a failed ASSERT leaves
    // the function and would leave the engine pointing at a dead object.
    GX::Services::setAssets(nullptr);
    engine.assetsPath = oldAssets;
    engine.libraryPath = oldLibrary;

    ASSERT_EQ(progress.size(), 3u);
    std::set<std::string> labels;
    for (size_t i = 0; i < progress.size(); ++i)
    {
        // Progress counts the textures already done. i * (100 / 3) cut to an int gives 0, 33 and
        // 66, so 100 is not reported.
        EXPECT_EQ(progress[i].second, static_cast<int>(static_cast<float>(i) * (100.0f / 3.0f)));
        // The order of the files on disk is not fixed, so the name before the space is cut off and
        // only the counter is compared.
        labels.insert(progress[i].first.substr(progress[i].first.find(' ')));
    }
    EXPECT_EQ(labels, (std::set<std::string>{" (0/3)", " (1/3)", " (2/3)"}));
    // The fake service rebuilds nothing, so the missing files show that reloadTextures deletes the
    // old caches itself.
    EXPECT_FALSE(fs::exists(loadedCache));
    EXPECT_FALSE(fs::exists(cachedCache));
    std::sort(assets.log.begin(), assets.log.end());
    // Asset 1 was loaded and is reloaded in place. Cached.PNG was not, so it is loaded as asset 3,
    // reloaded and deleted again. New.tga has no cache to renew and leaves no trace. The log is
    // sorted first, so this does not test the order of the calls.
    EXPECT_EQ(assets.log, (std::vector<std::string>{"delete 3", "load " + dir + "Assets/|Textures/Cached.PNG",
                                                    "reload 1", "reload 3"}));
}
