/*
 * Builds the tree of rows for the project-wide settings, writes edits back into the one global
 * ProjectSettings object and draws the layer collision matrix. Rows copy their values when init
 * builds them, so a change that adds, removes or renames rows goes through updateEditor, which
 * discards the tree and runs init again. That rebuild, layer removal and texture reimports run as
 * deferred actions, because they are requested from inside a row's own callback. Those actions
 * hold a handle instead of a pointer to the editor and do nothing once it no longer resolves. The
 * matrix works on layer names cached at build time, while its ticks are read from the settings on
 * each draw.
 */
#include "Windows/ProjectSettingsEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

#include <imgui.h>
#include <imgui_internal.h>

#include "Build/DialogProgress.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/ProjectSettings.h"
#include "Physics/PhysicsManager.h"
#include "Physics/RigidBody.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Renderer/Renderer.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Widgets/UiReport.h"

namespace GX
{
    // The combo is filled from this array and onChangeTextureMaxResolution uses the picked index
    // to read the same array, so index 2 means "2048" in both places. Entries must stay plain
    // decimal numbers, since numberOf parses them.
    const char* const ProjectSettingsEditor::maxResolutionItems[10] = {"8192", "4096", "2048", "1024", "512",
                                                                       "256",  "128",  "64",   "32",   "16"};

    // Turns a failed save into a log entry and a false result. The callbacks in this editor ignore
    // the result, so after a failure the new value still applies in memory.
    bool saveProjectSettings(ProjectSettings& settings)
    {
        try
        {
            ProjectSettings::save(settings);
            return true;
        }
        catch (const std::exception& e)
        {
            Debug::logError(std::string("Project settings could not be saved: ") + e.what());
            return false;
        }
    }

    bool saveProjectSettings() { return saveProjectSettings(ProjectSettings::global()); }

    namespace
    {
        // Callbacks fetch the object through this when they run, so none of them has to capture a
        // reference to it.
        ProjectSettings& settings() { return ProjectSettings::global(); }

        // Has to run after the new shadow values are stored, because no values are passed along.
        // Empty slots in the light list are skipped.
        void updateAllShadowMaps()
        {
            for (Light* light : Renderer::lights)
                if (light)
                    light->updateShadowMaps();
        }

        // A float row whose change goes through the clamping setter; the row then shows the stored value.
        PropFloat* floatRow(PropertyEditor* owner, const char* label, float ProjectSettings::*field, float min,
                            float max, void (ProjectSettings::*setter)(float))
        {
            // The row starts with the stored value as it is; only a later edit passes through the
            // setter.
            auto* row = new PropFloat(owner, label, settings().*field);
            row->minValue = min;
            row->maxValue = max;
            row->setOnChange([field, setter](Property* changed, float v) {
                (settings().*setter)(v);
                // Reading the field back matters at the limits: if the setter cuts a typed 20 down
                // to 16, the row shows 16 and not the 20 that was never stored.
                static_cast<PropFloat*>(changed)->value = settings().*field;
                saveProjectSettings();
            });
            return row;
        }

        // A combo of numbers showing the stored one (its text when no item equals it).
        PropComboBox* numberCombo(PropertyEditor* owner, const char* label, std::vector<std::string> items, int value)
        {
            auto* row = new PropComboBox(owner, label, std::move(items));
            const std::string text = std::to_string(value);
            // Items are compared as text, so they must be written exactly as std::to_string prints
            // the number, without leading zeros or units.
            const auto found = std::find(row->items.begin(), row->items.end(), text);
            if (found != row->items.end())
                row->currentIndex = int(found - row->items.begin());
            else
            {
                // With items 8, 16 and 32 and a stored 24, no item is selected and "24" is shown.
                // The change callbacks clear currentText again, otherwise the old number would
                // remain beside the new choice.
                row->currentIndex = -1;
                row->currentText = text;
            }
            return row;
        }

        // Decimal number of the text (0 when it reads as none).
        int numberOf(const std::string& text) { return std::atoi(text.c_str()); }

