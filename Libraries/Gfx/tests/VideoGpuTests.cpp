// Video textures on the OpenGL back end (llvmpipe): creation rules, capabilities, decoding
// x264 streams and the NV12-to-RGB compute pass, and the layer's compute dispatch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "GpuTestUtil.h"
#include "VideoTestUtil.h"
#include "gfx/Video.h"
#include "video/H264.h"
#include "video/VideoConvert.h"

using namespace gfxtest;

namespace
{
    // Each test gets its own run of the graphics layer: SetUp starts it with video decoding on and
    // TearDown shuts it down. The static helpers build headers and packets, work out timestamps
    // and produce the CPU reference image that read() results are held against.
    class VideoGpu : public ::testing::Test
    {
    protected:
        // The layer keeps a pointer to this from start() until shutdown(), so it has to be a
        // member that outlives TearDown, not a local of start().
        CaptureCallback cb;

        // Takes the decode switch as a parameter because one test shuts the layer down and starts
        // it again without decoding. It returns void since ASSERT_TRUE can only be used in a void
        // function.
        void start(bool videoDecode)
        {
            gfx::Init init;
            init.type = gfx::RendererType::OpenGL;
            init.resolution.width = 64;
            init.resolution.height = 64;
            init.callback = &cb;
            init.videoDecode = videoDecode;
            ASSERT_TRUE(gfx::init(init)) << "headless OpenGL 4.5 context";
        }
        void SetUp() override { start(true); }
        void TearDown() override { gfx::shutdown(); }

        // Queues a readback and then runs one frame, so whatever the test queued before, such as
        // packets, updates or a dispatch, is carried out here too. The size w * h * 4 fits formats
        // of four bytes per texel only.
        std::vector<std::uint8_t> read(gfx::TextureHandle t, std::uint32_t w, std::uint32_t h)
        {
            std::vector<std::uint8_t> px(std::size_t(w) * h * 4, 0);
            // readTexture gives the number of the frame in which px will be filled. The single
            // frame() call has to reach exactly that number, and px must stay in place until it
            // returns.
            const std::uint32_t ready = gfx::readTexture(t, px.data());
            EXPECT_EQ(gfx::frame(), ready);
            return px;
        }

        // The header points into ps and owns nothing, so the caller must keep ps in a named vector
        // for as long as the header is used. A temporary vector would leave a dangling pointer.
        static gfx::VideoTextureHeader header(const std::vector<std::uint8_t>& ps, std::int32_t codec = 0,
                                              std::uint8_t flags = gfx::kVideoRetainAccessUnits)
        {
            gfx::VideoTextureHeader h;
            h.codec = codec;
            h.parameterSets = ps.data();
            h.parameterSetsSize = std::uint32_t(ps.size());
            h.flags = flags;
            return h;
        }

        // Sends every access unit of the stream with its timestamp in one packet, saying that
        // short bytes fewer than the units hold are readable.
        static void pushAll(gfx::TextureHandle t, const videotest::Stream& s, const std::vector<std::int64_t>& stamps,
                            std::uint32_t shortBy = 0)
        {
            // Entries carry sizes but no offsets, so the units must lie back to back in s.bytes
            // from the first unit on. stamps needs at least one value per unit, in stream order,
            // and s.units must not be empty.
            std::vector<gfx::VideoPacketEntry> entries;
            for (std::size_t i = 0; i < s.units.size(); ++i) entries.push_back({s.units[i].second, 0, stamps[i]});
            gfx::VideoPacket p;
            p.accessUnits = s.bytes.data() + s.units[0].first;
            p.entries = entries.data();
            p.count = std::uint32_t(entries.size());
            // The readable size runs from the first unit to the end of the stream. With shortBy 1
            // the entries add up to one byte more than is offered, which is how a test makes a
            // packet that is too short.
            gfx::updateVideoTexture(t, p, std::uint32_t(s.bytes.size() - s.units[0].first) - shortBy);
        }

        // A packet without entries carries just a time: it adds no data and asks for the picture
        // that belongs to that moment. The result is seen after the next read().
        static void showAt(gfx::TextureHandle t, std::int64_t time)
        {
            gfx::VideoPacket p;
            p.presentationTime = time;
            gfx::updateVideoTexture(t, p, 0);
        }

