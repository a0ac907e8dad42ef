// Tests of the framework layer: form arithmetic, the flat button, the real Qt dialogs behind the
// seam, and the application-wide error box.
#include "ScriptedDialogs.h"
#include "TestMain.h"

#include "framework/CodePageText.h"
#include "framework/TFileDialog.h"
#include "framework/TForm.h"
#include "framework/TImageList.h"
#include "framework/TRzBitBtn.h"

#include "document/base/TextError.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <new>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Runs an action inside event handling, where the application-wide handler catches failures.
class EventAction final : public QObject {
public:
    // The action is moved into the object, so whatever its captures refer to must outlive this
    // receiver.
    explicit EventAction(std::function<void()> action)
        : action(std::move(action))
    {
    }

    // Takes a user event as the signal to run the action and hands other events to QObject. An
    // exception thrown by the action is not caught here: it leaves through the event delivery,
    // which is the path the error box tests need.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // When the action throws, the return below is not reached, so the event is not reported as
        // handled from here.
        action();
        return true;
    }

private:
    std::function<void()> action;
};

// Delivers a mouse event directly to the widget, with the held buttons given by the caller. The
// position is in the widget's own coordinates and may lie outside it, which lets a drag off the
// button be played without moving a real pointer.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint position, Qt::MouseButtons buttons)
{
    // The left button is fixed as the one that belongs to the event, while "buttons" says what is
    // held down at that moment; a button under a drag reads the latter.
    QMouseEvent event(
        type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    // sendEvent returns after the widget has handled the event and does not take ownership, so the
    // event can live on the stack and the caller can check the state at once.
    QApplication::sendEvent(widget, &event);
}

// A window with one button at (10, 10), the way a panel holds them.
struct ButtonFixture {
    // Builds the image list and the button on top of the host, which must therefore be constructed
    // first. The button is a child of the host and is deleted with it, so the raw pointer needs no
    // delete.
    ButtonFixture()
        : images(&host)
        , button(new TRzBitBtn(&host))
    {
        // The icon is a single solid colour, so a test can recognise its pixels by exact
        // comparison. It goes through a file because SetImage is given a path.
        QImage square(16, 16, QImage::Format_ARGB32);
        square.fill(QColor(0, 49, 156));
        square.save(imagesDir.filePath(QStringLiteral("icon.png")));
        images.SetImage(0, imagesDir.filePath(QStringLiteral("icon.png")));
        button->SetImages(&images);
        button->SetImageIndex(0);
        button->SetCaption(QStringLiteral("增加"));
        // The offset matters to the pointer tests: a point (5, 5) inside the button is (15, 15) in
        // the window, the pair that their enter events carry.
        button->move(10, 10);
        // Leaves room around the button: at 75 by 25 pixels from (10, 10) it ends before column 85
        // and row 35.
        host.resize(120, 60);
        QPalette palette = host.palette();
        // The colour has to be in place before the button is grabbed, since the cut corners are
        // expected to show it.
        palette.setColor(QPalette::Window, kPanelColor);
        host.setPalette(palette);
        host.setAutoFillBackground(true);
    }

    // Shows the window, active, with the focus on the window itself, not on the button.
    bool ShowActive()
    {
        // The window must be active before the focus is moved, because focus in an inactive window
        // is not yet real focus. The result is false when activation times out or the button still
        // holds the focus, and callers stop there.
        host.show();
        if (!QTest::qWaitForWindowActive(&host))
            return false;
        // Activation may hand the focus to the button as a focusable child, which would add a
        // focus ring to tests that expect a plain face.
        host.setFocus();
        return !button->hasFocus();
    }

    // A colour no part of the button has, to tell where the panel shows through.
    static inline const QColor kPanelColor { 255, 0, 255 };

    // The directory and the icon in it are removed when the fixture goes away.
    QTemporaryDir imagesDir;
    // Declared before the image list and the button because members are constructed in this order
    // and both are given its address.
    QWidget host;
    TImageList images;
    TRzBitBtn* button;
};

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name with "_data" adds, and
// QFETCH reads the row's values by column name. A failed check returns from the function it stands
// in, so later lines may rely on earlier checks.
class FrameworkTest : public QObject {
    Q_OBJECT

private slots:
    void screenCenterPositionSplitsFreeSpaceAndClampsAtZero_data();
    void screenCenterPositionSplitsFreeSpaceAndClampsAtZero();
    void scaleValueRoundsToNearest_data();
    void scaleValueRoundsToNearest();

    void errorBoxShowsMessageWithFullStopRule();
    void errorBoxNamesFailuresOfOtherKinds_data();
    void errorBoxNamesFailuresOfOtherKinds();
    void loopGoesOnAfterErrorBox();

    void buttonLook_data();
    void buttonLook();
    void buttonDrawsIconAndCaptionWhereLaidOut();
    void buttonClicks_data();
    void buttonClicks();
    void buttonTakesFocusWhenClicked();
    void buttonHotTrackFollowsPointer();

    void confirmationBoxSettings();
    void confirmationBoxWaysOut_data();
    void confirmationBoxWaysOut();
    void conversionBoxWaysOut_data();
    void conversionBoxWaysOut();
    void errorBoxSettings();
    void messageTextShowsInItsCodePage_data();
    void messageTextShowsInItsCodePage();

    void nameFilters_data();
    void nameFilters();
    void fileDialogSettings_data();
    void fileDialogSettings();
    void fileDialogOffersRememberedName();
    void fileDialogReturnsTypedName_data();
    void fileDialogReturnsTypedName();
    void fileDialogComponentKeepsNameWhenCancelled();
};

// --- Form arithmetic -------------------------------------------------------------------------

void FrameworkTest::screenCenterPositionSplitsFreeSpaceAndClampsAtZero_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QPoint>("expected");
    // The window is 867 by 562, so the free space is 1053 by 518; half of it is 526.5 by 259, and
    // the fraction is dropped.
    QTest::newRow("full hd") << QSize(1920, 1080) << QPoint(526, 259);
    // 157 and 206 spare pixels give 78.5 and 103, so the left edge becomes 78.
    QTest::newRow("odd free space rounds down") << QSize(1024, 768) << QPoint(78, 103);
    // One spare pixel each way halves to 0.5 and rounds down to 0, the same place as an exact fit.
    QTest::newRow("one spare pixel") << QSize(868, 563) << QPoint(0, 0);
    QTest::newRow("exact fit") << QSize(867, 562) << QPoint(0, 0);
    // The two directions are clamped separately: 800 - 867 is negative and gives 0, while 600 -
    // 562 leaves 38 and gives 19.
    QTest::newRow("narrower than the window") << QSize(800, 600) << QPoint(0, 19);
    // The reverse case: 413 spare columns give 206, and the missing 62 rows give 0 instead of a
    // title bar above the screen.
    QTest::newRow("lower than the window") << QSize(1280, 500) << QPoint(206, 0);
    QTest::newRow("smaller both ways") << QSize(640, 480) << QPoint(0, 0);
}

