// The map between byte positions of a text and offsets in its shown text, for what assistive
// technology reads.
#pragma once

#include "framework/ByteTextCodec.h"

#include "document/buffer/EditBuffer.h"

#include <QString>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

// Maps the byte positions of a text to offsets in its shown text (see ByteTextCodec) and back.
//
// A line's shown text depends on its own bytes only (a break always shows as one '\n'), so the
// units of each line are counted once per revision of the text, as far down the text as a
// question needs; a piece of ASCII bytes shows one unit a byte and is not decoded at all. Long
// lines are decoded in pieces cut where a character begins (PieceCuts), and keep a checkpoint
// after each piece, so that reaching a position inside them decodes one piece.
class ShownOffsets {
public:
    ShownOffsets(const plenmor::EditBuffer& buffer, const plenmor::CodePage& codePage);

    const ByteTextCodec& Codec() const noexcept { return codec; }

    // The units of the whole shown text.
    qint64 Count();
    // The offset of a position where a character begins (clamped to the text).
    qint64 OffsetOf(plenmor::Position position);
    // The position of the character that unit `offset` belongs to; the end of the line for the
    // offset of its '\n', the end of the text for Count() and beyond.
    plenmor::Position PositionOf(qint64 offset);

    // After an edit that replaced `removed` bytes at `start` by `inserted` ones: the counts of the
    // lines before and after it are kept, when they were those of the text as it stood at
    // `revisionBefore` (else the next question takes them afresh, as after any other change).
    void Edited(plenmor::Position start, plenmor::Position removed, plenmor::Position inserted,
        std::uint64_t revisionBefore);

    // The line that holds `offset` (its '\n' included); the last line for the end of the text.
    plenmor::Line LineOfOffset(qint64 offset);
    // The offset of the line's first unit.
    qint64 LineOffset(plenmor::Line line);
    // The units of the line without its break.
    qint64 LineUnits(plenmor::Line line);

private:
    // Where a long line's pieces end, with the line's units up to there.
    struct Checkpoint {
        plenmor::Position position;
        qint64 units;
    };

    static constexpr plenmor::Line kBlockLines = 1024;

    void Refresh();
    void EnsureLine(plenmor::Line line);
    void EnsureOffset(qint64 offset);
    void CountNextLine();
    void AddLine(std::uint32_t units);
    void KeepLinesBefore(plenmor::Line line, plenmor::Position start);
    void KeepCheckpointsAfter(plenmor::Line line, plenmor::Position start,
        plenmor::Position removed, plenmor::Position inserted, const std::vector<Checkpoint>& old);
    plenmor::Position PieceEnd(plenmor::Position at, plenmor::Position end) const;
    qint64 PieceUnits(std::string_view piece);
    qint64 Units(Checkpoint from, plenmor::Position end, std::vector<Checkpoint>* checkpoints);
    template <class Before> Checkpoint LastCheckpoint(plenmor::Line line, Before before) const;
    qint64 UnitsBefore(plenmor::Line line, plenmor::Position position);
    plenmor::Position PositionInLine(plenmor::Line line, qint64 units);
    plenmor::Position PositionInPiece(std::string_view piece, qint64 units) const;

    const plenmor::EditBuffer& buffer;
    ByteTextCodec codec;
    // The revision of the text the counts below were taken from.
    std::uint64_t revision = ~std::uint64_t { 0 };
    // The lines of the text at `revision`.
    plenmor::Line lines = 0;
    // The units of lines 0 .. size() - 1 without their breaks.
    std::vector<std::uint32_t> lineUnits;
    // The offset of every kBlockLines-th line counted so far.
    std::vector<qint64> blockOffsets;
    // invariant: computedEnd is the offset of line lineUnits.size(), the first one not counted.
    qint64 computedEnd = 0;
    // The checkpoints of long lines; also of the first line not counted, when an edit kept the
    // ones before its start.
    std::unordered_map<plenmor::Line, std::vector<Checkpoint>> longLines;
    QString scratch;
};
