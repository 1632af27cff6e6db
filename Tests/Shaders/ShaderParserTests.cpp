// The ".shader" text format: the top-level parser, parameter lines and tag lines.
#include "Assets/Shader.h"
#include "Core/EnumInt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

using GX::Shader;

namespace
{
    // For float, min() is the smallest positive normal value, about 1.18e-38, and not the lowest
    // float. A parameter without a range carries it, so a minimum of 0 means that a range was
    // read.
    constexpr float kNoMin = std::numeric_limits<float>::min();
    constexpr float kNoMax = std::numeric_limits<float>::max();

    // Adds the newline that ends the line. On a wrong count the expectation names the line, and an
    // empty result still gives the caller a default parameter, so the loop goes on to its other
    // cases.
    Shader::Parameter one(const std::string& line)
    {
        auto params = Shader::parseParameters(line + "\n");
        EXPECT_EQ(params.size(), 1u) << line;
        return params.empty() ? Shader::Parameter{} : params[0];
    }
}

TEST(ShaderParameters, LinesGiveTheirFields)
{
    struct Case
    {
        std::string line;
        bool isDefine, hidden;
        // def is the default as the parser stores it, the value words joined by commas: 1 1 1 1
        // becomes 1,1,1,1. Samplers get 0, and so does the unknown type matrix although 1 2
        // follows.
        std::string type, label, uniform, def;
        float minimum, maximum;
        int backBuffer;
    };
    // Blanks count differently by place. Those before the type, after the colon and at the line's
    // end are skipped, but between two fields a second blank stands for an empty field: in "4 : 1
    // 8" the minimum is 1, the empty field reads as maximum 0 and the 8 is left over. A range is
    // taken for float and int, while the vec2 line keeps both limits unset although it has ": 0
    // 1".
    const Case cases[] = {
        {"sampler2D Albedo u_albedoMap", false, false, "sampler2D", "Albedo", "u_albedoMap", "0", kNoMin, kNoMax, 0},
        {"float Roughness u_roughness 0.5 : 0.04 1", false, false, "float", "Roughness", "u_roughness", "0.5", 0.04f, 1.0f, 0},
        {"color Tint u_color 1 1 1 1", false, false, "color", "Tint", "u_color", "1,1,1,1", kNoMin, kNoMax, 0},
        {"define bool Detail EXAMPLE_DEFINE 1", true, false, "bool", "Detail", "EXAMPLE_DEFINE", "1", kNoMin, kNoMax, 0},
        {"hidden sampler2D backBufferColor Scene u_sceneColor", false, true, "sampler2D", "Scene", "u_sceneColor", "0", kNoMin, kNoMax, 1},
        {"sampler2D backBufferDepth Depth u_sceneDepth", false, false, "sampler2D", "Depth", "u_sceneDepth", "0", kNoMin, kNoMax, 2},
        // Two blanks end an empty field: the uniform name is empty.
        {"float Roughness  u_roughness 0.5", false, false, "float", "Roughness", "", "u_roughness", kNoMin, kNoMax, 0},
        {"vec4 Axis u_axis 1 0 0", false, false, "vec4", "Axis", "u_axis", "1,0,0", kNoMin, kNoMax, 0},
        {"sampler2D Albedo", false, false, "sampler2D", "Albedo", "", "0", kNoMin, kNoMax, 0},
        {"\t  float Roughness u_roughness 0.5 ", false, false, "float", "Roughness", "u_roughness", "0.5", kNoMin, kNoMax, 0},
        {"float Scale u_scale 0.5: 0 2", false, false, "float", "Scale", "u_scale", "0.5", 0.0f, 2.0f, 0},
        {"float Scale u_scale 0.5 :  0 2", false, false, "float", "Scale", "u_scale", "0.5", 0.0f, 2.0f, 0},
        {"int Steps u_steps 4 : 1  8", false, false, "int", "Steps", "u_steps", "4", 1.0f, 0.0f, 0},
        {"vec2 Offset u_offset 1 2 : 0 1", false, false, "vec2", "Offset", "u_offset", "1,2", kNoMin, kNoMax, 0},
        {"define hidden float Mode MODE 2", true, true, "float", "Mode", "MODE", "2", kNoMin, kNoMax, 0},
        {"float \"Light Scale\" u_lightScale 1", false, false, "float", "Light Scale", "u_lightScale", "1", kNoMin, kNoMax, 0},
        {"matrix Odd u_odd 1 2", false, false, "matrix", "Odd", "u_odd", "0", kNoMin, kNoMax, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        Shader::Parameter p = one(c.line);
        EXPECT_EQ(p.isDefine, c.isDefine);
        EXPECT_EQ(p.hidden, c.hidden);
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.label, c.label);
        EXPECT_EQ(p.uniformName, c.uniform);
        EXPECT_EQ(p.defaultValue, c.def);
        // The comparison allows four units in the last place. Zero and kNoMin lie 8388608 steps
        // apart, so one does not pass for the other.
        EXPECT_FLOAT_EQ(p.minimum, c.minimum);
        EXPECT_FLOAT_EQ(p.maximum, c.maximum);
        EXPECT_EQ(GX::toInt(p.backBuffer), c.backBuffer);
    }
}

