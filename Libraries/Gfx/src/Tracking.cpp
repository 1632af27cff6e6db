// Front end: change tracking, the reuse of view groups and the frame's change flag.

#include <algorithm>
#include <cstring>

#include "FrontEnd.h"

namespace gfx::detail
{
    namespace
    {
        using Kind = Tracking::Kind;

        // A 64-bit hash of words and bytes (a multiply and shift per word).
        class Hash
        {
        public:
            // The result depends on the order of the words, so a walk must add the same things in
            // the same order each frame for equal work to match.
            void add(std::uint64_t word)
            {
                h = (h ^ word) * 0x9E3779B97F4A7C15ull;
                // A multiply carries changes only towards the high bits; the shift brings them
                // back down so that they reach the low ones too.
                h ^= h >> 29;
            }
            void bytes(const void* data, std::size_t n)
            {
                const auto* p = static_cast<const std::uint8_t*>(data);
                // The length goes in first. One zero byte and two zero bytes are both padded to
                // the same word and would otherwise hash alike.
                add(n);
                for (; n >= 8; p += 8, n -= 8)
                {
                    std::uint64_t word;
                    // Copied rather than cast, as the data need not be aligned to 8 bytes.
                    std::memcpy(&word, p, 8);
                    add(word);
                }
                if (n)
                {
                    // The rest is padded with zeros: 11 bytes add the length, one full word, and
                    // one word with the last 3 bytes.
                    std::uint64_t word = 0;
                    std::memcpy(&word, p, n);
                    add(word);
                }
            }
            // Compares bits, not values: 0.0 and -0.0 count as different, which costs at most a
            // needless replay.
            void floats(const float* values, std::size_t n) { bytes(values, n * sizeof(float)); }
            std::uint64_t value() const { return h; }

        private:
            std::uint64_t h = 0x243F6A8885A308D3ull;
        };

        // The token of a content already seen: the unit's own last output.
        constexpr std::uint64_t selfToken = ~std::uint64_t(0);

        // One unit's walk over its views: its signature and what it writes.
        class Walk
        {
        public:
            // One walk covers all views of a unit, adding to the same sig and outputs. The unit's
            // left list is read along the way, so noteReplay may replace it only after the walk.
            Walk(Context& context, const Tracking::Unit* unit) : c(context), unit(unit) {}

            Hash sig;
            std::vector<std::uint32_t> outputs;

            // A resource read: its key and the revision of its content.
            void input(std::uint32_t key)
            {
                // With the key and the revision both hashed, the signature changes when another
                // resource is bound and also when the same one gets new content.
                sig.add(key);
                sig.add(token(key));
            }
            // A resource written: read too, as a write may keep part of it.
            void output(std::uint32_t key)
            {
                // The list may name a resource several times, for example when two views draw to
                // one texture. trackFrame sorts it and removes the repeats.
                input(key);
                outputs.push_back(key);
            }

            void view(const ViewState& v, ViewId id)
            {
                // A fixed word opens each view, with the id in its low 32 bits. Blits and computes
                // open with words of their own, which keeps the parts of a signature apart.
                sig.add(0x5649455700000000ull | id);
                sig.add(std::uint64_t(v.rect.x) | std::uint64_t(v.rect.y) << 16 | std::uint64_t(v.rect.width) << 32 |
                        std::uint64_t(v.rect.height) << 48);
                sig.add(std::uint64_t(v.scissor.x) | std::uint64_t(v.scissor.y) << 16 |
                        std::uint64_t(v.scissor.width) << 32 | std::uint64_t(v.scissor.height) << 48);
                std::uint32_t depthBits;
                // The float's bits are hashed, so no rounding can hide a change in the clear
                // depth.
                std::memcpy(&depthBits, &v.clearDepth, 4);
                sig.add(std::uint64_t(v.clearFlags) | std::uint64_t(v.clearStencil) << 16 | std::uint64_t(v.mode) << 24 |
                        std::uint64_t(depthBits) << 32);
                sig.add(v.clearRgba);
                sig.floats(v.view, 16);
                sig.floats(v.proj, 16);
                sig.add(v.frameBuffer.idx);
                // A view without a live frame buffer draws to the back buffer. All such views
                // share one key, so units drawing there see each other's writes as changes.
                if (!c.fbAlloc.alive(v.frameBuffer.idx))
                {
                    output(Tracking::key(Kind::BackBuffer, 0));
                    return;
                }
                const FrameBufferRec& fb = c.frameBuffers[v.frameBuffer.idx];
                for (std::uint8_t a = 0; a < fb.num; ++a)
                {
                    const Attachment& at = fb.attachments[a];
                    sig.add(std::uint64_t(at.access) | std::uint64_t(at.mip) << 8 | std::uint64_t(at.layer) << 24 |
                            std::uint64_t(at.numLayers) << 40 | std::uint64_t(at.resolve) << 56);
                    // A destroyed attachment still adds its settings to the signature but is not
                    // an output, as there is no content to follow.
                    if (c.textureAlloc.alive(at.handle.idx))
                        output(Tracking::key(Kind::Texture, at.handle.idx));
                }
            }

