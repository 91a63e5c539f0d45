#include "dialogs/TfrmAbout.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include "dialogs/DialogLook.h"

namespace {

QFont AboutFont(bool italic = false, bool underline = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    font.setBold(true);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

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
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);

    Label1 = CreditLine(this, "Vozerore! 2", 120, 16);
    Label2 = CreditLine(this, "Program: Haruto Minase", 56, 48);
    Label3 = CreditLine(this, "Music: Sayo Kuribara", 56, 120);
    Label4 = CreditLine(this, "Characters: Nao Tsukishiro", 80, 144);
    Label5 = CreditLine(this, "Thank you for playing with us!", 16, 168);
    Image1 = Picture(this, ":/images/icon32.png", QRect(72, 80, 32, 32));
    Image2 = Picture(this, ":/images/about.png", QRect(104, 80, 70, 40));

    Button1 = new QPushButton(QStringLiteral("OK!"), this);
    Button1->setFont(AboutFont(true));
    Button1->setGeometry(200, 80, 81, 33);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    lblURL = new QLabel(QString::fromLatin1(kWebPageAddress), this);
    lblURL->setTextFormat(Qt::PlainText);
    lblURL->setFont(AboutFont(true, true));
    lblURL->setGeometry(16, 200, 337, 18);
    lblURL->setAlignment(Qt::AlignCenter);
    lblURL->setToolTip(QStringLiteral("Go to My Web Page!"));
    lblURL->setCursor(Qt::UpArrowCursor);
    lblURL->installEventFilter(this);
    SetLinkColour(Qt::blue);
}

void TfrmAbout::FormActivate()
{
    Label1->setText(titleLine);
    Label1->adjustSize();
    for (QLabel* label : {Label1, Label2, Label3, Label4, Label5, lblURL})
        label->move((width() - label->width()) / 2, label->y());
}

// The link: red while the mouse button is held on it, blue again on release; a click
// (press and release on it) opens our web page.
bool TfrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblURL) {
        if (event->type() == QEvent::MouseButtonPress) {
            SetLinkColour(Qt::red);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            SetLinkColour(Qt::blue);
            const auto* release = static_cast<QMouseEvent*>(event);
            if (release->button() == Qt::LeftButton && lblURL->rect().contains(release->position().toPoint()))
                lblURLClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAbout::lblURLClick() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kWebPageAddress))); }

void TfrmAbout::SetLinkColour(const QColor& colour)
{
    QPalette palette = lblURL->palette();
    palette.setColor(QPalette::WindowText, colour);
    lblURL->setPalette(palette);
}
