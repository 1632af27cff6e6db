/*
 * Runs a program under its own virtual X server and drives it with synthetic mouse and keyboard
 * input, so a test can work a real window. Server, window manager and program are child processes,
 * each with a thread collecting its output; the server starts on first need and its display name
 * is handed to whatever starts later. EditorSession adds a temporary folder with a copy of the
 * project and a report file, which UiSnapshot parses into rectangles and values that tell the test
 * where to click. Functions that start something return false on failure and leave the reason in
 * failure.
 */
#include "XSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <platform/Process.h>

#include "ProgramFolder.h"

namespace fs = std::filesystem;

namespace testsupport
{
    namespace
    {
        // Whether a program is found on the PATH.
        bool onPath(const std::string& name)
        {
            // Without a PATH variable the two standard folders are searched.
            const char* path = std::getenv("PATH");
            std::stringstream folders(path ? path : "/usr/bin:/bin");
            std::string folder;
            while (std::getline(folders, folder, ':'))
                if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
                    return true;
            return false;
        }

        void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

        // The cast to int cuts towards zero, so half is added away from zero first: 2.5 gives 3
        // and -2.5 gives -3.
        std::string number(float v) { return std::to_string(int(v + (v >= 0 ? 0.5f : -0.5f))); }

        // Reads a quoted name with \" and \\ escapes from the stream.
        bool readQuoted(std::istream& in, std::string& name)
        {
            in >> std::ws;
            if (in.get() != '"')
                return false;
            name.clear();
            // Kept as an int so that EOF stays distinct from every character.
            for (int c = in.get(); c != EOF; c = in.get())
            {
                if (c == '"')
                    return true;
                // The character after a backslash is taken as it stands, so an escaped quote does
                // not end the name.
                if (c == '\\')
                    c = in.get();
                name += char(c);
            }
            // The line ended before the closing quote.
            return false;
        }
    }

    // A running child whose output a thread collects.
    struct XSession::Program
    {
        platform::Process process;
        std::thread reader;
        // Guards output, which the reader thread appends to while the test reads it; mutable
        // because text() is const.
        mutable std::mutex mutex;
        std::string output;
        // Set by the reader when there is no more output to read; atomic because the waiting loops
        // read it without the mutex.
        std::atomic<bool> ended{false};

        // The reader thread keeps this object's address, so the object has to stay in place until
        // stop() has joined the thread. The owners hold it by unique_ptr for that reason.
        bool start(const std::string& program, const std::vector<std::string>& args,
                   const platform::ProcessOptions& options, std::string& error)
        {
            if (!process.start(program, args, options))
            {
                error = process.startError();
                return false;
            }
            reader = std::thread([this] {
                char buffer[4096];
                while (const std::size_t n = process.readBlock(buffer, sizeof buffer))
                {
                    // Locked for the append alone, so text() does not have to wait while the
                    // thread is blocked reading.
                    std::lock_guard<std::mutex> lock(mutex);
                    output.append(buffer, n);
                }
                ended = true;
            });
            return true;
        }

        std::string text() const
        {
            std::lock_guard<std::mutex> lock(mutex);
            return output;
        }

        // The order matters: the reader leaves its loop when the output ends, so joining it before
        // the child is killed could wait for as long as the child runs. The joinable check covers
        // a child that never started and a second call, such as the destructor's after
        // stopProgram().
        int stop()
        {
            if (process.running())
                process.kill();
            const int code = process.wait();
            if (reader.joinable())
                reader.join();
            return code;
        }

        // Destroying a thread that is still joinable would terminate the test program, so the join
        // has to happen here at the latest.
        ~Program() { stop(); }
    };

    // ---- UiSnapshot

    ScreenRect UiSnapshot::window(const std::string& name) const
    {
        // Names can occur more than once; the first in report order wins, and an unknown name
        // gives a default rectangle.
        for (const auto& [windowName, rect] : windows)
            if (windowName == name)
                return rect;
        return {};
    }

