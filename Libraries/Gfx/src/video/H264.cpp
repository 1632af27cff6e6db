/*
 * Splits an H.264 byte stream at its start codes, strips the escape bytes and reads parameter sets
 * and slice headers bit by bit. The syntax carries no tags or lengths for its fields, so they must
 * be read exactly in stream order, and one field too many or too few shifts everything after it.
 * Parameter sets go into tables indexed by their ids; a slice header can be parsed only with the
 * sets it names, because they decide which fields it has. The parsed structures then feed the
 * functions for scaling lists, picture order and reference marking, whose state belongs to the
 * caller.
 */
#include "video/H264.h"

#include <algorithm>
#include <cstring>

namespace gfx::video
{
    // ---- Bits

    std::uint32_t H264BitReader::readBits(std::int32_t n)
    {
        // Reads most significant bit first and returns the bits right-aligned: three bits from a
        // fresh 0xB0 give binary 101, which is 5. Asking for zero bits consumes nothing, and more
        // than 32 are treated as 32.
        if (n <= 0)
            return 0;
        n = std::min(n, 32);
        std::uint32_t value = 0;
        for (std::int32_t i = 0; i < n; ++i)
        {
            // bitsLeft counts the unread bits of the current byte and lies between 1 and 8 on
            // entry, so after the decrement it is the position of the bit to read.
            --bitsLeft;
            std::uint32_t bit = 0;
            // Past the end the bits read as zero and current stays at end, so a truncated unit
            // yields zeros without reading outside the buffer.
            if (current < end)
                bit = (*current >> bitsLeft) & 1u;
            if (bitsLeft == 0)
            {
                if (current < end)
                    ++current;
                bitsLeft = 8;
            }
            value = (value << 1) | bit;
        }
        return value;
    }

    // Decodes an unsigned Exp-Golomb code: count the zeros before the first 1 bit, then read that
    // many more bits. For 00101 there are two zeros, so the result is (4 - 1) + 1 = 4. A lone 1
    // bit gives 0.
    std::uint32_t H264BitReader::readUe()
    {
        std::int32_t zeros = 0;
        while (true)
        {
            const std::uint32_t bit = readBits(1);
            if (bit)
                break;
            ++zeros;
            // Bits past the end are all zero, so without this test a truncated code would never
            // meet its 1 bit. The limit of 32 also keeps the shift below within 64 bits.
            if (zeros >= 32 || current >= end)
                break;
        }
        const std::uint64_t value = ((std::uint64_t(1) << zeros) - 1) + readBits(zeros);
        return std::uint32_t(value);
    }

    // Maps the unsigned codes 0, 1, 2, 3, 4 to 0, 1, -1, 2, -2: odd codes are positive, even ones
    // zero or negative.
    std::int32_t H264BitReader::readSe()
    {
        const std::uint32_t c = readUe();
        // The sum is taken in 64 bits because c + 1 would wrap to 0 for the largest code.
        if (c & 1u)
            return std::int32_t((std::uint64_t(c) + 1) / 2);
        return -std::int32_t(c / 2);
    }

    // Tells whether payload remains before the stop bit, the last 1 bit of the unit. parsePps uses
    // it to find out whether the optional tail is present. The reader's position does not change.
    bool H264BitReader::moreRbspData() const
    {
        if (current >= end)
            return false;
        // Position of the last set bit (the stop bit); more data when the reader is before it.
        const std::uint8_t* last = end - 1;
        // Zero bytes after the stop bit are padding and are stepped over, though never back beyond
        // the reader's own byte.
        while (last > current && *last == 0)
            --last;
        if (*last == 0)
            return false;
        int stopBit = 0;  // bit number inside *last, 0 the least significant
        while (((*last >> stopBit) & 1u) == 0)
            ++stopBit;
        // For a last byte 0x98 the stop bit is bit 3. With three bits read, bitsLeft is 5 and bit
        // 4 is still payload; with four read, the next bit is the stop bit itself and the answer
        // is false.
        if (last > current)
            return true;
        // Same byte: bits left numbers the next unread bit as bitsLeft - 1.
        return bitsLeft - 1 > stopBit;
    }

    // ---- NAL units

    bool findNextNalUnit(H264BitReader& s)
    {
        // On success the reader stands on the first byte after 00 00 01, the NAL header, at a byte
        // boundary. On failure it stands at the end.
        s.bitsLeft = 8;
        while (s.current < s.end)
        {
            const std::size_t left = std::size_t(s.end - s.current);
            const std::uint8_t b0 = s.current[0];
            // Missing bytes near the end count as 0. A match needs b2 to be 1, so they can never
            // complete a start code.
            const std::uint8_t b1 = left > 1 ? s.current[1] : 0;
            const std::uint8_t b2 = left > 2 ? s.current[2] : 0;
            if (b0 == 0 && b1 == 0 && b2 == 1)
            {
                s.current += 3;
                return true;
            }
            ++s.current;
        }
        return false;
    }

    // Gives the length of the unit that begins at p, up to the next start code or the end of the
    // data. For 65 AA 00 00 00 01 the code is found at index 3, and the zero before it belongs to
    // its four-byte form, so the length is 2.
    std::size_t nalUnitExtent(const std::uint8_t* p, std::size_t n)
    {
        // Too short for a start code; the test also keeps n - 2 from wrapping below zero.
        if (n < 3)
            return n;
        for (std::size_t j = 0; j < n - 2; ++j)
        {
            if (p[j] == 0 && p[j + 1] == 0 && p[j + 2] == 1)
                return (j != 0 && p[j - 1] == 0) ? j - 1 : j;
        }
        return n;
    }

    // Removes the emulation prevention bytes an encoder inserts so that payload cannot look like a
    // start code: 00 00 03 01 becomes 00 00 01. The output is never longer than the input, and it
    // is cut off without notice when capacity is reached.
    std::size_t unescapeNalUnit(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t capacity)
    {
        std::size_t o = 0;
        int zeros = 0;
        for (std::size_t i = 0; i < size && o < capacity; ++i)
        {
            const std::uint8_t b = in[i];
            if (zeros >= 2 && b == 0x03)
            {
                // The count starts over after a dropped byte, so in 00 00 03 00 00 03 both 03
                // bytes are removed.
                zeros = 0;
                continue;
            }
            out[o++] = b;
            zeros = b == 0 ? zeros + 1 : 0;
        }
        return o;
    }

