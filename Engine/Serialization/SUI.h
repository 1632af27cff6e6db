#pragma once

#include "Serialization/SComponents.h"

namespace GX
{
    class SCanvas : public SComponent
    {
    public:
        bool operator==(const SCanvas&) const = default;

        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(refScreenWidth);
            data(refScreenHeight);
            data(screenMatchSide);
            data(mode);
        }

        int32_t refScreenWidth = 1920;
        int32_t refScreenHeight = 1080;
        float screenMatchSide = 1;
        int32_t mode = 0;
    };

    // Fields shared by every UI element record.
    class SUIElement : public SComponent
    {
    public:
        bool operator==(const SUIElement&) const = default;

        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(horizontalAlignment);
            data(verticalAlignment);
            data(anchor);
            data(color);
            data(size);
            data(raycastTarget);
        }

        // Glyph resolutions a file may set; others are ignored when applied.
        static bool isValidFontResolution(int32_t resolution) { return resolution >= 1 && resolution <= 128; }

        int32_t horizontalAlignment = 0;
        int32_t verticalAlignment = 0;
        SVector2 anchor = SVector2(0.5f, 0.5f);
        SVector2 size = SVector2(1, 1);
        SColor color = SColor(1, 1, 1, 1);
        bool raycastTarget = true;
    };

    class SMask : public SUIElement
    {
    public:
        bool operator==(const SMask&) const = default;
    };

    class SImage : public SUIElement
    {
    public:
        bool operator==(const SImage&) const = default;

        void serialize(Serializer* s) override
        {
            SUIElement::serialize(s);
            data(textureName);
            data(imageType);
        }

        std::string textureName;
        int32_t imageType = 0;
    };

    class SButton : public SUIElement
    {
    public:
        bool operator==(const SButton&) const = default;

        void serialize(Serializer* s) override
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

        std::string normalTextureName;
        std::string hoverTextureName;
        std::string activeTextureName;
        std::string disabledTextureName;
        SColor hoverColor = SColor(1, 1, 1, 1);
        SColor activeColor = SColor(1, 1, 1, 1);
        SColor disabledColor = SColor(1, 1, 1, 1);
        bool interactable = true;
        int32_t imageType = 0;
    };

    class SText : public SUIElement
    {
    public:
        bool operator==(const SText&) const = default;

        void serialize(Serializer* s) override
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

        std::string fontName;
        float fontSize = 14;
        int32_t fontResolution = 32;
        float lineSpacing = 0;
        std::string text;
        int32_t textHorizontalAlignment = 0;
        int32_t textVerticalAlignment = 0;
        int32_t wordWrap = 1;
    };

    class STextInput : public SUIElement
    {
    public:
        bool operator==(const STextInput&) const = default;

        void serialize(Serializer* s) override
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

        std::string fontName;
        std::string normalTextureName;
        std::string hoverTextureName;
        std::string activeTextureName;
        std::string disabledTextureName;
        SColor hoverColor = SColor(1, 1, 1, 1);
        SColor activeColor = SColor(1, 1, 1, 1);
        SColor disabledColor = SColor(1, 1, 1, 1);
        SColor textColor = SColor(1, 1, 1, 1);
        SColor placeholderColor = SColor(1, 1, 1, 1);
        int32_t imageType = 0;
        std::string text;
        std::string placeholder;
        bool multiline = false;
        float fontSize = 14;
        int32_t fontResolution = 32;
        float lineSpacing = 0;
        SVector4 padding = SVector4(5, 5, 5, 5);
        int32_t textHorizontalAlignment = 0;
        int32_t textVerticalAlignment = 0;
        int32_t wordWrap = 1;
        bool interactable = true;
    };
}
