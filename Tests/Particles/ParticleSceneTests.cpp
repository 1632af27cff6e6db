// The particle system's scene kind: records written and read back.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "Application/SceneAssetServiceImpl.h"
#include "Assets/Material.h"
#include "Core/Debug.h"
#include "ParticleTestSupport.h"
#include "Particles/ParticleKinds.h"
#include "Serialization/Scene.h"
#include "Support/ScratchProject.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/Bytes.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SGameObject.h"

using particletest::ParticleTest;

namespace
{
    // Saves and loads go through the component kind found by name, so the tests cover the
    // registered save, load and clone functions and not just the record types.
    class ParticleSceneTest : public ParticleTest
    {
    protected:
        void SetUp() override
        {
            ParticleTest::SetUp();
            // Without this the lookup of "ParticleSystem" finds no kind, and load() would call
            // through a null pointer.
            GX::registerParticleKinds();
        }

        // The system saved into an object record and loaded onto a new object.
        GX::ParticleSystem* roundTrip(GX::ParticleSystem* source)
        {
            const GX::ComponentKind* kind = GX::ComponentKinds::find("ParticleSystem");
            EXPECT_NE(kind, nullptr);
            GX::SGameObject record;
            // The 4 is an arbitrary index. It has to come back from the record unchanged, which
            // shows that save stores what it is given.
            kind->save(source, 4, record);
            EXPECT_EQ(record.particleSystems.size(), 1u);
            EXPECT_EQ(record.particleSystems[0].index, 4);
            return load(record);
        }

        // An object record holding a system of one emitter record.
        static GX::SGameObject objectWith(const GX::SParticleEmitter& emitterRecord)
        {
            // Fields the caller leaves alone keep the record's defaults, so each test sets just
            // the ones it is about.
            GX::SParticleSystem systemRecord;
            systemRecord.emitters.push_back(emitterRecord);
            GX::SGameObject record;
            record.particleSystems.push_back(systemRecord);
            return record;
        }

        GX::ParticleSystem* load(const GX::SGameObject& record)
        {
            const GX::ComponentKind* kind = GX::ComponentKinds::find("ParticleSystem");
            GX::GameObject* target = GX::Engine::getSingleton()->createGameObject();
            GX::ComponentLoadContext context;
            // The kind creates the component, and this callback puts it on the target object. The
            // pointer is captured by value; the engine holds the object, so the loaded system
            // stays reachable after load() returns.
            context.attach = [target](GX::LoadedComponent& loaded) { target->addComponent(loaded.component); };
            std::vector<GX::LoadedComponent> out;
            kind->load(record, target, context, out);
            EXPECT_EQ(out.size(), 1u);
            // The expectation above doesn't end the function, so an empty result is turned into
            // null here, and callers assert on that before they use the system.
            return out.empty() ? nullptr : dynamic_cast<GX::ParticleSystem*>(out[0].component);
        }
    };
}

