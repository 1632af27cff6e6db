/*
 * Compiles shader stages by running an external tool as a child process and keeps the results in a
 * disk cache. A stage goes through prepareStage, which rewrites the source, looks it up under a
 * hash and on a miss writes a temporary folder; then comes a tool run, and collectStage reads and
 * caches what the run left. compileStage takes one stage through this path, while compileStages
 * spreads many over threads and puts several into one tool process. An empty byte vector means
 * failure along the whole path. Cache writes and the failure log each have a process-wide mutex,
 * because worker threads reach both.
 */
#include "Assets/ShaderCompiler.h"

#include <thread>

#include <atomic>

#include "Core/Charset.h"
#include "Core/Engine.h"
#include "Core/Hash.h"
#include "Core/IO.h"

#include <platform/Process.h>
#include <platform/System.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <zip.h>

namespace fs = std::filesystem;

namespace GX
{
    // When not empty, this replaces the folder of the running program. The tool, the cache, the
    // failure log and the include folders on disk beside the program are all located from it.
    std::string ShaderCompiler::executableFolderOverride;
    // Time allowed for each stage, not for each process: runTool multiplies it by the number of
    // stages in the run, so four stages get 480000 ms.
    unsigned ShaderCompiler::timeoutMilliseconds = 120000;

    namespace
    {
        // Held by ShaderCache::store around its existence check and write. As a function-local
        // static it is constructed on first use, which the language makes thread-safe.
        std::mutex& cacheMutex()
        {
            static std::mutex m;
            return m;
        }

        std::mutex& failureMutex()
        {
            static std::mutex m;
            return m;
        }

        // Failure blocks already written, as hashes, and whether the old log file has been
        // removed. Access it only with failureMutex held.
        struct FailureState
        {
            std::set<std::uint64_t> written;
            bool logDeleted = false;
        };

        FailureState& failureState()
        {
            static FailureState s;
            return s;
        }

        // The error_code overload makes a failing query answer false instead of throwing; an empty
        // path is false without asking the file system.
        bool isRegularFile(const std::string& path)
        {
            std::error_code ec;
            return !path.empty() && fs::is_regular_file(path, ec);
        }

        bool isDir(const std::string& path)
        {
            std::error_code ec;
            return !path.empty() && fs::is_directory(path, ec);
        }

        // Maps a stage letter to the word the tool takes after --type. Any other letter gives
        // null, which prepareStage turns into a failure.
        const char* stageTypeName(char stage)
        {
            switch (stage)
            {
            case 'v': return "vertex";
            case 'f': return "fragment";
            case 'c': return "compute";
            default: return nullptr;
            }
        }

        // Reads a whole file of 1 to 4294967295 bytes; false on any failure.
        bool readBinary(const std::string& path, std::vector<std::uint8_t>& out)
        {
            std::error_code ec;
            if (!fs::is_regular_file(path, ec))
                return false;
            // A file of zero bytes counts as unreadable, so callers can take an empty vector to
            // mean that there is no compiled stage.
            std::uintmax_t size = fs::file_size(path, ec);
            if (ec || size == 0 || size > 4294967295ull)
                return false;
            std::ifstream in(path, std::ios::binary);
            if (!in)
                return false;
            out.resize(static_cast<std::size_t>(size));
            in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
            // A file that shrank after its size was taken gives fewer bytes; the partly filled
            // buffer is cleared rather than handed on.
            if (static_cast<std::uintmax_t>(in.gcount()) != size)
            {
                out.clear();
                return false;
            }
            return true;
        }

        // A file that cannot be opened gives an empty string, which runTool treats like a tool
        // that printed nothing.
        std::string readAll(const std::string& path)
        {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream ss;
            ss << in.rdbuf();
            return ss.str();
        }

        // The folder of a ".shader" path: the path itself when it ends in "/".
        std::string shaderFolder(const std::string& shaderPath)
        {
            if (shaderPath.empty())
                return {};
            if (shaderPath.back() == '/' || shaderPath.back() == '\\')
                return shaderPath;
            // The slash stays on the result: "a/b/c.shader" gives "a/b/". A bare "c.shader" gives
            // an empty string, which callers take as having no folder of its own.
            std::size_t slash = shaderPath.find_last_of("/\\");
            return slash == std::string::npos ? std::string() : shaderPath.substr(0, slash + 1);
        }

        // True for a path such as "/" that has a root and nothing below it. Callers use it to keep
        // the file system root out of the include folders.
        bool isRoot(const std::string& folder)
        {
            fs::path p(folder);
            return p.relative_path().empty() && p.has_root_path();
        }

        // An include file read from a resource archive: its path below the
        // folder it was found in, and its bytes.
        struct ArchiveInclude
        {
            std::string relative;
            std::string text;
        };

        // The include files of the folders that live in resource archives: the
        // shader's own folder and the built-in Shaders folder, each empty when
        // the folder is on disk or in no opened archive.
        struct ArchiveIncludes
        {
            std::vector<ArchiveInclude> own;
            std::vector<ArchiveInclude> builtin;
            bool empty() const { return own.empty() && builtin.empty(); }
        };

