#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gfx/gfx.h>

struct SDL_Window;

namespace occlusion
{
    class MaskedOcclusion;
}

namespace GX
{
    class Camera;
    class GameObject;
    class Light;
    class Canvas;
    class ProjectSettings;
    class Renderable;
    class Shader;
    class Transform;
    class Texture;
    class Cubemap;
    class Material;

    // What the renderer needs of a camera; the camera component implements it.
    class RenderCamera
    {
    public:
        virtual ~RenderCamera() = default;
        virtual int getDepth() const = 0;
        // Renders each frame by itself (off for cameras drawn on demand).
        virtual bool isAutoRender() const = 0;
        // The Editor's scene camera.
        virtual bool isEditorCamera() const = 0;
        // The component is enabled and its object enabled and active.
        virtual bool isActiveCamera() const = 0;
        // Renders the camera into its block of views starting at viewBase.
        virtual void renderFrame(int viewBase) = 0;
        virtual void createHdrTargets() {}
    };

    struct FrameStats
    {
        float cpuTimeMs = 0.0f;
        float gpuTimeMs = 0.0f;
        float frameTimeMs = 0.0f;
        std::uint32_t drawCalls = 0;
        std::uint32_t triangles = 0;
    };

    // Arguments: the view id, the view block's base, the camera's first pass view, the camera.
    using RenderCallbackFunction = std::function<void(int, int, int, RenderCamera*)>;

    struct RenderCallback
    {
        RenderCallbackFunction function;
        int order = 0;
        std::string id;
    };

    struct PostRenderCallback
    {
        std::function<void()> function;
        std::string id;
    };

    // A billboard drawn this frame, kept for picking editor icons.
    struct BillboardRecord
    {
        Transform* transform = nullptr;
        glm::mat4 model = glm::mat4(1.0f);
        std::vector<glm::vec3> points;  // the six corners of its two triangles, world space
    };

    // The renderer layer's diagnostics: trace and fatal lines go to the log,
    // screenshots are saved as PNG and reported at the next frame end.
    class NorvaGfxDiagnosticCallback : public gfx::CallbackI
    {
    public:
        void fatal(const char* filePath, std::uint16_t line, gfx::Fatal::Enum code, const char* str) override;
        void traceVargs(const char* filePath, std::uint16_t line, const char* format, va_list argList) override;
        void profilerBegin(const char*, std::uint32_t, const char*, std::uint16_t) override {}
        void profilerBeginLiteral(const char*, std::uint32_t, const char*, std::uint16_t) override {}
        void profilerEnd() override {}
        std::uint32_t cacheReadSize(std::uint64_t) override { return 0; }
        bool cacheRead(std::uint64_t, void*, std::uint32_t) override { return false; }
        void cacheWrite(std::uint64_t, const void*, std::uint32_t) override {}
        void screenShot(const char* filePath, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                        gfx::TextureFormat::Enum format, const void* data, std::uint32_t size, bool yflip) override;
        void captureBegin(std::uint32_t, std::uint32_t, std::uint32_t, gfx::TextureFormat::Enum, bool) override {}
        void captureEnd() override {}
        void captureFrame(const void*, std::uint32_t) override {}

        // Moves the pending screenshot messages out.
        std::vector<std::string> takeMessages();

        // Saves BGRA8/RGBA8 rows as a PNG; returns the message to report.
        static std::string saveScreenshot(const char* filePath, std::uint32_t width, std::uint32_t height,
                                          std::uint32_t pitch, gfx::TextureFormat::Enum format, const void* data,
                                          std::uint32_t size, bool yflip);
        // Drops trailing line feeds and carriage returns.
        static std::string trimLineEnd(std::string text);

    private:
        std::mutex mutex;
        std::vector<std::string> messages;
    };

    // The engine's one renderer: the renderer layer, the Dear ImGui context,
    // built-in programs, uniforms, layouts and assets, the registration lists
    // and the frame.
    class Renderer
    {
    public:
        // View plan: camera blocks of 304 views from 0 (no block may end beyond
        // 2003), environment convolution 2003-2044, GI capture 2045, back buffer 2047.
        static constexpr int viewsPerCamera = 304;
        static constexpr int cameraViewsEnd = 2003;
        static constexpr gfx::ViewId backBufferView = 2047;

        static SDL_Window* window;
        static void* nativeContext;
        static glm::vec4 clearColor;
        static std::vector<RenderCallback> renderCallbacks;
        static std::function<void()> uiCallback;
        static std::vector<PostRenderCallback> postRenderCallbacks;
        static std::int32_t width;
        static std::int32_t height;
        static bool initialized;
        static std::vector<RenderCamera*> cameras;
        static std::vector<Light*> lights;
        static std::vector<Renderable*> renderables;
        static std::vector<Canvas*> canvases;
        static std::vector<BillboardRecord> billboards;
        static FrameStats frameStats;
        static std::int64_t gpuMemoryUsedMB;
        static FrameStats lastFrameStats;
        static std::uint32_t frameNumber;
        static ProjectSettings* projectSettings;
        static bool shadowsEnabled;
        static gfx::TextureHandle irradianceMap;
        static gfx::TextureHandle prefilteredMap;
        static gfx::TextureHandle brdfLut;
        static bool giDirty;
        static bool rendering;

