// transform.position read and written from C# beside internal calls of the
// same shape that do nothing, and beside GX::Transform called from C++. The
// handler's own cost is Position - Native; the goal is at most 1.5 x Nothing.

#include <benchmark/benchmark.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "ScriptingTestSupport.h"

using namespace ScriptingTest;

namespace
{
    // Passed to the managed loops as their count and used as the bound in Native, so items per
    // second mean the same in the three benchmarks.
    constexpr int loopCount = 10000;

    // Empty bodies: what Nothing measures is the loop and the crossing from managed to native
    // code.
    void nothingGet(MonoObject*, float*) {}
    void nothingSet(MonoObject*, float*) {}

    struct Fixture
    {
        GX::GameObject* object = nullptr;
        MonoMethod* position = nullptr;
        MonoMethod* nothing = nullptr;
    };

    // Built on the first successful call and then reused. The object is assigned last, so a
    // non-null object means setup reached its end; after a failure it stays null and the next call
    // tries again.
    Fixture& fixture()
    {
        static Fixture f;
        if (f.object)
            return f;
        if (!openFixtureLibrary())
            return f;
        // Registered before any method of the assembly runs, because Mono looks internal calls up
        // by their full name when managed code first needs them.
        mono_add_internal_call("TransformBench::NothingGet", reinterpret_cast<const void*>(&nothingGet));
        mono_add_internal_call("TransformBench::NothingSet", reinterpret_cast<const void*>(&nothingSet));
        MonoAssembly* assembly =
            mono_domain_assembly_open(GX::APIManager::domain, (fixtures() + "/Bench/TransformBench.dll").c_str());
        MonoClass* bench = assembly ? mono_class_from_name(mono_assembly_get_image(assembly), "", "TransformBench")
                                    : nullptr;
        if (!bench)
            return f;
        // The 2 is the parameter count and must match the arguments array in runLoop. A lookup
        // that finds nothing gives null, which is why runLoop tests the method as well as the
        // object.
        f.position = mono_class_get_method_from_name(bench, "Position", 2);
        f.nothing = mono_class_get_method_from_name(bench, "Nothing", 2);
        f.object = GX::Engine::getSingleton()->createGameObject();
        return f;
    }

    void runLoop(benchmark::State& state, MonoMethod* method)
    {
        Fixture& f = fixture();
        if (!f.object || !method)
        {
            state.SkipWithError("benchmark assembly not loaded");
            return;
        }
        int count = loopCount;
        // mono_runtime_invoke wants a reference argument as the object pointer itself and a value
        // type as a pointer to its value, hence the plain managed transform beside &count.
        void* arguments[] = {f.object->getTransform()->getManagedObject(), &count};
        for (auto _ : state)
        {
            MonoObject* exception = nullptr;
            // One invoke covers 10000 passes, so the cost of the invoke itself nearly vanishes
            // from the time per item. The null target means a static method.
            mono_runtime_invoke(method, nullptr, arguments, &exception);
            benchmark::DoNotOptimize(exception);
        }
        state.SetItemsProcessed(state.iterations() * loopCount);
    }

    void Position(benchmark::State& state) { runLoop(state, fixture().position); }
    void Nothing(benchmark::State& state) { runLoop(state, fixture().nothing); }

    // The same get and set on GX::Transform from C++.
    void Native(benchmark::State& state)
    {
        Fixture& f = fixture();
        GX::Transform* transform = f.object ? f.object->getTransform() : nullptr;
        if (!transform)
        {
            state.SkipWithError("no transform");
            return;
        }
        for (auto _ : state)
        {
            for (int i = 0; i < loopCount; ++i)
            {
                glm::vec3 p = transform->getPosition();
                p.x += 1.0f;
                transform->setPosition(p, true);
                // Makes the compiler treat memory as read and changed here, so it can't merge the
                // passes or drop their writes.
                benchmark::ClobberMemory();
            }
        }
        state.SetItemsProcessed(state.iterations() * loopCount);
    }
}

BENCHMARK(Position)->Unit(benchmark::kMicrosecond);
BENCHMARK(Nothing)->Unit(benchmark::kMicrosecond);
BENCHMARK(Native)->Unit(benchmark::kMicrosecond);
