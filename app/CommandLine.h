#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "app/ProgramEntry.h"

// The game's command line, read from one table of options:
//
//   vozerore2 [FILE]
//   vozerore2 --host [PORT] [--code CODE] [--net-cpu LEVEL] [--tick-ms MS]
//   vozerore2 --join HOST[:PORT] --code CODE [--net-cpu LEVEL]
//   vozerore2 --watch HOST[:PORT] --code WATCHCODE
//   vozerore2 --watch-code WATCHCODE --lobby LOBBY[:PORT]
//   vozerore2 --help
//
// An option's value follows it as the next word or after '=' (--code=AB12); --host's
// port is optional and is taken only from a word that does not start with '-', which
// must then be a port. After "--" every word is a file. Everything the game says about
// it is in the language spoken now.
struct CommandLine {
    enum class Outcome {
        Run,      // start the game as `start` says
        Help,     // show `text` on standard output and end with 0
        Refused,  // show `text` on standard error and end with kStatus
    };
    static constexpr int kStatus = 2;

    Outcome outcome = Outcome::Run;
    GameStart start;
    QString text;
};

// Reads the program's arguments as they were given, in bytes, the program's name first.
// A word that is not UTF-8 reads with replacement characters (a file named so is
// marked: GameStart::replayGivenAsUtf8).
CommandLine ReadCommandLine(const QList<QByteArray>& arguments);

// The help: how the game is started, then one line for each option.
QString CommandLineHelp();