        // The sum of the glyph advances of the UTF-8 text in the font at the size.
        float advanceSum(ImFont* font, float scale, const std::string& text)
        {
            float sum = 0.0f;
            const char* s = text.c_str();
            const char* end = s + text.size();
            while (s < end)
            {
                unsigned int c = 0;
                const int bytes = ImTextCharFromUtf8(&c, s, end);
                // A decode that consumes nothing would leave s in place and loop forever, so the
                // rest of the text is dropped.
                if (bytes <= 0)
                    break;
                s += bytes;
                // The same advance moves the pen in drawVerticalText, so the sum is the height a
                // name takes once it is turned.
                sum += font->GetCharAdvance(ImWchar(c)) * scale;
            }
            return sum;
        }

        // The text drawn upwards from the baseline point, glyph quads turned a quarter turn.
        void drawVerticalText(ImDrawList* list, ImFont* font, float scale, ImVec2 base, const std::string& text,
                              ImU32 color)
        {
            // The pen runs along the unturned text line in pixels; it becomes an upward distance
            // only when the quad corners are computed.
            float pen = 0.0f;
            const char* s = text.c_str();
            const char* end = s + text.size();
            while (s < end)
            {
                unsigned int c = 0;
                const int bytes = ImTextCharFromUtf8(&c, s, end);
                if (bytes <= 0)
                    break;
                s += bytes;
                const ImFontGlyph* glyph = font->FindGlyph(ImWchar(c));
                if (!glyph)
                    continue;
                // Blank glyphs such as a space add no quad but still move the pen below.
                if (glyph->Visible)
                {
                    // A glyph point (x, y) lands at (base.x + y, base.y - x). With the base at
                    // (100, 200), the point (10, 3) goes to (103, 190): further along the text
                    // means higher up, and lower in the glyph means further right.
                    const float x0 = pen + glyph->X0 * scale, x1 = pen + glyph->X1 * scale;
                    const float y0 = glyph->Y0 * scale, y1 = glyph->Y1 * scale;
                    // PrimQuadUV writes without growing the buffers, so room for its 6 indices and
                    // 4 vertices has to be reserved first. The four corners and the four texture
                    // coordinates are listed in the same order, which turns the image together
                    // with the quad.
                    list->PrimReserve(6, 4);
                    list->PrimQuadUV(ImVec2(base.x + y0, base.y - x0), ImVec2(base.x + y0, base.y - x1),
                                     ImVec2(base.x + y1, base.y - x1), ImVec2(base.x + y1, base.y - x0),
                                     ImVec2(glyph->U0, glyph->V0), ImVec2(glyph->U1, glyph->V0),
                                     ImVec2(glyph->U1, glyph->V1), ImVec2(glyph->U0, glyph->V1), color);
                }
                pen += glyph->AdvanceX * scale;
            }
        }
    }

    // Creates no rows, which come from init. The progress dialog is made once and reused by each
    // texture reimport.
    ProjectSettingsEditor::ProjectSettingsEditor() : progress(std::make_unique<DialogProgress>())
    {
        setName("ProjectSettingsEditor");
    }

    // Defined here, where DialogProgress is a complete type, as deleting it through a unique_ptr
    // requires.
    ProjectSettingsEditor::~ProjectSettingsEditor() = default;

    void ProjectSettingsEditor::update()
    {
        // Ticking FXAA, for example, does not rebuild the tree, yet it can change which preset the
        // settings amount to. The level is therefore read again on each update, before the base
        // class handles the rows. The pointer is null until buildGraphics has run.
        if (qualityPresetRow)
        {
            qualityPresetRow->currentIndex = settings().getQualityLevel();
            qualityPresetRow->currentText.clear();
        }
        PropertyEditor::update();
    }

    // Requests a rebuild and returns at once, so a caller may still use its row until its callback
    // ends. Settings must be changed before the action runs, since init reads them afresh.
    void ProjectSettingsEditor::updateEditor()
    {
        MainWindow::addDeferredAction([alive = handle()] {
            auto* self = static_cast<ProjectSettingsEditor*>(PropertyEditor::resolve(alive));
            if (!self)
                return;
            // Cleared before the rows are dropped, so update cannot reach a discarded row;
            // buildGraphics sets it again during init.
            self->qualityPresetRow = nullptr;
            self->treeView->clear();
            self->properties.clear();
            self->init();
        });
    }

