#pragma once

// Ogg Vorbis encoding for the demo-data makers, the tests and the fuzz targets: a streaming
// encoder that hands out finished Ogg pages, and a whole-stream helper.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ogg/ogg.h>

struct EncodedPage {
    std::vector<uint8_t> bytes; // header and body
    int64_t granule = -1;       // the page's granule position; -1 when no packet ends on it
    bool header = false;        // one of the stream's header pages
};

// One page of an Ogg stream, copied out of libogg's buffers.
EncodedPage CopyPage(const ogg_page& page, bool header);

class VorbisEncoder final {
public:
    VorbisEncoder();
    ~VorbisEncoder();
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;

    // Sets the encoder up at a quality of -0.1 to 1 and queues the header pages; the first of
    // them holds the identification header alone. `patchSetup`, when given, edits the setup
    // header before it is queued. False when the library refuses the format.
    [[nodiscard]] bool Open(int channels, long rate, float quality, int serial,
                            const std::vector<std::string>& comments = {},
                            const std::function<void(std::vector<uint8_t>&)>& patchSetup = {});
    // Adds `frames` sample frames, one array per channel.
    void Write(const float* const* planes, int frames);
    // Ends the stream; its last page carries the end-of-stream flag.
    void Finish();
    // The pages finished since the last call, in stream order.
    std::vector<EncodedPage> TakePages();

private:
    void Drain(bool flush);

    struct State;
    std::unique_ptr<State> m_state;
    std::vector<EncodedPage> m_pages;
};

// A whole Ogg Vorbis stream of the given planar sound (every plane as long as the first);
// empty when the encoder refuses the format.
std::vector<uint8_t> EncodeVorbis(const std::vector<std::vector<float>>& planes, long rate,
                                  float quality, int serial,
                                  const std::vector<std::string>& comments = {});
