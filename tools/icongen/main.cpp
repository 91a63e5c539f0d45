// icongen: writes the game's desktop icon in the sizes a desktop asks for, into a
// freedesktop icon theme tree:
//
//   icongen <theme-directory>
//
// writes <theme-directory>/<N>x<N>/apps/example.vozerore.Vozerore2.png for every size
// below, each drawn afresh at its size (not scaled from another one), then reads every
// file back and checks its size and transparency.

#include "canvas.h"
#include "scenery.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <array>
#include <cstdio>

namespace {

constexpr const char* kIconName = "example.vozerore.Vozerore2";
constexpr std::array kSizes = {16, 22, 24, 32, 48, 64, 128, 256, 512};

QString IconPath(const QDir& theme, int size)
{
    return theme.filePath(QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(QLatin1String(kIconName)));
}

bool Write(const QDir& theme, int size)
{
    const QString path = IconPath(theme, size);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !artgen::drawIcon(size).save(path, "PNG")) {
        std::fprintf(stderr, "icongen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool Check(const QDir& theme, int size)
{
    const QString path = IconPath(theme, size);
    const QString fault = artgen::checkImage(QImage(path), artgen::Kind::Icon, QSize(size, size));
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "icongen: %s %s\n", qPrintable(path), qPrintable(fault));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: icongen <theme-directory>\n");
        return 2;
    }
    const QDir theme(arguments.at(1));
    bool good = true;
    for (const int size : kSizes)
        good = Write(theme, size) && Check(theme, size) && good;
    if (!good)
        return 1;
    std::printf("icongen: wrote and checked %zu icons in %s\n", kSizes.size(), qPrintable(theme.absolutePath()));
    return 0;
}
