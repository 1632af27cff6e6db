#include "occlusion/MaskedOcclusion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#define OCCLUSION_HAVE_SSE2 1
#else
#define OCCLUSION_HAVE_SSE2 0
#endif

namespace occlusion {

namespace {

constexpr unsigned kTileW = 8;
constexpr unsigned kTileH = 4;
constexpr unsigned kTilePixels = kTileW * kTileH;

// Side planes left out of a call's mask still clip at this multiple of w, far
// outside the screen, so that screen coordinates stay small enough for floats.
constexpr float kGuardBand = 4.0f;
// Without the near plane geometry is still cut at this w, keeping w positive.
constexpr float kMinW = 1e-6f;
// Relative slack on depths, on top of the rounding bounds computed per triangle.
constexpr float kDepthSlack = 4e-6f;

struct Hom {
    float x, y, w;
};

struct Edge {
    float a, b, c; // E(px, py) = a px + b py + c, scaled so that |a| + |b| = 1
};

// One triangle in pixel coordinates (x right, y down from the top-left corner),
// oriented so that its edge functions are positive inside.
struct ScreenTri {
    Edge e[3];
    float edgeSlack[3]; // rounding bound of each edge function over the screen
    float zc, dzdx, dzdy; // depth plane 1/w = zc + dzdx px + dzdy py
    float zBias;          // rounding bound of the plane over the screen
    float zMin, zMax;     // depth range of the vertices
    int x0, y0, x1, y1;   // pixels the triangle touches, inclusive, inside the screen
};

// The buffer as the kernels see it.
struct BufferView {
    float* depth;
    float* tileFar;
    unsigned width, height, tilesX, tilesY;
};

struct ConstBufferView {
    const float* depth;
    const float* tileFar;
    unsigned width, height, tilesX, tilesY;
};

// ---------------------------------------------------------------------------
// Four lanes of floats, as SSE2 registers or as plain arrays.

#if OCCLUSION_HAVE_SSE2
struct SseLanes {
    __m128 v;
    static SseLanes splat(float f) { return {_mm_set1_ps(f)}; }
    static SseLanes ramp(float f) { return {_mm_setr_ps(f, f + 1.0f, f + 2.0f, f + 3.0f)}; }
    static SseLanes load(const float* p) { return {_mm_loadu_ps(p)}; }
    void store(float* p) const { _mm_storeu_ps(p, v); }
    friend SseLanes operator+(SseLanes a, SseLanes b) { return {_mm_add_ps(a.v, b.v)}; }
    friend SseLanes operator*(SseLanes a, SseLanes b) { return {_mm_mul_ps(a.v, b.v)}; }
    friend SseLanes min(SseLanes a, SseLanes b) { return {_mm_min_ps(a.v, b.v)}; }
    friend SseLanes max(SseLanes a, SseLanes b) { return {_mm_max_ps(a.v, b.v)}; }
    // Masks: all bits set where true.
    friend SseLanes operator>=(SseLanes a, SseLanes b) { return {_mm_cmpge_ps(a.v, b.v)}; }
    friend SseLanes operator<(SseLanes a, SseLanes b) { return {_mm_cmplt_ps(a.v, b.v)}; }
    friend SseLanes operator&(SseLanes a, SseLanes b) { return {_mm_and_ps(a.v, b.v)}; }
    static SseLanes select(SseLanes mask, SseLanes a, SseLanes b) {
        return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))};
    }
    bool any() const { return _mm_movemask_ps(v) != 0; }
    float hmin() const {
        __m128 m = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
        m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_cvtss_f32(m);
    }
};
#endif

