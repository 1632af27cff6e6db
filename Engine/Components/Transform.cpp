#include "Components/Transform.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Services.h"
#include "Math/Angles.h"
#include "Math/Mathf.h"

namespace GX
{
    namespace
    {
        // Transform revisions: one counter for all, 0 never handed out.
        std::uint64_t nextRevision()
        {
            static std::uint64_t last = 0;
            return ++last;
        }

        // The item's index in the list, -1 when absent: the hint's place first, then outward from it (from the
        // back, where entries are appended, when the hint is unknown), as lists mostly shift by a few places
        // between two lookups. The hint becomes the index found.
        template <typename List>
        int locate(const List& list, const Transform* item, int& hint)
        {
            const auto count = std::ptrdiff_t(list.size());
            if (count == 0)
                return -1;
            const std::ptrdiff_t start = hint >= 0 && hint < count ? hint : count - 1;
            const auto first = list.begin();
            const auto last = list.end();
            auto below = first + start;
            if (*below == item)
                return hint = int(start);
            auto above = below + 1;
            while (below != first || above != last)
            {
                if (above != last)
                {
                    if (*above == item)
                        return hint = int(above - first);
                    ++above;
                }
                if (below != first)
                {
                    --below;
                    if (*below == item)
                        return hint = int(below - first);
                }
            }
            return -1;
        }
    }

