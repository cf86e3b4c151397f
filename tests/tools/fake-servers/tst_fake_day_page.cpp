// The page at the API server's root that shows a person what the company received.
#include "core/VirtualClock.h"
#include "fake-servers/DayReportPage.h"
#include "fake-servers/FakeCompany.h"
#include "fake-servers/FakeServers.h"
#include "fake-servers/ServerState.h"
#include "support/HttpProbe.h"
#include "support/TestCoro.h"
#include "support/WireSamples.h"

#include <QTest>

using namespace lumetra;
using namespace lumetra::fake;
using test::await;
using test::ProbeReply;
namespace samples = lumetra::test::samples;

namespace {

constexpr qint64 kStartMs = 1741079109000;
const QString kHostile = QStringLiteral("<script>alert(\"x\")</script> & 'y'");

} // namespace

class FakeDayPageTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsWhatArrivedNewestFirstAndEscaped() {
        VirtualClock clock(kStartMs);
        FakeServerConfig config;
        config.clock = &clock;
        FakeServers servers(config);
        QVERIFY2(servers.listen(), qPrintable(servers.errorString()));
        test::HttpProbe probe;
        const QString access = samples::signIn(servers, probe).access;
        const QString api = servers.apiBaseUrl();

        const ProbeReply empty = await(probe.get(api + QStringLiteral("/")));
        QCOMPARE(empty.status, 200);
        QVERIFY(empty.body.contains("No sessions yet."));

        for (int i = 0; i < 2; ++i) {
            QCOMPARE(await(probe.post(api + QStringLiteral("/lumetra/session/"),
                                      samples::sessionStart(), access))
                         .status,
                     201);
        }
        QJsonObject log = samples::windowLog(kFirstSessionId);
        log.insert(QStringLiteral("window_title"), kHostile);
        QCOMPARE(await(probe.post(api + QStringLiteral("/lumetra/active-window-log/"), log, access))
                     .status,
                 201);
        QCOMPARE(await(probe.post(api + QStringLiteral("/lumetra/activity/"),
                                  samples::activity(kFirstSessionId), access))
                     .status,
                 201);

        // Reloading shows the new state; no token needed in the browser.
        const ProbeReply page = await(probe.get(api + QStringLiteral("/")));
        QCOMPARE(page.status, 200);
        const QString html = QString::fromUtf8(page.body);
        const qsizetype second = html.indexOf(QString::number(kFirstSessionId + 1));
        const qsizetype first = html.indexOf(QStringLiteral("<td>%1</td>").arg(kFirstSessionId));
        QVERIFY(second >= 0 && first >= 0);
        QVERIFY2(second < first, "newest session first");
        QVERIFY(!html.contains(kHostile));
        QVERIFY(html.contains(
            QStringLiteral("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;y&#39;")));
        QVERIFY(html.contains(QStringLiteral("<img src=\"") + samples::pngDataUrl()));
    }

    void picturesAreOnlyPngDataUrls_data() {
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<bool>("shown");
        QTest::newRow("png data url") << samples::pngDataUrl() << true;
        QTest::newRow("remote address") << QStringLiteral("http://example.com/x.png") << false;
        QTest::newRow("script url") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("quote breaks out")
            << QStringLiteral("data:image/png;base64,AAAA\" onerror=\"alert(1)") << false;
    }
    void picturesAreOnlyPngDataUrls() {
        QFETCH(QString, thumbnail);
        QFETCH(bool, shown);
        ServerState state;
        state.addActivity(QJsonObject{{QStringLiteral("screenshot_tbn_url"), thumbnail},
                                      {QStringLiteral("time_stamp"), kHostile}});
        const QString html = QString::fromUtf8(DayReportPage::render(state, FakeCompany::demo()));
        QCOMPARE(html.contains(QStringLiteral("<img ")), shown);
        QCOMPARE(html.contains(QStringLiteral("no picture")), !shown);
        QVERIFY(!html.contains(QStringLiteral("onerror=\"")));
        QVERIFY(!html.contains(QStringLiteral("javascript:")));
        QVERIFY(!html.contains(kHostile));
    }

    // Every page the side menu opens is there in a demo; other public paths are not.
    void webSitePages_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("heading");
        QTest::newRow("help") << QStringLiteral("/public/help") << 200 << QStringLiteral("Help");
        QTest::newRow("privacy") << QStringLiteral("/public/privacy-policy") << 200
                                 << QStringLiteral("Privacy Policy");
        QTest::newRow("terms") << QStringLiteral("/public/terms") << 200
                               << QStringLiteral("Terms &amp; Conditions");
        QTest::newRow("unknown") << QStringLiteral("/public/nothing") << 404 << QString();
    }
    void webSitePages() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, heading);
        FakeServers servers;
        QVERIFY2(servers.listen(), qPrintable(servers.errorString()));
        test::HttpProbe probe;
        // A browser sends no token.
        const ProbeReply reply = await(probe.get(servers.apiBaseUrl() + path));
        QCOMPARE(reply.status, status);
        if (!heading.isEmpty()) {
            QVERIFY2(reply.body.contains("<h1>" + heading.toUtf8() + "</h1>"), reply.body);
        }
    }
};

QTEST_MAIN(FakeDayPageTest)
#include "tst_fake_day_page.moc"