    bool UiSnapshot::hasWindowStartingWith(const std::string& prefix) const
    {
        // Searching backwards from position 0 can match at the very start only, which makes this a
        // prefix test.
        for (const auto& entry : windows)
            if (entry.first.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    ScreenRect UiSnapshot::item(const std::string& name) const
    {
        const auto it = items.find(name);
        // A missing item gives a default rectangle; callers tell the cases apart with valid().
        return it == items.end() ? ScreenRect{} : it->second;
    }

    std::string UiSnapshot::value(const std::string& key) const
    {
        // A missing key and an empty value look the same to the caller.
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }

    // Parses the report line by line into a local snapshot and hands it over only when the whole
    // file was readable, so a failed read leaves the caller's snapshot as it was. Lines of an
    // unknown kind are skipped.
    bool UiSnapshot::read(const std::string& path, UiSnapshot& into)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return false;
        UiSnapshot snapshot;
        std::string line;
        bool framed = false;
        while (std::getline(file, line))
        {
            std::istringstream in(line);
            std::string kind;
            in >> kind;
            if (kind == "frame")
                framed = bool(in >> snapshot.frame);
            else if (kind == "origin")
                in >> snapshot.originX >> snapshot.originY;
            else if (kind == "window" || kind == "item")
            {
                std::string name;
                float x = 0, y = 0, w = 0, h = 0;
                if (!readQuoted(in, name) || !(in >> x >> y >> w >> h))
                    return false;
                // Positions in the report are relative to the origin, so the origin line must come
                // before the windows and items it applies to. With origin 100 50, an item at 12.7
                // 8 lands at 112, 58.
                const ScreenRect rect{snapshot.originX + int(x), snapshot.originY + int(y), int(w), int(h)};
                // Windows keep their order and repeated names, while a repeated item name keeps
                // its last rectangle.
                if (kind == "window")
                    snapshot.windows.emplace_back(name, rect);
                else
                    snapshot.items[name] = rect;
            }
            else if (kind == "value")
            {
                std::string key, text;
                in >> key;
                // The value is the rest of the line, so it may contain spaces.
                std::getline(in >> std::ws, text);
                snapshot.values[key] = text;
            }
        }
        // A report without a readable frame number is refused, since the waiting functions count
        // by it.
        if (!framed)
            return false;
        into = std::move(snapshot);
        return true;
    }

    // ---- XSession

    XSession::XSession(int width, int height) : screenWidth(width), screenHeight(height) {}

    XSession::~XSession()
    {
        // Clients go before the server, so none of them loses its display while still running.
        program.reset();
        windowManager.reset();
        server.reset();
    }

    // Starts the server if needed, then openbox, and returns once the window manager has really
    // taken charge. Calling it again while openbox runs does nothing.
    bool XSession::startWindowManager()
    {
        if (windowManagerRunning())
            return true;
        if (!onPath("openbox"))
        {
            failure = "openbox is not installed (scripts/install-deps.sh)";
            return false;
        }
        if (!startServer())
            return false;
        platform::ProcessOptions options;
        // Valid only after startServer(), which chooses the display name.
        options.environment = {"DISPLAY=" + displayName};
        auto started = std::make_unique<Program>();
        if (!started->start("openbox", {"--sm-disable"}, options, failure))
            return false;
        // Running once it owns the screen's window-manager selection.
        for (int wait = 0; wait < 100 && !started->ended; ++wait)
        {
            // Up to 100 tries 100 ms apart, about ten seconds, cut short when openbox ends.
            if (Display* x = XOpenDisplay(displayName.c_str()))
            {
                // By convention the window manager of screen 0 owns the selection WM_S0, so an
                // owner means one is in place.
                const Atom selection = XInternAtom(x, "WM_S0", False);
                const bool owned = XGetSelectionOwner(x, selection) != None;
                XCloseDisplay(x);
                if (owned)
                {
                    windowManager = std::move(started);
                    return true;
                }
            }
            sleepMs(100);
        }
        // Read before started goes out of scope, which also stops the openbox process.
        failure = "openbox did not start:\n" + started->text();
        return false;
    }

    bool XSession::windowManagerRunning() const
    {
        return windowManager && !windowManager->ended && windowManager->process.running();
    }

    bool XSession::startServer()
    {
        // One server serves the whole session, so later launches share its display.
        if (server)
            return true;
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!onPath(tool))
            {
                failure = std::string(tool) + " is not installed (scripts/install-deps.sh)";
                return false;
            }
        // A display number no running server holds. A server that was killed leaves its socket (and perhaps its
        // lock file) behind; a new server takes such a number over.
        const auto held = [](int n) {
            std::ifstream lock("/tmp/.X" + std::to_string(n) + "-lock");
            long pid = 0;
            // Signal 0 delivers nothing and only asks whether the process exists. EPERM means it
            // exists but belongs to another user, so the number counts as held as well.
            return lock && (lock >> pid) && pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
        };
        // Starting from the process id spreads test programs that run side by side: id 1234 gives
        // 434, and the search then covers 434 to 633.
        const int first = 200 + int(getpid() % 500);
        for (int n = first; n < first + 200; ++n)
        {
            if (held(n))
                continue;
            const std::string name = ":" + std::to_string(n);
            auto candidate = std::make_unique<Program>();
            std::string error;
            if (!candidate->start("Xvfb",
                                  {name, "-screen", "0",
                                   std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24",
                                   "-nolisten", "tcp", "-noreset"},
                                  {}, error))
            {
                // A program that cannot be started would fail the same way on every number, so the
                // search ends here.
                failure = error;
                return false;
            }
            // The server is ready once it accepts a connection. If it ends first, or stays silent
            // for about ten seconds, the candidate is destroyed and the next number tried.
            for (int wait = 0; wait < 100 && !candidate->ended; ++wait)
            {
                if (Display* x = XOpenDisplay(name.c_str()))
                {
                    XCloseDisplay(x);
                    // Stored only now, so displayName names a server that has answered.
                    displayName = name;
                    server = std::move(candidate);
                    return true;
                }
                sleepMs(100);
            }
        }
        failure = "no X display could be started";
        return false;
    }

