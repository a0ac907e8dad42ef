// Scaling of the window parts from the layout they are designed for to the screen and font.
#include "Scaling.h"

#include <cstdlib>

int ScaleValue(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = std::llabs(denominator) / 2;
    const long long rounded = ((product < 0) != (denominator < 0)) ? (product - half) / denominator
                                                                   : (product + half) / denominator;
    return static_cast<int>(rounded);
}
