// The main window: the document, the hidden buffer, the button strip and the three commands.
#include "Unit1.h"

#include "framework/CodePageText.h"
#include "framework/Dialogs.h"
#include "framework/DroppedFiles.h"
#include "framework/HourGlass.h"
#include "framework/TApplication.h"

#include "document/buffer/TextFile.h"
#include "document/buffer/TextOperations.h"
#include "document/codepages/ByteOrderMark.h"
#include "document/joining/FileConversion.h"

#include <QDragEnterEvent>
#include <QDropEvent>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

TForm1* Form1 = nullptr;

namespace {

// Where the three button icons sit in the image list.
constexpr int kAddIcon = 111;
constexpr int kExportIcon = 112;
constexpr int kClearIcon = 108;

} // namespace

TForm1::TForm1(plenmor::CodePage codePage, QWidget* owner)
    : TForm1(plenmor::CodePageChoice::FixedTo(std::move(codePage)), owner)
{
}

TForm1::TForm1(plenmor::CodePageChoice document, QWidget* owner)
    : TForm(owner)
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
    connect(RzRichEdit1, &TMemo::EnteredTextRefused, this,
        [this](const QString& unheld) { TellEnteredTextRefused(unheld); });
}

void TForm1::RzBitBtn1Click(QObject*)
{
    if (!OpenDialog1->Execute())
        return;
    AskAndAddFile(OpenDialog1->FileName());
}

void TForm1::AskAndAddFile(const std::string& fileName)
{
    if (!Confirm(u"确定加载文档 "_s + NameInMessage(fileName) + u" 吗？"_s))
        return;
    AddFile(fileName);
}

void TForm1::AddFile(const std::string& fileName)
{
    AddPlan plan = PlanAdd(fileName);
    const HourGlass busy;
    switch (plan.how) {
    case AddPlan::How::Bytes:
        plenmor::AddTextFile(*RzRichEdit1, *RzRichEdit2, fileName, RzRichEdit1->CodePage());
        break;
    case AddPlan::How::Converted:
        plenmor::AddConvertedText(
            *RzRichEdit1, *RzRichEdit2, std::move(plan.converted), RzRichEdit1->CodePage());
        break;
    case AddPlan::How::Not:
        return;
    }
    RzRichEdit1->NoteFileAdded();
}

// The file's start, the first block loading reads, settles how it is added. While no text has
// decided the document's code page, this file may, as its bytes tell it surely; it is not asked
// about. A UTF-16 or UTF-32 file cannot be added as bytes (its NUL bytes are halves of
// characters): it is converted, or not added; into a document whose code page is still open, its
// text comes as UTF-8, which holds all of it. Once the document has its code page, a file that
// another code page reads plainly better is added as the user answers; any other file is added
// as it is, without a question.
TForm1::AddPlan TForm1::PlanAdd(const std::string& fileName)
{
    std::string start;
    {
        const HourGlass busy;
        start = plenmor::ReadJudgedStart(fileName);
    }
    if (RzRichEdit1->Choice().IsOpen()) {
        const std::optional<plenmor::ByteOrderMark> mark = plenmor::ByteOrderMarkOf(start);
        if (mark && mark->IsWide()) {
            RzRichEdit1->NoteToldCodePage({ plenmor::ToldCodePage::Kind::Utf8, "UTF-8" });
            return Converted(fileName, std::string(mark->Name()));
        }
        // The file's bytes may decide the document's code page, whose lead bytes the add then
        // keeps.
        RzRichEdit1->NoteFileToAdd(start);
        return { AddPlan::How::Bytes, {} };
    }
    const std::optional<plenmor::ForeignText> foreign = plenmor::ForeignTextOf(
        start, RzRichEdit1->CodePage(), [this](std::string_view text, const plenmor::CodePage&) {
            return RzRichEdit1->Choice().ReadsBetter(text);
        });
    if (!foreign)
        return { AddPlan::How::Bytes, {} };
    return AskAboutCodePage(fileName, *foreign);
}

