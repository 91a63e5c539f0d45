#include "dialogs/DialogLook.h"

#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>

QFont DialogFont(int pixelSize, bool bold)
{
    QFont font(QString::fromUtf8(kDialogFontFamily));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void MakeFixedDialog(QDialog& dialog, int clientWidth, int clientHeight)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog.setFixedSize(clientWidth, clientHeight);
    // Owned by the main window, the dialog holds only that window, so the help window
    // stays usable next to it.
    if (dialog.parentWidget() != nullptr)
        dialog.setWindowModality(Qt::WindowModal);
}

void CenterOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window.frameGeometry().size();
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
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    while (QFontMetrics(font).horizontalAdvance(label.text()) > width && pixels > kSmallestPixels) {
        font.setPixelSize(--pixels);
    }
    if (font != label.font())
        label.setFont(font);
    label.adjustSize();
}
