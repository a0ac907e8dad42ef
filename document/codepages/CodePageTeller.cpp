// Tells a text's code page: the UTF-8 rule first, then, for legacy text, every code page that
// reads the bytes as valid text (ICU's converters), weighed by how plausible that text is and by
// uchardet's answer.
#include "CodePageTeller.h"

#include "ByteOrderMark.h"
#include "CodePageConverter.h"
#include "Languages.h"
#include "document/base/CodePage.h"

#include <uchardet/uchardet.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <tuple>
#include <type_traits>

namespace plenmor {

namespace {

    // How a code page's characters are judged plausible.
    enum class Family {
        SimplifiedChinese, // GBK, GB18030
        TraditionalChinese, // Big5
        ShiftJis,
        EucJp,
        Korean, // EUC-KR, windows-949
        SingleByte,
    };

    using Languages = std::array<std::string_view, 24>;

    constexpr Languages kWestern { "en", "fr", "de", "es", "it", "pt", "nl", "da", "sv", "nb", "nn",
        "no", "fi", "is", "ca", "eu", "gl", "ga", "cy", "af", "et" };
    constexpr Languages kCentral { "cs", "pl", "hu", "sk", "sl", "hr", "bs", "ro", "sq", "de" };
    constexpr Languages kCyrillic { "ru", "uk", "be", "bg", "mk", "sr", "kk", "ky", "mn", "tg",
        "tt" };
    constexpr Languages kBaltic { "lt", "lv", "et" };

    // A legacy code page the teller can tell. `votedAs` are the names under which a detector
    // names it; `languages` are the languages it is found for, as "zh" or with a territory,
    // "zh_TW", which wins over the bare language. Their alphabets (latin::Alphabet) say which
    // Latin letters its reading of a text may plausibly hold.
    struct Candidate {
        std::string_view name; // as CodePage::FromName takes it, and ICU opens it
        Family family;
        std::array<std::string_view, 4> votedAs;
        Languages languages;
    };

    // In the order of preference when code pages fit a text exactly alike: the more common first.
    constexpr std::array<Candidate, 31> kCandidates { {
        { "GBK", Family::SimplifiedChinese, { "GBK", "GB2312" }, { "zh" } },
        { "GB18030", Family::SimplifiedChinese, { "GB18030" }, { "zh" } },
        { "Big5", Family::TraditionalChinese, { "Big5" }, { "zh_TW", "zh_HK", "zh_MO" } },
        { "Shift_JIS", Family::ShiftJis, { "Shift_JIS", "SJIS" }, { "ja" } },
        { "EUC-JP", Family::EucJp, { "EUC-JP" }, { "ja" } },
        { "EUC-KR", Family::Korean, { "EUC-KR" }, { "ko" } },
        { "windows-949", Family::Korean, { "windows-949", "UHC", "CP949" }, { "ko" } },
        { "windows-1252", Family::SingleByte, { "windows-1252" }, kWestern },
        { "ISO-8859-1", Family::SingleByte, { "ISO-8859-1" }, kWestern },
        { "ISO-8859-15", Family::SingleByte, { "ISO-8859-15" }, kWestern },
        // uchardet names Romanian text ISO-8859-16 whichever of the three it is in (their bytes
        // are alike but for a few signs): its vote is for any of them, and the signs decide.
        { "windows-1250", Family::SingleByte, { "windows-1250", "ISO-8859-16" }, kCentral },
        { "ISO-8859-2", Family::SingleByte, { "ISO-8859-2", "ISO-8859-16" }, kCentral },
        { "windows-1251", Family::SingleByte, { "windows-1251" }, kCyrillic },
        { "KOI8-R", Family::SingleByte, { "KOI8-R" }, { "ru" } },
        // uchardet names KOI8-U text KOI8-R: its vote is for either, and the letters decide.
        { "KOI8-U", Family::SingleByte, { "KOI8-U", "KOI8-R" }, { "uk", "ru" } },
        { "ISO-8859-5", Family::SingleByte, { "ISO-8859-5" }, { "ru", "bg" } },
        { "IBM866", Family::SingleByte, { "IBM866" }, { "ru" } },
        { "windows-1253", Family::SingleByte, { "windows-1253" }, { "el" } },
        { "ISO-8859-7", Family::SingleByte, { "ISO-8859-7" }, { "el" } },
        { "windows-1254", Family::SingleByte, { "windows-1254" }, { "tr", "az" } },
        { "ISO-8859-9", Family::SingleByte, { "ISO-8859-9" }, { "tr", "az" } },
        { "windows-1257", Family::SingleByte, { "windows-1257" }, kBaltic },
        { "ISO-8859-13", Family::SingleByte, { "ISO-8859-13" }, kBaltic },
        { "ISO-8859-4", Family::SingleByte, { "ISO-8859-4" }, kBaltic },
        { "windows-1255", Family::SingleByte, { "windows-1255" }, { "he", "yi" } },
        { "ISO-8859-8", Family::SingleByte, { "ISO-8859-8", "ISO-8859-8-I" }, { "he", "yi" } },
        { "windows-1256", Family::SingleByte, { "windows-1256" }, { "ar", "fa", "ur" } },
        { "ISO-8859-6", Family::SingleByte, { "ISO-8859-6" }, { "ar" } },
        { "windows-874", Family::SingleByte, { "windows-874", "TIS-620" }, { "th" } },
        { "windows-1258", Family::SingleByte, { "windows-1258" }, { "vi" } },
        // Romanian with "ș" and "ț", whose bytes windows-1250 and ISO-8859-2 read as "ş" and
        // "ţ", which stood in for them: the same letters. Its quotation marks "„" and "”", which
        // the others read as letters, tell it.
        { "ISO-8859-16", Family::SingleByte, { "ISO-8859-16" }, { "ro" } },
    } };

    // How much a detector's confidence of 100 (uchardet's answer) adds to a code page's
    // plausibility (0 to 1), and how much the preferred language adds: enough to decide between
    // code pages whose readings are about equally plausible, never enough to prefer an implausible
    // one.
    constexpr double kVoteWeight = 0.3;
    constexpr double kLanguageWeight = 0.05;
    // An 8-bit code page one of whose languages the text's common ASCII words are in gains up to
    // this much: enough to decide between readings whose letters above 0x7F are alike plausible
    // (Italian "può" or Latvian "puņ", beside "il" and "di"), not to prefer an implausible one.
    constexpr double kCommonWordWeight = 0.1;
    // A language's common words count fully where at least kCommonWordEvidence of a text's
    // words, and one in kCommonWordsPer, are its: running text in a language has many more,
    // while a word shared with another language ("un" is Latvian too) is one among many.
    constexpr int kCommonWordEvidence = 2;
    constexpr int kCommonWordsPer = 5;

    // How much a text's common words are those of one of the languages, from 0 to 1.
    double CommonWordShare(const Languages& languages, const latin::CommonWordCounts& counts)
    {
        int most = 0;
        for (const std::string_view language : languages) {
            if (language.empty())
                break;
            most = std::max(most, counts.Of(language));
        }
        const int needed = std::max(kCommonWordEvidence, counts.Words() / kCommonWordsPer);
        return std::min(1.0, static_cast<double>(most) / needed);
    }

    // A reading that breaks the usual shape of its script's text (Korean without spaces between
    // words, Chinese with them, Japanese without kana) counts this much of its plausibility.
    constexpr double kShapePenalty = 0.6;
    // A reading's faults (bytes it cannot read, C1 controls, private use) as a share of its
    // characters above 0x7F count this many times against it: text in the right code page has
    // none, so a code page that reads the bytes as anything else is as good as ruled out, while
    // a long file with a broken byte or two is still told as the code page it is in.
    constexpr double kFaultWeight = 10;
    // A reading in a double-byte code page whose every high byte pairs into a common character
    // gains this much: bytes that do so are rarely anything but that text, while a short text
    // in such a code page also reads as plausible letters in some 8-bit one (GBK's "中文" as
    // KOI8-R's "жпнд"), which a detector, unsure on a few bytes, often names. It outweighs the
    // detector's answer, so that a short CJK text is told as such.
    constexpr double kCommonPairsWeight = 0.35;
    // In an 8-bit code page's reading, each implausible character counts this many times: one is
    // seldom found in the right reading, so a reading with a few is far less likely than its
    // share says (a Polish "sąsiad" read as "s±siad").
    constexpr double kImplausibleWeight = 2;

