// The model import settings file: its bytes, its path and its failures.
#include "AssetProjectSupport.h"

#include "Import/ModelImportSettings.h"

using GX::ModelImportSettings;

namespace
{
    using ImportSettings = assets2::ProjectTest;

    // Two lower-case digits per byte, high half first. The loop variable is unsigned because a
    // byte from 0x80 up could be negative as a plain char and would index before the digits.
    std::string hex(const std::string& bytes)
    {
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (unsigned char c : bytes)
        {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }
}

TEST_F(ImportSettings, DefaultRecordBytesAfterTheHeader)
{
    ModelImportSettings settings;
    ASSERT_TRUE(settings.save(library + "Models/House.fbx.meta"));
    EXPECT_EQ(settings.path, library + "Models/House.fbx.meta");
    const std::string bytes = assets2::readBytes(settings.path);
    // Without this check a shorter file would make size() - 25 wrap around to a huge position.
    ASSERT_GE(bytes.size(), 25u);
    // Taken from the end, so the header's length does not matter. The literals are split by field:
    // 4 + 1 + 4 + 4 + 1 + 1 + 1 + 4 + 4 + 1 = 25 bytes.
    EXPECT_EQ(hex(bytes.substr(bytes.size() - 25)), "00000000" "00" "0000a042" "0000803f" "00" "00" "00" "02000000"
                                                      "0000803e" "00");

    // The header is the serializer's own: the whole file reads back.
    GX::SModel3DMeta read;
    // Changed first, so that a load that leaves the record untouched cannot pass for one that read
    // the defaults.
    read.lodLevels = 9;
    GX::BinarySerializer::loadFile(settings.path, read, "3D Model Meta");
    EXPECT_EQ(read, GX::SModel3DMeta());
}

TEST_F(ImportSettings, PathsLieInTheLibraryFolder)
{
    EXPECT_EQ(ModelImportSettings::metaPath("Models/House.fbx"), library + "Models/House.fbx.meta");
    // With two arguments the folder is used as given, not the project's library.
    EXPECT_EQ(ModelImportSettings::metaPath("Lib/", "a.obj"), "Lib/a.obj.meta");
    // A path that leaves the folder, or an empty one, gives an empty result that callers have to
    // check before saving.
    EXPECT_EQ(ModelImportSettings::metaPath("../../House.fbx"), "");
    EXPECT_EQ(ModelImportSettings::metaPath(""), "");
}

TEST_F(ImportSettings, ReadingAModelsSettings)
{
    ModelImportSettings fresh = ModelImportSettings::forModel("Models/Tree.fbx");
    EXPECT_EQ(fresh.path, library + "Models/Tree.fbx.meta");
    EXPECT_EQ(fresh.settings, GX::SModel3DMeta());
    EXPECT_TRUE(log.empty()) << "a missing file is not an error";

    ModelImportSettings changed;
    changed.settings.calculateNormals = true;
    changed.settings.maxSmoothingAngle = 45;
    changed.settings.scaleFactor = 0.01f;
    changed.settings.generateLOD = true;
    changed.settings.lodLevels = 3;
    changed.settings.preserveMeshTopology = true;
    // Saved to the path the first call returned, which is where forModel looks again.
    ASSERT_TRUE(changed.save(fresh.path));
    EXPECT_EQ(ModelImportSettings::forModel("Models/Tree.fbx").settings, changed.settings);

    // calculateNormals is the first byte of the record; a 2 there reads as false.
    std::string bytes = assets2::readBytes(fresh.path);
    // The + 4 steps over the four bytes that open the 25-byte record.
    bytes[bytes.size() - 25 + 4] = 2;
    assets2::writeBytes(fresh.path, bytes);
    EXPECT_FALSE(ModelImportSettings::forModel("Models/Tree.fbx").settings.calculateNormals);
}

TEST_F(ImportSettings, ForeignOrMissingFilesKeepTheValuesAndRememberThePath)
{
    GX::SModel3DMeta other;
    ASSERT_TRUE(GX::BinarySerializer::saveFile(library + "x.meta", other, "Mesh"));
    ModelImportSettings settings;
    // A value set beforehand shows that a failed load leaves the settings alone and does not reset
    // them.
    settings.settings.lodLevels = 1;
    settings.load(library + "x.meta");
    EXPECT_EQ(settings.settings.lodLevels, 1);
    EXPECT_EQ(settings.path, library + "x.meta");
    EXPECT_TRUE(logged("[" + library + "x.meta] Error loading asset meta file: Incompatible data type", GX::Debug::Error));

    // The path changes even when there is no file, so it names the last file asked for, not the
    // last one read.
    settings.load(library + "none.meta");
    EXPECT_EQ(settings.path, library + "none.meta");
    EXPECT_EQ(settings.settings.lodLevels, 1);
}