        // A name below an archive folder that stays inside it.
        bool isContainedName(const std::string& name)
        {
            // Absolute names and names with a colon, as in a drive prefix, are refused: joined to
            // a folder they could replace it instead of extending it.
            if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
                return false;
            std::size_t start = 0;
            while (start <= name.size())
            {
                std::size_t end = name.find_first_of("/\\", start);
                if (end == std::string::npos)
                    end = name.size();
                // Whole path segments are compared, so "a/../b" is refused at its second segment
                // while "a..b/c" passes.
                if (name.compare(start, end - start, "..") == 0 && end - start == 2)
                    return false;
                start = end + 1;
            }
            return true;
        }

        // The ".sh" and ".sc" files below `folder` (a folder path inside the
        // archive opened under the longest matching key), sorted by path.
        std::vector<ArchiveInclude> readArchiveIncludes(const std::string& folder)
        {
            std::vector<ArchiveInclude> files;
            Engine* engine = Engine::getSingleton();
            // A folder that exists on disk wins over an archive: the list stays empty and the tool
            // is pointed at the disk folder itself.
            if (!engine || folder.empty() || isDir(folder))
                return files;
            const std::string* key = nullptr;
            zip_t* archive = nullptr;
            // With archives under "data/" and "data/ui/", the folder "data/ui/x/" matches both and
            // the longer key is taken, leaving "x/" as the prefix inside that archive.
            for (const auto& [path, opened] : engine->archives)
                if (opened && folder.compare(0, path.size(), path) == 0 && (!key || path.size() > key->size()))
                {
                    key = &path;
                    archive = opened;
                }
            if (!archive)
                return files;
            const std::string prefix = folder.substr(key->size());
            const zip_int64_t count = zip_get_num_entries(archive, 0);
            for (zip_int64_t i = 0; i < count; ++i)
            {
                const char* utf8 = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
                if (!utf8)
                    continue;
                // libzip returns the name in UTF-8 here; the prefix comparison and the later read
                // by name both use the form converted to the active code page.
                const std::string name = Charset::convert(utf8, Charset::CP_UTF8_, Charset::activeCodePage());
                // Skips the entry of the folder itself, entries outside the folder, and directory
                // entries, whose names end in a slash.
                if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 || name.back() == '/')
                    continue;
                const std::string relative = name.substr(prefix.size());
                const std::string ext = fs::path(relative).extension().string();
                // The containment test matters because writeArchiveIncludes later joins this
                // relative name to a temporary folder and creates a file there.
                if ((ext != ".sh" && ext != ".sc") || !isContainedName(relative))
                    continue;
                if (std::optional<std::vector<unsigned char>> bytes = zipReadEntry(archive, name))
                    files.push_back({relative, std::string(bytes->begin(), bytes->end())});
            }
            // The cache key folds the files in list order, so without sorting the same includes
            // packed in another order would give another key.
            std::sort(files.begin(), files.end(),
                      [](const ArchiveInclude& a, const ArchiveInclude& b) { return a.relative < b.relative; });
            return files;
        }

        // Collects both lists for one stage. The built-in folder is looked for in an archive only
        // when it is missing on disk beside the program; for the shader's own folder the overload
        // above makes the same test.
        ArchiveIncludes readArchiveIncludes(const std::string& exe, const std::string& shaderPath)
        {
            ArchiveIncludes includes;
            const std::string own = shaderFolder(shaderPath);
            if (!own.empty() && !isRoot(own))
                includes.own = readArchiveIncludes(own);
            Engine* engine = Engine::getSingleton();
            if (engine && !engine->builtinResourcesPath.empty() && !isDir(exe + "BuiltinResources/Shaders"))
                includes.builtin = readArchiveIncludes(engine->builtinResourcesPath + "Shaders/");
            return includes;
        }

        // Writes archive include files below `folder`; false when one fails.
        bool writeArchiveIncludes(const std::string& folder, const std::vector<ArchiveInclude>& files)
        {
            for (const ArchiveInclude& file : files)
            {
                const fs::path path = fs::path(folder) / file.relative;
                std::error_code ec;
                // The error code is not looked at: if the folder could not be made, the file below
                // does not open and the stream test reports it.
                fs::create_directories(path.parent_path(), ec);
                std::ofstream out(path, std::ios::binary);
                out << file.text;
                if (!out)
                    return false;
            }
            return true;
        }

        // Incremental 64-bit FNV-1a: each byte is XORed in before the multiplication. Assigning h
        // an earlier result continues that hash, which is how the include folders are chained onto
        // a key.
        struct Fnv
        {
            std::uint64_t h = Hash::fnv1aBasis;
            void bytes(const void* data, std::size_t n)
            {
                const auto* p = static_cast<const unsigned char*>(data);
                for (std::size_t i = 0; i < n; ++i)
                {
                    h ^= p[i];
                    h *= Hash::fnv1aPrime;
                }
            }
            void text(const std::string& s) { bytes(s.data(), s.size()); }
            // Keeps neighbouring fields apart, so that "ab" followed by "c" and "a" followed by
            // "bc" hash differently. The byte 0xFF does not occur in UTF-8 text.
            void separator() { unsigned char ff = 0xFF; bytes(&ff, 1); }
            // Feeds the lowest byte first by shifting, so the result does not depend on the
            // machine's byte order.
            void u64(std::uint64_t v)
            {
                unsigned char b[8];
                for (int i = 0; i < 8; ++i)
                    b[i] = static_cast<unsigned char>(v >> (8 * i));
                bytes(b, 8);
            }
        };