    // Names are compared as CodePage compares them: any case, '-' and '_' ignored.
    std::string FoldName(std::string_view name)
    {
        std::string folded;
        for (const char byte : name) {
            if (byte != '-' && byte != '_')
                folded.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(byte))));
        }
        return folded;
    }

    using Converter = IcuConverter;

    struct DetectorDeleter {
        void operator()(uchardet_t detector) const noexcept { uchardet_delete(detector); }
    };

    // Counts the byte sequences a converter cannot read, and puts U+FFFD in their place.
    void CountingCallback(const void* context, UConverterToUnicodeArgs* arguments, const char*,
        int32_t, UConverterCallbackReason reason, UErrorCode* status)
    {
        if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
            return;
        ++*static_cast<int*>(const_cast<void*>(context));
        *status = U_ZERO_ERROR;
        static constexpr UChar kReplacement = 0xFFFD;
        ucnv_cbToUWriteUChars(arguments, &kReplacement, 1, 0, status);
    }

    // A sample read in one code page: the characters, where each begins in the sample, and how
    // many of them are not text (bytes the code page cannot read, and IsNotText).
    struct Reading {
        std::u16string text;
        std::vector<int32_t> offsets; // of each UTF-16 unit of `text`
        int faults = 0;
        int nonAscii = 0; // characters above U+007F, each fault among them
    };

    // C1 controls, private use, and the currency sign "¤", which text hardly ever holds and
    // which is what ISO-8859-1 and windows-1252 read ISO-8859-15's euro sign as.
    bool IsNotText(UChar32 character)
    {
        return (character >= 0x80 && character <= 0x9F)
            || (character >= 0xE000 && character <= 0xF8FF) || character == 0xFFFD
            || character == 0xA4;
    }

    // The candidate's converter, opened once per thread and reset for each use: opening one
    // costs far more than reading a sample with it, and the joiner tells every file it joins.
    // Null when there is no converter for the code page (OpenIcuConverter).
    UConverter* CachedConverter(std::size_t candidateIndex)
    {
        struct Cache {
            std::array<Converter, kCandidates.size()> converters;
            std::array<bool, kCandidates.size()> tried {};
        };
        thread_local Cache cache;
        if (!cache.tried[candidateIndex]) {
            cache.tried[candidateIndex] = true;
            cache.converters[candidateIndex] = OpenIcuConverter(kCandidates[candidateIndex].name);
        }
        UConverter* const converter = cache.converters[candidateIndex].get();
        if (converter)
            ucnv_reset(converter);
        return converter;
    }

    // The converter of any code page by its name, opened once per thread and reset for each use;
    // for the document's code page where no candidate reads alike, and for UTF-8. Null when ICU
    // cannot open it.
    UConverter* CachedConverterNamed(const std::string& name)
    {
        thread_local std::vector<std::pair<std::string, Converter>> cache;
        auto found = std::find_if(
            cache.begin(), cache.end(), [&name](const auto& entry) { return entry.first == name; });
        if (found == cache.end()) {
            cache.emplace_back(name, OpenIcuConverter(name));
            found = std::prev(cache.end());
        }
        UConverter* const converter = found->second.get();
        if (converter)
            ucnv_reset(converter);
        return converter;
    }

    // Reads the sample with the converter. A character cut off by the sample's end is left out:
    // the sample may end inside one. Where each character begins is kept only when asked for, by
    // the scoring of double-byte code pages, which looks at the bytes.
    std::optional<Reading> ReadWith(
        UConverter* converter, bool wantOffsets, std::string_view sample)
    {
        if (!converter)
            return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        Reading reading;
        int undecodable = 0;
        ucnv_setToUCallBack(converter, CountingCallback, &undecodable, nullptr, nullptr, &status);
        // No code page here makes more UTF-16 units of a sample than it has bytes.
        reading.text.resize(sample.size() + 1);
        if (wantOffsets)
            reading.offsets.resize(sample.size() + 1);
        UChar* target = reading.text.data();
        const char* source = sample.data();
        ucnv_toUnicode(converter, &target, target + reading.text.size(), &source,
            sample.data() + sample.size(), wantOffsets ? reading.offsets.data() : nullptr, false,
            &status);
        // The callback's context is a local: it must not outlive this call.
        UErrorCode resetStatus = U_ZERO_ERROR;
        ucnv_setToUCallBack(
            converter, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &resetStatus);
        if (U_FAILURE(status))
            return std::nullopt;
        const auto length = static_cast<std::size_t>(target - reading.text.data());
        reading.text.resize(length);
        if (wantOffsets)
            reading.offsets.resize(length);
        reading.faults = undecodable;
        for (const char16_t unit : reading.text) {
            if (unit < 0x80)
                continue;
            if (IsNotText(unit) && unit != 0xFFFD)
                ++reading.faults;
            // The second half of a surrogate pair is not counted again.
            if (!(unit >= 0xDC00 && unit <= 0xDFFF))
                ++reading.nonAscii;
        }
        return reading;
    }

    // What an 8-bit code page reads each byte above 0x7F as; kUnread where it reads none. Every
    // byte of such a code page is read on its own, so a table read once from ICU reads a sample
    // as ICU does, for a fraction of the cost: every file a join checks may be read in all of
    // them.
    constexpr char16_t kUnread = 0xFFFF;
    using ByteTable = std::array<char16_t, 128>;

    ByteTable ReadByteTable(UConverter* converter)
    {
        ByteTable table;
        for (std::size_t index = 0; index < table.size(); ++index) {
            const char byte = static_cast<char>(0x80 + index);
            const std::optional<Reading> reading
                = ReadWith(converter, false, std::string_view(&byte, 1));
            table[index] = reading && reading->text.size() == 1
                    && !(reading->faults > 0 && reading->text[0] == 0xFFFD)
                ? reading->text[0]
                : kUnread;
        }
        return table;
    }

    // The candidate's table, read once per thread; null when ICU cannot open its code page.
    const ByteTable* CachedByteTable(std::size_t candidateIndex)
    {
        struct Cache {
            std::array<std::optional<ByteTable>, kCandidates.size()> tables;
            std::array<bool, kCandidates.size()> tried {};
        };
        thread_local Cache cache;
        if (!cache.tried[candidateIndex]) {
            cache.tried[candidateIndex] = true;
            if (UConverter* const converter = CachedConverter(candidateIndex))
                cache.tables[candidateIndex] = ReadByteTable(converter);
        }
        const std::optional<ByteTable>& table = cache.tables[candidateIndex];
        return table ? &*table : nullptr;
    }

    // Reads the sample with an 8-bit code page's table, as ReadWith reads it with its converter.
    Reading ReadWithTable(const ByteTable& table, std::string_view sample)
    {
        Reading reading;
        reading.text.resize(sample.size());
        for (std::size_t index = 0; index < sample.size(); ++index) {
            const auto byte = static_cast<unsigned char>(sample[index]);
            if (byte < 0x80) {
                reading.text[index] = byte;
                continue;
            }
            const char16_t character = table[byte - 0x80];
            ++reading.nonAscii;
            if (character == kUnread || IsNotText(character))
                ++reading.faults;
            reading.text[index] = character == kUnread ? char16_t { 0xFFFD } : character;
        }
        return reading;
    }

    // Reads the sample in the candidate's code page.
    std::optional<Reading> Read(std::size_t candidateIndex, std::string_view sample)
    {
        if (kCandidates[candidateIndex].family == Family::SingleByte) {
            const ByteTable* const table = CachedByteTable(candidateIndex);
            if (!table)
                return std::nullopt;
            return ReadWithTable(*table, sample);
        }
        return ReadWith(CachedConverter(candidateIndex), true, sample);
    }

    bool InRange(unsigned char byte, unsigned char first, unsigned char last)
    {
        return byte >= first && byte <= last;
    }

    // Whether a multi-byte character is one of the common characters of its code page: by where
    // the national standard puts them, the frequent characters have a range of their own
    // (GB 2312's first level, Big5's frequent characters, JIS X 0208's first level and kana,
    // KS X 1001's Hangul), as do the common punctuation marks and full-width forms.
    bool IsCommon(Family family, std::string_view bytes)
    {
        if (bytes.size() != 2)
            return false;
        const auto lead = static_cast<unsigned char>(bytes[0]);
        const auto trail = static_cast<unsigned char>(bytes[1]);
        switch (family) {
        case Family::SimplifiedChinese:
            return InRange(trail, 0xA1, 0xFE)
                && (InRange(lead, 0xB0, 0xD7) || lead == 0xA1 || lead == 0xA3);
        case Family::TraditionalChinese:
            return InRange(lead, 0xA1, 0xA3) || InRange(lead, 0xA4, 0xC5)
                || (lead == 0xC6 && trail <= 0x7E);
        case Family::ShiftJis:
            return InRange(lead, 0x81, 0x83)
                || (InRange(lead, 0x88, 0x98) && !(lead == 0x88 && trail < 0x9F)
                    && !(lead == 0x98 && trail > 0x72));
        case Family::EucJp:
            return InRange(trail, 0xA1, 0xFE)
                && (InRange(lead, 0xA1, 0xA5) || InRange(lead, 0xB0, 0xCF));
        case Family::Korean:
            return InRange(trail, 0xA1, 0xFE)
                && (lead == 0xA1 || lead == 0xA3 || InRange(lead, 0xB0, 0xC8));
        case Family::SingleByte:
            break;
        }
        return false;
    }

    bool IsKana(UChar32 character) { return character >= 0x3040 && character <= 0x30FF; }

    bool IsAsciiLetter(char16_t unit) { return (unit | 0x20) >= u'a' && (unit | 0x20) <= u'z'; }

    // How many lead bytes a double-byte reading's characters have, against how many characters.
    // An alphabet written in UTF-8 has a lead byte or two for all its letters (Cyrillic's D0 and
    // D1, Hebrew's D7), which a double-byte code page reads as characters of a row or two, while
    // text in that code page spreads its characters over many rows: a reading of many different
    // characters from a few rows is an alphabet's UTF-8, not the code page's text. (A character
    // repeated thousands of times is one character, from one row.)
    class LeadVariety {
    public:
        void Add(std::string_view bytes, UChar32 character)
        {
            if (bytes.size() < 2)
                return;
            const auto lead = static_cast<unsigned char>(bytes[0]);
            if (!leads.test(lead)) {
                leads.set(lead);
                ++leadCount;
            }
            if (characterCount < kManyCharacters
                && std::find(characters.begin(), characters.begin() + characterCount, character)
                    == characters.begin() + characterCount)
                characters[characterCount++] = character;
        }

        bool FewLeads() const
        {
            return characterCount >= kManyCharacters && leadCount <= kFewLeads;
        }

    private:
        static constexpr int kManyCharacters = 12;
        static constexpr int kFewLeads = 3;
        std::bitset<256> leads;
        int leadCount = 0;
        std::array<UChar32, kManyCharacters> characters {};
        int characterCount = 0;
    };

    // How plausible a reading in a double-byte code page is: the share of its multi-byte
    // characters that are common ones, raised by kCommonPairsWeight, and lowered where the text
    // lacks its script's shape. A character beside an ASCII letter is not counted common: CJK
    // text seldom has one, while a Latin letter next to an ASCII one reads as a common character
    // in Big5 or Shift_JIS ("ł" and "u" of a Polish "długo" as Big5's "部"), and UTF-8's accented
    // letters do in GBK ("é" of "café" as "茅").
    double CjkPlausibility(Family family, std::string_view sample, const Reading& reading)
    {
        int multiByte = 0;
        int common = 0;
        int kana = 0;
        int spacedPairs = 0; // a space between two multi-byte characters, as Korean has them
        // A line break between two multi-byte characters: lines of one word each (a list of
        // Korean names) are not Korean without spaces.
        int brokenPairs = 0;
        int sinceMultiByte = -1; // ASCII characters since the last multi-byte one; -1: none yet
        bool spaceSince = false;
        bool onlyBreaksSince = false;
        LeadVariety variety;
        const auto length = static_cast<int32_t>(reading.text.size());
        for (int32_t index = 0; index < length;) {
            const int32_t start = index;
            UChar32 character;
            U16_NEXT(reading.text.data(), index, length, character);
            const auto begin = static_cast<std::size_t>(reading.offsets[start]);
            const std::size_t end
                = index < length ? static_cast<std::size_t>(reading.offsets[index]) : sample.size();
            const std::string_view bytes = sample.substr(begin, end - begin);
            if (character < 0x80) {
                if (sinceMultiByte >= 0) {
                    ++sinceMultiByte;
                    spaceSince = character == ' ' && sinceMultiByte == 1;
                    onlyBreaksSince = (character == '\r' || character == '\n')
                        && (sinceMultiByte == 1 || onlyBreaksSince);
                }
                continue;
            }
            ++multiByte;
            variety.Add(bytes, character);
            const bool besideLetter = (start > 0 && IsAsciiLetter(reading.text[start - 1]))
                || (index < length && IsAsciiLetter(reading.text[index]));
            common += IsCommon(family, bytes) && !besideLetter ? 1 : 0;
            kana += IsKana(character) ? 1 : 0;
            if (sinceMultiByte == 1 && spaceSince)
                ++spacedPairs;
            if (sinceMultiByte >= 1 && onlyBreaksSince)
                ++brokenPairs;
            sinceMultiByte = 0;
            spaceSince = false;
            onlyBreaksSince = false;
        }
        if (multiByte == 0)
            return 0;
        const double commonShare = static_cast<double>(common) / multiByte;
        double plausibility = commonShare * (1 + kCommonPairsWeight);
        const bool spaced = spacedPairs * 8 > multiByte;
        const bool unspaced = multiByte >= 8 && (spacedPairs + brokenPairs) * 20 < multiByte;
        if (family == Family::Korean ? unspaced : spaced)
            plausibility *= kShapePenalty;
        if ((family == Family::ShiftJis || family == Family::EucJp) && multiByte >= 6 && kana == 0)
            plausibility *= kShapePenalty;
        if (variety.FewLeads())
            plausibility *= kShapePenalty;
        return plausibility;
    }

    // Punctuation and signs that running text in an 8-bit code page commonly holds.
    bool IsCommonSign(UChar32 character)
    {
        static constexpr std::array<UChar32, 28> kSigns { 0x00A0, 0x00A1, 0x00A7, 0x00A9, 0x00AB,
            0x00B0, 0x00B7, 0x00BB, 0x00BF, 0x00D7, 0x0387, 0x2013, 0x2014, 0x2018, 0x2019, 0x201A,
            0x201C, 0x201D, 0x201E, 0x2022, 0x2026, 0x2039, 0x203A, 0x20AC, 0x2116, 0x060C, 0x061B,
            0x061F };
        return std::find(kSigns.begin(), kSigns.end(), character) != kSigns.end();
    }

    // A mark that belongs to the letter before it: an accent, a Thai vowel or tone mark.
    bool IsMark(UChar32 character)
    {
        const int8_t type = u_charType(character);
        return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK;
    }

    // Whether a reading's case counts as evidence. Telling weighs it: among readings of the same
    // bytes, the one that puts capitals only where words begin is likelier. Deciding whether a
    // text is foreign to a document is blind to it: a title in capitals is text of its code page
    // as much as one in small letters, and Cyrillic and Greek capitals are what the code pages
    // of the same alphabet read one another's small letters as.
    enum class Case { Told, Blind };

    // A word of a reading: its letters' scripts and case, enough to judge its shape.
    struct Word {
        int letters = 0;
        int nonAscii = 0; // letters and marks above 0x7F
        int marks = 0; // marks on its letters (Vietnamese tones, Thai vowels), not letters
        int upper = 0;
        bool laterUpper = false; // a capital after the first letter
        bool lower = false;
        UScriptCode script = USCRIPT_INVALID_CODE;
        bool mixedScripts = false;

        // An ASCII letter: Latin, with its case told without asking ICU, as most letters a
        // reading holds are.
        void AddAscii(UChar32 letter)
        {
            if (script == USCRIPT_INVALID_CODE)
                script = USCRIPT_LATIN;
            else if (script != USCRIPT_LATIN)
                mixedScripts = true;
            if (letter <= 'Z') {
                ++upper;
                laterUpper = laterUpper || letters > 0;
            } else {
                lower = true;
            }
            ++letters;
        }

        // `joined` maps scripts that count as one, where given. Gives the letter's own script.
        UScriptCode Add(UChar32 character, UScriptCode (*joined)(UScriptCode) = nullptr)
        {
            UErrorCode status = U_ZERO_ERROR;
            const UScriptCode ownScript = uscript_getScript(character, &status);
            if (IsMark(character)) {
                ++marks;
                ++nonAscii;
                return ownScript;
            }
            UScriptCode letterScript = ownScript;
            if (joined != nullptr)
                letterScript = joined(letterScript);
            if (letterScript == USCRIPT_INVALID_CODE) {
                // no script of its own: it takes the word's
            } else if (script == USCRIPT_INVALID_CODE) {
                script = letterScript;
            } else if (letterScript != script) {
                mixedScripts = true;
            }
            if (u_isupper(character)) {
                ++upper;
                laterUpper = laterUpper || letters > 0;
            } else if (u_islower(character)) {
                lower = true;
            }
            ++letters;
            nonAscii += character >= 0x80 ? 1 : 0;
            return ownScript;
        }

        // How plausible its letters above 0x7F are: 1 for a word in one script that is in lower
        // case, capitalised or caseless; half for one in capitals; 0 for capitals after small
        // letters, mixed scripts or a letter of no script. Blind to case, a word in one script is
        // plausible in any case.
        double Plausibility(Case letterCase) const
        {
            if (mixedScripts || script == USCRIPT_COMMON || script == USCRIPT_INHERITED)
                return 0;
            // Latin words hold mostly unaccented letters: a word of three letters or more that is
            // nearly all letters above 0x7F is another script read as Latin (Russian in
            // windows-1251 read in windows-1252 as "ñóááîòó").
            if (script == USCRIPT_LATIN && letters >= 3 && (nonAscii - marks) * 4 > letters * 3)
                return 0;
            if (!laterUpper || letterCase == Case::Blind)
                return 1;
            return lower ? 0 : 0.5;
        }
    };

    // Scripts whose text runs its letters together in one "word" (Chinese with kana, Korean
    // Hangul with Hanja) count as one script in a Unicode reading.
    UScriptCode JoinedScript(UScriptCode script)
    {
        switch (script) {
        case USCRIPT_HIRAGANA:
        case USCRIPT_KATAKANA:
        case USCRIPT_HANGUL:
        case USCRIPT_BOPOMOFO:
        case USCRIPT_KATAKANA_OR_HIRAGANA:
            return USCRIPT_HAN;
        case USCRIPT_COMMON: // the prolonged sound mark "ー", combining marks
        case USCRIPT_INHERITED:
            return USCRIPT_INVALID_CODE;
        default:
            return script;
        }
    }

    // A sign that text in any script may hold, in a reading of the whole of Unicode (UTF-8):
    // punctuation, and symbols from the general punctuation block on (CJK punctuation, full-width
    // forms, emoji). The Latin-1 signs beyond the common ones (such as "¼", what a GBK title
    // reads as in UTF-8) are not.
    bool IsUnicodeSign(UChar32 character)
    {
        if (IsCommonSign(character))
            return true;
        if (character < 0x2000)
            return false;
        switch (u_charType(character)) {
        case U_SPACE_SEPARATOR:
        case U_DASH_PUNCTUATION:
        case U_START_PUNCTUATION:
        case U_END_PUNCTUATION:
        case U_CONNECTOR_PUNCTUATION:
        case U_OTHER_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
        case U_MODIFIER_SYMBOL:
        case U_OTHER_SYMBOL:
        case U_OTHER_NUMBER:
            return true;
        default:
            return false;
        }
    }

    // How a reading's characters above 0x7F are judged: as an 8-bit code page's, or as UTF-8's,
    // where any script may appear and a lone letter of a non-Latin alphabet is not evidence of
    // text (what a short GBK word often reads as: "注" as the Hebrew "ע").
    enum class Letters { EightBit, Unicode };

    // How plausible a reading's characters above 0x7F are, from 0 to 1, and how much evidence they
    // give: the letters above 0x7F in words of two letters or more (a stray byte reads as a word
    // of one, or as no letter at all).
    struct LetterScore {
        double plausibility = 0;
        int evidence = 0;
        // How many characters above 0x7F are implausible: each such letter of a word counted by
        // how implausible its word is, and each sign that text seldom holds.
        double implausible = 0;
    };

    // A sign that is neither a letter nor a common sign, written against a letter (what KOI8-R
    // reads a Ukrainian "і" as: "зм╕ни", "файл╕"), breaks a word that the right code page reads
    // whole: it counts against the reading this many times more than an implausible character.
    constexpr double kBrokenWordWeight = 2;

    // A letter of one of a code page's languages but not of the language its text is read as
    // counts this much of a letter of that language: text in one language may quote a name in
    // another, while a reading that mixes the letters of several is mostly another code page's.
    constexpr double kOtherLanguageLetter = 0.25;

    // Cyrillic letters read in an 8-bit code page are weighed by their frequencies from this many
    // on: Hebrew in windows-1255 read in windows-1251 is lower-case Cyrillic in words of a
    // plausible shape, but with "ъ", "щ" and "ш" as frequent as "о", and no "ы", "ь" or "я".
    // Fewer letters tell their language's frequencies too loosely (a Russian sentence of 40
    // letters may measure 0.69).
    constexpr int kLeastCyrillicLetters = 150;

    // How much of its plausibility a reading of Cyrillic letters keeps, by how alike their
    // frequencies are to a Cyrillic language's (cyrillic::Likeness): all of it from
    // kCyrillicAlike on (text of a few hundred letters in any of them measures 0.84 or more,
    // Hebrew read as Cyrillic mostly 0.5 to 0.7), none at kCyrillicUnlike or below, in
    // proportion between.
    constexpr double kCyrillicAlike = 0.8;
    constexpr double kCyrillicUnlike = 0.5;

    double CyrillicFrequencyFactor(double likeness)
    {
        return std::clamp(
            (likeness - kCyrillicUnlike) / (kCyrillicAlike - kCyrillicUnlike), 0.0, 1.0);
    }

    // The Latin letters above 0x7F of a reading's words, each with the plausibility of its words.
    class LatinLetters {
    public:
        void Add(char16_t letter, double plausibility)
        {
            const char16_t small = SmallLetter(letter);
            const auto found = std::find_if(weights.begin(), weights.end(),
                [small](const auto& entry) { return entry.first == small; });
            if (found != weights.end())
                found->second += plausibility;
            else
                weights.emplace_back(small, plausibility);
        }

        // How many of them are plausible for the code page's languages: those of the language
        // that holds the most of them, and kOtherLanguageLetter of those of its other languages.
        // A code page with a language of no known Latin alphabet takes any.
        double Plausible(const Languages& languages) const
        {
            std::array<std::u16string_view, std::tuple_size_v<Languages>> alphabets;
            std::size_t count = 0;
            for (const std::string_view language : languages) {
                if (language.empty())
                    break;
                const std::optional<std::u16string_view> alphabet = latin::Alphabet(language);
                if (!alphabet)
                    return Total();
                alphabets[count++] = *alphabet;
            }
            std::array<double, std::tuple_size_v<Languages>> plausible {};
            for (const auto& [letter, weight] : weights) {
                std::uint32_t holding = 0; // bit i: the alphabet of language i holds the letter
                for (std::size_t index = 0; index < count; ++index)
                    holding |= Holds(alphabets[index], letter) ? 1U << index : 0;
                if (holding == 0)
                    continue;
                for (std::size_t index = 0; index < count; ++index)
                    plausible[index]
                        += (holding >> index & 1) ? weight : kOtherLanguageLetter * weight;
            }
            return count == 0 ? 0 : *std::max_element(plausible.begin(), plausible.begin() + count);
        }

        double Total() const
        {
            double total = 0;
            for (const auto& entry : weights)
                total += entry.second;
            return total;
        }

    private:
        // In small letters; a capital whose small letter is ASCII (Turkish "İ") is its own.
        static char16_t SmallLetter(char16_t letter)
        {
            const UChar32 small = u_tolower(letter);
            return small >= 0x80 && small <= 0xFFFF ? static_cast<char16_t>(small) : letter;
        }

        static bool Holds(std::u16string_view alphabet, char16_t letter)
        {
            return letter < 0x80 || alphabet.find(letter) != std::u16string_view::npos
                || (letter == u'İ' && alphabet.find(u'ı') != std::u16string_view::npos);
        }

        std::vector<std::pair<char16_t, double>> weights;
    };

    // By the share of the characters above 0x7F that are letters in words of a plausible shape,
    // or common signs. Given the languages of an 8-bit code page, its Latin letters must also be
    // those of one of them.
    LetterScore ScoreLetters(const Reading& reading, Letters letters,
        const Languages* languages = nullptr, Case letterCase = Case::Told)
    {
        double plausible = 0;
        int nonAscii = 0;
        int evidence = 0;
        Word word;
        std::u16string wordLatin; // the word's Latin letters (and marks) above 0x7F
        LatinLetters latin;
        cyrillic::LetterCounts cyrillicLetters {};
        int cyrillicCount = 0;
        const auto endWord = [&]() {
            double wordPlausibility = word.Plausibility(letterCase);
            if (letters == Letters::Unicode && word.letters == 1 && word.nonAscii == 1
                && word.script != USCRIPT_LATIN && word.script != USCRIPT_HAN)
                wordPlausibility = 0;
            plausible += (word.nonAscii - static_cast<int>(wordLatin.size())) * wordPlausibility;
            for (const char16_t letter : wordLatin)
                latin.Add(letter, wordPlausibility);
            evidence += word.letters >= 2 ? word.nonAscii : 0;
            word = Word {};
            wordLatin.clear();
        };
        const auto length = static_cast<int32_t>(reading.text.size());
        for (int32_t index = 0; index < length;) {
            UChar32 character;
            U16_NEXT(reading.text.data(), index, length, character);
            if (character < 0x80) {
                if (IsAsciiLetter(static_cast<char16_t>(character))) {
                    word.AddAscii(character);
                } else {
                    endWord();
                }
                continue;
            }
            ++nonAscii;
            if (u_isalpha(character) || (word.letters > 0 && IsMark(character))) {
                const UScriptCode script
                    = word.Add(character, letters == Letters::Unicode ? JoinedScript : nullptr);
                if (languages != nullptr && character <= 0xFFFF
                    && (script == USCRIPT_LATIN || script == USCRIPT_INHERITED))
                    wordLatin.push_back(static_cast<char16_t>(character));
                if (letters == Letters::EightBit && script == USCRIPT_CYRILLIC) {
                    const UChar32 small = u_tolower(character);
                    const std::optional<std::size_t> counted = small <= 0xFFFF
                        ? cyrillic::CountedAt(static_cast<char16_t>(small))
                        : std::nullopt;
                    if (counted) {
                        ++cyrillicLetters[*counted];
                        ++cyrillicCount;
                    }
                }
                continue;
            }
            const bool inWord = word.letters > 0;
            endWord();
            if (letters == Letters::Unicode ? IsUnicodeSign(character) : IsCommonSign(character))
                plausible += 1;
            else if (letters == Letters::EightBit
                && (inWord || (index < length && u_isalpha(reading.text[index]))))
                plausible -= kBrokenWordWeight;
        }
        endWord();
        if (nonAscii == 0)
            return {};
        plausible += languages != nullptr ? latin.Plausible(*languages) : latin.Total();
        double plausibility = std::max(0.0, 1 - kImplausibleWeight * (1 - plausible / nonAscii));
        if (cyrillicCount >= kLeastCyrillicLetters)
            plausibility *= CyrillicFrequencyFactor(cyrillic::Likeness(cyrillicLetters));
        return { plausibility, evidence, nonAscii - plausible };
    }

    // The most plausible a reading in a code page of the family can be.
    double MostPlausible(Family family)
    {
        return family == Family::SingleByte ? 1 : 1 + kCommonPairsWeight;
    }

    // The language and territory of a locale name: "zh_TW.UTF-8@x" gives "zh" and "zh_TW".
    struct Language {
        std::string language;
        std::string withTerritory;
    };

    Language LanguageOf(std::string_view localeName)
    {
        const std::size_t languageEnd
            = std::min(localeName.find_first_of("_-.@"), localeName.size());
        const std::size_t territoryEnd
            = std::min(localeName.find_first_of(".@"), localeName.size());
        std::string withTerritory(localeName.substr(0, territoryEnd));
        std::replace(withTerritory.begin(), withTerritory.end(), '-', '_');
        return { std::string(localeName.substr(0, languageEnd)), withTerritory };
    }

    bool Lists(const Candidate& candidate, std::string_view language)
    {
        return !language.empty()
            && std::find(candidate.languages.begin(), candidate.languages.end(), language)
            != candidate.languages.end();
    }

    // Whether the candidate is a code page of the preferred language: one listed for its
    // territory, or for the bare language when no code page is listed for the territory.
    bool IsPreferred(const Candidate& candidate, const Language& preferred)
    {
        if (preferred.language.empty())
            return false;
        const bool territoryListed = std::any_of(kCandidates.begin(), kCandidates.end(),
            [&preferred](const Candidate& other) { return Lists(other, preferred.withTerritory); });
        return territoryListed ? Lists(candidate, preferred.withTerritory)
                               : Lists(candidate, preferred.language);
    }

    int VoteFor(const Candidate& candidate, const std::vector<detail::Vote>& votes)
    {
        int confidence = 0;
        for (const detail::Vote& vote : votes) {
            const std::string voted = FoldName(vote.name);
            for (const std::string_view name : candidate.votedAs) {
                if (!name.empty() && FoldName(name) == voted)
                    confidence = std::max(confidence, vote.confidence);
            }
        }
        return confidence;
    }

    // A candidate's reading and how well it fits.
    struct Fit {
        const Candidate* candidate;
        Reading reading;
        double score = 0;
        bool preferred = false;
        // An 8-bit reading's letters above 0x7F in words of two letters or more, once weighed.
        int letterEvidence = 0;
        // How much the text's common words are those of one of the code page's languages, from 0
        // to 1 (8-bit code pages only).
        double commonWordShare = 0;
    };

    // How much the detector's vote for a fit counts. A detector tells short Latin texts poorly
    // (a line of Italian with one "à" is ISO-8859-13 to uchardet, which reads it as "ą"): on an
    // 8-bit reading with fewer than kVoteEvidence letters above 0x7F in words, its vote counts
    // that share of a vote, less than the text's common words count.
    constexpr int kVoteEvidence = 4;

    double VoteWeight(const Fit& fit)
    {
        if (fit.candidate->family != Family::SingleByte)
            return kVoteWeight;
        return kVoteWeight * std::min(1.0, static_cast<double>(fit.letterEvidence) / kVoteEvidence);
    }

    // A fit's score but for its reading's plausibility: the detector's vote, the preferred
    // language, and its faults.
    double ScoreWithout(const Fit& fit, const std::vector<detail::Vote>& votes)
    {
        return kVoteWeight * VoteFor(*fit.candidate, votes) / 100.0
            + (fit.preferred ? kLanguageWeight : 0.0) + kCommonWordWeight * fit.commonWordShare
            - kFaultWeight * fit.reading.faults / std::max(1, fit.reading.nonAscii);
    }

    // Among fits that read the bytes as the same text any one is right: the one told is the
    // preferred language's, else the first in the order of preference (GBK rather than GB18030
    // for text that has no four-byte characters).
    const Fit& Representative(const std::vector<const Fit*>& sameText)
    {
        const auto preferred = std::find_if(
            sameText.begin(), sameText.end(), [](const Fit* fit) { return fit->preferred; });
        return preferred != sameText.end() ? **preferred : *sameText.front();
    }

    const Fit& BestFit(const std::vector<Fit>& fits)
    {
        // Readings of the same text score as their best member.
        const Fit* best = nullptr;
        double bestScore = -std::numeric_limits<double>::infinity();
        for (const Fit& fit : fits) {
            if (fit.score > bestScore) {
                best = &fit;
                bestScore = fit.score;
            }
        }
        std::vector<const Fit*> sameText;
        for (const Fit& fit : fits) {
            if (fit.reading.text == best->reading.text)
                sameText.push_back(&fit);
        }
        return Representative(sameText);
    }

    // The detector's votes, asked for only where they could change what is told.
    using Detector = std::function<std::vector<detail::Vote>()>;

    // Weighs the readings that can still win, from the highest bound down, and gives their
    // scores without the detector's vote; the others score below any score.
    // A reading is weighed where it may score within `margin` of the best: a runner-up to name
    // needs its score.
    void WeighReadings(std::vector<Fit>& fits, std::string_view sample, double margin)
    {
        // Weighing a reading's plausibility is what costs; the readings that cannot win even
        // at their most plausible and with the detector's vote (most are ruled out by their
        // faults) are not weighed.
        for (Fit& fit : fits)
            fit.score = ScoreWithout(fit, {}) + MostPlausible(fit.candidate->family) + kVoteWeight;
        std::vector<Fit*> byBound;
        for (Fit& fit : fits)
            byBound.push_back(&fit);
        std::stable_sort(byBound.begin(), byBound.end(),
            [](const Fit* left, const Fit* right) { return left->score > right->score; });
        double bestScore = -std::numeric_limits<double>::infinity();
        for (Fit* fit : byBound) {
            if (fit->score < bestScore - margin) {
                fit->score = -std::numeric_limits<double>::infinity();
                continue;
            }
            // From 0 to 1 for 8-bit code pages, up to MostPlausible for double-byte ones.
            double plausibility = 0;
            if (fit->candidate->family == Family::SingleByte) {
                const LetterScore letters
                    = ScoreLetters(fit->reading, Letters::EightBit, &fit->candidate->languages);
                plausibility = letters.plausibility;
                fit->letterEvidence = letters.evidence;
            } else {
                plausibility = CjkPlausibility(fit->candidate->family, sample, fit->reading);
            }
            fit->score = ScoreWithout(*fit, {}) + plausibility;
            bestScore = std::max(bestScore, fit->score);
        }
    }

    // Whether the detector's vote could change the best fit: another reading of other text
    // scores within a vote of it.
    bool VoteCouldDecide(const std::vector<Fit>& fits)
    {
        const Fit& leader = BestFit(fits);
        return std::any_of(fits.begin(), fits.end(), [&leader](const Fit& fit) {
            return &fit != &leader && fit.score + kVoteWeight >= leader.score
                && fit.reading.text != leader.reading.text;
        });
    }

    // The legacy code page told for a sample, and its score.
    struct LegacyTold {
        std::string_view name;
        double score;
        // The code page reading the sample as other text that scores best after it, where one
        // scores within the margin asked for; empty otherwise.
        std::string_view runnerUp = {};
    };

    // Among the fits that read the sample as other text than `best`, the best one's
    // representative and its score.
    std::pair<const Fit*, double> RunnerUp(const std::vector<Fit>& fits, const Fit& best)
    {
        const Fit* runnerUp = nullptr;
        for (const Fit& fit : fits) {
            if (fit.reading.text != best.reading.text
                && (runnerUp == nullptr || fit.score > runnerUp->score))
                runnerUp = &fit;
        }
        if (runnerUp == nullptr || runnerUp->score == -std::numeric_limits<double>::infinity())
            return { nullptr, 0 };
        std::vector<const Fit*> sameText;
        for (const Fit& fit : fits) {
            if (fit.reading.text == runnerUp->reading.text)
                sameText.push_back(&fit);
        }
        return { &Representative(sameText), runnerUp->score };
    }

    LegacyTold TellLegacyScored(std::string_view sample, std::string_view preferredLanguage,
        const Detector& detector, double margin = 0)
    {
        const Language preferred = LanguageOf(preferredLanguage);
        std::vector<Fit> fits;
        for (std::size_t index = 0; index < kCandidates.size(); ++index) {
            std::optional<Reading> reading = Read(index, sample);
            if (reading)
                fits.push_back({ &kCandidates[index], std::move(*reading), 0, false });
        }
        if (fits.empty())
            return { "windows-1252", -std::numeric_limits<double>::infinity() };
        const latin::CommonWordCounts commonWords(sample);
        for (Fit& fit : fits) {
            fit.preferred = IsPreferred(*fit.candidate, preferred);
            if (fit.candidate->family == Family::SingleByte)
                fit.commonWordShare = CommonWordShare(fit.candidate->languages, commonWords);
        }
        WeighReadings(fits, sample, margin);
        // Asking the detector costs about as much as weighing the readings; where one reading
        // leads by more than a vote, its answer changes nothing.
        if (VoteCouldDecide(fits)) {
            const std::vector<detail::Vote> votes = detector();
            for (Fit& fit : fits)
                fit.score += VoteWeight(fit) * VoteFor(*fit.candidate, votes) / 100.0;
        }
        const Fit& best = BestFit(fits);
        double score = best.score;
        for (const Fit& fit : fits) {
            if (fit.reading.text == best.reading.text)
                score = std::max(score, fit.score);
        }
        LegacyTold told { best.candidate->name, score };
        if (margin > 0) {
            const auto [runnerUp, runnerUpScore] = RunnerUp(fits, best);
            if (runnerUp != nullptr && runnerUpScore >= score - margin)
                told.runnerUp = runnerUp->candidate->name;
        }
        return told;
    }

    ToldCodePage TellLegacyAsking(
        std::string_view sample, std::string_view preferredLanguage, const Detector& detector)
    {
        return { ToldCodePage::Kind::Legacy,
            std::string(TellLegacyScored(sample, preferredLanguage, detector).name) };
    }

    // --- How well one code page reads a text ---

    // Enough evidence to decide on a code page: this many characters above 0x7F that only text
    // in it would give. A stray byte or two, a lone lead byte before a line break, is not a code
    // page. Measured on the thin cases and short titles of the tests: no stray byte gives more
    // than one double-byte or UTF-8 character, nor more than two letters in words of an 8-bit
    // reading (a stray byte is mostly a word of one letter, or none), while a two-character
    // Chinese title gives two double-byte characters.
    constexpr int kLeastMultiByteEvidence = 2; // double-byte or UTF-8 characters
    constexpr int kLeastLetterEvidence = 3; // letters above 0x7F in words of an 8-bit reading
    // A reading is valid while its faults are at most this share of its characters above 0x7F: a
    // long file with a broken byte or two is still read as the text it is.
    constexpr double kFaultTolerance = 1.0 / 200;
    // A reading is plausible text from this share of its most plausible score on.
    constexpr double kPlausible = 0.75;
    // Another code page reads a text plainly better than the one it is judged against when its
    // reading is plausible and the other's is invalid, or at least this much less plausible.
    // A UTF-8 text with this many multi-byte characters in its sample is told UTF-8 without more
    // ado: text in a legacy code page is hardly ever valid UTF-8 for so long.
    constexpr int kSurelyUtf8 = 16;
    // A shorter UTF-8 text's reading is weighed against the legacy readings: its plausibility on
    // the double-byte scale, and this much for each multi-byte character that is valid UTF-8 (up
    // to kUtf8ValidCap of them): "café" stays UTF-8, while GBK's "目录", which UTF-8 reads as
    // "Ŀ¼", is told GBK.
    constexpr double kUtf8ValidWeight = 0.2;
    constexpr int kUtf8ValidCap = 4;
    // Two code pages that read a text as other text are a close call where their scores are
    // within this of each other: the text does not settle between them.
    constexpr double kCloseCall = 0.1;

    // The part of a sample on which candidates are ruled out first, before the whole sample.
    // Larger than the first look: on bench/run.sh's files of random GBK pairs, a first part of 512
    // bytes ruled out so few that their checks took 43 ms instead of 29 ms.
    constexpr std::size_t kFirstPart = 1024;

    std::string_view FirstPart(std::string_view sample) { return sample.substr(0, kFirstPart); }

    // One character repeated any number of times is no evidence of a code page: a reading needs
    // this many different characters above 0x7F to be told surely.
    constexpr int kLeastDistinct = 2;

    // How a text reads in one code page.
    struct Judgement {
        Reading reading;
        double plausibility = 0; // 0 to 1, blind to case
        int evidence = 0;
        int leastEvidence = kLeastMultiByteEvidence;
        int distinct = 0; // different characters above 0x7F, counted up to kMostDistinctCounted

        bool Valid() const
        {
            return reading.faults <= kFaultTolerance * std::max(1, reading.nonAscii);
        }
        bool ReadsWell() const { return Valid() && plausibility >= kPlausible; }
        bool Sure() const
        {
            return ReadsWell() && evidence >= leastEvidence && distinct >= kLeastDistinct;
        }
    };

    constexpr int kMostDistinctCounted = 16;

    // The different characters above 0x7F a reading holds (U+FFFD, a fault, is none), up to
    // kMostDistinctCounted: enough to tell a character repeated from text.
    int DistinctCharacters(const Reading& reading)
    {
        std::array<char16_t, kMostDistinctCounted> seen {};
        int count = 0;
        for (const char16_t unit : reading.text) {
            if (unit < 0x80 || unit == 0xFFFD
                || std::find(seen.begin(), seen.begin() + count, unit) != seen.begin() + count)
                continue;
            seen[count++] = unit;
            if (count == kMostDistinctCounted)
                break;
        }
        return count;
    }

    bool IsUtf8Name(std::string_view name) { return FoldName(name) == "UTF8"; }

    // How a code page's readings are judged: by its family's rule of plausibility, and for an
    // 8-bit code page, by the alphabets of its languages where they are known.
    struct Rule {
        std::optional<Family> family; // none: a double-byte code page the teller has no rule for
        const Languages* languages = nullptr; // none: any letter
    };

    // A candidate's rule where one reads alike, else by whether the code page has lead bytes.
    Rule FindRuleOf(std::string_view codePage)
    {
        for (const Candidate& candidate : kCandidates) {
            if (ReadsAlike(candidate.name, codePage))
                return { candidate.family, &candidate.languages };
        }
        if (CodePage::FromName(codePage).LeadRangeCount() == 0)
            return { Family::SingleByte };
        return {};
    }

    // FindRuleOf, found once per name and thread: every judgement asks, and comparing the names
    // costs more than judging a short sample.
    Rule RuleOf(std::string_view codePage)
    {
        thread_local std::vector<std::pair<std::string, Rule>> known;
        const auto found = std::find_if(known.begin(), known.end(),
            [codePage](const auto& entry) { return entry.first == codePage; });
        if (found != known.end())
            return found->second;
        known.emplace_back(std::string(codePage), FindRuleOf(codePage));
        return known.back().second;
    }

    std::optional<Judgement> JudgeUtf8(std::string_view sample)
    {
        std::optional<Reading> reading = ReadWith(CachedConverterNamed("UTF-8"), false, sample);
        if (!reading)
            return std::nullopt;
        Judgement judged { std::move(*reading) };
        judged.plausibility
            = ScoreLetters(judged.reading, Letters::Unicode, nullptr, Case::Blind).plausibility;
        // Every multi-byte character of valid UTF-8 is evidence, a lone one a little.
        judged.evidence = judged.reading.nonAscii - judged.reading.faults;
        judged.distinct = DistinctCharacters(judged.reading);
        return judged;
    }

    // How `sample` reads in `codePage`, blind to case; none when ICU cannot open it.
    std::optional<Judgement> Judge(std::string_view codePage, std::string_view sample)
    {
        if (IsUtf8Name(codePage))
            return JudgeUtf8(sample);
        const Rule rule = RuleOf(codePage);
        const std::optional<Family> family = rule.family;
        const std::string converterName = ConverterName(codePage);
        std::optional<Reading> reading
            = ReadWith(CachedConverterNamed(converterName), family != Family::SingleByte, sample);
        if (!reading)
            return std::nullopt;
        Judgement judged { std::move(*reading) };
        if (family == Family::SingleByte) {
            const LetterScore score
                = ScoreLetters(judged.reading, Letters::EightBit, rule.languages, Case::Blind);
            judged.plausibility = score.plausibility;
            judged.evidence = score.evidence;
            judged.leastEvidence = kLeastLetterEvidence;
        } else if (family) {
            judged.plausibility
                = CjkPlausibility(*family, sample, judged.reading) / MostPlausible(*family);
            judged.evidence = judged.reading.nonAscii;
        } else {
            // No rule of plausibility: valid text is taken as it reads.
            judged.plausibility = 1;
            judged.evidence = judged.reading.nonAscii;
        }
        judged.distinct = DistinctCharacters(judged.reading);
        return judged;
    }

    // --- Whether a text is foreign to a document ---

    // One or two faults among text that a code page otherwise reads as its own (a lone lead byte
    // at a line's end, a byte cut by an old editor) are broken bytes of that text, not evidence
    // of another code page; nor are more in a long text, up to kFaultTolerance of it.
    constexpr int kStrayFaults = 2;

    bool ReadsCleanly(const Judgement& judged)
    {
        return judged.reading.faults <= std::max(
                   static_cast<double>(kStrayFaults), kFaultTolerance * judged.reading.nonAscii);
    }

    // Valid UTF-8 with this many multi-byte characters proves itself against a legacy code page
    // that reads the bytes without faults too: legacy text is valid UTF-8 by chance for a
    // character or two (a two-character GBK title one time in 140), hardly ever for this many.
    constexpr int kUtf8Proof = 4;

    // Where a document's code page reads a text without faults, another reading may outweigh it
    // in two ways, both by statistics blind to case, and kOverwhelming more plausible:
    // - where the document's reading is implausible throughout (at most kImplausible: CJK
    //   characters glued to Latin letters, Cyrillic letters inside Latin words), from
    //   kLeastImplausible characters above 0x7F on;
    // - otherwise only on long text, from kForeignFloor characters above 0x7F on: titles and
    //   headings (Chinese words with spaces, capitals) are noise to statistics of shape.
    // Measured on OwnTextTest's 7,790 short pieces of own text (36 languages, 33 code pages) and
    // 3,213 files of other text, with one machine's translations corpus:
    // - told case, 189 of 780 windows-1251 pieces are told foreign (ISO-8859-7, KOI8-R and
    //   ISO-8859-5 alike); blind to case, none, with a margin from 0.3 to 0.5;
    // - with a floor of 3 rather than 64, Chinese and Korean words with a space between are told
    //   foreign (GBK and EUC-KR read each other's with the shape of their own);
    // - no piece is told foreign with a least of 3 for a reading implausible throughout; 4
    //   leaves a margin (fragments of words, such as a Turkish "üğü" cut from a longer word,
    //   read implausible in their own code page). Files of other text missed: 161 with 3 or 4,
    //   200 with 6 (most of them Latin text with one or two accented letters);
    // - Korean in a GBK document, whose every character GBK reads as a common one, is 0.59
    //   against 0.98: a margin of 0.4 missed it.
    constexpr double kOverwhelming = 0.35;
    constexpr double kImplausible = 0.1;
    constexpr int kLeastImplausible = 4;
    constexpr int kForeignFloor = 64;

    bool MayBeOutweighed(const Judgement& own)
    {
        if (own.plausibility <= kImplausible)
            return own.reading.nonAscii >= kLeastImplausible;
        return own.reading.nonAscii >= kForeignFloor && own.plausibility <= 1 - kOverwhelming;
    }

    bool Outweighs(const Judgement& other, const Judgement& own)
    {
        return other.plausibility - own.plausibility >= kOverwhelming;
    }

    // Whether a code page reads a text that the document's reads with faults as its own: validly,
    // plausibly, and with enough evidence. Where the document's reading has many faults, words of
    // one letter count as evidence too (Italian "è", French "à"): with so many faults, they are
    // not what a few stray bytes read as.
    constexpr int kManyFaults = 6;

    bool ReadsInstead(const Judgement& other, const Judgement& own)
    {
        if (other.Sure())
            return true;
        return own.reading.faults >= kManyFaults && other.ReadsWell()
            && other.reading.nonAscii >= other.leastEvidence && other.distinct >= kLeastDistinct;
    }

    // The number of characters a UTF-8 sample holds above 0x7F, by their lead bytes.
    int Utf8Characters(std::string_view sample)
    {
        return static_cast<int>(std::count_if(sample.begin(), sample.end(),
            [](char byte) { return static_cast<unsigned char>(byte) >= 0xC0; }));
    }

    // --- Settling a document's own text by its faults ---

    // Which bytes make a character in a code page whose characters are one or two bytes (GBK,
    // Big5, Shift_JIS, EUC-KR, windows-949), read from ICU once: the bytes above 0x7F read alone,
    // the lead bytes, and, a lead byte at a time as texts need them, the trail bytes that make a
    // text character with it (private use and C1 controls are faults, as in a reading).
    // Checking a sample against it costs a fraction of converting the sample.
    class PairTable {
    public:
        explicit PairTable(UConverter* converter)
        {
            for (int byte = 0x80; byte < 0x100; ++byte) {
                const auto lead = static_cast<unsigned char>(byte);
                kinds[lead] = KindOf(converter, lead);
                if (kinds[lead] == Kind::Lead)
                    ReadTrails(converter, lead);
            }
        }

        // The faults of a text and its characters above 0x7F, as a reading counts them but
        // for how it resumes after a pair that is no character (here always at its second
        // byte). A lead byte at the text's end is left out, as a reading leaves out a
        // character the sample cuts.
        std::pair<int, int> FaultsAndCharacters(std::string_view text) const
        {
            const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
            const std::size_t size = text.size();
            int faults = 0;
            int characters = 0;
            std::size_t index = 0;
            while (index < size) {
                const unsigned char byte = bytes[index];
                if (byte < 0x80) {
                    ++index;
                    continue;
                }
                ++characters;
                // Most characters of such a text are pairs: each a load of its trail bits.
                if (index + 1 < size && IsTrail(byte, bytes[index + 1])) {
                    index += 2;
                    continue;
                }
                const Kind kind = kinds[byte];
                if (kind == Kind::Lead && index + 1 == size) {
                    --characters;
                    break;
                }
                faults += kind == Kind::Alone ? 0 : 1;
                ++index;
            }
            return { faults, characters };
        }

    private:
        // How a byte above 0x7F reads: as a character of its own, as the lead byte of a pair,
        // or as no character at all.
        enum class Kind : std::uint8_t { Fault, Alone, Lead };

        static Kind KindOf(UConverter* converter, unsigned char byte)
        {
            const char single = static_cast<char>(byte);
            // A lead byte alone stays in the converter, which each reading starts without.
            ucnv_reset(converter);
            const std::optional<Reading> reading
                = ReadWith(converter, false, std::string_view(&single, 1));
            if (!reading || reading->faults > 0)
                return Kind::Fault;
            if (reading->text.empty())
                return Kind::Lead;
            return reading->text.size() == 1 ? Kind::Alone : Kind::Fault;
        }

        bool IsTrail(unsigned char lead, unsigned char trail) const
        {
            return (trails[lead][trail >> 6] >> (trail & 63)) & 1;
        }

        // Each trail byte after the lead, and a line break after each pair, so that a pair that
        // is no character cannot run into the next: a pair is a character where its lead byte
        // begins one unit of text, and its trail byte none.
        void ReadTrails(UConverter* converter, unsigned char lead)
        {
            std::string pairs;
            for (int trail = 0; trail < 0x100; ++trail)
                pairs += { static_cast<char>(lead), static_cast<char>(trail), '\n' };
            ucnv_reset(converter);
            const std::optional<Reading> reading = ReadWith(converter, true, pairs);
            if (!reading)
                return;
            std::bitset<256 * 3> begun;
            std::bitset<256> wrong;
            for (std::size_t unit = 0; unit < reading->text.size(); ++unit) {
                // A unit that no byte is said to begin leaves its pair without a beginning.
                if (reading->offsets[unit] < 0)
                    continue;
                const auto offset = static_cast<std::size_t>(reading->offsets[unit]);
                begun.set(offset);
                if (reading->text[unit] == 0xFFFD || IsNotText(reading->text[unit]))
                    wrong.set(offset / 3);
            }
            for (std::size_t trail = 0; trail < 0x100; ++trail) {
                if (begun.test(trail * 3) && !begun.test(trail * 3 + 1) && !wrong.test(trail))
                    trails[lead][trail >> 6] |= std::uint64_t { 1 } << (trail & 63);
            }
        }

        std::array<Kind, 0x100> kinds {}; // ASCII bytes are not looked up
        std::array<std::array<std::uint64_t, 4>, 0x100> trails {}; // a bit for each trail byte
    };

    // The table of a code page whose characters are one or two bytes, made once per thread;
    // null for any other code page.
    PairTable* CachedPairTable(const std::string& converterName)
    {
        thread_local std::vector<std::pair<std::string, std::unique_ptr<PairTable>>> cache;
        auto found = std::find_if(cache.begin(), cache.end(),
            [&converterName](const auto& entry) { return entry.first == converterName; });
        if (found == cache.end()) {
            UConverter* const converter = CachedConverterNamed(converterName);
            std::unique_ptr<PairTable> table;
            if (converter != nullptr && ucnv_getMaxCharSize(converter) == 2)
                table = std::make_unique<PairTable>(converter);
            cache.emplace_back(converterName, std::move(table));
            found = std::prev(cache.end());
        }
        return found->second.get();
    }

    // The first part of a sample whose reading settles a document's own text, where the whole
    // sample has no fault: plenty of plausible text no other reading could outweigh.
    constexpr std::size_t kFirstLook = 256;
    constexpr int kFirstLookEvidence = 96;

    // --- Ruling readings out before telling ---

    int BytesAbove0x7F(std::string_view bytes)
    {
        return static_cast<int>(std::count_if(bytes.begin(), bytes.end(),
            [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }));
    }

    // The implausible characters of an 8-bit reading's words that end within it: the reading
    // up to its last ASCII character that is not a letter, so that no word is cut.
    double ImplausibleInWholeWords(Reading reading, const Languages& languages)
    {
        const auto wordEnd = std::find_if(reading.text.rbegin(), reading.text.rend(),
            [](char16_t unit) { return unit < 0x80 && !IsAsciiLetter(unit); });
        reading.text.erase(wordEnd.base(), reading.text.end());
        return ScoreLetters(reading, Letters::EightBit, &languages).implausible;
    }

    // Whether the candidate's reading of a sample may be valid, plausible text, judged on `part`,
    // which begins it, without the plausibility of double-byte characters (which needs where
    // each begins). What the part holds bounds the whole: its faults are the whole's, as are the
    // implausible characters of the words it holds whole, and the whole has no more characters
    // above 0x7F than bytes (`mostNonAscii`, at least 1). A part with more faults, or more
    // implausible characters, than a valid, plausible reading of the whole may have rules the
    // candidate out, for the cost of reading the part.
    bool MayReadWell(std::size_t candidateIndex, std::string_view part, int mostNonAscii)
    {
        const std::optional<Reading> reading
            = kCandidates[candidateIndex].family == Family::SingleByte
            ? Read(candidateIndex, part)
            : ReadWith(CachedConverter(candidateIndex), false, part);
        if (!reading)
            return true;
        if (reading->faults > kFaultTolerance * mostNonAscii)
            return false;
        if (kCandidates[candidateIndex].family != Family::SingleByte)
            return true;
        return ImplausibleInWholeWords(*reading, kCandidates[candidateIndex].languages)
            <= (1 - kPlausible) / kImplausibleWeight * mostNonAscii;
    }

    // Whether any candidate reads the sample as valid, plausible text: where none does, the code
    // page told cannot be told surely, and telling can be left out. Most candidates are ruled
    // out on the sample's first part, more on the whole sample's faults and implausible
    // letters; the others are judged. (Counting the first part's high bytes once, to rule 8-bit
    // candidates out by their faults without reading it, saved nothing measurable.)
    bool AnyCandidateReadsWell(std::string_view sample)
    {
        const int mostNonAscii = std::max(1, BytesAbove0x7F(sample));
        for (std::size_t index = 0; index < kCandidates.size(); ++index) {
            if (sample.size() > kFirstPart && !MayReadWell(index, FirstPart(sample), mostNonAscii))
                continue;
            if (!MayReadWell(index, sample, mostNonAscii))
                continue;
            const std::optional<Judgement> judged = Judge(kCandidates[index].name, sample);
            if (!judged || judged->ReadsWell())
                return true;
        }
        return false;
    }

} // namespace

