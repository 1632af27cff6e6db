#pragma once

// H.264 syntax reading for video textures: Annex-B NAL unit walking, emulation-prevention
// removal, Exp-Golomb bit reading, sequence and picture parameter sets, the first slice
// header of an access unit, picture order counts and the short-term reference list.
// Nothing here allocates; reads past the end of the data give zero bits.

#include <cstddef>
#include <cstdint>

namespace gfx::video
{
    struct H264BitReader
    {
        const std::uint8_t* start = nullptr;
        const std::uint8_t* current = nullptr;
        const std::uint8_t* end = nullptr;
        std::int32_t bitsLeft = 8;

        H264BitReader() = default;
        H264BitReader(const std::uint8_t* data, std::size_t size) : start(data), current(data), end(data + size) {}

        // n bits, most significant first; n is clamped to 0..32.
        std::uint32_t readBits(std::int32_t n);
        // One unsigned Exp-Golomb code.
        std::uint32_t readUe();
        // One signed Exp-Golomb code.
        std::int32_t readSe();
        bool readFlag() { return readBits(1) != 0; }
        bool atEnd() const { return current >= end; }
        // True when syntax other than the stop bit and its trailing zeros follows.
        bool moreRbspData() const;
    };

    // Moves the scanner's current address past the next 00 00 01; false when the data ends.
    bool findNextNalUnit(H264BitReader& scanner);
    // Bytes of the NAL unit at p (n bytes to the end of the data) up to the next start code.
    std::size_t nalUnitExtent(const std::uint8_t* p, std::size_t n);
    // Copies at most capacity bytes of in[0..size) without emulation-prevention bytes; returns the count.
    std::size_t unescapeNalUnit(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t capacity);

    // Calls f(nal, nalSize) for every NAL unit of an Annex-B byte stream until f returns false.
    template <class F> void forEachNalUnit(const std::uint8_t* data, std::size_t size, F&& f)
    {
        if (!data)
            return;
        H264BitReader scanner(data, size);
        while (findNextNalUnit(scanner))
        {
            const std::uint8_t* nal = scanner.current;
            const std::size_t n = nalUnitExtent(nal, std::size_t(scanner.end - nal));
            if (!f(nal, n))
                return;
            scanner.current = nal + n;
            scanner.bitsLeft = 8;
        }
    }

    // Offset of the first coded slice's start code (its leading zero included), 0 when none.
    std::uint32_t findSliceNalUnit(const std::uint8_t* data, std::size_t size);
    // True when a NAL unit of the access unit is an IDR slice.
    bool isKeyframeAccessUnit(const std::uint8_t* data, std::size_t size);

    constexpr std::uint32_t kMaxSps = 32;
    constexpr std::uint32_t kMaxPps = 256;

    struct H264HrdParameters
    {
        std::uint32_t cpb_cnt_minus1;
        std::uint32_t bit_rate_scale;
        std::uint32_t cpb_size_scale;
        std::uint32_t bit_rate_value_minus1[32];
        std::uint32_t cpb_size_value_minus1[32];
        std::uint32_t cbr_flag[32];
        std::uint32_t initial_cpb_removal_delay_length_minus1;
        std::uint32_t cpb_removal_delay_length_minus1;
        std::uint32_t dpb_output_delay_length_minus1;
        std::uint32_t time_offset_length;
    };

    struct H264Sps
    {
        std::uint32_t profile_idc;
        std::uint32_t constraint_set0_flag, constraint_set1_flag, constraint_set2_flag, constraint_set3_flag,
            constraint_set4_flag, constraint_set5_flag;
        std::uint32_t level_idc;
        std::uint32_t seq_parameter_set_id;

        std::uint32_t chroma_format_idc;
        std::uint32_t separate_colour_plane_flag;
        std::uint32_t bit_depth_luma_minus8;
        std::uint32_t bit_depth_chroma_minus8;
        std::uint32_t qpprime_y_zero_transform_bypass_flag;
        std::uint32_t seq_scaling_matrix_present_flag;
        std::uint32_t seq_scaling_list_present_flag[8];

