// Where graphics reads its files and the current game from: the application's data files and
// settings record.

#include <cstring>

#include "gfx/data.h"
#include "gfx/font.h"
#include "gfx/gfx_testing.h"
#include "store/store.h"

namespace {

bool ReadFromDataFile(const std::string& name, std::vector<uint8_t>& bytes) {
    bytes.clear();
    DataFile file("%s", name.c_str(), 0);
    if (file.data == nullptr || file.size == 0) return false;
    bytes.assign(file.data, file.data + file.size);
    return true;
}

DataReader s_reader = ReadFromDataFile;

} // namespace

void SetDataReader(DataReader reader) {
    s_reader = reader != nullptr ? reader : ReadFromDataFile;
}

bool ReadDataFile(const std::string& name, std::vector<uint8_t>& bytes) {
    return s_reader(name, bytes);
}

Font* GetDefaultFont() {
    return FindFont(CurrentGame() == 1 ? "tovik" : "quovels");
}
