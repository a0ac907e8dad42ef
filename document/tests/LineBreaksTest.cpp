// Line-break normalisation: each kind of break, lead bytes before breaks, NUL and the ends of
// the text, at every place relative to the 64-byte blocks the scan works in.
#include "document/lines/LineBreaks.h"
#include "ReferenceModel.h"
#include "TestSupport.h"
#include "document/lines/LineBreaksInternal.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace plenmor {
namespace {

    using namespace std::string_literals;

    struct NormalizeCase {
        const char* what;
        const char* codePage;
        std::string bytes;
        std::string normalized;
    };

    void PrintTo(const NormalizeCase& item, std::ostream* out) { *out << item.what; }

    class Normalize : public ::testing::TestWithParam<NormalizeCase> { };

    // Text put before a case that changes nothing about it: plain letters, and whole double-byte
    // characters whose bytes are both in the lead ranges, which put a long run of lead-range
    // bytes before the case. Their lengths move the case across the 64-byte blocks.
    std::string Padding(const CodePage& codePage, std::size_t length, bool leadPairs)
    {
        std::string padding(length, 'a');
        if (leadPairs && codePage.HasLeadBytes()) {
            const char lead = static_cast<char>(codePage.LeadRange(0).first + 7);
            padding.assign(length & ~std::size_t { 1 }, lead);
            padding.append(length & 1, 'a');
        }
        return padding;
    }