void FrameworkTest::screenCenterPositionSplitsFreeSpaceAndClampsAtZero()
{
    QFETCH(QSize, screen);
    QFETCH(QPoint, expected);
    QCOMPARE(ScreenCenterPosition(screen, QSize(867, 562)), expected);
}

void FrameworkTest::scaleValueRoundsToNearest_data()
{
    // The 120-DPI case: the 12-pixel font becomes 15 pixels high (120 / 96), and with a measured
    // text height of 15 every control grows by 15 / 12.
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<int>("expected");
    // The result is value * numerator / denominator, rounded: 12 * 120 / 96 is exactly 15.
    QTest::newRow("font at 120 dpi") << 12 << 120 << 96 << 15;
    QTest::newRow("font at 144 dpi") << 12 << 144 << 96 << 18;
    QTest::newRow("font at 96 dpi") << 12 << 96 << 96 << 12;
    // 33 * 15 / 12 is 41.25 and goes down, while the width below is 93.75 and goes up, so neither
    // truncation nor rounding up would pass both.
    QTest::newRow("panel height 33") << 33 << 15 << 12 << 41;
    QTest::newRow("button width 75") << 75 << 15 << 12 << 94;
    QTest::newRow("button height 25") << 25 << 15 << 12 << 31;
    QTest::newRow("button left 32") << 32 << 15 << 12 << 40;
    QTest::newRow("button left 224") << 224 << 15 << 12 << 280;
    // 8.75 rounds up to 9; plain integer division would give 8.
    QTest::newRow("button top 7") << 7 << 15 << 12 << 9;
    // The exact result is 2.5, the tie that tells rounding half up from rounding half down.
    QTest::newRow("margin 2, half rounds up") << 2 << 15 << 12 << 3;
    QTest::newRow("spacing 4") << 4 << 15 << 12 << 5;
    // -2.5 must become -3. Adding half the denominator before dividing, which suits positive
    // values, would give -2 here.
    QTest::newRow("negative half rounds away from zero") << -2 << 15 << 12 << -3;
    // The product 6,000,000,000 does not fit in a 32-bit int although the result does, so the
    // multiplication needs a wider type.
    QTest::newRow("large values do not overflow") << 2000000000 << 3 << 4 << 1500000000;
}

void FrameworkTest::scaleValueRoundsToNearest()
{
    QFETCH(int, value);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(int, expected);
    QCOMPARE(ScaleValue(value, numerator, denominator), expected);
}

// --- The application-wide error box ----------------------------------------------------------

// The full-stop rule's cases are pinned with WithFullStop in the text model's tests. The error box
// applies it in the application's code page: 0x81 0x21 is one double-byte character under GBK
// (lead byte above ".", so a full stop follows), but a lone byte and a "!" in a single-byte or
// UTF-8 code page (no full stop).
void FrameworkTest::errorBoxShowsMessageWithFullStopRule()
{
    // Must exist before the event is sent: the error box is then recorded here instead of opening
    // and waiting for a click.
    ScriptedDialogs dialogs;
    // The hex escape ends at "!", which is no hex digit, so the message is the three bytes "a",
    // 0x81 and 0x21.
    EventAction failing([&] { throw plenmor::TextError("a\x81!"); });

    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&failing, &event);

    // The shown text has one replacement character and a "!" in both cases; the final full stop is
    // what depends on the locale.
    QCOMPARE(dialogs.Errors(), QStringList { DoubleByteLocale() ? u"a\uFFFD!."_s : u"a\uFFFD!"_s });
    QCOMPARE(dialogs.MessageBoxes().front().caption, QStringLiteral("Plenmor"));
}

