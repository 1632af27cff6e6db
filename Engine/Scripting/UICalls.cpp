// Handlers of the game UI: the element base (colour, anchor, alignment,
// size, position, screen rectangle, hover, canvas), Canvas, Image, Button,
// TextInput and Text. Texts cross in UTF-8 both ways, unconverted, as the
// components keep them.

#include "InternalCallTable.g.h"

#include <mono/metadata/object.h>

#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Scripting/CallSupport.h"
#include "UI/Button.h"
#include "UI/Canvas.h"
#include "UI/Font.h"
#include "UI/Image.h"
#include "UI/Text.h"
#include "UI/TextInput.h"
#include "UI/UIElement.h"

namespace GX::InternalCalls
{
    namespace
    {
        // Null when the managed object has no component behind it or the component is not a
        // UIElement, so the handlers below test the result before use.
        UIElement* elementOf(MonoObject* self) { return componentAs<UIElement>(self); }

        // The state looks of a button or a text input, or null.
        StateLooks* looksOf(MonoObject* self)
        {
            // The component is tried against both classes in turn. A null component needs no test
            // of its own, because dynamic_cast on a null pointer gives null.
            Component* component = componentOf(self);
            if (auto* button = dynamic_cast<Button*>(component))
                return &button->getLooks();
            if (auto* input = dynamic_cast<TextInput*>(component))
                return &input->getLooks();
            // Any other component, an Image among them, has no state looks: the getters built on
            // this answer null or write nothing, and the setters do nothing. The pointer returned
            // above leads into the component itself, so it must not be kept beyond the call.
            return nullptr;
        }

        // `slot` indexes the looks' texture array without a range check; the handlers below pass
        // only the StateLooks constants Normal, Hover, Active and Disabled.
        MonoObject* lookTexture(MonoObject* self, int slot)
        {
            StateLooks* looks = looksOf(self);
            return looks ? twinOf(looks->textures[slot]) : nullptr;
        }
        void setLookTexture(MonoObject* self, int slot, MonoObject* texture)
        {
            // Written straight into the looks, with no setter of the button or text input in
            // between. Code that must react to a changed texture cannot rely on being called from
            // here.
            if (StateLooks* looks = looksOf(self))
                looks->textures[slot] = assetAs<Texture>(texture);
        }
        // The member pointer picks which colour to copy, so one function serves hover, active and
        // disabled. Without looks, `value` is left as the caller passed it.
        void lookColor(MonoObject* self, glm::vec4 StateLooks::*member, float* value)
        {
            if (StateLooks* looks = looksOf(self))
                writeVec4(value, looks->*member);
        }
        void setLookColor(MonoObject* self, glm::vec4 StateLooks::*member, float* value)
        {
            // Both conditions must hold: there are looks to change and there is a colour to read.
            // A null `value` leaves the stored colour as it was.
            if (StateLooks* looks = looksOf(self); looks && value)
                looks->*member = readVec4(value);
        }

        // UTF-8 out and in, without a code page between.
        MonoString* utf8String(const std::string& text)
        {
            // Without a domain no managed string can be created, so the result is null, not an
            // empty string. mono_string_new takes a zero-terminated text, so the string ends at
            // the first zero byte.
            return APIManager::domain ? mono_string_new(APIManager::domain, text.c_str()) : nullptr;
        }
        std::string utf8Text(MonoString* text)
        {
            // A null managed string becomes an empty text, so a script that assigns null to a text
            // clears it.
            if (!text)
                return std::string();
            // Mono allocates this buffer and the caller owns it. It has to be copied into `result`
            // before mono_free releases it, and it must be released by mono_free, not by delete or
            // free.
            char* bytes = mono_string_to_utf8(text);
            // The conversion gives null when it fails, and a std::string must not be built from a
            // null pointer; such a text becomes empty.
            std::string result = bytes ? bytes : "";
            mono_free(bytes);
            return result;
        }

