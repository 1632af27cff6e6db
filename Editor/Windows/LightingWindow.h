#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

struct SDL_Window;

namespace GX
{
    class BakeProgress;
    struct BakeProgressOptions;
    class EditorSettings;
    class Material;
    class Texture;

    // The "Lighting" panel: the scene's sky, ambient colour, fog and realtime GI
    // (renderer state), the lightmap bake settings (LightmapBaker's), each change
    // one undo step; and the realtime GI update, static geometry rebuild,
    // clearing of baked data and the lighting bake.
    class LightingWindow
    {
    public:
        LightingWindow();
        ~LightingWindow();

        // Draws the panel (UI thread, once per frame).
        void update();
        // The edit buffers from the renderer and the baker (the first frame and every scene open).
        void loadEditBuffers();
        // The five bake settings from the editor settings, and back.
        static void readBakeSettings(const EditorSettings& from);
        static void writeBakeSettings(EditorSettings& to);

        // Deletes the scene's lightmap folder, reloads the assets and the lightmaps; no undo step.
        void clearBakedData();
        // Queues runBake after the frame.
        void bakeLighting();
        // The bake: progress window and report, LightmapBaker::bakeAll, the outcome logged, assets reloaded.
        void runBake();

        bool open = true;
        std::vector<int> lightmapSizes = {64, 128, 256, 512, 1024, 2048, 4096};
        Texture* materialIcon = nullptr;
        glm::vec4 ambientBuffer = glm::vec4(1.0f);
        glm::vec4 ambientAtActivation = glm::vec4(1.0f);
        glm::vec4 fogColorBuffer = glm::vec4(1.0f);
        float fogDensityBuffer = 0.0f;
        float realtimeGIIntensityBuffer = 0.0f;
        float bakedGIIntensityBuffer = 0.0f;

        // ---- Services (the defaults are the Editor's own)
        // The bake's owner window (default: the main window's SDL window).
        std::function<SDL_Window*()> ownerWindow;
        // Starts the progress (default: BakeProgress::begin with progressOptions).
        std::function<BakeProgress(SDL_Window*)> startProgress;
        // The bake itself (default: LightmapBaker::bakeAll).
        std::function<void(BakeProgress&)> bake;
        // Rebuilds the asset tree and reloads changed assets (default: nothing).
        std::function<void()> reloadAssets;
        // Selects a file in the asset browser (default: nothing).
        std::function<void(const std::string&)> focusOnFile;

        // ---- Change handlers: one undo step each, then the new value applied
        void onChangeSkyModel(int oldValue, int newValue);
        void onDropSkyboxMaterial(Material* material);
        void onClearSkyboxMaterial();
        void onChangeAmbientColor(glm::vec4 oldValue, glm::vec4 newValue);
        void onChangeRealtimeGI(bool oldValue, bool newValue);
        void onChangeRealtimeGIIntensity(float oldValue, float newValue);
        void onChangeFogEnabled(bool oldValue, bool newValue);
        void onChangeFogColor(glm::vec4 oldValue, glm::vec4 newValue);
        void onChangeFogStartDistance(float oldValue, float newValue);
        void onChangeFogEndDistance(float oldValue, float newValue);
        void onChangeFogDensity(float oldValue, float newValue);
        void onChangeFogType(int oldValue, int newValue);
        void onChangeFogIncludeSkybox(bool oldValue, bool newValue);
        void onChangeLightmapSize(int oldValue, int newValue);
        void onChangeGIBake(bool oldValue, bool newValue);
        void onChangeGIBounces(int oldValue, int newValue);
        void onChangeGIIntensity(float oldValue, float newValue);
        void onChangeGIQuality(int oldValue, int newValue);

    private:
        void drawRows();
        void drawSkyMaterialRow();
    };
}
