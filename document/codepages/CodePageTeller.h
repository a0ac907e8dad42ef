// Tells the code page a text is in from its bytes: plain ASCII, UTF-8, or the legacy code page
// whose reading of the bytes is the most plausible text.
#pragma once

#include "TextJudging.h"
#include "TextKind.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plenmor {

// A code page told from a text's bytes.
struct ToldCodePage {
    enum class Kind {
        Ascii, // no byte above 0x7F: every code page reads the text alike, so it tells nothing
        Utf8, // valid UTF-8 with at least one multi-byte character
        Legacy, // the legacy code page in `name`
    };
    Kind kind = Kind::Ascii;
    // "ASCII", "UTF-8", or a legacy code page's name as CodePage::FromName and --code-page take
    // it: "GBK", "GB18030", "Big5", "Shift_JIS", "EUC-JP", "EUC-KR", "windows-949",
    // "windows-1252", "ISO-8859-2", "KOI8-R", "IBM866", ...
    std::string name = "ASCII";

    bool operator==(const ToldCodePage&) const = default;
};

// What a text tells when it may not settle its code page: the code page told, and, where the
// text does not settle between it and another that reads the bytes as other text (too few
// characters above 0x7F to be sure, or two code pages that score about alike), that other one.
struct ToldGuess {
    ToldCodePage told;
    std::string orElse; // empty where the text settles it

    bool operator==(const ToldGuess&) const = default;
};

// Tells the code page of a text given a piece at a time, as a file is read. The whole text (up
// to its first NUL byte) is checked for UTF-8; only a bounded sample of it is held for telling a
// legacy code page, so telling stays cheap on large files. The sample starts at the text's
// start, or, where the first byte above 0x7F comes later than kAsciiContext bytes in, that many
// bytes before it: the statistics of single-byte code pages need the ASCII letters of words too.
// Where a text is UTF-8 beyond a full sample and then is not, the sample starts again there.
class CodePageTelling {
public:
    // The most bytes the sample holds, and the most ASCII bytes it keeps before the first byte
    // above 0x7F. Every candidate code page reads and scores the whole sample, so its size is
    // what telling costs; a few KB of text already tell every code page of the corpus right.
    static constexpr std::size_t kSampleSize = 4 * 1024;
    static constexpr std::size_t kAsciiContext = 512;
    // How much of a file to read at a time while telling it: the UTF-8 check may read it whole.
    static constexpr std::size_t kReadSize = 64 * 1024;

    // Takes the next piece of the text; false once what follows cannot change what is told (a
    // NUL byte ended the text, or it is not UTF-8 and the sample is full).
    bool Take(std::string_view piece);

    // The code page of the text taken so far. `preferredLanguage` is a locale name or language
    // ("zh_CN.UTF-8", "zh_TW", "ja", "" for none): among code pages that fit the bytes about
    // equally, that language's is told. A text that is valid in no code page is told as the one
    // it fits best.
    ToldCodePage Told(std::string_view preferredLanguage = {}) const;

    // The code page told, when the text gives enough evidence to decide on it: its reading is
    // valid, plausible text, with enough characters above 0x7F that only such text would give
    // (not a stray byte or two, not a short title that several code pages read as plausibly).
    // None for plain ASCII and for text too thin or too mixed to tell.
    std::optional<ToldCodePage> ToldSurely(std::string_view preferredLanguage = {}) const;

    // The code page told, as Told tells it, with the runner-up where the text does not settle
    // between them.
    ToldGuess Guess(std::string_view preferredLanguage = {}) const;

    // The code page in which the text is foreign to a document in `codePage`, by its name as
    // --code-page takes it; none where the text is the document's own, or the evidence is thin
    // or contradictory. `codePage` is presumed, and another must prove itself: where `codePage`
    // reads the bytes with more than a stray fault or two, another that reads them validly and
    // plausibly with enough evidence; where it reads them without faults, UTF-8 of several
    // characters, or another reading overwhelmingly more plausible by statistics blind to case,
    // on long text or where the document's reading is no text at all. A UTF-8 mark before UTF-8
    // text tells it.
    std::optional<std::string> ReadsBetterThan(
        std::string_view codePage, std::string_view preferredLanguage = {}) const;

private:
    // The code page told and the runner-up where it scores within `margin`.
    ToldGuess TellWithin(std::string_view preferredLanguage, double margin) const;
    ToldGuess ShortUtf8OrLegacy(std::string_view preferredLanguage, double margin) const;
    bool IsSure(const ToldCodePage& told) const;
    // The text is in a double-byte `codePage` as its own, by a check for faults.
    bool SettledAsOwn(std::string_view codePage) const;
    // A UTF-8 mark begins the text, and what follows is UTF-8 (or ASCII): the mark tells it.
    bool MarkedUtf8() const;
    // Valid UTF-8 of many plausible characters, which a legacy code page's text next to never is.
    bool ProvesUtf8() const;
    void TakePart(std::string_view part);

    Utf8Check utf8;
    bool utf8Open = true; // the UTF-8 check still needs more of the text
    bool ended = false; // a NUL byte ended the text
    bool beyondAscii = false; // a byte above 0x7F was taken
    std::string context; // the last bytes taken while the text is UTF-8 beyond a full sample
    std::string head; // the text's first bytes, up to the longest byte-order mark's length
    std::size_t markLength = 0; // of the UTF-8 mark the text begins with; 0 for none
    bool markLeftOut = false; // the mark is not in the sample
    std::string sample; // invariant: <= kSampleSize bytes, of which <= kAsciiContext before the
                        // first byte above 0x7F
};

// A file's start judged by the teller against a code page as it is read
// (CodePageTelling::ReadsBetterThan), which reads no more of it than telling needs.
class TellerJudging final : public TextJudging {
public:
    // `preferredLanguage` (as CodePageTelling::Told takes it) must outlive the judging.
    explicit TellerJudging(std::string_view preferredLanguage)
        : preferredLanguage(preferredLanguage)
    {
    }

    bool Take(std::string_view piece) override { return telling.Take(piece); }

    std::optional<std::string> ReadsBetter(const CodePage& judged) const override
    {
        return telling.ReadsBetterThan(judged.Name(), preferredLanguage);
    }

private:
    CodePageTelling telling;
    std::string_view preferredLanguage;
};

// The code page of a text in memory, up to its first NUL byte.
ToldCodePage TellCodePage(std::string_view bytes, std::string_view preferredLanguage = {});

// The code page that reads a text in memory (up to its first NUL byte) plainly better than
// `codePage` does: CodePageTelling::ReadsBetterThan.
std::optional<std::string> CodePageReadingBetter(
    std::string_view bytes, std::string_view codePage, std::string_view preferredLanguage = {});

// The legacy code pages the teller tells, by the names it gives them.
std::vector<std::string_view> TellableCodePages();

namespace detail {

    // What a statistical detector said about a sample: a code page's name as the detector gives
    // it, and its confidence from 0 to 100.
    struct Vote {
        std::string name;
        int confidence;
    };

    // The legacy code page of a sample that is not UTF-8, given the detector's votes; the
    // measurement program calls it with the votes of other detectors.
    ToldCodePage TellLegacy(std::string_view sample, std::string_view preferredLanguage,
        const std::vector<Vote>& votes);

    // The votes of the statistical detector, uchardet, on a sample: its one answer, at 100, or
    // none. (Measured on the corpus, the teller is right more often with it than with ICU's.)
    std::vector<Vote> DetectorVotes(std::string_view sample);

} // namespace detail

} // namespace plenmor
