#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include "presentation/Joystick.h"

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

// Runs an action on the next modal window once it is open (a dialog's exec() or a
// message box), from the event loop.
void WhenModalOpens(std::function<void(QWidget*)> action);

// Substitutes the IPA fonts for the Japanese dialog fonts, as the game does.
void UseGameFonts();

// A joystick driver with the first `devices` devices connected.
class FakeJoysticks final : public JoystickDriver {
public:
    explicit FakeJoysticks(int devices) : devices_(devices) {}
    bool GetCaps(int device, JoystickCaps& caps) override;
    bool GetPosition(int device, JoystickPosition& position) override;
    std::vector<int> queried;

private:
    int devices_;
};

// Types text into a widget one character at a time, Japanese included.
void TypeText(QWidget* widget, const QString& text);