        // The cast asks for the shared text settings instead of one component class, which lets
        // the alignment handlers at the end serve both Text and TextInput. Null for any other
        // component.
        TextSettings* settingsOf(MonoObject* self) { return dynamic_cast<TextSettings*>(componentOf(self)); }
    }

    void uiElementGetColor(MonoObject* self, float* value)
    {
        // When `self` is no UI element nothing is written, so the caller sees whatever its buffer
        // held before. The other getters that fill a float buffer do the same.
        if (UIElement* element = elementOf(self))
            writeVec4(value, element->getColor());
    }

    void uiElementSetColor(MonoObject* self, float* value)
    {
        // `value` is tested as well because it is read through: a null buffer leaves the colour
        // unchanged.
        if (UIElement* element = elementOf(self); element && value)
            element->setColor(readVec4(value));
    }

    void uiElementGetAnchor(MonoObject* self, float* value)
    {
        if (UIElement* element = elementOf(self))
            writeVec2(value, element->getAnchor());
    }

    // The element keeps its place: it and its children move by the anchor change times the size.
    void uiElementSetAnchor(MonoObject* self, float* value)
    {
        if (UIElement* element = elementOf(self); element && value)
            element->setAnchor(readVec2(value));
    }

    std::int32_t uiElementGetHorizontalAlignment(MonoObject* self)
    {
        UIElement* element = elementOf(self);
        // A missing element answers 0, which is also within the range of real alignments, so the
        // caller cannot tell the two cases apart.
        return element ? std::int32_t(element->getHorizontalAlignment()) : 0;
    }

    // Stored unchanged; the layout applies none of its cases to a value outside 0..3.
    void uiElementSetHorizontalAlignment(MonoObject* self, std::int32_t value)
    {
        if (UIElement* element = elementOf(self))
            element->setHorizontalAlignment(static_cast<UIElement::HorizontalAlignment>(value));
    }

    std::int32_t uiElementGetVerticalAlignment(MonoObject* self)
    {
        UIElement* element = elementOf(self);
        return element ? std::int32_t(element->getVerticalAlignment()) : 0;
    }

    void uiElementSetVerticalAlignment(MonoObject* self, std::int32_t value)
    {
        // The number is cast without a range check, as for the horizontal alignment.
        if (UIElement* element = elementOf(self))
            element->setVerticalAlignment(static_cast<UIElement::VerticalAlignment>(value));
    }

    void uiElementGetSize(MonoObject* self, float* value)
    {
        if (UIElement* element = elementOf(self))
            writeVec2(value, element->getSize());
    }

    // The transform does not move.
    void uiElementSetSize(MonoObject* self, float* value)
    {
        if (UIElement* element = elementOf(self); element && value)
            element->setSize(readVec2(value));
    }

    MonoBoolean uiElementGetHovered(MonoObject* self)
    {
        UIElement* element = elementOf(self);
        // The && yields a plain true or false, so a missing element reads as not hovered.
        return element && element->getInteraction().hovered;
    }

    MonoObject* uiElementGetCanvas(MonoObject* self)
    {
        UIElement* element = elementOf(self);
        return element ? twinOf(element->getCanvas()) : nullptr;
    }

    void uiElementGetPosition(MonoObject* self, float* value)
    {
        // An element can be without a transform, so both are tested before the position is read;
        // without either, the buffer stays untouched.
        if (UIElement* element = elementOf(self); element && element->getTransform())
            writeVec3(value, element->getTransform()->getPosition());
    }

    // Moves the element's transform, children following.
    void uiElementSetPosition(MonoObject* self, float* value)
    {
        // The transform is tested before `value` is read. The second argument of setPosition makes
        // the children follow; without it the handler would no longer keep the rule stated above.
        if (UIElement* element = elementOf(self); element && element->getTransform() && value)
            element->getTransform()->setPosition(readVec3(value), true);
    }

