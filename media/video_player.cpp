#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include "media/media.h"
#include "platform/platform.h"
#include "store/store.h"

namespace {

constexpr size_t kChunkBytes = 4096;
constexpr auto kThrottleStep = std::chrono::milliseconds(100);
// After a gap a stream resumes at most this many seconds further on: a position beyond is
// taken for damage.
constexpr int64_t kMaxSkipSeconds = 10;
constexpr uint32_t kVideoMaxFrameWidth = 1920;
constexpr uint32_t kVideoMaxFrameHeight = 1080;

// One block of decoded sound.
struct VideoAudioPacket {
    uint32_t start = 0; // milliseconds: sample frames decoded before it x 1000 / 48000
    uint32_t channels = 0;
    uint32_t rate = 0; // stored, not used for timing
    uint32_t frames = 0;
    uint32_t consumed = 0;            // frames already pulled
    std::unique_ptr<float[]> samples; // frames x channels, interleaved
};

// Everything the decode thread holds, released in one place.
struct Decoder {
    ogg_sync_state sync;
    ogg_page page;
    ogg_packet packet;
    ogg_stream_state theoraStream;
    ogg_stream_state vorbisStream;
    bool haveTheora = false;
    bool haveVorbis = false;
    int theoraHeaders = 0;
    int vorbisHeaders = 0;
    th_info theoraInfo;
    th_comment theoraComment;
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    vorbis_info vorbisInfo;
    vorbis_comment vorbisComment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    bool dspReady = false;
    bool blockReady = false;

