/*
 * Opens a real splash window on the X server and looks at it from outside, through a second
 * connection that searches the window tree by title. It compares size and centred position, then
 * checks that wait returns Wake once an eventfd passed to it becomes readable. The window's own
 * events are drained before the eventfd is written, so that quiet and wake-up are told apart.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/SplashWindow.h"

namespace
{
    // The top-level window with the title, searched on a connection of the test's own.
    bool findWindow(Display* display, Window parent, const std::string& title, XWindowAttributes& found)
    {
        Window root, parentReturn;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, parent, &root, &parentReturn, &children, &count))
            return false;
        bool result = false;
        for (unsigned int i = 0; i < count && !result; ++i)
        {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name)
            {
                // The attributes are asked for only when the title matches.
                result = title == name && XGetWindowAttributes(display, children[i], &found);
                XFree(name);
            }
            // Searches depth first, since a window manager may put the window inside a frame of
            // its own, below the root's direct children.
            if (!result)
                result = findWindow(display, children[i], title, found);
        }
        if (children)
            XFree(children);
        return result;
    }
}

TEST(SplashWindow, ShowsItsTitleAndSizeCentredAndWakesOnItsDescriptor)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    platform::SplashWindow splash;
    ASSERT_TRUE(splash.create("Norva Engine - Loading", 760, 550));
    const int font = splash.loadFont("Roboto", 16.0, 400, "");
    splash.fill(0, 0, 760, 550, 0x0F1723);
    // The box is 732 - 28 = 704 pixels wide, under two pixels for each of the 400 letters, so the
    // text cannot fit.
    splash.drawText(font, std::string(400, 'x'), 28, 10, 732, 33, 0xE4EBF4, platform::SplashWindow::Align::Left, true);
    splash.present();

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XWindowAttributes attributes{};
    ASSERT_TRUE(findWindow(display, DefaultRootWindow(display), "Norva Engine - Loading", attributes));
    EXPECT_EQ(attributes.width, 760);
    EXPECT_EQ(attributes.height, 550);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    // On a screen of 1920 by 1080 this gives x = 580 and y = 265.
    EXPECT_EQ(splash.x(), (screenWidth - 760) / 2);
    EXPECT_EQ(splash.y(), (screenHeight - 550) / 2);
    XCloseDisplay(display);

    // The counter starts at 0, so the descriptor is not readable until something is written.
    const int wake = eventfd(0, EFD_CLOEXEC);
    // The window's own events (its first expose) first, then nothing is left.
    int events = 0;
    while (splash.wait(100, wake) != platform::SplashWindow::Event::Timeout && events < 20)
        ++events;
    // Fewer than 20 means the loop ended on a Timeout and not on its limit, so the unwritten
    // descriptor woke nobody.
    EXPECT_LT(events, 20);
    const std::uint64_t one = 1;
    // An eventfd takes writes of eight bytes, which are added to its counter.
    ASSERT_EQ(write(wake, &one, sizeof one), ssize_t(sizeof one));
    // Pending X events (the first expose) may come first.
    platform::SplashWindow::Event event = splash.wait(1000, wake);
    for (int i = 0; i < 10 && event != platform::SplashWindow::Event::Wake; ++i)
        event = splash.wait(1000, wake);
    EXPECT_EQ(event, platform::SplashWindow::Event::Wake);
    close(wake);
    splash.destroy();
    EXPECT_FALSE(splash.created());
}
