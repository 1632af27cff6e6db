// The prefab draft inspector's rows, driven through the interface harness:
// every row kind writes its record and reports the frame it did, lists keep
// their length and stop at 512 rows, references pick draft objects, asset
// rows take drops of tree rows, the mesh renderer's slots, model picker and
// lightmap size, the component sections and the whole set of 35 records.

#include <gtest/gtest.h>

#include <SDL2/SDL_scancode.h>
#include <imgui_internal.h>

#include <filesystem>
#include <functional>
#include <map>
#include <unistd.h>

#include <glm/gtc/quaternion.hpp>

#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "EditorUiHarness.h"
#include "Prefabs/PrefabDraft.h"
#include "Prefabs/PrefabFields.h"
#include "ScratchProject.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"

namespace
{
    namespace PF = GX::PrefabFields;
    using NorvaEditorTest::Rect;
    using NorvaEditorTest::UiHarness;

    // Draws rows in the harness window every frame, noting the frames in which they reported a change, the
    // text Dear ImGui rendered and each row's rectangle by label (in drawing order).
    class RowsTest : public ::testing::Test
    {
    protected:
        UiHarness ui{900, 9000};  // tall enough for every section open at once
        // The rows under test, swapped freely between frames. The result is one flag for all rows
        // together, so a frame is noted once however many rows changed in it.
        std::function<bool()> rows;
        // Frame numbers from the harness, at most one entry per frame. Tests compare its size
        // before and after a gesture.
        std::vector<int> changedFrames;
        std::string text;
        std::map<std::string, std::vector<Rect>> rects;
        // Every reported row of the last frame in drawing order.
        std::vector<std::pair<std::string, Rect>> drawnRows;

        // The hook captures this fixture, so it must not stay set once the fixture is gone.
        void TearDown() override { PF::afterRow = nullptr; }

        // The returned callback reads `rows` when it runs, not when it is made, so a test may
        // assign new rows between any two frames.
        NorvaEditorTest::Draw draw()
        {
            return [this] {
                ui.window([this] {
                    // Cleared on every frame, so a label missing here was not drawn in the last
                    // frame. Tests rely on that to show that a row is absent.
                    rects.clear();
                    drawnRows.clear();
                    // The item rectangle belongs to the item submitted last, so it has to be read
                    // right here, before the next row replaces it. Rows that share a label are
                    // appended in drawing order, which gives the index used by row().
                    PF::afterRow = [this](const char* label) {
                        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
                        rects[label].push_back(Rect{min.x, min.y, max.x, max.y});
                        drawnRows.emplace_back(label, Rect{min.x, min.y, max.x, max.y});
                    };
                    ImGui::LogToBuffer(0);  // no tree node opened for the log
                    // An unset `rows` draws an empty window instead of throwing from an empty
                    // std::function.
                    const bool changed = rows && rows();
                    // Copied before LogFinish, which empties Dear ImGui's log buffer.
                    text = GImGui->LogBuffer.c_str();
                    ImGui::LogFinish();
                    PF::afterRow = nullptr;
                    if (changed)
                        changedFrames.push_back(ui.frameCount());
                });
            };
        }

        void frame() { ui.frame(draw()); }

        // The rectangle of the label's row (the n-th of that label) in the last frame.
        Rect row(const std::string& label, std::size_t n = 0) const
        {
            // A label that was not drawn, or an index past its last row, gives a default Rect.
            // Callers test valid() before they use the coordinates.
            auto found = rects.find(label);
            return found != rects.end() && n < found->second.size() ? found->second[n] : Rect();
        }

        void click(const std::string& label, std::size_t n = 0)
        {
            // The position comes from the last drawn frame, so after changing `rows` or the data a
            // test draws a frame before it clicks.
            const Rect r = row(label, n);
            ASSERT_TRUE(r.valid()) << label;
            // A full second passes first, longer than Dear ImGui's default double-click time, so
            // that this press does not pair up with the click before it.
            ui.advanceTime(1.0f, draw());
            // Six pixels in from the left edge hits the box of a checkbox, the arrow of a tree
            // node and the face of a button, whatever the label's length.
            ui.click(ImVec2(r.minX + 6.0f, r.center().y), draw());
        }

