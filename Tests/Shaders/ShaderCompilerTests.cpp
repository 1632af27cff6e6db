// Run-time compilation: source preparation, the disk cache, tool runs with a
// time-out and the failure log, against a fake tool that counts its runs.
#include "FakeTool.h"

#include "Assets/ShaderCompiler.h"
#include "Assets/Shader.h"
#include "Core/Engine.h"
#include "Renderer/Renderer.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include <unistd.h>

using GX::ShaderCompiler;
using namespace RendererTest;

namespace
{
    // The fake tool only copies its input, so this text never has to pass a real shader compiler.
    const std::string kSource = "$input a_position\nvoid main() { gl_Position = vec4(a_position, 1.0); }\n";
    const std::string kVarying = "vec3 a_position : POSITION;\n";

    // Counts the opening marker lines. The closing line has "END" between the equals signs and the
    // name, so it does not match and a complete record counts once.
    int countRecords(const std::string& log)
    {
        int n = 0;
        for (std::size_t p = log.find("=== SHADERC FAILURE ==="); p != std::string::npos; p = log.find("=== SHADERC FAILURE ===", p + 1))
            ++n;
        return n;
    }
}

TEST(ShaderPreparation, SamplerDeclarationsGetRegisters)
{
    EXPECT_EQ(ShaderCompiler::prepareSamplers("uniform sampler2D u_albedoMap;"), "SAMPLER2D(u_albedoMap, 0);");
    // u_albedoMap keeps register 0 even as the second declaration, while u_other takes 2, its
    // position counted from 0. The double blank and the tab check that any white space between
    // type and name is accepted.
    EXPECT_EQ(ShaderCompiler::prepareSamplers("uniform sampler2D u_first;\nuniform sampler2D  u_albedoMap;\nuniform samplerCube\tu_other;\n"),
              "SAMPLER2D(u_first, 0);\nSAMPLER2D(u_albedoMap, 0);\nSAMPLERCUBE(u_other, 2);\n");
    // A known name wins over the position: this is the only declaration, yet it gets 10 and not 0.
    EXPECT_EQ(ShaderCompiler::prepareSamplers("uniform samplerCube u_irradianceMap;"), "SAMPLERCUBE(u_irradianceMap, 10);");
    // No name, or no ";": left as written.
    EXPECT_EQ(ShaderCompiler::prepareSamplers("uniform sampler2D ;"), "uniform sampler2D ;");
    EXPECT_EQ(ShaderCompiler::prepareSamplers("uniform sampler2D u_x"), "uniform sampler2D u_x");
}

TEST(ShaderPreparation, VaryingLinesMoveToTheTop)
{
    // The moved lines lose their indentation and the carriage return but keep their order. The
    // last one has no line end in the input and still gets one in the output.
    EXPECT_EQ(ShaderCompiler::prepareVaryings("// x\n\t\t$input v_a\r\nvoid f();\n  $output v_b"),
              "$input v_a\n$output v_b\n// x\nvoid f();\n");
}

