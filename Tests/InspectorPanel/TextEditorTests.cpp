// The text inspector hosted by the object inspector: its rows, fonts dropped
// from the asset browser and cleared with their undo, the font resolution's guard and the
// default font's glyphs, and every edit through undo, redo and a saved scene.
#include <gtest/gtest.h>

#include <functional>

#include "Inspectors/TextEditor.h"
#include "UI/Font.h"
#include "UI/Text.h"
#include "UiInspectorSupport.h"

namespace
{
    // Checks the text inspector from two sides: through rows found by label, whose callbacks stand
    // in for drops, clicks and deletes, and through handlers called straight on the hosted editor.
    // Each test sets its components up directly, shows them, makes an edit and then compares
    // component, row and undo record. Where several texts are shown they start out different, so
    // that undo has to restore a value per text. The fonts come from the system's font folders and
    // are copied among the test's assets, so both must be installed.
    const char* const dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // An OpenType file next to the TrueType one, so that a drop changes both the font and the file
    // extension.
    const char* const freeSans = "/usr/share/fonts/opentype/freefont/FreeSans.otf";

    class TextInspector : public TestSupport::UiInspectorTest
    {
    protected:
        GX::Text* text(const std::string& name)
        {
            GX::GameObject* object = make(name);
            return add<GX::Text>(object);
        }
        // The default type is the common row base, enough for members such as customDraw; name a
        // concrete row type to reach its value.
        template <class R = GX::Property>
        R* textRow(const std::string& label) const { return hosted<R>("Text", label); }
        // The cast is unchecked, so this holds only while the object shown has a text as its UI
        // element.
        GX::TextEditor* shown() const { return static_cast<GX::TextEditor*>(objectEditor()->uiElementEditor); }
    };
}

// The two texts get sizes 21 and 9, so a row showing 21 proves that the first one is read.
TEST_F(TextInspector, TheRowsFollowTheCommonOnesAndShowTheFirstText)
{
    GX::Text* first = text("First");
    GX::Text* second = text("Second");
    first->setDisplaySize(21.0f);
    first->setLineSpacing(3.0f);
    first->setWordWrap(GX::WordWrap::BreakWord);
    first->setText("Hello\nworld");
    second->setDisplaySize(9.0f);
    showObjects({first->getGameObject(), second->getGameObject()});
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->name, "TextEditor");
    // Labels are collected in display order, so a row that is added, moved or renamed fails this
    // comparison. The empty string is a row without a label.
    std::vector<std::string> labels;
    for (GX::Property* row : shown()->properties)
        labels.push_back(row->name);
    EXPECT_EQ(labels, (std::vector<std::string>{"Size", "", "Anchor", "Horizontal alignment", "Vertical alignment",
                                                "Raycast target", "Color", "Font", "Font size", "Font resolution",
                                                "Line spacing", "Text horizontal alignment", "Text vertical alignment",
                                                "Word wrap", "Text"}));
    EXPECT_EQ(textRow<GX::PropButton>("Font")->text, "None");
    EXPECT_NE(textRow<GX::PropButton>("Font")->image, nullptr) << "the font icon";
    EXPECT_EQ(textRow<GX::PropFloat>("Font size")->value, 21.0f);
    EXPECT_EQ(textRow<GX::PropInt>("Font resolution")->minValue, 1);
    EXPECT_EQ(textRow<GX::PropInt>("Font resolution")->maxValue, 128);
    EXPECT_EQ(textRow<GX::PropFloat>("Line spacing")->value, 3.0f);
    // BreakWord is the third entry of the list, hence index 2.
    EXPECT_EQ(textRow<GX::PropComboBox>("Word wrap")->currentIndex, 2);
    EXPECT_EQ(textRow<GX::PropComboBox>("Word wrap")->items,
              (std::vector<std::string>{"None", "Word wrap", "Break word"}));
    EXPECT_EQ(textRow<GX::PropString>("Text")->value, "Hello\nworld");
    EXPECT_TRUE(textRow<GX::PropString>("Text")->multiline);
    EXPECT_FALSE(textRow("Text horizontal alignment")->customDraw) << "the label shows in the name column";
}

