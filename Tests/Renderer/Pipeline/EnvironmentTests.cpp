/*
 * Exercises the environment lighting code: the BRDF lookup table, the six-face capture, the two
 * convolutions made from it, and the files that keep results between runs. The file cases work on
 * bytes alone: they write good, altered or truncated files and check both the returned data and
 * the reason given for a refusal. The fixture cases drive Environment::updateRealtimeGI and judge
 * it by the recorded frames, views and draws. Environment and Renderer hold their state in statics
 * shared by every case, so a case that changes a key, path, program or handle has to put it back.
 */
#include "PipelineSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <unistd.h>

#include <gfx/Recording.h>

#include "Assets/Asset.h"
#include "Assets/Cubemap.h"
#include "Renderer/Environment.h"

using GX::Environment;
using GX::Renderer;

// Points the shared renderer state at per-test values and records every frame the environment code
// ends. Cases read the outcome from frames, from the handles in Renderer::gi, and from the
// warnings and errors lists.
class EnvironmentTest : public PipelineTest
{
protected:
    // One entry per call of Environment::frameEnd, oldest first, so its size tells how many frames
    // an update took.
    std::vector<gfx::recording::RecordedFrame> frames;
    gfx::ProgramHandle savedFilter;
    glm::vec4 savedAmbient;
    std::uint64_t savedFilterKey = 0;
    // Where a case keeps its convolutions (never the shared cache folder).
    std::string keptFile;

    void SetUp() override
    {
        // The base set-up runs first, so the values saved below are those it leaves behind and
        // TearDown can return to them.
        PipelineTest::SetUp();
        savedFilter = Renderer::programs.environmentFilter;
        savedAmbient = Renderer::ambient.color;
        savedFilterKey = Environment::filterProgramKey;
        // Process id and test name keep runs in parallel processes from sharing a file.
        keptFile = (std::filesystem::temp_directory_path() /
                    ("norva-environment-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin"))
                       .string();
        // A run that was cut off can leave its file behind, and reused process ids make the same
        // name possible again.
        std::filesystem::remove(keptFile);
        Environment::convolutionFile = keptFile;
        // Convolutions are kept only where a case asks for it.
        Environment::filterProgramKey = 0;
        // With no sky material the capture has nothing to draw, so its faces show only the clear
        // colour.
        Environment::skyMaterial = nullptr;
        // Ending a frame here submits it and copies the recording before the next frame replaces
        // it. The lambda holds this, so TearDown must swap it out before the fixture goes away.
        Environment::frameEnd = [this] {
            gfx::frame();
            frames.push_back(gfx::recording::lastFrame());
        };
    }

    void TearDown() override
    {
        // Textures are released before the base tear-down runs. The lookup texture needs its own
        // destroy because releaseEnvironment leaves it alive.
        Environment::releaseEnvironment();
        if (gfx::isValid(Renderer::gi.brdfLut))
            gfx::destroy(Renderer::gi.brdfLut);
        // An invalid handle makes the next case build its own texture instead of seeing an index
        // that was already destroyed.
        Renderer::gi.brdfLut = gfx::TextureHandle{};
        Renderer::programs.environmentFilter = savedFilter;
        Renderer::ambient.color = savedAmbient;
        Environment::frameEnd = [] { Renderer::endFrame(); };
        Environment::filterProgramKey = savedFilterKey;
        Environment::convolutionFile.clear();
        std::filesystem::remove(keptFile);
        PipelineTest::TearDown();
    }
};

TEST(BrdfTable, KnownTexels)
{
    // The table is 64 rows of 64 texels with two floats each, stored row by row, which gives 8192
    // floats.
    const std::vector<float> table = Environment::computeBrdfTable();
    ASSERT_EQ(table.size(), 64u * 64u * 2u);
    struct Case
    {
        int row, column;
        double a, b, tolerance;
    };
    const Case cases[] = {
        {0, 63, 0.99999, 3e-11, 2e-5},  // smooth, view along the normal
        {32, 32, 0.83525, 0.02068, 2e-5},
    };
    for (const Case& c : cases)
    {
        // Row 32, column 32 is (32 * 64 + 32) * 2 = 4160, so its pair sits at floats 4160 and
        // 4161.
        const std::size_t texel = (std::size_t(c.row) * 64 + c.column) * 2;
        EXPECT_NEAR(table[texel], c.a, c.tolerance) << c.row << "," << c.column;
        EXPECT_NEAR(table[texel + 1], c.b, c.tolerance) << c.row << "," << c.column;
    }
    // Both terms are fractions; the small excess over 1 leaves room for rounding in the sums.
    for (float value : table)
    {
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0001f);
    }
}

