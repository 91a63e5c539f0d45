// The game in Japanese and in English: the "言語 / Language(&L)" entries, the choice kept
// in the settings only once made, the menus, dialogs and help switching, Qt's own
// buttons in the language spoken, no English leaking into the Japanese game nor
// Japanese into the English one, and no text cut off by the fixed sizes of the
// controls in English.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>

#include "WindowTestSupport.h"
#include "shell/Joystick.h"
#include "shell/KeyBindings.h"
#include "dialogs/CoreTexts.h"
#include "dialogs/GameLanguage.h"
#include "dialogs/HelpWindow.h"
#include "dialogs/TfrmAbout.h"
#include "dialogs/TfrmComputerMatch.h"
#include "dialogs/TfrmHandicap.h"
#include "dialogs/TfrmHighScore.h"
#include "dialogs/TfrmKeyCustom.h"
#include "dialogs/TfrmNetMatch.h"
#include "dialogs/TfrmReplay.h"
#include "formats/ReplayHeader.h"
#include "qt/ReplayLibrary.h"
#include "window/MainWindowSound.h"

namespace {

std::optional<std::string> StoredLanguage(MemoryIniFile& store)
{
    std::string text;
    if (!store.ReadText(kSection, "Language", text))
        return std::nullopt;
    return text;
}

// A text as the player reads it, with the mnemonic marks taken out.
QString Visible(QString text)
{
    static const QRegularExpression mnemonic(QStringLiteral("&(?!&)"));
    return text.remove(mnemonic);
}

// Japanese beyond the language entries, which name both languages in both.
bool HasJapanese(QString text)
{
    text = Visible(text);
    text.remove(QStringLiteral("言語 / Language")).remove(QStringLiteral("日本語"));
    static const QRegularExpression japanese(
        QStringLiteral("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(japanese);
}

// The English words the Japanese game shows as they are: the title, the captions on the
// bricks and of the high-score table, the player counts, the music, the names of keys
// and buttons, and the language entries that read the same in both languages. (The
// file names of replays are shown as they are.)
bool EnglishOnPurpose(const QString& word)
{
    static const QStringList words{QStringLiteral("Vozerore"), QStringLiteral("Vododidi"), QStringLiteral("Next"),
                                   QStringLiteral("Damage"),   QStringLiteral("Removed"),  QStringLiteral("Wins"),
                                   QStringLiteral("Player"),   QStringLiteral("Players"),  QStringLiteral("BGM"),
                                   QStringLiteral("MIDI"),     QStringLiteral("Pause"),    QStringLiteral("Slow"),
                                   QStringLiteral("Fast"),     QStringLiteral("OK"),       QStringLiteral("None"),
                                   QStringLiteral("Button"),   QStringLiteral("Lv"),       QStringLiteral("Language"),
                                   QStringLiteral("English"),  QStringLiteral("Space"),    QStringLiteral("Enter"),
                                   QStringLiteral("Shift"),    QStringLiteral("NUM"),      QStringLiteral("Rank"),
                                   QStringLiteral("Score"),    QStringLiteral("Level"),    QStringLiteral("Name")};
    return words.contains(word);
}

// The English words of a text that the Japanese game should not show.
QStringList LeakedEnglish(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList leaked;
    for (auto match = word.globalMatch(text); match.hasNext();) {
        const QString found = match.next().captured();
        if (!EnglishOnPurpose(found))
            leaked << found;
    }
    return leaked;
}

// The read-outs the rules write on the boards: their words are not the window's.
bool WrittenByTheRules(const QWidget* widget)
{
    static const QRegularExpression names(QStringLiteral("^lbl(1p|ojama|Remove|Win)"));
    return names.match(widget->objectName()).hasMatch();
}

struct ShownText {
    QString where;
    QString text;
};

void AddMenuTexts(const QList<QAction*>& actions, const QString& where, std::vector<ShownText>& texts)
{
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
        texts.push_back({where + QStringLiteral(" > ") + action->objectName(), action->text()});
        if (QMenu* menu = action->menu())
            AddMenuTexts(menu->actions(), where + QStringLiteral(" > ") + menu->objectName(), texts);
    }
}

// The access letter of a menu entry ("&Game": g), or nothing when it has none or more
// than one.
std::optional<QChar> AccessLetter(const QString& text)
{
    static const QRegularExpression mark(QStringLiteral("&([^&])"));
    std::optional<QChar> letter;
    for (auto match = mark.globalMatch(QString(text).replace(QStringLiteral("&&"), QString())); match.hasNext();) {
        if (letter)
            return std::nullopt;
        letter = match.next().captured(1).at(0).toLower();
    }
    return letter;
}

// What is wrong with the access letters of a menu's entries (the menu bar's included),
// and of the menus below it: an entry without a letter, two entries of one menu with the
// same letter, and in English a letter in brackets after the words ("Opponent (&V)").
void CheckAccessLetters(const QList<QAction*>& actions, const QString& where, bool english, QStringList& faults)
{
    static const QRegularExpression bracketed(QStringLiteral("\\(&?[^()]\\)(\\.\\.\\.)?$"));
    std::map<QChar, QString> taken;
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
        const QString text = action->text();
        const std::optional<QChar> letter = AccessLetter(text);
        if (!letter)
            faults << where + QStringLiteral(": \"") + text + QStringLiteral("\" has no single access letter");
        else if (const auto [other, fresh] = taken.emplace(*letter, text); !fresh)
            faults << where + QStringLiteral(": \"") + text + QStringLiteral("\" and \"") + other->second +
                          QStringLiteral("\" share their access letter");
        if (english && text.contains(bracketed))
            faults << where + QStringLiteral(": \"") + text + QStringLiteral("\" has its access letter in brackets");
        if (QMenu* menu = action->menu())
            CheckAccessLetters(menu->actions(), where + QStringLiteral(" > ") + Visible(text), english, faults);
    }
}

// Every text a window shows: its title, labels, buttons, group titles, tabs, list
// headings and rows, choice lists, tool tips and menus.
std::vector<ShownText> TextsOf(QWidget& window)
{
    std::vector<ShownText> texts{{window.objectName(), window.windowTitle()}};
    const auto add = [&texts](const QWidget* widget, const QString& text) {
        if (!text.isEmpty())
            texts.push_back({widget->objectName() + QStringLiteral(" (") +
                                 QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(")"),
                             text});
    };
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (WrittenByTheRules(widget))
            continue;
        add(widget, widget->toolTip());
        if (auto* label = qobject_cast<QLabel*>(widget))
            add(widget, label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            add(widget, button->text());
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            add(widget, group->title());
        else if (auto* tabs = qobject_cast<QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                add(widget, tabs->tabText(i));
        else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
            for (int column = 0; column < tree->columnCount(); ++column) {
                add(widget, tree->headerItem()->text(column));
                for (int row = 0; row < tree->topLevelItemCount(); ++row) {
                    add(widget, tree->topLevelItem(row)->text(column));
                    add(widget, tree->topLevelItem(row)->toolTip(column));
                }
            }
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            for (int row = 0; row < list->count(); ++row)
                add(widget, list->item(row)->text());
        } else if (auto* choices = qobject_cast<QComboBox*>(widget)) {
            for (int row = 0; row < choices->count(); ++row)
                add(widget, choices->itemText(row));
        }
    }
    if (auto* main = qobject_cast<QMainWindow*>(&window))
        AddMenuTexts(main->menuBar()->actions(), QStringLiteral("menu"), texts);
    return texts;
}

// Why a control does not show its whole text in the size the game gives it; empty when
// it does.
QString Clipping(const QWidget& widget)
{
    const QFontMetrics metrics = widget.fontMetrics();
    const auto widest = [&metrics](const QString& text) {
        int width = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            width = std::max(width, metrics.horizontalAdvance(line));
        return width;
    };
    int needed = 0;
    int room = widget.width();
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(&widget)) {
        text = label->text();
        room = label->contentsRect().width();
        if (label->wordWrap()) {
            const QRect flowed = metrics.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, text);
            if (flowed.height() > label->contentsRect().height())
                return QStringLiteral("needs %1 px of height, has %2")
                    .arg(flowed.height())
                    .arg(label->contentsRect().height());
            needed = 0;
        } else {
            needed = widest(text);
        }
    } else if (auto* check = qobject_cast<const QCheckBox*>(&widget)) {
        text = check->text();
        needed = check->sizeHint().width();
    } else if (auto* radio = qobject_cast<const QRadioButton*>(&widget)) {
        text = radio->text();
        needed = radio->sizeHint().width();
    } else if (auto* button = qobject_cast<const QPushButton*>(&widget)) {
        text = button->text();
        needed = widest(Visible(text)) + 2 * widget.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &widget);
    } else if (auto* group = qobject_cast<const QGroupBox*>(&widget)) {
        text = group->title();
        needed = widest(Visible(text)) + 16;
    } else {
        return QString();
    }
    if (text.isEmpty())
        return QString();
    if (needed > room)
        return QStringLiteral("\"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(room);
    const QWidget* parent = widget.parentWidget();
    if (parent == nullptr)
        return QString();
    // No control made after it (so lying above it) covers its text.
    const QRect textArea(widget.pos(), QSize(std::min(needed, widget.width()), widget.height()));
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(&widget) + 1; i < siblings.size(); ++i) {
        const auto* above = qobject_cast<const QWidget*>(siblings[i]);
        if (above != nullptr && above->isVisibleTo(parent) && !above->isWindow() &&
            above->geometry().intersects(textArea))
            return QStringLiteral("\"%1\" is covered by %2")
                .arg(text, above->objectName() + QStringLiteral(" (") +
                               QString::fromLatin1(above->metaObject()->className()) + QStringLiteral(")"));
    }
    // The control itself lies inside its parent.
    if (!parent->rect().contains(widget.geometry()))
        return QStringLiteral("\"%1\" reaches out of its parent (%2 in %3 x %4)")
            .arg(text)
            .arg(QStringLiteral("%1,%2 %3x%4")
                     .arg(widget.x())
                     .arg(widget.y())
                     .arg(widget.width())
                     .arg(widget.height()))
            .arg(parent->width())
            .arg(parent->height());
    return QString();
}

