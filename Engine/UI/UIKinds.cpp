// Scene-file conversions of the game UI components.

#include "UI/UIKinds.h"

#include <cmath>

#include "Assets/Texture.h"
#include "Core/CreatableComponents.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SUI.h"
#include "UI/Button.h"
#include "UI/Canvas.h"
#include "UI/Font.h"
#include "UI/Image.h"
#include "UI/Text.h"
#include "UI/TextInput.h"

namespace GX
{
    namespace
    {
        // An enum from a stored int; values outside 0..last keep the current one.
        template <typename E>
        E enumFrom(std::int32_t value, int last, E current)
        {
            // The range test runs on the stored integer before the cast, so no out-of-range
            // enumerator is ever made. With last = 3, a stored 3 is cast, while 4 or -1 returns
            // the value the component already had.
            return value >= 0 && value <= last ? static_cast<E>(value) : current;
        }

        // Drops the fraction toward zero, so 1919.9 gives 1919 and -0.5 gives 0.
        std::int32_t truncated(float value)
        {
            // This has to come before the clamp: fmin ignores a NaN operand, so NaN would
            // otherwise come out as the upper limit instead of 0.
            if (!std::isfinite(value))
                return 0;
            // 2147483520 is the largest float below 2^31, where floats lie 128 apart. A limit of
            // 2147483647 would round up to 2^31 as a float, and converting that to int32 is
            // undefined.
            return std::int32_t(std::trunc(std::fmax(std::fmin(value, 2147483520.0f), -2147483520.0f)));
        }

        // UI textures: no mipmaps, no compression.
        Texture* loadUITexture(const ComponentLoadContext& context, const std::string& name)
        {
            // An empty name stands for no texture and gives null without touching the loader. It
            // is the counterpart of textureName, which writes a null texture as an empty name, so
            // "no texture" survives saving and loading.
            return name.empty() ? nullptr
                                : Texture::load(context.assetsFolder, name, false, Texture::CompressionNone);
        }

        std::string textureName(const Texture* texture) { return texture ? texture->getName() : std::string(); }

        // Fills the part of a record that the element kinds share; the canvas has its own fields
        // and doesn't pass through here. The alignments are stored as their enumerator numbers, so
        // renumbering those enums would change the meaning of scenes already saved.
        void elementToRecord(const UIElement& element, SUIElement& record)
        {
            record.horizontalAlignment = std::int32_t(element.getHorizontalAlignment());
            record.verticalAlignment = std::int32_t(element.getVerticalAlignment());
            record.anchor = element.getAnchor();
            record.size = element.getSize();
            record.color = element.getColor();
            record.raycastTarget = element.getRaycastTarget();
        }

        // Reads the shared element fields back. A bad alignment number keeps the element's present
        // alignment, and a negative or non-finite size is ignored by setSize, so the element then
        // keeps its earlier size.
        void elementFromRecord(const SUIElement& record, UIElement& element)
        {
            element.setHorizontalAlignment(enumFrom(record.horizontalAlignment, 3, element.getHorizontalAlignment()));
            element.setVerticalAlignment(enumFrom(record.verticalAlignment, 3, element.getVerticalAlignment()));
            element.setSize(record.size.getValue());
            element.setColor(record.color.getValue());
            element.setRaycastTarget(record.raycastTarget);
            // The anchor goes last because setAnchor moves the element to hold its rectangle in
            // place, and that rectangle depends on the size. Set before setSize, it would work
            // with the old size, such as the default 64 by 64, rather than the loaded one.
            element.setAnchor(record.anchor.getValue());
        }

        // The state looks of a button or text input record.
        template <typename R>
        void looksToRecord(const StateLooks& looks, R& record)
        {
            // The record takes four textures but only three colours; no colour for the normal
            // state is written here. A state without a texture is stored as an empty name.
            record.normalTextureName = textureName(looks.textures[StateLooks::Normal]);
            record.hoverTextureName = textureName(looks.textures[StateLooks::Hover]);
            record.activeTextureName = textureName(looks.textures[StateLooks::Active]);
            record.disabledTextureName = textureName(looks.textures[StateLooks::Disabled]);
            record.hoverColor = looks.hoverColor;
            record.activeColor = looks.activeColor;
            record.disabledColor = looks.disabledColor;
            record.imageType = std::int32_t(looks.imageType);
        }

        // Overwrites all four texture slots, so an empty name in the record clears a slot to null
        // rather than leaving the texture that was there.
        template <typename R>
        void looksFromRecord(const ComponentLoadContext& context, const R& record, StateLooks& looks)
        {
            looks.textures[StateLooks::Normal] = loadUITexture(context, record.normalTextureName);
            looks.textures[StateLooks::Hover] = loadUITexture(context, record.hoverTextureName);
            looks.textures[StateLooks::Active] = loadUITexture(context, record.activeTextureName);
            looks.textures[StateLooks::Disabled] = loadUITexture(context, record.disabledTextureName);
            looks.hoverColor = record.hoverColor.getValue();
            looks.activeColor = record.activeColor.getValue();
            looks.disabledColor = record.disabledColor.getValue();
            looks.imageType = imageTypeFromInt(record.imageType);
        }

