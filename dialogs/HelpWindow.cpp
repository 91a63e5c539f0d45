#include "dialogs/HelpWindow.h"

#include <algorithm>
#include <array>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>

#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QTextBrowser>

#include "dialogs/GameLanguage.h"

namespace {

struct HelpTopic {
    int context;  // -1: reached from the contents only
    const char* title;
    const char* page;
};

// The pages by name: under qrc:/help/ in Japanese, under qrc:/help/en/ in English.
constexpr std::array<HelpTopic, 8> kTopics{{
    {kHelpContents, QT_TRANSLATE_NOOP("HelpWindow", "目次"), "index.html"},
    {-1, QT_TRANSLATE_NOOP("HelpWindow", "ゲームの遊び方"), "play.html"},
    {-1, QT_TRANSLATE_NOOP("HelpWindow", "消し方と得点"), "rules.html"},
    {-1, QT_TRANSLATE_NOOP("HelpWindow", "対戦とおじゃまキャラ"), "battle.html"},
    {-1, QT_TRANSLATE_NOOP("HelpWindow", "おもりとレベル"), "items.html"},
    {-1, QT_TRANSLATE_NOOP("HelpWindow", "メニュー"), "menu.html"},
    {kHelpRuleSettings, QT_TRANSLATE_NOOP("HelpWindow", "ルール設定"), "settings.html"},
    {kHelpControls, QT_TRANSLATE_NOOP("HelpWindow", "操作設定"), "controls.html"},
}};

QUrl PageUrl(const HelpTopic& topic) { return QUrl(HelpPageFolder() + QString::fromLatin1(topic.page)); }

QUrl PageOfContext(int context)
{
    for (const HelpTopic& topic : kTopics)
        if (topic.context == context)
            return PageUrl(topic);
    return PageUrl(kTopics[0]);
}

// The window the help opens beside: the active one, else a visible window of the
// program; none when nothing is shown.
QWidget* HelpAnchor(const QWidget* help)
{
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active != help)
        return active;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != help && window->isVisible() && window->windowType() == Qt::Window)
            return window;
    return nullptr;
}

// Places a help window that is not shown yet beside the anchor, or in the middle of the
// screen without one. The frame the window manager adds is taken as the anchor's.
void PlaceHelp(HelpWindow& help)
{
    const QWidget* anchor = HelpAnchor(&help);
    const QScreen* screen = anchor != nullptr && anchor->screen() != nullptr ? anchor->screen()
                                                                               : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    QSize frame = help.size();
    if (anchor != nullptr)
        frame += anchor->frameGeometry().size() - anchor->geometry().size();
    const QRect beside = anchor != nullptr ? anchor->frameGeometry() : QRect(area.center(), QSize(0, 0));
    help.move(HelpPlacement(beside, frame, area));
}

// The one help window; it deletes itself when closed.
QPointer<HelpWindow>& TheHelpWindow()
{
    static QPointer<HelpWindow> window;
    return window;
}

}  // namespace

// The pages live in a library: make sure its resources are registered.
static void RegisterHelpPages() { Q_INIT_RESOURCE(help); }

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), topics_(new QListWidget(this)), browser_(new QTextBrowser(this))
{
    RegisterHelpPages();
    resize(720, 520);
    topics_->setFixedWidth(170);
    ShowTopics();
    // Links lead only to the pages inside the program.
    browser_->setOpenExternalLinks(false);
    browser_->setSearchPaths({QStringLiteral(":/help")});

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(topics_);
    layout->addWidget(browser_, 1);

    // As in other help viewers, Esc and Ctrl+W close the window.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }

    connect(topics_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { browser_->setSource(item->data(Qt::UserRole).toUrl()); });
    connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& page) { SelectTopicOf(page); });
}

void HelpWindow::ShowTopics()
{
    setWindowTitle(tr("Vozerore! 2 ヘルプ"));
    topics_->clear();
    for (const HelpTopic& topic : kTopics) {
        auto* item = new QListWidgetItem(tr(topic.title), topics_);
        item->setData(Qt::UserRole, PageUrl(topic));
    }
}

// The topics and the page shown follow the language at once: the same page (and place
// on it) in the other language.
void HelpWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        const QString page = browser_->source().fileName();
        const QString anchor = browser_->source().fragment();
        ShowTopics();
        if (!page.isEmpty()) {
            QUrl translated(HelpPageFolder() + page);
            translated.setFragment(anchor);
            browser_->setSource(translated);
        }
    }
    QWidget::changeEvent(event);
}

void HelpWindow::ShowContext(int context) { browser_->setSource(PageOfContext(context)); }

QUrl HelpWindow::CurrentPage() const { return browser_->source(); }

void HelpWindow::SelectTopicOf(const QUrl& page)
{
    const QUrl withoutAnchor = page.adjusted(QUrl::RemoveFragment);
    for (int row = 0; row < topics_->count(); ++row)
        if (topics_->item(row)->data(Qt::UserRole).toUrl() == withoutAnchor) {
            topics_->setCurrentRow(row);
            return;
        }
}

QPoint HelpPlacement(const QRect& beside, const QSize& size, const QRect& area)
{
    constexpr int kGap = 8;
    QPoint place(beside.right() + 1 + kGap, beside.top());
    if (place.x() + size.width() > area.right() + 1) {
        place.setX(beside.left() - kGap - size.width());
        if (place.x() < area.left())
            place = beside.center() - QPoint(size.width() / 2, size.height() / 2);
    }
    // Inside the area; a window larger than the area keeps its top left corner in it.
    place.setX(std::max(area.left(), std::min(place.x(), area.right() + 1 - size.width())));
    place.setY(std::max(area.top(), std::min(place.y(), area.bottom() + 1 - size.height())));
    return place;
}

void ShowHelp(int context)
{
    QPointer<HelpWindow>& window = TheHelpWindow();
    if (!window) {
        window = new HelpWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        PlaceHelp(*window);
    }
    window->ShowContext(context);
    window->show();
    window->raise();
    window->activateWindow();
}

HelpWindow* OpenHelpWindow() { return TheHelpWindow().data(); }

void CloseHelp() { delete TheHelpWindow().data(); }