namespace detail {

    std::vector<Vote> DetectorVotes(std::string_view sample)
    {
        const std::unique_ptr<std::remove_pointer_t<uchardet_t>, DetectorDeleter> detector(
            uchardet_new());
        if (!detector || uchardet_handle_data(detector.get(), sample.data(), sample.size()) != 0)
            return {};
        uchardet_data_end(detector.get());
        const std::string name = uchardet_get_charset(detector.get());
        if (name.empty())
            return {};
        return { { name, 100 } };
    }

    ToldCodePage TellLegacy(
        std::string_view sample, std::string_view preferredLanguage, const std::vector<Vote>& votes)
    {
        return TellLegacyAsking(sample, preferredLanguage, [&votes]() { return votes; });
    }

} // namespace detail

bool CodePageTelling::Take(std::string_view piece)
{
    if (ended)
        return false;
    if (const std::size_t nul = piece.find('\0'); nul != std::string_view::npos) {
        piece = piece.substr(0, nul);
        ended = true;
    }
    // In pieces no larger than the ASCII context, so that the bytes where the text stops being
    // UTF-8 are always in the piece taken or in the context kept before it.
    while (!piece.empty()) {
        const std::string_view part = piece.substr(0, kAsciiContext);
        TakePart(part);
        piece.remove_prefix(part.size());
    }
    return !ended && (utf8Open || sample.size() < kSampleSize);
}

