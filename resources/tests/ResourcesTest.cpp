// Checks that the icons compiled into the program load through Qt and show their pictures, and that
// the version data of the desktop entry and the metainfo matches the build's.
#include "Version.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr QRgb DarkBlue = qRgb(0, 49, 156);
constexpr QRgb LightBlue = qRgb(0, 99, 206);
constexpr QRgb White = qRgb(255, 255, 255);
constexpr QRgb ShutterGrey = qRgb(231, 231, 231);
constexpr QRgb Transparent = qRgba(0, 0, 0, 0);

// The picture as a button shows it: drawn through QIcon at 16 x 16.
QImage ButtonImage(const QString& path)
{
    return QIcon(path).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// What a pixel of the main icon shows, coarsely, so that antialiasing does not matter.
QString Kind(QRgb pixel)
{
    const int red = qRed(pixel), green = qGreen(pixel), blue = qBlue(pixel);
    if (qAlpha(pixel) == 0)
        return "transparent";
    if (qAlpha(pixel) < 255)
        return "partly transparent";
    if (green > red + 60 && green > blue + 60)
        return "green";
    if (std::max({ red, green, blue }) - std::min({ red, green, blue }) < 16 && red >= 180)
        return "light grey";
    return QString("other (#%1)").arg(pixel & 0xffffff, 6, 16, QChar('0'));
}

QString ColourText(QRgb pixel) { return QString("#%1").arg(pixel, 8, 16, QChar('0')); }

// The first line of the file that starts with `key` (leading blanks ignored), or an empty string.
QString LineStartingWith(const QString& fileName, const QString& key)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(key))
            return line;
    }
    return QString();
}

} // namespace

class ResourcesTest : public QObject {
    Q_OBJECT

private slots:
    void iconLoadsAtItsSize_data();
    void iconLoadsAtItsSize();
    void buttonIconShowsItsPicture_data();
    void buttonIconShowsItsPicture();
    void mainIconIsGreenRingAroundGreyFace_data();
    void mainIconIsGreenRingAroundGreyFace();
    void mainIconPngsMatchTheSvg_data();
    void mainIconPngsMatchTheSvg();
    void versionDataMatchesTheBuild_data();
    void versionDataMatchesTheBuild();
};

void ResourcesTest::iconLoadsAtItsSize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("main icon, scalable") << ":/icons/plenmor.svg" << QSize(48, 48);
    QTest::newRow("main icon, 16") << ":/icons/plenmor-16.png" << QSize(16, 16);
    QTest::newRow("main icon, 32") << ":/icons/plenmor-32.png" << QSize(32, 32);
    QTest::newRow("main icon, 48") << ":/icons/plenmor-48.png" << QSize(48, 48);
    QTest::newRow("add") << ":/icons/add.svg" << QSize(16, 16);
    QTest::newRow("export") << ":/icons/export.svg" << QSize(16, 16);
    QTest::newRow("clear") << ":/icons/clear.svg" << QSize(16, 16);
}

// Fails when a file is missing from the resources or the svg plugins are not available.
void ResourcesTest::iconLoadsAtItsSize()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path + " does not load as an image"));
    QCOMPARE(image.size(), size);
    const QPixmap pixmap = QIcon(path).pixmap(16, 16);
    QVERIFY2(!pixmap.isNull(), qPrintable(path + " gives no icon pixmap"));
    QCOMPARE(pixmap.size(), QSize(16, 16));
}

void ResourcesTest::buttonIconShowsItsPicture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QRgb>("colour");
    // The plus sign covers columns 3 to 12 and rows 2 to 13, its arms four pixels thick.
    QTest::newRow("add: outline top") << ":/icons/add.svg" << QPoint(6, 2) << DarkBlue;
    QTest::newRow("add: outline left") << ":/icons/add.svg" << QPoint(3, 8) << DarkBlue;
    QTest::newRow("add: outline right") << ":/icons/add.svg" << QPoint(12, 7) << DarkBlue;
    QTest::newRow("add: outline bottom") << ":/icons/add.svg" << QPoint(9, 13) << DarkBlue;
    QTest::newRow("add: middle") << ":/icons/add.svg" << QPoint(8, 8) << LightBlue;
    QTest::newRow("add: arm") << ":/icons/add.svg" << QPoint(7, 3) << LightBlue;
    QTest::newRow("add: between arms") << ":/icons/add.svg" << QPoint(5, 5) << Transparent;
    QTest::newRow("add: left of it") << ":/icons/add.svg" << QPoint(2, 8) << Transparent;
    QTest::newRow("add: above it") << ":/icons/add.svg" << QPoint(8, 1) << Transparent;
    // The floppy disk fills the square but for its cut top-right corner.
    QTest::newRow("export: body corner") << ":/icons/export.svg" << QPoint(0, 15) << DarkBlue;
    QTest::newRow("export: cut corner") << ":/icons/export.svg" << QPoint(15, 0) << Transparent;
    QTest::newRow("export: label") << ":/icons/export.svg" << QPoint(3, 1) << White;
    QTest::newRow("export: label line") << ":/icons/export.svg" << QPoint(8, 3) << DarkBlue;
    QTest::newRow("export: shutter") << ":/icons/export.svg" << QPoint(5, 12) << ShutterGrey;
    QTest::newRow("export: slot") << ":/icons/export.svg" << QPoint(9, 12) << LightBlue;
    // The cross spans columns 1 to 13 and rows 3 to 13.
    QTest::newRow("clear: top-left end") << ":/icons/clear.svg" << QPoint(1, 3) << DarkBlue;
    QTest::newRow("clear: bottom-right end") << ":/icons/clear.svg" << QPoint(13, 13) << DarkBlue;
    QTest::newRow("clear: bar") << ":/icons/clear.svg" << QPoint(3, 5) << LightBlue;
    QTest::newRow("clear: crossing") << ":/icons/clear.svg" << QPoint(7, 8) << LightBlue;
    QTest::newRow("clear: notch above") << ":/icons/clear.svg" << QPoint(7, 3) << Transparent;
    QTest::newRow("clear: notch left") << ":/icons/clear.svg" << QPoint(1, 8) << Transparent;
    QTest::newRow("clear: right of it") << ":/icons/clear.svg" << QPoint(14, 8) << Transparent;
}

