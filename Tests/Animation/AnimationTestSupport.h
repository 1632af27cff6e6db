#pragma once

// Shared set-up of the animation tests: a scripting double that records the
// end events, the engine's animation parts installed, and clips built in
// memory with one key per frame.

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "Animation/Animation.h"
#include "Assets/AnimationClip.h"
#include "Components/Transform.h"
#include "Core/CoreDoubles.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Core/Services.h"
#include "Core/Time.h"

namespace animtest
{
    // The scripting double, with twins for the animation and the spline, that
    // records every call with an object and a text argument.
    class RecordingScripting : public CoreTest::FakeScripting
    {
    public:
        struct Call
        {
            MonoObject* object = nullptr;
            std::string method;
            std::string signature;
            MonoObject* argument = nullptr;
            std::string text;
        };

        RecordingScripting()
        {
            running = true;
            classes["Animation"] = reinterpret_cast<MonoClass*>(0x40);
            classes["Spline"] = reinterpret_cast<MonoClass*>(0x50);
        }

        void executeWithObjectAndText(MonoObject* object, const std::string& method, const std::string& signature,
                                      MonoObject* argument, const std::string& text) override
        {
            calls.push_back({object, method, signature, argument, text});
        }

        std::vector<std::string> texts() const
        {
            std::vector<std::string> out;
            for (const Call& call : calls)
                out.push_back(call.text);
            return out;
        }

        std::vector<Call> calls;
    };

    // The double installed, the animation parts installed, the game running at
    // time scale 1; objects and clips are gone afterwards.
    class AnimationTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            GX::Services::setScripting(&scripting);
            GX::installAnimation();
            engine.clear();
            savedRuntime = engine.isRuntime;
            savedScale = GX::Time::timeScale;
            engine.isRuntime = true;
            GX::Time::timeScale = 1.0f;
        }

        void TearDown() override
        {
            engine.clear();
            engine.isRuntime = savedRuntime;
            GX::Time::timeScale = savedScale;
            GX::Services::setScripting(nullptr);
        }

        GX::GameObject* makeObject(const std::string& name, GX::GameObject* parent = nullptr)
        {
            return CoreTest::makeObject(name, parent);
        }

        GX::Animation* addAnimation(GX::GameObject* object)
        {
            auto* animation = new GX::Animation();
            object->addComponent(animation);
            return animation;
        }

        // A clip of `frames` frames at `fps` (not registered; freed with the test).
        GX::AnimationClip* makeClip(int frames, float fps = 10.0f)
        {
            clips.emplace_back(GX::AnimationClip::create("", "Test" + std::to_string(clips.size())));
            GX::AnimationClip* clip = clips.back().get();
            clip->duration = static_cast<float>(frames);
            clip->framesPerSecond = fps;
            return clip;
        }

        // A node of the clip; position(frame) gives the position key of each
        // frame 0 .. duration - 1, and rotation(frame) the rotation when given.
        template <class PositionFn>
        GX::AnimationClipNode* addNode(GX::AnimationClip* clip, const std::string& name, PositionFn position)
        {
            auto* node = new GX::AnimationClipNode();
            node->name = name;
            node->nameHash = GX::Hash::fnv1a(name);
            node->clip = clip;
            for (int frame = 0; frame < static_cast<int>(clip->duration); ++frame)
                node->positionKeys.push_back({static_cast<double>(frame), position(frame)});
            clip->nodes.push_back(node);
            return node;
        }

        GX::AnimationClipInfo entry(GX::AnimationClip* clip, const std::string& name, int start, int end,
                                    bool loop = false, float speed = 1.0f)
        {
            GX::AnimationClipInfo info;
            info.clip = clip;
            info.name = name;
            info.startFrame = start;
            info.endFrame = end;
            info.loop = loop;
            info.speed = speed;
            return info;
        }

        static glm::mat4 localMatrix(GX::Transform* t)
        {
            const glm::mat4 world = t->getTransformMatrix();
            return t->getParent() ? glm::inverse(t->getParent()->getTransformMatrix()) * world : world;
        }

        RecordingScripting scripting;
        GX::Engine& engine = *GX::Engine::getSingleton();
        std::vector<std::unique_ptr<GX::AnimationClip>> clips;

    private:
        bool savedRuntime = true;
        float savedScale = 1.0f;
    };

    inline void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
        EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
        EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
    }

    inline void expectNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance = 1e-4f)
    {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "column " << c << " row " << r;
    }
}
