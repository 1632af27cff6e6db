// The rigid body, sphere collider and vehicle inspectors in the real Editor,
// under an X server of its own, on a copy of the Showcase sample whose cube
// also carries a rigid body, a sphere collider and a two-wheel vehicle; the
// wheel groups are opened by clicks through the server's pointer as a person
// opens them. Checked on the interface report; the screenshots stay in
// <temp>/norva-editor-x-shots/.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Serialization/SComponents.h"
#include "Serialization/SGameObject.h"
#include "Serialization/SPhysics.h"
#include "ShowcaseCopy.h"
#include "InspectorXSession.h"

namespace fs = std::filesystem;
using testsupport::InspectorSession;
using testsupport::UiSnapshot;

namespace
{
    // The Showcase sample copied to `to`, its "Cube" given a rigid body, a sphere collider and a vehicle of two
    // wheels after its own components.
    bool physicsShowcase(const fs::path& to)
    {
        return testsupport::copyShowcase(to, NORVA_TEST_SOURCE_DIR, [](GX::SScene& record) {
            bool found = false;
            for (GX::SGameObject& object : record.gameObjects)
                if (object.name == "Cube")
                {
                    GX::SRigidBody body;
                    body.mass = 2.5f;
                    body.index = 100;
                    object.rigidBodies.push_back(body);
                    GX::SSphereCollider sphere;
                    sphere.radius = 0.75f;
                    sphere.index = 101;
                    object.sphereColliders.push_back(sphere);
                    GX::SVehicle vehicle;
                    vehicle.index = 102;
                    vehicle.wheels.resize(2);
                    vehicle.wheels[1].radius = 0.35f;
                    object.vehicles.push_back(vehicle);
                    found = true;
                }
            return found;
        });
    }

}

