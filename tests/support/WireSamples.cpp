#include "WireSamples.h"

#include "support/TestCoro.h"

#include <QTest>

namespace lumetra::test::samples {

QString pngDataUrl() {
    return QStringLiteral(
        "data:image/png;base64,"
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5E"
        "rkJggg==");
}

QJsonObject sessionStart() {
    return QJsonObject{{QStringLiteral("employee"), QStringLiteral("1001")},
                       {QStringLiteral("session_type"), QStringLiteral("WORK")},
                       {QStringLiteral("start_time"), QStringLiteral("2025-03-04 09:05:09")},
                       {QStringLiteral("task_id"), QStringLiteral("4201")},
                       {QStringLiteral("project"), QStringLiteral("302")},
                       {QStringLiteral("login_location"), QStringLiteral("Lisbon")}};
}

QJsonObject sessionEnd(const QString& sessionId) {
    return QJsonObject{{QStringLiteral("session_id"), sessionId},
                       {QStringLiteral("employee"), QStringLiteral("1001")},
                       {QStringLiteral("session_type"), QStringLiteral("WORK")},
                       {QStringLiteral("start_time"), QStringLiteral("2025-03-04 09:05:09")},
                       {QStringLiteral("end_time"), QStringLiteral("2025-03-04 10:35:09")},
                       {QStringLiteral("duration"), 5400},
                       {QStringLiteral("project"), QStringLiteral("302")}};
}

QJsonObject activity(int sessionId) {
    return QJsonObject{{QStringLiteral("agent_activity_id"), 7},
                       {QStringLiteral("session_id"), sessionId},
                       {QStringLiteral("task_memo"), QStringLiteral("4201")},
                       {QStringLiteral("screenshot_url"), pngDataUrl()},
                       {QStringLiteral("screenshot_tbn_url"), pngDataUrl()},
                       {QStringLiteral("time_stamp"), QStringLiteral("2025-03-04 09:20:00")}};
}

QJsonObject windowLog(int sessionId) {
    return QJsonObject{{QStringLiteral("member"), QStringLiteral("1001")},
                       {QStringLiteral("agent_log_id"), 12},
                       {QStringLiteral("session_id"), sessionId},
                       {QStringLiteral("app_id"), 0},
                       {QStringLiteral("process_id"), 4242},
                       {QStringLiteral("app_title"), QStringLiteral("Firefox")},
                       {QStringLiteral("window_title"), QStringLiteral("Lumetra — Docs")},
                       {QStringLiteral("win_url"), QStringLiteral("https://docs.lumetra.test/")},
                       {QStringLiteral("is_website"), 1},
                       {QStringLiteral("platform"), QStringLiteral("win32")},
                       {QStringLiteral("start_time"), QStringLiteral("2025-03-04 09:10:00")},
                       {QStringLiteral("end_time"), QStringLiteral("2025-03-04 09:12:30")}};
}

Tokens signIn(fake::FakeServers& servers, HttpProbe& probe) {
    const QJsonObject credentials{{QStringLiteral("username"), QStringLiteral("demo@lumetra.test")},
                                  {QStringLiteral("password"), QStringLiteral("demo-password")},
                                  {QStringLiteral("app"), QStringLiteral("rari")}};
    const ProbeReply sso = await(
        probe.post(servers.accountBaseUrl() + QStringLiteral("/api/mobile-token/"), credentials));
    const QJsonObject exchangeBody{
        {QStringLiteral("sso_token"), sso.object().value(QStringLiteral("token"))}};
    const ProbeReply exchange = await(probe.post(
        servers.apiBaseUrl() + QStringLiteral("/lumetra/token/sso-exchange/"), exchangeBody));
    if (sso.status != 200 || exchange.status != 200) {
        QTest::qFail("sign-in chain failed", __FILE__, __LINE__);
    }
    return Tokens{exchange.object().value(QStringLiteral("access")).toString(),
                  exchange.object().value(QStringLiteral("refresh")).toString()};
}

} // namespace lumetra::test::samples
