/*
 * Builds the message for a settings save that failed and shows it either in a modal warning box or
 * on standard error. Both reporters share SaveFailureText and return false when there was a
 * failure, or true when `failure` is empty.
 */
#include "dialogs/SaveFailureMessage.h"

#include <cstdio>

#include <QCoreApplication>
#include <QMessageBox>

namespace {

constexpr const char* kTitle = "Vozerore! 2";

}  // namespace

std::string SaveFailureText(const SaveFailure& failure, SavedSettings what)
{
    // The first part depends on what was saved: the AtExit text says the options, high scores and
    // joystick settings are lost, and the Keys text says the chosen keys last only until the game
    // ends.
    const QString lead =
        what == SavedSettings::AtExit
            ? QCoreApplication::translate("SaveFailureMessage",
                                          "設定を保存できませんでした。\n"
                                          "今回変えたオプション、ハイスコア、ジョイスティックの設定は失われます。")
            : QCoreApplication::translate("SaveFailureMessage",
                                          "キー設定を保存できませんでした。\n"
                                          "選んだキーはゲームを終えるまで使えますが、次に起動したときは元に戻ります。");
    // The file and the reason are passed in one arg call, so a "%" inside the file name is not
    // read as the %2 placeholder.
    return (lead + QCoreApplication::translate("SaveFailureMessage", "\n\n保存先: %1\n理由: %2")
                       .arg(QString::fromStdString(failure.file), QString::fromStdString(failure.reason)))
        .toStdString();
}

bool ReportSaveFailure(QWidget* parent, const std::optional<SaveFailure>& failure, SavedSettings what)
{
    if (!failure)
        return true;
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kTitle),
                    QString::fromStdString(SaveFailureText(*failure, what)), QMessageBox::Ok, parent);
    // Plain text, so a path or reason that looks like markup is shown exactly as written.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
}

bool ReportSaveFailureOnStandardError(const std::optional<SaveFailure>& failure, SavedSettings what)
{
    if (!failure)
        return true;
    // Converted to the local 8-bit encoding for the terminal, and flushed at once because the
    // process may be ending.
    const QByteArray text = QString::fromStdString(SaveFailureText(*failure, what)).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
    return false;
}
