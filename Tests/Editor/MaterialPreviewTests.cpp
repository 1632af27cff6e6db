// The material inspector's sphere preview on the recording back end: the
// views a forward and a deferred material submit, the square target's size
// in narrow and wide panels, and the drag that turns the sphere.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gfx/Recording.h>

#include "Assets/Material.h"
#include "Core/Engine.h"
#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "Inspectors/MaterialEditor.h"
#include "InspectorTestSupport.h"
#include "Effects/FakeShaderCompile.h"
#include "Support/EmptyProgram.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"
#include "Windows/AssetsWindow.h"

namespace fs = std::filesystem;

namespace
{
    // Name and render mode are what varies. The two main functions may stay empty because SetUp
    // replaces compileShader.
    std::string shaderText(const char* name, const char* mode)
    {
        return std::string("name \"") + name + "\"\nrender_mode " + mode +
               "\n\nparams\n{\n    float Gloss glossVal 0.5\n}\n\npass\n{\n    varying\n    {\n"
               "        vec3 a_position : POSITION;\n    }\n    vertex\n    {\n        void main() {}\n    }\n"
               "    fragment\n    {\n        void main() {}\n    }\n}\n";
    }

    class MaterialPreview : public TestSupport::InspectorTest
    {
    protected:
        void SetUp() override
        {
            // The base class goes first: `assets` and `window`, used below, come from it.
            InspectorTest::SetUp();
            const fs::path builtin = GX::Engine::getSingleton()->builtinResourcesPath;
            fs::create_directories(builtin / "Primitives");
            // The preview's sphere is loaded from the built-in resources, so the test's own folder
            // needs a copy of the file.
            fs::copy_file(fs::path(NORVA_TEST_SOURCE_DIR) / "BuiltinResources/Primitives/Sphere.fbx",
                          builtin / "Primitives/Sphere.fbx");
            savedCompile = GX::Material::compileShader;
            // Every variant gets a program of the recording back end's own.
            lightProgram = testsupport::createEmptyProgram();
            combineProgram = testsupport::createEmptyProgram();
            // Every variant gets a program of the recording back end's own.
            GX::Material::compileShader = effecttest::fakeCompile;
            savedPrograms = GX::Renderer::programs;
            // The light and combine passes take their programs from Renderer::programs, not from
            // the material, so the two are swapped in there.
            GX::Renderer::programs.deferredLight = lightProgram;
            GX::Renderer::programs.combine = combineProgram;
            fs::create_directories(fs::path(assets) / "Shaders");
            std::ofstream(fs::path(assets) / "Shaders/Forward.shader") << shaderText("Test/Forward", "forward");
            std::ofstream(fs::path(assets) / "Shaders/Deferred.shader") << shaderText("Test/Deferred", "deferred");
            // After the files are written, so that the Shader combo box offers both names; the
            // test that switches shaders looks one up in its items.
            window->assetsPanel->reloadShaderList();
        }

        void TearDown() override
        {
            // The inspector is taken down while the fakes are still in place. The saved programs
            // go back before the two handles are destroyed, so Renderer::programs doesn't name a
            // destroyed one.
            InspectorTest::TearDown();
            GX::Material::compileShader = savedCompile;
            GX::Renderer::programs = savedPrograms;
            for (gfx::ProgramHandle program : {lightProgram, combineProgram})
                gfx::destroy(program);
        }

        GX::Material* material(const std::string& shaderPath)
        {
            // The material is named after the shader: "Shaders/Forward.shader" has the stem
            // "Forward" and gives "Mats/Forward.material".
            GX::Material* m = GX::Material::create(assets, "Mats/" + fs::path(shaderPath).stem().string() + ".material");
            m->setShader(GX::Shader::load(assets, shaderPath));
            m->load();
            return m;
        }

        // The inspector with its preview; the preview area's rectangle is kept each frame.
        GX::MaterialEditor* preview(GX::Material* m)
        {
            auto* editor = new GX::MaterialEditor();
            editor->init(m, true);
            // Wraps the usual preview call. It runs inside the preview's own ImGui window, so the
            // current window's position and size are the rectangle a drag has to start in.
            editor->setPreviewFunction([this, editor] {
                const ImVec2 at = ImGui::GetWindowPos();
                const ImVec2 size = ImGui::GetWindowSize();
                area = {at.x, at.y, at.x + size.x, at.y + size.y};
                editor->onUpdatePreview();
            });
            return show(editor);
        }

