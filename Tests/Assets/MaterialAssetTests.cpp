// The material asset: its file, the old text form, create, clone, save and
// the refusals that keep files intact.
#include "AssetProjectSupport.h"

#include "Assets/Material.h"
#include "Core/IO.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/SMaterial.h"

#include <cstdlib>
#include <filesystem>

using GX::Material;

namespace
{
    using MaterialAsset = assets2::ProjectTest;

    // The texture name contains a space, so it can only be read whole if the quotes are respected.
    const char* const textExample = "material Old\n"
                                    "{\n"
                                    "\ttechnique\n"
                                    "\t{\n"
                                    "\t\tpass\n"
                                    "\t\t{\n"
                                    "\t\t\tprogram_shared_parameters\n"
                                    "\t\t\t{\n"
                                    "\t\t\t\tcDiffuseColor vec3 0.8 0.5 0.2\n"
                                    "\t\t\t}\n"
                                    "\t\t\ttexture_unit\n"
                                    "\t\t\t{\n"
                                    "\t\t\t\ttexture \"Textures/wood planks.png\"\n"
                                    "\t\t\t}\n"
                                    "\t\t}\n"
                                    "\t}\n"
                                    "}\n";

    // Returns the first entry with that name, or null. The pointer leads into the record, so it is
    // valid only while the record lives and its list stays unchanged.
    const GX::SUniform* find(const GX::SMaterial& record, const std::string& name)
    {
        for (const auto& u : record.uniforms)
            if (u.name == name)
                return &u;
        return nullptr;
    }
}

TEST_F(MaterialAsset, TextFormIsReadAndRewrittenInBinaryForm)
{
    assets2::writeBytes(assets + "Materials/Old.material", textExample);

    Material* material = Material::load(assets, "Materials/Old.material");
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(material->loaded);
    EXPECT_EQ(material->getShader(), standardShader());
    // The text gives three components; alpha is filled in as 1.
    EXPECT_EQ(material->getUniformColor("vColor"), (GX::Color{0.8f, 0.5f, 0.2f, 1.0f}));
    EXPECT_EQ(material->getUniformSampler2D("albedoMap").texture, nullptr) << "the texture file does not exist";

    GX::SMaterial written;
    // Reads the very path that held the text before. The binary reader accepts it only because
    // loading the material has rewritten the file.
    ASSERT_NO_THROW(GX::BinarySerializer::loadFile(assets + "Materials/Old.material", written, "Material"));
    EXPECT_EQ(written.shader, Material::standardShaderName);
    const GX::SUniform* color = find(written, "vColor");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->colorValue, GX::SColor(0.8f, 0.5f, 0.2f, 1.0f));
}

TEST_F(MaterialAsset, TextFilesWithWindowsLineEndsAndNoFinalLineFeed)
{
    // The file ends right after the quoted name, and load must still find the texture. The parser
    // called directly, in the test below, finds nothing in text that ends right after an unquoted
    // name.
    assets2::writeBytes(assets + "Crlf.material", "cDiffuseColor vec3 1 0.5 0\r\ntexture_unit\r\ntexture \"Textures/a.png\"");
    Material* material = Material::load(assets, "Crlf.material");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getUniformColor("vColor"), (GX::Color{1, 0.5f, 0, 1}));
    EXPECT_TRUE(logged("[" + assets + "Textures/a.png] Error loading texture: file does not exists", GX::Debug::Warning))
        << "the last line is read whole, without its carriage return";
}