void CodePageTelling::TakePart(std::string_view part)
{
    if (head.size() < kLongestByteOrderMark) {
        head.append(part.substr(0, kLongestByteOrderMark - head.size()));
        const std::optional<ByteOrderMark> mark = ByteOrderMarkOf(head);
        markLength = mark && !mark->IsWide() ? mark->length : 0;
    }
    const bool wasUtf8 = utf8Open;
    if (utf8Open)
        utf8Open = utf8.Take(part);
    if (!beyondAscii) {
        const std::size_t asciiLength = AsciiLength(part);
        sample.append(part.substr(0, asciiLength));
        if (sample.size() > kAsciiContext)
            sample.erase(0, sample.size() - kAsciiContext);
        part.remove_prefix(asciiLength);
        beyondAscii = !part.empty();
    } else if (wasUtf8 && !utf8Open && sample.size() >= kSampleSize) {
        // The full sample is UTF-8: what tells the code page starts here, after a mixed text's
        // UTF-8 part.
        sample = context;
    }
    if (sample.size() < kSampleSize)
        sample.append(part.substr(0, kSampleSize - sample.size()));
    // A UTF-8 mark says what the text is meant to be; where the text is not UTF-8 after it, the
    // text after it is told, without the mark read as letters ("ï»¿" in windows-1252).
    if (markLength > 0 && !markLeftOut && sample.size() >= markLength) {
        sample.erase(0, markLength);
        markLeftOut = true;
    }
    if (utf8Open && sample.size() >= kSampleSize) {
        // Kept only while a text is UTF-8 beyond its sample.
        if (part.size() >= kAsciiContext) {
            context.assign(part.substr(part.size() - kAsciiContext));
        } else {
            context.append(part);
            if (context.size() > kAsciiContext)
                context.erase(0, context.size() - kAsciiContext);
        }
    }
}

