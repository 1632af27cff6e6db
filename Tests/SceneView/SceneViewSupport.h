/*
 * Runs a scene view inside the interface harness and turns its effects into plain fields a test
 * can read. SetUp builds the batching scene, then the harness, and points the view's services at
 * the fixture's own record, counters and toast list. A test calls makeView first and then frame
 * once for each step of interface time; input given to the harness between two frames is met by
 * the next one. The window rectangle is read anew in each frame, so changing windowPos or
 * windowSize moves or resizes the view.
 */
#pragma once

// A scene view over the batching cases' scene, driven through the interface
// harness: the view's window placed at a fixed rectangle, its settings in a
// record of the test, its hooks recorded.

#include <imgui.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BatchingSupport.h"
#include "CapturedLog.h"
#include "EditorUiHarness.h"

#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/InputManager.h"
#include "Renderer/Camera.h"
#include "Renderer/RenderTexture.h"
#include "Shell/MainWindow.h"
#include "Widgets/Undo.h"
#include "Windows/Gizmo.h"
#include "Windows/SceneWindow.h"

namespace sceneview
{
    constexpr int keyA = 4, keyD = 7, keyE = 8, keyQ = 20, keyR = 21, keyT = 23, keyW = 26, key1 = 30, key2 = 31;
    constexpr int keyDelete = 76, leftCtrl = 224, leftShift = 225;

    class SceneViewTest : public BatchingTest, public testsupport::CapturedLog
    {
    protected:
        std::unique_ptr<NorvaEditorTest::UiHarness> ui;
        std::unique_ptr<GX::SceneWindow> view;
        GX::SceneViewSettings settings;
        int saves = 0;
        bool saveFails = false;
        int duplicates = 0, deletions = 0;
        std::vector<std::string> toasts;
        ImVec2 windowPos = ImVec2(0, 0);
        ImVec2 windowSize = ImVec2(1920, 1080);

        void SetUp() override
        {
            BatchingTest::SetUp();
            ui = std::make_unique<NorvaEditorTest::UiHarness>(1920, 1080);
            GX::SceneWindowServices::reset();
            GX::SceneWindowServices::settings = &settings;
            GX::SceneWindowServices::saveSettings = [this] {
                // Counts attempts, failed ones included; saveFails makes the view see a failed
                // write.
                ++saves;
                return !saveFails;
            };
            GX::SceneWindowServices::clientSize = [] { return glm::ivec2(1920, 1080); };
            GX::SceneWindowServices::duplicateSelection = [this] { ++duplicates; };
            GX::SceneWindowServices::deleteSelection = [this] { ++deletions; };
            GX::SceneWindowServices::showToast = [this](const std::string& text, int) { toasts.push_back(text); };
            GX::Undo::clearUndo();
        }

        void TearDown() override
        {
            // The view goes while its services and the harness still exist. The global view
            // pointers are cleared next, because they would point at freed memory.
            view.reset();
            GX::mainSceneView = GX::currentSceneView = GX::mouseOwnerView = nullptr;
            GX::Undo::clearUndo();
            GX::SceneWindowServices::reset();
            GX::MainWindow::clearDeferredActions();
            ui.reset();
            BatchingTest::TearDown();
        }

        // The main view, made and initialised as the main window does.
        GX::SceneWindow& makeView()
        {
            // On a second call in one test the new view is constructed before the assignment frees
            // the old one.
            view = std::make_unique<GX::SceneWindow>("Scene", -1, true);
            GX::mainSceneView = GX::currentSceneView = view.get();
            view->init();
            return *view;
        }

        // The view's frame with its window at windowPos / windowSize.
        std::function<void()> draw()
        {
            return [this] {
                ImGui::SetNextWindowPos(windowPos);
                ImGui::SetNextWindowSize(windowSize);
                view->update();
            };
        }

        void frame() { ui->frame(draw()); }

        // A point on the view's image.
        ImVec2 imagePoint(float fx = 0.5f, float fy = 0.5f) const
        {
            // Fractions run over the image below the 22-pixel title: with the default window, 0.5
            // and 0.5 give (960, 551).
            return ImVec2(windowPos.x + windowSize.x * fx, windowPos.y + 22.0f + (windowSize.y - 22.0f) * fy);
        }
    };
}