        std::uint32_t ScalingList4x4[6][16];
        std::uint32_t UseDefaultScalingMatrix4x4Flag[6];
        std::uint32_t ScalingList8x8[2][64];
        std::uint32_t UseDefaultScalingMatrix8x8Flag[2];

        std::uint32_t log2_max_frame_num_minus4;
        std::uint32_t pic_order_cnt_type;
        std::uint32_t log2_max_pic_order_cnt_lsb_minus4;
        std::uint32_t delta_pic_order_always_zero_flag;
        std::int32_t offset_for_non_ref_pic;
        std::int32_t offset_for_top_to_bottom_field;
        std::uint32_t num_ref_frames_in_pic_order_cnt_cycle;
        std::int32_t offset_for_ref_frame[256];

        std::uint32_t max_num_ref_frames;
        std::uint32_t gaps_in_frame_num_value_allowed_flag;
        std::uint32_t pic_width_in_mbs_minus1;
        std::uint32_t pic_height_in_map_units_minus1;
        std::uint32_t frame_mbs_only_flag;
        std::uint32_t mb_adaptive_frame_field_flag;
        std::uint32_t direct_8x8_inference_flag;
        std::uint32_t frame_cropping_flag;
        std::uint32_t frame_crop_left_offset, frame_crop_right_offset, frame_crop_top_offset,
            frame_crop_bottom_offset;
        std::uint32_t vui_parameters_present_flag;

        std::uint32_t aspect_ratio_info_present_flag;
        std::uint32_t aspect_ratio_idc;
        std::uint32_t sar_width, sar_height;
        std::uint32_t overscan_info_present_flag;
        std::uint32_t overscan_appropriate_flag;
        std::uint32_t video_signal_type_present_flag;
        std::uint32_t video_format;
        std::uint32_t video_full_range_flag;
        std::uint32_t colour_description_present_flag;
        std::uint32_t colour_primaries, transfer_characteristics, matrix_coefficients;
        std::uint32_t chroma_loc_info_present_flag;
        std::uint32_t chroma_sample_loc_type_top_field, chroma_sample_loc_type_bottom_field;
        std::uint32_t timing_info_present_flag;
        std::uint32_t num_units_in_tick, time_scale;
        std::uint32_t fixed_frame_rate_flag;
        std::uint32_t nal_hrd_parameters_present_flag;
        std::uint32_t vcl_hrd_parameters_present_flag;
        std::uint32_t low_delay_hrd_flag;
        std::uint32_t pic_struct_present_flag;
        std::uint32_t bitstream_restriction_flag;
        std::uint32_t motion_vectors_over_pic_boundaries_flag;
        std::uint32_t max_bytes_per_pic_denom, max_bits_per_mb_denom;
        std::uint32_t log2_max_mv_length_horizontal, log2_max_mv_length_vertical;
        std::uint32_t max_num_reorder_frames, max_dec_frame_buffer_size;

        H264HrdParameters hrd;
    };

    struct H264Pps
    {
        std::uint32_t pic_parameter_set_id;
        std::uint32_t seq_parameter_set_id;
        std::uint32_t entropy_coding_mode_flag;
        std::uint32_t bottom_field_pic_order_in_frame_present_flag;
        std::uint32_t num_slice_groups_minus1;
        std::uint32_t slice_group_map_type;
        std::uint32_t run_length_minus1[8];
        std::uint32_t top_left[8];
        std::uint32_t bottom_right[8];
        std::uint32_t slice_group_change_direction_flag;
        std::uint32_t slice_group_change_rate_minus1;
        std::uint32_t pic_size_in_map_units_minus1;
        std::uint32_t slice_group_id[256];

