#include "UI/UIElement.h"

#include <algorithm>
#include <cmath>

#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/InputManager.h"
#include "Core/Services.h"
#include "Renderer/Renderer.h"
#include "UI/Canvas.h"

namespace GX
{
    namespace
    {
        float finiteOrZero(float value) { return std::isnan(value) ? 0.0f : value; }

        void eraseFrom(std::vector<UIElement*>& list, UIElement* element)
        {
            auto it = std::find(list.begin(), list.end(), element);
            if (it != list.end())
                list.erase(it);
        }

        // One axis of the layout: the new coordinate for a parent size change
        // d with parent anchor a0 and own anchor a; stretching grows `size`.
        // Alignments 0 to 3 are left or top, centre or middle, right or bottom, stretch.
        float alongAxis(int alignment, float p, float d, float a0, float a, float& size)
        {
            switch (alignment)
            {
            case 0: return p - d * a0;
            case 1: return p - d * a0 * 0.5f + (1.0f - a0) * d * 0.5f;
            case 2: return p + (1.0f - a0) * d;
            default: size += d; return p + (a - a0) * d;
            }
        }

        void dropHitCache(Canvas* canvas)
        {
            if (canvas)
                canvas->hitCache.valid = false;
        }
    }

    UIElement::~UIElement()
    {
        eraseFrom(Renderer::uiElements, this);
        leaveCanvas();
    }

    void UIElement::onAttach()
    {
        attached = true;
        transform = gameObject ? gameObject->getTransform() : nullptr;
        if (std::find(Renderer::uiElements.begin(), Renderer::uiElements.end(), this) == Renderer::uiElements.end())
            Renderer::uiElements.push_back(this);
        if (canvas && std::find(canvas->elements.begin(), canvas->elements.end(), this) == canvas->elements.end())
        {
            canvas->elements.push_back(this);
            dropHitCache(canvas);
        }
    }

    void UIElement::onDetach()
    {
        attached = false;
        eraseFrom(Renderer::uiElements, this);
        if (canvas)
        {
            eraseFrom(canvas->elements, this);
            dropHitCache(canvas);
        }
        interaction.clipRects.clear();
    }

    void UIElement::leaveCanvas()
    {
        if (!canvas)
            return;
        eraseFrom(canvas->elements, this);
        dropHitCache(canvas);
        canvas = nullptr;
    }

    void UIElement::onParentChanged(Transform*)
    {
        leaveCanvas();
        Transform* own = gameObject ? gameObject->getTransform() : nullptr;
        for (Transform* t = own ? own->getParent() : nullptr; t; t = t->getParent())
        {
            GameObject* object = t->getGameObject();
            if (!object)
                continue;
            if (auto* found = object->getComponent<Canvas>("Canvas"))
            {
                canvas = found;
                canvas->elements.push_back(this);
                dropHitCache(canvas);
                break;
            }
        }
        interaction.lastParentSize = glm::vec2(FLT_MAX, FLT_MAX);
        parentElement = nullptr;
    }

    bool UIElement::isActiveElement() const { return enabled && gameObject && gameObject->getActive(); }

    float UIElement::getCanvasScale() const { return canvas ? canvas->scale : 1.0f; }

    UIRect UIElement::getRect() const
    {
        const float s = canvas ? canvas->scale : 1.0f;
        const glm::vec2 offset = canvas ? canvas->screenOffset : glm::vec2(0.0f);
        glm::vec3 position = transform ? transform->getPosition() : glm::vec3(0.0f);
        const float x = finiteOrZero(position.x) - anchor.x * size.x;
        const float y = finiteOrZero(position.y) - anchor.y * size.y;
        return UIRect{x * s + offset.x, y * s + offset.y, (x + size.x) * s + offset.x, (y + size.y) * s + offset.y};
    }

    void UIElement::setAnchor(glm::vec2 value)
    {
        if (!std::isfinite(value.x) || !std::isfinite(value.y))
            return;
        const glm::vec2 d = value - anchor;
        anchor = value;
        if (!transform)
            return;
        const glm::vec3 position = transform->getPosition();
        transform->setPosition(glm::vec3(position.x + d.x * size.x, position.y + d.y * size.y, 0.0f), true);
        const std::vector<Transform*> children = transform->getChildren();
        for (Transform* child : children)
        {
            const glm::vec3 p = child->getPosition();
            child->setPosition(glm::vec3(p.x - d.x * size.x, p.y - d.y * size.y, 0.0f), true);
        }
        dropHitCache(canvas);
    }

    void UIElement::setSize(glm::vec2 value)
    {
        if (!std::isfinite(value.x) || !std::isfinite(value.y) || value.x < 0.0f || value.y < 0.0f)
            return;
        size = value;
        dropHitCache(canvas);
    }

