/*
 * Draws the UI canvases in an editor panel that can be panned and zoomed, and lets the user
 * select, move and resize their elements with the mouse. A call to update() runs in a fixed order:
 * read the mouse, lay out and render the elements, mark the selection, then apply a move or a
 * resize. Member flags carry a gesture from frame to frame until a left release ends it in
 * finishGestures(). The undo record is opened with the values before the gesture and completed
 * there with the values after it. Accumulators hold unsnapped positions and sizes meanwhile, so
 * grid snapping does not swallow small mouse steps.
 */
#include "Windows/UIEditorWindow.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/InputManager.h"
#include "Core/Time.h"
#include "Layout/PanelLayout.h"
#include "Renderer/Renderer.h"
#include "UI/Canvas.h"
#include "UI/UIElement.h"
#include "Widgets/Undo.h"
#include "Windows/Gizmo.h"
#include "Windows/SceneWindow.h"

namespace GX
{
    UIEditorWindow* uiEditorWindow = nullptr;

    namespace
    {
        // Held during a drag, this key inverts grid snapping. Held during a click, it toggles the
        // element in the selection and keeps a click on the empty page from clearing it.
        constexpr int keyLeftCtrl = 224;
        // Pick distance to either side of a border line. It is compared with the mouse position
        // directly, so the grab zone stays equally wide at any zoom.
        constexpr float edge = 7.0f;

