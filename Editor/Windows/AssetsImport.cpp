/*
 * Brings files into the project in two ways: importing a model again over its cached meshes, and
 * copying dropped files below the assets folder. The reimport works like a transaction: caches are
 * renamed aside, the importer runs under a guard that turns exceptions into a result, and then the
 * old files are either deleted or renamed back. The drop path handles one record at a time and
 * uses exceptions to carry the reason for a skip up to the loop that logs it. Both lean on the
 * same containment test before touching files.
 */
#include "Windows/AssetsImport.h"

#include <cstring>
#include <set>
#include <system_error>
#include <utility>

#include "Assets/Asset.h"
#include "Assets/Mesh.h"
#include "Core/Debug.h"
#include "Core/IO.h"
#include "Import/ModelImporter.h"

namespace GX
{
    namespace fs = std::filesystem;

    bool isPathInside(const fs::path& path, const fs::path& base)
    {
        std::error_code ec;
        const fs::path inner = fs::weakly_canonical(path, ec);
        // A path that cannot be resolved counts as outside, so callers refuse it. The weak form
        // accepts a tail that does not exist yet.
        if (ec)
            return false;
        const fs::path outer = fs::weakly_canonical(base, ec);
        if (ec)
            return false;
        // From base "/p/Lib", "/p/Lib/a" gives "a" and is inside, while "/p/Library" gives
        // "../Library" and is not, which a plain prefix comparison would get wrong. Equal paths
        // give ".", so the base itself passes. An empty result means no relative path exists, such
        // as between two drives.
        const fs::path relative = inner.lexically_relative(outer);
        return !relative.empty() && !relative.is_absolute() && *relative.begin() != "..";
    }

    namespace
    {
        // The registered meshes imported from the model.
        std::vector<Mesh*> meshesOf(const std::string& model)
        {
            // Collected into a separate list so that callers unload meshes after the walk over the
            // registry has ended.
            std::vector<Mesh*> meshes;
            for (const auto& [key, asset] : Asset::getLoadedAssets())
                if (asset && asset->getAssetType() == "Mesh" && static_cast<Mesh*>(asset)->getSourceFile() == model)
                    meshes.push_back(static_cast<Mesh*>(asset));
            return meshes;
        }

        // The ".mesh" files directly in the folder.
        std::set<std::string> meshFilesIn(const std::string& folder)
        {
            std::set<std::string> files;
            std::error_code ec;
            // A missing folder sets the error code at once and gives an empty set; the error-code
            // overloads keep the walk from throwing.
            for (fs::directory_iterator it(fs::u8path(folder), ec), end; !ec && it != end; it.increment(ec))
                if (it->path().extension() == ".mesh")
                    files.insert(it->path().string());
            return files;
        }
    }

    bool runImport(const std::string& path, const std::function<void()>& import)
    {
        std::string why;
        try
        {
            import();
            return true;
        }
        catch (const std::exception& e)
        {
            why = e.what();
        }
        catch (...)
        {
        }
        Debug::logError(Debug::importError(path) + (why.empty() ? "Unknown exception" : why), true);
        return false;
    }

    bool reimportModel(const std::string& assetsFolder, const std::string& libraryFolder, const std::string& model,
                       std::vector<ModelMeshEntry>* entries)
    {
        const std::vector<Mesh*> meshes = meshesOf(model);
        const std::string cacheFolder = libraryFolder + IO::getFilePath(model);
        // Taken before any rename, so the set holds the old cache names and the cleanup after a
        // failure can tell new files from them.
        const std::set<std::string> cachesBefore = meshFilesIn(cacheFolder);
        // The caches the import replaces are kept aside until it has finished.
        std::vector<std::pair<std::string, std::string>> keptAside;
        for (Mesh* mesh : meshes)
        {
            // Joined without a separator, so the location has to end with its own.
            const std::string cache = mesh->getLocation() + mesh->getName();
            if (IO::fileExists(cache))
            {
                // The cache name comes from project files: nothing outside the library folder is touched.
                if (!libraryFolder.empty() && isPathInside(cache, libraryFolder))
                {
                    // "box.mesh" becomes "box.mesh.previous", whose extension is ".previous";
                    // meshFilesIn therefore does not list it and the cleanup cannot delete it.
                    const std::string kept = cache + ".previous";
                    if (IO::renameFile(cache, kept) == 0)
                        keptAside.emplace_back(cache, kept);
                    else
                        IO::deleteFile(cache);
                }
                else
                    Debug::logError("[" + cache + "] Mesh cache outside the library folder kept");
            }
            // Also done for meshes whose cache was absent or kept. The pointers are read again
            // after a failure, so the object must outlive its unload.
            mesh->unload();
        }

        // Without caches both import every mesh; getModelMeshes also hands out what it made.
        bool finished = false;
        const bool ran = runImport(assetsFolder + model, [&] {
            if (entries)
                *entries = getModelMeshes(assetsFolder, model, &finished);
            else
                finished = cacheModel(assetsFolder, model, nullptr);
        });
        // Both are needed: an importer that returns normally but leaves the flag false is handled
        // as a failure too.
        if (ran && finished)
        {
            for (const auto& [cache, kept] : keptAside)
                IO::deleteFile(kept);
            return true;
        }

        // A failed import leaves the caches as they were, and the meshes as read from them.
        if (entries)
            entries->clear();
        // Looked up afresh, because the failed import may have registered meshes that the first
        // list does not hold.
        for (Mesh* mesh : meshesOf(model))
            mesh->unload();
        // Removes only names that were not there before the import, and runs before the old caches
        // return.
        for (const std::string& file : meshFilesIn(cacheFolder))
            if (!cachesBefore.count(file))
                IO::deleteFile(file);
        for (const auto& [cache, kept] : keptAside)
            if (const int error = IO::renameFile(kept, cache))
                Debug::logError("[" + cache + "] Mesh cache could not be put back: " + std::strerror(error));
        // Runs after the renames, since loading needs the cache in place; a mesh without a cache
        // file stays unloaded.
        for (Mesh* mesh : meshes)
            if (IO::fileExists(mesh->getLocation() + mesh->getName()))
                Mesh::load(mesh->getLocation(), mesh->getName());
        return false;
    }