namespace
{
    namespace fs = std::filesystem;

    // A fresh folder for one case's table files, removed afterwards.
    struct TableFolder
    {
        fs::path path = fs::temp_directory_path() /
                        ("norva-brdf-" + std::to_string(::getpid()) + "-" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Only clears leftovers and does not create the folder, so cases that write straight away
        // also prove that the Environment writers create it.
        TableFolder() { fs::remove_all(path); }
        ~TableFolder() { fs::remove_all(path); }
        std::string file() const { return (path / "BrdfTable.bin").string(); }
    };

    // A file that is missing or cannot be opened reads as an empty string, so callers that need
    // content compare its size or bytes.
    std::string readBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The folder must already exist. The stream is a temporary that closes at the end of the
    // statement, so a read on the next line sees all the bytes.
    void writeBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    }

    // Sets the little-endian word at `offset` and the trailing hash again, so
    // only that field differs from a good file.
    std::string withField(std::string bytes, std::size_t offset, std::uint32_t value)
    {
        // Copies the value in the machine's own byte order, which matches the little-endian file
        // on a little-endian host.
        std::memcpy(&bytes[offset], &value, sizeof(value));
        std::uint64_t hash = 1469598103934665603ull;
        // The hash covers everything but the last 8 bytes, which hold the hash itself. Without a
        // matching hash the reader would stop at "it is damaged" and never reach the check of the
        // changed field.
        for (std::size_t i = 0; i + 8 < bytes.size(); ++i)
            hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
        std::memcpy(&bytes[bytes.size() - 8], &hash, sizeof(hash));
        return bytes;
    }
}

TEST(BrdfTableCache, AMissingFileIsComputedAndKeptThenReadBackAsIs)
{
    TableFolder folder;
    // Starting from a non-empty text shows that a successful load clears the message rather than
    // leaving it alone.
    std::string warning = "unset";
    const std::vector<float> computed = Environment::computeBrdfTable();
    // The vectors are compared exactly, so computing the table must give the same floats each
    // time.
    EXPECT_EQ(Environment::loadBrdfTable(folder.file(), warning), computed);
    EXPECT_EQ(warning, "");
    ASSERT_TRUE(fs::is_regular_file(folder.file()));

    // A kept table is what is read: other values in the file come back unchanged.
    std::vector<float> marked = computed;
    // A value the formula would not give here tells a table read from the file apart from one
    // computed again.
    marked[5] = 0.25f;
    ASSERT_TRUE(Environment::writeBrdfTable(folder.file(), marked));
    std::string problem = "unset";
    EXPECT_EQ(Environment::readBrdfTable(folder.file(), problem), marked);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(Environment::loadBrdfTable(folder.file(), warning), marked);
    EXPECT_EQ(warning, "");
}

TEST(BrdfTableCache, AnUnusableFileIsRebuiltWithAWarning)
{
    TableFolder folder;
    std::string warning;
    // The first load finds no file, so it computes the table and leaves the good file that the
    // altered copies are made from.
    const std::vector<float> computed = Environment::loadBrdfTable(folder.file(), warning);
    const std::string good = readBytes(folder.file());
    // 8 bytes of magic, 16 bytes of header words, 32768 bytes of floats and an 8 byte hash make
    // 32800 bytes.
    ASSERT_EQ(good.size(), 8u + 16u + 64u * 64u * 2u * 4u + 8u);
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* problem;
    };
    std::string flipped = good;
    // Byte 100 lies in the floats, which start at byte 24. The hash is left as it was, so only the
    // hash can reveal the change.
    flipped[100] = char(flipped[100] ^ 0x10);
    std::string magic = good;
    magic[0] = 'X';
    const Case cases[] = {
        {"empty", "", "it is short"},
        {"cut short", good.substr(0, good.size() - 1), "it is short"},
        {"one byte more", good + "x", "it is too long"},
        {"value changed", flipped, "it is damaged"},
        {"another kind of file", magic, "it is damaged"},
        {"another formula version", withField(good, 8, 2), "it was made for another table"},
        {"another sample count", withField(good, 16, 128), "it was made for another table"},
    };
    for (const Case& c : cases)
    {
        writeBytes(folder.file(), c.bytes);
        std::string problem;
        // Reading comes before loading on purpose: a read reports the problem and leaves the file
        // alone, while a load also repairs it. The other order would find a good file.
        EXPECT_TRUE(Environment::readBrdfTable(folder.file(), problem).empty()) << c.name;
        EXPECT_EQ(problem, c.problem) << c.name;
        EXPECT_EQ(Environment::loadBrdfTable(folder.file(), warning), computed) << c.name;
        EXPECT_EQ(warning, "BRDF table cache " + folder.file() + " was rebuilt: " + c.problem) << c.name;
        // The rebuilt file has to match the first one byte for byte, so nothing that varies
        // between writes may enter the format.
        EXPECT_EQ(readBytes(folder.file()), good) << c.name;
    }
}

