/*
 * Drives the project selector's list handling against real folders and a real list file, with no
 * interface drawn. The fixture points APPDATA at a folder of its own, so the tests can write the
 * list with the serializer, let a selector load or change it, and read the file back
 * independently. Message boxes and log lines are captured and compared as text. The environment
 * variable, the message hook and the engine singleton are process-wide, so the fixture sets up the
 * first two before each test and clears them afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <platform/FileDialog.h>
#include <platform/MessageBox.h>

#include "CapturedLog.h"
#include "Core/Engine.h"
#include "Serialization/BinarySerializer.h"
#include "Shell/ProjectSelector.h"

namespace fs = std::filesystem;

namespace
{
    // A private application-data folder and a place for project folders; the
    // message boxes are recorded.
    class ProjectList : public ::testing::Test, protected testsupport::CapturedLog
    {
    protected:
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        fs::path base = fs::temp_directory_path() / ("norva-projects-" + std::to_string(getpid()));
        // Each box is stored as "title|text", so one comparison checks both parts and the number
        // of boxes.
        std::vector<std::string> messages;

        void SetUp() override
        {
            // An aborted run with the same process id may have left files here, and they would
            // look like an existing list or project.
            fs::remove_all(base);
            fs::create_directories(base / "appdata");
            setenv("APPDATA", (base / "appdata").c_str(), 1);
            captureLog();
            // The hook holds this fixture's pointer, so TearDown has to remove it before the
            // object goes. Answering Ok at once keeps a test from waiting for a user.
            platform::setMessageBoxAnswerHook([this](const platform::MessageBoxRequest& request) {
                messages.push_back(request.title + "|" + request.text);
                return platform::MessageBoxResult::Ok;
            });
        }

        void TearDown() override
        {
            platform::setMessageBoxAnswerHook(nullptr);
            // Handlers set by a test capture its locals by reference and must not outlive it.
            platform::setFileDialogHandler(nullptr);
            GX::Debug::errorListener = {};
            GX::Debug::warningListener = {};
            GX::Debug::infoListener = {};
            unsetenv("APPDATA");
            fs::remove_all(base);
        }

        std::string listFile() const { return (base / "appdata" / "NorvaEngine" / "Projects.bin").string(); }

        // A project folder with "Assets/" (or without), as "/"-ended path.
        std::string makeProject(const std::string& name, bool withAssets = true)
        {
            fs::create_directories(base / name);
            if (withAssets)
                fs::create_directories(base / name / "Assets");
            // The closing "/" matters because the tests compare paths as plain strings, and the
            // selector is expected to store them in this form.
            return (base / name).string() + "/";
        }

        static GX::SProject entry(const std::string& name, const std::string& path)
        {
            GX::SProject project;
            project.name = name;
            project.path = path;
            project.projectVersion = "1.0";
            return project;
        }

        // Writes the file without a selector, so that a test can start from entries a selector
        // would clean up. It returns void because ASSERT_TRUE can only be used in such a function.
        void writeList(const std::vector<GX::SProject>& projects)
        {
            fs::create_directories(base / "appdata" / "NorvaEngine");
            GX::SProjectInfo info;
            info.projects = projects;
            ASSERT_TRUE(GX::BinarySerializer::saveFile(listFile(), info, "Project List"));
        }

        // Goes through the serializer and not loadProjectList, which prunes and rewrites the list
        // and so could hide what is really on disk.
        std::vector<GX::SProject> readList()
        {
            GX::SProjectInfo info;
            GX::BinarySerializer::loadFile(listFile(), info, "Project List");
            return info.projects;
        }

        static std::vector<std::string> paths(const std::vector<GX::SProject>& projects)
        {
            std::vector<std::string> result;
            for (const GX::SProject& p : projects)
                result.push_back(p.path);
            return result;
        }
    };
}

TEST_F(ProjectList, FileLayoutIsHeaderThenVersionCountAndEntries)
{
    GX::ProjectSelector selector;
    selector.recentProjects.projects = {entry("Game", "/p/x/")};
    selector.saveProjectList();
    std::ifstream in(listFile(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Common header: two MD5 digests, the byte-order flag and the format version (0).
    GX::SProjectInfo probe;
    // An empty list serializes to the header, a 4-byte list version and a 4-byte count. Taking 8
    // off its size therefore gives the offset where the list's own data starts, without fixing the
    // header's length in the test.
    const std::string header = GX::BinarySerializer::toBytes(probe, "Project List");
    const std::size_t headerSize = header.size() - 8;  // minus list version and count
    ASSERT_GT(bytes.size(), headerSize);
    EXPECT_EQ(bytes.substr(0, headerSize), header.substr(0, headerSize));
    auto int32At = [&](std::size_t at) {
        std::int32_t v;
        // Copied with memcpy because the offset need not be aligned for an int32; after "Game" and
        // "/p/x/" it has moved on by an odd number of bytes.
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    std::size_t at = headerSize;
    EXPECT_EQ(int32At(at), 0);      // list version
    EXPECT_EQ(int32At(at + 4), 1);  // count
    EXPECT_EQ(int32At(at + 8), 0);  // entry version
    // Skips the three integers just checked: list version, count and entry version, 4 bytes each.
    at += 12;
    for (const std::string text : {"Game", "/p/x/", "1.0"})
    {
        // Each string is a 4-byte length followed by its characters with no terminator: "Game"
        // takes 8 bytes, "/p/x/" 9 and "1.0" 7.
        EXPECT_EQ(std::uint32_t(int32At(at)), text.size());
        EXPECT_EQ(bytes.substr(at + 4, text.size()), text);
        at += 4 + text.size();
    }
    // The list data is 12 + 8 + 9 + 7 = 36 bytes, and nothing may follow it. A field added to the
    // entry would fail here even if the earlier ones still matched.
    EXPECT_EQ(at, bytes.size());
}

TEST_F(ProjectList, MissingFileGivesAnEmptyListWithoutMessage)
{
    GX::ProjectSelector selector;
    selector.loadProjectList();
    EXPECT_TRUE(selector.recentProjects.projects.empty());
    EXPECT_TRUE(log.empty());
    // Loading alone must not create the file.
    EXPECT_FALSE(fs::exists(listFile()));
}

TEST_F(ProjectList, DoubledSlashesCollapseAndGoneFoldersArePrunedAndSaved)
{
    const std::string game = makeProject("Game");
    std::string doubled = game;
    // Turns ".../Game/" into "...//Game/". rfind picks the last match, in case the temporary
    // folder's own path contains the same word.
    doubled.insert(doubled.rfind("Game"), "/");
    // Three cases in one list: a clean path, the same folder with a doubled slash, and a folder
    // that was never made.
    writeList({entry("A", game), entry("B", doubled), entry("Gone", (base / "gone").string() + "/")});
    GX::ProjectSelector selector;
    selector.loadProjectList();
    // Once cleaned, both remaining entries have the same path and both are kept: loading prunes
    // missing folders but does not merge duplicates.
    EXPECT_EQ(paths(selector.recentProjects.projects), (std::vector<std::string>{game, game}));
    EXPECT_EQ(paths(readList()), (std::vector<std::string>{game, game}));
    EXPECT_EQ(GX::ProjectSelector::normalisePath("/p//x/"), "/p/x/");
    // A run of any length becomes one "/", and backslashes count as separators: the four slashes
    // and the two backslashes each shrink to one.
    EXPECT_EQ(GX::ProjectSelector::normalisePath("/p////x\\\\y/"), "/p/x/y/");
}

TEST_F(ProjectList, ShortFileKeepsWhatWasReadAndIsRewritten)
{
    const std::string game = makeProject("Game");
    // A list of one entry whose count says 3.
    GX::SProjectInfo empty;
    // The count is the last field of an empty list, so the size less 4 is its offset, and it sits
    // at the same offset when entries follow.
    const std::size_t countAt = GX::BinarySerializer::toBytes(empty, "Project List").size() - 4;
    GX::SProjectInfo one;
    one.projects = {entry("Game", game)};
    std::string bytes = GX::BinarySerializer::toBytes(one, "Project List");
    const std::int32_t three = 3;
    // The loader now expects three entries and runs out of data after the first.
    std::memcpy(bytes.data() + countAt, &three, 4);
    fs::create_directories(base / "appdata" / "NorvaEngine");
    { std::ofstream(listFile(), std::ios::binary | std::ios::trunc) << bytes; }

    GX::ProjectSelector selector;
    selector.loadProjectList();
    EXPECT_TRUE(logged("Couldn't load projects list: Reading from file failed", GX::Debug::Error));
    ASSERT_EQ(selector.recentProjects.projects.size(), 1u);
    EXPECT_EQ(selector.recentProjects.projects[0].name, "Game");
    // Reading back without trouble shows that the file was saved again with a count that fits its
    // single entry.
    EXPECT_EQ(paths(readList()), (std::vector<std::string>{game}));
}

TEST_F(ProjectList, CreateGivesOnePathForBothLocationFormsAndTheFolderSkeleton)
{
    GX::ProjectSelector selector;
    const std::string location = base.string();
    ASSERT_EQ(selector.createProject("Game", location), 0);
    const std::string path = location + "/Game/";
    std::vector<std::string> made;
    for (const auto& item : fs::directory_iterator(path))
        made.push_back(item.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before comparing.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"Assets", "Library", "Project", "Settings", "Temp"}));
    EXPECT_EQ(GX::Engine::getSingleton()->rootPath, path);
    EXPECT_EQ(GX::Engine::getSingleton()->scriptsPath, path + "Project/bin/Debug/");
    EXPECT_EQ(GX::Engine::getSingleton()->projectName, "Game");
    EXPECT_EQ(paths(readList()), (std::vector<std::string>{path}));

    // The same project again, with a trailing "/" and backslashes: refused, it exists.
    std::string slashed = location + "\\";
    // Being refused also shows that the backslash was treated as a separator. Taken literally, it
    // would name a different, unused folder on this platform, and the project would be created
    // there.
    EXPECT_EQ(selector.createProject("Game", slashed), -1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Error|Error creating project. Project name or path is not valid!"}));
    ASSERT_EQ(selector.createProject("Other", location + "/"), 0);
    EXPECT_EQ(GX::Engine::getSingleton()->rootPath, location + "/Other/");
}

TEST_F(ProjectList, CreateRefusesEmptyNamesExistingFoldersAndClimbingNames)
{
    GX::ProjectSelector selector;
    // A folder with nothing in it still counts as taken.
    fs::create_directories(base / "Empty");
    // The last two names leave the chosen location: ".." is its parent, and "a/../.." goes into
    // "a", back out and then up one more.
    for (const auto& [name, location] : std::vector<std::pair<std::string, std::string>>{
             {"", base.string()}, {"", ""}, {"Empty", base.string()}, {"..", base.string()}, {"a/../..", base.string()}})
    {
        // Cleared each round, so the comparison proves exactly one box per refusal.
        messages.clear();
        EXPECT_EQ(selector.createProject(name, location), -1) << name;
        EXPECT_EQ(messages, (std::vector<std::string>{"Error|Error creating project. Project name or path is not valid!"}))
            << name;
    }
    EXPECT_TRUE(selector.recentProjects.projects.empty());
    // A refused project must not cause a save either.
    EXPECT_FALSE(fs::exists(listFile()));
}

TEST_F(ProjectList, OpeningChecksTheFoldersAndMovesTheEntryToTheFront)
{
    const std::string a = makeProject("A");
    const std::string b = makeProject("B");
    const std::string noAssets = makeProject("NoAssets", false);
    GX::ProjectSelector selector;
    selector.recentProjects.projects = {entry("First", a), entry("Second", b)};

    // A failed open gives 1, while a failed create gives -1; callers have to tell the two
    // conventions apart.
    EXPECT_EQ(selector.openProject(entry("X", noAssets)), 1);
    EXPECT_EQ(selector.openProject(entry("Y", (base / "missing").string() + "/")), 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Error|Error opening project. Assets folder not found!",
                                                  "Error|Error opening project. Project does not exist!"}));

    // The list's own element: reopened by reference, moved to the front with its name.
    EXPECT_EQ(selector.openProject(selector.recentProjects.projects[1]), 0);
    EXPECT_EQ(paths(selector.recentProjects.projects), (std::vector<std::string>{b, a}));
    // The argument was an element of the list being reordered. Had it been read after its slot was
    // overwritten or moved, the name or path of the other entry could turn up here.
    EXPECT_EQ(selector.recentProjects.projects[0].name, "Second");
    EXPECT_EQ(GX::Engine::getSingleton()->scriptsPath, b + "Project/bin/Debug/");
    // makeProject made only "Assets", so these four folders must have come from opening the
    // project.
    for (const char* folder : {"Temp", "Settings", "Project", "Library"})
        EXPECT_TRUE(fs::is_directory(fs::path(b) / folder)) << folder;
    EXPECT_EQ(paths(readList()), (std::vector<std::string>{b, a}));
}

TEST_F(ProjectList, OpenFolderDialogOpensOnlyProjectsAndKeepsStoredNames)
{
    const std::string a = makeProject("A");
    const std::string noAssets = makeProject("NoAssets", false);
    GX::ProjectSelector selector;
    selector.recentProjects.projects = {entry("Stored name", a)};
    // No handler under tests: cancelled.
    EXPECT_EQ(selector.onOpenProject(), -1);

    // The handler captures this variable by reference, so assigning to it later changes the folder
    // the next dialog returns.
    std::string chosen = noAssets;
    platform::setFileDialogHandler([&](const platform::FileDialogRequest& request) {
        EXPECT_EQ(request.kind, platform::FileDialogKind::Folder);
        platform::FileDialogResult result;
        result.chosen = true;
        // The dialog gives the path without its closing "/", yet the list is expected to hold it
        // with one, so the selector has to add it before looking for a matching entry.
        result.path = chosen.substr(0, chosen.size() - 1);  // without the trailing "/"
        return result;
    });
    // Through the dialog, a folder that cannot be opened gives -1, the same as a cancelled dialog,
    // and not the 1 that openProject returns.
    EXPECT_EQ(selector.onOpenProject(), -1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Error|Error opening project. Assets folder not found!"}));
    EXPECT_EQ(selector.recentProjects.projects.size(), 1u);

    const std::string b = makeProject("B");
    chosen = b;
    EXPECT_EQ(selector.onOpenProject(), 0);
    EXPECT_EQ(paths(selector.recentProjects.projects), (std::vector<std::string>{b, a}));
    // A folder not yet listed takes its name from the last part of its path.
    EXPECT_EQ(selector.recentProjects.projects[0].name, "B");
    chosen = a;
    EXPECT_EQ(selector.onOpenProject(), 0);
    EXPECT_EQ(paths(selector.recentProjects.projects), (std::vector<std::string>{a, b}));
    // The folder is called "A", so this name can only have come from the existing entry.
    EXPECT_EQ(selector.recentProjects.projects[0].name, "Stored name");
}

TEST_F(ProjectList, FailedSaveKeepsTheOldFileAndIsLogged)
{
    const std::string a = makeProject("A");
    writeList({entry("A", a)});
    // The old file holds one entry and the save below tries to write two, so an unchanged size
    // means the old content was not replaced.
    const auto before = fs::file_size(listFile());
    // A folder where the temporary file would go cannot be written.
    fs::permissions(base / "appdata" / "NorvaEngine", fs::perms::owner_read | fs::perms::owner_exec);
    GX::ProjectSelector selector;
    selector.recentProjects.projects = {entry("A", a), entry("B", a)};
    selector.saveProjectList();
    // Write permission has to come back before the checks, or TearDown could not delete the
    // folder's contents.
    fs::permissions(base / "appdata" / "NorvaEngine", fs::perms::owner_all);
    // Root is not held back by permission bits, so under root the save can succeed and these
    // checks would not apply.
    if (geteuid() != 0)
    {
        EXPECT_TRUE(loggedContaining("Couldn't save projects list: "));
        EXPECT_EQ(fs::file_size(listFile()), before);
    }
}

// A file where the application-data folder goes: the save fails with its
// logged message, and the selector goes on.
TEST_F(ProjectList, UnmakeableApplicationDataFolderFailsTheSaveWithItsMessage)
{
    const fs::path config = base / "blocked";
    fs::create_directories(config);
    // The list's folder cannot be created while a regular file has its name.
    std::ofstream(config / "NorvaEngine") << "not a folder";
    setenv("APPDATA", config.c_str(), 1);
    const std::string project = makeProject("Game");
    GX::ProjectSelector selector;
    selector.recentProjects.projects = {entry("Game", project)};
    // The filesystem error must end up in the log and not reach the caller, as the selector keeps
    // running after a failed save.
    EXPECT_NO_THROW(selector.saveProjectList());
    EXPECT_TRUE(loggedContaining("Couldn't save projects list: "));
    EXPECT_TRUE(fs::is_regular_file(config / "NorvaEngine")) << "the file in the way is left as it was";
    EXPECT_EQ(selector.recentProjects.projects.size(), 1u) << "the list in memory is kept";
}

// A missing application-data folder is made with the list's own folder.
TEST_F(ProjectList, SavingMakesAMissingApplicationDataFolder)
{
    // Two levels are missing, so making only the last folder would not be enough.
    const fs::path fresh = base / "fresh" / "config";
    setenv("APPDATA", fresh.c_str(), 1);
    const std::string project = makeProject("Game");
    GX::ProjectSelector selector;
    selector.recentProjects.projects = {entry("Game", project)};
    selector.saveProjectList();
    // A second selector starts with an empty list, so what it shows must have come from the file.
    GX::ProjectSelector reader;
    reader.loadProjectList();
    ASSERT_EQ(reader.recentProjects.projects.size(), 1u);
    EXPECT_EQ(reader.recentProjects.projects[0].path, project);
}

// The unattended open lists a missing project first (the others kept) and opens it; a listed one moves to the front.
TEST_F(ProjectList, UnattendedOpenListsTheProjectFirstAndOpensIt)
{
    const std::string other = makeProject("Other");
    const std::string sample = makeProject("Sample");
    writeList({entry("Other", other)});
    GX::ProjectSelector selector;
    selector.loadProjectList();
    // The path is given without its closing "/", but the entry must still equal sample, which has
    // one.
    EXPECT_EQ(selector.openListedProject(base.string() + "/Sample"), 0);
    ASSERT_EQ(selector.recentProjects.projects.size(), 2u);
    EXPECT_EQ(selector.recentProjects.projects[0].path, sample);
    EXPECT_EQ(selector.recentProjects.projects[0].name, "Sample");
    EXPECT_EQ(selector.recentProjects.projects[1].path, other);
    EXPECT_EQ(GX::Engine::getSingleton()->rootPath, sample);
    EXPECT_EQ(selector.openListedProject(other), 0);
    EXPECT_EQ(selector.recentProjects.projects[0].path, other);
    // Opening a listed project moves its entry, so the count stays at 2 and does not grow to 3.
    EXPECT_EQ(selector.recentProjects.projects.size(), 2u);
    EXPECT_EQ(selector.openListedProject(base.string() + "/Missing/"), 1) << "a folder that is gone is refused";
    EXPECT_FALSE(messages.empty());
    // The folder check has to come before the entry is added, or the missing project would stay in
    // the list.
    EXPECT_EQ(selector.recentProjects.projects.size(), 2u) << "and not listed";
}