        // Double-clicks the row at the fraction of its width, selects its text, types and presses Enter.
        void typeInto(const std::string& label, const std::string& typed, float across = 0.05f, std::size_t n = 0)
        {
            // `across` chooses the component of a row with several fields: the default of 0.05
            // lands in the first one, so a vector row has only its x edited.
            const Rect r = row(label, n);
            ASSERT_TRUE(r.valid()) << label;
            ui.advanceTime(1.0f, draw());
            ui.doubleClick(ImVec2(r.minX + r.width() * across, r.center().y), draw());
            // Ctrl+A makes the typed text replace the old value. Ctrl is let go in a frame of its
            // own before typing, because Dear ImGui's text boxes ignore characters while Ctrl is
            // held.
            ui.holdCtrl(true);
            ui.keyDown(SDL_SCANCODE_A);
            frame();
            ui.keyUp(SDL_SCANCODE_A);
            ui.holdCtrl(false);
            frame();
            ui.type(typed, draw());
            ui.pressKey(SDL_SCANCODE_RETURN, draw());
            // One more frame after Enter, so that `text` and the rectangles show the row with its
            // stored value.
            frame();
        }

        // Frames after the gesture report nothing more.
        void expectQuietAfter(const std::string& what)
        {
            // Three frames without input follow. A row that kept reporting a finished edit would
            // make the count grow.
            const std::size_t before = changedFrames.size();
            ui.frames(3, draw());
            EXPECT_EQ(changedFrames.size(), before) << what << ": a row reports only the frames that changed it";
        }
    };
}

// ---- Row kinds

TEST_F(RowsTest, EachRowKindWritesItsRecordInTheFrameItChanged)
{
    bool flag = false;
    int32_t count = 7;
    uint32_t total = 9;
    float speed = 1.5f;
    std::string title = "old";
    GX::SVector2 v2(1, 2);
    GX::SVector3 v3(1, 2, 3);
    GX::SVector4 v4(1, 2, 3, 4);
    GX::SColor colour(1, 1, 1, 1);
    rows = [&] {
        // The results are joined with |= and not ||, which would skip the calls after the first
        // change and leave those rows undrawn in that frame.
        bool c = PF::boolField("Flag", flag);
        c |= PF::intField("Count", count);
        c |= PF::uintField("Total", total);
        c |= PF::floatField("Speed", speed);
        c |= PF::field("Title", title);
        c |= PF::vector2Field("V2", v2);
        c |= PF::vector3Field("V3", v3);
        c |= PF::vector4Field("V4", v4);
        c |= PF::colorField("Colour", colour);
        return c;
    };
    frame();
    frame();
    EXPECT_TRUE(changedFrames.empty()) << "drawing alone changes nothing";

    click("Flag");
    EXPECT_TRUE(flag);
    // A checkbox changes in a single frame, so the count is exact here; the typed rows below may
    // report over several frames and are only checked for growth.
    ASSERT_EQ(changedFrames.size(), 1u);
    expectQuietAfter("Flag");

    // The values probe the edges of each kind: 4000000000 is above the int32 limit of 2147483647,
    // "Grüße" holds letters of two bytes in UTF-8, and 51 on the colour's 0..255 scale is stored
    // as 51 / 255 = 0.2.
    const std::vector<std::pair<std::string, std::string>> typed = {
        {"Count", "-42"}, {"Total", "4000000000"}, {"Speed", "2.25"}, {"Title", "Grüße"},
        {"V2", "7"},      {"V3", "8"},             {"V4", "9"},       {"Colour", "51"},
    };
    for (const auto& [label, value] : typed)
    {
        const std::size_t before = changedFrames.size();
        typeInto(label, value);
        EXPECT_GT(changedFrames.size(), before) << label;
        expectQuietAfter(label);
    }
    EXPECT_EQ(count, -42);
    EXPECT_EQ(total, 4000000000u);
    EXPECT_FLOAT_EQ(speed, 2.25f);
    EXPECT_EQ(title, "Grüße");
    EXPECT_EQ(v2.x, 7.0f);
    // The components that were not typed into must keep their starting values.
    EXPECT_EQ(v2.y, 2.0f);
    EXPECT_EQ(v3.x, 8.0f);
    EXPECT_EQ(v3.z, 3.0f);
    EXPECT_EQ(v4.x, 9.0f);
    EXPECT_EQ(v4.w, 4.0f);
    EXPECT_NEAR(colour.r, 51.0f / 255.0f, 1e-6f);
    EXPECT_EQ(colour.g, 1.0f);
}

TEST_F(RowsTest, UnsignedRowsHaveNoStepButtons)
{
    // The signed row comes first to prove that a step button does show up as '+' in the logged
    // text; without it the second check could pass for the wrong reason.
    int32_t signedValue = 3;
    uint32_t unsignedValue = 3;
    rows = [&] { return PF::intField("Signed", signedValue); };
    frame();
    EXPECT_NE(text.find('+'), std::string::npos) << text;
    rows = [&] { return PF::uintField("Emission count", unsignedValue); };
    frame();
    EXPECT_EQ(text.find('+'), std::string::npos) << text;
}

