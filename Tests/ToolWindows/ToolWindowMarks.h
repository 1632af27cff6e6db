#pragma once

// The items the tool windows mark for the interface report, read back after
// a harness frame: the same names a test of the real Editor finds.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "EditorUiHarness.h"
#include "Widgets/UiReport.h"
#include "XSession.h"

namespace toolwintest
{
    class Marks
    {
    public:
        Marks()
            : file((std::filesystem::temp_directory_path() / ("norva_toolwin_marks_" + std::to_string(getpid()))).string())
        {
            GX::UiReport::setFile(file);
        }
        ~Marks()
        {
            GX::UiReport::setFile("");
            std::filesystem::remove(file);
        }

        // One frame, then its report (marks of earlier gesture frames dropped first).
        testsupport::UiSnapshot frame(NorvaEditorTest::UiHarness& ui, const NorvaEditorTest::Draw& draw)
        {
            GX::UiReport::endFrame(0, 0);
            ui.frame(draw);
            GX::UiReport::endFrame(0, 0);
            testsupport::UiSnapshot snapshot;
            testsupport::UiSnapshot::read(file, snapshot);
            return snapshot;
        }

    private:
        std::string file;
    };
}