    Decoder() {
        ogg_sync_init(&sync);
        th_info_init(&theoraInfo);
        th_comment_init(&theoraComment);
        vorbis_info_init(&vorbisInfo);
        vorbis_comment_init(&vorbisComment);
    }
    ~Decoder() {
        if (decoder != nullptr) th_decode_free(decoder);
        if (setup != nullptr) th_setup_free(setup);
        th_info_clear(&theoraInfo);
        th_comment_clear(&theoraComment);
        if (blockReady) vorbis_block_clear(&block);
        if (dspReady) vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&vorbisComment);
        vorbis_info_clear(&vorbisInfo);
        if (haveTheora) ogg_stream_clear(&theoraStream);
        if (haveVorbis) ogg_stream_clear(&vorbisStream);
        ogg_sync_clear(&sync);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Hands the current page to the streams found so far (each takes only its own serial).
    void QueuePage() {
        if (haveTheora) ogg_stream_pagein(&theoraStream, &page);
        if (haveVorbis) ogg_stream_pagein(&vorbisStream, &page);
    }
    bool NextPage() { return ogg_sync_pageout(&sync, &page) == 1; }
};

// Up to 4096 bytes of the file into the sync buffer: 1 when bytes were read, 0 at the end of
// the file, -1 when the sync layer refuses the buffer.
int ReadChunk(FILE* file, ogg_sync_state* sync) {
    char* buffer = ogg_sync_buffer(sync, kChunkBytes);
    if (buffer == nullptr) return -1;
    const size_t got = fread(buffer, 1, kChunkBytes, file);
    if (ogg_sync_wrote(sync, static_cast<long>(got)) != 0) return -1;
    return got < 1 ? 0 : 1;
}

// Finds the Theora stream and the Vorbis stream among the beginning-of-stream pages; the
// Theora one must come first. False on an error (end of file included).
bool IdentifyStreams(Decoder& d, FILE* file, const std::atomic<bool>& stop) {
    while (!stop.load()) {
        if (ReadChunk(file, &d.sync) < 1) return false;
        while (d.NextPage()) {
            if (ogg_page_bos(&d.page) == 0) {
                d.QueuePage();
                return true;
            }
            ogg_stream_state probe;
            ogg_stream_init(&probe, ogg_page_serialno(&d.page));
            ogg_stream_pagein(&probe, &d.page);
            const bool gotPacket = ogg_stream_packetout(&probe, &d.packet) == 1;
            if (gotPacket && !d.haveTheora &&
                th_decode_headerin(&d.theoraInfo, &d.theoraComment, &d.setup, &d.packet) >= 0) {
                d.theoraStream = probe; // the stream takes over the probe's buffers
                d.haveTheora = true;
                d.theoraHeaders = 1;
            } else if (gotPacket && d.haveTheora && !d.haveVorbis &&
                       vorbis_synthesis_headerin(&d.vorbisInfo, &d.vorbisComment, &d.packet) >= 0) {
                d.vorbisStream = probe;
                d.haveVorbis = true;
                d.vorbisHeaders = 1;
            } else {
                ogg_stream_clear(&probe);
            }
        }
    }
    return true;
}

// The remaining two header packets of each stream. False on an error.
bool ReadHeaders(Decoder& d, FILE* file, const std::atomic<bool>& stop) {
    while (((d.haveTheora && d.theoraHeaders < 3) || (d.haveVorbis && d.vorbisHeaders < 3)) &&
           !stop.load()) {
        // A gap in the sequence (-1) stops taking packets for this pass.
        while (d.haveTheora && d.theoraHeaders < 3 &&
               ogg_stream_packetout(&d.theoraStream, &d.packet) == 1) {
            // 0 is the first picture packet, below 0 a header that does not decode.
            if (th_decode_headerin(&d.theoraInfo, &d.theoraComment, &d.setup, &d.packet) <= 0) {
                return false;
            }
            ++d.theoraHeaders;
        }
        while (d.haveVorbis && d.vorbisHeaders < 3 &&
               ogg_stream_packetout(&d.vorbisStream, &d.packet) == 1) {
            // The setup header's codebooks are measured before the decoder takes them in.
            const bool setup = d.vorbisHeaders == 2;
            if ((setup && !VorbisSetupFits(d.packet.packet, size_t(d.packet.bytes))) ||
                vorbis_synthesis_headerin(&d.vorbisInfo, &d.vorbisComment, &d.packet) != 0) {
                return false;
            }
            ++d.vorbisHeaders;
        }
        if (d.NextPage()) {
            d.QueuePage();
        } else if (ReadChunk(file, &d.sync) < 1) {
            return false;
        }
    }
    return true;
}

// The stream's limits, then the decoders. False on an error; a file without a picture stream
// has nothing to show and is refused too (a sound stream is only taken after one).
bool SetUpDecoders(Decoder& d) {
    bool ok = d.haveTheora;
    if (d.haveTheora) {
        const th_info& info = d.theoraInfo;
        // The frame size counts, not the picture size: a 1920x1080 picture is in a 1920x1088
        // frame. The picture must lie inside the frame and both rate terms be non-zero.
        ok = info.frame_width <= kVideoMaxFrameWidth && info.frame_height <= kVideoMaxFrameHeight &&
             info.colorspace <= TH_CS_ITU_REC_470BG && info.pixel_fmt == TH_PF_420 &&
             info.pic_width > 0 && info.pic_height > 0 && info.pic_width <= info.frame_width &&
             info.pic_height <= info.frame_height &&
             info.pic_x <= info.frame_width - info.pic_width &&
             info.pic_y <= info.frame_height - info.pic_height && info.fps_numerator != 0 &&
             info.fps_denominator != 0;
        if (ok && d.setup != nullptr) d.decoder = th_decode_alloc(&d.theoraInfo, d.setup);
        ok = ok && d.decoder != nullptr;
        if (ok) {
            int level = 0;
            th_decode_ctl(d.decoder, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));
        }
        if (d.setup != nullptr) {
            th_setup_free(d.setup);
            d.setup = nullptr;
        }
    }
    if (ok && d.haveVorbis) {
        ok = vorbis_synthesis_init(&d.dsp, &d.vorbisInfo) == 0;
        d.dspReady = ok;
        if (ok) d.blockReady = vorbis_block_init(&d.dsp, &d.block) == 0;
        ok = d.blockReady;
    }
    return ok;
}

