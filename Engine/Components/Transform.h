#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Components/Component.h"

namespace GX
{
    // Places an object in the world and in the hierarchy. World and local
    // values are both kept: world setters derive the local values, and
    // updateTransform derives the world values from the local ones. A world
    // scale component given to a setter is never exactly 0 (it becomes 0.0001).
    class Transform : public Component
    {
    public:
        Transform();
        ~Transform() override;

        std::string getComponentType() const override { return "Transform"; }
        bool updatesEachFrame() const override { return false; }

        const glm::vec3& getPosition() const { return position; }
        const glm::quat& getRotation() const { return rotation; }
        const glm::vec3& getScale() const { return scale; }
        const glm::vec3& getLocalPosition() const { return localPosition; }
        const glm::quat& getLocalRotation() const { return localRotation; }
        const glm::vec3& getLocalScale() const { return localScale; }

        Transform* getParent() const { return parent; }
        const std::vector<Transform*>& getChildren() const { return children; }

        void setPosition(glm::vec3 value, bool updateChildren = true);
        void setRotation(glm::quat value, bool updateChildren = true);
        void setScale(glm::vec3 value, bool updateChildren = true);
        // Takes the world values from the matrix (translation, rotation, scale;
        // the identity's when it does not decompose).
        void setTransformMatrix(glm::mat4 matrix, bool updateChildren = true);
        void rotate(glm::vec3 axis, float angleDegrees, bool worldSpace);

        // Local setters: store the value, then updateTransform and
        // updateChildrenTransform.
        void setLocalPosition(glm::vec3 value);
        void setLocalRotation(glm::quat value);
        void setLocalScale(glm::vec3 value);
        // All three local values at once, then updateTransform (and
        // updateChildrenTransform when asked).
        void setLocalTransform(glm::vec3 position, glm::quat rotation, glm::vec3 scale, bool updateChildren = true);

        // World values from the local values and the parent.
        void updateTransform();
        // updateTransform on every descendant, in hierarchy order.
        void updateChildrenTransform();

        glm::mat4 getTransformMatrix();
        glm::mat4 getTransformMatrixInverse();
        // Changes with every change of the world values; no two transforms
        // share a value, so a cache keyed by it needs no transform pointer.
        std::uint64_t getRevision() const { return revision; }
        // Each zero component of a scale becomes 0.0001 (a NaN stays).
        static glm::vec3 noZeroScale(glm::vec3 scale);
        static glm::mat4 makeTransformMatrix(glm::vec3 position, glm::quat rotation, glm::vec3 scale);

        // Re-parents, keeping the world values. A parent that is this
        // transform or one of its descendants is refused with a warning.
        void setParent(Transform* newParent);
        // Each child under its parent, as setParent one link after another, in time linear in the links when
        // every child is a root in the root list (as objects just made are) and the links close no cycle.
        static void linkFreshRoots(const std::vector<std::pair<Transform*, Transform*>>& links);
        void setChildIndex(Transform* child, int index);
        bool isDescendantOf(const Transform* ancestor) const;

        // Position in the sibling list (the parent's children, else the root list); -1 when not in it. Constant
        // time while the list keeps the transform where it was last found, else a search outward from there.
        int getSiblingIndex() const;
        // Leaves the sibling list but keeps the parent (an object kept out of the scene for undo); false when not in it.
        bool leaveSiblingList();
        // Enters the sibling list at the index clamped to 0..length; nothing when already in it.
        void enterSiblingList(int index);
        // Forgets a parent that is being destroyed without this transform in its list; the transform is in no list.
        void forgetParent();

        // All descendants of `transform`, without it, depth first.
        static std::vector<Transform*> getAllChildren(Transform* transform);
        // Visits `transform` and its descendants depth first until `visit` returns false.
        static void iterateChildren(Transform* transform, const std::function<bool(Transform*)>& visit);

        glm::vec3 transformPoint(glm::vec3 point) const;
        glm::vec3 inverseTransformPoint(glm::vec3 point) const;
        glm::vec3 transformDirection(glm::vec3 direction) const;
        glm::vec3 inverseTransformDirection(glm::vec3 direction) const;

        // Called after every change of the transform's values; empty removes it.
        void setOnChange(std::function<void()> callback) { onChange = std::move(callback); }

    private:
        // Marks the matrices stale and calls onChange; `notice` tells the object's components too.
        void changed(bool notice = true);
        // A new revision, told to the object (and with `notice` its components) when this is its transform.
        void newRevision(bool notice = true);
        // World value setters without updating the children.
        void applyWorldPosition(const glm::vec3& value, bool notice = true);
        void applyWorldRotation(const glm::quat& value, bool notice = true);
        void applyWorldScale(const glm::vec3& value, bool notice = true);
        // setParent once the new parent is known to be neither this transform nor below it.
        void link(Transform* newParent);

        glm::vec3 position = glm::vec3(0.0f);
        glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        glm::vec3 scale = glm::vec3(1.0f);
        glm::vec3 localPosition = glm::vec3(0.0f);
        glm::quat localRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        glm::vec3 localScale = glm::vec3(1.0f);
        Transform* parent = nullptr;
        std::vector<Transform*> children;
        bool matrixDirty = true;
        bool inverseDirty = true;
        std::uint64_t revision = 0;
        glm::mat4 transformMatrix = glm::mat4(1.0f);
        glm::mat4 transformMatrixInverse = glm::mat4(1.0f);
        std::function<void()> onChange;
        // Where the transform was last found in (or put into) its sibling list; -1 when unknown. A hint only:
        // every use checks the list first.
        mutable int siblingHint = -1;

        friend class Engine;
        friend class GameObject;
    };
}
