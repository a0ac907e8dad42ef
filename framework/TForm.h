// The form: a top-level window with an outer size, screen centring, aligned children and
// scaling for the screen's pixel density.
#pragma once

#include "Scaling.h"

#include <QFont>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

// How a child keeps its place when the form's client area changes size.
enum class TAlign {
    alNone, // keeps its position and size
    alBottom, // full client width along the bottom edge, keeping its height
    alClient, // fills what the other aligned children leave
};

// Where a form appears when first shown.
enum class TPosition {
    poDesigned, // where it was put
    poScreenCenter, // centred on the primary screen (ScreenCenterPosition)
};

// The top-left corner of a window of `outerSize` centred on a screen of `screenSize`: each half
// of the free space, divided without remainder, and never less than 0.
QPoint ScreenCenterPosition(QSize screenSize, QSize outerSize);

class TForm : public QWidget {
public:
    explicit TForm(QWidget* parent = nullptr);

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    // The outer size, frame and caption bar included. The client area is what the window's
    // frame leaves of it: the platform's frame once it is known, the design frame before.
    QSize OuterSize() const noexcept { return outerSize; }
    void SetOuterSize(QSize size);
    int Width() const noexcept { return outerSize.width(); }
    int Height() const noexcept { return outerSize.height(); }

    TPosition Position() const noexcept { return position; }
    void SetPosition(TPosition value) { position = value; }

    // Lays `control`, a child of the form, out as `align` says whenever the form changes size.
    // Aligned children are placed in the order they were registered; hidden ones take no part.
    void SetAlign(QWidget& control, TAlign align);

    // Scales the form for a screen of `pixelsPerInch`: the font height grows with the pixel
    // density; if the text height measured in that font is not the design's 12 pixels, every
    // control's position and size are scaled by measured / 12. The outer size stays.
    void ScaleForDpi(int pixelsPerInch);

    // Multiplies every control's position and size by numerator / denominator.
    void ScaleControls(int numerator, int denominator);

    // The pixel density of the primary screen, as Qt reports it in its device-independent
    // pixels.
    static int ScreenPixelsPerInch();

    // The first control in tab order that can take the focus; nullptr for none.
    QWidget* FirstTabStop() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct AlignedControl {
        QPointer<QWidget> control;
        TAlign align;
    };

    QMargins FrameMargins() const;
    void ApplyOuterSize();
    void AlignControls();
    void PlaceOnScreen();

    QSize outerSize;
    TPosition position = TPosition::poDesigned;
    std::vector<AlignedControl> alignedControls; // in the order of SetAlign
    bool shownBefore = false;
};

// A font by its name and pixel height. A name the system may lack comes with look-alike
// substitutes: "宋体" (SimSun) falls back to the Song/Ming-style CJK fonts of Linux systems.
QFont FontByName(const QString& name, int pixelHeight);
