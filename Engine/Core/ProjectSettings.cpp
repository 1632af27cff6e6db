/*
 * Holds the project's settings, saves and loads them in a versioned layout, and keeps the
 * image-effect values within limits. serialize() passes the fields in a fixed order, gives
 * defaults to groups an older file lacks, and ends in normalize(). The quality level is not
 * stored: it is worked out by comparing fields with a preset table, and applying a level copies a
 * row back into them. A separate function, reloadTextures(), refreshes the texture caches of the
 * image files in the assets folder through the asset service.
 */
#include "Core/ProjectSettings.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Core/Services.h"
#include "Serialization/BinarySerializer.h"

namespace GX
{
    namespace
    {
        // NaN and infinities give the fallback, not the nearest bound; finite values are clamped.
        // With fallback 1 and range 0.01 to 16, the value 20 becomes 16 but infinity becomes 1.
        float limit(float value, float fallback, float low, float high)
        {
            if (!std::isfinite(value))
                return fallback;
            value = std::min(value, high);
            return std::max(value, low);
        }

        // One row of the table per quality level, level 1 first. The rows are filled by position,
        // so reordering these members means reordering every row.
        struct Preset
        {
            int directional, spot, point, cascades, softness;
            bool presetFlag, bloom, ssao, ssr;
            int aoSamples, bloomDivisor;
        };

        const Preset presets[3] = {
            {1024, 512, 512, 2, 2, false, false, false, false, 8, 4},
            {2048, 1024, 1024, 4, 2, true, true, true, false, 16, 2},
            {4096, 2048, 2048, 4, 4, true, true, true, true, 32, 1},
        };
    }

    ProjectSettings& ProjectSettings::global()
    {
        static ProjectSettings settings;
        return settings;
    }

    void ProjectSettings::serialize(Serializer* s)
    {
        Archive::serialize(s);
        // The base call above has to run first, since the version tested here comes with it. An
        // unknown version is refused before any field is read, because its layout could not be
        // followed.
        const bool reading = isReading();
        if (reading && (version < 0 || version > currentVersion))
            throw std::invalid_argument("Unsupported project settings version");

        // The fields are passed by position, so the order of the calls is the file layout.
        // Inserting or moving one here would break existing files; additions belong in a new
        // version block at the end.
        data(startupScene);
        data(screenWidth);
        data(screenHeight);
        data(useNativeResolution);
        data(fullScreen);
        data(exclusiveMode);
        data(vSync);
        data(fxaa);
        data(dynamicResolution);
        data(autoDynamicResolution);
        data(autoDynamicResolutionTargetFPS);
        data(dynamicResolutionValue);
        data(directionalShadowsQuality);
        data(spotShadowsQuality);
        data(pointShadowsQuality);
        data(shadowsCascadesCount);
        data(shadowsSofteness);
        data(shadowsPresetFlag);
        data(shadowsEnabled);
        data(shadowsDistance);
        data(textureCompression);
        data(textureCompressionQuality);
        data(textureMaxResolution);
        data(steamApiEnabled);
        data(steamAppId);
        data(tags);
        data(layers);
        data(scenesInBuild);
        for (bool& entry : collisionMatrix)
            data(entry);

        // Each block from here on exists only from its version upwards. A version 2 file supplies
        // the tone and bloom groups, while the ambient occlusion, sample count and reflection
        // groups take the defaults in the else branches. Those branches test for reading so that
        // writing cannot reset live values.
        if (version >= 1)
        {
            data(tonemap);
            data(exposure);
            data(brightness);
            data(contrast);
            data(saturation);
        }
        else if (reading)
        {
            // Set explicitly, because the object being read into may already hold other values.
            tonemap = 1;
            exposure = 1.0f;
            brightness = 0.0f;
            contrast = 1.0f;
            saturation = 1.0f;
        }

        if (version >= 2)
        {
            data(bloom);
            data(bloomThreshold);
            data(bloomIntensity);
            data(bloomRadius);
        }
        else if (reading)
        {
            bloom = false;
            bloomThreshold = 1.0f;
            bloomIntensity = 0.1f;
            bloomRadius = 1.0f;
        }

        if (version >= 3)
        {
            data(ssao);
            data(aoRadius);
            data(aoIntensity);
            data(aoBias);
        }
        else if (reading)
        {
            ssao = false;
            aoRadius = 1.0f;
            aoIntensity = 1.0f;
            aoBias = 0.02f;
        }

        if (version >= 4)
        {
            data(aoSamples);
            data(bloomResolutionDivisor);
        }
        else if (reading)
        {
            aoSamples = 16;
            bloomResolutionDivisor = 2;
        }

        if (version >= 5)
        {
            data(ssr);
            data(ssrDistance);
            data(ssrThickness);
        }
        else if (reading)
        {
            ssr = false;
            ssrDistance = 30.0f;
            ssrThickness = 0.2f;
        }

        // Runs when writing too, but after the fields have been passed on, so it corrects the
        // object in memory and not the data just written.
        normalize();
    }