            void blit(const BlitItem& b)
            {
                sig.add(0x424c495400000000ull);
                sig.bytes(&b, sizeof b);
                // Source and target both count as read; the target is also listed as written.
                input(Tracking::key(Kind::Texture, b.src));
                output(Tracking::key(Kind::Texture, b.dst));
            }

            void draw(const Frame& f, const Draw& d)
            {
                sig.add(d.state);
                sig.add(std::uint64_t(d.stencil) | std::uint64_t(d.stencilBack) << 32);
                sig.add(std::uint64_t(d.blendFactor) | std::uint64_t(d.depth) << 32);
                // The serial sets a new program apart from an older one that had the same handle.
                sig.add(std::uint64_t(d.program) | std::uint64_t(c.programs[d.program].serial) << 16);
                sig.add(std::uint64_t(d.numVertices) | std::uint64_t(d.numInstances) << 32);
                sig.add(std::uint64_t(d.scissor.x) | std::uint64_t(d.scissor.y) << 16 |
                        std::uint64_t(d.scissor.width) << 32 | std::uint64_t(d.scissor.height) << 48);
                if (d.hasIndices)
                {
                    const std::uint32_t size = d.index32 ? 4 : 2;
                    sig.add(std::uint64_t(d.numIndices) | std::uint64_t(size) << 32 | std::uint64_t(d.indexKind) << 40);
                    // Transient indices are hashed by content, and their offset is left out, so
                    // the same data at another place in the next frame still matches. A real
                    // buffer is covered by its revision, and there the offset has to be hashed as
                    // well.
                    if (d.indexKind == BufferKind::Count)
                        transient(f.transientIb, d.indexByteOffset, std::uint64_t(d.numIndices) * size);
                    else
                    {
                        input(bufferKey(d.indexKind, d.indexHandle));
                        sig.add(d.indexByteOffset);
                    }
                }
                if (d.hasInstanceData)
                {
                    sig.add(d.instanceStride);
                    // Instance data lies in the transient vertex storage, so its bytes are hashed
                    // like other transient data.
                    transient(f.transientVb, d.instanceOffset, std::uint64_t(d.numInstances) * d.instanceStride);
                }
                sig.add(d.numMatrices);
                // The matrices are hashed and transform is not, so equal matrices at another index
                // still match. Transform 3 with 2 matrices needs 80 floats to be present.
                if (std::uint64_t(d.transform + d.numMatrices) * 16 <= f.matrices.size())
                    sig.floats(f.matrices.data() + std::size_t(d.transform) * 16, std::size_t(d.numMatrices) * 16);
                uniforms(f, d);
                bindings(f, d);
                for (std::uint8_t slot = 0; slot < kMaxStreams; ++slot)
                {
                    if (!(d.streamMask & (1u << slot)))
                        continue;
                    const Stream& s = d.stream(f.streams, slot);
                    // The slot is part of the word, so moving a stream to another slot changes the
                    // signature.
                    sig.add(std::uint64_t(slot) | std::uint64_t(s.layout) << 8 | std::uint64_t(s.stride) << 24 |
                            std::uint64_t(s.numVertices) << 32);
                    if (s.kind == BufferKind::Count)
                        transient(f.transientVb, s.byteOffset, std::uint64_t(s.numVertices) * s.stride);
                    else
                    {
                        input(bufferKey(s.kind, s.handle));
                        sig.add(s.byteOffset);
                    }
                }
            }

