/*
 * Defines two functions of GX::InternalCalls and a main that does nothing.
 */
#include "Calls.g.h"
#include "Scripting/InternalCallTable.h"

namespace GX::InternalCalls
{
    void reportInternalCallFailure(const char*, const char*) {}
    void debugLog(MonoString*) {}
}

int main() { return 0; }
