#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;
typedef struct zip zip_t;

namespace GX
{
    // Static file-system and path helpers. Paths use "/" and folder paths end in
    // "/"; both "/" and "\\" are accepted as separators on input.
    class IO
    {
    public:
        using FolderCallback = std::function<bool(std::string path)>;
        using FileCallback = std::function<bool(std::string folder, std::string name)>;

        static void listFiles(std::string path, bool recursive, FolderCallback folderCallback,
                              FileCallback fileCallback);

        static bool isDirectory(std::string path);
        static bool fileExists(std::string path);
        static bool dirExists(std::string path);

        static std::string getFileExtension(std::string path);
        static std::string getFileName(std::string path);
        static std::string getFileNameWithoutExtension(std::string path);
        static std::string getFilePath(std::string path);

        // Finds the archive opened in place of a data folder, or null.
        using ArchiveLookup = std::function<zip_t*(const std::string& folder)>;
        // Installs the archive lookup of readDataFile (the engine's open archives); null: none.
        static void setArchiveLookup(ArchiveLookup lookup);
        // The whole file as bytes; nothing for a missing or non-regular file,
        // one over 2 GiB or a failed read.
        static std::optional<std::vector<unsigned char>> readFile(const std::string& path);
        // True when the file at `path` can be read and holds exactly `bytes` (read and compared, no copy kept).
        static bool fileHolds(const std::string& path, const std::vector<unsigned char>& bytes);
        // Calls `use` with the whole file: read into memory up to 256 KiB, mapped
        // read-only past that (no copy made); false, without calling, for what
        // readFile refuses or a file that cannot be read or mapped. What `use`
        // throws passes on (the bytes are released).
        static bool withMappedFile(const std::string& path, const std::function<void(std::string_view)>& use);
        // The whole data file `name` of `folder`: from the disk when the folder
        // is a folder or the file exists, else the entry of the archive opened
        // for the folder ("<folder>.resources"); nothing when it cannot be read.
        static std::optional<std::vector<unsigned char>> readDataFile(const std::string& folder,
                                                                     const std::string& name);
        // The size in bytes of the data file `name` of `folder`, found where readDataFile finds it; nothing
        // when it is not there.
        static std::optional<std::uint64_t> dataFileSize(const std::string& folder, const std::string& name);
        // The data file as text, "" when it cannot be read: read from a folder
        // every line ends in LF (as readText gives), then CR LF pairs become LF.
        static std::string readDataText(const std::string& folder, const std::string& name);
        // The text with every CR of a CR LF pair removed.
        static std::string withoutCarriageReturns(const std::string& text);

        static std::string readText(std::string path);
        static void writeText(std::string path, std::string text);
        static void copyFile(std::string from, std::string to);
        static void copyDir(std::string from, std::string to);
        // Replaces an existing target and moves across file systems; returns the
        // error number, 0 on success. Never throws.
        static int renameFile(std::string from, std::string to);
        static std::string replaceSlashes(std::string path);
        static void createDir(std::string path, bool recursive);
        static void deleteFile(std::string path);
        static void deleteDir(std::string path);

        // Makes a large new array's pages present before it is filled (huge pages
        // where the system offers them, one call instead of a fault per page);
        // the contents are unchanged. Small arrays are left alone.
        static void prefaultForWrite(void* data, size_t size);

        static std::string getExecutableDir();
        static std::string getExecutableVersion();

        // Safe saving of data files: the content goes to a temporary file in the
        // target's folder, is flushed and checked, then renamed over the target
        // (a new target: an unnamed file, linked under the name when checked).
        // On any failure the old target is left as it was and false is returned
        // with the reason in `error` when given. Exceptions thrown by the writer
        // propagate after the temporary file is removed. The temporary file is
        // locked while the save runs; temporaries of the same target that no save
        // holds (left by killed saves) are removed first; the folder is read for
        // them again only when it changed since this process's last save there
        // or after a failed save. File and folder are
        // synced, so a completed save survives a power loss.
        // Cache: a file rebuilt from its sources anyway (mesh caches) skips the
        // syncs; it is still written whole and renamed into place.
        enum class Durability { Synced, Cache };
        static bool saveFileAtomic(const std::string& path, const std::function<void(std::ostream&)>& writer,
                                   std::string* error = nullptr, Durability durability = Durability::Synced);
        static bool writeFileAtomic(const std::string& path, const void* data, size_t size,
                                    std::string* error = nullptr, Durability durability = Durability::Synced);
        // Creates or truncates the file at exactly `path`, writes the bytes and syncs them;
        // false (errno set) on any failure, the file then in an unknown state.
        static bool writeFileSynced(const std::string& path, const void* data, size_t size);
        // Makes the entries of the folder holding `path` durable (after a rename into it).
        static bool syncParentFolder(const std::string& path);
    };

    // Atomic file writes done on threads of their own (those of one file in
    // the order queued), for a caller that may learn of a failure later:
    // wait() tells it. Files queued are not
    // in place until then; the destructor waits too (failure calls not run).
    class BackgroundWrites
    {
    public:
        BackgroundWrites();
        ~BackgroundWrites();
        BackgroundWrites(const BackgroundWrites&) = delete;
        BackgroundWrites& operator=(const BackgroundWrites&) = delete;

        // Queues IO::writeFileAtomic of the bytes to `path`; `failed` (given
        // the reason) runs within wait() when the write fails.
        void write(std::string path, std::string bytes, IO::Durability durability,
                   std::function<void(const std::string& error)> failed = {});
        // The same with the bytes made by `produce` on the writing thread: what
        // it reads must stay unchanged until wait() returns. What it throws
        // counts as a failed write.
        void write(std::string path, std::function<std::string()> produce, IO::Durability durability,
                   std::function<void(const std::string& error)> failed = {});
        // Waits until every queued write is done, then runs the failure calls
        // of those that failed since the last wait, in order; false when any did.
        bool wait();

    private:
        struct State;
        std::unique_ptr<State> state;
    };

    bool zipFileExists(zip_t* archive, std::string name);
    // The whole entry as a new array (owned by the caller, delete[]); its size in
    // `size`. A missing entry or a read failure gives null and size 0.
    char* zipReadFile(zip_t* archive, std::string name, int& size);
    // The whole entry as owned bytes; nothing for a missing entry or a read failure.
    std::optional<std::vector<unsigned char>> zipReadEntry(zip_t* archive, const std::string& name);
}
