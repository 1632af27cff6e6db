#pragma once

// Video textures: a 2D texture whose texels come from an H.264 stream. The caller gives
// the stream's parameter sets at creation and then, with each update, compressed access
// units (Annex-B byte streams, one picture each) and the presentation time of the picture
// to show; the layer decodes, picks the picture due and converts it to RGB on the GPU.
// Timestamps are in one unit of the caller's choosing; 500000 units is the window inside
// which a picture counts as near. Failures are silent: a texture without a decoder keeps
// its texels.

#include <cstddef>
#include <cstdint>

#include "gfx/gfx.h"

namespace gfx
{
    constexpr std::uint32_t kVideoTextureMagic = 0x00494456;  // "VDI\0"
    constexpr std::uint8_t kVideoRetainAccessUnits = 0x01;    // keep every unit: looping and seeking
    constexpr std::uint8_t kVideoPacketReset = 0x01;          // reset the decoder first
    constexpr std::uint8_t kVideoPacketDecodeOnly = 0x02;     // queue and decode, show nothing new
    constexpr std::uint8_t kVideoPacketLoop = 0x08;           // wrap the time into the retained stream

    struct VideoTextureHeader
    {
        std::uint32_t magic = kVideoTextureMagic;
        std::int32_t codec = 0;  // 0 H.264, 1 H.265, 2 AV1: below 3 makes a video texture; only 0 decodes
        const std::uint8_t* parameterSets = nullptr;  // Annex-B SPS and PPS units
        std::uint32_t parameterSetsSize = 0;
        std::uint32_t bitstreamBufferSize = 0;  // 0 stands for 4 MiB; recorded only
        std::uint8_t flags = 0;                 // kVideoRetainAccessUnits
        std::uint8_t reserved[7] = {};
    };

    struct VideoPacketEntry
    {
        std::uint32_t size = 0;  // bytes of this access unit
        std::uint32_t padding = 0;
        std::int64_t timestamp = 0;
    };

    struct VideoPacket
    {
        std::uint64_t reserved = 0;
        const std::uint8_t* accessUnits = nullptr;  // the units one after the other; may be null
        const VideoPacketEntry* entries = nullptr;  // count records
        std::uint32_t count = 0;
        std::uint32_t padding = 0;
        std::int64_t presentationTime = 0;
        std::uint8_t flags = 0;  // kVideoPacket*
        std::uint8_t padding2[7] = {};
    };

    static_assert(sizeof(VideoTextureHeader) == 32 && offsetof(VideoTextureHeader, codec) == 4 &&
                      offsetof(VideoTextureHeader, parameterSets) == 8 &&
                      offsetof(VideoTextureHeader, parameterSetsSize) == 16 &&
                      offsetof(VideoTextureHeader, bitstreamBufferSize) == 20 &&
                      offsetof(VideoTextureHeader, flags) == 24,
                  "VideoTextureHeader layout");
    static_assert(sizeof(VideoPacketEntry) == 16 && offsetof(VideoPacketEntry, timestamp) == 8,
                  "VideoPacketEntry layout");
    static_assert(sizeof(VideoPacket) == 48 && offsetof(VideoPacket, accessUnits) == 8 &&
                      offsetof(VideoPacket, entries) == 16 && offsetof(VideoPacket, count) == 24 &&
                      offsetof(VideoPacket, presentationTime) == 32 && offsetof(VideoPacket, flags) == 40,
                  "VideoPacket layout");

    // A 2D texture of one mip and layer. With the magic and a codec below 3 it is a video
    // texture (GFX_TEXTURE_VIDEO), else an ordinary texture without contents. The parameter
    // sets are read and copied during the call.
    TextureHandle createVideoTexture(std::uint16_t width, std::uint16_t height, TextureFormat::Enum format,
                                     std::uint64_t flags, const VideoTextureHeader& header);
    // Queues the packet's access units and shows the picture due at its presentation time.
    // accessUnitsSize is the number of readable bytes at packet.accessUnits; a packet whose
    // entries add up to more is refused whole. Units and entries are read during the call.
    void updateVideoTexture(TextureHandle handle, const VideoPacket& packet, std::uint32_t accessUnitsSize);
    // True for a texture created as a video texture.
    bool isVideoTexture(TextureHandle handle);
    // True when the video texture's decoder started (its updates then change the texels).
    bool hasVideoDecoder(TextureHandle handle);
}
