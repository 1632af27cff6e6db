#pragma once

#include <functional>
#include <string>

namespace GX
{
    class BuildSystemWin64;

    // The "Build project" window: the target platform, the project's list of
    // scenes in the build (assets tree scenes dropped on it, "Remove" in a
    // row's context menu), the startup scene, and the "Build" button that
    // asks for the output folder and queues the build. The list and the
    // startup scene are saved with the project settings at every change.
    class DialogProjectBuild
    {
    public:
        bool visible = false;
        int selectedScene = -1;
        int targetPlatform = 0;
        BuildSystemWin64* buildSystem = nullptr;
        // Opens the project settings window.
        std::function<void()> openProjectSettings;
        // Why the last "Build" was refused (shown in red under the buttons until the list or the startup
        // scene changes or a build starts); empty when none was.
        std::string refusal;

        // Draws the window for this frame (320 x 375, not resizable) and reacts to the input.
        void update();
        // The "Build" button: refuses a scene list that cannot be built (refusal, logged), else asks for a
        // folder, makes it with its parents and queues the build.
        void chooseFolderAndBuild();
        // Queues the collection and the build into the folder (after the frame's interface).
        void queueBuild(const std::string& folder);
        // A chosen folder with "/" separators and one trailing "/".
        static std::string outputFolderOf(std::string chosen);

    private:
        // Saves the project settings after a change of the list or the startup scene.
        void saveSettings();
    };
}
