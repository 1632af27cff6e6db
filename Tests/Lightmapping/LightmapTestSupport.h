#pragma once

#include <exception>
#include <functional>
#include <string>

namespace LightmapTest
{
    // The message of what the call throws; empty when it returns.
    inline std::string message(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const std::exception& e)
        {
            return e.what();
        }
        return "";
    }
}
