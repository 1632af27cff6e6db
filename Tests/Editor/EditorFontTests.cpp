// The Editor's font loader: the Roboto font placed by the build, the default
// font when it is missing, and the two icon glyphs in the uploaded atlas.

#include <gtest/gtest.h>

#include <imgui.h>

#include <string>
#include <vector>

#include "Core/Debug.h"
#include "Shell/MainWindow.h"

namespace
{
    // Gives each test its own ImGui context and so its own font atlas. The font path and the log
    // listeners are global, so they are put back afterwards.
    class EditorFont : public ::testing::Test
    {
    protected:
        void SetUp() override { context = ImGui::CreateContext(); }
        void TearDown() override
        {
            ImGui::DestroyContext(context);
            GX::MainWindow::editorFontPath.clear();
            // The listeners set by the tests capture a local vector by reference, which is gone
            // once the test body ends.
            GX::Debug::clearListeners();
        }
        ImGuiContext* context = nullptr;
    };
}

TEST_F(EditorFont, RobotoHasLatinAndCyrillicAndTheIconsInTheUploadedAtlas)
{
    GX::MainWindow::editorFontPath = std::string(NORVA_TEST_BIN_DIR) + "/Editor/Fonts/Roboto-Regular.ttf";
    std::vector<std::string> warnings;
    GX::Debug::warningListener = [&](std::string message) { warnings.push_back(message); };
    ImFont* font = GX::MainWindow::loadEditorFont(15.0f);
    ASSERT_NE(font, nullptr);
    // The message is evaluated only when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_FLOAT_EQ(font->FontSize, 15.0f);
    // One character from each range: Latin, Cyrillic and the two extended Cyrillic blocks. The
    // lookup without fallback returns null for an absent glyph, where the normal one would give a
    // substitute. U+4E00, a Chinese character, shows that it does.
    for (ImWchar c : {ImWchar(0x00E9), ImWchar(0x0416), ImWchar(0x2DE0), ImWchar(0xA640)})
        EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << std::hex << c;
    EXPECT_EQ(font->FindGlyphNoFallback(0x4E00), nullptr);

    // A second size, as the Editor loads: the atlas is built again and the first size keeps its icons.
    ImFont* large = GX::MainWindow::loadEditorFont(25.0f);
    ASSERT_NE(large, nullptr);

    // What a backend uploads.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ASSERT_NE(pixels, nullptr);
    // Indices 0 and 1 are the two icons in the small font, 2 and 3 the same icons in the large
    // one. Index 3, for example, looks up the second icon in `large`. Their size stays at 16
    // pixels whatever the font size.
    for (int index = 0; index < 4; ++index)
    {
        SCOPED_TRACE(index);
        const ImFontGlyph* glyph =
            (index < 2 ? font : large)->FindGlyphNoFallback(ImWchar(GX::MainWindow::firstIconGlyph + index % 2));
        ASSERT_NE(glyph, nullptr);
        EXPECT_FLOAT_EQ(glyph->AdvanceX, 18.0f);
        EXPECT_FLOAT_EQ(glyph->X1 - glyph->X0, 16.0f);
        EXPECT_FLOAT_EQ(glyph->Y1 - glyph->Y0, 16.0f);
        // Texture coordinates are fractions of the atlas. Adding a half before cutting to int
        // rounds to the nearest texel, so 36.9999 becomes 37 and not 36.
        const int x0 = int(glyph->U0 * float(width) + 0.5f), y0 = int(glyph->V0 * float(height) + 0.5f);
        for (int y = 0; y < 16; ++y)
        {
            std::string row;
            // Reads the alpha byte of each texel; a partly covered one counts as empty.
            for (int x = 0; x < 16; ++x)
                row += pixels[((y0 + y) * width + x0 + x) * 4 + 3] == 255 ? '#' : '.';
            EXPECT_EQ(row, GX::MainWindow::iconGlyphPatterns[index % 2][y]) << "row " << y;
        }
    }
    EXPECT_STREQ(GX::MainWindow::iconGlyphPatterns[0][1], ".#####..........");
}

TEST_F(EditorFont, MissingFileWarnsOnceAndUsesTheDefaultFontAtThatSize)
{
    const std::string path = std::string(NORVA_TEST_BIN_DIR) + "/no-such-folder/Roboto-Regular.ttf";
    GX::MainWindow::editorFontPath = path;
    std::vector<std::string> warnings;
    GX::Debug::warningListener = [&](std::string message) { warnings.push_back(message); };
    ImFont* first = GX::MainWindow::loadEditorFont(13.0f);
    ImFont* second = GX::MainWindow::loadEditorFont(20.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both loads fail to find the file, yet the warning comes once.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Editor font not found: " + path + "; using ImGui default font");
    EXPECT_FLOAT_EQ(first->FontSize, 13.0f);
    EXPECT_FLOAT_EQ(second->FontSize, 20.0f);
    // The icons are merged into the default font too, so they do not depend on the font file.
    EXPECT_NE(second->FindGlyphNoFallback(ImWchar(GX::MainWindow::firstIconGlyph + 1)), nullptr);
}
