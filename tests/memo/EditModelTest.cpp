// A model-based random test of editing: random keys, clicks, clipboard use and code page changes
// in the memo, each step checked against a plain byte-string model and the layout's invariants.
#include "memo/MemoLayout.h"
#include "memo/ShownOffsets.h"
#include "memo/TMemo.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;
using plenmor::Position;

namespace {

// The code pages a run switches among: each holds every character the runs type. (EUC-KR has
// no bytes for some of them, which become "?", a rule the model does not follow.)
constexpr std::array<const char*, 5> kCodePages { "GBK", "Big5", "UTF-8", "Shift_JIS",
    "windows-1252" };

// A character typed or pasted, and its bytes in each of kCodePages; "?" where the code page
// cannot hold it: the memo then refuses the whole entry, which changes nothing. Written out by
// hand, so that the model does not ask the memo's codec.
struct Symbol {
    char16_t character;
    std::array<std::string_view, kCodePages.size()> bytes;
};

const std::array kSymbols {
    Symbol { u'中', { "\xD6\xD0", "\xA4\xA4", "\xE4\xB8\xAD", "\x92\x86", "?" } },
    Symbol { u'這', { "\xDF\x40", "\xB3\x6F", "\xE9\x80\x99", "\x94\x87", "?" } },
    Symbol { u'é', { "\xA8\xA6", "?", "\xC3\xA9", "?", "\xE9" } },
};

// Bytes that show as escapes in some of the code pages above: lead bytes, and bytes no character
// begins with.
constexpr std::array<unsigned char, 6> kLoneBytes { 0x81, 0xD6, 0xDF, 0xA6, 0x80, 0xFF };

// ASCII that every code page above holds as itself.
constexpr std::string_view kAscii = "abcxyz019 .,";

// What kSymbols give where the code page cannot hold the character.
constexpr std::string_view kUnheld = "?";

// The environment's number, or `fallback` when it is not set.
std::uint64_t Setting(const char* name, std::uint64_t fallback)
{
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const std::uint64_t number = value.toULongLong(&ok);
    return ok ? number : fallback;
}

QByteArray BytesOf(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// How the code page reads a text, worked out from each line's bytes decoded whole from its start
// (a line ends at a CR LF pair, pairs found left to right): where characters begin and how many
// units of the shown text come before each of those places.
struct Reading {
    struct Line {
        Position start;
        Position end; // its CR, or the text's end
        QString shown;
    };
    std::vector<Line> lines;
    std::vector<bool> starts; // starts[p]: a character, a line break or the end begins at p
    std::vector<qint64> units; // where starts[p]: the shown text's units before p
    qint64 total = 0;

    // The start of the character (or line break) that holds `position`.
    Position Snapped(Position position) const
    {
        position = std::clamp<Position>(position, 0, static_cast<Position>(starts.size()) - 1);
        while (!starts[static_cast<std::size_t>(position)])
            --position;
        return position;
    }
    Position Previous(Position position) const { return position == 0 ? 0 : Snapped(position - 1); }
    Position Next(Position position) const
    {
        const auto end = static_cast<Position>(starts.size()) - 1;
        if (position >= end)
            return end;
        ++position;
        while (!starts[static_cast<std::size_t>(position)])
            ++position;
        return position;
    }
    bool IsStart(Position position) const
    {
        return position >= 0 && position < static_cast<Position>(starts.size())
            && starts[static_cast<std::size_t>(position)];
    }
    const Line& LineOf(Position position) const
    {
        const auto after = std::upper_bound(lines.begin(), lines.end(), position,
            [](Position at, const Line& line) { return at < line.start; });
        return *(after - 1);
    }
};

Reading Read(const ByteTextCodec& codec, std::string_view text)
{
    Reading reading;
    reading.starts.assign(text.size() + 1, false);
    reading.units.assign(text.size() + 1, 0);
    std::size_t lineStart = 0;
    for (;;) {
        const std::size_t lineEnd = std::min(text.find("\r\n", lineStart), text.size());
        Reading::Line line { static_cast<Position>(lineStart), static_cast<Position>(lineEnd), {} };
        std::vector<std::int32_t> offsets;
        codec.AppendDecodedLine(line.shown, offsets, text.substr(lineStart, lineEnd - lineStart));
        for (std::size_t unit = offsets.size(); unit-- > 0;) {
            const std::size_t at = lineStart + static_cast<std::size_t>(offsets[unit]);
            reading.starts[at] = true;
            reading.units[at] = reading.total + static_cast<qint64>(unit);
        }
        reading.total += line.shown.size();
        reading.lines.push_back(std::move(line));
        if (lineEnd == text.size())
            return reading;
        ++reading.total; // the break shows as one '\n'
        lineStart = lineEnd + 2;
    }
}

// The user's view of the text: the bytes, and the undo steps as the memo groups them (a run of
// typing, or of single-character erasing, that goes on where the last edit of the run left off
// is one step; anything else, a move of the caret included, ends the run).
struct Model {
    enum class Run { None, Typing, Erasing };

    std::string text;
    std::vector<std::string> states; // states[0 .. done] done, the rest undone
    std::size_t done = 0;
    Run run = Run::None;
    // Typing: where the run's bytes end. Erasing: where its last erase began.
    Position runMark = 0;
    // What the last cut put on the clipboard, and in which code page.
    std::optional<std::string> cut;
    std::size_t cutCodePage = 0;

    explicit Model(std::string initial)
        : text(std::move(initial))
        , states { text }
    {
    }

    // The text became `after` by one edit, which joins the last undo step when `merge`.
    void Record(std::string after, bool merge)
    {
        if (merge) {
            states[done] = after;
        } else {
            states.resize(done + 1);
            states.push_back(after);
            ++done;
        }
        text = std::move(after);
    }

    // `bytes` replace [start, end). Returns where the caret lands before snapping.
    Position Replace(Position start, Position end, std::string_view bytes, Run kind)
    {
        if (start == end && bytes.empty())
            return start; // nothing changes, and the run goes on
        bool merge = false;
        if (kind == Run::Typing)
            merge = run == Run::Typing && start == end && start == runMark;
        if (kind == Run::Erasing)
            merge = run == Run::Erasing && (end == runMark || start == runMark);
        std::string after = text;
        after.replace(
            static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), bytes);
        Record(std::move(after), merge);
        run = kind;
        runMark = kind == Run::Typing ? start + static_cast<Position>(bytes.size()) : start;
        return start + static_cast<Position>(bytes.size());
    }
};

// The text a run starts from: one to three lines of one kind each, many of them long, with
// lengths around the places where the layout cuts lines into pieces.
class TextMaker {
public:
    explicit TextMaker(std::mt19937_64& random)
        : random(random)
    {
    }

