/*
 * Gives each test a shader loaded from disk, a fake in place of the static compile hook, and
 * helpers that build materials and editors on that shader. The fake logs the defines of each
 * request and fills the passes' program lists, so tests can see both what was asked for and which
 * uniforms a variant reports. SetUp must run before the helpers, since they rely on the shader and
 * asset folder it prepares.
 */
#pragma once

// The material inspector's fixture: a scratch project with a test shader whose
// variants a stand-in compiler makes (it decides which parameters a program
// uses), materials saved in the assets folder and asset-browser nodes of files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Inspectors/MaterialEditor.h"
#include "InspectorTestSupport.h"
#include "Windows/AssetsWindow.h"

namespace fs = std::filesystem;

namespace materialtest
{
    // The uniform names are tied to the fake compiler in SetUp, which tests for "unusedVal",
    // "glowVal" and the prefix "decal"; rename them in both places. Count is an int with
    // fractional bounds, 0.7 and 10.9.
    const char* const testShader = R"(name "Test/Lit"
render_mode forward

params
{
    int Count countVal 3 : 0.7 10.9
    float Gloss glossVal 0.5
    hidden float Secret secretVal 1
    color Tint tintColor 1 0 0 1
    sampler2D Albedo albedoMap
    samplerCube Sky skyMap
    vec2 Tiling uvTiling 1 1
    vec3 Axis axisVal 0 1 0
    vec4 Extra extraVal 0 0 0 0
    float Unused unusedVal 0
    define bool Glow HAS_GLOW 0
    float "Glow strength" glowVal 1 : 0 8
    int "Max decals" decalMaxCount 10 : 1 200
    float "Decal lifetime" decalLifetime 60
}

pass
{
    varying
    {
        vec3 a_position : POSITION;
    }
    vertex
    {
        void main() {}
    }
    fragment
    {
        void main() {}
    }
}
)";

    const char* const cesiumLogo = "/usr/share/assimp/models/glTF2/BoxTextured-glTF/CesiumLogoFlat.png";

    // Binary mode keeps line endings untouched, so files compare byte for byte. A file that cannot
    // be opened gives an empty string, just as an empty file does.
    inline std::string bytesOf(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    class MaterialInspector : public TestSupport::InspectorTest
    {
    protected:
        void SetUp() override
        {
            InspectorTest::SetUp();
            // The hook is static and outlives the fixture, so the old value is kept for TearDown.
            savedCompile = GX::Material::compileShader;
            // The stand-in compiler: every declared parameter but "unusedVal", the decal values and, without
            // the define, the glow strength is used by the program; matVal stands for a matrix uniform.
            GX::Material::compileShader = [this](GX::Shader* shader, const std::string& defines) {
                // Logged before the duplicate check: two requests with equal defines leave two
                // entries here but one program per pass.
                compiled.push_back(defines);
                for (GX::Shader::Pass* pass : shader->passes)
                {
                    bool have = false;
                    for (const auto& program : pass->programs)
                        have = have || program.defines == defines;
                    if (have)
                        continue;
                    GX::Shader::PassProgram program;
                    program.defines = defines;
                    for (const GX::Shader::Parameter& p : shader->parameters)
                    {
                        // rfind with position 0 is a prefix test, so "decalMaxCount" and
                        // "decalLifetime" are both left out.
                        if (p.uniformName == "unusedVal" || p.uniformName.rfind("decal", 0) == 0)
                            continue;
                        if (p.uniformName == "glowVal" && defines.find("HAS_GLOW=1") == std::string::npos)
                            continue;
                        GX::ShaderParameter record;
                        record.type = p.type;
                        record.label = p.label;
                        record.uniformName = p.uniformName;
                        record.minimum = p.minimum;
                        record.maximum = p.maximum;
                        record.hidden = p.hidden;
                        record.isDefine = p.isDefine;
                        program.uniforms.push_back(record);
                    }
                    // Not among the shader's declared parameters, so it appears only in a
                    // program's uniforms.
                    GX::ShaderParameter matrix;
                    matrix.type = "mat4";
                    matrix.label = "Matrix";
                    matrix.uniformName = "matVal";
                    program.uniforms.push_back(matrix);
                    pass->programs.push_back(std::move(program));
                }
            };
            fs::create_directories(fs::path(assets) / "Shaders");
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before the reload and load below read it.
            std::ofstream(fs::path(assets) / "Shaders/Test.shader") << testShader;
            window->assetsPanel->reloadShaderList();
            shader = GX::Shader::load(assets, "Shaders/Test.shader");
            // A fatal failure here keeps the test body from running with a null shader.
            ASSERT_NE(shader, nullptr);
        }

        void TearDown() override
        {
            InspectorTest::TearDown();
            // The fake captures this fixture, so it must not stay installed once the fixture is
            // destroyed.
            GX::Material::compileShader = savedCompile;
        }

        // A material with the test shader, saved at Mats/<name> in the assets folder.
        GX::Material* makeMaterial(const std::string& name = "Mats/Test.material", const std::string& location = "")
        {
            GX::Material* material = GX::Material::create(location.empty() ? assets : location, name);
            material->setShader(shader);
            material->setUniformMat4("matVal", glm::mat4(2.0f));
            material->load();
            material->save();
            return material;
        }
        // Plain concatenation adds no separator, so the location has to end with a slash.
        fs::path fileOf(GX::Material* material) const { return fs::path(material->getLocation() + material->getName()); }

        GX::MaterialEditor* showMaterial(GX::Material* material, bool save = true, bool withPreview = false)
        {
            auto* editor = new GX::MaterialEditor();
            editor->saveOnChange = save;
            editor->init(material, withPreview);
            return show(editor);
        }

        // The asset browser's node of a file copied into the assets folder.
        GX::TreeNode* assetNode(const std::string& path)
        {
            // Rescans first, so that files written since the last scan can be found.
            window->assetsPanel->reloadFiles();
            return GX::TreeView::findNodeByPath(path, window->assetsPanel->treeView->root);
        }

        std::function<void(GX::Shader*, const std::string&)> savedCompile;
        std::vector<std::string> compiled;
        GX::Shader* shader = nullptr;
    };
}

