// Handlers of Physics (ray and sphere queries on the Bullet world), Rigidbody,
// the colliders, the four joints and Vehicle. Live Bullet objects exist only
// while the game runs; without one, getters leave their out value and setters
// store only what the component keeps.

#include "InternalCallTable.g.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <mono/metadata/object.h>

#include "Core/Engine.h"
#include "Physics/BoxCollider.h"
#include "Physics/CapsuleCollider.h"
#include "Physics/Joint.h"
#include "Physics/MeshCollider.h"
#include "Physics/PhysicsConversions.h"
#include "Physics/PhysicsManager.h"
#include "Physics/RigidBody.h"
#include "Physics/SphereCollider.h"
#include "Physics/Vehicle.h"
#include "Scripting/CallSupport.h"

namespace GX
{
    // Collects every collision object a convex sweep touches, each once, in
    // the order of its first report; the closest-hit fraction never drops.
    class CustomCollisionCallback : public btCollisionWorld::ConvexResultCallback
    {
    public:
        // Bullet calls this for a contact found during a sweep, and one object can be reported
        // more than once, for instance by several triangles of a mesh. The callback leaves
        // m_closestHitFraction alone, which is why objects farther along the sweep are still
        // tested and reported.
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override
        {
            const btCollisionObject* object = result.m_hitCollisionObject;
            bool listed = false;
            // A linear search keeps the order of first reports, which a set would lose. With
            // reports A, B, A the list ends as A, B.
            for (const btCollisionObject* seen : objects)
                listed = listed || seen == object;
            if (!listed)
                objects.push_back(object);
            // The fraction goes back to Bullet as its interface asks; it plays no part in what is
            // collected.
            return result.m_hitFraction;
        }

        // Borrowed pointers: the collision world's objects are not owned here, so the list is
        // meant to be read right after the sweep.
        std::vector<const btCollisionObject*> objects;
    };
}

namespace GX::InternalCalls
{
    namespace
    {
        // Set once from pi = 4 atan(1).
        const float radiansPerDegree = float(4.0 * std::atan(1.0) / 180.0);
        // About 57.2958, the inverse of the factor above. A steering angle set as 30 degrees is
        // held as about 0.5236 radians and reads back as about 30, give or take float rounding.
        const float degreesPerRadian = float(180.0 / (4.0 * std::atan(1.0)));

        RigidBody* bodyOf(MonoObject* self) { return componentAs<RigidBody>(self); }
        // Folds two cases into one null, no RigidBody component and a component without a Bullet
        // body, so callers need a single test. Handlers that use Bullet directly start here; those
        // that work on the component's own values use bodyOf.
        btRigidBody* liveBodyOf(MonoObject* self)
        {
            RigidBody* body = bodyOf(self);
            return body ? body->getBody() : nullptr;
        }
        // Asks for the base type, so the anchor, connection and rebuild handlers are shared by the
        // joint types derived from it.
        Joint* jointOf(MonoObject* self) { return componentAs<Joint>(self); }

        // Whether the bit of the body's layer is set in the mask.
        bool inMask(const RigidBody* body, std::int32_t mask)
        {
            const GameObject* object = body->getGameObject();
            // A body without a game object counts as being on layer 0, so it passes exactly when
            // bit 0 of the mask is set.
            const int layer = object ? object->getLayer() : 0;
            // The range test must come before the shift, since shifting a 32-bit value by a
            // negative count or by 32 and more is undefined. The cast makes a mask of -1 stand for
            // all 32 layers. With mask 5 (bits 0 and 2), layer 2 gives 5 >> 2 = 1 and passes,
            // while layer 1 gives 5 >> 1 = 2, whose lowest bit is 0, and fails.
            return layer >= 0 && layer < 32 && ((std::uint32_t(mask) >> layer) & 1u);
        }

