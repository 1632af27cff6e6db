#pragma once

#include "Physics/Collider.h"

namespace GX
{
    // A capsule along Y: `radius`, and `height` between the centres of its
    // caps ("CapsuleCollider").
    class CapsuleCollider : public Collider
    {
    public:
        CapsuleCollider();
        ~CapsuleCollider() override;

        std::string getComponentType() const override { return "CapsuleCollider"; }
        Component* onClone() override;

        float getRadius() const { return radius; }
        float getHeight() const { return height; }
        // Store the value (non-finite keeps it, negative becomes 0), build the
        // new capsule and rebuild the object's rigid body.
        void setRadius(float value);
        void setHeight(float value);

    protected:
        btCollisionShape* createShape() const override;

    private:

        float radius = 0.5f;
        float height = 2.0f;
    };
}