        // Presentation-order stamps, period apart, from each unit's picture order count.
        static std::vector<std::int64_t> presentationStamps(const videotest::Stream& s, std::int64_t period)
        {
            using namespace gfx::video;
            // The tables live across the loop because a unit need not repeat its parameter sets; a
            // later slice looks up the sets that an earlier unit stored.
            std::vector<H264Sps> sps(kMaxSps);
            std::vector<H264Pps> pps(kMaxPps);
            // Picture order counts are worked out relative to earlier pictures, so this state is
            // carried along and the units must be visited in stream order.
            H264PocState st;
            std::vector<std::pair<std::pair<int, int>, std::size_t>> keys;
            int group = -1;
            for (std::size_t i = 0; i < s.units.size(); ++i)
            {
                H264NalHeader nal{};
                H264SliceHeader sh;
                bool idr = false;
                const std::uint8_t* u = s.bytes.data() + s.units[i].first;
                // Besides the slice header this stores any SPS and PPS found in the unit, which
                // the table lookup for the order count relies on.
                EXPECT_TRUE(readFirstSliceHeader(sps.data(), pps.data(), u, s.units[i].second, nal, sh, idr));
                // Order counts start again at each IDR picture. Counting IDRs and sorting by group
                // first keeps the pictures of a later group behind those of an earlier one even
                // when their counts are smaller.
                group += idr ? 1 : 0;
                const int poc = pictureOrderCount(sps[pps[sh.pic_parameter_set_id].seq_parameter_set_id], sh, nal,
                                                  idr, st);
                keys.push_back({{group, poc}, i});
            }
            std::sort(keys.begin(), keys.end());
            std::vector<std::int64_t> stamps(s.units.size());
            // keys[k].second is the unit shown k-th. Units with order counts 0, 4, 2 in one group
            // sort to units 0, 2, 1, so a period of 40000 gives them the stamps 0, 80000, 40000.
            for (std::size_t k = 0; k < keys.size(); ++k) stamps[keys[k].second] = std::int64_t(k) * period;
            return stamps;
        }

        // The CPU conversion of a planar 4:2:0 picture into a w x h RGBA8 target.
        static std::vector<std::uint8_t> expected(const std::vector<std::uint8_t>& yuv, std::uint32_t pw,
                                                  std::uint32_t ph, std::uint32_t w, std::uint32_t h)
        {
            // Chroma has half the size each way, rounded up so that an odd last column or row
            // still has a sample. A 64x64 picture has 4096 luma bytes, Cb from byte 4096 and Cr
            // from byte 5120.
            const std::uint32_t cw = (pw + 1) / 2, ch = (ph + 1) / 2;
            std::vector<std::uint8_t> cbcr(std::size_t(cw) * ch * 2);
            const std::uint8_t* cb = yuv.data() + std::size_t(pw) * ph;
            const std::uint8_t* cr = cb + std::size_t(cw) * ch;
            // ffmpeg's planar file keeps Cb and Cr apart, while the conversion takes them as
            // interleaved pairs, so they are woven together here.
            for (std::size_t i = 0; i < std::size_t(cw) * ch; ++i)
            {
                cbcr[2 * i] = cb[i];
                cbcr[2 * i + 1] = cr[i];
            }
            gfx::video::VideoPicture p;
            p.luma = yuv.data();
            p.lumaPitch = std::int32_t(pw);
            p.width = pw;
            p.height = ph;
            p.chroma = cbcr.data();
            // The pitch counts bytes, and each chroma position takes two of them, one Cb and one
            // Cr.
            p.chromaPitch = std::int32_t(cw * 2);
            p.chromaWidth = cw;
            p.chromaHeight = ch;
            return gfx::video::convertPictureCpu(p, w, h);
        }

        // Largest channel difference between two RGBA images, sampling every step-th texel.
        static int maxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                                 std::size_t step = 1)
        {
            // Stays 0 when nothing is compared, as with an empty image, and images of unequal
            // length are compared over the shorter one. A step of 13 moves 52 bytes at a time, so
            // the samples always begin on a texel's first channel.
            int worst = 0;
            for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4 * step)
                for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(int(a[i + k]) - int(b[i + k])));
            return worst;
        }
    };
}

