/*
 * Offers one PNG image as the X11 clipboard, which lives only as long as its owner answers
 * requests for it. The first setClipboardImage opens a separate X connection and starts a thread
 * running serve; callers then set flags under the mutex and wake that thread through a pipe.
 * setClipboardImage waits until the thread reports whether it got the clipboard. releaseClipboard,
 * also run at exit, lets a clipboard manager take the image over, joins the thread and closes the
 * connection. After that the clipboard cannot be started again.
 */
#include "platform/Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace platform
{
    namespace
    {
        using Clock = std::chrono::steady_clock;

        // The selection owner: its connection and window are used by its thread only.
        struct ClipboardServer
        {
            // Guards the image and the flags below, which callers and the thread both use.
            std::mutex mutex;
            // Signalled when a claim has been answered and when the thread ends.
            std::condition_variable changed;
            Display* display = nullptr;
            Window window = 0;
            Atom clipboard = 0, targets = 0, png = 0, manager = 0, saveTargets = 0, property = 0;
            // Read end first. It lets one poll wait for both X events and requests from callers.
            int wake[2] = {-1, -1};
            std::thread thread;
            std::vector<unsigned char> data;
            bool owning = false;
            // A caller sets claimPending and clears claimAnswered; the thread does the reverse and
            // leaves the outcome in claimResult.
            bool claimPending = false;
            bool claimAnswered = false;
            bool claimResult = false;
            bool handOffPending = false;
            // False with display set means the thread has ended, which setClipboardImage takes as
            // released.
            bool running = false;
        };

        ClipboardServer& server()
        {
            static ClipboardServer* instance = new ClipboardServer();  // outlives static destruction
            return *instance;
        }

        void answer(ClipboardServer& s, const XSelectionRequestEvent& request)
        {
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.display = request.display;
            reply.requestor = request.requestor;
            reply.selection = request.selection;
            reply.target = request.target;
            reply.time = request.time;
            // None tells the requestor that it was refused; it is replaced only once the data has
            // been written.
            reply.property = None;
            // Old clients may name no property; the convention is to use the target's name then.
            const Atom property = request.property != None ? request.property : request.target;
            // Larger images would need the incremental transfer, which is not offered.
            const std::size_t limit = std::size_t(XExtendedMaxRequestSize(s.display) > 0
                                                      ? XExtendedMaxRequestSize(s.display)
                                                      : XMaxRequestSize(s.display)) * 4 - 1024;
            // Held while the image is sent, since setClipboardImage may replace it from another
            // thread.
            std::lock_guard<std::mutex> lock(s.mutex);
            if (request.selection == s.clipboard && s.owning)
            {
                if (request.target == s.targets)
                {
                    // Format 32 data is passed to Xlib as an array of longs, which Atom matches
                    // even where a long has 64 bits.
                    const Atom list[2] = {s.targets, s.png};
                    XChangeProperty(s.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(list), 2);
                    reply.property = property;
                }
                else if (request.target == s.png && s.data.size() <= limit)
                {
                    XChangeProperty(s.display, request.requestor, property, s.png, 8, PropModeReplace, s.data.data(),
                                    int(s.data.size()));
                    reply.property = property;
                }
            }
            // Sent for refusals too, so that the requestor is not left waiting for an answer.
            XSendEvent(s.display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
            XFlush(s.display);
        }

        void serve(ClipboardServer& s)
        {
            bool handingOff = false;
            Clock::time_point deadline;
            for (;;)
            {
                {
                    // The flags are looked at before the events: the round trips in this block can
                    // pull events into Xlib's queue, and the XPending loop below must empty it
                    // before poll sleeps.
                    std::unique_lock<std::mutex> lock(s.mutex);
                    if (s.claimPending)
                    {
                        s.claimPending = false;
                        XSetSelectionOwner(s.display, s.clipboard, s.window, CurrentTime);
                        // Setting the owner returns no result, so the server is asked who holds
                        // the clipboard now.
                        s.owning = XGetSelectionOwner(s.display, s.clipboard) == s.window;
                        s.claimResult = s.owning;
                        s.claimAnswered = true;
                        s.changed.notify_all();
                    }
                    // Comes after the claim, so an image set just before the release is claimed
                    // first and can still be handed over.
                    if (s.handOffPending && !handingOff)
                    {
                        s.handOffPending = false;
                        // With nothing to hand over, or no manager to take it, the thread ends at
                        // once.
                        if (!s.owning || XGetSelectionOwner(s.display, s.manager) == None)
                            break;
                        // Asks the manager to save the contents. It fetches them with ordinary
                        // selection requests, so the loop has to keep answering until its
                        // notification arrives or two seconds have passed.
                        XConvertSelection(s.display, s.manager, s.saveTargets, s.property, s.window, CurrentTime);
                        XFlush(s.display);
                        handingOff = true;
                        deadline = Clock::now() + std::chrono::seconds(2);
                    }
                }
                bool finished = false;
                while (XPending(s.display) > 0)
                {
                    XEvent event;
                    XNextEvent(s.display, &event);
                    if (event.type == SelectionRequest)
                        answer(s, event.xselectionrequest);
                    else if (event.type == SelectionClear && event.xselectionclear.selection == s.clipboard)
                    {
                        std::lock_guard<std::mutex> lock(s.mutex);
                        // Another client has taken the clipboard. The image stays in memory but is
                        // no longer given out.
                        s.owning = false;
                    }
                    else if (event.type == SelectionNotify && event.xselection.selection == s.manager)
                        finished = true;
                }
                if (finished || (handingOff && Clock::now() >= deadline))
                    break;
                pollfd fds[2] = {{ConnectionNumber(s.display), POLLIN, 0}, {s.wake[0], POLLIN, 0}};
                // The short time-out lets the deadline be checked during a hand-over even if
                // nothing arrives; otherwise the thread sleeps until woken.
                const int timeout = handingOff ? 50 : -1;
                if (poll(fds, 2, timeout) > 0 && (fds[1].revents & POLLIN))
                {
                    char buffer[64];
                    // Empties the pipe, so several wake-ups cost one pass. The read end does not
                    // block, which is what ends this loop.
                    while (read(s.wake[0], buffer, sizeof buffer) > 0)
                    {
                    }
                }
            }
            std::lock_guard<std::mutex> lock(s.mutex);
            s.owning = false;
            s.running = false;
            // Frees a setClipboardImage still waiting for an answer that will not come.
            s.changed.notify_all();
        }

        void wakeServer(ClipboardServer& s)
        {
            // The flag must be set before this call; the byte only makes serve look at the flags
            // again.
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = write(s.wake[1], &byte, 1);
        }

        bool startServer(ClipboardServer& s)
        {
            // Called with the mutex held. The display stays set once started, so there is one
            // thread at most.
            if (s.display)
                return true;
            Display* display = XOpenDisplay(nullptr);
            if (!display)
                return false;
            if (pipe(s.wake) != 0)
            {
                XCloseDisplay(display);
                return false;
            }
            fcntl(s.wake[0], F_SETFL, O_NONBLOCK);
            s.display = display;
            // Never mapped: it exists only to own the selection and receive its events.
            s.window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
            s.clipboard = XInternAtom(display, "CLIPBOARD", False);
            s.targets = XInternAtom(display, "TARGETS", False);
            s.png = XInternAtom(display, "image/png", False);
            s.manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
            s.saveTargets = XInternAtom(display, "SAVE_TARGETS", False);
            s.property = XInternAtom(display, "NORVA_CLIPBOARD", False);
            XFlush(display);
            // Set before the thread exists, so a waiting caller cannot mistake a thread that has
            // not run yet for one that has ended.
            s.running = true;
            s.thread = std::thread(serve, std::ref(s));
            // Hands the image over at a normal exit even if nobody calls releaseClipboard.
            std::atexit(releaseClipboard);
            return true;
        }
    }

    bool setClipboardImage(const std::vector<unsigned char>& png)
    {
        ClipboardServer& s = server();
        std::unique_lock<std::mutex> lock(s.mutex);
        if (s.display && !s.running)
            return false;  // released: the process is ending
        if (!startServer(s))
            return false;
        s.data = png;
        s.claimPending = true;
        s.claimAnswered = false;
        wakeServer(s);
        // The wait gives up the mutex, which serve needs to take the claim.
        s.changed.wait(lock, [&s] { return s.claimAnswered || !s.running; });
        return s.claimAnswered && s.claimResult;
    }

    bool ownsClipboard()
    {
        ClipboardServer& s = server();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Reflects the events handled so far; a loss of the clipboard shows once the thread has
        // read it.
        return s.owning;
    }

    void releaseClipboard()
    {
        ClipboardServer& s = server();
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            // Never started or already joined: this makes the call at exit do nothing after an
            // explicit release.
            if (!s.display || !s.thread.joinable())
                return;
            s.handOffPending = true;
            wakeServer(s);
        }
        // Joined without the mutex, because serve locks it to finish; this can block for about the
        // two seconds allowed to the manager.
        s.thread.join();
        // Only now has the thread stopped using the connection. s.display keeps its value, so
        // later setClipboardImage calls see a released clipboard and return false.
        XDestroyWindow(s.display, s.window);
        XCloseDisplay(s.display);
        s.window = 0;
        close(s.wake[0]);
        close(s.wake[1]);
    }
}
