/*
 * Owns the sound side of the main window: one SdlSystem with the wave output, joystick driver and
 * MIDI device built on it, and background music that plays through the MIDI device. The menu
 * commands pass on to BackgroundMusic, or turn over the sound-effects switch together with its
 * menu mark. Messages about music or the sound device are queued until the window is first shown.
 * A zero-interval timer then shows them one after another once the event loop runs.
 */
#include "window/MainWindowSound.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <QAction>
#include <QEvent>
#include <QMessageBox>

#include "shell/BackgroundMusic.h"
#include "dialogs/CoreTexts.h"
#include <QObject>
#include <QString>
#include <QTimer>

#include <QWidget>

#include "shell/MainForm.h"
#include "shell/Sound.h"
#include "sdl/SdlJoystickDriver.h"
#include "sdl/SdlMidiDevice.h"
#include "sdl/SdlSystem.h"
#include "sdl/SdlWaveOutput.h"

namespace {

// Calls back once, when the watched window is first shown.
class FirstShowWatcher final : public QObject {
public:
    FirstShowWatcher(QObject& window, std::function<void()> shown) : window_(window), shown_(std::move(shown))
    {
        // Installed on the window alone; it removes itself at the first Show.
        window_.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Show) {
            // Removed before the callback, so a later Show never calls it again.
            window_.removeEventFilter(this);
            shown_();
        }
        // Always false, so the Show event still reaches the window.
        return false;
    }

private:
    QObject& window_;
    std::function<void()> shown_;
};

}  // namespace

MainWindowSound::MainWindowSound(Reach reach)
    : reach_(std::move(reach)),
      system_(std::make_unique<SdlSystem>()),
      waves_(std::make_unique<SdlWaveOutput>(*system_)),
      joysticks_(std::make_unique<SdlJoystickDriver>(*system_)),
      midi_(std::make_unique<SdlMidiDevice>(*system_)),
      music_(std::make_unique<BackgroundMusic>(reach_.options, *midi_, static_cast<MusicMenu&>(*this),
                                                GetMusicFolders())),
      messageTimer_(std::make_unique<QTimer>())
{
    // The waiting messages appear once the window is on screen and the event loop runs.
    messageTimer_->setSingleShot(true);
    // Zero interval: the slot runs on a later pass of the event loop, after the Show event has
    // been handled.
    messageTimer_->setInterval(0);
    QObject::connect(messageTimer_.get(), &QTimer::timeout, messageTimer_.get(), [this] { ShowWaitingMessages(); });
    showWatcher_ = std::make_unique<FirstShowWatcher>(reach_.window, [this] {
        windowShown_ = true;
        messageTimer_->start();
    });
    // Queued rather than shown, since windowShown_ is still false during construction.
    if (!system_->AudioOpen())
        ShowMusicMessage(std::string(kNoSoundDeviceMessage));
}

MainWindowSound::~MainWindowSound() = default;

WaveOutput& MainWindowSound::Waves() { return *waves_; }

JoystickDriver& MainWindowSound::Joysticks() { return *joysticks_; }

void MainWindowSound::StartMusic() { music_->Start(); }

void MainWindowSound::StopMusic() { music_->Close(); }

void MainWindowSound::MidiTimer() { music_->MidiTimer(); }

void MainWindowSound::ChooseMusic(int tag) { music_->ChooseMusic(tag); }

// The switch follows the entry's mark: both turn over together.
void MainWindowSound::ToggleSoundEffects()
{
    QAction* entry = reach_.waveEntry;
    const bool marked = reach_.marked(entry);
    // soundEnabled is set from the mark read just before, not turned over by itself, so the switch
    // and the mark always end up agreeing.
    reach_.effects().soundEnabled = !marked;
    reach_.setMark(entry, !marked);
}

void MainWindowSound::MarkMusicEntry(int tag)
{
    const auto& entries = reach_.musicEntries;
    // A tag outside the list of entries is ignored.
    if (tag >= 0 && tag < static_cast<int>(entries.size()))
        reach_.setMark(entries[static_cast<std::size_t>(tag)], true);
}

void MainWindowSound::ShowMusicMessage(const std::string& text)
{
    // Shown at once only when the window is up and nothing is waiting, so a new message never
    // jumps the queue.
    if (windowShown_ && waitingMessages_.empty()) {
        ShowMessageBox(text);
        return;
    }
    // A text already waiting is not queued twice.
    if (std::find(waitingMessages_.begin(), waitingMessages_.end(), text) == waitingMessages_.end())
        waitingMessages_.push_back(text);
}

void MainWindowSound::ShowWaitingMessages()
{
    while (!waitingMessages_.empty()) {
        // Copied, because the modal box runs the event loop and ShowMusicMessage may add to the
        // list meanwhile; the front is erased only after the box closes, and the loop also picks
        // up messages added during it.
        const std::string text = waitingMessages_.front();
        ShowMessageBox(text);
        waitingMessages_.erase(waitingMessages_.begin());
    }
}

// Centred on the window, which is on screen by now.
void MainWindowSound::ShowMessageBox(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle), TranslateCoreText(text),
                    QMessageBox::Ok, &reach_.window);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    // The box leaves no active window behind; give the keys back to the game.
    reach_.window.activateWindow();
}
