/*
 * Builds the game's main window and ties its parts together: fixed-pixel panels, counters and
 * read-outs in a client area that a zoom helper scales, the menus, and the timers that drive play.
 * The game itself (form_), sound, commands, the opponent seat, replay keeping and watching, the
 * computer watch, the idle demo and net play each get a Reach of callbacks into this window.
 * ApplyMode is the central step: it turns the current WindowMode into rules that enable the menus
 * and start or stop the timers. Menu check marks are held in marks_ and copied onto the entries.
 * Shutdown runs once, from closeEvent or the destructor, and saves the settings.
 */
#include "window/TfrmMain.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "formats/IniFile.h"
#include "shell/Settings.h"
#include "shell/BackgroundMusic.h"
#include "dialogs/DialogLook.h"
#include "dialogs/CoreTexts.h"
#include "dialogs/HelpWindow.h"
#include "dialogs/SaveFailureMessage.h"
#include "window/FullScreen.h"
#include "window/IdleDemo.h"
#include "window/MenuKeyboard.h"
#include "window/NetPlay.h"
#include "window/NetRouteChoice.h"
#include "dialogs/TfrmNetMatch.h"
#include "window/OpponentSeat.h"
#include "window/ReplayKeeper.h"
#include "window/NetWatch.h"
#include "window/ReplayWatch.h"
#include "window/ComputerWatch.h"
#include "dialogs/TfrmReplay.h"
#include "window/MainWindowCommands.h"
#include "window/MainWindowSound.h"
#include "qt/QtBoardCanvas.h"
#include "qt/QtKeyboardState.h"
#include "qt/QtLabels.h"

namespace {

// The layout is in pixels at factor 1. The client area is 630×370 with both boards and 430 wide
// with one, the one-player read-outs sit 275 pixels from the left, and the window font is 12
// pixels times the zoom factor.
constexpr int kClientHeight = 370;
constexpr int kClientWidthTwoPlayers = 630;
constexpr int kClientWidthOnePlayer = 430;
constexpr int kOnePlayerLabelLeft = 275;
constexpr int kBevel = 2;
constexpr int kWindowFontPixels = 12;

// A pixel size, not a point size, keeps lettering in step with the pixel-placed controls whatever
// the screen's resolution. A zoom simply multiplies the pixels.
QFont PixelFont(const QString& family, int pixels, bool bold, bool italic = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// With no background the widget is not filled, so the bricks behind it show through. A background
// turns on auto-fill so that colour is painted.
void Colour(QWidget* widget, const QColor& text, const QColor* background)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    if (background != nullptr) {
        palette.setColor(QPalette::Window, *background);
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

// Plain text, so no label's text is ever read as rich text.
QLabel* MakeLabel(QWidget* parent, const char* name, QRect place)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    return label;
}

// "Next", "Damage", "Removed", "Wins": yellow lettering straight on the bricks.
QLabel* MakeCaption(QWidget* parent, const char* name, QRect place, const char* text, int pixels)
{
    QLabel* label = MakeLabel(parent, name, place);
    label->setFont(PixelFont(QStringLiteral("Arial"), pixels, true, true));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Colour(label, Qt::yellow, nullptr);
    label->setText(QLatin1String(text));
    return label;
}

// A counter: white digits on black, right-aligned.
QLabel* MakeCounter(QWidget* parent, const char* name, QPoint place)
{
    // Every counter is 41×24 pixels. The one colour object is shared by all calls.
    static const QColor black(Qt::black);
    QLabel* label = MakeLabel(parent, name, QRect(place, QSize(41, 24)));
    label->setFont(PixelFont(QStringLiteral("ＭＳ ゴシック"), 24, true));
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Colour(label, Qt::white, &black);
    label->setText(QStringLiteral("0"));
    return label;
}

// A one-player read-out: two lines of white on black.
QLabel* MakeReadOut(QWidget* parent, const char* name, int top)
{
    static const QColor black(Qt::black);
    QLabel* label = MakeLabel(parent, name, QRect(kOnePlayerLabelLeft, top, 120, 32));
    label->setFont(PixelFont(QStringLiteral("ＭＳ ゴシック"), 16, true));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Colour(label, Qt::white, &black);
    return label;
}

// A panel with a lowered bevel of 2 pixels around an image.
QFrame* MakePanel(QWidget* parent, const char* name, QRect place)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(kBevel);
    panel->setGeometry(place);
    return panel;
}

// The image is placed just inside the panel's bevel, at its own size.
ImageView* MakeImage(QFrame* panel, const char* name, const QImage& image)
{
    auto* view = new ImageView(panel, image);
    view->setObjectName(QLatin1String(name));
    view->setGeometry(kBevel, kBevel, image.width(), image.height());
    return view;
}

// The music timer restarts a piece that has played to its end: it runs only while a
// piece is open, so that a game without music never wakes for it.
void FollowMusic(QTimer& timer, const BackgroundMusic& music)
{
    // Called after anything that may open or close the music, so the timer tracks the music's
    // state.
    if (music.IsOpen())
        timer.start();
    else
        timer.stop();
}

}  // namespace

// Qt uses the substitute whenever the named family is missing, so the layout's font names work on
// systems that lack them.
void InstallFontSubstitutions()
{
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}