            void compute(const Frame& f, const ComputeItem& item)
            {
                sig.add(0x434f4d5000000000ull);
                sig.add(std::uint64_t(item.draw.program) | std::uint64_t(c.programs[item.draw.program].serial) << 16);
                sig.add(std::uint64_t(item.groups[0]) | std::uint64_t(item.groups[1]) << 32);
                sig.add(item.groups[2]);
                uniforms(f, item.draw);
                bindings(f, item.draw);
                for (std::uint8_t stage = 0; stage < kMaxStages; ++stage)
                {
                    if (!(item.imageMask & (1u << stage)))
                        continue;
                    const ImageBinding& image = item.images[stage];
                    sig.add(std::uint64_t(stage) | std::uint64_t(image.mip) << 8 | std::uint64_t(image.access) << 16 |
                            std::uint64_t(image.format) << 24);
                    const std::uint32_t key = Tracking::key(Kind::Texture, image.texture);
                    // Any access other than Read counts as a write, and output() hashes the old
                    // content as well because a write may leave part of it in place.
                    if (image.access == Access::Read)
                        input(key);
                    else
                        output(key);
                }
            }

        private:
            // Gives a unit's own last output a fixed token, so that its own writes do not look
            // like news. Say a target has revision 5 in frame 1 and gets 9 in the replay. Frame 2
            // finds 9 in left and hashes selfToken, which is a new signature, so it replays once
            // more and leaves 10. Frame 3 hashes selfToken again, the signature matches, and a
            // group can be reused.
            std::uint64_t token(std::uint32_t key)
            {
                const std::uint64_t revision = c.tracking.revision(key);
                if (unit)
                {
                    // The binary search needs left sorted by key, which holds because noteReplay
                    // fills it from the sorted outputs. A revision of 0 makes the search start at
                    // the first pair with this key.
                    const auto it = std::lower_bound(unit->left.begin(), unit->left.end(),
                                                     std::make_pair(key, std::uint64_t(0)));
                    if (it != unit->left.end() && it->first == key && it->second == revision)
                        return selfToken;
                }
                return revision;
            }

            static std::uint32_t bufferKey(BufferKind kind, std::uint16_t handle)
            {
                switch (kind)
                {
                case BufferKind::Vertex: return Tracking::key(Kind::VertexBuffer, handle);
                case BufferKind::Index: return Tracking::key(Kind::IndexBuffer, handle);
                case BufferKind::DynamicVertex: return Tracking::key(Kind::DynamicVertexBuffer, handle);
                // Takes every kind not named above, so callers must deal with BufferKind::Count
                // first, as draw() does.
                default: return Tracking::key(Kind::DynamicIndexBuffer, handle);
                }
            }

            // Bytes of the frame's transient storage, bounded by what the frame holds.
            void transient(const PodArray<std::uint8_t>& storage, std::uint64_t offset, std::uint64_t size)
            {
                // Callers widen to 64 bits before they multiply, so offset and size do not wrap
                // ahead of this test. A range that does not fit adds a fixed word and nothing is
                // read.
                if (offset + size <= storage.capacity())
                    sig.bytes(storage.data() + offset, std::size_t(size));
                else
                    sig.add(~0ull);
            }

            void uniforms(const Frame& f, const Draw& d)
            {
                for (std::uint32_t i = d.uniformBegin; i < d.uniformEnd && i < f.uniformRefs.size(); ++i)
                {
                    const UniformRef& ref = f.uniformRefs[i];
                    // ref.num counts elements and per the floats in each, so 3 elements of 4
                    // floats hash 12 floats.
                    const std::uint64_t floats = std::uint64_t(ref.num) * c.uniforms[ref.uniform].per;
                    sig.add(std::uint64_t(ref.uniform) | std::uint64_t(ref.num) << 16);
                    // The values are hashed without their offset, so a uniform stored elsewhere in
                    // the next frame's data still matches.
                    if (ref.offset + floats <= f.uniformData.size())
                        sig.floats(f.uniformData.data() + ref.offset, std::size_t(floats));
                }
            }