    std::string Text()
    {
        std::string text;
        const int lines = Below(3) + 1;
        for (int line = 0; line < lines; ++line) {
            if (line > 0)
                text += "\r\n";
            text += Line(Length());
        }
        return text;
    }

    std::string Line(std::size_t length)
    {
        std::string line;
        const int kind = Below(7);
        while (line.size() < length)
            line += Unit(kind);
        // Cut at a byte count, not a character: a lone lead byte may end the line.
        line.resize(length);
        return line;
    }

    int Below(int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); }

private:
    std::size_t Length()
    {
        const auto near = [this](Position at) {
            return static_cast<std::size_t>(std::max<Position>(0, at + Below(41) - 20));
        };
        switch (Below(4)) {
        case 0:
            return static_cast<std::size_t>(Below(120));
        case 1:
            return near(MemoLayout::kLongLine);
        case 2:
            return near(MemoLayout::kPieceBytes * (Below(4) + 2));
        default:
            return static_cast<std::size_t>(Below(4 * MemoLayout::kPieceBytes));
        }
    }

    std::string Unit(int kind)
    {
        static constexpr std::array<std::string_view, 10> kMixed { "a", "b", " ", "\xD6\xD0",
            "\xDF\x40", "\x81", "\r", "\n", "\xFF", "\x80" };
        switch (kind) {
        case 0:
            return "a";
        case 1:
            return std::string(static_cast<std::size_t>(Below(7) + 1), 'w') + ' ';
        case 2:
            return "\xD6\xD0";
        case 3:
            return "\xDF\x40";
        case 4:
            return std::string(kMixed[static_cast<std::size_t>(Below(5))]);
        case 5:
            return std::string(kMixed[static_cast<std::size_t>(Below(10))]);
        default:
            return Below(8) == 0 ? "\xD6\xD0" : "x";
        }
    }

