// Decodes and wraps the memo's lines for display, a piece at a time and only where they are shown.
#pragma once

#include "MemoFault.h"
#include "PieceCuts.h"
#include "document/buffer/EditBuffer.h"
#include "framework/ByteTextCodec.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// A stretch of one line's bytes laid out as a unit: the whole line, or in a very long line one of
// the parts it is cut into at checkpoints. The line break is never part of it.
struct MemoPiece {
    plenmor::Position start = 0;
    plenmor::Position end = 0; // a line's last piece ends at the line's end: its CR, or the text's
    bool operator==(const MemoPiece&) const = default;
};

// One piece decoded and wrapped. Units are the UTF-16 units of the shown text; an escape is one
// unit (drawn as a box), a CR LF is never inside.
class LaidOutPiece {
public:
    // The unit that holds the byte at `position` (clamped to the piece), or the end.
    qsizetype UnitAt(plenmor::Position position) const;
    plenmor::Position PositionOf(qsizetype unit) const
    {
        return piece.start + offsets[static_cast<std::size_t>(unit)];
    }
    // A unit index in the layout, which holds the preedit text as well.
    int LayoutIndex(qsizetype unit) const
    {
        return static_cast<int>(unit + (preeditAt >= 0 && unit >= preeditAt ? preeditLength : 0));
    }
    qsizetype UnitOfLayoutIndex(int index) const;
    // The row that shows the caret at `position`: at a wrap the row that begins there.
    int RowOf(plenmor::Position position) const;
    int RowCount() const { return layout.lineCount(); }
    // The start and end of a row as byte positions.
    plenmor::Position RowStart(int row) const;
    plenmor::Position RowEnd(int row) const;
    qreal Height() const { return height; }

    MemoPiece piece;
    QString text;
    // offsets[i]: where the bytes of unit i start, from piece.start; offsets.back() is the
    // piece's length. Both halves of a surrogate pair have the offset of their character.
    std::vector<std::int32_t> offsets;
    // The escapes: unit index and the byte each one shows.
    std::vector<std::pair<qsizetype, unsigned char>> escapes;
    QTextLayout layout;
    qsizetype preeditAt = -1; // the unit the preedit text stands before, -1 without one
    qsizetype preeditLength = 0;
    qreal height = 0;
};

class MemoLayout {
public:
    MemoLayout(const plenmor::EditBuffer& buffer, const ByteTextCodec& codec);

    // How a piece's bytes are shown: its text and the offset of every unit, as
    // ByteTextCodec::AppendDecodedLine gives them. A decoder that fails (with anything but a
    // failed allocation) does not stop the layout: the piece is shown byte by byte as escapes,
    // so that the text stays in view and can be edited and exported, and the fault is told once.
    using PieceDecoder = std::function<void(
        QString& shown, std::vector<std::int32_t>& offsets, std::string_view bytes)>;
    // Decodes pieces with `decoder` instead of the codec; drops what is laid out.
    void SetPieceDecoder(PieceDecoder decoder);

    // Each drops what is laid out when it changes something.
    void SetFont(const QFont& font);
    void SetWidth(qreal width);
    // Text an input method is composing, shown before `at`; an empty text shows none.
    void SetPreedit(
        plenmor::Position at, const QString& text, const QList<QTextLayout::FormatRange>& formats);
    bool HasPreedit() const { return !preedit.isEmpty(); }
    plenmor::Position PreeditPosition() const { return preeditPosition; }

    // The piece that holds `position`; a checkpoint belongs to the piece it begins.
    MemoPiece PieceAt(plenmor::Position position);
    std::optional<MemoPiece> Next(const MemoPiece& piece);
    std::optional<MemoPiece> Previous(const MemoPiece& piece);
    // Whether the piece ends its line (the caret may stand at its end).
    bool EndsLine(const MemoPiece& piece);

    // The piece decoded and wrapped, from the cache when it is there. Valid until the next call
    // of a non-const member.
    const LaidOutPiece& LaidOut(const MemoPiece& piece);

    // The text changed: `removed` bytes at `start` were replaced by `inserted` bytes. Keeps
    // whatever the change cannot have touched.
    void Edited(plenmor::Position start, plenmor::Position removed, plenmor::Position inserted);
    // The whole text changed.
    void Forget();

    qreal LineSpacing() const { return lineSpacing; }
    const QFont& EscapeFont() const { return escapeFont; }

    // Lines longer than this are cut into pieces of about kPieceBytes, by PieceCuts' rule.
    static constexpr plenmor::Position kLongLine = 8 * 1024;
    static constexpr plenmor::Position kPieceBytes = PieceCuts::kPieceBytes;

private:
    struct Cuts {
        plenmor::Position start = -1; // of the line; -1 when nothing is held
        plenmor::Position end = -1;
        // Where the pieces after the first begin, in increasing order, each inside the line.
        std::vector<plenmor::Position> at;
    };

    std::unique_ptr<LaidOutPiece> LayOut(const MemoPiece& piece);
    void Decode(LaidOutPiece& laidOut, std::string_view bytes);
    void AddFormats(LaidOutPiece& laidOut) const;
    const Cuts& CutsOf(plenmor::Position lineStart, plenmor::Position lineEnd);
    void AddCuts(plenmor::Position from, plenmor::Position lineEnd,
        std::vector<plenmor::Position>& at) const;
    plenmor::Position KeepCuts(
        plenmor::Position start, plenmor::Position removed, plenmor::Position inserted);
    void DropPieceAt(plenmor::Position position);

    const plenmor::EditBuffer& buffer;
    const ByteTextCodec& codec;
    PieceDecoder decoder;
    MemoFaultReport faults;
    QFont font;
    QFont escapeFont;
    qreal width = 0;
    qreal lineSpacing = 0;
    qreal tabStop = 80;
    qreal escapeSpacing = 0; // added to a placeholder's width, so that an escape's box fits

    plenmor::Position preeditPosition = -1;
    QString preedit;
    QList<QTextLayout::FormatRange> preeditFormats;

    Cuts cuts; // of the last long line asked for

    struct Cached {
        std::unique_ptr<LaidOutPiece> laidOut;
        std::uint64_t lastUse = 0;
    };
    std::vector<Cached> cache; // invariant: cache.size() <= kCacheSize
    std::uint64_t uses = 0;
    static constexpr std::size_t kCacheSize = 96;
};
