#include <algorithm>
#include <cstring>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include "tools/demo_video/demo_video.h"
#include "tools/vorbis_encode/vorbis_encode.h"

namespace {

// The serials must differ, as a reader tells the streams apart by them. Fixed values also keep the
// output the same from run to run.
constexpr int kTheoraSerial = 1001;
constexpr int kVorbisSerial = 1002;

// A data page with the keys Finish sorts by; on equal times the lower stream number goes first.
struct TimedPage {
    EncodedPage page;
    double time = 0.0; // end time of the page's last packet
    int stream = 0;    // 0 Theora, 1 Vorbis
};

} // namespace

struct OgvWriter::State {
    OgvFormat format;
    th_enc_ctx* encoder = nullptr;
    ogg_stream_state stream;
    std::vector<EncodedPage> theoraPages;
    VorbisEncoder vorbis;
    bool havePending = false;
    YCbCrPicture pending;
    int pendingRepeats = 0;

    // The encoder pointer also tells whether `stream` was initialised: Open sets up the stream
    // only after the encoder was allocated, so both are released or neither.
    ~State() {
        if (encoder != nullptr) {
            th_encode_free(encoder);
            ogg_stream_clear(&stream);
        }
    }

    // Encodes one picture and turns the resulting packets into pages. The plane buffers only point
    // into `p`, and the casts are there because the library's struct has no const pointers.
    void Submit(const YCbCrPicture& p, int repeats, bool last) {
        th_ycbcr_buffer planes;
        const int cw = int(format.frameWidth / 2);
        const int ch = int(format.chroma422 ? format.frameHeight : format.frameHeight / 2);
        // Each entry is width, height, stride and data. Stride equals width, so planes must be
        // packed without row padding; a 640x368 frame in 4:2:0 has chroma planes of 320x184.
        planes[0] = {int(format.frameWidth), int(format.frameHeight), int(format.frameWidth),
                     const_cast<unsigned char*>(p.y.data())};
        planes[1] = {cw, ch, cw, const_cast<unsigned char*>(p.cb.data())};
        planes[2] = {cw, ch, cw, const_cast<unsigned char*>(p.cr.data())};
        // Has to come before the picture is submitted, since it applies to the next one only. A
        // count of 2 makes the picture last three frame times.
        if (repeats > 0) th_encode_ctl(encoder, TH_ENCCTL_SET_DUP_COUNT, &repeats, sizeof(int));
        th_encode_ycbcr_in(encoder, planes);
        ogg_packet packet;
        // Must run until no packet is left, or the requested duplicates would be lost. The `last`
        // flag lets the encoder mark the final packet as the end of the stream.
        while (th_encode_packetout(encoder, last ? 1 : 0, &packet) > 0) {
            ogg_stream_packetin(&stream, &packet);
            // One page per picture keeps the pictures close to their sound in the file.
            ogg_page page;
            while (ogg_stream_flush(&stream, &page) != 0)
                theoraPages.push_back(CopyPage(page, false));
        }
    }
};

OgvWriter::OgvWriter() = default;
OgvWriter::~OgvWriter() = default;

bool OgvWriter::Open(const OgvFormat& format, std::string& error) {
    auto state = std::make_unique<State>();
    state->format = format;
    th_info info;
    th_info_init(&info);
    info.frame_width = format.frameWidth;
    info.frame_height = format.frameHeight;
    info.pic_width = format.pictureWidth;
    info.pic_height = format.pictureHeight;
    info.pic_x = format.pictureX;
    info.pic_y = format.pictureY;
    info.fps_numerator = format.rateNumerator;
    info.fps_denominator = format.rateDenominator;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = format.chroma422 ? TH_PF_422 : TH_PF_420;
    info.target_bitrate = 0;
    info.quality = format.quality;
    info.keyframe_granule_shift = 6;
    state->encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (state->encoder == nullptr) {
        error = "the Theora encoder refuses the format";
        return false;
    }
    int level = 0;
    th_encode_ctl(state->encoder, TH_ENCCTL_GET_SPLEVEL_MAX, &level, sizeof(level));
    th_encode_ctl(state->encoder, TH_ENCCTL_SET_SPLEVEL, &level, sizeof(level));
    ogg_stream_init(&state->stream, kTheoraSerial);

    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool first = true;
    while (th_encode_flushheader(state->encoder, &comment, &packet) > 0) {
        std::vector<uint8_t> bytes(packet.packet, packet.packet + packet.bytes);
        if (first && format.patchHeader) format.patchHeader(bytes);
        packet.packet = bytes.data();
        packet.bytes = long(bytes.size());
        ogg_stream_packetin(&state->stream, &packet);
        // The identification header alone on the first page, the other two on the next.
        ogg_page page;
        if (first) {
            while (ogg_stream_flush(&state->stream, &page) != 0)
                state->theoraPages.push_back(CopyPage(page, true));
        }
        first = false;
    }
    th_comment_clear(&comment);
    ogg_page page;
    while (ogg_stream_flush(&state->stream, &page) != 0)
        state->theoraPages.push_back(CopyPage(page, true));

    if (format.soundChannels > 0 &&
        !state->vorbis.Open(format.soundChannels, format.soundRate, 0.0f, kVorbisSerial, {},
                            format.patchSoundSetup)) {
        error = "the Vorbis encoder refuses the format";
        return false;
    }
    m_state = std::move(state);
    return true;
}

