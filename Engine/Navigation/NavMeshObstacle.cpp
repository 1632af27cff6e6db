/*
 * Keeps one box per component in the tile cache in step with the component's state and its
 * object's transform. Attaching lists the component in the shared navigation state, and a live one
 * then goes through addObstacle, which stores the cache's reference. A non-zero obstacleRef means
 * the box is in the cache, and both adding and removing test it first, so repeated calls do no
 * harm. Movement is found by polling: update compares current values with the last ones seen and
 * replaces the box on a difference.
 */
#include "Navigation/NavMeshObstacle.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <recastnavigation/DetourTileCache.h>

#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Navigation/NavigationState.h"

namespace GX
{
    namespace
    {
        // Turns (-2, NaN, 3) into (0, 0, 3). The finite test is needed because NaN < 0 is false,
        // and a NaN in size would differ from lastSize at each update and replace the box each
        // time.
        glm::vec3 nonNegative(glm::vec3 v)
        {
            for (int i = 0; i < 3; ++i)
                if (!std::isfinite(v[i]) || v[i] < 0.0f)
                    v[i] = 0.0f;
            return v;
        }

        glm::vec3 finite(glm::vec3 v)
        {
            for (int i = 0; i < 3; ++i)
                if (!std::isfinite(v[i]))
                    v[i] = 0.0f;
            return v;
        }
    }

    NavMeshObstacle::~NavMeshObstacle()
    {
        // The list holds raw pointers, so this one must go before the object does. After a normal
        // detach nothing is found and the erase does nothing.
        auto& obstacles = navigationState().obstacles;
        obstacles.erase(std::remove(obstacles.begin(), obstacles.end(), this), obstacles.end());
    }

    bool NavMeshObstacle::isLive() const
    {
        return enabled && gameObject && gameObject->getActive();
    }

    void NavMeshObstacle::setSize(glm::vec3 value) { size = nonNegative(value); }
    void NavMeshObstacle::setOffset(glm::vec3 value) { offset = finite(value); }

    void NavMeshObstacle::onAttach()
    {
        attached = true;
        // Components that are not live are listed as well; only the box itself waits for isLive.
        navigationState().obstacles.push_back(this);
        if (isLive())
            addObstacle();
    }

    void NavMeshObstacle::onDetach()
    {
        attached = false;
        auto& obstacles = navigationState().obstacles;
        obstacles.erase(std::remove(obstacles.begin(), obstacles.end(), this), obstacles.end());
        removeObstacle();
    }

    void NavMeshObstacle::onStateChanged()
    {
        if (isLive())
            addObstacle();
        else
            removeObstacle();
    }

    // Copies the settings but not obstacleRef, because the box in the cache belongs to the
    // original. The copy gets its own when it is attached.
    Component* NavMeshObstacle::onClone()
    {
        auto* copy = new NavMeshObstacle();
        copy->enabled = enabled;
        copy->size = size;
        copy->offset = offset;
        return copy;
    }

    void NavMeshObstacle::refresh()
    {
        if (attached && isLive())
            addObstacle();
    }

    void NavMeshObstacle::removeObstacle()
    {
        NavigationState& s = navigationState();
        if (obstacleRef == 0 || !s.tileCache)
            return;
        // The ref is dropped only once its removal is queued (the cache
        // refuses requests beyond its 64 pending ones).
        if (dtStatusFailed(s.tileCache->removeObstacle(obstacleRef)))
            return;
        obstacleRef = 0;
        if (s.navMesh)
            s.tileCache->update(0, s.navMesh);
    }

    // If the removal is refused the reference stays set and addObstacle returns at once, so one
    // component never holds two boxes.
    void NavMeshObstacle::readd()
    {
        removeObstacle();
        addObstacle();
    }

    void NavMeshObstacle::update()
    {
        if (!isLive())
            return;
        Transform* t = gameObject->getTransform();
        if (size != lastSize)
        {
            lastSize = size;
            readd();
        }
        if (offset != lastOffset)
        {
            lastOffset = offset;
            readd();
        }
        if (t->getPosition() != lastPosition)
        {
            lastPosition = t->getPosition();
            readd();
        }
        if (t->getRotation() != lastRotation)
        {
            lastRotation = t->getRotation();
            readd();
        }
        if (t->getScale() != lastScale)
        {
            lastScale = t->getScale();
            readd();
        }
    }

    // Takes the axis-aligned world box around the transformed cube. The three bits of i choose the
    // corner signs, so 5 is (1, -1, 1). A box of half extents 1 turned 45 degrees about y reaches
    // about 1.41 on x and z.
    void NavMeshObstacle::getBounds(glm::vec3& minimum, glm::vec3& maximum)
    {
        glm::mat4 m = gameObject ? gameObject->getTransform()->getTransformMatrix() : glm::mat4(1.0f);
        m = m * glm::translate(glm::mat4(1.0f), offset) * glm::scale(glm::mat4(1.0f), size);
        minimum = glm::vec3(INFINITY);
        maximum = glm::vec3(-INFINITY);
        for (int i = 0; i < 8; ++i)
        {
            glm::vec4 corner(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f, 1.0f);
            glm::vec3 w = glm::vec3(m * corner);
            minimum = glm::min(minimum, w);
            maximum = glm::max(maximum, w);
        }
    }

    void NavMeshObstacle::addObstacle()
    {
        NavigationState& s = navigationState();
        if (obstacleRef != 0 || !s.tileCache)
            return;
        glm::vec3 minimum, maximum;
        getBounds(minimum, maximum);
        dtObstacleRef ref = 0;
        // A full request queue or no free slot: tried again at the next change.
        if (dtStatusSucceed(s.tileCache->addBoxObstacle(&minimum.x, &maximum.x, &ref)))
            obstacleRef = ref;
        if (s.navMesh)
            s.tileCache->update(0, s.navMesh);
    }
}
