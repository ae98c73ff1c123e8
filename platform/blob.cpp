#include "platform/platform.h"

// Defined by the blob object linked into the program; absent (null) in programs without it.
extern "C" {
extern const uint8_t hd_blob_1024_begin[] __attribute__((weak));
extern const uint8_t hd_blob_1024_end[] __attribute__((weak));
extern const uint8_t hd_blob_1025_begin[] __attribute__((weak));
extern const uint8_t hd_blob_1025_end[] __attribute__((weak));
extern const uint8_t hd_icon_begin[] __attribute__((weak));
extern const uint8_t hd_icon_end[] __attribute__((weak));
}

static PlatformBlob MakeBlob(const uint8_t* begin, const uint8_t* end) {
    PlatformBlob blob;
    if (begin == nullptr || end == nullptr || end < begin) return blob;
    blob.data = begin;
    // The end symbol is one past the last byte: 0x1000 to 0x1010 is 16 bytes.
    blob.size = static_cast<size_t>(end - begin);
    return blob;
}

PlatformBlob GetBlob(int id) {
    switch (id) {
    case 1024: return MakeBlob(hd_blob_1024_begin, hd_blob_1024_end);
    case 1025: return MakeBlob(hd_blob_1025_begin, hd_blob_1025_end);
    case kIconBlob: return MakeBlob(hd_icon_begin, hd_icon_end);
    default: return {};
    }
}
