#pragma once

// Answering the game's modal windows from a test: message boxes and dialogs open with
// their own event loop, so the test acts on them from timers of that loop.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

// What a message box looked like when it was answered.
struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool overVisibleWindow = false;  // its parent window was on screen
    QPoint centre, windowCentre;     // of the box and of that window
};

// Answers every message box that opens while it lives with one button (or closes it
// when the box has no such button), and remembers each box in order.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(QMessageBox::StandardButton button = QMessageBox::Ok) : button_(button)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start(5);
    }

    int Count() const { return static_cast<int>(shown.size()); }
    const SeenBox& Last() const { return shown.back(); }

    std::vector<SeenBox> shown;

private:
    void Answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        SeenBox seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        if (const QWidget* window = box->parentWidget() ? box->parentWidget()->window() : nullptr) {
            seen.overVisibleWindow = window->isVisible();
            seen.windowCentre = window->frameGeometry().center();
        }
        seen.centre = box->frameGeometry().center();
        shown.push_back(seen);
        if (QAbstractButton* answer = box->button(button_))
            answer->click();
        else
            box->reject();
    }

    QMessageBox::StandardButton button_;
    QTimer timer_;
};

// Runs an action on the next modal window once it is open (a dialog's exec() or a
// message box), from the event loop; gives up after about five seconds.
inline void WhenModalOpens(std::function<void(QWidget*)> action)
{
    struct Poll {
        static void Try(const QPointer<QWidget>& before, const std::shared_ptr<std::function<void(QWidget*)>>& todo,
                        int triesLeft)
        {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr && modal != before.data() && modal->isVisible()) {
                (*todo)(modal);
                return;
            }
            if (triesLeft > 0)
                QTimer::singleShot(10, [before, todo, triesLeft] { Try(before, todo, triesLeft - 1); });
        }
    };
    const QPointer<QWidget> before = QApplication::activeModalWidget();
    auto shared = std::make_shared<std::function<void(QWidget*)>>(std::move(action));
    QTimer::singleShot(0, [before, shared] { Poll::Try(before, shared, 500); });
}