    void UIElement::setColor(glm::vec4 value)
    {
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(value[i]))
                return;
        color = value;
    }

    void UIElement::copyElementTo(UIElement& other) const
    {
        other.enabled = enabled;
        other.anchor = anchor;
        other.color = color;
        other.size = size;
        other.horizontalAlignment = horizontalAlignment;
        other.verticalAlignment = verticalAlignment;
        other.raycastTarget = raycastTarget;
    }

    int UIElement::orderKey(int objectIndex, float z)
    {
        const float truncated = std::trunc(z);
        if (!(truncated >= float(INT_MIN) && truncated < float(INT_MAX)))
            return int(std::min<long long>(INT_MAX, std::max<long long>(INT_MIN, (long long)objectIndex + INT_MIN)));
        const long long key = (long long)objectIndex + (long long)truncated;
        return int(std::clamp<long long>(key, INT_MIN, INT_MAX));
    }

    UIRect UIElement::clampRect(UIRect rect, const UIRect& clip)
    {
        const float minX = std::min(clip.left, clip.right), maxX = std::max(clip.left, clip.right);
        const float minY = std::min(clip.top, clip.bottom), maxY = std::max(clip.top, clip.bottom);
        rect.left = std::clamp(rect.left, minX, maxX);
        rect.right = std::clamp(rect.right, minX, maxX);
        rect.top = std::clamp(rect.top, minY, maxY);
        rect.bottom = std::clamp(rect.bottom, minY, maxY);
        return rect;
    }

    bool UIElement::strictlyInside(const UIRect& rect, glm::vec2 point)
    {
        const bool inX = (point.x > rect.left && point.x < rect.right) || (point.x > rect.right && point.x < rect.left);
        const bool inY = (point.y > rect.top && point.y < rect.bottom) || (point.y > rect.bottom && point.y < rect.top);
        return inX && inY;
    }

    void UIElement::onUpdate(float)
    {
        layout();
        if (isActiveElement() && canvas)
            mouseTest();
    }

    void UIElement::layout()
    {
        if (!transform || !transform->getParent())
            return;
        Transform* parentTransform = transform->getParent();
        GameObject* parentObject = parentTransform->getGameObject();
        glm::vec2 parentSize(0.0f), parentAnchor(0.0f);
        if (canvas)
        {
            if (parentObject && parentObject == canvas->getGameObject())
                parentSize = canvas->getCurrentSize();
            else
            {
                // The cache is dropped when its component has left the parent.
                if (parentElement && parentObject)
                {
                    const auto& components = parentObject->getComponents();
                    if (std::find(components.begin(), components.end(), parentElement) == components.end())
                        parentElement = nullptr;
                }
                if (!parentElement && parentObject)
                    for (Component* component : parentObject->getComponents())
                        if (component->isUiComponent())
                            parentElement = static_cast<UIElement*>(component);
                if (parentElement)
                {
                    parentSize = parentElement->size;
                    parentAnchor = parentElement->anchor;
                }
            }
        }
        glm::vec2& last = interaction.lastParentSize;
        if (last.x == FLT_MAX && last.y == FLT_MAX)
            last = parentSize;
        if (parentSize == last)
            return;
        const glm::vec2 delta = parentSize - last;
        // Each axis is its own position update, horizontal first.
        glm::vec3 position = transform->getPosition();
        position.x = alongAxis(int(horizontalAlignment), position.x, delta.x, parentAnchor.x, anchor.x, size.x);
        transform->setPosition(glm::vec3(position.x, position.y, 0.0f), true);
        position = transform->getPosition();
        position.y = alongAxis(int(verticalAlignment), position.y, delta.y, parentAnchor.y, anchor.y, size.y);
        transform->setPosition(glm::vec3(position.x, position.y, 0.0f), true);
        last = parentSize;
        dropHitCache(canvas);
    }

    namespace
    {
        bool isHitCandidate(const UIElement* element)
        {
            return element->isActiveElement() &&
                   (element->getInteraction().preview || element->getRaycastTarget());
        }

        // The rectangle cut by the clip rectangles, the last first.
        UIRect clippedRect(const UIElement* element)
        {
            UIRect rect = element->getRect();
            const auto& clips = element->getInteraction().clipRects;
            for (auto it = clips.rbegin(); it != clips.rend(); ++it)
                rect = UIElement::clampRect(rect, *it);
            return rect;
        }

        int keyOf(const UIElement* element, const Canvas::HitCache& cache)
        {
            GameObject* object = element->getGameObject();
            int index = -1;
            if (cache.objectIndices)
            {
                auto it = cache.objectIndices->find(object);
                index = it == cache.objectIndices->end() ? -1 : it->second;
            }
            else
                index = Engine::getSingleton()->getGameObjectIndex(object);
            Transform* t = element->getTransform();
            return UIElement::orderKey(index, t ? t->getPosition().z : 0.0f);
        }
    }

    void UIElement::mouseTest()
    {
        const glm::vec2 mouse(float(InputManager::cursorRelativePosition.x),
                              float(InputManager::cursorRelativePosition.y));
        Canvas::HitCache& cache = canvas->hitCache;
        constexpr int lowest = INT_MIN + 1;

        bool selfUnder = false;
        UIElement* top = nullptr;
        if (cache.drawing)
        {
            if (!cache.valid)
            {
                cache.top = nullptr;
                cache.topKey = lowest;
                cache.topPosition = 0;
                for (std::size_t i = 0; i < canvas->elements.size(); ++i)
                {
                    UIElement* candidate = canvas->elements[i];
                    if (!isHitCandidate(candidate) || !strictlyInside(clippedRect(candidate), mouse))
                        continue;
                    const int key = keyOf(candidate, cache);
                    if (key > cache.topKey)
                    {
                        cache.top = candidate;
                        cache.topKey = key;
                        cache.topPosition = i;
                    }
                }
                cache.valid = true;
            }
            top = cache.top;
            selfUnder = strictlyInside(clippedRect(this), mouse);
            // An element that hides nothing still competes for its own hover.
            if (selfUnder && !isHitCandidate(this))
            {
                const int key = keyOf(this, cache);
                std::size_t position = cache.currentPosition;
                if (position >= canvas->elements.size() || canvas->elements[position] != this)
                    position = std::size_t(std::find(canvas->elements.begin(), canvas->elements.end(), this) -
                                           canvas->elements.begin());
                if (key > cache.topKey || (cache.top && key == cache.topKey && position < cache.topPosition))
                    top = this;
            }
        }
        else
        {
            int topKey = lowest;
            for (UIElement* candidate : canvas->elements)
            {
                if (candidate != this && !isHitCandidate(candidate))
                    continue;
                if (!candidate->isActiveElement())
                    continue;
                const bool under = strictlyInside(clippedRect(candidate), mouse);
                if (candidate == this)
                    selfUnder = under;
                if (!under)
                    continue;
                const int key = keyOf(candidate, cache);
                if (key > topKey)
                {
                    top = candidate;
                    topKey = key;
                }
            }
        }

        interaction.insideRect = strictlyInside(getRect(), mouse);
        if (top == this)
            onMouseEnter(mouse);
        if (!selfUnder || top != this)
            onMouseExit(mouse);
        for (int button = 0; button < 3; ++button)
        {
            if (InputManager::getMouseButtonDown(button))
                onMouseDown(button, mouse);
            if (InputManager::getMouseButtonUp(button))
                onMouseUp(button, mouse);
        }
        onMouseMove(mouse);
    }

    void UIElement::raiseEvent(const char* description, int button, glm::vec2 position)
    {
        if (interaction.preview || !Engine::getSingleton()->isRuntime || !managedObject)
            return;
        Services::scripting().callStaticMethod(description, managedObject, button >= 0, button, position.x,
                                               position.y);
        // A handler may have moved or changed elements.
        dropHitCache(canvas);
    }

    void UIElement::onMouseEnter(glm::vec2 position)
    {
        if (interaction.hovered)
            return;
        if (!interaction.preview && !anyHeld())
            interaction.state = State::Hovered;
        raiseEvent(enterEvent, -1, position);
        interaction.hovered = true;
    }

    void UIElement::onMouseExit(glm::vec2 position)
    {
        if (!interaction.hovered)
            return;
        if (!interaction.preview && !anyHeld())
            interaction.state = State::Normal;
        raiseEvent(exitEvent, -1, position);
        interaction.hovered = false;
    }

    void UIElement::onMouseMove(glm::vec2 position)
    {
        if (interaction.hovered || anyHeld())
            raiseEvent(moveEvent, -1, position);
    }

    void UIElement::onMouseDown(int button, glm::vec2 position)
    {
        if (interaction.preview || button < 0 || button > 2)
            return;
        if (!interaction.hovered)
        {
            interaction.pressedInside = false;
            return;
        }
        interaction.pressedInside = true;
        if (interaction.held[button])
            return;
        if (button == 0)
            interaction.state = State::Pressed;
        interaction.held[button] = true;
        raiseEvent(downEvent, button, position);
    }

    void UIElement::onMouseUp(int button, glm::vec2 position)
    {
        if (interaction.preview || button < 0 || button > 2 || !interaction.held[button])
            return;
        if (interaction.hovered)
        {
            if (button == 0)
                interaction.state = State::Hovered;
            raiseEvent(upEvent, button, position);
        }
        else
            interaction.state = State::Normal;
        interaction.held[button] = false;
    }
}
