#pragma once

#include <QString>
#include <optional>

namespace lumetra {

// What was in the foreground at one moment. Immutable once taken.
class ActiveWindowInfo final {
public:
    ActiveWindowInfo(QString appName, QString windowTitle, quint32 processId,
                     std::optional<QString> url = std::nullopt,
                     std::optional<QString> domain = std::nullopt)
        : m_appName(std::move(appName))
        , m_windowTitle(std::move(windowTitle))
        , m_url(std::move(url))
        , m_domain(std::move(domain))
        , m_processId(processId) {}

    // Executable name without folder and ".exe"; "Unknown" when it could not be read.
    const QString& appName() const { return m_appName; }
    // The caption, possibly empty.
    const QString& windowTitle() const { return m_windowTitle; }
    const std::optional<QString>& url() const { return m_url; }
    const std::optional<QString>& domain() const { return m_domain; }
    quint32 processId() const { return m_processId; }

    bool operator==(const ActiveWindowInfo&) const = default;

    // "ActiveWindowInfo(appName: …, windowTitle: …, url: null, domain: null, processId: 42)".
    QString toString() const;

private:
    QString m_appName;
    QString m_windowTitle;
    std::optional<QString> m_url;
    std::optional<QString> m_domain;
    quint32 m_processId;
};

} // namespace lumetra
