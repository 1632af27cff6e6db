#pragma once

#include <functional>
#include <string>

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
}