TEST(BrdfTableCache, WritesReplaceTheFileWholeAndLeaveNothingElse)
{
    TableFolder folder;
    std::vector<float> table = Environment::computeBrdfTable();
    ASSERT_TRUE(Environment::writeBrdfTable(folder.file(), table));
    table[0] = 0.5f;
    ASSERT_TRUE(Environment::writeBrdfTable(folder.file(), table));
    std::string problem;
    EXPECT_EQ(Environment::readBrdfTable(folder.file(), problem), table);
    std::size_t entries = 0;
    // Listing the folder catches any temporary file that a write might leave beside the finished
    // one.
    for (const auto& entry : fs::directory_iterator(folder.path))
    {
        EXPECT_EQ(entry.path().filename(), "BrdfTable.bin");
        ++entries;
    }
    EXPECT_EQ(entries, 1u);

    // A table of the wrong size is refused and the kept one stays.
    const std::string kept = readBytes(folder.file());
    EXPECT_FALSE(Environment::writeBrdfTable(folder.file(), std::vector<float>(10, 0.0f)));
    EXPECT_EQ(readBytes(folder.file()), kept);
    // A file where the folder should be: nothing written, nothing thrown.
    const std::string blocked = (folder.path / "BrdfTable.bin" / "BrdfTable.bin").string();
    EXPECT_FALSE(Environment::writeBrdfTable(blocked, table));
    EXPECT_EQ(readBytes(folder.file()), kept);
}

TEST_F(EnvironmentTest, TheLookupTextureComesFromTheKeptTableAndADamagedOneIsRebuiltOnce)
{
    // Any table started ahead by the renderer's start is taken first.
    Environment::createBrdfLut();
    // The first call used up any table already under way. Dropping its texture makes the second
    // call build from the file set below.
    if (gfx::isValid(Renderer::gi.brdfLut))
        gfx::destroy(Renderer::gi.brdfLut);
    Renderer::gi.brdfLut = gfx::TextureHandle{};

    TableFolder folder;
    fs::create_directories(folder.path);
    writeBytes(folder.file(), "not a table");
    Environment::brdfTableFile = folder.file();
    warnings.clear();
    // The path must be set before this call, which starts the work; createBrdfLut then takes the
    // result and passes on its warning. Clearing the path afterwards keeps later cases away from
    // this folder.
    Environment::prepareBrdfTable();
    Environment::createBrdfLut();
    Environment::brdfTableFile.clear();
    EXPECT_TRUE(gfx::isValid(Renderer::gi.brdfLut));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "BRDF table cache " + folder.file() + " was rebuilt: it is short");
    std::string problem;
    EXPECT_EQ(Environment::readBrdfTable(folder.file(), problem), Environment::computeBrdfTable());
    EXPECT_TRUE(errors.empty());
}