    // Left, top, right, bottom in screen pixels.
    void uiElementGetRect(MonoObject* self, float* value)
    {
        if (UIElement* element = elementOf(self))
        {
            // The handler works on its own copy, so the four numbers belong to one state of the
            // rectangle. The last two are edges, not a size: left 10, top 20, right 110, bottom 60
            // is written as 10, 20, 110, 60, and the width of 100 is for the caller to work out.
            const UIRect rect = element->getRect();
            writeVec4(value, glm::vec4(rect.left, rect.top, rect.right, rect.bottom));
        }
    }

    float canvasGetScale(MonoObject* self)
    {
        Canvas* canvas = componentAs<Canvas>(self);
        // 0 stands for a missing canvas, so a caller that divides by the scale has to test it
        // first.
        return canvas ? canvas->scale : 0.0f;
    }

    // An image's texture, or the normal-state texture of a button or text input.
    MonoObject* uiGetNormalTexture(MonoObject* self)
    {
        // The image is tried first because it keeps its texture itself and has no looks;
        // everything else goes on to the state textures.
        if (Image* image = componentAs<Image>(self))
            return twinOf(image->getTexture());
        return lookTexture(self, StateLooks::Normal);
    }

    void uiSetNormalTexture(MonoObject* self, MonoObject* texture)
    {
        // The return ends the handler once an image has taken the texture, so the looks are not
        // tried as well.
        if (Image* image = componentAs<Image>(self))
            return image->setTexture(assetAs<Texture>(texture));
        setLookTexture(self, StateLooks::Normal, texture);
    }

    MonoObject* uiGetHoverTexture(MonoObject* self) { return lookTexture(self, StateLooks::Hover); }
    void uiSetHoverTexture(MonoObject* self, MonoObject* texture) { setLookTexture(self, StateLooks::Hover, texture); }
    MonoObject* uiGetActiveTexture(MonoObject* self) { return lookTexture(self, StateLooks::Active); }
    void uiSetActiveTexture(MonoObject* self, MonoObject* texture) { setLookTexture(self, StateLooks::Active, texture); }
    MonoObject* uiGetDisabledTexture(MonoObject* self) { return lookTexture(self, StateLooks::Disabled); }
    void uiSetDisabledTexture(MonoObject* self, MonoObject* texture)
    {
        setLookTexture(self, StateLooks::Disabled, texture);
    }

    // Hover, active and disabled each pass their own member to the shared helpers. A new state
    // colour needs only a member of StateLooks and one such pair. There is no normal-state pair
    // here.
    void uiGetHoverColor(MonoObject* self, float* value) { lookColor(self, &StateLooks::hoverColor, value); }
    void uiSetHoverColor(MonoObject* self, float* value) { setLookColor(self, &StateLooks::hoverColor, value); }
    void uiGetActiveColor(MonoObject* self, float* value) { lookColor(self, &StateLooks::activeColor, value); }
    void uiSetActiveColor(MonoObject* self, float* value) { setLookColor(self, &StateLooks::activeColor, value); }
    void uiGetDisabledColor(MonoObject* self, float* value) { lookColor(self, &StateLooks::disabledColor, value); }
    void uiSetDisabledColor(MonoObject* self, float* value) { setLookColor(self, &StateLooks::disabledColor, value); }

    MonoBoolean buttonGetInteractable(MonoObject* self)
    {
        Button* button = componentAs<Button>(self);
        // False means either a disabled button or no button at all.
        return button && button->getInteractable();
    }

    void buttonSetInteractable(MonoObject* self, MonoBoolean value)
    {
        if (Button* button = componentAs<Button>(self))
            button->setInteractable(value);
    }

    MonoBoolean textInputGetInteractable(MonoObject* self)
    {
        TextInput* input = componentAs<TextInput>(self);
        return input && input->getInteractable();
    }

