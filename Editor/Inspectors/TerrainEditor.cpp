/*
 * Draws the terrain inspector's tool window and the brush shape in the scene, both steered by the
 * static editMode. init hooks up two entry points: a custom property row that calls updateTools,
 * and a render callback that calls renderBrush. updateTools draws the tool bar first, because a
 * click there changes the mode that the brush rows, layer panel or settings page below it then
 * follow. Layers are handled by index: the panel records which one is selected, edited or due for
 * removal, and updateTools carries out the removals after its widgets are drawn. Only the first
 * component of the selection is worked on, and the destructor has to undo the callback and the
 * mode.
 */
#include "Inspectors/TerrainEditor.h"

#include "Inspectors/TerrainEditorParts.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <gfx/gfx.h>
#include <gfx/imgui_impl_gfx.h>
#include <imgui.h>

#include "Assets/Material.h"
#include "Assets/MaterialUniform.h"
#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Inspectors/PreviewPasses.h"
#include "Renderer/Primitives.h"
#include "Renderer/Renderer.h"
#include "Shell/MainWindow.h"
#include "Terrain/Terrain.h"
#include "UI/ImGuiWidgets.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Widgets/UiReport.h"
#include "Windows/AssetsWindow.h"

namespace GX
{
    // Static, so the chosen tool is shared by every TerrainEditor and outlives init. It holds an
    // int because the code tests it against ranges of EditMode values as well as single ones.
    int TerrainEditor::editMode = int(TerrainEditor::EditMode::None);

    namespace
    {
        using Mode = TerrainEditor::EditMode;

        // Pairs a mode with its button. The position in the table matters too: init and
        // drawToolBar each keep an icon array that is matched to it by index, so a tool added,
        // removed or moved here needs the same change in both.
        struct Tool
        {
            Mode mode;
            const char* tooltip;
            const char* icon;
        };

        // The tool bar, in button order.
        const Tool tools[] = {
            {Mode::Raise, "Raise terrain", "Terrain/terrain_raise.png"},
            {Mode::Lower, "Lower terrain", "Terrain/terrain_lower.png"},
            {Mode::Smooth, "Smooth terrain", "Terrain/terrain_smooth.png"},
            {Mode::Flatten, "Flatten terrain", "Terrain/terrain_flatten.png"},
            {Mode::PaintTextures, "Paint textures", "Terrain/terrain_paint.png"},
            {Mode::PaintTrees, "Paint trees", "Terrain/terrain_trees.png"},
            {Mode::PaintDetailMeshes, "Paint detail meshes", "Terrain/terrain_detail_meshes.png"},
            {Mode::PaintGrass, "Paint grass", "Terrain/terrain_grass.png"},
            {Mode::Settings, "Terrain settings", "Terrain/terrain_settings.png"},
        };

        constexpr float toolIconSize = 19.0f;
        constexpr float layerButtonSize = 64.0f;
        constexpr float layerPanelHeight = 180.0f;
        // Width of the Add, Edit and Remove buttons; drawLayerPanel also subtracts it from the
        // available width so that the layer list leaves room for them.
        constexpr float sideButtonWidth = 82.0f;

        // A labelled row: two borderless fixed columns, the label, then the widget at full width.
        template <class Widget>
        void labelledRow(const char* id, const char* label, Widget widget)
        {
            // The id names the column set, so each row needs its own. The closing Columns(1) is
            // what ends the two-column layout; without it the widgets that follow would land in
            // these columns.
            ImGui::Columns(2, id, false);
            ImGui::Text("%s", label);
            ImGui::NextColumn();
            ImGui::PushItemWidth(-1.0f);
            widget();
            // Has to follow the widget directly, since it marks the item just drawn. The name is
            // built from the visible label, so rewording a label also changes the name it is
            // reported under.
            UiReport::markItem(std::string("Terrain/") + label);
            ImGui::PopItemWidth();
            ImGui::Columns(1);
        }
        void separatorGroup()
        {
            ImGui::Dummy(ImVec2(0.0f, 2.0f));
            ImGui::Separator();
            ImGui::Dummy(ImVec2(0.0f, 2.0f));
        }

