/*
 * Checks a generated call table of two entries by calling the second one's wrapper, whose handler
 * throws, and expecting the entry's full name in the failure report.
 */
#include "Calls.g.h"
#include "Scripting/InternalCallTable.h"

#include <cstring>
#include <stdexcept>

namespace
{
    const char* reported = nullptr;
}

namespace GX::InternalCalls
{
    void reportInternalCallFailure(const char* name, const char*) { reported = name; }
    void debugLog(MonoString*) {}
    void transformGetPosition(MonoObject*, float*) { throw std::runtime_error("no transform"); }
}

// Two entries; a handler's exception stops in its wrapper and is reported.
int main()
{
    using namespace GX::InternalCalls;
    if (end() - begin() != 2 || std::strcmp(begin()[1].name, "NorvaEngine.Transform::INTERNAL_get_position") != 0)
        return 1;
    auto call = reinterpret_cast<void (*)(MonoObject*, float*)>(const_cast<void*>(begin()[1].function));
    call(nullptr, nullptr);
    // Exit code 1 means a wrong table, 2 a missing or wrong report.
    return reported && std::strcmp(reported, "NorvaEngine.Transform::INTERNAL_get_position") == 0 ? 0 : 2;
}
