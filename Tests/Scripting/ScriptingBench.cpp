// One frame's "Update" sent to N scripts through the engine's walk, beside a
// direct mono_runtime_invoke of the same empty method on the same objects.

#include <benchmark/benchmark.h>

#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>

#include "ScriptingTestSupport.h"

using namespace ScriptingTest;

namespace
{
    // N root objects, each with one EmptyUpdate script; rebuilt when N changes.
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
                twins.push_back(script(makeObject("o", {"EmptyUpdate"}))->getManagedObject());
        }
        return twins;
    }

    void EngineUpdateWalk(benchmark::State& state)
    {
        scene(std::size_t(state.range(0)));
        for (auto _ : state)
            GX::APIManager::callFunction("Update", nullptr, "");
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }

    void DirectRuntimeInvoke(benchmark::State& state)
    {
        std::vector<MonoObject*>& twins = scene(std::size_t(state.range(0)));
        MonoClass* managedClass = mono_object_get_class(twins.front());
        MonoMethodDesc* descriptor = mono_method_desc_new("EmptyUpdate:Update()", false);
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
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
}

BENCHMARK(EngineUpdateWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectRuntimeInvoke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
