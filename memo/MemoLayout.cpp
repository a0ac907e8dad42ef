// Decodes and wraps the memo's lines for display, a piece at a time and only where they are shown.
#include "MemoLayout.h"

#include <QFontMetricsF>
#include <QTextCharFormat>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <exception>
#include <new>

using plenmor::Position;

namespace {

// An escape is laid out as this character, widened to the escape's box. It joins the words on
// either side, as the byte it shows would.
constexpr char16_t kEscapePlaceholder = 0x00A0;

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

void MemoLayout::SetPieceDecoder(PieceDecoder newDecoder)
{
    decoder = std::move(newDecoder);
    cache.clear();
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

MemoPiece MemoLayout::PieceAt(Position position)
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

bool MemoLayout::EndsLine(const MemoPiece& piece)
{
    return piece.end == buffer.LineEnd(buffer.LineOf(piece.start));
}

std::optional<MemoPiece> MemoLayout::Next(const MemoPiece& piece)
{
    if (!EndsLine(piece))
        return PieceAt(piece.end);
    const plenmor::Line line = buffer.LineOf(piece.start);
    if (line + 1 >= buffer.LineCount())
        return std::nullopt;
    return PieceAt(buffer.LineStart(line + 1));
}

std::optional<MemoPiece> MemoLayout::Previous(const MemoPiece& piece)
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

std::unique_ptr<LaidOutPiece> MemoLayout::LayOut(const MemoPiece& piece)
{
    auto laidOut = std::make_unique<LaidOutPiece>();
    laidOut->piece = piece;
    Decode(*laidOut, buffer.RangeView(piece.start, piece.end - piece.start));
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

// What the code page makes of the piece's bytes, as the clipboard and assistive technology get
// them too: a piece begins where a character does, so it decodes as in the whole line. A failed
// allocation is the user's to hear of, wherever it happens; any other failure here is a fault of
// the program, after which every byte is shown as its escape.
void MemoLayout::Decode(LaidOutPiece& laidOut, std::string_view bytes)
{
    try {
        if (decoder)
            decoder(laidOut.text, laidOut.offsets, bytes);
        else
            codec.AppendDecodedLine(laidOut.text, laidOut.offsets, bytes);
        return;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& fault) {
        faults.Report("laying out the text", fault);
    }
    laidOut.text.clear();
    laidOut.offsets.clear();
    ByteTextCodec::AppendEscapedLine(laidOut.text, laidOut.offsets, bytes);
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

const MemoLayout::Cuts& MemoLayout::CutsOf(Position lineStart, Position lineEnd)
{
    if (cuts.start == lineStart && cuts.end == lineEnd)
        return cuts;
    cuts = Cuts { lineStart, lineEnd, {} };
    AddCuts(lineStart, lineEnd, cuts.at);
    return cuts;
}

// Cuts the line from `from`, a character start, to its end into pieces by PieceCuts' rule.
void MemoLayout::AddCuts(Position from, Position lineEnd, std::vector<Position>& at) const
{
    for (Position cut = PieceCuts::NextCut(codec, buffer, from, lineEnd); cut < lineEnd;
         cut = PieceCuts::NextCut(codec, buffer, cut, lineEnd))
        at.push_back(cut);
}

// After an edit inside the long line whose cuts are held, the cuts before it stay, and those
// after it are checked from the last one before it on (PieceCuts::RecutAfterEdit): an edit may
// change where characters begin after it. A line the edit leaves short enough to be one piece
// holds no cuts. Returns where the pieces after the edit hold again:
// from there on the cuts are the old ones moved with the bytes; -1 when the cuts are not held.
Position MemoLayout::KeepCuts(Position start, Position removed, Position inserted)
{
    if (cuts.start < 0)
        return -1;
    const Position delta = inserted - removed;
    const Position editEnd = start + removed;
    if (editEnd <= cuts.start - 2) {
        // A line break is a CR LF pair wherever it stands, so an edit that ends before the
        // break ahead of the line leaves the line as it was.
        cuts.start += delta;
        cuts.end += delta;
        for (Position& cut : cuts.at)
            cut += delta;
        return -1;
    }
    if (start >= cuts.end + 2)
        return -1;
    if (start >= cuts.start && editEnd <= cuts.end) {
        const plenmor::Line line = buffer.LineOf(start);
        const Position lineStart = buffer.LineStart(line);
        const Position lineEnd = buffer.LineEnd(line);
        if (lineStart == cuts.start && lineEnd == cuts.end + delta
            && lineEnd - lineStart > kLongLine) {
            const auto after = std::upper_bound(cuts.at.begin(), cuts.at.end(), start);
            std::vector<Position> kept(cuts.at.begin(), after);
            // An edit that takes the end of the line may leave it ending at a kept cut; a cut
            // lies inside the line.
            while (!kept.empty() && kept.back() >= lineEnd)
                kept.pop_back();
            std::vector<Position> moved;
            for (auto cut = std::lower_bound(after, cuts.at.end(), editEnd); cut != cuts.at.end();
                 ++cut)
                moved.push_back(*cut + delta);
            const Position from = kept.empty() ? lineStart : kept.back();
            const PieceCuts::Recut recut
                = PieceCuts::RecutAfterEdit(codec, buffer, from, lineEnd, moved);
            for (const Position cut : recut.cuts) {
                if (cut < lineEnd)
                    kept.push_back(cut);
            }
            if (recut.heldFrom < moved.size())
                kept.insert(
                    kept.end(), moved.begin() + std::ptrdiff_t(recut.heldFrom) + 1, moved.end());
            const Position heldFrom = recut.cuts.back();
            cuts.end = lineEnd;
            cuts.at = std::move(kept);
            return heldFrom;
        }
    }
    cuts = Cuts {};
    return -1;
}

// A laid-out piece depends on its bytes alone. One the edit reached, or that ends at the byte
// before the edit (whose character may now take the bytes after it), is dropped; so is one
// after the edit inside the stretch whose cuts were walked again, as its bounds may have moved.
// The others are kept, those after the edit moved with the bytes.
void MemoLayout::Edited(Position start, Position removed, Position inserted)
{
    const Position heldFrom = KeepCuts(start, removed, inserted);
    const Position delta = inserted - removed;
    const Position editEnd = start + removed;
    std::erase_if(cache, [&](Cached& cached) {
        MemoPiece& piece = cached.laidOut->piece;
        if (editEnd <= piece.start - 2) {
            piece.start += delta;
            piece.end += delta;
            return piece.start < heldFrom;
        }
        return start < piece.end + 2;
    });
    if (preeditPosition > start)
        preeditPosition = std::max(start, preeditPosition + delta);
}

void MemoLayout::Forget()
{
    cuts = Cuts {};
    cache.clear();
}
