// Takes the README's screenshot: the main window after three small files were added, as a PNG.
#include "app/Unit1.h"
#include "document/base/CodePage.h"
#include "document/buffer/TextOperations.h"
#include "framework/CodePageText.h"
#include "framework/TApplication.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// Each file is written in the locale's code page; the first with LF breaks and a final break,
// the others with CR LF and without one, so the joined document shows how lines are appended.
struct SampleFile {
    const char* name;
    QStringList lines;
    std::string_view lineBreak;
    bool finalBreak;
};

const SampleFile sampleFiles[] = {
    { "chunxiao.txt",
        { QStringLiteral("春晓　孟浩然"), QStringLiteral("春眠不觉晓，处处闻啼鸟。"),
            QStringLiteral("夜来风雨声，花落知多少。") },
        "\n", true },
    { "jingyesi.txt",
        { QStringLiteral("静夜思　李白"), QStringLiteral("床前明月光，疑是地上霜。"),
            QStringLiteral("举头望明月，低头思故乡。") },
        "\r\n", false },
    { "dengguanquelou.txt",
        { QStringLiteral("登鹳雀楼　王之涣"), QStringLiteral("白日依山尽，黄河入海流。"),
            QStringLiteral("欲穷千里目，更上一层楼。") },
        "\r\n", false },
};

// The file's bytes: each line in the code page, with the file's own line breaks (encoding a
// whole text would turn every '\n' into CR LF).
std::string SampleBytes(const SampleFile& sample, const plenmor::CodePage& codePage)
{
    std::string bytes;
    for (qsizetype i = 0; i < sample.lines.size(); ++i) {
        if (i > 0)
            bytes.append(sample.lineBreak);
        bytes.append(ToCodePage(sample.lines[i], codePage));
    }
    if (sample.finalBreak)
        bytes.append(sample.lineBreak);
    return bytes;
}

void WriteFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Adds the sample files the way the add command does, after the user's answer "确定".
void AddSampleFiles(const plenmor::CodePage& codePage)
{
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    for (const SampleFile& sample : sampleFiles) {
        const QString path = folder.filePath(QString::fromLatin1(sample.name));
        WriteFile(path, SampleBytes(sample, codePage));
        plenmor::AddTextFile(*Form1->RzRichEdit1, *Form1->RzRichEdit2,
            QFile::encodeName(path).toStdString(), codePage);
    }
}

// Shows the window as the program does at start and waits until it is on screen and active,
// so that the first button shows its focus ring. Without a window manager on the virtual display
// nobody activates the window, so it asks for the focus itself.
void ShowMainWindow()
{
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1))
        throw std::runtime_error("the window was not shown on the display");
    Form1->activateWindow();
    if (!QTest::qWaitForWindowActive(Form1))
        throw std::runtime_error("the window did not become active");
}

// What the display shows of the window, drawn by the platform's real window system.
void SaveScreenshot(const QString& path)
{
    const QPixmap shot = Form1->screen()->grabWindow(Form1->winId());
    if (shot.isNull() || !shot.save(path, "PNG"))
        throw std::runtime_error("cannot save the screenshot to " + path.toStdString());
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    std::setlocale(LC_ALL, "");
    // Taken before the application object switches the C library's character type to UTF-8.
    const plenmor::CodePage codePage = plenmor::CodePage::FromLocale();

    TApplication application(argc, argv, codePage);
    Application->SetTitle(QStringLiteral("Plenmor"));
    Application->CreateForm(Form1, codePage);
    // A failure ends the program with a message instead of an error box no one could close.
    try {
        ShowMainWindow();
        AddSampleFiles(codePage);
        QTest::qWait(300); // lets the document lay out and paint the added lines
        SaveScreenshot(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "plenmor-screenshot: %s\n", failure.what());
        return 1;
    }
    return 0;
}
