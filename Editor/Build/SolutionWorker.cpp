/*
 * Writes a Visual Studio solution and a C# project that list the scripts and assemblies of the
 * assets folder. CreateSolution does the main work: it fills the two templates' %Name% marks in
 * one pass with values already escaped for the project file. The .csproj is rewritten on each
 * call, while an existing .sln is left alone and its project GUID is carried into the new project
 * so that the two agree. Scripts and assemblies whose names XML cannot hold are left out with a
 * warning; the project and engine names are altered instead, because the file needs them.
 */
#include "Build/SolutionWorker.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string_view>

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "UI/Utf8.h"

namespace GX
{
    namespace
    {
        std::string joinLines(std::initializer_list<const char*> lines)
        {
            std::string text;
            for (const char* line : lines)
            {
                // Puts a line break before each line except the first. Comparing with the first
                // pointer covers an empty first line, where text is still empty when the second
                // line arrives.
                if (!text.empty() || line != *lines.begin())
                    text += '\n';
                text += line;
            }
            return text;
        }

        // Fills every %Name% of the template in one pass; inserted values are not searched again.
        std::string fill(const std::string& text, const std::map<std::string, std::string>& values)
        {
            // Reads the template from left to right and never goes back over output, so a project
            // called "%GUID%" stays as it is when inserted. A percent sign that starts no known
            // name is copied as an ordinary character.
            std::string out;
            out.reserve(text.size());
            for (std::size_t at = 0; at < text.size();)
            {
                bool replaced = false;
                if (text[at] == '%')
                    for (const auto& [name, value] : values)
                        if (text.compare(at, name.size(), name) == 0)
                        {
                            out += value;
                            at += name.size();
                            replaced = true;
                            break;
                        }
                if (!replaced)
                    out += text[at++];
            }
            return out;
        }

        // Expects text with bare line feeds, as the templates and the entries built here have; a
        // "\r\n" already present would gain a second carriage return.
        std::string withCrLf(const std::string& text)
        {
            std::string out;
            out.reserve(text.size() + text.size() / 16);
            for (char c : text)
            {
                if (c == '\n')
                    out += '\r';
                out += c;
            }
            return out;
        }

        // The project GUID of the first "Project(" line: the third quoted text, inside its braces.
        std::string solutionGuid(const std::string& text)
        {
            // Goes line by line, accepting either kind of line ending and a last line without one.
            // Only the first project line counts: if it has no GUID in the expected form, the
            // result is empty and later projects are not tried.
            std::size_t start = 0;
            while (start < text.size())
            {
                std::size_t end = text.find('\n', start);
                if (end == std::string::npos)
                    end = text.size();
                std::string line = text.substr(start, end - start);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (line.rfind("Project(", 0) == 0)
                {
                    // The line begins with another GUID in quotes and braces, so the search runs
                    // from the end. From Project("{A}") = "Game", "Game.csproj", "{B}" it returns
                    // B; the + 2 steps over the quote and the brace.
                    const std::size_t open = line.rfind("\"{");
                    const std::size_t close = line.rfind("}\"");
                    if (open != std::string::npos && close != std::string::npos && close > open)
                        return line.substr(open + 2, close - open - 2);
                    return {};
                }
                start = end + 1;
            }
            return {};
        }

