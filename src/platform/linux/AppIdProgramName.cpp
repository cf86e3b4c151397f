#include "AppIdProgramName.h"

#include "platform/ExecutableName.h"

#include <QDir>
#include <QFile>

namespace lumetra {

namespace {

// Desktop entries are small; a larger file is not one.
constexpr qint64 kMaxEntryBytes = 256 * 1024;

// Splits an Exec value into words as the desktop entry format quotes them.
QStringList execWords(const QString& exec) {
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                word += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord) {
                words << word;
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words << word;
    }
    return words;
}

} // namespace

AppIdProgramName::AppIdProgramName(QStringList applicationFolders)
    : m_folders(std::move(applicationFolders)) {}

QStringList AppIdProgramName::defaultFolders() {
    QStringList folders;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty()) {
        home = QDir::homePath() + QStringLiteral("/.local/share");
    }
    folders << home + QStringLiteral("/applications");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) {
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    }
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        folders << dir + QStringLiteral("/applications");
    }
    return folders;
}

QString AppIdProgramName::nameOf(const QString& appId) {
    if (appId.isEmpty()) {
        return QStringLiteral("Unknown");
    }
    const auto known = m_known.constFind(appId);
    if (known != m_known.cend()) {
        return *known;
    }
    const QString name = fromDesktopEntry(appId).value_or(appId);
    m_known.insert(appId, name);
    return name;
}

std::optional<QString> AppIdProgramName::fromDesktopEntry(const QString& appId) const {
    // An app id is a file name, never a path.
    if (appId.contains(QLatin1Char('/')) || appId.startsWith(QLatin1Char('.'))) {
        return std::nullopt;
    }
    const QStringList names{appId, appId.toLower()};
    for (const QString& folder : m_folders) {
        for (const QString& name : names) {
            const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".desktop");
            if (QFile::exists(path)) {
                return programOfEntry(path);
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> AppIdProgramName::programOfEntry(const QString& path) const {
    QFile file(path);
    if (file.size() > kMaxEntryBytes || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    bool inEntry = false;
    std::optional<QString> exec;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1StringView("[Desktop Entry]");
            continue;
        }
        if (!inEntry) {
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            continue;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1StringView("Exec")) {
            exec = value;
        }
    }
    const std::optional<QString> program = exec ? programOfExec(*exec) : std::nullopt;
    // Every Flatpak application starts through the same launcher: its app id says more.
    if (program == QStringLiteral("flatpak")) {
        return std::nullopt;
    }
    return program;
}

std::optional<QString> AppIdProgramName::programOfExec(const QString& exec) {
    const QStringList words = execWords(exec);
    qsizetype i = 0;
    if (i < words.size() && ExecutableName::fromImagePath(words.at(i)) == QStringLiteral("env")) {
        ++i;
        while (i < words.size() && (words.at(i).contains(QLatin1Char('=')) ||
                                    words.at(i).startsWith(QLatin1Char('-')))) {
            ++i;
        }
    }
    if (i >= words.size()) {
        return std::nullopt;
    }
    return ExecutableName::fromImagePath(words.at(i));
}

} // namespace lumetra
