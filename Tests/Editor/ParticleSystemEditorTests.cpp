// The particle system inspector: its rows and the conditions that decide
// them, emitter snapshots, every value edit of emitters, modifiers and states
// with undo and redo through the main window, adding, removing and cloning
// emitters, modifiers and states, the material drop and the play buttons.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "Assets/Material.h"
#include "Core/IO.h"
#include "Inspectors/ParticleSystemEditor.h"
#include "InspectorTestSupport.h"
#include "Particles/ParticleSystem.h"
#include "Widgets/TreeView.h"
#include "Windows/AssetsWindow.h"

namespace
{
    using GX::ParticleEmitter;
    using GX::ParticleSystem;

    // A modifier kind the inspector does not know.
    class OddModifier : public GX::ParticleModifier
    {
    public:
        using GX::ParticleModifier::ParticleModifier;
        // The inspector finds no rows for this class by kind, so the name becomes the node label
        // "Odd modifier" with nothing but a start time below it.
        std::string getName() const override { return "Odd modifier"; }
    };

    // The tests compare settings as text, so two different floats must not share one. Nine
    // significant digits are enough for that with a 32-bit float: 0.1f reads "0.100000001", while
    // the default six digits would give "0.1" for its neighbours too.
    std::string shown(float v)
    {
        std::ostringstream s;
        s.precision(9);
        s << v;
        return s.str();
    }
    std::string shown(int v) { return std::to_string(v); }
    // The unsigned fields need an overload of their own, as a call would otherwise be ambiguous
    // between float, int and bool. The suffix keeps a stored count apart from a plain int: an
    // emission count of 0 reads "0u".
    std::string shown(std::uint32_t v) { return std::to_string(v) + "u"; }
    // Without this overload a bool would be promoted to int and read as 1 or 0.
    std::string shown(bool v) { return v ? "true" : "false"; }
    std::string shown(const glm::vec2& v) { return shown(v.x) + "," + shown(v.y); }
    std::string shown(const glm::vec3& v) { return shown(v.x) + "," + shown(v.y) + "," + shown(v.z); }
    std::string shown(const glm::vec4& v) { return shown(glm::vec3(v)) + "," + shown(v.w); }
    // Takes enums only, so the other types keep their own overloads. The "#" before the number
    // keeps an enum value apart from an int setting in the joined text.
    template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
    std::string shown(E v)
    {
        return "#" + std::to_string(static_cast<int>(v));
    }

    // Every setting of the emitter and its modifiers as one text (the running state aside).
    std::string describe(const ParticleEmitter& e)
    {
        // The material enters by name, or as "-" when there is none, so equal texts mean equally
        // named materials and not the same pointer. Physics, friction and bounciness are part of
        // the text, which is why the clone test levels those three before it compares.
        std::string s = std::string(e.material ? e.material->getName() : "-") + "|" +
                        shown(e.getSimulationSpace()) + shown(e.renderType) + shown(e.origin) + shown(e.shape) + "|" +
                        shown(e.radius) + "|" + shown(e.size) + "|" + shown(e.timeScale) + "|" + shown(e.emissionRate) +
                        "|" + shown(e.emissionCount) + "|" + shown(e.duration) + "|" + shown(e.maxParticles) + "|" +
                        shown(e.startSizeMin) + "|" + shown(e.startSizeMax) + "|" + shown(e.lifeTimeMin) + "|" +
                        shown(e.lifeTimeMax) + "|" + shown(e.startSpeed) + "|" + shown(e.startDirection) + "|" +
                        shown(e.enablePhysics) + shown(e.friction) + "," + shown(e.bounciness) + "|" + shown(e.animated) +
                        shown(e.animationGridSize) + shown(e.animationTimeMode) + shown(e.animationFps) + shown(e.loop);
        // The modifiers go in one line each, in list order. The same modifiers in another order
        // therefore give another text, and the snapshot and removal tests rely on that to notice a
        // lost order.
        for (const auto& m : e.modifiers)
        {
            s += "\n" + m->getName() + " " + shown(m->startTime);
            // The casts pick out the fields of the actual kind. A modifier that matches none of
            // them leaves its name and start time alone.
            if (auto* g = dynamic_cast<GX::ParticleGravityModifier*>(m.get()))
                s += " " + shown(g->gravity) + " " + shown(g->damping);
            if (auto* c = dynamic_cast<GX::ParticleColorModifier*>(m.get()))
                for (const auto& k : c->colorKeys)
                    s += " [" + shown(k.time) + " " + shown(k.color) + "]";
            if (auto* z = dynamic_cast<GX::ParticleSizeModifier*>(m.get()))
                for (const auto& k : z->sizeKeys)
                    s += " [" + shown(k.time) + " " + shown(k.size) + "]";
            if (auto* d = dynamic_cast<GX::ParticleDirectionModifier*>(m.get()))
                s += " " + shown(d->type) + shown(d->constantDir) + shown(d->randomDirMin) + shown(d->randomDirMax) +
                     shown(d->changeInterval);
            if (auto* r = dynamic_cast<GX::ParticleRotationModifier*>(m.get()))
                s += " " + shown(r->type) + shown(r->constantRot) + shown(r->randomRotMin) + shown(r->randomRotMax) +
                     shown(r->offsetRot) + shown(r->changeInterval);
            if (auto* p = dynamic_cast<GX::ParticleSpeedModifier*>(m.get()))
                s += " " + shown(p->type) + shown(p->constantSpeed) + shown(p->randomSpeedMin) + shown(p->randomSpeedMax) +
                     shown(p->changeInterval);
        }
        return s;
    }

    // Settings that differ from the defaults and, through `n`, from another emitter's.
    void distinctSettings(ParticleEmitter& e, float n)
    {
        // Some values are the same for any n, so two emitters differ through the fields that add
        // it. With n = 1 the size is (1.5, 3.5, 3.5) and the particle limit 322, the numbers the
        // row test looks for.
        e.setSimulationSpace(GX::ParticleSimulationSpace::World);
        e.renderType = GX::ParticleRenderType::ThreeDimensional;
        e.origin = GX::ParticleOrigin::Bottom;
        e.shape = GX::ParticleEmitterShape::Box;
        e.radius = 3.0f + n;
        e.size = glm::vec3(1.5f, 2.5f + n, 3.5f);
        e.timeScale = 0.75f + n;
        e.emissionRate = 0.125f + n;
        // The cast drops the fraction of n, so a fractional n would not show in full in the
        // integer fields. The callers pass 1, 2 and 3.
        e.emissionCount = 7 + std::uint32_t(n);
        e.duration = 4.5f + n;
        e.maxParticles = 321 + std::uint32_t(n);
        e.startSizeMin = 0.25f + n;
        e.startSizeMax = 1.75f + n;
        e.lifeTimeMin = 0.4f + n;
        e.lifeTimeMax = 2.2f + n;
        e.startSpeed = 6.5f + n;
        e.startDirection = glm::vec3(0.5f, n, -0.5f);
        // These three differ from what a clone gets (physics off, 0.85 and 0.25), so a test can
        // tell whether they were carried over.
        e.enablePhysics = true;
        e.friction = 0.5f;
        e.bounciness = 0.9f;
        e.animated = true;
        e.animationGridSize = glm::vec2(4.0f, 2.0f + n);
        e.animationTimeMode = GX::ParticleAnimationTimeMode::FramesPerSecond;
        e.animationFps = 12 + int(n);
        e.loop = false;
    }

    // Modifiers colour, gravity, colour with settings of their own.
    void mixedModifiers(ParticleEmitter& e, float n)
    {
        // The gravity modifier stands between the two colour ones on purpose: the list reads "101"
        // by kind, while a snapshot groups it to "011". A restore that forgets the order is
        // noticed only with such a mixed list.
        auto* first = e.addColorModifier();
        first->startTime = 0.1f + n;
        first->colorKeys = {{0.0f, glm::vec4(1, 0, 0, 1)}, {0.5f, glm::vec4(0, 1, 0, 0.5f)}, {0.9f, glm::vec4(0, 0, 1, n)}};
        auto* gravity = e.addGravityModifier();
        gravity->gravity = glm::vec3(1.0f, -2.0f + n, 3.0f);
        gravity->damping = 0.7f;
        // The second colour modifier gets no keys here and a start time of its own, so the two
        // cannot be swapped without changing the text of the emitter.
        auto* second = e.addColorModifier();
        second->startTime = 0.3f;
    }

    // Drives the inspector from the callbacks of its rows, with no pointer or keyboard. Each
    // helper calls the callback and then draws a frame, in which a dirty inspector rebuilds its
    // rows. A row pointer taken before such a frame may be stale after it, so look the row up
    // again by its path.
    class ParticleInspector : public TestSupport::InspectorTest
    {
    protected:
        // The emitters are added with their default settings, and 0 leaves the system without any.
        // Tests change the settings before they show the system, since the rows are built from the
        // state at that moment.
        ParticleSystem* system(const std::string& name, int emitters)
        {
            ParticleSystem* s = withComponent<ParticleSystem>(name);
            for (int i = 0; i < emitters; ++i)
                s->addEmitter();
            return s;
        }
        // The order of the list matters: the rows describe the first system, while an edit goes to
        // all of the list that have the edited item. A test with unequal systems puts the one
        // whose rows it needs first.
        GX::ParticleSystemEditor* showSystems(const std::vector<ParticleSystem*>& list)
        {
            return inspect<GX::ParticleSystemEditor>(list);
        }
        // A row's change callback with the value, as its widget reports a committed edit, then a frame.
        template <class R, class V>
        void commit(const std::string& path, const V& value)
        {
            // The cast gives null for a missing row as well as for a row of another widget type.
            // The assertion then leaves this helper only; the calling test records the failure and
            // goes on.
            auto* r = dynamic_cast<R*>(row(path));
            ASSERT_NE(r, nullptr) << path;
            r->onChange(r, value);
            frame();
        }
        void popup(const std::string& path, int item)
        {
            GX::TreeNode* node = row(path);
            ASSERT_NE(node, nullptr) << path;
            // The item is the position in the popup's list. On an emitter 0 clones and 1 removes,
            // on a modifier or a state 0 removes, and on "Modifiers" the position is the kind to
            // add, such as 5 for a speed modifier.
            node->onPopupItem(node, item);
            frame();
        }
        void plus(const std::string& path)
        {
            GX::TreeNode* node = row(path);
            ASSERT_NE(node, nullptr) << path;
            // Meant for nodes whose button acts at once, "Emitters" and the state lists. The
            // button of "Modifiers" opens a popup instead, so tests go through the popup helper
            // there.
            node->onButtonClick(node);
            frame();
        }
    };

