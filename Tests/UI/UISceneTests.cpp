/*
 * Checks that UI components survive being saved to a scene file, loaded from hand-built records
 * and cloned. The fixture adds a scratch project with a font to the shared UI fixture, so that
 * assets can be found again by their names relative to the assets folder. The round trip sets
 * distinctive values, saves, clears the engine and loads, then looks the components up afresh,
 * since pointers to the old ones are dead by then. The other cases work on records or live objects
 * directly and need no scene file.
 */
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "Application/SceneAssetServiceImpl.h"
#include "Assets/Texture.h"
#include "Serialization/Scene.h"
#include "Support/ScratchProject.h"
#include "UI/Button.h"
#include "UI/Image.h"
#include "UI/Text.h"
#include "UI/TextInput.h"
#include "UITestSupport.h"

namespace fs = std::filesystem;

namespace
{
    using namespace UITest;
    using GX::UIElement;

    // Gives each case its own project folder on disk. The setup and teardown orders matter,
    // because the base fixture provides the resource path and unloads the assets.
    class UISceneTest : public UIFixture
    {
    protected:
        // Optional because the project can only be built once the base SetUp has set the resource
        // path, and because TearDown has to remove it at a chosen moment.
        std::optional<TestSupport::ScratchProject> scratch;
        std::string assets;

        // The base runs first: it sets engine.builtinResourcesPath, which both the scratch project
        // and the font copy read.
        void SetUp() override
        {
            UIFixture::SetUp();
            GX::SceneAssetCacheService::install();
            scratch.emplace(fs::temp_directory_path() / ("norva-ui-scene-" + std::to_string(getpid())),
                            engine.builtinResourcesPath);
            assets = scratch->assetsFolder;
            fs::create_directories(fs::path(assets) / "Fonts");
            // The font gets a place inside the project, so a scene can refer to it as
            // "Fonts/ui.ttf". The copy throws if the source is missing, which fails the case at
            // once.
            fs::copy_file(engine.builtinResourcesPath + "Fonts/default.ttf", fs::path(assets) / "Fonts/ui.ttf");
        }
        // Scene state goes first, then the base unloads objects, fonts and assets, and the folder
        // goes last so that it outlives everything loaded from it.
        void TearDown() override
        {
            GX::Scene::clear();
            GX::Scene::loadedScene.clear();
            UIFixture::TearDown();
            scratch.reset();
        }

        // A texture registered under the assets folder that outlives scene clearing.
        GX::Texture* texture(const std::string& name)
        {
            // 16 x 16 pixels of 4 bytes make 1024 bytes, each set to 200.
            std::vector<std::uint8_t> pixels(16 * 16 * 4, 200);
            GX::Texture* made = GX::Texture::create(assets, name, 16, 16, GX::Texture::FormatBGRA8, pixels.data(),
                                                    std::int32_t(pixels.size()), false);
            made->persistent = true;
            return made;
        }

        // Returns the first component of that kind in the engine's object order, or null. The
        // round trip scene holds one of each kind, so the first match is the one meant.
        template <typename T>
        T* find(const std::string& type)
        {
            for (GX::GameObject* o : engine.getGameObjects())
                if (T* component = o->getComponent<T>(type))
                    return component;
            return nullptr;
        }