struct ScalarLanes {
    float v[4];
    // Masks are kept as 0 or 1.
    static ScalarLanes splat(float f) { return {{f, f, f, f}}; }
    static ScalarLanes ramp(float f) { return {{f, f + 1.0f, f + 2.0f, f + 3.0f}}; }
    static ScalarLanes load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
    void store(float* p) const { std::memcpy(p, v, sizeof v); }
    template <class F> static ScalarLanes map(ScalarLanes a, ScalarLanes b, F f) {
        return {{f(a.v[0], b.v[0]), f(a.v[1], b.v[1]), f(a.v[2], b.v[2]), f(a.v[3], b.v[3])}};
    }
    friend ScalarLanes operator+(ScalarLanes a, ScalarLanes b) { return map(a, b, [](float x, float y) { return x + y; }); }
    friend ScalarLanes operator*(ScalarLanes a, ScalarLanes b) { return map(a, b, [](float x, float y) { return x * y; }); }
    friend ScalarLanes min(ScalarLanes a, ScalarLanes b) { return map(a, b, [](float x, float y) { return y < x ? y : x; }); }
    friend ScalarLanes max(ScalarLanes a, ScalarLanes b) { return map(a, b, [](float x, float y) { return y > x ? y : x; }); }
    friend ScalarLanes operator>=(ScalarLanes a, ScalarLanes b) { return map(a, b, [](float x, float y) { return x >= y ? 1.0f : 0.0f; }); }
    friend ScalarLanes operator<(ScalarLanes a, ScalarLanes b) { return map(a, b, [](float x, float y) { return x < y ? 1.0f : 0.0f; }); }
    friend ScalarLanes operator&(ScalarLanes a, ScalarLanes b) { return map(a, b, [](float x, float y) { return x * y; }); }
    static ScalarLanes select(ScalarLanes mask, ScalarLanes a, ScalarLanes b) {
        return {{mask.v[0] != 0.0f ? a.v[0] : b.v[0], mask.v[1] != 0.0f ? a.v[1] : b.v[1],
                 mask.v[2] != 0.0f ? a.v[2] : b.v[2], mask.v[3] != 0.0f ? a.v[3] : b.v[3]}};
    }
    bool any() const { return v[0] != 0.0f || v[1] != 0.0f || v[2] != 0.0f || v[3] != 0.0f; }
    float hmin() const { return std::min(std::min(v[0], v[1]), std::min(v[2], v[3])); }
};

// ---------------------------------------------------------------------------
// Kernels over one 8 x 4 tile.

// Writes the occluder into the pixels whose centre it covers. Centres on an edge
// count as covered (with the rounding slack), so two triangles sharing an edge
// leave no gap between them. Returns the tile's new farthest depth.
template <class V, bool WhollyInside>
float rasteriseTile(float* tile, const ScreenTri& t, float tileX, float tileY, float zOffset)
{
    const V px[2] = {V::ramp(tileX + 0.5f), V::ramp(tileX + 4.5f)};
    const V a0 = V::splat(t.e[0].a), a1 = V::splat(t.e[1].a), a2 = V::splat(t.e[2].a);
    const V dzdx = V::splat(t.dzdx);
    const V zMin = V::splat(t.zMin);
    V farthest = V::splat(std::numeric_limits<float>::infinity());
    for (unsigned r = 0; r < kTileH; ++r) {
        const float py = tileY + static_cast<float>(r) + 0.5f;
        const V r0 = V::splat(t.e[0].b * py + t.e[0].c + t.edgeSlack[0]);
        const V r1 = V::splat(t.e[1].b * py + t.e[1].c + t.edgeSlack[1]);
        const V r2 = V::splat(t.e[2].b * py + t.e[2].c + t.edgeSlack[2]);
        const V zRow = V::splat(t.zc + t.dzdy * py + zOffset);
        const V zero = V::splat(0.0f);
        for (unsigned h = 0; h < 2; ++h) {
            const V z = max(dzdx * px[h] + zRow, zMin);
            float* p = tile + r * kTileW + h * 4;
            const V old = V::load(p);
            V now = max(old, z);
            if constexpr (!WhollyInside) {
                const V covered =
                    ((a0 * px[h] + r0) >= zero) & ((a1 * px[h] + r1) >= zero) & ((a2 * px[h] + r2) >= zero);
                now = V::select(covered, now, old);
            }
            now.store(p);
            farthest = min(farthest, now);
        }
    }
    return farthest.hmin();
}

// True when some pixel of the tile that the triangle touches has a stored depth
// no nearer than the triangle there. Only rows rowBegin..rowEnd-1 of the tile
// and pixels inside the triangle's bounding box are looked at.
template <class V>
bool testTile(const float* tile, const ScreenTri& t, float tileX, float tileY, float zOffset, unsigned rowBegin,
              unsigned rowEnd)
{
    const V px[2] = {V::ramp(tileX + 0.5f), V::ramp(tileX + 4.5f)};
    const V a0 = V::splat(t.e[0].a), a1 = V::splat(t.e[1].a), a2 = V::splat(t.e[2].a);
    const V dzdx = V::splat(t.dzdx);
    const V zMax = V::splat(t.zMax);
    const V zero = V::splat(0.0f);
    const V left = V::splat(static_cast<float>(t.x0) + 0.5f), right = V::splat(static_cast<float>(t.x1) + 1.0f);
    const V inBox[2] = {(px[0] >= left) & (px[0] < right), (px[1] >= left) & (px[1] < right)};
    for (unsigned r = rowBegin; r < rowEnd; ++r) {
        const float py = tileY + static_cast<float>(r) + 0.5f;
        // A pixel is touched when its centre is less than half a pixel (in the
        // L1 sense the edges are scaled to) outside every edge.
        const V r0 = V::splat(t.e[0].b * py + t.e[0].c + 0.5f + t.edgeSlack[0]);
        const V r1 = V::splat(t.e[1].b * py + t.e[1].c + 0.5f + t.edgeSlack[1]);
        const V r2 = V::splat(t.e[2].b * py + t.e[2].c + 0.5f + t.edgeSlack[2]);
        const V zRow = V::splat(t.zc + t.dzdy * py + zOffset);
        for (unsigned h = 0; h < 2; ++h) {
            const V touched = inBox[h] & ((a0 * px[h] + r0) >= zero) & ((a1 * px[h] + r1) >= zero) &
                              ((a2 * px[h] + r2) >= zero);
            const V z = min(dzdx * px[h] + zRow, zMax);
            const V stored = V::load(tile + r * kTileW + h * 4);
            if ((touched & (z >= stored)).any())
                return true;
        }
    }
    return false;
}