TEST_F(RowsTest, RotationShowsGlmsAnglesAndStoresTheDraggedOnes)
{
    GX::SQuaternion rotation(0, 0, 0, 1);
    float fieldsWidth = 0.0f;
    rows = [&] {
        // The item width depends on the current window, so it is taken while the row is drawn. It
        // spans the three fields without the label, whereas the row's rectangle includes the
        // label: with fields 300 wide in a row of 400, the yaw's middle is at 150 / 400 = 0.375 of
        // the row.
        fieldsWidth = ImGui::CalcItemWidth();
        return PF::rotationField(rotation);
    };
    frame();
    // The middle of the three fields is the yaw.
    typeInto("Rotation", "120", (fieldsWidth * 0.5f) / row("Rotation").width());
    // 120 degrees about y gives a quaternion with y = sin 60° = 0.866 and w = cos 60° = 0.5, x and
    // z being zero.
    const glm::quat built(glm::vec3(0.0f, 120.0f * 0.017453292f, 0.0f));
    const glm::quat stored = rotation.getValue();
    EXPECT_NEAR(stored.x, built.x, 1e-6f);
    EXPECT_NEAR(stored.y, built.y, 1e-6f);
    EXPECT_NEAR(stored.z, built.z, 1e-6f);
    EXPECT_NEAR(stored.w, built.w, 1e-6f);
    // Once the field is left the row shows glm's own decomposition: yaw within -90..90, pitch and roll half round.
    frame();
    // glm takes the yaw from an arcsine, which cannot pass 90 degrees. For the stored rotation
    // that is asin(2 · 0.5 · 0.866) = 60, and the pitch and roll of 180 make up the difference to
    // 120.
    const glm::vec3 shown = glm::eulerAngles(stored) * 57.29578f;
    EXPECT_LE(std::fabs(shown.y), 90.0f);
    // The absolute value is compared because 180 and -180 are the same angle and the arctangent
    // may give either, depending on the sign of a zero.
    EXPECT_NEAR(std::fabs(shown.x), 180.0f, 1e-2f);
    EXPECT_NE(text.find("{ 180.000 } { 60.000 } { 180.000 }"), std::string::npos) << text;
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::fabs(glm::dot(glm::quat(glm::radians(glm::vec3(180.0f, 60.0f, 180.0f))), stored)), 1.0f, 1e-5f)
        << "the same rotation";
}

// ---- Lists

TEST_F(RowsTest, ListsShowUpTo512RowsAndNeverChangeTheirLength)
{
    struct Case
    {
        std::size_t size;
        std::size_t rowsShown;
        bool large;
    };
    // 512 is the last size with a row per element and 513 the first without any; the empty list
    // still has its node.
    for (const Case& c : {Case{512, 512, false}, Case{513, 0, true}, Case{0, 0, false}})
    {
        std::vector<float> values(c.size, 0.5f);
        bool open = true;
        rows = [&] {
            // Applies to the next tree node, the one the list row draws, and forces its state on
            // each frame, so no click is needed to open or close it.
            ImGui::SetNextItemOpen(open);
            return PF::floatArrayField("Times", values);
        };
        frame();
        EXPECT_NE(text.find("Times (" + std::to_string(c.size) + ")"), std::string::npos) << c.size;
        // The node and its elements report under the same label: 512 values give 513 rectangles,
        // while 513 values give just the node's one.
        EXPECT_EQ(rects["Times"].size(), c.rowsShown + 1) << "the node and one row per element";
        EXPECT_EQ(text.find("Large data array preserved (513 entries)") != std::string::npos, c.large) << c.size;
        EXPECT_EQ(text.find("Array structure is preserved.") != std::string::npos, !c.large) << c.size;
        EXPECT_EQ(values.size(), c.size);

        open = false;
        frame();
        EXPECT_EQ(rects["Times"].size(), 1u) << "a closed node draws no rows";
    }
    EXPECT_TRUE(changedFrames.empty());
}

