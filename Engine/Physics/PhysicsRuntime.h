#pragma once

namespace GX
{
    // The scene-file kinds "Rigidbody", "BoxCollider", "CapsuleCollider",
    // "SphereCollider", "MeshCollider" and "TerrainCollider".
    void registerPhysicsKinds();

    // Registers the physics kinds and installs the layer-collision service
    // behind the core's physics seam. Once per process; later calls do nothing.
    void installPhysics();
}
