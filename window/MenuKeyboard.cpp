#include "window/MenuKeyboard.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

namespace {

// After a menu closed: unless another menu of the bar is open now (Left and Right move
// from one to the next), the bar leaves its keyboard mode as on a second Esc, and the
// focus goes back to where the keys play.
void LeaveMenuBar(QMenuBar& bar, QWidget& play)
{
    if (QApplication::activePopupWidget() != nullptr)
        return;
    if (bar.activeAction() != nullptr || bar.hasFocus()) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&bar, &escape);
    }
    if (bar.hasFocus())
        play.setFocus(Qt::OtherFocusReason);
}

}  // namespace

void ShareKeyboardWithMenus(QMainWindow& window)
{
    QMenuBar* bar = window.menuBar();
    QPointer<QWidget> play = window.centralWidget();
    for (QAction* entry : bar->actions()) {
        QMenu* menu = entry->menu();
        if (menu == nullptr)
            continue;
        // Queued: Qt puts the bar into its keyboard mode only after the menu has gone.
        QObject::connect(menu, &QMenu::aboutToHide, bar, [bar, play] {
            QTimer::singleShot(0, bar, [bar, play] {
                if (play)
                    LeaveMenuBar(*bar, *play);
            });
        });
    }
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &window);
    f10->setObjectName(QStringLiteral("menuKey"));
    QObject::connect(f10, &QShortcut::activated, bar, [bar] {
        for (QAction* entry : bar->actions())
            if (entry->isEnabled() && entry->isVisible() && entry->menu() != nullptr) {
                bar->setActiveAction(entry);
                return;
            }
    });
}