TEST_F(ParticleSceneTest, SettingsAndModifiersSurviveASaveAndLoad)
{
    GX::ParticleEmitter* e = emitter();
    system->setCastShadows(true);
    system->setPlayAtStart(false);
    e->setSimulationSpace(GX::ParticleSimulationSpace::World);
    e->renderType = GX::ParticleRenderType::ThreeDimensional;
    e->origin = GX::ParticleOrigin::Bottom;
    e->shape = GX::ParticleEmitterShape::Circle;
    e->radius = 3.5f;
    e->emissionCount = 9;
    e->maxParticles = 321;
    e->enablePhysics = true;
    // Friction, bounciness, the grid and the frame rate are set away from their defaults of 0.85,
    // 0.25, 1 by 1 and 28. A field that save or load forgets would come back as its default and
    // fail.
    e->friction = 0.3f;
    e->bounciness = 0.6f;
    e->animated = true;
    e->animationGridSize = glm::vec2(4, 2);
    e->animationTimeMode = GX::ParticleAnimationTimeMode::Speed;
    e->animationFps = 11;
    e->loop = false;
    e->addColorModifier()->colorKeys = {{0.0f, glm::vec4(1, 0, 0, 1)}, {0.5f, glm::vec4(0, 1, 0, 0.5f)}};
    e->addSizeModifier()->sizeKeys = {{0.25f, -1.0f}};
    // Rotation is added before direction on purpose: after loading, the two have changed places.
    auto* rotation = e->addRotationModifier();
    rotation->type = GX::ParticleModifierType::FromDirection;
    rotation->offsetRot = glm::vec3(0, 90, 0);
    auto* direction = e->addDirectionModifier();
    direction->constantDir = glm::vec3(0, 0, 2);
    direction->startTime = 0.4f;

    GX::ParticleSystem* loaded = roundTrip(system);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->getCastShadows());
    EXPECT_FALSE(loaded->getPlayAtStart());
    ASSERT_EQ(loaded->getEmitterCount(), 1);
    GX::ParticleEmitter* l = loaded->getEmitter(0);
    EXPECT_EQ(l->getSimulationSpace(), GX::ParticleSimulationSpace::World);
    EXPECT_EQ(l->renderType, GX::ParticleRenderType::ThreeDimensional);
    EXPECT_EQ(l->origin, GX::ParticleOrigin::Bottom);
    EXPECT_EQ(l->shape, GX::ParticleEmitterShape::Circle);
    EXPECT_EQ(l->radius, 3.5f);
    EXPECT_EQ(l->emissionCount, 9u);
    EXPECT_EQ(l->maxParticles, 321u);
    EXPECT_TRUE(l->enablePhysics);
    EXPECT_EQ(l->friction, 0.3f);
    EXPECT_EQ(l->bounciness, 0.6f);
    EXPECT_TRUE(l->animated);
    EXPECT_EQ(l->animationGridSize, glm::vec2(4, 2));
    EXPECT_EQ(l->animationTimeMode, GX::ParticleAnimationTimeMode::Speed);
    EXPECT_EQ(l->animationFps, 11);
    EXPECT_FALSE(l->loop);
    // The record keeps one list per kind of modifier, so the order in which they were added isn't
    // stored.
    ASSERT_EQ(l->getModifierCount(), 4);
    // Grouped by kind: colour, size, direction, rotation.
    auto* color = dynamic_cast<GX::ParticleColorModifier*>(l->getModifier(0));
    ASSERT_NE(color, nullptr);
    ASSERT_EQ(color->colorKeys.size(), 2u);
    EXPECT_EQ(color->colorKeys[1].time, 0.5f);
    EXPECT_EQ(color->colorKeys[1].color, glm::vec4(0, 1, 0, 0.5f));
    auto* size = dynamic_cast<GX::ParticleSizeModifier*>(l->getModifier(1));
    ASSERT_NE(size, nullptr);
    ASSERT_EQ(size->sizeKeys.size(), 1u);
    EXPECT_EQ(size->sizeKeys[0].size, -1.0f);
    auto* directionLoaded = dynamic_cast<GX::ParticleDirectionModifier*>(l->getModifier(2));
    ASSERT_NE(directionLoaded, nullptr);
    EXPECT_EQ(directionLoaded->constantDir, glm::vec3(0, 0, 2));
    EXPECT_EQ(directionLoaded->startTime, 0.4f);
    auto* rotationLoaded = dynamic_cast<GX::ParticleRotationModifier*>(l->getModifier(3));
    ASSERT_NE(rotationLoaded, nullptr);
    EXPECT_EQ(rotationLoaded->type, GX::ParticleModifierType::FromDirection);
    EXPECT_EQ(rotationLoaded->offsetRot, glm::vec3(0, 90, 0));
}