    void textInputSetInteractable(MonoObject* self, MonoBoolean value)
    {
        if (TextInput* input = componentAs<TextInput>(self))
            input->setInteractable(value);
    }

    MonoString* textInputGetText(MonoObject* self)
    {
        TextInput* input = componentAs<TextInput>(self);
        // Null means there is no text input, while an empty input gives an empty string, as long
        // as a domain exists.
        return input ? utf8String(input->getText()) : nullptr;
    }

    void textInputSetText(MonoObject* self, MonoString* text)
    {
        // The text is converted only once the input is found. Null arrives as an empty text
        // through utf8Text.
        if (TextInput* input = componentAs<TextInput>(self))
            input->setText(utf8Text(text));
    }

    MonoObject* textInputGetFont(MonoObject* self)
    {
        TextInput* input = componentAs<TextInput>(self);
        return input ? twinOf(input->getFont()) : nullptr;
    }

    // Null draws with the default font.
    void textInputSetFont(MonoObject* self, MonoObject* font)
    {
        if (TextInput* input = componentAs<TextInput>(self))
            input->setFont(assetAs<Font>(font));
    }

    float textInputGetFontSize(MonoObject* self)
    {
        TextInput* input = componentAs<TextInput>(self);
        // A missing component answers 0. The size read here is the display size, the same value
        // that the setter changes.
        return input ? input->getDisplaySize() : 0.0f;
    }

    void textInputSetFontSize(MonoObject* self, float value)
    {
        if (TextInput* input = componentAs<TextInput>(self))
            input->setDisplaySize(value);
    }

    MonoString* textGetText(MonoObject* self)
    {
        Text* text = componentAs<Text>(self);
        // As with a text input, null tells a missing component from an empty text.
        return text ? utf8String(text->getText()) : nullptr;
    }

    void textSetText(MonoObject* self, MonoString* value)
    {
        if (Text* text = componentAs<Text>(self))
            text->setText(utf8Text(value));
    }

    MonoObject* textGetFont(MonoObject* self)
    {
        Text* text = componentAs<Text>(self);
        return text ? twinOf(text->getFont()) : nullptr;
    }

    void textSetFont(MonoObject* self, MonoObject* font)
    {
        if (Text* text = componentAs<Text>(self))
            text->setFont(assetAs<Font>(font));
    }

    float textGetFontSize(MonoObject* self)
    {
        Text* text = componentAs<Text>(self);
        return text ? text->getDisplaySize() : 0.0f;
    }

    void textSetFontSize(MonoObject* self, float value)
    {
        // The size is passed on as it comes; no limit is applied here to zero, negative or very
        // large values.
        if (Text* text = componentAs<Text>(self))
            text->setDisplaySize(value);
    }

    // The text alignments of a Text or a TextInput, stored unchanged.
    std::int32_t textGetHorizontalAlignment(MonoObject* self)
    {
        TextSettings* settings = settingsOf(self);
        // A component without text settings answers 0, the same number a real alignment may have.
        return settings ? std::int32_t(settings->getTextHorizontalAlignment()) : 0;
    }

    void textSetHorizontalAlignment(MonoObject* self, std::int32_t value)
    {
        // These are the alignments of the text itself, kept apart from the element's own
        // alignment, which uiElementSetHorizontalAlignment changes.
        if (TextSettings* settings = settingsOf(self))
            settings->setTextHorizontalAlignment(static_cast<TextHorizontalAlignment>(value));
    }

    std::int32_t textGetVerticalAlignment(MonoObject* self)
    {
        TextSettings* settings = settingsOf(self);
        return settings ? std::int32_t(settings->getTextVerticalAlignment()) : 0;
    }

    void textSetVerticalAlignment(MonoObject* self, std::int32_t value)
    {
        if (TextSettings* settings = settingsOf(self))
            settings->setTextVerticalAlignment(static_cast<TextVerticalAlignment>(value));
    }
}
