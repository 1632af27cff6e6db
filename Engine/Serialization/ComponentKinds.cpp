/*
 * Keeps the table that maps a component's type name to the functions that save, load and clone it,
 * starting with the transform and the spline. Changing the table drops the sorted copy, which
 * inLoadOrder rebuilds on the next request, while find searches the live table. Cloning looks up
 * the component's kind and either calls that kind's own clone or sends the component through save
 * and load. The second path builds its context from the engine, so it needs the Engine singleton
 * to exist.
 */
#include "Serialization/ComponentKinds.h"

#include <algorithm>

#include "Components/Spline.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"

namespace GX
{
    namespace
    {
        // Built by hand instead of through define, because its values sit in fixed fields of the
        // record and not in a list. The object already has its transform, so loading fills that
        // one and adds nothing to the output vector.
        ComponentKind transformKind()
        {
            ComponentKind kind;
            kind.typeName = "Transform";
            kind.loadOrder = ComponentKinds::TransformOrder;
            kind.save = [](Component* component, int, SGameObject& record) {
                auto* transform = static_cast<Transform*>(component);
                record.position = transform->getPosition();
                record.rotation = transform->getRotation();
                record.scale = transform->getScale();
            };
            // World values, each also moving the children: position, scale, rotation.
            kind.load = [](const SGameObject& record, GameObject* object, const ComponentLoadContext&,
                           std::vector<LoadedComponent>&) {
                Transform* transform = object->getTransform();
                if (!transform)
                    return;
                transform->setPosition(record.position.getValue());
                transform->setScale(record.scale.getValue());
                transform->setRotation(record.rotation.getValue());
            };
            // Cloning copies the transform itself.
            kind.clone = [](Component*) -> Component* { return nullptr; };
            return kind;
        }

        // The spline keeps its points and closed flag.
        ComponentKind splineKind()
        {
            ComponentKind kind = ComponentKinds::define<Spline, SSpline>(
                "Spline", ComponentKinds::SplineOrder, &SGameObject::splines,
                [](Spline& spline, SSpline& record) {
                    record.closed = spline.closed;
                    record.points.assign(spline.points.begin(), spline.points.end());
                },
                [](const SSpline& record, Spline& spline, const ComponentLoadContext&) {
                    // Points are appended, which relies on define handing over a newly created
                    // spline.
                    for (const SVector3& point : record.points)
                        spline.points.push_back(point.getValue());
                    spline.closed = record.closed;
                    // An empty function: the spline has nothing left to do once it is attached.
                    return std::function<void()>();
                });
            // define leaves `clone` empty, which would send copies through a record; with this
            // set, ComponentKinds::clone goes to onClone instead.
            kind.clone = [](Component* component) { return component->onClone(); };
            return kind;
        }

        std::vector<ComponentKind>& table()
        {
            // Built on the first call, so code that registers kinds during static initialization
            // finds the table ready in whatever order that runs.
            static std::vector<ComponentKind> kinds{transformKind(), splineKind()};
            return kinds;
        }

        // The table sorted by load order; null after a change.
        std::shared_ptr<const std::vector<ComponentKind>>& sortedTable()
        {
            static std::shared_ptr<const std::vector<ComponentKind>> sorted;
            return sorted;
        }
    }

    ComponentLoadContext ComponentLoadContext::fromEngine(SceneProgress progress)
    {
        Engine& engine = *Engine::getSingleton();
        // `attach` stays empty, so a caller that wants components attached as they load has to set
        // it.
        ComponentLoadContext context;
        context.assetsFolder = engine.assetsPath;
        context.libraryFolder = engine.libraryPath;
        context.builtinFolder = engine.builtinResourcesPath;
        context.progress = std::move(progress);
        return context;
    }

    void ComponentKinds::add(ComponentKind kind)
    {
        auto& kinds = table();
        auto it = std::find_if(kinds.begin(), kinds.end(),
                               [&](const ComponentKind& k) { return k.typeName == kind.typeName; });
        // A replaced kind keeps its slot, and with it its place among kinds of equal load order.
        if (it != kinds.end())
            *it = std::move(kind);
        else
            kinds.push_back(std::move(kind));
        sortedTable().reset();
    }

    void ComponentKinds::remove(const std::string& typeName)
    {
        auto& kinds = table();
        kinds.erase(std::remove_if(kinds.begin(), kinds.end(),
                                   [&](const ComponentKind& k) { return k.typeName == typeName; }),
                    kinds.end());
        // Dropped even when no name matched; the cost is one more sort.
        sortedTable().reset();
    }

    const ComponentKind* ComponentKinds::find(const std::string& typeName)
    {
        for (const ComponentKind& kind : table())
        {
            if (kind.typeName == typeName)
                return &kind;
        }
        return nullptr;
    }

    std::shared_ptr<const std::vector<ComponentKind>> ComponentKinds::inLoadOrder()
    {
        auto& sorted = sortedTable();
        if (!sorted)
        {
            // Sorting a copy keeps the table in registration order. Callers holding an earlier
            // result keep that snapshot alive and unchanged after add or remove.
            auto kinds = std::make_shared<std::vector<ComponentKind>>(table());
            std::stable_sort(kinds->begin(), kinds->end(), [](const ComponentKind& a, const ComponentKind& b) {
                return a.loadOrder < b.loadOrder;
            });
            sorted = std::move(kinds);
        }
        return sorted;
    }

    Component* ComponentKinds::clone(Component* component)
    {
        if (!component)
            return nullptr;
        const ComponentKind* kind = find(component->getComponentType());
        if (!kind)
            return nullptr;
        // The kind's own function has the last word: a null from it, as the transform gives, is
        // returned without trying the record.
        if (kind->clone)
            return kind->clone(component);
        if (!kind->save || !kind->load)
            return nullptr;

        // The fresh record holds just this component in its list, saved with index 0.
        SGameObject record;
        kind->save(component, 0, record);
        std::vector<LoadedComponent> loaded;
        kind->load(record, component->getGameObject(), ComponentLoadContext::fromEngine(), loaded);
        // Happens when the kind's load makes no component, for example when its `create` returns
        // null.
        if (loaded.empty())
            return nullptr;
        // A kind loads every record of its list; only the first is this component.
        for (size_t i = 1; i < loaded.size(); ++i)
            delete loaded[i].component;
        // The caller receives a component that is not attached; its `afterAttach` is dropped along
        // with `loaded`.
        return loaded.front().component;
    }
}
