/*
 * Stores the water, cloud, spline, video and decal components. Apart from the clouds, their
 * records follow a fixed sequence of fields; the cloud record varies both with its version and
 * with a stored flag.
 */
#include "Serialization/SEffects.h"

namespace GX
{
    bool SWater::operator==(const SWater&) const = default;
    void SWater::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(size);
        data(reflections);
        data(material);
        data(reflectSkybox);
        data(reflectObjects);
        data(reflectionsDistance);
        data(reflectionsQuality);
    }

    bool SCloudSystem::operator==(const SCloudSystem&) const = default;
    void SCloudSystem::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(coverage);
        data(density);
        data(wind);
        // Must come before the test below: when reading, this call sets the flag that tells
        // whether material bytes follow.
        data(hasMaterial);
        if (hasMaterial)
            data(material);
        // Independent of the flag: a version 0 record without a material ends right after
        // `hasMaterial`, and its layer fields keep their values.
        if (version >= 1)
        {
            data(layerHeight);
            data(layerThickness);
            data(spatialScale);
            data(animationSpeed);
        }
    }

    bool SSpline::operator==(const SSpline&) const = default;
    void SSpline::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(closed);
        data(points);
    }

    bool SVideoPlayer::operator==(const SVideoPlayer&) const = default;
    void SVideoPlayer::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(videoClip);
        data(playOnStart);
        data(loop);
    }

    bool SDecalRenderer::operator==(const SDecalRenderer&) const = default;
    void SDecalRenderer::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(material);
    }
}