// The controls of a window cut off in what it shows now.
QStringList ClippedControls(QWidget& window)
{
    QStringList clipped;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || WrittenByTheRules(widget))
            continue;
        if (const QString why = Clipping(*widget); !why.isEmpty())
            clipped << widget->objectName() + QStringLiteral(" (") +
                           QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral("): ") + why;
    }
    return clipped;
}

// Looks at a window on each page of its tabs, with each value of its sliders: the
// screenshot (kept in the build tree for a look by eye) makes Qt lay it out first.
void OnEveryPage(QWidget& window, const QString& name, const std::function<void()>& check)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTabWidget* tabs = window.findChild<QTabWidget*>();
    const int pages = tabs != nullptr ? tabs->count() : 1;
    for (int page = 0; page < pages; ++page) {
        if (tabs != nullptr)
            tabs->setCurrentIndex(page);
        const QPixmap shot = window.grab();
        QVERIFY(!shot.isNull());
        shot.save(QDir::current().filePath(QStringLiteral("language-%1-%2.png").arg(name).arg(page)));
        check();
        for (QSlider* slider : window.findChildren<QSlider*>()) {
            if (!slider->isVisibleTo(&window))
                continue;
            const int was = slider->value();
            for (int value = slider->minimum(); value <= slider->maximum(); ++value) {
                slider->setValue(value);
                check();
            }
            slider->setValue(was);
        }
    }
}

