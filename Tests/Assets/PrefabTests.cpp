/*
 * Checks how prefabs are loaded from files and kept in the asset registry. Each test writes a
 * scene record with the binary serializer, loads it through Prefab and compares the scene, the
 * registration and the log. The first load registers the object and later loads return it without
 * reading; only reload reads the file again, into the same object.
 */
#include "AssetTestSupport.h"

#include "Assets/Prefab.h"
#include "Serialization/BinarySerializer.h"

using namespace assettest;
using GX::Prefab;

namespace
{
    using PrefabAsset = AssetTest;

    GX::SScene sceneWith(int objects)
    {
        GX::SScene scene;
        scene.gameObjects.resize(static_cast<size_t>(objects));
        for (int i = 0; i < objects; ++i)
            scene.gameObjects[static_cast<size_t>(i)].name = "Object " + std::to_string(i);
        return scene;
    }
}

TEST_F(PrefabAsset, IsReadOnceAndReloadedInPlace)
{
    GX::SScene scene = sceneWith(2);
    ASSERT_TRUE(GX::BinarySerializer::saveFile(assets + "Tree.prefab", scene, "Prefab"));
    Prefab* prefab = Prefab::load(assets, "Tree.prefab");
    ASSERT_NE(prefab, nullptr);
    EXPECT_TRUE(prefab->loaded);
    EXPECT_EQ(prefab->scene, scene);

    GX::SScene changed = sceneWith(3);
    ASSERT_TRUE(GX::BinarySerializer::saveFile(assets + "Tree.prefab", changed, "Prefab"));
    // The file now holds three objects, but the registered prefab still has its two.
    EXPECT_EQ(Prefab::load(assets, "Tree.prefab")->scene.gameObjects.size(), 2u); // not read again
    prefab->reload();
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "Tree.prefab"), prefab);
    EXPECT_EQ(prefab->scene, changed);

    // The prefab pointer must not be used after this call.
    Prefab::unloadAll();
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "Tree.prefab"), nullptr);
}

TEST_F(PrefabAsset, AnotherKindOfFileGivesAnEmptyRegisteredPrefab)
{
    GX::SScene scene = sceneWith(1);
    ASSERT_TRUE(GX::BinarySerializer::saveFile(assets + "Scene.scene", scene, "Scene"));
    Prefab* prefab = Prefab::load(assets, "Scene.scene");
    ASSERT_NE(prefab, nullptr);
    // A wrong data type still counts as loaded, so only the empty scene and the log show the
    // failure.
    EXPECT_TRUE(prefab->loaded);
    EXPECT_TRUE(prefab->scene.gameObjects.empty());
    EXPECT_TRUE(logged("[Scene.scene] Error loading prefab: Incompatible data type", GX::Debug::Info));
}

TEST_F(PrefabAsset, MissingFileIsLoggedOnlyWhenAsked)
{
    EXPECT_EQ(Prefab::load(assets, "None.prefab", false), nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Prefab::load(assets, "None.prefab", true), nullptr);
    EXPECT_TRUE(logged("[" + assets + "None.prefab] Error loading prefab: file does not exists", GX::Debug::Warning));
    // A failed load leaves nothing registered.
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "None.prefab"), nullptr);
}