    std::mt19937_64& random;
};

} // namespace

class EditModelTest : public QObject {
    Q_OBJECT

private slots:
    void randomEditsKeepTheModelsBytes_data();
    void randomEditsKeepTheModelsBytes();
};

namespace {

// One run: a memo and its model, driven by one seed.
class ModelRun {
public:
    explicit ModelRun(std::uint64_t seed)
        : random(seed)
        , maker(random)
    {
        memo = std::make_unique<TMemo>(nullptr, plenmor::CodePage::FromName(kCodePages[0]));
        QFont font(u"DejaVu Sans Mono"_s);
        font.setPixelSize(12);
        memo->setFont(font);
        const qreal advance = QFontMetricsF(font).horizontalAdvance(u'a');
        const int chrome = memo->width() - memo->contentsRect().width() + 8;
        memo->resize(static_cast<int>(60 * advance) + chrome + 1, 200);
        memo->show();
        memo->activateWindow();
        memo->setFocus();
        model = std::make_unique<Model>(maker.Text());
        memo->ReplaceText(model->text);
        Reread();
    }

    // Runs `steps` steps, checking after each; stops at the first difference.
    void Steps(int steps)
    {
        Check(u"the start"_s);
        for (step = 0; step < steps && !QTest::currentTestFailed(); ++step) {
            memo->repaint();
            QCoreApplication::processEvents();
            OneStep();
        }
    }

    // The last steps, for the message of a failure.
    QString Log() const { return history.join(u"; "_s); }
    int Step() const { return step; }

private:
    int Below(int bound) { return maker.Below(bound); }
    Position Length() const { return static_cast<Position>(model->text.size()); }

    void Note(const QString& what)
    {
        history.append(u"%1: %2"_s.arg(step).arg(what));
        if (trace)
            qInfo("%s", qPrintable(history.back()));
        if (history.size() > 12)
            history.removeFirst();
    }

    void Reread()
    {
        const ByteTextCodec codec(plenmor::CodePage::FromName(kCodePages[codePage]));
        reading = Read(codec, model->text);
    }

    void OneStep()
    {
        const int choice = Below(100);
        if (choice < 14)
            return TypeAscii();
        if (choice < 22)
            return TypeSymbol();
        if (choice < 26)
            return Compose();
        if (choice < 34)
            return Erase(Qt::Key_Backspace);
        if (choice < 40)
            return Erase(Qt::Key_Delete);
        if (choice < 43)
            return HoldErase();
        if (choice < 47)
            return EraseWord(Qt::Key_Backspace);
        if (choice < 50)
            return EraseWord(Qt::Key_Delete);
        if (choice < 55)
            return Paste();
        if (choice < 59)
            return Cut();
        if (choice < 65)
            return UndoOrRedo(Qt::Key_Z);
        if (choice < 70)
            return UndoOrRedo(Qt::Key_Y);
        if (choice < 73)
            return Enter();
        if (choice < 83)
            return Arrow();
        if (choice < 86)
            return DocumentEnd();
        if (choice < 89)
            return Click();
        if (choice < 94)
            return Select();
        if (choice < 98)
            return ReplaceRange();
        return ChangeCodePage();
    }

    // --- Edits ---

    // The model's edit of [start, end) into `bytes`, then the memo's bytes and caret against it.
    void Expect(Position start, Position end, std::string_view bytes, Model::Run run)
    {
        if (start == end && bytes.empty())
            return Check(u"an edit of nothing"_s); // the caret stays where it was
        const Position landed = model->Replace(start, end, bytes, run);
        Reread();
        Check(u"an edit"_s, reading.Snapped(landed));
    }

    // The selection, or the empty stretch at the caret.
    std::pair<Position, Position> Selection() const
    {
        return std::minmax(memo->CaretPosition(), memo->AnchorPosition());
    }

