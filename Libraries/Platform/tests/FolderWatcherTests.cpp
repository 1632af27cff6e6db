// The inotify reader: a change reported with its kind and path, a folder made
// while watching followed, and a real overflow of the kernel's event queue
// (more changes than it holds while nobody reads) reported as lost events.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <platform/FolderWatcher.h>

namespace
{
    namespace fs = std::filesystem;

    struct Seen
    {
        std::string path;
        platform::FolderChange change;
    };

    class FolderWatcherTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder = fs::temp_directory_path() / ("norva_folder_watch_" + std::to_string(getpid()));
            fs::remove_all(folder);
            fs::create_directories(folder / "Textures");
            ASSERT_TRUE(watcher.open(folder.string()));
        }
        void TearDown() override { fs::remove_all(folder); }

        // Reads until the condition holds over what was seen, or a few seconds passed.
        template <typename Done>
        std::vector<Seen> readUntil(Done done)
        {
            std::vector<Seen> seen;
            std::atomic<bool> finished{false}, timedOut{false};
            std::thread guard([&] {
                for (int i = 0; i < 100 && !finished; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (!finished)
                {
                    timedOut = true;
                    watcher.wake();
                }
            });
            const auto note = [&](const std::string& path, platform::FolderChange change, unsigned) {
                seen.push_back({path, change});
            };
            // A wake-up left over from an earlier call ends one read only.
            while (!done(seen) && (watcher.read(note) || !timedOut))
            {
            }
            finished = true;
            guard.join();
            return seen;
        }

        fs::path folder;
        platform::FolderWatcher watcher;
    };

    bool has(const std::vector<Seen>& seen, const std::string& path, platform::FolderChange change)
    {
        for (const Seen& s : seen)
            if (s.path == path && s.change == change)
                return true;
        return false;
    }
}

TEST_F(FolderWatcherTest, WritesInFoldersOldAndNewAreReportedByPath)
{
    std::ofstream(folder / "Textures" / "wall.png") << "png";
    // A folder made while watching: what it holds by then counts as added, and it is watched from then on.
    fs::create_directories(folder / "Later");
    std::ofstream(folder / "Later" / "early.txt") << "early";
    const std::vector<Seen> first = readUntil([](const std::vector<Seen>& seen) {
        return has(seen, "Textures/wall.png", platform::FolderChange::Modified) &&
               has(seen, "Later/early.txt", platform::FolderChange::Added);
    });
    EXPECT_TRUE(has(first, "Textures/wall.png", platform::FolderChange::Added));
    EXPECT_TRUE(has(first, "Textures/wall.png", platform::FolderChange::Modified));
    EXPECT_TRUE(has(first, "Later/early.txt", platform::FolderChange::Added));
    for (const Seen& s : first)
        EXPECT_NE(s.path, "Later") << "folders themselves are not reported";
    std::ofstream(folder / "Later" / "note.txt") << "text";
    const std::vector<Seen> second = readUntil([](const std::vector<Seen>& seen) {
        return has(seen, "Later/note.txt", platform::FolderChange::Modified);
    });
    EXPECT_TRUE(has(second, "Later/note.txt", platform::FolderChange::Modified));
}

TEST_F(FolderWatcherTest, MoreChangesThanTheKernelQueueHoldsAreReportedAsLost)
{
    int limit = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    // Each new file gives two events (made, closed after writing); nobody reads meanwhile.
    for (int i = 0; i < limit / 2 + 1000; ++i)
        std::ofstream(folder / ("f" + std::to_string(i)));
    const std::vector<Seen> seen = readUntil([](const std::vector<Seen>& seen) {
        return !seen.empty() && seen.back().change == platform::FolderChange::Lost;
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().change, platform::FolderChange::Lost);
    EXPECT_EQ(seen.back().path, "");
}