// One text starts with a font and one without, so a drop on both must record two different old
// values, one of them null.
TEST_F(TextInspector, DroppedFontsGoToEveryTextAndUndoGivesEachItsOwnOrNone)
{
    const std::string dejaVuPath = copyAsset(dejaVu, "Fonts/DejaVuSans.ttf");
    const std::string freeSansPath = copyAsset(freeSans, "Fonts/FreeSans.otf");
    GX::Font* old = GX::Font::load(assets, dejaVuPath);
    ASSERT_TRUE(old->loaded);
    GX::Text* withFont = text("With font");
    GX::Text* without = text("Without");
    withFont->setFont(old);
    showObjects({withFont->getGameObject(), without->getGameObject()});
    auto* row = textRow<GX::PropButton>("Font");
    EXPECT_EQ(row->text, "DejaVuSans.ttf");
    EXPECT_EQ(row->supportedFormats.list(), (std::vector<std::string>{"ttf", "otf"}));

    // The drop handler takes a node of the asset tree, not a path, so the file is looked up there
    // first.
    GX::TreeNode* node = assetNode(freeSansPath);
    ASSERT_NE(node, nullptr);
    row->onDrop(row, node);
    // The same row pointer is read right after the drop without settle(), so the handler has to
    // update the row itself.
    EXPECT_EQ(row->text, "FreeSans.otf");
    EXPECT_EQ(undoName(), "Change text font");
    ASSERT_NE(withFont->getFont(), nullptr);
    EXPECT_EQ(withFont->getFont()->getName(), freeSansPath);
    EXPECT_TRUE(withFont->getFont()->loaded);
    // Both texts share one font object; this compares pointers, not names.
    EXPECT_EQ(without->getFont(), withFont->getFont());

    undo();
    EXPECT_EQ(withFont->getFont(), old);
    EXPECT_EQ(without->getFont(), nullptr) << "none stays none";
    EXPECT_EQ(textRow<GX::PropButton>("Font")->text, "DejaVuSans.ttf") << "the rows follow the undo";
    redo();
    ASSERT_NE(without->getFont(), nullptr);
    EXPECT_EQ(without->getFont()->getName(), freeSansPath);

    // The text that had no font at first is the one reopened, so the font found in the scene can
    // only come from the drop.
    GX::Text* reopened = saveAndReopen<GX::Text>("Without", "Text");
    ASSERT_NE(reopened, nullptr);
    ASSERT_NE(reopened->getFont(), nullptr);
    EXPECT_EQ(reopened->getFont()->getName(), freeSansPath);
}

// The clear applies to both texts, though only one has something to lose; undo must not hand its
// font to the other.
TEST_F(TextInspector, ClearingTheFontUndoesToEachTextsOwnAndATextWithoutOneKeepsNone)
{
    GX::Font* font = GX::Font::load(assets, copyAsset(dejaVu, "Fonts/DejaVuSans.ttf"));
    GX::Text* withFont = text("With font");
    GX::Text* without = text("Without");
    withFont->setFont(font);
    showObjects({withFont->getGameObject(), without->getGameObject()});
    auto* row = textRow<GX::PropButton>("Font");
    // A missing delete handler is reported here instead of failing in the call below.
    ASSERT_TRUE(row->onDelete);
    row->onDelete(row);
    EXPECT_EQ(row->text, "None");
    EXPECT_EQ(undoName(), "Clear text font");
    EXPECT_EQ(withFont->getFont(), nullptr);

    undo();
    // Undo gives back the very same font object, not a second load of the file.
    EXPECT_EQ(withFont->getFont(), font);
    EXPECT_EQ(without->getFont(), nullptr);
    redo();
    EXPECT_EQ(withFont->getFont(), nullptr);
}

TEST_F(TextInspector, AFontSetButNotLoadedShowsNoneAndAClickSelectsTheFontFile)
{
    const std::string path = copyAsset(dejaVu, "Fonts/DejaVuSans.ttf");
    GX::Text* missing = text("Missing");
    // The test never creates this file, so the text holds a font whose loaded flag is false. The
    // row goes by that flag, not by the pointer alone.
    missing->setFont(GX::Font::load(assets, "Fonts/Gone.ttf"));
    showObjects({missing->getGameObject()});
    EXPECT_EQ(textRow<GX::PropButton>("Font")->text, "None");

    GX::Text* loaded = text("Loaded");
    loaded->setFont(GX::Font::load(assets, path));
    GX::TreeNode* node = assetNode(path);
    ASSERT_NE(node, nullptr);
    showObjects({loaded->getGameObject()});
    auto* row = textRow<GX::PropButton>("Font");
    // The click selects the font's file in the asset browser; exactly one node must be selected,
    // and its path must be that of the copied file.
    row->onClick(row);
    const std::vector<GX::TreeNode*>& selected = window->assetsPanel->treeView->selectedNodes;
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(GX::TreeView::getNodePath(selected.front()), path);
}

