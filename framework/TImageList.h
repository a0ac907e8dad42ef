// The image list: small pictures of one size, by index, that buttons take their icons from.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <map>

class TImageList : public QObject {
public:
    explicit TImageList(QObject* owner = nullptr, QSize imageSize = QSize(16, 16));

    QSize ImageSize() const noexcept { return imageSize; }

    // Puts the picture of a resource or file (SVG or any image format Qt reads) at `index`,
    // drawn at the list's image size on a transparent ground. Returns false, leaving the list as
    // it was, when the picture cannot be read.
    bool SetImage(int index, const QString& path);

    // The picture at `index`; a null pixmap when there is none.
    QPixmap Image(int index) const;

private:
    QSize imageSize;
    std::map<int, QPixmap> images;
};
