/*
 * Finds straight paths with Detour and moves agents along them. Setting a target runs findPath and
 * stores its points; update then consumes them frame by frame, with corner marking the next point
 * to reach. Each agent enters itself in the shared navigation state's list on construction and
 * leaves it on destruction, and update reads that list to push overlapping agents apart. Within a
 * frame the order is walking, separation, writing the position, then turning toward the walking
 * direction.
 */
#include "Navigation/NavMeshAgent.h"

#include <algorithm>
#include <cmath>

#include <recastnavigation/DetourNavMeshQuery.h>

#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Core/Time.h"
#include "Navigation/NavigationState.h"

namespace GX
{
    namespace
    {
        float nonNegative(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

        // Shortest-arc spherical interpolation, linear when the two are nearly equal; t is not clamped.
        glm::quat slerpShortest(glm::quat a, glm::quat b, float t)
        {
            float cosine = glm::dot(a, b);
            // q and -q are the same rotation, so flipping one selects the shorter way round.
            if (cosine < 0.0f)
            {
                b = -b;
                cosine = -cosine;
            }
            // Here the sine of the angle nears zero and dividing by it would break down.
            if (cosine > 0.9999999f)
                return glm::quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                                 a.z + (b.z - a.z) * t);
            float angle = std::acos(cosine);
            float s = std::sin(angle);
            float wa = std::sin((1.0f - t) * angle) / s;
            float wb = std::sin(t * angle) / s;
            return glm::quat(a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb);
        }

        // The rotation whose local Z is `forward` and whose local Y is world up made perpendicular to it.
        glm::quat lookRotation(glm::vec3 forward)
        {
            // forward must have unit length, or the matrix below is no pure rotation.
            glm::vec3 up(0.0f, 1.0f, 0.0f);
            glm::vec3 right = glm::cross(up, forward);
            // A forward that points straight up or down has no cross product with up, so world X
            // serves as the right side.
            if (glm::dot(right, right) < 1e-12f)
                right = glm::vec3(1.0f, 0.0f, 0.0f);
            right = glm::normalize(right);
            glm::vec3 trueUp = glm::cross(forward, right);
            return glm::quat_cast(glm::mat3(right, trueUp, forward));
        }
    }

    NavMeshAgent::NavMeshAgent()
    {
        path.x.assign(maxPathPoints, 0.0f);
        path.y.assign(maxPathPoints, 0.0f);
        path.z.assign(maxPathPoints, 0.0f);
        // The list holds raw pointers, so the destructor must remove this one before the memory
        // goes away. Position in the list also breaks ties in update.
        navigationState().agents.push_back(this);
        initManagedObject("NavMeshAgent");
    }

    NavMeshAgent::~NavMeshAgent()
    {
        auto& agents = navigationState().agents;
        agents.erase(std::remove(agents.begin(), agents.end(), this), agents.end());
    }

    Component* NavMeshAgent::onClone()
    {
        // The constructor registers the copy as an agent of its own. The path is not copied, and
        // the target is assigned without a search, so the copy stands still until
        // setTargetPosition finds it a path.
        auto* copy = new NavMeshAgent();
        copy->enabled = enabled;
        copy->radius = radius;
        copy->height = height;
        copy->speed = speed;
        copy->acceleration = acceleration;
        copy->rotationSpeed = rotationSpeed;
        copy->targetPosition = targetPosition;
        return copy;
    }

    void NavMeshAgent::setRadius(float value) { radius = nonNegative(value); }
    void NavMeshAgent::setHeight(float value) { height = nonNegative(value); }
    void NavMeshAgent::setSpeed(float value) { speed = nonNegative(value); }
    void NavMeshAgent::setAcceleration(float value) { acceleration = nonNegative(value); }
    void NavMeshAgent::setRotationSpeed(float value) { rotationSpeed = nonNegative(value); }

    void NavMeshAgent::setTargetPosition(glm::vec3 value)
    {
        targetPosition = value;
        // Without a mesh, query or object only the target is stored, and a path found earlier
        // stays in force.
        if (navigationState().navMesh && navigationState().navQuery && gameObject)
        {
            // The old path is replaced even if the search fails; its count is then 0 and the agent
            // stops.
            path = findPath(gameObject->getTransform()->getPosition(), value);
            // Point 0 is the start itself, so walking begins toward point 1.
            corner = 1;
        }
    }

