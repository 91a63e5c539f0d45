#include "qt/ReplayLibrary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <tuple>
#include <utility>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "qt/FileDescriptor.h"

namespace {

constexpr const char* kFileNameFormat = "yyyy-MM-dd_HH-mm-ss";
// How many files of the same second are tried before giving up.
constexpr int kMostCopies = 1000;

QString Extension() { return QString::fromLatin1(kReplayExtension.data(), static_cast<qsizetype>(kReplayExtension.size())); }

QString SystemText(int error) { return qt_error_string(error); }

// Reads to the end, or until more than `limit` bytes are in; false on a read error.
bool ReadUpTo(int fd, std::int64_t limit, std::string& bytes, int& error)
{
    std::string buffer(static_cast<std::size_t>(std::min<std::int64_t>(limit + 1, 64 * 1024)), '\0');
    while (static_cast<std::int64_t>(bytes.size()) <= limit) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            return false;
        }
        if (got == 0)
            break;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return true;
}

// Opens a file for reading without ever waiting (a pipe with no writer would) and
// checks that it is a regular file of at most the replay size. On failure no file,
// and the reason in words.
FileDescriptor OpenReplayFile(const QString& path, QString& reason)
{
    const QByteArray name = QFile::encodeName(path);
    FileDescriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    const int openError = errno;
    struct stat info {};
    if (file.Get() < 0) {
        if (openError == ENOENT || openError == ENOTDIR)
            reason = QCoreApplication::translate("ReplayLibrary", "ファイルがありません。");
        else if (openError == EACCES || openError == EPERM)
            reason = QCoreApplication::translate("ReplayLibrary", "ファイルを読む許可がありません。");
        else
            reason = QCoreApplication::translate("ReplayLibrary", "開けませんでした（%1）。").arg(SystemText(openError));
    } else if (::fstat(file.Get(), &info) != 0)
        reason = QCoreApplication::translate("ReplayLibrary", "開けませんでした（%1）。").arg(SystemText(errno));
    else if (S_ISDIR(info.st_mode))
        reason = QCoreApplication::translate("ReplayLibrary", "フォルダーです。");
    else if (!S_ISREG(info.st_mode))
        reason = QCoreApplication::translate("ReplayLibrary", "普通のファイルではありません。");
    else if (info.st_size > ReplayLibrary::kMaxFileSize)
        reason = QCoreApplication::translate("ReplayLibrary", "大きすぎます（リプレイは 1 MB までです）。");
    else
        return file;
    return FileDescriptor(-1);
}

// The header of a replay file, from its first bytes; nothing for anything that is not
// a replay.
std::optional<ReplayHeader> HeaderOf(const QString& path)
{
    QString reason;
    const FileDescriptor file(OpenReplayFile(path, reason));
    if (file.Get() < 0)
        return std::nullopt;
    std::string bytes;
    int error = 0;
    if (!ReadUpTo(file.Get(), ReplayLibrary::kHeaderBytes, bytes, error))
        return std::nullopt;
    // A line cut at the end of what was read is left out: only whole lines count.
    if (static_cast<std::int64_t>(bytes.size()) > ReplayLibrary::kHeaderBytes) {
        bytes.resize(static_cast<std::size_t>(ReplayLibrary::kHeaderBytes));
        bytes.resize(bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1);
    }
    std::string ignored;
    return ReadReplayHeader(bytes, ignored);
}

// Where a file name falls in the list: the date and time it starts with, then the
// number of the copy ("…_2", "…_10"; 1 for none), compared as numbers.
struct NameOrder {
    QString stem;
    qulonglong copy = 1;
    QString name;

    bool operator<(const NameOrder& other) const
    {
        return std::tie(stem, copy, name) < std::tie(other.stem, other.copy, other.name);
    }
};

QString KeptSuffix() { return QString::fromLatin1(ReplayLibrary::kKeptSuffix); }

bool IsKeptName(const QString& fileName) { return fileName.endsWith(KeptSuffix()); }

