// The text input inspector hosted by the object inspector: its rows, state
// textures dropped and cleared over several inputs with their undo, the
// multi-line switch rebuilding the text rows, and every edit through undo,
// redo and a saved scene.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "Assets/Texture.h"
#include "Inspectors/TextInputEditor.h"
#include "UI/TextInput.h"
#include "UiInspectorSupport.h"

namespace
{
    // Covers the text input inspector by calling the callbacks of its rows, by one real click
    // through the test UI, and by handlers called straight on the editor. Textures are compared by
    // pointer within a scene and by asset path after reopening, since a reopened scene has its own
    // components. Tests with several inputs fill the slots unevenly, so undo must keep one old
    // value per input, null included. The sample images and the font are copied from system
    // folders and must be installed there.
    const char* const boxImage = "/usr/share/assimp/models/LWO/LWO2/boxuv.png";
    // A second image, so that the texture set beforehand and the dropped one cannot be mistaken
    // for each other.
    const char* const uvImage = "/usr/share/assimp/models/LWO/LWO2/uvtest.png";

    class TextInputInspector : public TestSupport::UiInspectorTest
    {
    protected:
        GX::TextInput* input(const std::string& name) { return add<GX::TextInput>(make(name)); }
        template <class R = GX::Property>
        R* inputRow(const std::string& label) const { return hosted<R>("TextInput", label); }
        // Valid only while the object shown has a text input as its UI element, because the cast
        // is not checked.
        GX::TextInputEditor* shown() const
        {
            return static_cast<GX::TextInputEditor*>(objectEditor()->uiElementEditor);
        }
        // Gives the tests a texture to put into a slot during setup, without going through the
        // inspector and so without an undo step.
        GX::Texture* image(const std::string& relative)
        {
            return GX::Texture::load(assets, relative, false, GX::Texture::CompressionNone, false, true);
        }
        // May be null, which stands for an empty slot.
        static GX::Texture* hover(const GX::TextInput* i) { return i->getLooks().textures[GX::StateLooks::Hover]; }
    };
}

