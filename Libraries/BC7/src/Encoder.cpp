/*
 * Turns 16 RGBA8 pixels into the BC7 block with the lowest error its search finds. A block of one
 * colour takes a table-driven exact path; other blocks go through BlockEncoder, which tries modes
 * in turn and keeps one best Candidate that later attempts must beat and that can cut them short.
 * An attempt hands its pixel subsets to SubsetFitter, which picks endpoints, quantizes them and
 * chooses indices under the error Metric. Only the finished candidate reaches pack, which brings
 * it into the form the format demands and writes the bits. The shared lookup tables must be built
 * first, which encodeBlock ensures.
 */
#include "bc7/BC7.h"

#include <algorithm>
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

        // Written only by buildLookup, under g_initOnce, and just read afterwards, so encoding
        // threads share it without a lock.
        Lookup g_lookup;
        std::once_flag g_initOnce;

        // Gives the 8-bit value an endpoint decodes to. A p-bit becomes an extra lowest bit before
        // expansion: q = 127 in 7 bits decodes to 255 with p-bit 1 and to 254 with p-bit 0. A
        // negative pbit means the mode has none.
        int dequantize(int q, int bits, int pbit)
        {
            return pbit < 0 ? expand(q, bits) : expand((q << 1) | pbit, bits + 1);
        }

        // Finds each table entry by brute force over all quantized values, so that quantize is a
        // single lookup later. Only widths from 4 to 8 bits are filled; the rows below stay zero.
        void buildLookup()
        {
            for (int bits = 4; bits <= 8; ++bits)
            {
                for (int state = 0; state < 3; ++state)
                {
                    const int pbit = state - 1;
                    // An 8-bit endpoint with a p-bit would need nine bits, more than a channel
                    // has, so these rows are left unfilled and must not be read.
                    if (bits == 8 && pbit >= 0)
                        continue;
                    for (int v = 0; v < 256; ++v)
                    {
                        int best = 0;
                        int bestError = 1 << 30;
                        for (int q = 0; q < (1 << bits); ++q)
                        {
                            const int error = std::abs(dequantize(q, bits, pbit) - v);
                            // The strict comparison keeps the smallest q when two are equally
                            // near.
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
            // Runs through all pairs of 7-bit endpoints and, for each value they interpolate to,
            // keeps the pair lying closest together. Value 1 shows why a pair is needed: the
            // endpoints 0 and 1 decode to 0 and 2, so equal ends miss it, while the pair (0, 1)
            // blends to (43 * 0 + 21 * 2 + 32) >> 6 = 1.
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

        // Rounds to the nearest integer first, so 99.6 looks up entry 100; the clamp keeps that
        // index within 0..255. pbit is -1, 0 or 1 and becomes table state 0, 1 or 2.
        int quantize(float value, int bits, int pbit)
        {
            const int v = static_cast<int>(std::clamp(value, 0.0f, 255.0f) + 0.5f);
            return g_lookup.nearest[bits][pbit + 1][v];
        }

        // Error of a difference d is |T d|^2.
        struct Metric
        {
            // Indexed by output component, then by pixel channel. The entries carry square roots
            // of the weights, since the error squares the result.
            float t[4][4];
            // Set when the entries off the diagonal are zero: each channel's error then stands
            // alone, which lets the fitter loop over its own channels only.
            bool diagonal = false;
        };

        // The square roots make the squared result carry the weight itself: with weight 4 the
        // factor is 2, and a difference of 3 costs (2 * 3)^2 = 36 = 4 * 9. A weight of 0 removes
        // its term from the error.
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
                m.diagonal = true;
                return m;
            }
            const float kr = 0.2126f, kg = 0.7152f, kb = 0.0722f;
            // The rows are luma, half of blue minus luma and half of red minus luma. The last two
            // each sum to zero across the channels, so an equal shift of red, green and blue costs
            // luma alone: a shift of 10 gives 10 in the first row and 0 in the others.
            const float rows[3][3] = {
                {kr, kg, kb},
                {-kr * 0.5f, -kg * 0.5f, (1.0f - kb) * 0.5f},
                {(1.0f - kr) * 0.5f, -kg * 0.5f, -kb * 0.5f},
            };
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m.t[r][c] = rows[r][c] * w[r];
            // Alpha keeps a row and a column of its own, so it does not mix with colour in the
            // unrotated metric; missingAlphaError relies on that.
            m.t[3][3] = w[3];
            return m;
        }

        // Metric for pixels whose channel `swap` was exchanged with alpha.
        Metric rotateMetric(const Metric& m, int swap)
        {
            // Exchanging the columns in the same way as the pixel channels leaves T * x unchanged:
            // a channel still meets its own factors at its new position.
            Metric r = m;
            if (m.diagonal)
            {
                // Same distances as swapping the columns, and stays diagonal.
                std::swap(r.t[swap][swap], r.t[3][3]);
                return r;
            }
            for (int row = 0; row < 4; ++row)
                std::swap(r.t[row][swap], r.t[row][3]);
            return r;
        }

        struct Pixels
        {
            float v[16][4];
        };

        // Search effort of one quality level; each level widens the search
        // of the one below it.
        struct Level
        {
            int partitions2; // two-subset partitions encoded, best estimates first
            int partitions3; // three-subset partitions encoded (0: modes 0 and 2 off)
            // An upper limit: SubsetFitter::run stops sooner when a round brings no gain or the
            // error is low enough.
            int refineIterations;
            bool moreModes;  // modes 3 and 7, mode 5 with every rotation
            int mode4;       // mode 4 with every rotation and index selection:
                             // 0 never, 1 for blocks with alpha, 2 always
            bool perturb;    // final nudging of the chosen block's endpoints
            bool allPbits;   // try every p-bit combination, not just the nearest
            float goodEnough; // block error (squared, summed over the pixels) that ends the search
        };

        // The two fast levels stop at an error of 32 over the block (a mean
        // squared error of 0.5 per channel, far below what can be seen); the
        // others only when a block is exact.
        constexpr Level kLevels[kMaxQuality + 1] = {
            {1, 0, 1, false, 0, false, false, 32.0f},
            {4, 0, 2, true, 1, false, false, 32.0f},
            {16, 4, 3, true, 2, false, true, 0.0f},
            {64, 64, 4, true, 2, true, true, 0.0f},
        };

        // What one subset is fitted with: channels [c0, c1) of the pixels.
        struct FitSpec
        {
            // The ranges the fitter is compiled for are [0, 3), [0, 4) and [3, 4), and withFitter
            // chooses among them by these two fields. Apart from the p-bits, the defaults are what
            // mode 6 uses for a block with alpha.
            int c0 = 0;
            int c1 = 4;
            int colorBits = 7;
            int alphaBits = 7; // bits of channel 3
            PBits pbits = PBits::None;
            int indexBits = 4;
            // Pins the channel that holds alpha in an opaque block, as rounding could otherwise
            // leave it slightly translucent; -1 leaves all channels free.
            int forceMax = -1; // channel whose endpoints must decode to 255
        };

        struct Fit
        {
            // Indexed by endpoint, then channel. The p-bits are kept apart in p and are not part
            // of these values.
            int q[2][4] = {};
            int p[2] = {0, 0};
            // Indexed by pixel number in the block, not by position in the subset, so the fits of
            // several subsets merge without translation.
            std::uint8_t idx[16] = {};
            // Infinity marks a fit that holds nothing yet and loses to any finite error.
            float error = kInfinity;
        };

        struct Subset
        {
            int count = 0;
            // Only the first count entries are meaningful; they hold pixel numbers in rising
            // order.
            std::uint8_t pixel[16] = {};
        };

        // Fits channels [C0, C1) of one subset. With a diagonal metric the
        // error lives in those channels alone.
        template <int C0, int C1, bool Diagonal>
        class SubsetFitter
        {
        public:
            // Moves the pixels into metric space once, since evaluate compares them with one
            // palette after another. m_target is indexed by position in the subset, unlike
            // Fit::idx. The arguments are kept as references and must outlive the fitter.
            SubsetFitter(const Pixels& px, const Subset& subset, const FitSpec& spec, const Metric& metric)
                : m_px(px), m_subset(subset), m_spec(spec), m_metric(metric)
            {
                for (int i = 0; i < subset.count; ++i)
                    transform(px.v[subset.pixel[i]], m_target[i]);
            }

            // Starts from the principal line of the pixels, then alternates between solving
            // endpoints for the current indices and choosing indices for the new endpoints, for as
            // long as that lowers the error.
            Fit run(const Level& level, bool leastSquares)
            {
                m_quickPbits = !level.allPbits;
                Fit best;
                // An empty subset costs nothing, and returning here also keeps principalEndpoints
                // from dividing by a count of zero.
                if (m_subset.count == 0)
                {
                    best.error = 0.0f;
                    return best;
                }
                float e0[4], e1[4];
                principalEndpoints(e0, e1);
                best = quantizeAndEvaluate(e0, e1);
                // The threshold is that of the whole block but is tested here on one subset: two
                // subsets may each stop at 20 and leave a block error of 40, for which the outer
                // search goes on.
                for (int it = 0; leastSquares && it < level.refineIterations && best.error > level.goodEnough; ++it)
                {
                    if (!leastSquaresEndpoints(best, e0, e1))
                        break;
                    const Fit candidate = quantizeAndEvaluate(e0, e1, &best);
                    // This also ends the loop when quantization yields nothing but the endpoints
                    // already held, since the candidate then comes back with infinite error.
                    if (!(candidate.error < best.error))
                        break;
                    best = candidate;
                }
                return best;
            }

            // Nudges endpoints one step at a time while that lowers the error.
            void perturb(Fit& fit, int rounds) const
            {
                // The caller supplies endpoints and p-bits only; this fills in the indices and the
                // error that the steps are measured against.
                evaluate(fit);
                for (int round = 0; round < rounds && fit.error > 0.0f; ++round)
                    if (!perturbOnce(fit))
                        break;
            }

        private:
            int bitsOf(int channel) const { return channel == 3 ? m_spec.alphaBits : m_spec.colorBits; }

            // The rows of metric space that can be non-zero: the fitted channels alone under a
            // diagonal metric, all four otherwise, because there one channel feeds several rows.
            static constexpr int R0 = Diagonal ? C0 : 0;
            static constexpr int R1 = Diagonal ? C1 : 4;

            void transform(const float* x, float* y) const
            {
                // Cleared first because the full metric adds into y, while the diagonal one fills
                // just rows C0 to C1 - 1. Channels outside the fitted range contribute nothing, so
                // distances in this space measure the fitted channels' part of the error.
                for (int r = 0; r < 4; ++r)
                    y[r] = 0.0f;
                if constexpr (Diagonal)
                {
                    for (int r = C0; r < C1; ++r)
                        y[r] = m_metric.t[r][r] * x[r];
                }
                else
                {
                    for (int r = 0; r < 4; ++r)
                        for (int c = C0; c < C1; ++c)
                            y[r] += m_metric.t[r][c] * x[c];
                }
            }

            // Lays a line through the mean along the direction of greatest spread and returns the
            // outermost projections of the pixels on it as endpoints. It works on plain channel
            // values, not in metric space, and the subset must not be empty.
            void principalEndpoints(float* e0, float* e1) const
            {
                const int n = m_subset.count;
                float mean[4] = {};
                for (int i = 0; i < n; ++i)
                    for (int c = C0; c < C1; ++c)
                        mean[c] += m_px.v[m_subset.pixel[i]][c];
                for (int c = C0; c < C1; ++c)
                    mean[c] /= static_cast<float>(n);

                // The sums are not divided by the count: only the direction is wanted, and a
                // common scale drops out of it.
                float cov[4][4] = {};
                for (int i = 0; i < n; ++i)
                {
                    const float* x = m_px.v[m_subset.pixel[i]];
                    for (int a = C0; a < C1; ++a)
                        for (int b = C0; b < C1; ++b)
                            cov[a][b] += (x[a] - mean[a]) * (x[b] - mean[b]);
                }

                // Power iteration from the channel of largest variance.
                float axis[4] = {};
                int start = C0;
                for (int c = C0; c < C1; ++c)
                    if (cov[c][c] > cov[start][start])
                        start = c;
                // A covariance row is the matrix applied to a unit vector, so taking the row of
                // the widest channel is already one step of the iteration, and it is not zero
                // unless the pixels agree in the fitted channels.
                for (int c = C0; c < C1; ++c)
                    axis[c] = cov[start][c];
                float length = 0.0f;
                for (int it = 0; it < 4; ++it)
                {
                    float next[4] = {};
                    float top = 0.0f;
                    for (int a = C0; a < C1; ++a)
                    {
                        for (int b = C0; b < C1; ++b)
                            next[a] += cov[a][b] * axis[b];
                        top = std::max(top, std::fabs(next[a]));
                    }
                    // Scaling by the largest component keeps the vector from growing with each
                    // pass. A largest component near zero means the pixels do not vary, so there
                    // is no direction to find and nothing to divide by.
                    if (top < 1e-12f)
                        break;
                    for (int c = C0; c < C1; ++c)
                        axis[c] = next[c] / top;
                }
                for (int c = C0; c < C1; ++c)
                    length += axis[c] * axis[c];
                length = std::sqrt(length);
                if (length >= 1e-12f)
                    for (int c = C0; c < C1; ++c)
                        axis[c] /= length;

                // Without a direction both positions stay 0, and the two endpoints fall on the
                // mean.
                float tMin = 0.0f, tMax = 0.0f;
                if (length >= 1e-12f)
                {
                    tMin = kInfinity;
                    tMax = -kInfinity;
                    for (int i = 0; i < n; ++i)
                    {
                        const float* x = m_px.v[m_subset.pixel[i]];
                        float t = 0.0f;
                        for (int c = C0; c < C1; ++c)
                            t += (x[c] - mean[c]) * axis[c];
                        tMin = std::min(tMin, t);
                        tMax = std::max(tMax, t);
                    }
                }
                // Runs over all four channels so that e0 and e1 are fully set; an unfitted channel
                // has mean and axis 0 and yields 0. The clamp is needed because the line can leave
                // the 0..255 cube even though the pixels lie inside it.
                for (int c = 0; c < 4; ++c)
                {
                    e0[c] = std::clamp(mean[c] + tMin * axis[c], 0.0f, 255.0f);
                    e1[c] = std::clamp(mean[c] + tMax * axis[c], 0.0f, 255.0f);
                }
            }

            // Endpoints that minimise the squared error for the indices of `fit`.
            bool leastSquaresEndpoints(const Fit& fit, float* e0, float* e1) const
            {
                // Models each pixel as v * e0 + w * e1, with w its index weight out of 64 and v =
                // 1 - w, and solves the two normal equations channel by channel. The metric plays
                // no part, because this solution minimises the error of every channel at once. For
                // two pixels at the first and last index, aa = bb = 1 and ab = 0, so the endpoints
                // become those two pixels.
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
                    for (int c = C0; c < C1; ++c)
                    {
                        xa[c] += v * m_px.v[pixel][c];
                        xb[c] += w * m_px.v[pixel][c];
                    }
                }
                const float det = aa * bb - ab * ab;
                // The determinant is zero when all pixels share one index: many endpoint pairs
                // then fit equally well, and dividing would blow up. The caller keeps the fit it
                // has.
                if (std::fabs(det) < 1e-6f)
                    return false;
                for (int c = C0; c < C1; ++c)
                {
                    e0[c] = std::clamp((bb * xa[c] - ab * xb[c]) / det, 0.0f, 255.0f);
                    e1[c] = std::clamp((aa * xb[c] - ab * xa[c]) / det, 0.0f, 255.0f);
                }
                return true;
            }

            // The best quantization of the endpoints e0, e1; one equal to
            // `previous` is not evaluated again (it cannot be better).
            Fit quantizeAndEvaluate(const float* e0, const float* e1, const Fit* previous = nullptr) const
            {
                // A row holds the p-bits of the two endpoints; -1 stands for a mode without them
                // and is passed on to quantize as such.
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

                int picked[1][2];
                // A forced channel rules this shortcut out, because it needs p-bit 1 on both ends
                // whatever the rounding errors say.
                if (m_quickPbits && m_spec.pbits != PBits::None && m_spec.forceMax < 0)
                {
                    // Only the p-bits whose endpoints quantize closest.
                    float error[2][2] = {};
                    for (int p = 0; p < 2; ++p)
                    {
                        for (int c = C0; c < C1; ++c)
                        {
                            const float w = m_metric.t[c][c] * m_metric.t[c][c];
                            const float d0 = e0[c] - static_cast<float>(dequantize(quantize(e0[c], bitsOf(c), p), bitsOf(c), p));
                            const float d1 = e1[c] - static_cast<float>(dequantize(quantize(e1[c], bitsOf(c), p), bitsOf(c), p));
                            error[0][p] += w * d0 * d0;
                            error[1][p] += w * d1 * d1;
                        }
                    }
                    // Unique p-bits are judged for each endpoint alone, while a shared one has to
                    // suit both, so there the errors of the two ends are added. A tie goes to 0.
                    if (m_spec.pbits == PBits::Unique)
                    {
                        picked[0][0] = error[0][1] < error[0][0];
                        picked[0][1] = error[1][1] < error[1][0];
                    }
                    else
                        picked[0][0] = picked[0][1] = error[0][1] + error[1][1] < error[0][0] + error[1][0];
                    combos = picked;
                    comboCount = 1;
                }
                Fit best;
                for (int k = 0; k < comboCount; ++k)
                {
                    const int p0 = combos[k][0], p1 = combos[k][1];
                    // With p-bit 0 a forced channel in mode 6, the one spec that has both, could
                    // reach no more than 254, so these combinations are passed over.
                    if (m_spec.forceMax >= 0 && m_spec.pbits != PBits::None && (p0 != 1 || p1 != 1))
                        continue;
                    Fit fit;
                    // A missing p-bit is stored as 0. evaluate goes by m_spec.pbits and so does
                    // not mistake it for a real one.
                    fit.p[0] = std::max(p0, 0);
                    fit.p[1] = std::max(p1, 0);
                    for (int c = C0; c < C1; ++c)
                    {
                        fit.q[0][c] = quantize(e0[c], bitsOf(c), p0);
                        fit.q[1][c] = quantize(e1[c], bitsOf(c), p1);
                    }
                    if (m_spec.forceMax >= 0)
                    {
                        // A value with all bits set decodes to 255. The channel may lie outside
                        // [C0, C1), as alpha does in an opaque mode 6 block, so the loop above
                        // need not have filled it.
                        const int top = (1 << bitsOf(m_spec.forceMax)) - 1;
                        fit.q[0][m_spec.forceMax] = top;
                        fit.q[1][m_spec.forceMax] = top;
                    }
                    if (previous && sameEndpoints(fit, *previous))
                        continue;
                    // Passing on the best error so far lets evaluate give up early on a losing
                    // combination; its incomplete fit then fails the comparison below.
                    evaluate(fit, best.error);
                    if (fit.error < best.error)
                        best = fit;
                }
                return best;
            }

            bool sameEndpoints(const Fit& a, const Fit& b) const
            {
                const bool hasP = m_spec.pbits != PBits::None;
                if (hasP && (a.p[0] != b.p[0] || a.p[1] != b.p[1]))
                    return false;
                for (int c = C0; c < C1; ++c)
                    if (a.q[0][c] != b.q[0][c] || a.q[1][c] != b.q[1][c])
                        return false;
                // A forced channel outside the fitted range is not covered by the loop above,
                // hence the separate comparison.
                return m_spec.forceMax < 0 || (a.q[0][m_spec.forceMax] == b.q[0][m_spec.forceMax] &&
                                               a.q[1][m_spec.forceMax] == b.q[1][m_spec.forceMax]);
            }

            // Chooses the nearest palette entry for every pixel; sets idx and
            // error. Stops early once the error reaches `bound` (the fit then
            // only counts as not better).
            void evaluate(Fit& fit, float bound = kInfinity) const
            {
                const bool hasP = m_spec.pbits != PBits::None;
                int a[4] = {}, b[4] = {};
                for (int c = C0; c < C1; ++c)
                {
                    // Endpoints are taken to their decoded 8-bit values and then interpolated in
                    // integers, so the errors below include the rounding a decoder will do.
                    a[c] = dequantize(fit.q[0][c], bitsOf(c), hasP ? fit.p[0] : -1);
                    b[c] = dequantize(fit.q[1][c], bitsOf(c), hasP ? fit.p[1] : -1);
                }
                const int entries = 1 << m_spec.indexBits;
                const std::uint8_t* weights = weightsFor(m_spec.indexBits);
                float palette[16][4];
                for (int e = 0; e < entries; ++e)
                {
                    float x[4] = {};
                    for (int c = C0; c < C1; ++c)
                        x[c] = static_cast<float>(interpolate(a[c], b[c], weights[e]));
                    // With palette and pixels both in metric space, plain squared distances are
                    // already the weighted errors.
                    transform(x, palette[e]);
                }
                // Palette entries lie close to the line from the first to the
                // last: project onto it and look at the nearest three. Equal
                // ends make every entry the same.
                float dir[4] = {};
                float length2 = 0.0f;
                for (int r = R0; r < R1; ++r)
                {
                    dir[r] = palette[entries - 1][r] - palette[0][r];
                    length2 += dir[r] * dir[r];
                }
                const bool project = length2 > 0.0f;
                // Turns a projection into an index. With 4 entries and ends 30 apart, length2 is
                // 900 and the scale 3 / 900; a pixel 12 along the line gives t = 12 * 30 = 360,
                // hence 1.2, so k = 1 and entries 0 to 2 are compared.
                const float scale = project ? static_cast<float>(entries - 1) / length2 : 0.0f;
                float total = 0.0f;
                for (int i = 0; i < m_subset.count; ++i)
                {
                    const float* y = m_target[i];
                    int lo = 0, hi = 0;
                    if (project)
                    {
                        float t = 0.0f;
                        for (int r = R0; r < R1; ++r)
                            t += (y[r] - palette[0][r]) * dir[r];
                        // Pixels beyond either end project outside the index range, so the clamp
                        // has to come before the neighbours are taken.
                        const int k = std::clamp(static_cast<int>(t * scale + 0.5f), 0, entries - 1);
                        lo = std::max(k - 1, 0);
                        hi = std::min(k + 1, entries - 1);
                    }
                    float bestError = kInfinity;
                    int bestIndex = 0;
                    for (int e = lo; e <= hi; ++e)
                    {
                        float error = 0.0f;
                        for (int r = R0; r < R1; ++r)
                        {
                            const float d = palette[e][r] - y[r];
                            error += d * d;
                        }
                        if (error < bestError)
                        {
                            bestError = error;
                            bestIndex = e;
                        }
                    }
                    fit.idx[m_subset.pixel[i]] = static_cast<std::uint8_t>(bestIndex);
                    // After an early stop the remaining indices have not been updated and the
                    // error is a partial sum, though at or above the bound. A caller that passes a
                    // bound must therefore throw away a fit that did not get below it.
                    total += bestError;
                    // Already no better than what it competes with.
                    if (total >= bound)
                        break;
                }
                fit.error = total;
            }

            // Tries one quantization step on every endpoint channel; keeps gains.
            bool perturbOnce(Fit& best) const
            {
                // Gains are taken at once, so later channels are tried against endpoints that have
                // already improved. The p-bits stay as they are throughout.
                bool improved = false;
                for (int e = 0; e < 2; ++e)
                {
                    for (int c = C0; c < C1; ++c)
                    {
                        // A step here would take the channel off 255 and make an opaque block
                        // translucent.
                        if (c == m_spec.forceMax)
                            continue;
                        const int top = (1 << bitsOf(c)) - 1;
                        for (int step = -1; step <= 1; step += 2)
                        {
                            const int q = best.q[e][c] + step;
                            if (q < 0 || q > top)
                                continue;
                            // Works on a copy, since a bounded evaluation may overwrite just some
                            // of the indices before it stops.
                            Fit candidate = best;
                            candidate.q[e][c] = q;
                            evaluate(candidate, best.error);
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
            bool m_quickPbits = false;
        };

        // Calls `f` with the fitter for these channels and this metric.
        template <class F>
        void withFitter(const Pixels& px, const Subset& subset, const FitSpec& spec, const Metric& metric, F&& f)
        {
            // Turns the channel range and metric kind, known only at run time, into template
            // arguments, so that the inner loops have fixed bounds. A spec starting at 3 is alpha
            // alone, one ending at 3 is colour alone, and the rest take all four channels.
            if (metric.diagonal)
            {
                if (spec.c0 == 3)
                    f(SubsetFitter<3, 4, true>(px, subset, spec, metric));
                else if (spec.c1 == 3)
                    f(SubsetFitter<0, 3, true>(px, subset, spec, metric));
                else
                    f(SubsetFitter<0, 4, true>(px, subset, spec, metric));
            }
            else if (spec.c0 == 3)
                f(SubsetFitter<3, 4, false>(px, subset, spec, metric));
            else if (spec.c1 == 3)
                f(SubsetFitter<0, 3, false>(px, subset, spec, metric));
            else
                f(SubsetFitter<0, 4, false>(px, subset, spec, metric));
        }

        // The lambda takes the fitter as auto because the six instantiations are separate types;
        // the result leaves through the captured fit.
        Fit fitSubset(const Pixels& px, const Subset& subset, const FitSpec& spec, const Metric& metric,
                      const Level& level, bool leastSquares)
        {
            Fit fit;
            withFitter(px, subset, spec, metric, [&](auto&& fitter) { fit = fitter.run(level, leastSquares); });
            return fit;
        }

        // The fit needs its endpoints and p-bits set on entry and comes back with indices and
        // error filled in as well.
        void perturbSubset(const Pixels& px, const Subset& subset, const FitSpec& spec, const Metric& metric, Fit& fit,
                           int rounds)
        {
            withFitter(px, subset, spec, metric, [&](auto&& fitter) { fitter.perturb(fit, rounds); });
        }

        // A fully chosen block, before packing.
        struct Candidate
        {
            // Stays negative until a mode is chosen. pack must not see it in that state, as it
            // indexes kModes with it and shifts by it.
            int mode = -1;
            int partition = 0;
            int rotation = 0;
            int indexSelection = 0;
            // Indexed by subset, endpoint and channel. For modes 4 and 5 the channels are those of
            // the rotated pixels, so channel 3 may hold a colour.
            int q[3][2][4] = {};
            // Indexed by subset, then endpoint; a shared p-bit is held in both places, and pack
            // writes the first.
            int p[3][2] = {};
            std::uint8_t idx[16] = {};  // colour (or all-channel) indices
            std::uint8_t idx2[16] = {}; // alpha indices of modes 4 and 5
            float error = kInfinity;
        };

        // Collects the block's 128 bits, lowest first; the destructor stores
        // them little-endian.
        class BitWriter
        {
        public:
            explicit BitWriter(std::uint8_t* out) : m_out(out) {}
            // Nothing reaches the output before the writer goes out of scope, so the block must
            // not be read while one is still alive.
            ~BitWriter()
            {
                for (int i = 0; i < 8; ++i)
                {
                    m_out[i] = static_cast<std::uint8_t>(m_bits[0] >> (8 * i));
                    m_out[8 + i] = static_cast<std::uint8_t>(m_bits[1] >> (8 * i));
                }
            }
            // A copy would store its own version of the block from its destructor, over the same
            // bytes.
            BitWriter(const BitWriter&) = delete;
            BitWriter& operator=(const BitWriter&) = delete;

            // Appends the low `bits` bits of `value` (at most 32).
            void put(std::uint32_t value, int bits)
            {
                // Lets pack pass a width of 0 for a field the mode does not have.
                if (bits <= 0)
                    return;
                // The mask drops high bits that would otherwise be ORed into the fields that
                // follow. The 64-bit one keeps the shift defined for a width of 32.
                const std::uint64_t v = value & ((std::uint64_t{1} << bits) - 1);
                const int word = m_pos >> 6, shift = m_pos & 63;
                m_bits[word] |= v << shift;
                // A field can straddle the two words: 7 bits at position 60 leave 4 in the first
                // word and put v >> 4, the other 3, in the second. At shift 0 the test fails for
                // widths up to 32, so a shift by 64, which C++ leaves undefined, does not arise.
                if (shift + bits > 64 && word == 0)
                    m_bits[1] |= v >> (64 - shift);
                m_pos += bits;
            }

        private:
            std::uint8_t* m_out;
            std::uint64_t m_bits[2] = {0, 0};
            int m_pos = 0;
        };

        // Takes the candidate by value because it rearranges endpoints and indices for storage.
        void pack(Candidate c, std::uint8_t* out)
        {
            const ModeInfo& m = kModes[c.mode];
            const bool dual = m.indexBits2 != 0;
            // The index selection bit exchanges which of the two index widths colour and alpha
            // use. This must agree with dualSpec, under which the indices were chosen.
            const int colorIndexBits = dual && c.indexSelection ? m.indexBits2 : m.indexBits;
            const int alphaIndexBits = dual && c.indexSelection ? m.indexBits : m.indexBits2;

            // The anchor index of every subset must have its top bit clear:
            // mirror the subset's indices and swap its endpoints where needed.
            if (!dual)
            {
                for (int s = 0; s < m.subsets; ++s)
                {
                    const int anchor = anchorOf(m.subsets, c.partition, s);
                    // Mirroring keeps the decoded colours because the interpolation weights are
                    // symmetric: in a 4-bit set index 11 becomes 15 - 11 = 4, and with the
                    // endpoints swapped the new entry 4 is the old entry 11.
                    if (!((c.idx[anchor] >> (m.indexBits - 1)) & 1))
                        continue;
                    for (int ch = 0; ch < 4; ++ch)
                        std::swap(c.q[s][0][ch], c.q[s][1][ch]);
                    // A unique p-bit belongs to its endpoint and has to move with it; a shared one
                    // is the same for both ends and stays.
                    if (m.pbits == PBits::Unique)
                        std::swap(c.p[s][0], c.p[s][1]);
                    for (int i = 0; i < 16; ++i)
                        if (subsetOf(m.subsets, c.partition, i) == s)
                            c.idx[i] = static_cast<std::uint8_t>(((1 << m.indexBits) - 1) - c.idx[i]);
                }
            }
            else
            {
                // Colour and alpha have separate index sets, both anchored at pixel 0, so one can
                // be mirrored without the other. That is why the colour step leaves channel 3
                // alone and the alpha step moves nothing else.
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
            // The mode is written as that many zero bits followed by a one: mode 6 puts the value
            // 64 into seven bits, with the one on top.
            w.put(1u << c.mode, c.mode + 1);
            w.put(static_cast<std::uint32_t>(c.partition), m.partitionBits);
            w.put(static_cast<std::uint32_t>(c.rotation), m.rotationBits);
            w.put(static_cast<std::uint32_t>(c.indexSelection), m.indexSelectionBits);
            // The format groups endpoints by channel: the reds of all subsets and ends, then the
            // greens, then the blues, and after them alpha where the mode stores it.
            for (int ch = 0; ch < 3; ++ch)
                for (int s = 0; s < m.subsets; ++s)
                    for (int e = 0; e < 2; ++e)
                        w.put(static_cast<std::uint32_t>(c.q[s][e][ch]), m.colorBits);
            if (m.alphaBits)
                for (int s = 0; s < m.subsets; ++s)
                    for (int e = 0; e < 2; ++e)
                        w.put(static_cast<std::uint32_t>(c.q[s][e][3]), m.alphaBits);
            // The p-bits come after all endpoints. In mode 6 the count so far is 7 mode bits, 42
            // of colour and 14 of alpha; 2 p-bits make 65 and leave 63 of the 128 for the indices.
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
                    // An anchor's top bit is known to be zero after the mirroring above and is not
                    // stored, so mode 6 needs 15 * 4 + 3 = 63 index bits.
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

        // Mode 5 block of one colour: exact, whatever the search level.
        Candidate solidCandidate(std::uint32_t colour)
        {
            Candidate best;
            best.mode = 5;
            best.error = 0.0f;
            for (int c = 0; c < 3; ++c)
            {
                const int v = static_cast<int>((colour >> (8 * c)) & 0xFFu);
                best.q[0][0][c] = g_lookup.solid[v][0];
                best.q[0][1][c] = g_lookup.solid[v][1];
            }
            // Alpha has all 8 bits here and equal endpoints, so it is exact at any index and idx2
            // can stay 0.
            best.q[0][0][3] = best.q[0][1][3] = static_cast<int>(colour >> 24);
            // Index 1 is the palette entry the solid table was built for. Its top bit is clear, so
            // pack leaves the endpoints in their order.
            std::fill(std::begin(best.idx), std::end(best.idx), std::uint8_t{1});
            return best;
        }

        class BlockEncoder
        {
        public:
            // The parameters are kept by reference and must outlive the encoder. The quality is
            // clamped here as well, since a caller can set the field directly to a value beyond
            // the last level.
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
                    // This flag decides which modes are tried and whether a channel is pinned to
                    // 255, so a single pixel with alpha 254 changes the whole search.
                    m_opaque = m_opaque && (pixels[i] >> 24) == 0xFFu;
                    m_solid = m_solid && pixels[i] == pixels[0];
                }
                m_first = pixels[0];
                // The subset of all 16 pixels, used by modes 4, 5 and 6, which do not partition
                // the block.
                m_all.count = 16;
                for (int i = 0; i < 16; ++i)
                    m_all.pixel[i] = static_cast<std::uint8_t>(i);
            }

            // Mode 6 goes first and sets an error for the other modes to beat, which lets many of
            // their attempts end early. encodeRotations needs no check here because its loop tests
            // the stopping rule itself, and perturb returns at once when the error is 0.
            Candidate encode()
            {
                Candidate best;
                if (m_solid)
                {
                    encodeSolid(best);
                    return best;
                }
                encodeMode6(best);
                if (!done(best))
                    encodeSubsets(best);
                encodeRotations(best);
                if (m_level.perturb)
                    perturb(best);
                return best;
            }

        private:
            // Whether the search may stop: the block is as good as the level asks.
            bool done(const Candidate& best) const { return best.error <= m_level.goodEnough; }

            // Modes with two or three subsets (and mode 5 unrotated for alpha).
            void encodeSubsets(Candidate& best) const
            {
                // Opaque blocks go through the modes that store no alpha and spend the bits on
                // colour, while the others need mode 5 or 7, which do store it. The steps after
                // the first are skipped once the block is good enough. At quality 0 an opaque
                // block gets no more than mode 1 with one partition here.
                if (m_opaque)
                {
                    encodePartitioned(1, m_level.partitions2, best);
                    if (m_level.moreModes && !done(best))
                        encodePartitioned(3, m_level.partitions2, best);
                    if (!done(best))
                        encodePartitioned(2, m_level.partitions3, best);
                    if (!done(best))
                        encodePartitioned(0, m_level.partitions3, best);
                }
                else
                {
                    encodeDual(5, 0, 0, best);
                    if (m_level.moreModes && !done(best))
                        encodePartitioned(7, m_level.partitions2, best);
                }
            }

            // Modes 5 and 4 with their channel rotations and index selections.
            void encodeRotations(Candidate& best) const
            {
                // Opaque blocks start at rotation 1, because without a rotation the separate alpha
                // indices would be spent on a constant.
                for (int rotation = m_opaque ? 1 : 0; rotation < 4 && !done(best); ++rotation)
                {
                    // Mode 5 without rotation has already had its turn in encodeSubsets when the
                    // block has alpha, so rotation 0 is left to mode 4.
                    if (m_level.moreModes && rotation > 0)
                        encodeDual(5, rotation, 0, best);
                    if (m_level.mode4 == 2 || (m_level.mode4 == 1 && !m_opaque))
                    {
                        // Both index selections are tried, since it depends on the block whether
                        // colour or the separate channel gains more from the wider indices.
                        encodeDual(4, rotation, 0, best);
                        encodeDual(4, rotation, 1, best);
                    }
                }
            }

            void encodeSolid(Candidate& best) const { best = solidCandidate(m_first); }

            // Used both for the first fit and for the later nudging, so that the two keep to the
            // same rules for alpha.
            FitSpec mode6Spec() const
            {
                FitSpec spec;
                spec.pbits = PBits::Unique;
                // The forced channel still matters when c1 is 3: it makes quantizeAndEvaluate
                // store alpha at its top value with both p-bits 1, which decodes to 255.
                spec.forceMax = m_opaque ? 3 : -1;
                // Opaque alpha is fixed at 255 and adds no error: fit colour only.
                spec.c1 = m_opaque ? 3 : 4;
                return spec;
            }

            void encodeMode6(Candidate& best) const
            {
                const FitSpec spec = mode6Spec();
                const Fit fit = fitSubset(m_px, m_all, spec, m_metric, m_level, m_params.leastSquares);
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

            // Modes 4 and 5 see the pixels with channel rotation - 1 and alpha
            // exchanged; colour and alpha are fitted apart.
            void rotate(int rotation, Pixels& px, Metric& metric) const
            {
                // Works on copies because each rotation starts again from the original channel
                // order. Rotation 1 exchanges red with alpha, 2 green and 3 blue; the decoder
                // exchanges them back after interpolation.
                px = m_px;
                metric = m_metric;
                if (rotation == 0)
                    return;
                for (auto& v : px.v)
                    std::swap(v[rotation - 1], v[3]);
                metric = rotateMetric(m_metric, rotation - 1);
            }

            // Describes one part of a mode 4 or 5 block: channel 3 when alphaPart is set, channels
            // 0 to 2 otherwise. The p-bits keep their default of none.
            FitSpec dualSpec(int mode, int rotation, int indexSelection, bool alphaPart) const
            {
                const ModeInfo& m = kModes[mode];
                FitSpec spec;
                spec.c0 = alphaPart ? 3 : 0;
                spec.c1 = alphaPart ? 4 : 3;
                spec.colorBits = m.colorBits;
                spec.alphaBits = m.alphaBits;
                // With index selection 0 colour takes the first index set and alpha the second;
                // selection 1 turns that round. The comparison is true for the part that owns the
                // set of m.indexBits.
                const bool firstSet = alphaPart == (indexSelection != 0);
                spec.indexBits = firstSet ? m.indexBits : m.indexBits2;
                // After rotation 2, for example, green sits in channel 3 and the constant alpha in
                // channel 1, so it is the colour part that pins channel 1.
                if (m_opaque)
                {
                    // The channel holding alpha must stay 255.
                    if (alphaPart && rotation == 0)
                        spec.forceMax = 3;
                    else if (!alphaPart && rotation > 0)
                        spec.forceMax = rotation - 1;
                }
                return spec;
            }

            void encodeDual(int mode, int rotation, int indexSelection, Candidate& best) const
            {
                Pixels px;
                Metric metric;
                rotate(rotation, px, metric);
                const FitSpec alpha = dualSpec(mode, rotation, indexSelection, true);
                // Channel 3 is a single channel and quick to fit. If its error alone is no better
                // than the best block, the colour fit cannot rescue the attempt and is skipped.
                const Fit a = fitSubset(px, m_all, alpha, metric, m_level, m_params.leastSquares);
                if (!(a.error < best.error))
                    return;
                const FitSpec color = dualSpec(mode, rotation, indexSelection, false);
                const Fit c = fitSubset(px, m_all, color, metric, m_level, m_params.leastSquares);
                const float error = a.error + c.error;
                if (!(error < best.error))
                    return;
                // Starting from a fresh candidate clears what the replaced mode left behind, such
                // as a partition number or p-bits.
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

            // Serves the modes with several subsets. Channel 3 is left out of the fit when the
            // mode stores no alpha, and no channel is forced.
            FitSpec partitionedSpec(int mode) const
            {
                const ModeInfo& m = kModes[mode];
                FitSpec spec;
                spec.c1 = m.alphaBits ? 4 : 3;
                spec.colorBits = m.colorBits;
                spec.alphaBits = m.alphaBits;
                spec.pbits = m.pbits;
                spec.indexBits = m.indexBits;
                return spec;
            }

            // Modes without alpha decode 255: the error they add.
            float missingAlphaError(int mode) const
            {
                // Uses t[3][3] alone because alpha has no other entry in the unrotated metric.
                // With weight 1 a pixel of alpha 155 adds 100^2 = 10000, and an opaque block adds
                // 0.
                float error = 0.0f;
                if (kModes[mode].alphaBits)
                    return error;
                for (int i = 0; i < 16; ++i)
                {
                    const float d = (255.0f - m_px.v[i][3]) * m_metric.t[3][3];
                    error += d * d;
                }
                return error;
            }

            // The subsets must arrive with a count of 0, as pixels are appended to them. The array
            // has room for three, and entries beyond the mode's subset count stay empty.
            static void splitSubsets(int mode, int partition, Subset (&subsets)[3])
            {
                for (int i = 0; i < 16; ++i)
                {
                    Subset& s = subsets[subsetOf(kModes[mode].subsets, partition, i)];
                    s.pixel[s.count++] = static_cast<std::uint8_t>(i);
                }
            }

            // Nudges the endpoints of the chosen block.
            void perturb(Candidate& best) const
            {
                if (best.mode < 0 || best.error <= 0.0f)
                    return;
                constexpr int kRounds = 4;
                const ModeInfo& m = kModes[best.mode];
                if (m.indexBits2)
                {
                    Pixels px;
                    Metric metric;
                    // The stored endpoints refer to rotated channels, so pixels and metric have to
                    // be rotated the same way before errors are measured.
                    rotate(best.rotation, px, metric);
                    const FitSpec alpha = dualSpec(best.mode, best.rotation, best.indexSelection, true);
                    const FitSpec color = dualSpec(best.mode, best.rotation, best.indexSelection, false);
                    Fit a, c;
                    for (int e = 0; e < 2; ++e)
                    {
                        for (int ch = 0; ch < 3; ++ch)
                            c.q[e][ch] = best.q[0][e][ch];
                        a.q[e][3] = best.q[0][e][3];
                    }
                    perturbSubset(px, m_all, alpha, metric, a, kRounds);
                    perturbSubset(px, m_all, color, metric, c, kRounds);
                    // Endpoints and indices are replaced together or not at all, since an index is
                    // right only for the palette it was chosen from.
                    if (!(a.error + c.error < best.error))
                        return;
                    for (int e = 0; e < 2; ++e)
                    {
                        for (int ch = 0; ch < 3; ++ch)
                            best.q[0][e][ch] = c.q[e][ch];
                        best.q[0][e][3] = a.q[e][3];
                    }
                    std::memcpy(best.idx, c.idx, sizeof(c.idx));
                    std::memcpy(best.idx2, a.idx, sizeof(a.idx));
                    best.error = a.error + c.error;
                    return;
                }
                const FitSpec spec = best.mode == 6 ? mode6Spec() : partitionedSpec(best.mode);
                Subset subsets[3];
                splitSubsets(best.mode, best.partition, subsets);
                // Starts as a copy so that mode, partition and the like carry over, while the
                // error is summed afresh from the missing alpha and then from each subset.
                Candidate next = best;
                next.error = missingAlphaError(best.mode);
                for (int s = 0; s < m.subsets; ++s)
                {
                    Fit fit;
                    std::memcpy(fit.q, best.q[s], sizeof(fit.q));
                    fit.p[0] = best.p[s][0];
                    fit.p[1] = best.p[s][1];
                    perturbSubset(m_px, subsets[s], spec, m_metric, fit, kRounds);
                    std::memcpy(next.q[s], fit.q, sizeof(fit.q));
                    for (int i = 0; i < subsets[s].count; ++i)
                        next.idx[subsets[s].pixel[i]] = fit.idx[subsets[s].pixel[i]];
                    next.error += fit.error;
                }
                if (next.error < best.error)
                    best = next;
            }

            // Partitions of the mode, best estimate first: the estimate is
            // each subset's squared distance from its best-fitting line.
            int rankPartitions(int mode, int channels, int keep, int* order, float* orderEstimate) const
            {
                // Fills order and orderEstimate with the partitions to try and returns how many
                // there are. keep must be at least 1, since orderEstimate[keep - 1] is read below.
                const ModeInfo& m = kModes[mode];
                // A mode can name only as many partitions as its partition field has values: mode
                // 0 with 4 bits stops at 16 even when maxPartitions is 64.
                const int available = std::min<int>(1 << m.partitionBits,
                                                     std::clamp<int>(static_cast<int>(m_params.maxPartitions), 1, 64));
                for (int i = 0; i < available; ++i)
                {
                    order[i] = i;
                    orderEstimate[i] = 0.0f;
                }
                // Here keep is ignored and the partitions go out in number order. Their estimates
                // of 0 mean that the caller's bound does not cut any of them off by estimate.
                if (!m_params.partitionEstimate)
                    return available;
                keep = std::min(keep, available);

                // Modes with the same subsets and channels share estimates.
                const int slot = (m.subsets - 2) * 2 + (channels - 3);
                // Slot 0 is two subsets with colour, 1 two subsets with alpha and 2 three subsets
                // with colour. Modes 1 and 3 thus share one pass over the partitions, as do modes
                // 0 and 2.
                float* estimate = m_estimates[slot];
                // The pass covers all 64 partitions, even if the current mode can use fewer,
                // because another mode on the same slot may need the rest.
                if (!m_estimated[slot])
                {
                    if (channels == 3)
                        estimatePartitions<3>(m.subsets, estimate);
                    else
                        estimatePartitions<4>(m.subsets, estimate);
                    m_estimated[slot] = true;
                }
                if (keep <= 8)
                {
                    // The few best by insertion, ties in partition order.
                    int count = 0;
                    for (int part = 0; part < available; ++part)
                    {
                        const float e = estimate[part];
                        // Keeps the list sorted as it grows. With keep = 2 and estimates 5, 3, 4
                        // it goes from 5 to 3, 5 and then to 3, 4, as the 4 pushes out the 5;
                        // order ends as 1, 2.
                        if (count == keep && !(e < orderEstimate[keep - 1]))
                            continue;
                        int at = count < keep ? count++ : keep - 1;
                        for (; at > 0 && e < orderEstimate[at - 1]; --at)
                        {
                            orderEstimate[at] = orderEstimate[at - 1];
                            order[at] = order[at - 1];
                        }
                        orderEstimate[at] = e;
                        order[at] = part;
                    }
                    return keep;
                }
                std::pair<float, int> ranked[64];
                for (int part = 0; part < available; ++part)
                    ranked[part] = {estimate[part], part};
                // Pairs compare by estimate and then by partition number, so ties fall the same
                // way as in the insertion above.
                std::partial_sort(ranked, ranked + keep, ranked + available);
                for (int i = 0; i < keep; ++i)
                {
                    order[i] = ranked[i].second;
                    orderEstimate[i] = ranked[i].first;
                }
                return keep;
            }

            template <int D>
            void estimatePartitions(int subsets, float* estimate) const
            {
                // Per pixel: its position in metric space and the products of
                // its coordinates, so that subset moments are plain sums.
                constexpr int kMoments = D + D * (D + 1) / 2;
                // An entry holds the D coordinates first, then the upper triangle of their
                // products row by row: 3 + 6 = 9 numbers for three channels, 4 + 10 = 14 for four.
                // The lineResidual functions read them by position, so this order must change on
                // both sides or not at all.
                float f[16][kMoments];
                float total[kMoments] = {};
                for (int i = 0; i < 16; ++i)
                {
                    float y[D];
                    for (int r = 0; r < D; ++r)
                    {
                        float s = 0.0f;
                        for (int c = 0; c < D; ++c)
                            s += m_metric.t[r][c] * m_px.v[i][c];
                        y[r] = s;
                    }
                    int k = 0;
                    for (int a = 0; a < D; ++a)
                        f[i][k++] = y[a];
                    for (int a = 0; a < D; ++a)
                        for (int b = a; b < D; ++b)
                            f[i][k++] = y[a] * y[b];
                    for (int j = 0; j < kMoments; ++j)
                        total[j] += f[i][j];
                }
                if (subsets == 2)
                {
                    // Moments of every set of pixels within one row of four
                    // (by its 4-bit mask), so that a subset's are four sums.
                    float rows[4][16][kMoments];
                    for (int r = 0; r < 4; ++r)
                    {
                        for (int j = 0; j < kMoments; ++j)
                            rows[r][0][j] = 0.0f;
                        for (int v = 1; v < 16; ++v)
                        {
                            // v & (v - 1) clears the lowest set bit; the result is smaller than v,
                            // so its entry is already filled, and the pixel of the cleared bit is
                            // added to it. For v = 6 that is entry 4 plus pixel 1 of the row.
                            const float* rest = rows[r][v & (v - 1)];
                            const float* fi = f[4 * r + __builtin_ctz(static_cast<unsigned>(v))];
                            for (int j = 0; j < kMoments; ++j)
                                rows[r][v][j] = rest[j] + fi[j];
                        }
                    }
                    for (int part = 0; part < 64; ++part)
                    {
                        // Bit i of the mask is set when pixel i belongs to subset 1, so each group
                        // of four bits picks a ready sum for one row of the block.
                        const unsigned mask = kPartitions2[part];
                        const float* r0 = rows[0][mask & 15];
                        const float* r1 = rows[1][(mask >> 4) & 15];
                        const float* r2 = rows[2][(mask >> 8) & 15];
                        const float* r3 = rows[3][mask >> 12];
                        float m1[kMoments], m0[kMoments];
                        for (int j = 0; j < kMoments; ++j)
                        {
                            m1[j] = (r0[j] + r1[j]) + (r2[j] + r3[j]);
                            // Subset 0 is what remains of the total, so its pixels need no pass of
                            // their own.
                            m0[j] = total[j] - m1[j];
                        }
                        const int n1 = __builtin_popcount(mask);
                        estimate[part] = lineResidual<D>(m0, 16 - n1) + lineResidual<D>(m1, n1);
                    }
                    return;
                }
                for (int part = 0; part < 64; ++part)
                {
                    float m1[kMoments] = {}, m2[kMoments] = {}, m0[kMoments];
                    int n1 = 0, n2 = 0;
                    {
                        // The table for three subsets gives a number per pixel instead of a mask,
                        // so the pixels are added one at a time; subset 0 again follows by
                        // subtraction.
                        for (int i = 0; i < 16; ++i)
                        {
                            const int s = kPartitions3[part][i];
                            if (s == 1)
                            {
                                ++n1;
                                for (int j = 0; j < kMoments; ++j)
                                    m1[j] += f[i][j];
                            }
                            else if (s == 2)
                            {
                                ++n2;
                                for (int j = 0; j < kMoments; ++j)
                                    m2[j] += f[i][j];
                            }
                        }
                    }
                    for (int j = 0; j < kMoments; ++j)
                        m0[j] = total[j] - m1[j] - m2[j];
                    estimate[part] =
                        lineResidual<D>(m0, 16 - n1 - n2) + lineResidual<D>(m1, n1) + lineResidual<D>(m2, n2);
                }
            }

            // 1 / n for the pixel counts of a subset (no division per estimate).
            static constexpr double kInverse[17] = {0.0,       1.0,        1.0 / 2,  1.0 / 3,  1.0 / 4,  1.0 / 5,
                                                    1.0 / 6,   1.0 / 7,    1.0 / 8,  1.0 / 9,  1.0 / 10, 1.0 / 11,
                                                    1.0 / 12,  1.0 / 13,   1.0 / 14, 1.0 / 15, 1.0 / 16};

            // Squared distance of points from their principal line, from
            // their count, sums and products.
            template <int D>
            static float lineResidual(const float* moments, int count)
            {
                if constexpr (D == 3)
                    return lineResidual3(moments, count);
                else
                    return lineResidual4(moments, count);
            }

            // Largest eigenvalue estimate of a symmetric 4 x 4 matrix: power
            // iteration from the row of largest variance (doubles have room
            // for the unnormalised powers), then the Rayleigh quotient.
            static float lineResidual4(const float* m, int count)
            {
                // A single pixel lies on a line exactly, and an empty subset has no error.
                // Returning here also keeps entry 0 of kInverse, a mere placeholder, out of use.
                if (count < 2)
                    return 0.0f;
                const double inv = kInverse[count];
                const double s0 = m[0], s1 = m[1], s2 = m[2], s3 = m[3];
                // Builds the scatter matrix from the moments: a sum of products minus the product
                // of the sums over the count. Two pixels at 0 and 10 on the first axis give s0 =
                // 10, m[4] = 100 and c00 = 100 - 100 / 2 = 50. That spread lies wholly along their
                // line, so the residual comes out as 0.
                const double c00 = m[4] - s0 * s0 * inv, c01 = m[5] - s0 * s1 * inv, c02 = m[6] - s0 * s2 * inv;
                const double c03 = m[7] - s0 * s3 * inv, c11 = m[8] - s1 * s1 * inv, c12 = m[9] - s1 * s2 * inv;
                const double c13 = m[10] - s1 * s3 * inv, c22 = m[11] - s2 * s2 * inv, c23 = m[12] - s2 * s3 * inv;
                const double c33 = m[13] - s3 * s3 * inv;
                double x = c00, y = c01, z = c02, w = c03;
                // Apart from rounding, the row with the largest diagonal entry is zero only if the
                // whole matrix is, so the iteration does not start from an empty vector while
                // there is spread to measure.
                if (c11 >= c00 && c11 >= c22 && c11 >= c33)
                {
                    x = c01;
                    y = c11;
                    z = c12;
                    w = c13;
                }
                else if (c22 >= c00 && c22 >= c33)
                {
                    x = c02;
                    y = c12;
                    z = c22;
                    w = c23;
                }
                else if (c33 > c00)
                {
                    x = c03;
                    y = c13;
                    z = c23;
                    w = c33;
                }
                double cx = 0.0, cy = 0.0, cz = 0.0, cw = 0.0;
                for (int it = 0; it < 3; ++it)
                {
                    cx = c00 * x + c01 * y + c02 * z + c03 * w;
                    cy = c01 * x + c11 * y + c12 * z + c13 * w;
                    cz = c02 * x + c12 * y + c22 * z + c23 * w;
                    cw = c03 * x + c13 * y + c23 * z + c33 * w;
                    // The last pass leaves the vector as it was and its product with the matrix in
                    // cx to cw, because the quotient below needs both.
                    if (it < 2)
                    {
                        x = cx;
                        y = cy;
                        z = cz;
                        w = cw;
                    }
                }
                const double vv = x * x + y * y + z * z + w * w;
                // Equal pixels give a zero matrix; they have no residual, and the division must
                // not happen.
                if (!(vv > 0.0))
                    return 0.0f;
                const double lambda = (x * cx + y * cy + z * cz + w * cw) / vv;
                // The trace is the total squared spread and lambda the part along the line, so the
                // difference is what lies off it. The quotient cannot exceed the largest
                // eigenvalue, so an unfinished iteration makes the residual too large rather than
                // too small. The maximum catches rounding that falls below 0.
                return static_cast<float>(std::max(c00 + c11 + c22 + c33 - lambda, 0.0));
            }

            // lineResidual for three channels, spelled out.
            static float lineResidual3(const float* m, int count)
            {
                if (count < 2)
                    return 0.0f;
                const double inv = kInverse[count];
                const double s0 = m[0], s1 = m[1], s2 = m[2];
                // The sums sit at positions 0 to 2 and the products at 3 to 8, the order in which
                // estimatePartitions<3> writes them.
                const double c00 = m[3] - s0 * s0 * inv, c01 = m[4] - s0 * s1 * inv, c02 = m[5] - s0 * s2 * inv;
                const double c11 = m[6] - s1 * s1 * inv, c12 = m[7] - s1 * s2 * inv, c22 = m[8] - s2 * s2 * inv;
                double x, y, z;
                if (c00 >= c11 && c00 >= c22)
                {
                    x = c00;
                    y = c01;
                    z = c02;
                }
                else if (c11 >= c22)
                {
                    x = c01;
                    y = c11;
                    z = c12;
                }
                else
                {
                    x = c02;
                    y = c12;
                    z = c22;
                }
                // Two steps here and the product after the loop do the same work as the three
                // passes in lineResidual4.
                for (int it = 0; it < 2; ++it)
                {
                    const double nx = c00 * x + c01 * y + c02 * z;
                    const double ny = c01 * x + c11 * y + c12 * z;
                    const double nz = c02 * x + c12 * y + c22 * z;
                    x = nx;
                    y = ny;
                    z = nz;
                }
                const double cx = c00 * x + c01 * y + c02 * z;
                const double cy = c01 * x + c11 * y + c12 * z;
                const double cz = c02 * x + c12 * y + c22 * z;
                const double vv = x * x + y * y + z * z;
                if (!(vv > 0.0))
                    return 0.0f;
                const double lambda = (x * cx + y * cy + z * cz) / vv;
                return static_cast<float>(std::max(c00 + c11 + c22 - lambda, 0.0));
            }

            // Modes 0, 1, 2, 3 and 7.
            void encodePartitioned(int mode, int keep, Candidate& best) const
            {
                // A count of 0 switches the mode off at this level. The test has to be here
                // because rankPartitions ignores keep when estimates are turned off.
                if (keep <= 0)
                    return;
                const ModeInfo& m = kModes[mode];
                const FitSpec spec = partitionedSpec(mode);
                const float alphaError = missingAlphaError(mode);
                int order[64];
                float estimate[64];
                // spec.c1 doubles as the number of channels, since the range of a partitioned mode
                // starts at 0.
                const int count = rankPartitions(mode, spec.c1, keep, order, estimate);
                // The sorted order is what makes a break enough: with a best error of 70 and no
                // alpha error, an estimate of 88 gives 88 * 0.875 = 77, and later partitions have
                // estimates at least as high. Estimates and fit errors can be compared because
                // both are measured in metric space.
                for (int k = 0; k < count; ++k)
                {
                    // The estimate is close to a lower bound of a partition's
                    // error (with some slack); the rest are estimated worse.
                    if (estimate[k] * 0.875f + alphaError >= best.error || done(best))
                        break;
                    const int part = order[k];
                    Subset subsets[3];
                    splitSubsets(mode, part, subsets);
                    Fit fits[3];
                    float error = alphaError;
                    // Fitting stops once the subsets so far have used up the best error. The test
                    // after the loop then rejects the partition, so subsets left unfitted are not
                    // read.
                    for (int s = 0; s < m.subsets && error < best.error; ++s)
                    {
                        fits[s] = fitSubset(m_px, subsets[s], spec, m_metric, m_level, m_params.leastSquares);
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
                        best.p[s][1] = fits[s].p[1];
                        // A fit sets indices for its own pixels alone, so just those are copied;
                        // together the subsets cover all 16.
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
            // Filled on demand by rankPartitions, which is const, so one encoder must not be used
            // by two threads at once. encodeBlock creates a new one for each block, and the
            // estimates belong to that block's pixels.
            mutable float m_estimates[4][64]; // valid where m_estimated is set
            mutable bool m_estimated[4] = {};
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
        // Threads that arrive while the tables are being built wait here until they are complete.
        std::call_once(g_initOnce, buildLookup);
    }

    void encodeBlock(const std::uint32_t pixels[16], std::uint8_t out[kBlockBytes], const Params& params)
    {
        // Has to come before solidCandidate and quantize, which read the tables without checking
        // that they exist.
        init();
        // Testing for a single colour here spares such a block the set-up of a BlockEncoder. The
        // result is the same either way, since encode falls back on solidCandidate too.
        bool solid = true;
        for (int i = 1; i < 16; ++i)
            solid = solid && pixels[i] == pixels[0];
        if (solid)
            pack(solidCandidate(pixels[0]), out);
        else
            pack(BlockEncoder(pixels, params).encode(), out);
    }
}