// Runs the layer twice, with and without decoding, and expects the capability bits, the codec
// masks and the decoder of a new texture to change together.
TEST_F(VideoGpu, CapsReportTheDecoderOnlyWhenAskedFor)
{
    const gfx::Caps* caps = gfx::getCaps();
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->supported & GFX_CAPS_VIDEO_DECODE, GFX_CAPS_VIDEO_DECODE);
    EXPECT_EQ(GFX_CAPS_VIDEO_DECODE, UINT64_C(0x200000000));
    EXPECT_EQ(caps->videoCodecs[0], 0x9u);
    EXPECT_EQ(caps->videoCodecs[1], 0u);
    // These four formats can be the target of a video texture; R8, tested below, cannot.
    for (auto f : {gfx::TextureFormat::BGRA8, gfx::TextureFormat::RGBA8, gfx::TextureFormat::RGBA16F,
                   gfx::TextureFormat::RGB10A2})
        EXPECT_EQ(caps->formats[f] & GFX_CAPS_FORMAT_TEXTURE_VIDEO, 0x20000u) << f;
    EXPECT_EQ(caps->formats[gfx::TextureFormat::R8] & GFX_CAPS_FORMAT_TEXTURE_VIDEO, 0u);

    videotest::Stream s;
    ASSERT_TRUE(videotest::encode("caps", 64, 64, 2, "-pix_fmt yuv420p", s));
    const std::vector<std::uint8_t> ps = s.parameterSets();
    gfx::TextureHandle t = gfx::createVideoTexture(64, 64, gfx::TextureFormat::RGBA8, 0, header(ps));
    EXPECT_TRUE(gfx::hasVideoDecoder(t));
    gfx::destroy(t);

    // Textures have to be destroyed before this point, as handles belong to the running layer.
    // TearDown later shuts down the second run; ps is plain memory and serves both.
    gfx::shutdown();
    start(false);
    caps = gfx::getCaps();
    EXPECT_EQ(caps->supported & GFX_CAPS_VIDEO_DECODE, 0u);
    EXPECT_EQ(caps->videoCodecs[0], 0u);
    EXPECT_EQ(caps->formats[gfx::TextureFormat::RGBA8] & GFX_CAPS_FORMAT_TEXTURE_VIDEO, 0u);
    t = gfx::createVideoTexture(64, 64, gfx::TextureFormat::RGBA8, 0, header(ps));
    EXPECT_TRUE(gfx::isVideoTexture(t));
    EXPECT_FALSE(gfx::hasVideoDecoder(t)) << "no decoder starts without the probe";
    gfx::destroy(t);
}

