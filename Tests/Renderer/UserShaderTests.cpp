// A project's own ".shader" file written against the documented shader header
// "bgfx_shader.sh" loads and compiles with the real shader compiler tool, with
// and without the program's BuiltinResources folder.
#include "TestSupport.h"

#include "Assets/Shader.h"
#include "Assets/ShaderCompiler.h"

#include <gfx/ShaderBinary.h>

#include <gtest/gtest.h>

using namespace RendererTest;

namespace
{
    // A pass whose stages include the header themselves (quoted or angled).
    std::string userShader(const std::string& include)
    {
        return "name \"Custom/Tinted\"\nrender_mode forward\nparams\n{\n    color Tint u_tint 1 1 1 1\n}\npass\n{\n"
               "    tags\n    {\n    }\n"
               "    varying\n    {\n        vec2 v_texcoord0 : TEXCOORD0 = vec2(0.0, 0.0);\n"
               "        vec3 a_position : POSITION;\n        vec2 a_texcoord0 : TEXCOORD0;\n    }\n"
               "    vertex\n    {\n$input a_position, a_texcoord0\n$output v_texcoord0\n" + include + "\n"
               "void main()\n{\n    gl_Position = mul(u_modelViewProj, vec4(a_position, 1.0));\n"
               "    v_texcoord0 = a_texcoord0;\n}\n    }\n"
               "    fragment\n    {\n$input v_texcoord0\n" + include + "\n"
               "SAMPLER2D(u_albedoMap, 0);\nuniform vec4 u_tint;\n"
               "void main()\n{\n    gl_FragColor = texture2D(u_albedoMap, v_texcoord0) * u_tint * vec4_splat(1.0);\n}\n"
               "    }\n}\n";
    }

    bool hasUniform(const std::vector<std::uint8_t>& stage, const std::string& name)
    {
        auto binary = gfx::decodeShaderBinary(stage.data(), stage.size());
        if (!binary)
            return false;
        for (const auto& u : binary->uniforms)
            if (u.name == name)
                return true;
        return false;
    }
}

TEST(UserShaders, DocumentedHeaderCompilesThroughTheRuntimeCompiler)
{
    RealToolFolder folder;
    ASSERT_TRUE(folder.ready) << "the shader compiler tool is not built";
    const std::filesystem::path project = folder.root.path() / "project" / "Assets";
    std::filesystem::create_directories(project / "Shaders");

    struct Case
    {
        const char* what;
        std::string include;
        bool withBuiltinResources;
    };
    const Case cases[] = {
        {"angled include", "#include <bgfx_shader.sh>", true},
        {"quoted include", "#include \"bgfx_shader.sh\"", true},
        {"former name", "#include <norva_shader.sh>", true},
        // Without the data folder the tool's own copy of the header is used.
        {"no BuiltinResources folder", "#include <bgfx_shader.sh>", false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.withBuiltinResources)
            std::filesystem::remove(folder.bin / "BuiltinResources");
        const std::string name = "Shaders/Tinted" + std::to_string(index++) + ".shader";
        writeText(project / name, userShader(c.include));

        std::vector<std::uint8_t> vertex, fragment;
        GX::Shader::backend.createProgram = [&](const auto& vs, const auto& fs, auto&, auto&) {
            vertex = vs;
            fragment = fs;
            return std::uint16_t(1);
        };
        GX::Shader::backend.destroyProgram = [](std::uint16_t) {};
        GX::Shader* shader = GX::Shader::load(project.string() + "/", name);
        ASSERT_NE(shader, nullptr);
        ASSERT_TRUE(shader->isLoaded());
        shader->compile("");
        ASSERT_EQ(shader->passes.size(), 1u);
        ASSERT_EQ(shader->passes[0]->programs.size(), 1u);
        EXPECT_EQ(shader->passes[0]->programs[0].program, 1u)
            << readText(folder.bin / "shaderc-errors.log");
        EXPECT_TRUE(hasUniform(vertex, "u_modelViewProj"));
        EXPECT_TRUE(hasUniform(fragment, "u_albedoMap"));
        EXPECT_TRUE(hasUniform(fragment, "u_tint"));
        delete shader;
        GX::Shader::backend = GX::ShaderProgramBackend::renderer();
    }
    EXPECT_FALSE(std::filesystem::exists(folder.bin / "shaderc-errors.log"));
}
