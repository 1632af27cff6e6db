#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <zip.h>

#include "Core/Engine.h"
#include "Core/IO.h"

namespace
{
    // Adds an entry holding a copy of `bytes`; the archive owns the source
    // once added, else it is freed here. An empty entry has no buffer (libzip
    // does not free an empty one it was given).
    void zip_add_source(zip_t* z, const char* name, const std::string& bytes)
    {
        void* copy = nullptr;
        if (!bytes.empty())
        {
            copy = std::malloc(bytes.size());
            std::memcpy(copy, bytes.data(), bytes.size());
        }
        zip_source_t* s = zip_source_buffer(z, copy, bytes.size(), copy ? 1 : 0);
        if (!s)
        {
            std::free(copy);
            ADD_FAILURE() << "no zip source for " << name;
            return;
        }
        if (zip_file_add(z, name, s, ZIP_FL_ENC_UTF_8) < 0)
        {
            zip_source_free(s);
            ADD_FAILURE() << "cannot add " << name;
        }
    }
}

TEST(Zip, ReadsEntriesAndReportsMissingOnes)
{
    std::string path = (std::filesystem::temp_directory_path() / ("norva_zip_test_" + std::to_string(::getpid()) + ".zip")).string();
    std::filesystem::remove(path);
    int err = 0;
    zip_t* w = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(w, nullptr);
    std::string big(1000, 'x');
    big[999] = 'y';
    zip_add_source(w, "Scenes/Big.scene", big);
    zip_add_source(w, "Empty.bin", std::string());
    zip_add_source(w, "Текстуры/Камень.png", std::string("png"));
    ASSERT_EQ(zip_close(w), 0);

    zip_t* r = zip_open(path.c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(GX::zipFileExists(r, "Scenes/Big.scene"));
    EXPECT_FALSE(GX::zipFileExists(r, "scenes/big.scene"));
    int size = -1;
    char* data = GX::zipReadFile(r, "Scenes/Big.scene", size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 1000);
    EXPECT_EQ(std::string(data, size), big);
    delete[] data;

    data = GX::zipReadFile(r, "Empty.bin", size);
    EXPECT_EQ(size, 0);
    delete[] data;

    data = GX::zipReadFile(r, "Текстуры/Камень.png", size);
    EXPECT_EQ(std::string(data, size), "png");
    delete[] data;

    EXPECT_EQ(GX::zipReadFile(r, "missing", size), nullptr);
    EXPECT_EQ(size, 0);

    // The owned form gives the same bytes.
    std::optional<std::vector<unsigned char>> entry = GX::zipReadEntry(r, "Scenes/Big.scene");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(std::string(entry->begin(), entry->end()), big);
    entry = GX::zipReadEntry(r, "Empty.bin");
    ASSERT_TRUE(entry.has_value());
    EXPECT_TRUE(entry->empty());
    EXPECT_FALSE(GX::zipReadEntry(r, "missing").has_value());
    EXPECT_FALSE(GX::zipReadEntry(nullptr, "Empty.bin").has_value());

    // Data file sizes: an entry of the archive standing in for a missing folder, or a file of a folder.
    const std::string folder = path + ".missing/";
    GX::IO::setArchiveLookup([&](const std::string& asked) { return asked == folder ? r : nullptr; });
    EXPECT_EQ(GX::IO::dataFileSize(folder, "Scenes/Big.scene"), std::optional<std::uint64_t>(1000));
    EXPECT_EQ(GX::IO::dataFileSize(folder, "Empty.bin"), std::optional<std::uint64_t>(0));
    EXPECT_FALSE(GX::IO::dataFileSize(folder, "missing").has_value());
    EXPECT_FALSE(GX::IO::dataFileSize(folder + "other/", "Empty.bin").has_value());
    // The engine's own lookup again, as the engine installs it.
    GX::IO::setArchiveLookup([](const std::string& asked) { return GX::Engine::getSingleton()->getArchive(asked); });
    const std::filesystem::path onDisk = std::filesystem::temp_directory_path();
    EXPECT_EQ(GX::IO::dataFileSize(onDisk.string() + "/", std::filesystem::path(path).filename().string()),
              std::optional<std::uint64_t>(std::filesystem::file_size(path)));
    EXPECT_FALSE(GX::IO::dataFileSize(onDisk.string() + "/", "norva-no-such-file").has_value());
    zip_close(r);
    std::filesystem::remove(path);
}