TEST(ShaderParameters, CommentsAndEmptyLinesAddNothing)
{
    auto params = Shader::parseParameters("\n// a comment\n   \nfloat A u_a 1\n//float B u_b 2\n");
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].uniformName, "u_a");
}

TEST(ShaderTags, LinesGiveKeyAndValues)
{
    // Blanks before a key are skipped, but behind it a single blank separates values. So two
    // blanks before add give an empty value and then add, and the blank after off gives an empty
    // last value, where a parameter line drops it. Quotes join two words into one value and are
    // not part of it.
    auto tags = Shader::parseTags("blend_mode  add\ndepth_write off\n// comment\n\nbackface_culling off \n"
                                  "name \"two words\" x\n  stencil_op keep keep replace\n");
    ASSERT_EQ(tags.size(), 5u);
    EXPECT_EQ(tags[0].key, "blend_mode");
    EXPECT_EQ(tags[0].values, (std::vector<std::string>{"", "add"}));
    EXPECT_EQ(tags[1].values, (std::vector<std::string>{"off"}));
    EXPECT_EQ(tags[2].values, (std::vector<std::string>{"off", ""}));
    EXPECT_EQ(tags[3].values, (std::vector<std::string>{"two words", "x"}));
    EXPECT_EQ(tags[4].key, "stencil_op");
    EXPECT_EQ(tags[4].values, (std::vector<std::string>{"keep", "keep", "replace"}));
}

namespace
{
    // The vertex body nests braces, so a parser that stopped at the first closing brace would cut
    // it short. The params and tags blocks are there but hold nothing.
    const char* kDefaultLike =
        "name \"Hidden/System/Default\"\n"
        "render_mode forward\n"
        "params\n{\n\n}\n"
        "pass\n{\n"
        "    tags\n    {\n    }\n"
        "    varying\n    {\n        vec3 a_position : POSITION;\n    }\n"
        "    vertex\n    {\n        $input a_position\n        void main() { if (true) { gl_Position = vec4(a_position, 1.0); } }\n    }\n"
        "    fragment\n    {\n        void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n    }\n"
        "}\n";
}

TEST(ShaderText, ParsesNameModeAndPassBodiesVerbatim)
{
    Shader::ParsedShader s = Shader::parse(kDefaultLike);
    EXPECT_EQ(s.declaredName, "Hidden/System/Default");
    EXPECT_EQ(s.renderModeWord, "forward");
    EXPECT_TRUE(s.parameters.empty());
    ASSERT_EQ(s.passes.size(), 1u);
    EXPECT_TRUE(s.passes[0].tags.empty());
    // A body is the text between its own braces with nothing trimmed: it starts with the newline
    // behind the opening brace and ends with the blanks before the closing one.
    EXPECT_EQ(s.passes[0].varying, "\n        vec3 a_position : POSITION;\n    ");
    EXPECT_EQ(s.passes[0].vertex,
              "\n        $input a_position\n        void main() { if (true) { gl_Position = vec4(a_position, 1.0); } }\n    ");
    EXPECT_EQ(s.passes[0].fragment, "\n        void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n    ");
}

