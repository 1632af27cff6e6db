// The terrain inspector's layers on llvmpipe, through the Editor's frame: two of
// Debian's ground photographs as texture layers 0 and 1, a stroke of layer 1
// over the main scene view shows the second where it went and the first
// elsewhere (told apart by the two images' own colour statistics); box.obj as a
// tree and a detail-mesh layer gives layer buttons that show the model.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <gfx/gfx.h>
#include <glm/gtc/quaternion.hpp>
#include <imgui.h>

#include "Assets/Asset.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Core/InputManager.h"
#include "Core/ProjectSettings.h"
#include "GpuTestSetup.h"
#include "Inspectors/TerrainEditor.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"
#include "ScratchProject.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "Terrain/Terrain.h"
#include "TerrainStrokeInput.h"
#include "Widgets/UiReport.h"
#include "Widgets/Undo.h"
#include "Windows/SceneWindow.h"

using GX::Renderer;

namespace
{
    namespace fs = std::filesystem;
    using Mode = GX::TerrainEditor::EditMode;
    constexpr int kWidth = 640, kHeight = 480;
    const std::string kModels = "/usr/share/assimp/models/";
    const std::string kBrown = kModels + "IRRMesh/brownground_1-1.jpg";
    const std::string kCracked = kModels + "IRRMesh/crackedground_1-6.jpg";
    const std::string kBox = kModels + "OBJ/box.obj";

    // Mean and per-channel standard deviation of an image file's red, green and blue.
    struct ColorStats
    {
        glm::vec3 mean = glm::vec3(-1.0f);
        glm::vec3 deviation = glm::vec3(0.0f);
    };
    ColorStats statsOf(const std::string& path)
    {
        ColorStats stats;
        FIBITMAP* image = FreeImage_Load(FreeImage_GetFileType(path.c_str()), path.c_str());
        if (!image)
            return stats;
        FIBITMAP* rgb = FreeImage_ConvertTo24Bits(image);
        FreeImage_Unload(image);
        glm::dvec3 sum(0.0), squares(0.0);
        const unsigned w = FreeImage_GetWidth(rgb), h = FreeImage_GetHeight(rgb);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
            {
                RGBQUAD c{};
                FreeImage_GetPixelColor(rgb, x, y, &c);
                const glm::dvec3 v(c.rgbRed, c.rgbGreen, c.rgbBlue);
                sum += v;
                squares += v * v;
            }
        FreeImage_Unload(rgb);
        const double n = double(w) * double(h);
        stats.mean = glm::vec3(sum / n);
        stats.deviation = glm::vec3(glm::sqrt(glm::max(squares / n - (sum / n) * (sum / n), glm::dvec3(0.0))));
        return stats;
    }

    std::string text(const glm::vec3& c)
    {
        return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
    }

    void savePng(const std::vector<std::uint8_t>& bgra, int width, int height, bool topFirst, const std::string& name)
    {
        const std::string png = GX::IO::getExecutableDir() + name;
        FIBITMAP* image = FreeImage_ConvertFromRawBits(const_cast<std::uint8_t*>(bgra.data()), width, height,
                                                       width * 4, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                                       FI_RGBA_BLUE_MASK, topFirst);
        FreeImage_Save(FIF_PNG, image, png.c_str(), PNG_DEFAULT);
        FreeImage_Unload(image);
    }

