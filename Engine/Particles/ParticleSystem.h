#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gfx/gfx.h>

#include "Components/Component.h"
#include "Core/EnumInt.h"
#include "Math/AxisAlignedBox.h"
#include "Particles/ParticleModifiers.h"
#include "Renderer/Renderable.h"

class btCollisionShape;
class btDefaultMotionState;
class btRigidBody;

namespace GX
{
    class Material;
    class ParticleSystem;

    // Where particles live: the owner's local space (drawn with its world
    // matrix) or the world.
    enum class ParticleSimulationSpace : std::int32_t
    {
        Local = 0,
        World = 1,
    };

    // Billboards face the camera; three-dimensional quads keep their own rotation.
    enum class ParticleRenderType : std::int32_t
    {
        Billboard = 0,
        ThreeDimensional = 1,
    };

    // Bottom shifts each quad along its particle's direction.
    enum class ParticleOrigin : std::int32_t
    {
        Center = 0,
        Bottom = 1,
    };

    enum class ParticleEmitterShape : std::int32_t
    {
        Point = 0,
        Sphere = 1,
        Box = 2,
        Circle = 3,
    };

    // What advances the texture-sheet frame.
    enum class ParticleAnimationTimeMode : std::int32_t
    {
        Lifetime = 0,
        Speed = 1,
        FramesPerSecond = 2,
    };

    // Zero is local, any other value world.
    constexpr ParticleSimulationSpace particleSimulationSpaceFromInt(std::int32_t value)
    {
        return value != 0 ? ParticleSimulationSpace::World : ParticleSimulationSpace::Local;
    }
    // Zero is the billboard, any other value three-dimensional.
    constexpr ParticleRenderType particleRenderTypeFromInt(std::int32_t value)
    {
        return value != 0 ? ParticleRenderType::ThreeDimensional : ParticleRenderType::Billboard;
    }
    // Zero is the centre, any other value the bottom.
    constexpr ParticleOrigin particleOriginFromInt(std::int32_t value)
    {
        return value != 0 ? ParticleOrigin::Bottom : ParticleOrigin::Center;
    }
    // 0..3; anything else is a point.
    constexpr ParticleEmitterShape particleEmitterShapeFromInt(std::int32_t value)
    {
        return enumFromInt(value, ParticleEmitterShape::Circle, ParticleEmitterShape::Point);
    }
    // 0..2; anything else is the lifetime mode.
    constexpr ParticleAnimationTimeMode particleAnimationTimeModeFromInt(std::int32_t value)
    {
        return enumFromInt(value, ParticleAnimationTimeMode::FramesPerSecond, ParticleAnimationTimeMode::Lifetime);
    }

    // A small map from modifier to value; a missing key reads as the value
    // type's zero. The first few entries live inside the map (no allocation
    // per particle for the usual handful of modifiers).
    template <typename V, std::size_t Inline = 2>
    class ParticleModifierMap
    {
    public:
        V get(const ParticleModifier* key) const
        {
            if (const V* value = find(key))
                return *value;
            return V{};
        }
        void set(const ParticleModifier* key, const V& value)
        {
            if (V* found = const_cast<V*>(find(key)))
            {
                *found = value;
                return;
            }
            if (count < Inline)
                local[count] = Entry{key, value};
            else
                overflow.push_back(Entry{key, value});
            ++count;
        }
        void erase(const ParticleModifier* key)
        {
            for (std::size_t i = 0; i < count; ++i)
                if (at(i).key == key)
                {
                    for (std::size_t j = i + 1; j < count; ++j)
                        at(j - 1) = at(j);
                    --count;
                    if (count >= Inline)
                        overflow.pop_back();
                    return;
                }
        }
        bool contains(const ParticleModifier* key) const { return find(key) != nullptr; }
        void clear()
        {
            count = 0;
            overflow.clear();
        }
        std::size_t size() const { return count; }

    private:
        struct Entry
        {
            const ParticleModifier* key = nullptr;
            V value{};
        };
        Entry& at(std::size_t i) { return i < Inline ? local[i] : overflow[i - Inline]; }
        const Entry& at(std::size_t i) const { return i < Inline ? local[i] : overflow[i - Inline]; }
        const V* find(const ParticleModifier* key) const
        {
            for (std::size_t i = 0; i < count; ++i)
                if (at(i).key == key)
                    return &at(i).value;
            return nullptr;
        }

        std::size_t count = 0;
        Entry local[Inline];
        std::vector<Entry> overflow;
    };

