// Scene-file conversions of the camera, light and mesh renderer components.

#include "Renderer/RendererKinds.h"

#include "Core/CreatableComponents.h"

#include <algorithm>
#include <vector>

#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Components/Transform.h"
#include "Core/CreatableComponents.h"
#include "Core/Services.h"
#include "Renderer/Renderer.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SComponents.h"
#include "Serialization/Scene.h"

namespace GX
{
    namespace
    {
        // Field by field, in the order r, g, b, a; the alpha is carried over too.
        glm::vec4 toVec4(const SColor& c)
        {
            return glm::vec4(c.r, c.g, c.b, c.a);
        }

        // Writes enums as ints and spreads the culling mask over 32 entries of 0 or 1, one for
        // each layer. A mask with layers 0 and 5 set gives ones at entries 0 and 5 and zeros
        // elsewhere, the form that cameraFromRecord reads back.
        void cameraToRecord(Camera& camera, SCamera& record)
        {
            record.fov = camera.fov;
            record.nearClipDistance = camera.nearClipDistance;
            record.farClipDistance = camera.farClipDistance;
            record.viewportX = camera.viewportX;
            record.viewportY = camera.viewportY;
            record.viewportWidth = camera.viewportWidth;
            record.viewportHeight = camera.viewportHeight;
            record.orthographicSize = camera.orthographicSize;
            record.depth = camera.depth;
            record.projectionType = toInt(camera.projectionType);
            record.occlusionCulling = camera.occlusionCulling;
            record.clearColor = SColor(camera.clearColor);
            record.clearFlags = toInt(camera.clearFlags);
            record.cullingMask.resize(32);
            for (std::size_t i = 0; i < 32; ++i)
                record.cullingMask[i] = camera.cullingMask.test(i) ? 1 : 0;
        }

        // The reverse of cameraToRecord. The returned function is empty, so no further step is
        // handed back to the caller.
        std::function<void()> cameraFromRecord(const SCamera& record, Camera& camera, const ComponentLoadContext&)
        {
            camera.setFov(record.fov);
            camera.setNearClipDistance(record.nearClipDistance);
            camera.setFarClipDistance(record.farClipDistance);
            camera.setViewportX(record.viewportX);
            camera.setViewportY(record.viewportY);
            camera.setViewportWidth(record.viewportWidth);
            camera.setViewportHeight(record.viewportHeight);
            camera.setProjectionType(record.projectionType);
            camera.setOrthographicSize(record.orthographicSize);
            camera.depth = record.depth;
            camera.occlusionCulling = record.occlusionCulling;
            camera.clearColor = toVec4(record.clearColor);
            // An int outside 0..3 ends up as Skybox, so a damaged record still gives a usable
            // value.
            camera.clearFlags = clearFlagsFromInt(record.clearFlags);
            // Entries past 32 are ignored, and a shorter list leaves the remaining bits as the
            // camera already had them. An empty list therefore changes nothing.
            for (std::size_t i = 0; i < 32 && i < record.cullingMask.size(); ++i)
                camera.cullingMask.set(i, record.cullingMask[i] != 0);
            return {};
        }

        void lightToRecord(Light& light, SLight& record)
        {
            record.color = SColor(light.color);
            record.type = toInt(light.type);
            record.radius = light.radius;
            record.intensity = light.intensity;
            record.innerRadius = light.getInnerRadius();
            record.outerRadius = light.getOuterRadius();
            record.bias = light.bias;
            record.castShadows = light.castShadows;
            record.renderMode = toInt(light.renderMode);
            record.lightStyle = light.getLightStyle();
            record.lightStyleSpeed = light.getLightStyleSpeed();
        }

        std::function<void()> lightFromRecord(const SLight& record, Light& light, const ComponentLoadContext&)
        {
            light.color = toVec4(record.color);
            light.intensity = record.intensity;
            light.setLightStyle(record.lightStyle);
            light.setLightStyleSpeed(record.lightStyleSpeed);
            // The type goes in as the raw int, while the render mode is converted here; a stored
            // render mode of 7, for example, becomes Realtime.
            light.setType(record.type);
            light.renderMode = lightRenderModeFromInt(record.renderMode);
            // castShadows still holds the light's earlier value at this point. The second call
            // further down is the one that sees the record's value, so it has to stay after that
            // assignment.
            light.updateShadowMaps();
            // A negative radius becomes 0. So does a NaN, because std::max returns its first
            // argument when the comparison is false.
            light.radius = std::max(0.0f, record.radius);
            light.setInnerRadius(record.innerRadius);
            light.setOuterRadius(record.outerRadius);
            light.bias = record.bias;
            light.castShadows = record.castShadows;
            light.updateShadowMaps();
            return {};
        }

