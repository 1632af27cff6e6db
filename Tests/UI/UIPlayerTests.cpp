// The Player on a scene with a canvas: a sliced image, a button, a text and
// a masked child, seen in the Player's own screenshot (GPU; run under xvfb-run).

#include <gtest/gtest.h>

#include <FreeImage.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "Application/SceneAssetServiceImpl.h"
#include "Components/Transform.h"
#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "GpuTestSetup.h"
#include "Serialization/Scene.h"
#include "Support/ProgramFolder.h"
#include "Support/ScratchProject.h"
#include "UI/Button.h"
#include "UI/Canvas.h"
#include "UI/Image.h"
#include "UI/Text.h"
#include "UI/UIKinds.h"

namespace
{
    namespace fs = std::filesystem;

    // A file that cannot be opened yields an empty string instead of an error, so a missing log
    // shows up later as a failed search for the expected line.
    std::string readFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // A white 32 x 32 PNG.
    void writeWhitePng(const fs::path& path)
    {
        // FreeImage_Save does not create folders, so the parent must exist first.
        fs::create_directories(path.parent_path());
        FIBITMAP* bitmap = FreeImage_Allocate(32, 32, 32);
        // With every channel at full value, the tint alone decides the colour on screen: white
        // times (1, 0, 0) gives pure red.
        RGBQUAD white{255, 255, 255, 255};
        for (unsigned y = 0; y < 32; ++y)
            for (unsigned x = 0; x < 32; ++x)
                FreeImage_SetPixelColor(bitmap, x, y, &white);
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, path.string().c_str(), PNG_DEFAULT));
        FreeImage_Unload(bitmap);
    }

    // A pixel of the screenshot, y from the top.
    RGBQUAD pixel(FIBITMAP* shot, unsigned x, unsigned y)
    {
        RGBQUAD p{};
        // FreeImage counts rows from the bottom, hence the flip: in a 400 pixel high shot, y = 90
        // reads row 309. A coordinate outside the image leaves p at zero, which reads as black.
        FreeImage_GetPixelColor(shot, x, FreeImage_GetHeight(shot) - 1 - y, &p);
        return p;
    }

    // Creates an object under parent with one UI component of type C. With the anchor at (0, 0),
    // position is the element's top left corner. It is given in canvas pixels even for a nested
    // object, not relative to the parent.
    template <typename C>
    C* add(GX::GameObject* parent, glm::vec3 position, glm::vec2 size, glm::vec4 colour)
    {
        GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
        object->getTransform()->setParent(parent->getTransform());
        auto* component = new C();
        object->addComponent(component);
        component->setAnchor(glm::vec2(0.0f));
        object->getTransform()->setPosition(position);
        component->setSize(size);
        component->setColor(colour);
        return component;
    }

    TEST(UIPlayerTest, ThePlayerDrawsACanvasWithImageButtonTextAndAMaskedChild)
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        const std::string binDir = NorvaGpuTest::envOr("NORVA_BIN_DIR", NORVA_TEST_BIN_DIR);
        // The Player in a program folder of its own: its log stays there.
        const TestSupport::ProgramFolder programFolder(binDir, "Player");
        const std::string player = programFolder.program;
        ASSERT_TRUE(fs::exists(player)) << player;
        FreeImage_Initialise(FALSE);

        // The process id keeps test processes running at the same time out of each other's
        // folders.
        const fs::path root = fs::temp_directory_path() / ("norva-ui-player-" + std::to_string(getpid()));
        TestSupport::ScratchProject scratch(root, binDir + "/BuiltinResources/");
        const std::string assets = scratch.assetsFolder;
        writeWhitePng(fs::path(assets) / "UI" / "panel.png");

        GX::registerUIKinds();
        GX::SceneAssetCacheService::install();
        GX::Engine& engine = *GX::Engine::getSingleton();
        engine.isRuntime = false;
        // The reference size is the window's: scale 1.
        GX::GameObject* canvasObject = engine.createGameObject();
        auto* canvas = new GX::Canvas();
        canvasObject->addComponent(canvas);
        canvas->setRefScreenSize(glm::vec2(640.0f, 400.0f));

        // Only the texture's name is saved; the Player loads the file.
        GX::Texture named;
        // This texture lives on the stack and carries no pixels, only the name that goes into the
        // scene file.
        named.name = "UI/panel.png";
        auto* image = add<GX::Image>(canvasObject, glm::vec3(40, 40, 0), glm::vec2(200, 100), glm::vec4(1, 0, 0, 1));
        image->setTexture(&named);
        image->setImageType(GX::ImageType::Sliced);
        add<GX::Button>(canvasObject, glm::vec3(300, 40, 0), glm::vec2(120, 60), glm::vec4(0, 1, 0, 1));
        auto* text = add<GX::Text>(canvasObject, glm::vec3(40, 200, 0), glm::vec2(300, 80), glm::vec4(1, 1, 1, 1));
        text->setText("Hello");
        text->setDisplaySize(48.0f);
        // Top alignment keeps the 48 unit line near the start of the 80 pixel high rectangle,
        // which the pixel counts below rely on.
        text->setTextVerticalAlignment(GX::TextVerticalAlignment::Top);
        auto* mask = add<GX::Mask>(canvasObject, glm::vec3(450, 200, 0), glm::vec2(100, 100), glm::vec4(1));
        // The child reaches 50 pixels past the mask on each side: it covers x 400 to 600 and y 150
        // to 350, the mask x 450 to 550 and y 200 to 300. Blue outside the smaller square would
        // mean that the mask did not cut.
        add<GX::Image>(mask->getGameObject(), glm::vec3(400, 150, 0), glm::vec2(200, 200), glm::vec4(0, 0, 1, 1));
        ASSERT_TRUE(GX::Scene::save(assets, "Scenes/UI.scene"));
        // The image drops its pointer to the stack texture before the engine is cleared, so
        // tearing down the objects does not meet it.
        image->setTexture(nullptr);
        engine.clear();
        engine.isRuntime = true;

        const std::string shotPath = (root / "ui.png").string();
        // The window size passed here has to match the canvas reference size, or the fixed sample
        // points below no longer fall on the elements.
        const int status = NorvaGpuTest::runAndWait(
            player, {root.string() + "/", "", "Scenes/UI.scene", "", "640", "400"},
            {{"NORVA_PLAYER_SCREENSHOT", shotPath}, {"NORVA_PLAYER_FRAMES", "5"}, {"NORVA_PLAYER_QUIT", "1"}}, 90);
        ASSERT_NE(status, -1) << "the Player did not quit by itself";
        // The result is a raw wait status: a Player ended by a signal fails here, before the exit
        // code is read.
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string log = readFile((programFolder.bin / "player.log").string());
        EXPECT_NE(log.find("Scene opened: Scenes/UI.scene"), std::string::npos) << log;
        EXPECT_EQ(log.find("Error"), std::string::npos) << log;

        FIBITMAP* shot = FreeImage_Load(FIF_PNG, shotPath.c_str(), PNG_DEFAULT);
        ASSERT_NE(shot, nullptr) << shotPath;
        // The size is checked before any sampling because all coordinates below assume 640 x 400.
        ASSERT_EQ(FreeImage_GetWidth(shot), 640u);
        ASSERT_EQ(FreeImage_GetHeight(shot), 400u);
        // The sliced white texture tinted red, the button in its normal colour.
        const RGBQUAD red = pixel(shot, 140, 90);
        EXPECT_GT(red.rgbRed, 200);
        EXPECT_LT(red.rgbGreen, 40);
        const RGBQUAD green = pixel(shot, 360, 70);
        EXPECT_GT(green.rgbGreen, 200);
        EXPECT_LT(green.rgbRed, 40);
        // Glyph pixels inside the text's rectangle, and dark ones between them.
        int lit = 0, dark = 0;
        // Counts 300 x 80 = 24000 pixels. More than 300 lit ones show that glyphs were drawn, and
        // more dark than lit ones rule out a rectangle filled with solid white.
        for (unsigned y = 200; y < 280; ++y)
            for (unsigned x = 40; x < 340; ++x)
                (pixel(shot, x, y).rgbRed > 128 ? lit : dark)++;
        EXPECT_GT(lit, 300);
        EXPECT_GT(dark, lit);
        // Nothing of the text below its rectangle.
        for (unsigned x = 40; x < 340; x += 3)
            ASSERT_LT(pixel(shot, x, 290).rgbRed, 40) << x;
        // The masked child shows inside the mask and is cut at its edge.
        EXPECT_GT(pixel(shot, 500, 250).rgbBlue, 200);
        // Two pixels in from the mask's top left corner, so a mask that is shifted or too small
        // fails here even if its centre is blue.
        EXPECT_GT(pixel(shot, 452, 202).rgbBlue, 200);
        // The three points from here on lie inside the child but outside the mask: 4 pixels to its
        // left, 5 below it, and beyond its top left corner.
        EXPECT_LT(pixel(shot, 446, 250).rgbBlue, 40);
        EXPECT_LT(pixel(shot, 500, 305).rgbBlue, 40);
        EXPECT_LT(pixel(shot, 420, 170).rgbBlue, 40);
        FreeImage_Unload(shot);
        FreeImage_DeInitialise();
    }
}
