// The renderer's own programs and the standard ".shader" files compile with
// the real shader compiler tool and expose the names the renderer sets.
#include "TestSupport.h"

#include "Assets/Shader.h"
#include "Assets/ShaderCompiler.h"
#include "Renderer/BuiltinShaders.h"

#include <gfx/ShaderBinary.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using GX::BuiltinShaders;
using GX::ShaderCompiler;
using namespace RendererTest;

namespace
{
    // One row of expectations for a vertex and fragment pair. The sources are held by reference,
    // so a row is valid only while the BuiltinShaders strings exist.
    struct Program
    {
        const char* name;
        const std::string& varying;
        const std::string& vertex;
        const std::string& fragment;
        std::vector<std::pair<std::string, int>> samplers;  // name, register
        std::vector<std::string> uniforms;
    };

    // Compiles one stage and decodes the result. The optional is empty both when the compiler
    // returns no bytes and when the bytes do not decode, so callers tell the two apart only
    // through the log.
    std::optional<gfx::ShaderBinary> compile(char stage, const std::string& source, const std::string& varying)
    {
        auto bytes = ShaderCompiler::compileStage(stage, "/", source, "", varying);
        if (bytes.empty())
            return std::nullopt;
        return gfx::decodeShaderBinary(bytes.data(), bytes.size());
    }

    // Reads the log the compiler tool leaves beside it. The tests stream this into assertions, and
    // gtest evaluates a streamed message only on failure, so passing checks never open the file.
    std::string failureLog(const RealToolFolder& folder)
    {
        return readText(folder.bin / "shaderc-errors.log");
    }
}

