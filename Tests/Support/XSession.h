#pragma once

// The real Editor under an X server of its own, driven as a person drives it:
// the pointer and the keys go through the X server (xdotool), pictures come
// from the X server's screen, and the Editor's interface report
// (NORVA_EDITOR_UI_REPORT, GX::UiReport) says where its windows, tree rows and
// marked items are and what is selected.
//
//   testsupport::EditorSession editor;
//   if (!editor.open(NORVA_EDITOR_PROGRAM, sampleFolder))
//       GTEST_SKIP() << editor.error();            // no Xvfb or xdotool here
//   editor.click(editor.ui().item("Hierarchy/Cube").centre());
//   EXPECT_TRUE(editor.waitFor([](const testsupport::UiSnapshot& ui) {
//       return ui.value("selection") == "Cube"; }));
//   NorvaEditorTest::Image shot = editor.screenshot();
//
// A warp alone moves no hover in the X server: every move warps, then moves
// by one pixel and back. Dear ImGui 1.86 has no input queue and the Editor
// runs a few frames a second on llvmpipe, so each press, release and key
// waits for the Editor to draw frames before the next one goes out.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EditorUiHarness.h"
#include "platform/Process.h"

namespace testsupport
{
    // A rectangle on the screen, in pixels.
    struct ScreenRect
    {
        int x = 0, y = 0, width = 0, height = 0;
        bool valid() const { return width > 0 && height > 0; }
        ImVec2 centre() const { return ImVec2(float(x) + float(width) * 0.5f, float(y) + float(height) * 0.5f); }
        bool contains(ImVec2 p) const
        {
            return p.x >= float(x) && p.y >= float(y) && p.x < float(x + width) && p.y < float(y + height);
        }
    };

    // The square reaching `half` pixels from the point on each side.
    inline ScreenRect around(ImVec2 point, int half)
    {
        return ScreenRect{int(point.x) - half, int(point.y) - half, 2 * half, 2 * half};
    }