TEST(PhysicsInspectorsThroughX, CubeWithABodyASphereAndATwoWheelVehicleShowsTheirRowsAndOpensItsWheels)
{
    const fs::path source = fs::temp_directory_path() / ("norva-physics-x-" + std::to_string(getpid()));
    ASSERT_TRUE(physicsShowcase(source));
    InspectorSession editor;
    const std::string failure = editor.openCopy(source);
    if (!failure.empty() && editor.lacksTools())
        GTEST_SKIP() << failure;
    ASSERT_TRUE(failure.empty()) << failure;
    UiSnapshot ui = editor.waitFrames(3);
    ASSERT_TRUE(ui.item("Hierarchy/Cube").valid());
    editor.click(ui.item("Hierarchy/Cube").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Transform").valid(); }))
        << editor.output();
    // The mesh renderer's rows (with its material's) come first: the wheel over the panel brings the body's into view.
    ui = editor.waitFrames(2);
    const ImVec2 overInspector = ui.window("Inspector").centre();
    for (int notch = 0; notch < 30 && !(ui.item("Inspector/Rigidbody").valid() && ui.item("Inspector/Offset Position").valid());
         ++notch)
    {
        editor.click(overInspector, 5);
        ui = editor.waitFrames(2);
    }
    ASSERT_TRUE(ui.item("Inspector/Rigidbody").valid()) << editor.output();
    ui = editor.waitFrames(3);
    for (const char* row : {"Rigidbody", "Static", "Kinematic", "Use own gravity", "Friction", "Bounciness",
                            "Linear damping", "Angular damping", "Mass", "Freeze Position", "Freeze Rotation",
                            "SphereCollider", "Is Trigger", "Offset Position"})
        EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
    EXPECT_FALSE(ui.item("Inspector/Gravity").valid()) << "the body uses the world's gravity";
    EXPECT_LT(ui.item("Inspector/Mass").y, ui.item("Inspector/Freeze Position").y);
    editor.screenshotNamed("inspector-physics-cube");

    // The vehicle's rows lie below the panel's bottom: the mouse wheel over the panel brings them into view.
    const ImVec2 overPanel = ui.item("Inspector/Mass").centre();
    for (int notch = 0; notch < 20 && !(ui.item("Inspector/Wheel 1").valid() && ui.item("Inspector/Is Front Wheel").valid());
         ++notch)
    {
        editor.click(overPanel, 5);
        ui = editor.waitFrames(2);
    }
    ui = editor.waitFrames(3);
    for (const char* row : {"Vehicle", "Invert forward", "Axis", "Wheels", "Wheel 1"})
        EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
    ASSERT_TRUE(ui.item("Inspector/Wheel 1").valid());
    EXPECT_TRUE(ui.item("Inspector/Is Front Wheel").valid()) << "a new wheel group is open";

    // A click on the arrow of "Wheel 1" closes it, so "Wheel 2" follows right below; another opens it again.
    const testsupport::ScreenRect first = ui.item("Inspector/Wheel 1");
    const ImVec2 arrow(float(first.x) + 0.75f * float(first.height), first.centre().y);
    editor.click(arrow);
    ASSERT_TRUE(editor.waitFor([&](const UiSnapshot& s) {
        const testsupport::ScreenRect second = s.item("Inspector/Wheel 2");
        return second.valid() && second.y - first.y < 3 * first.height;
    })) << "Wheel 1 closed";
    editor.screenshotNamed("inspector-vehicle-wheel-closed");
    editor.click(arrow);
    ASSERT_TRUE(editor.waitFor([&](const UiSnapshot& s) {
        const testsupport::ScreenRect row = s.item("Inspector/Is Front Wheel");
        return row.valid() && row.y > first.y;
    })) << "Wheel 1 open again";
    ui = editor.waitFrames(3);
    // Wheel 1's rows down to Wheel 2 into view.
    for (int notch = 0; notch < 12 && !ui.item("Inspector/Wheel 2").valid(); ++notch)
    {
        editor.click(overPanel, 5);
        ui = editor.waitFrames(2);
    }
    ui = editor.waitFrames(3);
    ASSERT_TRUE(ui.item("Inspector/Wheel 2").valid());
    for (const char* row : {"Connected object", "Is Front Wheel", "Connection Point", "Width", "Suspension Stiffness",
                            "Suspension Damping", "Suspension Compression", "Suspension Rest Length"})
        EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
    // (Each wheel's rows carry the same labels: the report names the last drawn, so no order across them.)
    editor.screenshotNamed("inspector-vehicle-wheels");
    editor.stopProgram();
}

namespace
{
    // The y of a reported "x y z" position (NaN when there is none).
    float heightOf(const std::string& position)
    {
        float x = 0, y = 0, z = 0;
        return std::sscanf(position.c_str(), "%f %f %f", &x, &y, &z) == 3 ? y : std::nanf("");
    }
}

// A cube from Create Object given a rigid body and a box collider through
// Add Component, held above the sample's ground: in Play it falls, lands on
// the ground and stays there.
TEST(PhysicsInspectorsThroughX, ACubeGivenABodyLandsOnTheSampleGroundInPlay)
{
    const fs::path source = fs::temp_directory_path() / ("norva-physics-drop-x-" + std::to_string(getpid()));
    ASSERT_TRUE(testsupport::copyShowcase(source, NORVA_TEST_SOURCE_DIR, [](GX::SScene&) { return true; }));
    InspectorSession editor;
    const std::string failure = editor.openCopy(source);
    if (!failure.empty() && editor.lacksTools())
        GTEST_SKIP() << failure;
    ASSERT_TRUE(failure.empty()) << failure;

    // The new cube sits 7 units in front of the scene camera, about 2 units above the ground.
    ASSERT_TRUE(editor.choose({"Create Object", "Primitives", "Cube"}));
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.value("selection") == "Cube"; }));
    const float start = heightOf(editor.waitFrames(2).value("position"));
    ASSERT_GT(start, 1.5f);
    ASSERT_TRUE(editor.choose({"Add Component", "Physics", "Rigidbody"}));
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Rigidbody").valid(); }));
    ASSERT_TRUE(editor.choose({"Add Component", "Physics", "Box Collider"}));
    editor.waitFrames(3);

    // Play (the scene is saved first), then the new cube, the last "Cube" row, picked in the hierarchy.
    const testsupport::ScreenRect scene = editor.ui().window("Scene");
    editor.moveTo(ImVec2(float(scene.x + 40), float(scene.y + 80)));
    editor.key("F5");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.window("Game").valid(); }, std::chrono::seconds(60)))
        << editor.output();
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Hierarchy/Cube").valid(); }));
    editor.click(editor.ui().item("Hierarchy/Cube").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.value("selection") == "Cube"; }));

    // Followed frame by frame until it has not moved for ten frames, or has fallen well below the ground.
    float height = heightOf(editor.ui().value("position"));
    int still = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (still < 10 && height > -5.0f && std::chrono::steady_clock::now() < end && editor.programRunning())
    {
        const float next = heightOf(editor.waitFrames(1).value("position"));
        still = std::fabs(next - height) < 1e-3f ? still + 1 : 0;
        height = next;
    }
    editor.screenshotNamed("physics-cube-landed");
    EXPECT_NEAR(height, 0.5f, 0.05f) << "the unit cube rests on the ground's top (y = 0)";
    editor.key("shift+F5");
    EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) { return !s.window("Game").valid(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(editor.programRunning()) << editor.output();
}
