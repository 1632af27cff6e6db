#pragma once

#include <functional>
#include <string>
#include <vector>

namespace GX
{
    class Cubemap;
    class DialogProgress;
    class Material;
    class ProjectLinks;
    class SMaterial;
    class Texture;

    // Builds the open project into a stand-alone game folder: the Player under
    // the project's name with its shader compiler, the Mono runtime's
    // configuration and libraries, "BuiltinResources.resources" and
    // "Assets.resources", the ".sh" shader sources under "Shaders/", the script
    // assemblies and "Settings/Engine.settings". Runs on the main thread inside
    // a deferred action and blocks the Editor; progress goes to native windows.
    class BuildSystemWin64
    {
    public:
        // Target platforms; the class keeps its historic name.
        enum class Platform : int
        {
            LinuxX64 = 0,
        };
        // The names the build dialog lists, by platform index.
        static const std::vector<std::string>& platformNames();

        // The two-line window of the resource collection (not owned).
        DialogProgress* progressDialog = nullptr;

        // Collects the files the build list's scenes need (full paths, each
        // once); what only the collection loaded is unloaded after each scene.
        // An unreadable scene, prefab or terrain file is logged with its path
        // and sets `failed`; the build is then not to be run.
        std::vector<std::string> prepareResources();
        // Reads one scene or prefab (typeName "Scene" or "Prefab") below the
        // assets folder and adds what it refers to. Each prefab is read once
        // per collection. Throws std::runtime_error naming the file when it
        // cannot be read.
        void collectSceneResources(const std::string& scenePath, std::vector<std::string>& resources,
                                   const std::string& typeName);
        // Whether the last prepareResources met a file it could not read.
        bool failed = false;

        // What stops a build of the project's scene list before it starts, as a
        // sentence saying what to do: an empty list, no startup scene, or one
        // the list does not hold. Empty when the list can be built.
        static std::string sceneListProblem();

        // Builds into outputFolder (with "/" separators and a trailing "/",
        // existing). A scene list that cannot be built (sceneListProblem) stops
        // it before anything is written. Each failed step is logged as an error
        // naming the step and path and ends the build with the progress window
        // hidden; true when the build got to "Building done!".
        static bool build(Platform platform, std::string projectName, std::string outputFolder,
                          std::vector<std::string> resources);

        // Writes the files into the zip archive (added to an existing one),
        // each named by its path below the built-in, assets or library folder
        // (the first that holds it), UTF-8 and flagged so. Files outside those
        // folders and names already in the archive are skipped (the former
        // with a warning), and so is a file of the assets or library folder
        // reached through a link that leads outside the project (one warning
        // per link); a link that leads inside packs its target's bytes.
        // Entries are deflated side by side. False, with the reason logged as
        // an error and no archive left, when the archive cannot be opened or
        // written.
        static bool packFiles(const std::vector<std::string>& files, const std::string& archivePath);
        // The same with the links' rule of a whole build (each link left out is told once per build).
        static bool packFiles(const std::vector<std::string>& files, const std::string& archivePath,
                              ProjectLinks& links);
        // The build's warning for a link left out (its path and what it names).
        static void warnLinkLeftOut(const std::string& link, const std::string& target);

        // The entry name of a file: its path below the first of the built-in,
        // assets and library folders that holds it (both sides normalised,
        // compared component by component); false when none holds it.
        static bool entryName(const std::string& file, std::string& name);
        // The path of `file` below `folder` ("/" separators), both made absolute
        // and normal and compared component by component; false when it is not below it.
        static bool relativeBelow(const std::string& file, const std::string& folder, std::string& relative);

        // ---- The collection's rules
        // Appends the path unless an equal string is already listed.
        static void addResourcePath(const std::string& path, std::vector<std::string>& resources);
        // A loaded texture that is not persistent adds its cache file.
        static void addTextureResource(Texture* texture, std::vector<std::string>& resources);
        // A material adds its file, its textures' caches and its cube maps with their faces' caches.
        static void addMaterialResources(Material* material, std::vector<std::string>& resources);
        // The textures and cube maps of a material record, loaded from the assets folder.
        static void addMaterialRecordResources(const SMaterial& material, const std::string& assetsFolder,
                                               std::vector<std::string>& resources);

        // The folder the Player, "shadercRelease", "NorvaEngine.dll" and "Mono/"
        // are copied from (the Editor's folder unless set).
        static std::string editorFolder;
        // The console's entry (text, type 0 information, 1 warning, 2 error);
        // unset: MainWindow::consoleLog, else the engine log.
        static std::function<void(const std::string&, int)> consoleLog;
        // The window of the build itself, made with the title "Building project" by the first build.
        static DialogProgress* buildProgress();

    private:
        // A prefab's resources, once per collection.
        void collectPrefab(const std::string& path, std::vector<std::string>& resources);
        void collectTerrain(const std::string& path, std::vector<std::string>& resources);
        // Prefabs read during the current collection.
        std::vector<std::string> prefabsSeen;
    };
}
