// The Inspector panel in the real Editor on a copy of the Showcase sample,
// under an X server of its own, driven through the X server's pointer as a
// person drives it; checked on the Editor's interface report. The screenshots
// stay in <temp>/norva-editor-x-shots/ for a person to look at.
#include <gtest/gtest.h>

#include <string>

#include "XSession.h"

using testsupport::EditorSession;
using testsupport::UiSnapshot;

namespace
{
    // A session whose Editor window is made 1920 x 1080, so the inspector is as wide as on a common screen.
    class WideSession : public EditorSession
    {
    public:
        WideSession() : EditorSession(2600, 1500) {}
        bool widen() { return xdotool({"search", "--name", "^Norva Engine", "windowsize", "%@", "1920", "1080"}); }
    };
}

// A click on "Cube" in the Hierarchy shows the object inspector: the object's
// rows and the transform's, then "Add component" opens the components menu.
TEST(InspectorThroughX, ClickingCubeShowsItsRowsAndAddComponentOpensTheMenu)
{
    WideSession editor;
    if (!editor.open(NORVA_EDITOR_PROGRAM, std::string(NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase"))
    {
        if (editor.error().find("not installed") != std::string::npos)
            GTEST_SKIP() << editor.error();
        FAIL() << editor.error();
    }
    ASSERT_TRUE(editor.widen());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.window("Inspector").width > 300; }));
    UiSnapshot ui = editor.waitFrames(3);
    EXPECT_FALSE(ui.item("Inspector/Transform").valid()) << "nothing is selected yet";

    ASSERT_TRUE(ui.item("Hierarchy/Cube").valid());
    editor.click(ui.item("Hierarchy/Cube").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Transform").valid(); }))
        << editor.output();
    ui = editor.waitFrames(3);
    for (const char* row : {"Enabled", "Name", "Tag", "Layer", "Static", "Transform", "Position", "Rotation", "Scale"})
        EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
    EXPECT_LT(ui.item("Inspector/Static").y, ui.item("Inspector/Transform").y);
    EXPECT_LT(ui.item("Inspector/Transform").y, ui.item("Inspector/Position").y);
    editor.screenshotNamed("inspector-cube");

    // The mesh renderer's rows and its embedded material may push the button below the panel's bottom: the
    // mouse wheel over the panel brings it into view.
    const ImVec2 overPanel = ui.item("Inspector/Position").centre();
    for (int notch = 0, after = 0; notch < 24 && after < 4; ++notch)
    {
        editor.click(overPanel, 5);
        ui = editor.waitFrames(2);
        after += ui.item("Inspector/Add component").valid();  // a few notches more: wholly in view
    }
    ui = editor.waitFrames(3);
    editor.screenshotNamed("inspector-cube-scrolled");
    const testsupport::ScreenRect button = ui.item("Inspector/Add component");
    ASSERT_TRUE(button.valid());
    if (ui.item("Inspector/Scale").valid())
        EXPECT_GT(button.y, ui.item("Inspector/Scale").y);
    editor.click(button.centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.hasWindowStartingWith("##Popup_"); }));
    editor.screenshotNamed("inspector-add-component");
}