        // The hit record of Physics.Raycast: flag at 0, body at 8, point at 16, normal at 28.
        void writeHit(void* record, bool hit, MonoObject* body, const glm::vec3& point, const glm::vec3& normal)
        {
            if (!record)
                return;
            // The record is addressed by byte offsets, so the managed struct has to keep this
            // exact layout of 40 bytes, with an 8-byte reference at 8. Moving a field there means
            // changing the offsets here.
            auto* bytes = static_cast<std::uint8_t*>(record);
            // Writes a single byte; bytes 1 to 7 are padding before the reference and stay as they
            // were.
            bytes[0] = hit ? 1 : 0;
            // A managed reference has to be stored through Mono's write barrier, so that the
            // garbage collector learns of it. A plain pointer store or a memcpy could leave the
            // collector unaware that the record refers to the body.
            mono_gc_wbarrier_generic_store(bytes + 8, body);
            // The point fills bytes 16 to 27 and the normal 28 to 39, three floats of 4 bytes
            // each.
            std::memcpy(bytes + 16, &point[0], sizeof(float) * 3);
            std::memcpy(bytes + 28, &normal[0], sizeof(float) * 3);
        }

        // Bullet's forced activation: wakes the body unless its state forbids it.
        void wake(btRigidBody& body) { body.activate(true); }

        // A valid wheel of a live vehicle, or null.
        btRaycastVehicle* wheelVehicle(MonoObject* self, std::int32_t wheel)
        {
            // Covers a missing component, a vehicle not yet built in Bullet and a negative index.
            // The null tests have to precede the next condition, which dereferences both.
            Vehicle* vehicle = componentAs<Vehicle>(self);
            if (!vehicle || !vehicle->getVehicle() || wheel < 0)
                return nullptr;
            // The component's wheel list and Bullet's own wheels are two separate counts, so the
            // index must be below both. With 4 wheels in the list but 2 in Bullet, only 0 and 1
            // are accepted. Bullet's wheel accessors expect a valid index.
            if (wheel >= std::int32_t(vehicle->getWheels().size()) || wheel >= vehicle->getVehicle()->getNumWheels())
                return nullptr;
            return vehicle->getVehicle();
        }
    }

    // The nearest hit whose registered body lies on a layer of the mask; the
    // flag tells whether the segment touched anything at all.
    void physicsRaycast(float* start, float* end, std::int32_t layerMask, void* hit)
    {
        const glm::vec3 from = readVec3(start), to = readVec3(end);
        // The record is still written in full, so a script that reuses it does not see the result
        // of an earlier ray.
        if (!PhysicsManager::world)
            return writeHit(hit, false, nullptr, glm::vec3(0.0f), glm::vec3(0.0f));
        // All hits are gathered because the layer filter runs afterwards. A closest-hit callback
        // would keep just the nearest object, and one on an excluded layer would then hide an
        // allowed one behind it.
        btCollisionWorld::AllHitsRayResultCallback callback(toBullet(from), toBullet(to));
        PhysicsManager::world->rayTest(toBullet(from), toBullet(to), callback);
        float best = std::numeric_limits<float>::max();
        MonoObject* bestBody = nullptr;
        glm::vec3 bestPoint(0.0f), bestNormal(0.0f);
        // Bullet reports hits in no order of distance, so the loop looks at the whole list. With
        // hits at 2 (excluded layer), 5 and 9 (both allowed), the one at 5 wins.
        for (int i = 0; i < callback.m_collisionObjects.size(); ++i)
        {
            const glm::vec3 point = fromBullet(callback.m_hitPointWorld[i]);
            const float distance = glm::length(point - from);
            // Written as a negated less-than so that a NaN distance is skipped too. On a tie the
            // earlier hit stays. Testing the distance first also spares the body lookup for hits
            // that cannot win.
            if (!(distance < best))
                continue;
            RigidBody* body = PhysicsManager::findRigidBody(callback.m_collisionObjects[i]);
            if (!body || !inMask(body, layerMask))
                continue;
            // Set only after the body has passed the lookup and the mask; setting it earlier would
            // let a rejected hit shut out a farther valid one.
            best = distance;
            bestBody = body->getManagedObject();
            bestPoint = point;
            bestNormal = fromBullet(callback.m_hitNormalWorld[i]);
        }
        // The flag comes from the unfiltered ray test, while body, point and normal come from the
        // filtered search. If the ray meets just one object and its layer is excluded, the flag is
        // true, the body null and both vectors zero, so a script that needs a body has to test the
        // body itself.
        writeHit(hit, callback.m_collisionObject != nullptr, bestBody, bestPoint, bestNormal);
    }

