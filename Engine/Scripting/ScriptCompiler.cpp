// Compiling the project's C# scripts with mcs and rebuilding the script library.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include <platform/Process.h>

#include "Core/Charset.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Scripting/APIManager.h"
#include "Scripting/MonoScript.h"

namespace GX
{
    namespace
    {
        // What rebuildLibrary saved, by component; kept from one rebuild to
        // the next and never destroyed, since scripts destroyed at process
        // exit still drop their entries.
        std::map<MonoScript*, std::string>& savedClassNames()
        {
            // The map is made on first use, so it is ready however early a caller asks. Its keys
            // are plain addresses: an entry does not prove that the script still exists, so
            // rebuildLibrary checks a key against the attached scripts before using it.
            static auto* names = new std::map<MonoScript*, std::string>();
            return *names;
        }

        // Field values by script. A script without a managed object at saving time has no entry
        // here, even if its class name was saved.
        std::map<MonoScript*, std::vector<MonoScript::MonoFieldInfo>>& savedFields()
        {
            static auto* fields = new std::map<MonoScript*, std::vector<MonoScript::MonoFieldInfo>>();
            return *fields;
        }

        // The message being gathered from the compiler's output.
        struct ParseState
        {
            bool continuation = false;
            // Each gathered line keeps its "\n"; an empty string means that no message is waiting.
            std::string message;
        };
        // One state for the whole program: parseOutputLine adds to it, flushCompileMessage empties
        // it and compileLibrary resets it before each run.
        ParseState& parseState()
        {
            static ParseState state;
            return state;
        }

        // Written only when the project has no EntryPoint.cs, so an existing file keeps its
        // content.
        const char* const entryPointText =
            "using System;\n\npublic static class EntryPoint\n{\n\tstatic void main()\n\t{\n\t}\n}";

        // Lower case makes "Tool.DLL" and "tool.dll" compare alike. The lambda takes unsigned char
        // because std::tolower is undefined for negative values, which non-ASCII bytes can give as
        // plain char.
        std::string lowerExtension(const std::string& path)
        {
            std::string extension = IO::getFileExtension(path);
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            return extension;
        }

        // The parts are joined without a separator, so rootPath has to end in one.
        std::string projectFolder() { return Engine::getSingleton()->rootPath + "Project/"; }

        bool isRelease(APIManager::CompileConfiguration configuration)
        {
            return configuration == APIManager::CompileConfiguration::Release;
        }

        // The hook is optional; without one the message is dropped here.
        void deliver(const std::string& message)
        {
            if (APIManager::onCompileMessage)
                APIManager::onCompileMessage(message);
        }

        // A failure of the compilation itself: to the console hook and the log.
        void reportFailure(const std::string& text)
        {
            // The "\n" gives this text the same ending as the messages built from compiler lines.
            deliver(text + "\n");
            Debug::log(text, Debug::Error, true);
        }

        // Splits converted output at "\n" and parses each non-empty line.
        void parseLines(const std::string& text)
        {
            // For "a\nb\n" the pieces are "a", "b" and a last empty one at start 4, which is
            // skipped; start then becomes 5 and the loop ends. Text without a final "\n" ends the
            // same way, because end is set to the text's size.
            std::size_t start = 0;
            while (start <= text.size())
            {
                std::size_t end = text.find('\n', start);
                if (end == std::string::npos)
                    end = text.size();
                std::string piece = text.substr(start, end - start);
                // Removing "\r" first makes a line holding nothing else count as empty.
                piece.erase(std::remove(piece.begin(), piece.end(), '\r'), piece.end());
                if (!piece.empty())
                    APIManager::parseOutputLine(piece + "\n");
                start = end + 1;
            }
        }

        // Converts complete output lines, parses them and keeps them in compilerOutput.
        void takeOutput(const std::string& bytes)
        {
            // Callers pass whole lines where they can, so a multi-byte character is not cut in two
            // between conversions.
            const std::string text = Charset::convert(bytes.c_str(), Charset::CP_UTF8_, Charset::activeCodePage());
            parseLines(text);
            // The full text is kept, with the blank lines and asset paths that the delivered
            // messages lose.
            APIManager::compilerOutput += text;
        }
    }

    std::string APIManager::getCompilerProgram() { return IO::getExecutableDir() + "Mono/bin/mono"; }

