/*
 * Keeps one X connection per kind of window, turns X errors and lost connections into state that
 * can be asked for, and gives windows a shared set of drawing steps. connection() installs the
 * process-wide handlers once, opens a display and records it in a slot; the handlers find that
 * slot by display and note what happened, and errorCount, connectionLost and lastError read it
 * back. A Surface takes a connection in open() and remembers its error count, which failed()
 * compares. The caller creates the window after open() and before describe() or makeBackBuffer();
 * close() gives up the window but not the connection.
 */
#include "X11Surface.h"

#include "platform/X11Setup.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform
{
    namespace
    {
        // One connection of the platform's own: the errors it saw and whether it was lost. Slots are never
        // reused: a lost connection keeps its slot, so late errors on it are still recognised.
        struct Slot
        {
            std::atomic<Display*> display{nullptr};
            std::atomic<unsigned> errors{0};
            std::atomic<bool> lost{false};
            std::mutex textMutex;
            std::string text;
        };

        // Replacements for lost connections use up slots too; once all 16 are taken, connection()
        // returns null for any kind that needs a new one.
        constexpr std::size_t slotCount = 16;
        // Has to match the number of Connection values, which index `current`.
        constexpr std::size_t kindCount = 3;

        struct Connections
        {
            std::mutex mutex;  // guards `used` and `current`
            std::array<Slot, slotCount> slots;
            std::size_t used = 0;
            std::array<Slot*, kindCount> current{};
            XErrorHandler previous = nullptr;
            XIOErrorHandler previousIO = nullptr;
            // Recursive, so a thread that holds lockXft() can still call the Surface methods that
            // take it.
            std::recursive_mutex xft;
        };

        Connections& connections()
        {
            static Connections* all = new Connections();  // never destroyed: the handler may run at exit
            return *all;
        }

        Slot* slotOf(Display* display)
        {
            if (!display)
                return nullptr;
            // Scans all slots instead of the first `used`, so the error handlers don't need the
            // mutex that connection() holds while it calls Xlib. Unused slots hold null, hence the
            // check for a null display above.
            for (Slot& slot : connections().slots)
                if (slot.display.load() == display)
                    return &slot;
            return nullptr;
        }

        // Errors on the platform's own connections are counted there (the window they hit ends); any other
        // goes to the handler this one replaced (Xlib's default ends the process).
        int onError(Display* display, XErrorEvent* event)
        {
            if (Slot* slot = slotOf(display))
            {
                char text[256] = {};
                XGetErrorText(display, event->error_code, text, sizeof text);
                char line[384];
                std::snprintf(line, sizeof line, "%s (request %u.%u, resource 0x%lx)", text,
                              unsigned(event->request_code), unsigned(event->minor_code), event->resourceid);
                {
                    std::lock_guard<std::mutex> lock(slot->textMutex);
                    slot->text = line;
                }
                // Counted after the text is stored, so a thread that sees the new count finds a
                // text for it.
                slot->errors.fetch_add(1);
                return 0;
            }
            const XErrorHandler previous = connections().previous;
            return previous ? previous(display, event) : 0;
        }

        // A broken connection of the platform's own is only noted (the window on it ends, onLost keeps the
        // process from exiting); any other goes to the handler this one replaced.
        int onIOError(Display* display)
        {
            // Xlib calls the exit handler set for the display once this returns, and that is where
            // onLost marks the slot.
            if (slotOf(display))
                return 0;
            const XIOErrorHandler previous = connections().previousIO;
            return previous ? previous(display) : 0;
        }

        // Called instead of exit() when the connection breaks: the window on it ends, the process goes on.
        void onLost(Display* display, void*)
        {
            if (Slot* slot = slotOf(display))
            {
                {
                    std::lock_guard<std::mutex> lock(slot->textMutex);
                    slot->text = "the connection to the X server was lost";
                }
                slot->lost = true;
            }
        }

        // A refused connection (a busy server) is tried again twice.
        Display* openDisplay()
        {
            // Three tries with 50 ms pauses, poll without descriptors serving as the sleep; with
            // DISPLAY unset a retry can't help.
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                if (Display* display = XOpenDisplay(nullptr))
                    return display;
                if (!std::getenv("DISPLAY"))
                    break;
                ::poll(nullptr, 0, 50);
            }
            return nullptr;
        }
    }

    void setUpX11()
    {
        // Handlers are installed once only: a second pass would store onError as its own
        // predecessor, and an error on a foreign connection would then recurse without end.
        static std::once_flag once;
        std::call_once(once, [] {
            XInitThreads();
            Connections& all = connections();
            std::lock_guard<std::mutex> lock(all.mutex);
            all.previous = XSetErrorHandler(onError);
            all.previousIO = XSetIOErrorHandler(onIOError);
        });
    }

    namespace x11
    {
        Display* connection(Connection kind)
        {
            setUpX11();
            Connections& all = connections();
            std::lock_guard<std::mutex> lock(all.mutex);
            Slot*& current = all.current[std::size_t(kind)];
            if (current && !current->lost.load())
                return current->display.load();
            if (all.used == slotCount)
                return nullptr;
            Display* display = openDisplay();
            if (!display)
                return nullptr;
            // A slot is taken only after a successful open. The display goes in before onLost is
            // set, so that the handler can find it.
            Slot& slot = all.slots[all.used++];
            slot.display = display;
            XSetIOErrorExitHandler(display, onLost, nullptr);
            current = &slot;
            return display;
        }

        unsigned errorCount(Display* display)
        {
            const Slot* slot = slotOf(display);
            return slot ? slot->errors.load() : 0;
        }

        bool connectionLost(Display* display)
        {
            const Slot* slot = slotOf(display);
            return slot && slot->lost.load();
        }

        std::string lastError(Display* display)
        {
            Slot* slot = slotOf(display);
            if (!slot)
                return std::string();
            std::lock_guard<std::mutex> lock(slot->textMutex);
            return slot->text;
        }

        // The lock lasts as long as the returned object, so the caller has to keep it in a
        // variable.
        std::unique_lock<std::recursive_mutex> lockXft() { return std::unique_lock<std::recursive_mutex>(connections().xft); }

        bool Surface::open(Connection kind)
        {
            display = connection(kind);
            if (!display)
                return false;
            // The connection outlives its windows, so earlier errors stay counted: starting at 2,
            // the window has failed once the count is 3.
            errorsAtStart = errorCount(display);
            return true;
        }

        bool Surface::failed() const
        {
            return !display || connectionLost(display) || errorCount(display) != errorsAtStart;
        }

        Atom Surface::describe(const std::string& title, int x, int y, int width, int height)
        {
            XStoreName(display, window, title.c_str());
            const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
            XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.c_str()), int(title.size()));
            XSizeHints hints{};
            hints.flags = PPosition | PSize | PMinSize | PMaxSize;
            hints.x = x;
            hints.y = y;
            hints.width = hints.min_width = hints.max_width = width;
            hints.height = hints.min_height = hints.max_height = height;
            XSetWMNormalHints(display, window, &hints);
            Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
            XSetWMProtocols(display, window, &deleteAtom, 1);
            return deleteAtom;
        }

        bool Surface::makeBackBuffer(int width, int height)
        {
            const int screen = DefaultScreen(display);
            back = XCreatePixmap(display, window, unsigned(width), unsigned(height), unsigned(DefaultDepth(display, screen)));
            gc = XCreateGC(display, back, 0, nullptr);
            const auto xft = lockXft();
            draw = XftDrawCreate(display, back, DefaultVisual(display, screen), DefaultColormap(display, screen));
            // The pixmap's id is made on the client side, so a refusal by the server isn't visible
            // here; check() brings it in.
            return back && gc && draw;
        }

        void Surface::freeBackBuffer()
        {
            // On a lost connection the handles are only dropped, without an X call. Otherwise the
            // drawable goes before the pixmap it draws on. The fields are reset in both cases, so
            // a second call does nothing.
            const bool live = display && !connectionLost(display);
            if (draw)
            {
                const auto xft = lockXft();
                if (live)
                    XftDrawDestroy(draw);
            }
            if (live && gc)
                XFreeGC(display, gc);
            if (live && back)
                XFreePixmap(display, back);
            draw = nullptr;
            gc = nullptr;
            back = 0;
        }

        XftFont* Surface::openTextFont() const
        {
            const auto xft = lockXft();
            const int screen = DefaultScreen(display);
            XftFont* font = XftFontOpen(display, screen, XFT_FAMILY, XftTypeString, "DejaVu Sans", XFT_PIXEL_SIZE,
                                        XftTypeDouble, 12.0, nullptr);
            return font ? font : XftFontOpenName(display, screen, "sans-9");
        }

        void Surface::closeFont(XftFont* font) const
        {
            if (!font || !display)
                return;
            const auto xft = lockXft();
            if (!connectionLost(display))
                XftFontClose(display, font);
        }

        bool Surface::check()
        {
            if (!display || connectionLost(display))
                return false;
            // X errors arrive asynchronously; waiting for the server lets onError count those of
            // all earlier requests before failed() compares.
            XSync(display, False);
            return !failed();
        }

        // Needs the fonts closed first, since the reset at the end forgets the display and
        // closeFont then does nothing. A second call returns at once, and open() can be used
        // again.
        void Surface::close()
        {
            if (!display)
                return;
            freeBackBuffer();
            if (!connectionLost(display))
            {
                if (window)
                    XDestroyWindow(display, window);
                // Whatever was queued for this window (its destruction among it) goes with it.
                XSync(display, True);
            }
            *this = Surface{};
        }
    }
}
