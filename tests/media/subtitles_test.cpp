#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/media.h"

using namespace std::string_literals;

namespace {

const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

std::vector<SubtitleEntry> Parse(const std::string& file) {
    return ParseSubtitleTrack(0, Bytes(file), file.size()).entries;
}

// Two cues with the given line end.
std::string TwoCues(const std::string& eol) {
    return "1" + eol + "00:00:01,500 --> 00:00:04,000" + eol + "Hello" + eol + "there" + eol + eol +
           "2" + eol + "01:02:03,004 --> 10:00:00,000" + eol + "Ünïcödé" + eol;
}

} // namespace

TEST(Subtitles, ReadSrtLineEndsOneLineAtEachBreakForm) {
    const struct {
        std::string input;
        std::string text;
        size_t consumed;
    } cases[] = {
        {"ab\r\ncd", "ab", 4},     {"ab\n\rcd", "ab", 4}, {"ab\rcd", "ab", 3},
        {"ab\ncd", "ab", 3},       {"ab\n\ncd", "ab", 3}, {"ab\r\rcd", "ab", 3},
        {"ab\r\n\r\ncd", "ab", 4}, {"ab", "ab", 2},       {"", "", 0},
        {"\0ab"s, "", 0},          {"ab\0cd"s, "ab", 2},  {"\n", "", 1},
    };
    for (const auto& c : cases) {
        std::string text = "stale";
        EXPECT_EQ(c.consumed, ReadSrtLine(Bytes(c.input), Bytes(c.input) + c.input.size(), text))
            << testing::PrintToString(c.input);
        EXPECT_EQ(c.text, text) << testing::PrintToString(c.input);
    }
}

TEST(Subtitles, FilesInEveryFormGiveTheirCues) {
    const std::vector<SubtitleEntry> two = {
        {1.5f, 4.0f, "Hello\nthere"},
        {float(3723) + 0.004f, 36000.0f, "Ünïcödé"},
    };
    const std::string cue = "00:00:01,000 --> 00:00:02,000\n";
    const std::vector<SubtitleEntry> second = {{1.0f, 2.0f, "second"}};
    const struct {
        const char* what;
        std::string file;
        std::vector<SubtitleEntry> expected;
    } cases[] = {
        {"LF", TwoCues("\n"), two},
        {"CR LF", TwoCues("\r\n"), two},
        {"LF CR", TwoCues("\n\r"), two},
        {"CR", TwoCues("\r"), two},
        {"byte-order mark", "\xEF\xBB\xBF" + TwoCues("\r\n"), two},
        {"no final line break",
         "1\n00:00:01,500 --> 00:00:04,000\nHello\nthere\n\n2\n"
         "01:02:03,004 --> 10:00:00,000\nÜnïcödé",
         two},
        {"NUL ends the text", "1\n" + cue + "fir\0st\n\n2\n"s + cue + "second\n", {{1, 2, "fir"}}},
        {"numbered from 0",
         "0\n" + cue + "zero\n\n1\n" + cue + "one\n\n2\n" + cue + "two\n",
         {{1, 2, "one"}, {1, 2, "two"}}},
        {"a gap in the numbering",
         "1\n" + cue + "a\n\n2\n" + cue + "b\n\n4\n" + cue + "d\n\n5\n" + cue + "e\n",
         {{1, 2, "a"}, {1, 2, "b"}}},
        {"malformed time line", "1\n00:00:01 --> 00:00:02\nlost\n\n2\n" + cue + "second\n", second},
        {"three-digit hours", "1\n001:00:00,000 --> 00:00:02,000\nlost\n\n2\n" + cue + "second\n",
         second},
        {"no blanks around the arrow",
         "1\n00:00:01,000-->00:00:02,000\nfirst\n",
         {{1, 2, "first"}}},
        {"cue without text", "1\n" + cue + "\n2\n" + cue + "second\n", second},
        {"extra empty lines",
         "\n\n1\n" + cue + "first\n\n\n\n2\n" + cue + "second\n",
         {{1, 2, "first"}, {1, 2, "second"}}},
        {"number with blanks and a sign", " \t+1\n" + cue + "first\n", {{1, 2, "first"}}},
        // A number past the int range is a mismatch, never a wrapped value (2^32 + 1).
        {"overflowing cue number",
         "4294967297\n" + cue + "wrapped\n\n99999999999999999999\n" + cue + "huge\n\n1\n" + cue +
             "first\n",
         {{1, 2, "first"}}},
        {"stray text", "hello\nworld\n1\n" + cue + "first\n", {{1, 2, "first"}}},
        {"empty", "", {}},
        {"byte-order mark alone", "\xEF\xBB\xBF", {}},
    };
    for (const auto& c : cases) {
        const std::vector<SubtitleEntry> got = Parse(c.file);
        ASSERT_EQ(c.expected.size(), got.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(c.expected[i].start, got[i].start) << c.what << " " << i;
            EXPECT_EQ(c.expected[i].end, got[i].end) << c.what << " " << i;
            EXPECT_EQ(c.expected[i].text, got[i].text) << c.what << " " << i;
        }
    }
}