TEST_F(EnvironmentTest, CaptureWithoutSkyClearsSixFacesToLinearAmbient)
{
    Renderer::programs.environmentFilter = gfx::ProgramHandle{};
    // The clear colour is the linear value of this sRGB grey: ((0.7 + 0.055) / 1.055) ^ 2.4 is
    // about 0.448, times 255 is about 114, or 0x72 in each colour byte. Alpha stays at 0xff.
    Renderer::ambient.color = glm::vec4(0.7f, 0.7f, 0.7f, 1.0f);
    Environment::updateRealtimeGI();

    // One frame: a view per face, each on its own face's frame buffer.
    ASSERT_EQ(frames.size(), 1u);
    std::vector<std::uint16_t> faceBuffers;
    for (const auto& view : frames[0].views)
        if (view.id >= Environment::captureView && view.id < Environment::captureView + 6)
        {
            EXPECT_EQ(view.clearRgba, 0x727272ffu);
            EXPECT_EQ(view.width, 256);
            EXPECT_EQ(view.height, 256);
            EXPECT_TRUE(view.clearFlags & GFX_CLEAR_COLOR);
            EXPECT_TRUE(view.clearFlags & GFX_CLEAR_DEPTH);
            faceBuffers.push_back(view.frameBuffer.idx);
        }
    ASSERT_EQ(faceBuffers.size(), 6u);
    // Sorting puts equal indices side by side, so unique returns the end only when all six frame
    // buffers differ.
    std::sort(faceBuffers.begin(), faceBuffers.end());
    EXPECT_EQ(std::unique(faceBuffers.begin(), faceBuffers.end()), faceBuffers.end());
    EXPECT_TRUE(frames[0].draws.empty());
    ASSERT_NE(Environment::giCubemap, nullptr);
    EXPECT_TRUE(gfx::isValid(Environment::giCubemap->handle));
    EXPECT_EQ(GX::Asset::getLoadedAsset("system/GI/", "environmentMap"), Environment::giCubemap);
    // Without the filter program there are no convolutions.
    EXPECT_FALSE(gfx::isValid(Renderer::gi.irradianceMap));
    EXPECT_FALSE(gfx::isValid(Renderer::gi.prefilteredMap));
    // The first and third components are 0 while the two convolved maps are missing and become 1
    // once they exist; 32 and 6 stay the same either way.
    EXPECT_EQ(Environment::environmentCache(), glm::vec4(0.0f, 32.0f, 0.0f, 6.0f));
}

TEST_F(EnvironmentTest, ConvolutionsAndRelease)
{
    Renderer::programs.environmentFilter = testProgram();
    Environment::updateRealtimeGI();
    // The capture frame, then one frame per convolution.
    ASSERT_EQ(frames.size(), 3u);
    // The irradiance pass draws once per face. The prefiltered pass draws 7 mips of 6 faces, which
    // gives 42, each in its own view in draw order.
    EXPECT_EQ(frames[1].draws.size(), 6u);
    ASSERT_EQ(frames[2].draws.size(), 42u);
    for (std::size_t i = 0; i < frames[2].draws.size(); ++i)
        EXPECT_EQ(frames[2].draws[i].view, Environment::convolutionViewBase + i);
    // The views run face by face within a mip, so 6 * 6 views past the first one begins the
    // seventh and smallest mip.
    for (const auto& view : frames[2].views)
        if (view.id == 2003 + 6 * 6)
        {
            EXPECT_EQ(view.width, 1);  // 64 >> 6
    EXPECT_TRUE(gfx::isValid(Renderer::gi.irradianceMap));
        }
    EXPECT_TRUE(gfx::isValid(Renderer::gi.prefilteredMap));
    EXPECT_TRUE(gfx::isValid(Renderer::gi.brdfLut));
    EXPECT_EQ(Environment::environmentCache(), glm::vec4(1.0f, 32.0f, 1.0f, 6.0f));
    EXPECT_EQ(Environment::brdfCache(), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));

    Environment::releaseEnvironment();
    EXPECT_EQ(Environment::giCubemap, nullptr);
    EXPECT_EQ(GX::Asset::getLoadedAsset("system/GI/", "environmentMap"), nullptr);
    EXPECT_EQ(Environment::environmentCache(), glm::vec4(0.0f, 32.0f, 0.0f, 6.0f));
    // The BRDF table outlives a release.
    EXPECT_TRUE(gfx::isValid(Renderer::gi.brdfLut));
    EXPECT_TRUE(errors.empty());
}

TEST_F(EnvironmentTest, EightMipsDoNothing)
{
    Renderer::programs.environmentFilter = testProgram();
    Environment::ConvolutionContext context;
    gfx::TextureHandle destination;
    // A 64 texel face has 7 mips, 64 down to 1. An eighth would be 64 >> 7 = 0 texels wide, so the
    // call returns before it creates a texture or ends a frame.
    Environment::convolveEnvironment(context, 64, 8, true, destination);
    EXPECT_FALSE(gfx::isValid(destination));
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(errors.empty());
}