// Largest value of an edge function over the pixel centres of a tile.
inline float edgeMaxOverTile(const Edge& e, float tileX, float tileY)
{
    const float cx = tileX + kTileW * 0.5f, cy = tileY + kTileH * 0.5f;
    return e.a * cx + e.b * cy + e.c + std::fabs(e.a) * (kTileW - 1) * 0.5f + std::fabs(e.b) * (kTileH - 1) * 0.5f;
}

// Smallest value of an edge function over the pixel centres of a tile.
inline float edgeMinOverTile(const Edge& e, float tileX, float tileY)
{
    const float cx = tileX + kTileW * 0.5f, cy = tileY + kTileH * 0.5f;
    return e.a * cx + e.b * cy + e.c - std::fabs(e.a) * (kTileW - 1) * 0.5f - std::fabs(e.b) * (kTileH - 1) * 0.5f;
}

// Largest value of the depth plane over the area of a tile.
inline float planeMaxOverTile(const ScreenTri& t, float tileX, float tileY)
{
    const float x = t.dzdx > 0.0f ? tileX + kTileW : tileX;
    const float y = t.dzdy > 0.0f ? tileY + kTileH : tileY;
    return t.zc + t.dzdx * x + t.dzdy * y;
}

template <class V>
void rasterise(const BufferView& buf, const ScreenTri& t)
{
    // The depth written is the plane's smallest value over the pixel area, less
    // the rounding bound, but not below the triangle's farthest vertex.
    const float zOffset = -0.5f * (std::fabs(t.dzdx) + std::fabs(t.dzdy)) - t.zBias;
    const unsigned tx0 = static_cast<unsigned>(t.x0) / kTileW, tx1 = static_cast<unsigned>(t.x1) / kTileW;
    const unsigned ty0 = static_cast<unsigned>(t.y0) / kTileH, ty1 = static_cast<unsigned>(t.y1) / kTileH;
    for (unsigned ty = ty0; ty <= ty1; ++ty) {
        const float tileY = static_cast<float>(ty * kTileH);
        for (unsigned tx = tx0; tx <= tx1; ++tx) {
            const float tileX = static_cast<float>(tx * kTileW);
            bool reaches = true;
            for (unsigned k = 0; k < 3; ++k)
                reaches = reaches && edgeMaxOverTile(t.e[k], tileX, tileY) + t.edgeSlack[k] >= 0.0f;
            if (!reaches)
                continue;
            const unsigned index = ty * buf.tilesX + tx;
            // Nothing changes when the occluder is nowhere nearer than the tile's farthest pixel.
            const float zTop = std::min(planeMaxOverTile(t, tileX, tileY), t.zMax);
            if (zTop <= buf.tileFar[index])
                continue;
            // Every centre of the tile is covered when each edge is positive at
            // all of them (with room for rounding).
            bool whole = true;
            for (unsigned k = 0; k < 3; ++k)
                whole = whole && edgeMinOverTile(t.e[k], tileX, tileY) - t.edgeSlack[k] >= 0.0f;
            float* tile = buf.depth + index * kTilePixels;
            buf.tileFar[index] = whole ? rasteriseTile<V, true>(tile, t, tileX, tileY, zOffset)
                                       : rasteriseTile<V, false>(tile, t, tileX, tileY, zOffset);
        }
    }
}