// The order of construction matters. labels_ exists before BuildControls attaches widgets to it,
// and keeper_ exists before form_ because the form is given its recorder. The sound and command
// callbacks read form_ and settings_, which are set only later, so those callbacks must not run
// before this constructor is done.
TfrmMain::TfrmMain(std::unique_ptr<IniFile> settings)
    : labels_(std::make_unique<QtLabels>())
{
    InstallFontSubstitutions();
    FrameMessageBoxesAsFixedDialogs();
    setObjectName(QStringLiteral("frmMain"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    setCursor(Qt::IBeamCursor);
    BuildControls();
    BuildMenu();
    ShareKeyboardWithMenus(*this);
    BuildTimers();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    BuildStatusLine();

    keyboard_ = std::make_unique<QtKeyboardState>(*this);
    sound_ = std::make_unique<MainWindowSound>(MainWindowSound::Reach{
        *this,
        records_.options,
        [this]() -> SoundEffects& { return form_->Sound(); },
        menu_.mnuWave,
        {menu_.mnuSelBGM0, menu_.mnuSelBGM1, menu_.mnuSelBGM2},
        [this](const QAction* entry) { return Marked(entry); },
        [this](QAction* entry, bool marked) { SetMark(entry, marked); },
    });
    opponent_ = std::make_unique<OpponentSeat>(*keyboard_, sound_->Joysticks());
    commands_ = std::make_unique<MainWindowCommands>(MainWindowCommands::Reach{
        *this,
        records_,
        sound_->Joysticks(),
        [this]() -> MainForm& { return *form_; },
        [this]() -> IniFile& { return *settings_; },
    });
    // A null store passed in means the default settings store.
    settings_ = settings ? std::move(settings) : CreateSettingsStore();
    // A value of 0 means no factor chosen: FitZoomToScreen then picks a default from the screen's
    // width, and Shutdown stores nothing.
    zoomSetting_ = LoadZoom(*settings_);
    // Until a language is chosen the game speaks Japanese, Qt's own buttons included.
    UseLanguage(LoadLanguage(*settings_).value_or(GameLanguage::Japanese));
    // Sets the language mark by hand, because the menu was built with Japanese marked.
    SetMark(CurrentLanguage() == GameLanguage::English ? menu_.mnuLanguageEn : menu_.mnuLanguageJa, true);
    Retranslate();
    // The canvas lettering depends on the language, so it is loaded after the language is set;
    // ChooseLanguage does the same.
    canvas_.LoadLettering();
    // The full-screen helper gets the native two-player size and a callback that gives the current
    // client width, so it can fit the one-player layout as well.
    fullScreen_ = std::make_unique<FullScreen>(FullScreen::Reach{
        *this,
        *controls_.client,
        zoom_,
        QSize(kClientWidthTwoPlayers, kClientHeight),
        [this] { return QSize(clientWidth_, kClientHeight); },
        [this](int factor) { ShowAtZoom(factor); },
    });
    // Runs before the window is shown, with an estimated title bar; showEvent runs it again once
    // the real frame is known.
    FitZoomToScreen();
    opponent_->Choose(LoadOpponent(*settings_));
    // The opponent entries are in level order, so a level indexes its own entry.
    SetMark(OpponentEntries()[static_cast<std::size_t>(opponent_->Chosen())], true);
    // Remembers which opponent the wins were counted against. StartWinsAgainIfOpponentChanged
    // compares with this.
    winsOpponent_ = opponent_->Chosen();
    keeper_ = std::make_unique<ReplayKeeper>(*this, [this] { return opponent_->Chosen(); });
    const Platform platform{*this, *labels_, canvas_, opponent_->Keyboard(), opponent_->Joysticks(), sound_->Waves()};
    form_ = std::make_unique<MainForm>(records_, platform);
    form_->SetLabelWording(BoardWording());
    form_->FormCreate(*settings_);
    form_->SetRecorder(&keeper_->Recorder());
    // A replay draws into this window's own labels, canvas and sound. The hand-over callbacks save
    // and restore the live drawing around it.
    watch_ = std::make_unique<ReplayWatch>(ReplayWatch::Stage{
        SimRunner::ShownOn{*this, *labels_, canvas_, sound_->Waves()},
        [this] { HandOverToReplay(); },
        [this] { TakeBackFromReplay(); },
        [this](const QString& caption) { setWindowTitle(caption); },
    });
    computerWatch_ = std::make_unique<ComputerWatch>(
        ComputerWatch::Reach{*this, *form_, *keeper_, *watch_, *menu_.mnuWatchComputer});
    // The idle demo may run only while the window is idle, not held by a dialog, and not shutting
    // down.
    idleDemo_ = std::make_unique<IdleDemo>(
        IdleDemo::Reach{*this, *computerWatch_, *watch_, [this] { return Mode() == WindowMode::Idle && !held_ && !shutDown_; }});
    net_ = new NetPlay(NetPlay::Reach{
        *this,
        records_,
        opponent_->Keyboard(),
        sound_->Joysticks(),
        *form_,
        [this](const MatchRecorder::Replay& replay) { keeper_->Keep(replay); },
        [this](bool lent) {
            // When the boards are lent, the form leaves its own match first and then the drawing
            // is saved. When they are given back, the drawing and labels are restored.
            if (lent) {
                form_->LeaveMatch();
                LendBoardsToNetMatch();
            } else {
                TakeBackBoardsFromNetMatch();
            }
        },
        [this] { ApplyMode(); },
        [this] { ShowNetStatus(); },
    });
    // Follows whatever music the settings opened in FormCreate.
    FollowMusic(*tmrMidi_, sound_->Music());
    // A missing setting counts as off, for full screen here and for the idle demo below.
    if (LoadFullScreen(*settings_).value_or(false))
        ShowFullScreen(true);
    if (LoadIdleDemo(*settings_).value_or(false)) {
        SetMark(menu_.mnuIdleDemo, true);
        idleDemo_->SetEnabled(true);
    }
}

// The parts are complete types here, so their destructors run from this one: the game
// first, then the settings store, the commands and the sound.
TfrmMain::~TfrmMain() { Shutdown(); }

// Creates the client area and its controls at their factor-1 places. Zooming and the player count
// later move and resize them only through zoom_.
void TfrmMain::BuildControls()
{
    Controls& c = controls_;
    c.client = new QWidget(this);
    c.client->setObjectName(QStringLiteral("client"));
    c.client->setFont(PixelFont(QStringLiteral("ＭＳ Ｐゴシック"), kWindowFontPixels, false));
    c.client->setFocusPolicy(Qt::StrongFocus);
    setCentralWidget(c.client);

    // The background picture stays black until PrepareClientArea tiles bricks onto it.
    imgClient_ = QImage(kClientWidthTwoPlayers, kClientHeight, QImage::Format_RGB32);
    imgClient_.fill(Qt::black);
    auto* imgClient = new ImageView(c.client, imgClient_);
    imgClient->setObjectName(QStringLiteral("imgClient"));
    c.imgClient = imgClient;

    c.pnlMain = MakePanel(c.client, "pnlMain", QRect(20, 20, 228, 324));
    c.pnlMain2 = MakePanel(c.client, "pnlMain2", QRect(380, 20, 228, 324));
    c.pnlNext = MakePanel(c.client, "pnlNext", QRect(268, 50, 36, 68));
    c.pnlNext2 = MakePanel(c.client, "pnlNext2", QRect(324, 50, 36, 68));
    ImageView* imgMain = MakeImage(c.pnlMain, "imgMain", canvas_.Shown(0));
    ImageView* imgMain2 = MakeImage(c.pnlMain2, "imgMain2", canvas_.Shown(1));
    ImageView* imgNext1 = MakeImage(c.pnlNext, "imgNext1", canvas_.Next(0));
    ImageView* imgNext2 = MakeImage(c.pnlNext2, "imgNext2", canvas_.Next(1));
    // The canvas outlives the views: a repaint asked for after a view has gone does nothing.
    const auto repaint = [](ImageView* view) {
        // QPointer goes null when the view is deleted, so a late repaint request does nothing.
        return [view = QPointer<ImageView>(view)](const QRect& changed) {
            if (view)
                view->ShowChanged(changed);
        };
    };
    const auto repaintAll = [](ImageView* view) {
        return [view = QPointer<ImageView>(view)] {
            if (view)
                view->ShowAll();
        };
    };
    // Board 0 is the left player and board 1 the right. A board repaints only the changed
    // rectangle, while its next-piece picture is always shown whole.
    canvas_.SetRepaintHandlers(0, repaint(imgMain), repaintAll(imgNext1));
    canvas_.SetRepaintHandlers(1, repaint(imgMain2), repaintAll(imgNext2));

    QLabel* lblInfo1 = MakeCaption(c.client, "lblInfo1", QRect(272, 16, 81, 32), "Next", 29);
    QLabel* lblInfo2 = MakeCaption(c.client, "lblInfo2", QRect(248, 128, 129, 32), "Damage", 24);
    QLabel* lblInfo3 = MakeCaption(c.client, "lblInfo3", QRect(248, 200, 129, 32), "Removed", 24);
    QLabel* lblInfo4 = MakeCaption(c.client, "lblInfo4", QRect(248, 272, 129, 32), "Wins", 24);
    QLabel* lblojama1 = MakeCounter(c.client, "lblojama1", QPoint(266, 168));
    QLabel* lblojama2 = MakeCounter(c.client, "lblojama2", QPoint(322, 168));
    QLabel* lblRemove1 = MakeCounter(c.client, "lblRemove1", QPoint(265, 240));
    QLabel* lblRemove2 = MakeCounter(c.client, "lblRemove2", QPoint(321, 240));
    QLabel* lblWin1 = MakeCounter(c.client, "lblWin1", QPoint(265, 304));
    QLabel* lblWin2 = MakeCounter(c.client, "lblWin2", QPoint(321, 304));
    // These widgets are hidden in the one-player layout by ArrangeControls.
    c.twoPlayerGroup = {c.pnlMain2, c.pnlNext2, lblInfo1,   lblInfo2,   lblInfo3, lblInfo4,
                        lblWin1,    lblWin2,    lblojama1, lblojama2, lblRemove1, lblRemove2};

    c.lbl1pLevel = MakeReadOut(c.client, "lbl1pLevel", 122);
    c.lbl1pScore = MakeReadOut(c.client, "lbl1pScore", 164);
    c.lbl1pChain = MakeReadOut(c.client, "lbl1pChain", 206);
    c.lbl1pKillnum = MakeReadOut(c.client, "lbl1pKillnum", 248);
    c.lbl1pBonus = MakeReadOut(c.client, "lbl1pBonus", 290);

    // Ties each of the game's labels to its widget, so text the game sets for a label shows there.
    const std::pair<Label, QLabel*> attached[] = {
        {Label::lblojama1, lblojama1},       {Label::lblojama2, lblojama2},
        {Label::lblRemove1, lblRemove1},     {Label::lblRemove2, lblRemove2},
        {Label::lblWin1, lblWin1},           {Label::lblWin2, lblWin2},
        {Label::lbl1pLevel, c.lbl1pLevel},   {Label::lbl1pScore, c.lbl1pScore},
        {Label::lbl1pChain, c.lbl1pChain},   {Label::lbl1pKillnum, c.lbl1pKillnum},
        {Label::lbl1pBonus, c.lbl1pBonus},
    };
    for (const auto& [label, widget] : attached)
        labels_->Attach(label, widget);

    clientWidth_ = kClientWidthTwoPlayers;
    c.client->setFixedSize(kClientWidthTwoPlayers, kClientHeight);
    c.imgClient->setGeometry(0, 0, kClientWidthTwoPlayers, kClientHeight);
    // Every control of the client area grows with the zoom, the panels' pictures too.
    for (QWidget* widget : c.client->findChildren<QWidget*>())
        zoom_.Add(widget);
}

// The bar stays hidden until ShowNetStatus has text to show.
void TfrmMain::BuildStatusLine()
{
    netStatus_ = new QLabel(statusBar());
    netStatus_->setObjectName(QStringLiteral("lblNetStatus"));
    netStatus_->setTextFormat(Qt::PlainText);
    netStatus_->setAlignment(Qt::AlignCenter);
    netStatus_->setWordWrap(true);
    statusBar()->setObjectName(QStringLiteral("netStatusBar"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(netStatus_, 1);
    statusBar()->hide();
}

QAction* TfrmMain::AddEntry(QMenu* menu, const char* name, const char* caption, std::function<void()> handler)
{
    // A null caption gives an entry with no text that Retranslate never touches. Otherwise the
    // untranslated source text is kept so the entry can be translated again.
    QAction* entry = menu->addAction(caption != nullptr ? tr(caption) : QString());
    entry->setObjectName(QLatin1String(name));
    if (caption != nullptr)
        captions_.emplace_back(entry, caption);
    // Qt turns a checkable entry over before it reports the choice: the marks are put
    // back first, and only the handler moves them.
    connect(entry, &QAction::triggered, this, [this, handler = std::move(handler)] {
        ApplyMarks();
        handler();
    });
    return entry;
}

QAction* TfrmMain::AddMarkedEntry(QMenu* menu, const char* name, const char* caption, bool marked,
                                  std::function<void()> handler)
{
    // marks_ is the source of truth for the check state; the entry's own checked flag only mirrors
    // it through ApplyMarks.
    QAction* entry = AddEntry(menu, name, caption, std::move(handler));
    entry->setCheckable(true);
    marks_[entry] = marked;
    entry->setChecked(marked);
    return entry;
}

QMenu* TfrmMain::AddMenu(QWidget* parent, const char* name, const char* caption)
{
    // Attaches the menu to a bar or to a parent menu. A parent of any other type only owns it.
    auto* menu = new QMenu(tr(caption), parent);
    menu->setObjectName(QLatin1String(name));
    if (auto* bar = qobject_cast<QMenuBar*>(parent))
        bar->addMenu(menu);
    else if (auto* above = qobject_cast<QMenu*>(parent))
        above->addMenu(menu);
    captions_.emplace_back(menu->menuAction(), caption);
    return menu;
}

void TfrmMain::Retranslate()
{
    // Translates the stored source texts again into the current language.
    for (const auto& [entry, caption] : captions_)
        entry->setText(tr(caption));
    // During construction Retranslate runs before form_ exists, so the board wording is set when
    // the form is made.
    if (form_)
        form_->SetLabelWording(BoardWording());
}

LabelWording TfrmMain::BoardWording()
{
    // The game's own words are the default wording: in Japanese the boards show what
    // they always showed.
    if (CurrentLanguage() == GameLanguage::Japanese)
        return {};
    LabelWording wording;
    wording.level = tr("Level\n%1").toStdString();
    wording.score = tr("Score\n%1").toStdString();
    wording.caught = tr("%1 匹").toStdString();
    wording.chain = tr("%1 れんさ").toStdString();
    wording.linesRule = tr("オリジナル\n ルール").toStdString();
    wording.groupsRule = tr("ぽよぽよ\n ルール").toStdString();
    return wording;
}

void TfrmMain::changeEvent(QEvent* event)
{
    // Any language-change event retranslates the menus and board wording.
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QMainWindow::changeEvent(event);
}

void TfrmMain::BuildMenu()
{
    MainMenu& m = menu_;
    QMenuBar* bar = menuBar();
    // The window uses an I-beam cursor, so the menu bar sets the usual arrow for itself.
    bar->setCursor(Qt::ArrowCursor);

    m.mnuGame = AddMenu(bar, "mnuGame", QT_TR_NOOP("ゲーム(&G)"));
    m.mnuStart = AddEntry(m.mnuGame, "mnuStart", QT_TR_NOOP("スタート(&S)"), [this] { ChooseStart(); });
    m.mnuStart->setShortcut(Qt::Key_F2);
    m.mnuPause = AddMarkedEntry(m.mnuGame, "mnuPause", QT_TR_NOOP("一時停止(&P)"), false, [this] {
        // During a net match, pause goes to the net session rather than to the local game.
        if (net_ && net_->Active())
            net_->PausePressed();
        else
            form_->ChoosePause();
    });
    m.mnuPause->setShortcut(Qt::Key_F9);
    m.mnuHighScore =
        AddEntry(m.mnuGame, "mnuHighScore", QT_TR_NOOP("ハイスコア(&H)..."), [this] { commands_->ShowHighScores(); });
    m.mnuReplay = AddEntry(m.mnuGame, "mnuReplay", QT_TR_NOOP("リプレイ(&R)..."), [this] { ChooseReplay(); });
    m.mnuWatchComputer = AddEntry(m.mnuGame, "mnuWatchComputer", QT_TR_NOOP("観戦(&W)..."),
                                  [this] { computerWatch_->Choose(); });
    // It may be chosen whenever a replay may be watched.
    connect(m.mnuReplay, &QAction::changed, m.mnuWatchComputer,
            [&m] { m.mnuWatchComputer->setEnabled(m.mnuReplay->isEnabled()); });
    m.mnuNetMatch = AddEntry(m.mnuGame, "mnuNetMatch", QT_TR_NOOP("ネット対戦(&N)..."), [this] { ChooseNetMatch(); });
    m.mnuDisconnect = AddEntry(m.mnuGame, "mnuDisconnect", QT_TR_NOOP("切断(&D)"), [this] { net_->Leave(); });
    m.mnuGame->addSeparator()->setObjectName(QStringLiteral("separatorPlayers"));
    // The action groups make Qt treat each set as exclusive, and SetMark clears the rest of a
    // group in marks_ to match.
    auto* players = new QActionGroup(this);
    m.mnuOnePlayer =
        AddMarkedEntry(m.mnuGame, "mnuOnePlayer", QT_TR_NOOP("&1Player"), false, [this] { ChoosePlayers(1); });
    m.mnuOnePlayer->setShortcut(Qt::Key_F11);
    m.mnuOnePlayer->setData(1);
    m.mnuTwoPlayers =
        AddMarkedEntry(m.mnuGame, "mnuTwoPlayers", QT_TR_NOOP("&2Players"), true, [this] { ChoosePlayers(2); });
    m.mnuTwoPlayers->setShortcut(Qt::Key_F12);
    m.mnuTwoPlayers->setData(2);
    players->addAction(m.mnuOnePlayer);
    players->addAction(m.mnuTwoPlayers);
    m.mnuGame->addSeparator()->setObjectName(QStringLiteral("separatorExit"));
    m.mnuExit = AddEntry(m.mnuGame, "mnuExit", QT_TR_NOOP("終了(&X)"), [this] { commands_->ExitGame(); });
    m.mnuExit->setShortcut(Qt::CTRL | Qt::Key_X);

    m.mnuOption = AddMenu(bar, "mnuOption", QT_TR_NOOP("オプション(&O)"));
    m.mnuHandicap =
        AddEntry(m.mnuOption, "mnuHandicap", QT_TR_NOOP("設定(&H)..."), [this] { commands_->EditRules(); });
    m.mnuHandicap->setShortcut(Qt::Key_F4);
    m.mnuKeycustom =
        AddEntry(m.mnuOption, "mnuKeycustom", QT_TR_NOOP("操作設定(&K)..."), [this] { commands_->EditKeys(); });
    m.mnuOpponent = AddMenu(m.mnuOption, "mnuOpponent", QT_TR_NOOP("対戦相手(&V)"));
    auto* opponents = new QActionGroup(this);
    m.mnuOpponent0 =
        AddMarkedEntry(m.mnuOpponent, "mnuOpponent0", QT_TR_NOOP("人間(&H)"), true, [this] { ChooseOpponent(0); });
    m.mnuOpponent1 = AddMarkedEntry(m.mnuOpponent, "mnuOpponent1", QT_TR_NOOP("コンピュータ: よわい(&1)"), false,
                                    [this] { ChooseOpponent(1); });
    m.mnuOpponent2 = AddMarkedEntry(m.mnuOpponent, "mnuOpponent2", QT_TR_NOOP("コンピュータ: ふつう(&2)"), false,
                                    [this] { ChooseOpponent(2); });
    m.mnuOpponent3 = AddMarkedEntry(m.mnuOpponent, "mnuOpponent3", QT_TR_NOOP("コンピュータ: つよい(&3)"), false,
                                    [this] { ChooseOpponent(3); });
    m.mnuOpponent4 = AddMarkedEntry(m.mnuOpponent, "mnuOpponent4", QT_TR_NOOP("コンピュータ: さいきょう(&4)"), false,
                                    [this] { ChooseOpponent(4); });
    // The entries' data hold their levels, from kPersonOpponent upward in menu order.
    for (int level = kPersonOpponent; QAction* entry : OpponentEntries()) {
        entry->setData(level++);
        opponents->addAction(entry);
    }
    m.mnuOption->addSeparator()->setObjectName(QStringLiteral("separatorSound"));
    m.mnuMusic = AddMenu(m.mnuOption, "mnuMusic", QT_TR_NOOP("&BGM"));
    auto* music = new QActionGroup(this);
    // Each music entry gets its own handler for its tag, and the music timer follows the outcome.
    const auto chooseMusic = [this](int tag) {
        return [this, tag] {
            sound_->ChooseMusic(tag);
            FollowMusic(*tmrMidi_, sound_->Music());
        };
    };
    m.mnuSelBGM0 =
        AddMarkedEntry(m.mnuMusic, "mnuSelBGM0", QT_TR_NOOP("BGMなし(&N)"), false, chooseMusic(0));
    m.mnuSelBGM1 =
        AddMarkedEntry(m.mnuMusic, "mnuSelBGM1", QT_TR_NOOP("オリジナル(&O)"), false, chooseMusic(1));
    m.mnuSelBGM2 =
        AddMarkedEntry(m.mnuMusic, "mnuSelBGM2", QT_TR_NOOP("バトル(&B)"), true, chooseMusic(2));
    // The data of each entry holds its tag, 0 to 2, in menu order.
    for (int tag = 0; QAction* entry : {m.mnuSelBGM0, m.mnuSelBGM1, m.mnuSelBGM2}) {
        entry->setData(tag++);
        music->addAction(entry);
    }
    m.mnuWave =
        AddMarkedEntry(m.mnuOption, "mnuWave", QT_TR_NOOP("効果音あり(&W)"), true, [this] { sound_->ToggleSoundEffects(); });
    // The language menu names itself and both languages in both, so that anyone finds
    // it; only the access letters follow the language spoken.
    m.mnuLanguage = AddMenu(m.mnuOption, "mnuLanguage", QT_TR_NOOP("言語 / Language(&L)"));
    auto* languages = new QActionGroup(this);
    m.mnuLanguageJa = AddMarkedEntry(m.mnuLanguage, "mnuLanguageJa", QT_TR_NOOP("日本語(&J)"), true,
                                     [this] { ChooseLanguage(GameLanguage::Japanese); });
    m.mnuLanguageEn = AddMarkedEntry(m.mnuLanguage, "mnuLanguageEn", QT_TR_NOOP("English(&E)"), false,
                                     [this] { ChooseLanguage(GameLanguage::English); });
    languages->addAction(m.mnuLanguageJa);
    languages->addAction(m.mnuLanguageEn);
    m.mnuIdleDemo =
        AddMarkedEntry(m.mnuOption, "mnuIdleDemo", QT_TR_NOOP("待機中にデモ(&D)"), false, [this] { ChooseIdleDemo(); });
    m.mnuOption->addSeparator()->setObjectName(QStringLiteral("separatorZoom"));
    m.mnuZoom = AddMenu(m.mnuOption, "mnuZoom", QT_TR_NOOP("表示倍率(&Z)"));
    auto* zoom = new QActionGroup(this);
    m.mnuZoom1 = AddMarkedEntry(m.mnuZoom, "mnuZoom1", QT_TR_NOOP("等倍(&1)"), true, [this] { ChooseZoom(1); });
    m.mnuZoom2 = AddMarkedEntry(m.mnuZoom, "mnuZoom2", QT_TR_NOOP("2倍(&2)"), false, [this] { ChooseZoom(2); });
    m.mnuZoom3 = AddMarkedEntry(m.mnuZoom, "mnuZoom3", QT_TR_NOOP("3倍(&3)"), false, [this] { ChooseZoom(3); });
    // The data of each zoom entry holds its factor, which ApplyMode and FitZoomToScreen compare
    // with the largest factor that fits.
    for (int factor = kSmallestZoom; QAction* entry : ZoomEntries()) {
        entry->setData(factor++);
        zoom->addAction(entry);
    }
    m.mnuFullScreen =
        AddMarkedEntry(m.mnuOption, "mnuFullScreen", QT_TR_NOOP("全画面(&F)"), false, [this] { ChooseFullScreen(); });
    // F11 chooses one player: the desktop's other key for full screen, on either Enter.
    m.mnuFullScreen->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});

    m.mnuHelp = AddMenu(bar, "mnuHelp", QT_TR_NOOP("ヘルプ(&H)"));
    m.mnuCallHelp =
        AddEntry(m.mnuHelp, "mnuCallHelp", QT_TR_NOOP("ヘルプ目次(&C)"), [this] { commands_->ShowHelpContents(); });
    m.mnuCallHelp->setShortcut(Qt::Key_F1);
    m.mnuHelp->addSeparator()->setObjectName(QStringLiteral("separatorAbout"));
    m.mnuAbout = AddEntry(m.mnuHelp, "mnuAbout", QT_TR_NOOP("バージョン情報(&A)..."), [this] { commands_->ShowAbout(); });
}

void TfrmMain::BuildTimers()
{
    // All timers are made stopped; ApplyMode and FollowMusic start them. The main timer ticks the
    // game every 150 ms and the joystick timer polls every 50 ms. The music check needs no
    // precision, so it uses a coarse 1 s timer.
    const auto make = [this](const char* name, int interval) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QLatin1String(name));
        timer->setInterval(interval);
        timer->setTimerType(Qt::PreciseTimer);
        return timer;
    };
    tmrMain_ = make("tmrMain", 150);
    tmrJoystick_ = make("tmrJoystick", 50);
    tmrMidi_ = make("tmrMidi", 1000);
    tmrMidi_->setTimerType(Qt::CoarseTimer);
    connect(tmrMain_, &QTimer::timeout, this, [this] { tmrMainTimer(); });
    connect(tmrJoystick_, &QTimer::timeout, this, [this] { form_->tmrJoystickTimer(); });
    connect(tmrMidi_, &QTimer::timeout, this, [this] { sound_->MidiTimer(); });
}