ToldCodePage CodePageTelling::Told(std::string_view preferredLanguage) const
{
    return TellWithin(preferredLanguage, 0).told;
}

ToldGuess CodePageTelling::TellWithin(std::string_view preferredLanguage, double margin) const
{
    if (MarkedUtf8())
        return { { ToldCodePage::Kind::Utf8, "UTF-8" } };
    switch (utf8.Kind()) {
    case TextKind::Ascii:
        return { { ToldCodePage::Kind::Ascii, "ASCII" } };
    case TextKind::Utf8:
        // Valid UTF-8 that proves itself against a document's legacy code page is told UTF-8
        // too, so that --detect and the checks agree.
        if (Utf8Characters(sample) >= kSurelyUtf8 || ProvesUtf8())
            return { { ToldCodePage::Kind::Utf8, "UTF-8" } };
        return ShortUtf8OrLegacy(preferredLanguage, margin);
    case TextKind::NotUtf8:
        break;
    }
    const LegacyTold legacy = TellLegacyScored(
        sample, preferredLanguage, [this]() { return detail::DetectorVotes(sample); }, margin);
    return { { ToldCodePage::Kind::Legacy, std::string(legacy.name) },
        std::string(legacy.runnerUp) };
}

// Valid UTF-8 is no proof for a short text: its reading is weighed against the legacy ones.
ToldGuess CodePageTelling::ShortUtf8OrLegacy(
    std::string_view preferredLanguage, double margin) const
{
    const ToldCodePage utf8Told { ToldCodePage::Kind::Utf8, "UTF-8" };
    const std::optional<Judgement> asUtf8 = JudgeUtf8(sample);
    if (!asUtf8)
        return { utf8Told };
    const double utf8Score = asUtf8->plausibility * (1 + kCommonPairsWeight)
        + kUtf8ValidWeight * std::min(asUtf8->evidence, kUtf8ValidCap);
    const LegacyTold legacy = TellLegacyScored(
        sample, preferredLanguage, [this]() { return detail::DetectorVotes(sample); }, margin);
    if (legacy.score > utf8Score) {
        return { { ToldCodePage::Kind::Legacy, std::string(legacy.name) },
            utf8Score >= legacy.score - margin ? "UTF-8" : std::string(legacy.runnerUp) };
    }
    return { utf8Told, legacy.score >= utf8Score - margin ? std::string(legacy.name) : "" };
}

