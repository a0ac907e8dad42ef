// Tests of the main window as built: size, centring, layout on resizing, tab order and first
// focus, the buttons' look at start, scaling, and how the document takes the keyboard.
#include "TestMain.h"
#include "WindowFixture.h"

#include "framework/CodePageText.h"

#include <QFontInfo>
#include <QScreen>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

// Drives the real main window through key presses, resizing and scripted dialogs, then compares
// its geometry, focus, pixels and document bytes with fixed expected values. Qt Test calls init
// before each test row and cleanup after it, so a row starts with a newly shown window and an
// empty document. A slot whose name ends in _data fills the table from which the slot of the same
// name fetches its values. Dialog answers have to be scripted before the action that opens the
// dialog, because cleanup fails a test that met an unexpected dialog or left an answer unused.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void outerSizeIncludesFrame();
    void centredOnPrimaryScreen();
    void fontIsSongStyle();
    void buttonsOnPanel_data();
    void buttonsOnPanel();
    void layoutFollowsClientSize_data();
    void layoutFollowsClientSize();
    void bufferIsNeverShown();
    void documentTakesTheWindowsCodePageAndQuestionsAreUnicode();
    void firstFocusAndTabOrder_data();
    void firstFocusAndTabOrder();
    void focusedButtonDrawnWithFocusRing();
    void keyboardPressesFocusedButton_data();
    void keyboardPressesFocusedButton();
    void scaledForPixelDensity_data();
    void scaledForPixelDensity();
    void enterInDocumentInsertsLineBreak_data();
    void enterInDocumentInsertsLineBreak();
    void undoDoesNotTakeBackAppend();
    void closingAsksNothing();

private:
    // Null between tests and while the _data slots run, since Qt Test calls those before init.
    // Tables therefore hold numbers and texts, never pointers to controls.
    std::unique_ptr<WindowFixture> window;
};

void WindowTest::init()
{
    window = std::make_unique<WindowFixture>();
    // Without an active window QApplication::focusWidget() is null, and the focus and keyboard
    // tests could not run.
    QVERIFY(QTest::qWaitForWindowActive(&window->form));
}

// The fixture's dialog counts are read before it is destroyed and compared afterwards, so the
// window is gone even when a comparison fails.
void WindowTest::cleanup() { CloseAndCheckDialogs(window); }

void WindowTest::outerSizeIncludesFrame()
{
    // Before it is shown, the window has the client size it was laid out with: 867 x 562 less a
    // 4-pixel frame and a 19-pixel caption bar.
    const TForm1 hidden(Application->CodePage());
    QCOMPARE(hidden.OuterSize(), QSize(867, 562));
    // 867 - 2 x 4 = 859 wide, and 562 - 2 x 4 - 19 = 535 high.
    QCOMPARE(hidden.size(), QSize(859, 535));

    // Shown, the outer size stays and the client area is what the platform's frame leaves.
    const TForm1& shown = window->form;
    // Read from the running platform, as frames differ. Without a frame the margins are zero and
    // the client area is the full 867 x 562.
    const QMargins frame = shown.windowHandle()->frameMargins();
    QCOMPARE(shown.frameGeometry().size(), QSize(867, 562));
    QCOMPARE(shown.size(), QSize(867, 562).shrunkBy(frame));
}

void WindowTest::centredOnPrimaryScreen()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    // The centre position is computed from sizes alone, so the screen's own origin is added for a
    // primary screen that does not start at 0, 0. The whole screen counts, including any part
    // taken by a task bar.
    const QPoint expected = screen.topLeft() + ScreenCenterPosition(screen.size(), { 867, 562 });

    QCOMPARE(window->form.frameGeometry().topLeft(), expected);
}

void WindowTest::fontIsSongStyle()
{
    // QFontInfo reports the font that was really matched, while QFont would only repeat the family
    // asked for. The test therefore needs one of the accepted fonts installed.
    const QFontInfo font(window->form.RzBitBtn1->font());
    QCOMPARE(font.pixelSize(), 12);
    QVERIFY2(font.family().startsWith(u"AR PL UMing") || font.family() == u"SimSun"
            || font.family() == u"宋体",
        qPrintable(font.family()));
}