    void ProjectSettings::normalize()
    {
        ssrDistance = limit(ssrDistance, 30.0f, 0.1f, 500.0f);
        ssrThickness = limit(ssrThickness, 0.2f, 0.001f, 5.0f);
        // Settings with a few allowed values fall back to the middle one instead of being clamped:
        // 64 samples become 16, and a divisor of 3 becomes 2.
        if (aoSamples != 8 && aoSamples != 32)
            aoSamples = 16;
        if (bloomResolutionDivisor != 1 && bloomResolutionDivisor != 4)
            bloomResolutionDivisor = 2;
        aoRadius = limit(aoRadius, 1.0f, 0.01f, 20.0f);
        aoIntensity = limit(aoIntensity, 1.0f, 0.0f, 4.0f);
        aoBias = limit(aoBias, 0.02f, 0.0f, 0.5f);
        bloomThreshold = limit(bloomThreshold, 1.0f, 0.0f, 32.0f);
        bloomIntensity = limit(bloomIntensity, 0.1f, 0.0f, 4.0f);
        bloomRadius = limit(bloomRadius, 1.0f, 0.5f, 4.0f);
        // The cast turns a negative number into a very large one, so a single comparison rejects
        // both ends: -1 fails the test just as 3 does, and both become 1.
        if (static_cast<unsigned>(tonemap) > 2u)
            tonemap = 1;
        exposure = limit(exposure, 1.0f, 0.01f, 16.0f);
        brightness = limit(brightness, 0.0f, -1.0f, 1.0f);
        contrast = limit(contrast, 1.0f, 0.0f, 4.0f);
        saturation = limit(saturation, 1.0f, 0.0f, 4.0f);
    }

    void ProjectSettings::save(ProjectSettings& settings)
    {
        std::string path = Engine::getSingleton()->settingsPath + fileName;
        std::string error;
        // A failed write is reported by the return value and turned into an exception here, so
        // callers must be ready to catch it.
        if (!BinarySerializer::saveFile(path, settings, typeName, &error))
            throw std::invalid_argument(Serializer::writeFailed);
    }

    // A missing file leaves the settings as they are without an error. A file that cannot be read
    // is logged and not thrown, unlike a failed save.
    void ProjectSettings::load(ProjectSettings& settings)
    {
        std::string path = Engine::getSingleton()->settingsPath + fileName;
        if (!IO::fileExists(path))
            return;
        try
        {
            // Read into a temporary, so that a failure half-way cannot leave a mix of old and new
            // values.
            ProjectSettings loaded;
            BinarySerializer::loadFile(path, loaded, typeName);
            settings = loaded;
            // The assignment may carry over a pointer to the serializer of the finished load.
            settings.serializer = nullptr;
        }
        catch (const std::exception& e)
        {
            Debug::logError(std::string("Project settings load error: ") + e.what());
        }
    }

