#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QDialog>

#include "dialogs/DialogLook.h"

#include "formats/IniFile.h"
#include "shell/KeyBindings.h"

class JoystickDriver;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

// Opens the settings store for one read or one write; it is closed when released.
using SettingsOpener = std::function<std::unique_ptr<IniFile>()>;
// The user's settings file (QtSettingsFile).
std::unique_ptr<IniFile> OpenUserSettings();

// "キーカスタマイズ": each player's six keys, one by one or from a preset, and each
// player's joystick and its buttons. Made anew for each showing. OK writes the keys
// to the settings at once and updates the bindings in memory; the joystick choices
// are stored at exit with the other settings. Cancel changes nothing.
class TfrmKeyCustom final : public GameDialog {
    Q_OBJECT

public:
    TfrmKeyCustom(KeyBindings& keys, JoystickDriver& joysticks, QWidget* parent = nullptr,
                  SettingsOpener openSettings = OpenUserSettings);

    void FormActivate();
    void btnOKClick();
    void btnHelpClick();
    void setJoystickGroupEnabled(int player, bool enabled);

    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    QTabWidget* pages;
    QWidget* tbsKeyboard;
    QWidget* tbsJoystick;
    QLabel* introLabel;
    QGroupBox* keyGroup1P;
    QGroupBox* keyGroup2P;
    QComboBox* templateList1P;
    QComboBox* templateList2P;
    // Player 1's six key lists, then player 2's, in slot order.
    std::array<QComboBox*, kKeySlots> keyLists{};
    QCheckBox* chkJoy1;
    QCheckBox* chkJoy2;
    QCheckBox* chkJoyButtonex1;
    QCheckBox* chkJoyButtonex2;
    QGroupBox* grpJoy1;
    QGroupBox* grpJoy2;
    // Per player: turn left, turn right, quick turn, pause.
    std::array<std::array<QLabel*, 4>, 2> joyLabels{};
    std::array<std::array<QComboBox*, 4>, 2> joyLists{};

    // The template lists, then player 1's six key lists, then player 2's.
    std::array<QComboBox*, 2 + kKeySlots> keyComboTable{};

protected:
    void Prepare() override { FormActivate(); }

private:
    void FormCreate();
    // Builds the keyboard page; returns how much wider than designed its words make it.
    int BuildKeyboardPage();
    void BuildJoystickPage();
    void ApplyTemplate(QComboBox* templateList);
    void KeyChosen(int player);  // a key picked by hand in one of the player's lists
    void chkJoyClick(int player);
    void chkJoyButtonexClick(int player);
    QCheckBox* DeviceBox(int player) const { return player == 1 ? chkJoy1 : chkJoy2; }
    QCheckBox* ExButtonsBox(int player) const { return player == 1 ? chkJoyButtonex1 : chkJoyButtonex2; }
    QGroupBox* JoyGroup(int player) const { return player == 1 ? grpJoy1 : grpJoy2; }

    KeyBindings& keys_;
    JoystickDriver& joysticks_;
    SettingsOpener openSettings_;
};
