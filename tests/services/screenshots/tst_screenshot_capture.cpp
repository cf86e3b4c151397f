// One capture from grab to server: the stored activity record, the upload over real sockets to
// the fake API server, the deferred and failed uploads that leave the record for the
// synchroniser, grabs and store writes that fail, and a service disposed mid-capture.
#include "FakeScreenGrabber.h"
#include "core/SystemClock.h"
#include "core/VirtualClock.h"
#include "core/utils/JsonText.h"
#include "core/utils/PlatformUtils.h"
#include "data/api/ApiClient.h"
#include "data/api/endpoints/ActivityApi.h"
#include "data/api/endpoints/SessionApi.h"
#include "data/api/endpoints/WindowLogApi.h"
#include "data/api/endpoints/WireBodies.h"
#include "data/database/LocalDatabase.h"
#include "data/database/daos/ActivitiesDao.h"
#include "data/database/daos/SessionsDao.h"
#include "data/database/models/EmpSessionModel.h"
#include "fake-servers/FakeServers.h"
#include "services/reporting/ActivityUploader.h"
#include "services/reporting/SessionReporter.h"
#include "services/reporting/WindowLogUploader.h"
#include "services/screenshots/ScreenshotService.h"
#include "services/shutdown/ShutdownService.h"
#include "services/sync/SyncService.h"
#include "support/HttpProbe.h"
#include "support/LogCapture.h"
#include "support/TestCoro.h"
#include "support/WireSamples.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace lumetra;
using test::await;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// 2025-03-04 09:05:09 UTC.
constexpr qint64 kCaptureMs = 1741079109000;
constexpr int kWidth = 96;
constexpr int kHeight = 54;
const QString kPngPrefix = QStringLiteral("data:image/png;base64,");

QImage decodePng(const QString& base64) {
    QImage image;
    image.loadFromData(QByteArray::fromBase64(base64.toLatin1()), "PNG");
    return image;
}

