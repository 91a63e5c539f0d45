#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "dialogs/DialogLook.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// What the person chose in the net-match dialog: to host (on a port, with the match
// code shown) or to join a host (its address, optionally with ":port", and the code).
struct NetMatchChoice {
    bool host = true;
    int port = 0;
    QString address;  // join: as typed, "name" or "name:port"
    QString code;
};

// "ネット対戦": host a match (this machine's addresses and the match code are shown for
// the friend to type) or join one.
class TfrmNetMatch final : public GameDialog {
    Q_OBJECT
public:
    // `addresses`: this machine's addresses to show; `code`: the code a hosted match gets.
    TfrmNetMatch(QWidget* parent, const QStringList& addresses, const QString& code, int port);

    // What is wrong with a choice, in the player's words; empty when nothing is.
    using Check = std::function<QString(const NetMatchChoice& choice)>;

    // Opens the dialog; the choice, or nothing when it was cancelled. A choice `check`
    // refuses is told over the dialog, which stays open with what was typed.
    static std::optional<NetMatchChoice> Choose(QWidget* parent, const QStringList& addresses, const QString& code,
                                                int port, Check check = {});

    // OK: the choice is checked first.
    void accept() override;

    NetMatchChoice Choice() const;

    QRadioButton* rdoHost = nullptr;
    QRadioButton* rdoJoin = nullptr;
    QSpinBox* spnPort = nullptr;
    QLabel* lblAddresses = nullptr;
    QLabel* lblCode = nullptr;
    QLineEdit* edtAddress = nullptr;
    QLineEdit* edtCode = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void Prepare() override;

private:
    void ShowChoice();

    QString code_;
    Check check_;
};
