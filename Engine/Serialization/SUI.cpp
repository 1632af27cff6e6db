#include "Serialization/SUI.h"

namespace GX
{
    bool SCanvas::operator==(const SCanvas&) const = default;
    void SCanvas::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(refScreenWidth);
        data(refScreenHeight);
        data(screenMatchSide);
        data(mode);
    }

    bool SUIElement::operator==(const SUIElement&) const = default;
    void SUIElement::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(horizontalAlignment);
        data(verticalAlignment);
        data(anchor);
        data(color);
        data(size);
        data(raycastTarget);
    }

    bool SMask::operator==(const SMask&) const = default;

    bool SImage::operator==(const SImage&) const = default;
    void SImage::serialize(Serializer* s)
    {
        SUIElement::serialize(s);
        data(textureName);
        data(imageType);
    }

    bool SButton::operator==(const SButton&) const = default;
    void SButton::serialize(Serializer* s)
    {
        SUIElement::serialize(s);
        data(normalTextureName);
        data(hoverTextureName);
        data(activeTextureName);
        data(disabledTextureName);
        data(hoverColor);
        data(activeColor);
        data(disabledColor);
        data(interactable);
        data(imageType);
    }

    bool SText::operator==(const SText&) const = default;
    void SText::serialize(Serializer* s)
    {
        SUIElement::serialize(s);
        data(fontName);
        data(fontSize);
        data(text);
        data(textHorizontalAlignment);
        data(textVerticalAlignment);
        data(lineSpacing);
        data(fontResolution);
        data(wordWrap);
    }

    bool STextInput::operator==(const STextInput&) const = default;
    void STextInput::serialize(Serializer* s)
    {
        SUIElement::serialize(s);
        data(fontName);
        data(normalTextureName);
        data(hoverTextureName);
        data(activeTextureName);
        data(disabledTextureName);
        data(hoverColor);
        data(activeColor);
        data(disabledColor);
        data(textColor);
        data(placeholderColor);
        data(imageType);
        data(text);
        data(placeholder);
        data(multiline);
        data(fontSize);
        data(fontResolution);
        data(lineSpacing);
        data(padding);
        data(textHorizontalAlignment);
        data(textVerticalAlignment);
        data(wordWrap);
        data(interactable);
    }
}
