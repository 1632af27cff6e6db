/*
 * Swaps the factory that dialogs take their backend from for one whose products write into a
 * single shared state, so a test can run dialog code without a display and read afterwards what it
 * did. The scope saves the factory, installs its own and puts the saved one back at the end. State
 * is held by shared pointer, so a backend that outlives the scope still writes to valid memory.
 * Two dialogs made under one scope therefore log into the same call list, one after the other.
 */
#pragma once

// A recording backend of GX::DialogProgress: it keeps the window the dialog
// would show (geometry, caption, lines) and the order of the calls, and can
// be installed for every dialog made while a RecordingProgressScope lives.

#include <memory>
#include <string>
#include <vector>

#include "Build/DialogProgress.h"

namespace TestSupport
{
    // Works both ways: the test sets failCreate and the screen size before the dialog asks, and
    // the backend fills in the rest.
    struct ProgressWindowState
    {
        bool open = false;
        int x = 0, y = 0, width = 0, height = 0;
        std::string caption;
        int lines = 0;
        std::string labels[2];
        int bars[2] = {0, 0};
        // Every call in order, e.g. "create Progress 440,412 400x120", "bar 0 25", "label 1 text".
        std::vector<std::string> calls;
        // Each distinct first-bar position in order while open.
        std::vector<int> firstBarTrail;
        // Counts successful creations; a refused one is logged in calls but leaves this unchanged.
        int windowsMade = 0;
        bool failCreate = false;
        int screenWidth = 1280, screenHeight = 1024;
    };

    class RecordingProgressBackend : public GX::DialogProgress::Backend
    {
    public:
        explicit RecordingProgressBackend(std::shared_ptr<ProgressWindowState> state) : s(std::move(state)) {}
        bool screenSize(int& width, int& height) override
        {
            width = s->screenWidth;
            height = s->screenHeight;
            return true;
        }
        bool createWindow(const std::string& title, int x, int y, int width, int height) override
        {
            // Logged before the failure check, so a refused attempt can still be seen in the log.
            s->calls.push_back("create " + title + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                               std::to_string(width) + "x" + std::to_string(height));
            if (s->failCreate)
                return false;
            s->open = true;
            s->x = x;
            s->y = y;
            s->width = width;
            s->height = height;
            s->caption = title;
            // Lines, labels and bars start over with each window, while calls, firstBarTrail and
            // windowsMade run on across windows.
            s->lines = 0;
            s->labels[0] = s->labels[1] = "";
            s->bars[0] = s->bars[1] = 0;
            ++s->windowsMade;
            return true;
        }
        void destroyWindow() override
        {
            s->calls.push_back("destroy");
            // Geometry, caption, labels and bars stay as they were, so a test can still read them
            // after the dialog has closed.
            s->open = false;
        }
        void setCaption(const std::string& title) override
        {
            s->calls.push_back("caption " + title);
            s->caption = title;
        }
        void resizeWindow(int width, int height) override
        {
            s->calls.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
            s->width = width;
            s->height = height;
        }
        void createLine(int line, int, int labelY, int, int, int, int barY, int, int) override
        {
            s->calls.push_back("line " + std::to_string(line) + " " + std::to_string(labelY) + " " +
                               std::to_string(barY));
            s->lines = std::max(s->lines, line + 1);
        }
        void setLabel(int line, const std::string& text) override
        {
            s->calls.push_back("label " + std::to_string(line) + " " + text);
            // The line must be 0 or 1, as labels and bars have two entries each.
            s->labels[line] = text;
        }
        void setBar(int line, int position) override
        {
            s->calls.push_back("bar " + std::to_string(line) + " " + std::to_string(position));
            s->bars[line] = position;
            // Repeats in a row are dropped: positions 0, 25, 25, 50 leave 0, 25, 50.
            if (line == 0 && (s->firstBarTrail.empty() || s->firstBarTrail.back() != position))
                s->firstBarTrail.push_back(position);
        }
        void paint() override { s->calls.push_back("paint"); }

    private:
        std::shared_ptr<ProgressWindowState> s;
    };

    // While it lives, every dialog that makes its window gets a recorder of one shared state.
    class RecordingProgressScope
    {
    public:
        RecordingProgressScope() : saved(GX::DialogProgress::backendFactory)
        {
            // The lambda holds its own copy of the pointer rather than the scope's address.
            GX::DialogProgress::backendFactory = [state = state] {
                return std::make_unique<RecordingProgressBackend>(state);
            };
        }
        // Nested scopes have to end in reverse order, or an outer factory is put back too early.
        ~RecordingProgressScope() { GX::DialogProgress::backendFactory = saved; }
        RecordingProgressScope(const RecordingProgressScope&) = delete;
        RecordingProgressScope& operator=(const RecordingProgressScope&) = delete;

        std::shared_ptr<ProgressWindowState> state = std::make_shared<ProgressWindowState>();

    private:
        decltype(GX::DialogProgress::backendFactory) saved;
    };
}
