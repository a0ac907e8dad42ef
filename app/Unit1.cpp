// The main window: the document, the hidden buffer, the button strip and the three commands.
#include "Unit1.h"

#include "framework/CodePageText.h"
#include "framework/Dialogs.h"
#include "framework/DroppedFiles.h"
#include "framework/HourGlass.h"
#include "framework/TApplication.h"

#include "document/FileConversion.h"
#include "document/TextFile.h"
#include "document/TextOperations.h"

#include <QDragEnterEvent>
#include <QDropEvent>

#include <utility>

TForm1* Form1 = nullptr;

namespace {

// Where the three button icons sit in the image list.
constexpr int kAddIcon = 111;
constexpr int kExportIcon = 112;
constexpr int kClearIcon = 108;

} // namespace

TForm1::TForm1(plenmor::CodePage codePage, QWidget* owner)
    : TForm1(codePage, CodePageChoice::FixedTo(codePage), owner)
{
}

TForm1::TForm1(plenmor::CodePage codePage, CodePageChoice document, QWidget* owner)
    : TForm(owner)
    , codePage(std::move(codePage))
    , documentCodePage(std::move(document))
{
    CreateComponents();
    SetUpForm();
    SetUpPanel();
    SetUpImages();
    SetUpButton(*RzBitBtn1, QStringLiteral("增加"), { 32, 7 }, kAddIcon);
    SetUpButton(*RzBitBtn2, QStringLiteral("导出"), { 128, 7 }, kExportIcon);
    SetUpButton(*RzBitBtn3, QStringLiteral("清屏"), { 224, 7 }, kClearIcon);
    SetUpTextAreas();
    SetUpDialogs();
    SetTabOrder();
    BindEvents();
    ScaleForDpi(ScreenPixelsPerInch());
}

void TForm1::CreateComponents()
{
    // The order of the form description: the panel with its buttons, the two text areas, then
    // the components that are not controls.
    Panel1 = new TPanel(this);
    RzBitBtn1 = new TRzBitBtn(Panel1);
    RzBitBtn2 = new TRzBitBtn(Panel1);
    RzBitBtn3 = new TRzBitBtn(Panel1);
    RzRichEdit1 = new TMemo(this, documentCodePage);
    RzRichEdit2 = std::make_unique<plenmor::ByteTextArea>();
    OpenDialog1 = new TOpenDialog(this);
    Image_List = new TImageList(this);
    SaveDialog1 = new TSaveDialog(this);
}

void TForm1::SetUpForm()
{
    SetCaption(QStringLiteral("Plenmor"));
    SetOuterSize({ 867, 562 });
    SetPosition(TPosition::poScreenCenter);
    setFont(FontByName(QStringLiteral("宋体"), 12));
    setAcceptDrops(true);
}

void TForm1::SetUpPanel()
{
    Panel1->resize(Panel1->width(), 33);
    SetAlign(*Panel1, TAlign::alBottom);
}

void TForm1::SetUpImages()
{
    Image_List->SetImage(kAddIcon, QStringLiteral(":/icons/add.svg"));
    Image_List->SetImage(kExportIcon, QStringLiteral(":/icons/export.svg"));
    Image_List->SetImage(kClearIcon, QStringLiteral(":/icons/clear.svg"));
}

void TForm1::SetUpButton(TRzBitBtn& button, const QString& caption, QPoint position, int imageIndex)
{
    button.SetCaption(caption);
    button.move(position);
    // Color 15791348; HighlightColor 16026986 and HotTrackColor 3983359 (complemented) give the
    // button's default focus and hot-track rings.
    button.SetColor(QColor(244, 244, 240));
    button.SetHotTrack(true);
    button.SetImages(Image_List);
    button.SetImageIndex(imageIndex);
}

void TForm1::SetUpTextAreas() { SetAlign(*RzRichEdit1, TAlign::alClient); }

void TForm1::SetUpDialogs()
{
    for (TFileDialog* dialog :
        { static_cast<TFileDialog*>(OpenDialog1), static_cast<TFileDialog*>(SaveDialog1) }) {
        dialog->SetFilter(QStringLiteral("*.txt|*.txt"));
        dialog->SetDefaultExt(QStringLiteral("txt"));
    }
}

void TForm1::SetTabOrder()
{
    setTabOrder(RzBitBtn1, RzBitBtn2);
    setTabOrder(RzBitBtn2, RzBitBtn3);
    setTabOrder(RzBitBtn3, RzRichEdit1);
}

// A click is emitted from Qt's own code: the handlers' failures end in the error box before they
// could unwind through it.
void TForm1::BindEvents()
{
    connect(RzBitBtn1, &QAbstractButton::clicked, this,
        [this] { Application->RunCommand([this] { RzBitBtn1Click(RzBitBtn1); }); });
    connect(RzBitBtn2, &QAbstractButton::clicked, this,
        [this] { Application->RunCommand([this] { RzBitBtn2Click(RzBitBtn2); }); });
    connect(RzBitBtn3, &QAbstractButton::clicked, this,
        [this] { Application->RunCommand([this] { RzBitBtn3Click(RzBitBtn3); }); });
}

void TForm1::RzBitBtn1Click(QObject*)
{
    if (!OpenDialog1->Execute())
        return;
    AskAndAddFile(OpenDialog1->FileName());
}

void TForm1::AskAndAddFile(const std::string& fileName)
{
    // The name's bytes are in the locale's code page, the application's.
    const std::string question = InCodePage(u"确定加载文档 ")
        + FileNameInCodePage(fileName, Application->CodePage(), codePage) + InCodePage(u" 吗？");
    if (!Confirm(question))
        return;
    AddFile(fileName);
}

