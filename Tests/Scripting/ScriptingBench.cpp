// One frame's "Update" sent to N scripts through the engine's walk, beside a
// direct mono_runtime_invoke of the same method (it only counts its calls) on
// the same objects. A run in which not every script's Update ran is an error.

#include <benchmark/benchmark.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ScriptingTestSupport.h"

using namespace ScriptingTest;

namespace
{
    // N root objects, each with one CountedUpdate script; rebuilt when N changes.
    std::vector<MonoObject*>& scene(std::size_t count)
    {
        static std::vector<MonoObject*> twins;
        static bool opened = false;
        if (!opened)
        {
            opened = openFixtureLibrary();
            GX::Scene::loadedScene = "Bench.scene";
        }
        if (twins.size() != count)
        {
            GX::Engine::getSingleton()->clear();
            twins.clear();
            for (std::size_t i = 0; i < count; ++i)
                twins.push_back(script(makeObject("o", {"CountedUpdate"}))->getManagedObject());
        }
        return twins;
    }

    // CountedUpdate.calls; no field without the library.
    struct UpdateCalls
    {
        explicit UpdateCalls(const std::vector<MonoObject*>& twins)
        {
            MonoClass* managedClass = twins.empty() ? nullptr : mono_object_get_class(twins.front());
            field = managedClass ? mono_class_get_field_from_name(managedClass, "calls") : nullptr;
            table = field ? mono_class_vtable(mono_domain_get(), managedClass) : nullptr;
            int zero = 0;
            if (table)
                mono_field_static_set_value(table, field, &zero);
        }

        // Whether every script's Update ran once an iteration; reports the run as an error otherwise.
        bool all(benchmark::State& state) const
        {
            int calls = -1;
            if (table)
                mono_field_static_get_value(table, field, &calls);
            const std::int64_t expected = state.iterations() * state.range(0);
            if (calls == expected)
                return true;
            state.SkipWithError(("Update calls " + std::to_string(calls) + " of " + std::to_string(expected)).c_str());
            return false;
        }

        MonoClassField* field = nullptr;
        MonoVTable* table = nullptr;
    };

    void EngineUpdateWalk(benchmark::State& state)
    {
        const UpdateCalls calls(scene(std::size_t(state.range(0))));
        for (auto _ : state)
            GX::APIManager::callFunction("Update", nullptr, "");
        if (!calls.all(state))
            return;
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }

    void DirectRuntimeInvoke(benchmark::State& state)
    {
        std::vector<MonoObject*>& twins = scene(std::size_t(state.range(0)));
        const UpdateCalls calls(twins);
        if (!calls.table)
        {
            state.SkipWithError("the scripts did not start");
            return;
        }
        MonoClass* managedClass = mono_object_get_class(twins.front());
        MonoMethodDesc* descriptor = mono_method_desc_new("CountedUpdate:Update()", false);
        MonoMethod* method = mono_method_desc_search_in_class(descriptor, managedClass);
        mono_method_desc_free(descriptor);
        for (auto _ : state)
        {
            for (MonoObject* twin : twins)
            {
                MonoObject* exception = nullptr;
                mono_runtime_invoke(method, twin, nullptr, &exception);
                benchmark::DoNotOptimize(exception);
            }
        }
        if (!calls.all(state))
            return;
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
}

BENCHMARK(EngineUpdateWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectRuntimeInvoke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
