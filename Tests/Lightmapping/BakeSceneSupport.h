#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <pngread/PNGRead.h>

#include "Renderer/Batching/BatchingSupport.h"

#include "Lightmapping/BakeProgress.h"
#include "Lightmapping/LightmapBaker.h"
#include "Renderer/Light.h"

// A scratch project with an open scene "Scenes/Bake.scene" for bakes on the
// recording back end, with a headless progress whose report goes to the folder.
class BakeTest : public BatchingTest
{
protected:
    bool savedGi = GX::LightmapBaker::giEnabled;
    int savedBounces = GX::LightmapBaker::giBounces, savedQuality = GX::LightmapBaker::giQuality;
    int savedSize = GX::LightmapBaker::defaultLightmapSize, savedThreads = GX::LightmapBaker::workerThreads;

    void SetUp() override
    {
        BatchingTest::SetUp();
        GX::Scene::loadedScene = "Scenes/Bake.scene";
    }

    void TearDown() override
    {
        GX::LightmapBaker::giEnabled = savedGi;
        GX::LightmapBaker::giBounces = savedBounces;
        GX::LightmapBaker::giQuality = savedQuality;
        GX::LightmapBaker::defaultLightmapSize = savedSize;
        GX::LightmapBaker::workerThreads = savedThreads;
        BatchingTest::TearDown();
    }

    std::filesystem::path lightmaps() const { return root / "Assets" / "Scenes" / "Bake" / "Lightmaps"; }

    GX::BakeProgress progress()
    {
        GX::BakeProgressOptions o;
        o.display = GX::BakeProgressDisplay::Headless;
        o.reportRoot = root;
        return GX::BakeProgress::begin(nullptr, o);
    }

    // Runs a bake; the message of what it threw, empty when it completed.
    std::string bake(GX::BakeProgress* given = nullptr)
    {
        GX::BakeProgress own;
        if (!given)
        {
            own = progress();
            given = &own;
        }
        try
        {
            GX::LightmapBaker::bakeAll(*given);
        }
        catch (const std::exception& e)
        {
            return e.what();
        }
        return "";
    }

    static std::string read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A flat square [-1, 1] x [-1, 1] at height y facing up, lightmap UVs over
    // the whole square (u along x, v along z), as one sub-mesh per call.
    static void addQuad(GX::Mesh* mesh, float y = 0.0f, glm::vec2 uvMin = {0, 0}, glm::vec2 uvMax = {1, 1})
    {
        auto* subMesh = new GX::SubMesh();
        const glm::vec2 corners[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const glm::vec2& c : corners)
        {
            GX::MeshVertex v;
            v.position = {c.x, y, c.y};
            v.normal = {0, 1, 0};
            v.texcoord0 = (c + glm::vec2(1.0f)) * 0.5f;
            v.texcoord1 = uvMin + (uvMax - uvMin) * v.texcoord0;
            subMesh->vertices.push_back(v);
        }
        // Counter-clockwise seen from above: (x, z) = (-1,-1), (-1,1), (1,1) has normal +y.
        subMesh->indices = {0, 1, 2, 0, 2, 3};
        mesh->addSubMesh(subMesh);
    }

    // The box [lo, hi] as one sub-mesh, its six faces in a 3 x 2 grid of the
    // lightmap, each face's cell with a margin of a tenth.
    GX::Mesh* boxMesh(glm::vec3 lo = glm::vec3(-0.5f), glm::vec3 hi = glm::vec3(0.5f))
    {
        GX::Mesh* mesh = GX::Mesh::create("memory/", "box" + std::to_string(meshCounter++) + ".mesh");
        addBox(mesh, lo, hi);
        std::vector<GX::MeshVertex>& vertices = mesh->subMeshes[0]->vertices;
        for (std::size_t i = 0; i < vertices.size(); ++i)
        {
            const std::size_t face = i / 4;
            const glm::vec2 cell(float(face % 3) / 3.0f, float(face / 3) / 2.0f);
            vertices[i].texcoord1 = cell + (glm::vec2(0.1f) + vertices[i].texcoord0 * 0.8f) * glm::vec2(1.0f / 3.0f, 0.5f);
        }
        mesh->load();
        return mesh;
    }

    GX::Mesh* quadMesh(int subMeshes = 1)
    {
        GX::Mesh* mesh = GX::Mesh::create("memory/", "quad" + std::to_string(meshCounter++) + ".mesh");
        for (int i = 0; i < subMeshes; ++i)
            addQuad(mesh);
        mesh->load();
        return mesh;
    }

    // A lighting-static, not batching-static object.
    GX::MeshRenderer* baked(GX::Mesh* mesh, const std::string& name, glm::vec3 position = glm::vec3(0.0f),
                            std::uint8_t sizeCode = 1)
    {
        GX::MeshRenderer* r = object(mesh, nullptr, position, false);
        r->getGameObject()->setName(name);
        r->getGameObject()->setStatic(true);
        r->lightmapSize = sizeCode;
        return r;
    }

    GX::Light* light(GX::LightType type, glm::vec3 position, glm::vec3 forward, float intensity = 1.0f,
                     float radius = 10.0f)
    {
        GX::GameObject* go = engine.createGameObject();
        go->setName("Light");
        go->getTransform()->setPosition(position);
        go->getTransform()->setRotation(glm::quat(glm::vec3(0, 0, 1), glm::normalize(forward)));
        auto* l = new GX::Light();
        go->addComponent(l);
        l->setType(type);
        l->renderMode = GX::LightRenderMode::Baked;
        l->intensity = intensity;
        l->radius = radius;
        l->color = glm::vec4(1.0f);
        l->castShadows = true;
        return l;
    }

    struct Image
    {
        std::uint32_t width = 0, height = 0;
        std::vector<std::uint32_t> rgba;
        // Red, green, blue of column x, row y counted from the bottom.
        glm::ivec3 at(std::uint32_t x, std::uint32_t yFromBottom) const
        {
            const std::uint32_t p = rgba[std::size_t(height - 1 - yFromBottom) * width + x];
            return {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)};
        }
    };

    static Image readPng(const std::filesystem::path& file, pngread::Info* infoOut = nullptr)
    {
        const std::string bytes = read(file);
        Image image;
        pngread::Info info;
        if (!pngread::decodeRGBA8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image.rgba, info))
            return image;
        image.width = info.width;
        image.height = info.height;
        if (infoOut)
            *infoOut = info;
        return image;
    }
};