void TForm1::AddFile(const std::string& fileName)
{
    const AddPlan plan = PlanAdd(fileName);
    const HourGlass busy;
    switch (plan.how) {
    case AddPlan::How::Bytes:
        // The file's bytes may decide the document's code page, whose lead bytes the add then
        // keeps.
        RzRichEdit1->NoteFileToAdd(fileName);
        plenmor::AddTextFile(*RzRichEdit1, *RzRichEdit2, fileName, RzRichEdit1->CodePage());
        break;
    case AddPlan::How::Converted:
        plenmor::AddConvertedTextFile(
            *RzRichEdit1, *RzRichEdit2, fileName, plan.sourceCodePage, RzRichEdit1->CodePage());
        break;
    case AddPlan::How::Not:
        break;
    }
}

// A UTF-16 or UTF-32 file cannot be added as bytes (its NUL bytes are halves of characters): it is
// converted, or not added. Into a document whose code page no file has decided yet, its text comes
// as UTF-8, which holds all of it. A file whose text is in another code page than the document's
// is added as the user answers.
TForm1::AddPlan TForm1::PlanAdd(const std::string& fileName)
{
    // While no file has decided the document's code page, this one may: its text is not asked
    // about.
    const bool documentHasItsCodePage = !RzRichEdit1->Choice().IsOpen();
    const auto tell = [&](const std::string& name) -> std::optional<std::string> {
        if (!documentHasItsCodePage)
            return std::nullopt;
        const std::optional<plenmor::ToldCodePage> told = RzRichEdit1->Choice().TellFile(name);
        if (!told || told->kind == plenmor::ToldCodePage::Kind::Ascii)
            return std::nullopt;
        return told->name;
    };
    const std::optional<plenmor::ForeignText> foreign
        = plenmor::ForeignTextOfFile(fileName, RzRichEdit1->CodePage(), tell);
    if (!foreign)
        return { AddPlan::How::Bytes, {} };
    if (foreign->wide && !documentHasItsCodePage) {
        RzRichEdit1->NoteToldCodePage({ plenmor::ToldCodePage::Kind::Utf8, "UTF-8" });
        return { AddPlan::How::Converted, foreign->codePage };
    }
    return AskAboutCodePage(fileName, foreign->codePage, !foreign->wide);
}

TForm1::AddPlan TForm1::AskAboutCodePage(
    const std::string& fileName, const std::string& source, bool offersAsItIs)
{
    const std::string& target = RzRichEdit1->CodePage().Name();
    plenmor::ConversionCounts counts;
    {
        const HourGlass busy;
        counts = plenmor::CountConversion(fileName, source, target);
    }
    const std::string name = FileNameInCodePage(fileName, Application->CodePage(), codePage);
    std::string question = InCodePage(u"文件 ") + name + InCodePage(u" 的文字是 ") + source
        + InCodePage(u" 编码，文档是 ") + target + InCodePage(u" 编码。");
    if (const std::size_t lost = counts.unheld + counts.invalid; lost > 0) {
        question += InCodePage(u"\n其中 ") + std::to_string(lost)
            + InCodePage(u" 个字符无法转换为 ") + target + InCodePage(u"，转换后将成为“?”。");
    }
    question += InCodePage(u"\n要把它转换为 ") + target + InCodePage(u" 后加载吗？");
    switch (AskConversion(question, codePage, offersAsItIs)) {
    case ConversionAnswer::Convert:
        return { AddPlan::How::Converted, source };
    case ConversionAnswer::AddAsItIs:
        return { AddPlan::How::Bytes, {} };
    case ConversionAnswer::Cancel:
        break;
    }
    return { AddPlan::How::Not, {} };
}

// Queued, so that the files are added from the message loop, whose failures reach the error box
// and end the loop over the files, and after the window is shown or the drop has ended.
void TForm1::AddFilesLater(std::vector<std::string> fileNames, AddStep add)
{
    if (fileNames.empty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, add, fileNames = std::move(fileNames)] {
            for (const std::string& fileName : fileNames)
                (this->*add)(fileName);
        },
        Qt::QueuedConnection);
}

void TForm1::AddFilesNamedAtStart(std::vector<std::string> fileNames)
{
    AddFilesLater(std::move(fileNames), &TForm1::AddFile);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFileNames(*event->mimeData()).empty())
        event->acceptProposedAction();
}

// The files are added once the drop has ended, so that the drag's source does not wait on the
// questions.
void TForm1::dropEvent(QDropEvent* event)
{
    std::vector<std::string> fileNames = DroppedFileNames(*event->mimeData());
    if (fileNames.empty())
        return;
    event->acceptProposedAction();
    AddFilesLater(std::move(fileNames), &TForm1::AskAndAddFile);
}

void TForm1::RzBitBtn3Click(QObject*)
{
    if (Confirm(InCodePage(u"确定清除文档内容吗？")))
        plenmor::ClearText(*RzRichEdit1);
}

void TForm1::RzBitBtn2Click(QObject*)
{
    if (!SaveDialog1->Execute())
        return;
    const HourGlass busy;
    plenmor::SaveTextFile(*RzRichEdit1, SaveDialog1->FileName());
}

bool TForm1::Confirm(const std::string& message) { return AskConfirmation(message, codePage); }

std::string TForm1::InCodePage(QStringView text) const { return ToCodePage(text, codePage); }