TEST(ShaderPreparation, SourceRewrite)
{
    std::string out = ShaderCompiler::prepareSource(
        "uniform mat4 u_modelViewProj;\nvoid main()\n{\n\t$input a_position\n    vec3 a = vec3(0.0);\n"
        "    vec3 b = vec3(1.0, 2.0, 3.0);\n    ivec3 c = ivec3(1);\n    vec4 d = vec4(vec3(0.5));\n}\n");
    // rfind with position 0 is a test for a prefix: the $input line has to come first, ahead of
    // the include.
    EXPECT_EQ(out.rfind("$input a_position\n#include <bgfx_shader.sh>\n", 0), 0u) << out;
    // The uniform is one that bgfx_shader.sh declares itself, so the source's own declaration has
    // to go.
    EXPECT_EQ(out.find("uniform mat4 u_modelViewProj;"), std::string::npos);
    // Only a constructor with a single argument is redirected to a helper. Three arguments stay as
    // they are, "ivec3" must not match through the "vec3" inside it, and in the nested case both
    // the outer and the inner call change.
    EXPECT_NE(out.find("vec3 a = norva_vec3(0.0);"), std::string::npos);
    EXPECT_NE(out.find("vec3 b = vec3(1.0, 2.0, 3.0);"), std::string::npos);
    EXPECT_NE(out.find("ivec3 c = ivec3(1);"), std::string::npos);
    EXPECT_NE(out.find("vec4 d = norva_vec4(norva_vec3(0.5));"), std::string::npos);
    // The helper's definition has to be in the output too, or the redirected calls would name an
    // unknown function.
    EXPECT_NE(out.find("vec3 norva_vec3(float x)"), std::string::npos);

    // Without a rewrite there is no compatibility block.
    std::string plain = ShaderCompiler::prepareSource("void main() {}\n");
    EXPECT_EQ(plain, "#include <bgfx_shader.sh>\nvoid main() {}\n");
    // A source that includes the header itself (or its former name) is taken as written.
    for (const char* include : {"#include <bgfx_shader.sh>\n", "#include \"bgfx_shader.sh\"\n", "#include <norva_shader.sh>\n"})
    {
        // The sampler and the one-argument vec3 would both be rewritten in other sources, so
        // equality shows that every rewrite is skipped.
        const std::string own = std::string(include) + "uniform sampler2D u_x;\nvec3 a = vec3(0.0);\n";
        EXPECT_EQ(ShaderCompiler::prepareSource(own), own);
    }
}

TEST(ShaderCompilerRuns, MissingToolGivesNothingAndWritesNothing)
{
    // With false the folder is made without the script, so there is nothing to start. This case
    // leaves no failure record either.
    FakeToolFolder folder(false);
    EXPECT_TRUE(ShaderCompiler::compileStage('v', "/", kSource, "", kVarying).empty());
    EXPECT_FALSE(std::filesystem::exists(folder.cacheFolder()));
    EXPECT_FALSE(std::filesystem::exists(folder.failureLog()));
}

TEST(ShaderCompilerRuns, BadStageOrEmptySourceFails)
{
    FakeToolFolder folder;
    EXPECT_TRUE(ShaderCompiler::compileStage('x', "/", kSource, "", kVarying).empty());
    EXPECT_TRUE(ShaderCompiler::compileStage('v', "/", "", "", kVarying).empty());
    // Zero runs shows that both calls are turned away before the tool is started, not by a failing
    // run.
    EXPECT_EQ(folder.runs(), 0);
}

TEST(ShaderCompilerRuns, SecondCompileReadsTheCache)
{
    FakeToolFolder folder;
    auto first = ShaderCompiler::compileStage('v', "/", kSource, "A=1;B=0", kVarying);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(folder.runs(), 1);
    auto second = ShaderCompiler::compileStage('v', "/", kSource, "A=1;B=0", kVarying);
    EXPECT_EQ(second, first);
    // The count is still 1, so the equal bytes came from the cache and not from a second run.
    EXPECT_EQ(folder.runs(), 1);

    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(folder.cacheFolder()))
        entries.push_back(e.path().filename().string());
    ASSERT_EQ(entries.size(), 1u);
    // The file name is 16 lower-case hex digits and carries no stage or shader name, so whatever
    // tells two stages apart has to go into the key.
    EXPECT_TRUE(std::regex_match(entries[0], std::regex("[0-9a-f]{16}\\.bin"))) << entries[0];

    // Another stage, define set or varying text is another entry.
    ShaderCompiler::compileStage('f', "/", kSource, "A=1;B=0", kVarying);
    ShaderCompiler::compileStage('v', "/", kSource, "A=0", kVarying);
    ShaderCompiler::compileStage('v', "/", kSource, "A=1;B=0", kVarying + "vec2 a_texcoord0 : TEXCOORD0;\n");
    // One run from the first compile plus one for each of the three variants makes 4.
    EXPECT_EQ(folder.runs(), 4);
}

