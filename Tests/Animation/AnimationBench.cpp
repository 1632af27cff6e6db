// The animation component's update against the clip sampling it is made of:
// 100 copies of a 50-node hierarchy cross-fading two 60-frame clips, and the
// same sample calls on the same transforms alone. The update must pose every
// node (both clips hold them at height 1): a run that does not is an error.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Animation/Animation.h"
#include "Assets/AnimationClip.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"

#include <glm/gtc/quaternion.hpp>

namespace
{
    constexpr int copies = 100;
    constexpr int nodesPerCopy = 50;
    constexpr int frames = 60;

    // A clip moving and turning every node; `phase` tells the two clips apart.
    GX::AnimationClip* makeClip(float phase)
    {
        GX::AnimationClip* clip = GX::AnimationClip::create("", "Bench" + std::to_string(phase));
        clip->duration = static_cast<float>(frames);
        clip->framesPerSecond = 30.0f;
        for (int n = 0; n < nodesPerCopy; ++n)
        {
            auto* node = new GX::AnimationClipNode();
            node->name = "Node" + std::to_string(n);
            node->nameHash = GX::Hash::fnv1a(node->name);
            node->clip = clip;
            for (int f = 0; f < frames; ++f)
            {
                // Each node runs one frame ahead of the node before it, so neighbours get
                // different poses: node 1 at frame 0 has the angle of node 0 at frame 1.
                const float a = phase + 0.05f * static_cast<float>(f + n);
                // Height is 1 in every key of both clips, so a blend whose weights sum to 1 also
                // gives 1, whatever the weights are. AnimationUpdate's check rests on this.
                node->positionKeys.push_back({double(f), glm::vec3(std::sin(a), 1.0f, std::cos(a))});
                node->rotationKeys.push_back({double(f), glm::angleAxis(a, glm::normalize(glm::vec3(1, 2, 3)))});
                node->scaleKeys.push_back({double(f), glm::vec3(1.0f + 0.1f * std::sin(a))});
            }
            clip->nodes.push_back(node);
        }
        return clip;
    }

    // The scene both benchmarks share. It owns the two clips, while the objects are created
    // through the engine singleton. In targets[c][n], n is the same index as in a clip's nodes,
    // which SampleAlone relies on.
    struct Rig
    {
        std::vector<GX::Animation*> animations;
        std::vector<std::vector<GX::Transform*>> targets;  // per copy, node order
        GX::AnimationClip* walk = nullptr;
        GX::AnimationClip* run = nullptr;

        Rig()
        {
            GX::Engine::getSingleton()->isRuntime = false;
            walk = makeClip(0.0f);
            run = makeClip(1.5f);
            for (int c = 0; c < copies; ++c)
            {
                GX::GameObject* root = GX::Engine::getSingleton()->createGameObject();
                root->setName("Root");
                std::vector<GX::Transform*> nodes;
                // A chain of five branches of ten nodes each.
                for (int n = 0; n < nodesPerCopy; ++n)
                {
                    GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
                    object->setName("Node" + std::to_string(n));
                    // Nodes 0, 10, 20, 30 and 40 hang from the root and the others from the node
                    // before them, so node 13 is a child of node 12. Node 0 takes the root, so
                    // back() is not called on an empty vector.
                    GX::Transform* parent = n % 10 == 0 ? root->getTransform() : nodes.back();
                    object->getTransform()->setParent(parent);
                    nodes.push_back(object->getTransform());
                }
                auto* animation = new GX::Animation();
                root->addComponent(animation);
                GX::AnimationClipInfo info;
                info.clip = walk;
                info.name = "Walk";
                info.endFrame = frames;
                info.loop = true;
                animation->addAnimationClip(info);
                // The info is reused: only clip and name change, so the end frame and looping set
                // for the first clip hold for the second too.
                info.clip = run;
                info.name = "Run";
                animation->addAnimationClip(info);
                animation->play("Walk", 0.0f);
                // A fade so long that both clips keep a weight throughout.
                animation->play("Run", 1.0e6f);
                animations.push_back(animation);
                targets.push_back(nodes);
            }
        }

        ~Rig()
        {
            // The components were given pointers to the clips, so the engine is cleared before the
            // clips are deleted.
            GX::Engine::getSingleton()->clear();
            delete walk;
            delete run;
        }
    };

    // Builds the rig on the first call, whichever benchmark makes it, and returns the same one
    // afterwards. Both benchmarks call it before their timed loop, so building it is not measured.
    Rig& rig()
    {
        static Rig r;
        return r;
    }

    void AnimationUpdate(benchmark::State& state)
    {
        Rig& r = rig();
        // The rig outlives a single run, so poses from an earlier one may remain. Setting the
        // height to 0 makes the check below count only nodes this run has posed.
        for (const auto& nodes : r.targets)
            for (GX::Transform* node : nodes)
                node->setLocalPosition(glm::vec3(0.0f));
        for (auto _ : state)
            for (GX::Animation* animation : r.animations)
                animation->onUpdate(1.0f / 60.0f);
        // Each comparison adds 0 or 1, so a full result is 100 * 50 = 5000. Local positions are
        // read, so the parents' transforms do not affect the height.
        int posed = 0;
        for (const auto& nodes : r.targets)
            for (GX::Transform* node : nodes)
                posed += std::abs(node->getLocalPosition().y - 1.0f) < 1.0e-3f;
        if (posed != copies * nodesPerCopy)
        {
            state.SkipWithError(("nodes posed by the update: " + std::to_string(posed) + " of " +
                                 std::to_string(copies * nodesPerCopy))
                                    .c_str());
            return;
        }
        // An item is one copy of the hierarchy. SampleAlone counts the same way, so the two rates
        // compare directly.
        state.SetItemsProcessed(state.iterations() * copies);
    }
    BENCHMARK(AnimationUpdate)->Unit(benchmark::kMicrosecond);

    // Makes 100 * 2 * 50 = 10000 sample calls per iteration, with one time shared by all copies
    // and without going through the animation component.
    void SampleAlone(benchmark::State& state)
    {
        Rig& r = rig();
        float time = 0.0f;
        glm::mat4 out;
        for (auto _ : state)
        {
            for (std::size_t c = 0; c < r.animations.size(); ++c)
                for (GX::AnimationClip* clip : {r.run, r.walk})
                    for (std::size_t n = 0; n < clip->nodes.size(); ++n)
                    {
                        clip->nodes[n]->sample(out, time, r.targets[c][n]);
                        // Keeps the compiler from dropping a sample whose result is otherwise
                        // unused.
                        benchmark::DoNotOptimize(out);
                    }
            // Half a frame is what 1/60 of a second covers at the clips' 30 frames per second, the
            // step AnimationUpdate passes.
            time += 0.5f;
            // The last key is at frame 59, so time runs from 0 to 58.5 and then starts again at 0.
            if (time >= frames - 1)
                time = 0.0f;
        }
        state.SetItemsProcessed(state.iterations() * copies);
    }
    BENCHMARK(SampleAlone)->Unit(benchmark::kMicrosecond);
}
