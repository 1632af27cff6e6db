// A file manager's drag for tests: a small window listing files, from which a
// left-button drag carries them (as "text/uri-list") over XDND to the aware
// window under the pointer, as a file manager does. Driven from outside by the
// X server's pointer (xdotool), so the target sees no pointer motion of its own
// while the drag lasts: the source holds the pointer grab.
//
//   norva_xdnd_drag_source [--at X,Y] [--stay] [--timeout SECONDS] FILE...
//
// Prints "ready X Y WIDTH HEIGHT" (the window on the screen) once shown, then per
// drag "target <window id>" when it enters an aware window, and at its end
// "dropped 1" (the target took the files), "dropped 0" (it refused them) or
// "cancelled" (released over no aware window). The pointer stays grabbed until
// the target has finished with the drop. Ends after the first drag unless
// --stay; after the time-out (60 s by default) it ends with code 2.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    // The highest protocol version spoken here. moveTo lowers it to what a target announces, so a
    // target at version 3 is addressed as 3 and one at 7 as 5.
    constexpr int xdndVersion = 5;
    constexpr int windowWidth = 260;
    constexpr int lineHeight = 16;

    // The member order must match the initialiser list in makeAtoms, which fills this aggregate by
    // position; a member moved in one place only would silently swap two atoms.
    struct Atoms
    {
        Atom aware, selection, enter, position, status, leave, drop, finished, actionCopy, uriList, targets,
            deleteWindow;
    };

    Atoms makeAtoms(Display* x)
    {
        // False for only_if_exists makes the server create a missing name, so the atoms are usable
        // even when no other client has interned them yet.
        auto atom = [x](const char* name) { return XInternAtom(x, name, False); };
        return {atom("XdndAware"),    atom("XdndSelection"),    atom("XdndEnter"),    atom("XdndPosition"),
                atom("XdndStatus"),   atom("XdndLeave"),        atom("XdndDrop"),     atom("XdndFinished"),
                atom("XdndActionCopy"), atom("text/uri-list"), atom("TARGETS"),      atom("WM_DELETE_WINDOW")};
    }

    // "file://" and the absolute path with every byte outside the unreserved set and "/" percent-encoded.
    std::string fileUri(const std::string& path)
    {
        static const char* hex = "0123456789ABCDEF";
        std::string uri = "file://";
        for (const unsigned char c : std::filesystem::absolute(path).lexically_normal().string())
        {
            if (std::isalnum(c) || std::strchr("-._~/", c))
                uri += char(c);
            else
            {
                uri += '%';
                uri += hex[c >> 4];
                uri += hex[c & 15];
            }
        }
        return uri;
    }

    // The XDND version the window announces, 0 when it is not drop-aware.
    int awareVersion(Display* x, const Atoms& atoms, Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        int version = 0;
        // One 32-bit item is requested. Xlib hands format 32 data back as an array of long,
        // whatever the width on the wire, which is why the result is read through an Atom pointer.
        if (XGetWindowProperty(x, window, atoms.aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) ==
                Success &&
            type == XA_ATOM && count == 1 && data)
            version = int(*reinterpret_cast<Atom*>(data));
        // Xlib may allocate the buffer even when the type or count did not match, so it is freed
        // apart from the test above.
        if (data)
            XFree(data);
        return version;
    }

    // The outermost drop-aware window under the root point, other than `self`; None when there is none.
    Window awareWindowAt(Display* x, const Atoms& atoms, Window self, int rootX, int rootY, int& version)
    {
        const Window root = DefaultRootWindow(x);
        Window current = root;
        // Each round asks which child of `current` holds the point and steps into it. Under a
        // window manager the first child is often a frame without the property, and the client
        // window is found one or more levels below. The cap bounds the number of server round
        // trips.
        for (int depth = 0; depth < 32; ++depth)
        {
            int wx = 0, wy = 0;
            Window child = None;
            if (!XTranslateCoordinates(x, root, current, rootX, rootY, &wx, &wy, &child) || child == None)
                return None;
            // The source's own window ends the search, so files dragged over it count as being
            // over no target.
            if (child == self)
                return None;
            version = awareVersion(x, atoms, child);
            if (version > 0)
                return child;
            current = child;
        }
        return None;
    }

    // State of one drag at a time. beginDrag sets `dragging`, moveTo picks `target` and sends
    // positions, release either ends the drag or sets `dropping`, and then the finished message or
    // idle ends it. The window, graphics context and selection belong to the display connection
    // and go when main closes it, so the display must outlive this object's use.
    class DragSource
    {
    public:
        DragSource(Display* display, std::vector<std::string> paths) : x(display), atoms(makeAtoms(display))
        {
            for (const std::string& path : paths)
            {
                // Each entry of a text/uri-list ends in CR LF, the last one included.
                uriList += fileUri(path) + "\r\n";
                names.push_back(std::filesystem::path(path).filename().string());
            }
        }

        bool open(int left, int top)
        {
            const int screen = DefaultScreen(x);
            // One line for the title and one per file, plus a margin: two files give 16 * 3 + 8 =
            // 56 pixels.
            const int height = lineHeight * int(names.size() + 1) + 8;
            XSetWindowAttributes attributes{};
            attributes.background_pixel = WhitePixel(x, screen);
            // Motion and release are not selected here; they arrive through the grab taken in
            // beginDrag. StructureNotifyMask is what brings MapNotify and ConfigureNotify, on
            // which the "ready" line depends.
            attributes.event_mask = ExposureMask | ButtonPressMask | StructureNotifyMask;
            window = XCreateWindow(x, DefaultRootWindow(x), left, top, windowWidth, unsigned(height), 1, CopyFromParent,
                                   InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
            if (!window)
                return false;
            XSizeHints hints{};
            // Marks the position as chosen by the user, which window managers generally honour
            // instead of placing the window themselves.
            hints.flags = USPosition | USSize;
            hints.x = left;
            hints.y = top;
            hints.width = windowWidth;
            hints.height = height;
            XSetWMNormalHints(x, window, &hints);
            XStoreName(x, window, "Drag source");
            Atom protocols[] = {atoms.deleteWindow};
            // With this protocol registered, a window manager's close button sends a
            // ClientMessage, which handle turns into a normal end.
            XSetWMProtocols(x, window, protocols, 1);
            gc = XCreateGC(x, window, 0, nullptr);
            XSetForeground(x, gc, BlackPixel(x, screen));
            XMapRaised(x, window);
            XFlush(x);
            return true;
        }

        // Handles one event; false once the program is to end.
        bool handle(XEvent& event)
        {
            switch (event.type)
            {
            case MapNotify:
                if (!shown)
                {
                    shown = true;
                    reportPlace();
                }
                break;
            case ConfigureNotify:
                // Moves and resizes after the first mapping print a new "ready" line, so a reader
                // should use the latest one; those before it are ignored.
                if (shown)
                    reportPlace();
                break;
            case Expose:
                draw();
                break;
            case ButtonPress:
                if (event.xbutton.button == Button1 && !dragging)
                    beginDrag(event.xbutton.time);
                break;
            case MotionNotify:
                if (dragging)
                    moveTo(event.xmotion.x_root, event.xmotion.y_root, event.xmotion.time);
                break;
            case ButtonRelease:
                if (dragging && event.xbutton.button == Button1)
                    return release(event.xbutton.x_root, event.xbutton.y_root, event.xbutton.time);
                break;
            case ClientMessage:
                if (Atom(event.xclient.data.l[0]) == atoms.deleteWindow)
                    return false;
                // Replies are matched against the current target, so a late status from a window
                // the pointer has already left cannot change `accepted`.
                if (event.xclient.message_type == atoms.status && Window(event.xclient.data.l[0]) == target)
                {
                    accepted = (event.xclient.data.l[1] & 1) != 0;
                    awaitingStatus = false;
                    // Positions that came in while the answer was outstanding are merged: after
                    // moves to x = 10, 11 and 12, 10 is sent at once and only 12 follows when the
                    // status arrives.
                    if (positionPending)
                        sendPosition();
                }
                else if (event.xclient.message_type == atoms.finished && dropping)
                {
                    // The success bit exists only from version 5 on; an older target's finished
                    // message carries no verdict and is taken as success.
                    const bool took = xdndTarget >= 5 ? (event.xclient.data.l[1] & 1) != 0 : true;
                    ungrab();
                    std::printf("dropped %d\n", took ? 1 : 0);
                    std::fflush(stdout);
                    dropping = false;
                    target = None;
                    return stay;
                }
                break;
            case SelectionRequest:
                answer(event.xselectionrequest);
                break;
            default:
                break;
            }
            return true;
        }

        // Called when no event came for a while: a drop the target never finished counts as refused.
        bool idle(std::chrono::steady_clock::time_point now)
        {
            // Without this limit a target that died after the drop message would leave the pointer
            // grabbed until the program's own time-out.
            if (dropping && now - dropTime > std::chrono::seconds(10))
            {
                ungrab();
                std::printf("dropped 0\n");
                std::fflush(stdout);
                dropping = false;
                target = None;
                return stay;
            }
            return true;
        }

        bool stay = false;

    private:
        void reportPlace()
        {
            int left = 0, top = 0;
            Window child = None;
            XWindowAttributes attributes{};
            XGetWindowAttributes(x, window, &attributes);
            // Translates the window's own origin to the root. The x and y in the attributes are
            // relative to the parent, which may be a window manager's frame.
            XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
            std::printf("ready %d %d %d %d\n", left, top, attributes.width, attributes.height);
            // Output to a pipe is block-buffered, so without the flush a waiting test would not
            // see the line in time. The same holds for the other reports.
            std::fflush(stdout);
        }

        void draw()
        {
            // Text is placed by its baseline: the title at 16, the first file at 32, the second at
            // 48.
            int y = lineHeight;
            const std::string title = "Drag these files:";
            XDrawString(x, window, gc, 6, y, title.c_str(), int(title.size()));
            for (const std::string& name : names)
            {
                y += lineHeight;
                XDrawString(x, window, gc, 14, y, name.c_str(), int(name.size()));
            }
        }

        void beginDrag(Time time)
        {
            // The selection is owned before any target is told of the drag, since a target may ask
            // for the data as soon as it is entered. The press's timestamp is used, not
            // CurrentTime, so the server can order competing claims.
            XSetSelectionOwner(x, atoms.selection, window, time);
            // With owner_events False, motion is reported to this window even over other programs'
            // windows. This explicit grab replaces the automatic one of the button press, which
            // would end at the release. When the grab is refused, `dragging` stays false and the
            // press has no effect.
            if (XGrabPointer(x, window, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync,
                             None, None, time) != GrabSuccess)
                return;
            dragging = true;
            target = None;
            accepted = awaitingStatus = positionPending = false;
        }

        // Every XDND message from the source carries its window in l[0]; the caller supplies the
        // other four values. An empty event mask delivers the event to the client that created the
        // window, whatever events it selected.
        void send(Window to, Atom type, long l1, long l2, long l3, long l4)
        {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.display = x;
            event.xclient.window = to;
            event.xclient.message_type = type;
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(window);
            event.xclient.data.l[1] = l1;
            event.xclient.data.l[2] = l2;
            event.xclient.data.l[3] = l3;
            event.xclient.data.l[4] = l4;
            XSendEvent(x, to, False, NoEventMask, &event);
            XFlush(x);
        }

        void sendPosition()
        {
            // The flags change before sending: at most one position is unanswered, and moveTo only
            // marks further ones as pending.
            positionPending = false;
            awaitingStatus = true;
            // Root coordinates are packed as x in the high 16 bits and y in the low 16: (300, 200)
            // becomes 300 * 65536 + 200 = 19661000. The mask keeps y out of the x half.
            send(target, atoms.position, 0, (long(lastX) << 16) | (long(lastY) & 0xFFFF), long(lastTime),
                 long(atoms.actionCopy));
        }

        void moveTo(int rootX, int rootY, Time time)
        {
            lastX = rootX;
            lastY = rootY;
            lastTime = time;
            int version = 0;
            const Window under = awareWindowAt(x, atoms, window, rootX, rootY, version);
            // A change of window sends leave to the old target before enter to the new one, and
            // clears the flags so that no answer or pending position carries over.
            if (under != target)
            {
                if (target != None)
                    send(target, atoms.leave, 0, 0, 0, 0);
                target = under;
                accepted = awaitingStatus = positionPending = false;
                if (target != None)
                {
                    xdndTarget = version < xdndVersion ? version : xdndVersion;
                    // The version goes in the top byte, so 5 becomes 0x05000000. Bit 0 stays
                    // clear, which says that the types are all listed in this message; here there
                    // is just one.
                    send(target, atoms.enter, long(xdndTarget) << 24, long(atoms.uriList), 0, 0);
                    std::printf("target %lu\n", static_cast<unsigned long>(target));
                    std::fflush(stdout);
                }
            }
            if (target == None)
                return;
            if (awaitingStatus)
                positionPending = true;
            else
                sendPosition();
        }

        // The pointer stays grabbed until the drop is over (finished, refused or timed out), as a file manager
        // keeps it: the target sees no pointer motion or crossing of its own before it has taken the files.
        void ungrab()
        {
            // Ends the explicit grab, which outlives the button release. The flush matters because
            // the program may next sit in poll, with the request still in Xlib's buffer.
            XUngrabPointer(x, CurrentTime);
            XFlush(x);
        }

        bool release(int rootX, int rootY, Time time)
        {
            // Cleared first, so motion events handled in the loop below no longer move the target
            // away from the release point.
            dragging = false;
            moveTo(rootX, rootY, time);
            // The answer to the last position decides, as it does for a person's drop.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            // Events are pumped here because the status reply arrives through handle, which may
            // also send the pending position and so start another wait. Selection requests are
            // answered meanwhile too, for targets that read the data before deciding.
            while (target != None && (awaitingStatus || positionPending) && std::chrono::steady_clock::now() < until)
            {
                XEvent event;
                if (XPending(x))
                {
                    XNextEvent(x, &event);
                    handle(event);
                }
                else
                {
                    pollfd fd{ConnectionNumber(x), POLLIN, 0};
                    ::poll(&fd, 1, 50);
                }
            }
            // `accepted` is false again for each new target, so a window that never answers gets a
            // leave instead of a drop.
            if (target != None && accepted)
            {
                send(target, atoms.drop, 0, long(time), 0, 0);
                dropping = true;
                dropTime = std::chrono::steady_clock::now();
                // Returns true even without --stay: the main loop must go on serving the target's
                // selection request until handle sees finished or idle gives up.
                return true;
            }
            if (target != None)
                send(target, atoms.leave, 0, 0, 0, 0);
            ungrab();
            // `target` tells a refusal from a release over nothing, so it is cleared only after
            // this line.
            std::printf(target != None ? "dropped 0\n" : "cancelled\n");
            std::fflush(stdout);
            target = None;
            return stay;
        }

        void answer(const XSelectionRequestEvent& request)
        {
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = x;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // None tells the requestor that the conversion was refused; it is replaced only once
            // data has been stored. The notification is sent either way, so the requestor is not
            // left waiting.
            reply.xselection.property = None;
            // Older requestors may name no property; the convention is then to store under the
            // target's name.
            const Atom property = request.property != None ? request.property : request.target;
            if (request.selection == atoms.selection && request.target == atoms.uriList)
            {
                XChangeProperty(x, request.requestor, property, atoms.uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uriList.data()), int(uriList.size()));
                reply.xselection.property = property;
            }
            else if (request.selection == atoms.selection && request.target == atoms.targets)
            {
                const Atom offered[] = {atoms.targets, atoms.uriList};
                // Format 32 data is passed to Xlib as an array of long-sized items, which Atom is;
                // the 2 counts items, not bytes.
                XChangeProperty(x, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 2);
                reply.xselection.property = property;
            }
            XSendEvent(x, request.requestor, False, NoEventMask, &reply);
            XFlush(x);
        }

        Display* x;
        Atoms atoms;
        std::string uriList;
        std::vector<std::string> names;
        Window window = None;
        GC gc = nullptr;
        bool shown = false;
        bool dragging = false;
        bool dropping = false;
        std::chrono::steady_clock::time_point dropTime;
        Window target = None;
        // The version agreed with the current target, which also decides how its finished message
        // is read.
        int xdndTarget = xdndVersion;
        bool accepted = false, awaitingStatus = false, positionPending = false;
        int lastX = 0, lastY = 0;
        Time lastTime = CurrentTime;
    };
}