// A replay list with one match of each kind.
struct ReplayFolder {
    QTemporaryDir dir;
    ReplayLibrary library{dir.path()};

    void Add(const QString& name, int players, int opponent, ReplayHeader::Ending ending, bool kept)
    {
        ReplayHeader header;
        header.program = "2.52";
        header.date = "2026-12-13T04:12:05+09:00";
        header.players = players;
        header.opponent = opponent;
        header.rules = players == 2 ? 1 : 0;
        header.ending = ending;
        header.winner = players == 2 ? 2 : 0;
        header.score = 123456;
        header.level = 21;
        header.highScore = players == 1;
        header.ticks = 4000;
        QFile file(library.Folder() + QLatin1Char('/') + name + (kept ? ".kept.vzreplay" : ".vzreplay"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(WriteReplayHeader(header) + "boot\nstart\ntick 5\ndump\n"));
    }

    ReplayFolder()
    {
        Add(QStringLiteral("a"), 1, 0, ReplayHeader::Ending::GameOver, false);
        Add(QStringLiteral("b"), 1, 0, ReplayHeader::Ending::Abandoned, true);
        Add(QStringLiteral("c"), 2, 4, ReplayHeader::Ending::GameOver, false);
        Add(QStringLiteral("d"), 2, 0, ReplayHeader::Ending::Abandoned, false);
    }
};

// Runs a check on the main window and on each dialog and the help window in a language
// chosen from the menu.
void ForEachWindow(GameLanguage language, const std::function<void(QWidget&, const QString&)>& check)
{
    TfrmMain window(SettingsFor(2));
    (language == GameLanguage::English ? window.Menu().mnuLanguageEn : window.Menu().mnuLanguageJa)->trigger();
    QCOMPARE(CurrentLanguage(), language);
    for (const int players : {2, 1}) {
        window.ArrangeControls(players);
        check(window, QStringLiteral("main%1").arg(players));
    }
    TfrmHandicap rules(&window);
    check(rules, QStringLiteral("rules"));
    KeyBindings keys;
    TfrmKeyCustom controls(keys, window.Sound().Joysticks(), &window, [] { return std::make_unique<MemoryIniFile>(); });
    check(controls, QStringLiteral("controls"));
    HighScoreTables tables;
    GameOptions options;
    TfrmHighScore scores(tables, options, &window);
    check(scores, QStringLiteral("highscores"));
    ReplayFolder replays;
    TfrmReplay list(replays.library, &window);
    check(list, QStringLiteral("replays"));
    QTemporaryDir emptyDir;
    ReplayLibrary empty(emptyDir.path());
    TfrmReplay emptyList(empty, &window);
    check(emptyList, QStringLiteral("replays-empty"));
    TfrmComputerMatch watching(&window, ComputerMatchChoice{});
    check(watching, QStringLiteral("watch-computer"));
    TfrmAbout about(&window);
    check(about, QStringLiteral("about"));
    TfrmNetMatch net(&window, {QStringLiteral("192.0.2.7"), QStringLiteral("198.51.100.20")}, QStringLiteral("K7Q2X"),
                     24716);
    check(net, QStringLiteral("net"));
    ShowHelp(kHelpContents);
    check(*OpenHelpWindow(), QStringLiteral("help"));
    CloseHelp();
}

}  // namespace

