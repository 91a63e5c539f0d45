#include <cstdio>

#include <QApplication>
#include <QIcon>

#include "shell/MainForm.h"
#include "app/CommandLine.h"
#include "app/ProgramEntry.h"
#include "app/SingleInstance.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    QApplication::setDesktopFileName(QStringLiteral("example.vozerore.Vozerore2"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));

    // What the command line is told in, as the window will speak.
    SpeakTheStoredLanguage();
    // Qt has taken its own options (-platform and the like) out of argv.
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const CommandLine line = ReadCommandLine(arguments);
    switch (line.outcome) {
    case CommandLine::Outcome::Help:
        std::fputs(line.text.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Outcome::Refused:
        std::fprintf(stderr, "%s\n", line.text.toLocal8Bit().constData());
        return CommandLine::kStatus;
    case CommandLine::Outcome::Run: break;
    }
    // One game per user and session: a second start hands its file to the first.
    return RunShowingErrors([&line] { return RunGame(line.start, SingleInstance::SocketPath()); });
}