TEST(Subtitles, CueIsFoundByItsEndTime) {
    std::vector<SubtitleTrack> tracks(3);
    tracks[0] = {0, {{1.0f, 2.0f, "a"}, {2.0f, 3.0f, "b"}, {4.0f, 5.0f, "c"}}};
    tracks[1] = {3, {{1.0f, 2.0f, "de"}}};
    tracks[2] = {0, {{10.0f, 11.0f, "later"}}};
    const struct {
        uint32_t language;
        float t;
        const char* text;
    } cases[] = {
        {0, 0.5f, ""},   {0, 1.0f, "a"},      {0, 1.99f, "a"},
        {0, 2.0f, ""}, // the cue ending at t stops the search, though the next starts there
        {0, 2.5f, "b"},  {0, 3.5f, ""},       {0, 4.0f, "c"},
        {0, 5.0f, ""},   {0, 10.5f, "later"}, // past the first track: the next of the language
        {3, 1.5f, "de"}, {1, 1.5f, ""},       {7, 1.5f, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, FindSubtitle(tracks, c.language, c.t)) << c.language << " " << c.t;
}

// A cue's text is cut to kMaxCueBytes, never inside a character, however its lines come.
TEST(Subtitles, LongCuesAreCutAtACharacter) {
    const std::string euros = [] {
        std::string s;
        for (int i = 0; i < 1000; ++i)
            s += "\xE2\x82\xAC"; // three bytes each
        return s;
    }();
    const struct {
        const char* what;
        std::string text; // the cue's lines
        std::string kept;
    } cases[] = {
        {"one line of 10 MB", std::string(10 << 20, 'a'), std::string(kMaxCueBytes, 'a')},
        {"three-byte characters", euros, euros.substr(0, kMaxCueBytes / 3 * 3)},
        {"many lines",
         [] {
             std::string s;
             for (int i = 0; i < 1000; ++i)
                 s += "abcde\n";
             return s;
         }(),
         [] {
             std::string s = "abcde";
             while (s.size() + 6 <= kMaxCueBytes)
                 s += "\nabcde";
             return s + "\nab"; // the last line cut to what is left
         }()},
        // no room for the next line's first character: no line break at the end either
        {"a cut that keeps nothing of a line", std::string(kMaxCueBytes - 2, 'a') + "\n" + euros,
         std::string(kMaxCueBytes - 2, 'a')},
    };
    for (const auto& c : cases) {
        const std::string file = "1\n00:00:01,000 --> 00:00:02,000\n" + c.text + "\n\n2\n" +
                                 "00:00:03,000 --> 00:00:04,000\nnext\n";
        const SubtitleTrack track =
            ParseSubtitleTrack(0, reinterpret_cast<const uint8_t*>(file.data()), file.size());
        ASSERT_EQ(track.entries.size(), 2u) << c.what;
        EXPECT_EQ(track.entries[0].text, c.kept) << c.what;
        EXPECT_EQ(track.entries[1].text, "next") << c.what;
    }
}
