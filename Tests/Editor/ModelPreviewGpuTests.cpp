// The model inspector's preview on llvmpipe: the image read back from the
// preview target shows the model (Debian's 2CylinderEngine.glb) and stands
// upright (the built-in pyramid's apex at the top).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <png.h>
#include <gfx/gfx.h>
#include <imgui.h>

#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "GpuTestSetup.h"
#include "Inspectors/Model3DEditor.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"

namespace
{
    namespace fs = std::filesystem;

    class ModelPreviewGpu : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            NorvaGpuTest::useBuildTree();
            std::string error;
            window = NorvaGpuTest::openRenderer("Model preview", 640, 480, error);
            if (!window)
                GTEST_SKIP() << error;
            folder = fs::temp_directory_path() / ("norva_model_preview_" + std::to_string(getpid()));
            fs::create_directories(folder / "Assets");
            fs::create_directories(folder / "Library");
            GX::Engine& engine = *GX::Engine::getSingleton();
            savedAssets = engine.assetsPath;
            savedLibrary = engine.libraryPath;
            engine.assetsPath = (folder / "Assets").string() + "/";
            engine.libraryPath = (folder / "Library").string() + "/";
            GX::Model3DEditor::lastPreviewSize = glm::vec2(0.0f);
        }
        void TearDown() override
        {
            GX::Renderer::setUICallback({});
            if (window)
            {
                GX::Asset::unloadAll();
                GX::Engine& engine = *GX::Engine::getSingleton();
                engine.assetsPath = savedAssets;
                engine.libraryPath = savedLibrary;
                NorvaGpuTest::closeRenderer(window);
            }
            std::error_code ec;
            fs::remove_all(folder, ec);
        }

        // The preview of the model drawn for a few frames in a window of the interface, read back (BGRA, row 0 at
        // the top of the shown image). Sets width and height.
        std::vector<std::uint8_t> previewImage(const std::string& model, int& width, int& height,
                                               std::string* firstTexture = nullptr)
        {
            GX::Model3DEditor editor;
            editor.init({model});
            EXPECT_FALSE(editor.previewEntries.empty()) << model;
            if (firstTexture)
                *firstTexture = firstTextureOf(editor.previewEntries);
            GX::Renderer::setUICallback([&] {
                ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
                ImGui::SetNextWindowSize(ImVec2(300.0f, 320.0f));
                ImGui::Begin("Preview", nullptr, ImGuiWindowFlags_NoDecoration);
                editor.onUpdatePreview();
                ImGui::End();
            });
            for (int frame = 0; frame < 3; ++frame)
                GX::Renderer::renderFrame();
            GX::RenderTexture& target = *editor.previewTarget;
            width = target.width;
            height = target.height;
            std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4, 0);
            const std::uint32_t ready = gfx::readTexture(target.colorHandle, pixels.data());
            for (int frame = 0; frame < 4 && GX::Renderer::stats.frameNumber < ready; ++frame)
                GX::Renderer::renderFrame();
            EXPECT_GE(GX::Renderer::stats.frameNumber, ready);
            GX::Renderer::setUICallback({});
            // The image flips the target's rows only where the layer's texture origin is the bottom-left corner.
            const gfx::Caps* caps = gfx::getCaps();
            if (caps && caps->originBottomLeft)
                for (int y = 0; y < height / 2; ++y)
                    std::swap_ranges(pixels.begin() + std::ptrdiff_t(y) * width * 4,
                                     pixels.begin() + std::ptrdiff_t(y + 1) * width * 4,
                                     pixels.begin() + std::ptrdiff_t(height - 1 - y) * width * 4);
            // Kept for looking at: $NORVA_SHOTS_DIR (else /tmp)/norva-model-preview/<model>.png.
            png_image picture{};
            picture.version = PNG_IMAGE_VERSION;
            picture.width = png_uint_32(width);
            picture.height = png_uint_32(height);
            picture.format = PNG_FORMAT_BGRA;
            const fs::path shots = fs::path(NorvaGpuTest::envOr("NORVA_SHOTS_DIR", "/tmp")) / "norva-model-preview";
            fs::create_directories(shots);
            const fs::path shot = shots / (model + ".png");
            fs::create_directories(shot.parent_path());
            if (!png_image_write_to_file(&picture, shot.string().c_str(), 0, pixels.data(), 0, nullptr))
                ADD_FAILURE() << "could not write " << shot << ": " << picture.message;
            return pixels;
        }
        // The texture in the first texture slot of the first material that holds one.
        static std::string firstTextureOf(const std::vector<GX::Model3DEditor::PreviewEntry>& entries)
        {
            for (const GX::Model3DEditor::PreviewEntry& entry : entries)
                for (GX::Material* material : entry.materials)
                    if (material)
                        for (const GX::Uniform& uniform : material->uniforms)
                            if (uniform.type == GX::Uniform::Sampler2D)
                            {
                                if (uniform.sampler2DValue.texture)
                                    return uniform.sampler2DValue.texture->getName();
                                break;
                            }
            return {};
        }
        static bool lit(const std::vector<std::uint8_t>& bgra, int width, int x, int y)
        {
            const std::uint8_t* p = &bgra[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            return p[0] > 12 || p[1] > 12 || p[2] > 12;
        }

        SDL_Window* window = nullptr;
        fs::path folder;
        std::string savedAssets;
        std::string savedLibrary;
    };
}