        std::uint32_t num_ref_idx_l0_default_active_minus1;
        std::uint32_t num_ref_idx_l1_default_active_minus1;
        std::uint32_t weighted_pred_flag;
        std::uint32_t weighted_bipred_idc;
        std::int32_t pic_init_qp_minus26;
        std::int32_t pic_init_qs_minus26;
        std::int32_t chroma_qp_index_offset;
        std::uint32_t deblocking_filter_control_present_flag;
        std::uint32_t constrained_intra_pred_flag;
        std::uint32_t redundant_pic_cnt_present_flag;

        std::uint32_t transform_8x8_mode_flag;
        std::uint32_t pic_scaling_matrix_present_flag;
        std::uint32_t pic_scaling_list_present_flag[8];
        std::uint32_t ScalingList4x4[6][16];
        std::uint32_t UseDefaultScalingMatrix4x4Flag[6];
        std::uint32_t ScalingList8x8[2][64];
        std::uint32_t UseDefaultScalingMatrix8x8Flag[2];
        std::int32_t second_chroma_qp_index_offset;
    };

    struct H264NalHeader
    {
        std::int32_t nal_ref_idc;
        std::int32_t nal_unit_type;
    };

    struct H264SliceHeader
    {
        std::uint32_t first_mb_in_slice;
        std::uint32_t slice_type;
        std::uint32_t pic_parameter_set_id;
        std::uint32_t frame_num;
        std::uint32_t field_pic_flag;
        std::uint32_t bottom_field_flag;
        std::uint32_t idr_pic_id;
        std::uint32_t pic_order_cnt_lsb;
        std::int32_t delta_pic_order_cnt_bottom;
        std::int32_t delta_pic_order_cnt[2];
        std::uint32_t redundant_pic_cnt;
        std::uint32_t direct_spatial_mv_pred_flag;
        std::uint32_t num_ref_idx_active_override_flag;
        std::uint32_t num_ref_idx_l0_active_minus1;
        std::uint32_t num_ref_idx_l1_active_minus1;
        std::uint32_t cabac_init_idc;
        std::int32_t slice_qp_delta;
        std::uint32_t sp_for_switch_flag;
        std::int32_t slice_qs_delta;
        std::uint32_t disable_deblocking_filter_idc;
        std::int32_t slice_alpha_c0_offset_div2;
        std::int32_t slice_beta_offset_div2;
        std::uint32_t slice_group_change_cycle;

        std::uint32_t luma_log2_weight_denom;
        std::uint32_t chroma_log2_weight_denom;
        std::uint32_t luma_weight_l0_flag[64];
        std::int32_t luma_weight_l0[64];
        std::int32_t luma_offset_l0[64];
        std::uint32_t chroma_weight_l0_flag[64];
        std::int32_t chroma_weight_l0[64][2];
        std::int32_t chroma_offset_l0[64][2];
        std::uint32_t luma_weight_l1_flag[64];
        std::int32_t luma_weight_l1[64];
        std::int32_t luma_offset_l1[64];
        std::uint32_t chroma_weight_l1_flag[64];
        std::int32_t chroma_weight_l1[64][2];
        std::int32_t chroma_offset_l1[64][2];

        std::uint32_t ref_pic_list_modification_flag_l0;
        std::uint32_t modification_of_pic_nums_idc_l0[64];
        std::uint32_t abs_diff_pic_num_minus1_l0[64];
        std::uint32_t long_term_pic_num_l0[64];
        std::uint32_t ref_pic_list_modification_flag_l1;
        std::uint32_t modification_of_pic_nums_idc_l1[64];
        std::uint32_t abs_diff_pic_num_minus1_l1[64];
        std::uint32_t long_term_pic_num_l1[64];

        std::uint32_t no_output_of_prior_pics_flag;
        std::uint32_t long_term_reference_flag;
        std::uint32_t adaptive_ref_pic_marking_mode_flag;
        std::uint32_t memory_management_control_operation[64];
        std::uint32_t difference_of_pic_nums_minus1[64];
        std::uint32_t long_term_pic_num[64];
        std::uint32_t long_term_frame_idx[64];
        std::uint32_t max_long_term_frame_idx_plus1[64];
    };