bool TfrmMain::Marked(const QAction* entry) const
{
    // An entry never marked counts as unmarked.
    const auto found = marks_.find(entry);
    return found != marks_.end() && found->second;
}

void TfrmMain::SetMark(QAction* entry, bool marked)
{
    // MenuAction may return null, and that is ignored here.
    if (entry == nullptr)
        return;
    // Marking one entry of a group clears every other entry of it in marks_. Unmarking leaves the
    // others as they are.
    if (marked && entry->actionGroup() != nullptr)
        for (QAction* other : entry->actionGroup()->actions())
            marks_[other] = false;
    marks_[entry] = marked;
    ApplyMarks();
}

void TfrmMain::ApplyMarks()
{
    // Unmark first, so that a radio group never sees two marks at once.
    for (const bool pass : {false, true})
        for (const auto& [entry, marked] : marks_)
            if (marked == pass)
                entry->setChecked(marked);
}

QAction* TfrmMain::MenuAction(MenuItem item) const
{
    // An item not listed gives null, which the callers treat as disabled and unmarked.
    switch (item) {
    case MenuItem::Pause: return menu_.mnuPause;
    case MenuItem::Option: return menu_.mnuOption->menuAction();
    case MenuItem::Help: return menu_.mnuHelp->menuAction();
    case MenuItem::OnePlayer: return menu_.mnuOnePlayer;
    case MenuItem::TwoPlayers: return menu_.mnuTwoPlayers;
    }
    return nullptr;
}

