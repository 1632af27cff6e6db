/*
 * Merges the submeshes of batching-static objects into world-space batches, draws them, and keeps
 * them in a cache file. A batch list comes either from rebuild(), which walks the scene, or from
 * load(), which reads records written by save(); both clear the old list first and create the
 * buffers only once the list is filled. createBuffers() also registers a batch with the Renderer,
 * and onRender() then draws it with an identity model matrix. One singleton holds the list, and
 * StaticBatchingSceneService forwards scene requests to it. lightmapsStale ties the two halves
 * together: rebuild() and load() set it, and onRender() ignores lightmaps while it is true.
 */
#include "Renderer/StaticBatching.h"

#include <cfloat>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

#include <atlas/Atlas.h>
#include <glm/gtc/quaternion.hpp>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Renderer/DrawSubmission.h"
#include "Renderer/Light.h"
#include "Renderer/Lightmaps.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererAssets.h"
#include "Renderer/StaticBatchRecords.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/Scene.h"
#include "Serialization/SceneServices.h"
#include "Serialization/Serializer.h"

namespace GX
{
    namespace
    {
        // Like the two setters below, does nothing when the Renderer gives no valid handle for the
        // uniform, so callers need no check of their own.
        void setVec4(BuiltinUniform id, const glm::vec4& value)
        {
            const gfx::UniformHandle handle = Renderer::uniform(id);
            if (gfx::isValid(handle))
                gfx::setUniform(handle, &value[0]);
        }

        void setMat4(BuiltinUniform id, const glm::mat4& value)
        {
            const gfx::UniformHandle handle = Renderer::uniform(id);
            if (gfx::isValid(handle))
                gfx::setUniform(handle, &value[0][0]);
        }

        void setMat3(BuiltinUniform id, const glm::mat3& value)
        {
            const gfx::UniformHandle handle = Renderer::uniform(id);
            if (gfx::isValid(handle))
                gfx::setUniform(handle, &value[0][0]);
        }

        std::string errorText(const std::exception& e)
        {
            // Falls back to fixed text for a null or empty what(), so a log line never ends right
            // after its prefix.
            const char* text = e.what();
            return text && *text ? std::string(text) : std::string("Unknown exception");
        }
    }

    // ---- Scene service

    bool StaticBatchingSceneService::batchesNeedRebuild() { return BatchedGeometry::getSingleton().needsRebuild(); }

    // Rebuilds with lightmap unwrapping. A std::exception, such as the one thrown for a refused
    // atlas, ends here as a log line, so the caller is not told of the failure.
    void StaticBatchingSceneService::rebuildBatches()
    {
        try
        {
            BatchedGeometry::getSingleton().rebuild(true);
        }
        catch (const std::exception& e)
        {
            Debug::logError("Error building static batches: " + errorText(e));
        }
    }

    bool StaticBatchingSceneService::hasBatches() { return !BatchedGeometry::getSingleton().batches.empty(); }

    // Does nothing when there are no batches. A failed write leaves here as std::invalid_argument,
    // since it is not caught as in rebuildBatches().
    void StaticBatchingSceneService::saveBatches(const std::string& libraryFolder, const std::string& cachePath)
    {
        BatchedGeometry::getSingleton().save(libraryFolder, cachePath);
    }

    // The current batches are dropped before reading, so a false result leaves the list empty.
    bool StaticBatchingSceneService::loadBatches(const std::string& libraryFolder, const std::string& cachePath)
    {
        return BatchedGeometry::getSingleton().load(libraryFolder, cachePath);
    }

    void StaticBatchingSceneService::clearBatches() { BatchedGeometry::getSingleton().clear(); }

    // ---- Records

    void SBatchedGeometry::save(const std::string& folder, const std::string& fileName)
    {
        std::string error;
        // The path is a plain concatenation, so folder has to end with its own separator. An empty
        // serializer message is replaced, so the exception always carries the write-failure text
        // at least.
        if (!BinarySerializer::saveFile(folder + fileName, *this, dataType, &error))
            throw std::invalid_argument(error.empty() ? std::string(Serializer::writeFailed) : error);
    }

