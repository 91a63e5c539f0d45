/*
 * Builds a fixed-size dialog where the player chooses to host a network match, join one or watch
 * one, and hands that choice back. Choose creates the dialog, installs the optional check and
 * starts a 300 ms timer that calls the poll function, which feeds found local games back through
 * SetLanGames. exec then runs until OK passes the check or the dialog is cancelled, and Choice
 * reads the widgets into a NetMatchChoice. ShowChoice runs whenever the side or a field changes:
 * it enables only the chosen side's fields, and enables OK for a joiner or watcher only once
 * enough has been typed.
 */
#include "dialogs/TfrmNetMatch.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Looks the text up in the "TfrmNetMatch" translation context, the same one the QT_TRANSLATE_NOOP
// marks use, so the marked literals and the lookups match.
QString Text(const char* text) { return QCoreApplication::translate("TfrmNetMatch", text); }

}  // namespace

TfrmNetMatch::TfrmNetMatch(QWidget* parent, const QStringList& addresses, const QString& code, int port,
                           const QString& lobby)
    : GameDialog(parent), code_(code)
{
    setObjectName(QStringLiteral("frmNetMatch"));
    setWindowTitle(Text(QT_TRANSLATE_NOOP("TfrmNetMatch", "ネット対戦")));
    setFont(DialogFont(12));
    MakeFixedDialog(*this, 361, 401);

    auto* hostBox = new QGroupBox(this);
    hostBox->setGeometry(8, 8, 345, 121);
    rdoHost = new QRadioButton(Text(QT_TRANSLATE_NOOP("TfrmNetMatch", "ホストになる(&H)")), hostBox);
    rdoHost->setObjectName(QStringLiteral("rdoHost"));
    rdoHost->setGeometry(8, 4, 200, 20);
    PlainLabel(hostBox, Text(QT_TRANSLATE_NOOP("TfrmNetMatch", "ポート:")), 24, 32);
    spnPort = new QSpinBox(hostBox);
    spnPort->setObjectName(QStringLiteral("spnPort"));
    spnPort->setRange(1024, 65535);
    // A port outside the range becomes 1024, so 70000 gives 1024 rather than the 65535 that the
    // spin box's own clamping would give.
    spnPort->setValue(port >= 1024 && port <= 65535 ? port : 1024);
    spnPort->setGeometry(90, 28, 80, 22);
    // The hosted code is fixed at construction; it is shown here and returned by Choice, and is
    // never edited.
    lblCode = PlainLabel(hostBox, Text(QT_TRANSLATE_NOOP("TfrmNetMatch", "対戦コード: ")) + code, 24, 58);
    lblCode->setObjectName(QStringLiteral("lblCode"));
    lblAddresses = PlainLabel(hostBox, Text(QT_TRANSLATE_NOOP("TfrmNetMatch", "このマシンのアドレス: ")) + addresses.join(QStringLiteral(", ")), 24, 82);
    lblAddresses->setObjectName(QStringLiteral("lblAddresses"));
    lblAddresses->setWordWrap(true);
    lblAddresses->setFixedWidth(313);

    auto* joinBox = new QGroupBox(this);
    joinBox->setGeometry(8, 137, 345, 195);
    rdoJoin = new QRadioButton(Text(QT_TRANSLATE_NOOP("TfrmNetMatch", "参加する(&J)")), joinBox);
    rdoJoin->setObjectName(QStringLiteral("rdoJoin"));
    rdoJoin->setGeometry(8, 4, 160, 20);
    // Watching takes the same fields: where the host is, and the watch code it shows.
    rdoWatch = new QRadioButton(Text(QT_TRANSLATE_NOOP("TfrmNetMatch", "観戦する(&W)")), joinBox);
    rdoWatch->setObjectName(QStringLiteral("rdoWatch"));
    rdoWatch->setGeometry(176, 4, 160, 20);
    PlainLabel(joinBox, Text(QT_TRANSLATE_NOOP("TfrmNetMatch", "アドレス[:ポート]:")), 24, 34);
    edtAddress = new QLineEdit(joinBox);
    edtAddress->setObjectName(QStringLiteral("edtAddress"));
    edtAddress->setMaxLength(255);
    edtAddress->setGeometry(150, 30, 180, 22);
    lblJoinCode = PlainLabel(joinBox, Text(QT_TRANSLATE_NOOP("TfrmNetMatch", "対戦コード:")), 24, 68);
    lblJoinCode->setObjectName(QStringLiteral("lblJoinCode"));
    edtCode = new QLineEdit(joinBox);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setMaxLength(32);
    edtCode->setGeometry(150, 64, 100, 22);
    PlainLabel(joinBox, Text(QT_TRANSLATE_NOOP("TfrmNetMatch", "同じネットワークのゲーム:")), 24, 94);
    lstGames = new QListWidget(joinBox);
    lstGames->setObjectName(QStringLiteral("lstGames"));
    lstGames->setGeometry(24, 114, 306, 72);

    PlainLabel(this, Text(QT_TRANSLATE_NOOP("TfrmNetMatch", "ロビー[:ポート]:")), 16, 344);
    edtLobby = new QLineEdit(this);
    edtLobby->setObjectName(QStringLiteral("edtLobby"));
    edtLobby->setMaxLength(21);
    edtLobby->setPlaceholderText(Text(QT_TRANSLATE_NOOP("TfrmNetMatch", "なし")));
    edtLobby->setText(lobby);
    edtLobby->setGeometry(150, 340, 180, 22);

    // The group makes the three radio buttons exclusive even though they sit in two different
    // group boxes; host starts checked.
    auto* choice = new QButtonGroup(this);
    choice->addButton(rdoHost);
    choice->addButton(rdoJoin);
    choice->addButton(rdoWatch);
    rdoHost->setChecked(true);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setGeometry(190, 370, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Text(QT_TRANSLATE_NOOP("TfrmNetMatch", "キャンセル")), this);
    btnCancel->setGeometry(275, 370, 75, 25);
    btnCancel->setAutoDefault(false);

    // rdoJoin needs no connection of its own: checking it unchecks host or watch in the exclusive
    // group, and that toggle runs ShowChoice.
    connect(rdoHost, &QRadioButton::toggled, this, &TfrmNetMatch::ShowChoice);
    connect(rdoWatch, &QRadioButton::toggled, this, &TfrmNetMatch::ShowChoice);
    connect(edtAddress, &QLineEdit::textChanged, this, &TfrmNetMatch::ShowChoice);
    connect(edtCode, &QLineEdit::textChanged, this, &TfrmNetMatch::ShowChoice);
    connect(edtLobby, &QLineEdit::textChanged, this, &TfrmNetMatch::ShowChoice);
    // Choosing a listed game copies its address into the field. games_ holds the entries in row
    // order, which SetLanGames keeps in step. The bounds check skips the -1 that an empty or
    // cleared list reports.
    connect(lstGames, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < games_.size() && !rdoHost->isChecked())
            edtAddress->setText(games_[row].address);
    });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ShowChoice();
}

