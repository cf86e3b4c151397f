// What the fake servers received survives a restart: through saveState/loadState in process,
// and through the standalone program's --state file and its clean exit on SIGTERM and SIGINT.
#include "fake-servers/FakeServers.h"
#include "support/HttpProbe.h"
#include "support/TestCoro.h"
#include "support/WireSamples.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace lumetra;
using namespace lumetra::fake;
using test::await;
using test::ProbeReply;
namespace samples = lumetra::test::samples;

namespace {

const QString kSession = QStringLiteral("/lumetra/session/");

struct ProgramUrls {
    QString account;
    QString api;
    QString geo;
};

} // namespace

class FakeStateTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_probe = std::make_unique<test::HttpProbe>();
    }
    void cleanup() {
        for (QProcess* process : {&m_program}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        m_probe.reset();
    }

    void stateSurvivesSaveAndLoad() {
        const QString path = m_dir->filePath(QStringLiteral("state.json"));
        FakeServers first;
        QVERIFY(first.listen());
        const auto tokens = samples::signIn(first, *m_probe);
        const QString api = first.apiBaseUrl();
        await(m_probe->post(api + kSession, samples::sessionStart(), tokens.access));
        await(m_probe->put(api + kSession, samples::sessionEnd(QString::number(kFirstSessionId)),
                           tokens.access));
        await(m_probe->post(api + kSession, samples::sessionStart(), tokens.access));
        await(m_probe->post(api + QStringLiteral("/lumetra/activity/"),
                            samples::activity(kFirstSessionId), tokens.access));
        await(m_probe->post(api + QStringLiteral("/lumetra/active-window-log/"),
                            samples::windowLog(kFirstSessionId), tokens.access));
        QString error;
        QVERIFY2(first.saveState(path, &error), qPrintable(error));
        QCOMPARE(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadUser | QFileDevice::WriteUser);

        FakeServers second;
        QVERIFY(second.listen());
        QVERIFY2(second.loadState(path, &error), qPrintable(error));
        QCOMPARE(second.sessions().size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(second.sessions().at(i).id, first.sessions().at(i).id);
            QCOMPARE(second.sessions().at(i).start, first.sessions().at(i).start);
            QCOMPARE(second.sessions().at(i).end, first.sessions().at(i).end);
            QCOMPARE(second.sessions().at(i).endCount, first.sessions().at(i).endCount);
        }
        QCOMPARE(second.activities(), first.activities());
        QCOMPARE(second.windowLogs(), first.windowLogs());

        // Tokens handed out before the restart still work, and ids go on where they stopped.
        const QString api2 = second.apiBaseUrl();
        const ProbeReply created =
            await(m_probe->post(api2 + kSession, samples::sessionStart(), tokens.access));
        QCOMPARE(created.status, 201);
        QCOMPARE(created.object().value(QStringLiteral("session_id")).toInt(), kFirstSessionId + 2);
        const QJsonObject refresh{{QStringLiteral("refresh"), tokens.refresh}};
        QCOMPARE(
            await(m_probe->post(api2 + QStringLiteral("/lumetra/token/refresh/"), refresh)).status,
            200);
    }

    void badStateFileIsRefusedAndChangesNothing_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("sessions: 1");
        QTest::newRow("another program's JSON") << QByteArray(R"({"sessions": []})");
        QTest::newRow("newer version")
            << QByteArray(R"({"format": "lumetra-fake-servers-state", "version": 2, "state": {}})");
        QTest::newRow("sessions not a list")
            << QByteArray(R"({"format": "lumetra-fake-servers-state", "version": 1,
                             "state": {"next_session_id": 5001, "sessions": {},
                                       "activities": [], "window_logs": []}})");
    }
    void badStateFileIsRefusedAndChangesNothing() {
        QFETCH(QByteArray, content);
        const QString path = m_dir->filePath(QStringLiteral("state.json"));
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        FakeServers servers;
        QVERIFY(servers.listen());
        const auto tokens = samples::signIn(servers, *m_probe);
        await(
            m_probe->post(servers.apiBaseUrl() + kSession, samples::sessionStart(), tokens.access));

        QString error;
        QVERIFY(!servers.loadState(path, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(servers.sessions().size(), 1);
        QCOMPARE(await(m_probe->get(servers.apiBaseUrl() + QStringLiteral("/lumetra/my-tasks/"),
                                    tokens.access))
                     .status,
                 200);
    }

    void programKeepsStateAcrossRestarts_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void programKeepsStateAcrossRestarts() {
        QFETCH(int, signal);
        const QString state = m_dir->filePath(QStringLiteral("fake.json"));
        const QStringList arguments{
            QStringLiteral("--account-port"),   QStringLiteral("0"),
            QStringLiteral("--api-port"),       QStringLiteral("0"),
            QStringLiteral("--geo-port"),       QStringLiteral("0"),
            QStringLiteral("--state"),          state,
            QStringLiteral("--password"),       QStringLiteral("open-sesame"),
            QStringLiteral("--token-lifetime"), QStringLiteral("3600"),
            QStringLiteral("--quiet")};

        ProgramUrls urls = start(arguments);
        QVERIFY(urls.account.startsWith(QStringLiteral("http://127.0.0.1:")));
        const QJsonObject wrong{{QStringLiteral("username"), QStringLiteral("demo@lumetra.test")},
                                {QStringLiteral("password"), QStringLiteral("demo-password")},
                                {QStringLiteral("app"), QStringLiteral("rari")}};
        QCOMPARE(
            await(m_probe->post(urls.account + QStringLiteral("/api/mobile-token/"), wrong)).status,
            400);
        QJsonObject right = wrong;
        right.insert(QStringLiteral("password"), QStringLiteral("open-sesame"));
        const QJsonObject sso =
            await(m_probe->post(urls.account + QStringLiteral("/api/mobile-token/"), right))
                .object();
        const QJsonObject exchangeBody{{QStringLiteral("sso_token"), sso[QStringLiteral("token")]}};
        const QString access =
            await(m_probe->post(urls.api + QStringLiteral("/lumetra/token/sso-exchange/"),
                                exchangeBody))
                .object()
                .value(QStringLiteral("access"))
                .toString();
        QCOMPARE(await(m_probe->post(urls.api + kSession, samples::sessionStart(), access)).status,
                 201);
        stop(signal);

        urls = start(arguments);
        const ProbeReply listed =
            await(m_probe->get(urls.api + QStringLiteral("/lumetra/session/sync/"), access));
        QCOMPARE(listed.status, 200);
        QCOMPARE(listed.array().size(), 1);
        QCOMPARE(listed.array().first()[QStringLiteral("session_id")].toInt(), kFirstSessionId);
        stop(signal);
    }

    void programRefusesBadArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("port is no number")
            << QStringList{QStringLiteral("--api-port"), QStringLiteral("http")} << 2;
        QTest::newRow("port out of range")
            << QStringList{QStringLiteral("--geo-port"), QStringLiteral("70000")} << 2;
        QTest::newRow("zero token lifetime")
            << QStringList{QStringLiteral("--token-lifetime"), QStringLiteral("0")} << 2;
        QTest::newRow("port taken")
            << QStringList{QStringLiteral("--api-port"), QStringLiteral("taken")} << 1;
        QTest::newRow("state file of another kind")
            << QStringList{QStringLiteral("--state"), QStringLiteral("bad-state")} << 1;
    }
    void programRefusesBadArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        const QString badState = m_dir->filePath(QStringLiteral("bad.json"));
        QFile bad(badState);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("[]");
        bad.close();
        arguments.replaceInStrings(QStringLiteral("taken"), QString::number(taken.serverPort()));
        arguments.replaceInStrings(QStringLiteral("bad-state"), badState);
        QStringList all{QStringLiteral("--account-port"), QStringLiteral("0"),
                        QStringLiteral("--geo-port"),     QStringLiteral("0"),
                        QStringLiteral("--api-port"),     QStringLiteral("0")};
        all << arguments; // later values win

        m_program.start(QStringLiteral(LUMETRA_FAKE_SERVERS_PATH), all);
        QVERIFY(m_program.waitForFinished(10000));
        QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program.exitCode(), exitCode);
        QVERIFY(!m_program.readAllStandardError().isEmpty());
    }

