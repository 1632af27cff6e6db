/*
 * Paints a splash window on a thread of its own while the caller goes on loading. `show` sets the
 * members, starts the thread and waits until it has reported whether the window exists; the thread
 * then repaints about every 100 ms and rereads the end of the log. Log lines replace the status
 * text only once the log differs from the stamp taken in `show`, so text left from an earlier run
 * stays out. `close` raises a flag, wakes the thread through an eventfd and joins it, after which
 * `show` may be called again.
 */
#include "Shell/StartupScreen.h"

#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>

#include <png.h>

#include <platform/Encoding.h>
#include <platform/SplashWindow.h>
#include <platform/System.h>

#include "Core/IO.h"

namespace GX
{
    namespace
    {
        constexpr std::uint32_t backgroundColour = 0x0F1723;
        constexpr std::uint32_t brightColour = 0xE4EBF4;
        constexpr std::uint32_t accentColour = 0xEBB141;
        constexpr std::uint32_t dimColour = 0x8F9FB4;

        // Lines made only of "-", blanks and tabs separate the log's sections.
        bool isSeparator(std::string_view line)
        {
            return line.find_first_not_of("- \t") == std::string_view::npos;
        }

        // The program icon's RGBA pixels, empty when it cannot be read or is not 256 x 256.
        std::vector<std::uint8_t> readIcon(const std::string& path)
        {
            png_image png{};
            png.version = PNG_IMAGE_VERSION;
            std::vector<std::uint8_t> pixels;
            if (!png_image_begin_read_from_file(&png, path.c_str()))
                return pixels;
            // Set after the header is read, which fills in the file's own format; libpng then
            // converts to RGBA, 256 * 256 * 4 = 262144 bytes. The size test matters because
            // `paint` hands the buffer on as 256 x 256.
            png.format = PNG_FORMAT_RGBA;
            if (png.width == 256 && png.height == 256)
            {
                pixels.resize(PNG_IMAGE_SIZE(png));
                if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr))
                    pixels.clear();
            }
            png_image_free(&png);
            return pixels;
        }

        // Valid UTF-8 is kept; anything else is read as the active code page.
        std::string toDisplayText(const std::string& line)
        {
            // Validity is tested by a round trip: a line that does not come back byte for byte is
            // converted from code page 1252 instead.
            const std::wstring wide = platform::toWide(line, platform::kCodePageUtf8);
            const std::string back = platform::fromWide(wide, platform::kCodePageUtf8);
            if (back == line)
                return line;
            return platform::convert(line, platform::kCodePageAnsi1252, platform::kCodePageUtf8);
        }
    }

    StartupScreen::~StartupScreen()
    {
        // The thread waits on `wakeFd`, so it has to be joined before the descriptor is closed.
        close();
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    std::vector<std::string> StartupScreen::tailLines(std::string_view bytes, bool startsInside)
    {
        std::vector<std::string> result;
        if (startsInside)
        {
            const std::size_t newline = bytes.find('\n');
            if (newline == std::string_view::npos)
                return result;
            bytes.remove_prefix(newline + 1);
        }
        // Only text up to a newline counts, so a line still being written waits for a later read.
        // With `startsInside`, "ab\ncd\r\n---\nef" gives just "cd": "ab" is a cut line, "---" a
        // separator and "ef" unfinished.
        std::size_t start = 0;
        for (std::size_t end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n', start))
        {
            std::string_view line = bytes.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (line.empty() || isSeparator(line))
                continue;
            result.push_back(toDisplayText(std::string(line)));
        }
        if (result.size() > std::size_t(maxLines))
            result.erase(result.begin(), result.end() - maxLines);
        return result;
    }

    void StartupScreen::readLogTail(std::string_view tail, std::uint64_t fileSize, const FileStamp& now,
                                    const FileStamp& snapshot, bool& logChanged, std::vector<std::string>& lines)
    {
        if (!now.valid)
            return;
        // Once the log has been seen to change, the comparison is skipped from then on. A snapshot
        // that is not valid, as from a log that did not exist, counts as a change as soon as the
        // file is there.
        if (!logChanged)
        {
            if (snapshot.valid && now.size == snapshot.size && now.modifiedNs == snapshot.modifiedNs)
                return;
            logChanged = true;
        }
        // A tail shorter than the file starts inside it: 16384 bytes of 20000 do, while a file of
        // exactly 16384 is read from its start.
        std::vector<std::string> found = tailLines(tail, fileSize > tail.size());
        if (!found.empty())
            lines = std::move(found);
    }

    std::string StartupScreen::loadingText(std::uint64_t tickMs, std::uint64_t startTickMs)
    {
        // The dots follow the clock and the seconds follow the start: ticks 5900 and 3000 give 14
        // % 3 + 1 = 3 dots and 2 s. A start ahead of the tick gives 0, as the unsigned difference
        // would wrap.
        const std::size_t dots = std::size_t((tickMs / 400) % 3 + 1);
        const std::uint64_t seconds = tickMs > startTickMs ? (tickMs - startTickMs) / 1000 : 0;
        return "Loading" + std::string(dots, '.') + "   " + std::to_string(seconds) + " s";
    }

    StartupScreen::FileStamp StartupScreen::stampOf(const std::string& path)
    {
        struct stat info;
        if (::stat(path.c_str(), &info) != 0)
            return {};
        FileStamp stamp;
        stamp.valid = true;
        stamp.size = std::uint64_t(info.st_size);
        stamp.modifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        return stamp;
    }

    void StartupScreen::show(const std::string& status)
    {
        // An earlier thread must be joined first: it uses the members set below, and assigning to
        // a joinable std::thread ends the program.
        close();
        if (wakeFd >= 0)
        {
            // `close` may have left a count in the eventfd, which would wake the new thread and
            // end it at once. Reading resets it to zero, and as the descriptor does not block, an
            // empty one returns straight away.
            std::uint64_t pending = 0;
            [[maybe_unused]] const ssize_t drained = ::read(wakeFd, &pending, sizeof pending);
        }
        maximiseWhenShown = false;
        windowCreated = false;
        closing = false;
        lines = {status};
        logChanged = false;
        startTick = platform::tickCount();
        logPath = IO::getExecutableDir() + "editor.log";
        snapshot = stampOf(logPath);
        versionText = IO::getExecutableVersion();

        if (wakeFd < 0)
            wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // Lives on this stack; `run` must not use it after `set_value`, since `get` below may then
        // return and this function end.
        std::promise<bool> created;
        std::future<bool> result = created.get_future();
        try
        {
            thread = std::thread([this, promise = &created]() { run(promise); });
        }
        catch (const std::exception&)
        {
            return;
        }
        windowCreated = result.get();
    }

    void StartupScreen::close()
    {
        // Only the first call writes. The flag goes up before the write, so the woken thread finds
        // it set; without a descriptor the thread notices the flag when its 100 ms wait runs out.
        if (!closing.exchange(true) && wakeFd >= 0)
        {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
        }
        // A thread cannot join itself, so a call from the screen thread just leaves the flag set.
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
            thread.join();
    }

    void StartupScreen::refreshLines()
    {
        const FileStamp now = stampOf(logPath);
        if (!now.valid)
            return;
        std::ifstream file(logPath, std::ios::binary);
        if (!file)
            return;
        file.seekg(0, std::ios::end);
        const std::streamoff size = file.tellg();
        if (size < 0)
            return;
        const std::streamoff from = size > std::streamoff(tailWindow) ? size - std::streamoff(tailWindow) : 0;
        std::string tail(std::size_t(size - from), '\0');
        file.seekg(from);
        if (!file.read(tail.data(), std::streamsize(tail.size())))
            return;
        readLogTail(tail, std::uint64_t(size), now, snapshot, logChanged, lines);
    }

    void StartupScreen::paint(platform::SplashWindow& splash, int titleFont, int textFont)
    {
        using Align = platform::SplashWindow::Align;
        const int w = splash.width();
        const int h = splash.height();
        splash.fill(0, 0, w, h, backgroundColour);
        if (!icon.empty())
            splash.drawImage((w - 256) / 2, 24, 256, 256, icon.data(), backgroundColour);
        splash.drawText(titleFont, "Norva Engine", 24, 285, w - 24, 330, brightColour, Align::Centre, false);
        splash.drawText(textFont, versionText, 24, 330, w - 24, 352, accentColour, Align::Centre, false);
        splash.drawText(textFont, loadingText(platform::tickCount(), startTick), 24, 366, w - 24, 390, accentColour,
                        Align::Right, false);
        const int n = int(std::min<std::size_t>(lines.size(), maxLines));
        for (int i = 0; i < n; ++i)
        {
            // Rows are 23 high and end 28 above the bottom: in a height of 550, five lines start
            // at 407 and the last ends at 522; fewer lines start lower.
            const int top = h - 23 * n - 28 + 23 * i;
            splash.drawText(textFont, lines[std::size_t(i)], 28, top, w - 28, top + 23,
                            i == n - 1 ? brightColour : dimColour, Align::Left, true);
        }
        splash.present();
    }

    void StartupScreen::run(void* promisePointer)
    {
        auto* promise = static_cast<std::promise<bool>*>(promisePointer);
        platform::SplashWindow splash;
        const bool created = splash.create("Norva Engine - Loading", width, height);
        if (created)
        {
            windowX = splash.x();
            windowY = splash.y();
        }
        icon = readIcon(IO::getExecutableDir() + "Editor/Icon256.png");
        const std::string fontFile = IO::getExecutableDir() + "Editor/Fonts/Roboto-Regular.ttf";
        const int titleFont = created ? splash.loadFont("Roboto", 36.0, 600, fontFile) : -1;
        const int textFont = created ? splash.loadFont("Roboto", 16.0, 400, fontFile) : -1;
        // The first picture and the position are ready before the promise is set, so both are
        // there when `show` returns.
        if (created)
            paint(splash, titleFont, textFont);
        promise->set_value(created);
        if (!created)
            return;
        std::uint64_t lastTick = platform::tickCount();
        while (!closing.load())
        {
            // A closed window ends the thread, but `windowCreated` stays true and `close` still
            // has to join it.
            const platform::SplashWindow::Event event = splash.wait(100, wakeFd);
            if (closing.load() || event == platform::SplashWindow::Event::Wake ||
                event == platform::SplashWindow::Event::Closed)
                break;
            const std::uint64_t now = platform::tickCount();
            // Events can end the wait early; they repaint at once, but the file is read at most
            // every 100 ms.
            if (now - lastTick >= 100)
            {
                lastTick = now;
                refreshLines();
            }
            paint(splash, titleFont, textFont);
        }
        splash.destroy();
    }
}