        std::string upper(std::string text)
        {
            // The parameter is unsigned char because toupper is undefined for negative values,
            // which a plain char above 127 may have.
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return char(std::toupper(c)); });
            return text;
        }
    }

    // The GUID mark stands in the project line and in each configuration line. All of them have to
    // receive the same value, since that is how the configurations are tied to the project.
    std::string SolutionWorker::solutionTemplate()
    {
        return joinLines({
            "Microsoft Visual Studio Solution File, Format Version 12.00",
            "# Visual Studio 15",
            "VisualStudioVersion = 15.0.27703.2042",
            "MinimumVisualStudioVersion = 10.0.40219.1",
            "Project(\"{FAE04EC0-301F-11D3-BF4B-00C04F79EFBC}\") = \"%ProjectName%\", \"%ProjectName%.csproj\", "
            "\"{%GUID%}\"",
            "EndProject",
            "Global",
            "GlobalSection(SolutionConfigurationPlatforms) = preSolution",
            "Debug | Any CPU = Debug | Any CPU",
            "Release | Any CPU = Release | Any CPU",
            "EndGlobalSection",
            "GlobalSection(ProjectConfigurationPlatforms) = postSolution",
            "{%GUID%}.Debug | Any CPU.ActiveCfg = Debug | Any CPU",
            "{%GUID%}.Debug | Any CPU.Build.0 = Debug | Any CPU",
            "{%GUID%}.Release | Any CPU.ActiveCfg = Release | Any CPU",
            "{%GUID%}.Release | Any CPU.Build.0 = Release | Any CPU",
            "EndGlobalSection",
            "GlobalSection(SolutionProperties) = preSolution",
            "HideSolutionNode = FALSE",
            "EndGlobalSection",
            "GlobalSection(ExtensibilityGlobals) = postSolution",
            "SolutionGuid = {1598A3D9-ED1B-4C73-AB0B-1D688AE3D601}",
            "EndGlobalSection",
            "EndGlobal",
        });
    }

    // The %SourceFiles% mark shares its line with the closing tag because each compile entry
    // brings its own line break. With no scripts the mark vanishes and the group is left empty but
    // well formed. The Debug output path here has to stay in step with the one CreateSolution
    // tests at its end.
    std::string SolutionWorker::projectTemplate()
    {
        return joinLines({
            "<?xml version = \"1.0\" encoding = \"utf-8\" ?>",
            "<Project ToolsVersion = \"15.0\" xmlns = \"http://schemas.microsoft.com/developer/msbuild/2003\">",
            "\t<Import Project = \"$(MSBuildExtensionsPath)$(MSBuildToolsVersion)Microsoft.Common.props\" Condition = "
            "\"Exists('$(MSBuildExtensionsPath)$(MSBuildToolsVersion)Microsoft.Common.props')\" />",
            "\t<PropertyGroup>",
            "\t\t<Configuration Condition = \" '$(Configuration)' == '' \">Debug</Configuration>",
            "\t\t<Platform Condition = \" '$(Platform)' == '' \">AnyCPU</Platform>",
            "\t\t<ProjectGuid>{%GUID%}</ProjectGuid>",
            "\t\t<OutputType>Library</OutputType>",
            "\t\t<AppDesignerFolder>Properties</AppDesignerFolder>",
            "\t\t<RootNamespace>%ProjectName%</RootNamespace>",
            "\t\t<AssemblyName>%ProjectName%</AssemblyName>",
            "\t\t<TargetFrameworkVersion>v4.5.1</TargetFrameworkVersion>",
            "\t\t<FileAlignment>512</FileAlignment>",
            "\t</PropertyGroup>",
            "\t<PropertyGroup Condition = \" '$(Configuration)|$(Platform)' == 'Debug|AnyCPU' \">",
            "\t\t<DebugSymbols>true</DebugSymbols>",
            "\t\t<DebugType>full</DebugType>",
            "\t\t<Optimize>false</Optimize>",
            "\t\t<OutputPath>Project\\bin\\Debug\\</OutputPath>",
            "\t\t<BaseIntermediateOutputPath>Project\\obj\\</BaseIntermediateOutputPath>",
            "\t\t<DefineConstants>DEBUG; TRACE</DefineConstants>",
            "\t\t<ErrorReport>prompt</ErrorReport>",
            "\t\t<WarningLevel>4</WarningLevel>",
            "\t</PropertyGroup>",
            "\t<PropertyGroup Condition = \" '$(Configuration)|$(Platform)' == 'Release|AnyCPU'\">",
            "\t\t<DebugType>pdbonly</DebugType>",
            "\t\t<Optimize>true</Optimize>",
            "\t\t<OutputPath>Project\\bin\\Release\\</OutputPath>",
            "\t\t<BaseIntermediateOutputPath>Project\\obj\\</BaseIntermediateOutputPath>",
            "\t\t<DefineConstants>TRACE</DefineConstants>",
            "\t\t<ErrorReport>prompt</ErrorReport>",
            "\t\t<WarningLevel>4</WarningLevel>",
            "\t</PropertyGroup>",
            "\t<ItemGroup>",
            "\t\t<Reference Include = \"NorvaEngine\">",
            "\t\t\t<HintPath>%NorvaEngineDll%</HintPath>",
            "\t\t</Reference>",
            "%ExternalDlls%",
            "\t\t<Reference Include = \"System\" />",
            "\t\t<Reference Include = \"System.Core\" />",
            "\t\t<Reference Include = \"System.Xml.Linq\" />",
            "\t\t<Reference Include = \"System.Data.DataSetExtensions\" />",
            "\t\t<Reference Include = \"Microsoft.CSharp\" />",
            "\t\t<Reference Include = \"System.Data\" />",
            "\t\t<Reference Include = \"System.Net.Http\" />",
            "\t\t<Reference Include = \"System.Xml\" />",
            "\t</ItemGroup>",
            "\t<ItemGroup>",
            "%SourceFiles%\t</ItemGroup>",
            "\t<Import Project = \"$(MSBuildToolsPath)\\Microsoft.CSharp.targets\" />",
            "</Project>",
        });
    }

    // Takes the two template texts. Replacements have to use the same %Name% marks, since a value
    // whose mark is absent is simply not written.
    SolutionWorker::SolutionWorker(std::string solutionText, std::string projectText)
        : solution(std::move(solutionText)), project(std::move(projectText))
    {
    }

    namespace
    {
        // A character of XML 1.0's Char production.
        bool xmlCharacter(char32_t code)
        {
            // Leaves out control characters other than tab, line feed and carriage return, the
            // surrogate range D800 to DFFF, and FFFE and FFFF.
            return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                   (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
        }

        // Calls `use` with each character's bytes and whether XML can hold it (false for bytes that are not UTF-8).
        template <class Use>
        void eachCharacter(const std::string& text, Use use)
        {
            char32_t code = 0;
            std::size_t length = 0;
            for (std::size_t at = 0; at < text.size(); at += length)
            {
                // The loop advances by the length set here, so it has to be at least 1 even for
                // bytes that do not decode. For those bytes code means nothing, and callers go by
                // the last argument.
                const bool valid = Utf8::decodeAt(text, at, code, length);
                use(std::string_view(text).substr(at, length), code, valid && xmlCharacter(code));
            }
        }

        // The text for a log line: each byte of a character XML cannot hold, and of a control character, as \xNN.
        std::string shown(const std::string& text)
        {
            std::string out;
            eachCharacter(text, [&](std::string_view bytes, char32_t code, bool held) {
                // Tab and line breaks are allowed in XML but are escaped here too, which keeps the
                // log entry on one line: a line feed is shown as \x0a.
                if (held && code >= 0x20)
                {
                    out += bytes;
                    return;
                }
                for (char byte : bytes)
                {
                    // Room for the backslash, the x, two digits and the terminator. The cast below
                    // keeps a byte such as 0xff from being widened to a negative number and
                    // printed with eight digits.
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(byte));
                    out += hex;
                }
            });
            return out;
        }

        // False, with a warning naming it, for a name the project file cannot hold.
        bool holdable(const std::string& name, const char* what)
        {
            // For entries the project can do without, namely scripts and assemblies: the caller
            // drops the entry on false. Names that cannot be dropped go through heldAs.
            if (SolutionWorker::xmlCanHold(name))
                return true;
            Debug::log(std::string("Left out of the C# project, ") + what + " whose name XML cannot hold: " +
                           shown(name),
                       Debug::Warning, true);
            return false;
        }

        // A name the project file must carry: each character XML cannot hold becomes "_" (with a warning).
        std::string heldAs(const std::string& name, const char* what)
        {
            if (SolutionWorker::xmlCanHold(name))
                return name;
            // Each character or undecodable piece becomes one underscore, so "Ga", byte 01, "me"
            // turns into "Ga_me". Only the text inside the project changes; CreateSolution still
            // names the files on disk by the original project name.
            std::string out;
            eachCharacter(name, [&](std::string_view bytes, char32_t, bool held) {
                if (held)
                    out += bytes;
                else
                    out += '_';
            });
            Debug::log(std::string("The C# project names ") + what + " " + shown(name) + " as " + out +
                           ": XML cannot hold its name",
                       Debug::Warning, true);
            return out;
        }
    }

    bool SolutionWorker::xmlCanHold(const std::string& text)
    {
        // An empty text counts as held. The whole text is visited even after a bad character,
        // because eachCharacter has no early exit.
        bool held = true;
        eachCharacter(text, [&](std::string_view, char32_t, bool character) { held = held && character; });
        return held;
    }

    // Escapes a value for two readers at once. XML's own characters become references, and those
    // with a meaning to MSBuild become a percent sign and two hex digits: "a;b" gives "a%3Bb" and
    // "50%" gives "50%25". Apply it exactly once, as a second pass would escape the escapes. Bytes
    // above 127 pass unchanged, so UTF-8 names survive.
    std::string SolutionWorker::projectFileText(const std::string& value)
    {
        std::string out;
        for (char c : value)
        {
            switch (c)
            {
            // Characters an attribute would turn into blanks are written as references.
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '$': case '@': case '%': case ';': case '\'': case '*': case '?':
            {
                // Room for the percent sign, two hex digits and the terminator.
                char code[4];
                std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(c));
                out += code;
                break;
            }
            default: out += c;
            }
        }
        return out;
    }

    namespace
    {
        // The compile entry of a path relative to the assets folder, or false for a file that is no script.
        bool scriptEntry(std::string relative, std::string& entry)
        {
            // "Scripts/Player.cs" gives "Assets\Scripts\Player.cs", a path relative to the project
            // folder. On false the entry is left untouched.
            if (IO::getFileExtension(relative) != "cs")
                return false;
            std::replace(relative.begin(), relative.end(), '/', '\\');
            entry = "Assets\\" + relative;
            return true;
        }
    }

    std::vector<std::string> SolutionWorker::scriptEntries(const std::string& assetsFolder)
    {
        std::vector<std::string> entries;
        IO::listFiles(assetsFolder, true, nullptr, [&](std::string folder, std::string file) {
            const std::string path = folder + file;
            std::string entry;
            // The assets folder is cut off by length, so the listed folders have to begin with it
            // as given. The min keeps substr from throwing on a shorter path and yields an empty
            // text instead, which is no script.
            if (scriptEntry(path.substr(std::min(assetsFolder.size(), path.size())), entry))
                entries.push_back(entry);
            return true;
        });
        return entries;
    }

    // Takes paths relative to the assets folder and keeps the scripts among them. It does nothing
    // without a root path or project name, or when the assets are not in "Assets/" directly below
    // the root, because the entries have that folder name built in.
    void SolutionWorker::regenerateForAssets(const std::vector<std::string>& assetPaths)
    {
        const Engine& engine = *Engine::getSingleton();
        if (engine.rootPath.empty() || engine.projectName.empty() || engine.assetsPath != engine.rootPath + "Assets/")
            return;
        std::vector<std::string> sources;
        for (const std::string& path : assetPaths)
        {
            std::string entry;
            if (scriptEntry(path, entry))
                sources.push_back(entry);
        }
        SolutionWorker().CreateSolution(engine.rootPath, engine.projectName, sources);
    }

    // Returns false only if an existing project file did not mention NorvaEngine.dll and the Debug
    // MainAssembly.dll is present; in all other cases it returns true. Existing files of the
    // project are read before they are written.
    bool SolutionWorker::CreateSolution(const std::string& projectFolder, const std::string& projectName,
                                        const std::vector<std::string>& sourceFiles)
    {
        const std::string projectPath = projectFolder + projectName + ".csproj";
        // Has to be read before the project file is overwritten below, since the new text would
        // hide what the old one referred to. A missing project file counts as referencing the
        // engine.
        const bool referencesEngine =
            !IO::fileExists(projectPath) || IO::readText(projectPath).find("NorvaEngine.dll") != std::string::npos;

        std::string guid = upper(generateUUID());
        const std::string solutionPath = projectFolder + projectName + ".sln";
        const bool solutionExists = IO::fileExists(solutionPath);
        if (solutionExists)
        {
            // The existing solution is not rewritten, so the new project has to take over its GUID
            // or the two would disagree. Text that is not a UUID is ignored, and the newly
            // generated one stays.
            const std::string kept = solutionGuid(IO::readText(solutionPath));
            if (isUUIDText(kept))
                guid = kept;
        }

        // The solution file is not XML, so the project name goes in without projectFileText.
        const std::string solutionText = fill(solution, {{"%ProjectName%", projectName}, {"%GUID%", guid}});
        std::string sources;
        for (const std::string& file : sourceFiles)
            if (holdable(file, "a script"))
                sources += "\t\t<Compile Include=\"" + projectFileText(file) + "\" />\n";
        std::string references;
        IO::listFiles(Engine::getSingleton()->assetsPath, true, nullptr, [&](std::string folder, std::string file) {
            std::string extension = IO::getFileExtension(file);
            std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
            // The extension is lowered first, so "Tool.DLL" counts as well. The name is tested
            // only for assemblies, which keeps holdable from warning about unrelated files.
            if (extension != "dll" || !holdable(folder + file, "an assembly"))
                return true;
            references += "\t\t<Reference Include = \"" + projectFileText(IO::getFileNameWithoutExtension(file)) +
                          "\">\n\t\t\t<HintPath>" + projectFileText(folder + file) + "</HintPath>\n\t\t</Reference>\n";
            return true;
        });
        const std::string engineAssembly = heldAs(IO::getExecutableDir() + "NorvaEngine.dll", "the engine assembly");
        const std::string shownName = heldAs(projectName, "the project");
        // Names and paths are escaped before they go in. The source and reference blocks are not
        // escaped here, because they are finished markup whose values were escaped while they were
        // built.
        const std::string projectText = fill(project, {{"%ProjectName%", projectFileText(shownName)},
                                                       {"%GUID%", guid},
                                                       {"%NorvaEngineDll%", projectFileText(engineAssembly)},
                                                       {"%SourceFiles%", sources},
                                                       {"%ExternalDlls%", references}});
        // Writing the solution only when it is missing preserves changes made to it by hand. The
        // project file gets no such care: edits to it are lost on the next call.
        if (!solutionExists)
            IO::writeText(solutionPath, withCrLf(solutionText));
        IO::writeText(projectPath, withCrLf(projectText));
        return referencesEngine || !IO::fileExists(projectFolder + "Project/bin/Debug/MainAssembly.dll");
    }
}
