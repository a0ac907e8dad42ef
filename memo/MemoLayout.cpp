// Decodes and wraps the memo's lines for display, a piece at a time and only where they are shown.
#include "MemoLayout.h"

#include <QFontMetricsF>
#include <QTextCharFormat>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>

using plenmor::Position;

namespace {

// An escape is laid out as this character, widened to the escape's box. It joins the words on
// either side, as the byte it shows would.
constexpr char16_t kEscapePlaceholder = 0x00A0;

// A checkpoint moves on this far at most to fall after a space rather than inside a word.
constexpr Position kWordSlack = 256;

} // namespace

qsizetype LaidOutPiece::UnitAt(Position position) const
{
    const auto offset = static_cast<std::int32_t>(
        std::clamp<Position>(position - piece.start, 0, offsets.back()));
    auto unit = std::lower_bound(offsets.begin(), offsets.end(), offset);
    if (*unit != offset)
        --unit; // inside a character: the unit that holds it
    while (unit != offsets.begin() && *(unit - 1) == *unit)
        --unit; // the first half of a surrogate pair
    return unit - offsets.begin();
}

qsizetype LaidOutPiece::UnitOfLayoutIndex(int index) const
{
    if (preeditAt < 0 || index < preeditAt)
        return index;
    return std::max<qsizetype>(preeditAt, index - preeditLength);
}

int LaidOutPiece::RowOf(Position position) const
{
    qsizetype index = LayoutIndex(UnitAt(position));
    const QTextLine line = layout.lineForTextPosition(static_cast<int>(index));
    return line.isValid() ? line.lineNumber() : 0;
}

Position LaidOutPiece::RowStart(int row) const
{
    return PositionOf(UnitOfLayoutIndex(layout.lineAt(row).textStart()));
}

Position LaidOutPiece::RowEnd(int row) const
{
    const QTextLine line = layout.lineAt(row);
    return PositionOf(UnitOfLayoutIndex(line.textStart() + line.textLength()));
}

MemoLayout::MemoLayout(const plenmor::EditBuffer& buffer, const ByteTextCodec& codec)
    : buffer(buffer)
    , codec(codec)
{
    SetFont(font);
}

void MemoLayout::SetFont(const QFont& newFont)
{
    font = newFont;
    const QFontMetricsF metrics(font);
    lineSpacing = metrics.lineSpacing();
    tabStop = 8 * metrics.averageCharWidth();
    escapeFont = font;
    escapeFont.setPixelSize(std::max(6, static_cast<int>(metrics.height() * 0.6)));
    const qreal box = QFontMetricsF(escapeFont).horizontalAdvance(QStringLiteral("FF")) + 4;
    escapeSpacing = std::max<qreal>(0, box - metrics.horizontalAdvance(QChar(kEscapePlaceholder)));
    cache.clear();
}

void MemoLayout::SetWidth(qreal newWidth)
{
    if (newWidth == width)
        return;
    width = newWidth;
    cache.clear();
}

void MemoLayout::SetPreedit(
    Position at, const QString& text, const QList<QTextLayout::FormatRange>& formats)
{
    DropPieceAt(preeditPosition);
    preeditPosition = text.isEmpty() ? -1 : at;
    preedit = text;
    preeditFormats = formats;
    DropPieceAt(preeditPosition);
}

void MemoLayout::DropPieceAt(Position position)
{
    if (position < 0)
        return;
    std::erase_if(cache, [position](const Cached& cached) {
        const MemoPiece& piece = cached.laidOut->piece;
        return piece.start <= position && position <= piece.end;
    });
}

MemoPiece MemoLayout::PieceAt(Position position) const
{
    const plenmor::Line line = buffer.LineOf(position);
    const Position lineStart = buffer.LineStart(line);
    const Position lineEnd = buffer.LineEnd(line);
    if (lineEnd - lineStart <= kLongLine)
        return { lineStart, lineEnd };
    const std::vector<Position>& at = CutsOf(lineStart, lineEnd).at;
    const auto next = std::upper_bound(at.begin(), at.end(), position);
    return { next == at.begin() ? lineStart : *(next - 1), next == at.end() ? lineEnd : *next };
}

bool MemoLayout::EndsLine(const MemoPiece& piece) const
{
    return piece.end == buffer.LineEnd(buffer.LineOf(piece.start));
}

std::optional<MemoPiece> MemoLayout::Next(const MemoPiece& piece) const
{
    if (!EndsLine(piece))
        return PieceAt(piece.end);
    const plenmor::Line line = buffer.LineOf(piece.start);
    if (line + 1 >= buffer.LineCount())
        return std::nullopt;
    return PieceAt(buffer.LineStart(line + 1));
}

