// What a text's bytes say about UTF-8 (plain ASCII, valid UTF-8 or neither), in memory and in a
// file read a piece at a time.
#include "document/codepages/TextKind.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace plenmor {
namespace {

    using namespace std::string_literals;
    using testing::CaseName;

    const char* KindName(std::optional<TextKind> kind)
    {
        if (!kind)
            return "unreadable";
        switch (*kind) {
        case TextKind::Ascii:
            return "ASCII";
        case TextKind::Utf8:
            return "UTF-8";
        case TextKind::NotUtf8:
            return "not UTF-8";
        }
        return "?";
    }

    const std::string kUtf8Chinese = "\xE4\xB8\xAD\xE6\x96\x87"; // 中文
    const std::string kGbkChinese = "\xD6\xD0\xCE\xC4"; // 中文
    const std::string kLongAscii(70000, 'a');
    // Files are read in pieces of 64 KiB: a sequence may span two.
    constexpr std::size_t kPieceSize = 64 * 1024;
    const std::string kPieceLess1(kPieceSize - 1, 'a');

    struct KindCase {
        std::string name;
        std::string bytes;
        std::string kind;
    };

    void PrintTo(const KindCase& row, std::ostream* stream) { *stream << row.name; }

    const KindCase kKindCases[] = {
        { "empty", "", "ASCII" },
        { "ASCII with breaks", "a\r\nb\n\tc", "ASCII" },
        { "UTF-8", kUtf8Chinese, "UTF-8" },
        { "UTF-8 after 7 ASCII bytes", "abcdefg" + kUtf8Chinese, "UTF-8" },
        { "UTF-8 byte-order mark", "\xEF\xBB\xBF\x41", "UTF-8" },
        { "four-byte UTF-8", "\xF0\x9F\x98\x80", "UTF-8" },
        { "GBK", kGbkChinese, "not UTF-8" },
        { "GBK after 9 ASCII bytes", "abcdefghi" + kGbkChinese, "not UTF-8" },
        { "UTF-8 then GBK", kUtf8Chinese + kGbkChinese, "not UTF-8" },
        { "sequence cut at the end", kUtf8Chinese.substr(0, 5), "not UTF-8" },
        { "overlong NUL", "\xC0\x80", "not UTF-8" },
        { "surrogate", "\xED\xA0\x80", "not UTF-8" },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", "not UTF-8" },
        { "lone continuation", "\x41\x80", "not UTF-8" },
        // Loading drops everything from the first NUL on.
        { "NUL, then GBK", kUtf8Chinese + '\0' + kGbkChinese, "UTF-8" },
        { "ASCII, NUL, then GBK", "ab"s + '\0' + kGbkChinese, "ASCII" },
        { "sequence cut by a NUL", kUtf8Chinese.substr(0, 4) + '\0' + kUtf8Chinese.substr(4),
            "not UTF-8" },
        // Past the first piece of a file: where the first non-ASCII byte lies far in, and where a
        // sequence spans two pieces.
        { "UTF-8 after 70000 ASCII bytes", kLongAscii + kUtf8Chinese, "UTF-8" },
        { "GBK after 70000 ASCII bytes", kLongAscii + kGbkChinese, "not UTF-8" },
        { "sequence across pieces", kPieceLess1 + kUtf8Chinese, "UTF-8" },
        { "GBK after 70000 UTF-8 bytes", testing::Repeated(kUtf8Chinese, 12000) + kGbkChinese,
            "not UTF-8" },
        { "NUL after 70000 ASCII bytes, then GBK", kLongAscii + '\0' + kGbkChinese, "ASCII" },
        // A NUL in the first piece ends the text there: the pieces after it are not checked.
        { "NUL in the first piece, GBK in the second", "a"s + '\0' + kLongAscii + kGbkChinese,
            "ASCII" },
        { "NUL in the first piece, UTF-8 in the second", "a"s + '\0' + kLongAscii + kUtf8Chinese,
            "ASCII" },
        { "UTF-8, NUL in the first piece, GBK in the second",
            kUtf8Chinese + '\0' + kLongAscii + kGbkChinese, "UTF-8" },
    };

    class Kind : public ::testing::TestWithParam<KindCase> { };

    TEST_P(Kind, OfTheText) { EXPECT_EQ(KindName(KindOfText(GetParam().bytes)), GetParam().kind); }

    // The kind of a text given in pieces, as a file is read, told without holding them.
    std::optional<TextKind> KindInPieces(std::string_view bytes, std::size_t pieceSize)
    {
        Utf8Check check;
        for (std::size_t start = 0; start < bytes.size(); start += pieceSize) {
            if (!check.Take(bytes.substr(start, pieceSize)))
                break;
        }
        return check.Kind();
    }

    TEST_P(Kind, OfTheTextGivenInPieces)
    {
        for (const std::size_t pieceSize : { std::size_t { 1 }, std::size_t { 3 }, kPieceSize })
            EXPECT_EQ(KindName(KindInPieces(GetParam().bytes, pieceSize)), GetParam().kind)
                << "pieces of " << pieceSize;
    }

    INSTANTIATE_TEST_SUITE_P(TextKind, Kind, ::testing::ValuesIn(kKindCases),
        [](const ::testing::TestParamInfo<KindCase>& info) { return CaseName(info.param.name); });

} // namespace
} // namespace plenmor
