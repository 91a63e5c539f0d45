#pragma once

#include <QDialog>

#include "dialogs/DialogLook.h"
#include <QString>

class QLabel;
class QPushButton;

// The program's name and version, shown in the about box's title line.
constexpr const char* kProgramName = "Vododidi!";
constexpr const char* kProgramVersion = "Ver 2.52F";
// The makers' web page; the link opens this address and nothing else.
constexpr const char* kWebPageAddress = "https://vozerore.example/";

// The title line: name, one space, version.
QString ProgramTitleLine();

// "About Vozerore! 2 ...": title line, credits, pictures and the link to our web page.
class TfrmAbout final : public GameDialog {
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    // Set by the opener before the box is shown.
    QString titleLine;

    void FormActivate();

    QLabel* titleLabel;
    QLabel* programCredit;
    QLabel* musicCredit;
    QLabel* charactersCredit;
    QLabel* thanksLine;
    QLabel* iconPicture;
    QLabel* aboutPicture;
    QPushButton* okButton;
    QLabel* webPageLink;

protected:
    void Prepare() override { FormActivate(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenWebPage();
    void SetLinkColour(const QColor& colour);
};