    // Builds the argument list for the mono program: the compiler first, then options and
    // references, then the sources.
    std::vector<std::string> APIManager::getCompilerArguments(CompileConfiguration configuration)
    {
        const Engine& engine = *Engine::getSingleton();
        const std::string project = projectFolder();
        const std::string engineAssembly = IO::getExecutableDir() + "NorvaEngine.dll";
        const std::string monoFolder = IO::getExecutableDir() + "Mono/";

        std::vector<std::string> references;
        std::vector<std::string> sources;
        // Without a usable assets folder both lists stay empty, and EntryPoint.cs is the only
        // source.
        if (!engine.assetsPath.empty() && IO::isDirectory(engine.assetsPath))
        {
            IO::listFiles(engine.assetsPath, true, nullptr, [&](std::string folder, std::string name) {
                const std::string path = folder + name;
                if (lowerExtension(path) == "dll")
                    references.push_back(path);
                if (lowerExtension(name) == "cs")
                    sources.push_back(path);
                return true;
            });
        }

        // mcs.exe has to stay first: mono takes it as the program to run and hands it the rest.
        std::vector<std::string> arguments = {monoFolder + "lib/mono/4.5/mcs.exe", "-codepage:65001", "--stacktrace",
                                              isRelease(configuration) ? "-debug-" : "-debug+",
                                              "-lib:" + engineAssembly};
        for (const std::string& path : references)
            arguments.push_back("-lib:" + path);
        arguments.push_back("-r:" + engineAssembly);
        for (const std::string& path : references)
            arguments.push_back("-r:" + path);
        arguments.push_back("-target:library");
        // For Release this gives "Project/bin/Release/MainAssembly.dll" under the root path.
        // compileLibrary creates the folder before the compiler starts.
        arguments.push_back("-out:" + project + "bin/" + (isRelease(configuration) ? "Release/" : "Debug/") +
                            "MainAssembly.dll");
        arguments.insert(arguments.end(), sources.begin(), sources.end());
        // This file lies outside the assets folder, so the listing above does not find it.
        arguments.push_back(project + "EntryPoint.cs");
        return arguments;
    }

    // Groups lines into messages: a line with a tab belongs to the waiting message, a line without
    // one starts a new message. With "A.cs: error", "\tdetail" and "B.cs: error", the third line's
    // arrival delivers the first two as one message.
    void APIManager::parseOutputLine(std::string line)
    {
        const std::string& assets = Engine::getSingleton()->assetsPath;
        // An empty search text is found at every position and erases nothing, so the loop below
        // would never end.
        if (!assets.empty())
        {
            // The position is not advanced after an erase, since the following text has moved
            // there. With assets "/p/Assets/", "/p/Assets/A.cs(3,5)" becomes "A.cs(3,5)".
            for (std::size_t at = line.find(assets); at != std::string::npos; at = line.find(assets, at))
                line.erase(at, assets.size());
        }
        ParseState& state = parseState();
        if (line.find('\t') != std::string::npos)
        {
            state.continuation = true;
            state.message += line;
            return;
        }
        state.continuation = false;
        // The waiting message has to go out before the assignment below replaces it.
        flushCompileMessage();
        state.message = line;
    }

    // Needed after the last line too, as no further line comes to push that message out.
    void APIManager::flushCompileMessage()
    {
        ParseState& state = parseState();
        if (state.message.empty())
            return;
        // The state is emptied before the hook runs, so a hook that leads back here finds nothing
        // to deliver twice. The explicit clear is needed because a moved-from string has no
        // guaranteed content.
        std::string message = std::move(state.message);
        state.message.clear();
        deliver(message);
    }

    // True only after a run whose compiler exited with 0; a compiler that fails to start leaves it
    // false.
    bool APIManager::lastCompileSucceeded = false;

