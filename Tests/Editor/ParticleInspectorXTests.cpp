// The particle system inspector in the real Editor, under an X server of its
// own, on a copy of the Showcase sample: a particle system made from the
// Create Object menu, an emitter added with the "+" of "Emitters", its shape
// set to "Box" through the combo, Ctrl+Z and Ctrl+Y, Ctrl+S, and the Editor
// started again on the saved project. Checked on the interface report and the
// saved scene file; the screenshots stay in <temp>/norva-editor-x-shots/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Serialization/BinarySerializer.h"
#include "Serialization/SGameObject.h"
#include "Serialization/SParticleSystem.h"
#include "InspectorXSession.h"

namespace fs = std::filesystem;
using testsupport::ScreenRect;
using testsupport::UiSnapshot;

namespace
{
    class InspectorSession : public testsupport::InspectorSession
    {
    public:
        // Points at a menu entry along its row first (so the pointer crosses no other entry), then clicks it.
        bool clickEntry(const std::string& entry)
        {
            if (!waitFor([&](const UiSnapshot& s) { return s.item("Menu/" + entry).valid(); }))
                return false;
            const ScreenRect r = ui().item("Menu/" + entry);
            moveTo(ImVec2(float(r.x + 4), r.centre().y));
            click(r.centre());
            return true;
        }
        // The mouse wheel over the panel until the row is drawn (the emitter's rows run below the panel's bottom).
        UiSnapshot scrollTo(const std::string& row)
        {
            UiSnapshot s = waitFrames(2);
            const ImVec2 over = s.window("Inspector").centre();
            for (int notch = 0; notch < 16 && !s.item("Inspector/" + row).valid(); ++notch)
            {
                click(over, 5);
                s = waitFrames(2);
            }
            return waitFrames(3);
        }
    };

    // The emitters of the object's first particle system in the saved Showcase scene; false when it has none.
    bool savedEmitters(const fs::path& project, const std::string& object, std::vector<GX::SParticleEmitter>& emitters)
    {
        try
        {
            GX::SScene record;
            std::ifstream in(project / "Assets/Scenes/Showcase.scene", std::ios::binary);
            GX::BinarySerializer().deserialize(in, &record, "Scene");
            for (const GX::SGameObject& o : record.gameObjects)
                if (o.name == object && !o.particleSystems.empty())
                {
                    emitters = o.particleSystems.front().emitters;
                    return true;
                }
        }
        catch (const std::exception&)
        {
        }
        return false;
    }
}

TEST(ParticleInspectorThroughX, AnEmitterAddedWithPlusTakesTheBoxShapeThroughUndoRedoSaveAndRestart)
{
    fs::path saved;
    {
        InspectorSession editor;
        if (!editor.openOn(std::string(NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase"))
        {
            if (editor.error().find("not installed") != std::string::npos)
                GTEST_SKIP() << editor.error();
            FAIL() << editor.error();
        }
        editor.click(editor.ui().item("Menu/Create Object").centre());
        ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Menu/Effects").valid(); }));
        editor.moveTo(editor.ui().item("Menu/Effects").centre());
        ASSERT_TRUE(editor.clickEntry("Particle System"));
        ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) {
            return s.value("selection") == "Particle System" && s.item("Inspector/Emitters").valid();
        })) << editor.output();
        UiSnapshot ui = editor.waitFrames(3);
        for (const char* row : {"ParticleSystem", "Cast shadows", "Play at start", "Play", "Stop", "Emitters"})
            EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
        EXPECT_FALSE(ui.item("Inspector/Shape").valid()) << "no emitter yet";
        editor.screenshotNamed("inspector-particle-new");

        const ScreenRect plus = ui.item("Inspector/Emitters/button");
        ASSERT_TRUE(plus.valid());
        editor.click(plus.centre());
        ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Shape").valid(); }));
        ui = editor.scrollTo("Modifiers");
        for (const char* row : {"0", "Material", "Simulation space", "Render type", "Origin", "Shape", "Emission count",
                                "Emission rate", "Max particles", "Time scale", "Duration", "Start direction",
                                "Enable physics", "Animated", "Loop", "Modifiers"})
            EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
        EXPECT_FALSE(ui.item("Inspector/Size").valid()) << "a point emitter";
        EXPECT_LT(ui.item("Inspector/Shape").y, ui.item("Inspector/Loop").y);
        editor.screenshotNamed("inspector-particle-emitter");

        // The shape combo: its list opens below it, "Box" is the third of four entries.
        const ScreenRect shape = ui.item("Inspector/Shape");
        editor.click(ImVec2(float(shape.x + shape.width) + 60.0f, shape.centre().y));
        const ScreenRect list = editor.comboList();
        ASSERT_TRUE(list.valid());
        editor.screenshotNamed("inspector-particle-shape-list");
        const float entry = float(list.height) / 4.0f;
        editor.click(ImVec2(list.centre().x, float(list.y) + entry * 2.5f));
        ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Size").valid(); }))
            << "Box shows Size";
        ui = editor.waitFrames(3);
        EXPECT_FALSE(ui.item("Inspector/Radius").valid());
        EXPECT_GT(ui.item("Inspector/Size").y, ui.item("Inspector/Loop").y) << "after Loop";
        editor.screenshotNamed("inspector-particle-box");

        editor.key("ctrl+z");
        ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) {
            return !s.item("Inspector/Size").valid() && s.item("Inspector/Shape").valid();
        })) << "undo: a point again";
        editor.screenshotNamed("inspector-particle-undo");
        editor.key("ctrl+y");
        ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Size").valid(); }))
            << "redo: the box again";
        editor.screenshotNamed("inspector-particle-redo");

        editor.key("ctrl+s");
        std::vector<GX::SParticleEmitter> emitters;
        EXPECT_TRUE(editor.waitFor([&](const UiSnapshot&) {
            return savedEmitters(editor.projectFolder(), "Particle System", emitters) && emitters.size() == 1 &&
                   emitters[0].shape == 2;
        })) << "one box emitter in the saved scene";
        saved = editor.folder().parent_path() / "norva-particle-x-saved";
        fs::remove_all(saved);
        fs::copy(editor.projectFolder(), saved, fs::copy_options::recursive);
        editor.stopProgram();
    }

    InspectorSession again;
    ASSERT_TRUE(again.openOn(saved)) << again.error();
    ASSERT_TRUE(again.select("Particle System", "Shape")) << again.output();
    EXPECT_TRUE(again.scrollTo("Size").item("Inspector/Size").valid()) << "the box emitter after the restart";
    again.screenshotNamed("inspector-particle-after-restart");
    again.stopProgram();
    fs::remove_all(saved);
}
