#include "Core/FramePacing.h"

#include <atomic>

#include <SDL.h>

#include "Core/ServiceRegistry.h"

namespace GX
{
    namespace
    {
        // The event type of a wake, registered with SDL once.
        Uint32 wakeType()
        {
            static const Uint32 type = SDL_RegisterEvents(1);
            return type;
        }

        // A wake was posted and the loop has not taken it yet (later wakes add nothing).
        std::atomic<bool> wakePosted{false};
    }

    FramePacing& FramePacing::get() { return ServiceRegistry<FramePacing>::get(); }

    void FramePacing::set(FramePacing* pacing) { ServiceRegistry<FramePacing>::set(pacing); }

    void FramePacing::wake()
    {
        const Uint32 type = wakeType();
        if (type == Uint32(-1) || wakePosted.exchange(true))
            return;
        SDL_Event event{};
        event.type = type;
        // Without SDL's event queue (not started, or shut down) nothing waits.
        if (SDL_PushEvent(&event) != 1)
            wakePosted = false;
    }

    bool FramePacing::takeWake(const SDL_Event& event)
    {
        if (event.type != wakeType())
            return false;
        wakePosted = false;
        return true;
    }
}