            void bindings(const Frame& f, const Draw& d)
            {
                for (std::uint8_t stage = 0; stage < kMaxStages; ++stage)
                {
                    if (!(d.bindingMask & (1u << stage)))
                        continue;
                    const Binding& b = d.binding(f.bindings, stage);
                    sig.add(std::uint64_t(stage) | std::uint64_t(b.sampler) << 8 | std::uint64_t(b.flags) << 32);
                    // Sampling a texture makes it an input. This is how a unit notices that
                    // another unit, or an update call, has changed what it samples.
                    input(Tracking::key(Kind::Texture, b.texture));
                }
            }

            Context& c;
            const Tracking::Unit* unit;
        };

        // The work of one view in the frame, found through the buckets below.
        struct Buckets
        {
            // Each start list has kMaxViews + 1 entries. The work of view v sits in the order list
            // from start[v] up to, but not including, start[v + 1], so an empty view has two equal
            // bounds.
            std::vector<std::uint32_t> drawStart, computeStart, blitStart;
            std::vector<std::uint32_t> draws, computes, blits;

            template <typename T, typename View>
            static void fill(const std::vector<T>& items, View view, std::vector<std::uint32_t>& start,
                             std::vector<std::uint32_t>& order)
            {
                // A counting sort that keeps submission order. Items of views 2, 0, 2 give the
                // starts 0, 1, 1, 3 for views 0 to 3 and the order 1, 0, 2. Counting one place
                // further along is what lets the running sum produce starts instead of ends. Every
                // item's view must be below kMaxViews.
                start.assign(kMaxViews + 1, 0);
                for (const T& item : items)
                    ++start[view(item) + 1];
                for (std::uint32_t v = 0; v < kMaxViews; ++v)
                    start[v + 1] += start[v];
                order.resize(items.size());
                // Filling moves the positions forward, so it works on a copy; start is still
                // needed for the lookups.
                std::vector<std::uint32_t> fillAt(start.begin(), start.end() - 1);
                for (std::uint32_t i = 0; i < items.size(); ++i)
                    order[fillAt[view(items[i])]++] = i;
            }

            explicit Buckets(const Frame& f)
            {
                fill(f.draws, [](const Draw& d) { return d.view; }, drawStart, draws);
                fill(f.computes, [](const ComputeItem& c) { return c.draw.view; }, computeStart, computes);
                fill(f.blits, [](const BlitItem& b) { return b.view; }, blitStart, blits);
            }
        };

        // Adds a view's work to the walk; false when the view has none.
        bool walkView(Walk& walk, Context& c, const Frame& f, const Buckets& b, ViewId id)
        {
            // A view can have blits without being marked as used, and it still counts as work.
            const bool hasBlits = b.blitStart[id] != b.blitStart[id + 1];
            if (!hasBlits && !f.viewUsed[id])
                return false;
            for (std::uint32_t i = b.blitStart[id]; i < b.blitStart[id + 1]; ++i)
                walk.blit(f.blits[b.blits[i]]);
            if (!f.viewUsed[id])
                return true;
            // The blits went in before this and can stand alone; the view's state, computes and
            // draws count only for a used view.
            walk.view(c.views[id], id);
            for (std::uint32_t i = b.computeStart[id]; i < b.computeStart[id + 1]; ++i)
                walk.compute(f, f.computes[b.computes[i]]);
            for (std::uint32_t i = b.drawStart[id]; i < b.drawStart[id + 1]; ++i)
                walk.draw(f, f.draws[b.draws[i]]);
            return true;
        }

        // Whether every output still holds what the unit's last replay left in it.
        bool outputsAsLeft(Tracking& t, const Tracking::Unit& unit, const std::vector<std::uint32_t>& outputs)
        {
            // Both lists are sorted and free of repeats, so they can be compared entry by entry. A
            // different revision means that something else has written to the output since, and
            // the unit has to run again even with equal work.
            if (outputs.size() != unit.left.size())
                return false;
            for (std::size_t i = 0; i < outputs.size(); ++i)
                if (unit.left[i].first != outputs[i] || t.revision(outputs[i]) != unit.left[i].second)
                    return false;
            return true;
        }

