// The C# solution and project files in a scratch project: the first call's
// GUID in every place, a second call keeping the solution byte for byte,
// blanks in the project name, the empty assembly and source lines, two
// assemblies of one name, the Debug-rebuild rule, hostile names escaped,
// names XML cannot hold left out, and Debian's xmllint over the result.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include <platform/Process.h>

#include "Build/SolutionWorker.h"
#include "CapturedLog.h"
#include "ScratchProject.h"

namespace
{
    namespace fs = std::filesystem;

    // Binary mode keeps CR LF as it stands in the file, which the line-end checks depend on. A
    // file that cannot be opened gives an empty string and no exception, so a missing output shows
    // up as a failed comparison.
    std::string readAll(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Splits at CR LF and drops the separators. Text after the last separator is an entry of its
    // own, even when empty: "a\r\nb" gives two entries, "a\r\n" gives "a" and "". A lone "\n" does
    // not split and stays inside its entry.
    std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (true)
        {
            const std::size_t end = text.find("\r\n", start);
            out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                return out;
            start = end + 2;
        }
    }

    // The search moves on by one character after a hit, so overlapping matches count too.
    std::size_t count(const std::string& text, const std::string& part)
    {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    // gtest builds a new fixture object for each test, so the folder, the project and the captured
    // log start afresh. The log capture is part of this object, which is why TearDown drops the
    // listeners before the object goes.
    class SolutionTest : public ::testing::Test, public testsupport::CapturedLog
    {
    protected:
        void SetUp() override { captureLog(); }
        void TearDown() override { GX::Debug::clearListeners(); }
        // Members are initialised in the order they are declared, and project and folder both read
        // root, so root has to stay first. The process id keeps two test runs at the same time out
        // of each other's folder.
        fs::path root = fs::temp_directory_path() / ("norva_solution_" + std::to_string(getpid()));
        TestSupport::ScratchProject project{root, (root / "Builtin").string() + "/"};
        std::string folder = root.string() + "/";
    };
}

TEST_F(SolutionTest, TheFirstCallWritesOneGuidEverywhereAndASecondKeepsTheSolution)
{
    GX::SolutionWorker worker;
    EXPECT_TRUE(worker.CreateSolution(folder, "My Game", {"Assets\\Player.cs", "Assets\\AI\\Enemy.cs"}))
        << "a new project file asks for the Debug compile";
    const std::string sln = readAll(root / "My Game.sln");
    const std::string csproj = readAll(root / "My Game.csproj");
    // The closing quote and the CR LF in the pattern pin the match to a GUID that ends its line;
    // one followed by more text on its line is passed over. The match refers to characters inside
    // sln, so sln has to outlive guid unchanged.
    const std::smatch guid = [&] {
        std::smatch m;
        std::regex_search(sln, m, std::regex(R"(\{([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})\}\"\r\n)"));
        return m;
    }();
    // A match holds two entries, the whole text and the GUID without its braces; a failed search
    // holds none. The assertion stops the test before guid[1] is read as a GUID.
    ASSERT_EQ(guid.size(), 2u) << sln;
    EXPECT_EQ(count(sln, guid[1].str()), 5u) << "the project line and the four configuration lines";
    EXPECT_NE(csproj.find("<ProjectGuid>{" + guid[1].str() + "}</ProjectGuid>"), std::string::npos);
    EXPECT_EQ(lines(sln).size(), 24u);
    EXPECT_EQ(sln.substr(sln.size() - 9), "EndGlobal") << "no line end after the last line";
    // Each CR LF contains one LF, so the two counts are equal exactly when no LF stands alone.
    EXPECT_EQ(count(sln, "\n"), count(sln, "\r\n")) << "every line ends in CR LF";
    const auto project = lines(csproj);
    ASSERT_EQ(project.size(), 53u) << "51 template lines, one more per source";
    EXPECT_EQ(project[9], "\t\t<RootNamespace>My Game</RootNamespace>");
    EXPECT_EQ(project[10], "\t\t<AssemblyName>My Game</AssemblyName>");
    EXPECT_EQ(project[37], "") << "no assemblies: line 38 empty";
    EXPECT_EQ(project[48], "\t\t<Compile Include=\"Assets\\Player.cs\" />");
    EXPECT_EQ(project[49], "\t\t<Compile Include=\"Assets\\AI\\Enemy.cs\" />");
    EXPECT_EQ(project[50].substr(0, 13), "\t</ItemGroup>");

    // Again: the solution untouched, the project file rewritten with the same GUID.
    fs::last_write_time(root / "My Game.sln", fs::file_time_type::clock::now() - std::chrono::hours(1));
    // The time is read back from the file and not kept from the call above, because a file system
    // may round what it stores. Setting it an hour back makes a rewrite visible even where time
    // stamps are coarse.
    const auto stamp = fs::last_write_time(root / "My Game.sln");
    worker.CreateSolution(folder, "My Game", {});
    EXPECT_EQ(readAll(root / "My Game.sln"), sln);
    EXPECT_EQ(fs::last_write_time(root / "My Game.sln"), stamp);
    const auto again = lines(readAll(root / "My Game.csproj"));
    EXPECT_EQ(again[6], "\t\t<ProjectGuid>{" + guid[1].str() + "}</ProjectGuid>");
    EXPECT_EQ(again[48], "\t</ItemGroup>") << "no sources: the closing tag after its one tab";
}

// Both files hold just "x" and still get a reference, so the name comes from the file name and not
// from the assembly's contents. The second one ends in ".DLL", which shows that the case of the
// extension does not matter.
TEST_F(SolutionTest, AssembliesBelowTheAssetsFolderAndTheDebugRebuildRule)
{
    fs::create_directories(root / "Assets" / "Plugins" / "A");
    fs::create_directories(root / "Assets" / "Plugins" / "B");
    std::ofstream(root / "Assets" / "Plugins" / "A" / "Tools.dll") << "x";
    std::ofstream(root / "Assets" / "Plugins" / "B" / "Tools.DLL") << "x";
    GX::SolutionWorker worker;
    worker.CreateSolution(folder, "Game", {});
    const std::string csproj = readAll(root / "Game.csproj");
    EXPECT_EQ(count(csproj, "\t\t<Reference Include = \"Tools\">\r\n"), 2u) << "two blocks of one name";
    EXPECT_NE(csproj.find("Plugins/A/Tools.dll</HintPath>"), std::string::npos);

    // A project file that does not reference the engine: compile only while the Debug assembly is missing.
    std::ofstream(root / "Game.csproj") << "<Project />";
    EXPECT_TRUE(worker.CreateSolution(folder, "Game", {}));
    // The call before has replaced the stub with a full project file, so the stub is written
    // again; otherwise the next call would see a file that references the engine.
    std::ofstream(root / "Game.csproj") << "<Project />";
    fs::create_directories(root / "Project" / "bin" / "Debug");
    // The presence of this file is what turns the answer for the stub from true to false.
    std::ofstream(root / "Project" / "bin" / "Debug" / "MainAssembly.dll") << "x";
    EXPECT_FALSE(worker.CreateSolution(folder, "Game", {}));
    // The Debug assembly is still there, yet the answer is true again, because the project file
    // found this time is the one the previous call wrote.
    EXPECT_TRUE(worker.CreateSolution(folder, "Game", {})) << "the rewritten file references the engine";
}

TEST_F(SolutionTest, HostileNamesAreEscapedAndTheProjectFileIsWellFormed)
{
    // The name contains a slash, so this makes two nested folders: one ends after the quote and
    // the space, the other starts with "><Exec".
    fs::create_directories(root / "Assets" / "x\" /><Exec Command=\"touch pwned\"");
    // $(Shell) is how an MSBuild file reads a property. Left as it is, the name would change with
    // the environment of the build.
    const std::string hostile = "Game$(Shell)";
    GX::SolutionWorker worker;
    worker.CreateSolution(folder, hostile, {"Assets\\x\" /><Exec Command=\"touch pwned\"\\A;B.cs"});
    const std::string csproj = readAll(root / (hostile + ".csproj"));
    EXPECT_EQ(csproj.find("<Exec"), std::string::npos);
    EXPECT_EQ(csproj.find("$(Shell)"), std::string::npos);
    // MSBuild escapes a character as a percent sign and its hexadecimal code: "$" is 24, and the
    // ";" checked next is 3B. Unescaped, that semicolon would split one Include into two items,
    // "A" and "B.cs".
    EXPECT_NE(csproj.find("<RootNamespace>Game%24(Shell)</RootNamespace>"), std::string::npos);
    EXPECT_NE(csproj.find("A%3BB.cs"), std::string::npos);
    // The checks above need no tool and have run by now; the skip affects the well-formedness
    // check alone.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed";
    // The single quotes matter: the file name contains $(Shell), which the shell would otherwise
    // run as a command.
    const std::string check = "xmllint --noout '" + (root / (hostile + ".csproj")).string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0) << "well-formed XML";
}

