// Faults met while laying out or painting the memo: told once on standard error, never in a box.
#pragma once

#include <QtGlobal>

#include <exception>

// A fault in laying out or painting is a programming error, not a failure the user can act on.
// Painting is no user action, and an error box raised from it would come back with every paint
// and lock the user out of the document; so the memo shows what it can, and the fault is told on
// standard error, the first time only, as the same fault comes back with every paint.
class MemoFaultReport {
public:
    void Report(const char* where, const std::exception& fault)
    {
        if (reported)
            return;
        reported = true;
        qWarning("Plenmor: fault while %s (told once): %s", where, fault.what());
    }

private:
    bool reported = false;
};