    // The registered bodies on the mask's layers that a sphere swept 0.0001
    // down touches, in the sweep's order; null for each other object touched.
    MonoArray* physicsOverlapSphere(float* center, float radius, std::int32_t layerMask)
    {
        if (!PhysicsManager::world)
            return twinArray(APIManager::classes.Rigidbody, {});
        const btVector3 origin = toBullet(readVec3(center));
        // The shape can live on the stack because the sweep uses it only during the call and it
        // never joins the world.
        btSphereShape sphere(radius);
        btTransform from(btQuaternion::getIdentity(), origin);
        // A sweep runs between two transforms, and this tiny step keeps the swept volume almost
        // equal to the sphere at rest. The rotation is the same at both ends.
        btTransform to(btQuaternion::getIdentity(), origin - btVector3(0.0f, 0.0001f, 0.0f));
        CustomCollisionCallback callback;
        // The last argument is the allowed penetration, here none. The callback has already
        // removed repeats when this returns.
        PhysicsManager::world->convexSweepTest(&sphere, from, to, callback, 0.0f);
        std::vector<MonoObject*> twins;
        for (const btCollisionObject* object : callback.objects)
        {
            RigidBody* body = PhysicsManager::findRigidBody(object);
            // An object without a registered body has no layer to test, so it adds a null whatever
            // the mask is. A registered body on an excluded layer adds nothing. Touching an
            // allowed body A, an unregistered object and an excluded body C gives A, null, so
            // scripts must expect null entries.
            if (!body)
                twins.push_back(nullptr);
            else if (inMask(body, layerMask))
                twins.push_back(body->getManagedObject());
        }
        return twinArray(APIManager::classes.Rigidbody, twins);
    }

    void rigidbodyGetPosition(MonoObject* self, float* value)
    {
        // Position and rotation go through the component, so these handlers do not need a live
        // Bullet body, in contrast to the velocity ones below.
        if (RigidBody* body = bodyOf(self))
            writeVec3(value, body->getPosition());
    }

    void rigidbodySetPosition(MonoObject* self, float* value)
    {
        if (RigidBody* body = bodyOf(self); body && value)
            body->setPosition(readVec3(value));
    }

    void rigidbodyGetRotation(MonoObject* self, float* value)
    {
        // The quaternion's component order is settled by writeQuat here and readQuat in the
        // setter; the two have to agree.
        if (RigidBody* body = bodyOf(self))
            writeQuat(value, body->getRotation());
    }

    void rigidbodySetRotation(MonoObject* self, float* value)
    {
        if (RigidBody* body = bodyOf(self); body && value)
            body->setRotation(readQuat(value));
    }

    void rigidbodyGetLinearVelocity(MonoObject* self, float* value)
    {
        // Velocity is read straight from Bullet. Without a live body the caller's vector stays
        // untouched, so it should hold a sensible value before the call.
        if (btRigidBody* body = liveBodyOf(self))
            writeVec3(value, fromBullet(body->getLinearVelocity()));
    }

    void rigidbodySetLinearVelocity(MonoObject* self, float* value)
    {
        if (btRigidBody* body = liveBodyOf(self); body && value)
            body->setLinearVelocity(toBullet(readVec3(value)));
    }

    // Radians per second.
    void rigidbodyGetAngularVelocity(MonoObject* self, float* value)
    {
        if (btRigidBody* body = liveBodyOf(self))
            writeVec3(value, fromBullet(body->getAngularVelocity()));
    }

    void rigidbodySetAngularVelocity(MonoObject* self, float* value)
    {
        if (btRigidBody* body = liveBodyOf(self); body && value)
            body->setAngularVelocity(toBullet(readVec3(value)));
    }

    // Wakes the body, then the force at the point relative to its centre.
    void rigidbodyAddForce(MonoObject* self, float* force, float* relativePosition)
    {
        btRigidBody* body = liveBodyOf(self);
        // Checked before waking, so a call with a missing argument has no effect at all, not even
        // on a sleeping body.
        if (!body || !force || !relativePosition)
            return;
        // Bullet does not integrate a sleeping body, so without this a force on a body at rest
        // would not move it.
        wake(*body);
        // Bullet adds the force and also the torque position x force, with the position as an
        // offset in world axes. A force of (0, 10, 0) at (1, 0, 0) adds a torque of (0, 0, 10); at
        // (0, 0, 0) it adds none. Forces add up until Bullet clears them after stepping, so a
        // lasting push needs repeated calls.
        body->applyForce(toBullet(readVec3(force)), toBullet(readVec3(relativePosition)));
    }

