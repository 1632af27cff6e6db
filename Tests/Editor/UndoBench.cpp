// Clearing the undo history: 10 000 and 100 000 records (as a scene load
// does after a long day of editing), half of them in the redo branch with a
// discard action, and dropping a redo branch of that size with addUndo.
// Each run checks that every discard action ran once.
#include <benchmark/benchmark.h>

#include <string>

#include "Widgets/Undo.h"

namespace
{
    // Fills the history with `count` records, each with a value keyed by its own address, and steps back over half.
    void fill(int count, int& discarded)
    {
        for (int i = 0; i < count; ++i)
        {
            // Appended directly: addUndo walks the list for invalid records on every call.
            auto* record = new GX::UndoData();
            record->name = "Move object";
            GX::Undo::records.push_back(record);
            record->vec3Data.resize(2);
            record->vec3Data[0][record] = glm::vec3(float(i), 0.0f, 0.0f);
            record->discardAction = [&discarded](GX::UndoData*) { ++discarded; };
        }
        GX::Undo::position = count / 2 - 1;
    }

    void clearHistory(benchmark::State& state)
    {
        const int count = int(state.range(0));
        for (auto _ : state)
        {
            state.PauseTiming();
            int discarded = 0;
            fill(count, discarded);
            state.ResumeTiming();
            GX::Undo::clearUndo();
            if (discarded != count - count / 2 || !GX::Undo::records.empty())
                state.SkipWithError("the discard actions of the redo branch did not each run once");
        }
        state.SetItemsProcessed(state.iterations() * count);
    }

    void dropRedoBranch(benchmark::State& state)
    {
        const int count = int(state.range(0));
        for (auto _ : state)
        {
            state.PauseTiming();
            int discarded = 0;
            fill(count, discarded);
            state.ResumeTiming();
            GX::Undo::addUndo("Rename object");
            state.PauseTiming();
            const bool ok = discarded == count - count / 2 && int(GX::Undo::records.size()) == count / 2 + 1;
            GX::Undo::clearUndo();
            state.ResumeTiming();
            if (!ok)
                state.SkipWithError("the redo branch was not dropped with its discard actions");
        }
        state.SetItemsProcessed(state.iterations() * count);
    }
}

BENCHMARK(clearHistory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(dropRedoBranch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