void FrameworkTest::errorBoxNamesFailuresOfOtherKinds_data()
{
    // The failure is kept as a function that throws, so that the exception leaves with its own
    // type; a stored base object would lose it.
    QTest::addColumn<std::function<void()>>("failure");
    QTest::addColumn<QString>("expected");
    QTest::newRow("out of memory")
        << std::function<void()>([] { throw std::bad_alloc(); }) << u"Out of memory."_s;
    // std::bad_array_new_length derives from std::bad_alloc, so it must get the same fixed text
    // and not its own what().
    QTest::newRow("array too long")
        << std::function<void()>([] { throw std::bad_array_new_length(); }) << u"Out of memory."_s;
    // The text comes from what(), and the full-stop rule adds the "." that the exception's message
    // lacks.
    QTest::newRow("other standard failure")
        << std::function<void()>([] { throw std::runtime_error("Stream write error"); })
        << u"Stream write error."_s;
}

void FrameworkTest::errorBoxNamesFailuresOfOtherKinds()
{
    QFETCH(std::function<void()>, failure);
    QFETCH(QString, expected);
    ScriptedDialogs dialogs;
    EventAction failing(failure);

    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&failing, &event);

    QCOMPARE(dialogs.Errors(), QStringList { expected });
}

// Proves that a failure in one event does not end the event loop: the second posted event still
// arrives and gets an error box of its own.
void FrameworkTest::loopGoesOnAfterErrorBox()
{
    ScriptedDialogs dialogs;
    int handled = 0;
    EventAction failing([&] {
        // Counted before the throw, so the count shows deliveries and not successful runs.
        ++handled;
        throw std::runtime_error("first");
    });

    // Posted events are owned and deleted by the event queue, so they must come from the heap,
    // unlike the one passed to sendEvent in the tests above.
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    // A single call has to deliver both events. If the first exception got out of the loop, the
    // second event would stay queued and the count would be 1.
    QCoreApplication::processEvents();

    QCOMPARE(handled, 2);
    QCOMPARE(dialogs.Errors(), (QStringList { u"first."_s, u"first."_s }));
}

// --- The flat button -------------------------------------------------------------------------

void FrameworkTest::buttonLook_data()
{
    // Each row sets three states and names one pixel of the 75 by 25 button, so columns run from 0
    // to 74 and rows from 0 to 24. The points for the face lie left of the icon, which starts at
    // column 7.
    QTest::addColumn<bool>("hot");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("down");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QColor>("expected");
    const QColor face(244, 244, 240);
    const QColor hotRing(133, 163, 250);
    const QColor focusRing(214, 223, 253);
    const QColor downFace(235, 235, 228);
    const QColor outline(96, 96, 70);
    const QColor panel = ButtonFixture::kPanelColor;
    const QColor focusDot(Qt::black);
    // clang-format off
    QTest::newRow("outline")                  << false << false << false << QPoint(0, 12) << outline;
    // Column 73 is the last outline pixel of the bottom row; its neighbour at 74 is the cut corner
    // checked below.
    QTest::newRow("outline bottom right")     << false << false << false << QPoint(73, 24) << outline;
    QTest::newRow("cut corner")               << false << false << false << QPoint(0, 0) << panel;
    QTest::newRow("cut corner bottom right")  << false << false << false << QPoint(74, 24) << panel;
    QTest::newRow("plain face")               << false << false << false << QPoint(3, 12) << face;
    QTest::newRow("hot ring outer")           << true << false << false << QPoint(1, 12) << hotRing;
    // The ring is two pixels wide inside the outline: columns 1 and 2 on the left, 72 and 73 on
    // the right. That is why column 3 is plain face again.
    QTest::newRow("hot ring inner")           << true << false << false << QPoint(72, 12) << hotRing;
    QTest::newRow("hot face inside ring")     << true << false << false << QPoint(3, 12) << face;
    QTest::newRow("focus ring")               << false << true << false << QPoint(1, 12) << focusRing;
    // Row 22 is the inner line of the ring at the bottom, with row 23 outside it and the outline
    // in row 24.
    QTest::newRow("focus ring bottom")        << false << true << false << QPoint(40, 22) << focusRing;
    // The focus rectangle begins just inside the ring and is dotted, so (3, 3) is black and the
    // next pixel (4, 3) shows the face.
    QTest::newRow("focus rectangle dot")      << false << true << false << QPoint(3, 3) << focusDot;
    QTest::newRow("focus rectangle gap")      << false << true << false << QPoint(4, 3) << face;
    // With both states set the hot look replaces the focus look completely: the next row checks
    // that the dotted rectangle goes too.
    QTest::newRow("hot ring wins over focus") << true << true << false << QPoint(1, 12) << hotRing;
    QTest::newRow("no focus rectangle when hot") << true << true << false << QPoint(3, 3) << face;
    QTest::newRow("pressed face")             << false << false << true << QPoint(3, 12) << downFace;
    // Pressed comes before hot and focused: with all three set, the ring's pixel has the pressed
    // face colour. The order of precedence is thus pressed, hot, focused, plain.
    QTest::newRow("pressed has no ring")      << true << true << true << QPoint(1, 12) << downFace;
    QTest::newRow("pressed has no band")      << false << false << true << QPoint(40, 1) << downFace;
    QTest::newRow("pressed keeps the outline") << false << false << true << QPoint(0, 12) << outline;
    // clang-format on
}

