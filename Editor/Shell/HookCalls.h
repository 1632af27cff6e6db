#pragma once

#include <functional>
#include <utility>

namespace GX::HookCalls
{
    // Calls the hook when it is set.
    template <typename F, typename... A>
    void call(const std::function<F>& hook, A&&... args)
    {
        if (hook)
            hook(std::forward<A>(args)...);
    }

    // The hook's answer; false when it is not set.
    template <typename F>
    bool says(const std::function<F>& hook)
    {
        return hook && hook();
    }
}
