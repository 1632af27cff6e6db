// The text input and texture inspectors in the real Editor on a copy of the
// Showcase sample (with an image added), under an X server of its own, driven
// through the server's pointer and keys: a text input made from the Create
// Object menu shows its rows, takes a typed placeholder and the Multiline
// switch, and the saved scene keeps them; the image picked in the asset
// browser shows the texture inspector, whose typed left border draws its
// green line in the preview. The screenshots stay in <temp>/norva-editor-x-shots/.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <cstdio>
#include <string>

#include "Serialization/BinarySerializer.h"
#include "Serialization/SGameObject.h"
#include "Serialization/SComponents.h"
#include "TextureFiles.h"
#include "InspectorXSession.h"

namespace fs = std::filesystem;
using testsupport::EditorSession;
using testsupport::ScreenRect;
using testsupport::UiSnapshot;

namespace
{
    // A session whose Editor window is 1920 x 1080, tall enough for a text input's rows.
    class UiInspectorSession : public testsupport::InspectorSession
    {
    public:
        // Opens "menu" > ... > "item" along the path of menu labels, along each submenu's row first.
        bool choose(const std::vector<std::string>& path)
        {
            for (const std::string& label : path)
            {
                const std::string name = "Menu/" + label;
                if (!waitFor([&](const UiSnapshot& ui) { return ui.item(name).valid(); }))
                {
                    for (const auto& [item, rect] : ui().items)
                        if (item.rfind("Menu/", 0) == 0)
                            std::fprintf(stderr, "%s\n", item.c_str());
                    std::fprintf(stderr, "missing %s\n", name.c_str());
                    return false;
                }
                const ScreenRect entry = ui().item(name);
                moveTo(ImVec2(float(entry.x + 4), entry.centre().y));
                click(entry.centre());
            }
            return true;
        }
        // Clicks into the row's value column (right of the reported label cell), selects the text and types.
        void typeInto(const std::string& row, const std::string& text, float offset = 60.0f)
        {
            const ScreenRect r = ui().item("Inspector/" + row);
            click(ImVec2(float(r.x + r.width) + offset, r.centre().y));
            key("ctrl+a");
            type(text);
            key("Return");
        }
    };

    bool skipWithoutX(const EditorSession& editor) { return editor.error().find("not installed") != std::string::npos; }

    fs::path makeProject()
    {
        const fs::path project = fs::temp_directory_path() / ("norva-ui-inspector-x-" + std::to_string(::getpid()));
        fs::remove_all(project);
        fs::copy(fs::path(NORVA_TEST_SOURCE_DIR) / "Samples" / "Showcase", project, fs::copy_options::recursive);
        TestSupport::writeHalvesTga((project / "Assets" / "Textures" / "halves.tga").string(), 100, 50, {255, 0, 0},
                                    {0, 0, 255});
        return project;
    }

    // The first text input of the saved scene.
    bool savedInput(const fs::path& project, GX::STextInput& input)
    {
        GX::SScene record;
        std::ifstream in(project / "Assets/Scenes/Showcase.scene", std::ios::binary);
        if (!in)
            return false;
        GX::BinarySerializer().deserialize(in, &record, "Scene");
        for (const GX::SGameObject& object : record.gameObjects)
            if (!object.textInputs.empty())
            {
                input = object.textInputs.front();
                return true;
            }
        return false;
    }

    int greenPixels(const NorvaEditorTest::Image& shot, const ScreenRect& area)
    {
        int count = 0;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
            {
                const ImVec4 p = shot.at(x, y);
                count += p.x < 0.1f && p.y > 0.9f && p.z < 0.1f;
            }
        return count;
    }