    // Appends groups without removing old ones, so the editor must be empty when this runs;
    // updateEditor clears it first. The order of the calls is the order of the groups in the
    // panel.
    void ProjectSettingsEditor::init()
    {
        buildDisplay();
        buildGraphics();
        buildLayers();
    }

    // Some rows exist only for certain values, so the switches they depend on call updateEditor
    // after storing. The plain number rows only store and save.
    void ProjectSettingsEditor::buildDisplay()
    {
        const ProjectSettings& s = settings();
        auto* group = new Property(this, "Display");
        addProperty(group);

        auto* fullScreen = new PropBool(this, "Full screen", s.fullScreen);
        fullScreen->setOnChange([this](Property*, bool v) {
            settings().fullScreen = v;
            saveProjectSettings();
            updateEditor();
        });
        group->addChild(fullScreen);

        if (s.fullScreen)
        {
            auto* exclusive = new PropBool(this, "Exclusive mode", s.exclusiveMode);
            exclusive->setOnChange([this](Property*, bool v) {
                settings().exclusiveMode = v;
                saveProjectSettings();
                updateEditor();
            });
            group->addChild(exclusive);
        }

        // A size applies in a window or in exclusive full screen. Full screen without exclusive
        // mode gets neither the native switch nor the width and height rows.
        if (!s.fullScreen || s.exclusiveMode)
        {
            auto* native = new PropBool(this, "Use native resolution", s.useNativeResolution);
            native->setOnChange([this](Property*, bool v) {
                settings().useNativeResolution = v;
                saveProjectSettings();
                updateEditor();
            });
            group->addChild(native);
            if (!s.useNativeResolution)
            {
                auto* width = new PropInt(this, "Screen width", s.screenWidth);
                width->setOnChange([](Property*, int v) {
                    settings().screenWidth = v;
                    saveProjectSettings();
                });
                group->addChild(width);
                auto* height = new PropInt(this, "Screen height", s.screenHeight);
                height->setOnChange([](Property*, int v) {
                    settings().screenHeight = v;
                    saveProjectSettings();
                });
                group->addChild(height);
            }
        }

        auto* dynamic = new PropBool(this, "Use dynamic resolution", s.dynamicResolution);
        dynamic->setOnChange([this](Property*, bool v) {
            settings().setDynamicResolution(v);
            saveProjectSettings();
            updateEditor();
        });
        group->addChild(dynamic);

        if (s.dynamicResolution)
        {
            auto* automatic = new PropBool(this, "Auto dynamic resolution", s.autoDynamicResolution);
            automatic->setOnChange([this](Property*, bool v) {
                settings().setAutoDynamicResolution(v);
                saveProjectSettings();
                updateEditor();
            });
            group->addChild(automatic);
        }
        // The target frame rate and the hand-set scale exclude each other: automatic mode shows
        // the first, otherwise the second appears with a range of 0.5 to 1.0.
        if (s.autoDynamicResolution)
        {
            auto* fps = new PropInt(this, "Target FPS", s.autoDynamicResolutionTargetFPS);
            fps->minValue = 30;
            fps->maxValue = 120;
            fps->setOnChange([](Property*, int v) {
                settings().autoDynamicResolutionTargetFPS = v;
                saveProjectSettings();
            });
            group->addChild(fps);
        }
        else
        {
            auto* scale = new PropFloat(this, "Dynamic resolution", s.dynamicResolutionValue);
            scale->minValue = 0.5f;
            scale->maxValue = 1.0f;
            scale->setOnChange([](Property*, float v) {
                settings().setDynamicResolutionValue(v);
                saveProjectSettings();
            });
            group->addChild(scale);
        }
    }

