/*
 * Answers questions about the running process and its environment, prepares environment variables
 * that Xlib and libdbus read, and tunes glibc's heap. The folder look-ups share getEnv, which
 * treats an unset variable like an empty one, and useComposeCache builds on cacheDir. The heap
 * functions work in order: keepFreedMemory sets the thresholds that readyHeap counts on, and
 * readyHeap hands the pages it gained to populateForWrite. Environment and malloc settings belong
 * to the whole process, so they have to be in place before the code that depends on them runs.
 */
#include "platform/System.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"

namespace platform
{
    std::string executablePath()
    {
        char buffer[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        // readlink writes no terminating zero, so the string is built from the returned length; a
        // failed call gives an empty path.
        if (n <= 0)
            return {};
        return std::string(buffer, static_cast<size_t>(n));
    }

    std::string executableVersion()
    {
#ifdef NORVA_VERSION_TEXT
        return NORVA_VERSION_TEXT;
#else
        return {};
#endif
    }

    int processId() { return static_cast<int>(::getpid()); }

    unsigned long long tickCount()
    {
        using namespace std::chrono;
        return static_cast<unsigned long long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

    std::string getEnv(const std::string& name)
    {
        const char* v = std::getenv(name.c_str());
        return v ? std::string(v) : std::string();
    }

    std::string appDataDir()
    {
        std::string dir = getEnv("APPDATA");
        if (!dir.empty())
            return dir;
        dir = getEnv("XDG_CONFIG_HOME");
        if (!dir.empty())
            return dir;
        std::string home = getEnv("HOME");
        return (home.empty() ? std::string(".") : home) + "/.config";
    }

    std::string cacheDir()
    {
        std::string dir = getEnv("XDG_CACHE_HOME");
        if (!dir.empty())
            return dir;
        std::string home = getEnv("HOME");
        return (home.empty() ? std::string(".") : home) + "/.cache";
    }

    std::string useComposeCache()
    {
        // Nothing without a home to keep it in (no folder made in the working one).
        if (std::getenv("XCOMPOSECACHE") || (getEnv("XDG_CACHE_HOME").empty() && getEnv("HOME").empty()))
            return {};
        const std::filesystem::path folder = std::filesystem::path(cacheDir()) / "NorvaEngine" / "compose";
        std::error_code error;
        // A folder that already exists is no error here, so later starts pass too.
        std::filesystem::create_directories(folder, error);
        // Xlib writes its cache only into a folder no one else can write to.
        if (error || ::chmod(folder.c_str(), 0700) != 0)
            return {};
        ::setenv("XCOMPOSECACHE", folder.c_str(), 0);
        return folder.string();
    }

    namespace
    {
        bool isExecutable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

        // True when libdbus's session bus look-up can succeed: the variable, the
        // runtime folder's socket, or a dbus-launch to autolaunch through.
        bool sessionBusMayBeFound()
        {
            if (std::getenv("DBUS_SESSION_BUS_ADDRESS"))
                return true;
            const std::string runtime = getEnv("XDG_RUNTIME_DIR");
            struct stat info{};
            if (!runtime.empty() && ::stat((runtime + "/bus").c_str(), &info) == 0)
                return true;
            if (isExecutable("/usr/bin/dbus-launch"))
                return true;
            const std::string path = getEnv("PATH");
            // The bound includes path.size() so that an empty last entry counts, since an empty
            // entry means the working folder: "/a:" is tried as "/a" and then ".".
            for (std::size_t begin = 0; begin <= path.size();)
            {
                std::size_t end = path.find(':', begin);
                if (end == std::string::npos)
                    end = path.size();
                const std::string folder = end > begin ? path.substr(begin, end - begin) : std::string(".");
                if (isExecutable(folder + "/dbus-launch"))
                    return true;
                begin = end + 1;
            }
            return false;
        }
    }

    bool skipFailingSessionBusLaunch()
    {
        // The variable is known to be unset once the look-up returned false, so setenv without
        // overwriting still stores the address; true means it was stored.
        return !sessionBusMayBeFound() && ::setenv("DBUS_SESSION_BUS_ADDRESS", unreachableSessionBus, 0) == 0;
    }

    bool shellOpen(const std::string& path)
    {
        Process p;
        return p.start("xdg-open", {path});
    }

    namespace
    {
        constexpr std::size_t keptBlock = 32 * 1024 * 1024;
    }

    void keepFreedMemory()
    {
        // A fixed mapping threshold also ends its growth with each large free.
        mallopt(M_MMAP_THRESHOLD, int(keptBlock));
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    }

    void populateForWrite(void* data, std::size_t size)
    {
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        // Rounds inward to whole pages, as madvise needs an aligned start and the partial pages at
        // the ends can belong to neighbours too: with 4096-byte pages, data 0x1010 and size 0x2ff0
        // give 0x2000 to 0x4000, two pages.
        const auto first = (std::uintptr_t(data) + page - 1) & ~(page - 1);
        const auto last = (std::uintptr_t(data) + size) & ~(page - 1);
        if (!data || last <= first)
            return;
        void* at = reinterpret_cast<void*>(first);
        ::madvise(at, last - first, MADV_HUGEPAGE);
        ::madvise(at, last - first, MADV_POPULATE_WRITE);
    }

    std::size_t readyHeap(std::size_t bytes, Populate populate)
    {
        // Blocks below the mapping threshold come from the heap's top, which grows by them; malloc writes
        // only each block's first bytes, so the pages after them are untouched until populated.
        const std::size_t block = keptBlock - 64 * 1024;
        std::uintptr_t first = UINTPTR_MAX, end = 0;
        std::vector<void*> blocks;
        // All blocks are held until the loop ends, so that a malloc can't reuse the one before and
        // has to extend the heap. For 80 MiB that makes two blocks of 32 MiB less 64 KiB and one
        // of 16.125 MiB.
        for (std::size_t made = 0; made < bytes; made += block)
        {
            const std::size_t size = std::min(block, bytes - made);
            void* p = std::malloc(size);
            if (!p)
                break;
            blocks.push_back(p);
            first = std::min(first, std::uintptr_t(p));
            end = std::max(end, std::uintptr_t(p) + size);
        }
        for (void* p : blocks)
            std::free(p);
        if (blocks.empty())
            return 0;
        // Huge pages asked for before any other write reaches the freed blocks.
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        // Leaves out at least one whole page past the lowest block's start, where free keeps its
        // list pointers: with 4096-byte pages 0x1010 becomes 0x3000, not 0x2000.
        const auto from = (first + 2 * page - 1) & ~(page - 1);
        const auto to = end & ~(page - 1);
        if (to <= from)
            return 0;
        void* start = reinterpret_cast<void*>(from);
        const std::size_t length = to - from;
        ::madvise(start, length, MADV_HUGEPAGE);
        if (populate == Populate::Now)
            populateForWrite(start, length);
        else
            std::thread([start, length] { populateForWrite(start, length); }).detach();
        // In the background case this is the length asked for, populated or not; populating keeps
        // the contents, so the heap may be in use meanwhile.
        return length;
    }
}