TEST_F(RowsTest, MaterialNodesAndUniformSlots)
{
    GX::SMaterial material;
    material.shader = "Shaders/Water.shader";
    material.uniforms.resize(600);
    rows = [&] { return PF::recordFields(material); };
    frame();
    EXPECT_EQ(text.find("Shader name"), std::string::npos) << "a closed \"Material\" draws nothing";

    bool open = true;
    rows = [&] {
        // This node has the same label at the same ID level as the one recordFields draws, so both
        // share one stored open state. Forcing this one open opens the record's node too.
        ImGui::SetNextItemOpen(open);
        if (!ImGui::TreeNode("Material"))
            return false;
        // Popped before the record is drawn; inside this node the record's own "Material" would
        // get a different ID and stay closed.
        ImGui::TreePop();
        return PF::recordFields(material);
    };
    frame();
    EXPECT_NE(text.find("Shader name"), std::string::npos);
    EXPECT_NE(text.find("Uniforms (600)"), std::string::npos);
    click("Uniforms");
    EXPECT_NE(text.find("Large data array preserved (600 entries)"), std::string::npos) << text;
    EXPECT_EQ(material.uniforms.size(), 600u);

    // A float uniform shows every slot; its "Int val" is an edit all the same.
    GX::SUniform uniform;
    uniform.type = 1;
    rows = [&] {
        // TreePop may follow without a test only because the node is forced open here. The probe
        // also uses up the open request, so it does not reach a node of the record.
        ImGui::SetNextItemOpen(true);
        ImGui::TreeNode("probe");
        ImGui::TreePop();
        return PF::recordFields(uniform);
    };
    frame();
    for (const char* label : {"Name", "Uniform type", "Int val", "Float val", "Bool val", "Vec2 val", "Vec3 val",
                              "Vec4 val", "Color val", "Sampler2 dval", "Sampler cube val"})
        EXPECT_NE(text.find(label), std::string::npos) << label;
    typeInto("Int val", "17");
    EXPECT_EQ(uniform.intValue, 17);
    EXPECT_FALSE(changedFrames.empty());
}

// ---- References

TEST_F(RowsTest, ReferencesPickDraftObjectsByUniqueName)
{
    std::vector<GX::SGameObject> objects(2);
    objects[0].name = "Wheel";
    objects[0].uniqueName = "u-wheel";
    objects[1].name = "Axle";
    objects[1].uniqueName = "u-axle";
    std::string value;
    rows = [&] {
        // Set just around the row, since it points at a local vector of this test. Whether it is
        // null decides if the same call draws a combo or a text box.
        PF::currentObjects = &objects;
        const bool c = PF::field("Root object guid", value);
        PF::currentObjects = nullptr;
        return c;
    };
    frame();
    EXPECT_NE(text.find("None"), std::string::npos);
    EXPECT_NE(text.find("Root object "), std::string::npos);
    EXPECT_EQ(text.find("guid"), std::string::npos) << "the combo's label stops before \"guid\"";

    // The text has three cases: empty shows "None", a unique name that no object has shows
    // "Missing object", and a match shows the object's name rather than its unique name.
    value = "u-gone";
    frame();
    EXPECT_NE(text.find("Missing object"), std::string::npos);
    value = "u-axle";
    frame();
    EXPECT_NE(text.find("Axle"), std::string::npos);
    EXPECT_EQ(text.find("Wheel"), std::string::npos);

    // Open the combo and choose "None", its first entry.
    const Rect combo = row("Root object guid");
    // The hook reports the row under its full label, although the combo itself is drawn with the
    // shortened one.
    ui.click(ImVec2(combo.minX + 20.0f, combo.center().y), draw());
    // The list opens directly below the combo, so its first entry starts one window padding under
    // the combo's lower edge; six pixels more land inside it.
    ui.click(ImVec2(combo.minX + 20.0f, combo.maxY + ImGui::GetStyle().WindowPadding.y + 6.0f), draw());
    EXPECT_TRUE(value.empty());
    // Opening the combo is no edit; only the choice is reported.
    EXPECT_EQ(changedFrames.size(), 1u);

    // Without the draft's objects it is a text box.
    rows = [&] { return PF::field("Root object guid", value); };
    frame();
    EXPECT_NE(text.find("Root object guid"), std::string::npos);
}

// ---- Drops and the shared material

namespace
{
    class DropTest : public RowsTest
    {
    protected:
        GX::TreeView tree;
        GX::TreeNode* node = nullptr;
        // While set, dragDraw submits the drag source on every frame, as Dear ImGui needs for a
        // drag to go on.
        bool carrying = false;

        void SetUp() override
        {
            auto* folder = new GX::TreeNode(&tree);
            folder->name = folder->alias = "Textures";
            tree.root->addChild(folder);
            node = new GX::TreeNode(&tree);
            node->name = node->alias = "wall.png";
            folder->addChild(node);
        }

        NorvaEditorTest::Draw dragDraw()
        {
            return [this] {
                // An external source belongs to no widget, so the drag can begin without a tree
                // view being drawn in the window.
                if (carrying && ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceExtern))
                {
                    GX::TreeNode* carried = node;
                    // The payload is the pointer itself, not the node. Dear ImGui copies those
                    // bytes at once, so the local variable may go out of scope.
                    ImGui::SetDragDropPayload(GX::TreeView::payloadType, &carried, sizeof carried);
                    ImGui::EndDragDropSource();
                }
                // The first call builds the fixture's frame callback and the second runs it, after
                // the source has been submitted.
                draw()();
            };
        }

