// Materials and textures of imported models: names, embedded textures, the
// texture search, and material files that are never rewritten.
#include "ImportTestSupport.h"

#include "Assets/Texture.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Import/ModelMaterials.h"

#include <assimp/texture.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

using namespace importtest;

namespace
{
    // Builds a texture in Assimp's compressed form. A height of 0 marks it, and mWidth then holds
    // the number of bytes in pcData instead of a width in pixels. The caller owns the result: a
    // test either deletes it or puts it in a scene's mTextures, whose destructor deletes it.
    aiTexture* compressedTexture(const std::string& fileName, const char* hint, const std::string& bytes)
    {
        auto* texture = new aiTexture();
        texture->mFilename = aiString(fileName);
        // strncpy adds no terminator when the hint fills the count. The last byte is left out of
        // the copy and stays zero from the aiTexture constructor, so the hint still ends properly.
        std::strncpy(texture->achFormatHint, hint, HINTMAXTEXTURELEN - 1);
        texture->mWidth = static_cast<unsigned>(bytes.size());
        texture->mHeight = 0;
        texture->pcData = reinterpret_cast<aiTexel*>(new char[bytes.size()]);
        std::memcpy(texture->pcData, bytes.data(), bytes.size());
        return texture;
    }

    // Binary mode keeps zero bytes and line endings as they are, so images can be compared byte
    // for byte. A file that can't be opened gives an empty string.
    std::string readAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Stops at the first 2D sampler in the uniform list, even when its texture is null. A null
    // result therefore means that the first slot is empty or that there is no sampler, whatever
    // later slots hold.
    GX::Texture* firstSampler(GX::Material* material)
    {
        for (const GX::Uniform& uniform : material->uniforms)
            if (uniform.type == GX::Uniform::Sampler2D)
                return uniform.sampler2DValue.texture;
        return nullptr;
    }

    // A scene of one mesh whose material has the given name and diffuse texture path.
    struct OneMaterialScene
    {
        // The texture property is added after finish(), through the scene it returned. With an
        // empty path the material gets no diffuse entry at all, which is how the tests reach the
        // lookup by material name.
        OneMaterialScene(const std::string& materialName, const std::string& texturePath)
        {
            builder.addMesh(box());
            builder.addMaterial(materialName);
            scene = builder.finish();
            if (!texturePath.empty())
            {
                const aiString path(texturePath);
                scene->mMaterials[0]->AddProperty(&path, AI_MATKEY_TEXTURE_DIFFUSE(0));
            }
        }
        SceneBuilder builder;
        aiScene* scene = nullptr;
    };
}

// A run of separators becomes a single underscore, and dots are kept: "../x" turns into ".._x",
// which no longer climbs a folder. The material goes into a Materials folder beside the model, so
// a model without a folder gets "Materials/", and an empty name leaves just the extension.
TEST(ModelMaterialNames, SlashesBecomeUnderscores)
{
    EXPECT_EQ(GX::cleanMaterialName("Wood/Oak"), "Wood_Oak");
    EXPECT_EQ(GX::cleanMaterialName("A\\B"), "A_B");
    EXPECT_EQ(GX::cleanMaterialName("A//B"), "A_B");
    EXPECT_EQ(GX::cleanMaterialName("../x"), ".._x");
    EXPECT_EQ(GX::modelMaterialName("Models/House.fbx", "Wood/Oak"), "Models/Materials/Wood_Oak.material");
    EXPECT_EQ(GX::modelMaterialName("House.fbx", ""), "Materials/.material");
}

