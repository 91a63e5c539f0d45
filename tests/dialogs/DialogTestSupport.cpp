#include "DialogTestSupport.h"

#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QWidget>

TempSettings::TempSettings() { UseFolder(dir_.path()); }

TempSettings::~TempSettings() = default;

QString TempSettings::FilePath() const { return dir_.filePath(QStringLiteral("VU Vevovaru.conf")); }

bool TempSettings::Exists() const { return QFile::exists(FilePath()); }

QByteArray TempSettings::Bytes() const
{
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TempSettings::WriteBytes(const QByteArray& bytes) const
{
    QFile file(FilePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QMap<QString, QString> TempSettings::Values() const
{
    QMap<QString, QString> values;
    QSettings file(FilePath(), QSettings::IniFormat);
    for (const QString& key : file.allKeys())
        values.insert(key, file.value(key).toString());
    return values;
}

void TempSettings::Store(const QMap<QString, QString>& values) const
{
    QSettings file(FilePath(), QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        file.setValue(it.key(), it.value());
}

void TempSettings::UseFolder(const QString& folder)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
}

namespace {

// Waits (for at most five seconds) for a visible modal window other than `before`.
void PollForModal(const QPointer<QWidget>& before, const std::shared_ptr<std::function<void(QWidget*)>>& action,
                  int triesLeft)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != before.data() && modal->isVisible()) {
        (*action)(modal);
        return;
    }
    if (triesLeft > 0)
        QTimer::singleShot(10, [before, action, triesLeft] { PollForModal(before, action, triesLeft - 1); });
}

}  // namespace

void WhenModalOpens(std::function<void(QWidget*)> action)
{
    const QPointer<QWidget> before = QApplication::activeModalWidget();
    auto shared = std::make_shared<std::function<void(QWidget*)>>(std::move(action));
    QTimer::singleShot(0, [before, shared] { PollForModal(before, shared, 500); });
}

void UseGameFonts()
{
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"));
}

bool FakeJoysticks::GetCaps(int device, JoystickCaps& caps)
{
    queried.push_back(device);
    if (device < 0 || device >= devices_)
        return false;
    caps = JoystickCaps{0, 65535, 0, 65535};
    return true;
}

bool FakeJoysticks::GetPosition(int device, JoystickPosition& position)
{
    if (device < 0 || device >= devices_)
        return false;
    position = JoystickPosition{32767, 32767, 0};
    return true;
}

void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &release);
    }
}
