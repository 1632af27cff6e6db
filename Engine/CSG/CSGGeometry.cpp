/*
 * Draws the built triangles of a CSG model and mirrors them into one static physics body. Sub-mesh
 * vertices are already in world space, so the draw matrices and the body's transform are all
 * identity. The vertex and index lists of a sub-mesh feed both its static buffers and the Bullet
 * triangle mesh, so they must be filled before createBuffers and createCollision run. Clearing
 * deletes the sub-meshes, then the body with the Bullet objects it refers to, and ends a renderer
 * frame.
 */
#include "CSG/CSGGeometry.h"

#include <btBulletDynamicsCommon.h>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "Renderer/DrawSubmission.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/Light.h"
#include "Renderer/Lightmaps.h"
#include "Renderer/PassUniforms.h"
#include "Renderer/Renderer.h"

namespace GX
{
    // ---- Sub-mesh

    CSGGeometry::SubMesh::SubMesh() { Renderer::addRenderable(this); }

    CSGGeometry::SubMesh::~SubMesh()
    {
        DrawSubmission::destroyStaticBuffers(vertexBuffer, indexBuffer);
        vertices.clear();
        indices.clear();
        brushHashes.clear();
        bounds.setNull();
        layer = 0;
        unloadLightmap();
    }

    // A material that is null, not loaded or without a shader counts as opaque. Otherwise one
    // alpha-blended variant among the passes is enough; a pass with no variant for the material's
    // defines has no say.
    bool CSGGeometry::SubMesh::isTransparent()
    {
        if (!material || !material->loaded || !material->getShader())
            return false;
        for (Shader::Pass* pass : material->getShader()->passes)
        {
            Shader::PassProgram* variant = DrawSubmission::findVariant(pass, material->definesString);
            if (variant && variant->blend == Shader::BlendMode::Alpha)
                return true;
        }
        return false;
    }

    bool CSGGeometry::SubMesh::checkLayerMask(const std::bitset<32>& mask)
    {
        // The range test comes first because bitset::test throws for a position past the end.
        // Layer 5 tests bit 5; layers -1 and 32 match no mask.
        return layer >= 0 && layer < 32 && mask.test(std::size_t(layer));
    }

    // brushHashes runs parallel to vertices, so a vertex index finds the hash of the brush's
    // object. Past the end the result is false and id keeps its old value. The unsigned hash is
    // handed over as signed, so a large one comes out negative.
    bool CSGGeometry::SubMesh::getOwnerId(std::uint32_t vertex, std::int64_t& id)
    {
        if (vertex >= brushHashes.size())
            return false;
        id = std::int64_t(brushHashes[vertex]);
        return true;
    }

    void CSGGeometry::SubMesh::createBuffers()
    {
        DrawSubmission::createStaticBuffers(vertices, indices, vertexBuffer, indexBuffer);
        Renderer::addRenderable(this);
    }

    void CSGGeometry::SubMesh::unloadLightmap() { releaseLightmap(lightmap); }

    void CSGGeometry::SubMesh::loadLightmap()
    {
        unloadLightmap();
        lightmap = loadSceneLightmap(name);
    }

    void CSGGeometry::SubMesh::onRender(RenderCamera* camera, int view, std::uint64_t state,
                                        gfx::ProgramHandle program, RenderPath renderPath,
                                        std::function<void()> callback)
    {
        // A sub-mesh without triangles gets no buffers, so it leaves before any variant is looked
        // up.
        if (!gfx::isValid(vertexBuffer) || !gfx::isValid(indexBuffer))
            return;
        const bool overriding = gfx::isValid(program);
        std::vector<Shader::PassProgram*> variants;
        if (!DrawSubmission::variantsFor(material, overriding, renderPath, variants))
            return;
        const glm::mat4 identity(1.0f);
        const glm::mat3 normalMatrix(identity);
        // While lightmapUVsPending is set the vertices were rebuilt without an unwrap, and a
        // lightmap sampled through them would land on the wrong texels; the draw then passes an
        // invalid handle instead.
        const bool useLightmap =
            lightmap && gfx::isValid(lightmap->handle) && !(geometry && geometry->lightmapUVsPending);

        DrawSubmission::forEachPassDraw(
            variants, overriding, false,
            [&] {
                if (!overriding && !Renderer::lights.empty())
                    if (Light* mainLight = ForwardPasses::getMainLight())
                        mainLight->setUniforms();
            },
            [&](Shader::PassProgram* variant) {
                const std::uint64_t drawState = DrawSubmission::passState(variant, state, program);
                gfx::setTransform(&identity[0][0]);
                PassUniforms::set(BuiltinUniform::InvModel, identity);
                const gfx::UniformHandle normalUniform = Renderer::uniform(BuiltinUniform::NormalMatrix);
                if (gfx::isValid(normalUniform))
                    gfx::setUniform(normalUniform, &normalMatrix[0][0]);
                gfx::setVertexBuffer(0, vertexBuffer);
                gfx::setIndexBuffer(indexBuffer);
                gfx::setState(drawState);

                if (overriding)
                    DrawSubmission::bindOverrideAlbedo(material, variant);
                else if (variant && material)
                    material->submitUniforms(variant, camera);
                PassUniforms::set(BuiltinUniform::Skinned, glm::vec4(0.0f));

                DrawSubmission::submit(view, useLightmap ? lightmap->handle : gfx::TextureHandle{}, callback,
                                       overriding, program, variant);
            });
    }