// A reference starting with "*" is an index into mTextures. Anything else is compared by file name
// alone, after the last slash of either kind and with case respected: "other/wood.jpg" matches
// "textures/wood.jpg", but "Stone.png" does not match "stone.png".
TEST(EmbeddedTextures, AreSelectedByIndexOrFileName)
{
    aiScene scene;
    scene.mNumTextures = 2;
    // Both the array and the textures must come from new, because the scene's destructor deletes
    // them.
    scene.mTextures = new aiTexture*[2]{compressedTexture("C:\\art\\stone.png", "png", "first"),
                                        compressedTexture("textures/wood.jpg", "jpg", "second")};
    EXPECT_EQ(GX::findEmbeddedTexture(&scene, "*1"), scene.mTextures[1]);
    EXPECT_EQ(GX::findEmbeddedTexture(&scene, "*0"), scene.mTextures[0]);
    // With two textures the valid indices are 0 and 1. An index past the end, a missing number and
    // a negative one give null instead of reading outside the array.
    EXPECT_EQ(GX::findEmbeddedTexture(&scene, "*5"), nullptr);
    EXPECT_EQ(GX::findEmbeddedTexture(&scene, "*"), nullptr);
    EXPECT_EQ(GX::findEmbeddedTexture(&scene, "*-1"), nullptr);
    EXPECT_EQ(GX::findEmbeddedTexture(&scene, "other/wood.jpg"), scene.mTextures[1]);
    EXPECT_EQ(GX::findEmbeddedTexture(&scene, "stone.png"), scene.mTextures[0]);
    EXPECT_EQ(GX::findEmbeddedTexture(&scene, "Stone.png"), nullptr);
    EXPECT_EQ(GX::findEmbeddedTexture(&scene, ""), nullptr);
}

// The hint ends up in a file name, so "jp?g" and "../x" fall back to "bin", as does an empty hint.
TEST(EmbeddedTextures, ExtensionsFollowTheFormatHint)
{
    struct Case
    {
        const char* hint;
        const char* extension;
    };
    for (const Case& c : {Case{"jpg", "jpg"}, Case{"png", "png"}, Case{"jp?g", "bin"}, Case{"", "bin"},
                          Case{"../x", "bin"}})
    {
        aiTexture* texture = compressedTexture("t", c.hint, "x");
        EXPECT_EQ(GX::embeddedTextureExtension(texture), c.extension) << c.hint;
        delete texture;
    }
    // A height above 0 marks raw texels. They are encoded anew when extracted, so the extension is
    // "png" whatever the hint says. pcData stays null here, so the answer has to come from the
    // other fields.
    aiTexture raw;
    raw.mWidth = 1;
    raw.mHeight = 1;
    std::strncpy(raw.achFormatHint, "rgba", HINTMAXTEXTURELEN - 1);
    EXPECT_EQ(GX::embeddedTextureExtension(&raw), "png");
    raw.mWidth = 0;
    raw.mHeight = 0;
    // The hash covers the model path, "#" and the reference with its backslashes turned into
    // slashes. The same reference in the same model therefore maps to the same file each time,
    // while "*0" in two models gives two names.
    EXPECT_EQ(GX::embeddedTextureName("Models/Car.fbx", "tex\\body.jpg", "jpg"),
              "Models/Textures/embedded_" + GX::Hash::md5("Models/Car.fbx#tex/body.jpg") + ".jpg");
}

using ModelMaterials = ImportTest;

// Compressed data is copied as it stands, a file already there is kept, and raw texels are
// encoded. The steps share one path, so the second extraction meets the file left by the first.
TEST_F(ModelMaterials, EmbeddedDataIsWrittenOnceUnchanged)
{
    // The explicit length is needed because the data holds a zero byte, where a plain C string
    // would end. The 16 bytes are 4 leading bytes, 11 of text and the zero.
    aiTexture* texture = compressedTexture("body.jpg", "jpg", std::string("\xFF\xD8\xFF\xE0 jpeg bytes\0!", 16));
    const std::string path = assets + "Models/Textures/embedded_x.jpg";
    GX::extractEmbeddedTexture(texture, path);
    EXPECT_EQ(readAll(path), std::string("\xFF\xD8\xFF\xE0 jpeg bytes\0!", 16));

    // Replaces the extracted bytes with a user's edit. If the second call wrote again, the JPEG
    // bytes would be back.
    std::ofstream(path, std::ios::binary) << "edited";
    GX::extractEmbeddedTexture(texture, path);
    EXPECT_EQ(readAll(path), "edited");
    delete texture;

    // Raw texels become a PNG with the same pixels.
    aiTexture raw;
    raw.mWidth = 2;
    raw.mHeight = 1;
    // Two texels for the 2 x 1 size set above; the aiTexture destructor frees the array.
    raw.pcData = new aiTexel[2];
    raw.pcData[0] = aiTexel{255, 0, 0, 255}; // b, g, r, a: blue
    raw.pcData[1] = aiTexel{0, 0, 255, 128}; // red, half transparent
    const std::string png = assets + "Models/Textures/embedded_raw.png";
    GX::extractEmbeddedTexture(&raw, png);
    // FreeImage counts rows from the bottom. With a single row, y = 0 is the right one either way.
    FIBITMAP* image = FreeImage_Load(FIF_PNG, png.c_str(), 0);
    ASSERT_NE(image, nullptr);
    RGBQUAD pixel;
    ASSERT_TRUE(FreeImage_GetPixelColor(image, 0, 0, &pixel));
    EXPECT_EQ(pixel.rgbBlue, 255);
    EXPECT_EQ(pixel.rgbRed, 0);
    ASSERT_TRUE(FreeImage_GetPixelColor(image, 1, 0, &pixel));
    EXPECT_EQ(pixel.rgbRed, 255);
    // FreeImage keeps the alpha of a 32-bit image in rgbReserved, so 128 shows that the half
    // transparency was saved.
    EXPECT_EQ(pixel.rgbReserved, 128);
    FreeImage_Unload(image);
}