namespace
{
    // Convolutions of recognisable texels: byte i of each holds i + seed.
    Environment::KeptConvolutions patternedConvolutions(std::uint64_t key, std::uint8_t seed)
    {
        Environment::KeptConvolutions kept;
        kept.key = key;
        kept.irradiance.resize(32u * 32u * 8u * 6u);
        std::size_t prefiltered = 0;
        for (int mip = 0; mip < 7; ++mip)
            prefiltered += std::size_t(64 >> mip) * std::size_t(64 >> mip) * 8u * 6u;
        kept.prefiltered.resize(prefiltered);
        for (std::size_t i = 0; i < kept.irradiance.size(); ++i)
            kept.irradiance[i] = std::uint8_t(i + seed);
        // Steps of 7 keep this block from looking like the irradiance one. Values wrap at 256:
        // with seed 3, byte 40 is 283 - 256 = 27.
        for (std::size_t i = 0; i < kept.prefiltered.size(); ++i)
            kept.prefiltered[i] = std::uint8_t(i * 7 + seed);
        return kept;
    }
}

TEST(ConvolutionCache, KeptConvolutionsReadBackAsWrittenForTheirKeyOnly)
{
    TableFolder folder;
    const std::string path = (folder.path / "Environment.bin").string();
    std::string problem = "unset";
    // A missing file is an ordinary miss: no result and an empty problem. Callers warn only when
    // the problem has text.
    EXPECT_FALSE(Environment::readConvolutions(path, 7, problem));
    EXPECT_EQ(problem, "");

    const Environment::KeptConvolutions kept = patternedConvolutions(7, 3);
    ASSERT_TRUE(Environment::writeConvolutions(path, kept));
    const std::optional<Environment::KeptConvolutions> read = Environment::readConvolutions(path, 7, problem);
    ASSERT_TRUE(read);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(read->key, 7u);
    EXPECT_EQ(read->irradiance, kept.irradiance);
    EXPECT_EQ(read->prefiltered, kept.prefiltered);
    // Another environment's convolutions are not these, and not damaged either.
    EXPECT_FALSE(Environment::readConvolutions(path, 8, problem));
    EXPECT_EQ(problem, "");

    // Incomplete convolutions are refused and the kept ones stay; a second
    // write replaces the file whole and leaves nothing beside it.
    const std::string good = readBytes(path);
    Environment::KeptConvolutions cut = kept;
    // One byte too few is enough for a refusal, and it must come before the kept file is touched.
    cut.prefiltered.pop_back();
    EXPECT_FALSE(Environment::writeConvolutions(path, cut));
    EXPECT_EQ(readBytes(path), good);
    ASSERT_TRUE(Environment::writeConvolutions(path, patternedConvolutions(9, 5)));
    EXPECT_TRUE(Environment::readConvolutions(path, 9, problem));
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder.path))
    {
        EXPECT_EQ(entry.path().filename(), "Environment.bin");
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST(ConvolutionCache, AnUnusableFileIsReportedWithWhy)
{
    TableFolder folder;
    const std::string path = (folder.path / "Environment.bin").string();
    ASSERT_TRUE(Environment::writeConvolutions(path, patternedConvolutions(7, 3)));
    const std::string good = readBytes(path);
    std::string flipped = good;
    // The middle byte falls within the texels, so the header stays valid and the hash has to catch
    // the change.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x01);
    std::string magic = good;
    magic[3] = 'X';
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* problem;
    };
    // The first five cases keep the old hash or a wrong length. The last three carry a fresh hash,
    // so they are whole files refused for their header alone.
    const Case cases[] = {
        {"empty", "", "it is short"},
        {"cut short", good.substr(0, good.size() - 1), "it is short"},
        {"one byte more", good + "x", "it is too long"},
        {"texel changed", flipped, "it is damaged"},
        {"another kind of file", magic, "it is damaged"},
        {"another layout version", withField(good, 8, 2), "it was made for other convolutions"},
        {"another irradiance size", withField(good, 12, 16), "it was made for other convolutions"},
        {"another mip count", withField(good, 24, 6), "it was made for other convolutions"},
    };
    for (const Case& c : cases)
    {
        writeBytes(path, c.bytes);
        std::string problem;
        EXPECT_FALSE(Environment::readConvolutions(path, 7, problem)) << c.name;
        EXPECT_EQ(problem, c.problem) << c.name;
    }
}