void FrameworkTest::buttonLook()
{
    QFETCH(bool, hot);
    QFETCH(bool, focused);
    QFETCH(bool, down);
    QFETCH(QPoint, pixel);
    QFETCH(QColor, expected);
    ButtonFixture fixture;
    QVERIFY(fixture.ShowActive());
    TRzBitBtn& button = *fixture.button;
    // The fixture starts with the focus elsewhere, so rows without "focused" really show an
    // unfocused button.
    if (focused)
        button.setFocus();
    if (hot) {
        // The three points are the same spot in the button, in the window and on the screen.
        // Sending the event makes the hot state independent of where the real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), button.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&button, &enter);
    }
    // Sets the pressed state directly, without a mouse press that could also move the focus.
    button.setDown(down);
    // Checks that the preparation left the focus as the row asks, so that a wrong ring colour
    // below points to the painting.
    QCOMPARE(button.hasFocus(), focused);

    const QImage image = button.grab().toImage();

    // The pixel positions hold for this size alone. It also shows that the image has one pixel per
    // widget pixel; at a scale of 2 it would be 150 by 50.
    QCOMPARE(image.size(), QSize(75, 25));
    QCOMPARE(image.pixelColor(pixel), expected);
}

// Ties the layout that the button reports to the pixels it paints. The window is not shown, so
// there is no ring or focus rectangle that could be taken for caption pixels.
void FrameworkTest::buttonDrawsIconAndCaptionWhereLaidOut()
{
    ButtonFixture fixture;
    TRzBitBtn& button = *fixture.button;
    QCOMPARE(button.IconPosition(), QPoint(7, 5));
    // The icon is 16 pixels wide and ends at column 22; four free columns follow, and the caption
    // takes columns 27 to 69 and rows 5 to 19.
    QCOMPARE(button.CaptionArea(), QRect(27, 5, 43, 15));

    const QImage image = button.grab().toImage();

    // The fixture's icon is a plain dark-blue square.
    QCOMPARE(image.pixelColor(7, 5), QColor(0, 49, 156));
    // The last pixel of the icon: 7 + 16 - 1 is 22 and 5 + 16 - 1 is 20. The next check is one
    // column further right and must be face again, which catches an icon drawn too large.
    QCOMPARE(image.pixelColor(22, 20), QColor(0, 49, 156));
    QCOMPARE(image.pixelColor(23, 12), QColor(244, 244, 240));
    // The caption is drawn inside its area and nowhere else.
    int captionPixels = 0;
    // The scan covers rows 3 to 21 and columns 23 to 71, the face inside the ring's place and to
    // the right of the icon. The outline and the icon would otherwise count as caption.
    for (int y = 3; y < 22; ++y) {
        for (int x = 23; x < 72; ++x) {
            if (image.pixelColor(x, y) == QColor(244, 244, 240))
                continue;
            // Any colour other than the face counts, so the soft edges of smoothed letters must
            // stay inside the area as well.
            QVERIFY2(button.CaptionArea().contains(x, y),
                qPrintable(QStringLiteral("caption pixel at %1,%2").arg(x).arg(y)));
            ++captionPixels;
        }
    }
    // Without this check a button that draws no caption would pass, since the loop would find
    // nothing to complain about.
    QVERIFY(captionPixels > 0);
}

void FrameworkTest::buttonClicks_data()
{
    // Each row plays its own input on the button and gives the clicks that must follow. A QVERIFY
    // inside such a function leaves that function alone, but the failure is still recorded.
    QTest::addColumn<std::function<void(TRzBitBtn&)>>("input");
    QTest::addColumn<int>("expectedClicks");
    using Input = std::function<void(TRzBitBtn&)>;
    // Space works in two steps: the press holds the button down and the release makes the click.
    // The row below stops after the first step and expects no click.
    QTest::newRow("space released") << Input([](TRzBitBtn& button) {
        QTest::keyPress(&button, Qt::Key_Space);
        QVERIFY(button.isDown());
        QTest::keyRelease(&button, Qt::Key_Space);
    }) << 1;
    QTest::newRow("space still held")
        << Input([](TRzBitBtn& button) { QTest::keyPress(&button, Qt::Key_Space); }) << 0;
    QTest::newRow("enter") << Input([](TRzBitBtn& button) {
        QTest::keyClick(&button, Qt::Key_Return);
    }) << 1;
    // The keypad's Enter has a key code of its own, so handling Key_Return alone would miss it.
    QTest::newRow("keypad enter") << Input([](TRzBitBtn& button) {
        QTest::keyClick(&button, Qt::Key_Enter, Qt::KeypadModifier);
    }) << 1;
    QTest::newRow("other key") << Input([](TRzBitBtn& button) {
        QTest::keyClick(&button, Qt::Key_A);
    }) << 0;
    QTest::newRow("mouse released over the button") << Input([](TRzBitBtn& button) {
        QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(40, 12));
    }) << 1;
    // Column 200 is far beyond the button's 75, so it comes up while the mouse button is still
    // held, and releasing there does not click. The move goes through SendMouse so that it carries
    // the held left button.
    QTest::newRow("mouse moved off before release") << Input([](TRzBitBtn& button) {
        QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(40, 12));
        QVERIFY(button.isDown());
        SendMouse(&button, QEvent::MouseMove, QPoint(200, 12), Qt::LeftButton);
        QVERIFY(!button.isDown());
        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(200, 12));
    }) << 0;
    QTest::newRow("right mouse button") << Input([](TRzBitBtn& button) {
        QTest::mouseClick(&button, Qt::RightButton, Qt::NoModifier, QPoint(40, 12));
    }) << 0;
}

