// Four 2048x2048 depth-stencil targets destroyed and created again in one frame,
// as a scene load does with shadow maps: with the layer's texture pool (storage
// taken back and cleared) against without it (fresh storage each time).
// Counters: createMs, main-thread CPU of the creations; processMs, CPU of all
// threads for creations plus one frame that clears and draws into them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

#include <gfx/gfx.h>

namespace
{
    constexpr int kTargets = 4;
    constexpr std::uint16_t kSize = 2048;

    double cpuMs(clockid_t clock)
    {
        timespec ts{};
        clock_gettime(clock, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
    }

    double median(std::vector<double> v)
    {
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

    void recreateTargets(benchmark::State& state)
    {
        const bool pool = state.range(0) != 0;
        gfx::Init init;
        init.type = gfx::RendererType::OpenGL;
        init.resolution.width = 64;
        init.resolution.height = 64;
        if (!pool)
            init.texturePool.maxBytes = 0;
        if (!gfx::init(init))
        {
            state.SkipWithError("no OpenGL 4.5 context");
            return;
        }
        std::vector<gfx::FrameBufferHandle> targets;
        std::vector<double> creates, totals;
        for (auto _ : state)
        {
            const double process = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
            const double thread = cpuMs(CLOCK_THREAD_CPUTIME_ID);
            for (gfx::FrameBufferHandle fb : targets) gfx::destroy(fb);
            targets.clear();
            for (int i = 0; i < kTargets; ++i)
            {
                gfx::TextureHandle t = gfx::createTexture2D(kSize, kSize, false, 1, gfx::TextureFormat::D24S8,
                                                            GFX_TEXTURE_RT | GFX_SAMPLER_UVW_CLAMP);
                targets.push_back(gfx::createFrameBuffer(1, &t, true));
            }
            const double created = cpuMs(CLOCK_THREAD_CPUTIME_ID) - thread;
            for (int i = 0; i < kTargets; ++i)
            {
                const gfx::ViewId v = gfx::ViewId(1 + i);
                gfx::setViewFrameBuffer(v, targets[std::size_t(i)]);
                gfx::setViewRect(v, 0, 0, kSize, kSize);
                gfx::setViewClear(v, GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL, 0, 1.0f, 0);
                gfx::touch(v);
            }
            gfx::frame();
            gfx::finish();
            creates.push_back(created);
            totals.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - process);
            state.SetIterationTime(created * 1e-3);
        }
        for (gfx::FrameBufferHandle fb : targets) gfx::destroy(fb);
        gfx::frame();
        gfx::shutdown();
        state.counters["createMs"] = median(creates);
        state.counters["processMs"] = median(totals);
    }
}

BENCHMARK(recreateTargets)->ArgName("pool")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