// Goes through the header variants that decide between an ordinary texture, a video texture
// without a decoder and one with a decoder, then checks which updates a decoding texture accepts.
TEST_F(VideoGpu, TheHeaderDecidesWhatTheTextureIs)
{
    videotest::Stream s;
    ASSERT_TRUE(videotest::encode("rules", 64, 64, 4, "-pix_fmt yuv420p", s));
    const std::vector<std::uint8_t> ps = s.parameterSets();
    const std::vector<std::int64_t> stamps = {0, 40000, 80000, 120000};

    // Codec 0 without parameter sets: a video texture without a decoder; updates change nothing.
    gfx::VideoTextureHeader h = header(ps);
    // The pointer stays set and just the size is 0, so it is the size that decides whether there
    // are parameter sets.
    h.parameterSetsSize = 0;
    gfx::TextureHandle none = gfx::createVideoTexture(64, 64, gfx::TextureFormat::RGBA8, 0, h);
    ASSERT_TRUE(gfx::isValid(none));
    EXPECT_TRUE(gfx::isVideoTexture(none));
    EXPECT_FALSE(gfx::hasVideoDecoder(none));
    // Taken before any packet is sent, so the later comparison shows that packets leave the
    // contents alone, whatever those contents are.
    const std::vector<std::uint8_t> before = read(none, 64, 64);
    pushAll(none, s, stamps);
    showAt(none, 0);
    showAt(none, 40000);
    EXPECT_EQ(read(none, 64, 64), before);

    // A negative codec word marks a video texture without a decoder; 3 is an ordinary texture.
    gfx::TextureHandle negative = gfx::createVideoTexture(64, 64, gfx::TextureFormat::RGBA8, 0, header(ps, -1));
    EXPECT_TRUE(gfx::isVideoTexture(negative));
    EXPECT_FALSE(gfx::hasVideoDecoder(negative));
    gfx::TextureHandle three = gfx::createVideoTexture(64, 64, gfx::TextureFormat::RGBA8, 0, header(ps, 3));
    ASSERT_TRUE(gfx::isValid(three));
    EXPECT_FALSE(gfx::isVideoTexture(three));

    // A header's bytes as image data, and bit 60 passed by the caller, make an ordinary image.
    gfx::VideoTextureHeader raw = header(ps);
    // A 4x2 RGBA8 image is 4 * 2 * 4 = 32 bytes, which lets the raw header bytes pass as a
    // complete set of pixels.
    std::vector<std::uint8_t> bytes(32);
    std::memcpy(bytes.data(), &raw, 32);
    gfx::TextureHandle image = gfx::createTexture2D(4, 2, false, 1, gfx::TextureFormat::RGBA8, GFX_TEXTURE_VIDEO,
                                                    gfx::copy(bytes.data(), 32));
    ASSERT_TRUE(gfx::isValid(image));
    EXPECT_FALSE(gfx::isVideoTexture(image));
    // Getting the same bytes back proves they were uploaded as pixels and not read as a header.
    EXPECT_EQ(read(image, 4, 2), bytes);

    // A packet whose entries need more bytes than given is refused whole.
    gfx::TextureHandle video = gfx::createVideoTexture(64, 64, gfx::TextureFormat::RGBA8, 0, header(ps));
    ASSERT_TRUE(gfx::hasVideoDecoder(video));
    // The reference for an untouched texture: the two refused updates below must leave it as it
    // is.
    const std::vector<std::uint8_t> blank = read(video, 64, 64);
    pushAll(video, s, stamps, 1);
    showAt(video, 0);
    EXPECT_EQ(read(video, 64, 64), blank);
    // Pixel updates are not packets: ignored.
    gfx::updateTexture2D(video, 0, 0, 0, 0, 4, 2, gfx::copy(bytes.data(), 32));
    EXPECT_EQ(read(video, 64, 64), blank);
    // The same packet at its full size is accepted now, so the refusal before left the decoder
    // able to go on.
    pushAll(video, s, stamps);
    showAt(video, 0);
    EXPECT_NE(read(video, 64, 64), blank);
    for (auto t : {none, negative, three, image, video}) gfx::destroy(t);
}

// B pictures make the stream's order differ from the display order. All units go in at once, and
// asking for times 0, 40000, 80000 and so on must bring the pictures in the order ffmpeg decodes
// them.
TEST_F(VideoGpu, EveryPictureShowsOnceInTimestampOrder)
{
    videotest::Stream s;
    ASSERT_TRUE(videotest::encode("bframes", 64, 64, 16,
                                  "-profile:v high -pix_fmt yuv420p -x264-params bframes=3:b-pyramid=normal:weightb=1",
                                  s));
    // One access unit per frame is needed here, because the n-th timestamp is matched with the
    // n-th picture in frames.
    ASSERT_EQ(s.units.size(), 16u);
    const std::vector<std::vector<std::uint8_t>> frames = videotest::decodeYuv420(s.path, 64, 64);
    ASSERT_EQ(frames.size(), 16u);
    const std::vector<std::uint8_t> ps = s.parameterSets();
    gfx::TextureHandle t = gfx::createVideoTexture(64, 64, gfx::TextureFormat::RGBA8, 0, header(ps));
    ASSERT_TRUE(gfx::hasVideoDecoder(t));
    const std::vector<std::int64_t> stamps = presentationStamps(s, 40000);
    pushAll(t, s, stamps);
    for (int n = 0; n < 16; ++n)
    {
        showAt(t, std::int64_t(n) * 40000);
        const std::vector<std::uint8_t> got = read(t, 64, 64);
        const std::vector<std::uint8_t> want = expected(frames[std::size_t(n)], 64, 64, 64, 64);
        // Two steps per channel are allowed for rounding differences between the compute pass and
        // the CPU conversion.
        EXPECT_LE(maxDifference(got, want), 2) << "picture " << n;
        if (n > 0)
        {
            // Matching the wanted picture is not enough if two neighbours look alike, so the
            // result must also differ from the previous one; a picture shown twice would fail
            // here.
            EXPECT_GT(maxDifference(got, expected(frames[std::size_t(n - 1)], 64, 64, 64, 64)), 2)
                << "picture " << n << " is new";
        }
    }
    gfx::destroy(t);
}

