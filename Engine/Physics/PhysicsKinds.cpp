// Scene-file conversions of the rigid body, the colliders, the joints and the vehicle.

#include "Physics/PhysicsRuntime.h"

#include "Core/CreatableComponents.h"
#include "Physics/BoxCollider.h"
#include "Physics/CapsuleCollider.h"
#include "Physics/Joint.h"
#include "Physics/MeshCollider.h"
#include "Physics/RigidBody.h"
#include "Physics/SphereCollider.h"
#include "Physics/TerrainCollider.h"
#include "Physics/Vehicle.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SPhysics.h"

namespace GX
{
    namespace
    {
        using AfterAttach = std::function<void()>;

        // The fields every joint record shares.
        void saveJoint(const Joint& c, SJoint& r)
        {
            // Takes the base types, so each joint kind below can pass its own component and record
            // and then add its own fields.
            r.connectedObjectName = c.getConnectedObjectName();
            r.anchor = c.getAnchor();
            r.connectedAnchor = c.getConnectedAnchor();
        }

        // Restores the two anchors but not the connected object's name. Each joint loader sets
        // that name itself, so a new joint kind has to do so too or the link is lost on load.
        void loadJoint(const SJoint& r, Joint& c)
        {
            c.setAnchor(r.anchor.getValue());
            c.setConnectedAnchor(r.connectedAnchor.getValue());
        }

        // C cannot be deduced from the argument, so every call names the component type
        // explicitly. It has to be the same type that was given to define, since the clone
        // function is made for it.
        template <typename C>
        void add(ComponentKind kind)
        {
            // The clone function is set before the kind is moved into the registry; after the move
            // the local must not be used.
            kind.clone = ComponentKinds::cloneByOnClone<C>();
            ComponentKinds::add(std::move(kind));
        }
    }

