#pragma once

#include "Physics/Collider.h"

class btTriangleMesh;

namespace GX
{
    // The shape of the object's "MeshRenderer" mesh ("MeshCollider"): a
    // convex hull of its vertices, or a triangle mesh over every sub-mesh.
    class MeshCollider : public Collider
    {
    public:
        MeshCollider();
        ~MeshCollider() override;

        std::string getComponentType() const override { return "MeshCollider"; }
        void onAttach() override;
        void onSceneLoaded() override;
        Component* onClone() override;

        bool getConvex() const { return convex; }
        // Stored only; rebuildShape applies it.
        void setConvex(bool value) { convex = value; }
        // Builds the shape from the renderer's mesh (none without one), then
        // rebuilds the object's rigid body.
        void rebuildShape();

        btTriangleMesh* getTriangleMesh() const { return triangleMesh; }

    private:
        void deleteMesh();

        bool convex = false;
        btTriangleMesh* triangleMesh = nullptr;
    };
}
