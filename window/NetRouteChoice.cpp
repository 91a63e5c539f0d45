/*
 * Lists the hosted games that answer on the local network for the net dialog, and reads, checks
 * and writes the lobby kept in the settings. LanGamesPoll returns a closure that owns a shared
 * LanSearch, so the browser and the time of the last query survive from one poll to the next. Each
 * poll sends a query only when a second has passed, but always services the browser, and then
 * rebuilds the dialog's list. StoredLobby passes what it reads through CheckLobby, so a stored
 * value that no longer checks reads as no lobby.
 */
#include "window/NetRouteChoice.h"

#include <chrono>
#include <memory>
#include <string>

#include <QCoreApplication>

#include "formats/IniFile.h"
#include "routes/LanDiscovery.h"

namespace {

constexpr const char* kSection = "Vozerore2";
constexpr const char* kValue = "Lobby";
constexpr std::int64_t kQueryEveryMs = 1000;

QString Text(const char* text) { return QCoreApplication::translate("NetRouteChoice", text); }

std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Created on the first poll and kept alive only by the closures that share it.
struct LanSearch {
    std::unique_ptr<net::lan::Browser> browser;
    std::int64_t lastQueryMs = 0;
};

}  // namespace

TfrmNetMatch::LanPoll LanGamesPoll()
{
    // The closure captures the shared pointer by copy, so every copy of the poll shares one
    // browser and one query clock.
    auto search = std::make_shared<LanSearch>();
    return [search](TfrmNetMatch& dialog) {
        if (!search->browser) {
            std::string error;
            search->browser = std::make_unique<net::lan::Browser>(error);
        }
        // The browser is made only once. When it is not valid, every later poll returns here and
        // lists nothing.
        if (!search->browser->valid())
            return;
        // For example, with a query at 0 ms and polls at 400 and 1000 ms, only the poll at 1000 ms
        // queries again. Service still runs on every poll to take in answers.
        if (NowMs() - search->lastQueryMs >= kQueryEveryMs) {
            search->browser->Query();
            search->lastQueryMs = NowMs();
        }
        search->browser->Service();
        // Two lists so that waiting games come first, while each keeps the browser's order.
        QList<LanGameEntry> waiting, busy;
        for (const net::lan::LanGame& game : search->browser->games()) {
            const QString address = QString::fromStdString(net::rendezvous::ToString(game.endpoint));
            const QString label = Text(game.waiting ? QT_TRANSLATE_NOOP("NetRouteChoice", "%1 (%2) 参加を待っています")
                                                    : QT_TRANSLATE_NOOP("NetRouteChoice", "%1 (%2) 対戦中"))
                                      .arg(QString::fromStdString(game.name), address);
            (game.waiting ? waiting : busy).append({label, address});
        }
        dialog.SetLanGames(waiting + busy);
    };
}

QString StoredLobby(IniFile& settings)
{
    std::string text;
    if (!settings.ReadText(kSection, kValue, text))
        return QString();
    const QString lobby = QString::fromStdString(text);
    QString error;
    // Any value CheckLobby rejects is dropped, so the dialog never starts with a lobby it would
    // refuse.
    return CheckLobby(lobby, error) ? lobby : QString();
}

void StoreLobby(IniFile& settings, const QString& lobby)
{
    settings.WriteText(kSection, kValue, lobby.toStdString());
}

bool CheckLobby(const QString& lobby, QString& error)
{
    // Empty is accepted and stands for no lobby.
    if (lobby.isEmpty() || net::rendezvous::IsEndpointText(lobby.toStdString()))
        return true;
    error = Text(QT_TRANSLATE_NOOP("NetRouteChoice", "ロビーは IPv4 アドレスか名前[:ポート] で指定してください: %1")).arg(lobby.left(32));
    return false;
}
