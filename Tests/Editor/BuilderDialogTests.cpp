// The Editor's smaller dialogs through the interface harness: "About Norva
// Engine" (reveal click, link colour and click, version line) and "Crop
// animation clip" (ranges, rate, a second crop under one name, a name that is
// the source's own, a source that goes away).

#include <gtest/gtest.h>

#include <SDL2/SDL_scancode.h>
#include <imgui_internal.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "Assets/AnimationClip.h"
#include "Build/DialogAbout.h"
#include "Build/DialogCSGStairBuilder.h"
#include "Build/DialogCropAnimationClip.h"
#include "Build/DialogRagdollBuilder.h"
#include "Physics/CapsuleCollider.h"
#include "Physics/Joint.h"
#include "Physics/RigidBody.h"
#include "Physics/SphereCollider.h"
#include "CSG/CSGBrush.h"
#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Widgets/Undo.h"
#include "Windows/HierarchyWindow.h"
#include "Core/Hash.h"
#include "EditorUiHarness.h"
#include "MainWindowScratch.h"

namespace
{
    namespace fs = std::filesystem;
    using NorvaEditorTest::UiHarness;

    std::vector<std::string> opened;
    bool recordOpen(const std::string& address)
    {
        opened.push_back(address);
        return true;
    }

    // The text a dialog drew: its window's End hands Dear ImGui's log to the clipboard (an own buffer here).
    std::string shownText(const std::function<void()>& drawDialog)
    {
        ImGui::SetClipboardText("");
        ImGui::LogToClipboard(0);
        drawDialog();
        ImGui::LogFinish();
        const char* copied = ImGui::GetClipboardText();
        return copied ? copied : "";
    }

    // Moves the pointer over the window until the item with that label is hovered; its point, or (-1, -1).
    ImVec2 findItem(UiHarness& ui, const char* window, const char* label, const NorvaEditorTest::Draw& draw)
    {
        ImGuiWindow* w = ImGui::FindWindowByName(window);
        if (!w)
            return ImVec2(-1, -1);
        const ImGuiID id = w->GetID(label);
        for (float y = w->Pos.y + 4.0f; y < w->Pos.y + w->Size.y; y += 4.0f)
            for (float x = w->Pos.x + 6.0f; x < w->Pos.x + w->Size.x; x += 10.0f)
            {
                ui.moveMouse(ImVec2(x, y));
                ui.frame(draw);
                if (GImGui->HoveredId == id)
                    return ImVec2(x, y);
            }
        return ImVec2(-1, -1);
    }
}

TEST(DialogAboutTest, AClickRevealsTheEditionLineAndTheAddressOpensThroughTheShell)
{
    UiHarness ui(900, 700);
    GX::DialogAbout about;
    GX::DialogAbout::openAddress = &recordOpen;
    opened.clear();
    std::string text;
    const auto draw = [&] { text = shownText([&] { about.update(); }); };
    about.open(nullptr, "1.2.3.4");
    ui.frame(draw);
    ui.frame(draw);
    ImGuiWindow* window = ImGui::FindWindowByName("About Norva Engine");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Size.y, 245.0f);
    EXPECT_NEAR(window->Pos.x + window->Size.x * 0.5f, 450.0f, 1.0f) << "centred on the main window";
    EXPECT_NE(text.find("1.2.3.4"), std::string::npos);
    EXPECT_EQ(text.find(GX::ProductTexts::edition), std::string::npos);

    // Over the address the colour changes in the next frame; a click opens it.
    ImVec2 link(-1, -1);
    for (float y = window->Pos.y + 4.0f; y < window->Pos.y + window->Size.y && link.x < 0; y += 3.0f)
    {
        ui.moveMouse(ImVec2(window->Pos.x + 40.0f, y));
        ui.frame(draw);
        ui.frame(draw);
        if (about.linkColor[0] == 0.7f)
            link = ImVec2(window->Pos.x + 40.0f, y);
    }
    ASSERT_GE(link.x, 0.0f) << "the address reacts to the pointer";
    ui.click(link, draw);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], GX::ProductTexts::address);
    EXPECT_TRUE(about.revealed) << "a click anywhere reveals the edition line";
    ui.frame(draw);
    EXPECT_EQ(window->Size.y, 270.0f);
    EXPECT_NE(text.find(GX::ProductTexts::edition), std::string::npos);
    ui.moveMouse(ImVec2(5, 5));
    ui.frame(draw);
    ui.frame(draw);
    EXPECT_EQ(about.linkColor[0], 0.4f) << "back when the pointer leaves";

    // Opening again hides the line; without a version only the label shows.
    about.open(nullptr, "");
    ui.frame(draw);
    EXPECT_FALSE(about.revealed);
    EXPECT_NE(text.find("Norva Engine, version"), std::string::npos);
    GX::DialogAbout::openAddress = nullptr;
}

