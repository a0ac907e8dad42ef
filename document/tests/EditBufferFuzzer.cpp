// Fuzz target of the edit buffer: edits, undo groups, undo and redo, readying for an edit, the
// writes that end the history and the readers, in an order the input chooses, each checked
// against a plain model: a string of the bytes and a list of whole-text steps.
//
// What EditBuffer.h (and UndoHistory.h beneath it) promise, and the model holds it to:
// - the text is the bytes the edits leave; Pieces() lies in two parts that make it up, and
//   RangeView, Range, CopyRange, CharAt and Text() read it; pieces of its own text given back to
//   Insert, Replace and Append are copied first;
// - a line break is a CR LF pair found left to right; there is always a line, the last line ends
//   at Length(), any other at the CR of its break, and a position's line is the last one starting
//   at or before it;
// - each Insert, Erase and Replace is one undo step, except that with UndoMerge::WithPrevious an
//   insert right after the last insert, or an erase ending where the last erase started or
//   starting where it started, joins the last step; typing right after a Replace's insert joins
//   the Replace's step; undo, redo, a group opened or closed and the end of the history end a run
//   of typing, and a step undone is dropped by the next edit, never merged into;
// - edits between BeginUndoGroup and the outermost EndUndoGroup form one step of their own; a
//   group with no edits adds none;
// - Undo gives the text before the step, Redo the text after it; CanUndo and CanRedo say whether
//   there is such a step; ToUndo/ToRedo give the stretch of the text the step replaces, by what
//   then lies in the range Undo/Redo return;
// - Append, Assign, Clear and ClearHistory end the history: nothing to undo or redo after them;
// - PrepareEditAt changes neither the text nor the revision, and the revision changes whenever
//   the text does.
// Input: a byte chooses each step, the bytes after it its positions, lengths and bytes.
#include "FuzzInput.h"
#include "document/buffer/EditBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using plenmor::EditBuffer;
using plenmor::Line;
using plenmor::Position;
using plenmor::fuzz::Require;
using Merge = EditBuffer::UndoMerge;

// Self-copies double the text; past this size they are skipped, so that a run stays short.
constexpr std::size_t kLargestText = 1 << 14;
constexpr int kDeepestGroup = 3;

// The line starts of a text by the definition: 0, and after every "\r\n" found left to right.
std::vector<Position> ModelLineStarts(std::string_view text)
{
    std::vector<Position> starts { 0 };
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\r' && text[i + 1] == '\n')
            starts.push_back(static_cast<Position>(i + 2));
    }
    return starts;
}

// The undo history as whole texts: each step the text before it and after it.
class ModelHistory {
public:
    enum class Kind { Insert, Erase };

    bool CanUndo() const { return done > 0; }
    bool CanRedo() const { return done < steps.size(); }

    // Records an edit that turned `before` into `after`, by the rules in the comment at the top.
    void Record(const std::string& before, const std::string& after, Kind kind, Position at,
        Position length, bool merge)
    {
        if (merge && Continues(kind, at, length)) {
            Extend(kind, at, length);
            steps.back().after = after;
            return;
        }
        if (groupDepth > 0 && groupStepBegun) {
            steps.back().after = after;
        } else {
            steps.resize(done);
            steps.push_back({ before, after });
            ++done;
            groupStepBegun = groupDepth > 0;
        }
        last = Action { kind, at, length };
    }

    void BeginGroup()
    {
        if (groupDepth++ == 0) {
            groupStepBegun = false;
            last.reset();
        }
    }

    void EndGroup()
    {
        if (--groupDepth == 0)
            last.reset();
    }

    int GroupDepth() const { return groupDepth; }

    // The text the step leaves, and the history moved past it.
    const std::string& Undo()
    {
        last.reset();
        return steps[--done].before;
    }

    const std::string& Redo()
    {
        last.reset();
        return steps[done++].after;
    }

    void Clear()
    {
        steps.clear();
        done = 0;
        groupStepBegun = false;
        last.reset();
    }

private:
    struct Step {
        std::string before;
        std::string after;
    };
    struct Action {
        Kind kind;
        Position at;
        Position length;
    };

