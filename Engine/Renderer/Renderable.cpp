/*
 * Keeps two registers of renderables: the renderer's ordered list and a queue of those whose
 * remembered answers may be out of date. Each renderable stores its own index in both, so finding
 * or dropping one needs no search, but code that moves an entry must write the new index back.
 * Setters queue a change through noteChanged, stamped with Renderer::passFrame. The first
 * frameChanges call in a frame takes the queue, and later calls in that frame share the result.
 */
#include "Renderer/Renderable.h"

#include "Core/GameObject.h"
#include "Renderer/Renderer.h"

namespace GX
{
    namespace
    {
        struct Change
        {
            Renderable* renderable = nullptr;
            // Renderer::passFrame when the latest notice came.
            std::uint32_t frame = 0;
        };

        std::vector<Change>& changedList()
        {
            static std::vector<Change> list;
            return list;
        }
    }

    Renderable::Renderable()
    {
        Renderer::addRenderable(this);
    }

    Renderable::~Renderable()
    {
        Renderer::removeRenderable(this);
        // The entry is blanked, not erased: erasing would shift the entries behind it and make
        // their changeSlot wrong. takeChanged skips the blank.
        if (changeSlot != notQueued)
            changedList()[changeSlot].renderable = nullptr;
    }

    void Renderable::setCastShadows(bool value)
    {
        if (castShadows == value)
            return;
        castShadows = value;
        noteChanged();
    }

    void Renderable::setRenderQueue(RenderQueue queue)
    {
        if (renderQueue == queue)
            return;
        renderQueue = queue;
        noteChanged();
    }

    void Renderable::noteChanged()
    {
        auto& list = changedList();
        if (changeSlot != notQueued)
        {
            // A repeated notice only renews the stamp, so the renderable stays queued once, at its
            // first position.
            list[changeSlot].frame = Renderer::passFrame;
            return;
        }
        changeSlot = std::uint32_t(list.size());
        list.push_back(Change{this, Renderer::passFrame});
    }

    // A notice stamped 7 and taken in frame 7 is returned but stays queued; frame 8 returns it
    // again and, as 7 no longer matches, drops it.
    void Renderable::takeChanged(std::vector<Renderable*>& out)
    {
        out.clear();
        auto& list = changedList();
        // Kept entries are packed to the front of the same vector; kept never passes the entry
        // being read, so nothing unread is overwritten.
        std::size_t kept = 0;
        for (const Change& change : list)
        {
            Renderable* renderable = change.renderable;
            if (!renderable)
                continue;
            out.push_back(renderable);
            // Told during this frame's passes: asked again in the next frame too.
            if (Renderer::passFrame != 0 && change.frame == Renderer::passFrame)
            {
                renderable->changeSlot = std::uint32_t(kept);
                list[kept++] = change;
            }
            else
                renderable->changeSlot = notQueued;
        }
        list.resize(kept);
    }

    const std::vector<Renderable*>& Renderable::frameChanges(std::uint32_t& since)
    {
        static std::vector<Renderable*> taken;
        static std::uint32_t takenFrame = 0, previousFrame = 0;
        if (Renderer::passFrame == 0)
        {
            since = 0;
            return taken;
        }
        if (takenFrame != Renderer::passFrame)
        {
            takeChanged(taken);
            // The old takenFrame must be saved before it is replaced. After takes in frames 5 and
            // 7, each call in frame 7 reports 5.
            previousFrame = takenFrame;
            takenFrame = Renderer::passFrame;
        }
        since = previousFrame;
        return taken;
    }

    void Renderable::onRenderViews(RenderCamera* camera, const int* views, int viewCount, std::uint64_t state,
                                   gfx::ProgramHandle program, RenderPath renderPath,
                                   const std::function<void()>& callback)
    {
        for (int i = 0; i < viewCount; ++i)
            onRender(camera, views[i], state, program, renderPath, callback);
    }

    void Renderable::getCasterFacts(CasterFacts& facts)
    {
        // Resetting first keeps a reused struct from carrying over another renderable's answers.
        // The layer stays askLayer, which sends the caller to checkLayerMask.
        facts = CasterFacts{};
        facts.caster = !skipsCameraRender() && !isDecal() && getCastShadows();
        if (!facts.caster)
            return;
        facts.lightmapStatic = isLightmapStatic();
        facts.bounds = getBounds(true);
    }

    void Renderable::getCameraFacts(CameraFacts& facts)
    {
        facts = CameraFacts{};
        facts.queue = renderQueue;
    }

    bool Renderable::layerInMask(const GameObject* object, const std::bitset<32>& mask)
    {
        if (!object)
            return false;
        const int layer = object->getLayer();
        // The range check comes before the cast, since a layer of -1 would become a huge index and
        // bitset::test throws on one.
        return layer >= 0 && layer < 32 && mask.test(std::size_t(layer));
    }

    void RenderableList::add(Renderable* renderable)
    {
        // The slot lives in the renderable, so it can be in one list at a time.
        if (!renderable || renderable->listSlot != Renderable::unlisted)
            return;
        renderable->listSlot = entries.size();
        entries.push_back(renderable);
        ++revision;
    }

    void RenderableList::remove(Renderable* renderable)
    {
        if (!contains(renderable))
            return;
        entries[renderable->listSlot] = nullptr;
        renderable->listSlot = Renderable::unlisted;
        ++holes;
        ++revision;
        // With 65 holes, 129 entries are compacted (130 > 129) but 130 are not. Small lists wait
        // for the next walk.
        if (holes > 64 && holes * 2 > entries.size())
            compact();
    }

    bool RenderableList::contains(const Renderable* renderable) const
    {
        // An unlisted slot is the largest size_t, so it fails the size test before it can index
        // the vector.
        return renderable && renderable->listSlot < entries.size() && entries[renderable->listSlot] == renderable;
    }

    // Const because const walks need it too, hence the mutable members. The revision stays put, as
    // neither membership nor order changes.
    void RenderableList::compact() const
    {
        if (holes == 0)
            return;
        std::size_t kept = 0;
        for (Renderable* renderable : entries)
        {
            if (!renderable)
                continue;
            renderable->listSlot = kept;
            entries[kept++] = renderable;
        }
        entries.resize(kept);
        holes = 0;
    }
}
