#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace GX
{
    // Links below the project's folders, for what leaves the project (resource
    // archives, the built game, packages): a link is followed only when the
    // system resolves it to a place inside the project (its root, assets or
    // library folder, each as resolved), so that no file from elsewhere on the
    // machine goes with it. Each link left out is told once.
    class ProjectLinks
    {
    public:
        // The engine's project folders; `leftOut` hears each link left out once (its path, and what it names).
        explicit ProjectLinks(std::function<void(const std::string& link, const std::string& target)> leftOut);

        // True when the system resolves `path` (links and all) to a place inside the project.
        bool leadsInside(const std::string& path) const;
        // True when no link on the way from `folder` down to `file` (below it, the file itself included)
        // leads outside the project; else the first such link is told (once) and false returned.
        bool reachable(const std::string& file, const std::string& folder);
        // Every file below `folder` ("/"-terminated), in the order the folders list them, each folder's files
        // and folders as they come; links are followed only into the project (the others told) and a folder
        // already on the way down is not entered again.
        void listFiles(const std::string& folder, const std::function<void(const std::string& file)>& use);

    private:
        // Tells the link once; false, for the callers to leave it out.
        bool leaveOut(const std::string& link);
        void walk(const std::string& folder, const std::function<void(const std::string&)>& use,
                  std::vector<std::pair<std::uint64_t, std::uint64_t>>& way);

        std::vector<std::string> roots;  // resolved, without a trailing "/"
        std::set<std::string> told;
        std::function<void(const std::string&, const std::string&)> leftOut;
    };
}