    void TypeAscii()
    {
        const int count = Below(4) + 1;
        for (int i = 0; i < count && !QTest::currentTestFailed(); ++i) {
            const char typed = kAscii[static_cast<std::size_t>(Below(int(kAscii.size())))];
            Note(u"type '%1'"_s.arg(QChar::fromLatin1(typed)));
            const auto [start, end] = Selection();
            QTest::keyClick(memo.get(), typed);
            Expect(start, end, std::string(1, typed),
                start == end ? Model::Run::Typing : Model::Run::None);
        }
    }

    // A character no key of a Latin keyboard gives, typed as a key event's text.
    void TypeSymbol()
    {
        const Symbol& symbol = kSymbols[static_cast<std::size_t>(Below(int(kSymbols.size())))];
        Note(u"type %1"_s.arg(QChar(symbol.character)));
        const auto [start, end] = Selection();
        QTest::sendKeyEvent(QTest::Click, memo.get(), Qt::Key_unknown,
            QString(QChar(symbol.character)), Qt::NoModifier);
        if (symbol.bytes[codePage] == kUnheld)
            return Check(u"refused"_s);
        Expect(start, end, symbol.bytes[codePage],
            start == end ? Model::Run::Typing : Model::Run::None);
    }

    // Text an input method commits: one edit of all its characters.
    void Compose()
    {
        QString committed;
        std::string bytes;
        bool refused = false;
        const int count = Below(3) + 1;
        for (int i = 0; i < count; ++i) {
            const Symbol& symbol = kSymbols[static_cast<std::size_t>(Below(int(kSymbols.size())))];
            committed += QChar(symbol.character);
            bytes += symbol.bytes[codePage];
            refused = refused || symbol.bytes[codePage] == kUnheld;
        }
        Note(u"commit %1"_s.arg(committed));
        const auto [start, end] = Selection();
        QInputMethodEvent event;
        event.setCommitString(committed);
        QCoreApplication::sendEvent(memo.get(), &event);
        if (refused)
            return Check(u"refused"_s);
        Expect(start, end, bytes, start == end ? Model::Run::Typing : Model::Run::None);
    }

    void Erase(Qt::Key key)
    {
        Note(key == Qt::Key_Backspace ? u"Backspace"_s : u"Delete"_s);
        const auto [start, end] = Selection();
        QTest::keyClick(memo.get(), key);
        if (start != end)
            return Expect(start, end, {}, Model::Run::None);
        const Position caret = start;
        if (key == Qt::Key_Backspace)
            Expect(reading.Previous(caret), caret, {}, Model::Run::Erasing);
        else
            Expect(caret, reading.Next(caret), {}, Model::Run::Erasing);
    }

    // A held key: many Backspaces or Deletes, each checked, the view redrawn between them.
    void HoldErase()
    {
        const Qt::Key key = Below(2) == 0 ? Qt::Key_Backspace : Qt::Key_Delete;
        const int count = Below(60) + 5;
        for (int i = 0; i < count && !QTest::currentTestFailed(); ++i) {
            Erase(key);
            memo->repaint();
        }
    }

    // Ctrl+Backspace and Ctrl+Delete. Where a word ends is Qt's rule of text boundaries, which
    // the model does not restate: it checks that one stretch went, from a character start to
    // the caret (or from the caret), within the caret's line or just its line break, and takes
    // what the memo left.
    void EraseWord(Qt::Key key)
    {
        const bool backward = key == Qt::Key_Backspace;
        Note(backward ? u"Ctrl+Backspace"_s : u"Ctrl+Delete"_s);
        const auto [start, end] = Selection();
        QTest::keyClick(memo.get(), key, Qt::ControlModifier);
        if (start != end)
            return Expect(start, end, {}, Model::Run::None);
        const Position caret = start;
        const std::string_view before = model->text;
        const std::string_view after = memo->Text();
        const auto removed = static_cast<Position>(before.size() - after.size());
        const Reading::Line& line = reading.LineOf(caret);
        Position from = caret;
        Position to = caret;
        if (backward) {
            from = caret - removed;
            const Position lowest = caret == line.start && caret > 0 ? caret - 2 : line.start;
            QVERIFY2(caret == 0 || (from < caret && from >= lowest),
                qPrintable(u"a word erase took %1 bytes before %2"_s.arg(removed).arg(caret)));
        } else {
            to = caret + removed;
            const Position highest = caret == line.end && caret < Length() ? caret + 2 : line.end;
            QVERIFY2(caret == Length() || (to > caret && to <= highest),
                qPrintable(u"a word erase took %1 bytes after %2"_s.arg(removed).arg(caret)));
        }
        QVERIFY2(reading.IsStart(from) && reading.IsStart(to),
            qPrintable(u"a word erase of [%1, %2) split a character"_s.arg(from).arg(to)));
        Expect(from, to, {}, Model::Run::None);
    }