    bool SBatchedGeometry::load(const std::string& folder, const std::string& fileName)
    {
        batches.clear();
        try
        {
            // A folder that exists on disk is used directly; otherwise the same string is the key
            // of an opened archive. A missing archive or entry counts as a missing file and
            // returns quietly.
            if (IO::isDirectory(folder))
            {
                if (!IO::fileExists(folder + fileName))
                    return false;
            }
            else
            {
                zip_t* archive = Engine::getSingleton()->getArchive(folder);
                if (!archive || !zipFileExists(archive, fileName))
                    return false;
            }
            std::optional<std::vector<unsigned char>> bytes = IO::readDataFile(folder, fileName);
            // The file was found above, so failing to read it is an error; throwing sends it
            // through the same logging path as damaged data.
            if (!bytes)
                throw std::invalid_argument(Serializer::readFailed);
            BinarySerializer::fromBytes(*bytes, *this, dataType);
        }
        catch (const std::exception& e)
        {
            // Deserializing may stop halfway, so batches already read are dropped and the caller
            // never sees a partial record.
            batches.clear();
            Debug::log("Error loading batched geometry: " + errorText(e), Debug::Error, true);
            return false;
        }
        return true;
    }

    // ---- Batch

    BatchedGeometry::Batch::Batch(BatchedGeometry* owner_) : owner(owner_)
    {
        renderQueue = RenderQueue::Ordinary;
    }

    // Also runs for batches that never reached createBuffers(), as when rebuild() throws while
    // unwrapping and a later clear() deletes what was collected.
    BatchedGeometry::Batch::~Batch()
    {
        DrawSubmission::destroyStaticBuffers(vertexBuffer, indexBuffer);
        unloadLightmap();
        bounds = AxisAlignedBox();
        Renderer::removeRenderable(this);
    }

    bool BatchedGeometry::Batch::checkLayerMask(const std::bitset<32>& mask)
    {
        // The range test must come first: std::bitset::test throws for positions of 32 and above,
        // and a layer of -1 would turn into a huge std::size_t.
        return layer >= 0 && layer < 32 && mask.test(std::size_t(layer));
    }

    // Call once vertices and indices are final, because the buffers are built from them here.
    // Registering with the Renderer is what makes the batch take part in drawing.
    void BatchedGeometry::Batch::createBuffers()
    {
        DrawSubmission::createStaticBuffers(vertices, indices, vertexBuffer, indexBuffer);
        Renderer::addRenderable(this);
    }

    void BatchedGeometry::Batch::unloadLightmap() { releaseLightmap(lightmap); }

    void BatchedGeometry::Batch::loadLightmap()
    {
        // Releasing first lets this be called again without holding on to the earlier lightmap; a
        // batch that is not lightmapStatic loads none.
        unloadLightmap();
        if (lightmapStatic)
            lightmap = loadSceneLightmap(lightmapName);
    }

    void BatchedGeometry::Batch::onRender(RenderCamera* camera, int view, std::uint64_t state,
                                          gfx::ProgramHandle program, RenderPath renderPath,
                                          std::function<void()> callback)
    {
        if (!gfx::isValid(vertexBuffer) || !gfx::isValid(indexBuffer))
            return;
        // A valid program replaces the material's own shaders for the whole draw; it also skips
        // the light setup and limits the material input to its albedo.
        const bool overriding = gfx::isValid(program);
        std::vector<Shader::PassProgram*> variants;
        if (!DrawSubmission::variantsFor(material, overriding, renderPath, variants))
            return;

        const bool decals = material && material->hasUniform("ENABLE_MESH_DECALS") &&
                            material->getUniformBool("ENABLE_MESH_DECALS");
        const glm::mat4 identity(1.0f);
        // The owner's stale flag wins even over a valid texture: after a rebuild without
        // unwrapping, the lightmap coordinates have not been laid out for the batch.
        const bool useLightmap = lightmap && gfx::isValid(lightmap->handle) && !(owner && owner->lightmapsStale);

        DrawSubmission::forEachPassDraw(
            variants, overriding, false,
            [&] {
                // Stops at the first directional light whose setUniforms() returns true, so at
                // most one supplies the uniforms; directional lights that return false are passed
                // over.
                if (!overriding)
                    for (Light* light : Renderer::lights)
                        if (light->type == LightType::Directional && light->setUniforms())
                            break;
            },
            [&](Shader::PassProgram* variant) {
                std::uint64_t drawState = DrawSubmission::passState(variant, state, program);
                if (decals)
                {
                    // The depth test is a field of several bits, so the old value is cleared
                    // before LEQUAL is set; OR-ing onto it could give another comparison. Decal
                    // batches pass at equal depth and leave the depth buffer unchanged.
                    drawState &= ~(GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_MASK);
                    drawState |= GFX_STATE_DEPTH_TEST_LEQUAL;
                }
                gfx::setState(drawState);
                gfx::setTransform(&identity[0][0]);
                gfx::setVertexBuffer(0, vertexBuffer);
                gfx::setIndexBuffer(indexBuffer);
                setVec4(BuiltinUniform::DecalBoundaryCount, glm::vec4(0.0f));

                // With a material and a variant the full set of uniforms is submitted. Without an
                // override but with either one missing, neither branch runs and the draw goes on
                // with the built-in uniforms alone.
                if (!overriding && variant && material)
                    material->submitUniforms(variant, camera);
                else if (overriding)
                    DrawSubmission::bindOverrideAlbedo(material, variant);

                // These match the identity transform: normals were rotated into world space when
                // the batch was built, and no bones are applied.
                setMat3(BuiltinUniform::NormalMatrix, glm::mat3(1.0f));
                setVec4(BuiltinUniform::Skinned, glm::vec4(0.0f));
                setMat4(BuiltinUniform::InvModel, identity);

                // An invalid handle tells submit() that this draw has no lightmap.
                DrawSubmission::submit(view, useLightmap ? lightmap->handle : gfx::TextureHandle{}, callback,
                                       overriding, program, variant);
            });
    }

