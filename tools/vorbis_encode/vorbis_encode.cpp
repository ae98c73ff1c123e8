#include "tools/vorbis_encode/vorbis_encode.h"

#include <algorithm>

#include <vorbis/vorbisenc.h>

// The library structs point at one another (`dsp` at `info`, `block` at `dsp`), so this object
// must not move once initialised. Holding it by unique_ptr keeps its address fixed.
struct VorbisEncoder::State {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    int channels = 0;
    bool finished = false;
};

EncodedPage CopyPage(const ogg_page& page, bool header) {
    EncodedPage out;
    out.bytes.assign(page.header, page.header + page.header_len);
    out.bytes.insert(out.bytes.end(), page.body, page.body + page.body_len);
    out.granule = ogg_page_granulepos(&page);
    out.header = header;
    return out;
}

VorbisEncoder::VorbisEncoder() = default;

VorbisEncoder::~VorbisEncoder() {
    // Null when Open was never called or failed. Otherwise the parts are cleared in reverse order
    // of setup, because the later ones refer to the earlier ones.
    if (!m_state) return;
    ogg_stream_clear(&m_state->stream);
    vorbis_block_clear(&m_state->block);
    vorbis_dsp_clear(&m_state->dsp);
    vorbis_comment_clear(&m_state->comment);
    vorbis_info_clear(&m_state->info);
}

bool VorbisEncoder::Open(int channels, long rate, float quality, int serial,
                         const std::vector<std::string>& comments,
                         const std::function<void(std::vector<uint8_t>&)>& patchSetup) {
    if (m_state || channels < 1) return false;
    auto state = std::make_unique<State>();
    vorbis_info_init(&state->info);
    if (vorbis_encode_init_vbr(&state->info, channels, rate, quality) != 0) {
        vorbis_info_clear(&state->info);
        return false;
    }
    vorbis_comment_init(&state->comment);
    for (const std::string& c : comments)
        vorbis_comment_add(&state->comment, c.c_str());
    vorbis_analysis_init(&state->dsp, &state->info);
    vorbis_block_init(&state->dsp, &state->block);
    ogg_stream_init(&state->stream, serial); // a fixed serial keeps the output the same
    state->channels = channels;
    m_state = std::move(state);

    ogg_packet id, comment, code;
    vorbis_analysis_headerout(&m_state->dsp, &m_state->comment, &id, &comment, &code);
    std::vector<uint8_t> setup(code.packet, code.packet + code.bytes);
    if (patchSetup) {
        patchSetup(setup);
        code.packet = setup.data();
        code.bytes = long(setup.size());
    }
    ogg_stream_packetin(&m_state->stream, &id);
    ogg_stream_packetin(&m_state->stream, &comment);
    ogg_stream_packetin(&m_state->stream, &code);
    // The first flush holds the identification packet alone; the rest start on a new page.
    ogg_page page;
    while (ogg_stream_flush(&m_state->stream, &page) != 0)
        m_pages.push_back(CopyPage(page, true));
    return true;
}

void VorbisEncoder::Write(const float* const* planes, int frames) {
    // Sound given before Open or after Finish is dropped silently.
    if (!m_state || m_state->finished) return;
    int done = 0;
    while (done < frames) {
        // Small pieces keep the library's buffer small, as each is drained before the next: 2500
        // frames go in as 1024, 1024 and 452.
        const int n = std::min(1024, frames - done);
        // Asked for anew each time, since the library may move its buffer and only `n` frames of
        // room are promised.
        float** buffer = vorbis_analysis_buffer(&m_state->dsp, n);
        for (int c = 0; c < m_state->channels; ++c)
            std::copy(planes[c] + done, planes[c] + done + n, buffer[c]);
        vorbis_analysis_wrote(&m_state->dsp, n);
        done += n;
        Drain(false);
    }
}

void VorbisEncoder::Finish() {
    if (!m_state || m_state->finished) return;
    // Zero frames is the library's signal for the end of the sound. Write cannot send it by
    // accident, as its loop does not run for zero frames.
    vorbis_analysis_wrote(&m_state->dsp, 0);
    m_state->finished = true;
    Drain(true);
}

// Takes every block that is ready through analysis and bitrate management into packets. Without
// `flush`, a partly filled page stays in the stream for the next call.
void VorbisEncoder::Drain(bool flush) {
    State& s = *m_state;
    ogg_page page;
    while (vorbis_analysis_blockout(&s.dsp, &s.block) == 1) {
        vorbis_analysis(&s.block, nullptr);
        vorbis_bitrate_addblock(&s.block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&s.dsp, &packet) == 1) {
            ogg_stream_packetin(&s.stream, &packet);
            // Yields a page only when enough data has gathered, which keeps the page overhead low.
            while (ogg_stream_pageout(&s.stream, &page) != 0)
                m_pages.push_back(CopyPage(page, false));
        }
    }
    if (flush) {
        while (ogg_stream_flush(&s.stream, &page) != 0)
            m_pages.push_back(CopyPage(page, false));
    }
}

std::vector<EncodedPage> VorbisEncoder::TakePages() {
    std::vector<EncodedPage> pages;
    // The swap leaves m_pages empty, so each page is handed out once.
    pages.swap(m_pages);
    return pages;
}

std::vector<uint8_t> EncodeVorbis(const std::vector<std::vector<float>>& planes, long rate,
                                  float quality, int serial,
                                  const std::vector<std::string>& comments) {
    std::vector<uint8_t> out;
    VorbisEncoder encoder;
    if (planes.empty() || !encoder.Open(int(planes.size()), rate, quality, serial, comments)) {
        return out;
    }
    std::vector<const float*> pointers;
    for (const std::vector<float>& plane : planes)
        pointers.push_back(plane.data());
    // The first plane sets the length; a shorter one after it would be read past its end.
    encoder.Write(pointers.data(), int(planes[0].size()));
    encoder.Finish();
    for (const EncodedPage& page : encoder.TakePages())
        out.insert(out.end(), page.bytes.begin(), page.bytes.end());
    return out;
}