// The picture region of a decoded frame in the player's layout; null when it does not lie in
// the planes or memory runs out.
std::unique_ptr<VideoFrame> BuildPicture(const th_ycbcr_buffer planes, const th_info& info) {
    const uint32_t w = info.pic_width, h = info.pic_height;
    const uint32_t x = info.pic_x, y = info.pic_y;
    const uint32_t cw = w / 2, ch = h / 2, cx = x / 2, cy = y / 2;
    auto fits = [](const th_img_plane& p, uint32_t left, uint32_t width, uint32_t top,
                   uint32_t height) {
        return p.data != nullptr && p.width >= 0 && p.height >= 0 &&
               left + width <= uint32_t(p.width) && top + height <= uint32_t(p.height);
    };
    if (!fits(planes[0], x, w, y, h) || !fits(planes[1], cx, cw, cy, ch) ||
        !fits(planes[2], cx, cw, cy, ch)) {
        return nullptr;
    }
    auto frame = std::unique_ptr<VideoFrame>(new (std::nothrow) VideoFrame);
    if (!frame) return nullptr;
    const size_t size = size_t(w) * h * 3 / 2;
    frame->pixels.reset(new (std::nothrow) uint8_t[size]());
    if (!frame->pixels) return nullptr;
    frame->width = w;
    frame->height = h;
    uint8_t* out = frame->pixels.get();
    // Rows bottom first: the canvas has y up.
    for (uint32_t r = 0; r < h; ++r) {
        const uint8_t* row = planes[0].data + ptrdiff_t(y + h - 1 - r) * planes[0].stride + x;
        std::memcpy(out + size_t(r) * w, row, w);
    }
    uint8_t* chroma = out + size_t(w) * h;
    for (uint32_t r = 0; r < ch; ++r) {
        const uint32_t source = cy + ch - 1 - r;
        const uint8_t* cb = planes[1].data + ptrdiff_t(source) * planes[1].stride + cx;
        const uint8_t* cr = planes[2].data + ptrdiff_t(source) * planes[2].stride + cx;
        std::memcpy(chroma + size_t(r) * w, cb, cw);
        std::memcpy(chroma + size_t(r) * w + cw, cr, cw);
    }
    return frame;
}

// All the sound pending in the synthesis state as one packet; null when memory runs out.
std::unique_ptr<VideoAudioPacket> BuildSound(float** pcm, int frames, const vorbis_info& info,
                                             uint64_t decoded) {
    auto packet = std::unique_ptr<VideoAudioPacket>(new (std::nothrow) VideoAudioPacket);
    if (!packet) return nullptr;
    const uint32_t channels = info.channels > 0 ? uint32_t(info.channels) : 0;
    packet->samples.reset(new (std::nothrow) float[size_t(frames) * channels]);
    if (!packet->samples) return nullptr;
    packet->start = uint32_t(decoded * 1000 / kVideoSoundRate);
    packet->channels = channels;
    packet->rate = info.rate > 0 ? uint32_t(info.rate) : 0;
    packet->frames = uint32_t(frames);
    float* out = packet->samples.get();
    for (int i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            *out++ = pcm[c][i];
    return packet;
}

} // namespace

struct VideoPlayer::State {
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> finished{false};
    bool hasFile = false;
    std::mutex lock; // guards both queues and the counts
    // Taken before `lock` by whoever plays the sound (PullAudio, PlaySilently): one at a time
    // reads the head packet's samples and moves its count and the clock.
    std::mutex pullLock;
    double silentRest = 0.0; // sample frames PlaySilently owes, below one
    std::condition_variable wake;
    std::deque<std::unique_ptr<VideoAudioPacket>> sound;
    uint32_t soundFrames = 0;
    std::deque<std::unique_ptr<VideoFrame>> pictures;
    uint32_t frameCount = 0;
    std::vector<SubtitleTrack> tracks;
    std::atomic<double> clock{0.0};
    std::atomic<bool> soundStream{true};         // until the streams are known
    std::atomic<bool> waitingForPictures{false}; // the thread waits with the queue full