// The check is made on the resolved path, not on its text. A path that leaves through ".." is
// refused, while "Models/../inside.png" stays inside and the texture is named by the shortened
// "inside.png". The location itself and a missing file give null too.
TEST_F(ModelMaterials, TexturesOutsideTheLocationAreRefused)
{
    // This image really exists, so the null for its full path comes from where it lies and not
    // from a failed read.
    ASSERT_TRUE(assettest::writeSolid(root + "outside.png", 4, 4));
    ASSERT_TRUE(assettest::writeSolid(assets + "inside.png", 4, 4));
    EXPECT_EQ(GX::loadTextureInside(assets, assets + "../outside.png"), nullptr);
    EXPECT_EQ(GX::loadTextureInside(assets, root + "outside.png"), nullptr);
    EXPECT_EQ(GX::loadTextureInside(assets, assets), nullptr);
    EXPECT_EQ(GX::loadTextureInside(assets, assets + "missing.png"), nullptr);
    GX::Texture* inside = GX::loadTextureInside(assets, assets + "Models/../inside.png");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->getName(), "inside.png");
}

// The submesh receives the name relative to the location, and the new material is saved within the
// same call.
TEST_F(ModelMaterials, ANewMaterialGetsItsNameAndFile)
{
    OneMaterialScene model("Wood/Oak", "");
    GX::SubMesh sub;
    GX::assignModelMaterial(model.scene, model.scene->mMeshes[0], assets, "Models/House.fbx", sub);
    EXPECT_EQ(sub.materialName, "Models/Materials/Wood_Oak.material");
    EXPECT_TRUE(GX::IO::fileExists(assets + "Models/Materials/Wood_Oak.material"));
}

// The lookup tries the path beside the model, then under the location, then the bare file name
// anywhere below the location. No image matches the last case, so it gives null.
TEST_F(ModelMaterials, TexturePathsResolveBesideTheModelThenUnderTheLocation)
{
    ASSERT_TRUE(assettest::writeSolid(assets + "Models/bark.png", 4, 4));
    ASSERT_TRUE(assettest::writeSolid(assets + "Shared/leaf.png", 4, 4));
    ASSERT_TRUE(assettest::writeSolid(assets + "Deep/Down/wood.png", 4, 4));
    struct Case
    {
        const char* material;
        const char* path;
        const char* found;
    };
    // "bark.png" lies beside Models/Tree.obj. "Shared\leaf.png" is not below Models, so it
    // resolves under the location once its backslash is read as a slash. The path from another
    // machine does not exist here, and only its file name leads to Deep/Down/wood.png.
    for (const Case& c : {Case{"Bark", "bark.png", "Models/bark.png"}, Case{"Leaf", "Shared\\leaf.png", "Shared/leaf.png"},
                          Case{"Wood", "/home/artist/maps/wood.png", "Deep/Down/wood.png"},
                          Case{"Escape", "../../outside.png", nullptr}})
    {
        OneMaterialScene model(c.material, c.path);
        // Cleared for each case, so that the log checks in this round don't see messages from an
        // earlier one.
        log.clear();
        GX::Texture* texture = GX::findModelTexture(model.scene, model.scene->mMaterials[0], assets, "Models/Tree.obj");
        if (!c.found)
        {
            EXPECT_EQ(texture, nullptr) << c.material;
            continue;
        }
        ASSERT_NE(texture, nullptr) << c.material;
        EXPECT_EQ(texture->getName(), c.found);
        EXPECT_FALSE(loggedContaining("Texture inferred")) << c.material;
    }
}

