/*
 * Turns shader text into passes, builds one program per pass and define string, and derives the
 * render and stencil state a program is drawn with. Loading only parses the text into passes and
 * parameters; compile() later takes a vertex and a fragment binary per pass, in the order
 * stageRequests() lists them, and adds a program record with the state from the tags and the
 * uniforms. Passes own their programs and free them through the static backend. A counter shared
 * by all shaders moves when passes or programs change, which marks cached program pointers as
 * stale.
 */
#include "Assets/Shader.h"

#include "Assets/ShaderCompiler.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Core/Services.h"

#include <gfx/gfx.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>

namespace GX
{
    namespace
    {
        // Asks for at most 64 uniforms and keeps their names and handle indices. compile() relies
        // on the same limit to tell whether a list may be incomplete.
        std::vector<ShaderProgramBackend::StageUniform> stageUniforms(gfx::ShaderHandle shader)
        {
            gfx::UniformHandle handles[64];
            std::uint16_t count = gfx::getShaderUniforms(shader, handles, 64);
            std::vector<ShaderProgramBackend::StageUniform> out;
            for (std::uint16_t i = 0; i < count; ++i)
            {
                gfx::UniformInfo info;
                gfx::getUniformInfo(handles[i], info);
                out.push_back({info.name, handles[i].idx});
            }
            return out;
        }

        // Creates both shaders before testing either, so the failure path has to destroy whichever
        // one did succeed. On failure the uniform lists stay as the caller passed them and the
        // result is the invalid handle.
        std::uint16_t gfxCreateProgram(const std::vector<std::uint8_t>& vertex, const std::vector<std::uint8_t>& fragment,
                                       std::vector<ShaderProgramBackend::StageUniform>& vertexUniforms,
                                       std::vector<ShaderProgramBackend::StageUniform>& fragmentUniforms)
        {
            gfx::ShaderHandle vs = gfx::createShader(gfx::copy(vertex.data(), static_cast<std::uint32_t>(vertex.size())));
            gfx::ShaderHandle fs = gfx::createShader(gfx::copy(fragment.data(), static_cast<std::uint32_t>(fragment.size())));
            if (!gfx::isValid(vs) || !gfx::isValid(fs))
            {
                if (gfx::isValid(vs))
                    gfx::destroy(vs);
                if (gfx::isValid(fs))
                    gfx::destroy(fs);
                return gfx::kInvalidHandle;
            }
            vertexUniforms = stageUniforms(vs);
            fragmentUniforms = stageUniforms(fs);
            return gfx::createProgram(vs, fs, true).idx;
        }

        // Rebuilds the typed handle from the bare index that a program record keeps. An invalid
        // index is ignored.
        void gfxDestroyProgram(std::uint16_t handle)
        {
            gfx::ProgramHandle program;
            program.idx = handle;
            if (gfx::isValid(program))
                gfx::destroy(program);
        }
    }

    // Only stores the two function pointers and makes no gfx call, so it can run during static
    // initialisation, which the definition of Shader::backend needs.
    ShaderProgramBackend ShaderProgramBackend::renderer()
    {
        ShaderProgramBackend b;
        b.createProgram = gfxCreateProgram;
        b.destroyProgram = gfxDestroyProgram;
        return b;
    }

    ShaderProgramBackend Shader::backend = ShaderProgramBackend::renderer();
    // While this is empty, reload() falls back to the define strings already compiled into the
    // passes.
    std::function<std::vector<std::string>(const Shader*)> Shader::materialDefines;

    namespace
    {
        // Braces count as word characters because parse() skips everything else outside a body,
        // and it must still see them to follow the nesting. Digits are not included, so no keyword
        // can hold one.
        bool isWordChar(char c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '{' || c == '}';
        }

        // Text that does not start with a number gives 0, and anything after the number is
        // ignored.
        float toFloat(const std::string& s) { return std::strtof(s.c_str(), nullptr); }
        // Reads base 10 only, so stencil masks and references have to be written in decimal: "255"
        // gives 255, but "0xff" stops at the x and gives 0.
        std::int32_t toInt(const std::string& s) { return static_cast<std::int32_t>(std::strtol(s.c_str(), nullptr, 10)); }

        // How many words a default value has for each parameter type. An unknown type gives 0,
        // which makes parseParameters() ignore any default on that line.
        int defaultWordCount(const std::string& type)
        {
            if (type == "int" || type == "float" || type == "bool" || type == "sampler2D" || type == "samplerCube")
                return 1;
            if (type == "vec2")
                return 2;
            if (type == "vec3")
                return 3;
            if (type == "vec4" || type == "color")
                return 4;
            return 0;
        }

        // Leaves `out` untouched when the word is not in the table, so an unknown tag value keeps
        // the state the program already had.
        template <typename E, std::size_t N>
        bool lookup(const std::string& word, const std::pair<const char*, E> (&table)[N], E& out)
        {
            for (const auto& [text, value] : table)
                if (word == text)
                {
                    out = value;
                    return true;
                }
            return false;
        }
    }

    // ---- Parsing --------------------------------------------------------------

