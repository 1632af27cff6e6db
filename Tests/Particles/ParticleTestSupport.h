#pragma once

// Shared set-up of the particle tests: a clean engine per case (the renderer
// test base), the particle vertex layout, the real frame time of one step and
// a seam to feed the shared random sequence.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Random.h"
#include "Core/Time.h"
#include "Particles/ParticleSystem.h"
#include "Renderer/Renderer.h"
#include "Support/RendererTest.h"

namespace particletest
{
    constexpr float step = 1.0f / 60.0f;

    // Feeds the shared sequence with values, repeated, until it is destroyed.
    struct RandomValues
    {
        explicit RandomValues(std::vector<int> values)
        {
            GX::Random::setSource([values, i = std::size_t(0)]() mutable { return values[i++ % values.size()]; });
        }
        ~RandomValues() { GX::Random::setSource({}); }
    };

    class ParticleTest : public testsupport::RendererTest
    {
    protected:
        void SetUp() override
        {
            RendererTest::SetUp();
            GX::Renderer::createVertexLayouts();
            savedDelta = GX::Time::deltaTime;
            savedScale = GX::Time::timeScale;
            GX::Time::deltaTime = step;
            GX::Time::timeScale = 1.0f;
            GX::Random::seed(1);
        }

        void TearDown() override
        {
            RendererTest::TearDown();
            GX::Time::deltaTime = savedDelta;
            GX::Time::timeScale = savedScale;
            GX::Random::setSource({});
        }

        // A new object at `position` with a particle system of one emitter.
        GX::ParticleEmitter* emitter(glm::vec3 position = glm::vec3(0.0f))
        {
            object = GX::Engine::getSingleton()->createGameObject();
            object->getTransform()->setPosition(position);
            system = new GX::ParticleSystem();
            object->addComponent(system);
            return system->addEmitter();
        }

        // Steps the system `count` times through its component update.
        void steps(int count, float dt = step)
        {
            for (int i = 0; i < count; ++i)
                system->onUpdate(dt);
        }

        GX::GameObject* object = nullptr;
        GX::ParticleSystem* system = nullptr;

    private:
        float savedDelta = 0.0f;
        float savedScale = 1.0f;
    };
}