// Any timer other than Main is the joystick timer.
QTimer* TfrmMain::TimerOf(Timer timer) const { return timer == Timer::Main ? tmrMain_ : tmrJoystick_; }

bool TfrmMain::TimerEnabled(Timer timer) const { return TimerOf(timer)->isActive(); }

bool TfrmMain::MenuEnabled(MenuItem item) const
{
    const QAction* entry = MenuAction(item);
    return entry != nullptr && entry->isEnabled();
}

bool TfrmMain::MenuChecked(MenuItem item) const { return Marked(MenuAction(item)); }

void TfrmMain::SetMenuChecked(MenuItem item, bool checked) { SetMark(MenuAction(item), checked); }

void TfrmMain::ShowMode(PlayMode, bool held)
{
    // A held window keeps both timers stopped in ApplyMode and keeps the idle demo away; the mode
    // itself is read back from form_ in Mode().
    held_ = held;
    ApplyMode();
}

WindowMode TfrmMain::Mode() const
{
    // Before form_ exists the play mode counts as idle. Watching a replay (live_ set) and watching
    // a net match count alike.
    return WindowModeOf(form_ ? form_->Mode() : PlayMode::Idle, live_.has_value() || watchingNetMatch_,
                        net_ ? net_->Phase() : std::nullopt);
}