TEST_F(ParticleSceneTest, SpeedSavedBeforeGravityLoadsAfterIt)
{
    GX::ParticleEmitter* e = emitter();
    // Added first, so it has index 0 here and index 1 after loading. Code must not hold on to a
    // modifier's index across a save.
    auto* speed = e->addSpeedModifier();
    speed->type = GX::ParticleModifierType::RandomTimed;
    speed->randomSpeedMin = 2.0f;
    speed->randomSpeedMax = 3.0f;
    speed->changeInterval = 0.25f;
    e->addGravityModifier()->gravity = glm::vec3(0, -2, 0);

    GX::ParticleSystem* loaded = roundTrip(system);
    ASSERT_NE(loaded, nullptr);
    GX::ParticleEmitter* l = loaded->getEmitter(0);
    ASSERT_EQ(l->getModifierCount(), 2);
    EXPECT_EQ(l->getModifier(0)->getName(), "Gravity modifier");
    EXPECT_EQ(static_cast<GX::ParticleGravityModifier*>(l->getModifier(0))->gravity, glm::vec3(0, -2, 0));
    auto* speedLoaded = dynamic_cast<GX::ParticleSpeedModifier*>(l->getModifier(1));
    ASSERT_NE(speedLoaded, nullptr);
    EXPECT_EQ(speedLoaded->type, GX::ParticleModifierType::RandomTimed);
    EXPECT_EQ(speedLoaded->randomSpeedMin, 2.0f);
    EXPECT_EQ(speedLoaded->randomSpeedMax, 3.0f);
    EXPECT_EQ(speedLoaded->changeInterval, 0.25f);
}

TEST_F(ParticleSceneTest, VersionZeroEmitterLoadsWithTheNewerFieldsAtTheirDefaults)
{
    // A system record holding one emitter of version 0 with one gravity modifier.
    Fixture::Bytes b;
    // The stream has no field names, so each value must stand exactly where the reader expects it.
    // One value too many or too few shifts everything after it.
    b.header("Scene").i32(0);
    // The two flags are cast shadows, on, and play at start, off; the last number is the count of
    // emitters.
    b.component(0, true, 2).b(true).b(false).i32(1);
    // The leading 0 is the emitter's version. Among the values that the checks below find again
    // are the box size (1, 2, 3) and the emission count 4.
    b.i32(0).str("").i32(1).i32(1).i32(1).i32(2).f32(2).vec({1, 2, 3}).f32(1).f32(0.05f).u32(4).f32(3);
    // Begins with the particle cap of 50; the vector is the start direction.
    b.u32(50).f32(0.5f).f32(1).f32(0.7f).f32(1).f32(2).vec({0, 1, 0}).b(true);
    // One gravity modifier, itself of version 0: start time 0.1, gravity (0, -3, 0) and damping
    // 0.5.
    b.i32(1).i32(0).f32(0.1f).vec({0, -3, 0}).f32(0.5f);
    // Empty lists for the five other kinds of modifier.
    b.i32(0).i32(0).i32(0).i32(0).i32(0);

    // The serializer fills an archive, so the system record is wrapped in one. The base part is
    // read before the system, in the order in which the bytes were written above.
    struct Holder : GX::Archive
    {
        void serialize(GX::Serializer* s) override
        {
            Archive::serialize(s);
            data(system);
        }
        GX::SParticleSystem system;
    } holder;
    GX::BinarySerializer::fromBytes(b.text, holder, "Scene");
    GX::SGameObject record;
    // Copied into an object record so that the old data takes the same load path as the other
    // tests.
    record.particleSystems.push_back(holder.system);

    GX::ParticleSystem* loaded = load(record);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->getCastShadows());
    EXPECT_FALSE(loaded->getPlayAtStart());
    ASSERT_EQ(loaded->getEmitterCount(), 1);
    GX::ParticleEmitter* e = loaded->getEmitter(0);
    EXPECT_EQ(e->getSimulationSpace(), GX::ParticleSimulationSpace::World);
    EXPECT_EQ(e->shape, GX::ParticleEmitterShape::Box);
    EXPECT_EQ(e->size, glm::vec3(1, 2, 3));
    EXPECT_EQ(e->emissionCount, 4u);
    EXPECT_EQ(e->maxParticles, 50u);
    EXPECT_EQ(e->startDirection, glm::vec3(0, 1, 0));
    // From here to the frame rate the fields aren't in version 0 bytes. The reader must leave them
    // alone instead of taking the bytes that follow for them.
    EXPECT_FALSE(e->enablePhysics);
    EXPECT_EQ(e->bounciness, 0.25f);
    EXPECT_EQ(e->friction, 0.85f);
    EXPECT_FALSE(e->animated);
    EXPECT_EQ(e->animationGridSize, glm::vec2(1, 1));
    EXPECT_EQ(e->animationTimeMode, GX::ParticleAnimationTimeMode::Lifetime);
    EXPECT_EQ(e->animationFps, 28);
    ASSERT_EQ(e->getModifierCount(), 1);
    auto* gravity = dynamic_cast<GX::ParticleGravityModifier*>(e->getModifier(0));
    ASSERT_NE(gravity, nullptr);
    EXPECT_EQ(gravity->startTime, 0.1f);
    EXPECT_EQ(gravity->gravity, glm::vec3(0, -3, 0));
    EXPECT_EQ(gravity->damping, 0.5f);
}

