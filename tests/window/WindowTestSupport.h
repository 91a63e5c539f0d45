#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "../support/ModalWindows.h"
#include "formats/IniFile.h"
#include "routes/LobbyService.h"
#include "routes/UdpSocket.h"
#include "shell/Settings.h"
#include "window/TfrmMain.h"

// Stored settings with the number of players chosen, and no music (the window's
// tests need no sound device).
inline std::unique_ptr<IniFile> SettingsFor(int players)
{
    auto settings = std::make_unique<MemoryIniFile>();
    settings->WriteInteger(kSection, "Players", players);
    settings->WriteInteger(kSection, "SelectBGM", 0);
    return settings;
}

// Settings that outlive the window, so that what it wrote can be read afterwards.
class SharedSettings final : public IniFile {
public:
    explicit SharedSettings(MemoryIniFile& store) : store_(store) {}
    bool ReadText(std::string_view section, std::string_view name, std::string& text) override
    {
        return store_.ReadText(section, name, text);
    }
    void WriteText(std::string_view section, std::string_view name, std::string_view text) override
    {
        store_.WriteText(section, name, text);
    }

private:
    MemoryIniFile& store_;
};

// Shows the window and makes it the active one, so that its shortcuts work (also
// after a modal box has closed).
inline bool Activate(TfrmMain& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// XDG_DATA_HOME points into a folder of the test while this lives, so that the window
// made meanwhile keeps its replays there; or at a regular file in it, where no folder
// can be made.
class DataHome {
public:
    enum class Kind { Folder, RegularFile };

    explicit DataHome(Kind kind = Kind::Folder)
        : hadBefore_(qEnvironmentVariableIsSet("XDG_DATA_HOME")), before_(qgetenv("XDG_DATA_HOME"))
    {
        home_ = dir_.path();
        if (kind == Kind::RegularFile) {
            home_ = dir_.filePath(QStringLiteral("not-a-folder"));
            QFile file(home_);
            if (file.open(QIODevice::WriteOnly))
                file.write("a file where the data folder should be\n");
        }
        qputenv("XDG_DATA_HOME", home_.toUtf8());
    }
    ~DataHome()
    {
        if (hadBefore_)
            qputenv("XDG_DATA_HOME", before_);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;

    const QString& Home() const { return home_; }
    // A path in the test's folder, outside the replays folder.
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString ReplaysFolder() const { return home_ + QStringLiteral("/vozerore2/replays"); }

private:
    QTemporaryDir dir_;
    bool hadBefore_;
    QByteArray before_;
    QString home_;
};

// A lobby in this process on 127.0.0.1, served from the event loop.
class LoopbackLobby {
public:
    explicit LoopbackLobby(net::rendezvous::LobbyLimits limits = {}) : service(limits), socket_(0x7F000001, 0, false, error_)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Serve(); });
        timer_.start(2);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(socket_.port()); }
    net::rendezvous::LobbyService service;

private:
    void Serve()
    {
        net::rendezvous::Endpoint from;
        std::vector<net::rendezvous::Outgoing> out;
        while (auto bytes = socket_.Receive(from)) {
            out.clear();
            service.Receive(from, bytes->data(), bytes->size(), clock_.elapsed(), out);
            for (const auto& datagram : out)
                socket_.Send(datagram.to, datagram.bytes);
        }
    }
    std::string error_;
    net::UdpSocket socket_;
    QTimer timer_;
    QElapsedTimer clock_ = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
};