// The frame's pixels as the PNG must hold them: R, G, B from the frame, alpha 255.
bool matchesFrame(const QImage& decoded, const ScreenFrame& frame) {
    if (decoded.size() != QSize(frame.width, frame.height)) {
        return false;
    }
    const QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888);
    const auto* src = reinterpret_cast<const uchar*>(frame.raw.constData());
    for (int y = 0; y < frame.height; ++y) {
        const uchar* row = rgba.constScanLine(y);
        for (int x = 0; x < frame.width; ++x) {
            const uchar* s = src + (qsizetype(y) * frame.width + x) * 4;
            const uchar* d = row + x * 4;
            if (d[0] != s[2] || d[1] != s[1] || d[2] != s[0] || d[3] != 255) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

class ScreenshotCaptureTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        m_servers = std::make_unique<fake::FakeServers>();
        QVERIFY2(m_servers->listen(), qPrintable(m_servers->errorString()));
        m_probe = std::make_unique<test::HttpProbe>();
        const QString access = test::samples::signIn(*m_servers, *m_probe).access;
        m_servers->clearReceived();
        m_network = std::make_unique<QNetworkAccessManager>();
        m_api = std::make_shared<ActivityApi>(ApiClient::create(
            access, std::nullopt,
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, *m_network,
            m_systemClock, QUrl(m_servers->apiBaseUrl())));
        m_clock = std::make_unique<VirtualClock>(kCaptureMs);
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<LocalDatabase>(m_dir->filePath(QStringLiteral("store")), *m_clock);
        await(m_db->initialize());
        m_frame = test::patternFrame(kWidth, kHeight);
        m_thumbnails.clear();
    }
    void cleanup() {
        m_service.reset();
        QThreadPool::globalInstance()->waitForDone();
        if (m_uploader) {
            QTRY_VERIFY(!m_uploader->isBusy());
            m_uploader.reset();
        }
        // An upload still on its way holds the endpoint; let it finish before the network goes.
        if (m_api) {
            QTRY_COMPARE(m_api.use_count(), 1L);
        }
        if (m_db) {
            await(m_db->close());
        }
        m_db.reset();
        m_api.reset();
        m_network.reset();
        m_probe.reset();
        m_servers.reset();
    }

    void storedRecordIsUploadedAndMarkedSynced_data() {
        QTest::addColumn<QString>("serverSessionId");
        QTest::addColumn<std::optional<QString>>("taskId");
        QTest::addColumn<QJsonValue>("sentSessionId");
        QTest::addColumn<QString>("sentTaskMemo");
        QTest::newRow("numeric id, task")
            << QStringLiteral("42") << std::optional(QStringLiteral("4201")) << QJsonValue(42)
            << QStringLiteral("4201");
        QTest::newRow("text id, no task") << QStringLiteral("srv-7f3a") << std::optional<QString>()
                                          << QJsonValue(QStringLiteral("srv-7f3a")) << QString();
    }
    void storedRecordIsUploadedAndMarkedSynced() {
        QFETCH(QString, serverSessionId);
        QFETCH(std::optional<QString>, taskId);
        QFETCH(QJsonValue, sentSessionId);
        QFETCH(QString, sentTaskMemo);
        test::LogCapture log;
        startService(serverSessionId, taskId);

        await(m_service->captureAndSave());
        QTRY_VERIFY(!m_service->isBusy());

        const auto stored = activities().box().values();
        QCOMPARE(stored.size(), 1);
        const auto& record = stored.front();
        const quint32 key = activities().box().keys().front();
        QCOMPARE(record->member, QStringLiteral("1001"));
        QCOMPARE(record->sessionLocalId, std::optional<qint64>(7));
        QCOMPARE(record->activityType, QStringLiteral("SCREENSHOT"));
        QCOMPARE(record->synced, 1);
        QCOMPARE(record->timestampMs, kCaptureMs);
        QCOMPARE(record->createdAtMs, kCaptureMs);
        QVERIFY(!record->field5 && !record->field6);
        const QString image = QString::fromUtf8(await(activities().readImage(record)));
        QVERIFY(matchesFrame(decodePng(image), m_frame));
        QVERIFY(record->thumbnailBase64);
        const QString thumbnail = record->thumbnailBase64->toString();
        QCOMPARE(decodePng(thumbnail).size(), QSize(200, 113));
        QCOMPARE(m_thumbnails, QStringList{thumbnail});

        QCOMPARE(m_servers->violations().size(), 0);
        const QList<QJsonObject> sent = m_servers->activities();
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.front();
        QCOMPARE(body.value(QStringLiteral("agent_activity_id")), QJsonValue(qint64(key)));
        QCOMPARE(body.value(QStringLiteral("session_id")), sentSessionId);
        QCOMPARE(body.value(QStringLiteral("task_memo")), QJsonValue(sentTaskMemo));
        QCOMPARE(body.value(QStringLiteral("screenshot_url")).toString(), kPngPrefix + image);
        QCOMPARE(body.value(QStringLiteral("screenshot_tbn_url")).toString(),
                 kPngPrefix + thumbnail);
        QCOMPARE(body.value(QStringLiteral("time_stamp")).toString(),
                 QStringLiteral("2025-03-04 09:05:09"));

        const QStringList lines = log.lines().filter(QStringLiteral("[Screenshot]"));
        const QStringList expected{
            QStringLiteral("[Screenshot] Capturing... localSession=7 serverSession=%1 slots=[%2]")
                .arg(serverSessionId, slotsText()),
            QStringLiteral("[Screenshot] Captured 1 screen(s)"),
            QStringLiteral("[Screenshot] Saved to local store key=%1 (%2 chars)")
                .arg(key)
                .arg(image.size()),
            QStringLiteral("[Screenshot] Uploading activity key=%1 session=%2")
                .arg(key)
                .arg(serverSessionId),
            QStringLiteral("[Screenshot] Upload OK key=%1").arg(key),
        };
        QCOMPARE(lines, expected);
    }

    // The record stays unsynced, whole, for the synchroniser, which can send it as it is.
    void uploadThatCannotHappenNowLeavesTheRecordForLater_data() {
        QTest::addColumn<std::optional<QString>>("serverSessionId");
        QTest::addColumn<bool>("serverFails");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("no server id yet")
            << std::optional<QString>() << false
            << QStringLiteral(
                   "[Screenshot] Upload deferred (key=0): server session ID not yet known");
        QTest::newRow("server gave no id")
            << std::optional(QStringLiteral("null")) << false
            << QStringLiteral(
                   "[Screenshot] Upload deferred (key=0): server session ID not yet known");
        QTest::newRow("server error")
            << std::optional(QStringLiteral("42")) << true
            << QStringLiteral("[Screenshot] Upload error (key=0): HttpError [badResponse]");
    }
    void uploadThatCannotHappenNowLeavesTheRecordForLater() {
        QFETCH(std::optional<QString>, serverSessionId);
        QFETCH(bool, serverFails);
        QFETCH(QString, lastLine);
        if (serverFails) {
            m_servers->injectFault(QStringLiteral("POST"), QStringLiteral("/lumetra/activity/"),
                                   fake::Fault::status(500));
        }
        test::LogCapture log;
        startService(serverSessionId, QStringLiteral("4201"));

        await(m_service->captureAndSave());
        QTRY_VERIFY(!m_service->isBusy());

        QCOMPARE(m_servers->activities().size(), 0);
        QCOMPARE(
            m_servers->requestCount(QStringLiteral("POST"), QStringLiteral("/lumetra/activity/")),
            serverFails ? 1 : 0);
        const auto unsynced = activities().getUnsyncedActivities();
        QCOMPARE(unsynced.size(), size_t(1));
        QVERIFY(log.lines().filter(QStringLiteral("[Screenshot]")).last().startsWith(lastLine));

        // What the synchroniser will send once the session has its id.
        const auto& record = unsynced.front();
        QCOMPARE(record->sessionLocalId, std::optional<qint64>(7));
        const QJsonObject body =
            WireBodies::activity(0, QStringLiteral("42"), std::nullopt,
                                 QString::fromUtf8(await(activities().readImage(record))),
                                 record->thumbnailBase64->toString(), record->timestampMs);
        m_servers->clearFaults();
        await(m_api->uploadActivity(body));
        QCOMPARE(m_servers->violations().size(), 0);
        QCOMPARE(m_servers->activities().size(), 1);
    }

    // The capture stored while the work session had no server id yet goes out with the
    // synchroniser's next run, under the id the session got meanwhile.
    void deferredUploadIsSentByTheSynchroniser() {
        startService(std::nullopt, QStringLiteral("4201"));
        await(m_service->captureAndSave());
        QTRY_VERIFY(!m_service->isBusy());
        QCOMPARE(m_servers->activities().size(), 0);

        SessionsDao& sessions = m_db->sessionsDao();
        std::shared_ptr<EmpSessionModel> work;
        for (int i = 0; i <= 7; ++i) {
            auto s = std::make_shared<EmpSessionModel>(kCaptureMs, QStringLiteral("1001"),
                                                       std::nullopt, QStringLiteral("WORK"),
                                                       kCaptureMs, std::nullopt, kCaptureMs);
            s->endTimeMs = kCaptureMs + 60'000;
            s->syncToServer = 1;
            s->serverSessionId = QString::number(40 + i);
            const quint32 key = await(sessions.insertSession(s));
            if (key == 7) {
                work = s;
            }
        }
        QVERIFY(work);

        auto sessionApi = std::make_shared<SessionApi>(m_api->client());
        const auto employee = [] { return std::optional<QString>(QStringLiteral("1001")); };
        SessionReporter reporter(
            *m_db, [sessionApi] { return sessionApi; }, employee);
        WindowLogUploader windowLogs(
            *m_db, [] { return std::shared_ptr<WindowLogApi>(); }, employee);
        SyncService sync(
            *m_db, *m_clock, SyncService::Reporters{reporter, *m_uploader, windowLogs},
            [sessionApi] { return sessionApi; }, employee);
        await(sync.syncNow());

        QCOMPARE(m_servers->activities().size(), 1);
        QCOMPARE(
            JsonText::toText(m_servers->activities().front().value(QStringLiteral("session_id"))),
            std::optional<QString>(QStringLiteral("47")));
        QCOMPARE(activities().getUnsyncedActivities().size(), size_t(0));
        QCOMPARE(m_servers->violations().size(), 0);
    }

    // A grabber that waits for the desktop's answer: grabbed on the event loop, encoded on a
    // worker, stored as any other.
    void grabOnTheEventLoopIsStoredLikeAnyOther() {
        auto grabber = std::make_unique<test::FakeScreenGrabber>(m_frame);
        grabber->onEventLoop = true;
        test::FakeScreenGrabber* fake = grabber.get();
        startServiceWith(std::move(grabber), QStringLiteral("42"));
        await(m_service->captureAndSave());
        QTRY_VERIFY(!m_service->isBusy());
        QCOMPARE(fake->grabs, 1);
        const auto stored = activities().box().values();
        QCOMPARE(stored.size(), 1);
        const QString image = QString::fromUtf8(await(activities().readImage(stored.front())));
        QVERIFY(matchesFrame(decodePng(image), m_frame));
        QCOMPARE(m_servers->activities().size(), 1);
    }

    // The desktop said no: nothing stored, and the listener hears of the notice once.
    void refusalIsToldOnceAndStoresNothing() {
        auto grabber = std::make_unique<test::FakeScreenGrabber>();
        grabber->onEventLoop = true;
        grabber->noticeAfterGrab = QStringLiteral("Screenshots were refused on this desktop");
        startServiceWith(std::move(grabber), QStringLiteral("42"));
        int told = 0;
        m_service->setNoticeChanged([&told] { ++told; });
        QCOMPARE(m_service->notice(), std::optional<QString>());
        test::LogCapture log;
        await(m_service->captureAndSave());
        await(m_service->captureAndSave());
        QCOMPARE(told, 1);
        QCOMPARE(m_service->notice(), std::optional<QString>(QStringLiteral(
                                          "Screenshots were refused on this desktop")));
        QCOMPARE(activities().box().values().size(), 0);
        QCOMPARE(log.lines().filter(QStringLiteral("[Screenshot] Captured 0 screen(s)")).size(), 2);
        m_service->setNoticeChanged({});
    }

    void failedGrabStoresNothing() {
        test::LogCapture log;
        m_frame = {};
        startService(QStringLiteral("42"), std::nullopt, /*grabFails=*/true);

        await(m_service->captureAndSave());

        QVERIFY(log.contains(QStringLiteral("[Screenshot] Captured 0 screen(s)")));
        QCOMPARE(activities().box().values().size(), size_t(0));
        QVERIFY(m_thumbnails.isEmpty());
        QVERIFY(!m_service->isBusy());
        QCOMPARE(m_servers->requests().size(), 0);
    }

    void frameTooSmallForItsSizeStoresNothing() {
        test::LogCapture log;
        m_frame.raw.chop(4);
        startService(QStringLiteral("42"), std::nullopt);

        await(m_service->captureAndSave());

        QVERIFY(log.contains(QStringLiteral("[Screenshot] Captured 0 screen(s)")));
        QCOMPARE(activities().box().values().size(), size_t(0));
    }

    void storeErrorIsLoggedAndEndsTheCapture() {
        test::LogCapture log;
        startService(QStringLiteral("42"), std::nullopt);
        await(m_db->close());

        await(m_service->captureAndSave());

        const QStringList errors =
            log.lines().filter(QStringLiteral("[Screenshot] Capture error: "));
        QCOMPARE(errors.size(), 1);
        QVERIFY(!m_service->isBusy());
        QCOMPARE(m_servers->requests().size(), 0);
        m_db.reset();
    }

    // The shutdown coordinator waits while a capture or its upload runs and stops the ticks.
    void shutdownHookFollowsTheCaptureAndItsUpload() {
        ShutdownService shutdown;
        startService(QStringLiteral("42"), std::nullopt);
        m_service->registerWithShutdown(shutdown);
        QCOMPARE(shutdown.hooks().size(), size_t(1));
        const ShutdownHook hook = shutdown.hooks().front();
        QCOMPARE(hook.name, QStringLiteral("ScreenshotService"));
        QVERIFY(!hook.isBusy());

        m_servers->injectFault(QStringLiteral("POST"), QStringLiteral("/lumetra/activity/"),
                               fake::Fault::delay(300));
        auto capture = m_service->captureAndSave();
        QVERIFY(m_service->isCapturing());
        QVERIFY(hook.isBusy());
        QTRY_VERIFY(!m_service->isCapturing());
        QVERIFY(hook.isBusy()); // the upload is still on its way
        QTRY_VERIFY(!hook.isBusy());
        QCOMPARE(activities().box().values().front()->synced, 1);

        QVERIFY(m_service->isRunning());
        await(hook.stop());
        QVERIFY(!m_service->isRunning());

        m_service.reset();
        QVERIFY(!hook.isBusy());
        await(hook.stop());
    }

    // Disposed while the worker encodes: nothing is stored and nothing touches the service.
    void serviceDisposedDuringEncodingStoresNothing() {
        m_frame = test::patternFrame(1600, 900);
        startService(QStringLiteral("42"), std::nullopt);
        auto capture = m_service->captureAndSave();
        QVERIFY(m_service->isCapturing());
        m_service.reset();
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QCOMPARE(activities().box().values().size(), size_t(0));
        QCOMPARE(m_servers->requests().size(), 0);
    }

    // Disposed while the upload is on its way: the uploader, not the service, finishes it and
    // marks the record, so the synchroniser never sends the image a second time.
    void serviceDisposedDuringUploadStillMarksTheRecordSynced() {
        m_servers->injectFault(QStringLiteral("POST"), QStringLiteral("/lumetra/activity/"),
                               fake::Fault::delay(200));
        startService(QStringLiteral("42"), std::nullopt);
        await(m_service->captureAndSave());
        QVERIFY(m_service->isBusy());
        m_service.reset();
        QTRY_VERIFY(!m_uploader->isBusy()); // the upload has come back
        QCOMPARE(m_servers->activities().size(), 1);
        QCOMPARE(activities().getUnsyncedActivities().size(), size_t(0));
        QCOMPARE(m_servers->duplicates(), QStringList());
    }

private:
    void startService(const std::optional<QString>& serverSessionId,
                      const std::optional<QString>& taskId, bool grabFails = false) {
        std::optional<ScreenFrame> frame;
        if (!grabFails) {
            frame = m_frame;
        }
        startServiceWith(std::make_unique<test::FakeScreenGrabber>(std::move(frame)),
                         serverSessionId, taskId);
    }
    void startServiceWith(std::unique_ptr<ScreenGrabber> grabber,
                          const std::optional<QString>& serverSessionId,
                          const std::optional<QString>& taskId = std::nullopt) {
        std::shared_ptr<ActivityApi> api = m_api;
        m_uploader = std::make_unique<ActivityUploader>(
            *m_db, [api] { return api; },
            [] { return std::optional<QString>(QStringLiteral("1001")); });
        m_service = std::make_unique<ScreenshotService>(*m_db, *m_clock, *m_uploader,
                                                        std::move(grabber), processRandomSource());
        m_service->start(
            QStringLiteral("1001"), 7,
            [this](const QString& thumbnail) { m_thumbnails << thumbnail; }, serverSessionId,
            taskId);
    }
    QString slotsText() const {
        QStringList parts;
        for (int m : m_service->currentSlots()) {
            parts << QString::number(m);
        }
        return parts.join(QStringLiteral(", "));
    }
    ActivitiesDao& activities() { return m_db->activitiesDao(); }

    SystemClock m_systemClock;
    std::unique_ptr<fake::FakeServers> m_servers;
    std::unique_ptr<test::HttpProbe> m_probe;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::shared_ptr<ActivityApi> m_api;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalDatabase> m_db;
    // Outlives the service: an upload under way finishes after the service is gone.
    std::unique_ptr<ActivityUploader> m_uploader;
    std::unique_ptr<ScreenshotService> m_service;
    ScreenFrame m_frame;
    QStringList m_thumbnails;
};

QTEST_MAIN(ScreenshotCaptureTest)
#include "tst_screenshot_capture.moc"