        // Sets the properties shared by all elements. expectElement checks the same values, so the
        // two must be changed together.
        static void setElement(UIElement& e)
        {
            e.setSize(glm::vec2(120.0f, 30.0f));
            e.setColor(glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
            e.setHorizontalAlignment(UIElement::HorizontalAlignment::Stretch);
            e.setVerticalAlignment(UIElement::VerticalAlignment::Bottom);
            e.setRaycastTarget(false);
        }
        static void expectElement(const UIElement& e)
        {
            // The comparison is exact, so the file must store floats precisely enough for 0.1f to
            // come back as the very same float.
            EXPECT_EQ(e.getSize(), glm::vec2(120.0f, 30.0f));
            EXPECT_EQ(e.getColor(), glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
            EXPECT_EQ(e.getHorizontalAlignment(), UIElement::HorizontalAlignment::Stretch);
            EXPECT_EQ(e.getVerticalAlignment(), UIElement::VerticalAlignment::Bottom);
            EXPECT_FALSE(e.getRaycastTarget());
        }
    };

    TEST_F(UISceneTest, EveryKindRoundTripsThroughASceneFile)
    {
        GX::Texture* white = texture("UI/white.png");
        GX::Texture* grey = texture("UI/grey.png");
        GX::Font* font = GX::Font::load(assets, "Fonts/ui.ttf");
        ASSERT_TRUE(font && font->loaded);

        GX::GameObject* root = object();
        auto* canvas = add<GX::Canvas>(root);
        canvas->setRefScreenSize(glm::vec2(1280.0f, 720.0f));
        canvas->setScreenMatchSide(0.25f);
        canvas->setMode(GX::Canvas::Mode::MatchScreenSize);

        auto* image = add<GX::Image>(object(root, glm::vec3(10, 20, 0)));
        setElement(*image);
        image->setTexture(white);
        image->setImageType(GX::ImageType::Sliced);

        auto* text = add<GX::Text>(object(root));
        setElement(*text);
        text->setFont(font);
        text->setFontSize(24);
        // The literal is split because a hex escape takes every hex digit that follows: without
        // the break, the final "e" would become part of \x9F. The text is 7 bytes long but 5 code
        // points.
        text->setText("Gr\xC3\xBC\xC3\x9F" "e");
        // Differs from the font size of 24 on purpose of the check: a mix-up of the two stored
        // numbers would show after loading.
        text->setDisplaySize(20.0f);
        text->setLineSpacing(3.0f);
        text->setWordWrap(GX::WordWrap::BreakWord);
        text->setTextHorizontalAlignment(GX::TextHorizontalAlignment::Right);
        text->setTextVerticalAlignment(GX::TextVerticalAlignment::Bottom);

        auto* button = add<GX::Button>(object(root));
        setElement(*button);
        // Only the Hover slot is filled. The check that Normal is still null after loading shows
        // that textures return to their own slots.
        button->getLooks().textures[GX::StateLooks::Hover] = grey;
        button->getLooks().activeColor = glm::vec4(0.5f);
        button->setInteractable(false);

        auto* mask = add<GX::Mask>(object(root));
        setElement(*mask);

        auto* input = add<GX::TextInput>(object(root));
        setElement(*input);
        input->setFont(font);
        input->setText("typed");
        input->setPlaceholder("hint");
        input->setMultiline(true);
        input->setFontSize(20);
        // Four different numbers, so that swapped sides would be noticed.
        input->setPadding(glm::vec4(1, 2, 3, 4));
        input->getLooks().textures[GX::StateLooks::Disabled] = white;
        input->setTextColor(glm::vec4(0.25f));

        ASSERT_TRUE(GX::Scene::save(assets, "Scenes/UI.scene"));
        // Removes the live objects, so whatever find returns below was built from the file. The
        // textures stay because they are marked persistent.
        engine.clear();
        GX::Scene::load(assets, "Scenes/UI.scene");

        auto* c = find<GX::Canvas>("Canvas");
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getRefScreenSize(), glm::vec2(1280.0f, 720.0f));
        EXPECT_FLOAT_EQ(c->getScreenMatchSide(), 0.25f);
        EXPECT_EQ(c->getMode(), GX::Canvas::Mode::MatchScreenSize);
        // Image, text, button, mask and input: loading must also register each element with its
        // canvas, not just recreate it.
        EXPECT_EQ(c->elements.size(), 5u);

        auto* i = find<GX::Image>("Image");
        ASSERT_NE(i, nullptr);
        expectElement(*i);
        // Compares pointers: the stored name has to lead back to the registered texture, not to a
        // second copy of it.
        EXPECT_EQ(i->getTexture(), white);
        EXPECT_EQ(i->getImageType(), GX::ImageType::Sliced);
        EXPECT_EQ(i->getCanvas(), c);

        auto* t = find<GX::Text>("Text");
        ASSERT_NE(t, nullptr);
        expectElement(*t);
        ASSERT_NE(t->getFont(), nullptr);
        // The font is compared by name, as nothing here keeps the earlier Font object alive across
        // the clear.
        EXPECT_EQ(t->getFont()->getName(), "Fonts/ui.ttf");
        EXPECT_EQ(t->getFontResolution(), 24);
        EXPECT_EQ(t->getText(), "Gr\xC3\xBC\xC3\x9F" "e");
        EXPECT_EQ(t->getCodePoints().size(), 5u);
        EXPECT_EQ(t->getDisplaySize(), 20.0f);
        EXPECT_EQ(t->getLineSpacing(), 3.0f);
        EXPECT_EQ(t->getWordWrap(), GX::WordWrap::BreakWord);
        EXPECT_EQ(t->getTextHorizontalAlignment(), GX::TextHorizontalAlignment::Right);
        EXPECT_EQ(t->getTextVerticalAlignment(), GX::TextVerticalAlignment::Bottom);

        auto* b = find<GX::Button>("Button");
        ASSERT_NE(b, nullptr);
        expectElement(*b);
        EXPECT_EQ(b->getLooks().textures[GX::StateLooks::Hover], grey);
        EXPECT_EQ(b->getLooks().textures[GX::StateLooks::Normal], nullptr);
        EXPECT_EQ(b->getLooks().activeColor, glm::vec4(0.5f));
        EXPECT_FALSE(b->getInteractable());

        auto* m = find<GX::Mask>("Mask");
        ASSERT_NE(m, nullptr);
        expectElement(*m);

        auto* in = find<GX::TextInput>("TextInput");
        ASSERT_NE(in, nullptr);
        expectElement(*in);
        EXPECT_EQ(in->getText(), "typed");
        EXPECT_EQ(in->getPlaceholder(), "hint");
        EXPECT_TRUE(in->getMultiline());
        EXPECT_EQ(in->getFontResolution(), 20);
        EXPECT_EQ(in->getPadding(), glm::vec4(1, 2, 3, 4));
        EXPECT_EQ(in->getLooks().textures[GX::StateLooks::Disabled], white);
        EXPECT_EQ(in->getTextColor(), glm::vec4(0.25f));
        ASSERT_NE(in->getFont(), nullptr);
        EXPECT_EQ(in->getFont()->getName(), "Fonts/ui.ttf");
    }

