/*
 * Checks how transforms keep local and world values, parent links and ordered sibling lists in
 * step. Some tests use a lone transform, while those that need a hierarchy open a service scope
 * first and build named objects in the engine's root list. Two larger tests compare against a
 * plain reference: sibling indices against a linear search after each random step, and batch
 * linking against one setParent call per link.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

#include <glm/gtc/quaternion.hpp>

#include "Core/Debug.h"
#include "Core/EngineTables.h"
#include "CoreDoubles.h"

using namespace CoreTest;
using GX::Transform;

namespace
{
    void expectVec(const glm::vec3& a, const glm::vec3& b, float eps = 1e-5f)
    {
        EXPECT_NEAR(a.x, b.x, eps);
        EXPECT_NEAR(a.y, b.y, eps);
        EXPECT_NEAR(a.z, b.z, eps);
    }

    // Same rotation: the quaternions are equal up to sign.
    void expectSameRotation(const glm::quat& a, const glm::quat& b, float eps = 1e-5f)
    {
        // For unit quaternions the dot product is the cosine of half the angle between the
        // rotations, so both arguments must be normalized for this to mean anything.
        EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, eps);
    }

    glm::quat axisAngle(float degrees, glm::vec3 axis) { return glm::angleAxis(glm::radians(degrees), axis); }
}

TEST(Transform, WorldScaleNeverKeepsAnExactZero)
{
    Transform t;
    // Negative zero compares equal to zero, so it is replaced as well, and by the positive 0.0001.
    t.setScale(glm::vec3(0.0f, 2.0f, -0.0f));
    EXPECT_EQ(t.getScale(), glm::vec3(0.0001f, 2.0f, 0.0001f));
    EXPECT_EQ(t.getLocalScale(), glm::vec3(0.0001f, 2.0f, 0.0001f));

    float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is not equal to zero and so passes through unchanged. It is not equal to itself either,
    // which is why isnan does the check.
    t.setScale(glm::vec3(nan, 1.0f, 1.0f));
    EXPECT_TRUE(std::isnan(t.getScale().x));

    // A local zero written directly is not covered by the rule.
    t.setLocalScale(glm::vec3(0.0f, 1.0f, 1.0f));
    EXPECT_EQ(t.getScale().x, 0.0f);
}

TEST(Transform, ReparentingKeepsWorldValues)
{
    ServiceScope scope;
    auto* parent = makeObject("parent");
    auto* child = makeObject("child");
    Transform* p = parent->getTransform();
    Transform* c = child->getTransform();
    p->setPosition(glm::vec3(10, 0, 0));
    p->setRotation(axisAngle(90, glm::vec3(0, 1, 0)));
    // The parent is moved, turned and scaled before the link, so the child's local values have to
    // change for its world values to stay. World scale 4 under a parent of scale 2 becomes local
    // scale 2.
    p->setScale(glm::vec3(2.0f));
    c->setPosition(glm::vec3(1, 2, 3));
    c->setRotation(axisAngle(30, glm::vec3(1, 0, 0)));
    c->setScale(glm::vec3(4, 4, 4));

    c->setParent(p);
    expectVec(c->getPosition(), glm::vec3(1, 2, 3));
    expectSameRotation(c->getRotation(), axisAngle(30, glm::vec3(1, 0, 0)));
    expectVec(c->getScale(), glm::vec3(4.0f));
    expectVec(c->getLocalScale(), glm::vec3(2.0f));
    ASSERT_EQ(p->getChildren().size(), 1u);
    // The child has left the root list, so only the parent is still in it.
    EXPECT_EQ(GX::Engine::getSingleton()->rootTransforms.size(), 1u);

    // Moving the parent moves the child with it.
    p->setPosition(glm::vec3(0, 0, 0));
    expectVec(c->getPosition(), glm::vec3(-9, 2, 3));

    // Back to the root: appended at the end of the root list, world kept.
    auto* other = makeObject("other");
    c->setParent(nullptr);
    expectVec(c->getPosition(), glm::vec3(-9, 2, 3));
    expectVec(c->getLocalScale(), glm::vec3(4.0f));
    auto& roots = GX::Engine::getSingleton()->rootTransforms;
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[1], other->getTransform());
    EXPECT_EQ(roots[2], c);
}

TEST(Transform, SetParentNotifiesMovedSubtree)
{
    ServiceScope scope;
    auto* a = makeObject("a");
    auto* b = makeObject("b");
    auto* child = makeObject("child", a);
    auto* grandChild = makeObject("grandChild", child);
    auto* probeChild = new Probe("Probe", "child");
    auto* probeGrand = new Probe("Probe", "grand");
    child->addComponent(probeChild);
    grandChild->addComponent(probeGrand);
    // Drops whatever the setup recorded, so that the counts below come from the setParent calls
    // alone.
    probeChild->parentsSeen.clear();
    probeGrand->parentsSeen.clear();

    int changes = 0;
    child->getTransform()->setOnChange([&] { ++changes; });

    // The current parent again: nothing at all happens.
    child->getTransform()->setParent(a->getTransform());
    EXPECT_TRUE(probeChild->parentsSeen.empty());
    EXPECT_EQ(changes, 0);

    child->getTransform()->setParent(b->getTransform());
    ASSERT_EQ(probeChild->parentsSeen.size(), 1u);
    // The moved object is told its previous parent, a, and not the new one, b. The grandchild's
    // own parent did not change, so its notice carries that same parent.
    EXPECT_EQ(probeChild->parentsSeen[0], a->getTransform());
    ASSERT_EQ(probeGrand->parentsSeen.size(), 1u);
    EXPECT_EQ(probeGrand->parentsSeen[0], child->getTransform());
    // Only asks for at least one call, so the number of change callbacks per move is left open.
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(a->getTransform()->getChildren().empty());
}

TEST(Transform, RefusesCyclicParents)
{
    ServiceScope scope;
    auto* root = makeObject("root");
    auto* child = makeObject("child", root);
    auto* grandChild = makeObject("grandChild", child);

    std::string warning;
    GX::Debug::warningListener = [&](std::string m) { warning = m; };
    // Tries both forms of a cycle: a parent from the object's own subtree, then the object itself.
    // A refused call must leave the parent, the root list and the order untouched.
    root->getTransform()->setParent(grandChild->getTransform());
    root->getTransform()->setParent(root->getTransform());
    // The listener holds a reference to the local string, so it has to be removed before that
    // string goes out of scope.
    GX::Debug::clearListeners();

    EXPECT_FALSE(warning.empty());
    EXPECT_EQ(root->getTransform()->getParent(), nullptr);
    EXPECT_EQ(GX::Engine::getSingleton()->rootTransforms.size(), 1u);
    EXPECT_EQ(names(GX::Engine::getSingleton()->getGameObjects()),
              (std::vector<std::string>{"root", "child", "grandChild"}));
}

TEST(Transform, RotateAboutWorldOrOwnAxis)
{
    ServiceScope scope;
    auto* parent = makeObject("parent");
    parent->getTransform()->setRotation(axisAngle(90, glm::vec3(1, 0, 0)));

    for (bool worldSpace : {true, false})
    {
        auto* child = makeObject("child", parent);
        Transform* t = child->getTransform();
        // With an identity local rotation the child's world rotation equals its parent's, which
        // gives both passes the same known start.
        t->setLocalRotation(glm::quat(1, 0, 0, 0));
        t->rotate(glm::vec3(0, 1, 0), 90.0f, worldSpace);
        // A turn about a world axis multiplies from the left, one about the object's own axis from
        // the right. The parent's 90 degrees about x make the two products differ, so a swapped
        // order would fail.
        glm::quat expected = worldSpace ? axisAngle(90, glm::vec3(0, 1, 0)) * parent->getTransform()->getRotation()
                                        : parent->getTransform()->getRotation() * axisAngle(90, glm::vec3(0, 1, 0));
        expectSameRotation(t->getRotation(), expected);
    }
}

TEST(Transform, WalksInHierarchyOrder)
{
    ServiceScope scope;
    auto* root = makeObject("root");
    auto* a = makeObject("a", root);
    makeObject("a1", a);
    makeObject("a2", a);
    auto* b = makeObject("b", root);
    makeObject("b1", b);

    std::vector<std::string> seen;
    // The walk goes depth first: each object comes before its children, and its whole subtree
    // before its next sibling. The start itself is not part of the result.
    for (auto* t : Transform::getAllChildren(root->getTransform()))
        seen.push_back(t->getGameObject()->getName());
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "a1", "a2", "b", "b1"}));
    EXPECT_TRUE(Transform::getAllChildren(b->getTransform()->getChildren()[0]).empty());

    int visits = 0;
    Transform::iterateChildren(root->getTransform(), [&](Transform*) {
        ++visits;
        // Returning false ends the whole walk, so one of the five descendants is visited.
        return false;
    });
    EXPECT_EQ(visits, 1);

    // Moving b to the front takes b1 along, and the engine's object list follows the new order.
    root->getTransform()->setChildIndex(b->getTransform(), 0);
    EXPECT_EQ(names(GX::Engine::getSingleton()->getGameObjects()),
              (std::vector<std::string>{"root", "b", "b1", "a", "a1", "a2"}));
}

TEST(Transform, MatrixCacheFollowsSetters)
{
    Transform t;
    t.setPosition(glm::vec3(1, 2, 3));
    glm::mat4 m = t.getTransformMatrix();
    // glm matrices are stored by column, so m[3] is the translation.
    EXPECT_EQ(glm::vec3(m[3]), glm::vec3(1, 2, 3));
    // The matrix has been read once already. A setter that left the cached one in place would make
    // the next read return scale 1.
    t.setScale(glm::vec3(2.0f));
    m = t.getTransformMatrix();
    EXPECT_FLOAT_EQ(m[0][0], 2.0f);
    glm::mat4 inv = t.getTransformMatrixInverse();
    // The inverse must belong to the same state as the matrix, or the product would not be the
    // identity.
    glm::mat4 id = m * inv;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(id[c][r], c == r ? 1.0f : 0.0f, 1e-5f);

    // A matrix that cannot be decomposed resets to the origin.
    glm::mat4 broken(1.0f);
    // The transform still holds position (1, 2, 3) and scale 2 at this point, so the values
    // expected below can only come from a reset.
    broken[3][3] = 0.0f;
    t.setTransformMatrix(broken);
    EXPECT_EQ(t.getPosition(), glm::vec3(0.0f));
    EXPECT_EQ(t.getScale(), glm::vec3(1.0f));
    expectSameRotation(t.getRotation(), glm::quat(1, 0, 0, 0));
}

TEST(Transform, SetTransformMatrixRecoversValues)
{
    // The axis is not of unit length, so angleAxis gives a quaternion that is not either.
    // Normalizing makes it a valid rotation about the same axis, by about 120 degrees instead of
    // 50.
    glm::quat r = glm::normalize(axisAngle(50, glm::vec3(1, 2, 3)));
    glm::mat4 m = Transform::makeTransformMatrix(glm::vec3(4, 5, 6), r, glm::vec3(1, 2, 3));
    Transform t;
    t.setTransformMatrix(m);
    expectVec(t.getPosition(), glm::vec3(4, 5, 6));
    expectSameRotation(t.getRotation(), r);
    // The scale has to be recovered from the lengths of the rotated axes, so it gets a wider
    // tolerance than the position.
    expectVec(t.getScale(), glm::vec3(1, 2, 3), 1e-4f);
}

TEST(Transform, PointAndDirectionConversions)
{
    Transform t;
    t.setPosition(glm::vec3(1, 0, 0));
    t.setRotation(axisAngle(90, glm::vec3(0, 0, 1)));
    t.setScale(glm::vec3(2.0f));
    // Scale comes first, then rotation, then translation: (1, 0, 0) becomes (2, 0, 0), then (0, 2,
    // 0), then (1, 2, 0).
    glm::vec3 world = t.transformPoint(glm::vec3(1, 0, 0));
    expectVec(world, glm::vec3(1, 2, 0));
    expectVec(t.inverseTransformPoint(world), glm::vec3(1, 0, 0));
    // Directions ignore the position and come back with length 1, so the input's length of 3 and
    // the scale of 2 both disappear.
    expectVec(t.transformDirection(glm::vec3(3, 0, 0)), glm::vec3(0, 1, 0));
    expectVec(t.inverseTransformDirection(glm::vec3(0, 1, 0)), glm::vec3(1, 0, 0));
    // A zero vector has no length to divide by. It must come back as zero and not as NaN.
    EXPECT_EQ(t.transformDirection(glm::vec3(0.0f)), glm::vec3(0.0f));
    EXPECT_EQ(t.inverseTransformDirection(glm::vec3(0.0f)), glm::vec3(0.0f));
}

TEST(Transform, SiblingListsAreLeftAndEnteredAtClampedIndices)
{
    ServiceScope scope;
    GX::Engine& engine = *GX::Engine::getSingleton();
    auto* parent = makeObject("parent");
    auto* a = makeObject("a");
    auto* b = makeObject("b");
    Transform* p = parent->getTransform();
    a->getTransform()->setParent(p);
    b->getTransform()->setParent(p);
    EXPECT_EQ(b->getTransform()->getSiblingIndex(), 1);

    // A child leaves its parent's list but keeps the parent; entering again is clamped.
    ASSERT_TRUE(a->getTransform()->leaveSiblingList());
    EXPECT_FALSE(a->getTransform()->leaveSiblingList());
    EXPECT_EQ(a->getTransform()->getParent(), p);
    EXPECT_EQ(a->getTransform()->getSiblingIndex(), -1);
    EXPECT_EQ(p->getChildren(), std::vector<Transform*>{b->getTransform()});
    // The list holds one entry here, so 7 is cut to 1 and the child goes in at the end.
    a->getTransform()->enterSiblingList(7);
    EXPECT_EQ(p->getChildren(), (std::vector<Transform*>{b->getTransform(), a->getTransform()}));
    a->getTransform()->enterSiblingList(0);  // already there: nothing
    EXPECT_EQ(a->getTransform()->getSiblingIndex(), 1);

    // A root leaves the engine's list; a negative index enters at the front.
    ASSERT_TRUE(p->leaveSiblingList());
    EXPECT_TRUE(engine.rootTransforms.empty());
    // The engine gathers its objects from the roots, so the two children disappear from the result
    // along with their parent, although they are still linked to it.
    EXPECT_TRUE(engine.getGameObjects().empty());
    auto* other = makeObject("other");
    p->enterSiblingList(-3);
    ASSERT_EQ(engine.rootTransforms.size(), 2u);
    EXPECT_EQ(engine.rootTransforms.front(), p);
    // It was the only root at index 0 until the parent entered in front of it, which moves it to
    // 1.
    EXPECT_EQ(other->getTransform()->getSiblingIndex(), 1);
    EXPECT_EQ(engine.getGameObjects().size(), 4u);

    // A released component stays with its object, out of its list, until restored.
    auto* extra = new Probe();
    a->addComponent(extra);
    ASSERT_TRUE(a->releaseComponent(extra));
    EXPECT_EQ(a->getComponent("Probe"), nullptr);
    EXPECT_EQ(extra->getGameObject(), a);
    // The transform itself cannot be released from its object.
    EXPECT_FALSE(a->releaseComponent(a->getTransform()));
    a->restoreComponent(extra);
    a->restoreComponent(extra);
    // The second restore adds nothing: the object has its transform and the one probe.
    EXPECT_EQ(a->getComponents().size(), 2u);
    engine.clear();
}

// Every change of the root list or a child list, also one made on the engine's list directly, leaves each
// transform's sibling index what a search of its list finds.
TEST(Transform, SiblingIndicesFollowEveryChangeOfTheirLists)
{
    ServiceScope scope;
    GX::Engine& engine = *GX::Engine::getSingleton();
    auto& roots = engine.rootTransforms;
    std::vector<GX::GameObject*> objects;
    for (int i = 0; i < 12; ++i)
        objects.push_back(makeObject("o" + std::to_string(i)));
    // Object 0 is the fixed parent. The steps pick from index 1 on, so it is not moved or deleted
    // and the pointer stays valid.
    Transform* parent = objects[0]->getTransform();

    // The index a search of the transform's list gives; -1 when the list does not hold it.
    auto searched = [&](Transform* t) {
        if (Transform* p = t->getParent())
        {
            const auto& list = p->getChildren();
            const auto it = std::find(list.begin(), list.end(), t);
            return it == list.end() ? -1 : int(it - list.begin());
        }
        const auto it = std::find(roots.begin(), roots.end(), t);
        return it == roots.end() ? -1 : int(it - roots.begin());
    };

    // A fixed seed makes each run take the same steps, so the step number in a failure message can
    // be reproduced.
    std::mt19937 random(7);
    // The count must be above zero, since it is the divisor.
    auto pick = [&](std::size_t count) { return std::size_t(random() % count); };
    for (int step = 0; step < 400; ++step)
    {
        GX::GameObject* object = objects[1 + pick(objects.size() - 1)];
        Transform* t = object->getTransform();
        // Read before the step changes anything. A transform outside its list still has its
        // parent, so getParent alone cannot tell whether it is listed.
        const int listed = t->getSiblingIndex();
        switch (pick(9))
        {
        case 0: t->setParent(parent); break;
        case 1: t->setParent(nullptr); break;
        case 2: t->leaveSiblingList(); break;
        // Gives indices from -2 to 13, so that both ends of the clamping are reached as well as
        // places inside the list.
        case 3: t->enterSiblingList(int(pick(16)) - 2); break;
        case 4:
            // Being listed under this parent also means its list has at least one entry, which
            // pick needs.
            if (listed >= 0 && t->getParent() == parent)
                parent->setChildIndex(t, int(pick(parent->getChildren().size())));
            break;
        case 5:
            if (listed >= 0 && !t->getParent())
                engine.setRootObjectIndex(object, int(pick(roots.size())));
            break;
        // Reorders the engine's list through its iterators, without a call on any transform. The
        // stored indices must still follow.
        case 6: std::reverse(roots.begin(), roots.end()); break;
        case 7:
            // Taken off the engine's list directly, then destroyed (as a temporary tree is).
            if (listed >= 0 && !t->getParent() && object->getTransform()->getChildren().empty())
            {
                roots.erase(std::remove(roots.begin(), roots.end(), t), roots.end());
                // The pointer has to leave the test's own list before the object is deleted,
                // because the check after the switch visits each entry. A new object takes its
                // place, so the list does not shrink.
                objects.erase(std::find(objects.begin(), objects.end(), object));
                delete object;
                objects.push_back(makeObject("new" + std::to_string(step)));
            }
            break;
        default: objects.push_back(makeObject("more" + std::to_string(step))); break;
        }
        // Checks all objects and not just the one picked, because a single insertion or removal
        // also shifts the siblings behind it.
        for (GX::GameObject* each : objects)
            ASSERT_EQ(each->getTransform()->getSiblingIndex(), searched(each->getTransform()))
                << "step " << step << ", " << each->getName();
    }
    // The sequence went through every kind of list: children, roots and transforms out of both.
    EXPECT_FALSE(parent->getChildren().empty());
    EXPECT_GT(roots.size(), 2u);
    // Transforms out of their lists go back in, so that clearing the engine reaches them.
    for (GX::GameObject* each : objects)
        if (each->getTransform()->getSiblingIndex() < 0)
            each->getTransform()->enterSiblingList(0);
}

namespace
{
    // Objects by index with world values and an enabled flag, and links (child, parent) by index; `stale`
    // objects are put under their stale parent before the links (they are no fresh roots).
    struct LinkCase
    {
        const char* name;
        int objects;
        // Applied in this order, which can decide the result. With (0, 1), (1, 2), (2, 0) the last
        // link closes the cycle and is the one refused.
        std::vector<std::pair<int, int>> links;
        std::vector<int> disabled;
        std::vector<std::pair<int, int>> stale;
    };

    // Everything the links decide: hierarchy order, each object's parent, sibling index, values
    // (bit for bit), flags, and the journal of the components' notices.
    std::string linkOutcome(const LinkCase& c, bool batch)
    {
        // Each call builds its objects in a scope of its own, so the single and the batch run
        // start from the same state.
        ServiceScope scope;
        std::vector<GX::GameObject*> made;
        for (int i = 0; i < c.objects; ++i)
        {
            GX::GameObject* object = makeObject("o" + std::to_string(i));
            object->addComponent(new Probe("Probe", std::to_string(i)));
            Transform* t = object->getTransform();
            // The values depend on the index, so mixed-up objects show in the result: object 4
            // sits at (6, 0, 1). The rotations and uneven scales make the conversion to local
            // values round, which exposes a different order of arithmetic.
            t->setPosition(glm::vec3(float(i) * 1.5f, float(i % 3) - 1.0f, 0.25f * float(i)));
            t->setRotation(glm::angleAxis(glm::radians(float(i) * 17.0f), glm::normalize(glm::vec3(1, 2, 3))));
            t->setScale(glm::vec3(1.0f + 0.1f * float(i % 4), 2.0f, 0.5f));
            made.push_back(object);
        }
        // Done before any linking, so that the links themselves have to carry the inactive state
        // down to the new children.
        for (int i : c.disabled)
            made[std::size_t(i)]->setEnabled(false);
        for (const auto& [child, parent] : c.stale)
            made[std::size_t(child)]->getTransform()->setParent(made[std::size_t(parent)]->getTransform());
        // Creating, disabling and stale linking may already have written notices. Only those of
        // the links under test are to be compared.
        journal().clear();
        std::vector<std::pair<Transform*, Transform*>> links;
        for (const auto& [child, parent] : c.links)
            links.emplace_back(made[std::size_t(child)]->getTransform(), made[std::size_t(parent)]->getTransform());
        // Warnings are counted and their text is ignored, so both ways must refuse the same number
        // of links.
        int warnings = 0;
        GX::Debug::warningListener = [&](std::string) { ++warnings; };
        // Both branches get the same pairs in the same order. Everything before and after is
        // shared, so a difference in the text comes from the linking.
        if (batch)
            Transform::linkFreshRoots(links);
        else
            for (const auto& [child, parent] : links)
                child->setParent(parent);
        GX::Debug::clearListeners();

        std::ostringstream out;
        out << "warnings " << warnings << "\n";
        const auto bits = [&out](const float* v, int n) {
            for (int k = 0; k < n; ++k)
            {
                // Copying the bits into an integer shows differences that printed decimals would
                // round away, and it also tells 0 from -0. memcpy does this without breaking the
                // aliasing rules.
                std::uint32_t u = 0;
                std::memcpy(&u, &v[k], sizeof u);
                out << ' ' << u;
            }
        };
        // This list follows the hierarchy, so the order of the lines is itself part of the
        // comparison.
        for (GX::GameObject* object : GX::Engine::getSingleton()->getGameObjects())
        {
            Transform* t = object->getTransform();
            out << object->getName() << " under "
                << (t->getParent() ? t->getParent()->getGameObject()->getName() : std::string("-")) << " at "
                << t->getSiblingIndex() << " active " << object->getActive();
            bits(&t->getLocalPosition().x, 3);
            // Reads four floats starting at x, which relies on glm storing a quaternion as x, y,
            // z, w.
            bits(&t->getLocalRotation().x, 4);
            bits(&t->getLocalScale().x, 3);
            bits(&t->getPosition().x, 3);
            bits(&t->getRotation().x, 4);
            bits(&t->getScale().x, 3);
            out << "\n";
        }
        // The notices are added in the order they arrived, so the batch must send the same ones in
        // the same sequence.
        for (const std::string& line : journal())
            out << line << "\n";
        return out.str();
    }
}

// The one-by-one run is the reference: a batch of links must end in the same text, including for
// links that are refused or whose child is no longer a root.
TEST(Transform, LinkingFreshRootsMatchesOneSetParentAtATime)
{
    std::vector<std::pair<int, int>> oneParent, chain, reversedChain;
    for (int i = 1; i < 40; ++i)
        oneParent.emplace_back(i, 0);
    for (int i = 1; i < 30; ++i)
        chain.emplace_back(i, i - 1);
    // The links run from (28, 29) down to (0, 1). Here each child stands before its parent in the
    // root list, while in `chain` it stands after it.
    for (int i = 28; i >= 0; --i)
        reversedChain.emplace_back(i, i + 1);
    // The later cases aim at links that depend on earlier ones. For the child linked twice, object
    // 1 goes under 0 and then under 3, where it must end. For the cycle below a child, object 1
    // already sits under 0, so after 0 goes under 2 the link of 2 under 1 would close a ring.
    const std::vector<LinkCase> cases = {
        {"one parent", 40, oneParent, {}, {}},
        {"children before their parents among roots", 9, {{0, 4}, {2, 4}, {3, 6}, {6, 4}, {8, 3}, {7, 0}}, {}, {}},
        {"a chain parent first", 30, chain, {}, {}},
        {"a chain child first", 30, reversedChain, {}, {}},
        {"under a disabled parent", 6, {{1, 0}, {2, 1}, {3, 0}, {5, 4}}, {0, 4}, {}},
        {"a cycle among the links", 6, {{0, 1}, {1, 2}, {2, 0}, {3, 0}, {4, 5}}, {}, {}},
        {"a link to itself", 3, {{1, 0}, {2, 2}}, {}, {}},
        {"a child linked twice", 4, {{1, 0}, {2, 0}, {1, 3}}, {}, {}},
        {"a child that has a parent already", 5, {{2, 0}, {3, 1}}, {}, {{3, 4}}},
        {"a cycle through an object below a child", 5, {{0, 2}, {2, 1}}, {}, {{1, 0}}},
        {"under an object below another root", 6, {{3, 1}, {4, 1}, {5, 3}}, {}, {{1, 2}}},
    };
    for (const LinkCase& c : cases)
    {
        const std::string one = linkOutcome(c, false);
        EXPECT_EQ(linkOutcome(c, true), one) << c.name;
        EXPECT_FALSE(one.empty());
    }
}
