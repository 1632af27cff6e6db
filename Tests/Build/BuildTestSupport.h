/*
 * Checks the build's results by means that do not depend on the build system: files are handled as
 * raw bytes, and archives are parsed here or given to the unzip program. zipEntries parses what
 * readFile returns, and the name lookups are built on it. The unzip helpers send the program's
 * output to a file beside the archive, read it and remove it again. ConsoleCapture takes over the
 * static log callbacks, so it must be alive before the build starts, and only one can listen at a
 * time.
 */
#pragma once

// Helpers of the build tests: files written into scratch folders, the
// entries of a zip file read from its central directory, `unzip -t`, and the
// build's console lines captured.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <platform/Process.h>

#include "Build/BuildSystemWin64.h"
#include "Scripting/APIManager.h"

namespace BuildTest
{
    namespace fs = std::filesystem;

    inline void writeFile(const fs::path& path, const std::string& bytes)
    {
        // Missing folders are made first, because opening an ofstream does not create them.
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    inline std::string readFile(const fs::path& path)
    {
        // A file that cannot be opened gives an empty string, so a comparison of two missing files
        // succeeds.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A folder of the test's own below the temporary folder, empty.
    inline fs::path scratchFolder(const std::string& name)
    {
        // Null outside a running test, so this may be called only from a case or its SetUp.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        fs::path folder = fs::path(::testing::TempDir()) / ("norva-build-" + std::string(info->name()) + "-" + name);
        // Clears what an earlier, aborted run may have left.
        fs::remove_all(folder);
        fs::create_directories(folder);
        return folder;
    }

    struct ZipEntry
    {
        std::string name;
        std::uint16_t flags = 0;
        std::uint16_t method = 0;
        // The length before compression.
        std::uint32_t size = 0;
        // Bit 11 of the zip flags marks a name stored as UTF-8.
        bool utf8() const { return (flags & 0x0800) != 0; }
    };

    // The central directory's entries in order; empty for a missing or broken file.
    inline std::vector<ZipEntry> zipEntries(const fs::path& path)
    {
        const std::string bytes = readFile(path);
        std::vector<ZipEntry> entries;
        // Zip numbers are little-endian: the bytes 50 4B give 0x4B50. The cast to an unsigned byte
        // keeps values from 0x80 up from being sign-extended.
        auto u16 = [&](std::size_t at) {
            return std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
        };
        auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16; };
        // The end record comes last in the file, hence the search from the back. The length 4 is
        // given explicitly for the binary signature.
        const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
        // The end record has at least 22 bytes; a shorter rest is not read.
        if (end == std::string::npos || end + 22 > bytes.size())
            return entries;
        // The record holds the directory's offset at 16 and the number of entries at 10.
        std::size_t at = u32(end + 16);
        for (int i = 0, count = u16(end + 10); i < count && at + 46 <= bytes.size(); ++i)
        {
            // Without the signature of a directory header the walk stops and keeps what it has
            // read so far.
            if (u32(at) != 0x02014b50)
                break;
            ZipEntry entry;
            entry.flags = u16(at + 8);
            entry.method = u16(at + 10);
            entry.size = u32(at + 24);
            const std::size_t nameLength = u16(at + 28), extra = u16(at + 30), comment = u16(at + 32);
            entry.name = bytes.substr(at + 46, nameLength);
            entries.push_back(entry);
            // The fixed part has 46 bytes, so "Data/LICENSE" without extra field or comment moves
            // on by 46 + 12 = 58.
            at += 46 + nameLength + extra + comment;
        }
        return entries;
    }

    inline std::vector<std::string> entryNames(const fs::path& path)
    {
        std::vector<std::string> names;
        for (const ZipEntry& entry : zipEntries(path))
            names.push_back(entry.name);
        return names;
    }

    inline bool hasEntry(const fs::path& path, const std::string& name)
    {
        for (const ZipEntry& entry : zipEntries(path))
            if (entry.name == name)
                return true;
        return false;
    }

    // `unzip -t` of the archive: true when it reports no errors.
    inline bool unzipTest(const fs::path& path, std::string* output = nullptr)
    {
        platform::ProcessOptions options;
        options.outputFile = path.string() + ".unzip.txt";
        const platform::ProcessResult result = platform::runProcess("/usr/bin/unzip", {"-t", path.string()}, options);
        if (output)
            *output = readFile(options.outputFile);
        fs::remove(options.outputFile);
        // A program that could not be started counts as a failure too.
        return result.started && result.exitCode == 0;
    }

    // The extracted bytes of one entry (`unzip -p`).
    inline std::string unzipEntry(const fs::path& path, const std::string& name)
    {
        platform::ProcessOptions options;
        options.outputFile = path.string() + ".entry";
        options.pipeStandardError = false;
        // unzip reads the name as a pattern, so characters such as "*" or "[" would not be taken
        // literally. The result is not examined: an entry that does not exist gives an empty
        // string.
        platform::runProcess("/usr/bin/unzip", {"-p", path.string(), name}, options);
        std::string bytes = readFile(options.outputFile);
        fs::remove(options.outputFile);
        return bytes;
    }

    // The build's console lines while it lives.
    struct ConsoleCapture
    {
        struct Line
        {
            std::string text;
            // The cases use 0 for plain messages, 1 for warnings and 2 for errors.
            int type = 0;
        };
        ConsoleCapture()
        {
            // The callback holds this object's address, which is why the capture cannot be copied.
            GX::BuildSystemWin64::consoleLog = [this](const std::string& text, int type) {
                lines.push_back({text, type});
            };
            // The compiler's messages, as the console shows them (type 3).
            GX::APIManager::onCompileMessage = [this](std::string text) { lines.push_back({text, 3}); };
        }
        ~ConsoleCapture()
        {
            // Set to null and not to an earlier callback, so a nested capture would silence the
            // outer one when it ends.
            GX::BuildSystemWin64::consoleLog = nullptr;
            GX::APIManager::onCompileMessage = nullptr;
        }
        ConsoleCapture(const ConsoleCapture&) = delete;
        ConsoleCapture& operator=(const ConsoleCapture&) = delete;

        int count(int type) const
        {
            int n = 0;
            for (const Line& line : lines)
                n += line.type == type;
            return n;
        }
        // Matches any part of a line, but only among lines of the given type.
        bool has(const std::string& text, int type) const
        {
            for (const Line& line : lines)
                if (line.type == type && line.text.find(text) != std::string::npos)
                    return true;
            return false;
        }
        // Meant for failure messages; an error appears as "2: " and its text.
        std::string all() const
        {
            std::string text;
            for (const Line& line : lines)
                text += std::to_string(line.type) + ": " + line.text + "\n";
            return text;
        }
        std::vector<Line> lines;
    };
}