void FrameworkTest::buttonClicks()
{
    QFETCH(std::function<void(TRzBitBtn&)>, input);
    QFETCH(int, expectedClicks);
    ButtonFixture fixture;
    fixture.host.show();
    // Exposure is enough here, as the inputs are sent to the button itself and do not depend on
    // which widget has the focus.
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.host));
    // The spy must be connected before the input, or the clicks would be over before it counts.
    QSignalSpy clicks(fixture.button, &QAbstractButton::clicked);

    input(*fixture.button);

    QCOMPARE(clicks.count(), expectedClicks);
}

void FrameworkTest::buttonTakesFocusWhenClicked()
{
    ButtonFixture fixture;
    // ShowActive also confirms that the button starts without the focus, so having it afterwards
    // is the work of the click.
    QVERIFY(fixture.ShowActive());

    QTest::mouseClick(fixture.button, Qt::LeftButton, Qt::NoModifier, QPoint(40, 12));

    QVERIFY(fixture.button->hasFocus());
}

// Enter must switch the hot state on and leave must switch it off, in the state that IsHot reports
// and in the picture.
void FrameworkTest::buttonHotTrackFollowsPointer()
{
    ButtonFixture fixture;
    QVERIFY(fixture.ShowActive());
    TRzBitBtn& button = *fixture.button;

    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), button.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&button, &enter);
    QVERIFY(button.IsHot());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QVERIFY(!button.IsHot());
    // This pixel belongs to the ring, so the face colour proves that the ring was painted over. It
    // needs a button without the focus, whose own ring would use the same place.
    QCOMPARE(button.grab().toImage().pixelColor(1, 12), QColor(244, 244, 240));
}

// --- The real message boxes behind the seam --------------------------------------------------

void FrameworkTest::confirmationBoxSettings()
{
    const auto box
        = CreateMessageBox({ MessageBoxRequest::Kind::Confirmation, QStringLiteral("注意"),
                               QStringLiteral("确定清除文档内容吗？") },
            nullptr);
    // The box is shown and not executed: exec would block here, while show returns and lets the
    // test look at the box and press its buttons.
    box->show();
    QVERIFY(QTest::qWaitForWindowActive(box.get()));

    QCOMPARE(box->windowTitle(), QStringLiteral("注意"));
    QCOMPARE(box->text(), QStringLiteral("确定清除文档内容吗？"));
    QCOMPARE(box->icon(), QMessageBox::Question);
    QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    // The buttons keep the standard Yes and No roles and carry other captions, so code can ask for
    // them by role whatever they say.
    QCOMPARE(box->button(QMessageBox::Yes)->text(), QStringLiteral("确定"));
    QCOMPARE(box->button(QMessageBox::No)->text(), QStringLiteral("取消"));
    // defaultButton returns a QPushButton pointer and button a QAbstractButton pointer; the cast
    // gives QCOMPARE two values of one type.
    QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Yes));
    // The default button must hold the real focus too, since Space acts on the focused button.
    QCOMPARE(QApplication::focusWidget(), box->button(QMessageBox::Yes));
}

void FrameworkTest::confirmationBoxWaysOut_data()
{
    QTest::addColumn<std::function<void(QMessageBox&)>>("wayOut");
    QTest::addColumn<ModalResult>("expected");
    QTest::addColumn<bool>("offersConversion");
    using WayOut = std::function<void(QMessageBox&)>;
    // The focus widget is looked up when the row runs, not when the table is built, because the
    // box does not exist yet at that time.
    QTest::newRow("enter on the default button") << WayOut([](QMessageBox&) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }) << ModalResult::Yes;
    QTest::newRow("space on the focused button")
        << WayOut([](QMessageBox&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); })
        << ModalResult::Yes;
    QTest::newRow("click on 确定") << WayOut([](QMessageBox& box) {
        QTest::mouseClick(box.button(QMessageBox::Yes), Qt::LeftButton);
    }) << ModalResult::Yes;
    QTest::newRow("click on 取消") << WayOut([](QMessageBox& box) {
        QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
    }) << ModalResult::No;
    // Tab leaves the default button, and Enter then takes the focused one. An Enter bound to the
    // default button would give Yes here.
    QTest::newRow("focus moved to 取消, then enter") << WayOut([](QMessageBox&) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }) << ModalResult::No;
    // Escape goes to the box itself and must count as refusing, just like the close box in the
    // next row.
    QTest::newRow("escape") << WayOut([](QMessageBox& box) {
        QTest::keyClick(&box, Qt::Key_Escape);
    }) << ModalResult::No;
    QTest::newRow("close box") << WayOut([](QMessageBox& box) { box.close(); }) << ModalResult::No;
}

void FrameworkTest::confirmationBoxWaysOut()
{
    QFETCH(std::function<void(QMessageBox&)>, wayOut);
    QFETCH(ModalResult, expected);
    const auto box = CreateMessageBox(
        { MessageBoxRequest::Kind::Confirmation, QStringLiteral("注意"), u"x"_s }, nullptr);
    box->show();
    QVERIFY(QTest::qWaitForWindowActive(box.get()));

    // The box has to be active by now, as some ways out send their keys to the application's focus
    // widget.
    wayOut(*box);

    // A way out that did not close the box would leave no answer for ResultOf to read, so this is
    // checked first.
    QVERIFY(!box->isVisible());
    QCOMPARE(ResultOf(*box), expected);
}

