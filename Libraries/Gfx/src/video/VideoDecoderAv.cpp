/*
 * Decodes H.264 access units with libavcodec, opened at run time, and hands finished pictures to a
 * sink. init() checks the parameter sets and opens the codec, on VA-API if a device can be
 * created. decodeAccessUnit() sends one packet, receive() collects the pictures that are ready,
 * place() queues them in m_waiting and fillSlots() moves them into free output slots in arrival
 * order. convert() then shows a slot's picture. m_inFlight counts units sent whose pictures have
 * not come out, and drain() and resetDecoder() bring it back to zero.
 */
#include "video/VideoDecoderAv.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

namespace gfx::video
{
    namespace
    {
        // libavcodec and libavutil opened on first use: a process that never decodes
        // video does not load them and the many libraries they depend on.
        struct AvApi
        {
            // Each pointer takes its type from the header's declaration, so calls through the
            // table are checked like direct calls.
            decltype(&::avcodec_find_decoder) findDecoder = nullptr;
            decltype(&::avcodec_alloc_context3) allocContext = nullptr;
            decltype(&::avcodec_open2) open = nullptr;
            decltype(&::avcodec_free_context) freeContext = nullptr;
            decltype(&::avcodec_send_packet) sendPacket = nullptr;
            decltype(&::avcodec_receive_frame) receiveFrame = nullptr;
            decltype(&::avcodec_flush_buffers) flushBuffers = nullptr;
            decltype(&::av_packet_alloc) packetAlloc = nullptr;
            decltype(&::av_packet_free) packetFree = nullptr;
            decltype(&::av_new_packet) newPacket = nullptr;
            decltype(&::av_packet_unref) packetUnref = nullptr;
            decltype(&::av_frame_alloc) frameAlloc = nullptr;
            decltype(&::av_frame_free) frameFree = nullptr;
            decltype(&::av_frame_unref) frameUnref = nullptr;
            decltype(&::av_frame_move_ref) frameMoveRef = nullptr;
            decltype(&::av_frame_copy_props) frameCopyProps = nullptr;
            decltype(&::av_mallocz) mallocz = nullptr;
            decltype(&::av_hwdevice_ctx_create) hwdeviceCreate = nullptr;
            decltype(&::av_hwframe_transfer_data) hwframeTransfer = nullptr;
            bool loaded = false;
        };

// Two levels are needed: # does not expand its argument, so the outer macro first turns the
// version macro into its number. A major of 60 then gives "libavutil.so.60".
#define NORVA_AV_NAME2(name, major) #name ".so." #major
#define NORVA_AV_NAME(name, major) NORVA_AV_NAME2(name, major)