    // Switches write their field directly, floatRow entries go through a setter, and number combos
    // parse or map the text of the picked item. The preset row is kept in a member because update
    // refreshes it.
    void ProjectSettingsEditor::buildGraphics()
    {
        using PS = ProjectSettings;
        const ProjectSettings& s = settings();
        auto* group = new Property(this, "Graphics");
        addProperty(group);

        qualityPresetRow = new PropComboBox(this, "Quality preset", {"Custom", "Low", "Medium", "High"});
        qualityPresetRow->currentIndex = s.getQualityLevel();
        qualityPresetRow->setOnChange([this](Property*, int index) {
            // "Custom" at index 0 describes the state and has no values to apply. Picking it
            // changes nothing, and the next update puts the real level back into the row.
            if (index < 1 || index > 3)
                return;
            settings().applyQualityLevel(index);
            updateAllShadowMaps();
            saveProjectSettings();
            // The other rows still hold the values from before the preset; rebuilding makes them
            // show the new ones.
            updateEditor();
        });
        group->addChild(qualityPresetRow);

        // The member pointer is copied into the row's callback, so the callback stays valid after
        // this function and its locals are gone.
        auto flag = [this, group](const char* label, bool value, bool ProjectSettings::*field) {
            auto* row = new PropBool(this, label, value);
            row->setOnChange([field](Property*, bool v) {
                settings().*field = v;
                saveProjectSettings();
            });
            group->addChild(row);
        };

        flag("FXAA", s.fxaa, &ProjectSettings::fxaa);

        // Static, because the change callback uses the list without capturing it and runs long
        // after this function has returned. The position in the list is the stored number, so
        // "Uchimura" is saved as 2 and reordering the names would change the meaning of saved
        // settings.
        static const std::vector<std::string> tonemaps = {"Reinhard", "ACES", "Uchimura"};
        auto* tonemap = new PropComboBox(this, "Tonemap", tonemaps);
        // A damaged value shows the curve the renderer uses for it and stays until one is picked.
        tonemap->currentIndex = int(toneMapOperatorFromInt(s.tonemap));
        tonemap->setOnChangeText([](Property*, std::string text) {
            const auto found = std::find(tonemaps.begin(), tonemaps.end(), text);
            // Unknown text leaves the stored operator untouched.
            if (found == tonemaps.end())
                return;
            settings().tonemap = int(found - tonemaps.begin());
            saveProjectSettings();
        });
        group->addChild(tonemap);

        group->addChild(floatRow(this, "Exposure", &PS::exposure, 0.01f, 16.0f, &PS::setExposure));
        group->addChild(floatRow(this, "Brightness", &PS::brightness, -1.0f, 1.0f, &PS::setBrightness));
        group->addChild(floatRow(this, "Contrast", &PS::contrast, 0.0f, 4.0f, &PS::setContrast));
        group->addChild(floatRow(this, "Saturation", &PS::saturation, 0.0f, 4.0f, &PS::setSaturation));
        flag("SSR (deferred)", s.ssr, &ProjectSettings::ssr);
        group->addChild(floatRow(this, "SSR distance", &PS::ssrDistance, 0.1f, 500.0f, &PS::setSsrDistance));
        group->addChild(
            floatRow(this, "SSR thickness", &PS::ssrThickness, 0.001f, 5.0f, &PS::setSsrThickness));
        flag("Ambient Occlusion (SSAO)", s.ssao, &ProjectSettings::ssao);

        auto* samples = numberCombo(this, "AO samples", {"8", "16", "32"}, s.aoSamples);
        samples->setOnChangeText([](Property* row, std::string text) {
            static_cast<PropComboBox*>(row)->currentText.clear();
            // Anything other than "8" or "32" becomes 16, so only these three counts can be stored
            // from here.
            settings().aoSamples = text == "8" ? 8 : text == "32" ? 32 : 16;
            saveProjectSettings();
        });
        group->addChild(samples);

        group->addChild(floatRow(this, "AO radius", &PS::aoRadius, 0.01f, 20.0f, &PS::setAoRadius));
        group->addChild(floatRow(this, "AO intensity", &PS::aoIntensity, 0.0f, 4.0f, &PS::setAoIntensity));
        group->addChild(floatRow(this, "AO bias", &PS::aoBias, 0.0f, 0.5f, &PS::setAoBias));
        flag("Bloom", s.bloom, &ProjectSettings::bloom);

        auto* divisor = numberCombo(this, "Bloom resolution divisor", {"1", "2", "4"}, s.bloomResolutionDivisor);
        divisor->setOnChangeText([](Property* row, std::string text) {
            static_cast<PropComboBox*>(row)->currentText.clear();
            // As with the AO samples, the middle value 2 is the fallback for any text other than
            // "1" or "4".
            settings().bloomResolutionDivisor = text == "1" ? 1 : text == "4" ? 4 : 2;
            saveProjectSettings();
        });
        group->addChild(divisor);

        group->addChild(
            floatRow(this, "Bloom threshold", &PS::bloomThreshold, 0.0f, 32.0f, &PS::setBloomThreshold));
        group->addChild(
            floatRow(this, "Bloom intensity", &PS::bloomIntensity, 0.0f, 4.0f, &PS::setBloomIntensity));
        group->addChild(floatRow(this, "Bloom radius", &PS::bloomRadius, 0.5f, 4.0f, &PS::setBloomRadius));

        auto* vSync = new PropBool(this, "V-Sync", s.vSync);
        vSync->setOnChange([this](Property*, bool v) {
            // Stored ahead of the resize, which takes no V-Sync argument. The size is kept at 0 or
            // above because a negative one would turn into a huge unsigned number.
            settings().vSync = v;
            // The swap interval follows at once.
            Renderer::resize(std::uint32_t(std::max(Renderer::width, 0)), std::uint32_t(std::max(Renderer::height, 0)));
            saveProjectSettings();
            updateEditor();
        });
        group->addChild(vSync);

        // Shadows.
        auto* shadows = new Property(this, "Shadows");
        group->addChild(shadows);
        auto* enable = new PropBool(this, "Enable shadows", s.shadowsEnabled);
        enable->setOnChange([](Property*, bool v) {
            settings().shadowsEnabled = v;
            saveProjectSettings();
        });
        shadows->addChild(enable);

        // Adds a combo whose item text is itself the stored number: "2048" is parsed and stored as
        // 2048.
        auto shadowCombo = [this, shadows](const char* label, std::vector<std::string> items, int value,
                                           int ProjectSettings::*field) {
            auto* row = numberCombo(this, label, std::move(items), value);
            row->setOnChangeText([field](Property* changed, std::string text) {
                static_cast<PropComboBox*>(changed)->currentText.clear();
                settings().*field = numberOf(text);
                // Comes after the field is written, so the lights update with the new number and
                // not the previous one.
                updateAllShadowMaps();
                saveProjectSettings();
            });
            shadows->addChild(row);
        };
        shadowCombo("Directional resolution", {"512", "1024", "2048", "4096"}, s.directionalShadowsQuality,
                    &ProjectSettings::directionalShadowsQuality);
        shadowCombo("Spot resolution", {"256", "512", "1024", "2048", "4096"}, s.spotShadowsQuality,
                    &ProjectSettings::spotShadowsQuality);
        shadowCombo("Point resolution", {"512", "1024", "2048", "4096"}, s.pointShadowsQuality,
                    &ProjectSettings::pointShadowsQuality);
        shadowCombo("Cascades count", {"2", "3", "4"}, s.shadowsCascadesCount, &ProjectSettings::shadowsCascadesCount);
        shadowCombo("Softeness", {"1", "2", "4", "6"}, s.shadowsSofteness, &ProjectSettings::shadowsSofteness);

        auto* distance = new PropFloat(this, "Shadow distance", s.shadowsDistance);
        distance->setOnChange([](Property*, float v) {
            settings().shadowsDistance = v;
            saveProjectSettings();
        });
        shadows->addChild(distance);

        // Textures.
        auto* textures = new Property(this, "Textures");
        group->addChild(textures);
        auto* compression = new PropComboBox(this, "Compression", {"None", "BC7"});
        // Stored values start at 1 while combo indices start at 0: 1 shows "None" and 2 shows
        // "BC7". onChangeTextureCompression adds the 1 back.
        compression->currentIndex = s.textureCompression - 1;
        compression->setOnChange([this](Property* row, int index) { onChangeTextureCompression(row, index); });
        textures->addChild(compression);

        auto* quality = new PropComboBox(this, "Compression quality", {"Low", "Normal", "High", "Very High"});
        // Unlike the compression type, the quality is stored as the combo index itself, 0 to 3.
        quality->currentIndex = s.textureCompressionQuality;
        quality->setOnChange([this](Property* row, int index) { onChangeTextureCompressionQuality(row, index); });
        textures->addChild(quality);

        auto* maxResolution = numberCombo(this, "Max resolution",
                                          std::vector<std::string>(std::begin(maxResolutionItems),
                                                                   std::end(maxResolutionItems)),
                                          s.textureMaxResolution);
        maxResolution->setOnChange([this](Property* row, int index) {
            static_cast<PropComboBox*>(row)->currentText.clear();
            onChangeTextureMaxResolution(row, index);
        });
        textures->addChild(maxResolution);

        // Steam API.
        auto* steam = new Property(this, "Steam API");
        addProperty(steam);
        auto* steamEnabled = new PropBool(this, "Enable Steam API", s.steamApiEnabled);
        steamEnabled->setOnChange([this](Property*, bool v) {
            settings().steamApiEnabled = v;
            saveProjectSettings();
            // The App ID row exists only while the API is enabled, so the tree has to be built
            // again.
            updateEditor();
        });
        steam->addChild(steamEnabled);
        if (s.steamApiEnabled)
        {
            auto* appId = new PropInt(this, "App ID", s.steamAppId);
            appId->useDrag = false;
            appId->setOnChange([](Property*, int v) {
                settings().steamAppId = v;
                saveProjectSettings();
            });
            steam->addChild(appId);
        }
    }

