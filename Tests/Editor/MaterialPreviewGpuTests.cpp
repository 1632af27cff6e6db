// The material preview on llvmpipe, read back from its target: a forward
// material is a disc in the middle of a transparent clear, a texture dropped
// on the albedo sampler shows on the sphere, and a deferred material comes
// out of the preview's own G-buffer, light and combine passes lit.
// NORVA_TEST_SCREENSHOT_DIR keeps the pictures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <imgui.h>
#include <png.h>
#include <unistd.h>

#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "GpuTestSetup.h"
#include "Inspectors/MaterialEditor.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"

namespace fs = std::filesystem;

namespace
{
    // With `textured` at its default 0 the fragment shader returns the tint, green 0 1 0; above
    // 0.5 it samples the albedo map. Alpha is written as 1 either way, so a covered pixel reads
    // 255 there and the transparent clear reads 0, which is how the tests tell sphere from
    // background.
    const char* const unlitShader = R"(name "Test/Unlit"
render_mode forward

params
{
    color Tint tint 0 1 0 1
    sampler2D Albedo albedoMap 0
    float Textured textured 0
}

pass
{
    tags
    {
        backface_culling off
    }

    varying
    {
        vec3 a_position  : POSITION;
        vec3 a_normal    : NORMAL;
        vec2 a_texcoord0 : TEXCOORD0;
        vec2 v_texcoord0 : TEXCOORD0 = vec2(0.0, 0.0);
    }

    vertex
    {
        $input a_position, a_normal, a_texcoord0
        $output v_texcoord0
        #include "common.sh"

        void main()
        {
            gl_Position = mul(u_viewProj, mul(u_model[0], vec4(a_position, 1.0)));
            v_texcoord0 = a_texcoord0;
        }
    }

    fragment
    {
        $input v_texcoord0
        #include "common.sh"

        uniform vec4 tint;
        uniform vec4 textured;
        uniform sampler2D albedoMap;

        void main()
        {
            vec4 colour = textured.x > 0.5 ? texture2D(albedoMap, v_texcoord0) : tint;
            gl_FragColor = vec4(colour.rgb, 1.0);
        }
    }
}
)";

    const char* const cesiumLogo = "/usr/share/assimp/models/glTF2/BoxTextured-glTF/CesiumLogoFlat.png";

    // One read-back image, four bytes a pixel in the order blue, green, red, alpha, rows packed
    // without padding.
    struct Picture
    {
        int width = 0, height = 0;
        std::vector<std::uint8_t> bgra;
        // Byte offset of a pixel: in a 280 wide picture (1, 2) is (2 * 280 + 1) * 4 = 2244. x and
        // y must lie inside the picture.
        const std::uint8_t* at(int x, int y) const { return &bgra[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4]; }
    };

    void savePng(const Picture& picture, const std::string& name)
    {
        const char* dir = std::getenv("NORVA_TEST_SCREENSHOT_DIR");
        if (!dir)
            return;
        std::vector<std::uint8_t> rgba(picture.bgra.size());
        // Swaps blue and red on the way, as PNG_FORMAT_RGBA below expects red first: the bytes 0
        // 255 10 255 become 10 255 0 255.
        for (std::size_t i = 0; i < rgba.size(); i += 4)
        {
            rgba[i] = picture.bgra[i + 2];
            rgba[i + 1] = picture.bgra[i + 1];
            rgba[i + 2] = picture.bgra[i];
            rgba[i + 3] = picture.bgra[i + 3];
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = std::uint32_t(picture.width);
        image.height = std::uint32_t(picture.height);
        image.format = PNG_FORMAT_RGBA;
        // The two zeros ask for no conversion to 8 bits and for the default row stride, width
        // times four bytes, which matches the packed rows.
        png_image_write_to_file(&image, (std::string(dir) + "/" + name + ".png").c_str(), 0, rgba.data(), 0, nullptr);
    }

    class MaterialPreviewGpu : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            NorvaGpuTest::useBuildTree();
            std::string error;
            sdl = NorvaGpuTest::openRenderer("Material preview", 640, 480, error);
            if (!sdl)
                GTEST_SKIP() << error;
            // The process id keeps two runs at the same time in separate folders; a leftover of an
            // earlier process with the same id is removed next.
            folder = fs::temp_directory_path() / ("norva_material_preview_" + std::to_string(getpid()));
            fs::remove_all(folder);
            fs::create_directories(folder / "Shaders");
            // The temporary stream closes at the end of the statement, so the shader text is on
            // disk before a test loads it.
            std::ofstream(folder / "Shaders/Unlit.shader") << unlitShader;
            fs::create_directories(folder / "Library");
            // The engine is one object for the whole test program, so its paths are kept here and
            // put back in TearDown.
            savedAssets = GX::Engine::getSingleton()->assetsPath;
            savedLibrary = GX::Engine::getSingleton()->libraryPath;
            GX::Engine::getSingleton()->assetsPath = folder.string() + "/";
            // The sphere's mesh cache goes there.
            GX::Engine::getSingleton()->libraryPath = (folder / "Library").string() + "/";
        }

        void TearDown() override
        {
            // GoogleTest runs TearDown after a skip in SetUp too; without a window nothing below
            // was set up.
            if (!sdl)
                return;
            // The callback draws through `editor`, so it goes before the editor does; the renderer
            // is closed after both editor and assets because they hold its resources.
            GX::Renderer::setUICallback({});
            editor.reset();
            // The sphere's buffers go with this renderer.
            GX::Asset::unloadAll();
            GX::Engine::getSingleton()->assetsPath = savedAssets;
            GX::Engine::getSingleton()->libraryPath = savedLibrary;
            NorvaGpuTest::closeRenderer(sdl);
            fs::remove_all(folder);
        }

        GX::Material* material(const std::string& name, GX::Shader* shader)
        {
            GX::Material* m = GX::Material::create(assets(), name);
            m->setShader(shader);
            m->load();
            return m;
        }
        std::string assets() const { return folder.string() + "/"; }

        // Shows the material's inspector with its preview for a few frames and reads the target back.
        Picture render(GX::Material* m)
        {
            // A member, not a local: the callback uses it in later frames and the deferred test
            // looks at its G-buffer after render() returns.
            editor = std::make_unique<GX::MaterialEditor>();
            editor->init(m, true);
            GX::Renderer::setUICallback([this] {
                // The window covers the whole 640 by 480 display, so the panel's width, and with
                // it the target's size, is the same in each run.
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(640, 480));
                ImGui::Begin("Inspector", nullptr, ImGuiWindowFlags_NoDecoration);
                editor->update();
                ImGui::End();
            });
            for (int i = 0; i < 3; ++i)
                GX::Renderer::renderFrame();
            Picture picture;
            picture.width = editor->previewTarget->width;
            picture.height = editor->previewTarget->height;
            picture.bgra.assign(std::size_t(picture.width * picture.height * 4), 0);
            // readTexture just queues the copy and returns the frame number at which the bytes are
            // there. Until then picture.bgra must not be resized or freed, which is why the frames
            // below run before the return.
            const std::uint32_t ready = gfx::readTexture(editor->previewTarget->colorHandle, picture.bgra.data());
            // At most four more frames, so a read-back that doesn't arrive fails the check below
            // instead of hanging the test.
            for (int i = 0; i < 4 && GX::Renderer::stats.frameNumber < ready; ++i)
                GX::Renderer::renderFrame();
            EXPECT_GE(GX::Renderer::stats.frameNumber, ready);
            return picture;
        }

        SDL_Window* sdl = nullptr;
        fs::path folder;
        std::string savedAssets, savedLibrary;
        std::unique_ptr<GX::MaterialEditor> editor;
    };
}