        // Resolves every entry, or none: a missing library or symbol leaves loaded false.
        AvApi loadAvApi()
        {
            AvApi api;
            // The major versions the headers describe: their structure layouts are used directly.
            void* util = dlopen(NORVA_AV_NAME(libavutil, LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
            // Tried only once libavutil is open, so a null codec handle covers the failure of
            // either library.
            void* codec = util ? dlopen(NORVA_AV_NAME(libavcodec, LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL) : nullptr;
            if (!codec)
                return api;
            bool all = true;
            // The entry's own type drives the cast from dlsym's void*. One missing symbol turns
            // all to false for good, whatever later lookups find.
            const auto get = [&all](void* library, auto& entry, const char* name) {
                entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(library, name));
                all = all && entry;
            };
            get(codec, api.findDecoder, "avcodec_find_decoder");
            get(codec, api.allocContext, "avcodec_alloc_context3");
            get(codec, api.open, "avcodec_open2");
            get(codec, api.freeContext, "avcodec_free_context");
            get(codec, api.sendPacket, "avcodec_send_packet");
            get(codec, api.receiveFrame, "avcodec_receive_frame");
            get(codec, api.flushBuffers, "avcodec_flush_buffers");
            get(codec, api.packetAlloc, "av_packet_alloc");
            get(codec, api.packetFree, "av_packet_free");
            get(codec, api.newPacket, "av_new_packet");
            get(codec, api.packetUnref, "av_packet_unref");
            get(util, api.frameAlloc, "av_frame_alloc");
            get(util, api.frameFree, "av_frame_free");
            get(util, api.frameUnref, "av_frame_unref");
            get(util, api.frameMoveRef, "av_frame_move_ref");
            get(util, api.frameCopyProps, "av_frame_copy_props");
            get(util, api.mallocz, "av_mallocz");
            get(util, api.hwdeviceCreate, "av_hwdevice_ctx_create");
            get(util, api.hwframeTransfer, "av_hwframe_transfer_data");
            // Returns a fresh table, so a partly filled one never reaches a caller.
            if (!all)
                return AvApi{};
            api.loaded = true;
            return api;
        }

#undef NORVA_AV_NAME
#undef NORVA_AV_NAME2

        // The libraries' entries, opened by the first call (thread-safe).
        const AvApi& av()
        {
            // A failed load is kept too: later calls see loaded == false and do not try again.
            static const AvApi api = loadAvApi();
            return api;
        }
    }

    namespace
    {
        // The first DRM render node, empty when the machine has none.
        std::string renderNode()
        {
            // Linux numbers render nodes from 128; the first eight are tried. The error_code
            // overload makes a failed check count as absent instead of throwing.
            for (int i = 128; i < 136; ++i)
            {
                char path[32];
                std::snprintf(path, sizeof(path), "/dev/dri/renderD%d", i);
                std::error_code ec;
                if (std::filesystem::exists(path, ec))
                    return path;
            }
            return {};
        }

        // VA-API pictures when libavcodec offers them, else its first software format.
        AVPixelFormat pickFormat(AVCodecContext*, const AVPixelFormat* formats)
        {
            // libavcodec calls this while decoding, with a list ended by AV_PIX_FMT_NONE. The
            // whole list is searched for VA-API first, so its position does not matter; the second
            // loop runs only when it was not offered.
            for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f)
                if (*f == AV_PIX_FMT_VAAPI)
                    return *f;
            for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f)
                if (*f != AV_PIX_FMT_VAAPI)
                    return *f;
            return AV_PIX_FMT_NONE;
        }
    }

    bool softwareH264DecoderAvailable()
    {
        return av().loaded && av().findDecoder(AV_CODEC_ID_H264) != nullptr;
    }

    void probeVideoDecodeCaps(Caps& caps)
    {
        if (!softwareH264DecoderAvailable())
            return;
        caps.supported |= GFX_CAPS_VIDEO_DECODE;
        caps.videoCodecs[0] |= 0x1 | 0x8;
        // Only formats already usable as 2D textures gain the video flag; the others stay as they
        // were.
        for (TextureFormat::Enum f : {TextureFormat::BGRA8, TextureFormat::RGBA8, TextureFormat::RGBA16F,
                                      TextureFormat::RGB10A2})
            if (caps.formats[f] & GFX_CAPS_FORMAT_TEXTURE_2D)
                caps.formats[f] |= GFX_CAPS_FORMAT_TEXTURE_VIDEO;
    }

    // The trailing () value-initialises both arrays, so the tables hold no indeterminate values
    // before parameter sets are parsed into them.
    VideoDecoderAv::VideoDecoderAv() : m_sps(new H264Sps[kMaxSps]()), m_pps(new H264Pps[kMaxPps]()) {}

    VideoDecoderAv::~VideoDecoderAv()
    {
        destroy();
    }

