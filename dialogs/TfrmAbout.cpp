/*
 * The about box: a fixed-size white dialog with credit lines and two pictures at fixed places, an
 * OK button, and a label that acts as a link through an event filter. The opener sets the public
 * titleLine. FormActivate, run through Prepare, copies titleLine into the title label and centres
 * every text line. So titleLine must be set before the box is shown, or the title label is left
 * with an empty text.
 */
#include "dialogs/TfrmAbout.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include "dialogs/DialogLook.h"

namespace {

// Every text in the box is 16-pixel bold Arial. The flags only add italic (the OK button) and
// underline (the link).
QFont AboutFont(bool italic = false, bool underline = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    font.setBold(true);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

// The left edge given here is only a starting place, because FormActivate centres each credit line
// horizontally.
QLabel* CreditLine(QWidget* parent, const char* text, int left, int top)
{
    QLabel* label = PlainLabel(parent, QString::fromUtf8(text), left, top);
    label->setFont(AboutFont());
    label->adjustSize();
    return label;
}

QLabel* Picture(QWidget* parent, const char* resource, QRect bounds)
{
    auto* picture = new QLabel(parent);
    picture->setPixmap(QPixmap(QString::fromLatin1(resource)));
    picture->setGeometry(bounds);
    return picture;
}

}  // namespace

QString ProgramTitleLine() { return QString::fromLatin1(kProgramName) + QLatin1Char(' ') + QString::fromLatin1(kProgramVersion); }

TfrmAbout::TfrmAbout(QWidget* parent) : GameDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Vozerore! 2 ..."));
    MakeFixedDialog(*this, 354, 245);
    // A white window colour plus autofill paints the whole dialog white, and black text keeps the
    // labels readable on it.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);

    titleLabel = CreditLine(this, "Vozerore! 2", 120, 16);
    programCredit = CreditLine(this, "Program: Haruto Minase", 56, 48);
    musicCredit = CreditLine(this, "Music: Sayo Kuribara", 56, 120);
    charactersCredit = CreditLine(this, "Characters: Nao Tsukishiro", 80, 144);
    thanksLine = CreditLine(this, "Thank you for playing with us!", 16, 168);
    iconPicture = Picture(this, ":/images/icon32.png", QRect(72, 80, 32, 32));
    aboutPicture = Picture(this, ":/images/about.png", QRect(104, 80, 70, 40));

    okButton = new QPushButton(QStringLiteral("OK!"), this);
    okButton->setFont(AboutFont(true));
    okButton->setGeometry(200, 80, 81, 33);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    // Shown as plain text. The event filter installed below gives the label its link behaviour in
    // place of QLabel's own link handling.
    webPageLink = new QLabel(QString::fromLatin1(kWebPageAddress), this);
    webPageLink->setTextFormat(Qt::PlainText);
    webPageLink->setFont(AboutFont(true, true));
    webPageLink->setGeometry(16, 200, 337, 18);
    webPageLink->setAlignment(Qt::AlignCenter);
    webPageLink->setToolTip(QStringLiteral("Go to My Web Page!"));
    webPageLink->setCursor(Qt::UpArrowCursor);
    webPageLink->installEventFilter(this);
    SetLinkColour(Qt::blue);
}

void TfrmAbout::FormActivate()
{
    // The text is set before centring, because adjustSize changes the width that the centring
    // uses.
    titleLabel->setText(titleLine);
    titleLabel->adjustSize();
    // Each label keeps its y and is centred on the dialog's width. For example, a 200-pixel label
    // in the 354-pixel box moves to x 77. The pictures and the OK button keep their fixed places.
    for (QLabel* label : {titleLabel, programCredit, musicCredit, charactersCredit, thanksLine, webPageLink})
        label->move((width() - label->width()) / 2, label->y());
}

// The link: red while the mouse button is held on it, blue again on release; a click
// (press and release on it) opens our web page.
bool TfrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == webPageLink) {
        if (event->type() == QEvent::MouseButtonPress) {
            SetLinkColour(Qt::red);
            // The press is consumed, so the label itself never handles it.
            return true;
        }
        // Any release turns the link blue again. The page opens only on a left-button release
        // inside the label, so moving off the label before letting go cancels the click.
        if (event->type() == QEvent::MouseButtonRelease) {
            SetLinkColour(Qt::blue);
            const auto* release = static_cast<QMouseEvent*>(event);
            if (release->button() == Qt::LeftButton && webPageLink->rect().contains(release->position().toPoint()))
                OpenWebPage();
            return true;
        }
    }
    // Events for other objects, and other event types on the link, go on to the base filter.
    return QDialog::eventFilter(watched, event);
}

void TfrmAbout::OpenWebPage() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kWebPageAddress))); }

void TfrmAbout::SetLinkColour(const QColor& colour)
{
    QPalette palette = webPageLink->palette();
    palette.setColor(QPalette::WindowText, colour);
    webPageLink->setPalette(palette);
}