        // Carries the tree row from outside onto the label's row and lets go there.
        void dropOn(const std::string& label)
        {
            // The button goes down in the far corner of the 900 x 9000 window, away from the rows,
            // so that the press itself activates none of them.
            ui.moveMouse(ImVec2(880, 8990));
            ui.frame(dragDraw());
            ui.pressButton(0);
            carrying = true;
            ui.frame(dragDraw());
            ui.moveMouse(ImVec2(row(label).minX + 20.0f, row(label).center().y));
            ui.frame(dragDraw());
            // Dear ImGui delivers a payload only to a target that already accepted it in an
            // earlier frame, so the row is hovered for two frames before the button is released.
            ui.frame(dragDraw());
            ui.releaseButton(0);
            ui.frame(dragDraw());
            // Carrying stops only after the frame of the release, which is the one that delivers
            // the drop. The last frame runs without a source, so the next drop starts afresh.
            carrying = false;
            ui.frame(dragDraw());
        }
    };
}

TEST_F(DropTest, AssetRowsTakeTheDraggedRowsPath)
{
    const std::string path = GX::TreeView::getNodePath(node);
    ASSERT_EQ(path, "Textures/wall.png");
    struct Case
    {
        const char* label;
        bool takes;
    };
    // The label alone decides whether a row takes the drop, since the kind of row and the payload
    // are the same in each case: "Texture path" takes it, "Tex normal path" does not.
    for (const Case& c : {Case{"Texture path", true}, Case{"File name", true}, Case{"Texture name", true},
                          Case{"Tex normal path", false}, Case{"Font path", false}, Case{"Clip path", false},
                          Case{"New model source", false}, Case{"Cubemap name", false}})
    {
        std::string value = "before";
        changedFrames.clear();
        // The callback refers to this pass's `c` and `value`, so it is replaced on each pass
        // before a frame is drawn.
        rows = [&] { return PF::field(c.label, value); };
        frame();
        dropOn(c.label);
        EXPECT_EQ(value, c.takes ? path : "before") << c.label;
        EXPECT_EQ(changedFrames.size(), c.takes ? 1u : 0u) << c.label;
    }
}

TEST_F(RowsTest, OpenSharedMaterialShowsALoadedMaterialAndChangesNothing)
{
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const auto root = std::filesystem::temp_directory_path() / ("norva_prefab_fields_" + std::to_string(getpid()));
    TestSupport::ScratchProject project(root, (root / "Builtin").string() + "/");
    auto* wood = new GX::Material();
    wood->loaded = true;
    // Registers the material under its path as already loaded, so the button can find it although
    // no such file is written here.
    GX::Asset::setLoadedAsset(project.assetsFolder, "Wood.material", wood);
    std::vector<GX::Material*> shown;
    PF::showMaterial = [&](GX::Material* m) { shown.push_back(m); };

    std::string value;
    rows = [&] { return PF::field("Material", value); };
    frame();
    EXPECT_FALSE(row("Open shared material").valid()) << "absent for an empty text";

    value = "Wood.material";
    frame();
    click("Open shared material");
    EXPECT_TRUE(changedFrames.empty()) << "a press is no edit";
    EXPECT_EQ(value, "Wood.material");
    ASSERT_EQ(shown.size(), 1u) << "the deferred action ran after the frame";
    EXPECT_EQ(shown[0], wood);

    value = "Missing.material";
    frame();
    click("Open shared material");
    EXPECT_EQ(shown.size(), 1u) << "an unloadable path does nothing";
    PF::showMaterial = nullptr;
    // The registration goes before the delete, so the asset table never holds a pointer to a freed
    // material.
    GX::Asset::setLoadedAsset(project.assetsFolder, "Wood.material", nullptr);
    delete wood;
}

// ---- Component sections

