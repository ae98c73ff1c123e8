#pragma once
// A small LoROM cartridge built in memory, served to the game layer through the archive index.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/cpu/cpu.h"
#include "game/game.h"
#include "store/store.h"

// 128 KiB LoROM image: code at a 24-bit address in banks $80-$83 lands at the image offset that
// the LoROM map reads there.
struct TestCartridge {
    std::vector<uint8_t> image = std::vector<uint8_t>(0x20000, 0);

    static size_t offset(uint32_t address) {
        return ((address >> 16) & 0x3F) * 0x8000u + (address & 0x7FFF);
    }
    void put(uint32_t address, std::initializer_list<uint8_t> bytes) {
        size_t at = offset(address);
        for (uint8_t b : bytes)
            image[at++] = b;
    }
    uint8_t at(uint32_t address) const { return image[offset(address)]; }

    // Header, reset vector $8000 and a valid checksum.
    std::vector<uint8_t> finish() const {
        std::vector<uint8_t> out = image;
        const size_t h = 0x7FB0;
        std::memcpy(&out[h], "01TEST", 6);
        std::memset(&out[h + 0x10], ' ', 21);
        std::memcpy(&out[h + 0x10], "GAME TEST", 9);
        out[h + 0x25] = 0x20;
        out[h + 0x27] = 0x07;
        out[h + 0x29] = 0x01;
        out[h + 0x2A] = 0x33;
        out[h + 0x4C] = 0x00;
        out[h + 0x4D] = 0x80;
        out[h + 0x2C] = out[h + 0x2D] = 0xFF;
        out[h + 0x2E] = out[h + 0x2F] = 0x00;
        uint16_t sum = 0;
        for (uint8_t b : out)
            sum = static_cast<uint16_t>(sum + b);
        out[h + 0x2C] = static_cast<uint8_t>(~sum);
        out[h + 0x2D] = static_cast<uint8_t>(~sum >> 8);
        out[h + 0x2E] = static_cast<uint8_t>(sum);
        out[h + 0x2F] = static_cast<uint8_t>(sum >> 8);
        return out;
    }
};

// Files the game layer opens by name ("roms\\quovels.rom" ...), held for the test's duration.
struct TestArchive {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;

    void add(const std::string& name, std::vector<uint8_t> bytes) {
        files.emplace_back(name, std::move(bytes));
        publish();
    }
    void publish() {
        g_archiveIndex.clear();
        for (const auto& f : files)
            g_archiveIndex.push_back(
                {f.first, f.second.data(), static_cast<uint32_t>(f.second.size())});
        std::sort(g_archiveIndex.begin(), g_archiveIndex.end(),
                  [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
    }
    ~TestArchive() { g_archiveIndex.clear(); }
};

inline void start_console_memory() {
    static const bool once = [] {
        init_console_memory();
        return true;
    }();
    (void)once;
}

// The last screen change the game layer asked for since record_screen_requests; ~0 for none.
inline uint32_t& last_screen_request() {
    static uint32_t request = ~0u;
    return request;
}
inline void record_screen_requests() {
    last_screen_request() = ~0u;
    set_game_screen_handler([](GameScreenRequest r) { last_screen_request() = r; });
}
constexpr uint32_t NO_REQUEST = ~0u;
