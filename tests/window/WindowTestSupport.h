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