        // Same-line placement for a grid of buttons: `perRow` to a row (at least one), a new row after each full one.
        class ButtonRows
        {
        public:
            // Callers divide a width by a button size, which gives 0 in a very narrow panel; the
            // clamp turns that into one button per line.
            explicit ButtonRows(int perRow) : perRow(std::max(perRow, 1)) {}
            // Called after a button: the next one goes on its line unless the line is full.
            void next()
            {
                // With perRow 3, count goes 1, 2, 3 and the first two calls stay on the line; the
                // third resets count to 1 without SameLine, so the fourth button starts a new row.
                if (count < perRow)
                {
                    ++count;
                    ImGui::SameLine();
                }
                else
                    count = 1;
            }

        private:
            int perRow;
            // Number of buttons on the current line, counting the one just drawn, hence the start
            // at 1.
            int count = 1;
        };
    }

    namespace TerrainParts
    {
        // A null texture falls back to the renderer's null texture, so a layer without an image
        // still gets a button. The id is null only when that fallback is missing as well.
        ImTextureID image(Texture* texture)
        {
            if (!texture)
                texture = Renderer::nullTexture;
            return texture ? ImGui_ImplGfx_TextureId(texture->handle) : ImTextureID(nullptr);
        }

        // Overload for textures known only by handle, such as the tree and mesh previews. An
        // invalid handle takes the same fallback as a null Texture; the cast is needed to pick
        // that overload.
        ImTextureID image(gfx::TextureHandle handle)
        {
            return gfx::isValid(handle) ? ImGui_ImplGfx_TextureId(handle) : image(static_cast<Texture*>(nullptr));
        }

        // Gives the corners for a rendered preview: (0,0) to (1,1) when flipImage is true, and
        // (0,1) to (1,0) when it is false.
        void previewUvs(ImVec2& uv0, ImVec2& uv1)
        {
            // A preview's first row is its top where the back end's origin is the top-left corner.
            const float top = PreviewPasses::flipImage() ? 0.0f : 1.0f;
            uv0 = ImVec2(0.0f, top);
            uv1 = ImVec2(1.0f, 1.0f - top);
        }

        // Picks the first 2D sampler, in uniform order, that has a texture set; samplers without
        // one are skipped. Returns null for a null material or when nothing matches, which image()
        // accepts.
        Texture* samplerTexture(Material* material)
        {
            if (material)
                for (const Uniform& uniform : material->uniforms)
                    if (uniform.type == Uniform::Sampler2D && uniform.sampler2DValue.texture)
                        return uniform.sampler2DValue.texture;
            return nullptr;
        }

        // Makes the item drawn just before the call a drop target, so call it right after that
        // widget. Returns the asset's path in the frame of the drop and an empty string otherwise,
        // including when the node is refused. The predicate sees the extension in lower case
        // without its dot: both ".TERRAIN" and "terrain" arrive as "terrain".
        std::string droppedAssetPath(const std::function<bool(const std::string&)>& accepts)
        {
            std::string path;
            if (!ImGui::BeginDragDropTarget())
                return path;
            if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(TreeView::payloadType))
            {
                // The payload holds a pointer to the dragged node, not the node itself. The size
                // is compared before the bytes are read as a pointer; a payload of another size
                // gives null, and the checks below then leave the path empty.
                TreeNode* node = payload->Data && payload->DataSize == int(sizeof(TreeNode*))
                                     ? *static_cast<TreeNode* const*>(payload->Data)
                                     : nullptr;
                std::string extension = node ? IO::getFileExtension(node->name) : std::string();
                std::transform(extension.begin(), extension.end(), extension.begin(),
                               [](unsigned char c) { return char(std::tolower(c)); });
                if (!extension.empty() && extension[0] == '.')
                    extension.erase(0, 1);
                // Nodes can be dragged from other trees too, so the tree's name is checked. A node
                // without an extension is refused before accepts is called.
                if (node && node->tree && node->tree->name == TreeView::assetsTreeName && !extension.empty() &&
                    accepts(extension))
                    path = TreeView::getNodePath(node);
            }
            // Must be reached whenever BeginDragDropTarget returned true, which is why a refused
            // payload falls through to here instead of returning early.
            ImGui::EndDragDropTarget();
            return path;
        }

