/*
 * Stores the common component part and several component records built on it. Each `serialize` of
 * a derived type calls the base first, then its own fields in file order, and reading and writing
 * share the same calls. Fields of later versions sit at the end behind `version` checks, so older
 * records still read.
 */
#include "Serialization/SComponents.h"

namespace GX
{
    bool SComponent::operator==(const SComponent&) const = default;
    void SComponent::serialize(Serializer* s)
    {
        // One version is stored per record, that of the derived type, so a field added to this
        // base can't be gated by `version` alone: the same number means a different layout in each
        // component.
        Archive::serialize(s);
        data(enabled);
        data(index);
    }

    bool SCSGModel::operator==(const SCSGModel&) const = default;

    bool SLight::operator==(const SLight&) const = default;
    void SLight::serialize(Serializer* s)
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
        // A version 0 light ends at `renderMode` and leaves both style fields unchanged.
        if (version >= 1)
        {
            data(lightStyle);
            data(lightStyleSpeed);
        }
    }

    bool SCamera::operator==(const SCamera&) const = default;
    void SCamera::serialize(Serializer* s)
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

    bool SMeshRenderer::operator==(const SMeshRenderer&) const = default;
    void SMeshRenderer::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(materialNames);
        data(meshName);
        data(meshSourceFile);
        data(skinRootName);
        data(castShadows);
        data(lightmapSize);
        // Version 0 stores neither distance field, version 1 only `lodMaxDistance`, version 2
        // both.
        if (version > 0)
            data(lodMaxDistance);
        if (version > 1)
            data(cullOverMaxDistance);
    }

    bool STerrain::operator==(const STerrain&) const = default;
    void STerrain::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(filePath);
    }
}
