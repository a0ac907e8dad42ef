// The rule of which files are foreign to a document, tested as a property on thousands of pieces
// of real text cut here: every short piece (a title, the same in capitals, behind a chapter
// number, a run of CJK characters, one letter repeated) in the document's own code page is its
// own; every file of 200 bytes or more that the document's code page reads as other text is
// foreign. The texts are the prose corpus kept with the tests, and, where the corpus of installed
// translations was written (PLENMOR_TRANSLATIONS_CORPUS, by bench/make_teller_corpus.py), that
// corpus too.
#include "document/base/CodePage.h"
#include "document/codepages/CodePageConverter.h"
#include "document/codepages/CodePageTeller.h"
#include "document/joining/FileConversion.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace plenmor {
namespace {

    namespace fs = std::filesystem;

    // A text of a corpus: its language and the code pages such text is found in.
    struct CorpusText {
        std::string name;
        std::string language; // as a locale names it: "ru", "zh_CN"
        std::vector<std::string> codePages; // UTF-8 among them
        std::vector<icu::UnicodeString> lines;
    };

    std::vector<icu::UnicodeString> LinesOf(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<icu::UnicodeString> lines;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                lines.push_back(icu::UnicodeString::fromUTF8(line));
        }
        return lines;
    }

    // A corpus folder: code-pages.txt names each text, its language and its legacy code pages.
    std::vector<CorpusText> ReadCorpus(const fs::path& folder)
    {
        std::vector<CorpusText> texts;
        std::ifstream list(folder / "code-pages.txt");
        std::string line;
        while (std::getline(list, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields(line);
            CorpusText text;
            fields >> text.name >> text.language;
            for (std::string codePage; fields >> codePage;)
                text.codePages.push_back(codePage);
            text.codePages.push_back("UTF-8");
            text.lines = LinesOf(folder / text.name);
            if (!text.lines.empty())
                texts.push_back(std::move(text));
        }
        return texts;
    }

    std::vector<CorpusText> AllTexts()
    {
        std::vector<CorpusText> texts = ReadCorpus(PLENMOR_CORPUS_DIR);
        if (const char* translations = std::getenv("PLENMOR_TRANSLATIONS_CORPUS");
            translations != nullptr && fs::exists(fs::path(translations) / "code-pages.txt")) {
            for (CorpusText& text : ReadCorpus(translations)) {
                text.name = "translations/" + text.name;
                texts.push_back(std::move(text));
            }
        }
        return texts;
    }

    const std::vector<CorpusText>& Texts()
    {
        static const std::vector<CorpusText> texts = AllTexts();
        return texts;
    }

    // The text in the code page, or none where the code page cannot hold all of it.
    std::optional<std::string> Encoded(const icu::UnicodeString& text, const std::string& codePage)
    {
        const IcuConverter converter = OpenIcuConverter(codePage);
        if (!converter)
            return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setFromUCallBack(
            converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        std::string bytes(static_cast<std::size_t>(text.length()) * 4 + 4, '\0');
        const int32_t length = ucnv_fromUChars(converter.get(), bytes.data(),
            static_cast<int32_t>(bytes.size()), text.getBuffer(), text.length(), &status);
        if (U_FAILURE(status))
            return std::nullopt;
        bytes.resize(static_cast<std::size_t>(length));
        return bytes;
    }

    // What the code page reads the bytes as, faults as U+FFFD.
    icu::UnicodeString Decoded(const std::string& bytes, const std::string& codePage)
    {
        const IcuConverter converter = OpenIcuConverter(codePage);
        if (!converter)
            return {};
        UErrorCode status = U_ZERO_ERROR;
        std::u16string text(bytes.size() + 1, u'\0');
        const int32_t length
            = ucnv_toUChars(converter.get(), text.data(), static_cast<int32_t>(text.size()),
                bytes.data(), static_cast<int32_t>(bytes.size()), &status);
        return U_SUCCESS(status) ? icu::UnicodeString(text.data(), length) : icu::UnicodeString();
    }

    bool IsAscii(std::string_view bytes)
    {
        return std::all_of(
            bytes.begin(), bytes.end(), [](char byte) { return (byte & 0x80) == 0; });
    }

    std::string Hex(std::string_view bytes)
    {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string hex;
        for (std::size_t index = 0; index < bytes.size() && index < 48; ++index) {
            const auto byte = static_cast<unsigned char>(bytes[index]);
            hex += kDigits[byte >> 4];
            hex += kDigits[byte & 15];
            hex += ' ';
        }
        return bytes.size() > 48 ? hex + "..." : hex;
    }

    std::string Utf8Of(const icu::UnicodeString& text)
    {
        std::string bytes;
        text.toUTF8String(bytes);
        return bytes;
    }

    // The code page a file of these bytes is foreign in, to a document in `codePage`, as the
    // window's add and the joiner's checks judge it.
    std::optional<std::string> ForeignIn(
        const std::string& bytes, const std::string& codePage, const std::string& language)
    {
        const std::string locale = language + ".UTF-8";
        const std::optional<ForeignText> foreign = ForeignTextOf(bytes,
            CodePage::FromName(codePage), [&locale](std::string_view start, const CodePage& page) {
                return CodePageReadingBetter(start, page.Name(), locale);
            });
        if (!foreign)
            return std::nullopt;
        return foreign->codePage;
    }

    // --- Short pieces of a document's own text ---

    // Pieces of a line as titles and headings are: some of its words, or a run of its
    // characters where words are not spaced.
    class PieceCutter {
    public:
        PieceCutter(const CorpusText& text, std::uint32_t seed)
            : text(text)
            , random(seed)
        {
        }

        icu::UnicodeString Title()
        {
            const icu::UnicodeString& line = AnyLine();
            std::vector<icu::UnicodeString> words;
            int32_t start = 0;
            while (start < line.length()) {
                int32_t end = line.indexOf(u' ', start);
                if (end < 0)
                    end = line.length();
                if (end > start)
                    words.push_back(line.tempSubStringBetween(start, end));
                start = end + 1;
            }
            if (words.empty())
                return line;
            const std::size_t count = Between(1, 6);
            const std::size_t first = Between(0, words.size() - 1);
            icu::UnicodeString title;
            for (std::size_t index = first; index < words.size() && index < first + count;
                 ++index) {
                if (index > first)
                    title += u' ';
                title += words[index];
            }
            return title;
        }

        // Up to twelve characters in a row from a line, none of them ASCII: a title of a
        // language whose words are not spaced.
        icu::UnicodeString Run()
        {
            const icu::UnicodeString& line = AnyLine();
            const auto start = static_cast<int32_t>(Between(0, line.length() - 1));
            const auto most = static_cast<int32_t>(Between(1, 12));
            int32_t end = start;
            while (end < line.length() && end - start < most && line[end] >= 0x80)
                ++end;
            return line.tempSubStringBetween(start, end);
        }

        // One character of the text above U+007F, repeated.
        icu::UnicodeString Repeat()
        {
            const icu::UnicodeString& line = AnyLine();
            for (int32_t tries = 0; tries < 20; ++tries) {
                const auto at = static_cast<int32_t>(Between(0, line.length() - 1));
                const UChar character = line[at];
                if (character >= 0x80 && !U16_IS_SURROGATE(character)) {
                    static constexpr std::array<int32_t, 3> kTimes { 3, 40, 3000 };
                    icu::UnicodeString repeated;
                    const int32_t times = kTimes[Between(0, kTimes.size() - 1)];
                    for (int32_t count = 0; count < times; ++count)
                        repeated += character;
                    return repeated;
                }
            }
            return {};
        }

        icu::UnicodeString Capitals(icu::UnicodeString piece) const
        {
            return piece.toUpper(icu::Locale(text.language.c_str()));
        }

    private:
        const icu::UnicodeString& AnyLine()
        {
            return text.lines[Between(0, text.lines.size() - 1)];
        }

        std::size_t Between(std::size_t least, std::size_t most)
        {
            return std::uniform_int_distribution<std::size_t>(least, most)(random);
        }

        const CorpusText& text;
        std::mt19937 random;
    };

    // Whether a text is Chinese, Japanese or Korean, whose words are not spaced (Korean's are, but
    // its titles are runs of syllables).
    bool IsCjk(const CorpusText& text)
    {
        return text.language.rfind("zh", 0) == 0 || text.language == "ja" || text.language == "ko";
    }

    // The pieces cut from a text: titles, the same in capitals, some behind a chapter's number,
    // one letter repeated, and in Chinese, Japanese and Korean, runs of characters, alone and two
    // with a space between.
    std::vector<icu::UnicodeString> PiecesOf(const CorpusText& text, std::uint32_t seed)
    {
        constexpr int kRounds = 16;
        PieceCutter cutter(text, seed);
        std::vector<icu::UnicodeString> pieces;
        for (int round = 0; round < kRounds; ++round) {
            const icu::UnicodeString title = cutter.Title();
            pieces.push_back(title);
            pieces.push_back(cutter.Capitals(title));
            pieces.push_back(icu::UnicodeString(u"Chapter 12: ") + title);
            pieces.push_back(icu::UnicodeString(u"Chapter 12: ") + cutter.Capitals(title));
            pieces.push_back(cutter.Repeat());
            if (!IsCjk(text))
                continue;
            // Chinese, Japanese and Korean titles are runs of characters; two of them with a
            // space between, as a heading spaces its words.
            const icu::UnicodeString run = cutter.Run();
            pieces.push_back(run);
            pieces.push_back(run + u' ' + cutter.Run());
        }
        return pieces;
    }

    struct Tally {
        int judged = 0;
        int wrong = 0;
        std::vector<std::string> examples;

        void Add(bool isWrong, const std::function<std::string()>& example)
        {
            ++judged;
            if (!isWrong)
                return;
            ++wrong;
            if (examples.size() < 3)
                examples.push_back(example());
        }
    };

    std::string Report(const std::map<std::string, Tally>& tallies, const char* what)
    {
        std::string report;
        for (const auto& [codePage, tally] : tallies) {
            if (tally.wrong == 0)
                continue;
            report += codePage + ": " + std::to_string(tally.wrong) + " of "
                + std::to_string(tally.judged) + " " + what + "\n";
            for (const std::string& example : tally.examples)
                report += "    " + example + "\n";
        }
        return report;
    }

    int Total(const std::map<std::string, Tally>& tallies, int Tally::*count)
    {
        int total = 0;
        for (const auto& entry : tallies)
            total += entry.second.*count;
        return total;
    }

    TEST(OwnText, ShortPiecesAreNeverForeignInTheirOwnCodePage)
    {
        ASSERT_FALSE(Texts().empty());
        std::map<std::string, Tally> tallies;
        std::uint32_t seed = 1;
        for (const CorpusText& text : Texts()) {
            for (const std::string& codePage : text.codePages) {
                for (const icu::UnicodeString& piece : PiecesOf(text, seed++)) {
                    const std::optional<std::string> bytes = Encoded(piece, codePage);
                    if (!bytes || IsAscii(*bytes))
                        continue;
                    const std::optional<std::string> foreign
                        = ForeignIn(*bytes, codePage, text.language);
                    tallies[codePage].Add(foreign.has_value(), [&] {
                        return text.name + " \"" + Utf8Of(piece).substr(0, 60) + "\" told "
                            + *foreign + ": " + Hex(*bytes);
                    });
                }
            }
        }
        std::printf("short pieces judged: %d\n", Total(tallies, &Tally::judged));
        EXPECT_EQ(Total(tallies, &Tally::wrong), 0)
            << Report(tallies, "pieces of the document's own text told foreign");
    }

    // --- Files of other text ---

    // The code pages of documents that files are joined into.
    constexpr std::array<const char*, 7> kDocumentCodePages { "GBK", "Big5", "Shift_JIS", "EUC-KR",
        "windows-1251", "windows-1252", "UTF-8" };

    // A file's worth of a text from line `first` on, of about `size` bytes in UTF-8.
    icu::UnicodeString Chunk(const CorpusText& text, std::size_t first, std::size_t size)
    {
        icu::UnicodeString chunk;
        std::size_t bytes = 0;
        for (std::size_t index = first; bytes < size; ++index) {
            const icu::UnicodeString& line = text.lines[index % text.lines.size()];
            chunk += line;
            chunk += u"\r\n";
            bytes += static_cast<std::size_t>(line.length()) * 2 + 2;
        }
        return chunk;
    }

    // Chinese, Japanese and Korean text gives hundreds of characters of evidence in a file of a
    // kilobyte: every such file is foreign wherever it reads as other text. Of the rest (Latin
    // text with a few accented letters, close code pages of one alphabet that read each other's
    // text as plausible words) some are too thin or too alike to tell: measured 24 of 954 files
    // (2.5 %) of the prose corpus, 161 of 3,213 (5.0 %) with one machine's translations corpus.

    constexpr double kMostMissed = 0.1;

    TEST(OwnText, FilesThatTheDocumentReadsAsOtherTextAreForeign)
    {
        ASSERT_FALSE(Texts().empty());
        std::map<std::string, Tally> tallies;
        std::map<std::string, Tally> cjkTallies;
        for (const CorpusText& text : Texts()) {
            for (const std::size_t size : { 200, 1000, 4000, 16000 }) {
                const icu::UnicodeString chunk = Chunk(text, size % text.lines.size(), size);
                for (const std::string& codePage : text.codePages) {
                    const std::optional<std::string> bytes = Encoded(chunk, codePage);
                    if (!bytes || bytes->size() < 200)
                        continue;
                    for (const char* document : kDocumentCodePages) {
                        if (ReadsAlike(codePage, document)
                            || Decoded(*bytes, document) == Decoded(*bytes, codePage))
                            continue;
                        const std::optional<std::string> foreign
                            = ForeignIn(*bytes, document, text.language);
                        const auto example = [&] {
                            return text.name + " in " + codePage + ", "
                                + std::to_string(bytes->size()) + " bytes";
                        };
                        tallies[document].Add(!foreign.has_value(), example);
                        if (IsCjk(text) && bytes->size() >= 1000)
                            cjkTallies[document].Add(!foreign.has_value(), example);
                    }
                }
            }
        }
        const int judged = Total(tallies, &Tally::judged);
        const int missed = Total(tallies, &Tally::wrong);
        std::printf("foreign files judged: %d, missed: %d\n", judged, missed);
        EXPECT_LE(missed, kMostMissed * judged)
            << Report(tallies, "files of other text not told foreign");
        EXPECT_GT(Total(cjkTallies, &Tally::judged), 0);
        EXPECT_EQ(Total(cjkTallies, &Tally::wrong), 0)
            << Report(cjkTallies, "CJK files of other text not told foreign");
    }

} // namespace
} // namespace plenmor
