// H.264 reading, the access-unit queue, frame selection and the libavcodec decoder, without a GPU.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "VideoTestUtil.h"
#include "gfx/Video.h"
#include "video/H264.h"
#include "video/VideoConvert.h"
#include "video/VideoDecoderAv.h"
#include "video/VideoQueue.h"

using namespace gfx::video;
using gfx::VideoPacketEntry;
using gfx::kVideoPacketLoop;
using gfx::kVideoPacketReset;
using gfx::kVideoPacketDecodeOnly;

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    // Bits written most significant first, for hand-made parameter sets.
    struct BitWriter
    {
        Bytes out;
        // Number of bits taken in the last byte. Starting at 8 means full, so the first bit()
        // appends a byte and out.back() is never used on an empty vector.
        int used = 8;
        void bit(std::uint32_t b)
        {
            if (used == 8)
            {
                out.push_back(0);
                used = 0;
            }
            // Bits fill from the top: with two bits used, the mask is 0x80 >> 2 = 0x20.
            if (b)
                out.back() = std::uint8_t(out.back() | (0x80 >> used));
            ++used;
        }
        void bits(std::uint64_t v, int n)
        {
            for (int i = n - 1; i >= 0; --i) bit((v >> i) & 1u);
        }
        void ue(std::uint32_t v)
        {
            // Writes v + 1 in binary behind as many zeros as it has bits after the first. For v =
            // 3 that is 4, binary 100, so n is 2 and the code is 00100. The 64-bit sum keeps the
            // largest v from wrapping to 0.
            const std::uint64_t x = std::uint64_t(v) + 1;
            int n = 0;
            while ((x >> (n + 1)) != 0) ++n;
            bits(0, n);
            bits(x, n + 1);
        }
        // Signed values alternate on the unsigned code: 1 becomes 1, -1 becomes 2, 2 becomes 3 and
        // -4 becomes 8.
        void se(std::int32_t v) { ue(v > 0 ? std::uint32_t(2 * v - 1) : std::uint32_t(-2 * v)); }
        void trailing()
        {
            // One stop bit, then zeros up to the byte boundary. On a full byte this adds a new
            // byte 0x80.
            bit(1);
            while (used != 8) bit(0);
        }
    };

    Bytes annexB(std::uint8_t header, const Bytes& payload)
    {
        // The payload goes in unchanged, with no emulation prevention bytes, so it must not
        // contain a byte run that looks like a start code.
        Bytes b = {0, 0, 0, 1, header};
        b.insert(b.end(), payload.begin(), payload.end());
        return b;
    }

    // A Main-profile SPS (no chroma or bit-depth syntax) with POC type pocType.
    Bytes mainSps(std::uint32_t id, std::uint32_t pocType, std::uint32_t log2Lsb = 0)
    {
        // Profile 77, a zero constraint byte and level 30 come first. For this profile the syntax
        // goes straight from the id to the frame number size, with no chroma format or bit depths.
        BitWriter w;
        w.bits(77, 8);
        w.bits(0, 8);
        w.bits(30, 8);
        w.ue(id);
        w.ue(0);        // log2_max_frame_num_minus4
        w.ue(pocType);  // pic_order_cnt_type
        // Type 0 alone adds the size of the order count's low bits. Type 1 would need further
        // fields that are not written here, so pocType has to be 0 or 2.
        if (pocType == 0)
            w.ue(log2Lsb);
        w.ue(1);   // max_num_ref_frames
        w.bit(0);  // gaps
        // Sizes count macroblocks of 16 samples, less one: 3 and 2 stand for 4 by 3 macroblocks,
        // or 64x48.
        w.ue(3);   // width in mbs - 1
        w.ue(2);   // height in map units - 1
        w.bit(1);  // frame_mbs_only_flag
        w.bit(1);  // direct_8x8_inference_flag
        w.bit(0);  // frame_cropping_flag
        w.bit(0);  // vui
        w.trailing();
        // Header 0x67 is nal_ref_idc 3 with unit type 7, an SPS.
        return annexB(0x67, w.out);
    }

    // A PPS that ends right after redundant_pic_cnt_present_flag.
    Bytes shortPps(std::uint32_t id, std::uint32_t spsId, std::int32_t chromaQpOffset)
    {
        BitWriter w;
        w.ue(id);
        w.ue(spsId);
        w.bit(0);
        w.bit(0);
        w.ue(0);
        w.ue(0);
        w.ue(0);
        w.bit(0);
        w.bits(0, 2);
        w.se(0);
        w.se(0);
        // The last offset in this short form. The second chroma offset is absent, and a reader has
        // to take it from this one.
        w.se(chromaQpOffset);
        // Turns on deblocking control, so slices using this PPS carry
        // disable_deblocking_filter_idc; idrSlice() writes it.
        w.bit(1);
        w.bit(0);
        w.bit(0);
        w.trailing();
        return annexB(0x68, w.out);
    }

    // An IDR I slice of the given PPS (frame_num and POC lsb 0).
    Bytes idrSlice(std::uint32_t ppsId)
    {
        // Fits an SPS made by mainSps() with pocType 0 and log2Lsb 0, since frame_num and the
        // order count's low bits are written with 4 bits each. With another SPS the fields after
        // them would be read from the wrong bits.
        BitWriter w;
        w.ue(0);      // first_mb_in_slice
        w.ue(7);      // I
        w.ue(ppsId);
        w.bits(0, 4);  // frame_num
        w.ue(0);       // idr_pic_id
        w.bits(0, 4);  // pic_order_cnt_lsb
        w.bit(0);      // no_output_of_prior_pics_flag
        w.bit(0);      // long_term_reference_flag
        w.se(0);       // slice_qp_delta
        // Value 1 switches the filter off, and then no filter offsets follow in the slice header.
        w.ue(1);       // disable_deblocking_filter_idc
        w.trailing();
        return annexB(0x65, w.out);
    }

    Bytes cat(std::initializer_list<Bytes> parts)
    {
        Bytes b;
        for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
        return b;
    }

    // The tables a decoder keeps, indexed by parameter set id. They persist between parse() calls,
    // so one stream's sets can be used by data parsed later; lastSps and lastPps receive the most
    // recent ones.
    struct Tables
    {
        std::vector<H264Sps> sps = std::vector<H264Sps>(kMaxSps);
        std::vector<H264Pps> pps = std::vector<H264Pps>(kMaxPps);
        H264Sps lastSps{};
        H264Pps lastPps{};
        bool parse(const Bytes& b)
        {
            return parseParameterSets(sps.data(), kMaxSps, pps.data(), kMaxPps, &lastSps, &lastPps, b.data(),
                                      b.size());
        }
    };
}

// ---- Reading layer

TEST(H264Reading, EmulationPreventionBytesAreDropped)
{
    // Both threes follow two zeros and are dropped, the second even though no byte comes after it,
    // which leaves four zeros of the six bytes.
    const Bytes in = {0, 0, 3, 0, 0, 3};
    std::uint8_t out[8] = {};
    ASSERT_EQ(unescapeNalUnit(in.data(), in.size(), out, sizeof(out)), 4u);
    EXPECT_EQ(Bytes(out, out + 4), Bytes({0, 0, 0, 0}));
    // The output stops at its capacity.
    EXPECT_EQ(unescapeNalUnit(in.data(), in.size(), out, 2), 2u);
}

TEST(H264Reading, SliceOffsetIncludesTheLeadingZeroOfAFourByteStartCode)
{
    // Both units begin with 0 0 0 1. The slice must be reported at sps.size(), so the extra
    // leading zero counts as the slice's and not as the end of the SPS.
    const Bytes sps = mainSps(0, 2);
    const Bytes slice = idrSlice(0);
    const Bytes unit = cat({sps, slice});
    EXPECT_EQ(findSliceNalUnit(unit.data(), unit.size()), sps.size());
    EXPECT_EQ(findSliceNalUnit(slice.data(), slice.size()), 0u);
    EXPECT_TRUE(isKeyframeAccessUnit(unit.data(), unit.size()));
    // Back-to-back start codes: a unit of size 0, and the scan goes on.
    const Bytes twice = cat({Bytes{0, 0, 1}, slice});
    // The bare 0 0 1 is followed at once by the slice's own start code at byte 3. The first unit
    // is therefore empty, and a scan that stopped there would miss the slice.
    std::vector<std::size_t> sizes;
    forEachNalUnit(twice.data(), twice.size(), [&](const std::uint8_t*, std::size_t n) {
        sizes.push_back(n);
        return true;
    });
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], 0u);
    EXPECT_EQ(findSliceNalUnit(twice.data(), twice.size()), 3u);
}