void TfrmMain::SetWatchingNetMatch(bool watching)
{
    watchingNetMatch_ = watching;
    ApplyMode();
}

void TfrmMain::ApplyMode()
{
    const WindowMode mode = Mode();
    const ModeRules rules = RulesOf(mode);
    const MainMenu& m = menu_;
    // First every menu entry and menu follows rules.menus; the lines after this then override
    // particular entries, so this blanket pass must come first.
    for (QAction* entry : menuBar()->findChildren<QAction*>())
        entry->setEnabled(rules.menus);
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        menu->menuAction()->setEnabled(rules.menus);
    m.mnuStart->setEnabled(rules.start);
    m.mnuPause->setEnabled(rules.pause);
    SetMark(m.mnuPause, rules.paused);
    m.mnuReplay->setEnabled(rules.replay);
    m.mnuNetMatch->setEnabled(rules.netMatch);
    m.mnuDisconnect->setEnabled(rules.disconnect);
    for (QAction* entry : {m.mnuOnePlayer, m.mnuTwoPlayers, m.mnuHandicap, m.mnuOpponent->menuAction()})
        entry->setEnabled(rules.offline);
    // Both the submenu's action and the submenu itself follow the offline rule.
    m.mnuOpponent->setEnabled(rules.offline);
    for (QAction* entry : ZoomEntries())
        entry->setEnabled(rules.menus && entry->data().toInt() <= largestZoom_);
    // Switching on a running timer leaves its rhythm alone.
    const auto run = [](QTimer* timer, bool running) {
        if (!running)
            timer->stop();
        else if (!timer->isActive())
            timer->start();
    };
    // Held or shut down, neither timer runs whatever the mode allows.
    const bool timersMayRun = !held_ && !shutDown_;
    run(tmrMain_, timersMayRun && rules.mainTimer);
    run(tmrJoystick_, timersMayRun && rules.joystickTimer);
    if (rules.netCaption)
        ShowNetStatus();
    else
        statusBar()->hide();
    // A replay being watched names itself.
    if (!rules.netCaption && mode != WindowMode::WatchingReplay)
        setWindowTitle(CaptionWithOpponent(rules.paused));
    // The idle demo is told after the timers are set, so it sees the new state.
    if (idleDemo_)
        idleDemo_->ModeChanged();
    if (mode == WindowMode::Idle) {
        // A match is over or left: once its recording is finished, the wins may start again.
        StartWinsAgainIfOpponentChanged();
        if (keeper_ && keeper_->Recorder().Recording())
            QTimer::singleShot(0, this, [this] { StartWinsAgainIfOpponentChanged(); });
    }
}

