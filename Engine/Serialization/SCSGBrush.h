/*
 * Describes a brush as shared vertices plus faces that index into them, so the vertices can't be
 * reordered without rewriting the indices.
 */
#pragma once

#include "Serialization/SComponents.h"

namespace GX
{
    class SFaceInfo : public Archive
    {
    public:
        bool operator==(const SFaceInfo&) const;

        // From version 1 on a face also stores `smoothNormals`.
        int getVersion() override { return 1; }
        void serialize(Serializer* s) override;

        // Corners as indices into the brush's vertices.
        std::vector<uint32_t> indices;
        std::vector<SVector2> texCoords;
        SVector2 uvScale = SVector2(1, 1);
        SVector2 uvOffset;
        float uvRotation = 0;
        std::string material;
        // True for a new face, and so also for a version 0 face read into a fresh record.
        bool smoothNormals = true;
    };

    class SCSGBrush : public SComponent
    {
    public:
        bool operator==(const SCSGBrush&) const;

        void serialize(Serializer* s) override;

        int32_t brushType = 0;
        int32_t operation = 0;
        bool castShadows = false;
        // Stored for the layout only; the geometry carries the shape.
        int32_t segments = 16;
        int32_t stacks = 16;
        std::vector<SVector3> vertices;
        std::vector<SFaceInfo> faces;
    };
}
