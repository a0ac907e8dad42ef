// Random texts, from fixed seeds, rich in CR, LF, NUL and lead and trail bytes: the fast
// normalisation and appending must give what the plain reference gives.
#include "ReferenceModel.h"
#include "TestSupport.h"
#include "document/buffer/ByteTextArea.h"
#include "document/buffer/TextOperations.h"
#include "document/lines/LineBreaks.h"
#include "document/lines/LineBreaksInternal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace plenmor {
namespace {

    // Makes random byte strings. Each string draws from the alphabet with its own weights, so
    // that some strings are mostly breaks, some long runs of lead bytes, some plain letters. Half
    // of them then get a run of up to four blocks of bytes drawn from `leads` at a random offset,
    // which the weights alone would almost never make.
    class RandomText {
    public:
        RandomText(std::uint32_t seed, std::string alphabet, std::string leads)
            : engine(seed)
            , alphabet(std::move(alphabet))
            , leads(std::move(leads))
        {
        }

        std::string Make(std::size_t length)
        {
            std::vector<double> weights;
            std::uniform_real_distribution<double> weight(0.0, 1.0);
            for (std::size_t i = 0; i < alphabet.size(); ++i) {
                const double w = weight(engine);
                weights.push_back(w * w * w);
            }
            std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
            std::string text;
            for (std::size_t i = 0; i < length; ++i)
                text.push_back(alphabet[pick(engine)]);
            if (std::bernoulli_distribution(0.5)(engine))
                PutLeadRun(text);
            return text;
        }

        // Lengths around the widths the scanners work in, and some longer ones.
        std::size_t Length()
        {
            static const std::size_t lengths[]
                = { 0, 1, 2, 3, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 191, 192, 193 };
            std::uniform_int_distribution<std::size_t> kind(0, 3);
            if (kind(engine) > 0) {
                std::uniform_int_distribution<std::size_t> index(0, std::size(lengths) - 1);
                return lengths[index(engine)];
            }
            std::uniform_int_distribution<std::size_t> any(0, 3000);
            return any(engine);
        }

    private:
        void PutLeadRun(std::string& text)
        {
            if (text.empty())
                return;
            const std::size_t start
                = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(engine);
            const std::size_t length = std::min(
                text.size() - start, std::uniform_int_distribution<std::size_t>(1, 256)(engine));
            std::uniform_int_distribution<std::size_t> pick(0, leads.size() - 1);
            for (std::size_t i = start; i < start + length; ++i)
                text[i] = leads[pick(engine)];
        }

        std::mt19937 engine;
        std::string alphabet;
        std::string leads;
    };

    struct RandomCase {
        const char* codePage;
        std::string alphabet;
        std::string leads; // the bytes of the long runs: lead-range bytes where there are any
    };

    using namespace std::string_literals;

    class Randomised : public ::testing::TestWithParam<RandomCase> {
    protected:
        CodePage codePage = CodePage::FromName(GetParam().codePage);
    };

