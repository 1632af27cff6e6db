#include "bc7/BC7.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "Tables.h"

namespace bc7
{
    namespace
    {
        using namespace detail;

        constexpr float kInfinity = std::numeric_limits<float>::infinity();

        // Lookup tables built by init().
        struct Lookup
        {
            // Quantized value (p-bit excluded) of `bits` bits nearest to an
            // 8-bit value; [1] without p-bit, [2]/[3] with p-bit 0/1.
            std::uint8_t nearest[9][3][256];
            // Mode 5 colour endpoints whose interpolation at index 1 gives
            // the 8-bit value: a solid block then decodes exactly.
            std::uint8_t solid[256][2];
        };

        Lookup g_lookup;
        std::once_flag g_initOnce;

        int dequantize(int q, int bits, int pbit)
        {
            return pbit < 0 ? expand(q, bits) : expand((q << 1) | pbit, bits + 1);
        }

        void buildLookup()
        {
            for (int bits = 4; bits <= 8; ++bits)
            {
                for (int state = 0; state < 3; ++state)
                {
                    const int pbit = state - 1;
                    if (bits == 8 && pbit >= 0)
                        continue;
                    for (int v = 0; v < 256; ++v)
                    {
                        int best = 0;
                        int bestError = 1 << 30;
                        for (int q = 0; q < (1 << bits); ++q)
                        {
                            const int error = std::abs(dequantize(q, bits, pbit) - v);
                            if (error < bestError)
                            {
                                bestError = error;
                                best = q;
                            }
                        }
                        g_lookup.nearest[bits][state][v] = static_cast<std::uint8_t>(best);
                    }
                }
            }
            int solidError[256];
            std::fill(std::begin(solidError), std::end(solidError), 1 << 30);
            for (int q0 = 0; q0 < 128; ++q0)
            {
                for (int q1 = 0; q1 < 128; ++q1)
                {
                    const int v = interpolate(expand(q0, 7), expand(q1, 7), kWeights2[1]);
                    const int spread = std::abs(q0 - q1);
                    if (spread < solidError[v])
                    {
                        solidError[v] = spread;
                        g_lookup.solid[v][0] = static_cast<std::uint8_t>(q0);
                        g_lookup.solid[v][1] = static_cast<std::uint8_t>(q1);
                    }
                }
            }
        }

        int quantize(float value, int bits, int pbit)
        {
            const int v = std::clamp(static_cast<int>(std::lround(value)), 0, 255);
            return g_lookup.nearest[bits][pbit + 1][v];
        }

        // Error of a difference d is |T d|^2.
        struct Metric
        {
            float t[4][4];
        };

        Metric makeMetric(const Params& params)
        {
            Metric m{};
            float w[4];
            for (int c = 0; c < 4; ++c)
                w[c] = std::sqrt(static_cast<float>(params.weights[c]));
            if (!params.perceptual)
            {
                for (int c = 0; c < 4; ++c)
                    m.t[c][c] = w[c];
                return m;
            }
            const float kr = 0.2126f, kg = 0.7152f, kb = 0.0722f;
            const float rows[3][3] = {
                {kr, kg, kb},
                {-kr * 0.5f, -kg * 0.5f, (1.0f - kb) * 0.5f},
                {(1.0f - kr) * 0.5f, -kg * 0.5f, -kb * 0.5f},
            };
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m.t[r][c] = rows[r][c] * w[r];
            m.t[3][3] = w[3];
            return m;
        }

        // Metric for pixels whose channel `swap` was exchanged with alpha.
        Metric rotateMetric(const Metric& m, int swap)
        {
            Metric r = m;
            for (int row = 0; row < 4; ++row)
                std::swap(r.t[row][swap], r.t[row][3]);
            return r;
        }

        struct Pixels
        {
            float v[16][4];
        };

