#include "dialogs/SaveFailureMessage.h"

#include <QMessageBox>

namespace {

constexpr const char* kTitle = "Vozerore! 2";

}  // namespace

std::string SaveFailureText(const SaveFailure& failure, SavedSettings what)
{
    const std::string lead = what == SavedSettings::AtExit
                                 ? "設定を保存できませんでした。\n"
                                   "今回変えたオプション、ハイスコア、ジョイスティックの設定は失われます。"
                                 : "キー設定を保存できませんでした。\n"
                                   "選んだキーはゲームを終えるまで使えますが、次に起動したときは元に戻ります。";
    return lead + "\n\n保存先: " + failure.file + "\n理由: " + failure.reason;
}

bool ReportSaveFailure(QWidget* parent, const std::optional<SaveFailure>& failure, SavedSettings what)
{
    if (!failure)
        return true;
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kTitle),
                    QString::fromStdString(SaveFailureText(*failure, what)), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
}