    // ---- Batched geometry

    BatchedGeometry::~BatchedGeometry() { clear(); }

    BatchedGeometry& BatchedGeometry::getSingleton()
    {
        // Never destroyed: batches must not outlive the renderer layer at exit.
        static BatchedGeometry* instance = new BatchedGeometry();
        return *instance;
    }

    void BatchedGeometry::clear()
    {
        // The list is emptied before the first delete, so nothing reached from a destructor can
        // find a deleted batch in it. The batches are owned through these raw pointers.
        std::vector<Batch*> old;
        old.swap(batches);
        for (Batch* batch : old)
            delete batch;
    }

    // Collects all batches first, then unwraps, loads lightmaps and creates buffers in a second
    // loop. With unwrap false, the atlas and lightmap steps are skipped and lightmaps stay off
    // until a later rebuild(true) or load().
    void BatchedGeometry::rebuild(bool unwrap)
    {
        clear();
        // Dropped before the work starts, so a rebuild that throws does not leave the request set.
        rebuildRequested = false;
        const std::vector<GameObject*> objects = Engine::getSingleton()->getGameObjects();
        std::int32_t counter = 0;

        for (GameObject* object : objects)
        {
            // An object takes part only if it is active, marked batching-static, and has an
            // enabled MeshRenderer, a transform and a mesh.
            if (!object || !object->getActive() || !object->getBatchingStatic())
                continue;
            auto* renderer = dynamic_cast<MeshRenderer*>(object->getComponent("MeshRenderer"));
            if (!renderer || !renderer->getEnabled())
                continue;
            Transform* transform = object->getTransform();
            Mesh* mesh = renderer->getMesh();
            if (!transform || !mesh)
                continue;
            const glm::mat4 world = transform->getTransformMatrix();
            const glm::quat rotation = transform->getRotation();
            const bool transparent = renderer->isTransparent();
            const bool castShadows = renderer->getCastShadows();
            const bool lightmapStatic = object->getLightingStatic();
            const std::int32_t layer = object->getLayer();

            for (std::size_t i = 0; i < mesh->subMeshes.size(); ++i)
            {
                SubMesh* subMesh = mesh->subMeshes[i];
                Material* material = renderer->getSharedMaterial(int(i));
                // A skipped submesh still advances i, so the material slots stay in step with the
                // submeshes.
                if (!subMesh || !material || !material->loaded)
                    continue;

                Batch* batch = nullptr;
                for (Batch* candidate : batches)
                {
                    // Everything that is set once per batch and compared here must agree, as one
                    // draw covers all its sources. A batch that has reached maxSources no longer
                    // matches, so the next submesh with the same keys opens another one.
                    if (candidate->material == material && candidate->layer == layer &&
                        candidate->getCastShadows() == castShadows && candidate->lightmapStatic == lightmapStatic &&
                        candidate->hasLightmapUvs == subMesh->hasLightmapUVs &&
                        candidate->lightmapSize == renderer->lightmapSize && candidate->sourceCount < maxSources)
                    {
                        batch = candidate;
                        break;
                    }
                }
                if (!batch)
                {
                    batch = new Batch(this);
                    batch->material = material;
                    batch->layer = layer;
                    batch->setCastShadows(castShadows);
                    batch->lightmapStatic = lightmapStatic;
                    batch->hasLightmapUvs = subMesh->hasLightmapUVs;
                    batch->lightmapSize = renderer->lightmapSize;
                    batch->transparent = transparent;
                    // Ids follow the order in which batches are opened, starting from 0 on every
                    // rebuild.
                    batch->id = counter++;
                    batches.push_back(batch);
                }

                // Chains the name over all sources: if it is H and submesh 0 of object "Wall"
                // joins, it becomes md5(H + "Wall_0"). It therefore depends on which submeshes
                // join and in what order, and any change there makes loadLightmap() look for a
                // different lightmap.
                batch->lightmapName =
                    Hash::md5(batch->lightmapName + object->getUniqueName() + "_" + std::to_string(i));

                // Must be read before the vertices are appended. If the batch already holds 100
                // vertices, index 2 of this submesh becomes 102.
                const std::uint32_t base = std::uint32_t(batch->vertices.size());
                batch->indices.reserve(batch->indices.size() + subMesh->indices.size());
                for (std::uint32_t index : subMesh->indices)
                    batch->indices.push_back(index + base);
                batch->vertices.reserve(batch->vertices.size() + subMesh->vertices.size());
                for (const MeshVertex& source : subMesh->vertices)
                {
                    MeshVertex vertex = source;
                    // The w of 1 applies the translation to positions. The direction vectors below
                    // get the rotation alone.
                    vertex.position = glm::vec3(world * glm::vec4(source.position, 1.0f));
                    vertex.normal = rotation * source.normal;
                    vertex.tangent = rotation * source.tangent;
                    vertex.bitangent = rotation * source.bitangent;
                    batch->vertices.push_back(vertex);
                }
                // Merges the bounds of the whole renderer, not of the submesh; repeating it for
                // further submeshes in the same batch does not change the box.
                batch->bounds.merge(renderer->getBounds(true));
                ++batch->sourceCount;
            }
        }

        for (Batch* batch : batches)
        {
            // Unwrapping works on the whole batch and hands over its vertices and indices for
            // change, so it has to follow all merging and precede createBuffers().
            if (unwrap && batch->lightmapStatic)
                unwrapLightmapAtlas(*batch);
            if (unwrap)
                batch->loadLightmap();
            batch->createBuffers();
        }
        // With no batches there is nothing to be stale, so the flag is false even when unwrapping
        // was skipped.
        lightmapsStale = !batches.empty() && !unwrap;
    }