// The first two columns and the last one describe the box, and the two between them give the
// user's action and the answer it must lead to. The rows cover which answer Enter takes and that
// the ways to dismiss the box give Cancel.
void FrameworkTest::conversionBoxWaysOut_data()
{
    QTest::addColumn<bool>("offersAsItIs");
    QTest::addColumn<bool>("convertsByDefault");
    QTest::addColumn<std::function<void(QMessageBox&)>>("wayOut");
    QTest::addColumn<ModalResult>("expected");
    QTest::addColumn<bool>("offersConversion");
    using WayOut = std::function<void(QMessageBox&)>;
    const WayOut enter
        = [](QMessageBox&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    const WayOut escape = [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); };
    const WayOut close = [](QMessageBox& box) { box.close(); };
    const WayOut asItIs
        = [](QMessageBox& box) { QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton); };
    const WayOut convert
        = [](QMessageBox& box) { QTest::mouseClick(box.button(QMessageBox::Yes), Qt::LeftButton); };
    // Makes six rows: Enter, Escape and the close box, with and without the button to add the text
    // as it is. The answers are the same both times, so that button must not change what the other
    // ways out mean.
    for (const bool offers : { true, false }) {
        // The row names need this prefix to stay distinct between the two rounds.
        const char* const form = offers ? "three answers" : "UTF-16: two answers";
        QTest::addRow("%s, enter converts", form)
            << offers << true << enter << ModalResult::Yes << true;
        QTest::addRow("%s, escape cancels", form)
            << offers << true << escape << ModalResult::Cancel << true;
        QTest::addRow("%s, the close box cancels", form)
            << offers << true << close << ModalResult::Cancel << true;
    }
    QTest::newRow("按原样加载") << true << true << asItIs << ModalResult::No << true;
    // Where converting loses text, Enter takes the answer that loses nothing.
    QTest::newRow("text would be lost: enter adds as it is")
        << true << false << enter << ModalResult::No << true;
    // With neither converting as the default nor adding as it is on offer, Cancel is the one
    // harmless answer left for Enter.
    QTest::newRow("text would be lost, UTF-16: enter cancels")
        << false << false << enter << ModalResult::Cancel << true;
    // The default moves away from converting but the button stays, so a deliberate click still
    // gives Yes.
    QTest::newRow("text would be lost: 转换 is still there")
        << true << false << convert << ModalResult::Yes << true;
    // Where converting would turn most of the text into "?", it is not offered.
    QTest::newRow("most would be lost: no 转换, enter adds as it is")
        << true << false << enter << ModalResult::No << false;
    // Enter would give No in this box, so Cancel here shows that Escape does not simply take the
    // default.
    QTest::newRow("most would be lost: escape cancels")
        << true << false << escape << ModalResult::Cancel << false;
}

// The question about a file in another code page: "转换" is the default where nothing becomes
// "?", "按原样加载" is offered only where the bytes may be added as they are, and Escape or the
// close box cancel.
void FrameworkTest::conversionBoxWaysOut()
{
    QFETCH(bool, offersAsItIs);
    QFETCH(bool, convertsByDefault);
    QFETCH(std::function<void(QMessageBox&)>, wayOut);
    QFETCH(ModalResult, expected);
    QFETCH(bool, offersConversion);
    // The three flags follow the kind, caption and text in the request: whether adding as it is is
    // offered, whether converting is the default, and whether converting is offered.
    const auto box
        = CreateMessageBox({ MessageBoxRequest::Kind::Conversion, QStringLiteral("注意"), u"x"_s,
                               offersAsItIs, convertsByDefault, offersConversion },
            nullptr);
    box->show();
    QVERIFY(QTest::qWaitForWindowActive(box.get()));
    QCOMPARE(box->icon(), QMessageBox::Question);
    // QMessageBox returns null for a standard button it does not have, so the comparison fails
    // both for a missing button and for one too many.
    QCOMPARE(box->button(QMessageBox::Yes) != nullptr, offersConversion);
    if (offersConversion)
        QCOMPARE(box->button(QMessageBox::Yes)->text(), QStringLiteral("转换"));
    QCOMPARE(box->button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    QCOMPARE(box->button(QMessageBox::No) != nullptr, offersAsItIs);
    if (offersAsItIs)
        QCOMPARE(box->button(QMessageBox::No)->text(), QStringLiteral("按原样加载"));
    // Works out the expected default in order of preference: converting if wanted and offered,
    // then adding as it is, then Cancel. For example, the flags true, false, true give No, and
    // false, false, true give Cancel.
    const QMessageBox::StandardButton byDefault = convertsByDefault && offersConversion
        ? QMessageBox::Yes
        : offersAsItIs ? QMessageBox::No
                       : QMessageBox::Cancel;
    // Checked before the way out, because the rows with Enter depend on which button has the
    // focus.
    QCOMPARE(QApplication::focusWidget(), box->button(byDefault));

    wayOut(*box);

    QVERIFY(!box->isVisible());
    QCOMPARE(ResultOf(*box), expected);
}

// The error box has one button, so there is nothing to choose: Escape must close it with the same
// Ok as a click.
void FrameworkTest::errorBoxSettings()
{
    const auto box = CreateMessageBox(
        { MessageBoxRequest::Kind::Error, QStringLiteral("Plenmor"), u"Cannot open file a.txt."_s },
        nullptr);
    box->show();
    QVERIFY(QTest::qWaitForWindowActive(box.get()));

    QCOMPARE(box->windowTitle(), QStringLiteral("Plenmor"));
    QCOMPARE(box->text(), QStringLiteral("Cannot open file a.txt."));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->standardButtons(), QMessageBox::Ok);
    QTest::keyClick(box.get(), Qt::Key_Escape);
    QCOMPARE(ResultOf(*box), ModalResult::Ok);
}

