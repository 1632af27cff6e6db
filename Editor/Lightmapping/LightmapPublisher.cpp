/*
 * Builds a new lightmap folder beside the current one and swaps it in by renames. prepare checks
 * the output folder and creates the staging folder, the caller fills it, and commit moves the old
 * folder aside before the new one moves in. A non-empty `staging` path marks ownership: the
 * destructor deletes whatever that path still names, which is nothing after a successful commit.
 */
#include "Lightmapping/LightmapPublisher.h"

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>

namespace GX
{
    namespace fs = std::filesystem;

    namespace
    {
        bool notEmpty(const std::error_code& error)
        {
            // A folder that still has contents may be reported as ENOTEMPTY or as EEXIST, so both
            // count.
            return error == std::errc::directory_not_empty || error.value() == EEXIST;
        }

        // Removes a folder: alone first, with its contents when it is not empty; errors ignored.
        void removeFolder(const fs::path& folder)
        {
            std::error_code error;
            fs::remove(folder, error);
            if (error && notEmpty(error))
                fs::remove_all(folder, error);
        }

        bool existsOrThrow(const fs::path& path)
        {
            std::error_code error;
            const bool found = fs::exists(path, error);
            if (error)
                throw fs::filesystem_error("exists", path, error);
            return found;
        }
    }

    LightmapPublisher LightmapPublisher::prepare(const fs::path& outputFolder, const std::string& givenStamp)
    {
        LightmapPublisher p;
        p.target = outputFolder;
        // A trailing separator gives an empty last element: "Scene/Lightmaps/" becomes
        // "Scene/Lightmaps" here.
        if (p.target.filename().empty())
            p.target = p.target.parent_path();
        if (p.target.filename() != "Lightmaps")
            throw std::runtime_error("Invalid lightmap output directory");
        const std::string stamp = givenStamp.empty()
                                      ? std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())
                                      : givenStamp;
        const fs::path parent = p.target.parent_path();
        const fs::path staging = parent / ("Lightmaps.baking-" + stamp);
        p.backup = parent / ("Lightmaps.previous-" + stamp);
        // Checked before staging is created, so this throw leaves nothing on disk.
        if (existsOrThrow(p.backup))
            throw std::runtime_error("Cannot create unique lightmap staging directory");
        std::error_code error;
        const bool created = fs::create_directories(staging, error);
        if (error)
            throw fs::filesystem_error("create_directories", staging, error);
        // A folder already there is somebody else's: not ours to remove.
        if (!created)
            throw std::runtime_error("Cannot create unique lightmap staging directory");
        // Set only once this call has created the folder; on the throws above it is empty and the
        // destructor deletes nothing.
        p.staging = staging;
        return p;
    }

    LightmapPublisher::LightmapPublisher(LightmapPublisher&& other) noexcept
        : target(std::move(other.target)), staging(std::move(other.staging)), backup(std::move(other.backup)),
          rename(std::move(other.rename))
    {
        // A moved-from path has no guaranteed value; without the clear the old object could delete
        // the folder the new one owns.
        other.staging.clear();
    }

    LightmapPublisher::~LightmapPublisher()
    {
        if (!staging.empty())
            removeFolder(staging);
    }

    void LightmapPublisher::commit()
    {
        auto move = [this](const fs::path& from, const fs::path& to, std::error_code& error) {
            error.clear();
            if (rename)
                rename(from, to, error);
            else
                fs::rename(from, to, error);
        };
        const bool hadTarget = existsOrThrow(target);
        std::error_code error;
        if (hadTarget)
        {
            // The old folder goes first because a rename onto a folder with contents fails.
            move(target, backup, error);
            if (error)
                throw fs::filesystem_error("rename", target, backup, error);
        }
        move(staging, target, error);
        if (error)
        {
            if (hadTarget)
            {
                // A separate code keeps the move-in error for the throw below.
                std::error_code restore;
                move(backup, target, restore);
                if (restore)
                    throw std::runtime_error("Cannot restore previous lightmaps; preserved at " + backup.string());
            }
            throw fs::filesystem_error("rename", staging, target, error);
        }
        if (hadTarget)
            removeFolder(backup);
    }
}
