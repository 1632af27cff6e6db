// createTexture from a DDS file in memory.

#include <cstring>
#include <vector>

#include "Internal.h"

namespace gfx::detail
{
    // Called once on the caller's block by createTexture, whichever way the parsing ends.
    void releaseMemoryBlock(const Memory* mem);
}

namespace gfx
{
    namespace
    {
        // Reads little-endian byte by byte, so p needs no alignment: the bytes 7c 00 00 00 give
        // 124. The caller checks that four bytes are there.
        std::uint32_t rd32(const std::uint8_t* p)
        {
            return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                   (std::uint32_t(p[3]) << 24);
        }

        // Puts the first character in the lowest byte, the order rd32 reads, so 'D','X','1','0'
        // becomes 0x30315844. The inner cast to uint8_t keeps a negative char from spreading its
        // sign into the upper bytes. Being constexpr, it can serve as a case label.
        constexpr std::uint32_t fourCC(char a, char b, char c, char d)
        {
            return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8) |
                   (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
        }

        // Each sRGB number sets the flag and falls through to its linear twin: 29 and 28 both give
        // RGBA8, with srgb true for 29 and false for 28. An unlisted number gives Unknown, which
        // createTexture rejects.
        TextureFormat::Enum fromDxgi(std::uint32_t f, bool& srgb)
        {
            srgb = false;
            switch (f)
            {
            case 2: return TextureFormat::RGBA32F;
            case 10: return TextureFormat::RGBA16F;
            case 11: return TextureFormat::RGBA16;
            case 16: return TextureFormat::RG32F;
            case 29: srgb = true; [[fallthrough]];
            case 28: return TextureFormat::RGBA8;
            case 72: srgb = true; [[fallthrough]];
            case 71: return TextureFormat::BC1;
            case 75: srgb = true; [[fallthrough]];
            case 74: return TextureFormat::BC2;
            case 78: srgb = true; [[fallthrough]];
            case 77: return TextureFormat::BC3;
            case 80: return TextureFormat::BC4;
            case 83: return TextureFormat::BC5;
            case 95: return TextureFormat::BC6H;
            case 99: srgb = true; [[fallthrough]];
            case 98: return TextureFormat::BC7;
            case 91: srgb = true; [[fallthrough]];
            case 87: return TextureFormat::BGRA8;
            default: return TextureFormat::Unknown;
            }
        }
    }

    TextureHandle createTexture(const Memory* mem, std::uint64_t flags, std::uint8_t, TextureInfo* info)
    {
        // Cleared before the first check, so a failed call leaves an empty record and not old
        // contents.
        if (info)
            *info = {};
        if (!mem)
            return {};
        const std::uint8_t* p = mem->data;
        const std::uint32_t size = mem->size;
        TextureHandle result;
        // A one-pass loop: each failure breaks out to the release of mem below, with result still
        // at its default.
        do
        {
            // 128 is the 4-byte magic plus the 124-byte header. The size test comes first, so
            // neither the compare nor the header reads below can pass the end of the block.
            if (size < 128 || std::memcmp(p, "DDS ", 4) != 0 || rd32(p + 4) != 124)
            {
                detail::trace("createTexture: not a DDS file");
                break;
            }
            const std::uint32_t height = rd32(p + 12);
            const std::uint32_t width = rd32(p + 16);
            // A count of 0 is taken as one level.
            const std::uint32_t mips = std::max(1u, rd32(p + 28));
            const std::uint32_t pfFlags = rd32(p + 80);
            const std::uint32_t cc = rd32(p + 84);
            const std::uint32_t bits = rd32(p + 88);
            const std::uint32_t rmask = rd32(p + 92);
            const std::uint32_t caps2 = rd32(p + 112);
            bool cube = (caps2 & 0x200) != 0;
            std::uint32_t offset = 128;
            std::uint32_t layers = 1;
            bool srgb = false;
            TextureFormat::Enum format = TextureFormat::Unknown;
            if ((pfFlags & 0x4) && cc == fourCC('D', 'X', '1', '0'))
            {
                // The extended header adds 20 bytes, so the pixels start at 148 instead of 128;
                // the size is checked before those bytes are read.
                if (size < 148)
                    break;
                format = fromDxgi(rd32(p + 128), srgb);
                cube = cube || (rd32(p + 136) & 0x4) != 0;
                // An array size of 0 is taken as one layer.
                layers = std::max(1u, rd32(p + 140));
                offset = 148;
            }
            else if (pfFlags & 0x4)
            {
                switch (cc)
                {
                case fourCC('D', 'X', 'T', '1'): format = TextureFormat::BC1; break;
                case fourCC('D', 'X', 'T', '3'): format = TextureFormat::BC2; break;
                case fourCC('D', 'X', 'T', '5'): format = TextureFormat::BC3; break;
                case fourCC('A', 'T', 'I', '1'): case fourCC('B', 'C', '4', 'U'): format = TextureFormat::BC4; break;
                case fourCC('A', 'T', 'I', '2'): case fourCC('B', 'C', '5', 'U'): format = TextureFormat::BC5; break;
                case 36: format = TextureFormat::RGBA16; break;
                case 113: format = TextureFormat::RGBA16F; break;
                case 116: format = TextureFormat::RGBA32F; break;
                default: break;
                }
            }
            else if ((pfFlags & 0x40) && bits == 32)
                format = rmask == 0x00ff0000 ? TextureFormat::BGRA8 : TextureFormat::RGBA8;
            // These limits also protect the code below: width, height and layers fit their 16-bit
            // casts, and at most 16 mips keeps the shifts well under 32 bits.
            if (format == TextureFormat::Unknown || width == 0 || height == 0 || width > 65535 || height > 65535 ||
                layers > 2048 || mips > 16)
            {
                detail::trace("createTexture: DDS format or size not supported");
                break;
            }
            if (srgb)
                flags |= GFX_TEXTURE_SRGB;
            // The file must hold every image it declares.
            std::uint64_t need = 0;
            // Each side halves and stops at 1, so an 8 x 2 picture with four mips adds up 8 x 2, 4
            // x 1, 2 x 1 and 1 x 1.
            for (std::uint32_t m = 0; m < mips; ++m)
                need += detail::mipSize(format, std::max(1u, width >> m), std::max(1u, height >> m));
            // An array of 2 cubes needs 12 times one mip chain.
            need *= std::uint64_t(layers) * (cube ? 6 : 1);
            // Summed in 64 bits so that a large declared size cannot wrap. Once this test passes,
            // need is below size and its cast to 32 bits loses nothing.
            if (offset + need > size)
            {
                detail::trace("createTexture: DDS file truncated");
                break;
            }
            // The pixels go into a block of their own, because mem is released at the end of this
            // function.
            const Memory* data = copy(p + offset, std::uint32_t(need));
            result = cube ? createTextureCube(std::uint16_t(width), mips > 1, std::uint16_t(layers), format, flags, data)
                          : createTexture2D(std::uint16_t(width), std::uint16_t(height), mips > 1,
                                            std::uint16_t(layers), format, flags, data);
            if (isValid(result) && info)
            {
                calcTextureSize(*info, std::uint16_t(width), std::uint16_t(height), 1, cube, mips > 1,
                                std::uint16_t(layers), format);
            }
        } while (false);
        // Reached on success and on each failure after the null check, so the caller must not use
        // mem after the call.
        detail::releaseMemoryBlock(mem);
        return result;
    }
}
