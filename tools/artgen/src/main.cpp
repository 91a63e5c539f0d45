// artgen: draws every picture of the game and writes them as PNG files.
//
//   artgen <output-directory>
//
// The pictures go into <output-directory>; the Qt resource file images.qrc that lists
// them is written into its parent directory. After writing, every file is read back and
// checked; the program exits with an error if any file is off.

#include "canvas.h"
#include "characters.h"
#include "lettering.h"
#include "scenery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace artgen;

namespace {

// loadFont loads the font from this fixed path, and the program stops before any picture is drawn
// if the file cannot be added or names no family.
const char *const kFontFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// One output file. Name and language give the file name, kind and size are what the check pass
// tests the saved file against, and draw is called once to produce the pixels.
struct Picture {
    QString name;
    Kind kind;
    QSize size;  // of the whole file
    std::function<QImage()> draw;
    // A picture for one language only ("en"): the file NAME_en.png, found by the game
    // under the name of the Japanese picture while it speaks that language.
    QString language = QString();
};

// "imgStart" with no language gives "imgStart.png", and with "en" it gives "imgStart_en.png", so
// the two imgStart entries in the list are written to different files.
QString fileNameOf(const Picture &pic)
{
    return pic.name + (pic.language.isEmpty() ? QString() : QLatin1Char('_') + pic.language) +
           QStringLiteral(".png");
}

// Draws a character on a 32 x 32 scratch canvas and passes it to toSprite with characterInk(), the
// colour the character's edge is blended into, while the list records these files as 32 x 64.
QImage cellSprite(const std::function<void(QPainter &)> &draw)
{
    return toSprite(drawScratch(QSize(32, 32), draw), characterInk());
}

// Captions work the same way. Half is the size the lettering is drawn at, which the list sets to
// half the file's height (200 x 70 for a 200 x 140 file), and the style's dark outline colour goes
// to toSprite.
QImage letteringSprite(QSize half, const QStringList &lines, const LetteringStyle &style,
                       const QString &family)
{
    return toSprite(drawLettering(half, lines, style, family), style.dark);
}

// Prints the message and exits with status 1 at once, so callers can treat it as never returning.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "artgen: %s\n", qPrintable(message));
    std::exit(1);
}

// Must run after the QGuiApplication exists, because QFontDatabase needs it. It returns the first
// family the font file registers, and that family is used for every caption and both weight cells.
QString loadFont()
{
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontFile));
    if (id < 0)
        fail(QStringLiteral("cannot load the font %1").arg(QString::fromLatin1(kFontFile)));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        fail(QStringLiteral("the font %1 has no family").arg(QString::fromLatin1(kFontFile)));
    return families.first();
}

// Any character the font cannot draw stops the run here instead of giving a wrong picture. Spaces
// are skipped, and the failing code point is printed in hex, padded to four digits.
void requireGlyphs(const QString &family, const QString &text)
{
    QFont font(family);
    QFontMetrics metrics(font);
    // toUcs4 joins surrogate pairs, so a character outside the Basic Multilingual Plane is checked
    // as a single code point.
    for (const char32_t ch : text.toUcs4()) {
        if (ch != U' ' && !metrics.inFontUcs4(ch))
            fail(QStringLiteral("the font %1 has no glyph for U+%2").arg(family).arg(uint(ch), 4, 16, QChar('0')));
    }
}

std::vector<Picture> pictures(const QString &family)
{
    // Each style gives the light top fill, the bottom fill and the dark outline, in the order of
    // LetteringStyle's fields.
    const LetteringStyle green{QColor(200, 255, 150), QColor(60, 196, 60), QColor(12, 72, 20)};
    const LetteringStyle blue{QColor(170, 220, 255), QColor(40, 110, 230), QColor(10, 30, 96)};
    const LetteringStyle red{QColor(255, 200, 170), QColor(236, 44, 40), QColor(96, 8, 10)};

    const QString start = QStringLiteral(u"スタート");
    const QString over1 = QStringLiteral(u"げ～む");
    const QString over2 = QStringLiteral(u"お～ば～");
    const QString win = QStringLiteral(u"かち！");
    const QString lose = QStringLiteral(u"まけ！");
    // "16t" covers the text drawn on the two weight cells.
    requireGlyphs(family, start + over1 + over2 + win + lose + QStringLiteral("16t"));
    // The same pictures for the English game.
    const QString startEn = QStringLiteral("START");
    const QString over1En = QStringLiteral("GAME");
    const QString over2En = QStringLiteral("OVER");
    const QString winEn = QStringLiteral("WIN!");
    const QString loseEn = QStringLiteral("LOSE!");
    requireGlyphs(family, startEn + over1En + over2En + winEn + loseEn);
    const QString en = QStringLiteral("en");

    // Files are written, listed and checked in this order. An entry with a language reuses the
    // name of an entry without one, so writeQrc can alias it to that name.
    return {
        {"imgcPenguin", Kind::Sprite, {32, 64}, [] { return cellSprite(drawPenguin); }},
        {"imgcRat", Kind::Sprite, {32, 64}, [] { return cellSprite(drawRat); }},
        {"imgcStar", Kind::Sprite, {32, 64}, [] { return cellSprite(drawStar); }},
        {"imgcPuyo", Kind::Sprite, {32, 64}, [] { return cellSprite(drawBlob); }},
        {"imgcHam", Kind::Sprite, {32, 64}, [] { return cellSprite(drawHamster); }},
        {"imgcOjama", Kind::Sprite, {32, 64}, [] { return cellSprite(drawNuisance); }},
        {"imgc16t", Kind::Sprite, {32, 64},
         [family] { return cellSprite([&](QPainter &p) { drawWeight(p, family); }); }},
        {"imgc16tx", Kind::Sprite, {32, 64},
         [family] { return cellSprite([&](QPainter &p) { drawBrokenWeight(p, family); }); }},
        {"imgcWhite", Kind::Sprite, {32, 64}, [] { return cellSprite([](QPainter &) {}); }},
        {"imgBack", Kind::Opaque, {224, 320}, drawBoardBack},
        {"imgGray", Kind::Opaque, {32, 32}, drawGrayTile},
        {"imgRenga", Kind::Opaque, {32, 32}, drawBrickTile},
        {"imgStart", Kind::Sprite, {200, 140},
         [=] { return letteringSprite({200, 70}, {start}, green, family); }},
        {"imgGameover", Kind::Sprite, {200, 200},
         [=] { return letteringSprite({200, 100}, {over1, over2}, blue, family); }},
        {"img2PWin", Kind::Sprite, {200, 160},
         [=] { return letteringSprite({200, 80}, {win}, red, family); }},
        {"img2PLose", Kind::Sprite, {200, 160},
         [=] { return letteringSprite({200, 80}, {lose}, blue, family); }},
        {"imgStart", Kind::Sprite, {200, 140},
         [=] { return letteringSprite({200, 70}, {startEn}, green, family); }, en},
        {"imgGameover", Kind::Sprite, {200, 200},
         [=] { return letteringSprite({200, 100}, {over1En, over2En}, blue, family); }, en},
        {"img2PWin", Kind::Sprite, {200, 160},
         [=] { return letteringSprite({200, 80}, {winEn}, red, family); }, en},
        {"img2PLose", Kind::Sprite, {200, 160},
         [=] { return letteringSprite({200, 80}, {loseEn}, blue, family); }, en},
        {"about", Kind::Opaque, {70, 40}, drawAboutBanner},
        {"icon", Kind::Icon, {256, 256}, [] { return drawIcon(256); }},
        {"icon32", Kind::Icon, {32, 32}, [] { return drawIcon(32); }},
    };
}

