/*
 * Helpers that give the game's dialogs and message boxes one look: a font, a fixed title bar,
 * centring, plain labels and font shrinking. An application-wide event filter applies the fixed
 * frame to every message box as it is shown. GameDialog refills and centres itself each time the
 * program shows it.
 */
#include "dialogs/DialogLook.h"

#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QWindow>
#include <QScreen>
#include <QShowEvent>

QString ComputerStrengthName(int level)
{
    switch (level) {
    // Translated in the "DialogLook" context; levels outside 1 to 4 give an empty string.
    case 1: return QCoreApplication::translate("DialogLook", "よわい");
    case 2: return QCoreApplication::translate("DialogLook", "ふつう");
    case 3: return QCoreApplication::translate("DialogLook", "つよい");
    case 4: return QCoreApplication::translate("DialogLook", "さいきょう");
    default: return {};
    }
}

QFont DialogFont(int pixelSize, bool bold)
{
    QFont font(QString::fromUtf8(kDialogFontFamily));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void MakeFixedDialog(QDialog& dialog, int clientWidth, int clientHeight)
{
    dialog.setWindowFlags(kFixedDialogFlags);
    dialog.setFixedSize(clientWidth, clientHeight);
    // Owned by the main window, the dialog holds only that window, so the help window
    // stays usable next to it.
    if (dialog.parentWidget() != nullptr)
        dialog.setWindowModality(Qt::WindowModal);
}

void UseFixedDialogFrame(QWidget& window)
{
    // Flags that are already set are left alone, so the window is not re-created.
    if (window.windowFlags() == kFixedDialogFlags)
        return;
    // While no native window exists, setWindowFlags only records the flags.
    if (!window.testAttribute(Qt::WA_WState_Created)) {
        window.setWindowFlags(kFixedDialogFlags);
        return;
    }
    // Made but not shown yet (a message box's show event comes before it is mapped):
    // setWindowFlags would hide it again; the native window takes the flags directly.
    window.overrideWindowFlags(kFixedDialogFlags);
    if (QWindow* native = window.windowHandle())
        native->setFlags(kFixedDialogFlags);
}

namespace {

// Catches every message box of the program as it is shown.
class MessageBoxFrames final : public QObject {
public:
    explicit MessageBoxFrames(QObject* application) : QObject(application)
    {
        setObjectName(QStringLiteral("messageBoxFrames"));
        // A filter on the application object sees the events of every object in the program.
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only Show events of top-level message boxes are handled, and the filter returns false,
        // so every event still reaches its target.
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched); box != nullptr && box->isWindow())
                UseFixedDialogFrame(*box);
        return false;
    }
};

}  // namespace

void FrameMessageBoxesAsFixedDialogs()
{
    QCoreApplication* application = QCoreApplication::instance();
    // The object name lets this lookup find a filter made by an earlier call, so a second one is
    // never installed. Without an application nothing happens.
    if (application != nullptr &&
        application->findChild<QObject*>(QStringLiteral("messageBoxFrames"), Qt::FindDirectChildrenOnly) == nullptr)
        new MessageBoxFrames(application);
}

void CenterOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window.frameGeometry().size();
    // Centres the frame, title bar included: an area of 1920×1040 at (0,0) with a 400×300 frame
    // gives (760, 370).
    window.move(area.left() + (area.width() - frame.width()) / 2, area.top() + (area.height() - frame.height()) / 2);
}

QLabel* PlainLabel(QWidget* parent, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->move(left, top);
    label->adjustSize();
    return label;
}

void GameDialog::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // those neither refill the controls nor move the dialog.
    if (!event->spontaneous()) {
        Prepare();
        CenterOnScreen(*this);
    }
    QDialog::showEvent(event);
}

void ShrinkToWidth(QLabel& label, int width)
{
    constexpr int kSmallestPixels = 7;
    QFont font = label.font();
    // pixelSize() is -1 for a font given in points, so the rendered size is taken from QFontInfo
    // instead.
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // Stops at 7 pixels even if the text is still too wide: a 12-pixel text shrinks to 11, 10 and
    // so on only while it overflows.
    while (QFontMetrics(font).horizontalAdvance(label.text()) > width && pixels > kSmallestPixels) {
        font.setPixelSize(--pixels);
    }
    // The font is replaced only when at least one step was taken; a fitting point-sized font stays
    // as it was.
    if (font != label.font())
        label.setFont(font);
    label.adjustSize();
}
