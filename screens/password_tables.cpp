// The level passwords of both games.

#include "screens/game_password_menu.h"

namespace {

// The reference to an array of five takes only a literal of four characters plus its terminating
// zero, so a code of another length does not compile. The tables that call this are constexpr, so
// the packing is done at compile time.
constexpr uint32_t P(const char (&code)[5]) {
    return PackPassword(code);
}

// First game: levels 5, 9, ..., 45; the code at index i gives 10 - i victims.
// clang-format off
constexpr uint32_t kFirstGameCodes[11][kPasswordCodesPerRow] = {
    {P("YWLM"), P("PZ8L"), P("79HW"), P("M2TQ"), P("7VZH"), P("Q9Q8"), P("GBA5"), P("GN36"), P("WF7F"), P("TWZ7")},
    {P("ALFE"), P("CBED"), P("4ND8"), P("V3B2"), P("JTTA"), P("9R4G"), P("FCLZ"), P("V2PZ"), P("MR6X"), P("VJ5B")},
    {P("KZE9"), P("5E68"), P("ZNXR"), P("XMCU"), P("NX6A"), P("ET28"), P("LNHN"), P("9H9L"), P("PQV8"), P("F5GB")},
    {P("PPP7"), P("VK7G"), P("795L"), P("RZMU"), P("Q6TK"), P("VCR9"), P("BZX2"), P("4BCC"), P("NKSS"), P("KW6V")},
    {P("JT62"), P("47PC"), P("TKHS"), P("LBBT"), P("LYYT"), P("YCSY"), P("UES2"), P("J2J9"), P("M2YU"), P("VNZT")},
    {P("BFDZ"), P("BD3F"), P("LXZD"), P("N4J5"), P("XRWV"), P("Q7SR"), P("7P6K"), P("JCV8"), P("849A"), P("8P8A")},
    {P("UBXB"), P("LF6N"), P("Z27M"), P("R39X"), P("N3JQ"), P("XQ8S"), P("GF4R"), P("HLC5"), P("BHXX"), P("BYHG")},
    {P("XG84"), P("89PK"), P("D8JA"), P("GNHN"), P("F25H"), P("HWAS"), P("JUAX"), P("5D6E"), P("CQKM"), P("4H2Y")},
    {P("NT56"), P("8CWZ"), P("DBTF"), P("RTAV"), P("UYQJ"), P("L6R3"), P("JAED"), P("9J3T"), P("QNN3"), P("K9Y5")},
    {P("QS3Q"), P("96ED"), P("SPMU"), P("N69T"), P("E5FH"), P("TY7Z"), P("THLU"), P("7XWL"), P("NABA"), P("Y7DA")},
    {P("DXE5"), P("E7SH"), P("MPWH"), P("U3WZ"), P("4AZT"), P("F93X"), P("VAAR"), P("9GF8"), P("V72R"), P("TZTA")},
};

// Second game: levels 2 to 18, one code each.
constexpr uint32_t kSecondGameCodes[17][kPasswordCodesPerRow] = {
    {P("R62H")}, {P("G5SL")}, {P("LQJK")}, {P("D9G3")}, {P("CB2W")}, {P("B8RH")}, {P("DS3L")},
    {P("UM7X")}, {P("6K42")}, {P("97AT")}, {P("TZD8")}, {P("57FA")}, {P("AL7S")}, {P("DV6R")},
    {P("9DGA")}, {P("D8YJ")}, {P("FVA4")},
};
// clang-format on

constexpr PasswordRow kFirstGamePasswords[] = {
    {kFirstGameCodes[0], 5, 0, nullptr},   {kFirstGameCodes[1], 9, 0, nullptr},
    {kFirstGameCodes[2], 13, 0, nullptr},  {kFirstGameCodes[3], 17, 0, nullptr},
    {kFirstGameCodes[4], 21, 0, nullptr},  {kFirstGameCodes[5], 25, 0, nullptr},
    {kFirstGameCodes[6], 29, 0, nullptr},  {kFirstGameCodes[7], 33, 0, nullptr},
    {kFirstGameCodes[8], 37, 0, nullptr},  {kFirstGameCodes[9], 41, 0, nullptr},
    {kFirstGameCodes[10], 45, 0, nullptr},
};

// The level is written by hand beside each row and must stay in step with the code index: row i
// holds level i + 2, so row 16 is level 18. Each row refers to its array in kSecondGameCodes,
// which lists one code; the remaining entries of that array are zero-initialised, so only entry 0
// holds a packed password. In the first game's table the level is 5 + 4 * i instead.
constexpr PasswordRow kSecondGamePasswords[] = {
    {kSecondGameCodes[0], 2, 0, nullptr},   {kSecondGameCodes[1], 3, 0, nullptr},
    {kSecondGameCodes[2], 4, 0, nullptr},   {kSecondGameCodes[3], 5, 0, nullptr},
    {kSecondGameCodes[4], 6, 0, nullptr},   {kSecondGameCodes[5], 7, 0, nullptr},
    {kSecondGameCodes[6], 8, 0, nullptr},   {kSecondGameCodes[7], 9, 0, nullptr},
    {kSecondGameCodes[8], 10, 0, nullptr},  {kSecondGameCodes[9], 11, 0, nullptr},
    {kSecondGameCodes[10], 12, 0, nullptr}, {kSecondGameCodes[11], 13, 0, nullptr},
    {kSecondGameCodes[12], 14, 0, nullptr}, {kSecondGameCodes[13], 15, 0, nullptr},
    {kSecondGameCodes[14], 16, 0, nullptr}, {kSecondGameCodes[15], 17, 0, nullptr},
    {kSecondGameCodes[16], 18, 0, nullptr},
};

} // namespace

// The returned span views one of the static tables above, so it stays valid for the whole run and
// the caller must not free it. Its length comes from the array type: 11 rows for game 0, 17 for
// game 1.
std::span<const PasswordRow> PasswordTable(GameIndex game) {
    if (game == 0) return kFirstGamePasswords;
    if (game == 1) return kSecondGamePasswords;
    // Any other index gives an empty span, so a loop over the rows does not run.
    return {};
}
