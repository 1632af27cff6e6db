// Resource archives: the files of the project's data folders packed into one
// zip file, deflated side by side (ZipPacker).

#include "Build/BuildSystemWin64.h"

#include "Build/BuildLog.h"
#include "Build/ProjectLinks.h"
#include "Build/ZipPacker.h"
#include "Core/Engine.h"
#include "Core/IO.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace GX
{
    namespace
    {
        // The path made absolute and normal, without a trailing separator.
        fs::path normalised(const std::string& path)
        {
            // Works on the text of the path and follows no links, so packFiles() can still check
            // them. When no absolute form can be had, the path is used as given.
            std::error_code ec;
            fs::path absolute = fs::absolute(fs::path(IO::replaceSlashes(path)), ec);
            if (ec)
                absolute = fs::path(IO::replaceSlashes(path));
            fs::path normal = absolute.lexically_normal();
            // "/p/Assets/" normalises to a path with an empty last component; its parent is
            // "/p/Assets". The root is kept as it is.
            if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path())
                normal = normal.parent_path();
            return normal;
        }

        // The path of `file` below `folder`, component by component; false when it is not below it.
        bool below(const fs::path& file, const fs::path& folder, std::string& relative)
        {
            auto f = file.begin();
            for (auto d = folder.begin(); d != folder.end(); ++d, ++f)
            {
                if (d->empty())
                    continue;
                // Whole components are compared, so "/p/Assets2/a" is not taken to be below
                // "/p/Assets".
                if (f == file.end() || *f != *d)
                    return false;
            }
            fs::path rest;
            for (; f != file.end(); ++f)
                rest /= *f;
            // Nothing left over means the file is the folder itself, which makes no entry name;
            // relative is then left untouched.
            if (rest.empty())
                return false;
            // The generic form separates with "/", as zip entry names do, on every platform.
            relative = rest.generic_string();
            return true;
        }
    }

    bool BuildSystemWin64::relativeBelow(const std::string& file, const std::string& folder, std::string& relative)
    {
        // An empty path has no components to compare, so without this test any file could count as
        // below it.
        return !folder.empty() && below(normalised(file), normalised(folder), relative);
    }

    namespace
    {
        // The first of the built-in, assets and library folders that holds the file, with its entry name; null
        // when none does.
        const std::string* dataFolder(const std::string& file, std::string& name)
        {
            const Engine& engine = *Engine::getSingleton();
            // The order decides when more than one folder holds the file. The name is relative to
            // the folder found: "/p/Assets/Textures/a.png" becomes "Textures/a.png" for the assets
            // folder "/p/Assets".
            for (const std::string* folder : {&engine.builtinResourcesPath, &engine.assetsPath, &engine.libraryPath})
                if (BuildSystemWin64::relativeBelow(file, *folder, name))
                    return folder;
            return nullptr;
        }
    }

    bool BuildSystemWin64::entryName(const std::string& file, std::string& name)
    {
        return dataFolder(file, name) != nullptr;
    }

    void BuildSystemWin64::warnLinkLeftOut(const std::string& link, const std::string& target)
    {
        buildLog("Not packed, a link to outside the project: " + link + " (to " + target + ")", BuildLogType::Warning);
    }

    bool BuildSystemWin64::packFiles(const std::vector<std::string>& files, const std::string& archivePath)
    {
        // Links are told once per ProjectLinks, here once per call; a caller that packs several
        // times can pass its own to the other overload and hear of each link once in all.
        ProjectLinks links(warnLinkLeftOut);
        return packFiles(files, archivePath, links);
    }

    bool BuildSystemWin64::packFiles(const std::vector<std::string>& files, const std::string& archivePath,
                                     ProjectLinks& links)
    {
        const std::string& builtin = Engine::getSingleton()->builtinResourcesPath;
        int code = 0;
        // ZIP_CREATE opens an existing archive or starts a new one, so entries already there stay
        // and one archive can be filled over several calls.
        zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE, &code);
        if (!archive)
        {
            // There is no archive handle to ask for a message yet, so an error object is made from
            // the code and released once its text has been logged.
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            buildLog("Packing failed: \"" + archivePath + "\" cannot be created: " + zip_error_strerror(&error),
                     BuildLogType::Error);
            zip_error_fini(&error);
            return false;
        }
        ZipPacker packer;
        std::set<std::string> names;
        for (const std::string& file : files)
        {
            std::string name;
            // The pointer returned is the address of the engine's own string, which is what lets
            // the test against &builtin below tell the folders apart.
            const std::string* folder = dataFolder(file, name);
            if (!folder)
            {
                buildLog("Not packed, outside the project's data folders: " + file, BuildLogType::Warning);
                continue;
            }
            // Names lack their folder, so files from different folders can share one: with an
            // "a.png" in both assets and library, the one earlier in the list is taken. A name
            // already in the archive is skipped too.
            if (!names.insert(name).second || zip_name_locate(archive, name.c_str(), ZIP_FL_ENC_UTF_8) >= 0)
                continue;
            // The engine's own folder is laid out with links into its installation; the project's are checked.
            if (folder != &builtin && !links.reachable(file, *folder))
                continue;
            if (!packer.addFile(archive, file, name))
            {
                // The message must be read before zip_discard() frees the archive. Discarding
                // drops what this call added and leaves the file on disk as it was.
                buildLog("Packing failed: \"" + file + "\" cannot be added to \"" + archivePath +
                             "\": " + zip_strerror(archive),
                         BuildLogType::Error);
                zip_discard(archive);
                return false;
            }
        }
        // libzip reads its sources and writes the file inside zip_close(), so this comes after the
        // last addFile(), and the packer has to outlive the close.
        packer.startWriting();
        if (zip_close(archive) < 0)
        {
            // The packer's own reason is preferred when it has one; otherwise libzip's message is
            // used.
            const std::string reason = packer.failure().empty() ? std::string(zip_strerror(archive)) : packer.failure();
            buildLog("Packing failed: \"" + archivePath + "\" cannot be written: " + reason, BuildLogType::Error);
            // A failed zip_close() leaves the archive open, so it still has to be discarded to be
            // freed.
            zip_discard(archive);
            return false;
        }
        return true;
    }
}
