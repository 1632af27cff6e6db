#pragma once

#include <string>

#include <glm/glm.hpp>

#include "Components/Component.h"
#include "Physics/PhysicsManager.h"

class btRigidBody;
class btTransform;
class btTypedConstraint;

namespace GX
{
    // Ties the rigid body of its object (body A) to the rigid body of the
    // object named by `connectedObjectName` (body B) with one Bullet
    // constraint, built only while the game runs. Anchors are points in each
    // object's local space, unscaled.
    class Joint : public Component, public PhysicsBodyUser
    {
    public:
        ~Joint() override;

        void onSceneLoaded() override;
        void onStateChanged() override;
        void onRemapReference(std::string oldUniqueName, std::string newUniqueName) override;
        // Disables and enables again (rebuilding the constraint) when enabled.
        void onRefresh() override;

        // Stores the name, then refreshes.
        void setConnectedObjectName(std::string value);
        // Sets `connectedAnchor` to the connected object's local point of this
        // object's anchor, so both name one world point.
        void autoConfigureAnchors();

        const std::string& getConnectedObjectName() const { return connectedObjectName; }
        glm::vec3 getAnchor() const { return anchor; }
        glm::vec3 getConnectedAnchor() const { return connectedAnchor; }
        bool getLinkedBodiesCollision() const { return linkedBodiesCollision; }
        // Stored only; a rebuild (onRefresh) applies them.
        void setAnchor(glm::vec3 value);
        void setConnectedAnchor(glm::vec3 value);
        void setLinkedBodiesCollision(bool value) { linkedBodiesCollision = value; }

        // The constraint in the world, or null.
        btTypedConstraint* getConstraint() const { return constraint; }

        bool usesBody(const btRigidBody* body) const override;
        void releaseBody() override;
        void rebuildOnBody() override;

    protected:
        explicit Joint(const std::string& typeName);

        // The kind's constraint between the bodies with the two frames
        // (Bullet transforms, already in centre-of-mass space).
        virtual btTypedConstraint* createConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                                    const btTransform& frameB) = 0;
        // Cone-twist frames take the inverse world rotations of the objects.
        virtual bool rotatesFrames() const { return false; }
        // Copies the shared fields into a new joint of the kind.
        Component* cloneInto(Joint* copy) const;

        std::string connectedObjectName = "[None]";
        glm::vec3 anchor = glm::vec3(0.0f);
        glm::vec3 connectedAnchor = glm::vec3(0.0f);
        bool linkedBodiesCollision = true;
        btTypedConstraint* constraint = nullptr;

    private:
        bool isActiveHere() const;
    };

    // Holds both bodies together rigidly ("FixedJoint").
    class FixedJoint : public Joint
    {
    public:
        FixedJoint();
        std::string getComponentType() const override { return "FixedJoint"; }
        Component* onClone() override;

    protected:
        btTypedConstraint* createConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                            const btTransform& frameB) override;
    };

    // Locked translation, rotation within per-axis angular limits in radians
    // ("FreeJoint").
    class FreeJoint : public Joint
    {
    public:
        FreeJoint();
        std::string getComponentType() const override { return "FreeJoint"; }
        Component* onClone() override;

        // Stores the limit; an exact 0 becomes -1e-8 (lower) or 1e-8 (upper).
        void setLimitMin(glm::vec3 value);
        void setLimitMax(glm::vec3 value);
        glm::vec3 getLimitMin() const { return limitMin; }
        glm::vec3 getLimitMax() const { return limitMax; }

    protected:
        btTypedConstraint* createConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                            const btTransform& frameB) override;

    private:
        glm::vec3 limitMin = glm::vec3(-3.14f, -1.57f, -3.14f);
        glm::vec3 limitMax = glm::vec3(3.14f, 1.57f, 3.14f);
    };

    // Rotation about `axis` (in this object's frame) between `limits` x and y
    // in radians ("HingeJoint").
    class HingeJoint : public Joint
    {
    public:
        HingeJoint();
        std::string getComponentType() const override { return "HingeJoint"; }
        Component* onClone() override;

        glm::vec3 getAxis() const { return axis; }
        glm::vec2 getLimits() const { return limits; }
        // Stored only; non-finite input keeps the value.
        void setAxis(glm::vec3 value);
        void setLimits(glm::vec2 value);

    protected:
        btTypedConstraint* createConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                            const btTransform& frameB) override;

    private:
        glm::vec3 axis = glm::vec3(1.0f, 0.0f, 0.0f);
        glm::vec2 limits = glm::vec2(-3.14f, 3.14f);
    };

    // Swing spans 1 and 2 and the twist span in radians ("ConeTwistJoint").
    class ConeTwistJoint : public Joint
    {
    public:
        ConeTwistJoint();
        std::string getComponentType() const override { return "ConeTwistJoint"; }
        Component* onClone() override;

        glm::vec3 getLimits() const { return limits; }
        // Stored only; non-finite input keeps the value.
        void setLimits(glm::vec3 value);

    protected:
        btTypedConstraint* createConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                            const btTransform& frameB) override;
        bool rotatesFrames() const override { return true; }

    private:
        glm::vec3 limits = glm::vec3(3.14f, 3.14f, 3.14f);
    };
}