    // Rows are numbered by their position in settings().layers, which leaves out "Default". Row
    // "0" is therefore the first added layer, not the default one.
    void ProjectSettingsEditor::buildLayers()
    {
        const ProjectSettings& s = settings();
        auto* layers = new Property(this, "Layers");
        layers->setButtonText("+");
        layers->setShowButton(true);
        layers->setOnButtonClick([this](TreeNode*) {
            // "Default" comes first in addition: 32 layers at most.
            if (settings().layers.size() >= 31)
                return;
            settings().layers.emplace_back();
            updateEditor();
        });
        addProperty(layers);
        for (std::size_t i = 0; i < s.layers.size(); ++i)
        {
            auto* row = new PropString(this, std::to_string(i), s.layers[i]);
            // Both the edit callback and onLayerPopup find their layer through this number. It
            // must be stored as an int, since std::any_cast<int> throws for any other type.
            row->userData = int(i);
            row->setOnChange([this](Property* changed, std::string value) {
                const int position = std::any_cast<int>(changed->userData);
                std::vector<std::string>& list = settings().layers;
                // The row's number dates from the last build, so it is checked against the list as
                // it is now.
                if (position < 0 || position >= int(list.size()))
                    return;
                list[std::size_t(position)] = std::move(value);
                saveProjectSettings();
                // The matrix draws from cached names, so a renamed layer shows there only after a
                // rebuild.
                updateEditor();
            });
            row->setPopupMenu({"Remove"}, [this](TreeNode* node, int index) { onLayerPopup(node, index); });
            layers->addChild(row);
        }

        auto* physics = new Property(this, "Physics");
        addProperty(physics);
        auto* matrixGroup = new Property(this, "Layer collision matrix");
        physics->addChild(matrixGroup);
        // A snapshot for drawMatrix, limited to 32 names; the position in it is the layer number
        // passed to the collision settings.
        matrixLayers = getLayerNames();
        if (matrixLayers.size() > 32)
            matrixLayers.resize(32);
        auto* matrix = new PropCustom(this, "Layer collision matrix");
        matrix->setOnDraw([this](Property* row) { drawMatrix(row); });
        matrixGroup->addChild(matrix);
    }

