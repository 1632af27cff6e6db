// A project's own ".shader" file written against the documented shader header
// "bgfx_shader.sh" loads and compiles with the real shader compiler tool, with
// and without the program's BuiltinResources folder, and shaders compile with
// their include files when the data folders are packed as archives.
#include "GpuTestSetup.h"
#include "TestSupport.h"

#include "Assets/Shader.h"
#include "Assets/ShaderCompiler.h"
#include "Core/Engine.h"
#include "Renderer/BuiltinShaders.h"

#include <unistd.h>
#include <zip.h>

#include <gfx/ShaderBinary.h>

#include <gtest/gtest.h>

using namespace RendererTest;

namespace
{
    // A pass whose stages include the header themselves (quoted or angled).
    std::string userShader(const std::string& include)
    {
        // include is the whole directive and gets a line of its own in both stages. The fragment
        // stage uses u_albedoMap without a params entry, so that uniform can be found through the
        // stage's own declaration.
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
        // Bytes that do not decode count as having no uniform, so the caller's expectation fails
        // without a crash.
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
    // The case without the folder has to stay last: it removes the link for good, and cases after
    // it would run without the folder too.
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
        // remove() deletes the link and not the folder in the source tree that it points to.
        if (!c.withBuiltinResources)
            std::filesystem::remove(folder.bin / "BuiltinResources");
        // A new name per case gives each load its own file and registry key.
        const std::string name = "Shaders/Tinted" + std::to_string(index++) + ".shader";
        writeText(project / name, userShader(c.include));

        std::vector<std::uint8_t> vertex, fragment;
        // The functions go into the shared backend and refer to vertex and fragment, which die at
        // the end of the round. So the backend is reset below, but after the shader is deleted,
        // while its program still goes to the empty destroy function.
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
        // 1 is the handle returned above; if it did not arrive, the tool's log is shown.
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

TEST(UserShaders, PackedDataFoldersGiveTheirIncludeFiles)
{
    RealToolFolder folder;
    ASSERT_TRUE(folder.ready) << "the shader compiler tool is not built";
    GX::Engine* engine = GX::Engine::getSingleton();
    // canonical() follows the link to the real folder and so must run before the link is removed.
    // The archive then takes the folder's place, with .resources added to the name.
    const std::filesystem::path source = std::filesystem::canonical(folder.bin / "BuiltinResources");
    std::filesystem::remove(folder.bin / "BuiltinResources");
    ASSERT_TRUE(NorvaGpuTest::packFolder(source.string(), (folder.bin / "BuiltinResources.resources").string()));

    // A project shader that includes a file beside it (which includes one
    // further down) and the shipped "common.sh".
    const std::filesystem::path assets = folder.root.path() / "project" / "Assets";
    const std::string mine =
        "pass\n{\n    varying\n    {\n        vec3 a_position : POSITION;\n    }\n"
        "    vertex\n    {\n$input a_position\n#include \"common.sh\"\n"
        "void main()\n{\n    gl_Position = mul(u_modelViewProj, vec4(a_position, 1.0));\n}\n    }\n"
        "    fragment\n    {\n#include <common.sh>\n#include \"mylib.sh\"\n"
        "void main()\n{\n    gl_FragColor = myColour();\n}\n    }\n}\n";
    writeText(assets / "Shaders" / "Mine.shader", mine);
    writeText(assets / "Shaders" / "mylib.sh", "#include \"lib/deeper.sh\"\nvec4 myColour() { return deeper(); }\n");
    writeText(assets / "Shaders" / "lib" / "deeper.sh", "vec4 deeper() { return vec4(1.0, 0.5, 0.0, 1.0); }\n");
    const std::string assetsArchive = assets.string() + ".resources";
    ASSERT_TRUE(NorvaGpuTest::packFolder(assets.string(), assetsArchive));
    // With the folder gone, the shader and its own include files can be read from the archive
    // alone.
    std::filesystem::remove_all(assets);
    // An entry whose name climbs out of the shader's folder is not written out.
    const std::string escapeName = "norva-escape-" + std::to_string(::getpid()) + ".sh";
    {
        int error = 0;
        zip_t* archive = zip_open(assetsArchive.c_str(), 0, &error);
        ASSERT_NE(archive, nullptr);
        // zip_source_buffer() does not copy the text and, with 0 as its last argument, does not
        // free it. The bytes have to live until zip_close() writes the archive, hence static. The
        // minus one leaves out the ending zero.
        static const char kEscape[] = "vec4 escaped() { return vec4(0.0); }\n";
        zip_source_t* text = zip_source_buffer(archive, kEscape, sizeof(kEscape) - 1, 0);
        // From Shaders the first .. reaches the archive's root and the second climbs above it. On
        // success the archive owns the source, so it is not freed here.
        ASSERT_GE(zip_file_add(archive, ("Shaders/../../" + escapeName).c_str(), text, ZIP_FL_ENC_UTF_8), 0);
        ASSERT_EQ(zip_close(archive), 0);
    }

    // The folders named here no longer exist, so the engine settles on the archives beside them:
    // BuiltinResources/ becomes BuiltinResources.resources/.
    engine->setBuiltinResourcesPath(folder.bin.string() + "/BuiltinResources/");
    engine->setAssetsPath(assets.string() + "/");
    ASSERT_EQ(engine->builtinResourcesPath, folder.bin.string() + "/BuiltinResources.resources/");
    ASSERT_EQ(engine->assetsPath, assetsArchive + "/");

    int programs = 0;
    GX::Shader::backend.createProgram = [&](const auto&, const auto&, auto&, auto&) {
        return static_cast<std::uint16_t>(++programs);
    };
    GX::Shader::backend.destroyProgram = [](std::uint16_t) {};
    GX::Shader* fallback = GX::Shader::create("system/shaders/", "DefaultShader");
    fallback->loadFromSource(GX::BuiltinShaders::defaultShaderText);
    GX::Shader* standard = GX::Shader::load(engine->builtinResourcesPath, "Shaders/StandardDeferred.shader");
    GX::Shader* own = GX::Shader::load(engine->assetsPath, "Shaders/Mine.shader");
    for (GX::Shader* shader : {fallback, standard, own})
    {
        ASSERT_NE(shader, nullptr);
        ASSERT_TRUE(shader->isLoaded());
        shader->compile("");
        for (const auto* pass : shader->passes)
        {
            ASSERT_EQ(pass->programs.size(), 1u) << shader->getName();
            EXPECT_NE(pass->programs[0].program, 0xFFFF) << shader->getName() << "\n"
                                                         << readText(folder.bin / "shaderc-errors.log");
        }
    }
    // Three shaders with one program per pass and at least one pass each.
    EXPECT_GE(programs, 3);
    EXPECT_FALSE(std::filesystem::exists(folder.bin / "shaderc-errors.log"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::temp_directory_path() / escapeName));

    // An include file edited inside the archive gives the stage a new cache key.
    auto reopen = [&](const std::string& key) {
        zip_close(engine->archives[key]);
        engine->archives.erase(key);
    };
    const std::string shaderPath = engine->assetsPath + "Shaders/Mine.shader";
    const std::string tool = folder.bin.string() + "/shadercRelease";
    // This key and the one compared with it get the same arguments, and the stage text includes
    // nothing itself. What changes in between is the archive at the shader's path, so the key has
    // to take in the include files found there.
    const auto before = GX::ShaderCache::key(tool, "fragment", "450", "", "void main() {}\n", "", shaderPath);
    reopen(engine->assetsPath);
    writeText(assets / "Shaders" / "mylib.sh", "vec4 myColour() { return vec4(0.0, 0.0, 1.0, 1.0); }\n");
    ASSERT_TRUE(NorvaGpuTest::packFolder(assets.string(), assetsArchive));
    engine->openArchive(engine->assetsPath);
    EXPECT_NE(GX::ShaderCache::key(tool, "fragment", "450", "", "void main() {}\n", "", shaderPath), before);

    // fallback goes first, as unloadAll() deletes registered shaders and would leave this pointer
    // dangling. Both run before the backend is reset, so the programs reach the empty destroy
    // function and not the renderer.
    delete fallback;
    GX::Shader::unloadAll();
    GX::Shader::backend = GX::ShaderProgramBackend::renderer();
    // The paths are the keys of the open archives, so they are cleared after the archives are
    // closed. The engine is a singleton and would carry both into later tests.
    reopen(engine->assetsPath);
    reopen(engine->builtinResourcesPath);
    engine->assetsPath.clear();
    engine->builtinResourcesPath.clear();
}