// The whole path of an embedded texture: "*1" picks it from the scene, its bytes go to a file
// under the location, and the new material's first sampler refers to that file. The first texture
// is not an image, so picking the wrong index would show.
TEST_F(ModelMaterials, AnEmbeddedTextureIsExtractedAndUsed)
{
    std::vector<std::uint8_t> png;
    // Written under root and not in assets, so that the image is reached through the embedded
    // copy.
    ASSERT_TRUE(assettest::writeSolid(root + "source.png", 4, 4));
    {
        const std::string bytes = readAll(root + "source.png");
        png.assign(bytes.begin(), bytes.end());
    }
    OneMaterialScene model("Paint", "*1");
    model.scene->mNumTextures = 2;
    model.scene->mTextures = new aiTexture*[2]{compressedTexture("a.png", "png", "not an image"),
                                               compressedTexture("b.png", "png", std::string(png.begin(), png.end()))};
    GX::SubMesh sub;
    GX::assignModelMaterial(model.scene, model.scene->mMeshes[0], assets, "Cars/Car.fbx", sub);
    // The name is built from the reference as the material wrote it, "*1", and not from the
    // texture's own name "b.png".
    const std::string extracted = GX::embeddedTextureName("Cars/Car.fbx", "*1", "png");
    ASSERT_TRUE(GX::IO::fileExists(assets + extracted));
    EXPECT_EQ(readAll(assets + extracted), std::string(png.begin(), png.end()));
    GX::Material* material = GX::Material::load(assets, sub.materialName);
    ASSERT_NE(material, nullptr);
    GX::Texture* texture = firstSampler(material);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getName(), extracted);
}

// The standard shader samples its first texture slot only with the slot's switch on: a texture found for a new
// material switches it on, in the saved file too; a material without a texture keeps it off.
TEST_F(ModelMaterials, ATextureFoundForANewMaterialSwitchesOnTheSlotItFills)
{
    ASSERT_TRUE(assettest::writeSolid(assets + "Models/bark.png", 4, 4));
    for (const bool textured : {true, false})
    {
        OneMaterialScene model(textured ? "Bark" : "Plain", textured ? "bark.png" : "");
        GX::SubMesh sub;
        GX::assignModelMaterial(model.scene, model.scene->mMeshes[0], assets, "Models/Tree.obj", sub);
        GX::Material* material = GX::Material::load(assets, sub.materialName);
        ASSERT_NE(material, nullptr);
        ASSERT_EQ(firstSampler(material) != nullptr, textured);
        // The switch must exist in both rounds, so that false below means off and not absent.
        ASSERT_TRUE(material->isDefineUniform("HAS_ALBEDO_MAP"));
        EXPECT_EQ(material->getUniformBool("HAS_ALBEDO_MAP"), textured) << sub.materialName;
        EXPECT_EQ(material->definesString.find("HAS_ALBEDO_MAP=1") != std::string::npos, textured)
            << material->definesString;
        // Read back from its file.
        material->unload();
        // Since the material was unloaded, this load has to take the switch and the texture from
        // what was saved.
        GX::Material* again = GX::Material::load(assets, sub.materialName);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->getUniformBool("HAS_ALBEDO_MAP"), textured) << sub.materialName << " from its file";
        EXPECT_EQ(firstSampler(again) != nullptr, textured);
    }
}

