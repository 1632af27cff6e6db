/*
 * Turns the mesh of the object's renderer into a Bullet collision shape, either a convex hull or a
 * triangle mesh with a bounding volume tree. Attaching and scene loading both lead to
 * rebuildShape, which frees the old shape, builds a new one if there is a mesh, and then reports
 * the change. The triangle mesh has to outlive the shape that reads it, so both are freed through
 * deleteMesh.
 */
#include "Physics/MeshCollider.h"

#include <btBulletCollisionCommon.h>

#include "Assets/Mesh.h"
#include "Core/GameObject.h"
#include "Physics/PhysicsConversions.h"
#include "Renderer/MeshRenderer.h"

namespace GX
{
    MeshCollider::MeshCollider() { initManagedObject("MeshCollider"); }

    MeshCollider::~MeshCollider() { deleteMesh(); }

    void MeshCollider::deleteMesh()
    {
        // The shape reads the triangle mesh: it goes first.
        deleteShape();
        delete triangleMesh;
        triangleMesh = nullptr;
    }

    void MeshCollider::onAttach()
    {
        attached = true;
        rebuildShape();
    }

    void MeshCollider::onSceneLoaded() { rebuildShape(); }

    void MeshCollider::rebuildShape()
    {
        deleteMesh();
        auto* renderer = gameObject ? dynamic_cast<MeshRenderer*>(gameObject->getComponent("MeshRenderer")) : nullptr;
        Mesh* mesh = renderer ? renderer->getMesh() : nullptr;
        if (mesh && convex)
        {
            auto* hull = new btConvexHullShape();
            for (const SubMesh* subMesh : mesh->subMeshes)
                for (const MeshVertex& vertex : subMesh->vertices)
                    hull->addPoint(toBullet(vertex.position), false);
            // The points were added with false, which skips the bounds update per point, so the
            // bounds are computed once here.
            hull->recalcLocalAabb();
            shape = hull;
        }
        else if (mesh)
        {
            triangleMesh = new btTriangleMesh(true, true);
            for (const SubMesh* subMesh : mesh->subMeshes)
            {
                const auto& vertices = subMesh->vertices;
                const auto& indices = subMesh->indices;
                // Steps through whole triples only: with 7 indices it takes 0-2 and 3-5 and drops
                // the last one.
                for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
                {
                    // Indices beyond the vertex list are skipped, not read.
                    if (indices[i] >= vertices.size() || indices[i + 1] >= vertices.size() ||
                        indices[i + 2] >= vertices.size())
                        continue;
                    triangleMesh->addTriangle(toBullet(vertices[indices[i]].position),
                                              toBullet(vertices[indices[i + 1]].position),
                                              toBullet(vertices[indices[i + 2]].position), false);
                }
            }
            // If no triangle got through, no shape is made; the empty triangle mesh stays until
            // the next deleteMesh.
            if (triangleMesh->getNumTriangles() > 0)
            {
                // The shape keeps this pointer and does not copy the triangles.
                auto* bvh = new btBvhTriangleMeshShape(triangleMesh, true, true);
                bvh->recalcLocalAabb();
                shape = bvh;
            }
        }
        // Also without a shape: the body lets go of the old one.
        onStateChanged();
    }

    Component* MeshCollider::onClone()
    {
        auto* copy = new MeshCollider();
        copyPlacementTo(*copy);
        copy->convex = convex;
        return copy;
    }
}
