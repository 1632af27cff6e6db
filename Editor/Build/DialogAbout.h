#pragma once

#include <string>

namespace GX
{
    class Texture;

    // The product's texts shown by the About dialog, kept in one place beside the version.
    struct ProductTexts
    {
        static constexpr const char* ownership = "Norva Engine is made by the Norva Engine developers.";
        static constexpr const char* address = "https://norva-engine.org";
        static constexpr const char* years = "Copyright (c) 2025-2026";
        static constexpr const char* edition = "Community edition, by the Norva Engine developers";
    };

    // "About Norva Engine": the logo, the Editor's version, the ownership notice and
    // the product's address (opened by the system's shell when clicked).
    class DialogAbout
    {
    public:
        // Shows the dialog with the logo and the version text (empty: no version resource); centred again.
        void open(Texture* logoTexture, const std::string& version);
        // Draws the dialog while visible.
        void update();

        bool visible = false;
        // The edition line is shown (after a click inside the window) until the next opening.
        bool revealed = false;
        Texture* logo = nullptr;
        std::string versionText;
        // The address's colour this frame, chosen from the last frame's hover.
        float linkColor[4] = {0.4f, 0.4f, 1.0f, 1.0f};
        // Where a click on the address goes (the default: the platform's shell open); tests record it.
        static bool (*openAddress)(const std::string& address);

    private:
        bool centreNext = false;
    };
}