    namespace
    {
        // A failed step of one record: the message that follows "Asset import skipped: <path> - ".
        struct Skipped
        {
            std::string why;
        };

        fs::file_status statusOf(const fs::path& path)
        {
            std::error_code ec;
            const fs::file_status status = fs::status(path, ec);
            // Absence is an ordinary answer here, returned as a "not found" status for the caller
            // to test. Other errors, such as denied access, throw so they are not mistaken for a
            // missing file.
            if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
                throw fs::filesystem_error("status", path, ec);
            return status;
        }

        // Returns only when the file was copied; otherwise it throws, either Skipped or a
        // filesystem error. The root must already be canonical, as it is compared directly with
        // the resolved target.
        void importOne(const AssetsWindow::DroppedFile& file, const fs::path& assetsRoot)
        {
            const fs::path source = fs::weakly_canonical(fs::u8path(file.path));
            // Resolving comes before the check, so "../Other" under "/p/Assets" turns into
            // "/p/Other" and is refused. An absolute target folder replaces the root in this join
            // and has to pass the same test.
            const fs::path target = fs::weakly_canonical(assetsRoot / fs::u8path(file.targetFolder));
            if (target != assetsRoot && !isPathInside(target, assetsRoot))
                throw Skipped{"Target is outside Assets"};
            if (!fs::is_directory(statusOf(target)))
                throw Skipped{"Target folder no longer exists"};
            if (!fs::is_regular_file(statusOf(source)))
                throw Skipped{"Drop files only; directory import is not supported"};
            if (isPathInside(source, assetsRoot))
                throw Skipped{"Use internal asset drag-and-drop for files already in this project"};
            // The source was resolved first, so a dropped link is copied under the name of the
            // file it points to.
            const fs::path destination = target / source.filename();
            std::error_code ec;
            // With no options set, an existing destination is reported as an error, which is
            // thrown below and ends up as a skip message.
            const bool copied = fs::copy_file(source, destination, fs::copy_options::none, ec);
            if (ec)
                throw fs::filesystem_error("copy_file", source, destination, ec);
            if (!copied)
                throw Skipped{"File was not copied"};
        }
    }

    bool importDroppedFiles(const std::vector<AssetsWindow::DroppedFile>& files, const std::string& assetsFolder)
    {
        bool copiedAny = false;
        for (const AssetsWindow::DroppedFile& file : files)
        {
            if (!file.claimed)
            {
                Debug::log("Drop ignored: place files over Assets or Asset Browser: " + file.path, Debug::Warning, true);
                continue;
            }
            const std::string skipped = "Asset import skipped: " + file.path + " - ";
            // Inside the loop, so one failing file does not stop those after it.
            try
            {
                importOne(file, fs::weakly_canonical(fs::u8path(assetsFolder)));
                copiedAny = true;
                Debug::log("Imported: " + file.path + " -> " + file.targetFolder, Debug::Info, true);
            }
            catch (const Skipped& s)
            {
                // Skipped does not derive from std::exception, so it needs this handler of its
                // own.
                Debug::logWarning(skipped + s.why);
            }
            catch (const std::exception& e)
            {
                Debug::logWarning(skipped + e.what());
            }
        }
        return copiedAny;
    }
}
