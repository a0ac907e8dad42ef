// Converting a text from one code page to another a piece at a time, with ICU's converters.
#include "CodePageConverter.h"

#include "BuiltInConverters.h"

#include "document/base/CodePage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace plenmor {

namespace {

    // Names are compared folded, as CodePage compares them: upper case, without '-', '_' and
    // spaces.
    std::string FoldName(std::string_view name)
    {
        std::string folded;
        for (const char byte : name) {
            if (byte != '-' && byte != '_' && byte != ' ')
                folded.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(byte))));
        }
        return folded;
    }

    // The names --code-page takes that ICU does not know, or knows as another table than the
    // Windows code page they mean.
    constexpr std::pair<std::string_view, std::string_view> kIcuNames[] = {
        { "GB2312", "GBK" },
        { "EUCCN", "GBK" },
        { "936", "GBK" },
        { "CP950", "windows-950" },
        { "950", "windows-950" },
        { "CP949", "windows-949" },
        { "949", "windows-949" },
        { "UHC", "windows-949" },
        { "932", "windows-31j" },
        { "CP874", "windows-874" },
        { "874", "windows-874" },
        { "C", "US-ASCII" },
        { "POSIX", "US-ASCII" },
    };

    // The name ICU's alias table gives as the converter's own, or the name folded when ICU does
    // not know it.
    std::string CanonicalName(std::string_view codePageName)
    {
        const std::string name = ConverterName(codePageName);
        UErrorCode error = U_ZERO_ERROR;
        const char* canonical = ucnv_getAlias(name.c_str(), 0, &error);
        return U_SUCCESS(error) && canonical != nullptr ? canonical : FoldName(name);
    }

    std::string_view FamilyOf(std::string_view codePageName)
    {
        try {
            return CodePage::FromName(codePageName).FamilyName();
        } catch (const std::invalid_argument&) {
            return {};
        }
    }

    // The callbacks write "?" for what cannot be converted and count it; `context` is the
    // converter's ConversionCounts. Resetting, closing and cloning call them too, and are no
    // failure.
    bool IsFailure(UConverterCallbackReason reason)
    {
        return reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR;
    }

    void CountInvalidSource(const void* context, UConverterToUnicodeArgs* arguments,
        const char* /*codeUnits*/, int32_t /*length*/, UConverterCallbackReason reason,
        UErrorCode* error)
    {
        if (!IsFailure(reason))
            return;
        ++static_cast<ConversionCounts*>(const_cast<void*>(context))->invalid;
        static constexpr UChar kQuestionMark = u'?';
        *error = U_ZERO_ERROR;
        ucnv_cbToUWriteUChars(arguments, &kQuestionMark, 1, 0, error);
    }

    void CountUnheldCharacter(const void* context, UConverterFromUnicodeArgs* arguments,
        const UChar* /*codeUnits*/, int32_t /*length*/, UChar32 /*codePoint*/,
        UConverterCallbackReason reason, UErrorCode* error)
    {
        if (!IsFailure(reason))
            return;
        ConversionCounts& counts = *static_cast<ConversionCounts*>(const_cast<void*>(context));
        // Unassigned: a character the target lacks; the others: an unpaired surrogate of a UTF-16
        // source, which is no character at all.
        ++(reason == UCNV_UNASSIGNED ? counts.unheld : counts.invalid);
        static constexpr UChar kQuestionMark[] = { u'?' };
        const UChar* source = kQuestionMark;
        *error = U_ZERO_ERROR;
        ucnv_cbFromUWriteUChars(arguments, &source, source + 1, 0, error);
    }

    using ConverterHandle = IcuConverter;

    enum class Direction { From, To };

    ConverterHandle OpenConverter(
        std::string_view codePageName, Direction direction, ConversionCounts& counts)
    {
        ConverterHandle converter = OpenIcuConverter(codePageName);
        UErrorCode error = U_ZERO_ERROR;
        if (!converter) {
            throw std::invalid_argument(
                std::string(
                    direction == Direction::From ? "cannot convert from " : "cannot convert to ")
                + std::string(codePageName));
        }
        if (direction == Direction::From) {
            ucnv_setToUCallBack(
                converter.get(), CountInvalidSource, &counts, nullptr, nullptr, &error);
        } else {
            ucnv_setFromUCallBack(
                converter.get(), CountUnheldCharacter, &counts, nullptr, nullptr, &error);
        }
        return converter;
    }

    // Whether ICU's converter of this kind reads or writes each character without state carried
    // from the ones before (no shifts, no byte-order mark), which a table of characters needs.
    bool IsStateless(const UConverter* converter)
    {
        switch (ucnv_getType(converter)) {
        case UCNV_SBCS:
        case UCNV_DBCS:
        case UCNV_MBCS:
        case UCNV_LATIN_1:
        case UCNV_US_ASCII:
        case UCNV_UTF8:
            return true;
        default:
            return false;
        }
    }

    // A table serves sources whose characters are mostly one or two bytes, starting with any
    // byte: the legacy code pages. UTF-8 is left to ICU, whose own reading of it is fast.
    bool TableServes(const UConverter* source, const UConverter* target)
    {
        return IsStateless(source) && ucnv_getType(source) != UCNV_UTF8
            && ucnv_getMinCharSize(source) == 1 && IsStateless(target);
    }

    constexpr std::size_t kPivotSize = 1024;

} // namespace

