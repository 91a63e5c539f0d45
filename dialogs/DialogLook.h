#pragma once

#include <string_view>

#include <QDialog>
#include <QFont>
#include <QString>

class QShowEvent;
class QLabel;
class QWidget;

// The base of the game's dialogs: each time the program shows one, it first fills its
// controls from the records (Prepare) and moves to the middle of the screen.
class GameDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    virtual void Prepare() = 0;
    void showEvent(QShowEvent* event) override;
};

// The look the game's dialogs share.
constexpr const char* kDialogFontFamily = "ＭＳ Ｐゴシック";

// The dialogs' font at a pixel size.
QFont DialogFont(int pixelSize, bool bold = false);

// A dialog with a fixed client area and only the system menu in its title bar.
void MakeFixedDialog(QDialog& dialog, int clientWidth, int clientHeight);

// Moves a window to the middle of its screen.
void CenterOnScreen(QWidget& window);

// A label that shows its text as it is (never as markup), sized to its text.
QLabel* PlainLabel(QWidget* parent, const QString& text, int left, int top);

inline QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Makes a label's font smaller, a pixel at a time, until its text fits in a width (its
// text is never cut); sizes the label to its text.
void ShrinkToWidth(QLabel& label, int width);
