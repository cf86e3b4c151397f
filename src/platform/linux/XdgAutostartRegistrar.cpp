#include "XdgAutostartRegistrar.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <stdexcept>

namespace lumetra {

namespace {

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// Desktop entries read a value's string escapes first and the Exec quoting second, so
// writing applies them the other way round.
QString escapeStringValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString quoteExecArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    static const QString escapedInQuotes = QStringLiteral("\"`$\\");
    QString text = argument;
    // A lone % would start a field code.
    text.replace(u'%', QStringLiteral("%%"));
    const bool needsQuotes =
        std::any_of(text.cbegin(), text.cend(), [](QChar c) { return reserved.contains(c); });
    if (!needsQuotes) {
        return text;
    }
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (escapedInQuotes.contains(c)) {
            quoted += u'\\';
        }
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

QString entryFileName(const QString& appName) {
    return appName.toLower().replace(u' ', u'-') + QStringLiteral(".desktop");
}

} // namespace

std::unique_ptr<AutostartRegistrar> AutostartRegistrar::create() {
    return std::make_unique<XdgAutostartRegistrar>();
}

XdgAutostartRegistrar::XdgAutostartRegistrar(QString autostartDirectory)
    : m_directory(std::move(autostartDirectory)) {}

QString XdgAutostartRegistrar::defaultDirectory() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? QString() : config + QStringLiteral("/autostart");
}

QString XdgAutostartRegistrar::execLine(const QString& executablePath) {
    return escapeStringValue(quoteExecArgument(executablePath));
}

void XdgAutostartRegistrar::configure(const QString& appName, const QString& executablePath) {
    if (appName.trimmed().isEmpty() || executablePath.isEmpty()) {
        fail(QStringLiteral("An autostart entry needs a name and an executable path."));
    }
    m_appName = appName;
    m_executablePath = executablePath;
}

QString XdgAutostartRegistrar::entryPath() const {
    return m_directory + u'/' + entryFileName(m_appName);
}

void XdgAutostartRegistrar::disable(const QString& appName) {
    if (appName.trimmed().isEmpty() || m_directory.isEmpty()) {
        fail(QStringLiteral("An autostart entry needs a name and a folder."));
    }
    const QString path = m_directory + u'/' + entryFileName(appName);
    QFile entry(path);
    if (entry.exists() && !entry.remove()) {
        fail(QStringLiteral("Cannot remove %1: %2").arg(path, entry.errorString()));
    }
}

void XdgAutostartRegistrar::enable() {
    if (m_appName.isEmpty()) {
        fail(QStringLiteral("The autostart entry is not configured."));
    }
    if (m_directory.isEmpty() || !QDir().mkpath(m_directory)) {
        fail(QStringLiteral("Cannot create the autostart folder %1.").arg(m_directory));
    }
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(escapeStringValue(m_appName), execLine(m_executablePath));
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        fail(QStringLiteral("Cannot write %1: %2").arg(entryPath(), file.errorString()));
    }
}

} // namespace lumetra
