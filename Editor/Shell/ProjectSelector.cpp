#include "Shell/ProjectSelector.h"

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <stdexcept>

#include <platform/FileDialog.h>
#include <platform/MessageBox.h>
#include <platform/System.h>

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Serialization/BinarySerializer.h"

namespace GX
{
    std::function<void(const std::string&, const std::string&)> ProjectSelector::createSolution;

    namespace
    {
        constexpr const char* listTypeName = "Project List";

        void showError(const std::string& text)
        {
            platform::askMessageBox(
                {"Error", text, platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Error, nullptr});
        }

        void replaceAll(std::string& text, const std::string& from, const std::string& to)
        {
            for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        }

        // Collapses "//" to "/" until none is left (paths of 2 characters or more).
        std::string collapseSlashes(std::string path)
        {
            while (path.size() >= 2 && path.find("//") != std::string::npos)
                replaceAll(path, "//", "/");
            return path;
        }

        // A folder path with "/" separators and a trailing "/".
        std::string folderPath(std::string path)
        {
            replaceAll(path, "\\", "/");
            if (path.empty() || path.back() != '/')
                path += '/';
            return path;
        }
    }

    std::string ProjectSelector::projectListPath()
    {
        std::string folder = platform::appDataDir();
        if (folder.empty())
            return std::string();
        replaceAll(folder, "\\", "/");
        return folder + "/NorvaEngine/Projects.bin";
    }

    std::string ProjectSelector::normalisePath(std::string path)
    {
        replaceAll(path, "\\", "/");
        return collapseSlashes(std::move(path));
    }

    void ProjectSelector::loadProjectList()
    {
        recentProjects.projects.clear();
        const std::string file = projectListPath();
        if (file.empty() || !IO::fileExists(file))
            return;
        try
        {
            BinarySerializer::loadFile(file, recentProjects, listTypeName);
        }
        catch (const std::exception& e)
        {
            const std::string line = std::string("Couldn't load projects list: ") + e.what();
            Debug::logError(line, true);
            if (!Debug::mirrorToStandardError)
                std::fprintf(stderr, "%s\n", line.c_str());
        }

        std::vector<SProject>& list = recentProjects.projects;
        for (SProject& entry : list)
            entry.path = collapseSlashes(entry.path);

        std::vector<std::string> gone;
        for (const SProject& entry : list)
            if (!IO::dirExists(entry.path))
                gone.push_back(entry.path);
        if (gone.empty())
            return;
        std::erase_if(list, [&](const SProject& entry) {
            return std::find(gone.begin(), gone.end(), entry.path) != gone.end();
        });
        saveProjectList();
    }

    void ProjectSelector::saveProjectList()
    {
        const std::string file = projectListPath();
        if (file.empty())
        {
            Debug::logError("Couldn't save projects list: no application data folder", true);
            return;
        }
        // The application-data folder itself may be missing on a fresh system. When it cannot be made (a file
        // in its place, a read-only parent) the save below fails with its own message.
        try
        {
            IO::createDir(file.substr(0, file.size() - std::string("Projects.bin").size()), true);
        }
        catch (const std::filesystem::filesystem_error&)
        {
        }
        std::string error;
        if (!BinarySerializer::saveFile(file, recentProjects, listTypeName, &error))
            Debug::logError("Couldn't save projects list: " + error, true);
    }

    bool ProjectSelector::findProject(const std::string& path) const
    {
        for (const SProject& entry : recentProjects.projects)
            if (entry.path == path)
                return true;
        return false;
    }

    void ProjectSelector::makeProjectFolders(const std::string& path)
    {
        for (const char* folder : {"Temp/", "Settings/", "Project/", "Library/"})
            IO::createDir(path + folder, false);
    }

    void ProjectSelector::setEnginePaths(const std::string& name, const std::string& path)
    {
        Engine* engine = Engine::getSingleton();
        engine->projectName = name;
        engine->rootPath = path;
        engine->setAssetsPath(path + "Assets/");
        engine->setLibraryPath(path + "Library/");
        engine->settingsPath = path + "Settings/";
        engine->scriptsPath = path + "Project/bin/Debug/";
        engine->setBuiltinResourcesPath(IO::getExecutableDir() + "BuiltinResources/");
    }

