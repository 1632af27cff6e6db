/*
 * Draws the Navigation panel, builds or clears the scene's navigation mesh, and draws that mesh
 * over the scene. The settings live in NavigationManager: update offers one number field per entry
 * of a table, sends an edit through setSettings and records an undo step if it was accepted. init
 * has to be called once to register renderNavMesh as a render callback, and the destructor takes
 * it out again. The overlay keeps its triangles in a dynamic vertex buffer that is rebuilt when
 * the vertex count changes, and building resets that count to force an upload.
 */
#include "Windows/NavigationWindow.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <vector>

#include <gfx/gfx.h>

#include "Assets/Texture.h"
#include "Build/DialogProgress.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Layout/PanelLayout.h"
#include "Windows/PanelTabMark.h"
#include "Navigation/NavigationManager.h"
#include "Renderer/BuiltinUniform.h"
#include "Renderer/Renderer.h"
#include "Shell/MainWindow.h"
#include "Widgets/UiReport.h"
#include "Widgets/Undo.h"

namespace GX
{
    namespace
    {
        // Describes one field of the panel, so drawing, editing and undo share one piece of code.
        // The member pointer selects the setting within any NavMeshSettings object.
        struct SettingRow
        {
            const char* rowId;
            const char* label;
            const char* widgetId;
            const char* description;
            float NavMeshSettings::*field;
        };

        // The size has to match the number of entries: a missing one would be filled with null
        // pointers, which update would then use as texts and as a field. A new setting needs just
        // a new entry and a higher size.
        const SettingRow settingRows[10] = {
            {"navWindowColumns1", "Walkable slope angle", "##walkable_slope_angle",
             "Change navigation walkable slope angle", &NavMeshSettings::walkableSlopeAngle},
            {"navWindowColumns2", "Walkable height", "##walkable_height", "Change navigation walkable height",
             &NavMeshSettings::walkableHeight},
            {"navWindowColumns3", "Walkable climb", "##walkable_climb", "Change navigation walkable climb",
             &NavMeshSettings::walkableClimb},
            {"navWindowColumns4", "Walkable radius", "##walkable_radius", "Change navigation walkable radius",
             &NavMeshSettings::walkableRadius},
            {"navWindowColumns5", "Max edge length", "##max_edge_length", "Change navigation max edge length",
             &NavMeshSettings::maxEdgeLength},
            {"navWindowColumns6", "Max simplification error", "##max_simplification_error",
             "Change navigation max simplification error", &NavMeshSettings::maxSimplificationError},
            {"navWindowColumns7", "Min region area", "##min_region_area", "Change navigation min region area",
             &NavMeshSettings::minRegionArea},
            {"navWindowColumns8", "Merge region area", "##merge_region_area", "Change navigation merge region area",
             &NavMeshSettings::mergeRegionArea},
            {"navWindowColumns9", "Cell size", "##cell_size", "Change navigation cell size", &NavMeshSettings::cellSize},
            {"navWindowColumns10", "Cell height", "##cell_height", "Change navigation cell height",
             &NavMeshSettings::cellHeight},
        };

        // Marks the last item for the interface report as "Navigation/" + name.
        void mark(const char* name)
        {
            if (UiReport::enabled())
                UiReport::markItem(std::string("Navigation/") + name);
        }

        // Changes one setting inside a fresh copy of the current ones. Undoing the cell size
        // therefore leaves a walkable height that was changed later as it is.
        void setField(float NavMeshSettings::*field, float value)
        {
            NavMeshSettings settings = NavigationManager::getSettings();
            settings.*field = value;
            NavigationManager::setSettings(settings);
        }

        // One step per accepted change: entry 0 the value before this frame's edit, entry 1 the value after it.
        void recordChange(const SettingRow& row, float oldValue, float newValue)
        {
            UndoData* step = Undo::addUndo(row.description);
            step->floatData.resize(2);
            step->floatData[0][nullptr] = oldValue;
            step->floatData[1][nullptr] = newValue;
            // Copied out so that the closures hold just the member pointer and no reference to the
            // row. Unlike a handler that applies the value itself, this function only records,
            // since update has already set it.
            float NavMeshSettings::*field = row.field;
            step->undoAction = [field](UndoData* d) { setField(field, d->floatData[0][nullptr]); };
            step->redoAction = [field](UndoData* d) { setField(field, d->floatData[1][nullptr]); };
        }

