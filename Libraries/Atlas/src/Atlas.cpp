/*
 * Copies meshes in, has each one cut into flat charts, and places all charts in one texel
 * rectangle. Adding a mesh only validates and stores it; generating does the rest, so it can be
 * repeated with other options on the same stored meshes. Generation picks a scale, turns charts
 * into integer blocks, and packs them, shrinking the scale until they fit. It then writes texel
 * positions per chart and finally output vertices per mesh. Charts are numbered across all meshes
 * in the order they were added, and blocks, placements and chart records share that numbering.
 */
#include "atlas/Atlas.h"

#include "Internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace atlas
{
    namespace
    {
        // Auto-sized atlases never grow past this; charts are scaled down instead.
        constexpr std::uint32_t kMaxAtlasSize = 16384;
        constexpr std::uint32_t kDefaultSize = 1024;

        // Gathers interleaved data into a tight array. The copy goes through bytes, so a stride
        // need not be a multiple of four. The stride must cover the components, which addMesh
        // checks first.
        void readAttribute(const float* data, std::uint32_t stride, std::uint32_t components, std::uint32_t count,
                           std::vector<float>& out)
        {
            out.resize(std::size_t(count) * components);
            const auto* bytes = reinterpret_cast<const unsigned char*>(data);
            for (std::uint32_t i = 0; i < count; ++i)
                std::memcpy(&out[std::size_t(i) * components], bytes + std::size_t(i) * stride, components * sizeof(float));
        }

        std::uint32_t roundUp(std::uint32_t value, std::uint32_t multiple)
        {
            // Integer division drops the remainder: with a multiple of 4, 5 becomes 8 / 4 * 4 = 8,
            // while 8 becomes 11 / 4 * 4 = 8 and stays as it is.
            return (value + multiple - 1) / multiple * multiple;
        }

        struct Layout
        {
            // The border belongs to the block handed to the packer, while the padding is passed to
            // the packer separately.
            std::uint32_t border = 0;  // texels kept around each chart inside its block
            std::uint32_t padding = 0; // texels between blocks
            std::uint32_t align = 1;
        };

        // Turns each chart into the texel block the packer places; item i belongs to chart i. The
        // result depends only on the arguments, which lets generate rebuild the same blocks after
        // packing.
        std::vector<detail::PackItem> makeItems(const std::vector<const detail::ChartData*>& charts, double tpu,
                                                const Layout& layout)
        {
            std::vector<detail::PackItem> items(charts.size());
            for (std::size_t i = 0; i < charts.size(); ++i)
            {
                auto side = [&](double extent) {
                    // A chart 2.5 units wide at 10 texels per unit with a border of 1 takes 25 + 2
                    // = 27 texels, or 28 when aligned to 4.
                    const double texels = std::ceil(extent * tpu) + 2.0 * layout.border;
                    // The lower bound keeps a block from having no size. The upper one makes the
                    // conversion to an integer valid for huge extents, and at four times
                    // kMaxAtlasSize the block still counts as too large for an auto-sized atlas.
                    const double clamped = std::clamp(texels, 1.0, double(kMaxAtlasSize) * 4.0);
                    return roundUp(std::uint32_t(clamped), layout.align);
                };
                items[i] = {side(charts[i]->width), side(charts[i]->height)};
            }
            return items;
        }

        // Texels per unit at which the padded chart blocks cover about `target` texels.
        double estimateTexelsPerUnit(const std::vector<const detail::ChartData*>& charts, double target,
                                     const Layout& layout)
        {
            // The 0.5 added per side below is the average loss from rounding up to whole texels.
            // With border 1 and padding 4, a 10 x 10 unit chart at 2 texels per unit counts as
            // 26.5 * 26.5 texels.
            const double extra = 2.0 * layout.border + layout.padding;
            auto covered = [&](double tpu) {
                double sum = 0.0;
                for (const detail::ChartData* c : charts)
                    sum += (c->width * tpu + extra + 0.5) * (c->height * tpu + extra + 0.5);
                return sum;
            };
            // The covered area grows with the scale, so doubling brackets the target and bisection
            // narrows it down. The cap on the doublings ends the loop even if the target is never
            // reached. When borders and padding alone exceed the target, lo sinks towards 0 and
            // the floor below takes over.
            double lo = 0.0, hi = 1.0;
            for (int i = 0; i < 2000 && covered(hi) < target; ++i)
                hi *= 2.0;
            for (int i = 0; i < 60; ++i)
            {
                const double mid = 0.5 * (lo + hi);
                (covered(mid) < target ? lo : hi) = mid;
            }
            // With more charts than the target holds, still give the average
            // chart about one texel instead of collapsing every chart to a point.
            double surface = 0.0;
            for (const detail::ChartData* c : charts)
                surface += c->area;
            // With 100 charts on 25 square units this is sqrt(100 / 25) = 2 texels per unit, so
            // the average chart of 0.25 square units covers one texel.
            const double floor = surface > 0.0 ? std::sqrt(double(charts.size()) / surface) : 1.0;
            return std::max(lo, floor);
        }
    }

    const char* toString(AddMeshError error)
    {
        switch (error)
        {
        case AddMeshError::Success:
            return "Success";
        case AddMeshError::InvalidArgument:
            return "Invalid argument";
        case AddMeshError::InvalidIndexCount:
            return "Index count is not a multiple of three";
        case AddMeshError::IndexOutOfRange:
            return "Index out of range";
        }
        // Reached for a value outside the enumerators, which a cast can produce.
        return "Unknown error";
    }

    const char* toString(GenerateResult result)
    {
        switch (result)
        {
        case GenerateResult::Success:
            return "Success";
        case GenerateResult::NoMesh:
            return "No mesh was added";
        case GenerateResult::NoSurface:
            return "Every face is degenerate";
        case GenerateResult::DoesNotFit:
            return "The charts do not fit into the atlas resolution";
        }
        return "Unknown result";
    }

    // All checks run before anything is stored, so a refusal leaves the earlier meshes untouched.
    // Output of a previous generate also stays as it was until the next call.
    AddMeshError Atlas::addMesh(const MeshDecl& mesh)
    {
        const std::uint32_t positionStride = mesh.positionStride ? mesh.positionStride : 12;
        const std::uint32_t normalStride = mesh.normalStride ? mesh.normalStride : 12;
        const std::uint32_t uvStride = mesh.uvStride ? mesh.uvStride : 8;
        if (!mesh.positions || mesh.vertexCount == 0 || positionStride < 12 || (mesh.normals && normalStride < 12) ||
            (mesh.uvs && uvStride < 8))
            return AddMeshError::InvalidArgument;
        if (!mesh.indices && mesh.indexCount != 0)
            return AddMeshError::InvalidArgument;
        // Without indices the vertices themselves form the triangle list, so their count has to be
        // a multiple of three: 4 vertices and no indices give InvalidIndexCount.
        const std::uint32_t indexCount = mesh.indices ? mesh.indexCount : mesh.vertexCount;
        if (indexCount == 0 || indexCount % 3 != 0)
            return AddMeshError::InvalidIndexCount;
        if (mesh.indices)
        {
            for (std::uint32_t i = 0; i < indexCount; ++i)
                if (mesh.indices[i] >= mesh.vertexCount)
                    return AddMeshError::IndexOutOfRange;
        }

        Source source;
        readAttribute(mesh.positions, positionStride, 3, mesh.vertexCount, source.positions);
        if (mesh.normals)
            readAttribute(mesh.normals, normalStride, 3, mesh.vertexCount, source.normals);
        if (mesh.uvs)
            readAttribute(mesh.uvs, uvStride, 2, mesh.vertexCount, source.uvs);
        if (mesh.indices)
            source.indices.assign(mesh.indices, mesh.indices + indexCount);
        else
        {
            source.indices.resize(indexCount);
            for (std::uint32_t i = 0; i < indexCount; ++i)
                source.indices[i] = i;
        }
        source.epsilon = mesh.epsilon;
        m_sources.push_back(std::move(source));
        return AddMeshError::Success;
    }

    // Leaves m_sources alone, since generate calls this first and then rebuilds from them.
    void Atlas::clearOutput()
    {
        m_meshes.clear();
        m_charts.clear();
        m_width = m_height = 0;
        m_texelsPerUnit = 0.0f;
    }

    GenerateResult Atlas::generate(const ChartOptions& chartOptions, const PackOptions& pack)
    {
        clearOutput();
        if (m_sources.empty())
            return GenerateResult::NoMesh;

        std::vector<detail::MeshCharts> meshCharts;
        // Pointers to chart data inside these results are collected below; reserving up front
        // keeps the results from being moved while the list grows.
        meshCharts.reserve(m_sources.size());
        std::vector<const detail::ChartData*> charts;
        std::vector<std::uint32_t> firstChart; // per mesh: atlas-wide index of its first chart
        for (const Source& source : m_sources)
        {
            meshCharts.push_back(detail::buildCharts(source, chartOptions, pack.rotateChartsToAxis));
            // Meshes with 3, 0 and 5 charts get first indices 0, 3 and 3. Adding a face's
            // mesh-local chart number gives its atlas-wide one.
            firstChart.push_back(std::uint32_t(charts.size()));
            for (const detail::ChartData& c : meshCharts.back().charts)
                charts.push_back(&c);
        }
        if (charts.empty())
            return GenerateResult::NoSurface;

        Layout layout;
        layout.border = pack.bilinear ? 1 : 0;
        layout.padding = pack.padding;
        if (pack.blockAlign)
        {
            layout.align = 4;
            // Blocks stay on the 4-texel grid only if the gaps between them are multiples of 4 as
            // well, so a padding of 5 becomes 8.
            layout.padding = roundUp(layout.padding, 4);
        }
        // Checked after the rounding above, because the subtraction below is unsigned and would
        // wrap around.
        if (pack.resolution > 0 && pack.resolution <= layout.padding)
            return GenerateResult::DoesNotFit;

        const bool fixedSize = pack.resolution > 0;
        double tpu = double(pack.texelsPerUnit);
        // Written as a negated comparison so that NaN, like zero and negative values, selects the
        // estimate.
        if (!(tpu > 0.0) || !std::isfinite(tpu))
        {
            // A fixed atlas aims at 80 percent cover because packing leaves gaps: resolution 512
            // with padding 4 targets 508 * 508 * 0.8, about 206451 texels. An auto-sized atlas can
            // grow instead and needs no such reserve.
            const double side = fixedSize ? double(pack.resolution - layout.padding) : double(kDefaultSize);
            tpu = estimateTexelsPerUnit(charts, side * side * (fixedSize ? 0.8 : 1.0), layout);
        }

        std::vector<detail::Placement> placements;
        std::uint32_t width = 0, height = 0;
        bool packed = false;
        // Each failed attempt shrinks the scale by a tenth, also when the caller chose it, so
        // texelsPerUnit() may report less than was asked for. After 200 attempts the scale is
        // below a billionth of the start and the charts are given up as not fitting.
        for (int attempt = 0; attempt < 200 && !packed; ++attempt)
        {
            const std::vector<detail::PackItem> items = makeItems(charts, tpu, layout);
            if (fixedSize)
            {
                std::uint32_t usedW = 0, usedH = 0;
                packed = detail::packSkyline(items, layout.padding, pack.resolution, pack.resolution, pack.rotateCharts,
                                             placements, usedW, usedH);
                width = height = pack.resolution;
            }
            else
            {
                double area = 0.0;
                std::uint32_t widestNeeded = 0; // the widest block, turned when turning is allowed
                for (const detail::PackItem& item : items)
                {
                    area += double(item.width + layout.padding) * double(item.height + layout.padding);
                    widestNeeded = std::max(widestNeeded, pack.rotateCharts ? std::min(item.width, item.height) : item.width);
                }
                // The widest block needs padding on both of its sides; a narrower atlas could not
                // hold it.
                const double minWidth = double(widestNeeded) + 2.0 * layout.padding;
                const double estimate = std::max(std::ceil(std::sqrt(area)), minWidth);
                static constexpr double kOnce[] = {1.0};
                // The unscaled width comes first and a later one wins only with a strictly smaller
                // area, so ties keep the first result.
                static constexpr double kSweep[] = {1.0, 0.7, 0.8, 0.9, 1.1, 1.2, 1.35, 1.5};
                const double* factors = pack.bruteForce ? kSweep : kOnce;
                const std::size_t factorCount = pack.bruteForce ? std::size(kSweep) : 1;
                std::uint64_t bestArea = std::numeric_limits<std::uint64_t>::max();
                for (std::size_t f = 0; f < factorCount; ++f)
                {
                    const double w = std::max(std::ceil(estimate * factors[f]), minWidth);
                    // If every width is skipped here, packed stays false and the next attempt runs
                    // at a smaller scale.
                    if (w > double(kMaxAtlasSize))
                        continue;
                    // Kept apart from placements so that a failed or larger try does not overwrite
                    // the best layout so far.
                    std::vector<detail::Placement> candidate;
                    std::uint32_t usedW = 0, usedH = 0;
                    if (!detail::packSkyline(items, layout.padding, roundUp(std::uint32_t(w), layout.align),
                                             kMaxAtlasSize, pack.rotateCharts, candidate, usedW, usedH))
                        continue;
                    const std::uint64_t a = std::uint64_t(usedW) * usedH;
                    if (a < bestArea)
                    {
                        bestArea = a;
                        placements = std::move(candidate);
                        width = usedW;
                        height = usedH;
                        packed = true;
                    }
                }
            }
            if (!packed)
                tpu *= 0.9;
            if (!(tpu > 0.0))
                break;
        }
        if (!packed)
            return GenerateResult::DoesNotFit;

        m_width = width;
        m_height = height;
        m_texelsPerUnit = float(tpu);

        // Chart vertices in texels.
        std::vector<std::vector<float>> texel(charts.size());
        m_charts.resize(charts.size());
        // The scale has not changed since the successful attempt, so these are the blocks that
        // were packed. The double is used, not the rounded m_texelsPerUnit, which could round a
        // side differently.
        const std::vector<detail::PackItem> items = makeItems(charts, tpu, layout);
        for (std::size_t m = 0, chart = 0; m < meshCharts.size(); ++m)
        {
            for (const detail::ChartData& c : meshCharts[m].charts)
            {
                const detail::Placement& place = placements[chart];
                Chart& info = m_charts[chart];
                info.meshIndex = std::uint32_t(m);
                info.faceCount = std::uint32_t(c.faces.size());
                info.x = place.x;
                info.y = place.y;
                // The placement is for the turned block, while items holds the unturned size, so
                // the sides swap.
                info.width = place.rotated ? items[chart].height : items[chart].width;
                info.height = place.rotated ? items[chart].width : items[chart].height;
                info.rotated = place.rotated;

                const double x0 = double(place.x) + layout.border, y0 = double(place.y) + layout.border;
                const double x1 = double(place.x + info.width) - layout.border;
                const double y1 = double(place.y + info.height) - layout.border;
                const double extentV = c.height * tpu;
                std::vector<float>& out = texel[chart];
                out.resize(c.u.size() * 2);
                for (std::size_t i = 0; i < c.u.size(); ++i)
                {
                    double x = c.u[i] * tpu, y = c.v[i] * tpu;
                    // In a chart of 30 x 10 texels the point (30, 0) moves to (10, 30) and (0, 10)
                    // moves to (0, 0), so the turned chart fills 10 x 30 and still starts at the
                    // origin.
                    if (place.rotated)
                    {
                        // Quarter turn counter-clockwise keeps the winding.
                        const double rx = extentV - y;
                        y = x;
                        x = rx;
                    }
                    // Rounding can carry a point slightly past the chart's edge; clamping keeps it
                    // out of the border texels.
                    out[2 * i] = float(std::clamp(x0 + x, x0, x1));
                    out[2 * i + 1] = float(std::clamp(y0 + y, y0, y1));
                }
                ++chart;
            }
        }

        const float invW = 1.0f / float(width), invH = 1.0f / float(height);
        m_meshes.resize(m_sources.size());
        for (std::size_t m = 0; m < m_sources.size(); ++m)
        {
            const Source& source = m_sources[m];
            const detail::MeshCharts& mc = meshCharts[m];
            Mesh& mesh = m_meshes[m];
            mesh.chartCount = std::uint32_t(mc.charts.size());
            mesh.indices.resize(source.indices.size());
            mesh.vertices.reserve(source.positions.size() / 3);
            // One output vertex per (chart, source vertex), numbered in triangle order.
            std::unordered_map<std::uint64_t, std::uint32_t> lookup;
            lookup.reserve(source.indices.size());
            for (std::size_t f = 0; f < source.indices.size() / 3; ++f)
            {
                const std::int32_t local = mc.faceChart[f];
                const std::int32_t chart = local < 0 ? -1 : std::int32_t(firstChart[m]) + local;
                for (std::uint32_t k = 0; k < 3; ++k)
                {
                    const std::uint32_t s = source.indices[3 * f + k];
                    // The upper half holds the chart plus one, so degenerate faces with chart -1
                    // get 0 there. Vertex 7 in chart 2 has the key 3 * 2^32 + 7. A vertex used by
                    // two charts therefore yields two output vertices with the same xref.
                    const std::uint64_t key = (std::uint64_t(std::uint32_t(chart + 1)) << 32) | s;
                    // The current vertex count is the index a new vertex will get, and it is
                    // stored only if the key is new, so the map and the push below stay in step.
                    auto [it, inserted] = lookup.try_emplace(key, std::uint32_t(mesh.vertices.size()));
                    if (inserted)
                    {
                        Vertex v;
                        v.xref = s;
                        v.chartIndex = chart;
                        if (local >= 0)
                        {
                            const detail::ChartData& c = mc.charts[std::size_t(local)];
                            // facePlace is the face's position in the chart's own face list, and
                            // corners holds three entries per face in that order.
                            const std::uint32_t cv = c.corners[3 * mc.facePlace[f] + k];
                            v.uv[0] = texel[std::size_t(chart)][2 * cv];
                            v.uv[1] = texel[std::size_t(chart)][2 * cv + 1];
                            // Multiplying by a rounded reciprocal can land just above 1, hence the
                            // cap.
                            v.normalizedUv[0] = std::min(1.0f, v.uv[0] * invW);
                            v.normalizedUv[1] = std::min(1.0f, v.uv[1] * invH);
                        }
                        mesh.vertices.push_back(v);
                    }
                    mesh.indices[3 * f + k] = it->second;
                }
            }
        }
        return GenerateResult::Success;
    }
}
