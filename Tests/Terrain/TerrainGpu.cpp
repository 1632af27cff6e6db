// On the OpenGL back end (llvmpipe under Xvfb): the terrain and water shaders
// link, a two-layer terrain shows its painted layer, and model layers give
// previews and baked batches.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <SDL.h>
#include <glm/gtc/quaternion.hpp>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "GpuTestSetup.h"
#include "Renderer/Camera.h"
#include "Renderer/DrawSubmission.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"
#include "ScratchProject.h"
#include "Terrain/Terrain.h"

using GX::Renderer;

namespace
{
    // The window, the captured frame and the index arithmetic in colorAt share this size, so
    // pixels must hold 160 x 120 x 4 = 76800 bytes before a colour is read.
    constexpr int kWidth = 160, kHeight = 120;
    // A fixed system folder; the tests that read from it skip themselves when their models or
    // textures are not there.
    const std::string kModels = "/usr/share/assimp/models/";

    // Mean red, green and blue of an image file.
    glm::vec3 meanColor(const std::string& path)
    {
        FIBITMAP* image = FreeImage_Load(FreeImage_GetFileType(path.c_str()), path.c_str());
        // A mean of real pixels lies between 0 and 255, so -1 in each channel can only mean that
        // the image did not load.
        if (!image)
            return glm::vec3(-1.0f);
        // FreeImage_GetPixelColor works only on images of 16 bits or more per pixel, so palette
        // and grey images are converted first. The conversion makes a new bitmap, which is why
        // both are unloaded.
        FIBITMAP* rgb = FreeImage_ConvertTo24Bits(image);
        FreeImage_Unload(image);
        // Summed in doubles: a 512 x 512 image can reach 262144 x 255 = 66846720 in one channel,
        // beyond the 2^24 up to which a float holds every whole number.
        glm::dvec3 total(0.0);
        const unsigned w = FreeImage_GetWidth(rgb), h = FreeImage_GetHeight(rgb);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
            {
                RGBQUAD c{};
                FreeImage_GetPixelColor(rgb, x, y, &c);
                total += glm::dvec3(c.rgbRed, c.rgbGreen, c.rgbBlue);
            }
        FreeImage_Unload(rgb);
        return glm::vec3(total / double(w * h));
    }

    // Gives each test its own window, renderer and scratch project, and helpers that build a
    // scene, capture it and measure colours. SetUp and TearDown mirror each other, because engine,
    // assets and project settings are shared by the whole process.
    class TerrainGpu : public ::testing::Test
    {
    protected:
        SDL_Window* window = nullptr;
        // A copy of the process-wide settings, written back as the last step of TearDown.
        GX::ProjectSettings savedSettings;
        std::unique_ptr<TestSupport::ScratchProject> project;
        // The last captured frame as colorAt reads it: top row first, four bytes per pixel in the
        // order blue, green, red, alpha.
        std::vector<std::uint8_t> pixels;
        // Set by litTerrainSeenFromAbove or by the test itself. colorAt projects through it
        // without a check, so it must be set before any colour is read.
        GX::Camera* camera = nullptr;

        void SetUp() override
        {
            // Must come before the skip below: GoogleTest runs TearDown even after a skipped
            // SetUp, and TearDown would then overwrite the global settings with a default-made
            // copy.
            savedSettings = GX::ProjectSettings::global();
            std::string error;
            window = NorvaGpuTest::openPlainRenderer("Terrain test", kWidth, kHeight, error);
            if (!window)
                GTEST_SKIP() << error;
            ASSERT_TRUE(Renderer::initialized);
            GX::Engine& engine = *GX::Engine::getSingleton();
            // The process id in the folder name keeps test processes that run at the same time out
            // of each other's files.
            project = std::make_unique<TestSupport::ScratchProject>(
                std::filesystem::temp_directory_path() / ("norva-terrain-gpu-" + std::to_string(getpid())),
                engine.builtinResourcesPath);
        }