    // Runs the compiler and returns when it has ended. The finished hook is called after a failure
    // as well, so each started call gets its counterpart.
    void APIManager::compileLibrary(CompileConfiguration configuration)
    {
        if (onCompileStarted)
            onCompileStarted();

        const std::string project = projectFolder();
        // Parents are created before the folders inside them.
        IO::createDir(project, false);
        IO::createDir(project + "bin/", false);
        IO::createDir(project + "bin/Debug/", false);
        IO::createDir(project + "bin/Release/", false);
        if (!IO::fileExists(project + "EntryPoint.cs"))
            IO::writeText(project + "EntryPoint.cs", entryPointText);

        // Clears what an earlier run left, so its text and unfinished message do not mix with this
        // one.
        compilerOutput.clear();
        parseState() = ParseState();
        lastCompileSucceeded = false;

        platform::ProcessOptions options;
        // mcs prints non-ASCII names as "?" in the C locale.
        options.environment.push_back("LC_ALL=C.UTF-8");
        platform::Process compiler;
        if (!compiler.start(getCompilerProgram(), getCompilerArguments(configuration), options))
        {
            reportFailure("C# compiler could not be started: " + compiler.startError());
        }
        else
        {
            // Lines are parsed whole: an unfinished line waits for the next block.
            char block[4096];
            // After "foo\nba", "foo\n" is parsed and "ba" waits; a following "r\n" completes
            // "bar".
            std::string pending;
            std::size_t count = 0;
            while ((count = compiler.readBlock(block, sizeof block)) > 0)
            {
                const std::size_t used = std::find(block, block + count, '\0') - block;
                pending.append(block, used);
                const std::size_t lastLine = pending.rfind('\n');
                if (lastLine == std::string::npos)
                    continue;
                takeOutput(pending.substr(0, lastLine + 1));
                pending.erase(0, lastLine + 1);
            }
            // The last line may come without "\n" and would otherwise be lost.
            if (!pending.empty())
                takeOutput(pending);
            // Flushed before the exit code is handled, so the compiler's last message precedes the
            // failure text.
            flushCompileMessage();
            // Waiting comes after reading to the end: a compiler blocked on a full output pipe
            // would never exit.
            const int exitCode = compiler.wait();
            lastCompileSucceeded = exitCode == 0;
            if (exitCode != 0)
                reportFailure("C# compilation failed (exit code " + std::to_string(exitCode) + ")");
        }

        if (onCompileFinished)
            onCompileFinished();
    }

    // Without this, a new script allocated at a deleted one's address could receive the old
    // script's values. Erasing a script that has no entry does nothing.
    void APIManager::forgetScript(MonoScript* script)
    {
        savedClassNames().erase(script);
        savedFields().erase(script);
    }

    // Saves class names and fields, closes the library, compiles, opens the result and restores.
    // Without a ready runtime it only compiles.
    void APIManager::rebuildLibrary(CompileConfiguration configuration)
    {
        const std::vector<GameObject*> objects = Engine::getSingleton()->getGameObjects();
        auto& names = savedClassNames();
        auto& fields = savedFields();
        if (runtimeReady)
        {
            // When no library is open, as after a rebuild that could not open one, the maps keep
            // their earlier content, and the next rebuild that opens a library restores it.
            if (libraryOpen)
            {
                names.clear();
                fields.clear();
                for (GameObject* object : objects)
                {
                    for (Component* component : object->getMonoScripts())
                    {
                        auto* script = static_cast<MonoScript*>(component);
                        if (!script->getClassName().empty())
                            names[script] = script->getClassName();
                        if (script->getManagedObject())
                        {
                            std::vector<MonoScript::MonoFieldInfo> values = script->getFields();
                            auto& saved = fields[script];
                            saved.insert(saved.end(), values.begin(), values.end());
                        }
                    }
                }
            }
            // Closing comes after saving, which reads the fields through the open library's
            // objects.
            closeLibrary();
        }

        compileLibrary(configuration);

        if (!runtimeReady)
            return;
        // Tried whatever the compiler's result; libraryOpen alone decides whether restoring goes
        // on.
        openLibrary();
        if (!libraryOpen)
            return;
        // Scripts destroyed meanwhile dropped their entries; these are attached ones.
        std::set<MonoScript*> present;
        // Asked again rather than reusing `objects`, whose pointers were taken before the compile
        // hooks ran.
        for (GameObject* object : Engine::getSingleton()->getGameObjects())
        {
            for (Component* component : object->getMonoScripts())
                present.insert(static_cast<MonoScript*>(component));
        }
        // All names are set before any field is written; the second pass then skips scripts that
        // have no managed object under the new library.
        for (const auto& [script, name] : names)
        {
            if (present.count(script))
                script->setClassName(name);
        }
        for (const auto& [script, name] : names)
        {
            if (!present.count(script) || !script->getManagedObject())
                continue;
            auto it = fields.find(script);
            if (it == fields.end())
                continue;
            for (const MonoScript::MonoFieldInfo& field : it->second)
                script->setField(field);
        }
    }
}