TEST(ConvolutionCache, AReadStartedAheadServesTheNextReadOfItsFileOnly)
{
    TableFolder folder;
    const std::string path = (folder.path / "Environment.bin").string();
    const std::string other = (folder.path / "Other.bin").string();
    const std::string savedFile = Environment::convolutionFile;
    // prepareKeptConvolutions takes its path from this static, while readConvolutions gets one as
    // an argument; the two must match for the early read to be used.
    Environment::convolutionFile = path;
    std::string problem = "unset";

    // What the read ahead found is what a read of the file finds.
    const Environment::KeptConvolutions kept = patternedConvolutions(7, 3);
    ASSERT_TRUE(Environment::writeConvolutions(path, kept));
    Environment::prepareKeptConvolutions();
    std::optional<Environment::KeptConvolutions> read = Environment::readConvolutions(path, 7, problem);
    ASSERT_TRUE(read);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(read->irradiance, kept.irradiance);
    EXPECT_EQ(read->prefiltered, kept.prefiltered);

    // Taken once: the next read sees the file as it is now.
    ASSERT_TRUE(Environment::writeConvolutions(path, patternedConvolutions(9, 5)));
    read = Environment::readConvolutions(path, 9, problem);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->irradiance, patternedConvolutions(9, 5).irradiance);

    // A damaged file read ahead is reported as a read reports it.
    std::string damaged = readBytes(path);
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x01);
    writeBytes(path, damaged);
    Environment::prepareKeptConvolutions();
    EXPECT_FALSE(Environment::readConvolutions(path, 9, problem));
    EXPECT_EQ(problem, "it is damaged");

    // A read of another file is not served by it.
    ASSERT_TRUE(Environment::writeConvolutions(path, kept));
    ASSERT_TRUE(Environment::writeConvolutions(other, patternedConvolutions(11, 1)));
    Environment::prepareKeptConvolutions();
    read = Environment::readConvolutions(other, 11, problem);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->prefiltered, patternedConvolutions(11, 1).prefiltered);
    // The early read of the first file holds key 7. Asking the other file for 7 must still miss,
    // or the early result was handed out for the wrong path.
    EXPECT_FALSE(Environment::readConvolutions(other, 7, problem));
    Environment::convolutionFile = savedFile;
}

