/*
 * Opens Mesa's GL driver library early, provided that there is no doubt which file it is. The
 * candidate folders and EGL vendor files come from environment variables and built-in paths. From
 * these mesaDriverFile names a driver only if every vendor file mentions Mesa and all the driver
 * names lead to one file. In any other case it returns an empty string and nothing is opened. The
 * work is done once per process, and later calls get the stored answer.
 */
#include "platform/GLDriver.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <dlfcn.h>
#include <sys/stat.h>

#include "platform/System.h"

#ifndef NORVA_DRI_DIR
#define NORVA_DRI_DIR "/usr/lib/x86_64-linux-gnu/dri"
#endif

namespace platform
{
    namespace
    {
        // The non-empty entries of a colon-separated list.
        std::vector<std::string> splitList(const std::string& list)
        {
            std::vector<std::string> parts;
            std::istringstream in(list);
            // "/a::/b" gives "/a" and "/b".
            for (std::string part; std::getline(in, part, ':');)
                if (!part.empty())
                    parts.push_back(part);
            return parts;
        }

        // The files of `folder` whose names end with `suffix`, sorted; none for a missing folder.
        void appendFilesEndingWith(const std::string& folder, const std::string& suffix, std::vector<std::string>& files)
        {
            std::vector<std::string> found;
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            {
                const std::string name = entry.path().filename().string();
                // The size check keeps the subtraction from wrapping around; a file named just
                // like the suffix does not count.
                if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                    found.push_back(entry.path().string());
            }
            // Directory order is unspecified, so sorting makes the result repeatable. Just this
            // folder's files are sorted, which keeps the order of the folders.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        }

        bool namesMesa(const std::string& vendorFile)
        {
            // A file that cannot be read gives empty text and so counts as not Mesa.
            std::ifstream in(vendorFile, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return text.find("libEGL_mesa") != std::string::npos;
        }
    }

    std::string mesaDriverFile(const std::vector<std::string>& driverFolders, const std::vector<std::string>& vendorFiles)
    {
        // The empty list needs its own check, because all_of is true for it.
        if (vendorFiles.empty() || !std::all_of(vendorFiles.begin(), vendorFiles.end(), namesMesa))
            return {};
        // Every folder Mesa may search: whichever name it picks there is the same file.
        std::vector<std::string> drivers;
        for (const std::string& folder : driverFolders)
            appendFilesEndingWith(folder, "_dri.so", drivers);
        if (drivers.empty())
            return {};
        struct stat first{};
        if (::stat(drivers.front().c_str(), &first) != 0)
            return {};
        // Device and inode identify a file whatever its name. Two names linked to one file pass; a
        // third name for a different file makes the choice ambiguous and gives an empty result.
        for (const std::string& driver : drivers)
        {
            struct stat other{};
            if (::stat(driver.c_str(), &other) != 0 || other.st_dev != first.st_dev || other.st_ino != first.st_ino)
                return {};
        }
        return drivers.front();
    }

    bool preloadGLDriver()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        return false;
#else
        static const bool opened = [] {
            // With RTLD_DEEPBIND the driver would prefer its own symbols to those of a preloaded
            // library, bypassing its overrides.
            if (!getEnv("LD_PRELOAD").empty())
                return false;
            const std::string glxVendor = getEnv("__GLX_VENDOR_LIBRARY_NAME");
            if (!glxVendor.empty() && glxVendor != "mesa")
                return false;
            std::vector<std::string> folders = splitList(getEnv("LIBGL_DRIVERS_PATH"));
            folders.push_back(NORVA_DRI_DIR);
            // The EGL dispatcher's vendor files: named outright, or the JSON files of its folders.
            std::vector<std::string> vendors = splitList(getEnv("__EGL_VENDOR_LIBRARY_FILENAMES"));
            if (vendors.empty())
            {
                std::vector<std::string> vendorFolders = splitList(getEnv("__EGL_VENDOR_LIBRARY_DIRS"));
                if (vendorFolders.empty())
                    vendorFolders = {"/etc/glvnd/egl_vendor.d", "/usr/share/glvnd/egl_vendor.d"};
                for (const std::string& folder : vendorFolders)
                    appendFilesEndingWith(folder, ".json", vendors);
            }
            const std::string driver = mesaDriverFile(folders, vendors);
            // Open for the process's life, as Mesa keeps it.
            return !driver.empty() && ::dlopen(driver.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND) != nullptr;
        }();
        return opened;
#endif
    }
}