    void ProjectSelector::rememberProject(const std::string& name, const std::string& path)
    {
        std::vector<SProject>& list = recentProjects.projects;
        auto found = std::find_if(list.begin(), list.end(), [&](const SProject& e) { return e.path == path; });
        SProject entry;
        if (found != list.end())
        {
            entry = *found;
            list.erase(found);
        }
        else
        {
            entry.name = name;
            entry.path = path;
            entry.projectVersion = "1.0";
        }
        list.insert(list.begin(), entry);
        saveProjectList();
    }

    int ProjectSelector::openProject(const SProject& project)
    {
        if (!IO::dirExists(project.path))
        {
            showError("Error opening project. Project does not exist!");
            return 1;
        }
        if (!IO::dirExists(project.path + "Assets/"))
        {
            showError("Error opening project. Assets folder not found!");
            return 1;
        }
        // The entry may be an element of the list that rememberProject reorders.
        const SProject chosen = project;
        makeProjectFolders(chosen.path);
        setEnginePaths(chosen.name, chosen.path);
        if (createSolution)
            createSolution(chosen.path, chosen.name);
        rememberProject(chosen.name, chosen.path);
        return 0;
    }

    int ProjectSelector::openListedProject(const std::string& folder)
    {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
        const std::string path =
            folderPath(normalisePath(error ? folder : absolute.lexically_normal().generic_string()));
        SProject entry;
        entry.name = platform::displayNameOf(path);
        entry.path = path;
        entry.projectVersion = "1.0";
        // A folder that is gone gets its message without joining the list.
        if (!IO::dirExists(path))
            return openProject(entry);
        if (!findProject(path))
        {
            recentProjects.projects.insert(recentProjects.projects.begin(), entry);
            displayList.insert(displayList.begin(), {entry.name, entry.path});
            saveProjectList();
        }
        for (const SProject& project : recentProjects.projects)
            if (project.path == path)
                return openProject(project);
        return 1;
    }

    int ProjectSelector::onOpenProject()
    {
        platform::FileDialogRequest request;
        request.kind = platform::FileDialogKind::Folder;
        request.title = "Open Project";
        const platform::FileDialogResult choice = platform::showFileDialog(request);
        if (!choice.chosen)
            return -1;
        const std::string path = folderPath(choice.path);
        if (!IO::dirExists(path + "Assets/"))
        {
            showError("Error opening project. Assets folder not found!");
            return -1;
        }
        const std::string name = choice.displayName.empty() ? platform::displayNameOf(path) : choice.displayName;
        makeProjectFolders(path);
        setEnginePaths(name, path);
        if (createSolution)
            createSolution(path, name);
        rememberProject(name, path);
        return 0;
    }

    int ProjectSelector::createProject(const std::string& name, const std::string& location)
    {
        const std::string path = normalisePath(location + "/" + name + "/");
        static const char* const folders[] = {"", "Assets/", "Temp/", "Settings/", "Project/", "Library/"};
        bool valid = !name.empty() && !path.empty();
        for (const char* folder : folders)
            valid = valid && !IO::dirExists(path + folder);
        // A name that climbs out of the location or names a nested folder is refused too.
        valid = valid && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
        if (!valid)
        {
            showError("Error creating project. Project name or path is not valid!");
            return -1;
        }
        for (const char* folder : folders)
            IO::createDir(path + folder, false);
        if (!IO::dirExists(path) || !IO::dirExists(path + "Assets/") || !IO::dirExists(path + "Temp/"))
        {
            showError("Error creating project. Create directories failed!");
            return -1;
        }
        rememberProject(name, path);
        setEnginePaths(name, path);
        if (createSolution)
            createSolution(path, name);
        return 0;
    }

    void ProjectSelector::removeEntry(int index)
    {
        std::vector<SProject>& list = recentProjects.projects;
        if (index < 0 || index >= int(list.size()))
            return;
        list.erase(list.begin() + index);
        saveProjectList();
        if (index < int(displayList.size()))
            displayList.erase(displayList.begin() + index);
    }
}
