// Materials, meshes and clips read from an opened resource archive.
#include "AssetProjectSupport.h"

#include "Assets/AnimationClip.h"
#include "Assets/AnimationClipRecords.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/MeshRecords.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace
{
    // Fixture for tests that read assets out of a zip file. A test queues entries with add(),
    // calls pack() once and then loads through the location it returns.
    class PackedAssets : public assets2::ProjectTest
    {
    protected:
        // Only queues the entry; nothing reaches the archive until pack() runs.
        void add(const std::string& entry, const std::string& bytes)
        {
            files.emplace_back(entry, bytes);
        }

        // Writes the entries into "Packed.resources" and opens it as a location.
        std::string pack()
        {
            const std::string zipPath = root + "Packed.resources";
            int err = 0;
            zip_t* z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
            EXPECT_NE(z, nullptr);
            for (const auto& [entry, bytes] : files)
            {
                // The final argument 1 below makes libzip release the buffer with free(), so it
                // has to come from malloc and must not be freed here. The extra byte keeps the
                // request above zero for an empty entry.
                char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
                std::memcpy(copy, bytes.data(), bytes.size());
                zip_file_add(z, entry.c_str(), zip_source_buffer(z, copy, bytes.size(), 1), ZIP_FL_ENC_UTF_8);
            }
            // libzip reads the queued buffers and writes the archive only on close, so this must
            // come before openArchive().
            EXPECT_EQ(zip_close(z), 0);
            // Entry names are appended directly to the location, so it has to end in a slash.
            location = zipPath + "/";
            GX::Engine::getSingleton()->openArchive(location);
            return location;
        }

        void TearDown() override
        {
            // Assets are released while their archive is still open.
            GX::Asset::unloadAll();
            GX::Engine& engine = *GX::Engine::getSingleton();
            // count() is checked first because operator[] would insert a null entry for an unknown
            // location.
            if (engine.archives.count(location) && engine.archives[location])
                zip_close(engine.archives[location]);
            engine.archives.erase(location);
            assets2::ProjectTest::TearDown();
        }

        std::vector<std::pair<std::string, std::string>> files;
        std::string location;
    };
}

TEST_F(PackedAssets, AssetsLoadFromTheArchive)
{
    GX::SMaterial material;
    material.shader = GX::Material::standardShaderName;
    GX::SUniform& u = material.uniforms.emplace_back();
    u.name = "roughnessVal";
    u.type = 1;
    u.floatValue = 0.75f;
    add("Materials/Packed.material", GX::BinarySerializer::toBytes(material, "Material"));
    // The older plain text form of a material. Its three-component cDiffuseColor is read back
    // below as vColor with alpha 1.
    add("Materials/Old.material", "cDiffuseColor vec3 0.25 0.5 1\r\n");

    GX::SMesh mesh;
    mesh.sourceFile = "Models/Box.fbx";
    mesh.subMeshes.emplace_back().vertices.resize(3);
    add("Box.mesh", GX::BinarySerializer::toBytes(mesh, "Mesh"));

    GX::SAnimationClip clip;
    clip.duration = 8;
    clip.framesPerSecond = 24;
    add("Run.animation", GX::BinarySerializer::toBytes(clip, "AnimationClip"));

    const std::string packed = pack();
    // Drops earlier lines so that the scan for errors covers only the loads that follow.
    log.clear();

    GX::Material* m = GX::Material::load(packed, "Materials/Packed.material");
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->getUniformFloat("roughnessVal"), 0.75f);

    GX::Material* old = GX::Material::load(packed, "Materials/Old.material");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->getUniformColor("vColor"), (GX::Color{0.25f, 0.5f, 1, 1}));

    GX::Mesh* box = GX::Mesh::load(packed, "Box.mesh");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getSourceFile(), "Models/Box.fbx");
    ASSERT_EQ(box->subMeshes.size(), 1u);
    EXPECT_EQ(box->subMeshes[0]->vertices.size(), 3u);

    GX::AnimationClip* run = GX::AnimationClip::load(packed, "Run.animation");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->framesPerSecond, 24);

    for (const auto& line : log)
        EXPECT_NE(line.type, GX::Debug::Error) << line.text;

    // A mesh that is not in the archive logs an error, a clip only a warning. Both messages carry
    // the full archive location before the name.
    EXPECT_EQ(GX::Mesh::load(packed, "None.mesh"), nullptr);
    EXPECT_TRUE(logged("[" + packed + "None.mesh] Error loading mesh: file does not exists", GX::Debug::Error));
    EXPECT_EQ(GX::AnimationClip::load(packed, "None.animation"), nullptr);
    EXPECT_TRUE(logged("[" + packed + "None.animation] Error loading animation clip: file does not exists",
                       GX::Debug::Warning));
}