        // Search effort of one quality level.
        struct Level
        {
            int partitions2; // two-subset partitions encoded after ranking
            int partitions3; // three-subset partitions encoded after ranking
            int refineIterations;
            int perturbRounds;
            bool rotations;  // modes 4 and 5 with their channel rotations
            bool extraModes; // modes 0, 2, 3, 4 and 7
        };

        constexpr Level kLevels[kMaxQuality + 1] = {
            {1, 0, 1, 0, false, false},
            {4, 0, 2, 0, false, false},
            {12, 4, 3, 1, true, true},
            {64, 16, 4, 2, true, true},
        };

        // What one subset is fitted with: channels [c0, c1) of the pixels.
        struct FitSpec
        {
            int c0 = 0;
            int c1 = 4;
            int colorBits = 7;
            int alphaBits = 7; // bits of channel 3
            PBits pbits = PBits::None;
            int indexBits = 4;
            int forceMax = -1; // channel whose endpoints must decode to 255
        };

        struct Fit
        {
            int q[2][4] = {};
            int p[2] = {0, 0};
            std::uint8_t idx[16] = {};
            float error = kInfinity;
        };

        struct Subset
        {
            int count = 0;
            std::uint8_t pixel[16] = {};
        };

        class SubsetFitter
        {
        public:
            SubsetFitter(const Pixels& px, const Subset& subset, const FitSpec& spec, const Metric& metric)
                : m_px(px), m_subset(subset), m_spec(spec), m_metric(metric)
            {
                for (int i = 0; i < subset.count; ++i)
                    transform(px.v[subset.pixel[i]], m_target[i]);
            }

            Fit run(const Level& level, bool leastSquares)
            {
                Fit best;
                if (m_subset.count == 0)
                {
                    best.error = 0.0f;
                    return best;
                }
                float e0[4], e1[4];
                principalEndpoints(e0, e1);
                best = quantizeAndEvaluate(e0, e1);
                for (int it = 0; leastSquares && it < level.refineIterations && best.error > 0.0f; ++it)
                {
                    if (!leastSquaresEndpoints(best, e0, e1))
                        break;
                    const Fit candidate = quantizeAndEvaluate(e0, e1);
                    if (!(candidate.error < best.error))
                        break;
                    best = candidate;
                }
                for (int round = 0; round < level.perturbRounds && best.error > 0.0f; ++round)
                {
                    if (!perturb(best))
                        break;
                }
                return best;
            }

        private:
            int bitsOf(int channel) const { return channel == 3 ? m_spec.alphaBits : m_spec.colorBits; }

            void transform(const float* x, float* y) const
            {
                for (int r = 0; r < 4; ++r)
                {
                    float s = 0.0f;
                    for (int c = m_spec.c0; c < m_spec.c1; ++c)
                        s += m_metric.t[r][c] * x[c];
                    y[r] = s;
                }
            }