        // Blends the overlay by its alpha: at 0.5, half overlay and half scene. The alpha channel
        // adds to the target's with factor one, so the overlay never lowers it. No primitive type
        // is given, which means a triangle list, three vertices each.
        constexpr std::uint64_t overlayState =
            GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_LEQUAL |
            GFX_STATE_CULL_CW |
            GFX_STATE_BLEND_FUNC_SEPARATE(GFX_STATE_BLEND_SRC_ALPHA, GFX_STATE_BLEND_INV_SRC_ALPHA,
                                          GFX_STATE_BLEND_SRC_ALPHA, GFX_STATE_BLEND_ONE);
    }

    NavigationWindow::NavigationWindow() : progressDialog(std::make_unique<DialogProgress>())
    {
        progressDialog->setTitle("Baking NavMesh");
    }

    NavigationWindow::~NavigationWindow()
    {
        // The callback captures `this`, so it is removed before the members go. The buffer is
        // released afterwards, which needs gfx to be still running.
        if (!callbackId.empty())
            Renderer::removeRenderCallback(callbackId);
        destroyOverlay();
    }

    void NavigationWindow::init()
    {
        // A non-empty id means the callback is registered, so a second call does nothing and the
        // mesh isn't drawn twice.
        if (!callbackId.empty())
            return;
        callbackId = Renderer::addRenderCallback(
            [this](int view, int, int, RenderCamera*) { renderNavMesh(view); }, 1);
    }

    void NavigationWindow::update()
    {
        if (!open)
            return;
        PanelLayout& layout = PanelLayout::main();
        if (layout.begin("Navigation", &open, ImGuiWindowFlags_NoCollapse))
        {
            // The table's row and widget ids keep the ImGui state of the fields apart, so they
            // have to be unique.
            for (const SettingRow& row : settingRows)
            {
                ImGui::BeginColumns(row.rowId, 2, ImGuiOldColumnFlags_NoBorder | ImGuiOldColumnFlags_NoResize);
                ImGui::Text("%s", row.label);
                ImGui::NextColumn();
                ImGui::PushItemWidth(-1.0f);
                // Read anew for each row and frame, so undone values show up without an edit
                // buffer.
                const float before = NavigationManager::getSettings().*row.field;
                float value = before;
                // The field reports while text is being typed, so entering 45 may pass through 4
                // and leave two steps. The comparison drops edits that keep the number, such as 2
                // becoming 2.0.
                if (ImGui::InputScalar(row.widgetId, ImGuiDataType_Float, &value, nullptr, nullptr, "%.5f",
                                       ImGuiInputTextFlags_CharsScientific) &&
                    value != before)
                {
                    NavMeshSettings settings = NavigationManager::getSettings();
                    settings.*row.field = value;
                    // A refused value (a cell size or height that is not positive) changes nothing and records nothing.
                    if (NavigationManager::setSettings(settings))
                        recordChange(row, before, value);
                }
                mark(row.label);
                ImGui::PopItemWidth();
                ImGui::EndColumns();
            }
            const bool clearPressed = ImGui::Button("Clear NavMesh");
            mark("Clear NavMesh");
            if (clearPressed)
                clearNavMesh();
            ImGui::SameLine();
            const bool buildPressed = ImGui::Button("Build NavMesh");
            mark("Build NavMesh");
            if (buildPressed)
            {
                // A count of 0 differs from that of any mesh with triangles, so the next
                // renderNavMesh uploads again. Otherwise a mesh that went from 300 vertices to 300
                // different ones would not be noticed, as only the count is compared.
                overlayVertexCount = 0;
                MainWindow::addDeferredAction([this] { buildNavMesh(); });
            }
        }
        layout.end();
        markPanelTab("Navigation");
    }