    void BatchedGeometry::unwrapLightmapAtlas(Batch& batch)
    {
        std::vector<std::uint32_t> xrefs;
        std::string error;
        // Both failure results throw, which ends the rebuild in progress; rebuildBatches() logs
        // the message.
        switch (GX::unwrapLightmapAtlas(batch.vertices, batch.indices, xrefs, error))
        {
        case LightmapAtlasResult::Unwrapped: break;
        case LightmapAtlasResult::Refused: throw std::runtime_error("Cannot unwrap static lightmap atlas: " + error);
        case LightmapAtlasResult::NoSurface: throw std::runtime_error("Static lightmap atlas has no usable surface");
        }
        // Reached only after a successful unwrap, and saved with the batch. Setting it this late
        // does not disturb the matching in rebuild(), which compares it before any unwrapping.
        batch.hasLightmapUvs = true;
    }

    void BatchedGeometry::save(const std::string& folder, const std::string& fileName)
    {
        // No file is written for an empty list, and one from an earlier save stays as it is.
        if (batches.empty())
            return;
        SBatchedGeometry record;
        record.batches.reserve(batches.size());
        for (Batch* batch : batches)
        {
            SBatch& out = record.batches.emplace_back();
            // Materials are stored by name. An empty name stands for no material, and load() reads
            // it back that way.
            out.materialName = batch->material ? batch->material->getName() : std::string();
            out.lightmapName = batch->lightmapName;
            out.transparent = batch->transparent;
            out.lightmapStatic = batch->lightmapStatic;
            out.hasLightmapUvs = batch->hasLightmapUvs;
            out.castShadows = batch->getCastShadows();
            // The byte survives the trip through char: 200 is stored as -56 where char is signed,
            // and the cast to std::uint8_t in load() gives 200 again.
            out.lightmapSize = char(batch->lightmapSize);
            out.layer = batch->layer;
            out.id = batch->id;
            storeVertices(out.vertices, batch->vertices, [](SBatchVertexBuffer& sv, const MeshVertex& v) {
                // Channels go from bytes to floats of 0 to 1, so 51 is stored as 0.2; load() turns
                // them back with colorChannelByte().
                sv.color = glm::vec4(v.color[0], v.color[1], v.color[2], v.color[3]) / 255.0f;
            });
            out.indices = batch->indices;
        }
        record.save(folder, fileName);
    }