    // ---- Geometry

    CSGGeometry::~CSGGeometry()
    {
        // The order of these two is free: btTriangleMesh keeps its own copies of the corners, so
        // the body does not read the sub-mesh lists.
        deleteSubMeshes();
        destroyCollision();
    }

    void CSGGeometry::deleteSubMeshes()
    {
        for (SubMesh* subMesh : subMeshes)
            delete subMesh;
        subMeshes.clear();
    }

    void CSGGeometry::clear()
    {
        deleteSubMeshes();
        destroyCollision();
        Renderer::endFrame();
    }

    // Tears down from user to used: the body leaves the world, then goes before its motion state
    // and shape, and the shape before the mesh it reads. Pointers are nulled on the way, so a
    // second call deletes nothing twice.
    void CSGGeometry::destroyCollision()
    {
        if (collisionBody)
        {
            if (PhysicsManager::world && collisionBody->isInWorld())
                PhysicsManager::world->removeRigidBody(collisionBody);
            delete collisionBody;
            collisionBody = nullptr;
        }
        delete motionState;
        motionState = nullptr;
        delete collisionShape;
        collisionShape = nullptr;
        delete collisionMesh;
        collisionMesh = nullptr;
        PhysicsManager::removeBodyUser(this);
    }

    void CSGGeometry::createCollision()
    {
        // The old body goes before the runtime test, so a call outside runtime mode leaves the
        // geometry with no collision at all.
        destroyCollision();
        if (!Engine::getSingleton()->isRuntime)
            return;

        collisionMesh = new btTriangleMesh(true, true);
        for (SubMesh* subMesh : subMeshes)
        {
            const std::vector<MeshVertex>& v = subMesh->vertices;
            const std::vector<std::uint32_t>& ix = subMesh->indices;
            // An incomplete triple at the end is ignored: with 7 indices the loop takes the
            // triangles at 0 and 3 and stops at 6.
            for (std::size_t i = 0; i + 2 < ix.size(); i += 3)
            {
                if (ix[i] >= v.size() || ix[i + 1] >= v.size() || ix[i + 2] >= v.size())
                    continue;
                const glm::vec3& a = v[ix[i]].position;
                const glm::vec3& b = v[ix[i + 1]].position;
                const glm::vec3& c = v[ix[i + 2]].position;
                // The last argument turns off Bullet's search for duplicate vertices, which would
                // scan the stored vertices for each corner added.
                collisionMesh->addTriangle(btVector3(a.x, a.y, a.z), btVector3(b.x, b.y, b.z),
                                           btVector3(c.x, c.y, c.z), false);
            }
        }
        // Without triangles collisionShape stays null, and the body made below is kept out of the
        // world.
        if (collisionMesh->getNumTriangles() > 0)
        {
            collisionShape = new btBvhTriangleMeshShape(collisionMesh, true, true);
            collisionShape->recalcLocalAabb();
        }

        btTransform identity;
        identity.setIdentity();
        motionState = new btDefaultMotionState(identity, btTransform::getIdentity());
        // In Bullet a mass of zero makes the body static, so it needs no inertia.
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, motionState, collisionShape, btVector3(0, 0, 0));
        collisionBody = new btRigidBody(info);
        collisionBody->setActivationState(DISABLE_DEACTIVATION);
        collisionBody->setMassProps(0.0f, btVector3(0, 0, 0));
        collisionBody->setDamping(0.0f, 0.0f);
        collisionBody->updateInertiaTensor();
        collisionBody->setLinearVelocity(btVector3(0, 0, 0));
        collisionBody->setAngularVelocity(btVector3(0, 0, 0));
        // A body without a shape has nothing to collide with and the world
        // cannot place it: it stays out of the world.
        if (PhysicsManager::world && collisionShape)
        {
            PhysicsManager::world->addRigidBody(collisionBody);
            PhysicsManager::addBodyUser(this);
        }
        collisionBody->setFriction(0.85f);
        collisionBody->setRestitution(0.25f);
    }
}
