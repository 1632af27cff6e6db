// The Player on the Showcase sample project (GPU; run under xvfb-run): the
// screenshot shows sky, ground and the coloured primitives, the scene saved
// again by the engine renders the same picture, and the window shows what the
// screenshot holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <FreeImage.h>
#include <gfx/gfx.h>

#include "Application/EngineServices.h"
#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "GpuTestSetup.h"
#include "ProgramFolder.h"
#include "Renderer/Camera.h"
#include "Renderer/RendererKinds.h"
#include "Serialization/Scene.h"

// Last: the X11 headers define macros that clash with engine names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
    // Starts the Player as a separate process on copies of the Showcase sample and judges it by
    // its exit code, its log, its PNG screenshot and, in one test, the pixels of its X11 window.
    // loadPng and captureWindow fill the same Image layout, so two pictures can be compared index
    // by index. resaveSample works with the engine inside the test process and writes a project
    // that the Player then opens. The image points are fractions of the frame and fit the sample's
    // camera view, so moving the camera or the objects means choosing them again.
    constexpr int kWidth = 640, kHeight = 400;
    constexpr const char* kScene = "Scenes/Showcase.scene";

    // A variable that is set but empty counts as unset.
    std::string envOr(const char* name, const std::string& fallback)
    {
        const char* value = std::getenv(name);
        return value && *value ? value : fallback;
    }

    std::string binDir() { return envOr("NORVA_BIN_DIR", NORVA_TEST_BIN_DIR); }
    // The path ends with a slash because callers append relative names to it directly.
    std::string sampleDir() { return envOr("NORVA_SOURCE_DIR", NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase/"; }

    // Channels run from 0 to 255 and are floats, so differences can be negative and sums do not
    // wrap.
    struct Rgb
    {
        float r = 0, g = 0, b = 0;
        // The weights add up to 1, so the result stays within 0 to 255. Green counts most: pure
        // blue at 255 gives only about 18.
        float luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
    };

    // Pixels are stored row by row, so the one at x, y has the index y * width + x.
    struct Image
    {
        int width = 0, height = 0;
        std::vector<Rgb> pixels;  // row 0 the top

        // The mean of a 5 x 5 block at a point given in fractions of the size.
        Rgb at(float fx, float fy) const
        {
            // In a 640 x 400 image the point (0.5, 0.05) becomes column 320, row 20, and the block
            // covers columns 318 to 322 and rows 18 to 22.
            const int cx = int(fx * float(width)), cy = int(fy * float(height));
            Rgb sum;
            int count = 0;
            for (int y = cy - 2; y <= cy + 2; ++y)
                for (int x = cx - 2; x <= cx + 2; ++x)
                {
                    // Pixels beyond the edge are left out of the sum and of the count, so the mean
                    // does not darken there. At the corner (0, 0) nine pixels remain of the 25.
                    if (x < 0 || y < 0 || x >= width || y >= height)
                        continue;
                    const Rgb& p = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                    sum.r += p.r, sum.g += p.g, sum.b += p.b;
                    ++count;
                }
            // With no pixel counted the result stays black instead of dividing by zero.
            if (count)
                sum.r /= float(count), sum.g /= float(count), sum.b /= float(count);
            return sum;
        }
    };

    // On failure the image is left as it was.
    bool loadPng(const std::string& path, Image& image)
    {
        FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, path.c_str(), PNG_DEFAULT);
        if (!bitmap)
            return false;
        image.width = int(FreeImage_GetWidth(bitmap));
        image.height = int(FreeImage_GetHeight(bitmap));
        image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
            {
                // Zeroed first, so a pixel whose colour cannot be read comes out black.
                RGBQUAD c{};
                // FreeImage counts rows from the bottom, so the row is flipped: in a 400-row
                // image, row 0 reads scanline 399.
                FreeImage_GetPixelColor(bitmap, unsigned(x), unsigned(image.height - 1 - y), &c);
                image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] = {
                    float(c.rgbRed), float(c.rgbGreen), float(c.rgbBlue)};
            }
        FreeImage_Unload(bitmap);
        return true;
    }

    // Runs the Player (from the current folder, unless `workingDir` is given) on a
    // project until it has written its screenshot and quit; whilePlaying, when
    // given, is called every few milliseconds with the Player's process id until
    // it returns true.
    bool runPlayer(const std::string& project, const std::string& shot, int& exitCode, const std::string& player,
                   const std::string& workingDir = "",
                   const std::function<bool(pid_t)>& whilePlaying = {})
    {
        // An old screenshot is removed first, so a file found later was written by this run.
        std::remove(shot.c_str());
        const pid_t pid = ::fork();
        if (pid < 0)
            return false;
        // The child sets the variables in its own copy of the environment, so the test process and
        // later runs are not affected.
        if (pid == 0)
        {
            ::setenv("NORVA_PLAYER_SCREENSHOT", shot.c_str(), 1);
            ::setenv("NORVA_PLAYER_FRAMES", "7", 1);
            ::setenv("NORVA_PLAYER_QUIT", "1", 1);
            // The folder changes before the Player starts, so relative paths would be resolved
            // against workingDir. A failed chdir ends the child with 126 and a failed execl with
            // 127, which the parent sees as the exit code. _exit skips the exit handlers and
            // buffered output copied from the test process.
            if (!workingDir.empty() && ::chdir(workingDir.c_str()) != 0)
                ::_exit(126);
            const std::string width = std::to_string(kWidth), height = std::to_string(kHeight);
            ::execl(player.c_str(), player.c_str(), project.c_str(), "", kScene, "useLibrary", width.c_str(),
                    height.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        // An empty std::function converts to false, so without a callback the loop only waits.
        bool watching = bool(whilePlaying);
        // A hung Player is stopped after two minutes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // WNOHANG makes this a poll: it returns 0 while the Player runs. Since it comes before
            // the callback, the callback is not called with the id of a process already collected
            // here.
            if (::waitpid(pid, &status, WNOHANG) == pid)
            {
                // A Player ended by a signal gives -1, which cannot be mistaken for an exit status
                // of 0 to 255.
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return true;
            }
            // Once the callback returns true it is not called again.
            if (watching)
                watching = !whilePlaying(pid);
            // The short pause while watching lets a callback catch a brief moment, such as the
            // time between the screenshot and the exit.
            std::this_thread::sleep_for(std::chrono::milliseconds(watching ? 2 : 50));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        // Reached only after the deadline, when the Player has been killed and collected. exitCode
        // keeps the value the caller gave it.
        return false;
    }
    // True once a PNG file ends with its closing chunk (written completely).
    bool pngComplete(const std::string& path)
    {
        // Opening at the end makes tellg return the file size. A missing file, or one too short
        // for the closing chunk, gives false, so this can be polled while the file is being
        // written.
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        if (!file || file.tellg() < 12)
            return false;
        char tail[12] = {};
        file.seekg(-12, std::ios::end);
        file.read(tail, sizeof(tail));
        // The closing chunk has no data: four bytes of length, four of type and four of checksum.
        // The type therefore starts at offset 4 of the last twelve bytes.
        return file && std::string(tail + 4, 4) == "IEND";
    }

    // The top-level window of a process, found by its _NET_WM_PID property.
    Window findWindowOf(Display* display, Window parent, Atom pidAtom, pid_t pid)
    {
        // A result of 0 means that no window was found, as X uses no such window id.
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, parent, &root, &up, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i)
        {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* value = nullptr;
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &value) == Success &&
                value)
            {
                // Xlib returns items of format 32 as an array of longs, which are eight bytes wide
                // on 64-bit Linux, so the value is read as an unsigned long and then narrowed to a
                // process id.
                if (format == 32 && items == 1 && pid_t(*reinterpret_cast<unsigned long*>(value)) == pid)
                    found = children[i];
                // The property's memory belongs to the caller whether or not the id matched.
                XFree(value);
            }
            // A window manager may put the application's window inside a frame window of its own,
            // so the search goes below the root's direct children. A window is tested before its
            // children, which makes the outermost match win.
            if (!found)
                found = findWindowOf(display, children[i], pidAtom, pid);
        }
        if (children)
            XFree(children);
        return found;
    }

    // What the X server shows in the window of a process.
    bool captureWindow(pid_t pid, Image& image)
    {
        // A null name selects the display given by the DISPLAY variable.
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        bool captured = false;
        // True asks only for an existing atom. If no client has created it, no window can carry
        // the property and the search is skipped.
        const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
        const Window window = pidAtom ? findWindowOf(display, DefaultRootWindow(display), pidAtom, pid) : 0;
        XWindowAttributes attributes{};
        // XGetImage raises an X error for a window that is not viewable, and Xlib's default
        // handler then ends the process, so the map state is checked first.
        if (window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            if (XImage* shot = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                                         unsigned(attributes.height), AllPlanes, ZPixmap))
            {
                // Moves a colour mask down to its lowest set bit and scales the channel to 0 to
                // 255. A mask of 0xFF00 gives a shift of 8 and a mask of 255, so pixel 0x123456
                // yields 0x34, or 52. A five-bit mask of 0xF800 ends as 31, and a full channel
                // still becomes 255. An empty mask gives 0.
                const auto channel = [](unsigned long pixel, unsigned long mask) {
                    int shift = 0;
                    while (mask && !(mask & 1))
                        mask >>= 1, ++shift;
                    return float((pixel >> shift) & mask) * 255.0f / float(mask ? mask : 1);
                };
                image.width = attributes.width;
                image.height = attributes.height;
                image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
                // Row 0 of an X image is already the top, so there is no flip here as there is in
                // loadPng.
                for (int y = 0; y < image.height; ++y)
                    for (int x = 0; x < image.width; ++x)
                    {
                        const unsigned long pixel = XGetPixel(shot, x, y);
                        image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] = {
                            channel(pixel, shot->red_mask), channel(pixel, shot->green_mask),
                            channel(pixel, shot->blue_mask)};
                    }
                // This frees the pixel data together with the XImage.
                XDestroyImage(shot);
                captured = true;
            }
        XCloseDisplay(display);
        return captured;
    }

    // A copy of the sample with its scene loaded, changed by `edit` (when set)
    // and saved again by the engine.
    bool resaveSample(const std::string& root, const std::function<void()>& edit = {})
    {
        GX::IO::deleteDir(root);
        GX::IO::copyDir(sampleDir(), root);
        // The copied library cache is dropped and an empty folder made below, so the load does not
        // start from cached data.
        GX::IO::deleteDir(root + "Library/");
        // The engine is a single object shared by the whole test process, so the paths set here
        // are cleared again at the end.
        GX::Engine* engine = GX::Engine::getSingleton();
        engine->rootPath = root;
        engine->setAssetsPath(root + "Assets/");
        GX::IO::createDir(root + "Library/", true);
        engine->setLibraryPath(root + "Library/");
        engine->settingsPath = root + "Settings/";
        engine->setBuiltinResourcesPath(binDir() + "/BuiltinResources/");
        GX::registerRendererKinds();
        // The asset seams the Player's window installs (models and primitives import through them).
        GX::Application::services().initAssets();
        // The compile hook is replaced with one that does nothing, since no picture is drawn here.
        // The previous hook is kept so that it can be put back after the shutdown.
        const auto compile = GX::Material::compileShader;
        GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
        gfx::Init setup;
        // The no-op backend draws nothing and is given no window.
        setup.type = gfx::RendererType::Noop;
        if (!gfx::init(setup))
            return false;
        GX::Scene::load(engine->assetsPath, kScene);
        // Success is read from the engine's state: the scene's name is recorded and at least one
        // object exists.
        const bool loaded = GX::Scene::loadedScene == kScene && !engine->getGameObjects().empty();
        // The edit runs between load and save, so its changes reach the saved file.
        if (loaded && edit)
            edit();
        // The copied scene is deleted before saving. The check for the file at the end then proves
        // that the save wrote it, not that the copy was still there.
        GX::IO::deleteFile(engine->assetsPath + kScene);
        const bool saved = loaded && GX::Scene::save(engine->assetsPath, kScene);
        // Objects, assets and shaders are let go before gfx::shutdown, because anything they hold
        // from gfx has to be released while it is still running.
        engine->clear();
        GX::Asset::unloadAll();
        GX::Shader::unloadAll();
        gfx::shutdown();
        GX::Material::compileShader = compile;
        engine->assetsPath.clear();
        engine->libraryPath.clear();
        engine->rootPath.clear();
        engine->settingsPath.clear();
        return saved && GX::IO::fileExists(root + "Assets/" + kScene);
    }

    class Showcase : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A skip or a fatal failure in SetUp keeps the test body from running.
            if (!std::getenv("DISPLAY"))
                GTEST_SKIP() << "needs a display (run under xvfb-run)";
            ASSERT_TRUE(GX::IO::fileExists(sampleDir() + "Settings/Engine.settings")) << sampleDir();
            // Built here and not with the fixture object, so a skipped test does not prepare a
            // program folder.
            folder.emplace(binDir(), "Player");
            player = folder->program;
            FreeImage_Initialise(FALSE);
        }
        void TearDown() override { FreeImage_DeInitialise(); }

        // A path in the test's own folder.
        std::string here(const std::string& name) const { return (folder->root / name).string(); }

        // The sample copied into the test's folder (its library stays out of the sources).
        std::string copySample(const std::string& name)
        {
            const std::string root = here(name) + "/";
            GX::IO::deleteDir(root);
            GX::IO::copyDir(sampleDir(), root);
            GX::IO::deleteDir(root + "Library/");
            // The path keeps its closing slash, because names such as Library/ are appended to it
            // as plain text.
            return root;
        }

        // A failed ASSERT returns only from this helper, not from the test that called it. Callers
        // therefore check HasFatalFailure before they use the image.
        void render(const std::string& project, const std::string& shot, Image& image)
        {
            int exitCode = -1;
            ASSERT_TRUE(runPlayer(project, shot, exitCode, player)) << "the Player did not finish";
            EXPECT_EQ(exitCode, 0);
            ASSERT_TRUE(loadPng(shot, image)) << shot;
            // With the size fixed, each image that passes has 256000 pixels, so two of them can be
            // compared by index.
            ASSERT_EQ(image.width, kWidth);
            ASSERT_EQ(image.height, kHeight);
        }

        // The Player in a program folder of its own: its log and shader cache stay there.
        std::optional<TestSupport::ProgramFolder> folder;
        std::string player;
    };
}