            void principalEndpoints(float* e0, float* e1) const
            {
                const int n = m_subset.count;
                float mean[4] = {};
                for (int i = 0; i < n; ++i)
                    for (int c = m_spec.c0; c < m_spec.c1; ++c)
                        mean[c] += m_px.v[m_subset.pixel[i]][c];
                for (int c = m_spec.c0; c < m_spec.c1; ++c)
                    mean[c] /= static_cast<float>(n);

                float cov[4][4] = {};
                for (int i = 0; i < n; ++i)
                {
                    const float* x = m_px.v[m_subset.pixel[i]];
                    for (int a = m_spec.c0; a < m_spec.c1; ++a)
                        for (int b = m_spec.c0; b < m_spec.c1; ++b)
                            cov[a][b] += (x[a] - mean[a]) * (x[b] - mean[b]);
                }

                // Power iteration from the channel of largest variance.
                float axis[4] = {};
                int start = m_spec.c0;
                for (int c = m_spec.c0; c < m_spec.c1; ++c)
                    if (cov[c][c] > cov[start][start])
                        start = c;
                for (int c = m_spec.c0; c < m_spec.c1; ++c)
                    axis[c] = cov[start][c];
                float length = 0.0f;
                for (int it = 0; it < 8; ++it)
                {
                    float next[4] = {};
                    for (int a = m_spec.c0; a < m_spec.c1; ++a)
                        for (int b = m_spec.c0; b < m_spec.c1; ++b)
                            next[a] += cov[a][b] * axis[b];
                    length = 0.0f;
                    for (int c = m_spec.c0; c < m_spec.c1; ++c)
                        length += next[c] * next[c];
                    length = std::sqrt(length);
                    if (length < 1e-12f)
                        break;
                    for (int c = m_spec.c0; c < m_spec.c1; ++c)
                        axis[c] = next[c] / length;
                }

                float tMin = 0.0f, tMax = 0.0f;
                if (length >= 1e-12f)
                {
                    tMin = kInfinity;
                    tMax = -kInfinity;
                    for (int i = 0; i < n; ++i)
                    {
                        const float* x = m_px.v[m_subset.pixel[i]];
                        float t = 0.0f;
                        for (int c = m_spec.c0; c < m_spec.c1; ++c)
                            t += (x[c] - mean[c]) * axis[c];
                        tMin = std::min(tMin, t);
                        tMax = std::max(tMax, t);
                    }
                }
                for (int c = 0; c < 4; ++c)
                {
                    e0[c] = std::clamp(mean[c] + tMin * axis[c], 0.0f, 255.0f);
                    e1[c] = std::clamp(mean[c] + tMax * axis[c], 0.0f, 255.0f);
                }
            }

            // Endpoints that minimise the squared error for the indices of `fit`.
            bool leastSquaresEndpoints(const Fit& fit, float* e0, float* e1) const
            {
                const std::uint8_t* weights = weightsFor(m_spec.indexBits);
                float aa = 0.0f, ab = 0.0f, bb = 0.0f;
                float xa[4] = {}, xb[4] = {};
                for (int i = 0; i < m_subset.count; ++i)
                {
                    const int pixel = m_subset.pixel[i];
                    const float w = static_cast<float>(weights[fit.idx[pixel]]) / 64.0f;
                    const float v = 1.0f - w;
                    aa += v * v;
                    ab += v * w;
                    bb += w * w;
                    for (int c = m_spec.c0; c < m_spec.c1; ++c)
                    {
                        xa[c] += v * m_px.v[pixel][c];
                        xb[c] += w * m_px.v[pixel][c];
                    }
                }
                const float det = aa * bb - ab * ab;
                if (std::fabs(det) < 1e-6f)
                    return false;
                for (int c = m_spec.c0; c < m_spec.c1; ++c)
                {
                    e0[c] = std::clamp((bb * xa[c] - ab * xb[c]) / det, 0.0f, 255.0f);
                    e1[c] = std::clamp((aa * xb[c] - ab * xa[c]) / det, 0.0f, 255.0f);
                }
                return true;
            }

