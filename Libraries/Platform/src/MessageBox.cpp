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

        bool mustNotBlock()
        {
            return std::getenv("NORVA_TESTING") || std::getenv("CI") ||
                   (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"));
        }

        void defaultHandler(MessageBoxKind kind, const std::string& title, const std::string& text)
        {
            if (!mustNotBlock())
            {
                Uint32 flags = kind == MessageBoxKind::Error     ? SDL_MESSAGEBOX_ERROR
                               : kind == MessageBoxKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                                 : SDL_MESSAGEBOX_INFORMATION;
                if (SDL_ShowSimpleMessageBox(flags, title.c_str(), text.c_str(), nullptr) == 0)
                    return;
            }
            std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
        }
    }

    void showMessageBox(MessageBoxKind kind, const std::string& title, const std::string& text)
    {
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
}
