// Scene-file conversion of the water, the cloud system and the decal renderer.

#include "Effects/EffectKinds.h"

#include "Assets/Material.h"
#include "Core/CreatableComponents.h"
#include "Effects/CloudSystem.h"
#include "Effects/DecalRenderer.h"
#include "Effects/Water.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SEffects.h"

namespace GX
{
    void applyWaterMaterialRecord(Material& material, const SMaterial& record)
    {
        // Read before the record is applied, because loadFromRecord can replace a sampler's
        // texture with nothing. Entry i here belongs to builtinTextures[i] in the loop below, so
        // both loops must walk the table in the same order.
        std::vector<GX::Sampler2D> builtin;
        for (const Water::BuiltinTexture& t : Water::builtinTextures)
            builtin.push_back(material.getUniformSampler2D(t.sampler));
        material.loadFromRecord(record);
        for (std::size_t i = 0; i < Water::builtinTextures.size(); ++i)
        {
            const char* sampler = Water::builtinTextures[i].sampler;
            // The earlier texture comes back only where the material still has the sampler,
            // loading left it empty and there was a texture to restore. A saved foam texture that
            // did load is therefore kept. The stage is read again after loading, so a stage set by
            // the record survives.
            if (material.hasUniform(sampler) && !material.getUniformSampler2D(sampler).texture && builtin[i].texture)
                material.setUniformSampler2D(sampler, {material.getUniformSampler2D(sampler).stage, builtin[i].texture});
        }
    }

    void registerEffectKinds()
    {
        ComponentKind water = ComponentKinds::define<Water, SWater>(
            "Water", ComponentKinds::WaterOrder, &SGameObject::waters,
            [](Water& w, SWater& r) {
                r.size = w.getSize();
                r.reflections = w.getReflections();
                r.reflectSkybox = w.reflectSkybox;
                r.reflectObjects = w.reflectObjects;
                r.reflectionsDistance = w.reflectionsDistance;
                r.reflectionsQuality = w.getReflectionsQuality();
                // The values are stored whole, not by name, since each Water makes its material
                // under a newly generated identifier that a later run could not look up.
                if (w.getMaterial())
                    r.material = w.getMaterial()->makeRecord();
            },
            [](const SWater& r, Water& w, const ComponentLoadContext&) {
                // Applied at once, ahead of the returned function. That function's setReflections
                // then writes USE_REFLECTIONS again, so the component's own flag wins over a
                // define saved with the material.
                if (w.getMaterial())
                    applyWaterMaterialRecord(*w.getMaterial(), r.material);
                // The record is captured by value because the function can run after r is gone;
                // the water is captured by reference and must still exist then.
                return std::function<void()>([&w, r] {
                    // A size outside the limits is ignored by setSize, which leaves the water with
                    // the grid it already has.
                    w.setSize(r.size);
                    w.setReflections(r.reflections);
                    w.reflectSkybox = r.reflectSkybox;
                    w.reflectObjects = r.reflectObjects;
                    w.reflectionsDistance = r.reflectionsDistance;
                    // When reflections are on, this replaces the target that setReflections may
                    // just have made with one of the saved quality.
                    w.setReflectionsQuality(r.reflectionsQuality);
                });
            });
        water.clone = ComponentKinds::cloneByOnClone<Water>();
        ComponentKinds::add(std::move(water));

        ComponentKind clouds = ComponentKinds::define<CloudSystem, SCloudSystem>(
            "CloudSystem", ComponentKinds::CloudSystemOrder, &SGameObject::cloudSystems,
            [](CloudSystem& c, SCloudSystem& r) {
                r.coverage = c.coverage;
                r.density = c.density;
                r.wind = SVector3(c.wind);
                r.layerHeight = c.layerHeight;
                r.layerThickness = c.layerThickness;
                r.spatialScale = c.spatialScale;
                r.animationSpeed = c.animationSpeed;
                // Tells a record written without a material from one holding default values;
                // loading checks it before touching the cloud system's material.
                r.hasMaterial = c.getMaterial() != nullptr;
                if (c.getMaterial())
                    r.material = c.getMaterial()->makeRecord();
            },
            [](const SCloudSystem& r, CloudSystem& c, const ComponentLoadContext&) {
                c.coverage = r.coverage;
                c.density = r.density;
                c.wind = r.wind.getValue();
                c.layerHeight = r.layerHeight;
                c.layerThickness = r.layerThickness;
                c.spatialScale = r.spatialScale;
                c.animationSpeed = r.animationSpeed;
                // The plain values above are set immediately, and just the material waits for the
                // returned function.
                return std::function<void()>([&c, r] {
                    if (r.hasMaterial && c.getMaterial())
                        c.getMaterial()->loadFromRecord(r.material);
                });
            });
        clouds.clone = ComponentKinds::cloneByOnClone<CloudSystem>();
        ComponentKinds::add(std::move(clouds));

        ComponentKind decal = ComponentKinds::define<DecalRenderer, SDecalRenderer>(
            "DecalRenderer", ComponentKinds::DecalRendererOrder, &SGameObject::decalRenderers,
            [](DecalRenderer& d, SDecalRenderer& r) {
                // Decals share their material, so its name is enough. Without a material the name
                // keeps the record's initial value.
                if (d.material)
                    r.material = d.material->getName();
            },
            [](const SDecalRenderer& r, DecalRenderer& d, const ComponentLoadContext& context) {
                // An empty name means no material; any other is looked up in the assets folder
                // being loaded from.
                d.material = r.material.empty() ? nullptr : Material::load(context.assetsFolder, r.material);
                return std::function<void()>();
            });
        decal.clone = ComponentKinds::cloneByOnClone<DecalRenderer>();
        // Marks a decal spawned during play as temporary and restarts its age, so that its
        // lifetime counts from the spawn.
        decal.spawnedWhilePlaying = [](Component* component) {
            auto* d = static_cast<DecalRenderer*>(component);
            d->temporary = true;
            d->age = 0.0;
        };
        ComponentKinds::add(std::move(decal));

        CreatableComponents::add({"Water", true, [] { return new Water(); }});
    }
}