        void TearDown() override
        {
            // Scene objects go before the assets, since their components hold plain pointers to
            // the meshes, materials and textures unloaded next.
            GX::Engine::getSingleton()->clear();
            GX::Mesh::unloadAll();
            GX::Material::unloadAll();
            GX::Texture::unloadAll();
            // Kept across the end of the scratch project, so the next test's SetUp reads the same
            // path whatever that end does to it.
            const std::string builtin = GX::Engine::getSingleton()->builtinResourcesPath;
            project.reset();
            GX::Engine::getSingleton()->builtinResourcesPath = builtin;
            // Closed only after the assets are unloaded, because the gfx handles they hold belong
            // to this renderer.
            NorvaGpuTest::closeRenderer(window);
            GX::ProjectSettings::global() = savedSettings;
        }

        // Copies a file into the scratch project. The target is joined to assetsFolder as plain
        // text, with no separator added, and copy_file makes no folders, so the parent is created
        // first. Errors are thrown, not returned.
        void copyIn(const std::string& from, const std::string& to)
        {
            std::filesystem::create_directories(std::filesystem::path(project->assetsFolder + to).parent_path());
            std::filesystem::copy_file(from, project->assetsFolder + to,
                                       std::filesystem::copy_options::overwrite_existing);
        }

        // Renders until the back buffer is read back into pixels.
        // A 16-sample terrain over 16 units, lit from above by a sun and seen from 12 units straight above.
        GX::Terrain* litTerrainSeenFromAbove()
        {
            GX::Engine* engine = GX::Engine::getSingleton();
            GX::GameObject* ground = engine->createGameObject();
            auto* terrain = new GX::Terrain();
            ground->addComponent(terrain);
            // 16 samples over 16 units give one sample per unit; the painting test relies on this
            // size when it indexes its splat map as 16 x 16.
            terrain->setSize(16);
            terrain->setWorldSize(16);
            GX::GameObject* sun = engine->createGameObject();
            auto* light = new GX::Light();
            sun->addComponent(light);
            light->setType(2);
            light->intensity = 1.5f;
            // Looking straight down, the usual up vector (0, 1, 0) would be parallel to the view
            // direction and leave the rotation undefined, so +z serves as up.
            sun->getTransform()->setRotation(glm::quatLookAtLH(glm::vec3(0, -1, 0), glm::vec3(0, 0, 1)));
            GX::GameObject* eye = engine->createGameObject();
            camera = new GX::Camera();
            eye->addComponent(camera);
            eye->getTransform()->setPosition(glm::vec3(0, 12, 0));
            // With +z as up, the camera's right is cross(up, forward) = (1, 0, 0): world +x runs
            // to the right of the picture and +z to its top.
            eye->getTransform()->setRotation(glm::quatLookAtLH(glm::vec3(0, -1, 0), glm::vec3(0, 0, 1)));
            // Black, so a spot where nothing is drawn measures a colour length of 0 and falls
            // below the tests' brightness limits.
            camera->clearColor = glm::vec4(0, 0, 0, 1);
            camera->clearFlags = GX::ClearFlags::SolidColor;
            Renderer::ambient.color = glm::vec4(0.3f, 0.3f, 0.3f, 1.0f);
            return terrain;
        }

        // A failed ASSERT returns only from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well. Each call replaces the contents of
        // pixels.
        void captureFrame()
        {
            std::string error;
            ASSERT_TRUE(NorvaGpuTest::captureBackBuffer(kWidth, kHeight, pixels,
                                                     GX::IO::getExecutableDir() + "TerrainLayers.png", error))
                << error;
        }

        // Mean red, green and blue of a 9 x 9 block around a world point.
        glm::vec3 colorAt(const glm::vec3& world)
        {
            // Screen y counts from the bottom while the rows of pixels count from the top, so y is
            // flipped: a screen y of 60 becomes row 119 - 60 = 59.
            const glm::vec3 screen = camera->worldToScreenPoint(world);
            const int x = int(screen.x), y = kHeight - 1 - int(screen.y);
            glm::vec3 total(0.0f);
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx)
                {
                    // Clamping keeps the index in bounds and the sample count at 81. Around x =
                    // 158 the columns 160 to 162 all become 159, which then counts four times. A
                    // point off the screen therefore gives an edge colour, not an error.
                    const int px = std::clamp(x + dx, 0, kWidth - 1), py = std::clamp(y + dy, 0, kHeight - 1);
                    const std::uint8_t* p = &pixels[(std::size_t(py) * kWidth + std::size_t(px)) * 4];
                    // Turns the stored blue, green, red into red, green, blue, the order meanColor
                    // uses, so the two results can be compared.
                    total += glm::vec3(p[2], p[1], p[0]);
                }
            return total / 81.0f;
        }