int main(int argc, char** argv)
{
    int left = 0, top = 0;
    int timeoutSeconds = 60;
    bool stay = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--at" && i + 1 < argc)
        {
            if (std::sscanf(argv[++i], "%d,%d", &left, &top) != 2)
            {
                std::fprintf(stderr, "--at takes X,Y\n");
                return 1;
            }
        }
        else if (arg == "--timeout" && i + 1 < argc)
            timeoutSeconds = std::atoi(argv[++i]);
        else if (arg == "--stay")
            stay = true;
        else
            files.push_back(arg);
    }
    if (files.empty())
    {
        std::fprintf(stderr, "usage: %s [--at X,Y] [--stay] [--timeout SECONDS] FILE...\n", argv[0]);
        return 1;
    }
    Display* x = XOpenDisplay(nullptr);
    if (!x)
    {
        std::fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    DragSource source(x, files);
    source.stay = stay;
    if (!source.open(left, top))
    {
        std::fprintf(stderr, "cannot create the window\n");
        return 1;
    }
    // The limit covers the whole run, not each drag, so with --stay it must allow for all the
    // drags planned.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool running = true;
    while (running)
    {
        // The queue is emptied before poll: Xlib may already have read events from the socket, and
        // poll would then wait although they are at hand. XPending also flushes requests still
        // buffered.
        while (running && XPending(x))
        {
            XEvent event;
            XNextEvent(x, &event);
            running = source.handle(event);
        }
        if (!running)
            break;
        const auto now = std::chrono::steady_clock::now();
        if (now > end)
        {
            XCloseDisplay(x);
            return 2;
        }
        // Runs after each wait of up to 100 ms, so an unfinished drop is noticed soon after its
        // limit even when no events come.
        running = source.idle(now);
        pollfd fd{ConnectionNumber(x), POLLIN, 0};
        ::poll(&fd, 1, 100);
    }
    XCloseDisplay(x);
    return 0;
}
