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

// The title bar of a dialog or message box of a fixed size: its title and a close
// button (with the window menu, which Qt adds to any close button). Asked for in full
// (CustomizeWindowHint), so that no window manager adds minimise or maximise buttons.
constexpr Qt::WindowFlags kFixedDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// A dialog with a fixed client area and kFixedDialogFlags.
void MakeFixedDialog(QDialog& dialog, int clientWidth, int clientHeight);

// Gives a dialog or message box kFixedDialogFlags, also one whose native window is made
// already but not shown yet.
void UseFixedDialogFrame(QWidget& window);

// From now on every message box the program shows gets kFixedDialogFlags as it is
// shown, wherever it was made. Needs a QApplication; a second call adds nothing.
void FrameMessageBoxesAsFixedDialogs();

// Moves a window to the middle of its screen.
void CenterOnScreen(QWidget& window);

// A label that shows its text as it is (never as markup), sized to its text.
QLabel* PlainLabel(QWidget* parent, const QString& text, int left, int top);

// The computer's strengths as the 対戦相手 menu names them: 1 よわい, 2 ふつう, 3 つよい,
// 4 さいきょう; empty for any other level.
QString ComputerStrengthName(int level);

inline QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Makes a label's font smaller, a pixel at a time, until its text fits in a width (its
// text is never cut); sizes the label to its text.
void ShrinkToWidth(QLabel& label, int width);