        // The text settings of a text or text input record.
        template <typename R>
        void settingsToRecord(const TextSettings& settings, R& record)
        {
            // Without a font the record's fontName stays as it was. On loading, an empty name
            // makes the text and input loaders skip setFont.
            if (Font* font = settings.getFont())
                record.fontName = font->getName();
            // The names cross here: the record's fontSize is the display size, while
            // fontResolution is the value that the loaders hand to setFontSize. Swapping the two
            // would still compile.
            record.fontSize = settings.getDisplaySize();
            record.fontResolution = settings.getFontResolution();
            record.lineSpacing = settings.getLineSpacing();
            record.textHorizontalAlignment = std::int32_t(settings.getTextHorizontalAlignment());
            record.textVerticalAlignment = std::int32_t(settings.getTextVerticalAlignment());
            record.wordWrap = std::int32_t(settings.getWordWrap());
        }

        // All but the font and the resolution, which each kind applies in its own order.
        template <typename R>
        void layoutFromRecord(const R& record, TextSettings& settings)
        {
            settings.setDisplaySize(record.fontSize);
            settings.setLineSpacing(record.lineSpacing);
            // The text alignments and the word wrap accept 0 to 2, one value fewer than the
            // element alignments. A stored 3 is valid in elementFromRecord but keeps the current
            // setting here.
            settings.setTextHorizontalAlignment(
                enumFrom(record.textHorizontalAlignment, 2, settings.getTextHorizontalAlignment()));
            settings.setTextVerticalAlignment(
                enumFrom(record.textVerticalAlignment, 2, settings.getTextVerticalAlignment()));
            settings.setWordWrap(enumFrom(record.wordWrap, 2, settings.getWordWrap()));
        }

        void canvasToRecord(Canvas& canvas, SCanvas& record)
        {
            // The reference size is held as floats but stored as whole numbers, so a fractional
            // size loses its fraction with each save: 1280.5 is stored as 1280 and loads as 1280.
            record.refScreenWidth = truncated(canvas.getRefScreenSize().x);
            record.refScreenHeight = truncated(canvas.getRefScreenSize().y);
            record.screenMatchSide = canvas.getScreenMatchSide();
            record.mode = std::int32_t(canvas.getMode());
        }

        // Applies the record at once and returns an empty function, as the other loaders below do,
        // so none of them leaves work for later. Only the mode is range-checked here (0 or 1); the
        // size and match side go to the setters as stored.
        std::function<void()> canvasFromRecord(const SCanvas& record, Canvas& canvas, const ComponentLoadContext&)
        {
            canvas.setRefScreenSize(glm::vec2(float(record.refScreenWidth), float(record.refScreenHeight)));
            canvas.setScreenMatchSide(record.screenMatchSide);
            canvas.setMode(enumFrom(record.mode, 1, canvas.getMode()));
            return {};
        }

        void imageToRecord(Image& image, SImage& record)
        {
            elementToRecord(image, record);
            record.textureName = textureName(image.getTexture());
            record.imageType = std::int32_t(image.getImageType());
        }

        std::function<void()> imageFromRecord(const SImage& record, Image& image, const ComponentLoadContext& context)
        {
            elementFromRecord(record, image);
            image.setImageType(imageTypeFromInt(record.imageType));
            image.setTexture(loadUITexture(context, record.textureName));
            return {};
        }

        // The same object is passed first as a UIElement and then as TextSettings, and each helper
        // fills its own part of the one record.
        void textToRecord(Text& text, SText& record)
        {
            elementToRecord(text, record);
            settingsToRecord(text, record);
            record.text = text.getText();
        }

        std::function<void()> textFromRecord(const SText& record, Text& text, const ComponentLoadContext& context)
        {
            elementFromRecord(record, text);
            // An empty name leaves the text with the font it already has.
            if (!record.fontName.empty())
                text.setFont(Font::load(context.assetsFolder, record.fontName));
            layoutFromRecord(record, text);
            // The resolution follows the font here, so it acts on the font just loaded.
            // inputFromRecord uses the opposite order, which is why layoutFromRecord leaves both
            // out.
            text.setFontSize(record.fontResolution);
            text.setText(record.text);
            return {};
        }

        void buttonToRecord(Button& button, SButton& record)
        {
            elementToRecord(button, record);
            looksToRecord(button.getLooks(), record);
            record.interactable = button.getInteractable();
        }