// The colour checks compare channels and places within one picture by wide margins. No reference
// picture is stored, so small differences between graphics drivers do not fail the test.
TEST_F(Showcase, PlayerRendersSkyGroundAndColouredPrimitives)
{
    Image image;
    render(copySample("showcase-render"), here("showcase-render.png"), image);
    if (HasFatalFailure())
        return;

    // Not a flat colour: the luminance spreads widely.
    float lo = 255.0f, hi = 0.0f;
    // lo starts at the top of the range and hi at the bottom, so the first pixel sets both.
    for (const Rgb& p : image.pixels)
        lo = std::min(lo, p.luminance()), hi = std::max(hi, p.luminance());
    EXPECT_GT(hi - lo, 60.0f);

    // Sky at the top: blue above red and green.
    const Rgb sky = image.at(0.5f, 0.05f);
    EXPECT_GT(sky.b, sky.r + 40.0f);
    EXPECT_GT(sky.b, sky.g + 10.0f);
    // Ground near the bottom: a neutral grey, not the sky.
    const Rgb ground = image.at(0.5f, 0.95f);
    // Red and blue close together mean grey. The sky check asks for blue to lead red by more than
    // 40, so no single colour can pass both.
    EXPECT_LT(std::abs(ground.r - ground.b), 40.0f);
    EXPECT_GT(ground.luminance(), 40.0f);
    // The red cube and the blue cylinder keep their colours.
    const Rgb cube = image.at(0.65f, 0.5f);
    EXPECT_GT(cube.r, cube.g + 40.0f);
    EXPECT_GT(cube.r, cube.b + 30.0f);
    const Rgb cylinder = image.at(0.345f, 0.47f);
    EXPECT_GT(cylinder.b, cylinder.r + 40.0f);
    // Lit faces are brighter than faces turned away (the sun shines from +X,
    // the image's left, and from the camera's side).
    const Rgb cylinderLit = image.at(0.33f, 0.45f), cylinderAway = image.at(0.366f, 0.45f);
    // Both points lie in the same row of the same cylinder, so the difference in brightness comes
    // from the lighting and not from the material.
    EXPECT_GT(cylinderLit.luminance(), cylinderAway.luminance() + 8.0f);
    const Rgb cubeFront = image.at(0.64f, 0.5f), cubeAway = image.at(0.69f, 0.5f);
    EXPECT_GT(cubeFront.luminance(), cubeAway.luminance() + 8.0f);
    // Fog: the far ground lies closer to the fog colour than the near ground.
    const Rgb fogColour{0.62f * 255.0f, 0.72f * 255.0f, 0.86f * 255.0f};
    // Adds up the absolute differences of the three channels: 0 for equal colours, 765 between
    // black and white.
    const auto distance = [](const Rgb& a, const Rgb& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    // Both points share a column. In a 400-row image the far one lies in row 144 and the near one
    // in row 380.
    EXPECT_LT(distance(image.at(0.1f, 0.36f), fogColour), distance(image.at(0.1f, 0.95f), fogColour));
}

TEST_F(Showcase, SceneSavedAgainRendersTheSamePicture)
{
    Image original, resaved;
    render(copySample("showcase-original"), here("showcase-original.png"), original);
    if (HasFatalFailure())
        return;
    const std::string root = here("showcase-resaved") + "/";
    // The scene is loaded and saved in this process, while both pictures come from separate Player
    // runs.
    ASSERT_TRUE(resaveSample(root));
    render(root, here("showcase-resaved.png"), resaved);
    if (HasFatalFailure())
        return;

    double total = 0.0;
    // render has checked the size of both images, so one index fits both.
    for (std::size_t i = 0; i < original.pixels.size(); ++i)
    {
        const Rgb& a = original.pixels[i];
        const Rgb& b = resaved.pixels[i];
        total += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
    // The mean is taken over 768000 channel values, three for each pixel. The limit of 1.0 lets
    // rounding noise pass, while a shifted camera or a lost light moves many pixels at once.
    const double meanDifference = total / double(original.pixels.size() * 3);
    EXPECT_LT(meanDifference, 1.0) << "mean channel difference";
}

TEST_F(Showcase, SeventhCameraIsSkippedWithOneWarningInARealRun)
{
    // Together with the sample's own camera the cases give six cameras and no warning, then seven
    // cameras and one warning.
    struct Case
    {
        int extraCameras;
        long warnings;
    };
    // The sample's own camera plus five more fill the six blocks; a sixth more runs out.
    for (const Case& c : {Case{5, 0}, Case{6, 1}})
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array. The name
        // hides the fixture's folder inside the loop; the Player still comes from the fixture.
        char folder[] = "/tmp/norva-cameras-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        const std::string root = std::string(folder) + "/";
        // The lambda may capture by reference because resaveSample calls it before returning.
        ASSERT_TRUE(resaveSample(root, [&] {
            for (int i = 1; i <= c.extraCameras; ++i)
            {
                GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
                object->setName("Extra Camera " + std::to_string(i));
                auto* camera = new GX::Camera();
                object->addComponent(camera);
                camera->setDepth(i);
            }
        }));
        int exitCode = -1;
        // The result is stored and checked only after the project folder is deleted, since a
        // failed ASSERT would leave the test before the clean-up.
        const bool finished = runPlayer(root, root + "shot.png", exitCode, player);
        // The log is read from the folder that holds the Player's program, not from the project.
        std::ifstream file(std::filesystem::path(player).parent_path() / "player.log", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        const std::string log = text.str();
        GX::IO::deleteDir(root);
        ASSERT_TRUE(finished) << "the Player did not finish";
        EXPECT_EQ(exitCode, 0);
        // Several frames ran, each with every camera.
        EXPECT_NE(log.find("Scene opened: "), std::string::npos) << log;
        const std::string warning = "Camera view budget exceeded; camera skipped.";
        long count = 0;
        // The search goes on one character after each hit, so every occurrence is counted. A
        // warning repeated for each frame would push the count above one.
        for (std::size_t at = log.find(warning); at != std::string::npos; at = log.find(warning, at + 1))
            ++count;
        EXPECT_EQ(count, c.warnings) << c.extraCameras << " extra cameras";
    }
}

TEST_F(Showcase, PlayerRendersWithPackedDataFoldersFromAnotherFolder)
{
    namespace fs = std::filesystem;
    struct Case
    {
        const char* what;
        bool packBuiltinResources;
    };
    for (const Case& c : {Case{"assets packed", false}, Case{"assets and BuiltinResources packed", true}})
    {
        SCOPED_TRACE(c.what);
        // A program folder of its own (the Player finds its data beside its
        // executable), a project whose assets are an archive, and a third
        // folder to start from.
        const fs::path root = folder->root / (c.packBuiltinResources ? "showcase-packed-all" : "showcase-packed");
        // Clears what a failed run may have left, as an ASSERT below skips the removal at the end
        // of the loop.
        fs::remove_all(root);
        const fs::path bin = TestSupport::makeProgramFolder(binDir(), root, "Player"), elsewhere = root / "elsewhere";
        fs::create_directories(elsewhere);
        if (c.packBuiltinResources)
        {
            // fs::remove deletes a link itself and not the folder it points to. The entry has to
            // go so that only the archive can supply the built-in resources.
            fs::remove(bin / "BuiltinResources");
            // canonical resolves links, so the packer is given the real folder.
            ASSERT_TRUE(NorvaGpuTest::packFolder(fs::canonical(fs::path(binDir()) / "BuiltinResources").string(),
                                                 (bin / "BuiltinResources.resources").string()));
        }
        const std::string project = (root / "project").string() + "/";
        GX::IO::copyDir(sampleDir(), project);
        GX::IO::deleteDir(project + "Library/");
        ASSERT_TRUE(NorvaGpuTest::packFolder(project + "Assets", project + "Assets.resources"));
        // The loose files are deleted after packing, so the assets can come only from the archive.
        GX::IO::deleteDir(project + "Assets/");

        int exitCode = -1;
        const std::string shot = (root / "shot.png").string();
        // The Player starts in an empty folder, so looking for its data in the current folder
        // would find nothing.
        ASSERT_TRUE(runPlayer(project, shot, exitCode, (bin / "Player").string(), elsewhere.string()))
            << "the Player did not finish";
        EXPECT_EQ(exitCode, 0);
        std::ifstream logFile(bin / "player.log");
        std::stringstream log;
        log << logFile.rdbuf();
        // npos means that the text does not occur. The whole log is printed if it does.
        EXPECT_EQ(log.str().find("Error parsing shader"), std::string::npos) << log.str();
        EXPECT_EQ(log.str().find("Error loading shader"), std::string::npos) << log.str();
        EXPECT_FALSE(fs::exists(bin / "shaderc-errors.log"));

        Image image;
        ASSERT_TRUE(loadPng(shot, image)) << shot;
        const Rgb sky = image.at(0.5f, 0.05f);
        EXPECT_GT(sky.b, sky.r + 40.0f);
        EXPECT_GT(sky.b, sky.g + 10.0f);
        if (!c.packBuiltinResources)
        {
            // The whole scene, as from the unpacked sample.
            const Rgb ground = image.at(0.5f, 0.95f);
            EXPECT_LT(std::abs(ground.r - ground.b), 40.0f);
            EXPECT_GT(ground.luminance(), 40.0f);
            const Rgb cube = image.at(0.65f, 0.5f);
            EXPECT_GT(cube.r, cube.g + 40.0f);
        }
        fs::remove_all(root);
    }
}

TEST_F(Showcase, WindowShowsWhatTheScreenshotHolds)
{
    // Once the screenshot is written the frame it holds is presented; the Player
    // is held there while the X server's copy of its window is read.
    const std::string shot = here("showcase-window.png");
    // The callback below fills window and captured by reference while runPlayer is still waiting.
    Image window, screenshot;
    bool captured = false;
    int exitCode = -1;
    const bool finished = runPlayer(copySample("showcase-window"), shot, exitCode, player, "", [&](pid_t pid) {
        // The file exists before it is complete, so the callback asks for the closing chunk and
        // returns false to be called again.
        if (!pngComplete(shot))
            return false;
        // Gives the frame time to reach the X server before the Player is stopped.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(pid, SIGSTOP);
        // A stopped Player can neither draw another frame nor close its window during the read. It
        // is resumed whether or not the capture worked; otherwise runPlayer would wait until its
        // deadline.
        captured = captureWindow(pid, window);
        ::kill(pid, SIGCONT);
        // True ends the watching after one attempt, and captured tells whether it succeeded.
        return true;
    });
    ASSERT_TRUE(finished) << "the Player did not finish";
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(captured) << "the Player's window was not found on the display";
    ASSERT_TRUE(loadPng(shot, screenshot)) << shot;
    // The loop below indexes the window's pixels by the screenshot's count, so the sizes have to
    // match first.
    ASSERT_EQ(window.width, screenshot.width);
    ASSERT_EQ(window.height, screenshot.height);

    float worst = 0.0f;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < screenshot.pixels.size(); ++i)
    {
        const Rgb& a = window.pixels[i];
        const Rgb& b = screenshot.pixels[i];
        // The largest channel difference counts here, not a mean, so a single wrong pixel is
        // enough to fail.
        const float d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        // Only a greater difference replaces the worst one, so the first of equal pixels is
        // reported. For identical pictures the index stays 0.
        if (d > worst)
            worst = d, worstAt = i;
    }
    const Rgb& a = window.pixels[worstAt];
    const Rgb& b = screenshot.pixels[worstAt];
    // A difference of two steps out of 255 allows for rounding. The index is turned back into a
    // position for the message: at width 640, index 12820 is x 20, y 20.
    EXPECT_LE(worst, 2.0f) << "window (" << a.r << ", " << a.g << ", " << a.b << ") against screenshot (" << b.r
                           << ", " << b.g << ", " << b.b << ") at x " << worstAt % std::size_t(screenshot.width)
                           << ", y " << worstAt / std::size_t(screenshot.width);
}
