#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gfx/gfx.h>

#include "Renderer/BuiltinUniform.h"
#include "Renderer/Renderable.h"
#include "Renderer/RendererEnums.h"

struct SDL_Window;
struct ImGuiIO;

namespace occlusion
{
    class MaskedOcclusion;
}

namespace GX
{
    // Widens Dear ImGui's double-click time to two and a half frames when frames are slow: the interface sees
    // each press a frame apart, so at a few frames a second two quick clicks would never be a double click.
    void keepDoubleClicksAtLowFrameRates(ImGuiIO& io);

    class Camera;
    class GameObject;
    class Light;
    class Canvas;
    class UIElement;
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
        // The camera component behind this render camera (null for other kinds); cheaper than a cast per draw.
        virtual Camera* asCamera() { return nullptr; }
    };

    // What the renderer needs of the game UI: every canvas drawn into the
    // current Dear ImGui window. The UI installs it when a canvas attaches.
    class CanvasDrawer
    {
    public:
        virtual ~CanvasDrawer() = default;
        virtual void renderCanvases(const std::vector<GameObject*>& objects, glm::vec2 sizeCorrection) = 0;
    };

    struct FrameStats
    {
        float cpuTimeMs = 0.0f;
        float gpuTimeMs = 0.0f;
        float frameTimeMs = 0.0f;
        std::uint32_t drawCalls = 0;
        std::uint32_t triangles = 0;
    };

    // The renderer's statistics: the frame being drawn (added to by every
    // camera pass, reset at each frame start), the copy taken at the last
    // frame end, the layer's texture and target memory (1,000,000 bytes) and
    // the number the layer gave the last frame.
    struct RenderStatistics
    {
        FrameStats frame;
        FrameStats lastFrame;
        std::int64_t gpuMemoryUsedMB = 0;
        std::uint32_t frameNumber = 0;
    };

    // Scene fog; colour in gamma space. Start and end bound the linear mode,
    // density the exponential ones.
    struct FogSettings
    {
        bool enabled = false;
        bool includeSkybox = false;
        float startDistance = 10.0f;
        float endDistance = 100.0f;
        float density = 0.25f;
        glm::vec4 color = glm::vec4(1.0f, 1.0f, 1.0f, 1.0f);
        FogMode mode = FogMode::Linear;
    };

    // Scene ambient light, gamma space.
    struct AmbientSettings
    {
        glm::vec4 color = glm::vec4(0.7f, 0.7f, 0.7f, 1.0f);
    };

    // How the scene's sky material is drawn.
    struct SkySettings
    {
        SkyModel model = SkyModel::Box;
    };

    // Realtime global illumination and the convolved environment maps.
    struct GISettings
    {
        bool realtimeEnabled = true;
        float realtimeIntensity = 1.0f;
        // The GI cube map is rebuilt at the next frame.
        bool dirty = false;
        gfx::TextureHandle irradianceMap;
        gfx::TextureHandle prefilteredMap;
        gfx::TextureHandle brdfLut;
    };

    // The scene view's shadow switch; maps are drawn only when it and the
    // project's shadow setting are both on.
    struct ShadowSettings
    {
        bool enabled = true;
    };

    // Selection outline of the Editor's scene view (thickness in pixels).
    struct OutlineSettings
    {
        glm::vec4 color = glm::vec4(1.0f, 0.62f, 0.07f, 1.0f);
        float thickness = 3.0f;
    };

    // The built-in programs; deferredLight is the first pass of the deferred
    // light shader and belongs to it.
    struct BuiltinPrograms
    {
        gfx::ProgramHandle shadowCaster;
        // The caster program without its alpha test (depth only), for casters
        // whose albedo map is the null texture.
        gfx::ProgramHandle shadowCasterOpaque;
        gfx::ProgramHandle renderable;
        gfx::ProgramHandle simple;
        gfx::ProgramHandle simpleTexture;
        gfx::ProgramHandle treeBillboard;
        gfx::ProgramHandle treeCapture;
        gfx::ProgramHandle treeBillboardLight;
        gfx::ProgramHandle billboard;
        gfx::ProgramHandle combine;
        gfx::ProgramHandle final;
        gfx::ProgramHandle backBuffer;
        gfx::ProgramHandle fxaa;
        gfx::ProgramHandle presentation;
        gfx::ProgramHandle bloom;
        gfx::ProgramHandle reflection;
        gfx::ProgramHandle environmentFilter;
        gfx::ProgramHandle skybox;
        gfx::ProgramHandle deferredLight;
        // The composition by BuiltinShaders::combineFragmentVariants' index (0 is combine).
        std::array<gfx::ProgramHandle, 4> combineVariants;
        // The deferred light shader's variants by the shadow maps a light reads
        // (0..4), each without the other paths; invalid where one failed (see
        // Renderer::deferredLightProgram).
        std::array<gfx::ProgramHandle, 5> deferredLightByMaps;
    };

    // Full-window colour target of a running game (BGRA8 with depth, at least 8 x 8).
    struct BackBufferTarget
    {
        gfx::FrameBufferHandle frameBuffer;
        gfx::TextureHandle color;
        std::uint16_t width = 0;
        std::uint16_t height = 0;
    };

    // The shared vertex layouts.
    struct VertexLayouts
    {
        gfx::VertexLayout position;
        gfx::VertexLayout positionTexCoord;
        gfx::VertexLayout mesh;
        gfx::VertexLayout terrain;
        gfx::VertexLayout water;
        gfx::VertexLayout particle;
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
        // The camera whose pass drew it; null outside a camera pass.
        const RenderCamera* camera = nullptr;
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
        // 2003), environment capture 2003-2008 and convolution 2003-2044 (frames
        // of their own), back buffer 2047.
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
        static RenderableList renderables;
        static std::vector<Canvas*> canvases;
        static std::vector<UIElement*> uiElements;
        static CanvasDrawer* canvasDrawer;
        // Only the last pass of each camera: a camera's pass replaces its
        // entries, and destroyed owners and cameras are dropped.
        static std::vector<BillboardRecord> billboards;
        // The camera whose pass is drawing (billboards are kept under it).
        static const RenderCamera* billboardCamera;
        static RenderStatistics stats;
        static ProjectSettings* projectSettings;
        static bool rendering;
        // Nonzero, and new for each frame, while the frame's shadow and camera
        // passes run (nothing changes the scene then): renderers may keep what
        // they answered once for the rest of those passes.
        static std::uint32_t passFrame;
        // Starts a frame's shadow and camera passes (a passFrame never used before)
        // and ends them (passFrame 0).
        static void beginPassFrame();
        static void endPassFrame() { passFrame = 0; }
        // Moves, at the start of a frame's passes, when something every renderer's
        // kept answers depend on changed since the last frame (an asset's content,
        // the shader programs, play mode, the default shader, material and null
        // texture, the caster program): then every kept answer is taken anew.
        static std::uint64_t keptRevision;
        // Whether some registered camera culls by occlusion, taken at the start of each frame's passes: without
        // one, occlusion-static renderers draw in those passes on the paths of the others and keep no occlusion
        // results (a camera that does not cull leaves every result clear). A change moves keptRevision.
        static bool occlusionCullingInUse;

        static BuiltinPrograms programs;

        static BackBufferTarget backBuffer;

        // Forward passes: colour, alpha and depth written, depth less-or-equal, clockwise culled.
        static constexpr std::uint64_t stateOpaque = GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z |
                                                     GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CW;
        // Shadow casters: depth only.
        static constexpr std::uint64_t stateDepthOnly =
            GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CW;
        // Additive accumulation (one + one).
        static constexpr std::uint64_t stateAdditive =
            GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_BLEND_ADD;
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

        // Scene lighting settings (scene files store them, the Lighting window edits them).
        static SkySettings sky;
        static AmbientSettings ambient;
        static GISettings gi;
        static FogSettings fog;
        static ShadowSettings shadows;
        static OutlineSettings outline;
        static Shader* deferredLightShader;
        // The define set of the deferred light variant that reads that many shadow maps.
        static std::string deferredLightDefines(int shadowMaps);
        // The deferred light program reading that many shadow maps (0..4): its variant, the general one where it is missing.
        static gfx::ProgramHandle deferredLightProgram(int shadowMaps);
        static std::unique_ptr<occlusion::MaskedOcclusion> occlusionBuffer;

        // Built-in assets (persistent, owned by the asset cache).
        static Texture* nullTexture;
        static Cubemap* nullCubemap;
        static Shader* defaultShader;
        static Material* defaultMaterial;
        static Material* defaultDeferredMaterial;

        static VertexLayouts layouts;

        static NorvaGfxDiagnosticCallback diagnosticCallback;

        // ---- Start-up, resources, shutdown
        // Starts the renderer on the window; `beforePrograms` (may be empty) runs
        // right after the graphics layer has started, before any program links.
        static void init(SDL_Window* window, void* nativeContext, const std::function<void()>& beforePrograms = {});
        // Starts compiling the built-in shader stages in the background (with an
        // open project), so that createResources finds them compiled, and makes
        // the memory of the start in a window of this size resident.
        static void prepareResources(int width, int height);
        // Waits for the built-in shader batch and the occlusion buffer prepareResources
        // started and drops them (a start that did not happen, or a shutdown), so that no
        // compile runs on into folders that may be gone.
        static void dropPreparedResources();
        static void createResources();
        // Creates the built-in uniforms and their index table (part of
        // createResources; a bare set-up without the programs may call it alone).
        static void createUniforms();
        static void createVertexLayouts();
        static void resize(std::uint32_t width, std::uint32_t height);
        static void recreateCameraTargets();
        static void destroyResources();
        static void shutdown();

        // A built-in uniform by name (created by createResources); invalid when absent.
        static gfx::UniformHandle getUniform(const std::string& name);
        // A built-in uniform by its index: the per-draw path, no name lookup; invalid when absent.
        static gfx::UniformHandle uniform(BuiltinUniform id) { return uniformTable[std::size_t(id)]; }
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
        // The same for those of `frameCameras` that are still registered (a
        // camera that joins during the frame renders from the next one); false
        // when none of them renders.
        static bool renderCameras(const std::vector<RenderCamera*>& frameCameras);
        // Whether renderCameras(frameCameras) would render at least one camera.
        static bool anyCameraRenders(const std::vector<RenderCamera*>& frameCameras);
        // onUpdate of every enabled, non-UI component of every enabled, active object.
        static void updateComponents(const std::vector<GameObject*>& objects);
        // The same for the engine's list of objects as it was at `revision`
        // (Engine::getGameObjectsRevision): only the objects that have updating
        // components are walked, kept while that list and GameObject::getUpdatingRevision stay.
        static void updateComponents(const std::vector<GameObject*>& objects, std::uint64_t revision);
        // Clear colour packed as RGBA8, red in the highest byte.
        static std::uint32_t packColor(const glm::vec4& color);

        // ---- Shadow maps (ShadowMaps.cpp)
        // Point and spot lights, once per frame before the cameras, in views 0-31.
        static void renderPointAndSpotLightShadows();
        // Directional cascades fitted to the camera, in its block from viewBase.
        static void renderDirectionalLightShadows(Camera* camera, const glm::mat4& inverseView, int viewBase);

        // ---- Callbacks
        // Replaces the interface callback (empty: none); safe from inside the running callback.
        static void setUICallback(std::function<void()> callback);
        // Calls the interface callback once, as the frame does right after the Dear ImGui frame began.
        static void callUICallback();
        static std::string addRenderCallback(RenderCallbackFunction function, int order);
        static void removeRenderCallback(const std::string& id);
        static std::string addPostRenderCallback(std::function<void()> function);
        static void removePostRenderCallback(const std::string& id);
        static void clearBillboards();
        // Draws every canvas into the current Dear ImGui window; objects in
        // hierarchy order, the correction added to the window size for the scale.
        static void renderCanvases(const std::vector<GameObject*>& objects, glm::vec2 sizeCorrection);
        // Starts a camera's pass: drops its earlier billboards and keeps new ones under it.
        static void beginCameraBillboards(const RenderCamera* camera);
        // Ends the pass: later billboards belong to no camera.
        static void endCameraBillboards();
        // Drops the billboards owned by that transform.
        static void forgetBillboards(const Transform* owner);
        // Drops the billboards drawn for that camera.
        static void forgetCameraBillboards(const RenderCamera* camera);

        // ---- Registration
        static void addRenderable(Renderable* renderable);
        static void removeRenderable(Renderable* renderable);

    private:
        static void drawGameWindow();
        static void createBackBuffer(std::uint32_t width, std::uint32_t height);
        static void destroyBackBuffer();
        static bool libraryStarted;
        static std::map<std::string, gfx::UniformHandle> uniforms;
        static gfx::UniformHandle uniformTable[std::size_t(BuiltinUniform::Count)];
    };
}