TEST(ShaderCompilerRuns, ArgumentsAreAListWithTheDefineAsOneArgument)
{
    FakeToolFolder folder;
    // The folder is made before the compile because the last include pair, args[16] and args[17],
    // is expected to name it.
    std::filesystem::create_directories(folder.bin / "Shaders");
    // The blank in the define is deliberate. The script writes each argument on a line of its own,
    // so a command line split at blanks would give 19 lines and not 18.
    ASSERT_FALSE(ShaderCompiler::compileStage('f', "/", kSource, "A=1;B=has blank", kVarying).empty());
    std::vector<std::string> args;
    std::istringstream in(folder.args());
    for (std::string line; std::getline(in, line);)
        args.push_back(line);
    ASSERT_EQ(args.size(), 18u) << folder.args();
    EXPECT_EQ(args[0], "-f");
    // The size check comes first because size() - 9 is unsigned and would wrap around for a
    // shorter string; 9 is the length of "shader.sc".
    EXPECT_TRUE(args[1].find("norva-shaderc-") != std::string::npos && args[1].size() > 9 &&
                args[1].compare(args[1].size() - 9, 9, "shader.sc") == 0);
    EXPECT_EQ(args[4], "--type");
    EXPECT_EQ(args[5], "fragment");
    EXPECT_EQ(args[6], "--platform");
    EXPECT_EQ(args[7], "linux");
    EXPECT_EQ(args[8], "--profile");
    EXPECT_EQ(args[9], "450");
    EXPECT_EQ(args[10], "--varyingdef");
    EXPECT_EQ(args[12], "-i");
    EXPECT_EQ(args[14], "--define");
    EXPECT_EQ(args[15], "A=1;B=has blank");
    EXPECT_EQ(args[16], "-i");
    EXPECT_EQ(args[17], folder.bin.string() + "/Shaders");
    // The temporary folder is gone.
    EXPECT_FALSE(std::filesystem::exists(args[13]));
}

TEST(ShaderCompilerRuns, EmptyCacheEntryIsAMiss)
{
    FakeToolFolder folder;
    ASSERT_FALSE(ShaderCompiler::compileStage('v', "/", kSource, "", kVarying).empty());
    auto entry = std::filesystem::directory_iterator(folder.cacheFolder())->path();
    // Cutting the only entry to zero bytes stands for a damaged cache file. Were it taken as a
    // hit, the next compile would return an empty result, which callers read as a failure.
    std::filesystem::resize_file(entry, 0);
    EXPECT_FALSE(ShaderCompiler::compileStage('v', "/", kSource, "", kVarying).empty());
    EXPECT_EQ(folder.runs(), 2);
}

TEST(ShaderCompilerRuns, IncludeFilesAreInTheKey)
{
    FakeToolFolder folder;
    // This file lies in a built-in folder and the next one in the shader's own folder; the test
    // changes the include files of both places in turn.
    writeText(folder.bin / "BuiltinResources" / "Shaders" / "common.sh", "// one\n");
    writeText(folder.root.path() / "project" / "Mine.shader", "pass { }\n");
    const std::string shaderPath = (folder.root.path() / "project" / "Mine.shader").string();
    ShaderCompiler::compileStage('v', shaderPath, kSource, "", kVarying);
    ShaderCompiler::compileStage('v', shaderPath, kSource, "", kVarying);
    EXPECT_EQ(folder.runs(), 1);
    // "one" and "two" have the same length, so the size of the file alone cannot reveal the
    // change.
    writeText(folder.bin / "BuiltinResources" / "Shaders" / "common.sh", "// two\n");
    ShaderCompiler::compileStage('v', shaderPath, kSource, "", kVarying);
    EXPECT_EQ(folder.runs(), 2);
    // Merely adding an include file beside the shader changes the key, although kSource does not
    // include it.
    writeText(folder.root.path() / "project" / "extra.sh", "// beside the shader\n");
    ShaderCompiler::compileStage('v', shaderPath, kSource, "", kVarying);
    EXPECT_EQ(folder.runs(), 3);
    // Files of other kinds do not count.
    writeText(folder.root.path() / "project" / "notes.txt", "x");
    ShaderCompiler::compileStage('v', shaderPath, kSource, "", kVarying);
    EXPECT_EQ(folder.runs(), 3);
}