    Shader::ParsedShader Shader::parse(const std::string& text)
    {
        // One walk over the characters drives a small state machine. Outside a body, letters
        // gather in `word` until they spell a keyword; inside one, characters are copied to that
        // section's buffer. For "pass { tags { a } vertex { b } }" the first brace raises depth to
        // 1, each section fills its own buffer, and the last brace stores the pass.
        enum class Section { None, Name, RenderMode, Tags, Varying, Vertex, Fragment };
        ParsedShader result;
        std::string word;
        Section section = Section::None;
        // True inside a section body and on the rest of a name or render_mode line. Keywords are
        // not looked for then, so shader code may use words such as "vertex" freely.
        bool value = false;
        bool inParams = false;
        // Open braces, not counting the one that opens a section body. A body inside a pass
        // therefore starts at depth 1 and ends at a closing brace met at depth 1.
        int depth = 0;
        bool quote = false;
        std::string nameBuf, modeBuf, paramsBuf, tagsBuf, varyingBuf, vertexBuf, fragmentBuf;
        bool haveMode = false;

        for (char c : text)
        {
            if (value)
            {
                if (c == ' ' || c == '\t' || c == '\n')
                    word.clear();
                else
                    word += c;
            }
            else
            {
                // Copies blanks, digits, quotes and newlines too, before the word filter below
                // drops them: parseParameters() splits the body by these.
                if (inParams && c != '{' && c != '}')
                    paramsBuf += c;
                // Skipped characters do not end the word. A keyword matches as soon as the letters
                // gathered since the last clear spell it.
                if (!isWordChar(c))
                    continue;
                word += c;
            }

            if (!value && section == Section::None)
            {
                if (word == "name")
                {
                    word.clear();
                    section = Section::Name;
                    value = true;
                }
                else if (word == "render_mode")
                {
                    word.clear();
                    section = Section::RenderMode;
                    value = true;
                }
                else if (word == "pass")
                    word.clear();
                else if (word == "params")
                {
                    word.clear();
                    inParams = true;
                }
                else if (word == "tags" || word == "varying" || word == "vertex" || word == "fragment")
                {
                    // The section is only noted here. Its body starts at the next opening brace,
                    // in the last branch of the loop, and that brace is not added to depth.
                    section = word == "tags"      ? Section::Tags
                              : word == "varying" ? Section::Varying
                              : word == "vertex"  ? Section::Vertex
                                                  : Section::Fragment;
                    word.clear();
                }
                else if (c == '{')
                {
                    ++depth;
                    word.clear();
                }
                else if (c == '}')
                {
                    if (inParams)
                    {
                        // Setting depth back to 0 lets the pass that follows reach depth 1 with
                        // its own opening brace, which both the pass and the section endings test
                        // for.
                        result.parameters = parseParameters(paramsBuf);
                        inParams = false;
                        depth = 0;
                    }
                    else
                    {
                        // A closing brace at depth 1 outside any body ends the pass, so the
                        // buffers now hold all of its sections.
                        if (depth == 1)
                        {
                            ParsedPass pass;
                            pass.varying = varyingBuf;
                            pass.vertex = vertexBuf;
                            pass.fragment = fragmentBuf;
                            pass.tags = parseTags(tagsBuf);
                            result.passes.push_back(std::move(pass));
                            // Without this the next pass would start with the text of this one. A
                            // shader text left empty is filled in later by stageRequests() from an
                            // earlier pass.
                            paramsBuf.clear();
                            tagsBuf.clear();
                            varyingBuf.clear();
                            vertexBuf.clear();
                            fragmentBuf.clear();
                        }
                        --depth;
                    }
                    word.clear();
                }
            }
            else if (value)
            {
                // Counts braces inside the body so that nested blocks stay part of it. With "{
                // void main() { if (a) { } } }" the depth after the opening brace runs 1, 2, 3, 2,
                // 1, and the last brace, met at 1, closes the section without being copied. Braces
                // in shader comments count as well and have to balance.
                int newDepth = c == '{' ? depth + 1 : depth;
                if (c == '}')
                {
                    if (depth == 1)
                    {
                        word.clear();
                        section = Section::None;
                        value = false;
                        continue;
                    }
                    newDepth = depth - 1;
                }
                switch (section)
                {
                // Only characters between quotes join the name, and the newline ends the section.
                // The quotes themselves are dropped.
                case Section::Name:
                    if (c == '\n')
                    {
                        result.declaredName = nameBuf;
                        section = Section::None;
                        value = false;
                    }
                    else if (c == '"')
                        quote = !quote;
                    else if (quote)
                        nameBuf += c;
                    break;
                // The mode is the rest of the line without blanks and tabs, and it is stored only
                // when the newline arrives.
                case Section::RenderMode:
                    if (c == ' ' || c == '\t')
                        break;
                    if (c == '\n')
                    {
                        result.renderModeWord = modeBuf;
                        haveMode = true;
                        section = Section::None;
                        value = false;
                    }
                    else
                        modeBuf += c;
                    break;
                case Section::Tags: tagsBuf += c; break;
                case Section::Varying: varyingBuf += c; break;
                case Section::Vertex: vertexBuf += c; break;
                case Section::Fragment: fragmentBuf += c; break;
                case Section::None: break;
                }
                depth = newDepth;
            }
            else if (c == '{')
            {
                // Reached when a section is noted but its body is not open yet: this is the
                // opening brace, and copying starts with the next character.
                word.clear();
                value = true;
            }
        }
        (void)haveMode;
        return result;
    }

