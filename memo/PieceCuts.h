// Where long lines are cut into pieces that are decoded on their own: the one rule that the
// view's layout and the map of shown offsets both follow.
#pragma once

#include "framework/ByteTextCodec.h"

#include "document/buffer/EditBuffer.h"

#include <cstddef>
#include <string_view>
#include <vector>

// A long line is decoded a piece at a time. A cut falls only where a character begins, as read
// from the line's start by the code page's structure (ByteTextCodec::CharacterLengthAt), so the
// pieces decoded one by one give the line's shown text. A cut is about kPieceBytes after the one
// before: after a space where one is near, else where the byte before it tells by itself that a
// character begins there (ByteTextCodec::SureCharacterStart), else, as in Chinese text where
// every byte may lead a character, at the first character start reached by walking the
// characters from the cut before.
namespace PieceCuts {

constexpr plenmor::Position kPieceBytes = 4 * 1024;
// A cut moves on this far at most to fall after a space, or where a character surely begins.
constexpr plenmor::Position kSlack = 256;

// The cut that ends the piece beginning at `from`, a character start of a line ending at
// `lineEnd`: the line's end when what is left of it is at most one and a half pieces.
plenmor::Position NextCut(const ByteTextCodec& codec, const plenmor::EditBuffer& buffer,
    plenmor::Position from, plenmor::Position lineEnd);

// The first character start at or after `at` (<= lineEnd) in a line where one begins at `from`
// (<= at): `at` itself when the byte before it tells, else found by walking from `from`.
plenmor::Position CharacterStartFrom(const ByteTextCodec& codec, const plenmor::EditBuffer& buffer,
    plenmor::Position from, plenmor::Position at, plenmor::Position lineEnd);

// What an edit inside a long line leaves of its cuts after the edit.
struct Recut {
    // The cuts from the walk, in increasing order; the last is the old cut found to hold, or the
    // line's end when none did.
    std::vector<plenmor::Position> cuts;
    // The index in `moved` of the old cut found to hold, moved.size() when none did. The old
    // cuts after it hold as well.
    std::size_t heldFrom = 0;
};

// The cuts of a line ending at `lineEnd` after an edit inside it, walked from `from`, a cut
// before the edit (or the line's start); `moved` are the old cuts after the edit, moved with
// the bytes. An edit may change where characters begin after it (a lone lead byte takes the
// byte after it), so each old cut is checked in turn: one where a character still begins holds,
// and so do all after it, as the bytes after it are the old ones; one that does not is moved on
// to the next character start. A piece grown longer than two pieces is cut by NextCut.
Recut RecutAfterEdit(const ByteTextCodec& codec, const plenmor::EditBuffer& buffer,
    plenmor::Position from, plenmor::Position lineEnd, const std::vector<plenmor::Position>& moved);

} // namespace PieceCuts