    // Index 0 is "Remove", the only entry of the menu. The position is copied out of the node
    // first, because the node may be gone by the time the deferred action runs.
    void ProjectSettingsEditor::onLayerPopup(TreeNode* node, int index)
    {
        if (index != 0 || !node || !node->userData.has_value())
            return;
        const int position = std::any_cast<int>(node->userData);
        MainWindow::addDeferredAction([alive = handle(), position] {
            auto* self = static_cast<ProjectSettingsEditor*>(PropertyEditor::resolve(alive));
            if (!self)
                return;
            std::vector<std::string>& list = settings().layers;
            if (position < 0 || position >= int(list.size()))
                return;
            // Later layers move down by one: after removing position 1, the former 2 is the new 1.
            // The numbers held by the existing rows are then out of date until the rebuild
            // requested below.
            list.erase(list.begin() + position);
            saveProjectSettings();
            self->updateEditor();
        });
    }

    // The store function carries the one setting that changes. It runs inside the deferred action,
    // so the setting keeps its old value until the reimport is about to start.
    void ProjectSettingsEditor::queueTextureReimport(std::function<void(ProjectSettings&)> store)
    {
        MainWindow::addDeferredAction([alive = handle(), store = std::move(store)] {
            auto* self = static_cast<ProjectSettingsEditor*>(PropertyEditor::resolve(alive));
            if (!self)
                return;
            DialogProgress& dialog = *self->progress;
            dialog.show();
            dialog.setTitle("Reimporting textures");
            // Must precede reloadTextures, which is given no settings and would otherwise work
            // with the old value.
            store(settings());
            reloadTextures([&dialog](std::string message, int percent) {
                dialog.setText(std::move(message));
                // The reload reports whole percents and the dialog takes a fraction, so 45 becomes
                // 0.45.
                dialog.setProgress(float(percent) / 100.0f);
            });
            saveProjectSettings();
            dialog.hide();
        });
    }

