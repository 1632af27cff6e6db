/*
 * Checks that source files include only files of their own or a lower layer. The layer table is
 * read from ARCHITECTURE.md, and a layer's position in it is its rank. Each source file is then
 * given a layer, its include lines are matched one by one, and each name is resolved to a file of
 * the tree, whose rank is compared with that of the includer. Problems are collected as text in
 * the result, so one run reports them together instead of stopping at the first.
 */
#include "LayerCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace LayerCheck
{
    namespace
    {
        const char* const scannedFolders[] = {"Libraries", "Engine", "Player", "Editor"};

        bool isSource(const fs::path& path)
        {
            const std::string ext = path.extension().string();
            return ext == ".h" || ext == ".hpp" || ext == ".inl" || ext == ".cpp" || ext == ".c";
        }

        // A file that can't be opened gives an empty text. For ARCHITECTURE.md that leads to an
        // empty table, which check reports. Binary mode leaves line ends as they are, so readTable
        // has to deal with "\r" itself.
        std::string readText(const fs::path& path)
        {
            std::ifstream file(path, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            return text.str();
        }

        // The file an include names, relative to the root; "" when it is not in the tree.
        std::string resolve(const fs::path& root, const fs::path& includer, bool quoted, const std::string& name)
        {
            // A quoted name is tried beside the including file first, then under Engine; a name in
            // angle brackets only under Engine. From Engine/Renderer/Camera.cpp,
            // "../Application/EngineServices.h" is found beside it and normalized to
            // Engine/Application/EngineServices.h. Without that step the ".." would stay in the
            // path and layerOf, which compares text, would match the wrong folder.
            std::vector<fs::path> candidates;
            if (quoted)
                candidates.push_back(includer.parent_path() / name);
            candidates.push_back(root / "Engine" / name);
            for (const fs::path& candidate : candidates)
            {
                std::error_code error;
                if (fs::is_regular_file(candidate, error))
                    return candidate.lexically_normal().lexically_relative(root).generic_string();
            }
            return std::string();
        }
    }

    std::vector<Layer> readTable(const std::string& text)
    {
        std::vector<Layer> layers;
        std::istringstream lines(text);
        std::string line;
        bool inside = false;
        while (std::getline(lines, line))
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!inside)
            {
                // Only this exact line opens the table; the lines before it are ignored. Once
                // inside, any line that starts with three backticks ends it.
                inside = line == "```layers";
                continue;
            }
            if (line.rfind("```", 0) == 0)
                break;
            std::istringstream words(line);
            Layer layer;
            // The first word is the layer's name and the rest are its paths. A blank line has no
            // first word and is skipped.
            if (!(words >> layer.name))
                continue;
            for (std::string path; words >> path;)
                layer.paths.push_back(path);
            layers.push_back(layer);
        }
        return layers;
    }

    int layerOf(const std::vector<Layer>& layers, const std::string& relativePath)
    {
        const fs::path path(relativePath);
        // Dropping the extension puts a header and its source in the same layer:
        // Engine/Core/Window.h and Engine/Core/Window.cpp both give "Engine/Core/Window".
        const std::string stem = (path.parent_path() / path.stem()).generic_string();
        int best = -1;
        std::size_t bestScore = 0;
        for (std::size_t i = 0; i < layers.size(); ++i)
            for (const std::string& entry : layers[i].paths)
            {
                // A folder scores its length, so "Engine/Core/" with 12 characters beats "Engine/"
                // with 7. An entry without a final "/" has to equal the whole stem. A score of 0
                // means no match and can't win, and on a tie the earlier, lower layer stays.
                std::size_t score = 0;
                if (!entry.empty() && entry.back() == '/')
                    score = relativePath.rfind(entry, 0) == 0 ? entry.size() : 0;
                else if (entry == stem)
                    score = std::string::npos;  // a file stem beats every folder
                if (score > bestScore)
                {
                    bestScore = score;
                    best = int(i);
                }
            }
        return best;
    }

    Result check(const std::string& rootText)
    {
        Result result;
        const fs::path root = fs::path(rootText).lexically_normal();
        const std::vector<Layer> layers = readTable(readText(root / "ARCHITECTURE.md"));
        if (layers.empty())
        {
            // Returns here because without a table every file would be reported as having no
            // layer.
            result.violations.push_back("ARCHITECTURE.md: no layer table (a ```layers block)");
            return result;
        }

        std::vector<fs::path> files;
        for (const char* folder : scannedFolders)
        {
            std::error_code error;
            // Folders that don't exist are passed over, so a partial tree can be checked too.
            if (!fs::is_directory(root / folder, error))
                continue;
            for (const auto& entry : fs::recursive_directory_iterator(root / folder))
                if (entry.is_regular_file() && isSource(entry.path()))
                    files.push_back(entry.path());
        }
        // Directory iteration has no fixed order; sorting keeps the order of the violations the
        // same from run to run.
        std::sort(files.begin(), files.end());

        // Group 1 is the opening quote or bracket and group 2 the name. The directive has to be
        // the first thing on the line, so one behind "//" doesn't match.
        const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
        for (const fs::path& file : files)
        {
            const std::string name = file.lexically_relative(root).generic_string();
            const int layer = layerOf(layers, name);
            ++result.files;
            if (layer < 0)
            {
                result.violations.push_back(name + ": has no layer in the table of ARCHITECTURE.md");
                continue;
            }
            std::istringstream lines(readText(file));
            std::string line;
            for (int number = 1; std::getline(lines, line); ++number)
            {
                std::smatch match;
                if (!std::regex_search(line, match, includeLine))
                    continue;
                // Counts every include line, also those of system headers, which resolve to
                // nothing and are then skipped.
                ++result.includes;
                const std::string target = resolve(root, file, match[1] == "\"", match[2]);
                if (target.empty())
                    continue;
                // A target without a layer gives -1, which is never above the includer's layer, so
                // it raises no violation at this point. Includes within one layer pass as well.
                const int targetLayer = layerOf(layers, target);
                if (targetLayer > layer)
                    result.violations.push_back(name + ":" + std::to_string(number) + ": includes " + target +
                                                " of layer " + layers[std::size_t(targetLayer)].name +
                                                " from layer " + layers[std::size_t(layer)].name);
            }
        }
        return result;
    }
}
