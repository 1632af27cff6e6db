#include "Renderer/Renderable.h"

#include "Core/GameObject.h"
#include "Renderer/Renderer.h"

namespace GX
{
    Renderable::Renderable()
    {
        Renderer::addRenderable(this);
    }

    Renderable::~Renderable()
    {
        Renderer::removeRenderable(this);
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
        return layer >= 0 && layer < 32 && mask.test(std::size_t(layer));
    }

    void RenderableList::add(Renderable* renderable)
    {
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
        if (holes > 64 && holes * 2 > entries.size())
            compact();
    }

    bool RenderableList::contains(const Renderable* renderable) const
    {
        return renderable && renderable->listSlot < entries.size() && entries[renderable->listSlot] == renderable;
    }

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