// The first section lists each picture without a language under its own file name. Then each
// language gets a section whose aliases are the plain names, so the game asks for one name and Qt
// picks the language's file. Paths are written as imageDirName/fileName, relative to the resource
// file.
void writeQrc(const QString &path, const QString &imageDirName, const std::vector<Picture> &list)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        fail(QStringLiteral("cannot write %1").arg(path));
    QTextStream out(&file);
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/images\">\n";
    for (const Picture &pic : list) {
        if (!pic.language.isEmpty())
            continue;
        const QString fileName = fileNameOf(pic);
        out << "    <file alias=\"" << fileName << "\">" << imageDirName << '/' << fileName << "</file>\n";
    }
    out << "</qresource>\n";
    // Each language's pictures under the names of the Japanese ones: Qt chooses them
    // while the default locale is of that language.
    QStringList languages;
    // Languages are collected in order of first appearance with no repeats, so each one gets
    // exactly one section.
    for (const Picture &pic : list)
        if (!pic.language.isEmpty() && !languages.contains(pic.language))
            languages << pic.language;
    for (const QString &language : languages) {
        out << "<qresource prefix=\"/images\" lang=\"" << language << "\">\n";
        for (const Picture &pic : list)
            if (pic.language == language)
                out << "    <file alias=\"" << pic.name << ".png\">" << imageDirName << '/' << fileNameOf(pic)
                    << "</file>\n";
        out << "</qresource>\n";
    }
    out << "</RCC>\n";
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QGuiApplication is built, since the platform plugin is chosen then. The
    // offscreen platform lets the tool run with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = app.arguments();
    // A wrong argument count returns 2, which keeps it apart from the status 1 that fail uses.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: artgen <output-directory>\n");
        return 2;
    }
    const QDir outDir(args.at(1));
    if (!QDir().mkpath(outDir.absolutePath()))
        fail(QStringLiteral("cannot create %1").arg(outDir.absolutePath()));

    const QString family = loadFont();
    // The glyph checks run inside pictures(), so a missing glyph stops the run before any file is
    // written.
    const std::vector<Picture> list = pictures(family);

    for (const Picture &pic : list) {
        const QString path = outDir.filePath(fileNameOf(pic));
        const QImage img = pic.draw();
        if (!img.save(path, "PNG"))
            fail(QStringLiteral("cannot write %1").arg(path));
    }

    const QFileInfo dirInfo(outDir.absolutePath());
    writeQrc(QDir(dirInfo.absolutePath()).filePath(QStringLiteral("images.qrc")), dirInfo.fileName(), list);

    // Check pass: read every file back and verify size, format and mask rules.
    int faults = 0;
    for (const Picture &pic : list) {
        const QString path = outDir.filePath(fileNameOf(pic));
        // Each file is read back from disk, so the check sees what the PNG writer actually stored.
        // Faults are counted rather than stopping at the first, so every bad file gets reported.
        const QString fault = checkImage(QImage(path), pic.kind, pic.size);
        if (!fault.isEmpty()) {
            std::fprintf(stderr, "artgen: %s %s\n", qPrintable(path), qPrintable(fault));
            ++faults;
        }
    }
    if (faults > 0)
        fail(QStringLiteral("%1 picture(s) failed the check").arg(faults));

    std::printf("artgen: wrote and checked %zu pictures in %s\n", list.size(),
                qPrintable(outDir.absolutePath()));
    return 0;
}
