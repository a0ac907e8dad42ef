// The flat bitmap button: an icon from an image list left of a centred caption, drawn flat, with
// a ring under the mouse pointer and another when it has the keyboard focus.
#pragma once

#include "Scaling.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

class TImageList;

// Clicked by the left mouse button released over it, by Space (shown pressed while the key is
// down, clicked on release) and by Enter. Takes the focus when clicked and is a tab stop.
class TRzBitBtn : public QAbstractButton, public TScalable {
public:
    explicit TRzBitBtn(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }

    // The face.
    const QColor& Color() const noexcept { return color; }
    void SetColor(const QColor& value);

    // Whether the pointer over the button shows the hot-track ring.
    bool HotTrack() const noexcept { return hotTrack; }
    void SetHotTrack(bool value);

    // The ring under the pointer and the ring of the focused button.
    const QColor& HotTrackRingColor() const noexcept { return hotTrackRingColor; }
    void SetHotTrackRingColor(const QColor& value);
    const QColor& FocusRingColor() const noexcept { return focusRingColor; }
    void SetFocusRingColor(const QColor& value);

    // The face while the button is held down.
    const QColor& DownColor() const noexcept { return downColor; }
    void SetDownColor(const QColor& value);

    // The icon: picture ImageIndex of Images.
    TImageList* Images() const noexcept { return images; }
    void SetImages(TImageList* value);
    int ImageIndex() const noexcept { return imageIndex; }
    void SetImageIndex(int value);

    // Pixels between the inner edge and the icon, and between the icon and the caption's area.
    int Margin() const noexcept { return margin; }
    void SetMargin(int value);
    int Spacing() const noexcept { return spacing; }
    void SetSpacing(int value);

    // Whether the pointer is over the button.
    bool IsHot() const noexcept { return hot; }

    // Where the icon's top-left corner and the caption's area lie.
    QPoint IconPosition() const;
    QRect CaptionArea() const;

    void ChangeScale(int numerator, int denominator) override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void PaintFrame(QPainter& painter) const;
    void PaintRing(QPainter& painter, const QColor& ringColor) const;
    void PaintBands(QPainter& painter) const;
    void PaintFocusRect(QPainter& painter) const;
    void PaintContent(QPainter& painter) const;

    QColor color;
    QColor hotTrackRingColor;
    QColor focusRingColor;
    QColor downColor;
    bool hotTrack = true;
    QPointer<TImageList> images;
    int imageIndex = -1;
    int margin = 2;
    int spacing = 4;
    bool hot = false;
};