    void Enter()
    {
        Note(u"Enter"_s);
        const auto [start, end] = Selection();
        QTest::keyClick(memo.get(), Qt::Key_Return);
        Expect(start, end, "\r\n", Model::Run::None);
    }

    // The clipboard holds what the last cut took (pasted back in the code page it was cut in,
    // it gives the same bytes), or text put there as another program would.
    void Paste()
    {
        std::string bytes;
        bool refused = false;
        if (model->cut && model->cutCodePage == codePage && Below(2) == 0) {
            bytes = *model->cut;
            Note(u"paste the cut bytes"_s);
        } else {
            QString pasted;
            const int count = Below(5) + 1;
            for (int i = 0; i < count; ++i) {
                const int kind = Below(7);
                if (kind == 0) {
                    const Symbol& symbol
                        = kSymbols[static_cast<std::size_t>(Below(int(kSymbols.size())))];
                    pasted += QChar(symbol.character);
                    bytes += symbol.bytes[codePage];
                    refused = refused || symbol.bytes[codePage] == kUnheld;
                } else if (kind == 1) {
                    // A byte the memo showed as an escape, copied from it: often a lead byte,
                    // which moves where the characters after it begin.
                    const unsigned char escaped = kLoneBytes[std::size_t(Below(kLoneBytes.size()))];
                    pasted += QChar(static_cast<char16_t>(ByteTextCodec::kEscapeBase + escaped));
                    bytes += static_cast<char>(escaped);
                } else if (kind == 2) {
                    const std::string_view breaks[] = { "\r\n", "\r", "\n" };
                    const std::string_view lineBreak = breaks[Below(3)];
                    pasted += QLatin1StringView(lineBreak.data(), qsizetype(lineBreak.size()));
                    bytes += lineBreak;
                } else {
                    const std::string word(static_cast<std::size_t>(Below(12) + 1),
                        kAscii[static_cast<std::size_t>(Below(int(kAscii.size())))]);
                    pasted += QString::fromLatin1(word);
                    bytes += word;
                }
            }
            QGuiApplication::clipboard()->setText(pasted);
            model->cut.reset();
            Note(u"paste \"%1\""_s.arg(pasted.toHtmlEscaped()));
        }
        const auto [start, end] = Selection();
        QTest::keyClick(memo.get(), Qt::Key_V, Qt::ControlModifier);
        if (refused)
            return Check(u"refused"_s);
        Expect(start, end, bytes, Model::Run::None);
    }

    // An edit as assistive technology makes one: any stretch, its ends moved back to where
    // characters begin, replaced by bytes that need not be whole characters.
    void ReplaceRange()
    {
        const Position one = Place();
        const Position other = Place();
        const Position first = std::min(one, other);
        const Position second = std::max(one, other);
        std::string bytes;
        for (int count = Below(2) + 1; count > 0; --count)
            bytes += static_cast<char>(kLoneBytes[std::size_t(Below(kLoneBytes.size()))]);
        Note(u"replace %1..%2 by %3"_s.arg(first).arg(second).arg(
            QString::fromLatin1(BytesOf(bytes).toHex(' '))));
        memo->ReplaceRange(first, second, bytes);
        const Position start = reading.Snapped(first);
        Expect(start, std::max(start, reading.Snapped(second)), bytes, Model::Run::None);
    }