    namespace
    {
        // Walks a params or tags body. A character that is not one of the
        // separators is appended to the token (onChar is told) and marks the
        // line as having content. On a line with content, while quotesApply()
        // holds, a blank inside quotes joins the token and a double quote
        // toggles `quote`; any other separator goes to onSeparator(c, token,
        // content), after which the token is cleared. A token that reads "//"
        // skips the rest of its line, whose "\n" then arrives without content.
        // Content ends at each "\n".
        template <typename QuotesApply, typename OnChar, typename OnSeparator>
        void tokenizeBody(const std::string& text, std::string_view separators, bool& quote, QuotesApply quotesApply,
                          OnChar onChar, OnSeparator onSeparator)
        {
            std::string token;
            bool content = false;
            for (std::size_t i = 0; i < text.size(); ++i)
            {
                // Tested before the next character is added, so "//" starts a comment only at the
                // beginning of a token. "//note" is skipped, while "a//b" stays one token.
                if (token == "//")
                {
                    token.clear();
                    content = false;
                    // Leaves the index on the newline instead of after it, so the code below still
                    // reports the end of the line and the callers can reset their per-line state.
                    i = text.find('\n', i);
                    if (i == std::string::npos)
                        break;
                }
                const char c = text[i];
                if (separators.find(c) == std::string_view::npos)
                {
                    token += c;
                    content = true;
                    onChar();
                    continue;
                }
                if (content && quotesApply())
                {
                    // Only a blank is kept inside quotes. A tab or newline still ends the token
                    // there.
                    if (quote && c == ' ')
                    {
                        token += ' ';
                        continue;
                    }
                    if (c == '"')
                    {
                        // The quote is dropped without ending the token, so the text gathered
                        // between quotes is reported by the separator that follows the closing
                        // one.
                        quote = !quote;
                        continue;
                    }
                }
                onSeparator(c, token, content);
                // The callback has taken what it needs by now. Runs of separators therefore report
                // empty tokens, which the callers see as empty fields.
                token.clear();
                if (c == '\n')
                    content = false;
            }
        }
    }

    std::vector<Shader::Parameter> Shader::parseParameters(const std::string& text)
    {
        // One parameter per line: type, label, uniform name, default words, then an optional colon
        // with minimum and maximum. The line float "Gloss" u_gloss 0.5 : 0 1 gives type "float",
        // label "Gloss", uniform u_gloss, default "0.5", minimum 0 and maximum 1. A parameter is
        // stored at its newline, so a last line without one is dropped.
        std::vector<Parameter> result;
        // Index of the word being read. It starts again from 0 after the colon, where 0 is the
        // minimum and 1 the maximum.
        int field = 0;
        bool colon = false;
        // Turns true at the first character after the colon. Blanks between the colon and the
        // first number then do not advance the field, and the minimum stays at index 0.
        bool rangeRead = false;
        bool quote = false;
        Parameter param;

        // Quotes have a meaning only before the colon, where the label stands. The second callback
        // runs on every token character and sets rangeRead once the colon has been seen.
        tokenizeBody(
            text, "\t\n \":", quote, [&]() { return !colon; }, [&]() { rangeRead = rangeRead || colon; },
            [&](char c, const std::string& token, bool content) {
                bool keepIndex = false;
                if (content)
                {
                    if (colon)
                    {
                        // Only int and float take a range. For other types the words after the
                        // colon are read and ignored.
                        if (rangeRead && (param.type == "int" || param.type == "float"))
                        {
                            if (field == 0)
                                param.minimum = toFloat(token);
                            else if (field == 1)
                                param.maximum = toFloat(token);
                        }
                    }
                    else
                    {
                        if (field == 0)
                        {
                            if (token == "define")
                            {
                                // A prefix word keeps the field at 0, so the word after it is
                                // still read as the type. "define" and "hidden" can both stand
                                // before the type, in either order.
                                param.isDefine = true;
                                keepIndex = true;
                            }
                            else if (token == "hidden")
                            {
                                param.hidden = true;
                                keepIndex = true;
                            }
                            else
                                param.type = token;
                        }
                        else if (field == 1)
                        {
                            // A back buffer word keeps the field at 1, so a label may still follow
                            // it. The uniform is then fed from the named source instead of being
                            // just labelled.
                            if (token == "backBufferColor" || token == "backBufferDepth")
                            {
                                param.backBuffer =
                                    token == "backBufferColor" ? BackBufferSource::Color : BackBufferSource::Depth;
                                keepIndex = true;
                            }
                            else
                                param.label = token;
                        }
                        else if (field == 2)
                            param.uniformName = token;
                        else if (field == 3 && defaultWordCount(param.type) >= 1)
                            param.defaultValue = token;
                        else if (field > 3 && field < 3 + defaultWordCount(param.type))
                            param.defaultValue += "," + token;
                    }
                    // The token before the colon was handled above, so "0.5:" and "0.5 :" give the
                    // same default.
                    if (c == ':')
                    {
                        colon = true;
                        field = 0;
                    }
                    else if (c == '\n')
                    {
                        // A fresh parameter is needed here because flags such as isDefine and
                        // hidden are only ever switched on while a line is read.
                        result.push_back(param);
                        param = Parameter();
                    }
                }
                // The newline resets the line state even for blank and comment lines. Otherwise
                // each single blank moves to the next field, so two blanks in a row leave a field
                // empty: in float  "Gloss" u_gloss the label becomes empty and "Gloss" is taken as
                // the uniform name.
                if (c == '\n')
                {
                    colon = false;
                    rangeRead = false;
                    field = 0;
                }
                else if ((c == ' ' || c == '\t' || c == ':') && content && !quote && !keepIndex && (!colon || rangeRead))
                    ++field;
            });
        return result;
    }