    // Whether the edit goes on from the last one, as typing, backspace or delete do.
    bool Continues(Kind kind, Position at, Position length) const
    {
        if (!last || last->kind != kind || CanRedo())
            return false;
        if (kind == Kind::Insert)
            return at == last->at + last->length;
        return at + length == last->at || at == last->at;
    }

    void Extend(Kind kind, Position at, Position length)
    {
        if (kind == Kind::Erase && at + length == last->at)
            last->at = at;
        last->length += length;
    }

    std::vector<Step> steps;
    std::size_t done = 0;
    int groupDepth = 0;
    bool groupStepBegun = false;
    std::optional<Action> last; // the edit typing may go on from; none once the run has ended
};

class EditSession {
public:
    explicit EditSession(plenmor::fuzz::FuzzInput& input)
        : input(input)
    {
    }

    void Run()
    {
        while (!input.Empty()) {
            Step(input.Byte() % 15);
            Check();
        }
        while (history.GroupDepth() > 0)
            EndGroup();
        Check();
        // Back to the start of the history and forward again, every step checked.
        while (buffer.CanUndo())
            UndoOrRedo(true);
        while (buffer.CanRedo())
            UndoOrRedo(false);
    }

private:
    Position Size() const { return static_cast<Position>(model.size()); }

    // A place in the text: often where the last edit left the caret, else anywhere.
    Position Place()
    {
        const unsigned choice = input.Byte();
        if (choice < 0x60)
            return std::min(caret, Size());
        return static_cast<Position>(input.Below(model.size() + 1));
    }

    // A stretch from `start`: mostly short, now and then as long as what is left.
    Position LengthFrom(Position start)
    {
        const Position left = Size() - start;
        const unsigned choice = input.Byte();
        const Position most = choice & 0x80 ? left : std::min<Position>(left, 8);
        return static_cast<Position>(input.Below(static_cast<std::size_t>(most) + 1));
    }

    // A stretch for an erase: after the caret (delete), before it (backspace) or anywhere.
    std::pair<Position, Position> Stretch()
    {
        const unsigned choice = input.Byte() % 3;
        const Position at = choice == 2 ? static_cast<Position>(input.Below(model.size() + 1))
                                        : std::min(caret, Size());
        if (choice == 1) {
            const Position length = static_cast<Position>(
                input.Below(static_cast<std::size_t>(std::min<Position>(at, 8)) + 1));
            return { at - length, length };
        }
        return { at, LengthFrom(at) };
    }

    // Bytes for an edit, half of them CR and LF so that pairs are made and broken often.
    std::string NewBytes()
    {
        const std::string_view taken = input.Bytes(input.Byte() % 17);
        std::string bytes(taken);
        for (char& byte : bytes) {
            const unsigned value = static_cast<unsigned char>(byte);
            if (value % 4 < 2)
                byte = value % 4 == 0 ? '\r' : '\n';
        }
        return bytes;
    }

    Merge MergeChoice() { return input.Byte() & 1 ? Merge::WithPrevious : Merge::NewStep; }

    void Step(unsigned choice)
    {
        switch (choice) {
        case 0:
        case 1: {
            // One statement each: the order the input is read in must not rest on the compiler's
            // order of evaluating arguments, or a kept input would replay differently.
            const Position at = Place();
            const std::string bytes = NewBytes();
            Insert(at, bytes, MergeChoice());
            break;
        }
        case 2:
        case 3: {
            const auto [at, length] = Stretch();
            Erase(at, length, MergeChoice());
            break;
        }
        case 4: {
            const Position at = Place();
            const Position length = LengthFrom(at);
            Replace(at, length, NewBytes());
            break;
        }
        case 5:
            InsertOwnPiece();
            break;
        case 6:
            if (history.GroupDepth() < kDeepestGroup) {
                buffer.BeginUndoGroup();
                history.BeginGroup();
            }
            break;
        case 7:
            if (history.GroupDepth() > 0)
                EndGroup();
            break;
        case 8:
        case 9:
            if (history.GroupDepth() == 0 && history.CanUndo())
                UndoOrRedo(true);
            break;
        case 10:
            if (history.GroupDepth() == 0 && history.CanRedo())
                UndoOrRedo(false);
            break;
        case 11:
            PrepareEdit();
            break;
        case 12:
            if (history.GroupDepth() == 0)
                WriteEndingTheHistory();
            break;
        default:
            ReadRanges();
            break;
        }
    }