namespace
{
    class CropTest : public ::testing::Test, public TestSupport::MainWindowScratch
    {
    protected:
        std::optional<UiHarness> ui;
        GX::DialogCropAnimationClip dialog;
        std::string text;
        int cropped = 0;

        void SetUp() override
        {
            openWindow("norva_crop_dialog_");
            ui.emplace(900, 700);
            fs::create_directories(fs::path(assets) / "Clips");
        }

        void TearDown() override
        {
            ui.reset();
            GX::AnimationClip::unloadAll();
            closeWindow();
        }

        NorvaEditorTest::Draw draw()
        {
            return [this] { text = shownText([this] { dialog.update(); }); };
        }

        // A saved, loaded clip of two nodes with 150 position keys each (key i at time i, value (i, 0, 0)).
        GX::AnimationClip* source(const std::string& name)
        {
            GX::AnimationClip* clip = GX::AnimationClip::create(assets, name);
            clip->duration = 150.0f;
            clip->framesPerSecond = 24.5f;
            for (const char* nodeName : {"Hips", "Spine"})
            {
                auto* node = new GX::AnimationClipNode();
                node->name = nodeName;
                node->nameHash = GX::Hash::fnv1a(nodeName);
                node->clip = clip;
                for (int i = 0; i < 150; ++i)
                    node->positionKeys.push_back({double(i), glm::vec3(float(i), 0, 0)});
                clip->nodes.push_back(node);
            }
            clip->save(assets + name);
            delete clip;
            return GX::AnimationClip::load(assets, name);
        }

        void open(GX::AnimationClip* clip)
        {
            dialog.open(clip, [this] { ++cropped; });
            ui->frame(draw());
        }

        void clickOk()
        {
            const ImVec2 ok = findItem(*ui, "Crop animation clip", "OK", draw());
            ASSERT_GE(ok.x, 0.0f);
            ui->click(ok, draw());
        }

        GX::AnimationClip* readBack(const std::string& name)
        {
            GX::AnimationClip::unloadAll();
            return GX::AnimationClip::load(assets, name);
        }
    };
}

TEST_F(CropTest, TheDefaultsKeepTheFirst100KeysBesideTheSource)
{
    open(source("Clips/Walk.animation"));
    EXPECT_TRUE(dialog.visible);
    EXPECT_NE(text.find("Walk.animation"), std::string::npos);
    EXPECT_NE(text.find("150.000000"), std::string::npos) << "duration with six decimals";
    EXPECT_NE(text.find("24.500000"), std::string::npos) << "the rate with six decimals";
    clickOk();
    EXPECT_FALSE(dialog.visible);
    EXPECT_EQ(cropped, 1);
    GX::AnimationClip* clip = readBack("Clips/New animation.animation");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->duration, 100.0f);
    EXPECT_EQ(clip->framesPerSecond, 24.5f) << "the source's rate is kept";
    ASSERT_EQ(clip->nodes.size(), 2u);
    EXPECT_EQ(clip->nodes[1]->positionKeys.size(), 100u);
}

