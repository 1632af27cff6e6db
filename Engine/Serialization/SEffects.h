/*
 * Declares the effect components, two of which embed a whole SMaterial record while the decal
 * holds its material as a string. The cloud record is the one whose sequence of fields isn't
 * decided by its version alone, which it reports through `layoutByVersion` so that it isn't
 * checked against a plan.
 */
#pragma once

#include "Serialization/SComponents.h"
#include "Serialization/SMaterial.h"

namespace GX
{
    class SWater : public SComponent
    {
    public:
        bool operator==(const SWater&) const;

        void serialize(Serializer* s) override;

        int32_t size = 100;
        bool reflections = true;
        SMaterial material;
        bool reflectSkybox = true;
        bool reflectObjects = true;
        float reflectionsDistance = 100;
        int32_t reflectionsQuality = 1;
    };

    class SCloudSystem : public SComponent
    {
    public:
        bool operator==(const SCloudSystem&) const;

        // From version 1 on the four fields from `layerHeight` down are stored too.
        int getVersion() override { return 1; }
        void serialize(Serializer* s) override;
        // The material is stored only when `hasMaterial` is set.
        bool layoutByVersion() const override { return false; }

        float coverage = 0.5f;
        float density = 1;
        SVector3 wind = SVector3(1, 0, 0);
        // The material record is stored only when this is set.
        bool hasMaterial = false;
        // Keeps its earlier content when a record without a material is read, so test
        // `hasMaterial` before using it.
        SMaterial material;
        float layerHeight = 600;
        float layerThickness = 350;
        float spatialScale = 0.003f;
        float animationSpeed = 6;
    };

    class SSpline : public SComponent
    {
    public:
        bool operator==(const SSpline&) const;

        void serialize(Serializer* s) override;

        bool closed = false;
        // Each point is a nested record with its own version, 16 bytes when packed.
        std::vector<SVector3> points;
    };

    class SVideoPlayer : public SComponent
    {
    public:
        bool operator==(const SVideoPlayer&) const;

        void serialize(Serializer* s) override;

        std::string videoClip;
        bool playOnStart = false;
        bool loop = false;
    };

    class SDecalRenderer : public SComponent
    {
    public:
        bool operator==(const SDecalRenderer&) const;

        void serialize(Serializer* s) override;

        std::string material;
    };
}
