// The panel: a flat strip of the form's colour, without border lines, that holds other controls.
#include "TPanel.h"

TPanel::TPanel(QWidget* parent)
    : QWidget(parent)
{
    // Filled with the form's colour, so the panel hides whatever lies under it.
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}
