#include "qt/QtSettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include "qt/FileDescriptor.h"
#include "shell/Settings.h"
#include "shell/KeyBindings.h"

namespace {

// A reason in the language the game speaks now.
std::string Words(const char* text) { return QCoreApplication::translate("QtSettingsFile", text).toStdString(); }

SettingsFileStamp StampOf(const struct stat& info)
{
    return SettingsFileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                             static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
                             static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

IniDocument DamagedDocument()
{
    IniDocument document;
    document.MarkDamaged();
    return document;
}

// Reads to the end, or until more than `limit` bytes are in; false on a read error.
bool ReadUpTo(int fd, std::int64_t limit, std::string& bytes)
{
    std::vector<char> buffer(64 * 1024);
    while (static_cast<std::int64_t>(bytes.size()) <= limit) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return true;
}

// The settings file's text. A missing or unreadable file holds nothing; anything but
// a regular file of sane size is damaged. The open never waits (a pipe with no writer
// would), and nothing is read while the file is the one the cache holds.
IniDocument ReadSettingsFile(const QString& path, std::optional<SettingsFileCache>* cache)
{
    const QByteArray name = QFile::encodeName(path);
    const FileDescriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        return {};
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxSettingsFileSize)
        return DamagedDocument();
    const SettingsFileStamp stamp = StampOf(info);
    if (cache != nullptr && cache->has_value() && (*cache)->stamp == stamp)
        return (*cache)->document;
    std::string bytes;
    if (!ReadUpTo(file.Get(), kMaxSettingsFileSize, bytes) || static_cast<std::int64_t>(bytes.size()) > kMaxSettingsFileSize)
        return DamagedDocument();
    IniDocument document = IniDocument::Parse(bytes);
    if (cache != nullptr)
        *cache = SettingsFileCache{stamp, document};
    return document;
}

// The reason for an access() that failed, in words; nothing for other errors.
std::optional<std::string> AccessDenied(bool file)
{
    if (errno == EROFS)
        return Words(QT_TRANSLATE_NOOP("QtSettingsFile", "読み取り専用の場所です。"));
    if (errno == EACCES || errno == EPERM)
        return file ? Words(QT_TRANSLATE_NOOP("QtSettingsFile", "ファイルが書き込み禁止になっています。"))
                    : Words(QT_TRANSLATE_NOOP("QtSettingsFile", "フォルダーに書き込む許可がありません。"));
    if (errno == ENOENT || errno == ENOTDIR)
        return Words(QT_TRANSLATE_NOOP("QtSettingsFile", "フォルダーがありません。"));
    return std::nullopt;
}

// Why a save failed, in words: the likely causes first, the system's own words else.
// The new file is made in the folder of the file a link leads to.
std::string WhyNotSaved(const QString& path, std::size_t bytes, const QString& systemText)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat link {};
    const bool exists = ::access(name.constData(), F_OK) == 0;
    if (!exists && ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
        return Words(QT_TRANSLATE_NOOP("QtSettingsFile", "リンク先のフォルダーがありません（壊れたシンボリックリンクです）。"));
    const QFileInfo target(exists ? QFileInfo(path).canonicalFilePath() : path);
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    if (exists && ::access(QFile::encodeName(target.filePath()).constData(), W_OK) != 0)
        if (std::optional<std::string> reason = AccessDenied(true))
            return *reason;
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        if (std::optional<std::string> reason = AccessDenied(false))
            return *reason;
    struct statvfs disk {};
    if (::statvfs(folder.constData(), &disk) == 0 &&
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < bytes + 4096)
        return Words(QT_TRANSLATE_NOOP("QtSettingsFile", "ディスクの空きが足りません。"));
    return QCoreApplication::translate("QtSettingsFile", "書き込めませんでした（%1）。").arg(systemText).toStdString();
}

// Replaces the file as a whole: the new text goes to a temporary file beside it, which
// then takes its place, so that the file is always either the old one or the new one.
std::optional<SaveFailure> WriteSettingsFile(const QString& path, const std::string& bytes)
{
    const auto failure = [&](std::string reason) { return SaveFailure{path.toStdString(), std::move(reason)}; };
    // A folder, a pipe or a device where the file should be is never replaced.
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) == 0 && !S_ISREG(target.st_mode))
        return failure(Words(QT_TRANSLATE_NOOP("QtSettingsFile", "ファイルの場所にフォルダーか特殊なファイルがあります。")));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return failure(QCoreApplication::translate("QtSettingsFile", "フォルダー「%1」を作れません。").arg(folder).toStdString());
    // Unbuffered, and written until all is written: a write cut short (a full disk)
    // shows at once, with the system's reason, and the temporary file is dropped.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure(WhyNotSaved(path, bytes.size(), file.errorString()));
    for (std::size_t done = 0; done < bytes.size();) {
        const qint64 wrote = file.write(bytes.data() + done, static_cast<qint64>(bytes.size() - done));
        if (wrote <= 0)
            return failure(WhyNotSaved(path, bytes.size(), file.errorString()));
        done += static_cast<std::size_t>(wrote);
    }
    if (!file.commit())
        return failure(WhyNotSaved(path, bytes.size(), file.errorString()));
    return std::nullopt;
}

