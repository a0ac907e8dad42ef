// The file dialogs of a form: TOpenDialog picks a file to read, TSaveDialog names one to write.
#include "TFileDialog.h"

TFileDialog::TFileDialog(QObject* owner, FileDialogRequest::Mode mode)
    : QObject(owner)
    , mode(mode)
{
}

bool TFileDialog::Execute()
{
    const FileDialogRequest request { mode, filter, defaultExt, fileName };
    const std::optional<std::string> chosen = CurrentDialogHost().ExecuteFileDialog(request);
    if (!chosen || chosen->empty())
        return false;
    fileName = *chosen;
    return true;
}

TOpenDialog::TOpenDialog(QObject* owner)
    : TFileDialog(owner, FileDialogRequest::Mode::Open)
{
}

TSaveDialog::TSaveDialog(QObject* owner)
    : TFileDialog(owner, FileDialogRequest::Mode::Save)
{
}