        void focusOnFile(const std::string& path)
        {
            if (MainWindow::singleton && MainWindow::singleton->assetsPanel)
                MainWindow::singleton->assetsPanel->focusOnFile(path);
        }
    }

    // A range test, so it relies on the enum keeping the brush tools consecutive from Raise to
    // PaintGrass, with None and Settings outside. heightTool depends in the same way on Raise to
    // Flatten.
    bool TerrainEditor::brushTool(int mode) { return mode >= int(Mode::Raise) && mode <= int(Mode::PaintGrass); }
    bool TerrainEditor::heightTool(int mode) { return mode >= int(Mode::Raise) && mode <= int(Mode::Flatten); }

    // The handle is a shared object holding a raw pointer back to this editor. The destructor
    // clears the pointer, so code that keeps a copy of the handle can find out that the editor is
    // gone.
    TerrainEditor::TerrainEditor() : handle(std::make_shared<Handle>())
    {
        handle->editor = this;
        setName("TerrainEditor");
    }

    ComponentEditor* newTerrainEditor() { return new TerrainEditor(); }

    TerrainEditor::~TerrainEditor()
    {
        // The mode is static and would otherwise stay active for the next editor that is created.
        editMode = int(Mode::None);
        handle->editor = nullptr;
        // The render callback captures this, so it must not outlive the editor. The id is empty if
        // init never ran.
        if (!renderCallbackId.empty())
            Renderer::removeRenderCallback(renderCallbackId);
    }

    // Null when the selection is empty or its first component is not a Terrain. Further selected
    // terrains are ignored by the code that goes through here.
    Terrain* TerrainEditor::firstTerrain() const
    {
        return components.empty() ? nullptr : dynamic_cast<Terrain*>(components.front());
    }

    void TerrainEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        // init may run again with a new selection. The earlier callback is dropped first;
        // otherwise the brush would be drawn twice and the older id would be lost, leaving a
        // callback the destructor could not remove.
        if (!renderCallbackId.empty())
            Renderer::removeRenderCallback(renderCallbackId);
        renderCallbackId = Renderer::addRenderCallback([this](int view, int, int, RenderCamera*) { renderBrush(view); }, 0);

        // Same order as the tools table, as the loop pairs them by index and takes its length from
        // tools. A shorter array here would be read past its end.
        Texture** icons[] = {&iconRaise,          &iconLower,      &iconSmooth,
                             &iconFlatten,        &iconPaintTextures, &iconPaintTrees,
                             &iconPaintDetailMeshes, &iconPaintGrass, &iconSettings};
        for (std::size_t i = 0; i < std::size(tools); ++i)
            *icons[i] = MainWindow::loadEditorIcon(tools[i].icon);
        iconTerrainFile = MainWindow::loadEditorIcon("Inspector/terrain.png");
        iconMaterial = MainWindow::loadEditorIcon("Assets/material.png");

        auto* row = new PropCustom(this, "Terrain editor");
        row->setOnDraw([this](Property*) { updateTools(); });
        addProperty(row);
    }

    // ---- Brush overlay

    std::vector<glm::vec3> TerrainEditor::brushPoints(bool fan, float radius) const
    {
        std::vector<glm::vec3> points;
        Terrain* terrain = firstTerrain();
        // A size below 1 has no cells, and the division for cell below would be by zero.
        if (!terrain || terrain->getSize() < 1)
            return points;
        const float w = float(terrain->getWorldSize());
        const float cell = w / float(terrain->getSize());
        const float half = w / 2.0f;
        const glm::vec3 p = terrain->getWorldPosition();
        const glm::vec3 c = brushHitPoint - p;
        const float hc = terrain->getInterpolatedHeight(brushHitPoint);
        points.reserve(fan ? 65 : 33);
        for (int j = 0; j <= 32; ++j)
        {
            // One full turn in 32 steps, as 0.03125 is 1/32; j = 8 gives a quarter turn.
            const float a = float(j) * 6.283185f * 0.03125f;
            // Rim points past the border are pulled back onto it, so the brush flattens against
            // the edge instead of hanging over it. The limits are one cell short at low x and at
            // high z: with size 256 and world size 512, cell is 2 and half is 256, so x stays
            // within -254 to 256 and z within -256 to 254.
            const float x = std::clamp(c.x - std::cos(a) * radius, cell - half, half);
            const float z = std::clamp(c.z - std::sin(a) * radius, -half, half - cell);
            // The height lookup takes a world position, so the terrain's position is added back to
            // the local x and z.
            const float y = terrain->getInterpolatedHeight(glm::vec3(p.x + x, p.y, p.z + z)) - 0.1f;
            points.emplace_back(x, y, z);
            if (fan && j >= 1)
                points.emplace_back(c.x, hc, c.z);
        }
        return points;
    }

    // The primitive type in state decides the point list as well as the drawing: a triangle strip
    // asks brushPoints for the filled layout, other types for the plain rim.
    void TerrainEditor::drawBrush(std::uint64_t state, int view, const glm::vec4& color, float radius)
    {
        Terrain* terrain = firstTerrain();
        if (!terrain)
            return;
        // The depth test always passes, so hills in front of the brush do not hide it, and
        // blending lets the ground show through.
        const std::uint64_t finalState =
            state | GFX_STATE_WRITE_MASK | GFX_STATE_DEPTH_TEST_ALWAYS | GFX_STATE_BLEND_ALPHA_ACCUMULATE;
        const std::vector<glm::vec3> points = brushPoints((state & GFX_STATE_PT_MASK) == GFX_STATE_PT_TRISTRIP, radius);
        if (!points.empty())
            Primitives::drawLines(terrain->getWorldMatrix(), points, color, gfx::ViewId(view), finalState,
                                  Renderer::programs.simple);
    }

    void TerrainEditor::renderBrush(int view)
    {
        // Called by the renderer rather than by the tool window, so it checks for itself that a
        // brush tool is active and that the terrain and its object are enabled.
        if (!brushTool(editMode))
            return;
        Terrain* terrain = firstTerrain();
        if (!terrain || !terrain->getEnabled() || !terrain->getGameObject() || !terrain->getGameObject()->getActive())
            return;
        // Fill first, then the outline, so that the brighter rim is blended on top.
        drawBrush(GFX_STATE_PT_TRISTRIP, view, glm::vec4(0.301f, 0.905f, 1.0f, 0.5f), brushSize);
        drawBrush(GFX_STATE_PT_LINESTRIP | GFX_STATE_LINEAA, view, glm::vec4(0.7f, 0.905f, 1.0f, 0.8f), brushSize);
    }

    // ---- Tool window

    void TerrainEditor::updateTools()
    {
        Terrain* terrain = firstTerrain();
        // Returns before the item width is pushed, which keeps push and pop balanced. The panel
        // and settings functions below dereference firstTerrain() unchecked and rely on this test.
        if (!terrain)
            return;
        ImGui::PushItemWidth(-1.0f);
        ImGui::Dummy(ImVec2(0.0f, 5.0f));
        drawToolBar();
        // removeVegetation is one flag for trees, detail meshes and grass, so the choice carries
        // over when switching between those tools.
        if (editMode >= int(Mode::PaintTrees) && editMode <= int(Mode::PaintGrass))
        {
            ImGui::Text("Vegetation brush");
            if (ImGui::RadioButton("Add##vegetation", !removeVegetation))
                removeVegetation = false;
            ImGui::SameLine();
            if (ImGui::RadioButton("Remove##vegetation", removeVegetation))
                removeVegetation = true;
            ImGui::TextDisabled("Hold Left Shift to temporarily remove.");
            ImGui::TextWrapped("Remove erases all types in the brush area for the active vegetation category.");
        }
        ImGui::Dummy(ImVec2(0.0f, 5.0f));
        if (brushTool(editMode))
            drawBrushRows();
        if (editMode >= int(Mode::PaintTextures) && editMode <= int(Mode::PaintGrass))
            drawLayerPanel(editMode);
        if (editMode == int(Mode::Settings))
            drawSettingsPage();

        // An edited index was set in an earlier frame or by the panel above, and the layer list
        // may have become shorter since. An index past the end is reset to -1, meaning no window,
        // before an editor window can use it.
        if (editedTexture >= int(terrain->getTextureLayers().size()))
            editedTexture = -1;
        if (editedGrass >= int(terrain->getGrassLayers().size()))
            editedGrass = -1;
        if (editedTree >= int(terrain->getTreeLayers().size()))
            editedTree = -1;
        if (editedDetailMesh >= int(terrain->getDetailMeshLayers().size()))
            editedDetailMesh = -1;

        // At most one layer window is shown, the one matching the current tool. The other indexes
        // are kept, so a window reappears when its tool is chosen again.
        if (editMode == int(Mode::PaintTextures) && editedTexture >= 0)
            textureEditorWindow();
        else if (editMode == int(Mode::PaintGrass) && editedGrass >= 0)
            grassEditorWindow();
        else if (editMode == int(Mode::PaintTrees) && editedTree >= 0)
            treeEditorWindow();
        else if (editMode == int(Mode::PaintDetailMeshes) && editedDetailMesh >= 0)
            meshEditorWindow();

        if (massPlaceOpen)
            massPlaceTreesWindow();

        // Removals wait until the panel and windows are done, so no layer disappears while it is
        // being drawn. The edited index is cleared because the same number could then mean another
        // layer, and exchange resets the request so that it runs once.
        if (removeTexture >= 0)
        {
            editedTexture = -1;
            removeTerrainTexture(std::exchange(removeTexture, -1));
        }
        if (removeGrass >= 0)
        {
            editedGrass = -1;
            removeTerrainGrass(std::exchange(removeGrass, -1));
        }
        if (removeTree >= 0)
        {
            editedTree = -1;
            removeTerrainTree(std::exchange(removeTree, -1));
        }
        if (removeMesh >= 0)
        {
            editedDetailMesh = -1;
            removeTerrainMesh(std::exchange(removeMesh, -1));
        }
        ImGui::Dummy(ImVec2(0.0f, 5.0f));
        ImGui::PopItemWidth();
        // Comes last, so it works with the mode, brush values and layers as this frame's widgets
        // and removals left them.
        onEditTerrain();
    }

    void TerrainEditor::drawToolBar()
    {
        // Must match the order of the tools table, like the array in init.
        Texture* icons[] = {iconRaise,         iconLower,      iconSmooth,          iconFlatten, iconPaintTextures,
                            iconPaintTrees,    iconPaintDetailMeshes, iconPaintGrass, iconSettings};
        const int padding = int(ImGui::GetStyle().FramePadding.x);
        // As many buttons to a line as the panel's width takes: every tool stays within reach.
        const float button = toolIconSize + 2.0f * float(padding);
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        // n buttons need n * button + (n - 1) * spacing, hence the spacing added to the width.
        // With padding 4 and spacing 8 a button is 27 wide; a width of 300 gives 308 / 35, so 8
        // fit (272) and the ninth wraps (it would need 307).
        ButtonRows rows(int((ImGui::GetContentRegionAvail().x + spacing) / (button + spacing)));
        for (std::size_t i = 0; i < std::size(tools); ++i)
        {
            const int mode = int(tools[i].mode);
            const ImVec4 tint = mode == editMode ? ImVec4(1, 1, 1, 1) : ImVec4(0.5f, 0.5f, 0.5f, 1.0f);
            ImGui::PushID(tools[i].tooltip);
            if (ImGui::ImageButton(TerrainParts::image(icons[i]), ImVec2(toolIconSize, toolIconSize), ImVec2(0.0f, 1.0f),
                                   ImVec2(1.0f, 0.0f), padding, ImVec4(0, 0, 0, 0), tint))
                editMode = mode;
            ImGui::PopID();
            UiReport::markItem(std::string("Terrain/") + tools[i].tooltip);
            MainWindow::showItemTooltip(tools[i].tooltip);
            // No call after the last button, otherwise the next widget would be placed on the tool
            // bar's line.
            if (i + 1 < std::size(tools))
                rows.next();
        }
    }

    void TerrainEditor::drawBrushRows()
    {
        labelledRow("tBrushSizeCln", "Brush size", [this] {
            // AlwaysClamp applies the limits to typed values too, not just to dragging.
            ImGui::DragFloat("##brush_size", &brushSize, 0.05f, 0.0f, 50.0f, "%.4f", ImGuiSliderFlags_AlwaysClamp);
        });
        labelledRow("tBrushStrengthCln", "Brush strength", [this] {
            ImGui::DragFloat("##brush_strength", &brushStrength, 0.05f, 0.0f, 20.0f, "%.4f",
                             ImGuiSliderFlags_AlwaysClamp);
        });
        if (editMode == int(Mode::Flatten))
            labelledRow("tFlattenHeightCln", "Height", [this] {
                ImGui::DragFloat("##flatten_height", &flattenHeight, 0.05f, -100.0f, 100.0f, "%.4f",
                                 ImGuiSliderFlags_AlwaysClamp);
            });
    }

    // One panel serves all four layer tools: the switch points selected, edited and removal at the
    // fields of the current category, and the rest works through those pointers. The caller passes
    // only PaintTextures to PaintGrass, so the default cases stand for grass or, in the count
    // after Add, for detail meshes.
    void TerrainEditor::drawLayerPanel(int mode)
    {
        Terrain& terrain = *firstTerrain();
        const char* child = "##PaintTexturesVS";
        int* selected = &selectedTexture;
        int* edited = &editedTexture;
        int* removal = &removeTexture;
        float perButton = 74.0f;
        // Filled in layer order, so an index into images is also the layer index.
        std::vector<ImTextureID> images;
        // Loaded textures show upright from (0, 1) at the top-left; rendered previews by the back end's origin.
        ImVec2 uv0(0.0f, 1.0f), uv1(1.0f, 0.0f);
        switch (Mode(mode))
        {
            case Mode::PaintTextures:
                perButton = 64.0f;
                for (const Terrain::TextureLayer& layer : terrain.getTextureLayers())
                    images.push_back(TerrainParts::image(layer.diffuse));
                break;
            case Mode::PaintTrees:
                child = "##PaintTreesVS";
                selected = &selectedTree;
                edited = &editedTree;
                removal = &removeTree;
                TerrainParts::previewUvs(uv0, uv1);
                for (TerrainTreeData* layer : terrain.getTreeLayers())
                    images.push_back(TerrainParts::image(layer->previewTexture));
                break;
            case Mode::PaintDetailMeshes:
                child = "##PaintMeshesVS";
                selected = &selectedDetailMesh;
                edited = &editedDetailMesh;
                removal = &removeMesh;
                TerrainParts::previewUvs(uv0, uv1);
                for (TerrainDetailMeshData* layer : terrain.getDetailMeshLayers())
                    images.push_back(TerrainParts::image(layer->previewTexture));
                break;
            default:
                child = "##PaintGrassVS";
                selected = &selectedGrass;
                edited = &editedGrass;
                removal = &removeGrass;
                for (TerrainGrassData* layer : terrain.getGrassLayers())
                    images.push_back(TerrainParts::image(TerrainParts::samplerTexture(layer->material)));
                break;
        }

        const float avail = ImGui::GetContentRegionAvail().x;
        // Leaves room for the side buttons and the gap, but never goes below 80, so the list stays
        // usable in a narrow inspector.
        const float width = std::max(avail - sideButtonWidth - ImGui::GetStyle().ItemSpacing.x, 80.0f);
        ImGui::BeginChild(ImGui::GetID(child), ImVec2(width, layerPanelHeight), true);
        // For example, a list 300 wide gives 280 / 74, so three tree buttons to a row.
        ButtonRows rows(int((ImGui::GetWindowWidth() - 20.0f) / perButton));
        const int padding = int(ImGui::GetStyle().FramePadding.x);
        for (std::size_t i = 0; i < images.size(); ++i)
        {
            const bool isSelected = int(i) == *selected;
            if (isSelected)
            {
                ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.6f, 0.6f, 0.0f, 1.0f));
                ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.65f, 0.65f, 0.0f, 1.0f));
                ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.65f, 0.65f, 0.0f, 1.0f));
            }
            // The index keeps the button ids apart when two layers show the same image.
            ImGui::PushID(int(i));
            const bool clicked = ImGui::ImageButton(images[i], ImVec2(layerButtonSize, layerButtonSize), uv0, uv1,
                                                    padding, ImVec4(0, 0, 0, 0), ImVec4(1, 1, 1, 1));
            UiReport::markItem("Terrain/Layer " + std::to_string(i));
            ImGui::PopID();
            // Uses the flag read before the button, so the three colours pushed above are popped
            // exactly when they were pushed.
            if (isSelected)
                ImGui::PopStyleColor(3);
            if (clicked)
            {
                *selected = int(i);
                if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                    *edited = int(i);
            }
            rows.next();
        }
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginGroup();
        const bool add = ImGui::Button("Add", ImVec2(sideButtonWidth, 0.0f));
        UiReport::markItem("Terrain/Add");
        if (add)
        {
            switch (Mode(mode))
            {
                case Mode::PaintTextures: addTerrainTexture(); break;
                case Mode::PaintTrees: addTerrainTree(); break;
                case Mode::PaintDetailMeshes: addTerrainMesh(); break;
                default: addTerrainGrass(); break;
            }
            const std::size_t count = Mode(mode) == Mode::PaintTextures  ? terrain.getTextureLayers().size()
                                      : Mode(mode) == Mode::PaintTrees   ? terrain.getTreeLayers().size()
                                      : Mode(mode) == Mode::PaintGrass   ? terrain.getGrassLayers().size()
                                                                         : terrain.getDetailMeshLayers().size();
            *selected = int(count) - 1;
        }
        // images was filled before Add ran. Going from 3 to 4 layers selects index 3 while images
        // still has 3 entries, so Edit and Remove are hidden until the next frame. The same test
        // hides them when a removal leaves the selection past the end.
        if (!images.empty() && *selected >= 0 && *selected < int(images.size()))
        {
            if (ImGui::Button("Edit", ImVec2(sideButtonWidth, 0.0f)))
                *edited = *selected;
            if (ImGui::Button("Remove", ImVec2(sideButtonWidth, 0.0f)))
                *removal = *selected;
        }
        ImGui::EndGroup();
        if (Mode(mode) == Mode::PaintTrees && ImGui::Button("Mass place trees"))
            massPlaceOpen = true;
    }

    void TerrainEditor::drawSettingsPage()
    {
        Terrain& terrain = *firstTerrain();
        const ImVec2 iconSize(16.0f, 16.0f);
        labelledRow("tTerrainFileCln", "Terrain file", [&] {
            const std::string name = IO::getFileName(terrain.getFilePath());
            const std::string shown = name.empty() ? "None" : name;
            if (ImGui::ImageButtonWithText(TerrainParts::image(iconTerrainFile), shown.c_str(), iconSize, ImVec2(0, 1),
                                           ImVec2(1, 0), ImVec2(ImGui::GetContentRegionAvail().x, -1.0f),
                                           ImVec4(0, 0, 0, 0), ImVec4(1, 1, 1, 1), "##terrain_file"))
                TerrainParts::focusOnFile(terrain.getFilePath());
            // Checked straight after the button, which makes that button the drop target.
            const std::string dropped = TerrainParts::droppedAssetPath([](const std::string& e) { return e == "terrain"; });
            if (!dropped.empty())
                setTerrainFilePath(dropped);
        });
        labelledRow("tMaterialCln", "Material", [&] {
            Material* material = terrain.getMaterial();
            // The material's name serves as its file path: it is shortened for display here and
            // passed whole to focusOnFile.
            const std::string shown = material ? IO::getFileNameWithoutExtension(material->getName()) : "None";
            if (ImGui::ImageButtonWithText(TerrainParts::image(iconMaterial), shown.c_str(), iconSize, ImVec2(0, 1),
                                           ImVec2(1, 0), ImVec2(ImGui::GetContentRegionAvail().x, -1.0f),
                                           ImVec4(0, 0, 0, 0), ImVec4(1, 1, 1, 1), "##terrain_material") &&
                material)
                TerrainParts::focusOnFile(material->getName());
            const std::string dropped =
                TerrainParts::droppedAssetPath([](const std::string& e) { return e == "material"; });
            if (!dropped.empty())
                setTerrainMaterial(dropped);
        });
        // Shows the current value even if it is not among the choices. The setter runs for each
        // pick, including a pick of the value already set.
        auto choiceCombo = [](const char* id, int current, const std::vector<int>& choices, auto set) {
            if (ImGui::BeginCombo(id, std::to_string(current).c_str()))
            {
                for (int choice : choices)
                {
                    const bool isCurrent = choice == current;
                    if (ImGui::Selectable(std::to_string(choice).c_str(), isCurrent))
                        set(choice);
                    if (isCurrent)
                        ImGui::SetItemDefaultFocus();
                }
                ImGui::EndCombo();
            }
        };
        labelledRow("tSizeCln", "Size", [&] {
            choiceCombo("##terrain_size", terrain.getSize(), sizeChoices, [this](int v) { setTerrainSize(v); });
        });
        labelledRow("tWSizeCln", "World size", [&] {
            choiceCombo("##terrain_wsize", terrain.getWorldSize(), worldSizeChoices,
                        [this](int v) { setTerrainWorldSize(v); });
        });
        separatorGroup();

        // Works on an int copy and calls the setter only when the user edits it, so merely showing
        // the page changes nothing: a distance of 120.5 shows as 120 and stays 120.5 until then.
        auto distance = [&](const char* id, const char* label, const char* input, float value,
                            void (TerrainEditor::*set)(int)) {
            labelledRow(id, label, [&] {
                int shown = int(value);
                if (ImGui::InputInt(input, &shown, 1, 100))
                    (this->*set)(shown);
            });
        };
        distance("tTreeImpostorDistCln", "Tree impostor start distance", "##tree_impostor_distance",
                 terrain.treeImpostorStartDistance, &TerrainEditor::setTerrainTreeImpostorStartDistance);
        distance("tTreeDistCln", "Tree draw distance", "##tree_draw_distance", terrain.treeDrawDistance,
                 &TerrainEditor::setTerrainTreeDrawDistance);
        distance("tMeshDistCln", "Detail meshes draw distance", "##detail_meshes_draw_distance",
                 terrain.detailMeshesDrawDistance, &TerrainEditor::setTerrainDetailMeshesDrawDistance);
        distance("tGrassDistCln", "Grass draw distance", "##grass_draw_distance", terrain.grassDrawDistance,
                 &TerrainEditor::setTerrainGrassDrawDistance);
        separatorGroup();

        // The same pattern for switches: the checkbox flips a local copy, and the change reaches
        // the terrain through the given setter.
        auto flag = [&](const char* id, const char* label, const char* box, bool value,
                        void (TerrainEditor::*set)(bool)) {
            labelledRow(id, label, [&] {
                bool shown = value;
                if (ImGui::Checkbox(box, &shown))
                    (this->*set)(shown);
            });
        };
        flag("tTerrainCastShadowsCln", "Terrain cast shadows", "##terrain_cast_shadows", terrain.getCastShadows(),
             &TerrainEditor::setTerrainCastShadows);
        flag("tTreesCastShadowsCln", "Trees cast shadows", "##trees_cast_shadows", terrain.treesCastShadows,
             &TerrainEditor::setTerrainTreesCastShadows);
        flag("tDMeshesCastShadowsCln", "Detail meshes cast shadows", "##dmeshes_cast_shadows",
             terrain.detailMeshesCastShadows, &TerrainEditor::setTerrainDetailMeshesCastShadows);
        flag("tGrassCastShadowsCln", "Grass cast shadows", "##grass_cast_shadows", terrain.grassCastShadows,
             &TerrainEditor::setTerrainGrassCastShadows);
        separatorGroup();
        flag("tDrawTreesCln", "Draw trees", "##draw_trees", terrain.drawTrees, &TerrainEditor::setTerrainDrawTrees);
        flag("tDrawDMeshesCln", "Draw detail meshes", "##draw_dmeshes", terrain.drawDetailMeshes,
             &TerrainEditor::setTerrainDrawDetailMeshes);
        flag("tDrawGrassCln", "Draw grass", "##draw_grass", terrain.drawGrass, &TerrainEditor::setTerrainDrawGrass);
    }
}