    // One live particle of an emitter.
    struct Particle
    {
        bool alive = false;
        glm::vec3 position = glm::vec3(0.0f);   // in the simulation space
        glm::vec3 direction = glm::vec3(0.0f);  // not necessarily unit length
        glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        float size = 1.0f;  // drawn edge length
        float startSize = 1.0f;
        glm::vec4 color = glm::vec4(1.0f);
        float speed = 0.0f;
        float lifeRemaining = 0.0f;
        float lifeTime = 0.0f;
        float animationFrame = 0.0f;
        glm::vec3 spawnPosition = glm::vec3(0.0f);  // owner's world position at spawn
        glm::quat spawnRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        ParticleModifierMap<bool, 3> modifierFlags;
        ParticleModifierMap<glm::vec3> modifierVectors;
        // The particle's Bullet body and what it is built from, or null;
        // owned by the emitter, freed by resetParticle.
        btCollisionShape* collisionShape = nullptr;
        btRigidBody* body = nullptr;
        btDefaultMotionState* motionState = nullptr;
        ParticleEmitter* emitter = nullptr;
    };

    // One quad corner: position, texture coordinate, colour bytes r, g, b, a.
    struct ParticleVertex
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        float u = 0.0f, v = 0.0f;
        std::uint32_t color = 0xFFFFFFFFu;
    };
    static_assert(sizeof(ParticleVertex) == 24, "particle vertex layout");

    // Spawns, moves, ages and draws the particles of one effect of a particle
    // system. Listed with the renderer from construction to destruction.
    class ParticleEmitter : public Renderable
    {
    public:
        explicit ParticleEmitter(ParticleSystem* owner);
        ~ParticleEmitter() override;
        // Whether the pointer names an emitter that exists now.
        static bool isLive(const ParticleEmitter* emitter);
        // Whether some emitter that exists now is playing.
        static bool anyPlaying();

        // ---- Renderable
        // Local bounds, or in world space the local bounds moved by the owner.
        AxisAlignedBox getBounds(bool world) override;
        // Drawn after the opaque objects when the material blends.
        bool isTransparent() override;
        void onRender(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                      RenderPath renderPath, std::function<void()> callback) override;
        // The owner's layer bit; false without an owner object.
        bool checkLayerMask(const std::bitset<32>& mask) override;
        // The owning system's castShadows.
        bool getCastShadows() override;
        // Decals never land on particles.
        bool receivesDecals() const { return false; }

        // ---- Playback
        // Restarts; a duration of 0 or less leaves the emitter stopped.
        void play();
        // Stops, drops every particle and frees the drawing buffers.
        void stop();
        // Resets every particle (freeing its body) and empties the list.
        void clearParticles();
        // One simulation step of dt seconds; nothing unless playing and dt > 0.
        void update(float dt);
        // Stores the space and restarts a playing emitter.
        void setSimulationSpace(ParticleSimulationSpace space);
        // The most particles an emitter keeps alive, and spawns in one burst: larger
        // counts (a damaged file, a typed value) are clamped to it. The Editor's
        // "Emission count" and "Max particles" fields offer up to this value.
        static constexpr std::uint32_t particleLimit = 100000;
        // Store the count clamped to particleLimit; the first clamp of an emitter is logged.
        void setEmissionCount(std::uint32_t value);
        void setMaxParticles(std::uint32_t value);
        // Copies the settings (not physics, not the modifiers) to another emitter.
        void copySettingsTo(ParticleEmitter* target);
        // Appends to target a copy of the modifier at index (index < modifier count).
        void cloneModifierTo(int index, ParticleEmitter* target);
        // Deletes the modifier at index and its state on every particle; a bad index does nothing.
        void removeModifier(int index);

        // Each creates a modifier of its kind with the defaults, appends it and returns it.
        ParticleGravityModifier* addGravityModifier();
        ParticleColorModifier* addColorModifier();
        ParticleSizeModifier* addSizeModifier();
        ParticleDirectionModifier* addDirectionModifier();
        ParticleRotationModifier* addRotationModifier();
        ParticleSpeedModifier* addSpeedModifier();
        // The creator of a kind; null for Unknown.
        ParticleModifier* addModifier(ParticleModifierKind kind);

        // Gives a particle its blank values, taking its body out of the world first.
        void resetParticle(Particle& particle);

        // ---- Drawing
        // New CPU arrays and dynamic buffers for the current particle count.
        void createBuffers();
        // Destroys the buffers and frees the arrays (counts 0, handles invalid).
        void destroyBuffers();
        // Writes every particle's quad into the arrays (recreated when the count
        // changed) and rebuilds bounds from the finite corners.
        void buildQuads(RenderCamera* camera);
        // A colour as the vertex stores it: each channel × 255 truncated, not
        // clamped (saturating beyond 32 bits, NaN as 0), red in the lowest byte.
        static std::uint32_t packColor(const glm::vec4& color);
        // The texture coordinates of corners 0..3 for a sheet frame.
        static void sheetCoordinates(float frame, const glm::vec2& gridSize, glm::vec2 (&uv)[4]);

        // Reads for the scripts and the editor.
        ParticleSystem* getSystem() const { return system; }
        bool isPlaying() const { return playing; }
        float getPlaybackTime() const { return playbackTime; }
        int getModifierCount() const { return int(modifiers.size()); }
        ParticleModifier* getModifier(int index) const;
        ParticleSimulationSpace getSimulationSpace() const { return simulationSpace; }

        // Drawing state.
        std::vector<ParticleVertex> vertices;
        std::vector<std::uint32_t> indices;
        std::uint32_t vertexCount = 0;
        std::uint32_t indexCount = 0;
        gfx::DynamicVertexBufferHandle vertexBuffer;
        gfx::DynamicIndexBufferHandle indexBuffer;
        AxisAlignedBox bounds = AxisAlignedBox::BOX_INFINITE;
        // Not owned (from the asset cache).
        Material* material = nullptr;
        // A stored material name that could not be loaded; saved back while material is null.
        std::string missingMaterialName;
        std::vector<Particle> particles;
        std::vector<std::unique_ptr<ParticleModifier>> modifiers;
        float playbackTime = 0.0f;
        float emissionTimer = 0.0f;
        bool playing = false;

        // Settings, written directly by the editor and the loader (the space
        // through setSimulationSpace).
        ParticleRenderType renderType = ParticleRenderType::Billboard;
        ParticleOrigin origin = ParticleOrigin::Center;
        ParticleEmitterShape shape = ParticleEmitterShape::Point;
        float radius = 1.0f;
        glm::vec3 size = glm::vec3(1.0f);  // half extents of the box shape
        float timeScale = 1.0f;
        float emissionRate = 0.02f;  // seconds between bursts
        std::uint32_t emissionCount = 2;
        float duration = 2.0f;
        std::uint32_t maxParticles = 100;
        float startSizeMin = 0.5f;
        float startSizeMax = 1.0f;
        float lifeTimeMin = 0.7f;
        float lifeTimeMax = 1.0f;
        float startSpeed = 2.0f;
        glm::vec3 startDirection = glm::vec3(0.0f, -1.0f, 0.0f);
        bool enablePhysics = false;
        float friction = 0.85f;
        float bounciness = 0.25f;
        bool animated = false;
        glm::vec2 animationGridSize = glm::vec2(1.0f);  // columns, rows
        ParticleAnimationTimeMode animationTimeMode = ParticleAnimationTimeMode::Lifetime;
        int animationFps = 28;
        bool loop = true;

    private:
        ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
        ParticleSystem* system = nullptr;
        bool clampLogged = false;

        // The value within particleLimit, with the first clamp logged.
        std::uint32_t limited(std::uint32_t value, const char* setting);

        template <typename M>
        M* appendModifier();
        void spawnParticle();
        void createBody(Particle& particle);
        // Takes the body out of the world and deletes it with its shape and
        // motion state; unlinkOthers also drops it from the other bodies' ignore lists.
        void freeBody(Particle& particle, bool unlinkOthers);
        void moveAndAge(Particle& particle, float dt);
    };

    // The component that puts particle effects into a scene: an ordered list
    // of emitters, each drawn through its own renderable.
    class ParticleSystem : public Component
    {
    public:
        ParticleSystem();
        ~ParticleSystem() override;

        std::string getComponentType() const override { return "ParticleSystem"; }
        // Marks the component attached and lists every emitter with the renderer.
        void onAttach() override;
        // Marks it detached and takes every emitter off the renderer's list.
        void onDetach() override;
        // Plays when playAtStart is set.
        void onSceneLoaded() override;
        // Steps each emitter by dt × its time scale × the global time scale.
        void onUpdate(float deltaTime) override;
        // A new system with the same settings, emitters and modifiers.
        Component* onClone() override;
        // True for another particle system with as many emitters.
        bool isCompatible(Component* other) const override;

        int getEmitterCount() const { return int(emitters.size()); }
        // The emitter at index (index < emitter count).
        ParticleEmitter* getEmitter(int index) const;
        // A new emitter with the default settings, appended and returned.
        ParticleEmitter* addEmitter();
        // A new emitter with the default settings inserted at index (at the end when index is past it), returned.
        ParticleEmitter* insertEmitter(int index);
        // Deletes the emitter at index; a bad index does nothing.
        void removeEmitter(int index);
        // Restarts every emitter.
        void play();

        bool getCastShadows() const { return castShadows; }
        void setCastShadows(bool value) { castShadows = value; }
        bool getPlayAtStart() const { return playAtStart; }
        void setPlayAtStart(bool value) { playAtStart = value; }

    private:
        bool castShadows = false;
        bool playAtStart = true;
        std::vector<std::unique_ptr<ParticleEmitter>> emitters;
    };
}
