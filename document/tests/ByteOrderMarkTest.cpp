// Telling UTF-16 and UTF-32 by the byte-order mark at a text's start.
#include "document/codepages/ByteOrderMark.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace plenmor {
namespace {

    using namespace std::string_literals;
    using Form = ByteOrderMark::Form;

    struct MarkCase {
        // Becomes the test's name as it stands, so it must be unique and hold only letters and
        // digits.
        const char* name;
        // A literal with NUL bytes needs the s suffix: without it the string ends at the first
        // NUL, and the Utf32Be row would test an empty text.
        std::string start;
        // The form with the mark's length in bytes, or nullopt where the text does not start with
        // a whole mark.
        std::optional<ByteOrderMark> mark;
    };

    // GoogleTest finds this by argument-dependent lookup and shows the row's name in place of its
    // raw bytes.
    void PrintTo(const MarkCase& markCase, std::ostream* stream) { *stream << markCase.name; }

    const MarkCase kMarkCases[] = {
        { "Utf16Le", "\xFF\xFE\x2C\x7B", ByteOrderMark { Form::Utf16Le, 2 } },
        { "Utf16Be", "\xFE\xFF\x7B\x2C", ByteOrderMark { Form::Utf16Be, 2 } },
        // UTF-32LE's mark starts with UTF-16LE's: the longer one is told.
        { "Utf32Le", "\xFF\xFE\0\0\x2C\x7B\0\0"s, ByteOrderMark { Form::Utf32Le, 4 } },
        { "Utf32Be", "\0\0\xFE\xFF"s, ByteOrderMark { Form::Utf32Be, 4 } },
        { "Utf8", "\xEF\xBB\xBFz", ByteOrderMark { Form::Utf8, 3 } },
        { "Utf16LeMarkAlone", "\xFF\xFE", ByteOrderMark { Form::Utf16Le, 2 } },
        { "CutUtf8Mark", "\xEF\xBB", std::nullopt },
        { "OneByte", "\xFF", std::nullopt },
        { "Empty", "", std::nullopt },
        { "MarkNotAtTheStart", "a\xFF\xFE", std::nullopt },
        { "GbkText", "\xD6\xD0\xCE\xC4", std::nullopt },
        { "NulsWithoutMark", "\0\0\0\x2C"s, std::nullopt },
    };

    class Mark : public ::testing::TestWithParam<MarkCase> { };

    TEST_P(Mark, IsToldFromTheTextsStart)
    {
        const MarkCase& markCase = GetParam();
        // An empty optional equals only another empty one, so a cut mark must give no mark at all.
        EXPECT_EQ(ByteOrderMarkOf(markCase.start), markCase.mark);
    }

    INSTANTIATE_TEST_SUITE_P(ByteOrderMark, Mark, ::testing::ValuesIn(kMarkCases),
        [](const ::testing::TestParamInfo<MarkCase>& info) { return info.param.name; });

    TEST(ByteOrderMark, NamesAreTheConvertersNames)
    {
        // The outer parentheses keep the comma within the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((ByteOrderMark { Form::Utf16Le, 2 }).Name(), "UTF-16LE");
        EXPECT_EQ((ByteOrderMark { Form::Utf32Be, 4 }).Name(), "UTF-32BE");
        EXPECT_EQ((ByteOrderMark { Form::Utf8, 3 }).Name(), "UTF-8");
    }

} // namespace
} // namespace plenmor