    // Returns 1 to 3 for an exact match with a row and 0 for a custom mix. Changing only aoSamples
    // from 16 to 32 on level 2 already gives 0. A field added to the table must be added both here
    // and in applyQualityLevel().
    int ProjectSettings::getQualityLevel() const
    {
        if (!fxaa || !shadowsEnabled)
            return 0;
        for (int i = 0; i < 3; ++i)
        {
            const Preset& p = presets[i];
            if (directionalShadowsQuality == p.directional && spotShadowsQuality == p.spot &&
                pointShadowsQuality == p.point && shadowsCascadesCount == p.cascades &&
                shadowsSofteness == p.softness && shadowsPresetFlag == p.presetFlag && bloom == p.bloom &&
                ssao == p.ssao && ssr == p.ssr && aoSamples == p.aoSamples &&
                bloomResolutionDivisor == p.bloomDivisor)
                return i + 1;
        }
        return 0;
    }

    // Levels outside 1 to 3 change nothing. Settings outside the table, such as the shadow
    // distance and exposure, keep their values.
    void ProjectSettings::applyQualityLevel(int level)
    {
        if (level < 1 || level > 3)
            return;
        const Preset& p = presets[level - 1];
        directionalShadowsQuality = p.directional;
        spotShadowsQuality = p.spot;
        pointShadowsQuality = p.point;
        shadowsCascadesCount = p.cascades;
        shadowsSofteness = p.softness;
        shadowsPresetFlag = p.presetFlag;
        bloom = p.bloom;
        ssao = p.ssao;
        ssr = p.ssr;
        aoSamples = p.aoSamples;
        bloomResolutionDivisor = p.bloomDivisor;
        // Not in the table because every level needs both on; getQualityLevel() answers 0 if
        // either is off.
        fxaa = true;
        shadowsEnabled = true;
    }

    // The limits and fallbacks of these setters repeat those in normalize(). Change both together,
    // or a value accepted here will be altered at the next save or load.
    void ProjectSettings::setExposure(float v) { exposure = limit(v, 1.0f, 0.01f, 16.0f); }
    void ProjectSettings::setBrightness(float v) { brightness = limit(v, 0.0f, -1.0f, 1.0f); }
    void ProjectSettings::setContrast(float v) { contrast = limit(v, 1.0f, 0.0f, 4.0f); }
    void ProjectSettings::setSaturation(float v) { saturation = limit(v, 1.0f, 0.0f, 4.0f); }
    void ProjectSettings::setBloomThreshold(float v) { bloomThreshold = limit(v, 1.0f, 0.0f, 32.0f); }
    void ProjectSettings::setBloomIntensity(float v) { bloomIntensity = limit(v, 0.1f, 0.0f, 4.0f); }
    void ProjectSettings::setBloomRadius(float v) { bloomRadius = limit(v, 1.0f, 0.5f, 4.0f); }
    void ProjectSettings::setAoRadius(float v) { aoRadius = limit(v, 1.0f, 0.01f, 20.0f); }
    void ProjectSettings::setAoIntensity(float v) { aoIntensity = limit(v, 1.0f, 0.0f, 4.0f); }
    void ProjectSettings::setAoBias(float v) { aoBias = limit(v, 0.02f, 0.0f, 0.5f); }
    void ProjectSettings::setSsrDistance(float v) { ssrDistance = limit(v, 30.0f, 0.1f, 500.0f); }
    void ProjectSettings::setSsrThickness(float v) { ssrThickness = limit(v, 0.2f, 0.001f, 5.0f); }

    void ProjectSettings::setDynamicResolution(bool value)
    {
        // Stored before the rebuild, so that a renderer reading this setting sees the new value.
        // The rebuild happens on every call, even when the value is unchanged.
        dynamicResolution = value;
        Services::renderer().rebuildCameraTargets();
    }

    void ProjectSettings::setAutoDynamicResolution(bool value)
    {
        autoDynamicResolution = value;
        Services::renderer().rebuildCameraTargets();
    }

