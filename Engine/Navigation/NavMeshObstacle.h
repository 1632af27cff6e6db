#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Components/Component.h"

namespace GX
{
    // Cuts a box out of the navigation mesh through the tile cache and follows
    // its object when it moves ("NavMeshObstacle").
    class NavMeshObstacle : public Component
    {
    public:
        NavMeshObstacle() { initManagedObject("NavMeshObstacle"); }
        ~NavMeshObstacle() override;

        std::string getComponentType() const override { return "NavMeshObstacle"; }
        void onAttach() override;
        void onDetach() override;
        void onStateChanged() override;
        Component* onClone() override;

        // Re-adds the box when its size, offset or the object's pose changed.
        void update();
        // Adds the box to the tile cache unless it is already in it.
        void addObstacle();
        // The world box the obstacle cuts.
        void getBounds(glm::vec3& minimum, glm::vec3& maximum);

        // The tile cache was replaced: the old reference means nothing now.
        void forgetReference() { obstacleRef = 0; }
        // Joins the current tile cache when enabled.
        void refresh();

        const glm::vec3& getSize() const { return size; }
        const glm::vec3& getOffset() const { return offset; }
        // Half extents; negative or non-finite components become 0.
        void setSize(glm::vec3 value);
        void setOffset(glm::vec3 value);
        std::uint32_t getObstacleRef() const { return obstacleRef; }

    private:
        bool isLive() const;
        void removeObstacle();
        void readd();

        glm::vec3 size = glm::vec3(1.0f);
        glm::vec3 offset = glm::vec3(0.0f);
        std::uint32_t obstacleRef = 0;
        glm::vec3 lastPosition = glm::vec3(0.0f);
        glm::quat lastRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        glm::vec3 lastScale = glm::vec3(1.0f);
        glm::vec3 lastSize = glm::vec3(1.0f);
        glm::vec3 lastOffset = glm::vec3(1.0f);
    };
}