TEST_F(CropTest, RangesAndASecondCropUnderOneName)
{
    GX::AnimationClip* walk = source("Clips/Walk.animation");
    struct Case
    {
        int start, end;
        std::size_t keys;
        float duration;
    };
    for (const Case& c : {Case{10, 20, 10, 10.0f}, Case{30, 20, 0, -10.0f}})
    {
        open(walk);
        dialog.clipName = "Part";
        dialog.startFrame = c.start;
        dialog.endFrame = c.end;
        ASSERT_TRUE(dialog.crop());
        GX::AnimationClip* part = readBack("Clips/Part.animation");
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->duration, c.duration) << c.start;
        ASSERT_EQ(part->nodes[0]->positionKeys.size(), c.keys) << c.start;
        if (c.keys)
        {
            EXPECT_EQ(part->nodes[0]->positionKeys[0].time, 0.0);
            EXPECT_EQ(part->nodes[0]->positionKeys[0].value.x, 10.0f);
            EXPECT_EQ(part->nodes[0]->positionKeys[9].value.x, 19.0f);
        }
        walk = GX::AnimationClip::load(assets, "Clips/Walk.animation");
    }

    // The cropped clip is registered (opened elsewhere): a crop under its name refills that clip.
    GX::AnimationClip* part = GX::AnimationClip::load(assets, "Clips/Part.animation");
    ASSERT_NE(part, nullptr);
    open(walk);
    dialog.clipName = "Part";
    dialog.startFrame = 5;
    dialog.endFrame = 8;
    ASSERT_TRUE(dialog.crop());
    EXPECT_EQ(GX::AnimationClip::load(assets, "Clips/Part.animation"), part) << "still the one registered clip";
    EXPECT_EQ(part->duration, 3.0f);
    ASSERT_EQ(part->nodes[0]->positionKeys.size(), 3u);
    EXPECT_EQ(part->nodes[0]->positionKeys[0].value.x, 5.0f);
    EXPECT_EQ(part->nodes[0]->clip, part);
    GX::AnimationClip* saved = readBack("Clips/Part.animation");
    EXPECT_EQ(saved->duration, 3.0f) << "and saved";
}

TEST_F(CropTest, ANameThatIsTheSourceOrLeavesTheFolderIsRefused)
{
    GX::AnimationClip* walk = source("Clips/Walk.animation");
    for (const char* name : {"Walk", "../../Outside"})
    {
        open(walk);
        dialog.clipName = name;
        log.clear();
        EXPECT_FALSE(dialog.crop()) << name;
        EXPECT_FALSE(log.empty()) << name << ": logged";
    }
    GX::AnimationClip* again = readBack("Clips/Walk.animation");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->duration, 150.0f) << "the source unchanged";
    EXPECT_EQ(again->nodes[0]->positionKeys.size(), 150u);
    EXPECT_FALSE(fs::exists(fs::path(assets).parent_path().parent_path() / "Outside.animation"));
}

TEST_F(CropTest, ASourceThatGoesAwayClosesTheDialog)
{
    open(source("Clips/Walk.animation"));
    ASSERT_TRUE(dialog.visible);
    GX::AnimationClip::unloadAll();
    ui->frame(draw());
    EXPECT_FALSE(dialog.visible);
    EXPECT_FALSE(dialog.crop());
}

// ---- CSG stair builder

namespace
{
    class StairTest : public ::testing::Test, public TestSupport::MainWindowScratch
    {
    protected:
        std::optional<UiHarness> ui;
        GX::DialogCSGStairBuilder* stair = nullptr;

        void SetUp() override
        {
            openWindow("norva_stair_dialog_");
            ui.emplace(900, 700);
            stair = window->stairBuilder.get();
            *stair = GX::DialogCSGStairBuilder();
        }

        void TearDown() override
        {
            ui.reset();
            closeWindow();
        }

        NorvaEditorTest::Draw draw()
        {
            return [this] { stair->update(); };
        }

