// Programs per define set, uniform records, and the render-state and stencil
// words built from a pass's tags.
#include "FakeTool.h"

#include "Assets/Shader.h"
#include "Core/Hash.h"

#include <gtest/gtest.h>

using GX::Shader;
using namespace RendererTest;

namespace
{
    // Colour and alpha writes, depth write, depth test less-or-equal, clockwise culling.
    constexpr std::uint64_t kOpaque = 0x500000002full;

    // Applies the tags in order to a record with default values and then merges it into base, so
    // bits of the base can show through where a tag leaves a default in place.
    std::uint64_t stateFor(const std::vector<std::pair<std::string, std::vector<std::string>>>& tags, std::uint64_t base = kOpaque)
    {
        Shader::PassProgram program;
        for (const auto& [key, values] : tags)
            Shader::Pass::applyTag(&program, key, values);
        return Shader::Pass::getRenderState(&program, base);
    }

    std::uint32_t stencilFor(const std::vector<std::pair<std::string, std::vector<std::string>>>& tags)
    {
        Shader::PassProgram program;
        for (const auto& [key, values] : tags)
            Shader::Pass::applyTag(&program, key, values);
        return Shader::getStencilState(&program);
    }
}

TEST(ShaderRenderState, TagsGiveStateWords)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::vector<std::string>>> tags;
        std::uint64_t base;
        std::uint64_t expected;
    };
    // The hex digits can be read apart. The top digit adds 4 for depth write to 1 for clockwise or
    // 2 for counter-clockwise culling, so ccw turns 5 into 6. The second digit from the right is
    // the depth test: 1 less, 2 less-or-equal, 5 greater, 8 always, 0 none. Blending fills the
    // four digits from bit 12 up: 2222 add, 1919 multiply, 2565 alpha. cw equals the record's
    // default and leaves a ccw base alone. Words are matched with their case.
    const Case cases[] = {
        {"no tags", {}, kOpaque, kOpaque},
        {"add", {{"blend_mode", {"add"}}}, kOpaque, 0x500222202full},
        {"multiply", {{"blend_mode", {"multiply"}}}, kOpaque, 0x500191902full},
        {"alpha, no depth write, no culling, always",
         {{"blend_mode", {"alpha"}}, {"depth_write", {"off"}}, {"backface_culling", {"off"}}, {"depth_func", {"always"}}},
         kOpaque, 0x256508full},
        {"ccw", {{"backface_culling", {"ccw"}}}, kOpaque, 0x600000002full},
        {"cw keeps a ccw base", {{"backface_culling", {"cw"}}}, 0x600000002full, 0x600000002full},
        {"depth off removes the test", {{"depth_func", {"off"}}}, kOpaque, 0x500000000full},
        {"less", {{"depth_func", {"less"}}}, kOpaque, 0x500000001full},
        {"greater", {{"depth_func", {"greater"}}}, kOpaque, 0x500000005full},
        {"unknown words change nothing", {{"blend_mode", {"Add"}}, {"depth_write", {"no"}}, {"cull", {"off"}}}, kOpaque, kOpaque},
        {"empty first value changes nothing", {{"blend_mode", {"", "add"}}}, kOpaque, kOpaque},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stateFor(c.tags, c.base), c.expected) << std::hex << stateFor(c.tags, c.base);
    }
}

TEST(ShaderRenderState, TagsGiveStencilWords)
{
    // The low byte is the reference, the next byte the mask, then come one digit for the test and
    // one for each of three operations. "always 257" with mask 255 gives 257 & 255 = 1, ff above
    // it and 8 for always: 0x8ff01. "keep keep replace" gives 1, 1 and 2 from the lower digit up.
    // Without a mask tag the mask byte stays 0, although the record's default is 2147483647.
    EXPECT_EQ(stencilFor({}), 0u);
    EXPECT_EQ(stencilFor({{"stencil_func", {"equal", "3"}}}), 0x30003u);
    EXPECT_EQ(stencilFor({{"stencil_op", {"keep", "keep", "replace"}}}), 0x21100000u);
    EXPECT_EQ(stencilFor({{"stencil_func", {"always", "257"}}, {"stencil_mask", {"255"}}}), 0x8ff01u);
    // zero is 0 and invert is 7; the third operation is not given and its digit stays 0.
    EXPECT_EQ(stencilFor({{"stencil_op", {"zero", "invert"}}}), 0x07000000u);
    EXPECT_EQ(stencilFor({{"stencil_mask", {"abc"}}}), 0u);  // no number reads 0
}

