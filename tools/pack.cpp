/*
 * Collects files from folders and lays them out as one archive: a fixed header, an index with
 * offsets, sizes and names, then the file data. CollectFolder appends to a list, so several
 * folders can feed one archive. PackArchive sorts that list, which makes the result independent of
 * the order in which a folder is walked. Numbers are stored low byte first, and index and data
 * each carry their own hash.
 */
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/tools.h"

namespace fs = std::filesystem;

// FNV-1a: the byte goes in before the multiplication. Empty input returns the start value.
static uint32_t Fnv1a(const uint8_t* bytes, size_t count) {
    uint32_t hash = 0x811C9DC5u;
    for (size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 0x01000193u;
    }
    return hash;
}

static void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

static void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Pads by the size of the whole vector, so alignment is relative to its first byte.
static void PadTo4(std::vector<uint8_t>& out) {
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// One dotted part anywhere is enough: "a/.b/c.txt" is hidden. The path must be relative to the
// root, or a dot folder above the root would hide everything.
static bool IsHidden(const fs::path& relative) {
    for (const fs::path& part : relative) {
        const std::string text = part.string();
        if (!text.empty() && text[0] == '.') return true;
    }
    return false;
}

bool CollectFolder(const std::string& root, std::vector<PackEntry>& entries, std::string& error) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::follow_directory_symlink, ec);
    if (ec) {
        error = "cannot read folder " + root + ": " + ec.message();
        return false;
    }
    // A failed increment also turns the iterator into the end iterator, so the loop can end
    // without reaching the break. The check of `ec` after the loop tells an error from a normal
    // end.
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path relative = it->path().lexically_relative(root);
        if (IsHidden(relative) || !it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        if (!in) {
            error = "cannot open " + it->path().string();
            return false;
        }
        PackEntry entry;
        // Gives '/' as separator on every platform; PackArchive refuses names with a backslash.
        entry.name = relative.generic_string();
        entry.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            error = "cannot read " + it->path().string();
            return false;
        }
        entries.push_back(std::move(entry));
    }
    if (ec) {
        error = "cannot read folder " + root + ": " + ec.message();
        return false;
    }
    return true;
}

bool PackArchive(std::vector<PackEntry> entries, std::vector<uint8_t>& blob, std::string& error) {
    // Sorting also brings equal names together, so comparing neighbours below finds every
    // duplicate, such as the same relative path in two folders.
    std::sort(entries.begin(), entries.end(),
              [](const PackEntry& a, const PackEntry& b) { return a.name < b.name; });
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        // Names are stored with a closing zero byte, so a zero inside one would cut it short.
        if (name.empty() || name.find('\0') != std::string::npos ||
            name.find('\\') != std::string::npos) {
            error = "unsuitable entry name '" + name + "'";
            return false;
        }
        if (i > 0 && entries[i - 1].name == name) {
            error = "duplicate entry name '" + name + "'";
            return false;
        }
    }

    // Data area: every entry at a multiple of 4, zero bytes in the gaps.
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets;
    for (const PackEntry& entry : entries) {
        // Entries of 5 and 3 bytes get offsets 0 and 8, and the data area ends at 11 without
        // padding.
        PadTo4(data);
        offsets.push_back(static_cast<uint32_t>(data.size()));
        data.insert(data.end(), entry.bytes.begin(), entry.bytes.end());
        // The limit sits a little under 4 GiB, so the next entry's offset still fits in 32 bits
        // after padding.
        if (data.size() > 0xFFFFFFF0u) {
            error = "archive larger than 4 GiB";
            return false;
        }
    }

    static const char kMagic[] = "Qelvra\n";
    // Seven characters and the literal's closing zero make 8 bytes.
    blob.assign(kMagic, kMagic + 8);
    PutU32(blob, 0x00010000u);
    blob.push_back('/');
    blob.push_back(0);
    blob.push_back(0);
    blob.push_back(0);
    blob.insert(blob.end(), {'H', 'E', 'A', 'D'});
    PutU32(blob, 0); // index length, set below
    PutU32(blob, 0); // index hash, set below
    PutU32(blob, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        PutU32(blob, offsets[i]);
        PutU32(blob, static_cast<uint32_t>(entries[i].bytes.size()));
    }
    // Names follow in the order of the offset table; that order alone ties a name to its entry.
    for (const PackEntry& entry : entries) {
        blob.insert(blob.end(), entry.name.begin(), entry.name.end());
        blob.push_back(0);
    }
    PadTo4(blob);
    // The index starts at byte 28, after 8 + 4 + 4 + 4 bytes and the two fields at 20 and 24. Its
    // length and hash include the padding, so they can be filled in only now. Entries "a" and "bc"
    // give 4 + 16 + 5 = 25 bytes, padded to 28.
    const size_t indexLength = blob.size() - 28;
    SetU32(blob, 20, static_cast<uint32_t>(indexLength));
    SetU32(blob, 24, Fnv1a(blob.data() + 28, indexLength));

    // Entry offsets count from the first byte after this 12-byte section header. Since the index
    // ends on a multiple of 4, entries are aligned within the whole blob too.
    blob.insert(blob.end(), {'D', 'A', 'T', 'A'});
    PutU32(blob, static_cast<uint32_t>(data.size()));
    PutU32(blob, Fnv1a(data.data(), data.size()));
    blob.insert(blob.end(), data.begin(), data.end());
    // The data may pass its own limit while header and index push the total over.
    if (blob.size() > 0xFFFFFFFFu) {
        error = "archive larger than 4 GiB";
        return false;
    }
    return true;
}
