// The gameplay families of the C# API through real scripts under Mono:
// physics queries, bodies, joints and the vehicle on a running Bullet world,
// collision, trigger and clip-end events, audio on OpenAL's loopback device,
// the video player, game UI, animation, splines, particles and preferences.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <AL/al.h>
#include <mono/metadata/object.h>
#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "Animation/Animation.h"
#include "Application/EngineServices.h"
#include "Assets/AnimationClip.h"
#include "Assets/Texture.h"
#include "Audio/AudioTestSupport.h"
#include "Audio/VideoPlayer.h"
#include "Components/Spline.h"
#include "Core/PlayerPrefs.h"
#include "Core/RuntimeServices.h"
#include "Core/Time.h"
#include "Navigation/NavMeshAgent.h"
#include "Particles/ParticleSystem.h"
#include "Physics/BoxCollider.h"
#include "Physics/Joint.h"
#include "Physics/PhysicsManager.h"
#include "Physics/RigidBody.h"
#include "Physics/SphereCollider.h"
#include "Physics/Vehicle.h"
#include "ScriptingTestSupport.h"
#include "Support/ScratchProject.h"
#include "UI/Button.h"
#include "UI/Image.h"
#include "UI/Text.h"
#include "UI/TextInput.h"

using namespace ScriptingTest;

namespace
{
    namespace fs = std::filesystem;
    using Lines = std::vector<std::string>;

    // Fixture for the gameplay tests. A test builds native objects, lets a method of the
    // GameplayProbe script act on them through call(), then compares the lines the script logged
    // with the native state. A component's "twin" is its managed object, handed to the script as
    // an argument.
    class GameplayApi : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The script library is opened and the physics world created before the probe, so its
            // script and the bodies made later find both in place.
            GX::Application::installServices();
            ASSERT_TRUE(openFixtureLibrary());
            GX::PhysicsManager::init();
            probe = makeObject("probe", {"GameplayProbe"});
        }

        // The ray cast test also calls this between its cases, so it has to leave a state from
        // which SetUp() can start again.
        void TearDown() override
        {
            // The world holds plain pointers to these objects, so they are taken out while it
            // still exists and before grounds frees them. Their shapes stay in the vector until
            // the fixture is destroyed.
            for (auto& ground : grounds)
                GX::PhysicsManager::world->removeCollisionObject(ground.get());
            grounds.clear();
            GX::Engine::getSingleton()->clear();
            GX::PhysicsManager::shutdown();
            GX::PhysicsManager::contacts.clear();
            GX::Asset::unloadAll();
            GX::APIManager::closeLibrary();
        }

        // Runs the probe's method with the twins or value pointers; no error may be logged.
        Lines call(const std::string& method, std::vector<void*> arguments = {}, const std::string& signature = "")
        {
            // The capture covers this one call only, so lines logged while the test was preparing
            // objects don't reach the comparison.
            LogCapture log;
            // Arguments follow Mono's invoke convention: an object is passed as its own pointer, a
            // value such as an int or bool as the address of a variable. The signature names the
            // parameter types in the same order, separated by commas.
            GX::APIManager::execute(script(probe)->getManagedObject(), method,
                                    arguments.empty() ? nullptr : arguments.data(), signature);
            EXPECT_TRUE(log.errors().empty()) << ::testing::PrintToString(log.errors());
            // Replaced on each call, so a test has to read the warnings before it calls the probe
            // again.
            warnings = log.warnings();
            return log.lines();
        }

        GX::GameObject* object(const std::string& name, glm::vec3 position, int layer = 0)
        {
            GX::GameObject* o = makeObject(name, {});
            o->getTransform()->setPosition(position);
            o->setLayer(layer);
            return o;
        }

        // Creates a component and hands it to the object. The returned pointer is for use only;
        // the tests never delete it.
        template <class C>
        C* add(GX::GameObject* o)
        {
            auto* c = new C();
            o->addComponent(c);
            return c;
        }

        // The size is given as half extents: a box at y = 0.5 with a half height of 0.5 reaches
        // from y = 0 to y = 1. Bodies made here are static unless the caller passes false.
        GX::RigidBody* box(const std::string& name, glm::vec3 position, glm::vec3 half, int layer = 0, bool isStatic = true)
        {
            GX::GameObject* o = object(name, position, layer);
            add<GX::BoxCollider>(o)->setSize(half);
            auto* body = add<GX::RigidBody>(o);
            body->setIsStatic(isStatic);
            return body;
        }

        // Leaves the body dynamic, so it falls once frames() runs. A ball at y = 5 with the
        // default radius has its top at y = 5.5.
        GX::RigidBody* ball(const std::string& name, glm::vec3 position, float radius = 0.5f, int layer = 0)
        {
            GX::GameObject* o = object(name, position, layer);
            add<GX::SphereCollider>(o)->setRadius(radius);
            return add<GX::RigidBody>(o);
        }

        // A static collision object that is no rigid body (as terrain is): a slab
        // with its top at y = 0, by default with its edge at x = 0.
        void ground(float centerX = -20.0f)
        {
            // Half extents again: with the centre at x = -20 the slab covers x from -40 to 0, and
            // with centerX = 0 it covers -20 to 20. The collision object keeps only a pointer to
            // its shape, so the shape is stored in the fixture.
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(20.0f, 0.5f, 20.0f)));
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(shapes.back().get());
            object->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(centerX, -0.5f, 0.0f)));
            // No group or mask is passed, so Bullet's defaults apply and the engine's layers
            // don't. That is why the queries below still meet the slab with mask 0.
            GX::PhysicsManager::world->addCollisionObject(object.get());
            grounds.push_back(std::move(object));
        }

        // Steps physics by hand with a fixed time, so results don't depend on the speed of the
        // machine. 120 frames at the default are two seconds.
        static void frames(int count, float seconds = 1.0f / 60.0f)
        {
            for (int i = 0; i < count; ++i)
                GX::RuntimeServices::get().updatePhysics(seconds);
        }

        static MonoObject* twin(const GX::Component* c) { return c->getManagedObject(); }

        OpenScene scene;
        GX::GameObject* probe = nullptr;
        Lines warnings;
        // Declared before grounds: members are destroyed in reverse order, so the shapes outlive
        // the collision objects that point to them.
        std::vector<std::unique_ptr<btCollisionShape>> shapes;
        std::vector<std::unique_ptr<btCollisionObject>> grounds;
    };
}

