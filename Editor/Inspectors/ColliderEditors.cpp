#include "Inspectors/ColliderEditors.h"

#include "Inspectors/ComponentEdit.h"
#include "Physics/SphereCollider.h"
#include "Physics/TerrainCollider.h"
#include "Widgets/Property.h"

namespace GX
{
    ComponentEditor* newSphereColliderEditor() { return new SphereColliderEditor(); }

    void SphereColliderEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        const SphereCollider& collider = *static_cast<SphereCollider*>(components.front());

        Edit::addRow<PropBool>(this, "Is Trigger", collider.getIsTrigger(), &SphereColliderEditor::onChangeIsTrigger);
        Edit::addRow<PropFloat>(this, "Radius", collider.getRadius(), &SphereColliderEditor::onChangeRadius);
        Edit::addRow<PropVector3>(this, "Offset Position", collider.getOffsetPosition(),
                                  &SphereColliderEditor::onChangeOffsetPosition);
    }

    void SphereColliderEditor::onChangeIsTrigger(Property*, bool value)
    {
        recordChange<SphereCollider>(
            "Change sphere collider is trigger", value, [](const SphereCollider& c) { return c.getIsTrigger(); },
            [](SphereCollider& c, bool v) { c.setIsTrigger(v); });
    }

    void SphereColliderEditor::onChangeRadius(Property*, float value)
    {
        recordChange<SphereCollider>(
            "Change sphere collider radius", value, [](const SphereCollider& c) { return c.getRadius(); },
            [](SphereCollider& c, float v) { c.setRadius(v); });
    }

    void SphereColliderEditor::onChangeOffsetPosition(Property*, glm::vec3 value)
    {
        recordChange<SphereCollider>(
            "Change sphere collider position", value, [](const SphereCollider& c) { return c.getOffsetPosition(); },
            [](SphereCollider& c, const glm::vec3& v) { c.setOffsetPosition(v); });
    }

    TerrainColliderEditor::TerrainColliderEditor() { setName("TerrainColliderEditor"); }

    ComponentEditor* newTerrainColliderEditor() { return new TerrainColliderEditor(); }

    void TerrainColliderEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        const TerrainCollider& collider = *static_cast<TerrainCollider*>(components.front());
        Edit::addRow<PropBool>(this, "Is Trigger", collider.getIsTrigger(), &TerrainColliderEditor::onChangeIsTrigger);
    }

    void TerrainColliderEditor::onChangeIsTrigger(Property*, bool value)
    {
        recordChange<TerrainCollider>(
            "Change terrain collider is trigger", value, [](const TerrainCollider& c) { return c.getIsTrigger(); },
            [](TerrainCollider& c, bool v) { c.setIsTrigger(v); });
    }
}
