/*
 * Handles paths, folder listings and whole-file contents, for files on disk and for entries of zip
 * archives. Data reads go to the disk when the folder or the file exists there, and otherwise to
 * the archive that a settable lookup returns for the folder. An atomic save first clears
 * temporaries left by killed saves, then writes a separate file and gives it the final name only
 * once it is complete; a record per folder, guarded by one mutex, spares repeated scans.
 * BackgroundWrites runs such saves on worker threads, keeps the writes of one path in order and
 * reports failures when its wait is called.
 */
#include "Core/IO.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <vector>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <platform/System.h>

#include "Core/Charset.h"

namespace fs = std::filesystem;

namespace GX
{
    namespace
    {
        // Data files are read whole; their sizes are 32-bit.
        constexpr unsigned long long maxDataFileSize = 0x7fffffffull;

        // Held in a function so that it is constructed on first use, even by code that runs during
        // static initialisation. No lock guards it, so the lookup has to be set before other
        // threads read data.
        IO::ArchiveLookup& archiveLookup()
        {
            static IO::ArchiveLookup lookup;
            return lookup;
        }

        // The archive entry's facts; false for no archive or no such entry.
        bool statZipEntry(zip_t* archive, const std::string& name, zip_stat_t& st)
        {
            // Done before the archive check, so the caller gets a struct with no valid fields even
            // when there is no archive.
            zip_stat_init(&st);
            if (!archive)
                return false;
            // Names arrive in the active code page, while the look-up below is told that it gets
            // UTF-8.
            const std::string utf8 = Charset::convert(name.c_str(), Charset::activeCodePage(), Charset::CP_UTF8_);
            return zip_stat(archive, utf8.c_str(), ZIP_FL_ENC_UTF_8, &st) >= 0;
        }

        std::string afterLast(const std::string& path, char c)
        {
            auto pos = path.rfind(c);
            return pos == std::string::npos ? path : path.substr(pos + 1);
        }

        // One read of up to `size` bytes, retried when a signal interrupts it (what ::read returns otherwise).
        ssize_t readSome(int fd, void* data, std::size_t size)
        {
            ssize_t got;
            do
                got = ::read(fd, data, size);
            while (got < 0 && errno == EINTR);
            return got;
        }
    }

