/*
 * Draws a mesh with one material per sub-mesh: in the camera passes, in passes that override the
 * program, such as shadow casters, and as an outline. Changes to mesh, materials or bones call
 * noteChanged, which marks two caches as stale: the frame state (layer, flags, materials, paths)
 * and the draw record (matrices, world bounds). While Renderer::passFrame is not 0, culling and
 * drawing share these caches. Camera draws leave occlusion results that later override draws
 * follow. For a renderer that comes to one plain draw, the fact methods hand out ready values so
 * that a pass can skip the general path.
 */
#include "Renderer/MeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include <occlusion/MaskedOcclusion.h>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Renderer/Camera.h"
#include "Renderer/DrawSubmission.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/Light.h"
#include "Renderer/PassUniforms.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererAssets.h"
#include "Serialization/Scene.h"

namespace GX
{
    namespace
    {
        // Corners are compared only for finite boxes; for two null or two infinite ones the equal
        // extent is the whole answer. drawRecord uses this to notice bounds that changed while
        // mesh and transform stayed the same.
        bool sameBox(const AxisAlignedBox& a, const AxisAlignedBox& b)
        {
            return a.getExtent() == b.getExtent() &&
                   (!a.isFinite() || (a.getMinimum() == b.getMinimum() && a.getMaximum() == b.getMaximum()));
        }

        bool decalsEnabled(Material* material)
        {
            return material && material->meshDecalsEnabled();
        }

        float decalEdgeWidth(Material* material)
        {
            return material ? material->meshDecalEdgeWidth() : 0.0f;
        }

        void setVec4(BuiltinUniform id, const glm::vec4& value)
        {
            const gfx::UniformHandle handle = Renderer::uniform(id);
            if (gfx::isValid(handle))
                gfx::setUniform(handle, &value[0]);
        }

        // The state of a mesh-decal draw: no depth writes, a less-equal test, and
        // alpha blending where the edges blend over a replacing pass.
        std::uint64_t meshDecalState(std::uint64_t state, bool blendEdges)
        {
            // The blend setting is a field of several bits: without clearing it first, the old
            // factors would mix with the alpha ones under OR.
            if (blendEdges)
            {
                state &= ~GFX_STATE_BLEND_MASK;
                state |= GFX_STATE_BLEND_ALPHA;
            }
            // The depth test is cleared for the same reason. Less-equal lets a decal pass at the
            // same depth as the surface below it, and leaving depth unwritten keeps that surface's
            // value.
            state &= ~(GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_MASK);
            return state | GFX_STATE_DEPTH_TEST_LEQUAL;
        }

        // Which per-draw values of the camera passes a variant reads; all of them
        // when its stage uniforms are not known. Values it does not read are not
        // sent (each draw that reads one sets it itself).
        struct VariantReads
        {
            bool light = true;
            bool normalMatrix = true;
            bool inverseModel = true;
            bool decalCount = true;
        };

        // Remembers the answer for the last variant asked, which pays off when draws in a row
        // share one. The programs' revision is part of the key, so the uniforms are looked up
        // again after it moves, even when the variant's address is the same.
        VariantReads readsOf(const Shader::PassProgram* variant)
        {
            static const Shader::PassProgram* last = nullptr;
            static std::uint64_t lastRevision = 0;
            static VariantReads reads;
            const std::uint64_t revision = Shader::programsRevision();
            if (variant == last && revision == lastRevision)
                return reads;
            last = variant;
            lastRevision = revision;
            reads = VariantReads{};
            // Without known stage uniforms the answer stays at all true: sending a value that is
            // not read costs time, while leaving out one that is read would draw with a wrong
            // value.
            if (!variant->stageUniformsKnown)
                return reads;
            const auto uses = [&](std::initializer_list<BuiltinUniform> ids) {
                for (BuiltinUniform id : ids)
                {
                    const gfx::UniformHandle handle = Renderer::uniform(id);
                    // A handle that is not valid cannot be matched against the stage list, so the
                    // group counts as read.
                    if (!gfx::isValid(handle))
                        return true;
                    for (std::uint16_t used : variant->stageUniforms)
                        if (used == handle.idx)
                            return true;
                }
                return false;
            };
            using U = BuiltinUniform;
            reads.light = uses({U::LightPosition, U::LightDirection, U::LightColor, U::LightRadius, U::LightIntensity,
                                U::LightType, U::LightRenderMode, U::LightShadowBias, U::LightCastShadows,
                                U::ShadowMap0, U::ShadowMap1, U::ShadowMap2, U::ShadowMap3, U::ShadowMatrix,
                                U::ShadowMapTexelSize, U::ShadowSamplingParams, U::ShadowCascadeSplits});
            reads.normalMatrix = uses({U::NormalMatrix});
            reads.inverseModel = uses({U::InvModel});
            reads.decalCount = uses({U::DecalBoundaryCount});
            return reads;
        }

        // The index buffer that draws a sub-mesh at a LOD level (0 the full
        // mesh); none when that level has no indices.
        std::optional<gfx::IndexBufferHandle> lodIndexBuffer(SubMesh* subMesh, int level)
        {
            // Level 1 is lodIndices[0], as the list holds the reduced levels alone. The level must
            // not exceed the list's size, which chooseLod ensures by its limit.
            if (level > 0)
            {
                if (subMesh->lodIndices[std::size_t(level - 1)].empty())
                    return std::nullopt;
                return subMesh->getLodIndexBuffer(level - 1);
            }
            if (subMesh->indices.empty())
                return std::nullopt;
            return subMesh->indexBuffer;
        }
    }

    // Maps a bone object to the renderers linked to it; one map serves all renderers. A renderer
    // stands in an object's list at most once, however many of its sub-meshes use that bone, and
    // an entry whose list runs empty is removed together with the object's destroy callback.
    std::map<GameObject*, std::vector<MeshRenderer*>>& MeshRenderer::boneUsers()
    {
        static std::map<GameObject*, std::vector<MeshRenderer*>> users;
        return users;
    }

    MeshRenderer::MeshRenderer() { initManagedObject("MeshRenderer"); }

    // setMesh(nullptr) empties the lists through the usual path, but loadLightmaps returns early
    // without a game object, so the lightmaps this renderer owns are deleted here as well. The
    // bone links have to go too, or boneUsers would keep a pointer to a dead renderer.
    MeshRenderer::~MeshRenderer()
    {
        setMesh(nullptr, true);
        dropBoneLinks();
        for (Texture* lightmap : lightmaps)
            delete lightmap;
        lightmaps.clear();
        Renderer::removeRenderable(this);
    }

    // ---- Component

    void MeshRenderer::onAttach()
    {
        attached = true;
        transform = gameObject ? gameObject->getTransform() : nullptr;
        Renderer::addRenderable(this);
        noteChanged();
    }

    void MeshRenderer::onDetach()
    {
        attached = false;
        Renderer::removeRenderable(this);
        noteChanged();
    }

    // Repeats the lookups that depend on the scene. The skin root is found by name first, because
    // resetBoneLinks searches for the bones from it.
    void MeshRenderer::onSceneLoaded()
    {
        if (!skinRootName.empty())
            skinRoot = Engine::getSingleton()->getGameObjectByUniqueName(skinRootName);
        resetBoneLinks();
        materials.assign(sharedMaterials.size(), nullptr);
        loadLightmaps();
        noteChanged();
    }

