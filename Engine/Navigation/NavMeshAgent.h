#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "Components/Component.h"

namespace GX
{
    // Moves its object along a path on the scene's navigation mesh toward a
    // target that scripts set, keeping apart from other agents and turning
    // toward its direction of travel ("NavMeshAgent"). Moves only while the
    // game runs; the path is found when the target is set. It walks the path
    // corner by corner and stops on its last point, where only separation
    // still moves it.
    class NavMeshAgent : public Component
    {
    public:
        static constexpr int maxPathPoints = 2048;

        // Straight-path points in world space.
        struct PathResult
        {
            std::vector<float> x, y, z;
            int count = 0;
            bool found = true;
        };

        NavMeshAgent();
        ~NavMeshAgent() override;

        std::string getComponentType() const override { return "NavMeshAgent"; }
        Component* onClone() override;

        // Stores the target; with a navigation mesh, finds the path to it from the object.
        void setTargetPosition(glm::vec3 value);
        const glm::vec3& getTargetPosition() const { return targetPosition; }
        // The straight path between two points on the mesh (count 0 without one).
        static PathResult findPath(glm::vec3 start, glm::vec3 end);
        // One frame of movement along the path (never past its current corner, stopping at the
        // last point), separation from other agents and turning.
        void update();

        float getRadius() const { return radius; }
        float getHeight() const { return height; }
        float getSpeed() const { return speed; }
        float getAcceleration() const { return acceleration; }
        float getRotationSpeed() const { return rotationSpeed; }
        const PathResult& getPath() const { return path; }
        // The path point the agent heads for (count when it has arrived).
        int getCorner() const { return corner; }
        // Whether the agent has reached the last point of its path.
        bool hasArrived() const { return path.count > 0 && corner >= path.count; }
        // Negative or non-finite values become 0.
        void setRadius(float value);
        void setHeight(float value);
        void setSpeed(float value);
        void setAcceleration(float value);
        void setRotationSpeed(float value);

    private:
        float radius = 0.6f;
        float height = 2.0f;
        float speed = 3.5f;
        float acceleration = 8.0f;
        float rotationSpeed = 1.0f;
        glm::vec3 targetPosition = glm::vec3(0.0f);
        PathResult path;
        int corner = 1;
    };
}