    // The rows of an untouched emitter in the order the inspector shows them. The default shape is
    // a point in local space without physics or animation, so there is no radius, size, friction
    // or frame row. The row cases derive their lists from this one, and a new row belongs here at
    // its exact place.
    const std::vector<std::string> defaultEmitterRows = {
        "Material",       "Simulation space", "Render type",   "Origin",         "Shape",
        "Emission count", "Emission rate",    "Max particles", "Time scale",     "Duration",
        "Start size min", "Start size max",   "Life time min", "Life time max",  "Start speed",
        "Start direction", "Enable physics",  "Animated",      "Loop",           "Modifiers"};
}

// ---------------------------------------------------------------- rows

TEST_F(ParticleInspector, ASystemWithoutEmittersShowsTheFiveTopRowsAndAnEmptyEmittersNode)
{
    // With no emitter there is nothing to build below "Emitters", so the comparison also proves
    // that no emitter row leaks to the top level.
    showSystems({system("Empty", 0)});
    EXPECT_EQ(labels(), (std::vector<std::string>{"Cast shadows", "Play at start", "Play", "Stop", "Emitters"}));
    GX::TreeNode* emitters = row("Emitters");
    EXPECT_TRUE(emitters->children.empty());
    // The button has to be there even with no children, as it is the way to add the first emitter.
    EXPECT_TRUE(emitters->showButton);
    EXPECT_EQ(emitters->buttonText, "+");
    EXPECT_EQ(current()->name, "ParticleSystemEditor");
    EXPECT_EQ(row<GX::PropButton>("Play")->text, "Play");
    EXPECT_EQ(row<GX::PropButton>("Stop")->text, "Stop");
}

// Each case builds a system, changes one emitter, shows it and compares the labels below it
// exactly, order included. The last part then reads the widgets themselves: notices, combo lists,
// values and popups.
TEST_F(ParticleInspector, TheEmitterRowsFollowPhysicsSpaceShapeAndAnimation)
{
    struct Case
    {
        const char* what;
        std::function<void(ParticleEmitter&)> set;
        std::vector<std::string> rows;
    };
    // Inserts the rows behind the first one called `after`, which must be in the list, as the
    // position behind it is used unchecked. Adding {"Size"} after "Loop" gives "Loop", "Size",
    // "Modifiers". The list is taken by value, so the default rows stay as they are.
    auto with = [](std::vector<std::string> rows, const std::string& after, std::vector<std::string> added) {
        const auto at = std::find(rows.begin(), rows.end(), after);
        rows.insert(at + 1, added.begin(), added.end());
        return rows;
    };
    // Drops the first row of that name. The name has to be in the list, since erasing at the end
    // iterator is undefined.
    auto without = [](std::vector<std::string> rows, const std::string& gone) {
        rows.erase(std::find(rows.begin(), rows.end(), gone));
        return rows;
    };
    // Physics takes "Start direction" away and puts three rows behind "Enable physics". The empty
    // label is a notice, which has text but no name. The result runs "Start speed", "Enable
    // physics", "", "Friction", "Bounciness", "Animated".
    const std::vector<std::string> physics =
        with(without(defaultEmitterRows, "Start direction"), "Enable physics", {"", "Friction", "Bounciness"});
    const std::vector<Case> cases = {
        {"defaults", [](ParticleEmitter&) {}, defaultEmitterRows},
        {"physics in world space",
         [](ParticleEmitter& e) {
             e.enablePhysics = true;
             // The default space is local, where physics brings a second notice after "Loop". This
             // case needs world space to be free of it; the next one leaves the space alone and
             // expects it.
             e.setSimulationSpace(GX::ParticleSimulationSpace::World);
         },
         physics},
        {"physics in local space", [](ParticleEmitter& e) { e.enablePhysics = true; }, with(physics, "Loop", {""})},
        {"sphere", [](ParticleEmitter& e) { e.shape = GX::ParticleEmitterShape::Sphere; },
         with(defaultEmitterRows, "Loop", {"Radius"})},
        {"circle", [](ParticleEmitter& e) { e.shape = GX::ParticleEmitterShape::Circle; },
         with(defaultEmitterRows, "Loop", {"Radius"})},
        {"box", [](ParticleEmitter& e) { e.shape = GX::ParticleEmitterShape::Box; },
         with(defaultEmitterRows, "Loop", {"Size"})},
        {"animated by lifetime", [](ParticleEmitter& e) { e.animated = true; },
         with(defaultEmitterRows, "Animated", {"Grid size", "Time mode"})},
        {"animated by speed",
         [](ParticleEmitter& e) {
             e.animated = true;
             // The frame rate row appears for two of the three time modes. The lifetime mode is
             // the default, so the case before this one shows the animation rows without "FPS".
             e.animationTimeMode = GX::ParticleAnimationTimeMode::Speed;
         },
         with(defaultEmitterRows, "Animated", {"Grid size", "Time mode", "FPS"})},
        {"animated by frames",
         [](ParticleEmitter& e) {
             e.animated = true;
             e.animationTimeMode = GX::ParticleAnimationTimeMode::FramesPerSecond;
         },
         with(defaultEmitterRows, "Animated", {"Grid size", "Time mode", "FPS"})},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* s = system(c.what, 2);
        // Only the second emitter is changed. The first has to keep the default rows, which shows
        // that the conditions are taken from the emitter a row belongs to and not from the first
        // or last one.
        c.set(*s->getEmitter(1));
        showSystems({s});
        EXPECT_EQ(childLabels("Emitters"), (std::vector<std::string>{"0", "1"})) << c.what;
        EXPECT_EQ(childLabels("Emitters/0"), defaultEmitterRows) << c.what;
        EXPECT_EQ(childLabels("Emitters/1"), c.rows) << c.what;
    }

    // The notices and what the rows show.
    ParticleSystem* s = system("Shown", 1);
    distinctSettings(*s->getEmitter(0), 1.0f);
    // The settings put the emitter in world space with physics on. Going back to local space makes
    // both notices appear at once.
    s->getEmitter(0)->setSimulationSpace(GX::ParticleSimulationSpace::Local);
    showSystems({s});
    std::vector<std::string> notices;
    // Both notices have an empty label, so a path could not tell them apart. They are collected by
    // type from the children instead, in the order shown.
    for (GX::TreeNode* node : row("Emitters/0")->children)
        if (auto* info = dynamic_cast<GX::PropInfo*>(node))
            notices.push_back(info->text);
    EXPECT_EQ(notices, (std::vector<std::string>{"Physics simulation will be enabled only in runtime",
                                                 "Physics simulation is not available in local space"}));
    EXPECT_EQ(row<GX::PropComboBox>("Emitters/0/Shape")->items,
              (std::vector<std::string>{"Point", "Sphere", "Box", "Circle"}));
    // The index is the position in the list checked above: "Box" is third, so 2.
    EXPECT_EQ(row<GX::PropComboBox>("Emitters/0/Shape")->currentIndex, 2);
    EXPECT_EQ(row<GX::PropComboBox>("Emitters/0/Render type")->currentIndex, 1);
    EXPECT_EQ(row<GX::PropComboBox>("Emitters/0/Time mode")->items, (std::vector<std::string>{"Lifetime", "Speed", "FPS"}));
    EXPECT_EQ(row<GX::PropInt>("Emitters/0/Max particles")->value, 322);
    // The y part is 2.5 plus the 1 passed for n.
    EXPECT_EQ(row<GX::PropVector3>("Emitters/0/Size")->value, glm::vec3(1.5f, 3.5f, 3.5f));
    EXPECT_TRUE(row<GX::PropVector2>("Emitters/0/Grid size")->isInteger);
    EXPECT_EQ(row<GX::PropButton>("Emitters/0/Material")->text, "None");
    GX::TreeNode* modifiers = row("Emitters/0/Modifiers");
    EXPECT_TRUE(modifiers->showButton);
    EXPECT_TRUE(modifiers->popupOnButton);
    // The order is part of the contract: the picked position is passed on as the modifier kind,
    // and the digits of the modifier order use the same numbers, from 0 for gravity to 5 for
    // speed.
    EXPECT_EQ(modifiers->popupItems, (std::vector<std::string>{"Gravity modifier", "Color modifier", "Size modifier",
                                                               "Direction modifier", "Rotation modifier",
                                                               "Speed modifier"}));
    EXPECT_EQ(row("Emitters/0")->popupItems, (std::vector<std::string>{"Clone", "Remove"}));
}

