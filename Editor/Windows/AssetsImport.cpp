#include "Windows/AssetsImport.h"

#include <system_error>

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
        if (ec)
            return false;
        const fs::path outer = fs::weakly_canonical(base, ec);
        if (ec)
            return false;
        const fs::path relative = inner.lexically_relative(outer);
        return !relative.empty() && !relative.is_absolute() && *relative.begin() != "..";
    }

    void reimportModel(const std::string& assetsFolder, const std::string& libraryFolder, const std::string& model,
                       std::vector<ModelMeshEntry>* entries)
    {
        std::vector<Asset*> meshes;
        for (const auto& [key, asset] : Asset::getLoadedAssets())
            if (asset && asset->getAssetType() == "Mesh" && static_cast<Mesh*>(asset)->getSourceFile() == model)
                meshes.push_back(asset);
        for (Asset* mesh : meshes)
        {
            const std::string cache = mesh->getLocation() + mesh->getName();
            if (IO::fileExists(cache))
            {
                // The cache name comes from project files: nothing outside the library folder is deleted.
                if (!libraryFolder.empty() && isPathInside(cache, libraryFolder))
                    IO::deleteFile(cache);
                else
                    Debug::logError("[" + cache + "] Mesh cache outside the library folder kept");
            }
            mesh->unload();
        }
        // Without caches both import every mesh; getModelMeshes also hands out what it made.
        if (entries)
            *entries = getModelMeshes(assetsFolder, model);
        else
            cacheModel(assetsFolder, model, nullptr);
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
            if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
                throw fs::filesystem_error("status", path, ec);
            return status;
        }

        void importOne(const AssetsWindow::DroppedFile& file, const fs::path& assetsRoot)
        {
            const fs::path source = fs::weakly_canonical(fs::u8path(file.path));
            const fs::path target = fs::weakly_canonical(assetsRoot / fs::u8path(file.targetFolder));
            if (target != assetsRoot && !isPathInside(target, assetsRoot))
                throw Skipped{"Target is outside Assets"};
            if (!fs::is_directory(statusOf(target)))
                throw Skipped{"Target folder no longer exists"};
            if (!fs::is_regular_file(statusOf(source)))
                throw Skipped{"Drop files only; directory import is not supported"};
            if (isPathInside(source, assetsRoot))
                throw Skipped{"Use internal asset drag-and-drop for files already in this project"};
            const fs::path destination = target / source.filename();
            std::error_code ec;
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
            try
            {
                importOne(file, fs::weakly_canonical(fs::u8path(assetsFolder)));
                copiedAny = true;
                Debug::log("Imported: " + file.path + " -> " + file.targetFolder, Debug::Info, true);
            }
            catch (const Skipped& s)
            {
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