    // Returns the offset of the start code in front of the first slice, type 1 or 5, so everything
    // before it is parameter sets and other units. The result is 0 both when the slice comes first
    // and when there is none.
    std::uint32_t findSliceNalUnit(const std::uint8_t* data, std::size_t size)
    {
        std::uint32_t offset = 0;
        forEachNalUnit(data, size, [&](const std::uint8_t* nal, std::size_t n) {
            if (n == 0)
                return true;
            const int type = nal[0] & 0x1f;
            if (type != 1 && type != 5)
                return true;
            // The unit follows directly on 00 00 01. A zero before that makes it a four-byte code,
            // and the offset then includes that zero; the comparison with data prevents a read
            // before the buffer.
            const std::uint8_t* sc = nal - 3;
            if (sc > data && sc[-1] == 0)
                --sc;
            offset = std::uint32_t(sc - data);
            return false;
        });
        return offset;
    }

    // Type 5 is an IDR slice, where decoding can start without earlier pictures. The walk ends at
    // the first one.
    bool isKeyframeAccessUnit(const std::uint8_t* data, std::size_t size)
    {
        bool key = false;
        forEachNalUnit(data, size, [&](const std::uint8_t* nal, std::size_t n) {
            if (n > 0 && (nal[0] & 0x1f) == 5)
                key = true;
            return !key;
        });
        return key;
    }

    // ---- Parameter sets

    void parseScalingList(H264BitReader& r, std::uint32_t* list, std::uint32_t size, std::uint32_t& useDefault)
    {
        // The list is coded as differences, with 8 as the value before the first entry. Deltas of
        // 2 and 3 give 10 and 13.
        std::int32_t lastScale = 8, nextScale = 8;
        for (std::uint32_t j = 0; j < size; ++j)
        {
            // Once nextScale is 0 no more deltas are in the stream, and the remaining entries
            // repeat the last value.
            if (nextScale != 0)
            {
                const std::int32_t delta = r.readSe();
                // Values wrap modulo 256: 8 with a delta of -10 becomes 254. For large negative
                // deltas the C++ remainder is negative, which the next step corrects.
                nextScale = std::int32_t((std::int64_t(lastScale) + delta + 256) % 256);
                if (nextScale < 0)
                    nextScale += 256;
                // A zero at the very first entry, a delta of -8, selects the default list. The
                // flag then stays at 1, because nextScale is 0 and this branch is not entered
                // again. The entries written to list are then mere filler that buildScalingLists
                // ignores.
                useDefault = (j == 0 && nextScale == 0) ? 1 : 0;
            }
            list[j] = std::uint32_t(nextScale == 0 ? lastScale : nextScale);
            lastScale = std::int32_t(list[j]);
        }
    }

    // Reads one set of buffering parameters. These values are not interpreted here, but they must
    // be consumed to reach the fields that follow them in the VUI.
    void parseHrd(H264HrdParameters& h, H264BitReader& r)
    {
        h.cpb_cnt_minus1 = r.readUe();
        h.bit_rate_scale = r.readBits(4);
        h.cpb_size_scale = r.readBits(4);
        // The addition is done in 64 bits so that the largest count does not wrap to 0 before it
        // is limited to 32.
        const std::uint32_t n = std::min<std::uint64_t>(std::uint64_t(h.cpb_cnt_minus1) + 1, 32);
        for (std::uint32_t i = 0; i < n; ++i)
        {
            h.bit_rate_value_minus1[i] = r.readUe();
            h.cpb_size_value_minus1[i] = r.readUe();
            h.cbr_flag[i] = r.readBits(1);
        }
        h.initial_cpb_removal_delay_length_minus1 = r.readBits(5);
        h.cpb_removal_delay_length_minus1 = r.readBits(5);
        h.dpb_output_delay_length_minus1 = r.readBits(5);
        h.time_offset_length = r.readBits(5);
    }

    // Reads the optional usability information at the end of an SPS. Each group is guarded by its
    // own presence flag, and the fields of an absent group keep the zeros written by parseSps.
    void parseVui(H264Sps& s, H264BitReader& r)
    {
        s.aspect_ratio_info_present_flag = r.readBits(1);
        if (s.aspect_ratio_info_present_flag)
        {
            s.aspect_ratio_idc = r.readBits(8);
            // The value 255 means that the sample aspect ratio is written out as a width and a
            // height; other values refer to a table in the standard.
            if (s.aspect_ratio_idc == 255)
            {
                s.sar_width = r.readBits(16);
                s.sar_height = r.readBits(16);
            }
        }
        s.overscan_info_present_flag = r.readBits(1);
        if (s.overscan_info_present_flag)
            s.overscan_appropriate_flag = r.readBits(1);
        s.video_signal_type_present_flag = r.readBits(1);
        if (s.video_signal_type_present_flag)
        {
            s.video_format = r.readBits(3);
            s.video_full_range_flag = r.readBits(1);
            s.colour_description_present_flag = r.readBits(1);
            if (s.colour_description_present_flag)
            {
                s.colour_primaries = r.readBits(8);
                s.transfer_characteristics = r.readBits(8);
                s.matrix_coefficients = r.readBits(8);
            }
        }
        s.chroma_loc_info_present_flag = r.readBits(1);
        if (s.chroma_loc_info_present_flag)
        {
            s.chroma_sample_loc_type_top_field = r.readUe();
            s.chroma_sample_loc_type_bottom_field = r.readUe();
        }
        s.timing_info_present_flag = r.readBits(1);
        if (s.timing_info_present_flag)
        {
            s.num_units_in_tick = r.readBits(32);
            s.time_scale = r.readBits(32);
            s.fixed_frame_rate_flag = r.readBits(1);
        }
        s.nal_hrd_parameters_present_flag = r.readBits(1);
        if (s.nal_hrd_parameters_present_flag)
            parseHrd(s.hrd, r);
        s.vcl_hrd_parameters_present_flag = r.readBits(1);
        // Both sets are read into the same structure, so when both are present the second one's
        // values remain.
        if (s.vcl_hrd_parameters_present_flag)
            parseHrd(s.hrd, r);
        // This flag appears once, after both sets, and only if at least one of them was there.
        if (s.nal_hrd_parameters_present_flag || s.vcl_hrd_parameters_present_flag)
            s.low_delay_hrd_flag = r.readBits(1);
        s.pic_struct_present_flag = r.readBits(1);
        s.bitstream_restriction_flag = r.readBits(1);
        if (s.bitstream_restriction_flag)
        {
            s.motion_vectors_over_pic_boundaries_flag = r.readBits(1);
            s.max_bytes_per_pic_denom = r.readUe();
            s.max_bits_per_mb_denom = r.readUe();
            s.log2_max_mv_length_horizontal = r.readUe();
            s.log2_max_mv_length_vertical = r.readUe();
            s.max_num_reorder_frames = r.readUe();
            s.max_dec_frame_buffer_size = r.readUe();
        }
    }

