#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "dialogs/DialogLook.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;
class QPushButton;
class QRadioButton;
class QSpinBox;

// What the person chose in the net-match dialog: to host (on a port, with the match
// code shown), to join a host (its address, optionally with ":port", and the code), or to
// watch a host's match (the same, with the watch code the host shows).
struct NetMatchChoice {
    bool host = true;
    bool watch = false;  // not host: watch the match instead of playing in it
    int port = 0;
    QString address;  // join: as typed, "name" or "name:port"; empty: found by the code at the lobby
    QString code;
    QString lobby;    // a lobby's "address[:port]" as typed, empty for none
};

// A game hosted on the local network, as the join side lists it.
struct LanGameEntry {
    QString label;    // what the list shows (name, address, whether it waits)
    QString address;  // "address:port", put into the address field when chosen
};

// "ネット対戦": host a match (this machine's addresses and the match code are shown for
// the friend to type), join one, or watch one.
class TfrmNetMatch final : public GameDialog {
    Q_OBJECT
public:
    // `addresses`: this machine's addresses to show; `code`: the code a hosted match gets;
    // `lobby`: the lobby chosen last time.
    TfrmNetMatch(QWidget* parent, const QStringList& addresses, const QString& code, int port,
                 const QString& lobby = QString());

    // Called every few hundred milliseconds while the dialog is open, to look for games
    // on the local network and show them with SetLanGames().
    using LanPoll = std::function<void(TfrmNetMatch& dialog)>;

    // What is wrong with a choice, in the player's words; empty when nothing is.
    using Check = std::function<QString(const NetMatchChoice& choice)>;

    // Opens the dialog; the choice, or nothing when it was cancelled. A choice `check`
    // refuses is told over the dialog, which stays open with what was typed.
    static std::optional<NetMatchChoice> Choose(QWidget* parent, const QStringList& addresses, const QString& code,
                                                int port, const QString& lobby = QString(), LanPoll poll = {},
                                                Check check = {});

    // The games found on the local network; choosing one fills in its address.
    void SetLanGames(const QList<LanGameEntry>& games);
    // OK: the choice is checked first.
    void accept() override;

    NetMatchChoice Choice() const;

    QRadioButton* rdoHost = nullptr;
    QRadioButton* rdoJoin = nullptr;
    QRadioButton* rdoWatch = nullptr;
    QSpinBox* spnPort = nullptr;
    QLabel* lblAddresses = nullptr;
    QLabel* lblCode = nullptr;
    QLineEdit* edtAddress = nullptr;
    QLabel* lblJoinCode = nullptr;  // "対戦コード:" to join, "観戦コード:" to watch
    QLineEdit* edtCode = nullptr;
    QListWidget* lstGames = nullptr;
    QLineEdit* edtLobby = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void Prepare() override;

private:
    void ShowChoice();

    QString code_;
    QList<LanGameEntry> games_;
    Check check_;
};