    void rigidbodyAddTorque(MonoObject* self, float* torque)
    {
        btRigidBody* body = liveBodyOf(self);
        if (!body || !torque)
            return;
        wake(*body);
        // The torque is in world axes and accumulates like a force until Bullet clears it.
        body->applyTorque(toBullet(readVec3(torque)));
    }

    MonoBoolean rigidbodyGetIsKinematic(MonoObject* self)
    {
        RigidBody* body = bodyOf(self);
        // A missing component reads as false, as in the static and trigger getters, so false alone
        // does not prove that a body exists.
        return body && body->getIsKinematic();
    }

    void rigidbodySetIsKinematic(MonoObject* self, MonoBoolean value)
    {
        if (RigidBody* body = bodyOf(self))
            body->setIsKinematic(value);
    }

    MonoBoolean rigidbodyGetIsStatic(MonoObject* self)
    {
        RigidBody* body = bodyOf(self);
        return body && body->getIsStatic();
    }

    // Stores the flag; a started body on an active object is rebuilt.
    void rigidbodySetIsStatic(MonoObject* self, MonoBoolean value)
    {
        if (RigidBody* body = bodyOf(self))
            body->setIsStatic(value);
    }

    MonoBoolean rigidbodyGetIsTrigger(MonoObject* self)
    {
        RigidBody* body = bodyOf(self);
        return body && body->getIsTrigger();
    }

    float rigidbodyGetMass(MonoObject* self)
    {
        RigidBody* body = bodyOf(self);
        // The 0 for a missing component cannot be told from a body whose mass is 0.
        return body ? body->getMass() : 0.0f;
    }

    void rigidbodySetMass(MonoObject* self, float value)
    {
        if (RigidBody* body = bodyOf(self))
            body->setMass(value);
    }

    void rigidbodySetFreezePosition(MonoObject* self, MonoBoolean x, MonoBoolean y, MonoBoolean z)
    {
        if (RigidBody* body = bodyOf(self))
        {
            // All three axes are written on each call, so the script passes the whole state:
            // (true, false, false) freezes x and also releases y and z.
            body->setFreezePositionX(x);
            body->setFreezePositionY(y);
            body->setFreezePositionZ(z);
        }
    }

    // The angular factor follows each flag in turn (0 on a frozen axis).
    void rigidbodySetFreezeRotation(MonoObject* self, MonoBoolean x, MonoBoolean y, MonoBoolean z)
    {
        if (RigidBody* body = bodyOf(self))
        {
            // The flags are applied one by one, so the state is complete only after the third
            // call. With (true, false, true) x and z end frozen and y free.
            body->setFreezeRotationX(x);
            body->setFreezeRotationY(y);
            body->setFreezeRotationZ(z);
        }
    }

    float rigidbodyGetFriction(MonoObject* self)
    {
        RigidBody* body = bodyOf(self);
        return body ? body->getFriction() : 0.0f;
    }

    void rigidbodySetFriction(MonoObject* self, float value)
    {
        if (RigidBody* body = bodyOf(self))
            body->setFriction(value);
    }

    float rigidbodyGetBounciness(MonoObject* self)
    {
        RigidBody* body = bodyOf(self);
        return body ? body->getBounciness() : 0.0f;
    }

    void rigidbodySetBounciness(MonoObject* self, float value)
    {
        if (RigidBody* body = bodyOf(self))
            body->setBounciness(value);
    }

    float rigidbodyGetLinearDamping(MonoObject* self)
    {
        RigidBody* body = bodyOf(self);
        return body ? body->getLinearDamping() : 0.0f;
    }

    // Stored as given; Bullet clamps the live body's damping to 0..1.
    void rigidbodySetLinearDamping(MonoObject* self, float value)
    {
        // With 1.5 the component keeps 1.5, while the live body damps as if given 1.
        if (RigidBody* body = bodyOf(self))
            body->setLinearDamping(value);
    }

    float rigidbodyGetAngularDamping(MonoObject* self)
    {
        RigidBody* body = bodyOf(self);
        return body ? body->getAngularDamping() : 0.0f;
    }

    void rigidbodySetAngularDamping(MonoObject* self, float value)
    {
        // In Bullet, damping scales the velocity by (1 - damping) to the power of the time step,
        // so 0.5 halves the spin each second and 1 stops it at once.
        if (RigidBody* body = bodyOf(self))
            body->setAngularDamping(value);
    }