        // The colour target's pixels, read back through a few frames.
        std::vector<std::uint8_t> readTarget(gfx::TextureHandle texture, int side)
        {
            // Zero-filled, so pixels that never arrive count as transparent. The texture must be
            // side x side with four bytes per pixel, as the read fills a buffer of just that size.
            std::vector<std::uint8_t> data(std::size_t(side) * side * 4, 0);
            // The read is only queued here; data is filled once the returned frame number is
            // reached, so the buffer must neither move nor be freed before then.
            const std::uint32_t ready = gfx::readTexture(texture, data.data());
            for (int frame = 0; frame < 4 && Renderer::stats.frameNumber < ready; ++frame)
                Renderer::endFrame();
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
            // be used in a function that returns one.
            EXPECT_GE(Renderer::stats.frameNumber, ready);
            return data;
        }

        // Alpha is the fourth byte of each pixel, hence the start at 3. Any alpha above 0 counts,
        // so half-transparent edge pixels are included.
        static int opaquePixels(const std::vector<std::uint8_t>& bgra)
        {
            int count = 0;
            for (std::size_t i = 3; i < bgra.size(); i += 4)
                count += bgra[i] > 0 ? 1 : 0;
            return count;
        }
    };
}

TEST_F(TerrainGpu, BothShadersLink)
{
    const std::string builtin = GX::Engine::getSingleton()->builtinResourcesPath;
    struct Case
    {
        const char* name;
        GX::Shader::RenderMode mode;
        std::vector<std::string> defines;
    };
    // The water shader is listed with both values of its reflection define, because each value is
    // a separate program that can fail to link by itself.
    const Case cases[] = {
        {"Shaders/StandardDeferredTerrain.shader", GX::Shader::RenderMode::Deferred, {""}},
        {"Shaders/StandardWater.shader", GX::Shader::RenderMode::Forward, {"USE_REFLECTIONS=0", "USE_REFLECTIONS=1"}},
    };
    for (const Case& c : cases)
    {
        GX::Shader* shader = GX::Shader::load(builtin, c.name);
        ASSERT_NE(shader, nullptr) << c.name;
        EXPECT_EQ(shader->renderMode, c.mode) << c.name;
        // Fatal, since the loop below reads passes[0].
        ASSERT_EQ(shader->passes.size(), 1u);
        for (const std::string& defines : c.defines)
        {
            // The defines string is also the key for finding the variant, so the same text must go
            // to compile and findVariant. A failed link shows as an invalid program handle.
            shader->compile(defines);
            GX::Shader::PassProgram* variant = GX::DrawSubmission::findVariant(shader->passes[0], defines);
            ASSERT_NE(variant, nullptr) << c.name << " " << defines;
            EXPECT_NE(variant->program, gfx::kInvalidHandle) << c.name << " " << defines;
        }
    }

    // The terrain's material: the terrain shader, whose pass reads layer 4's normal map.
    GX::Terrain terrain;
    // This terrain is attached to no game object, so its material has to exist without any scene
    // around it.
    GX::Material* material = terrain.getMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), "StandardTerrain");
    ASSERT_NE(material->getShader(), nullptr);
    material->getShader()->compile(material->definesString);
    GX::Shader::PassProgram* variant =
        GX::DrawSubmission::findVariant(material->getShader()->passes[0], material->definesString);
    ASSERT_NE(variant, nullptr);
    EXPECT_NE(GX::Shader::Pass::findUniform(variant, "u_texture4Normal"), nullptr);

    // The water's material inputs: its samplers on their stages and the reflection define.
    GX::Material* water = GX::Material::create(project->assetsFolder, "water.material");
    water->setShader(GX::Shader::load(builtin, "Shaders/StandardWater.shader"));
    water->load();
    EXPECT_EQ(water->getUniformSampler2D("_NormalTexture").stage, 1);
    EXPECT_EQ(water->getUniformSampler2D("_CausticsTex").stage, 5);
    EXPECT_EQ(water->getUniformSampler2D("u_reflectionTexture").stage, 6);
    EXPECT_TRUE(water->isDefineUniform("USE_REFLECTIONS"));
}

