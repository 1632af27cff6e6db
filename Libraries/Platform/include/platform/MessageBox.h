#pragma once

#include <functional>
#include <string>

struct SDL_Window;

namespace platform
{
    enum class MessageBoxKind { Error, Warning, Information };

    using MessageBoxHandler =
        std::function<void(MessageBoxKind kind, const std::string& title, const std::string& text)>;

    // Shows a modal message box. Under tests (NORVA_TESTING or CI set) or without a
    // display it never blocks: the text goes to standard error instead.
    void showMessageBox(MessageBoxKind kind, const std::string& title, const std::string& text);

    // Replaces the handler (tests capture messages this way); an empty handler
    // restores the default one.
    void setMessageBoxHandler(MessageBoxHandler handler);

    enum class MessageBoxButtons { Ok, YesNoCancel };
    enum class MessageBoxIcon { None, Error, Warning, Information, Question };
    enum class MessageBoxResult { Ok, Yes, No, Cancel };

    // A message box with a choice of buttons; `owner` is the window it is modal
    // to (null: none).
    struct MessageBoxRequest
    {
        std::string title;
        std::string text;
        MessageBoxButtons buttons = MessageBoxButtons::Ok;
        MessageBoxIcon icon = MessageBoxIcon::None;
        SDL_Window* owner = nullptr;
    };

    using MessageBoxAnswerHook = std::function<MessageBoxResult(const MessageBoxRequest& request)>;

    // Shows the box and returns the pressed button; closing it answers Cancel
    // (Ok for an OK box). The answer hook, when set, answers instead. Without a
    // hook, under tests or without a display, the text goes to standard error,
    // the handler of setMessageBoxHandler (when set) sees it, and the answer is
    // Cancel (Ok for an OK box) at once.
    MessageBoxResult askMessageBox(const MessageBoxRequest& request);

    // Replaces the answer hook; an empty hook restores the default behaviour.
    void setMessageBoxAnswerHook(MessageBoxAnswerHook hook);
}
