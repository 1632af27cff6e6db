// Front end: textures and their read-back.

#include <algorithm>
#include <cstring>

#include "FrontEnd.h"
#include "gfx/Predefined.h"
#include "gfx/Video.h"
#include "video/VideoQueue.h"

namespace gfx
{
    using namespace detail;

    // ---- Textures

    bool isTextureValid(std::uint16_t depth, bool cubeMap, std::uint16_t numLayers, TextureFormat::Enum format,
                        std::uint64_t flags)
    {
        // The range is tested before format indexes the caps table, and the two marker values are
        // not real formats. Width and height are not looked at here; makeTexture checks them.
        if (!ready() || format < 0 || format >= TextureFormat::Count || format == TextureFormat::Unknown ||
            format == TextureFormat::UnknownDepth)
            return false;
        const std::uint32_t caps = s_ctx->caps.formats[format];
        // Depth above 1 wins over the cube flag, so one kind is tested, not a combination.
        std::uint32_t need = depth > 1 ? GFX_CAPS_FORMAT_TEXTURE_3D
                             : cubeMap ? GFX_CAPS_FORMAT_TEXTURE_CUBE
                                       : GFX_CAPS_FORMAT_TEXTURE_2D;
        // The sRGB bit replaces the plain one: a format usable only in linear form is refused with
        // this flag.
        if (flags & GFX_TEXTURE_SRGB)
            need = depth > 1 ? GFX_CAPS_FORMAT_TEXTURE_3D_SRGB
                   : cubeMap ? GFX_CAPS_FORMAT_TEXTURE_CUBE_SRGB
                             : GFX_CAPS_FORMAT_TEXTURE_2D_SRGB;
        if ((caps & need) == 0)
            return false;
        // One flag from the render target mask is enough to require the frame buffer bit.
        if ((flags & GFX_TEXTURE_RT_MASK) && (caps & GFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER) == 0)
            return false;
        if ((flags & GFX_TEXTURE_COMPUTE_WRITE) && (caps & GFX_CAPS_FORMAT_TEXTURE_IMAGE_WRITE) == 0)
            return false;
        if (numLayers > 1 && (s_ctx->caps.supported & GFX_CAPS_TEXTURE_2D_ARRAY) == 0)
            return false;
        return true;
    }

    void calcTextureSize(TextureInfo& info, std::uint16_t width, std::uint16_t height, std::uint16_t depth,
                         bool cubeMap, bool hasMips, std::uint16_t numLayers, TextureFormat::Enum format)
    {
        info = {};
        // Zero sizes and layer counts are raised to 1, so the result describes at least one texel.
        width = std::max<std::uint16_t>(1, width);
        height = std::max<std::uint16_t>(1, height);
        depth = std::max<std::uint16_t>(1, depth);
        numLayers = std::max<std::uint16_t>(1, numLayers);
        std::uint8_t mips = 1;
        if (hasMips)
        {
            // The largest side sets the chain length: a side of 256 gives 9 levels, and a side of
            // 5 gives 3 (5, 2, 1).
            std::uint32_t m = std::max({width, height, depth});
            while (m > 1) { m /= 2; ++mips; }
        }
        std::uint32_t size = 0;
        std::uint32_t w = width, h = height, d = depth;
        for (std::uint8_t i = 0; i < mips; ++i)
        {
            // Sums one layer and one face. All three sides are halved per level but stay at least
            // 1, so an 8x8x4 texture adds 4, 2, 1 and 1 slices.
            size += mipSize(format, w, h) * d;
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
            d = std::max(1u, d / 2);
        }
        info.format = format;
        info.width = width;
        info.height = height;
        info.depth = depth;
        info.numMips = mips;
        info.numLayers = numLayers;
        info.cubeMap = cubeMap;
        info.bitsPerPixel = formatInfo(format).bitsPerPixel;
        // A cube map with 2 layers takes 12 times the size of a single chain.
        info.storageSize = size * numLayers * (cubeMap ? 6 : 1);
    }