    void AppendSound(std::unique_ptr<VideoAudioPacket> packet) {
        std::lock_guard<std::mutex> guard(lock);
        soundFrames += packet->frames;
        sound.push_back(std::move(packet));
    }
    // Under the pull lock, the only holder of a pointer into the sound queue: frees the head
    // packet; the new head or null.
    VideoAudioPacket* PopSound() {
        std::lock_guard<std::mutex> guard(lock);
        if (sound.empty()) return nullptr;
        soundFrames -= sound.front()->frames;
        sound.pop_front();
        return sound.empty() ? nullptr : sound.front().get();
    }
};

VideoPlayer::VideoPlayer(FILE* file, std::vector<SubtitleTrack> tracks)
    : m(std::make_unique<State>()) {
    m->hasFile = file != nullptr;
    m->tracks = std::move(tracks);
    Start(file);
}

VideoPlayer::~VideoPlayer() {
    Start(nullptr);
    {
        std::lock_guard<std::mutex> lock(m->lock);
        m->pictures.clear();
        m->frameCount = 0;
    }
    std::lock_guard<std::mutex> pull(m->pullLock);
    while (m->PopSound() != nullptr) {
    }
}

void VideoPlayer::Start(FILE* file) {
    // Only a running thread is joined (a thread that never started, or was joined, is not).
    if (m->thread.joinable()) {
        m->stop.store(true);
        { std::lock_guard<std::mutex> lock(m->lock); }
        m->wake.notify_all();
        m->thread.join();
    }
    m->stop.store(false);
    m->finished.store(false);
    if (file == nullptr) {
        m->ended.store(true);
        return;
    }
    m->ended.store(false);
    m->thread = std::thread(&VideoPlayer::DecodeThread, this, file);
}

void VideoPlayer::AppendPicture(std::unique_ptr<VideoFrame> frame) {
    std::lock_guard<std::mutex> lock(m->lock);
    m->pictures.push_back(std::move(frame));
    ++m->frameCount;
}

void VideoPlayer::WaitForRoom(bool pictures) {
    std::unique_lock<std::mutex> lock(m->lock);
    while (!m->stop.load() && (pictures ? m->frameCount >= kVideoQueuedPictures
                                        : m->soundFrames > kVideoQueuedSoundFrames)) {
        if (pictures) m->waitingForPictures.store(true);
        m->wake.wait_for(lock, kThrottleStep);
    }
    m->waitingForPictures.store(false);
}

