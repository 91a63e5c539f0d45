#pragma once

#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "core/IniFile.h"
#include "core/Settings.h"
#include "window/TfrmMain.h"

// Stored settings with the number of players chosen, and no music (the window's
// tests need no sound device).
inline std::unique_ptr<IniFile> SettingsFor(int players)
{
    auto settings = std::make_unique<MemoryIniFile>();
    settings->WriteInteger(kSection, "Players", players);
    settings->WriteInteger(kSection, "SelectBGM", 0);
    return settings;
}

// Shows the window and makes it the active one, so that its shortcuts work (also
// after a modal box has closed).
inline bool Activate(TfrmMain& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Answers the next message box that opens while it lives, and remembers what it
// looked like.
class BoxAnswer {
public:
    explicit BoxAnswer(QMessageBox::StandardButton button) : button_(button)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start();
    }

    int shown = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;

private:
    void Answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        ++shown;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        if (QAbstractButton* answer = box->button(button_))
            answer->click();
        else
            box->reject();
    }

    QMessageBox::StandardButton button_;
    QTimer timer_;
};