    namespace
    {
        // Creates the texture; the video flag only comes with a video header.
        TextureHandle makeTexture(TextureDesc desc, const Memory* mem, const VideoTextureHeader* video = nullptr)
        {
            // A caller's own video flag is removed and set again only with a header. The update
            // functions choose their path by this flag, so it must not come from outside.
            desc.flags &= ~GFX_TEXTURE_VIDEO;
            if (video)
                desc.flags |= GFX_TEXTURE_VIDEO;
            if (!ready())
            {
                releaseMemory(mem);
                return {};
            }
            Context& c = *s_ctx;
            // These checks come before a handle is taken, so a refusal has only the memory to
            // release. Depth and layers are judged by isTextureValid against the caps.
            if (desc.format < 0 || desc.format >= TextureFormat::Count ||
                !isTextureValid(desc.depth, desc.cubeMap, desc.numLayers, desc.format, desc.flags) ||
                desc.width == 0 || desc.height == 0 || desc.width > c.caps.limits.maxTextureSize ||
                desc.height > c.caps.limits.maxTextureSize)
            {
                trace("texture %ux%u format %d flags 0x%llx not supported", desc.width, desc.height, desc.format,
                      (unsigned long long)desc.flags);
                releaseMemory(mem);
                return {};
            }
            // Storage dying with this frame may serve a texture made without data.
            if (!mem && !video)
                reclaimPendingTextures();
            std::uint16_t h = c.textureAlloc.alloc();
            if (h == kInvalidHandle)
            {
                releaseMemory(mem);
                return {};
            }
            // Without memory the back end gets null and size 0. It must be done with the bytes
            // when it returns, as they are released on the next line whether it succeeded or not.
            const bool ok = c.renderer->createTexture(h, desc, mem ? mem->data : nullptr, mem ? mem->size : 0);
            releaseMemory(mem);
            if (!ok)
            {
                c.textureAlloc.free(h);
                return {};
            }
            // Handles are reused. Marking the content as changed keeps trackFrame from taking the
            // new texture for the one that had this handle before.
            c.tracking.changed(Tracking::Kind::Texture, h);
            TextureRec& t = c.textures[h];
            t = {};
            t.desc = desc;
            t.refs = 1;
            // The decoder comes after the texture it belongs to. No result is looked at here, so a
            // texture can carry the video flag without a decoder; hasVideoDecoder tells the two
            // cases apart.
            if (video)
                c.renderer->createVideoDecoder(h, *video);
            return {h};
        }

        std::uint8_t mipCount(bool hasMips, std::uint16_t w, std::uint16_t h)
        {
            if (!hasMips)
                return 1;
            // Halves the larger side down to 1: 640x480 gives 10 levels (640, 320, 160, 80, 40,
            // 20, 10, 5, 2, 1).
            std::uint8_t n = 1;
            std::uint32_t m = std::max(w, h);
            while (m > 1) { m /= 2; ++n; }
            return n;
        }
    }

    TextureHandle createTexture2D(std::uint16_t width, std::uint16_t height, bool hasMips, std::uint16_t numLayers,
                                  TextureFormat::Enum format, std::uint64_t flags, const Memory* mem)
    {
        TextureDesc d;
        d.width = width;
        d.height = height;
        // 0 layers is taken as 1.
        d.numLayers = std::max<std::uint16_t>(1, numLayers);
        d.numMips = mipCount(hasMips, width, height);
        d.format = format;
        d.flags = flags;
        return makeTexture(d, mem);
    }

