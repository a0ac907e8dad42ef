// The form: a top-level window with an outer size, screen centring, aligned children and
// scaling for the screen's pixel density.
#include "TForm.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Sizes a window by its outer measure: the client size is the outer size less the frame, and each
// resize lays the aligned children out again. Until the platform reports a frame, an assumed one
// stands in; the first showEvent applies the size again, places the window and looks for a control
// to focus. Scaling changes the font first, then the children by the text height measured in it.
QPoint ScreenCenterPosition(QSize screenSize, QSize outerSize)
{
    const int left = (screenSize.width() - outerSize.width()) / 2;
    const int top = (screenSize.height() - outerSize.height()) / 2;
    // On a 1920 by 1080 screen an 800 by 601 window gets (560, 239); a window larger than the
    // screen keeps its top-left corner in view.
    return { std::max(left, 0), std::max(top, 0) };
}

QFont FontByName(const QString& name, int pixelHeight)
{
    QStringList families { name };
    if (name == QStringLiteral("宋体") || name.compare(u"SimSun", Qt::CaseInsensitive) == 0)
        families << QStringLiteral("SimSun") << QStringLiteral("AR PL UMing CN")
                 << QStringLiteral("AR PL UMing") << QStringLiteral("AR PL SungtiL GB")
                 << QStringLiteral("Noto Serif CJK SC");
    QFont font;
    font.setFamilies(families);
    // In pixels, because ScaleForDpi multiplies pixelSize(), which Qt gives as -1 for a font set
    // in points.
    font.setPixelSize(pixelHeight);
    return font;
}

TForm::TForm(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
}

void TForm::SetOuterSize(QSize size)
{
    outerSize = size;
    ApplyOuterSize();
}

QMargins TForm::FrameMargins() const
{
    const QWindow* window = windowHandle();
    const QMargins platformFrame = window ? window->frameMargins() : QMargins();
    return platformFrame.isNull() ? kDesignFrame : platformFrame;
}

void TForm::ApplyOuterSize()
{
    if (outerSize.isEmpty())
        return;
    const QMargins frame = FrameMargins();
    // With the design frame, 400 by 300 outside leaves 392 by 273 inside; an outer size smaller
    // than the frame ends at 0, not below.
    resize(outerSize.shrunkBy(frame).expandedTo(QSize(0, 0)));
}

void TForm::SetAlign(QWidget& control, TAlign align)
{
    Q_ASSERT(control.parentWidget() == this);
    alignedControls.push_back({ &control, align });
    AlignControls();
}

void TForm::AlignControls()
{
    // The client area still free; bottom-aligned controls take strips off its bottom edge. A
    // strip that no longer fits stays at the top, so that it is cut at its bottom, and leaves
    // nothing for the controls that fill the rest.
    QRect free = rect();
    for (const AlignedControl& aligned : alignedControls) {
        QWidget* control = aligned.control;
        if (!control || control->isHidden() || aligned.align != TAlign::alBottom)
            continue;
        const int height = control->height();
        // Strips of 20 and then 30 in a client area 200 high get tops 180 and 150: the first
        // registered is lowest, and 150 is left to fill.
        const int top = std::max(free.top(), free.top() + free.height() - height);
        control->setGeometry(free.left(), top, free.width(), height);
        free.setHeight(std::max(top - free.top(), 0));
    }
    // A second pass, so that a filling control gets the final remainder even when registered
    // before a bottom one.
    for (const AlignedControl& aligned : alignedControls) {
        QWidget* control = aligned.control;
        if (control && !control->isHidden() && aligned.align == TAlign::alClient)
            control->setGeometry(free);
    }
}

int TForm::ScreenPixelsPerInch()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : kDesignPixelsPerInch;
}

// Works on the current font and geometry, so a second call scales again; children created later
// are not scaled.
void TForm::ScaleForDpi(int pixelsPerInch)
{
    if (pixelsPerInch != kDesignPixelsPerInch) {
        QFont scaled = font();
        scaled.setPixelSize(ScaleValue(scaled.pixelSize(), pixelsPerInch, kDesignPixelsPerInch));
        setFont(scaled);
    }
    // The height of "0", as the text height the layout was designed for is measured.
    const int measured = QFontMetrics(font()).boundingRect(QStringLiteral("0")).height();
    if (measured != kDesignTextHeight)
        ScaleControls(measured, kDesignTextHeight);
}

void TForm::ScaleControls(int numerator, int denominator)
{
    const auto scale = [=](int value) { return ScaleValue(value, numerator, denominator); };
    for (QWidget* control : findChildren<QWidget*>()) {
        if (control->isWindow())
            continue;
        const QRect bounds = control->geometry();
        control->setGeometry(
            scale(bounds.x()), scale(bounds.y()), scale(bounds.width()), scale(bounds.height()));
        if (auto* scalable = dynamic_cast<TScalable*>(control))
            scalable->ChangeScale(numerator, denominator);
    }
    // The scaled widths no longer match the client area, whose size has not changed.
    AlignControls();
}

QWidget* TForm::FirstTabStop() const
{
    // The focus chain is a ring: coming back to the form means that no control qualified.
    for (QWidget* widget = nextInFocusChain(); widget && widget != this;
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(this)
            && widget->isEnabled())
            return widget;
    }
    return nullptr;
}

void TForm::PlaceOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (position != TPosition::poScreenCenter || !screen)
        return;
    const QRect screenArea = screen->geometry();
    move(screenArea.topLeft() + ScreenCenterPosition(screenArea.size(), outerSize));
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown again, or restored by the window system, the form keeps its present place and size.
    if (shownBefore || event->spontaneous())
        return;
    shownBefore = true;
    // The window exists now, and the platform may know its real frame.
    ApplyOuterSize();
    PlaceOnScreen();
    if (!focusWidget()) {
        if (QWidget* first = FirstTabStop())
            first->setFocus(Qt::TabFocusReason);
    }
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    AlignControls();
}