TEST_F(RowsTest, SectionsShowOneOpenHeaderPerRecordAndRemoveInPlace)
{
    GX::SGameObject object;
    object.lights.resize(3);
    // Intensities of 1, 2 and 3 tell the records apart: with the first one removed, 2 and 3 must
    // remain in that order.
    for (int i = 0; i < 3; ++i)
        object.lights[i].intensity = float(i + 1);
    object.lights[1].lightStyle = "abcz";
    rows = [&] { return PF::componentSection(object.lights); };
    frame();
    EXPECT_EQ(rects["Light"].size(), 3u);
    EXPECT_EQ(rects["Light type"].size(), 3u) << "headers open by default";

    click("Remove component", 0);
    ASSERT_EQ(object.lights.size(), 2u);
    EXPECT_EQ(object.lights[0].intensity, 2.0f);
    EXPECT_EQ(object.lights[1].intensity, 3.0f);
    // The section stops drawing once a record is removed, so only the header of the removed light
    // was reported; the next frame draws both that remain.
    EXPECT_EQ(rects["Light"].size(), 1u) << "the others are not drawn in the frame of the removal";
    EXPECT_EQ(changedFrames.size(), 1u);
    frame();
    EXPECT_EQ(rects["Light type"].size(), 2u);
    EXPECT_EQ(object.lights[0].lightStyle, "abcz") << "the light-style pattern has no row and stays";

    std::vector<GX::SCloudSystem> clouds(1);
    clouds[0].hasMaterial = false;
    rows = [&] { return PF::componentSection(clouds); };
    frame();
    EXPECT_NE(text.find("Has material"), std::string::npos);
    EXPECT_TRUE(row("Coverage").valid());
    EXPECT_TRUE(row("Material").valid()) << "the material node whatever \"Has material\" says";

    std::vector<GX::SParticleSystem> particles(1);
    rows = [&] { return PF::componentSection(particles); };
    frame();
    EXPECT_NE(text.find("Emitters (0)"), std::string::npos);
}

TEST_F(RowsTest, ManyColoursArePreservedWhileTimesStayEditable)
{
    GX::SParticleEmitter emitter;
    emitter.colorModifiers.resize(1);
    emitter.colorModifiers[0].times = {0.0f, 0.5f};
    // 600 colours against two times: the row limit applies to each list by itself, so one may be
    // too long to show while the other is still edited.
    emitter.colorModifiers[0].colors.resize(600);
    rows = [&] {
        ImGui::SetNextItemOpen(true);
        ImGui::TreeNode("probe");
        ImGui::TreePop();
        return PF::recordFields(emitter);
    };
    frame();
    EXPECT_FALSE(row("Emission count").valid() && text.find("Emission count") == std::string::npos);
    click("Color modifiers");
    // The list's node has index 0 and its first element shares the label, so index 1 opens that
    // element.
    click("Color modifiers", 1);
    click("Times");
    click("Colors");
    EXPECT_NE(text.find("Large data array preserved (600 entries)"), std::string::npos) << text;
    // Index 0 is the "Times" node and index 1 is times[0], so index 2 edits times[1].
    typeInto("Times", "0.75", 0.05f, 2);
    EXPECT_FLOAT_EQ(emitter.colorModifiers[0].times[1], 0.75f);
    EXPECT_EQ(emitter.colorModifiers[0].colors.size(), 600u);
}

// ---- Mesh renderer

TEST_F(RowsTest, MaterialSlotsAndLightmapSize)
{
    GX::SMeshRenderer renderer;
    rows = [&] { return PF::recordFields(renderer); };
    frame();
    EXPECT_FALSE(row("Remove last slot").valid()) << "absent while the list is empty";
    click("Add material slot");
    ASSERT_EQ(renderer.materialNames.size(), 1u);
    EXPECT_TRUE(renderer.materialNames[0].empty());
    click("Remove last slot");
    EXPECT_TRUE(renderer.materialNames.empty());
    EXPECT_EQ(changedFrames.size(), 2u);

    struct Case
    {
        const char* typed;
        int stored;
    };
    // Out-of-range input is clamped to 0..255 and not wrapped: cut to one byte, 256 would become 0
    // and -1 would become 255.
    for (const Case& c : {Case{"256", 255}, Case{"400", 255}, Case{"-1", 0}, Case{"-3", 0}, Case{"128", 128}})
    {
        // 7 is none of the expected results, so a case cannot pass on the value left by the one
        // before it.
        renderer.lightmapSize = 7;
        frame();
        typeInto("Lightmap size", c.typed);
        // The field is a char, which may be signed; read directly, a stored 255 could come out as
        // -1.
        EXPECT_EQ(static_cast<unsigned char>(renderer.lightmapSize), c.stored) << c.typed;
    }
}

namespace
{
    class ModelPickerTest : public RowsTest
    {
    protected:
        // Has to be declared before `project`, whose initialiser uses it, because members are
        // initialised in declaration order.
        std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("norva_prefab_picker_" + std::to_string(getpid()));
        TestSupport::ScratchProject project{root, (root / "Builtin").string() + "/"};

        void TearDown() override
        {
            RowsTest::TearDown();
            // Frees the assets a test loaded while the project still exists; the members are
            // destroyed only after TearDown.
            GX::Asset::unloadAll();
        }
    };
}