    // Expects the reader just after the NAL header byte, on unescaped data. Clearing the structure
    // first matters because absent fields are not assigned, and the caller reuses one structure
    // for several units. The result is not checked here; spsUsable does that.
    void parseSps(H264Sps& s, H264BitReader& r)
    {
        std::memset(&s, 0, sizeof(s));
        s.profile_idc = r.readBits(8);
        s.constraint_set0_flag = r.readBits(1);
        s.constraint_set1_flag = r.readBits(1);
        s.constraint_set2_flag = r.readBits(1);
        s.constraint_set3_flag = r.readBits(1);
        s.constraint_set4_flag = r.readBits(1);
        s.constraint_set5_flag = r.readBits(1);
        // Two reserved bits, skipped to bring level_idc to its place.
        r.readBits(2);
        s.level_idc = r.readBits(8);
        s.seq_parameter_set_id = r.readUe();
        const std::uint32_t p = s.profile_idc;
        if (p == 100 || p == 110 || p == 122 || p == 144)
        {
            s.chroma_format_idc = r.readUe();
            if (s.chroma_format_idc == 3)
                s.separate_colour_plane_flag = r.readBits(1);
            s.bit_depth_luma_minus8 = r.readUe();
            s.bit_depth_chroma_minus8 = r.readUe();
            s.qpprime_y_zero_transform_bypass_flag = r.readBits(1);
            s.seq_scaling_matrix_present_flag = r.readBits(1);
            if (s.seq_scaling_matrix_present_flag)
                for (int i = 0; i < 8; ++i)
                {
                    s.seq_scaling_list_present_flag[i] = r.readBits(1);
                    if (!s.seq_scaling_list_present_flag[i])
                        continue;
                    // Lists 0 to 5 have 16 entries and lists 6 and 7 have 64, hence the separate
                    // arrays and the index shifted by 6.
                    if (i < 6)
                        parseScalingList(r, s.ScalingList4x4[i], 16, s.UseDefaultScalingMatrix4x4Flag[i]);
                    else
                        parseScalingList(r, s.ScalingList8x8[i - 6], 64, s.UseDefaultScalingMatrix8x8Flag[i - 6]);
                }
        }
        else
            s.chroma_format_idc = 1;
        // Stored as in the stream, less 4: a value of 0 means that frame_num takes 4 bits and
        // counts from 0 to 15.
        s.log2_max_frame_num_minus4 = r.readUe();
        s.pic_order_cnt_type = r.readUe();
        if (s.pic_order_cnt_type == 0)
            s.log2_max_pic_order_cnt_lsb_minus4 = r.readUe();
        else if (s.pic_order_cnt_type == 1)
        {
            s.delta_pic_order_always_zero_flag = r.readBits(1);
            s.offset_for_non_ref_pic = r.readSe();
            s.offset_for_top_to_bottom_field = r.readSe();
            s.num_ref_frames_in_pic_order_cnt_cycle = r.readUe();
            // Limits the writes to 256 offsets, whatever count the stream states.
            const std::uint32_t n = std::min<std::uint32_t>(s.num_ref_frames_in_pic_order_cnt_cycle, 256);
            for (std::uint32_t i = 0; i < n; ++i)
                s.offset_for_ref_frame[i] = r.readSe();
        }
        s.max_num_ref_frames = r.readUe();
        s.gaps_in_frame_num_value_allowed_flag = r.readBits(1);
        s.pic_width_in_mbs_minus1 = r.readUe();
        s.pic_height_in_map_units_minus1 = r.readUe();
        // When this is 0 the slices may be fields, and parseSliceHeader then reads field_pic_flag
        // for them.
        s.frame_mbs_only_flag = r.readBits(1);
        if (!s.frame_mbs_only_flag)
            s.mb_adaptive_frame_field_flag = r.readBits(1);
        s.direct_8x8_inference_flag = r.readBits(1);
        s.frame_cropping_flag = r.readBits(1);
        if (s.frame_cropping_flag)
        {
            s.frame_crop_left_offset = r.readUe();
            s.frame_crop_right_offset = r.readUe();
            s.frame_crop_top_offset = r.readUe();
            s.frame_crop_bottom_offset = r.readUe();
        }
        s.vui_parameters_present_flag = r.readBits(1);
        if (s.vui_parameters_present_flag)
            parseVui(s, r);
    }

    // The id must be a valid table index before the set is stored. The two log2 limits keep
    // frame_num and the order count within 16 bits.
    bool spsUsable(const H264Sps& s)
    {
        return s.seq_parameter_set_id < kMaxSps && s.log2_max_frame_num_minus4 <= 12 &&
               s.log2_max_pic_order_cnt_lsb_minus4 <= 12;
    }