    // `path` is joined to the entry names as it is, so it must end with a slash or be empty for
    // the current folder. A false from a callback ends the listing of the folder at hand; the
    // listing of its parent goes on.
    void IO::listFiles(std::string path, bool recursive, FolderCallback folderCallback, FileCallback fileCallback)
    {
        DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
        if (!dir)
        {
            std::printf("[ERROR: %d ] Couldn't open %s.\n", errno, path.c_str());
            std::fflush(stdout);
            return;
        }
        while (dirent* entry = ::readdir(dir))
        {
            std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            std::string full = path + name;
            // The entry's type from the listing; links and file systems that do not say are asked.
            std::error_code ec;
            const bool folder = entry->d_type == DT_DIR || ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) &&
                                                            fs::is_directory(full, ec));
            // Without `recursive` a folder is handed to fileCallback like a file. With it, a
            // folder goes to folderCallback before its contents are listed, and a missing
            // folderCallback does not stop the descent.
            if (folder && recursive)
            {
                if (folderCallback && !folderCallback(full))
                    break;
                listFiles(full + "/", true, folderCallback, fileCallback);
            }
            else if (fileCallback && !fileCallback(path, name))
            {
                break;
            }
        }
        ::closedir(dir);
    }

    bool IO::isDirectory(std::string path)
    {
        // Trailing spaces and dots are not part of the name looked up: "data. " asks about "data".
        while (!path.empty() && (path.back() == ' ' || path.back() == '.'))
            path.pop_back();
        if (path.empty())
            return false;
        std::error_code ec;
        return fs::is_directory(replaceSlashes(path), ec);
    }

    bool IO::fileExists(std::string path)
    {
        // An empty path fails here, so the calls of back() below have a character to look at.
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            return false;
        // A path isDirectory would read as it is: the same look-up already answered.
        const bool plain = path.back() != ' ' && path.back() != '.' && path.find('\\') == std::string::npos;
        if (plain)
            return !S_ISDIR(st.st_mode);
        // isDirectory trims and converts such a path first, so it may look up a different name
        // from the one stat just found.
        return !isDirectory(path);
    }

    bool IO::dirExists(std::string path)
    {
        struct stat st;
        // The path must exist with its trailing dots and spaces in place, and then also be a
        // folder once isDirectory has trimmed them.
        if (::stat(replaceSlashes(path).c_str(), &st) != 0)
            return false;
        return isDirectory(path);
    }

    std::string IO::getFileExtension(std::string path)
    {
        auto pos = path.rfind('.');
        // No dot, or a dot at the very end, means no extension. Otherwise the text after the last
        // dot is returned in lower case without the dot: "Map.PNG" gives "png".
        if (pos == std::string::npos || pos + 1 == path.size())
            return {};
        std::string ext = path.substr(pos + 1);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return ext;
    }

    std::string IO::getFileName(std::string path)
    {
        // A forward slash takes precedence; backslashes separate only when the path has no forward
        // slash, so "a/b\c" gives "b\c".
        if (path.find('/') != std::string::npos)
            return afterLast(path, '/');
        return afterLast(path, '\\');
    }

    std::string IO::getFileNameWithoutExtension(std::string path)
    {
        auto dot = path.rfind('.');
        // The first kind of separator found decides, forward slash before backslash.
        for (char sep : {'/', '\\'})
        {
            auto s = path.rfind(sep);
            if (s == std::string::npos)
                continue;
            // A dot before the last separator belongs to a folder: "v1.2/readme" gives "readme".
            // Otherwise only the last extension goes, so "a/b.tar.gz" gives "b.tar".
            if (dot == std::string::npos || dot < s)
                return path.substr(s + 1);
            return path.substr(s + 1, dot - s - 1);
        }
        if (dot != std::string::npos)
            return path.substr(0, dot);
        return path;
    }

    // The result is empty or ends with a slash, so a file name can be appended directly: "a\b.txt"
    // gives "a/", "b.txt" gives an empty string.
    std::string IO::getFilePath(std::string path)
    {
        std::string parent = fs::path(replaceSlashes(path)).parent_path().generic_string();
        if (parent.empty())
            return {};
        // The parent of a file in the root is already "/", which must not get a second slash.
        if (parent.back() != '/')
            parent += "/";
        return parent;
    }

    std::string IO::readText(std::string path)
    {
        std::ifstream file(path);
        if (!file)
            return {};
        std::string result, line;
        // Each line gets its newline back, so a file whose last line lacks one gains it: "a" is
        // returned as "a\n". A file that cannot be opened and an empty one both give an empty
        // string.
        while (std::getline(file, line))
        {
            result += line;
            result += "\n";
        }
        return withoutCarriageReturns(result);
    }

    std::string IO::readDataText(const std::string& folder, const std::string& name)
    {
        std::optional<std::vector<unsigned char>> bytes = readDataFile(folder, name);
        if (!bytes)
            return std::string();
        std::string text(bytes->begin(), bytes->end());
        // For a folder on disk the text ends as readText's would, with a newline; text from an
        // archive keeps its own ending. Empty text stays empty.
        if (isDirectory(folder) && !text.empty() && text.back() != '\n')
            text += '\n';
        return withoutCarriageReturns(text);
    }

    std::string IO::withoutCarriageReturns(const std::string& text)
    {
        std::string out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i)
        {
            // Only a carriage return directly before a newline is dropped; a lone one stays, and
            // "\r\r\n" becomes "\r\n".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            out.push_back(text[i]);
        }
        return out;
    }

    void IO::setArchiveLookup(ArchiveLookup lookup) { archiveLookup() = std::move(lookup); }

    std::optional<std::vector<unsigned char>> IO::readFile(const std::string& path)
    {
        std::error_code ec;
        // Keeps out folders and devices, which have no size to read a whole file by.
        if (!fs::is_regular_file(path, ec))
            return std::nullopt;
        // Opened at its end, so the first tellg gives the file size.
        std::ifstream file(path, std::ios::in | std::ios::binary | std::ios::ate);
        if (!file.is_open())
            return std::nullopt;
        const auto size = file.tellg();
        if (size < 0 || static_cast<unsigned long long>(size) > maxDataFileSize)
            return std::nullopt;
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        file.seekg(0);
        if (!bytes.empty() && !file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
            return std::nullopt;
        // An empty file gives an empty vector; failures give no value, so callers can tell the two
        // apart.
        return bytes;
    }

    // Compares piece by piece without loading the file whole. A file that cannot be opened or read
    // counts as different.
    bool IO::fileHolds(const std::string& path, const std::vector<unsigned char>& bytes)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // One byte past the expected end is asked for: a longer file shows at once.
        constexpr std::size_t chunk = 64 * 1024;
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[std::min(bytes.size() + 1, chunk)]);
        std::size_t done = 0;
        bool same = true;
        while (same)
        {
            // With 10 bytes expected, 11 are asked for. An 11-byte file returns more than remains
            // and fails; a 10-byte file matches, and the next read of 1 byte returns 0 and ends
            // the loop.
            const std::size_t ask = std::min(bytes.size() - done + 1, chunk);
            const ssize_t got = readSome(fd, buffer.get(), ask);
            if (got < 0)
                same = false;
            else if (got == 0)
                break;
            else if (std::size_t(got) > bytes.size() - done ||
                     std::memcmp(buffer.get(), bytes.data() + done, std::size_t(got)) != 0)
                same = false;
            else
                done += std::size_t(got);
        }
        ::close(fd);
        // The second test catches a file that ended early: all it held matched, but `done` is
        // still short of the expected size.
        return same && done == bytes.size();
    }

    // On true, `use` was called once with the whole content; on false it was not called. The view
    // points into memory released on return, so `use` must copy what it wants to keep.
    bool IO::withMappedFile(const std::string& path, const std::function<void(std::string_view)>& use)
    {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec))
            return false;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st{};
        if (::fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxDataFileSize)
        {
            ::close(fd);
            return false;
        }
        const auto size = static_cast<std::size_t>(st.st_size);
        // mmap refuses a length of zero, so an empty file is answered with an empty view.
        if (size == 0)
        {
            ::close(fd);
            use(std::string_view());
            return true;
        }
        // A small file is read: mapping it costs more than the copy (and unmapping stops the other cores).
        constexpr std::size_t readLimit = 256 * 1024;
        if (size <= readLimit)
        {
            std::unique_ptr<char[]> bytes(new char[size]);
            std::size_t done = 0;
            while (done < size)
            {
                const ssize_t got = readSome(fd, bytes.get() + done, size - done);
                if (got <= 0)
                    break;
                done += static_cast<std::size_t>(got);
            }
            ::close(fd);
            // The file shrank or a read failed after its size was taken; part of the content is
            // not passed on.
            if (done != size)
                return false;
            use(std::string_view(bytes.get(), size));
            return true;
        }
        // The mapping stays valid after the descriptor is closed. MAP_POPULATE reads the pages in
        // up front, so `use` does not fault on them one at a time.
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        ::close(fd);
        if (mapped == MAP_FAILED)
            return false;
        // Unmapping from a destructor also covers an exception thrown by `use`.
        struct Unmap
        {
            void* at;
            std::size_t size;
            ~Unmap() { ::munmap(at, size); }
        } unmap{mapped, size};
        use(std::string_view(static_cast<const char*>(mapped), size));
        return true;
    }

    std::optional<std::vector<unsigned char>> IO::readDataFile(const std::string& folder, const std::string& name)
    {
        // Folder and name are joined as they are, so the folder must end with its separator. When
        // the folder exists on disk, a file missing from it is not looked for in an archive.
        if (isDirectory(folder) || fileExists(folder + name))
            return readFile(folder + name);
        zip_t* archive = archiveLookup() ? archiveLookup()(folder) : nullptr;
        return zipReadEntry(archive, name);
    }

    std::optional<std::uint64_t> IO::dataFileSize(const std::string& folder, const std::string& name)
    {
        // The same choice as in readDataFile, so the size belongs to the source that would be
        // read. The 2 GiB limit of reads is not applied here: a size does not promise that a read
        // succeeds.
        if (isDirectory(folder) || fileExists(folder + name))
        {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(folder + name, error);
            return error ? std::nullopt : std::optional<std::uint64_t>(size);
        }
        zip_t* archive = archiveLookup() ? archiveLookup()(folder) : nullptr;
        zip_stat_t st;
        // An archive may know an entry without knowing its size; the valid bits tell.
        if (!statZipEntry(archive, name, st) || !(st.valid & ZIP_STAT_SIZE))
            return std::nullopt;
        return std::uint64_t(st.size);
    }

    void IO::writeText(std::string path, std::string text)
    {
        std::ofstream file(path, std::ios::out | std::ios::trunc);
        if (file)
            file << text;
    }

    void IO::copyFile(std::string from, std::string to)
    {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        if (in && out)
            out << in.rdbuf();
    }

    void IO::copyDir(std::string from, std::string to)
    {
        // Files already in the target are overwritten and others there are kept. This overload of
        // copy reports failure by throwing, so the caller must expect a filesystem_error.
        fs::copy(replaceSlashes(from), replaceSlashes(to),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    // Returns 0 or an errno value. An existing target file is replaced.
    int IO::renameFile(std::string from, std::string to)
    {
        if (::rename(from.c_str(), to.c_str()) == 0)
            return 0;
        int err = errno;
        // rename cannot move a file between file systems and says so with EXDEV; other errors go
        // straight back to the caller.
        if (err != EXDEV)
            return err;
        // Another file system: copy, then delete the source.
        std::error_code ec;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        if (ec)
            return ec.value() ? ec.value() : EIO;
        // Once the copy is complete the move counts as done: a source that cannot be deleted
        // stays, and the result is still 0.
        fs::remove(from, ec);
        return 0;
    }

    std::string IO::replaceSlashes(std::string path)
    {
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }

    void IO::createDir(std::string path, bool recursive)
    {
        path = replaceSlashes(path);
        if (recursive)
        {
            // Throws when a folder cannot be made; an existing folder is no error. The single
            // mkdir below reports nothing, and needs the parent to exist.
            fs::create_directories(path);
            return;
        }
        ::mkdir(path.c_str(), 0755);
    }

    void IO::deleteFile(std::string path) { ::unlink(path.c_str()); }

    void IO::deleteDir(std::string path)
    {
        try
        {
            std::error_code ec;
            // Looks at a link itself rather than its target, so a link that points nowhere is
            // still found and removed. remove_all likewise deletes a link and not what it points
            // to.
            auto st = fs::symlink_status(replaceSlashes(path), ec);
            if (ec || st.type() == fs::file_type::not_found)
                return;
            fs::remove_all(replaceSlashes(path), ec);
        }
        catch (...)
        {
        }
    }

    // Makes the pages of a large block present ahead of the writes, so that the writes do not
    // fault page by page. The contents stay as they are; blocks under 2 MiB are left alone.
    void IO::prefaultForWrite(void* data, size_t size)
    {
        constexpr size_t page = 4096, hugePage = size_t(2) << 20;
        if (!data || size < hugePage)
            return;
        // Rounds inward, so that only pages lying wholly inside the block are touched. A 2 MiB
        // block at 0x1010 gives first 0x2000 and last 0x201000.
        const auto first = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~uintptr_t(page - 1);
        const auto last = (reinterpret_cast<uintptr_t>(data) + size) & ~uintptr_t(page - 1);
        if (last <= first)
            return;
        void* at = reinterpret_cast<void*>(first);
        // Memory the allocator hands out again is usually present already:
        // when a few pages across it are, the walk over every page is skipped.
        const size_t pages = (last - first) / page;
        // For those 511 pages the samples are 0, 127, 255, 383 and 510. One absent page is enough
        // to populate the whole range, and a failing mincore counts as absent.
        const size_t samples[] = {0, pages / 4, pages / 2, 3 * pages / 4, pages - 1};
        bool present = true;
        for (size_t sample : samples)
        {
            unsigned char resident = 0;
            if (::mincore(reinterpret_cast<void*>(first + sample * page), page, &resident) != 0 || !(resident & 1))
            {
                present = false;
                break;
            }
        }
        if (present)
            return;
        platform::populateForWrite(at, last - first);
    }

    std::string IO::getExecutableDir()
    {
        std::string exe = platform::executablePath();
        return getFilePath(exe);
    }

    std::string IO::getExecutableVersion() { return platform::executableVersion(); }

    namespace
    {
        // True for "<name>.tmp<digits>-<digits>", the temporary files of saves of `name`.
        bool isTemporaryOf(const std::string& entry, const std::string& name)
        {
            // For the name "a.txt" this accepts "a.txt.tmp12-3" and refuses "a.txt.tmp12-" and
            // "a.txt.tmp12-3x". The form must stay in step with the names createTemporary makes,
            // or leftovers are no longer recognised.
            const std::string prefix = name + ".tmp";
            if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0)
                return false;
            size_t i = prefix.size(), digits = 0;
            while (i < entry.size() && std::isdigit(static_cast<unsigned char>(entry[i])))
                ++i, ++digits;
            if (digits == 0 || i >= entry.size() || entry[i] != '-')
                return false;
            ++i;
            digits = 0;
            while (i < entry.size() && std::isdigit(static_cast<unsigned char>(entry[i])))
                ++i, ++digits;
            return digits > 0 && i == entry.size();
        }

        // True when `fd` is still the file at `path` (not removed or replaced meanwhile).
        bool sameFile(int fd, const std::string& path)
        {
            struct stat a, b;
            // Device and inode together identify a file; a path alone may by now name another one.
            return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
                   a.st_ino == b.st_ino;
        }

        // The saved file's name when `entry` is one of its temporaries ("<name>.tmp<digits>-<digits>").
        std::optional<std::string> temporaryTarget(const std::string& entry)
        {
            // Searches from the right, so a saved name that itself contains ".tmp" stays whole. A
            // match at position 0 is refused, as the saved file would have no name.
            for (auto at = entry.rfind(".tmp"); at != std::string::npos && at > 0; at = entry.rfind(".tmp", at - 1))
            {
                std::string name = entry.substr(0, at);
                if (isTemporaryOf(entry, name))
                    return name;
            }
            return std::nullopt;
        }

        // Removes `temp` unless a save holds it; true when it is gone.
        bool removeUnheld(const std::string& temp)
        {
            int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            // Already gone counts as removed. With any other error the file stays on the caller's
            // list, to be tried at a later save.
            if (fd < 0)
                return errno == ENOENT;
            bool gone = false;
            // A lock that is not free at once means a save is running. The path is compared after
            // locking because that save may have renamed its file since the open; the descriptor
            // would then be the finished file.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, temp))
                gone = ::unlink(temp.c_str()) == 0;
            ::close(fd);
            return gone;
        }

        // What this process knows of a folder it saved into: its identity and
        // change time after its last save there, and the temporaries (of any
        // file) the last scan found that could not be removed yet. While the
        // folder's time stamp is unchanged, no new temporary appeared in it (on
        // coarse time stamps, one made in the same clock tick as a save waits
        // for the folder's next change).
        struct FolderState
        {
            // 0 matches no process and so forces a new scan. A forked child has another pid, so it
            // does not rely on the state it inherited.
            pid_t pid = 0;
            dev_t device = 0;
            ino_t inode = 0;
            timespec changed{};
            std::vector<std::pair<std::string, std::string>> temporaries; // (saved file, temporary)
        };
        // Guards the map and the states in it; sameState and recordState are called with it held.
        std::mutex folderMutex;
        std::unordered_map<std::string, FolderState>& folderStates()
        {
            static std::unordered_map<std::string, FolderState> states;
            return states;
        }

        bool sameState(const FolderState& state, const struct stat& st)
        {
            return state.pid == ::getpid() && state.device == st.st_dev && state.inode == st.st_ino &&
                   state.changed.tv_sec == st.st_mtim.tv_sec && state.changed.tv_nsec == st.st_mtim.tv_nsec;
        }

        // Takes the folder's stamp anew, since removing or saving a file has just changed it. If
        // the folder cannot be examined, the state is marked unknown.
        void recordState(FolderState& state, const std::string& folder)
        {
            struct stat st;
            if (::stat(folder.c_str(), &st) != 0)
            {
                state.pid = 0;
                return;
            }
            state.pid = ::getpid();
            state.device = st.st_dev;
            state.inode = st.st_ino;
            state.changed = st.st_mtim;
        }

        // Removes the temporary files that earlier saves of `name` in `folder` left
        // behind when they were killed. A save in progress holds a lock on its
        // temporary file, so only files nobody holds are removed. The folder is
        // read again only when it changed since this process last saw it.
        void removeStaleTemporaries(const std::string& folder, const std::string& name)
        {
            struct stat st;
            if (::stat(folder.c_str(), &st) != 0)
                return;
            std::lock_guard<std::mutex> lock(folderMutex);
            FolderState& state = folderStates()[folder];
            if (!sameState(state, st))
            {
                // The scan collects the temporaries of every saved file, not only of `name`, so
                // saves of other files in this folder need no scan of their own.
                state.temporaries.clear();
                DIR* dir = ::opendir(folder.c_str());
                if (!dir)
                {
                    state.pid = 0;
                    return;
                }
                while (dirent* entry = ::readdir(dir))
                    if (std::optional<std::string> target = temporaryTarget(entry->d_name))
                        state.temporaries.emplace_back(std::move(*target), entry->d_name);
                ::closedir(dir);
            }
            auto& list = state.temporaries;
            // Temporaries of other names, and those that could not be removed, stay listed for
            // later saves.
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const auto& t) { return t.first == name && removeUnheld(folder + "/" + t.second); }),
                       list.end());
            // Recorded after the removals, because they change the folder's time stamp and would
            // otherwise cause a new scan at the next save.
            recordState(state, folder);
        }

        // After a save into `folder`: its own change is known, so the folder need not be read again.
        void noteSaved(const std::string& folder)
        {
            std::lock_guard<std::mutex> lock(folderMutex);
            // Only refreshes a state that a scan has made. Creating one here would claim that the
            // folder holds no temporaries although nobody looked.
            auto it = folderStates().find(folder);
            if (it != folderStates().end() && it->second.pid == ::getpid())
                recordState(it->second, folder);
        }

        // After a failed save: the next save there reads the folder again.
        void forgetFolder(const std::string& folder)
        {
            std::lock_guard<std::mutex> lock(folderMutex);
            folderStates().erase(folder);
        }

        // Creates and locks a new temporary file for a save of `path`; -1 on failure.
        int createTemporary(const std::string& path, std::string& temp)
        {
            static std::atomic<unsigned> counter{0};
            for (int attempt = 0; attempt < 100; ++attempt)
            {
                // The process ID separates processes and the counter separates saves within one,
                // giving names such as "a.txt.tmp812-0". A name left by an earlier process with
                // the same ID fails with EEXIST, and the next number is tried.
                temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
                int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd < 0)
                {
                    if (errno == EEXIST)
                        continue;
                    return -1;
                }
                // Another save's clean-up may have removed the file before the lock
                // was taken: then start again with a new one.
                if (::flock(fd, LOCK_EX) == 0 && sameFile(fd, temp))
                    return fd;
                ::close(fd);
            }
            errno = EEXIST;
            return -1;
        }

        // Makes the entries of the folder holding `path` durable.
        bool syncFolder(const std::string& path)
        {
            auto slash = path.rfind('/');
            // "d/a" gives "d", "/a" gives "/" and a bare "a" gives ".".
            const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
            int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                return false;
            // EINVAL means that the file system cannot sync a folder at all; that is not treated
            // as a failed save.
            bool ok = ::fsync(fd) == 0 || errno == EINVAL;
            ::close(fd);
            return ok;
        }
    }

    namespace
    {
        // Writes all `size` bytes; false with errno set (EIO for a write that made no progress).
        bool writeAll(int fd, const void* data, size_t size)
        {
            const char* p = static_cast<const char*>(data);
            size_t left = size;
            while (left > 0)
            {
                // write may take fewer bytes than asked, so the loop continues after those it
                // took.
                const ssize_t n = ::write(fd, p, left);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                {
                    // A write of 0 bytes sets no error. Without this the caller would report a
                    // stale errno, and going on could loop forever.
                    if (n == 0)
                        errno = EIO;
                    return false;
                }
                p += n;
                left -= static_cast<size_t>(n);
            }
            return true;
        }

        // A file not there yet is written unnamed in its folder, checked (and
        // synced) and only then linked under its name: fewer folder changes, and
        // a killed save leaves nothing. False, with nothing made, when the name is
        // taken, the system offers no unnamed files or any step fails (the named
        // temporary's way then says why).
        bool writeNewFileUnnamed(const std::string& folder, const std::string& path, const void* data, size_t size,
                                 bool synced)
        {
            struct stat st;
            // lstat also sees a link that points nowhere; its name is taken, since linkat does not
            // replace anything.
            if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT)
                return false;
            // An unnamed file vanishes when its descriptor is closed, so a step that fails before
            // linkat needs no clean-up.
            const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
            if (fd < 0)
                return false;
            bool ok = writeAll(fd, data, size);
            // The content is complete, and flushed when asked, before the file gets its name.
            // Having no path of its own, it is linked through its entry under /proc/self/fd, which
            // AT_SYMLINK_FOLLOW resolves to the open file.
            ok = ok && (!synced || ::fsync(fd) == 0) && ::fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) == size;
            // Fails when another save made the name meanwhile.
            ok = ok && ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd)).c_str(), AT_FDCWD, path.c_str(),
                                AT_SYMLINK_FOLLOW) == 0;
            ::close(fd);
            return ok;
        }
    }

    // Replaces or creates `path` so that readers find the old content or all of the new. On
    // failure it returns false with errno set, and with the reason in `error` when that is not
    // null.
    bool IO::writeFileAtomic(const std::string& path, const void* data, size_t size, std::string* error,
                             Durability durability)
    {
        const bool synced = durability == Durability::Synced;
        auto slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        auto fail = [&](const std::string& what, const std::string& temp, int fd) {
            // Saved first, as the unlink, close and map clean-up below may change errno; it is put
            // back before returning.
            const int err = errno;
            if (error)
                *error = what + ": " + std::strerror(err);
            // The file is unlinked before its descriptor is closed, so its lock is still held
            // while the name goes. Callers pass an empty name when there is no temporary to
            // delete.
            if (!temp.empty())
                ::unlink(temp.c_str());
            if (fd >= 0)
                ::close(fd);
            forgetFolder(folder);
            errno = err;
            return false;
        };

        // Runs before this save makes its own temporary and takes the bare file name, as the
        // folder scan lists entries without their folder.
        removeStaleTemporaries(folder, slash == std::string::npos ? path : path.substr(slash + 1));

        if (writeNewFileUnnamed(folder, path, data, size, synced))
        {
            noteSaved(folder);
            // The file is already in place here, so false means that its name may not survive a
            // power loss, not that the old content is still there.
            if (synced && !syncFolder(path))
                return fail("cannot flush the folder of " + path, {}, -1);
            return true;
        }

        // Reached when the file exists already or the unnamed way failed at some step. It starts
        // from the beginning with a named temporary in the same folder, so the rename stays within
        // one file system.
        std::string temp;
        int fd = createTemporary(path, temp);
        if (fd < 0)
            return fail("cannot create " + temp, {}, -1);
        if (!writeAll(fd, data, size))
            return fail("cannot write " + temp, temp, fd);
        // Must come before the rename: otherwise a power loss could leave the final name on a file
        // whose data never reached the disk.
        if (synced && ::fsync(fd) != 0)
            return fail("cannot flush " + temp, temp, fd);

        struct stat st;
        // A last check that the file has the expected length before it replaces the good one.
        if (::fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) != size)
            return fail("size check failed for " + temp, temp, fd);

        // Renamed while still locked, so no clean-up takes it for a stale file.
        if (::rename(temp.c_str(), path.c_str()) != 0)
            return fail("cannot replace " + path, temp, fd);
        ::close(fd);
        // Follows the rename, which changes the folder's time stamp; noted earlier, the stamp
        // would be out of date at once.
        noteSaved(folder);
        if (synced && !syncFolder(path))
            return fail("cannot flush the folder of " + path, {}, -1);
        return true;
    }

    // Writes in place: the old content is gone as soon as the file is opened, and a failure leaves
    // a partial file. The folder is not synced, so for a new file the caller also needs
    // syncParentFolder.
    bool IO::writeFileSynced(const std::string& path, const void* data, size_t size)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool ok = writeAll(fd, data, size) && ::fsync(fd) == 0;
        // close may change errno, and the caller is to see the error of the write or the sync.
        const int err = errno;
        ::close(fd);
        errno = err;
        return ok;
    }

    bool IO::syncParentFolder(const std::string& path) { return syncFolder(path); }

    bool IO::saveFileAtomic(const std::string& path, const std::function<void(std::ostream&)>& writer,
                            std::string* error, Durability durability)
    {
        // The content is built in memory first, so a writer that fails or throws leaves the
        // existing file untouched.
        std::ostringstream buffer(std::ios::out | std::ios::binary);
        writer(buffer);
        if (!buffer)
        {
            if (error)
                *error = "writing to memory failed";
            return false;
        }
        // A view into the stream's own buffer, without a copy; it holds as long as `buffer` is
        // neither written to nor destroyed.
        const std::string_view bytes = buffer.view();
        return writeFileAtomic(path, bytes.data(), bytes.size(), error, durability);
    }

    // What write(), wait() and the workers share. A job passes from `jobs` to `writing` and, if it
    // fails, leaves an entry in `failures` that stays until the next wait().
    struct BackgroundWrites::State
    {
        struct Job
        {
            std::string path;
            std::string bytes;
            // When set, it makes the bytes just before the write and replaces whatever `bytes`
            // held.
            std::function<std::string()> produce;
            IO::Durability durability;
            std::function<void(const std::string&)> failed;
            // The number given at queueing; wait() sorts failures by it.
            std::uint64_t order = 0;
        };
        struct Failure
        {
            std::function<void(const std::string&)> call;
            std::string error;
            std::uint64_t order = 0;
        };

        // Writes of different files run side by side (their syncs share journal commits).
        static constexpr unsigned workers = 4;

        // Guards the members below except `threads`, which queue() reads and fills without it;
        // calls of write() therefore must not overlap.
        std::mutex mutex;
        // Workers wait on `work`, wait() on `idle`.
        std::condition_variable work;
        std::condition_variable idle;
        // Counts workers in or entering the wait on `work`, so that a notification is sent only
        // when someone may need it.
        unsigned waitingWorkers = 0;
        std::deque<Job> jobs;
        // Paths being written: a later write of one waits for the earlier.
        std::vector<std::string> writing;
        bool stopping = false;
        std::uint64_t queued = 0;
        std::vector<Failure> failures;
        std::vector<std::thread> threads;

        // The first queued job whose file no earlier job is writing or waiting to write.
        std::deque<Job>::iterator nextJob()
        {
            for (auto it = jobs.begin(); it != jobs.end(); ++it)
            {
                const auto samePath = [&](const auto& other) { return other == it->path; };
                if (std::none_of(writing.begin(), writing.end(), samePath) &&
                    std::none_of(jobs.begin(), it, [&](const Job& earlier) { return earlier.path == it->path; }))
                    return it;
            }
            return jobs.end();
        }

        void run()
        {
            std::unique_lock<std::mutex> lock(mutex);
            for (;;)
            {
                auto next = jobs.end();
                ++waitingWorkers;
                // The predicate leaves its find in `next`, so the job need not be searched for
                // again after waking. The lock is held from that search until runJob takes the job
                // out.
                work.wait(lock, [&] {
                    next = nextJob();
                    return next != jobs.end() || (stopping && jobs.empty());
                });
                --waitingWorkers;
                if (next == jobs.end())
                    return;
                runJob(lock, next);
            }
        }

        // Writes the job `next` with the lock released; the lock is held again after.
        void runJob(std::unique_lock<std::mutex>& lock, std::deque<Job>::iterator next)
        {
            // Moved out and erased before the lock is released, since other threads change the
            // queue and that would invalidate the iterator.
            Job job = std::move(*next);
            jobs.erase(next);
            // Entered under the same lock that took the job from the queue: in a gap between the
            // two, another thread could start a later write of this path and finish first.
            writing.push_back(job.path);
            lock.unlock();
            std::string reason;
            const bool written = writeJob(job, reason);
            lock.lock();
            // A path is in the list once at most, so find hits this job's entry. Removing it frees
            // at most one queued job, the next write of the same path, so waking one worker is
            // enough.
            writing.erase(std::find(writing.begin(), writing.end(), job.path));
            if (!written)
                failures.push_back({std::move(job.failed), reason, job.order});
            // A later write of the same file may wait for this one.
            if (!jobs.empty() && waitingWorkers > 0)
                work.notify_one();
            // Nothing is queued and nothing is being written, which is what a thread in wait()
            // sleeps for.
            if (jobs.empty() && writing.empty())
                idle.notify_all();
        }

        // Runs without the lock, on a worker or on the thread inside wait(). Exceptions from
        // `produce` become the failure's reason; one that left a worker's thread function would
        // end the program.
        static bool writeJob(Job& job, std::string& reason)
        {
            if (job.produce)
            {
                try
                {
                    job.bytes = job.produce();
                }
                catch (const std::exception& e)
                {
                    reason = e.what();
                    return false;
                }
                catch (...)
                {
                    reason = "unknown error";
                    return false;
                }
                // Drops the function before the write, and with it whatever it captured.
                job.produce = nullptr;
            }
            return IO::writeFileAtomic(job.path, job.bytes.data(), job.bytes.size(), &reason, job.durability);
        }

        void queue(Job job)
        {
            bool wake = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                job.order = queued++;
                jobs.push_back(std::move(job));
                // Read under the lock. A worker that is busy now searches the queue again before
                // it sleeps, so it finds this job without being notified.
                wake = waitingWorkers > 0;
            }
            // Started with the first write.
            if (threads.empty())
                for (unsigned i = 0; i < workers; ++i)
                    threads.emplace_back([this] { run(); });
            else if (wake)
                work.notify_one();
        }
    };

    BackgroundWrites::BackgroundWrites() : state(std::make_unique<State>()) {}

    BackgroundWrites::~BackgroundWrites()
    {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->stopping = true;
        }
        state->work.notify_all();
        for (std::thread& thread : state->threads)
            thread.join();
    }

    // Takes the finished content and returns without waiting for the disk. `failed` is called
    // later, by wait(), on the thread that calls it.
    void BackgroundWrites::write(std::string path, std::string bytes, IO::Durability durability,
                                 std::function<void(const std::string&)> failed)
    {
        state->queue({std::move(path), std::move(bytes), {}, durability, std::move(failed)});
    }

    // `produce` runs when the job's turn comes, possibly on another thread, so whatever it refers
    // to must live and be readable from there until then.
    void BackgroundWrites::write(std::string path, std::function<std::string()> produce, IO::Durability durability,
                                 std::function<void(const std::string&)> failed)
    {
        state->queue({std::move(path), {}, std::move(produce), durability, std::move(failed)});
    }

    // Returns once nothing is queued or being written; true when no write has failed since the
    // last call.
    bool BackgroundWrites::wait()
    {
        std::vector<State::Failure> failures;
        {
            // The waiting thread writes what no worker has begun.
            std::unique_lock<std::mutex> lock(state->mutex);
            for (;;)
            {
                auto next = state->jobs.end();
                // Does not sleep while a job is ready to run. If the jobs left all wait for a
                // write in progress, this thread sleeps and the workers carry on.
                state->idle.wait(lock, [&] {
                    next = state->nextJob();
                    return next != state->jobs.end() || (state->jobs.empty() && state->writing.empty());
                });
                if (next == state->jobs.end())
                    break;
                state->runJob(lock, next);
            }
            // Taken out under the lock and reported after it is released, so a callback can queue
            // a new write without a deadlock.
            failures.swap(state->failures);
        }
        // Failures were stored in the order the writes ended, which varies between runs; the
        // callbacks follow the order of queueing.
        std::sort(failures.begin(), failures.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
        for (const State::Failure& failure : failures)
            if (failure.call)
                failure.call(failure.error);
        return failures.empty();
    }

    bool zipFileExists(zip_t* archive, std::string name)
    {
        zip_stat_t st;
        return statZipEntry(archive, name, st);
    }

    // Returns a buffer that the caller frees with delete[], and its length in `size`. Null, with
    // `size` 0, stands for no archive, no such entry, an unknown or too large size, or a short
    // read.
    char* zipReadFile(zip_t* archive, std::string name, int& size)
    {
        size = 0;
        if (!archive)
            return nullptr;
        std::string utf8 = Charset::convert(name.c_str(), Charset::activeCodePage(), Charset::CP_UTF8_);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(archive, utf8.c_str(), ZIP_FL_ENC_UTF_8, &st) < 0 || !(st.valid & ZIP_STAT_SIZE))
            return nullptr;
        // The size is handed back as an int, which this limit keeps from overflowing.
        if (st.size > maxDataFileSize)
            return nullptr;
        zip_file_t* file = zip_fopen(archive, utf8.c_str(), ZIP_FL_ENC_UTF_8);
        if (!file)
            return nullptr;
        const auto total = static_cast<size_t>(st.size);
        // An empty entry still gets a buffer, so it returns a non-null pointer with size 0 and
        // differs from a missing one.
        char* data = new char[total > 0 ? total : 1];
        size_t filled = 0;
        char piece[100];
        while (filled < total)
        {
            // Asks for no more than what is left, so the buffer cannot overrun: of 250 bytes, full
            // reads take 100, 100 and 50.
            zip_int64_t n = zip_fread(file, piece, std::min(sizeof piece, total - filled));
            if (n <= 0)
                break;
            std::memcpy(data + filled, piece, static_cast<size_t>(n));
            filled += static_cast<size_t>(n);
        }
        zip_fclose(file);
        // The entry ended early or could not be unpacked; a partial result is discarded.
        if (filled != total)
        {
            delete[] data;
            return nullptr;
        }
        size = static_cast<int>(total);
        return data;
    }

    std::optional<std::vector<unsigned char>> zipReadEntry(zip_t* archive, const std::string& name)
    {
        int size = 0;
        // The array form of unique_ptr releases with delete[], matching how zipReadFile allocates.
        std::unique_ptr<char[]> data(archive ? zipReadFile(archive, name, size) : nullptr);
        if (!data)
            return std::nullopt;
        return std::vector<unsigned char>(data.get(), data.get() + size);
    }
}
