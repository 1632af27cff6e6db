/*
 * Draws the Lighting panel and turns its edits into undoable writes to global state held by
 * Renderer, Environment and LightmapBaker. update opens the panel and drawRows lays out its rows;
 * an edit goes to a change handler, and nearly all handlers pass the old and new value to
 * recordStep, which stores the step and applies the value. Drag fields and colour pickers work on
 * member buffers that live across frames, so loadEditBuffers has to run when that state changes
 * elsewhere, and the handlers of buffered values write the buffer too. Rebuilding, clearing and
 * baking go through deferred actions instead of running amid the rows.
 */
#include "Windows/LightingWindow.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <stdexcept>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/Material.h"
#include "Assets/Texture.h"
#include "Components/Component.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Layout/PanelLayout.h"
#include "Windows/PanelTabMark.h"
#include "Lightmapping/BakeProgress.h"
#include "Lightmapping/LightmapBaker.h"
#include "Renderer/Environment.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"
#include "Renderer/StaticBatching.h"
#include "Serialization/Scene.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "UI/ImGuiWidgets.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"
#include "Widgets/UiReport.h"
#include "Widgets/Undo.h"

namespace GX
{
    namespace
    {
        // One undo step over a global value: entry 0 the old value, entry 1 the
        // new one, keyed by null; undo, redo and the handler apply alike.
        template <class T>
        void recordStep(const char* description, std::vector<std::map<void*, T>> UndoData::*list, T oldValue,
                        T newValue, std::function<void(T)> apply)
        {
            // The member pointer `list` picks which typed store of UndoData holds the pair, so one
            // template serves int, bool, float and vec4 values. Old and new are not compared here:
            // a caller that wants no step for an unchanged value has to test that first, as the
            // fog distance rows do.
            UndoData* step = Undo::addUndo(description);
            (step->*list).resize(2);
            (step->*list)[0][nullptr] = oldValue;
            (step->*list)[1][nullptr] = newValue;
            // Values are read back from the step that is passed in, while `apply` is copied into
            // both closures. A handler whose `apply` captures `this` therefore needs the window to
            // outlive its undo steps.
            step->undoAction = [list, apply](UndoData* d) { apply((d->*list)[0][nullptr]); };
            step->redoAction = [list, apply](UndoData* d) { apply((d->*list)[1][nullptr]); };
            apply(newValue);
        }

        // Marks the last item for the interface report as "Lighting/" + name.
        void mark(const char* name)
        {
            // The path string is built only while reporting is on, so a normal frame pays just for
            // the test. The mark lands on the item ImGui submitted last, so the call belongs
            // directly after its widget.
            if (UiReport::enabled())
                UiReport::markItem(std::string("Lighting/") + name);
        }

        // Requests a new realtime GI update after a sky change. With realtime GI off nothing is
        // flagged; onChangeRealtimeGI raises the flag itself when it is switched on.
        void refreshRealtimeGI()
        {
            if (Renderer::gi.realtimeEnabled)
                Renderer::gi.dirty = true;
        }

        // Shared by undo, redo and clearing. An empty name stands for "no sky material", so a step
        // can describe both states with plain strings; the location is ignored in that case.
        void setSkyMaterial(const std::string& location, const std::string& name)
        {
            Environment::skyMaterial = name.empty() ? nullptr : Material::load(location, name);
            refreshRealtimeGI();
        }

        // A two-column row: the label left, the widget filling the right column.
        template <class F>
        void row(const char* id, const char* label, F&& widget)
        {
            // The id keeps one row's column state apart from another's, so each call needs its own
            // id within the panel.
            ImGui::BeginColumns(id, 2, ImGuiOldColumnFlags_NoBorder | ImGuiOldColumnFlags_NoResize);
            ImGui::Text("%s", label);
            ImGui::NextColumn();
            // A negative width stretches the widget to the right edge of the column. It is popped
            // below so that the buttons and rows that follow don't inherit it.
            ImGui::PushItemWidth(-1.0f);
            widget();
            // Runs straight after the widget, while that is still ImGui's last item; for example,
            // the fog colour row is reported as "Lighting/Fog color". If a widget callback draws
            // several items, only its last one gets the row's label.
            mark(label);
            ImGui::PopItemWidth();
            ImGui::EndColumns();
        }

