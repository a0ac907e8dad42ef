// Which code page a document's bytes are shown in: the locale's, or under a UTF-8 locale the one
// its first telling file's text is in.
#include "CodePageChoice.h"

#include "document/base/TextError.h"
#include "document/codepages/ShownText.h"
#include "document/joining/FileConversion.h"

#include <algorithm>
#include <array>
#include <utility>

namespace plenmor {

namespace {

    // A locale name's language and territory: "zh_TW.UTF-8@x" gives "zh" and "TW".
    struct LocaleParts {
        std::string_view language;
        std::string_view territory;
    };

    LocaleParts PartsOf(std::string_view localeName)
    {
        // A name without any separator, such as "de", gives npos, which the minimum turns into the
        // whole length.
        const std::size_t languageEnd
            = std::min(localeName.find_first_of("_.@"), localeName.size());
        LocaleParts parts { localeName.substr(0, languageEnd), {} };
        // Only an underscore starts a territory: "C.UTF-8" stops at the dot and gives the language
        // "C" with an empty territory.
        if (languageEnd < localeName.size() && localeName[languageEnd] == '_') {
            const std::string_view rest = localeName.substr(languageEnd + 1);
            parts.territory = rest.substr(0, std::min(rest.find_first_of(".@"), rest.size()));
        }
        return parts;
    }

    struct LegacyCodePage {
        std::string_view language;
        std::string_view territory; // empty: any territory not listed for the language
        std::string_view codePage;
    };

    // The code page each language's Windows uses for 8-bit text. Japanese is Windows' Shift_JIS
    // (cp932, with its NEC and IBM extensions), which the converter named "Shift_JIS" is; Korean is
    // Windows' cp949 (the Unified Hangul Code), named here by its converter's name, "windows-949".
    constexpr std::array kLegacyCodePages = std::to_array<LegacyCodePage>({
        { "zh", "TW", "Big5" },
        { "zh", "HK", "Big5" },
        { "zh", "MO", "Big5" },
        { "zh", "", "GBK" },
        { "ja", "", "Shift_JIS" },
        { "ko", "", "windows-949" },
        { "th", "", "windows-874" },
        { "cs", "", "windows-1250" },
        { "pl", "", "windows-1250" },
        { "hu", "", "windows-1250" },
        { "sk", "", "windows-1250" },
        { "sl", "", "windows-1250" },
        { "hr", "", "windows-1250" },
        { "bs", "", "windows-1250" },
        { "ro", "", "windows-1250" },
        { "sq", "", "windows-1250" },
        { "ru", "", "windows-1251" },
        { "uk", "", "windows-1251" },
        { "be", "", "windows-1251" },
        { "bg", "", "windows-1251" },
        { "mk", "", "windows-1251" },
        { "sr", "", "windows-1251" },
        { "kk", "", "windows-1251" },
        { "ky", "", "windows-1251" },
        { "mn", "", "windows-1251" },
        { "tg", "", "windows-1251" },
        { "tt", "", "windows-1251" },
        { "af", "", "windows-1252" },
        { "br", "", "windows-1252" },
        { "ca", "", "windows-1252" },
        { "cy", "", "windows-1252" },
        { "da", "", "windows-1252" },
        { "de", "", "windows-1252" },
        { "en", "", "windows-1252" },
        { "es", "", "windows-1252" },
        { "eu", "", "windows-1252" },
        { "fi", "", "windows-1252" },
        { "fo", "", "windows-1252" },
        { "fr", "", "windows-1252" },
        { "fy", "", "windows-1252" },
        { "ga", "", "windows-1252" },
        { "gd", "", "windows-1252" },
        { "gl", "", "windows-1252" },
        { "id", "", "windows-1252" },
        { "is", "", "windows-1252" },
        { "it", "", "windows-1252" },
        { "lb", "", "windows-1252" },
        { "ms", "", "windows-1252" },
        { "nb", "", "windows-1252" },
        { "nl", "", "windows-1252" },
        { "nn", "", "windows-1252" },
        { "no", "", "windows-1252" },
        { "oc", "", "windows-1252" },
        { "pt", "", "windows-1252" },
        { "sv", "", "windows-1252" },
        { "sw", "", "windows-1252" },
        { "tl", "", "windows-1252" },
        { "el", "", "windows-1253" },
        { "tr", "", "windows-1254" },
        { "az", "", "windows-1254" },
        { "he", "", "windows-1255" },
        { "yi", "", "windows-1255" },
        { "ar", "", "windows-1256" },
        { "fa", "", "windows-1256" },
        { "ur", "", "windows-1256" },
        { "lt", "", "windows-1257" },
        { "lv", "", "windows-1257" },
        { "et", "", "windows-1257" },
        { "vi", "", "windows-1258" },
    });