        static gfx::ProgramHandle shadowCasterProgram;
        static gfx::ProgramHandle renderableProgram;
        static gfx::ProgramHandle simpleProgram;
        static gfx::ProgramHandle simpleTextureProgram;
        static gfx::ProgramHandle treeBillboardProgram;
        static gfx::ProgramHandle treeCaptureProgram;
        static gfx::ProgramHandle treeBillboardLightProgram;
        static gfx::ProgramHandle billboardProgram;
        static gfx::ProgramHandle combineProgram;
        static gfx::ProgramHandle finalProgram;
        static gfx::ProgramHandle backBufferProgram;
        static gfx::ProgramHandle fxaaProgram;
        static gfx::ProgramHandle presentationProgram;
        static gfx::ProgramHandle bloomProgram;
        static gfx::ProgramHandle reflectionProgram;
        static gfx::ProgramHandle environmentFilterProgram;
        static gfx::ProgramHandle skyboxProgram;
        static gfx::ProgramHandle deferredLightProgram;

        // Full-window colour target of a running game (BGRA8 with depth, at least 8 x 8).
        static gfx::FrameBufferHandle backBuffer;
        static gfx::TextureHandle backBufferColor;
        static std::uint16_t backBufferWidth;
        static std::uint16_t backBufferHeight;

        // Forward passes: colour, alpha and depth written, depth less-or-equal, clockwise culled.
        static constexpr std::uint64_t stateOpaque = GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z |
                                                     GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CW;
        // Shadow casters: depth only.
        static constexpr std::uint64_t stateDepthOnly =
            GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CW;
        // Additive accumulation (one + one).
        static constexpr std::uint64_t stateAdditive =
            GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_BLEND_FUNC(GFX_STATE_BLEND_ONE, GFX_STATE_BLEND_ONE);
        // Full-screen passes that write depth.
        static constexpr std::uint64_t stateFullscreenDepth =
            GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_ALWAYS;
        // The sky without a pass program of its own: colour and alpha, no depth.
        static constexpr std::uint64_t stateSky = GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A;
        static_assert(stateOpaque == 0x500000002full, "opaque state word");
        static_assert(stateDepthOnly == 0x5000000020ull, "depth-only state word");
        static_assert(stateAdditive == 0x222200full, "additive state word");
        static_assert(stateFullscreenDepth == 0x400000008full, "full-screen depth state word");
        static_assert(stateSky == 0xfull, "sky state word");

        // Scene lighting settings.
        static std::uint32_t skyModel;
        static glm::vec4 ambientColor;
        static bool realtimeGIEnabled;
        static float realtimeGIIntensity;
        static Shader* deferredLightShader;
        static bool fogEnabled;
        static bool fogIncludeSkybox;
        static float fogStartDistance;
        static float fogEndDistance;
        static float fogDensity;
        static glm::vec4 fogColor;
        static std::int32_t fogType;
        static glm::vec4 outlineColor;
        static float outlineThickness;
        static std::unique_ptr<occlusion::MaskedOcclusion> occlusionBuffer;

        // Built-in assets (persistent, owned by the asset cache).
        static Texture* nullTexture;
        static Cubemap* nullCubemap;
        static Shader* defaultShader;
        static Material* defaultMaterial;
        static Material* defaultDeferredMaterial;

        // Shared vertex layouts.
        static gfx::VertexLayout positionLayout;
        static gfx::VertexLayout positionTexCoordLayout;
        static gfx::VertexLayout meshVertexLayout;
        static gfx::VertexLayout terrainVertexLayout;
        static gfx::VertexLayout waterVertexLayout;
        static gfx::VertexLayout particleVertexLayout;

        static NorvaGfxDiagnosticCallback diagnosticCallback;

        // ---- Start-up, resources, shutdown
        static void init(SDL_Window* window, void* nativeContext);
        static void createResources();
        static void createVertexLayouts();
        static void resize(std::uint32_t width, std::uint32_t height);
        static void recreateCameraTargets();
        static void destroyResources();
        static void shutdown();

        // A built-in uniform by name (created by createResources); invalid when absent.
        static gfx::UniformHandle getUniform(const std::string& name);
        // The built-in uniforms in creation order: name, type, count.
        struct UniformSpec
        {
            const char* name;
            gfx::UniformType::Enum type;
            std::uint16_t count;
        };
        static const std::vector<UniformSpec>& builtinUniforms();

        // ---- Frame
        static void renderFrame();
        static void endFrame();
        // Sorts the cameras by depth, ascending.
        static void sortCameras();
        // Renders the cameras of this frame, each in the next block of views.
        static void renderCameras();
        // onUpdate of every enabled, non-UI component of every enabled, active object.
        static void updateComponents(const std::vector<GameObject*>& objects);
        // Clear colour packed as RGBA8, red in the highest byte.
        static std::uint32_t packColor(const glm::vec4& color);

        // ---- Shadow maps (ShadowMaps.cpp)
        // Point and spot lights, once per frame before the cameras, in views 0-31.
        static void renderPointAndSpotLightShadows();
        // Directional cascades fitted to the camera, in its block from viewBase.
        static void renderDirectionalLightShadows(Camera* camera, const glm::mat4& inverseView, int viewBase);

        // ---- Callbacks
        static void setUICallback(std::function<void()> callback);
        static std::string addRenderCallback(RenderCallbackFunction function, int order);
        static void removeRenderCallback(const std::string& id);
        static std::string addPostRenderCallback(std::function<void()> function);
        static void removePostRenderCallback(const std::string& id);
        static void clearBillboards();

        // ---- Registration
        static void addRenderable(Renderable* renderable);
        static void removeRenderable(Renderable* renderable);

    private:
        static void drawGameWindow();
        static void createBackBuffer(std::uint32_t width, std::uint32_t height);
        static void destroyBackBuffer();
        static bool libraryStarted;
        static std::map<std::string, gfx::UniformHandle> uniforms;
    };
}