    void colliderGetOffset(MonoObject* self, float* value)
    {
        // Asks for the base type, so one handler serves the collider types derived from it.
        if (Collider* collider = componentAs<Collider>(self))
            writeVec3(value, collider->getOffsetPosition());
    }

    // Stores the offset, then rebuilds the object's live body.
    void colliderSetOffset(MonoObject* self, float* value)
    {
        if (Collider* collider = componentAs<Collider>(self); collider && value)
            collider->setOffsetPosition(readVec3(value));
    }

    void colliderGetRotation(MonoObject* self, float* value)
    {
        if (Collider* collider = componentAs<Collider>(self))
            writeQuat(value, collider->getOffsetRotation());
    }

    void colliderSetRotation(MonoObject* self, float* value)
    {
        if (Collider* collider = componentAs<Collider>(self); collider && value)
            collider->setOffsetRotation(readQuat(value));
    }

    void boxColliderGetSize(MonoObject* self, float* value)
    {
        if (BoxCollider* box = componentAs<BoxCollider>(self))
            writeVec3(value, box->getSize());
    }

    // A new box shape of the size replaces the old one.
    void boxColliderSetSize(MonoObject* self, float* value)
    {
        if (BoxCollider* box = componentAs<BoxCollider>(self); box && value)
            box->setSize(readVec3(value));
    }

    // The radius of a sphere or capsule collider.
    float colliderGetRadius(MonoObject* self)
    {
        // One getter serves two types, so the component is fetched once and then tried as each. A
        // null component fails both casts, since dynamic_cast of null is null, and falls through
        // to 0 just as other colliders do. The setters are separate for each type.
        Component* component = componentOf(self);
        if (auto* sphere = dynamic_cast<SphereCollider*>(component))
            return sphere->getRadius();
        if (auto* capsule = dynamic_cast<CapsuleCollider*>(component))
            return capsule->getRadius();
        return 0.0f;
    }

    void sphereColliderSetRadius(MonoObject* self, float value)
    {
        if (SphereCollider* sphere = componentAs<SphereCollider>(self))
            sphere->setRadius(value);
    }

    void capsuleColliderSetRadius(MonoObject* self, float value)
    {
        if (CapsuleCollider* capsule = componentAs<CapsuleCollider>(self))
            capsule->setRadius(value);
    }

    float capsuleColliderGetHeight(MonoObject* self)
    {
        CapsuleCollider* capsule = componentAs<CapsuleCollider>(self);
        return capsule ? capsule->getHeight() : 0.0f;
    }

    void capsuleColliderSetHeight(MonoObject* self, float value)
    {
        if (CapsuleCollider* capsule = componentAs<CapsuleCollider>(self))
            capsule->setHeight(value);
    }

    MonoBoolean meshColliderGetConvex(MonoObject* self)
    {
        MeshCollider* mesh = componentAs<MeshCollider>(self);
        return mesh && mesh->getConvex();
    }

    // Stores the flag and builds the shape anew.
    void meshColliderSetConvex(MonoObject* self, MonoBoolean value)
    {
        if (MeshCollider* mesh = componentAs<MeshCollider>(self))
        {
            // The flag has to be stored before the rebuild; in the other order the shape would be
            // built under the old setting.
            mesh->setConvex(value);
            mesh->rebuildShape();
        }
    }

    void jointGetAnchor(MonoObject* self, float* value)
    {
        if (Joint* joint = jointOf(self))
            writeVec3(value, joint->getAnchor());
    }

    // Stored only; the constraint changes at the next rebuild.
    void jointSetAnchor(MonoObject* self, float* value)
    {
        if (Joint* joint = jointOf(self); joint && value)
            joint->setAnchor(readVec3(value));
    }

    void jointGetConnectedAnchor(MonoObject* self, float* value)
    {
        if (Joint* joint = jointOf(self))
            writeVec3(value, joint->getConnectedAnchor());
    }

    void jointSetConnectedAnchor(MonoObject* self, float* value)
    {
        if (Joint* joint = jointOf(self); joint && value)
            joint->setConnectedAnchor(readVec3(value));
    }