TEST(BuiltinShaders, EveryProgramCompiles)
{
    RealToolFolder folder;
    ASSERT_TRUE(folder.ready) << "the shader compiler tool is not built";
    // Names and registers here must match the shader sources. A sampler name keeps the same
    // register in each row that lists it, for example u_normalMap at 4 and u_envMap at 9, while a
    // register may serve different names: 2 is u_lightBuffer, u_bloomMap or u_forwardColor. An
    // empty list means that nothing is checked, not that the shader has no such inputs.
    const Program programs[] = {
        {"shadow caster", BuiltinShaders::shadowCasterVarying, BuiltinShaders::shadowCasterVertex, BuiltinShaders::shadowCasterFragment,
         {{"u_albedoMap", 0}}, {}},
        {"renderable", BuiltinShaders::renderableVarying, BuiltinShaders::renderableVertex, BuiltinShaders::renderableFragment, {}, {}},
        {"simple", BuiltinShaders::simpleVarying, BuiltinShaders::simpleVertex, BuiltinShaders::simpleFragment, {}, {"u_color"}},
        {"simple texture", BuiltinShaders::simpleTextureVarying, BuiltinShaders::simpleTextureVertex,
         BuiltinShaders::simpleTextureFragment, {{"u_albedoMap", 0}}, {}},
        {"tree billboard", BuiltinShaders::treeBillboardVarying, BuiltinShaders::treeBillboardVertex,
         BuiltinShaders::treeBillboardFragment, {{"u_albedoMap", 0}}, {"u_ambientColor", "u_giParams"}},
        {"tree capture", BuiltinShaders::treeBillboardVarying, BuiltinShaders::treeBillboardVertex,
         BuiltinShaders::treeCaptureFragment, {{"u_albedoMap", 0}}, {"u_color"}},
        {"tree billboard light", BuiltinShaders::treeBillboardVarying, BuiltinShaders::treeBillboardVertex,
         BuiltinShaders::treeBillboardLightFragment, {{"u_albedoMap", 0}}, {"u_lightType", "u_lightRadius", "u_lightColor"}},
        {"billboard", BuiltinShaders::billboardVarying, BuiltinShaders::billboardVertex, BuiltinShaders::billboardFragment,
         {{"u_albedoMap", 0}}, {"u_color"}},
        {"combine", BuiltinShaders::fullscreenVarying, BuiltinShaders::fullscreenVertex, BuiltinShaders::combineFragment,
         {{"u_albedoMap", 0}, {"u_depthMap", 1}, {"u_lightBuffer", 2}, {"u_lightMap", 3}, {"u_normalMap", 4}, {"u_mraMap", 5},
          {"u_brdfMap", 6}, {"u_envMap", 9}, {"u_irradianceMap", 10}, {"u_prefilteredMap", 11}},
         {"u_ssaoParams", "u_environmentCache", "u_brdfCache", "u_invVP", "u_camPos", "u_giParams", "u_ambientColor", "u_rtOrigin"}},
        {"presentation", BuiltinShaders::fullscreenVarying, BuiltinShaders::fullscreenVertex, BuiltinShaders::presentationFragment,
         {{"u_albedoMap", 0}, {"u_depthMap", 1}, {"u_bloomMap", 2}},
         {"u_presentation", "u_colorGrade", "u_bloomParams", "u_fogEnabled", "u_fogParams", "u_fogColor", "u_camInvProj", "u_camProj"}},
        {"bloom", BuiltinShaders::fullscreenVarying, BuiltinShaders::fullscreenVertex, BuiltinShaders::bloomFragment,
         {{"u_albedoMap", 0}, {"u_depthMap", 1}}, {"u_bloomPass", "u_bloomParams"}},
        {"reflection", BuiltinShaders::fullscreenVarying, BuiltinShaders::fullscreenVertex, BuiltinShaders::reflectionFragment,
         {{"u_albedoMap", 0}, {"u_depthMap", 1}, {"u_lightBuffer", 2}, {"u_forwardDepth", 3}, {"u_normalMap", 4}, {"u_mraMap", 5}},
         {"u_ssrParams", "u_camView", "u_camProj"}},
        {"environment filter", BuiltinShaders::fullscreenVarying, BuiltinShaders::fullscreenVertex,
         BuiltinShaders::environmentFilterFragment, {{"u_envMap", 9}, {"u_irradianceMap", 10}}, {"u_cubeFace", "u_environmentCache"}},
        {"final", BuiltinShaders::finalVarying, BuiltinShaders::finalVertex, BuiltinShaders::finalFragment,
         {{"u_albedoMap", 0}, {"u_forwardColor", 2}, {"u_forwardDepth", 3}}, {"u_outlineParams", "u_outlineColor", "u_useFXAA", "u_screenParams"}},
        {"camera back buffer", BuiltinShaders::backBufferVarying, BuiltinShaders::backBufferVertex, BuiltinShaders::backBufferFragment,
         {{"u_albedoMap", 0}, {"u_depthMap", 1}}, {}},
        {"fxaa", BuiltinShaders::fxaaVarying, BuiltinShaders::fxaaVertex, BuiltinShaders::fxaaFragment, {{"u_albedoMap", 0}},
         {"u_screenParams", "u_useFXAA"}},
        {"skybox", BuiltinShaders::skyboxVarying, BuiltinShaders::skyboxVertex, BuiltinShaders::skyboxFragment, {{"u_albedoMap", 0}}, {}},
    };
    for (const auto& p : programs)
    {
        // Adds the program's name to each failure message inside the loop body, since the
        // assertions themselves look the same for all rows.
        SCOPED_TRACE(p.name);
        // Both stages are compiled against the same varying text, because it defines the values
        // that pass from the vertex to the fragment stage.
        auto vs = compile('v', p.vertex, p.varying);
        auto fs = compile('f', p.fragment, p.varying);
        // These two assertions are fatal because the lines below dereference both optionals.
        ASSERT_TRUE(vs.has_value()) << failureLog(folder);
        ASSERT_TRUE(fs.has_value()) << failureLog(folder);
        EXPECT_EQ(vs->stage, gfx::ShaderStage::Vertex);
        EXPECT_EQ(fs->stage, gfx::ShaderStage::Fragment);
        EXPECT_FALSE(vs->attributes.empty());
        for (const auto& [name, reg] : p.samplers)
        {
            // The kind and register are compared only when the name turns up, so without this flag
            // a missing sampler would pass unnoticed.
            bool found = false;
            for (const auto& u : fs->uniforms)
                if (u.name == name)
                {
                    found = true;
                    EXPECT_EQ(u.kind, gfx::UniformKind::Sampler) << name;
                    EXPECT_EQ(u.reg, reg) << name;
                }
            EXPECT_TRUE(found) << name;
        }
        // Plain uniforms are matched by name alone, and only in the fragment stage. Extra uniforms
        // in the binary are not reported, so a new one has to be added to the table to be covered.
        for (const auto& name : p.uniforms)
        {
            bool found = false;
            for (const auto& u : fs->uniforms)
                found = found || u.name == name;
            EXPECT_TRUE(found) << name;
        }
    }
    // The log must not exist at all after the last program, so a compile that writes to it fails
    // the test even when its binary decoded.
    EXPECT_FALSE(std::filesystem::exists(folder.bin / "shaderc-errors.log")) << failureLog(folder);
}