    bool XSession::launch(const std::string& programPath, const std::vector<std::string>& args,
                          const std::vector<std::string>& environment, const std::string& workingDir)
    {
        if (!startServer())
            return false;
        // The previous program is stopped and its output dropped before the next one starts. If
        // that start fails, no program is held and stopProgram() gives -1.
        program.reset();
        platform::ProcessOptions options;
        options.workingDir = workingDir;
        options.environment = environment;
        options.environment.push_back("DISPLAY=" + displayName);
        auto started = std::make_unique<Program>();
        if (!started->start(programPath, args, options, failure))
            return false;
        program = std::move(started);
        return true;
    }

    // Still readable after the program has ended, until the next launch replaces it.
    std::string XSession::output() const { return program ? program->text() : std::string(); }

    // Looks through everything collected since launch, so text printed before the call counts too.
    // A timeout of zero returns false without looking.
    bool XSession::waitForOutput(const std::string& text, std::chrono::seconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end)
        {
            if (output().find(text) != std::string::npos)
                return true;
            // Looks once more after the end, because the last lines may have arrived between the
            // check above and this one.
            if (!programRunning())
                return output().find(text) != std::string::npos;
            sleepMs(100);
        }
        return false;
    }

    bool XSession::programRunning() const { return program && !program->ended && program->process.running(); }

    // Kills the program if it still runs and returns its exit code, or -1 when none was launched.
    // The object is kept so that output() can still be read.
    int XSession::stopProgram()
    {
        if (!program)
            return -1;
        const int code = program->stop();
        return code;
    }

    // Asks the program to end with SIGTERM, so it can shut down in its own way, and kills it only
    // when the timeout passes. A result of -1 then stands for the forced end, not for an exit
    // code.
    int XSession::terminateProgram(std::chrono::seconds timeout)
    {
        // Already over, or never launched: there is nothing to signal, only a code to collect.
        if (!programRunning())
            return stopProgram();
        ::kill(pid_t(program->process.pid()), SIGTERM);
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end && !program->ended)
            sleepMs(100);
        if (!program->ended)
        {
            stopProgram();
            return -1;
        }
        return stopProgram();
    }

    // Runs one xdotool command against this session's display and waits for it, for at most 20
    // seconds. The input functions ignore the result; the window searches use it, as xdotool fails
    // when a search finds nothing.
    bool XSession::xdotool(const std::vector<std::string>& args) const
    {
        platform::ProcessOptions options;
        options.environment = {"DISPLAY=" + displayName};
        options.timeout = std::chrono::seconds(20);
        return platform::runProcess("xdotool", args, options).exitCode == 0;
    }

    void XSession::afterInput() { sleepMs(150); }

    void XSession::moveTo(ImVec2 at)
    {
        xdotool({"mousemove", number(at.x), number(at.y)});
        // A step right and back causes motion events even if the pointer was already at the
        // target, and ends on the exact spot. The double dash keeps -1 from being read as an
        // option.
        xdotool({"mousemove_relative", "--", "1", "0"});
        afterInput();
        xdotool({"mousemove_relative", "--", "-1", "0"});
        afterInput();
    }

    // Press and release are separate calls with a pause after each, so the program can see the
    // button down before it goes up.
    void XSession::press(int button)
    {
        xdotool({"mousedown", std::to_string(button)});
        afterInput();
    }

    void XSession::release(int button)
    {
        xdotool({"mouseup", std::to_string(button)});
        afterInput();
    }

    void XSession::click(ImVec2 at, int button)
    {
        moveTo(at);
        press(button);
        release(button);
    }

    void XSession::drag(ImVec2 from, ImVec2 to, int steps)
    {
        moveTo(from);
        press(1);
        for (int i = 1; i <= steps; ++i)
        {
            // Runs from 1/steps to 1, so the last move lands on the target: from x 100 to 200 in 4
            // steps gives 125, 150, 175 and 200.
            const float t = float(i) / float(steps);
            xdotool({"mousemove", number(from.x + (to.x - from.x) * t), number(from.y + (to.y - from.y) * t)});
            afterInput();
        }
        // Moves once more around the end point while the button is still down, so the program sees
        // motion over the target before the drop.
        xdotool({"mousemove_relative", "--", "1", "0"});
        afterInput();
        xdotool({"mousemove_relative", "--", "-1", "0"});
        afterInput();
        release(1);
    }

    // Holds the keys across a pause, unlike tap(), which presses and releases them within a single
    // xdotool call.
    void XSession::key(const std::string& keys)
    {
        xdotool({"keydown", keys});
        afterInput();
        xdotool({"keyup", keys});
        afterInput();
    }

    void XSession::tap(const std::string& keys)
    {
        xdotool({"key", keys});
        afterInput();
    }

    // Sends one byte per call with a pause after each, so the text has to consist of single-byte
    // characters.
    void XSession::type(const std::string& text)
    {
        for (const char c : text)
        {
            xdotool({"type", "--delay", "0", std::string(1, c)});
            afterInput();
        }
    }

    std::vector<std::string> XSession::windowNames() const
    {
        std::vector<std::string> names;
        Display* x = XOpenDisplay(displayName.c_str());
        if (!x)
            return names;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        // Lists the direct children of the root window. A window manager that puts windows into
        // frames moves them one level deeper, where this does not look.
        if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
        {
            for (unsigned i = 0; i < count; ++i)
            {
                XWindowAttributes attributes;
                // Windows that are not on screen are left out.
                if (!XGetWindowAttributes(x, children[i], &attributes) || attributes.map_state != IsViewable)
                    continue;
                char* name = nullptr;
                // Xlib allocates the name and the list of children, so both are released with
                // XFree.
                if (XFetchName(x, children[i], &name) && name)
                {
                    names.emplace_back(name);
                    XFree(name);
                }
            }
            if (children)
                XFree(children);
        }
        XCloseDisplay(x);
        return names;
    }

    // Returns an empty image when the display cannot be opened or the capture fails, so callers
    // should check the size before reading pixels.
    NorvaEditorTest::Image XSession::screenshot() const
    {
        NorvaEditorTest::Image image;
        Display* x = XOpenDisplay(displayName.c_str());
        if (!x)
            return image;
        XImage* picture = XGetImage(x, DefaultRootWindow(x), 0, 0, unsigned(screenWidth), unsigned(screenHeight),
                                    AllPlanes, ZPixmap);
        if (picture)
        {
            image.width = std::uint32_t(screenWidth);
            image.height = std::uint32_t(screenHeight);
            image.rgba.resize(std::size_t(screenWidth) * std::size_t(screenHeight) * 4);
            for (int row = 0; row < screenHeight; ++row)
                for (int column = 0; column < screenWidth; ++column)
                {
                    const unsigned long pixel = XGetPixel(picture, column, row);
                    // Rows lie one after the other at four bytes a pixel: with a width of 1280,
                    // row 2, column 3 starts at byte (2 * 1280 + 3) * 4 = 10252.
                    std::uint8_t* out = &image.rgba[(std::size_t(row) * std::size_t(screenWidth) + std::size_t(column)) * 4];
                    // The count of trailing zeros in the mask is the channel's shift: with red
                    // mask 0xff0000 it is 16, so pixel 0x123456 gives red 0x12.
                    out[0] = std::uint8_t((pixel & picture->red_mask) >> __builtin_ctzl(picture->red_mask));
                    out[1] = std::uint8_t((pixel & picture->green_mask) >> __builtin_ctzl(picture->green_mask));
                    out[2] = std::uint8_t((pixel & picture->blue_mask) >> __builtin_ctzl(picture->blue_mask));
                    // The screen has no transparency to carry over, so the image is made opaque.
                    out[3] = 255;
                }
            XDestroyImage(picture);
        }
        XCloseDisplay(x);
        return image;
    }

    // ---- EditorSession

    EditorSession::~EditorSession()
    {
        // Both programs are stopped before the folder goes, as the Editor keeps its log, report
        // and project there. An empty root means open() was never called and there is nothing to
        // remove.
        if (other && other->running())
            other->kill();
        stopProgram();
        std::error_code ignored;
        if (!root.empty())
            fs::remove_all(root, ignored);
    }

    bool EditorSession::open(const std::string& editorProgram, const fs::path& projectSource,
                             const std::vector<std::string>& environment, std::chrono::seconds timeout)
    {
        // Process id and clock count together keep sessions apart, whether they run side by side
        // or one after the other.
        root = fs::temp_directory_path() / ("norva-editor-x-" + std::to_string(getpid()) + "-" +
                                            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::error_code error;
        fs::create_directories(root / "config", error);
        // The Editor runs from a program folder of its own, so its log and layout file stay in the session's folder.
        std::string program;
        try
        {
            program = (TestSupport::makeProgramFolder(fs::path(editorProgram).parent_path(), root,
                                                      fs::path(editorProgram).filename().string()) /
                       fs::path(editorProgram).filename())
                          .string();
        }
        catch (const fs::filesystem_error& e)
        {
            failure = std::string("cannot lay out the Editor's folder: ") + e.what();
            return false;
        }
        // The Editor works on a copy, so whatever a test saves leaves the source project
        // unchanged.
        fs::copy(projectSource, root / "Project", fs::copy_options::recursive, error);
        if (error)
        {
            failure = "cannot copy the project: " + error.message();
            return false;
        }
        project = root / "Project";
        reportFile = (root / "ui.txt").string();
        programPath = program;
        // Kept as a member because reopen() launches with the same environment.
        launchEnvironment = {"APPDATA=" + (root / "config").string(),
                             "NORVA_EDITOR_OPEN_PROJECT=" + project.string() + "/",
                             "NORVA_EDITOR_UI_REPORT=" + reportFile, "ALSOFT_DRIVERS=null", "LIBGL_ALWAYS_SOFTWARE=1"};
        launchEnvironment.insert(launchEnvironment.end(), environment.begin(), environment.end());
        return launchEditor(timeout);
    }

    // Starts the Editor again on the same folder and project copy, so a test can check what the
    // earlier run saved.
    bool EditorSession::reopen(std::chrono::seconds timeout)
    {
        // The path is set late in open(), so it is empty too when open() failed while laying out
        // the folders.
        if (programPath.empty())
        {
            failure = "the Editor was never opened";
            return false;
        }
        if (programRunning())
            stopProgram();
        return launchEditor(timeout);
    }

    bool EditorSession::launchEditor(std::chrono::seconds timeout)
    {
        // The last run's report goes: the frames counted are this run's.
        std::error_code ignored;
        fs::remove(reportFile, ignored);
        if (!launch(programPath, {"/d"}, launchEnvironment, root.string()))
            return false;
        // Each launch collects its output afresh, so a ready line from an earlier run cannot match
        // here.
        if (!waitForOutput("Editor ready", timeout))
        {
            failure = "the Editor did not get ready:\n" + output();
            return false;
        }
        // The report has 30 seconds of its own, apart from the timeout, to reach its third frame;
        // before that the interface may still be settling.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end && ui().frame < 3)
            sleepMs(100);
        if (ui().frame < 3)
        {
            failure = "no interface report from the Editor:\n" + output();
            return false;
        }
        return true;
    }

    // Makes up to five attempts 20 ms apart and then returns a default snapshot, since a failed
    // read leaves it untouched.
    UiSnapshot EditorSession::ui() const
    {
        UiSnapshot snapshot;
        // The file is renamed into place whole; a read racing the rename is tried again.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            if (UiSnapshot::read(reportFile, snapshot))
                return snapshot;
            sleepMs(20);
        }
        return snapshot;
    }

    // Waits until the given number of further frames is drawn: at frame 40 with 2 asked, until
    // frame 42. It returns the latest snapshot also after 30 seconds or when the program ends, so
    // callers have to check its contents and not rely on the count.
    UiSnapshot EditorSession::waitFrames(int frames) const
    {
        UiSnapshot snapshot = ui();
        const long long first = snapshot.frame;
        const long long target = first + frames;
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::seconds(30);
        while (snapshot.frame < target && std::chrono::steady_clock::now() < end && programRunning())
        {
            // A resting Editor draws no frame until the next input or timer: once it drew one (or none came for
            // two seconds) and rests again, its interface has settled.
            if (snapshot.value("resting") == "1" &&
                (snapshot.frame > first || std::chrono::steady_clock::now() - start > std::chrono::seconds(2)))
                break;
            sleepMs(30);
            snapshot = ui();
        }
        return snapshot;
    }

    // Tests a new snapshot each round until one passes. The timeout is checked between rounds, so
    // a slow waitFrames() can carry the call past it.
    bool EditorSession::waitFor(const std::function<bool(const UiSnapshot&)>& test, std::chrono::seconds timeout) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end && programRunning())
        {
            const UiSnapshot snapshot = waitFrames(1);
            if (test(snapshot))
                return true;
        }
        return false;
    }

    // Clicks through the menus in order, waiting for each entry to appear because the click before
    // it is what opens its menu: File, then Save waits for Menu/File and then Menu/Save. On
    // failure the menus opened so far stay open.
    bool EditorSession::choose(const std::vector<std::string>& menuPath)
    {
        for (const std::string& label : menuPath)
        {
            const std::string name = "Menu/" + label;
            if (!waitFor([&](const UiSnapshot& snapshot) { return snapshot.item(name).valid(); }))
                return false;
            // Read afresh, so the click goes to the entry's latest position.
            click(ui().item(name).centre());
        }
        return true;
    }

    ScreenRect EditorSession::comboList() const
    {
        if (!waitFor([](const UiSnapshot& s) { return s.hasWindowStartingWith("##Combo"); }))
            return {};
        ScreenRect list;
        // Two more frames let the list reach its final place. If several windows match, the last
        // in report order is taken. The loop keeps the temporary snapshot alive while it runs.
        for (const auto& [name, rect] : waitFrames(2).windows)
            if (name.rfind("##Combo", 0) == 0)
                list = rect;
        return list;
    }

    // The pointer moves there before ctrl goes down, and ctrl is let go at the end, or it would
    // stay held for all later input.
    void EditorSession::ctrlClick(ImVec2 at)
    {
        moveTo(at);
        xdotool({"keydown", "ctrl"});
        afterInput();
        click(at);
        xdotool({"keyup", "ctrl"});
        afterInput();
    }

    bool EditorSession::resize(int width, int height)
    {
        // Moved, the window would keep reporting its old place on a server without a window manager.
        if (!xdotool({"search", "--name", "^Norva Engine", "windowsize", "%@", std::to_string(width),
                      std::to_string(height)}))
            return false;
        // The report, not the command, shows that the new size has arrived; the width alone is
        // compared.
        return waitFor([&](const UiSnapshot& ui) {
            const ScreenRect main = ui.window("Main");
            return main.valid() && main.width == width;
        });
    }

    NorvaEditorTest::Image EditorSession::screenshotNamed(const std::string& name) const
    {
        NorvaEditorTest::Image image = screenshot();
        const char* keep = std::getenv("NORVA_TEST_KEEP_DIR");
        // A variable that is set but empty counts as unset, and the shots go to the temporary
        // folder.
        const fs::path shots = (keep && *keep ? fs::path(keep) : fs::temp_directory_path()) / "norva-editor-x-shots";
        std::error_code error;
        fs::create_directories(shots, error);
        image.savePng((shots / (name + ".png")).string());
        return image;
    }

    void EditorSession::afterInput()
    {
        // With frames blocked, waiting for new ones could last the full 30 seconds, so a fixed
        // pause takes its place.
        if (framesBlocked)
        {
            sleepMs(500);
            return;
        }
        // The Editor reads input once a frame: two frames drawn after each event.
        waitFrames(2);
    }

    // Gives the input focus to a second program, which is started on first use and kept for later
    // calls.
    bool EditorSession::focusAway()
    {
        if (!other)
            other = std::make_unique<platform::Process>();
        platform::ProcessOptions options;
        options.environment = {"DISPLAY=" + display()};
        if (!other->running() && !other->start("/usr/bin/xmessage", {"-geometry", "+0+0", "another program"}, options))
            return false;
        // Activation needs a window manager's help; without one the command fails and the focus is
        // set directly.
        return xdotool({"search", "--sync", "--name", "^xmessage$", "windowactivate", "--sync", "%1"}) ||
               xdotool({"search", "--sync", "--name", "^xmessage$", "windowfocus", "--sync", "%1"});
    }

    // This search does not wait for a window, so the Editor's must already exist; otherwise the
    // result is false.
    bool EditorSession::focusEditor()
    {
        return xdotool({"search", "--name", "^Norva Engine", "windowfocus", "--sync", "%1"});
    }
}