TEST(MaterialText, ParsingTakesTheFirstColourAndTextureOnly)
{
    struct Case
    {
        std::string text;
        bool found;
        bool hasColor;
        GX::SColor color;
        std::string path;
    };
    const GX::SColor none;
    // Words between the colour's name and vec3 are skipped, but float3 does not stand in for vec3.
    // A colour inside texture_unit is not seen, and neither is a texture outside one. A component
    // that is not a number, such as red, reads as 0. Where a colour or texture occurs twice the
    // first one wins.
    const Case cases[] = {
        {"program_shared_parameters { cDiffuseColor vec3 0.8 0.5 0.2 } texture_unit { texture \"a b.png\" }\n", true,
         true, {0.8f, 0.5f, 0.2f, 1}, "a b.png"},
        {"cDiffuseColor float3 0.8 0.5 0.2\n", false, false, none, ""},
        {"cDiffuseColor is a vec3 1 2 3\n", true, true, {1, 2, 3, 1}, ""},
        {"texture_unit { cDiffuseColor vec3 1 1 1 }\n", false, false, none, ""},
        {"texture x.png\n", false, false, none, ""},
        {"cDiffuseColor vec3 1 0 0 cDiffuseColor vec3 0 1 0 texture_unit texture a.png texture b.png\n", true, true,
         {1, 0, 0, 1}, "a.png"},
        {"texture_unit texture last.png", false, false, none, ""},
        {"cDiffuseColor vec3 red 0.5 1\n", true, true, {0, 0.5f, 1, 1}, ""},
        {"cDiffuseColor\tvec3\t0.25\t0.5\t1\n", true, true, {0.25f, 0.5f, 1, 1}, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        GX::SMaterial record;
        EXPECT_EQ(Material::parseTextMaterial(c.text, record), c.found);
        // The standard shader is set even when nothing was found in the text.
        EXPECT_EQ(record.shader, Material::standardShaderName);
        const GX::SUniform* color = find(record, "vColor");
        EXPECT_EQ(color != nullptr, c.hasColor);
        if (color)
        {
            // In a stored uniform, type 8 marks a colour and type 3 a 2D texture.
            EXPECT_EQ(color->type, 8);
            EXPECT_EQ(color->colorValue, c.color);
        }
        const GX::SUniform* texture = find(record, "albedoMap");
        // A missing entry is compared as an empty path, so one check covers both kinds of case.
        EXPECT_EQ(texture ? texture->sampler2DValue.path : std::string(), c.path);
        if (texture)
        {
            EXPECT_EQ(texture->type, 3);
        }
    }
}

TEST_F(MaterialAsset, UnreadableFilesAreNeverWrittenOver)
{
    GX::SMaterial foreignRecord;
    // Well formed in itself, but saved under the type name of another kind of asset.
    const std::string foreign = GX::BinarySerializer::toBytes(foreignRecord, "Mesh");
    std::string truncated = GX::BinarySerializer::toBytes(foreignRecord, "Material");
    // Losing two bytes leaves a file that starts like a valid material and ends too early.
    truncated.resize(truncated.size() - 2);
    const struct
    {
        std::string name, bytes;
    } cases[] = {
        {"Foreign.material", foreign},
        {"Truncated.material", truncated},
        {"Notes.material", "just some notes about a material\n"},
        {"Empty.material", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        assets2::writeBytes(assets + c.name, c.bytes);
        // Emptied for each case, so that every file has to cause a message of its own.
        log.clear();
        Material* material = Material::load(assets, c.name);
        // A failed read still gives a loaded material. The risk is that it then gets saved over
        // the user's file, as happens on purpose with the text form, so the bytes are compared
        // afterwards.
        ASSERT_NE(material, nullptr);
        EXPECT_TRUE(material->loaded);
        EXPECT_EQ(assets2::readBytes(assets + c.name), c.bytes);
        EXPECT_FALSE(log.empty()) << "the failed read is reported";
    }
}

TEST_F(MaterialAsset, SavedValuesComeBackThroughTheDeclaredParameters)
{
    Material* material = Material::create(assets, "Materials/Brick.material");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getShader(), standardShader());
    EXPECT_TRUE(material->hasUniform("DECAL_NORMAL_BIAS"));
    EXPECT_FLOAT_EQ(material->getUniformFloat("DECAL_VIEWDIR_BIAS"), 0.00025f);
    material->load();
    material->setUniformColor("vColor", {0.1f, 0.2f, 0.3f, 0.4f});
    material->setUniformFloat("steps", 3.5f);  // declared "int": comes back from the int slot
    material->setUniformInt("steps", 6);
    // Set last, yet the 6 must come back: the stored record has separate slots for each type, and
    // a float must not overwrite the integer that the shader's declaration will pick.
    material->setUniformFloat("steps", 3.5f);
    material->setUniformVec2("uvTiling", {2, 3});
    material->setUniformBool("HAS_ALBEDO_MAP", true, false);  // the flag comes back from the shader
    material->setUniformMat4("u_matrix", glm::mat4(3.0f));
    material->save();
    ASSERT_TRUE(GX::IO::fileExists(assets + "Materials/Brick.material"));

    // Forces the next load to read the file instead of returning the registered object.
    GX::Asset::unloadAll();
    Material* loaded = Material::load(assets, "Materials/Brick.material");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getUniformColor("vColor"), (GX::Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(loaded->findUniform("steps")->type, GX::Uniform::Int);
    EXPECT_EQ(loaded->getUniformInt("steps"), 6);
    EXPECT_EQ(loaded->getUniformVec2("uvTiling"), glm::vec2(2, 3));
    EXPECT_TRUE(loaded->isDefineUniform("HAS_ALBEDO_MAP"));
    // The value comes from the file, while being a define comes from the shader's declaration.
    EXPECT_TRUE(loaded->getUniformBool("HAS_ALBEDO_MAP"));
    EXPECT_FALSE(loaded->hasUniform("u_matrix")) << "matrices are not stored";
    EXPECT_FALSE(loaded->hasUniform("DECAL_NORMAL_BIAS")) << "undeclared entries are dropped on load";
    EXPECT_EQ(loaded->definesString, "HAS_ALBEDO_MAP=1;ENABLE_MESH_DECALS=0;");
    ASSERT_FALSE(compiles.empty());
    // The last compile must have used the defines of the loaded values, not those of the defaults.
    EXPECT_EQ(compiles.back().defines, loaded->definesString);

    // A reload with the same shader brings back only what the file holds.
    GX::SMaterial small;
    small.shader = Material::standardShaderName;
    GX::SUniform& u = small.uniforms.emplace_back();
    u.name = "roughnessVal";
    // Type 1 is a float, which is read from floatValue.
    u.type = 1;
    u.floatValue = 0.9f;
    ASSERT_TRUE(GX::BinarySerializer::saveFile(assets + "Materials/Brick.material", small, "Material"));
    loaded->reload();
    // The reload works on the registered object, so pointers held elsewhere stay good and see the
    // new values.
    EXPECT_EQ(Material::load(assets, "Materials/Brick.material"), loaded);
    EXPECT_EQ(loaded->uniforms.size(), 1u);
    EXPECT_FLOAT_EQ(loaded->getUniformFloat("roughnessVal"), 0.9f);
}

TEST_F(MaterialAsset, SaveRefusesBuiltInAndSystemMaterials)
{
    // One location is the built-in folder, the other a system folder inside the assets, which is
    // refused although ordinary assets beside it can be saved.
    const struct
    {
        std::string location, folder;
    } cases[] = {
        {builtin, builtin},
        {assets + "system/materials/", assets + "system/materials/"},
    };
    for (const auto& c : cases)
    {
        Material* material = Material::create(c.location, "Refused.material");
        material->load();
        material->save();
        EXPECT_FALSE(GX::IO::fileExists(c.folder + "Refused.material")) << c.location;
    }

    // A built game without an assets folder saves nothing either.
    Material* material = Material::create(assets, "Kept.material");
    material->load();
    // Changes only the engine's path; the material keeps the location it was created with, so save
    // has to consult the engine.
    GX::Engine::getSingleton()->assetsPath = root + "Packed/";
    material->save();
    EXPECT_FALSE(GX::IO::fileExists(assets + "Kept.material"));
}

TEST_F(MaterialAsset, LoadGivesNullForMissingOrUnsafeNames)
{
    EXPECT_EQ(Material::load(assets, "Missing.material"), nullptr);
    // A missing material is not reported here, whereas a missing texture or cubemap is logged.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Material::load(assets, ""), nullptr);
    EXPECT_EQ(Material::load("", "x.material"), nullptr);
    // This file exists and holds readable text, so the null below is due to the path leading out
    // of the assets folder and not to a missing file.
    assets2::writeBytes(root + "Outside.material", "cDiffuseColor vec3 1 1 1\n");
    EXPECT_EQ(Material::load(assets, "../Outside.material"), nullptr);
}

TEST_F(MaterialAsset, CreateOfARegisteredMaterialKeepsItsValuesAndCloneCopiesTheExactList)
{
    Material* material = Material::create(assets, "A.material");
    material->load();
    material->setUniformColor("vColor", {0, 1, 0, 1});
    material->setUniformBool("HAS_ALBEDO_MAP", true, true);
    // A second shader, to show below that create sets the standard one again but leaves the values
    // alone.
    GX::Shader* other = new GX::Shader(builtin, "Other.shader");
    other->load();
    material->setShader(other);

    EXPECT_EQ(Material::create(assets, "A.material"), material);
    EXPECT_EQ(material->getShader(), standardShader());
    EXPECT_EQ(material->getUniformColor("vColor"), (GX::Color{0, 1, 0, 1}));

    // Entries the clone would get from create are replaced by the source's list.
    material->uniforms.erase(material->uniforms.begin() + 1);
    const std::size_t count = material->uniforms.size();
    Material* copy = material->clone("A_copy.material");
    ASSERT_NE(copy, material);
    EXPECT_EQ(copy->getLocation(), assets);
    EXPECT_TRUE(copy->loaded);
    EXPECT_EQ(copy->uniforms.size(), count);
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(copy->uniforms[i].name, material->uniforms[i].name);
    // The define string and its hash must both match, as the copy has the same flags with the same
    // values.
    EXPECT_EQ(copy->definesString, material->definesString);
    EXPECT_EQ(copy->definesHash, material->definesHash);
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "A_copy.material"), copy);
}