template <class V>
bool testVisible(const ConstBufferView& buf, const ScreenTri& t)
{
    const float zOffset = 0.5f * (std::fabs(t.dzdx) + std::fabs(t.dzdy)) + t.zBias;
    const unsigned tx0 = static_cast<unsigned>(t.x0) / kTileW, tx1 = static_cast<unsigned>(t.x1) / kTileW;
    const unsigned ty0 = static_cast<unsigned>(t.y0) / kTileH, ty1 = static_cast<unsigned>(t.y1) / kTileH;
    for (unsigned ty = ty0; ty <= ty1; ++ty) {
        const float tileY = static_cast<float>(ty * kTileH);
        const unsigned rowBegin = static_cast<unsigned>(std::max(t.y0 - static_cast<int>(ty * kTileH), 0));
        const unsigned rowEnd = static_cast<unsigned>(std::min(t.y1 + 1 - static_cast<int>(ty * kTileH), int(kTileH)));
        for (unsigned tx = tx0; tx <= tx1; ++tx) {
            const float tileX = static_cast<float>(tx * kTileW);
            bool reaches = true;
            for (unsigned k = 0; k < 3; ++k)
                reaches = reaches && edgeMaxOverTile(t.e[k], tileX, tileY) + 0.5f + t.edgeSlack[k] >= 0.0f;
            if (!reaches)
                continue;
            const unsigned index = ty * buf.tilesX + tx;
            const float zTop = std::min(planeMaxOverTile(t, tileX, tileY) + t.zBias, t.zMax);
            if (zTop < buf.tileFar[index])
                continue; // hidden behind every pixel of the tile
            if (testTile<V>(buf.depth + index * kTilePixels, t, tileX, tileY, zOffset, rowBegin, rowEnd))
                return true;
        }
    }
    return false;
}

struct PixelRect {
    unsigned x0, y0, x1, y1; // inclusive
};

// The pixels a screen rectangle (in pixel coordinates, y down) touches, or false
// when it misses the screen.
bool touchedPixels(double sx0, double sy0, double sx1, double sy1, unsigned width, unsigned height, PixelRect& out)
{
    const double slack = 1e-3;
    const double fx0 = std::floor(sx0 - slack), fx1 = std::floor(sx1 + slack);
    const double fy0 = std::floor(sy0 - slack), fy1 = std::floor(sy1 + slack);
    if (!(fx1 >= 0.0 && fy1 >= 0.0 && fx0 <= width - 1.0 && fy0 <= height - 1.0))
        return false;
    out.x0 = static_cast<unsigned>(std::max(fx0, 0.0));
    out.y0 = static_cast<unsigned>(std::max(fy0, 0.0));
    out.x1 = static_cast<unsigned>(std::min(fx1, width - 1.0));
    out.y1 = static_cast<unsigned>(std::min(fy1, height - 1.0));
    return true;
}

