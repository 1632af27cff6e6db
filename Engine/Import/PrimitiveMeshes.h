#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace GX
{
    class Component;
    class GameObject;
    class Mesh;

    // The built-in primitives ("Primitives/Cube.fbx", ...) baked into one mesh
    // of a standard size centred on the origin, cached under library folder +
    // "Primitives/UnitScaleV1/" + MD5(name + "_unit_scale_v1") + ".mesh".
    // Main thread only.

    // The cache name relative to the library folder.
    std::string primitiveCacheName(const std::string& name);
    // (10, 0, 10) for "Plane", (1, 2, 1) for "Cylinder", "Capsule" and "Cone",
    // else (1, 1, 1); by the file name without folders and extension.
    glm::vec3 getPrimitiveTargetSize(const std::string& name);
    // The normalising scale for bounds of `size`: per axis, or uniform for
    // "Teapot" and "Torus".
    glm::vec3 getPrimitiveScale(const std::string& name, const glm::vec3& size);
    // The mesh renderers that show a mesh among root's descendants, breadth first.
    std::vector<Component*> collectMeshRenderers(GameObject* root);
    // The unit-size mesh of a primitive model; null when it cannot be made.
    Mesh* loadPrimitiveMesh(std::string location, std::string name);
}
