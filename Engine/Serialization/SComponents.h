#pragma once

#include "Serialization/SBasic.h"

#include <string>
#include <vector>

namespace GX
{
    // Base of every component record: written first in each of them.
    class SComponent : public Archive
    {
    public:
        bool operator==(const SComponent&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(enabled);
            data(index);
        }

        bool enabled = true;
        // Position in the object's component list (the transform is 0).
        int32_t index = 0;
    };

    class SCSGModel : public SComponent
    {
    public:
        bool operator==(const SCSGModel&) const = default;
    };

    class SLight : public SComponent
    {
    public:
        bool operator==(const SLight&) const = default;

        int getVersion() override { return 1; }
        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(color);
            data(type);
            data(radius);
            data(intensity);
            data(innerRadius);
            data(outerRadius);
            data(bias);
            data(castShadows);
            data(renderMode);
            if (version >= 1)
            {
                data(lightStyle);
                data(lightStyleSpeed);
            }
        }

        SColor color = SColor(1, 1, 1, 1);
        int32_t type = 0;
        int32_t renderMode = 0;
        float radius = 10;
        float innerRadius = 35;
        float outerRadius = 45;
        float intensity = 1;
        std::string lightStyle;
        float lightStyleSpeed = 10;
        float bias = 0.0011f;
        bool castShadows = true;
    };

    class SCamera : public SComponent
    {
    public:
        bool operator==(const SCamera&) const = default;

        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(fov);
            data(nearClipDistance);
            data(farClipDistance);
            data(viewportX);
            data(viewportY);
            data(viewportWidth);
            data(viewportHeight);
            data(depth);
            data(clearColor);
            data(clearFlags);
            data(projectionType);
            data(orthographicSize);
            data(occlusionCulling);
            data(cullingMask);
        }

        float fov = 75;
        float nearClipDistance = 0.1f;
        float farClipDistance = 1000;
        float viewportX = 0;
        float viewportY = 0;
        float viewportWidth = 1;
        float viewportHeight = 1;
        float orthographicSize = 5;
        int32_t depth = 0;
        int32_t projectionType = 0;
        bool occlusionCulling = false;
        SColor clearColor = SColor(1, 1, 1, 1);
        int32_t clearFlags = 0;
        // One element per layer, 1 rendered, 0 not.
        std::vector<int32_t> cullingMask;
    };

    class SMeshRenderer : public SComponent
    {
    public:
        bool operator==(const SMeshRenderer&) const = default;

        int getVersion() override { return 2; }
        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(materialNames);
            data(meshName);
            data(meshSourceFile);
            data(skinRootName);
            data(castShadows);
            data(lightmapSize);
            if (version > 0)
                data(lodMaxDistance);
            if (version > 1)
                data(cullOverMaxDistance);
        }

        std::vector<std::string> materialNames;
        std::string meshName;
        std::string meshSourceFile;
        std::string skinRootName;
        bool castShadows = true;
        char lightmapSize = 0;
        float lodMaxDistance = 50;
        bool cullOverMaxDistance = false;
    };

    class STerrain : public SComponent
    {
    public:
        bool operator==(const STerrain&) const = default;

        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(filePath);
        }

        std::string filePath;
    };
}