// Only the first input is given values; the second keeps its defaults, so the rows must be reading
// the first.
TEST_F(TextInputInspector, TheRowsFollowTheCommonOnesAndShowTheFirstInput)
{
    GX::TextInput* first = input("First");
    // This also decides how the Text row is built: it is multi-line exactly because the input is,
    // as checked further down.
    first->setMultiline(true);
    first->setText("Name");
    first->setPlaceholder("Type here");
    first->setPadding({1.0f, 2.0f, 3.0f, 4.0f});
    first->getLooks().hoverColor = glm::vec4(0.1f, 0.2f, 0.3f, 0.4f);
    first->getLooks().imageType = GX::ImageType::Sliced;
    showObjects({first->getGameObject(), input("Second")->getGameObject()});
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->name, "TextInputEditor");
    std::vector<std::string> labels;
    for (GX::Property* row : shown()->properties)
        labels.push_back(row->name);
    // The order is part of the check: the common rows come first, then the colors and textures per
    // state, the text rows, and last the input's own switch.
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "Size", "", "Anchor", "Horizontal alignment", "Vertical alignment", "Raycast target", "Color",
                          "Hover color", "Active color", "Disabled color", "Image type", "Texture", "Hover texture",
                          "Active texture", "Disabled texture", "Text color", "Placeholder color", "Font", "Font size",
                          "Font resolution", "Line spacing", "Padding", "Text horizontal alignment",
                          "Text vertical alignment", "Word wrap", "Multiline", "Text", "Placeholder", "Interactable"}));
    // The component stores a vec4 while the row holds a color, so this also checks that the
    // channels keep their order.
    EXPECT_EQ(inputRow<GX::PropColorPicker>("Hover color")->value, GX::Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(inputRow<GX::PropComboBox>("Image type")->currentIndex, 1);
    EXPECT_EQ(inputRow<GX::PropVector4>("Padding")->value, glm::vec4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_TRUE(inputRow<GX::PropVector4>("Padding")->useDrag);
    EXPECT_EQ(inputRow<GX::PropString>("Placeholder")->value, "Type here");
    EXPECT_TRUE(inputRow<GX::PropString>("Text")->multiline);
    auto* slot = inputRow<GX::PropSampler>("Hover texture");
    EXPECT_EQ(slot->supportedFormats.size(), 13u);
    // The format test needs the asset tree as well as the extension, so it takes the tree of the
    // open assets panel.
    EXPECT_TRUE(slot->isSupportedFormat("tga", window->assetsPanel->treeView));
    EXPECT_FALSE(slot->isSupportedFormat("txt", window->assetsPanel->treeView)) << "a text file is refused";
}

// Only the first input has a hover texture beforehand. After undo the three slots must read old,
// null, null.
TEST_F(TextInputInspector, AHoverTextureDroppedOnThreeInputsIsOneStepAndUndoGivesEachItsOwn)
{
    const std::string box = copyAsset(boxImage, "Images/box.png");
    const std::string uv = copyAsset(uvImage, "Images/uv.png");
    GX::TextInput* a = input("A");
    GX::TextInput* b = input("B");
    GX::TextInput* c = input("C");
    GX::Texture* old = image(uv);
    ASSERT_NE(old, nullptr);
    // Written directly into the looks, so the drop below is still the first undo step.
    a->getLooks().textures[GX::StateLooks::Hover] = old;
    showObjects({a->getGameObject(), b->getGameObject(), c->getGameObject()});
    auto* slot = inputRow<GX::PropSampler>("Hover texture");
    EXPECT_EQ(slot->texture, old);

    // The slot is not fetched again afterwards, so the handler must refresh the row's texture
    // itself.
    slot->onDrop(slot, assetNode(box));
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(undoName(), "Change text input hovered texture");
    GX::Texture* dropped = hover(a);
    ASSERT_NE(dropped, nullptr);
    // The texture's name is its asset path, which is also what the reopened scene is checked by.
    EXPECT_EQ(dropped->getName(), box);
    EXPECT_FALSE(dropped->generateMipmaps) << "loaded without mip maps";
    EXPECT_EQ(dropped->compression, GX::Texture::CompressionNone);
    EXPECT_FALSE(dropped->persistent);
    // One texture is loaded for the drop and shared by all three inputs.
    EXPECT_EQ(hover(b), dropped);
    EXPECT_EQ(hover(c), dropped);
    EXPECT_EQ(slot->texture, dropped);
    EXPECT_EQ(b->getLooks().textures[GX::StateLooks::Normal], nullptr) << "only the hovered state";

    undo();
    EXPECT_EQ(hover(a), old);
    EXPECT_EQ(hover(b), nullptr) << "none stays none";
    EXPECT_EQ(hover(c), nullptr);
    redo();
    // Redo brings back the same texture object that the drop had set.
    EXPECT_EQ(hover(c), dropped);

    // The third input had no hover texture at first, so whatever the reopened scene holds there
    // was saved from the drop.
    GX::TextInput* back = saveAndReopen<GX::TextInput>("C", "TextInput");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(hover(back), nullptr);
    EXPECT_EQ(hover(back)->getName(), box);
}

// The file has an image's extension but not its contents, so it gets as far as loading and fails
// there. The failed load is still a step of its own: it empties the slots, and undo has old
// textures to bring back.
TEST_F(TextInputInspector, AnUnreadableImageEmptiesTheSlotOfEveryInputAndUndoRestoresThem)
{
    const std::string box = copyAsset(boxImage, "Images/box.png");
    {
        // The inner block closes the stream, so the text is on disk before the drop tries to read
        // the file.
        std::ofstream broken(assets + "Images/broken.png", std::ios::binary);
        broken << "not an image at all";
    }
    GX::TextInput* a = input("A");
    GX::TextInput* b = input("B");
    // Both slots start filled; an empty one would look the same before and after the failed drop.
    a->getLooks().textures[GX::StateLooks::Active] = image(box);
    b->getLooks().textures[GX::StateLooks::Active] = image(box);
    showObjects({a->getGameObject(), b->getGameObject()});
    auto* slot = inputRow<GX::PropSampler>("Active texture");
    slot->onDrop(slot, assetNode("Images/broken.png"));
    EXPECT_EQ(undoName(), "Change text input active texture");
    EXPECT_EQ(slot->texture, nullptr);
    EXPECT_EQ(a->getLooks().textures[GX::StateLooks::Active], nullptr);
    EXPECT_EQ(b->getLooks().textures[GX::StateLooks::Active], nullptr);
    undo();
    // Checked for null before its name is needed, so a failed undo stops the test instead of
    // crashing it.
    ASSERT_NE(a->getLooks().textures[GX::StateLooks::Active], nullptr);
    EXPECT_EQ(b->getLooks().textures[GX::StateLooks::Active]->getName(), box);
}

// The disabled slot is filled on the first input only, and the normal slot, labelled just
// "Texture", is empty on both.
TEST_F(TextInputInspector, ClearingASlotIsOneStepAndAClickOnAnEmptySlotDoesNothing)
{
    const std::string box = copyAsset(boxImage, "Images/box.png");
    GX::TextInput* a = input("A");
    GX::TextInput* b = input("B");
    GX::Texture* texture = image(box);
    a->getLooks().textures[GX::StateLooks::Disabled] = texture;
    assetNode(box);
    showObjects({a->getGameObject(), b->getGameObject()});

    auto* normal = inputRow<GX::PropSampler>("Texture");
    normal->onClick(normal);
    EXPECT_TRUE(window->assetsPanel->treeView->selectedNodes.empty()) << "no texture, nothing selected";
    // A click only selects in the asset browser, so it must not leave an undo step.
    EXPECT_EQ(steps(), 0u);

    auto* disabled = inputRow<GX::PropSampler>("Disabled texture");
    // With a texture in the slot, the same kind of click selects that texture's file.
    disabled->onClick(disabled);
    ASSERT_EQ(window->assetsPanel->treeView->selectedNodes.size(), 1u);
    EXPECT_EQ(GX::TreeView::getNodePath(window->assetsPanel->treeView->selectedNodes.front()), box);

    disabled->onDelete(disabled);
    EXPECT_EQ(undoName(), "Clear text input disabled texture");
    EXPECT_EQ(disabled->texture, nullptr);
    EXPECT_EQ(a->getLooks().textures[GX::StateLooks::Disabled], nullptr);
    undo();
    EXPECT_EQ(a->getLooks().textures[GX::StateLooks::Disabled], texture);
    // The clear covered this input too, but its slot was empty before, so undo leaves it empty.
    EXPECT_EQ(b->getLooks().textures[GX::StateLooks::Disabled], nullptr);
    redo();
    EXPECT_EQ(a->getLooks().textures[GX::StateLooks::Disabled], nullptr);
}

// Switching to multi-line changes how the Text and Placeholder rows are built, so the inspector
// must be rebuilt after the edit, after undo and after redo.
TEST_F(TextInputInspector, MultilineTurnsTheTextRowsAtOnceAndUndoAndRedoFollow)
{
    GX::TextInput* i = input("Field");
    showObjects({i->getGameObject()});
    EXPECT_FALSE(inputRow<GX::PropString>("Text")->multiline);
    auto* multiline = inputRow<GX::PropBool>("Multiline");
    ui->advanceTime(1.0f, draw());
    // A real click in the row's value column rather than a call to onChange, so that drawing and
    // hit testing take part as well.
    ui->click(valueColumn(multiline, 10.0f), draw());
    // The rebuild may replace the clicked row, so the multiline pointer is not used past this
    // point and the other rows are looked up again.
    settle();
    EXPECT_TRUE(i->getMultiline());
    EXPECT_EQ(undoName(), "Change text input multiline");
    EXPECT_TRUE(inputRow<GX::PropString>("Text")->multiline) << "rebuilt at once";
    EXPECT_TRUE(inputRow<GX::PropString>("Placeholder")->multiline);

    undo();
    settle();
    EXPECT_FALSE(inputRow<GX::PropString>("Text")->multiline);
    EXPECT_FALSE(inputRow<GX::PropString>("Placeholder")->multiline);
    redo();
    settle();
    EXPECT_TRUE(inputRow<GX::PropString>("Placeholder")->multiline);
}

TEST_F(TextInputInspector, EveryTextInputEditSurvivesUndoRedoAndASavedScene)
{
    // The inputs below have no font of their own, so a default font is put in place first.
    copyAsset("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "../Builtin/Fonts/default.ttf");
    using E = GX::TextInputEditor;
    using I = GX::TextInput;
    // The same four numbers as a color for the handlers and as a vec4 for the component. All are
    // exact in binary, so == is reliable, and all differ, so swapped channels would show.
    const GX::Color c(0.25f, 0.5f, 0.75f, 0.625f);
    const glm::vec4 v(0.25f, 0.5f, 0.75f, 0.625f);
    // As well as the edit and its check, each case carries the name its undo step must have.
    struct Case
    {
        const char* label;
        std::function<void(E*)> edit;
        std::function<bool(const I&)> isNew;
        const char* step;
    };
    // Step names are compared word for word, and not all have the same prefix: font size says
    // "Change text input", while resolution, line spacing, word wrap and alignment say only
    // "Change text". In the text case each accented letter takes two bytes, so 8 bytes must decode
    // to 6 code points.
    const std::vector<Case> cases = {
        {"hover color", [&](E* e) { e->onChangeHoverColor(nullptr, c); },
         [&](const I& i) { return i.getLooks().hoverColor == v; }, "Change text input hovered color"},
        {"active color", [&](E* e) { e->onChangeActiveColor(nullptr, c); },
         [&](const I& i) { return i.getLooks().activeColor == v; }, "Change text input active color"},
        {"disabled color", [&](E* e) { e->onChangeDisabledColor(nullptr, c); },
         [&](const I& i) { return i.getLooks().disabledColor == v; }, "Change text input disabled color"},
        {"text color", [&](E* e) { e->onChangeTextColor(nullptr, c); },
         [&](const I& i) { return i.getTextColor() == v; }, "Change text input text color"},
        {"placeholder color", [&](E* e) { e->onChangePlaceholderColor(nullptr, c); },
         [&](const I& i) { return i.getPlaceholderColor() == v; }, "Change text input placeholder color"},
        {"image type", [](E* e) { e->onChangeImageType(nullptr, 1); },
         [](const I& i) { return i.getLooks().imageType == GX::ImageType::Sliced; }, "Change text input image type"},
        {"interactable", [](E* e) { e->onChangeInteractable(nullptr, false); },
         [](const I& i) { return !i.getInteractable(); }, "Change text input interactable"},
        {"multiline", [](E* e) { e->onChangeMultiline(nullptr, true); }, [](const I& i) { return i.getMultiline(); },
         "Change text input multiline"},
        {"padding", [](E* e) { e->onChangePadding(nullptr, {7.0f, 0.0f, 3.0f, 9.0f}); },
         [](const I& i) { return i.getPadding() == glm::vec4(7.0f, 0.0f, 3.0f, 9.0f); }, "Change text input padding"},
        {"text", [](E* e) { e->onChangeText(nullptr, "r\xC3\xA9sum\xC3\xA9"); },
         [](const I& i) { return i.getText() == "r\xC3\xA9sum\xC3\xA9" && i.getCodePoints().size() == 6; },
         "Change text input text"},
        {"placeholder", [](E* e) { e->onChangePlaceholder(nullptr, "Search"); },
         [](const I& i) { return i.getPlaceholder() == "Search"; }, "Change text input placeholder"},
        {"font size", [](E* e) { e->onChangeFontSize(nullptr, 33.0f); },
         [](const I& i) { return i.getDisplaySize() == 33.0f; }, "Change text input font size"},
        {"font resolution", [](E* e) { e->onChangeFontResolution(nullptr, 100); },
         [](const I& i) { return i.getFontResolution() == 100; }, "Change text font resolution"},
        {"line spacing", [](E* e) { e->onChangeLineSpacing(nullptr, 4.0f); },
         [](const I& i) { return i.getLineSpacing() == 4.0f; }, "Change text line spacing"},
        {"word wrap", [](E* e) { e->onChangeWordWrap(nullptr, 2); },
         [](const I& i) { return i.getWordWrap() == GX::WordWrap::BreakWord; }, "Change text word wrap"},
        {"horizontal", [](E* e) { e->onChangeHTextAlign(nullptr, 1); },
         [](const I& i) { return i.getTextHorizontalAlignment() == GX::TextHorizontalAlignment::Center; },
         "Change text horizontal alignment"},
        {"vertical", [](E* e) { e->onChangeVTextAlign(nullptr, 2); },
         [](const I& i) { return i.getTextVerticalAlignment() == GX::TextVerticalAlignment::Bottom; },
         "Change text vertical alignment"},
    };
    // A new input per case keeps the edits apart, and its name carries the label, so a failure can
    // be traced to its row in the table.
    for (const Case& k : cases)
        expectEditSurvives<I>(k.label, input(std::string("Saved ") + k.label), "TextInput",
                              [&] {
                                  k.edit(shown());
                                  // The name is checked inside the edit callback, right after the
                                  // change, while this step is still the latest one.
                                  EXPECT_EQ(undoName(), k.step);
                              },
                              k.isNew);

    GX::TextInput* guarded = input("Guarded");
    showObjects({guarded->getGameObject()});
    // A single non-finite component rejects the whole vector: the three valid ones are not applied
    // either, and all four sides stay at 5. A stored NaN would fail the comparison, since NaN
    // never equals anything.
    shown()->onChangePadding(nullptr, {NAN, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(guarded->getPadding(), glm::vec4(5.0f)) << "non-finite padding is ignored";
    // A negative size is refused in the same way, so the input keeps the 14 it started with.
    shown()->onChangeFontSize(nullptr, -1.0f);
    EXPECT_EQ(guarded->getDisplaySize(), 14.0f);
}