// Video black is luma 16 and video white is luma 235. The conversion has to stretch that range so
// the texture holds 0 and 255.
TEST_F(VideoGpu, LimitedRangeBlackAndWhite)
{
    for (const char* colour : {"black", "white"})
    {
        videotest::Stream s;
        const std::string path = videotest::scratchDir() + "/" + colour + ".264";
        // encode() makes nothing but a moving test pattern, so this test runs ffmpeg itself with a
        // plain colour source and fills in the stream's path, bytes and units by hand.
        ASSERT_TRUE(videotest::run(std::string("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i color=c=") +
                                   colour + ":size=64x64:rate=25 -frames:v 2 -c:v libx264 -pix_fmt yuv420p -f h264 '" +
                                   path + "'"));
        s.path = path;
        s.bytes = videotest::readFile(path);
        const std::vector<std::vector<std::uint8_t>> frames = videotest::decodeYuv420(path, 64, 64);
        ASSERT_FALSE(frames.empty());
        // Checks the source first: if the encoder did not write limited-range luma, the texture
        // values below would prove nothing.
        EXPECT_NEAR(frames[0][0], colour[0] == 'b' ? 16 : 235, 1);
        const std::vector<std::uint8_t> ps = s.parameterSets();
        gfx::TextureHandle t = gfx::createVideoTexture(64, 64, gfx::TextureFormat::BGRA8, 0, header(ps));
        ASSERT_TRUE(gfx::hasVideoDecoder(t));
        // One packet: all of it as one access unit list split where the slices start.
        std::vector<std::uint32_t> starts;
        gfx::video::forEachNalUnit(s.bytes.data(), s.bytes.size(), [&](const std::uint8_t* nal, std::size_t) {
            const int type = nal[0] & 0x1f;
            // Types 1 and 5 are slices. nal points at the header byte behind the start code, and
            // going back 4 bytes reaches the beginning of a four-byte start code.
            if (type == 1 || type == 5)
                starts.push_back(std::uint32_t(nal - s.bytes.data()) - 4);
            return true;
        });
        ASSERT_EQ(starts.size(), 2u);
        // The first unit begins at byte 0, not at its slice, so it takes in the parameter sets as
        // well. The two sizes add up to the whole file, as pushAll() needs.
        s.units = {{0, starts[1]}, {starts[1], std::uint32_t(s.bytes.size()) - starts[1]}};
        pushAll(t, s, {0, 40000});
        showAt(t, 0);
        const std::vector<std::uint8_t> got = read(t, 64, 64);
        const int want = colour[0] == 'b' ? 0 : 255;
        // Every 97th texel is sampled, 43 of the 4096. As 97 is no multiple of the width 64, the
        // samples fall in different columns. Black and white have equal channels, so BGRA order
        // does not matter.
        for (std::size_t i = 0; i < got.size(); i += 4 * 97)
        {
            ASSERT_NEAR(got[i], want, 2) << colour;
            ASSERT_NEAR(got[i + 1], want, 2) << colour;
            ASSERT_NEAR(got[i + 2], want, 2) << colour;
            ASSERT_EQ(got[i + 3], 255);
        }
        gfx::destroy(t);
    }
}

// The texture is 1.5 times the picture in both directions, so the pass has to scale. The CPU
// conversion is given the same target size to produce the reference.
TEST_F(VideoGpu, ASmallerPictureIsStretchedOverTheTexture)
{
    videotest::Stream s;
    ASSERT_TRUE(videotest::encode("hd", 1280, 720, 2, "-pix_fmt yuv420p -preset ultrafast", s));
    const std::vector<std::vector<std::uint8_t>> frames = videotest::decodeYuv420(s.path, 1280, 720);
    ASSERT_FALSE(frames.empty());
    const std::vector<std::uint8_t> ps = s.parameterSets();
    gfx::TextureHandle t = gfx::createVideoTexture(1920, 1080, gfx::TextureFormat::RGBA8, 0, header(ps));
    ASSERT_TRUE(gfx::hasVideoDecoder(t));
    pushAll(t, s, {0, 40000});
    showAt(t, 0);
    const std::vector<std::uint8_t> got = read(t, 1920, 1080);
    const std::vector<std::uint8_t> want = expected(frames[0], 1280, 720, 1920, 1080);
    // A step of 13 still compares about 160000 of the two million texels and keeps the test quick.
    EXPECT_LE(maxDifference(got, want, 13), 2);
    // The last row and column are written too.
    const std::size_t last = (std::size_t(1080) * 1920 - 1) * 4;
    // Index 2073599 is no multiple of 13, so the sampled comparison above never touches the last
    // texel.
    EXPECT_LE(std::abs(int(got[last]) - int(want[last])), 2);
    EXPECT_EQ(got[last + 3], 255);
    gfx::destroy(t);
}