        // One frame with the panel `width` pixels wide, then the recorded frame.
        const gfx::recording::RecordedFrame& drawn(float width = 0.0f)
        {
            // A width of 0 lets the child fill the space left in the window. gfx::frame() then
            // closes the frame, which is what makes the draws of this update the last recorded
            // frame; the result is a reference to that, to be read before the next call.
            ui->frame([this, width] {
                ui->window([this, width] {
                    ImGui::BeginChild("Panel", ImVec2(width, 0.0f));
                    current()->update();
                    ImGui::EndChild();
                });
            });
            gfx::frame();
            return gfx::recording::lastFrame();
        }

        static int drawsOn(const gfx::recording::RecordedFrame& frame, gfx::ViewId view)
        {
            int count = 0;
            for (const auto& draw : frame.draws)
                count += draw.view == view;
            return count;
        }
        // Points into `frame`, or is null when the view is not in it.
        static const gfx::recording::RecordedView* viewOf(const gfx::recording::RecordedFrame& frame, gfx::ViewId view)
        {
            for (const auto& v : frame.views)
                if (v.id == view)
                    return &v;
            return nullptr;
        }

        std::function<void(GX::Shader*, const std::string&)> savedCompile;
        GX::BuiltinPrograms savedPrograms;
        gfx::ProgramHandle lightProgram, combineProgram;
        NorvaEditorTest::Rect area;
    };

    // Largest distance between two matching elements, so 0 means the matrices are equal and a
    // small bound tolerates rounding.
    float largestDifference(const glm::mat4& a, const glm::mat4& b)
    {
        float d = 0.0f;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                d = std::max(d, std::abs(a[c][r] - b[c][r]));
        return d;
    }
}

TEST_F(MaterialPreview, AForwardMaterialDrawsTheSphereIntoTheTargetOnly)
{
    GX::MaterialEditor* editor = preview(material("Shaders/Forward.shader"));
    ASSERT_NE(editor->previewMesh, nullptr);
    drawn();
    const auto& frame = drawn();
    // 307 takes the sphere, 308 the light pass and 309 the combine pass; a forward material needs
    // just the first.
    EXPECT_GT(drawsOn(frame, 307), 0);
    EXPECT_EQ(drawsOn(frame, 308), 0);
    EXPECT_EQ(drawsOn(frame, 309), 0);
    const auto* view = viewOf(frame, 307);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->frameBuffer.idx, editor->previewTarget->frameBuffer.idx);
    EXPECT_EQ(view->clearRgba, 0u) << "transparent black";
    EXPECT_FALSE(gfx::isValid(editor->gbufferFrameBuffer));
}

TEST_F(MaterialPreview, ADeferredMaterialGoesThroughTheGBufferTheLightAndTheCombineViews)
{
    GX::MaterialEditor* editor = preview(material("Shaders/Deferred.shader"));
    drawn();  // the frame of the switch
    const auto& frame = drawn();
    ASSERT_TRUE(gfx::isValid(editor->gbufferFrameBuffer));
    EXPECT_GT(drawsOn(frame, 307), 0);
    EXPECT_EQ(drawsOn(frame, 308), 1);
    EXPECT_EQ(drawsOn(frame, 309), 1);
    // The chain of targets: the sphere goes into the G-buffer, the light pass into its own buffer,
    // and the combine pass writes the target the panel shows.
    EXPECT_EQ(viewOf(frame, 307)->frameBuffer.idx, editor->gbufferFrameBuffer.idx);
    EXPECT_EQ(viewOf(frame, 308)->frameBuffer.idx, editor->lightFrameBuffer.idx);
    EXPECT_EQ(viewOf(frame, 309)->frameBuffer.idx, editor->previewTarget->frameBuffer.idx);
}

TEST_F(MaterialPreview, AShaderTurnedDeferredDrawsDeferredFromTheNextFrame)
{
    GX::MaterialEditor* editor = preview(material("Shaders/Forward.shader"));
    drawn();
    auto* combo = row<GX::PropComboBox>("Shader");
    const auto at = std::find(combo->items.begin(), combo->items.end(), "Test/Deferred");
    ASSERT_NE(at, combo->items.end());
    // Calls the row's handler directly, as a choice in the list would, with the shader's name
    // instead of its path.
    combo->onChangeText(combo, *at);
    EXPECT_TRUE(gfx::isValid(editor->gbufferFrameBuffer)) << "made with the shader change";
    // A single frame here, so the switch may not cost a frame without the light and combine draws.
    const auto& frame = drawn();
    EXPECT_EQ(drawsOn(frame, 308), 1);
    EXPECT_EQ(drawsOn(frame, 309), 1);
}

