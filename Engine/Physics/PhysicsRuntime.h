#pragma once

#include <memory>

namespace GX
{
    class RuntimeServices;

    // The scene-file kinds "Rigidbody", "BoxCollider", "CapsuleCollider",
    // "SphereCollider", "MeshCollider" and "TerrainCollider".
    void registerPhysicsKinds();

    // The runtime services with the physics hooks in front of `next`: the
    // world starts, steps (while a scene is open) and shuts down with the
    // window; every other hook goes to `next`.
    std::unique_ptr<RuntimeServices> makePhysicsRuntimeServices(RuntimeServices& next);

    // Registers the physics kinds, installs the layer-collision service and
    // puts the physics hooks in front of the installed runtime services.
    // Once per process; later calls do nothing.
    void installPhysics();
}
