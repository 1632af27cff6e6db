// Runs the shader compiler tool on small sources and checks its output file,
// its messages and its exit code.
#include <gfx/ShaderBinary.h>
#include <platform/Process.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
    // a_texcoord0 and v_texcoord0 share a semantic on purpose of no conflict: only names identify
    // an entry. The comment line and the defaults exercise those parts of the parser as well.
    const char* kVarying =
        "vec3 a_position  : POSITION;\n"
        "vec2 a_texcoord0 : TEXCOORD0;\n"
        "vec3 a_normal    : NORMAL;\n"
        "// a comment\n"
        "vec2 v_texcoord0 : TEXCOORD0 = vec2(0.0, 0.0);\n"
        "vec3 v_normal    : NORMAL    = vec3(0.0, 0.0, 1.0);\n";

    // Declares only u_offset itself; u_modelViewProj and u_model are used without a declaration
    // here, so they have to come through the include.
    const char* kVertex =
        "$input a_position, a_texcoord0, a_normal\n"
        "$output v_texcoord0, v_normal\n"
        "#include <bgfx_shader.sh>\n"
        "uniform vec4 u_offset;\n"
        "void main()\n"
        "{\n"
        "    gl_Position = mul(u_modelViewProj, vec4(a_position + u_offset.xyz, 1.0));\n"
        "    v_texcoord0 = a_texcoord0;\n"
        "    v_normal = mul(u_model[0], vec4(a_normal, 0.0)).xyz;\n"
        "}\n";

    // The second sampler sits at register 9, so a register that was merely the position in the
    // list would be noticed.
    const char* kFragment =
        "$input v_texcoord0, v_normal\n"
        "#include <bgfx_shader.sh>\n"
        "SAMPLER2D(u_albedoMap, 0);\n"
        "SAMPLERCUBE(u_envMap, 9);\n"
        "uniform vec4 u_color;\n"
        "void main()\n"
        "{\n"
        "    vec4 c = texture2D(u_albedoMap, v_texcoord0) * u_color;\n"
        "    c.rgb += textureCubeLod(u_envMap, v_normal, 2.0).rgb * vec3_splat(0.1);\n"
        "    gl_FragColor = c;\n"
        "}\n";

    struct ToolRun
    {
        // Stays -1 when the process could not be started, which no test accepts as a result.
        int exitCode = -1;
        std::string log;
        std::vector<std::uint8_t> bytes;
    };

    // Gives each test a private folder holding the varying definitions, and wraps one call of the
    // tool as run(). Tests then look at the exit code, the log and the decoded bytes.
    class ShaderTool : public ::testing::Test
    {
    protected:
        fs::path dir;

        void SetUp() override
        {
            // Process id and test name together keep tests apart when several test processes run
            // at once.
            dir = fs::temp_directory_path() /
                  ("norva-tool-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
            // Clears what an aborted earlier run with the same id may have left behind.
            fs::remove_all(dir);
            fs::create_directories(dir);
            write("varying.def.sc", kVarying);
        }

        void TearDown() override { fs::remove_all(dir); }

        void write(const std::string& name, const std::string& text)
        {
            // Lets a name carry a subfolder, as "inc/extra.sh" does.
            fs::create_directories((dir / name).parent_path());
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before the tool can be started on it.
            std::ofstream(dir / name, std::ios::binary) << text;
        }

        // Returns the exact bytes, without line-end translation. A file that cannot be opened
        // gives an empty string, which the comparisons in the tests then reject.
        static std::string read(const fs::path& p)
        {
            std::ifstream in(p, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            return ss.str();
        }

        // Runs the tool; the include folder of the shipped headers is passed
        // unless withShippedIncludes is false.
        ToolRun run(const std::string& source, const std::string& type, std::vector<std::string> extra = {},
                    bool withShippedIncludes = true)
        {
            write("shader.sc", source);
            // A test may call run() more than once; without this, a failed compile would seem to
            // have produced the previous call's output.
            fs::remove(dir / "shader.bin");
            std::vector<std::string> args = {"-f", (dir / "shader.sc").string(), "-o", (dir / "shader.bin").string(),
                                             "--type", type, "--platform", "linux", "--profile", "450",
                                             "--varyingdef", (dir / "varying.def.sc").string(),
                                             "-i", dir.string()};
            if (withShippedIncludes)
                args.insert(args.end(), {"-i", NORVA_SHADER_INCLUDE});
            // Extra options come last, after the complete standard set, so a test passes just what
            // differs, such as "--define".
            args.insert(args.end(), extra.begin(), extra.end());
            platform::ProcessOptions options;
            options.outputFile = (dir / "shaderc.log").string();
            options.timeout = std::chrono::seconds(60);
            platform::ProcessResult r = platform::runProcess(NORVA_SHADERC, args, options);
            ToolRun out;
            // The exit code is only taken from a process that did start.
            out.exitCode = r.started ? r.exitCode : -1;
            out.log = read(dir / "shaderc.log");
            // No output file leaves bytes empty, which is how tests recognise that a failed
            // compile wrote nothing.
            if (fs::exists(dir / "shader.bin"))
            {
                std::string b = read(dir / "shader.bin");
                out.bytes.assign(b.begin(), b.end());
            }
            return out;
        }

        // ASSERT macros need a function returning void, so this one records the failure with
        // EXPECT and returns an empty binary. The caller's checks can then go on without touching
        // an empty optional.
        static gfx::ShaderBinary decode(const ToolRun& r)
        {
            auto b = gfx::decodeShaderBinary(r.bytes.data(), r.bytes.size());
            EXPECT_TRUE(b.has_value());
            return b.value_or(gfx::ShaderBinary{});
        }

        std::string sourcePath() const { return (dir / "shader.sc").string(); }
    };

    // Points into b, so the binary must outlive the result. Returns nullptr when the name is not
    // listed.
    const gfx::ShaderBinaryUniform* findUniform(const gfx::ShaderBinary& b, const std::string& name)
    {
        for (const auto& u : b.uniforms)
            if (u.name == name)
                return &u;
        return nullptr;
    }
}

TEST_F(ShaderTool, VertexStageReflectsUniformsAndAttributes)
{
    ToolRun r = run(kVertex, "vertex");
    ASSERT_EQ(r.exitCode, 0) << r.log;
    gfx::ShaderBinary b = decode(r);
    EXPECT_EQ(b.stage, gfx::ShaderStage::Vertex);
    // rfind with position 0 can only match at the start, so this is a prefix test: the version
    // line must come first.
    EXPECT_EQ(b.source.rfind("#version 450 core\n", 0), 0u);

    // Lookup is by name, so this test fixes the number of uniforms but not their order.
    ASSERT_EQ(b.uniforms.size(), 3u);
    const auto* mvp = findUniform(b, "u_modelViewProj");
    const auto* model = findUniform(b, "u_model");
    const auto* offset = findUniform(b, "u_offset");
    // Stops the test here if a name is absent, since the checks below dereference all three
    // pointers.
    ASSERT_TRUE(mvp && model && offset);
    EXPECT_EQ(mvp->kind, gfx::UniformKind::Mat4);
    EXPECT_EQ(model->kind, gfx::UniformKind::Mat4);
    // The shader reads only u_model[0], yet the count expected is that of the whole array.
    EXPECT_EQ(model->count, 32);
    EXPECT_EQ(offset->kind, gfx::UniformKind::Vec4);
    EXPECT_EQ(offset->count, 1);

    // The expected order follows the attrib numbers 0, 1, 10 and not the $input line, where
    // a_texcoord0 stands before a_normal.
    ASSERT_EQ(b.attributes.size(), 3u);
    EXPECT_EQ(b.attributes[0].name, "a_position");
    EXPECT_EQ(b.attributes[0].attrib, 0);
    EXPECT_EQ(b.attributes[1].name, "a_normal");
    EXPECT_EQ(b.attributes[1].attrib, 1);
    EXPECT_EQ(b.attributes[2].name, "a_texcoord0");
    EXPECT_EQ(b.attributes[2].attrib, 10);
    // Outputs start at their defaults.
    EXPECT_NE(b.source.find("v_normal = vec3(0.0, 0.0, 1.0);"), std::string::npos) << b.source;
}

TEST_F(ShaderTool, FragmentStageReflectsSamplersWithRegisters)
{
    ToolRun r = run(kFragment, "fragment");
    ASSERT_EQ(r.exitCode, 0) << r.log;
    gfx::ShaderBinary b = decode(r);
    EXPECT_EQ(b.stage, gfx::ShaderStage::Fragment);
    ASSERT_EQ(b.uniforms.size(), 3u);
    // Declaration order.
    EXPECT_EQ(b.uniforms[0].name, "u_albedoMap");
    EXPECT_EQ(b.uniforms[0].kind, gfx::UniformKind::Sampler);
    EXPECT_EQ(b.uniforms[0].reg, 0);
    EXPECT_EQ(b.uniforms[1].name, "u_envMap");
    EXPECT_EQ(b.uniforms[1].kind, gfx::UniformKind::Sampler);
    // The register comes from the SAMPLERCUBE argument: index 1 in the list, but register 9.
    EXPECT_EQ(b.uniforms[1].reg, 9);
    EXPECT_EQ(b.uniforms[2].name, "u_color");
    // The $input names of a fragment stage are varyings from the stage before, so none may be
    // listed as a vertex attribute.
    EXPECT_TRUE(b.attributes.empty());
    // The core profile of GLSL 4.50 has no gl_FragColor, so the tool must have replaced it in the
    // written source.
    EXPECT_EQ(b.source.find("gl_FragColor"), std::string::npos);
}

TEST_F(ShaderTool, UserShaderIncludingTheDocumentedHeaderCompiles)
{
    struct Case
    {
        const char* what;
        const char* include;
        // When false, the tool is given no shipped include folder and has to find the header in
        // the folders it adds beside its own executable.
        bool withShippedIncludes;
    };
    const Case cases[] = {
        {"angled, from the include folder", "#include <bgfx_shader.sh>", true},
        {"quoted, from the include folder", "#include \"bgfx_shader.sh\"", true},
        {"angled, the tool's own copy", "#include <bgfx_shader.sh>", false},
        {"quoted, the tool's own copy", "#include \"bgfx_shader.sh\"", false},
        {"former name, from the include folder", "#include <norva_shader.sh>", true},
        {"former name, the tool's own copy", "#include <norva_shader.sh>", false},
    };
    for (const Case& c : cases)
    {
        // Adds the label to any failure inside this pass of the loop, as the assertions are the
        // same for every case.
        SCOPED_TRACE(c.what);
        const std::string source = std::string("$input v_texcoord0, v_normal\n") + c.include +
                                   "\nSAMPLER2D(u_albedoMap, 0);\n"
                                   "void main()\n{\n    gl_FragColor = saturate(texture2D(u_albedoMap, v_texcoord0));\n}\n";
        ToolRun r = run(source, "fragment", {}, c.withShippedIncludes);
        ASSERT_EQ(r.exitCode, 0) << r.log;
        gfx::ShaderBinary b = decode(r);
        // One uniform is expected, although the header is included: what the shader does not use
        // must not be listed.
        ASSERT_EQ(b.uniforms.size(), 1u);
        EXPECT_EQ(b.uniforms[0].name, "u_albedoMap");
        EXPECT_EQ(b.uniforms[0].reg, 0);
    }
}

// run() deletes the output before compiling, so the two results come from two real compiles. Both
// use the same source path and options.
TEST_F(ShaderTool, SameInputGivesSameBytes)
{
    ToolRun first = run(kFragment, "fragment");
    ToolRun second = run(kFragment, "fragment");
    ASSERT_EQ(first.exitCode, 0) << first.log;
    ASSERT_EQ(second.exitCode, 0) << second.log;
    // Two empty outputs would also compare equal, so emptiness is ruled out first.
    EXPECT_FALSE(first.bytes.empty());
    EXPECT_EQ(first.bytes, second.bytes);
}

TEST_F(ShaderTool, DefinesSelectCode)
{
    // Both uniforms are declared in either case; which one is listed shows which branch survived,
    // as the unused one is left out.
    const std::string source =
        "$input v_texcoord0\n"
        "#include <bgfx_shader.sh>\n"
        "uniform vec4 u_a;\n"
        "uniform vec4 u_b;\n"
        "void main()\n"
        "{\n"
        "#if USE_A && !USE_B\n"
        "    gl_FragColor = u_a;\n"
        "#else\n"
        "    gl_FragColor = u_b;\n"
        "#endif\n"
        "}\n";
    // One argument carries both definitions, separated by ';'. With USE_A=1 and USE_B=0 the
    // condition is 1 && !0, so the u_a branch is taken.
    ToolRun r = run(source, "fragment", {"--define", "USE_A=1;USE_B=0"});
    ASSERT_EQ(r.exitCode, 0) << r.log;
    gfx::ShaderBinary b = decode(r);
    ASSERT_EQ(b.uniforms.size(), 1u);
    EXPECT_EQ(b.uniforms[0].name, "u_a");

    // Without definitions both names are expected to count as 0: 0 && !0 is false, which selects
    // u_b.
    r = run(source, "fragment");
    ASSERT_EQ(r.exitCode, 0) << r.log;
    b = decode(r);
    ASSERT_EQ(b.uniforms.size(), 1u);
    EXPECT_EQ(b.uniforms[0].name, "u_b");
}

TEST_F(ShaderTool, GBufferOutputsDepthWriteAndExplicitMips)
{
    const std::string source =
        "$input v_texcoord0, v_normal\n"
        "#include <bgfx_shader.sh>\n"
        "SAMPLER2D(u_albedoMap, 0);\n"
        "SAMPLERCUBE(u_prefilteredMap, 11);\n"
        "void main()\n"
        "{\n"
        "    gl_FragData[0] = texture2DLod(u_albedoMap, v_texcoord0, 0.0);\n"
        "    gl_FragData[1] = vec4(v_normal * 0.5 + 0.5, 1.0);\n"
        "    gl_FragData[2] = textureCube(u_prefilteredMap, v_normal);\n"
        "    gl_FragData[3] = vec4_splat(0.0);\n"
        "    gl_FragDepth = 0.5;\n"
        "}\n";
    ToolRun r = run(source, "fragment");
    ASSERT_EQ(r.exitCode, 0) << r.log;
    gfx::ShaderBinary b = decode(r);
    // The array is sized by the highest index written: gl_FragData[3] needs 4 elements.
    EXPECT_NE(b.source.find("out vec4 norva_FragData[4]"), std::string::npos);
    EXPECT_EQ(b.uniforms.size(), 2u);
}

// Each case breaks one thing and expects the message to carry the position as the user wrote it,
// not a position in the text after includes are expanded.
TEST_F(ShaderTool, ErrorsNameFileAndLine)
{
    struct Case
    {
        const char* what;
        std::string source;
        std::string includeText;  // written as "inc/extra.sh" when not empty
        std::string expected;     // substring of the log; "<src>" is the source path
    };
    const std::vector<Case> cases = {
        {"undeclared identifier", "$input v_texcoord0\n#include <bgfx_shader.sh>\nvoid main()\n{\n    gl_FragColor = vec4(missingValue);\n}\n",
         "", "<src>:5: error:"},
        {"error inside an include", "#include <bgfx_shader.sh>\n#include \"inc/extra.sh\"\nvoid main() { gl_FragColor = f(); }\n",
         "vec4 f()\n{\n    return brokenName;\n}\n", "inc/extra.sh:3: error:"},
        {"missing include", "#include <bgfx_shader.sh>\n#include <nowhere.sh>\nvoid main() { gl_FragColor = vec4(1.0); }\n",
         "", "<src>:2: error:"},
        {"varying not declared", "$input v_missing\n#include <bgfx_shader.sh>\nvoid main() { gl_FragColor = vec4(1.0); }\n",
         "", "<src>:1: error: 'v_missing' is not declared in the varying definition file"},
        {"unsupported uniform type", "#include <bgfx_shader.sh>\n\nuniform float u_scalar;\nvoid main() { gl_FragColor = vec4(u_scalar); }\n",
         "", "<src>:3: error: uniform 'u_scalar'"},
        {"bad define", "void main() {}\n", "", "invalid define"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The file stays in the folder for later cases, which is harmless because they do not
        // include it.
        if (!c.includeText.empty())
            write("inc/extra.sh", c.includeText);
        std::vector<std::string> extra;
        // This case is picked out by its label, so renaming the label means changing this
        // comparison too. "1BAD" starts with a digit and so cannot be a macro name.
        if (std::string(c.what) == "bad define")
            extra = {"--define", "1BAD=2"};
        ToolRun r = run(c.source, "fragment", extra);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.bytes.empty());
        std::string expected = c.expected;
        // The folder is known only at run time. "<src>" is 5 characters long, so substr(5) keeps
        // the rest, for example ":5: error:".
        if (expected.rfind("<src>", 0) == 0)
            expected = sourcePath() + expected.substr(5);
        EXPECT_NE(r.log.find(expected), std::string::npos) << r.log;
    }
}

// Covers a missing source file, an unknown stage type, an unsupported profile, an option without
// its value and an unknown option. The type and profile are checked before the source is opened,
// so x.sc need not exist.
TEST_F(ShaderTool, BadCommandLinesFail)
{
    const std::vector<std::vector<std::string>> cases = {
        {"-f", "nowhere.sc", "-o", "out.bin", "--type", "vertex"},
        {"-f", "x.sc", "-o", "out.bin", "--type", "geometry"},
        {"-f", "x.sc", "-o", "out.bin", "--type", "vertex", "--profile", "s_5_0"},
        {"-f", "x.sc", "-o"},
        {"--bogus"},
    };
    for (const auto& args : cases)
    {
        platform::ProcessOptions options;
        options.outputFile = (dir / "shaderc.log").string();
        // The relative names resolve inside the test's own folder, so an out.bin written by
        // mistake would be seen by the check below.
        options.workingDir = dir.string();
        platform::ProcessResult r = platform::runProcess(NORVA_SHADERC, args, options);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_NE(read(dir / "shaderc.log").find("error"), std::string::npos);
        EXPECT_FALSE(fs::exists(dir / "out.bin"));
    }
}

// Compares each stage's bytes with those of a separate run, so state carried from one stage to the
// next would show. The sources are also stored under other names here, so the bytes must not
// depend on the path.
TEST_F(ShaderTool, StagesAfterNextCompileInOneRunAsAlone)
{
    // Alone: the bytes each stage gives in a run of its own.
    const ToolRun vertex = run(kVertex, "vertex");
    const ToolRun fragment = run(kFragment, "fragment");
    ASSERT_EQ(vertex.exitCode, 0) << vertex.log;
    ASSERT_EQ(fragment.exitCode, 0) << fragment.log;

    write("v.sc", kVertex);
    write("f.sc", kFragment);
    write("broken.sc", "#include <bgfx_shader.sh>\nvoid main() { gl_FragColor = vec4(missingValue); }\n");
    // Builds a full set of options for every stage, because nothing given before "--next" carries
    // over to the stage after it.
    const auto stage = [&](const std::string& source, const std::string& output, const std::string& type) {
        return std::vector<std::string>{"-f", (dir / source).string(), "-o", (dir / output).string(), "--type", type,
                                        "--varyingdef", (dir / "varying.def.sc").string(), "-i", dir.string(),
                                        "-i", NORVA_SHADER_INCLUDE};
    };
    struct Case
    {
        const char* what;
        bool withBroken;
        int exitCode;
    };
    // The broken stage goes between the two good ones to show that a failure neither stops the
    // later stage nor is hidden by its success: the exit code stays 1.
    for (const Case& c : {Case{"all good", false, 0}, Case{"one broken in the middle", true, 1}})
    {
        SCOPED_TRACE(c.what);
        // Both cases write the same names, so old outputs are removed or the second case could
        // pass on files of the first.
        for (const char* out : {"v.bin", "broken.bin", "f.bin"})
            fs::remove(dir / out);
        std::vector<std::string> args = stage("v.sc", "v.bin", "vertex");
        if (c.withBroken)
        {
            args.push_back("--next");
            const auto broken = stage("broken.sc", "broken.bin", "fragment");
            args.insert(args.end(), broken.begin(), broken.end());
        }
        args.push_back("--next");
        const auto second = stage("f.sc", "f.bin", "fragment");
        args.insert(args.end(), second.begin(), second.end());
        platform::ProcessOptions options;
        options.outputFile = (dir / "shaderc.log").string();
        // The limit covers all stages together, since they share one process.
        options.timeout = std::chrono::seconds(60);
        const platform::ProcessResult r = platform::runProcess(NORVA_SHADERC, args, options);
        const std::string log = read(dir / "shaderc.log");
        EXPECT_EQ(r.exitCode, c.exitCode) << log;
        const std::string v = read(dir / "v.bin"), f = read(dir / "f.bin");
        // An output that was never written reads as empty and so differs from the bytes of the
        // separate run.
        EXPECT_EQ(std::vector<std::uint8_t>(v.begin(), v.end()), vertex.bytes);
        EXPECT_EQ(std::vector<std::uint8_t>(f.begin(), f.end()), fragment.bytes);
        EXPECT_FALSE(fs::exists(dir / "broken.bin"));
        if (c.withBroken)
        {
            // missingValue is on the second line of broken.sc, and the message must name that file
            // and not one of its neighbours.
            EXPECT_NE(log.find((dir / "broken.sc").string() + ":2: error:"), std::string::npos) << log;
        }
    }
}
