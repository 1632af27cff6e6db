/*
 * Describes vertex layouts as packed 16-bit attribute words with byte offsets and a running
 * stride, and gives the storage size of texture formats. A layout is built in order: begin clears
 * it, add and skip move the stride forward, and end hashes the words, offsets and stride, so an
 * attribute added after end is not in the hash. decode unpacks the words that add wrote.
 * Separately, formatInfo serves a table it fills on the first call, and mipSize turns an entry of
 * it into the bytes of one tightly packed level.
 */
#include <cstring>

#include "Internal.h"

namespace gfx
{
    namespace
    {
        // Bytes of one component, indexed by AttribType. add does not use the Uint10 entry,
        // because that type packs the whole attribute into four bytes whatever its component
        // count.
        constexpr std::uint8_t kTypeSize[AttribType::Count] = {1, 4, 2, 2, 4};
    }

    // The word 0xFFFF marks an absent attribute and is what decode tests for. add never produces
    // it, as its words stay at or below 0x1FF.
    VertexLayout& VertexLayout::begin(RendererType::Enum)
    {
        m_hash = 0;
        m_stride = 0;
        for (auto& a : m_attributes) a = 0xFFFF;
        for (auto& o : m_offset) o = 0;
        return *this;
    }

    void VertexLayout::end()
    {
        // FNV-1a over the attribute words, offsets and stride.
        std::uint32_t h = 2166136261u;
        auto mix = [&](std::uint16_t v) {
            h = (h ^ (v & 0xff)) * 16777619u;
            h = (h ^ (v >> 8)) * 16777619u;
        };
        for (int i = 0; i < Attrib::Count; ++i)
        {
            mix(m_attributes[i]);
            mix(m_offset[i]);
        }
        mix(m_stride);
        m_hash = h;
    }

    // Bits 0-1 hold num - 1, bits 3-5 the type, bit 7 normalized and bit 8 asInt. Three normalized
    // components of type value 2 give 0x80 | 0x10 | 2 = 0x92 and move the stride by 2 * 3 = 6
    // bytes.
    VertexLayout& VertexLayout::add(Attrib::Enum attrib, std::uint8_t num, AttribType::Enum type, bool normalized,
                                    bool asInt)
    {
        // An argument out of range leaves the layout as it was; the chain of calls goes on without
        // that attribute.
        if (attrib >= Attrib::Count || type >= AttribType::Count || num < 1 || num > 4)
            return *this;
        const std::uint16_t enc = std::uint16_t((normalized ? 0x80 : 0) | (asInt ? 0x100 : 0) | ((type & 7) << 3) |
                                                ((num - 1) & 3));
        m_attributes[attrib] = enc;
        m_offset[attrib] = m_stride;
        m_stride = std::uint16_t(m_stride + (type == AttribType::Uint10 ? 4 : kTypeSize[type] * num));
        return *this;
    }

    VertexLayout& VertexLayout::skip(std::uint8_t num)
    {
        m_stride = std::uint16_t(m_stride + num);
        return *this;
    }

    void VertexLayout::decode(Attrib::Enum attrib, std::uint8_t& num, AttribType::Enum& type, bool& normalized,
                              bool& asInt) const
    {
        const std::uint16_t v = m_attributes[attrib];
        if (v == 0xFFFF)
        {
            num = 0;
            type = AttribType::Float;
            normalized = asInt = false;
            return;
        }
        num = std::uint8_t((v & 3) + 1);
        type = AttribType::Enum((v >> 3) & 7);
        normalized = (v & 0x80) != 0;
        asInt = (v & 0x100) != 0;
    }
}

namespace gfx::detail
{
    const FormatInfo& formatInfo(TextureFormat::Enum format)
    {
        static FormatInfo table[TextureFormat::Count + 1];
        static bool built = false;
        if (!built)
        {
            // The extra entry at Count keeps these zero sizes and answers for values outside the
            // enum.
            for (auto& f : table) f = {0, 1, 1, 0, false, false, false};
            auto bc = [&](TextureFormat::Enum f, std::uint8_t bpp, std::uint8_t blockSize) {
                table[f] = {bpp, 4, 4, blockSize, true, false, false};
            };
            bc(TextureFormat::BC1, 4, 8);
            bc(TextureFormat::BC2, 8, 16);
            bc(TextureFormat::BC3, 8, 16);
            bc(TextureFormat::BC4, 4, 8);
            bc(TextureFormat::BC5, 8, 16);
            bc(TextureFormat::BC6H, 8, 16);
            bc(TextureFormat::BC7, 8, 16);
            bc(TextureFormat::ETC1, 4, 8);
            bc(TextureFormat::ETC2, 4, 8);
            bc(TextureFormat::ETC2A, 8, 16);
            bc(TextureFormat::ETC2A1, 4, 8);
            auto px = [&](TextureFormat::Enum f, std::uint8_t bpp, bool depth = false, bool stencil = false) {
                table[f] = {bpp, 1, 1, std::uint8_t(bpp / 8), false, depth, stencil};
            };
            using F = TextureFormat;
            px(F::A8, 8); px(F::R8, 8); px(F::R8I, 8); px(F::R8U, 8); px(F::R8S, 8);
            px(F::R16, 16); px(F::R16I, 16); px(F::R16U, 16); px(F::R16F, 16); px(F::R16S, 16);
            px(F::R32I, 32); px(F::R32U, 32); px(F::R32F, 32);
            px(F::RG8, 16); px(F::RG8I, 16); px(F::RG8U, 16); px(F::RG8S, 16);
            px(F::RG16, 32); px(F::RG16I, 32); px(F::RG16U, 32); px(F::RG16F, 32); px(F::RG16S, 32);
            px(F::RG32I, 64); px(F::RG32U, 64); px(F::RG32F, 64);
            px(F::RGB8, 24); px(F::RGB8I, 24); px(F::RGB8U, 24); px(F::RGB8S, 24); px(F::RGB9E5F, 32);
            px(F::BGRA8, 32); px(F::RGBA8, 32); px(F::RGBA8I, 32); px(F::RGBA8U, 32); px(F::RGBA8S, 32);
            px(F::RGBA16, 64); px(F::RGBA16I, 64); px(F::RGBA16U, 64); px(F::RGBA16F, 64); px(F::RGBA16S, 64);
            px(F::RGBA32I, 128); px(F::RGBA32U, 128); px(F::RGBA32F, 128);
            px(F::B5G6R5, 16); px(F::R5G6B5, 16); px(F::BGRA4, 16); px(F::RGBA4, 16);
            px(F::BGR5A1, 16); px(F::RGB5A1, 16); px(F::RGB10A2, 32); px(F::RG11B10F, 32);
            px(F::D16, 16, true); px(F::D24, 32, true); px(F::D24S8, 32, true, true); px(F::D32, 32, true);
            px(F::D16F, 16, true); px(F::D24F, 32, true); px(F::D32F, 32, true); px(F::D0S8, 8, false, true);
            built = true;
        }
        if (format < 0 || format > TextureFormat::Count)
            return table[TextureFormat::Count];
        return table[format];
    }

    // Compressed sizes round up to whole 4x4 blocks: a 5x5 BC1 level takes 2 * 2 * 8 = 32 bytes.
    // Other rows carry no padding, so a 3x1 RGB8 level is 9 bytes.
    std::uint32_t mipSize(TextureFormat::Enum format, std::uint32_t width, std::uint32_t height)
    {
        const FormatInfo& f = formatInfo(format);
        if (f.compressed)
            return ((width + 3) / 4) * ((height + 3) / 4) * f.blockSize;
        return width * height * f.bitsPerPixel / 8;
    }
}