        // After a replay: outputs get new revisions when the work changed, else the ones it left last time
        // (the same work on the same inputs leaves the same content).
        void noteReplay(Tracking& t, Tracking::Unit& unit, std::uint64_t signature,
                        const std::vector<std::uint32_t>& outputs)
        {
            const bool same = unit.ran && signature == unit.lastRunSignature && unit.left.size() == outputs.size();
            std::vector<std::pair<std::uint32_t, std::uint64_t>> left;
            // The new list is built aside, because the loop still reads the old one.
            left.reserve(outputs.size());
            for (std::size_t i = 0; i < outputs.size(); ++i)
            {
                // A reference into the tracker: the assignments below change what later units see
                // for this output.
                std::uint64_t& revision = t.revision(outputs[i]);
                // Going back to the old revision lets readers of this output stay unchanged. If a
                // unit left 7, another write made it 12, and the unit repeats the same work, the
                // output is 7 again and a group that sampled it at 7 still matches.
                if (same && unit.left[i].first == outputs[i])
                    revision = unit.left[i].second;
                else
                    revision = t.next++;
                left.emplace_back(outputs[i], revision);
            }
            unit.left = std::move(left);
            unit.lastRunSignature = signature;
            unit.ran = true;
        }
    }

    void trackFrame(Context& c, Frame& f)
    {
        Tracking& t = c.tracking;
        // The flags describe this frame only, so those of the last frame are cleared even when
        // nothing gets reused now.
        std::fill(t.reused.begin(), t.reused.end(), std::uint8_t(0));
        c.stats.frameChanged = false;
        c.stats.numReusedViews = 0;
        // The buckets hold positions in the frame's lists, so nothing may be removed from these
        // until all units have been walked.
        const Buckets buckets(f);
        const std::uint32_t frameNumber = f.number;
        std::uint32_t units = 0;
        std::vector<std::uint8_t> skip(kMaxViews, 0);
        bool anySkipped = false;

        // Units in replay order: a declared group at its first view with work, a run of other views until the
        // next group.
        const auto viewAt = [&f](std::uint16_t pos) {
            // An entry out of range falls back to its own position, so the result can index the
            // per-view tables.
            return f.viewOrder[pos] < kMaxViews ? f.viewOrder[pos] : ViewId(pos);
        };
        std::vector<ViewId> views;
        std::uint16_t pos = 0;
        while (pos < kMaxViews)
        {
            // The views of one group, or a run of views in none (-1), as they come in the replay order.
            const std::int16_t group = t.groupOf[viewAt(pos)];
            views.clear();
            // pos moves past the whole stretch here, so the continues further down cannot stall
            // the outer loop.
            for (; pos < kMaxViews && t.groupOf[viewAt(pos)] == group; ++pos)
                views.push_back(viewAt(pos));
            // The pointer stays valid because the group list is not changed during this function.
            Tracking::Unit* unit = group >= 0 ? &t.groups[std::size_t(group)].unit : nullptr;
            // The unit starts at its first view with work (a run is known by it).
            std::size_t first = 0;
            // Leading views without work are passed over, so an idle view in front does not change
            // which run this is.
            while (first < views.size() && !f.viewUsed[views[first]] &&
                   buckets.blitStart[views[first]] == buckets.blitStart[views[first] + 1])
                ++first;
            if (first == views.size())
                continue;
            // A run has no declared identity and is looked up by its first view with work; a new
            // key creates a fresh entry.
            if (!unit)
                unit = &t.runs[views[first]];
            Walk walk(c, unit);
            // Idle views in the middle add nothing to the signature, so the result of walkView is
            // not needed.
            for (std::size_t i = first; i < views.size(); ++i)
                walkView(walk, c, f, buckets, views[i]);
            std::vector<std::uint32_t>& outputs = walk.outputs;
            // The search in token() and the comparisons in outputsAsLeft and noteReplay rely on
            // this order and on each key appearing once.
            std::sort(outputs.begin(), outputs.end());
            outputs.erase(std::unique(outputs.begin(), outputs.end()), outputs.end());
            const std::uint64_t signature = walk.sig.value();
            ++units;
            // The unit must have been there in the frame just before with the same work. One that
            // pauses for a frame and then returns counts as a change.
            if (unit->seenFrame + 1 != frameNumber || signature != unit->lastFrameSignature)
                c.stats.frameChanged = true;
            unit->seenFrame = frameNumber;
            unit->lastFrameSignature = signature;

            // Only declared groups are skipped; runs are replayed each time, though noteReplay can
            // keep their output revisions. The work is compared with the last replay, not the last
            // frame, because the outputs still hold what that replay drew.
            if (group >= 0 && unit->ran && signature == unit->lastRunSignature && outputsAsLeft(t, *unit, outputs))
            {
                for (std::size_t i = first; i < views.size(); ++i)
                {
                    skip[views[i]] = 1;
                    // Every view of the group is skipped, but only those in use are flagged and
                    // counted as reused.
                    t.reused[views[i]] = f.viewUsed[views[i]];
                    c.stats.numReusedViews = std::uint16_t(c.stats.numReusedViews + f.viewUsed[views[i]]);
                }
                anySkipped = true;
                continue;
            }
            noteReplay(t, *unit, signature, outputs);
        }
        // Catches a unit that has gone: with 3 units last frame and 2 now, the remaining two may
        // both match and would report no change.
        if (units != t.unitsLastFrame)
            c.stats.frameChanged = true;
        t.unitsLastFrame = units;
        // Runs not seen for a while are forgotten.
        for (auto it = t.runs.begin(); it != t.runs.end();)
            it = frameNumber - it->second.seenFrame > 120 ? t.runs.erase(it) : std::next(it);

        if (!anySkipped)
            return;
        // Removing is left until here because the buckets refer to items by position. remove_if
        // keeps the order of the rest, which equal-depth draws depend on.
        f.draws.erase(std::remove_if(f.draws.begin(), f.draws.end(), [&](const Draw& d) { return skip[d.view] != 0; }),
                      f.draws.end());
        f.computes.erase(std::remove_if(f.computes.begin(), f.computes.end(),
                                        [&](const ComputeItem& item) { return skip[item.draw.view] != 0; }),
                         f.computes.end());
        f.blits.erase(std::remove_if(f.blits.begin(), f.blits.end(), [&](const BlitItem& b) { return skip[b.view] != 0; }),
                      f.blits.end());
        // Cleared last, since the reuse flags and the counter were taken from viewUsed. A back end
        // that passes over unused views then neither clears nor redraws these, and their targets
        // keep the earlier image.
        for (std::uint16_t v = 0; v < kMaxViews; ++v)
            if (skip[v])
                f.viewUsed[v] = 0;
    }
}

