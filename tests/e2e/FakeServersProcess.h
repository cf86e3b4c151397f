#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace lumetra::e2e {

// The bundled fake company servers as their own program, on free ports of 127.0.0.1, keeping
// what they receive in a state file of the test's own.
class FakeServersProcess final {
public:
    explicit FakeServersProcess(QString stateFile);
    ~FakeServersProcess();
    Q_DISABLE_COPY_MOVE(FakeServersProcess)

    // Starts the program and waits for its addresses; false with errorText() when it does not
    // come up.
    bool start();
    // Run by another program (the demo's run script) at these addresses; this side then only
    // reads the state file.
    void runElsewhere(QHash<QString, QString> urls) { m_urls = std::move(urls); }
    // SIGTERM, then waits: the program saves its state on the way out.
    bool stop();

    QString stateFile() const { return m_stateFile; }
    QString apiUrl() const { return m_urls.value(QStringLiteral("api")); }
    QString accountUrl() const { return m_urls.value(QStringLiteral("account")); }
    QString geolocationUrl() const { return m_urls.value(QStringLiteral("geolocation")); }
    QString updateUrl() const { return m_urls.value(QStringLiteral("update")); }

    // What the API server has accepted, as last saved ({} before the first save): "sessions",
    // "activities", "window_logs".
    QJsonObject state() const;
    // Everything the program printed about requests; "malformed" lines name wire violations.
    QString log();
    QString errorText() const { return m_error; }

private:
    QString m_stateFile;
    QProcess m_process;
    QHash<QString, QString> m_urls;
    QString m_output;
    QString m_error;
};

} // namespace lumetra::e2e