        // Tests a single character. The cast is required because std::isalnum is undefined for
        // negative char values, which bytes above 127 can be.
        bool startsWithWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
    }

    // ---- Paths ----------------------------------------------------------------

    std::string ShaderCompiler::executableFolder()
    {
        std::string folder = executableFolderOverride;
        if (folder.empty())
        {
            std::string exe = platform::executablePath();
            std::size_t slash = exe.find_last_of('/');
            // A path without a slash has no usable folder, and the empty result makes prepareStage
            // fail. In the other cases the folder ends in "/", so callers append names directly.
            if (slash == std::string::npos)
                return {};
            folder = exe.substr(0, slash + 1);
        }
        if (folder.back() != '/')
            folder += '/';
        return folder;
    }

    std::string ShaderCache::cacheFolder()
    {
        std::string exe = ShaderCompiler::executableFolder();
        if (exe.empty())
            return {};
        // The first parent_path only strips the trailing slash and the second goes up a level:
        // "/opt/app/bin/" becomes "/opt/app/bin", then "/opt/app", so the cache lies beside the
        // program's folder, not in it.
        fs::path parent = fs::path(exe).parent_path().parent_path();
        return (parent / "ShaderCache" / folderName).string() + "/";
    }

    std::string ShaderCompiler::makeTempFolder()
    {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec)
            base = "/tmp";
        for (int attempt = 0; attempt < 32; ++attempt)
        {
            // Two threads that ask within the same tick build the same name for attempt 0; the
            // attempt number lets the loser of that race go on to another name.
            fs::path dir = base / ("norva-shaderc-" + std::to_string(platform::processId()) + "-" +
                                   std::to_string(platform::tickCount()) + "-" + std::to_string(attempt));
            // create_directory returns false for a folder that exists already, so success means
            // that this call made it and no other stage is using it. After 32 tries the result is
            // empty, which prepareStage treats as failure.
            if (fs::create_directory(dir, ec) && !ec)
                return dir.string() + "/";
        }
        return {};
    }

    bool ShaderCompiler::writeFile(const std::string& path, const std::string& text)
    {
        // A newline is added after the text, so a last line that lacks one is still terminated for
        // the tool.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text << "\n";
        return out.good();
    }

    // ---- Source preparation ---------------------------------------------------

    std::string ShaderCompiler::prepareSamplers(const std::string& source)
    {
        // Samplers with these names get a set register whatever their position in the source. Some
        // names share a number, for example u_lightBuffer and u_bloomMap on 2.
        static const std::pair<const char*, int> fixed[] = {
            {"u_albedoMap", 0}, {"u_depthMap", 1}, {"u_lightBuffer", 2}, {"u_forwardColor", 2}, {"u_bloomMap", 2},
            {"u_lightMap", 3}, {"u_forwardDepth", 3}, {"u_normalMap", 4}, {"u_mraMap", 5}, {"u_brdfMap", 6},
            {"u_envMap", 9}, {"u_irradianceMap", 10}, {"u_prefilteredMap", 11}};
        std::string text = source;
        std::size_t pos = 0;
        int replaced = 0;
        while (true)
        {
            std::size_t a = text.find("uniform sampler2D", pos);
            std::size_t b = text.find("uniform samplerCube", pos);
            if (a == std::string::npos && b == std::string::npos)
                break;
            // npos is the largest size value, so this comparison also picks the right kind when
            // only one of the two searches found something.
            bool cube = b < a;
            std::size_t start = cube ? b : a;
            // 19 and 17 are the lengths of "uniform samplerCube" and "uniform sampler2D", so p
            // lands just behind the type.
            std::size_t p = start + (cube ? 19 : 17);
            while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
                ++p;
            std::size_t nameStart = p;
            while (p < text.size() && startsWithWordChar(text[p]))
                ++p;
            std::string name = text.substr(nameStart, p - nameStart);
            std::size_t semi = text.find(';', p);
            if (name.empty() || semi == std::string::npos)
            {
                // Not a complete declaration, so it stays as it is. p is already behind the
                // keyword, which moves the next search forward and keeps the loop from finding the
                // same text again.
                pos = p > start ? p : start + 1;
                continue;
            }
            // Names outside the table take the count of declarations replaced so far, and table
            // names advance that count too. For u_a, u_normalMap, u_b in this order the registers
            // are 0, 4 and 2.
            int reg = replaced;
            for (const auto& [n, r] : fixed)
                if (name == n)
                    reg = r;
            std::string replacement = std::string(cube ? "SAMPLERCUBE(" : "SAMPLER2D(") + name + ", " + std::to_string(reg) + ");";
            text.replace(start, semi - start + 1, replacement);
            ++replaced;
            // The search resumes behind the inserted macro, since the text changed length and the
            // old offsets no longer hold.
            pos = start + replacement.size();
        }
        return text;
    }

    // Moves $input and $output lines to the front and keeps the order within both groups. "vec4
    // x;\r\n  $input a" becomes "$input a\nvec4 x;\n": carriage returns go, and each line ends in
    // a newline. prepareSource relies on the $ lines being first and without leading blanks.
    std::string ShaderCompiler::prepareVaryings(const std::string& source)
    {
        std::string first, second;
        std::size_t pos = 0;
        while (pos < source.size())
        {
            std::size_t end = source.find('\n', pos);
            std::string line = source.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            pos = end == std::string::npos ? source.size() : end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::size_t b = line.find_first_not_of(" \t");
            if (b != std::string::npos && (line.compare(b, 6, "$input") == 0 || line.compare(b, 7, "$output") == 0))
                first += line.substr(b) + "\n";
            else
                second += line + "\n";
        }
        return first + second;
    }

    // Turns engine shader text into what the tool accepts. The order matters: prepareVaryings must
    // run before the header's place is searched, and the header goes in last, so that its helper
    // functions do not pass through the rewriting themselves. The result is part of the cache key,
    // so a change here that alters the text leads to new cache entries.
    std::string ShaderCompiler::prepareSource(const std::string& source)
    {
        // A source that includes the header itself is written for the tool already.
        if (source.size() > 13 && (source.find(shaderHeaderName) != std::string::npos ||
                                   source.find(shaderHeaderAlias) != std::string::npos))
            return source;
        std::string text = source;
        // These declarations are taken out where they match this exact text, line end included.
        for (const char* line : {"uniform mat4 u_modelViewProj;\n", "uniform mat4 u_model[32];\n",
                                 "uniform mat4 u_viewProj;\n", "uniform mat4 u_invProj;\n"})
        {
            const std::string l = line;
            // The search starts again at p because erasing moves the following text to that
            // position.
            for (std::size_t p = text.find(l); p != std::string::npos; p = text.find(l, p))
                text.erase(p, l.size());
        }
        text = prepareSamplers(text);
        text = prepareVaryings(text);

        // One-argument constructors go through overloads that also take a scalar.
        bool rewrote = false;
        // Rewrites calls such as vec3(x) to norva_vec3(x) and leaves vec3(a, b, c) alone.
        for (const std::string word : {"vec2", "vec3", "vec4", "mat3"})
        {
            std::size_t pos = 0;
            while ((pos = text.find(word, pos)) != std::string::npos)
            {
                std::size_t after = pos + word.size();
                // The character before must not belong to an identifier, otherwise the end of
                // "ivec3(" would match as well.
                bool standalone = pos == 0 || !startsWithWordChar(text[pos - 1]);
                if (!standalone || after >= text.size() || text[after] != '(')
                {
                    pos = after;
                    continue;
                }
                // Finds the closing parenthesis and notes commas that belong to this call. In
                // vec3(dot(a, b)) the comma is at depth 2, so the call still counts as having one
                // argument and is rewritten; in vec3(a, b, c) the commas are at depth 1.
                int depth = 0;
                bool comma = false;
                std::size_t i = after;
                for (; i < text.size(); ++i)
                {
                    char c = text[i];
                    if (c == '(')
                        ++depth;
                    else if (c == ')')
                    {
                        if (--depth == 0)
                            break;
                    }
                    else if (c == ',' && depth == 1)
                        comma = true;
                }
                if (i >= text.size())
                    break;  // unclosed: stop looking for this word
                if (comma)
                {
                    // Continue right after the word, not after the closing parenthesis, so that
                    // calls of the same constructor nested in the arguments are looked at too.
                    pos = after;
                    continue;
                }
                text.replace(pos, word.size(), "norva_" + word);
                rewrote = true;
                // 6 is the length of the added "norva_" prefix, so pos ends up on the opening
                // parenthesis of the rewritten call.
                pos += word.size() + 6;
            }
        }

        // Skips the $ lines that prepareVaryings put first, so the include follows the stage's
        // input and output lines.
        std::size_t insertAt = 0;
        while (insertAt < text.size() && text[insertAt] == '$')
        {
            std::size_t end = text.find('\n', insertAt);
            insertAt = end == std::string::npos ? text.size() : end + 1;
        }
        std::string header = std::string("#include <") + shaderHeaderName + ">\n";
        // The helpers are added only when a call was rewritten, and stand ahead of the shader's
        // code because a function must be declared before it is used.
        if (rewrote)
            header +=
                "vec2 norva_vec2(float x) { return vec2_splat(x); }\n"
                "vec2 norva_vec2(vec2 x) { return x; }\n"
                "vec2 norva_vec2(vec3 x) { return x.xy; }\n"
                "vec2 norva_vec2(vec4 x) { return x.xy; }\n"
                "vec3 norva_vec3(float x) { return vec3_splat(x); }\n"
                "vec3 norva_vec3(vec3 x) { return x; }\n"
                "vec3 norva_vec3(vec4 x) { return x.xyz; }\n"
                "vec4 norva_vec4(float x) { return vec4_splat(x); }\n"
                "vec4 norva_vec4(vec4 x) { return x; }\n"
                "mat3 norva_mat3(mat3 m) { return m; }\n"
                "mat3 norva_mat3(mat4 m) { return mat3(m[0].xyz, m[1].xyz, m[2].xyz); }\n";
        text.insert(insertAt, header);
        return text;
    }

    // ---- Cache ----------------------------------------------------------------

    std::uint64_t ShaderCache::hashIncludeFolder(std::uint64_t hash, const std::string& folder)
    {
        std::error_code ec;
        // A missing folder leaves the hash unchanged, so callers may pass folders that need not
        // exist.
        if (!fs::is_directory(folder, ec))
            return hash;
        std::vector<fs::path> files;
        // Looks at the files directly in the folder; subfolders are not entered.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        {
            std::error_code fec;
            if (!it->is_regular_file(fec))
                continue;
            std::string ext = it->path().extension().string();
            if (ext == ".sh" || ext == ".sc" || ext == ".shader")
                files.push_back(it->path());
        }
        // Directory iteration has no defined order, so the files are sorted to make the hash
        // repeatable.
        std::sort(files.begin(), files.end());
        Fnv f;
        f.h = hash;
        fs::path base = fs::weakly_canonical(folder, ec);
        for (const auto& file : files)
        {
            std::error_code rec;
            // The path relative to the folder is hashed, so moving the whole folder elsewhere does
            // not change the result. The full path serves only when no relative one can be formed.
            fs::path relative = fs::relative(fs::weakly_canonical(file, rec), base, rec);
            f.text(rec || relative.empty() ? file.string() : relative.string());
            f.separator();
            std::ifstream in(file, std::ios::binary);
            char block[16384];
            // The last block is usually short: read then reports failure but gcount is still above
            // zero. A file of 20000 bytes is folded in as 16384 and then 3616 bytes.
            while (in.read(block, sizeof(block)) || in.gcount() > 0)
                f.bytes(block, static_cast<std::size_t>(in.gcount()));
        }
        return f.h;
    }

    namespace
    {
        // Folds archive include files in like those of a folder on disk.
        std::uint64_t hashArchiveIncludes(std::uint64_t hash, const std::vector<ArchiveInclude>& files)
        {
            // Folds name, separator and bytes in the same sequence as hashIncludeFolder. The
            // caller must pass the files sorted, as readArchiveIncludes returns them.
            Fnv f;
            f.h = hash;
            for (const ArchiveInclude& file : files)
            {
                f.text(file.relative);
                f.separator();
                f.text(file.text);
            }
            return f.h;
        }

        // Computes the key of a stage from its inputs, the tool file and the include folders. The
        // sequence of fields and separators is part of the key: changing it, or the leading text,
        // makes existing cache entries unreachable.
        std::uint64_t cacheKey(const std::string& toolPath, const std::string& stageName, const std::string& profile,
                               const std::string& defines, const std::string& preparedSource,
                               const std::string& varying, const std::string& shaderPath,
                               const ArchiveIncludes& archived)
        {
            Fnv f;
            f.text("norva-modern-shader-cache-v1");
            f.separator();
            f.text(stageName);
            f.separator();
            f.text(profile);
            f.separator();
            f.text(defines);
            f.separator();
            f.text(preparedSource);
            f.separator();
            f.text(varying);
            f.separator();
            // The tool is represented by its size and modification time in nanoseconds, which
            // avoids reading the whole file for each stage; replacing the tool thus normally leads
            // to new keys.
            struct stat st {};
            if (::stat(toolPath.c_str(), &st) == 0)
            {
                f.u64(static_cast<std::uint64_t>(st.st_size));
                f.u64(static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(st.st_mtim.tv_nsec));
            }
            const std::string exe = ShaderCompiler::executableFolder();
            if (!exe.empty())
            {
                f.h = ShaderCache::hashIncludeFolder(f.h, exe + "Shaders");
                f.h = ShaderCache::hashIncludeFolder(f.h, exe + "BuiltinResources/Shaders");
            }
            std::string own = shaderFolder(shaderPath);
            if (!own.empty() && !isRoot(own))
                f.h = ShaderCache::hashIncludeFolder(f.h, own);
            // Folders read from archives; keys of folders on disk stay as they were.
            if (!archived.empty())
            {
                f.h = hashArchiveIncludes(f.h, archived.own);
                // Separates the two lists, so a file that moves from the shader's own folder to
                // the built-in one changes the key.
                f.separator();
                f.h = hashArchiveIncludes(f.h, archived.builtin);
            }
            return f.h;
        }

        std::string cacheEntryPath(std::uint64_t key)
        {
            char name[32];
            // Zero padding gives all names the same form: key 0x2a becomes "000000000000002a.bin".
            // Those 20 characters and the terminator fit the buffer.
            std::snprintf(name, sizeof(name), "%016llx.bin", static_cast<unsigned long long>(key));
            return ShaderCache::cacheFolder() + name;
        }
    }

    // To get the key that compiling uses, pass the text returned by prepareSource, not the raw
    // source. This version reads the archives itself, while prepareStage calls cacheKey directly
    // because it needs the same archive files again to write them out.
    std::uint64_t ShaderCache::key(const std::string& toolPath, const std::string& stageName, const std::string& profile,
                                   const std::string& defines, const std::string& preparedSource,
                                   const std::string& varying, const std::string& shaderPath)
    {
        return cacheKey(toolPath, stageName, profile, defines, preparedSource, varying, shaderPath,
                        readArchiveIncludes(ShaderCompiler::executableFolder(), shaderPath));
    }

    // Gives the file in which a stage with these inputs is cached. It only computes the path; the
    // file need not exist.
    std::string ShaderCache::keyPath(const std::string& toolPath, const std::string& stageName, const std::string& profile,
                                     const std::string& defines, const std::string& preparedSource,
                                     const std::string& varying, const std::string& shaderPath)
    {
        return cacheEntryPath(key(toolPath, stageName, profile, defines, preparedSource, varying, shaderPath));
    }

    void ShaderCache::store(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        // Covers the existence check and the write together, so that two threads finishing the
        // same stage do not both write it.
        std::lock_guard<std::mutex> lock(cacheMutex());
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        if (ec)
            return;
        // The first result for a key is kept, since the same key stands for the same inputs.
        // Failures here are not reported: the caller already holds the compiled bytes in memory.
        if (fs::is_regular_file(path, ec))
            return;
        IO::writeFileAtomic(path, bytes.data(), bytes.size());
    }

    // ---- Tool runs ------------------------------------------------------------

    bool ShaderCompiler::runTool(const std::string& toolPath, const std::vector<std::string>& arguments,
                                 const std::string& logPath, std::string& output, unsigned stages)
    {
        output.clear();
        platform::ProcessOptions options;
        // The tool's messages go to a file during the run and are read back from it afterwards, so
        // logPath must lie in a folder that still exists then.
        options.outputFile = logPath;
        // The product is formed in 64 bits so that long time-outs with many stages do not wrap,
        // and a stage count of 0 is treated as 1.
        options.timeout = std::chrono::milliseconds(std::uint64_t(timeoutMilliseconds) * std::max(1u, stages));
        platform::ProcessResult result = platform::runProcess(toolPath, arguments, options);
        // Without a word from the tool, the failure log says what became of its run.
        if (!result.started || result.timedOut)
        {
            output = result.timedOut ? "the tool was killed after " + std::to_string(options.timeout.count()) + " ms"
                                     : result.error;
            return false;
        }
        output = readAll(logPath);
        if (result.exitCode != 0 && output.empty())
            output = result.error.empty() ? "the tool ended with code " + std::to_string(result.exitCode) + " and no message"
                                          : result.error;
        // Success is judged by the exit code alone. output can hold text on success too, since the
        // log is read before the code is tested.
        return result.exitCode == 0;
    }

    // Forgets which failures were written, so the next one deletes the log file and starts a new
    // one. The file itself is not touched here.
    void ShaderCompiler::resetFailureLog()
    {
        std::lock_guard<std::mutex> lock(failureMutex());
        failureState() = FailureState();
    }

    void ShaderCompiler::logFailure(const std::string& shaderPath, const std::string& stageName,
                                    const std::string& defines, const std::string& output)
    {
        // Held until the block is written, because workers of compileStages can fail at the same
        // time and their blocks must not mix.
        std::lock_guard<std::mutex> lock(failureMutex());
        FailureState& state = failureState();
        const std::string logPath = executableFolder() + failureLogName;
        // The old log is removed at the first failure, not at start-up, so its text stays readable
        // until there is something new to report.
        if (!state.logDeleted)
        {
            std::remove(logPath.c_str());
            state.logDeleted = true;
        }
        const std::string source = shaderPath.empty() ? "<memory>" : shaderPath;
        const std::string stage = stageName.empty() ? "<unknown>" : stageName;
        // The tool's output is part of the hash: the same failure repeated is written once, while
        // the same stage failing with another message gets a new block.
        std::uint64_t h = Hash::fnv1a(source + "\n" + stage + "\n" + defines + "\n" + output);
        if (!state.written.insert(h).second)
            return;
        std::ofstream log(logPath, std::ios::binary | std::ios::app);
        log << "=== SHADERC FAILURE ===\n"
            << "source: " << source << "\n"
            << "stage: " << stage << "\n"
            << "defines: " << defines << "\n"
            << output << (output.empty() || output.back() != '\n' ? "\n" : "")
            << "=== END SHADERC FAILURE ===\n";
    }

    namespace
    {
        // One stage between its cache look-up and the tool's run: the tool's arguments
        // and the folder it works in.
        struct PendingStage
        {
            // prepareStage fills these by position and all six are strings, so reordering them
            // compiles but mixes up the values. temp ends in "/" and belongs to whoever holds the
            // record, who must pass it to removeStageFolder.
            std::string toolPath, cachePath, temp, shaderPath, stageName, defines;
            std::vector<std::string> arguments;
        };
    }

    // Looks the stage up in the cache (a hit fills bytes and returns false) and else
    // writes its files for the tool (true: pending holds the run; false on failure).
    static bool prepareStage(char stage, const std::string& shaderPath, const std::string& source,
                             const std::string& defines, const std::string& varying, PendingStage& pending,
                             std::vector<std::uint8_t>& bytes)
    {
        const std::string exe = ShaderCompiler::executableFolder();
        const std::string toolPath = exe.empty() ? std::string() : exe + ShaderCompiler::toolName;
        const char* stageName = stageTypeName(stage);
        // Tested ahead of the cache, so without the tool a cached stage is not returned either;
        // the tool's size and time are part of the key.
        if (!isRegularFile(toolPath) || !stageName || source.empty())
            return false;

        const std::string prepared = ShaderCompiler::prepareSource(source);
        // Read once and used twice, for the key and for the files written below, so both describe
        // the same includes.
        const ArchiveIncludes archived = readArchiveIncludes(exe, shaderPath);
        const std::string cachePath = cacheEntryPath(
            cacheKey(toolPath, stageName, ShaderCompiler::profileName, defines, prepared, varying, shaderPath, archived));
        if (readBinary(cachePath, bytes))
            return false;
        // readBinary leaves the vector untouched when the file is missing, so it is cleared here:
        // from this point on a false return must come with empty bytes to be told from a cache
        // hit.
        bytes.clear();

        const std::string temp = ShaderCompiler::makeTempFolder();
        if (temp.empty())
            return false;
        // Include folders inside resource archives are written out for the tool.
        const std::string ownArchived = temp + "include-own/";
        const std::string builtinArchived = temp + "include-builtin/";
        // The caller cleans up only after a true return, so when one of these writes fails the
        // folder has to be removed here.
        if (!ShaderCompiler::writeFile(temp + "shader.sc", prepared) ||
            !ShaderCompiler::writeFile(temp + "varying.def.sc", varying) ||
            !writeArchiveIncludes(ownArchived, archived.own) || !writeArchiveIncludes(builtinArchived, archived.builtin))
        {
            std::error_code ec;
            fs::remove_all(temp, ec);
            return false;
        }
        std::vector<std::string> args = {"-f", temp + "shader.sc", "-o", temp + "shader.bin",
                                         "--type", stageName, "--platform", ShaderCompiler::platformName,
                                         "--profile", ShaderCompiler::profileName, "--varyingdef", temp + "varying.def.sc",
                                         "-i", temp};
        if (!defines.empty())
        {
            args.push_back("--define");
            args.push_back(defines);
        }
        // If the folder's includes came from an archive, the extracted copy takes its place, since
        // the tool can open only files on disk. The -i order is the temporary folder, the shader's
        // own, Shaders beside the program, then the built-in one.
        std::string own = shaderFolder(shaderPath);
        if (!archived.own.empty())
            own = ownArchived;
        std::string builtin = exe + "BuiltinResources/Shaders";
        if (!archived.builtin.empty())
            builtin = builtinArchived;
        if (isDir(own) && !isRoot(own))
        {
            args.push_back("-i");
            args.push_back(own);
        }
        for (const std::string& folder : {exe + "Shaders", builtin})
            if (isDir(folder))
            {
                args.push_back("-i");
                args.push_back(folder);
            }
        pending = PendingStage{toolPath, cachePath, temp, shaderPath, stageName, defines, std::move(args)};
        return true;
    }

    // Takes the stage's output into the cache when the tool left one; true then.
    static bool collectStage(const PendingStage& pending, std::vector<std::uint8_t>& bytes)
    {
        bytes.clear();
        // The file decides, not the tool's exit code: in a run of several stages one can fail
        // while others have left usable output.
        if (!isRegularFile(pending.temp + "shader.bin") || !readBinary(pending.temp + "shader.bin", bytes))
            return false;
        ShaderCache::store(pending.cachePath, bytes);
        return true;
    }

    // Runs the tool for the stage alone; the failure is logged with its output.
    static std::vector<std::uint8_t> runStage(const PendingStage& pending)
    {
        std::vector<std::uint8_t> bytes;
        std::string output;
        const bool ok = ShaderCompiler::runTool(pending.toolPath, pending.arguments, pending.temp + "shaderc.log", output);
        // With a single stage the exit code counts as well, so a file left behind by a failed run
        // is neither returned nor cached.
        if (!ok || !collectStage(pending, bytes))
        {
            bytes.clear();
            ShaderCompiler::logFailure(pending.shaderPath, pending.stageName, pending.defines, output);
        }
        return bytes;
    }

    // Call this after the last use of the stage's files. Errors are dropped, as the compiled bytes
    // have been read into memory by then.
    static void removeStageFolder(const PendingStage& pending)
    {
        std::error_code ec;
        fs::remove_all(pending.temp, ec);
    }

    // Blocks until the stage is done and returns cached bytes, new bytes or an empty vector. The
    // folder is removed after runStage because the tool's output and log are read from it.
    std::vector<std::uint8_t> ShaderCompiler::compileStage(char stage, const std::string& shaderPath,
                                                           const std::string& source, const std::string& defines,
                                                           const std::string& varying)
    {
        PendingStage pending;
        std::vector<std::uint8_t> bytes;
        if (!prepareStage(stage, shaderPath, source, defines, varying, pending, bytes))
            return bytes;
        bytes = runStage(pending);
        removeStageFolder(pending);
        return bytes;
    }

    // Returns one result per request, in request order, however the work is shared out. Indices
    // have two levels here: d counts in the distinct list, and distinct[d] is the position in
    // requests and results, while pending and toRun are indexed by d.
    std::vector<std::vector<std::uint8_t>> ShaderCompiler::compileStages(const std::vector<StageRequest>& requests)
    {
        // A stage asked for twice is compiled once.
        std::vector<std::size_t> firstOf(requests.size());
        // Holds the index of the first request of each different stage. For requests A, B, A it
        // becomes 0, 1 and firstOf becomes 0, 1, 0.
        std::vector<std::size_t> distinct;
        for (std::size_t i = 0; i < requests.size(); ++i)
        {
            const StageRequest& r = requests[i];
            firstOf[i] = i;
            for (std::size_t k : distinct)
            {
                const StageRequest& o = requests[k];
                // Source and varying are compared by their text, not by pointer. Both pointers
                // must be non-null and stay valid until this function returns.
                if (o.stage == r.stage && o.shaderPath == r.shaderPath && *o.source == *r.source &&
                    o.defines == r.defines && *o.varying == *r.varying)
                {
                    firstOf[i] = k;
                    break;
                }
            }
            if (firstOf[i] == i)
                distinct.push_back(i);
        }
        // The longest sources start first, so that no long run is left for the end.
        std::stable_sort(distinct.begin(), distinct.end(), [&requests](std::size_t a, std::size_t b) {
            return requests[a].source->size() > requests[b].source->size();
        });
        std::vector<std::vector<std::uint8_t>> results(requests.size());
        const auto compileOne = [&](std::size_t d) {
            const StageRequest& r = requests[distinct[d]];
            results[distinct[d]] = compileStage(r.stage, r.shaderPath, *r.source, r.defines, *r.varying);
        };
        // Must run after the last compile has finished, since it copies the results of the first
        // requests into those of their duplicates.
        const auto shareCopies = [&] {
            for (std::size_t i = 0; i < requests.size(); ++i)
                if (firstOf[i] != i)
                    results[i] = results[firstOf[i]];
        };
        // While an archive is open, a single worker is used: prepareStage reads entries through
        // the shared zip handle, and libzip does not allow one archive to be used by several
        // threads at once.
        bool archiveOpen = false;
        if (Engine* engine = Engine::getSingleton())
            for (const auto& [path, archive] : engine->archives)
                archiveOpen = archiveOpen || archive;
        const std::size_t workers =
            archiveOpen ? 1 : std::min<std::size_t>(distinct.size(), std::max(1u, std::thread::hardware_concurrency()));
        // Also handles an empty request list, where there are no distinct stages and the worker
        // count is 0.
        if (workers <= 1)
        {
            for (std::size_t d = 0; d < distinct.size(); ++d)
                compileOne(d);
            shareCopies();
            return results;
        }
        const auto forEach = [workers](std::size_t count, const auto& work) {
            // The threads draw indices from this shared counter, so one that gets short work
            // simply takes the next item. All are joined before forEach returns, which keeps the
            // captured references valid and lets each phase rely on the previous one being
            // complete.
            std::atomic<std::size_t> next{0};
            std::vector<std::thread> threads;
            for (std::size_t w = 0; w < std::min(workers, count); ++w)
                threads.emplace_back([&] {
                    for (std::size_t i = next++; i < count; i = next++)
                        work(i);
                });
            for (std::thread& thread : threads)
                thread.join();
        };
        // Cache look-ups and the tool's files, side by side.
        std::vector<PendingStage> pending(distinct.size());
        // Bytes instead of std::vector<bool>, which packs neighbours into one word, so that
        // threads setting adjacent flags would race.
        std::vector<std::uint8_t> toRun(distinct.size(), 0);
        // No lock is needed for the vectors: each d is drawn once and touches only its own slots
        // in pending, toRun and results. A cache hit puts its bytes straight into results and
        // leaves the flag at 0.
        forEach(distinct.size(), [&](std::size_t d) {
            const StageRequest& r = requests[distinct[d]];
            toRun[d] = prepareStage(r.stage, r.shaderPath, *r.source, r.defines, *r.varying, pending[d],
                                    results[distinct[d]]) ? 1 : 0;
        });
        // The misses go to tool runs of about four stages (the tool's own start-up is
        // most of a stage's time), at most one run per worker, longest first into the
        // lightest run.
        std::vector<std::size_t> misses;
        for (std::size_t d = 0; d < distinct.size(); ++d)
            if (toRun[d])
                misses.push_back(d);
        constexpr std::size_t stagesPerRun = 4;
        // Rounds up: 9 misses make (9 + 3) / 4 = 3 runs when there are that many workers. Without
        // misses there are no runs, and the forEach below starts no thread.
        std::vector<std::vector<std::size_t>> runs(
            std::min(workers, (misses.size() + stagesPerRun - 1) / stagesPerRun));
        std::vector<std::size_t> load(runs.size(), 0);
        // misses keeps the longest-first order of distinct. Lengths 900, 500, 400, 300, 200 over
        // two runs give 900 + 300 and 500 + 400 + 200, so the runs need not hold the same number
        // of stages.
        for (std::size_t d : misses)
        {
            const std::size_t r = std::size_t(std::min_element(load.begin(), load.end()) - load.begin());
            runs[r].push_back(d);
            load[r] += requests[distinct[d]].source->size();
        }
        forEach(runs.size(), [&](std::size_t r) {
            const std::vector<std::size_t>& run = runs[r];
            // A run has at least one stage, so front() is valid: there are no more runs than
            // misses, and since a pending stage has a non-empty source, each run gets a stage
            // before any gets a second.
            if (run.size() == 1)
            {
                results[distinct[run.front()]] = runStage(pending[run.front()]);
                removeStageFolder(pending[run.front()]);
                return;
            }
            std::vector<std::string> arguments;
            for (std::size_t d : run)
            {
                // --next separates the complete argument lists of the stages within one command
                // line.
                if (!arguments.empty())
                    arguments.push_back("--next");
                arguments.insert(arguments.end(), pending[d].arguments.begin(), pending[d].arguments.end());
            }
            std::string output;
            // runTool returns false for a failed tool and for a time-out alike, so the elapsed
            // time, held against the same limit, tells them apart.
            const auto start = std::chrono::steady_clock::now();
            // The result is not tested because the stages are judged one by one below. The shared
            // log lies in the first stage's folder and has been read into output before that
            // folder is removed.
            runTool(pending[run.front()].toolPath, arguments, pending[run.front()].temp + "shaderc-run.log", output,
                    unsigned(run.size()));
            // A run killed at its time-out is not repeated stage by stage.
            const bool killed = std::chrono::steady_clock::now() - start >=
                                std::chrono::milliseconds(std::uint64_t(timeoutMilliseconds) * run.size());
            // A stage without its output runs again alone, for its own messages.
            for (std::size_t d : run)
            {
                // Even after a time-out, stages whose output can be read are kept and cached; the
                // others end up with empty bytes.
                if (!collectStage(pending[d], results[distinct[d]]))
                {
                    if (killed)
                        logFailure(pending[d].shaderPath, pending[d].stageName, pending[d].defines, output);
                    else
                        results[distinct[d]] = runStage(pending[d]);
                }
                // Comes last for each stage, because the repeated run above still reads its source
                // and include files from this folder.
                removeStageFolder(pending[d]);
            }
        });
        shareCopies();
        return results;
    }
}
