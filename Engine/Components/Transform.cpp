/*
 * Keeps the local and world position, rotation and scale of a tree of transforms in agreement,
 * along with the order of siblings and roots. World setters derive the local values from the
 * parent, and local setters derive the world values in updateTransform. Both paths end in changed,
 * which marks the cached matrices stale, takes a new revision and calls onChange; descendants are
 * then recomputed, parents first. Reparenting goes through link, which keeps the world values.
 * Edits to the sibling lists mark the engine's object list dirty and raise hierarchyVersion.
 */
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
            // One counter serves the whole program, so a number taken for one transform is not
            // handed to another.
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
            // A hint past the end, left from a longer list, counts as unknown.
            const std::ptrdiff_t start = hint >= 0 && hint < count ? hint : count - 1;
            const auto first = list.begin();
            const auto last = list.end();
            auto below = first + start;
            if (*below == item)
                return hint = int(start);
            auto above = below + 1;
            // With hint 5 in a list of 8 the order is 5, 6, 4, 7, 3, 2, 1, 0. When nothing
            // matches, the hint keeps its old value.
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

    // World scales set through applyWorldScale pass through here because children divide by their
    // parent's scale: (2, 0, 1) becomes (2, 0.0001, 1).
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

    void Transform::newRevision(bool notice)
    {
        revision = nextRevision();
        // Only the transform its object actually uses may write the object's revision. With notice
        // false the components are not told, and the caller has to do it later, as link does.
        if (gameObject && gameObject->transform == this)
        {
            gameObject->transformRevision = revision;
            if (notice)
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
            // The parent's list no longer holds this transform, so nothing there points at freed
            // memory.
            parent = nullptr;
        }
        // Normally empty here: the object destroys its children first.
        for (Transform* child : children)
            child->parent = nullptr;
        children.clear();
    }

    // The matrices are only marked here and rebuilt when a getter next asks for them. The notice
    // flag holds back the components' notification, not onChange.
    void Transform::changed(bool notice)
    {
        matrixDirty = true;
        inverseDirty = true;
        newRevision(notice);
        if (onChange)
            onChange();
    }

    void Transform::setPosition(glm::vec3 value, bool updateChildren)
    {
        // Descendants keep their local values. With updateChildren false their world values stay
        // as they were until updateChildrenTransform runs.
        applyWorldPosition(value, true);
        if (updateChildren)
            updateChildrenTransform();
    }

    // Solves updateTransform's formula for the local position. Under an unrotated parent at (10,
    // 0, 0) with scale 2, world (14, 0, 0) gives local (4, 0, 0) / 2 = (2, 0, 0), and 2 * 2 + 10
    // leads back to 14.
    void Transform::applyWorldPosition(const glm::vec3& value, bool notice)
    {
        position = value;
        if (parent)
            localPosition = rotateVector(inverseQuaternion(parent->rotation), value - parent->position) / parent->scale;
        else
            localPosition = value;
        changed(notice);
    }

    void Transform::applyWorldRotation(const glm::quat& value, bool notice)
    {
        rotation = value;
        // The world rotation is parent * local, so the parent's inverse goes on the left;
        // quaternion products do not commute.
        localRotation = parent ? inverseQuaternion(parent->rotation) * value : value;
        changed(notice);
    }

    void Transform::applyWorldScale(const glm::vec3& value, bool notice)
    {
        // The local scale is derived from the corrected value, so both describe the same nonzero
        // scale.
        scale = noZeroScale(value);
        localScale = parent ? scale / parent->scale : scale;
        changed(notice);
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
            // A matrix that cannot be decomposed, such as a singular one, puts the transform at
            // the world origin, unrotated and with scale 1.
            t = glm::vec3(0.0f);
            r = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
            s = glm::vec3(1.0f);
        }
        // Each of the three steps reads the parent but not the results of the others. The children
        // wait until all three are done, so they are recomputed once. Skew and perspective are
        // dropped.
        setPosition(t, false);
        applyWorldRotation(r);
        applyWorldScale(s);
        if (updateChildren)
            updateChildrenTransform();
    }

    void Transform::rotate(glm::vec3 axis, float angleDegrees, bool worldSpace)
    {
        // A quaternion stores half the angle: 90 degrees about (0, 1, 0) gives sh and q.w of about
        // 0.707. The axis is used as passed in, so it must have unit length for q to be a unit
        // quaternion.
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
        // All three local values are stored before the single update, so listeners are told once
        // and do not see a half-changed transform.
        localPosition = position_;
        localRotation = rotation_;
        localScale = scale_;
        updateTransform();
        if (updateChildren)
            updateChildrenTransform();
    }

    // Reads the parent's world values as they stand, so the parent must be up to date first.
    // Scales multiply axis by axis, which means a rotated child under an unevenly scaled parent is
    // not sheared.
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
        if (children.empty())
            return;
        // The list puts a parent before its own children, so each update reads a parent that is
        // already recomputed.
        for (Transform* child : getAllChildren(this))
            child->updateTransform();
    }

    glm::mat4 Transform::makeTransformMatrix(glm::vec3 p, glm::quat r, glm::vec3 s)
    {
        // Scale applies first, then rotation, then translation, the same order as in
        // transformPoint.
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
            // The inverse is derived from this matrix and must follow it.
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
            // getTransformMatrix sets inverseDirty again when it rebuilds the matrix. Without this
            // second clearing, the next call would compute the same inverse again.
            inverseDirty = false;
        }
        return transformMatrixInverse;
    }

    bool Transform::isDescendantOf(const Transform* ancestor) const
    {
        // The walk starts at the parent, so a transform does not count as its own descendant.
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
        // A cycle would keep isDescendantOf and iterateChildren from ever ending. A null newParent
        // passes and makes this a root.
        if (newParent == this || (newParent && newParent->isDescendantOf(this)))
        {
            Debug::logWarning("Cannot make a transform a child of itself or of one of its descendants");
            return;
        }
        link(newParent);
    }

    // Does no checks of its own: the caller must already have ruled out a cycle. The transform
    // moves between the lists first, then the local values are derived again, and the components
    // are told last, when the tree is consistent.
    void Transform::link(Transform* newParent)
    {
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
            // The flag spares a search through all roots for an object known not to be there.
            const int index = gameObject->offRootList ? -1 : locate(roots, this, siblingHint);
            if (newParent)
            {
                if (index >= 0)
                    roots.erase(roots.begin() + index);
                // Under a parent the root list does not hold it: a later move to the root needs no search.
                gameObject->offRootList = true;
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

        // The world values kept; the components hear of the change once, at the end.
        applyWorldPosition(position, !gameObject);
        applyWorldRotation(rotation, !gameObject);
        applyWorldScale(scale, !gameObject);

        // This transform's local values have changed, and a zero world scale may just have been
        // raised, so descendants are derived again.
        updateChildrenTransform();
        engine.gameObjectsDirty = true;
        ++engine.hierarchyVersion;

        const auto notify = [](GameObject* object, Transform* p) {
            // A component may detach others while being told; walk a copy (on the stack for a few).
            const std::vector<Component*>& list = object->components;
            constexpr std::size_t few = 8;
            Component* local[few];
            std::vector<Component*> many;
            Component** copy = local;
            if (list.size() > few)
            {
                many = list;
                copy = many.data();
            }
            else
                std::copy(list.begin(), list.end(), local);
            // The count belongs to the copy, so components added or removed during the calls do
            // not change the loop.
            const std::size_t count = list.size();
            for (std::size_t i = 0; i < count; ++i)
                copy[i]->onParentChanged(p);
        };
        // A leaf needs no walk, which saves the queue that iterateChildren builds.
        if (children.empty())
        {
            if (gameObject)
                notify(gameObject, previous);
        }
        else
            iterateChildren(this, [&](Transform* t) {
                // The moved transform's components receive the parent it left, while those of its
                // descendants receive their current parent.
                if (GameObject* object = t->gameObject)
                    notify(object, t == this ? previous : t->parent);
                return true;
            });

        if (gameObject)
        {
            // An object is active when it is enabled and its parent object is both enabled and
            // active. An enabled child moved under an inactive parent therefore becomes inactive,
            // and propagateActive carries the result down.
            bool active = gameObject->enabled;
            if (newParent && newParent->gameObject)
                active = active && newParent->gameObject->enabled && newParent->gameObject->active;
            gameObject->active = active;
            gameObject->noticeComponents();
            GameObject::propagateActive(this, active);
        }
    }

    void Transform::linkFreshRoots(const std::vector<std::pair<Transform*, Transform*>>& links)
    {
        // One pass needs every child to be a root in the root list with an object, linked once, and the links
        // to close no cycle: then no link is refused. While this is checked, each child is marked off the root
        // list and its hint holds its link's index; anything else goes one setParent at a time.
        auto& roots = Engine::getSingleton()->rootTransforms;
        // Holds the original hints, since siblingHint is borrowed for link indices during the
        // check. It has one entry per marked child, which lets the fallback undo exactly those
        // marks.
        std::vector<int> hints;
        hints.reserve(links.size());
        // The children's hints, where they all hold, say where each child is: roots before the first stay.
        std::size_t from = roots.size();
        bool placed = true;
        bool single = true;
        for (std::size_t i = 0; single && i < links.size(); ++i)
        {
            const auto [child, newParent] = links[i];
            // A child listed twice fails here the second time, because its first link has set
            // offRootList.
            single = child && newParent && child != newParent && !child->parent && child->gameObject &&
                     !child->gameObject->offRootList;
            if (!single)
                break;
            const int hint = child->siblingHint;
            if (hint >= 0 && std::size_t(hint) < roots.size() && roots[std::size_t(hint)] == child)
                from = std::min(from, std::size_t(hint));
            else
                placed = false;
            hints.push_back(hint);
            child->gameObject->offRootList = true;
            child->siblingHint = int(i);
        }
        const auto linkOf = [&links](const Transform* t) {
            // The last comparison matters: a transform outside the list may be off the root list
            // with some old hint, and only a match with links[hint].first proves the mark is from
            // this call.
            const bool marked = t->gameObject && t->gameObject->offRootList && !t->parent && t->siblingHint >= 0 &&
                                std::size_t(t->siblingHint) < links.size() && links[std::size_t(t->siblingHint)].first == t;
            return marked ? t->siblingHint : -1;
        };
        // The link that makes each link's parent a child (-1: the parent is no child of the list).
        std::vector<std::int32_t> up;
        if (single)
            up.assign(links.size(), -1);
        for (std::size_t i = 0; single && i < links.size(); ++i)
        {
            const Transform* newParent = links[i].second;
            // Say A already holds X, and the links put B under X and A under B. X is no child of
            // the list, but walking up from it reaches the marked A, so the quick path is given up
            // before a cycle can form.
            up[i] = linkOf(newParent);
            // A parent below one of the children could close a cycle through the others.
            for (const Transform* t = up[i] < 0 ? newParent->parent : nullptr; single && t; t = t->parent)
                single = linkOf(t) < 0;
        }
        if (single)
        {
            // 0 unseen, 1 on the current path, 2 known to end outside the children.
            std::vector<std::uint8_t> seen(links.size(), 0);
            std::vector<std::int32_t> path;
            for (std::size_t i = 0; single && i < links.size(); ++i)
            {
                std::int32_t j = std::int32_t(i);
                // Follows parents from link to link until the chain leaves the list or meets a
                // link seen before. For A under B and B under A, up is {1, 0}: the path 0, 1
                // returns to 0, still marked 1, which reveals the cycle.
                for (; j >= 0 && seen[std::size_t(j)] == 0; j = up[std::size_t(j)])
                {
                    seen[std::size_t(j)] = 1;
                    path.push_back(j);
                }
                single = j < 0 || seen[std::size_t(j)] == 2;
                // Links marked 2 are not walked again, so the whole check takes time linear in the
                // number of links.
                for (std::int32_t k : path)
                    seen[std::size_t(k)] = 2;
                path.clear();
            }
        }
        if (!single)
        {
            // The marks must go before setParent runs: link trusts offRootList and would otherwise
            // leave these children in the root list. setParent then refuses the links that would
            // close a cycle.
            for (std::size_t i = 0; i < hints.size(); ++i)
            {
                links[i].first->gameObject->offRootList = false;
                links[i].first->siblingHint = hints[i];
            }
            for (const auto& [child, newParent] : links)
                if (child)
                    child->setParent(newParent);
            return;
        }

        // Every child leaves the root list in one pass that keeps the other roots' order: by the places the
        // hints gave, else by the marks.
        std::vector<bool> leaving;
        if (placed)
        {
            // Entry k stands for roots[from + k]. For roots A, B, C, D with B and D leaving, from
            // is 1 and leaving is {true, false, true}; C moves to place 1 and the list shrinks to
            // A, C.
            leaving.assign(roots.size() - from, false);
            for (const int hint : hints)
                leaving[std::size_t(hint) - from] = true;
        }
        else
            from = 0;
        std::size_t kept = from;
        for (std::size_t i = from; i < roots.size(); ++i)
        {
            Transform* root = roots[i];
            if (leaving.empty() ? root->gameObject && root->gameObject->offRootList : leaving[i - from])
                continue;
            // The remaining roots move forward, so their hints are corrected along the way and
            // later lookups hit at once.
            root->siblingHint = int(kept);
            roots[kept++] = root;
        }
        roots.resize(kept);
        for (std::size_t i = 0; i < links.size(); ++i)
        {
            // A run of links to one parent makes room for all of them at once.
            Transform* newParent = links[i].second;
            if (i == 0 || links[i - 1].second != newParent)
            {
                std::size_t run = 1;
                while (i + run < links.size() && links[i + run].second == newParent)
                    ++run;
                std::vector<Transform*>& list = newParent->children;
                // Reserving only the exact need for each run could reallocate on every run.
                // Doubling keeps growth cheap: 10 entries in a full list of capacity 10 plus a run
                // of 2 reserve 20, not 12.
                if (list.capacity() < list.size() + run)
                    list.reserve(std::max(list.size() + run, list.capacity() * 2));
            }
            // offRootList is still set, so link does not search the roots. Links are made in list
            // order, which is also the order in which children are appended to a shared parent.
            links[i].first->link(newParent);
        }
    }

    int Transform::getSiblingIndex() const
    {
        // Even this const lookup refreshes siblingHint, which speeds up the next one.
        if (parent)
            return locate(parent->children, this, siblingHint);
        // An object taken off the root list is not in it until it enters again.
        if (gameObject && gameObject->offRootList)
            return -1;
        return locate(Engine::getSingleton()->rootTransforms, this, siblingHint);
    }

    // Takes the transform out of its list but leaves the parent pointer alone, so enterSiblingList
    // can later return it to the same parent. The result is false when it was in no list.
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
        // Set even when nothing was removed, so that later lookups skip the root list.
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
        // Prevents a second entry for a transform that is already listed.
        if (getSiblingIndex() >= 0)
            return;
        Engine& engine = *Engine::getSingleton();
        if (parent)
        {
            auto& siblings = parent->children;
            // The size itself is allowed and appends: in a list of 4, index 99 becomes 4 and -3
            // becomes 0.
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

    // Clears only this side of the link: the old parent's children are not touched, so the
    // transform should have left that list before. It then has no parent and is in no root list
    // until enterSiblingList adds it.
    void Transform::forgetParent()
    {
        parent = nullptr;
        if (gameObject)
            gameObject->offRootList = true;
    }

    void Transform::setChildIndex(Transform* child, int index)
    {
        // A null child, or one with another parent, gives -1 and nothing is moved.
        const int from = child && child->parent == this ? child->getSiblingIndex() : -1;
        if (index >= 0 && index < static_cast<int>(children.size()) && from >= 0)
        {
            if (from != index)
            {
                // Erasing first makes index the final place: moving A from 0 to 2 in A, B, C
                // leaves B, C, and the insertion at 2 gives B, C, A.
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
        // Collects descendants of every depth, not just direct children, and leaves out the
        // starting transform.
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
            // Returning false ends the whole walk, not just this branch. The children are read
            // after the visit, so the visitor must leave t alive.
            if (!visit(t))
                return;
            // Placing children at the front makes the walk depth first in sibling order: if A
            // holds B and C, and B holds D, the order is A, B, D, C.
            work.insert(work.begin(), t->children.begin(), t->children.end());
        }
    }

    glm::vec3 Transform::transformPoint(glm::vec3 point) const
    {
        return rotateVector(rotation, scale * point) + position;
    }

    glm::vec3 Transform::inverseTransformPoint(glm::vec3 point) const
    {
        // Undoes transformPoint in reverse order. At position (1, 0, 0) with scale 2 and no
        // rotation, (3, 0, 0) maps to (7, 0, 0), and (7 - 1) / 2 gives 3 again.
        return rotateVector(inverseQuaternion(rotation), point - position) / scale;
    }

    namespace
    {
        glm::vec3 finiteOrZero(glm::vec3 v)
        {
            for (int i = 0; i < 3; ++i)
            {
                // Normalizing a zero vector yields NaN, which becomes 0 here, so a zero direction
                // stays zero.
                if (!std::isfinite(v[i]))
                    v[i] = 0.0f;
            }
            return v;
        }
    }

    glm::vec3 Transform::transformDirection(glm::vec3 direction) const
    {
        // Position and scale play no part in a direction; only the rotation is applied, and the
        // result has unit length unless the input was zero.
        return finiteOrZero(glm::normalize(rotateVector(rotation, direction)));
    }

    glm::vec3 Transform::inverseTransformDirection(glm::vec3 direction) const
    {
        return finiteOrZero(glm::normalize(rotateVector(inverseQuaternion(rotation), direction)));
    }
}
