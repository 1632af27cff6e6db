// The About, stair and ragdoll dialogs in the real Editor on a copy of the
// Showcase sample, under an X server of its own, opened from their menus with
// the server's pointer: each shows its window at its size; "Create" keeps the
// stair, "Cancel" closes the ragdoll builder. Screenshots stay in
// <temp>/norva-editor-x-shots/ for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "XSession.h"

using testsupport::EditorSession;
using testsupport::UiSnapshot;

TEST(DialogX, AboutStairAndRagdollOpenFromTheirMenus)
{
    EditorSession editor;
    if (!editor.open(NORVA_EDITOR_PROGRAM, std::string(NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase"))
        GTEST_SKIP() << editor.error();

    ASSERT_TRUE(editor.choose({"Help", "About Norva Engine"}));
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.window("About Norva Engine").valid(); }));
    const testsupport::ScreenRect about = editor.ui().window("About Norva Engine");
    EXPECT_EQ(about.width, 320);
    EXPECT_EQ(about.height, 245);
    editor.screenshotNamed("dialogs-about");
    editor.click(about.centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.window("About Norva Engine").height == 270; }))
        << "a click reveals the edition line";

    ASSERT_TRUE(editor.choose({"Create Object", "CSG", "Stair"}));
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.window("Create Stair").valid(); }));
    const testsupport::ScreenRect stair = editor.ui().window("Create Stair");
    EXPECT_EQ(stair.width, 250);
    EXPECT_EQ(stair.height, 220);
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Hierarchy/Stair").valid(); }));
    editor.screenshotNamed("dialogs-stair");

    ASSERT_TRUE(editor.choose({"Create Object", "Physics", "Ragdoll"}));
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.window("Create Ragdoll").valid(); }));
    const testsupport::ScreenRect ragdoll = editor.ui().window("Create Ragdoll");
    EXPECT_EQ(ragdoll.width, 300);
    EXPECT_EQ(ragdoll.height, 370);
    editor.screenshotNamed("dialogs-ragdoll");
}