    TEST_P(Normalize, WritesEveryBreakAsCrLf)
    {
        const CodePage codePage = CodePage::FromName(GetParam().codePage);
        EXPECT_EQ(reference::NormalizeLineBreaks(GetParam().bytes, codePage), GetParam().normalized)
            << "the reference itself";
        for (const bool leadPairs : { false, true }) {
            for (const std::size_t length :
                { 0, 1, 2, 15, 16, 31, 32, 33, 61, 62, 63, 64, 65, 127, 128, 200 }) {
                const std::string padding = Padding(codePage, length, leadPairs);
                const std::string bytes = padding + GetParam().bytes;
                const std::string expected = padding + GetParam().normalized;
                SCOPED_TRACE("after " + std::to_string(length)
                    + (leadPairs ? " lead-range bytes" : " letters"));
                EXPECT_EQ(NormalizeLineBreaks(bytes, codePage), expected);
                EXPECT_EQ(NormalizedLength(bytes, codePage), expected.size());
                for (const auto scanner : detail::AvailableLineBreakScanners()) {
                    SCOPED_TRACE("scanner " + std::to_string(static_cast<int>(scanner)));
                    EXPECT_EQ(detail::NormalizeLineBreaksWith(scanner, bytes, codePage), expected);
                }
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P(Cases, Normalize,
        ::testing::Values(NormalizeCase { "empty", "GBK", "", "" },
            NormalizeCase { "CR LF stays", "GBK", "a\r\nb", "a\r\nb" },
            NormalizeCase { "lone CR", "GBK", "a\rb", "a\r\nb" },
            NormalizeCase { "lone CR at the end", "GBK", "a\r", "a\r\n" },
            NormalizeCase { "lone LF", "GBK", "a\nb", "a\r\nb" },
            NormalizeCase { "LF first", "GBK", "\na", "\r\na" },
            NormalizeCase { "two LF", "GBK", "\n\n", "\r\n\r\n" },
            NormalizeCase { "LF CR is two breaks", "GBK", "\n\r", "\r\n\r\n" },
            NormalizeCase { "CR CR LF is two breaks", "GBK", "\r\r\n", "\r\n\r\n" },
            NormalizeCase { "CR LF LF", "GBK", "\r\n\n", "\r\n\r\n" },
            NormalizeCase { "CR LF CR LF", "GBK", "\r\n\r\n", "\r\n\r\n" },
            NormalizeCase { "NUL is kept", "GBK", "a\0b\n"s, "a\0b\r\n"s },
            NormalizeCase { "lead byte takes an LF", "GBK", "\xB0\nx", "\xB0\nx" },
            NormalizeCase { "lead byte takes a CR", "GBK", "\xB0\rx", "\xB0\rx" },
            NormalizeCase { "lead byte takes the CR of CR LF", "GBK", "\xB0\r\n", "\xB0\r\r\n" },
            NormalizeCase { "after a taken CR a lone CR", "GBK", "\xB0\r\r", "\xB0\r\r\n" },
            NormalizeCase { "lead byte at the end", "GBK", "a\xB0", "a\xB0" },
            NormalizeCase { "lead byte before LF at the end", "GBK", "a\xB0\n", "a\xB0\n" },
            NormalizeCase { "lead byte before NUL is alone", "GBK", "\xB0\0\n"s, "\xB0\0\r\n"s },
            NormalizeCase {
                "two lead-range bytes are one character", "GBK", "\xB0\xA1\n", "\xB0\xA1\r\n" },
            NormalizeCase {
                "three lead-range bytes take the LF", "GBK", "\xB0\xB0\xB0\n", "\xB0\xB0\xB0\n" },
            NormalizeCase { "trail byte below the lead range", "GBK",
                "\xB0"
                "A\n",
                "\xB0"
                "A\r\n" },
            NormalizeCase { "0x80 leads nothing", "GBK", "\x80\n", "\x80\r\n" },
            NormalizeCase { "0xFF leads nothing", "GBK", "\xFF\n", "\xFF\r\n" },
            NormalizeCase { "0x81 and 0xFE lead", "GBK", "\x81\n\xFE\r", "\x81\n\xFE\r" },
            NormalizeCase { "byte-order mark kept", "GBK",
                "\xEF\xBB\xBF"
                "a\r\nb",
                "\xEF\xBB\xBF"
                "a\r\nb" },
            // Its bytes are lead-range bytes in GBK: EF BB is one character, BF takes the LF.
            NormalizeCase { "byte-order mark leads the LF after it", "GBK", "\xEF\xBB\xBF\n",
                "\xEF\xBB\xBF\n" },
            NormalizeCase {
                "byte-order mark in UTF-8", "UTF-8", "\xEF\xBB\xBF\n", "\xEF\xBB\xBF\r\n" },
            NormalizeCase {
                "single-byte has no lead bytes", "ISO-8859-1", "\xB0\n\xB0\r", "\xB0\r\n\xB0\r\n" },
            NormalizeCase { "Shift_JIS first range", "Shift_JIS", "\x81\n\x9F\r", "\x81\n\x9F\r" },
            NormalizeCase { "Shift_JIS gap", "Shift_JIS", "\xA0\n\xDF\r", "\xA0\r\n\xDF\r\n" },
            NormalizeCase { "Shift_JIS second range", "Shift_JIS", "\xE0\n\xFC\r", "\xE0\n\xFC\r" },
            NormalizeCase { "Shift_JIS above the second range", "Shift_JIS", "\xFD\n", "\xFD\r\n" },
            NormalizeCase { "Shift_JIS mixed run", "Shift_JIS", "\x81\xE0\xA0\n\x9F\xFC\x81\n",
                "\x81\xE0\xA0\r\n\x9F\xFC\x81\n" }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    // Runs of lead-range bytes up to four blocks long, begun at every offset within a block, odd
    // ones too, and ending right before, on and after the block boundaries, with breaks after
    // them: the parity must be carried from block to block, also through blocks that are lead
    // bytes from end to end.
    TEST(NormalizeLongLeadRuns, CarriesTheRunAcrossBlocks)
    {
        const CodePage gbk = CodePage::FromName("GBK");
        const auto scanners = detail::AvailableLineBreakScanners();
        for (std::size_t offset = 0; offset < 64; ++offset) {
            for (std::size_t run = 0; run <= 260; ++run) {
                const std::string bytes = std::string(offset, 'a') + std::string(run, '\xB0')
                    + "\n\r" + std::string(run, '\xC0') + "\r\n";
                const std::string expected = reference::NormalizeLineBreaks(bytes, gbk);
                SCOPED_TRACE(
                    std::to_string(offset) + " letters, then a run of " + std::to_string(run));
                ASSERT_EQ(NormalizeLineBreaks(bytes, gbk), expected);
                for (const auto scanner : scanners) {
                    SCOPED_TRACE("scanner " + std::to_string(static_cast<int>(scanner)));
                    ASSERT_EQ(detail::NormalizedLengthWith(scanner, bytes, gbk), expected.size());
                    ASSERT_EQ(detail::NormalizeLineBreaksWith(scanner, bytes, gbk), expected);
                }
            }
        }
    }

} // namespace
} // namespace plenmor
