// Material uniforms: lookup, typed setters, define sets and their keys, the
// merge of a shader's declared parameters, and the upload of one draw.
#include "AssetProjectSupport.h"

#include "Assets/Cubemap.h"
#include "Assets/Material.h"
#include "Assets/Texture.h"
#include "Core/Hash.h"

#include <gfx/Recording.h>
#include <gfx/ShaderBinary.h>
#include <gfx/gfx.h>

#include <cmath>
#include <limits>
#include <memory>

using GX::Material;
using GX::Shader;
using GX::Uniform;

namespace
{
    // The tests share one material per test and the `compiles` log, which gains an entry for each
    // compile with the shader and the define text it was given. Counting its entries is how a test
    // tells a real recompile from a setter that changed nothing.
    class MaterialUniforms : public assets2::ProjectTest
    {
    protected:
        // This member outlives the test body, so a test that attaches a local Shader to it calls
        // `setShader(nullptr)` before that Shader goes out of scope.
        std::unique_ptr<Material> material = std::make_unique<Material>();

        // The default is passed as text, because turning that text into a typed value is part of
        // what the merge in `setShader` is tested for.
        Shader::Parameter param(std::string type, std::string name, std::string def, bool isDefine = false)
        {
            Shader::Parameter p;
            p.type = std::move(type);
            p.uniformName = std::move(name);
            p.defaultValue = std::move(def);
            p.isDefine = isDefine;
            return p;
        }
    };
}

