// The UI editor: zoom limits, snapped moves, resizes about the anchor, a
// parent moved with its child, empty clicks, the runtime notice and the end
// of a resize at any release.

#include "SceneViewSupport.h"

#include <imgui_internal.h>

#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "UI/Canvas.h"
#include "UI/Image.h"
#include "Windows/UIEditorWindow.h"

using namespace sceneview;

// Two kinds of test share this file. The UIEditorMath cases call the editor's static move and
// resize functions with plain vectors and need no window. The UIEditorWindowTest cases run the
// whole editor: they queue mouse and key input on ui, then run a frame whose callback places the
// panel and calls update(), and input takes effect in that frame. Scene state comes from image(),
// which puts elements under one shared canvas, and results are read from the editor's fields, the
// transforms and the undo stack.
TEST(UIEditorMath, SnappedMoveGoesToTheNearestStepOfTheAccumulatedPosition)
{
    // 14 is 1.4 steps of 10, so the result lands on 10.
    glm::vec3 accumulator(0.0f);
    // A 14-pixel drag at zoom 1 with step 10.
    EXPECT_EQ(GX::UIEditorWindow::movedPosition(accumulator, glm::vec3(0), glm::vec2(14, 0), 10.0f), glm::vec3(10, 0, 0));
    // The accumulator keeps the raw 14, not the snapped 10. Were the remainder dropped, a slow
    // drag of small deltas would never reach the next step.
    EXPECT_EQ(accumulator, glm::vec3(14, 0, 0));
    glm::vec3 free(0.0f);
    // A step of 0 turns snapping off: the start (2, 3, 4) plus 14 on x gives 16, and y and z pass
    // through.
    EXPECT_EQ(GX::UIEditorWindow::movedPosition(free, glm::vec3(2, 3, 4), glm::vec2(14, 0), 0.0f), glm::vec3(16, 3, 4));
}

TEST(UIEditorMath, ResizeModesMoveAboutTheAnchor)
{
    struct Case
    {
        int mode;
        glm::vec2 delta;
        glm::vec3 position;
        glm::vec2 size;
    };
    const glm::vec2 anchor(0.5f, 0.5f);
    // At anchor 0.5 the position takes half of the size change, which holds the opposite edge
    // still. Mode 7 widens 100 to 110 and shifts x to -5, so the right edge stays at -5 + 55 = 50.
    // In mode 1 the positive delta shrinks the box to 90x40, and its far corner stays at 5 + 45 =
    // 50 and 5 + 20 = 25.
    for (const Case& c : {Case{7, {-10, 0}, {-5, 0, 0}, {110, 50}}, Case{8, {10, 0}, {5, 0, 0}, {110, 50}},
                          Case{5, {0, -10}, {0, -5, 0}, {100, 60}}, Case{4, {10, 10}, {5, 5, 0}, {110, 60}},
                          Case{1, {10, 10}, {5, 5, 0}, {90, 40}}})
    {
        // Position and size are both input and output of resizeBy, so every case starts from fresh
        // values.
        glm::vec3 position(0.0f);
        glm::vec2 size(100, 50);
        GX::UIEditorWindow::resizeBy(c.mode, c.delta, anchor, position, size);
        EXPECT_EQ(position, c.position) << "mode " << c.mode;
        EXPECT_EQ(size, c.size) << "mode " << c.mode;
    }
}

class UIEditorWindowTest : public SceneViewTest
{
protected:
    GX::UIEditorWindow editor;
    // Created by the first image() call and reused by later ones in the same test.
    GX::GameObject* canvasObject = nullptr;

    void SetUp() override
    {
        SceneViewTest::SetUp();
        engine.isRuntime = false;
    }

    // The callback captures the fixture, so it must not outlive the test. It has to run inside an
    // ImGui frame, which ui->frame provides.
    std::function<void()> drawEditor()
    {
        return [this] {
            // The main loop's cursor state in window pixels, as SDL reports it.
            const ImVec2 mouse = ImGui::GetIO().MousePos;
            GX::InputManager::cursorRelativePosition = {int(mouse.x), int(mouse.y)};
            // These settings apply to the next window begun, so they must come right before
            // update(). A panel at the origin makes panel and window coordinates agree.
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1920, 1080));
            editor.update();
        };
    }

    GX::Image* image(glm::vec3 position, GX::Transform* parent = nullptr)
    {
        if (!canvasObject)
        {
            canvasObject = engine.createGameObject();
            canvasObject->addComponent(new GX::Canvas());
        }
        GX::GameObject* object = engine.createGameObject();
        // The parent is set before the position, so the position passed in is the one the element
        // ends up with.
        object->getTransform()->setParent(parent ? parent : canvasObject->getTransform());
        object->getTransform()->setPosition(position);
        auto* element = new GX::Image();
        object->addComponent(element);
        element->setSize(glm::vec2(100, 50));
        return element;
    }
};