TEST_F(TerrainGpu, PaintedLayerShowsWhereItsChannelIsPainted)
{
    const std::string brown = kModels + "IRRMesh/brownground_1-1.jpg";
    const std::string cracked = kModels + "IRRMesh/crackedground_1-6.jpg";
    // Checked before copyIn, which would throw on a missing source file.
    if (!std::filesystem::exists(brown) || !std::filesystem::exists(cracked))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    copyIn(brown, "Textures/brown.jpg");
    copyIn(cracked, "Textures/cracked.jpg");

    GX::Terrain* terrain = litTerrainSeenFromAbove();
    GX::Texture* first = GX::Texture::load(project->assetsFolder, "Textures/brown.jpg");
    GX::Texture* second = GX::Texture::load(project->assetsFolder, "Textures/cracked.jpg");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The position in this list decides the splat channel: the first layer takes channel 0 and the
    // second channel 1, so the order of these two lines matters.
    terrain->getTextureLayers().push_back({first, nullptr, 16.0f});
    terrain->getTextureLayers().push_back({second, nullptr, 16.0f});
    // Layer 1 is channel 1 of splat map 0: painted on the columns of the +x half.
    GX::Texture* splat = terrain->getSplatTextures()[0];
    // Four bytes per texel, and + 1 selects channel 1: row 2, column 3 is byte (2 x 16 + 3) x 4 +
    // 1 = 141. Columns run against world x, which is why 0 to 7 are the +x half.
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 8; ++column)
            splat->pixels[(row * 16 + column) * 4 + 1] = 255;
    // The loop changed only the array in memory; this hands it to the texture before the frame is
    // drawn.
    splat->updateTexture();
    ASSERT_NO_FATAL_FAILURE(captureFrame());

    // The two halves differ the way the two textures do: the painted half
    // takes the second (darker, less red) texture, the bare half the first.
    const glm::vec3 painted = colorAt(glm::vec3(4.5f, 0, 0.5f));
    // Both sample points lie well inside their halves, away from x = 0, where filtering of the
    // splat map can mix the two layers.
    const glm::vec3 bare = colorAt(glm::vec3(-3.5f, 0, 0.5f));
    // Lighting changes brightness, so the test compares the direction of the colour change and not
    // its size. A dot product above 0.9 means the two directions are less than about 26 degrees
    // apart.
    const glm::vec3 textureStep = meanColor(cracked) - meanColor(brown);
    const glm::vec3 shownStep = painted - bare;
    SCOPED_TRACE("painted " + std::to_string(painted.x) + " " + std::to_string(painted.y) + " " +
                 std::to_string(painted.z) + ", bare " + std::to_string(bare.x) + " " + std::to_string(bare.y) + " " +
                 std::to_string(bare.z));
    // The length is on the 0 to 255 scale: an even grey of 35 gives about 60.6 and just passes,
    // the black clear colour gives 0.
    EXPECT_GT(glm::length(bare), 60.0f) << "the terrain is drawn and lit";
    EXPECT_GT(glm::length(shownStep), 5.0f);
    // Two equal halves would make normalize divide by zero; the resulting NaN fails this
    // comparison too.
    EXPECT_GT(glm::dot(glm::normalize(shownStep), glm::normalize(textureStep)), 0.9f);
    // Deeper into each half the same holds.
    EXPECT_LT(glm::length(colorAt(glm::vec3(6.0f, 0, -4.0f)) - painted), glm::length(shownStep));
    // This sample and the one before it also move along z, so paint that covered only some of the
    // rows could show up here.
    EXPECT_LT(glm::length(colorAt(glm::vec3(-6.0f, 0, 4.0f)) - bare), glm::length(shownStep));
}