class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        CloseHelp();
        UseLanguage(GameLanguage::Japanese);
    }

    // The entries name both languages in both, under the options; the one spoken is
    // marked, and the access letters follow the language.
    void entries()
    {
        TfrmMain window(SettingsFor(2));
        const MainMenu& m = window.Menu();
        QCOMPARE(m.mnuLanguage->title(), QStringLiteral("言語 / Language(&L)"));
        QVERIFY(m.mnuOption->actions().contains(m.mnuLanguage->menuAction()));
        QCOMPARE(m.mnuLanguage->actions(), QList<QAction*>({m.mnuLanguageJa, m.mnuLanguageEn}));
        QCOMPARE(m.mnuLanguageJa->text(), QStringLiteral("日本語(&J)"));
        QCOMPARE(m.mnuLanguageEn->text(), QStringLiteral("English(&E)"));
        QVERIFY(m.mnuLanguageJa->isChecked());
        QVERIFY(!m.mnuLanguageEn->isChecked());

        m.mnuLanguageEn->trigger();
        QCOMPARE(CurrentLanguage(), GameLanguage::English);
        QVERIFY(m.mnuLanguageEn->isChecked());
        QVERIFY(!m.mnuLanguageJa->isChecked());
        QCOMPARE(m.mnuLanguage->title(), QStringLiteral("言語 / &Language"));
        QCOMPARE(m.mnuLanguageJa->text(), QStringLiteral("日本語 / &Japanese"));
        QCOMPARE(m.mnuLanguageEn->text(), QStringLiteral("&English"));

        m.mnuLanguageJa->trigger();
        QCOMPARE(m.mnuLanguage->title(), QStringLiteral("言語 / Language(&L)"));
        QCOMPARE(m.mnuLanguageJa->text(), QStringLiteral("日本語(&J)"));
        QCOMPARE(m.mnuLanguageEn->text(), QStringLiteral("English(&E)"));
    }

    // Every entry of every menu has one access letter that no other entry of its menu
    // has; Japanese writes it in brackets after the words, English marks it in a word.
    void accessLetters_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("Japanese") << false;
        QTest::newRow("English") << true;
    }

    void accessLetters()
    {
        QFETCH(bool, english);
        TfrmMain window(SettingsFor(2));
        (english ? window.Menu().mnuLanguageEn : window.Menu().mnuLanguageJa)->trigger();
        QStringList faults;
        CheckAccessLetters(window.menuBar()->actions(), QStringLiteral("menu bar"), english, faults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(window.Menu().mnuOpponent->title(),
                 english ? QStringLiteral("&Opponent") : QStringLiteral("対戦相手(&V)"));
    }

    // The high-score table names the one-player game as the game menu does.
    void highScoresNameTheOnePlayerGameAsTheMenu_data() { accessLetters_data(); }

    void highScoresNameTheOnePlayerGameAsTheMenu()
    {
        QFETCH(bool, english);
        TfrmMain window(SettingsFor(2));
        (english ? window.Menu().mnuLanguageEn : window.Menu().mnuLanguageJa)->trigger();
        HighScoreTables tables;
        TfrmHighScore scores(tables, GameOptions{}, &window);
        const QString onePlayer = Visible(window.Menu().mnuOnePlayer->text());
        QVERIFY2(scores.windowTitle().contains(QStringLiteral("(") + onePlayer + QStringLiteral(")")),
                 qPrintable(scores.windowTitle() + QStringLiteral(" / ") + onePlayer));
    }

    // English texts put a space before an opening bracket and between a number and a word
    // ("Address [:port]:", "1 Player").
    void englishSpacing()
    {
        static const QRegularExpression glued(QStringLiteral("[A-Za-z][(\\[]|\\b\\d[A-Z][a-z]"));
        QStringList faults;
        ForEachWindow(GameLanguage::English, [&faults](QWidget& window, const QString& name) {
            for (const ShownText& shown : TextsOf(window))
                if (Visible(shown.text).contains(glued))
                    faults << name + QStringLiteral(": ") + shown.where + QStringLiteral(": ") + shown.text;
        });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void storedValue_data()
    {
        QTest::addColumn<QString>("stored");  // empty: none
        QTest::addColumn<QString>("chosen");  // "ja", "en" or empty: none
        QTest::addColumn<bool>("englishAtStart");
        QTest::addColumn<QString>("storedAfter");  // "-": none
        QTest::newRow("none, never chosen: nothing written") << "" << "" << false << "-";
        QTest::newRow("none, English chosen") << "" << "en" << false << "en";
        QTest::newRow("none, Japanese chosen") << "" << "ja" << false << "ja";
        QTest::newRow("English stored, kept") << "en" << "" << true << "en";
        QTest::newRow("English stored, Japanese chosen") << "en" << "ja" << true << "ja";
        QTest::newRow("Japanese stored, kept") << "ja" << "" << false << "ja";
        QTest::newRow("unknown: Japanese, text kept") << "fr" << "" << false << "fr";
        QTest::newRow("unknown, English chosen") << "EN " << "en" << false << "en";
    }

    void storedValue()
    {
        QFETCH(QString, stored);
        QFETCH(QString, chosen);
        QFETCH(bool, englishAtStart);
        QFETCH(QString, storedAfter);
        MemoryIniFile store;
        store.WriteInteger(kSection, "Players", 2);
        store.WriteInteger(kSection, "SelectBGM", 0);
        if (!stored.isEmpty())
            store.WriteText(kSection, "Language", stored.toStdString());
        {
            TfrmMain window(std::make_unique<SharedSettings>(store));
            QCOMPARE(CurrentLanguage() == GameLanguage::English, englishAtStart);
            QCOMPARE(window.Menu().mnuLanguageEn->isChecked(), englishAtStart);
            QCOMPARE(window.Menu().mnuGame->title(),
                     englishAtStart ? QStringLiteral("&Game") : QStringLiteral("ゲーム(&G)"));
            if (chosen == "en")
                window.Menu().mnuLanguageEn->trigger();
            else if (chosen == "ja")
                window.Menu().mnuLanguageJa->trigger();
        }
        const std::optional<std::string> after = StoredLanguage(store);
        QCOMPARE(after ? QString::fromStdString(*after) : QStringLiteral("-"), storedAfter);
        if (!chosen.isEmpty()) {
            UseLanguage(GameLanguage::Japanese);
            TfrmMain again(std::make_unique<SharedSettings>(store));
            QCOMPARE(CurrentLanguage() == GameLanguage::English, chosen == "en");
        }
    }

    // Menus, the open help (topics and page) and the kept rules dialog follow the choice
    // at once, both ways.
    void switchesAtOnce()
    {
        TfrmMain window(SettingsFor(2));
        const MainMenu& m = window.Menu();
        ShowHelp(kHelpRuleSettings);
        HelpWindow* help = OpenHelpWindow();
        QVERIFY(help != nullptr);
        QCOMPARE(help->CurrentPage(), QUrl(QStringLiteral("qrc:/help/settings.html")));

        m.mnuLanguageEn->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(m.mnuGame->title(), QStringLiteral("&Game"));
        QCOMPARE(m.mnuStart->text(), QStringLiteral("&Start"));
        QCOMPARE(m.mnuOpponent4->text(), QStringLiteral("Computer: s&trongest"));
        QCOMPARE(m.mnuHelp->title(), QStringLiteral("&Help"));
        QCOMPARE(help->CurrentPage(), QUrl(QStringLiteral("qrc:/help/en/settings.html")));
        QCOMPARE(help->Topics()->currentItem()->text(), QStringLiteral("Rules settings"));
        QCOMPARE(help->windowTitle(), QStringLiteral("Vozerore! 2 Help"));
        QVERIFY(!HasJapanese(help->Browser()->toPlainText()));
        QVERIFY(help->Browser()->toPlainText().contains(QStringLiteral("Offset nuisances")));

        m.mnuLanguageJa->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(m.mnuGame->title(), QStringLiteral("ゲーム(&G)"));
        QCOMPARE(m.mnuStart->text(), QStringLiteral("スタート(&S)"));
        QCOMPARE(help->CurrentPage(), QUrl(QStringLiteral("qrc:/help/settings.html")));
        QCOMPARE(help->Topics()->currentItem()->text(), QStringLiteral("ルール設定"));
    }

    // Every help page has its English page, reached through the same topics and links.
    void everyHelpPageInEnglish()
    {
        UseLanguage(GameLanguage::English);
        ShowHelp(kHelpContents);
        HelpWindow* help = OpenHelpWindow();
        QListWidget* topics = help->Topics();
        QCOMPARE(topics->count(), 8);
        for (int row = 0; row < topics->count(); ++row) {
            const QUrl page = topics->item(row)->data(Qt::UserRole).toUrl();
            QVERIFY2(page.toString().startsWith(QStringLiteral("qrc:/help/en/")), qPrintable(page.toString()));
            QVERIFY2(QFile::exists(QLatin1Char(':') + page.path()), qPrintable(page.toString()));
            QVERIFY2(QFile::exists(QStringLiteral(":/help/") + page.fileName()), qPrintable(page.toString()));
            help->Browser()->setSource(page);
            const QString text = help->Browser()->toPlainText();
            QVERIFY2(text.size() > 200, qPrintable(page.toString()));
            QVERIFY2(!HasJapanese(text), qPrintable(page.toString() + QStringLiteral(": ") + text.left(300)));
            QVERIFY2(!HasJapanese(topics->item(row)->text()), qPrintable(topics->item(row)->text()));
        }
    }

    // The pictures with words come in the language spoken, under the same names; the
    // others are the same in both.
    void letteredPictures()
    {
        const auto picture = [](GameLanguage language, const char* name) {
            UseLanguage(language);
            return QImage(QStringLiteral(":/images/") + QLatin1String(name));
        };
        for (const char* name : {"imgStart.png", "imgGameover.png", "img2PWin.png", "img2PLose.png"}) {
            const QImage japanese = picture(GameLanguage::Japanese, name);
            const QImage english = picture(GameLanguage::English, name);
            QVERIFY2(!japanese.isNull() && !english.isNull(), name);
            QCOMPARE(english.size(), japanese.size());
            QVERIFY2(english != japanese, name);
        }
        for (const char* name : {"imgc16t.png", "imgBack.png"})
            QCOMPARE(picture(GameLanguage::English, name), picture(GameLanguage::Japanese, name));
    }

    // The question boxes' buttons are Qt's own: in the language spoken, Japanese too.
    void questionButtons_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("yes");
        QTest::addColumn<QString>("no");
        QTest::newRow("Japanese") << false << "はじめからやり直しますか？" << "はい" << "いいえ";
        QTest::newRow("English") << true << "Start again from the beginning?" << "Yes" << "No";
    }

    void questionButtons()
    {
        QFETCH(bool, english);
        QFETCH(QString, question);
        QFETCH(QString, yes);
        QFETCH(QString, no);
        TfrmMain window(SettingsFor(2));
        if (english)
            window.Menu().mnuLanguageEn->trigger();
        QString shownQuestion, shownYes, shownNo;
        WhenModalOpens([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr)
                return;
            shownQuestion = box->text();
            shownYes = Visible(box->button(QMessageBox::Yes)->text());
            shownNo = Visible(box->button(QMessageBox::No)->text());
            box->button(QMessageBox::No)->click();
        });
        QVERIFY(!window.Confirm("はじめからやり直しますか？"));
        QCOMPARE(shownQuestion, question);
        QVERIFY2(shownYes.startsWith(yes), qPrintable(shownYes));
        QVERIFY2(shownNo.startsWith(no), qPrintable(shownNo));
    }

    // What the lower layers hand over is translated line by line; what the catalogue
    // does not know stays as it is.
    void coreTexts_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("question") << true << "ゲームの途中です。やり直しますか？" << "A game is in progress. Start again?";
        QTest::newRow("with a file") << true << "ファイルが見つかりません\n/usr/share/vozerore2/ORIGINAL.MID"
                                     << "File not found\n/usr/share/vozerore2/ORIGINAL.MID";
        QTest::newRow("two known lines")
            << true
            << "General MIDI のサウンドフォントが見つからないため、BGMを鳴らせません。\nDebian では timgm6mb-soundfont "
               "か fluid-soundfont-gm のパッケージを入れてください。"
            << "No General MIDI soundfont was found, so the music cannot play.\nOn Debian, install the package "
               "timgm6mb-soundfont or fluid-soundfont-gm.";
        QTest::newRow("unknown") << true << "知らない文\n2行目" << "知らない文\n2行目";
        QTest::newRow("Japanese as it is") << false << "ファイルが見つかりません\n/x.mid" << "ファイルが見つかりません\n/x.mid";
    }

    void coreTexts()
    {
        QFETCH(bool, english);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        UseLanguage(english ? GameLanguage::English : GameLanguage::Japanese);
        QCOMPARE(TranslateCoreText(text.toStdString()), shown);
    }

    // Japanese: no English word beyond the few the game always shows in English (and the
    // about box, which has always been in English).
    void noEnglishInTheJapaneseGame()
    {
        QStringList leaks;
        ForEachWindow(GameLanguage::Japanese, [&leaks](QWidget& window, const QString& name) {
            OnEveryPage(window, QStringLiteral("ja-") + name, [] {});
            if (name == QStringLiteral("about"))
                return;
            for (const ShownText& shown : TextsOf(window))
                if (const QStringList words = LeakedEnglish(shown.text);
                    !words.isEmpty() && !shown.text.endsWith(QStringLiteral(".vzreplay")))
                    leaks << name + QStringLiteral(": ") + shown.where + QStringLiteral(": ") + shown.text;
        });
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QLatin1Char('\n'))));
    }

    // English: no Japanese but the language entries and the rules' read-outs.
    void noJapaneseInTheEnglishGame()
    {
        QStringList leaks;
        ForEachWindow(GameLanguage::English, [&leaks](QWidget& window, const QString& name) {
            window.show();
            for (const ShownText& shown : TextsOf(window))
                if (HasJapanese(shown.text) && !shown.where.contains(QStringLiteral("mnuLanguage")))
                    leaks << name + QStringLiteral(": ") + shown.where + QStringLiteral(": ") + shown.text;
        });
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QLatin1Char('\n'))));
    }

    // English texts are longer: each control the game sizes still shows all of its text.
    void nothingClippedInEnglish()
    {
        QStringList clipped;
        ForEachWindow(GameLanguage::English, [&clipped](QWidget& window, const QString& name) {
            OnEveryPage(window, QStringLiteral("en-") + name, [&] {
                for (const QString& control : ClippedControls(window))
                    if (!clipped.contains(name + QStringLiteral(": ") + control))
                        clipped << name + QStringLiteral(": ") + control;
            });
        });
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