bool CodePageTelling::IsSure(const ToldCodePage& told) const
{
    if (told.kind == ToldCodePage::Kind::Ascii)
        return false;
    if (told.kind == ToldCodePage::Kind::Utf8 && MarkedUtf8())
        return true;
    const std::optional<Judgement> judged = Judge(told.name, sample);
    if (!judged)
        return false;
    // The whole text, not only its sample, is valid UTF-8, and was weighed against the legacy
    // readings: one plausible character is enough.
    return told.kind == ToldCodePage::Kind::Utf8 ? judged->ReadsWell() && judged->evidence >= 1
                                                 : judged->Sure();
}

std::optional<ToldCodePage> CodePageTelling::ToldSurely(std::string_view preferredLanguage) const
{
    ToldCodePage told = Told(preferredLanguage);
    if (!IsSure(told))
        return std::nullopt;
    return told;
}

ToldGuess CodePageTelling::Guess(std::string_view preferredLanguage) const
{
    ToldGuess guess = TellWithin(preferredLanguage, kCloseCall);
    if (guess.told.kind == ToldCodePage::Kind::Ascii || !guess.orElse.empty() || IsSure(guess.told))
        return guess;
    // Too little evidence to be sure: whatever reads the text next best is named.
    const ToldGuess wide = TellWithin(preferredLanguage, std::numeric_limits<double>::infinity());
    if (wide.told == guess.told)
        guess.orElse = wide.orElse;
    return guess;
}