    // The copy shares the mesh and the shared materials but gets no material copies: its slots
    // start empty and getMaterial fills them on demand. Lightmaps are left out as well, since
    // their file names depend on the object's unique name.
    Component* MeshRenderer::onClone()
    {
        auto* copy = new MeshRenderer();
        copy->enabled = enabled;
        copy->mesh = mesh;
        copy->sharedMaterials = sharedMaterials;
        copy->missingMaterials = missingMaterials;
        copy->materials.assign(sharedMaterials.size(), nullptr);
        copy->skinRootName = skinRootName;
        copy->skinRoot = skinRoot;
        copy->castShadows = castShadows;
        copy->lodMaxDistance = lodMaxDistance;
        copy->cullOverMaxDistance = cullOverMaxDistance;
        copy->lightmapSize = lightmapSize;
        // The links are registered again so that bone destruction reaches the copy.
        for (const auto& list : boneLinks)
        {
            copy->boneLinks.push_back(list);
            for (const BoneLink& link : list)
            {
                auto& users = boneUsers()[link.object];
                if (std::find(users.begin(), users.end(), copy) == users.end())
                    users.push_back(copy);
                // The callback captures the object, not a renderer, and looks up the users when it
                // runs, so setting it again for another renderer changes nothing.
                link.object->setOnDestroy([object = link.object] { notifyBoneDestroyed(object); });
            }
        }
        copy->skinned = skinned;
        return copy;
    }

    // Only a renaming of this renderer's skin root matters. When nothing is found under the new
    // name, the stored name becomes empty and resetBoneLinks leaves the mesh unskinned.
    void MeshRenderer::onRemapReference(std::string oldName, std::string newName)
    {
        if (skinRootName != oldName)
            return;
        skinRootName = newName;
        skinRoot = Engine::getSingleton()->getGameObjectByUniqueName(skinRootName);
        skinRootName = skinRoot ? skinRoot->getUniqueName() : std::string();
        resetBoneLinks();
    }

    void MeshRenderer::onRefresh()
    {
        resetBoneLinks();
    }

    // ---- Mesh, materials, bones, lightmaps

    void MeshRenderer::setMesh(Mesh* newMesh, bool reloadMaterials)
    {
        // The clip-space vertices belong to the old mesh's sub-meshes, and readyClipVertices sizes
        // them anew only while the outer list is empty.
        for (auto& list : clipVertices)
            list.clear();
        for (auto& list : clipVertexFlags)
            list.clear();
        clipVertices.clear();
        clipVertexFlags.clear();

        mesh = newMesh;
        // 0 is also the value drawRecord stores for a record that must not be reused.
        record.revision = 0;
        noteChanged();
        if (reloadMaterials)
            loadMaterials();
        resetBoneLinks();
        loadLightmaps();
        // Results are kept by sub-mesh index and mean nothing for another mesh.
        dropOcclusionResults();
    }

