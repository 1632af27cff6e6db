#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Core/EnumInt.h"
#include "Serialization/Archive.h"

namespace GX
{
    // The presentation's tone-map curve.
    enum class ToneMapOperator : std::int32_t
    {
        Reinhard = 0,
        Aces = 1,
        Uchimura = 2,
    };

    // 0..2; anything else is ACES, the default.
    constexpr ToneMapOperator toneMapOperatorFromInt(std::int32_t value)
    {
        return enumFromInt(value, ToneMapOperator::Uchimura, ToneMapOperator::Aces);
    }

    // Every project-wide setting, stored as "Engine.settings" in the engine's
    // settings folder (data type "Project Settings"). One global instance.
    class ProjectSettings : public Archive
    {
    public:
        static constexpr int currentVersion = 5;
        static constexpr const char* fileName = "Engine.settings";
        static constexpr const char* typeName = "Project Settings";

        // The process-wide settings.
        static ProjectSettings& global();

        ProjectSettings() = default;
        ProjectSettings(const ProjectSettings&) = default;
        ProjectSettings& operator=(const ProjectSettings&) = default;
        ~ProjectSettings() override = default;

        // Reads or writes the record, then normalises the values in memory
        // (so a save writes the values as they stood).
        void serialize(Serializer* serializer) override;
        int getVersion() override { return currentVersion; }

        // Writes the settings to the settings folder + "Engine.settings"
        // through a temporary file; throws std::invalid_argument ("Writing to
        // file failed") when the file cannot be written.
        static void save(ProjectSettings& settings = global());
        // Reads the file when it exists; on any error logs "Project settings
        // load error: ..." and keeps the settings as they were.
        static void load(ProjectSettings& settings = global());

        // 1 Low, 2 Medium, 3 High, 0 Custom.
        int getQualityLevel() const;
        // Sets the fields of a preset (1..3) and turns FXAA and shadows on.
        void applyQualityLevel(int level);

        void setExposure(float value);
        void setBrightness(float value);
        void setContrast(float value);
        void setSaturation(float value);
        void setBloomThreshold(float value);
        void setBloomIntensity(float value);
        void setBloomRadius(float value);
        void setAoRadius(float value);
        void setAoIntensity(float value);
        void setAoBias(float value);
        void setSsrDistance(float value);
        void setSsrThickness(float value);

        // Store the value, then the renderer rebuilds its camera targets.
        void setDynamicResolution(bool value);
        void setAutoDynamicResolution(bool value);
        void setDynamicResolutionValue(float value);

        // Brings every limited field back into its range (non-finite floats
        // take their default).
        void normalize();

        // The stored tone-map int as its curve.
        ToneMapOperator getToneMapOperator() const { return toneMapOperatorFromInt(tonemap); }

        bool getLayerCollision(int layerA, int layerB) const;
        void setLayerCollision(int layerA, int layerB, bool value);

        std::string startupScene;
        int screenWidth = 1280;
        int screenHeight = 800;
        bool useNativeResolution = true;
        bool fullScreen = true;
        bool exclusiveMode = false;
        bool vSync = true;
        bool fxaa = false;
        bool dynamicResolution = false;
        bool autoDynamicResolution = false;
        int autoDynamicResolutionTargetFPS = 60;
        float dynamicResolutionValue = 1.0f;
        int tonemap = 1;
        float exposure = 1.0f;
        float brightness = 0.0f;
        float contrast = 1.0f;
        float saturation = 1.0f;
        bool bloom = false;
        float bloomThreshold = 1.0f;
        float bloomIntensity = 0.1f;
        float bloomRadius = 1.0f;
        int bloomResolutionDivisor = 2;
        bool ssao = false;
        float aoRadius = 1.0f;
        float aoIntensity = 1.0f;
        float aoBias = 0.02f;
        int aoSamples = 16;
        bool ssr = false;
        float ssrDistance = 30.0f;
        float ssrThickness = 0.2f;
        int directionalShadowsQuality = 2048;
        int spotShadowsQuality = 1024;
        int pointShadowsQuality = 2048;
        int shadowsCascadesCount = 4;
        int shadowsSofteness = 2;
        bool shadowsPresetFlag = true;
        bool shadowsEnabled = true;
        float shadowsDistance = 100.0f;
        int textureCompression = 2;
        int textureCompressionQuality = 1;
        int textureMaxResolution = 4096;
        bool steamApiEnabled = false;
        int steamAppId = 0;
        std::vector<std::string> tags;
        std::vector<std::string> layers;
        std::vector<std::string> scenesInBuild;
        // Row by row: entry (i, j) at 32 * i + j.
        std::array<bool, 1024> collisionMatrix = makeFullMatrix();

    private:
        static std::array<bool, 1024> makeFullMatrix()
        {
            std::array<bool, 1024> m;
            m.fill(true);
            return m;
        }
    };

    // Rebuilds the texture caches of every image under the assets folder.
    // `progress` (may be empty) receives the file's label and a percentage.
    void reloadTextures(const std::function<void(std::string, int)>& progress);
}