// True when some pixel of the rectangle has a stored depth no nearer than z.
bool rectVisible(const ConstBufferView& buf, const PixelRect& r, float z)
{
    for (unsigned ty = r.y0 / kTileH; ty <= r.y1 / kTileH; ++ty) {
        for (unsigned tx = r.x0 / kTileW; tx <= r.x1 / kTileW; ++tx) {
            const unsigned index = ty * buf.tilesX + tx;
            if (z < buf.tileFar[index])
                continue;
            const float* tile = buf.depth + index * kTilePixels;
            const unsigned yBegin = std::max(r.y0, ty * kTileH), yEnd = std::min(r.y1, ty * kTileH + kTileH - 1);
            const unsigned xBegin = std::max(r.x0, tx * kTileW), xEnd = std::min(r.x1, tx * kTileW + kTileW - 1);
            for (unsigned y = yBegin; y <= yEnd; ++y)
                for (unsigned x = xBegin; x <= xEnd; ++x)
                    if (z >= tile[(y % kTileH) * kTileW + x % kTileW])
                        return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Geometry set-up.

struct Plane {
    float kx, ky, kw, d; // inside when kx x + ky y + kw w + d >= 0
    float distance(const Hom& v) const { return kx * v.x + ky * v.y + kw * v.w + d; }
};

struct ClipSet {
    Plane planes[5];
};

ClipSet makeClipSet(unsigned mask, float nearW)
{
    const float gl = (mask & ClipLeft) ? 1.0f : kGuardBand;
    const float gr = (mask & ClipRight) ? 1.0f : kGuardBand;
    const float gb = (mask & ClipBottom) ? 1.0f : kGuardBand;
    const float gt = (mask & ClipTop) ? 1.0f : kGuardBand;
    const float n = (mask & ClipNear) ? nearW : kMinW;
    return {{{1, 0, gl, 0}, {-1, 0, gr, 0}, {0, 1, gb, 0}, {0, -1, gt, 0}, {0, 0, 1, -n}}};
}

// Clips a triangle against the planes (Sutherland-Hodgman). Returns the number
// of polygon vertices written to out (0, or 3 to 8).
int clipTriangle(const Hom in[3], const ClipSet& clip, Hom out[8])
{
    unsigned outside[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        for (unsigned p = 0; p < 5; ++p)
            if (!(clip.planes[p].distance(in[i]) >= 0.0f))
                outside[i] |= 1u << p;
    if ((outside[0] & outside[1] & outside[2]) != 0)
        return 0;
    if ((outside[0] | outside[1] | outside[2]) == 0) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        return 3;
    }
    Hom bufA[9], bufB[9];
    Hom* src = bufA;
    Hom* dst = bufB;
    int count = 3;
    std::copy(in, in + 3, src);
    const unsigned planesHit = outside[0] | outside[1] | outside[2];
    for (unsigned p = 0; p < 5 && count > 0; ++p) {
        if (!(planesHit & (1u << p)))
            continue;
        const Plane& plane = clip.planes[p];
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const Hom& a = src[i];
            const Hom& b = src[(i + 1) % count];
            const float da = plane.distance(a), db = plane.distance(b);
            if (da >= 0.0f)
                dst[n++] = a;
            if ((da >= 0.0f) != (db >= 0.0f)) {
                const float s = da / (da - db);
                Hom v{a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.w + (b.w - a.w) * s};
                // Land on the inside of the plane despite rounding.
                if (p == 4)
                    v.w = std::max(v.w, -plane.d);
                dst[n++] = v;
            }
        }
        count = n;
        std::swap(src, dst);
    }
    if (count < 3)
        return 0;
    std::copy(src, src + count, out);
    return count;
}

struct ScreenVertex {
    double x, y, z;
};

// Builds the screen triangle of three projected vertices. Returns false when it
// has no area or touches no pixel of the screen. `flip` reverses the vertex order
// so that the triangle is counter-clockwise in pixel coordinates.
bool setupTriangle(ScreenVertex v0, ScreenVertex v1, ScreenVertex v2, unsigned width, unsigned height, ScreenTri& t)
{
    double area = (v1.x - v0.x) * (v2.y - v0.y) - (v2.x - v0.x) * (v1.y - v0.y);
    if (!(area != 0.0) || !std::isfinite(area))
        return false;
    if (area < 0.0) {
        std::swap(v1, v2);
        area = -area;
    }
    const double minX = std::min({v0.x, v1.x, v2.x}), maxX = std::max({v0.x, v1.x, v2.x});
    const double minY = std::min({v0.y, v1.y, v2.y}), maxY = std::max({v0.y, v1.y, v2.y});
    const double slackPx = 1e-3;
    const double fx0 = std::floor(minX - slackPx), fx1 = std::floor(maxX + slackPx);
    const double fy0 = std::floor(minY - slackPx), fy1 = std::floor(maxY + slackPx);
    if (fx1 < 0.0 || fy1 < 0.0 || fx0 > width - 1.0 || fy0 > height - 1.0)
        return false;
    t.x0 = static_cast<int>(std::max(fx0, 0.0));
    t.y0 = static_cast<int>(std::max(fy0, 0.0));
    t.x1 = static_cast<int>(std::min(fx1, width - 1.0));
    t.y1 = static_cast<int>(std::min(fy1, height - 1.0));

    // Largest magnitude of a pixel coordinate the functions are evaluated at.
    const double reach = static_cast<double>(std::max(width, height)) + kTileW;
    const ScreenVertex* vs[3] = {&v0, &v1, &v2};
    for (int k = 0; k < 3; ++k) {
        const ScreenVertex& a = *vs[k];
        const ScreenVertex& b = *vs[(k + 1) % 3];
        double ea = -(b.y - a.y), eb = b.x - a.x;
        const double norm = std::fabs(ea) + std::fabs(eb);
        ea /= norm;
        eb /= norm;
        const double ec = -(ea * a.x + eb * a.y);
        t.e[k] = {static_cast<float>(ea), static_cast<float>(eb), static_cast<float>(ec)};
        // Float evaluation of a px + b py + c: a few roundings of terms this large.
        t.edgeSlack[k] = static_cast<float>(1e-6 * (std::fabs(ec) + reach * 2.0) + 1e-4);
    }

    const double e1x = v1.x - v0.x, e1y = v1.y - v0.y, e2x = v2.x - v0.x, e2y = v2.y - v0.y;
    const double dz1 = v1.z - v0.z, dz2 = v2.z - v0.z;
    const double dzdx = (dz1 * e2y - dz2 * e1y) / area;
    const double dzdy = (dz2 * e1x - dz1 * e2x) / area;
    const double zc = v0.z - dzdx * v0.x - dzdy * v0.y;
    t.dzdx = static_cast<float>(dzdx);
    t.dzdy = static_cast<float>(dzdy);
    t.zc = static_cast<float>(zc);
    t.zMin = static_cast<float>(std::min({v0.z, v1.z, v2.z}));
    t.zMax = static_cast<float>(std::max({v0.z, v1.z, v2.z}));
    t.zBias = static_cast<float>(1e-6 * (std::fabs(zc) + (std::fabs(dzdx) + std::fabs(dzdy)) * reach * 2.0) +
                                 kDepthSlack * t.zMax);
    // The vertex depth range bounds the triangle; widen it by the same slack.
    t.zMin -= kDepthSlack * t.zMin;
    t.zMax += kDepthSlack * t.zMax;
    return std::isfinite(t.zc) && std::isfinite(t.dzdx) && std::isfinite(t.dzdy) && std::isfinite(t.zBias);
}

ScreenVertex project(const Hom& v, unsigned width, unsigned height)
{
    const double invW = 1.0 / static_cast<double>(v.w);
    return {(static_cast<double>(v.x) * invW * 0.5 + 0.5) * width, (0.5 - static_cast<double>(v.y) * invW * 0.5) * height,
            invW};
}

struct VertexReader {
    const unsigned char* base;
    std::size_t count;
    const float* m;
    VertexLayout layout;

    // False for an index out of range.
    bool read(std::uint32_t index, Hom& out) const
    {
        if (index >= count)
            return false;
        const unsigned char* p = base + static_cast<std::size_t>(index) * layout.stride;
        float x, y, zw;
        std::memcpy(&x, p, sizeof x);
        std::memcpy(&y, p + layout.offsetY, sizeof y);
        std::memcpy(&zw, p + layout.offsetZW, sizeof zw);
        if (m) {
            out.x = m[0] * x + m[4] * y + m[8] * zw + m[12];
            out.y = m[1] * x + m[5] * y + m[9] * zw + m[13];
            out.w = m[3] * x + m[7] * y + m[11] * zw + m[15];
        } else {
            out = {x, y, zw};
        }
        return true;
    }
};

// Twice the signed area of the triangle in normalised device coordinates (y up),
// up to a positive factor: positive when counter-clockwise. It holds for the part
// with w > 0 however the vertices' w are signed, so back faces are known before
// clipping.
double orientation(const Hom in[3])
{
    const double ax = in[0].x, ay = in[0].y, aw = in[0].w;
    const double bx = in[1].x, by = in[1].y, bw = in[1].w;
    const double cx = in[2].x, cy = in[2].y, cw = in[2].w;
    return ax * (by * cw - bw * cy) - ay * (bx * cw - bw * cx) + aw * (bx * cy - by * cx);
}

bool facingAway(double area, BackfaceWinding backface)
{
    switch (backface) {
    case BackfaceWinding::CW:
        return area < 0.0;
    case BackfaceWinding::CCW:
        return area > 0.0;
    case BackfaceWinding::None:
        break;
    }
    return false;
}

enum class TriangleFate { Skipped, Culled, OnScreen };

// Clips, culls and projects one triangle, calling f for each screen triangle of
// the clipped polygon.
template <class F>
TriangleFate forEachScreenTriangle(const Hom in[3], const ClipSet& clip, BackfaceWinding backface, unsigned width,
                                   unsigned height, F&& f)
{
    const double area = orientation(in);
    if (!(area != 0.0) || facingAway(area, backface))
        return TriangleFate::Culled;
    Hom poly[8];
    const int count = clipTriangle(in, clip, poly);
    if (count == 0)
        return TriangleFate::Culled;
    ScreenVertex sv[8];
    for (int i = 0; i < count; ++i)
        sv[i] = project(poly[i], width, height);
    bool onScreen = false;
    for (int i = 1; i + 1 < count; ++i) {
        ScreenTri t;
        if (setupTriangle(sv[0], sv[i], sv[i + 1], width, height, t)) {
            onScreen = true;
            if (f(t))
                break;
        }
    }
    return onScreen ? TriangleFate::OnScreen : TriangleFate::Culled;
}

bool finite(const Hom& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.w);
}

} // namespace