    // Feeds resolutions straight into records. Values outside the range leave the component at 32,
    // while 24 is taken over.
    TEST_F(UISceneTest, StoredResolutionsApplyOnlyFromOneToOneTwentyEight)
    {
        for (const auto& [stored, expected] : std::vector<std::pair<int, int>>{{0, 32}, {200, 32}, {-3, 32}, {24, 24}})
        {
            GX::SGameObject record;
            GX::SText textRecord;
            textRecord.fontResolution = stored;
            record.texts.push_back(textRecord);
            GX::STextInput inputRecord;
            inputRecord.fontResolution = stored;
            record.textInputs.push_back(inputRecord);
            GX::GameObject* o = object();
            // Fills an existing object from the record, without a file or a canvas.
            GX::Scene::loadGameObject(record, o, nullptr);
            auto* text = o->getComponent<GX::Text>("Text");
            auto* input = o->getComponent<GX::TextInput>("TextInput");
            ASSERT_TRUE(text && input);
            EXPECT_EQ(text->getFontResolution(), expected) << stored;
            EXPECT_EQ(input->getFontResolution(), expected) << stored;
        }
    }

    // 1919.7 tells truncation from rounding, which would give 1920; 1080.2 ends up as 1080 either
    // way.
    TEST_F(UISceneTest, ReferenceSizeIsStoredTruncated)
    {
        GX::GameObject* root = object();
        auto* canvas = add<GX::Canvas>(root);
        canvas->setRefScreenSize(glm::vec2(1919.7f, 1080.2f));
        GX::SScene record;
        GX::Scene::saveGameObject(root, record);
        ASSERT_EQ(record.gameObjects.size(), 1u);
        ASSERT_EQ(record.gameObjects[0].canvases.size(), 1u);
        EXPECT_EQ(record.gameObjects[0].canvases[0].refScreenWidth, 1919);
        EXPECT_EQ(record.gameObjects[0].canvases[0].refScreenHeight, 1080);
    }

    // Cloning must copy the children too and connect them within the copy.
    TEST_F(UISceneTest, ClonedObjectsCarryTheirUIComponents)
    {
        GX::GameObject* root = object();
        add<GX::Canvas>(root)->setRefScreenSize(glm::vec2(640, 480));
        auto* text = add<GX::Text>(object(root));
        text->setText("copy");
        GX::GameObject* copy = root->clone();
        ASSERT_NE(copy, nullptr);
        auto* canvas = copy->getComponent<GX::Canvas>("Canvas");
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->getRefScreenSize(), glm::vec2(640, 480));
        ASSERT_EQ(copy->getTransform()->getChildren().size(), 1u);
        auto* copiedText =
            copy->getTransform()->getChildren()[0]->getGameObject()->getComponent<GX::Text>("Text");
        ASSERT_NE(copiedText, nullptr);
        EXPECT_EQ(copiedText->getText(), "copy");
        // The copied text must belong to the copied canvas. A link to the original canvas would
        // still pass the text check above.
        EXPECT_EQ(copiedText->getCanvas(), canvas);
    }
}