        std::function<void()> buttonFromRecord(const SButton& record, Button& button,
                                               const ComponentLoadContext& context)
        {
            elementFromRecord(record, button);
            // getLooks gives access to the button's own looks, so the helper writes straight into
            // the component and no setter is called afterwards.
            looksFromRecord(context, record, button.getLooks());
            button.setInteractable(record.interactable);
            return {};
        }

        // A mask stores nothing beyond the shared element fields.
        void maskToRecord(Mask& mask, SMask& record) { elementToRecord(mask, record); }

        std::function<void()> maskFromRecord(const SMask& record, Mask& mask, const ComponentLoadContext&)
        {
            elementFromRecord(record, mask);
            return {};
        }

        // Combines all three helpers: element fields, text settings and state looks go into one
        // record, followed by the fields only an input has. A field added here needs its matching
        // line in inputFromRecord, or it is saved and then lost on loading.
        void inputToRecord(TextInput& input, STextInput& record)
        {
            elementToRecord(input, record);
            settingsToRecord(input, record);
            looksToRecord(input.getLooks(), record);
            record.textColor = input.getTextColor();
            record.placeholderColor = input.getPlaceholderColor();
            record.text = input.getText();
            record.placeholder = input.getPlaceholder();
            record.multiline = input.getMultiline();
            record.padding = input.getPadding();
            record.interactable = input.getInteractable();
        }

        std::function<void()> inputFromRecord(const STextInput& record, TextInput& input,
                                              const ComponentLoadContext& context)
        {
            elementFromRecord(record, input);
            looksFromRecord(context, record, input.getLooks());
            input.setTextColor(record.textColor.getValue());
            input.setPlaceholderColor(record.placeholderColor.getValue());
            input.setText(record.text);
            input.setPlaceholder(record.placeholder);
            input.setMultiline(record.multiline);
            layoutFromRecord(record, input);
            input.setPadding(record.padding.getValue());
            input.setInteractable(record.interactable);
            // The resolution clears the glyph sets of the font in use now, before the input's own font is set.
            input.setFontSize(record.fontResolution);
            // With an empty name the input keeps the font it had, the same one the resolution was
            // just applied to.
            if (!record.fontName.empty())
                input.setFont(Font::load(context.assetsFolder, record.fontName));
            return {};
        }

        // Ties a component class C to its record type R. The member pointer names the vector in
        // SGameObject that holds the records of this kind, and the two functions convert in each
        // direction.
        template <typename C, typename R>
        void addKind(const char* name, int order, std::vector<R> SGameObject::*list,
                     void (*toRecord)(C&, R&),
                     std::function<void()> (*fromRecord)(const R&, C&, const ComponentLoadContext&))
        {
            ComponentKind kind = ComponentKinds::define<C, R>(name, order, list, toRecord, fromRecord);
            // Cloning goes through the component's onClone. UIElement's version returns null, so a
            // new element kind has to override it to be cloned.
            kind.clone = ComponentKinds::cloneByOnClone<C>();
            ComponentKinds::add(std::move(kind));
        }
    }

    // A new kind needs a record type, a list in SGameObject, an order constant, two conversion
    // functions and an addKind call here. Being creatable from scripts is a separate entry in the
    // second list. Those factories return a raw pointer from new and keep no copy, so the caller
    // takes over the component.
    void registerUIKinds()
    {
        addKind<Canvas, SCanvas>("Canvas", ComponentKinds::CanvasOrder, &SGameObject::canvases, canvasToRecord,
                                 canvasFromRecord);
        addKind<Image, SImage>("Image", ComponentKinds::ImageOrder, &SGameObject::images, imageToRecord,
                               imageFromRecord);
        addKind<Text, SText>("Text", ComponentKinds::TextOrder, &SGameObject::texts, textToRecord, textFromRecord);
        addKind<Button, SButton>("Button", ComponentKinds::ButtonOrder, &SGameObject::buttons, buttonToRecord,
                                 buttonFromRecord);
        addKind<Mask, SMask>("Mask", ComponentKinds::MaskOrder, &SGameObject::masks, maskToRecord, maskFromRecord);
        addKind<TextInput, STextInput>("TextInput", ComponentKinds::TextInputOrder, &SGameObject::textInputs,
                                       inputToRecord, inputFromRecord);

        // What scripts may add, one of each per object (not text inputs).
        CreatableComponents::add({"Button", true, [] { return new Button(); }});
        CreatableComponents::add({"Canvas", true, [] { return new Canvas(); }});
        CreatableComponents::add({"Image", true, [] { return new Image(); }});
        CreatableComponents::add({"Mask", true, [] { return new Mask(); }});
        CreatableComponents::add({"Text", true, [] { return new Text(); }});
    }
}