    glm::vec3 Transform::noZeroScale(glm::vec3 s)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (s[i] == 0.0f)
                s[i] = 0.0001f;
        }
        return s;
    }

    Transform::Transform() : revision(nextRevision()) { initManagedObject("Transform"); }

    void Transform::newRevision()
    {
        revision = nextRevision();
        if (gameObject && gameObject->transform == this)
        {
            gameObject->transformRevision = revision;
            gameObject->noticeComponents();
        }
    }

    Transform::~Transform()
    {
        Services::renderer().forgetBillboards(this);
        if (parent)
        {
            auto& siblings = parent->children;
            if (const int index = locate(siblings, this, siblingHint); index >= 0)
                siblings.erase(siblings.begin() + index);
            parent = nullptr;
        }
        // Normally empty here: the object destroys its children first.
        for (Transform* child : children)
            child->parent = nullptr;
        children.clear();
    }

    void Transform::changed()
    {
        matrixDirty = true;
        inverseDirty = true;
        newRevision();
        if (onChange)
            onChange();
    }

    void Transform::setPosition(glm::vec3 value, bool updateChildren)
    {
        position = value;
        if (parent)
            localPosition = rotateVector(inverseQuaternion(parent->rotation), value - parent->position) / parent->scale;
        else
            localPosition = value;
        changed();
        if (updateChildren)
            updateChildrenTransform();
    }

    void Transform::applyWorldRotation(const glm::quat& value)
    {
        rotation = value;
        localRotation = parent ? inverseQuaternion(parent->rotation) * value : value;
        changed();
    }

    void Transform::applyWorldScale(const glm::vec3& value)
    {
        scale = noZeroScale(value);
        localScale = parent ? scale / parent->scale : scale;
        changed();
    }

    void Transform::setRotation(glm::quat value, bool updateChildren)
    {
        applyWorldRotation(value);
        if (updateChildren)
            updateChildrenTransform();
    }

    void Transform::setScale(glm::vec3 value, bool updateChildren)
    {
        applyWorldScale(value);
        if (updateChildren)
            updateChildrenTransform();
    }

    void Transform::setTransformMatrix(glm::mat4 matrix, bool updateChildren)
    {
        glm::vec3 t(0.0f), s(1.0f), skew(0.0f);
        glm::quat r(1.0f, 0.0f, 0.0f, 0.0f);
        glm::vec4 perspective(0.0f);
        if (!glm::decompose(matrix, s, r, t, skew, perspective))
        {
            t = glm::vec3(0.0f);
            r = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
            s = glm::vec3(1.0f);
        }
        setPosition(t, false);
        applyWorldRotation(r);
        applyWorldScale(s);
        if (updateChildren)
            updateChildrenTransform();
    }

    void Transform::rotate(glm::vec3 axis, float angleDegrees, bool worldSpace)
    {
        float h = angleDegrees * DEG2RAD * 0.5f;
        float sh = std::sin(h);
        glm::quat q;
        q.x = axis.x * sh;
        q.y = axis.y * sh;
        q.z = axis.z * sh;
        q.w = std::cos(h);
        if (worldSpace)
            localRotation = localRotation * inverseQuaternion(rotation) * q * rotation;
        else
            localRotation = localRotation * q;
        matrixDirty = true;
        inverseDirty = true;
        newRevision();
        updateTransform();
        updateChildrenTransform();
    }

    void Transform::setLocalPosition(glm::vec3 value)
    {
        localPosition = value;
        updateTransform();
        updateChildrenTransform();
    }

    void Transform::setLocalRotation(glm::quat value)
    {
        localRotation = value;
        updateTransform();
        updateChildrenTransform();
    }

    void Transform::setLocalScale(glm::vec3 value)
    {
        localScale = value;
        updateTransform();
        updateChildrenTransform();
    }

    void Transform::setLocalTransform(glm::vec3 position_, glm::quat rotation_, glm::vec3 scale_, bool updateChildren)
    {
        localPosition = position_;
        localRotation = rotation_;
        localScale = scale_;
        updateTransform();
        if (updateChildren)
            updateChildrenTransform();
    }

    void Transform::updateTransform()
    {
        if (parent)
        {
            rotation = parent->rotation * localRotation;
            scale = parent->scale * localScale;
            position = rotateVector(parent->rotation, parent->scale * localPosition) + parent->position;
        }
        else
        {
            position = localPosition;
            rotation = localRotation;
            scale = localScale;
        }
        changed();
    }

    void Transform::updateChildrenTransform()
    {
        for (Transform* child : getAllChildren(this))
            child->updateTransform();
    }

    glm::mat4 Transform::makeTransformMatrix(glm::vec3 p, glm::quat r, glm::vec3 s)
    {
        glm::mat4 m = glm::translate(glm::mat4(1.0f), p);
        m = m * glm::mat4_cast(r);
        return glm::scale(m, s);
    }

    glm::mat4 Transform::getTransformMatrix()
    {
        if (matrixDirty)
        {
            transformMatrix = makeTransformMatrix(position, rotation, scale);
            matrixDirty = false;
            inverseDirty = true;
        }
        return transformMatrix;
    }

    glm::mat4 Transform::getTransformMatrixInverse()
    {
        if (inverseDirty)
        {
            inverseDirty = false;
            transformMatrixInverse = glm::inverse(getTransformMatrix());
            inverseDirty = false;
        }
        return transformMatrixInverse;
    }

    bool Transform::isDescendantOf(const Transform* ancestor) const
    {
        for (const Transform* t = parent; t; t = t->parent)
        {
            if (t == ancestor)
                return true;
        }
        return false;
    }

    void Transform::setParent(Transform* newParent)
    {
        if (newParent == parent)
            return;
        if (newParent == this || (newParent && newParent->isDescendantOf(this)))
        {
            Debug::logWarning("Cannot make a transform a child of itself or of one of its descendants");
            return;
        }

        Transform* previous = parent;
        if (parent)
        {
            auto& siblings = parent->children;
            if (const int index = locate(siblings, this, siblingHint); index >= 0)
                siblings.erase(siblings.begin() + index);
        }
        parent = newParent;

        Engine& engine = *Engine::getSingleton();
        if (gameObject)
        {
            auto& roots = engine.rootTransforms;
            const int index = gameObject->offRootList ? -1 : locate(roots, this, siblingHint);
            if (newParent)
            {
                if (index >= 0)
                    roots.erase(roots.begin() + index);
                newParent->children.push_back(this);
                siblingHint = int(newParent->children.size()) - 1;
            }
            else if (index < 0)
            {
                roots.push_back(this);
                siblingHint = int(roots.size()) - 1;
                gameObject->offRootList = false;
            }
        }

        setPosition(position, false);
        applyWorldRotation(rotation);
        applyWorldScale(scale);

        updateChildrenTransform();
        engine.gameObjectsDirty = true;
        ++engine.hierarchyVersion;

        iterateChildren(this, [this, previous](Transform* t) {
            if (GameObject* object = t->gameObject)
            {
                Transform* p = t == this ? previous : t->parent;
                // A component may detach others while being told; walk a copy.
                std::vector<Component*> components = object->components;
                for (Component* c : components)
                    c->onParentChanged(p);
            }
            return true;
        });

        if (gameObject)
        {
            bool active = gameObject->enabled;
            if (newParent && newParent->gameObject)
                active = active && newParent->gameObject->enabled && newParent->gameObject->active;
            gameObject->active = active;
            gameObject->noticeComponents();
            GameObject::propagateActive(this, active);
        }
    }

    int Transform::getSiblingIndex() const
    {
        if (parent)
            return locate(parent->children, this, siblingHint);
        // An object taken off the root list is not in it until it enters again.
        if (gameObject && gameObject->offRootList)
            return -1;
        return locate(Engine::getSingleton()->rootTransforms, this, siblingHint);
    }

    bool Transform::leaveSiblingList()
    {
        Engine& engine = *Engine::getSingleton();
        bool left = false;
        if (const int index = getSiblingIndex(); index >= 0)
        {
            if (parent)
                parent->children.erase(parent->children.begin() + index);
            else
                engine.rootTransforms.erase(engine.rootTransforms.begin() + index);
            left = true;
        }
        if (!parent && gameObject)
            gameObject->offRootList = true;
        if (left)
        {
            engine.gameObjectsDirty = true;
            ++engine.hierarchyVersion;
        }
        return left;
    }

    void Transform::enterSiblingList(int index)
    {
        if (getSiblingIndex() >= 0)
            return;
        Engine& engine = *Engine::getSingleton();
        if (parent)
        {
            auto& siblings = parent->children;
            index = std::clamp(index, 0, int(siblings.size()));
            siblings.insert(siblings.begin() + index, this);
        }
        else
        {
            auto& roots = engine.rootTransforms;
            index = std::clamp(index, 0, int(roots.size()));
            roots.insert(roots.begin() + index, this);
            if (gameObject)
                gameObject->offRootList = false;
        }
        siblingHint = index;
        engine.gameObjectsDirty = true;
        ++engine.hierarchyVersion;
    }

    void Transform::forgetParent()
    {
        parent = nullptr;
        if (gameObject)
            gameObject->offRootList = true;
    }

    void Transform::setChildIndex(Transform* child, int index)
    {
        const int from = child && child->parent == this ? child->getSiblingIndex() : -1;
        if (index >= 0 && index < static_cast<int>(children.size()) && from >= 0)
        {
            if (from != index)
            {
                children.erase(children.begin() + from);
                children.insert(children.begin() + index, child);
                child->siblingHint = index;
            }
        }
        else if (index < 0 || index >= static_cast<int>(children.size()))
            Debug::logError("Index is out of bounds!");
        Engine::getSingleton()->gameObjectsDirty = true;
        ++Engine::getSingleton()->hierarchyVersion;
    }

    std::vector<Transform*> Transform::getAllChildren(Transform* transform)
    {
        std::vector<Transform*> out;
        if (!transform)
            return out;
        iterateChildren(transform, [&out, transform](Transform* t) {
            if (t != transform)
                out.push_back(t);
            return true;
        });
        return out;
    }

    void Transform::iterateChildren(Transform* transform, const std::function<bool(Transform*)>& visit)
    {
        if (!transform)
            return;
        std::deque<Transform*> work{transform};
        while (!work.empty())
        {
            Transform* t = work.front();
            work.pop_front();
            if (!visit(t))
                return;
            work.insert(work.begin(), t->children.begin(), t->children.end());
        }
    }

    glm::vec3 Transform::transformPoint(glm::vec3 point) const
    {
        return rotateVector(rotation, scale * point) + position;
    }

    glm::vec3 Transform::inverseTransformPoint(glm::vec3 point) const
    {
        return rotateVector(inverseQuaternion(rotation), point - position) / scale;
    }

    namespace
    {
        glm::vec3 finiteOrZero(glm::vec3 v)
        {
            for (int i = 0; i < 3; ++i)
            {
                if (!std::isfinite(v[i]))
                    v[i] = 0.0f;
            }
            return v;
        }
    }

    glm::vec3 Transform::transformDirection(glm::vec3 direction) const
    {
        return finiteOrZero(glm::normalize(rotateVector(rotation, direction)));
    }

    glm::vec3 Transform::inverseTransformDirection(glm::vec3 direction) const
    {
        return finiteOrZero(glm::normalize(rotateVector(inverseQuaternion(rotation), direction)));
    }
}