std::optional<MemoPiece> MemoLayout::Previous(const MemoPiece& piece) const
{
    const plenmor::Line line = buffer.LineOf(piece.start);
    if (piece.start > buffer.LineStart(line))
        return PieceAt(piece.start - 1);
    if (line == 0)
        return std::nullopt;
    return PieceAt(buffer.LineEnd(line - 1));
}

const LaidOutPiece& MemoLayout::LaidOut(const MemoPiece& piece)
{
    ++uses;
    for (Cached& cached : cache) {
        if (cached.laidOut->piece == piece) {
            cached.lastUse = uses;
            return *cached.laidOut;
        }
    }
    if (cache.size() >= kCacheSize) {
        const auto oldest = std::min_element(cache.begin(), cache.end(),
            [](const Cached& a, const Cached& b) { return a.lastUse < b.lastUse; });
        cache.erase(oldest);
    }
    cache.push_back({ LayOut(piece), uses });
    return *cache.back().laidOut;
}

std::unique_ptr<LaidOutPiece> MemoLayout::LayOut(const MemoPiece& piece) const
{
    auto laidOut = std::make_unique<LaidOutPiece>();
    laidOut->piece = piece;
    const std::string_view bytes = buffer.RangeView(piece.start, piece.end - piece.start);
    // Decoded in parts between the separations inside the piece.
    auto separation = std::upper_bound(separations.begin(), separations.end(), piece.start);
    Position partStart = piece.start;
    for (;;) {
        const bool last = separation == separations.end() || *separation >= piece.end;
        const Position partEnd = last ? piece.end : *separation;
        std::vector<std::int32_t> offsets;
        codec.AppendDecodedLine(laidOut->text, offsets,
            bytes.substr(static_cast<std::size_t>(partStart - piece.start),
                static_cast<std::size_t>(partEnd - partStart)));
        const auto base = static_cast<std::int32_t>(partStart - piece.start);
        for (std::size_t index = 0; index + 1 < offsets.size(); ++index)
            laidOut->offsets.push_back(base + offsets[index]);
        if (last)
            break;
        partStart = partEnd;
        ++separation;
    }
    laidOut->offsets.push_back(static_cast<std::int32_t>(piece.end - piece.start));
    QString& text = laidOut->text;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (ByteTextCodec::IsEscape(text, index)) {
            laidOut->escapes.emplace_back(index, ByteTextCodec::EscapedByte(text[index]));
            text[index] = QChar(kEscapePlaceholder);
        }
    }
    if (preeditPosition >= piece.start && preeditPosition <= piece.end
        && PieceAt(preeditPosition) == piece) {
        laidOut->preeditAt = laidOut->UnitAt(preeditPosition);
        laidOut->preeditLength = preedit.size();
    }

    QTextLayout& layout = laidOut->layout;
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(tabStop);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    if (laidOut->preeditAt >= 0)
        layout.setPreeditArea(static_cast<int>(laidOut->preeditAt), preedit);
    AddFormats(*laidOut);

    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    laidOut->height = height;
    return laidOut;
}

// Escapes are widened to their boxes; the preedit text gets the input method's formats.
void MemoLayout::AddFormats(LaidOutPiece& laidOut) const
{
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat escape;
    escape.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    escape.setFontLetterSpacing(escapeSpacing);
    for (const auto& [unit, byte] : laidOut.escapes) {
        const int index = laidOut.LayoutIndex(unit);
        if (!formats.isEmpty() && formats.back().start + formats.back().length == index)
            ++formats.back().length;
        else
            formats.append({ index, 1, escape });
    }
    if (laidOut.preeditAt >= 0) {
        for (QTextLayout::FormatRange range : preeditFormats) {
            range.start += static_cast<int>(laidOut.preeditAt);
            formats.append(range);
        }
    }
    laidOut.layout.setFormats(formats);
}

const MemoLayout::Cuts& MemoLayout::CutsOf(Position lineStart, Position lineEnd) const
{
    if (cuts.start == lineStart && cuts.end == lineEnd)
        return cuts;
    cuts = Cuts { lineStart, lineEnd, {} };
    AddCuts(buffer.RangeView(lineStart, lineEnd - lineStart), lineStart, 0, lineEnd - lineStart,
        cuts.at);
    return cuts;
}

