#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Components/Component.h"

class btCollisionShape;

namespace GX
{
    // Base of the colliders: one Bullet shape and its placement on the
    // object. The object's rigid body gathers the enabled colliders into its
    // compound, so every change ends by rebuilding that body.
    class Collider : public Component
    {
    public:
        ~Collider() override;

        void onAttach() override;
        void onSceneLoaded() override;
        // Rebuilds the object's rigid body.
        void onStateChanged() override;

        // Store the value, then rebuild the object's rigid body.
        void setOffsetPosition(glm::vec3 value);
        void setOffsetRotation(glm::quat value);
        void setIsTrigger(bool value);
        // Takes a new shape (the caller deleted the previous one), then
        // rebuilds the object's rigid body.
        void setCollisionShape(btCollisionShape* value);

        glm::vec3 getOffsetPosition() const { return offsetPosition; }
        glm::quat getOffsetRotation() const { return offsetRotation; }
        glm::vec3 getScale() const { return scale; }
        bool getIsTrigger() const { return isTrigger; }
        btCollisionShape* getCollisionShape() const { return shape; }

    protected:
        Collider() = default;
        // Deletes the shape after the object's rigid body let go of it.
        void deleteShape();
        // The shape of the stored dimensions (box, sphere, capsule); null by default.
        virtual btCollisionShape* createShape() const { return nullptr; }
        // Replaces the shape by createShape, then rebuilds the object's rigid body.
        void resetShape();
        // The fields a copy of this collider keeps.
        void copyPlacementTo(Collider& copy) const;

        glm::vec3 offsetPosition = glm::vec3(0.0f);
        glm::vec3 scale = glm::vec3(1.0f);
        glm::quat offsetRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        bool isTrigger = false;
        btCollisionShape* shape = nullptr;
    };
}