void VideoPlayer::DecodeThread(FILE* file) {
    m->finished.store(false);
    {
        Decoder d;
        bool ok = IdentifyStreams(d, file, m->stop) && ReadHeaders(d, file, m->stop) &&
                  !m->stop.load() && SetUpDecoders(d);
        if (ok) m->soundStream.store(d.haveVorbis);
        const double rate =
            ok ? double(d.theoraInfo.fps_numerator) / double(d.theoraInfo.fps_denominator) : 1.0;
        uint64_t pictureIndex = 0;
        uint64_t decodedFrames = 0;
        bool pictureGap = false, soundGap = false;
        bool endSeen = false;
        while (ok && !m->stop.load()) {
            if (endSeen) {
                m->finished.store(true);
                break;
            }
            bool needData = false;
            bool produced = false;
            // Sound: every packet read so far. After a gap (pages lost to damage) the sound is
            // dropped up to the end of a page, whose position says where the stream is again.
            while (d.haveVorbis) {
                float** pcm = nullptr;
                const int pending = vorbis_synthesis_pcmout(&d.dsp, &pcm);
                if (pending > 0 && soundGap) {
                    vorbis_synthesis_read(&d.dsp, pending);
                } else if (pending > 0) {
                    std::unique_ptr<VideoAudioPacket> packet =
                        BuildSound(pcm, pending, d.vorbisInfo, decodedFrames);
                    if (!packet) {
                        ok = false;
                        break;
                    }
                    vorbis_synthesis_read(&d.dsp, pending);
                    decodedFrames += uint64_t(pending);
                    m->AppendSound(std::move(packet));
                } else {
                    const int got = ogg_stream_packetout(&d.vorbisStream, &d.packet);
                    if (got == 0) break;
                    if (got < 0) {
                        soundGap = true;
                        continue;
                    }
                    // A damaged packet is skipped.
                    if (vorbis_synthesis(&d.block, &d.packet) != 0 ||
                        vorbis_synthesis_blockin(&d.dsp, &d.block) != 0) {
                        continue;
                    }
                    const int64_t at = d.packet.granulepos;
                    if (soundGap && at >= 0) {
                        // The sound goes on at its own time, never back.
                        const int64_t start = at - vorbis_synthesis_pcmout(&d.dsp, nullptr);
                        const int64_t skip = start - int64_t(decodedFrames);
                        if (skip > 0 && skip <= kMaxSkipSeconds * kVideoSoundRate) {
                            decodedFrames = uint64_t(start);
                        }
                        soundGap = false;
                    }
                }
            }
            if (!ok) break;
            // Picture: one packet a pass.
            const int got = ogg_stream_packetout(&d.theoraStream, &d.packet);
            if (got != 1) {
                pictureGap = pictureGap || got < 0;
                needData = true;
            } else {
                const int64_t at = d.packet.granulepos;
                if (pictureGap && at >= 0) {
                    // After a gap the last packet of a page says which picture it is: the
                    // pictures go on at their own times, never back.
                    const int64_t index = th_granule_frame(d.decoder, at);
                    if (index > int64_t(pictureIndex) &&
                        double(index - int64_t(pictureIndex)) <= double(kMaxSkipSeconds) * rate) {
                        pictureIndex = uint64_t(index);
                    }
                    pictureGap = false;
                }
                const int result = th_decode_packetin(d.decoder, &d.packet, nullptr);
                th_ycbcr_buffer planes;
                if ((result == 0 || result == TH_DUPFRAME) &&
                    th_decode_ycbcr_out(d.decoder, planes) == 0) {
                    std::unique_ptr<VideoFrame> frame = BuildPicture(planes, d.theoraInfo);
                    if (!frame) {
                        ok = false;
                        break;
                    }
                    frame->pts = double(pictureIndex) / rate;
                    frame->duration = 1.0 / rate;
                    AppendPicture(std::move(frame));
                    ++pictureIndex;
                    produced = true;
                }
            }
            if (needData && d.NextPage()) {
                // Pages left in the sync state by the header stage come before any read: the
                // end of a short file may already be there.
                do
                    d.QueuePage();
                while (d.NextPage());
            } else if (needData) {
                WaitForRoom(false);
                if (m->stop.load()) break;
                const int read = ReadChunk(file, &d.sync);
                if (read == 0) {
                    endSeen = true;
                    m->ended.store(true);
                } else if (read < 0) {
                    break;
                } else {
                    while (d.NextPage())
                        d.QueuePage();
                }
            }
            if (produced) WaitForRoom(true);
        }
    }
    fclose(file);
    m->ended.store(true);
}

