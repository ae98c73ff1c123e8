// Writes the internal-header checksum and its complement into an assembled test image.
// The image is linked with checksum $0000 and complement $FFFF, so the byte sum does not change
// when the two are written.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[2], "lorom") != 0 && std::strcmp(argv[2], "hirom") != 0)) {
        std::fprintf(stderr, "usage: fix_checksum IMAGE lorom|hirom\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "r+b");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<uint8_t> image;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        image.insert(image.end(), buffer, buffer + n);
    const size_t header = std::strcmp(argv[2], "hirom") == 0 ? 0xFFB0 : 0x7FB0;
    if (image.size() < header + 0x50 || (image.size() & (image.size() - 1)) != 0) {
        std::fprintf(stderr, "%s: image size must be a power of two holding the header\n", argv[1]);
        std::fclose(f);
        return 1;
    }
    uint32_t sum = 0;
    for (uint8_t b : image)
        sum += b;
    const uint16_t checksum = static_cast<uint16_t>(sum);
    const uint16_t complement = static_cast<uint16_t>(~checksum);
    const uint8_t fields[4] = {static_cast<uint8_t>(complement),
                               static_cast<uint8_t>(complement >> 8),
                               static_cast<uint8_t>(checksum), static_cast<uint8_t>(checksum >> 8)};
    std::fseek(f, static_cast<long>(header + 0x2C), SEEK_SET);
    const bool ok = std::fwrite(fields, 1, 4, f) == 4;
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
