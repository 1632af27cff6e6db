#pragma once

#include <string>
#include <vector>

namespace GX
{
    // The project's C# solution and project files for an external IDE, named after the project in its folder:
    // the ".sln" written once (its project GUID kept on later calls), the ".csproj" rewritten each time with the
    // script sources and the assemblies found below the assets folder. Lines end in CR LF.
    class SolutionWorker
    {
    public:
        // The templates (placeholders %ProjectName%, %GUID%, %NorvaEngineDll%, %ExternalDlls%, %SourceFiles%).
        SolutionWorker(std::string solution = solutionTemplate(), std::string project = projectTemplate());

        // Writes projectFolder (with a trailing "/") + projectName + ".sln" when missing and ".csproj" always; the
        // sources are the compile entries as given ("Assets\\..."). True when the scripts should be compiled again
        // in the Debug configuration: the project file was new or referenced the engine, or the Debug assembly
        // is missing.
        bool CreateSolution(const std::string& projectFolder, const std::string& projectName,
                            const std::vector<std::string>& sourceFiles);

        // The compile entries of every ".cs" file below the assets folder: "Assets\\" + its path with backslashes.
        static std::vector<std::string> scriptEntries(const std::string& assetsFolder);
        // The open project's files from the asset browser's paths (relative to its assets folder): every ".cs" one
        // becomes "Assets\\" + its path with backslashes. Nothing unless the assets folder is the project's own.
        static void regenerateForAssets(const std::vector<std::string>& assetPaths);
        // The value as it goes into the project file: XML-escaped (tab, line feed and carriage return as
        // character references), MSBuild's $ @ % ; ' * ? as %XX.
        static std::string projectFileText(const std::string& value);
        // True when the text is UTF-8 made only of characters XML 1.0 can hold (no control characters but tab,
        // line feed and carriage return). Scripts and assemblies with other names are left out of the project
        // with a warning; the project's and the engine assembly's names have each such character as "_".
        static bool xmlCanHold(const std::string& text);

        static std::string solutionTemplate();
        static std::string projectTemplate();

        std::string solution;
        std::string project;
    };
}