    // Returns true only with an open codec. A false return may leave a context, packet or frame
    // allocated; these stay in the members until destroy() frees them.
    bool VideoDecoderAv::init(const VideoTextureHeader& header, std::uint16_t width, std::uint16_t height,
                              bool probed, VideoPictureSink* sink, int threads)
    {
        // Set before any check, so the queue has its settings even when init() returns false
        // further down.
        queue.retainAccessUnits = (header.flags & kVideoRetainAccessUnits) != 0;
        queue.bitstreamBufferSize = header.bitstreamBufferSize ? header.bitstreamBufferSize : 4194304u;
        if (header.codec != 0 || !header.parameterSets || header.parameterSetsSize == 0)
            return false;
        if (!parseParameterSets(m_sps.get(), kMaxSps, m_pps.get(), kMaxPps, &m_lastSps, nullptr,
                                header.parameterSets, header.parameterSetsSize))
            return false;
        // libavcodec would also take high bit depths and other chroma formats; the planes cannot.
        if (m_lastSps.bit_depth_luma_minus8 != 0 || m_lastSps.bit_depth_chroma_minus8 != 0 ||
            m_lastSps.chroma_format_idc != 1)
            return false;
        // Comes after the parsing, so m_sps, m_pps and m_lastSps are filled even when decoding is
        // not available.
        if (!probed)
            return false;
        if (!av().loaded)
            return false;
        const AVCodec* codec = av().findDecoder(AV_CODEC_ID_H264);
        if (!codec)
            return false;
        m_width = width;
        m_height = height;
        m_sink = sink;
        m_ctx = av().allocContext(codec);
        m_packet = av().packetAlloc();
        m_frame = av().frameAlloc();
        if (!m_ctx || !m_packet || !m_frame)
            return false;
        // The context owns extradata and frees it with libavutil's allocator, so it must come from
        // av_mallocz. The extra zeroed bytes are the padding libavcodec requires, as its readers
        // may run past the end; extradata_size leaves them out.
        m_ctx->extradata = static_cast<std::uint8_t*>(av().mallocz(header.parameterSetsSize + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!m_ctx->extradata)
            return false;
        std::memcpy(m_ctx->extradata, header.parameterSets, header.parameterSetsSize);
        m_ctx->extradata_size = int(header.parameterSetsSize);
        // hardware_concurrency() may return 0 when unknown, which the clamp raises to 1; 16 cores
        // give 4 threads.
        if (threads <= 0)
            threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
        // VA-API through libavcodec where a render node exists; software otherwise.
        const std::string node = renderNode();
        AVBufferRef* device = nullptr;
        // On success the context takes over the device reference and releases it when freed. On
        // failure nothing is set, and the codec opens for software decoding with the thread count
        // chosen above.
        if (!node.empty() && av().hwdeviceCreate(&device, AV_HWDEVICE_TYPE_VAAPI, node.c_str(), nullptr, 0) == 0)
        {
            m_ctx->hw_device_ctx = device;
            m_ctx->get_format = pickFormat;
            m_hardware = true;
            threads = 1;
        }
        // Threading, the device and get_format must all be set before the open call, which reads
        // them to set up the codec.
        m_ctx->thread_count = threads;
        m_ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        if (av().open(m_ctx, codec, nullptr) < 0)
            return false;
        initialised = true;
        return true;
    }

    // Can be called repeatedly and after a failed init(): libavcodec's free functions take the
    // pointer's address and null it, so a second call finds nothing to free.
    void VideoDecoderAv::destroy()
    {
        initialised = false;
        // Only what libavcodec made goes back to it: a decoder that never opened loads nothing.
        freePictures();
        if (m_ctx)
            av().freeContext(&m_ctx);
        if (m_packet)
            av().packetFree(&m_packet);
        if (m_frame)
            av().frameFree(&m_frame);
        m_inFlight = 0;
        queue.release();
        for (auto& s : slots) s = {};
        current = previous = -1;
    }

    // Returns true when libavcodec accepted the unit, not when a picture came out: with reordering
    // or frame threads, pictures may appear several calls later.
    bool VideoDecoderAv::decodeAccessUnit(const std::uint8_t* data, std::uint32_t size, std::int64_t timestamp)
    {
        if (!m_ctx)
            return false;
        H264NalHeader nal{};
        H264SliceHeader sh;
        bool idr = false;
        // The slice header tells which parameter sets this unit uses and whether it is an IDR
        // picture; a unit without a readable one is refused before libavcodec sees it.
        if (!readFirstSliceHeader(m_sps.get(), m_pps.get(), data, size, nal, sh, idr))
            return false;
        // In-band parameter sets may switch the stream to a format the planes cannot hold.
        const H264Sps& sps = m_sps[m_pps[sh.pic_parameter_set_id].seq_parameter_set_id];
        if (sps.bit_depth_luma_minus8 != 0 || sps.bit_depth_chroma_minus8 != 0 || sps.chroma_format_idc != 1)
            return false;
        // The packet gets its own padded buffer, so the caller's data is not needed after the
        // copy.
        if (av().newPacket(m_packet, int(size)) < 0)
            return false;
        std::memcpy(m_packet->data, data, size);
        // The timestamp travels as pts, so it stays with its picture when output order differs
        // from decode order.
        m_packet->pts = timestamp;
        m_packet->dts = AV_NOPTS_VALUE;
        if (idr)
            m_packet->flags |= AV_PKT_FLAG_KEY;
        int ret = av().sendPacket(m_ctx, m_packet);
        // EAGAIN means libavcodec takes no more input until its output is read. Collecting the
        // pictures makes room, and the same packet, still intact, is sent once more.
        if (ret == AVERROR(EAGAIN))
        {
            receive();
            ret = av().sendPacket(m_ctx, m_packet);
        }
        // Done before the result is checked, so the reused packet drops its buffer on failure as
        // well.
        av().packetUnref(m_packet);
        if (ret < 0)
            return false;
        // Must come before receive(), which counts down per picture. If this unit's picture came
        // out first, the count would already be 0, stay there, and then end one too high.
        ++m_inFlight;
        receive();
        return true;
    }

    void VideoDecoderAv::receive()
    {
        // Runs until libavcodec returns non-zero, which covers needing more input, end of stream
        // and errors alike.
        while (m_ctx && av().receiveFrame(m_ctx, m_frame) == 0)
        {
            if (m_inFlight)
                --m_inFlight;
            ++m_framesOut;
            // Each picture gets a frame of its own, since m_frame is reused by the next
            // receiveFrame call and pictures may wait for long.
            AVFrame* f = av().frameAlloc();
            if (!f)
            {
                av().frameUnref(m_frame);
                continue;
            }
            if (m_frame->format == AV_PIX_FMT_VAAPI)
            {
                // Into system memory as NV12, with the picture's timestamp.
                const bool copied = av().hwframeTransfer(f, m_frame, 0) == 0 && av().frameCopyProps(f, m_frame) == 0;
                // The surface is released whether or not the copy worked, which returns it to the
                // decoder's pool.
                av().frameUnref(m_frame);
                if (!copied)
                {
                    av().frameFree(&f);
                    continue;
                }
            }
            else
                av().frameMoveRef(f, m_frame);
            // Moves the buffer references without copying pixels and leaves m_frame empty for the
            // next call.
            place(f);
        }
    }

    // Takes ownership of f: it is either freed here or kept in m_waiting. The accepted formats are
    // the 8-bit 4:2:0 layouts that convert() can read.
    void VideoDecoderAv::place(AVFrame* f)
    {
        const bool usable = f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUVJ420P ||
                            f->format == AV_PIX_FMT_NV12;
        if (!usable || f->width <= 0 || f->height <= 0)
        {
            av().frameFree(&f);
            return;
        }
        m_waiting.push_back(f);
        fillSlots();
    }

    // Moves pictures from the front of m_waiting while slots are free, so order numbers follow the
    // sequence in which libavcodec released them. With no free slot the rest keep waiting.
    void VideoDecoderAv::fillSlots()
    {
        while (!m_waiting.empty())
        {
            const int s = freeSlot();
            if (s < 0)
                return;
            AVFrame* f = m_waiting.front();
            m_waiting.pop_front();
            // A slot keeps its last picture until it is reused; that one is freed here. A null
            // entry is fine for av_frame_free.
            av().frameFree(&m_slotFrames[s]);
            m_slotFrames[s] = f;
            slots[s].order = m_order;
            slots[s].timestamp = f->pts != AV_NOPTS_VALUE ? f->pts : f->best_effort_timestamp;
            // Wraps to 0 instead of overflowing into negative values, since an order of -1 marks a
            // free slot.
            m_order = m_order == INT32_MAX ? 0 : m_order + 1;
        }
    }

    void VideoDecoderAv::refill()
    {
        fillSlots();
    }

    bool VideoDecoderAv::canDecode() const
    {
        std::size_t free = 0;
        for (const auto& s : slots) free += s.order == -1 ? 1 : 0;
        // Waiting pictures already have a claim on the free slots, so one more must remain: 3 free
        // and 2 waiting allows decoding, 2 and 2 does not.
        return free > m_waiting.size();
    }

    void VideoDecoderAv::drain()
    {
        if (!m_ctx)
            return;
        // A null packet signals the end of the stream, so receive() gets the pictures still held
        // back for reordering. The codec then refuses input until it is flushed, hence
        // flushBuffers.
        av().sendPacket(m_ctx, nullptr);
        receive();
        av().flushBuffers(m_ctx);
        // Units that never gave a picture would otherwise keep the count above zero and idle()
        // false.
        m_inFlight = 0;
    }

    void VideoDecoderAv::finishQueue()
    {
        // A retained queue holds the whole stream: what is still inside the decoder is its end.
        if (queue.retainAccessUnits && m_inFlight)
            drain();
    }

    bool VideoDecoderAv::idle() const
    {
        return m_waiting.empty() && m_inFlight == 0;
    }

    // Drops pictures instead of delivering them, unlike drain(). The context stays open for new
    // units.
    void VideoDecoderAv::resetDecoder()
    {
        if (m_ctx)
            av().flushBuffers(m_ctx);
        m_inFlight = 0;
        freePictures();
    }

    void VideoDecoderAv::freePictures()
    {
        // Iterates by reference, so av_frame_free nulls the array entries and slotPicture()
        // returns null for them even where the slot's order is not -1.
        for (auto& f : m_slotFrames)
            if (f)
                av().frameFree(&f);
        // Here f is a copy and the deque keeps dangling pointers, so it must be cleared straight
        // after.
        for (AVFrame* f : m_waiting) av().frameFree(&f);
        m_waiting.clear();
    }

    // The slot array still owns the returned frame; the pointer ends with the slot's reuse, a
    // reset or destroy().
    const AVFrame* VideoDecoderAv::slotPicture(int slot) const
    {
        return slot >= 0 && slot < kOutputSlots && slots[slot].order != -1 ? m_slotFrames[slot] : nullptr;
    }

    void VideoDecoderAv::convert(int slot)
    {
        const AVFrame* f = slotPicture(slot);
        if (!f || !m_sink)
            return;
        VideoPicture p;
        p.width = std::uint32_t(f->width);
        p.height = std::uint32_t(f->height);
        p.luma = f->data[0];
        p.lumaPitch = f->linesize[0];
        // Rounds up so that an odd last column or row keeps its chroma: a width of 5 gives 3
        // chroma texels.
        p.chromaWidth = (p.width + 1) / 2;
        p.chromaHeight = (p.height + 1) / 2;
        if (f->format == AV_PIX_FMT_NV12)
        {
            p.chroma = f->data[1];
            p.chromaPitch = f->linesize[1];
        }
        else
        {
            // Planar pictures keep Cb and Cr apart, so they are interleaved into m_chroma, which
            // is reused between calls.
            m_chroma.resize(std::size_t(p.chromaWidth) * p.chromaHeight * 2);
            for (std::uint32_t y = 0; y < p.chromaHeight; ++y)
            {
                // Rows are stepped by linesize, which may exceed the visible width because of
                // padding.
                const std::uint8_t* cb = f->data[1] + std::ptrdiff_t(y) * f->linesize[1];
                const std::uint8_t* cr = f->data[2] + std::ptrdiff_t(y) * f->linesize[2];
                std::uint8_t* o = m_chroma.data() + std::size_t(y) * p.chromaWidth * 2;
                for (std::uint32_t x = 0; x < p.chromaWidth; ++x)
                {
                    o[2 * x] = cb[x];
                    o[2 * x + 1] = cr[x];
                }
            }
            p.chroma = m_chroma.data();
            p.chromaPitch = std::int32_t(p.chromaWidth * 2);
        }
        // The picture only borrows the frame's planes and m_chroma, and the next planar convert()
        // overwrites the latter, so a sink that needs the pixels later must copy them.
        m_sink->show(p);
    }
}