            Fit quantizeAndEvaluate(const float* e0, const float* e1) const
            {
                static constexpr int kNone[1][2] = {{-1, -1}};
                static constexpr int kShared[2][2] = {{0, 0}, {1, 1}};
                static constexpr int kUnique[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
                const int(*combos)[2] = kNone;
                int comboCount = 1;
                if (m_spec.pbits == PBits::Shared)
                {
                    combos = kShared;
                    comboCount = 2;
                }
                else if (m_spec.pbits == PBits::Unique)
                {
                    combos = kUnique;
                    comboCount = 4;
                }

                Fit best;
                for (int k = 0; k < comboCount; ++k)
                {
                    const int p0 = combos[k][0], p1 = combos[k][1];
                    if (m_spec.forceMax >= 0 && m_spec.pbits != PBits::None && (p0 != 1 || p1 != 1))
                        continue;
                    Fit fit;
                    fit.p[0] = std::max(p0, 0);
                    fit.p[1] = std::max(p1, 0);
                    for (int c = m_spec.c0; c < m_spec.c1; ++c)
                    {
                        fit.q[0][c] = quantize(e0[c], bitsOf(c), p0);
                        fit.q[1][c] = quantize(e1[c], bitsOf(c), p1);
                    }
                    if (m_spec.forceMax >= 0)
                    {
                        const int top = (1 << bitsOf(m_spec.forceMax)) - 1;
                        fit.q[0][m_spec.forceMax] = top;
                        fit.q[1][m_spec.forceMax] = top;
                    }
                    evaluate(fit);
                    if (fit.error < best.error)
                        best = fit;
                }
                return best;
            }

            // Chooses the nearest palette entry for every pixel; sets idx and error.
            void evaluate(Fit& fit) const
            {
                const bool hasP = m_spec.pbits != PBits::None;
                int a[4] = {}, b[4] = {};
                for (int c = m_spec.c0; c < m_spec.c1; ++c)
                {
                    a[c] = dequantize(fit.q[0][c], bitsOf(c), hasP ? fit.p[0] : -1);
                    b[c] = dequantize(fit.q[1][c], bitsOf(c), hasP ? fit.p[1] : -1);
                }
                const int entries = 1 << m_spec.indexBits;
                const std::uint8_t* weights = weightsFor(m_spec.indexBits);
                float palette[16][4];
                for (int e = 0; e < entries; ++e)
                {
                    float x[4] = {};
                    for (int c = m_spec.c0; c < m_spec.c1; ++c)
                        x[c] = static_cast<float>(interpolate(a[c], b[c], weights[e]));
                    transform(x, palette[e]);
                }
                float total = 0.0f;
                for (int i = 0; i < m_subset.count; ++i)
                {
                    const float* y = m_target[i];
                    float bestError = kInfinity;
                    int bestIndex = 0;
                    for (int e = 0; e < entries; ++e)
                    {
                        const float d0 = palette[e][0] - y[0], d1 = palette[e][1] - y[1];
                        const float d2 = palette[e][2] - y[2], d3 = palette[e][3] - y[3];
                        const float error = d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3;
                        if (error < bestError)
                        {
                            bestError = error;
                            bestIndex = e;
                        }
                    }
                    fit.idx[m_subset.pixel[i]] = static_cast<std::uint8_t>(bestIndex);
                    total += bestError;
                }
                fit.error = total;
            }

            // Tries one quantization step on every endpoint channel; keeps gains.
            bool perturb(Fit& best) const
            {
                bool improved = false;
                for (int e = 0; e < 2; ++e)
                {
                    for (int c = m_spec.c0; c < m_spec.c1; ++c)
                    {
                        if (c == m_spec.forceMax)
                            continue;
                        const int top = (1 << bitsOf(c)) - 1;
                        for (int step = -1; step <= 1; step += 2)
                        {
                            const int q = best.q[e][c] + step;
                            if (q < 0 || q > top)
                                continue;
                            Fit candidate = best;
                            candidate.q[e][c] = q;
                            evaluate(candidate);
                            if (candidate.error < best.error)
                            {
                                best = candidate;
                                improved = true;
                            }
                        }
                    }
                }
                return improved;
            }

            const Pixels& m_px;
            const Subset& m_subset;
            const FitSpec& m_spec;
            const Metric& m_metric;
            float m_target[16][4] = {};
        };

        // A fully chosen block, before packing.
        struct Candidate
        {
            int mode = -1;
            int partition = 0;
            int rotation = 0;
            int indexSelection = 0;
            int q[3][2][4] = {};
            int p[3][2] = {};
            std::uint8_t idx[16] = {};  // colour (or all-channel) indices
            std::uint8_t idx2[16] = {}; // alpha indices of modes 4 and 5
            float error = kInfinity;
        };

        class BitWriter
        {
        public:
            explicit BitWriter(std::uint8_t* out) : m_out(out) { std::memset(out, 0, kBlockBytes); }