TForm1::AddPlan TForm1::Converted(const std::string& fileName, const std::string& source)
{
    const HourGlass busy;
    const std::size_t capacity = std::min(RzRichEdit1->Capacity(), RzRichEdit2->Capacity());
    return { AddPlan::How::Converted,
        plenmor::ConvertTextFile(fileName, source, RzRichEdit1->CodePage().Name(), capacity) };
}

TForm1::AddPlan TForm1::AskAboutCodePage(
    const std::string& fileName, const plenmor::ForeignText& foreign)
{
    const std::string& source = foreign.codePage;
    const std::string& target = RzRichEdit1->CodePage().Name();
    // Converted before asking: the question counts what converting meets, and the answer to
    // convert adds this text without reading the file again.
    AddPlan converted = Converted(fileName, source);
    const plenmor::ConversionCounts& counts = converted.converted.counts;
    // Converting that would turn most of the text into "?" is not offered: the user is told, and
    // may add the bytes as they are.
    const bool losesMost
        = !foreign.wide && plenmor::LosesMostOfText(counts, converted.converted.characters);
    const QString sourceName = QString::fromStdString(source);
    const QString targetName = QString::fromStdString(target);
    QString question = u"文件 "_s + NameInMessage(fileName) + u" 的文字是 "_s + sourceName
        + u" 编码，文档是 "_s + targetName + u" 编码。"_s;
    if (counts.cutAtNul)
        question += u"\n它的文字在一个 NUL 字符处结束，其后的部分不会加载。"_s;
    const std::size_t lost = counts.unheld + counts.invalid;
    if (lost > 0) {
        question += u"\n其中 "_s + QString::number(lost) + u" 个字符无法转换为 "_s + targetName
            + u"，转换后将成为“?”。"_s;
    }
    if (losesMost)
        question += u"\n转换将失去大部分文字，不提供转换。要按原样加载吗？"_s;
    else
        question += u"\n要把它转换为 "_s + targetName + u" 后加载吗？"_s;
    // No answer that loses text is the default: converting is, only where nothing becomes "?".
    switch (AskConversion(question, { !losesMost, !foreign.wide, lost == 0 })) {
    case ConversionAnswer::Convert:
        return converted;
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
    if (Confirm(u"确定清除文档内容吗？"_s))
        plenmor::ClearText(*RzRichEdit1);
}

void TForm1::RzBitBtn2Click(QObject*)
{
    if (!SaveDialog1->Execute())
        return;
    const HourGlass busy;
    plenmor::SaveTextFile(*RzRichEdit1, SaveDialog1->FileName());
}

// Typed or pasted text that the document's code page cannot hold was not inserted: the user is
// told which characters, and the way to a code page that holds them.
void TForm1::TellEnteredTextRefused(const QString& unheld)
{
    // A long paste names its first characters, enough to find them.
    constexpr qsizetype kNamed = 20;
    QString named = unheld;
    if (named.size() > kNamed) {
        // Not between the halves of a character beyond the Basic Multilingual Plane.
        named.truncate(named[kNamed - 1].isHighSurrogate() ? kNamed + 1 : kNamed);
        named += u"…"_s;
    }
    const QString codePage = QString::fromStdString(RzRichEdit1->CodePage().Name());
    ShowErrorBox(u"注意"_s,
        u"文档的编码 "_s + codePage + u" 无法容纳这些字符：“"_s + named
            + u"”，它们没有被输入。\n要输入它们，请先在文档的右键菜单“编码”中选择能容纳它们的编码（如 UTF-8）。"_s);
}

bool TForm1::Confirm(const QString& message) { return AskConfirmation(message); }

// The name's bytes are in the locale's code page, the application's, as the file system gives
// them.
QString TForm1::NameInMessage(const std::string& fileName) const
{
    return FromCodePage(fileName, Application->CodePage());
}