    // Slice type classes (slice_type 5..9 mean 0..4).
    enum class H264SliceClass { P = 0, B = 1, I = 2, SP = 3, SI = 4 };
    inline H264SliceClass sliceClass(std::uint32_t sliceType) { return H264SliceClass(sliceType % 5); }

    // The standard's scaling_list(): size 16 or 64 entries.
    void parseScalingList(H264BitReader& r, std::uint32_t* list, std::uint32_t size, std::uint32_t& useDefault);
    void parseHrd(H264HrdParameters& hrd, H264BitReader& r);
    void parseVui(H264Sps& sps, H264BitReader& r);
    // Reads from the byte after the NAL header; the record is zeroed first.
    void parseSps(H264Sps& sps, H264BitReader& r);
    void parsePps(H264Pps& pps, H264BitReader& r);
    // True when the set's values keep the reading of later syntax within its limits.
    bool spsUsable(const H264Sps& sps);

    // Parses the parameter sets of an Annex-B byte stream into the tables (indexed by id);
    // true when at least one SPS and one PPS were stored.
    bool parseParameterSets(H264Sps* spsTable, std::uint32_t spsSlots, H264Pps* ppsTable, std::uint32_t ppsSlots,
                            H264Sps* lastSps, H264Pps* lastPps, const std::uint8_t* data, std::size_t size,
                            bool* spsValid = nullptr, bool* ppsValid = nullptr);

    // A picture's scaling lists: six 4x4 (Intra Y, Cb, Cr, Inter Y, Cb, Cr) then two 8x8 (Intra Y, Inter Y).
    void buildScalingLists(const H264Sps& sps, const H264Pps& pps, std::uint8_t lists4x4[6][16],
                           std::uint8_t lists8x8[2][64]);
    extern const std::uint8_t kDefault4x4Intra[16];
    extern const std::uint8_t kDefault4x4Inter[16];
    extern const std::uint8_t kDefault8x8Intra[64];
    extern const std::uint8_t kDefault8x8Inter[64];

    void parseRefPicListModification(H264SliceHeader& sh, H264BitReader& r);
    void parsePredWeightTable(H264SliceHeader& sh, const H264Sps& sps, const H264Pps& pps, H264BitReader& r);
    void parseDecRefPicMarking(H264SliceHeader& sh, const H264NalHeader& nal, H264BitReader& r);
    // Reads a slice header from after the NAL header; false (nothing read past the PPS id) when
    // the PPS id or its SPS id is outside the tables.
    bool parseSliceHeader(H264SliceHeader& sh, const H264NalHeader& nal, const H264Pps* ppsTable,
                          const H264Sps* spsTable, H264BitReader& r);
    // Stores the access unit's parameter sets in the tables and reads its first slice header.
    bool readFirstSliceHeader(H264Sps* spsTable, H264Pps* ppsTable, const std::uint8_t* data, std::size_t size,
                              H264NalHeader& nal, H264SliceHeader& sh, bool& idr);

    // prevFrameNum or prevPicOrderCntLsb, then prevFrameNumOffset or prevPicOrderCntMsb.
    struct H264PocState
    {
        std::int32_t prev = 0;
        std::int32_t prevOffset = 0;
    };
    // The picture order count of a picture (one value for both fields); updates the state.
    std::int32_t pictureOrderCount(const H264Sps& sps, const H264SliceHeader& sh, const H264NalHeader& nal,
                                   bool idr, H264PocState& state);

    // Runs the slice's short-term marking operations over the list; returns the new count.
    std::uint32_t applyAdaptiveMarking(std::uint8_t* indices, std::uint16_t* frameNums, std::uint32_t count,
                                       std::uint32_t currentFrameNum, std::uint32_t maxFrameNum,
                                       const H264SliceHeader& sh);
    // Sliding window: appends, dropping the oldest entry when the list is full.
    std::uint32_t pushShortTermReference(std::uint8_t* indices, std::uint32_t count, std::uint8_t index,
                                         std::uint32_t capacity);
}
