// A frame of the prefab draft inspector's rows: one object with one record of
// each of the 35 component types, every header open (lists closed).
#include <benchmark/benchmark.h>

#include "EditorUiHarness.h"
#include "Prefabs/PrefabFields.h"

namespace
{
    void BM_AllSectionsFrame(benchmark::State& state)
    {
        NorvaEditorTest::UiHarness ui(900, 9000);
        std::vector<GX::SGameObject> objects(1);
        GX::SGameObject& o = objects[0];
#define NORVA_ONE_OF(R, member, name) o.member.resize(1);
        NORVA_PREFAB_SECTIONS(NORVA_ONE_OF)
#undef NORVA_ONE_OF
        const auto draw = [&] {
            ui.window([&] {
                GX::PrefabFields::currentObjects = &objects;
                GX::PrefabFields::componentSections(o);
                GX::PrefabFields::currentObjects = nullptr;
            });
        };
        ui.frame(draw);
        for (auto _ : state)
            ui.frame(draw);
    }
    BENCHMARK(BM_AllSectionsFrame)->Unit(benchmark::kMillisecond);
}
