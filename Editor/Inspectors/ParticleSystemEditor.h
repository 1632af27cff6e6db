#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    class ParticleEmitter;
    class ParticleSystem;
    struct Color;

    // The inspector of particle systems: the first system's flags, its play and
    // stop buttons and a node per emitter with its settings, its modifiers and
    // their colour and size states. Emitters, modifiers and states are addressed
    // by position, so an edit of the first system's emitter i goes to emitter i of
    // every edited system that has it (a system that lacks it is left alone).
    class ParticleSystemEditor : public ComponentEditor
    {
    public:
        ParticleSystemEditor();

        // Stores the systems, then builds the rows from the first one.
        void init(std::vector<Component*> list) override;

        // The emitter's settings, material name and modifiers as the serializer's bytes of its scene record
        // (header with an empty type name, then the record). Changes nothing.
        static std::string serializeEmitter(ParticleEmitter* emitter);
        // Overwrites the emitter's settings, material and modifier list with those of a snapshot. Throws the
        // serializer's std::invalid_argument for bytes that are no snapshot, with the emitter unchanged.
        static void deserializeEmitter(ParticleEmitter* emitter, std::string bytes);
        // The kinds of the emitter's modifiers in list order, one digit each ('0' gravity .. '5' speed, '6' other).
        static std::string modifierOrder(const ParticleEmitter* emitter);
        // Puts the emitter's modifiers into the kind order a modifierOrder text gives (a snapshot keeps them
        // grouped by kind); modifiers the order does not name follow in their current order.
        static void applyModifierOrder(ParticleEmitter* emitter, const std::string& order);

    private:
        void onChangeCastShadows(bool value);
        void onChangePlayAtStart(bool value);

        // ---- Emitter settings
        void onChangeEmitterSimulationSpace(int index, int value);
        void onChangeEmitterRenderType(int index, int value);
        void onChangeEmitterOrigin(int index, int value);
        void onChangeEmitterShape(int index, int value);
        void onChangeEmitterRadius(int index, float value);
        void onChangeEmitterSize(int index, glm::vec3 value);
        void onChangeTimeScale(int index, float value);
        void onChangeEmissionRate(int index, float value);
        void onChangeEmissionCount(int index, int value);
        void onChangeDuration(int index, float value);
        void onChangeMaxParticles(int index, int value);
        void onChangeStartSizeMin(int index, float value);
        void onChangeStartSizeMax(int index, float value);
        void onChangeStartSpeed(int index, float value);
        void onChangeStartDirection(int index, glm::vec3 value);
        void onChangeLifeTimeMin(int index, float value);
        void onChangeLifeTimeMax(int index, float value);
        void onChangeEnablePhysics(int index, bool value);
        void onChangeFriction(int index, float value);
        void onChangeBounciness(int index, float value);
        void onChangeAnimated(int index, bool value);
        void onChangeAnimationGridSize(int index, glm::vec2 value);
        void onChangeAnimationTimeMode(int index, int value);
        void onChangeAnimationFps(int index, int value);
        void onChangeLoop(int index, bool value);

        // ---- Emitters
        void onAddEmitter();
        void onRemoveEmitter(int index);
        void onCloneEmitter(int index);

        // ---- Modifier values
        void onChangeModifierStartTime(int e, int m, float value);
        void onChangeGravityModifierDamping(int e, int m, float value);
        void onChangeGravityModifierGravity(int e, int m, glm::vec3 value);
        void onChangeColorModifierTime(int e, int m, int k, int percent);
        void onChangeColorModifierColor(int e, int m, int k, Color value);
        void onChangeSizeModifierTime(int e, int m, int k, int percent);
        void onChangeSizeModifierSize(int e, int m, int k, float value);
        void onChangeDirectionModifierType(int e, int m, int type);
        void onChangeDirectionModifierChangeInterval(int e, int m, float value);
        void onChangeDirectionModifierConstantDir(int e, int m, glm::vec3 value);
        void onChangeDirectionModifierRandomDirMin(int e, int m, glm::vec3 value);
        void onChangeDirectionModifierRandomDirMax(int e, int m, glm::vec3 value);
        void onChangeRotationModifierType(int e, int m, int type);
        void onChangeRotationModifierChangeInterval(int e, int m, float value);
        void onChangeRotationModifierOffset(int e, int m, glm::vec3 value);
        void onChangeRotationModifierConstantRot(int e, int m, glm::vec3 value);
        void onChangeRotationModifierRandomRotMin(int e, int m, glm::vec3 value);
        void onChangeRotationModifierRandomRotMax(int e, int m, glm::vec3 value);
        void onChangeSpeedModifierType(int e, int m, int type);
        void onChangeSpeedModifierChangeInterval(int e, int m, float value);
        void onChangeSpeedModifierConstantSpeed(int e, int m, float value);
        void onChangeSpeedModifierRandomSpeedMin(int e, int m, float value);
        void onChangeSpeedModifierRandomSpeedMax(int e, int m, float value);

        // ---- Modifiers and states
        void onAddModifier(int e, int kind);
        void onRemoveModifier(int e, int m);
        void onAddColorModifierColor(int e, int m);
        void onRemoveColorModifierColor(int e, int m, int k);
        void onAddSizeModifierSize(int e, int m);
        void onRemoveSizeModifierSize(int e, int m, int k);

        // The node of the first system's emitter i under "Emitters".
        void addEmitterNode(Property* emitters, ParticleEmitter& emitter, int i);
        // The modifier nodes of the emitter under its "Modifiers" row.
        void addModifierNodes(Property* modifiers, ParticleEmitter& emitter, int i);
    };

    // A new particle system inspector (the object inspector's maker for "ParticleSystem").
    ComponentEditor* newParticleSystemEditor();
}