            void put(std::uint32_t value, int bits)
            {
                for (int i = 0; i < bits; ++i, ++m_pos)
                    if ((value >> i) & 1u)
                        m_out[m_pos >> 3] = static_cast<std::uint8_t>(m_out[m_pos >> 3] | (1u << (m_pos & 7)));
            }

        private:
            std::uint8_t* m_out;
            int m_pos = 0;
        };

        void pack(Candidate c, std::uint8_t* out)
        {
            const ModeInfo& m = kModes[c.mode];
            const bool dual = m.indexBits2 != 0;
            const int colorIndexBits = dual && c.indexSelection ? m.indexBits2 : m.indexBits;
            const int alphaIndexBits = dual && c.indexSelection ? m.indexBits : m.indexBits2;

            // The anchor index of every subset must have its top bit clear:
            // mirror the subset's indices and swap its endpoints where needed.
            if (!dual)
            {
                for (int s = 0; s < m.subsets; ++s)
                {
                    const int anchor = anchorOf(m.subsets, c.partition, s);
                    if (!((c.idx[anchor] >> (m.indexBits - 1)) & 1))
                        continue;
                    for (int ch = 0; ch < 4; ++ch)
                        std::swap(c.q[s][0][ch], c.q[s][1][ch]);
                    if (m.pbits == PBits::Unique)
                        std::swap(c.p[s][0], c.p[s][1]);
                    for (int i = 0; i < 16; ++i)
                        if (subsetOf(m.subsets, c.partition, i) == s)
                            c.idx[i] = static_cast<std::uint8_t>(((1 << m.indexBits) - 1) - c.idx[i]);
                }
            }
            else
            {
                if ((c.idx[0] >> (colorIndexBits - 1)) & 1)
                {
                    for (int ch = 0; ch < 3; ++ch)
                        std::swap(c.q[0][0][ch], c.q[0][1][ch]);
                    for (int i = 0; i < 16; ++i)
                        c.idx[i] = static_cast<std::uint8_t>(((1 << colorIndexBits) - 1) - c.idx[i]);
                }
                if ((c.idx2[0] >> (alphaIndexBits - 1)) & 1)
                {
                    std::swap(c.q[0][0][3], c.q[0][1][3]);
                    for (int i = 0; i < 16; ++i)
                        c.idx2[i] = static_cast<std::uint8_t>(((1 << alphaIndexBits) - 1) - c.idx2[i]);
                }
            }

            BitWriter w(out);
            w.put(1u << c.mode, c.mode + 1);
            w.put(static_cast<std::uint32_t>(c.partition), m.partitionBits);
            w.put(static_cast<std::uint32_t>(c.rotation), m.rotationBits);
            w.put(static_cast<std::uint32_t>(c.indexSelection), m.indexSelectionBits);
            for (int ch = 0; ch < 3; ++ch)
                for (int s = 0; s < m.subsets; ++s)
                    for (int e = 0; e < 2; ++e)
                        w.put(static_cast<std::uint32_t>(c.q[s][e][ch]), m.colorBits);
            if (m.alphaBits)
                for (int s = 0; s < m.subsets; ++s)
                    for (int e = 0; e < 2; ++e)
                        w.put(static_cast<std::uint32_t>(c.q[s][e][3]), m.alphaBits);
            for (int s = 0; s < m.subsets; ++s)
            {
                if (m.pbits == PBits::Unique)
                {
                    w.put(static_cast<std::uint32_t>(c.p[s][0]), 1);
                    w.put(static_cast<std::uint32_t>(c.p[s][1]), 1);
                }
                else if (m.pbits == PBits::Shared)
                    w.put(static_cast<std::uint32_t>(c.p[s][0]), 1);
            }
            if (!dual)
            {
                for (int i = 0; i < 16; ++i)
                {
                    const int s = subsetOf(m.subsets, c.partition, i);
                    const bool anchor = anchorOf(m.subsets, c.partition, s) == i;
                    w.put(c.idx[i], m.indexBits - (anchor ? 1 : 0));
                }
            }
            else
            {
                // The set of m.indexBits is stored first.
                const std::uint8_t* first = c.indexSelection ? c.idx2 : c.idx;
                const std::uint8_t* second = c.indexSelection ? c.idx : c.idx2;
                for (int i = 0; i < 16; ++i)
                    w.put(first[i], m.indexBits - (i == 0 ? 1 : 0));
                for (int i = 0; i < 16; ++i)
                    w.put(second[i], m.indexBits2 - (i == 0 ? 1 : 0));
            }
        }