        // "Create Object" > "Stair", then the frame that runs the queued rebuild.
        GX::GameObject* open()
        {
            window->createObject(GX::MainWindow::ObjectEntry::Stair, false);
            ui->frame(draw());
            return stair->root();
        }

        std::vector<GX::Transform*> steps(GX::GameObject* root) const { return root->getTransform()->getChildren(); }

        // The step's world size (a cube of -1..1 scaled by its transform) and its lowest point above the root.
        glm::vec3 size(GX::Transform* t) const { return 2.0f * t->getLocalScale(); }
        float bottom(GX::Transform* t) const { return t->getLocalPosition().y - t->getLocalScale().y; }
    };
}

TEST_F(StairTest, TheInitialStairHas12StepsRisingFromMinusAQuarterTo5Point75)
{
    GX::GameObject* root = open();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "Stair");
    const auto all = steps(root);
    ASSERT_EQ(all.size(), 12u);
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ(all[i]->getGameObject()->getName(), "Step " + std::to_string(i));
        EXPECT_NE(all[i]->getGameObject()->getComponent<GX::CSGBrush>("CSGBrush"), nullptr);
        const glm::vec3 s = size(all[i]);
        EXPECT_NEAR(s.x, 4.0f, 1e-5f);
        EXPECT_NEAR(s.y, 0.5f, 1e-5f);
        EXPECT_NEAR(s.z, 0.6667f, 1e-4f);
        EXPECT_TRUE(window->hierarchyPanel->hooks.isStairBuilderObject(all[i]->getGameObject()));
    }
    EXPECT_NEAR(bottom(all.front()), -0.25f, 1e-5f);
    EXPECT_NEAR(all.back()->getLocalPosition().y + all.back()->getLocalScale().y, 5.75f, 1e-5f);

    // "Closed": the bottom step reaches back over the whole stair, the top one is a single run deep.
    stair->closed = true;
    stair->rebuild();
    const auto closed = steps(root);
    EXPECT_NEAR(size(closed.front()).z, 8.0f, 1e-4f);
    EXPECT_NEAR(size(closed.back()).z, 0.6667f, 1e-4f);
}

TEST_F(StairTest, TooFewStepsGiveTwoAndCancelLeavesNothing)
{
    GX::GameObject* root = open();
    ASSERT_NE(root, nullptr);
    const std::size_t records = GX::Undo::records.size();
    // Type 1 into "Steps count".
    ImGuiWindow* w = ImGui::FindWindowByName("Create Stair");
    ASSERT_NE(w, nullptr);
    const ImVec2 steps = findItem(*ui, "Create Stair", "Cancel", draw());
    ASSERT_GE(steps.x, 0.0f);
    stair->stepCount = 1;
    stair->rebuild();
    EXPECT_EQ(stair->stepCount, 1) << "the rule applies to edits in the dialog";
    // An edit through the field.
    ui->frame(draw());
    ImGuiWindow* dialog = ImGui::FindWindowByName("Create Stair");
    const ImVec2 field(dialog->Pos.x + dialog->Size.x * 0.5f + 20.0f,
                       dialog->Pos.y + dialog->TitleBarHeight() + ImGui::GetStyle().WindowPadding.y +
                           ImGui::GetFrameHeight() * 0.5f);
    ui->advanceTime(1.0f, draw());
    ui->doubleClick(field, draw());
    ui->holdCtrl(true);
    ui->keyDown(SDL_SCANCODE_A);
    ui->frame(draw());
    ui->keyUp(SDL_SCANCODE_A);
    ui->holdCtrl(false);
    ui->type("0", draw());
    ui->pressKey(SDL_SCANCODE_RETURN, draw());
    ui->frame(draw());
    EXPECT_EQ(stair->stepCount, 2);
    EXPECT_EQ(this->steps(root).size(), 2u);

    ui->click(steps, draw());
    ui->frame(draw());
    EXPECT_EQ(stair->root(), nullptr);
    for (GX::GameObject* o : GX::Engine::getSingleton()->getGameObjects())
        EXPECT_NE(o->getName(), "Stair");
    EXPECT_EQ(GX::Undo::records.size(), records) << "no undo record";
    EXPECT_FALSE(window->builders.stairVisible);
}