// The net match's state shows below the boards, where it hides nothing of them, and in
// the caption.
void TfrmMain::ShowNetStatus()
{
    const QString status = net_->StatusText();
    // The text is set only when it changes. An empty status hides the bar.
    if (netStatus_->text() != status)
        netStatus_->setText(status);
    statusBar()->setVisible(!status.isEmpty());
    setWindowTitle(net_->Caption());
}

// "Vozerore! 2 - vs コンピュータ (つよい)", and " - Pause" after it while paused.
QString TfrmMain::CaptionWithOpponent(bool paused) const
{
    QString caption = QString::fromUtf8(kApplicationTitle);
    // The computer is named only in a two-player game that the computer plays.
    if (opponent_ && opponent_->ComputerPlays() && records_.options.Players == 2)
        caption += tr(" - vs コンピュータ (%1)").arg(ComputerStrengthName(opponent_->Seated()));
    if (paused)
        caption += QStringLiteral(" - Pause");
    return caption;
}

void TfrmMain::PrepareClientArea()
{
    clientWidth_ = kClientWidthTwoPlayers;
    SizeClient();
    QPainter painter(&imgClient_);
    const QImage brick = QImage(QStringLiteral(":/images/imgRenga.png")).convertToFormat(QImage::Format_RGB32);
    // Tiles the 32-pixel brick over the widest layout. At 630×370 the loops draw 21 columns (0 to
    // 20, 672 px) and 13 rows (0 to 12, 416 px), enough to cover the edges.
    for (int i = 0; i <= kClientWidthTwoPlayers / 32 + 1; ++i)
        for (int j = 0; j <= kClientHeight / 32 + 1; ++j)
            painter.drawImage(32 * i, 32 * j, brick);
    painter.end();
    // The background view repaints whole once the painter has finished.
    controls_.imgClient->ShowAll();
}

void TfrmMain::ArrangeControls(int players)
{
    Controls& c = controls_;
    // Any player count other than 1 gives the two-player layout.
    const bool one = players == 1;
    const int width = one ? kClientWidthOnePlayer : kClientWidthTwoPlayers;
    clientWidth_ = width;
    SizeClient();
    // Places are given in factor-1 pixels; zoom_ scales them to the current factor.
    zoom_.SetGeometry(c.imgClient, QRect(0, 0, width, kClientHeight));
    c.pnlMain->show();
    c.pnlNext->show();
    for (QWidget* widget : c.twoPlayerGroup)
        widget->setVisible(!one);
    for (QLabel* label : {c.lbl1pLevel, c.lbl1pScore, c.lbl1pChain, c.lbl1pKillnum, c.lbl1pBonus})
        label->setVisible(one);
    if (one) {
        const std::pair<QLabel*, int> tops[] = {
            {c.lbl1pLevel, 122}, {c.lbl1pScore, 164}, {c.lbl1pChain, 206}, {c.lbl1pKillnum, 248}, {c.lbl1pBonus, 290}};
        for (const auto& [label, top] : tops)
            zoom_.Move(label, QPoint(kOnePlayerLabelLeft, top));
        // With one player the next-piece panel moves up beside the board, into the space of the
        // hidden right side.
        zoom_.Move(c.pnlNext, QPoint(275, 20));
    } else {
        zoom_.Move(c.pnlNext, QPoint(268, 50));
    }
    // The window takes its new size now, so that it is centred with it.
    layout()->activate();
}

void TfrmMain::CenterWindow()
{
    // Nothing is moved in full screen or without a screen.
    const QScreen* display = screen();
    if (display == nullptr || IsFullScreen())
        return;
    const QRect area = display->geometry();
    const QSize size = frameGeometry().size();
    // Centres the whole frame, title bar included, on the screen. For example, a 1920-pixel-wide
    // screen and a 660-pixel frame give x = 630.
    move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

bool TfrmMain::Confirm(const std::string& question)
{
    // Yes is the default button and Esc answers No. The question is translated from the game's own
    // text.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Vododidi!"), TranslateCoreText(question),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    const bool yes = box.exec() == QMessageBox::Yes;
    // After the box closes the window takes focus back, so play keys go to it again.
    activateWindow();
    return yes;
}

void TfrmMain::SetWindowVisible(bool visible)
{
    setVisible(visible);
    if (visible)
        activateWindow();
}

std::string TfrmMain::AskHighScoreName(int table, int rank) { return commands_->AskHighScoreName(table, rank); }

void TfrmMain::StartMusic() { sound_->StartMusic(); }

void TfrmMain::StopMusic() { sound_->StopMusic(); }

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Everything is saved before the close is accepted. The destructor calls Shutdown again, but
    // the second call does nothing.
    Shutdown();
    event->accept();
}

// The window's frame is known only once it is shown: centre it again with it.
void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only a show asked for by the program refits and centres. A show from the window system, such
    // as a restore from minimized, keeps the window where it is.
    if (event->spontaneous())
        return;
    WatchScreen();
    FitZoomToScreen();
    CenterWindow();
}

void TfrmMain::Shutdown()
{
    // Runs only once, although both closeEvent and the destructor call it.
    if (shutDown_)
        return;
    shutDown_ = true;
    // The demo, a replay being watched and a net match end before the timers stop and the game is
    // saved.
    if (idleDemo_)
        idleDemo_->SetEnabled(false);
    if (watch_)
        watch_->Stop();
    if (net_)
        net_->Leave();
    // The help has no owner window: it goes with this one, so that the run ends.
    CloseHelp();
    tmrMain_->stop();
    tmrJoystick_->stop();
    tmrMidi_->stop();
    if (form_) {
        // A match still being played is kept as it stands.
        form_->AbandonMatch();
        // A setting is saved only if the player chose it this run; otherwise the stored value, or
        // its absence, stays as it was.
        form_->FormDestroy(*settings_);
        // The factor is stored once there is one: a default that fits this screen need not
        // fit the next.
        if (zoomSetting_ != 0)
            SaveZoom(*settings_, zoomSetting_);
        if (fullScreenChosen_)
            SaveFullScreen(*settings_, IsFullScreen());
        if (idleDemoChosen_)
            SaveIdleDemo(*settings_, Marked(menu_.mnuIdleDemo));
        if (opponentChosen_)
            SaveOpponent(*settings_, opponent_->Chosen());
        if (languageChosen_)
            SaveLanguage(*settings_, CurrentLanguage());
        // Ended by a signal (a logout, kill), nobody may be there to answer a box.
        const std::optional<SaveFailure> failure = settings_->EndOperation();
        if (endingBySignal_)
            ReportSaveFailureOnStandardError(failure, SavedSettings::AtExit);
        else
            ReportSaveFailure(this, failure, SavedSettings::AtExit);
        // Runs last, so the replay kept by AbandonMatch is written before the run ends, with any
        // untold failure reported on the same channel as the settings.
        keeper_->Finish(endingBySignal_);
    }
}

