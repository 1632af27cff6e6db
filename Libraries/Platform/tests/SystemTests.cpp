/*
 * Checks the platform services against the real system: program path and version, heap behaviour,
 * environment-based folders, the session bus address, message boxes, text encodings, file dialogs
 * and shared libraries. Heap tests count page faults, some in a forked child so that each
 * measurement has a heap of its own. Tests of handlers and hooks install a lambda over local
 * variables, make the call, and remove the lambda before those variables go. Environment tests
 * change variables of the whole process, so the order of setting and unsetting within them
 * matters.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Encoding.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/SharedLibrary.h"
#include "platform/System.h"

TEST(System, ExecutablePathIsThisProgram)
{
    std::string path = platform::executablePath();
    EXPECT_NE(path.find("PlatformTests"), std::string::npos) << path;
}

TEST(System, VersionIsFourDottedNumbers)
{
    EXPECT_TRUE(std::regex_match(platform::executableVersion(), std::regex(R"(\d+\.\d+\.\d+\.\d+)")))
        << platform::executableVersion();
}

namespace
{
    // Faults served without disk access, counted for the whole process since it started, so only
    // the difference of two readings means anything.
    long minorFaults()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    }

    // A block of the given size allocated, written through and freed.
    void useBlock(std::size_t size)
    {
        // The volatile pointer keeps the compiler from dropping the allocation as unused.
        void* volatile block = std::malloc(size);
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, size);
        std::free(block);
    }
}

TEST(System, FreedLargeBlockIsReusedWithoutFreshPages)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator holds freed blocks in quarantine";
#endif
    // Has to precede the first block: by default glibc may map a block this large separately and
    // unmap it on free, which would leave nothing to reuse.
    platform::keepFreedMemory();
    constexpr std::size_t size = 16 * 1024 * 1024;
    // Takes the faults of the first touch, before counting starts.
    useBlock(size);
    const long before = minorFaults();
    useBlock(size);
    // 4096 fresh pages without reuse; a reused block faults on none of them.
    EXPECT_LT(minorFaults() - before, 256);
}

namespace
{
    // The page faults of making and writing 20 000 blocks of 512 bytes (10 MB) in a child process, after
    // `before` ran there; -1 when the child failed.
    long faultsOfManySmallBlocks(const std::function<void()>& before)
    {
        // Carries the child's count back, as the two processes share no ordinary memory after the
        // fork.
        int pipe[2];
        if (::pipe(pipe) != 0)
            return -1;
        // What the callback does to the heap ends with the child, so one measurement cannot help
        // the next.
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::close(pipe[0]);
            // Runs before the first reading, so faults made by the preparation are not counted.
            before();
            const long start = minorFaults();
            std::vector<void*> blocks;
            // Reserved up front so that the growing vector does not add reallocations to the
            // count.
            blocks.reserve(20000);
            for (int i = 0; i < 20000; ++i)
            {
                blocks.push_back(std::malloc(512));
                // Memory costs a fault only when touched: 20 000 times 512 bytes is 10 240 000, or
                // 2 500 pages of 4096.
                std::memset(blocks.back(), 1, 512);
            }
            const long faults = minorFaults() - start;
            // The child leaves through _exit, which skips the exit handlers and stream buffers it
            // copied from the test program.
            const bool written = ::write(pipe[1], &faults, sizeof faults) == sizeof faults;
            ::_exit(written ? 0 : 1);
        }
        ::close(pipe[1]);
        long faults = -1;
        // The parent has closed its writing end, so a child that dies without writing gives an end
        // of file here instead of a hang.
        if (child < 0 || ::read(pipe[0], &faults, sizeof faults) != sizeof faults)
            faults = -1;
        ::close(pipe[0]);
        int status = 0;
        // After a failed fork child is -1, which waitpid would take as any child of this process.
        if (child > 0)
            ::waitpid(child, &status, 0);
        return faults;
    }
}

TEST(System, ReadiedHeapServesManySmallBlocksWithFewFaults)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not take blocks from the heap's top";
#endif
    const long plain = faultsOfManySmallBlocks([] { platform::keepFreedMemory(); });
    // The callback sets the child's copy; the parent's stays 0. That is why the size is checked
    // inside the callback.
    std::size_t readied = 0;
    const long ready = faultsOfManySmallBlocks([&readied] {
        platform::keepFreedMemory();
        // Populated before the call returns, so the faults fall ahead of the first reading. 24 MB
        // leaves ample room for the 10 MB of blocks and their headers.
        readied = platform::readyHeap(24u << 20, platform::Populate::Now);
        // Leaving here writes no count, so the parent gets -1 and the check for at least 0 fails.
        if (readied < (20u << 20))
            ::_exit(2);
    });
    // Proves that the baseline really paid for fresh pages; otherwise the comparison below would
    // mean little.
    ASSERT_GT(plain, 2000) << "about 2 500 fresh pages";
    ASSERT_GE(ready, 0) << "the heap grew by the 24 MB asked for";
    // With a baseline of 2 500 faults the readied heap must stay under 250.
    EXPECT_LT(ready, plain / 10);
    // The helper thread's populating changes nothing the allocator wrote.
    EXPECT_GE(faultsOfManySmallBlocks([] {
                  // Only success is checked in this run, not the number of faults, because the
                  // populating may still be going on beside the allocations.
                  platform::keepFreedMemory();
                  platform::readyHeap(24u << 20);
              }),
              0);
}

TEST(System, AppDataHonoursAppdataThenXdg)
{
    // Each variable is removed before the next is tried, so every step shows the next source in
    // order: APPDATA, XDG_CONFIG_HOME, then .config under HOME.
    setenv("APPDATA", "/tmp/appdata-here", 1);
    EXPECT_EQ(platform::appDataDir(), "/tmp/appdata-here");
    unsetenv("APPDATA");
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-here", 1);
    EXPECT_EQ(platform::appDataDir(), "/tmp/xdg-here");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(platform::appDataDir(), "/home/someone/.config");
}

TEST(System, ComposeCacheGoesToAPrivateFolderUnlessTheUserChoseOne)
{
    const std::string cache = "/tmp/norva-compose-cache-test-" + std::to_string(::getpid());
    std::filesystem::remove_all(cache);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    // A value inherited from the caller would count as the user's choice and nothing would be
    // made.
    unsetenv("XCOMPOSECACHE");
    const std::string folder = platform::useComposeCache();
    EXPECT_EQ(folder, cache + "/NorvaEngine/compose");
    EXPECT_EQ(platform::getEnv("XCOMPOSECACHE"), folder);
    struct stat info{};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: all for the owner, none for
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Without a home nothing is made (not in the working folder either).
    unsetenv("XCOMPOSECACHE");
    // Kept because the next step needs HOME unset, and put back as soon as that step is done.
    const std::string home = platform::getEnv("HOME");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("HOME");
    EXPECT_EQ(platform::useComposeCache(), "");
    EXPECT_EQ(platform::getEnv("XCOMPOSECACHE"), "");
    setenv("HOME", home.c_str(), 1);
    // A folder the user set stays.
    setenv("XCOMPOSECACHE", "/somewhere/else", 1);
    // The empty result means that nothing was changed, not that no folder is in use.
    EXPECT_EQ(platform::useComposeCache(), "");
    EXPECT_EQ(platform::getEnv("XCOMPOSECACHE"), "/somewhere/else");
    unsetenv("XCOMPOSECACHE");
    unsetenv("XDG_CACHE_HOME");
    std::filesystem::remove_all(cache);
}

// The session bus address is set only where no bus could be found, and the
// address set fails at once.
TEST(System, SessionBusLaunchIsSkippedOnlyWhereNoBusCanBeFound)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("norva-session-bus-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "runtime");
    fs::create_directories(root / "emptyBin");
    fs::create_directories(root / "launcherBin");
    const fs::path launcher = root / "launcherBin" / "dbus-launch";
    { std::FILE* f = std::fopen(launcher.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    // The launcher is an empty file; the execute permission is enough for it to be found, as the
    // third case expects.
    fs::permissions(launcher, fs::perms::owner_all);
    const std::string savedPath = platform::getEnv("PATH"), savedRuntime = platform::getEnv("XDG_RUNTIME_DIR");
    // getEnv gives an empty string for an unset variable, so this flag is needed to tell unset
    // from empty when restoring.
    const bool hadAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
    const std::string savedAddress = platform::getEnv("DBUS_SESSION_BUS_ADDRESS");
    // A launcher in /usr/bin counts even when PATH does not name that folder, so the last case
    // expects a skip only on machines without one.
    const bool systemLauncher = ::access("/usr/bin/dbus-launch", X_OK) == 0;

    struct Case
    {
        const char* what;
        const char* address;  // nullptr: unset
        // Whether a file named "bus" lies in the runtime folder; a plain file serves for the
        // socket here.
        bool busSocket;
        fs::path bin;
        bool skipped;
    };
    const Case cases[] = {
        {"address given", "unix:path=/run/user/7/bus", false, root / "emptyBin", false},
        {"runtime socket", nullptr, true, root / "emptyBin", false},
        {"launcher on PATH", nullptr, false, root / "launcherBin", false},
        {"nothing to find", nullptr, false, root / "emptyBin", !systemLauncher},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.address)
            setenv("DBUS_SESSION_BUS_ADDRESS", c.address, 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Clears what the previous case left. Removing a path that does not exist is no error.
        fs::remove(root / "runtime" / "bus");
        if (c.busSocket)
            std::fclose(std::fopen((root / "runtime" / "bus").c_str(), "w"));
        setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
        setenv("PATH", c.bin.c_str(), 1);
        EXPECT_EQ(platform::skipFailingSessionBusLaunch(), c.skipped);
        const char* now = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        // Three outcomes: a skip sets the unreachable address, a given address stays as it was,
        // and otherwise the variable stays unset.
        if (c.skipped)
            EXPECT_STREQ(now, platform::unreachableSessionBus);
        else if (c.address)
            EXPECT_STREQ(now, c.address);
        else
            EXPECT_EQ(now, nullptr);
    }

    // The address names a socket below a file: a connection fails at once.
    const std::string address = platform::unreachableSessionBus;
    const std::string prefix = "unix:path=";
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix. The path below is cut at that length.
    ASSERT_EQ(address.rfind(prefix, 0), 0u);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    // The structure starts zeroed and the last byte is never written, so the path stays
    // terminated.
    std::strncpy(where.sun_path, address.c_str() + prefix.size(), sizeof(where.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof(where)), 0);
    // A path component that is a file gives ENOTDIR. errno is read before close, which could
    // change it.
    EXPECT_EQ(errno, ENOTDIR);
    ::close(fd);

    setenv("PATH", savedPath.c_str(), 1);
    if (savedRuntime.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    if (hadAddress)
        setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    fs::remove_all(root);
}

TEST(MessageBox, HandlerReceivesMessagesAndDefaultNeverBlocks)
{
    std::string seen;
    platform::setMessageBoxHandler([&](platform::MessageBoxKind, const std::string& title, const std::string& text) {
        seen = title + "|" + text;
    });
    platform::showMessageBox(platform::MessageBoxKind::Error, "Title", "Body");
    EXPECT_EQ(seen, "Title|Body");
    // The handler refers to the local string, so it is removed before the string goes.
    platform::setMessageBoxHandler(nullptr);
    // Under tests the default handler writes to standard error and returns.
    platform::showMessageBox(platform::MessageBoxKind::Error, "Title", "Body");
}

TEST(Encoding, Utf8IsIdentityAndOem866Converts)
{
    const std::string text = "Ассеты/файл.png";
    // Converting from the active code page to UTF-8 changes nothing, so plain strings can hold
    // such paths as they are.
    EXPECT_EQ(platform::convert(text, platform::activeCodePage(), platform::kCodePageUtf8), text);
    EXPECT_EQ(platform::fromWide(platform::toWide(text, platform::kCodePageUtf8), platform::kCodePageUtf8), text);
    // Counts characters, not bytes: 6 + 1 + 4 + 4 = 15, while the UTF-8 text takes 25 bytes
    // because each Cyrillic letter needs two.
    EXPECT_EQ(platform::toWide(text, platform::kCodePageUtf8).size(), 15u);
    // "Ош" in code page 866 is 0x8e 0xe8.
    EXPECT_EQ(platform::convert("\x8e\xe8", platform::kCodePageOem866, platform::kCodePageUtf8), "Ош");
}

TEST(MessageBox, AnswerHookSeesTheRequestAndChoosesTheButton)
{
    platform::MessageBoxRequest seen;
    platform::setMessageBoxAnswerHook([&](const platform::MessageBoxRequest& request) {
        seen = request;
        // No is an answer that could not come from the default under tests, which gives Cancel for
        // these buttons.
        return platform::MessageBoxResult::No;
    });
    platform::MessageBoxRequest request{"Save", "Save changes?", platform::MessageBoxButtons::YesNoCancel,
                                        platform::MessageBoxIcon::Question, nullptr};
    EXPECT_EQ(platform::askMessageBox(request), platform::MessageBoxResult::No);
    EXPECT_EQ(seen.title, "Save");
    EXPECT_EQ(seen.text, "Save changes?");
    EXPECT_EQ(seen.buttons, platform::MessageBoxButtons::YesNoCancel);
    EXPECT_EQ(seen.icon, platform::MessageBoxIcon::Question);
    platform::setMessageBoxAnswerHook(nullptr);
}

TEST(MessageBox, WithoutHookUnderTestsAnswersAtOnce)
{
    // Under tests nothing blocks: a choice is cancelled, an OK box acknowledged.
    ASSERT_TRUE(std::getenv("NORVA_TESTING") || std::getenv("CI"));
    std::string seen;
    platform::setMessageBoxHandler([&](platform::MessageBoxKind kind, const std::string& title, const std::string& text) {
        // The kind is recorded as a number: the question arrives as 2 and the error as 0, which
        // shows how the request's icon is turned into a kind.
        seen = std::to_string(int(kind)) + "|" + title + "|" + text;
    });
    EXPECT_EQ(platform::askMessageBox({"Q", "Yes or no?", platform::MessageBoxButtons::YesNoCancel,
                                       platform::MessageBoxIcon::Question, nullptr}),
              platform::MessageBoxResult::Cancel);
    // The question still reaches the message handler, although the answer is given without it.
    EXPECT_EQ(seen, "2|Q|Yes or no?");
    EXPECT_EQ(platform::askMessageBox({"Error", "Broken", platform::MessageBoxButtons::Ok,
                                       platform::MessageBoxIcon::Error, nullptr}),
              platform::MessageBoxResult::Ok);
    EXPECT_EQ(seen, "0|Error|Broken");
    platform::setMessageBoxHandler(nullptr);
}

TEST(FileDialog, HandlerAnswersAndWithoutOneTheDialogIsCancelled)
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Folder;
    // With no handler set, the request comes back as not chosen.
    EXPECT_FALSE(platform::showFileDialog(request).chosen);
    platform::setFileDialogHandler([](const platform::FileDialogRequest& r) {
        platform::FileDialogResult result;
        // Chosen only if the requested kind arrives intact, so the check below also covers the
        // passing of the request.
        result.chosen = r.kind == platform::FileDialogKind::Folder;
        result.path = "/work/My Game/";
        return result;
    });
    const platform::FileDialogResult result = platform::showFileDialog(request);
    EXPECT_TRUE(result.chosen);
    EXPECT_EQ(result.path, "/work/My Game/");
    // The handler leaves this field alone; it is filled from the path, whose trailing slash is
    // ignored.
    EXPECT_EQ(result.displayName, "My Game");
    platform::setFileDialogHandler(nullptr);
    EXPECT_EQ(platform::displayNameOf("/a/b.scene"), "b.scene");
    // The root has no last component, so the path itself is shown.
    EXPECT_EQ(platform::displayNameOf("/"), "/");
}

TEST(SharedLibraryTests, OpensBySonameFindsSymbolsAndReportsWhatIsMissing)
{
    platform::SharedLibrary library;
    EXPECT_FALSE(library.isOpen());
    // Asking before anything is open gives null rather than an error.
    EXPECT_EQ(library.symbol("zlibVersion"), nullptr);

    ASSERT_TRUE(library.open("libz.so.1")) << library.error();
    EXPECT_TRUE(library.error().empty());
    EXPECT_NE(library.symbol("zlibVersion"), nullptr);
    EXPECT_EQ(library.symbol("norvaNoSuchSymbol"), nullptr);
    EXPECT_EQ(library.symbol(nullptr), nullptr);

    // A failed open also gives up the library that was open before, so zlibVersion is no longer
    // found afterwards.
    EXPECT_FALSE(library.open("libnorva-no-such-library.so.0"));
    EXPECT_FALSE(library.isOpen());
    EXPECT_NE(library.error().find("libnorva-no-such-library.so.0"), std::string::npos);
    EXPECT_EQ(library.symbol("zlibVersion"), nullptr);
}

TEST(SharedLibraryTests, ALazyLibraryBindsAllItsEntriesOrNoneOnTheFirstUse)
{
    // An entry is asked for by its position here: 0 is zlibVersion and 1 is crc32.
    static const char* const symbols[] = {"zlibVersion", "crc32"};
    static const char* const withMissing[] = {"zlibVersion", "norvaNoSuchSymbol"};
    std::vector<std::string> events;
    // The hooks write to events, which is declared before the lazy libraries and so outlives them.
    // The first one looks up a symbol to show that the library is already usable when it runs.
    const platform::LazyLibrary::Hooks hooks{
        [&](const platform::SharedLibrary& opened) { events.push_back(opened.symbol("crc32") ? "bound" : "?"); },
        [&](const platform::SharedLibrary&) { events.push_back("closing"); },
        [&](const std::string& reason) { events.push_back("failed: " + reason); }};

    platform::LazyLibrary lazy("libz.so.1", symbols, 2, hooks);
    // Constructing opens nothing: no hook has run and no failure is noted.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(lazy.failure().empty());
    // The first entry asked for opens the library; later ones find it bound.
    using Crc = unsigned long (*)(unsigned long, const unsigned char*, unsigned);
    const auto crc = reinterpret_cast<Crc>(lazy.entry(1));
    ASSERT_NE(crc, nullptr);
    // The known CRC-32 of "abc" shows that the pointer is the right function and not merely
    // non-null.
    EXPECT_EQ(crc(0, reinterpret_cast<const unsigned char*>("abc"), 3), 0x352441C2u);
    EXPECT_NE(lazy.entry(0), nullptr);
    // One past the end of the table of two gives null.
    EXPECT_EQ(lazy.entry(2), nullptr);
    EXPECT_TRUE(lazy.ensureOpen());
    // Several requests and ensureOpen led to a single opening.
    EXPECT_EQ(events, (std::vector<std::string>{"bound"}));

    // A library without one of the entries binds none of them and says which.
    platform::LazyLibrary partial("libz.so.1", withMissing, 2, hooks);
    // zlibVersion exists in the library, yet it is withheld because the other entry is missing.
    EXPECT_EQ(partial.entry(0), nullptr);
    EXPECT_FALSE(partial.ensureOpen());
    EXPECT_EQ(partial.failure(), "norvaNoSuchSymbol is missing from libz.so.1");

    // Reopened by another name, the one in use is closed first.
    events.clear();
    EXPECT_FALSE(lazy.reopen("libnorva-no-such-library.so.0"));
    // The old pointer is not handed out once its library is closed, even though the new one failed
    // to open.
    EXPECT_EQ(lazy.entry(1), nullptr);
    // Stops the test here when the count is wrong, as the next lines index both events.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "closing");
    EXPECT_NE(events[1].find("failed: libnorva-no-such-library.so.0"), std::string::npos);
    // A failed reopen is not final: the next one binds the entries again and clears the failure
    // text.
    EXPECT_TRUE(lazy.reopen("libz.so.1"));
    EXPECT_NE(lazy.entry(1), nullptr);
    EXPECT_TRUE(lazy.failure().empty());
}