TEST(ShaderText, KeywordAndBraceEdgeCases)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::size_t passes;
        std::string name;
        std::string mode;
    };
    // A word that is no section name opens a pass too, so "block { }" counts as one. In the
    // unclosed case the one closing brace ends tags, so the pass never ends. A name is read from
    // between quotes and is empty without them, while the mode word is taken as it stands, quotes
    // included. Keywords match as whole words: xname is not name. Without render_mode the mode is
    // forward.
    const Case cases[] = {
        {"pass then brace", "pass{ }\n", 1, "", "forward"},
        {"pass blank brace", "pass { }\n", 1, "", "forward"},
        {"pass newline brace", "pass\n{\n}\n", 1, "", "forward"},
        {"any word opens a pass", "block { }\n", 1, "", "forward"},
        {"two passes", "pass { } pass { }", 2, "", "forward"},
        {"unclosed pass is dropped", "pass { tags { }", 0, "", "forward"},
        {"deferred", "render_mode deferred\npass { }", 1, "", "deferred"},
        {"quoted mode keeps quotes", "render_mode \"deferred\"\npass { }", 1, "", "\"deferred\""},
        {"name without quotes", "name Hidden\npass { }", 1, "", "forward"},
        {"text outside quotes ignored", "name x\"Shown\"y\npass { }", 1, "Shown", "forward"},
        {"stray word hides a keyword", "xname \"A\"\npass { }", 1, "", "forward"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Shader::ParsedShader s = Shader::parse(c.text);
        EXPECT_EQ(s.passes.size(), c.passes);
        EXPECT_EQ(s.declaredName, c.name);
        EXPECT_EQ(s.renderModeWord, c.mode);
    }
}

TEST(ShaderText, SectionsOfAPass)
{
    // The first tags section has no blank before its brace. The two vertex bodies are joined
    // without a separator: both blanks in the middle of the result come from the bodies
    // themselves.
    Shader::ParsedShader s = Shader::parse(
        "params\n{\n    float Roughness u_roughness 0.5 : 0.04 1\n    sampler2D Albedo u_albedoMap\n}\n"
        "pass\n{\n    tags{\n        blend_mode add\n    }\n    vertex { a } vertex { b }\n}\n"
        "pass\n{\n    tags\n    {\n    }\n}\n");
    ASSERT_EQ(s.parameters.size(), 2u);
    EXPECT_EQ(s.parameters[0].uniformName, "u_roughness");
    EXPECT_EQ(s.parameters[1].uniformName, "u_albedoMap");
    ASSERT_EQ(s.passes.size(), 2u);
    ASSERT_EQ(s.passes[0].tags.size(), 1u);
    EXPECT_EQ(s.passes[0].tags[0].key, "blend_mode");
    // A second vertex body is appended to the first.
    EXPECT_EQ(s.passes[0].vertex, " a  b ");
    EXPECT_TRUE(s.passes[1].tags.empty());
    EXPECT_TRUE(s.passes[1].varying.empty());
}

TEST(ShaderAsset, LoadFromSourceBuildsPassesAndConditionalTags)
{
    Shader* shader = Shader::create("memory/", "Test.shader");
    // An = as first value makes a tag conditional: in "= X ? off : on" the condition is X, off
    // applies if it is defined and on if not. depth_func has just =, Y and on, three values, so
    // its lists stay empty. Dropping cull makes blend_mode the third tag.
    shader->loadFromSource(
        "name \"Test\"\nrender_mode deferred\nparams\n{\n    float Roughness u_roughness 0.5\n}\n"
        "pass\n{\n    tags\n    {\n        depth_write = X ? off : on\n        depth_func = Y on\n        cull\n"
        "        blend_mode add\n    }\n}\n");
    EXPECT_TRUE(shader->isLoaded());
    EXPECT_EQ(Shader::getLoadedShader("memory/", "Test.shader"), shader);
    EXPECT_EQ(shader->renderMode, Shader::RenderMode::Deferred);
    EXPECT_EQ(shader->declaredName, "Test");
    ASSERT_EQ(shader->passes.size(), 1u);
    const auto& tags = shader->passes[0]->tags;
    ASSERT_EQ(tags.size(), 3u);  // "cull" has no values and is dropped
    EXPECT_EQ(tags[0].key, "depth_write");
    EXPECT_EQ(tags[0].condition, "X");
    EXPECT_EQ(tags[0].valuesIfDefined, std::vector<std::string>{"off"});
    EXPECT_EQ(tags[0].valuesIfNotDefined, std::vector<std::string>{"on"});
    // Fewer than four values: conditional, but with nothing to apply.
    EXPECT_EQ(tags[1].condition, "");
    EXPECT_TRUE(tags[1].values.empty());
    EXPECT_TRUE(tags[1].valuesIfDefined.empty());
    EXPECT_TRUE(tags[1].valuesIfNotDefined.empty());
    EXPECT_EQ(tags[2].values, std::vector<std::string>{"add"});
    EXPECT_NE(tags[0].keyHash, 0u);
    EXPECT_EQ(tags[2].conditionHash, 0u);

    // The lookup goes by uniform name; the label finds nothing.
    ASSERT_NE(shader->findParameter("u_roughness"), nullptr);
    EXPECT_EQ(shader->findParameter("Roughness"), nullptr);

    // unload() empties the shader but leaves the object alive. Deleting it takes it out of the
    // registry, so the last lookup gives null.
    shader->unload();
    EXPECT_FALSE(shader->isLoaded());
    EXPECT_TRUE(shader->passes.empty());
    EXPECT_TRUE(shader->parameters.empty());
    delete shader;
    EXPECT_EQ(Shader::getLoadedShader("memory/", "Test.shader"), nullptr);
}

