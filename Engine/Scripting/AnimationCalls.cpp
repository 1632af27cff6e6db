// Handlers of Animation (playing and cross-fading clips, the clip list),
// Spline (control points, the curve), NavMeshAgent (target and movement
// settings), ParticleSystem and ParticleEmitter. Emitter objects are not
// twins: each GetEmitter makes a new one holding the emitter's pointer, and
// every emitter call first checks that the emitter still exists.

#include "InternalCallTable.g.h"

#include <cstdint>
#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Animation/Animation.h"
#include "Assets/AnimationClip.h"
#include "Components/Spline.h"
#include "Navigation/NavMeshAgent.h"
#include "Particles/ParticleSystem.h"
#include "Scripting/CallSupport.h"

namespace GX::InternalCalls
{
    namespace
    {
        Animation* animationOf(MonoObject* self) { return componentAs<Animation>(self); }
        Spline* splineOf(MonoObject* self) { return componentAs<Spline>(self); }
        NavMeshAgent* agentOf(MonoObject* self) { return componentAs<NavMeshAgent>(self); }

        // The first entry of that name and its index, or -1.
        int entryIndex(Animation& animation, const std::string& name)
        {
            for (int i = 0; i < animation.getNumAnimationClips(); ++i)
            {
                if (animation.getAnimationClipInfo(i)->name == name)
                    return i;
            }
            return -1;
        }

        // A state counts while its weight is positive and its time is below the entry's last frame.
        bool statePlays(Animation& animation, const Animation::State& state)
        {
            const AnimationClipInfo* entry = animation.getAnimationClipInfo(state.clipIndex);
            return entry && state.weight > 0.0f && state.time < float(entry->endFrame - 1);
        }

        // The emitter behind an emitter object, when it still exists.
        ParticleEmitter* emitterOf(MonoObject* self)
        {
            MonoClass* emitterClass = APIManager::classes.ParticleEmitter;
            if (!self || !emitterClass)
                return nullptr;
            MonoClassField* field = mono_class_get_field_from_name(emitterClass, "this_ptr");
            if (!field)
                return nullptr;
            ParticleEmitter* emitter = nullptr;
            mono_field_get_value(self, field, &emitter);
            return ParticleEmitter::isLive(emitter) ? emitter : nullptr;
        }
    }

    // The first entry of the name starts at once, replacing every playing state.
    void animationPlay(MonoObject* self, MonoString* name)
    {
        if (Animation* animation = animationOf(self))
            animation->play(textOf(name), 0.0f);
    }

    void animationCrossFade(MonoObject* self, MonoString* name, float fadeLength)
    {
        if (Animation* animation = animationOf(self))
            animation->play(textOf(name), fadeLength);
    }

    // No state plays afterwards; the animated transforms return to their poses before playing.
    void animationStop(MonoObject* self)
    {
        if (Animation* animation = animationOf(self))
        {
            animation->clearStates();
            animation->stop();
        }
    }

    void animationSetLoop(MonoObject* self, MonoString* name, MonoBoolean loop)
    {
        if (Animation* animation = animationOf(self))
        {
            if (AnimationClipInfo* entry = animation->findAnimationClipInfo(textOf(name)))
                entry->loop = loop;
        }
    }

    MonoBoolean animationGetLoop(MonoObject* self, MonoString* name)
    {
        Animation* animation = animationOf(self);
        if (!animation)
            return false;
        const AnimationClipInfo* entry = animation->findAnimationClipInfo(textOf(name));
        return entry && entry->loop;
    }

    MonoBoolean animationIsClipPlaying(MonoObject* self, MonoString* name)
    {
        Animation* animation = animationOf(self);
        if (!animation)
            return false;
        const int index = entryIndex(*animation, textOf(name));
        if (index < 0)
            return false;
        for (const Animation::State& state : animation->getStates())
        {
            if (state.clipIndex == index && statePlays(*animation, state))
                return true;
        }
        return false;
    }

    MonoBoolean animationIsPlaying(MonoObject* self)
    {
        Animation* animation = animationOf(self);
        if (!animation)
            return false;
        for (const Animation::State& state : animation->getStates())
        {
            if (statePlays(*animation, state))
                return true;
        }
        return false;
    }

    std::int32_t animationGetClipCount(MonoObject* self)
    {
        Animation* animation = animationOf(self);
        return animation ? animation->getNumAnimationClips() : 0;
    }

    // Clip at 0, name at 8, speed at 16, start at 20, end at 24, loop at 28;
    // an index outside the list leaves the record as it was.
    void animationGetClipInfo(MonoObject* self, std::int32_t index, void* info)
    {
        Animation* animation = animationOf(self);
        if (!animation || !info || index < 0 || index >= animation->getNumAnimationClips())
            return;
        const AnimationClipInfo& entry = *animation->getAnimationClipInfo(index);
        auto* bytes = static_cast<std::uint8_t*>(info);
        mono_gc_wbarrier_generic_store(bytes, twinOf(entry.clip));
        mono_gc_wbarrier_generic_store(bytes + 8, reinterpret_cast<MonoObject*>(APIManager::toManaged(entry.name)));
        std::memcpy(bytes + 16, &entry.speed, sizeof(float));
        std::memcpy(bytes + 20, &entry.startFrame, sizeof(std::int32_t));
        std::memcpy(bytes + 24, &entry.endFrame, sizeof(std::int32_t));
        bytes[28] = entry.loop ? 1 : 0;
    }

