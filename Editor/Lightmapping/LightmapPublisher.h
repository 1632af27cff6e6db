#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace GX
{
    // The folders of one bake's lightmap swap: files go into `staging`, a
    // sibling of the scene's "Lightmaps" folder, which replaces it in commit;
    // the old folder waits in `backup` until the swap has succeeded. A
    // publisher that is never committed removes its staging folder.
    class LightmapPublisher
    {
    public:
        using RenameFunction =
            std::function<void(const std::filesystem::path&, const std::filesystem::path&, std::error_code&)>;

        // Computes the folders and creates staging. Throws std::runtime_error
        // "Invalid lightmap output directory" (last element not "Lightmaps"),
        // "Cannot create unique lightmap staging directory", or a file-system
        // error. The folders' stamp is the steady clock's count unless given.
        static LightmapPublisher prepare(const std::filesystem::path& outputFolder, const std::string& stamp = {});

        LightmapPublisher(LightmapPublisher&& other) noexcept;
        LightmapPublisher& operator=(LightmapPublisher&&) = delete;
        LightmapPublisher(const LightmapPublisher&) = delete;
        // Removes staging when it is still there (errors ignored).
        ~LightmapPublisher();

        // Moves target aside, staging into its place, then drops the backup; a
        // failed move-in puts the old folder back or throws
        // "Cannot restore previous lightmaps; preserved at " + backup.
        void commit();

        std::filesystem::path target;
        std::filesystem::path staging;
        std::filesystem::path backup;
        // The renames of commit (std::filesystem::rename unless a test injects a failure).
        RenameFunction rename;

    private:
        LightmapPublisher() = default;
    };
}
