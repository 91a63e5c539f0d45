#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QStringDecoder>

#include "shell/MainForm.h"
#include "window/ProgramEntry.h"
#include "window/SingleInstance.h"

namespace {

// Whether the command line's word that reads as `word` was given as UTF-8 (a word that
// was not reads with replacement characters).
bool GivenAsUtf8(const QString& word, int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(QByteArrayView(argv[i]));
        if (decoded == word)
            return !decoder.hasError();
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    QApplication::setDesktopFileName(QStringLiteral("example.vozerore.Vozerore2"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));

    SpeakTheStoredLanguage();
    QCommandLineParser arguments;
    arguments.setApplicationDescription(QStringLiteral("A falling-pair puzzle game for one or two players."));
    arguments.addHelpOption();
    arguments.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A replay (*.vzreplay) to watch."),
                                    QStringLiteral("[file]"));
    // The net-match options are read apart: --host takes an optional port.
    QStringList words = QCoreApplication::arguments();
    QString netError;
    const std::optional<NetRequest> net = TakeNetArguments(words, netError);
    if (!netError.isEmpty()) {
        std::fprintf(stderr, "%s\n", netError.toLocal8Bit().constData());
        return 2;
    }
    arguments.process(words);
    const QStringList files = arguments.positionalArguments();
    if (files.size() > 1)
        arguments.showHelp(2);
    const QString replay = files.isEmpty() ? QString() : files.first();
    // One game per user and session: a second start hands its file to the first.
    const GameStart start{replay, GivenAsUtf8(replay, argc, argv), net};
    return RunShowingErrors([&start] { return RunGame(start, SingleInstance::SocketPath()); });
}