    // The rigid body of the connected object, or null.
    MonoObject* jointGetConnectedObject(MonoObject* self)
    {
        Joint* joint = jointOf(self);
        if (!joint)
            return nullptr;
        // The joint keeps its connection as a unique name, not as a pointer, and the name is
        // looked up at each call. A name that no object answers to gives null, as does an object
        // without a rigid body.
        GameObject* object = Engine::getSingleton()->getGameObjectByUniqueName(joint->getConnectedObjectName());
        return object ? twinOf(object->getRigidBody()) : nullptr;
    }

    // Null empties the connection; a body without a native side or object keeps it.
    void jointSetConnectedObject(MonoObject* self, MonoObject* body)
    {
        Joint* joint = jointOf(self);
        if (!joint)
            return;
        // This test has to come before the lookup of the native component. A null argument is a
        // request to disconnect, whereas a managed object whose component cannot be found leaves
        // the joint unchanged, and after the lookup the two would look alike.
        if (!body)
            return joint->setConnectedObjectName("");
        Component* component = componentOf(body);
        if (!component || !component->getGameObject())
            return;
        // The component serves only to reach its game object, so its type is not checked here.
        joint->setConnectedObjectName(component->getGameObject()->getUniqueName());
    }

    void jointAutoConfigureAnchors(MonoObject* self)
    {
        if (Joint* joint = jointOf(self))
            joint->autoConfigureAnchors();
    }

    // Removes and rebuilds the constraint of an enabled joint.
    void jointRebuild(MonoObject* self)
    {
        if (Joint* joint = jointOf(self))
            joint->onRefresh();
    }

    namespace
    {
        // One implementation for the four joint getters below; T is the concrete joint type the
        // component must have. A missing joint reads as false.
        template <class T>
        MonoBoolean linkedOf(MonoObject* self)
        {
            T* joint = componentAs<T>(self);
            return joint && joint->getLinkedBodiesCollision();
        }
        // Counterpart of linkedOf: a missing joint is ignored.
        template <class T>
        void setLinked(MonoObject* self, MonoBoolean value)
        {
            if (T* joint = componentAs<T>(self))
                joint->setLinkedBodiesCollision(value);
        }
    }

    MonoBoolean fixedJointGetLinkedBodiesCollision(MonoObject* self) { return linkedOf<FixedJoint>(self); }
    void fixedJointSetLinkedBodiesCollision(MonoObject* self, MonoBoolean value) { setLinked<FixedJoint>(self, value); }
    MonoBoolean hingeJointGetLinkedBodiesCollision(MonoObject* self) { return linkedOf<HingeJoint>(self); }
    void hingeJointSetLinkedBodiesCollision(MonoObject* self, MonoBoolean value) { setLinked<HingeJoint>(self, value); }
    MonoBoolean coneTwistJointGetLinkedBodiesCollision(MonoObject* self) { return linkedOf<ConeTwistJoint>(self); }
    void coneTwistJointSetLinkedBodiesCollision(MonoObject* self, MonoBoolean value)
    {
        setLinked<ConeTwistJoint>(self, value);
    }
    MonoBoolean freeJointGetLinkedBodiesCollision(MonoObject* self) { return linkedOf<FreeJoint>(self); }
    void freeJointSetLinkedBodiesCollision(MonoObject* self, MonoBoolean value) { setLinked<FreeJoint>(self, value); }

    void hingeJointGetAxis(MonoObject* self, float* value)
    {
        if (HingeJoint* hinge = componentAs<HingeJoint>(self))
            writeVec3(value, hinge->getAxis());
    }

    // Stored as given, not normalised.
    void hingeJointSetAxis(MonoObject* self, float* value)
    {
        if (HingeJoint* hinge = componentAs<HingeJoint>(self); hinge && value)
            hinge->setAxis(readVec3(value));
    }

    float hingeJointGetLimitMin(MonoObject* self)
    {
        HingeJoint* hinge = componentAs<HingeJoint>(self);
        // The limits are one pair, with the minimum in x and the maximum in y.
        return hinge ? hinge->getLimits().x : 0.0f;
    }

    void hingeJointSetLimitMin(MonoObject* self, float value)
    {
        // The pair can only be stored whole, so the current maximum is read and written back. With
        // limits (-30, 45), a minimum of -10 gives (-10, 45).
        if (HingeJoint* hinge = componentAs<HingeJoint>(self))
            hinge->setLimits(glm::vec2(value, hinge->getLimits().y));
    }

    float hingeJointGetLimitMax(MonoObject* self)
    {
        HingeJoint* hinge = componentAs<HingeJoint>(self);
        return hinge ? hinge->getLimits().y : 0.0f;
    }