TEST_F(MaterialUniforms, HashesAreFnv1aOfTheBytes)
{
    EXPECT_EQ(GX::Hash::fnv1a(""), 14695981039346656037ull);
    EXPECT_EQ(GX::Hash::fnv1a("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(GX::Hash::fnv1a("x=0.500000;"), 0x348f9ff8632afdde);

    material->updateDefines();
    EXPECT_EQ(material->definesString, "");
    // With no defines the hash is the 64-bit FNV-1a offset basis, the state before any byte is
    // mixed in. It is not zero, so zero cannot stand for "no defines".
    EXPECT_EQ(material->definesHash, 14695981039346656037ull);

    // The third argument makes the entry a define. No `updateDefines` call follows, so the setter
    // itself has to refresh both the string and the hash. The closing semicolon is part of the
    // hashed text.
    material->setUniformFloat("x", 0.5f, true);
    EXPECT_EQ(material->definesString, "x=0.500000;");
    EXPECT_EQ(material->definesHash, 0x348f9ff8632afddeull);
    EXPECT_EQ(material->findUniform("x")->nameHash, GX::Hash::fnv1a("x"));
}

TEST_F(MaterialUniforms, DefineValueTexts)
{
    struct Case
    {
        std::function<void(Material&)> set;
        std::string define;
    };
    // The text is the name, "=" and the value: integers plain, bools as 1 or 0, floats with six
    // decimals, vectors as a constructor call without spaces. A colour is written as a vec4.
    const Case cases[] = {
        {[](Material& m) { m.setUniformInt("v", -12, true); }, "v=-12"},
        {[](Material& m) { m.setUniformFloat("v", 0.5f, true); }, "v=0.500000"},
        {[](Material& m) { m.setUniformFloat("v", -1234.25f, true); }, "v=-1234.250000"},
        {[](Material& m) { m.setUniformBool("v", true, true); }, "v=1"},
        {[](Material& m) { m.setUniformBool("v", false, true); }, "v=0"},
        {[](Material& m) { m.setUniformVec2("v", {0.5f, 1.0f}, true); }, "v=vec2(0.500000,1.000000)"},
        {[](Material& m) { m.setUniformVec3("v", {1, 2, 3}, true); }, "v=vec3(1.000000,2.000000,3.000000)"},
        {[](Material& m) { m.setUniformVec4("v", {1, 2, 3, 4}, true); }, "v=vec4(1.000000,2.000000,3.000000,4.000000)"},
        {[](Material& m) { m.setUniformColor("v", {1, 0, 0, 1}, true); }, "v=vec4(1.000000,0.000000,0.000000,1.000000)"},
    };
    for (const auto& c : cases)
    {
        Material m;
        c.set(m);
        // This has to be an ASSERT, since the next line indexes `defines[0]`.
        ASSERT_EQ(m.defines.size(), 1u);
        EXPECT_EQ(m.defines[0], c.define);
        EXPECT_EQ(m.definesString, c.define + ";");
    }

    // One Uniform holds a colour and a vec2 at the same time, so each kind has its own slot. The
    // text methods read their own slot, and `type` is not set here at all.
    Uniform u;
    u.colorValue = {1, 0, 0, 1};
    u.vec2Value = {0.5f, 1};
    EXPECT_EQ(u.colorToString(), "vec4(1.000000,0.000000,0.000000,1.000000)");
    EXPECT_EQ(u.vec2ToString(), "vec2(0.500000,1.000000)");
}

// A missing colour reads as white, while numbers, bools, vectors and sampler stages read as zero
// and textures as null.
TEST_F(MaterialUniforms, GettersOnMissingNamesGiveDefaultsAndAddNothing)
{
    const GX::Color white{1, 1, 1, 1};
    EXPECT_EQ(material->getUniformColor("nope"), white);
    EXPECT_EQ(material->getUniformInt("nope"), 0);
    EXPECT_FALSE(material->getUniformBool("nope"));
    EXPECT_EQ(material->getUniformFloat("nope"), 0.0f);
    EXPECT_EQ(material->getUniformSampler2D("nope").stage, 0);
    EXPECT_EQ(material->getUniformSampler2D("nope").texture, nullptr);
    EXPECT_EQ(material->getUniformSampler("nope").cubemap, nullptr);
    EXPECT_EQ(material->getUniformVec3("nope"), glm::vec3(0.0f));
    EXPECT_FALSE(material->isDefineUniform("nope"));
    // Guards against a lookup that inserts what it does not find, as `operator[]` on a map would.
    // A stray entry would later block a shader's declared default, because the merge skips names
    // that already exist.
    EXPECT_TRUE(material->uniforms.empty());
}

TEST_F(MaterialUniforms, DefineChangesEditTheListInPlaceAndCompileOnlyRealChanges)
{
    Shader shader("mem/", "s.shader");
    material->setShader(&shader);
    // Drops whatever attaching the shader logged, so the counts below start from zero.
    compiles.clear();

    // Three new defines give three compiles, one per setter call. The text keeps the order in
    // which the entries were added and is not sorted.
    material->setUniformInt("A", 1, true);
    material->setUniformFloat("x", 0.5f, true);
    material->setUniformInt("B", 0, true);
    ASSERT_EQ(compiles.size(), 3u);
    EXPECT_EQ(compiles.back().defines, "A=1;x=0.500000;B=0;");

    material->setUniformFloat("x", 0.5f, true);
    EXPECT_EQ(compiles.size(), 3u) << "an unchanged define compiles nothing";

    // The new value replaces the old one between A and B. Moving the entry to the end would give a
    // different string, and so a different hash, for the same set of defines.
    material->setUniformFloat("x", 0.25f, true);
    EXPECT_EQ(material->definesString, "A=1;x=0.250000;B=0;");
    EXPECT_EQ(compiles.size(), 4u);
    EXPECT_EQ(compiles.back().defines, material->definesString);

    // Passing false for an existing define takes its entry out of the list, which changes the set
    // and costs one compile. The uniform itself stays, now as a plain value.
    material->setUniformFloat("x", 0.75f, false);
    EXPECT_EQ(material->definesString, "A=1;B=0;");
    EXPECT_FALSE(material->isDefineUniform("x"));
    EXPECT_EQ(compiles.size(), 5u);

    material->setUniformFloat("x", 0.1f, false);
    EXPECT_EQ(compiles.size(), 5u) << "a plain value never touches the defines";
    EXPECT_EQ(material->definesHash, GX::Hash::fnv1a("A=1;B=0;"));

    // NaN always counts as a change.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first NaN adds the define and compiles, so the count is taken after it. The second call
    // then compiles again because NaN compares unequal to itself.
    material->setUniformFloat("n", nan, true);
    const auto before = compiles.size();
    material->setUniformFloat("n", nan, true);
    EXPECT_EQ(compiles.size(), before + 1);
    material->setShader(nullptr);
}

TEST_F(MaterialUniforms, SettersOfAnotherKindConvertTheEntryAndKeepOtherSlots)
{
    // The Int setter changes the entry's type and fills the int slot, but 2.5 stays in the float
    // slot. The getters read their slot without converting or checking the type, so the float
    // getter gives 2.5 and not 7.
    material->setUniformFloat("v", 2.5f);
    material->setUniformInt("v", 7);
    const Uniform* u = material->findUniform("v");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->type, Uniform::Int);
    EXPECT_EQ(material->getUniformInt("v"), 7);
    EXPECT_EQ(material->getUniformFloat("v"), 2.5f);
    EXPECT_EQ(material->uniforms.size(), 1u);

    // Plain setters clear the define flag but leave the define entry.
    material->setUniformBool("d", true, true);
    // This differs from `setUniformFloat(name, value, false)`, which also removes the define text.
    // After a matrix setter `isDefineUniform` is false while "d=1;" is still in the string, so the
    // flag alone does not tell what the define set holds.
    material->setUniformMat4("d", glm::mat4(2.0f));
    EXPECT_FALSE(material->isDefineUniform("d"));
    EXPECT_EQ(material->definesString, "d=1;");

    // Names are compared byte for byte.
    material->setUniformFloat("Color", 1.0f);
    material->setUniformFloat("color", 2.0f);
    // The four entries are v, d, Color and color.
    EXPECT_EQ(material->uniforms.size(), 4u);
    EXPECT_EQ(material->getUniformFloat("Color"), 1.0f);
}

TEST_F(MaterialUniforms, DeclaredParametersStartFromTheirDefaultTexts)
{
    struct Case
    {
        std::string type, def;
        std::function<void(Material&)> check;
    };
    // Missing or empty components become 0: "1,1,1" gives a colour with alpha 0, and "1,,3" gives
    // the vec2 (1, 0), with the third part dropped. Numbers skip leading blanks and stop at the
    // first character that does not fit, so "  -7steps" is -7 and "abc" is 0. Only the exact word
    // "true" is true; "1" is not, although a true define is written as 1. A sampler's default is
    // its stage, and an unknown type word adds no entry.
    const Case cases[] = {
        {"color", "1,1,1", [](Material& m) { EXPECT_EQ(m.getUniformColor("p"), (GX::Color{1, 1, 1, 0})); }},
        {"bool", "1", [](Material& m) { EXPECT_FALSE(m.getUniformBool("p")); }},
        {"bool", "True", [](Material& m) { EXPECT_FALSE(m.getUniformBool("p")); }},
        {"bool", "true", [](Material& m) { EXPECT_TRUE(m.getUniformBool("p")); }},
        {"vec3", "2", [](Material& m) { EXPECT_EQ(m.getUniformVec3("p"), glm::vec3(2, 0, 0)); }},
        {"vec2", "1,,3", [](Material& m) { EXPECT_EQ(m.getUniformVec2("p"), glm::vec2(1, 0)); }},
        {"vec4", "1,2,3,4,5", [](Material& m) { EXPECT_EQ(m.getUniformVec4("p"), glm::vec4(1, 2, 3, 4)); }},
        {"int", "  -7steps", [](Material& m) { EXPECT_EQ(m.getUniformInt("p"), -7); }},
        {"float", "2.5e1x", [](Material& m) { EXPECT_EQ(m.getUniformFloat("p"), 25.0f); }},
        {"float", "abc", [](Material& m) { EXPECT_EQ(m.getUniformFloat("p"), 0.0f); }},
        {"float", ".5", [](Material& m) { EXPECT_EQ(m.getUniformFloat("p"), 0.5f); }},
        {"sampler2D", "3", [](Material& m) { EXPECT_EQ(m.getUniformSampler2D("p").stage, 3); }},
        {"samplerCube", "5", [](Material& m) { EXPECT_EQ(m.getUniformSampler("p").stage, 5); }},
        {"matrix", "1", [](Material& m) { EXPECT_FALSE(m.hasUniform("p")); }},
    };
    for (const auto& c : cases)
    {
        // Names the row in any failure message, since all rows share the same check lines.
        SCOPED_TRACE(c.type + " " + c.def);
        Shader shader("mem/", "s.shader");
        shader.parameters = {param(c.type, "p", c.def)};
        Material m;
        m.setShader(&shader);
        c.check(m);
        // The "matrix" row creates no entry, so there is no type to compare and `findUniform` must
        // not be dereferenced.
        if (m.hasUniform("p"))
        {
            EXPECT_EQ(m.findUniform("p")->type, Uniform::typeFromWord(c.type));
        }
        m.setShader(nullptr);
    }
}

TEST_F(MaterialUniforms, SetShaderMergesOnlyMissingParametersAndCompilesTheFinalSet)
{
    Shader shader("mem/", "s.shader");
    // "kept" is declared as a float with default 9 but is set as an int below, so the merge meets
    // a name that clashes in both type and value.
    shader.parameters = {param("bool", "HAS_MAP", "0", true), param("float", "rough", "0.5"),
                         param("int", "MODE", "2", true), param("float", "kept", "9")};
    material->setUniformInt("kept", 4, false);

    material->setShader(&shader);
    EXPECT_EQ(material->getUniformInt("kept"), 4);
    EXPECT_EQ(material->findUniform("kept")->type, Uniform::Int) << "an existing entry is left untouched";
    EXPECT_EQ(material->getUniformFloat("rough"), 0.5f);
    EXPECT_EQ(material->definesString, "HAS_MAP=0;MODE=2;");
    // Two of the merged parameters are defines. Compiling as each one is added would log two
    // entries, the first with an incomplete set.
    ASSERT_EQ(compiles.size(), 1u) << "one compile, of the merged set";
    EXPECT_EQ(compiles.back().defines, "HAS_MAP=0;MODE=2;");
    EXPECT_EQ(compiles.back().shader, &shader);

    const auto count = compiles.size();
    material->setShader(&shader);
    EXPECT_EQ(compiles.size(), count) << "the same shader does nothing";

    // Detaching removes nothing: the merged parameters and their defines stay with the material.
    material->setShader(nullptr);
    EXPECT_EQ(material->getShader(), nullptr);
    EXPECT_EQ(material->uniforms.size(), 4u);
    EXPECT_EQ(material->definesString, "HAS_MAP=0;MODE=2;");

    // Without a shader define changes still update the list; the next shader compiles it.
    material->setUniformBool("HAS_MAP", true, true);
    EXPECT_EQ(material->definesString, "HAS_MAP=1;MODE=2;");
    EXPECT_EQ(compiles.size(), count);
    // Going from null back to the same shader counts as a change, so it compiles. HAS_MAP already
    // exists, so the merge does not reset it to its declared default of 0 and the value set while
    // detached survives.
    material->setShader(&shader);
    EXPECT_EQ(compiles.back().defines, "HAS_MAP=1;MODE=2;");
    material->setShader(nullptr);
}

namespace
{
    // Builds a shader whose uniforms come only from the table passed in; the source is an empty
    // main. A test can thus declare any set of uniforms without running a shader compiler.
    gfx::ShaderHandle stage(gfx::ShaderStage kind, std::vector<gfx::ShaderBinaryUniform> uniforms)
    {
        gfx::ShaderBinary b;
        b.stage = kind;
        b.uniforms = std::move(uniforms);
        b.source = "#version 450 core\nvoid main() {}\n";
        auto bytes = gfx::encodeShaderBinary(b);
        return gfx::createShader(gfx::copy(bytes.data(), std::uint32_t(bytes.size())));
    }

    // `nameHash` must come from the same hash function as the one stored in the material's
    // entries, which the first test checks for "x".
    GX::ShaderParameter record(const std::string& name, gfx::UniformHandle handle,
                               GX::BackBufferSource backBuffer = GX::BackBufferSource::None)
    {
        GX::ShaderParameter r;
        r.uniformName = name;
        r.nameHash = GX::Hash::fnv1a(name);
        r.uniform = handle.idx;
        r.backBuffer = backBuffer;
        return r;
    }
}

TEST_F(MaterialUniforms, SubmitUploadsValuesAndBindsTexturesOfOneDraw)
{
    using UT = gfx::UniformType;
    // Int, bool, vec3, colour and float values all go into Vec4 uniforms, so the shorter ones are
    // expected to arrive padded with zeros.
    const gfx::UniformHandle uInt = gfx::createUniform("u_int", UT::Vec4);
    const gfx::UniformHandle uBool = gfx::createUniform("u_bool", UT::Vec4);
    const gfx::UniformHandle uVec3 = gfx::createUniform("u_vec3", UT::Vec4);
    const gfx::UniformHandle uColor = gfx::createUniform("u_color", UT::Vec4);
    const gfx::UniformHandle uDefine = gfx::createUniform("u_define", UT::Vec4);
    const gfx::UniformHandle uMat3 = gfx::createUniform("u_mat3", UT::Mat3);
    const gfx::UniformHandle sAlbedo = gfx::createUniform("s_albedo", UT::Sampler);
    const gfx::UniformHandle sScene = gfx::createUniform("s_scene", UT::Sampler);
    const gfx::UniformHandle sDepth = gfx::createUniform("s_depth", UT::Sampler);
    const gfx::UniformHandle sCube = gfx::createUniform("s_cube", UT::Sampler);

    // The null texture and null cubemap have to exist before the first draw, because every sampler
    // below is set with a null pointer and falls back to them.
    GX::Texture* nullTexture = GX::Texture::createNullTexture();
    ASSERT_NE(nullTexture, nullptr);
    GX::Cubemap::createNullCubemap();
    GX::Cubemap* nullCube = GX::Cubemap::getNullCubemap();
    ASSERT_NE(nullCube, nullptr);

    material->setUniformInt("u_int", 3);
    material->setUniformBool("u_bool", true);
    material->setUniformVec3("u_vec3", {1, 2, 3});
    material->setUniformColor("u_color", {0.1f, 0.2f, 0.3f, 0.4f});
    material->setUniformFloat("u_define", 8, true);
    material->setUniformMat3("u_mat3", glm::mat3(2.0f));
    // 0x102 does not fit in 8 bits. Its low byte is 0x02, so the texture is expected at stage 2.
    material->setUniformSampler2D("s_albedo", {0x102, nullptr});
    material->setUniformSampler2D("s_scene", {4, nullptr});
    material->setUniformSampler2D("s_depth", {5, nullptr});
    material->setUniformSamplerCube("s_cube", {6, nullptr});
    material->setUniformFloat("unused", 1);

    Shader::PassProgram program;
    // Both cache flags are set on purpose: the environment hook must still run only once, with its
    // terrain argument true.
    program.usesEnvironmentCache = true;
    program.usesTerrainEnvironmentCache = true;
    using BB = GX::BackBufferSource;
    // The first row spells out `std::tuple` so that the element type can be deduced; the
    // brace-only rows take the same type.
    for (auto [name, handle, kind] :
         {std::tuple{"u_int", uInt, BB::None}, {"u_bool", uBool, BB::None}, {"u_vec3", uVec3, BB::None},
          {"u_color", uColor, BB::None}, {"u_define", uDefine, BB::None}, {"u_mat3", uMat3, BB::None},
          {"s_albedo", sAlbedo, BB::None}, {"s_scene", sScene, BB::Color}, {"s_depth", sDepth, BB::Depth},
          {"s_cube", sCube, BB::None}})
        program.uniforms.push_back(record(name, handle, kind));
    // The material has a value for "unused", but this record carries a default handle, so nothing
    // may be uploaded for it.
    program.uniforms.push_back(record("unused", gfx::UniformHandle{}));

    using UK = gfx::UniformKind;
    const gfx::ProgramHandle gpuProgram = gfx::createProgram(
        stage(gfx::ShaderStage::Vertex, {{"u_int", UK::Vec4, 1, 0}, {"u_bool", UK::Vec4, 1, 1},
                                         {"u_vec3", UK::Vec4, 1, 2}, {"u_color", UK::Vec4, 1, 3},
                                         {"u_define", UK::Vec4, 1, 4}, {"u_mat3", UK::Mat3, 1, 5}}),
        stage(gfx::ShaderStage::Fragment, {{"s_albedo", UK::Sampler, 1, 2}, {"s_scene", UK::Sampler, 1, 4},
                                           {"s_depth", UK::Sampler, 1, 5}, {"s_cube", UK::Sampler, 1, 6}}),
        true);
    ASSERT_TRUE(gfx::isValid(gpuProgram));

    // The uniforms have to be set before `submit`, which closes the draw, and the recording is
    // read after `frame`. The check is an EXPECT with an empty fallback record because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    auto draw = [&](GX::RenderCamera* camera) {
        material->submitUniforms(&program, camera);
        gfx::setVertexCount(3);
        gfx::submit(0, gpuProgram);
        gfx::frame();
        const auto& frame = gfx::recording::lastFrame();
        EXPECT_EQ(frame.draws.size(), 1u);
        return frame.draws.empty() ? gfx::recording::RecordedDraw{} : frame.draws[0];
    };

    std::vector<bool> environment;
    GX::Material::renderHooks.bindEnvironment = [&](bool terrain) { environment.push_back(terrain); };
    gfx::recording::RecordedDraw d = draw(nullptr);
    EXPECT_EQ(environment, std::vector<bool>{true});
    EXPECT_EQ(d.uniforms["u_int"], (std::vector<float>{3, 0, 0, 0}));
    EXPECT_EQ(d.uniforms["u_bool"], (std::vector<float>{1, 0, 0, 0}));
    EXPECT_EQ(d.uniforms["u_vec3"], (std::vector<float>{1, 2, 3, 0}));
    EXPECT_EQ(d.uniforms["u_color"], (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    // A mat3 arrives as nine floats with no padding to vec4 columns.
    EXPECT_EQ(d.uniforms["u_mat3"], (std::vector<float>{2, 0, 0, 0, 2, 0, 0, 0, 2}));
    // `operator[]` adds an empty vector when the name was not recorded, so this passes whether the
    // uniform is absent or present with another value. The next check uses `count`, which inserts
    // nothing.
    EXPECT_NE(d.uniforms["u_define"], (std::vector<float>{8, 0, 0, 0})) << "define entries are never uploaded";
    EXPECT_EQ(d.uniforms.count("unused"), 0u);

    // Gives a default handle when nothing is bound at the stage.
    auto boundAt = [&](const gfx::recording::RecordedDraw& rd, std::uint8_t s) {
        for (const auto& t : rd.textures)
            if (t.stage == s)
                return t.texture;
        return gfx::TextureHandle{};
    };
    EXPECT_EQ(boundAt(d, 2).idx, nullTexture->handle.idx) << "the stage is narrowed to 8 bits";
    EXPECT_EQ(boundAt(d, 4).idx, nullTexture->handle.idx) << "no camera: the null texture";
    EXPECT_EQ(boundAt(d, 5).idx, nullTexture->handle.idx);
    EXPECT_EQ(boundAt(d, 6).idx, nullCube->handle.idx);

    // With a camera, the back-buffer kinds bind its scene target's textures.
    const gfx::TextureHandle sceneColor = gfx::createTexture2D(8, 8, false, 1, gfx::TextureFormat::RGBA16F);
    const gfx::TextureHandle sceneDepth = gfx::createTexture2D(8, 8, false, 1, gfx::TextureFormat::D24S8);
    // This is not a real object. The hook only compares the pointer, and the upload must pass it
    // on without reading through it.
    auto* camera = reinterpret_cast<GX::RenderCamera*>(0x1);
    // The return value tells whether the two handles were filled in.
    GX::Material::renderHooks.cameraSceneTargets = [&](GX::RenderCamera* c, gfx::TextureHandle& outColor,
                                                       gfx::TextureHandle& outDepth) {
        if (c != camera)
            return false;
        outColor = sceneColor;
        outDepth = sceneDepth;
        return true;
    };
    // The material is unchanged since the first draw: s_scene and s_depth still hold null
    // textures. Only the records' back-buffer kinds and the camera make stages 4 and 5 differ now.
    d = draw(camera);
    EXPECT_EQ(boundAt(d, 4).idx, sceneColor.idx);
    EXPECT_EQ(boundAt(d, 5).idx, sceneDepth.idx);

    gfx::destroy(sceneColor);
    gfx::destroy(sceneDepth);
    gfx::destroy(gpuProgram);
    for (auto h : {uInt, uBool, uVec3, uColor, uDefine, uMat3, sAlbedo, sScene, sDepth, sCube})
        gfx::destroy(h);
    gfx::frame();
}
