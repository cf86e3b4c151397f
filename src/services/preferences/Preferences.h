#pragma once

#include <QSettings>
#include <QString>
#include <optional>

namespace lumetra {

// The per-user preferences that survive sign-out, in the user's configuration folder. Each
// change is written through at once, so a crash right after it loses nothing.
class Preferences final {
public:
    static constexpr auto kScreenshotsPerHour = "screenshots_per_hour";
    static constexpr auto kAutoStartTaskId = "auto_start_task_id";
    static constexpr auto kLoginLocation = "login_location";

    explicit Preferences(const QString& filePath);
    Q_DISABLE_COPY_MOVE(Preferences)

    // "<configuration folder>/preferences.ini" of this user.
    static QString defaultFilePath();

    // None when absent or not an integer; the reader picks the default.
    std::optional<int> screenshotsPerHour() const;
    void setScreenshotsPerHour(int value);

    std::optional<QString> autoStartTaskId() const;
    // None removes the key.
    void setAutoStartTaskId(const std::optional<QString>& taskId);

    std::optional<QString> loginLocation() const;
    void setLoginLocation(const std::optional<QString>& city);

    bool contains(const QString& key) const;
    QString filePath() const { return m_settings.fileName(); }

private:
    std::optional<QString> text(const char* key) const;
    void setText(const char* key, const std::optional<QString>& value);
    void flush();

    QSettings m_settings;
};

} // namespace lumetra
