/*
 * Translates a multi-line text line by line against a fixed list of known source texts in the
 * "CoreTexts" context. QT_TRANSLATE_NOOP only marks the texts for the catalogue tools; the lookup
 * happens in TranslateLine.
 */
#include "dialogs/CoreTexts.h"

#include <array>

#include <QCoreApplication>
#include <QStringList>

namespace {

constexpr const char* kContext = "CoreTexts";

// Every text the layers below the window may hand it, as they write it.
constexpr std::array kKnownTexts{
    QT_TRANSLATE_NOOP("CoreTexts", "はじめからやり直しますか？"),
    QT_TRANSLATE_NOOP("CoreTexts", "ゲームの途中です。やり直しますか？"),
    QT_TRANSLATE_NOOP("CoreTexts", "ファイルが見つかりません"),
    QT_TRANSLATE_NOOP("CoreTexts", "サウンドデバイスが使えないため、効果音とBGMなしで遊びます。"),
    QT_TRANSLATE_NOOP("CoreTexts", "General MIDI のサウンドフォントが見つからないため、BGMを鳴らせません。"),
    QT_TRANSLATE_NOOP("CoreTexts",
                      "Debian では timgm6mb-soundfont か fluid-soundfont-gm のパッケージを入れてください。"),
    QT_TRANSLATE_NOOP("CoreTexts", "MIDIファイルではありません"),
    QT_TRANSLATE_NOOP("CoreTexts", "MIDIファイルが壊れています"),
    QT_TRANSLATE_NOOP("CoreTexts", "ファイルを読めません"),
    QT_TRANSLATE_NOOP("CoreTexts", "BGMを再生できません"),
    QT_TRANSLATE_NOOP("CoreTexts", "1Pデフォルト"),
    QT_TRANSLATE_NOOP("CoreTexts", "2Pデフォルト"),
    QT_TRANSLATE_NOOP("CoreTexts", "ノート用"),
};

QString TranslateLine(const QString& line)
{
    // The first known text that begins the line wins, so array order matters when one known text
    // is a prefix of another.
    for (const char* known : kKnownTexts) {
        const QString source = QString::fromUtf8(known);
        // Only the matched beginning is translated; the rest of the line, such as a file name, is
        // appended unchanged.
        if (line.startsWith(source))
            return QCoreApplication::translate(kContext, known) + line.mid(source.size());
    }
    return line;
}

}  // namespace

QString TranslateCoreText(std::string_view text)
{
    // Splitting keeps empty lines, so joining gives back the same number of lines, including a
    // trailing newline.
    const QStringList lines =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).split(QLatin1Char('\n'));
    QStringList translated;
    for (const QString& line : lines)
        translated.append(TranslateLine(line));
    return translated.join(QLatin1Char('\n'));
}