        class BlockEncoder
        {
        public:
            BlockEncoder(const std::uint32_t* pixels, const Params& params)
                : m_params(params),
                  m_level(kLevels[std::min(params.quality, kMaxQuality)]),
                  m_metric(makeMetric(params))
            {
                m_opaque = true;
                m_solid = true;
                for (int i = 0; i < 16; ++i)
                {
                    for (int c = 0; c < 4; ++c)
                        m_px.v[i][c] = static_cast<float>((pixels[i] >> (8 * c)) & 0xFFu);
                    m_opaque = m_opaque && (pixels[i] >> 24) == 0xFFu;
                    m_solid = m_solid && pixels[i] == pixels[0];
                }
                m_first = pixels[0];
                m_all.count = 16;
                for (int i = 0; i < 16; ++i)
                    m_all.pixel[i] = static_cast<std::uint8_t>(i);
            }

            Candidate encode()
            {
                Candidate best;
                if (m_solid)
                {
                    encodeSolid(best);
                    return best;
                }
                encodeMode6(best);
                if (m_opaque)
                {
                    encodePartitioned(1, m_level.partitions2, best);
                    if (m_level.extraModes)
                    {
                        encodePartitioned(3, m_level.partitions2, best);
                        encodePartitioned(2, m_level.partitions3, best);
                        encodePartitioned(0, m_level.partitions3, best);
                    }
                }
                else
                {
                    encodeMode5(0, best);
                    if (m_level.extraModes)
                        encodePartitioned(7, m_level.partitions2, best);
                }
                if (m_level.rotations)
                {
                    for (int rotation = m_opaque ? 1 : 0; rotation < 4; ++rotation)
                    {
                        if (rotation > 0)
                            encodeMode5(rotation, best);
                        encodeMode4(rotation, 0, best);
                        encodeMode4(rotation, 1, best);
                    }
                }
                return best;
            }

        private:
            void encodeSolid(Candidate& best) const
            {
                best.mode = 5;
                best.error = 0.0f;
                for (int c = 0; c < 3; ++c)
                {
                    const int v = static_cast<int>((m_first >> (8 * c)) & 0xFFu);
                    best.q[0][0][c] = g_lookup.solid[v][0];
                    best.q[0][1][c] = g_lookup.solid[v][1];
                }
                best.q[0][0][3] = best.q[0][1][3] = static_cast<int>(m_first >> 24);
                std::fill(std::begin(best.idx), std::end(best.idx), std::uint8_t{1});
            }

            void encodeMode6(Candidate& best) const
            {
                FitSpec spec;
                spec.pbits = PBits::Unique;
                spec.forceMax = m_opaque ? 3 : -1;
                const Fit fit = SubsetFitter(m_px, m_all, spec, m_metric).run(m_level, m_params.leastSquares);
                if (!(fit.error < best.error))
                    return;
                best = Candidate{};
                best.mode = 6;
                std::memcpy(best.q[0], fit.q, sizeof(fit.q));
                best.p[0][0] = fit.p[0];
                best.p[0][1] = fit.p[1];
                std::memcpy(best.idx, fit.idx, sizeof(fit.idx));
                best.error = fit.error;
            }

