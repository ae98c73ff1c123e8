#pragma once

// Tiny Ogg Vorbis files made in memory, and a scratch working directory whose extra/ folder
// the data-file loader reads.

#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A sine of `frames` frames per channel at the given rate, encoded as Ogg Vorbis, with
// `comments` in its comment header.
inline std::vector<uint8_t> MakeOgg(int channels, long rate, int frames, float amplitude = 0.3f,
                                    float hertz = 440.0f,
                                    const std::vector<std::string>& comments = {}) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.1f) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    for (const std::string& c : comments)
        vorbis_comment_add(&vc, c.c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    auto append = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    while (ogg_stream_flush(&os, &page) != 0)
        append(page);
    int written = 0;
    bool eos = false;
    while (!eos) {
        const int chunk = written < frames ? std::min(1024, frames - written) : 0;
        if (chunk > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, chunk);
            for (int i = 0; i < chunk; ++i) {
                const float s = amplitude * std::sin(2.0f * 3.14159265f * hertz *
                                                     static_cast<float>(written + i) /
                                                     static_cast<float>(rate));
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = s;
            }
            written += chunk;
        }
        vorbis_analysis_wrote(&vd, chunk);
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    append(page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        if (chunk == 0) {
            while (ogg_stream_flush(&os, &page) != 0)
                append(page);
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Runs a test in a fresh working directory; files go under its extra/ folder.
class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/hd-audio-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_dir = made != nullptr ? made : "/tmp";
        m_old = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
    }
    ~ScratchFolder() {
        std::filesystem::current_path(m_old);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // name uses '/' separators below extra/.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::filesystem::path path = std::filesystem::path(m_dir) / "extra" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::string m_dir;
    std::filesystem::path m_old;
};