// First one emitter with a modifier of several kinds, to check nodes, states and the fallback for
// an unknown kind; then the three typed kinds, whose rows depend on their type.
TEST_F(ParticleInspector, ModifierNodesShowTheRowsOfTheirKindAndType)
{
    ParticleSystem* s = system("Modifiers", 1);
    ParticleEmitter& e = *s->getEmitter(0);
    e.addGravityModifier();
    auto* color = e.addColorModifier();
    // The later time stands first on purpose: the states are numbered in list order and not sorted
    // by time, so "0" must show 0.999 and "1" must show 0.33.
    color->colorKeys = {{0.999f, glm::vec4(0.25f, 0.5f, 0.75f, 1.0f)}, {0.33f, glm::vec4(1.0f)}};
    auto* size = e.addSizeModifier();
    size->sizeKeys = {{0.999f, 2.5f}};
    // Put into the list directly, since adding by kind has no number for this class. The list owns
    // it from here on, and the emitter passed in is the one it belongs to.
    e.modifiers.push_back(std::make_unique<OddModifier>(&e));
    showSystems({s});
    EXPECT_EQ(childLabels("Emitters/0/Modifiers"),
              (std::vector<std::string>{"Gravity modifier", "Color modifier", "Size modifier", "Odd modifier"}));
    EXPECT_EQ(childLabels("Emitters/0/Modifiers/Gravity modifier"),
              (std::vector<std::string>{"Start time", "Damping", "Gravity"}));
    EXPECT_EQ(childLabels("Emitters/0/Modifiers/Color modifier"), (std::vector<std::string>{"Start time", "Color states"}));
    EXPECT_EQ(childLabels("Emitters/0/Modifiers/Color modifier/Color states"), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(childLabels("Emitters/0/Modifiers/Color modifier/Color states/0"),
              (std::vector<std::string>{"Time (%)", "Color"}));
    auto* time = row<GX::PropInt>("Emitters/0/Modifiers/Color modifier/Color states/0/Time (%)");
    // 0.999 is 99.9 percent and shows as 99, where rounding would give 100.
    EXPECT_EQ(time->value, 99) << "truncated, not rounded";
    EXPECT_EQ(time->minValue, 0);
    EXPECT_EQ(time->maxValue, 100);
    EXPECT_EQ(row<GX::PropInt>("Emitters/0/Modifiers/Color modifier/Color states/1/Time (%)")->value, 33);
    EXPECT_EQ(row<GX::PropColorPicker>("Emitters/0/Modifiers/Color modifier/Color states/0/Color")->value,
              GX::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(childLabels("Emitters/0/Modifiers/Size modifier/Size states/0"), (std::vector<std::string>{"Time (%)", "Size"}));
    EXPECT_EQ(row<GX::PropInt>("Emitters/0/Modifiers/Size modifier/Size states/0/Time (%)")->value, 99);
    EXPECT_TRUE(row("Emitters/0/Modifiers/Size modifier/Size states")->showButton);
    EXPECT_EQ(childLabels("Emitters/0/Modifiers/Odd modifier"), std::vector<std::string>{"Start time"});
    // An unknown kind can still be removed, though the inspector has no rows for its settings.
    EXPECT_EQ(row("Emitters/0/Modifiers/Odd modifier")->popupItems, std::vector<std::string>{"Remove"});
    EXPECT_EQ(row("Emitters/0/Modifiers/Color modifier/Color states/1")->popupItems, std::vector<std::string>{"Remove"});

    // The typed modifiers by type.
    struct Case
    {
        // The kind chooses the modifier to add, the number its type, and the rows are the full
        // list expected below its node.
        GX::ParticleModifierKind kind;
        int type;
        std::vector<std::string> rows;
    };
    using K = GX::ParticleModifierKind;
    // Types below 2 show a single value, 2 shows a minimum and a maximum, and 3 adds the interval
    // between changes. Type 4 exists for rotations alone and replaces the value by an offset.
    const std::vector<Case> cases = {
        {K::Direction, 0, {"Start time", "Direction type", "Direction"}},
        {K::Direction, 1, {"Start time", "Direction type", "Direction"}},
        {K::Direction, 2, {"Start time", "Direction type", "Direction min", "Direction max"}},
        {K::Direction, 3, {"Start time", "Direction type", "Direction min", "Direction max", "Change interval"}},
        {K::Rotation, 0, {"Start time", "Rotation type", "Rotation"}},
        {K::Rotation, 2, {"Start time", "Rotation type", "Rotation min", "Rotation max"}},
        {K::Rotation, 3, {"Start time", "Rotation type", "Rotation min", "Rotation max", "Change interval"}},
        {K::Rotation, 4, {"Start time", "Rotation type", "Offset rotation"}},
        {K::Speed, 1, {"Start time", "Speed type", "Speed"}},
        {K::Speed, 2, {"Start time", "Speed type", "Speed min", "Speed max"}},
        {K::Speed, 3, {"Start time", "Speed type", "Speed min", "Speed max", "Change interval"}},
    };
    for (const Case& c : cases)
    {
        // A fresh system with one modifier for each case, so the modifier's name gives a unique
        // path.
        ParticleSystem* typed = system("Typed", 1);
        GX::ParticleModifier* m = typed->getEmitter(0)->addModifier(c.kind);
        const auto type = GX::particleModifierTypeFromInt(c.type);
        // The cases hold no kind but these three, so exactly one of the casts succeeds and sets
        // the type. It must be set before the system is shown, because the rows are chosen while
        // they are built.
        if (auto* d = dynamic_cast<GX::ParticleDirectionModifier*>(m))
            d->type = type;
        if (auto* r = dynamic_cast<GX::ParticleRotationModifier*>(m))
            r->type = type;
        if (auto* p = dynamic_cast<GX::ParticleSpeedModifier*>(m))
            p->type = type;
        showSystems({typed});
        EXPECT_EQ(childLabels("Emitters/0/Modifiers/" + m->getName()), c.rows) << m->getName() << " " << c.type;
        // The label of the type row differs by kind, as in "Speed type", but it is the second
        // child in all the cases, behind "Start time". Taking it by position serves the three
        // kinds alike.
        auto* combo = dynamic_cast<GX::PropComboBox*>(row("Emitters/0/Modifiers/" + m->getName())->children[1]);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->currentIndex, c.type);
        // A rotation offers one entry more, for the type that follows the direction.
        EXPECT_EQ(combo->items.size(), c.kind == K::Rotation ? 5u : 4u);
    }
}

// ---------------------------------------------------------------- snapshots

TEST_F(ParticleInspector, ASnapshotRoundTripGivesEqualSettingsModifiersAndMaterial)
{
    // The object made here serves to write the asset and is deleted by the test itself. The
    // emitter gets the one that loading by name returns.
    GX::Material* made = GX::Material::create(assets, "Sparks.material");
    made->load();
    made->save();
    delete made;
    ParticleSystem* s = system("Snapshot", 2);
    ParticleEmitter& source = *s->getEmitter(0);
    distinctSettings(source, 2.0f);
    mixedModifiers(source, 0.5f);
    source.material = GX::Material::load(assets, "Sparks.material");
    ASSERT_NE(source.material, nullptr);
    const std::string before = describe(source);

    const std::string bytes = GX::ParticleSystemEditor::serializeEmitter(&source);
    // Serializing must not touch the emitter it reads, neither its settings nor the order of its
    // modifiers.
    EXPECT_EQ(describe(source), before) << "reading changes nothing";
    ParticleEmitter& target = *s->getEmitter(1);
    // The target starts with a modifier the source does not have. Reading a snapshot must replace
    // the list and not append to it, so no 5 may appear in the order checked below.
    target.addSpeedModifier();
    GX::ParticleSystemEditor::deserializeEmitter(&target, bytes);
    EXPECT_EQ(target.material, source.material);
    EXPECT_EQ(GX::ParticleSystemEditor::modifierOrder(&target), "011") << "grouped by kind: gravity, then the colours";
    // The snapshot keeps the modifiers by kind and loses how the kinds were mixed, so the order
    // travels beside it as a text of digits. Applying "101" to gravity, first colour, second
    // colour takes the next modifier of each digit's kind: first colour, gravity, second colour.
    // Only now can the two descriptions be equal.
    GX::ParticleSystemEditor::applyModifierOrder(&target, GX::ParticleSystemEditor::modifierOrder(&source));
    EXPECT_EQ(describe(target), before);
    // Writing the restored emitter again gives the same bytes, so nothing was lost or added on the
    // way.
    EXPECT_EQ(GX::ParticleSystemEditor::serializeEmitter(&target), bytes);

    // Bytes that are no snapshot: the serializer's error, the emitter as it was.
    const std::vector<std::string> damaged = {bytes.substr(0, bytes.size() / 2), "not a snapshot",
                                              std::string(bytes.size(), '\0')};
    // The three inputs fail in different ways: a snapshot cut in half, a text that never was one,
    // and zero bytes of the right length.
    for (const std::string& bad : damaged)
    {
        EXPECT_THROW(GX::ParticleSystemEditor::deserializeEmitter(&target, bad), std::invalid_argument);
        // The emitter must still be whole after the error, so the bytes have to be read completely
        // before the first setting is written.
        EXPECT_EQ(describe(target), before);
    }
}

TEST_F(ParticleInspector, ReadingASnapshotIntoAPlayingEmitterRestartsItUnlessItsDurationIsZero)
{
    ParticleSystem* s = system("Playing", 1);
    ParticleEmitter& e = *s->getEmitter(0);
    // The snapshot is of the untouched emitter, so its duration is the default of 2 seconds in
    // both rounds.
    const std::string bytes = GX::ParticleSystemEditor::serializeEmitter(&e);
    for (const float duration : {2.0f, 0.0f})
    {
        // Set again in each round before playing, because an emitter with a duration of 0 does not
        // stay playing and there would be nothing to restart.
        e.duration = 2.0f;
        e.play();
        // Half a second in two steps: playback is under way but well short of the 2 seconds at
        // which the duration ends.
        e.update(0.25f);
        e.update(0.25f);
        ASSERT_GT(e.getPlaybackTime(), 0.0f);
        // The duration the emitter has at the moment of reading decides whether it plays on, not
        // the one in the snapshot. In the second round the snapshot says 2 and the emitter 0, and
        // it ends stopped.
        e.duration = duration;
        GX::ParticleSystemEditor::deserializeEmitter(&e, bytes);
        EXPECT_EQ(e.isPlaying(), duration > 0.0f) << duration;
        EXPECT_EQ(e.getPlaybackTime(), 0.0f);
        EXPECT_TRUE(e.particles.empty());
    }
    // A stopped emitter must not be started by reading, whatever duration the snapshot brings.
    e.stop();
    GX::ParticleSystemEditor::deserializeEmitter(&e, bytes);
    EXPECT_FALSE(e.isPlaying());
}

// ---------------------------------------------------------------- value edits

namespace
{
    // One row's committed edit: the systems' own old values, the value entered, what every system stores.
    struct EditCase
    {
        std::string row;  // below "Emitters/1/"
        std::string text;
        // Gives system A (0) or B (1) its own old value and first creates what the row depends on.
        // It has to run before the systems are shown, or the row will not exist.
        std::function<void(ParticleSystem&, int which)> prepare;
        // Gets the row as its base type and casts it to the widget of the case, so one list can
        // hold cases of different widgets.
        std::function<void(GX::Property*)> commit;
        // Values are compared as text, which lets fields of any type share this struct.
        std::function<std::string(ParticleSystem&)> read;
        std::string expected;
        bool rebuildsOwnRows = false;
    };

    // Emitter 1 with every modifier kind (the typed ones of that type), colour and size states.
    void allModifiers(ParticleSystem& s, int type)
    {
        // One modifier of each kind, added in the order of the kind numbers, so a modifier's index
        // equals its kind and speed is at 5. No kind appears twice, so a path by name finds one
        // node.
        ParticleEmitter& e = *s.getEmitter(1);
        e.addGravityModifier();
        // The state cases edit state 1, so there must be at least two states. The third one is
        // read by the record test, whose old value of 0.2 comes from here.
        e.addColorModifier()->colorKeys = {{0.0f, glm::vec4(1.0f)}, {0.5f, glm::vec4(0.5f)}, {0.8f, glm::vec4(0.2f)}};
        e.addSizeModifier()->sizeKeys = {{0.1f, 1.0f}, {0.6f, 2.0f}};
        const auto t = GX::particleModifierTypeFromInt(type);
        e.addDirectionModifier()->type = t;
        e.addRotationModifier()->type = t;
        e.addSpeedModifier()->type = t;
    }

    template <class F>
    auto emitterField(F ParticleEmitter::*member)
    {
        // Returns a reference, so the same accessor writes the old value and reads the result. The
        // emitter is looked up anew on each call and no pointer to it is kept across edits and
        // undo.
        return [member](ParticleSystem& s) -> F& { return s.getEmitter(1)->*member; };
    }
    // A field of emitter 1's first modifier of kind M.
    template <class M, class F, class C>
    auto modifierField(F C::*member)
    {
        // The class that owns the field may be a base of the kind searched for, so the two are
        // separate template parameters. For the start time of a gravity modifier, M is the gravity
        // class and C the common modifier class.
        return [member](ParticleSystem& s) -> F& {
            for (const auto& m : s.getEmitter(1)->modifiers)
                if (auto* kind = dynamic_cast<M*>(m.get()))
                    return kind->*member;
            // There is no reference to return when the modifier is missing. The exception points
            // to a case whose preparation did not add it.
            throw std::logic_error("no such modifier");
        };
    }
    template <class M, class Key, class F>
    auto stateField(std::vector<Key> M::*states, std::size_t k, F Key::*member)
    {
        // Works like the accessor above, but for a field within state k of the first modifier of
        // that kind. The index is not checked, so the preparation must create more than k states.
        return [states, k, member](ParticleSystem& s) -> F& {
            for (const auto& m : s.getEmitter(1)->modifiers)
                if (auto* kind = dynamic_cast<M*>(m.get()))
                    return (kind->*states)[k].*member;
            throw std::logic_error("no such modifier");
        };
    }

    // A case over a field that `at` reaches in a system; `shape` makes the row exist.
    template <class R, class At, class F, class Arg>
    EditCase fieldCase(std::string row, std::string text, At at, F oldA, F oldB, Arg entered, F stored,
                       std::function<void(ParticleSystem&)> shape = {})
    {
        // The entered value has the type of the widget, while the old and stored values have the
        // type of the field. That lets a case state a conversion: an emission count of -5 entered
        // as an int is expected as 0u, and 33 percent as 0.33.
        EditCase c;
        c.row = std::move(row);
        c.text = std::move(text);
        // The preparation of the rows comes first and the value second. A modifier field can be
        // reached only after its modifier was added, and a value the preparation also sets, such
        // as a modifier type, must end as the case wants it.
        c.prepare = [at, oldA, oldB, shape](ParticleSystem& s, int which) {
            if (shape)
                shape(s);
            at(s) = which == 0 ? oldA : oldB;
        };
        c.commit = [entered](GX::Property* p) {
            auto* r = dynamic_cast<R*>(p);
            ASSERT_NE(r, nullptr);
            r->onChange(r, entered);
        };
        c.read = [at](ParticleSystem& s) { return shown(at(s)); };
        c.expected = shown(stored);
        return c;
    }
}

// For each case two systems start with different values in emitter 1, one row is committed, and
// the result is read in both. Undo then has to give each its own old value and redo the common new
// one. The helpers below create the conditions under which a row is shown.
TEST_F(ParticleInspector, EveryValueEditIsOneStepThatUndoGivesEachSystemItsOwnValueAndRedoTheNew)
{
    using E = ParticleEmitter;
    using Gravity = GX::ParticleGravityModifier;
    using Direction = GX::ParticleDirectionModifier;
    using Rotation = GX::ParticleRotationModifier;
    using Speed = GX::ParticleSpeedModifier;
    using Type = GX::ParticleModifierType;
    const auto physics = [](ParticleSystem& s) { s.getEmitter(1)->enablePhysics = true; };
    // The speed mode makes the frame rate row appear; the grid row needs no more than the
    // animation itself.
    const auto animated = [](ParticleSystem& s) {
        s.getEmitter(1)->animated = true;
        s.getEmitter(1)->animationTimeMode = GX::ParticleAnimationTimeMode::Speed;
    };
    // Radius and size are shown for certain shapes only, so their cases ask for the shape that
    // brings the row.
    const auto shaped = [](GX::ParticleEmitterShape shape) {
        return [shape](ParticleSystem& s) { s.getEmitter(1)->shape = shape; };
    };
    // The type is applied to the direction, rotation and speed modifiers alike, so each case
    // passes the one that shows its row: 0 or 1 for the constant value, 2 or 3 for the limits, 3
    // for the interval and 4 for the offset.
    const auto modifiers = [](int type) { return [type](ParticleSystem& s) { allModifiers(s, type); }; };
    // In turn the old value of A, the old value of B and the value entered. They differ in each
    // component, so a mixed-up component is noticed as well.
    const glm::vec3 v1(1, 2, 3), v2(-4, 5, 6), v3(7, -8, 9);

    // Written out by hand, because the simulation space is reached through a getter and a setter
    // and has no field to point at. B already has the value entered, and undo must still give it
    // back to B while A returns to local.
    EditCase space;
    space.row = "Simulation space";
    space.text = "Change emitter simulation space";
    space.prepare = [](ParticleSystem& s, int which) {
        s.getEmitter(1)->setSimulationSpace(which == 0 ? GX::ParticleSimulationSpace::Local
                                                       : GX::ParticleSimulationSpace::World);
    };
    space.commit = [](GX::Property* p) {
        auto* r = dynamic_cast<GX::PropComboBox*>(p);
        ASSERT_NE(r, nullptr);
        r->onChange(r, 1);
    };
    space.read = [](ParticleSystem& s) { return shown(s.getEmitter(1)->getSimulationSpace()); };
    space.expected = shown(GX::ParticleSimulationSpace::World);
    space.rebuildsOwnRows = true;

    std::vector<EditCase> cases = {
        space,
        fieldCase<GX::PropComboBox>("Render type", "Change emitter render type", emitterField(&E::renderType),
                                    GX::ParticleRenderType::Billboard, GX::ParticleRenderType::ThreeDimensional, 1,
                                    GX::ParticleRenderType::ThreeDimensional),
        fieldCase<GX::PropComboBox>("Origin", "Change emitter origin", emitterField(&E::origin),
                                    GX::ParticleOrigin::Center, GX::ParticleOrigin::Bottom, 1,
                                    GX::ParticleOrigin::Bottom),
        fieldCase<GX::PropComboBox>("Shape", "Change emitter shape", emitterField(&E::shape),
                                    GX::ParticleEmitterShape::Point, GX::ParticleEmitterShape::Box, 3,
                                    GX::ParticleEmitterShape::Circle),
        fieldCase<GX::PropFloat>("Radius", "Change emitter radius", emitterField(&E::radius), 2.0f, 3.0f, 4.5f, 4.5f,
                                 shaped(GX::ParticleEmitterShape::Sphere)),
        fieldCase<GX::PropVector3>("Size", "Change emitter size", emitterField(&E::size), v1, v2, v3, v3,
                                   shaped(GX::ParticleEmitterShape::Box)),
        fieldCase<GX::PropFloat>("Time scale", "Change emitter time scale", emitterField(&E::timeScale), 0.5f, 2.0f,
                                 1.0f, 1.0f),
        fieldCase<GX::PropFloat>("Emission rate", "Change emitter emission rate", emitterField(&E::emissionRate),
                                 0.1f, 0.2f, 0.3f, 0.3f),
        fieldCase<GX::PropInt>("Emission count", "Change emitter emission count", emitterField(&E::emissionCount), 5u,
                               9u, -5, 0u),
        fieldCase<GX::PropFloat>("Duration", "Change emitter duration", emitterField(&E::duration), 1.0f, 3.0f, 7.5f,
                                 7.5f),
        fieldCase<GX::PropInt>("Max particles", "Change emitter max particles", emitterField(&E::maxParticles), 50u,
                               70u, 250, 250u),
        fieldCase<GX::PropFloat>("Start size min", "Change emitter start size min", emitterField(&E::startSizeMin),
                                 0.1f, 0.2f, 0.3f, 0.3f),
        fieldCase<GX::PropFloat>("Start size max", "Change emitter start size max", emitterField(&E::startSizeMax),
                                 1.1f, 1.2f, 1.3f, 1.3f),
        fieldCase<GX::PropFloat>("Start speed", "Change emitter start speed", emitterField(&E::startSpeed), 4.0f, 5.0f,
                                 6.0f, 6.0f),
        fieldCase<GX::PropVector3>("Start direction", "Change emitter start direction",
                                   emitterField(&E::startDirection), v1, v2, v3, v3),
        fieldCase<GX::PropFloat>("Life time min", "Change emitter life time min", emitterField(&E::lifeTimeMin), 0.6f,
                                 0.65f, 0.9f, 0.9f),
        fieldCase<GX::PropFloat>("Life time max", "Change emitter life time max", emitterField(&E::lifeTimeMax), 1.6f,
                                 1.65f, 1.9f, 1.9f),
        fieldCase<GX::PropBool>("Enable physics", "Change emitter enable physics", emitterField(&E::enablePhysics),
                                true, false, true, true, [](ParticleSystem&) {}),
        fieldCase<GX::PropFloat>("Friction", "Change emitter friction", emitterField(&E::friction), 0.1f, 0.2f, 0.35f,
                                 0.35f, physics),
        fieldCase<GX::PropFloat>("Bounciness", "Change emitter bounciness", emitterField(&E::bounciness), 0.4f, 0.45f,
                                 0.95f, 0.95f, physics),
        fieldCase<GX::PropBool>("Animated", "Change emitter is animated", emitterField(&E::animated), false, true,
                                false, false),
        fieldCase<GX::PropVector2>("Grid size", "Change emitter animation grid size",
                                   emitterField(&E::animationGridSize), glm::vec2(2, 2), glm::vec2(3, 1),
                                   glm::vec2(4, 5), glm::vec2(4, 5), animated),
        fieldCase<GX::PropComboBox>("Time mode", "Change emitter animation time mode",
                                    emitterField(&E::animationTimeMode), GX::ParticleAnimationTimeMode::Speed,
                                    GX::ParticleAnimationTimeMode::FramesPerSecond, 0,
                                    GX::ParticleAnimationTimeMode::Lifetime, [](ParticleSystem& s) {
                                        // The animation alone is switched on here. The time mode
                                        // is the field under test, and the case writes it itself.
                                        s.getEmitter(1)->animated = true;
                                    }),
        fieldCase<GX::PropInt>("FPS", "Change emitter animation fps", emitterField(&E::animationFps), 10, 20, 35, 35,
                               animated),
        fieldCase<GX::PropBool>("Loop", "Change emitter is looped", emitterField(&E::loop), true, false, false, false),

        fieldCase<GX::PropFloat>("Modifiers/Gravity modifier/Start time", "Change modifier start time",
                                 modifierField<Gravity>(&GX::ParticleModifier::startTime), 0.1f, 0.2f, 0.4f, 0.4f,
                                 modifiers(0)),
        fieldCase<GX::PropFloat>("Modifiers/Speed modifier/Start time", "Change modifier start time",
                                 modifierField<Speed>(&GX::ParticleModifier::startTime), 0.1f, 0.2f, 0.4f, 0.4f,
                                 modifiers(0)),
        fieldCase<GX::PropFloat>("Modifiers/Gravity modifier/Damping", "Change gravity modifier damping",
                                 modifierField<Gravity>(&Gravity::damping), 0.2f, 0.6f, 0.4f, 0.4f, modifiers(0)),
        fieldCase<GX::PropVector3>("Modifiers/Gravity modifier/Gravity", "Change gravity modifier gravity",
                                   modifierField<Gravity>(&Gravity::gravity), v1, v2, v3, v3, modifiers(0)),
        fieldCase<GX::PropInt>("Modifiers/Color modifier/Color states/1/Time (%)", "Change color modifier time",
                               stateField(&GX::ParticleColorModifier::colorKeys, 1, &GX::ParticleColorKey::time), 0.5f,
                               0.6f, 33, 0.33f, modifiers(0)),
        fieldCase<GX::PropColorPicker>("Modifiers/Color modifier/Color states/1/Color", "Change color modifier color",
                                       stateField(&GX::ParticleColorModifier::colorKeys, 1, &GX::ParticleColorKey::color),
                                       glm::vec4(0.1f, 0.2f, 0.3f, 0.4f), glm::vec4(0.5f, 0.6f, 0.7f, 0.8f),
                                       GX::Color(0.9f, 0.8f, 0.7f, 0.6f), glm::vec4(0.9f, 0.8f, 0.7f, 0.6f), modifiers(0)),
        fieldCase<GX::PropInt>("Modifiers/Size modifier/Size states/1/Time (%)", "Change size modifier time",
                               stateField(&GX::ParticleSizeModifier::sizeKeys, 1, &GX::ParticleSizeKey::time), 0.5f,
                               0.6f, 100, 1.0f, modifiers(0)),
        fieldCase<GX::PropFloat>("Modifiers/Size modifier/Size states/1/Size", "Change size modifier size",
                                 stateField(&GX::ParticleSizeModifier::sizeKeys, 1, &GX::ParticleSizeKey::size), 2.0f,
                                 3.0f, 4.0f, 4.0f, modifiers(0)),
        fieldCase<GX::PropComboBox>("Modifiers/Direction modifier/Direction type", "Change direction modifier type",
                                    modifierField<Direction>(&Direction::type), Type::Constant, Type::OnceAtStart, 3,
                                    Type::RandomTimed, modifiers(0)),
        fieldCase<GX::PropFloat>("Modifiers/Direction modifier/Change interval",
                                 "Change direction modifier change interval",
                                 modifierField<Direction>(&Direction::changeInterval), 0.2f, 0.3f, 0.4f, 0.4f,
                                 modifiers(3)),
        fieldCase<GX::PropVector3>("Modifiers/Direction modifier/Direction", "Change direction modifier constant direction",
                                   modifierField<Direction>(&Direction::constantDir), v1, v2, v3, v3, modifiers(0)),
        fieldCase<GX::PropVector3>("Modifiers/Direction modifier/Direction min", "Change random direction min",
                                   modifierField<Direction>(&Direction::randomDirMin), v1, v2, v3, v3, modifiers(2)),
        fieldCase<GX::PropVector3>("Modifiers/Direction modifier/Direction max", "Change random direction max",
                                   modifierField<Direction>(&Direction::randomDirMax), v1, v2, v3, v3, modifiers(2)),
        fieldCase<GX::PropComboBox>("Modifiers/Rotation modifier/Rotation type", "Change rotation modifier type",
                                    modifierField<Rotation>(&Rotation::type), Type::Constant, Type::RandomAtStart, 4,
                                    Type::FromDirection, modifiers(0)),
        fieldCase<GX::PropFloat>("Modifiers/Rotation modifier/Change interval",
                                 "Change rotation modifier change interval",
                                 modifierField<Rotation>(&Rotation::changeInterval), 0.2f, 0.3f, 0.4f, 0.4f,
                                 modifiers(3)),
        fieldCase<GX::PropVector3>("Modifiers/Rotation modifier/Offset rotation", "Change rotation modifier offset",
                                   modifierField<Rotation>(&Rotation::offsetRot), v1, v2, v3, v3, modifiers(4)),
        fieldCase<GX::PropVector3>("Modifiers/Rotation modifier/Rotation", "Change rotation modifier constant rotation",
                                   modifierField<Rotation>(&Rotation::constantRot), v1, v2, v3, v3, modifiers(1)),
        fieldCase<GX::PropVector3>("Modifiers/Rotation modifier/Rotation min",
                                   "Change rotation modifier random rotation min",
                                   modifierField<Rotation>(&Rotation::randomRotMin), v1, v2, v3, v3, modifiers(2)),
        fieldCase<GX::PropVector3>("Modifiers/Rotation modifier/Rotation max",
                                   "Change rotation modifier random rotation max",
                                   modifierField<Rotation>(&Rotation::randomRotMax), v1, v2, v3, v3, modifiers(3)),
        fieldCase<GX::PropComboBox>("Modifiers/Speed modifier/Speed type", "Change speed modifier type",
                                    modifierField<Speed>(&Speed::type), Type::RandomTimed, Type::OnceAtStart, 2,
                                    Type::RandomAtStart, modifiers(3)),
        fieldCase<GX::PropFloat>("Modifiers/Speed modifier/Change interval", "Change speed modifier change interval",
                                 modifierField<Speed>(&Speed::changeInterval), 0.2f, 0.3f, 0.4f, 0.4f, modifiers(3)),
        fieldCase<GX::PropFloat>("Modifiers/Speed modifier/Speed", "Change speed modifier constant speed",
                                 modifierField<Speed>(&Speed::constantSpeed), 0.2f, 0.3f, 0.4f, 0.4f, modifiers(1)),
        fieldCase<GX::PropFloat>("Modifiers/Speed modifier/Speed min", "Change speed modifier random speed min",
                                 modifierField<Speed>(&Speed::randomSpeedMin), 0.2f, 0.3f, 0.4f, 0.4f, modifiers(2)),
        fieldCase<GX::PropFloat>("Modifiers/Speed modifier/Speed max", "Change speed modifier random speed max",
                                 modifierField<Speed>(&Speed::randomSpeedMax), 0.2f, 0.3f, 0.4f, 0.4f, modifiers(2)),
    };
    // A case lost from the list fails here instead of quietly shrinking the test. A new handler
    // needs a new case and a higher number.
    EXPECT_EQ(cases.size(), 25u + 24u) << "every emitter handler, every modifier handler (start time twice)";

    for (const EditCase& c : cases)
    {
        SCOPED_TRACE(c.row);
        // Three emitters each, with the edited one in the middle, so an index that is off by one
        // hits a neighbour whose description is checked.
        ParticleSystem* a = system("A", 3);
        ParticleSystem* b = system("B", 3);
        c.prepare(*a, 0);
        c.prepare(*b, 1);
        showSystems({a, b});
        const std::string oldA = c.read(*a);
        const std::string oldB = c.read(*b);
        // With equal old values the test could not tell whether undo keeps them per system or one
        // for all.
        ASSERT_NE(oldA, oldB);
        const std::string others = describe(*a->getEmitter(0)) + describe(*a->getEmitter(2));

        const std::size_t steps = GX::Undo::records.size();
        // The row is used before the next frame only. An edit may rebuild the rows, after which
        // this pointer is no longer valid.
        GX::Property* edited = row("Emitters/1/" + c.row);
        ASSERT_NE(edited, nullptr);
        c.commit(edited);
        frame();
        // Two systems were written, but it is one step, so a single undo takes the edit back in
        // both.
        EXPECT_EQ(GX::Undo::records.size(), steps + 1);
        EXPECT_EQ(undoName(), c.text);
        EXPECT_EQ(c.read(*a), c.expected);
        EXPECT_EQ(c.read(*b), c.expected);
        EXPECT_EQ(describe(*a->getEmitter(0)) + describe(*a->getEmitter(2)), others) << "only emitter 1";

        undo();
        EXPECT_EQ(c.read(*a), oldA);
        EXPECT_EQ(c.read(*b), oldB);
        redo();
        EXPECT_EQ(c.read(*a), c.expected);
        EXPECT_EQ(c.read(*b), c.expected);
    }
}

TEST_F(ParticleInspector, TheRecordsKeepTheIndexesUnderTheNullKeyAndTheValuesPerSystem)
{
    ParticleSystem* a = system("A", 2);
    ParticleSystem* b = system("B", 2);
    a->getEmitter(1)->timeScale = 0.5f;
    b->getEmitter(1)->timeScale = 2.0f;
    allModifiers(*a, 0);
    allModifiers(*b, 0);
    showSystems({a, b});
    // The records are keyed by the component's base pointer. Converting before the lookup gives
    // the address the inspector used, even if the base does not lie at the start of the object.
    GX::Component* ka = a;
    GX::Component* kb = b;

    commit<GX::PropFloat>("Emitters/1/Time scale", 1.0f);
    // Fetched again after each commit, since a commit adds a record of its own. In the layout
    // checked here the first map of values holds the old ones and the second the new ones.
    const GX::UndoData* u = GX::Undo::records.back();
    ASSERT_EQ(u->intData.size(), 1u);
    EXPECT_EQ(u->intData[0].at(nullptr), 1);
    ASSERT_EQ(u->floatData.size(), 2u);
    EXPECT_EQ(u->floatData[0].at(ka), 0.5f);
    EXPECT_EQ(u->floatData[0].at(kb), 2.0f);
    EXPECT_EQ(u->floatData[1].at(kb), 1.0f);

    // The same value again is still a step, its old and new equal.
    commit<GX::PropFloat>("Emitters/1/Time scale", 1.0f);
    EXPECT_EQ(GX::Undo::records.size(), 2u);
    EXPECT_EQ(GX::Undo::records.back()->floatData[0].at(ka), GX::Undo::records.back()->floatData[1].at(ka));

    commit<GX::PropInt>("Emitters/1/Max particles", -3);
    u = GX::Undo::records.back();
    // The indexes come first, then the values: entry 0 is the emitter, 1 the old limit of 100 and
    // 2 the new one. The record holds the clamped 0 and not the -3 entered, so redo writes what
    // the edit wrote.
    ASSERT_EQ(u->intData.size(), 3u);
    EXPECT_EQ(u->intData[1].at(ka), 100);
    EXPECT_EQ(u->intData[2].at(ka), 0) << "applied and recorded as 0";
    EXPECT_TRUE(u->floatData.empty());

    commit<GX::PropComboBox>("Emitters/1/Modifiers/Speed modifier/Speed type", 2);
    u = GX::Undo::records.back();
    // A modifier edit has two indexes ahead of its values: emitter 1, modifier 5, then the old
    // type and the new one.
    ASSERT_EQ(u->intData.size(), 4u);
    EXPECT_EQ(u->intData[0].at(nullptr), 1);
    EXPECT_EQ(u->intData[1].at(nullptr), 5);
    EXPECT_EQ(u->intData[2].at(ka), 0);
    EXPECT_EQ(u->intData[3].at(kb), 2);

    // A system whose modifier at (1, 0) is of another kind gets no entry and is not written, also by undo.
    ParticleSystem* other = system("Other", 2);
    // At the same place as the gravity modifier of A stands a size modifier, which has no damping.
    // Its start time differs from the default and from the value entered below, so any write to it
    // shows.
    other->getEmitter(1)->addSizeModifier()->startTime = 0.5f;
    showSystems({a, other});
    commit<GX::PropFloat>("Emitters/1/Modifiers/Gravity modifier/Damping", 0.9f);
    EXPECT_EQ(GX::Undo::records.back()->floatData[0].count(static_cast<GX::Component*>(other)), 0u);
    EXPECT_FLOAT_EQ(static_cast<GX::ParticleGravityModifier*>(a->getEmitter(1)->getModifier(0))->damping, 0.9f);
    commit<GX::PropFloat>("Emitters/1/Modifiers/Gravity modifier/Start time", 0.25f);
    EXPECT_FLOAT_EQ(other->getEmitter(1)->getModifier(0)->startTime, 0.25f) << "any kind has a start time";
    // The steps go back in reverse: the first undo takes back the start time in both systems, the
    // second the damping, which returns to its default of 0.4 in A.
    undo();
    EXPECT_FLOAT_EQ(other->getEmitter(1)->getModifier(0)->startTime, 0.5f);
    undo();
    EXPECT_FLOAT_EQ(static_cast<GX::ParticleGravityModifier*>(a->getEmitter(1)->getModifier(0))->damping, 0.4f);
    showSystems({a, b});

    commit<GX::PropColorPicker>("Emitters/1/Modifiers/Color modifier/Color states/2/Color", GX::Color(0.1f, 0.2f, 0.3f, 0.4f));
    u = GX::Undo::records.back();
    // A state edit has three indexes and no integer values: emitter 1, modifier 1, state 2. The
    // colours are kept apart from them as old and new.
    ASSERT_EQ(u->intData.size(), 3u);
    EXPECT_EQ(u->intData[2].at(nullptr), 2);
    ASSERT_EQ(u->vec4Data.size(), 2u);
    EXPECT_EQ(u->vec4Data[0].at(ka), glm::vec4(0.2f));
    EXPECT_EQ(u->vec4Data[1].at(kb), glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
}

// The first half follows a playing emitter through the edit, undo and redo of its space. The
// second half checks how much each kind of edit refreshes, by comparing row pointers before and
// after.
TEST_F(ParticleInspector, TheSimulationSpaceRestartsAPlayingEmitterAndTheRowsFollowTheirRefreshRule)
{
    ParticleSystem* s = system("Space", 2);
    ParticleEmitter& e = *s->getEmitter(1);
    // Half a second of play in ten steps, long enough for particles to exist and short of the
    // duration of 2 seconds. Without particles the restart could not be seen.
    auto playAWhile = [&] {
        e.play();
        for (int i = 0; i < 10; ++i)
            e.update(0.05f);
        ASSERT_FALSE(e.particles.empty());
    };
    showSystems({s});
    playAWhile();
    commit<GX::PropComboBox>("Emitters/1/Simulation space", 1);
    EXPECT_TRUE(e.isPlaying());
    EXPECT_EQ(e.getPlaybackTime(), 0.0f);
    // Changing the space restarts the emitter: the old particles go, the time starts at 0, and it
    // plays on. Undo has to do the same.
    EXPECT_TRUE(e.particles.empty());
    playAWhile();
    undo();
    EXPECT_EQ(e.getSimulationSpace(), GX::ParticleSimulationSpace::Local);
    EXPECT_TRUE(e.isPlaying());
    EXPECT_TRUE(e.particles.empty());
    EXPECT_EQ(e.getPlaybackTime(), 0.0f);
    // Set directly and so not part of any step. The redo that follows restarts the emitter with
    // this duration and leaves it stopped.
    e.duration = 0.0f;
    redo();
    EXPECT_FALSE(e.isPlaying()) << "a duration of 0 ends stopped";
    EXPECT_EQ(e.getSimulationSpace(), GX::ParticleSimulationSpace::World);
    undo();
    EXPECT_FALSE(e.isPlaying()) << "a stopped emitter stays stopped";

    // Shape rebuilds this inspector's rows, the radius does not; physics refreshes the panel, the loop nothing.
    e.duration = 2.0f;
    showSystems({s});
    // Index 1 is the sphere, which brings the radius row behind "Loop". "Modifiers" has to stay
    // last all the same.
    commit<GX::PropComboBox>("Emitters/1/Shape", 1);
    EXPECT_EQ(childLabels("Emitters/1").back(), "Modifiers");
    EXPECT_NE(row("Emitters/1/Radius"), nullptr);
    GX::TreeNode* radius = row("Emitters/1/Radius");
    commit<GX::PropFloat>("Emitters/1/Radius", 2.5f);
    // The same node after the edit means that its row was kept, as it is while the user drags or
    // types in it.
    EXPECT_EQ(row("Emitters/1/Radius"), radius) << "not rebuilt";
    EXPECT_FLOAT_EQ(e.radius, 2.5f);
    GX::TreeNode* loop = row("Emitters/1/Loop");
    commit<GX::PropBool>("Emitters/1/Loop", false);
    EXPECT_EQ(row("Emitters/1/Loop"), loop);
    EXPECT_FALSE(current()->properties.empty());
    auto* shownEditor = static_cast<GX::ParticleSystemEditor*>(current());
    auto* physics = row<GX::PropBool>("Emitters/1/Enable physics");
    // Called directly, because the commit helper would also draw a frame, in which the rebuild
    // takes place and the mark can no longer be seen.
    physics->onChange(physics, true);
    EXPECT_TRUE(shownEditor->dirty) << "the panel's current inspector refreshes";
    frame();
    EXPECT_NE(row("Emitters/1/Friction"), nullptr);
    EXPECT_EQ(row("Emitters/1/Start direction"), nullptr);
    // Undo has to refresh the rows just as the edit did, or the panel would go on showing friction
    // for an emitter without physics.
    undo();
    EXPECT_EQ(row("Emitters/1/Friction"), nullptr);
    EXPECT_NE(row("Emitters/1/Start direction"), nullptr);
}

TEST_F(ParticleInspector, UndoWritesWithoutAnInspectorAndStepsOverARecordOfADestroyedSystem)
{
    ParticleSystem* a = system("A", 1);
    ParticleSystem* b = system("B", 1);
    showSystems({a});
    // Two steps on two different systems, A's first. Which one an undo reached can then be read
    // from the time scale of A and the duration of B.
    commit<GX::PropFloat>("Emitters/0/Time scale", 3.0f);
    showSystems({b});
    commit<GX::PropFloat>("Emitters/0/Duration", 5.0f);
    // With the inspector gone, undo has only the record to work from: the systems, the index and
    // the values must all be in it.
    window->inspectorWindow->editor.reset();
    window->onUndo();
    EXPECT_FLOAT_EQ(b->getEmitter(0)->duration, 2.0f) << "written with no inspector shown";
    window->onRedo();
    EXPECT_FLOAT_EQ(b->getEmitter(0)->duration, 5.0f);

    // The system is marked as destroyed but still exists, so the test can read it afterwards and
    // see that nothing was written. One undo then skips B's step and takes back A's.
    GX::Undo::destroyedObjects[static_cast<GX::Component*>(b)] = true;
    window->onUndo();
    EXPECT_FLOAT_EQ(b->getEmitter(0)->duration, 5.0f) << "the destroyed system's step is stepped over";
    EXPECT_FLOAT_EQ(a->getEmitter(0)->timeScale, 1.0f) << "the step before it undone";
    // The list is static and outlives this test, so the mark must be removed here.
    GX::Undo::destroyedObjects.clear();
}

// ---------------------------------------------------------------- emitters

TEST_F(ParticleInspector, AddingAnEmitterRestartsAPlayingSystemAndUndoDeletesTheLast)
{
    ParticleSystem* playing = system("Playing", 2);
    ParticleSystem* stopped = system("Stopped", 2);
    // Marks the last of the existing emitters, so the undo below shows whether the new one was
    // deleted or this one.
    playing->getEmitter(1)->timeScale = 0.25f;
    playing->play();
    // The old emitters need particles before the edit, so the check that they were cleared has
    // something to prove.
    for (int i = 0; i < 10; ++i)
        playing->onUpdate(0.05f);
    ASSERT_FALSE(playing->getEmitter(0)->particles.empty());
    showSystems({playing, stopped});
    plus("Emitters");
    EXPECT_EQ(undoName(), "Particle system add emitter");
    ASSERT_EQ(playing->getEmitterCount(), 3);
    ASSERT_EQ(stopped->getEmitterCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // The whole system starts over and not just the new emitter, so that all of them run from
        // time 0 together. The stopped system gets its emitter too but is not started.
        EXPECT_TRUE(playing->getEmitter(i)->isPlaying()) << i;
        EXPECT_EQ(playing->getEmitter(i)->getPlaybackTime(), 0.0f);
        EXPECT_TRUE(playing->getEmitter(i)->particles.empty());
        EXPECT_FALSE(stopped->getEmitter(i)->isPlaying()) << i;
    }
    EXPECT_EQ(describe(*playing->getEmitter(2)), describe(*stopped->getEmitter(2))) << "default settings";
    EXPECT_EQ(childLabels("Emitters"), (std::vector<std::string>{"0", "1", "2"}));
    undo();
    EXPECT_EQ(playing->getEmitterCount(), 2);
    EXPECT_EQ(stopped->getEmitterCount(), 2);
    EXPECT_FLOAT_EQ(playing->getEmitter(1)->timeScale, 0.25f) << "the last, new one went";
    redo();
    EXPECT_EQ(stopped->getEmitterCount(), 3);
    // Redo adds a new emitter and restarts the playing system again, as the first time.
    EXPECT_TRUE(playing->getEmitter(2)->isPlaying());
}

TEST_F(ParticleInspector, RemovingAnEmitterAndUndoingGivesEachSystemItsOwnEmitterBackWithPhysicsAndModifierOrder)
{
    GX::Material* made = GX::Material::create(assets, "Smoke.material");
    made->load();
    made->save();
    delete made;
    ParticleSystem* a = system("A", 2);
    ParticleSystem* b = system("B", 2);
    // Different numbers for the two systems, so a snapshot given back to the wrong one is noticed.
    distinctSettings(*a->getEmitter(0), 1.0f);
    distinctSettings(*b->getEmitter(0), 2.0f);
    mixedModifiers(*a->getEmitter(0), 0.25f);
    b->getEmitter(0)->addSpeedModifier()->constantSpeed = 4.0f;
    a->getEmitter(0)->material = GX::Material::load(assets, "Smoke.material");
    ASSERT_NE(a->getEmitter(0)->material, nullptr);
    // Marks the emitter that stays. It moves from 1 to 0 at the removal and must be back at 1
    // after the undo, which means the restored one is inserted at its index and not appended.
    b->getEmitter(1)->timeScale = 0.125f;
    const std::string oldA = describe(*a->getEmitter(0));
    const std::string oldB = describe(*b->getEmitter(0));
    // Only A plays. The record has to remember this for each system, as the undo starts the
    // restored emitter in A and leaves B stopped.
    a->play();
    showSystems({a, b});

    popup("Emitters/0", 1);
    EXPECT_EQ(undoName(), "Particle system remove emitter");
    ASSERT_EQ(a->getEmitterCount(), 1);
    ASSERT_EQ(b->getEmitterCount(), 1);
    EXPECT_FLOAT_EQ(b->getEmitter(0)->timeScale, 0.125f) << "the one after moved up";
    EXPECT_EQ(childLabels("Emitters"), std::vector<std::string>{"0"});
    // Kept to compare pointers after the redo: the same record must serve again, without a new one
    // being made.
    const GX::UndoData* record = GX::Undo::records.back();

    // The second round shows that the first undo did not use up or alter the snapshot.
    for (int round = 0; round < 2; ++round)
    {
        undo();
        ASSERT_EQ(a->getEmitterCount(), 2);
        EXPECT_EQ(describe(*a->getEmitter(0)), oldA) << "settings, physics, material, modifiers in their order";
        EXPECT_EQ(describe(*b->getEmitter(0)), oldB);
        EXPECT_FLOAT_EQ(b->getEmitter(1)->timeScale, 0.125f);
        EXPECT_TRUE(a->getEmitter(0)->isPlaying()) << "the system played at the removal";
        EXPECT_TRUE(a->getEmitter(1)->isPlaying());
        EXPECT_FALSE(b->getEmitter(0)->isPlaying());
        EXPECT_EQ(childLabels("Emitters"), (std::vector<std::string>{"0", "1"}));
        redo();
        EXPECT_EQ(a->getEmitterCount(), 1);
        EXPECT_EQ(GX::Undo::records.back(), record) << "one snapshot serves every undo";
    }
}

TEST_F(ParticleInspector, ASystemWithoutTheEmitterGetsNoEntryWhenRemovingOrCloning)
{
    ParticleSystem* a = system("A", 2);
    ParticleSystem* shorter = system("Short", 1);
    showSystems({a, shorter});
    popup("Emitters/1", 0);
    EXPECT_EQ(undoName(), "Particle system clone emitter");
    EXPECT_EQ(a->getEmitterCount(), 3);
    EXPECT_EQ(shorter->getEmitterCount(), 1);
    // The record lists the systems the step changed, and the shorter one is not among them.
    // Undoing a clone deletes the last emitter of the systems listed, so an entry for it would
    // cost that system its only emitter.
    EXPECT_EQ(GX::Undo::records.back()->objectData[0], std::vector<void*>{static_cast<GX::Component*>(a)});
    undo();
    EXPECT_EQ(a->getEmitterCount(), 2);
    EXPECT_EQ(shorter->getEmitterCount(), 1) << "not its last emitter";

    popup("Emitters/1", 1);
    EXPECT_EQ(a->getEmitterCount(), 1);
    EXPECT_EQ(shorter->getEmitterCount(), 1);
    const GX::UndoData* u = GX::Undo::records.back();
    EXPECT_EQ(u->objectData[0].size(), 1u);
    // The snapshots follow the same rule: a system that lost no emitter has none stored, and undo
    // has nothing to insert there.
    EXPECT_EQ(u->stringData[0].count(static_cast<GX::Component*>(shorter)), 0u);
    undo();
    EXPECT_EQ(a->getEmitterCount(), 2);
    EXPECT_EQ(shorter->getEmitterCount(), 1);
}

TEST_F(ParticleInspector, CloningAppendsAStoppedCopyWithoutPhysicsAndUndoDeletesIt)
{
    ParticleSystem* s = system("Clone", 3);
    ParticleEmitter& source = *s->getEmitter(1);
    // Settings away from the defaults, physics included, so the test can tell what the copy takes
    // over and what it does not.
    distinctSettings(source, 3.0f);
    mixedModifiers(source, 0.5f);
    s->play();
    showSystems({s});
    popup("Emitters/1", 0);
    ASSERT_EQ(s->getEmitterCount(), 4);
    ParticleEmitter& copy = *s->getEmitter(3);
    // Unlike adding an emitter, cloning does not restart the system, so the copy stands still
    // beside playing ones.
    EXPECT_FALSE(copy.isPlaying());
    EXPECT_TRUE(s->getEmitter(0)->isPlaying()) << "not restarted, still playing";
    // The physics settings are not copied. The clone has the defaults: off, friction 0.85 and
    // bounciness 0.25.
    EXPECT_FALSE(copy.enablePhysics);
    EXPECT_FLOAT_EQ(copy.friction, 0.85f);
    EXPECT_FLOAT_EQ(copy.bounciness, 0.25f);
    // The source is brought to the same three values, so that the comparison below covers all the
    // other settings.
    source.enablePhysics = false;
    source.friction = 0.85f;
    source.bounciness = 0.25f;
    EXPECT_EQ(describe(copy), describe(source)) << "settings and modifiers in order";
    undo();
    EXPECT_EQ(s->getEmitterCount(), 3);
    redo();
    ASSERT_EQ(s->getEmitterCount(), 4);
    EXPECT_EQ(describe(*s->getEmitter(3)), describe(source));
}

// ---------------------------------------------------------------- modifiers and states

TEST_F(ParticleInspector, RemovingAModifierKeepsTheListOrderSoOlderStepsStillEditTheirModifier)
{
    ParticleSystem* s = system("Order", 1);
    ParticleEmitter& e = *s->getEmitter(0);
    // By kind the list reads "1211": a size modifier with one colour modifier before it and two
    // behind it. A snapshot groups the kinds to "1112", which moves the last two colour modifiers
    // to other indexes.
    for (auto kind : {GX::ParticleModifierKind::Color, GX::ParticleModifierKind::Size,
                      GX::ParticleModifierKind::Color, GX::ParticleModifierKind::Color})
        e.addModifier(kind);
    // The time of each key carries the index of its modifier, 0, 0.2 and 0.3, so it can be
    // recognised after a restore.
    for (int m : {0, 2, 3})
        static_cast<GX::ParticleColorModifier*>(e.getModifier(m))->colorKeys = {{0.1f * float(m), glm::vec4(1.0f)}};
    e.enablePhysics = true;
    e.friction = 0.5f;
    showSystems({s});
    // The time of the second colour modifier (m = 2): a step made before the removal.
    auto* time = dynamic_cast<GX::PropInt*>(row("Emitters/0/Modifiers")->children[2]->children[1]->children[0]->children[0]);
    ASSERT_NE(time, nullptr);
    time->onChange(time, 70);
    frame();
    EXPECT_EQ(undoName(), "Change color modifier time");
    // Taken after the edit of the time, so it includes the 0.7 that the removal and its undo must
    // preserve.
    const std::string before = describe(e);

    // Position 1 is the size modifier, and item 0 of its popup removes it.
    row("Emitters/0/Modifiers")->children[1]->onPopupItem(row("Emitters/0/Modifiers")->children[1], 0);
    frame();
    EXPECT_EQ(undoName(), "Remove emitter modifier");
    EXPECT_EQ(GX::ParticleSystemEditor::modifierOrder(&e), "111");
    undo();
    EXPECT_EQ(GX::ParticleSystemEditor::modifierOrder(&e), "1211");
    EXPECT_EQ(describe(e), before) << "settings, physics and modifiers as at the removal";
    undo();
    // The older step finds its modifier by index 2. In the grouped order "1112" that index would
    // hold the third colour modifier, and the undo would write 0.2 over its 0.3. The next check
    // makes sure that one was left alone.
    EXPECT_FLOAT_EQ(static_cast<GX::ParticleColorModifier*>(e.getModifier(2))->colorKeys[0].time, 0.2f)
        << "the older step found the second colour modifier again";
    EXPECT_FLOAT_EQ(static_cast<GX::ParticleColorModifier*>(e.getModifier(3))->colorKeys[0].time, 0.3f);
    // Two steps were undone, so two are repeated: the edited time, then the removal.
    redo();
    redo();
    EXPECT_EQ(GX::ParticleSystemEditor::modifierOrder(&e), "111");
}

TEST_F(ParticleInspector, AddingModifiersAndStatesAndRemovingStatesAreStepsOverEverySystem)
{
    ParticleSystem* a = system("A", 1);
    ParticleSystem* b = system("B", 1);
    // The lists differ in length and kind, so the new modifier lands at index 2 in A and at 1 in
    // B. Undo has to take the last one of each system and not one at a common index.
    a->getEmitter(0)->addGravityModifier();
    a->getEmitter(0)->addGravityModifier();
    b->getEmitter(0)->addSizeModifier();
    showSystems({a, b});
    popup("Emitters/0/Modifiers", 5);
    EXPECT_EQ(undoName(), "Add emitter modifier");
    EXPECT_EQ(GX::ParticleSystemEditor::modifierOrder(a->getEmitter(0)), "005");
    EXPECT_EQ(GX::ParticleSystemEditor::modifierOrder(b->getEmitter(0)), "25");
    undo();
    EXPECT_EQ(GX::ParticleSystemEditor::modifierOrder(a->getEmitter(0)), "00");
    EXPECT_EQ(GX::ParticleSystemEditor::modifierOrder(b->getEmitter(0)), "2");
    redo();
    auto* speed = static_cast<GX::ParticleSpeedModifier*>(a->getEmitter(0)->getModifier(2));
    // Redo makes a new modifier with the default settings and restores nothing from the one that
    // was deleted.
    EXPECT_FLOAT_EQ(speed->randomSpeedMax, 0.5f) << "a new one with the defaults";
    const std::size_t steps = GX::Undo::records.size();
    GX::TreeNode* modifiers = row("Emitters/0/Modifiers");
    // Valid kinds end at 5. A number past the list must change nothing and leave no empty step
    // behind. The callback is called directly, as there is no rebuild to wait for.
    modifiers->onPopupItem(modifiers, 6);
    EXPECT_EQ(GX::Undo::records.size(), steps) << "no kind 6";

    // States: each system with a colour modifier at (0, m) gets one; the others are left alone.
    ParticleSystem* c = system("C", 1);
    ParticleSystem* d = system("D", 1);
    // These pointers are used through several steps below. That works because adding and removing
    // states changes the key lists and leaves the modifiers in place.
    auto* colorC = c->getEmitter(0)->addColorModifier();
    auto* colorD = d->getEmitter(0)->addColorModifier();
    colorC->colorKeys = {{0.1f, glm::vec4(0.1f)}, {0.2f, glm::vec4(0.2f)}, {0.3f, glm::vec4(0.3f)}};
    colorD->colorKeys = {{0.4f, glm::vec4(0.4f)}, {0.5f, glm::vec4(0.5f)}, {0.6f, glm::vec4(0.6f)}};
    // At index 1 the two systems have different kinds, which the size states below depend on. The
    // colour modifiers at index 0 match.
    c->getEmitter(0)->addSizeModifier();
    d->getEmitter(0)->addGravityModifier();
    showSystems({c, d});
    plus("Emitters/0/Modifiers/Color modifier/Color states");
    EXPECT_EQ(undoName(), "Add color modifier state");
    ASSERT_EQ(colorC->colorKeys.size(), 4u);
    // A new state goes to the end of the list with time 0 and white, even though the states before
    // it have later times.
    EXPECT_EQ(colorC->colorKeys[3].time, 0.0f);
    EXPECT_EQ(colorC->colorKeys[3].color, glm::vec4(1.0f));
    EXPECT_EQ(colorD->colorKeys.size(), 4u);
    EXPECT_EQ(childLabels("Emitters/0/Modifiers/Color modifier/Color states"),
              (std::vector<std::string>{"0", "1", "2", "3"}));
    undo();
    EXPECT_EQ(colorD->colorKeys.size(), 3u);

    popup("Emitters/0/Modifiers/Color modifier/Color states/1", 0);
    EXPECT_EQ(undoName(), "Remove color modifier state");
    ASSERT_EQ(colorD->colorKeys.size(), 2u);
    // State 2 has moved up to index 1. The undo therefore has to insert the old state at 1 and not
    // append it.
    EXPECT_FLOAT_EQ(colorD->colorKeys[1].time, 0.6f);
    undo();
    ASSERT_EQ(colorC->colorKeys.size(), 3u);
    EXPECT_FLOAT_EQ(colorC->colorKeys[1].time, 0.2f);
    EXPECT_EQ(colorD->colorKeys[1].color, glm::vec4(0.5f)) << "each system's own state back at 1";
    EXPECT_FLOAT_EQ(colorD->colorKeys[2].time, 0.6f);
    redo();
    EXPECT_EQ(colorC->colorKeys.size(), 2u);

    // Size states: the modifier at (0, 1) is a size modifier in C only.
    plus("Emitters/0/Modifiers/Size modifier/Size states");
    EXPECT_EQ(undoName(), "Add size modifier state");
    auto* sizeC = static_cast<GX::ParticleSizeModifier*>(c->getEmitter(0)->getModifier(1));
    ASSERT_EQ(sizeC->sizeKeys.size(), 1u);
    EXPECT_EQ(sizeC->sizeKeys[0].size, 0.0f);
    EXPECT_EQ(GX::Undo::records.back()->objectData[0].size(), 1u) << "D's gravity modifier is skipped";
    // A new state has size 0, so a value of 1.5 shows that the undo of the removal brings back the
    // state itself and not a new one.
    commit<GX::PropFloat>("Emitters/0/Modifiers/Size modifier/Size states/0/Size", 1.5f);
    popup("Emitters/0/Modifiers/Size modifier/Size states/0", 0);
    EXPECT_EQ(undoName(), "Remove size modifier state");
    EXPECT_TRUE(sizeC->sizeKeys.empty());
    undo();
    ASSERT_EQ(sizeC->sizeKeys.size(), 1u);
    EXPECT_FLOAT_EQ(sizeC->sizeKeys[0].size, 1.5f);
}

// ---------------------------------------------------------------- material and playback

TEST_F(ParticleInspector, AMaterialFromTheAssetsTreeSetsEveryEmitterAtItsIndexWithNoStep)
{
    GX::Material* made = GX::Material::create(assets, "Fire.material");
    made->load();
    made->save();
    delete made;
    ParticleSystem* a = system("A", 2);
    ParticleSystem* b = system("B", 2);
    showSystems({a, b});
    const std::size_t steps = GX::Undo::records.size();
    auto* slot = row<GX::PropButton>("Emitters/1/Material");
    // The format is judged by the extension alone while something is dragged, here with no node
    // given.
    EXPECT_TRUE(slot->isSupportedFormat("material", nullptr));
    EXPECT_FALSE(slot->isSupportedFormat("png", nullptr));

    // A drop counts only from the tree called "Assets" and only with a material. These two trees
    // stand for the right and the wrong source.
    GX::TreeView assetsTree;
    assetsTree.name = "Assets";
    GX::TreeView hierarchy;
    hierarchy.name = "Hierarchy";
    // Makes a node as a file tree would, with the format taken from the extension of its name. It
    // is added to the root of the tree it was created for.
    auto node = [](GX::TreeView& tree, const std::string& name) {
        auto* n = new GX::TreeNode(&tree);
        n->name = name;
        n->alias = name;
        n->format = GX::IO::getFileExtension(name);
        tree.root->addChild(n);
        return n;
    };
    // The two refusals have one cause each: the right file from the wrong tree, then the right
    // tree with the wrong format.
    slot->onDrop(slot, node(hierarchy, "Fire.material"));
    slot->onDrop(slot, node(assetsTree, "Fire.png"));
    EXPECT_EQ(a->getEmitter(1)->material, nullptr) << "refused";
    EXPECT_EQ(slot->text, "None");
    slot->onDrop(slot, node(assetsTree, "Fire.material"));
    EXPECT_EQ(slot->text, "Fire.material");
    ASSERT_NE(a->getEmitter(1)->material, nullptr);
    EXPECT_EQ(a->getEmitter(1)->material->getName(), "Fire.material");
    // The drop writes to emitter 1 of all shown systems, and they share the one loaded material.
    EXPECT_EQ(b->getEmitter(1)->material, a->getEmitter(1)->material);
    EXPECT_EQ(a->getEmitter(0)->material, nullptr);
    EXPECT_EQ(GX::Undo::records.size(), steps) << "no step";
    frame();

    // The click shows the material the row was built with; "None" does nothing, also after a drop.
    GX::AssetsWindow* browser = GX::assetsWindow;
    ASSERT_NE(browser, nullptr);
    // Reloading leaves work to the deferred actions. They must run before the click, or the file
    // could not be found and selected in the tree.
    browser->reloadFiles();
    GX::MainWindow::runDeferredActions();
    // Hidden first, so that becoming visible again proves that a click had an effect.
    browser->visible = false;
    // The row still has the material it was built with, which was none. Its text changed at the
    // drop, but the click acts on the earlier state until the rows are built again.
    slot->onClick(slot);
    EXPECT_FALSE(browser->visible) << "built showing None";
    showSystems({a, b});
    auto* built = row<GX::PropButton>("Emitters/1/Material");
    EXPECT_EQ(built->text, "Fire.material");
    built->onClick(built);
    EXPECT_TRUE(browser->visible);
    ASSERT_EQ(browser->treeView->selectedNodes.size(), 1u);
    EXPECT_EQ(browser->treeView->selectedNodes[0]->name, "Fire.material");
}

TEST_F(ParticleInspector, PlayAndStopActOnTheShownSystemOnlyWithNoStep)
{
    ParticleSystem* a = system("A", 2);
    ParticleSystem* b = system("B", 2);
    showSystems({a, b});
    const std::size_t steps = GX::Undo::records.size();
    row<GX::PropButton>("Play")->onClick(row<GX::PropButton>("Play"));
    EXPECT_TRUE(a->getEmitter(0)->isPlaying());
    EXPECT_TRUE(a->getEmitter(1)->isPlaying());
    EXPECT_FALSE(b->getEmitter(0)->isPlaying());
    // B is started by hand, so the test can see that "Stop" leaves it running.
    b->play();
    row<GX::PropButton>("Stop")->onClick(row<GX::PropButton>("Stop"));
    EXPECT_FALSE(a->getEmitter(0)->isPlaying());
    EXPECT_FALSE(a->getEmitter(1)->isPlaying());
    EXPECT_TRUE(b->getEmitter(1)->isPlaying());
    EXPECT_EQ(GX::Undo::records.size(), steps);

    // In contrast to the two buttons, these switches are settings: they go to both systems, and
    // each change is a step.
    commit<GX::PropBool>("Cast shadows", true);
    commit<GX::PropBool>("Play at start", false);
    EXPECT_EQ(undoName(), "Change particle system play at start");
    EXPECT_TRUE(b->getCastShadows());
    EXPECT_FALSE(b->getPlayAtStart());
    // The later edit comes back first, then the shadows.
    undo();
    EXPECT_TRUE(a->getPlayAtStart());
    undo();
    EXPECT_FALSE(b->getCastShadows());
}

TEST_F(ParticleInspector, EditsSurviveSavingAndReopeningTheScene)
{
    ParticleSystem* s = system("Saved", 1);
    showSystems({s});
    plus("Emitters");
    // The order matters: the size row exists only once the shape is a box, and the state row used
    // below only after its modifier and state were added.
    commit<GX::PropComboBox>("Emitters/1/Shape", 2);
    commit<GX::PropVector3>("Emitters/1/Size", glm::vec3(2.0f, 3.0f, 4.0f));
    popup("Emitters/1/Modifiers", 1);
    plus("Emitters/1/Modifiers/Color modifier/Color states");
    // Entered as a percentage and stored as a fraction, so 40 has to come back from the file as
    // 0.4.
    commit<GX::PropInt>("Emitters/1/Modifiers/Color modifier/Color states/0/Time (%)", 40);
    ParticleSystem* reopened = saveAndReopen<ParticleSystem>("Saved", "ParticleSystem");
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->getEmitterCount(), 2);
    // Emitter 1 is the one added through the inspector, so this reads what the edits left in the
    // saved scene and not what was set up in code.
    const ParticleEmitter& e = *reopened->getEmitter(1);
    EXPECT_EQ(e.shape, GX::ParticleEmitterShape::Box);
    EXPECT_EQ(e.size, glm::vec3(2.0f, 3.0f, 4.0f));
    ASSERT_EQ(e.getModifierCount(), 1);
    auto* color = dynamic_cast<GX::ParticleColorModifier*>(e.getModifier(0));
    ASSERT_NE(color, nullptr);
    ASSERT_EQ(color->colorKeys.size(), 1u);
    EXPECT_FLOAT_EQ(color->colorKeys[0].time, 0.4f);
}
