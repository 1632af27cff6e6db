#pragma once

#include "Renderer/StaticBatching.h"

namespace GX
{
    // The scene's renderer service over the renderer's own state: a loaded scene's
    // ambient colour, sky, realtime GI and fog are what the renderer draws with,
    // and a saved scene stores what the renderer holds.
    class RendererSceneService : public StaticBatchingSceneService
    {
    public:
        glm::vec4 getAmbientColor() override;
        void setAmbientColor(glm::vec4 value) override;
        int getSkyModel() override;
        void setSkyModel(int value) override;
        std::string getSkyMaterialName() override;
        void setSkyMaterial(const std::string& assetName) override;
        bool getRealtimeGI() override;
        void setRealtimeGI(bool value) override;
        float getRealtimeGIIntensity() override;
        void setRealtimeGIIntensity(float value) override;
        Fog getFog() override;
        void setFog(const Fog& value) override;
    };

    // Installs the renderer-backed scene service (static batches included).
    void installRendererSceneService();
}