    std::vector<Shader::TagLine> Shader::parseTags(const std::string& text)
    {
        // One tag per line: the first word is the key and the others are its values. The line
        // stencil_func equal 1 gives key "stencil_func" with the values "equal" and "1". The colon
        // is not a separator here, so in a conditional tag it arrives as a value of its own.
        std::vector<TagLine> result;
        int fields = 0;
        bool quote = false;
        TagLine line;

        tokenizeBody(
            text, "\t\n \"", quote, []() { return true; }, []() {},
            [&](char c, const std::string& token, bool content) {
                if (content)
                {
                    if (fields == 0)
                        line.key = token;
                    else
                        line.values.push_back(token);
                    if (c == '\n')
                    {
                        // The moved-from line is replaced by a new one, so the values of this tag
                        // cannot run into the next.
                        result.push_back(std::move(line));
                        line = TagLine();
                        fields = 0;
                        quote = false;
                        return;
                    }
                }
                // Every blank after the key separates two values, so an extra one adds an empty
                // value. With two blanks in depth_func  less the first value is empty, and
                // applyTag() then changes nothing.
                if (!quote && content && (c == ' ' || c == '\t'))
                    ++fields;
            });
        return result;
    }

    // ---- Asset ----------------------------------------------------------------

    Shader::Shader(std::string location_, std::string name_) : Asset(Services::scripting().getClass("Shader"))
    {
        location = std::move(location_);
        name = std::move(name_);
    }

    namespace
    {
        // Shared by all shaders, so compiling one makes the variant caches of the others rebuild
        // as well. It is a plain integer without a lock, which keeps loading, compiling and
        // destroying shaders on one thread.
        std::uint64_t programChanges = 1;
    }

    std::uint64_t Shader::programsRevision() { return programChanges; }

    const Shader::Variants& Shader::variantsFor(const std::string& defines)
    {
        // The cache holds pointers into the passes' program lists. Besides the counter, it
        // compares three entries per pass (the pass, its program array and the program count),
        // which also catches a list that changed without the counter moving.
        bool same = variantCacheRevision == programChanges && variantCacheShape.size() == passes.size() * 3;
        for (std::size_t i = 0; same && i < passes.size(); ++i)
        {
            const Pass* pass = passes[i];
            same = variantCacheShape[3 * i] == pass &&
                   variantCacheShape[3 * i + 1] == (pass ? pass->programs.data() : nullptr) &&
                   variantCacheShape[3 * i + 2] == reinterpret_cast<const void*>(pass ? pass->programs.size() : 0);
        }
        if (!same)
        {
            // Clearing destroys the entries handed out before, so a caller must not keep the
            // returned reference across changes to programs.
            variantCache.clear();
            variantCacheShape.clear();
            for (const Pass* pass : passes)
            {
                variantCacheShape.push_back(pass);
                variantCacheShape.push_back(pass ? pass->programs.data() : nullptr);
                // The count is stored as a pointer value just to fit the same list. It is compared
                // and never dereferenced.
                variantCacheShape.push_back(reinterpret_cast<const void*>(pass ? pass->programs.size() : 0));
            }
            variantCacheRevision = programChanges;
        }
        for (const VariantEntry& entry : variantCache)
            if (entry.defines == defines)
                return entry.variants;
        // An unknown define string is cached too, with a null for each pass. The entry goes stale
        // when compile() adds the variant and moves the counter.
        VariantEntry& entry = variantCache.emplace_back();
        entry.defines = defines;
        for (Pass* pass : passes)
        {
            PassProgram* found = nullptr;
            if (pass)
                for (PassProgram& program : pass->programs)
                    if (program.defines == defines)
                    {
                        found = &program;
                        break;
                    }
            // One element is added for every pass, null included, so the index in `programs`
            // equals the pass index.
            entry.variants.programs.push_back(found);
            // One alpha blended pass is enough to mark the whole variant.
            entry.variants.alphaBlended = entry.variants.alphaBlended || (found && found->blend == BlendMode::Alpha);
        }
        return entry.variants;
    }

    // The asset destructor takes the shader out of the cache.
    Shader::~Shader()
    {
        // Deleting a pass destroys its programs, so the counter moves last, once the pointers in
        // variant lists have become invalid.
        for (Pass* pass : passes)
            delete pass;
        passes.clear();
        ++programChanges;
    }

    Shader::Pass::~Pass()
    {
        for (auto& program : programs)
        {
            // 0xFFFF marks a record whose program was never created. The backend function may also
            // be empty, and then nothing is released.
            if (program.program != 0xFFFF && Shader::backend.destroyProgram)
                Shader::backend.destroyProgram(program.program);
            program.program = 0xFFFF;
        }
    }

    Shader* Shader::getLoadedShader(const std::string& location, const std::string& name)
    {
        // The cast gives null both when nothing is cached under the key and when the cached asset
        // is of another type. load() tells the two cases apart with a second lookup.
        return dynamic_cast<Shader*>(Asset::getLoadedAsset(location, name));
    }

    void Shader::unloadAll()
    {
        Asset::unloadAllOfType("Shader");
    }

    Shader* Shader::create(const std::string& location, const std::string& name)
    {
        // Reads no file: a shader made here has no passes until text is loaded into it.
        if (Shader* existing = getLoadedShader(location, name))
            return existing;
        return new Shader(location, name);
    }

