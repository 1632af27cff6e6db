#pragma once

#include "Physics/Collider.h"

namespace GX
{
    // A box whose half extents are `size` ("BoxCollider").
    class BoxCollider : public Collider
    {
    public:
        BoxCollider();
        ~BoxCollider() override;

        std::string getComponentType() const override { return "BoxCollider"; }
        Component* onClone() override;

        glm::vec3 getSize() const { return size; }
        // Stores the size (non-finite parts keep theirs, negative ones become 0),
        // builds the new box and rebuilds the object's rigid body.
        void setSize(glm::vec3 value);

    protected:
        btCollisionShape* createShape() const override;

    private:

        glm::vec3 size = glm::vec3(1.0f);
    };
}
