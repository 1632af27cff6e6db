/*
 * Drives BakeProgress through short scripted bakes and checks its report file, its cancellation,
 * the text of its window and its stall warning. Each test calls begin, nearly always headless with
 * a scratch folder for the report, and then reports stages, steps and counters as a bake would.
 * The view and the cancel request may follow a call with a delay, so the tests poll for them with
 * waitForView instead of reading once. A cancel request reaches the bake as a BakeCancelled thrown
 * from a later progress call, until beginPublishing turns that off.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Lightmapping/BakeProgress.h"

namespace fs = std::filesystem;
using GX::BakeCancelled;
using GX::BakeProgress;
using GX::BakeProgressDisplay;
using GX::BakeProgressOptions;

namespace
{
    // The name keeps the tests apart and the process id keeps parallel runs apart. Leftovers under
    // the same path are deleted first, so a test starts with an empty folder; removing it
    // afterwards is up to the caller.
    fs::path scratch(const std::string& name)
    {
        const fs::path p = fs::temp_directory_path() / ("norva-bake-progress-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(p);
        fs::create_directories(p);
        return p;
    }

    // Without Headless, begin would try to open a window and throw where there is no display.
    BakeProgressOptions headlessIn(const fs::path& root)
    {
        BakeProgressOptions o;
        o.display = BakeProgressDisplay::Headless;
        o.reportRoot = root;
        return o;
    }

    // Opened as binary so that the CR LF pairs arrive unchanged. A file that cannot be opened
    // gives an empty string.
    std::string readAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Waits (at most 3 s) until the view satisfies `ready`.
    bool waitForView(const BakeProgress& p, const std::function<bool(const GX::BakeProgressView&)>& ready)
    {
        // The steady clock keeps the limit right even if the system time is changed meanwhile.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end)
        {
            // Fetches a new view in each round. `ready` may ignore it and ask the BakeProgress
            // itself, as the cancel tests do.
            if (ready(p.getView()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
}

TEST(BakeProgress, ScriptedBakeWritesTheReportRecordsInByteOrderWithCrLf)
{
    const fs::path root = scratch("report");
    std::string path;
    {
        // The inner block destroys p before the report is read, so the path has to be copied out
        // first.
        BakeProgress p = BakeProgress::begin(nullptr, headlessIn(root));
        path = p.getReportPath();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The stages come in reverse alphabetical order, so the sorted phase_seconds lines checked
        // below cannot be a result of the call order.
        p.stage("Encoding lightmap", "Map 1/1 [64]", 64, "rows");
        p.stage("Building shadow acceleration", "", 0, "");
        p.stage("Allocating lightmaps", "", 0, "");
        p.noteAllocation(4096);
        p.advance();
        p.finish("Completed");
        // Only the first finish counts: the text "twice" must not appear and there must be a
        // single result record.
        p.finish("Failed: twice");
    }
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(), std::regex("bake-[0-9]{17}\\.log")));
    EXPECT_EQ(fs::path(path).parent_path(), root / "BakeReports");
    const std::string text = readAll(path);
    // Every line ends in CR LF.
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
    EXPECT_NE(text.find("stage\tEncoding lightmap\tMap 1/1 [64]\r\n"), std::string::npos);
    // 4096 x 4096 is 16777216 texels, and at 32 bytes each that makes the expected 536870912.
    EXPECT_NE(text.find("allocated\t4096x4096\tbuffers_bytes=536870912\r\n"), std::string::npos);
    EXPECT_NE(text.find("checkpoint\t"), std::string::npos);
    EXPECT_NE(text.find("result\tCompleted\r\n"), std::string::npos);
    EXPECT_EQ(text.find("twice"), std::string::npos);
    EXPECT_TRUE(std::regex_search(text, std::regex("elapsed_seconds\t[0-9]+\\.[0-9]{6}\r\n")));
    const std::size_t allocating = text.find("phase_seconds\tAllocating lightmaps\t");
    const std::size_t building = text.find("phase_seconds\tBuilding shadow acceleration\t");
    const std::size_t encoding = text.find("phase_seconds\tEncoding lightmap\t");
    const std::size_t preparing = text.find("phase_seconds\tPreparing\t");
    // npos is the largest value, so a missing Building or Encoding line breaks the chain of
    // comparisons below. A missing Preparing line would pass them and is caught by the regex
    // search after them.
    ASSERT_NE(allocating, std::string::npos);
    EXPECT_LT(allocating, building);
    EXPECT_LT(building, encoding);
    EXPECT_LT(encoding, preparing);
    // The 20 ms before the first stage count under "Preparing".
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("phase_seconds\tPreparing\t([0-9.]+)\r\n")));
    // One millisecond less than the sleep, as a margin for clock and rounding differences.
    EXPECT_GE(std::stod(m[1].str()), 0.019);
    EXPECT_NE(text.find("shaded_texels\t0\r\nray_queries\t0\r\n"), std::string::npos);
    EXPECT_NE(text.find("process_peak_working_set_bytes\t"), std::string::npos);
    // finish wrote its records once.
    EXPECT_EQ(text.find("result\t"), text.rfind("result\t"));
    fs::remove_all(root);
}

TEST(BakeProgress, AnUnwritableReportFolderLeavesNoReportAndTheBakeRuns)
{
    const fs::path root = scratch("noreport");
    // A file where the folder would go.
    std::ofstream(root / "file") << "x";
    // The report root is a regular file, so no folder can be made in it. begin must go on without
    // a report, and the calls below must not throw, since an exception would fail the test.
    BakeProgress p = BakeProgress::begin(nullptr, headlessIn(root / "file"));
    EXPECT_EQ(p.getReportPath(), "");
    p.stage("Lighting", "Map 1/1: Crate [64]", 3, "triangles");
    p.advance();
    p.writeLine("anything");
    p.finish("Completed");
    // Work is counted without a report too: one advance, so one step done of the three.
    EXPECT_EQ(p.getWork().done, 1u);
    fs::remove_all(root);
}

TEST(BakeProgress, ACancelRequestStopsAtTheNextCheckOfEveryKind)
{
    const fs::path root = scratch("cancel");
    // Each entry is called before and after the cancel request. countShadedTexel is not in the
    // list because it does not check on every call; it has its own block below.
    const std::vector<std::pair<std::string, std::function<void(BakeProgress&)>>> checks = {
        {"stage", [](BakeProgress& p) { p.stage("Lighting", "", 1, "triangles"); }},
        {"advance", [](BakeProgress& p) { p.advance(); }},
        {"poll", [](BakeProgress& p) { p.poll(false); }},
        {"noteAllocation", [](BakeProgress& p) { p.noteAllocation(64); }},
        {"countRayQuery", [](BakeProgress& p) { p.countRayQuery(); }},
    };
    for (const auto& [name, call] : checks)
    {
        BakeProgress p = BakeProgress::begin(nullptr, headlessIn(root));
        // Shows that the call passes while nothing is requested, so the later throw can only come
        // from the cancel.
        call(p);
        p.pressCancel();
        // The request may not be visible right after pressCancel, so calling at once could miss
        // it.
        ASSERT_TRUE(waitForView(p, [&](const GX::BakeProgressView&) { return p.isCancelRequested(); })) << name;
        EXPECT_THROW(call(p), BakeCancelled) << name;
        // EXPECT_THROW does not hand out the exception, so the call is repeated to read its
        // message.
        try
        {
            call(p);
        }
        catch (const BakeCancelled& e)
        {
            EXPECT_STREQ(e.what(), "Lighting bake cancelled");
        }
    }
    {
        BakeProgress p = BakeProgress::begin(nullptr, headlessIn(root));
        // Closing the window counts as a cancel request, just like the button.
        p.pressClose();
        ASSERT_TRUE(waitForView(p, [&](const GX::BakeProgressView&) { return p.isCancelRequested(); }));
        // Texels check only at every 64th.
        for (int i = 1; i < 64; ++i)
            ASSERT_NO_THROW(p.countShadedTexel()) << i;
        EXPECT_THROW(p.countShadedTexel(), BakeCancelled);
        // The texel is counted before the check throws: 63 calls pass, the 64th throws, and the
        // count is 64.
        EXPECT_EQ(p.getWork().shadedTexels, 64u);
        // Publishing switches cancellation off.
        p.beginPublishing();
        EXPECT_NO_THROW(p.stage("Publishing lightmaps", "", 0, ""));
        EXPECT_NO_THROW(p.poll(true));
        EXPECT_NO_THROW(p.advance());
    }
    fs::remove_all(root);
}

TEST(BakeProgress, TheWindowTextFollowsTheWorkAndTheCancelButton)
{
    const fs::path root = scratch("view");
    BakeProgress p = BakeProgress::begin(nullptr, headlessIn(root));
    EXPECT_EQ(p.getView().text, "Preparing...");
    p.stage("Building shadow acceleration", "", 0, "");
    // A total of 0 means the amount of work is unknown, so the bar runs as a marquee instead of
    // showing a position.
    ASSERT_TRUE(waitForView(p, [](const GX::BakeProgressView& v) { return v.marqueeSteps >= 2; }));
    GX::BakeProgressView v = p.getView();
    EXPECT_TRUE(v.marquee);
    // The empty detail keeps its own line, followed by the usual blank one, hence three line ends
    // after the stage name.
    EXPECT_NE(v.text.find("Building shadow acceleration\r\n\r\n\r\nWork total unknown for this operation\r\n"),
              std::string::npos)
        << v.text;
    const int steps = v.marqueeSteps;
    // Nothing but getView is called on p while waiting, so the marquee has to move on without the
    // bake's help.
    ASSERT_TRUE(waitForView(p, [&](const GX::BakeProgressView& w) { return w.marqueeSteps > steps; }));

    p.stage("Filtering", "Map 1/2 [64]", 4, "rows");
    // Seven steps of four: the text shows the real count, while the bar's position stops at its
    // maximum of 1000.
    for (int i = 0; i < 7; ++i)
        p.advance();
    p.poll(true);
    // rfind from position 0 tests how the text begins; until the next refresh the view may still
    // show the previous stage.
    ASSERT_TRUE(waitForView(p, [](const GX::BakeProgressView& w) { return w.text.rfind("Filtering", 0) == 0; }));
    v = p.getView();
    EXPECT_FALSE(v.marquee);
    EXPECT_EQ(v.position, 1000);
    EXPECT_NE(v.text.find("Filtering\r\nMap 1/2 [64]\r\n\r\n7 / 4 rows (current operation)\r\n"), std::string::npos);
    EXPECT_NE(v.text.find("Shaded texels: 0    Ray queries: 0\r\nLightmaps: 0    Map buffers: 0 MiB"),
              std::string::npos);
    EXPECT_NE(v.text.find("\r\nProcess private memory: "), std::string::npos);
    EXPECT_TRUE(std::regex_search(v.text, std::regex("\r\nElapsed: [0-9]+\\.[0-9] s    Last work checkpoint: "
                                                     "[0-9]+\\.[0-9] s ago")));
    EXPECT_TRUE(v.cancelEnabled);

    p.stage("Lighting", "Map 1/2: Crate [64]", 4, "triangles");
    p.advance();
    p.poll(true);
    ASSERT_TRUE(waitForView(p, [](const GX::BakeProgressView& w) { return w.text.rfind("Lighting", 0) == 0; }));
    // The new stage counts from 0 again: 1 of 4 is 250 of 1000, with nothing left of the seven
    // steps before.
    EXPECT_EQ(p.getView().position, 250);

    // Waits for two more refreshes, because the first may have been under way before the button
    // was pressed.
    const std::uint64_t before = p.getView().refreshes;
    p.pressCancel();
    ASSERT_TRUE(waitForView(p, [&](const GX::BakeProgressView& w) { return w.refreshes > before + 1; }));
    v = p.getView();
    EXPECT_NE(v.text.find("\r\nCancellation requested; waiting for a safe checkpoint..."), std::string::npos);
    EXPECT_FALSE(v.cancelEnabled);

    // Publishing starts with the cancel request still pending: its line must give way to the
    // publishing one, and the button stays disabled.
    p.beginPublishing();
    const std::uint64_t published = p.getView().refreshes;
    ASSERT_TRUE(waitForView(p, [&](const GX::BakeProgressView& w) { return w.refreshes > published + 1; }));
    v = p.getView();
    EXPECT_EQ(v.text.find("Cancellation requested"), std::string::npos);
    EXPECT_NE(v.text.find("\r\nPublishing results; cancellation is disabled."), std::string::npos);
    EXPECT_FALSE(v.cancelEnabled);
    fs::remove_all(root);
}

TEST(BakeProgress, SixSecondsWithoutWorkShowTheStallLine)
{
    const fs::path root = scratch("stall");
    BakeProgress p = BakeProgress::begin(nullptr, headlessIn(root));
    p.stage("Building shadow acceleration", "", 0, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A stage that has just begun must not be reported as stalled after 0.3 s.
    EXPECT_EQ(p.getView().text.find("stalled"), std::string::npos);
    // Polls keep the window fed but report no work.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    while (std::chrono::steady_clock::now() < end)
    {
        // If a poll counted as work, the stall time would start again every 20 ms and the line
        // would never show.
        p.poll(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(waitForView(p, [](const GX::BakeProgressView& v) {
        return v.text.find("\r\nNo new work checkpoint: operation may be busy or stalled.") != std::string::npos;
    }));
    fs::remove_all(root);
}

TEST(BakeProgress, WithoutADisplayTheWindowCannotBeMade)
{
    const fs::path root = scratch("nowindow");
    const char* display = std::getenv("DISPLAY");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = display ? display : "";
    setenv("DISPLAY", ":65001", 1);
    try
    {
        // The display option keeps its default here, unlike in headlessIn, so begin tries to make
        // the window.
        BakeProgressOptions o;
        o.reportRoot = root;
        BakeProgress p = BakeProgress::begin(nullptr, o);
        ADD_FAILURE() << "begin did not throw";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Cannot create lighting progress window");
    }
    // The environment belongs to the whole process, so later tests would see the changed DISPLAY.
    // A variable that was not set is removed again, since an empty one is not the same.
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
    fs::remove_all(root);
}
