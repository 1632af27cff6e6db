/*
 * Shows messages and asks questions through SDL, with stderr as the fallback where a dialog could
 * not be answered or shown. An installed handler replaces the dialog for messages, and an
 * installed hook answers questions. Both are kept under one mutex and copied out before they are
 * called. A question that nobody answers gets the answer of a box closed without a choice, so
 * callers receive a usable result in every case.
 */
#include "platform/MessageBox.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform
{
    namespace
    {
        std::mutex handlerMutex;
        MessageBoxHandler currentHandler;
        MessageBoxAnswerHook currentHook;

        bool mustNotBlock()
        {
            // Only the presence of a variable counts, so CI=0 also suppresses dialogs. Without an
            // X11 or Wayland display there is nowhere to show one.
            return std::getenv("NORVA_TESTING") || std::getenv("CI") ||
                   (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"));
        }

        Uint32 sdlFlags(MessageBoxKind kind)
        {
            return kind == MessageBoxKind::Error     ? SDL_MESSAGEBOX_ERROR
                   : kind == MessageBoxKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                     : SDL_MESSAGEBOX_INFORMATION;
        }

        // SDL has no question icon; the information icon stands in for it.
        Uint32 sdlFlags(MessageBoxIcon icon)
        {
            switch (icon)
            {
            case MessageBoxIcon::Error: return SDL_MESSAGEBOX_ERROR;
            case MessageBoxIcon::Warning: return SDL_MESSAGEBOX_WARNING;
            case MessageBoxIcon::Information:
            case MessageBoxIcon::Question: return SDL_MESSAGEBOX_INFORMATION;
            case MessageBoxIcon::None: break;
            }
            return 0;
        }

        MessageBoxKind kindOf(MessageBoxIcon icon)
        {
            // None and Question fall to Information, since the handler's kinds are fewer than the
            // icons.
            return icon == MessageBoxIcon::Error     ? MessageBoxKind::Error
                   : icon == MessageBoxIcon::Warning ? MessageBoxKind::Warning
                                                     : MessageBoxKind::Information;
        }

        void defaultHandler(MessageBoxKind kind, const std::string& title, const std::string& text)
        {
            if (!mustNotBlock())
            {
                if (SDL_ShowSimpleMessageBox(sdlFlags(kind), title.c_str(), text.c_str(), nullptr) == 0)
                    return;
            }
            std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
        }

        MessageBoxResult closedAnswer(MessageBoxButtons buttons)
        {
            // An Ok box has no Cancel to report, so closing it counts as Ok.
            return buttons == MessageBoxButtons::Ok ? MessageBoxResult::Ok : MessageBoxResult::Cancel;
        }

        // The SDL dialog; false when SDL could not show it.
        bool showSdlBox(const MessageBoxRequest& request, MessageBoxResult& result)
        {
            // The single button takes both Return and Escape. Button ids are the enum's own
            // values, which lets the pressed id be cast straight back.
            SDL_MessageBoxButtonData okButtons[] = {
                {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                 int(MessageBoxResult::Ok), "OK"}};
            SDL_MessageBoxButtonData choiceButtons[] = {
                {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, int(MessageBoxResult::Yes), "Yes"},
                {0, int(MessageBoxResult::No), "No"},
                {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, int(MessageBoxResult::Cancel), "Cancel"}};
            // Any other button set gets all three choices, with Return for Yes and Escape for
            // Cancel.
            const bool ok = request.buttons == MessageBoxButtons::Ok;
            SDL_MessageBoxData data{};
            data.flags = sdlFlags(request.icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
            data.window = request.owner;
            // SDL gets pointers into the request, which stays alive because the call returns only
            // after the box is closed.
            data.title = request.title.c_str();
            data.message = request.text.c_str();
            data.numbuttons = ok ? 1 : 3;
            data.buttons = ok ? okButtons : choiceButtons;
            int pressed = -1;
            if (SDL_ShowMessageBox(&data, &pressed) != 0)
                return false;
            // -1: closed without a button.
            result = pressed < 0 ? closedAnswer(request.buttons) : MessageBoxResult(pressed);
            return true;
        }
    }

    void showMessageBox(MessageBoxKind kind, const std::string& title, const std::string& text)
    {
        // Called on a copy outside the lock: the mutex is not recursive, so a handler that
        // replaced itself would otherwise deadlock.
        MessageBoxHandler handler;
        {
            std::lock_guard<std::mutex> lock(handlerMutex);
            handler = currentHandler;
        }
        if (handler)
            handler(kind, title, text);
        else
            defaultHandler(kind, title, text);
    }

    void setMessageBoxHandler(MessageBoxHandler handler)
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        currentHandler = std::move(handler);
    }

    MessageBoxResult askMessageBox(const MessageBoxRequest& request)
    {
        MessageBoxAnswerHook hook;
        MessageBoxHandler handler;
        {
            std::lock_guard<std::mutex> lock(handlerMutex);
            hook = currentHook;
            handler = currentHandler;
        }
        // The hook goes first, ahead of the test for a blocking dialog, so it also answers where
        // no display exists.
        if (hook)
            return hook(request);
        MessageBoxResult result = closedAnswer(request.buttons);
        // An installed handler suppresses the dialog as well. It is told the text below but cannot
        // answer, so the result is then the closed answer: Cancel for a three-button box.
        if (!mustNotBlock() && !handler && showSdlBox(request, result))
            return result;
        if (handler)
            handler(kindOf(request.icon), request.title, request.text);
        else
            std::fprintf(stderr, "[%s] %s\n", request.title.c_str(), request.text.c_str());
        return closedAnswer(request.buttons);
    }

    void setMessageBoxAnswerHook(MessageBoxAnswerHook hook)
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        currentHook = std::move(hook);
    }
}