TEST_F(MaterialPreview, TheTargetIsASquareOfTheWidthInANarrowPanelAndOfThePreviewHeightInAWideOne)
{
    GX::MaterialEditor* editor = preview(material("Shaders/Forward.shader"));
    // The side follows the panel until previewHeight caps it: 200 stays 200, while 900 ends at
    // previewHeight.
    drawn(200.0f);
    EXPECT_EQ(editor->previewTarget->width, editor->previewTarget->height);
    EXPECT_EQ(editor->previewTarget->width, int(editor->lastAvailableWidth));
    EXPECT_EQ(editor->previewTarget->width, 200);
    drawn(900.0f);
    EXPECT_EQ(editor->previewTarget->width, int(GX::PropertyEditor::previewHeight));
    EXPECT_EQ(editor->previewTarget->height, int(GX::PropertyEditor::previewHeight));
}

TEST_F(MaterialPreview, TenPixelsRightInADragTurnTheSphereMinusTenDegreesAboutWorldY)
{
    GX::MaterialEditor* editor = preview(material("Shaders/Forward.shader"));
    drawn();
    const glm::mat4 start = editor->previewModel;
    const ImVec2 centre = area.center();

    // A press outside the preview that moves over it turns nothing.
    ui->moveMouse(ImVec2(centre.x, area.minY - 60.0f));
    // The pointer is now 60 pixels above the preview's top edge. Each mouse step gets a frame of
    // its own, as ImGui takes in input once per frame.
    drawn();
    ui->pressButton();
    drawn();
    ui->moveMouse(centre);
    drawn();
    ui->moveMouse(ImVec2(centre.x + 10.0f, centre.y));
    drawn();
    ui->releaseButton();
    drawn();
    // Compared with exactly 0: the matrix must be untouched, not merely close.
    EXPECT_EQ(largestDifference(editor->previewModel, start), 0.0f);

    ui->moveMouse(centre);
    drawn();
    ui->pressButton();
    drawn();
    ui->moveMouse(ImVec2(centre.x + 10.0f, centre.y));
    drawn();
    ui->releaseButton();
    drawn();
    // One degree per pixel with the sign reversed: 10 pixels right are -10 degrees. The rotation
    // stands to the left of `start`, which turns about the world's Y axis; on the right it would
    // turn about the sphere's own.
    const glm::mat4 expected =
        glm::mat4_cast(glm::angleAxis(glm::radians(-10.0f), glm::vec3(0, 1, 0))) * start;
    EXPECT_LT(largestDifference(editor->previewModel, expected), 1e-4f);

    // A rebuild keeps the turn.
    current()->updateEditor();
    drawn();
    EXPECT_LT(largestDifference(editor->previewModel, expected), 1e-4f);
}

namespace
{
    // A game camera as the renderer lists it, drawing nothing itself.
    struct GameCamera : GX::RenderCamera
    {
        int getDepth() const override { return 0; }
        bool isAutoRender() const override { return true; }
        bool isEditorCamera() const override { return false; }
        bool isActiveCamera() const override { return true; }
        void renderFrame(int) override {}
    };
}

TEST_F(MaterialPreview, InPlayASecondGameCamerasBlockCoversThePreviewViewsAndTheImageStaysAsItWas)
{
    GX::MaterialEditor* editor = preview(material("Shaders/Forward.shader"));
    drawn();
    GameCamera first, second;
    const std::vector<GX::RenderCamera*> savedCameras = GX::Renderer::cameras;
    GX::Engine& engine = *GX::Engine::getSingleton();
    const bool savedRuntime = engine.isRuntime;
    engine.isRuntime = true;
    // Block n covers 304 * n to 304 * n + 303, and 307 = 304 + 3 falls into block 1, so the
    // preview's views stay free with one camera and are taken with two.
    GX::Renderer::cameras = {&first};
    EXPECT_GT(drawsOn(drawn(), 307), 0) << "one game camera uses views 0 to 303";
    GX::Renderer::cameras = {&first, &second};
    const auto& covered = drawn();
    EXPECT_EQ(drawsOn(covered, 307), 0) << "the second camera's block is 304 to 607";
    EXPECT_NE(editor->previewTarget, nullptr) << "the last image stays";
    // Both cameras are still listed, so the return of the draws is down to isRuntime alone.
    engine.isRuntime = false;
    EXPECT_GT(drawsOn(drawn(), 307), 0) << "outside play the Editor's cameras use other views";
    engine.isRuntime = savedRuntime;
    // `first` and `second` are locals, so the renderer must not keep their addresses past this
    // test.
    GX::Renderer::cameras = savedCameras;
}
