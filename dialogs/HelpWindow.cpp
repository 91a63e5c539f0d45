#include "dialogs/HelpWindow.h"

#include <array>

#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QTextBrowser>

namespace {

struct HelpTopic {
    int context;  // -1: reached from the contents only
    const char* title;
    const char* page;
};

constexpr std::array<HelpTopic, 8> kTopics{{
    {kHelpContents, "目次", "qrc:/help/index.html"},
    {-1, "ゲームの遊び方", "qrc:/help/play.html"},
    {-1, "消し方と得点", "qrc:/help/rules.html"},
    {-1, "対戦とおじゃまキャラ", "qrc:/help/battle.html"},
    {-1, "おもりとレベル", "qrc:/help/items.html"},
    {-1, "メニュー", "qrc:/help/menu.html"},
    {kHelpRuleSettings, "ルール設定", "qrc:/help/settings.html"},
    {kHelpControls, "操作設定", "qrc:/help/controls.html"},
}};

QUrl PageOfContext(int context)
{
    for (const HelpTopic& topic : kTopics)
        if (topic.context == context)
            return QUrl(QString::fromLatin1(topic.page));
    return QUrl(QString::fromLatin1(kTopics[0].page));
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
    setWindowTitle(QStringLiteral("Vozerore! 2 ヘルプ"));
    resize(720, 520);
    topics_->setFixedWidth(170);
    for (const HelpTopic& topic : kTopics) {
        auto* item = new QListWidgetItem(QString::fromUtf8(topic.title), topics_);
        item->setData(Qt::UserRole, QUrl(QString::fromLatin1(topic.page)));
    }
    // Links lead only to the pages inside the program.
    browser_->setOpenExternalLinks(false);
    browser_->setSearchPaths({QStringLiteral(":/help")});

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(topics_);
    layout->addWidget(browser_, 1);

    connect(topics_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { browser_->setSource(item->data(Qt::UserRole).toUrl()); });
    connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& page) { SelectTopicOf(page); });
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

void ShowHelp(int context)
{
    QPointer<HelpWindow>& window = TheHelpWindow();
    if (!window) {
        window = new HelpWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->ShowContext(context);
    window->show();
    window->raise();
    window->activateWindow();
}

HelpWindow* OpenHelpWindow() { return TheHelpWindow().data(); }

void CloseHelp() { delete TheHelpWindow().data(); }