std::string ConverterName(std::string_view codePageName)
{
    const std::string folded = FoldName(codePageName);
    for (const auto& [name, icuName] : kIcuNames) {
        if (folded == name)
            return std::string(icuName);
    }
    // The Windows code pages 1250 to 1258 by their bare number.
    if (folded.size() == 4 && folded.starts_with("125"))
        return "windows-" + folded;
    return std::string(codePageName);
}

void IcuConverterClose::operator()(UConverter* converter) const noexcept { ucnv_close(converter); }

IcuConverter OpenIcuConverter(std::string_view codePageName)
{
    const std::string name = ConverterName(codePageName);
    UErrorCode error = U_ZERO_ERROR;
    IcuConverter converter(ucnv_open(name.c_str(), &error));
    if (U_FAILURE(error))
        converter.reset();
    // A code page the system's ICU lacks may be one the program brings along.
    if (!converter)
        converter.reset(detail::OpenBuiltInConverter(name));
    return converter;
}

bool ReadsAlike(std::string_view told, std::string_view other)
{
    if (CanonicalName(told) == CanonicalName(other))
        return true;
    const std::string_view family = FamilyOf(told);
    return !family.empty() && family == FamilyOf(other);
}

struct CodePageConverter::Icu {
    ConverterHandle source;
    ConverterHandle target;
    std::array<UChar, kPivotSize> pivot;
    UChar* pivotSource = pivot.data(); // the pivot's characters not yet written to the target
    UChar* pivotTarget = pivot.data();
};

// The characters of a double-byte or single-byte source as the target's bytes: each single byte
// (told once, at the start) and each lead-and-trail pair (told on first use), converted by a
// converter pair of its own so that the conversion's state is never touched. An entry holds only
// what needs no context: a character the source reads from exactly those bytes. Invalid bytes,
// whose reading depends on the bytes after them, and characters of three or four bytes are
// marked for ICU.
class CodePageConverter::Table {
public:
    struct Entry {
        std::uint8_t length; // bytes of `bytes` in use, or one of the marks below
        std::uint8_t unheld; // "?" written for a character the target cannot hold
        char bytes[6];
    };
    static constexpr std::uint8_t kUnknown = 0; // a pair not yet told
    static constexpr std::uint8_t kLead = 0xFE; // a single byte that starts a longer character
    static constexpr std::uint8_t kByIcu = 0xFF;

    Table(std::string_view sourceName, std::string_view targetName)
        : source(OpenConverter(sourceName, Direction::From, probeCounts))
        , target(OpenConverter(targetName, Direction::To, probeCounts))
    {
        for (int byte = 0; byte < 256; ++byte) {
            const char single = static_cast<char>(byte);
            singles[static_cast<std::size_t>(byte)] = Probe(std::string_view(&single, 1), true);
        }
    }