    void ProjectSettingsEditor::onChangeTextureCompression(Property*, int index)
    {
        queueTextureReimport([index](ProjectSettings& s) { s.textureCompression = index + 1; });
    }

    void ProjectSettingsEditor::onChangeTextureCompressionQuality(Property*, int index)
    {
        queueTextureReimport([index](ProjectSettings& s) { s.textureCompressionQuality = index; });
    }

    void ProjectSettingsEditor::onChangeTextureMaxResolution(Property*, int index)
    {
        // Also covers -1, the index a number combo holds while the stored value matches no item.
        if (index < 0 || index >= int(std::size(maxResolutionItems)))
            return;
        const int number = numberOf(maxResolutionItems[index]);
        queueTextureReimport([number](ProjectSettings& s) { s.textureMaxResolution = number; });
    }

    // Takes layer numbers, not grid positions, in either order. For a layer paired with itself
    // both writes hit the same entry, which does no harm.
    void ProjectSettingsEditor::setLayerPair(int layerA, int layerB, bool collide)
    {
        ProjectSettings& s = settings();
        // Both entries: physics lets a pair collide when either is set.
        s.setLayerCollision(layerA, layerB, collide);
        s.setLayerCollision(layerB, layerA, collide);
        // Rigid bodies are told to refresh only while the game is running; outside of it, storing
        // the setting is enough.
        if (Engine::getSingleton()->isRuntime)
        {
            // Iterates over a copy, so a change to the manager's list during the updates cannot
            // invalidate the loop.
            const std::vector<RigidBody*> bodies = PhysicsManager::rigidBodies;
            for (RigidBody* body : bodies)
                if (body)
                    body->updateLayerCollisions();
        }
        saveProjectSettings();
    }