// The document's code page is presumed, and another must prove itself. Where the document's
// code page reads the text with faults beyond a stray one or two, another that reads it validly
// and plausibly, with enough evidence, is named. Where it reads the text without faults, the
// text is its own, unless it is valid UTF-8 of several characters (which legacy text is next to
// never), or another code page reads it overwhelmingly more plausibly, where the text is long
// enough for statistics to mean something or the document's reading is no text at all.
// Capitals, titles and repeats are never evidence: plausibility is blind to case, and a reading
// needs different characters.
std::optional<std::string> CodePageTelling::ReadsBetterThan(
    std::string_view codePage, std::string_view preferredLanguage) const
{
    if (utf8.Kind() == TextKind::Ascii)
        return std::nullopt;
    const bool documentUtf8 = IsUtf8Name(codePage);
    if (MarkedUtf8())
        return documentUtf8 ? std::nullopt : std::optional<std::string>("UTF-8");
    if (documentUtf8 && utf8.Kind() == TextKind::Utf8)
        return std::nullopt;
    if (SettledAsOwn(codePage))
        return std::nullopt;
    const std::optional<Judgement> own = Judge(codePage, sample);
    if (!own)
        return std::nullopt;
    const bool clean = ReadsCleanly(*own);
    if (clean) {
        if (!documentUtf8 && ProvesUtf8())
            return "UTF-8";
        if (!MayBeOutweighed(*own))
            return std::nullopt;
    } else if (utf8.Kind() == TextKind::NotUtf8 && !AnyCandidateReadsWell(sample)) {
        // Where no candidate reads the text well (odd bytes that no code page reads as text),
        // telling is left out: ruling the candidates out costs a fraction of telling.
        return std::nullopt;
    }
    const ToldCodePage told = Told(preferredLanguage);
    if (told.kind == ToldCodePage::Kind::Ascii || ReadsAlike(told.name, codePage))
        return std::nullopt;
    const std::optional<Judgement> other = Judge(told.name, sample);
    if (!other)
        return std::nullopt;
    if (clean)
        return other->Sure() && Outweighs(*other, *own) ? std::optional(told.name) : std::nullopt;
    return ReadsInstead(*other, *own) ? std::optional(told.name) : std::nullopt;
}

