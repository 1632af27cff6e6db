// Scene-file conversions of the agent and obstacle, and the manager behind
// the scene's navigation seam.

#include "Components/Spline.h"
#include "Core/CreatableComponents.h"
#include "Navigation/NavMeshAgent.h"
#include "Navigation/NavMeshObstacle.h"
#include "Navigation/NavigationManager.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SAudioNavigation.h"
#include "Serialization/SceneServices.h"

namespace GX
{
    namespace
    {
        using AfterAttach = std::function<void()>;

        // Adapts the manager's named settings to the flat, index-addressed list that the scene
        // code exchanges. The two settings methods must agree on the position of every value.
        class NavigationSceneService : public SceneNavigationService
        {
        public:
            Settings getSettings() override
            {
                const NavMeshSettings& s = NavigationManager::getSettings();
                // The order here is the contract with setSettings: cellSize is ninth in this list,
                // so it comes back as v[8]. Inserting a value in the middle would shift those
                // after it.
                return {s.walkableSlopeAngle, s.walkableHeight, s.walkableClimb, s.walkableRadius, s.maxEdgeLength,
                        s.maxSimplificationError, s.minRegionArea, s.mergeRegionArea, s.cellSize, s.cellHeight};
            }

            void setSettings(const Settings& v) override
            {
                NavMeshSettings s;
                s.walkableSlopeAngle = v[0];
                s.walkableHeight = v[1];
                s.walkableClimb = v[2];
                s.walkableRadius = v[3];
                s.maxEdgeLength = v[4];
                s.maxSimplificationError = v[5];
                s.minRegionArea = v[6];
                s.mergeRegionArea = v[7];
                s.cellSize = v[8];
                s.cellHeight = v[9];
                // The result is not passed on. If the cell size or height is refused, all ten
                // previous values stay in force, not just the refused one.
                NavigationManager::setSettings(s);
            }

            void setScenePath(const std::string& path) override { NavigationManager::setScenePath(path); }
        };
    }

    // Registers the navigation service, the two component kinds and the script-creatable
    // components. The static flag makes a second call return before it registers anything twice.
    void installNavigation()
    {
        static bool installed = false;
        if (installed)
            return;
        installed = true;

        // Static because setNavigation receives its address, which must stay valid after this
        // function returns.
        static NavigationSceneService service;
        SceneServices::setNavigation(&service);

        // The first lambda copies component to record for saving, the second record to component
        // for loading. A new property needs a line in both, or it is lost on a round trip.
        ComponentKind agent = ComponentKinds::define<NavMeshAgent, SNavMeshAgent>(
            "NavMeshAgent", ComponentKinds::NavMeshAgentOrder, &SGameObject::navMeshAgents,
            [](NavMeshAgent& c, SNavMeshAgent& r) {
                r.radius = c.getRadius();
                r.height = c.getHeight();
                r.speed = c.getSpeed();
                r.acceleration = c.getAcceleration();
                r.rotationSpeed = c.getRotationSpeed();
            },
            [](const SNavMeshAgent& r, NavMeshAgent& c, const ComponentLoadContext&) {
                c.setRadius(r.radius);
                c.setHeight(r.height);
                c.setSpeed(r.speed);
                c.setAcceleration(r.acceleration);
                c.setRotationSpeed(r.rotationSpeed);
                // An empty function: the agent leaves no further work to its caller.
                return AfterAttach();
            });
        // Must be set before the next line moves the kind away.
        agent.clone = ComponentKinds::cloneByOnClone<NavMeshAgent>();
        ComponentKinds::add(std::move(agent));

        ComponentKind obstacle = ComponentKinds::define<NavMeshObstacle, SNavMeshObstacle>(
            "NavMeshObstacle", ComponentKinds::NavMeshObstacleOrder, &SGameObject::navMeshObstacles,
            [](NavMeshObstacle& c, SNavMeshObstacle& r) {
                r.size = c.getSize();
                r.offset = c.getOffset();
            },
            [](const SNavMeshObstacle& r, NavMeshObstacle& c, const ComponentLoadContext&) {
                // The record keeps size and offset in its own types, so loading unwraps them with
                // getValue.
                c.setSize(r.size.getValue());
                c.setOffset(r.offset.getValue());
                return AfterAttach();
            });
        obstacle.clone = ComponentKinds::cloneByOnClone<NavMeshObstacle>();
        ComponentKinds::add(std::move(obstacle));

        // What scripts may add: one agent and one spline per object, obstacles any number of times.
        CreatableComponents::add({"NavMeshAgent", true, [] { return new NavMeshAgent(); }});
        // The flag is false here because an object may carry several obstacles; true limits the
        // other two to one.
        CreatableComponents::add({"NavMeshObstacle", false, [] { return new NavMeshObstacle(); }});
        CreatableComponents::add({"Spline", true, [] { return new Spline(); }});
    }
}
