// A shown main window with scripted dialogs and a folder of its own, for the window's tests.
#pragma once

#include "ScriptedDialogs.h"

#include "app/Unit1.h"

#include "framework/TApplication.h"

#include "document/buffer/TextOperations.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

struct WindowFixture {
    // A window whose document is in the locale's code page, whatever it holds: a file in another
    // code page is added as it is, so that the add rule is tested on the file's own bytes.
    WindowFixture()
    {
        dialogs.AnswerEveryConversion(ModalResult::No);
        form.show();
    }
    // A window whose document's code page follows `document`.
    explicit WindowFixture(plenmor::CodePageChoice document)
        : form(std::move(document))
    {
        form.show();
    }

    // A name in the fixture's folder, as file-system bytes.
    std::string Path(const QString& name) const
    {
        return QFile::encodeName(folder.filePath(name)).toStdString();
    }

    // Writes a file into the folder; its name.
    std::string WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the test file %s", qPrintable(file.fileName()));
        return Path(name);
    }

    static QByteArray ReadFile(const std::string& path)
    {
        QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
        if (!file.open(QIODevice::ReadOnly))
            return "<cannot read " + file.fileName().toUtf8() + ">";
        return file.readAll();
    }

    QByteArray Document() const { return Bytes(plenmor::ReadText(*form.RzRichEdit1)); }
    QByteArray Buffer() const { return Bytes(plenmor::ReadText(*form.RzRichEdit2)); }
    void SetDocument(const QByteArray& bytes)
    {
        form.RzRichEdit1->ReplaceText(bytes.toStdString());
    }

    // Presses a button the way a user does, so that failures reach the application's error box.
    static void Press(TRzBitBtn* button) { QTest::keyClick(button, Qt::Key_Return); }

    void Add(const std::string& path, ModalResult answer = ModalResult::Yes)
    {
        dialogs.ChooseFile(path);
        dialogs.Answer(answer);
        Press(form.RzBitBtn1);
    }

    // The same, with the answer to the question about a file in another code page than the
    // document's.
    void Add(const std::string& path, ModalResult answer, ModalResult conversion)
    {
        dialogs.ChooseFile(path);
        dialogs.Answer(answer);
        dialogs.Answer(conversion);
        Press(form.RzBitBtn1);
    }

    void Export(const std::string& path)
    {
        dialogs.ChooseFile(path);
        Press(form.RzBitBtn2);
    }

    void Clear(ModalResult answer = ModalResult::Yes)
    {
        dialogs.Answer(answer);
        Press(form.RzBitBtn3);
    }

    // Runs what the window left for the message loop (files named at start, dropped files), so
    // that failures reach the application's error box as they do in the running program.
    static void RunQueuedCalls() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

    // Drags `data` onto the middle of `target` and drops it there, as a file manager or another
    // program does, then runs what the drop queued.
    static void Drop(QWidget* target, const QMimeData& data)
    {
        const QPointF middle = QRectF(target->rect()).center();
        QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &drop);
        RunQueuedCalls();
    }

    // What a file manager's drag of these files carries.
    static void SetFiles(QMimeData& data, const std::vector<std::string>& fileNames)
    {
        QList<QUrl> urls;
        for (const std::string& fileName : fileNames)
            urls.push_back(
                QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(fileName))));
        data.setUrls(urls);
    }

    ScriptedDialogs dialogs;
    QTemporaryDir folder;
    TForm1 form { Application->CodePage() };
};

// Ends a test's window. The fixture goes first, so that a failed check cannot leave it behind to
// take the dialogs of the next test; then every dialog the test caused must have been one it
// expected, and every answer it scripted must have been taken.
inline void CloseAndCheckDialogs(std::unique_ptr<WindowFixture>& window)
{
    const int unscripted = window->dialogs.Unscripted();
    const int unused = window->dialogs.Unused();
    window.reset();
    QCOMPARE(unscripted, 0);
    QCOMPARE(unused, 0);
}

// The fixed parts of the questions as bytes of the code page the tests run under.
inline QByteArray ForLocale(const QByteArray& utf8, const QByteArray& gbk)
{
    return Application->CodePage().HasLeadBytes() ? gbk : utf8;
}
