// The button and image inspectors hosted by the object inspector: their rows
// after the common ones, a hover texture over three buttons with its undo, an
// empty slot's Delete still recorded, image files only, and edits that
// survive undo, redo and a saved scene.
#include <gtest/gtest.h>

#include "Assets/Texture.h"
#include "Inspectors/ButtonImageEditors.h"
#include "UI/Button.h"
#include "UI/Image.h"
#include "UiInspectorSupport.h"

namespace
{
    // Two different pictures, so that a test can tell the texture a slot had before from the one
    // dropped on it.
    const char* const boxImage = "/usr/share/assimp/models/LWO/LWO2/boxuv.png";
    const char* const uvImage = "/usr/share/assimp/models/LWO/LWO2/uvtest.png";
    // The order is part of the expectation, since label lists are compared element by element. The
    // empty string is a row without a label and must keep its place.
    const std::vector<std::string> common = {"Size", "", "Anchor", "Horizontal alignment", "Vertical alignment",
                                             "Raycast target", "Color"};

    // Builds objects with one UI component and reads the rows the object inspector hosts for it.
    // The row lookups see the inspector in its current state, so the objects have to be shown
    // first.
    class ButtonImageInspector : public TestSupport::UiInspectorTest
    {
    protected:
        GX::Button* button(const std::string& name) { return add<GX::Button>(make(name)); }
        GX::Image* uiImage(const std::string& name) { return add<GX::Image>(make(name)); }
        // The row type defaults to the base class; a test names the concrete one to reach members
        // such as value or onDrop.
        template <class R = GX::Property>
        R* buttonRow(const std::string& label) const { return hosted<R>("Button", label); }
        template <class R = GX::Property>
        R* imageRow(const std::string& label) const { return hosted<R>("Image", label); }
        std::vector<std::string> shownLabels() const
        {
            std::vector<std::string> labels;
            // Takes the hosted editor's rows in their own order, those without a label included.
            for (GX::Property* row : objectEditor()->uiElementEditor->properties)
                labels.push_back(row->name);
            return labels;
        }
        GX::Texture* texture(const std::string& relative)
        {
            return GX::Texture::load(assets, relative, false, GX::Texture::CompressionNone, false, true);
        }
        // Null when the button has no texture for that state, which the undo checks depend on.
        static GX::Texture* hover(const GX::Button* b) { return b->getLooks().textures[GX::StateLooks::Hover]; }
        static std::vector<std::string> with(std::vector<std::string> rest)
        {
            // Works on a copy, so the shared list stays as it is. The 7 common labels and the
            // button's 9 give 16; an image's 2 give 9.
            std::vector<std::string> list = common;
            list.insert(list.end(), rest.begin(), rest.end());
            return list;
        }
    };
}