TEST_F(ParticleSceneTest, OutOfRangeEnumerationsLoadAsTheSafeCase)
{
    GX::SParticleEmitter emitterRecord;
    // None of the three numbers belongs to a value of its enumeration. A plain cast would hand the
    // emitter a shape 9 that no branch expects; loading falls back to Point, Lifetime and Constant
    // instead.
    emitterRecord.shape = 9;
    emitterRecord.timeMode = -4;
    // A default direction record in which the type alone is wrong, so the fallback can be seen by
    // itself.
    emitterRecord.directionModifiers.emplace_back();
    emitterRecord.directionModifiers[0].directionType = 17;
    GX::ParticleSystem* loaded = load(objectWith(emitterRecord));
    ASSERT_NE(loaded, nullptr);
    GX::ParticleEmitter* e = loaded->getEmitter(0);
    EXPECT_EQ(e->shape, GX::ParticleEmitterShape::Point);
    EXPECT_EQ(e->animationTimeMode, GX::ParticleAnimationTimeMode::Lifetime);
    EXPECT_EQ(static_cast<GX::ParticleDirectionModifier*>(e->getModifier(0))->type,
              GX::ParticleModifierType::Constant);
}

TEST_F(ParticleSceneTest, CountsAboveTheLimitLoadClampedWithOneWarningPerEmitter)
{
    std::vector<std::string> warnings;
    // The listener writes into a local vector, so it has to be removed before the test returns.
    GX::Debug::warningListener = [&warnings](std::string m) { warnings.push_back(m); };
    const std::uint32_t limit = GX::ParticleEmitter::particleLimit;
    struct Case
    {
        std::uint32_t emissionCount, maxParticles;
        std::uint32_t expectedCount, expectedMax;
        std::size_t warnings;
    };
    // Both fields above the limit warn once; values at the limit and below load as they are.
    for (const Case c : {Case{4294967295u, 4294967295u, limit, limit, 1}, Case{limit + 1, 7, limit, 7, 1},
                         Case{3, limit + 1, 3, limit, 1}, Case{limit, limit, limit, limit, 0}, Case{2, 100, 2, 100, 0}})
    {
        // Names the failing case by its two input numbers, since all cases share the same checks.
        SCOPED_TRACE(std::to_string(c.emissionCount) + " " + std::to_string(c.maxParticles));
        // The expected number of warnings is per case, so messages of the case before must not be
        // counted.
        warnings.clear();
        GX::SParticleEmitter emitterRecord;
        emitterRecord.emissionCount = c.emissionCount;
        emitterRecord.maxParticles = c.maxParticles;
        GX::ParticleSystem* loaded = load(objectWith(emitterRecord));
        ASSERT_NE(loaded, nullptr);
        GX::ParticleEmitter* e = loaded->getEmitter(0);
        // The two fields are clamped separately: with limit + 1 and 7, the count becomes the limit
        // and the cap stays 7, although it is now the smaller one.
        EXPECT_EQ(e->emissionCount, c.expectedCount);
        EXPECT_EQ(e->maxParticles, c.expectedMax);
        ASSERT_EQ(warnings.size(), c.warnings);
        if (c.warnings)
            EXPECT_NE(warnings[0].find("is above the limit of " + std::to_string(limit) + "; clamped to it"),
                      std::string::npos)
                << warnings[0];
    }
    GX::Debug::clearListeners();
}