    Shader* Shader::load(const std::string& location, const std::string& name)
    {
        const std::string path = location + name;
        Shader* shader = getLoadedShader(location, name);
        // A cached shader that is not loaded falls through and is filled again below, so pointers
        // to it stay valid.
        if (shader && shader->loaded)
            return shader;
        if (!Asset::checkName(location, name))
            return nullptr;
        if (!Asset::fileExists(location, name))
        {
            Engine* engine = Engine::getSingleton();
            // A folder other than the assets folder may simply lack the shader.
            if (!IO::isDirectory(location) || (engine && location == engine->assetsPath))
                Debug::log(Debug::loadingError(path, "shader") + "file does not exists", Debug::Warning, true);
            return nullptr;
        }

        // Remembers whether this call made the object, since only then may it be put in the cache
        // when loading fails.
        const bool made = !shader;
        if (made)
        {
            // Another kind of asset under this key is not replaced.
            if (Asset::getLoadedAsset(location, name))
            {
                Debug::log(Debug::loadingError(path, "shader") + "another asset is loaded by this path",
                           Debug::Warning, true);
                return nullptr;
            }
            shader = new Shader(location, name);
        }
        // Parses only. Programs are built when compile() is called with a define string.
        shader->loadFromFile(location, name);
        if (!shader->loaded)
        {
            Debug::log(Debug::loadingError(path, "shader") + "compile error", Debug::Warning, true);
            // The cache owns the shader that this load made: a later load reads
            // the file again into it, and unloading the shaders deletes it.
            if (made)
                Asset::setLoadedAsset(location, name, shader);
        }
        return shader;
    }

    void Shader::loadFromFile(const std::string& location_, const std::string& name_)
    {
        loadFromSource(IO::readDataText(location_, name_));
    }

    void Shader::loadFromSource(const std::string& text)
    {
        // Appends to `passes` without clearing them, so it has to start with an empty list, as
        // after construction or unload().
        ParsedShader parsed = parse(text);
        declaredName = parsed.declaredName;
        // Any other word, or none, leaves renderMode as it was.
        if (parsed.renderModeWord == "forward")
            renderMode = RenderMode::Forward;
        else if (parsed.renderModeWord == "deferred")
            renderMode = RenderMode::Deferred;

        // Text without passes leaves the earlier parameters in place and only logs a warning.
        if (!parsed.passes.empty())
            parameters = parsed.parameters;
        else
            Debug::log("[" + name + "] Shader warning: no passes found", Debug::Warning, true);

        for (const auto& p : parsed.passes)
        {
            auto* pass = new Pass;
            pass->varyingText = p.varying;
            pass->vertexText = p.vertex;
            pass->fragmentText = p.fragment;
            for (const auto& line : p.tags)
            {
                // A key alone on its line has nothing to apply, and the test of the first value
                // below needs at least one.
                if (line.values.empty())
                    continue;
                Tag tag;
                tag.key = line.key;
                tag.keyHash = Hash::fnv1a(line.key);
                // The conditional form picks values by define. For blend_mode = GLOW ? add :
                // replace the values are "=", "GLOW", "?", "add", ":" and "replace", so the
                // condition is "GLOW", valuesIfDefined is "add" and valuesIfNotDefined is
                // "replace". The blanks around each sign are needed, because they make it a
                // separate value.
                if (line.values[0] == "=")
                {
                    if (line.values.size() >= 4)
                    {
                        tag.condition = line.values[1];
                        tag.conditionHash = Hash::fnv1a(tag.condition);
                        if (line.values[2] == "?")
                        {
                            std::size_t i = 3;
                            for (; i < line.values.size() && line.values[i] != ":"; ++i)
                                tag.valuesIfDefined.push_back(line.values[i]);
                            // Steps over the ":" first. Without a ":" the index is already at the
                            // end, the loop does not run, and the tag has no effect while the
                            // define is off.
                            for (++i; i < line.values.size(); ++i)
                                tag.valuesIfNotDefined.push_back(line.values[i]);
                        }
                    }
                }
                else
                    tag.values = line.values;
                pass->tags.push_back(std::move(tag));
            }
            passes.push_back(pass);
        }
        ++programChanges;

        // A shader whose text gave no pass is not marked through load(), and the static load()
        // then reports it as failed.
        if (!passes.empty())
            load();
    }

    Shader::Parameter* Shader::findParameter(const std::string& uniformName)
    {
        // The result points into `parameters` and is valid until that list is changed, for
        // instance by unload() or a new load. The first of several parameters with the same name
        // wins.
        for (auto& p : parameters)
            if (p.uniformName == uniformName)
                return &p;
        return nullptr;
    }

    void Shader::unload()
    {
        if (!loaded)
            return;
        if (!persistent)
            loaded = false;
        // Destroys the programs with their passes. The shader object itself stays, so it can be
        // loaded again.
        for (Pass* pass : passes)
            delete pass;
        passes.clear();
        parameters.clear();
        ++programChanges;
    }

    void Shader::reload()
    {
        // Leaves before anything is unloaded, so a shader whose file has disappeared keeps working
        // with its current programs.
        if (location.empty() || name.empty() || !Asset::fileExists(location, name))
            return;
        // The define strings must be collected before unload(), which deletes the programs that
        // hold them. A shader that is not loaded has none, so it is only read.
        std::vector<std::string> defines;
        if (loaded)
        {
            std::vector<std::string> collected;
            if (materialDefines)
                collected = materialDefines(this);
            else
                for (const Pass* pass : passes)
                    for (const auto& program : pass->programs)
                        collected.push_back(program.defines);
            // Several passes usually hold the same define string. Each is kept once, in the order
            // first seen.
            for (auto& d : collected)
                if (std::find(defines.begin(), defines.end(), d) == defines.end())
                    defines.push_back(d);
            unload();
        }
        // Goes through the cache by location and name, and counts on finding this same object
        // there, because the compile() calls below run on `this`.
        load(location, name);
        for (const auto& d : defines)
            compile(d);
    }

    // ---- Programs and render state ------------------------------------------