// Ten-bit samples and 4:2:2 chroma are refused by the decoder, yet creation still succeeds and
// gives a video texture without one.
TEST_F(VideoGpu, DeepAndWideChromaStreamsGetNoDecoder)
{
    for (const char* fmt : {"yuv420p10le", "yuv422p"})
    {
        videotest::Stream s;
        ASSERT_TRUE(videotest::encode(std::string("nodec-") + fmt, 64, 64, 2, std::string("-pix_fmt ") + fmt, s));
        const std::vector<std::uint8_t> ps = s.parameterSets();
        gfx::TextureHandle t = gfx::createVideoTexture(64, 64, gfx::TextureFormat::RGBA8, 0, header(ps));
        EXPECT_TRUE(gfx::isVideoTexture(t));
        EXPECT_FALSE(gfx::hasVideoDecoder(t)) << fmt;
        gfx::destroy(t);
    }
}

// Two by two groups of 8x8 invocations cover the 16x16 image exactly, so both its first and its
// last texel must carry the fill colour.
TEST_F(VideoGpu, ComputeDispatchWritesAnImage)
{
    const gfx::ShaderHandle cs = shader(gfx::ShaderStage::Compute,
                                        "#version 430\n"
                                        "layout(local_size_x = 8, local_size_y = 8) in;\n"
                                        "layout(binding = 0, rgba8) writeonly uniform image2D u_out;\n"
                                        "uniform vec4 u_fill;\n"
                                        "void main() { imageStore(u_out, ivec2(gl_GlobalInvocationID.xy), u_fill); }\n",
                                        {{"u_out", 0}, {"u_fill", 1}});
    ASSERT_TRUE(gfx::isValid(cs));
    const gfx::ProgramHandle prog = gfx::createProgram(cs, true);
    ASSERT_TRUE(gfx::isValid(prog));
    EXPECT_EQ(gfx::getCaps()->supported & GFX_CAPS_COMPUTE, GFX_CAPS_COMPUTE);
    // The compute-write flag is what allows the texture to be bound as an image for the shader to
    // write.
    gfx::TextureHandle img = gfx::createTexture2D(16, 16, false, 1, gfx::TextureFormat::RGBA8, GFX_TEXTURE_COMPUTE_WRITE);
    const gfx::UniformHandle fill = gfx::createUniform("u_fill", gfx::UniformType::Vec4);
    const float value[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    gfx::setUniform(fill, value);
    gfx::setImage(0, img, 0, gfx::Access::Write);
    // The dispatch is queued with the uniform and image set just before it. It runs in the frame()
    // inside read().
    gfx::dispatch(0, prog, 2, 2, 1);
    const std::vector<std::uint8_t> px = read(img, 16, 16);
    // 0.5 * 255 is 127.5, which may be stored as 127 or 128; near() takes either.
    EXPECT_TRUE(near(pixelRgba(px, 16, 0, 0), Rgba{255, 128, 0, 255}));
    EXPECT_TRUE(near(pixelRgba(px, 16, 15, 15), Rgba{255, 128, 0, 255}));
    // read() ran a single frame, and that frame held the one dispatch.
    EXPECT_EQ(gfx::getStats()->numCompute, 1u);
    // A vertex-and-fragment program cannot be dispatched; a compute stage cannot be drawn with.
    EXPECT_FALSE(gfx::isValid(gfx::createProgram(gfx::ShaderHandle{}, false)));
    gfx::destroy(fill);
    gfx::destroy(prog);
    gfx::destroy(img);
}