void WindowTest::buttonsOnPanel_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("imageIndex");
    QTest::newRow("RzBitBtn1") << 1 << QStringLiteral("增加") << 32 << 111;
    QTest::newRow("RzBitBtn2") << 2 << QStringLiteral("导出") << 128 << 112;
    QTest::newRow("RzBitBtn3") << 3 << QStringLiteral("清屏") << 224 << 108;
}

void WindowTest::buttonsOnPanel()
{
    QFETCH(int, number);
    QFETCH(QString, caption);
    QFETCH(int, left);
    QFETCH(int, imageIndex);
    const TForm1& form = window->form;
    // The table counts buttons from 1, the array from 0.
    const TRzBitBtn* button
        = std::array { form.RzBitBtn1, form.RzBitBtn2, form.RzBitBtn3 }[number - 1];

    QCOMPARE(button->parentWidget(), form.Panel1);
    QCOMPARE(button->geometry(), QRect(left, 7, 75, 25));
    QCOMPARE(button->Caption(), caption);
    QCOMPARE(button->Color(), QColor(244, 244, 240));
    QCOMPARE(button->Images(), form.Image_List);
    QCOMPARE(button->ImageIndex(), imageIndex);
    // Each button has a picture of its own.
    const QImage picture = form.Image_List->Image(imageIndex).toImage();
    QCOMPARE(picture.size(), QSize(16, 16));
    // These are the image indices of the table above; a changed index has to be changed in both
    // places.
    for (const int other : { 111, 112, 108 }) {
        if (other != imageIndex)
            QVERIFY(picture != form.Image_List->Image(other).toImage());
    }
}

// The panel keeps its height of 33 at the bottom, so its top is the client height less 33, but not
// below 0: 535 gives 502, 300 gives 267, and 20 would give -13 and is held at 0.
void WindowTest::layoutFollowsClientSize_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("panelTop");
    QTest::newRow("as built") << QSize(859, 535) << 502;
    QTest::newRow("maximised") << QSize(1600, 1000) << 967;
    // Only the first button, ending at 32 + 75 = 107, fits into 120 pixels. The others must keep
    // their places beyond the edge rather than move or wrap.
    QTest::newRow("narrow") << QSize(120, 300) << 267;
    QTest::newRow("just the panel") << QSize(400, 33) << 0;
    // Lower than the panel: the panel stays at the top with its buttons, cut at its bottom,
    // and the document has no height.
    QTest::newRow("lower than the panel") << QSize(400, 20) << 0;
}

void WindowTest::layoutFollowsClientSize()
{
    QFETCH(QSize, client);
    QFETCH(int, panelTop);
    TForm1& form = window->form;

    // The geometry is read straight after this call. That works because the window is visible, and
    // Qt then delivers the resize event before resize returns.
    form.resize(client);

    QCOMPARE(form.Panel1->geometry(), QRect(0, panelTop, client.width(), 33));
    QCOMPARE(form.RzRichEdit1->geometry(), QRect(0, 0, client.width(), panelTop));
    QCOMPARE(form.RzBitBtn1->geometry(), QRect(32, 7, 75, 25));
    QCOMPARE(form.RzBitBtn3->geometry(), QRect(224, 7, 75, 25));
}

void WindowTest::bufferIsNeverShown()
{
    const TForm1& form = window->form;
    QVERIFY(form.RzRichEdit1->isVisible());
    QCOMPARE(window->Document(), QByteArray());
    QCOMPARE(window->Buffer(), QByteArray());
}

// The window hands its code page to the document (the buffer is plain memory; the add command
// reads into it in the document's code page). Its questions are Unicode whatever that code page
// holds, and a file name in them is read in the application's code page (UTF-8 here).
void WindowTest::documentTakesTheWindowsCodePageAndQuestionsAreUnicode()
{
    const plenmor::CodePage big5 = plenmor::CodePage::FromName("Big5");
    TForm1 form(big5);
    QCOMPARE(QString::fromStdString(form.RzRichEdit1->CodePage().Name()), u"Big5"_s);

    // Separate from the fixture's dialogs, which are the ones cleanup checks. The number of boxes
    // is therefore compared here.
    ScriptedDialogs dialogs;
    dialogs.Answer(ModalResult::No);
    form.RzBitBtn3Click(form.RzBitBtn3);
    dialogs.ChooseFile("/\xe4\xb8\xad\xe6\x96\x87.txt"); // "/中文.txt" in UTF-8
    dialogs.Answer(ModalResult::No);
    form.RzBitBtn1Click(form.RzBitBtn1);
    QCOMPARE(dialogs.MessageBoxes().size(), std::size_t { 2 });
    // Unicode, whatever the document's code page holds: "确定" and "吗" are no characters of
    // Big5's.
    QCOMPARE(dialogs.MessageBoxes()[0].text, u"确定清除文档内容吗？"_s);
    QCOMPARE(dialogs.MessageBoxes()[1].text, u"确定加载文档 /中文.txt 吗？"_s);
}