    ShaderParameter* Shader::Pass::findUniform(PassProgram* program, const std::string& uniformName)
    {
        if (!program)
            return nullptr;
        // The result points into the program's uniform list, so it must not be kept while
        // compile() is still inserting records.
        for (auto& u : program->uniforms)
            if (u.uniformName == uniformName)
                return &u;
        return nullptr;
    }

    void Shader::Pass::applyTag(PassProgram* program, const std::string& key, const std::vector<std::string>& values)
    {
        // The guard allows values[0] to be read below. Unknown keys and words change nothing, and
        // when a key occurs twice the later line wins, since compile() applies tags in file order.
        if (!program || values.empty())
            return;
        static const std::pair<const char*, CullMode> culls[] = {
            {"off", CullMode::Off}, {"cw", CullMode::Clockwise}, {"ccw", CullMode::CounterClockwise}};
        static const std::pair<const char*, BlendMode> blends[] = {
            {"replace", BlendMode::Replace}, {"add", BlendMode::Add}, {"multiply", BlendMode::Multiply}, {"alpha", BlendMode::Alpha}};
        static const std::pair<const char*, IterationMode> iterations[] = {
            {"default", IterationMode::Default}, {"per_light", IterationMode::PerLight}};
        static const std::pair<const char*, DepthFunc> depths[] = {
            {"less", DepthFunc::Less}, {"lequal", DepthFunc::LessEqual}, {"equal", DepthFunc::Equal},
            {"gequal", DepthFunc::GreaterEqual}, {"greater", DepthFunc::Greater}, {"notequal", DepthFunc::NotEqual},
            {"never", DepthFunc::Never}, {"always", DepthFunc::Always}, {"off", DepthFunc::Off}};
        static const std::pair<const char*, StencilFunc> stencils[] = {
            {"less", StencilFunc::Less}, {"lequal", StencilFunc::LessEqual}, {"equal", StencilFunc::Equal},
            {"gequal", StencilFunc::GreaterEqual}, {"greater", StencilFunc::Greater}, {"notequal", StencilFunc::NotEqual},
            {"never", StencilFunc::Never}, {"always", StencilFunc::Always}};
        static const std::pair<const char*, StencilOp> ops[] = {
            {"replace", StencilOp::Replace}, {"keep", StencilOp::Keep}, {"incr", StencilOp::Incr},
            {"incrsat", StencilOp::IncrSat}, {"decr", StencilOp::Decr}, {"decrsat", StencilOp::DecrSat},
            {"invert", StencilOp::Invert}, {"zero", StencilOp::Zero}};

        // Most tags use just their first value. The stencil tags read further ones and check the
        // count before each.
        const std::string& first = values[0];
        if (key == "backface_culling")
            lookup(first, culls, program->cull);
        else if (key == "blend_mode")
            lookup(first, blends, program->blend);
        else if (key == "iteration_mode")
            lookup(first, iterations, program->iteration);
        else if (key == "depth_write")
        {
            if (first == "on")
                program->depthWrite = true;
            else if (first == "off")
                program->depthWrite = false;
        }
        else if (key == "depth_func")
            lookup(first, depths, program->depthFunc);
        else if (key == "stencil_mask")
            program->stencilReadMask = toInt(first);
        else if (key == "stencil_func")
        {
            // The optional second value is the reference: stencil_func equal 1 compares against 1.
            lookup(first, stencils, program->stencilFunc);
            if (values.size() > 1)
                program->stencilReference = toInt(values[1]);
        }
        else if (key == "stencil_op")
        {
            // The values stand for stencil fail, depth fail and pass, in this order. With
            // stencil_op keep keep replace a pixel writes the reference only when both tests pass.
            // Values left out keep the operation already set.
            lookup(first, ops, program->stencilFail);
            if (values.size() > 1)
                lookup(values[1], ops, program->stencilDepthFail);
            if (values.size() > 2)
                lookup(values[2], ops, program->stencilPass);
        }
    }

    namespace
    {
        // The pass blend modes in the layer's blend bits.
        constexpr std::uint64_t blendAdd = GFX_STATE_BLEND_ADD;
        constexpr std::uint64_t blendMultiply = GFX_STATE_BLEND_MULTIPLY;
        constexpr std::uint64_t blendAlpha = GFX_STATE_BLEND_ALPHA_ACCUMULATE;
        // The build stops when the gfx headers define other blend bits, so a change there is
        // noticed before passes are drawn with a different blend.
        static_assert(blendAdd == 0x2222000ull, "additive blend bits");
        static_assert(blendMultiply == 0x1919000ull, "multiply blend bits");
        static_assert(blendAlpha == 0x2565000ull, "alpha blend bits");
    }

