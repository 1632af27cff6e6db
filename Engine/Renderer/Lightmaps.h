#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Assets/Mesh.h"

namespace GX
{
    class Texture;

    // The open scene's lightmap `name` ("<scene folder><scene name>/Lightmaps/"
    // + name, from the assets folder), or null when it does not load.
    Texture* loadSceneLightmap(const std::string& name);

    // Unloads a lightmap (when there is one) and clears the pointer.
    void releaseLightmap(Texture*& lightmap);

    // Lightmap UVs for world-space triangles: charts with the atlas library's
    // default options, packed with 4 texels of padding, bilinear borders and
    // rotation. On success the vertices become the atlas's output vertices
    // (each a copy of the source vertex its `xrefs` entry names, with
    // texcoord1 in 0..1) and the indices its output indices; on failure
    // nothing changes.
    enum class LightmapAtlasResult
    {
        Unwrapped,
        Refused,   // the mesh was not accepted; `error` holds the atlas's reason
        NoSurface, // nothing to chart or pack (or no memory for the atlas)
    };
    LightmapAtlasResult unwrapLightmapAtlas(std::vector<MeshVertex>& vertices, std::vector<std::uint32_t>& indices,
                             std::vector<std::uint32_t>& xrefs, std::string& error);
}
