// Front end: compute dispatches and their image bindings.

#include "FrontEnd.h"

namespace gfx
{
    using namespace detail;

    void setImage(std::uint8_t stage, TextureHandle handle, std::uint8_t mip, Access::Enum access,
                  TextureFormat::Enum format)
    {
        if (!ready() || stage >= kMaxStages)
            return;
        Context& c = *s_ctx;
        // A dead texture or a mip past its chain unbinds the stage instead of leaving the earlier
        // image in place.
        if (!c.textureAlloc.alive(handle.idx) || mip >= c.textures[handle.idx].desc.numMips)
        {
            c.images[stage] = {};
            c.imageMask = std::uint16_t(c.imageMask & ~(1u << stage));
            return;
        }
        c.images[stage] = {handle.idx, mip, access, format};
        c.imageMask = std::uint16_t(c.imageMask | (1u << stage));
    }

    void dispatch(ViewId id, ProgramHandle program, std::uint32_t numX, std::uint32_t numY, std::uint32_t numZ,
                  std::uint8_t flags)
    {
        if (!ready())
            return;
        Context& c = *s_ctx;
        // Only a program without a fragment stage counts as compute, and a zero group count on any
        // axis records nothing.
        const bool valid = id < kMaxViews && c.programAlloc.alive(program.idx) &&
                           c.programs[program.idx].fsh == kInvalidHandle && numX && numY && numZ;
        if (valid)
        {
            Frame& f = c.frame;
            ComputeItem item;
            // The item starts from the draw being recorded, so textures and uniforms set for draws
            // serve dispatches too. The sequence number comes from the same counter that submit
            // uses.
            item.draw = c.draw;
            item.draw.view = id;
            item.draw.program = program.idx;
            item.draw.sequence = c.sequence++;
            snapshotUniforms(item.draw, program.idx);
            recordBindings(item.draw);
            // Images are copied whole into the item, so later setImage calls leave it as it is.
            for (int s = 0; s < kMaxStages; ++s) item.images[s] = c.images[s];
            item.imageMask = c.imageMask;
            item.groups[0] = numX;
            item.groups[1] = numY;
            item.groups[2] = numZ;
            f.computes.push_back(item);
            f.viewUsed[id] = 1;
        }
        // Runs for a rejected dispatch as well, so its bindings do not leak into the next one.
        if (flags & GFX_DISCARD_BINDINGS)
        {
            for (auto& img : c.images) img = {};
            c.imageMask = 0;
        }
        resetDraw(flags);
    }
}
