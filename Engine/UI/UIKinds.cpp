// Scene-file conversions of the game UI components.

#include "UI/UIKinds.h"

#include <cmath>

#include "Assets/Texture.h"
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
            return value >= 0 && value <= last ? static_cast<E>(value) : current;
        }

        std::int32_t truncated(float value)
        {
            if (!std::isfinite(value))
                return 0;
            return std::int32_t(std::trunc(std::fmax(std::fmin(value, 2147483520.0f), -2147483520.0f)));
        }

        // UI textures: no mipmaps, no compression.
        Texture* loadUITexture(const ComponentLoadContext& context, const std::string& name)
        {
            return name.empty() ? nullptr
                                : Texture::load(context.assetsFolder, name, false, Texture::CompressionNone);
        }

        std::string textureName(const Texture* texture) { return texture ? texture->getName() : std::string(); }

        void elementToRecord(const UIElement& element, SUIElement& record)
        {
            record.horizontalAlignment = std::int32_t(element.getHorizontalAlignment());
            record.verticalAlignment = std::int32_t(element.getVerticalAlignment());
            record.anchor = element.getAnchor();
            record.size = element.getSize();
            record.color = element.getColor();
            record.raycastTarget = element.getRaycastTarget();
        }

        void elementFromRecord(const SUIElement& record, UIElement& element)
        {
            element.setHorizontalAlignment(enumFrom(record.horizontalAlignment, 3, element.getHorizontalAlignment()));
            element.setVerticalAlignment(enumFrom(record.verticalAlignment, 3, element.getVerticalAlignment()));
            element.setSize(record.size.getValue());
            element.setColor(record.color.getValue());
            element.setRaycastTarget(record.raycastTarget);
            element.setAnchor(record.anchor.getValue());
        }

        void looksToRecord(const StateLooks& looks, std::string& normal, std::string& hover, std::string& active,
                           std::string& disabled)
        {
            normal = textureName(looks.textures[StateLooks::Normal]);
            hover = textureName(looks.textures[StateLooks::Hover]);
            active = textureName(looks.textures[StateLooks::Active]);
            disabled = textureName(looks.textures[StateLooks::Disabled]);
        }

        void looksFromRecord(const ComponentLoadContext& context, StateLooks& looks, const std::string& normal,
                             const std::string& hover, const std::string& active, const std::string& disabled)
        {
            looks.textures[StateLooks::Normal] = loadUITexture(context, normal);
            looks.textures[StateLooks::Hover] = loadUITexture(context, hover);
            looks.textures[StateLooks::Active] = loadUITexture(context, active);
            looks.textures[StateLooks::Disabled] = loadUITexture(context, disabled);
        }

        void canvasToRecord(Canvas& canvas, SCanvas& record)
        {
            record.refScreenWidth = truncated(canvas.getRefScreenSize().x);
            record.refScreenHeight = truncated(canvas.getRefScreenSize().y);
            record.screenMatchSide = canvas.getScreenMatchSide();
            record.mode = std::int32_t(canvas.getMode());
        }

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

        void textToRecord(Text& text, SText& record)
        {
            elementToRecord(text, record);
            if (Font* font = text.getFont())
                record.fontName = font->getName();
            record.fontSize = text.getDisplaySize();
            record.fontResolution = text.getFontResolution();
            record.lineSpacing = text.getLineSpacing();
            record.text = text.getText();
            record.textHorizontalAlignment = std::int32_t(text.getTextHorizontalAlignment());
            record.textVerticalAlignment = std::int32_t(text.getTextVerticalAlignment());
            record.wordWrap = std::int32_t(text.getWordWrap());
        }

        std::function<void()> textFromRecord(const SText& record, Text& text, const ComponentLoadContext& context)
        {
            elementFromRecord(record, text);
            if (!record.fontName.empty())
                text.setFont(Font::load(context.assetsFolder, record.fontName));
            text.setDisplaySize(record.fontSize);
            text.setLineSpacing(record.lineSpacing);
            text.setTextHorizontalAlignment(enumFrom(record.textHorizontalAlignment, 2, text.getTextHorizontalAlignment()));
            text.setTextVerticalAlignment(enumFrom(record.textVerticalAlignment, 2, text.getTextVerticalAlignment()));
            text.setWordWrap(enumFrom(record.wordWrap, 2, text.getWordWrap()));
            text.setFontSize(record.fontResolution);
            text.setText(record.text);
            return {};
        }

        void buttonToRecord(Button& button, SButton& record)
        {
            elementToRecord(button, record);
            const StateLooks& looks = button.getLooks();
            looksToRecord(looks, record.normalTextureName, record.hoverTextureName, record.activeTextureName,
                          record.disabledTextureName);
            record.hoverColor = looks.hoverColor;
            record.activeColor = looks.activeColor;
            record.disabledColor = looks.disabledColor;
            record.interactable = button.getInteractable();
            record.imageType = std::int32_t(looks.imageType);
        }

        std::function<void()> buttonFromRecord(const SButton& record, Button& button,
                                               const ComponentLoadContext& context)
        {
            elementFromRecord(record, button);
            StateLooks& looks = button.getLooks();
            looksFromRecord(context, looks, record.normalTextureName, record.hoverTextureName,
                            record.activeTextureName, record.disabledTextureName);
            looks.hoverColor = record.hoverColor.getValue();
            looks.activeColor = record.activeColor.getValue();
            looks.disabledColor = record.disabledColor.getValue();
            looks.imageType = imageTypeFromInt(record.imageType);
            button.setInteractable(record.interactable);
            return {};
        }

        void maskToRecord(Mask& mask, SMask& record) { elementToRecord(mask, record); }

        std::function<void()> maskFromRecord(const SMask& record, Mask& mask, const ComponentLoadContext&)
        {
            elementFromRecord(record, mask);
            return {};
        }

        void inputToRecord(TextInput& input, STextInput& record)
        {
            elementToRecord(input, record);
            if (Font* font = input.getFont())
                record.fontName = font->getName();
            StateLooks& looks = input.getLooks();
            looksToRecord(looks, record.normalTextureName, record.hoverTextureName, record.activeTextureName,
                          record.disabledTextureName);
            record.hoverColor = looks.hoverColor;
            record.activeColor = looks.activeColor;
            record.disabledColor = looks.disabledColor;
            record.textColor = input.getTextColor();
            record.placeholderColor = input.getPlaceholderColor();
            record.imageType = std::int32_t(looks.imageType);
            record.text = input.getText();
            record.placeholder = input.getPlaceholder();
            record.multiline = input.getMultiline();
            record.fontSize = input.getDisplaySize();
            record.fontResolution = input.getFontResolution();
            record.lineSpacing = input.getLineSpacing();
            record.padding = input.getPadding();
            record.textHorizontalAlignment = std::int32_t(input.getTextHorizontalAlignment());
            record.textVerticalAlignment = std::int32_t(input.getTextVerticalAlignment());
            record.wordWrap = std::int32_t(input.getWordWrap());
            record.interactable = input.getInteractable();
        }

        std::function<void()> inputFromRecord(const STextInput& record, TextInput& input,
                                              const ComponentLoadContext& context)
        {
            elementFromRecord(record, input);
            StateLooks& looks = input.getLooks();
            looksFromRecord(context, looks, record.normalTextureName, record.hoverTextureName,
                            record.activeTextureName, record.disabledTextureName);
            looks.hoverColor = record.hoverColor.getValue();
            looks.activeColor = record.activeColor.getValue();
            looks.disabledColor = record.disabledColor.getValue();
            looks.imageType = imageTypeFromInt(record.imageType);
            input.setTextColor(record.textColor.getValue());
            input.setPlaceholderColor(record.placeholderColor.getValue());
            input.setText(record.text);
            input.setPlaceholder(record.placeholder);
            input.setMultiline(record.multiline);
            input.setDisplaySize(record.fontSize);
            input.setLineSpacing(record.lineSpacing);
            input.setPadding(record.padding.getValue());
            input.setTextHorizontalAlignment(
                enumFrom(record.textHorizontalAlignment, 2, input.getTextHorizontalAlignment()));
            input.setTextVerticalAlignment(enumFrom(record.textVerticalAlignment, 2, input.getTextVerticalAlignment()));
            input.setWordWrap(enumFrom(record.wordWrap, 2, input.getWordWrap()));
            input.setInteractable(record.interactable);
            // The resolution clears the glyph sets of the font in use now, before the input's own font is set.
            input.setFontSize(record.fontResolution);
            if (!record.fontName.empty())
                input.setFont(Font::load(context.assetsFolder, record.fontName));
            return {};
        }

        template <typename C, typename R>
        void addKind(const char* name, int order, std::vector<R> SGameObject::*list,
                     void (*toRecord)(C&, R&),
                     std::function<void()> (*fromRecord)(const R&, C&, const ComponentLoadContext&))
        {
            ComponentKind kind = ComponentKinds::define<C, R>(name, order, list, toRecord, fromRecord);
            kind.clone = ComponentKinds::cloneByOnClone<C>();
            ComponentKinds::add(std::move(kind));
        }
    }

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
    }
}