    std::uint64_t Shader::Pass::getRenderState(const PassProgram* program, std::uint64_t state)
    {
        // Without a program the caller's state is returned unchanged.
        if (!program)
            return state;
        // Blend bits are only added, never cleared, so the incoming state should have none.
        // Replace adds nothing and depends on this too.
        switch (program->blend)
        {
        case BlendMode::Add: state |= blendAdd; break;
        case BlendMode::Multiply: state |= blendMultiply; break;
        case BlendMode::Alpha: state |= blendAlpha; break;
        case BlendMode::Replace: break;
        }
        // Depth writing can be taken away here but not added: a pass that writes depth still needs
        // the bit in the caller's state.
        if (!program->depthWrite)
            state &= ~GFX_STATE_WRITE_Z;
        // Clockwise culling is what the incoming state is expected to hold, so only Off and
        // CounterClockwise change it.
        if (program->cull == CullMode::Off)
            state &= ~GFX_STATE_CULL_MASK;
        else if (program->cull == CullMode::CounterClockwise)
            state = (state & ~GFX_STATE_CULL_CW) | GFX_STATE_CULL_CCW;
        // Takes off the LEQUAL test before the pass's own is added, since two tests combined would
        // not mean either. Only LEQUAL is removed, so the caller should pass that test or none.
        state &= ~GFX_STATE_DEPTH_TEST_LEQUAL;
        // Indexed by the DepthFunc value, so the order must follow the enumerators. Off comes last
        // and adds no bits, which leaves the state without a depth test.
        static const std::uint64_t tests[] = {GFX_STATE_DEPTH_TEST_LESS,   GFX_STATE_DEPTH_TEST_LEQUAL,
                                              GFX_STATE_DEPTH_TEST_EQUAL,  GFX_STATE_DEPTH_TEST_GEQUAL,
                                              GFX_STATE_DEPTH_TEST_GREATER, GFX_STATE_DEPTH_TEST_NOTEQUAL,
                                              GFX_STATE_DEPTH_TEST_NEVER,  GFX_STATE_DEPTH_TEST_ALWAYS,
                                              GFX_STATE_NONE};
        state |= tests[static_cast<int>(program->depthFunc)];
        return state;
    }

    std::uint32_t Shader::getStencilState(const PassProgram* program)
    {
        if (!program)
            return 0;
        // Packs the state from the low bits up: reference in 8 bits, read mask in 8, then 4 each
        // for function, stencil fail, depth fail and pass. Reference 1, mask 255 and the
        // operations keep, keep, replace give 0x2110FF01, to which the function adds its value
        // shifted by 16.
        std::uint32_t word = 0;
        // The enumerator value goes into the word directly, so the StencilFunc numbering has to
        // match the codes of the graphics layer.
        if (program->stencilFunc != StencilFunc::None)
            word |= static_cast<std::uint32_t>(program->stencilFunc) << 16;
        // The largest int leaves the reference bits at 0, and the mask below works the same way.
        // Other values are cut to their low byte: 300 becomes 44.
        if (program->stencilReference != 2147483647)
            word |= static_cast<std::uint32_t>(program->stencilReference) & 0xff;
        if (program->stencilReadMask != 2147483647)
            word |= (static_cast<std::uint32_t>(program->stencilReadMask) & 0xff) << 8;
        // The operations go through a table instead of a cast, so StencilOp can be reordered
        // freely. An operation of None gives the same code as Zero.
        auto code = [](StencilOp op) -> std::uint32_t {
            switch (op)
            {
            case StencilOp::Zero:
            case StencilOp::None: return 0;
            case StencilOp::Keep: return 1;
            case StencilOp::Replace: return 2;
            case StencilOp::Incr: return 3;
            case StencilOp::IncrSat: return 4;
            case StencilOp::Decr: return 5;
            case StencilOp::DecrSat: return 6;
            case StencilOp::Invert: return 7;
            }
            return 0;
        };
        word |= code(program->stencilFail) << 20;
        word |= code(program->stencilDepthFail) << 24;
        word |= code(program->stencilPass) << 28;
        return word;
    }

    std::vector<ShaderCompiler::StageRequest> Shader::stageRequests(const std::string& defines) const
    {
        // Two requests per pass, vertex then fragment, so pass i has the entries 2 * i and 2 * i +
        // 1. The list is empty when the defines are already compiled.
        std::vector<ShaderCompiler::StageRequest> requests;
        if (isCompiled(defines))
            return requests;

        const std::string shaderPath = location + name;
        // Each pass uses the latest texts given so far.
        const std::string* varying = nullptr;
        const std::string* vertex = nullptr;
        const std::string* fragment = nullptr;
        // Static because the requests receive its address and outlive this call.
        static const std::string none;
        for (const Pass* pass : passes)
        {
            // A pass without a text of its own keeps the pointer of the pass before it. When pass
            // 0 has both shaders and pass 1 only a fragment shader, pass 1 is requested with the
            // vertex text of pass 0.
            if (!pass->varyingText.empty())
                varying = &pass->varyingText;
            if (!pass->vertexText.empty())
                vertex = &pass->vertexText;
            if (!pass->fragmentText.empty())
                fragment = &pass->fragmentText;
            // The texts are given by pointer into the passes, so the passes must not be unloaded
            // before the requests are compiled.
            requests.push_back({'v', shaderPath, vertex ? vertex : &none, defines, varying ? varying : &none});
            requests.push_back({'f', shaderPath, fragment ? fragment : &none, defines, varying ? varying : &none});
        }
        return requests;
    }

    bool Shader::isCompiled(const std::string& defines) const
    {
        // One pass holding the variant is enough. A pass that failed next to one that succeeded is
        // therefore not tried again until the shader is reloaded, while a variant that failed in
        // all passes is.
        for (const Pass* pass : passes)
            for (const auto& program : pass->programs)
                if (program.defines == defines)
                    return true;
        return false;
    }

    void Shader::compile(const std::string& defines)
    {
        if (isCompiled(defines))
            return;
        // All stages compile side by side.
        compile(defines, ShaderCompiler::compileStages(stageRequests(defines)));
    }

