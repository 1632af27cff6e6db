/*
 * Registers canvases with the renderer and draws them into the current Dear ImGui window.
 * Attaching a canvas lists it in Renderer::canvases and points the renderer at one shared
 * CanvasRendering object. A pass indexes the scene objects, then for each active canvas sets the
 * scale, sorts the elements, and updates and draws them one by one. Handlers run during the pass
 * may change both lists, so the loops walk copies and look each entry up again before using it.
 */
#include "UI/Canvas.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Core/Time.h"
#include "Renderer/Renderer.h"
#include "UI/UIElement.h"

namespace GX
{
    namespace
    {
        // Draws every canvas into the current Dear ImGui window: scale, order,
        // mask clipping, then each element's update and drawing.
        class CanvasRendering : public CanvasDrawer
        {
        public:
            void renderCanvases(const std::vector<GameObject*>& objects, glm::vec2 sizeCorrection) override
            {
                ImGuiWindow* window = ImGui::GetCurrentWindow();
                ImDrawList* drawList = window->DrawList;
                const float w = window->Size.x;
                const float h = window->Size.y;

                // An object's position in the list feeds the sort key of its element; emplace
                // keeps the first position if an object occurs twice.
                indices.clear();
                indices.reserve(objects.size());
                for (std::size_t i = 0; i < objects.size(); ++i)
                    indices.emplace(objects[i], int(i));

                // A handler may add or remove canvases: walk a copy.
                const std::vector<Canvas*> canvases = Renderer::canvases;
                for (Canvas* canvas : canvases)
                {
                    // The search compares pointers only and comes first, so a canvas that an
                    // earlier handler removed is skipped before isActiveCanvas() would dereference
                    // it.
                    if (std::find(Renderer::canvases.begin(), Renderer::canvases.end(), canvas) ==
                            Renderer::canvases.end() ||
                        !canvas->isActiveCanvas())
                        continue;
                    drawCanvas(*canvas, window, drawList, w, h, sizeCorrection);
                }
            }

        private:
            int keyOf(UIElement* element) const
            {
                auto it = indices.find(element->getGameObject());
                // An object that is not in the list gets index -1, which is still passed to
                // orderKey.
                const int index = it == indices.end() ? -1 : it->second;
                Transform* t = element->getTransform();
                return UIElement::orderKey(index, t ? t->getPosition().z : 0.0f);
            }

            void drawCanvas(Canvas& canvas, ImGuiWindow* window, ImDrawList* drawList, float w, float h,
                            glm::vec2 correction)
            {
                canvas.currentView = window;
                const glm::vec2 ref = canvas.getRefScreenSize();
                const float m = canvas.getScreenMatchSide();
                // Blends the width and height ratios by m. For a 1920x1080 reference, a 1440x720
                // window and no correction, m = 0 gives 0.75, m = 1 gives 0.667 and m = 0.5 gives
                // about 0.708. In the other mode the scale is left as it was.
                if (canvas.getMode() == Canvas::Mode::ScaleToScreenSize)
                    canvas.scale = ((w + correction.x) / ref.x) * (1.0f - m) + ((h + correction.y) / ref.y) * m;

                keyed.clear();
                keyed.reserve(canvas.elements.size());
                for (UIElement* element : canvas.elements)
                    keyed.emplace_back(keyOf(element), element);
                // Stable, and written back to canvas.elements below, so elements with equal keys
                // keep their relative order from frame to frame.
                std::stable_sort(keyed.begin(), keyed.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                for (std::size_t i = 0; i < keyed.size(); ++i)
                    canvas.elements[i] = keyed[i].second;

                // A top element found in an earlier pass is dropped because the sort may have
                // moved it. The index map is only lent to the cache, and is taken back once the
                // loop ends.
                canvas.hitCache.drawing = true;
                canvas.hitCache.valid = false;
                canvas.hitCache.objectIndices = &indices;
                // Elements may leave the canvas from their handlers: walk the sorted copy.
                order.assign(canvas.elements.begin(), canvas.elements.end());
                for (std::size_t i = 0; i < order.size(); ++i)
                {
                    UIElement* element = order[i];
                    // The list is the sorted copy until a handler changes it.
                    const bool inPlace = i < canvas.elements.size() && canvas.elements[i] == element;
                    // Costs a full search only when the list has shifted. An element no longer
                    // listed is skipped before it is dereferenced.
                    if (!inPlace &&
                        std::find(canvas.elements.begin(), canvas.elements.end(), element) == canvas.elements.end())
                        continue;
                    if (!element->isActiveElement() || !element->getCanvas())
                        continue;
                    canvas.hitCache.currentPosition = i;
                    drawElement(canvas, *element, drawList);
                }
                canvas.hitCache.drawing = false;
                canvas.hitCache.valid = false;
                canvas.hitCache.objectIndices = nullptr;

                // The visible size in reference units. With the 1440x720 window above and m = 1,
                // the width is 0.75 / 0.667 * 1920 = 2160 and the height stays 1080; 2160 units
                // times the scale is 1440 pixels again.
                if (canvas.getMode() == Canvas::Mode::ScaleToScreenSize)
                    canvas.sizePerView[window] = glm::vec2(((w / ref.x) / canvas.scale * m + (1.0f - m)) * ref.x,
                                                           ((h / ref.y) / canvas.scale * (1.0f - m) + m) * ref.y);
                else
                    canvas.sizePerView[window] = glm::vec2(w, h);
            }

            void drawElement(Canvas& canvas, UIElement& element, ImDrawList* drawList)
            {
                int pushed = 0;
                Transform* own = element.getTransform();
                // Starts at the parent, so a mask does not clip itself. Each rectangle is
                // intersected with the current one, so nested masks leave only their common area.
                for (Transform* t = own ? own->getParent() : nullptr; t; t = t->getParent())
                {
                    GameObject* object = t->getGameObject();
                    if (!object)
                        continue;
                    if (auto* mask = object->getComponent<UIElement>("Mask"))
                    {
                        mask->getInteraction().preview = false;
                        const UIRect r = mask->getRect();
                        drawList->PushClipRect(ImVec2(r.left, r.top), ImVec2(r.right, r.bottom), true);
                        ++pushed;
                    }
                }
                UIElement::Interaction& interaction = element.getInteraction();
                const auto& stack = drawList->_ClipRectStack;
                // Compared after the mask rectangles are pushed and before onUpdate, so the
                // element's stored copy matches the clipping it is drawn with this frame.
                bool same = interaction.clipRects.size() == std::size_t(stack.Size);
                for (int i = 0; same && i < stack.Size; ++i)
                {
                    const UIRect& r = interaction.clipRects[std::size_t(i)];
                    same = r.left == stack[i].x && r.top == stack[i].y && r.right == stack[i].z &&
                           r.bottom == stack[i].w;
                }
                if (!same)
                {
                    interaction.clipRects.resize(std::size_t(stack.Size));
                    for (int i = 0; i < stack.Size; ++i)
                        interaction.clipRects[std::size_t(i)] = UIRect{stack[i].x, stack[i].y, stack[i].z, stack[i].w};
                    canvas.hitCache.valid = false;
                }
                if (interaction.preview)
                {
                    interaction.preview = false;
                    canvas.hitCache.valid = false;
                }
                element.onUpdate(Time::deltaTime);
                element.onRender(drawList);
                // Pops exactly what was pushed, so the next element starts from the window's own
                // clipping.
                for (int i = 0; i < pushed; ++i)
                    drawList->PopClipRect();
            }

            std::unordered_map<const GameObject*, int> indices;
            std::vector<std::pair<int, UIElement*>> keyed;
            std::vector<UIElement*> order;
        };