    void ProjectSettings::setDynamicResolutionValue(float value)
    {
        dynamicResolutionValue = value;
        Services::renderer().rebuildCameraTargets();
    }

    bool ProjectSettings::getLayerCollision(int a, int b) const
    {
        if (a < 0 || a > 31 || b < 0 || b > 31)
            return false;
        // The matrix is flat, with 32 entries per first layer: (3, 5) is entry 101 and (5, 3) is
        // entry 163, so the two orders are held separately. The range check above keeps the index
        // within 0 to 1023.
        return collisionMatrix[static_cast<size_t>(32 * a + b)];
    }

    void ProjectSettings::setLayerCollision(int a, int b, bool value)
    {
        if (a < 0 || a > 31 || b < 0 || b > 31)
            return;
        // Writes the entry for this order of the layers only.
        collisionMatrix[static_cast<size_t>(32 * a + b)] = value;
    }

    void reloadTextures(const std::function<void(std::string, int)>& progress)
    {
        Engine& engine = *Engine::getSingleton();
        const std::string assets = engine.assetsPath;
        std::vector<std::string> files;
        // The paths are collected before any work starts, so the total is known for the progress
        // report.
        IO::listFiles(assets, true, nullptr, [&](std::string folder, std::string name) {
            if (tableContains(imageFileExtensions, IO::getFileExtension(name)))
                files.push_back(folder + name);
            return true;
        });

        AssetService& assetService = Services::assets();
        const int total = static_cast<int>(files.size());
        for (int i = 0; i < total; ++i)
        {
            const std::string& file = files[static_cast<size_t>(i)];
            if (progress)
            {
                std::string label = IO::getFileName(file) + " (" + std::to_string(i) + "/" + std::to_string(total) + ")";
                // Reported before the file is handled, so four files give 0, 25, 50 and 75, and
                // 100 is not reached. The division is never by zero, since the loop does not run
                // without files.
                progress(label, static_cast<int>(static_cast<float>(i) * (100.0f / static_cast<float>(total))));
            }

            bool reloaded = false;
            for (const AssetService::LoadedAsset& entry : assetService.getLoadedAssets())
            {
                if (entry.type == "Texture" && entry.loaded && entry.key == file)
                {
                    std::string cache = assetService.getTextureCachePath(entry.asset);
                    // The old cache has to go before the reload, which could otherwise pick it up
                    // again.
                    if (!cache.empty() && IO::fileExists(cache))
                        IO::deleteFile(cache);
                    assetService.reloadAsset(entry.asset);
                    reloaded = true;
                    // Leaving at once also matters because a reload may change the list being
                    // walked.
                    break;
                }
            }
            if (reloaded)
                continue;

            // A texture that is not loaded has no entry to ask for its cache path, so the path is
            // built from the file name relative to the assets folder.
            std::string relative = file;
            // An empty search text would match at the same position without erasing anything, and
            // the loop below would never end.
            if (!assets.empty())
            {
                for (size_t pos = relative.find(assets); pos != std::string::npos; pos = relative.find(assets, pos))
                    relative.erase(pos, assets.size());
            }
            // With assets in "/p/Assets/", the file "/p/Assets/ui/a.png" becomes "ui/a.png", and
            // the hash of that text names the cache file.
            std::string cache = engine.libraryPath + IO::getFilePath(relative) + Hash::md5(relative) + ".texture";
            // Without a cache file there is nothing outdated to replace.
            if (!IO::fileExists(cache))
                continue;
            // The texture is loaded only for the refresh: its cache is deleted, the reload
            // follows, and the asset is then deleted again. If loading fails, the cache file
            // stays.
            if (Asset* texture = assetService.loadTexture(assets, relative))
            {
                IO::deleteFile(cache);
                assetService.reloadAsset(texture);
                assetService.deleteAsset(texture);
            }
        }
    }
}
