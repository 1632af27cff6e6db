#pragma once

#include <cstddef>

namespace GX::InternalCalls
{
    // One registered internal call: its Mono name and the generated wrapper
    // that calls the handler (exceptions stop there, logged, zero result).
    struct InternalCall
    {
        const char* name;
        const void* function;
    };

    // The generated table, in list order.
    const InternalCall* begin();
    const InternalCall* end();

    // Logs a C++ exception that a handler let out (the call returns zero).
    void reportInternalCallFailure(const char* name, const char* what);
}
