/*
 * Turns one shader source into GLSL 4.50 text and an encoded binary with its stage, uniforms and
 * vertex attributes. compile takes out the "$input"/"$output" lines, preprocesses with glslang,
 * adds the declarations that the source leaves out, then parses, links and reflects the result.
 * Two texts are built from the same pieces: one with #line directives for checking, so that
 * messages point into the source files, and one without them for storing. The helpers before
 * compile work on plain text, by line or by identifier. Errors and warnings gather in the result's
 * messages, and ok becomes true as the last step.
 */
#include "Compiler.h"

#include "EmbeddedHeader.h"
#include "VaryingDef.h"

#include <gfx/Predefined.h>
#include <gfx/ShaderBinary.h>

#include <glslang/Include/Types.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace shaderc
{
    namespace
    {
        // The shader header's name and its former name.
        const char* kHeaderNames[] = {"bgfx_shader.sh", "norva_shader.sh"};

        // Folders and devices do not count, so a folder that happens to have the wanted name is
        // not opened as a source. stat follows symbolic links, so a link to a file passes.
        bool isFile(const std::string& path)
        {
            struct stat st {};
            return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }

        bool readFile(const std::string& path, std::string& out)
        {
            if (!isFile(path))
                return false;
            // Binary mode keeps the bytes the same on each platform, which leaves the line-end
            // conversion to the loop below.
            std::ifstream in(path, std::ios::binary);
            if (!in)
                return false;
            std::ostringstream ss;
            ss << in.rdbuf();
            out = ss.str();
            // Line ends become "\n".
            std::string clean;
            clean.reserve(out.size());
            // A "\r" is dropped just where "\n" follows: "a\r\nb" becomes "a\nb", while a lone
            // "\r" stays.
            for (std::size_t i = 0; i < out.size(); ++i)
                if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n'))
                    clean += out[i];
            out = std::move(clean);
            // A read error halfway gives false although out is already filled, so out counts only
            // when the result is true.
            return !in.bad();
        }

        // The slash is kept: "fx/water.sc" gives "fx/", and "water.sc" gives an empty string,
        // which joinPath treats as the current folder.
        std::string folderOf(const std::string& path)
        {
            std::size_t slash = path.find_last_of('/');
            return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        }

        // An empty folder adds no slash; otherwise a relative "water.sc" would turn into
        // "/water.sc" at the root.
        std::string joinPath(const std::string& dir, const std::string& name)
        {
            if (dir.empty())
                return name;
            return dir.back() == '/' ? dir + name : dir + "/" + name;
        }

        // The cast is needed because std::isalnum is undefined for negative values, which bytes
        // above 127 have where char is signed.
        bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

        // "_2D" passes, "2D" and the empty string do not.
        bool isIdentifier(const std::string& s)
        {
            if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])))
                return false;
            return std::all_of(s.begin(), s.end(), isIdentChar);
        }

        // Makes the file names in #line directives into string literals; a quote or backslash in a
        // path gets a backslash before it, so it cannot end the literal early.
        std::string quoted(const std::string& s)
        {
            std::string out = "\"";
            for (char c : s)
            {
                if (c == '"' || c == '\\')
                    out += '\\';
                out += c;
            }
            return out + "\"";
        }

        // Resolves "#include" lines: "" looks beside the including file first,
        // then both forms search the include folders in order; the shader
        // header falls back to the copy built into the tool.
        class Includer : public glslang::TShader::Includer
        {
        public:
            explicit Includer(std::vector<std::string> dirs) : dirs_(std::move(dirs)) {}

            // Looks in one place, beside the including file, or at the name itself if it is
            // absolute. Null is not an error here: glslang then calls includeSystem with the same
            // name, which is how a quoted include gets to the include folders.
            IncludeResult* includeLocal(const char* name, const char* includer, std::size_t) override
            {
                std::string path = joinPath(folderOf(includer ? includer : ""), name);
                if (name[0] == '/')
                    path = name;
                return load(path);
            }

            IncludeResult* includeSystem(const char* name, const char*, std::size_t) override
            {
                for (const auto& dir : dirs_)
                    if (IncludeResult* r = load(joinPath(dir, name)))
                        return r;
                // Reached after the folders, so a header found on disk wins over the built-in
                // text. The closing zero of the embedded array is not part of the source, hence
                // the size less one; the null user data says that there is nothing to free.
                for (const char* header : kHeaderNames)
                    if (std::string(name) == header)
                        return new IncludeResult(header, embedded::shaderHeader, sizeof(embedded::shaderHeader) - 1,
                                                 nullptr);
                return nullptr;
            }

            // Counterpart of load: frees the string that held the text, then the result. For the
            // built-in header userData is null, and deleting null does nothing.
            void releaseInclude(IncludeResult* result) override
            {
                if (!result)
                    return;
                delete static_cast<std::string*>(result->userData);
                delete result;
            }

        private:
            IncludeResult* load(const std::string& path)
            {
                // IncludeResult points into this string instead of copying it, so the string has
                // to live on the heap until releaseInclude gets it back through userData.
                auto* text = new std::string;
                if (!readFile(path, *text))
                {
                    delete text;
                    return nullptr;
                }
                return new IncludeResult(path, text->data(), text->size(), text);
            }

            std::vector<std::string> dirs_;
        };

        // glslang writes "ERROR: name:line: text"; the tool reports
        // "name:line: error: text" with the input path for unnamed strings.
        void convertLog(const std::string& log, const std::string& inputPath, std::vector<std::string>& out)
        {
            std::istringstream in(log);
            std::string line;
            // Turns "ERROR: water.sc:12: bad type" into "water.sc:12: error: bad type". The name
            // part is lazy and ends at the first ":number: ", so a colon inside a path does not
            // break it.
            static const std::regex located(R"(^(ERROR|WARNING): (.*?):(\d+): (.*)$)");
            static const std::regex summary(R"(^(ERROR|WARNING): \d+ compilation (errors|warnings)\..*$)");
            while (std::getline(in, line))
            {
                // The closing count of errors carries no place or cause and would look like one
                // more error, so it is dropped.
                if (line.empty() || std::regex_match(line, summary) ||
                    line.find("compilation terminated") != std::string::npos)
                    continue;
                std::smatch m;
                std::string kind;
                if (std::regex_match(line, m, located))
                {
                    kind = m[1] == "ERROR" ? "error" : "warning";
                    std::string file = m[2];
                    // glslang gives a source string without a name by its number, as in "0:12:",
                    // so a name made of digits alone stands for the input.
                    if (file.empty() || std::all_of(file.begin(), file.end(), ::isdigit))
                        file = inputPath;
                    out.push_back(file + ":" + std::string(m[3]) + ": " + kind + ": " + std::string(m[4]));
                }
                else if (line.rfind("ERROR: ", 0) == 0)
                    out.push_back(inputPath + ": error: " + line.substr(7));
                else if (line.rfind("WARNING: ", 0) == 0)
                    out.push_back(inputPath + ": warning: " + line.substr(9));
                else
                    out.push_back(inputPath + ": " + line);
            }
        }

        // The names from the "$input" and "$output" lines in source order. Line numbers start at
        // 1; 0 means that no such line was found.
        struct StageIo
        {
            std::vector<std::string> inputs;
            std::vector<std::string> outputs;
            int inputLine = 0;
            int outputLine = 0;
        };

        // Commas, spaces and tabs all separate, and empty pieces are skipped, so "a_position,
        // a_normal" gives two names. The comma added at the end flushes the last name.
        void splitNames(const std::string& list, std::vector<std::string>& out)
        {
            std::string cur;
            for (char c : list + ",")
            {
                if (c == ',' || c == ' ' || c == '\t')
                {
                    if (!cur.empty())
                        out.push_back(cur);
                    cur.clear();
                }
                else
                    cur += c;
            }
        }

        // Takes the "$input"/"$output" lines out of the source, leaving empty
        // lines so that line numbers stay right.
        std::string extractStageIo(const std::string& source, StageIo& io)
        {
            std::string out;
            std::istringstream in(source);
            std::string line;
            int number = 0;
            bool first = true;
            while (std::getline(in, line))
            {
                ++number;
                if (!first)
                    out += '\n';
                first = false;
                // A blank line gives npos, which has to be tested before compare, since compare
                // throws for a position past the end.
                std::size_t b = line.find_first_not_of(" \t");
                if (b != std::string::npos && line.compare(b, 6, "$input") == 0)
                {
                    splitNames(line.substr(b + 6), io.inputs);
                    // Several such lines add up their names, but the number of the first one is
                    // kept for messages.
                    io.inputLine = io.inputLine ? io.inputLine : number;
                    continue;
                }
                if (b != std::string::npos && line.compare(b, 7, "$output") == 0)
                {
                    splitNames(line.substr(b + 7), io.outputs);
                    io.outputLine = io.outputLine ? io.outputLine : number;
                    continue;
                }
                out += line;
            }
            out += '\n';
            return out;
        }

        // Calls fn(begin, length) for every identifier outside string literals.
        template <typename Fn>
        void forEachIdentifier(const std::string& text, Fn fn)
        {
            std::size_t i = 0;
            while (i < text.size())
            {
                char c = text[i];
                if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
                {
                    std::size_t b = i;
                    while (i < text.size() && isIdentChar(text[i]))
                        ++i;
                    // fn gets offsets into text, so it must not change the text during the walk.
                    fn(b, i - b);
                }
                else if (std::isdigit(static_cast<unsigned char>(c)))
                {
                    // A number is skipped together with its letters; otherwise "2.0f" would report
                    // an identifier "f" and "1e5" an identifier "e5".
                    while (i < text.size() && (isIdentChar(text[i]) || text[i] == '.'))
                        ++i;
                }
                else if (c == '"')
                {
                    ++i;
                    // An unclosed string ends at the line break, so it cannot swallow the
                    // identifiers on later lines.
                    while (i < text.size() && text[i] != '"' && text[i] != '\n')
                        ++i;
                    ++i;
                }
                else
                    ++i;
            }
        }

        // Copies the stretches between the matches and puts the new name in place of each match.
        // Whole identifiers alone match, so gl_FragColorX is left as it is. found is set but never
        // cleared, so the caller starts it at false.
        std::string replaceIdentifier(const std::string& text, const std::string& from, const std::string& to, bool& found)
        {
            std::string out;
            std::size_t last = 0;
            forEachIdentifier(text, [&](std::size_t b, std::size_t n) {
                if (text.compare(b, n, from) == 0 && n == from.size())
                {
                    out.append(text, last, b - last);
                    out += to;
                    last = b + n;
                    found = true;
                }
            });
            out.append(text, last, std::string::npos);
            return out;
        }

        // Position of the first whole-word match, or npos: "u_color" is not found inside
        // "u_color2". The walk runs to the end, and the npos test keeps later matches from
        // replacing the first.
        std::size_t findIdentifier(const std::string& text, const std::string& name)
        {
            std::size_t pos = std::string::npos;
            forEachIdentifier(text, [&](std::size_t b, std::size_t n) {
                if (pos == std::string::npos && n == name.size() && text.compare(b, n, name) == 0)
                    pos = b;
            });
            return pos;
        }

        int lineOfIdentifier(const std::string& text, const std::string& name)
        {
            std::size_t pos = findIdentifier(text, name);
            if (pos == std::string::npos)
                return 1;
            return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
        }

        // A prefix is compared from the first non-blank character, so an indented "#version 450"
        // goes as well. The lines that follow move up, since no empty line is left behind.
        std::string removeLines(const std::string& text, const std::vector<std::string>& prefixes)
        {
            std::string out;
            std::istringstream in(text);
            std::string line;
            while (std::getline(in, line))
            {
                std::size_t b = line.find_first_not_of(" \t");
                bool drop = false;
                for (const auto& p : prefixes)
                    drop = drop || (b != std::string::npos && line.compare(b, p.size(), p) == 0);
                if (!drop)
                    out += line + "\n";
            }
            return out;
        }

        EShLanguage language(Stage s)
        {
            switch (s)
            {
            case Stage::Vertex: return EShLangVertex;
            case Stage::Fragment: return EShLangFragment;
            case Stage::Compute: return EShLangCompute;
            }
            return EShLangVertex;
        }

        // Ties glslang's process-wide set-up and clean-up to the lifetime of one object.
        struct GlslangProcess
        {
            GlslangProcess() { glslang::InitializeProcess(); }
            ~GlslangProcess() { glslang::FinalizeProcess(); }
        };
    }

    Result compile(const Options& options)
    {
        // Built at the first call and kept until the program ends, so later calls reuse the
        // set-up. It has to exist before the first TShader.
        static GlslangProcess process;
        Result result;
        auto fail = [&](const std::string& file, int line, const std::string& text) {
            result.messages.push_back(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": error: " + text);
            return result;
        };

        const std::string& input = options.inputPath;
        std::string source;
        if (!readFile(input, source))
            return fail(input, 0, "cannot read the shader source");

        StageIo io;
        std::string body = extractStageIo(source, io);

        // The varying definitions.
        VaryingDef varyings;
        // A path given in the options wins over the file beside the input. With neither, the path
        // stays empty, which is accepted as long as the source names no inputs or outputs.
        std::string varyingPath = options.varyingPath;
        if (varyingPath.empty() && isFile(joinPath(folderOf(input), "varying.def.sc")))
            varyingPath = joinPath(folderOf(input), "varying.def.sc");
        if (!varyingPath.empty())
        {
            std::string text;
            if (!readFile(varyingPath, text))
                return fail(varyingPath, 0, "cannot read the varying definition file");
            int line = 0;
            std::string error;
            if (!parseVaryingDef(text, varyings, line, error))
                return fail(varyingPath, line, error);
        }
        else if (!io.inputs.empty() || !io.outputs.empty())
            return fail(input, io.inputLine ? io.inputLine : io.outputLine,
                        "'$input'/'$output' need a varying definition file (--varyingdef)");

        // Preprocess: defines, then the source with its includes.
        std::string preamble = "#extension GL_GOOGLE_include_directive : require\n";
        // One of the three stage macros is defined, so shared headers can branch on the stage. All
        // of this goes in as a preamble, which leaves the line numbers of the source alone.
        preamble += "#define NORVA_SHADER_LANGUAGE_GLSL 450\n";
        preamble += options.stage == Stage::Vertex     ? "#define NORVA_VERTEX_SHADER 1\n"
                    : options.stage == Stage::Fragment ? "#define NORVA_FRAGMENT_SHADER 1\n"
                                                       : "#define NORVA_COMPUTE_SHADER 1\n";
        {
            std::string entry;
            std::vector<std::string> entries;
            // The added ";" flushes the last entry. An option that already ends in ";" gives an
            // empty entry, which the loop below skips.
            for (char c : options.defines + ";")
            {
                if (c == ';')
                {
                    entries.push_back(entry);
                    entry.clear();
                }
                else
                    entry += c;
            }
            for (auto& e : entries)
            {
                std::size_t b = e.find_first_not_of(" \t");
                if (b == std::string::npos)
                    continue;
                e = e.substr(b, e.find_last_not_of(" \t") - b + 1);
                std::size_t eq = e.find('=');
                std::string name = e.substr(0, eq);
                // "SKINNED" becomes "#define SKINNED 1", "LIGHTS=4" becomes "#define LIGHTS 4",
                // and "LIGHTS=" defines the name as empty.
                std::string value = eq == std::string::npos ? "1" : e.substr(eq + 1);
                // A line break in the value would end the #define and turn the rest into source
                // lines of its own.
                if (!isIdentifier(name) || value.find('\n') != std::string::npos)
                    return fail("--define", 0, "invalid define '" + e + "' (expected NAME or NAME=VALUE)");
                preamble += "#define " + name + " " + value + "\n";
            }
        }

        std::vector<std::string> includeDirs = options.includeDirs;
        std::string preprocessed;
        {
            glslang::TShader shader(language(options.stage));
            const char* text = body.c_str();
            int length = static_cast<int>(body.size());
            const char* name = input.c_str();
            // glslang keeps these pointers and does not copy the text, so body, input and preamble
            // must stay unchanged until preprocess returns.
            shader.setStringsWithLengthsAndNames(&text, &length, &name, 1);
            shader.setPreamble(preamble.c_str());
            Includer includer(includeDirs);
            // The first flag forces version 450 core, so a #version in the source does not change
            // the language.
            if (!shader.preprocess(GetDefaultResources(), 450, ECoreProfile, true, false,
                                   EShMessages(EShMsgDefault), &preprocessed, includer))
            {
                convertLog(shader.getInfoLog(), input, result.messages);
                // A failure without a log still yields one error line, so the caller is not left
                // without a message.
                if (result.messages.empty())
                    result.messages.push_back(input + ": error: preprocessing failed");
                return result;
            }
        }
        // No includes are left, so the extension line has done its work. #version must come first
        // in GLSL, and the header added below brings it.
        preprocessed = removeLines(preprocessed, {"#extension GL_GOOGLE_include_directive", "#version"});

        // Fragment outputs of the older language.
        std::string outputDecl;
        if (options.stage == Stage::Fragment)
        {
            bool color = false;
            bool data = false;
            // Names starting with "gl_" are reserved and cannot be declared as outputs, so the old
            // ones are renamed and declared under the new name.
            preprocessed = replaceIdentifier(preprocessed, "gl_FragColor", "norva_FragColor", color);
            preprocessed = replaceIdentifier(preprocessed, "gl_FragData", "norva_FragData", data);
            // Both outputs would claim location 0. The line is looked up in body, where the old
            // name still stands and the line numbers match the source.
            if (color && data)
                return fail(input, lineOfIdentifier(body, "gl_FragData"), "a stage writes either gl_FragColor or gl_FragData, not both");
            if (color)
                outputDecl = "layout(location = 0) out vec4 norva_FragColor;\n";
            // The array takes locations 0 to 3, one for each element, so a write to gl_FragData[2]
            // goes to location 2.
            if (data)
                outputDecl = "layout(location = 0) out vec4 norva_FragData[4];\n";
        }

        // Predefined uniforms the stage uses without declaring them.
        std::set<std::string> used;
        forEachIdentifier(preprocessed, [&](std::size_t b, std::size_t n) { used.insert(preprocessed.substr(b, n)); });
        std::string predefinedDecl;
        for (const auto& p : gfx::kPredefinedUniforms)
        {
            if (!used.count(p.name))
                continue;
            // Accepts an optional precision word, so "uniform highp mat4 name" counts as declared
            // too. A uniform that the source or an include declares is not added a second time.
            std::regex declared("\\buniform\\s+(highp\\s+|mediump\\s+|lowp\\s+)?\\w+\\s+" + std::string(p.name) + "\\b");
            if (!std::regex_search(preprocessed, declared))
                predefinedDecl += std::string(p.glslDeclaration) + "\n";
        }

        // Stage inputs and outputs from the varying definitions.
        std::string ioDecl;
        std::vector<std::pair<std::string, std::uint8_t>> attributes;
        std::string defaultsInit;
        // Writes the declaration of one name into ioDecl. Built-in "gl_" names need none and pass.
        // On false the message is already in result, so the callers just return it.
        auto declare = [&](const std::string& name, int line, const char* direction, bool attribute) -> bool {
            if (name.rfind("gl_", 0) == 0)
                return true;
            const Varying* v = varyings.find(name);
            if (!v)
            {
                fail(input, line, "'" + name + "' is not declared in the varying definition file");
                return false;
            }
            // An error in a type or qualifier is then reported at its line in the varying
            // definition file.
            ioDecl += "#line " + std::to_string(v->line) + " " + quoted(varyingPath) + "\n";
            if (attribute)
            {
                // 0xFF is the answer for an unknown name. The id doubles as the location: id 3
                // gives "layout(location = 3) in ...", so the binary's attribute table and the
                // GLSL text agree.
                std::uint8_t id = gfx::attributeIdFromName(name.c_str());
                if (id == 0xFF)
                {
                    fail(input, line, "'" + name + "' is not a vertex attribute name (a_position, a_normal, a_texcoord0, i_data0, ...)");
                    return false;
                }
                attributes.emplace_back(name, id);
                ioDecl += "layout(location = " + std::to_string(id) + ") in " + v->type + " " + name + ";\n";
            }
            else
            {
                // No location is given, so the vertex and fragment stages are matched by name when
                // they are linked.
                ioDecl += (v->qualifiers.empty() ? "" : v->qualifiers + " ") + direction + " " + v->type + " " + name + ";\n";
                if (std::string(direction) == "out" && !v->defaultValue.empty())
                    defaultsInit += " " + name + " = " + v->defaultValue + ";";
            }
            return true;
        };
        if (options.stage != Stage::Compute)
        {
            for (const auto& n : io.inputs)
                if (!declare(n, io.inputLine, "in", options.stage == Stage::Vertex))
                    return result;
            for (const auto& n : io.outputs)
            {
                // Fragment outputs come from gl_FragColor or gl_FragData instead.
                if (options.stage != Stage::Vertex)
                    return fail(input, io.outputLine, "'$output' is only allowed in a vertex stage");
                if (!declare(n, io.outputLine, "out", false))
                    return result;
            }
        }

        // Vertex outputs start at their default values.
        if (!defaultsInit.empty())
        {
            // Matches "main()" and "main(void)", with the brace on the same or a later line. The
            // assignments go right after the brace without a line break, so the line numbers of
            // the body do not move.
            static const std::regex mainHead(R"(\bvoid\s+main\s*\(\s*(void\s*)?\)\s*\{)");
            std::smatch m;
            if (std::regex_search(preprocessed, m, mainHead))
            {
                std::size_t at = static_cast<std::size_t>(m.position(0) + m.length(0));
                preprocessed.insert(at, defaultsInit);
            }
        }

        const std::string header = "#version 450 core\n";
        std::string declarations = predefinedDecl + outputDecl;
        std::string checked = header + "#extension GL_GOOGLE_cpp_style_line_directive : require\n" + declarations +
                              ioDecl + "#line 1 " + quoted(input) + "\n" + preprocessed;
        std::string glsl = header + declarations + removeLines(ioDecl + preprocessed, {"#line"});

        // Check and link the stage, then reflect it.
        glslang::TShader shader(language(options.stage));
        const char* text = checked.c_str();
        int length = static_cast<int>(checked.size());
        const char* name = input.c_str();
        shader.setStringsWithLengthsAndNames(&text, &length, &name, 1);
        shader.setEntryPoint("main");
        const EShMessages messages = EShMessages(EShMsgDefault);
        if (!shader.parse(GetDefaultResources(), 450, ECoreProfile, true, false, messages))
        {
            convertLog(shader.getInfoLog(), input, result.messages);
            if (result.messages.empty())
                result.messages.push_back(input + ": error: compilation failed");
            return result;
        }
        // A successful parse can leave warnings, so messages may be filled even when ok is true.
        convertLog(shader.getInfoLog(), input, result.messages);
        // Declared after shader and so destroyed before it, as glslang requires: the program
        // refers to the shader.
        glslang::TProgram program;
        program.addShader(&shader);
        // Reflection needs a linked program, so the order within this condition matters.
        if (!program.link(messages) || !program.buildReflection(EShReflectionDefault))
        {
            convertLog(program.getInfoLog(), input, result.messages);
            if (result.messages.empty())
                result.messages.push_back(input + ": error: linking failed");
            return result;
        }

        gfx::ShaderBinary binary;
        binary.stage = options.stage == Stage::Vertex     ? gfx::ShaderStage::Vertex
                       : options.stage == Stage::Fragment ? gfx::ShaderStage::Fragment
                                                          : gfx::ShaderStage::Compute;
        for (int i = 0; i < program.getNumUniformVariables(); ++i)
        {
            const glslang::TObjectReflection& u = program.getUniform(i);
            if (u.index >= 0)
                continue;  // member of a uniform block
            const glslang::TType* type = u.getType();
            gfx::ShaderBinaryUniform out;
            out.name = u.name;
            // Reflection reports an array by its first element: "u_lights[0]" is stored as
            // "u_lights".
            if (out.name.size() > 3 && out.name.compare(out.name.size() - 3, 3, "[0]") == 0)
                out.name.resize(out.name.size() - 3);
            if (out.name.size() > 255)
                return fail(input, lineOfIdentifier(body, out.name), "uniform name '" + out.name + "' is longer than 255 characters");
            // The basic type is tested along with the shape, so an ivec4 is refused although it
            // has four components.
            bool known = true;
            if (type->getBasicType() == glslang::EbtSampler)
                out.kind = gfx::UniformKind::Sampler;
            else if (type->getBasicType() == glslang::EbtFloat && type->isMatrix() && type->getMatrixCols() == 4 && type->getMatrixRows() == 4)
                out.kind = gfx::UniformKind::Mat4;
            else if (type->getBasicType() == glslang::EbtFloat && type->isMatrix() && type->getMatrixCols() == 3 && type->getMatrixRows() == 3)
                out.kind = gfx::UniformKind::Mat3;
            else if (type->getBasicType() == glslang::EbtFloat && type->isVector() && type->getVectorSize() == 4)
                out.kind = gfx::UniformKind::Vec4;
            else
                known = false;
            if (!known)
                return fail(input, lineOfIdentifier(body, out.name),
                            "uniform '" + out.name + "' has the type '" + std::string(type->getCompleteString(true, false, false).c_str()) +
                                "'; uniforms are vec4, mat3, mat4 or samplers");
            // An array of 8 gives 8 and a plain uniform 1; max lifts an array without a known size
            // to 1.
            out.count = static_cast<std::uint16_t>(type->isArray() ? std::max(1, type->getOuterArraySize()) : 1);
            // The binding is -1 when the source sets none; 0 is stored then.
            if (out.kind == gfx::UniformKind::Sampler)
                out.reg = static_cast<std::uint16_t>(u.getBinding() >= 0 ? u.getBinding() : 0);
            binary.uniforms.push_back(std::move(out));
        }
        // Declaration order.
        std::stable_sort(binary.uniforms.begin(), binary.uniforms.end(), [&](const auto& a, const auto& b) {
            // A name must be declared before it is used, so its first place in the text is its
            // declaration.
            return findIdentifier(glsl, a.name) < findIdentifier(glsl, b.name);
        });

        if (options.stage == Stage::Vertex)
        {
            // An attribute that is declared but not used stays out of the table, though its
            // declaration remains in the text.
            std::set<std::string> active;
            for (int i = 0; i < program.getNumPipeInputs(); ++i)
                active.insert(program.getPipeInput(i).name);
            std::sort(attributes.begin(), attributes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
            // Sorted by id beforehand, so the table does not depend on the order of the names
            // after "$input".
            for (const auto& [attrName, id] : attributes)
                if (active.count(attrName))
                    binary.attributes.push_back({attrName, id});
        }

        binary.source = glsl;
        result.glsl = glsl;
        // Encoded last, once stage, uniforms, attributes and source are all filled in.
        result.bytes = gfx::encodeShaderBinary(binary);
        result.ok = true;
        return result;
    }
}
