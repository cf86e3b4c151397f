#include "Preferences.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace lumetra {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

// The city and the task the employee works on are theirs: the file is made private before the
// first value reaches it, and every rewrite keeps the permissions of the file it replaces.
QString privateFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        file.open(QIODevice::WriteOnly, kOwnerOnly);
    } else if (file.permissions() & kOthers) {
        file.setPermissions(kOwnerOnly);
    }
    return path;
}

} // namespace

Preferences::Preferences(const QString& filePath)
    : m_settings(privateFile(filePath), QSettings::IniFormat) {}

QString Preferences::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/preferences.ini");
}

std::optional<int> Preferences::screenshotsPerHour() const {
    const QVariant value = m_settings.value(QString::fromLatin1(kScreenshotsPerHour));
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!value.isValid() || !ok) {
        return std::nullopt;
    }
    return number;
}

void Preferences::setScreenshotsPerHour(int value) {
    m_settings.setValue(QString::fromLatin1(kScreenshotsPerHour), value);
    flush();
}

std::optional<QString> Preferences::autoStartTaskId() const {
    return text(kAutoStartTaskId);
}

void Preferences::setAutoStartTaskId(const std::optional<QString>& taskId) {
    setText(kAutoStartTaskId, taskId);
}

std::optional<QString> Preferences::loginLocation() const {
    return text(kLoginLocation);
}

void Preferences::setLoginLocation(const std::optional<QString>& city) {
    setText(kLoginLocation, city);
}

bool Preferences::contains(const QString& key) const {
    return m_settings.contains(key);
}

std::optional<QString> Preferences::text(const char* key) const {
    const QVariant value = m_settings.value(QString::fromLatin1(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toString();
}

void Preferences::setText(const char* key, const std::optional<QString>& value) {
    if (value) {
        m_settings.setValue(QString::fromLatin1(key), *value);
    } else {
        m_settings.remove(QString::fromLatin1(key));
    }
    flush();
}

void Preferences::flush() {
    m_settings.sync();
    if (m_settings.status() != QSettings::NoError) {
        qWarning().noquote() << QStringLiteral("[Preferences] Could not write ") +
                                    m_settings.fileName();
    }
}

} // namespace lumetra