    // Restores the batches without looking at the scene objects. Returns true once the record is
    // read, even if single batches were left without indices.
    bool BatchedGeometry::load(const std::string& folder, const std::string& fileName)
    {
        clear();
        SBatchedGeometry record;
        if (!record.load(folder, fileName))
            return false;

        const std::string& assets = Engine::getSingleton()->assetsPath;
        for (SBatch& in : record.batches)
        {
            auto* batch = new Batch(this);
            batch->material = in.materialName.empty() ? nullptr : Material::load(assets, in.materialName);
            // The stand-in of materials that could not be loaded is saved under its own name.
            Material* standIn = Renderer::defaultDeferredMaterial;
            if (!batch->material && standIn && !in.materialName.empty() && in.materialName == standIn->getName())
                batch->material = standIn;
            batch->lightmapName = in.lightmapName;
            batch->transparent = in.transparent;
            batch->lightmapStatic = in.lightmapStatic;
            batch->hasLightmapUvs = in.hasLightmapUvs;
            batch->setCastShadows(in.castShadows);
            batch->lightmapSize = std::uint8_t(in.lightmapSize);
            batch->layer = in.layer;
            batch->id = in.id;
            batch->vertices.reserve(in.vertices.size());
            for (const SBatchVertexBuffer& sv : in.vertices)
            {
                MeshVertex& v = batch->vertices.emplace_back();
                sv.load(v);
                v.color[0] = colorChannelByte(sv.color.r);
                v.color[1] = colorChannelByte(sv.color.g);
                v.color[2] = colorChannelByte(sv.color.b);
                v.color[3] = colorChannelByte(sv.color.a);
                // Bounds are not part of the record, so they are rebuilt from the vertices, which
                // are already in world space.
                batch->bounds.mergePoint(v.position);
            }
            // Indices past the vertices would read outside the buffers.
            const std::uint32_t vertexCount = std::uint32_t(batch->vertices.size());
            batch->indices.reserve(in.indices.size());
            // Accepts only whole triangles whose indices are all below the vertex count: with 100
            // vertices, 99 passes and 100 fails the batch.
            bool valid = in.indices.size() % 3 == 0;
            for (std::uint32_t index : in.indices)
                valid = valid && index < vertexCount;
            // A batch that fails keeps its vertices but gets no indices; the error is logged under
            // its stored id and the other batches load normally.
            if (valid)
                batch->indices = in.indices;
            else
                Debug::logError("Error loading batched geometry: batch " + std::to_string(in.id) +
                                " has indices outside its vertices");
            batches.push_back(batch);
        }
        for (Batch* batch : batches)
        {
            batch->createBuffers();
            // The lightmap may follow the buffers here, because onRender() looks at it only when
            // drawing.
            batch->loadLightmap();
        }
        record.batches.clear();
        // The stored vertices keep the lightmap coordinates they were saved with, so lightmaps may
        // be used at once.
        lightmapsStale = false;
        return true;
    }

    // Makes the scene code's batch calls reach this file. The service is a function static, so the
    // registered pointer stays valid after the return, and calling this again registers the same
    // object.
    void installStaticBatching()
    {
        static StaticBatchingSceneService service;
        SceneServices::setRenderer(&service);
    }
}