    class TerrainLayerGpu : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            savedSettings = GX::ProjectSettings::global();
            std::string error;
            sdl = NorvaGpuTest::openPlainRenderer("Terrain layers", kWidth, kHeight, error);
            if (!sdl)
                GTEST_SKIP() << error;
            GX::Engine& engine = *GX::Engine::getSingleton();
            project.emplace(fs::temp_directory_path() / ("norva-terrain-layers-" + std::to_string(getpid())),
                            engine.builtinResourcesPath);
            engine.isRuntime = false;
            GX::Undo::clearUndo();
            GX::TerrainEditor::editMode = 0;
            window.emplace();
            window->settings->filePath = (project->root / "Editor.settings").string();
            GX::MainWindow::layoutFilePath = (project->root / "imgui.ini").string();
            window->hooks.reloadAssetFiles = [] {};
            view = window->sceneView.get();
            view->init();
            view->showGrid = false;
            // The view's image fills its window below the title strip, at the window's origin.
            view->windowPos = glm::vec2(0.0f);
            view->windowSize = glm::vec2(view->camera->getTargetSize()) + glm::vec2(0.0f, view->headerHeight);
            view->hovered = true;
        }

        void TearDown() override
        {
            Renderer::setUICallback({});
            GX::UiReport::setFile("");
            GX::InputManager::reset();
            editor.reset();
            GX::TerrainEditor::editMode = 0;
            window.reset();
            GX::Undo::clearUndo();
            GX::Engine::getSingleton()->clear();
            GX::Asset::unloadAll();
            GX::MainWindow::layoutFilePath.clear();
            project.reset();
            if (sdl)
                NorvaGpuTest::closeRenderer(sdl);
            GX::Engine::getSingleton()->isRuntime = true;
            GX::ProjectSettings::global() = savedSettings;
        }

        void copyIn(const std::string& from, const std::string& to)
        {
            fs::create_directories(fs::path(project->assetsFolder + to).parent_path());
            fs::copy_file(from, project->assetsFolder + to, fs::copy_options::overwrite_existing);
        }

        // A 64-sample terrain over 64 units at the origin under a sun, seen straight from above by the scene view,
        // and its inspector drawn each frame in a panel beside it.
        GX::Terrain* inspectedTerrain()
        {
            GX::Engine* engine = GX::Engine::getSingleton();
            GX::GameObject* ground = engine->createGameObject();
            ground->setName("Ground");
            auto* terrain = new GX::Terrain();
            ground->addComponent(terrain);
            terrain->setWorldSize(64);
            terrain->setSize(64);
            GX::GameObject* sun = engine->createGameObject();
            auto* light = new GX::Light();
            sun->addComponent(light);
            light->setType(2);
            light->intensity = 1.0f;
            sun->getTransform()->setRotation(glm::quatLookAtLH(glm::vec3(0, -1, 0), glm::vec3(0, 0, 1)));
            Renderer::ambient.color = glm::vec4(0.2f, 0.2f, 0.2f, 1.0f);
            GX::Transform* eye = view->cameraObject->getTransform();
            eye->setPosition(glm::vec3(0.0f, 40.0f, 0.0f));
            eye->setRotation(glm::quatLookAtLH(glm::vec3(0, -1, 0), glm::vec3(0, 0, 1)));

            editor = std::make_unique<GX::TerrainEditor>();
            editor->init({terrain});
            Renderer::setUICallback([this] {
                ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
                ImGui::SetNextWindowSize(ImVec2(420.0f, float(kHeight)));
                ImGui::Begin("Inspector", nullptr, ImGuiWindowFlags_NoDecoration);
                editor->update();
                ImGui::End();
            });
            return terrain;
        }

        glm::vec2 pixelOver(float x, float z) const { return TerrainStrokeInput::pixelOver(*view, x, z); }
        // One frame with the pointer there and the left button's state of this frame.
        void input(glm::vec2 mouse, bool down, bool held, bool up)
        {
            TerrainStrokeInput::leftButtonFrame(mouse, down, held, up, [] { Renderer::renderFrame(); });
        }

        // The scene view's image read back, rows top first; saved as a PNG to look at.
        std::vector<std::uint8_t> sceneImage(const std::string& name)
        {
            GX::RenderTexture& target = *view->renderTexture;
            std::vector<std::uint8_t> pixels(std::size_t(target.width) * std::size_t(target.height) * 4, 0);
            for (int frame = 0; frame < 3; ++frame)
                Renderer::renderFrame();
            const std::uint32_t ready = gfx::readTexture(target.colorHandle, pixels.data());
            EXPECT_NE(ready, 0u);
            for (int frame = 0; frame < 4 && Renderer::stats.frameNumber < ready; ++frame)
                Renderer::renderFrame();
            EXPECT_GE(Renderer::stats.frameNumber, ready) << "the read-back arrived";
            flipToTopFirst(pixels, target.width, target.height, true);
            savePng(pixels, target.width, target.height, true, name);
            return pixels;
        }
        // Rows in a target are stored bottom first where the back end's origin is the bottom-left corner
        // (for an editor camera's picture, as the scene view's image shows it).
        static void flipToTopFirst(std::vector<std::uint8_t>& bgra, int width, int height, bool editorCamera)
        {
            glm::vec2 uv0, uv1;
            GX::SceneWindow::pictureUvs(editorCamera, uv0, uv1);
            if (uv0.y < uv1.y)
                return;
            for (int y = 0; y < height / 2; ++y)
                std::swap_ranges(bgra.begin() + std::ptrdiff_t(y) * width * 4,
                                 bgra.begin() + std::ptrdiff_t(y + 1) * width * 4,
                                 bgra.begin() + std::ptrdiff_t(height - 1 - y) * width * 4);
        }

        // The window's picture after the next frame (interface included), BGRA rows top first; saved as a PNG.
        std::vector<std::uint8_t> windowImage(const std::string& name)
        {
            const std::string shot = GX::IO::getExecutableDir() + name;
            std::error_code ec;
            fs::remove(shot, ec);
            Renderer::renderFrame();
            gfx::requestScreenShot(gfx::FrameBufferHandle{}, shot.c_str());
            Renderer::renderFrame();
            std::vector<std::uint8_t> pixels;
            FIBITMAP* image = FreeImage_Load(FIF_PNG, shot.c_str(), PNG_DEFAULT);
            EXPECT_NE(image, nullptr) << shot;
            if (!image)
                return pixels;
            const int w = int(FreeImage_GetWidth(image)), h = int(FreeImage_GetHeight(image));
            pixels.assign(std::size_t(w) * std::size_t(h) * 4, 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    RGBQUAD c{};
                    FreeImage_GetPixelColor(image, unsigned(x), unsigned(h - 1 - y), &c);  // its rows bottom first
                    std::uint8_t* p = &pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
                    p[0] = c.rgbBlue;
                    p[1] = c.rgbGreen;
                    p[2] = c.rgbRed;
                    p[3] = 255;
                }
            FreeImage_Unload(image);
            if (w != kWidth || h != kHeight)
                pixels.clear();
            return pixels;
        }

        // Mean red, green and blue of the 7 x 7 pixels where the scene view sees the ground point.
        glm::vec3 groundColor(const std::vector<std::uint8_t>& bgra, float x, float z) const
        {
            const glm::ivec2 size = view->camera->getTargetSize();
            const glm::vec3 screen = view->camera->worldToScreenPoint(glm::vec3(x, 0.0f, z));
            glm::vec3 total(0.0f);
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                {
                    const int px = std::clamp(int(screen.x) + dx, 0, size.x - 1);
                    const int py = std::clamp(int(screen.y) + dy, 0, size.y - 1);
                    const std::uint8_t* p = &bgra[(std::size_t(py) * std::size_t(size.x) + std::size_t(px)) * 4];
                    total += glm::vec3(p[2], p[1], p[0]);
                }
            return total / 49.0f;
        }

        // Mean red, green and blue of the pixels that see the ground rectangle x0..x1 by z0..z1 (x, y, z, w).
        glm::vec3 groundMean(const std::vector<std::uint8_t>& bgra, const glm::vec4& area) const
        {
            const glm::ivec2 size = view->camera->getTargetSize();
            const glm::vec3 a = view->camera->worldToScreenPoint(glm::vec3(area.x, 0.0f, area.z));
            const glm::vec3 b = view->camera->worldToScreenPoint(glm::vec3(area.y, 0.0f, area.w));
            const int x0 = std::clamp(int(std::min(a.x, b.x)), 0, size.x - 1);
            const int x1 = std::clamp(int(std::max(a.x, b.x)), 0, size.x - 1);
            const int y0 = std::clamp(int(std::min(a.y, b.y)), 0, size.y - 1);
            const int y1 = std::clamp(int(std::max(a.y, b.y)), 0, size.y - 1);
            glm::dvec3 total(0.0);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                {
                    const std::uint8_t* p = &bgra[(std::size_t(y) * std::size_t(size.x) + std::size_t(x)) * 4];
                    total += glm::dvec3(p[2], p[1], p[0]);
                }
            return glm::vec3(total / double((x1 - x0 + 1) * (y1 - y0 + 1)));
        }

        // The rectangle (x, y, w, h in window pixels) of an item the interface report marked in the last frame.
        std::optional<glm::vec4> markedItem(const std::string& report, const std::string& name) const
        {
            std::ifstream in(report);
            std::string line;
            const std::string wanted = "item \"" + name + "\" ";
            while (std::getline(in, line))
                if (line.rfind(wanted, 0) == 0)
                {
                    std::istringstream rest(line.substr(wanted.size()));
                    glm::vec4 r(0.0f);
                    rest >> r.x >> r.y >> r.z >> r.w;
                    return r;
                }
            return std::nullopt;
        }

        GX::ProjectSettings savedSettings;
        SDL_Window* sdl = nullptr;
        std::optional<TestSupport::ScratchProject> project;
        std::optional<GX::MainWindow> window;
        GX::SceneWindow* view = nullptr;
        std::unique_ptr<GX::TerrainEditor> editor;
    };
}

