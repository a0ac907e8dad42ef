// The whole job through the real window: add three files of the tricky kinds, type a line,
// export, clear, export again. Keys and mouse clicks go to the real widgets; only the dialogs are
// answered through the seam.
#include "TestMain.h"
#include "WindowFixture.h"

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void joinTypeExportClear();
};

namespace {

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

} // namespace

void EndToEndTest::joinTypeExportClear()
{
    WindowFixture window;
    TForm1& form = window.form;
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // GBK text with a final break; LF-only breaks; lone CRs and no final break.
    const std::string chinese = window.WriteFile(
        "中文.txt", "\xd6\xd0\xce\xc4\xb5\xda\xd2\xbb\xd0\xd0\r\n\xb5\xda\xb6\xfe\xd0\xd0\r\n");
    const std::string unixBreaks = window.WriteFile("unix.txt", "one\ntwo\n");
    const std::string loneCr = window.WriteFile("old mac.txt", "cr\rlone\rend");
    const std::string exported = window.Path("merged.txt");
    const std::string emptyExport = window.Path("empty.txt");

    // "增加" has the focus at start: Enter, a mouse click, then Space.
    QCOMPARE(QApplication::focusWidget(), form.RzBitBtn1);
    window.dialogs.ChooseFile(chinese);
    window.dialogs.Answer(ModalResult::Yes);
    Key(Qt::Key_Return);
    window.dialogs.ChooseFile(unixBreaks);
    window.dialogs.Answer(ModalResult::Yes);
    QTest::mouseClick(form.RzBitBtn1, Qt::LeftButton);
    window.dialogs.ChooseFile(loneCr);
    window.dialogs.Answer(ModalResult::Yes);
    Key(Qt::Key_Space);

    // Tab to the document, type a line at its end.
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.RzRichEdit1);
    Key(Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "typed line");
    Key(Qt::Key_Return);

    // Back to "导出" and export with Space.
    Key(Qt::Key_Backtab);
    Key(Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form.RzBitBtn2);
    window.dialogs.ChooseFile(exported);
    Key(Qt::Key_Space);

    QCOMPARE(WindowFixture::ReadFile(exported),
        QByteArray("\xd6\xd0\xce\xc4\xb5\xda\xd2\xbb\xd0\xd0\r\n"
                   "\xb5\xda\xb6\xfe\xd0\xd0\r\n"
                   "one\r\n"
                   "two\r\n"
                   "cr\r\n"
                   "lone\r\n"
                   "end\r\n"
                   "typed line\r\n"));

    // Clear with a mouse click on "清屏", then export the empty document from "导出" with Enter.
    window.dialogs.Answer(ModalResult::Yes);
    QTest::mouseClick(form.RzBitBtn3, Qt::LeftButton);
    QCOMPARE(window.Document(), QByteArray());
    Key(Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form.RzBitBtn2);
    window.dialogs.ChooseFile(emptyExport);
    Key(Qt::Key_Return);

    QCOMPARE(WindowFixture::ReadFile(emptyExport), QByteArray());
    QCOMPARE(window.dialogs.Questions().size(), 4);
    QCOMPARE(window.dialogs.Errors(), QStringList());
    QCOMPARE(window.dialogs.Unscripted(), 0);
    QCOMPARE(window.dialogs.Unused(), 0);
}

PLENMOR_WINDOW_TEST_MAIN(EndToEndTest)
#include "EndToEndTest.moc"
