#pragma once

#include <string>

namespace GX
{
    // The model library (Assimp) is opened on its first use, not when the
    // program starts: the Assimp functions the engine calls are defined by the
    // engine and pass the call on to the library, opened by the first of them.
    // Without the library imports and exports fail (no scene, AI_FAILURE, the
    // reason as the importer's error text) and one error is logged.
    namespace ModelLibrary
    {
        // The file name the library is opened by.
        extern const char* const defaultName;

        // Opens the library unless the first use has tried already; whether it is there.
        bool ensureOpen();
        // Opens the library by `name` in place of the one in use (tests); whether it opened.
        bool reopen(const std::string& name);
    }
}
