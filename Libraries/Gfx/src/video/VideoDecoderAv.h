#pragma once

// The video texture decoder over libavcodec's H.264 decoder (software). Parameter sets go
// in as Annex-B extradata, whole access units are sent with their timestamp as the packet's
// presentation time, and every picture that comes out takes an output slot under its own
// timestamp, so the selection orders pictures by presentation time.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "gfx/Video.h"
#include "video/H264.h"
#include "video/VideoConvert.h"
#include "video/VideoQueue.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace gfx::video
{
    // True when libavcodec (opened by the first call) has an H.264 decoder.
    bool softwareH264DecoderAvailable();
    // With that decoder: the video capability, H.264 8-bit 4:2:0, and the colour formats a
    // picture converts into (those sampled in 2D).
    void probeVideoDecodeCaps(Caps& caps);

    class VideoDecoderAv final : public VideoDecoderBase
    {
    public:
        VideoDecoderAv();
        ~VideoDecoderAv() override;
        VideoDecoderAv(const VideoDecoderAv&) = delete;
        VideoDecoderAv& operator=(const VideoDecoderAv&) = delete;

        // Refuses codecs other than H.264, missing parameter sets, sets without an SPS or PPS, a
        // last SPS other than 8-bit 4:2:0, and a renderer started without the probe (probed false).
        // threads 0 lets libavcodec choose. The sink receives each picture shown; it may be null.
        bool init(const VideoTextureHeader& header, std::uint16_t width, std::uint16_t height, bool probed,
                  VideoPictureSink* sink, int threads = 0);
        // Releases libavcodec and every held picture.
        void destroy();

        bool decodeAccessUnit(const std::uint8_t* data, std::uint32_t size, std::int64_t timestamp) override;
        void resetDecoder() override;
        void convert(int slot) override;
        bool canDecode() const override;
        void finishQueue() override;
        bool idle() const override;
        void refill() override;

        // The picture held by an occupied slot, for tests; null when none.
        const AVFrame* slotPicture(int slot) const;
        const H264Sps& lastSps() const { return m_lastSps; }
        std::uint32_t framesDecoded() const { return m_framesOut; }
        // True when libavcodec decodes through VA-API.
        bool hardware() const { return m_hardware; }

    private:
        // Receives what libavcodec has finished and places it.
        void receive();
        void place(AVFrame* frame);
        // Moves waiting pictures into slots that became free.
        void fillSlots();
        void drain();
        // Frees the held and waiting pictures.
        void freePictures();

        AVCodecContext* m_ctx = nullptr;
        AVPacket* m_packet = nullptr;
        AVFrame* m_frame = nullptr;
        AVFrame* m_slotFrames[kOutputSlots] = {};
        std::deque<AVFrame*> m_waiting;  // pictures out of libavcodec while every slot was taken
        std::uint32_t m_inFlight = 0;    // units sent whose picture has not come out
        std::uint32_t m_framesOut = 0;
        std::int32_t m_order = 0;
        VideoPictureSink* m_sink = nullptr;
        std::vector<std::uint8_t> m_chroma;  // interleaved Cb Cr of planar pictures
        std::unique_ptr<H264Sps[]> m_sps;
        std::unique_ptr<H264Pps[]> m_pps;
        H264Sps m_lastSps{};
        std::uint16_t m_width = 0, m_height = 0;
        bool m_hardware = false;
    };
}