TEST(BuiltinShaders, ComposedSourcesHoldTheirBlocksInOrder)
{
    // Lists the blocks that a finished source must contain, in order. Pointers are used because a
    // vector cannot hold references.
    struct Composed
    {
        const char* name;
        const std::string& text;
        std::vector<const std::string*> blocks;
    };
    const Composed composed[] = {
        {"tree billboard", BuiltinShaders::treeBillboardFragment, {&BuiltinShaders::treeIndirectLightFunctions}},
        {"tree billboard light", BuiltinShaders::treeBillboardLightFragment, {&BuiltinShaders::treeIndirectLightFunctions}},
        {"combine", BuiltinShaders::combineFragment,
         {&BuiltinShaders::sceneOcclusionFunctions, &BuiltinShaders::imageBasedLightingFunctions}},
        {"presentation", BuiltinShaders::presentationFragment, {&BuiltinShaders::sceneFogFunctions}},
        {"bloom", BuiltinShaders::bloomFragment, {&BuiltinShaders::sceneFogFunctions}},
        {"reflection", BuiltinShaders::reflectionFragment,
         {&BuiltinShaders::sceneOcclusionFunctions, &BuiltinShaders::imageBasedLightingFunctions}},
        {"environment filter", BuiltinShaders::environmentFilterFragment, {&BuiltinShaders::imageBasedLightingFunctions}},
        {"final", BuiltinShaders::finalFragment, {&BuiltinShaders::fxaaFunctions}},
        {"fxaa", BuiltinShaders::fxaaFragment, {&BuiltinShaders::fxaaFunctions}},
    };
    for (const Composed& c : composed)
    {
        // The search position moves past each block once it is found. For "combine" the occlusion
        // block is found first, and the lighting block must then start at or after its end, so
        // swapped or overlapping blocks fail.
        std::size_t at = 0;
        for (const std::string* block : c.blocks)
        {
            // An empty block would be found at any position, which would make the search below
            // succeed without proving anything.
            ASSERT_FALSE(block->empty()) << c.name;
            at = c.text.find(*block, at);
            // This stops before the size is added, since adding to npos would wrap around to a
            // small, misleading position.
            ASSERT_NE(at, std::string::npos) << c.name;
            at += block->size();
        }
        // Every block the build composes from is expanded.
        EXPECT_EQ(c.text.find("#include"), std::string::npos) << c.name;
        // Searching backwards from position 0 can match only at the start, so this is a
        // starts-with test that does not scan the whole source. The first 80 characters are
        // printed to show what was there instead.
        EXPECT_EQ(c.text.rfind("$input v_texcoord0", 0), 0u) << c.name << "\n" << c.text.substr(0, 80);
    }
    // The tree block itself begins with the image based lighting block, which is why the two tree
    // rows above list only the tree block.
    EXPECT_EQ(BuiltinShaders::treeIndirectLightFunctions.rfind(BuiltinShaders::imageBasedLightingFunctions, 0), 0u);
    // Unlike the composed sources, the default shader's text still contains its include line.
    EXPECT_NE(BuiltinShaders::defaultShaderText.find("#include \"common.sh\""), std::string::npos);
}

