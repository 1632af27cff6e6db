#pragma once

#include "Serialization/SComponents.h"

namespace GX
{
    class SCanvas : public SComponent
    {
    public:
        bool operator==(const SCanvas&) const;

        void serialize(Serializer* s) override;

        int32_t refScreenWidth = 1920;
        int32_t refScreenHeight = 1080;
        float screenMatchSide = 1;
        int32_t mode = 0;
    };

    // Fields shared by every UI element record.
    class SUIElement : public SComponent
    {
    public:
        bool operator==(const SUIElement&) const;

        void serialize(Serializer* s) override;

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
        bool operator==(const SMask&) const;
    };

    class SImage : public SUIElement
    {
    public:
        bool operator==(const SImage&) const;

        void serialize(Serializer* s) override;

        std::string textureName;
        int32_t imageType = 0;
    };

    class SButton : public SUIElement
    {
    public:
        bool operator==(const SButton&) const;

        void serialize(Serializer* s) override;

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
        bool operator==(const SText&) const;

        void serialize(Serializer* s) override;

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
        bool operator==(const STextInput&) const;

        void serialize(Serializer* s) override;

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
