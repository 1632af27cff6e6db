// Handlers of the scene, application, time, input, cursor, screen, log,
// random numbers and layer names.

#include "InternalCallTable.g.h"

#include <algorithm>

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/InputManager.h"
#include "Core/Random.h"
#include "Core/Time.h"
#include "Renderer/Camera.h"
#include "Renderer/Renderer.h"
#include "Scripting/CallSupport.h"
#include "Serialization/Scene.h"

namespace GX::InternalCalls
{
    namespace
    {
        void writePoint(float* out, int x, int y) { writeVec2(out, glm::vec2(float(x), float(y))); }
    }

    // An information line in the log; a null string logs nothing.
    void debugLog(MonoString* message)
    {
        if (!message)
            return;
        Debug::log(APIManager::fromManaged(message), Debug::Info, true);
    }

    // The name the open scene was loaded or saved under; "" without one.
    MonoString* sceneGetLoaded() { return APIManager::toManaged(Scene::loadedScene); }

    // The main loop loads the last requested scene after this frame's "Update".
    void sceneLoad(MonoString* name) { APIManager::pendingSceneName = textOf(name); }

    // The main loop ends after this frame.
    void applicationQuit() { Engine::getSingleton()->quitRequested = true; }

    MonoString* applicationGetAssetsPath() { return APIManager::toManaged(Engine::getSingleton()->assetsPath); }

    std::int32_t timeGetFrameRate() { return Time::frameRate; }
    float timeGetDeltaTime() { return Time::deltaTime; }
    float timeGetTimeScale() { return Time::timeScale; }
    // 0 stops physics, fixed updates and the scaled totals; infinity and NaN are refused with an error.
    void timeSetTimeScale(float value) { Time::setTimeScale(value); }
    float timeGetSinceGameStart() { return Time::timeSinceGameStart; }
    float timeGetSinceGameStartScaled() { return Time::timeSinceGameStartScaled; }
    float timeGetSinceLevelStart() { return Time::timeSinceLevelStart; }
    float timeGetSinceLevelStartScaled() { return Time::timeSinceLevelStartScaled; }

    // This frame's mouse movement (none while a new lock settles).
    void inputGetCursorDirection(float* value)
    {
        writePoint(value, InputManager::cursorDirection.x, InputManager::cursorDirection.y);
    }
    void inputGetCursorPosition(float* value)
    {
        writePoint(value, InputManager::cursorPosition.x, InputManager::cursorPosition.y);
    }
    void inputGetCursorRelativePosition(float* value)
    {
        writePoint(value, InputManager::cursorRelativePosition.x, InputManager::cursorRelativePosition.y);
    }
    void inputGetMouseWheel(float* value) { writePoint(value, InputManager::mouseWheel.x, InputManager::mouseWheel.y); }
    MonoBoolean inputGetKey(std::int32_t key) { return InputManager::getKey(key); }
    MonoBoolean inputGetKeyDown(std::int32_t key) { return InputManager::getKeyDown(key); }
    MonoBoolean inputGetKeyUp(std::int32_t key) { return InputManager::getKeyUp(key); }
    // Buttons outside 0..31 read as false.
    MonoBoolean inputGetMouseButton(std::int32_t button) { return InputManager::getMouseButton(button); }
    MonoBoolean inputGetMouseButtonDown(std::int32_t button) { return InputManager::getMouseButtonDown(button); }
    MonoBoolean inputGetMouseButtonUp(std::int32_t button) { return InputManager::getMouseButtonUp(button); }

    MonoBoolean cursorGetVisible() { return InputManager::cursorVisible; }
    void cursorSetVisible(MonoBoolean value) { InputManager::setCursorVisible(value != 0); }
    MonoBoolean cursorGetLocked() { return InputManager::cursorLocked; }
    // A new lock reports no movement until it settles on its second frame.
    void cursorSetLocked(MonoBoolean value) { InputManager::setCursorLocked(value != 0); }

    std::int32_t screenGetWidth() { return Renderer::width; }
    std::int32_t screenGetHeight() { return Renderer::height; }

    // min + r / 32767 * (max - min): both ends reachable.
    float randomRangeFloat(float min, float max) { return Random::range(min, max); }

    // min + r % (max - min), truncated toward zero; min when both are equal.
    std::int32_t randomRangeInt(std::int32_t min, std::int32_t max)
    {
        const std::int64_t span = std::int64_t(max) - std::int64_t(min);
        const int r = Random::next();
        if (span == 0)
            return min;
        return std::int32_t(std::int64_t(min) + std::int64_t(r) % span);
    }

    // The layer's name, "Default" out of range.
    MonoString* layerToName(std::int32_t layer) { return APIManager::toManaged(getLayerName(layer)); }

    // The layer's number, -1 when none has that name.
    std::int32_t layerFromName(MonoString* name)
    {
        const std::string wanted = textOf(name);
        const std::vector<std::string> names = getLayerNames();
        auto it = std::find(names.begin(), names.end(), wanted);
        return it == names.end() ? -1 : std::int32_t(it - names.begin());
    }
}
