#include "dialogs/TfrmHighScore.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>

#include "dialogs/DialogLook.h"

namespace {

constexpr int kClientWidth = 416;
constexpr int kClientHeight = 256;
constexpr int kNameLength = 16;
constexpr int kGridFontPixels = 16;
// The smallest letters a long name is shrunk to.
constexpr int kSmallestNamePixels = 6;
// The caption of a table button that cannot be used.
constexpr QColor kGrayText(0x80, 0x80, 0x80);

struct Column {
    const char* heading;
    int left;
    int width;
    Qt::Alignment alignment;
};
constexpr std::array<Column, 4> kColumns{{
    {"Rank", 20, 40, Qt::AlignHCenter},
    {"Score", 58, 105, Qt::AlignRight},
    {"Level", 176, 57, Qt::AlignRight},
    {"Name", 256, 129, Qt::AlignHCenter},
}};

int RowTop(int row) { return 30 + 32 * row; }

void Colour(QWidget& widget, const QColor& text, const QColor& background)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, background);
    widget.setPalette(palette);
    widget.setBackgroundRole(QPalette::Window);  // buttons fill with their own role otherwise
    widget.setAutoFillBackground(true);
}

// A name shows whole: its label's letters shrink until it fits the label's width.
void FitName(QLabel& label)
{
    QFont font = DialogFont(kGridFontPixels, true);
    const int room = label.contentsRect().width();
    while (font.pixelSize() > kSmallestNamePixels && QFontMetrics(font).horizontalAdvance(label.text()) > room)
        font.setPixelSize(font.pixelSize() - 1);
    label.setFont(font);
}

}  // namespace

TfrmHighScore::TfrmHighScore(HighScoreTables& tables, const GameOptions& options, QWidget* parent)
    : GameDialog(parent), tables_(tables), brick_(QStringLiteral(":/images/imgRenga.png"))
{
    setObjectName(QStringLiteral("frmHighScore"));
    setWindowTitle(tr(kCaption));
    MakeFixedDialog(*this, kClientWidth, kClientHeight);
    Colour(*this, Qt::white, Qt::black);

    const QFont gridFont = DialogFont(kGridFontPixels, true);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 6; ++row) {
            const Column& place = kColumns[static_cast<std::size_t>(column)];
            const QString caption = column == 0 && row > 0 ? QString::number(row) : QString::fromLatin1(place.heading);
            auto* label = new QLabel(caption, this);
            label->setTextFormat(Qt::PlainText);
            label->setFont(gridFont);
            label->setAlignment(place.alignment | Qt::AlignVCenter);
            label->setGeometry(place.left, RowTop(row), place.width, 16);
            Colour(*label, Qt::white, Qt::black);
            gridLabels[static_cast<std::size_t>(column * 6 + row)] = label;
        }

    nameBox = new QLineEdit(this);
    nameBox->setMaxLength(kNameLength);
    nameBox->hide();
    connect(nameBox, &QLineEdit::returnPressed, this, &TfrmHighScore::NameEntered);
    edtDummy = new QLineEdit(this);
    edtDummy->setFocusPolicy(Qt::ClickFocus);
    edtDummy->move(width() + 10, height() + 10);
    edtDummy->hide();

    const std::array<const char*, 2> radioCaptions{QT_TR_NOOP("オリジナル"), QT_TR_NOOP("ぽよぽよ")};
    for (std::size_t i = 0; i < radios.size(); ++i) {
        auto* radio = new QRadioButton(tr(radioCaptions[i]), this);
        radio->setGeometry(i == 0 ? 64 : 222, 220, 130, 20);
        Colour(*radio, Qt::white, Qt::blue);
        QPalette palette = radio->palette();
        palette.setColor(QPalette::Disabled, QPalette::WindowText, kGrayText);
        radio->setPalette(palette);
        // Space belongs to the form (it closes the table); the buttons take only clicks.
        radio->setFocusPolicy(Qt::NoFocus);
        radios[i] = radio;
        connect(radio, &QRadioButton::clicked, this, [this, radio] { radioClick(radio); });
    }

    const int table = HighScoreTableFor(options.EraseMode);
    radios[static_cast<std::size_t>(table)]->setChecked(true);
    ShowTable(table);
}