    // Draws a triangle of checkboxes with row names on the left and turned column names on top.
    // Columns run from the last layer to the first, so each pair appears once: with 3 layers the
    // columns hold 3, 2 and 1 boxes, 6 in total.
    void ProjectSettingsEditor::drawMatrix(Property*)
    {
        drawnBoxes.clear();
        ImFont* font = ImGui::GetFont();
        ImDrawList* list = ImGui::GetWindowDrawList();
        // Glyph metrics are stored for the font's own size: a size 13 font shown at 26 gives a
        // scale of 2.
        const float scale = ImGui::GetFontSize() / font->FontSize;
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        const int count = int(matrixLayers.size());
        const ImU32 textColor = ImGui::GetColorU32(ImGuiCol_Text);

        float w = 0.0f;
        for (const std::string& name : matrixLayers)
            w = std::max(w, advanceSum(font, scale, name));
        // The longest name decides the header height, because column names are drawn upwards.
        headerHeight = w;

        float widest = 0.0f;
        for (int k = 0; k < count; ++k)
        {
            const std::string& name = matrixLayers[std::size_t(k)];
            // Uses the same vertical offset of 20 + w and the same pitch as the checkboxes below,
            // so each name lines up with its row.
            const ImVec2 at(origin.x + matrixMargin, origin.y + 20.0f + w + matrixPitch * float(k));
            list->AddText(font, ImGui::GetFontSize(), at, textColor, name.c_str(), name.c_str() + name.size());
            widest = std::max(widest, ImGui::CalcTextSize(name.c_str(), name.c_str() + name.size()).x);
        }
        const float l = std::ceil(widest);
        labelWidth = l;

        // Rounded, like the column positions, so turned names start on whole pixels.
        const float baseline = std::round(origin.y + matrixMargin + w);
        for (int c = 0; c < count; ++c)
        {
            const float x = std::round(origin.x + 20.0f + l + matrixPitch * float(c));
            drawVerticalText(list, font, scale, ImVec2(x, baseline), matrixLayers[std::size_t(count - 1 - c)],
                             textColor);
        }

        char label[48];
        for (int c = 0; c < count; ++c)
        {
            // Reverses the column order, matching the names drawn above: with 4 layers, column 0
            // is layer 3 and column 3 is layer 0.
            const int columnLayer = count - 1 - c;
            // Stops at the column's own layer, the diagonal box; the remaining pairs already
            // appear in other columns with the two layers swapped.
            for (int k = 0; k <= columnLayer; ++k)
            {
                // With w = 60 and l = 50, the first box sits 70 to the right of the origin and 80
                // below it. Each further column or row adds one pitch.
                ImGui::SetCursorScreenPos(ImVec2(origin.x + 20.0f + l + matrixPitch * float(c),
                                                 origin.y + 20.0f + w + matrixPitch * float(k)));
                // The text after "##" is not displayed but gives each box its own ImGui id. The
                // report name skips these two characters, giving "layerMask_0_2" for column 0, row
                // 2.
                std::snprintf(label, sizeof(label), "##layerMask_%d_%d", c, k);
                // One entry is enough to show the pair, because setLayerPair keeps both directions
                // equal.
                bool value = settings().getLayerCollision(columnLayer, k);
                if (ImGui::Checkbox(label, &value))
                    setLayerPair(columnLayer, k, value);
                if (UiReport::enabled())
                    UiReport::markItem(label + 2);
                MatrixBox box;
                box.column = c;
                box.row = k;
                box.columnLayer = columnLayer;
                box.rowLayer = k;
                // These calls refer to the last submitted item, so they must stay ahead of the
                // next checkbox.
                const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
                box.rect[0] = min.x;
                box.rect[1] = min.y;
                box.rect[2] = max.x;
                box.rect[3] = max.y;
                drawnBoxes.push_back(box);
            }
        }
        // Placing the boxes moved the cursor around. Going back to the origin and submitting one
        // Dummy of the full size makes the layout treat the grid as a single block, so later rows
        // start below it.
        ImGui::SetCursorScreenPos(origin);
        ImGui::Dummy(ImVec2(20.0f + l + matrixPitch * float(count), 20.0f + w + matrixPitch * float(count)));
    }
}
