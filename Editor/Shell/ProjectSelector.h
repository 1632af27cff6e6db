#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Window.h"
#include "Serialization/SProject.h"

struct ImFont;

namespace GX
{
    class StartupScreen;

    // The Editor's first window: the recent projects, opening a project folder,
    // creating a new project. Closing it or "Exit" ends the Editor.
    class ProjectSelector : public Window
    {
    public:
        // Runs the selector to its end; true when no project was chosen (closed,
        // "Exit" or the window failed), false when the engine's paths point at
        // the opened or created project.
        bool start();
        // Draws one frame of the selector (the renderer's interface callback).
        void onUI();

        // Opens a recent entry; 0 when opened, 1 after an error message.
        int openProject(const SProject& project);
        // Picks a folder with the folder dialog and opens it; 0 when opened, -1 otherwise.
        int onOpenProject();
        // Creates the project `name` in `location` and opens it; 0 when done, -1 after an error message.
        int createProject(const std::string& name, const std::string& location);

        // Fills the list from "Projects.bin", normalises its paths and drops entries
        // whose folder is gone (saving the list when any went).
        void loadProjectList();
        // Writes the whole list to "Projects.bin" atomically; a failure is logged
        // and the old file kept.
        void saveProjectList();
        // True when an entry's path equals `path` byte for byte.
        bool findProject(const std::string& path) const;

        // appDataDir() + "/NorvaEngine/Projects.bin", empty without an application-data folder.
        static std::string projectListPath();
        // Every "\\" becomes "/", then every "//" becomes "/" until none is left.
        static std::string normalisePath(std::string path);

        // Writes or refreshes the project's C# solution and project files
        // (path, name); empty: nothing is written.
        static std::function<void(const std::string&, const std::string&)> createSolution;

        SProjectInfo recentProjects;
        ImFont* regularFont = nullptr;
        ImFont* largeFont = nullptr;
        int width = 0;
        int height = 0;
        std::string versionText = "0.0.0.0";
        int entryToRemove = -1;

        // The interface state: page 0 lists projects, page 1 is the new-project form.
        int page = 0;
        std::string projectName;
        std::string projectLocation;
        // One (name, path) pair per recent project, as the list shows them.
        std::vector<std::pair<std::string, std::string>> displayList;

        // Unattended runs: after this many frames (0: never) the selector closes as
        // its close button would.
        int quitAfterFrames = 0;
        // Unattended runs: the project folder opened on the second frame as a click
        // on its entry would (the entry added at the front when missing); empty: none.
        std::string openOnStart;
        // Opens `openOnStart` through its list entry; 0 when opened, else 1 (after the error message).
        int openListedProject(const std::string& folder);
        // False when the window of the last `start` could not be created.
        bool windowStarted = true;
        // Screen and frame state of the current start.
        StartupScreen* startupScreen = nullptr;
        int frameCount = 0;

    private:
        // Makes the folders of an existing project (openProject, onOpenProject).
        static void makeProjectFolders(const std::string& path);
        // Points the engine at the project.
        static void setEnginePaths(const std::string& name, const std::string& path);
        // Moves the entry with `path` to the front or inserts {name, path, "1.0"} there, then saves.
        void rememberProject(const std::string& name, const std::string& path);
        // Drops the display item too and keeps the list's order.
        void removeEntry(int index);
        // The per-frame hand-over: on the second frame shows the window and closes the screen.
        void afterFrame();
    };
}