YCbCrPicture OgvWriter::NewPicture() const {
    const OgvFormat& f = m_state->format;
    YCbCrPicture p;
    p.width = f.frameWidth;
    p.height = f.frameHeight;
    // Chroma is half as wide in both formats, but 4:2:2 keeps the full height. Submit computes the
    // same sizes, so the two must be changed together.
    const size_t chroma =
        size_t(f.frameWidth / 2) * (f.chroma422 ? f.frameHeight : f.frameHeight / 2);
    p.y.assign(size_t(f.frameWidth) * f.frameHeight, 16);
    p.cb.assign(chroma, 128);
    p.cr.assign(chroma, 128);
    return p;
}

void OgvWriter::AddPicture(const YCbCrPicture& picture, int repeats) {
    // The last picture is held back: the encoder marks the end of the stream on it.
    State& s = *m_state;
    // Submits the previous picture, now known not to be the last, and keeps a copy of the new one.
    // The caller may reuse its picture at once.
    if (s.havePending) s.Submit(s.pending, s.pendingRepeats, false);
    s.pending = picture;
    s.pendingRepeats = repeats;
    s.havePending = true;
}

void OgvWriter::AddSound(const float* const* planes, int frames) {
    if (m_state->format.soundChannels > 0) m_state->vorbis.Write(planes, frames);
}

std::vector<uint8_t> OgvWriter::Finish() {
    State& s = *m_state;
    if (s.havePending) s.Submit(s.pending, s.pendingRepeats, true);
    s.havePending = false;
    std::vector<EncodedPage> vorbisPages;
    if (s.format.soundChannels > 0) {
        s.vorbis.Finish();
        vorbisPages = s.vorbis.TakePages();
    }

    // Beginning pages first (Theora's unless the sound is to come first), then the other
    // header pages, then the data pages of both streams in order of time.
    std::vector<TimedPage> data;
    std::vector<uint8_t> out;
    auto append = [&out](const EncodedPage& p) {
        out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    };
    // Either pointer is null when its stream has no pages, as for a file without sound; the loop
    // below skips it.
    const EncodedPage* theoraFirst = s.theoraPages.empty() ? nullptr : &s.theoraPages[0];
    const EncodedPage* vorbisFirst = vorbisPages.empty() ? nullptr : &vorbisPages[0];
    for (const EncodedPage* p : s.format.soundFirst ? std::vector{vorbisFirst, theoraFirst}
                                                    : std::vector{theoraFirst, vorbisFirst}) {
        if (p != nullptr) append(*p);
    }
    for (const std::vector<EncodedPage>* pages : {&s.theoraPages, &vorbisPages}) {
        // Starts at 1 because each stream's first page has just been written.
        for (size_t i = 1; i < pages->size(); ++i)
            if ((*pages)[i].header) append((*pages)[i]);
    }
    double last = 0.0;
    for (const EncodedPage& p : s.theoraPages) {
        if (p.header) continue;
        // A page on which no packet ends has granule -1 and takes the time of the page before it,
        // so it stays behind that page. The conversion needs the encoder, which lives as long as
        // the state.
        if (p.granule >= 0) last = th_granule_time(s.encoder, p.granule);
        data.push_back({p, last, 0});
    }
    last = 0.0;
    for (const EncodedPage& p : vorbisPages) {
        if (p.header) continue;
        // Vorbis granules count sample frames: 72000 at a rate of 48000 is 1.5 s.
        if (p.granule >= 0) last = double(p.granule) / double(s.format.soundRate);
        data.push_back({p, last, 1});
    }
    // The sort must be stable: pages of one stream can share a time, and their original order has
    // to survive for the stream to be readable.
    std::stable_sort(data.begin(), data.end(), [](const TimedPage& a, const TimedPage& b) {
        return a.time < b.time || (a.time == b.time && a.stream < b.stream);
    });
    for (const TimedPage& p : data)
        append(p.page);
    return out;
}
