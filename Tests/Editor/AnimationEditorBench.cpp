// A frame of the Animation Editor panel on the clip extracted from Debian's
// Boxing_Toes.bvh (over 3 000 frames, 21 nodes), one node selected.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "Assets/AnimationClip.h"
#include "Core/Engine.h"
#include "EditorUiHarness.h"
#include "Import/ModelAnimations.h"
#include "ScratchProject.h"
#include "Windows/AnimationEditorWindow.h"

namespace
{
    // Everything up to the loop, including import and load, is setup and stays out of the measured
    // time.
    void BM_AnimationEditorFrame(benchmark::State& state)
    {
        const std::string source = "/usr/share/assimp/models/BVH/Boxing_Toes.bvh";
        if (!std::filesystem::exists(source))
        {
            state.SkipWithError("assimp-testmodels is not installed");
            return;
        }
        // The process id keeps two runs at the same time from sharing a folder.
        const auto root = std::filesystem::temp_directory_path() / ("norva_anim_bench_" + std::to_string(getpid()));
        TestSupport::ScratchProject project(root, (root / "Builtin").string() + "/");
        std::filesystem::copy_file(source, root / "Assets" / "Boxing_Toes.bvh");
        GX::importAnimations(project.assetsFolder, "Boxing_Toes.bvh");
        // The importer puts the clip into a folder named after the model.
        GX::AnimationClip* clip = GX::AnimationClip::load(project.assetsFolder, "Boxing_Toes/Motion.animation");
        if (!clip || clip->nodes.empty())
        {
            state.SkipWithError("the clip was not extracted");
            return;
        }
        NorvaEditorTest::UiHarness ui(1280, 720);
        GX::AnimationEditorWindow panel;
        panel.openClip(clip);
        panel.selectedNode = clip->nodes[1];
        panel.currentFrame = 40;
        const auto draw = [&] {
            ui.window([&] {
                // Set again in every frame, right before the update that reads it.
                panel.focused = true;
                panel.update();
            });
        };
        // One frame is drawn before the timing starts, so work done only on the first draw is not
        // measured.
        ui.frame(draw);
        for (auto _ : state)
            ui.frame(draw);
        // Reported beside the time, because the cost of a frame depends on the size of the clip.
        state.counters["frames"] = double(clip->duration);
        state.counters["nodes"] = double(clip->nodes.size());
        // The panel lets go of the clip first; after unloadAll its pointer would no longer be
        // valid.
        panel.dropClip();
        GX::AnimationClip::unloadAll();
    }
    BENCHMARK(BM_AnimationEditorFrame)->Unit(benchmark::kMillisecond);
}