// With no texture path, images at any depth below the location are compared with the material
// name, leaving out folder and extension. A single hit is used and logged as information, since it
// is a guess the user may want to check.
TEST_F(ModelMaterials, ASingleImageNamedAfterTheMaterialIsInferred)
{
    ASSERT_TRUE(assettest::writeSolid(assets + "Textures/Walls/Brick.tga", 4, 4));
    OneMaterialScene model("Brick", "");
    GX::SubMesh sub;
    GX::assignModelMaterial(model.scene, model.scene->mMeshes[0], assets, "Models/Wall.obj", sub);
    EXPECT_TRUE(logged("Texture inferred from material name: Brick -> " + assets + "Textures/Walls/Brick.tga",
                       GX::Debug::Info));
    GX::Material* material = GX::Material::load(assets, sub.materialName);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(firstSampler(material), nullptr);
    EXPECT_EQ(firstSampler(material)->getName(), "Textures/Walls/Brick.tga");
}

// Folder and extension don't count in the comparison, so Brick.tga and Brick.png are two hits.
// Neither is chosen: the material is still made, with its first sampler empty, and a warning asks
// the user to decide.
TEST_F(ModelMaterials, TwoImagesNamedAfterTheMaterialAreAmbiguous)
{
    ASSERT_TRUE(assettest::writeSolid(assets + "Textures/Brick.tga", 4, 4));
    ASSERT_TRUE(assettest::writeSolid(assets + "Other/Brick.png", 4, 4));
    OneMaterialScene model("Brick", "");
    GX::SubMesh sub;
    GX::assignModelMaterial(model.scene, model.scene->mMeshes[0], assets, "Models/Wall.obj", sub);
    EXPECT_TRUE(logged("Ambiguous texture for material Brick; assign it manually.", GX::Debug::Warning));
    GX::Material* material = GX::Material::load(assets, sub.materialName);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(firstSampler(material), nullptr);
}

TEST_F(ModelMaterials, ASearchScopeListsTheImagesOnceAndKeepsTheTexturesItExtracts)
{
    ASSERT_TRUE(assettest::writeSolid(assets + "Textures/Walls/Brick.tga", 4, 4));
    ASSERT_TRUE(assettest::writeSolid(assets + "Textures/Clay.tga", 4, 4));
    ASSERT_TRUE(assettest::writeSolid(assets + "Other/Clay.png", 4, 4));
    // The scope is not passed to any call; it takes effect by being alive while the materials
    // below are assigned. It must therefore be declared before the first one.
    GX::TextureSearchScope search;
    // Each call imports a one-material scene of its own and returns the name of the texture its
    // material got, or an empty string for none. An embedded texture passed in belongs to that
    // scene and is deleted with it.
    const auto assign = [&](const std::string& material, const std::string& texturePath, aiTexture* embedded) {
        OneMaterialScene model(material, texturePath);
        if (embedded)
        {
            model.scene->mNumTextures = 1;
            model.scene->mTextures = new aiTexture*[1]{embedded};
        }
        GX::SubMesh sub;
        GX::assignModelMaterial(model.scene, model.scene->mMeshes[0], assets, "Cars/Car.fbx", sub);
        GX::Material* made = GX::Material::load(assets, sub.materialName);
        GX::Texture* texture = made ? firstSampler(made) : nullptr;
        return texture ? texture->getName() : std::string();
    };

    EXPECT_EQ(assign("Brick", "", nullptr), "Textures/Walls/Brick.tga");
    EXPECT_TRUE(logged("Texture inferred from material name: Brick -> " + assets + "Textures/Walls/Brick.tga",
                       GX::Debug::Info));
    // Textures/Clay.tga and Other/Clay.png both match, so sharing a scope does not hide an
    // ambiguity.
    EXPECT_EQ(assign("Clay", "", nullptr), "");
    EXPECT_TRUE(logged("Ambiguous texture for material Clay; assign it manually.", GX::Debug::Warning));

    // A texture extracted within the scope is found by a later material naming its file.
    ASSERT_TRUE(assettest::writeSolid(root + "source.png", 4, 4));
    const std::string extracted = GX::embeddedTextureName("Cars/Car.fbx", "*0", "png");
    EXPECT_EQ(assign("Paint", "*0", compressedTexture("paint.png", "png", readAll(root + "source.png"))), extracted);
    // The folder "/nowhere/" leads to no file, so the search goes by file name. The image was
    // written after the scope had begun listing; a list that left it out would give an empty name
    // here.
    EXPECT_EQ(assign("Later", "/nowhere/" + GX::IO::getFileName(extracted), nullptr), extracted);
}