        void sectionBreak()
        {
            ImGui::Dummy(ImVec2(20.0f, 5.0f));
            ImGui::Separator();
            ImGui::Dummy(ImVec2(20.0f, 5.0f));
        }

        // A combo of the names; `choose` gets the chosen index (also when it is the current one).
        template <class F>
        void combo(const char* id, const char* preview, const std::vector<std::string>& names, int current, F&& choose)
        {
            // EndCombo may be called only when BeginCombo returned true, hence the early return
            // for a closed list.
            if (!ImGui::BeginCombo(id, preview))
                return;
            for (int i = 0; i < int(names.size()); ++i)
            {
                // A `current` outside the list, such as -1, matches no entry: the list then opens
                // with nothing highlighted and no default focus.
                const bool selected = i == current;
                if (ImGui::Selectable(names[std::size_t(i)].c_str(), selected))
                    choose(i);
                // Refers to the Selectable just submitted, so it has to come before the next entry
                // is drawn. It makes the list open at the current choice.
                if (selected)
                    ImGui::SetItemDefaultFocus();
            }
            ImGui::EndCombo();
        }

        // Gives the scene's path without its extension, the base of its lightmap folder. The two
        // parts are joined as they come, so the separator has to be part of what getFilePath
        // returns.
        std::string sceneStem()
        {
            const std::string& scene = Scene::loadedScene;
            return IO::getFilePath(scene) + IO::getFileNameWithoutExtension(scene);
        }
    }

    // Constructor and destructor are generated here, where BakeProgress is a complete type; the
    // header only declares it.
    LightingWindow::LightingWindow() = default;
    LightingWindow::~LightingWindow() = default;

    // Copies the live values into the buffers that the widgets edit. Without this after a scene
    // load, the panel would show the previous scene's values, and finishing an edit would start
    // from them.
    void LightingWindow::loadEditBuffers()
    {
        ambientBuffer = Renderer::ambient.color;
        fogColorBuffer = Renderer::fog.color;
        fogDensityBuffer = Renderer::fog.density;
        realtimeGIIntensityBuffer = Renderer::gi.realtimeIntensity;
        bakedGIIntensityBuffer = LightmapBaker::giIntensity;
    }

    // Sets the baker's values only. bakedGIIntensityBuffer keeps its old content, so
    // loadEditBuffers has to follow for the panel to show the intensity read here.
    void LightingWindow::readBakeSettings(const EditorSettings& from)
    {
        LightmapBaker::giEnabled = from.bakedGI;
        LightmapBaker::giBounces = from.bakedGIBounces;
        LightmapBaker::giIntensity = from.bakedGIIntensity;
        LightmapBaker::giQuality = from.bakedGIQuality;
        LightmapBaker::defaultLightmapSize = from.defaultLightmapSize;
    }

    // Mirror of readBakeSettings: a setting added to one has to be added to the other, or it is
    // lost between sessions of reading and writing. It takes the baker's applied values, so an
    // intensity still being dragged is not included.
    void LightingWindow::writeBakeSettings(EditorSettings& to)
    {
        to.bakedGI = LightmapBaker::giEnabled;
        to.bakedGIBounces = LightmapBaker::giBounces;
        to.bakedGIIntensity = LightmapBaker::giIntensity;
        to.bakedGIQuality = LightmapBaker::giQuality;
        to.defaultLightmapSize = LightmapBaker::defaultLightmapSize;
    }

    // ---- Handlers

    void LightingWindow::onChangeSkyModel(int oldValue, int newValue)
    {
        // The type is spelled out because a lambda cannot be matched to std::function<void(T)> by
        // deduction. The enum travels as an int, using the index of the combo in drawRows: 0 for
        // "Box", 1 for "Sphere".
        recordStep<int>("Change sky model", &UndoData::intData, oldValue, newValue, [](int v) {
            Renderer::sky.model = SkyModel(v);
            refreshRealtimeGI();
        });
    }