// --- The real file dialog behind the seam ----------------------------------------------------

void FrameworkTest::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // The filter is a list of name and pattern pairs divided by "|". The name is kept and the
    // patterns go into the brackets that Qt expects, even when both are the same text.
    QTest::newRow("one pair") << QStringLiteral("*.txt|*.txt") << QStringList { "*.txt (*.txt)" };
    // The ";" between patterns becomes a space: "*.txt;*.log" turns into "(*.txt *.log)".
    QTest::newRow("two pairs, several patterns") << QStringLiteral("Text|*.txt;*.log|All|*")
                                                 << QStringList { "Text (*.txt *.log)", "All (*)" };
    // A name with an empty pattern part yields no entry at all, not one with empty brackets.
    QTest::newRow("name without patterns") << QStringLiteral("Text|") << QStringList {};
    QTest::newRow("empty") << QString() << QStringList {};
}

void FrameworkTest::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(NameFilters(filter), expected);
}

void FrameworkTest::fileDialogSettings_data()
{
    QTest::addColumn<FileDialogRequest::Mode>("mode");
    QTest::addColumn<QFileDialog::AcceptMode>("acceptMode");
    QTest::newRow("open") << FileDialogRequest::Mode::Open << QFileDialog::AcceptOpen;
    QTest::newRow("save") << FileDialogRequest::Mode::Save << QFileDialog::AcceptSave;
}

void FrameworkTest::fileDialogSettings()
{
    QFETCH(FileDialogRequest::Mode, mode);
    QFETCH(QFileDialog::AcceptMode, acceptMode);

    // The last field is the remembered file name, left empty here so that the settings are seen
    // without one.
    const auto dialog = CreateFileDialog({ mode, "*.txt|*.txt", "txt", {} }, nullptr);

    QCOMPARE(dialog->acceptMode(), acceptMode);
    // Any name, also one of a file or folder that does not exist; one file only.
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    // Qt would otherwise put its own question before replacing a file.
    QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    // Given without a dot; Qt adds the dot when it appends the suffix.
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("txt"));
    QCOMPARE(dialog->nameFilters(), QStringList { "*.txt (*.txt)" });
    // The list is found by the object name it has in Qt's own dialog. A native dialog has no such
    // child, so the check below also shows that Qt's dialog is in use.
    const auto* shownFilter = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(shownFilter);
    // The bracketed patterns are hidden in the list, so the user sees "*.txt" and not "*.txt
    // (*.txt)".
    QCOMPARE(shownFilter->currentText(), QStringLiteral("*.txt"));
}

void FrameworkTest::fileDialogOffersRememberedName()
{
    QTemporaryDir folder;
    // A name with a space and Chinese characters, in a folder that exists; the file itself is not
    // created, so it must be offered without being looked up.
    const QString remembered = folder.filePath(QStringLiteral("合并 结果.txt"));

    // The request holds the name as bytes in the system's file name encoding, hence the conversion
    // from QString.
    const auto dialog = CreateFileDialog({ FileDialogRequest::Mode::Save, "*.txt|*.txt", "txt",
                                             QFile::encodeName(remembered).toStdString() },
        nullptr);

    // The remembered path is split: its folder becomes the dialog's directory, and the edit field
    // gets the bare name.
    QCOMPARE(dialog->directory().absolutePath(), QDir(folder.path()).absolutePath());
    const auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameEdit);
    QCOMPARE(nameEdit->text(), QStringLiteral("合并 结果.txt"));
}

void FrameworkTest::fileDialogReturnsTypedName_data()
{
    QTest::addColumn<FileDialogRequest::Mode>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    const auto open = FileDialogRequest::Mode::Open;
    const auto save = FileDialogRequest::Mode::Save;
    // The typed names and the expected ones are relative to a fresh folder that holds just
    // "exists.txt".
    QTest::newRow("open, missing file, extension added") << open << "missing"
                                                         << "missing.txt";
    // The default extension is for names without one, so "notes.log" must not become
    // "notes.log.txt".
    QTest::newRow("open, other extension kept") << open << "notes.log"
                                                << "notes.log";
    QTest::newRow("open, existing file") << open << "exists.txt"
                                         << "exists.txt";
    QTest::newRow("save, extension added") << save << "merged"
                                           << "merged.txt";
    QTest::newRow("save, existing file, no question") << save << "exists.txt"
                                                      << "exists.txt";
    // The folder "nowhere" does not exist, yet the name must be returned: reporting the failure is
    // left to whoever opens the file.
    QTest::newRow("save, missing folder") << save << "nowhere/merged"
                                          << "nowhere/merged.txt";
    QTest::newRow("save, chinese name") << save << "合并"
                                        << "合并.txt";
}