// The same model is assigned again in three states: material still registered, material unloaded
// with its file intact, and file replaced by other text. In each one the file must stay byte for
// byte the same.
TEST_F(ModelMaterials, ExistingMaterialFilesAreNeverRewritten)
{
    OneMaterialScene model("Stone", "");
    GX::SubMesh sub;
    GX::assignModelMaterial(model.scene, model.scene->mMeshes[0], assets, "Models/Wall.obj", sub);
    const std::string path = assets + sub.materialName;
    ASSERT_TRUE(GX::IO::fileExists(path));
    const std::string saved = readAll(path);
    const auto time = std::filesystem::last_write_time(path);

    // A later import, with the material registered or read again from its file.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // This image now matches the material name. A call that built the material afresh would infer
    // the texture and save a different file.
    ASSERT_TRUE(assettest::writeSolid(assets + "Stone.png", 4, 4));
    GX::assignModelMaterial(model.scene, model.scene->mMeshes[0], assets, "Models/Wall.obj", sub);
    GX::Asset::unloadAll();
    GX::assignModelMaterial(model.scene, model.scene->mMeshes[0], assets, "Models/Wall.obj", sub);
    EXPECT_EQ(readAll(path), saved);
    // Catches a rewrite with identical bytes, which the comparison of contents would miss. The
    // pause above makes the times differ in that case.
    EXPECT_EQ(std::filesystem::last_write_time(path), time);

    // Not even a file that no longer reads as a material.
    GX::Asset::unloadAll();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "user data";
    GX::assignModelMaterial(model.scene, model.scene->mMeshes[0], assets, "Models/Wall.obj", sub);
    EXPECT_EQ(readAll(path), "user data");
    // The submesh keeps the material's name even though the file can't be read as a material, so
    // the link holds once the file is repaired.
    EXPECT_EQ(sub.materialName, "Models/Materials/Stone.material");
}

// An exact name wins. Without one, case is ignored, and the result counts only when a single file
// matches. The images differ in case alone, so the test needs a file system that tells such names
// apart.
TEST_F(ModelMaterials, ATextureNamedInAnotherCaseIsFoundWhenOnlyOneFileMatches)
{
    ASSERT_TRUE(assettest::writeSolid(assets + "Models/IMAGE1.jpg", 4, 4));
    ASSERT_TRUE(assettest::writeSolid(assets + "Models/exact.PNG", 4, 4));
    ASSERT_TRUE(assettest::writeSolid(assets + "Models/Exact.png", 4, 4));
    ASSERT_TRUE(assettest::writeSolid(assets + "Models/twice.png", 4, 4));
    ASSERT_TRUE(assettest::writeSolid(assets + "Models/TWICE.png", 4, 4));
    struct Case
    {
        const char* material;
        const char* path;
        const char* found;  // null: none
        bool ambiguous;
    };
    // "IMAGE1.JPG" has one match once case is ignored. "exact.PNG" exists as written, so Exact.png
    // beside it does not matter. "Twice.PNG" matches neither file exactly but both twice.png and
    // TWICE.png without case, hence null and a warning.
    for (const Case& c : {Case{"Wall", "IMAGE1.JPG", "Models/IMAGE1.jpg", false},
                          Case{"Exact", "exact.PNG", "Models/exact.PNG", false},
                          Case{"Twice", "Twice.PNG", nullptr, true}})
    {
        SCOPED_TRACE(c.material);
        OneMaterialScene model(c.material, c.path);
        log.clear();
        GX::Texture* texture = GX::findModelTexture(model.scene, model.scene->mMaterials[0], assets, "Models/Tree.obj");
        if (c.found)
        {
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->getName(), c.found);
        }
        else
            EXPECT_EQ(texture, nullptr);
        EXPECT_EQ(loggedContaining("Ambiguous texture for material " + std::string(c.material)), c.ambiguous);
    }
}