void TfrmHighScore::ShowTable(int table)
{
    const HighScoreTable& entries = tables_[static_cast<std::size_t>(table == 0 ? 0 : 1)];
    for (int row = 1; row <= kHighScoreRanks; ++row) {
        const shighScore& entry = entries[static_cast<std::size_t>(row - 1)];
        ScoreLabel(row)->setText(QString::number(entry.Score));
        LevelLabel(row)->setText(QString::number(entry.Level));
        NameLabel(row)->setText(FromUtf8(entry.Name));
        FitName(*NameLabel(row));
    }
}

void TfrmHighScore::BeginEntry(int table, int rank)
{
    if (rank < 1 || rank > kHighScoreRanks)
        return;
    QLabel* name = NameLabel(rank);
    nameBox->setGeometry(name->x(), name->y(), name->width(), 20);
    name->hide();
    keysPressedInBox_.clear();
    nameBox->installEventFilter(this);
    nameBox->show();
    nameBox->raise();
    nameBox->setFocus();
    entryTable = static_cast<std::int16_t>(table == 0 ? 0 : 1);
}

bool TfrmHighScore::Entering() const { return !nameBox->isHidden(); }

void TfrmHighScore::FormActivate()
{
    if (entryTable < 0)
        return;
    for (QRadioButton* radio : radios)
        radio->setEnabled(false);
    radios[static_cast<std::size_t>(entryTable)]->setEnabled(true);
    ShowTable(entryTable);
    nameBox->setFocus();
}

void TfrmHighScore::radioClick(QRadioButton* clicked)
{
    if (!radios[0]->isEnabled() || !radios[1]->isEnabled())
        return;
    ShowTable(radios[0]->isChecked() ? 0 : 1);
    setWindowTitle(tr(kCaption) + QStringLiteral(" - ") + clicked->text());
}

// The brick frame: 32 × 16 pieces along the top and bottom, 16 × 32 along the sides.
void TfrmHighScore::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (brick_.isNull())
        return;
    QPainter painter(this);
    const int w = width();
    const int h = height();
    for (int i = 0; i <= w / 32; ++i) {
        painter.drawPixmap(32 * i, 0, brick_, 0, 0, 32, 16);
        painter.drawPixmap(32 * i, h - 16, brick_, 0, 0, 32, 16);
    }
    for (int i = 0; i <= h / 32; ++i) {
        painter.drawPixmap(0, 32 * i, brick_, 0, 0, 16, 32);
        painter.drawPixmap(w - 16, 32 * i, brick_, 0, 0, 16, 32);
    }
}

// Clicks on the grid labels reach the form too: labels do not take them.
void TfrmHighScore::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        FormClick();
    QDialog::mouseReleaseEvent(event);
}

void TfrmHighScore::FormClick()
{
    if (!Entering())
        accept();
}

void TfrmHighScore::keyPressEvent(QKeyEvent* event)
{
    const bool closing = event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape;
    if (closing && !Entering()) {
        accept();
        return;
    }
    // Esc while a name is typed ends the entry as Enter does, keeping the name.
    if (event->key() == Qt::Key_Escape && Entering()) {
        NameEntered();
        return;
    }
    // No other key closes the dialog; Enter counts only in the name box.
    event->accept();
}

void TfrmHighScore::NameEntered()
{
    edtDummy->show();
    edtDummy->setFocus();
    edtDummy->hide();
    accept();
}

void TfrmHighScore::closeEvent(QCloseEvent* event)
{
    // Closed while a name is typed (the title bar's close button): the name stands as
    // typed, as after Enter, so that it is never lost and the match goes on.
    if (Entering()) {
        NameEntered();
        event->accept();
        return;
    }
    QDialog::closeEvent(event);
}

// A key held down when the game ended repeats into the name box: its repeats are
// dropped until it is pressed afresh, so only keys pressed while the box is open type.
bool TfrmHighScore::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == nameBox && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            keysPressedInBox_.insert(key->key());
        else if (!keysPressedInBox_.contains(key->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

std::string AskHighScoreName(HighScoreTables& tables, const GameOptions& options, int table, int rank,
                             QWidget* parent)
{
    TfrmHighScore dialog(tables, options, parent);
    dialog.BeginEntry(table, rank);
    dialog.exec();
    return dialog.nameBox->text().toStdString();
}