TEST_F(MaterialAsset, MissingStandardShaderIsReported)
{
    // Has to happen before create, which is what looks for the shader.
    std::filesystem::remove(builtin + Material::standardShaderName);
    Material* material = Material::create(assets, "NoShader.material");
    EXPECT_EQ(material->getShader(), nullptr);
    EXPECT_TRUE(logged("[NoShader.material] Material error: Standard shader is missing", GX::Debug::Warning));
    // This entry is there without any shader, so it does not depend on a declaration.
    EXPECT_TRUE(material->hasUniform("ENABLE_MESH_DECALS"));
    // This material never had load called on it, and the test deletes it itself.
    delete material;
}

TEST_F(MaterialAsset, PersistentMaterialsStayLoadedWithEmptyLists)
{
    Material* kept = Material::create(assets, "Kept.material");
    kept->persistent = true;
    kept->load();
    Material* dropped = Material::create(assets, "Dropped.material");
    dropped->load();

    // Unloading a persistent material empties its lists but leaves it marked as loaded.
    kept->unload();
    EXPECT_TRUE(kept->loaded);
    EXPECT_TRUE(kept->uniforms.empty());
    EXPECT_TRUE(kept->defines.empty());

    // The dropped material may be gone after this, so the checks look it up by name and do not use
    // its pointer.
    Material::unloadAll();
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "Kept.material"), kept);
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "Dropped.material"), nullptr);
}

