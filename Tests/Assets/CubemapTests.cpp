/*
 * Loads, creates, saves and reloads cubemaps and looks at the bytes of their six sides. The
 * fixture hooks the callback that runs when sides are built and keeps a copy of each result, so
 * the cases can check both the pixels and how often a rebuild took place. The null texture is made
 * in SetUp, before any cubemap, because unset or missing faces are filled from it. Cubemap files
 * are written through the same record and serializer that the cases use to read a saved one back.
 */
#include "AssetTestSupport.h"

#include "Assets/AssetRecords.h"
#include "Serialization/BinarySerializer.h"

using namespace assettest;
using GX::Cubemap;
using GX::Texture;

namespace
{
    class CubemapAsset : public AssetTest
    {
    protected:
        void SetUp() override
        {
            AssetTest::SetUp();
            // The callback is static and holds a pointer to the current fixture, so SetUp installs
            // it anew for each test. The bytes are copied, which keeps a record usable whatever
            // later happens to the buffer passed in.
            Cubemap::onSidesBuilt = [this](const Cubemap& cubemap, const std::uint8_t* data, std::uint32_t size) {
                builds.push_back({&cubemap, std::vector<std::uint8_t>(data, data + size)});
            };
            nullTexture = Texture::createNullTexture("system/", "NullTexture");
            nullTexture->persistent = true;
        }

        // A failed assertion in here returns only from this helper; the calling test is marked as
        // failed but runs on.
        void writeCubemap(const std::string& name, std::vector<std::string> faces)
        {
            GX::SCubemap record;
            record.faces = std::move(faces);
            ASSERT_TRUE(GX::BinarySerializer::saveFile(assets + name, record, "Cubemap"));
        }

        // Cuts the data into six equal parts, each with the whole mip chain of its side. With 3072
        // bytes, side 2 is bytes 1024 to 1535.
        std::vector<std::uint8_t> side(const std::vector<std::uint8_t>& sides, int i) const
        {
            const size_t face = sides.size() / 6;
            return std::vector<std::uint8_t>(sides.begin() + static_cast<std::ptrdiff_t>(face * i),
                                             sides.begin() + static_cast<std::ptrdiff_t>(face * (i + 1)));
        }

        struct Build
        {
            // Only tells which cubemap was built; the record does not own it.
            const Cubemap* cubemap;
            std::vector<std::uint8_t> sides;
        };
        std::vector<Build> builds;
        Texture* nullTexture = nullptr;
    };
}

TEST_F(CubemapAsset, SixEmptyNamesGiveSixNullTextureSides)
{
    writeCubemap("Sky.cubemap", {"", "", "", "", "", ""});
    Cubemap* cubemap = Cubemap::load(assets, "Sky.cubemap");
    ASSERT_NE(cubemap, nullptr);
    EXPECT_TRUE(cubemap->loaded);
    EXPECT_TRUE(gfx::isValid(cubemap->handle));
    EXPECT_EQ(cubemap->side, 8);
    EXPECT_EQ(cubemap->format, Texture::FormatRGBA16);
    EXPECT_FALSE(cubemap->hasMips);
    ASSERT_EQ(builds.size(), 1u);
    // The null texture is 8 x 8 with 8 bytes a pixel, which gives the 512 bytes of each side.
    const std::vector<std::uint8_t> white(nullTexture->pixels, nullTexture->pixels + 512);
    ASSERT_EQ(builds[0].sides.size(), 6u * 512);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(side(builds[0].sides, i), white) << i;
    }

    // The second load is the same object, not rebuilt.
    EXPECT_EQ(Cubemap::load(assets, "Sky.cubemap"), cubemap);
    EXPECT_EQ(builds.size(), 1u);
}

