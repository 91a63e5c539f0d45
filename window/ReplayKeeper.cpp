/*
 * Keeps every finished match as a replay file without holding up play. The recorder's end callback
 * passes each replay to Save. Save calls onFinished on the caller's thread and then queues the
 * write on a pool of one thread. The outcome comes back to this object's thread through queued
 * calls: onSaved with the path, or TellFailure with the reason. A failure also waits in
 * untoldFailure_ under failureLock_ until TellFailure or Finish takes it, so the first failure is
 * told exactly once per run.
 */
#include "window/ReplayKeeper.h"

#include <cstdio>
#include <utility>

#include <QCoreApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QWidget>

#include "shell/MainForm.h"

namespace {

ReplayHeader DescribeMatch(int opponent)
{
    ReplayHeader header;
    header.program = VOZERORE_VERSION;
    QDateTime now = QDateTime::currentDateTime();
    // Fixes the date-time to the offset in force now, so that the ISO text is written with that
    // offset.
    now.setOffsetFromUtc(now.offsetFromUtc());
    header.date = now.toString(Qt::ISODate).toStdString();
    header.opponent = opponent;
    return header;
}

}  // namespace

ReplayHeader ReplayKeeper::Describe(int opponent) { return DescribeMatch(opponent); }

ReplayKeeper::ReplayKeeper(QWidget& window, std::function<int()> opponent)
    : window_(window),
      opponent_(std::move(opponent)),
      recorder_([this] { return DescribeMatch(opponent_ ? opponent_() : 0); },
                [this](MatchRecorder::Replay replay) { Save(std::move(replay)); })
{
    // One save at a time, in the order the matches ended.
    saver_.setMaxThreadCount(1);
}

ReplayKeeper::~ReplayKeeper() { saver_.waitForDone(); }

void ReplayKeeper::Save(MatchRecorder::Replay replay)
{
    if (onFinished)
        onFinished(replay);
    // The replay is moved into the task, and the library's Save runs on the pool's worker thread,
    // never on the window's.
    saver_.start([this, replay = std::move(replay)] {
        QString path, error;
        if (library_.Save(replay.text, replay.header, path, error)) {
            // Queued to this object, so onSaved always runs on the window's thread and never on
            // the worker.
            QMetaObject::invokeMethod(
                this, [this, path] {
                    if (onSaved)
                        onSaved(path);
                },
                Qt::QueuedConnection);
            return;
        }
        {
            // The worker writes the failure while Finish may read it on the window's thread, so
            // both sides take the lock.
            const std::lock_guard<std::mutex> lock(failureLock_);
            untoldFailure_ = error;
        }
        QMetaObject::invokeMethod(this, [this, error] { TellFailure(error); }, Qt::QueuedConnection);
    });
}

void ReplayKeeper::TellFailure(const QString& reason)
{
    {
        const std::lock_guard<std::mutex> lock(failureLock_);
        // Taken before the early return, so a failure that arrives after the first one is told is
        // not told again by Finish.
        untoldFailure_.reset();
    }
    // Only the first failure of a run shows a box; any later reasons are dropped.
    if (failureTold_)
        return;
    failureTold_ = true;
    // The game goes on: the message waits beside the window until it is closed.
    auto* box =
        new QMessageBox(QMessageBox::Warning, QString::fromUtf8(kApplicationTitle),
                        reason + QCoreApplication::translate("ReplayKeeper", "\nゲームはこのまま続けられます。"),
                        QMessageBox::Ok, &window_);
    box->setObjectName(QStringLiteral("replaySaveFailure"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    // The window takes focus back from the box, so the keys keep going to the game.
    window_.activateWindow();
}

void ReplayKeeper::Finish(bool onStandardError)
{
    // Every queued save has finished after this, but their queued TellFailure calls may not have
    // run yet; untoldFailure_ still holds such a failure.
    saver_.waitForDone();
    std::optional<QString> failure;
    {
        const std::lock_guard<std::mutex> lock(failureLock_);
        failure = std::exchange(untoldFailure_, std::nullopt);
    }
    // Nothing to tell if there is no failure, or if a box has already told one this run.
    if (!failure || failureTold_)
        return;
    failureTold_ = true;
    if (onStandardError) {
        std::fprintf(stderr, "%s\n", failure->toLocal8Bit().constData());
        return;
    }
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kApplicationTitle), *failure, QMessageBox::Ok, &window_);
    box.setObjectName(QStringLiteral("replaySaveFailure"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