TEST_F(StairTest, CreateIsOneUndoStepAndADeletedRootClosesTheDialog)
{
    GX::GameObject* root = open();
    ASSERT_NE(root, nullptr);
    const std::string unique = root->getUniqueName();
    const ImVec2 create = findItem(*ui, "Create Stair", "Create", draw());
    ASSERT_GE(create.x, 0.0f);
    GX::Undo::clearUndo();
    ui->click(create, draw());
    ui->frame(draw());
    ASSERT_EQ(GX::Undo::records.size(), 1u);
    EXPECT_EQ(GX::Undo::records[0]->name, "Create CSG stair");
    EXPECT_FALSE(window->builders.stairVisible);
    EXPECT_FALSE(window->hierarchyPanel->hooks.isStairBuilderObject(root));
    window->onUndo();
    EXPECT_EQ(GX::Engine::getSingleton()->getGameObjectByUniqueName(unique), nullptr) << "undo removes the stair";
    window->onRedo();
    GX::GameObject* back = GX::Engine::getSingleton()->getGameObjectByUniqueName(unique);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getTransform()->getChildren().size(), 12u);

    // A new stair deleted by other means while the dialog is open: the dialog closes, nothing is used.
    GX::GameObject* second = open();
    ASSERT_NE(second, nullptr);
    delete second;
    GX::Engine::getSingleton()->gameObjectsDirty = true;
    ui->frame(draw());
    EXPECT_FALSE(window->builders.stairVisible);
    EXPECT_EQ(stair->root(), nullptr);
}

// ---- Ragdoll builder

namespace
{
    class RagdollTest : public ::testing::Test, public TestSupport::MainWindowScratch
    {
    protected:
        GX::DialogRagdollBuilder* ragdoll = nullptr;
        std::map<std::string, GX::GameObject*> parts;

        void SetUp() override
        {
            openWindow("norva_ragdoll_dialog_");
            ragdoll = window->ragdollBuilder.get();
            ragdoll->open();
            // A character in T-stand, 1.8 units tall, facing +z: name, parent, world position.
            const struct
            {
                const char* name;
                const char* parent;
                glm::vec3 at;
            } skeleton[] = {
                {"Hips", "", {0, 1.0f, 0}},          {"Spine", "Hips", {0, 1.3f, 0}},
                {"Neck", "Spine", {0, 1.55f, 0}},     {"Head", "Neck", {0, 1.65f, 0}},
                {"LeftUpLeg", "Hips", {0.1f, 0.95f, 0}}, {"LeftLeg", "LeftUpLeg", {0.1f, 0.5f, 0}},
                {"LeftFoot", "LeftLeg", {0.1f, 0.05f, 0}}, {"RightUpLeg", "Hips", {-0.1f, 0.95f, 0}},
                {"RightLeg", "RightUpLeg", {-0.1f, 0.5f, 0}}, {"RightFoot", "RightLeg", {-0.1f, 0.05f, 0}},
                {"LeftArm", "Spine", {0.2f, 1.45f, 0}},  {"LeftForeArm", "LeftArm", {0.5f, 1.45f, 0}},
                {"LeftHand", "LeftForeArm", {0.78f, 1.45f, 0}}, {"RightArm", "Spine", {-0.2f, 1.45f, 0}},
                {"RightForeArm", "RightArm", {-0.5f, 1.45f, 0}}, {"RightHand", "RightForeArm", {-0.78f, 1.45f, 0}},
            };
            GX::Engine& engine = *GX::Engine::getSingleton();
            for (const auto& part : skeleton)
            {
                GX::GameObject* o = engine.createGameObject();
                o->setName(part.name);
                if (*part.parent)
                    o->getTransform()->setParent(parts[part.parent]->getTransform());
                o->getTransform()->setPosition(part.at);
                parts[part.name] = o;
            }
        }

