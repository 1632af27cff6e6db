// The image clipboard: ownership of "CLIPBOARD" on its own connection, the
// "TARGETS" and "image/png" answers read back by xclip, losing the selection
// to another owner, and the refusal without a display.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <platform/Clipboard.h>

namespace
{
    bool haveDisplayAndXclip()
    {
        return std::getenv("DISPLAY") && std::system("command -v xclip > /dev/null 2>&1") == 0;
    }

    // Collects the command's output by counted blocks, so zero bytes in image data survive. The
    // result is empty when the pipe can't be opened or the command prints nothing.
    std::string readCommand(const char* command)
    {
        std::string out;
        if (FILE* pipe = popen(command, "r"))
        {
            char buffer[4096];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }

    // Returns the eight listed bytes followed by a pattern, and never fewer than eight bytes. The
    // shifted index keeps the pattern from repeating every 256 bytes, so a misplaced piece of a
    // transfer shows: byte 8 is 24, byte 264 is 26.
    std::vector<unsigned char> sampleBytes(std::size_t size)
    {
        std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        for (std::size_t i = bytes.size(); i < size; ++i)
            bytes.push_back(static_cast<unsigned char>((i * 131u) ^ (i >> 7)));
        return bytes;
    }
}

TEST(Clipboard, RefusedWithoutADisplay)
{
    // Unset for the rest of the process, where the tests below would then skip; they need a
    // process of their own to run.
    unsetenv("DISPLAY");
    EXPECT_FALSE(platform::setClipboardImage(sampleBytes(64)));
    EXPECT_FALSE(platform::ownsClipboard());
}

TEST(Clipboard, ServesTargetsAndPngUntilAnotherOwnerTakesIt)
{
    if (!haveDisplayAndXclip())
        GTEST_SKIP() << "needs a display and xclip";
    // Larger than the 262140 bytes that a core X request can carry, so an image that doesn't fit
    // one plain request is covered.
    const std::vector<unsigned char> bytes = sampleBytes(300000);
    ASSERT_TRUE(platform::setClipboardImage(bytes));
    EXPECT_TRUE(platform::ownsClipboard());

    const std::string targets = readCommand("xclip -selection clipboard -t TARGETS -o 2>/dev/null");
    EXPECT_NE(targets.find("TARGETS"), std::string::npos) << targets;
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    const std::string image = readCommand("xclip -selection clipboard -t image/png -o 2>/dev/null");
    EXPECT_EQ(image, std::string(bytes.begin(), bytes.end()));

    // A second image replaces the first.
    const std::vector<unsigned char> second = sampleBytes(100);
    ASSERT_TRUE(platform::setClipboardImage(second));
    EXPECT_EQ(readCommand("xclip -selection clipboard -t image/png -o 2>/dev/null"),
              std::string(second.begin(), second.end()));

    // Another program takes the selection: this process stops owning it.
    ASSERT_EQ(std::system("printf text | xclip -selection clipboard -i -loops 1 > /dev/null 2>&1"), 0);
    // The loss reaches this process as an event, possibly some time after xclip took the
    // selection, so it gets up to 100 waits of 20 ms, about 2 seconds.
    for (int i = 0; i < 100 && platform::ownsClipboard(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(platform::ownsClipboard());
    // This is the one paste that `-loops 1` lets xclip serve before it exits.
    EXPECT_EQ(readCommand("xclip -selection clipboard -o 2>/dev/null"), "text");

    // No clipboard manager runs: releasing returns at once.
    const auto start = std::chrono::steady_clock::now();
    platform::releaseClipboard();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // Pins down that a release is final: an image offered later is refused, even with a display.
    EXPECT_FALSE(platform::setClipboardImage(second));
}

namespace
{
    // A clipboard manager on its own connection: owns "CLIPBOARD_MANAGER" and, asked to
    // "SAVE_TARGETS", reads the clipboard's "image/png" and confirms the save.
    struct FakeManager
    {
        Display* display = XOpenDisplay(nullptr);
        Window window = 0;
        std::vector<unsigned char> saved;
        bool confirmed = false;

        bool start()
        {
            if (!display)
                return false;
            // Never mapped; it only owns the selection and receives the events and the image
            // property.
            window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
            const Atom manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
            XSetSelectionOwner(display, manager, window, CurrentTime);
            XSync(display, False);
            return XGetSelectionOwner(display, manager) == window;
        }

        // Serves one save request; false when none came in time.
        bool serveOne()
        {
            const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
            const Atom png = XInternAtom(display, "image/png", False);
            const Atom keep = XInternAtom(display, "FAKE_MANAGER_DATA", False);
            XSelectionRequestEvent request{};
            bool asked = false;
            // At most 200 rounds with 10 ms pauses, so about 2 seconds; XPending keeps the loop
            // from blocking in XNextEvent when nothing arrives.
            for (int i = 0; i < 200; ++i)
            {
                while (XPending(display) > 0)
                {
                    XEvent event;
                    XNextEvent(display, &event);
                    if (!asked && event.type == SelectionRequest)
                    {
                        // The request is kept and answered only after the image has arrived, so
                        // the clipboard's owner must go on serving conversions while it waits for
                        // its own answer.
                        request = event.xselectionrequest;
                        asked = true;
                        XConvertSelection(display, clipboard, png, keep, window, CurrentTime);
                        XFlush(display);
                    }
                    else if (asked && event.type == SelectionNotify && event.xselection.property == keep)
                    {
                        Atom type = 0;
                        int format = 0;
                        unsigned long count = 0, left = 0;
                        unsigned char* data = nullptr;
                        // The length counts 32-bit units, so 1 << 24 allows 64 MiB; True deletes
                        // the property once it is read. The image has to arrive as one property.
                        XGetWindowProperty(display, window, keep, 0, 1 << 24, True, AnyPropertyType, &type, &format,
                                           &count, &left, &data);
                        if (data)
                        {
                            saved.assign(data, data + count);
                            XFree(data);
                        }
                        // The answer repeats the request's fields, by which the requestor can
                        // match it; a property other than None is how a selection owner reports
                        // success.
                        XSelectionEvent reply{};
                        reply.type = SelectionNotify;
                        reply.requestor = request.requestor;
                        reply.selection = request.selection;
                        reply.target = request.target;
                        reply.property = request.property;
                        reply.time = request.time;
                        XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
                        XFlush(display);
                        confirmed = true;
                        return true;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return false;
        }

        ~FakeManager()
        {
            if (display)
                XCloseDisplay(display);
        }
    };
}

TEST(Clipboard, AtTheEndTheImageIsHandedToARunningClipboardManager)
{
    if (!haveDisplayAndXclip())
        GTEST_SKIP() << "needs a display and xclip";
    FakeManager manager;
    ASSERT_TRUE(manager.start());
    const std::vector<unsigned char> bytes = sampleBytes(5000);
    ASSERT_TRUE(platform::setClipboardImage(bytes));
    // Runs beside releaseClipboard, since the manager has to answer while the release is under
    // way. The ASSERT checks stand before it because a failed one returns, and leaving with an
    // unjoined thread ends the process.
    std::thread serving([&manager] { manager.serveOne(); });
    platform::releaseClipboard();
    serving.join();
    // Read only after the join, so the thread's writes to manager are complete and need no lock.
    EXPECT_TRUE(manager.confirmed);
    EXPECT_EQ(manager.saved, bytes);
    EXPECT_FALSE(platform::ownsClipboard());
}