TEST(ShaderCompilerRuns, FailuresAreLoggedOnce)
{
    FakeToolFolder folder;
    folder.setMode("fail");
    // The FakeToolFolder constructor has called resetFailureLog, so the first failure has to start
    // the file afresh. The exact comparison below would fail if this line survived.
    writeText(folder.failureLog(), "stale record of an earlier run\n");
    // The tool's output goes to the failure record, not to the error stream.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ShaderCompiler::compileStage('f', "Shaders/Broken.shader", kSource, "X=1", kVarying).empty());
    EXPECT_TRUE(ShaderCompiler::compileStage('f', "Shaders/Broken.shader", kSource, "X=1", kVarying).empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Failures are not cached: the tool ran both times, and only the second record was left out.
    EXPECT_EQ(folder.runs(), 2);
    std::string log = readText(folder.failureLog());
    EXPECT_EQ(log,
              "=== SHADERC FAILURE ===\nsource: Shaders/Broken.shader\nstage: fragment\ndefines: X=1\n"
              "shader.sc:3: error: broken\n=== END SHADERC FAILURE ===\n");
    // A different failure adds a record; nothing lands in the cache.
    ShaderCompiler::compileStage('v', "Shaders/Broken.shader", kSource, "X=1", kVarying);
    EXPECT_EQ(countRecords(readText(folder.failureLog())), 2);
    // The cache folder may exist as long as it is empty. The existence test has to come first,
    // because is_empty throws on a missing path.
    EXPECT_FALSE(std::filesystem::exists(folder.cacheFolder()) && !std::filesystem::is_empty(folder.cacheFolder()));
}

TEST(ShaderCompilerRuns, HangingToolIsKilledAfterTheTimeOut)
{
    FakeToolFolder folder;
    folder.setMode("hang");
    // The fake tool sleeps for 30 s, so only a kill can end the run this early. The destructor of
    // FakeToolFolder puts the limit back for later tests.
    ShaderCompiler::timeoutMilliseconds = 300;
    std::string output;
    EXPECT_FALSE(ShaderCompiler::runTool((folder.bin / "shadercRelease").string(), {}, (folder.bin / "log.txt").string(), output));
    EXPECT_EQ(output, "the tool was killed after 300 ms");
    EXPECT_TRUE(ShaderCompiler::compileStage('v', "/", kSource, "", kVarying).empty());
    EXPECT_TRUE(ShaderCompiler::compileStage('v', "/", kSource, "", kVarying).empty());
    // Two timed-out compiles of the same stage leave one record, and the direct runTool call above
    // leaves none: writing the log is not part of runTool.
    EXPECT_EQ(countRecords(readText(folder.failureLog())), 1);
    EXPECT_NE(readText(folder.failureLog()).find("the tool was killed after 300 ms"), std::string::npos);
}

// A run that fails without a word from the tool says in the failure log what became of it.
TEST(ShaderCompilerRuns, SilentFailuresSayWhatBecameOfTheRun)
{
    FakeToolFolder folder;
    // In this mode the script exits with code 3 and prints nothing, so the message has to be made
    // from the exit code.
    folder.setMode("silent");
    std::string output;
    const std::string tool = (folder.bin / "shadercRelease").string();
    EXPECT_FALSE(ShaderCompiler::runTool(tool, {}, (folder.bin / "log.txt").string(), output));
    EXPECT_EQ(output, "the tool ended with code 3 and no message");
    EXPECT_TRUE(ShaderCompiler::compileStage('f', "/", kSource, "", kVarying).empty());
    EXPECT_NE(readText(folder.failureLog()).find("the tool ended with code 3 and no message"), std::string::npos);
    // Without an execute bit the script cannot be started at all, which is a different path from a
    // run that ends badly.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_read);
    EXPECT_FALSE(ShaderCompiler::runTool(tool, {}, (folder.bin / "log.txt").string(), output));
    // Only the beginning is compared, since the text after the colon gives the cause of the
    // failure.
    EXPECT_EQ(output.rfind("cannot start " + tool + ": ", 0), 0u) << output;
}

TEST(ShaderCompilerRuns, BatchGivesWhatEachStageGivesAloneAndLogsEachFailure)
{
    // More stages than cores, so that runs share the tool; the fake tool writes only
    // the last output it is given, so every other stage of a shared run runs again alone.
    const std::size_t count = 2 * std::max(1u, std::thread::hardware_concurrency()) + 3;
    // The vector gets its full size at once because the requests keep pointers to its elements;
    // growing it later would move the strings and leave those pointers dangling.
    std::vector<std::string> sources(count);
    std::vector<ShaderCompiler::StageRequest> requests;
    for (std::size_t i = 0; i < count; ++i)
    {
        // The number in the comment makes each source different, so no two of these stages share a
        // cache entry. Even numbers become vertex stages and odd ones fragment stages.
        sources[i] = kSource + "// stage " + std::to_string(i) + "\n";
        requests.push_back({i % 2 ? 'f' : 'v', "/", &sources[i], "N=" + std::to_string(i), &kVarying});
    }
    // The same stage twice is compiled once.
    requests.push_back(requests.front());
    for (const char* mode : {"ok", "fail"})
    {
        SCOPED_TRACE(mode);
        // Each mode gets a new folder, and with it an empty cache, zeroed run counts and a fresh
        // failure log.
        FakeToolFolder folder;
        folder.setMode(mode);
        const auto results = ShaderCompiler::compileStages(requests);
        ASSERT_EQ(results.size(), requests.size());
        std::vector<std::vector<std::uint8_t>> alone;
        {
            // The single compiles use a second folder with its own empty cache. In the first
            // folder they would just read back what the batch had stored, and the comparison would
            // prove nothing.
            FakeToolFolder other;
            other.setMode(mode);
            for (std::size_t i = 0; i < count; ++i)
                alone.push_back(ShaderCompiler::compileStage(requests[i].stage, "/", sources[i], requests[i].defines, kVarying));
        }
        // The constructor of the inner folder redirected the override and its destructor cleared
        // it, so it has to be pointed at the outer folder again.
        GX::ShaderCompiler::executableFolderOverride = folder.bin.string() + "/";
        for (std::size_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(results[i], alone[i]) << "stage " << i;
            EXPECT_EQ(results[i].empty(), std::string(mode) == "fail") << "stage " << i;
        }
        // The last request is the repeat of the first, so it must get the same answer in its own
        // place: results match requests by index.
        EXPECT_EQ(results.back(), results.front());
        if (std::string(mode) == "fail")
        {
            // There is one record for each distinct stage and none for the repeat. With 8 cores,
            // count is 2 * 8 + 3 = 19, so 20 results come back but 19 records are written.
            EXPECT_EQ(countRecords(readText(folder.failureLog())), int(count));
        }
        // Every stage's own folder is gone.
        const std::string own = "norva-shaderc-" + std::to_string(::getpid()) + "-";
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
            EXPECT_NE(e.path().filename().string().rfind(own, 0), 0u) << e.path();
    }
}

// The built-in stages compiling ahead of a start that does not happen are finished when
// dropPreparedResources returns: no tool run goes on into folders the caller removes next.
TEST(ShaderCompilerRuns, DroppingThePreparedRendererWaitsForItsToolRuns)
{
    FakeToolFolder folder;
    // The script notes a run at its start and the end only after 0.2 s, so a run still going when
    // the drop returns shows up as more runs than ends.
    folder.setMode("slow");
    GX::Engine* engine = GX::Engine::getSingleton();
    // The engine is a singleton shared with other tests, so its path is saved here and put back at
    // the end. The checks in between are EXPECTs, which do not leave the test early.
    const std::string savedAssets = engine->assetsPath;
    engine->assetsPath = folder.root.path().string() + "/";
    GX::Renderer::prepareResources(160, 120);
    GX::Renderer::dropPreparedResources();
    const int runs = folder.runs();
    // Without at least one run the comparison of ends and runs would hold trivially as 0 == 0.
    EXPECT_GT(runs, 0);
    EXPECT_EQ(folder.ends(), runs) << "a tool run outlived the drop";
    // The shaders the batch read stay loaded, as after any start that failed.
    GX::Shader::unloadAll();
    engine->assetsPath = savedAssets;
}
