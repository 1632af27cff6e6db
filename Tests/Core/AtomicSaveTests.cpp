// Atomic saves under kills: a child process saves one file over and over and is
// killed at random moments. NORVA_KILLED_SAVES sets the number of kills (the
// default keeps the case short; scripts/killed-saves.sh runs 300).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Core/IO.h"

using GX::IO;
namespace fs = std::filesystem;

namespace
{
    // Version `g` of the saved file: a header naming it, then a pattern of `g`;
    // the sizes differ so that a cut file never passes for a whole one.
    std::string version(unsigned g)
    {
        std::string header = "version " + std::to_string(g) + "\n";
        // Version 3, for example, has 262144 + 3 * 4096 = 274432 bytes.
        std::string bytes(256 * 1024 + (g % 7) * 4096, '\0');
        std::copy(header.begin(), header.end(), bytes.begin());
        // The letters shift by one from each version to the next, so a file mixed from two
        // neighbouring versions fails the comparison even where the header is intact.
        for (size_t i = header.size(); i < bytes.size(); ++i)
            bytes[i] = char('a' + (g + i) % 26);
        return bytes;
    }

    // The version the bytes are, or -1 when they are no whole version.
    long wholeVersion(const std::string& bytes)
    {
        // Reads the number from the header, builds that version anew and compares every byte.
        // Failure is -1 and not 0, because 0 is a valid version; callers test for >= 0. An empty
        // file has no header and gives -1.
        unsigned g = 0;
        if (std::sscanf(bytes.c_str(), "version %u\n", &g) != 1)
            return -1;
        return bytes == version(g) ? long(g) : -1;
    }