TEST_F(TerrainLayerGpu, AStrokeOfTheSecondLayerShowsCrackedGroundWhereItWentAndBrownElsewhere)
{
    if (!fs::exists(kBrown) || !fs::exists(kCracked))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    copyIn(kBrown, "Textures/brownground_1-1.jpg");
    copyIn(kCracked, "Textures/crackedground_1-6.jpg");
    GX::Terrain* terrain = inspectedTerrain();
    editor->addTerrainTexture();
    editor->addTerrainTexture();
    editor->setTerrainTexturePath(0, false, "Textures/brownground_1-1.jpg");
    editor->setTerrainTexturePath(1, false, "Textures/crackedground_1-6.jpg");
    ASSERT_EQ(terrain->getTextureLayers().size(), 2u);
    ASSERT_NE(terrain->getTextureLayers()[1].diffuse, nullptr);
    for (GX::Terrain::TextureLayer& layer : terrain->getTextureLayers())
        layer.worldSize = 8.0f;
    const std::vector<std::uint8_t> before = sceneImage("TerrainLayersBefore.png");

    // A stroke of layer 1 along z = 8 from x = -20 to x = 4 (off the centre, so that a mirrored or swapped
    // placement shows), with a brush of radius 6 at full strength.
    GX::TerrainEditor::editMode = int(Mode::PaintTextures);
    editor->selectedTexture = 1;
    editor->brushSize = 6.0f;
    editor->brushStrength = 20.0f;
    input(pixelOver(-20.0f, 8.0f), true, true, false);
    for (float x = -16.0f; x <= 4.0f; x += 4.0f)
        input(pixelOver(x, 8.0f), false, true, false);
    input(pixelOver(4.0f, 8.0f), false, false, true);
    ASSERT_FALSE(GX::Undo::records.empty());
    EXPECT_EQ(GX::Undo::records.back()->name, "Paint terrain texture");
    // No brush drawn over the picture.
    GX::TerrainEditor::editMode = int(Mode::None);
    const std::vector<std::uint8_t> after = sceneImage("TerrainLayersStroke.png");

    // How the second photograph differs from the first on average, channel by channel.
    const ColorStats brown = statsOf(kBrown), cracked = statsOf(kCracked);
    ASSERT_GE(brown.mean.r, 0.0f);
    ASSERT_GE(cracked.mean.r, 0.0f);
    const glm::vec3 textureStep = cracked.mean - brown.mean;
    SCOPED_TRACE("photographs: brown " + text(brown.mean) + ", cracked " + text(cracked.mean));

    // Over the stroke's core (three tiles of the layers' textures long) the picture changed the way the
    // photographs differ: the same way in every channel that differs by more than the photographs' own
    // spread allows to be chance, and in the same direction overall.
    const glm::vec4 core(-16.0f, 0.0f, 7.5f, 8.5f);
    const glm::vec3 coreBefore = groundMean(before, core), coreAfter = groundMean(after, core);
    const glm::vec3 shownStep = coreAfter - coreBefore;
    SCOPED_TRACE("stroke before " + text(coreBefore) + ", after " + text(coreAfter));
    EXPECT_GT(coreBefore.r + coreBefore.g + coreBefore.b, 60.0f) << "the ground is drawn and lit";
    EXPECT_GT(glm::dot(glm::normalize(shownStep), glm::normalize(textureStep)), 0.9f);
    const glm::vec3 spread = (brown.deviation + cracked.deviation) / 2.0f;
    for (int c = 0; c < 3; ++c)
        if (std::fabs(textureStep[c]) > spread[c] / 4.0f)
            EXPECT_EQ(shownStep[c] > 0.0f, textureStep[c] > 0.0f) << "channel " << c;
    // Away from it the same area of ground is as it was: still the first layer.
    for (const glm::vec4& bare : {glm::vec4(-16.0f, 0.0f, -8.5f, -7.5f), glm::vec4(8.0f, 24.0f, 7.5f, 8.5f)})
        EXPECT_LT(glm::length(groundMean(after, bare) - groundMean(before, bare)), 1.0f)
            << bare.x << ".." << bare.y << " x " << bare.z << ".." << bare.w;

    // Spot by spot: changed along the stroke, untouched elsewhere (on the stroke's row past its end, and
    // where a mirrored stroke would lie).
    struct Spot
    {
        float x, z;
        bool painted;
    };
    const Spot spots[] = {{-18.0f, 8.0f, true},  {-8.0f, 8.5f, true},   {2.0f, 7.5f, true},    {16.0f, 8.0f, false},
                          {18.0f, -8.0f, false}, {-8.0f, -8.0f, false}, {0.0f, -20.0f, false}, {-20.0f, 24.0f, false}};
    for (const Spot& s : spots)
    {
        const glm::vec3 was = groundColor(before, s.x, s.z), is = groundColor(after, s.x, s.z);
        SCOPED_TRACE("at (" + std::to_string(s.x) + ", " + std::to_string(s.z) + "): before " + text(was) +
                     ", after " + text(is));
        if (s.painted)
            EXPECT_GT(glm::length(is - was), 2.0f);
        else
            EXPECT_LT(glm::length(is - was), 1.0f);
    }

    // Undo through the main window: the picture is the one before the stroke again.
    window->onUndo();
    EXPECT_EQ(GX::TerrainEditor::editMode, int(Mode::PaintTextures)) << "undo selects the stroke's tool";
    GX::TerrainEditor::editMode = int(Mode::None);
    const std::vector<std::uint8_t> undone = sceneImage("TerrainLayersUndone.png");
    EXPECT_LT(glm::length(groundMean(undone, core) - coreBefore), 1.0f);
    for (const Spot& s : spots)
        EXPECT_LT(glm::length(groundColor(undone, s.x, s.z) - groundColor(before, s.x, s.z)), 1.0f)
            << s.x << " " << s.z;
}

