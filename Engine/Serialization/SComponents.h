/*
 * Declares the base that component records share and several of the components. The defaults also
 * stand in for fields that an older file doesn't store, when it is read into a fresh record.
 * `getVersion` is overridden where the layout has grown past version 0, and it must change
 * together with the checks in `serialize`. Members are in places declared in a different order
 * from the stored one, so only `serialize` tells the layout.
 */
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
        bool operator==(const SComponent&) const;

        void serialize(Serializer* s) override;

        bool enabled = true;
        // Position in the object's component list (the transform is 0).
        int32_t index = 0;
    };

    // Adds no fields and doesn't override `serialize`, so its stored record is just the version,
    // `enabled` and `index`.
    class SCSGModel : public SComponent
    {
    public:
        bool operator==(const SCSGModel&) const;
    };

    class SLight : public SComponent
    {
    public:
        bool operator==(const SLight&) const;

        // Version 1 covers the two light style fields, absent from version 0 records.
        int getVersion() override { return 1; }
        void serialize(Serializer* s) override;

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
        bool operator==(const SCamera&) const;

        void serialize(Serializer* s) override;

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
        bool operator==(const SMeshRenderer&) const;

        // Version 1 brings `lodMaxDistance`, version 2 `cullOverMaxDistance`.
        int getVersion() override { return 2; }
        void serialize(Serializer* s) override;

        std::vector<std::string> materialNames;
        std::string meshName;
        std::string meshSourceFile;
        std::string skinRootName;
        bool castShadows = true;
        char lightmapSize = 0;
        // A version 0 renderer read into a fresh record gets 50 here.
        float lodMaxDistance = 50;
        bool cullOverMaxDistance = false;
    };

    class STerrain : public SComponent
    {
    public:
        bool operator==(const STerrain&) const;

        void serialize(Serializer* s) override;

        std::string filePath;
    };
}