TEST_F(CubemapAsset, MissingFaceShowsTheNullTexturePaddedToTheOtherFaces)
{
    std::vector<std::string> faces;
    for (int i = 0; i < 6; ++i)
    {
        faces.push_back("Sky/" + std::to_string(i) + ".png");
        // Face 2 is named in the cubemap but gets no file. The others differ in red, so a side put
        // in the wrong place would be noticed.
        if (i != 2)
        {
            ASSERT_TRUE(writeSolid(assets + faces.back(), 16, 16, rgba(i * 40, 0, 0)));
        }
    }
    writeCubemap("Sky.cubemap", faces);
    for (const std::string& face : faces) // faces as a cubemap normally meets them: uploaded, pixels gone
        Texture::load(assets, face, true, Texture::CompressionNone);
    // Loading the faces above may log as well, so the log is emptied to make sure the warning
    // comes from the cubemap load.
    log.clear();
    Cubemap* cubemap = Cubemap::load(assets, "Sky.cubemap");
    ASSERT_NE(cubemap, nullptr);
    EXPECT_EQ(cubemap->faces[2], nullptr);
    EXPECT_TRUE(logged("[" + assets + "Sky/2.png] Error loading texture: file does not exists", GX::Debug::Warning));
    ASSERT_FALSE(builds.empty());
    const auto& sides = builds.back().sides;
    // Five levels from 16 x 16 down to 1 x 1 have 341 pixels, so a side takes 2728 bytes.
    const size_t faceBytes = 8 * (256 + 64 + 16 + 4 + 1);
    ASSERT_EQ(sides.size(), 6 * faceBytes);
    EXPECT_EQ(cubemap->side, 16);
    EXPECT_TRUE(cubemap->hasMips);
    const auto missing = side(sides, 2);
    // The 512 bytes of the null texture are copied to the front of the side as they are, not
    // scaled to 16 x 16, and the remaining 2216 bytes are zero.
    EXPECT_TRUE(std::equal(missing.begin(), missing.begin() + 512, nullTexture->pixels));
    EXPECT_TRUE(std::all_of(missing.begin() + 512, missing.end(), [](std::uint8_t b) { return b == 0; }));
    // The other sides hold their face's whole chain: red channel of side 3 is 120 * 256.
    const auto third = side(sides, 3);
    EXPECT_EQ(channel16(third, 16, 5, 5, 0), 120 * 256);
    // The last 8 bytes are the single pixel of the smallest level. Red is 120 * 256 stored low
    // byte first, so its second byte is 120.
    EXPECT_EQ(third[faceBytes - 8 + 1], 120); // the 1 x 1 level
}

TEST_F(CubemapAsset, SaveWritesEmptyNamesForUnsetFaces)
{
    ASSERT_TRUE(writeSolid(assets + "f.png", 8, 8));
    Cubemap* cubemap = Cubemap::create(assets, "New.cubemap");
    ASSERT_NE(cubemap, nullptr);
    // Starts at 1 to leave face 0 unset, which must be saved as an empty name.
    for (int i = 1; i < 6; ++i)
        cubemap->setFace(i, Texture::load(assets, "f.png"));
    // In a debug build this runs in a child process that must die with the message. With NDEBUG it
    // runs right here, and the save below still expects exactly six names.
    EXPECT_DEBUG_DEATH(cubemap->setFace(6, nullptr), "Out of bounds");
    ASSERT_TRUE(cubemap->save());

    GX::SCubemap record;
    GX::BinarySerializer::loadFile(assets + "New.cubemap", record, "Cubemap");
    EXPECT_EQ(record.faces, (std::vector<std::string>{"", "f.png", "f.png", "f.png", "f.png", "f.png"}));

    // Without this the load would find the registered object and never read the saved file.
    Cubemap::unloadAll();
    Cubemap* again = Cubemap::load(assets, "New.cubemap");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->faces[0], nullptr);
    EXPECT_NE(again->faces[1], nullptr);
}

TEST_F(CubemapAsset, CreateRebuildsTheRegisteredCubemap)
{
    Cubemap* made = Cubemap::create("system/GI/", "environmentMap");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Cubemap::create("system/GI/", "environmentMap"), made);
    // The second create returns the same object but builds its sides again.
    EXPECT_EQ(builds.size(), 2u);
}