    // The user is offered these first, in this order.
    constexpr std::array<std::string_view, 8> kCommonCodePages { "UTF-8", "GBK", "GB18030", "Big5",
        "Shift_JIS", "windows-949", "EUC-KR", "windows-1252" };

    bool SameLeadBytes(const CodePage& first, const CodePage& second)
    {
        // Equal counts keep the index valid for both below. Ranges are compared pairwise, so the
        // same ranges listed in another order count as different.
        if (first.LeadRangeCount() != second.LeadRangeCount())
            return false;
        for (int index = 0; index < first.LeadRangeCount(); ++index) {
            if (first.LeadRange(index).first != second.LeadRange(index).first
                || first.LeadRange(index).last != second.LeadRange(index).last)
                return false;
        }
        return true;
    }

} // namespace

// The last candidate is the starting code page: the legacy one when there are two.
// `this->candidates` is needed because the parameter of that name has been moved from by then, and
// the member must stay declared before `current` to be filled first.
CodePageChoice::CodePageChoice(
    std::vector<CodePage> candidates, State state, std::string localeName)
    : candidates(std::move(candidates))
    , current(this->candidates.back())
    , state(state)
    , localeName(std::move(localeName))
{
}

CodePageChoice CodePageChoice::ForLocale(
    const CodePage& localeCodePage, std::string_view localeName)
{
    if (!localeCodePage.IsUtf8())
        return CodePageChoice({ localeCodePage }, State::Fixed, std::string(localeName));
    // The order matters: UTF-8 is later taken from the front and the starting code page from the
    // back. "zh_CN.UTF-8" gives UTF-8 and GB18030, starting in GB18030; "C.UTF-8" gives UTF-8
    // alone.
    std::vector<CodePage> candidates { localeCodePage };
    if (const std::optional<CodePage> legacy = LegacyCodePageOf(localeName))
        candidates.push_back(InDocument(*legacy));
    return CodePageChoice(std::move(candidates), State::Open, std::string(localeName));
}

CodePageChoice CodePageChoice::FixedTo(CodePage codePage)
{
    // The single candidate need not be UTF-8. That holds because this state is never left, so the
    // code that takes the front candidate for UTF-8 is not reached.
    return CodePageChoice({ std::move(codePage) }, State::FixedByUser);
}

// An exact territory ends the search, while an entry with an empty one is kept as a fallback.
// "zh_TW" stops at Big5; "zh_CN" matches none of the listed territories and ends with GBK; "zh"
// alone equals the empty territory and gives GBK too.
std::optional<CodePage> CodePageChoice::LegacyCodePageOf(std::string_view localeName)
{
    const LocaleParts parts = PartsOf(localeName);
    const LegacyCodePage* found = nullptr;
    for (const LegacyCodePage& entry : kLegacyCodePages) {
        if (entry.language != parts.language)
            continue;
        if (entry.territory == parts.territory) {
            found = &entry;
            break;
        }
        if (entry.territory.empty())
            found = &entry;
    }
    if (found == nullptr)
        return std::nullopt;
    return CodePage::FromName(found->codePage);
}

CodePage CodePageChoice::InDocument(const CodePage& codePage)
{
    static const CodePage gbk = CodePage::FromName("GBK");
    // Compared by how it reads bytes, so GBK going by another name is replaced as well.
    return SameCodePage(codePage, gbk) ? CodePage::FromName("GB18030") : codePage;
}

bool CodePageChoice::NoteFileBytes(std::string_view bytes)
{
    if (!IsOpen())
        return false;
    CodePageTelling telling;
    telling.Take(bytes);
    const std::optional<ToldCodePage> told = telling.ToldSurely(localeName);
    // False covers both an undecided text and a decision for the code page already current;
    // IsOpen() tells them apart.
    return told && NoteToldCodePage(*told);
}

bool CodePageChoice::NoteFile(const std::string& fileName)
{
    // NoteFileBytes checks this too, but checking here saves reading the file.
    if (!IsOpen())
        return false;
    try {
        return NoteFileBytes(ReadJudgedStart(fileName));
    } catch (const TextError&) {
        return false;
    }
}

// Under "de_DE.UTF-8" an open choice starts in windows-1252. A typed "é" is held there and settles
// it as Kept; a Cyrillic letter after that is not held, so the document moves to UTF-8 and
// Reencode asks for the "é" to be rewritten, as its single byte is not valid UTF-8. Had the
// Cyrillic letter come first, the answer would be ShownAnew.
CodePageChoice::EnteredText CodePageChoice::NoteEnteredText(bool held)
{
    const CodePage& utf8 = candidates.front();
    switch (state) {
    case State::Open: {
        // The choice is settled even when the code page stays. An added file's bytes must not be
        // rewritten later, which DecidedByText ensures.
        state = fileAdded ? State::DecidedByText : State::DecidedByEnteredText;
        if (held || SameCodePage(current, utf8))
            return EnteredText::Kept;
        current = utf8;
        return EnteredText::ShownAnew;
    }
    case State::DecidedByEnteredText:
        if (held || SameCodePage(current, utf8))
            return EnteredText::Kept;
        // The state stays, and once UTF-8 is current the check above answers Kept for further
        // text.
        current = utf8;
        return EnteredText::Reencode;
    case State::DecidedByText:
    case State::Fixed:
    case State::FixedByUser:
        break;
    }
    return held ? EnteredText::Kept : EnteredText::Refused;
}

void CodePageChoice::NoteFileAdded()
{
    // Remembered even while the choice is open, because entered text that settles it later must
    // know that the document holds a file's bytes.
    fileAdded = true;
    if (state == State::DecidedByEnteredText)
        state = State::DecidedByText;
}

std::optional<std::string> CodePageChoice::ReadsBetter(std::string_view start) const
{
    // Asked whatever the state, and changes nothing: a fixed choice can be compared as well.
    return CodePageReadingBetter(start, current.Name(), localeName);
}

bool CodePageChoice::NoteToldCodePage(const ToldCodePage& told)
{
    using Kind = ToldCodePage::Kind;
    if (!IsOpen() || told.kind == Kind::Ascii)
        return false;
    state = State::DecidedByText;
    // An open choice has UTF-8 as its front candidate. A legacy code page goes through InDocument,
    // so a text told as GBK is decided, and remembered, as GB18030.
    const CodePage decided
        = told.kind == Kind::Utf8 ? candidates.front() : InDocument(CodePage::FromName(told.name));
    if (told.kind == Kind::Legacy)
        this->told = decided;
    const bool changed = !SameCodePage(current, decided);
    current = decided;
    return changed;
}

bool CodePageChoice::ChooseByUser(CodePage codePage)
{
    // Compared before `codePage` is moved from. Choosing the code page already current returns
    // false but still fixes the choice.
    const bool changed = !SameCodePage(current, codePage);
    current = std::move(codePage);
    state = State::FixedByUser;
    return changed;
}

void CodePageChoice::Reopen()
{
    // A choice fixed by the locale or the user survives clearing.
    if (state != State::DecidedByText && state != State::DecidedByEnteredText)
        return;
    state = State::Open;
    fileAdded = false;
    // Back to the code page the choice started in. `told` is kept, so the code page of an earlier
    // file is still offered.
    current = candidates.back();
}

std::vector<CodePage> CodePageChoice::CommonCodePages() const
{
    std::vector<CodePage> codePages;
    // The first of several alike stays, so the order of the calls below decides both the place and
    // the name a code page is offered under.
    const auto add = [&codePages](const CodePage& codePage) {
        const bool known = std::any_of(codePages.begin(), codePages.end(),
            [&codePage](const CodePage& other) { return SameCodePage(other, codePage); });
        if (!known)
            codePages.push_back(codePage);
    };
    for (const std::string_view name : kCommonCodePages)
        add(CodePage::FromName(name));
    // Every code page a file's text may be told in, so that the user can always show the text
    // in the one the teller passed over.
    for (const std::string_view name : TellableCodePages())
        add(CodePage::FromName(name));
    for (const CodePage& candidate : candidates)
        add(candidate);
    if (told)
        add(*told);
    // Covers a code page the user chose that none of the lists above contains.
    add(current);
    return codePages;
}

bool CodePageChoice::SameCodePage(const CodePage& first, const CodePage& second)
{
    // Both must agree. Two single-byte code pages can be alike in having no lead ranges, and then
    // only the converter tells them apart.
    return SameLeadBytes(first, second)
        && ShownText::ConverterNameFor(first) == ShownText::ConverterNameFor(second);
}

} // namespace plenmor