        void TearDown() override { closeWindow(); }

        void fillSlots()
        {
            using D = GX::DialogRagdollBuilder;
            const std::pair<D::Slot, const char*> slots[] = {
                {D::PelvisSlot, "Hips"},        {D::LeftHipSlot, "LeftUpLeg"},   {D::LeftKneeSlot, "LeftLeg"},
                {D::RightHipSlot, "RightUpLeg"}, {D::RightKneeSlot, "RightLeg"}, {D::LeftArmSlot, "LeftArm"},
                {D::LeftElbowSlot, "LeftForeArm"}, {D::RightArmSlot, "RightArm"}, {D::RightElbowSlot, "RightForeArm"},
                {D::MiddleSpineSlot, "Spine"},  {D::HeadSlot, "Head"},
            };
            for (const auto& [slot, name] : slots)
                ragdoll->setSlot(slot, parts[name]);
        }

        float mass(const char* name) const
        {
            auto* body = dynamic_cast<GX::RigidBody*>(parts.at(name)->getComponent("Rigidbody"));
            return body ? body->getMass() : -1.0f;
        }

        int count(const char* name, const char* type) const
        {
            int n = 0;
            for (GX::Component* c : parts.at(name)->getComponents())
                n += c->getComponentType() == type;
            return n;
        }
    };
}

TEST_F(RagdollTest, SlotMessages)
{
    fillSlots();
    EXPECT_EQ(ragdoll->validateSlots(), "");
    ragdoll->setSlot(GX::DialogRagdollBuilder::LeftHipSlot, nullptr);
    EXPECT_EQ(ragdoll->validateSlots(), "Left Hips has not been assigned yet.\n");
    ragdoll->setSlot(GX::DialogRagdollBuilder::LeftHipSlot, parts["Hips"]);
    EXPECT_EQ(ragdoll->validateSlots(), "Left Hips and Pelvis\nmay not be assigned to the same bone.");

    // A slot whose object is deleted reads as empty.
    fillSlots();
    GX::GameObject* head = parts["Head"];
    delete head;
    parts.erase("Head");
    GX::Engine::getSingleton()->gameObjectsDirty = true;
    EXPECT_EQ(ragdoll->slot(GX::DialogRagdollBuilder::HeadSlot), nullptr);
    EXPECT_EQ(ragdoll->validateSlots(), "Head has not been assigned yet.\n");
}

