#include "window/ReplayWatch.h"

#include <chrono>
#include <future>
#include <utility>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "shell/MainForm.h"
#include "formats/ReplayHeader.h"

namespace {

constexpr int kTickMilliseconds = 150;

}  // namespace

ReplayWatch::ReplayWatch(Stage stage) : stage_(std::move(stage)), timer_(new QTimer(this)), linger_(new QTimer(this))
{
    timer_->setObjectName(QStringLiteral("tmrReplay"));
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] { Step(); });
    linger_->setSingleShot(true);
    linger_->setInterval(kLingerMilliseconds);
    connect(linger_, &QTimer::timeout, this, [this] { Stop(); });
}

ReplayWatch::~ReplayWatch() { Stop(); }

bool ReplayWatch::Start(const std::string& text, const QString& name, QString& error, const QString& title)
{
    // What went wrong in the player's words, then the reader's own line for the details.
    const auto refuse = [&error, &name](const char* meaning, const std::string& detail) {
        error = QCoreApplication::translate("ReplayWatch", "リプレイを再生できません。\n%1\n%2\n（%3）")
                    .arg(name, QCoreApplication::translate("ReplayWatch", meaning), QString::fromStdString(detail));
        return false;
    };
    if (checking_)
        return refuse(QT_TRANSLATE_NOOP("ReplayWatch", "別のリプレイを確かめているところです。"), "another replay is being checked");
    // The whole file is run once without a window first, by the runner's own reader: a
    // file that the runner refuses anywhere is not watched at all.
    const SimRunner::Outcome outcome = Check(text);
    if (outcome.problem != ScriptProblem::None) {
        const std::string detail = "line " + std::to_string(outcome.line) + ": " + outcome.message;
        switch (outcome.problem) {
        case ScriptProblem::NotAReplay: return refuse(QT_TRANSLATE_NOOP("ReplayWatch", "リプレイのファイルではありません。"), detail);
        case ScriptProblem::NewerFormat:
            return refuse(QT_TRANSLATE_NOOP("ReplayWatch", "新しい版のゲームで作られたリプレイです。"), detail);
        case ScriptProblem::CutShort: return refuse(QT_TRANSLATE_NOOP("ReplayWatch", "リプレイのファイルが途中で切れています。"), detail);
        default: return refuse(QT_TRANSLATE_NOOP("ReplayWatch", "リプレイのファイルが壊れています。"), detail);
        }
    }
    Stop();
    text_ = text;
    buffer_ = std::make_unique<TextBuffer>(text_);
    lines_ = std::make_unique<ScriptLines>(*buffer_);
    lineNumber_ = 0;
    ticksLeft_ = 0;
    ticksShown_ = 0;
    speed_ = 1;
    paused_ = false;
    finished_ = false;
    title_ = title;
    stage_.handOver();
    runner_ = std::make_unique<SimRunner>(stage_.shown);
    // The match's start shows at once; its first tick comes with the timer.
    RunUpToATick();
    ShowCaption();
    ApplySpeed();
    timer_->start();
    return true;
}

SimRunner::Outcome ReplayWatch::Check(const std::string& text)
{
    checking_ = true;
    std::future<SimRunner::Outcome> checked =
        std::async(std::launch::async, [&text] { return SimRunner::CheckReplay(text); });
    // A replay of a few hundred ticks takes about a millisecond; a longer check lets
    // the window draw meanwhile.
    constexpr auto kQuickCheck = std::chrono::milliseconds(50);
    if (checked.wait_for(kQuickCheck) != std::future_status::ready) {
        QEventLoop waiting;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, &waiting, [&checked, &waiting] {
            if (checked.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                waiting.quit();
        });
        poll.start();
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
    }
    checking_ = false;
    return checked.get();
}

void ReplayWatch::RunUpToATick()
{
    std::string line;
    while (ticksLeft_ == 0 && lines_ && lines_->Next(line) == ScriptLines::Read::Line) {
        ++lineNumber_;
        if (const std::optional<SimRunner::TickLine> tick = SimRunner::TickLineOf(line)) {
            ticksLeft_ = tick->count;
            slots_ = tick->keySlots;
            continue;
        }
        // The check ran every line already; dumps are not made.
        runner_->RunLine(line, lineNumber_, nullptr);
    }
}

void ReplayWatch::Step()
{
    if (!runner_)
        return;
    RunUpToATick();
    // Ticks while the game's timer is off (the match is over) change nothing: they are
    // passed over, so that a tick line that outlasts the match ends the watching.
    while (ticksLeft_ > 0 && !runner_->View().TimerEnabled(Timer::Main)) {
        ticksLeft_ = 0;
        RunUpToATick();
    }
    if (ticksLeft_ == 0) {
        // The end: the last picture stays a moment.
        timer_->stop();
        finished_ = true;
        linger_->start();
        return;
    }
    --ticksLeft_;
    const std::int64_t before = runner_->Ticks();
    runner_->Tick(1, slots_);
    if (runner_->Ticks() != before) {
        ++ticksShown_;
        if (onTick)
            onTick();
    }
}

bool ReplayWatch::KeyPressed(int qtKey)
{
    if (!runner_)
        return false;
    switch (qtKey) {
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_4:
        SetSpeed(qtKey == Qt::Key_1 ? 1 : qtKey == Qt::Key_2 ? 2 : 4);
        return true;
    case Qt::Key_F9:
        if (finished_)
            return true;
        paused_ = !paused_;
        if (paused_)
            timer_->stop();
        else
            timer_->start();
        ShowCaption();
        return true;
    case Qt::Key_Escape:
    case Qt::Key_F2:
        Stop();
        return true;
    default:
        return false;
    }
}

void ReplayWatch::Stop()
{
    if (!runner_)
        return;
    timer_->stop();
    linger_->stop();
    runner_.reset();
    lines_.reset();
    buffer_.reset();
    text_.clear();
    stage_.takeBack();
}

void ReplayWatch::SetSpeed(int speed)
{
    if (!runner_ || (speed != 1 && speed != 2 && speed != 4))
        return;
    speed_ = speed;
    ApplySpeed();
    ShowCaption();
}

void ReplayWatch::ApplySpeed() { timer_->setInterval(kTickMilliseconds / speed_); }

void ReplayWatch::ShowCaption()
{
    QString caption = QString::fromUtf8(kApplicationTitle) +
                      (title_.isEmpty() ? QCoreApplication::translate("ReplayWatch", " - リプレイ") : QStringLiteral(" - ") + title_);
    if (speed_ != 1)
        caption += QStringLiteral(" (×%1)").arg(speed_);
    if (paused_)
        caption += QStringLiteral(" - Pause");
    stage_.showCaption(caption);
}