uint32_t VideoPlayer::TakeSound(int16_t* out, uint32_t frames) {
    VideoAudioPacket* packet = nullptr;
    {
        std::lock_guard<std::mutex> lock(m->lock);
        if (!m->sound.empty()) packet = m->sound.front().get();
    }
    uint32_t n = 0;
    double t = -1.0;
    const double length = double(frames) / kVideoSoundRate;
    bool later = false; // the queued sound starts later: silence until the clock is there
    // Only the holder of the pull lock touches a queued packet's samples and counts.
    while (packet != nullptr && n < frames) {
        const double at = t >= 0.0 ? t : m->clock.load();
        if (packet->consumed == 0 && double(packet->start) / 1000.0 > at + length) {
            later = true;
            break;
        }
        const uint32_t take = std::min(packet->frames - packet->consumed, frames - n);
        const uint32_t first = packet->consumed;
        packet->consumed += take;
        t = double(packet->start) / 1000.0 + double(packet->consumed) / kVideoSoundRate;
        if (out == nullptr) {
            n += take;
        } else if (packet->channels == 2) {
            const float* in = packet->samples.get() + size_t(first) * 2;
            for (uint32_t i = 0; i < take; ++i, ++n) {
                out[n * 2] = SampleToInt16(in[i * 2]);
                out[n * 2 + 1] = SampleToInt16(in[i * 2 + 1]);
            }
        } else {
            // Other channel counts play as silence, so their time passes at its pace.
            for (uint32_t i = 0; i < take; ++i, ++n)
                out[n * 2] = out[n * 2 + 1] = 0;
        }
        if (packet->consumed == packet->frames) packet = m->PopSound();
    }
    if (t >= 0.0) {
        m->clock.store(t);
    } else if (later || m->ended.load() || !m->soundStream.load() || m->waitingForPictures.load()) {
        // No sound is to come for now: the clock runs on at the sound's pace, so the pictures
        // after the end of the sound (or of a file without sound, or where the sound is lost)
        // play out.
        m->clock.store(m->clock.load() + length);
    }
    return n;
}

void VideoPlayer::PullAudio(int16_t* out) {
    std::lock_guard<std::mutex> pull(m->pullLock);
    uint32_t n = TakeSound(out, kVideoPullFrames);
    const int16_t left = n > 0 ? out[(n - 1) * 2] : 0;
    const int16_t right = n > 0 ? out[(n - 1) * 2 + 1] : 0;
    for (; n < kVideoPullFrames; ++n) {
        out[n * 2] = left;
        out[n * 2 + 1] = right;
    }
}

void VideoPlayer::PlaySilently(double seconds) {
    if (!(seconds > 0.0)) return;
    std::lock_guard<std::mutex> pull(m->pullLock);
    const double frames = std::min(seconds * kVideoSoundRate + m->silentRest, 4294967295.0);
    const uint32_t whole = uint32_t(frames);
    m->silentRest = frames - double(whole);
    if (whole > 0) TakeSound(nullptr, whole);
}

const VideoFrame* VideoPlayer::CurrentPicture() {
    const double clock = m->clock.load();
    std::lock_guard<std::mutex> lock(m->lock);
    while (!m->pictures.empty() &&
           clock > m->pictures.front()->pts + m->pictures.front()->duration) {
        m->pictures.pop_front();
        --m->frameCount;
    }
    return m->pictures.empty() ? nullptr : m->pictures.front().get();
}

uint32_t VideoPlayer::FrameCount() {
    std::lock_guard<std::mutex> lock(m->lock);
    return m->frameCount;
}

uint32_t VideoPlayer::QueuedSoundFrames() {
    std::lock_guard<std::mutex> lock(m->lock);
    return m->soundFrames;
}

std::unique_ptr<VideoPlayer> OpenVideo(const std::string& fileName, const char* subtitlePattern) {
    const std::string extra = ExtraFolder();
    FILE* file = extra.empty() ? nullptr : fopen((extra + fileName).c_str(), "rb");
    if (file == nullptr) return std::make_unique<VideoPlayer>(nullptr);
    std::vector<SubtitleTrack> tracks;
    if (subtitlePattern != nullptr) tracks = LoadSubtitleTracks(subtitlePattern);
    return std::make_unique<VideoPlayer>(file, std::move(tracks));
}

double VideoPlayer::Clock() const {
    return m->clock.load();
}

bool VideoPlayer::Ended() const {
    return m->ended.load();
}

bool VideoPlayer::Finished() const {
    return m->finished.load();
}

bool VideoPlayer::HasFile() const {
    return m->hasFile;
}

const std::vector<SubtitleTrack>& VideoPlayer::Tracks() const {
    return m->tracks;
}
