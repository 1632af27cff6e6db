#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

#include "Support/CapturedLog.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Scripting/APIManager.h"
#include "Scripting/MonoScript.h"
#include "Scripting/ScriptingHost.h"
#include "Serialization/Scene.h"

namespace ScriptingTest
{
    inline std::string fixtures() { return NORVA_SCRIPTING_FIXTURES; }
    inline std::string gameAssembly() { return fixtures() + "/MainAssembly.dll"; }

    inline std::string readFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The log file of this test program, started before the runtime.
    inline std::string logPath() { return GX::IO::getExecutableDir() + "scripting-tests-" + std::to_string(::getpid()) + ".log"; }

    // Starts the runtime once per process (writing the log file) and opens
    // the fixture library with the game assembly at `game`.
    inline bool openFixtureLibrary(const std::string& game = gameAssembly())
    {
        GX::Engine& engine = *GX::Engine::getSingleton();
        if (!GX::APIManager::runtimeReady)
        {
            GX::Debug::startLogFile(logPath());
            std::atexit([] { std::remove(logPath().c_str()); });
            GX::installScriptingHost();
            GX::APIManager::init();
        }
        engine.scriptsPath = game;
        engine.assetsPath = "";
        engine.rootPath = fixtures() + "/";
        engine.isRuntime = true;
        return GX::APIManager::openLibrary();
    }

    // The lines logged while it lives, by kind (Debug.Log of the scripts is information).
    class LogCapture : public testsupport::CapturedLog
    {
    public:
        LogCapture() { captureLog(); }
        ~LogCapture() { GX::Debug::clearListeners(); }

        std::vector<std::string> lines() const { return ofType(GX::Debug::Info); }
        std::vector<std::string> errors() const { return ofType(GX::Debug::Error); }
        std::vector<std::string> warnings() const { return ofType(GX::Debug::Warning); }
        void clear() { log.clear(); }

        // How many information lines read exactly `line`.
        int count(const std::string& line) const
        {
            int n = 0;
            for (const std::string& l : lines())
                n += l == line;
            return n;
        }

    private:
        std::vector<std::string> ofType(int type) const
        {
            std::vector<std::string> texts;
            for (const testsupport::LogLine& line : log)
            {
                if (line.type == type)
                    texts.push_back(line.text);
            }
            return texts;
        }
    };

    // A root (or child of `parent`) object named `name` with scripts of the given classes.
    inline GX::GameObject* makeObject(const std::string& name, const std::vector<std::string>& classes,
                                      GX::GameObject* parent = nullptr)
    {
        GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
        object->setName(name);
        if (parent)
            object->getTransform()->setParent(parent->getTransform());
        for (const std::string& className : classes)
        {
            auto* script = new GX::MonoScript();
            object->addComponent(script);
            script->setClassName(className);
        }
        return object;
    }

    inline GX::MonoScript* script(GX::GameObject* object, std::size_t index = 0)
    {
        return static_cast<GX::MonoScript*>(object->getMonoScripts().at(index));
    }

    // An open scene for the calls that need one; cleared with the objects afterwards.
    class OpenScene
    {
    public:
        OpenScene() { GX::Scene::loadedScene = "Fixture.scene"; }
        ~OpenScene()
        {
            GX::Engine::getSingleton()->clear();
            GX::Scene::loadedScene.clear();
            GX::APIManager::destroyQueue.clear();
        }
    };
}
