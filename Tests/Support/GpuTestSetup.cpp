/*
 * Brings SDL, FreeImage and the engine's renderer up on a hidden window, gives tests geometry to
 * draw and pixels to measure, and takes it all down again. The paths and project settings are set
 * before the renderer starts, and a null window with a filled error string means the start failed.
 * After that a test draws, copies the back buffer into a byte vector and samples that vector
 * through the camera. The renderer, the engine singleton and the global settings are process-wide
 * state, so cases share them. Two helpers stand apart from this, one running child programs and
 * one writing zip archives.
 */
#include "GpuTestSetup.h"

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <zip.h>

#include <FreeImage.h>
#include <SDL.h>

#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "Assets/ShaderCompiler.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Core/NativeWindow.h"
#include "Core/ProjectSettings.h"
#include "Renderer/Camera.h"
#include "Renderer/Renderer.h"

namespace NorvaGpuTest
{
    std::string envOr(const char* name, const std::string& fallback)
    {
        // A variable set to an empty string counts as unset, so the fallback is used for it too.
        const char* value = std::getenv(name);
        return value && *value ? value : fallback;
    }

    int runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::pair<std::string, std::string>>& environment, int timeoutSeconds)
    {
        // The result is the raw wait status, to be read with WIFEXITED and its relatives; a failed
        // fork gives -1, the same as a timeout. A program that cannot be executed shows up as exit
        // code 127.
        const pid_t pid = ::fork();
        if (pid < 0)
            return -1;
        if (pid == 0)
        {
            // These changes happen in the child alone, so the test's own environment stays as it
            // was.
            for (const auto& [name, value] : environment)
            {
                if (value.empty())
                    ::unsetenv(name.c_str());
                else
                    ::setenv(name.c_str(), value.c_str(), 1);
            }
            // The array borrows the strings' own buffers, which live until execv replaces the
            // process. The program's path doubles as argv[0].
            std::vector<char*> argv = {const_cast<char*>(program.c_str())};
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        int status = 0;
        // Ten polls a second, so a timeout of 30 allows 300 polls. After the kill a blocking wait
        // collects the child, which would otherwise stay as a zombie.
        for (int i = 0; i < timeoutSeconds * 10; ++i)
        {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }

    bool packFolder(const std::string& folder, const std::string& zipPath)
    {
        namespace fs = std::filesystem;
        int error = 0;
        zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!archive)
            return false;
        bool ok = true;
        std::error_code ec;
        // The iterator's paths start with this base, so the relative names below come out clean:
        // base /tmp/a and file /tmp/a/x/y.png give "x/y.png". A file reached through a link is
        // named by the link's path, not its target's.
        const fs::path base = fs::canonical(folder, ec);
        for (fs::recursive_directory_iterator it(base, fs::directory_options::follow_directory_symlink, ec), end;
             ok && !ec && it != end; it.increment(ec))
        {
            if (!it->is_regular_file())
                continue;
            const std::string name = it->path().lexically_relative(base).generic_string();
            // libzip reads the file's contents only in zip_close, so the files must stay in place
            // until then. Start 0 and length -1 take the whole file.
            zip_source_t* source = zip_source_file(archive, it->path().c_str(), 0, -1);
            // Once added, the source belongs to the archive; after a failed add it is still ours
            // to free.
            ok = source && zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) >= 0;
            if (!ok && source)
                zip_source_free(source);
        }
        if (!ok || ec)
        {
            // Discarding drops the pending entries without writing, so a half-filled archive never
            // reaches the disk.
            zip_discard(archive);
            return false;
        }
        return zip_close(archive) == 0;
    }

    void useBuildTree()
    {
        // The environment variables override the paths compiled into the test. Give them without a
        // trailing slash, as one is appended here.
        GX::ShaderCompiler::executableFolderOverride = envOr("NORVA_BIN_DIR", NORVA_TEST_BIN_DIR) + "/";
        GX::Engine* engine = GX::Engine::getSingleton();
        engine->builtinResourcesPath = envOr("NORVA_SOURCE_DIR", NORVA_TEST_SOURCE_DIR) + "/BuiltinResources/";
        engine->assetsPath = GX::IO::getExecutableDir();
        engine->isRuntime = true;
    }

    void plainPostEffects(GX::ProjectSettings& settings)
    {
        settings.bloom = false;
        settings.ssr = false;
        settings.fxaa = false;
    }

    SDL_Window* openRenderer(const char* title, int width, int height, std::string& error)
    {
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
        {
            error = SDL_GetError();
            return nullptr;
        }
        SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                              SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (!window)
        {
            error = SDL_GetError();
            SDL_Quit();
            return nullptr;
        }
        // Without a display SDL falls back to a window of its own (the "offscreen"
        // driver), which the renderer cannot draw on.
        void* handle = nullptr;
        if (!GX::getNativeWindowHandle(window, handle))
        {
            const char* driver = SDL_GetCurrentVideoDriver();
            error = std::string("needs a display (run under xvfb-run); SDL's video driver is ") +
                    (driver ? driver : "none");
            SDL_DestroyWindow(window);
            SDL_Quit();
            return nullptr;
        }
        FreeImage_Initialise(FALSE);
        GX::Renderer::init(window, nullptr);
        return window;
    }

    SDL_Window* openPlainRenderer(const char* title, int width, int height, std::string& error)
    {
        useBuildTree();
        GX::ProjectSettings& settings = GX::ProjectSettings::global();
        // Settings go in before openRenderer, so the renderer starts with them already in place.
        settings.shadowsEnabled = false;
        plainPostEffects(settings);
        return openRenderer(title, width, height, error);
    }

    bool captureBackBuffer(int width, int height, std::vector<std::uint8_t>& pixels, const std::string& pngPath,
                           std::string& error)
    {
        if (!gfx::isValid(GX::Renderer::backBuffer.color))
        {
            error = "no back buffer";
            return false;
        }
        // The vector gets its full size before the read is requested, because the pixels arrive in
        // this memory some frames later; it must not be resized in between.
        pixels.assign(std::size_t(width) * std::size_t(height) * 4, 0);
        for (int frame = 0; frame < 3; ++frame)
            GX::Renderer::renderFrame();
        // The value returned is the number of the frame at which the data is there, with 0 meaning
        // no read-back. If it is 5 and the renderer stands at 3, the loop below draws two more
        // frames.
        const std::uint32_t ready = gfx::readTexture(GX::Renderer::backBuffer.color, pixels.data());
        if (ready == 0)
        {
            error = "the back buffer cannot be read";
            return false;
        }
        for (int frame = 0; frame < 3 && GX::Renderer::stats.frameNumber < ready; ++frame)
            GX::Renderer::renderFrame();
        if (GX::Renderer::stats.frameNumber < ready)
        {
            error = "the read-back did not arrive";
            return false;
        }
        // The false at the end says the first row is the bottom one, which suits the upside-down
        // buffer, so the PNG comes out upright.
        FIBITMAP* image = FreeImage_ConvertFromRawBits(pixels.data(), width, height, width * 4, 32, FI_RGBA_RED_MASK,
                                                       FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, false);
        FreeImage_Save(FIF_PNG, image, pngPath.c_str(), PNG_DEFAULT);
        FreeImage_Unload(image);
        return true;
    }

    namespace
    {
        void addFace(GX::SubMesh* subMesh, const glm::vec3& normal, const glm::vec3& u, const glm::vec3& v,
                     const glm::vec3& centre, float halfU, float halfV)
        {
            // Taken before the corners are pushed, so the indices point at this face's own four
            // vertices: the second face starts at 4.
            const auto base = std::uint32_t(subMesh->vertices.size());
            const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const glm::vec2& c : corners)
            {
                GX::MeshVertex vertex;
                vertex.position = centre + u * (c.x * halfU) + v * (c.y * halfV);
                vertex.normal = normal;
                vertex.tangent = u;
                vertex.bitangent = v;
                // Maps the corner range -1..1 to texture coordinates 0..1.
                vertex.texcoord0 = c * 0.5f + 0.5f;
                vertex.color[0] = vertex.color[1] = vertex.color[2] = vertex.color[3] = 255;
                subMesh->vertices.push_back(vertex);
            }
            // The first six indices are the two triangles of the quad, the last six the same
            // triangles reversed. A cube therefore has 24 vertices and 72 indices.
            for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u, 0u, 2u, 1u, 0u, 3u, 2u})
                subMesh->indices.push_back(base + i);
        }
    }

    GX::Mesh* makeTestMesh(const std::string& name, bool cube)
    {
        GX::Mesh* mesh = GX::Mesh::create("memory/", name);
        auto* subMesh = new GX::SubMesh();
        if (cube)
        {
            const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            for (int a = 0; a < 3; ++a)
                for (float sign : {-1.0f, 1.0f})
                {
                    const glm::vec3 n = axes[a] * sign;
                    // For a = 0 and sign -1 the normal is (-1, 0, 0), the centre (-0.5, 0, 0), and
                    // the face spans Y and Z. The two span axes do not flip with the sign, so the
                    // corner order runs the other way round on negative faces; the double winding
                    // makes that harmless.
                    addFace(subMesh, n, axes[(a + 1) % 3], axes[(a + 2) % 3], n * 0.5f, 0.5f, 0.5f);
                }
        }
        else
            addFace(subMesh, glm::vec3(0, 1, 0), glm::vec3(0, 0, 1), glm::vec3(1, 0, 0), glm::vec3(0.0f), 10.0f, 10.0f);
        mesh->addSubMesh(subMesh);
        mesh->load();
        return mesh;
    }

    glm::vec3 colorAt(const std::vector<std::uint8_t>& bgra, int width, int height, GX::Camera* camera,
                      const glm::vec3& world)
    {
        const glm::vec3 screen = camera->worldToScreenPoint(world);
        // The back buffer holds the image upside down.
        const int x = int(screen.x), y = height - 1 - int(screen.y);
        glm::vec3 total(0.0f);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                // At the border the nearest edge pixel is counted again, so x = 0 samples columns
                // 0, 0 and 1 and the divisor stays 9. A point outside the view reads edge pixels
                // instead of failing.
                const int px = std::clamp(x + dx, 0, width - 1), py = std::clamp(y + dy, 0, height - 1);
                const std::uint8_t* p = &bgra[(std::size_t(py) * std::size_t(width) + std::size_t(px)) * 4];
                // Bytes are stored blue, green, red, alpha, so the order is turned round here. The
                // mean stays in 0..255, not 0..1.
                total += glm::vec3(p[2], p[1], p[0]);
            }
        return total / 9.0f;
    }

    void closeRenderer(SDL_Window* window)
    {
        // Also works after a failed start: with no running renderer, only the resources prepared
        // for it are dropped. Either way this comes before the shaders are unloaded and the window
        // goes.
        if (GX::Renderer::initialized)
            GX::Renderer::shutdown();
        else
            GX::Renderer::dropPreparedResources();
        GX::Shader::unloadAll();
        // A window that did not open left nothing else started.
        if (window)
        {
            FreeImage_DeInitialise();
            SDL_DestroyWindow(window);
            SDL_Quit();
        }
        // Done even for a null window, since useBuildTree may have set these paths before the
        // window failed to open.
        GX::Engine* engine = GX::Engine::getSingleton();
        engine->assetsPath.clear();
        engine->builtinResourcesPath.clear();
    }
}