    void Cut()
    {
        Note(u"Ctrl+X"_s);
        const auto [start, end] = Selection();
        QTest::keyClick(memo.get(), Qt::Key_X, Qt::ControlModifier);
        if (start == end)
            return Check(u"a cut of nothing"_s);
        model->cut = model->text.substr(
            static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        model->cutCodePage = codePage;
        Expect(start, end, {}, Model::Run::None);
    }

    // Ctrl+Z or Ctrl+Y: the text is the model's state before (after) the step.
    void UndoOrRedo(Qt::Key key)
    {
        const bool undo = key == Qt::Key_Z;
        Note(undo ? u"Ctrl+Z"_s : u"Ctrl+Y"_s);
        QTest::keyClick(memo.get(), key, Qt::ControlModifier);
        if (undo && model->done > 0)
            --model->done;
        else if (!undo && model->done + 1 < model->states.size())
            ++model->done;
        else
            return Check(u"nothing to undo or redo"_s);
        model->text = model->states[model->done];
        model->run = Model::Run::None;
        Reread();
        Check(undo ? u"an undo"_s : u"a redo"_s);
    }

    // --- Moves ---

    void Arrow()
    {
        static constexpr std::array<Qt::Key, 6> kKeys { Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
            Qt::Key_Down, Qt::Key_Home, Qt::Key_End };
        const Qt::Key key = kKeys[static_cast<std::size_t>(Below(int(kKeys.size())))];
        const bool shift = Below(2) == 0;
        const bool control = Below(4) == 0 && (key == Qt::Key_Left || key == Qt::Key_Right);
        Qt::KeyboardModifiers modifiers;
        if (shift)
            modifiers |= Qt::ShiftModifier;
        if (control)
            modifiers |= Qt::ControlModifier;
        Note(QKeySequence(modifiers | key).toString());
        const Position caret = memo->CaretPosition();
        const Position anchor = memo->AnchorPosition();
        QTest::keyClick(memo.get(), key, modifiers);
        model->run = Model::Run::None;
        if (control || (key != Qt::Key_Left && key != Qt::Key_Right))
            return Check(u"a move"_s);
        // One character on or back, or onto the selection's edge.
        Position expected = key == Qt::Key_Left ? reading.Previous(caret) : reading.Next(caret);
        if (!shift && caret != anchor)
            expected = key == Qt::Key_Left ? std::min(caret, anchor) : std::max(caret, anchor);
        Check(u"a step"_s, expected, shift ? anchor : expected);
    }

    void DocumentEnd()
    {
        const bool toEnd = Below(2) == 0;
        const bool shift = Below(2) == 0;
        const Qt::KeyboardModifiers modifiers
            = Qt::ControlModifier | (shift ? Qt::ShiftModifier : Qt::NoModifier);
        Note(QKeySequence(modifiers | (toEnd ? Qt::Key_End : Qt::Key_Home)).toString());
        const Position anchor = memo->AnchorPosition();
        QTest::keyClick(memo.get(), toEnd ? Qt::Key_End : Qt::Key_Home, modifiers);
        model->run = Model::Run::None;
        const Position caret = toEnd ? Length() : 0;
        Check(u"a move to an end"_s, caret, shift ? anchor : caret);
    }

    void Click()
    {
        const QRect area = memo->contentsRect();
        const QPoint point(area.left() + Below(area.width()), area.top() + Below(area.height()));
        Note(u"click at %1,%2"_s.arg(point.x()).arg(point.y()));
        QTest::mouseClick(memo.get(), Qt::LeftButton, {}, point);
        model->run = Model::Run::None;
        Check(u"a click"_s);
    }

    // A place where edits meet the layout's rules: a cut between pieces, the line's ends, or
    // where the line would be cut or stop being long.
    Position Place()
    {
        const Reading::Line& line
            = reading.lines[static_cast<std::size_t>(Below(int(reading.lines.size())))];
        // Often exactly there: a line that ends exactly at a cut is where cuts are dropped.
        const Position jitter = Below(2) == 0 ? 0 : Below(7) - 3;
        switch (Below(5)) {
        case 0: {
            const std::vector<Position> cuts = Cuts(line);
            if (!cuts.empty())
                return cuts[static_cast<std::size_t>(Below(int(cuts.size())))] + jitter;
            return line.end + jitter;
        }
        case 1:
            return (Below(2) == 0 ? line.start : line.end) + jitter;
        case 2:
            return line.start + MemoLayout::kPieceBytes * (Below(3) + 1) + jitter;
        case 3:
            return line.start + MemoLayout::kLongLine + jitter;
        default:
            return Below(int(Length()) + 1);
        }
    }

    void Select()
    {
        const Position anchor = Place();
        Position caret = anchor;
        if (const int other = Below(3); other == 1) {
            // To an end of the line, as Shift+Ctrl+End or Shift+Ctrl+Home would.
            const Reading::Line& line = reading.LineOf(reading.Snapped(anchor));
            caret = Below(2) == 0 ? line.end : line.start;
        } else if (other == 2) {
            caret = Place();
        }
        Note(u"select %1..%2"_s.arg(anchor).arg(caret));
        memo->SetSelection(anchor, caret);
        model->run = Model::Run::None;
        Check(u"a selection"_s, reading.Snapped(caret), reading.Snapped(anchor));
    }

    void ChangeCodePage()
    {
        const Position caret = memo->CaretPosition();
        const Position anchor = memo->AnchorPosition();
        const std::size_t before = codePage;
        codePage = static_cast<std::size_t>(Below(int(kCodePages.size())));
        Note(u"code page %1"_s.arg(QLatin1StringView(kCodePages[codePage])));
        memo->ChooseCodePage(plenmor::CodePage::FromName(kCodePages[codePage]));
        if (codePage == before)
            return Check(u"the same code page chosen again"_s, caret, anchor);
        // The text is shown anew: the caret stays in the character that holds it, nothing
        // selected.
        model->run = Model::Run::None;
        Reread();
        const Position snapped = reading.Snapped(caret);
        Check(u"a change of code page"_s, snapped, snapped);
    }

    // --- Checks ---

    // Where the layout cuts the line into pieces.
    std::vector<Position> Cuts(const Reading::Line& line)
    {
        MemoLayout& layout = memo->Layout();
        std::vector<Position> cuts;
        for (MemoPiece piece = layout.PieceAt(line.start); !layout.EndsLine(piece);) {
            cuts.push_back(piece.end);
            const std::optional<MemoPiece> next = layout.Next(piece);
            if (!next || next->start != piece.end)
                break; // the layout check tells what is wrong
            piece = *next;
        }
        return cuts;
    }

    // The memo's bytes against the model's, whole, and the invariants of what shows them; with
    // a caret (and anchor) the model expects, those too.
    void Check(const QString& after, std::optional<Position> caret = {},
        std::optional<Position> anchor = {})
    {
        QCOMPARE(BytesOf(memo->Text()), BytesOf(model->text));
        QVERIFY2(reading.IsStart(memo->CaretPosition()) && reading.IsStart(memo->AnchorPosition()),
            qPrintable(u"after %1 the caret %2 or the anchor %3 is inside a character"_s.arg(after)
                           .arg(memo->CaretPosition())
                           .arg(memo->AnchorPosition())));
        if (caret)
            QCOMPARE(memo->CaretPosition(), *caret);
        if (caret || anchor)
            QCOMPARE(memo->AnchorPosition(), anchor.value_or(*caret));
        CheckLayout();
        if (!QTest::currentTestFailed())
            CheckOffsets();
    }

    // Each line's pieces follow one another from its start to its end, each begins a character,
    // and their texts joined are the line decoded whole.
    void CheckLayout()
    {
        MemoLayout& layout = memo->Layout();
        for (const Reading::Line& line : reading.lines) {
            QString joined;
            MemoPiece piece = layout.PieceAt(line.start);
            QCOMPARE(piece.start, line.start);
            for (;;) {
                QVERIFY2(reading.IsStart(piece.start),
                    qPrintable(u"a piece begins at %1, inside a character"_s.arg(piece.start)));
                QVERIFY2(piece.end > piece.start || piece.end == line.end,
                    qPrintable(u"an empty piece at %1"_s.arg(piece.start)));
                const LaidOutPiece& laidOut = layout.LaidOut(piece);
                QString text = laidOut.text;
                for (const auto& [unit, byte] : laidOut.escapes)
                    text[unit] = QChar(static_cast<char16_t>(ByteTextCodec::kEscapeBase + byte));
                joined += text;
                if (layout.EndsLine(piece))
                    break;
                const std::optional<MemoPiece> next = layout.Next(piece);
                QVERIFY(next.has_value());
                QCOMPARE(next->start, piece.end);
                piece = *next;
            }
            QCOMPARE(piece.end, line.end);
            QCOMPARE(joined, line.shown);
        }
    }

    // The map of shown offsets that assistive technology reads agrees with the count from the
    // lines decoded whole, at the caret, the anchor, the end and a few places anywhere.
    void CheckOffsets()
    {
        ShownOffsets& offsets = memo->OffsetMap();
        QCOMPARE(offsets.Count(), reading.total);
        std::vector<Position> places { memo->CaretPosition(), memo->AnchorPosition(), Length() };
        for (int i = 0; i < 3; ++i)
            places.push_back(reading.Snapped(Below(int(Length()) + 1)));
        for (const Position place : places) {
            const qint64 units = reading.units[static_cast<std::size_t>(place)];
            QCOMPARE(offsets.OffsetOf(place), units);
            QCOMPARE(offsets.PositionOf(units), place);
        }
    }

    std::mt19937_64 random;
    TextMaker maker;
    std::unique_ptr<TMemo> memo;
    std::unique_ptr<Model> model;
    std::size_t codePage = 0;
    Reading reading;
    QStringList history;
    int step = 0;
    // PLENMOR_MODEL_TRACE=1 prints every step as it is taken, for a run that crashes.
    const bool trace = Setting("PLENMOR_MODEL_TRACE", 0) != 0;
};

// Steps of a run unless PLENMOR_MODEL_STEPS says: under AddressSanitizer a step is many times
// slower, so its build takes fewer.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kDefaultSteps = 60;
#else
constexpr std::uint64_t kDefaultSteps = 120;
#endif

// Fixed seeds, each a run of the generator as it is now (a change of what a step does changes
// every run): seed 1 deletes a long line's end up to a cut of its pieces, which crashed the
// layout; 12333164630909485699 writes on after a long line ending in a lone lead byte, where the
// map of shown offsets kept the old line's count.
constexpr std::array<std::uint64_t, 4> kFixedSeeds { 1, 2, 3, 12333164630909485699u };

} // namespace

void EditModelTest::randomEditsKeepTheModelsBytes_data()
{
    QTest::addColumn<quint64>("seed");
    if (const std::uint64_t seed = Setting("PLENMOR_MODEL_SEED", 0); seed != 0) {
        QTest::addRow("seed %llu", static_cast<unsigned long long>(seed)) << quint64(seed);
        return;
    }
    for (const std::uint64_t seed : kFixedSeeds)
        QTest::addRow("seed %llu", static_cast<unsigned long long>(seed)) << quint64(seed);
    const std::uint64_t runs = Setting("PLENMOR_MODEL_RUNS", 2);
    for (std::uint64_t run = 0; run < runs; ++run) {
        const quint64 seed = QRandomGenerator::global()->generate64() | 1;
        QTest::addRow("seed %llu", static_cast<unsigned long long>(seed)) << seed;
    }
}

// Random edits through keys, clicks, the clipboard and the code page menu's choice; after every
// step the memo holds the model's bytes, and its layout and offsets agree with the text.
// PLENMOR_MODEL_SEED=<seed> runs one seed again; PLENMOR_MODEL_RUNS and PLENMOR_MODEL_STEPS ask
// for more random runs and longer ones.
void EditModelTest::randomEditsKeepTheModelsBytes()
{
    QFETCH(quint64, seed);
    const auto steps = static_cast<int>(Setting("PLENMOR_MODEL_STEPS", kDefaultSteps));
    // Printed before the run, so that a crash too tells the seed.
    qInfo("PLENMOR_MODEL_SEED=%llu", static_cast<unsigned long long>(seed));
    ModelRun run(seed);
    run.Steps(steps);
    if (QTest::currentTestFailed())
        qWarning("PLENMOR_MODEL_SEED=%llu failed at step %d; the last steps: %s",
            static_cast<unsigned long long>(seed), run.Step(), qPrintable(run.Log()));
}

QTEST_MAIN(EditModelTest)
#include "EditModelTest.moc"