    std::string readAll(const std::string& path)
    {
        // A missing file reads as an empty string, which `wholeVersion` then rejects, so callers
        // need no separate check for existence.
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    int countTemporaries(const std::string& folder)
    {
        // Counts every entry directly in the folder whose name contains ".tmp", whichever file it
        // belongs to.
        int n = 0;
        for (auto& e : fs::directory_iterator(folder))
            n += e.path().filename().string().find(".tmp") != std::string::npos ? 1 : 0;
        return n;
    }

    // Gives each test an empty folder of its own, named after the test and the process.
    class AtomicSave : public ::testing::Test
    {
    protected:
        std::string root;
        void SetUp() override
        {
            root = (fs::temp_directory_path() /
                    ("norva_atomic_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                     "_" + std::to_string(::getpid())))
                       .string();
            // A folder left by an earlier process with the same id would spoil the counts of
            // temporaries, so it is removed first.
            fs::remove_all(root);
            fs::create_directories(root);
        }
        void TearDown() override { fs::remove_all(root); }
    };
}

TEST_F(AtomicSave, KilledSavesLeaveOldOrNewFileAndOneTemporaryAtMost)
{
    int kills = 40;
    if (const char* n = std::getenv("NORVA_KILLED_SAVES"))
        kills = std::max(1, std::atoi(n));
    const std::string path = root + "/scene.bin";
    // A whole file is in place before the first kill. Even a child that dies before finishing a
    // save must therefore leave a readable version behind.
    const std::string first = version(0);
    ASSERT_TRUE(IO::writeFileAtomic(path, first.data(), first.size()));

    // The fixed seed repeats the delays, but where a kill lands within a save still depends on the
    // scheduler.
    std::mt19937 random(1234);
    unsigned next = 1;
    int cutMidSave = 0;
    for (int k = 0; k < kills; ++k)
    {
        // Each child gets its own range of a million numbers: the first starts at 1, the second at
        // 1000001. In the few milliseconds it lives, no child gets near the next range.
        const unsigned start = next;
        next += 1000000;
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The child never leaves this loop normally. It ends by the kill, or by `_exit` when a
            // save fails, which also keeps it from returning into the test and running `TearDown`
            // on the parent's folder.
            for (unsigned g = start;; ++g)
            {
                const std::string bytes = version(g);
                if (!IO::writeFileAtomic(path, bytes.data(), bytes.size()))
                    ::_exit(2);
            }
        }
        // Between 0 and 7999 microseconds, so kills can fall before the first save as well as
        // within a later one.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 8000));
        ::kill(child, SIGKILL);
        int status = 0;
        // Once this returns the child is gone and can't write any more, so the folder holds still
        // for the checks below.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that gave up on a failed save would have exited with 2 instead of dying by the
        // signal.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself, status " << status;

        ASSERT_GE(wholeVersion(readAll(path)), 0) << "kill " << k << " left a damaged file";
        // Each save clears what earlier ones left for the same file, so leftovers must not pile up
        // over the kills.
        const int temporaries = countTemporaries(root);
        ASSERT_LE(temporaries, 1) << "kill " << k;
        // Adds 0 or 1, so the sum is the number of kills after which a temporary lay in the
        // folder. It is only printed, since it depends on the machine's speed.
        cutMidSave += temporaries;
    }
    std::printf("%d kills, %d of them during a write\n", kills, cutMidSave);

    // The next save clears what the last killed one left.
    const std::string last = version(7);
    ASSERT_TRUE(IO::writeFileAtomic(path, last.data(), last.size()));
    EXPECT_EQ(readAll(path), last);
    EXPECT_EQ(countTemporaries(root), 0);
}

// Here each save creates a new file instead of replacing one. The rule is stricter than above: not
// even one temporary may remain after a kill.
TEST_F(AtomicSave, KilledSavesOfNewFilesLeaveWholeFilesOrNone)
{
    std::mt19937 random(99);
    int files = 0;
    for (int k = 0; k < 10; ++k)
    {
        // A fresh folder for each child, so its files can be numbered from 1 again.
        const std::string folder = root + "/new" + std::to_string(k);
        fs::create_directories(folder);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            for (unsigned g = 1;; ++g)
            {
                const std::string bytes = version(g);
                // Odd versions are saved with one durability and even ones with the other, so both
                // are exposed to the kills.
                if (!IO::writeFileAtomic(folder + "/" + std::to_string(g) + ".bin", bytes.data(), bytes.size(), nullptr,
                                         g % 2 ? IO::Durability::Cache : IO::Durability::Synced))
                    ::_exit(2);
            }
        }
        // At least 5 milliseconds, to give a child time to complete some files; the check after
        // the loop needs at least one over all ten rounds.
        std::this_thread::sleep_for(std::chrono::microseconds(5000 + random() % 10000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself, status " << status;
        for (const auto& entry : fs::directory_iterator(folder))
        {
            ++files;
            const std::string name = entry.path().filename().string();
            ASSERT_EQ(name.find(".tmp"), std::string::npos) << "kill " << k << " left " << name;
            // The file's name says which version it must hold: `stoul` reads "12.bin" up to the
            // dot and gives 12.
            EXPECT_EQ(readAll(entry.path().string()), version(std::stoul(name))) << "kill " << k << ": " << name;
        }
    }
    EXPECT_GT(files, 0);
}

// Four processes make 25 saves each to one path, with versions 0-24, 100-124, 200-224 and 300-324.
// All are started before the first wait, so their saves can overlap.
TEST_F(AtomicSave, ConcurrentSavesOfOneFileLeaveOneWholeVersion)
{
    const std::string path = root + "/prefs.bin";
    std::vector<pid_t> children;
    for (unsigned c = 0; c < 4; ++c)
    {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            for (unsigned g = c * 100; g < c * 100 + 25; ++g)
            {
                const std::string bytes = version(g);
                if (!IO::writeFileAtomic(path, bytes.data(), bytes.size()))
                    ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child exits with 0 only when all its saves succeeded. A save that removed another
        // process's temporary while it was still in use could make that one fail.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed beside the others";
    }
    // Which version comes last isn't determined, so the file only has to be some whole one.
    EXPECT_GE(wholeVersion(readAll(path)), 0);
    EXPECT_EQ(countTemporaries(root), 0);
}

TEST_F(AtomicSave, OnlyTemporariesOfTheSavedFileAreCleared)
{
    const std::string path = root + "/a.scene";
    // Both have the full pattern: the saved file's name, ".tmp", a number, a hyphen and a number.
    // The names in `kept` each miss it in one way: another file's name, no numbers, a letter in
    // place of a number, something after the numbers, or no ".tmp".
    const std::string names[] = {"a.scene.tmp12-3", "a.scene.tmp9-0"};
    const std::string kept[] = {"b.scene.tmp12-3", "a.scene.tmp", "a.scene.tmpx-1", "a.scene.tmp1-2.bak",
                                "a.scene.backup"};
    for (const auto& n : names)
        std::ofstream(root + "/" + n) << "left by a killed save";
    for (const auto& n : kept)
        std::ofstream(root + "/" + n) << "not ours";
    ASSERT_TRUE(IO::writeFileAtomic(path, "x", 1));
    for (const auto& n : names)
        EXPECT_FALSE(fs::exists(root + "/" + n)) << n;
    for (const auto& n : kept)
        EXPECT_TRUE(fs::exists(root + "/" + n)) << n;
}

TEST_F(AtomicSave, CacheSavesWriteTheWholeFileAndMappedReadsSeeIt)
{
    const std::string path = root + "/cache.bin";
    std::string bytes;
    // A file read into memory, and one large enough to be mapped.
    for (const std::size_t size : {std::size_t(100000), std::size_t(300001)})
    {
        bytes.assign(size, '\0');
        // The values run through all 256 bytes, zero included, so a reader that stops at a zero
        // byte would be noticed. Adding the size makes the two files start differently, with 160
        // and 225, so old content can't pass for new.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7 + size);
        // Puts a short file in place first, so the save under test has to replace an existing one.
        ASSERT_TRUE(GX::IO::writeFileAtomic(path, "old", 3));
        ASSERT_TRUE(GX::IO::writeFileAtomic(path, bytes.data(), bytes.size(), nullptr, GX::IO::Durability::Cache));
        EXPECT_EQ(readAll(path), bytes);

        std::string seen;
        EXPECT_TRUE(GX::IO::withMappedFile(path, [&](std::string_view view) { seen.assign(view); }));
        EXPECT_EQ(seen, bytes) << size;
    }
    // An empty file maps as no bytes; a missing file or a folder is not mapped.
    ASSERT_TRUE(GX::IO::writeFileAtomic(root + "/empty.bin", "", 0));
    bool called = false;
    // The reader stores whether its view was empty, so `called` becomes true only if it ran and
    // got no bytes.
    EXPECT_TRUE(GX::IO::withMappedFile(root + "/empty.bin", [&](std::string_view view) { called = view.empty(); }));
    EXPECT_TRUE(called);
    called = false;
    EXPECT_FALSE(GX::IO::withMappedFile(root + "/missing.bin", [&](std::string_view) { called = true; }));
    EXPECT_FALSE(GX::IO::withMappedFile(root, [&](std::string_view) { called = true; }));
    // Checked once for both calls: for a missing file and for a folder the reader must not run at
    // all.
    EXPECT_FALSE(called);
    // What the reader throws passes on.
    EXPECT_THROW(GX::IO::withMappedFile(path, [](std::string_view) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
}

TEST_F(AtomicSave, TemporariesFoundEarlierOrLeftSinceAreClearedByTheirFilesSave)
{
    // Found by the first save in the folder, removed by the save of their own file.
    std::ofstream(root + "/b.scene.tmp12-3") << "left by a killed save";
    ASSERT_TRUE(IO::writeFileAtomic(root + "/a.scene", "x", 1));
    // Saving `a.scene` must leave the other file's temporary alone, even though it lies in the
    // same folder.
    EXPECT_TRUE(fs::exists(root + "/b.scene.tmp12-3"));
    ASSERT_TRUE(IO::writeFileAtomic(root + "/b.scene", "y", 1));
    EXPECT_FALSE(fs::exists(root + "/b.scene.tmp12-3"));
    // Left after this process's saves there (a clock tick later, for file systems with coarse times).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // This leftover appears after the process has already saved here. The next save has to notice
    // it rather than rely on what an earlier look at the folder found.
    std::ofstream(root + "/a.scene.tmp7-1") << "left by a killed save";
    ASSERT_TRUE(IO::writeFileAtomic(root + "/a.scene", "z", 1));
    EXPECT_FALSE(fs::exists(root + "/a.scene.tmp7-1"));
    EXPECT_EQ(countTemporaries(root), 0);
    EXPECT_EQ(readAll(root + "/a.scene"), "z");
}

TEST_F(AtomicSave, BackgroundWritesAreInPlaceAfterTheWaitAndReportTheirFirstFailure)
{
    {
        // Lives in a block of its own, so that its destructor runs before the last check of the
        // test.
        GX::BackgroundWrites writes;
        EXPECT_TRUE(writes.wait()) << "nothing queued";
        // Later writes of one file win, as they were queued.
        for (unsigned g = 1; g <= 6; ++g)
            writes.write(root + "/v.bin", version(g), GX::IO::Durability::Cache);
        writes.write(root + "/synced.bin", version(9), GX::IO::Durability::Synced);
        ASSERT_TRUE(writes.wait());
        // All six writes went to one path; the last one queued has to be the one that stays.
        EXPECT_EQ(readAll(root + "/v.bin"), version(6));
        EXPECT_EQ(readAll(root + "/synced.bin"), version(9));
        EXPECT_EQ(countTemporaries(root), 0);

        // Folders that cannot be there: each failure is told once, in order,
        // on the waiting thread; the writes around them are still done.
        std::vector<std::string> failed;
        // Failures are reported from within `wait`, on the thread that calls it. That is why the
        // callbacks can fill `failed` without a lock.
        const std::thread::id waiter = std::this_thread::get_id();
        // `v.bin` is a file and can't contain another, and the folder `missing` was never made.
        // The callback copies `path`, because it runs in `wait`, long after the loop variable is
        // gone.
        for (const std::string& path : {root + "/v.bin/in-a-file.bin", root + "/missing/x.bin"})
            writes.write(path, version(1), GX::IO::Durability::Cache, [&, path](const std::string& error) {
                EXPECT_EQ(std::this_thread::get_id(), waiter);
                EXPECT_FALSE(error.empty());
                failed.push_back(path);
            });
        writes.write(root + "/after.bin", version(3), GX::IO::Durability::Synced);
        EXPECT_FALSE(writes.wait());
        EXPECT_EQ(failed, (std::vector<std::string>{root + "/v.bin/in-a-file.bin", root + "/missing/x.bin"}));
        EXPECT_EQ(readAll(root + "/after.bin"), version(3));
        // The failures were handed over by the previous wait, so this one starts from a clean
        // state and the list stays at two entries.
        EXPECT_TRUE(writes.wait()) << "a failure is told by one wait";
        EXPECT_EQ(failed.size(), 2u);

        // Bytes made on the writing thread; a maker that throws is a failed
        // write, told with its reason.
        std::vector<std::string> reasons;
        // The bytes come from a function that runs later on another thread, so whatever it
        // captures by reference has to live until the wait.
        writes.write(
            root + "/made.bin", [&] { return version(7); }, GX::IO::Durability::Cache);
        writes.write(
            root + "/refused.bin", []() -> std::string { throw std::invalid_argument("no bytes"); },
            GX::IO::Durability::Synced, [&](const std::string& error) { reasons.push_back(error); });
        EXPECT_FALSE(writes.wait());
        EXPECT_EQ(readAll(root + "/made.bin"), version(7));
        EXPECT_FALSE(fs::exists(root + "/refused.bin"));
        // The text of the exception reaches the callback unchanged.
        EXPECT_EQ(reasons, std::vector<std::string>{"no bytes"});
        EXPECT_EQ(countTemporaries(root), 0);

        // Queued writes left when it goes are still done.
        writes.write(root + "/last.bin", version(4), GX::IO::Durability::Cache);
    }
    // No wait came after this write, so the file can be whole only because the destructor finished
    // the queue.
    EXPECT_EQ(readAll(root + "/last.bin"), version(4));
}
