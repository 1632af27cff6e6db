// Asset packages: zip files of Assets-relative paths. Listing checks every
// entry name; export packs the checked files; import extracts the checked
// entries below the Assets folder through folder handles that never follow
// a link, and never replaces an existing file.

#include "Build/DialogAssetExporter.h"

#include "Build/BuildLog.h"
#include "Build/DialogProgress.h"
#include "Build/ProjectLinks.h"
#include "Build/ZipPacker.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace GX
{
    namespace
    {
        // Bytes importPackage asks for in one read. Its one buffer serves the whole import, and a
        // larger entry takes more rounds: 150000 bytes need at least three.
        constexpr std::size_t copyChunk = 65536;

        // Folds case one byte at a time, for comparing names only; the stored names keep their
        // spelling.
        std::string lowered(std::string text)
        {
            // The lambda takes unsigned char because std::tolower is undefined for negative
            // values, which the bytes of non-ASCII UTF-8 names are where char is signed.
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            return text;
        }

        bool startsWith(const std::string& text, const std::string& prefix)
        {
            // The size test comes first, so a text shorter than the prefix fails without a
            // comparison. An empty prefix matches everything.
            return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
        }

        // Judges one name between slashes by Windows rules as well as Linux ones, so that a
        // package can be unpacked on either system.
        bool validComponent(const std::string& part)
        {
            // ".." would climb out of the Assets folder, and "." or an empty part would give one
            // file several spellings, which the duplicate check could not see.
            if (part.empty() || part == "." || part == "..")
                return false;
            // Windows drops trailing dots and spaces, so "a.png." and "a.png" would name the same
            // file there.
            if (part.back() == '.' || part.back() == ' ')
                return false;
            // The control character test must stay first: std::strchr also finds the terminating
            // zero, and c < 32 has already refused a zero byte by then.
            for (unsigned char c : part)
                if (c < 32 || std::strchr("<>\"|?*", c))
                    return false;
            // Windows reserves device names whatever extension follows, so only the text before
            // the first dot counts: "con.tar.gz" gives "CON" and is refused, while "console.txt"
            // gives "CONSOLE" and passes.
            std::string stem = part.substr(0, part.find('.'));
            std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return char(std::toupper(c)); });
            if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
                return false;
            // COM1 to COM9 and LPT1 to LPT9 are reserved. The size test comes first and makes
            // stem[3] valid; "COM0" and "COM10" both pass.
            if (stem.size() == 4 && (startsWith(stem, "COM") || startsWith(stem, "LPT")) && stem[3] >= '1' &&
                stem[3] <= '9')
                return false;
            return true;
        }

        // Turns the code that zip_open stores into text. With no archive open there is no handle
        // to pass to zip_strerror, so a temporary error object is built from the code.
        std::string zipErrorText(int code)
        {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            // The text belongs to the error object, so it is copied before zip_error_fini releases
            // it.
            std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            return text;
        }

        // A file descriptor closed with its scope.
        struct Fd
        {
            // -1 means that nothing is held. One object owns a descriptor at a time: moving hands
            // it over, and the declared moves leave the type without copies, so no number is
            // closed twice.
            int fd = -1;
            Fd() = default;
            explicit Fd(int value) : fd(value) {}
            Fd(Fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
            Fd& operator=(Fd&& other) noexcept
            {
                // Without this test a self-move would close the descriptor and then keep nothing.
                if (this != &other)
                {
                    reset();
                    fd = other.fd;
                    other.fd = -1;
                }
                return *this;
            }
            ~Fd() { reset(); }
            void reset()
            {
                if (fd >= 0)
                    ::close(fd);
                // Clearing the number makes a second reset, or the destructor after a reset, do
                // nothing.
                fd = -1;
            }
        };

        // Result of openParent. The callers tell these apart: a missing parent is normal while
        // checking, a redirected one ends the import.
        enum class Walk
        {
            Opened,     // `folder` holds the target's parent
            Missing,    // a parent folder does not exist (not made)
            Redirected, // a parent folder is a link
            Failed,     // a parent could not be made or opened; `error` holds errno
        };

        // Opens the parent folders of `parts` (all but the last) one by one
        // below `root` without following links; with `create` missing ones
        // are made.
        Walk openParent(int root, const std::vector<std::string>& parts, bool create, Fd& folder, int& error)
        {
            // Works on a duplicate because each step down closes the handle above it; the caller's
            // root has to stay open for the next file. A path with a single part simply returns
            // this duplicate as its folder.
            Fd current(::dup(root));
            if (current.fd < 0)
            {
                error = errno;
                return Walk::Failed;
            }
            // For "a/b/c.png" this opens "a" and then "b"; the leaf is left to the caller. Writing
            // the bound as i + 1 avoids the wrap that size() - 1 would give for an empty list.
            for (std::size_t i = 0; i + 1 < parts.size(); ++i)
            {
                const char* name = parts[i].c_str();
                // Each name is opened relative to the handle of its parent, so renaming or
                // swapping a folder higher up cannot lead the walk elsewhere. O_NOFOLLOW covers
                // only the last component, which is why the path is taken one part at a time.
                int next = ::openat(current.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (next < 0 && errno == ENOENT && create)
                {
                    // EEXIST is accepted because something else may have made the name since the
                    // open failed. The open that follows decides whether it is a real folder.
                    if (::mkdirat(current.fd, name, 0777) != 0 && errno != EEXIST)
                    {
                        error = errno;
                        return Walk::Failed;
                    }
                    next = ::openat(current.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                }
                if (next < 0)
                {
                    // Kept before fstatat, which may overwrite errno.
                    const int openError = errno;
                    struct stat info{};
                    // The name itself is looked at, as the errno for a link varies with the flags
                    // and the system, and a plain file in this place fails to open too. A dangling
                    // link also counts as redirected, not as missing.
                    if (::fstatat(current.fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
                        return Walk::Redirected;
                    // With create set this is reached only if the folder vanished between making
                    // and opening it. The error argument stays untouched here; only Failed sets
                    // it.
                    if (openError == ENOENT)
                        return Walk::Missing;
                    error = openError;
                    return Walk::Failed;
                }
                // The move assignment closes the parent's handle, so however deep the path is, one
                // level stays open.
                current = Fd(next);
            }
            folder = std::move(current);
            return Walk::Opened;
        }

        std::string systemText(int error)
        {
            // Copied into a string at once, because a later strerror call may overwrite the
            // returned buffer.
            return std::strerror(error);
        }
    }

    // Optional hook that importPackage calls for each new file, between the check of its target
    // and the walk that creates it. It may be left empty.
    std::function<void(const std::string& path)> DialogAssetExporter::beforeCreate;

    // The gate for names in both directions: listPackage, exportPackage and importPackage all ask
    // it. It expects the normalized form, with "/" between parts and none at the end.
    bool validPackagePath(const std::string& path)
    {
        // An empty path is refused here, which also lets importPackage take the last part of an
        // accepted path.
        if (path.empty() || path.front() == '/')
            return false;
        // A colon would allow a drive such as "C:" or a named stream on Windows. Backslashes are
        // refused, not converted; names from an archive pass through normalizePackageEntryName
        // first.
        if (path.find(':') != std::string::npos || path.find('\\') != std::string::npos)
            return false;
        // No "\\" is left, so the tree's splitting is at "/" only.
        for (const std::string& part : TreeView::splitPath(path))
            if (!validComponent(part))
                return false;
        return true;
    }

    // Gives an entry name the form that the tree and the map use: "Textures\Wood\" becomes
    // "Textures/Wood". One trailing slash is dropped, so "/" ends up empty and validPackagePath
    // refuses it.
    std::string normalizePackageEntryName(const std::string& raw)
    {
        std::string name = raw;
        std::replace(name.begin(), name.end(), '\\', '/');
        if (!name.empty() && name.back() == '/')
            name.pop_back();
        return name;
    }

    // Tells whether a new name would clash with the files listed so far on a file system that
    // ignores case. The map holds files only, so a folder entry that appears twice is no clash.
    // Each call goes through the whole map.
    bool packageNameCollides(const std::map<std::string, std::string>& entries, const std::string& name,
                             bool directory)
    {
        const std::string low = lowered(name);
        for (const auto& entry : entries)
        {
            const std::string key = lowered(entry.first);
            // Either the same file in another case, such as "A.png" after "a.png", or a listed
            // file used as a folder: "a" is listed and "a/b" arrives. The added slash keeps "ab/c"
            // from clashing with "a".
            if (low == key || startsWith(low, key + "/"))
                return true;
            // The reverse order: "a/b" is listed and now a file "a" arrives. A folder entry "a/"
            // at this point is fine, hence the directory test.
            if (!directory && startsWith(key, low + "/"))
                return true;
        }
        return false;
    }

    // Fills the tree and the entries map from the archive's directory without extracting anything.
    // The first unreadable, invalid or clashing name ends the listing and hides the dialog.
    void DialogAssetExporter::listPackage(const std::string& path)
    {
        int code = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
        if (!archive)
        {
            buildLog("Failed to open package: " + zipErrorText(code), BuildLogType::Error);
            return;
        }
        // Remembered only once the archive has opened; importPackage opens this path again.
        packagePath = path;
        const std::string& assetsPath = Engine::getSingleton()->assetsPath;
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        for (zip_int64_t index = 0; index < count; ++index)
        {
            zip_stat_t info;
            zip_stat_init(&info);
            // libzip marks in info.valid which fields it filled in, so the name is read only when
            // its bit is set.
            if (zip_stat_index(archive, zip_uint64_t(index), 0, &info) != 0 || !(info.valid & ZIP_STAT_NAME) ||
                !info.name)
            {
                visible = false;
                buildLog("Cannot read package directory", BuildLogType::Error);
                zip_discard(archive);
                return;
            }
            // Copied because info.name points into memory of the archive. The raw spelling is
            // needed again later, as importPackage finds the entry in the archive by it.
            const std::string raw = info.name;
            // Zip has no other mark for a folder here than the trailing separator, so this must be
            // read before normalizing removes it.
            const bool directory = !raw.empty() && (raw.back() == '/' || raw.back() == '\\');
            const std::string name = normalizePackageEntryName(raw);
            if (!validPackagePath(name) || packageNameCollides(entries, name, directory))
            {
                visible = false;
                buildLog("Invalid or duplicate package path: " + name, BuildLogType::Error);
                zip_discard(archive);
                return;
            }
            // Maps the checked, normalized name to the raw one. Folders are left out: import makes
            // them as the files need them.
            if (!directory)
                entries[name] = raw;
            // The row may already stand there, for instance a folder entry "a/" listed after
            // "a/b.png".
            if (TreeView::findNodeByPath(name, tree->root))
                continue;
            // Walks down from the root and adds the rows that are missing. For "a/b/c.png"
            // nodePath becomes "a", "a/b" and "a/b/c.png", so folders without entries of their own
            // get rows too.
            TreeNode* parent = tree->root;
            std::string nodePath;
            for (const std::string& part : TreeView::splitPath(name))
            {
                nodePath += nodePath.empty() ? part : "/" + part;
                TreeNode* existing = nullptr;
                for (TreeNode* child : parent->children)
                    if (child->name == part)
                    {
                        existing = child;
                        break;
                    }
                if (!existing)
                {
                    existing = newRow(parent, part, iconFor(part));
                    struct stat onDisk{};
                    // lstat also counts a dangling link as present, matching the import, which
                    // skips any name already taken. The path is joined without a separator, so
                    // assetsPath has to end in "/".
                    if (::lstat((assetsPath + nodePath).c_str(), &onDisk) == 0)
                        existing->showCheckbox = false;
                }
                parent = existing;
            }
        }
        // The archive was only read, so it is let go without the writing step of zip_close.
        zip_discard(archive);
    }

    // Packs the checked files in two phases: the loop adds each file to the archive, and zip_close
    // then compresses and writes them. Each way out hides the progress window.
    void DialogAssetExporter::exportPackage(std::string path)
    {
        visible = false;
        progress->show();
        const std::string extension = IO::getFileExtension(path);
        if (extension != "package")
        {
            progress->hide();
            buildLog("Error exporting package. Can not write to file of unsupported package format (." + extension + ")",
                     BuildLogType::Error);
            return;
        }
        const std::string& assetsPath = Engine::getSingleton()->assetsPath;
        std::vector<std::string> files;
        collectCheckedFiles(files, tree->root);
        // A file reached through a link goes in only when the link leads inside the project.
        ProjectLinks links([&assetsPath](const std::string& link, const std::string& target) {
            // The clamp keeps substr from throwing when the link's path is shorter than
            // assetsPath.
            const std::string relative = link.substr(std::min(link.size(), assetsPath.size()));
            buildLog("Not exported, a link to outside the project: " + relative + " (to " + target + ")",
                     BuildLogType::Warning);
        });
        auto leftOut = [&](const std::string& file) { return !links.reachable(assetsPath + file, assetsPath); };
        // Done before the empty test, so a selection made up only of outside links ends there and
        // creates no package.
        files.erase(std::remove_if(files.begin(), files.end(), leftOut), files.end());
        if (files.empty())
        {
            progress->hide();
            buildLog("Error exporting package. No files specified", BuildLogType::Error);
            return;
        }
        progress->setTitle("Exporting package");
        progress->setText("Packing assets...");

        int code = 0;
        // ZIP_TRUNCATE treats an existing package as empty, but libzip writes only in zip_close.
        // The discards below therefore leave the former file as it was.
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!archive)
        {
            buildLog("Error exporting package: " + path + " (" + zipErrorText(code) + ")", BuildLogType::Error);
            progress->hide();
            return;
        }
        ZipPacker packer;
        for (const std::string& file : files)
        {
            // The same rule that listPackage applies, so that no package is written which the
            // listing would refuse for its names.
            if (!validPackagePath(file))
            {
                buildLog("Cannot export invalid package path: " + file, BuildLogType::Error);
                zip_discard(archive);
                progress->hide();
                return;
            }
            if (!packer.addFile(archive, assetsPath + file, file))
            {
                buildLog("Error exporting package: " + std::string(zip_strerror(archive)), BuildLogType::Error);
                zip_discard(archive);
                progress->hide();
                return;
            }
        }
        // libzip calls back whenever the fraction has grown by 0.001, so about a thousand times at
        // most. The lambda captures nothing, since a plain function pointer is needed; the window
        // travels as the state. No free function is given, as progress keeps owning the window.
        zip_register_progress_callback_with_state(
            archive, 0.001,
            [](zip_t*, double fraction, void* state) {
                auto* window = static_cast<DialogProgress*>(state);
                window->setText("Compressing files...");
                window->setProgress(float(fraction));
            },
            nullptr, progress.get());
        packer.startWriting();
        // On success zip_close frees the archive. On failure the handle stays valid, so its error
        // text can be read, and it must then be discarded.
        if (zip_close(archive) == 0)
            buildLog("Assets successfully exported!", BuildLogType::Info);
        else
        {
            // The packer's own reason comes first when it has one. The text is copied before
            // zip_discard, because zip_strerror returns memory of the archive.
            const std::string reason = packer.failure().empty() ? std::string(zip_strerror(archive)) : packer.failure();
            buildLog("Error exporting package: " + reason, BuildLogType::Error);
            zip_discard(archive);
        }
        progress->hide();
    }

    // Extracts the checked files in turn and stops at the first error. It relies on listPackage
    // having set packagePath and entries. Files finished before an error stay in place; the one in
    // progress is removed.
    void DialogAssetExporter::importPackage()
    {
        visible = false;
        progress->setTitle("Importing package");
        progress->setText("Extracting assets...");
        progress->show();
        std::vector<std::string> files;
        collectCheckedFiles(files, tree->root);

        int code = 0;
        zip_t* archive = zip_open(packagePath.c_str(), ZIP_RDONLY, &code);
        if (!archive)
        {
            buildLog("Failed to open package: " + zipErrorText(code), BuildLogType::Error);
            progress->hide();
            return;
        }
        std::size_t imported = 0;
        std::size_t skipped = 0;
        // Steers the whole import: empty means go on, and any text ends the loops and becomes the
        // final message.
        std::string error;
        std::string rootPath = Engine::getSingleton()->assetsPath;
        // The size test keeps a root of "/" from being stripped to nothing.
        while (rootPath.size() > 1 && rootPath.back() == '/')
            rootPath.pop_back();
        // The assets folder itself may be reached through a link; nothing below it is.
        Fd root(::open(rootPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // The text set here stops the file loop on its first pass, so the cleanup and the report
        // at the end still run.
        if (root.fd < 0)
            error = "Cannot open " + rootPath + ": " + systemText(errno);
        std::vector<char> buffer(copyChunk);

        for (const std::string& path : files)
        {
            if (!error.empty())
                break;
            auto entry = entries.find(path);
            // Names are checked again right before use. A checked row without an entry, such as a
            // folder, has nothing to extract and also ends here.
            if (!validPackagePath(path) || entry == entries.end())
            {
                error = "Invalid package path: " + path;
                break;
            }
            const std::vector<std::string> parts = TreeView::splitPath(path);
            const std::string& leaf = parts.back();

            // Check: no parent is a link, and nothing is at the target yet.
            Fd folder;
            int walkError = 0;
            // The first walk makes nothing, so a file that gets skipped leaves no new folders
            // behind. Missing means the target cannot exist yet; Failed goes on to the second
            // walk, which reports it if it persists.
            const Walk checked = openParent(root.fd, parts, false, folder, walkError);
            if (checked == Walk::Redirected)
            {
                error = "Redirected asset directory: " + path;
                break;
            }
            struct stat existing{};
            // A link at the target counts as an existing file, even a dangling one.
            if (checked == Walk::Opened && ::fstatat(folder.fd, leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
            {
                ++skipped;
                continue;
            }
            // Drops the checked handle, so that creation depends on the second walk alone and not
            // on what was true before the hook ran.
            folder.reset();
            if (beforeCreate)
                beforeCreate(path);

            // Create: the same walk again, making missing folders; a link met now stops as well.
            const Walk made = openParent(root.fd, parts, true, folder, walkError);
            if (made == Walk::Redirected)
            {
                error = "Redirected asset directory: " + path;
                break;
            }
            if (made != Walk::Opened)
            {
                // Missing sets no error number, so ENOENT stands in for a zero.
                error = "Cannot create directory for " + path + ": " + systemText(walkError ? walkError : ENOENT);
                break;
            }
            zip_stat_t info;
            zip_stat_init(&info);
            if (zip_stat(archive, entry->second.c_str(), ZIP_FL_ENC_UTF_8, &info) != 0)
            {
                error = "Cannot stat " + path + ": " + zip_strerror(archive);
                break;
            }
            zip_file_t* source = zip_fopen(archive, entry->second.c_str(), ZIP_FL_ENC_UTF_8);
            if (!source)
            {
                error = "Cannot read " + path + ": " + zip_strerror(archive);
                break;
            }
            // O_EXCL makes the open fail if anything, a link included, has taken the name since
            // the check. That ends the import with an error; it is not counted as skipped.
            const int out = ::openat(folder.fd, leaf.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0666);
            if (out < 0)
            {
                error = "Cannot create " + path + ": " + systemText(errno);
                zip_fclose(source);
                break;
            }
            // Without a recorded size the expectation is zero, so any data at all is then refused.
            const zip_uint64_t expected = (info.valid & ZIP_STAT_SIZE) ? info.size : 0;
            zip_uint64_t written = 0;
            while (error.empty())
            {
                const zip_int64_t got = zip_fread(source, buffer.data(), buffer.size());
                if (got < 0)
                {
                    error = "Cannot decompress " + path + ": " + zip_file_strerror(source);
                    break;
                }
                if (got == 0)
                    break;
                // Tested before writing, so the file never grows past its declared size. With
                // 100000 expected and 65536 written, a further 34464 bytes pass and 34465 are
                // refused.
                if (written + zip_uint64_t(got) > expected)
                {
                    error = "Invalid uncompressed size: " + path;
                    break;
                }
                const char* data = buffer.data();
                std::size_t left = std::size_t(got);
                // write may take fewer bytes than offered, so the rest is offered again. An
                // interrupted call is repeated, and a result of zero is reported as EIO instead of
                // looping forever.
                while (left > 0)
                {
                    const ssize_t put = ::write(out, data, left);
                    if (put < 0 && errno == EINTR)
                        continue;
                    if (put <= 0)
                    {
                        error = "Cannot write " + path + ": " + systemText(put < 0 ? errno : EIO);
                        break;
                    }
                    data += put;
                    left -= std::size_t(put);
                    written += zip_uint64_t(put);
                }
            }
            // close may report a write error that was delayed until now. It runs in any case, but
            // an earlier error keeps its message.
            if (::close(out) != 0 && error.empty())
                error = "Cannot close output: " + path;
            if (zip_fclose(source) != 0 && error.empty())
                error = "Cannot close package entry: " + path;
            // Catches the opposite of the size test in the loop: data that ended early.
            if (error.empty() && written != expected)
                error = "Incomplete package entry: " + path;
            if (!error.empty())
            {
                // Goes through the folder handle the file was created with, not through a path
                // that could have changed meanwhile.
                if (::unlinkat(folder.fd, leaf.c_str(), 0) != 0)
                    error += "; cannot remove incomplete file: " + systemText(errno);
                break;
            }
            ++imported;
            // Skipped files count as done: 2 imported and 3 skipped of 10 show 0.5. The list
            // cannot be empty inside this loop.
            progress->setProgress(float(imported + skipped) / float(files.size()));
        }
        zip_discard(archive);
        progress->hide();

        if (!error.empty())
        {
            buildLog("Package import stopped after " + std::to_string(imported) + " files: " + error,
                     BuildLogType::Error);
            return;
        }
        if (rescanAssets)
            rescanAssets();
        buildLog("Package import complete: " + std::to_string(imported) + " imported, " + std::to_string(skipped) +
                     " existing files skipped.",
                 BuildLogType::Info);
    }
}
