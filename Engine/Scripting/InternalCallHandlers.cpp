// The handlers of InternalCalls.list live beside this file, one source per
// family (ObjectCalls, SceneCalls, TransformCalls, MaterialCalls,
// CameraCalls, MeshCalls, DrawCalls, PhysicsCalls, AudioCalls, UICalls,
// AnimationCalls, PrefsCalls). Each finds its native object through
// the twin's pointer field; a missing one gives zero or no action.

#include <string>

#include "Core/Debug.h"
#include "Scripting/InternalCallTable.h"

namespace GX::InternalCalls
{
    // Logged as an error with the call's name.
    void reportInternalCallFailure(const char* name, const char* what)
    {
        Debug::log(std::string("Internal call ") + name + " failed: " + (what ? what : "unknown error"), Debug::Error,
                   true);
    }
}