    // Stores the materials as location and name, not as pointers, so undo and redo load them again
    // through setSkyMaterial and the step doesn't depend on a Material staying alive. A null
    // `material` is accepted and recorded as empty strings, which redo turns into "no sky
    // material".
    void LightingWindow::onDropSkyboxMaterial(Material* material)
    {
        Material* old = Environment::skyMaterial;
        UndoData* step = Undo::addUndo("Change sky material");
        // Four slots: 0 and 1 hold the old location and name, 2 and 3 the new ones. Undo reads the
        // first pair, redo the second.
        step->stringData.resize(4);
        step->stringData[0][nullptr] = old ? old->getLocation() : "";
        step->stringData[1][nullptr] = old ? old->getName() : "";
        step->stringData[2][nullptr] = material ? material->getLocation() : "";
        step->stringData[3][nullptr] = material ? material->getName() : "";
        step->undoAction = [](UndoData* d) { setSkyMaterial(d->stringData[0][nullptr], d->stringData[1][nullptr]); };
        step->redoAction = [](UndoData* d) { setSkyMaterial(d->stringData[2][nullptr], d->stringData[3][nullptr]); };
        // The material is already loaded, so it is assigned directly instead of going through
        // setSkyMaterial; the GI refresh which that function would have done is then called by
        // hand.
        Environment::skyMaterial = material;
        refreshRealtimeGI();
    }

    // The new state is always "none", so the step needs only the old location and name, and redo
    // passes constants. With no sky material set, it still records a step, whose undo also ends in
    // "none".
    void LightingWindow::onClearSkyboxMaterial()
    {
        Material* old = Environment::skyMaterial;
        UndoData* step = Undo::addUndo("Change skybox material");
        step->stringData.resize(2);
        step->stringData[0][nullptr] = old ? old->getLocation() : "";
        step->stringData[1][nullptr] = old ? old->getName() : "";
        step->undoAction = [](UndoData* d) { setSkyMaterial(d->stringData[0][nullptr], d->stringData[1][nullptr]); };
        step->redoAction = [](UndoData*) { setSkyMaterial("", ""); };
        setSkyMaterial("", "");
    }

    void LightingWindow::onChangeAmbientColor(glm::vec4 oldValue, glm::vec4 newValue)
    {
        // Writes the buffer along with the renderer, since undo and redo arrive here without the
        // widget: otherwise the picker would go on showing the undone colour.
        recordStep<glm::vec4>("Change ambient color", &UndoData::vec4Data, oldValue, newValue, [this](glm::vec4 v) {
            Renderer::ambient.color = v;
            ambientBuffer = v;
        });
    }

    void LightingWindow::onChangeRealtimeGI(bool oldValue, bool newValue)
    {
        recordStep<bool>("Change realtime GI enabled", &UndoData::boolData, oldValue, newValue, [](bool v) {
            Renderer::gi.realtimeEnabled = v;
            // Switching on requests a first update. Switching off cancels a pending one and
            // releases the environment, and undoing a switch-on takes that same path.
            Renderer::gi.dirty = v;
            if (!v)
                Environment::releaseEnvironment();
        });
    }

    void LightingWindow::onChangeRealtimeGIIntensity(float oldValue, float newValue)
    {
        // The renderer gets the intensity only here, once the drag has ended; while dragging, just
        // the buffer moves.
        recordStep<float>("Change realtime GI intensity", &UndoData::floatData, oldValue, newValue, [this](float v) {
            Renderer::gi.realtimeIntensity = v;
            realtimeGIIntensityBuffer = v;
        });
    }

    void LightingWindow::onChangeFogEnabled(bool oldValue, bool newValue)
    {
        recordStep<bool>("Change fog enabled", &UndoData::boolData, oldValue, newValue,
                         [](bool v) { Renderer::fog.enabled = v; });
    }

    void LightingWindow::onChangeFogColor(glm::vec4 oldValue, glm::vec4 newValue)
    {
        // As with the ambient colour, the buffer follows so that undo shows in the picker. Unlike
        // that colour, fog has no live preview, so the renderer still holds the old value when the
        // handler is called.
        recordStep<glm::vec4>("Change fog color", &UndoData::vec4Data, oldValue, newValue, [this](glm::vec4 v) {
            Renderer::fog.color = v;
            fogColorBuffer = v;
        });
    }