TEST_F(RagdollTest, CreateSharesTheMassAndJoinsTheBonesOnce)
{
    fillSlots();
    ragdoll->detectBodyAxes();
    EXPECT_EQ(ragdoll->up, glm::vec3(0, 1, 0));
    for (int run = 0; run < 2; ++run)
        ragdoll->build();

    EXPECT_FLOAT_EQ(mass("Hips"), 10.9375f);
    EXPECT_FLOAT_EQ(mass("Spine"), 10.9375f);
    EXPECT_FLOAT_EQ(mass("LeftUpLeg"), 6.5625f);
    EXPECT_FLOAT_EQ(mass("RightLeg"), 6.5625f);
    EXPECT_FLOAT_EQ(mass("LeftArm"), 4.375f);
    EXPECT_FLOAT_EQ(mass("RightForeArm"), 4.375f);
    EXPECT_FLOAT_EQ(mass("Head"), 4.375f);
    float sum = 0.0f;
    for (const char* name : {"Hips", "Spine", "Head", "LeftUpLeg", "LeftLeg", "RightUpLeg", "RightLeg", "LeftArm",
                             "LeftForeArm", "RightArm", "RightForeArm"})
        sum += mass(name);
    EXPECT_NEAR(sum, 70.0f, 1e-4f);

    // One set of components after two runs.
    EXPECT_EQ(count("Hips", "Rigidbody"), 1);
    EXPECT_EQ(count("Hips", "BoxCollider"), 1);
    EXPECT_EQ(count("Spine", "BoxCollider"), 1);
    EXPECT_EQ(count("LeftUpLeg", "CapsuleCollider"), 1);
    EXPECT_EQ(count("LeftForeArm", "CapsuleCollider"), 1);
    EXPECT_EQ(count("Head", "SphereCollider"), 1);
    EXPECT_EQ(count("LeftLeg", "FreeJoint"), 1);
    EXPECT_EQ(count("LeftUpLeg", "ConeTwistJoint"), 1);
    EXPECT_EQ(count("Hips", "ConeTwistJoint"), 0) << "the pelvis has no parent bone";

    // A knee's free joint opens only about z from -110 degrees to 0.
    auto* knee = dynamic_cast<GX::FreeJoint*>(parts["LeftLeg"]->getComponent("FreeJoint"));
    ASSERT_NE(knee, nullptr);
    EXPECT_FLOAT_EQ(knee->getLimitMin().x, -1e-8f);
    EXPECT_FLOAT_EQ(knee->getLimitMin().y, -1e-8f);
    EXPECT_NEAR(knee->getLimitMin().z, -110.0f * 3.14159265f / 180.0f, 1e-5f);
    EXPECT_EQ(knee->getLimitMax(), glm::vec3(1e-8f));
    EXPECT_FALSE(knee->getLinkedBodiesCollision());
    EXPECT_EQ(knee->getConnectedObjectName(), parts["LeftUpLeg"]->getUniqueName());

    // The elbow's capsule reaches its hand (0.28 below it along x), its radius 0.105 of that.
    auto* elbow = dynamic_cast<GX::CapsuleCollider*>(parts["LeftForeArm"]->getComponent("CapsuleCollider"));
    ASSERT_NE(elbow, nullptr);
    EXPECT_NEAR(elbow->getRadius(), 0.28f * 0.105f, 1e-4f);
    EXPECT_NEAR(elbow->getHeight(), 0.28f - 2.0f * 0.28f * 0.105f, 1e-4f);
    // The head's sphere: a quarter of the arms' distance, centred towards the pelvis.
    auto* sphere = dynamic_cast<GX::SphereCollider*>(parts["Head"]->getComponent("SphereCollider"));
    ASSERT_NE(sphere, nullptr);
    EXPECT_NEAR(sphere->getRadius(), 0.1f, 1e-5f);
}

TEST_F(RagdollTest, TheWindowShowsTheSlotsAndOffersCreateOnlyWhenComplete)
{
    UiHarness ui(900, 700);
    std::string text;
    const auto draw = [&] { text = shownText([&] { ragdoll->update(); }); };
    ui.frame(draw);
    ui.frame(draw);
    ImGuiWindow* w = ImGui::FindWindowByName("Create Ragdoll");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Size.x, 300.0f);
    EXPECT_EQ(w->Size.y, 370.0f);
    for (const char* label : GX::DialogRagdollBuilder::slotLabels)
        EXPECT_NE(text.find(label), std::string::npos) << label;
    EXPECT_NE(text.find("None"), std::string::npos);
    EXPECT_NE(text.find("Pelvis has not been assigned yet."), std::string::npos);
    EXPECT_EQ(text.find("Create"), text.find("Create Ragdoll")) << "no \"Create\" button with an empty slot";
    fillSlots();
    ui.frame(draw);
    EXPECT_NE(text.find("Make sure the blue axis faces"), std::string::npos);
    EXPECT_NE(text.find("LeftForeArm"), std::string::npos) << "a filled slot shows its object's name";
    const ImVec2 create = findItem(ui, "Create Ragdoll", "Create", draw);
    ASSERT_GE(create.x, 0.0f);
    ui.click(create, draw);
    EXPECT_FALSE(ragdoll->visible);
    EXPECT_FLOAT_EQ(mass("Hips"), 10.9375f);
}