TEST_F(TerrainGpu, ModelLayersGivePreviewsAndBatches)
{
    const std::string obj = kModels + "OBJ/box.obj";
    const std::string dae = kModels + "Collada/duck.dae";
    if (!std::filesystem::exists(obj) || !std::filesystem::exists(dae))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    copyIn(obj, "Models/box.obj");
    copyIn(dae, "Models/duck.dae");
    copyIn(kModels + "Collada/duck_sample.jpg", "Models/duck_sample.jpg");
    GX::Engine::getSingleton()->isRuntime = false;

    GX::GameObject* ground = GX::Engine::getSingleton()->createGameObject();
    auto* terrain = new GX::Terrain();
    ground->addComponent(terrain);
    for (const char* model : {"Models/box.obj", "Models/duck.dae"})
    {
        SCOPED_TRACE(model);
        auto* trees = new GX::TerrainTreeData(terrain);
        terrain->getTreeLayers().push_back(trees);
        trees->setMeshPath(model);
        ASSERT_FALSE(trees->modelMeshes.empty());
        // Fatal, so that readTarget is never given an invalid handle.
        ASSERT_TRUE(gfx::isValid(trees->previewTexture));
        // The side passed must be the preview's own size: 128 here and 256 for the detail mesh
        // below. 200 pixels are about 1.2 percent of 128 x 128, enough to tell a drawn model from
        // an empty target.
        EXPECT_GT(opaquePixels(readTarget(trees->previewTexture, 128)), 200);

        auto* details = new GX::TerrainDetailMeshData(terrain);
        terrain->getDetailMeshLayers().push_back(details);
        details->setMeshPath(model);
        ASSERT_TRUE(gfx::isValid(details->previewTexture));
        EXPECT_GT(opaquePixels(readTarget(details->previewTexture, 256)), 200);
        // The three points are at least 4 units apart on each axis, so the spacing rule refuses
        // none of them, and they fit in one batch.
        details->addMeshes({{60, 60}, {70, 70}, {64, 50}}, 1.0f);
        ASSERT_EQ(details->batches.size(), 1u);
        ASSERT_EQ(details->batches[0]->meshBuffers.size(), details->modelMeshes.size());
        // Buffers are indexed by model mesh, then by sub-mesh. Each holds the source vertices once
        // per placed instance, so a sub-mesh of 24 vertices must give 3 x 24 = 72.
        for (std::size_t e = 0; e < details->modelMeshes.size(); ++e)
            for (std::size_t s = 0; s < details->batches[0]->meshBuffers[e].size(); ++s)
                EXPECT_EQ(details->batches[0]->meshBuffers[e][s].vertexCount,
                          3u * details->modelMeshes[e].mesh->subMeshes[s]->vertices.size());
    }
    GX::Engine::getSingleton()->isRuntime = true;
}