TEST_F(ButtonImageInspector, TheRowsFollowTheCommonOnesInOrder)
{
    GX::Button* b = button("Button");
    // Set before the button is shown, so the rows have to take their values from the component
    // when they are built.
    b->getLooks().activeColor = glm::vec4(0.1f, 0.2f, 0.3f, 1.0f);
    b->setInteractable(false);
    showObjects({b->getGameObject()});
    EXPECT_EQ(objectEditor()->uiElementEditor->name, "ButtonEditor");
    EXPECT_EQ(shownLabels(), with({"Hover color", "Active color", "Disabled color", "Image type", "Texture",
                                   "Hover texture", "Active texture", "Disabled texture", "Interactable"}));
    // Checking values as well as labels catches a row that stands in the right place but is bound
    // to another state's colour.
    EXPECT_EQ(buttonRow<GX::PropColorPicker>("Active color")->value, GX::Color(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_FALSE(buttonRow<GX::PropBool>("Interactable")->value);

    GX::Image* i = uiImage("Picture");
    i->setImageType(GX::ImageType::Sliced);
    showObjects({i->getGameObject()});
    EXPECT_EQ(objectEditor()->uiElementEditor->name, "ImageEditor");
    EXPECT_EQ(shownLabels(), with({"Image type", "Texture"}));
    // Sliced is the second entry of the list, index 1. The edits further down pick the same index.
    EXPECT_EQ(imageRow<GX::PropComboBox>("Image type")->currentIndex, 1);
    auto* slot = imageRow<GX::PropSampler>("Texture");
    // The slot judges by the extension, given without a dot.
    EXPECT_TRUE(slot->isSupportedFormat("png", window->assetsPanel->treeView));
    EXPECT_FALSE(slot->isSupportedFormat("exr", window->assetsPanel->treeView)) << "an .exr cannot be dropped";
}

TEST_F(ButtonImageInspector, AHoverTextureOnThreeButtonsIsOneStepAndUndoGivesEachItsOwnOrNone)
{
    const std::string box = copyAsset(boxImage, "Images/box.png");
    const std::string uv = copyAsset(uvImage, "Images/uv.png");
    GX::Button* a = button("A");
    GX::Button* b = button("B");
    GX::Button* c = button("C");
    GX::Texture* old = texture(uv);
    // Written directly to the component and so not recorded, which lets the step count below be
    // exactly one. The other two buttons keep an empty slot to give undo a mixed state to restore.
    a->getLooks().textures[GX::StateLooks::Hover] = old;
    showObjects({a->getGameObject(), b->getGameObject(), c->getGameObject()});
    auto* slot = buttonRow<GX::PropSampler>("Hover texture");
    // Calls the row's handler as a drop would, with the row itself and the tree node of the file.
    slot->onDrop(slot, assetNode(box));
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(undoName(), "Change button hovered texture");
    GX::Texture* dropped = hover(a);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->getName(), box);
    EXPECT_FALSE(dropped->generateMipmaps);
    // The buttons share one loaded texture, so comparing pointers is enough.
    EXPECT_EQ(hover(b), dropped);
    EXPECT_EQ(hover(c), dropped);
    // One string more than there are buttons: three give 4 here, and the single button of the
    // delete test gives 2.
    EXPECT_EQ(GX::Undo::records.back()->stringData.size(), 4u);
    undo();
    // Undo has to bring back the very same texture object for the first button and null for the
    // others, not one value for the whole selection.
    EXPECT_EQ(hover(a), old);
    EXPECT_EQ(hover(b), nullptr);
    EXPECT_EQ(hover(c), nullptr);
    redo();
    EXPECT_EQ(hover(b), dropped);
    // Reopening replaces the objects, so the old button pointers are not used from here on and the
    // texture is compared by name.
    GX::Button* back = saveAndReopen<GX::Button>("B", "Button");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(hover(back), nullptr);
    EXPECT_EQ(hover(back)->getName(), box);
}

TEST_F(ButtonImageInspector, DeleteOnAnEmptySlotStillRecordsItsClearStep)
{
    GX::Button* b = button("Button");
    showObjects({b->getGameObject()});
    auto* slot = buttonRow<GX::PropSampler>("Texture");
    // The slot is already empty, so the button does not change, yet the step must be there.
    slot->onDelete(slot);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(undoName(), "Clear button texture");
    EXPECT_EQ(GX::Undo::records.back()->stringData.size(), 2u);
    undo();
    // Undo has no earlier texture to load and must leave the slot null. Redo then clears a slot
    // that is empty already.
    EXPECT_EQ(b->getLooks().textures[GX::StateLooks::Normal], nullptr);
    redo();
    EXPECT_EQ(b->getLooks().textures[GX::StateLooks::Normal], nullptr);
}

TEST_F(ButtonImageInspector, ImageAndButtonEditsSurviveUndoRedoAndASavedScene)
{
    const std::string box = copyAsset(boxImage, "Images/box.png");
    // Each edit on an object of its own: reopening the scene replaces the objects.
    expectEditSurvives<GX::Image>(
        "image texture", uiImage("Picture 1"), "Image",
        [&] {
            // Looked up inside the edit because nothing has been shown before: the helper puts the
            // object into the inspector first.
            auto* slot = imageRow<GX::PropSampler>("Texture");
            slot->onDrop(slot, assetNode(box));
            EXPECT_EQ(undoName(), "Change image texture");
        },
        [&](const GX::Image& image) { return image.getTexture() && image.getTexture()->getName() == box; });
    // Picks by position in the list and checks the stored value, so it also ties index 1 to
    // Sliced.
    expectEditSurvives<GX::Image>(
        "image type", uiImage("Picture 2"), "Image", [&] { pick(imageRow<GX::PropComboBox>("Image type"), 1); },
        [](const GX::Image& image) { return image.getImageType() == GX::ImageType::Sliced; });

    expectEditSurvives<GX::Button>(
        "disabled colour", button("Button 1"), "Button",
        [&] {
            auto* row = buttonRow<GX::PropColorPicker>("Disabled color");
            // These fractions are exact in binary floating point, so the comparison with == after
            // saving and loading need not allow for rounding.
            row->onChange(row, GX::Color(0.25f, 0.5f, 0.75f, 1.0f));
            EXPECT_EQ(undoName(), "Change button disabled color");
        },
        [](const GX::Button& button) { return button.getLooks().disabledColor == glm::vec4(0.25f, 0.5f, 0.75f, 1.0f); });
    expectEditSurvives<GX::Button>(
        "interactable", button("Button 2"), "Button",
        [&] {
            auto* row = buttonRow<GX::PropBool>("Interactable");
            // The handler receives the new value as an argument; the row's own value is not set
            // here.
            row->onChange(row, false);
            EXPECT_EQ(undoName(), "Change button interactable");
        },
        [](const GX::Button& button) { return !button.getInteractable(); });
    // A button keeps its image type among its looks, unlike an image, so the same choice is tested
    // again on the other path.
    expectEditSurvives<GX::Button>(
        "image type", button("Button 3"), "Button", [&] { pick(buttonRow<GX::PropComboBox>("Image type"), 1); },
        [](const GX::Button& button) { return button.getLooks().imageType == GX::ImageType::Sliced; });
}
