/*
 * Gives asset tests a project on disk that exists for one test only. SetUp() derives the folder
 * from the process and test names, opens the project there, writes a small standard shader and
 * swaps the material compile hook for a recorder. Tests then read compiles and the captured log to
 * see what loading caused. TearDown() empties the asset and shader caches and puts the global
 * hooks back, so a derived fixture that overrides it must call this one too.
 */
#pragma once

// Shared set-up of these asset tests: a scratch project with assets, library
// and built-in resources folders (TestSupport::ScratchProject), captured log
// lines, counted shader compiles and the renderer layer's recording back end.

#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Serialization/BinarySerializer.h"
#include "Support/CapturedLog.h"
#include "Support/ScratchProject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace assets2
{
    using testsupport::LogLine;

    // A file that cannot be opened reads as an empty string. Binary mode keeps line endings as
    // they are.
    inline std::string readBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Creates the parent folders first and replaces any existing content.
    inline void writeBytes(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // A standard shader small enough to read in a test: the parameters the
    // material tests need and one pass that is never compiled here.
    inline std::string standardShaderText()
    {
        // Tests refer to parameters such as roughnessVal and vColor by name, so renaming one here
        // breaks them.
        return R"(name "Test/StandardDeferred"
render_mode deferred

params
{
    define bool "Albedo Map" HAS_ALBEDO_MAP 0
    sampler2D Albedo albedoMap
    color Color vColor 1 1 1 1
    float Roughness roughnessVal 0.5 : 0.04 1
    int Steps steps 4
    vec2 Tiling uvTiling 1 1
    define bool "Mesh Decals" ENABLE_MESH_DECALS 0
    hidden float "Decal Edge Width" DECAL_EDGE_WIDTH 0 : 0 1
}

pass
{
    tags
    {
    }

    varying
    {
        vec3 a_position : POSITION;
    }

    vertex
    {
        void main() { gl_Position = vec4(a_position, 1.0); }
    }

    fragment
    {
        void main() { gl_FragColor = vec4(1.0); }
    }
}
)";
    }

    class ProjectTest : public ::testing::Test, protected testsupport::CapturedLog
    {
    protected:
        void SetUp() override
        {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // The process id keeps test processes running at the same time out of each other's
            // folders.
            root = (std::filesystem::temp_directory_path() /
                    ("norva-assets2-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name()))
                       .string() +
                   "/";
            builtin = root + "Builtin/";
            project.emplace(root, builtin);
            assets = project->assetsFolder;
            library = project->libraryFolder;
            std::filesystem::create_directories(builtin + "Shaders");
            writeBytes(builtin + GX::Material::standardShaderName, standardShaderText());

            compiles.clear();
            // Records the request and compiles nothing. The lambda captures this fixture, so it
            // must not stay installed after the test.
            GX::Material::compileShader = [this](GX::Shader* shader, const std::string& defines) {
                compiles.push_back({shader, defines});
            };
            captureLog();
        }

        void TearDown() override
        {
            // Assets go first, so that materials are released while their shaders still exist.
            GX::Asset::unloadAll();
            GX::Shader::unloadAll();
            // Puts back a hook that really compiles and ignores a null shader.
            GX::Material::compileShader = [](GX::Shader* shader, const std::string& defines) {
                if (shader)
                    shader->compile(defines);
            };
            GX::Material::renderHooks = {};
            GX::Debug::clearListeners();
            project.reset();
        }

        GX::Shader* standardShader() { return GX::Shader::load(builtin, GX::Material::standardShaderName); }

        // One recorded compile request; shader is borrowed and dangles once the shaders are
        // unloaded.
        struct Compile
        {
            GX::Shader* shader;
            std::string defines;
        };

        std::string root, assets, library, builtin;
        std::vector<Compile> compiles;

    private:
        // Optional because its paths are known only in SetUp(), and so that TearDown() can end the
        // project at a chosen point, after the caches are empty.
        std::optional<TestSupport::ScratchProject> project;
    };
}