namespace
{
    // What xmllint reads from the file at the XPath expression; nothing when the file is no well-formed XML.
    std::optional<std::string> xpath(const fs::path& file, const std::string& expression)
    {
        platform::ProcessOptions options;
        options.outputFile = (file.parent_path() / "xpath.out").string();
        const platform::ProcessResult result =
            platform::runProcess("/usr/bin/xmllint", {"--noout", "--xpath", expression, file.string()}, options);
        // The output is read before its file is removed, and the file is removed before the exit
        // code is looked at, so a refused document leaves nothing behind in the project folder.
        std::string out = readAll(options.outputFile);
        fs::remove(options.outputFile);
        if (result.exitCode != 0)
            return std::nullopt;
        // xmllint ends its output with a line break. Without the trim, a count would come back as
        // "1\n" and not equal "1".
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
}

TEST_F(SolutionTest, NamesXmlCannotHoldAreLeftOutWithAWarningAndTheProjectStaysWellFormed)
{
    if (!fs::exists("/usr/bin/xmllint"))
        GTEST_SKIP() << "xmllint is not installed";
    const struct
    {
        std::string name;
        // Whether XML 1.0 can hold the name. Among the cases, 01 and 1B are forbidden control
        // characters, FF and a lone 80 are not UTF-8, C0 AF is an overlong form, ED A0 80 encodes
        // a surrogate and EF BF BE is U+FFFE. Tab, line feed, 7F and the two-byte letter are
        // allowed.
        bool kept;
    } cases[] = {
        {"ctl\x01.cs", false},          {"bad\xff.cs", false},         {"lone\x80.cs", false},
        {"overlong\xc0\xaf.cs", false}, {"half\xed\xa0\x80.cs", false}, {"nonchar\xef\xbf\xbe.cs", false},
        {"esc\x1b.cs", false},          {"Zo\xc3\xab.cs", true},        {"tab\tname.cs", true},
        {"line\nbreak.cs", true},       {"del\x7f.cs", true},           {"Plain.cs", true},
    };
    fs::create_directories(root / "Assets" / "Scripts");
    for (const auto& c : cases)
        std::ofstream(root / "Assets" / "Scripts" / c.name) << "class X {}";
    fs::create_directories(root / "Assets" / "Plugins");
    std::ofstream(root / "Assets" / "Plugins" / "Tool\x02.dll") << "x";
    std::ofstream(root / "Assets" / "Plugins" / "Good.dll") << "x";

    GX::SolutionWorker worker;
    worker.CreateSolution(folder, "Game", GX::SolutionWorker::scriptEntries(project.assetsFolder));
    const fs::path csproj = root / "Game.csproj";
    // xmllint writes each attribute back as it read it (a tab or line break as a character reference).
    const std::optional<std::string> includes = xpath(csproj, "//*[local-name()='Compile']/@Include");
    ASSERT_TRUE(includes) << "xmllint refuses the project:\n" << readAll(csproj);
    std::size_t kept = 0, leftOut = 0;
    for (const auto& c : cases)
    {
        std::string written = "Assets\\Scripts\\" + c.name;
        // Builds the form xmllint prints: "tab\tname.cs" is expected as "tab&#9;name.cs".
        written = std::regex_replace(std::regex_replace(written, std::regex("\t"), "&#9;"), std::regex("\n"), "&#10;");
        // Compares found with kept, so a kept name that is missing and a refused name that got in
        // both fail. The quote after the name stops a longer name from matching.
        EXPECT_EQ(includes->find(" Include=\"" + written + "\"") != std::string::npos, c.kept) << c.name;
        kept += c.kept ? 1 : 0;
        leftOut += c.kept ? 0 : 1;
    }
    EXPECT_EQ(xpath(csproj, "count(//*[local-name()='Compile'])"), std::optional<std::string>(std::to_string(kept)));
    const std::string warning = "Left out of the C# project, a script whose name XML cannot hold: Assets\\Scripts\\";
    // The warning spells the byte out as the four characters \x01, so the log line itself stays
    // printable.
    EXPECT_TRUE(logged(warning + "ctl\\x01.cs", GX::Debug::Warning));
    EXPECT_TRUE(logged(warning + "bad\\xff.cs", GX::Debug::Warning));
    EXPECT_TRUE(loggedContaining("Left out of the C# project, an assembly whose name XML cannot hold: "));
    std::size_t warnings = 0;
    for (const testsupport::LogLine& line : log)
        warnings += line.type == GX::Debug::Warning ? 1 : 0;
    // Seven scripts are refused and one assembly, so eight warnings are expected. The loop counts
    // warnings of any text, so an unrelated one would fail here as well.
    EXPECT_EQ(warnings, leftOut + 1) << "one per name left out, the assembly's too";
    EXPECT_EQ(xpath(csproj, "count(//*[local-name()='HintPath'][contains(., 'Good.dll')])"),
              std::optional<std::string>("1"));
    EXPECT_EQ(readAll(csproj).find("Plugins/Tool"), std::string::npos);

    // A project whose own name XML cannot hold still writes a well-formed file.
    worker.CreateSolution(folder, "My\x01Game", {});
    // The forbidden byte becomes an underscore inside the XML, while the file on disk keeps the
    // name it was given.
    EXPECT_TRUE(xpath(root / "My\x01Game.csproj", "string(//*[local-name()='AssemblyName'])") ==
                std::optional<std::string>("My_Game"));
}

TEST_F(SolutionTest, DebiansXbuildBuildsTheGeneratedProjectWithItsScriptsAndAssemblies)
{
    if (!fs::exists("/usr/bin/xbuild") || !fs::exists("/usr/bin/mcs"))
        GTEST_SKIP() << "xbuild (mono-xbuild) or mcs is not installed";
    fs::create_directories(root / "Assets" / "Scripts");
    fs::create_directories(root / "Assets" / "Plugins");
    std::ofstream(root / "Assets" / "Plugins" / "Tool.cs") << "public static class Tool { public static int Three() { return 3; } }\n";
    platform::ProcessOptions quiet;
    quiet.outputFile = (root / "mcs.log").string();
    // Compiled first, because the worker has to find a real assembly that the build can link
    // against.
    ASSERT_EQ(platform::runProcess("/usr/bin/mcs", {"-target:library", "-out:" + (root / "Assets" / "Plugins" / "Tools.dll").string(),
                                                    (root / "Assets" / "Plugins" / "Tool.cs").string()},
                                   quiet)
                  .exitCode,
              0)
        << readAll(quiet.outputFile);
    // With its source gone, the class Tool can come from Tools.dll alone, so Player.cs compiles
    // only if the generated project references that assembly.
    fs::remove(root / "Assets" / "Plugins" / "Tool.cs");
    std::ofstream(root / "Assets" / "Scripts" / "Player.cs") << "public class Player { public int Score() { return Tool.Three(); } }\n";

    GX::SolutionWorker worker;
    worker.CreateSolution(folder, "My Game", {"Assets\\Scripts\\Player.cs"});
    platform::ProcessOptions build;
    // The project is named by a relative path below, so the build has to start in the project's
    // root.
    build.workingDir = root.string();
    build.outputFile = (root / "xbuild.log").string();
    const platform::ProcessResult result =
        platform::runProcess("/usr/bin/xbuild", {"/nologo", "/verbosity:minimal", "My Game.csproj"}, build);
    EXPECT_EQ(result.exitCode, 0) << readAll(build.outputFile);
    bool built = false;
    // Searches the whole tree, so the test does not depend on the output folder the project file
    // chooses.
    for (const auto& item : fs::recursive_directory_iterator(root))
        built = built || item.path().filename() == "My Game.dll";
    EXPECT_TRUE(built) << readAll(build.outputFile);
}