void TfrmMain::keyPressEvent(QKeyEvent* event)
{
    // While watching, the replay's keys come first. Auto-repeats are ignored, so a held F9 does
    // not pause and resume over and over.
    if (watch_ && watch_->Watching() && !event->isAutoRepeat() && watch_->KeyPressed(event->key())) {
        event->accept();
        return;
    }
    // Esc leaves full screen while no match runs (idle or paused).
    const bool matchRuns = menu_.mnuPause->isEnabled() && !Marked(menu_.mnuPause);
    if (event->key() == Qt::Key_Escape && IsFullScreen() && !matchRuns) {
        fullScreenChosen_ = true;
        ShowFullScreen(false);
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfrmMain::ChooseReplay()
{
    // The menu's enabled state is the guard, so calls from any other path are refused in the same
    // modes.
    if (!menu_.mnuReplay->isEnabled())
        return;
    // Nothing chosen leaves the window as it was.
    const std::optional<QString> chosen = TfrmReplay::Choose(this, keeper_->Library());
    activateWindow();
    if (chosen)
        WatchReplayFile(*chosen);
}

bool TfrmMain::WatchReplayFile(const QString& path)
{
    std::string text;
    QString error;
    // The error text comes from whichever step failed, reading the file or the replay check, and
    // is shown as plain text.
    if (ReplayLibrary::ReadFile(path, text, error) && watch_->Start(text, path, error))
        return true;
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kApplicationTitle), error, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("replayRefused"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
    activateWindow();
    return false;
}

void TfrmMain::ComeForward()
{
    // A minimized window is restored before it is raised and focused.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TfrmMain::AnotherStart(const QString& replay)
{
    ComeForward();
    // Without a replay, the second start only brings this window forward.
    if (replay.isEmpty())
        return;
    const QString name = QFileInfo(replay).fileName();
    QString refusal;
    // The checks run in order and the first that applies gives the refusal: a replay is being
    // watched, then a modal window is open, then replays are not allowed in the current mode. Only
    // the file name, not the full path, fills %1.
    if (watch_->Watching())
        refusal = tr("リプレイを見ているところなので、「%1」は開けません。\n"
                     "いまのリプレイを止めて (Esc) から開いてください。");
    else if (QApplication::activeModalWidget() != nullptr)
        refusal = tr("ほかのウィンドウが開いているので、「%1」は開けません。\n"
                     "そのウィンドウを閉じてから開いてください。");
    else if (!menu_.mnuReplay->isEnabled())
        refusal = tr("ゲームの途中なので、「%1」は開けません。\n"
                     "一時停止 (F9) するか、ゲームが終わってから開いてください。");
    if (refusal.isEmpty()) {
        WatchReplayFile(replay);
        return;
    }
    TellAnotherStart(refusal.arg(name), "replayNotNow");
}

void TfrmMain::AnotherStartRefused(const QString& why)
{
    ComeForward();
    TellAnotherStart(why, "replayCannotOpen");
}

void TfrmMain::TellAnotherStart(const QString& text, const char* boxName)
{
    // If a dialog is open the box belongs to it, so it shows above that dialog rather than behind
    // it.
    QWidget* owner = QApplication::activeModalWidget() != nullptr ? QApplication::activeModalWidget() : this;
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(kApplicationTitle), text, QMessageBox::Ok, owner);
    box.setObjectName(QString::fromLatin1(boxName));
    box.setTextFormat(Qt::PlainText);
    // The match stands still while the message is open, as under any dialog.
    form_->WithTimersHeld([&box] { box.exec(); });
    activateWindow();
}

void TfrmMain::HandOverToReplay()
{
    // The live drawing and the window's place are kept before the mode changes, so Mode() sees the
    // replay at once.
    live_ = LiveState{canvas_.Save(), pos()};
    ApplyMode();
    // Forgets presses, so a key held across the hand-over is not taken as pressed afterwards.
    keyboard_->ForgetPresses();
}

void TfrmMain::TakeBackFromReplay()
{
    // Does nothing unless a hand-over happened.
    if (!live_)
        return;
    canvas_.PutBack(live_->drawing);
    ShowOwnLabels();
    // The layout follows the live game's player count again, whatever the replay used.
    ArrangeControls(records_.options.Players == 1 ? 1 : 2);
    // The replay's own layout centres the window; it goes back where the player had it.
    move(live_->place);
    live_.reset();
    keyboard_->ForgetPresses();
    ApplyMode();
}

void TfrmMain::LendBoardsToNetMatch()
{
    // Keeps the live drawing so TakeBackBoardsFromNetMatch can restore it. Labels are not saved,
    // because ShowOwnLabels rebuilds them from the form.
    netDrawing_ = canvas_.Save();
}

void TfrmMain::TakeBackBoardsFromNetMatch()
{
    // Without a saved drawing, only the labels and layout are restored.
    if (netDrawing_) {
        canvas_.PutBack(*netDrawing_);
        netDrawing_.reset();
    }
    ShowOwnLabels();
    ArrangeControls(records_.options.Players == 1 ? 1 : 2);
}

void TfrmMain::ShowOwnLabels()
{
    // Rewrites every label with the live game's text, replacing what a replay or net match showed.
    for (int label = 0; label < kLabelCount; ++label)
        labels_->SetText(static_cast<Label>(label), form_->LabelText(static_cast<Label>(label)));
}

void TfrmMain::ChooseNetMatch()
{
    // A second net match is never started while one is active or the menu is disabled.
    if (net_->Active() || !menu_.mnuNetMatch->isEnabled())
        return;
    const std::string code = RandomMatchCode();
    NetRequest request;
    const QString storedLobby = StoredLobby(*settings_);
    // A choice is read as it is made: what cannot be read keeps the dialog open.
    const auto read = [&request](const NetMatchChoice& choice) {
        request = NetRequest{};
        request.host = choice.host;
        request.watch = !choice.host && choice.watch;
        request.routes = choice.host;
        request.code = choice.code.toStdString();
        request.lobby = choice.lobby.toStdString();
        request.byCode = !choice.host && choice.address.isEmpty();
        QString error;
        if (!CheckLobby(choice.lobby, error))
            return error;
        if (choice.host)
            request.port = static_cast<std::uint16_t>(choice.port);
        else if (request.byCode || ReadHostAndPort(choice.address, request.address, request.port, error))
            CheckMatchCode(choice.code, error);
        return error;
    };
    const std::optional<NetMatchChoice> choice = TfrmNetMatch::Choose(
        this, ThisMachinesAddresses(), QString::fromStdString(code), kDefaultNetPort, storedLobby, LanGamesPoll(), read);
    activateWindow();
    if (!choice || !read(*choice).isEmpty())
        return;
    // The lobby is stored only when it differs from the stored one.
    if (choice->lobby != storedLobby)
        StoreLobby(*settings_, choice->lobby);
    // Watching a net match goes to a separate watcher; playing goes to net_.
    if (request.watch)
        NetWatch::Of(*this).Begin(request);
    else
        net_->Begin(request);
}

void TfrmMain::ChooseStart()
{
    // During a net match, start goes to the net session.
    if (net_ && net_->Active()) {
        net_->StartPressed();
        return;
    }
    // During a match the start asks first; the seats change only if the match starts.
    if (form_->ChooseStart()) {
        // Seats are taken only when the form actually starts, so a refused start leaves the
        // caption's opponent unchanged.
        opponent_->TakeSeats(records_.options.Players);
        ApplyMode();
    }
}

void TfrmMain::ChoosePlayers(int players)
{
    const int before = records_.options.Players;
    // The form may keep the count as it was; nothing else changes then.
    form_->ChoosePlayers(players);
    if (records_.options.Players == before)
        return;
    // Nobody plays until the next start: the caption names no computer meanwhile.
    opponent_->TakeSeats(1);
    ApplyMode();
}

void TfrmMain::tmrMainTimer()
{
    // The opponent's keys are chosen before the game's tick, so a computer's presses count in that
    // same tick.
    opponent_->ChooseKeys(form_->Game(), records_.options);
    form_->MainTimer();
}

std::array<QAction*, kStrongestOpponent + 1> TfrmMain::OpponentEntries() const
{
    // Indexed by level, 0 (a person) to kStrongestOpponent.
    return {menu_.mnuOpponent0, menu_.mnuOpponent1, menu_.mnuOpponent2, menu_.mnuOpponent3, menu_.mnuOpponent4};
}

void TfrmMain::ChooseOpponent(int level)
{
    // Levels outside 0 to kStrongestOpponent are ignored.
    if (level < kPersonOpponent || level > kStrongestOpponent)
        return;
    opponent_->Choose(level);
    opponentChosen_ = true;
    SetMark(OpponentEntries()[static_cast<std::size_t>(level)], true);
    StartWinsAgainIfOpponentChanged();
}

void TfrmMain::StartWinsAgainIfOpponentChanged()
{
    // Wins are kept while the opponent is the one they were counted against, and during a
    // recording. ApplyMode tries again when the window turns idle. For example, wins of 3 to 1
    // against a person become 0 to 0 once a computer is chosen and no match is being recorded.
    if (shutDown_ || opponent_->Chosen() == winsOpponent_ || keeper_->Recorder().Recording())
        return;
    winsOpponent_ = opponent_->Chosen();
    GameManager& game = form_->Game();
    game.board1P.wins = 0;
    game.board2P.wins = 0;
    form_->Presenter().Labels().SetText(Label::lblWin1, "0");
    form_->Presenter().Labels().SetText(Label::lblWin2, "0");
}

std::array<QAction*, kLargestZoom> TfrmMain::ZoomEntries() const
{
    // Indexed by factor minus 1.
    return {menu_.mnuZoom1, menu_.mnuZoom2, menu_.mnuZoom3};
}

void TfrmMain::ChooseLanguage(GameLanguage language)
{
    languageChosen_ = true;
    UseLanguage(language);
    SetMark(language == GameLanguage::English ? menu_.mnuLanguageEn : menu_.mnuLanguageJa, true);
    Retranslate();
    canvas_.LoadLettering();
    // The rules settings are kept from one opening to the next: made anew in the new words.
    commands_->LanguageChanged();
}

void TfrmMain::ChooseZoom(int factor)
{
    const auto entries = ZoomEntries();
    // Factor 2, for example, checks entry 1. A factor out of range, or one disabled because it
    // does not fit the screen, is ignored.
    if (factor < kSmallestZoom || factor > kLargestZoom || !entries[static_cast<std::size_t>(factor - 1)]->isEnabled())
        return;
    // Only a chosen factor is stored; FitZoomToScreen may show a smaller one.
    zoomSetting_ = factor;
    // A factor is for the window: full screen makes way for it.
    ShowFullScreen(false);
    ShowAtZoom(factor);
}

void TfrmMain::ChooseIdleDemo()
{
    idleDemoChosen_ = true;
    // Toggles from the demo's own state, and the mark follows it.
    const bool enabled = !idleDemo_->Enabled();
    SetMark(menu_.mnuIdleDemo, enabled);
    idleDemo_->SetEnabled(enabled);
}

void TfrmMain::ChooseFullScreen()
{
    fullScreenChosen_ = true;
    ShowFullScreen(!IsFullScreen());
}

bool TfrmMain::IsFullScreen() const { return fullScreen_ && fullScreen_->Active(); }

void TfrmMain::ShowFullScreen(bool on)
{
    if (on)
        fullScreen_->Enter();
    else
        fullScreen_->Leave();
    // The mark follows the request, whether it comes from a menu, a key or the settings.
    SetMark(menu_.mnuFullScreen, on);
}

void TfrmMain::SizeClient()
{
    // In full screen the helper fits the client to the screen. Otherwise the client is fixed at
    // the scaled size, for example 1260×740 with two players at factor 2.
    if (IsFullScreen())
        fullScreen_->Fit();
    else
        controls_.client->setFixedSize(zoom_.Scaled(QSize(clientWidth_, kClientHeight)));
}

void TfrmMain::ShowAtZoom(int factor)
{
    Controls& c = controls_;
    zoom_.SetFactor(factor);
    // The window font grows with the factor, for example 24 pixels at factor 2.
    c.client->setFont(PixelFont(QStringLiteral("ＭＳ Ｐゴシック"), kWindowFontPixels * zoom_.Factor(), false));
    SizeClient();
    SetMark(ZoomEntries()[static_cast<std::size_t>(zoom_.Factor() - 1)], true);
    // The layout applies the new size before centring, so the window is centred at that size.
    layout()->activate();
    CenterWindow();
}

void TfrmMain::FitZoomToScreen()
{
    if (IsFullScreen()) {
        fullScreen_->Fit();
        return;
    }
    const QScreen* display = screen();
    if (display == nullptr)
        return;
    layout()->activate();
    // The menu bar and the borders keep their size at every factor. Until the window
    // is framed a title bar is reckoned with; it is fitted again when shown.
    QSize frame = frameGeometry().size() - centralWidget()->size();
    if (frameGeometry() == geometry())
        frame.rheight() += style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int largest = LargestZoomThatFits(QSize(kClientWidthTwoPlayers, kClientHeight), frame,
                                            display->availableGeometry().size());
    largestZoom_ = largest;
    for (QAction* entry : ZoomEntries())
        entry->setEnabled(RulesOf(Mode()).menus && entry->data().toInt() <= largest);
    // A stored choice larger than fits is shown smaller but kept. For example, a stored 3 on a
    // screen that allows 2 shows 2, and a larger screen later brings 3 back.
    const int wanted = zoomSetting_ != 0 ? zoomSetting_ : DefaultZoom(display->geometry().width());
    const int factor = std::min(wanted, largest);
    if (factor != zoom_.Factor())
        ShowAtZoom(factor);
    else
        SetMark(ZoomEntries()[static_cast<std::size_t>(factor - 1)], true);
}

void TfrmMain::WatchScreen()
{
    // Connects only once, and only after the native window exists, which is first the case when it
    // is shown.
    if (watchingScreen_ || windowHandle() == nullptr)
        return;
    watchingScreen_ = true;
    connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* display) {
        WatchScreenArea(display);
        FitZoomToScreen();
    });
    WatchScreenArea(windowHandle()->screen());
}

void TfrmMain::WatchScreenArea(QScreen* display)
{
    // Drops the previous screen's connection, so only the current screen's work-area changes refit
    // the zoom.
    disconnect(screenArea_);
    if (display != nullptr)
        screenArea_ = connect(display, &QScreen::availableGeometryChanged, this, [this] { FitZoomToScreen(); });
}