            // Modes 4 and 5: colour and alpha with separate indices, after
            // swapping channel rotation - 1 with alpha.
            void encodeDual(int mode, int rotation, int indexSelection, Candidate& best) const
            {
                const ModeInfo& m = kModes[mode];
                Pixels px = m_px;
                Metric metric = m_metric;
                if (rotation > 0)
                {
                    for (auto& v : px.v)
                        std::swap(v[rotation - 1], v[3]);
                    metric = rotateMetric(m_metric, rotation - 1);
                }
                FitSpec color;
                color.c0 = 0;
                color.c1 = 3;
                color.colorBits = m.colorBits;
                color.indexBits = indexSelection ? m.indexBits2 : m.indexBits;
                FitSpec alpha;
                alpha.c0 = 3;
                alpha.c1 = 4;
                alpha.alphaBits = m.alphaBits;
                alpha.indexBits = indexSelection ? m.indexBits : m.indexBits2;
                if (m_opaque)
                {
                    if (rotation > 0)
                        color.forceMax = rotation - 1;
                    else
                        alpha.forceMax = 3;
                }
                const Fit a = SubsetFitter(px, m_all, alpha, metric).run(m_level, m_params.leastSquares);
                if (!(a.error < best.error))
                    return;
                const Fit c = SubsetFitter(px, m_all, color, metric).run(m_level, m_params.leastSquares);
                const float error = a.error + c.error;
                if (!(error < best.error))
                    return;
                best = Candidate{};
                best.mode = mode;
                best.rotation = rotation;
                best.indexSelection = indexSelection;
                for (int e = 0; e < 2; ++e)
                {
                    for (int ch = 0; ch < 3; ++ch)
                        best.q[0][e][ch] = c.q[e][ch];
                    best.q[0][e][3] = a.q[e][3];
                }
                std::memcpy(best.idx, c.idx, sizeof(c.idx));
                std::memcpy(best.idx2, a.idx, sizeof(a.idx));
                best.error = error;
            }

            void encodeMode5(int rotation, Candidate& best) const { encodeDual(5, rotation, 0, best); }
            void encodeMode4(int rotation, int indexSelection, Candidate& best) const
            {
                encodeDual(4, rotation, indexSelection, best);
            }

            // Partitions of the mode, best estimate first.
            int rankPartitions(int mode, int channels, int keep, int* order) const
            {
                const ModeInfo& m = kModes[mode];
                const int available = std::min<int>(1 << m.partitionBits,
                                                     std::clamp<int>(static_cast<int>(m_params.maxPartitions), 1, 64));
                for (int i = 0; i < available; ++i)
                    order[i] = i;
                if (!m_params.partitionEstimate || keep >= available)
                    return available;

                // Pixels in metric space and their products.
                float y[16][4];
                for (int i = 0; i < 16; ++i)
                {
                    for (int r = 0; r < 4; ++r)
                    {
                        float s = 0.0f;
                        for (int c = 0; c < channels; ++c)
                            s += m_metric.t[r][c] * m_px.v[i][c];
                        y[i][r] = s;
                    }
                }
                float estimate[64];
                for (int part = 0; part < available; ++part)
                {
                    float sum[3][4] = {}, sq[3][4][4] = {};
                    int count[3] = {};
                    for (int i = 0; i < 16; ++i)
                    {
                        const int s = subsetOf(m.subsets, part, i);
                        ++count[s];
                        for (int a = 0; a < 4; ++a)
                        {
                            sum[s][a] += y[i][a];
                            for (int b = a; b < 4; ++b)
                                sq[s][a][b] += y[i][a] * y[i][b];
                        }
                    }
                    float total = 0.0f;
                    for (int s = 0; s < m.subsets; ++s)
                    {
                        if (count[s] < 2)
                            continue;
                        float cov[4][4];
                        const float n = static_cast<float>(count[s]);
                        for (int a = 0; a < 4; ++a)
                            for (int b = a; b < 4; ++b)
                                cov[a][b] = cov[b][a] = sq[s][a][b] - sum[s][a] * sum[s][b] / n;
                        total += cov[0][0] + cov[1][1] + cov[2][2] + cov[3][3] - largestEigenvalue(cov);
                    }
                    estimate[part] = total;
                }
                std::stable_sort(order, order + available,
                                 [&](int a, int b) { return estimate[a] < estimate[b]; });
                return keep;
            }