TEST_F(UIEditorWindowTest, ZoomStopsAtItsLimits)
{
    // The wheel acts on the panel under the cursor, so the cursor is placed and one frame drawn
    // before the first notch.
    ui->moveMouse(ImVec2(960, 540));
    ui->frame(drawEditor());
    for (int i = 0; i < 30; ++i)
    {
        ui->wheel(0, 1);
        ui->frame(drawEditor());
    }
    EXPECT_FLOAT_EQ(editor.zoom, 2.0f);
    // Starting at the upper limit, this loop has to cross the whole range from 2 down to 0.125.
    for (int i = 0; i < 30; ++i)
    {
        ui->wheel(0, -1);
        ui->frame(drawEditor());
    }
    EXPECT_FLOAT_EQ(editor.zoom, 0.125f);
}

TEST_F(UIEditorWindowTest, RuntimeModeShowsOnlyTheNotice)
{
    engine.isRuntime = true;
    ui->frame(drawEditor());
    // Draw lists hold vertices, not strings, so the notice is recognised by its text colour.
    bool notice = false;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (std::string(window->Name) == "UI Editor")
            for (const ImDrawVert& vertex : window->DrawList->VtxBuffer)
                notice = notice || vertex.col == IM_COL32(204, 204, 204, 255);
    EXPECT_TRUE(notice) << "\"UI Editor is not available in runtime mode\"";
    engine.isRuntime = false;
}

TEST_F(UIEditorWindowTest, AResizeEndsAtAReleaseOutsideThePanel)
{
    // The mode is set directly, which spares the test from having to hit a resize handle.
    editor.resizeMode = 7;
    ui->moveMouse(ImVec2(10, 10));
    ui->pressButton(0);
    // The panel is 400x300 here instead of the fixture's 1920x1080, so that (1000, 900) lies
    // outside it.
    ui->frame([this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        editor.update();
    });
    ui->moveMouse(ImVec2(1000, 900));
    ui->releaseButton(0);
    ui->frame([this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        editor.update();
    });
    EXPECT_EQ(editor.resizeMode, 0);
    EXPECT_FALSE(editor.dragging);
}

TEST_F(UIEditorWindowTest, ParentAndChildMovedTogetherMoveTheChildOnce)
{
    makeView();
    GX::Image* parent = image(glm::vec3(100, 100, 0));
    GX::Image* child = image(glm::vec3(120, 110, 0), parent->getTransform());
    // At zoom 1, 40 pixels of drag are 40 units of movement.
    editor.zoom = 1.0f;
    ui->frame(drawEditor());
    editor.selectElement(parent, false, false);
    // The true second argument adds the child to the selection; without it the child would replace
    // the parent.
    editor.selectElement(child, true, false);
    const GX::UIRect r = parent->getRect();
    const ImVec2 from((r.left + r.right) * 0.5f - 20, (r.top + r.bottom) * 0.5f);
    ui->drag(from, ImVec2(from.x + 40, from.y), 4, drawEditor());
    EXPECT_NEAR(parent->getTransform()->getPosition().x, 140.0f, 1e-3f);
    // Moving the child for itself and again through its parent would give 120 + 40 + 40 = 200.
    EXPECT_NEAR(child->getTransform()->getPosition().x, 160.0f, 1e-3f) << "moved once, with its parent";
    // A single undo has to bring back both elements, so the drag is one step.
    ASSERT_TRUE(GX::Undo::undo());
    EXPECT_NEAR(parent->getTransform()->getPosition().x, 100.0f, 1e-3f);
    EXPECT_NEAR(child->getTransform()->getPosition().x, 120.0f, 1e-3f);
}

TEST_F(UIEditorWindowTest, EmptyClickClearsEverySelectionCtrlClickKeepsIt)
{
    GX::SceneWindow& v = makeView();
    int inspectorCleared = 0, hierarchyCleared = 0;
    GX::SceneWindowServices::showObjectInspector = [&](const std::vector<GX::GameObject*>& o) {
        // The bool adds 1 for an empty list and 0 otherwise, so showing a selected object does not
        // count.
        inspectorCleared += o.empty();
    };
    GX::SceneWindowServices::clearHierarchySelection = [&] { ++hierarchyCleared; };
    GX::Image* element = image(glm::vec3(100, 100, 0));
    ui->frame(drawEditor());
    // The true third argument passes the selection on to the scene view's gizmo, as the next check
    // confirms.
    editor.selectElement(element, false, true);
    ASSERT_EQ(v.gizmo->selection.size(), 1u);
    // The Ctrl click comes first because the plain click needs a selection left to clear.
    ui->holdCtrl(true);
    ui->click(ImVec2(1900, 1000), drawEditor());
    EXPECT_EQ(editor.selection.size(), 1u);
    ui->holdCtrl(false);
    ui->click(ImVec2(1900, 1000), drawEditor());
    EXPECT_TRUE(editor.selection.empty());
    EXPECT_TRUE(v.gizmo->selection.empty());
    EXPECT_GE(inspectorCleared, 1);
    EXPECT_GE(hierarchyCleared, 1);
}
