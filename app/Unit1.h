// The main window: the document, the hidden buffer, the button strip and the three commands.
#pragma once

#include "framework/TFileDialog.h"
#include "framework/TForm.h"
#include "framework/TImageList.h"
#include "framework/TPanel.h"
#include "framework/TRzBitBtn.h"
#include "memo/TMemo.h"

#include "document/base/CodePage.h"
#include "document/buffer/ByteTextArea.h"
#include "document/choice/CodePageChoice.h"
#include "document/joining/FileConversion.h"

#include <memory>
#include <string>
#include <vector>

class QDragEnterEvent;
class QDropEvent;
class QObject;

class TForm1 : public TForm {
public:
    // A window whose document's code page follows `document`. Its texts and questions are
    // Unicode; the file names in them are read in the application's code page, the locale's.
    explicit TForm1(plenmor::CodePageChoice document, QWidget* owner = nullptr);
    // A window whose document is in `codePage`, whatever it holds.
    explicit TForm1(plenmor::CodePage codePage, QWidget* owner = nullptr);

    // The components, in the order of the form description.
    TOpenDialog* OpenDialog1;
    TPanel* Panel1;
    TRzBitBtn* RzBitBtn1; // "增加": add a file
    TRzBitBtn* RzBitBtn2; // "导出": export the document
    TRzBitBtn* RzBitBtn3; // "清屏": clear the document
    TImageList* Image_List;
    TSaveDialog* SaveDialog1;
    TMemo* RzRichEdit1; // the document
    // The buffer: holds a file only while it is appended; never shown, so it is plain memory.
    std::unique_ptr<plenmor::ByteTextArea> RzRichEdit2;

    // Add: pick a file, ask, then load it into the empty document or append its lines.
    void RzBitBtn1Click(QObject* sender);
    // Clear: ask, then empty the document.
    void RzBitBtn3Click(QObject* sender);
    // Export: name a file and write the document's bytes to it.
    void RzBitBtn2Click(QObject* sender);

    // Asks `message`; true only when the user answers "确定".
    bool Confirm(const QString& message);

    // Adds the files named when the program was started, in order, once the message loop runs:
    // each as the add command adds a file, without the question, since the user has just named
    // it. The first file that cannot be added shows the error box, and none after it is added.
    void AddFilesNamedAtStart(std::vector<std::string> fileNames);

protected:
    // Files dropped on the window go through the add command from the question on, one after
    // the other, once the drop has ended. Declining the question skips that file; the first
    // file that cannot be added shows the error box, and none after it is added.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The add command after its file dialog: the question, then the add.
    void AskAndAddFile(const std::string& fileName);
    // The add command's last step: load into the empty document or append the file's lines, its
    // bytes as they are or its text converted to the document's code page.
    void AddFile(const std::string& fileName);

    // How a file is to be added: its bytes as they are, its text converted (already, so that the
    // question could count what converting meets), or not at all.
    struct AddPlan {
        enum class How { Bytes, Converted, Not };
        How how;
        plenmor::ConvertedText converted; // when Converted
    };
    AddPlan PlanAdd(const std::string& fileName);
    // The file's text converted to the document's code page from `source`.
    AddPlan Converted(const std::string& fileName, const std::string& source);
    // Asks whether the file's text in `foreign`'s code page, another than the document's, is to
    // be converted to the document's, added as it is (not offered for UTF-16 or UTF-32), or not
    // added. A text that converting would turn mostly into "?" was told wrong: it is added as it
    // is, without a question.
    AddPlan AskAboutCodePage(const std::string& fileName, const plenmor::ForeignText& foreign);

    // Tells the user that typed or pasted text was not inserted, as the document's code page
    // cannot hold `unheld`.
    void TellEnteredTextRefused(const QString& unheld);

    using AddStep = void (TForm1::*)(const std::string& fileName);
    // Runs `add` for each file in order once the message loop takes it up; a failure stops it.
    void AddFilesLater(std::vector<std::string> fileNames, AddStep add);

    void CreateComponents();
    void SetUpForm();
    void SetUpPanel();
    void SetUpButton(TRzBitBtn& button, const QString& caption, QPoint position, int imageIndex);
    void SetUpImages();
    void SetUpTextAreas();
    void SetUpDialogs();
    void SetTabOrder();
    void BindEvents();

    // A file name as a message shows it.
    QString NameInMessage(const std::string& fileName) const;

    const plenmor::CodePageChoice documentCodePage; // as the document starts
};

// The one main window, created by the application at start-up.
extern TForm1* Form1;
