// Tests of the memo's key table and of what an input method replaces.
#include "memo/MemoKeys.h"
#include "memo/TMemo.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using plenmor::Position;

// Checks that the memo reserves the right keys and replaces the right bytes. Each test slot runs
// once per row that its `_data` partner adds, and builds a fresh TMemo each time. The key test
// asks CommandForKey and the widget separately. The input method test sends a commit event and
// compares the resulting bytes. Declaring the optional as a metatype lets an expected command, or
// none, be a table column.
Q_DECLARE_METATYPE(std::optional<MemoKeyCommand>)

namespace {

// Copies the text with its explicit length, so zero bytes do not cut it short and later edits do
// not affect the result.
QByteArray BytesOf(const TMemo& memo)
{
    return QByteArray(memo.Text().data(), static_cast<qsizetype>(memo.Text().size()));
}

// Whether the memo claims the key before the window's shortcuts see it.
bool ClaimsKey(TMemo& memo, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text);
    // Starts the event as ignored, so an accepted one can only be the handler's doing.
    override.ignore();
    QApplication::sendEvent(&memo, &override);
    return override.isAccepted();
}

} // namespace

class MemoKeysTest : public QObject {
    Q_OBJECT

private slots:
    void keysGiveTheirCommands_data();
    void keysGiveTheirCommands();
    void inputMethodReplacesUtf16Units_data();
    void inputMethodReplacesUtf16Units();
};

void MemoKeysTest::keysGiveTheirCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<MemoKeyCommand>>("command");
    // Kept apart from the command because one does not follow from the other: a plain letter and
    // Ctrl+O both have no command, yet only the letter is claimed.
    QTest::addColumn<bool>("claimed");

    // The typed parameters turn `{}`, a single modifier or std::nullopt into the exact column
    // type, which QTest's `<<` demands.
    const auto row = [](const char* name, int key, Qt::KeyboardModifiers modifiers,
                         const QString& text, std::optional<MemoKeyCommand> command, bool claimed) {
        QTest::newRow(name) << key << modifiers << text << command << claimed;
    };
    using enum MemoCommand;
    row("ctrl+z", Qt::Key_Z, Qt::ControlModifier, {}, MemoKeyCommand { Undo }, true);
    row("ctrl+y", Qt::Key_Y, Qt::ControlModifier, {}, MemoKeyCommand { Redo }, true);
    row("shift+ctrl+z", Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier, {},
        MemoKeyCommand { Redo }, true);
    row("shift+del", Qt::Key_Delete, Qt::ShiftModifier, {}, MemoKeyCommand { Cut }, true);
    row("ctrl+ins", Qt::Key_Insert, Qt::ControlModifier, {}, MemoKeyCommand { Copy }, true);
    row("shift+ins", Qt::Key_Insert, Qt::ShiftModifier, {}, MemoKeyCommand { Paste }, true);
    row("ctrl+a", Qt::Key_A, Qt::ControlModifier, {}, MemoKeyCommand { SelectAll }, true);
    row("ctrl+backspace", Qt::Key_Backspace, Qt::ControlModifier, {},
        MemoKeyCommand { EraseWordBackward }, true);
    row("ctrl+del", Qt::Key_Delete, Qt::ControlModifier, {}, MemoKeyCommand { EraseWordForward },
        true);
    // Shift changes nothing here, while with Left it sets the command's second member.
    row("shift+backspace", Qt::Key_Backspace, Qt::ShiftModifier, {},
        MemoKeyCommand { EraseBackward }, true);
    row("shift+enter", Qt::Key_Return, Qt::ShiftModifier, {}, MemoKeyCommand { NewLine }, true);
    row("keypad enter", Qt::Key_Enter, Qt::KeypadModifier, {}, MemoKeyCommand { NewLine }, true);
    row("insert", Qt::Key_Insert, Qt::NoModifier, {}, MemoKeyCommand { ToggleOverwrite }, true);
    row("shift+left", Qt::Key_Left, Qt::ShiftModifier, {},
        MemoKeyCommand { PreviousCharacter, true }, true);
    row("ctrl+end", Qt::Key_End, Qt::ControlModifier, {}, MemoKeyCommand { DocumentEnd }, true);
    row("a letter", Qt::Key_A, Qt::NoModifier, u"a"_s, std::nullopt, true);
    // The text is a surrogate pair, so a check of one QChar is not enough. The key is claimed even
    // though GBK cannot encode the character.
    row("a character off the basic plane", Qt::Key_unknown, Qt::NoModifier, u"\U0001F600"_s,
        std::nullopt, true);
    // Ctrl+O carries a control character as its text, so having text must not be enough to claim a
    // key.
    row("ctrl+o", Qt::Key_O, Qt::ControlModifier, u"\x0f"_s, std::nullopt, false);
    row("alt+a", Qt::Key_A, Qt::AltModifier, u"a"_s, std::nullopt, false);
    row("f1", Qt::Key_F1, Qt::NoModifier, {}, std::nullopt, false);
}