    // Each kind is described by its name, an order value, the SGameObject list that holds its
    // records, a function that saves a component into a record and one that loads it back. The two
    // functions have to mirror each other: a field added to only one of them does not survive a
    // save and load. The second half of the function registers the factories by which components
    // are created from a name.
    void registerPhysicsKinds()
    {
        add<BoxCollider>(ComponentKinds::define<BoxCollider, SBoxCollider>(
            "BoxCollider", ComponentKinds::BoxColliderOrder, &SGameObject::boxColliders,
            [](BoxCollider& c, SBoxCollider& r) {
                // Saving only reads the component and fills the record; the record is then the
                // sole source for the loader below.
                r.size = c.getSize();
                r.offsetPosition = c.getOffsetPosition();
                r.offsetRotation = c.getOffsetRotation();
                r.isTrigger = c.getIsTrigger();
            },
            [](const SBoxCollider& r, BoxCollider& c, const ComponentLoadContext&) {
                // Vectors and rotations are unwrapped with getValue, while plain numbers and flags
                // are passed as they are. The other loaders follow the same pattern.
                c.setSize(r.size.getValue());
                c.setOffsetPosition(r.offsetPosition.getValue());
                c.setOffsetRotation(r.offsetRotation.getValue());
                c.setIsTrigger(r.isTrigger);
                // An empty function: this loader leaves nothing to be done once the component is
                // attached. All loaders here return the same.
                return AfterAttach();
            }));

        add<CapsuleCollider>(ComponentKinds::define<CapsuleCollider, SCapsuleCollider>(
            "CapsuleCollider", ComponentKinds::CapsuleColliderOrder, &SGameObject::capsuleColliders,
            [](CapsuleCollider& c, SCapsuleCollider& r) {
                // Radius and height describe the capsule itself; the offsets place it relative to
                // the object.
                r.radius = c.getRadius();
                r.height = c.getHeight();
                r.offsetPosition = c.getOffsetPosition();
                r.offsetRotation = c.getOffsetRotation();
                r.isTrigger = c.getIsTrigger();
            },
            [](const SCapsuleCollider& r, CapsuleCollider& c, const ComponentLoadContext&) {
                // The same five settings as in the save function above, so a capsule comes back
                // with the size, placement and trigger flag it had.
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
                // There is no offset rotation to save, since turning a sphere about its centre
                // does not change it.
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
                // Only the choice of hull or triangle mesh is stored, not the geometry, which is
                // read again from the renderer's mesh.
                r.convex = c.getConvex();
                r.isTrigger = c.getIsTrigger();
            },
            [](const SMeshCollider& r, MeshCollider& c, const ComponentLoadContext&) {
                // Has to come before rebuildShape: the setter only stores the flag, and
                // rebuildShape reads it to choose between the two shapes.
                c.setConvex(r.convex);
                c.rebuildShape();
                c.setIsTrigger(r.isTrigger);
                return AfterAttach();
            }));

        // The trigger flag is the only setting in this record; no terrain data or offset is saved
        // with the collider.
        add<TerrainCollider>(ComponentKinds::define<TerrainCollider, STerrainCollider>(
            "TerrainCollider", ComponentKinds::TerrainColliderOrder, &SGameObject::terrainColliders,
            [](TerrainCollider& c, STerrainCollider& r) { r.isTrigger = c.getIsTrigger(); },
            [](const STerrainCollider& r, TerrainCollider& c, const ComponentLoadContext&) {
                c.setIsTrigger(r.isTrigger);
                return AfterAttach();
            }));

        add<Vehicle>(ComponentKinds::define<Vehicle, SVehicle>(
            "Vehicle", ComponentKinds::VehicleOrder, &SGameObject::vehicles,
            [](Vehicle& c, SVehicle& r) {
                // Writes one record per wheel in list order, so a wheel keeps its index after
                // loading.
                for (const Vehicle::WheelInfo& wheel : c.getWheels())
                {
                    SWheelInfo saved;
                    saved.connectedObjectName = wheel.connectedObjectName;
                    saved.radius = wheel.radius;
                    saved.width = wheel.width;
                    saved.suspensionStiffness = wheel.suspensionStiffness;
                    saved.suspensionDamping = wheel.suspensionDamping;
                    saved.suspensionCompression = wheel.suspensionCompression;
                    saved.suspensionRestLength = wheel.suspensionRestLength;
                    saved.friction = wheel.friction;
                    saved.rollInfluence = wheel.rollInfluence;
                    saved.direction = wheel.direction;
                    saved.axle = wheel.axle;
                    saved.connectionPoint = wheel.connectionPoint;
                    saved.isFrontWheel = wheel.isFrontWheel;
                    // The record is a local of this iteration, so it can be moved into the list
                    // instead of copied.
                    r.wheels.push_back(std::move(saved));
                }
                // Packs the three axis settings into one vector as right, up, forward. Right 0, up
                // 1 and forward 2 are stored as (0, 1, 2), and the loader has to unpack them in
                // the same order.
                r.axis = glm::vec3(c.getRightAxis(), c.getUpAxis(), c.getForwardAxis());
                r.invertForward = c.getInvertForward();
            },
            [](const SVehicle& r, Vehicle& c, const ComponentLoadContext&) {
                // Wheels are appended and the list is not cleared first, so the loader expects a
                // vehicle that has no wheels yet.
                for (const SWheelInfo& saved : r.wheels)
                {
                    Vehicle::WheelInfo wheel;
                    wheel.connectedObjectName = saved.connectedObjectName;
                    wheel.radius = saved.radius;
                    wheel.width = saved.width;
                    wheel.suspensionStiffness = saved.suspensionStiffness;
                    wheel.suspensionDamping = saved.suspensionDamping;
                    wheel.suspensionCompression = saved.suspensionCompression;
                    wheel.suspensionRestLength = saved.suspensionRestLength;
                    wheel.friction = saved.friction;
                    wheel.rollInfluence = saved.rollInfluence;
                    // The three vectors of a wheel need getValue, unlike its numbers, name and
                    // flag.
                    wheel.direction = saved.direction.getValue();
                    wheel.axle = saved.axle.getValue();
                    wheel.connectionPoint = saved.connectionPoint.getValue();
                    wheel.isFrontWheel = saved.isFrontWheel;
                    c.getWheels().push_back(wheel);
                }
                // Unwrapped once, then split by the packing used when saving: x is right, y is up,
                // z is forward.
                const glm::vec3 axis = r.axis.getValue();
                c.setRightAxis(axis.x);
                c.setUpAxis(axis.y);
                c.setForwardAxis(axis.z);
                c.setInvertForward(r.invertForward);
                return AfterAttach();
            }));

        // The kind is named "Rigidbody", with a small b, unlike the C++ class. The factory list
        // below uses the same spelling, and so does the argument type of the trigger events in
        // PhysicsManager.
        add<RigidBody>(ComponentKinds::define<RigidBody, SRigidBody>(
            "Rigidbody", ComponentKinds::RigidBodyOrder, &SGameObject::rigidBodies,
            [](RigidBody& c, SRigidBody& r) {
                r.mass = c.getMass();
                // Position and rotation are frozen per axis, so six separate flags are kept and
                // any combination survives a save.
                r.freezePositionX = c.getFreezePositionX();
                r.freezePositionY = c.getFreezePositionY();
                r.freezePositionZ = c.getFreezePositionZ();
                r.freezeRotationX = c.getFreezeRotationX();
                r.freezeRotationY = c.getFreezeRotationY();
                r.freezeRotationZ = c.getFreezeRotationZ();
                r.isKinematic = c.getIsKinematic();
                r.isStatic = c.getIsStatic();
                // The body's own gravity is saved along with the flag that selects it, so the
                // vector is kept even while the flag is off.
                r.useOwnGravity = c.getUseOwnGravity();
                r.gravity = c.getGravity();
                r.friction = c.getFriction();
                r.bounciness = c.getBounciness();
                r.linearDamping = c.getLinearDamping();
                r.angularDamping = c.getAngularDamping();
            },
            [](const SRigidBody& r, RigidBody& c, const ComponentLoadContext&) {
                // Fills in all settings before returning; the loader itself neither creates a
                // Bullet body nor touches the physics world.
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
                // The only vector among the body's settings, hence the only getValue here.
                c.setGravity(r.gravity.getValue());
                c.setFriction(r.friction);
                c.setBounciness(r.bounciness);
                c.setLinearDamping(r.linearDamping);
                c.setAngularDamping(r.angularDamping);
                return AfterAttach();
            }));
    
        // Joint settings apply before attaching: with no object they only store.
        add<FixedJoint>(ComponentKinds::define<FixedJoint, SFixedJoint>(
            "FixedJoint", ComponentKinds::FixedJointOrder, &SGameObject::fixedJoints,
            [](FixedJoint& c, SFixedJoint& r) {
                // Name and anchors come from the shared helper; only the collision flag is
                // specific to this joint.
                saveJoint(c, r);
                r.linkedBodiesCollision = c.getLinkedBodiesCollision();
            },
            [](const SFixedJoint& r, FixedJoint& c, const ComponentLoadContext&) {
                loadJoint(r, c);
                c.setLinkedBodiesCollision(r.linkedBodiesCollision);
                // loadJoint leaves the name out, so it is set here, after the anchors and the
                // collision flag are in place.
                c.setConnectedObjectName(r.connectedObjectName);
                return AfterAttach();
            }));

        add<FreeJoint>(ComponentKinds::define<FreeJoint, SFreeJoint>(
            "FreeJoint", ComponentKinds::FreeJointOrder, &SGameObject::freeJoints,
            [](FreeJoint& c, SFreeJoint& r) {
                saveJoint(c, r);
                // Lower and upper limits are two separate vectors here, unlike the hinge, whose
                // limits are two numbers.
                r.limitMin = c.getLimitMin();
                r.limitMax = c.getLimitMax();
                r.linkedBodiesCollision = c.getLinkedBodiesCollision();
            },
            [](const SFreeJoint& r, FreeJoint& c, const ComponentLoadContext&) {
                loadJoint(r, c);
                // Here the name is set before the limits, which works because nothing is connected
                // until the joint is attached.
                c.setConnectedObjectName(r.connectedObjectName);
                c.setLimitMin(r.limitMin.getValue());
                c.setLimitMax(r.limitMax.getValue());
                c.setLinkedBodiesCollision(r.linkedBodiesCollision);
                return AfterAttach();
            }));

        add<HingeJoint>(ComponentKinds::define<HingeJoint, SHingeJoint>(
            "HingeJoint", ComponentKinds::HingeJointOrder, &SGameObject::hingeJoints,
            [](HingeJoint& c, SHingeJoint& r) {
                saveJoint(c, r);
                r.axis = c.getAxis();
                // The component holds both limits in one vec2, x the lower and y the upper, while
                // the record has two numbers. Limits of (-0.5, 1.2) are saved as limitMin -0.5 and
                // limitMax 1.2.
                r.limitMin = c.getLimits().x;
                r.limitMax = c.getLimits().y;
                r.linkedBodiesCollision = c.getLinkedBodiesCollision();
            },
            [](const SHingeJoint& r, HingeJoint& c, const ComponentLoadContext&) {
                loadJoint(r, c);
                c.setConnectedObjectName(r.connectedObjectName);
                c.setAxis(r.axis.getValue());
                // Joins the two numbers again in the order in which they were split: lower limit
                // first, then upper.
                c.setLimits(glm::vec2(r.limitMin, r.limitMax));
                c.setLinkedBodiesCollision(r.linkedBodiesCollision);
                return AfterAttach();
            }));

        add<ConeTwistJoint>(ComponentKinds::define<ConeTwistJoint, SConeTwistJoint>(
            "ConeTwistJoint", ComponentKinds::ConeTwistJointOrder, &SGameObject::coneTwistJoints,
            [](ConeTwistJoint& c, SConeTwistJoint& r) {
                saveJoint(c, r);
                // The cone's limits are one vector in both the component and the record, so they
                // need no splitting.
                r.limits = c.getLimits();
                r.linkedBodiesCollision = c.getLinkedBodiesCollision();
            },
            [](const SConeTwistJoint& r, ConeTwistJoint& c, const ComponentLoadContext&) {
                loadJoint(r, c);
                c.setLimits(r.limits.getValue());
                c.setLinkedBodiesCollision(r.linkedBodiesCollision);
                // Set last, as for the fixed joint, when anchors, limits and the collision flag
                // are already stored.
                c.setConnectedObjectName(r.connectedObjectName);
                return AfterAttach();
            }));

        // What scripts may add: colliders of the three shapes any number of times, the rest once.
        CreatableComponents::add({"BoxCollider", false, [] { return new BoxCollider(); }});
        // Each factory captures nothing and returns a new component as a raw pointer on every
        // call, so the caller has to take ownership.
        CreatableComponents::add({"CapsuleCollider", false, [] { return new CapsuleCollider(); }});
        CreatableComponents::add({"SphereCollider", false, [] { return new SphereCollider(); }});
        // A mesh collider made this way has no shape yet; onAttach builds it from the renderer's
        // mesh.
        CreatableComponents::add({"MeshCollider", true, [] { return new MeshCollider(); }});
        CreatableComponents::add({"TerrainCollider", true, [] { return new TerrainCollider(); }});
        CreatableComponents::add({"ConeTwistJoint", true, [] { return new ConeTwistJoint(); }});
        CreatableComponents::add({"FixedJoint", true, [] { return new FixedJoint(); }});
        CreatableComponents::add({"FreeJoint", true, [] { return new FreeJoint(); }});
        CreatableComponents::add({"HingeJoint", true, [] { return new HingeJoint(); }});
        // The name here has to stay the same as that of the kind registered above.
        CreatableComponents::add({"Rigidbody", true, [] { return new RigidBody(); }});
        CreatableComponents::add({"Vehicle", true, [] { return new Vehicle(); }});
    }
}