TEST_F(CubemapAsset, ReloadingAFaceRebuildsEveryCubemapUsingIt)
{
    ASSERT_TRUE(writeSolid(assets + "face.png", 8, 8, rgba(1, 2, 3)));
    ASSERT_TRUE(writeSolid(assets + "other.png", 8, 8, rgba(9, 9, 9)));
    writeCubemap("A.cubemap", {"face.png", "", "", "", "", ""});
    writeCubemap("B.cubemap", {"", "", "", "", "", "face.png"});
    writeCubemap("C.cubemap", {"other.png", "", "", "", "", ""});
    ASSERT_NE(Cubemap::load(assets, "A.cubemap"), nullptr);
    ASSERT_NE(Cubemap::load(assets, "B.cubemap"), nullptr);
    ASSERT_NE(Cubemap::load(assets, "C.cubemap"), nullptr);
    // Drops the builds made by the three loads, leaving only those the reload causes.
    builds.clear();
    Texture::load(assets, "face.png")->reload();
    ASSERT_EQ(builds.size(), 2u);
    // The rebuilds are expected in the order the cubemaps were loaded; C uses another face and
    // must not appear.
    EXPECT_EQ(builds[0].cubemap->name, "A.cubemap");
    EXPECT_EQ(builds[1].cubemap->name, "B.cubemap");
}

TEST_F(CubemapAsset, MissingAndUnreadableFiles)
{
    EXPECT_EQ(Cubemap::load("", "x.cubemap"), nullptr);
    EXPECT_EQ(Cubemap::load(assets, ""), nullptr);
    // An empty folder or name is refused silently, while a name whose file is missing logs an
    // error.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Cubemap::load(assets, "x.cubemap"), nullptr);
    EXPECT_TRUE(logged("[" + assets + "x.cubemap] Error loading cubemap: file does not exists", GX::Debug::Error));

    // Another kind's file: logged, built from the null texture.
    GX::SCubemap record;
    record.faces = {"a", "b", "c", "d", "e", "f"};
    // The record itself is a valid one with six faces; only the type name it is saved under
    // differs from what the loader asks for.
    ASSERT_TRUE(GX::BinarySerializer::saveFile(assets + "wrong.cubemap", record, "Material"));
    Cubemap* wrong = Cubemap::load(assets, "wrong.cubemap");
    ASSERT_NE(wrong, nullptr);
    EXPECT_TRUE(logged("[wrong.cubemap] Error loading cubemap: Incompatible data type", GX::Debug::Error));
    EXPECT_EQ(wrong->side, 8);

    // A count other than six sets no face.
    writeCubemap("five.cubemap", {"a.png", "", "", "", ""});
    Cubemap* five = Cubemap::load(assets, "five.cubemap");
    ASSERT_NE(five, nullptr);
    EXPECT_TRUE(std::all_of(std::begin(five->faces), std::end(five->faces), [](Texture* t) { return !t; }));
}

TEST_F(CubemapAsset, NullCubemapIsMadeOnceAndPersistent)
{
    // Called twice in this test, yet only one build may be recorded.
    Cubemap::createNullCubemap();
    Cubemap* null = Cubemap::getNullCubemap();
    ASSERT_NE(null, nullptr);
    EXPECT_TRUE(null->persistent);
    EXPECT_EQ(GX::Asset::getLoadedAsset("system/", "NullCubemap"), null);
    Cubemap::createNullCubemap();
    EXPECT_EQ(builds.size(), 1u);
    // Unloading only the cubemaps spares a persistent one. Unloading all assets removes it, and
    // the getter must then give null instead of a stale pointer.
    Cubemap::unloadAll();
    EXPECT_EQ(Cubemap::getNullCubemap(), null);
    GX::Asset::unloadAll();
    EXPECT_EQ(Cubemap::getNullCubemap(), nullptr);
}