void WindowTest::firstFocusAndTabOrder_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QList<int>>("order"); // 1 to 3: the buttons; 4: the document
    // Starting from button 1, five steps over four controls also prove that the order wraps round.
    // The step from 4 to 1 shows that Tab leaves the document instead of being typed into it.
    QTest::newRow("tab") << Qt::Key_Tab << QList<int> { 2, 3, 4, 1, 2 };
    QTest::newRow("shift+tab") << Qt::Key_Backtab << QList<int> { 4, 3, 2, 1, 4 };
}

void WindowTest::firstFocusAndTabOrder()
{
    QFETCH(Qt::Key, key);
    QFETCH(QList<int>, order);
    TForm1& form = window->form;
    const std::array<QWidget*, 4> controls { form.RzBitBtn1, form.RzBitBtn2, form.RzBitBtn3,
        form.RzRichEdit1 };
    QCOMPARE(QApplication::focusWidget(), form.RzBitBtn1);

    for (const int expected : order) {
        // The key goes to whichever control has the focus now, so each step depends on the one
        // before.
        QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(QApplication::focusWidget(), controls[expected - 1]);
    }
}

void WindowTest::focusedButtonDrawnWithFocusRing()
{
    const QImage focused = window->form.RzBitBtn1->grab().toImage();
    const QImage other = window->form.RzBitBtn2->grab().toImage();

    // Row 12 is the middle of the 25-pixel-high button. Without the focus this pixel has the
    // button's plain colour, 244, 244, 240. The coordinates hold for a device pixel ratio of 1,
    // since grab returns an image in device pixels.
    QCOMPARE(focused.pixelColor(1, 12), QColor(214, 223, 253));
    QCOMPARE(focused.pixelColor(3, 3), QColor(Qt::black));
    QCOMPARE(other.pixelColor(1, 12), QColor(244, 244, 240));
}

void WindowTest::keyboardPressesFocusedButton_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("enter") << Qt::Key_Return;
    QTest::newRow("space") << Qt::Key_Space;
}

void WindowTest::keyboardPressesFocusedButton()
{
    QFETCH(Qt::Key, key);
    // Scripted first, because the command runs inside the key click. Once the file dialog is
    // cancelled no question may follow: none is scripted, so cleanup would report it.
    window->dialogs.CancelFileDialog();

    // Right after start, the key goes to "增加", which starts the add command.
    QTest::keyClick(QApplication::focusWidget(), key);

    QCOMPARE(window->dialogs.FileDialogs().size(), std::size_t { 1 });
    QCOMPARE(window->dialogs.FileDialogs().front().mode, FileDialogRequest::Mode::Open);
}

// At 120 the factor is 15 / 12 = 1.25, and results go to the nearest pixel: a top of 7 gives 8.75,
// so 9; a width of 75 gives 93.75, so 94; a height of 25 gives 31.25, so 31; the panel's 33 gives
// 41.25, so 41.
void WindowTest::scaledForPixelDensity_data()
{
    QTest::addColumn<int>("pixelsPerInch");
    QTest::addColumn<int>("fontHeight");
    QTest::addColumn<int>("panelHeight");
    QTest::addColumn<QRect>("firstButton");
    QTest::addColumn<QRect>("lastButton");
    QTest::addColumn<int>("captionLeft");
    QTest::newRow("96: nothing scaled")
        << 96 << 12 << 33 << QRect(32, 7, 75, 25) << QRect(224, 7, 75, 25) << 27;
    // The font becomes 15 pixels high, its "0" measures 15, so the controls grow by 15 / 12.
    QTest::newRow("120") << 120 << 15 << 41 << QRect(40, 9, 94, 31) << QRect(280, 9, 94, 31)
                         << 8 + 16 + 5;
}

