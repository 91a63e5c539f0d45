/*
 * Test helpers shared by the dialog tests. TempSettings points the settings store at a fresh
 * temporary folder by setting XDG_CONFIG_HOME in its constructor. It then reads and writes the
 * single settings file in that folder, either as raw bytes or as INI keys through QSettings.
 * UseGameFonts registers font substitutions, and TypeText feeds text to a widget as synthetic key
 * events.
 */
#include "DialogTestSupport.h"

#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QWidget>

// The environment variable is set for the whole process; the defaulted destructor does not restore
// it, so the next TempSettings or UseFolder call is what replaces it.
TempSettings::TempSettings() { UseFolder(dir_.path()); }

TempSettings::~TempSettings() = default;

QString TempSettings::FilePath() const { return dir_.filePath(QStringLiteral("VU Vevovaru.conf")); }

bool TempSettings::Exists() const { return QFile::exists(FilePath()); }

QByteArray TempSettings::Bytes() const
{
    QFile file(FilePath());
    // A missing or unreadable file yields an empty array, so Bytes() cannot tell an absent file
    // from an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TempSettings::WriteBytes(const QByteArray& bytes) const
{
    QFile file(FilePath());
    // Truncate replaces the whole file; if the file cannot be opened, nothing is written and no
    // error is reported.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QMap<QString, QString> TempSettings::Values() const
{
    QMap<QString, QString> values;
    // allKeys returns group-qualified keys joined by '/', so nested groups come back flattened
    // into one map; every value is converted to a string.
    QSettings file(FilePath(), QSettings::IniFormat);
    for (const QString& key : file.allKeys())
        values.insert(key, file.value(key).toString());
    return values;
}

void TempSettings::Store(const QMap<QString, QString>& values) const
{
    // Keys not in the map are left as they are; QSettings writes the changes by the time the
    // object is destroyed at the end of the function.
    QSettings file(FilePath(), QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        file.setValue(it.key(), it.value());
}

void TempSettings::UseFolder(const QString& folder)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
}

void UseGameFonts()
{
    // Both spellings of the family name are mapped, so a dialog font given in either form resolves
    // to IPAPGothic.
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"));
}

void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar character : text) {
        // Key code 0 with the character as the event text delivers only text, with no Qt::Key, so
        // characters that have no key code, such as kana, still get through; each character gets a
        // press followed by a release.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &release);
    }
}