    void LightingWindow::onChangeFogStartDistance(float oldValue, float newValue)
    {
        // No buffer to update: the distance rows read the renderer afresh each frame, so an undone
        // value appears by itself. The handler for the end distance works the same way.
        recordStep<float>("Change fog start distance", &UndoData::floatData, oldValue, newValue,
                          [](float v) { Renderer::fog.startDistance = v; });
    }

    void LightingWindow::onChangeFogEndDistance(float oldValue, float newValue)
    {
        recordStep<float>("Change fog end distance", &UndoData::floatData, oldValue, newValue,
                          [](float v) { Renderer::fog.endDistance = v; });
    }

    void LightingWindow::onChangeFogDensity(float oldValue, float newValue)
    {
        recordStep<float>("Change fog density", &UndoData::floatData, oldValue, newValue, [this](float v) {
            Renderer::fog.density = v;
            fogDensityBuffer = v;
        });
    }

    void LightingWindow::onChangeFogType(int oldValue, int newValue)
    {
        // The int is the index in the fog type list of drawRows, cast straight to FogMode. The
        // order of the names there has to match the enum: 0 linear, 1 exponential, 2 exponential
        // squared.
        recordStep<int>("Change fog type", &UndoData::intData, oldValue, newValue,
                        [](int v) { Renderer::fog.mode = FogMode(v); });
    }

    void LightingWindow::onChangeFogIncludeSkybox(bool oldValue, bool newValue)
    {
        recordStep<bool>("Change fog include skybox", &UndoData::boolData, oldValue, newValue,
                         [](bool v) { Renderer::fog.includeSkybox = v; });
    }

    void LightingWindow::onChangeLightmapSize(int oldValue, int newValue)
    {
        // Takes the size itself, such as 1024, not its position in lightmapSizes. Changing that
        // list therefore doesn't alter what older undo steps mean.
        recordStep<int>("Change default lightmap size", &UndoData::intData, oldValue, newValue,
                        [](int v) { LightmapBaker::defaultLightmapSize = v; });
    }

    void LightingWindow::onChangeGIBake(bool oldValue, bool newValue)
    {
        recordStep<bool>("Enable GI bake", &UndoData::boolData, oldValue, newValue,
                         [](bool v) { LightmapBaker::giEnabled = v; });
    }

    void LightingWindow::onChangeGIBounces(int oldValue, int newValue)
    {
        // Takes the real number of bounces, starting at 1; the row has already converted it from
        // the zero-based list index.
        recordStep<int>("Change GI bounces", &UndoData::intData, oldValue, newValue,
                        [](int v) { LightmapBaker::giBounces = v; });
    }

    void LightingWindow::onChangeGIIntensity(float oldValue, float newValue)
    {
        // Keeps bakedGIIntensityBuffer equal to the baker's value, so the drag field is right
        // after undo and redo too.
        recordStep<float>("Change GI intensity", &UndoData::floatData, oldValue, newValue, [this](float v) {
            LightmapBaker::giIntensity = v;
            bakedGIIntensityBuffer = v;
        });
    }

    void LightingWindow::onChangeGIQuality(int oldValue, int newValue)
    {
        recordStep<int>("Change GI quality", &UndoData::intData, oldValue, newValue,
                        [](int v) { LightmapBaker::giQuality = v; });
    }

    // ---- Frame

    void LightingWindow::update()
    {
        // A closed panel skips begin and end alike, so the two stay paired. `open` is also handed
        // to begin by address, which lets the panel's own close control clear it.
        if (!open)
            return;
        PanelLayout& layout = PanelLayout::main();
        if (layout.begin("Lighting", &open, ImGuiWindowFlags_NoCollapse))
            drawRows();
        // Called even if begin returned false, for instance when the panel is collapsed or its tab
        // is hidden; only the rows are skipped then.
        layout.end();
        markPanelTab("Lighting");
    }