// Text in a double-byte document's own code page is settled by a check for faults, without
// telling or weighing the whole sample: no fault in all of it, and a first look that reads as
// plenty of plausible text.
bool CodePageTelling::SettledAsOwn(std::string_view codePage) const
{
    if (utf8.Kind() != TextKind::NotUtf8 || sample.size() <= kFirstLook)
        return false;
    PairTable* const table = CachedPairTable(ConverterName(codePage));
    if (table == nullptr)
        return false;
    Judgement whole;
    std::tie(whole.reading.faults, whole.reading.nonAscii) = table->FaultsAndCharacters(sample);
    if (!ReadsCleanly(whole))
        return false;
    const std::optional<Judgement> look = Judge(codePage, sample.substr(0, kFirstLook));
    return look && ReadsCleanly(*look) && look->plausibility >= kPlausible
        && look->evidence >= kFirstLookEvidence;
}

bool CodePageTelling::MarkedUtf8() const
{
    return markLength > 0 && utf8.Kind() != TextKind::NotUtf8;
}

bool CodePageTelling::ProvesUtf8() const
{
    if (utf8.Kind() != TextKind::Utf8 || Utf8Characters(sample) < kUtf8Proof)
        return false;
    const std::optional<Judgement> asUtf8 = JudgeUtf8(sample);
    return asUtf8 && asUtf8->ReadsWell() && asUtf8->distinct >= kLeastDistinct;
}

std::vector<std::string_view> TellableCodePages()
{
    std::vector<std::string_view> names;
    for (const Candidate& candidate : kCandidates)
        names.push_back(candidate.name);
    return names;
}

ToldCodePage TellCodePage(std::string_view bytes, std::string_view preferredLanguage)
{
    CodePageTelling telling;
    telling.Take(bytes);
    return telling.Told(preferredLanguage);
}

std::optional<std::string> CodePageReadingBetter(
    std::string_view bytes, std::string_view codePage, std::string_view preferredLanguage)
{
    CodePageTelling telling;
    telling.Take(bytes);
    return telling.ReadsBetterThan(codePage, preferredLanguage);
}

} // namespace plenmor