TEST_F(ParticleSceneTest, AMaterialThatCannotBeLoadedKeepsItsNameForTheNextSave)
{
    GX::SParticleEmitter emitterRecord;
    emitterRecord.material = "Effects/missing.material";
    GX::ParticleSystem* loaded = load(objectWith(emitterRecord));
    ASSERT_NE(loaded, nullptr);
    // The pointer stays null, so the name has to be kept apart from it. A save that took the name
    // from the pointer would drop the reference for good.
    EXPECT_EQ(loaded->getEmitter(0)->material, nullptr);

    // The system and a clone of it (a duplicated object) both save the name back.
    std::unique_ptr<GX::Component> clone(GX::ComponentKinds::clone(loaded));
    ASSERT_NE(clone, nullptr);
    // The clone is saved too, because it must copy the kept name as well; otherwise duplicating an
    // object would lose the material.
    for (GX::Component* system : {static_cast<GX::Component*>(loaded), clone.get()})
    {
        GX::SGameObject saved;
        GX::ComponentKinds::find("ParticleSystem")->save(system, 0, saved);
        ASSERT_EQ(saved.particleSystems.size(), 1u);
        EXPECT_EQ(saved.particleSystems[0].emitters[0].material, "Effects/missing.material");
    }
}

TEST_F(ParticleSceneTest, ClonedObjectsCopyTheirSystemsThroughTheKind)
{
    GX::ParticleEmitter* e = emitter();
    e->duration = 5.0f;
    e->addSpeedModifier()->type = GX::ParticleModifierType::RandomTimed;
    // The kind returns a new component that is on no object, so the unique_ptr frees it at the end
    // of the test.
    std::unique_ptr<GX::Component> copy(GX::ComponentKinds::clone(system));
    auto* cloned = dynamic_cast<GX::ParticleSystem*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->getEmitter(0)->duration, 5.0f);
    ASSERT_EQ(cloned->getEmitter(0)->getModifierCount(), 1);
    EXPECT_EQ(static_cast<GX::ParticleSpeedModifier*>(cloned->getEmitter(0)->getModifier(0))->type,
              GX::ParticleModifierType::RandomTimed);
}

TEST_F(ParticleSceneTest, ASceneFileKeepsTheSystemAndItsMaterialAndPlaysItOnLoad)
{
    // When the variable isn't set, the built-in resources are looked for under the working
    // directory.
    const char* source = std::getenv("NORVA_SOURCE_DIR");
    std::optional<TestSupport::ScratchProject> scratch;
    // The process id in the folder name keeps test processes that run side by side out of each
    // other's files.
    scratch.emplace(std::filesystem::temp_directory_path() / ("norva-particles-" + std::to_string(::getpid())),
                    std::string(source ? source : ".") + "/BuiltinResources/");
    GX::SceneAssetCacheService::install();
    const auto savedCompile = GX::Material::compileShader;
    // Compiling is replaced by a function that does nothing, so loading a material needs no shader
    // compiler. The hook is global, and the last line of the test puts the old one back.
    GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
    const std::string assets = scratch->assetsFolder;

    GX::Material* material = GX::Material::create(assets, "Effects/Spark.material");
    material->load();
    // Writes the material's file. The scene refers to it by name, and the load below needs it on
    // disk once the cached material is gone.
    material->save();
    GX::ParticleEmitter* e = emitter(glm::vec3(1, 2, 3));
    e->material = material;
    e->duration = 4.0f;
    e->addGravityModifier();
    // The source system is never played, so an emitter found playing later was started by the
    // load.
    system->setPlayAtStart(true);
    ASSERT_TRUE(GX::Scene::save(assets, "Scenes/Particles.scene"));

    // Objects and cached materials are dropped so that the load must work from the files and can't
    // find the old instances. From here on `e`, `system` and `material` must not be used.
    GX::Engine::getSingleton()->clear();
    GX::Material::unloadAll();
    GX::Scene::load(assets, "Scenes/Particles.scene");
    GX::ParticleSystem* loaded = nullptr;
    // The loaded objects are new, so the system is looked up among them by component name.
    for (GX::GameObject* o : GX::Engine::getSingleton()->getGameObjects())
        if (auto* found = o->getComponent<GX::ParticleSystem>("ParticleSystem"))
            loaded = found;
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->getEmitterCount(), 1);
    GX::ParticleEmitter* l = loaded->getEmitter(0);
    ASSERT_NE(l->material, nullptr);
    EXPECT_EQ(l->material->getName(), "Effects/Spark.material");
    EXPECT_EQ(l->duration, 4.0f);
    EXPECT_EQ(l->getModifierCount(), 1);
    EXPECT_TRUE(l->isPlaying());
    EXPECT_EQ(loaded->getGameObject()->getTransform()->getPosition(), glm::vec3(1, 2, 3));

    // Scene and engine state is global: the scene, the name of the loaded one, the objects and the
    // materials are all emptied so that the next test starts without them.
    GX::Scene::clear();
    GX::Scene::loadedScene.clear();
    GX::Engine::getSingleton()->clear();
    GX::Material::unloadAll();
    GX::Material::compileShader = savedCompile;
}

