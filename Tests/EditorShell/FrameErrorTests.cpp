// An I/O error thrown inside a frame's interface or after-frame step is
// logged and ends only that step: the interface frame still renders, and the
// next frame draws again.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <ios>
#include <stdexcept>

#include "CapturedLog.h"
#include "Renderer/Renderer.h"

namespace
{
    // The fixture runs ImGui without a window or a graphics backend, so the display size and time
    // step that a platform layer would supply are set by hand.
    class FrameErrors : public ::testing::Test, protected testsupport::CapturedLog
    {
    protected:
        void SetUp() override
        {
            captureLog();
            context = ImGui::CreateContext();
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize = ImVec2(640, 480);
            io.DeltaTime = 1.0f / 60.0f;
            unsigned char* pixels = nullptr;
            int width = 0, height = 0;
            // Asking for the texture builds the font atlas, which NewFrame needs; the pixels
            // themselves are not used. With no font added, the build also puts in the default one,
            // so Fonts[0] exists for the test.
            io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        }
        void TearDown() override
        {
            // The callback captures the test's locals by reference, and those are gone by now, so
            // it must not stay registered.
            GX::Renderer::setUICallback(nullptr);
            ImGui::DestroyContext(context);
            GX::Debug::clearListeners();
        }
        ImGuiContext* context = nullptr;
    };
}

TEST_F(FrameErrors, AnIOErrorInTheInterfaceIsLoggedAndTheFrameStillRenders)
{
    int drawn = 0;
    bool fail = true;
    GX::Renderer::setUICallback([&] {
        ++drawn;
        ImGui::Begin("Panel");
        ImGui::PushID("row");
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 0, 0, 1));
        ImGui::PushFont(ImGui::GetIO().Fonts->Fonts[0]);
        // Thrown here, the error skips all four closing calls, leaving a window, an ID, a colour
        // and a font pushed.
        if (fail)
            throw std::filesystem::filesystem_error("create_directories", std::filesystem::path("/config/NorvaEngine"),
                                                    std::make_error_code(std::errc::not_a_directory));
        ImGui::PopFont();
        ImGui::PopStyleColor();
        ImGui::PopID();
        ImGui::End();
    });
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        // Frames 0 and 1 throw and frame 2 completes, which covers a failure straight after a
        // failure and then a normal frame.
        fail = frame != 2;
        ImGui::NewFrame();
        EXPECT_NO_THROW(GX::Renderer::callUICallback());
        ImGuiContext& g = *ImGui::GetCurrentContext();
        // NewFrame itself opens a fallback window, so a balanced stack holds one entry here and
        // not zero.
        EXPECT_EQ(g.CurrentWindowStack.Size, 1) << "only the implicit window is left open";
        EXPECT_EQ(g.ColorStack.Size, 0);
        EXPECT_EQ(g.FontStack.Size, 0);
        ImGui::Render();
        EXPECT_TRUE(ImGui::GetDrawData()->Valid);
    }
    EXPECT_EQ(drawn, 3) << "the callback stays in place";
    EXPECT_TRUE(loggedContaining("The interface frame stopped: "));
    EXPECT_TRUE(loggedContaining("/config/NorvaEngine"));

    // A stream failure is an I/O error too; other errors are not the frame's to hide.
    EXPECT_FALSE(GX::Debug::runFrameStep("Saving", [] { throw std::ios_base::failure("write failed"); }));
    // Only part of the text is matched, because the library may append its error-code text to
    // what().
    EXPECT_TRUE(loggedContaining("Saving stopped: write failed"));
    EXPECT_THROW(GX::Debug::runFrameStep("Logic", [] { throw std::logic_error("a fault"); }), std::logic_error);
    EXPECT_TRUE(GX::Debug::runFrameStep("Nothing", [] {}));
}