// One table decides which keys the memo owns: the key handler acts on exactly the keys that the
// shortcut override keeps from the window.
void MemoKeysTest::keysGiveTheirCommands()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(std::optional<MemoKeyCommand>, command);
    QFETCH(bool, claimed);

    const QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCOMPARE(CommandForKey(press), command);
    TMemo memo(nullptr, plenmor::CodePage::FromName("GBK"));
    QCOMPARE(ClaimsKey(memo, key, modifiers, text), claimed);
}

void MemoKeysTest::inputMethodReplacesUtf16Units_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    // A byte position, unlike the two columns after it, which count UTF-16 units.
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("replacementStart");
    QTest::addColumn<int>("replacementLength");
    QTest::addColumn<QByteArray>("expected");

    // 😀 (U+1F600) is two UTF-16 units: four bytes in UTF-8 and in GB18030.
    const QByteArray smileUtf8 = "\xF0\x9F\x98\x80";
    const QByteArray smileGb18030 = "\x95\x32\x82\x36";
    // Two units back from byte 5 is the whole surrogate pair, so bytes 1 to 4 go and X lands at
    // byte 1.
    QTest::newRow("utf-8, the character before the caret")
        << QByteArray("UTF-8") << "a" + smileUtf8 + "b" << 5 << -2 << 2 << QByteArray("aXb");
    QTest::newRow("utf-8, the character after the caret")
        << QByteArray("UTF-8") << "a" + smileUtf8 + "b" << 1 << 0 << 2 << QByteArray("aXb");
    // From caret 0, unit 3 lies past `a` (one unit) and the smile (two), which is `b` at byte 5.
    QTest::newRow("utf-8, a positive start")
        << QByteArray("UTF-8") << "a" + smileUtf8 + "b" << 0 << 3 << 1 << "a" + smileUtf8 + "X";
    QTest::newRow("gb18030, the character before the caret")
        << QByteArray("GB18030") << "a" + smileGb18030 + "b" << 5 << -2 << 2 << QByteArray("aXb");
    // Here two units are two characters of two bytes each, so the replacement reaches from byte 5
    // back to byte 1.
    QTest::newRow("gbk, two characters before the caret")
        << QByteArray("GBK") << QByteArray("x\xD6\xD0\xCE\xC4") << 5 << -2 << 2 << QByteArray("xX");
}

// An input method counts its replacement in UTF-16 units of the surrounding text, either side of
// the caret.
void MemoKeysTest::inputMethodReplacesUtf16Units()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(int, caret);
    QFETCH(int, replacementStart);
    QFETCH(int, replacementLength);
    QFETCH(QByteArray, expected);
    TMemo memo(nullptr, plenmor::CodePage::FromName(codePage.toStdString()));
    memo.resize(300, 200);
    memo.ReplaceText(bytes.toStdString());
    // An empty selection, so only the range given in the event is replaced.
    memo.SetSelection(caret, caret);

    QInputMethodEvent replace;
    replace.setCommitString(u"X"_s, replacementStart, replacementLength);
    QApplication::sendEvent(&memo, &replace);

    QCOMPARE(BytesOf(memo), expected);
}

// Supplies main() with the application object that widgets need. The moc include follows because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(MemoKeysTest)
#include "MemoKeysTest.moc"
