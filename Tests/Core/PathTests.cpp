/*
 * Tests the path and file helpers of IO. The tables of the Paths cases go through functions that
 * work on the text of a path alone, so the files they name need not exist. The FilesTest cases
 * work in a real folder below the system's temporary directory, which SetUp makes anew and
 * TearDown removes. Its name contains the case name, so different cases do not share a folder, and
 * root ends in a slash, so paths are built by plain joining.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "Core/IO.h"

using GX::IO;

struct PathCase
{
    const char* input;
    const char* expected;
};

TEST(Paths, Extension)
{
    // The extension is the lowercased text after the last dot. Slashes are not looked at, so a dot
    // in a folder name counts as well and "a.b/file" gives "b/file".
    const PathCase cases[] = {
        {"Textures/Rock.PNG", "png"}, {"a.", ""}, {"noext", ""}, {"a.b/file", "b/file"}, {"x.tar.gz", "gz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IO::getFileExtension(c.input), c.expected) << c.input;
}

TEST(Paths, FileName)
{
    // Backslashes separate only in a path without a forward slash: "a\b\c.txt" gives "c.txt", but
    // "a/b\c.txt" gives "b\c.txt".
    const PathCase cases[] = {
        {"a/b/c.txt", "c.txt"}, {"a\\b\\c.txt", "c.txt"}, {"a/b\\c.txt", "b\\c.txt"}, {"a/b/", ""}, {"c.txt", "c.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IO::getFileName(c.input), c.expected) << c.input;
}

TEST(Paths, FileNameWithoutExtension)
{
    // The folder goes first and the name is then cut at its last dot, so the dot in "a.d/file"
    // does no harm. The only dot of ".hidden" is its first character, which leaves an empty name.
    const PathCase cases[] = {
        {"a/b/c.tar.gz", "c.tar"}, {"a.d/file", "file"}, {"a/.hidden", ""}, {"c.txt", "c"},
        {"plain", "plain"}, {"a\\b\\c.txt", "c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IO::getFileNameWithoutExtension(c.input), c.expected) << c.input;
}

TEST(Paths, Parent)
{
    // The result keeps its closing slash and has forward slashes only. A path that already ends in
    // a slash comes back as it is, so calling this on a folder does not climb one level.
    const PathCase cases[] = {
        {"a/b/c.txt", "a/b/"}, {"a\\b\\c.txt", "a/b/"}, {"c.txt", ""}, {"Assets/Models/", "Assets/Models/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IO::getFilePath(c.input), c.expected) << c.input;
}

class FilesTest : public ::testing::Test
{
protected:
    std::string root;

    void SetUp() override
    {
        root = (std::filesystem::temp_directory_path() /
                ("norva_io_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                   .string() + "/";
        // A run that was broken off may have left files here, which would upset the listings and
        // the entry count.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void write(const std::string& rel, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(root + rel).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before the case reads the file.
        std::ofstream(root + rel, std::ios::binary) << bytes;
    }
    std::string read(const std::string& rel)
    {
        std::ifstream f(root + rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(FilesTest, ReadTextNormalisesLineEnds)
{
    write("crlf.txt", "x\r\ny");
    // The last line gets a line end even if it had none, so "x\r\ny" comes back as "x\ny\n". A
    // missing file gives an empty string and no exception.
    EXPECT_EQ(IO::readText(root + "crlf.txt"), "x\ny\n");
    EXPECT_EQ(IO::readText(root + "missing.txt"), "");
}

TEST_F(FilesTest, DirectoryTests)
{
    write("d/f.txt", "1");
    EXPECT_TRUE(IO::isDirectory(root + "d"));
    EXPECT_TRUE(IO::isDirectory(root + "d/."));
    // Dots and spaces at the end do not count, so "d. . " still finds the folder d. A path made of
    // nothing else is no directory.
    EXPECT_TRUE(IO::isDirectory(root + "d. . "));
    EXPECT_FALSE(IO::isDirectory(". . ."));
    EXPECT_TRUE(IO::dirExists(root + "d/"));
    EXPECT_FALSE(IO::fileExists(root + "d"));
    EXPECT_TRUE(IO::fileExists(root + "d/f.txt"));
    EXPECT_FALSE(IO::dirExists(root + "d/f.txt"));
    EXPECT_FALSE(IO::fileExists(root + "nothing"));
}

TEST_F(FilesTest, FileHoldsOnlyTheExactBytes)
{
    // Past one read chunk, so a difference in the second chunk counts too.
    std::string big(64 * 1024 + 300, 'b');
    // The letters run from a to w, so the '#' put in below is sure to differ. The pattern repeats
    // every 23 bytes and 64 KiB is no multiple of 23, so the second chunk does not begin like the
    // first.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + i * 7 % 23);
    std::string bigChanged = big;
    bigChanged[64 * 1024 + 10] = '#';
    struct Case
    {
        const char* label;
        std::string onDisk;
        std::string expected;
        bool holds;
    };
    const Case cases[] = {
        {"same", "scene bytes", "scene bytes", true},
        {"one byte differs", "scene bytes", "scene bytez", false},
        {"file one byte longer", "scene bytes!", "scene bytes", false},
        {"file one byte shorter", "scene byte", "scene bytes", false},
        {"both empty", "", "", true},
        {"empty file", "", "x", false},
        {"large same", big, big, true},
        {"large, second chunk differs", bigChanged, big, false},
    };
    for (const Case& c : cases)
    {
        write("f.bin", c.onDisk);
        const std::vector<unsigned char> expected(c.expected.begin(), c.expected.end());
        EXPECT_EQ(IO::fileHolds(root + "f.bin", expected), c.holds) << c.label;
    }
    // An empty expectation matches an empty file, but it must not match a path that cannot be read
    // as a file.
    EXPECT_FALSE(IO::fileHolds(root + "missing.bin", {}));
    std::filesystem::create_directories(root + "folder");
    EXPECT_FALSE(IO::fileHolds(root + "folder", {}));
}

TEST_F(FilesTest, RecursiveListingReportsFilesWithTheirFolder)
{
    write("a.txt", "");
    write("sub/b.txt", "");
    write("sub/deep/c.txt", "");
    std::set<std::string> files;
    // The folder arrives with its closing slash, so folder + name is the full path. The recursive
    // run reports files only, while the flat run below also reports the subfolder "sub" by name.
    IO::listFiles(root, true, nullptr, [&](std::string folder, std::string name) {
        files.insert(folder + name);
        return true;
    });
    EXPECT_EQ(files, (std::set<std::string>{root + "a.txt", root + "sub/b.txt", root + "sub/deep/c.txt"}));

    std::set<std::string> direct;
    IO::listFiles(root, false, nullptr, [&](std::string, std::string name) {
        direct.insert(name);
        return true;
    });
    EXPECT_EQ(direct, (std::set<std::string>{"a.txt", "sub"}));
}

TEST_F(FilesTest, FolderCallbackFalseStopsOnlyThatParentFolder)
{
    write("top/x/1.txt", "");
    write("top/y/2.txt", "");
    write("other/3.txt", "");
    int foldersUnderTop = 0;
    std::set<std::string> files;
    IO::listFiles(root, true,
                  [&](std::string path) {
                      if (path.find("/top/") != std::string::npos)
                      {
                          ++foldersUnderTop;
                          return false;
                      }
                      return true;
                  },
                  [&](std::string folder, std::string name) {
                      files.insert(name);
                      return true;
                  });
    // After the first false no other folder below top is offered, so the count stays at 1 although
    // the paths of x and y both contain "/top/". Directory order is not fixed, so the last check
    // only says that 1.txt and 2.txt are not both found.
    EXPECT_EQ(foldersUnderTop, 1);
    EXPECT_TRUE(files.count("3.txt"));
    EXPECT_FALSE(files.count("1.txt") && files.count("2.txt"));
}

TEST_F(FilesTest, RenameReplacesTargetAndReportsErrors)
{
    write("from.txt", "new");
    write("to.txt", "old");
    // Zero means success, and the existing target is replaced without being deleted first.
    EXPECT_EQ(IO::renameFile(root + "from.txt", root + "to.txt"), 0);
    EXPECT_EQ(read("to.txt"), "new");
    EXPECT_NE(IO::renameFile(root + "missing.txt", root + "x.txt"), 0);
}

TEST_F(FilesTest, CreateCopyAndDeleteFolders)
{
    IO::createDir(root + "p/q/r", true);
    EXPECT_TRUE(IO::dirExists(root + "p/q/r"));
    IO::createDir(root + "nope/x", false); // missing parent: ignored
    EXPECT_FALSE(IO::dirExists(root + "nope/x"));
    // The length is passed because the text starts with a zero byte and would otherwise be taken
    // as empty. The bytes \r\n would show a copy made in text mode.
    write("p/q/r/f.bin", std::string("\0\x01\r\n", 4));
    IO::copyDir(root + "p", root + "copy");
    EXPECT_EQ(read("copy/q/r/f.bin"), std::string("\0\x01\r\n", 4));
    IO::deleteDir(root + "copy");
    EXPECT_FALSE(IO::dirExists(root + "copy"));
    IO::deleteDir(root + "never-was"); // no error
}

TEST_F(FilesTest, AtomicSaveReplacesWholeFileOrNothing)
{
    write("data.bin", "old contents");
    EXPECT_TRUE(IO::saveFileAtomic(root + "data.bin", [](std::ostream& out) { out << "new"; }));
    EXPECT_EQ(read("data.bin"), "new");

    // A writer that fails half-way leaves the old file and no temporary behind.
    EXPECT_THROW(IO::saveFileAtomic(root + "data.bin",
                                    [](std::ostream& out) {
                                        out << "partial";
                                        throw std::runtime_error("boom");
                                    }),
                 std::runtime_error);
    // The writer's exception reaches the caller, and "partial" must not have got into the real
    // file.
    EXPECT_EQ(read("data.bin"), "new");

    // A folder that cannot be written keeps the old file too.
    std::string error;
    // A folder that does not exist is reported by the return value and a message, not by an
    // exception as for a failing writer.
    EXPECT_FALSE(IO::writeFileAtomic(root + "missing-folder/data.bin", "x", 1, &error));
    EXPECT_FALSE(error.empty());

    int entries = 0;
    // Just data.bin may be left in root, so a temporary file from one of the saves above would
    // raise the count.
    for (auto& e : std::filesystem::directory_iterator(root))
        entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

TEST(Paths, ExecutableDirEndsInSlash)
{
    std::string dir = IO::getExecutableDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    // Looking for the test program itself ties the result to the program's folder. The case
    // depends on the executable being named CoreTests.
    EXPECT_TRUE(IO::fileExists(dir + "CoreTests"));
}