TEST_F(ModelPreviewGpu, TheEngineModelGivesModelPixels)
{
    const fs::path engineModel = "/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb";
    if (!fs::exists(engineModel))
        GTEST_SKIP() << "Assimp's test models are not installed";
    fs::copy_file(engineModel, folder / "Assets/2CylinderEngine.glb");
    int width = 0, height = 0;
    const std::vector<std::uint8_t> image = previewImage("2CylinderEngine.glb", width, height);
    ASSERT_GT(width, 0);
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            count += lit(image, width, x, y);
    EXPECT_GT(count, width * height / 50) << "model pixels over the black clear";
    EXPECT_LT(count, width * height) << "not a filled image";
}

TEST_F(ModelPreviewGpu, ThePyramidStandsWithItsApexAtTheTop)
{
    const fs::path pyramid = fs::path(GX::Engine::getSingleton()->builtinResourcesPath) / "Primitives/Pyramid.fbx";
    ASSERT_TRUE(fs::exists(pyramid));
    fs::copy_file(pyramid, folder / "Assets/Pyramid.fbx");
    int width = 0, height = 0;
    const std::vector<std::uint8_t> image = previewImage("Pyramid.fbx", width, height);
    ASSERT_GT(width, 0);
    // The lit span of each row, top to bottom.
    int top = -1, bottom = -1;
    std::vector<int> spans(std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
            spans[std::size_t(y)] += lit(image, width, x, y);
        if (spans[std::size_t(y)] > 0)
        {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    ASSERT_GE(top, 0) << "no pyramid pixels";
    ASSERT_GT(bottom - top, 10);
    const int rows = bottom - top;
    const int nearTop = spans[std::size_t(top + rows / 8)];
    const int nearBottom = spans[std::size_t(bottom - rows / 8)];
    EXPECT_LT(nearTop * 2, nearBottom) << "narrow at the top (" << nearTop << " pixels), wide at the base ("
                                       << nearBottom << ")";
}

// Models whose materials name an image, each copied with its files into a folder of its own: the material made
// on import holds the image in its first texture slot and the preview shows it (colours of the image, not the
// plain grey of an untextured surface). glTF with the image beside it, glTF binary and FBX with it inside, and
// a zipped Collada file with it inside the archive.
TEST_F(ModelPreviewGpu, TexturedModelsShowTheirImages)
{
    const fs::path models = "/usr/share/assimp/models";
    if (!fs::exists(models / "glTF2/BoxTextured-glTF/BoxTextured.gltf"))
        GTEST_SKIP() << "Assimp's test models are not installed";
    struct Case
    {
        std::vector<fs::path> files;  // the model first
        std::string texture;          // the texture the material holds, below the model's folder
        int coloured;                 // pixels of the image's colours at least, per 1000
    };
    const Case cases[] = {
        {{models / "glTF2/BoxTextured-glTF/BoxTextured.gltf", models / "glTF2/BoxTextured-glTF/BoxTextured0.bin",
          models / "glTF2/BoxTextured-glTF/CesiumLogoFlat.png"},
         "CesiumLogoFlat.png", 100},
        {{models / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"}, "Textures/embedded_", 100},
        {{models / "FBX/embedded_ascii/box.FBX"}, "Textures/embedded_", 100},
        // Only the eyes are textured (brown): a few pixels of the whole figure.
        {{models / "Collada/human.zae"}, "Textures/embedded_", 0},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        const std::string folderName = "Model" + std::to_string(++index) + "/";
        fs::create_directories(folder / "Assets" / folderName);
        for (const fs::path& file : c.files)
            fs::copy_file(file, folder / "Assets" / folderName / file.filename());
        const std::string model = folderName + c.files.front().filename().string();
        std::string held;
        int width = 0, height = 0;
        const std::vector<std::uint8_t> image = previewImage(model, width, height, &held);
        ASSERT_GT(width, 0) << model;
        EXPECT_EQ(held.rfind(folderName + c.texture, 0), 0u) << model << " holds \"" << held << "\"";
        int coloured = 0;
        for (std::size_t i = 0; i + 3 < image.size(); i += 4)
        {
            const int b = image[i], g = image[i + 1], r = image[i + 2];
            coloured += std::max({r, g, b}) - std::min({r, g, b}) > 40;
        }
        EXPECT_GT(coloured, width * height * c.coloured / 1000) << model << ": the image's colours";
    }
}
