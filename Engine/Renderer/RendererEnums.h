#pragma once

#include <cstdint>

#include "Assets/RenderPath.h"
#include "Core/EnumInt.h"

namespace GX
{
    // The named cases of the renderer's settings (the render path lives with
    // the shaders). Files and fixed public calls carry them as ints; the
    // *FromInt functions are the one way in from an int (an unknown value
    // gives the safe case) and toInt the way out.

    enum class LightType : std::int32_t
    {
        Point = 0,
        Spot = 1,
        Directional = 2,
    };

    enum class LightRenderMode : std::int32_t
    {
        Realtime = 0,
        Mixed = 1,
        Baked = 2,
    };

    enum class ProjectionType : std::int32_t
    {
        Perspective = 0,
        Orthographic = 1,
    };

    // "Skybox", "Solid Color", "Depth Only", "Don't Clear".
    enum class ClearFlags : std::int32_t
    {
        Skybox = 0,
        SolidColor = 1,
        DepthOnly = 2,
        DontClear = 3,
    };

    enum class FogMode : std::int32_t
    {
        Linear = 0,
        Exponential = 1,
        ExponentialSquared = 2,
    };

    // The forward pass a renderable is drawn in.
    enum class RenderQueue : std::int32_t
    {
        Ordinary = 0,
        Water = 1,
        Particles = 2,
    };

    // The scene view's display of the deferred buffers: "Shaded", "Base color",
    // "World normals", "Metalness", "Roughness", "Material AO", "Device depth",
    // "Direct lighting".
    enum class DebugView : std::int32_t
    {
        Shaded = 0,
        BaseColor = 1,
        WorldNormals = 2,
        Metalness = 3,
        Roughness = 4,
        MaterialAO = 5,
        DeviceDepth = 6,
        DirectLighting = 7,
    };

    // The sky material is drawn on a cube (Box) or a sphere.
    enum class SkyModel : std::int32_t
    {
        Box = 0,
        Sphere = 1,
    };


    // 0..2; anything else is a point light.
    constexpr LightType lightTypeFromInt(std::int32_t value)
    {
        return enumFromInt(value, LightType::Directional, LightType::Point);
    }

    // 0..2; anything else is realtime.
    constexpr LightRenderMode lightRenderModeFromInt(std::int32_t value)
    {
        return enumFromInt(value, LightRenderMode::Baked, LightRenderMode::Realtime);
    }

    // Zero is perspective, any other value orthographic.
    constexpr ProjectionType projectionTypeFromInt(std::int32_t value)
    {
        return value != 0 ? ProjectionType::Orthographic : ProjectionType::Perspective;
    }

    // 0..3; anything else clears as "Skybox".
    constexpr ClearFlags clearFlagsFromInt(std::int32_t value)
    {
        return enumFromInt(value, ClearFlags::DontClear, ClearFlags::Skybox);
    }

    // 0..2; anything else is linear.
    constexpr FogMode fogModeFromInt(std::int32_t value)
    {
        return enumFromInt(value, FogMode::ExponentialSquared, FogMode::Linear);
    }

    // Zero is the box, any other value the sphere.
    constexpr SkyModel skyModelFromInt(std::int32_t value)
    {
        return value != 0 ? SkyModel::Sphere : SkyModel::Box;
    }
}