    TEST_P(Randomised, NormalisesLikeTheReference)
    {
        const auto scanners = detail::AvailableLineBreakScanners();
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            RandomText random(seed, GetParam().alphabet, GetParam().leads);
            for (int round = 0; round < 100; ++round) {
                const std::string bytes = random.Make(random.Length());
                const std::string expected = reference::NormalizeLineBreaks(bytes, codePage);
                ASSERT_EQ(NormalizeLineBreaks(bytes, codePage), expected)
                    << "seed " << seed << ", round " << round;
                for (const auto scanner : scanners) {
                    ASSERT_EQ(
                        detail::NormalizedLengthWith(scanner, bytes, codePage), expected.size())
                        << "scanner " << static_cast<int>(scanner) << ", seed " << seed;
                    ASSERT_EQ(detail::NormalizeLineBreaksWith(scanner, bytes, codePage), expected)
                        << "scanner " << static_cast<int>(scanner) << ", seed " << seed;
                }
            }
        }
    }

    TEST_P(Randomised, AppendsLikeTheReference)
    {
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            RandomText random(seed, GetParam().alphabet, GetParam().leads);
            for (int round = 0; round < 200; ++round) {
                const std::string held = random.Make(random.Length() % 40);
                const std::string lines
                    = NormalizeLineBreaks(random.Make(random.Length()), codePage);
                ByteTextArea document;
                document.ReplaceText(held);
                ByteTextArea buffer;
                buffer.ReplaceText(lines);
                AppendLines(document, buffer);
                ASSERT_EQ(ReadText(document), reference::AppendLines(held, lines))
                    << "seed " << seed << ", round " << round;
            }
        }
    }

    TEST_P(Randomised, AddsFilesLikeTheReference)
    {
        const testing::ScratchFolder folder;
        const std::string name = folder.PathOf("random.txt");
        for (std::uint32_t seed = 1; seed <= 5; ++seed) {
            RandomText random(seed, GetParam().alphabet, GetParam().leads);
            ByteTextArea document;
            ByteTextArea buffer;
            std::string expected;
            for (int round = 0; round < 40; ++round) {
                const std::string file = random.Make(random.Length());
                testing::WriteFile(name, file);
                expected = reference::AddFile(expected, file, codePage);
                AddTextFile(document, buffer, name, codePage);
                ASSERT_EQ(ReadText(document), expected) << "seed " << seed << ", round " << round;
                ASSERT_EQ(ReadText(buffer), "");
            }
        }
    }

    // The area's text is replaced in the room it already holds, so each round writes over what
    // the round before left, longer or shorter.
    TEST_P(Randomised, ReplacesWithNormalisedTextInTheRoomHeld)
    {
        for (std::uint32_t seed = 1; seed <= 10; ++seed) {
            RandomText random(seed, GetParam().alphabet, GetParam().leads);
            ByteTextArea area;
            for (int round = 0; round < 100; ++round) {
                const std::string bytes = random.Make(random.Length());
                ReplaceWithNormalized(area, bytes, codePage);
                ASSERT_EQ(ReadText(area), reference::NormalizeLineBreaks(bytes, codePage))
                    << "seed " << seed << ", round " << round;
            }
        }
    }

    // Bytes taken from the area's own text must not be written over while they are read.
    TEST(ReplaceWithNormalized, TakesTheAreasOwnText)
    {
        const CodePage gbk = CodePage::FromName("GBK");
        const struct {
            std::string held;
            std::size_t offset;
            std::string expected;
        } cases[] = {
            { "a\nb\rc", 0, "a\r\nb\r\nc" },
            { "xx\ny\n", 2, "\r\ny\r\n" },
            { "a\r\nb", 0, "a\r\nb" },
            { "\x81\nq\n", 0, "\x81\nq\r\n" },
        };
        for (const auto& [held, offset, expected] : cases) {
            ByteTextArea area;
            area.Reserve(64);
            area.ReplaceText(held);
            ReplaceWithNormalized(area, ReadText(area).substr(offset), gbk);
            EXPECT_EQ(ReadText(area), expected) << "held " << held;
        }
    }

    INSTANTIATE_TEST_SUITE_P(CodePages, Randomised,
        ::testing::Values(
            RandomCase { "GBK", "\r\n\0a \x81\xB0\xFE\x40\x7F\x80\xFF"s, "\x81\xB0\xD6\xFE" },
            RandomCase {
                "Shift_JIS", "\r\n\0a \x81\x9F\xA0\xDF\xE0\xFC\xFD\x40"s, "\x81\x9F\xE0\xFC" },
            RandomCase { "ISO-8859-1", "\r\n\0a \x81\xB0\xFE"s, "\x81\xB0\xFE" }),
        [](const auto& info) {
            return std::string(info.index == 0 ? "GBK"
                    : info.index == 1          ? "ShiftJIS"
                                               : "SingleByte");
        });

} // namespace
} // namespace plenmor