    void LightingWindow::drawSkyMaterialRow()
    {
        // Measured before anything is drawn in the column. The two buttons take 70% and 25% of it,
        // leaving 5% for the gap: of 200 pixels, 140 and 50, with 10 to spare.
        const float available = ImGui::GetContentRegionAvail().x;
        Material* sky = Environment::skyMaterial;
        const std::string label = sky ? IO::getFileName(sky->getName()) : "None";
        // Without an icon the texture id is null and the last colour passed below is fully
        // transparent, so just the label shows.
        const ImTextureID icon = materialIcon ? ImGui_ImplGfx_TextureId(materialIcon->handle) : ImTextureID(nullptr);
        // The button is the first operand, so it is drawn in any case. A click acts only if there
        // is a sky material and focusOnFile is set.
        if (ImGui::ImageButtonWithText(icon, label.c_str(), ImVec2(16.0f, 16.0f), ImVec2(0.0f, 1.0f),
                                       ImVec2(1.0f, 0.0f), ImVec2(available * 0.7f, -1.0f), ImVec4(0, 0, 0, 0),
                                       materialIcon ? ImVec4(1, 1, 1, 1) : ImVec4(0, 0, 0, 0), "##sky_material") &&
            sky && focusOnFile)
            focusOnFile(sky->getName());
        // Needs its own mark, because the row's mark comes after the Clear button and lands on
        // that one. It also has to precede the drop target and the next button.
        mark("Sky material button");
        // Attaches to the item just drawn, so the sky button is the drop area and has to stay
        // directly above.
        if (ImGui::BeginDragDropTarget())
        {
            if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(TreeView::payloadType))
            {
                // The payload carries a pointer to the dragged node, not the node itself. The size
                // is compared before the pointer is read, and a mismatch gives null, which the
                // next test rejects.
                TreeNode* node = payload->DataSize == int(sizeof(TreeNode*)) ? *static_cast<TreeNode* const*>(payload->Data)
                                                                             : nullptr;
                // Takes nodes from the "Assets" tree with the extension "material" and ignores
                // other drops without a step. The null tests come first because the later ones
                // read through those pointers.
                if (node && node->tree && node->tree->name == "Assets" && IO::getFileExtension(node->name) == "material")
                    onDropSkyboxMaterial(Material::load(Engine::getSingleton()->assetsPath, TreeView::getNodePath(node)));
            }
            ImGui::EndDragDropTarget();
        }
        ImGui::SameLine();
        if (ImGui::Button("Clear##clear_sky_material", ImVec2(available * 0.25f, 0.0f)))
            onClearSkyboxMaterial();
    }

    void LightingWindow::drawRows()
    {
        // Copied before the row is drawn, so the handler gets the value from before the choice as
        // its old value.
        const int skyModel = int(Renderer::sky.model);
        row("lightingWindowColumns0", "Sky model", [&] {
            // Picking the entry that is already current also reaches the handler and records a
            // step with equal values.
            combo("##sky_model", skyModel != 0 ? "Sphere" : "Box", {"Box", "Sphere"}, skyModel,
                  [&](int chosen) { onChangeSkyModel(skyModel, chosen); });
        });
        row("lightingWindowColumns1", "Sky material", [&] { drawSkyMaterialRow(); });
        row("lightingWindowColumns2", "Ambient light color", [&] {
            // Taken before the picker runs, because the picker may change the colour in the very
            // frame it becomes active; reading afterwards could pick up the edited colour.
            const glm::vec4 before = Renderer::ambient.color;
            // Live preview: the renderer follows the buffer during the edit, without undo steps.
            if (ImGui::ColorEdit4("##ambient_light_color", &ambientBuffer.x))
                Renderer::ambient.color = ambientBuffer;
            if (ImGui::IsItemActivated())
                ambientAtActivation = before;
            // One step for the whole edit. Since the preview has already overwritten the
            // renderer's colour, the old value has to come from ambientAtActivation: a drag from
            // red through orange to yellow records red to yellow.
            if (ImGui::IsItemDeactivatedAfterEdit())
                onChangeAmbientColor(ambientAtActivation, ambientBuffer);
        });
        sectionBreak();

        row("lightingWindowColumnGI1", "Realtime GI", [&] {
            bool value = Renderer::gi.realtimeEnabled;
            // Checkbox has flipped `value` by the time it returns true, so !value is the old
            // state: ticking an empty box passes (false, true). The other checkboxes here rely on
            // the same.
            if (ImGui::Checkbox("##enable_realtime_gi", &value))
                onChangeRealtimeGI(!value, value);
        });
        // Reads the live flag after the checkbox row, so the rows below appear or vanish in the
        // same frame as the click.
        if (Renderer::gi.realtimeEnabled)
        {
            row("lightingWindowColumnGI2", "Realtime GI intensity", [&] {
                // Limits of the edit: AlwaysClamp applies them to typed numbers as well as drags,
                // and the clamp on release repeats them for the recorded value. Typing 9 stores
                // 5.0.
                const float minimum = 0.1f, maximum = 5.0f;
                ImGui::DragScalar("##realtime_gi_intensity", ImGuiDataType_Float, &realtimeGIIntensityBuffer, 0.01f,
                                  &minimum, &maximum, "%.3f", ImGuiSliderFlags_AlwaysClamp);
                // Fires once, when the field is let go after a change, so a long drag makes a
                // single undo step. The renderer still holds the starting value and serves as the
                // old one.
                if (ImGui::IsItemDeactivatedAfterEdit())
                    onChangeRealtimeGIIntensity(Renderer::gi.realtimeIntensity,
                                                std::clamp(realtimeGIIntensityBuffer, minimum, maximum));
            });
            ImGui::Dummy(ImVec2(20.0f, 10.0f));
            // The click is kept in a variable because mark has to follow the button at once,
            // before anything else is done. The buttons at the end of the panel use the same
            // order.
            const bool updateGIPressed = ImGui::Button("Update realtime GI");
            mark("Update realtime GI");
            if (updateGIPressed)
                MainWindow::addDeferredAction([] { Renderer::gi.dirty = true; });
        }
        sectionBreak();

        row("lightingWindowColumnsFog1", "Enable fog", [&] {
            bool value = Renderer::fog.enabled;
            if (ImGui::Checkbox("##enable_fog", &value))
                onChangeFogEnabled(!value, value);
        });
        if (Renderer::fog.enabled)
        {
            row("lightingWindowColumnsFog2", "Fog color", [&] {
                ImGui::ColorEdit4("##fog_color", &fogColorBuffer.x);
                if (ImGui::IsItemDeactivatedAfterEdit())
                    onChangeFogColor(Renderer::fog.color, fogColorBuffer);
            });
            row("lightingWindowColumnsFog3", "Fog start distance", [&] {
                // A local copy is enough, as each accepted value is written to the renderer at
                // once. The field has no enter-only flag, so it reports while the user types, and
                // one typed number may leave several steps.
                float value = Renderer::fog.startDistance;
                if (ImGui::InputScalar("##fog_start_distance", ImGuiDataType_Float, &value, nullptr, nullptr, "%.3f",
                                       ImGuiInputTextFlags_CharsScientific) &&
                    value != Renderer::fog.startDistance)
                    onChangeFogStartDistance(Renderer::fog.startDistance, value);
            });
            row("lightingWindowColumnsFog4", "Fog end distance", [&] {
                float value = Renderer::fog.endDistance;
                if (ImGui::InputScalar("##fog_end_distance", ImGuiDataType_Float, &value, nullptr, nullptr, "%.3f",
                                       ImGuiInputTextFlags_CharsScientific) &&
                    value != Renderer::fog.endDistance)
                    onChangeFogEndDistance(Renderer::fog.endDistance, value);
            });
            row("lightingWindowColumnsFog5", "Fog density", [&] {
                const float minimum = 0.0f, maximum = 1.0f;
                // Moves only the buffer, within 0 to 1; the fog on screen changes when the field
                // is released and onChangeFogDensity writes the renderer.
                ImGui::DragScalar("##fog_density", ImGuiDataType_Float, &fogDensityBuffer, 0.005f, &minimum, &maximum,
                                  "%.3f", ImGuiSliderFlags_AlwaysClamp);
                if (ImGui::IsItemDeactivatedAfterEdit())
                    onChangeFogDensity(Renderer::fog.density, fogDensityBuffer);
            });
            row("lightingWindowColumnsFog6", "Fog type", [&] {
                static const char* const names[3] = {"Linear", "Exponential", "Exponential squared"};
                const int mode = int(Renderer::fog.mode);
                // A mode outside 0 to 2 would index past `names`, so the preview falls back to
                // "Linear". The list then highlights nothing, since `mode` is passed on unchanged.
                combo("##fog_type", mode >= 0 && mode < 3 ? names[mode] : names[0],
                      {names[0], names[1], names[2]}, mode, [&](int chosen) { onChangeFogType(mode, chosen); });
            });
            row("lightingWindowColumnsFog7", "Include skybox", [&] {
                bool value = Renderer::fog.includeSkybox;
                if (ImGui::Checkbox("##include_skybox", &value))
                    onChangeFogIncludeSkybox(!value, value);
            });
        }
        sectionBreak();

        row("lightingWindowColumns3", "Default lightmap size", [&] {
            // A size that isn't in lightmapSizes still shows as the preview, with no entry
            // highlighted. This row has its own loop because it compares and passes sizes, while
            // the combo helper works with indices.
            const int current = LightmapBaker::defaultLightmapSize;
            const std::string preview = std::to_string(current);
            if (ImGui::BeginCombo("##default_lightmap_size", preview.c_str()))
            {
                for (int size : lightmapSizes)
                {
                    const bool selected = size == current;
                    if (ImGui::Selectable(std::to_string(size).c_str(), selected))
                        onChangeLightmapSize(current, size);
                    if (selected)
                        ImGui::SetItemDefaultFocus();
                }
                ImGui::EndCombo();
            }
        });
        // Taken before the checkbox row, so the rows below follow the state at the start of this
        // part: after a click on "Baked GI" they appear or vanish one frame later.
        const bool bakedGI = LightmapBaker::giEnabled;
        row("lightingWindowColumns4", "Baked GI", [&] {
            bool value = LightmapBaker::giEnabled;
            if (ImGui::Checkbox("##gi_bake", &value))
                onChangeGIBake(!value, value);
        });
        if (bakedGI)
        {
            row("lightingWindowColumns5", "Baked GI bounces", [&] {
                const int bounces = LightmapBaker::giBounces;
                static const char* const names[5] = {"1", "2", "3", "4", "5"};
                // Bounces count from 1 but list entries from 0, so 1 is subtracted for display and
                // added back on choosing. With 3 bounces the preview is names[2], "3"; choosing
                // "5" gives index 4 and passes 5. Values outside 2 to 5 show "1".
                combo("##gi_bounces", bounces >= 2 && bounces <= 5 ? names[bounces - 1] : names[0],
                      {names[0], names[1], names[2], names[3], names[4]}, bounces - 1,
                      [&](int chosen) { onChangeGIBounces(bounces, chosen + 1); });
            });
            row("lightingWindowColumns6", "Baked GI intensity", [&] {
                const float minimum = 0.1f, maximum = 3.0f;
                ImGui::DragScalar("##gi_intensity", ImGuiDataType_Float, &bakedGIIntensityBuffer, 0.01f, &minimum,
                                  &maximum, "%.2f", ImGuiSliderFlags_AlwaysClamp);
                // Same single step per drag as for the realtime intensity: the baker's value is
                // still the old one at this point.
                if (ImGui::IsItemDeactivatedAfterEdit())
                    onChangeGIIntensity(LightmapBaker::giIntensity, bakedGIIntensityBuffer);
            });
            row("lightingWindowColumns7", "Baked GI quality", [&] {
                static const char* const names[4] = {"Low", "Normal", "High", "Very High"};
                const int quality = LightmapBaker::giQuality;
                // The index is stored as the quality itself, so the order of the names is part of
                // the setting's meaning. A value outside 0 to 3 is previewed as "Low".
                combo("##gi_quality", quality >= 0 && quality < 4 ? names[quality] : names[0],
                      {names[0], names[1], names[2], names[3]}, quality,
                      [&](int chosen) { onChangeGIQuality(quality, chosen); });
            });
        }
        ImGui::Dummy(ImVec2(20.0f, 10.0f));
        const bool rebuildPressed = ImGui::Button("Rebuild static geometry");
        mark("Rebuild static geometry");
        // The geometry is rebuilt after the frame, not while the panel is still being drawn.
        if (rebuildPressed)
            MainWindow::addDeferredAction([] { BatchedGeometry::getSingleton().rebuild(true); });
        ImGui::Dummy(ImVec2(20.0f, 10.0f));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(20.0f, 10.0f));
        const bool clearPressed = ImGui::Button("Clear baked data");
        mark("Clear baked data");
        // Captures `this`, so the window has to be alive when the queue runs; the bake button
        // below has the same need.
        if (clearPressed)
            MainWindow::addDeferredAction([this] { clearBakedData(); });
        ImGui::SameLine();
        const bool bakePressed = ImGui::Button("Bake lighting");
        mark("Bake lighting");
        if (bakePressed)
            MainWindow::addDeferredAction([this] { bakeLighting(); });
    }

    // ---- Actions

    void LightingWindow::clearBakedData()
    {
        const std::string folder = Engine::getSingleton()->assetsPath + sceneStem() + "/Lightmaps/";
        // With no scene loaded the stem names no scene, and the path would point at a Lightmaps
        // folder that belongs to none; the first test keeps that from being deleted.
        if (!Scene::loadedScene.empty() && IO::dirExists(folder))
            IO::deleteDir(folder);
        // Straight to the asset browser: the window's one-shot restore skip must not swallow this reload.
        if (reloadAssets)
            reloadAssets();
        for (GameObject* object : Engine::getSingleton()->getGameObjects())
        {
            // Picks objects that are lit statically but not batched. Batched ones share the
            // lightmap of their batch, which the second loop handles.
            if (!object->getLightingStatic() || object->getBatchingStatic())
                continue;
            if (auto* renderer = object->getComponent<MeshRenderer>("MeshRenderer"))
                renderer->loadLightmaps();
        }
        // Comes after the folder is deleted and the assets reloaded, so that the batches look up
        // their lightmaps in the new state.
        for (BatchedGeometry::Batch* batch : BatchedGeometry::getSingleton().batches)
            batch->loadLightmap();
    }

    void LightingWindow::bakeLighting()
    {
        // The panel's button already defers this call, so from there the bake is queued by an
        // action that was itself queued.
        MainWindow::addDeferredAction([this] { runBake(); });
    }

    void LightingWindow::runBake()
    {
        try
        {
            // An owner hook wins if set; otherwise the main window's SDL window is used, or null
            // when there is no main window yet.
            SDL_Window* owner = ownerWindow ? ownerWindow()
                                            : (MainWindow::singleton ? MainWindow::singleton->sdlWindow : nullptr);
            // Lives outside the inner try so that the handlers for cancelling and failing can
            // still call finish on it. Errors thrown while it is being created go to the outer
            // handler, as no progress exists to report them.
            BakeProgress progress = startProgress ? startProgress(owner) : BakeProgress::begin(owner);
            const std::string report = progress.getReportPath();
            if (!report.empty())
                Debug::log("Lighting bake report: " + report, Debug::Info, true);
            else
                Debug::log("Lighting bake report could not be created; live progress remains available.",
                           Debug::Warning, true);
            try
            {
                // A set `bake` hook replaces the baker completely but keeps the progress, the
                // logging and the error handling around it.
                if (bake)
                    bake(progress);
                else
                    LightmapBaker::bakeAll(progress);
                // Why nothing was baked, before the outcome.
                for (const std::string& warning : progress.getWarnings())
                    Debug::log(warning, Debug::Warning, true);
                // Reached only if the bake returned normally; cancelling and failing arrive as
                // exceptions and finish with their own text.
                progress.finish("Completed");
                Debug::log("Lighting bake completed.", Debug::Info, true);
            }
            catch (const BakeCancelled&)
            {
                progress.finish("Cancelled; previous lightmap files preserved");
                Debug::log("Lighting bake cancelled. Previous lightmap files preserved.", Debug::Info, true);
            }
            catch (const std::exception& e)
            {
                // The failure ends here: it is shown in the progress and logged, and the asset
                // reload at the end still runs.
                progress.finish(std::string("Failed: ") + e.what());
                Debug::logError(std::string("Lighting bake failed: ") + e.what(), true);
            }
        }
        catch (const std::exception& e)
        {
            Debug::logError(std::string("Cannot start lighting bake: ") + e.what(), true);
        }
        // Straight to the asset browser, so that the new lightmaps reach the renderers.
        if (reloadAssets)
            reloadAssets();
    }
}
