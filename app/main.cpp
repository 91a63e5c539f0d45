#include <QApplication>
#include <QIcon>

#include "app/MainForm.h"
#include "app/ProgramEntry.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));
    return RunShowingErrors(RunGame);
}