TEST(ShaderAsset, TextWithoutPassesIsNotLoaded)
{
    Shader* shader = Shader::create("memory/", "Empty.shader");
    shader->parameters.push_back({});
    // The closing brace ends tags and the pass stays open, so it is dropped and the shader, left
    // without a pass, does not count as loaded.
    shader->loadFromSource("name \"E\"\nparams\n{\n    float A u_a 1\n}\npass { tags { }");
    EXPECT_FALSE(shader->isLoaded());
    EXPECT_EQ(shader->parameters.size(), 1u);  // kept
    delete shader;
}

TEST(ShaderAsset, PersistentShaderStaysLoadedThroughUnload)
{
    Shader* shader = Shader::create("memory/", "Persistent.shader");
    shader->setPersistent(true);
    // The text gives one pass, so the empty list after unload() shows that a persistent shader
    // still loses its passes; what it keeps is the loaded state.
    shader->loadFromSource("pass { }");
    shader->unload();
    EXPECT_TRUE(shader->isLoaded());
    EXPECT_TRUE(shader->passes.empty());
    delete shader;
}

TEST(ShaderAsset, LoadedTextWithoutPassesBelongsToTheCache)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("norva-shader-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string location = dir.string() + "/";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the load reads it.
    std::ofstream(dir / "OneByte.shader", std::ios::binary) << "x";

    // The load that made the shader registers it although it is not loaded.
    Shader* shader = Shader::load(location, "OneByte.shader");
    ASSERT_NE(shader, nullptr);
    EXPECT_FALSE(shader->isLoaded());
    EXPECT_EQ(GX::Asset::getLoadedAsset(location, "OneByte.shader"), shader);
    // A second load reads the file into the same shader, which loads once the text is mended.
    EXPECT_EQ(Shader::load(location, "OneByte.shader"), shader);
    std::ofstream(dir / "OneByte.shader", std::ios::binary) << "pass { }\n";
    EXPECT_EQ(Shader::load(location, "OneByte.shader"), shader);
    EXPECT_TRUE(shader->isLoaded());
    // Unloading the shaders deletes it.
    Shader::unloadAll();
    // The pointer dangles from here on, so the registry is asked by key.
    EXPECT_EQ(GX::Asset::getLoadedAsset(location, "OneByte.shader"), nullptr);

    // Another kind of asset under the key stays; the load makes no shader.
    std::ofstream(dir / "Taken.shader", std::ios::binary) << "pass { }\n";
    auto* other = new GX::Asset();
    // The asset gets the key that the shader file would use before it is loaded, so the shader
    // load below meets an entry of another type.
    other->location = location;
    other->name = "Taken.shader";
    other->load();
    EXPECT_EQ(Shader::load(location, "Taken.shader"), nullptr);
    EXPECT_EQ(GX::Asset::getLoadedAsset(location, "Taken.shader"), other);
    delete other;
    std::filesystem::remove_all(dir);
}

TEST(ShaderAsset, MissingFileGivesNull)
{
    // First the folder itself does not exist, then the folder is there but the file is not.
    EXPECT_EQ(Shader::load("/nonexistent-folder-for-test/", "None.shader"), nullptr);
    EXPECT_EQ(Shader::load("/tmp/", "norva-no-such-shader.shader"), nullptr);
}
