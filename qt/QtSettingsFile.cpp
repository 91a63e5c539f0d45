#include "qt/QtSettingsFile.h"

#include <utility>
#include <vector>

#include <QFile>
#include <QTimer>
#include <QTemporaryDir>

#include "core/Settings.h"
#include "core/KeyBindings.h"

QString SettingsKey(std::string_view section, std::string_view name)
{
    QString key = QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size()));
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    key += QLatin1Char('/');
    key += QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    return key;
}

namespace {

// A value read back as a plain string; anything else (a list, a number or any other
// variant written into the file by hand, or no value) counts as missing.
bool PlainString(const QVariant& value, QString& text)
{
    if (value.typeId() != QMetaType::QString)
        return false;
    text = value.toString();
    return true;
}

// The keyboard values: written only by the controls dialog, never at exit.
std::vector<QString> KeyboardValueKeys()
{
    std::vector<QString> keys;
    for (int n = 0; n < kActionsPerPlayer; ++n) {
        keys.push_back(SettingsKey(kKeySection, "1Pkey" + std::to_string(n)));
        keys.push_back(SettingsKey(kKeySection, "2Pkey" + std::to_string(n)));
    }
    keys.push_back(SettingsKey(kKeySection, "1PTemplete"));
    keys.push_back(SettingsKey(kKeySection, "2PTemplete"));
    return keys;
}

// Whether the file's text has a fault the parser reports. QSettings keeps what it
// parsed of a file for the whole process and reports the fault only to the first
// opening that reads it, so a private copy of the file is parsed here.
bool FileIsDamaged(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    const QString copyName = folder.filePath(QStringLiteral("copy.conf"));
    QFile copy(copyName);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(file.readAll()) < 0)
        return false;
    copy.close();
    return QSettings(copyName, QSettings::IniFormat).status() == QSettings::FormatError;
}

}  // namespace

QtSettingsFile::QtSettingsFile()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QString::fromLatin1(kOrganization)))
{
    // Only the user's own file counts, not a system-wide one.
    settings_->setFallbacksEnabled(false);
}

QtSettingsFile::~QtSettingsFile() { Close(); }

bool QtSettingsFile::ReadText(std::string_view section, std::string_view name, std::string& text)
{
    if (!settings_)
        return false;
    QString value;
    if (!PlainString(settings_->value(SettingsKey(section, name)), value))
        return false;
    text = value.toStdString();
    return true;
}

void QtSettingsFile::WriteText(std::string_view section, std::string_view name, std::string_view text)
{
    if (!settings_)
        return;
    StartCleanIfDamaged();
    settings_->setValue(SettingsKey(section, name),
                        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// A damaged file would be written back with the junk the parser made of it: the first
// write starts a clean file instead. The keyboard values are kept when they still read
// as plain strings, since the exit does not write them again.
void QtSettingsFile::StartCleanIfDamaged()
{
    if (checkedForDamage_)
        return;
    checkedForDamage_ = true;
    if (settings_->status() != QSettings::FormatError && !FileIsDamaged(settings_->fileName()))
        return;
    std::vector<std::pair<QString, QString>> kept;
    for (const QString& key : KeyboardValueKeys()) {
        QString text;
        if (PlainString(settings_->value(key), text))
            kept.emplace_back(key, text);
    }
    settings_->clear();
    for (const auto& [key, text] : kept)
        settings_->setValue(key, text);
}

bool QtSettingsFile::Close()
{
    if (!settings_)
        return ok_;
    settings_->sync();
    // A format error from reading is not a failure of the store: the file was only read.
    ok_ = settings_->status() != QSettings::AccessError;
    settings_.reset();
    return ok_;
}

UserSettingsStore::UserSettingsStore() = default;

UserSettingsStore::~UserSettingsStore() { EndOperation(); }

QtSettingsFile& UserSettingsStore::Open()
{
    if (!file_) {
        file_ = std::make_unique<QtSettingsFile>();
        QTimer::singleShot(0, &timerContext_, [this] { EndOperation(); });
    }
    return *file_;
}

bool UserSettingsStore::ReadText(std::string_view section, std::string_view name, std::string& text)
{
    return Open().ReadText(section, name, text);
}

void UserSettingsStore::WriteText(std::string_view section, std::string_view name, std::string_view text)
{
    Open().WriteText(section, name, text);
}

bool UserSettingsStore::EndOperation()
{
    if (!file_)
        return true;
    const bool written = file_->Close();
    file_.reset();
    return written;
}