NameOrder OrderOf(const QString& fileName)
{
    NameOrder order{fileName.chopped(IsKeptName(fileName) ? KeptSuffix().size() : Extension().size()), 1, fileName};
    const qsizetype underscore = order.stem.lastIndexOf(QLatin1Char('_'));
    const QString number = underscore < 0 ? QString() : order.stem.mid(underscore + 1);
    const bool digits =
        !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    const qulonglong copy = digits ? number.toULongLong(&ok) : 0;
    if (ok) {
        order.copy = copy;
        order.stem.truncate(underscore);
    }
    return order;
}

// The likely causes of a failed write, in words; the system's own words for others.
QString ReasonFor(int error)
{
    if (error == EROFS)
        return QCoreApplication::translate("ReplayLibrary", "読み取り専用の場所です");
    if (error == EACCES || error == EPERM)
        return QCoreApplication::translate("ReplayLibrary", "書き込む許可がありません");
    if (error == ENOSPC || error == EDQUOT)
        return QCoreApplication::translate("ReplayLibrary", "ディスクの空きが足りません");
    return SystemText(error);
}

// Why a file could not be written into an existing folder when the system's error is
// known only as text (the save file's).
QString WhyNotWritable(const QString& folder, std::size_t bytes, const QString& systemText)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::access(name.constData(), W_OK | X_OK) != 0 && (errno == EROFS || errno == EACCES || errno == EPERM))
        return ReasonFor(errno);
    struct statvfs disk {};
    if (::statvfs(name.constData(), &disk) == 0 && disk.f_blocks > 0 &&
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < bytes + 4096)
        return ReasonFor(ENOSPC);
    return systemText;
}

QString SaveError(const QString& what) { return QCoreApplication::translate("ReplayLibrary", "リプレイを保存できません。") + what; }

// What stands at a path where a folder should be, in words.
QString WhatStandsAt(const QString& path)
{
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &info) != 0)
        return QCoreApplication::translate("ReplayLibrary", "「%1」を調べられません（%2）。").arg(path, SystemText(errno));
    if (S_ISLNK(info.st_mode)) {
        const QString target = QFileInfo(path).symLinkTarget();
        if (::stat(name.constData(), &info) != 0)
            return QCoreApplication::translate(
                       "ReplayLibrary", "「%1」は行き先のないシンボリックリンクです（リンク先「%2」がありません）。")
                .arg(path, target);
        return QCoreApplication::translate("ReplayLibrary", "「%1」はフォルダーでないもの（「%2」）へのシンボリックリンクです。").arg(path, target);
    }
    if (S_ISREG(info.st_mode))
        return QCoreApplication::translate("ReplayLibrary", "「%1」はファイルです。").arg(path);
    return QCoreApplication::translate("ReplayLibrary", "「%1」はフォルダーでも普通のファイルでもありません。").arg(path);
}