    TextureHandle createTexture2D(BackbufferRatio::Enum ratio, bool hasMips, std::uint16_t numLayers,
                                  TextureFormat::Enum format, std::uint64_t flags)
    {
        if (!ready())
            return {};
        // The size is worked out from the back buffer as it is now. The ratio is noted only on
        // success, since a failed handle has no record to write to.
        TextureHandle h = createTexture2D(ratioSize(s_ctx->width, ratio), ratioSize(s_ctx->height, ratio), hasMips,
                                          numLayers, format, flags, nullptr);
        if (isValid(h))
            s_ctx->textures[h.idx].ratio = ratio;
        return h;
    }

    TextureHandle createTextureCube(std::uint16_t size, bool hasMips, std::uint16_t numLayers,
                                    TextureFormat::Enum format, std::uint64_t flags, const Memory* mem)
    {
        TextureDesc d;
        d.width = d.height = size;
        d.numLayers = std::max<std::uint16_t>(1, numLayers);
        d.numMips = mipCount(hasMips, size, size);
        d.cubeMap = true;
        d.format = format;
        d.flags = flags;
        return makeTexture(d, mem);
    }

    TextureHandle createTexture(const Memory* mem, std::uint64_t flags, std::uint8_t skip, TextureInfo* info);

    void updateTexture2D(TextureHandle handle, std::uint16_t layer, std::uint8_t mip, std::uint16_t x, std::uint16_t y,
                         std::uint16_t width, std::uint16_t height, const Memory* mem, std::uint16_t pitch)
    {
        // A 2D texture is updated as side 0. The checks and the release of mem happen in the
        // called function.
        updateTextureCube(handle, layer, 0, mip, x, y, width, height, mem, pitch);
    }

    void updateTextureCube(TextureHandle handle, std::uint16_t layer, std::uint8_t side, std::uint8_t mip,
                           std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
                           const Memory* mem, std::uint16_t pitch)
    {
        // mem is consumed on every path below, failures included, so the caller must not use it
        // again.
        if (!ready() || !mem || !s_ctx->textureAlloc.alive(handle.idx))
        {
            releaseMemory(mem);
            return;
        }
        const TextureDesc& d = s_ctx->textures[handle.idx].desc;
        if (d.flags & GFX_TEXTURE_VIDEO)
        {
            trace("updateTexture: a video texture takes packets (updateVideoTexture)");
            releaseMemory(mem);
            return;
        }
        const std::uint32_t mw = std::max(1u, std::uint32_t(d.width) >> mip);
        const std::uint32_t mh = std::max(1u, std::uint32_t(d.height) >> mip);
        const FormatInfo& fi = formatInfo(d.format);
        // Compressed formats are counted in 4x4 blocks, rounded up: a width of 10 is 3 blocks, or
        // 24 bytes with 8-byte blocks. At 32 bits per pixel, the same width takes 40 bytes.
        const std::uint32_t rowBytes = fi.compressed ? ((width + 3) / 4) * fi.blockSize : width * fi.bitsPerPixel / 8;
        const std::uint32_t rows = fi.compressed ? (height + 3) / 4 : height;
        // A pitch of UINT16_MAX means tightly packed rows.
        const std::uint32_t srcPitch = pitch == UINT16_MAX ? rowBytes : pitch;
        // The last row needs only rowBytes, not a full pitch: 3 rows of 40 bytes at pitch 64 need
        // 64 * 2 + 40 = 168 bytes. The zero height test must come before this sum, since rows - 1
        // would wrap around. The product is taken in 64 bits so that large pitches and heights
        // fit.
        if (mip >= d.numMips || layer >= d.numLayers || side >= (d.cubeMap ? 6 : 1) || x + width > mw ||
            y + height > mh || width == 0 || height == 0 || srcPitch < rowBytes ||
            std::uint64_t(srcPitch) * (rows - 1) + rowBytes > mem->size)
        {
            trace("updateTexture: region or data size out of range");
            releaseMemory(mem);
            return;
        }
        // The back end gets the worked-out pitch, not the UINT16_MAX marker, and must finish with
        // the data before the release below.
        s_ctx->renderer->updateTexture(handle.idx, layer, side, mip, {x, y, width, height}, mem->data, srcPitch);
        s_ctx->tracking.changed(Tracking::Kind::Texture, handle.idx);
        releaseMemory(mem);
    }

