#include "Calls.g.h"
#include "Scripting/InternalCallTable.h"

namespace GX::InternalCalls
{
    void reportInternalCallFailure(const char*, const char*) {}
    void debugLog(MonoString*) {}
    // The declaration passes the vector by pointer: this handler is another function.
    void transformGetPosition(MonoObject*, float, float, float) {}
}

int main() { return 0; }