// ---------------------------------------------------------------------------

MaskedOcclusion::MaskedOcclusion(InstructionSet isa)
    : isa_(isa)
{
}

MaskedOcclusion::~MaskedOcclusion() = default;

std::unique_ptr<MaskedOcclusion> MaskedOcclusion::create(InstructionSet wanted)
{
    InstructionSet isa = InstructionSet::Scalar;
#if OCCLUSION_HAVE_SSE2
    if (wanted != InstructionSet::Scalar)
        isa = InstructionSet::SSE2;
#else
    (void)wanted;
#endif
    return std::unique_ptr<MaskedOcclusion>(new (std::nothrow) MaskedOcclusion(isa));
}

bool MaskedOcclusion::setResolution(unsigned width, unsigned height)
{
    if (width == 0 || height == 0 || width > maxResolution || height > maxResolution)
        return false;
    const unsigned tilesX = (width + kTileW - 1) / kTileW;
    const unsigned tilesY = (height + kTileH - 1) / kTileH;
    try {
        depth_.assign(static_cast<std::size_t>(tilesX) * tilesY * kTilePixels, 0.0f);
        tileFar_.assign(static_cast<std::size_t>(tilesX) * tilesY, 0.0f);
    } catch (const std::bad_alloc&) {
        depth_.clear();
        tileFar_.clear();
        width_ = height_ = tilesX_ = tilesY_ = 0;
        return false;
    }
    width_ = width;
    height_ = height;
    tilesX_ = tilesX;
    tilesY_ = tilesY;
    return true;
}

