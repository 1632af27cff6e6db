/*
 * Measures FastLZ compression and decompression against a plain memcpy of the same data. Each
 * benchmark prepares its input and buffers before the timed loop, so only the codec or copy call
 * is measured. Throughput is counted in uncompressed bytes for all three, which makes their rates
 * directly comparable.
 */
#include "fastlz/FastLZ.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    // Tile-layer-like bytes: long runs of a few values with noise.
    std::vector<std::uint8_t> layerBytes(size_t n)
    {
        // The fixed seed gives the same bytes on every run, so results can be compared between
        // builds.
        std::mt19937 random(7);
        std::vector<std::uint8_t> b(n);
        std::uint8_t value = 0;
        for (size_t i = 0; i < n; ++i)
        {
            // A new value is drawn about once in 40 bytes and may equal the old one.
            if (random() % 40 == 0)
                value = std::uint8_t(random() % 8);
            b[i] = value;
        }
        return b;
    }

    void compressBench(benchmark::State& state)
    {
        auto in = layerBytes(size_t(state.range(0)));
        std::vector<std::uint8_t> out(size_t(fastlz::compressBound(int(in.size()))));
        // Of the registered sizes, 9216 uses level 1 and 1 << 20 level 2.
        auto level = state.range(0) <= 65535 ? fastlz::Level::One : fastlz::Level::Two;
        for (auto _ : state)
            benchmark::DoNotOptimize(fastlz::compress(level, in.data(), int(in.size()), out.data(), int(out.size())));
        state.SetBytesProcessed(state.iterations() * state.range(0));
    }

    void decompressBench(benchmark::State& state)
    {
        auto in = layerBytes(size_t(state.range(0)));
        std::vector<std::uint8_t> stream(size_t(fastlz::compressBound(int(in.size()))));
        auto level = state.range(0) <= 65535 ? fastlz::Level::One : fastlz::Level::Two;
        // Cut to the real stream length, since the decoder would read leftover bytes as further
        // instructions.
        stream.resize(size_t(fastlz::compress(level, in.data(), int(in.size()), stream.data(), int(stream.size()))));
        std::vector<std::uint8_t> out(in.size());
        for (auto _ : state)
            benchmark::DoNotOptimize(fastlz::decompress(stream.data(), int(stream.size()), out.data(), int(out.size())));
        state.SetBytesProcessed(state.iterations() * state.range(0));
    }

    // The floor: copying the same bytes.
    void memcpyBench(benchmark::State& state)
    {
        auto in = layerBytes(size_t(state.range(0)));
        std::vector<std::uint8_t> out(in.size());
        for (auto _ : state)
        {
            std::memcpy(out.data(), in.data(), in.size());
            // Makes the compiler treat the copied bytes as observed, so it can't drop the memcpy.
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * state.range(0));
    }
}

BENCHMARK(compressBench)->Arg(9216)->Arg(1 << 20);
BENCHMARK(decompressBench)->Arg(9216)->Arg(1 << 20);
BENCHMARK(memcpyBench)->Arg(9216)->Arg(1 << 20);
BENCHMARK_MAIN();