// Makes the folder and the missing folders above it, each for its owner only.
bool MakeFolder(const QString& folder, QString& error)
{
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList missing;
    while (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    if (!QFileInfo(path).isDir()) {
        error = SaveError(QCoreApplication::translate("ReplayLibrary", "フォルダー「%1」を作れません。%2")
                              .arg(folder, WhatStandsAt(path)));
        return false;
    }
    for (const QString& step : missing) {
        if (::mkdir(QFile::encodeName(step).constData(), S_IRWXU) == 0 || (errno == EEXIST && QFileInfo(step).isDir()))
            continue;
        const int failure = errno;
        error = SaveError(QCoreApplication::translate("ReplayLibrary", "フォルダー「%1」を作れません（%2）。")
                              .arg(folder, ReasonFor(failure)));
        return false;
    }
    return true;
}

// Takes the first free name of the series by making an empty file of it, so that no
// one else's file is ever replaced. The empty file is not a replay: the list skips it.
bool ReserveName(const QString& folder, const QString& baseName, QString& path, QString& error)
{
    for (int copy = 1; copy <= kMostCopies; ++copy) {
        const QString suffix = copy == 1 ? QString() : QStringLiteral("_%1").arg(copy);
        path = QDir(folder).filePath(baseName + suffix + Extension());
        const FileDescriptor file(
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
        if (file.Get() >= 0)
            return true;
        if (errno == EEXIST)
            continue;
        const int failure = errno;
        error = SaveError(QCoreApplication::translate("ReplayLibrary", "フォルダー「%1」に書き込めません（%2）。")
                              .arg(folder, ReasonFor(failure)));
        return false;
    }
    error = SaveError(QCoreApplication::translate("ReplayLibrary", "フォルダー「%1」に同じ日時のリプレイが多すぎます。").arg(folder));
    return false;
}

// Writes the text over the reserved file as a whole: it goes to a temporary file beside
// it, which then takes its place. Unbuffered, and written until all is written, so a
// write cut short (a full disk) shows at once.
bool WriteWhole(const QString& path, const std::string& text, QString& systemText)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        systemText = file.errorString();
        return false;
    }
    for (std::size_t done = 0; done < text.size();) {
        const qint64 wrote = file.write(text.data() + done, static_cast<qint64>(text.size() - done));
        if (wrote <= 0) {
            systemText = file.errorString();
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (!file.commit()) {
        systemText = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

QString ReplayLibrary::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vozerore2/replays");
}

ReplayLibrary::ReplayLibrary(QString folder) : folder_(std::move(folder)) {}

QString ReplayLibrary::BaseNameFor(const ReplayHeader& header)
{
    // The date keeps the offset it was written with, so the name shows the local time
    // of the match.
    QDateTime when = QDateTime::fromString(QString::fromStdString(header.date), Qt::ISODate);
    if (!when.isValid())
        when = QDateTime::currentDateTime();
    return when.toString(QString::fromLatin1(kFileNameFormat));
}

std::vector<ReplayLibrary::Entry> ReplayLibrary::List() const
{
    const QDir folder(folder_);
    const QStringList names = folder.entryList({QStringLiteral("*") + Extension()},
                                               QDir::Files | QDir::System | QDir::Hidden, QDir::NoSort);
    std::vector<std::pair<NameOrder, Entry>> found;
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        if (std::optional<ReplayHeader> header = HeaderOf(path))
            found.push_back({OrderOf(name), Entry{path, std::move(*header), IsKeptName(name)}});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
    std::vector<Entry> entries;
    entries.reserve(found.size());
    for (auto& [order, entry] : found)
        entries.push_back(std::move(entry));
    return entries;
}

bool ReplayLibrary::Save(const std::string& text, const ReplayHeader& header, QString& savedPath, QString& error) const
{
    if (!MakeFolder(folder_, error))
        return false;
    QString path;
    if (!ReserveName(folder_, BaseNameFor(header), path, error))
        return false;
    QString systemText;
    if (!WriteWhole(path, text, systemText)) {
        QFile::remove(path);
        error = SaveError(QCoreApplication::translate("ReplayLibrary", "フォルダー「%1」に書き込めません（%2）。")
                              .arg(folder_, WhyNotWritable(folder_, text.size(), systemText)));
        return false;
    }
    savedPath = path;
    Prune(path);
    return true;
}

bool ReplayLibrary::SavedByTheGame(const Entry& entry)
{
    if (entry.kept)
        return false;
    const QDateTime when = QDateTime::fromString(QString::fromStdString(entry.header.date), Qt::ISODate);
    if (!when.isValid())
        return false;
    const QString name = QFileInfo(entry.path).fileName();
    const QString base = BaseNameFor(entry.header);
    if (!name.startsWith(base) || !name.endsWith(Extension()))
        return false;
    // Nothing between them, or a copy number "_2", "_3", …
    const QString between = name.mid(base.size(), name.size() - base.size() - Extension().size());
    if (between.isEmpty())
        return true;
    return between.size() >= 2 && between[0] == u'_' && between[1] != u'0' &&
           std::all_of(between.begin() + 1, between.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Of the files the game saved itself, removes those beyond the newest kKept that did not
// enter a high-score table; never the one just saved, even when its date is older than
// the others'. The player's own files and the replays marked to keep are not counted
// and never removed.
void ReplayLibrary::Prune(const QString& keep) const
{
    std::size_t own = 0;
    for (const Entry& entry : List()) {
        if (!SavedByTheGame(entry))
            continue;
        if (++own > static_cast<std::size_t>(kKept) && !entry.header.highScore && entry.path != keep)
            QFile::remove(entry.path);
    }
}

namespace {

// A path is a replay of the folder: a "*.vzreplay" name right in it.
bool IsReplayOf(const QString& folder, const QString& path)
{
    const QFileInfo file(path);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString parent = QFileInfo(file.absolutePath()).canonicalFilePath();
    return !canonical.isEmpty() && parent == canonical && file.fileName().endsWith(Extension());
}

}  // namespace

bool ReplayLibrary::SetKept(const QString& path, bool kept, QString& newPath, QString& error) const
{
    const QFileInfo file(path);
    if (!IsReplayOf(folder_, path)) {
        error = QCoreApplication::translate("ReplayLibrary", "「%1」はリプレイのフォルダー「%2」のリプレイではありません。").arg(path, folder_);
        return false;
    }
    const QString name = file.fileName();
    if (IsKeptName(name) == kept) {
        newPath = path;
        return true;
    }
    const QString renamed = kept ? name.chopped(Extension().size()) + KeptSuffix()
                                 : name.chopped(KeptSuffix().size()) + Extension();
    const QString target = QDir(file.absolutePath()).filePath(renamed);
    // Qt's rename never replaces a file that exists.
    QFile replay(path);
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink() || !replay.rename(target)) {
        error =
            QFileInfo::exists(target) || QFileInfo(target).isSymLink()
                ? QCoreApplication::translate(
                      "ReplayLibrary", "「%1」という名前のファイルがもうあるので、リプレイ「%2」の印を変えられません。")
                      .arg(renamed, name)
                : QCoreApplication::translate("ReplayLibrary", "リプレイ「%1」の印を変えられません（%2）。")
                      .arg(name, replay.errorString());
        return false;
    }
    newPath = target;
    return true;
}

bool ReplayLibrary::Remove(const QString& path, QString& error) const
{
    const QFileInfo file(path);
    if (!IsReplayOf(folder_, path)) {
        error = QCoreApplication::translate("ReplayLibrary",
                                            "「%1」はリプレイのフォルダー「%2」のリプレイではないので、削除しません。")
                    .arg(path, folder_);
        return false;
    }
    if (!file.exists() && !file.isSymLink()) {
        error = QCoreApplication::translate("ReplayLibrary", "リプレイ「%1」はもうありません。").arg(file.fileName());
        return false;
    }
    if (file.isDir() && !file.isSymLink()) {
        error = QCoreApplication::translate("ReplayLibrary", "「%1」はフォルダーなので、削除しません。").arg(file.fileName());
        return false;
    }
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        const int failure = errno;
        error = QCoreApplication::translate("ReplayLibrary", "リプレイ「%1」を削除できません（%2）。")
                    .arg(file.fileName(), ReasonFor(failure));
        return false;
    }
    return true;
}

bool ReplayLibrary::ReadFile(const QString& path, std::string& text, QString& error)
{
    const auto fail = [&](const QString& reason) {
        error = QCoreApplication::translate("ReplayLibrary", "リプレイ「%1」を開けません。%2").arg(path, reason);
        return false;
    };
    QString reason;
    const FileDescriptor file(OpenReplayFile(path, reason));
    if (file.Get() < 0)
        return fail(reason);
    std::string bytes;
    int failure = 0;
    if (!ReadUpTo(file.Get(), kMaxFileSize, bytes, failure))
        return fail(QCoreApplication::translate("ReplayLibrary", "読み込めませんでした（%1）。").arg(SystemText(failure)));
    // It grew while it was read.
    if (static_cast<std::int64_t>(bytes.size()) > kMaxFileSize)
        return fail(QCoreApplication::translate("ReplayLibrary", "大きすぎます（リプレイは 1 MB までです）。"));
    text = std::move(bytes);
    return true;
}