namespace gfx
{
    using namespace detail;

    void setChangeTracking(bool enabled)
    {
        if (ready())
            s_ctx->tracking.enabled = enabled;
    }

    void setViewGroup(ViewId first, std::uint16_t num)
    {
        if (!ready() || first >= kMaxViews)
            return;
        Tracking& t = s_ctx->tracking;
        // A group running past the last view is cut there. The sum is taken in 32 bits, so it
        // cannot wrap.
        const std::uint32_t end = std::min<std::uint32_t>(kMaxViews, std::uint32_t(first) + num);
        // The groups the new one overlaps (or the one starting at first) go.
        for (std::size_t g = t.groups.size(); g-- > 0;)
        {
            // The loop runs from the back, so an erase does not shift the groups still to be
            // visited.
            const Tracking::Group& old = t.groups[g];
            // With num 0, only a group starting exactly at first is removed. Otherwise any shared
            // view is enough: an old group of views 4 to 7 goes as a whole when views 6 to 9 are
            // declared, and views 4 and 5 then belong to no group.
            const bool overlaps = num == 0 ? old.first == first
                                           : old.first < end && std::uint32_t(old.first) + old.num > first;
            if (overlaps)
                t.groups.erase(t.groups.begin() + std::ptrdiff_t(g));
        }
        // The group starts with a fresh unit, so declaring the same range again drops what was
        // known about its last replay.
        if (num > 0)
            t.groups.push_back({first, std::uint16_t(end - first), {}});
        // Rebuilt from nothing, because an erase shifts the indices of later groups and views of
        // removed ones must go back to -1.
        std::fill(t.groupOf.begin(), t.groupOf.end(), std::int16_t(-1));
        for (std::size_t g = 0; g < t.groups.size(); ++g)
            for (std::uint32_t v = t.groups[g].first; v < std::uint32_t(t.groups[g].first) + t.groups[g].num; ++v)
                t.groupOf[v] = std::int16_t(g);
    }

    bool isViewReused(ViewId id)
    {
        // Answers for the frame tracked last. A view that had no work in it reads as not reused,
        // and so does an id out of range.
        return ready() && id < kMaxViews && s_ctx->tracking.reused[id] != 0;
    }
}