TEST_F(ModelPickerTest, LoadModelOffersItsMeshesAndAFailedLoadKeepsTheRecord)
{
    const std::string source = "/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb";
    if (!std::filesystem::exists(source))
        GTEST_SKIP() << source << " is not installed (assimp-testmodels)";
    std::filesystem::copy_file(source, project.root / "Assets" / "Engine.glb");

    GX::SMeshRenderer renderer;
    rows = [&] {
        ImGui::PushID("MeshRenderer");
        const bool c = PF::recordFields(renderer);
        ImGui::PopID();
        return c;
    };
    frame();
    typeInto("New model source", "Engine.glb");
    // Drops whatever typing the path reported, so that the count below belongs to the button
    // alone.
    changedFrames.clear();
    click("Load model");
    ASSERT_EQ(changedFrames.size(), 1u);
    EXPECT_EQ(renderer.meshSourceFile, "Engine.glb");
    const std::string firstMesh = renderer.meshName;
    EXPECT_FALSE(firstMesh.empty());
    EXPECT_FALSE(renderer.materialNames.empty());
    ASSERT_TRUE(row("Model mesh").valid());

    // The combo lists every mesh; choose the third.
    ui.advanceTime(1.0f, draw());
    ui.click(ImVec2(row("Model mesh").minX + 40.0f, row("Model mesh").center().y), draw());
    frame();
    std::vector<std::pair<std::string, Rect>> entries;
    bool inCombo = false;
    // The entries report through the same hook, after the combo's own row. The flag is raised only
    // once that row has been passed, which keeps the combo itself out of `entries`.
    for (const auto& [label, rect] : drawnRows)
    {
        if (inCombo)
            entries.emplace_back(label, rect);
        inCombo = inCombo || label == "Model mesh";
    }
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0].first, firstMesh);
    ui.click(entries[2].second.center(), draw());
    EXPECT_EQ(renderer.meshName, entries[2].first);
    EXPECT_NE(renderer.meshName, firstMesh);
    // One change from loading and one from choosing; opening the list adds none.
    EXPECT_EQ(changedFrames.size(), 2u);
    const std::string chosen = renderer.meshName;

    typeInto("New model source", "Missing.glb");
    click("Load model");
    // A failed load empties the list of meshes on offer, but source and mesh name stay as the last
    // successful load and choice left them.
    EXPECT_NE(text.find("No meshes loaded. The previous model is unchanged."), std::string::npos);
    EXPECT_FALSE(row("Model mesh").valid()) << "the entries went";
    EXPECT_EQ(renderer.meshSourceFile, "Engine.glb");
    EXPECT_EQ(renderer.meshName, chosen);
}

// ---- Every record

