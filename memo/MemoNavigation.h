// Where the caret may go in the laid-out text: character, word, row and line steps.
#pragma once

#include "MemoLayout.h"

#include "document/buffer/EditBuffer.h"

#include <QtGlobal>

#include <optional>
#include <utility>

// A row of the view: a row of a piece's layout.
struct MemoRow {
    MemoPiece piece;
    int row = 0;
    bool operator==(const MemoRow&) const = default;
};

// Answers where a step from a position lands. It changes neither the text nor the view; it only
// reads the layout, whose cache of laid-out pieces fills as pieces are asked for.
//
// Positions it returns stand at the start of a character (an escape is one) or of a line break.
class MemoNavigation {
public:
    MemoNavigation(const plenmor::EditBuffer& buffer, MemoLayout& layout);

    // The start of the character (or line break) that holds `position`, clamped to the text.
    plenmor::Position Snapped(plenmor::Position position) const;
    // One character on or back; a line break is one step.
    plenmor::Position NextUnit(plenmor::Position position) const;
    plenmor::Position PreviousUnit(plenmor::Position position) const;
    plenmor::Position NextWord(plenmor::Position position) const;
    plenmor::Position PreviousWord(plenmor::Position position) const;
    // The word at `position`, or the one character there when it is not part of a word.
    std::pair<plenmor::Position, plenmor::Position> WordAt(plenmor::Position position) const;

    MemoRow RowOf(plenmor::Position position) const;
    std::optional<MemoRow> NextRow(const MemoRow& row) const;
    std::optional<MemoRow> PreviousRow(const MemoRow& row) const;
    MemoRow LastRow() const;
    static bool IsBefore(const MemoRow& row, const MemoRow& other);
    plenmor::Position RowStart(const MemoRow& row) const;
    qreal RowHeight(const MemoRow& row) const;

    // Home and End: the ends of the row that shows `position`.
    plenmor::Position RowStartOf(plenmor::Position position) const;
    plenmor::Position RowEndOf(plenmor::Position position) const;
    // The x of the caret at `position`, from the left of its row.
    qreal XOf(plenmor::Position position) const;
    // The position nearest to `x` on the row `rows` rows below `position` (above it when
    // negative); the start or the end of the text when there are not as many rows.
    plenmor::Position RowsAway(plenmor::Position position, int rows, qreal x) const;
    // The position nearest to `x` on `row`.
    plenmor::Position OnRowAt(const MemoRow& row, qreal x) const;

    // The piece that holds `position`.
    MemoPiece PieceAt(plenmor::Position position) const { return layout.PieceAt(position); }
    // The laid-out piece that holds `position`.
    const LaidOutPiece& LaidOutAt(plenmor::Position position) const;
    // The index in its piece's layout of a caret at `position`; with a preedit text there, of
    // the preedit's own cursor.
    int LayoutIndexOf(plenmor::Position position, std::optional<int> preeditCursor = {}) const;

private:
    plenmor::Position KeptOnRow(const MemoRow& row, plenmor::Position position) const;

    const plenmor::EditBuffer& buffer;
    MemoLayout& layout;
};
