// The scene's asset seam over the asset cache, and shaders as cache assets.
#include "AssetProjectSupport.h"

#include "Application/SceneAssetServiceImpl.h"
#include "Assets/Mesh.h"
#include "Core/IO.h"

namespace
{
    using assets2::ProjectTest;

    // Each test gets a fresh service, but assets are registered in the cache behind GX::Asset,
    // which the checks query directly.
    class SceneAssetService : public ProjectTest
    {
    protected:
        GX::SceneAssetCacheService service;
    };
}

TEST_F(SceneAssetService, CreatedMaterialIsRegisteredLoadedAndSaved)
{
    auto* material = static_cast<GX::Asset*>(service.createMaterial(assets, "Materials/New.material"));
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(material->loaded);
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "Materials/New.material"), material);
    EXPECT_TRUE(GX::IO::fileExists(assets + "Materials/New.material"));
    // Loading a name that is registered hands back the same object, not a second material.
    EXPECT_EQ(service.loadMaterial(assets, "Materials/New.material"), material);
}

TEST_F(SceneAssetService, NamesLeavingTheFolderAndMissingFilesGiveNull)
{
    EXPECT_EQ(service.createMaterial(assets, "../Outside.material"), nullptr);
    // The name climbs one level, so a file made by mistake would appear in root, beside the assets
    // folder.
    EXPECT_FALSE(GX::IO::fileExists(root + "Outside.material"));
    EXPECT_EQ(service.createMaterial(assets, ""), nullptr);
    EXPECT_EQ(service.loadMaterial(assets, "Missing.material"), nullptr);
    EXPECT_EQ(service.loadMesh(library, "Missing.mesh"), nullptr);
}

TEST_F(SceneAssetService, UnloadOfOneKindKeepsOtherKindsAndPersistentAssets)
{
    GX::Material* doomed = GX::Material::create(assets, "A.material");
    doomed->load();
    GX::Material* kept = GX::Material::create(assets, "B.material");
    kept->persistent = true;
    kept->load();
    GX::Mesh* mesh = GX::Mesh::create(library, "C.mesh");
    mesh->load();

    // Only materials that are not persistent go: A is dropped, while B is kept by its flag and the
    // mesh by its kind.
    service.unloadAll("Material");
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "A.material"), nullptr);
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "B.material"), kept);
    EXPECT_EQ(GX::Asset::getLoadedAsset(library, "C.mesh"), mesh);
}

TEST_F(SceneAssetService, ShadersLiveInTheAssetCache)
{
    GX::Shader* shader = standardShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(GX::Asset::getLoadedAsset(builtin, GX::Material::standardShaderName), shader);
    EXPECT_EQ(shader->getAssetType(), "Shader");
    // A registered shader is found again without reading its file.
    std::filesystem::remove(builtin + GX::Material::standardShaderName);
    // The file is gone, so a non-null result can only be the registered object.
    EXPECT_EQ(GX::Shader::load(builtin, GX::Material::standardShaderName), shader);
    // A name that leaves the folder gives null here as it does for materials.
    EXPECT_EQ(GX::Shader::load(builtin, "../Escape.shader"), nullptr);

    GX::Shader* persistent = GX::Shader::create("memory/", "Kept.shader");
    persistent->setPersistent(true);
    persistent->loadFromSource("pass { }");
    // The kind's unload spares persistent shaders; GX::Asset::unloadAll below takes them too. The
    // order matters, since the second call would leave nothing for the first to show.
    GX::Shader::unloadAll();
    EXPECT_EQ(GX::Shader::getLoadedShader(builtin, GX::Material::standardShaderName), nullptr);
    EXPECT_EQ(GX::Shader::getLoadedShader("memory/", "Kept.shader"), persistent);
    GX::Asset::unloadAll();
    EXPECT_EQ(GX::Shader::getLoadedShader("memory/", "Kept.shader"), nullptr);
}