// Cuts the part [from, to) of a line (offsets from its start, `from` a character start) into
// pieces of about kPieceBytes, each cut at a character start, after a space where one is near.
// Where the bytes near a cut tell a character start by themselves, nothing before them is read;
// only in a long run of lead bytes are the characters walked from the last cut.
void MemoLayout::AddCuts(std::string_view line, Position lineStart, Position from, Position to,
    std::vector<Position>& at) const
{
    Position offset = from;
    while (to - offset > kPieceBytes + kPieceBytes / 2) {
        const Position target = offset + kPieceBytes;
        const Position slackEnd = std::min(to, target + kWordSlack);
        Position cut = -1;
        for (Position look = target; look < slackEnd && cut < 0; ++look) {
            const char before = line[static_cast<std::size_t>(look - 1)];
            if (before == ' ' || before == '\t')
                cut = look;
        }
        if (cut < 0) {
            const std::size_t sure = codec.SureCharacterStart(
                line, static_cast<std::size_t>(target), static_cast<std::size_t>(slackEnd));
            if (sure != std::string_view::npos)
                cut = static_cast<Position>(sure);
        }
        if (cut < 0) {
            cut = offset;
            while (cut < target)
                cut += static_cast<Position>(
                    codec.CharacterLengthAt(line.substr(static_cast<std::size_t>(cut))));
        }
        at.push_back(lineStart + cut);
        offset = cut;
    }
}

// After an edit inside the long line whose cuts are held, the cuts before it stay, those after
// it move with the bytes, and a piece that grew too long is cut again.
void MemoLayout::KeepCuts(Position start, Position removed, Position inserted)
{
    if (cuts.start < 0)
        return;
    const Position delta = inserted - removed;
    const Position editEnd = start + removed;
    if (editEnd <= cuts.start - 2) {
        // A line break is a CR LF pair wherever it stands, so an edit that ends before the
        // break ahead of the line leaves the line as it was.
        cuts.start += delta;
        cuts.end += delta;
        for (Position& cut : cuts.at)
            cut += delta;
        return;
    }
    if (start >= cuts.end + 2)
        return;
    if (start >= cuts.start && editEnd <= cuts.end) {
        const plenmor::Line line = buffer.LineOf(start);
        const Position lineStart = buffer.LineStart(line);
        const Position lineEnd = buffer.LineEnd(line);
        if (lineStart == cuts.start && lineEnd == cuts.end + delta) {
            std::vector<Position> kept;
            kept.reserve(cuts.at.size() + 1);
            Position pieceStart = lineStart;
            const auto keep = [&](Position cut) {
                if (cut <= pieceStart || cut >= lineEnd)
                    return;
                if (cut - pieceStart > 2 * kPieceBytes)
                    AddCuts(buffer.RangeView(lineStart, cut - lineStart), lineStart,
                        pieceStart - lineStart, cut - lineStart, kept);
                kept.push_back(cut);
                pieceStart = cut;
            };
            for (const Position cut : cuts.at) {
                if (cut <= start)
                    keep(cut);
                else if (cut >= editEnd)
                    keep(cut + delta);
            }
            if (lineEnd - pieceStart > 2 * kPieceBytes)
                AddCuts(buffer.RangeView(lineStart, lineEnd - lineStart), lineStart,
                    pieceStart - lineStart, lineEnd - lineStart, kept);
            cuts.end = lineEnd;
            cuts.at = std::move(kept);
            return;
        }
    }
    cuts = Cuts {};
}

void MemoLayout::Edited(Position start, Position removed, Position inserted)
{
    KeepCuts(start, removed, inserted);
    const Position delta = inserted - removed;
    const Position editEnd = start + removed;
    std::erase_if(separations, [start, editEnd](Position separation) {
        return separation > start && separation < editEnd;
    });
    for (auto separation = std::lower_bound(separations.begin(), separations.end(), editEnd);
         separation != separations.end(); ++separation) {
        if (*separation > start || removed == 0)
            *separation += delta;
    }
    std::erase_if(cache, [&](Cached& cached) {
        MemoPiece& piece = cached.laidOut->piece;
        if (editEnd <= piece.start - 2) {
            piece.start += delta;
            piece.end += delta;
            return false;
        }
        return start < piece.end + 2;
    });
    if (preeditPosition > start)
        preeditPosition = std::max(start, preeditPosition + delta);
}

void MemoLayout::Separate(Position position)
{
    const auto at = std::lower_bound(separations.begin(), separations.end(), position);
    if (at == separations.end() || *at != position)
        separations.insert(at, position);
    DropPieceAt(position);
}

bool MemoLayout::IsEscape(Position position)
{
    const MemoPiece piece = PieceAt(position);
    if (position < piece.start || position >= piece.end)
        return false;
    const LaidOutPiece& laidOut = LaidOut(piece);
    const qsizetype unit = laidOut.UnitAt(position);
    return std::binary_search(laidOut.escapes.begin(), laidOut.escapes.end(),
        std::pair<qsizetype, unsigned char>(unit, 0),
        [](const auto& a, const auto& b) { return a.first < b.first; });
}

void MemoLayout::Forget()
{
    cuts = Cuts {};
    cache.clear();
}
