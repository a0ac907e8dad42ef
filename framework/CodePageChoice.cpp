// Which code page a document's bytes are shown in: the locale's, or under a UTF-8 locale the one
// its first telling file's text is in.
#include "CodePageChoice.h"

#include "ByteTextCodec.h"

#include "document/FileHandle.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Texts are checked, and files read, in pieces of this size, so that checking a large file takes
// little memory.
constexpr std::size_t kPieceSize = 64 * 1024;

// The position of the first byte above 0x7F in `bytes`, or its size; eight bytes at a time.
std::size_t AsciiLength(std::string_view bytes)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080U;
    std::size_t position = 0;
    for (; position + sizeof(std::uint64_t) <= bytes.size(); position += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + position, sizeof word);
        if ((word & kHighBits) != 0)
            break;
    }
    while (position < bytes.size() && static_cast<unsigned char>(bytes[position]) < 0x80)
        ++position;
    return position;
}

// Tells the kind of a text given a piece at a time. The bytes before the first one above 0x7F
// are skipped unread by the decoder (they are valid UTF-8 and start no sequence); from there on
// Qt's UTF-8 decoder checks them, keeping a sequence cut between pieces for the next one.
class Utf8Check {
public:
    // Takes the next piece of the text; false once the kind is known whatever follows (a NUL
    // ended the text, or bytes were found that are not UTF-8).
    bool Take(std::string_view piece)
    {
        if (ended)
            return false;
        if (const std::size_t nul = piece.find('\0'); nul != std::string_view::npos) {
            piece = piece.substr(0, nul);
            ended = true;
        }
        if (!beyondAscii) {
            const std::size_t asciiLength = AsciiLength(piece);
            if (asciiLength == piece.size())
                return !ended;
            beyondAscii = true;
            piece.remove_prefix(asciiLength);
        }
        while (!piece.empty()) {
            const std::string_view part = piece.substr(0, kPieceSize);
            Decode(part);
            if (decoder.hasError()) {
                ended = true;
                return false;
            }
            piece.remove_prefix(part.size());
        }
        return !ended;
    }

    TextKind Kind()
    {
        if (!beyondAscii)
            return TextKind::Ascii;
        // A sequence still waiting for bytes at the end is not UTF-8: one more byte that cannot
        // go on with it makes the decoder report it.
        Decode("\n");
        return decoder.hasError() ? TextKind::NotUtf8 : TextKind::Utf8;
    }

private:
    void Decode(std::string_view part)
    {
        scratch.resize(decoder.requiredSpace(static_cast<qsizetype>(part.size())));
        decoder.appendToBuffer(
            scratch.data(), QByteArrayView(part.data(), static_cast<qsizetype>(part.size())));
    }

    QStringDecoder decoder { QStringConverter::Utf8 };
    QString scratch;
    bool beyondAscii = false;
    bool ended = false;
};

// A locale name's language and territory: "zh_TW.UTF-8@x" gives "zh" and "TW".
struct LocaleParts {
    std::string_view language;
    std::string_view territory;
};

LocaleParts PartsOf(std::string_view localeName)
{
    const std::size_t languageEnd = std::min(localeName.find_first_of("_.@"), localeName.size());
    LocaleParts parts { localeName.substr(0, languageEnd), {} };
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

constexpr std::array<std::string_view, 8> kCommonCodePages { "UTF-8", "GBK", "GB18030", "Big5",
    "Shift_JIS", "windows-949", "EUC-KR", "windows-1252" };

// The converter's own name where it gives one, so that aliases ("GBK", "cp936") count as one.
QByteArray ConverterKey(const plenmor::CodePage& codePage)
{
    const QByteArray name = ByteTextCodec::ConverterNameFor(codePage);
    const QStringDecoder decoder(name.constData());
    return decoder.name() != nullptr ? QByteArray(decoder.name()) : name;
}

bool SameLeadBytes(const plenmor::CodePage& first, const plenmor::CodePage& second)
{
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

TextKind KindOfText(std::string_view bytes)
{
    Utf8Check check;
    check.Take(bytes);
    return check.Kind();
}

std::optional<TextKind> KindOfFile(const std::string& fileName)
{
    // Not blocking, so that a FIFO is refused rather than waited on.
    const plenmor::detail::FileHandle file(
        ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status { };
    if (!file.IsOpen() || ::fstat(file.Descriptor(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    Utf8Check check;
    std::string piece(kPieceSize, '\0');
    for (;;) {
        const ssize_t count = ::read(file.Descriptor(), piece.data(), piece.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0
            || !check.Take(std::string_view(piece.data(), static_cast<std::size_t>(count))))
            return check.Kind();
    }
}

CodePageChoice::CodePageChoice(std::vector<plenmor::CodePage> candidates, State state)
    : candidates(std::move(candidates))
    , current(this->candidates.back())
    , state(state)
{
}

CodePageChoice CodePageChoice::ForLocale(
    const plenmor::CodePage& localeCodePage, std::string_view localeName)
{
    if (!localeCodePage.IsUtf8())
        return CodePageChoice({ localeCodePage }, State::Fixed);
    const std::optional<plenmor::CodePage> legacy = LegacyCodePageOf(localeName);
    if (!legacy)
        return CodePageChoice({ localeCodePage }, State::Fixed);
    return CodePageChoice({ localeCodePage, *legacy }, State::Open);
}

CodePageChoice CodePageChoice::FixedTo(plenmor::CodePage codePage)
{
    return CodePageChoice({ std::move(codePage) }, State::FixedByUser);
}

std::optional<plenmor::CodePage> CodePageChoice::LegacyCodePageOf(std::string_view localeName)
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
    return plenmor::CodePage::FromName(found->codePage);
}

bool CodePageChoice::NoteFileBytes(std::string_view bytes)
{
    return IsOpen() && NoteTextKind(KindOfText(bytes));
}

bool CodePageChoice::NoteFile(const std::string& fileName)
{
    if (!IsOpen())
        return false;
    const std::optional<TextKind> kind = KindOfFile(fileName);
    return kind && NoteTextKind(*kind);
}

bool CodePageChoice::NoteTextKind(TextKind kind)
{
    if (!IsOpen() || kind == TextKind::Ascii)
        return false;
    state = State::DecidedByText;
    if (kind == TextKind::NotUtf8)
        return false; // the legacy code page, current while the choice was open
    current = candidates.front();
    return true;
}

bool CodePageChoice::ChooseByUser(plenmor::CodePage codePage)
{
    const bool changed = !SameCodePage(current, codePage);
    current = std::move(codePage);
    state = State::FixedByUser;
    return changed;
}

void CodePageChoice::Reopen()
{
    if (state != State::DecidedByText)
        return;
    state = State::Open;
    current = candidates.back();
}

std::vector<plenmor::CodePage> CodePageChoice::CommonCodePages() const
{
    std::vector<plenmor::CodePage> codePages;
    const auto add = [&codePages](const plenmor::CodePage& codePage) {
        const bool known = std::any_of(codePages.begin(), codePages.end(),
            [&codePage](const plenmor::CodePage& other) { return SameCodePage(other, codePage); });
        if (!known)
            codePages.push_back(codePage);
    };
    for (const std::string_view name : kCommonCodePages)
        add(plenmor::CodePage::FromName(name));
    for (const plenmor::CodePage& candidate : candidates)
        add(candidate);
    add(current);
    return codePages;
}

bool CodePageChoice::SameCodePage(const plenmor::CodePage& first, const plenmor::CodePage& second)
{
    return SameLeadBytes(first, second) && ConverterKey(first) == ConverterKey(second);
}