TEST(ConvolutionCache, TheKeyFollowsTheCapturedTexelsAndWhatConvolvesThem)
{
    const std::uint64_t savedKey = Environment::filterProgramKey;
    Environment::filterProgramKey = 11;
    // Six faces of 256 * 256 texels at 8 bytes each, the size of a full capture read back.
    std::vector<std::uint8_t> captured(256u * 256u * 8u * 6u, 0x3c);
    Environment::ConvolutionContext context;
    const std::uint64_t key = Environment::convolutionKey(captured, context);
    EXPECT_EQ(Environment::convolutionKey(captured, context), key);

    // Changing one bit in the very last byte, then one in the very first, shows that the key
    // covers the whole capture from end to end.
    std::vector<std::uint8_t> otherTexel = captured;
    otherTexel[otherTexel.size() - 1] ^= 0x01;  // the last texel's alpha, -Z face
    EXPECT_NE(Environment::convolutionKey(otherTexel, context), key);
    std::vector<std::uint8_t> firstTexel = captured;
    firstTexel[0] ^= 0x80;
    EXPECT_NE(Environment::convolutionKey(firstTexel, context), key);

    Environment::ConvolutionContext otherCache = context;
    otherCache.environmentCache.y = 64.0f;
    EXPECT_NE(Environment::convolutionKey(captured, otherCache), key);
    Environment::ConvolutionContext otherProjection = context;
    otherProjection.projection[1][1] = -1.0f;
    EXPECT_NE(Environment::convolutionKey(captured, otherProjection), key);

    // Another driver may round the convolutions differently.
    gfx::Caps first, second;
    std::snprintf(first.driver, sizeof(first.driver), "Mesa | llvmpipe | 4.5 Mesa 22.3.6");
    std::snprintf(second.driver, sizeof(second.driver), "Mesa | llvmpipe | 4.5 Mesa 23.0.0");
    Environment::ConvolutionContext firstDriver = context, secondDriver = context;
    // The contexts only point at the caps, so both structs have to outlive the key calls below.
    firstDriver.caps = &first;
    secondDriver.caps = &second;
    EXPECT_NE(Environment::convolutionKey(captured, firstDriver), Environment::convolutionKey(captured, secondDriver));

    Environment::filterProgramKey = 12;
    EXPECT_NE(Environment::convolutionKey(captured, context), key);
    Environment::filterProgramKey = savedKey;

    // The program's key is that of its compiled stages, never 0.
    const std::vector<std::uint8_t> vertex = {1, 2, 3}, fragment = {4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(Environment::programKey(vertex, fragment), Environment::programKey(vertex, fragment));
    EXPECT_NE(Environment::programKey(vertex, fragment), Environment::programKey(vertex, {4, 5, 6, 7, 8, 9, 10, 11, 13}));
    // Even empty stages need a key other than 0, because a filterProgramKey of 0 switches the
    // keeping of convolutions off.
    EXPECT_NE(Environment::programKey({}, {}), 0u);
}

TEST_F(EnvironmentTest, KeptConvolutionsReplaceRenderingUntilTheyNoLongerFit)
{
    Renderer::programs.environmentFilter = testProgram();
    // SetUp left the key at 0; any other value turns the file on for this case.
    Environment::filterProgramKey = 42;
    // Clearing first makes frames count one update only: 3 means capture and both convolutions
    // were rendered, 1 means capture alone and the rest came from the file.
    const auto rebuild = [this] {
        frames.clear();
        Environment::updateRealtimeGI();
    };
    // Nothing kept yet: the capture frame and both convolutions, then kept.
    rebuild();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].draws.size(), 42u);
    ASSERT_TRUE(fs::is_regular_file(keptFile));
    const std::string kept = readBytes(keptFile);

    // The same capture takes them: no convolution is rendered.
    rebuild();
    EXPECT_EQ(frames.size(), 1u);
    EXPECT_TRUE(gfx::isValid(Renderer::gi.irradianceMap));
    EXPECT_TRUE(gfx::isValid(Renderer::gi.prefilteredMap));
    EXPECT_EQ(Environment::environmentCache(), glm::vec4(1.0f, 32.0f, 1.0f, 6.0f));
    EXPECT_TRUE(warnings.empty());

    // A damaged file is reported once, rendered anew and kept again.
    std::string damaged = kept;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x04);
    writeBytes(keptFile, damaged);
    rebuild();
    EXPECT_EQ(frames.size(), 3u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Environment cache " + keptFile + " was rebuilt: it is damaged");
    // Rendering the same capture again must give the same bytes, so the repaired file equals the
    // first one.
    EXPECT_EQ(readBytes(keptFile), kept);
    rebuild();
    EXPECT_EQ(frames.size(), 1u);

    // Another filter program's convolutions are not taken, and are not a fault.
    Environment::filterProgramKey = 43;
    warnings.clear();
    rebuild();
    EXPECT_EQ(frames.size(), 3u);
    EXPECT_TRUE(warnings.empty());
    // The new convolutions carry key 43 and replace the file whole; it holds one environment at a
    // time.
    EXPECT_NE(readBytes(keptFile), kept);

    // A device that cannot read textures back keys nothing (an unread
    // capture would stand for every sky): nothing is taken or kept.
    auto* caps = const_cast<gfx::Caps*>(gfx::getCaps());
    const std::uint64_t supported = caps->supported;
    caps->supported &= ~GFX_CAPS_TEXTURE_READ_BACK;
    // The file for key 43 is still there, so three frames prove it was not taken. Removing it
    // before the next update then proves that none is written.
    rebuild();
    EXPECT_EQ(frames.size(), 3u);
    fs::remove(keptFile);
    rebuild();
    caps->supported = supported;
    EXPECT_EQ(frames.size(), 3u);
    EXPECT_FALSE(fs::exists(keptFile));

    // Without a known filter program nothing is read or kept.
    Environment::filterProgramKey = 0;
    rebuild();
    EXPECT_EQ(frames.size(), 3u);
    EXPECT_FALSE(fs::exists(keptFile));
    EXPECT_TRUE(errors.empty());
}