    void Shader::compile(const std::string& defines, std::vector<std::vector<std::uint8_t>> stages)
    {
        // Checked here too because this overload can be called directly with stages compiled
        // elsewhere. A second record for the same defines would never be found by variantsFor().
        if (isCompiled(defines))
            return;
        // Variant lists made before are stale once this returns.
        struct ProgramsChanged
        {
            // A destructor moves the counter on every way out, including an exception after some
            // passes already received their program.
            ~ProgramsChanged() { ++programChanges; }
        } programsChanged;

        // Stages that are missing become empty and are reported below as failed passes, so the
        // indexing stays within the list.
        stages.resize(2 * passes.size());
        for (std::size_t i = 0; i < passes.size(); ++i)
        {
            Pass* pass = passes[i];
            std::vector<std::uint8_t> vs = std::move(stages[2 * i]);
            std::vector<std::uint8_t> fs = std::move(stages[2 * i + 1]);
            // An empty binary means the stage did not compile. This pass gets no record, shows up
            // as null in variantsFor(), and the remaining passes still go on.
            if (vs.empty() || fs.empty())
            {
                Debug::log("[" + name + "] Error parsing shader: syntax error (Pass " + std::to_string(i) + ")",
                           Debug::Warning, true);
                continue;
            }

            std::vector<ShaderProgramBackend::StageUniform> vsUniforms, fsUniforms;
            // Stays 0xFFFF when there is no backend function. The record is added all the same,
            // with its state and parameters, and the destructor of the pass skips the handle.
            std::uint16_t handle = 0xFFFF;
            if (backend.createProgram)
                handle = backend.createProgram(vs, fs, vsUniforms, fsUniforms);

            PassProgram* program = nullptr;
            for (auto& p : pass->programs)
                if (p.program == handle && p.defines == defines)
                    program = &p;
            if (!program)
            {
                PassProgram record;
                record.defines = defines;
                record.definesHash = Hash::fnv1a(defines);
                record.program = handle;
                pass->programs.push_back(std::move(record));
                // Taken after the push, which may move the records in memory. Pointers to other
                // programs of this pass become invalid at the same moment.
                program = &pass->programs.back();
            }
            program->uniforms.clear();

            // Runs for every variant, since a conditional tag can give each define string a
            // different state.
            for (const Tag& tag : pass->tags)
            {
                if (tag.condition.empty())
                    Pass::applyTag(program, tag.key, tag.values);
                else
                {
                    // A condition holds when the define string contains it set to 1. With the
                    // condition GLOW, a string containing "GLOW=1" selects the first list;
                    // "GLOW=0" or no mention selects the second.
                    bool defined = defines.find(tag.condition + "=1") != std::string::npos;
                    const auto& chosen = defined ? tag.valuesIfDefined : tag.valuesIfNotDefined;
                    if (!chosen.empty())
                        Pass::applyTag(program, tag.key, chosen);
                }
            }

            program->usesEnvironmentCache = false;
            program->usesTerrainEnvironmentCache = false;
            program->stageUniforms.clear();
            program->stageUniformsKnown = true;
            // The vertex stage goes first, so a parameter used by both stages takes its handle
            // from there and is not added again for the fragment stage.
            for (const auto* stage : {&vsUniforms, &fsUniforms})
            {
                std::size_t count = std::min<std::size_t>(stage->size(), 64);
                // A full list of 64 may have been cut short.
                if (stage->size() >= 64)
                    program->stageUniformsKnown = false;
                for (std::size_t k = 0; k < count; ++k)
                {
                    const auto& u = (*stage)[k];
                    // Takes every uniform of the stage, declared or not, and one used by both
                    // stages appears twice.
                    program->stageUniforms.push_back(u.handle);
                    // Using the terrain cache sets both flags, so code that only asks for
                    // usesEnvironmentCache also sees the terrain case.
                    if (u.name == "u_environmentCache")
                        program->usesEnvironmentCache = true;
                    else if (u.name == "u_terrainEnvironmentCache")
                        program->usesEnvironmentCache = program->usesTerrainEnvironmentCache = true;
                    // Uniforms that the params block does not declare get no parameter record.
                    // They are known only by their handle in stageUniforms.
                    const Parameter* declared = findParameter(u.name);
                    if (!declared || Pass::findUniform(program, u.name))
                        continue;
                    ShaderParameter record;
                    record.isDefine = declared->isDefine;
                    record.label = declared->label;
                    record.minimum = declared->minimum;
                    record.maximum = declared->maximum;
                    record.uniformName = declared->uniformName;
                    record.type = declared->type;
                    record.defaultValue = declared->defaultValue;
                    record.hidden = declared->hidden;
                    record.backBuffer = declared->backBuffer;
                    record.uniform = u.handle;
                    record.nameHash = Hash::fnv1a(u.name);
                    program->uniforms.push_back(std::move(record));
                }
            }

            // Defines are not uniforms of a stage, so the loop above does not find them. They are
            // added afterwards at their index in the declaration: with glow declared second and
            // the uniforms a and c present, the list becomes a, glow, c.
            for (std::size_t k = 0; k < parameters.size(); ++k)
            {
                const Parameter& declared = parameters[k];
                if (!declared.isDefine)
                    continue;
                // The uniform handle keeps its initial value, since a define takes effect through
                // the define string and not through a value sent to the program.
                ShaderParameter record;
                record.isDefine = true;
                record.type = declared.type;
                record.label = declared.label;
                record.uniformName = declared.uniformName;
                record.nameHash = Hash::fnv1a(declared.uniformName);
                record.defaultValue = declared.defaultValue;
                record.hidden = declared.hidden;
                record.backBuffer = declared.backBuffer;
                // The list can be shorter than the declared index when declared uniforms are not
                // used by the shader. The define then goes to the end, so its place in the list is
                // not a fixed index.
                if (k < program->uniforms.size())
                    program->uniforms.insert(program->uniforms.begin() + static_cast<std::ptrdiff_t>(k), record);
                else
                    program->uniforms.push_back(record);
            }
        }
    }
}
