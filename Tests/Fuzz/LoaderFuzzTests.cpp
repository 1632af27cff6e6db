// Deterministic mutation fuzzing of the engine's file loaders: each case writes
// a valid file through the engine's own save path, then feeds the real loader
// seeded mutations of it (bit flips, truncations, huge counts, cut and repeated
// pieces). A loader may reject the data; it must not crash, hang, leak or touch
// memory it does not own (the sanitizer build checks the last two).
// NORVA_FUZZ_ITERATIONS sets the number of mutations per loader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include <gfx/ShaderBinary.h>
#include <gfx/gfx.h>

#include "Application/EngineServices.h"
#include "AssetScope.h"
#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Prefab.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Core/PlayerPrefs.h"
#include "Core/ProjectSettings.h"
#include "Import/ModelImportSettings.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/RendererKinds.h"
#include "Serialization/Scene.h"

#include <FreeImage.h>

namespace fs = std::filesystem;

namespace
{
    // Unset gives 250. atoi turns text that is no number into 0, and max lifts that, like a
    // negative value, to 1, so at least one mutation runs.
    int iterations()
    {
        if (const char* n = std::getenv("NORVA_FUZZ_ITERATIONS"))
            return std::max(1, std::atoi(n));
        return 250;
    }

    // Seeded mutations of one valid input.
    class Mutator
    {
    public:
        // The standard fixes the output of mt19937, and the picks use % instead of a distribution,
        // whose results differ between libraries, so a seed replays the same inputs. The draws
        // form one stream: reaching mutation 100 means making the 99 before it.
        explicit Mutator(std::uint32_t seed) : random(seed) {}

        std::string mutate(const std::string& valid)
        {
            // Each call starts from a fresh copy, so damage does not add up between mutations.
            // Within one, 1 to 4 steps stack, and a later step may meet a string that is already
            // empty.
            std::string bytes = valid;
            const int steps = 1 + int(random() % 4);
            for (int s = 0; s < steps; ++s)
                step(bytes);
            return bytes;
        }

    private:
        std::mt19937 random;

        // Gives 0 for an empty string, which avoids a modulo by zero. Otherwise the result is at
        // most size - 1, so an insertion there lands before the last byte or earlier, not after
        // it.
        size_t at(const std::string& bytes) { return bytes.empty() ? 0 : random() % bytes.size(); }

        void step(std::string& bytes)
        {
            // These sit at the edges of integer widths: 0x7fffffff is the largest signed 32-bit
            // value, 0xffffffff reads as -1, and 0x10000000 elements of 16 bytes wrap to 0 in
            // 32-bit arithmetic.
            static const std::uint32_t counts[] = {0x7fffffffu, 0x80000000u, 0xffffffffu, 0x10000000u,
                                                   0x00ffffffu, 0x0000ffffu, 0x00010000u, 0xfffffffeu};
            static const char* tokens[] = {"{", "}", "\"", "(", ")", "pass", "Pass", "Properties", "\n", "//",
                                           "/*", "*/", "#pragma", "=", ",", "[", "]", "99999999999", "-1",
                                           "1e39", "nan", "render_mode", "Tags", "\r\n", "\t", " "};
            // Of the nine values, 0 and 1 both flip a bit, so that mutation comes up twice as
            // often as the others; 8 ends in the default branch.
            switch (random() % 9)
            {
            case 0: // flip one bit
            case 1:
                if (!bytes.empty())
                    bytes[at(bytes)] ^= char(1u << (random() % 8));
                break;
            case 2: // one byte to an edge value
                if (!bytes.empty())
                    bytes[at(bytes)] = char("\x00\xff\x7f\x80\x01"[random() % 5]);
                break;
            case 3: // truncate
                bytes.resize(at(bytes));
                break;
            case 4: // a huge count over four bytes
            {
                const std::uint32_t v = counts[random() % std::size(counts)];
                // The position is rounded down to a multiple of 4, where binary formats often keep
                // 32-bit fields. In a 10 byte string 9 becomes 8, and the loop then writes only
                // two of the four bytes.
                const size_t pos = at(bytes) & ~size_t(3);
                for (size_t i = 0; i < 4 && pos + i < bytes.size(); ++i)
                    bytes[pos + i] = char((v >> (8 * i)) & 0xff);
                break;
            }
            case 5: // insert a huge count
            {
                const std::uint32_t v = counts[random() % std::size(counts)];
                // Low byte first, as in the case above. Unlike that case, the insertion shifts
                // everything behind it by four bytes, so later fields are read from the wrong
                // place.
                const char raw[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
                bytes.insert(at(bytes), raw, 4);
                break;
            }
            case 6: // cut a piece out
            {
                const size_t pos = at(bytes);
                bytes.erase(pos, std::min<size_t>(bytes.size() - pos, 1 + random() % 64));
                break;
            }
            case 7: // a token of the text formats
            {
                const char* token = tokens[random() % std::size(tokens)];
                bytes.insert(at(bytes), token);
                break;
            }
            default: // repeat a piece
            {
                const size_t pos = at(bytes);
                // substr stops at the end of the string by itself and accepts position 0 of an
                // empty one. The piece is a copy, so it survives the insertion into the same
                // string.
                const std::string piece = bytes.substr(pos, 1 + random() % 64);
                bytes.insert(at(bytes), piece);
                break;
            }
            }
        }
    };