// Pixels fall on whole pixels, so each one is exactly one of the icon's colours.
void ResourcesTest::buttonIconShowsItsPicture()
{
    QFETCH(QString, path);
    QFETCH(QPoint, point);
    QFETCH(QRgb, colour);
    const QImage image = ButtonImage(path);
    QCOMPARE(ColourText(image.pixel(point)), ColourText(colour));
}

void ResourcesTest::mainIconIsGreenRingAroundGreyFace_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    QTest::newRow("scalable at 16") << ":/icons/plenmor.svg" << 16;
    QTest::newRow("scalable at 48") << ":/icons/plenmor.svg" << 48;
    QTest::newRow("scalable at 256") << ":/icons/plenmor.svg" << 256;
    QTest::newRow("16") << ":/icons/plenmor-16.png" << 16;
    QTest::newRow("32") << ":/icons/plenmor-32.png" << 32;
    QTest::newRow("48") << ":/icons/plenmor-48.png" << 48;
}

void ResourcesTest::mainIconIsGreenRingAroundGreyFace()
{
    QFETCH(QString, path);
    QFETCH(int, size);
    const QImage image
        = QIcon(path).pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(size, size));

    // Points in sixteenths of the side, each well inside one part of the picture.
    struct Sample {
        int x, y;
        const char* kind;
    };
    const Sample samples[] = {
        { 0, 0, "transparent" }, // the corners are outside the circle
        { 15, 0, "transparent" },
        { 0, 15, "transparent" },
        { 15, 15, "transparent" },
        { 8, 1, "green" }, // the ring, above, below and at the sides
        { 8, 14, "green" },
        { 1, 8, "green" },
        { 14, 8, "green" },
        { 4, 8, "light grey" }, // the face left and right of the bar
        { 11, 8, "light grey" },
        { 8, 8, "green" }, // the bar in the middle, at its centre, top and bottom
        { 8, 5, "green" },
        { 8, 11, "green" },
    };
    for (const Sample& sample : samples) {
        const QPoint point(sample.x * size / 16, sample.y * size / 16);
        QCOMPARE(
            QString("(%1, %2): %3").arg(point.x()).arg(point.y()).arg(Kind(image.pixel(point))),
            QString("(%1, %2): %3").arg(point.x()).arg(point.y()).arg(sample.kind));
    }
}

void ResourcesTest::mainIconPngsMatchTheSvg_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("16") << 16;
    QTest::newRow("32") << 32;
    QTest::newRow("48") << 48;
}

// The PNGs are rendered from the SVG by scripts/render-icons.sh; this fails when they were not
// rendered again after the SVG changed. Qt and the script's renderer smooth edges differently, by
// up to 100 of 255 at single pixels of the rim, so the test takes the mean difference over the
// whole picture (under 5 for the committed PNGs). Pixels are compared premultiplied, as they are
// drawn over a background, so the colour of an almost transparent pixel does not count.
void ResourcesTest::mainIconPngsMatchTheSvg()
{
    QFETCH(int, size);
    const QImage rendered = QIcon(":/icons/plenmor.svg")
                                .pixmap(size, size)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage stored = QImage(QString(":/icons/plenmor-%1.png").arg(size))
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(stored.size(), rendered.size());

    double total = 0;
    for (int y = 0; y < size; ++y) {
        const QRgb* renderedLine = reinterpret_cast<const QRgb*>(rendered.constScanLine(y));
        const QRgb* storedLine = reinterpret_cast<const QRgb*>(stored.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            const QRgb a = renderedLine[x];
            const QRgb b = storedLine[x];
            total += std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b)) });
        }
    }
    const double mean = total / (size * size);
    constexpr double tolerance = 8;
    QVERIFY2(mean <= tolerance,
        qPrintable(QString("mean difference %1 exceeds %2").arg(mean).arg(tolerance)));
}

void ResourcesTest::versionDataMatchesTheBuild_data()
{
    const QString version = PLENMOR_VERSION;
    const QString description = PLENMOR_DESCRIPTION;

    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("desktop entry: name") << PLENMOR_DESKTOP_ENTRY << "Name="
                                         << "Name=" + description;
    QTest::newRow("desktop entry: version") << PLENMOR_DESKTOP_ENTRY << "X-Plenmor-Version="
                                            << "X-Plenmor-Version=" + version;
    QTest::newRow("metainfo: release") << PLENMOR_METAINFO << "<release version="
                                       << "<release version=\"" + version + "\"";
}

// The desktop entry and the metainfo are filled in by the build from the project's version.
void ResourcesTest::versionDataMatchesTheBuild()
{
    QFETCH(QString, file);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(LineStartingWith(file, key).left(expected.size()), expected);
}

QTEST_MAIN(ResourcesTest)
#include "ResourcesTest.moc"
