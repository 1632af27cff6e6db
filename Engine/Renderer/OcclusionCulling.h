#pragma once

#include <glm/glm.hpp>

#include "Renderer/Camera.h"

namespace GX
{
    class MeshRenderer;

    // Fills the renderer's software occlusion buffer with a camera's occluders.
    namespace OcclusionCulling
    {
        // Whether the object's mesh renderer may occlude: the object enabled,
        // active and occlusion static; the renderer enabled, not skinned, not
        // transparent, with a mesh. Returns the renderer or null.
        MeshRenderer* occluderOf(GameObject* object);
        // Clears the buffer and rasterises every occluder within maxDistance of
        // the camera (and inside the planes, when given). Returns the number of
        // objects rasterised.
        int rasterizeOccluders(const glm::mat4& view, const glm::mat4& projection, const FrustumPlanes* frustumPlanes,
                               float maxDistance);
    }
}
