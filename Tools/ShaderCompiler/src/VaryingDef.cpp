/*
 * Turns the text of a varying definition file into a list of declarations that can be looked up by
 * name. Comments are blanked out first, then the text is cut at each ';' and every piece is split
 * into qualifiers, type, name, semantic and an optional default. A line counter runs alongside, so
 * an error or a stored entry can point at its source line. Parsing stops at the first bad
 * declaration, and the entries accepted before it stay in the output.
 */
#include "VaryingDef.h"

#include <cctype>

namespace shaderc
{
    // The pointer refers into entries, so adding to or destroying the list can leave it dangling.
    // An unknown name gives nullptr.
    const Varying* VaryingDef::find(const std::string& name) const
    {
        for (const auto& v : entries)
            if (v.name == name)
                return &v;
        return nullptr;
    }

    namespace
    {
        bool isIdentifier(const std::string& s)
        {
            // The cast matters because the cctype functions are undefined for negative char
            // values, which bytes above 127 may be.
            if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])))
                return false;
            for (char c : s)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                    return false;
            return true;
        }

        std::string trim(const std::string& s)
        {
            std::size_t b = s.find_first_not_of(" \t\r\n");
            if (b == std::string::npos)
                return {};
            std::size_t e = s.find_last_not_of(" \t\r\n");
            return s.substr(b, e - b + 1);
        }

        std::vector<std::string> words(const std::string& s)
        {
            std::vector<std::string> out;
            std::string cur;
            for (char c : s)
            {
                if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                {
                    if (!cur.empty())
                        out.push_back(cur);
                    cur.clear();
                }
                else
                    cur += c;
            }
            if (!cur.empty())
                out.push_back(cur);
            return out;
        }

        // Removes comments, keeping line breaks so that line numbers stay right.
        std::string stripComments(const std::string& text)
        {
            std::string out;
            out.reserve(text.size());
            for (std::size_t i = 0; i < text.size(); ++i)
            {
                // compare() clamps its length at the end of the text, so a lone '/' as the last
                // character is simply unequal and is copied.
                if (text.compare(i, 2, "//") == 0)
                {
                    while (i < text.size() && text[i] != '\n')
                        ++i;
                    // The skip loop stopped on the line break; it is put back here and the outer
                    // ++i steps over it.
                    if (i < text.size())
                        out += '\n';
                }
                else if (text.compare(i, 2, "/*") == 0)
                {
                    i += 2;
                    while (i < text.size() && text.compare(i, 2, "*/") != 0)
                    {
                        if (text[i] == '\n')
                            out += '\n';
                        ++i;
                    }
                    // Here i is on the '*' of the closing mark; this step and the loop's own ++i
                    // pass both characters.
                    ++i;
                }
                else
                    out += text[i];
            }
            return out;
        }
    }

    bool parseVaryingDef(const std::string& source, VaryingDef& out, int& errorLine, std::string& error)
    {
        const std::string text = stripComments(source);
        int line = 1;
        std::size_t pos = 0;
        while (pos < text.size())
        {
            std::size_t end = text.find(';', pos);
            std::string statement = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            // The statement starts on the line of its first non-blank character.
            int statementLine = line;
            for (char c : statement)
            {
                if (c == '\n')
                    ++statementLine;
                else if (c != ' ' && c != '\t' && c != '\r')
                    break;
            }
            for (char c : statement)
                if (c == '\n')
                    ++line;
            std::string body = trim(statement);
            if (body.empty())
            {
                // Blank text after the last ';' is the normal end of the file, and a stray ';' is
                // skipped.
                if (end == std::string::npos)
                    break;
                pos = end + 1;
                continue;
            }
            // Set before any check, so every failure below has its line; after success it holds
            // the line of the last declaration.
            errorLine = statementLine;
            if (end == std::string::npos)
            {
                error = "missing ';' after the declaration";
                return false;
            }
            std::size_t colon = body.find(':');
            if (colon == std::string::npos)
            {
                error = "expected 'type name : SEMANTIC' in the declaration '" + body + "'";
                return false;
            }
            std::vector<std::string> head = words(body.substr(0, colon));
            std::string tail = body.substr(colon + 1);
            std::string defaultValue;
            // Cut off before the semantic is split into words, because a default such as
            // "vec2(0.0, 0.0)" contains blanks. Later '=' or ':' characters remain part of the
            // default.
            std::size_t eq = tail.find('=');
            if (eq != std::string::npos)
            {
                defaultValue = trim(tail.substr(eq + 1));
                tail = tail.substr(0, eq);
                if (defaultValue.empty())
                {
                    error = "missing default value after '='";
                    return false;
                }
            }
            std::vector<std::string> semantic = words(tail);
            if (head.size() < 2 || semantic.size() != 1)
            {
                error = "expected 'type name : SEMANTIC' in the declaration '" + body + "'";
                return false;
            }
            Varying v;
            // Walks the words before the last two: "flat centroid vec3 v_n" checks "flat" and
            // "centroid", leaving "vec3" as type and "v_n" as name.
            for (std::size_t i = 0; i + 2 < head.size(); ++i)
            {
                static const char* known[] = {"flat", "smooth", "noperspective", "centroid"};
                bool ok = false;
                for (const char* k : known)
                    ok = ok || head[i] == k;
                if (!ok)
                {
                    error = "unknown qualifier '" + head[i] + "'";
                    return false;
                }
                v.qualifiers += (v.qualifiers.empty() ? "" : " ") + head[i];
            }
            v.type = head[head.size() - 2];
            v.name = head[head.size() - 1];
            v.semantic = semantic[0];
            v.defaultValue = defaultValue;
            v.line = statementLine;
            if (!isIdentifier(v.type) || !isIdentifier(v.name) || !isIdentifier(v.semantic))
            {
                error = "malformed declaration '" + body + "'";
                return false;
            }
            // Only names must be unique; two entries may share a semantic. Entries already in out
            // when the call starts count too.
            if (out.find(v.name))
            {
                error = "'" + v.name + "' is declared twice";
                return false;
            }
            out.entries.push_back(std::move(v));
            pos = end + 1;
        }
        return true;
    }
}