    namespace
    {
        // Ceil(Log2(x)) for x >= 1, as a bit count of at most 32.
        std::int32_t ceilLog2(std::uint64_t x)
        {
            std::int32_t n = 0;
            // Gives 0 for 1, 2 for 3 and 3 for 8. The bound on n ends the loop for values above
            // 2^32.
            while (n < 32 && (std::uint64_t(1) << n) < x)
                ++n;
            return n;
        }
    }

    // Reads a PPS without needing its SPS; the SPS id is only stored, and parseSliceHeader checks
    // its range on use. As with parseSps, clearing comes first so that absent fields read as zero.
    void parsePps(H264Pps& p, H264BitReader& r)
    {
        std::memset(&p, 0, sizeof(p));
        p.pic_parameter_set_id = r.readUe();
        p.seq_parameter_set_id = r.readUe();
        p.entropy_coding_mode_flag = r.readBits(1);
        p.bottom_field_pic_order_in_frame_present_flag = r.readBits(1);
        p.num_slice_groups_minus1 = r.readUe();
        if (p.num_slice_groups_minus1 > 0)
        {
            const std::uint32_t groups = std::min<std::uint64_t>(std::uint64_t(p.num_slice_groups_minus1) + 1, 8);
            p.slice_group_map_type = r.readUe();
            if (p.slice_group_map_type == 0)
                for (std::uint32_t i = 0; i < groups; ++i)
                    p.run_length_minus1[i] = r.readUe();
            else if (p.slice_group_map_type == 2)
                for (std::uint32_t i = 0; i + 1 < groups; ++i)
                {
                    p.top_left[i] = r.readUe();
                    p.bottom_right[i] = r.readUe();
                }
            else if (p.slice_group_map_type >= 3 && p.slice_group_map_type <= 5)
            {
                p.slice_group_change_direction_flag = r.readBits(1);
                p.slice_group_change_rate_minus1 = r.readUe();
            }
            else if (p.slice_group_map_type == 6)
            {
                p.pic_size_in_map_units_minus1 = r.readUe();
                // Each map unit's group id takes just enough bits for the number of groups: three
                // groups need 2 bits, a count of eight needs 3.
                const std::int32_t bits = ceilLog2(std::uint64_t(p.num_slice_groups_minus1) + 1);
                const std::uint32_t n =
                    std::uint32_t(std::min<std::uint64_t>(std::uint64_t(p.pic_size_in_map_units_minus1) + 1, 256));
                for (std::uint32_t i = 0; i < n; ++i)
                    p.slice_group_id[i] = r.readBits(bits);
            }
        }
        p.num_ref_idx_l0_default_active_minus1 = r.readUe();
        p.num_ref_idx_l1_default_active_minus1 = r.readUe();
        p.weighted_pred_flag = r.readBits(1);
        p.weighted_bipred_idc = r.readBits(2);
        p.pic_init_qp_minus26 = r.readSe();
        p.pic_init_qs_minus26 = r.readSe();
        p.chroma_qp_index_offset = r.readSe();
        p.deblocking_filter_control_present_flag = r.readBits(1);
        p.constrained_intra_pred_flag = r.readBits(1);
        p.redundant_pic_cnt_present_flag = r.readBits(1);
        // The remaining fields are optional and no flag announces them, so their presence shows
        // only from the data left. Without them the second chroma offset equals the first.
        if (!r.moreRbspData())
        {
            p.second_chroma_qp_index_offset = p.chroma_qp_index_offset;
            return;
        }
        p.transform_8x8_mode_flag = r.readBits(1);
        p.pic_scaling_matrix_present_flag = r.readBits(1);
        if (p.pic_scaling_matrix_present_flag)
        {
            // The two 8x8 lists are coded only if the 8x8 transform is on, giving 8 lists in place
            // of 6. Otherwise their presence flags stay 0 and buildScalingLists takes them from
            // the SPS.
            const int lists = 6 + 2 * int(p.transform_8x8_mode_flag != 0);
            for (int i = 0; i < lists; ++i)
            {
                p.pic_scaling_list_present_flag[i] = r.readBits(1);
                if (!p.pic_scaling_list_present_flag[i])
                    continue;
                if (i < 6)
                    parseScalingList(r, p.ScalingList4x4[i], 16, p.UseDefaultScalingMatrix4x4Flag[i]);
                else
                    parseScalingList(r, p.ScalingList8x8[i - 6], 64, p.UseDefaultScalingMatrix8x8Flag[i - 6]);
            }
        }
        p.second_chroma_qp_index_offset = r.readSe();
    }

    // Collects the parameter sets in data into the caller's tables, replacing entries with the
    // same id. The result is true only if this data held at least one stored set of each kind.
    // lastSps, lastPps and the two valid arrays may be null; the valid arrays are only ever set to
    // true here, so the caller has to initialise them.
    bool parseParameterSets(H264Sps* spsTable, std::uint32_t spsSlots, H264Pps* ppsTable, std::uint32_t ppsSlots,
                            H264Sps* lastSps, H264Pps* lastPps, const std::uint8_t* data, std::size_t size,
                            bool* spsValid, bool* ppsValid)
    {
        bool haveSps = false, havePps = false;
        std::uint8_t buffer[4096];
        H264Sps sps;
        H264Pps pps;
        forEachNalUnit(data, size, [&](const std::uint8_t* nal, std::size_t n) {
            if (n == 0)
                return true;
            const std::uint8_t* p = nal;
            std::size_t len = n;
            // A unit that does not fit the buffer is viewed in place, which is enough to read its
            // type.
            if (n < sizeof(buffer))
            {
                len = unescapeNalUnit(nal, n, buffer, sizeof(buffer));
                p = buffer;
            }
            // The top bit of a NAL header must be 0. If it is set, the data is not a proper unit
            // and the walk stops, keeping what was stored so far.
            if (p[0] & 0x80)
                return false;
            const int type = p[0] & 0x1f;
            // The first byte of a unit is never an escape, so len is at least 1 and len - 1 cannot
            // wrap.
            H264BitReader r(p + 1, len - 1);
            if (type == 7)
            {
                parseSps(sps, r);
                // A set that fails these checks is dropped, and an earlier one with the same id
                // stays in force.
                if (sps.seq_parameter_set_id < spsSlots && spsUsable(sps))
                {
                    spsTable[sps.seq_parameter_set_id] = sps;
                    if (spsValid)
                        spsValid[sps.seq_parameter_set_id] = true;
                    if (lastSps)
                        *lastSps = sps;
                    haveSps = true;
                }
            }
            else if (type == 8)
            {
                parsePps(pps, r);
                if (pps.pic_parameter_set_id < ppsSlots)
                {
                    ppsTable[pps.pic_parameter_set_id] = pps;
                    if (ppsValid)
                        ppsValid[pps.pic_parameter_set_id] = true;
                    if (lastPps)
                        *lastPps = pps;
                    havePps = true;
                }
            }
            return true;
        });
        return haveSps && havePps;
    }