    TextureHandle createVideoTexture(std::uint16_t width, std::uint16_t height, TextureFormat::Enum format,
                                     std::uint64_t flags, const VideoTextureHeader& header)
    {
        TextureDesc d;
        d.width = width;
        d.height = height;
        d.format = format;
        d.flags = flags;
        // A header with the wrong magic or a codec above 2 is dropped, and a plain texture is made
        // instead. The handle can then be valid while isVideoTexture returns false.
        const bool video = header.magic == kVideoTextureMagic && header.codec < 3;
        return makeTexture(d, nullptr, video ? &header : nullptr);
    }

    void updateVideoTexture(TextureHandle handle, const VideoPacket& packet, std::uint32_t accessUnitsSize)
    {
        if (!ready() || !s_ctx->textureAlloc.alive(handle.idx) ||
            !(s_ctx->textures[handle.idx].desc.flags & GFX_TEXTURE_VIDEO))
            return;
        // The entries must lie in the bytes given, counted in 64 bits.
        if (packet.accessUnits)
        {
            // A null entry list is accepted only with a count of 0, as the loop below reads every
            // entry.
            if (packet.count && !packet.entries)
                return;
            std::uint64_t total = 0;
            // Two entries of 3000000000 and 2000000000 bytes add up to 5000000000. In 32 bits this
            // would wrap to 705032704 and could pass the test.
            for (std::uint32_t i = 0; i < packet.count; ++i) total += packet.entries[i].size;
            if (total > accessUnitsSize)
            {
                trace("updateVideoTexture: the entries need %llu bytes, %u given", (unsigned long long)total,
                      accessUnitsSize);
                return;
            }
        }
        // The view carries the caller's pointers, not copies of the bytes.
        video::VideoPacketView view;
        view.entries = packet.entries;
        view.count = packet.count;
        view.accessUnits = packet.accessUnits;
        view.presentationTime = packet.presentationTime;
        view.flags = packet.flags;
        s_ctx->renderer->updateVideo(handle.idx, view);
        // Work that samples this texture gets a new signature after each packet passed on, so a
        // view group showing it is replayed.
        s_ctx->tracking.changed(Tracking::Kind::Texture, handle.idx);
    }

    bool isVideoTexture(TextureHandle handle)
    {
        return ready() && s_ctx->textureAlloc.alive(handle.idx) &&
               (s_ctx->textures[handle.idx].desc.flags & GFX_TEXTURE_VIDEO) != 0;
    }

    bool hasVideoDecoder(TextureHandle handle)
    {
        return isVideoTexture(handle) && s_ctx->renderer->hasVideoDecoder(handle.idx);
    }

    std::uint32_t readTexture(TextureHandle handle, void* data, std::uint8_t mip)
    {
        if (!ready() || !data || !s_ctx->textureAlloc.alive(handle.idx))
            return 0;
        // Only the request is queued. data must stay valid until the back end has served this
        // frame's reads.
        s_ctx->frame.reads.push_back({handle.idx, data, mip});
        // With frameNumber 41 the call returns 42. A result of 0 means that nothing was queued.
        return s_ctx->frameNumber + 1;
    }

    void setName(TextureHandle handle, const char* name, std::int32_t len)
    {
        // A negative len means a terminated string. Otherwise exactly len characters are taken,
        // and no terminator is needed.
        if (ready() && name && s_ctx->textureAlloc.alive(handle.idx))
            s_ctx->textures[handle.idx].name = len < 0 ? std::string(name) : std::string(name, std::size_t(len));
    }

    void* getDirectAccessPtr(TextureHandle)
    {
        return nullptr;
    }

    void destroy(TextureHandle handle)
    {
        if (ready())
            releaseTexture(handle.idx);
    }
}