        CanvasRendering canvasRendering;
    }

    Canvas::Canvas() { initManagedObject("Canvas"); }

    Canvas::~Canvas()
    {
        // After onDetach both steps find nothing to do; they matter for a canvas destroyed while
        // still listed or still holding elements.
        auto it = std::find(Renderer::canvases.begin(), Renderer::canvases.end(), this);
        if (it != Renderer::canvases.end())
            Renderer::canvases.erase(it);
        for (UIElement* element : elements)
            element->canvas = nullptr;
    }

    void Canvas::onAttach()
    {
        attached = true;
        Renderer::canvasDrawer = &canvasRendering;
        // Attaching twice must not list the canvas twice, or it would be drawn twice per pass.
        if (std::find(Renderer::canvases.begin(), Renderer::canvases.end(), this) == Renderer::canvases.end())
            Renderer::canvases.push_back(this);
    }

    void Canvas::onDetach()
    {
        attached = false;
        auto it = std::find(Renderer::canvases.begin(), Renderer::canvases.end(), this);
        if (it != Renderer::canvases.end())
            Renderer::canvases.erase(it);
        // The elements would otherwise keep a canvas that is about to go.
        for (UIElement* element : elements)
            element->canvas = nullptr;
        elements.clear();
    }

    Component* Canvas::onClone()
    {
        // Only settings are copied. The clone has no elements or view sizes, and is not drawn
        // until onAttach lists it.
        auto* copy = new Canvas();
        copy->enabled = enabled;
        copy->refScreenSize = refScreenSize;
        copy->screenMatchSide = screenMatchSide;
        copy->mode = mode;
        return copy;
    }

    void Canvas::setRefScreenSize(glm::vec2 value)
    {
        // drawCanvas divides by both components, so zero must never be stored; a rejected value
        // leaves the old size in place.
        if (!std::isfinite(value.x) || !std::isfinite(value.y) || value.x <= 0.0f || value.y <= 0.0f)
            return;
        refScreenSize = value;
        for (auto& view : sizePerView)
            view.second = value;
    }

    void Canvas::setScreenMatchSide(float value)
    {
        // NaN would pass through the clamp and spoil the scale, hence the check first; 1.5 is
        // stored as 1.
        if (std::isfinite(value))
            screenMatchSide = std::clamp(value, 0.0f, 1.0f);
    }

    bool Canvas::isActiveCanvas() const { return enabled && gameObject && gameObject->getActive(); }

    glm::vec2 Canvas::getCurrentSize() const
    {
        // drawCanvas sets currentView at its start but stores the size at its end, so handlers see
        // the size from the view's previous draw, or the reference size during its first.
        auto it = sizePerView.find(currentView);
        return it == sizePerView.end() ? refScreenSize : it->second;
    }
}
