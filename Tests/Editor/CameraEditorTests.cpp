// The camera inspector: values through the camera's clamping setters, the
// culling mask by layer with its check marks and shown text, the projection's
// rows swapped in the frame of the change, and a saved scene.

#include <gtest/gtest.h>

#include <string>

#include "Core/ProjectSettings.h"
#include "Inspectors/CameraEditor.h"
#include "InspectorTestSupport.h"
#include "Renderer/Camera.h"

namespace
{
    // Edits cameras through the inspector's rows, by typed text, picked items or a direct onChange
    // call, then reads the result back from the cameras, the undo records and the rows shown
    // afterwards. A test sets its layer names and camera values first, calls showCameras with the
    // cameras to inspect and only then edits. The first camera in that list decides what is shown
    // and which way a layer toggles, while an edit goes to every camera listed. The layer names
    // live in global project settings, so the fixture saves them before each test and puts them
    // back afterwards.
    class CameraInspector : public TestSupport::InspectorTest
    {
    protected:
        void SetUp() override
        {
            InspectorTest::SetUp();
            savedLayers = GX::ProjectSettings::global().layers;
        }
        void TearDown() override
        {
            // The settings are global and outlive the test, so names such as "Water" left here
            // would change the mask items the next test sees.
            GX::ProjectSettings::global().layers = savedLayers;
            InspectorTest::TearDown();
        }
        GX::CameraEditor* showCameras(const std::vector<GX::Camera*>& list) { return inspect<GX::CameraEditor>(list); }
        GX::PropComboBox* mask() { return row<GX::PropComboBox>("Culling mask"); }
        std::vector<std::string> savedLayers;
    };

    // A 32-bit mask fits in unsigned long, so to_ulong cannot throw and the cast loses nothing.
    std::uint32_t bits(const GX::Camera* camera) { return std::uint32_t(camera->cullingMask.to_ulong()); }
}

