// The flat bitmap button: an icon from an image list left of a centred caption, drawn flat, with
// a ring under the mouse pointer and another when it has the keyboard focus.
#include "TRzBitBtn.h"

#include "TImageList.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

// The button's default size.
constexpr QSize kDefaultSize { 75, 25 };

// The caption's area and the icon keep this far from the edges: the outline, the two-pixel ring
// and two pixels of face.
constexpr int kInset = 5;

// The outline: a much darker shade of the face, with the corners left out.
const QColor kOutlineColor { 96, 96, 70 };

} // namespace

TRzBitBtn::TRzBitBtn(QWidget* parent)
    : QAbstractButton(parent)
    , color(244, 244, 240)
    , hotTrackRingColor(133, 163, 250)
    , focusRingColor(214, 223, 253)
    , downColor(235, 235, 228)
{
    setFocusPolicy(Qt::StrongFocus);
    resize(kDefaultSize);
}

QSize TRzBitBtn::sizeHint() const { return kDefaultSize; }

void TRzBitBtn::SetColor(const QColor& value)
{
    color = value;
    update();
}

void TRzBitBtn::SetHotTrack(bool value)
{
    hotTrack = value;
    update();
}

void TRzBitBtn::SetHotTrackRingColor(const QColor& value)
{
    hotTrackRingColor = value;
    update();
}

void TRzBitBtn::SetFocusRingColor(const QColor& value)
{
    focusRingColor = value;
    update();
}

void TRzBitBtn::SetDownColor(const QColor& value)
{
    downColor = value;
    update();
}

void TRzBitBtn::SetImages(TImageList* value)
{
    images = value;
    update();
}

void TRzBitBtn::SetImageIndex(int value)
{
    imageIndex = value;
    update();
}

void TRzBitBtn::SetMargin(int value)
{
    margin = value;
    update();
}

void TRzBitBtn::SetSpacing(int value)
{
    spacing = value;
    update();
}

void TRzBitBtn::ChangeScale(int numerator, int denominator)
{
    SetMargin(ScaleValue(margin, numerator, denominator));
    SetSpacing(ScaleValue(spacing, numerator, denominator));
}

QPoint TRzBitBtn::IconPosition() const
{
    const int iconHeight = images ? images->ImageSize().height() : 0;
    return { kInset + margin, (height() - iconHeight + 1) / 2 };
}

QRect TRzBitBtn::CaptionArea() const
{
    const int iconWidth = images ? images->ImageSize().width() : 0;
    const int left = IconPosition().x() + iconWidth + spacing;
    return QRect(left, kInset, width() - kInset - left, height() - 2 * kInset);
}

void TRzBitBtn::PaintFrame(QPainter& painter) const
{
    const int right = width() - 1;
    const int bottom = height() - 1;
    painter.fillRect(1, 1, width() - 2, height() - 2, isDown() ? downColor : color);
    painter.setPen(kOutlineColor);
    painter.drawLine(1, 0, right - 1, 0);
    painter.drawLine(1, bottom, right - 1, bottom);
    painter.drawLine(0, 1, 0, bottom - 1);
    painter.drawLine(right, 1, right, bottom - 1);
}

void TRzBitBtn::PaintRing(QPainter& painter, const QColor& ringColor) const
{
    const int inner = width() - 2;
    const int innerHeight = height() - 2;
    painter.fillRect(1, 1, inner, 2, ringColor);
    painter.fillRect(1, height() - 3, inner, 2, ringColor);
    painter.fillRect(1, 1, 2, innerHeight, ringColor);
    painter.fillRect(width() - 3, 1, 2, innerHeight, ringColor);
}

void TRzBitBtn::PaintBands(QPainter& painter) const
{
    painter.fillRect(1, 1, width() - 2, 1, color.lighter(103));
    const QColor shade = color.darker(106);
    painter.fillRect(1, height() - 2, width() - 2, 1, shade);
    painter.fillRect(width() - 2, 1, 1, height() - 2, shade);
}

void TRzBitBtn::PaintFocusRect(QPainter& painter) const
{
    // Every other pixel along a rectangle 3 pixels inside the edge.
    const QRect frame(3, 3, width() - 6, height() - 6);
    painter.setPen(palette().color(QPalette::WindowText));
    for (int x = frame.left(); x <= frame.right(); x += 2) {
        painter.drawPoint(x, frame.top());
        painter.drawPoint(x, frame.bottom());
    }
    for (int y = frame.top(); y <= frame.bottom(); y += 2) {
        painter.drawPoint(frame.left(), y);
        painter.drawPoint(frame.right(), y);
    }
}

void TRzBitBtn::PaintContent(QPainter& painter) const
{
    if (images) {
        const QPixmap icon = images->Image(imageIndex);
        if (!icon.isNull())
            painter.drawPixmap(IconPosition(), icon);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(CaptionArea(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void TRzBitBtn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintFrame(painter);
    if (isDown()) {
        // Held down: the plain darker face, no ring, no bands.
    } else if (hotTrack && hot) {
        PaintRing(painter, hotTrackRingColor);
    } else if (hasFocus()) {
        PaintRing(painter, focusRingColor);
        PaintFocusRect(painter);
    } else {
        PaintBands(painter);
    }
    PaintContent(painter);
}

void TRzBitBtn::keyPressEvent(QKeyEvent* event)
{
    // Enter clicks the focused button, as Space does on its release.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TRzBitBtn::enterEvent(QEnterEvent* event)
{
    hot = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TRzBitBtn::leaveEvent(QEvent* event)
{
    hot = false;
    update();
    QAbstractButton::leaveEvent(event);
}
