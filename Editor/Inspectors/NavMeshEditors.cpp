/*
 * Fills the inspectors for navigation agents and obstacles. In both, init shows the values of the
 * first selected component and ties each row to a callback. The callback gives recordChange a
 * change text, the new value, and a getter and setter for one property, so it never touches a
 * component directly.
 */
#include "Inspectors/NavMeshEditors.h"

#include "Inspectors/ComponentEdit.h"
#include "Navigation/NavMeshAgent.h"
#include "Navigation/NavMeshObstacle.h"
#include "Widgets/Property.h"

namespace GX
{
    NavMeshAgentEditor::NavMeshAgentEditor() { setName("NavMeshAgentEditor"); }

    ComponentEditor* newNavMeshAgentEditor() { return new NavMeshAgentEditor(); }

    void NavMeshAgentEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        // With no components there is nothing to read, and front() on an empty vector is
        // undefined.
        if (components.empty())
            return;
        // The cast is unchecked, so the list must hold agents. The reference is needed only while
        // the rows are built.
        const NavMeshAgent& agent = *static_cast<NavMeshAgent*>(components.front());
        Edit::addRow<PropFloat>(this, "Radius", agent.getRadius(), &NavMeshAgentEditor::onChangeRadius);
        Edit::addRow<PropFloat>(this, "Height", agent.getHeight(), &NavMeshAgentEditor::onChangeHeight);
        Edit::addRow<PropFloat>(this, "Speed", agent.getSpeed(), &NavMeshAgentEditor::onChangeSpeed);
        Edit::addRow<PropFloat>(this, "Rotation speed", agent.getRotationSpeed(),
                                &NavMeshAgentEditor::onChangeRotationSpeed);
        Edit::addRow<PropFloat>(this, "Acceleration", agent.getAcceleration(),
                                &NavMeshAgentEditor::onChangeAcceleration);
    }

    void NavMeshAgentEditor::onChangeRadius(Property*, float value)
    {
        // The getter and setter must name the same property, since one reads the value that the
        // other replaces. The template argument sets the component type that both of them receive.
        // The other callbacks follow the same pattern.
        recordChange<NavMeshAgent>(
            "Change navmesh agent radius", value, [](const NavMeshAgent& a) { return a.getRadius(); },
            [](NavMeshAgent& a, float v) { a.setRadius(v); });
    }

    void NavMeshAgentEditor::onChangeHeight(Property*, float value)
    {
        recordChange<NavMeshAgent>(
            "Change navmesh agent height", value, [](const NavMeshAgent& a) { return a.getHeight(); },
            [](NavMeshAgent& a, float v) { a.setHeight(v); });
    }

    void NavMeshAgentEditor::onChangeSpeed(Property*, float value)
    {
        recordChange<NavMeshAgent>(
            "Change navmesh agent speed", value, [](const NavMeshAgent& a) { return a.getSpeed(); },
            [](NavMeshAgent& a, float v) { a.setSpeed(v); });
    }

    void NavMeshAgentEditor::onChangeRotationSpeed(Property*, float value)
    {
        // Movement speed and rotation speed are separate properties with their own change texts,
        // so an edit of one leaves the other as it was.
        recordChange<NavMeshAgent>(
            "Change navmesh agent rotation speed", value, [](const NavMeshAgent& a) { return a.getRotationSpeed(); },
            [](NavMeshAgent& a, float v) { a.setRotationSpeed(v); });
    }

    void NavMeshAgentEditor::onChangeAcceleration(Property*, float value)
    {
        recordChange<NavMeshAgent>(
            "Change navmesh agent acceleration", value, [](const NavMeshAgent& a) { return a.getAcceleration(); },
            [](NavMeshAgent& a, float v) { a.setAcceleration(v); });
    }

    ComponentEditor* newNavMeshObstacleEditor() { return new NavMeshObstacleEditor(); }

    void NavMeshObstacleEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        // As with the agents, only the first obstacle supplies the displayed values, even if
        // several are selected.
        const NavMeshObstacle& obstacle = *static_cast<NavMeshObstacle*>(components.front());

        Edit::addRow<PropVector3>(this, "Size", obstacle.getSize(), &NavMeshObstacleEditor::onChangeSize);
        Edit::addRow<PropVector3>(this, "Offset", obstacle.getOffset(), &NavMeshObstacleEditor::onChangeOffset);
    }

    void NavMeshObstacleEditor::onChangeSize(Property*, glm::vec3 value)
    {
        // The row delivers the whole vector, so all three components are passed on even when just
        // one axis was edited.
        recordChange<NavMeshObstacle>(
            "Change navmesh obstacle size", value, [](const NavMeshObstacle& o) { return o.getSize(); },
            [](NavMeshObstacle& o, const glm::vec3& v) { o.setSize(v); });
    }

    void NavMeshObstacleEditor::onChangeOffset(Property*, glm::vec3 value)
    {
        // The offset is handled apart from the size, so moving the box does not resize it.
        recordChange<NavMeshObstacle>(
            "Change navmesh obstacle offset", value, [](const NavMeshObstacle& o) { return o.getOffset(); },
            [](NavMeshObstacle& o, const glm::vec3& v) { o.setOffset(v); });
    }
}