TEST_F(MaterialPreviewGpu, AForwardMaterialIsADiscInTheMiddleOfATransparentClear)
{
    GX::Shader* shader = GX::Shader::load(assets(), "Shaders/Unlit.shader");
    ASSERT_NE(shader, nullptr);
    const Picture picture = render(material("Green.material", shader));
    savePng(picture, "material-preview-forward");
    ASSERT_EQ(picture.width, 280);
    ASSERT_EQ(picture.height, 280);
    const int c = picture.width / 2;
    const std::uint8_t* centre = picture.at(c, c);
    EXPECT_EQ(centre[1], 255) << "green";
    EXPECT_EQ(centre[2], 0);
    EXPECT_EQ(centre[3], 255);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{1, 1}, {278, 1}, {1, 278}, {278, 278}})
        EXPECT_EQ(picture.at(x, y)[3], 0) << x << "," << y << ": the clear";
    // A disc about the centre: the green run across the middle row is as wide as the one down the middle column.
    int across = 0, down = 0;
    for (int i = 0; i < picture.width; ++i)
    {
        // Each comparison adds 0 or 1. Fully green and opaque pixels count, so a blended rim would
        // be left out of both runs alike.
        across += picture.at(i, c)[1] == 255 && picture.at(i, c)[3] == 255;
        down += picture.at(c, i)[1] == 255 && picture.at(c, i)[3] == 255;
    }
    EXPECT_GT(across, 20);
    EXPECT_NEAR(across, down, 3);
    int left = 0;
    // Walks inwards from both edges to the first pixel that isn't clear. For a centred disc the
    // two add up to width - 1: 40 on the left pairs with 239 on the right, 279 in all.
    while (left < c && picture.at(left, c)[3] == 0)
        ++left;
    int right = picture.width - 1;
    while (right > c && picture.at(right, c)[3] == 0)
        --right;
    EXPECT_NEAR(left + right, picture.width - 1, 4) << "centred";
}