    std::int32_t splineGetPointCount(MonoObject* self)
    {
        Spline* spline = splineOf(self);
        return spline ? std::int32_t(spline->points.size()) : 0;
    }

    void splineAddPoint(MonoObject* self, float* point)
    {
        if (Spline* spline = splineOf(self); spline && point)
            spline->points.push_back(readVec3(point));
    }

    void splineRemovePoint(MonoObject* self, std::int32_t index)
    {
        Spline* spline = splineOf(self);
        if (spline && index >= 0 && std::size_t(index) < spline->points.size())
            spline->points.erase(spline->points.begin() + index);
    }

    // (0, 0, 0) outside the list or without a native spline.
    void splineGetPoint(MonoObject* self, std::int32_t index, float* point)
    {
        Spline* spline = splineOf(self);
        const bool inside = spline && index >= 0 && std::size_t(index) < spline->points.size();
        writeVec3(point, inside ? spline->points[std::size_t(index)] : glm::vec3(0.0f));
    }

    void splineSetPoint(MonoObject* self, std::int32_t index, float* point)
    {
        Spline* spline = splineOf(self);
        if (spline && point && index >= 0 && std::size_t(index) < spline->points.size())
            spline->points[std::size_t(index)] = readVec3(point);
    }

    // The curve's world point at t.
    void splineGetSplinePoint(MonoObject* self, float t, float* point)
    {
        Spline* spline = splineOf(self);
        writeVec3(point, spline ? spline->getSplinePoint(t) : glm::vec3(0.0f));
    }

    // The unit tangent at t in the spline's local space.
    void splineGetSplineDirection(MonoObject* self, float t, float* direction)
    {
        Spline* spline = splineOf(self);
        writeVec3(direction, spline ? spline->getSplineDirection(t) : glm::vec3(0.0f));
    }

    void agentGetTargetPosition(MonoObject* self, float* value)
    {
        if (NavMeshAgent* agent = agentOf(self))
            writeVec3(value, agent->getTargetPosition());
    }

    // Stores the target and finds the path to it.
    void agentSetTargetPosition(MonoObject* self, float* value)
    {
        if (NavMeshAgent* agent = agentOf(self); agent && value)
            agent->setTargetPosition(readVec3(value));
    }

    float agentGetRadius(MonoObject* self)
    {
        NavMeshAgent* agent = agentOf(self);
        return agent ? agent->getRadius() : 0.0f;
    }

    void agentSetRadius(MonoObject* self, float value)
    {
        if (NavMeshAgent* agent = agentOf(self))
            agent->setRadius(value);
    }

    float agentGetHeight(MonoObject* self)
    {
        NavMeshAgent* agent = agentOf(self);
        return agent ? agent->getHeight() : 0.0f;
    }

    void agentSetHeight(MonoObject* self, float value)
    {
        if (NavMeshAgent* agent = agentOf(self))
            agent->setHeight(value);
    }

    float agentGetSpeed(MonoObject* self)
    {
        NavMeshAgent* agent = agentOf(self);
        return agent ? agent->getSpeed() : 0.0f;
    }

    void agentSetSpeed(MonoObject* self, float value)
    {
        if (NavMeshAgent* agent = agentOf(self))
            agent->setSpeed(value);
    }

    float agentGetAcceleration(MonoObject* self)
    {
        NavMeshAgent* agent = agentOf(self);
        return agent ? agent->getAcceleration() : 0.0f;
    }

    void agentSetAcceleration(MonoObject* self, float value)
    {
        if (NavMeshAgent* agent = agentOf(self))
            agent->setAcceleration(value);
    }

    std::int32_t particleSystemGetEmitterCount(MonoObject* self)
    {
        ParticleSystem* system = componentAs<ParticleSystem>(self);
        return system ? system->getEmitterCount() : 0;
    }

    // A new managed emitter object at every call; null for an index outside the list.
    MonoObject* particleSystemGetEmitter(MonoObject* self, std::int32_t index)
    {
        ParticleSystem* system = componentAs<ParticleSystem>(self);
        MonoClass* emitterClass = APIManager::classes.ParticleEmitter;
        if (!system || index < 0 || index >= system->getEmitterCount() || !APIManager::domain || !emitterClass)
            return nullptr;
        MonoObject* object = mono_object_new(APIManager::domain, emitterClass);
        if (!object)
            return nullptr;
        APIManager::execute(object, ".ctor", nullptr, "");
        MonoClassField* field = mono_class_get_field_from_name(emitterClass, "this_ptr");
        if (!field)
            return object;
        ParticleEmitter* emitter = system->getEmitter(index);
        mono_field_set_value(object, field, &emitter);
        return object;
    }

    // Restarts from time 0 with no particles; a duration of 0 or less stays stopped.
    void emitterPlay(MonoObject* self)
    {
        if (ParticleEmitter* emitter = emitterOf(self))
            emitter->play();
    }

    void emitterStop(MonoObject* self)
    {
        if (ParticleEmitter* emitter = emitterOf(self))
            emitter->stop();
    }

    MonoBoolean emitterIsPlaying(MonoObject* self)
    {
        ParticleEmitter* emitter = emitterOf(self);
        return emitter && emitter->isPlaying();
    }

    float emitterGetPlaybackTime(MonoObject* self)
    {
        ParticleEmitter* emitter = emitterOf(self);
        return emitter ? emitter->getPlaybackTime() : 0.0f;
    }
}