// The two flags tell whether the ray touched anything at all, whatever the mask; name, point and
// normal come from the nearest body whose layer is on the mask. Without such a body the name is
// null and both vectors are zero, even when the flags are true.
TEST_F(GameplayApi, RayCastsKeepTheNearestBodyOnTheMaskAndFlagAnyTouch)
{
    struct Case
    {
        const char* name;
        bool ground, nearBody, farBody;
        int mask;
        std::string line;
    };
    // In the second case Near is on layer 3 and Far on layer 4. The mask 1 << 4 skips Near
    // although the ray meets it first, and the hit is the top of Far at 0.5 + 0.5 = 1.
    const Case cases[] = {
        {"only terrain", true, false, false, -1, "ray True True null (0.000, 0.000, 0.000) (0.000, 0.000, 0.000)"},
        {"nearer body off the mask", false, true, true, 1 << 4,
         "ray True True Far (0.000, 1.000, 0.000) (0.000, 1.000, 0.000)"},
        {"both on the mask", false, true, true, -1, "ray True True Near (0.000, 5.500, 0.000) (0.000, 1.000, 0.000)"},
        {"mask 0", false, true, true, 0, "ray True True null (0.000, 0.000, 0.000) (0.000, 0.000, 0.000)"},
        {"nothing on the segment", false, false, false, -1,
         "ray False False null (0.000, 0.000, 0.000) (0.000, 0.000, 0.000)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.ground)
            ground(0.0f);
        if (c.nearBody)
            ball("Near", glm::vec3(0.0f, 5.0f, 0.0f), 0.5f, 3);
        if (c.farBody)
            box("Far", glm::vec3(0.0f, 0.5f, 0.0f), glm::vec3(5.0f, 0.5f, 5.0f), 4);
        // The script call needs the address of a writable int, and the case is const.
        int mask = c.mask;
        EXPECT_EQ(call("RayDown", {&mask}, "int"), Lines{c.line});
        // Each case needs an empty world, so the fixture is rebuilt by hand. The SetUp() after the
        // last case gives the framework's own TearDown() something to take down.
        TearDown();
        SetUp();
    }
}

TEST_F(GameplayApi, OverlapListsBodiesOnceInSweepOrderWithNullsForOtherObjects)
{
    // The ground and a crate both meet the sphere's centre from below, where it sweeps.
    ground();
    // The crate covers x from 0 to 1 and the slab ends at x = 0, so they share an edge and both
    // have their top at y = 0. Neither is clearly met first, hence the two accepted orders below.
    GX::RigidBody* body = box("Crate", glm::vec3(0.5f, -0.5f, 0.0f), glm::vec3(0.5f));
    int all = -1, none = 0;
    const Lines found = call("Overlap", {&all}, "int");
    ASSERT_EQ(found.size(), 1u);
    // The element class is Rigidbody; the ground is no body and gives a null.
    EXPECT_TRUE(found[0] == "overlap 2 Rigidbody null Crate" || found[0] == "overlap 2 Rigidbody Crate null") << found[0];
    // Mask 0 drops the crate but not the slab, which is still counted and listed as null.
    EXPECT_EQ(call("Overlap", {&none}, "int"), Lines{"overlap 1 Rigidbody null"});
    ASSERT_NE(body->getBody(), nullptr);
}

// Compares what a property returns to the script with what Bullet really holds; the two may
// differ, because the component keeps the value as it was set.
TEST_F(GameplayApi, StoredPropertiesAndLiveBodies)
{
    GX::GameObject* o = object("Joint", glm::vec3(0.0f));
    auto* joint = add<GX::FreeJoint>(o);
    EXPECT_EQ(call("FreeLimits", {twin(joint)}, "FreeJoint"), Lines{"limits (-1E-08, 1, -1E-08) (1E-08, 1E-08, 2)"});
    EXPECT_EQ(joint->getLimitMin(), glm::vec3(-1e-8f, 1.0f, -1e-8f));

    GX::RigidBody* body = ball("Live", glm::vec3(0.0f, 3.0f, 0.0f));
    ASSERT_NE(body->getBody(), nullptr);
    EXPECT_EQ(call("BodySettings", {twin(body)}, "Rigidbody"), Lines{"damping 2"});
    // Bullet clamps damping to the range 0 to 1, so the live body has 1 while the component and
    // the script still read 2.
    EXPECT_FLOAT_EQ(body->getBody()->getLinearDamping(), 1.0f);
    EXPECT_EQ(body->getLinearDamping(), 2.0f);
    // A factor of (0, 1, 0) lets the body turn about the y axis only.
    const btVector3 factor = body->getBody()->getAngularFactor();
    EXPECT_EQ(glm::vec3(factor.x(), factor.y(), factor.z()), glm::vec3(0.0f, 1.0f, 0.0f));

    // A force wakes the body and moves it.
    body->getBody()->setActivationState(ISLAND_SLEEPING);
    // Bullet's own force functions don't wake a sleeping body, so the engine's call has to
    // activate it as well.
    call("Push", {twin(body)}, "Rigidbody");
    EXPECT_TRUE(body->getBody()->isActive());
    // No frame is stepped after the push, so the force is still accumulated here; Bullet clears it
    // once a step is done.
    EXPECT_EQ(body->getBody()->getTotalForce().x(), 100.0f);
}

TEST_F(GameplayApi, JointConnectionsAndLimitsChangeTheConstraintOnlyAtARebuild)
{
    // The door is dynamic and the frame static, one unit apart along x.
    GX::RigidBody* door = box("Door", glm::vec3(0.0f, 2.0f, 0.0f), glm::vec3(0.5f), 0, false);
    GX::RigidBody* frame = box("Frame", glm::vec3(1.0f, 2.0f, 0.0f), glm::vec3(0.5f));
    auto* hinge = add<GX::HingeJoint>(door->getGameObject());
    EXPECT_EQ(call("Joints", {twin(hinge), twin(frame)}, "HingeJoint,Rigidbody"), Lines{"hinge (0.000, 2.000, 0.000) Frame -1 1"});
    EXPECT_EQ(hinge->getAxis(), glm::vec3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(hinge->getConnectedObjectName(), frame->getGameObject()->getUniqueName());
    // The connection rebuilt the constraint; the limits set after it are only stored.
    auto* constraint = dynamic_cast<btHingeConstraint*>(hinge->getConstraint());
    ASSERT_NE(constraint, nullptr);
    // The script reads back its limits -1 and 1, while the constraint keeps the -3.14 it was built
    // with.
    EXPECT_FLOAT_EQ(constraint->getLowerLimit(), -3.14f);

    // A stored limit reaches the constraint only through Rebuild.
    bool rebuild = false;
    call("Relimit", {twin(hinge), &rebuild}, "HingeJoint,bool");
    // The constraint is fetched from the joint again rather than through the earlier pointer,
    // since a rebuild may replace the object.
    EXPECT_FLOAT_EQ(dynamic_cast<btHingeConstraint*>(hinge->getConstraint())->getLowerLimit(), -3.14f);
    rebuild = true;
    call("Relimit", {twin(hinge), &rebuild}, "HingeJoint,bool");
    EXPECT_FLOAT_EQ(dynamic_cast<btHingeConstraint*>(hinge->getConstraint())->getLowerLimit(), -0.5f);

    // A connected object without a body reads null; null empties the connection.
    GX::GameObject* bare = object("Bare", glm::vec3(0.0f));
    // The connection is stored as the unique name of the other object, so it can name an object
    // that has no body.
    hinge->setConnectedObjectName(bare->getUniqueName());
    EXPECT_EQ(call("Unlink", {twin(hinge)}, "HingeJoint"), Lines{"unlinked null"});
    EXPECT_EQ(hinge->getConnectedObjectName(), "");

    auto* agent = add<GX::NavMeshAgent>(bare);
    EXPECT_EQ(call("Agent", {twin(agent)}, "NavMeshAgent"), Lines{"agent 0 4"});
    EXPECT_EQ(agent->getSpeed(), 0.0f);
}

TEST_F(GameplayApi, SteeringCrossesInDegreesAndBadWheelsAreIgnored)
{
    box("Floor", glm::vec3(0.0f, -0.5f, 0.0f), glm::vec3(50.0f, 0.5f, 50.0f));
    GX::GameObject* car = object("Car", glm::vec3(0.0f, 1.2f, 0.0f));
    add<GX::BoxCollider>(car)->setSize(glm::vec3(1.0f, 0.25f, 2.0f));
    add<GX::RigidBody>(car)->setMass(10.0f);
    auto* vehicle = add<GX::Vehicle>(car);
    for (int i = 0; i < 2; ++i)
    {
        GX::Vehicle::WheelInfo wheel;
        // Wheel 0 sits at x = -0.8 and wheel 1 at x = 0.8, both at the front.
        wheel.connectionPoint = glm::vec3(i ? 0.8f : -0.8f, -0.3f, 1.5f);
        wheel.isFrontWheel = true;
        vehicle->getWheels().push_back(wheel);
    }
    // The wheels were pushed after the component was added, so the refresh has to come before the
    // Bullet vehicle is looked at.
    vehicle->onRefresh();
    ASSERT_NE(vehicle->getVehicle(), nullptr);
    EXPECT_EQ(call("Steering", {twin(vehicle)}, "Vehicle"), Lines{"steering 90.000 wheels 2 bad 0 0"});
    // Scripts speak degrees and Bullet radians: 90 * pi / 180 = 1.5707964. Only wheel 0 was
    // steered, so wheel 1 must stay at 0.
    EXPECT_FLOAT_EQ(vehicle->getVehicle()->getSteeringValue(0), 1.5707964f);
    EXPECT_EQ(vehicle->getVehicle()->getSteeringValue(1), 0.0f);
}

// Adding a second Rigidbody returns the one already there, while a second BoxCollider is a new
// component. The counts below check the same on the native side.
TEST_F(GameplayApi, AddingKindsFollowsOneOrAlwaysNew)
{
    EXPECT_EQ(call("AddTwice"), Lines{"rigidbody same True box same False True True listener True video True"});
    int bodies = 0, boxes = 0;
    for (GX::Component* c : probe->getComponents())
    {
        // The comparison gives 0 or 1, so the sum counts the matching components.
        bodies += c->getComponentType() == "Rigidbody";
        boxes += c->getComponentType() == "BoxCollider";
    }
    EXPECT_EQ(bodies, 1);
    EXPECT_EQ(boxes, 2);
    // The new listener is the active one.
    EXPECT_EQ(GX::SoundManager::listener, probe->getComponent("AudioListener"));
}

TEST_F(GameplayApi, TransformsOfABodyReadItsPoseAndLocalSettersLeaveIt)
{
    GX::RigidBody* body = ball("Posed", glm::vec3(1.0f, 2.0f, 3.0f));
    ASSERT_NE(body->getBody(), nullptr);
    // Moves only the body, away from the (1, 2, 3) its object was created with. The script must
    // read (4, 5, 6) from the transform, and after it sets a local position of (7, 8, 9) the body
    // must still be at (4, 5, 6).
    body->setPosition(glm::vec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(call("BodyPose", {twin(body)}, "Rigidbody"),
              (Lines{"pose (4.000, 5.000, 6.000) (4.000, 5.000, 6.000)", "after local (4.000, 5.000, 6.000) (7.000, 8.000, 9.000)"}));
}

TEST_F(GameplayApi, CollisionAndTriggerEventsReachScriptsWithTheOtherBody)
{
    // The top of the box is at y = 0, so the ball comes to rest with its centre near y = 0.5,
    // after passing the trigger at y = 3.
    box("Box", glm::vec3(0.0f, -0.5f, 0.0f), glm::vec3(5.0f, 0.5f, 5.0f));
    GX::RigidBody* falling = ball("Ball", glm::vec3(0.0f, 6.0f, 0.0f));
    auto* probeScript = new GX::MonoScript();
    falling->getGameObject()->addComponent(probeScript);
    probeScript->setClassName("ContactProbe");
    GX::GameObject* zone = object("Zone", glm::vec3(0.0f, 3.0f, 0.0f));
    add<GX::SphereCollider>(zone)->setIsTrigger(true);
    add<GX::RigidBody>(zone)->setIsStatic(true);
    auto* zoneScript = new GX::MonoScript();
    zone->addComponent(zoneScript);
    zoneScript->setClassName("ContactProbe");

    LogCapture log;
    // Two seconds of simulation. With gravity near 10 the fall of 5.5 units takes about 1.05
    // seconds, which leaves time for the landing.
    frames(120);
    // The ball passes through the trigger zone, then lands (and may bounce) on the box.
    const Lines lines = log.lines();
    // Exactly one trigger event is expected although the ball spends several frames inside the
    // zone.
    EXPECT_EQ(log.count("Zone trigger Ball"), 1) << ::testing::PrintToString(lines);
    EXPECT_GE(log.count("Ball collision Box"), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Ball collision null"), 0);
    EXPECT_TRUE(log.errors().empty()) << ::testing::PrintToString(log.errors());
}

// Scripts may keep a managed object after its native component is gone. Reads through it must then
// give zeros, false or null, and setters must do nothing, all without a logged error.
TEST_F(GameplayApi, MissingNativeObjectsGiveZerosAndDoNothing)
{
    GX::GameObject* o = object("Doomed", glm::vec3(0.0f));
    auto* body = add<GX::RigidBody>(o);
    auto* collider = add<GX::BoxCollider>(o);
    auto* hinge = add<GX::HingeJoint>(o);
    auto* vehicle = add<GX::Vehicle>(o);
    auto* source = add<GX::AudioSource>(o);
    auto* text = add<GX::Text>(o);
    auto* animation = add<GX::Animation>(o);
    auto* spline = add<GX::Spline>(o);
    auto* agent = add<GX::NavMeshAgent>(o);
    auto* particles = add<GX::ParticleSystem>(o);
    const std::vector<GX::Component*> components = {body,   collider,  hinge,  vehicle, source,
                                                    text,   animation, spline, agent,   particles};
    // Serves directly as the argument array of the call below, so the order of components has to
    // match the type list there.
    std::vector<void*> twins;
    std::vector<std::uint32_t> handles;
    for (GX::Component* c : components)
    {
        twins.push_back(twin(c));
        ASSERT_NE(twins.back(), nullptr) << c->getComponentType();
        // A pinned handle keeps the managed object alive and at its address; the collector can't
        // see the raw pointers in twins and might otherwise move or free it.
        handles.push_back(mono_gchandle_new(static_cast<MonoObject*>(twins.back()), true));
    }
    // The twins stay held here while their components go.
    for (auto it = components.rbegin(); it != components.rend(); ++it)
        o->removeComponent(*it);
    EXPECT_EQ(call("Missing", twins,
                   "Rigidbody,BoxCollider,HingeJoint,Vehicle,AudioSource,Text,Animation,Spline,NavMeshAgent,ParticleSystem"),
              Lines{"missing 0 0 (0.000, 0.000, 0.000) (0.000, 0.000, 0.000) (0.000, 0.000, 0.000) True 0 0 False 0 True "
                    "False 0 0 (0.000, 0.000, 0.000) 0 0 True"});
    // Released only after the call, which still uses the pointers.
    for (std::uint32_t h : handles)
        mono_gchandle_free(h);
}

namespace
{
    // Adds a loopback device and a folder for generated clips. As members they exist before
    // SetUp() runs and go after TearDown(), so the sources are cleared while the device is still
    // there.
    class GameplayAudio : public GameplayApi
    {
    protected:
        AudioTest::Loopback loopback;
        AudioTest::CaseFolder folder;
    };
}

TEST_F(GameplayAudio, DistancesLengthsAndTheTwoPauses)
{
    ASSERT_TRUE(loopback.ready());
    // The half second shows that the length is reported in whole seconds: 90.5 reads as 90.
    folder.sineClip("long.wav", 90.5);
    folder.sineClip("short.wav", 2.0);
    GX::GameObject* o = object("Speaker", glm::vec3(0.0f));
    auto* source = add<GX::AudioSource>(o);
    auto* listener = add<GX::AudioListener>(o);
    source->setAudioClip(GX::AudioClip::load(folder.folder, "long.wav", true));
    ASSERT_TRUE(source->isOpened());

    EXPECT_EQ(call("Distances", {twin(source)}, "AudioSource"), Lines{"min 2.7"});
    ALfloat reference = 0.0f;
    alGetSourcef(source->getSourceName(), AL_REFERENCE_DISTANCE, &reference);
    // The script reads back 2.7, but OpenAL gets the whole number 2.
    EXPECT_EQ(reference, 2.0f);

    source->play();
    source->setPlaybackPosition(12);
    {
        // The block limits the replaced frame time to this one update.
        AudioTest::FrameTime time(0.9f);
        GX::SoundManager::update();
    }
    EXPECT_EQ(call("Lengths", {twin(source)}, "AudioSource"), Lines{"length 90 position 12"});

    // Under the listener's pause the source's own pause and resume leave OpenAL paused.
    EXPECT_EQ(call("PauseUnderListener", {twin(source), twin(listener)}, "AudioSource,AudioListener"),
              Lines{"under listener True False True"});
    EXPECT_EQ(AudioTest::sourceState(*source), AL_PAUSED);
    // Lifts the listener's pause from the native side. The script had resumed the source
    // meanwhile, so it has to play now.
    GX::SoundManager::setPaused(false);
    EXPECT_EQ(AudioTest::sourceState(*source), AL_PLAYING);

    // A source paused by itself stays paused when the listener resumes.
    EXPECT_EQ(call("SelfPaused", {twin(source), twin(listener)}, "AudioSource,AudioListener"),
              Lines{"self paused True True"});
    EXPECT_EQ(AudioTest::sourceState(*source), AL_PAUSED);
}

TEST_F(GameplayApi, VideoPlayerWarnsOnceAndStaysStopped)
{
    // The warning flag is static and shared by the whole process, so this test needs to be the
    // first to set it off.
    ASSERT_FALSE(GX::VideoPlayer::hasWarned());
    auto* player = add<GX::VideoPlayer>(object("Screen", glm::vec3(0.0f)));
    EXPECT_EQ(call("Video", {twin(player)}, "VideoPlayer"), Lines{"video False False 0 True"});
    // Only the script call's warnings are held here, so the single entry also shows that repeated
    // use during that call didn't warn again.
    EXPECT_EQ(warnings, Lines{GX::VideoPlayer::disabledWarning});
}

TEST_F(GameplayApi, UiTextsInUtf8AnchorsAndLooks)
{
    GX::GameObject* label = object("Label", glm::vec3(0.0f));
    auto* text = add<GX::Text>(label);
    auto* input = add<GX::TextInput>(object("Input", glm::vec3(0.0f)));
    EXPECT_EQ(call("Texts", {twin(text), twin(input)}, "Text,TextInput"), Lines{"text True True 500 2 0 True"});
    // The literal is split before "e" because a hex escape takes in as many hex digits as follow,
    // and e is one of them.
    EXPECT_EQ(text->getText(), "Gr\xC3\xBC\xC3\x9F" "e, \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    EXPECT_EQ(input->getText(), text->getText());
    EXPECT_EQ(text->getTextHorizontalAlignment(), GX::TextHorizontalAlignment::Right);

    GX::GameObject* panel = object("Panel", glm::vec3(200.0f, 100.0f, 0.0f));
    auto* image = add<GX::Image>(panel);
    image->setSize(glm::vec2(100.0f, 40.0f));
    // With anchor (0, 0) the position is the corner of the rectangle, which covers (200, 100) to
    // (300, 140). The script's new anchor moves the position to the centre, (250, 120), and leaves
    // the rectangle where it was.
    image->setAnchor(glm::vec2(0.0f));
    panel->getTransform()->setPosition(glm::vec3(200.0f, 100.0f, 0.0f));
    GX::GameObject* child = object("Child", glm::vec3(210.0f, 110.0f, 0.0f));
    child->getTransform()->setParent(panel->getTransform());
    child->getTransform()->setPosition(glm::vec3(210.0f, 110.0f, 0.0f));
    EXPECT_EQ(call("Anchor", {twin(image)}, "UIElement"),
              Lines{"anchor (250.000, 120.000, 0.000) rect (200, 100, 300, 140) canvas True"});
    // The child keeps its place on screen: its offset from the element moved by (-50, -20).
    EXPECT_EQ(child->getTransform()->getPosition(), glm::vec3(210.0f, 110.0f, 0.0f));
    // The offset was (10, 10) before the anchor changed: 210 - 250 = -40 and 110 - 120 = -10.
    EXPECT_EQ(child->getTransform()->getLocalPosition(), glm::vec3(-40.0f, -10.0f, 0.0f));

    auto* button = add<GX::Button>(object("Button", glm::vec3(0.0f)));
    auto texture = std::make_unique<GX::Texture>();
    ASSERT_NE(texture->getManagedObject(), nullptr);
    EXPECT_EQ(call("Looks", {twin(button), twin(image), texture->getManagedObject()}, "Button,Image,Texture"),
              Lines{"looks True True (0.1, 0.2, 0.3, 0.4)"});
    EXPECT_EQ(button->getLooks().textures[GX::StateLooks::Normal], texture.get());
    // The button lives until TearDown() but the texture is freed at the end of this test, so the
    // pointer is cleared first.
    button->getLooks().textures[GX::StateLooks::Normal] = nullptr;
}

TEST_F(GameplayApi, ClipsPlayByFirstNameAndEndFramesOfOneNeverPlay)
{
    GX::GameObject* o = object("Walker", glm::vec3(0.0f));
    auto* animation = add<GX::Animation>(o);
    std::unique_ptr<GX::AnimationClip> clip(GX::AnimationClip::create("", "Walk"));
    clip->duration = 30.0f;
    clip->framesPerSecond = 10.0f;
    auto entry = [&](const std::string& name, int start, int end, float speed) {
        GX::AnimationClipInfo info;
        info.clip = clip.get();
        info.name = name;
        info.startFrame = start;
        info.endFrame = end;
        info.speed = speed;
        animation->addAnimationClip(info);
    };
    // Two entries share a name, and a lookup by "walk" must find the first: speed 1.5 and frames 2
    // to 20, not 3 and 5 to 25. The entry "short" ends at frame 1 and must refuse to play.
    entry("walk", 2, 20, 1.5f);
    entry("walk", 5, 25, 3.0f);
    entry("short", 0, 1, 1.0f);
    const Lines lines = call("Clips", {twin(animation)}, "Animation");
    EXPECT_EQ(lines, (Lines{"clips 3 playing True True short False", "info walk True 1.5 2 20 False kept kept 42",
                            "loops True short playing False False missing False"}));
    // Setting loop by name from the script reaches the first entry only.
    EXPECT_TRUE(animation->getAnimationClipInfo(0)->loop);
    EXPECT_FALSE(animation->getAnimationClipInfo(1)->loop);
    // A cross-fade keeps the playing state beside the new one; Stop ends both at once.
    EXPECT_EQ(call("FadeAndStop", {twin(animation)}, "Animation"), (Lines{"faded True True", "stopped False False"}));
    // The clip is freed at the end of the test, before the component, so no state may still be
    // playing it.
    EXPECT_TRUE(animation->getStates().empty());
}

TEST_F(GameplayApi, ClipEndsCallTheManagedEndedEvent)
{
    GX::GameObject* o = makeObject("Ender", {"ClipEndProbe"});
    auto* animation = add<GX::Animation>(o);
    std::unique_ptr<GX::AnimationClip> clip(GX::AnimationClip::create("", "Once"));
    clip->duration = 5.0f;
    clip->framesPerSecond = 10.0f;
    GX::AnimationClipInfo info;
    info.clip = clip.get();
    info.name = "once";
    info.endFrame = 5;
    animation->addAnimationClip(info);
    LogCapture log;
    // No game loop runs in this test, so Start is called by hand before the clip plays.
    GX::APIManager::callFunction("Start", nullptr, "");
    animation->play("once");
    // Twenty steps of 0.1 seconds at 10 frames per second go far beyond end frame 5; the event
    // must still come only once.
    for (int i = 0; i < 20; ++i)
        animation->updateAnimation(0.1f);
    EXPECT_EQ(log.count("ended once"), 1) << ::testing::PrintToString(log.lines());
    // Drops the playing states before the clip they use is freed.
    animation->clearStates();
}

TEST_F(GameplayApi, SplinePointsAndEmittersThatOutliveTheirSystem)
{
    auto* spline = add<GX::Spline>(object("Path", glm::vec3(0.0f)));
    EXPECT_EQ(call("Splines", {twin(spline)}, "Spline"), Lines{"spline 2 (0.000, 0.000, 0.000) (1.000, 0.000, 0.000)"});
    EXPECT_EQ(spline->points.size(), 2u);

    GX::GameObject* fx = object("Fx", glm::vec3(0.0f));
    auto* system = add<GX::ParticleSystem>(fx);
    // The test needs exactly one emitter, whether or not a new system already brings one.
    if (system->getEmitterCount() == 0)
        system->addEmitter();
    ASSERT_EQ(system->getEmitterCount(), 1);
    // Stopped first, so that isPlaying() below can only be true because the script started it.
    system->getEmitter(0)->stop();
    EXPECT_EQ(call("Emitters", {twin(system)}, "ParticleSystem"), Lines{"emitters 1 same False True True out True True"});
    EXPECT_TRUE(system->getEmitter(0)->isPlaying());
    fx->removeComponent(system);
    // The probe kept the emitter from the previous call. With its system removed it must read as
    // not playing, with a count of 0.
    EXPECT_EQ(call("KeptEmitter"), Lines{"kept False 0"});
}

TEST_F(GameplayApi, PreferencesLiveInMemoryUntilSave)
{
    // The process id keeps test runs in parallel out of each other's folder.
    TestSupport::ScratchProject project(fs::temp_directory_path() / ("gameplay-prefs-" + std::to_string(::getpid())), "");
    GX::Engine& engine = *GX::Engine::getSingleton();
    // The engine is shared by all tests of the process, so its paths are kept here and put back at
    // the end.
    const std::string savedRoot = engine.rootPath, savedLibrary = engine.libraryPath;
    const std::string library = project.root.string() + "/Library/";
    fs::create_directories(library);
    // The paths end in a slash because the file name is appended to them directly.
    engine.libraryPath = library;
    engine.rootPath = project.root.string() + "/";

    EXPECT_EQ(call("Prefs"), Lines{"prefs 0 Grüße 1 2.5 fallback False"});
    EXPECT_EQ(GX::PlayerPrefs::getSingleton().entries.size(), 2u);
    int value = 12;
    EXPECT_EQ(call("SavePrefs", {&value}, "int"), Lines{"saved 12"});
    const std::string saved = library + "PlayerPrefs.bin";
    ASSERT_TRUE(fs::exists(saved));
    const std::string before = readFile(saved);
    // Read back under the store's data type.
    GX::PlayerPrefs loaded;
    // A separate store is filled from the file, so the values can't come from the memory of the
    // shared one.
    loaded.load(saved);
    EXPECT_EQ(loaded.getInt("best", 0), 12);
    EXPECT_EQ(loaded.getString("s", ""), "Gr\xC3\xBC\xC3\x9F" "e");

    // DeleteAll changes only memory until the next save.
    EXPECT_EQ(call("ClearPrefs"), Lines{"cleared False False"});
    EXPECT_EQ(readFile(saved), before);

    // A built game keeps its library in an archive: the file goes to the root.
    engine.libraryPath = project.root.string() + "/Missing/";
    value = 13;
    call("SavePrefs", {&value}, "int");
    EXPECT_TRUE(fs::exists(project.root / "PlayerPrefs.bin"));

    // A target that cannot be replaced (a folder holding the old data): an
    // error with the path, the old data intact, the script goes on.
    const fs::path blocked = project.root / "Blocked";
    fs::create_directories(blocked / "PlayerPrefs.bin");
    std::ofstream(blocked / "PlayerPrefs.bin" / "old") << "old";
    engine.libraryPath = blocked.string() + "/";
    {
        // Runs the method directly instead of through call(), which would fail the test on the
        // error expected here.
        LogCapture log;
        value = 14;
        std::vector<void*> arguments{&value};
        GX::APIManager::execute(script(probe)->getManagedObject(), "SavePrefs", arguments.data(), "int");
        ASSERT_EQ(log.errors().size(), 1u);
        EXPECT_NE(log.errors()[0].find(blocked.string() + "/PlayerPrefs.bin"), std::string::npos) << log.errors()[0];
        // The line logged after the failed save shows that the script wasn't interrupted.
        EXPECT_EQ(log.lines(), Lines{"saved 14"});
    }
    EXPECT_EQ(readFile((blocked / "PlayerPrefs.bin" / "old").string()), "old");
    EXPECT_EQ(readFile(saved), before);
    // The shared store would otherwise carry these entries into later tests.
    GX::PlayerPrefs::getSingleton().deleteAll();
    engine.rootPath = savedRoot;
    engine.libraryPath = savedLibrary;
}
