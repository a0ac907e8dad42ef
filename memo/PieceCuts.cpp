// Where long lines are cut into pieces that are decoded on their own: the one rule that the
// view's layout and the map of shown offsets both follow.
#include "PieceCuts.h"

#include <algorithm>

using plenmor::Position;

namespace PieceCuts {

namespace {

    // No code page we meet has longer characters (UTF-8 and GB18030 go up to four bytes).
    constexpr Position kLongestCharacter = 4;

    // The first character start at or after `target` in `bytes`, which begin with one.
    std::size_t WalkTo(const ByteTextCodec& codec, std::string_view bytes, std::size_t target)
    {
        std::size_t at = 0;
        while (at < target && at < bytes.size())
            at += codec.CharacterLengthAt(bytes.substr(at));
        return at;
    }

    std::size_t AfterSpace(std::string_view bytes, std::size_t from, std::size_t limit)
    {
        for (std::size_t look = from; look < limit; ++look) {
            if (bytes[look - 1] == ' ' || bytes[look - 1] == '\t')
                return look;
        }
        return std::string_view::npos;
    }

} // namespace

Position NextCut(
    const ByteTextCodec& codec, const plenmor::EditBuffer& buffer, Position from, Position lineEnd)
{
    if (lineEnd - from <= kPieceBytes + kPieceBytes / 2)
        return lineEnd;
    const Position viewEnd = std::min(lineEnd, from + kPieceBytes + kSlack + kLongestCharacter);
    const std::string_view bytes = buffer.RangeView(from, viewEnd - from);
    const auto target = static_cast<std::size_t>(kPieceBytes);
    const auto slackEnd = static_cast<std::size_t>(kPieceBytes + kSlack);
    std::size_t cut = AfterSpace(bytes, target, slackEnd);
    if (cut == std::string_view::npos)
        cut = codec.SureCharacterStart(bytes, target, slackEnd);
    if (cut == std::string_view::npos)
        cut = WalkTo(codec, bytes, target);
    return from + static_cast<Position>(cut);
}

Position CharacterStartFrom(const ByteTextCodec& codec, const plenmor::EditBuffer& buffer,
    Position from, Position at, Position lineEnd)
{
    if (at <= from || at >= lineEnd)
        return at;
    const Position viewEnd = std::min(lineEnd, at + kLongestCharacter);
    const std::string_view bytes = buffer.RangeView(from, viewEnd - from);
    const auto offset = static_cast<std::size_t>(at - from);
    if (codec.SureCharacterStart(bytes, offset, offset + 1) == offset)
        return at;
    return from + static_cast<Position>(WalkTo(codec, bytes, offset));
}

Recut RecutAfterEdit(const ByteTextCodec& codec, const plenmor::EditBuffer& buffer, Position from,
    Position lineEnd, const std::vector<Position>& moved)
{
    Recut recut;
    Position pieceStart = from;
    std::size_t next = 0;
    for (;;) {
        while (next < moved.size() && moved[next] <= pieceStart)
            ++next; // a cut the walk went past
        if (next == moved.size() || moved[next] >= lineEnd) {
            // No old cut is left to hold: the rest of the line is cut afresh, up to its end,
            // which is the last of the cuts given back even when the walk starts there.
            do {
                pieceStart = NextCut(codec, buffer, pieceStart, lineEnd);
                recut.cuts.push_back(pieceStart);
            } while (pieceStart < lineEnd);
            recut.heldFrom = next < moved.size() && moved[next] == lineEnd ? next : moved.size();
            return recut;
        }
        if (moved[next] - pieceStart > 2 * kPieceBytes) {
            pieceStart = NextCut(codec, buffer, pieceStart, lineEnd);
            recut.cuts.push_back(pieceStart);
            continue;
        }
        const Position start = CharacterStartFrom(codec, buffer, pieceStart, moved[next], lineEnd);
        recut.cuts.push_back(start);
        if (start == moved[next]) {
            recut.heldFrom = next;
            return recut;
        }
        pieceStart = start;
        ++next;
    }
}

} // namespace PieceCuts