bool MaskedOcclusion::setNearClipPlane(float nearDistance)
{
    if (!std::isfinite(nearDistance) || !(nearDistance > 0.0f))
        return false;
    near_ = nearDistance;
    return true;
}

void MaskedOcclusion::clearBuffer()
{
    std::fill(depth_.begin(), depth_.end(), 0.0f);
    std::fill(tileFar_.begin(), tileFar_.end(), 0.0f);
}

CullingResult MaskedOcclusion::renderTriangles(const void* vertices, std::size_t vertexCount,
                                               const std::uint32_t* indices, std::size_t triangleCount,
                                               const float* modelToClip, BackfaceWinding backface,
                                               unsigned clipPlanes, VertexLayout layout)
{
    counters_.occluderTriangles.fetch_add(triangleCount, std::memory_order_relaxed);
    if (width_ == 0 || vertices == nullptr || indices == nullptr)
        return CullingResult::ViewCulled;
    const VertexReader reader{static_cast<const unsigned char*>(vertices), vertexCount, modelToClip, layout};
    const ClipSet clip = makeClipSet(clipPlanes, near_);
    const BufferView buf{depth_.data(), tileFar_.data(), width_, height_, tilesX_, tilesY_};
    std::uint64_t rasterised = 0;
    for (std::size_t i = 0; i < triangleCount; ++i) {
        Hom v[3];
        if (!reader.read(indices[i * 3], v[0]) || !reader.read(indices[i * 3 + 1], v[1]) ||
            !reader.read(indices[i * 3 + 2], v[2]) || !finite(v[0]) || !finite(v[1]) || !finite(v[2]))
            continue;
        const TriangleFate fate = forEachScreenTriangle(v, clip, backface, width_, height_, [&](const ScreenTri& t) {
#if OCCLUSION_HAVE_SSE2
            if (isa_ == InstructionSet::SSE2)
                rasterise<SseLanes>(buf, t);
            else
#endif
                rasterise<ScalarLanes>(buf, t);
            return false;
        });
        if (fate == TriangleFate::OnScreen)
            ++rasterised;
    }
    counters_.occluderRasterised.fetch_add(rasterised, std::memory_order_relaxed);
    return rasterised ? CullingResult::Visible : CullingResult::ViewCulled;
}

CullingResult MaskedOcclusion::testTriangles(const void* vertices, std::size_t vertexCount,
                                             const std::uint32_t* indices, std::size_t triangleCount,
                                             const float* modelToClip, BackfaceWinding backface,
                                             unsigned clipPlanes, VertexLayout layout) const
{
    counters_.testedTriangles.fetch_add(triangleCount, std::memory_order_relaxed);
    if (vertices == nullptr || indices == nullptr)
        return CullingResult::ViewCulled;
    if (width_ == 0)
        return CullingResult::Visible;
    const VertexReader reader{static_cast<const unsigned char*>(vertices), vertexCount, modelToClip, layout};
    // Occluders end at the near plane, so whatever of a test lies nearer is in
    // front of all of them: it is kept (cut only where w reaches 0) and then
    // passes the depth comparison.
    const ClipSet clip = makeClipSet(clipPlanes & ~static_cast<unsigned>(ClipNear), near_);
    const ConstBufferView buf{depth_.data(), tileFar_.data(), width_, height_, tilesX_, tilesY_};

    // First the rectangle around every vertex at the nearest vertex's depth:
    // when that is hidden, so is every triangle, and one pass over the vertices
    // decides. It needs every vertex beyond the near plane.
    double minX = std::numeric_limits<double>::infinity(), minY = minX, minW = minX;
    double maxX = -minX, maxY = -minX;
    bool bounded = true;
    for (std::size_t i = 0; i < triangleCount && bounded; ++i) {
        Hom v[3];
        if (!reader.read(indices[i * 3], v[0]) || !reader.read(indices[i * 3 + 1], v[1]) ||
            !reader.read(indices[i * 3 + 2], v[2]))
            continue;
        for (const Hom& h : v) {
            if (!finite(h))
                return CullingResult::Visible;
            if (!(h.w > near_)) {
                bounded = false;
                break;
            }
            const ScreenVertex p = project(h, width_, height_);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
            minW = std::min(minW, static_cast<double>(h.w));
        }
    }
    PixelRect rect;
    if (bounded && minW < std::numeric_limits<double>::infinity() &&
        touchedPixels(minX, minY, maxX, maxY, width_, height_, rect) &&
        !rectVisible(buf, rect, static_cast<float>(1.0 / minW) * (1.0f + kDepthSlack))) {
        // Hidden, unless nothing of it faces the camera inside the view.
        for (std::size_t i = 0; i < triangleCount; ++i) {
            Hom v[3];
            if (!reader.read(indices[i * 3], v[0]) || !reader.read(indices[i * 3 + 1], v[1]) ||
                !reader.read(indices[i * 3 + 2], v[2]))
                continue;
            if (forEachScreenTriangle(v, clip, backface, width_, height_, [](const ScreenTri&) { return true; }) ==
                TriangleFate::OnScreen)
                return CullingResult::Occluded;
        }
        return CullingResult::ViewCulled;
    }

    bool inView = false;
    for (std::size_t i = 0; i < triangleCount; ++i) {
        Hom v[3];
        if (!reader.read(indices[i * 3], v[0]) || !reader.read(indices[i * 3 + 1], v[1]) ||
            !reader.read(indices[i * 3 + 2], v[2]))
            continue;
        if (!finite(v[0]) || !finite(v[1]) || !finite(v[2]))
            return CullingResult::Visible;
        bool visible = false;
        const TriangleFate fate = forEachScreenTriangle(v, clip, backface, width_, height_, [&](const ScreenTri& t) {
#if OCCLUSION_HAVE_SSE2
            if (isa_ == InstructionSet::SSE2)
                visible = testVisible<SseLanes>(buf, t);
            else
#endif
                visible = testVisible<ScalarLanes>(buf, t);
            return visible;
        });
        if (visible)
            return CullingResult::Visible;
        inView = inView || fate == TriangleFate::OnScreen;
    }
    return inView ? CullingResult::Occluded : CullingResult::ViewCulled;
}