    // Sizes both lists once per mesh, with one entry per vertex and an empty list for a null
    // sub-mesh, so that the indices still match. occludedFor compares these sizes with the
    // sub-mesh before it tests.
    void MeshRenderer::readyClipVertices()
    {
        if (!mesh || !clipVertices.empty())
            return;
        const std::size_t count = mesh->subMeshes.size();
        clipVertices.resize(count);
        clipVertexFlags.resize(count);
        for (std::size_t k = 0; k < count; ++k)
        {
            const std::size_t vertices = mesh->subMeshes[k] ? mesh->subMeshes[k]->vertices.size() : 0;
            clipVertices[k].assign(vertices, glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
            clipVertexFlags[k].assign(vertices, false);
        }
    }

    // Remembers the name of a material that was not found along with the material used in its
    // place, so that the name can still be saved. The list grows up to the index; slots in between
    // keep an empty name, which getSavedMaterialName ignores.
    void MeshRenderer::keepMissingMaterialName(std::size_t index, Material* standIn, std::string name)
    {
        if (missingMaterials.size() <= index)
            missingMaterials.resize(index + 1);
        missingMaterials[index] = MissingMaterial{standIn, std::move(name)};
    }

    std::string MeshRenderer::getSavedMaterialName(std::size_t index) const
    {
        Material* material = index < sharedMaterials.size() ? sharedMaterials[index] : nullptr;
        if (index < missingMaterials.size() && !missingMaterials[index].name.empty() &&
            missingMaterials[index].standIn == material)
            return missingMaterials[index].name;
        return material ? material->getName() : std::string();
    }

    // Marks both caches, whatever the change touched. Once a cache has been checked in a frame's
    // passes, its mark is not looked at again until the next frame, so a change in the middle of
    // the passes shows up one frame later. A different mesh pointer is the exception: drawRecord
    // checks again for it at once.
    void MeshRenderer::noteChanged()
    {
        frameState.stale = true;
        frameState.recordStale = true;
        Renderable::noteChanged();
    }

    void MeshRenderer::setSkinned(bool value)
    {
        if (skinned == value)
            return;
        skinned = value;
        noteChanged();
    }

    void MeshRenderer::addSharedMaterial(Material* material)
    {
        sharedMaterials.push_back(material);
        noteChanged();
    }

    void MeshRenderer::setSharedMaterials(std::vector<Material*> list)
    {
        sharedMaterials = std::move(list);
        noteChanged();
    }

    void MeshRenderer::setSharedMaterial(std::size_t index, Material* material)
    {
        if (index >= sharedMaterials.size())
            return;
        sharedMaterials[index] = material;
        noteChanged();
    }

    void MeshRenderer::setMaterials(std::vector<Material*> list)
    {
        materials = std::move(list);
        noteChanged();
    }

    // Deletes the renderer's own copy and leaves an empty slot instead of shortening the list, so
    // later indices stay valid. Draws then use the shared material again, and the next getMaterial
    // call makes a new copy.
    void MeshRenderer::dropMaterial(std::size_t index)
    {
        if (index >= materials.size() || !materials[index])
            return;
        delete materials[index];
        materials[index] = nullptr;
        noteChanged();
    }

    // Builds one shared material per sub-mesh from the names stored in the mesh. The search goes
    // from the project's assets to the built-in resources, and a name found in neither gets a new
    // material saved under it. Sub-meshes without a name and meshes from the built-in resources
    // get null, which draws with the default shader.
    void MeshRenderer::loadMaterials()
    {
        noteChanged();
        materials.clear();
        sharedMaterials.clear();
        missingMaterials.clear();
        if (!mesh)
            return;
        Engine* engine = Engine::getSingleton();
        for (SubMesh* subMesh : mesh->subMeshes)
        {
            Material* material = nullptr;
            if (!subMesh->materialName.empty() && mesh->getSourceFile() != engine->builtinResourcesPath)
            {
                material = Material::load(engine->assetsPath, subMesh->materialName);
                if (!material)
                    material = Material::load(engine->builtinResourcesPath, subMesh->materialName);
                if (!material)
                {
                    material = Material::create(engine->assetsPath, subMesh->materialName);
                    material->load();
                    // A failed save is logged and no more: the new material is still assigned to
                    // the sub-mesh.
                    try
                    {
                        material->save();
                    }
                    catch (const std::exception& e)
                    {
                        Debug::logError(Debug::savingError(subMesh->materialName, "material") + e.what());
                    }
                }
            }
            sharedMaterials.push_back(material);
        }
        materials.assign(sharedMaterials.size(), nullptr);
    }

    Material* MeshRenderer::getSharedMaterial(int index) const
    {
        if (index < 0 || std::size_t(index) >= sharedMaterials.size())
            return nullptr;
        return sharedMaterials[std::size_t(index)];
    }

    // The first request clones the shared material, so changes to the result affect this renderer
    // alone. The UUID keeps the copies of one material apart by name. Asking just to read has the
    // cost of a copy too; getSharedMaterial makes none.
    Material* MeshRenderer::getMaterial(int index)
    {
        if (index < 0 || std::size_t(index) >= sharedMaterials.size() || std::size_t(index) >= materials.size())
            return nullptr;
        const auto i = std::size_t(index);
        if (!materials[i] && sharedMaterials[i])
        {
            materials[i] = sharedMaterials[i]->clone(sharedMaterials[i]->getName() + "_" + generateUUID());
            noteChanged();
        }
        return materials[i];
    }

    // The linked objects must still be alive here, as the last user clears the callback on them.
    // That is why boneDestroyed removes the links to an object that goes away.
    void MeshRenderer::dropBoneLinks()
    {
        noteChanged();
        for (const auto& list : boneLinks)
            for (const BoneLink& link : list)
            {
                auto it = boneUsers().find(link.object);
                // A bone linked by two sub-meshes comes up twice, and the first visit may have
                // erased its entry.
                if (it == boneUsers().end())
                    continue;
                auto& users = it->second;
                users.erase(std::remove(users.begin(), users.end(), this), users.end());
                if (users.empty())
                {
                    link.object->setOnDestroy(nullptr);
                    boneUsers().erase(it);
                }
            }
        boneLinks.clear();
        skinned = false;
    }

    // Starts from no links, so it can be called again after a change of mesh or skin root. Bones
    // are matched by name hash to objects searched for from the skin root; a bone without one is
    // left out, and a single match is enough to make the renderer skinned.
    void MeshRenderer::resetBoneLinks()
    {
        dropBoneLinks();
        if (!mesh || !skinRoot)
            return;
        Engine* engine = Engine::getSingleton();
        boneLinks.resize(mesh->subMeshes.size());
        for (std::size_t j = 0; j < mesh->subMeshes.size(); ++j)
        {
            const auto& bones = mesh->subMeshes[j]->bones;
            for (std::size_t k = 0; k < bones.size(); ++k)
            {
                if (!bones[k])
                    continue;
                GameObject* object = engine->findGameObjectByNameHash(std::size_t(bones[k]->nameHash), skinRoot);
                if (!object)
                    continue;
                // The bone's own index is stored because skipped bones make list positions differ
                // from it: if bone 1 of 3 has no object, the entries hold 0 and 2.
                boneLinks[j].push_back(BoneLink{std::int32_t(k), bones[k]->name, bones[k]->nameHash, object});
                auto& users = boneUsers()[object];
                if (std::find(users.begin(), users.end(), this) == users.end())
                    users.push_back(this);
                object->setOnDestroy([object] { notifyBoneDestroyed(object); });
                skinned = true;
            }
        }
    }

    // The users are copied because erasing the entry destroys its list. The entry goes first, so
    // the map no longer names the dying object while the renderers drop their links.
    void MeshRenderer::notifyBoneDestroyed(GameObject* object)
    {
        auto it = boneUsers().find(object);
        if (it == boneUsers().end())
            return;
        const std::vector<MeshRenderer*> users = it->second;
        boneUsers().erase(it);
        for (MeshRenderer* renderer : users)
            renderer->boneDestroyed(object);
    }

    // Removes the links to that object only. The renderer stays skinned while a sub-mesh still has
    // a link; with the last one gone it draws as a rigid mesh.
    void MeshRenderer::boneDestroyed(GameObject* object)
    {
        bool any = false;
        for (auto& list : boneLinks)
        {
            list.erase(std::remove_if(list.begin(), list.end(), [object](const BoneLink& l) { return l.object == object; }),
                       list.end());
            any = any || !list.empty();
        }
        skinned = any;
        noteChanged();
    }

    // Fills the bone palette for one sub-mesh. A vertex goes through the offset matrix, the bone's
    // world matrix and the inverse of the object's own, which leaves it in the object's space,
    // where the draw's model matrix can be applied as for a rigid mesh. Bone indices are counted
    // per sub-mesh, so this has to run again before each sub-mesh's palette is uploaded.
    void MeshRenderer::computeBoneMatrices(int subMeshIndex, SubMesh* subMesh)
    {
        if (!skinRoot || !subMesh || subMeshIndex < 0 || std::size_t(subMeshIndex) >= boneLinks.size() || !transform)
            return;
        const glm::mat4 inverseWorld = transform->getTransformMatrixInverse();
        for (const BoneLink& link : boneLinks[std::size_t(subMeshIndex)])
        {
            if (link.boneIndex < 0 || link.boneIndex >= maxBones || std::size_t(link.boneIndex) >= subMesh->bones.size())
                continue;
            Transform* bone = link.object ? link.object->getTransform() : nullptr;
            if (!bone || !subMesh->bones[std::size_t(link.boneIndex)])
                continue;
            skinMatrices()[std::size_t(link.boneIndex)] =
                inverseWorld * bone->getTransformMatrix() * subMesh->bones[std::size_t(link.boneIndex)]->offsetMatrix;
        }
    }

    glm::mat4* MeshRenderer::skinMatrices()
    {
        // Allocated at the first request with maxBones matrices, the count that the uploads send.
        if (boneMatrices.empty())
            boneMatrices.assign(maxBones, glm::mat4(0.0f));
        return boneMatrices.data();
    }

    // Deletes the lightmaps held so far and looks for one per sub-mesh. An object that is not
    // lighting static, or has no mesh, ends with an empty list. Otherwise there is an entry for
    // each sub-mesh, null where nothing loaded, so the sub-mesh index fits.
    void MeshRenderer::loadLightmaps()
    {
        if (!gameObject)
            return;
        noteChanged();
        for (Texture* lightmap : lightmaps)
            delete lightmap;
        lightmaps.clear();
        if (!gameObject->getLightingStatic() || !mesh)
            return;
        const std::string scene = Scene::loadedScene;
        const std::size_t slash = scene.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string() : scene.substr(0, slash + 1);
        std::string file = slash == std::string::npos ? scene : scene.substr(slash + 1);
        const std::size_t dot = file.find_last_of('.');
        if (dot != std::string::npos)
            file = file.substr(0, dot);
        for (std::size_t i = 0; i < mesh->subMeshes.size(); ++i)
        {
            // Scene "Levels/Town.scene", object "House" and sub-mesh 1 give
            // "Levels/Town/Lightmaps/House_1", looked up from the assets folder.
            const std::string name =
                folder + file + "/Lightmaps/" + gameObject->getUniqueName() + "_" + std::to_string(i);
            // Without an open scene there is no lightmap folder to look in.
            Texture* texture = scene.empty() ? nullptr : Texture::loadLightmap(Engine::getSingleton()->assetsPath, name);
            // A texture without data is deleted at once: a null entry is what the draws take as no
            // lightmap.
            if (texture && !texture->loaded)
            {
                delete texture;
                texture = nullptr;
            }
            lightmaps.push_back(texture);
        }
    }

    // ---- Renderable

    bool MeshRenderer::checkLayerMask(const std::bitset<32>& mask)
    {
        if (!gameObject)
            return false;
        // In a frame's passes the layer comes from the frame state, so it cannot differ between
        // two passes of one frame.
        const int layer = Renderer::passFrame != 0 ? currentFrameState().layer : gameObject->getLayer();
        // The range check comes first because bitset::test throws for a position of 32 or more.
        return layer >= 0 && layer < 32 && mask.test(std::size_t(layer));
    }

    bool MeshRenderer::isLightmapStatic()
    {
        if (!gameObject)
            return false;
        return Renderer::passFrame != 0 ? currentFrameState().lightmapStatic : gameObject->getLightingStatic();
    }

    bool MeshRenderer::skipsCameraRender()
    {
        if (!gameObject)
            return false;
        // Asked of every object first: read where the object's line is, not the frame state's.
        return gameObject->getBatchingStatic();
    }

    void MeshRenderer::prefetchCasterFacts() const
    {
        // The object's flags, layer and transform revision, the frame state and the draw record.
        if (const char* object = reinterpret_cast<const char*>(gameObject))
            for (int offset = 0; offset < 192; offset += 64)
                __builtin_prefetch(object + offset);
        const char* frame = reinterpret_cast<const char*>(&frameState);
        __builtin_prefetch(frame + sizeof(FrameState) - 1);
        const char* drawn = reinterpret_cast<const char*>(&record);
        for (std::size_t offset = 0; offset < sizeof(DrawRecord); offset += 64)
            __builtin_prefetch(drawn + offset);
        if (!materials.empty())
            __builtin_prefetch(materials.data());
        if (!sharedMaterials.empty())
            __builtin_prefetch(sharedMaterials.data());
    }

    // Answers in steps: a renderer that cannot cast leaves early with only that fact, a caster
    // gets its layer and bounds, and one that comes to a single plain draw also gets the complete
    // draw. `simple` stays false whenever the draw needs onRenderViews, so a new special case
    // there needs a matching exit here.
    void MeshRenderer::getCasterFacts(CasterFacts& facts)
    {
        facts = CasterFacts{};
        facts.stable = Renderer::passFrame != 0;
        // Without an object no layer mask takes it; batching static objects draw as batches.
        if (!gameObject)
            return;
        if (gameObject->getBatchingStatic())
        {
            facts.batched = true;
            return;
        }
        if (!castShadows)
            return;
        facts.caster = true;
        if (Renderer::passFrame == 0)
        {
            facts.layer = gameObject->getLayer();
            facts.lightmapStatic = gameObject->getLightingStatic();
            facts.bounds = getBounds(true);
            return;
        }
        const FrameState& frame = currentFrameState();
        facts.layer = frame.layer;
        facts.lightmapStatic = frame.lightmapStatic;
        facts.bounds = getBounds(true);
        facts.drawsNothing = !frame.drawable;
        // What onRenderViews does for the caster program, when it comes to one plain draw.
        if (!frame.drawable || skinned || frame.occlusionStatic || frame.firstTransparent ||
            mesh->subMeshes.size() != 1)
            return;
        SubMesh* subMesh = mesh->subMeshes[0];
        if (!subMesh || !gfx::isValid(subMesh->vertexBuffer) || !subMesh->lodIndices.empty() ||
            subMesh->indices.empty() || !gfx::isValid(subMesh->indexBuffer))
            return;
        Material* material = frame.first.material;
        if (decalsEnabled(material))
            return;
        Shader::PassProgram* variant = firstVariants.empty() ? nullptr : *firstVariants.begin();
        if (variant && variant->iteration == Shader::IterationMode::PerLight)
            return;
        const gfx::ProgramHandle program = Renderer::programs.shadowCaster;
        // Renderers of one material in a row share what it gives the draw.
        struct MaterialDraw
        {
            std::uint32_t frame = 0;
            const Material* material = nullptr;
            const Shader::PassProgram* variant = nullptr;
            std::uint16_t program = gfx::kInvalidHandle;
            CasterDraw draw;
        };
        static MaterialDraw last;
        CasterDraw& draw = facts.draw;
        // The frame is part of the key, so a material changed between frames is read again.
        if (last.frame == Renderer::passFrame && last.material == material && last.variant == variant &&
            last.program == program.idx)
            draw = last.draw;
        else
        {
            draw.albedo = DrawSubmission::overrideAlbedo(material, variant);
            draw.stencil = variant ? Shader::getStencilState(variant) : GFX_STENCIL_NONE;
            draw.cullState = DrawSubmission::passState(variant, Renderer::stateDepthOnly, program);
            // The same state without the culling bits, for a pass that draws both faces.
            draw.noCullState =
                DrawSubmission::passState(variant, Renderer::stateDepthOnly & ~GFX_STATE_CULL_MASK, program);
            last = MaterialDraw{Renderer::passFrame, material, variant, program.idx, draw};
        }
        draw.vertexBuffer = subMesh->vertexBuffer;
        draw.indexBuffer = subMesh->indexBuffer;
        // Points into this renderer's own record, so it shows a later rebuild and is good only as
        // long as the renderer lives.
        facts.model = &drawRecord().model;
        facts.simple = true;
    }

    // Answers yes outside the passes, where the frame state is not kept. A yes too many only costs
    // a call, as renderCameraViews tests the path itself.
    bool MeshRenderer::mayDrawInPath(RenderPath path)
    {
        if (Renderer::passFrame == 0)
            return true;
        const FrameState& frame = currentFrameState();
        return frame.drawable && (frame.paths & (1u << std::uint32_t(path))) != 0;
    }

    // The renderer's own copy wins over the shared material. Shader and defines fall back to the
    // defaults together, as the defines select a variant of that one shader, while the material
    // stays in the result even when its shader cannot be used. The defines are pointed to, not
    // copied, so the result must not outlive the material.
    MeshRenderer::SubMeshMaterial MeshRenderer::subMeshMaterial(std::size_t index) const
    {
        static const std::string noDefines;
        SubMeshMaterial result;
        result.material = index < materials.size() && materials[index] ? materials[index]
                          : index < sharedMaterials.size()              ? sharedMaterials[index]
                                                                        : nullptr;
        Material* material = result.material;
        result.shader = material && material->loaded && material->getShader() ? material->getShader() : nullptr;
        result.defines = material ? &material->definesString : &noDefines;
        if (!result.shader)
        {
            result.shader = Renderer::defaultShader;
            result.defines = Renderer::defaultMaterial ? &Renderer::defaultMaterial->definesString : &noDefines;
        }
        return result;
    }

    // Within the passes two cases return early: already checked in this frame, or kept from an
    // earlier frame with no notice and no step of the global revision. Outside the passes
    // everything is read again at each call, and the frame number 0 stored then makes the next
    // pass start fresh.
    const MeshRenderer::FrameState& MeshRenderer::currentFrameState()
    {
        FrameState& s = frameState;
        if (Renderer::passFrame != 0)
        {
            if (s.frame == Renderer::passFrame)
                return s;
            // Kept from an earlier frame: no notice since, nothing global moved.
            if (s.frame != 0 && !s.stale && s.revision == Renderer::keptRevision)
            {
                s.frame = Renderer::passFrame;
                return s;
            }
        }
        s.stale = false;
        s.revision = Renderer::keptRevision;
        s.frame = Renderer::passFrame;
        // The record was checked under the old state, so drawRecord has to look at it once more.
        s.recordFrame = 0;
        s.layer = gameObject ? gameObject->getLayer() : -1;
        s.batchingStatic = gameObject && gameObject->getBatchingStatic();
        // In a frame's passes occlusion-static objects are tested, and their results kept, only while some
        // camera culls by occlusion.
        s.occlusionStatic = gameObject && gameObject->getOcclusionStatic() &&
                            (Renderer::passFrame == 0 || Renderer::occlusionCullingInUse);
        s.lightmapStatic = gameObject && gameObject->getLightingStatic();
        s.drawable = gameObject && gameObject->getActive() && enabled && mesh && mesh->loaded && !s.batchingStatic &&
                     transform;
        // An object that is no longer tested would otherwise keep old results, and onRenderViews
        // would follow them if testing came back.
        if (s.drawable && !s.occlusionStatic && (!occlusionResults.empty() || drawnUnculled))
            dropOcclusionResults();
        s.paths = 0;
        // The materials matter only to draws: objects that do not draw (batching
        // static ones) skip them. While running, the sub-meshes' draw materials
        // are the ones transparency looks at: it is found in the loop below.
        const bool runtime = Engine::getSingleton()->isRuntime;
        // While not running, computeTransparent looks at the shared materials alone, although a
        // draw may use a copy; hence the separate call.
        s.transparent = s.drawable && !runtime && computeTransparent();
        s.first = SubMeshMaterial{};
        s.firstTransparent = false;
        if (!s.drawable)
            return s;
        s.firstLightmap = !lightmaps.empty() && lightmaps[0] ? lightmaps[0]->handle : gfx::TextureHandle{};
        static const std::string noDefines;
        // Reset before the loop, which does not refill it for a mesh without sub-meshes.
        firstVariants.fill(nullptr, noDefines, false);
        for (std::size_t i = 0; i < mesh->subMeshes.size(); ++i)
        {
            const SubMeshMaterial m = subMeshMaterial(i);
            if (i == 0)
            {
                s.first = m;
                const bool blended = firstVariants.fill(m.shader, *m.defines, false);
                // As isMaterialTransparent: the material's own shader was looked up.
                Material* material = m.material;
                s.firstTransparent = material && material->loaded &&
                                     ((decalsEnabled(material) && decalEdgeWidth(material) > 0.0f) ||
                                      (material->getShader() && blended));
                if (runtime)
                    s.transparent = s.firstTransparent;
            }
            else if (runtime && !s.transparent)
                s.transparent = isMaterialTransparent(m.material);
            if (m.shader && m.shader->isLoaded())
            {
                const auto path = std::uint32_t(m.shader->renderMode);
                // paths is a mask of 8 bits, one per render mode: modes 0 and 2 among the
                // sub-meshes give 1 + 4 = 5. renderCameraViews and mayDrawInPath test it with the
                // same shift.
                if (path < 8)
                    s.paths |= std::uint8_t(1u << path);
            }
        }
        return s;
    }

    // Without a mesh the answer is a box of side 1 around the object: at x = 2 it spans 1.5 to
    // 2.5. World bounds come from the draw record, so they are cached with the matrices. Without a
    // transform the mesh's local bounds are returned even for a world request.
    AxisAlignedBox MeshRenderer::getBounds(bool world)
    {
        if (!mesh)
        {
            if (!gameObject || !transform)
                return AxisAlignedBox();
            const glm::vec3 centre = world ? transform->getPosition() : glm::vec3(0.0f);
            return AxisAlignedBox(centre - glm::vec3(0.5f), centre + glm::vec3(0.5f));
        }
        if (!world || !transform)
            return mesh->bounds;
        return drawRecord().worldBounds;
    }

    // Returns the cached matrices and world bounds after ever dearer checks: seen in this frame,
    // no notice since an earlier one, same transform revision, mesh and bounds. Only when these
    // fail is the record computed again. It needs both a mesh and a transform, which the callers
    // test first. The reference is to a member, so a later call can change what it shows.
    const MeshRenderer::DrawRecord& MeshRenderer::drawRecord()
    {
        FrameState& s = frameState;
        if (Renderer::passFrame != 0 && s.recordFrame == Renderer::passFrame && record.mesh == mesh)
            return record;
        if (Renderer::passFrame != 0 && s.frame == Renderer::passFrame)
            s.recordFrame = Renderer::passFrame;
        // Checked in an earlier frame: no notice since (a new mesh is one), nothing global moved.
        if (Renderer::passFrame != 0 && !s.recordStale && s.recordRevision == Renderer::keptRevision)
            return record;
        // Only the object's own transform tells this renderer of its changes.
        const bool told = gameObject && gameObject->getTransform() == transform;
        // The object's copy of the revision spares reading the transform.
        const std::uint64_t current = gameObject && gameObject->getTransform() == transform
                                          ? gameObject->getTransformRevision()
                                          : transform->getRevision();
        if (record.revision == current && record.mesh == mesh && sameBox(record.localBounds, mesh->bounds))
        {
            s.recordStale = !told;
            s.recordRevision = Renderer::keptRevision;
            return record;
        }
        const glm::quat rotation = transform->getRotation();
        // A NaN rotation is replaced in the transform itself before the matrices are taken. This
        // can move the revision, so it is read again at the end instead of storing `current`.
        if (std::isnan(rotation.x) || std::isnan(rotation.y) || std::isnan(rotation.z) || std::isnan(rotation.w))
            transform->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        record.model = transform->getTransformMatrix();
        record.inverseModel = transform->getTransformMatrixInverse();
        record.normalMatrix = glm::mat3(record.model);
        // A NaN translation keeps the bounds at the origin.
        glm::mat4 matrix = record.model;
        for (int r = 0; r < 4; ++r)
            if (std::isnan(matrix[3][r]))
            {
                matrix[3] = glm::vec4(0.0f);
                break;
            }
        record.worldBounds = mesh->bounds;
        record.worldBounds.transform(matrix);
        record.localBounds = mesh->bounds;
        record.mesh = mesh;
        // A NaN anywhere makes the record stale at once, as the bounds were remade for it.
        bool finite = true;
        for (int c = 0; c < 4 && finite; ++c)
            for (int r = 0; r < 4; ++r)
                if (std::isnan(matrix[c][r]))
                {
                    finite = false;
                    break;
                }
        record.revision = finite ? transform->getRevision() : 0;
        s.recordStale = !finite || !told;
        s.recordRevision = Renderer::keptRevision;
        return record;
    }

    // Two things make a material transparent: decals whose edges blend, whatever the shader's own
    // blending, and a shader variant with alpha blending for these defines. A material that is not
    // loaded counts as opaque.
    bool MeshRenderer::isMaterialTransparent(Material* material)
    {
        if (!material || !material->loaded)
            return false;
        if (decalsEnabled(material) && decalEdgeWidth(material) > 0.0f)
            return true;
        Shader* shader = material->getShader();
        return shader && shader->variantsFor(material->definesString).alphaBlended;
    }

    bool MeshRenderer::isTransparent()
    {
        if (Renderer::passFrame == 0)
            return computeTransparent();
        const FrameState& frame = currentFrameState();
        return frame.drawable ? frame.transparent : computeTransparent();
    }

    bool MeshRenderer::computeTransparent() const
    {
        if (!mesh)
            return false;
        // While running, a sub-mesh without its own copy draws with the shared material.
        const bool runtime = Engine::getSingleton()->isRuntime;
        for (std::size_t i = 0; i < mesh->subMeshes.size(); ++i)
        {
            Material* own = runtime && i < materials.size() ? materials[i] : nullptr;
            Material* material = own ? own : i < sharedMaterials.size() ? sharedMaterials[i] : nullptr;
            if (isMaterialTransparent(material))
                return true;
        }
        return false;
    }

    // Levels are steps of distance measured in bounds radii. With maxDistance 30 and 3 levels, t
    // is 10; at radius 2 and distance 62, c is 60 and 60 / (10 * 2) gives level 3. At distance 82
    // the quotient is 4: with cullOver that is past the last level and returns -1, otherwise the
    // result is limited to 3.
    int MeshRenderer::lodLevel(float distanceToCentre, float boundsRadius, float maxDistance, int lodCount,
                               bool cullOver)
    {
        if (lodCount < 1)
            return 0;
        const float c = std::abs(distanceToCentre - boundsRadius);
        const float t = maxDistance / float(lodCount);
        int level = 0;
        if (t > 0.0f && boundsRadius > 0.0f)
        {
            const float steps = std::floor(c / (t * boundsRadius));
            // Converting a float beyond int's range is undefined behaviour, so huge quotients are
            // limited before the cast.
            level = steps >= float(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(steps);
        }
        if (cullOver && level > lodCount)
            return -1;
        return std::min(lodCount, level);
    }

    // Gives level 0 where there is nothing to choose by: no camera position, no reduced levels, or
    // bounds that are not finite. The result is -1 when the object is to be culled by distance, so
    // callers must test for it before they use it as an index.
    int MeshRenderer::chooseLod(const glm::vec3* cameraPosition, int lodCount)
    {
        if (!cameraPosition || lodCount < 1)
            return 0;
        const AxisAlignedBox bounds = getBounds(true);
        if (!bounds.isFinite())
            return 0;
        return lodLevel(glm::length(*cameraPosition - bounds.getCenter()), bounds.getMaxHalfExtent(), lodMaxDistance,
                        lodCount, cullOverMaxDistance);
    }

    void MeshRenderer::onRender(RenderCamera* renderCamera, int view, std::uint64_t state, gfx::ProgramHandle program,
                                RenderPath renderPath, std::function<void()> callback)
    {
        onRenderViews(renderCamera, &view, 1, state, program, renderPath, callback);
    }

    // There are two ways to draw. Without a valid program the materials' own shaders draw through
    // renderCameraViews; with one, that program replaces them and the loop below goes over the
    // sub-meshes whatever render path their shaders are for.
    void MeshRenderer::onRenderViews(RenderCamera* renderCamera, const int* views, int viewCount, std::uint64_t state,
                                     gfx::ProgramHandle program, RenderPath renderPath,
                                     const std::function<void()>& callback)
    {
        if (viewCount <= 0)
            return;
        const FrameState& frame = currentFrameState();
        if (!frame.drawable)
            return;
        if (!gfx::isValid(program))
        {
            renderCameraViews(frame, renderCamera, views, viewCount, state, renderPath, callback);
            return;
        }
        // An override program draws every sub-mesh. Shadow caster draws set only
        // what the caster program reads: no camera, light or lightmap values, and
        // the callback is not needed.
        const bool caster = program == Renderer::programs.shadowCaster;
        Camera* camera = renderCamera ? renderCamera->asCamera() : nullptr;
        // The matrices are taken once the first sub-mesh is known to draw.
        const DrawRecord* drawn = nullptr;
        glm::vec3 eye(0.0f);
        if (camera && camera->getTransform())
            eye = camera->getTransform()->getPosition();

        for (std::size_t i = 0; i < mesh->subMeshes.size(); ++i)
        {
            SubMesh* subMesh = mesh->subMeshes[i];
            if (!subMesh || !gfx::isValid(subMesh->vertexBuffer))
                continue;

            const SubMeshMaterial resolved = i == 0 ? frame.first : subMeshMaterial(i);
            Material* material = resolved.material;
            // Transparent sub-meshes cast no shadow. The answer for sub-mesh 0 is already in the
            // frame state.
            if (caster && (i == 0 ? frame.firstTransparent : isMaterialTransparent(material)))
                continue;

            const int lodCount = int(subMesh->lodIndices.size());
            // Without a camera the full mesh is drawn, as chooseLod gives 0 for a null position.
            const int level = chooseLod(camera ? &eye : nullptr, lodCount);
            if (level < 0)
                continue;
            const std::optional<gfx::IndexBufferHandle> lodBuffer = lodIndexBuffer(subMesh, level);
            if (!lodBuffer || !gfx::isValid(*lodBuffer))
                continue;
            const gfx::IndexBufferHandle indexBuffer = *lodBuffer;

            // Override draws follow the camera passes' occlusion results: those of
            // the camera, or without one, hidden only where every camera found it so.
            if (frame.occlusionStatic)
            {
                if (camera && camera->occlusionCulling)
                {
                    auto it = occlusionResults.find(camera);
                    if (it != occlusionResults.end() && i < it->second.size() && it->second[i])
                        continue;
                }
                else if (!camera && !drawnUnculled && !occlusionResults.empty())
                {
                    // One camera that saw the sub-mesh is enough to draw it. drawnUnculled covers
                    // the cameras without occlusion culling, which leave no list.
                    const bool visible = std::any_of(occlusionResults.begin(), occlusionResults.end(), [&](const auto& e) {
                        return e.second.size() == mesh->subMeshes.size() && !e.second[i];
                    });
                    if (!visible)
                        continue;
                }
            }

            // The sub-meshes share one palette, so it is filled for this one and uploaded before
            // the loop goes on.
            if (skinned)
                computeBoneMatrices(int(i), subMesh);
            if (!drawn)
                drawn = &drawRecord();
            const glm::mat4& model = drawn->model;

            DrawSubmission::VariantList variants;
            if (i != 0)
                variants.fill(resolved.shader, *resolved.defines, true);
            else
                variants.fillFirst(firstVariants);

            DrawSubmission::forEachPassDraw(
                variants, true, true,
                [caster] {
                    if (!caster && !Renderer::lights.empty())
                        if (Light* mainLight = ForwardPasses::getMainLight())
                            mainLight->setUniforms();
                },
                [&](Shader::PassProgram* variant) {
                    std::uint64_t drawState = state;
                    std::uint32_t stencil = GFX_STENCIL_NONE;
                    if (variant)
                    {
                        drawState = Shader::Pass::getRenderState(variant, state);
                        stencil = Shader::getStencilState(variant);
                        // A pass that asks for no culling keeps it off: the variant's own cull
                        // mode could otherwise come back through getRenderState.
                        if (caster && (state & GFX_STATE_CULL_MASK) == 0)
                            drawState &= ~GFX_STATE_CULL_MASK;
                    }
                    gfx::setTransform(&model[0][0]);
                    gfx::setVertexBuffer(0, subMesh->vertexBuffer);
                    gfx::setIndexBuffer(indexBuffer);
                    const bool decals = decalsEnabled(material);
                    if (decals)
                        drawState = meshDecalState(drawState, false);
                    gfx::setState(drawState);
                    if (stencil != GFX_STENCIL_NONE)
                        gfx::setStencil(stencil);
                    DrawSubmission::bindOverrideAlbedo(material, variant);

                    if (caster)
                    {
                        // The caster program reads the model, the bones and the albedo alone.
                        if (skinned)
                        {
                            const gfx::UniformHandle bones = Renderer::uniform(BuiltinUniform::BoneMatrix);
                            if (gfx::isValid(bones))
                                gfx::setUniform(bones, &skinMatrices()[0][0][0], maxBones);
                        }
                        setVec4(BuiltinUniform::Skinned, glm::vec4(skinned ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f));
                        DrawSubmission::submitToViews(views, viewCount, program);
                        return;
                    }
                    // readsOf looks at the materials' variants, not at the override program, so
                    // every value is sent.
                    setObjectUniforms(subMesh, level, decals && decalEdgeWidth(material) > 0.0f, drawn->normalMatrix,
                                      drawn->inverseModel, true, true, true);

                    Texture* lightmap = i != 0 && i < lightmaps.size() ? lightmaps[i] : nullptr;
                    DrawSubmission::submit(views, viewCount,
                                           i == 0 ? frame.firstLightmap
                                                  : lightmap ? lightmap->handle : gfx::TextureHandle{},
                                           callback, true, program, variant);
                });
        }
    }

    // Draws the sub-meshes whose shader belongs to this render path; a mesh with mixed shaders
    // needs a call per path and draws a part in each. The frame's path mask ends calls that would
    // draw nothing. Sub-meshes past the LOD distance or found occluded are left out before any
    // matrix or uniform work is done for them.
    void MeshRenderer::renderCameraViews(const FrameState& frame, RenderCamera* renderCamera, const int* views,
                                         int viewCount, std::uint64_t state, RenderPath renderPath,
                                         const std::function<void()>& callback, std::uint8_t flags)
    {
        if ((frame.paths & (1u << std::uint32_t(renderPath))) == 0)
            return;
        Camera* camera = renderCamera ? renderCamera->asCamera() : nullptr;
        const DrawRecord* drawn = nullptr;
        glm::vec3 eye(0.0f);
        bool eyeKnown = false;

        for (std::size_t i = 0; i < mesh->subMeshes.size(); ++i)
        {
            SubMesh* subMesh = mesh->subMeshes[i];
            if (!subMesh || !gfx::isValid(subMesh->vertexBuffer))
                continue;
            const SubMeshMaterial resolved = i == 0 ? frame.first : subMeshMaterial(i);
            Material* material = resolved.material;
            Shader* shader = resolved.shader;
            if (!shader || !shader->isLoaded() || shader->renderMode != renderPath)
                continue;

            const int lodCount = int(subMesh->lodIndices.size());
            // The camera position is read once, and only if a sub-mesh has LOD levels.
            if (lodCount > 0 && camera && !eyeKnown)
            {
                eyeKnown = true;
                if (camera->getTransform())
                    eye = camera->getTransform()->getPosition();
            }
            const int level = lodCount > 0 ? chooseLod(camera ? &eye : nullptr, lodCount) : 0;
            if (level < 0)
                continue;
            const std::optional<gfx::IndexBufferHandle> lodBuffer = lodIndexBuffer(subMesh, level);
            if (!lodBuffer || !gfx::isValid(*lodBuffer))
                continue;
            const gfx::IndexBufferHandle indexBuffer = *lodBuffer;
            // A camera that does not cull leaves every result clear: noted once, without a list of its own.
            if (frame.occlusionStatic && camera && !camera->occlusionCulling)
                drawnUnculled = true;
            else if (frame.occlusionStatic && camera && occludedFor(camera, i, subMesh))
                continue;

            if (skinned)
                computeBoneMatrices(int(i), subMesh);
            if (!drawn)
                drawn = &drawRecord();
            const DrawRecord& record = *drawn;

            DrawSubmission::VariantList variantList;
            if (i != 0)
                variantList.fill(shader, *resolved.defines, false);
            const DrawSubmission::VariantList& variants = i == 0 ? firstVariants : variantList;
            const bool decals = decalsEnabled(material);
            const float edgeWidth = decals ? decalEdgeWidth(material) : 0.0f;
            const gfx::TextureHandle lightmap = i == 0                                   ? frame.firstLightmap
                                                : i < lightmaps.size() && lightmaps[i] ? lightmaps[i]->handle
                                                                                       : gfx::TextureHandle{};

            // The main light's values are set by the draw itself, for variants that read them.
            DrawSubmission::forEachPassDraw(
                variants, false, true, [] {},
                [&](Shader::PassProgram* variant) {
                    const VariantReads reads = readsOf(variant);
                    if (variant->iteration != Shader::IterationMode::PerLight && reads.light &&
                        !Renderer::lights.empty())
                        if (Light* mainLight = ForwardPasses::getMainLight())
                            mainLight->setUniforms();
                    std::uint64_t drawState = Shader::Pass::getRenderState(variant, state);
                    const std::uint32_t stencil = Shader::getStencilState(variant);
                    gfx::setTransform(&record.model[0][0]);
                    gfx::setVertexBuffer(0, subMesh->vertexBuffer);
                    gfx::setIndexBuffer(indexBuffer);
                    // Edges blend only over a variant that replaces; one with its own blending
                    // keeps it.
                    if (decals)
                        drawState = meshDecalState(drawState,
                                                   variant->blend == Shader::BlendMode::Replace && edgeWidth > 0.0f);
                    gfx::setState(drawState);
                    if (stencil != GFX_STENCIL_NONE)
                        gfx::setStencil(stencil);
                    // Per-light passes set light values before each draw: the material's go after them.
                    if (material && variant->iteration == Shader::IterationMode::PerLight)
                        material->submitUniforms(variant, renderCamera);
                    else if (material)
                        material->submitUniformsInRun(variant, renderCamera);

                    setObjectUniforms(subMesh, level, decals && edgeWidth > 0.0f, record.normalMatrix,
                                      record.inverseModel, reads.decalCount, reads.normalMatrix, reads.inverseModel);
                    DrawSubmission::submit(views, viewCount, lightmap, callback, false, gfx::ProgramHandle{},
                                           variant, flags);
                });
        }
    }

    void MeshRenderer::prefetchCameraFacts() const
    {
        // The frame state, the draw record (its matrices serve the draw), the variants and the flags after them.
        const char* frame = reinterpret_cast<const char*>(&frameState);
        __builtin_prefetch(frame);
        __builtin_prefetch(frame + sizeof(FrameState) - 1);
        const char* drawn = reinterpret_cast<const char*>(&record);
        for (std::size_t offset = 0; offset < sizeof(DrawRecord); offset += 64)
            __builtin_prefetch(drawn + offset);
        __builtin_prefetch(reinterpret_cast<const char*>(&firstVariants));
        __builtin_prefetch(reinterpret_cast<const char*>(&firstVariants) + sizeof(firstVariants) - 1);
        __builtin_prefetch(&skinned);
    }

    // The camera counterpart of getCasterFacts: layer, paths and bounds for culling, and all that
    // CameraRun needs when the renderer comes to one deferred draw without skinning, occlusion
    // test, LOD levels or decals. The exits mirror the branches of renderCameraViews, so a branch
    // added there needs an exit here.
    void MeshRenderer::getCameraFacts(CameraFacts& facts)
    {
        facts = CameraFacts{};
        facts.queue = renderQueue;
        facts.stable = Renderer::passFrame != 0;
        // Outside a frame's passes the camera passes ask the renderer itself.
        if (!facts.stable)
            return;
        const FrameState& frame = currentFrameState();
        // No object: no layer mask takes it; not drawable: its draws and forward turn submit nothing.
        if (!gameObject || !frame.drawable)
        {
            facts.drawsNothing = true;
            return;
        }
        facts.layer = frame.layer;
        // The world bounds come from the mesh and the object's transform and do not follow the
        // bones, so they cannot tell whether a skinned mesh is in view.
        facts.alwaysVisible = skinned;
        facts.paths = frame.paths;
        const DrawRecord& drawn = drawRecord();
        facts.bounds = drawn.worldBounds;
        // What renderCameraViews does in the deferred path, when it comes to one plain draw.
        if (skinned || frame.occlusionStatic || mesh->subMeshes.size() != 1)
            return;
        SubMesh* subMesh = mesh->subMeshes[0];
        Shader* shader = frame.first.shader;
        if (!subMesh || !gfx::isValid(subMesh->vertexBuffer) || !subMesh->lodIndices.empty() ||
            subMesh->indices.empty() || !gfx::isValid(subMesh->indexBuffer) || !shader || !shader->isLoaded() ||
            shader->renderMode != RenderPath::Deferred || decalsEnabled(frame.first.material))
            return;
        if (firstVariants.end() - firstVariants.begin() != 1)
            return;
        Shader::PassProgram* variant = *firstVariants.begin();
        if (!variant || variant->iteration == Shader::IterationMode::PerLight)
            return;
        CameraDraw& draw = facts.draw;
        draw.renderer = this;
        draw.vertexBuffer = subMesh->vertexBuffer;
        draw.indexBuffer = subMesh->indexBuffer;
        draw.lightmap = frame.firstLightmap;
        draw.material = frame.first.material;
        draw.variant = variant;
        // The matrices are pointers into this renderer's record, so the draw is good only while
        // the renderer lives and the record is not remade.
        draw.model = &drawn.model;
        draw.normalMatrix = &drawn.normalMatrix;
        draw.inverseModel = &drawn.inverseModel;
        facts.simple = true;
    }

    // Draws a row of camera draws in the deferred path. The first goes through renderCameraViews
    // with nothing discarded, so its state, buffers, textures and uniforms stay set; draws that
    // match it then send only their matrices. The draws must come from facts marked simple, since
    // a match stands for exactly one submit. The callback is not passed on for matching draws, and
    // the last run has to be closed with end().
    void MeshRenderer::CameraRun::submit(const CameraDraw& draw, RenderCamera* camera, int view, std::uint64_t state,
                                         const std::function<void()>& callback)
    {
        if (kept && lastState == state && epoch == PassUniforms::passEpoch() &&
            last.vertexBuffer.idx == draw.vertexBuffer.idx && last.indexBuffer.idx == draw.indexBuffer.idx &&
            last.lightmap.idx == draw.lightmap.idx && last.material == draw.material && last.variant == draw.variant)
        {
            // Everything but the matrices is what the last draw set and kept.
            gfx::setTransform(draw.model);
            if (normalMatrix)
                if (const gfx::UniformHandle handle = Renderer::uniform(BuiltinUniform::NormalMatrix);
                    gfx::isValid(handle))
                    gfx::setUniform(handle, &(*draw.normalMatrix)[0][0]);
            if (inverseModel)
                if (const gfx::UniformHandle handle = Renderer::uniform(BuiltinUniform::InvModel);
                    gfx::isValid(handle))
                    gfx::setUniform(handle, &(*draw.inverseModel)[0][0]);
            gfx::ProgramHandle program;
            program.idx = draw.variant->program;
            DrawSubmission::submitToViews(&view, 1, program, GFX_DISCARD_NONE);
            last.renderer = draw.renderer;
            return;
        }
        // What the last run left set is discarded before another draw sets its own values, or
        // leftovers such as its lightmap would carry over.
        end();
        auto* renderer = static_cast<MeshRenderer*>(draw.renderer);
        // A material whose values share names with the renderer's own uploads them at every draw.
        const bool keep = !draw.material || draw.material->uploadsOnlyOwnValues(draw.variant);
        renderer->renderCameraViews(renderer->currentFrameState(), camera, &view, 1, state, RenderPath::Deferred,
                                    callback, keep ? GFX_DISCARD_NONE : GFX_DISCARD_ALL);
        // This draw has already discarded everything, so there is no run to keep.
        if (!keep)
            return;
        const VariantReads reads = readsOf(draw.variant);
        kept = true;
        last = draw;
        lastState = state;
        // Taken after the draw, so a step that the draw itself causes does not end the run.
        epoch = PassUniforms::passEpoch();
        normalMatrix = reads.normalMatrix;
        inverseModel = reads.inverseModel;
    }

    // Does nothing without a kept run, so extra calls are harmless. It has to run before other
    // code draws, as the kept values would carry over into those draws.
    void MeshRenderer::CameraRun::end()
    {
        if (!kept)
            return;
        gfx::discard(GFX_DISCARD_ALL);
        kept = false;
    }

    // Sets the values that belong to the object and not to its material. The last three flags
    // leave out what the variant does not read; the bones and the Skinned value do not depend on
    // them.
    void MeshRenderer::setObjectUniforms(SubMesh* subMesh, int level, bool edgeDecals, const glm::mat3& normalMatrix,
                                         const glm::mat4& inverseModel, bool decalCount, bool normal, bool inverse)
    {
        const gfx::UniformHandle boundaryCount = Renderer::uniform(BuiltinUniform::DecalBoundaryCount);
        // Boundary data is bound only for the full mesh without skinning. Other draws whose
        // variant reads the count get 0, so that the numbers of an earlier draw do not apply to
        // them.
        if (!skinned && level == 0 && edgeDecals)
        {
            const gfx::TextureHandle boundary = subMesh->getDecalBoundaryTexture();
            const gfx::UniformHandle tree = Renderer::uniform(BuiltinUniform::DecalBoundaryTree);
            if (gfx::isValid(tree) && gfx::isValid(boundary))
                gfx::setTexture(7, tree, boundary);
            setVec4(BuiltinUniform::DecalBoundaryCount,
                    glm::vec4(float(subMesh->boundaryNodeCount), float(subMesh->boundaryTextureHeight), 0.0f, 0.0f));
        }
        else if (gfx::isValid(boundaryCount) && decalCount)
            setVec4(BuiltinUniform::DecalBoundaryCount, glm::vec4(0.0f));

        const gfx::UniformHandle normalUniform = Renderer::uniform(BuiltinUniform::NormalMatrix);
        if (gfx::isValid(normalUniform) && normal)
            gfx::setUniform(normalUniform, &normalMatrix[0][0]);
        if (skinned)
        {
            const gfx::UniformHandle bones = Renderer::uniform(BuiltinUniform::BoneMatrix);
            if (gfx::isValid(bones))
                gfx::setUniform(bones, &skinMatrices()[0][0][0], maxBones);
        }
        setVec4(BuiltinUniform::Skinned, glm::vec4(skinned ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f));
        const gfx::UniformHandle invModel = Renderer::uniform(BuiltinUniform::InvModel);
        if (gfx::isValid(invModel) && inverse)
            gfx::setUniform(invModel, &inverseModel[0][0]);
    }

    // Both go together: with drawnUnculled left set, override draws without a camera would go on
    // ignoring new results.
    void MeshRenderer::dropOcclusionResults()
    {
        occlusionResults.clear();
        drawnUnculled = false;
    }

    // Tests one sub-mesh against the occlusion buffer and keeps the answer for this camera, where
    // later override draws find it. The bit is cleared first, so each early return means visible:
    // no culling, no buffer, or clip vertices that do not fit the sub-mesh. readyClipVertices
    // gives new lists only starting values, so real positions have to be written before the test
    // can say anything useful.
    bool MeshRenderer::occludedFor(Camera* camera, std::size_t index, SubMesh* subMesh)
    {
        auto& bits = occlusionResults[camera];
        bits.resize(mesh->subMeshes.size(), false);
        bits[index] = false;
        if (!camera->occlusionCulling || !Renderer::occlusionBuffer)
            return false;
        readyClipVertices();
        if (index >= clipVertices.size() || clipVertices[index].size() != subMesh->vertices.size())
            return false;
        // The last LOD level is tested where there is one, whatever level is drawn. Its indices
        // refer to the same vertex list, so the clip vertices serve both.
        const std::vector<std::uint32_t>& tested =
            subMesh->lodIndices.empty() ? subMesh->indices : subMesh->lodIndices.back();
        const occlusion::CullingResult result = Renderer::occlusionBuffer->testTriangles(
            clipVertices[index].data(), clipVertices[index].size(), tested.data(), tested.size() / 3, nullptr,
            occlusion::BackfaceWinding::CW, occlusion::ClipAll, occlusion::VertexLayout::clipSpace());
        if (result != occlusion::CullingResult::Occluded)
            return false;
        bits[index] = true;
        return true;
    }

    // Draws the mesh's shape with the given program, without materials, variants or occlusion
    // results. It reads the transform directly instead of the frame state, so it also draws where
    // `drawable` is false, for instance for a batching static object.
    void MeshRenderer::renderOutline(Camera* camera, int view, gfx::ProgramHandle program)
    {
        if (!mesh || !transform)
            return;
        glm::vec3 eye(0.0f);
        if (camera && camera->getTransform())
            eye = camera->getTransform()->getPosition();
        const glm::mat4 model = transform->getTransformMatrix();
        for (std::size_t i = 0; i < mesh->subMeshes.size(); ++i)
        {
            SubMesh* subMesh = mesh->subMeshes[i];
            if (!subMesh || !gfx::isValid(subMesh->vertexBuffer))
                continue;
            const int level = chooseLod(camera ? &eye : nullptr, int(subMesh->lodIndices.size()));
            if (level < 0)
                continue;
            const std::optional<gfx::IndexBufferHandle> indexBuffer = lodIndexBuffer(subMesh, level);
            if (!indexBuffer)
                continue;
            gfx::setVertexBuffer(0, subMesh->vertexBuffer);
            gfx::setIndexBuffer(*indexBuffer);
            if (skinned)
            {
                computeBoneMatrices(int(i), subMesh);
                const gfx::UniformHandle bones = Renderer::uniform(BuiltinUniform::BoneMatrix);
                if (gfx::isValid(bones))
                    gfx::setUniform(bones, &skinMatrices()[0][0][0], maxBones);
            }
            setVec4(BuiltinUniform::Skinned, glm::vec4(skinned ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f));
            gfx::setTransform(&model[0][0]);
            // The depth test that always passes draws the shape even where other geometry hides
            // it; depth is still written.
            gfx::setState(GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_ALWAYS |
                          GFX_STATE_CULL_CW);
            gfx::submit(gfx::ViewId(view), program);
        }
    }
}