TEST_F(ParticleSceneTest, CloningAModifierCopiesEverySettingOfEachKind)
{
    GX::ParticleEmitter* e = emitter();
    auto* gravity = e->addGravityModifier();
    // Each setting gets a value of its own, such as 1, 2, 3 here, so that a field left out or
    // swapped in the copy shows up in the comparison.
    gravity->gravity = glm::vec3(1, 2, 3);
    gravity->damping = 0.9f;
    e->addColorModifier()->colorKeys = {{0.1f, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f)}, {0.8f, glm::vec4(1)}};
    e->addSizeModifier()->sizeKeys = {{0.3f, 2.0f}, {0.9f, -1.0f}};
    auto* direction = e->addDirectionModifier();
    direction->randomDirMin = glm::vec3(-3);
    direction->randomDirMax = glm::vec3(4);
    direction->constantDir = glm::vec3(0, 1, 0);
    direction->changeInterval = 0.6f;
    direction->type = GX::ParticleModifierType::RandomAtStart;
    auto* rotation = e->addRotationModifier();
    rotation->randomRotMin = glm::vec3(-10);
    rotation->randomRotMax = glm::vec3(20);
    rotation->constantRot = glm::vec3(5, 6, 7);
    rotation->offsetRot = glm::vec3(8, 9, 10);
    rotation->changeInterval = 0.2f;
    rotation->type = GX::ParticleModifierType::FromDirection;
    // The timer is running state and not a setting, so the copy must not take it over; the last
    // check expects 0.
    rotation->timer = 0.15f;
    auto* speed = e->addSpeedModifier();
    speed->constantSpeed = 7.0f;
    speed->type = GX::ParticleModifierType::OnceAtStart;
    for (int i = 0; i < e->getModifierCount(); ++i)
        e->getModifier(i)->startTime = 0.05f * float(i + 1);

    // The target sits in the same system. `e` is still used afterwards, so adding an emitter must
    // not move the existing ones.
    GX::ParticleEmitter* target = system->addEmitter();
    for (int i = 0; i < e->getModifierCount(); ++i)
        e->cloneModifierTo(i, target);
    ASSERT_EQ(target->getModifierCount(), 6);
    // Both sets of modifiers are turned into records and compared as a whole, so every recorded
    // field is covered without a check of its own.
    GX::SParticleEmitter from, to;
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(target->getModifier(i)->getKind(), e->getModifier(i)->getKind());
        // The back pointer must name the new emitter; a copied one would leave the modifier tied
        // to its source.
        EXPECT_EQ(target->getModifier(i)->emitter, target);
        GX::modifierToRecord(*e->getModifier(i), from);
        GX::modifierToRecord(*target->getModifier(i), to);
    }
    EXPECT_TRUE(from == to);
    // Rotation was the fifth modifier added, hence index 4. The records above are equal although
    // one timer is 0.15 and the other 0, so the timer isn't part of them and needs this check.
    EXPECT_EQ(static_cast<GX::ParticleRotationModifier*>(target->getModifier(4))->timer, 0.0f);
}
