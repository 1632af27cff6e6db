// The progress window and the start-up screen's window on the X server:
// many in a row, each on a thread of its own and each drawing text, raise no X
// error; a window that another client destroys, or whose connection the
// server drops, ends while the process goes on, and the next window opens.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/ProgressWindow.h"
#include "platform/SplashWindow.h"

namespace
{
    using platform::ProgressWindow;
    using platform::SplashWindow;

    ProgressWindow::Layout layout()
    {
        ProgressWindow::Layout l;
        l.width = 680;
        l.height = 340;
        l.text = {16, 16, 640, 215};
        l.bar = {16, 238, 525, 22};
        l.button = {555, 236, 100, 28};
        l.buttonLabel = "Cancel";
        return l;
    }

    // Titles of this process's own: other test programs show windows on the same server, and some look theirs
    // up by title.
    std::string progressTitle() { return "Progress window test " + std::to_string(::getpid()); }
    std::string splashTitle() { return "Splash window test " + std::to_string(::getpid()); }

    // Runs the work on a thread of its own, as the bake and the start-up screen run their windows.
    void onThread(const std::function<void()>& work) { std::thread(work).join(); }

    // What another client does to a window: destroys it, or has the server drop the connection that made it.
    enum class Blow { DestroyWindow, KillClient };

    void strike(unsigned long window, Blow blow)
    {
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        if (blow == Blow::DestroyWindow)
            XDestroyWindow(other, window);
        else
            XKillClient(other, window);
        XSync(other, False);
        XCloseDisplay(other);
    }

    // The top-level window of that title (searched on a connection of the test's own), 0 when none.
    unsigned long windowNamed(const std::string& title)
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return 0;
        std::function<Window(Window)> find = [&](Window parent) -> Window {
            Window root = 0, up = 0, found = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, parent, &root, &up, &children, &count))
                return 0;
            for (unsigned i = 0; i < count && !found; ++i)
            {
                char* name = nullptr;
                if (XFetchName(display, children[i], &name) && name)
                {
                    found = title == name ? children[i] : 0;
                    XFree(name);
                }
                if (!found)
                    found = find(children[i]);
            }
            if (children)
                XFree(children);
            return found;
        };
        const Window window = find(DefaultRootWindow(display));
        XCloseDisplay(display);
        return window;
    }

    class XWindows : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (!std::getenv("DISPLAY"))
                GTEST_SKIP() << "needs an X server";
        }
    };
}

TEST_F(XWindows, FiftyProgressWindowsInARowEachOnItsThreadDrawTheirTextWithoutAnXError)
{
    for (int i = 0; i < 50; ++i)
        onThread([i] {
            ProgressWindow window;
            ASSERT_TRUE(window.create(progressTitle(), layout())) << "window " << i;
            window.setText("Lighting\r\nMap " + std::to_string(i) + "\r\n\r\nShaded texels: " + std::to_string(i * 64));
            window.setPosition(i, 50);
            window.setMarquee(i % 2 == 0, 10);
            for (int k = 0; k < 3; ++k)
                window.wait(5);
            EXPECT_EQ(window.failure(), "") << "window " << i;
            EXPECT_TRUE(window.created());
        });
}

TEST_F(XWindows, FiftySplashWindowsInARowEachOnItsThreadDrawTheirTextWithoutAnXError)
{
    for (int i = 0; i < 50; ++i)
        onThread([i] {
            SplashWindow splash;
            ASSERT_TRUE(splash.create(splashTitle(), 760, 550)) << "window " << i;
            const int font = splash.loadFont("DejaVu Sans", 16.0, 400, "");
            ASSERT_GE(font, 0);
            splash.fill(0, 0, 760, 550, 0x0F1723);
            splash.drawText(font, "Loading project " + std::to_string(i), 28, 480, 732, 503, 0xE4EBF4,
                            SplashWindow::Align::Left, true);
            splash.present();
            EXPECT_NE(splash.wait(5), SplashWindow::Event::Closed) << "window " << i;
        });
}

TEST_F(XWindows, AProgressWindowThatAnotherClientEndsClosesAndTheNextOneOpens)
{
    for (const Blow blow : {Blow::DestroyWindow, Blow::KillClient})
    {
        SCOPED_TRACE(blow == Blow::DestroyWindow ? "destroyed" : "connection dropped");
        onThread([blow] {
            ProgressWindow window;
            ASSERT_TRUE(window.create(progressTitle(), layout()));
            window.setText("Preparing...");
            window.wait(20);
            strike(window.nativeHandle(), blow);
            ProgressWindow::Event event = ProgressWindow::Event::Timeout;
            for (int i = 0; i < 100 && event != ProgressWindow::Event::Closed; ++i)
            {
                window.setText("Lighting " + std::to_string(i));
                event = window.wait(10);
            }
            EXPECT_EQ(event, ProgressWindow::Event::Closed);
            // Freeing what the server no longer has is an X error the window keeps to itself.
            window.destroy();
        });
        onThread([] {
            ProgressWindow next;
            ASSERT_TRUE(next.create(progressTitle(), layout()));
            next.setText("Preparing...");
            next.wait(20);
            EXPECT_EQ(next.failure(), "");
        });
    }
}

TEST_F(XWindows, ASplashWindowWhoseConnectionTheServerDropsClosesAndTheNextOneOpens)
{
    onThread([] {
        SplashWindow splash;
        ASSERT_TRUE(splash.create(splashTitle(), 760, 550));
        const int font = splash.loadFont("DejaVu Sans", 16.0, 400, "");
        splash.drawText(font, "Opening project...", 28, 480, 732, 503, 0xE4EBF4, SplashWindow::Align::Left, true);
        splash.present();
        const unsigned long window = windowNamed(splashTitle());
        ASSERT_NE(window, 0u);
        strike(window, Blow::KillClient);
        SplashWindow::Event event = SplashWindow::Event::Timeout;
        for (int i = 0; i < 100 && event != SplashWindow::Event::Closed; ++i)
        {
            splash.fill(0, 0, 760, 550, 0x0F1723);
            splash.present();
            event = splash.wait(10);
        }
        EXPECT_EQ(event, SplashWindow::Event::Closed);
        splash.destroy();
    });
    onThread([] {
        SplashWindow next;
        ASSERT_TRUE(next.create(splashTitle(), 760, 550));
        EXPECT_GE(next.loadFont("DejaVu Sans", 16.0, 400, ""), 0);
        next.present();
        EXPECT_NE(next.wait(10), SplashWindow::Event::Closed);
    });
}
