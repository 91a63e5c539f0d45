#include <QApplication>
#include <QIcon>

#include "core/MainForm.h"
#include "window/ProgramEntry.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    QApplication::setDesktopFileName(QStringLiteral("example.vozerore.Vozerore2"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));
    return RunShowingErrors(RunGame);
}
