// Links below the project's folders, followed only into the project.

#include "Build/ProjectLinks.h"

#include "Core/Engine.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace GX
{
    namespace
    {
        // The path as the system resolves it (every link followed), without a trailing "/"; empty when it
        // does not resolve (a missing target, a loop of links).
        std::string resolved(const std::string& path)
        {
            // Given a buffer of PATH_MAX, realpath() allocates nothing that would have to be
            // freed.
            char buffer[PATH_MAX];
            if (path.empty() || !::realpath(path.c_str(), buffer))
                return {};
            return buffer;
        }

        // True when `path` is `folder` or lies below it (both resolved).
        bool within(const std::string& path, const std::string& folder)
        {
            // The root already ends in "/", so the separator test below would look one character
            // too far.
            if (folder == "/")
                return !path.empty();
            // The prefix must be followed by the end or by "/": for the folder "/p/Assets",
            // "/p/Assets/a" passes and "/p/Assets2/a" does not.
            return path.compare(0, folder.size(), folder) == 0 &&
                   (path.size() == folder.size() || path[folder.size()] == '/');
        }

        bool isLink(const std::string& path)
        {
            struct stat info{};
            // lstat() looks at the link itself, where stat() would report its target. A path that
            // cannot be read counts as no link.
            return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
        }
    }

    ProjectLinks::ProjectLinks(std::function<void(const std::string&, const std::string&)> leftOut)
        : leftOut(std::move(leftOut))
    {
        const Engine& engine = *Engine::getSingleton();
        for (const std::string* folder : {&engine.rootPath, &engine.assetsPath, &engine.libraryPath})
        {
            // Folders that do not resolve are dropped, and equal ones are kept once. With no roots
            // at all, leadsInside() is false for every path.
            const std::string root = resolved(*folder);
            if (!root.empty() && std::find(roots.begin(), roots.end(), root) == roots.end())
                roots.push_back(root);
        }
    }

    bool ProjectLinks::leadsInside(const std::string& path) const
    {
        const std::string target = resolved(path);
        return !target.empty() &&
               std::any_of(roots.begin(), roots.end(), [&](const std::string& root) { return within(target, root); });
    }

    bool ProjectLinks::leaveOut(const std::string& link)
    {
        // insert() reports whether the link is new, which keeps repeats from the callback; an
        // empty callback is allowed.
        if (told.insert(link).second && leftOut)
        {
            // With an error code read_symlink() does not throw when the path is no link, as can
            // happen from the first test in reachable(); the target told is then empty.
            std::error_code ec;
            leftOut(link, fs::read_symlink(link, ec).string());
        }
        return false;
    }

    bool ProjectLinks::reachable(const std::string& file, const std::string& folder)
    {
        // A file not spelled with the folder's prefix cannot be followed step by step, so the
        // resolved path as a whole decides.
        if (file.compare(0, folder.size(), folder) != 0)
            return leadsInside(file) || leaveOut(file);
        // Each step down from the folder: a link on the way must lead inside.
        std::string way = folder;
        std::size_t at = folder.size();
        // For "/p/Assets/" and "/p/Assets/a/b.png" the steps test "/p/Assets/a" and then
        // "/p/Assets/a/b.png".
        while (at < file.size())
        {
            std::size_t slash = file.find('/', at);
            if (slash == std::string::npos)
                slash = file.size();
            way.append(file, at, slash - at);
            if (isLink(way) && !leadsInside(way))
                return leaveOut(way);
            way += '/';
            at = slash + 1;
        }
        return true;
    }

    void ProjectLinks::listFiles(const std::string& folder, const std::function<void(const std::string&)>& use)
    {
        // Device and inode of the folders from the start down to the current one, not of all
        // folders seen: a folder reached by two separate links is walked twice.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> way;
        walk(folder, use, way);
    }

    void ProjectLinks::walk(const std::string& folder, const std::function<void(const std::string&)>& use,
                            std::vector<std::pair<std::uint64_t, std::uint64_t>>& way)
    {
        struct stat self{};
        if (::stat(folder.c_str(), &self) != 0)
            return;
        const std::pair<std::uint64_t, std::uint64_t> identity(self.st_dev, self.st_ino);
        // A link back to a folder on the way would walk it again and again; its files are listed already.
        if (std::find(way.begin(), way.end(), identity) != way.end())
            return;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return;
        way.push_back(identity);
        while (dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string full = folder + name;
            // Some file systems give no type in the entry, so DT_UNKNOWN falls back to a separate
            // query.
            const bool link = entry->d_type == DT_LNK || (entry->d_type == DT_UNKNOWN && isLink(full));
            if (link && !leadsInside(full))
            {
                leaveOut(full);
                continue;
            }
            std::error_code ec;
            // is_directory() follows links, so a link to a folder inside the project is entered
            // like a folder.
            const bool isFolder = entry->d_type == DT_DIR || ((entry->d_type == DT_UNKNOWN || link) &&
                                                               fs::is_directory(full, ec));
            if (isFolder)
                walk(full + "/", use, way);
            else
                use(full);
        }
        ::closedir(dir);
        // Without this, a later sibling leading to the same folder would be taken for a loop and
        // skipped.
        way.pop_back();
    }
}
