/*
 * Exercises game objects, their components and their managed twins through the real engine
 * singleton with fake services around it. Nearly every test opens a ServiceScope, builds a small
 * tree with makeObject, attaches probes and then reads back the object state, the fakes' records
 * or the journal. Objects left in the scene are destroyed when the engine is cleared; those a test
 * detaches, and components it does not attach, are deleted by the test itself. Counters and the
 * journal are often reset halfway, so that only the step under test is measured.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Core/Hash.h"
#include "Core/Object.h"
#include "CoreDoubles.h"

using namespace CoreTest;
using GX::Engine;
using GX::GameObject;

TEST(GameObject, NewObjectDefaults)
{
    ServiceScope scope;
    GameObject* o = Engine::getSingleton()->createGameObject();
    EXPECT_EQ(o->getName(), "");
    // The name hash is 0 until setName is called, whereas the unique name and its hash are there
    // from creation.
    EXPECT_EQ(o->getNameHash(), 0u);
    EXPECT_EQ(o->getUniqueName().size(), 36u);
    EXPECT_EQ(o->getUniqueNameHash(), GX::Hash::fnv1a(o->getUniqueName()));
    EXPECT_TRUE(o->getEnabled());
    EXPECT_TRUE(o->getActive());
    EXPECT_TRUE(o->isInScene());
    // A new object already owns its transform, so component counts in these tests start at 1.
    EXPECT_EQ(o->getComponents().size(), 1u);
    EXPECT_EQ(o->getComponents()[0], o->getTransform());
    EXPECT_EQ(o->getComponent("Transform"), o->getTransform());
    o->setName("Bone");
    EXPECT_EQ(o->getNameHash(), GX::Hash::fnv1a("Bone"));
}

TEST(GameObject, ComponentLookupAndRemoval)
{
    ServiceScope scope;
    GameObject* o = makeObject("o");
    auto* box1 = new Probe("BoxCollider", "box1");
    auto* box2 = new Probe("BoxCollider", "box2");
    auto* body = new Probe("Rigidbody", "body");
    auto* script = new Probe("MonoScript", "script");
    // Lets the script be found by its class name; its component type is "MonoScript" like that of
    // any other script.
    scope.scripting.scriptClasses[script] = "PlayerController";
    for (auto* c : {box1, box2, body, script})
        o->addComponent(c);

    // With two components of one type, the one added first is returned.
    EXPECT_EQ(o->getComponent("BoxCollider"), box1);
    EXPECT_EQ(o->getComponent("PlayerController"), script);
    EXPECT_EQ(o->getComponent("Missing"), nullptr);
    EXPECT_EQ(o->getMonoScripts(), std::vector<GX::Component*>{script});
    EXPECT_EQ(o->getRigidBody(), body);
    EXPECT_EQ(box1->getGameObject(), o);
    EXPECT_TRUE(box1->isAttached());
    // Adding to a root object reports the parent exactly once, as null.
    ASSERT_EQ(box1->parentsSeen.size(), 1u);
    EXPECT_EQ(box1->parentsSeen[0], nullptr);

    // The transform cannot be removed; the request is ignored.
    o->removeComponent(o->getTransform());
    EXPECT_EQ(o->getComponent("Transform"), o->getTransform());
    o->removeComponent(body);
    EXPECT_EQ(o->getRigidBody(), nullptr);
    // Five components minus the body: the transform, both boxes and the script.
    EXPECT_EQ(o->getComponents().size(), 4u);

    // A component of another object is neither attached nor destroyed here.
    GameObject* other = makeObject("other");
    journal().clear();
    // box2 still belongs to o, so this call must change nothing; a component in two lists would be
    // destroyed twice.
    other->addComponent(box2);
    auto* stray = new Probe("X", "stray");
    o->removeComponent(stray);
    EXPECT_EQ(box2->getGameObject(), o);
    EXPECT_TRUE(journal().empty());
    // The stray was not taken over by any object, so it is deleted here. This comes after the
    // journal check because the destructor writes an entry.
    delete stray;
}

TEST(GameObject, HierarchyOrderAndIndices)
{
    ServiceScope scope;
    Engine& engine = *Engine::getSingleton();
    auto* r1 = makeObject("r1");
    auto* r2 = makeObject("r2");
    auto* a = makeObject("a", r1);
    makeObject("a1", a);
    makeObject("b", r1);
    auto* c = makeObject("c", r2);

    // The list is depth-first: each object is followed by its whole subtree before its next
    // sibling. That puts a at index 1 and c at index 5.
    EXPECT_EQ(names(engine.getGameObjects()), (std::vector<std::string>{"r1", "a", "a1", "b", "r2", "c"}));
    EXPECT_EQ(engine.getGameObjectIndex(c), 5);
    EXPECT_EQ(engine.getGameObjectIndex(a), 1);

    // Moving a root takes its subtree along, so c stays right behind r2.
    engine.setRootObjectIndex(r2, 0);
    EXPECT_EQ(names(engine.getGameObjects()), (std::vector<std::string>{"r2", "c", "r1", "a", "a1", "b"}));
    // Brings the list up to date, so that the dirty flag checked below comes from the next call.
    engine.getGameObjects();
    // With two roots, index 2 lies past the end: the order stays the same, yet the list is still
    // marked dirty.
    engine.setRootObjectIndex(r2, 2);
    EXPECT_TRUE(engine.gameObjectsDirty);
    EXPECT_EQ(names(engine.getGameObjects()), (std::vector<std::string>{"r2", "c", "r1", "a", "a1", "b"}));
    // a has a parent and so is not a root; the request leaves the root order alone.
    engine.setRootObjectIndex(a, 0);
    EXPECT_EQ(engine.rootTransforms[0], r2->getTransform());

    EXPECT_EQ(engine.findGameObjectByNameHash(GX::Hash::fnv1a("a1"), r1)->getName(), "a1");
    // The search stays inside the subtree of the given object, and a1 is under r1.
    EXPECT_EQ(engine.findGameObjectByNameHash(GX::Hash::fnv1a("a1"), r2), nullptr);
    EXPECT_EQ(engine.getGameObjectByUniqueName(c->getUniqueName()), c);
    GameObject* named = engine.createGameObjectWithUniqueName("fixed-id");
    EXPECT_EQ(engine.getGameObjectByUniqueName("fixed-id"), named);

    engine.clear();
    EXPECT_TRUE(engine.getGameObjects().empty());
    // c was destroyed by clear(), so the index lookup may only compare the address and must not
    // read through it.
    EXPECT_EQ(engine.getGameObjectIndex(c), -1);
    EXPECT_GE(scope.renderer.billboardClears, 1);
}

// getEnabled is the object's own switch; getActive also needs every ancestor to be enabled.
// Components hear about changes of the active state caused by setEnabled.
TEST(GameObject, EnablingFollowsTheHierarchy)
{
    ServiceScope scope;
    auto* parent = makeObject("parent");
    auto* child = makeObject("child", parent);
    auto* grandChild = makeObject("grandChild", child);
    auto* off = makeObject("off", parent);
    auto* offChild = makeObject("offChild", off);
    // Switched off before the probes are attached, so this change does not show up in their
    // counters.
    off->setEnabled(false);
    auto* pChild = new Probe("Probe", "child");
    auto* pGrand = new Probe("Probe", "grand");
    auto* pOffChild = new Probe("Probe", "offChild");
    child->addComponent(pChild);
    grandChild->addComponent(pGrand);
    offChild->addComponent(pOffChild);

    // child and grandChild turn inactive and their probes are told once each. offChild was
    // inactive already, so its probe hears nothing, and no child's own switch is touched.
    parent->setEnabled(false);
    EXPECT_FALSE(child->getActive());
    EXPECT_FALSE(grandChild->getActive());
    EXPECT_TRUE(child->getEnabled());
    EXPECT_EQ(pChild->stateChanges, 1);
    EXPECT_EQ(pGrand->stateChanges, 1);
    EXPECT_EQ(pOffChild->stateChanges, 0);
    EXPECT_FALSE(off->getEnabled());

    // Under an inactive parent: enabled, still inactive, nobody is told.
    child->setEnabled(false);
    // The switch is set to false and back to true while the parent is off; the counter is reset in
    // between to look at the second step alone.
    pChild->stateChanges = 0;
    child->setEnabled(true);
    EXPECT_TRUE(child->getEnabled());
    EXPECT_FALSE(child->getActive());
    EXPECT_EQ(pChild->stateChanges, 0);

    parent->setEnabled(true);
    EXPECT_TRUE(child->getActive());
    EXPECT_TRUE(grandChild->getActive());
    // Enabling the parent revives only branches whose own switch is on, and off is still disabled.
    EXPECT_FALSE(off->getActive());

    // Re-parenting recomputes the active state without telling components.
    auto* inactiveRoot = makeObject("inactiveRoot");
    inactiveRoot->setEnabled(false);
    pGrand->stateChanges = 0;
    child->getTransform()->setParent(inactiveRoot->getTransform());
    EXPECT_FALSE(child->getActive());
    EXPECT_FALSE(grandChild->getActive());
    EXPECT_EQ(pGrand->stateChanges, 0);
}

// The tree is root with children a and b, plus a separate object outside. References are held as
// unique names, and since each copied object gets a new unique name, a reference to b has to be
// rewritten in the copy.
TEST(GameObject, CloneRemapsReferencesInsideTheSubtree)
{
    ServiceScope scope;
    auto* root = makeObject("root");
    auto* a = makeObject("a", root);
    auto* b = makeObject("b", root);
    auto* outside = makeObject("outside");
    root->getTransform()->setPosition(glm::vec3(1, 2, 3));
    root->setLayer(5);
    // A disabled child must be copied too and stay disabled.
    a->setEnabled(false);

    auto* refToB = new Probe("Probe", "refToB");
    refToB->reference = b->getUniqueName();
    a->addComponent(refToB);
    auto* refOutside = new Probe("Probe", "refOutside");
    // Points out of the cloned tree, so the copy has to keep this name unchanged.
    refOutside->reference = outside->getUniqueName();
    b->addComponent(refOutside);
    auto* notClonable = new Probe("Fixed", "fixed");
    notClonable->clonable = false;
    b->addComponent(notClonable);
    // Drops the attach entries from the set-up; from here on the journal holds only what cloning
    // causes.
    journal().clear();

    GameObject* copy = root->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "root");
    EXPECT_NE(copy->getUniqueName(), root->getUniqueName());
    EXPECT_EQ(copy->getLayer(), 5);
    EXPECT_EQ(copy->getTransform()->getPosition(), glm::vec3(1, 2, 3));
    ASSERT_EQ(copy->getTransform()->getChildren().size(), 2u);
    // Children are copied in their order, so index 0 is the copy of a and index 1 the copy of b.
    GameObject* aCopy = copy->getTransform()->getChildren()[0]->getGameObject();
    GameObject* bCopy = copy->getTransform()->getChildren()[1]->getGameObject();
    EXPECT_EQ(aCopy->getName(), "a");
    EXPECT_FALSE(aCopy->getEnabled());

    auto* refCopy = dynamic_cast<Probe*>(aCopy->getComponent("Probe"));
    ASSERT_NE(refCopy, nullptr);
    EXPECT_EQ(refCopy->reference, bCopy->getUniqueName());
    // Equal to the new name only if the remap had already happened when the component was
    // refreshed.
    EXPECT_EQ(refCopy->refreshedReference, bCopy->getUniqueName());
    // The original must not be touched by the remap.
    EXPECT_EQ(refToB->reference, b->getUniqueName());
    auto* outsideCopy = dynamic_cast<Probe*>(bCopy->getComponent("Probe"));
    EXPECT_EQ(outsideCopy->reference, outside->getUniqueName());
    EXPECT_EQ(bCopy->getComponent("Fixed"), nullptr);

    // Every refresh comes after every remap, and Start runs on the copy.
    auto firstRefresh = std::find_if(journal().begin(), journal().end(),
                                     [](const std::string& e) { return e.rfind("refresh", 0) == 0; });
    EXPECT_EQ(std::count_if(firstRefresh, journal().end(),
                            [](const std::string& e) { return e.rfind("refresh", 0) == 0; }),
              2);
    EXPECT_EQ(std::count_if(firstRefresh, journal().end(),
                            [](const std::string& e) { return e.rfind("remap", 0) == 0; }),
              0);
    EXPECT_GT(std::count_if(journal().begin(), firstRefresh,
                            [](const std::string& e) { return e.rfind("remap", 0) == 0; }),
              0);
    // Start is called once, for the top of the copy and not for its children, and it reaches the
    // service even though this scope has scripting switched off.
    ASSERT_EQ(scope.scripting.objectCalls.size(), 1u);
    EXPECT_EQ(scope.scripting.objectCalls[0].first, copy);
    EXPECT_EQ(scope.scripting.objectCalls[0].second, "Start");

    auto& roots = Engine::getSingleton()->rootTransforms;
    // The copy of a root becomes a root itself and is added at the end.
    EXPECT_EQ(roots.back(), copy->getTransform());
}

// An object first destroys its components, then its children, and runs its own onDestroy callback
// last. A parent's callback can therefore not count on its children or components.
TEST(GameObject, DestructionOrder)
{
    ServiceScope scope;
    auto* parent = makeObject("parent");
    auto* child = makeObject("child", parent);
    auto* pParent = new Probe("Probe", "parent");
    parent->addComponent(pParent);
    auto* pChild = new Probe("Probe", "child");
    child->addComponent(pChild);
    // Detaches the parent's probe early. On clear() it is only destroyed, whereas the child's
    // probe, still attached, is detached first.
    pParent->onDetach();
    child->setOnDestroy([] { journal().push_back("onDestroy child"); });
    parent->setOnDestroy([] { journal().push_back("onDestroy parent"); });
    journal().clear();

    Engine::getSingleton()->clear();
    EXPECT_EQ(journal(), (std::vector<std::string>{"destroy parent", "detach child", "destroy child",
                                                   "onDestroy child", "onDestroy parent"}));
}

TEST(GameObject, LayerStaticAndDetach)
{
    ServiceScope scope;
    auto* root = makeObject("root");
    auto* child = makeObject("child", root);
    auto* body = new Probe("Rigidbody", "body");
    child->addComponent(body);
    // The second argument passes the layer on to the children. Physics is told only about the
    // rigid body, which sits on the child.
    root->setLayer(3, true);
    EXPECT_EQ(child->getLayer(), 3);
    EXPECT_EQ(scope.physics.updated, std::vector<GX::Component*>{body});

    auto* renderer = new Probe("MeshRenderer", "renderer");
    root->addComponent(renderer);
    // Making an object static also makes it static for lighting, which reloads the lightmaps of
    // its mesh renderer once.
    root->setStatic(true);
    EXPECT_TRUE(root->getLightingStatic());
    EXPECT_EQ(scope.renderer.lightmapReloads, std::vector<GX::Component*>{renderer});

    Engine& engine = *Engine::getSingleton();
    root->detachFromScene();
    // A second detach must have no effect.
    root->detachFromScene();
    EXPECT_FALSE(root->isInScene());
    EXPECT_TRUE(engine.rootTransforms.empty());
    EXPECT_TRUE(engine.getGameObjects().empty());
    // Once detached, the object is out of reach of Engine::clear(), so the test has to delete it
    // while the fakes are still installed.
    delete root;
}

TEST(GameObject, ManagedTwinsWhileScriptingRuns)
{
    ServiceScope scope(true);
    auto& s = scope.scripting;
    GameObject* o = makeObject("o");
    ASSERT_NE(o->getManagedObject(), nullptr);
    EXPECT_EQ(s.thisPtr[o->getManagedObject()], o);
    GX::Transform* t = o->getTransform();
    ASSERT_NE(t->getManagedObject(), nullptr);
    EXPECT_EQ(s.thisPtr[t->getManagedObject()], t);
    // Two twins exist by now, one for the object and one for its transform, but only one
    // constructor call is made.
    EXPECT_EQ(s.executed, std::vector<std::string>{".ctor"});

    auto* probe = new Probe("Probe", "p");
    MonoObject* twin = probe->getManagedObject();
    ASSERT_NE(twin, nullptr);
    // Clears the pointer and the handle, unlinks the twin and calls onReleaseManaged once. The
    // twin's address is saved beforehand because the probe forgets it here.
    probe->destroyManagedObject();
    EXPECT_EQ(probe->getManagedObject(), nullptr);
    EXPECT_EQ(probe->getGCHandle(), 0u);
    EXPECT_EQ(s.thisPtr[twin], nullptr);
    EXPECT_EQ(probe->releases, 1);
    // With no twin left the call does nothing, so the release hook does not run again.
    probe->destroyManagedObject();
    EXPECT_EQ(probe->releases, 1);
    delete probe;

    // The fake has no class by this name, so no twin is made although scripting runs.
    auto* plain = new Probe("Unknown", "u");
    EXPECT_EQ(plain->getManagedObject(), nullptr);
    delete plain;

    // Detaching kills the twin's link but keeps the pointer; destroying later
    // does not free the handle twice.
    MonoObject* objectTwin = o->getManagedObject();
    o->detachFromScene();
    EXPECT_EQ(s.thisPtr[objectTwin], nullptr);
    EXPECT_EQ(o->getManagedObject(), objectTwin);
    // Taken after the detach, which has already freed the object's own handle; the deletion may
    // then add only one more.
    std::size_t unpins = s.unpinned.size();
    delete o;
    EXPECT_EQ(s.unpinned.size(), unpins + 1); // the transform's twin only

    // Destroying a live object unlinks its twin.
    GameObject* live = makeObject("live");
    MonoObject* liveTwin = live->getManagedObject();
    Engine::getSingleton()->clear();
    EXPECT_EQ(s.thisPtr[liveTwin], nullptr);
}

TEST(GameObject, ComponentSetEnabledAlwaysNotifies)
{
    // There is no ServiceScope here, so the probe runs on the default services, and the journal
    // entry from its destructor stays until the next scope clears it.
    Probe p;
    p.setEnabled(false);
    // Setting the same value again still notifies, which is why the count is 2.
    // GameObject::setEnabled differs: it tells components only when the active state changes.
    p.setEnabled(false);
    EXPECT_EQ(p.stateChanges, 2);
    EXPECT_FALSE(p.getEnabled());
    GX::Component* base = nullptr;
    // Overrides nothing, so it shows the base defaults: no clone, and "Component" as the type
    // name.
    struct Plain : GX::Component
    {
    } plain;
    base = &plain;
    EXPECT_EQ(base->onClone(), nullptr);
    EXPECT_EQ(base->getComponentType(), "Component");
}

TEST(GameObject, ResetAnimationsInHierarchyOrder)
{
    ServiceScope scope;
    auto* r1 = makeObject("r1");
    auto* r2 = makeObject("r2");
    auto* c = makeObject("c", r1);
    auto* a1 = new Probe("Animation", "a1");
    auto* a2 = new Probe("Animation", "a2");
    auto* a3 = new Probe("Animation", "a3");
    // Added in an order unlike the hierarchy, so the result proves that the walk follows the tree:
    // r1 (a3), its child c (a2), then r2 (a1).
    r2->addComponent(a1);
    c->addComponent(a2);
    r1->addComponent(a3);
    Engine::getSingleton()->resetAnimations();
    EXPECT_EQ(scope.animation.reset, (std::vector<GX::Component*>{a3, a2, a1}));
    scope.animation.reset.clear();
    // Limited to the given object, so the animations under r1 are left alone.
    Engine::getSingleton()->resetObjectAnimations(r2);
    EXPECT_EQ(scope.animation.reset, std::vector<GX::Component*>{a1});
}

TEST(GameObject, DeletingARootDirectlyLeavesNoDanglingEntry)
{
    ServiceScope scope;
    Engine& engine = *Engine::getSingleton();
    auto* a = makeObject("a");
    makeObject("child", a);
    auto* b = makeObject("b");
    // Fills the cached object list, so that the deletion has to invalidate it; otherwise the last
    // check would read deleted objects.
    engine.getGameObjects();
    // Bypasses the engine: the destructor itself has to take the transform out of rootTransforms,
    // and the child goes with its parent.
    delete a;
    EXPECT_EQ(engine.rootTransforms, std::deque<GX::Transform*>{b->getTransform()});
    EXPECT_EQ(names(engine.getGameObjects()), std::vector<std::string>{"b"});
}

namespace
{
    // A plain GX::Object, neither component nor game object, so its twin link is kept in
    // objectPtr. It borrows "Probe" because the fake knows a class by that name.
    struct NativeThing : GX::Object
    {
        NativeThing() { initManagedObject("Probe"); }
    };
}

TEST(GameObject, NativeObjectTwins)
{
    ServiceScope scope(true);
    auto& s = scope.scripting;
    MonoObject* first = nullptr;
    {
        NativeThing thing;
        first = thing.getManagedObject();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(s.objectPtr[first], &thing);
        // Unlike a game object, a plain object's twin is created without a constructor call.
        EXPECT_TRUE(s.executed.empty());

        // A made-up address well away from the ones newObject has handed out so far, so the two
        // twins cannot be confused.
        auto* adopted = reinterpret_cast<MonoObject*>(0x9990);
        // Replacing the twin unlinks the old one, links the new one and frees the old handle,
        // which accounts for the single unpin.
        thing.setManagedObject(adopted);
        EXPECT_EQ(s.objectPtr[first], nullptr);
        EXPECT_EQ(s.objectPtr[adopted], &thing);
        EXPECT_EQ(thing.getManagedObject(), adopted);
        EXPECT_EQ(s.unpinned.size(), 1u);
    }
    EXPECT_EQ(s.objectPtr[reinterpret_cast<MonoObject*>(0x9990)], nullptr);
    // The destructor freed the adopted twin's handle as well, so setManagedObject must have pinned
    // it.
    EXPECT_EQ(s.unpinned.size(), 2u);

    // Without scripting no twin is made.
    s.running = false;
    NativeThing quiet;
    EXPECT_EQ(quiet.getManagedObject(), nullptr);
    EXPECT_NE(quiet.getManagedClass(), nullptr);
}