TEST_F(MaterialPreviewGpu, ATextureOnTheAlbedoSamplerShowsOnTheSphere)
{
    if (!fs::exists(cesiumLogo))
        GTEST_SKIP() << "needs Debian's assimp-testmodels";
    fs::copy_file(cesiumLogo, folder / "CesiumLogoFlat.png");
    GX::Shader* shader = GX::Shader::load(assets(), "Shaders/Unlit.shader");
    ASSERT_NE(shader, nullptr);
    GX::Material* m = material("Logo.material", shader);
    GX::Texture* logo = GX::Texture::load(assets(), "CesiumLogoFlat.png", true, GX::Texture::CompressionNone);
    ASSERT_NE(logo, nullptr);
    GX::Sampler2D sampler;
    sampler.texture = logo;
    m->setUniformSampler2D("albedoMap", sampler);
    m->setUniformFloat("textured", 1.0f);
    const Picture picture = render(m);
    savePng(picture, "material-preview-texture");
    // The logo's colours over the sphere: more than a handful of distinct opaque colours, none the plain tint.
    std::vector<std::uint32_t> colours;
    int tinted = 0;
    // A grid of 20 by 20 samples, 100 to 176 on both axes, around the middle pixel 140 of a 280
    // wide target.
    for (int y = 100; y < 180; y += 4)
        for (int x = 100; x < 180; x += 4)
        {
            const std::uint8_t* p = picture.at(x, y);
            if (p[3] != 255)
                continue;
            tinted += p[0] == 0 && p[1] == 255 && p[2] == 0;
            // Packs the three colour bytes into one number to compare colours at once: blue 1,
            // green 2, red 3 give 1 + 512 + 196608 = 197121.
            const std::uint32_t key = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
            if (std::find(colours.begin(), colours.end(), key) == colours.end())
                colours.push_back(key);
        }
    EXPECT_GT(colours.size(), 8u);
    EXPECT_EQ(tinted, 0);
}

TEST_F(MaterialPreviewGpu, ADeferredMaterialIsLitThroughThePreviewsOwnPasses)
{
    GX::Shader* shader = GX::Shader::load(GX::Engine::getSingleton()->builtinResourcesPath, GX::Material::standardShaderName);
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->renderMode, GX::RenderPath::Deferred);
    GX::Material* m = material("White.material", shader);
    m->setUniformColor("vColor", GX::Color(1, 1, 1, 1));
    const Picture picture = render(m);
    savePng(picture, "material-preview-deferred");
    ASSERT_TRUE(gfx::isValid(editor->gbufferFrameBuffer));
    EXPECT_EQ(picture.at(1, 1)[3], 0) << "the corner keeps the clear";
    const int c = picture.width / 2;
    int lit = 0;
    // Thirteen samples across the middle row, from 110 to 170 for a 280 wide target; at least
    // seven must be covered and brighter than 40 in blue or green.
    for (int x = c - 30; x <= c + 30; x += 5)
        lit += picture.at(x, c)[3] > 0 && (picture.at(x, c)[0] > 40 || picture.at(x, c)[1] > 40);
    EXPECT_GT(lit, 6) << "the sphere comes out of the combine pass";
}