    void hingeJointSetLimitMax(MonoObject* self, float value)
    {
        // Mirrors the minimum's setter and keeps x. As each half is written alone, going from (0,
        // 10) to (20, 30) with the minimum first passes through (20, 10).
        if (HingeJoint* hinge = componentAs<HingeJoint>(self))
            hinge->setLimits(glm::vec2(hinge->getLimits().x, value));
    }

    void coneTwistJointGetLimits(MonoObject* self, float* value)
    {
        if (ConeTwistJoint* joint = componentAs<ConeTwistJoint>(self))
            writeVec3(value, joint->getLimits());
    }

    void coneTwistJointSetLimits(MonoObject* self, float* value)
    {
        // The three limits travel as one vector, so changing one means reading all three, altering
        // it and writing them back.
        if (ConeTwistJoint* joint = componentAs<ConeTwistJoint>(self); joint && value)
            joint->setLimits(readVec3(value));
    }

    void freeJointGetLimitMin(MonoObject* self, float* value)
    {
        // A limit set to 0 is held as a tiny negative number, so scripts should compare with a
        // tolerance rather than with exactly 0.
        if (FreeJoint* joint = componentAs<FreeJoint>(self))
            writeVec3(value, joint->getLimitMin());
    }

    // An exact 0 (either sign) is stored as -1e-8.
    void freeJointSetLimitMin(MonoObject* self, float* value)
    {
        if (FreeJoint* joint = componentAs<FreeJoint>(self); joint && value)
            joint->setLimitMin(readVec3(value));
    }

    void freeJointGetLimitMax(MonoObject* self, float* value)
    {
        if (FreeJoint* joint = componentAs<FreeJoint>(self))
            writeVec3(value, joint->getLimitMax());
    }

    // An exact 0 (either sign) is stored as 1e-8.
    void freeJointSetLimitMax(MonoObject* self, float* value)
    {
        // Together with the minimum's rule, setting both ends of an axis to 0 leaves a range from
        // -1e-8 to 1e-8, so the two ends are never equal there.
        if (FreeJoint* joint = componentAs<FreeJoint>(self); joint && value)
            joint->setLimitMax(readVec3(value));
    }

    std::int32_t vehicleGetNumWheels(MonoObject* self)
    {
        Vehicle* vehicle = componentAs<Vehicle>(self);
        // Counts the component's wheels and needs no live vehicle. The count can therefore be
        // above 0 while the wheel handlers below still do nothing, because wheelVehicle also asks
        // for the Bullet vehicle.
        return vehicle ? std::int32_t(vehicle->getWheels().size()) : 0;
    }

    float vehicleGetSpeedKmh(MonoObject* self)
    {
        Vehicle* vehicle = componentAs<Vehicle>(self);
        // Bullet's speed is signed: 10 m/s forwards reads as 36, and the same speed backwards as
        // -36.
        return vehicle && vehicle->getVehicle() ? vehicle->getVehicle()->getCurrentSpeedKmHour() : 0.0f;
    }

    // Degrees from the wheel's steering in radians.
    float vehicleGetSteering(MonoObject* self, std::int32_t wheel)
    {
        btRaycastVehicle* vehicle = wheelVehicle(self, wheel);
        // An invalid wheel also reads as 0, the same as a wheel pointing straight ahead.
        return vehicle ? vehicle->getSteeringValue(wheel) * degreesPerRadian : 0.0f;
    }

    void vehicleSetSteering(MonoObject* self, float degrees, std::int32_t wheel)
    {
        // Bullet takes the value first and the wheel second, as in the two handlers below; 30
        // degrees becomes about 0.5236 radians.
        if (btRaycastVehicle* vehicle = wheelVehicle(self, wheel))
            vehicle->setSteeringValue(degrees * radiansPerDegree, wheel);
    }

    void vehicleSetBrake(MonoObject* self, float brake, std::int32_t wheel)
    {
        if (btRaycastVehicle* vehicle = wheelVehicle(self, wheel))
            vehicle->setBrake(brake, wheel);
    }

    void vehicleApplyEngineForce(MonoObject* self, float force, std::int32_t wheel)
    {
        if (btRaycastVehicle* vehicle = wheelVehicle(self, wheel))
            vehicle->applyEngineForce(force, wheel);
    }
}