void WindowTest::scaledForPixelDensity()
{
    QFETCH(int, pixelsPerInch);
    QFETCH(int, fontHeight);
    QFETCH(int, panelHeight);
    QFETCH(QRect, firstButton);
    QFETCH(QRect, lastButton);
    QFETCH(int, captionLeft);
    TForm1 form(Application->CodePage());

    form.ScaleForDpi(pixelsPerInch);

    QCOMPARE(form.font().pixelSize(), fontHeight);
    QCOMPARE(form.Panel1->height(), panelHeight);
    // QRect::bottom() is top + height - 1, so this says the panel ends on the form's last pixel
    // row, whatever its scaled height.
    QCOMPARE(form.Panel1->geometry().bottom(), form.height() - 1);
    QCOMPARE(form.RzBitBtn1->geometry(), firstButton);
    QCOMPARE(form.RzBitBtn3->geometry(), lastButton);
    QCOMPARE(form.RzBitBtn1->CaptionArea().left(), captionLeft);
    // Only the contents grow; the outer size stays as it was laid out.
    QCOMPARE(form.OuterSize(), QSize(867, 562));
}

// Each key must yield the same two bytes, CR LF, with Shift or from the keypad too. The main Enter
// key and the keypad's have different Qt key codes, hence a row for each.
void WindowTest::enterInDocumentInsertsLineBreak_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("enter") << "" << Qt::Key_Return << Qt::KeyboardModifiers() << ""
                           << QByteArray("\r\n");
    QTest::newRow("between text") << "ab" << Qt::Key_Return << Qt::KeyboardModifiers() << "c"
                                  << QByteArray("ab\r\nc");
    QTest::newRow("keypad enter") << "a" << Qt::Key_Enter
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier) << ""
                                  << QByteArray("a\r\n");
    QTest::newRow("shift+enter") << "a" << Qt::Key_Return
                                 << Qt::KeyboardModifiers(Qt::ShiftModifier) << "b"
                                 << QByteArray("a\r\nb");
}

void WindowTest::enterInDocumentInsertsLineBreak()
{
    QFETCH(QString, before);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, after);
    QFETCH(QByteArray, expected);
    TMemo* document = window->form.RzRichEdit1;
    // The first button has the focus at start. Moving it here lets the last check show that Enter
    // left the focus in the document.
    document->setFocus();

    QTest::keyClicks(document, before);
    QTest::keyClick(document, key, modifiers);
    QTest::keyClicks(document, after);

    QCOMPARE(window->Document(), expected);
    QCOMPARE(QApplication::focusWidget(), document);
}

void WindowTest::undoDoesNotTakeBackAppend()
{
    TMemo* document = window->form.RzRichEdit1;
    QTest::keyClicks(document, "x");
    // The document has "x" without a line break, so one is put in before the added text, and the
    // file's own last line break does not appear: "x" and "a\r\n" give "x\r\na".
    window->Add(window->WriteFile("a.txt", "a\r\n"));
    QCOMPARE(window->Document(), QByteArray("x\r\na"));

    QTest::keyClick(document, Qt::Key_Z, Qt::ControlModifier);
    // Even the "x" typed before the append stays: undo does not reach back past it.
    QCOMPARE(window->Document(), QByteArray("x\r\na"));

    // Typing after the append can still be taken back.
    QTest::keyClicks(document, "y");
    QCOMPARE(window->Document(), QByteArray("x\r\nay"));
    QTest::keyClick(document, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window->Document(), QByteArray("x\r\na"));
}

void WindowTest::closingAsksNothing()
{
    // Text that was never exported, the case in which a question about losing it could be
    // expected.
    window->SetDocument("not exported\r\n");

    // close() returns false if the window refuses to close.
    QVERIFY(window->form.close());

    QVERIFY(!window->form.isVisible());
    QCOMPARE(window->dialogs.MessageBoxes().size(), std::size_t { 0 });
}

// The application object is built before the tests run, which the fixture needs to read the code
// page from it. The moc include after this line is required because a class with Q_OBJECT is
// declared in a .cpp file.
PLENMOR_WINDOW_TEST_MAIN(WindowTest)
#include "WindowTest.moc"
