// The files a drag carries: what a form adds when files are dropped on it.
#include "DroppedFiles.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

std::vector<std::string> DroppedFileNames(const QMimeData& data)
{
    std::vector<std::string> fileNames;
    if (!data.hasUrls())
        return fileNames;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            fileNames.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return fileNames;
}
