#pragma once

#include "Physics/Collider.h"

namespace GX
{
    // A sphere of `radius` ("SphereCollider").
    class SphereCollider : public Collider
    {
    public:
        SphereCollider();
        ~SphereCollider() override;

        std::string getComponentType() const override { return "SphereCollider"; }
        Component* onClone() override;

        float getRadius() const { return radius; }
        // Stores the radius (non-finite keeps it, negative becomes 0), builds
        // the new sphere and rebuilds the object's rigid body.
        void setRadius(float value);

    protected:
        btCollisionShape* createShape() const override;

    private:

        float radius = 1.0f;
    };
}