    const Entry& Single(unsigned char byte) const noexcept { return singles[byte]; }

    const Entry& Pair(unsigned char lead, unsigned char trail)
    {
        std::unique_ptr<Entry[]>& row = pairs[lead];
        if (!row)
            row = std::make_unique<Entry[]>(256);
        Entry& entry = row[trail];
        if (entry.length == kUnknown) {
            const char bytes[2] = { static_cast<char>(lead), static_cast<char>(trail) };
            entry = Probe(std::string_view(bytes, 2), false);
        }
        return entry;
    }

private:
    // The entry for a character of these bytes alone. A single byte that ICU holds, waiting for
    // more, is a lead byte.
    Entry Probe(std::string_view bytes, bool single)
    {
        Entry entry { kByIcu, 0, {} };
        ucnv_reset(source.get());
        ucnv_reset(target.get());
        probeCounts = {};
        UChar units[8];
        UChar* unitsEnd = units;
        const char* from = bytes.data();
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(source.get(), &unitsEnd, units + 8, &from, from + bytes.size(), nullptr,
            !single, &error);
        if (single && U_SUCCESS(error) && ucnv_toUCountPending(source.get(), &error) > 0)
            return Entry { kLead, 0, {} };
        if (U_FAILURE(error) || probeCounts.invalid > 0 || unitsEnd == units)
            return entry;
        char written[16];
        char* writtenEnd = written;
        const UChar* unitsFrom = units;
        ucnv_fromUnicode(target.get(), &writtenEnd, written + sizeof written, &unitsFrom, unitsEnd,
            nullptr, true, &error);
        const auto length = static_cast<std::size_t>(writtenEnd - written);
        if (U_FAILURE(error) || probeCounts.invalid > 0 || length == 0
            || length > sizeof entry.bytes)
            return entry;
        entry.length = static_cast<std::uint8_t>(length);
        entry.unheld = static_cast<std::uint8_t>(probeCounts.unheld);
        std::memcpy(entry.bytes, written, length);
        return entry;
    }

    ConversionCounts probeCounts; // invariant: declared before the converters counting into it
    ConverterHandle source;
    ConverterHandle target;
    std::array<Entry, 256> singles;
    // The pairs by lead byte and then trail byte, a row of a lead byte made on its first use: a
    // short text touches a few rows, so a join of many small files does not clear 512 KB for
    // each.
    std::array<std::unique_ptr<Entry[]>, 256> pairs;
};

CodePageConverter::CodePageConverter(
    std::string_view sourceCodePage, std::string_view targetCodePage)
    : icu(std::make_unique<Icu>())
{
    icu->source = OpenConverter(sourceCodePage, Direction::From, counts);
    icu->target = OpenConverter(targetCodePage, Direction::To, counts);
    if (TableServes(icu->source.get(), icu->target.get()))
        table = std::make_unique<Table>(sourceCodePage, targetCodePage);
}

CodePageConverter::~CodePageConverter() = default;

bool CodePageConverter::WideSource() const noexcept
{
    return ucnv_getMinCharSize(icu->source.get()) > 1;
}

std::size_t CodePageConverter::SourceUnitSize() const noexcept
{
    return static_cast<std::size_t>(ucnv_getMinCharSize(icu->source.get()));
}

CodePageConverter::Step CodePageConverter::Convert(
    std::string_view piece, char* target, std::size_t room, bool last)
{
    if (room < kLeastRoom)
        throw std::invalid_argument("conversion needs at least kLeastRoom bytes of room");
    const Step step = table ? ConvertByTable(piece, target, room, last)
                            : ConvertThroughIcu(piece, target, room, last);
    // Every loop over the steps asks again until one finishes. A step that takes more than it
    // was given, or neither reads, writes nor finishes, would have it ask forever: such a fault
    // fails here, at once.
    if (step.read > piece.size() || step.written > room
        || (step.read == 0 && step.written == 0 && !step.finished))
        throw std::logic_error("conversion made no progress");
    return step;
}