            static float largestEigenvalue(const float cov[4][4])
            {
                float v[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                int start = 0;
                for (int c = 1; c < 4; ++c)
                    if (cov[c][c] > cov[start][start])
                        start = c;
                for (int c = 0; c < 4; ++c)
                    v[c] = cov[start][c];
                float lambda = 0.0f;
                for (int it = 0; it < 6; ++it)
                {
                    float next[4] = {};
                    for (int a = 0; a < 4; ++a)
                        for (int b = 0; b < 4; ++b)
                            next[a] += cov[a][b] * v[b];
                    const float length =
                        std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2] + next[3] * next[3]);
                    if (length < 1e-12f)
                        return 0.0f;
                    lambda = length;
                    for (int c = 0; c < 4; ++c)
                        v[c] = next[c] / length;
                }
                return lambda;
            }

            // Modes 0, 1, 2, 3 and 7.
            void encodePartitioned(int mode, int keep, Candidate& best) const
            {
                if (keep <= 0)
                    return;
                const ModeInfo& m = kModes[mode];
                FitSpec spec;
                spec.c1 = m.alphaBits ? 4 : 3;
                spec.colorBits = m.colorBits;
                spec.alphaBits = m.alphaBits;
                spec.pbits = m.pbits;
                spec.indexBits = m.indexBits;
                // Modes without alpha decode 255; charge the alpha error.
                float alphaError = 0.0f;
                if (!m.alphaBits)
                {
                    for (int i = 0; i < 16; ++i)
                    {
                        const float d = (255.0f - m_px.v[i][3]) * m_metric.t[3][3];
                        alphaError += d * d;
                    }
                }

                int order[64];
                const int count = rankPartitions(mode, spec.c1, keep, order);
                for (int k = 0; k < count; ++k)
                {
                    const int part = order[k];
                    Subset subsets[3];
                    for (int i = 0; i < 16; ++i)
                    {
                        Subset& s = subsets[subsetOf(m.subsets, part, i)];
                        s.pixel[s.count++] = static_cast<std::uint8_t>(i);
                    }
                    Fit fits[3];
                    float error = alphaError;
                    for (int s = 0; s < m.subsets && error < best.error; ++s)
                    {
                        fits[s] = SubsetFitter(m_px, subsets[s], spec, m_metric).run(m_level, m_params.leastSquares);
                        error += fits[s].error;
                    }
                    if (!(error < best.error))
                        continue;
                    best = Candidate{};
                    best.mode = mode;
                    best.partition = part;
                    for (int s = 0; s < m.subsets; ++s)
                    {
                        std::memcpy(best.q[s], fits[s].q, sizeof(fits[s].q));
                        best.p[s][0] = fits[s].p[0];
                        best.p[s][1] = m.pbits == PBits::Shared ? fits[s].p[0] : fits[s].p[1];
                        for (int i = 0; i < subsets[s].count; ++i)
                            best.idx[subsets[s].pixel[i]] = fits[s].idx[subsets[s].pixel[i]];
                    }
                    best.error = error;
                }
            }

            const Params& m_params;
            const Level& m_level;
            Metric m_metric;
            Pixels m_px{};
            Subset m_all;
            std::uint32_t m_first = 0;
            bool m_opaque = true;
            bool m_solid = true;
        };
    }

    Params makeParams(std::uint32_t quality)
    {
        Params params;
        params.quality = std::min(quality, kMaxQuality);
        return params;
    }

    void init()
    {
        std::call_once(g_initOnce, buildLookup);
    }

    void encodeBlock(const std::uint32_t pixels[16], std::uint8_t out[kBlockBytes], const Params& params)
    {
        init();
        pack(BlockEncoder(pixels, params).encode(), out);
    }
}
