// Scaling of the window parts from the layout they are designed for to the screen and font.
#pragma once

#include <QMargins>

// A control with measures beyond its geometry that scaling must change too.
class TScalable {
public:
    virtual void ChangeScale(int numerator, int denominator) = 0;

protected:
    ~TScalable() = default;
};

// The layout the forms are designed for: 96 pixels per inch, a text height of 12 pixels, and a
// window frame of 4 pixels with a 19-pixel caption bar.
inline constexpr int kDesignPixelsPerInch = 96;
inline constexpr int kDesignTextHeight = 12;
inline constexpr QMargins kDesignFrame { 4, 4 + 19, 4, 4 };

// value * numerator / denominator to the nearest whole number, halves away from zero.
int ScaleValue(int value, int numerator, int denominator);