    void NavigationWindow::clearNavMesh()
    {
        // The path is needed to find the file, so it is used before the manager is cleared.
        // Without a scene path, or without a file, only the mesh in memory goes.
        const std::string& scene = NavigationManager::getScenePath();
        if (!scene.empty())
        {
            const std::string file = Engine::getSingleton()->assetsPath + NavigationManager::navMeshPathFor(scene);
            if (IO::fileExists(file))
                std::remove(file.c_str());
        }
        // The query goes with the mesh: agents must not read freed tiles.
        NavigationManager::clear();
    }

    void NavigationWindow::buildNavMesh()
    {
        // The dialog is hidden as soon as buildNavMesh returns, so this relies on that call
        // blocking until the build is done, with progress reported from inside it.
        progressDialog->show();
        NavigationManager::buildNavMesh(
            [this](int percent, int total, int done) { reportBuildProgress(percent, total, done); });
        progressDialog->hide();
        if (reloadAssets)
            reloadAssets();
    }

    // `total` comes before `done` in the parameters, but the text shows done first: (25, 40, 10)
    // gives "25% (10/40 tiles)" and sets the bar to 0.25.
    void NavigationWindow::reportBuildProgress(int percent, int total, int done)
    {
        progressDialog->setText("Baking NavMesh... " + std::to_string(percent) + "% (" + std::to_string(done) + "/" +
                                std::to_string(total) + " tiles)");
        progressDialog->setProgress(float(percent) / 100.0f);
    }

    void NavigationWindow::destroyOverlay()
    {
        gfx::DynamicVertexBufferHandle handle{overlayVertexBuffer};
        if (gfx::isValid(handle))
            gfx::destroy(handle);
        // Marks the handle as invalid, so a second call, or a draw without a new buffer, finds
        // nothing to use. overlayVertexCount is left alone; the caller keeps it in step.
        overlayVertexBuffer = 0xFFFF;
    }

    void NavigationWindow::renderNavMesh(int view)
    {
        // An unset navMeshShown hook counts as "hidden", so nothing is drawn until one is
        // supplied.
        if (!navMeshShown || !navMeshShown())
            return;
        const std::vector<glm::vec3>& triangles =
            triangleSource ? triangleSource() : NavigationManager::getDebugTriangles();
        const int count = int(triangles.size());
        // Compares only the number of vertices, which avoids an upload per frame and per view.
        // After clearing, the count falls to 0: the old buffer is destroyed and no new one is
        // made.
        if (count != overlayVertexCount)
        {
            // Stored before the buffer is created, so a failed creation is not tried again until
            // the count changes.
            overlayVertexCount = count;
            destroyOverlay();
            if (count > 0)
            {
                gfx::DynamicVertexBufferHandle handle =
                    gfx::createDynamicVertexBuffer(std::uint32_t(count), Renderer::layouts.position, GFX_BUFFER_ALLOW_RESIZE);
                if (gfx::isValid(handle))
                {
                    overlayVertexBuffer = handle.idx;
                    // gfx::copy duplicates the vertices, so the upload doesn't depend on the
                    // vector afterwards. The size is in bytes: 300 vertices of 12 bytes make 3600.
                    gfx::update(handle, 0, gfx::copy(triangles.data(), std::uint32_t(count * sizeof(glm::vec3))));
                    ++overlayUploads;
                }
            }
        }
        // Covers both an empty mesh and a failed creation, as each leaves the handle invalid.
        gfx::DynamicVertexBufferHandle handle{overlayVertexBuffer};
        if (!gfx::isValid(handle))
            return;
        // The vertices are drawn untransformed, so they have to be in world space already.
        const glm::mat4 identity(1.0f);
        const glm::vec4 color(0.0f, 0.66f, 1.0f, 0.5f);
        gfx::setVertexBuffer(0, handle);
        gfx::setTransform(&identity[0][0]);
        gfx::setState(overlayState);
        if (Renderer::nullTexture && gfx::isValid(Renderer::nullTexture->handle))
            gfx::setTexture(0, Renderer::uniform(BuiltinUniform::AlbedoMap), Renderer::nullTexture->handle);
        gfx::setUniform(Renderer::uniform(BuiltinUniform::Color), &color[0]);
        // Discards the bound buffer, state and texture after the draw, so that nothing carries
        // over into the next submit.
        gfx::submit(gfx::ViewId(view), Renderer::programs.simple, 0, GFX_DISCARD_ALL);
    }
}