    // Calls `use` with each pixel of the rectangle that lies on the image, as four floats 0..1.
    template <class Use>
    void eachPixel(const NorvaEditorTest::Image& image, const ScreenRect& rect, Use use)
    {
        for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, int(image.height)); ++y)
            for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, int(image.width)); ++x)
                use(image.at(x, y));
    }

    // The pixels of the rectangle on the image for which `test` (given the pixel as four floats 0..1) holds.
    template <class Test>
    int countPixels(const NorvaEditorTest::Image& image, const ScreenRect& rect, Test test)
    {
        int count = 0;
        eachPixel(image, rect, [&](const ImVec4& c) { count += test(c) ? 1 : 0; });
        return count;
    }

    // One frame of the Editor's interface report, in screen pixels.
    struct UiSnapshot
    {
        long long frame = 0;
        int originX = 0, originY = 0;
        // Dear ImGui windows shown, back to front (popups are "##Popup_...", tooltips "##Tooltip_...").
        std::vector<std::pair<std::string, ScreenRect>> windows;
        std::map<std::string, ScreenRect> items;
        std::map<std::string, std::string> values;

        // The window of that name (invalid when not shown).
        ScreenRect window(const std::string& name) const;
        // Whether a window whose name starts with the prefix is shown.
        bool hasWindowStartingWith(const std::string& prefix) const;
        // The marked item of that name (invalid when not drawn this frame).
        ScreenRect item(const std::string& name) const;
        // The named value (empty when not reported).
        std::string value(const std::string& key) const;
        // Reads a report file; false when it cannot be read or parsed.
        static bool read(const std::string& path, UiSnapshot& into);
    };

    // An X server (Xvfb) of its own on a free display and the programs run on it.
    class XSession
    {
    public:
        XSession(int width = 1600, int height = 1000);
        // Ends the program it started, then the server.
        virtual ~XSession();
        XSession(const XSession&) = delete;
        XSession& operator=(const XSession&) = delete;

        // Why the server or the program could not start, or the last failure.
        const std::string& error() const { return failure; }
        const std::string& display() const { return displayName; }
        int width() const { return screenWidth; }
        int height() const { return screenHeight; }

        // Starts the server; false (with error()) when Xvfb or xdotool is missing or no display was free.
        bool startServer();
        // Starts a window manager (openbox, scripts/install-deps.sh) on the server, which gives new windows the
        // focus and a click the focus, as on a desktop; false when it is not installed or did not start.
        bool startWindowManager();
        bool windowManagerRunning() const;
        // Starts a program on the server's display, its standard output and error collected.
        bool launch(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& environment, const std::string& workingDir);
        // What the program wrote so far.
        std::string output() const;
        // Waits until the program's output holds the text; false after the time-out or when the program ended.
        bool waitForOutput(const std::string& text, std::chrono::seconds timeout);
        bool programRunning() const;
        // Kills the program and returns its exit code.
        int stopProgram();
        // Asks the program to end with SIGTERM, as a desktop's log-out does; its exit code, or -1 when it
        // had not ended within the time-out (it is killed then).
        int terminateProgram(std::chrono::seconds timeout = std::chrono::seconds(60));

        // ---- Pointer and keys through the X server
        // Warps the pointer there, then moves it by one pixel and back so that hover follows.
        void moveTo(ImVec2 at);
        void press(int button = 1);
        void release(int button = 1);
        // Move, press, release (each followed by afterInput()).
        void click(ImVec2 at, int button = 1);
        // Press at `from`, move in `steps` steps to `to`, release there.
        void drag(ImVec2 from, ImVec2 to, int steps = 8);
        // A key or combination in xdotool's names ("ctrl+z", "Return", "Escape").
        void key(const std::string& keys);
        // The same tapped as quickly as the X server takes it (pressed and released within a few ms).
        void tap(const std::string& keys);
        // Types the text one key at a time.
        void type(const std::string& text);
        // Names of the visible top-level windows on the server.
        std::vector<std::string> windowNames() const;
        // The whole screen, row 0 at the top (empty when it could not be read).
        NorvaEditorTest::Image screenshot() const;

    protected:
        // Called after each press, release, key and move: waits so that the program sees them one frame apart.
        virtual void afterInput();
        // Runs xdotool with the arguments on this display; false when it failed.
        bool xdotool(const std::vector<std::string>& args) const;

        std::string failure;

    private:
        struct Program;
        int screenWidth = 0, screenHeight = 0;
        std::string displayName;
        std::unique_ptr<Program> server;
        std::unique_ptr<Program> windowManager;
        std::unique_ptr<Program> program;
    };

    // The real Editor opened on a copy of a project, with an application-data
    // folder and interface report of its own in a temporary folder.
    class EditorSession : public XSession
    {
    public:
        using XSession::XSession;
        ~EditorSession() override;

        // Copies the project folder, starts the server and the Editor on the copy ("NorvaEditor /d") and waits
        // until its main window reported its first frames; false with error() otherwise.
        bool open(const std::string& editorProgram, const std::filesystem::path& projectSource,
                  const std::vector<std::string>& environment = {},
                  std::chrono::seconds timeout = std::chrono::seconds(180));
        // Starts the Editor again on the same project copy (after it ended) and waits as open does.
        bool reopen(std::chrono::seconds timeout = std::chrono::seconds(180));
        // The project copy ("<folder>/Project/") and the session's temporary folder.
        const std::filesystem::path& projectFolder() const { return project; }
        const std::filesystem::path& folder() const { return root; }

        // The latest interface report.
        UiSnapshot ui() const;
        // Waits until the Editor reported `frames` more frames, or drew and rests again (it then waits for
        // input); the report of the last one.
        UiSnapshot waitFrames(int frames = 2) const;
        // Waits until the report satisfies the test (checked each frame); false after the time-out.
        bool waitFor(const std::function<bool(const UiSnapshot&)>& test,
                     std::chrono::seconds timeout = std::chrono::seconds(30)) const;
        // Opens "menu" > ... > "item" along the path of menu labels, clicking each once it is shown; false when one
        // did not show.
        bool choose(const std::vector<std::string>& menuPath);
        // The list a combo opened (Dear ImGui's "##Combo..." window) once it shows; invalid when none showed.
        ScreenRect comboList() const;
        // Ctrl held around a click there (a drag field then opens for typing).
        void ctrlClick(ImVec2 at);
        // Gives the Editor's main window that size (where it stands) and waits until its interface was laid out
        // for it; false when it did not follow.
        bool resize(int width, int height);
        // Saves a screenshot beside the session's folder's parent as <name>.png (for a person to look at) and returns it.
        NorvaEditorTest::Image screenshotNamed(const std::string& name) const;
        // Opens a small window of another program (xmessage, x11-utils) at the screen's top left and gives it the
        // focus; false when it could not.
        bool focusAway();
        // Gives the focus back to the Editor's window (as a window manager does on a click).
        bool focusEditor();
        // Set while the Editor's own frames stop (a modal file dialog or folder picker runs frames of its own, a
        // build blocks them): input then waits half a second instead of for reported frames.
        bool framesBlocked = false;

    protected:
        void afterInput() override;

    private:
        // Launches the Editor on the project copy and waits for its first reported frames.
        bool launchEditor(std::chrono::seconds timeout);

        std::filesystem::path root;
        std::filesystem::path project;
        std::string reportFile;
        std::string programPath;
        std::vector<std::string> launchEnvironment;
        // The other program of focusAway.
        std::unique_ptr<platform::Process> other;
    };
}