// The keyboard values: written only by the controls dialog, never at exit.
std::vector<std::string> KeyboardValueKeys()
{
    std::vector<std::string> keys;
    for (int n = 0; n < kActionsPerPlayer; ++n) {
        keys.push_back(IniKey(kKeySection, "1Pkey" + std::to_string(n)));
        keys.push_back(IniKey(kKeySection, "2Pkey" + std::to_string(n)));
    }
    keys.push_back(IniKey(kKeySection, "1PTemplete"));
    keys.push_back(IniKey(kKeySection, "2PTemplete"));
    return keys;
}

}  // namespace

QString UserSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/VU Vevovaru.conf");
}

QtSettingsFile::QtSettingsFile(QString path, std::optional<SettingsFileCache>* cache)
    : path_(std::move(path)), cache_(cache)
{
}

QtSettingsFile::~QtSettingsFile() { EndOperation(); }

IniDocument& QtSettingsFile::Document()
{
    if (!document_)
        document_ = ReadSettingsFile(path_, cache_);
    return *document_;
}

bool QtSettingsFile::ReadText(std::string_view section, std::string_view name, std::string& text)
{
    std::optional<std::string> value = Document().Text(IniKey(section, name));
    if (!value)
        return false;
    text = std::move(*value);
    return true;
}

void QtSettingsFile::WriteText(std::string_view section, std::string_view name, std::string_view text)
{
    StartCleanIfDamaged();
    if (Document().SetText(IniKey(section, name), text))
        changed_ = true;
}

void QtSettingsFile::StartCleanIfDamaged()
{
    if (checkedForDamage_)
        return;
    checkedForDamage_ = true;
    IniDocument& document = Document();
    if (!document.Damaged())
        return;
    std::vector<std::pair<std::string, std::string>> kept;
    for (const std::string& key : KeyboardValueKeys())
        if (std::optional<std::string> text = document.Text(key))
            kept.emplace_back(key, std::move(*text));
    document = IniDocument();
    for (const auto& [key, text] : kept)
        document.SetText(key, text);
    changed_ = true;
}

std::optional<SaveFailure> QtSettingsFile::EndOperation()
{
    if (!changed_)
        return std::nullopt;
    changed_ = false;
    // The file changes now: the next operation reads it again.
    if (cache_ != nullptr)
        cache_->reset();
    return WriteSettingsFile(path_, document_->Serialize());
}

UserSettingsStore::UserSettingsStore(QString path) : path_(std::move(path)) {}

UserSettingsStore::~UserSettingsStore() { EndOperation(); }

QtSettingsFile& UserSettingsStore::Open()
{
    if (!file_) {
        file_ = std::make_unique<QtSettingsFile>(path_, &cache_);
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

std::optional<SaveFailure> UserSettingsStore::EndOperation()
{
    if (!file_)
        return std::nullopt;
    std::optional<SaveFailure> failure = file_->EndOperation();
    file_.reset();
    return failure;
}
