/*
 * Finds and releases the lightmap textures of the open scene, and builds the second UV set that
 * lightmaps are mapped with. The unwrap lets the atlas library read the caller's vertices and
 * indices in place, then replaces both with the library's output, which can hold more vertices
 * than went in because a vertex on a chart border is split. The mesh lists are written only after
 * the last failing exit.
 */
#include "Renderer/Lightmaps.h"

#include <cfloat>
#include <memory>
#include <new>

#include <atlas/Atlas.h>

#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Serialization/Scene.h"

namespace GX
{
    Texture* loadSceneLightmap(const std::string& name)
    {
        const std::string& scene = Scene::loadedScene;
        const std::string path = IO::getFilePath(scene) + IO::getFileNameWithoutExtension(scene) + "/Lightmaps/" + name;
        Texture* texture = Texture::loadLightmap(Engine::getSingleton()->assetsPath, path);
        return texture && texture->loaded ? texture : nullptr;
    }

    // The pointer is taken by reference and ends as null, so a second call does nothing.
    void releaseLightmap(Texture*& lightmap)
    {
        if (lightmap)
            lightmap->unload();
        lightmap = nullptr;
    }

    LightmapAtlasResult unwrapLightmapAtlas(std::vector<MeshVertex>& vertices, std::vector<std::uint32_t>& indices,
                             std::vector<std::uint32_t>& xrefs, std::string& error)
    {
        // Both outputs are emptied first, so a failing exit leaves nothing of an earlier call in
        // them.
        xrefs.clear();
        error.clear();
        std::unique_ptr<atlas::Atlas> unwrapper;
        try
        {
            unwrapper = std::make_unique<atlas::Atlas>();
        }
        catch (const std::bad_alloc&)
        {
            return LightmapAtlasResult::NoSurface;
        }

        atlas::MeshDecl decl;
        decl.positions = vertices.empty() ? nullptr : &vertices[0].position.x;
        decl.positionStride = sizeof(MeshVertex);
        decl.normals = vertices.empty() ? nullptr : &vertices[0].normal.x;
        decl.normalStride = sizeof(MeshVertex);
        decl.uvs = vertices.empty() ? nullptr : &vertices[0].texcoord0.x;
        decl.uvStride = sizeof(MeshVertex);
        decl.vertexCount = std::uint32_t(vertices.size());
        decl.indices = indices.empty() ? nullptr : indices.data();
        decl.indexCount = std::uint32_t(indices.size());
        decl.epsilon = FLT_EPSILON;
        const atlas::AddMeshError added = unwrapper->addMesh(decl);
        if (added != atlas::AddMeshError::Success)
        {
            error = atlas::toString(added);
            return LightmapAtlasResult::Refused;
        }

        atlas::PackOptions pack;
        pack.padding = 4;
        pack.bilinear = true;
        pack.rotateCharts = true;
        pack.rotateChartsToAxis = true;
        pack.blockAlign = false;
        pack.bruteForce = false;
        const atlas::GenerateResult result = unwrapper->generate(atlas::ChartOptions{}, pack);
        // A zero width or height would divide by zero when the UVs are scaled below.
        if (result != atlas::GenerateResult::Success || unwrapper->meshes().empty() || unwrapper->width() == 0 ||
            unwrapper->height() == 0)
            return LightmapAtlasResult::NoSurface;

        const atlas::Mesh& output = unwrapper->meshes()[0];
        const float width = float(unwrapper->width());
        const float height = float(unwrapper->height());
        std::vector<MeshVertex> unwrapped;
        unwrapped.reserve(output.vertices.size());
        xrefs.reserve(output.vertices.size());
        for (const atlas::Vertex& v : output.vertices)
        {
            // xref is the index of the input vertex, so its other fields carry over unchanged. The
            // input list must stay as it was until the loop ends.
            MeshVertex vertex = vertices[v.xref];
            // The atlas gives UVs in texels: with a 512 by 256 atlas, (128, 64) becomes (0.25,
            // 0.25).
            vertex.texcoord1 = glm::vec2(v.uv[0] / width, v.uv[1] / height);
            unwrapped.push_back(vertex);
            xrefs.push_back(v.xref);
        }
        vertices = std::move(unwrapped);
        indices = output.indices;
        return LightmapAtlasResult::Unwrapped;
    }
}