    std::string readFile(const std::string& path)
    {
        // Binary mode keeps line ends and zero bytes as they are. A file that cannot be opened
        // gives an empty string, which fuzz() turns into a failure.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void writeFile(const std::string& path, const std::string& bytes)
    {
        // The stream closes when the function returns, so the bytes are written out before a
        // loader opens the path. trunc removes the tail of a longer earlier mutation.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // A scratch project (assets, library and settings folders), shaders never
    // compiled, log captured and counted, everything unloaded afterwards.
    class LoaderFuzz : public ::testing::Test
    {
    protected:
        GX::Engine& engine = *GX::Engine::getSingleton();
        testsupport::AssetScope ownedAssets;
        std::string root, assets, library, savedBuiltin;
        int messages = 0;

        void SetUp() override
        {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // Test name and process id give cases that run side by side folders of their own. The
            // closing slash matters, because the paths below are joined by plain concatenation.
            root = (fs::temp_directory_path() / ("norva_fuzz_" + std::string(info->name()) + "_" +
                                                  std::to_string(::getpid())))
                       .string() +
                   "/";
            fs::remove_all(root);
            assets = root + "Assets/";
            library = root + "Library/";
            fs::create_directories(assets + "Scenes");
            fs::create_directories(library);
            // The engine is a singleton shared by the whole process, so the paths changed here are
            // kept for TearDown, which reads this array by index: assets, library, settings.
            saved = {engine.assetsPath, engine.libraryPath, engine.settingsPath};
            savedBuiltin = engine.builtinResourcesPath;
            engine.assetsPath = assets;
            engine.libraryPath = library;
            engine.settingsPath = root;
            engine.isRuntime = false;
            savedCompile = GX::Material::compileShader;
            GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
            GX::Debug::errorListener = [this](std::string) { ++messages; };
            GX::Debug::warningListener = [this](std::string) { ++messages; };
            GX::Debug::infoListener = [this](std::string) { ++messages; };
            GX::registerRendererKinds();
        }

        void TearDown() override
        {
            // The order counts: objects go first, then the assets they may still refer to. The
            // listeners capture this fixture, so they are cleared before it is destroyed.
            engine.clear();
            ownedAssets.release();
            GX::Scene::loadedScene.clear();
            GX::Debug::clearListeners();
            GX::Material::compileShader = savedCompile;
            engine.assetsPath = saved[0];
            engine.libraryPath = saved[1];
            engine.settingsPath = saved[2];
            engine.builtinResourcesPath = savedBuiltin;
            engine.isRuntime = true;
            std::error_code ec;
            fs::remove_all(root, ec);
            std::printf("%d mutations, %d log messages\n", iterations(), messages);
        }

        // Copies the sample project's assets and loads its scene once, so its
        // models and primitives are imported into the scratch library.
        void importShowcase()
        {
            const std::string source = std::getenv("NORVA_SOURCE_DIR");
            fs::copy(source + "/Samples/Showcase/Assets", assets,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            engine.builtinResourcesPath = source + "/BuiltinResources/";
            GX::Scene::load(assets, "Scenes/Showcase.scene");
            // The import results stay in the library folder while the loaded objects and assets
            // are dropped, so the first mutated load has to go through the files again.
            engine.clear();
            GX::Asset::unloadAll();
        }

        // Feeds `load` every mutation of `valid` (written to `path` first when
        // a path is given); exceptions are a loader's way to refuse.
        void fuzz(std::uint32_t seed, const std::string& valid, const std::string& path,
                  const std::function<void(const std::string&)>& load)
        {
            // An empty input means that the save or the read before it failed, and mutating it
            // would test next to nothing. The ASSERT leaves this function, not the test that
            // called it.
            ASSERT_FALSE(valid.empty());
            Mutator mutator(seed);
            for (int i = 0; i < iterations(); ++i)
            {
                const std::string bytes = mutator.mutate(valid);
                // With a path the loader reads the file and the callback may ignore its argument;
                // without one the callback gets the bytes in memory only.
                if (!path.empty())
                    writeFile(path, bytes);
                try
                {
                    load(bytes);
                }
                catch (const std::exception&)
                {
                }
            }
            // The loader still reads the valid file afterwards.
            if (!path.empty())
                writeFile(path, valid);
            // This call is outside the try block, so an exception on valid data fails the case. It
            // can reveal state that an earlier mutation left damaged.
            load(valid);
        }

        // A small hierarchy with a camera, a light and a mesh renderer.
        GX::GameObject* buildObjects()
        {
            // Top holds Lamp and Lamp holds Box, so the saved data has a parent chain of three
            // levels and three component types to damage. The root is returned because savePrefab
            // takes it.
            GX::GameObject* top = engine.createGameObject();
            top->setName("Top");
            top->addComponent(new GX::Camera());
            GX::GameObject* lamp = engine.createGameObject();
            lamp->setName("Lamp");
            lamp->addComponent(new GX::Light());
            lamp->getTransform()->setParent(top->getTransform());
            GX::GameObject* box = engine.createGameObject();
            box->setName("Box");
            box->addComponent(new GX::MeshRenderer());
            box->getTransform()->setParent(lamp->getTransform());
            box->getTransform()->setPosition(glm::vec3(1, 2, 3));
            return top;
        }

        GX::Mesh* triangleMesh(const std::string& name)
        {
            GX::Mesh* mesh = ownedAssets.own(GX::Mesh::create(library, name));
            auto* subMesh = new GX::SubMesh();
            subMesh->vertices.resize(3);
            subMesh->vertices[1].position = glm::vec3(1.0f, 0.0f, 0.0f);
            subMesh->vertices[2].position = glm::vec3(0.0f, 1.0f, 0.0f);
            subMesh->indices = {0, 1, 2};
            subMesh->setLodCount(1);
            for (auto& list : subMesh->lodIndices)
                list = {0, 1, 2};
            mesh->addSubMesh(subMesh);
            return mesh;
        }

        std::array<std::string, 3> saved;
        std::function<void(GX::Shader*, const std::string&)> savedCompile;
    };
}

TEST_F(LoaderFuzz, Scene)
{
    buildObjects();
    ASSERT_TRUE(GX::Scene::save(assets, "Scenes/Level.scene"));
    // The saved objects are removed so that the first load starts from an empty engine; the clear
    // in the callback does the same between mutations.
    engine.clear();
    fuzz(1, readFile(assets + "Scenes/Level.scene"), assets + "Scenes/Level.scene", [&](const std::string&) {
        GX::Scene::load(assets, "Scenes/Level.scene");
        engine.clear();
    });
}

TEST_F(LoaderFuzz, ShowcaseScene)
{
    // The sample project's scene, with its meshes and materials through the
    // asset services the Player installs.
    GX::EngineServices services;
    services.initAssets();
    importShowcase();
    engine.isRuntime = true;
    const std::string path = assets + "Scenes/Showcase.scene";
    fuzz(12, readFile(path), path, [&](const std::string&) {
        GX::Scene::load(assets, "Scenes/Showcase.scene");
        engine.clear();
        GX::Asset::unloadAll();
    });
}

TEST_F(LoaderFuzz, Prefab)
{
    GX::GameObject* top = buildObjects();
    ASSERT_TRUE(GX::Scene::savePrefab(assets, "Tree.prefab", top));
    engine.clear();
    fuzz(2, readFile(assets + "Tree.prefab"), assets + "Tree.prefab", [&](const std::string&) {
        // Read, then placed in the scene as the game does.
        if (GX::Prefab* prefab = GX::Prefab::load(assets, "Tree.prefab"))
            GX::Scene::instantiatePrefab(prefab->scene, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0));
        engine.clear();
        GX::Prefab::unloadAll();
    });
}

TEST_F(LoaderFuzz, Material)
{
    GX::Material* material = GX::Material::create(assets, "Rock.material");
    material->load();
    material->setUniformFloat("DECAL_NORMAL_BIAS", 0.5f, false);
    material->saveToFile(assets + "Rock.material");
    // Emptying the cache makes the next load read the file. The unloadAll in the callback does so
    // again after a load, since a cached material could hide the next mutation.
    GX::Asset::unloadAll();
    fuzz(3, readFile(assets + "Rock.material"), assets + "Rock.material", [&](const std::string&) {
        GX::Material::load(assets, "Rock.material");
        GX::Material::unloadAll();
    });
}

TEST_F(LoaderFuzz, MaterialText)
{
    const std::string text = "Shader \"Standard\"\nvColor 0.5 0.25 1 1\nalbedoMap Textures/Rock.png\n";
    fuzz(4, text, "", [&](const std::string& bytes) {
        GX::SMaterial record;
        GX::Material::parseTextMaterial(bytes, record);
    });
}

TEST_F(LoaderFuzz, Mesh)
{
    GX::Mesh* mesh = triangleMesh("Saved.mesh");
    mesh->saveToFile(library + "Body.mesh");
    GX::Asset::unloadAll();
    // Both rounds share this callback. It loads Body.mesh each time, so the second round writes
    // the imported primitive's bytes under that name.
    auto load = [&](const std::string&) {
        GX::Mesh::load(library, "Body.mesh");
        GX::Mesh::unloadAll();
    };
    fuzz(5, readFile(library + "Body.mesh"), library + "Body.mesh", load);
    // A primitive the sample project's scene imports: many vertices, levels of detail.
    GX::EngineServices services;
    services.initAssets();
    importShowcase();
    std::string primitive;
    // The library now holds imported files under names the test does not know, so it searches by
    // extension and keeps the last match. Body.mesh is left out as the first round's own file.
    for (const auto& entry : fs::recursive_directory_iterator(library))
        if (entry.path().extension() == ".mesh" && entry.path().filename() != "Body.mesh")
            primitive = entry.path().string();
    ASSERT_FALSE(primitive.empty());
    fuzz(13, readFile(primitive), library + "Body.mesh", load);
}

TEST_F(LoaderFuzz, TextureCache)
{
    FIBITMAP* image = FreeImage_Allocate(16, 16, 32);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, image, (assets + "Rock.png").c_str(), 0));
    FreeImage_Unload(image);
    // Loading the image once makes the engine write its cache file, named after the MD5 of the
    // path relative to the assets folder. The PNG stays intact; the mutations go into that cache.
    ASSERT_NE(GX::Texture::load(assets, "Rock.png"), nullptr);
    GX::Texture::unloadAll();
    const std::string cache = library + GX::Hash::md5("Rock.png") + ".texture";
    ASSERT_TRUE(fs::exists(cache));
    fuzz(6, readFile(cache), cache, [&](const std::string&) {
        GX::Texture::load(assets, "Rock.png");
        GX::Texture::unloadAll();
    });
}

TEST_F(LoaderFuzz, ProjectSettings)
{
    GX::ProjectSettings settings;
    settings.applyQualityLevel(2);
    // save() is given no path here; the file is expected in root, the folder SetUp put into
    // engine.settingsPath.
    GX::ProjectSettings::save(settings);
    const std::string path = root + GX::ProjectSettings::fileName;
    fuzz(7, readFile(path), path, [&](const std::string&) {
        GX::ProjectSettings loaded;
        GX::ProjectSettings::load(loaded);
    });
}

TEST_F(LoaderFuzz, PlayerPrefs)
{
    GX::PlayerPrefs prefs;
    prefs.setInt("level", 3);
    prefs.setFloat("volume", 0.5f);
    prefs.setString("name", "Ada");
    const std::string path = root + GX::PlayerPrefs::fileName;
    prefs.save(path);
    fuzz(8, readFile(path), path, [&](const std::string&) {
        GX::PlayerPrefs loaded;
        loaded.load(path);
    });
}

TEST_F(LoaderFuzz, ModelMeta)
{
    GX::ModelImportSettings meta;
    ASSERT_TRUE(meta.save(library + "House.fbx.meta"));
    const std::string path = library + "House.fbx.meta";
    fuzz(9, readFile(path), path, [&](const std::string&) {
        GX::ModelImportSettings loaded;
        loaded.load(path);
    });
}

TEST_F(LoaderFuzz, CompiledShaderStage)
{
    gfx::ShaderBinary stage;
    stage.stage = gfx::ShaderStage::Fragment;
    stage.uniforms = {{"u_color", gfx::UniformKind::Vec4, 1, 0},
                      {"u_bones", gfx::UniformKind::Mat4, 4, 0},
                      {"s_albedo", gfx::UniformKind::Sampler, 1, 2}};
    stage.attributes = {{"a_position", 0}};
    stage.source = "#version 450\nlayout(location = 0) out vec4 color;\nvoid main() { color = vec4(1.0); }\n";
    const auto encoded = gfx::encodeShaderBinary(stage);
    // The unchanged stage must be accepted first; otherwise the mutations would start from data
    // the loader refuses anyway.
    gfx::ShaderHandle whole = gfx::createShader(gfx::copy(encoded.data(), std::uint32_t(encoded.size())));
    ASSERT_TRUE(gfx::isValid(whole));
    gfx::destroy(whole);
    fuzz(10, std::string(encoded.begin(), encoded.end()), "", [&](const std::string& bytes) {
        gfx::ShaderHandle handle = gfx::createShader(gfx::copy(bytes.data(), std::uint32_t(bytes.size())));
        // A refused stage has no handle to destroy. An accepted one is given back at once, so that
        // hundreds of rounds do not use up the handles.
        if (gfx::isValid(handle))
            gfx::destroy(handle);
    });
}

TEST_F(LoaderFuzz, ShaderText)
{
    const std::string source = readFile(std::string(std::getenv("NORVA_SOURCE_DIR")) +
                                        "/BuiltinResources/Shaders/StandardDeferred.shader");
    // The same text goes through three parsers and the results are dropped. If the first throws,
    // the other two are skipped for that mutation, since the exception is caught outside this
    // callback.
    fuzz(11, source, "", [&](const std::string& bytes) {
        GX::Shader::parse(bytes);
        GX::Shader::parseParameters(bytes);
        GX::Shader::parseTags(bytes);
    });
}
