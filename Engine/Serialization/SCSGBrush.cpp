/*
 * Stores a brush as its settings, then its vertices and its faces; each face is a nested record
 * with a version separate from the brush's.
 */
#include "Serialization/SCSGBrush.h"

namespace GX
{
    bool SFaceInfo::operator==(const SFaceInfo&) const = default;
    void SFaceInfo::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(indices);
        data(texCoords);
        data(uvScale);
        data(uvOffset);
        data(uvRotation);
        data(material);
        // A version 0 face ends at `material`, so reading one leaves `smoothNormals` at the value
        // it held.
        if (version >= 1)
            data(smoothNormals);
    }

    bool SCSGBrush::operator==(const SCSGBrush&) const = default;
    void SCSGBrush::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(brushType);
        data(operation);
        data(castShadows);
        data(segments);
        data(stacks);
        data(vertices);
        data(faces);
    }
}
