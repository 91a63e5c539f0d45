#include <exception>

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "core/MainForm.h"
#include "window/TfrmMain.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    QApplication::setDesktopFileName(QStringLiteral("example.vozerore.Vozerore2"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));
    try {
        TfrmMain window;
        window.show();
        window.activateWindow();
        return QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QString::fromUtf8(kApplicationTitle), QString::fromUtf8(error.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QString::fromUtf8(kApplicationTitle), QStringLiteral("Unknown error"));
    }
    return 0;
}