private:
    ProgramUrls start(const QStringList& arguments) {
        m_program.setProcessChannelMode(QProcess::SeparateChannels);
        m_program.start(QStringLiteral(LUMETRA_FAKE_SERVERS_PATH), arguments);
        QByteArray out;
        while (out.count('\n') < 3 && m_program.waitForReadyRead(10000)) {
            out += m_program.readAllStandardOutput();
        }
        ProgramUrls urls;
        for (const QByteArray& line : out.split('\n')) {
            const QString text = QString::fromUtf8(line);
            const QString url = text.section(QLatin1Char(' '), 2);
            if (text.startsWith(QStringLiteral("[FakeServers] account "))) {
                urls.account = url;
            } else if (text.startsWith(QStringLiteral("[FakeServers] api "))) {
                urls.api = url;
            } else if (text.startsWith(QStringLiteral("[FakeServers] geolocation "))) {
                urls.geo = url;
            }
        }
        if (urls.account.isEmpty() || urls.api.isEmpty() || urls.geo.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("no URLs printed: ") + QString::fromUtf8(out) +
                                    QString::fromUtf8(m_program.readAllStandardError())),
                         __FILE__, __LINE__);
        }
        return urls;
    }

    void stop(int signal) {
        ::kill(pid_t(m_program.processId()), signal);
        if (!m_program.waitForFinished(10000)) {
            QTest::qFail("the program did not end on the signal", __FILE__, __LINE__);
            return;
        }
        if (m_program.exitStatus() != QProcess::NormalExit || m_program.exitCode() != 0) {
            QTest::qFail(m_program.readAllStandardError().constData(), __FILE__, __LINE__);
        }
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<test::HttpProbe> m_probe;
    QProcess m_program;
};

QTEST_GUILESS_MAIN(FakeStateTest)
#include "tst_fake_state.moc"
