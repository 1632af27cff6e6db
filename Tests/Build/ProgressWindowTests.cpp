// The native progress window on the screen of xvfb-run: its title, place and
// size, and its pixels as a person sees them (one at a time beside the other
// windows of the GPU tests, which would cover it).

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Build/DialogProgress.h"

using GX::DialogProgress;

namespace
{
    Window findByName(Display* display, Window parent, const std::string& title)
    {
        Window root, parentReturn;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, parent, &root, &parentReturn, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned int i = 0; i < count && !found; ++i)
        {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name)
            {
                if (title == name)
                    found = children[i];
                XFree(name);
            }
            if (!found)
                found = findByName(display, children[i], title);
        }
        if (children)
            XFree(children);
        return found;
    }

    unsigned long pixelAt(XImage* image, int x, int y) { return XGetPixel(image, x, y) & 0xFFFFFF; }
}

TEST(DialogProgress, TheNativeWindowShowsItsTitleLinesAndBarsOnTheScreen)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    DialogProgress dialog;
    dialog.setTitle("Building project");
    dialog.enableSecondLine();
    dialog.setText("Packing assets...");
    dialog.setProgress(0.7f);
    dialog.show();
    ASSERT_TRUE(dialog.hasWindow());
    dialog.setText("Processing object: Übersicht", true);
    dialog.setProgress(0.25f, true);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = findByName(display, DefaultRootWindow(display), "Building project");
    ASSERT_NE(window, 0u);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_EQ(attributes.width, 400);
    EXPECT_EQ(attributes.height, 185);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, screenWidth / 2 - 200);
    EXPECT_EQ(y, screenHeight / 2 - 100);

    // The screen's pixels, as a person sees them.
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 400, 185, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // Bar 1 (10, 40, 360 x 24) filled to 70 %, bar 2 (10, 104) to 25 %.
    const unsigned long green = 0x06B025, trough = 0xE6E6E6;
    EXPECT_EQ(pixelAt(image, 11 + 240, 52), green);
    EXPECT_EQ(pixelAt(image, 11 + 255, 52), trough);
    EXPECT_EQ(pixelAt(image, 11 + 80, 116), green);
    EXPECT_EQ(pixelAt(image, 11 + 95, 116), trough);
    // Text drawn in black on white in both labels.
    auto darkIn = [&](int top) {
        int dark = 0;
        for (int py = top; py < top + 20; ++py)
            for (int px = 10; px < 200; ++px)
                if (pixelAt(image, px, py) < 0x404040)
                    ++dark;
        return dark;
    };
    EXPECT_GT(darkIn(10), 20);
    EXPECT_GT(darkIn(74), 20);
    EXPECT_EQ(pixelAt(image, 395, 5), 0xFFFFFFul);

    // Saved for a person to look at when NORVA_PROGRESS_SHOT names a file (a PPM).
    const char* shot = std::getenv("NORVA_PROGRESS_SHOT");
    if (FILE* file = shot ? std::fopen(shot, "wb") : nullptr)
    {
        std::fprintf(file, "P6\n400 185\n255\n");
        for (int py = 0; py < 185; ++py)
            for (int px = 0; px < 400; ++px)
            {
                const unsigned long p = pixelAt(image, px, py);
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, file);
            }
        std::fclose(file);
    }
    XDestroyImage(image);

    // A close asked by the window manager is ignored: the window stays and keeps drawing.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    XSendEvent(display, window, False, NoEventMask, &close);
    XSync(display, False);
    dialog.setProgress(0.9f);
    dialog.setText("Copying settings...");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(findByName(display, DefaultRootWindow(display), "Building project"), window);

    dialog.hide();
    XSync(display, False);
    EXPECT_EQ(findByName(display, DefaultRootWindow(display), "Building project"), 0u);
    XCloseDisplay(display);
}