    void Insert(Position at, std::string_view bytes, Merge merge)
    {
        const std::string before = model;
        buffer.Insert(at, bytes, merge);
        model.insert(static_cast<std::size_t>(at), bytes);
        if (!bytes.empty()) {
            caret = at + static_cast<Position>(bytes.size());
            Recorded(
                before, ModelHistory::Kind::Insert, at, static_cast<Position>(bytes.size()), merge);
        }
    }

    void Erase(Position at, Position length, Merge merge)
    {
        const std::string before = model;
        buffer.Erase(at, length, merge);
        model.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
        if (length > 0) {
            caret = at;
            Recorded(before, ModelHistory::Kind::Erase, at, length, merge);
        }
    }

    // The erase and the insert are one step; typing may go on from the insert.
    void Replace(Position at, Position length, const std::string& bytes)
    {
        const std::string before = model;
        buffer.Replace(at, length, bytes);
        model.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(length), bytes);
        if (length == 0 && bytes.empty())
            return;
        caret = at + static_cast<Position>(bytes.size());
        // Recorded as its last part, which typing may go on from, never merged with the last.
        const bool inserts = !bytes.empty();
        history.Record(before, model,
            inserts ? ModelHistory::Kind::Insert : ModelHistory::Kind::Erase, at,
            inserts ? static_cast<Position>(bytes.size()) : length, false);
        ExpectRevisionMoved();
    }

    // A piece of the buffer's own text, as a view into it, inserted elsewhere.
    void InsertOwnPiece()
    {
        const Position start = static_cast<Position>(input.Below(model.size() + 1));
        const Position length = LengthFrom(start);
        const Position at = Place();
        const Merge merge = MergeChoice();
        if (model.size() + static_cast<std::size_t>(length) > kLargestText)
            return;
        const std::string before = model;
        const std::string piece
            = model.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
        buffer.Insert(at, buffer.RangeView(start, length), merge);
        model.insert(static_cast<std::size_t>(at), piece);
        if (length > 0) {
            caret = at + length;
            Recorded(before, ModelHistory::Kind::Insert, at, length, merge);
        }
    }

    void Recorded(const std::string& before, ModelHistory::Kind kind, Position at, Position length,
        Merge merge)
    {
        history.Record(before, model, kind, at, length, merge == Merge::WithPrevious);
        ExpectRevisionMoved();
    }

    void EndGroup()
    {
        buffer.EndUndoGroup();
        history.EndGroup();
    }

    // Undo or redo, with where the buffer says the step lands held against the model's texts.
    void UndoOrRedo(bool undo)
    {
        Require(history.GroupDepth() == 0);
        const std::string before = model;
        const EditBuffer::ChangedRange target = undo ? buffer.ToUndo() : buffer.ToRedo();
        const EditBuffer::ChangedRange range = undo ? buffer.Undo() : buffer.Redo();
        model = undo ? history.Undo() : history.Redo();
        ExpectRevisionMoved();
        CheckText();
        // The range lies in the text after the step, the stretch replaced in the text before it,
        // and replacing that stretch by the range's bytes gives the new text.
        Require(0 <= range.start && range.start <= range.end && range.end <= Size());
        Require(target.start == range.start && target.start <= target.end
            && static_cast<std::size_t>(target.end) <= before.size());
        const std::string_view after = model;
        Require(after.substr(0, static_cast<std::size_t>(range.start))
            == std::string_view(before).substr(0, static_cast<std::size_t>(target.start)));
        Require(after.substr(static_cast<std::size_t>(range.end))
            == std::string_view(before).substr(static_cast<std::size_t>(target.end)));
        caret = range.end;
    }

    // Readying, in one call or in short steps, changes nothing that can be read.
    void PrepareEdit()
    {
        const Position at = Place();
        const unsigned most = input.Byte();
        const std::uint64_t revision = buffer.Revision();
        if (most == 0) {
            Require(buffer.PrepareEditAt(at));
        } else {
            for (int call = 0; call < 4 && !buffer.PrepareEditAt(at, most); ++call) { }
        }
        Require(buffer.Revision() == revision);
    }

    // Append (of new bytes or of the text's own), Assign, Clear or ClearHistory.
    void WriteEndingTheHistory()
    {
        const std::string before = model;
        switch (input.Byte() % 5) {
        case 0: {
            const std::string bytes = NewBytes();
            buffer.Append(bytes);
            model += bytes;
            break;
        }
        case 1: {
            const Position start = static_cast<Position>(input.Below(model.size() + 1));
            const Position length = LengthFrom(start);
            const std::string bytes = NewBytes();
            if (model.size() + bytes.size() + static_cast<std::size_t>(length) > kLargestText)
                return;
            const std::string piece
                = model.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
            buffer.AppendJoined(buffer.RangeView(start, length), bytes);
            model += piece + bytes;
            break;
        }
        case 2: {
            std::string bytes = NewBytes();
            model = bytes;
            buffer.Assign(std::move(bytes));
            break;
        }
        case 3:
            buffer.Clear();
            model.clear();
            break;
        default:
            buffer.ClearHistory();
            break;
        }
        history.Clear();
        if (model != before)
            ExpectRevisionMoved();
        revision = buffer.Revision(); // a write that leaves the text as it was may move it or not
    }

    // The readers that move the gap, each against the model.
    void ReadRanges()
    {
        const Position start = static_cast<Position>(input.Below(model.size() + 1));
        const Position length = LengthFrom(start);
        const std::string_view expected = std::string_view(model).substr(
            static_cast<std::size_t>(start), static_cast<std::size_t>(length));
        switch (input.Byte() % 3) {
        case 0:
            Require(buffer.RangeView(start, length) == expected);
            break;
        case 1: {
            std::string copied(static_cast<std::size_t>(length), '\0');
            buffer.CopyRange(start, length, copied.data());
            Require(copied == expected && buffer.Range(start, length) == expected);
            break;
        }
        default:
            Require(buffer.Text() == model);
            break;
        }
    }

    void ExpectRevisionMoved()
    {
        Require(buffer.Revision() != revision);
        revision = buffer.Revision();
    }

    // The text as it lies, a few single bytes, and the history's state.
    void CheckText() const
    {
        Require(buffer.Length() == Size());
        const auto [first, second] = buffer.Pieces();
        Require(first.size() + second.size() == model.size());
        Require(std::string_view(model).substr(0, first.size()) == first);
        Require(std::string_view(model).substr(first.size()) == second);
        for (const Position at : { Position { 0 }, caret - 1, caret, Size() / 2, Size() - 1 }) {
            if (at >= 0 && at < Size())
                Require(buffer.CharAt(at) == model[static_cast<std::size_t>(at)]);
        }
        Require(buffer.CanUndo() == history.CanUndo());
        Require(buffer.CanRedo() == history.CanRedo());
    }

    // Every line's start and end, and the line of the positions about every break.
    void CheckLines() const
    {
        const std::vector<Position> starts = ModelLineStarts(model);
        const auto count = static_cast<Line>(starts.size());
        Require(buffer.LineCount() == count);
        for (Line line = 0; line < count; ++line) {
            const Position start = starts[static_cast<std::size_t>(line)];
            const Position end
                = line + 1 < count ? starts[static_cast<std::size_t>(line + 1)] - 2 : Size();
            Require(buffer.LineStart(line) == start);
            Require(buffer.LineEnd(line) == end);
            Require(buffer.LineOf(start) == line);
            Require(buffer.LineOf(end) == line);
            if (line > 0)
                Require(buffer.LineOf(start - 1) == line - 1);
            if (end > start)
                Require(buffer.LineOf(end - 1) == line);
        }
        Require(buffer.LineOf(Size()) == count - 1);
    }

    void Check()
    {
        CheckText();
        CheckLines();
        // Reads that change nothing leave the revision as it was.
        Require(buffer.Revision() == revision);
    }

    plenmor::fuzz::FuzzInput& input;
    EditBuffer buffer;
    std::string model;
    ModelHistory history;
    Position caret = 0;
    std::uint64_t revision = buffer.Revision();
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    plenmor::fuzz::FuzzInput input(data, size);
    EditSession(input).Run();
    return 0;
}
