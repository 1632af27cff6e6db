/*
 * Builds a playable game folder from the open project and routes build messages to a console. The
 * build runs in a fixed order: check the scenes and arguments, compile the scripts, copy the
 * player and Mono, pack two archives, then copy shaders, assemblies and settings. Files are first
 * sorted by extension, which decides whether they go into an archive, are copied as plain files or
 * are left out. The helpers return an error text that is empty on success, and the first failure
 * ends the build, leaving what was already written in the output folder.
 */
#include "Build/BuildSystemWin64.h"

#include "Build/BuildLog.h"
#include "Build/DialogProgress.h"
#include "Build/ProjectLinks.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "Scripting/APIManager.h"
#include "Shell/MainWindow.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace GX
{
    // When empty, the folder of the running executable is used. File names are appended directly,
    // so a value set here has to end in "/".
    std::string BuildSystemWin64::editorFolder;
    // First choice of buildLog when set; it receives the line type as a number.
    std::function<void(const std::string&, int)> BuildSystemWin64::consoleLog;

    void buildLog(const std::string& text, BuildLogType type)
    {
        // Both console callbacks take a plain int, so the numbers of BuildLogType are part of
        // their contract: 0, 1 and 2 for info, warning and error.
        const int console = int(type);
        // Exactly one of the three receives the line. The window's singleton is tested before its
        // callback, so logging also works with no main window.
        if (BuildSystemWin64::consoleLog)
            BuildSystemWin64::consoleLog(text, console);
        else if (MainWindow::singleton && MainWindow::singleton->consoleLog)
            MainWindow::singleton->consoleLog(text, console);
        else
            Debug::log(text, type == BuildLogType::Error ? Debug::Error
                             : type == BuildLogType::Warning ? Debug::Warning
                                                             : Debug::Info,
                       true);
    }

    namespace
    {
        // The programs copied beside the game (source in the Editor's folder, destination name).
        struct CopyEntry
        {
            // Path below the Editor's folder, and also the name in the output when named is false.
            std::string source;
            bool named;  // the destination is the project's name
        };
        // For a project called "Maze", Player is written as "Maze", while shadercRelease keeps its
        // name.
        const CopyEntry playerFiles[] = {{"Player", true}, {"shadercRelease", false}};

        // Extensions the archives leave out: the engine's kinds that reach the
        // game only through the resource collection, and the build's own.
        const std::vector<std::string>& excludedExtensions()
        {
            // Built at the first call and kept, so later changes to the engine's extension lists
            // have no effect here.
            static const std::vector<std::string> list = [] {
                std::vector<std::string> all;
                for (const std::vector<std::string>* kind :
                     {&videoFileExtensions, &imageFileExtensions, &audioFileExtensions, &modelFileExtensions})
                    all.insert(all.end(), kind->begin(), kind->end());
                // Written without a dot, as IO::getFileExtension returns them. "sh" and "dll" must
                // stay in this list: Classified::add looks for them only among the excluded ones
                // and would pack them otherwise.
                for (const char* own : {"cs", "scene", "material", "cubemap", "sh", "dll"})
                    all.push_back(own);
                return all;
            }();
            return list;
        }

        // An exact comparison, so the case of the extension matters.
        bool excluded(const std::string& extension)
        {
            const std::vector<std::string>& list = excludedExtensions();
            return std::find(list.begin(), list.end(), extension) != list.end();
        }

        // The files a data folder gives the game: to the pack, the shader sources and the assemblies.
        struct Classified
        {
            // Full paths in the order they were found. Each file lands in one list at most.
            std::vector<std::string> pack, shaders, assemblies;
            void add(const std::string& file)
            {
                const std::string extension = IO::getFileExtension(file);
                // Anything unknown is packed. Of the excluded kinds, "sh" and "dll" get lists of
                // their own and the rest is dropped: a ".cs" file goes nowhere, since its code
                // arrives in the compiled assembly.
                if (!excluded(extension))
                    pack.push_back(file);
                else if (extension == "sh")
                    shaders.push_back(file);
                else if (extension == "dll")
                    assemblies.push_back(file);
            }
        };

        // Every file of the engine's built-in folder (in the walk's order), its links followed.
        void classifyBuiltin(const std::string& folder, Classified& files)
        {
            // A missing folder simply adds nothing and is no error.
            if (!IO::dirExists(folder))
                return;
            IO::listFiles(folder, true, nullptr, [&](std::string path, std::string name) {
                files.add(path + name);
                return true;
            });
        }

        // Every file of a project folder (in the walk's order), its links followed only into the project.
        void classifyProject(const std::string& folder, ProjectLinks& links, Classified& files)
        {
            if (IO::dirExists(folder))
                links.listFiles(folder, [&](const std::string& file) { files.add(file); });
        }

        // Copies a file over any existing one, keeping its mode bits; the error text, empty on success.
        std::string copyFile(const std::string& from, const std::string& to)
        {
            std::error_code ec;
            // Follows links, so a link to a file is copied as that file's contents. An unreadable
            // path is reported as missing too.
            if (!fs::is_regular_file(from, ec))
                return "\"" + from + "\" is missing";
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
            if (ec)
                return "\"" + from + "\" cannot be copied to \"" + to + "\": " + ec.message();
            return {};
        }

        // Copies a folder recursively; links are copied as links (replacing
        // what stood there), files over existing ones. The error text, empty on success.
        std::string copyTree(const fs::path& from, const fs::path& to)
        {
            // The overloads taking an error_code do not throw, so each failure can be returned as
            // text.
            std::error_code ec;
            if (!fs::is_directory(from, ec))
                return "\"" + from.string() + "\" is missing";
            // An existing folder is no error, so building again into the same output works.
            fs::create_directories(to, ec);
            if (ec)
                return "\"" + to.string() + "\" cannot be created: " + ec.message();
            // On an error the iterator becomes the end and ec stays set. The loop then finishes as
            // if the folder were done, and the test after it tells the two cases apart.
            for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
            {
                const fs::path target = to / it->path().filename();
                // Looks at the entry itself and not at what it points to. A link to a folder is
                // therefore copied as a link, and a link back to a parent cannot cause endless
                // recursion.
                const fs::file_status status = it->symlink_status(ec);
                if (ec)
                    break;
                if (fs::is_symlink(status))
                {
                    // The stored target is taken as it is, so a relative link such as "liba.so" to
                    // "liba.so.1" points to the copy beside it in the output.
                    const fs::path link = fs::read_symlink(it->path(), ec);
                    if (ec)
                        break;
                    std::error_code ignored;
                    // create_symlink fails on a name that is taken, so an earlier build's link or
                    // file goes first. The link test also finds dangling links. A real folder is
                    // not removed; the creation below then reports it.
                    if (fs::is_symlink(fs::symlink_status(target, ignored)) || fs::is_regular_file(target, ignored))
                        fs::remove(target, ignored);
                    fs::create_symlink(link, target, ec);
                    if (ec)
                        return "\"" + target.string() + "\" cannot be made: " + ec.message();
                }
                else if (fs::is_directory(status))
                {
                    // The subfolder's text already names the path that failed, so it is passed up
                    // unchanged.
                    const std::string error = copyTree(it->path(), target);
                    if (!error.empty())
                        return error;
                }
                else
                {
                    fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
                    if (ec)
                        return "\"" + it->path().string() + "\" cannot be copied to \"" + target.string() +
                               "\": " + ec.message();
                }
            }
            // Reached by a break or a failed iterator, so the message names the folder that was
            // being read.
            if (ec)
                return "\"" + from.string() + "\" cannot be read: " + ec.message();
            return {};
        }

        // Makes the folder with its parents; the error text, empty on success.
        std::string makeFolder(const std::string& folder)
        {
            std::error_code ec;
            fs::create_directories(folder, ec);
            // create_directories returns false for a folder that already exists, so its result is
            // not used; the folder itself is checked instead.
            if (ec || !fs::is_directory(folder))
                return "\"" + folder + "\" cannot be created" + (ec ? ": " + ec.message() : std::string());
            return {};
        }

        // Removes an archive of an earlier build; the error text, empty on success.
        std::string removeArchive(const std::string& path)
        {
            std::error_code ec;
            // A path that does not exist is not a regular file, so a first build passes without an
            // error. Only a failed removal gives a text.
            if (fs::is_regular_file(path, ec) && !fs::remove(path, ec))
                return "\"" + path + "\" cannot be replaced: " + ec.message();
            return {};
        }
    }

    const std::vector<std::string>& BuildSystemWin64::platformNames()
    {
        static const std::vector<std::string> names = {"Linux x64"};
        return names;
    }

    // The window is made on first use and shared by later builds; nothing here deletes it.
    DialogProgress* BuildSystemWin64::buildProgress()
    {
        static DialogProgress* dialog = nullptr;
        if (!dialog)
        {
            dialog = new DialogProgress();
            dialog->setTitle("Building project");
        }
        return dialog;
    }

    // Returns what is wrong with the build list as a text for the user, or an empty string. The
    // checks go from general to specific, so an empty list is reported before a missing startup
    // scene.
    std::string BuildSystemWin64::sceneListProblem()
    {
        const ProjectSettings& settings = ProjectSettings::global();
        const std::string where = " in File > Build Project";
        if (settings.scenesInBuild.empty())
            return "No scenes in the build: drop a scene from the Asset Browser onto \"Scenes in build\"" + where +
                   " and choose it as the \"Startup scene\"";
        if (settings.startupScene.empty())
            return "No startup scene: choose the scene the game starts with as the \"Startup scene\"" + where;
        const auto& scenes = settings.scenesInBuild;
        // Names must match exactly as stored, letter case included.
        if (std::find(scenes.begin(), scenes.end(), settings.startupScene) == scenes.end())
            return "The startup scene \"" + settings.startupScene +
                   "\" is not in the build: drop it onto \"Scenes in build\" or choose another \"Startup scene\"" +
                   where;
        return {};
    }

    // Returns true only when every step succeeded. The name, folder and resources are taken by
    // value, so normalizing the folder here does not touch the caller's string.
    bool BuildSystemWin64::build(Platform platform, std::string projectName, std::string outputFolder,
                                 std::vector<std::string> resources)
    {
        // Before the progress window and any file: a game without its first scene would only log that it is missing.
        const std::string problem = sceneListProblem();
        if (!problem.empty())
        {
            // Logged directly and not through fail, because the progress window has not been
            // opened yet.
            buildLog("Build failed (Starting): " + problem, BuildLogType::Error);
            return false;
        }
        DialogProgress& dialog = *buildProgress();
        dialog.show();
        // Sets the text together with the fraction. The fractions are fixed marks for each step,
        // not measured progress.
        auto step = [&dialog](const std::string& text, float fraction) {
            dialog.setText(text);
            dialog.setProgress(fraction);
        };
        // Always returns false, so a step can log, hide the window and leave the build in a single
        // return statement.
        auto fail = [&dialog](const std::string& stepName, const std::string& reason) {
            buildLog("Build failed (" + stepName + "): " + reason, BuildLogType::Error);
            dialog.hide();
            return false;
        };

        const Engine& engine = *Engine::getSingleton();
        const std::string editor = editorFolder.empty() ? IO::getExecutableDir() : editorFolder;
        outputFolder = IO::replaceSlashes(outputFolder);
        // All output paths are made by appending to this folder. An empty one stays empty, since
        // adding "/" would turn it into the file system's root; it is refused below.
        if (!outputFolder.empty() && outputFolder.back() != '/')
            outputFolder += "/";
        if (platform != Platform::LinuxX64)
            return fail("Starting", "the platform " + std::to_string(int(platform)) + " is not supported");
        // The name becomes the file name of the player. A slash would place it in another folder,
        // and "." and ".." name folders.
        if (projectName.empty() || projectName.find('/') != std::string::npos || projectName == "." ||
            projectName == "..")
            return fail("Starting", "the project name \"" + projectName + "\" cannot name the game");
        // The output folder is not created, so a mistyped path ends the build before the scripts
        // are compiled.
        if (outputFolder.empty() || !IO::dirExists(outputFolder))
            return fail("Starting", "the output folder \"" + outputFolder + "\" does not exist");

        // 2. Scripts in the Release configuration.
        step("Compiling scripts...", 0.25f);
        // With the game's scripts open they are saved, closed and reopened around
        // the compile; without (a project whose assembly never opened) there is
        // nothing to reopen.
        if (APIManager::libraryOpen)
            APIManager::rebuildLibrary(APIManager::CompileConfiguration::Release);
        else
            APIManager::compileLibrary(APIManager::CompileConfiguration::Release);
        const std::string assembly = engine.rootPath + "Project/bin/Release/MainAssembly.dll";
        // Checked before the file, because an assembly left by an earlier build would make the
        // existence test pass after a failed compile.
        if (!APIManager::lastCompileSucceeded)
            return fail("Compiling scripts", "the C# compilation failed; see its messages");
        if (!IO::fileExists(assembly))
            return fail("Compiling scripts", "\"" + assembly + "\" was not written");

        // 3. The Player under the game's name, and the shader compiler it needs.
        step("Copying player...", 0.45f);
        // Sources lie directly in the Editor's folder, and the copies directly in the output
        // folder.
        for (const CopyEntry& entry : playerFiles)
        {
            const std::string error =
                copyFile(editor + entry.source, outputFolder + (entry.named ? projectName : entry.source));
            if (!error.empty())
                return fail("Copying player", error);
        }

        // 4. Mono's configuration and libraries (links stay links).
        step("Copying mono...", 0.5f);
        for (const char* part : {"etc", "lib"})
        {
            const std::string error = copyTree(editor + "Mono/" + part, outputFolder + "Mono/" + part);
            if (!error.empty())
                return fail("Copying mono", error);
        }

        // 5-6. The built-in resources.
        step("Packing assets...", 0.7f);
        // One object serves the project walk and both archives, so all of them report left-out
        // links through the same callback.
        ProjectLinks links(warnLinkLeftOut);
        Classified builtin;
        classifyBuiltin(engine.builtinResourcesPath, builtin);
        const std::string builtinArchive = outputFolder + "BuiltinResources.resources";
        // The earlier archive is gone before packing starts, so one still found after a failed
        // packFiles call does not come from an earlier build.
        std::string error = removeArchive(builtinArchive);
        if (!error.empty())
            return fail("Packing assets", error);
        if (!packFiles(builtin.pack, builtinArchive, links))
            return fail("Packing assets", "\"" + builtinArchive + "\" was not written");
        dialog.setProgress(0.8f);

        // 7-10. The assets, the build list's scenes and the collected resources.
        Classified project;
        classifyProject(engine.assetsPath, links, project);
        // A reference, so the scenes and resources added below join the files already sorted for
        // the archive.
        std::vector<std::string>& pack = project.pack;
        // Classified drops every ".scene" file, so this list is the only way scenes get in from
        // the project: one that is not on it stays out of the game.
        for (const std::string& scene : ProjectSettings::global().scenesInBuild)
        {
            const std::string path = engine.assetsPath + scene;
            if (IO::fileExists(path))
                pack.push_back(path);
        }
        // Images, audio, video and models were dropped by extension as well; those the caller
        // collected are added here. The paths are used as given, without assetsPath in front.
        for (const std::string& path : resources)
            if (IO::fileExists(path))
                pack.push_back(path);
        const std::string assetsArchive = outputFolder + "Assets.resources";
        error = removeArchive(assetsArchive);
        if (!error.empty())
            return fail("Packing assets", error);
        if (!packFiles(pack, assetsArchive, links))
            return fail("Packing assets", "\"" + assetsArchive + "\" was not written");
        std::vector<std::string> shaders = std::move(builtin.shaders);
        // The project's shaders come after the built-in ones, and copyFile overwrites. A "lit.sh"
        // at the top of the assets therefore replaces the built-in "Shaders/lit.sh" in the output.
        shaders.insert(shaders.end(), project.shaders.begin(), project.shaders.end());

        // 11. Shader sources as plain files below "Shaders/", their folders kept.
        const std::string shaderFolder = outputFolder + "Shaders/";
        error = makeFolder(shaderFolder);
        if (!error.empty())
            return fail("Copying shaders", error);
        for (const std::string& shader : shaders)
        {
            std::string relative;
            // The first folder that contains the shader decides its place. The built-in "Shaders/"
            // has to be tried before the built-in root, or "Shaders/lit.sh" would end up as
            // "Shaders/Shaders/lit.sh". A shader below none of the three is passed over.
            if (!relativeBelow(shader, engine.builtinResourcesPath + "Shaders/", relative) &&
                !relativeBelow(shader, engine.assetsPath, relative) &&
                !relativeBelow(shader, engine.builtinResourcesPath, relative))
                continue;
            const std::string target = shaderFolder + relative;
            // The target's own subfolder has to exist first, as copyFile makes no folders.
            error = makeFolder(IO::getFilePath(target));
            if (error.empty())
                error = copyFile(shader, target);
            if (!error.empty())
                return fail("Copying shaders", error);
        }

        // 12. The game's and the engine's assemblies, and the project's own libraries.
        step("Copying C# assemblies...", 0.95f);
        // The project's code comes from the Release folder compiled above, the engine's assembly
        // from the Editor's folder.
        error = copyFile(assembly, outputFolder + "MainAssembly.dll");
        if (error.empty())
            error = copyFile(editor + "NorvaEngine.dll", outputFolder + "NorvaEngine.dll");
        if (!error.empty())
            return fail("Copying C# assemblies", error);
        for (const std::string& library : project.assemblies)
        {
            // Only the file name is kept, so libraries from subfolders land beside the player.
            error = copyFile(library, outputFolder + IO::getFileName(library));
            if (!error.empty())
                return fail("Copying C# assemblies", error);
        }

        // 13. The project settings.
        step("Copying settings...", 1.0f);
        // The settings keep their own subfolder and file name in the output.
        error = makeFolder(outputFolder + "Settings/");
        if (error.empty())
            error = copyFile(engine.settingsPath + ProjectSettings::fileName,
                             outputFolder + "Settings/" + ProjectSettings::fileName);
        if (!error.empty())
            return fail("Copying settings", error);

        // 14.
        dialog.hide();
        // Reached only after every step has passed, as each failure returned earlier with its own
        // message.
        buildLog("Building done!", BuildLogType::Info);
        return true;
    }
}
