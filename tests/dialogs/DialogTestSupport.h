#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include "../support/ModalWindows.h"
#include "../support/FakeJoysticks.h"

// The user's settings file in a temporary folder for one test: the game's store is
// pointed at the folder, and the folder goes away with the object.
class TempSettings {
public:
    TempSettings();
    ~TempSettings();
    QString Folder() const { return dir_.path(); }
    QString FilePath() const;
    bool Exists() const;
    QByteArray Bytes() const;
    void WriteBytes(const QByteArray& bytes) const;
    // Every value in the file, "Vozerore2/HighScore1/Name3" → text.
    QMap<QString, QString> Values() const;
    // Writes plain string values through QSettings.
    void Store(const QMap<QString, QString>& values) const;
    // Points the store at another folder (one that may not exist or not be writable).
    static void UseFolder(const QString& folder);

private:
    QTemporaryDir dir_;
};

// Substitutes the IPA fonts for the Japanese dialog fonts, as the game does.
void UseGameFonts();

// Types text into a widget one character at a time, Japanese included.
void TypeText(QWidget* widget, const QString& text);
