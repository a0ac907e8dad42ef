// Whether a text is plain ASCII, valid UTF-8 or neither, checked a piece at a time.
#include "TextKind.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace plenmor {

namespace {

    // The first byte of a sequence: how many bytes follow it, and the range the first of them
    // must fall in, which rules out overlong forms (E0, F0), surrogates (ED) and code points
    // above U+10FFFF (F4). -1 for a byte that starts no sequence.
    struct Lead {
        int following;
        unsigned char low;
        unsigned char high;
    };

    constexpr Lead LeadOf(unsigned char byte) noexcept
    {
        if (byte >= 0xC2 && byte <= 0xDF)
            return { 1, 0x80, 0xBF };
        if (byte == 0xE0)
            return { 2, 0xA0, 0xBF };
        if (byte == 0xED)
            return { 2, 0x80, 0x9F };
        if (byte >= 0xE1 && byte <= 0xEF)
            return { 2, 0x80, 0xBF };
        if (byte == 0xF0)
            return { 3, 0x90, 0xBF };
        if (byte >= 0xF1 && byte <= 0xF3)
            return { 3, 0x80, 0xBF };
        if (byte == 0xF4)
            return { 3, 0x80, 0x8F };
        return { -1, 0, 0 };
    }

} // namespace

std::size_t AsciiLength(std::string_view bytes) noexcept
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

bool Utf8Check::Take(std::string_view piece) noexcept
{
    if (invalid || nulSeen)
        return false;
    if (const std::size_t nul = piece.find('\0'); nul != std::string_view::npos) {
        piece = piece.substr(0, nul);
        nulSeen = true;
    }
    std::size_t position = 0;
    while (position < piece.size()) {
        const auto byte = static_cast<unsigned char>(piece[position]);
        if (pending > 0) {
            if (byte < nextLow || byte > nextHigh) {
                invalid = true;
                return false;
            }
            --pending;
            nextLow = 0x80;
            nextHigh = 0xBF;
            ++position;
            continue;
        }
        if (byte < 0x80) {
            // Runs of ASCII, the bulk of most texts, are skipped eight bytes at a time.
            position += AsciiLength(piece.substr(position));
            continue;
        }
        const Lead lead = LeadOf(byte);
        if (lead.following < 0) {
            invalid = true;
            return false;
        }
        beyondAscii = true;
        pending = lead.following;
        nextLow = lead.low;
        nextHigh = lead.high;
        ++position;
    }
    return !nulSeen;
}

TextKind Utf8Check::Kind() const noexcept
{
    if (invalid)
        return TextKind::NotUtf8;
    if (!beyondAscii)
        return TextKind::Ascii;
    // A sequence still waiting for bytes at the end is not UTF-8.
    return pending > 0 ? TextKind::NotUtf8 : TextKind::Utf8;
}

TextKind KindOfText(std::string_view bytes)
{
    Utf8Check check;
    check.Take(bytes);
    return check.Kind();
}

std::size_t IncompleteUtf8Tail(std::string_view bytes) noexcept
{
    const auto isContinuation = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if (isContinuation(byte))
            continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace plenmor