TEST(H264Reading, LengthPrefixedDataHasNoUnits)
{
    // The first four bytes are a big-endian length of 12, followed by 12 bytes that start like an
    // IDR slice. No start code occurs anywhere, so no unit may be found.
    Bytes data = {0, 0, 0, 12, 0x65, 0x88, 0x84, 0x21, 0x7f, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
    EXPECT_FALSE(isKeyframeAccessUnit(data.data(), data.size()));
    // 0 is also the answer for a slice at the very start, as in the test above, so the offset
    // alone does not tell whether a slice exists.
    EXPECT_EQ(findSliceNalUnit(data.data(), data.size()), 0u);
    Tables t;
    EXPECT_FALSE(t.parse(data));
}

TEST(H264Reading, ExpGolombAtTheEndCountsTheZerosRead)
{
    const std::uint8_t zeros[2] = {0, 0};
    H264BitReader r(zeros, 2);
    // The code has 16 leading zeros and then the data ends. That gives 2^16 - 1 plus a suffix read
    // as 0, or 65535.
    EXPECT_EQ(r.readUe(), (1u << 16) - 1);
    const std::uint8_t one[1] = {0x5f};  // 010 -> 1, 11111 -> 0 0 0 0 0
    H264BitReader s(one, 1);
    EXPECT_EQ(s.readUe(), 1u);
    EXPECT_EQ(s.readSe(), 0);
    // At most 32 bits per read.
    const std::uint8_t ff[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    H264BitReader q(ff, 8);
    // The request for 40 bits is cut to 32, and counts of zero or less read nothing and return 0.
    EXPECT_EQ(q.readBits(40), 0xffffffffu);
    EXPECT_EQ(q.readBits(0), 0u);
    EXPECT_EQ(q.readBits(-3), 0u);
}

// ---- Parameter sets

TEST(H264ParameterSets, MainProfileHasChromaOneAndAShortPpsCopiesItsChromaOffset)
{
    // Uses ids 3 and 5 so that a set stored at the wrong index shows up. The chroma format and bit
    // depth are not in the data and must come from the rules for profile 77; the PPS must come out
    // complete although it ends early.
    Tables t;
    ASSERT_TRUE(t.parse(cat({mainSps(3, 2), shortPps(5, 3, -4)})));
    EXPECT_EQ(t.sps[3].profile_idc, 77u);
    EXPECT_EQ(t.sps[3].chroma_format_idc, 1u);
    EXPECT_EQ(t.sps[3].bit_depth_luma_minus8, 0u);
    EXPECT_EQ(t.sps[3].pic_width_in_mbs_minus1, 3u);
    EXPECT_EQ(t.lastSps.seq_parameter_set_id, 3u);
    const H264Pps& p = t.pps[5];
    EXPECT_EQ(p.seq_parameter_set_id, 3u);
    EXPECT_EQ(p.chroma_qp_index_offset, -4);
    EXPECT_EQ(p.transform_8x8_mode_flag, 0u);
    EXPECT_EQ(p.pic_scaling_matrix_present_flag, 0u);
    // Not in the data: when the PPS stops early, the second chroma offset has to equal the first.
    EXPECT_EQ(p.second_chroma_qp_index_offset, -4);
    EXPECT_EQ(p.deblocking_filter_control_present_flag, 1u);
}

TEST(H264ParameterSets, SetsOutsideTheTablesOrLimitsAreDropped)
{
    // One set of tables serves all three parses. In the second one the PPS itself is in range but
    // names SPS 1, which was dropped, so nothing usable remains.
    Tables t;
    // SPS id 40 and a PPS naming id 300: neither stored.
    EXPECT_FALSE(t.parse(cat({mainSps(40, 2), shortPps(300, 0, 0)})));
    // log2_max_pic_order_cnt_lsb_minus4 of 13 is above the standard's 12.
    EXPECT_FALSE(t.parse(cat({mainSps(1, 0, 13), shortPps(1, 1, 0)})));
    // A later SPS with the same id replaces the earlier one and is the last one.
    ASSERT_TRUE(t.parse(cat({mainSps(2, 2), mainSps(2, 0, 4), shortPps(0, 2, 0)})));
    // The SPS with order count type 2 came first under the same id, so type 0 here shows that the
    // later one took its place.
    EXPECT_EQ(t.sps[2].pic_order_cnt_type, 0u);
    EXPECT_EQ(t.lastSps.log2_max_pic_order_cnt_lsb_minus4, 4u);
}

TEST(H264ParameterSets, ScalingListsFallBackToTheDefaults)
{
    // Neither set has its matrix flag on, so the lists come from the defaults: intra for 4x4 lists
    // 0 and 2, inter for list 5 and for the second 8x8 list.
    H264Sps sps{};
    H264Pps pps{};
    std::uint8_t l4[6][16], l8[2][64];
    buildScalingLists(sps, pps, l4, l8);
    EXPECT_EQ(std::memcmp(l4[0], kDefault4x4Intra, 16), 0);
    EXPECT_EQ(std::memcmp(l4[2], kDefault4x4Intra, 16), 0);
    EXPECT_EQ(std::memcmp(l4[5], kDefault4x4Inter, 16), 0);
    EXPECT_EQ(std::memcmp(l8[1], kDefault8x8Inter, 64), 0);
    // A list whose first delta brings the scale to 0 asks for the default; an SPS matrix
    // with a PPS without one stays as it is.
    BitWriter w;
    // A scaling list starts from scale 8, so a first delta of -8 gives 0. Parsing ends there,
    // which is why no further deltas are written, and the entries keep the starting value 8.
    w.se(-8);
    H264BitReader r(w.out.data(), w.out.size());
    std::uint32_t list[16] = {};
    std::uint32_t useDefault = 0;
    parseScalingList(r, list, 16, useDefault);
    EXPECT_EQ(useDefault, 1u);
    EXPECT_EQ(list[15], 8u);
    // The SPS supplies 4x4 list 1 alone, holding 1 to 16. List 2 then copies list 1, while list 0
    // has no list before it and falls back to the default.
    sps.seq_scaling_matrix_present_flag = 1;
    sps.seq_scaling_list_present_flag[1] = 1;
    for (int j = 0; j < 16; ++j) sps.ScalingList4x4[1][j] = std::uint32_t(j + 1);
    buildScalingLists(sps, pps, l4, l8);
    EXPECT_EQ(l4[1][15], 16);
    EXPECT_EQ(l4[2][15], 16);  // rule A: Intra Cr follows Intra Cb
    EXPECT_EQ(std::memcmp(l4[0], kDefault4x4Intra, 16), 0);
}

// ---- Slice headers, picture order counts, references

TEST(H264Slices, ParameterSetsInsideTheAccessUnitAreUsedByItsSlice)
{
    // The tables start out empty, so the slice can only be read if the SPS and PPS ahead of it in
    // the same unit are stored first. The SPS uses order count type 0 with the smallest sizes, as
    // idrSlice() requires.
    Tables t;
    const Bytes unit = cat({mainSps(7, 0, 0), shortPps(9, 7, 0), idrSlice(9)});
    H264NalHeader nal{};
    H264SliceHeader sh;
    bool idr = false;
    ASSERT_TRUE(readFirstSliceHeader(t.sps.data(), t.pps.data(), unit.data(), unit.size(), nal, sh, idr));
    EXPECT_TRUE(idr);
    // The header byte 0x65 splits into nal_ref_idc 3 and unit type 5.
    EXPECT_EQ(nal.nal_unit_type, 5);
    EXPECT_EQ(nal.nal_ref_idc, 3);
    EXPECT_EQ(sh.pic_parameter_set_id, 9u);
    EXPECT_EQ(sh.slice_type, 7u);
    EXPECT_EQ(sh.disable_deblocking_filter_idc, 1u);
    EXPECT_EQ(t.sps[7].profile_idc, 77u);
    // A slice naming a PPS id outside the table is skipped.
    const Bytes bad = cat({mainSps(7, 0, 0), idrSlice(300)});
    EXPECT_FALSE(readFirstSliceHeader(t.sps.data(), t.pps.data(), bad.data(), bad.size(), nal, sh, idr));
}

TEST(H264Slices, PictureOrderCounts)
{
    // The zeroed SPS means 4 bits for frame_num and for the low order count bits, so both wrap at
    // 16.
    H264Sps sps{};
    H264SliceHeader sh{};
    H264NalHeader ref{3, 1}, nonRef{0, 1};
    H264PocState st;
    // Type 0, MaxPicOrderCntLsb 16: after a reference picture with lsb 14, lsb 2 gives 18.
    sps.pic_order_cnt_type = 0;
    sh.pic_order_cnt_lsb = 0;
    EXPECT_EQ(pictureOrderCount(sps, sh, ref, true, st), 0);
    // The step through 6 matters. A rise of more than half the range counts as a wrap backwards,
    // so going from 0 straight to 14 would give -2; from 6 to 14 is exactly 8 and does not.
    sh.pic_order_cnt_lsb = 6;
    EXPECT_EQ(pictureOrderCount(sps, sh, ref, false, st), 6);
    sh.pic_order_cnt_lsb = 14;
    EXPECT_EQ(pictureOrderCount(sps, sh, ref, false, st), 14);
    // From 14 down to 2 is a fall of 12, at least half of 16, so the high part goes up by 16 and
    // the result is 16 + 2 = 18.
    sh.pic_order_cnt_lsb = 2;
    EXPECT_EQ(pictureOrderCount(sps, sh, ref, false, st), 18);
    // Type 2: IDR 0, reference frame_num 1 gives 2, non-reference frame_num 2 gives 3, then the wrap keeps rising.
    sps.pic_order_cnt_type = 2;
    // Clears the state left by type 0, so that the next sequence begins like a new stream.
    st = {};
    sh.frame_num = 0;
    EXPECT_EQ(pictureOrderCount(sps, sh, ref, true, st), 0);
    sh.frame_num = 1;
    EXPECT_EQ(pictureOrderCount(sps, sh, ref, false, st), 2);
    sh.frame_num = 2;
    // A non-reference picture gets twice its frame_num less one, 2 * 2 - 1 = 3, placing it just
    // before a reference picture of the same number.
    EXPECT_EQ(pictureOrderCount(sps, sh, nonRef, false, st), 3);
    sh.frame_num = 15;
    EXPECT_EQ(pictureOrderCount(sps, sh, ref, false, st), 30);
    sh.frame_num = 0;
    // frame_num fell from 15 to 0, so 16 is added before doubling: 2 * (16 + 0) = 32.
    EXPECT_EQ(pictureOrderCount(sps, sh, ref, false, st), 32);
    // Type 1: twice frame_num.
    sps.pic_order_cnt_type = 1;
    sh.frame_num = 5;
    EXPECT_EQ(pictureOrderCount(sps, sh, ref, false, st), 10);
}

TEST(H264Slices, ReferenceListSlidesAndMarks)
{
    // The list is full at its limit of 4, so the oldest entry 'a' drops out, the others move down
    // and 'e' goes to the end. The count stays 4.
    std::uint8_t list[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(pushShortTermReference(list, 4, 'e', 4), 4u);
    EXPECT_EQ(std::string(list, list + 4), "bcde");
    EXPECT_EQ(pushShortTermReference(list, 4, 'f', 0), 4u);

    // idx and fn run in parallel: entry i is the picture idx[i] with frame number fn[i]. Removing
    // one must close the gap in both.
    std::uint8_t idx[3] = {10, 11, 12};
    std::uint16_t fn[3] = {15, 0, 1};
    H264SliceHeader sh{};
    sh.adaptive_ref_pic_marking_mode_flag = 1;
    sh.memory_management_control_operation[0] = 1;
    // With current frame 2 the target is 2 - (2 + 1) = -1. Frame number 15 is above the current
    // one, so it lies before the wrap and counts as 15 - 16 = -1. That entry, picture 10, is
    // removed.
    sh.difference_of_pic_nums_minus1[0] = 2;  // current 2: picNumX -1, the wrapped frame_num 15
    // Operation 0 ends the list of commands.
    sh.memory_management_control_operation[1] = 0;
    ASSERT_EQ(applyAdaptiveMarking(idx, fn, 3, 2, 16, sh), 2u);
    EXPECT_EQ(idx[0], 11);
    EXPECT_EQ(idx[1], 12);
    // Operation 5 then operation 1: empty.
    sh.memory_management_control_operation[0] = 5;
    sh.memory_management_control_operation[1] = 1;
    sh.memory_management_control_operation[2] = 0;
    EXPECT_EQ(applyAdaptiveMarking(idx, fn, 2, 2, 16, sh), 0u);
}

// ---- Against ffmpeg's reading of x264 streams

namespace
{
    using Section = std::vector<std::pair<std::string, std::int64_t>>;

    // name[i][j] -> name, i, j.
    void splitName(const std::string& full, std::string& base, int& i, int& j)
    {
        // -1 marks an index the name does not have, so compare() can tell a plain field from one
        // with index 0. luma_offset_l0[2] gives i = 2 and leaves j at -1.
        i = j = -1;
        const auto b = full.find('[');
        base = full.substr(0, b);
        if (b == std::string::npos)
            return;
        // stoi stops at the closing bracket, so the rest of the name need not be cut off.
        i = std::stoi(full.substr(b + 1));
        const auto b2 = full.find('[', b + 1);
        if (b2 != std::string::npos)
            j = std::stoi(full.substr(b2 + 1));
    }

    // Reads one field of a parsed record as a 64-bit number. The two ints are the field's indices;
    // getters for plain fields ignore them.
    template <class T> using Getter = std::function<std::int64_t(const T&, int, int)>;
// These macros make the map key from the member's own name, which works because the records name
// their fields as ffmpeg's trace does. F is for single values, A for arrays and A2 for arrays of
// two dimensions.
#define F(n) {#n, [](const auto& r, int, int) -> std::int64_t { return r.n; }}
#define A(n) {#n, [](const auto& r, int i, int) -> std::int64_t { return r.n[i]; }}
#define A2(n) {#n, [](const auto& r, int i, int j) -> std::int64_t { return r.n[i][j]; }}

    const std::map<std::string, Getter<H264Sps>>& spsFields()
    {
        // Built once on first use. Keys must be spelled as in the trace, because compare() passes
        // over names it does not find here. Members of hrd keep their prefix in the key, since the
        // macro uses the text as written.
        static const std::map<std::string, Getter<H264Sps>> m = {
            F(profile_idc), F(constraint_set0_flag), F(constraint_set1_flag), F(constraint_set2_flag),
            F(constraint_set3_flag), F(constraint_set4_flag), F(constraint_set5_flag), F(level_idc),
            F(seq_parameter_set_id), F(chroma_format_idc), F(separate_colour_plane_flag), F(bit_depth_luma_minus8),
            F(bit_depth_chroma_minus8), F(qpprime_y_zero_transform_bypass_flag), F(seq_scaling_matrix_present_flag),
            A(seq_scaling_list_present_flag), F(log2_max_frame_num_minus4), F(pic_order_cnt_type),
            F(log2_max_pic_order_cnt_lsb_minus4), F(delta_pic_order_always_zero_flag), F(offset_for_non_ref_pic),
            F(offset_for_top_to_bottom_field), F(num_ref_frames_in_pic_order_cnt_cycle), A(offset_for_ref_frame),
            F(max_num_ref_frames), {"gaps_in_frame_num_allowed_flag", [](const H264Sps& s, int, int) -> std::int64_t {
                                        // The trace's name for this flag is shorter than the
                                        // member's, so the entry is written out instead of using
                                        // F.
                                        return s.gaps_in_frame_num_value_allowed_flag;
                                    }},
            F(pic_width_in_mbs_minus1), F(pic_height_in_map_units_minus1), F(frame_mbs_only_flag),
            F(mb_adaptive_frame_field_flag), F(direct_8x8_inference_flag), F(frame_cropping_flag),
            F(frame_crop_left_offset), F(frame_crop_right_offset), F(frame_crop_top_offset),
            F(frame_crop_bottom_offset), F(vui_parameters_present_flag), F(aspect_ratio_info_present_flag),
            F(aspect_ratio_idc), F(sar_width), F(sar_height), F(overscan_info_present_flag),
            F(overscan_appropriate_flag), F(video_signal_type_present_flag), F(video_format),
            F(video_full_range_flag), F(colour_description_present_flag), F(colour_primaries),
            F(transfer_characteristics), F(matrix_coefficients), F(chroma_loc_info_present_flag),
            F(chroma_sample_loc_type_top_field), F(chroma_sample_loc_type_bottom_field), F(timing_info_present_flag),
            F(num_units_in_tick), F(time_scale), F(fixed_frame_rate_flag), F(nal_hrd_parameters_present_flag),
            F(vcl_hrd_parameters_present_flag), F(low_delay_hrd_flag), F(pic_struct_present_flag),
            F(bitstream_restriction_flag), F(motion_vectors_over_pic_boundaries_flag), F(max_bytes_per_pic_denom),
            F(max_bits_per_mb_denom), F(log2_max_mv_length_horizontal), F(log2_max_mv_length_vertical),
            F(max_num_reorder_frames), {"max_dec_frame_buffering", [](const H264Sps& s, int, int) -> std::int64_t {
                                            // Again the trace and the record use different names
                                            // for the same value.
                                            return s.max_dec_frame_buffer_size;
                                        }},
            F(hrd.cpb_cnt_minus1), F(hrd.bit_rate_scale), F(hrd.cpb_size_scale), A(hrd.bit_rate_value_minus1),
            A(hrd.cpb_size_value_minus1), A(hrd.cbr_flag), F(hrd.initial_cpb_removal_delay_length_minus1),
            F(hrd.cpb_removal_delay_length_minus1), F(hrd.dpb_output_delay_length_minus1), F(hrd.time_offset_length)};
        return m;
    }

    const std::map<std::string, Getter<H264Pps>>& ppsFields()
    {
        static const std::map<std::string, Getter<H264Pps>> m = {
            F(pic_parameter_set_id), F(seq_parameter_set_id), F(entropy_coding_mode_flag),
            F(bottom_field_pic_order_in_frame_present_flag), F(num_slice_groups_minus1), F(slice_group_map_type),
            F(num_ref_idx_l0_default_active_minus1), F(num_ref_idx_l1_default_active_minus1), F(weighted_pred_flag),
            F(weighted_bipred_idc), F(pic_init_qp_minus26), F(pic_init_qs_minus26), F(chroma_qp_index_offset),
            F(deblocking_filter_control_present_flag), F(constrained_intra_pred_flag),
            F(redundant_pic_cnt_present_flag), F(transform_8x8_mode_flag), F(pic_scaling_matrix_present_flag),
            A(pic_scaling_list_present_flag), F(second_chroma_qp_index_offset)};
        return m;
    }

    const std::map<std::string, Getter<H264SliceHeader>>& sliceFields()
    {
        static const std::map<std::string, Getter<H264SliceHeader>> m = {
            F(first_mb_in_slice), F(slice_type), F(pic_parameter_set_id), F(frame_num), F(field_pic_flag),
            F(bottom_field_flag), F(idr_pic_id), F(pic_order_cnt_lsb), F(delta_pic_order_cnt_bottom),
            A(delta_pic_order_cnt), F(redundant_pic_cnt), F(direct_spatial_mv_pred_flag),
            F(num_ref_idx_active_override_flag), F(num_ref_idx_l0_active_minus1), F(num_ref_idx_l1_active_minus1),
            F(cabac_init_idc), F(slice_qp_delta), F(sp_for_switch_flag), F(slice_qs_delta),
            F(disable_deblocking_filter_idc), F(slice_alpha_c0_offset_div2), F(slice_beta_offset_div2),
            F(slice_group_change_cycle), F(luma_log2_weight_denom), F(chroma_log2_weight_denom),
            A(luma_weight_l0_flag), A(luma_weight_l0), A(luma_offset_l0), A(chroma_weight_l0_flag),
            A2(chroma_weight_l0), A2(chroma_offset_l0), A(luma_weight_l1_flag), A(luma_weight_l1), A(luma_offset_l1),
            A(chroma_weight_l1_flag), A2(chroma_weight_l1), A2(chroma_offset_l1), F(ref_pic_list_modification_flag_l0),
            F(ref_pic_list_modification_flag_l1), F(no_output_of_prior_pics_flag), F(long_term_reference_flag),
            F(adaptive_ref_pic_marking_mode_flag),
            // Repeated without an index in the trace: numbered by occurrence.
            A(memory_management_control_operation), A(difference_of_pic_nums_minus1), A(long_term_frame_idx),
            A(max_long_term_frame_idx_plus1),
            {"modification_of_pic_nums_idc", [](const H264SliceHeader& s, int i, int list) -> std::int64_t {
                 // The second index is the reference list here, not an array dimension. The trace
                 // uses one name for both lists, and compare() passes the list it has reached.
                 return list ? s.modification_of_pic_nums_idc_l1[i] : s.modification_of_pic_nums_idc_l0[i];
             }},
            {"abs_diff_pic_num_minus1", [](const H264SliceHeader& s, int i, int list) -> std::int64_t {
                 return list ? s.abs_diff_pic_num_minus1_l1[i] : s.abs_diff_pic_num_minus1_l0[i];
             }}};
        return m;
    }
#undef F
#undef A
#undef A2

    // The trace's sections of one title, each a list of its fields.
    std::vector<Section> sections(const std::vector<std::string>& lines, const std::string& title)
    {
        // Collects a section from its title line up to the next line that is not a field. A title
        // that occurs several times gives one section each time, in stream order, so that the n-th
        // section belongs to the n-th parsed unit.
        std::vector<Section> out;
        bool in = false;
        for (const std::string& l : lines)
        {
            // "<bit position> <name> <bits> = <value>"
            std::istringstream words(l);
            std::string position, name, bits, equals, value;
            // A field line starts with a digit, splits into at least five words and has "=" as the
            // fourth, as in "0 profile_idc 01100100 = 100". Everything else is taken for a
            // heading.
            if (!l.empty() && std::isdigit(static_cast<unsigned char>(l[0])) &&
                (words >> position >> name >> bits >> equals >> value) && equals == "=")
            {
                // Fields under other titles are read too but dropped.
                if (in)
                    out.back().push_back({name, std::stoll(value)});
                continue;
            }
            in = l == title;
            // A matching title opens a new empty list, so out.back() exists before the first field
            // arrives.
            if (in)
                out.emplace_back();
        }
        return out;
    }

    // Compares every field the trace shows and the records know; returns the number compared.
    template <class T>
    int compare(const T& rec, const Section& s, const std::map<std::string, Getter<T>>& fields, const std::string& what)
    {
        int compared = 0;
        // Counts how often each repeated name has come up, which stands in for the index the trace
        // leaves out.
        std::map<std::string, int> seen;
        int list = 0;
        for (const auto& [name, value] : s)
        {
            std::string base;
            int i, j;
            splitName(name, base, i, j);
            // In a slice header the commands for list 0 come before this flag and those for list 1
            // after it, so the flag marks the change from one list to the other.
            if (base == "ref_pic_list_modification_flag_l1")
                list = 1;
            const auto it = fields.find(base);
            // Names without a getter are skipped without failing. The caller checks the returned
            // count so that a comparison of nothing does not pass.
            if (it == fields.end())
                continue;
            const bool repeated = base == "memory_management_control_operation" ||
                                  base == "difference_of_pic_nums_minus1" || base == "long_term_frame_idx" ||
                                  base == "max_long_term_frame_idx_plus1" || base == "modification_of_pic_nums_idc" ||
                                  base == "abs_diff_pic_num_minus1";
            if (repeated)
            {
                // The list is part of the key, so numbering begins at 0 again for list 1. The
                // second command for list 0 reads index 1, and the first for list 1 reads index 0.
                const std::string key = base + (list ? "1" : "0");
                i = seen[key]++;
                j = list;
            }
            // Plain fields have no index; 0 is a harmless value for getters that ignore it and
            // picks the first element of an array.
            if (i < 0)
                i = 0;
            if (j < 0)
                j = 0;
            EXPECT_EQ(it->second(rec, i, j), value) << what << ": " << name;
            ++compared;
        }
        return compared;
    }

    // One x264 configuration to test. The name serves both as the stream's file name and as the
    // test's name, so it must consist of letters, digits and underscores and be unique in the
    // list.
    struct StreamCase
    {
        const char* name;
        const char* args;
    };
}

// Runs the same test body for every entry of the list instantiated below.
class H264AgainstFfmpeg : public ::testing::TestWithParam<StreamCase>
{
};

// Reads an encoded stream with this project's parsers and compares field by field with ffmpeg's
// trace of the same file. Sections are paired with units by order alone, so both sides must come
// to the same number of each kind.
TEST_P(H264AgainstFfmpeg, EveryParameterSetAndSliceHeaderFieldMatches)
{
    const StreamCase& c = GetParam();
    videotest::Stream s;
    ASSERT_TRUE(videotest::encode(c.name, 64, 48, 12, c.args, s)) << c.args;
    const std::vector<std::string> trace = videotest::traceHeaders(s.path);
    const std::vector<Section> traceSps = sections(trace, "Sequence Parameter Set");
    const std::vector<Section> tracePps = sections(trace, "Picture Parameter Set");
    const std::vector<Section> traceSlices = sections(trace, "Slice Header");
    ASSERT_FALSE(traceSps.empty());
    ASSERT_FALSE(traceSlices.empty());

    Tables t;
    std::vector<H264Sps> spsSeen;
    std::vector<H264Pps> ppsSeen;
    std::vector<H264SliceHeader> slices;
    std::uint8_t buffer[1 << 16];
    forEachNalUnit(s.bytes.data(), s.bytes.size(), [&](const std::uint8_t* nal, std::size_t n) {
        // An empty unit has no header byte: buffer[0] would be stale and len - 1 would wrap to a
        // huge size.
        if (n == 0)
            return true;
        const std::size_t len = unescapeNalUnit(nal, n, buffer, sizeof(buffer));
        // The header byte holds the reference importance in bits 5 and 6 and the type in the low
        // five bits: 0x67 gives 3 and 7. The bit reader starts behind it.
        H264NalHeader h{(buffer[0] >> 5) & 3, buffer[0] & 0x1f};
        H264BitReader r(buffer + 1, len - 1);
        if (h.nal_unit_type == 7)
        {
            H264Sps sps;
            parseSps(sps, r);
            // Stored as soon as it is parsed, because a PPS or slice further on looks it up. The
            // remainder keeps a wrongly read id inside the table.
            t.sps[sps.seq_parameter_set_id % kMaxSps] = sps;
            spsSeen.push_back(sps);
        }
        else if (h.nal_unit_type == 8)
        {
            H264Pps pps;
            parsePps(pps, r);
            t.pps[pps.pic_parameter_set_id % kMaxPps] = pps;
            ppsSeen.push_back(pps);
        }
        else if (h.nal_unit_type == 1 || h.nal_unit_type == 5)
        {
            H264SliceHeader sh;
            // The slice header's layout depends on its PPS and SPS, so this works because the
            // units are handled in stream order.
            EXPECT_TRUE(parseSliceHeader(sh, h, t.pps.data(), t.sps.data(), r));
            slices.push_back(sh);
        }
        return true;
    });
    // These have to stop the test, as the loops below use one index for both vectors.
    ASSERT_EQ(spsSeen.size(), traceSps.size());
    ASSERT_EQ(ppsSeen.size(), tracePps.size());
    ASSERT_EQ(slices.size(), traceSlices.size());
    int compared = 0;
    for (std::size_t i = 0; i < spsSeen.size(); ++i) compared += compare(spsSeen[i], traceSps[i], spsFields(), "SPS");
    for (std::size_t i = 0; i < ppsSeen.size(); ++i) compared += compare(ppsSeen[i], tracePps[i], ppsFields(), "PPS");
    for (std::size_t i = 0; i < slices.size(); ++i)
        compared += compare(slices[i], traceSlices[i], sliceFields(), "slice " + std::to_string(i));
    // If the trace changed its format or field names, fields would be skipped silently; a minimum
    // count turns that into a failure.
    EXPECT_GT(compared, 100);
    // The first slice of each access unit, as the decoders read it.
    for (const auto& [pos, size] : s.units)
    {
        H264NalHeader nal{};
        H264SliceHeader sh;
        bool idr = false;
        EXPECT_TRUE(readFirstSliceHeader(t.sps.data(), t.pps.data(), s.bytes.data() + pos, size, nal, sh, idr));
    }
}

// The streams are chosen for the syntax they bring in: B pictures and weighted prediction, the
// plain baseline, scaling lists, several slices per picture, field coding, and two formats whose
// SPS has other chroma or depth values. The last two must parse even though the decoder refuses
// them.
INSTANTIATE_TEST_SUITE_P(
    X264, H264AgainstFfmpeg,
    ::testing::Values(
        StreamCase{"high", "-profile:v high -pix_fmt yuv420p -x264-params bframes=3:b-pyramid=normal:weightp=2:weightb=1:ref=4"},
        StreamCase{"baseline", "-profile:v baseline -pix_fmt yuv420p"},
        StreamCase{"cqm", "-pix_fmt yuv420p -x264-params cqm=jvt"},
        StreamCase{"slices", "-pix_fmt yuv420p -x264-params slices=4"},
        StreamCase{"interlaced", "-pix_fmt yuv420p -flags +ildct+ilme -x264-params interlaced=1"},
        StreamCase{"yuv422", "-pix_fmt yuv422p"}, StreamCase{"tenbit", "-pix_fmt yuv420p10le"}),
    [](const ::testing::TestParamInfo<StreamCase>& i) { return std::string(i.param.name); });

// ---- Robustness

TEST(H264Fuzz, RandomTruncatedAndFlippedStreamsStayInBounds)
{
    // Results inside the loop are ignored on purpose. A round passes when the parsers come back
    // without reading or writing out of bounds, which shows best under a memory checker.
    videotest::Stream s;
    ASSERT_TRUE(videotest::encode("fuzz", 64, 48, 6,
                                  "-profile:v high -pix_fmt yuv420p -x264-params bframes=2:weightp=2:slices=2", s));
    // A fixed seed gives the same rounds on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    // Shared by all rounds, so damaged parameter sets stored in one round are used by slices in
    // later ones.
    Tables t;
    for (int round = 0; round < 400; ++round)
    {
        Bytes b = s.bytes;
        // Four kinds take turns, 100 rounds each: cut short, 16 flipped bits, pure noise, and
        // hand-placed headers. The cut can leave anything from no bytes to the whole stream.
        const int kind = round % 4;
        if (kind == 0)
            b.resize(rng() % (b.size() + 1));
        else if (kind == 1)
            for (int k = 0; k < 16; ++k) b[rng() % b.size()] ^= std::uint8_t(1u << (rng() % 8));
        else if (kind == 2)
            for (auto& x : b) x = std::uint8_t(rng());
        else
        {
            // Start codes followed by all-ones bytes: counts and sizes at their largest.
            b.assign(64, 0xff);
            // Headers of an SPS, a PPS, an IDR slice and a non-IDR slice. They are placed 16 bytes
            // apart, which fills the 64 bytes exactly.
            const std::uint8_t types[] = {0x67, 0x68, 0x65, 0x41};
            for (int k = 0; k < 4; ++k)
            {
                b[std::size_t(k * 16)] = 0;
                b[std::size_t(k * 16 + 1)] = 0;
                b[std::size_t(k * 16 + 2)] = 1;
                b[std::size_t(k * 16 + 3)] = types[k];
            }
            // The byte behind the SPS header is the profile. With 100 the parser also goes through
            // the chroma format, bit depth and scaling list fields.
            b[4] = 100;  // High profile
        }
        t.parse(b);
        H264NalHeader nal{};
        H264SliceHeader sh;
        bool idr = false;
        readFirstSliceHeader(t.sps.data(), t.pps.data(), b.data(), b.size(), nal, sh, idr);
        findSliceNalUnit(b.data(), b.size());
        isKeyframeAccessUnit(b.data(), b.size());
    }
    // The largest exp-Golomb count (2^32 - 2) stops at the array's end; 32 leading zeros end the code.
    BitWriter w;
    // An SPS payload without its header byte, since parseSps() starts behind it. Profile 100 is
    // why the chroma format, the two bit depths and two flags follow the id.
    w.bits(100, 8);
    w.bits(0, 16);
    w.ue(0);
    w.ue(1);
    w.ue(0);
    w.ue(0);
    w.bit(0);
    w.bit(0);
    w.ue(0);
    w.ue(1);  // pic_order_cnt_type 1
    w.bit(0);
    w.se(0);
    w.se(0);
    // Claims over four thousand million offsets while the data ends right here, so a loop trusting
    // the count would run far past the array.
    w.ue(0xfffffffeu);
    H264BitReader r(w.out.data(), w.out.size());
    H264Sps sps;
    parseSps(sps, r);
    // The count is kept as it was read, so code using it later has to apply the array's limit
    // itself.
    EXPECT_EQ(sps.num_ref_frames_in_pic_order_cnt_cycle, 0xfffffffeu);
    const std::uint8_t zeros[8] = {0, 0, 0, 0, 0x80, 0, 0, 0};
    H264BitReader z(zeros, 8);
    EXPECT_EQ(z.readUe(), 0x7fffffffu);
}

// ---- Queue and selection

namespace
{
    // A decoder whose every unit is one picture at its timestamp, shown by recording it.
    struct FakeDecoder : VideoDecoderBase
    {
        // Stands for pictures still held inside the decoder. While it is true idle() says no, and
        // selection must allow for an earlier picture still to come.
        bool busy = false;
        bool idle() const override { return !busy; }
        std::vector<std::int64_t> shown;
        std::vector<std::int64_t> decoded;
        // Sets initialised directly, as there is no real decoder to start. retain keeps units in
        // the queue after decoding, which looping needs.
        FakeDecoder(bool retain = false)
        {
            initialised = true;
            queue.retainAccessUnits = retain;
        }
        bool decodeAccessUnit(const std::uint8_t*, std::uint32_t, std::int64_t ts) override
        {
            // With no free slot the unit is refused and has to be offered again later; this is how
            // the tests see decoding stall and go on.
            const int s = freeSlot();
            if (s < 0)
                return false;
            // The order is the number of pictures decoded so far, so it rises with each one and is
            // never the -1 that marks a free slot.
            slots[s] = {std::int32_t(decoded.size()), ts};
            decoded.push_back(ts);
            return true;
        }
        // Records the timestamp in place of converting a picture, so shown lists what selection
        // chose and in which order.
        void convert(int slot) override { shown.push_back(slots[slot].timestamp); }
        // Pushes units at these timestamps (an IDR slice header where keyframe says so).
        void push(const std::vector<std::int64_t>& ts, std::uint8_t flags = 0,
                  const std::function<bool(std::size_t)>& keyframe = nullptr)
        {
            std::vector<VideoPacketEntry> entries;
            Bytes bytes;
            for (std::size_t i = 0; i < ts.size(); ++i)
            {
                // Each unit is just a start code and a header byte, 4 bytes in all. 0x65 makes it
                // an IDR slice, which the queue takes for a keyframe; 0x41 is an ordinary slice.
                const std::uint8_t type = keyframe && keyframe(i) ? 0x65 : 0x41;
                bytes.insert(bytes.end(), {0, 0, 1, type});
                entries.push_back({4, 0, ts[i]});
            }
            VideoPacketView p;
            p.entries = entries.data();
            p.count = std::uint32_t(entries.size());
            p.accessUnits = bytes.data();
            p.flags = flags;
            // The view points into the two local vectors, so the update has to happen before they
            // go out of scope.
            update(p);
        }
        void show(std::int64_t t, std::uint8_t flags = 0)
        {
            // No entries, so the update is a request to show a picture and not a delivery of data.
            VideoPacketView p;
            p.presentationTime = t;
            p.flags = flags;
            update(p);
        }
    };
}

TEST(VideoQueue, RecordArrayGrowsByHalf)
{
    // Watches the capacity over 20 pushes and notes each change.
    VideoAccessUnitQueue q;
    std::vector<std::size_t> capacities;
    const std::uint8_t byte = 0;
    for (int i = 0; i < 20; ++i)
    {
        const std::size_t before = q.capacity();
        q.push(&byte, 1, i, false);
        if (q.capacity() != before)
            capacities.push_back(q.capacity());
    }
    // Each value is the old capacity plus one, times three halves, rounded down: (0 + 1) gives 1,
    // (1 + 1) gives 3, (3 + 1) gives 6, (6 + 1) gives 10 and (16 + 1) gives 25.
    EXPECT_EQ(capacities, (std::vector<std::size_t>{1, 3, 6, 10, 16, 25}));
    EXPECT_EQ(q.totalBytes, 20);
    EXPECT_EQ(q.minimumTimestamp, 0);
    EXPECT_EQ(q.maximumTimestamp, 19);
    q.release();
    EXPECT_EQ(q.capacity(), 0u);
}

TEST(VideoQueue, KeyframesAndCompaction)
{
    // Four units with keyframes at index 1 and 3, followed by two ways of removing units that have
    // been read.
    VideoAccessUnitQueue q;
    const std::uint8_t byte = 0;
    q.push(&byte, 1, 100, false);
    q.push(&byte, 1, 200, true);
    q.push(&byte, 1, 300, false);
    q.push(&byte, 1, 400, true);
    // The answer is the index of the last keyframe at or before the time: 200 for 350, and 400
    // itself for 400. Before the first keyframe there is none, so 150 gives -1.
    EXPECT_EQ(q.findKeyframe(350), 1);
    EXPECT_EQ(q.findKeyframe(400), 3);
    EXPECT_EQ(q.findKeyframe(150), -1);
    // A unit ahead of any keyframe belongs to no group; the one after the first keyframe belongs
    // to group 0.
    EXPECT_EQ(q.at(0).keyframeGroup, -1);
    EXPECT_EQ(q.at(2).keyframeGroup, 0);
    // All four units count as read, so compacting empties the queue and resets the timestamp
    // range, leaving the minimum at the largest value for the next push to lower.
    q.readIndex = 4;
    q.compact();
    EXPECT_EQ(q.count(), 0u);
    EXPECT_EQ(q.readIndex, 0u);
    EXPECT_EQ(q.minimumTimestamp, INT64_MAX);
    for (int i = 0; i < 70; ++i) q.push(&byte, 1, i, false);
    // With 65 of 70 units read, 5 remain and move to the front, and the read index goes back to 0
    // to match. Their smallest timestamp is 65, yet the minimum stays 0.
    q.readIndex = 65;
    q.compact();
    EXPECT_EQ(q.count(), 5u);
    EXPECT_EQ(q.readIndex, 0u);
    EXPECT_EQ(q.minimumTimestamp, 0);  // the range is not narrowed
    EXPECT_EQ(q.totalBytes, 5);
}

TEST(VideoSelection, ShowsTheNextPictureOnlyWhenNothingMayPrecedeIt)
{
    // Pictures come one per request and in timestamp order, even when the requested time is
    // already past several of them.
    FakeDecoder d;
    d.busy = true;              // pictures still inside the decoder
    d.push({0, 40000, 80000});  // a packet with units shows nothing
    EXPECT_TRUE(d.shown.empty());
    d.show(85000);
    d.show(85000);
    d.show(85000);  // 80000 is the newest and something may still precede it
    // Three requests show two pictures. 80000 is due as well, but while the decoder is busy a
    // picture with an earlier timestamp could still come out.
    EXPECT_EQ(d.shown, (std::vector<std::int64_t>{0, 40000}));
    // An idle decoder has nothing left to deliver, so the newest picture can now be shown.
    d.busy = false;
    d.show(85000);
    EXPECT_EQ(d.shown, (std::vector<std::int64_t>{0, 40000, 80000}));
    d.show(85000);
    // Asking again for the same time does not show the last picture a second time.
    EXPECT_EQ(d.shown.size(), 3u);
}

TEST(VideoSelection, ASingleTimestampIsShownOnlyAtTheEnd)
{
    // busy stays false, so the decoder counts as empty and the lone picture, which is also the
    // newest, is released at the first request.
    FakeDecoder d;
    d.push({500});
    d.show(500);
    EXPECT_EQ(d.shown, (std::vector<std::int64_t>{500}));
}

TEST(VideoSelection, AForwardJumpFreesTheSlotsItPassesOver)
{
    FakeDecoder d;
    std::vector<std::int64_t> ts;
    for (int i = 0; i <= 16; ++i) ts.push_back(i * 40000);
    // Pushes 17 units for 16 slots. The last one cannot be decoded until a slot is given back.
    d.push(ts);  // 16 slots: 0 to 600000 decoded, 640000 waits
    d.show(0);
    ASSERT_EQ(d.shown.back(), 0);
    // Jumps over 14 pictures at once. They must be released although they were never shown, or
    // decoding would stay stuck with all slots taken.
    d.show(600000);
    EXPECT_EQ(d.shown.back(), 600000);
    // A slot is free when its order is -1, so this counts the pictures still held.
    auto occupied = [&] {
        int n = 0;
        for (const auto& s : d.slots) n += s.order != -1 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(occupied(), 2);  // the shown picture and the one before it
    // The time has not changed, but the update also feeds the decoder: the waiting unit takes one
    // of the freed slots, which makes three.
    d.show(600000);
    EXPECT_EQ(d.decoded.back(), 640000);  // decoding goes on
    EXPECT_EQ(occupied(), 3);
}

TEST(VideoSelection, LoopingWrapsIntoTheRetainedStream)
{
    // The range 1000 to 1999 includes both ends and is 1000 long, so 2500 is 1500 past the start
    // and lands at 1000 + 500. 4000 is exactly three lengths past it and lands on the start. Times
    // before the range are returned unchanged.
    EXPECT_EQ(wrapPresentationTime(2500, 1000, 1999), 1500);
    EXPECT_EQ(wrapPresentationTime(4000, 1000, 1999), 1000);
    EXPECT_EQ(wrapPresentationTime(500, 1000, 1999), 500);
    // The range covers all but one of the 64-bit values and the distance equals its length, so the
    // result is the start. The differences do not fit a signed 64-bit number, so they have to be
    // taken unsigned.
    EXPECT_EQ(wrapPresentationTime(INT64_MAX, INT64_MIN, INT64_MAX - 1), INT64_MIN);
    struct Case
    {
        // The requested time and the timestamp of the picture expected to be the last one shown.
        std::int64_t t, shown;
    };
    // After the first picture, a wrapped time past the next one moves on; one before it does not.
    for (const Case c : {Case{2500, 1100}, Case{4000, 1000}, Case{500, 1000}})
    {
        FakeDecoder d(true);
        std::vector<std::int64_t> ts;
        for (int i = 0; i < 1000; i += 100) ts.push_back(1000 + i);
        // Makes the range end at 1999, so its length is 1000, the same as in the direct calls
        // above.
        ts.push_back(1999);
        d.push(ts);
        d.show(1000, kVideoPacketLoop);
        // 2500 wraps to 1500, which is past 1100, so the next picture is shown. 4000 wraps to 1000
        // and 500 is not changed; neither reaches 1100, so 1000 stays on screen.
        d.show(c.t, kVideoPacketLoop);
        ASSERT_FALSE(d.shown.empty());
        EXPECT_EQ(d.shown.back(), c.shown) << c.t;
    }
}

TEST(VideoSelection, LoopingSeeksBackToAKeyframe)
{
    FakeDecoder d(true);
    std::vector<std::int64_t> ts;
    for (int k = 0; k < 20; ++k) ts.push_back(std::int64_t(k) * 1000000);
    // Units 0 and 10 are keyframes, the places where decoding can start again.
    d.push(ts, 0, [](std::size_t i) { return i % 10 == 0; });
    EXPECT_TRUE(d.queue.hasKeyframe);
    // Plays the stream once from start to end so that the first pictures have left their slots and
    // going back needs a seek.
    for (int k = 0; k < 20; ++k)
    {
        d.show(std::int64_t(k) * 1000000, kVideoPacketLoop);
        ASSERT_EQ(d.shown.back(), std::int64_t(k) * 1000000);
    }
    // 21000000 wraps to 1999999: nothing near, nothing ahead, so the decoder restarts at unit 0
    // and decodes up to the wrapped time.
    const std::size_t decodedBefore = d.decoded.size();
    // The range 0 to 19000000 is 19000001 long, and 21000000 less that is 1999999.
    d.show(21000000, kVideoPacketLoop);
    // The three units are those at 0, 1000000 and 2000000; the last is the first one past the
    // wrapped time.
    EXPECT_EQ(d.decoded.size(), decodedBefore + 3);
    // After the restart the pictures come in order again, so the first request shows 0 and the
    // next one moves on to 1000000.
    EXPECT_EQ(d.shown.back(), 0);
    d.show(21000000, kVideoPacketLoop);
    EXPECT_EQ(d.shown.back(), 1000000);
}

TEST(VideoSelection, ResetEmptiesTheQueueUnlessRetained)
{
    // A reset throws away decoded pictures in both modes, so the request that carries it shows
    // nothing. The modes differ in what happens to the queued units.
    FakeDecoder d;
    d.push({0, 40000});
    d.show(0, kVideoPacketReset);
    EXPECT_TRUE(d.shown.empty());
    EXPECT_EQ(d.queue.count(), 0u);
    FakeDecoder r(true);
    r.push({0, 40000});
    r.show(0, kVideoPacketReset);
    EXPECT_TRUE(r.shown.empty());
    EXPECT_EQ(r.queue.count(), 2u);
    // The retained units stay but all count as read, so they are not decoded again just by going
    // on.
    EXPECT_EQ(r.queue.readIndex, 2u);
}

TEST(VideoSelection, DecodeOnlyChoosesNothing)
{
    // The flag lets an update decode without picking a picture, even though one is due.
    FakeDecoder d;
    d.push({0, 40000});
    d.show(40000, kVideoPacketDecodeOnly);
    EXPECT_TRUE(d.shown.empty());
    d.show(40000);
    // The request before chose nothing, so selection still begins with the first picture, not with
    // the one at 40000.
    EXPECT_EQ(d.shown, (std::vector<std::int64_t>{0}));
}

// ---- The libavcodec decoder

namespace
{
    // Takes the place of the GPU side: it notes the size of each picture handed over and draws
    // nothing.
    struct Recorder : VideoPictureSink
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
        void show(const VideoPicture& p) override { sizes.push_back({p.width, p.height}); }
    };
}

TEST(VideoDecoderAv, InitRefusesWhatThePlanesCannotHold)
{
    // One stream the decoder can take and two it cannot, by bit depth and by chroma format.
    videotest::Stream main, deep, chroma;
    ASSERT_TRUE(videotest::encode("init8", 64, 48, 2, "-pix_fmt yuv420p", main));
    ASSERT_TRUE(videotest::encode("init10", 64, 48, 2, "-pix_fmt yuv420p10le", deep));
    ASSERT_TRUE(videotest::encode("init422", 64, 48, 2, "-pix_fmt yuv422p", chroma));
    const Bytes ps = main.parameterSets();
    const Bytes ps10 = deep.parameterSets();
    const Bytes ps422 = chroma.parameterSets();
    // The header only points at the bytes, so the three parameter set vectors have to live until
    // the last init() call.
    auto header = [](const Bytes& b, std::int32_t codec) {
        gfx::VideoTextureHeader h;
        h.codec = codec;
        h.parameterSets = b.data();
        h.parameterSetsSize = std::uint32_t(b.size());
        return h;
    };
    // A header, whether decoding was found to be available, and the expected result of init().
    struct Case
    {
        gfx::VideoTextureHeader h;
        bool probed;
        bool ok;
    };
    gfx::VideoTextureHeader empty = header(ps, 0);
    empty.parameterSetsSize = 0;
    // The first case is the one that works; each of the others changes one thing: no probe, codec
    // 1, a negative codec, no parameter sets, ten bits, or 4:2:2.
    const Case cases[] = {{header(ps, 0), true, true},    {header(ps, 0), false, false}, {header(ps, 1), true, false},
                          {header(ps, -1), true, false},  {empty, true, false},          {header(ps10, 0), true, false},
                          {header(ps422, 0), true, false}};
    for (const Case& c : cases)
    {
        // A new decoder for each case, so no case starts from what another left behind. The sink
        // can be null because nothing is shown.
        VideoDecoderAv d;
        EXPECT_EQ(d.init(c.h, 64, 48, c.probed, nullptr), c.ok) << c.h.codec << " " << c.probed;
    }
}

TEST(VideoDecoderAv, PicturesComeOutUnderTheirOwnTimestamps)
{
    videotest::Stream s;
    // B pictures make the decoder give pictures back in another order than it receives units,
    // which is what could mix up the timestamps.
    ASSERT_TRUE(videotest::encode("order", 64, 48, 10, "-pix_fmt yuv420p -x264-params bframes=3:keyint=5", s));
    const Bytes ps = s.parameterSets();
    gfx::VideoTextureHeader h;
    h.parameterSets = ps.data();
    h.parameterSetsSize = std::uint32_t(ps.size());
    h.flags = gfx::kVideoRetainAccessUnits;
    Recorder rec;
    VideoDecoderAv d;
    ASSERT_TRUE(d.init(h, 64, 48, true, &rec, 1));
    std::vector<VideoPacketEntry> entries;
    // Stamps follow the order of the units in the stream, not the display order. That does not
    // matter here, as the test asks whether each stamp comes back exactly once.
    for (std::size_t i = 0; i < s.units.size(); ++i) entries.push_back({s.units[i].second, 0, std::int64_t(i) * 10});
    VideoPacketView p;
    p.entries = entries.data();
    p.count = std::uint32_t(entries.size());
    // The sizes in the entries are applied one after another from this address, so it must be the
    // first unit's position.
    p.accessUnits = s.bytes.data() + s.units[0].first;
    d.update(p);
    // Every unit gave a picture, drained at the end of the retained stream.
    EXPECT_EQ(d.framesDecoded(), s.units.size());
    EXPECT_TRUE(d.idle());
    std::vector<std::int64_t> stamps;
    for (const auto& slot : d.slots)
        if (slot.order != -1)
            stamps.push_back(slot.timestamp);
    // Slots are filled in the order pictures come out, so the stamps are sorted before comparing
    // them with 0, 10, 20 and so on.
    std::sort(stamps.begin(), stamps.end());
    ASSERT_EQ(stamps.size(), s.units.size());
    for (std::size_t i = 0; i < stamps.size(); ++i) EXPECT_EQ(stamps[i], std::int64_t(i) * 10);
    VideoPacketView show;
    show.presentationTime = 0;
    d.update(show);
    // One request hands exactly one picture to the sink, with the stream's own size.
    ASSERT_EQ(rec.sizes.size(), 1u);
    EXPECT_EQ(rec.sizes[0], (std::pair<std::uint32_t, std::uint32_t>{64, 48}));
}

// Plays the stream as a live source would: one unit, then one request for its time. Without B
// pictures each unit can be shown before the next arrives.
TEST(VideoDecoderAv, AStreamFedUnitByUnitKeepsShowing)
{
    videotest::Stream s;
    ASSERT_TRUE(videotest::encode("stream", 64, 48, 30, "-pix_fmt yuv420p -x264-params bframes=0:keyint=10", s));
    const Bytes ps = s.parameterSets();
    gfx::VideoTextureHeader h;
    h.parameterSets = ps.data();
    h.parameterSetsSize = std::uint32_t(ps.size());
    Recorder rec;
    VideoDecoderAv d;
    ASSERT_TRUE(d.init(h, 64, 48, true, &rec, 1));
    for (std::size_t i = 0; i < s.units.size(); ++i)
    {
        // The view holds a pointer to this entry, so it has to last until the update is done.
        const VideoPacketEntry e{s.units[i].second, 0, std::int64_t(i) * 40000};
        VideoPacketView units;
        units.entries = &e;
        units.count = 1;
        units.accessUnits = s.bytes.data() + s.units[i].first;
        d.update(units);
        VideoPacketView show;
        show.presentationTime = std::int64_t(i) * 40000;
        d.update(show);
        // Each request must add one picture. One that is held back or shown twice makes the count
        // differ from i + 1.
        EXPECT_EQ(rec.sizes.size(), i + 1) << "unit " << i;
    }
    // A unit without a slice decodes nothing and takes no slot.
    const Bytes junk = {0, 0, 1, 0x06, 0x05, 0x01, 0x80};
    int before = 0;
    for (const auto& slot : d.slots) before += slot.order != -1 ? 1 : 0;
    // Called directly instead of through the queue, so that the refusal itself can be seen.
    EXPECT_FALSE(d.decodeAccessUnit(junk.data(), std::uint32_t(junk.size()), 0));
    int after = 0;
    for (const auto& slot : d.slots) after += slot.order != -1 ? 1 : 0;
    // A slot taken for a unit without a picture would never be shown or released, so the number in
    // use must not change.
    EXPECT_EQ(after, before);
}

TEST(VideoConversion, LimitedRangeBt709)
{
    // Chroma at 128 is neutral, so red, green and blue all follow the luma alone. That leaves the
    // range stretch, (Y - 16) / 219, as the thing being tested.
    float rgb[3];
    yuvToRgb(16.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, rgb);
    EXPECT_NEAR(rgb[0], 0.0f, 1e-6f);
    EXPECT_NEAR(rgb[1], 0.0f, 1e-6f);
    EXPECT_NEAR(rgb[2], 0.0f, 1e-6f);
    // 235 - 16 is 219, the whole range, which gives 1.
    yuvToRgb(235.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, rgb);
    EXPECT_NEAR(rgb[0], 1.0f, 1e-5f);
    EXPECT_NEAR(rgb[2], 1.0f, 1e-5f);
    // Outside the limited range: clamped.
    yuvToRgb(0.0f, 128.0f / 255.0f, 128.0f / 255.0f, rgb);
    EXPECT_EQ(rgb[0], 0.0f);
    EXPECT_EQ(rgb[1], 0.0f);
    // Luma 255 works out at 239 / 219, about 1.09, and must come back as exactly 1.
    yuvToRgb(1.0f, 128.0f / 255.0f, 128.0f / 255.0f, rgb);
    EXPECT_EQ(rgb[0], 1.0f);
    EXPECT_EQ(rgb[2], 1.0f);
}