        // The plain settings are written before the mesh test, because a renderer without a mesh
        // returns there. Its record then gets no mesh name, skin root or material names.
        void meshRendererToRecord(MeshRenderer& renderer, SMeshRenderer& record)
        {
            record.castShadows = renderer.getCastShadows();
            // Where char is signed, 200 is stored as -56; the cast to std::uint8_t in
            // meshRendererFromRecord turns it back into 200.
            record.lightmapSize = char(renderer.lightmapSize);
            record.lodMaxDistance = renderer.lodMaxDistance;
            record.cullOverMaxDistance = renderer.cullOverMaxDistance;
            if (!renderer.getMesh())
                return;
            record.meshName = renderer.getMesh()->getName();
            record.meshSourceFile = renderer.getMesh()->getSourceFile();
            record.skinRootName = renderer.getSkinRootName();
            // Appends one name for each shared material in slot order, so the record's list has to
            // be empty on entry for its indices to match the slots. The name can be one that was
            // kept when its material could not be resolved on loading.
            for (std::size_t i = 0; i < renderer.getSharedMaterials().size(); ++i)
                record.materialNames.push_back(renderer.getSavedMaterialName(i));
        }

        std::function<void()> meshRendererFromRecord(const SMeshRenderer& record, MeshRenderer& renderer,
                                                     const ComponentLoadContext& context)
        {
            // The mesh is resolved by its name together with its source file, and the same source
            // file is passed on when the materials are resolved below.
            renderer.setMesh(Scene::resolveMesh(context, record.meshName, record.meshSourceFile), false);
            renderer.setSkinRootName(record.skinRootName);
            const std::vector<Material*> materials =
                Scene::resolveMaterials(context, record.materialNames, record.meshSourceFile);
            for (std::size_t i = 0; i < materials.size(); ++i)
            {
                Material* material = materials[i];
                // The same index reads both lists, so resolveMaterials must not return more
                // entries than there are names.
                const std::string& name = record.materialNames[i];
                // A stand-in (the default material, or none) keeps the stored name for saving.
                if (!name.empty() && (!material || material->getName() != name))
                    renderer.keepMissingMaterialName(i, material, name);
                // A null material is added as well; leaving it out would shift the later materials
                // into the wrong slots.
                renderer.addSharedMaterial(material);
            }
            // One empty entry for each shared material. The count is read after the loop above, so
            // both lists end up equally long.
            renderer.setMaterials(std::vector<Material*>(renderer.getSharedMaterials().size(), nullptr));
            renderer.setCastShadows(record.castShadows);
            renderer.lightmapSize = std::uint8_t(record.lightmapSize);
            renderer.lodMaxDistance = record.lodMaxDistance;
            renderer.cullOverMaxDistance = record.cullOverMaxDistance;
            return {};
        }
    }

    // Describes each kind by its name, its place in the order, its list in SGameObject and its two
    // conversions. The clone function is filled in before add, since the description is moved into
    // the table there and can't be changed through the local variable afterwards.
    void registerRendererKinds()
    {
        ComponentKind camera = ComponentKinds::define<Camera, SCamera>(
            "Camera", ComponentKinds::CameraOrder, &SGameObject::cameras, cameraToRecord, cameraFromRecord);
        camera.clone = ComponentKinds::cloneByOnClone<Camera>();
        ComponentKinds::add(std::move(camera));

        ComponentKind light = ComponentKinds::define<Light, SLight>("Light", ComponentKinds::LightOrder,
                                                                    &SGameObject::lights, lightToRecord, lightFromRecord);
        light.clone = ComponentKinds::cloneByOnClone<Light>();
        ComponentKinds::add(std::move(light));

        ComponentKind meshRenderer = ComponentKinds::define<MeshRenderer, SMeshRenderer>(
            "MeshRenderer", ComponentKinds::MeshRendererOrder, &SGameObject::meshRenderers, meshRendererToRecord,
            meshRendererFromRecord);
        meshRenderer.clone = ComponentKinds::cloneByOnClone<MeshRenderer>();
        ComponentKinds::add(std::move(meshRenderer));

        // What scripts may add: one of each per object.
        CreatableComponents::add({"Camera", true, [] { return new Camera(); }});
        // Each factory allocates a new component and returns the bare pointer, so whoever calls it
        // takes over the object.
        CreatableComponents::add({"Light", true, [] { return new Light(); }});
        CreatableComponents::add({"MeshRenderer", true, [] { return new MeshRenderer(); }});
    }

    namespace
    {
        // What the engine core asks of the renderer's components.
        class RendererComponentService : public RendererService
        {
        public:
            // Any component may be passed: the dynamic cast gives null for other kinds, and for a
            // null pointer, and nothing happens then.
            void reloadLightmaps(Component* component) override
            {
                if (auto* renderer = dynamic_cast<MeshRenderer*>(component))
                    renderer->loadLightmaps();
            }
            void clearBillboards() override { Renderer::clearBillboards(); }
            void forgetBillboards(Component* owner) override
            {
                // Unlike the cast in reloadLightmaps this one isn't checked, so the owner passed
                // in has to be a Transform.
                Renderer::forgetBillboards(static_cast<const Transform*>(owner));
            }
            void rebuildCameraTargets() override { Renderer::recreateCameraTargets(); }
        };

        // Runs while the program's globals are being initialised, through the constant below. The
        // order of such initialisers across source files isn't fixed, so what is called here must
        // not count on another file's globals being constructed already.
        bool installRendererParts()
        {
            // Static, because Services is given its address and the object has to outlive this
            // call.
            static RendererComponentService service;
            Services::setRenderer(&service);
            registerRendererKinds();
            return true;
        }

        // Programs that link the renderer know its kinds from the start.
        [[maybe_unused]] const bool registered = installRendererParts();
    }
}
