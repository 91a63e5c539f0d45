#pragma once

#include <QWidget>

class QListWidget;
class QTextBrowser;

// Help contexts the program asks for.
constexpr int kHelpContents = 0;
constexpr int kHelpRuleSettings = 14;  // the rules settings dialog
constexpr int kHelpControls = 15;      // the controls dialog

// The game's help: a window of its own, not modal, with the list of topics on the
// left and the page on the right. The pages are compiled into the program.
class HelpWindow final : public QWidget {
    Q_OBJECT

public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the topic of a help context; an unknown context shows the contents page.
    void ShowContext(int context);
    // The page shown now ("qrc:/help/…").
    QUrl CurrentPage() const;
    QTextBrowser* Browser() const { return browser_; }
    QListWidget* Topics() const { return topics_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void ShowTopics();
    void SelectTopicOf(const QUrl& page);

    QListWidget* topics_;
    QTextBrowser* browser_;
};

// Where a help window whose frame is `size` opens beside the window whose frame is
// `beside`, on a screen whose free area is `area`: to its right where it fits, else to
// its left, else centred over it; kept inside the area as far as it fits there.
QPoint HelpPlacement(const QRect& beside, const QSize& size, const QRect& area);

// Opens the help window (one for the whole program, without owner, so a running match
// goes on) at a context; 0 = the contents page. A window that opens is placed beside
// the active window (the main window, or the dialog whose help button was pressed).
// Esc and Ctrl+W close it.
void ShowHelp(int context);
// The help window while it is open, else null.
HelpWindow* OpenHelpWindow();
// Closes and releases the help window (at exit).
void CloseHelp();
