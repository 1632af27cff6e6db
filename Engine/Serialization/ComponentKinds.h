#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Components/Component.h"
#include "Serialization/SGameObject.h"
#include "Serialization/SceneServices.h"

namespace GX
{
    class GameObject;

    // A component made from its record. Scene loading attaches each one as
    // soon as it is made and then runs its `afterAttach` (the steps that need
    // an attached component); the saved `index` restores the order at the end.
    struct LoadedComponent
    {
        Component* component = nullptr;
        int index = 0;
        std::function<void()> afterAttach;
    };

    // Where the assets named by a loaded object are read from, and what
    // becomes of each component made.
    struct ComponentLoadContext
    {
        std::string assetsFolder;
        std::string libraryFolder;
        std::string builtinFolder;
        SceneProgress progress;
        // Called for each component right after it is made from its record,
        // before the next record; empty: components are only collected.
        std::function<void(LoadedComponent& component)> attach;

        // The engine's assets, library and built-in resources folders.
        static ComponentLoadContext fromEngine(SceneProgress progress = nullptr);
    };

    // One kind of component as scene and prefab files know it: how it becomes
    // a record of its list in `GX::SGameObject` and back. Every component type
    // registers here; types without an entry are not saved.
    struct ComponentKind
    {
        std::string typeName;
        // Position among the kinds when an object is filled from its record
        // (the transform is 0, the mesh renderer 1, ... the CSG model 35).
        int loadOrder = 0;
        // Appends the component's record, with `enabled` and `index` set.
        std::function<void(Component* component, int index, SGameObject& record)> save;
        // One component per record of the kind's list, in list order, each
        // with the record's enabled flag applied and handed to the context's
        // `attach` before the next record is read.
        std::function<void(const SGameObject& record, GameObject* object, const ComponentLoadContext& context,
                           std::vector<LoadedComponent>& out)>
            load;
        // A copy for a cloned object; when empty, ComponentKinds::clone saves
        // the component and loads the record back (enough for kinds whose
        // loading has no step after attaching).
        std::function<Component*(Component* component)> clone;
        // A component of a prefab instantiated while the game runs.
        std::function<void(Component* component)> spawnedWhilePlaying;
    };

    // The engine's table of component kinds. The transform is registered from
    // the start: it writes the object's world position, rotation and scale
    // into the fixed part of the object record and reads them back.
    class ComponentKinds
    {
    public:
        // Creation order of the kinds when an object is filled.
        enum LoadOrder
        {
            TransformOrder = 0,
            MeshRendererOrder, DecalRendererOrder, LightOrder, CameraOrder, AnimationOrder,
            BoxColliderOrder, CapsuleColliderOrder, SphereColliderOrder, MeshColliderOrder,
            TerrainColliderOrder, VehicleOrder, RigidBodyOrder, FixedJointOrder, FreeJointOrder,
            HingeJointOrder, ConeTwistJointOrder, AudioListenerOrder, AudioSourceOrder,
            VideoPlayerOrder, NavMeshAgentOrder, NavMeshObstacleOrder, CanvasOrder, ImageOrder,
            TextOrder, ButtonOrder, MaskOrder, TextInputOrder, MonoScriptOrder, TerrainOrder,
            ParticleSystemOrder, WaterOrder, CloudSystemOrder, SplineOrder, CSGBrushOrder,
            CSGModelOrder
        };

        // Registers a kind, replacing one of the same type name.
        static void add(ComponentKind kind);
        static void remove(const std::string& typeName);
        static const ComponentKind* find(const std::string& typeName);
        // Every kind, ascending by load order (ties in registration order);
        // sorted once per change of the kinds, shared by the callers.
        static std::shared_ptr<const std::vector<ComponentKind>> inLoadOrder();

        // A copy of the component for a cloned object, or null when its kind
        // is unknown or makes no copies.
        static Component* clone(Component* component);

        // A kind's `clone` that copies through the component's own onClone.
        template <typename C>
        static std::function<Component*(Component*)> cloneByOnClone()
        {
            return [](Component* component) { return static_cast<C*>(component)->onClone(); };
        }

        // Builds a kind from its record list and two conversions. `toRecord`
        // fills the record beyond `enabled` and `index`; `fromRecord` applies
        // a record to a new component (whose enabled flag is already set
        // through its virtual setEnabled) and may return the steps to run once
        // it is attached. Kinds that need more write `load` themselves.
        //
        //   ComponentKinds::add(ComponentKinds::define<Light, SLight>(
        //       "Light", ComponentKinds::LightOrder, &SGameObject::lights,
        //       [](Light& l, SLight& r) { r.intensity = l.getIntensity(); },
        //       [](const SLight& r, Light& l, const ComponentLoadContext&) {
        //           l.setIntensity(r.intensity);
        //           return std::function<void()>();
        //       }));
        template <typename C, typename R>
        static ComponentKind define(std::string typeName, int loadOrder, std::vector<R> SGameObject::*list,
                                    std::function<void(C& component, R& record)> toRecord,
                                    std::function<std::function<void()>(const R& record, C& component,
                                                                        const ComponentLoadContext& context)>
                                        fromRecord,
                                    std::function<C*()> create = [] { return new C(); })
        {
            ComponentKind kind;
            kind.typeName = std::move(typeName);
            kind.loadOrder = loadOrder;
            kind.save = [list, toRecord](Component* component, int index, SGameObject& record) {
                R saved;
                saved.enabled = component->getEnabled();
                saved.index = index;
                if (toRecord)
                    toRecord(static_cast<C&>(*component), saved);
                (record.*list).push_back(std::move(saved));
            };
            kind.load = [list, fromRecord, create](const SGameObject& record, GameObject*,
                                                   const ComponentLoadContext& context,
                                                   std::vector<LoadedComponent>& out) {
                for (const R& saved : record.*list)
                {
                    C* component = create();
                    if (!component)
                        continue;
                    component->setEnabled(saved.enabled);
                    LoadedComponent loaded;
                    loaded.component = component;
                    loaded.index = saved.index;
                    try
                    {
                        if (fromRecord)
                            loaded.afterAttach = fromRecord(saved, *component, context);
                    }
                    catch (...)
                    {
                        delete component;
                        throw;
                    }
                    if (context.attach)
                        context.attach(loaded);
                    out.push_back(std::move(loaded));
                }
            };
            return kind;
        }
    };
}