TEST_F(CameraInspector, ValuesGoThroughTheCamerasClampsAndRedoClampsAgain)
{
    GX::Camera* camera = withComponent<GX::Camera>("Main Camera");
    camera->setFov(60.0f);
    showCameras({camera});
    EXPECT_EQ(current()->name, "CameraEditor");
    typeInto(row("FOV"), "200");
    EXPECT_FLOAT_EQ(camera->getFov(), 179.0f);
    // Index 1 of floatData holds the values after the edit. With one camera inspected, the map's
    // first entry is that camera's.
    EXPECT_FLOAT_EQ(GX::Undo::records.back()->floatData[1].begin()->second, 200.0f) << "kept as entered";
    undo();
    EXPECT_FLOAT_EQ(camera->getFov(), 60.0f);
    // The record holds 200, not 179, so redo arrives at 179 only if it goes through the clamping
    // setter again.
    redo();
    EXPECT_FLOAT_EQ(camera->getFov(), 179.0f);

    // Both numbers of each pair lie outside their range, so one entry tests two limits: a viewport
    // size of (0, 2) becomes (0.001, 1).
    const struct { const char* row; glm::vec2 entered, near; } cases[] = {
        {"Clipping planes", {-1.0f, 20000.0f}, {0.0f, 10000.0f}},
        {"Viewport size", {0.0f, 2.0f}, {0.001f, 1.0f}},
        {"Viewport position", {-0.5f, 1.5f}, {0.0f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        auto* vector = row<GX::PropVector2>(c.row);
        ASSERT_NE(vector, nullptr) << c.row;
        // Calling onChange directly hands over both components at once, where typing would edit
        // one field at a time.
        vector->onChange(vector, c.entered);
    }
    EXPECT_FLOAT_EQ(camera->getNearClipDistance(), 0.0f);
    EXPECT_FLOAT_EQ(camera->getFarClipDistance(), 10000.0f);
    EXPECT_FLOAT_EQ(camera->getViewportWidth(), 0.001f);
    EXPECT_FLOAT_EQ(camera->getViewportHeight(), 1.0f);
    EXPECT_FLOAT_EQ(camera->getViewportX(), 0.0f);
    EXPECT_FLOAT_EQ(camera->getViewportY(), 1.0f);

    // Depth differs from the clamped rows: a negative entry is dropped before anything is
    // recorded, so the count of steps must stay the same as well as the value.
    const std::size_t steps = GX::Undo::records.size();
    auto* depth = row<GX::PropInt>("Depth");
    depth->onChange(depth, -1);
    EXPECT_EQ(GX::Undo::records.size(), steps) << "a negative depth records nothing";
    EXPECT_EQ(camera->getDepth(), 0);
    depth->onChange(depth, 4);
    EXPECT_EQ(camera->getDepth(), 4);
    EXPECT_EQ(undoName(), "Change camera depth");
}

TEST_F(CameraInspector, ALayerTogglesInEveryCameraByTheFirstCamerasBit)
{
    GX::ProjectSettings::global().layers = {"Water", "UI"};
    GX::Camera* first = withComponent<GX::Camera>("First");
    GX::Camera* second = withComponent<GX::Camera>("Second");
    // Bit 0 is Default, bit 1 Water and bit 2 UI. Two items stand before the layers in the list,
    // so item n toggles bit n - 2.
    first->cullingMask = std::bitset<32>(0b1001u);
    second->cullingMask = std::bitset<32>(0b0110u);
    showCameras({first, second});
    EXPECT_EQ(mask()->items, (std::vector<std::string>{"Nothing", "Everything", "Default", "Water", "UI"}));

    // Bit 0 is set in the first camera, so the pick clears it in both: 1001 becomes 1000, and 0110
    // had it clear already.
    pick(mask(), 2);
    EXPECT_EQ(bits(first), 0b1000u);
    EXPECT_EQ(bits(second), 0b0110u);
    // Now the first camera's bit 0 is clear, so the same pick sets it in both, and 0110 becomes
    // 0111. Toggling each camera by its own bit would have given 0111 one pick earlier.
    pick(mask(), 2);
    EXPECT_EQ(bits(first), 0b1001u);
    EXPECT_EQ(bits(second), 0b0111u);
    undo();
    EXPECT_EQ(bits(first), 0b1000u);
    EXPECT_EQ(bits(second), 0b0110u);
}

TEST_F(CameraInspector, EverythingNothingAndMixedShowTheirChecksAndText)
{
    GX::ProjectSettings::global().layers = {"Water", "UI"};
    GX::Camera* camera = withComponent<GX::Camera>("Cam");
    // Only bit 1 is set, which checks item 3, "Water". A mask that is neither empty nor full reads
    // "Mixed".
    camera->cullingMask = std::bitset<32>(0b010u);
    showCameras({camera});
    EXPECT_EQ(mask()->currentText, "Mixed");
    EXPECT_EQ(mask()->itemChecks, (std::vector<bool>{false, false, false, true, false}));

    pick(mask(), 1);
    EXPECT_EQ(bits(camera), 0xFFFFFFFFu) << "all 32 bits, named or not";
    EXPECT_EQ(mask()->currentText, "Everything");
    EXPECT_EQ(mask()->itemChecks, (std::vector<bool>{false, true, true, true, true}));

    pick(mask(), 0);
    EXPECT_EQ(bits(camera), 0u);
    EXPECT_EQ(mask()->currentText, "Nothing");
    EXPECT_EQ(mask()->itemChecks, (std::vector<bool>{true, false, false, false, false}));
}

TEST_F(CameraInspector, FortyLayerNamesGiveItemsForTheFirstThirtyTwoOnly)
{
    std::vector<std::string> layers;
    for (int i = 1; i < 40; ++i)
        layers.push_back("Layer" + std::to_string(i));
    // These 39 names and the built-in Default make 40 layers, but the mask has 32 bits, so the
    // list ends at 2 + 32 = 34 items.
    GX::ProjectSettings::global().layers = layers;
    GX::Camera* camera = withComponent<GX::Camera>("Cam");
    // The lowest and the highest bit are set. Picking item 33 clears bit 31 and must leave bit 0
    // alone.
    camera->cullingMask = std::bitset<32>(0x80000001u);
    showCameras({camera});
    ASSERT_EQ(mask()->items.size(), 34u);
    EXPECT_EQ(mask()->items.back(), "Layer31");
    EXPECT_TRUE(mask()->itemChecks[33]) << "bit 31";
    EXPECT_EQ(mask()->currentText, "Mixed");
    pick(mask(), 33);
    EXPECT_EQ(bits(camera), 1u);
    const std::size_t steps = GX::Undo::records.size();
    pick(mask(), 40);  // no such item: a step with every mask unchanged
    EXPECT_EQ(GX::Undo::records.size(), steps + 1);
    EXPECT_EQ(bits(camera), 1u);
}

TEST_F(CameraInspector, TheProjectionSwapsFovAndSizeInTheSameFrame)
{
    GX::Camera* perspective = withComponent<GX::Camera>("P");
    GX::Camera* orthographic = withComponent<GX::Camera>("O");
    orthographic->setProjectionType(GX::ProjectionType::Orthographic);
    // The perspective camera comes first, so the FOV row is shown, yet a typed FOV is also stored
    // in the orthographic camera.
    showCameras({perspective, orthographic});
    ASSERT_NE(row("FOV"), nullptr);
    EXPECT_EQ(row("Size"), nullptr);
    typeInto(row("FOV"), "50");
    EXPECT_FLOAT_EQ(perspective->getFov(), 50.0f);
    EXPECT_FLOAT_EQ(orthographic->getFov(), 50.0f);

    pick(row<GX::PropComboBox>("Projection"), 1);
    EXPECT_EQ(row("FOV"), nullptr);
    EXPECT_NE(row("Size"), nullptr);
    // The second camera was orthographic before the pick, so undo must give each camera its own
    // former type, not one type to both.
    undo();
    EXPECT_NE(row("FOV"), nullptr);
    EXPECT_EQ(perspective->getProjectionType(), GX::ProjectionType::Perspective);
    EXPECT_EQ(orthographic->getProjectionType(), GX::ProjectionType::Orthographic);
}

TEST_F(CameraInspector, AFovEditSurvivesSavingAndReopening)
{
    GX::Camera* camera = withComponent<GX::Camera>("Main Camera");
    showCameras({camera});
    typeInto(row("FOV"), "33");
    // The value is checked on the camera that saveAndReopen returns, which shows that it went
    // through the saved scene.
    GX::Camera* reopened = saveAndReopen<GX::Camera>("Main Camera", "Camera");
    ASSERT_NE(reopened, nullptr);
    EXPECT_FLOAT_EQ(reopened->getFov(), 33.0f);
}
