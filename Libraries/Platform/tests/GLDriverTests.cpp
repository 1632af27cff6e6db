/*
 * Checks which Mesa driver file platform::mesaDriverFile names, and that preloading it gives the
 * GL context the same file. The first test builds driver folders and vendor files under a
 * temporary root and runs a table of cases over them. The second works on the real machine: it
 * preloads, creates a context through SDL, and compares the drivers loaded before and after. It is
 * skipped where a driver is already loaded or preloading declines, because the comparison would
 * then show nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include "platform/GLDriver.h"

namespace fs = std::filesystem;

namespace
{
    const char* const mesaVendor = R"({"file_format_version":"1.0.0","ICD":{"library_path":"libEGL_mesa.so.0"}})";
    const char* const otherVendor = R"({"file_format_version":"1.0.0","ICD":{"library_path":"libEGL_other.so.0"}})";

    void writeFile(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // Paths of the loaded objects whose file names end with "_dri.so".
    std::vector<std::string> loadedDrivers()
    {
        std::vector<std::string> names;
        // The callback runs once for each loaded object. Being passed as a plain function pointer
        // it can capture nothing, so the list travels through the data pointer.
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) {
                const std::string name = info->dlpi_name ? info->dlpi_name : "";
                // The size test keeps the subtraction from wrapping on short names, such as the
                // empty one. For "iris_dri.so", 11 characters, the comparison starts at 4.
                if (name.size() > 7 && name.compare(name.size() - 7, 7, "_dri.so") == 0)
                    static_cast<std::vector<std::string>*>(data)->push_back(name);
                // A value other than 0 would end the walk at this object.
                return 0;
            },
            &names);
        return names;
    }
}

TEST(GLDriver, MesaDriverIsNamedOnlyWhenEveryContextWillUseIt)
{
    const fs::path root = fs::temp_directory_path() / ("norva-gldriver-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path system = root / "dri", custom = root / "custom", vendors = root / "vendors";
    writeFile(system / "iris_dri.so", "driver");
    // Hard links make the three names one file, so they count as a single driver. The cases expect
    // "crocus_dri.so", the first of the names in alphabetical order.
    fs::create_hard_link(system / "iris_dri.so", system / "crocus_dri.so");
    fs::create_hard_link(system / "iris_dri.so", system / "swrast_dri.so");
    writeFile(system / "notes.txt", "not a driver");
    // The name also occurs in the system folder, but this is a separate file, which makes the
    // choice ambiguous when both folders are given.
    writeFile(custom / "swrast_dri.so", "another driver");
    fs::create_directories(root / "empty");
    writeFile(vendors / "50_mesa.json", mesaVendor);
    writeFile(vendors / "10_other.json", otherVendor);
    const std::string mesa = (vendors / "50_mesa.json").string(), other = (vendors / "10_other.json").string();

    struct Case
    {
        const char* what;
        std::vector<std::string> folders, vendorFiles;
        // Empty where no driver may be named.
        std::string expected;
    } cases[] = {
        {"names of one file, Mesa the only vendor", {system.string()}, {mesa}, (system / "crocus_dri.so").string()},
        {"a folder without drivers first", {(root / "empty").string(), system.string()}, {mesa},
         (system / "crocus_dri.so").string()},
        {"another driver file in a folder Mesa may search", {custom.string(), system.string()}, {mesa}, ""},
        {"another vendor beside Mesa", {system.string()}, {other, mesa}, ""},
        {"no vendor files", {system.string()}, {}, ""},
        {"a vendor file that cannot be read", {system.string()}, {(vendors / "missing.json").string()}, ""},
        {"no drivers", {(root / "empty").string(), (root / "missing").string()}, {mesa}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::mesaDriverFile(c.folders, c.vendorFiles), c.expected) << c.what;
    fs::remove_all(root);
}

TEST(GLDriver, PreloadedDriverIsTheOneTheGLContextUses)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "under the sanitizers the driver is left to Mesa";
#endif
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    if (!loadedDrivers().empty())
        GTEST_SKIP() << "a GL driver is loaded already";
    if (!platform::preloadGLDriver())
        GTEST_SKIP() << "Mesa is not this machine's only GL driver";
    const std::vector<std::string> preloaded = loadedDrivers();
    // Exactly one driver must be loaded here, since the list is compared again once the context
    // exists.
    ASSERT_EQ(preloaded.size(), 1u);
    EXPECT_TRUE(platform::preloadGLDriver());

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("GLDriver", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    using GetString = const unsigned char* (*)(unsigned);
    // Fetched through SDL, so the test itself needs no link to a GL library. The context created
    // above is current, which glGetString requires.
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    ASSERT_NE(getString, nullptr);
    const unsigned char* renderer = getString(0x1F01);  // GL_RENDERER
    EXPECT_NE(renderer, nullptr);
    // Mesa opened its driver by another name of the same file and found it loaded.
    EXPECT_EQ(loadedDrivers(), preloaded);
    // Torn down in reverse order of creation: the context needs its window, and both need the
    // video subsystem.
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
