#include "window/ReplayWatch.h"

#include <sstream>
#include <utility>

#include <QTimer>

#include "core/MainForm.h"
#include "core/ReplayHeader.h"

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

bool ReplayWatch::Start(const std::string& text, const QString& name, QString& error)
{
    // What went wrong in the player's words, then the reader's own line for the details.
    const auto refuse = [&error, &name](const char* meaning, const std::string& detail) {
        error = QStringLiteral("リプレイを再生できません。\n%1\n%2\n（%3）")
                    .arg(name, QString::fromUtf8(meaning), QString::fromStdString(detail));
        return false;
    };
    std::string reason;
    if (!ReadReplayHeader(text, reason)) {
        if (reason.find("newer") != std::string::npos)
            return refuse("新しい版のゲームで作られたリプレイです。", reason);
        if (reason.rfind("not a replay", 0) == 0 || reason.find("empty") != std::string::npos)
            return refuse("リプレイのファイルではありません。", reason);
        return refuse("リプレイのファイルが壊れています。", reason);
    }
    // The whole file is run once without a window first: a file that the runner
    // refuses anywhere is not watched at all.
    {
        SimRunner check;
        std::istringstream in(text);
        std::ostringstream out, errors;
        if (check.Run(in, out, errors) != 0) {
            std::string message = errors.str();
            while (!message.empty() && message.back() == '\n')
                message.pop_back();
            if (message.find("cut short") != std::string::npos)
                return refuse("リプレイのファイルが途中で切れています。", message);
            return refuse("リプレイのファイルが壊れています。", message);
        }
    }
    Stop();
    lines_ = ScriptLinesOf(text);
    nextLine_ = 0;
    ticksLeft_ = 0;
    ticksShown_ = 0;
    speed_ = 1;
    paused_ = false;
    finished_ = false;
    stage_.handOver();
    runner_ = std::make_unique<SimRunner>(stage_.shown);
    // The match's start shows at once; its first tick comes with the timer.
    RunUpToATick();
    ShowCaption();
    ApplySpeed();
    timer_->start();
    return true;
}

void ReplayWatch::RunUpToATick()
{
    std::ostringstream ignored;
    while (ticksLeft_ == 0 && nextLine_ < lines_.size()) {
        const std::string& line = lines_[nextLine_++];
        if (const std::optional<SimRunner::TickLine> tick = SimRunner::TickLineOf(line)) {
            ticksLeft_ = tick->count;
            slots_ = tick->keySlots;
            continue;
        }
        runner_->RunLine(line, static_cast<long>(nextLine_), ignored);
    }
}

void ReplayWatch::Step()
{
    if (!runner_)
        return;
    RunUpToATick();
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
        speed_ = qtKey == Qt::Key_1 ? 1 : qtKey == Qt::Key_2 ? 2 : 4;
        ApplySpeed();
        ShowCaption();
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
    lines_.clear();
    stage_.takeBack();
}

void ReplayWatch::ApplySpeed() { timer_->setInterval(kTickMilliseconds / speed_); }

void ReplayWatch::ShowCaption()
{
    QString caption = QString::fromUtf8(kApplicationTitle) + QStringLiteral(" - リプレイ");
    if (speed_ != 1)
        caption += QStringLiteral(" (×%1)").arg(speed_);
    if (paused_)
        caption += QStringLiteral(" - Pause");
    stage_.showCaption(caption);
}