CullingResult MaskedOcclusion::testRect(float xMin, float yMin, float xMax, float yMax, float wMin) const
{
    counters_.testedRects.fetch_add(1, std::memory_order_relaxed);
    if (!std::isfinite(xMin) || !std::isfinite(yMin) || !std::isfinite(xMax) || !std::isfinite(yMax) ||
        std::isnan(wMin))
        return CullingResult::Visible;
    if (xMin > xMax || yMin > yMax || xMax < -1.0f || xMin > 1.0f || yMax < -1.0f || yMin > 1.0f)
        return CullingResult::ViewCulled;
    if (width_ == 0 || !(wMin > near_))
        return CullingResult::Visible;
    const double w = width_, h = height_;
    PixelRect r;
    if (!touchedPixels((std::max(xMin, -1.0f) * 0.5 + 0.5) * w, (0.5 - std::min(yMax, 1.0f) * 0.5) * h,
                       (std::min(xMax, 1.0f) * 0.5 + 0.5) * w, (0.5 - std::max(yMin, -1.0f) * 0.5) * h, width_,
                       height_, r))
        return CullingResult::ViewCulled;
    const ConstBufferView buf{depth_.data(), tileFar_.data(), width_, height_, tilesX_, tilesY_};
    const float z = static_cast<float>(1.0 / wMin) * (1.0f + kDepthSlack);
    return rectVisible(buf, r, z) ? CullingResult::Visible : CullingResult::Occluded;
}

float MaskedOcclusion::depthAt(unsigned x, unsigned y) const
{
    if (x >= width_ || y >= height_)
        return 0.0f;
    const std::size_t tile = static_cast<std::size_t>(y / kTileH) * tilesX_ + x / kTileW;
    return depth_[tile * kTilePixels + (y % kTileH) * kTileW + x % kTileW];
}

void MaskedOcclusion::copyDepthBuffer(std::vector<float>& out) const
{
    out.resize(static_cast<std::size_t>(width_) * height_);
    for (unsigned y = 0; y < height_; ++y)
        for (unsigned x = 0; x < width_; ++x) {
            const float z = depthAt(x, y);
            out[static_cast<std::size_t>(y) * width_ + x] = z > 0.0f ? 1.0f / z : std::numeric_limits<float>::infinity();
        }
}

Statistics MaskedOcclusion::statistics() const
{
    Statistics s;
    s.occluderTriangles = counters_.occluderTriangles.load(std::memory_order_relaxed);
    s.occluderRasterised = counters_.occluderRasterised.load(std::memory_order_relaxed);
    s.testedTriangles = counters_.testedTriangles.load(std::memory_order_relaxed);
    s.testedRects = counters_.testedRects.load(std::memory_order_relaxed);
    return s;
}

void MaskedOcclusion::resetStatistics()
{
    counters_.occluderTriangles.store(0, std::memory_order_relaxed);
    counters_.occluderRasterised.store(0, std::memory_order_relaxed);
    counters_.testedTriangles.store(0, std::memory_order_relaxed);
    counters_.testedRects.store(0, std::memory_order_relaxed);
}

} // namespace occlusion
