#pragma once

// The object inspector over UI elements: the Editor's icons from the build,
// font files copied into the scratch project's assets, the asset browser's
// node of a file, and what the interface drew (button places, tints, tooltips).

#include <imgui.h>
#include <imgui_internal.h>

#include <gfx/imgui_impl_gfx.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Assets/Texture.h"
#include "PanelTestSupport.h"
#include "Windows/AssetsWindow.h"

namespace TestSupport
{
    class UiInspectorTest : public PanelTest
    {
    protected:
        void SetUp() override
        {
            PanelTest::SetUp();
            // Tall enough for a text input's rows below the object's own.
            ui.emplace(1000, 1400);
            GX::MainWindow::editorIconRoot = std::string(NORVA_TEST_BIN_DIR) + "/";
        }
        void TearDown() override
        {
            PanelTest::TearDown();
            GX::MainWindow::editorIconRoot.clear();
        }

        // Copies a file into the assets folder (relative path) and returns that path.
        std::string copyAsset(const std::string& source, const std::string& relative)
        {
            const std::filesystem::path target = std::filesystem::path(assets) / relative;
            std::filesystem::create_directories(target.parent_path());
            std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
            return relative;
        }
        // The asset browser's node of an assets-relative path, after a rescan.
        GX::TreeNode* assetNode(const std::string& relative)
        {
            window->assetsPanel->reloadFiles();
            return GX::TreeView::findNodeByPath(relative, window->assetsPanel->treeView->root);
        }

        // Shows the component's object, makes the edit and checks isNew after it, not after undo, again after
        // redo and on the component of the saved and reopened scene (of type `type`).
        template <class C>
        void expectEditSurvives(const std::string& label, C* component, const std::string& type,
                                const std::function<void()>& edit, const std::function<bool(const C&)>& isNew)
        {
            const std::string name = component->getGameObject()->getName();
            showObjects({component->getGameObject()});
            edit();
            EXPECT_TRUE(isNew(*component)) << label;
            undo();
            EXPECT_FALSE(isNew(*component)) << label;
            redo();
            EXPECT_TRUE(isNew(*component)) << label;
            C* back = saveAndReopen<C>(name, type);
            ASSERT_NE(back, nullptr) << label;
            EXPECT_TRUE(isNew(*back)) << label;
            GX::Undo::clearUndo();
        }

        // The centres of the buttons along a row's value column, in order, found by moving the pointer across
        // the column: the hovered item changes where one ends.
        std::vector<ImVec2> buttonCentres(const GX::TreeNode* row, float span = 200.0f)
        {
            const NorvaEditorTest::Rect r = NorvaEditorTest::UiHarness::rowRect(*row->tree, row);
            const float y = r.center().y;
            std::vector<ImVec2> centres;
            ImGuiID last = 0;
            float start = 0.0f;
            for (float x = r.maxX; x < r.maxX + span; x += 1.0f)
            {
                ui->moveMouse(ImVec2(x, y));
                frame();
                const ImGuiID id = GImGui->HoveredId;
                if (id != last)
                {
                    // An item under the column's edge where the scan starts is not one of them.
                    if (last && start > r.maxX)
                        centres.emplace_back((start + x - 1.0f) * 0.5f, y);
                    last = id;
                    start = x;
                }
            }
            // The same along each button's height.
            for (ImVec2& centre : centres)
            {
                float top = -1.0f, bottom = -1.0f;
                ImGuiID own = 0;
                ui->moveMouse(centre);
                frame();
                own = GImGui->HoveredId;
                for (float at = r.minY - 8.0f; at < r.maxY + 8.0f; at += 1.0f)
                {
                    ui->moveMouse(ImVec2(centre.x, at));
                    frame();
                    if (GImGui->HoveredId == own)
                    {
                        if (top < 0.0f)
                            top = at;
                        bottom = at;
                    }
                }
                if (top >= 0.0f)
                    centre.y = (top + bottom) * 0.5f;
            }
            ui->moveMouse(ImVec2(0.0f, 0.0f));
            frame();
            return centres;
        }

        // The alpha of each draw command of the last frame that drew the texture, in drawing order.
        static std::vector<float> drawnAlphas(const GX::Texture* texture)
        {
            std::vector<float> alphas;
            const ImDrawData* data = ImGui::GetDrawData();
            if (!texture || !data)
                return alphas;
            const ImTextureID id = ImGui_ImplGfx_TextureId(texture->handle);
            for (int l = 0; l < data->CmdListsCount; ++l)
            {
                const ImDrawList* list = data->CmdLists[l];
                for (const ImDrawCmd& cmd : list->CmdBuffer)
                    if (cmd.TextureId == id && cmd.ElemCount > 0)
                    {
                        const ImDrawVert& v = list->VtxBuffer[list->IdxBuffer[int(cmd.IdxOffset)] + int(cmd.VtxOffset)];
                        alphas.push_back(float((v.col >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f);
                    }
            }
            return alphas;
        }

        // The text width of the tooltip shown this frame; 0 without one.
        static float tooltipWidth()
        {
            ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
            return tip && tip->Active ? tip->ContentSize.x : 0.0f;
        }
    };
}