TEST_F(RowsTest, DrawingEverySectionLeavesEveryRecordAsItWas)
{
    GX::SScene scene;
    GX::SGameObject& o = scene.gameObjects.emplace_back();
    o.name = "All";
    o.uniqueName = "u-all";
    o.meshRenderers.resize(1);
    // Does not fit a signed char, where it is held as 200 - 256 = -56. A row that wrote the value
    // back through the wrong type would change the record.
    o.meshRenderers[0].lightmapSize = static_cast<char>(200);
    o.meshRenderers[0].materialNames = {"A.material", "B.material"};
    o.lights.resize(1);
    o.lights[0].lightStyle = "mmamammmmammamamaaamammma";
    o.cameras.resize(1);
    o.cameras[0].cullingMask = {1, 5};
    o.animations.resize(1);
    o.animations[0].animationClips.resize(2);
    o.rigidBodies.resize(1);
    o.boxColliders.resize(1);
    // A turn about a slanted axis seldom survives conversion to angles and back bit for bit, so a
    // rotation row that stored its value just by being drawn would be likely to show up in the
    // comparison.
    o.boxColliders[0].offsetRotation = glm::angleAxis(2.5f, glm::normalize(glm::vec3(1, 2, 3)));
    o.capsuleColliders.resize(1);
    o.meshColliders.resize(1);
    o.sphereColliders.resize(1);
    o.terrainColliders.resize(1);
    o.vehicles.resize(1);
    o.vehicles[0].wheels.resize(4);
    o.fixedJoints.resize(1);
    o.freeJoints.resize(1);
    o.hingeJoints.resize(1);
    o.coneTwistJoints.resize(1);
    o.audioListeners.resize(1);
    o.audioSources.resize(1);
    o.navMeshAgents.resize(1);
    o.navMeshObstacles.resize(1);
    o.canvases.resize(1);
    o.images.resize(1);
    o.texts.resize(1);
    o.buttons.resize(1);
    o.masks.resize(1);
    o.monoScripts.resize(1);
    o.monoScripts[0].fields.resize(2);
    o.terrains.resize(1);
    o.particleSystems.resize(1);
    o.particleSystems[0].emitters.resize(1);
    o.particleSystems[0].emitters[0].sizeModifiers.resize(1);
    o.waters.resize(1);
    o.waters[0].material.uniforms.resize(3);
    o.cloudSystems.resize(1);
    o.cloudSystems[0].layerHeight = 812;
    o.splines.resize(1);
    o.splines[0].points.resize(3);
    o.videoPlayers.resize(1);
    o.csgModels.resize(1);
    o.csgBrushes.resize(1);
    o.csgBrushes[0].faces.resize(2);
    o.textInputs.resize(1);
    o.decalRenderers.resize(1);
    // The serialized prefab is the reference: comparing it after drawing covers the serialized
    // fields of every record at once.
    const std::string before = GX::serializePrefab(scene);

    rows = [&] {
        PF::currentObjects = &scene.gameObjects;
        const bool c = PF::componentSections(o);
        PF::currentObjects = nullptr;
        return c;
    };
    frame();
    frame();
    EXPECT_TRUE(changedFrames.empty());
    const char* const sections[] = {
        "MeshRenderer", "Light", "Camera", "Animation", "RigidBody", "BoxCollider", "CapsuleCollider", "MeshCollider",
        "SphereCollider", "TerrainCollider", "Vehicle", "FixedJoint", "FreeJoint", "HingeJoint", "ConeTwistJoint",
        "AudioListener", "AudioSource", "NavMeshAgent", "NavMeshObstacle", "Canvas", "Image", "Text", "Button",
        "Mask", "MonoScript", "Terrain", "ParticleSystem", "Water", "CloudSystem", "Spline", "VideoPlayer",
        "CSGModel", "CSGBrush", "TextInput", "DecalRenderer"};
    // Starts above the window's top edge, so the first section passes too; after that each header
    // must lie strictly lower than the one before.
    float lastY = -1.0f;
    for (const char* name : sections)
    {
        // The lookup adds an empty list for a section that was not drawn, so the size has to be
        // checked before its first rectangle is read.
        ASSERT_GE(rects[name].size(), 1u) << name;  // "Text" also labels rows of the text and text-input records
        EXPECT_GT(rects[name][0].minY, lastY) << name << " in order";
        lastY = rects[name][0].minY;
    }
    EXPECT_EQ(GX::serializePrefab(scene), before) << "the rows wrote nothing back";

    // One edit through a row of each kind inside the sections, then the bytes read back equal.
    click("Cast shadows");                    // bool (the mesh renderer's)
    typeInto("Light type", "2");              // int32
    click("Emitters");
    // As above, the second "Emitters" row is the first emitter inside the list; its fields are
    // drawn only once both are open.
    click("Emitters", 1);
    typeInto("Max particles", "77");          // uint32
    typeInto("Intensity", "4.5");             // float
    typeInto("Class name", "Mover");          // text
    typeInto("Box size", "6");                // vec3
    typeInto("Padding", "9");                 // vec4
    typeInto("Anchor", "0.25");               // vec2
    typeInto("Clear color", "10");            // colour
    EXPECT_FALSE(o.meshRenderers[0].castShadows);
    EXPECT_EQ(o.lights[0].type, 2);
    EXPECT_FLOAT_EQ(o.lights[0].intensity, 4.5f);
    EXPECT_EQ(o.monoScripts[0].className, "Mover");
    EXPECT_EQ(o.boxColliders[0].size.x, 6.0f);
    EXPECT_EQ(o.textInputs[0].padding.x, 9.0f);
    EXPECT_EQ(o.particleSystems[0].emitters[0].maxParticles, 77u);
    EXPECT_EQ(o.fixedJoints[0].anchor.x, 0.25f) << "the first \"Anchor\" is the fixed joint's";
    EXPECT_NEAR(o.cameras[0].clearColor.r, 10.0f / 255.0f, 1e-6f);
    EXPECT_EQ(o.lights[0].lightStyle, "mmamammmmammamamaaamammma");
    // The edits in other rows must leave the pattern that has no row, and the byte above 127, as
    // they were set.
    EXPECT_EQ(static_cast<unsigned char>(o.meshRenderers[0].lightmapSize), 200);
    EXPECT_EQ(o.cloudSystems[0].layerHeight, 812.0f);
    // Writes and reads the edited scene once more, so the new values must survive the file format
    // as well as reach the records.
    const GX::SScene back = GX::deserializePrefab(GX::serializePrefab(scene));
    EXPECT_TRUE(back.gameObjects[0] == o);
}