    // Tables 7-3 and 7-4, in zig-zag order.
    const std::uint8_t kDefault4x4Intra[16] = {6, 13, 13, 20, 20, 20, 28, 28, 28, 28, 32, 32, 32, 37, 37, 42};
    const std::uint8_t kDefault4x4Inter[16] = {10, 14, 14, 20, 20, 20, 24, 24, 24, 24, 27, 27, 27, 30, 30, 34};
    const std::uint8_t kDefault8x8Intra[64] = {
        6,  10, 10, 13, 11, 13, 16, 16, 16, 16, 18, 18, 18, 18, 18, 23, 23, 23, 23, 23, 23, 25,
        25, 25, 25, 25, 25, 25, 27, 27, 27, 27, 27, 27, 27, 27, 29, 29, 29, 29, 29, 29, 29, 31,
        31, 31, 31, 31, 31, 33, 33, 33, 33, 33, 36, 36, 36, 36, 38, 38, 38, 40, 40, 42};
    const std::uint8_t kDefault8x8Inter[64] = {
        9,  13, 13, 15, 13, 15, 17, 17, 17, 17, 19, 19, 19, 19, 19, 21, 21, 21, 21, 21, 21, 22,
        22, 22, 22, 22, 22, 22, 24, 24, 24, 24, 24, 24, 24, 24, 25, 25, 25, 25, 25, 25, 25, 27,
        27, 27, 27, 27, 27, 28, 28, 28, 28, 28, 30, 30, 30, 30, 32, 32, 32, 33, 33, 35};