    // The Editor opened on a fresh copy of the project (skipped without an X server).
    class UiInspectorsThroughX : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            const fs::path source = makeProject();
            auto editor = std::make_unique<UiInspectorSession>();
            const bool opened = editor->openOn(source);
            fs::remove_all(source);
            if (!opened)
            {
                if (skipWithoutX(*editor))
                    GTEST_SKIP() << editor->error();
                FAIL() << editor->error();
            }
            session = std::move(editor);
        }

        std::unique_ptr<UiInspectorSession> session;
    };
}

TEST_F(UiInspectorsThroughX, ATextInputShowsItsRowsTakesAPlaceholderAndMultilineAndTheSceneKeepsThem)
{
    if (!session)
        return;
    UiInspectorSession& editor = *session;

    ASSERT_TRUE(editor.choose({"Create Object", "UI", "Text Input"})) << editor.output();
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Hover color").valid(); }))
        << editor.output();
    editor.screenshotNamed("ui-inspector-text-input-top");
    // The rows below the panel's end: the wheel over the panel scrolls them up.
    const ScreenRect panel = editor.ui().window("Inspector");
    for (int step = 0; step < 12; ++step)
        editor.click(panel.centre(), 5);
    if (!editor.waitFor([](const UiSnapshot& s) {
            return s.item("Inspector/Placeholder").valid() && s.item("Inspector/Interactable").valid();
        }))
    {
        editor.screenshotNamed("ui-inspector-text-input-missing");
        for (const auto& [item, rect] : editor.ui().items)
            std::fprintf(stderr, "%s %d,%d %dx%d\n", item.c_str(), rect.x, rect.y, rect.width, rect.height);
        FAIL() << "no Placeholder row";
    }
    UiSnapshot ui = editor.waitFrames(3);
    for (const char* row : {"Font", "Font resolution", "Padding", "Text horizontal alignment", "Word wrap", "Multiline",
                            "Text", "Interactable"})
        EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
    EXPECT_LT(ui.item("Inspector/Padding").y, ui.item("Inspector/Multiline").y);

    editor.typeInto("Placeholder", "Your name");
    editor.waitFrames(3);
    const ScreenRect multiline = editor.ui().item("Inspector/Multiline");
    editor.click(ImVec2(float(multiline.x + multiline.width) + 12.0f, multiline.centre().y));
    editor.waitFrames(4);
    editor.screenshotNamed("ui-inspector-text-input");

    editor.key("ctrl+s");
    GX::STextInput input;
    EXPECT_TRUE(editor.waitFor([&](const UiSnapshot&) {
        return savedInput(editor.projectFolder(), input) && input.placeholder == "Your name" && input.multiline;
    })) << "placeholder \"" << input.placeholder << "\", multiline " << input.multiline;
    EXPECT_TRUE(editor.programRunning()) << editor.output();
}

TEST_F(UiInspectorsThroughX, AnImagePickedInTheAssetBrowserShowsItsSettingsAndATypedBorderInThePreview)
{
    if (!session)
        return;
    UiInspectorSession& editor = *session;

    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Assets/folder/Textures").valid(); }));
    editor.click(editor.ui().item("Assets/folder/Textures").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Assets/item/Textures/halves.tga").valid(); }));
    editor.click(editor.ui().item("Assets/item/Textures/halves.tga").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Border (LT)").valid(); }))
        << editor.output();
    UiSnapshot ui = editor.waitFrames(3);
    for (const char* row : {"Generate Mip Maps", "Wrap mode", "Filter mode", "Compression", "Compression quality",
                            "Max resolution", "Border (RB)"})
        EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
    const ScreenRect inspector = ui.window("Inspector");
    EXPECT_EQ(greenPixels(editor.screenshotNamed("texture-inspector-no-border"), inspector), 0);

    editor.typeInto("Border (LT)", "25", 20.0f);
    ui = editor.waitFrames(4);
    const NorvaEditorTest::Image shot = editor.screenshotNamed("texture-inspector-border");
    EXPECT_GT(greenPixels(shot, inspector), 50) << "the border lines over the preview";
    EXPECT_TRUE(editor.programRunning()) << editor.output();
}