void FrameworkTest::fileDialogReturnsTypedName()
{
    QFETCH(FileDialogRequest::Mode, mode);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    // Created empty and closed before the dialog opens, so that it is there for the rows about an
    // existing file.
    QFile existing(folder.filePath(QStringLiteral("exists.txt")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    const auto dialog = CreateFileDialog({ mode, "*.txt|*.txt", "txt", {} }, nullptr);
    // Typed names are resolved against this directory; without it they would land in whatever
    // folder the dialog starts with.
    dialog->setDirectory(folder.path());
    // Replacing a file must not ask: a question here would wait for an answer.
    QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
    // QFileDialog makes accept protected while QDialog has it public. The call is virtual, so the
    // cast still runs the file dialog's own checks, as its accept button does.
    static_cast<QDialog*>(dialog.get())->accept();

    // QFileDialog may refuse a name and stay open, so acceptance is checked before the name is
    // read.
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    const std::optional<std::string> chosen = ChosenFileName(*dialog);
    QVERIFY(chosen);
    // Compared as encoded bytes, the form in which file names are passed on, so the Chinese row
    // tests the encoding as well.
    QCOMPARE(Bytes(*chosen), QFile::encodeName(folder.filePath(expected)));
}

// Runs one save dialog three times: a choice, a cancel and another choice. The remembered name
// must change with a choice and survive a cancel.
void FrameworkTest::fileDialogComponentKeepsNameWhenCancelled()
{
    ScriptedDialogs dialogs;
    TSaveDialog saveDialog;
    saveDialog.SetFilter(QStringLiteral("*.txt|*.txt"));
    saveDialog.SetDefaultExt(QStringLiteral("txt"));
    // The answers are queued and used up in this order by the three Execute calls below.
    dialogs.ChooseFile("/tmp/first.txt");
    dialogs.CancelFileDialog();
    dialogs.ChooseFile("/tmp/second.txt");

    QVERIFY(saveDialog.Execute());
    QVERIFY(!saveDialog.Execute());
    // Read between the second and third run, while the cancelled dialog is the latest one.
    QCOMPARE(Bytes(saveDialog.FileName()), QByteArray("/tmp/first.txt"));
    QVERIFY(saveDialog.Execute());

    const std::vector<FileDialogRequest>& shown = dialogs.FileDialogs();
    // Checked before the elements are used, since the indexes 0 to 2 need three recorded requests.
    QCOMPARE(shown.size(), std::size_t { 3 });
    QCOMPARE(shown[0].mode, FileDialogRequest::Mode::Save);
    QCOMPARE(shown[0].filter, QStringLiteral("*.txt|*.txt"));
    QCOMPARE(shown[0].defaultExt, QStringLiteral("txt"));
    QCOMPARE(Bytes(shown[0].fileName), QByteArray());
    // The second request offers the first choice, and so does the third: the cancel between them
    // has not emptied the name.
    QCOMPARE(Bytes(shown[1].fileName), QByteArray("/tmp/first.txt"));
    QCOMPARE(Bytes(shown[2].fileName), QByteArray("/tmp/first.txt"));
    QCOMPARE(Bytes(saveDialog.FileName()), QByteArray("/tmp/second.txt"));
}

PLENMOR_WINDOW_TEST_MAIN(FrameworkTest)
// A message's bytes show in the code page it is written in, by the text model's converters,
// which hold code pages Qt lacks (ISO-8859-16); a byte that is no character shows as the
// replacement character, and CR LF, a lone CR and a lone LF as a line break.
void FrameworkTest::messageTextShowsInItsCodePage_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    // Four bytes make two characters, and CR LF after them collapses into a single line feed.
    QTest::newRow("GBK") << "GBK"_ba
                         << "\xD6\xD0\xCE\xC4\r\nx"_ba << u"中文\nx"_s;
    // Four bytes stand for one character beyond U+FFFF, which a QString stores as two code units.
    QTest::newRow("GB18030 four bytes") << "GB18030"_ba
                                        << "\x95\x32\x82\x36"_ba << u"\U00020000"_s;
    QTest::newRow("Big5") << "Big5"_ba
                          << "\xA4\xA4"_ba << u"中"_s;
    QTest::newRow("Shift_JIS") << "Shift_JIS"_ba
                               << "\x88\x9F"_ba << u"亜"_s;
    QTest::newRow("windows-1252") << "windows-1252"_ba
                                  << "\x80"_ba << u"€"_s;
    QTest::newRow("KOI8-R") << "KOI8-R"_ba
                            << "\xC1"_ba << u"а"_s;
    QTest::newRow("ISO-8859-16") << "ISO-8859-16"_ba
                                 << "\xBA\xFE"_ba << u"șț"_s;
    QTest::newRow("UTF-8") << "UTF-8"_ba
                           << "\xC3\xA9"_ba << u"é"_s;
    // 0xFF cannot occur in UTF-8, and 0xC3 starts a two-byte character that the text's end cuts
    // off; both give a replacement character of their own.
    QTest::newRow("no character of UTF-8") << "UTF-8"_ba
                                           << "a\xFF\xC3"_ba << u"a\uFFFD\uFFFD"_s;
    // 0xD6 needs a second byte and CR is not a valid one. The lead byte must be replaced alone,
    // without swallowing the CR, so that the line break survives.
    QTest::newRow("a lone lead byte before a line break") << "GBK"_ba
                                                          << "\xD6\r\n"_ba << u"\uFFFD\n"_s;
    // A file name may hold a line break of its own, which shows as one.
    QTest::newRow("a lone LF in a name") << "UTF-8"_ba
                                         << "\xE6\xB5\x8B gone\n.txt"_ba << u"测 gone\n.txt"_s;
    // The first two bytes are one character, so the CR after them is a byte of its own and turns
    // into a line feed.
    QTest::newRow("a lone CR in a GBK name") << "GBK"_ba
                                             << "\xB2\xE2\r.txt"_ba << u"测\n.txt"_s;
}

void FrameworkTest::messageTextShowsInItsCodePage()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // The code page is named explicitly, so the rows give the same result in any locale the tests
    // run under.
    QCOMPARE(FromCodePage(bytes.toStdString(), plenmor::CodePage::FromName(codePage.toStdString())),
        shown);
}

#include "FrameworkTest.moc"