CodePageConverter::Step CodePageConverter::ConvertThroughIcu(
    std::string_view piece, char* target, std::size_t room, bool last)
{
    const char* from = piece.data();
    char* to = target;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_convertEx(icu->target.get(), icu->source.get(), &to, target + room, &from,
        piece.data() + piece.size(), icu->pivot.data(), &icu->pivotSource, &icu->pivotTarget,
        icu->pivot.data() + icu->pivot.size(), false, last, &error);
    const bool full = error == U_BUFFER_OVERFLOW_ERROR;
    if (U_FAILURE(error) && !full)
        throw std::runtime_error(std::string("conversion failed: ") + u_errorName(error));
    return { static_cast<std::size_t>(from - piece.data()), static_cast<std::size_t>(to - target),
        !full };
}

// Converts `bytes` (one byte, or none to end the text) through ICU into `target`, which has
// room for what a byte can give: ICU holds a character's first bytes until its last comes, and
// then gives it, or "?" and the held bytes read again.
std::size_t CodePageConverter::IcuStep(
    std::string_view bytes, bool last, char* target, std::size_t room)
{
    constexpr std::size_t kUnits = 16;
    UChar units[kUnits];
    const char* from = bytes.data();
    char* to = target;
    for (;;) {
        UChar* unitsEnd = units;
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(icu->source.get(), &unitsEnd, units + kUnits, &from,
            bytes.data() + bytes.size(), nullptr, last, &error);
        const bool more = error == U_BUFFER_OVERFLOW_ERROR;
        const UChar* unitsFrom = units;
        error = U_ZERO_ERROR;
        ucnv_fromUnicode(icu->target.get(), &to, target + room, &unitsFrom, unitsEnd, nullptr,
            last && !more, &error);
        if (U_FAILURE(error))
            throw std::runtime_error(std::string("conversion failed: ") + u_errorName(error));
        if (!more)
            return static_cast<std::size_t>(to - target);
    }
}

CodePageConverter::Step CodePageConverter::ConvertByTable(
    std::string_view piece, char* target, std::size_t room, bool last)
{
    // Four units of one step can take four bytes each.
    constexpr std::size_t kStepRoom = 16 * 4;
    static_assert(kLeastRoom >= kStepRoom);
    const auto* from = reinterpret_cast<const unsigned char*>(piece.data());
    const auto* const end = from + piece.size();
    char* to = target;
    char* const toEnd = target + room;
    UErrorCode error = U_ZERO_ERROR;
    bool icuHolds = ucnv_toUCountPending(icu->source.get(), &error) > 0;
    while (from < end && toEnd - to >= static_cast<std::ptrdiff_t>(kStepRoom)) {
        if (!icuHolds) {
            const Table::Entry* entry = &table->Single(*from);
            std::size_t taken = 1;
            if (entry->length == Table::kLead && end - from >= 2) {
                entry = &table->Pair(from[0], from[1]);
                taken = 2;
            }
            if (entry->length <= sizeof entry->bytes) {
                std::memcpy(to, entry->bytes, sizeof entry->bytes);
                to += entry->length;
                counts.unheld += entry->unheld;
                from += taken;
                continue;
            }
        }
        to += IcuStep(std::string_view(reinterpret_cast<const char*>(from), 1), false, to,
            static_cast<std::size_t>(toEnd - to));
        ++from;
        icuHolds = ucnv_toUCountPending(icu->source.get(), &error) > 0;
    }
    bool finished = from == end;
    if (finished && last) {
        if (toEnd - to >= static_cast<std::ptrdiff_t>(kStepRoom))
            to += IcuStep({}, true, to, static_cast<std::size_t>(toEnd - to));
        else
            finished = false;
    }
    return { static_cast<std::size_t>(from - reinterpret_cast<const unsigned char*>(piece.data())),
        static_cast<std::size_t>(to - target), finished };
}

void CodePageConverter::Append(std::string_view piece, bool last, std::string& converted)
{
    char buffer[4096];
    for (;;) {
        const Step step = Convert(piece, buffer, sizeof buffer, last);
        converted.append(buffer, step.written);
        piece.remove_prefix(step.read);
        if (step.finished)
            return;
    }
}

} // namespace plenmor