TEST_F(TerrainLayerGpu, TreeAndDetailLayerButtonsShowTheBoxUpright)
{
    if (!fs::exists(kBox))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    copyIn(kBox, "Models/box.obj");
    GX::Terrain* terrain = inspectedTerrain();
    editor->addTerrainTree();
    editor->addTerrainTree();
    editor->addTerrainMesh();
    editor->addTerrainMesh();
    // Layer 0 of each kind gets the model, as a drop on its section does; layer 1 keeps none.
    terrain->getTreeLayers()[0]->setMeshPath("Models/box.obj");
    terrain->getDetailMeshLayers()[0]->setMeshPath("Models/box.obj");
    ASSERT_FALSE(terrain->getTreeLayers()[0]->modelMeshes.empty()) << "box.obj imported";

    const std::string report = (project->root / "ui.report").string();
    GX::UiReport::setFile(report);
    struct Case
    {
        Mode mode;
        const char* name;
        gfx::TextureHandle preview;
        int side;
    };
    const Case cases[] = {
        {Mode::PaintTrees, "trees", terrain->getTreeLayers()[0]->previewTexture, GX::TerrainTreeData::previewSize},
        {Mode::PaintDetailMeshes, "detail meshes", terrain->getDetailMeshLayers()[0]->previewTexture,
         GX::TerrainDetailMeshData::previewSize}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(gfx::isValid(c.preview));
        // The preview read back, rows top first: where the model covers it.
        std::vector<std::uint8_t> preview(std::size_t(c.side) * std::size_t(c.side) * 4, 0);
        const std::uint32_t ready = gfx::readTexture(c.preview, preview.data());
        for (int frame = 0; frame < 4 && Renderer::stats.frameNumber < ready; ++frame)
            Renderer::renderFrame();
        ASSERT_GE(Renderer::stats.frameNumber, ready);
        const gfx::Caps* caps = gfx::getCaps();
        if (caps && caps->originBottomLeft)
            for (int y = 0; y < c.side / 2; ++y)
                std::swap_ranges(preview.begin() + std::ptrdiff_t(y) * c.side * 4,
                                 preview.begin() + std::ptrdiff_t(y + 1) * c.side * 4,
                                 preview.begin() + std::ptrdiff_t(c.side - 1 - y) * c.side * 4);
        auto covered = [&](int x, int y) {
            return preview[(std::size_t(y) * std::size_t(c.side) + std::size_t(x)) * 4 + 3] > 0;
        };
        if (c.mode == Mode::PaintTrees)
        {
            // A tree stands on the bottom edge of its preview, which is as high as the model is wide: of the
            // unit box centred on its origin the upper half shows, over the lower half of the image.
            int upper = 0, lower = 0;
            for (int y = 0; y < c.side; ++y)
                for (int x = 0; x < c.side; ++x)
                    (y < c.side / 2 ? upper : lower) += covered(x, y) ? 1 : 0;
            EXPECT_GT(lower, c.side * c.side / 2 * 9 / 10);
            EXPECT_LT(upper, c.side * c.side / 2 / 10);
        }

        GX::TerrainEditor::editMode = int(c.mode);
        editor->selectedTree = editor->selectedDetailMesh = 1;  // the model's button in the plain button colour
        Renderer::renderFrame();
        GX::UiReport::endFrame(0, 0);
        const std::optional<glm::vec4> model = markedItem(report, "Terrain/Layer 0");
        const std::optional<glm::vec4> empty = markedItem(report, "Terrain/Layer 1");
        ASSERT_TRUE(model.has_value());
        ASSERT_TRUE(empty.has_value());
        const std::vector<std::uint8_t> pixels = windowImage(std::string("TerrainLayerButtons-") + c.name + ".png");
        ASSERT_EQ(pixels.size(), std::size_t(kWidth) * kHeight * 4);
        auto at = [&](int x, int y) {
            const std::uint8_t* p = &pixels[(std::size_t(y) * kWidth + std::size_t(x)) * 4];
            return glm::ivec3(p[2], p[1], p[0]);
        };
        // Inside a button's frame padding the image: a pixel shows the model where it differs from the
        // button's own colour (which shows in the padding, left of the image). Counts the pixels that do, and
        // those that agree with the upright preview at that place.
        const int pad = int(ImGui::GetStyle().FramePadding.x);
        struct Count
        {
            int area = 0, shown = 0, agreeing = 0;
        };
        auto count = [&](const glm::vec4& r) {
            Count n;
            const glm::ivec3 frame = at(int(r.x) + std::max(pad / 2, 1), int(r.y + r.w / 2.0f));
            const float x0 = r.x + float(pad), y0 = r.y + float(pad), side = r.z - 2.0f * float(pad);
            for (int y = int(y0) + 1; y < int(y0 + side) - 1; ++y)
                for (int x = int(x0) + 1; x < int(x0 + side) - 1; ++x)
                {
                    const glm::ivec3 d = glm::abs(at(x, y) - frame);
                    const bool shows = d.r + d.g + d.b > 24;
                    const int px = std::clamp(int((float(x) + 0.5f - x0) / side * float(c.side)), 0, c.side - 1);
                    const int py = std::clamp(int((float(y) + 0.5f - y0) / side * float(c.side)), 0, c.side - 1);
                    ++n.area;
                    n.shown += shows ? 1 : 0;
                    n.agreeing += shows == covered(px, py) ? 1 : 0;
                }
            return n;
        };
        const Count withModel = count(*model), without = count(*empty);
        ASSERT_GT(withModel.area, 1000);
        EXPECT_GT(withModel.shown, withModel.area / 4) << "the box is drawn in its button";
        EXPECT_GT(withModel.agreeing, withModel.area * 95 / 100) << "as the preview shows it, upright";
        EXPECT_GT(without.shown, without.area * 95 / 100) << "a layer without a model shows the plain null texture";
    }
}