TEST(ShaderRenderState, IterationAndRecordDefaults)
{
    Shader::PassProgram program;
    // 0xFFFF stands for no program. 0 would not do, since it can be a real handle: the fake
    // backend below gives it out first.
    EXPECT_EQ(program.program, 0xFFFF);
    EXPECT_EQ(program.stencilReadMask, 2147483647);
    EXPECT_EQ(program.cull, Shader::CullMode::Clockwise);
    EXPECT_EQ(program.depthFunc, Shader::DepthFunc::LessEqual);
    Shader::Pass::applyTag(&program, "iteration_mode", {"per_light"});
    EXPECT_EQ(program.iteration, Shader::IterationMode::PerLight);
}

namespace
{
    // Reports every "u_" name of a stage's text, in order of first appearance,
    // as that stage's uniforms; the fake tool's output is the prepared source.
    struct FakeBackend
    {
        int created = 0;
        int destroyed = 0;

        static std::vector<GX::ShaderProgramBackend::StageUniform> names(const std::vector<std::uint8_t>& bytes)
        {
            std::string text(bytes.begin(), bytes.end());
            std::vector<GX::ShaderProgramBackend::StageUniform> out;
            for (std::size_t p = text.find("u_"); p != std::string::npos; p = text.find("u_", p + 2))
            {
                // Skips a match inside a longer word, such as the u_x in menu_x. The cast is
                // needed because isalnum is undefined for negative char values.
                if (p > 0 && (std::isalnum(static_cast<unsigned char>(text[p - 1])) || text[p - 1] == '_'))
                    continue;
                std::size_t e = p;
                while (e < text.size() && (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '_'))
                    ++e;
                std::string name = text.substr(p, e - p);
                bool seen = false;
                for (const auto& u : out)
                    seen = seen || u.name == name;
                // Handles are 100 plus the position in this stage's list, so a name can have
                // different handles in the two stages.
                if (!seen)
                    out.push_back({name, static_cast<std::uint16_t>(out.size() + 100)});
            }
            return out;
        }

        void install()
        {
            // The function captures this, so the object must stay where it is while the shared
            // backend holds it. The destructor puts the renderer's backend back; shaders have to
            // be deleted before that, or their programs would go to the wrong backend.
            Shader::backend.createProgram = [this](const auto& vs, const auto& fs, auto& vsu, auto& fsu) {
                vsu = names(vs);
                fsu = names(fs);
                return static_cast<std::uint16_t>(created++);
            };
            Shader::backend.destroyProgram = [this](std::uint16_t) { ++destroyed; };
        }

        ~FakeBackend() { Shader::backend = GX::ShaderProgramBackend::renderer(); }
    };

    // params, tags and the stage texts have to end with a newline when they are not empty, since
    // the closing brace follows on directly.
    std::string shaderText(const std::string& params, const std::string& tags, const std::string& vertex,
                           const std::string& fragment, const std::string& secondPass = "")
    {
        return "name \"T\"\nrender_mode forward\nparams\n{\n" + params + "}\n"
               "pass\n{\n    tags\n    {\n" + tags + "    }\n    varying\n    {\n        vec3 a_position : POSITION;\n    }\n"
               "    vertex\n    {\n" + vertex + "    }\n    fragment\n    {\n" + fragment + "    }\n}\n" + secondPass;
    }
}