TEST_F(TextInspector, AResolutionOnATextWithoutFontClearsTheDefaultFontAndOneOutOfRangeIsRecordedNotApplied)
{
    // The default font file has to be in place before getDefaultFont() is called below.
    copyAsset(dejaVu, "../Builtin/Fonts/default.ttf");
    GX::Font* defaultFont = GX::Font::getDefaultFont();
    ASSERT_NE(defaultFont, nullptr);
    // Asking for a size fills the glyph cache. Without this, the later check for an empty cache
    // would pass even if nothing had been cleared.
    ASSERT_NE(defaultFont->getFontAtSize(32.0f), nullptr);
    ASSERT_FALSE(defaultFont->getGlyphSets().empty());
    GX::Text* t = text("Plain");
    showObjects({t->getGameObject()});
    auto* resolution = textRow<GX::PropInt>("Font resolution");

    resolution->onChange(resolution, 64);
    EXPECT_EQ(t->getFontResolution(), 64);
    EXPECT_TRUE(defaultFont->getGlyphSets().empty()) << "the default font's cached sizes are cleared";
    EXPECT_EQ(undoName(), "Change text font resolution");

    // Ctrl and a click turn the slider into a typed field.
    ui->holdCtrl(true);
    // 200 is above the row's maximum of 128, and typing gets it past the slider's range, so the
    // value reaches the handler and the component's own limit is tested.
    typeInto(textRow<GX::PropInt>("Font resolution"), "200");
    // The first step is the change to 64, the second the refused 200: a step is made even though
    // the text keeps its value.
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(GX::Undo::records.back()->intData[1].at(static_cast<GX::Component*>(t)), 200) << "recorded as typed";
    EXPECT_EQ(t->getFontResolution(), 64) << "not applied";

    // The first undo takes back the refused step, the second the change from 32 to 64, which ends
    // at the resolution a new text starts with.
    undo();
    undo();
    EXPECT_EQ(t->getFontResolution(), 32);
}

TEST_F(TextInspector, EveryTextEditSurvivesUndoRedoAndASavedScene)
{
    copyAsset(dejaVu, "../Builtin/Fonts/default.ttf");
    // edit works on the editor and isNew reads only the component, so the same check can be put to
    // any text, whichever scene it belongs to.
    struct Case
    {
        const char* label;
        std::function<void(GX::TextEditor*)> edit;
        std::function<bool(const GX::Text&)> isNew;
    };
    // Handlers get a null row, so they must not depend on it. In the first case the accented
    // letter takes two bytes in UTF-8: the string has 10 bytes but 9 code points, which shows that
    // the text is decoded and not counted by byte.
    const std::vector<Case> cases = {
        {"Text", [](GX::TextEditor* e) { e->onChangeText(nullptr, "Caf\xC3\xA9 menu"); },
         [](const GX::Text& t) { return t.getText() == "Caf\xC3\xA9 menu" && t.getCodePoints().size() == 9; }},
        {"Font size", [](GX::TextEditor* e) { e->onChangeFontSize(nullptr, 27.5f); },
         [](const GX::Text& t) { return t.getDisplaySize() == 27.5f; }},
        {"Font resolution", [](GX::TextEditor* e) { e->onChangeFontResolution(nullptr, 48); },
         [](const GX::Text& t) { return t.getFontResolution() == 48; }},
        {"Line spacing", [](GX::TextEditor* e) { e->onChangeLineSpacing(nullptr, -2.5f); },
         [](const GX::Text& t) { return t.getLineSpacing() == -2.5f; }},
        {"Word wrap", [](GX::TextEditor* e) { e->onChangeWordWrap(nullptr, 0); },
         [](const GX::Text& t) { return t.getWordWrap() == GX::WordWrap::None; }},
        {"Text horizontal alignment", [](GX::TextEditor* e) { e->onChangeHTextAlign(nullptr, 2); },
         [](const GX::Text& t) { return t.getTextHorizontalAlignment() == GX::TextHorizontalAlignment::Right; }},
        {"Text vertical alignment", [](GX::TextEditor* e) { e->onChangeVTextAlign(nullptr, 0); },
         [](const GX::Text& t) { return t.getTextVerticalAlignment() == GX::TextVerticalAlignment::Top; }},
    };
    // Each case gets a new text named after its label, so no edit builds on an earlier one.
    // shown() is called inside the lambda to fetch the editor at the moment of the edit.
    for (const Case& c : cases)
        expectEditSurvives<GX::Text>(c.label, text(std::string("Saved ") + c.label), "Text",
                                     [&] { c.edit(shown()); }, c.isNew);

    GX::Text* t = text("Negative");
    showObjects({t->getGameObject()});
    shown()->onChangeFontSize(nullptr, -4.0f);
    EXPECT_EQ(t->getDisplaySize(), 14.0f) << "a negative font size is ignored";
    // As with the resolution, the refused value still lands in the record while the text stays at
    // 14.
    EXPECT_EQ(GX::Undo::records.back()->floatData[1].at(static_cast<GX::Component*>(t)), -4.0f);
}