    // Resolves the lists in two steps, first for the sequence and then for the picture, which
    // overrides it. Lists 0 to 2 are intra and 3 to 5 inter, followed by 8x8 intra and 8x8 inter.
    // The output stays in the zig-zag order of the stream and the default tables.
    void buildScalingLists(const H264Sps& sps, const H264Pps& pps, std::uint8_t lists4x4[6][16],
                           std::uint8_t lists8x8[2][64])
    {
        // Lists 0..5 are 4x4, 6..7 are 8x8; entries as 32-bit values until the final write.
        std::uint32_t seq[8][64] = {};
        std::uint32_t pic[8][64] = {};
        auto sizeOf = [](int i) { return i < 6 ? 16 : 64; };
        auto fillDefault = [&](std::uint32_t* out, int i) {
            const std::uint8_t* d = i < 6 ? (i < 3 ? kDefault4x4Intra : kDefault4x4Inter)
                                          : (i == 6 ? kDefault8x8Intra : kDefault8x8Inter);
            for (int j = 0; j < sizeOf(i); ++j) out[j] = d[j];
        };
        auto copyList = [&](std::uint32_t* out, const std::uint32_t* in, int i) {
            for (int j = 0; j < sizeOf(i); ++j) out[j] = in[j];
        };
        // Ascending order is required: a list without data of its own may copy list i - 1, which
        // must be final by then.
        for (int i = 0; i < 8; ++i)
        {
            if (sps.seq_scaling_matrix_present_flag && sps.seq_scaling_list_present_flag[i])
            {
                // The default flag has to be tested before the list is copied, since a flagged
                // list holds no real entries.
                const bool useDefault = i < 6 ? sps.UseDefaultScalingMatrix4x4Flag[i] != 0
                                              : sps.UseDefaultScalingMatrix8x8Flag[i - 6] != 0;
                if (useDefault)
                    fillDefault(seq[i], i);
                else
                    copyList(seq[i], i < 6 ? sps.ScalingList4x4[i] : sps.ScalingList8x8[i - 6], i);
            }
            else if (i == 0 || i == 3 || i >= 6)
                fillDefault(seq[i], i);  // fall-back rule A
            else
                copyList(seq[i], seq[i - 1], i);
        }
        // The same scheme at picture level. Here the first list of each kind falls back to the
        // sequence's list, so seq must be complete before this loop starts.
        for (int i = 0; i < 8; ++i)
        {
            if (!pps.pic_scaling_matrix_present_flag)
                copyList(pic[i], seq[i], i);
            else if (pps.pic_scaling_list_present_flag[i])
            {
                const bool useDefault = i < 6 ? pps.UseDefaultScalingMatrix4x4Flag[i] != 0
                                              : pps.UseDefaultScalingMatrix8x8Flag[i - 6] != 0;
                if (useDefault)
                    fillDefault(pic[i], i);
                else
                    copyList(pic[i], i < 6 ? pps.ScalingList4x4[i] : pps.ScalingList8x8[i - 6], i);
            }
            else if (i == 0 || i == 3 || i >= 6)
                copyList(pic[i], seq[i], i);  // fall-back rule B
            else
                copyList(pic[i], pic[i - 1], i);
        }
        // Entries lie in 0..255 already, through the modulo in parseScalingList or from the byte
        // tables, so narrowing loses nothing.
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 16; ++j) lists4x4[i][j] = std::uint8_t(pic[i][j] & 0xff);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 64; ++j) lists8x8[i][j] = std::uint8_t(pic[6 + i][j] & 0xff);
    }

    // ---- Slice header

    void parseRefPicListModification(H264SliceHeader& sh, H264BitReader& r)
    {
        const H264SliceClass c = sliceClass(sh.slice_type);
        auto list = [&](std::uint32_t& flag, std::uint32_t* idc, std::uint32_t* absDiff, std::uint32_t* longTerm) {
            flag = r.readBits(1);
            if (!flag)
                return;
            for (int i = 0; i < 64; ++i)
            {
                idc[i] = r.readUe();
                if (idc[i] == 0 || idc[i] == 1)
                    absDiff[i] = r.readUe();
                else if (idc[i] == 2)
                    longTerm[i] = r.readUe();
                // Also stops when the data runs out, as a truncated header may never deliver the
                // closing 3.
                if (idc[i] == 3 || r.atEnd())
                    break;
            }
        };
        if (c != H264SliceClass::I && c != H264SliceClass::SI)
            list(sh.ref_pic_list_modification_flag_l0, sh.modification_of_pic_nums_idc_l0,
                 sh.abs_diff_pic_num_minus1_l0, sh.long_term_pic_num_l0);
        if (c == H264SliceClass::B)
            list(sh.ref_pic_list_modification_flag_l1, sh.modification_of_pic_nums_idc_l1,
                 sh.abs_diff_pic_num_minus1_l1, sh.long_term_pic_num_l1);
    }

    // Reads the explicit prediction weights. An entry whose flag is 0 keeps zero weights, so a
    // consumer must look at the flag before using them. The active reference counts in sh have to
    // be final before the call.
    void parsePredWeightTable(H264SliceHeader& sh, const H264Sps& sps, const H264Pps&, H264BitReader& r)
    {
        sh.luma_log2_weight_denom = r.readUe();
        const bool chroma = sps.chroma_format_idc != 0;
        if (chroma)
            sh.chroma_log2_weight_denom = r.readUe();
        auto list = [&](std::uint32_t count, std::uint32_t* lumaFlag, std::int32_t* lumaWeight,
                        std::int32_t* lumaOffset, std::uint32_t* chromaFlag, std::int32_t (*chromaWeight)[2],
                        std::int32_t (*chromaOffset)[2]) {
            for (std::uint32_t i = 0; i < count; ++i)
            {
                lumaFlag[i] = r.readBits(1);
                if (lumaFlag[i])
                {
                    lumaWeight[i] = r.readSe();
                    lumaOffset[i] = r.readSe();
                }
                if (!chroma)
                    continue;
                chromaFlag[i] = r.readBits(1);
                if (chromaFlag[i])
                    for (int j = 0; j < 2; ++j)
                    {
                        chromaWeight[i][j] = r.readSe();
                        chromaOffset[i][j] = r.readSe();
                    }
            }
        };
        const auto entries = [](std::uint32_t minus1) {
            // Widening before the addition makes a count field of 0xFFFFFFFF give 64 entries and
            // not 0.
            return std::uint32_t(std::min<std::uint64_t>(std::uint64_t(minus1) + 1, 64));
        };
        list(entries(sh.num_ref_idx_l0_active_minus1), sh.luma_weight_l0_flag, sh.luma_weight_l0, sh.luma_offset_l0,
             sh.chroma_weight_l0_flag, sh.chroma_weight_l0, sh.chroma_offset_l0);
        if (sliceClass(sh.slice_type) == H264SliceClass::B)
            list(entries(sh.num_ref_idx_l1_active_minus1), sh.luma_weight_l1_flag, sh.luma_weight_l1,
                 sh.luma_offset_l1, sh.chroma_weight_l1_flag, sh.chroma_weight_l1, sh.chroma_offset_l1);
    }

    // An IDR picture drops the earlier references by itself, so it carries two flags in place of a
    // command list. For other pictures a mode flag of 0 means that no commands follow.
    void parseDecRefPicMarking(H264SliceHeader& sh, const H264NalHeader& nal, H264BitReader& r)
    {
        if (nal.nal_unit_type == 5)
        {
            sh.no_output_of_prior_pics_flag = r.readBits(1);
            sh.long_term_reference_flag = r.readBits(1);
            return;
        }
        sh.adaptive_ref_pic_marking_mode_flag = r.readBits(1);
        if (!sh.adaptive_ref_pic_marking_mode_flag)
            return;
        for (int i = 0; i < 64; ++i)
        {
            const std::uint32_t op = r.readUe();
            sh.memory_management_control_operation[i] = op;
            // The operands depend on the command, and command 3 has two: the picture difference,
            // then the long-term index. Command 5 has none, and 0 closes the list.
            if (op == 1 || op == 3)
                sh.difference_of_pic_nums_minus1[i] = r.readUe();
            if (op == 2)
                sh.long_term_pic_num[i] = r.readUe();
            if (op == 3 || op == 6)
                sh.long_term_frame_idx[i] = r.readUe();
            if (op == 4)
                sh.max_long_term_frame_idx_plus1[i] = r.readUe();
            if (op == 0 || r.atEnd())
                break;
        }
    }

    // The tables must have kMaxPps and kMaxSps entries, with the sets the slice names stored
    // beforehand. Returns false when an id is outside these ranges, in which case sh holds only
    // the first fields. On success the reader stands after the header fields.
    bool parseSliceHeader(H264SliceHeader& sh, const H264NalHeader& nal, const H264Pps* ppsTable,
                          const H264Sps* spsTable, H264BitReader& r)
    {
        std::memset(&sh, 0, sizeof(sh));
        sh.first_mb_in_slice = r.readUe();
        sh.slice_type = r.readUe();
        sh.pic_parameter_set_id = r.readUe();
        if (sh.pic_parameter_set_id >= kMaxPps)
            return false;
        const H264Pps& pps = ppsTable[sh.pic_parameter_set_id];
        if (pps.seq_parameter_set_id >= kMaxSps)
            return false;
        const H264Sps& sps = spsTable[pps.seq_parameter_set_id];
        const H264SliceClass c = sliceClass(sh.slice_type);
        // The width of this field comes from the SPS: a stored 0 means 4 bits. The limit of 28
        // keeps the total at or below 32.
        sh.frame_num = r.readBits(std::int32_t(std::min<std::uint32_t>(sps.log2_max_frame_num_minus4, 28)) + 4);
        if (!sps.frame_mbs_only_flag)
        {
            sh.field_pic_flag = r.readBits(1);
            if (sh.field_pic_flag)
                sh.bottom_field_flag = r.readBits(1);
        }
        if (nal.nal_unit_type == 5)
            sh.idr_pic_id = r.readUe();
        // The separate delta for the bottom field exists only for whole frames, and only if the
        // PPS announces it.
        const bool bottomDelta = pps.bottom_field_pic_order_in_frame_present_flag && !sh.field_pic_flag;
        if (sps.pic_order_cnt_type == 0)
        {
            sh.pic_order_cnt_lsb =
                r.readBits(std::int32_t(std::min<std::uint32_t>(sps.log2_max_pic_order_cnt_lsb_minus4, 28)) + 4);
            if (bottomDelta)
                sh.delta_pic_order_cnt_bottom = r.readSe();
        }
        else if (sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag)
        {
            sh.delta_pic_order_cnt[0] = r.readSe();
            if (bottomDelta)
                sh.delta_pic_order_cnt[1] = r.readSe();
        }
        if (pps.redundant_pic_cnt_present_flag)
            sh.redundant_pic_cnt = r.readUe();
        if (c == H264SliceClass::B)
            sh.direct_spatial_mv_pred_flag = r.readBits(1);
        if (c == H264SliceClass::P || c == H264SliceClass::SP || c == H264SliceClass::B)
        {
            // The PPS supplies default counts, which the slice may override. They must be settled
            // here because the weight table below is read with them.
            sh.num_ref_idx_l0_active_minus1 = pps.num_ref_idx_l0_default_active_minus1;
            sh.num_ref_idx_l1_active_minus1 = pps.num_ref_idx_l1_default_active_minus1;
            sh.num_ref_idx_active_override_flag = r.readBits(1);
            if (sh.num_ref_idx_active_override_flag)
            {
                sh.num_ref_idx_l0_active_minus1 = r.readUe();
                if (c == H264SliceClass::B)
                    sh.num_ref_idx_l1_active_minus1 = r.readUe();
            }
        }
        parseRefPicListModification(sh, r);
        if ((pps.weighted_pred_flag && (c == H264SliceClass::P || c == H264SliceClass::SP)) ||
            (pps.weighted_bipred_idc == 1 && c == H264SliceClass::B))
            parsePredWeightTable(sh, sps, pps, r);
        // Only pictures kept as references, those with a nonzero nal_ref_idc, carry marking
        // commands.
        if (nal.nal_ref_idc != 0)
            parseDecRefPicMarking(sh, nal, r);
        if (pps.entropy_coding_mode_flag && c != H264SliceClass::I && c != H264SliceClass::SI)
            sh.cabac_init_idc = r.readUe();
        sh.slice_qp_delta = r.readSe();
        if (c == H264SliceClass::SP || c == H264SliceClass::SI)
        {
            if (c == H264SliceClass::SP)
                sh.sp_for_switch_flag = r.readBits(1);
            sh.slice_qs_delta = r.readSe();
        }
        if (pps.deblocking_filter_control_present_flag)
        {
            sh.disable_deblocking_filter_idc = r.readUe();
            // The value 1 turns the deblocking filter off, so no filter offsets follow it.
            if (sh.disable_deblocking_filter_idc != 1)
            {
                sh.slice_alpha_c0_offset_div2 = r.readSe();
                sh.slice_beta_offset_div2 = r.readSe();
            }
        }
        if (pps.num_slice_groups_minus1 > 0 && pps.slice_group_map_type >= 3 && pps.slice_group_map_type <= 5)
        {
            const std::uint64_t mapUnits =
                (std::uint64_t(sps.pic_width_in_mbs_minus1) + 1) * (std::uint64_t(sps.pic_height_in_map_units_minus1) + 1);
            const std::uint64_t rate = std::uint64_t(pps.slice_group_change_rate_minus1) + 1;
            // Smallest n with 2^n >= mapUnits / rate + 1, in integers: rate * 2^n >= mapUnits + rate.
            std::int32_t n = 0;
            // With 99 map units and a rate of 10 the target is 109: 10 * 8 = 80 is too small and
            // 10 * 16 = 160 is enough, so the field has 4 bits.
            while (n < 32 && (rate << n) < mapUnits + rate)
                ++n;
            sh.slice_group_change_cycle = r.readBits(n);
        }
        return true;
    }

    // Walks the data up to the first slice and parses its header. Parameter sets met on the way
    // are stored first, so the slice can use sets sent just before it, and they stay in the tables
    // whatever the result. nal and idr are assigned only when the result is true, while sh may
    // have been partly overwritten on failure.
    bool readFirstSliceHeader(H264Sps* spsTable, H264Pps* ppsTable, const std::uint8_t* data, std::size_t size,
                              H264NalHeader& nal, H264SliceHeader& sh, bool& idr)
    {
        bool found = false;
        std::uint8_t buffer[1024];
        H264Sps sps;
        H264Pps pps;
        forEachNalUnit(data, size, [&](const std::uint8_t* unit, std::size_t n) {
            if (n == 0)
                return true;
            // The fields of interest lie at the start of a unit, so only its first 1024 bytes are
            // unescaped, however large the slice is.
            const std::size_t len = unescapeNalUnit(unit, std::min<std::size_t>(n, sizeof(buffer)), buffer,
                                                    sizeof(buffer));
            if (buffer[0] & 0x80)
                return false;
            // A header byte of 0x65 splits into a reference value of 3 and type 5, an IDR slice.
            H264NalHeader header{(buffer[0] >> 5) & 3, buffer[0] & 0x1f};
            H264BitReader r(buffer + 1, len - 1);
            if (header.nal_unit_type == 7)
            {
                parseSps(sps, r);
                if (spsUsable(sps))
                    spsTable[sps.seq_parameter_set_id] = sps;
            }
            else if (header.nal_unit_type == 8)
            {
                parsePps(pps, r);
                if (pps.pic_parameter_set_id < kMaxPps)
                    ppsTable[pps.pic_parameter_set_id] = pps;
            }
            else if (header.nal_unit_type == 1 || header.nal_unit_type == 5)
            {
                // A slice naming a set outside the tables is skipped with its access unit.
                if (!parseSliceHeader(sh, header, ppsTable, spsTable, r))
                    return false;
                nal = header;
                idr = header.nal_unit_type == 5;
                found = true;
                return false;
            }
            return true;
        });
        return found;
    }

    // ---- Picture order count and references

    std::int32_t pictureOrderCount(const H264Sps& sps, const H264SliceHeader& sh, const H264NalHeader& nal,
                                   bool idr, H264PocState& st)
    {
        // Pictures have to be passed in decoding order with the same st, which carries the
        // wrap-around of the counters from one call to the next. The meaning of its two fields
        // depends on the order count type.
        const std::int64_t maxFrameNum = std::int64_t(1) << (std::min<std::uint32_t>(sps.log2_max_frame_num_minus4, 12) + 4);
        if (sps.pic_order_cnt_type == 2)
        {
            std::int64_t offset = 0, poc = 0;
            if (!idr)
            {
                offset = st.prevOffset;
                // Type 2 derives the order from frame_num alone. A smaller number than the last
                // one means that the counter wrapped: with a maximum of 16, a 0 after 15 raises
                // the offset to 16 and gives 32.
                if (std::int64_t(sh.frame_num) < st.prev)
                    offset += maxFrameNum;
                poc = 2 * (offset + std::int64_t(sh.frame_num));
                // A non-reference picture takes the odd value just below, 31 in that example.
                if (nal.nal_ref_idc == 0)
                    poc -= 1;
            }
            st.prevOffset = std::int32_t(offset);
            st.prev = std::int32_t(sh.frame_num);
            return std::int32_t(poc);
        }
        if (sps.pic_order_cnt_type == 1)
            return std::int32_t(2 * std::int64_t(sh.frame_num));
        const std::int64_t maxLsb =
            std::int64_t(1) << (std::min<std::uint32_t>(sps.log2_max_pic_order_cnt_lsb_minus4, 12) + 4);
        // For type 0 the stream sends only the low bits. prevOffset holds the high part and prev
        // the low part of the last reference picture, and an IDR picture starts both from 0.
        const std::int64_t prevMsb = idr ? 0 : st.prevOffset;
        const std::int64_t prevLsb = idr ? 0 : st.prev;
        const std::int64_t lsb = sh.pic_order_cnt_lsb;
        std::int64_t msb = prevMsb;
        // A jump of half the range or more is taken as a wrap. With a range of 16, a low part of 2
        // after 14 moves the high part up by 16, so from 0 the result is 18.
        if (lsb < prevLsb && prevLsb - lsb >= maxLsb / 2)
            msb = prevMsb + maxLsb;
        else if (lsb > prevLsb && lsb - prevLsb > maxLsb / 2)
            msb = prevMsb - maxLsb;
        // Only reference pictures update the state, as the next picture's low bits are coded
        // relative to the last of them.
        if (nal.nal_ref_idc != 0)
        {
            st.prevOffset = std::int32_t(msb);
            st.prev = std::int32_t(lsb);
        }
        return std::int32_t(msb + lsb);
    }

    // Applies the current picture's marking commands to the short-term references and returns the
    // new count. indices and frameNums are parallel arrays, changed in place; only commands 1 and
    // 5 affect them. Call it before the current picture is added, since command 5 empties the
    // whole list.
    std::uint32_t applyAdaptiveMarking(std::uint8_t* indices, std::uint16_t* frameNums, std::uint32_t count,
                                       std::uint32_t currentFrameNum, std::uint32_t maxFrameNum,
                                       const H264SliceHeader& sh)
    {
        if (!sh.adaptive_ref_pic_marking_mode_flag)
            return count;
        for (int i = 0; i < 64; ++i)
        {
            const std::uint32_t op = sh.memory_management_control_operation[i];
            if (op == 0)
                break;
            if (op == 5)
            {
                count = 0;
                continue;
            }
            if (op != 1)
                continue;
            const std::int64_t picNumX =
                std::int64_t(currentFrameNum) - (std::int64_t(sh.difference_of_pic_nums_minus1[i]) + 1);
            for (std::uint32_t k = 0; k < count; ++k)
            {
                const std::int64_t fn = frameNums[k];
                // Frame numbers above the current one date from before the counter wrapped and
                // become negative. With current 2, maximum 16 and a coded difference of 2, picNumX
                // is -1, which matches the stored frame number 15.
                const std::int64_t wrap = fn > std::int64_t(currentFrameNum) ? fn - std::int64_t(maxFrameNum) : fn;
                if (wrap != picNumX)
                    continue;
                // Closing the gap keeps the order of the rest, which pushShortTermReference needs
                // to find the oldest entry first.
                for (std::uint32_t m = k + 1; m < count; ++m)
                {
                    indices[m - 1] = indices[m];
                    frameNums[m - 1] = frameNums[m];
                }
                --count;
                break;
            }
        }
        return count;
    }

    // Adds a reference at the end of a list ordered from oldest to newest and returns the new
    // count. When the list is full the oldest drops out: with capacity 3, adding 7 to 4, 5, 6
    // leaves 5, 6, 7. Only indices moves here, so the caller must shift its frame numbers in the
    // same way.
    std::uint32_t pushShortTermReference(std::uint8_t* indices, std::uint32_t count, std::uint8_t index,
                                         std::uint32_t capacity)
    {
        // With no room for references nothing is stored; this also keeps capacity - 1 from
        // wrapping in the write below.
        if (capacity == 0)
            return count;
        if (count < capacity)
        {
            indices[count] = index;
            return count + 1;
        }
        for (std::uint32_t i = 1; i < capacity; ++i) indices[i - 1] = indices[i];
        indices[capacity - 1] = index;
        return capacity;
    }
}