TEST_F(TerrainGpu, WaterShaderDrawsASurface)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    GX::Material* water = GX::Material::create(project->assetsFolder, "water.material");
    water->setShader(GX::Shader::load(engine->builtinResourcesPath, "Shaders/StandardWater.shader"));
    water->load();

    // A 20 x 20 quad facing up, in the renderer's mesh vertices.
    GX::Mesh* mesh = GX::Mesh::create("memory/", "water.mesh");
    auto* sub = new GX::SubMesh();
    for (int i = 0; i < 4; ++i)
    {
        GX::MeshVertex v;
        // Bit 0 of i picks the x side and bit 1 the z side: 0 is (-10, -10), 1 is (10, -10), 2 is
        // (-10, 10) and 3 is (10, 10). The texture coordinates follow the same bits.
        v.position = glm::vec3(i & 1 ? 10.0f : -10.0f, 0.0f, i & 2 ? 10.0f : -10.0f);
        v.normal = glm::vec3(0, 1, 0);
        v.tangent = glm::vec3(1, 0, 0);
        v.bitangent = glm::vec3(0, 0, 1);
        v.texcoord0 = glm::vec2(i & 1 ? 1.0f : 0.0f, i & 2 ? 1.0f : 0.0f);
        sub->vertices.push_back(v);
    }
    // The two triangles appear twice, the second time with reversed winding, so the quad is
    // visible whichever side is culled.
    sub->indices = {0, 2, 1, 1, 2, 3, 0, 1, 2, 1, 3, 2};
    mesh->addSubMesh(sub);
    mesh->load();
    GX::GameObject* surface = engine->createGameObject();
    auto* renderer = new GX::MeshRenderer();
    surface->addComponent(renderer);
    renderer->setMesh(mesh, false);
    renderer->addSharedMaterial(water);

    GX::GameObject* sun = engine->createGameObject();
    auto* light = new GX::Light();
    sun->addComponent(light);
    light->setType(2);
    // quatLookAtLH expects a unit vector, hence the normalize. This sun is tilted, so light
    // reaches the surface at an angle.
    sun->getTransform()->setRotation(glm::quatLookAtLH(glm::normalize(glm::vec3(0.3f, -1, 0.2f)), glm::vec3(0, 0, 1)));
    GX::GameObject* eye = engine->createGameObject();
    camera = new GX::Camera();
    eye->addComponent(camera);
    eye->getTransform()->setPosition(glm::vec3(0, 6, -8));
    // The direction is the negated position, so the camera looks at the origin from 10 units away
    // and the point sampled below falls in the middle of the picture.
    eye->getTransform()->setRotation(glm::quatLookAtLH(glm::normalize(glm::vec3(0, -6, 8)), glm::vec3(0, 1, 0)));
    camera->clearColor = glm::vec4(0, 0, 0, 1);
    camera->clearFlags = GX::ClearFlags::SolidColor;
    std::string error;
    ASSERT_TRUE(NorvaGpuTest::captureBackBuffer(kWidth, kHeight, pixels, GX::IO::getExecutableDir() + "Water.png", error))
        << error;

    // Drawn (not the black clear colour), not the fallback magenta.
    const glm::vec3 centre = colorAt(glm::vec3(0, 0, 0));
    SCOPED_TRACE(std::to_string(centre.x) + " " + std::to_string(centre.y) + " " + std::to_string(centre.z));
    EXPECT_GT(centre.x + centre.y + centre.z, 15.0f);
    // All three conditions must hold to fail: (255, 0, 255) does, while a bright white such as
    // (200, 200, 200) passes because its green is not below 60.
    EXPECT_FALSE(centre.x > 150.0f && centre.z > 150.0f && centre.y < 60.0f);
}

TEST_F(TerrainGpu, ATerrainRaisedAfterItsFirstFrameIsStillDrawn)
{
    GX::Terrain* terrain = litTerrainSeenFromAbove();
    ASSERT_NO_FATAL_FAILURE(captureFrame());
    // This point is outside the bump, which spans -1 to 1 on x and z, so its height stays 0 and
    // both measurements look at the same spot of ground.
    const glm::vec3 before = colorAt(glm::vec3(-5.5f, 0, 4.5f));
    EXPECT_GT(glm::length(before), 40.0f) << "the flat terrain is drawn";
    // A bump in the middle, as a brush stroke makes it after the terrain was drawn once.
    for (float x = -1.0f; x <= 1.0f; x += 1.0f)
        for (float z = -1.0f; z <= 1.0f; z += 1.0f)
            terrain->setHeight(glm::vec3(x, 0.0f, z), 3.0f);
    ASSERT_NO_FATAL_FAILURE(captureFrame());
    // The second capture replaces the first in pixels, so the colour below comes from the second
    // frame after the edit.
    ASSERT_NO_FATAL_FAILURE(captureFrame());
    const glm::vec3 after = colorAt(glm::vec3(-5.5f, 0, 4.5f));
    EXPECT_GT(glm::length(after), 40.0f) << "the raised terrain is still drawn away from the bump";
}
