// The busy cursor while a command reads or writes a file.
#pragma once

#include <QGuiApplication>

// Shows the busy cursor for as long as it lives: loading or saving a large file takes a moment,
// and the cursor comes back also when the work fails, before the error box is shown.
class HourGlass {
public:
    HourGlass() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourGlass() { QGuiApplication::restoreOverrideCursor(); }
    HourGlass(const HourGlass&) = delete;
    HourGlass& operator=(const HourGlass&) = delete;
};
