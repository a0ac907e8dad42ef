// The image list: small pictures of one size, by index, that buttons take their icons from.
#include "TImageList.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// Loads pictures and keeps them as pixmaps by index, each first drawn on a transparent image of
// the list's size. SetImage chooses the reader by the path's ending; a failed read comes back as a
// null image, which ends SetImage before the map is touched.
QImage Transparent(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage RenderSvg(const QString& path, QSize size)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QImage image = Transparent(size);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

QImage ReadScaled(const QString& path, QSize size)
{
    QImageReader reader(path);
    QImage picture = reader.read();
    if (picture.isNull())
        return {};
    // Stretched to fill, not fitted: a 32 by 16 picture in a 16 by 16 list is squeezed to half its
    // width.
    if (picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage image = Transparent(size);
    QPainter painter(&image);
    painter.drawImage(0, 0, picture);
    return image;
}

} // namespace

TImageList::TImageList(QObject* owner, QSize imageSize)
    : QObject(owner)
    , imageSize(imageSize)
{
}

bool TImageList::SetImage(int index, const QString& path)
{
    const QImage image = path.endsWith(u".svg", Qt::CaseInsensitive) ? RenderSvg(path, imageSize)
                                                                     : ReadScaled(path, imageSize);
    if (image.isNull())
        return false;
    // A picture already at this index is replaced; indexes may have gaps.
    images[index] = QPixmap::fromImage(image);
    return true;
}

QPixmap TImageList::Image(int index) const
{
    const auto found = images.find(index);
    return found == images.end() ? QPixmap() : found->second;
}