TEST(ShaderPrograms, OneProgramPerDefineSetAndTheToolRunsOnce)
{
    FakeToolFolder folder;
    FakeBackend backend;
    backend.install();
    Shader* shader = Shader::create("memory/", "Programs.shader");
    shader->loadFromSource(shaderText("    float A u_a 1\n", "        depth_write = X ? off : on\n        blend_mode = B ? add : alpha\n",
                                      "        gl_Position = u_a;\n", "        gl_FragColor = u_a;\n",
                                      "pass\n{\n    fragment\n    {\n        gl_FragColor = u_a * 2.0;\n    }\n}\n"));
    ASSERT_EQ(shader->passes.size(), 2u);
    // A condition holds if its name with =1 occurs in the define string. "X=1;B=0" holds X=1, so
    // depth_write takes off; it does not hold B=1, so blend_mode takes alpha.
    shader->compile("X=1;B=0");
    const int runs = folder.runs();
    // Two passes, two stages each; the second pass's vertex stage is the
    // first's and comes from the cache.
    EXPECT_EQ(runs, 3);
    shader->compile("X=1;B=0");
    EXPECT_EQ(folder.runs(), runs);
    shader->compile("XX=1");
    ASSERT_EQ(shader->passes[0]->programs.size(), 2u);
    ASSERT_EQ(shader->passes[1]->programs.size(), 2u);

    // Taken after the last compile, since another define set could grow the list and move its
    // records.
    const auto& first = shader->passes[0]->programs[0];
    EXPECT_EQ(first.defines, "X=1;B=0");
    EXPECT_EQ(first.definesHash, GX::Hash::fnv1a("X=1;B=0"));
    EXPECT_FALSE(first.depthWrite);
    EXPECT_EQ(first.blend, Shader::BlendMode::Alpha);
    ASSERT_EQ(first.uniforms.size(), 1u);  // used by both stages: one record
    EXPECT_EQ(first.uniforms[0].uniformName, "u_a");
    EXPECT_EQ(first.uniforms[0].uniform, 100);
    EXPECT_EQ(first.uniforms[0].nameHash, GX::Hash::fnv1a("u_a"));
    // "XX=1" holds "X=1": the substring test applies the condition.
    EXPECT_FALSE(shader->passes[0]->programs[1].depthWrite);
    // The second pass borrowed the first pass's varying and vertex texts.
    EXPECT_NE(shader->passes[1]->programs[0].program, 0xFFFF);

    // Deleting the shader gives its programs back, so the counts are compared after it. Two passes
    // with two define sets hold four programs.
    delete shader;
    EXPECT_EQ(backend.destroyed, backend.created);
}

TEST(ShaderPrograms, UniformRecordsFollowStagesAndDefinePositions)
{
    FakeToolFolder folder;
    FakeBackend backend;
    backend.install();
    struct Case
    {
        const char* what;
        std::string params;
        std::vector<std::string> expected;
    };
    // A define gets a record although no stage reports it, at its place among the parameters: D0
    // comes first, D2 last. u_unused is declared but in no stage, and u_other is in a stage but
    // not declared; neither gets a record. u_p2 is in both stages and gets one.
    const Case cases[] = {
        {"define first", "    define bool P0 D0 1\n    float P1 u_p1 1\n    float P2 u_p2 1\n    float Unused u_unused 1\n",
         {"D0", "u_p1", "u_p2"}},
        {"define last appended", "    float P0 u_p1 1\n    float P1 u_p2 1\n    define bool P2 D2 1\n", {"u_p1", "u_p2", "D2"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Shader* shader = Shader::create("memory/", std::string(c.what) + ".shader");
        shader->loadFromSource(shaderText(c.params, "", "        gl_Position = u_p1 + u_p2;\n", "        gl_FragColor = u_p2 + u_other;\n"));
        shader->compile("");
        ASSERT_EQ(shader->passes[0]->programs.size(), 1u);
        std::vector<std::string> names;
        for (const auto& u : shader->passes[0]->programs[0].uniforms)
            names.push_back(u.uniformName);
        EXPECT_EQ(names, c.expected);
        delete shader;
    }
}

TEST(ShaderPrograms, FailedOrMissingToolGivesNoProgram)
{
    // A tool that fails and one that is not there must end alike: no record in the pass and no
    // call to create a program.
    for (bool withTool : {true, false})
    {
        SCOPED_TRACE(withTool ? "failing tool" : "missing tool");
        FakeToolFolder folder(withTool);
        if (withTool)
            folder.setMode("fail");
        FakeBackend backend;
        backend.install();
        Shader* shader = Shader::create("memory/", "Failing.shader");
        shader->loadFromSource(shaderText("", "", "        x\n", "        y\n"));
        shader->compile("");
        EXPECT_TRUE(shader->passes[0]->programs.empty());
        EXPECT_EQ(backend.created, 0);
        delete shader;
    }
}

TEST(ShaderPrograms, EnvironmentCacheFlags)
{
    FakeToolFolder folder;
    FakeBackend backend;
    backend.install();
    Shader* shader = Shader::create("memory/", "Env.shader");
    // The stage names just the terrain cache, yet both flags are expected, so usesEnvironmentCache
    // covers the terrain one too. The params block is empty: the flags do not need a declared
    // parameter.
    shader->loadFromSource(shaderText("", "", "        gl_Position = vec4(0.0);\n", "        gl_FragColor = u_terrainEnvironmentCache;\n"));
    shader->compile("");
    const auto& p = shader->passes[0]->programs.at(0);
    EXPECT_TRUE(p.usesEnvironmentCache);
    EXPECT_TRUE(p.usesTerrainEnvironmentCache);
    delete shader;
}
