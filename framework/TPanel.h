// The panel: a flat strip of the form's colour, without border lines, that holds other controls.
#pragma once

#include <QWidget>

class TPanel : public QWidget {
public:
    explicit TPanel(QWidget* parent = nullptr);
};