TEST(BuiltinShaders, DefaultShaderParsesAsTheWorkedExample)
{
    GX::Shader::ParsedShader parsed = GX::Shader::parse(BuiltinShaders::defaultShaderText);
    EXPECT_EQ(parsed.declaredName, "Hidden/System/Default");
    EXPECT_EQ(parsed.renderModeWord, "forward");
    EXPECT_TRUE(parsed.parameters.empty());
    ASSERT_EQ(parsed.passes.size(), 1u);
    EXPECT_TRUE(parsed.passes[0].tags.empty());
    // The two spaces before the colon are part of the match, so the parser has to keep the varying
    // text as written.
    EXPECT_NE(parsed.passes[0].varying.find("a_indices  : BLENDINDICES"), std::string::npos);
    std::string vertex = parsed.passes[0].vertex;
    // Leading spaces and newlines are skipped, so the input line only has to be the first text in
    // the vertex block, with its three attributes in this order.
    EXPECT_EQ(vertex.substr(vertex.find_first_not_of(" \n")).rfind("$input a_position, a_weight, a_indices\n", 0), 0u);
}

TEST(BuiltinShaders, DefaultAndStandardShadersCompile)
{
    RealToolFolder folder;
    ASSERT_TRUE(folder.ready) << "the shader compiler tool is not built";
    std::vector<std::pair<std::string, std::string>> defines;
    // Pairs a shader with the define strings it is compiled with. The pointer is owned by the test
    // and deleted at its end.
    struct Loaded
    {
        GX::Shader* shader;
        std::vector<std::string> defineSets;
    };
    std::vector<Loaded> shaders;

    GX::Shader* fallback = GX::Shader::create("system/shaders/", "DefaultShader");
    fallback->loadFromSource(BuiltinShaders::defaultShaderText);
    // An empty string is a define set of its own and stands for a compile without defines. The
    // fallback must stay at index 0, because later lines use index 1 for the first shader loaded
    // from a file.
    shaders.push_back({fallback, {""}});

    const std::string builtin = (folder.bin / "BuiltinResources").string() + "/";
    for (const char* name : {"Shaders/StandardDeferred.shader", "Shaders/StandardDeferredLight.shader", "Shaders/StandardClouds.shader"})
    {
        GX::Shader* shader = GX::Shader::load(builtin, name);
        ASSERT_NE(shader, nullptr) << name;
        EXPECT_TRUE(shader->isLoaded()) << name;
        shaders.push_back({shader, {""}});
    }
    // Index 1 is StandardDeferred, the first name in the loop above. It is therefore compiled
    // twice, once plain and once with these maps, which makes five compiles over the four shaders.
    shaders[1].defineSets.push_back("HAS_ALBEDO_MAP=1;HAS_NORMAL_MAP=1;ENABLE_MESH_DECALS=0");

    int programs = 0;
    // Replaces program creation with a hook that checks that both binaries decode and hands out
    // the ids 0, 1, 2 and so on. The test can thus run the shader class's own compile path without
    // asking the renderer for a program.
    GX::Shader::backend.createProgram = [&](const auto& vs, const auto& fs, auto&, auto&) {
        EXPECT_TRUE(gfx::decodeShaderBinary(vs.data(), vs.size()).has_value());
        EXPECT_TRUE(gfx::decodeShaderBinary(fs.data(), fs.size()).has_value());
        return static_cast<std::uint16_t>(programs++);
    };
    for (auto& [shader, sets] : shaders)
        for (const auto& d : sets)
        {
            shader->compile(d);
            for (const auto* pass : shader->passes)
            {
                // A pass can hold several programs, so the one just requested is found by
                // comparing its define string exactly; a different order of the same defines would
                // not match.
                bool compiled = false;
                for (const auto& p : pass->programs)
                    compiled = compiled || p.defines == d;
                EXPECT_TRUE(compiled) << shader->getName() << " [" << d << "]\n" << failureLog(folder);
            }
        }
    EXPECT_EQ(shaders[1].shader->renderMode, GX::Shader::RenderMode::Deferred);
    // Set before the shaders are deleted, so that a destroy request for one of the made-up ids
    // ends here and not in the renderer.
    GX::Shader::backend.destroyProgram = [](std::uint16_t) {};
    for (auto& [shader, sets] : shaders)
        delete shader;
    // The backend is shared by all shaders, and the creation hook refers to the local counter, so
    // it has to be put back before the test returns. Doing it after the deletes keeps the stub in
    // place for them.
    GX::Shader::backend = GX::ShaderProgramBackend::renderer();
}