    NavMeshAgent::PathResult NavMeshAgent::findPath(glm::vec3 start, glm::vec3 end)
    {
        PathResult result;
        result.x.assign(maxPathPoints, 0.0f);
        result.y.assign(maxPathPoints, 0.0f);
        result.z.assign(maxPathPoints, 0.0f);
        result.found = false;
        dtNavMeshQuery* query = navigationState().navQuery;
        if (!query || !navigationState().navMesh)
            return result;

        dtQueryFilter filter;
        // A polygon passes if it has at least one flag bit other than 0x10.
        filter.setIncludeFlags(0xFFEF);
        filter.setExcludeFlags(0);
        // Costs multiply distance by area type, so one unit through area 1 weighs as much as ten
        // through area 0. Areas from 6 up cost 1.
        const float costs[] = {1.0f, 10.0f, 1.0f, 1.0f, 2.0f, 1.5f};
        for (int area = 0; area < DT_MAX_AREAS; ++area)
            filter.setAreaCost(area, area < 6 ? costs[area] : 1.0f);
        // Half sizes of the search box: each end point may lie up to 4 units from the mesh along
        // each axis.
        const float extents[3] = {4.0f, 4.0f, 4.0f};

        // Detour can succeed and still set detail bits, for example for a partial path or a full
        // buffer. Such a result does not count as found.
        auto clean = [](dtStatus status) { return dtStatusSucceed(status) && !(status & DT_STATUS_DETAIL_MASK); };
        dtPolyRef startRef = 0, endRef = 0;
        float startPoint[3], endPoint[3];
        bool ok = clean(query->findNearestPoly(&start.x, extents, &filter, &startRef, startPoint));
        // The call stands before ok so that it runs even after an earlier failure.
        ok = clean(query->findNearestPoly(&end.x, extents, &filter, &endRef, endPoint)) && ok;
        if (!startRef || !endRef)
            return result;

        std::vector<dtPolyRef> corridor(maxPathPoints);
        int corridorCount = 0;
        ok = clean(query->findPath(startRef, endRef, startPoint, endPoint, &filter, corridor.data(), &corridorCount,
                                   maxPathPoints))
             && ok;
        // A partial corridor goes on from here: found ends up false, but the points are filled in.
        // update checks only the count, so the agent walks as far as the corridor leads.
        if (corridorCount == 0)
            return result;

        std::vector<float> points(size_t(maxPathPoints) * 3);
        int count = 0;
        ok = clean(query->findStraightPath(startPoint, endPoint, corridor.data(), corridorCount, points.data(), nullptr,
                                           nullptr, &count, maxPathPoints))
             && ok;
        result.count = count;
        // Detour packs the points as x, y, z triples. count cannot exceed maxPathPoints, the size
        // given to the three arrays above.
        for (int i = 0; i < count; ++i)
        {
            result.x[size_t(i)] = points[size_t(i) * 3];
            result.y[size_t(i)] = points[size_t(i) * 3 + 1];
            result.z[size_t(i)] = points[size_t(i) * 3 + 2];
        }
        result.found = ok && count > 0;
        return result;
    }

    void NavMeshAgent::update()
    {
        // An unattached agent or one without a path stands still.
        if (!enabled || !gameObject || !gameObject->getActive() || path.count < 2)
            return;
        Transform* transform = gameObject->getTransform();
        const float dt = Time::deltaTime * Time::timeScale;
        const glm::vec3 p = transform->getPosition();
        auto point = [this](int i) { return glm::vec3(path.x[size_t(i)], path.y[size_t(i)], path.z[size_t(i)]); };

        // Walk the path by this frame's step, never past a corner: a reached corner hands the rest of the
        // step on to the next one, and the last point stops the agent.
        glm::vec3 c = p;
        glm::vec3 d(0.0f);
        // At speed 3.5 and dt 0.02 the step is 0.14 units.
        float step = nonNegative(speed * 2.0f * dt);
        while (corner < path.count)
        {
            const glm::vec3 toCorner = point(corner) - c;
            const float distance = glm::length(toCorner);
            // A corner at zero distance keeps the previous direction, which avoids dividing by
            // zero.
            if (distance > 0.0f)
                d = toCorner / distance;
            if (distance > step)
            {
                c += d * step;
                break;
            }
            c = point(corner);
            // With a step of 0.5 and a corner 0.2 away, 0.3 remains for the next segment.
            step -= distance;
            ++corner;
        }
        // d stays zero once no corners are left, so an arrived agent can still be pushed but does
        // not turn.
        const bool heading = glm::dot(d, d) > 0.0f;
        // The sideways push between agents on one spot needs a direction even at rest.
        glm::vec3 side = d;
        if (!heading)
        {
            const glm::vec3 forward = transform->getRotation() * glm::vec3(0.0f, 0.0f, 1.0f);
            side = glm::length(glm::vec2(forward.x, forward.z)) > 1e-6f
                       ? glm::normalize(glm::vec3(forward.x, 0.0f, forward.z))
                       : glm::vec3(0.0f, 0.0f, 1.0f);
        }

        const auto& agents = navigationState().agents;
        const size_t self = size_t(std::find(agents.begin(), agents.end(), this) - agents.begin());
        // The second pass starts from the position the first one corrected, which eases overlaps
        // that the first push left or caused.
        for (int pass = 0; pass < 2; ++pass)
        {
            glm::vec3 sum(0.0f);
            int contributions = 0;
            for (size_t i = 0; i < agents.size(); ++i)
            {
                NavMeshAgent* other = agents[i];
                if (other == this || !other->gameObject)
                    continue;
                const glm::vec3 o = other->gameObject->getTransform()->getPosition();
                const float r = radius + other->radius;
                // This test includes height and uses the position at the start of the frame, so
                // agents on separate floors do not push each other. The one below is horizontal
                // and uses the corrected position.
                if (glm::length(p - o) > r)
                    continue;
                glm::vec3 v(c.x - o.x, 0.0f, c.z - o.z);
                float l2 = glm::dot(v, v);
                if (l2 > r * r)
                    continue;
                float l = std::sqrt(l2);
                if (l >= 0.0001f)
                    sum += v * ((r - l) * 0.5f / l) * 0.7f;
                else if (i < self)
                    sum += glm::vec3(-side.z, 0.0f, side.x) * 0.01f;
                else
                    sum += glm::vec3(side.z, 0.0f, -side.x) * 0.01f;
                ++contributions;
            }
            if (contributions > 0)
                c += sum / float(contributions);
        }
        if (c != p)
            transform->setPosition(c, true);
        if (!heading)
            return;

        // The factor is a share of the remaining angle, so turning slows as it nears the goal:
        // rotationSpeed 1 and dt 0.02 give 0.04 of it in this frame. d keeps its height part, so
        // the agent tilts on slopes.
        glm::quat turned = slerpShortest(transform->getRotation(), lookRotation(d), rotationSpeed * 2.0f * dt);
        if (!std::isnan(turned.x) && !std::isnan(turned.y) && !std::isnan(turned.z) && !std::isnan(turned.w))
            transform->setRotation(turned, true);
    }
}
