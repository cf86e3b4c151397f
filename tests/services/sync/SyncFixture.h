#pragma once

#include "core/VirtualClock.h"
#include "data/api/ApiClient.h"
#include "data/api/endpoints/ActivityApi.h"
#include "data/api/endpoints/SessionApi.h"
#include "data/api/endpoints/WindowLogApi.h"
#include "data/database/LocalDatabase.h"
#include "data/database/models/ApplicationsUsedModel.h"
#include "data/database/models/EmpActivityModel.h"
#include "data/database/models/EmpSessionModel.h"
#include "fake-servers/FakeServers.h"
#include "services/reporting/ActivityUploader.h"
#include "services/reporting/SessionReporter.h"
#include "services/reporting/WindowLogUploader.h"
#include "services/sync/SyncService.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace lumetra::test {

// A fresh store, the fake servers and a synchroniser over real sockets, all on one virtual
// clock. The endpoints are rebuilt when the server "goes down" or comes back, the way the
// registry rebuilds them.
class SyncFixture final {
public:
    // 2025-03-07 08:00:00 UTC.
    static constexpr qint64 kStartMs = 1741334400000;
    static constexpr auto kEmployee = "1001";

    SyncFixture();
    ~SyncFixture();
    Q_DISABLE_COPY_MOVE(SyncFixture)

    // False (with the reason in error()) when the servers, store or sign-in failed.
    bool ready() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // Points the endpoints at a port where nothing listens, or back at the fake API server.
    void setServerDown(bool down);

    // Moves the virtual clock in small steps, letting the sockets work between steps, until
    // done() holds; false when limitMs of virtual time passed first.
    bool pumpUntil(const std::function<bool()>& done, qint64 limitMs = 30 * 60 * 1000);
    // Runs a task of the synchroniser to its end the same way.
    bool run(QCoro::Task<void> task, qint64 limitMs = 30 * 60 * 1000);

    // Stored records; times are minutes after kStartMs.
    quint32 addSession(const QString& type, int startMinute, std::optional<int> endMinute,
                       std::optional<QString> serverId = std::nullopt, qint64 syncToServer = 0);
    quint32 addScreenshot(std::optional<qint64> sessionKey, int minute);
    quint32 addWindowLog(std::optional<qint64> sessionKey, int startMinute, int endMinute,
                         const QString& app);

    std::shared_ptr<EmpSessionModel> session(quint32 key) const;
    std::shared_ptr<EmpActivityModel> activity(quint32 key) const;
    std::shared_ptr<ApplicationsUsedModel> windowLog(quint32 key) const;

    VirtualClock clock{kStartMs};
    fake::FakeServers servers;
    LocalDatabase& database() { return *m_database; }
    SyncService& sync() { return *m_sync; }
    SessionReporter& reporter() { return *m_reporter; }
    ActivityUploader& activityUploader() { return *m_activityUploader; }
    WindowLogUploader& windowLogUploader() { return *m_windowLogUploader; }
    // Who is signed in now; none after a sign-out.
    std::optional<QString> signedIn = QString::fromLatin1(kEmployee);
    // The endpoint the synchroniser uses now, for a test that acts as another client.
    std::shared_ptr<SessionApi> sessionApi() const { return m_sessionApi; }
    // Builds a new synchroniser over the same store (the old one is destroyed first).
    void rebuildSync();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LocalDatabase> m_database;
    QNetworkAccessManager m_network;
    QString m_accessToken;
    std::shared_ptr<SessionApi> m_sessionApi;
    std::shared_ptr<ActivityApi> m_activityApi;
    std::shared_ptr<WindowLogApi> m_windowLogApi;
    std::unique_ptr<SessionReporter> m_reporter;
    std::unique_ptr<ActivityUploader> m_activityUploader;
    std::unique_ptr<WindowLogUploader> m_windowLogUploader;
    std::unique_ptr<SyncService> m_sync;
    QString m_error;
};

} // namespace lumetra::test
