// Load time of a large ".mesh" file, as a cached model re-import reads it:
// the file read, the records decoded into sub-meshes and their buffers made
// on the recording renderer.
#include "Assets/Asset.h"
#include "Assets/Mesh.h"
#include "Core/Debug.h"
#include "Core/Engine.h"

#include <benchmark/benchmark.h>
#include <gfx/gfx.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
    namespace fs = std::filesystem;

    // Sub-meshes of `vertices` vertices each, a triangle list over them, two
    // levels of detail and a few bones, saved once.
    struct MeshFile
    {
        // Does all the slow preparation once: starts a renderer that draws nothing, writes the
        // mesh file and notes its size. The renderer and the library path are set up before the
        // first mesh is created.
        MeshFile()
        {
            gfx::Init init;
            init.type = gfx::RendererType::Noop;
            gfx::init(init);
            GX::Debug::clearListeners();
            // The process id keeps runs at the same time apart. The closing slash is needed
            // because paths are formed as `location + name`.
            location = (fs::temp_directory_path() / ("norva-mesh-bench-" + std::to_string(::getpid()))).string() + "/";
            // A process id can be reused, so a folder left by an earlier run is cleared first.
            fs::remove_all(location);
            fs::create_directories(location);
            GX::Engine::getSingleton()->libraryPath = location;

            GX::Mesh* mesh = GX::Mesh::create(location, name);
            mesh->setSourceNodeName("Body");
            mesh->setSourceFile("Models/Body.fbx");
            constexpr std::uint32_t subMeshes = 4;
            constexpr std::uint32_t vertices = 65536;
            for (std::uint32_t s = 0; s < subMeshes; ++s)
            {
                auto* sub = new GX::SubMesh();
                sub->materialName = "Materials/Body" + std::to_string(s) + ".material";
                sub->hasLightmapUVs = true;
                sub->vertices.resize(vertices);
                for (std::uint32_t i = 0; i < vertices; ++i)
                {
                    GX::MeshVertex& v = sub->vertices[i];
                    const float f = static_cast<float>(i);
                    v.position = glm::vec3(f, f * 0.5f, -f);
                    v.normal = glm::vec3(0, 1, 0);
                    v.tangent = glm::vec3(1, 0, 0);
                    v.bitangent = glm::vec3(0, 0, 1);
                    // Runs from 0 to 65535/65536, so it stays below 1.
                    v.texcoord0 = glm::vec2(f / vertices, 0.25f);
                    v.texcoord1 = glm::vec2(0.5f, f / vertices);
                    v.blendWeights = glm::vec4(0.5f, 0.5f, 0, 0);
                    v.blendIndices = glm::vec4(0, 1, 0, 0);
                    // Keeps the low byte only, so the value repeats every 256 vertices.
                    v.color[0] = static_cast<std::uint8_t>(i);
                    v.color[3] = 255;
                }
                // Each vertex starts a triangle with the next two, which gives 65534 triangles and
                // 196602 indices per sub-mesh.
                for (std::uint32_t i = 0; i + 2 < vertices; ++i)
                    sub->indices.insert(sub->indices.end(), {i, i + 1, i + 2});
                // The level count is set before the loops below index `lodIndices[0]` and
                // `lodIndices[1]`. They take the first half and the first quarter of the indices:
                // 98301 and 49150.
                sub->setLodCount(2);
                for (std::size_t i = 0; i < sub->indices.size() / 2; ++i)
                    sub->lodIndices[0].push_back(sub->indices[i]);
                for (std::size_t i = 0; i < sub->indices.size() / 4; ++i)
                    sub->lodIndices[1].push_back(sub->indices[i]);
                for (int b = 0; b < 32; ++b)
                {
                    auto* bone = new GX::BoneInfo();
                    bone->name = "Armature|Bone" + std::to_string(b);
                    sub->bones.push_back(bone);
                }
                mesh->addSubMesh(sub);
            }
            mesh->save();
            delete mesh;
            // Read after `save`, as it is the size on disk. This overload of `file_size` throws if
            // the file is not there, so a missing file stops the run here.
            bytes = static_cast<std::int64_t>(fs::file_size(location + name));
        }
        // The `error_code` overload reports a failed removal without throwing; an exception
        // leaving a destructor would end the process.
        ~MeshFile()
        {
            std::error_code ec;
            fs::remove_all(location, ec);
        }

        std::string location;
        const std::string name = "Body.mesh";
        std::int64_t bytes = 0;
    };

    // The file is built on the first call, by whichever benchmark runs first, and removed at
    // process exit. Each benchmark calls this before its loop, so the building is not timed.
    MeshFile& meshFile()
    {
        static MeshFile file;
        return file;
    }

    void loadMeshFile(benchmark::State& state)
    {
        MeshFile& file = meshFile();
        for (auto _ : state)
        {
            GX::Mesh* mesh = GX::Mesh::load(file.location, file.name);
            // The 4 must match `subMeshes` in the constructor above.
            if (!mesh || mesh->subMeshes.size() != 4)
            {
                state.SkipWithError("mesh file not read");
                // `SkipWithError` does not leave the loop by itself, so the break is needed.
                break;
            }
            benchmark::DoNotOptimize(mesh->subMeshes[0]->vertices.data());
            // Unloading and the frame are inside the loop, so their time counts towards the
            // result.
            GX::Asset::unloadAll();
            gfx::frame();
        }
        state.SetBytesProcessed(file.bytes * static_cast<std::int64_t>(state.iterations()));
    }

    // The reference: one copy of the file's bytes in memory, a fresh destination each time.
    void copyMeshFileBytes(benchmark::State& state)
    {
        MeshFile& file = meshFile();
        // Only the size is taken from the file; the content is filler.
        std::vector<char> source(static_cast<std::size_t>(file.bytes), 1);
        for (auto _ : state)
        {
            // `new char[n]` leaves the memory uninitialised, whereas `make_unique<char[]>(n)`
            // would zero it and add a second pass over the buffer to the timing.
            std::unique_ptr<char[]> target(new char[source.size()]);
            std::memcpy(target.get(), source.data(), source.size());
            benchmark::DoNotOptimize(target.get());
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(file.bytes * static_cast<std::int64_t>(state.iterations()));
    }

    // The same copy into a destination already in memory (no page faults).
    void copyMeshFileBytesWarm(benchmark::State& state)
    {
        MeshFile& file = meshFile();
        std::vector<char> source(static_cast<std::size_t>(file.bytes), 1);
        // Filling the target with zeros touches its pages before the timed loop starts.
        std::vector<char> target(source.size(), 0);
        for (auto _ : state)
        {
            std::memcpy(target.data(), source.data(), source.size());
            benchmark::DoNotOptimize(target.data());
            // Makes the compiler treat the copied bytes as read, so the `memcpy` cannot be
            // dropped.
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(file.bytes * static_cast<std::int64_t>(state.iterations()));
    }
}

// Compare bytes_per_second: the read is measured against memcpy of the same bytes.
BENCHMARK(loadMeshFile)->Unit(benchmark::kMillisecond);
BENCHMARK(copyMeshFileBytes)->Unit(benchmark::kMillisecond);
// The gap between this result and the one above is the cost of allocating, first touching and
// freeing the destination.
BENCHMARK(copyMeshFileBytesWarm)->Unit(benchmark::kMillisecond);