TEST_F(MaterialAsset, TheShippedStandardShaderGivesItsDeclaredDefaults)
{
    const char* source = std::getenv("NORVA_SOURCE_DIR");
    // Must come before the path is built, because a std::string cannot be made from a null
    // pointer.
    ASSERT_NE(source, nullptr);
    // Replaces the fixture's folder of built-in resources with the one in the source tree, so
    // create reads the real shader.
    GX::Engine::getSingleton()->builtinResourcesPath = std::string(source) + "/BuiltinResources/";
    Material* material = Material::create(assets, "Standard.material");
    ASSERT_NE(material->getShader(), nullptr);
    EXPECT_EQ(material->getUniformColor("vColor"), (GX::Color{1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(material->getUniformFloat("roughnessVal"), 0.5f);
    EXPECT_EQ(material->getUniformVec2("uvTiling"), glm::vec2(1, 1));
    // A new material has all map flags at 0. The order of the entries matters as well, since the
    // whole string is compared.
    EXPECT_EQ(material->definesString,
              "HAS_ALBEDO_MAP=0;HAS_NORMAL_MAP=0;HAS_MRA_MAP=0;HAS_EMISSION_MAP=0;ENABLE_MESH_DECALS=0;");
    // The bias is an ordinary value and not a compile-time flag, which is why it is absent from
    // the string above.
    EXPECT_FALSE(material->isDefineUniform("DECAL_NORMAL_BIAS"));
    delete material;
}
