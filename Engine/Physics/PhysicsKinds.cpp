// Scene-file conversions of the rigid body and the colliders.

#include "Physics/PhysicsRuntime.h"

#include "Components/BoxCollider.h"
#include "Components/CapsuleCollider.h"
#include "Components/MeshCollider.h"
#include "Components/RigidBody.h"
#include "Components/SphereCollider.h"
#include "Components/TerrainCollider.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SPhysics.h"

namespace GX
{
    namespace
    {
        using AfterAttach = std::function<void()>;

        template <typename C>
        void add(ComponentKind kind)
        {
            kind.clone = ComponentKinds::cloneByOnClone<C>();
            ComponentKinds::add(std::move(kind));
        }
    }

    void registerPhysicsKinds()
    {
        add<BoxCollider>(ComponentKinds::define<BoxCollider, SBoxCollider>(
            "BoxCollider", ComponentKinds::BoxColliderOrder, &SGameObject::boxColliders,
            [](BoxCollider& c, SBoxCollider& r) {
                r.size = c.getSize();
                r.offsetPosition = c.getOffsetPosition();
                r.offsetRotation = c.getOffsetRotation();
                r.isTrigger = c.getIsTrigger();
            },
            [](const SBoxCollider& r, BoxCollider& c, const ComponentLoadContext&) {
                c.setSize(r.size.getValue());
                c.setOffsetPosition(r.offsetPosition.getValue());
                c.setOffsetRotation(r.offsetRotation.getValue());
                c.setIsTrigger(r.isTrigger);
                return AfterAttach();
            }));

        add<CapsuleCollider>(ComponentKinds::define<CapsuleCollider, SCapsuleCollider>(
            "CapsuleCollider", ComponentKinds::CapsuleColliderOrder, &SGameObject::capsuleColliders,
            [](CapsuleCollider& c, SCapsuleCollider& r) {
                r.radius = c.getRadius();
                r.height = c.getHeight();
                r.offsetPosition = c.getOffsetPosition();
                r.offsetRotation = c.getOffsetRotation();
                r.isTrigger = c.getIsTrigger();
            },
            [](const SCapsuleCollider& r, CapsuleCollider& c, const ComponentLoadContext&) {
                c.setRadius(r.radius);
                c.setHeight(r.height);
                c.setOffsetPosition(r.offsetPosition.getValue());
                c.setOffsetRotation(r.offsetRotation.getValue());
                c.setIsTrigger(r.isTrigger);
                return AfterAttach();
            }));

        add<SphereCollider>(ComponentKinds::define<SphereCollider, SSphereCollider>(
            "SphereCollider", ComponentKinds::SphereColliderOrder, &SGameObject::sphereColliders,
            [](SphereCollider& c, SSphereCollider& r) {
                r.radius = c.getRadius();
                r.offsetPosition = c.getOffsetPosition();
                r.isTrigger = c.getIsTrigger();
            },
            [](const SSphereCollider& r, SphereCollider& c, const ComponentLoadContext&) {
                c.setRadius(r.radius);
                c.setOffsetPosition(r.offsetPosition.getValue());
                c.setIsTrigger(r.isTrigger);
                return AfterAttach();
            }));

        // Built before attaching finds no object; attaching builds the shape.
        add<MeshCollider>(ComponentKinds::define<MeshCollider, SMeshCollider>(
            "MeshCollider", ComponentKinds::MeshColliderOrder, &SGameObject::meshColliders,
            [](MeshCollider& c, SMeshCollider& r) {
                r.convex = c.getConvex();
                r.isTrigger = c.getIsTrigger();
            },
            [](const SMeshCollider& r, MeshCollider& c, const ComponentLoadContext&) {
                c.setConvex(r.convex);
                c.rebuildShape();
                c.setIsTrigger(r.isTrigger);
                return AfterAttach();
            }));

        add<TerrainCollider>(ComponentKinds::define<TerrainCollider, STerrainCollider>(
            "TerrainCollider", ComponentKinds::TerrainColliderOrder, &SGameObject::terrainColliders,
            [](TerrainCollider& c, STerrainCollider& r) { r.isTrigger = c.getIsTrigger(); },
            [](const STerrainCollider& r, TerrainCollider& c, const ComponentLoadContext&) {
                c.setIsTrigger(r.isTrigger);
                return AfterAttach();
            }));

        add<RigidBody>(ComponentKinds::define<RigidBody, SRigidBody>(
            "Rigidbody", ComponentKinds::RigidBodyOrder, &SGameObject::rigidBodies,
            [](RigidBody& c, SRigidBody& r) {
                r.mass = c.getMass();
                r.freezePositionX = c.getFreezePositionX();
                r.freezePositionY = c.getFreezePositionY();
                r.freezePositionZ = c.getFreezePositionZ();
                r.freezeRotationX = c.getFreezeRotationX();
                r.freezeRotationY = c.getFreezeRotationY();
                r.freezeRotationZ = c.getFreezeRotationZ();
                r.isKinematic = c.getIsKinematic();
                r.isStatic = c.getIsStatic();
                r.useOwnGravity = c.getUseOwnGravity();
                r.gravity = c.getGravity();
                r.friction = c.getFriction();
                r.bounciness = c.getBounciness();
                r.linearDamping = c.getLinearDamping();
                r.angularDamping = c.getAngularDamping();
            },
            [](const SRigidBody& r, RigidBody& c, const ComponentLoadContext&) {
                c.setMass(r.mass);
                c.setFreezePositionX(r.freezePositionX);
                c.setFreezePositionY(r.freezePositionY);
                c.setFreezePositionZ(r.freezePositionZ);
                c.setFreezeRotationX(r.freezeRotationX);
                c.setFreezeRotationY(r.freezeRotationY);
                c.setFreezeRotationZ(r.freezeRotationZ);
                c.setIsKinematic(r.isKinematic);
                c.setIsStatic(r.isStatic);
                c.setUseOwnGravity(r.useOwnGravity);
                c.setGravity(r.gravity.getValue());
                c.setFriction(r.friction);
                c.setBounciness(r.bounciness);
                c.setLinearDamping(r.linearDamping);
                c.setAngularDamping(r.angularDamping);
                return AfterAttach();
            }));
    }
}