        ImU32 color(float r, float g, float b, float a)
        {
            return ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, a));
        }

        // Sets local positions (and sizes) from map `index` of the record.
        void applyElements(UndoData* record, int index, bool sizes)
        {
            for (const auto& entry : record->vec3Data[std::size_t(index)])
            {
                // The map key is the element pointer itself, stored when the gesture was recorded,
                // so an element must still exist when its record is undone or redone.
                auto* element = static_cast<UIElement*>(entry.first);
                Transform* t = element->getTransform();
                if (!t)
                    continue;
                // Children follow only after the element's own transform is recomputed, hence
                // local position first, then the element, then its children.
                t->setLocalPosition(entry.second);
                t->updateTransform();
                t->updateChildrenTransform();
                // Move records never size vec2Data, so indexing it for them would be out of range.
                // The flag keeps that lookup to resize records.
                if (sizes)
                {
                    const auto it = record->vec2Data[std::size_t(index)].find(entry.first);
                    if (it != record->vec2Data[std::size_t(index)].end())
                        element->setSize(it->second);
                }
            }
        }

        void refreshTransformRows()
        {
            if (SceneWindowServices::updateTransformValues)
                SceneWindowServices::updateTransformValues();
        }

        // Rounds to the nearest multiple of step, with halves going away from zero: for step 10,
        // 14 gives 10, 15 gives 20 and -15 gives -20. The step divides, so callers first check
        // that it is above zero.
        float snapTo(float value, float step) { return std::round(value / step) * step; }

        // Tells whether a parent, at any depth, belongs to another selected element. The move step
        // skips such elements, because they already travel with that parent: a drag of 5 units
        // would otherwise shift the child by 10.
        bool ancestorSelected(UIElement* element, const std::vector<UIElement*>& selection)
        {
            Transform* own = element->getTransform();
            for (Transform* t = own ? own->getParent() : nullptr; t; t = t->getParent())
                for (UIElement* other : selection)
                    if (other != element && other->getTransform() == t)
                        return true;
            return false;
        }

        // The resize zone under the pointer for a rectangle, 0 when none.
        int zoneAt(const UIRect& r, glm::vec2 p)
        {
            // Measures only the distance to an infinite line, not to the segment, so a point far
            // outside the rectangle can still match. The caller therefore asks for insideRect as
            // well.
            auto near = [](float value, float line) { return std::fabs(value - line) <= edge; };
            const bool left = near(p.x, r.left), right = near(p.x, r.right);
            const bool top = near(p.y, r.top), bottom = near(p.y, r.bottom);
            // Corners are tested before sides, since a point near a corner is also near two sides.
            // In a rectangle narrower than twice the edge distance several zones can match and the
            // first test wins. The numbers returned here are the modes that cursorFor() and
            // resizeBy() switch on, so the three must change together.
            if (top && left)
                return 1;
            if (bottom && right)
                return 4;
            if (top && right)
                return 2;
            if (bottom && left)
                return 3;
            if (left)
                return 7;
            if (right)
                return 8;
            if (top)
                return 5;
            if (bottom)
                return 6;
            return 0;
        }

        ImGuiMouseCursor cursorFor(int mode)
        {
            switch (mode)
            {
            // Opposite corners lie on the same diagonal and share a cursor, as do opposite sides
            // below.
            case 1:
            case 4:
                return ImGuiMouseCursor_ResizeNWSE;
            case 2:
            case 3:
                return ImGuiMouseCursor_ResizeNESW;
            case 7:
            case 8:
                return ImGuiMouseCursor_ResizeEW;
            case 5:
            case 6:
                return ImGuiMouseCursor_ResizeNS;
            default:
                return ImGuiMouseCursor_Arrow;
            }
        }
    }

    // Returns the snapping step in canvas units, or 0 when snapping is off, which callers test
    // with step > 0. Without settings snapping counts as off, but the left Ctrl key still turns it
    // on with a step of 1.
    float UIEditorWindow::snapStep() const
    {
        const SceneViewSettings* s = SceneWindowServices::settings;
        bool snap = s && s->snapToGrid;
        if (InputManager::getKey(keyLeftCtrl))
            snap = !snap;
        if (!snap)
            return 0.0f;
        // Steps below 1 are raised to 1, which also keeps a zero or negative setting from reaching
        // the division in snapTo().
        return std::max(s ? s->snapUIPositionStep : 1.0f, 1.0f);
    }

    // Adds the mouse step to the unsnapped accumulator and returns the position to set. With step
    // 10 and an accumulator at 12, a delta of 2 gives 14 and returns 10; the next delta of 2 gives
    // 16 and returns 20. Adding to the snapped position instead would round back to 10 each time
    // and the element would never move.
    glm::vec3 UIEditorWindow::movedPosition(glm::vec3& accumulator, glm::vec3 current, glm::vec2 delta, float step)
    {
        // The accumulator advances even when snapping is off, so pressing or releasing Ctrl in the
        // middle of a drag continues from the true mouse path.
        accumulator.x += delta.x;
        accumulator.y += delta.y;
        if (step > 0.0f)
            return glm::vec3(snapTo(accumulator.x, step), snapTo(accumulator.y, step), snapTo(accumulator.z, step));
        return glm::vec3(current.x + delta.x, current.y + delta.y, current.z);
    }

    // Applies a drag d to the side or corner given by mode, with y growing downwards. The position
    // is the anchor point, at fraction a of the size, so it must shift by a share of d for the
    // opposite side to stay put. Mode 8 with d.x = 10 and a.x = 0.5 widens by 10 and moves the
    // position by 5, which leaves the left side where it was.
    void UIEditorWindow::resizeBy(int mode, glm::vec2 d, glm::vec2 a, glm::vec3& position, glm::vec2& size)
    {
        switch (mode)
        {
        case 1:
            position += glm::vec3(d.x * (1 - a.x), d.y * (1 - a.y), 0);
            size -= d;
            break;
        case 2:
            position += glm::vec3(d.x * a.x, d.y * (1 - a.y), 0);
            size += glm::vec2(d.x, -d.y);
            break;
        case 3:
            position += glm::vec3(d.x * (1 - a.x), d.y * a.y, 0);
            size += glm::vec2(-d.x, d.y);
            break;
        case 4:
            position += glm::vec3(d.x * a.x, d.y * a.y, 0);
            size += d;
            break;
        case 5:
            position.y += d.y * (1 - a.y);
            size.y -= d.y;
            break;
        case 6:
            position.y += d.y * a.y;
            size.y += d.y;
            break;
        case 7:
            // The left side moves and the right side stays: with d.x = 10 and a.x = 0.25 the width
            // drops by 10 and the position moves by 7.5, exactly what the part right of the anchor
            // has lost.
            position.x += d.x * (1 - a.x);
            size.x -= d.x;
            break;
        case 8:
            position.x += d.x * a.x;
            size.x += d.x;
            break;
        default:
            break;
        }
    }

    // Additive calls toggle the element; other calls replace the whole selection. A null element
    // changes nothing when additive and otherwise just empties the selection. The gizmo is
    // optional and follows only if syncGizmo is set, apart from its reset on a replacing call.
    void UIEditorWindow::selectElement(UIElement* element, bool additive, bool syncGizmo)
    {
        Gizmo* gizmo = mainSceneView ? mainSceneView->gizmo : nullptr;
        if (additive)
        {
            const auto it = std::find(selection.begin(), selection.end(), element);
            if (element && it != selection.end())
                selection.erase(it);
            else if (element)
                selection.push_back(element);
        }
        else
        {
            selection.clear();
            if (gizmo)
            {
                // The old gizmo selection is dropped before the new object is handed over below,
                // so a replacing click does not add to what the gizmo held.
                gizmo->selectObject(nullptr, false, false, nullptr);
                gizmo->enabled = false;
                gizmo->hasSelection = false;
                gizmo->updatePivot();
            }
            if (element)
                selection.push_back(element);
        }
        // This also runs when an additive call has just removed the element, so the gizmo gets the
        // same additive request for adding and removing.
        if (syncGizmo && gizmo && element && element->getGameObject())
            gizmo->selectObject(element->getGameObject()->getTransform(), additive, true, gizmo);
    }

    // Empties the selection and tells the inspector and the hierarchy through their hooks, if set.
    // The gizmo is left as it is, unlike in a click on the empty page.
    void UIEditorWindow::clearSelection()
    {
        selection.clear();
        if (SceneWindowServices::showObjectInspector)
            SceneWindowServices::showObjectInspector({});
        if (SceneWindowServices::clearHierarchySelection)
            SceneWindowServices::clearHierarchySelection();
    }

    // Opens the undo record of a move. It must run before the first position change, because map 0
    // takes the current local positions as the state to return to; map 1 stays empty until
    // finishGestures() fills it.
    void UIEditorWindow::onStartMove()
    {
        moveUndo = Undo::addUndo("Move objects");
        moveUndo->vec3Data.resize(2);
        for (UIElement* element : selection)
            if (element->getTransform())
                moveUndo->vec3Data[0][element] = element->getTransform()->getLocalPosition();
        // The actions capture nothing and work on the record passed to them, so they do not depend
        // on this window or its current selection.
        moveUndo->undoAction = [](UndoData* r) { applyElements(r, 0, false); };
        moveUndo->redoAction = [](UndoData* r) { applyElements(r, 1, false); };
    }

    // Works like onStartMove() but also stores sizes, because dragging a side can change both the
    // size and the anchor position. Elements without a transform get a size entry only.
    void UIEditorWindow::onStartResize()
    {
        resizeUndo = Undo::addUndo("Resize objects");
        resizeUndo->vec2Data.resize(2);
        resizeUndo->vec3Data.resize(2);
        for (UIElement* element : selection)
        {
            resizeUndo->vec2Data[0][element] = element->getSize();
            if (element->getTransform())
                resizeUndo->vec3Data[0][element] = element->getTransform()->getLocalPosition();
        }
        resizeUndo->undoAction = [](UndoData* r) { applyElements(r, 0, true); };
        resizeUndo->redoAction = [](UndoData* r) { applyElements(r, 1, true); };
    }

    // Ends whatever gesture is running and fills map 1 of its record from the current selection.
    // update() calls it last on a left release, so code earlier in that frame can still read
    // dragging and tell a click from the end of a drag.
    void UIEditorWindow::finishGestures()
    {
        dragging = false;
        // Every left release ends a resize, over the panel or not.
        if (resizeMode != 0)
        {
            resizeMode = 0;
            ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow);
        }
        if (moveRecorded)
        {
            moveRecorded = false;
            // Dropping the accumulators makes the next gesture start from the real positions
            // rather than from leftover unsnapped values.
            positionAccumulators.clear();
            if (moveUndo)
                for (UIElement* element : selection)
                    if (element->getTransform())
                        moveUndo->vec3Data[1][element] = element->getTransform()->getLocalPosition();
            // Letting go of the record keeps a later gesture from writing into a finished undo
            // step.
            moveUndo = nullptr;
        }
        if (resizeRecorded)
        {
            resizeRecorded = false;
            positionAccumulators.clear();
            sizeAccumulators.clear();
            if (resizeUndo)
                for (UIElement* element : selection)
                {
                    resizeUndo->vec2Data[1][element] = element->getSize();
                    if (element->getTransform())
                        resizeUndo->vec3Data[1][element] = element->getTransform()->getLocalPosition();
                }
            resizeUndo = nullptr;
        }
    }

    void UIEditorWindow::update()
    {
        if (!visible)
            return;
        ImGuiIO& io = ImGui::GetIO();
        const bool leftReleased = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Middle))
            panning = false;
        // A release is handled wherever the pointer is, so a drag that leaves the panel still
        // ends. The dragging flag is left set here on purpose, because the click tests below need
        // it.
        if (leftReleased)
        {
            leftPressed = false;
            dragArmed = true;
            moving = false;
        }

        const ImVec4 background(backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundColor.a);
        // One style variable and two colors are pushed here, and the same numbers must be popped
        // after layout.end(), whether the panel is open or not.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, background);
        ImGui::PushStyleColor(ImGuiCol_ChildBg, background);
        PanelLayout& layout = PanelLayout::main();
        const bool open = layout.begin("UI Editor", &visible, ImGuiWindowFlags_NoCollapse);
        hovered = open && ImGui::IsWindowHovered();
        const glm::vec2 mouse(float(InputManager::cursorRelativePosition.x), float(InputManager::cursorRelativePosition.y));
        const glm::vec2 delta = mouse - lastMousePosition;
        bool click = false;
        // New presses count only over the panel, but once latched they last until the release. A
        // click is a release over the panel, so selection happens on release, not on press.
        if (hovered)
        {
            if (ImGui::IsMouseDown(ImGuiMouseButton_Middle))
                panning = true;
            if (ImGui::IsMouseDown(ImGuiMouseButton_Left))
                leftPressed = true;
            click = leftReleased;
        }
        bool dragStarted = false;
        // Fires once per press, on the first frame with mouse movement; dragArmed is set again
        // only by a release. The dragStarted flag lives for this one frame, while dragging lasts
        // until finishGestures().
        if (dragArmed && (delta.x != 0.0f || delta.y != 0.0f) && leftPressed)
        {
            dragArmed = false;
            dragging = true;
            dragStarted = true;
        }

        const bool runtime = Engine::getSingleton()->isRuntime;
        if (open)
        {
            const ImVec2 windowPos = ImGui::GetWindowPos();
            const ImVec2 windowSize = ImGui::GetWindowSize();
            ImDrawList* drawList = ImGui::GetWindowDrawList();
            const glm::vec2 centre(windowPos.x + windowSize.x * 0.5f, windowPos.y + windowSize.y * 0.5f);
            if (!runtime)
            {
                // The pan is in screen pixels and is added after scaling, so it is not divided by
                // the zoom, unlike the movement of elements.
                if (panning && ImGui::IsMouseDragging(ImGuiMouseButton_Middle))
                    pan += glm::vec2(io.MouseDelta.x, io.MouseDelta.y);
                if (hovered)
                    zoom += io.MouseWheel * 0.1f;
                // The grid and the mouse delta below divide by the zoom, so the lower limit has to
                // stay above zero.
                zoom = std::clamp(zoom, minZoom, maxZoom);
            }
            if (runtime)
            {
                drawList->AddRectFilled(ImVec2(centre.x - 220.0f, centre.y - 50.0f),
                                        ImVec2(centre.x + 220.0f, centre.y + 50.0f), IM_COL32(38, 38, 38, 229), 20.0f);
                drawList->AddText(ImGui::GetFont(), 24.0f, ImVec2(centre.x - 188.0f, centre.y - 12.0f),
                                  IM_COL32(204, 204, 204, 255), "UI Editor is not available in runtime mode");
            }
            else
            {
                // Grid.
                const float cell = 32.0f * zoom;
                // The line count shrinks as the cells grow, so the grid covers about 2048 pixels
                // to each side of its origin. At zoom 1 that is 64 cells of 32 pixels, at zoom 2
                // it is 32 cells of 64.
                const int lines = 2 * int(std::lround(64.0f / zoom));
                const ImU32 gridColor = color(0.6f, 0.6f, 0.6f, 0.7f);
                const glm::vec2 origin = centre + pan;
                for (int i = -lines / 2; i <= lines / 2; ++i)
                {
                    const float x = origin.x + float(i) * cell, y = origin.y + float(i) * cell;
                    const float extent = float(lines / 2) * cell;
                    drawList->AddLine(ImVec2(x, origin.y - extent), ImVec2(x, origin.y + extent), gridColor, 1.0f);
                    drawList->AddLine(ImVec2(origin.x - extent, y), ImVec2(origin.x + extent, y), gridColor, 1.0f);
                }

                std::vector<GameObject*>& objects = Engine::getSingleton()->getGameObjects();
                // Maps each object to its place in the engine's list, which sets the drawing order
                // below without searching the list for every comparison.
                std::map<const GameObject*, int> index;
                for (std::size_t i = 0; i < objects.size(); ++i)
                    index[objects[i]] = int(i);
                const ImVec2 content = ImGui::GetWindowContentRegionMin();
                const glm::vec2 panel(windowPos.x + content.x + 1.0f, windowPos.y + content.y + 20.0f);
                // Looping over a copy keeps the iteration valid if an element's update changes the
                // canvas list. The element list is copied for the same reason and so that sorting
                // leaves the canvas's own order alone.
                const std::vector<Canvas*> canvases = Renderer::canvases;
                for (Canvas* canvas : canvases)
                {
                    if (!canvas || !canvas->isActiveCanvas())
                        continue;
                    const glm::vec2 ref = canvas->getRefScreenSize();
                    // Centers the scaled page in the window, then shifts it by the pan. For a
                    // window 1000 wide, a page 800 wide and zoom 0.5, the offset is 500 - 200 =
                    // 300, so the page spans 300 to 700.
                    const glm::vec2 page = panel + pan + (glm::vec2(windowSize.x, windowSize.y) * 0.5f - ref * zoom * 0.5f);
                    // The canvas lays its elements out in this panel at the zoom.
                    canvas->currentView = this;
                    canvas->scale = zoom;
                    canvas->screenOffset = page;
                    canvas->sizePerView[this] = ref;
                    std::vector<UIElement*> elements = canvas->elements;
                    // Objects later in the engine's list are drawn later and so end up on top.
                    // Elements whose object is not in the list get -1 and come first, and the
                    // stable sort keeps equal ones in canvas order.
                    std::stable_sort(elements.begin(), elements.end(), [&index](UIElement* a, UIElement* b) {
                        const auto ia = index.find(a->getGameObject()), ib = index.find(b->getGameObject());
                        return (ia == index.end() ? -1 : ia->second) < (ib == index.end() ? -1 : ib->second);
                    });
                    for (UIElement* element : elements)
                    {
                        if (!element->isActiveElement() || !element->getCanvas())
                            continue;
                        int pushed = 0;
                        Transform* own = element->getTransform();
                        // Each ancestor with a mask narrows the clip area. Rectangles are
                        // intersected with the current one, so going from the nearest parent
                        // outwards gives the same result as the reverse. The count keeps the pops
                        // below balanced.
                        for (Transform* t = own ? own->getParent() : nullptr; t; t = t->getParent())
                            if (GameObject* object = t->getGameObject())
                                if (auto* mask = object->getComponent<UIElement>("Mask"))
                                {
                                    const UIRect r = mask->getRect();
                                    drawList->PushClipRect(ImVec2(r.left, r.top), ImVec2(r.right, r.bottom), true);
                                    ++pushed;
                                }
                        // The clip stack is copied before onUpdate() so that the element's update
                        // can see the areas that currently limit its drawing. ImGui stores each as
                        // minimum x, minimum y, maximum x and maximum y.
                        auto& clipRects = element->getInteraction().clipRects;
                        clipRects.clear();
                        for (const ImVec4& r : drawList->_ClipRectStack)
                            clipRects.push_back(UIRect{r.x, r.y, r.z, r.w});
                        element->onUpdate(Time::deltaTime);
                        element->onRender(drawList);
                        for (int i = 0; i < pushed; ++i)
                            drawList->PopClipRect();

                        const UIElement::Interaction& interaction = element->getInteraction();
                        // If several elements report hovered, a plain click leaves the last one
                        // drawn selected, because each call replaces the previous choice.
                        if (interaction.hovered && click && !dragging)
                            selectElement(element, InputManager::getKey(keyLeftCtrl), true);
                        // Resize zones are offered only for a single selected element, so an
                        // element must be selected by one click before another press can grab its
                        // border.
                        if (hovered && selection.size() == 1 && selection[0] == element && interaction.insideRect)
                        {
                            const int zone = zoneAt(element->getRect(), mouse);
                            if (zone != 0)
                                ImGui::SetMouseCursor(cursorFor(zone));
                            // The mode is set only on the frame of the press. From then on the
                            // resize goes on even if the pointer leaves the zone or the rectangle.
                            if (leftPressed && !dragging && zone != 0 && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
                                resizeMode = zone;
                        }
                    }
                    drawList->AddRect(ImVec2(page.x, page.y), ImVec2(page.x + ref.x * zoom, page.y + ref.y * zoom),
                                      IM_COL32_WHITE);
                }
                if (resizeMode != 0)
                    ImGui::SetMouseCursor(cursorFor(resizeMode));

                // Selection marks.
                for (UIElement* element : selection)
                {
                    Transform* own = element->getTransform();
                    // Ancestors with UI components get a thin white frame, to show what the
                    // selected element sits in; the element itself gets the thicker blue one.
                    for (Transform* t = own ? own->getParent() : nullptr; t; t = t->getParent())
                        if (GameObject* object = t->getGameObject())
                            for (Component* component : object->getComponents())
                                if (component->isUiComponent())
                                {
                                    const UIRect r = static_cast<UIElement*>(component)->getRect();
                                    drawList->AddRect(ImVec2(r.left, r.top), ImVec2(r.right, r.bottom),
                                                      IM_COL32_WHITE, 0.0f, 0, 1.0f);
                                }
                    const UIRect r = element->getRect();
                    drawList->AddRect(ImVec2(r.left, r.top), ImVec2(r.right, r.bottom), color(0.0f, 0.71f, 1.0f, 1.0f),
                                      0.0f, 0, 2.0f);
                    const glm::vec3 p = own ? own->getPosition() : glm::vec3(0.0f);
                    const float s = element->getCanvasScale();
                    const glm::vec2 offset = element->getCanvas() ? element->getCanvas()->screenOffset : glm::vec2(0.0f);
                    // Converts the element's position to the screen: position 100 at scale 0.5
                    // with a screen offset of 300 lands at 350.
                    const ImVec2 at(p.x * s + offset.x, p.y * s + offset.y);
                    drawList->AddCircleFilled(at, 4.8f, color(0.0f, 0.71f, 1.0f, 1.0f));
                    drawList->AddCircle(at, 5.9f, color(0.63f, 0.89f, 1.0f, 1.0f), 0, 1.6f);
                }

                const float step = snapStep();
                // Turns screen pixels into canvas units, so elements stay under the pointer: 10
                // pixels at zoom 2 are 5 units.
                const glm::vec2 canvasDelta = delta / zoom;
                // Evaluated after the element loop, so an element picked by this frame's click
                // already counts. Otherwise the empty page test below would clear the selection
                // that was just made.
                const bool overSelected = std::any_of(selection.begin(), selection.end(), [](UIElement* e) {
                    return e->getInteraction().insideRect;
                });
                // Move.
                if (((dragStarted && overSelected) || moving) && resizeMode == 0 && leftPressed && !selection.empty())
                {
                    // Only the first frame needs the pointer over a selected element; this flag
                    // keeps the move going when the pointer gets ahead of a snapped element.
                    moving = true;
                    // Opens one undo record per gesture, not one per frame. The accumulators start
                    // from getPosition(), the value that is moved below, whereas the record keeps
                    // local positions.
                    if (!moveRecorded)
                    {
                        moveRecorded = true;
                        for (UIElement* element : selection)
                            if (element->getTransform())
                                positionAccumulators[element] = element->getTransform()->getPosition();
                        onStartMove();
                    }
                    if (delta.x != 0.0f || delta.y != 0.0f)
                    {
                        for (UIElement* element : selection)
                        {
                            Transform* t = element->getTransform();
                            if (!t || ancestorSelected(element, selection))
                                continue;
                            t->setPosition(movedPosition(positionAccumulators[element], t->getPosition(), canvasDelta,
                                                         step),
                                           true);
                        }
                        refreshTransformRows();
                    }
                }
                // Resize.
                if (resizeMode != 0 && !selection.empty())
                {
                    // A resize starts with exactly one element selected, so the front one is the
                    // element whose border was grabbed.
                    UIElement* element = selection.front();
                    Transform* t = element->getTransform();
                    if (!resizeRecorded)
                    {
                        resizeRecorded = true;
                        if (t)
                            positionAccumulators[element] = t->getPosition();
                        sizeAccumulators[element] = element->getSize();
                        onStartResize();
                    }
                    if (t)
                    {
                        glm::vec3& position = positionAccumulators[element];
                        glm::vec2& size = sizeAccumulators[element];
                        const glm::vec3 before = position;
                        // Both references point into the accumulators, so the unsnapped result
                        // carries over to the next frame, while only rounded copies are applied
                        // when snapping is on.
                        resizeBy(resizeMode, canvasDelta, element->getAnchor(), position, size);
                        if (step > 0.0f)
                        {
                            element->setSize(glm::vec2(snapTo(size.x, step), snapTo(size.y, step)));
                            t->setPosition(glm::vec3(snapTo(position.x, step), snapTo(position.y, step),
                                                     snapTo(position.z, step)),
                                           true);
                        }
                        else
                        {
                            element->setSize(size);
                            // Without snapping only this frame's change is added to the current
                            // position, whereas the size is taken whole from its accumulator.
                            t->setPosition(t->getPosition() + (position - before), true);
                        }
                        if (delta.x != 0.0f || delta.y != 0.0f)
                            refreshTransformRows();
                    }
                }
                // Click on empty page.
                if (click && !dragging && !InputManager::getKey(keyLeftCtrl) && !overSelected && !moving)
                {
                    // Reached by a release without a drag, without Ctrl and away from the selected
                    // elements. Besides the selection it resets the inspector, the hierarchy and
                    // the gizmo, so that no view keeps showing an object as selected.
                    selection.clear();
                    if (SceneWindowServices::showObjectInspector)
                        SceneWindowServices::showObjectInspector({});
                    if (SceneWindowServices::clearHierarchySelection)
                        SceneWindowServices::clearHierarchySelection();
                    if (Gizmo* gizmo = mainSceneView ? mainSceneView->gizmo : nullptr)
                    {
                        gizmo->clearSelection();
                        gizmo->enabled = false;
                        gizmo->updatePivot();
                        std::vector<Transform*> empty;
                        if (gizmo->onSelectionChanged)
                            gizmo->onSelectionChanged(empty, empty, nullptr);
                    }
                }
                if (click && !dragging)
                    moving = false;
            }
        }
        // Stored even when the panel is not open, so that the next delta covers one frame of
        // movement and not a jump.
        lastMousePosition = mouse;
        layout.end();
        ImGui::PopStyleColor(2);
        ImGui::PopStyleVar();
        if (leftReleased)
            finishGestures();
    }
}