std::optional<NetMatchChoice> TfrmNetMatch::Choose(QWidget* parent, const QStringList& addresses,
                                                   const QString& code, int port, const QString& lobby, LanPoll poll,
                                                   Check check)
{
    // The timer is a child of this stack dialog, so it is destroyed along with it and the lambda's
    // reference to the dialog never outlives it.
    TfrmNetMatch dialog(parent, addresses, code, port, lobby);
    dialog.check_ = std::move(check);
    if (poll) {
        auto* timer = new QTimer(&dialog);
        connect(timer, &QTimer::timeout, &dialog, [&dialog, poll] { poll(dialog); });
        timer->start(300);
        // Polls once straight away so found games appear without waiting for the first 300 ms
        // tick.
        poll(dialog);
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

NetMatchChoice TfrmNetMatch::Choice() const
{
    NetMatchChoice choice;
    choice.host = rdoHost->isChecked();
    choice.watch = rdoWatch->isChecked();
    choice.port = spnPort->value();
    choice.address = edtAddress->text().trimmed();
    // A host gets the code given at construction; a joiner or watcher gets what was typed. Address
    // and lobby are read whichever side is chosen.
    choice.code = choice.host ? code_ : edtCode->text().trimmed();
    choice.lobby = edtLobby->text().trimmed();
    return choice;
}

// Returns early when the same labels are already shown, so polling every 300 ms leaves the
// player's selection in place.
void TfrmNetMatch::SetLanGames(const QList<LanGameEntry>& games)
{
    QStringList labels;
    for (const LanGameEntry& game : games)
        labels << game.label;
    QStringList shown;
    for (int row = 0; row < lstGames->count(); ++row)
        shown << lstGames->item(row)->text();
    if (labels == shown)
        return;
    games_ = games;
    // Blocking signals stops the clear and the refill from firing currentRowChanged, which would
    // otherwise overwrite the address field.
    const QSignalBlocker quiet(lstGames);
    lstGames->clear();
    lstGames->addItems(labels);
}

void TfrmNetMatch::Prepare() { ShowChoice(); }

void TfrmNetMatch::accept()
{
    // With no check installed, every choice is accepted.
    const QString error = check_ ? check_(Choice()) : QString();
    if (error.isEmpty()) {
        GameDialog::accept();
        return;
    }
    // A refused choice is reported in a plain-text warning and the base accept is skipped, so the
    // dialog stays open with the fields as typed.
    QMessageBox box(QMessageBox::Warning, windowTitle(), error, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("netChoiceRefused"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Only the chosen side's fields are open, and a join or a watch needs a code and an
// address or a lobby.
void TfrmNetMatch::ShowChoice()
{
    const bool host = rdoHost->isChecked();
    lblJoinCode->setText(rdoWatch->isChecked() ? Text(QT_TRANSLATE_NOOP("TfrmNetMatch", "観戦コード:"))
                                               : Text(QT_TRANSLATE_NOOP("TfrmNetMatch", "対戦コード:")));
    // The watch and join labels differ in length, so the label is resized to fit its new text.
    lblJoinCode->adjustSize();
    spnPort->setEnabled(host);
    edtAddress->setEnabled(!host);
    edtCode->setEnabled(!host);
    lstGames->setEnabled(!host);
    // With a lobby, the code alone finds the host.
    const bool whereKnown = !edtAddress->text().trimmed().isEmpty() || !edtLobby->text().trimmed().isEmpty();
    // For example, joining with an empty address, a lobby filled in and code "ab" enables OK;
    // clearing the code disables it again.
    btnOK->setEnabled(host || (whereKnown && !edtCode->text().trimmed().isEmpty()));
}
