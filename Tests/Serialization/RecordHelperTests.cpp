/*
 * Checks the record helpers that do more than store fields: copying terrain lists into
 * caller-owned buffers, judging a font resolution, and loading an asset meta file. The meta test
 * works on one file that it saves, truncates and then overwrites, so its steps depend on their
 * order. Failures reach it through the shared debug listener, which collects messages in a local
 * list that grows step by step.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Core/Debug.h"
#include "Serialization/Records.h"

TEST(TerrainApply, ShortListsLeaveTheRestZero)
{
    GX::STerrainData data;
    data.heights = {1, 2, 3};
    // The 9s are filler the list does not hold, so a zero at the end proves copyHeights wrote that
    // slot instead of skipping it.
    std::vector<float> grid(5, 9.0f);
    data.copyHeights(grid.data(), grid.size());
    EXPECT_EQ(grid, (std::vector<float>{1, 2, 3, 0, 0}));

    // A longer list fills only what the terrain holds.
    std::vector<float> small(2, 9.0f);
    data.copyHeights(small.data(), small.size());
    EXPECT_EQ(small, (std::vector<float>{1, 2}));

    GX::STerrainSplatTexture splat;
    splat.pixels = {7, 8};
    std::vector<unsigned char> map(4, 0xff);
    splat.copyTo(map.data(), map.size());
    EXPECT_EQ(map, (std::vector<unsigned char>{7, 8, 0, 0}));
    splat.pixels.assign(10, 1);
    splat.copyTo(map.data(), map.size());
    EXPECT_EQ(map, (std::vector<unsigned char>{1, 1, 1, 1}));
}

TEST(UiRecords, FontResolutionRange)
{
    // The accepted range is 1 to 128 inclusive, so 0 and 129 sit just outside its ends.
    for (int32_t bad : {-1, 0, 129, 200})
        EXPECT_FALSE(GX::SUIElement::isValidFontResolution(bad)) << bad;
    for (int32_t good : {1, 24, 128})
        EXPECT_TRUE(GX::SUIElement::isValidFontResolution(good)) << good;
}

TEST(ModelMeta, SaveLoadAndFailures)
{
    const auto dir = std::filesystem::temp_directory_path() / ("ser-meta-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "tree.fbx.meta").string();

    std::vector<std::string> errors;
    GX::Debug::errorListener = [&](std::string m) { errors.push_back(m); };

    GX::SModel3DMeta meta;
    meta.scaleFactor = 0.5f;
    meta.generateLOD = true;
    ASSERT_TRUE(meta.save(path));
    GX::SModel3DMeta back;
    back.load(path);
    EXPECT_TRUE(back == meta);
    EXPECT_TRUE(errors.empty());

    // A missing file keeps the defaults and logs the path.
    GX::SModel3DMeta missing;
    missing.load((dir / "none.meta").string());
    EXPECT_TRUE(missing == GX::SModel3DMeta());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("] Error loading asset meta file: Reading from file failed"), std::string::npos);
    EXPECT_EQ(errors[0].rfind("[", 0), 0u);

    // A file cut short changes nothing.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 3);
    GX::SModel3DMeta cut;
    cut.load(path);
    EXPECT_TRUE(cut == GX::SModel3DMeta());
    EXPECT_EQ(errors.size(), 2u);

    // A file of another type is rejected.
    GX::SProjectInfo projects;
    ASSERT_TRUE(GX::BinarySerializer::saveFile(path, projects, "Project List"));
    GX::SModel3DMeta wrong;
    wrong.load(path);
    // The count adds up over the test: missing file, cut file, then wrong type, one message each,
    // which makes index 2 the newest.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[2].find("Incompatible data type"), std::string::npos);

    // The listener refers to the local errors list, so it has to be detached before the test
    // returns.
    GX::Debug::clearListeners();
    std::filesystem::remove_all(dir);
}
