// The CR LF pair scan of the line index: every scanner finds each pair, across block edges too.
#include "document/lines/CrLfScan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace plenmor {
namespace {

    // The reference the scanners are held to: the index of each LF that follows a CR, in ascending
    // order. `before` stands for the byte ahead of the text, so "\n\r\n" after a '\r' gives 0 and
    // 2, but after a '\0' only 2.
    std::vector<std::size_t> NaivePairs(const std::string& text, char before)
    {
        std::vector<std::size_t> lfs;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n' && (i == 0 ? before : text[i - 1]) == '\r')
                lfs.push_back(i);
        }
        return lfs;
    }

    // Turns each 64-bit mask back into positions: bit 1 of the block starting at 64 is the LF at
    // 65.
    std::vector<std::size_t> ScannedPairs(
        detail::LineBreakScanner scanner, const std::string& text, char before)
    {
        std::vector<std::size_t> lfs;
        detail::ScanCrLfPairsWith(
            scanner, text, before,
            [](void* context, std::size_t blockStart, std::uint64_t bits) {
                // Lowest bit first, since the comparison with the reference depends on order.
                for (int bit = 0; bit < 64; ++bit) {
                    if ((bits >> bit & 1) != 0)
                        static_cast<std::vector<std::size_t>*>(context)->push_back(
                            blockStart + static_cast<std::size_t>(bit));
                }
            },
            &lfs);
        return lfs;
    }

    TEST(CrLfScan, EveryScannerFindsEveryPairAcrossBlockEdges)
    {
        std::mt19937 engine(11);
        std::uniform_int_distribution<int> pick(0, 5);
        // Empty, then just below, at and just above one and two 64-byte blocks; 1000 leaves a last
        // block of 40 bytes.
        for (const std::size_t length : { 0, 1, 2, 63, 64, 65, 127, 128, 129, 1000 }) {
            for (int round = 0; round < 20; ++round) {
                std::string text(length, 'a');
                // CR and LF are drawn a third of the time each, so pairs are frequent; 0x8D is CR
                // with its top bit set and must not match.
                for (char& byte : text)
                    byte = "\r\n\r\na\x8d"[pick(engine)];
                for (const char before : { '\0', '\r' }) {
                    const std::vector<std::size_t> expected = NaivePairs(text, before);
                    for (const detail::LineBreakScanner scanner :
                        detail::AvailableLineBreakScanners()) {
                        SCOPED_TRACE(::testing::Message()
                            << "length " << length << " scanner " << static_cast<int>(scanner));
                        ASSERT_EQ(ScannedPairs(scanner, text, before), expected);
                    }
                    // These two take no scanner, so one check for each text and `before` is
                    // enough.
                    std::vector<std::size_t> found;
                    detail::ForEachCrLf(
                        text, before, [&found](std::size_t lf) { found.push_back(lf); });
                    ASSERT_EQ(found, expected);
                    ASSERT_EQ(detail::CountCrLf(text, before), expected.size());
                }
            }
        }
    }

} // namespace
} // namespace plenmor
