// The company's servers as a standalone program for demos and end-to-end runs.
#include "FakeServers.h"
#include "QuitOnSignal.h"
#include "core/Log.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

using namespace lumetra::fake;

namespace {

bool readPort(const QCommandLineParser& parser, const QString& name, quint16& port) {
    bool ok = false;
    const uint value = parser.value(name).toUInt(&ok);
    if (!ok || value > 65535) {
        QTextStream(stderr) << "lumetra-fake-servers: --" << name << " needs a port number\n";
        return false;
    }
    port = quint16(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumetra-fake-servers"));
    lumetra::installPlainLogPattern();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Fake account, API, geolocation and update servers of the demo company, on 127.0.0.1."));
    parser.addHelpOption();
    const QString account = QStringLiteral("account-port");
    const QString api = QStringLiteral("api-port");
    const QString geo = QStringLiteral("geo-port");
    const QString state = QStringLiteral("state");
    const QString lifetime = QStringLiteral("token-lifetime");
    const QString password = QStringLiteral("password");
    const QString city = QStringLiteral("geo-city");
    const QString geoStatus = QStringLiteral("geo-status");
    const QString quiet = QStringLiteral("quiet");
    const QString update = QStringLiteral("update-port");
    const QString updateVersion = QStringLiteral("update-version");
    const QString updatePayload = QStringLiteral("update-payload");
    const QString updateFault = QStringLiteral("update-fault");
    parser.addOptions({
        {account, QStringLiteral("Account server port (0: any free port)."), QStringLiteral("N"),
         QStringLiteral("18481")},
        {api, QStringLiteral("API server port (0: any free port)."), QStringLiteral("N"),
         QStringLiteral("18480")},
        {geo, QStringLiteral("Geolocation service port (0: any free port)."), QStringLiteral("N"),
         QStringLiteral("18482")},
        {state,
         QStringLiteral("Load the received records and tokens from FILE at start and keep "
                        "them there."),
         QStringLiteral("FILE")},
        {lifetime, QStringLiteral("Access token lifetime in seconds."), QStringLiteral("SECONDS"),
         QStringLiteral("900")},
        {password, QStringLiteral("Password of demo@lumetra.test."), QStringLiteral("TEXT"),
         QStringLiteral("demo-password")},
        {city, QStringLiteral("City the geolocation service names."), QStringLiteral("TEXT"),
         QStringLiteral("Lisbon")},
        {geoStatus, QStringLiteral("Status the geolocation service gives."), QStringLiteral("TEXT"),
         QStringLiteral("success")},
        {quiet, QStringLiteral("Do not print a line per request.")},
        {update, QStringLiteral("Update server port (0: any free port)."), QStringLiteral("N"),
         QStringLiteral("18483")},
        {updateVersion, QStringLiteral("Newest version the update feed offers."),
         QStringLiteral("VERSION"), QStringLiteral("0.2.0")},
        {updatePayload, QStringLiteral("What the feed points at: zip or appimage."),
         QStringLiteral("KIND"), QStringLiteral("zip")},
        {updateFault,
         QStringLiteral("How the update server misbehaves: none, no-version, status, no-content, "
                        "no-enclosure, slow, cut-short, bad-signature, no-signature, dot-dot, "
                        "symlink, bomb, no-installer, rollback, version-line-break, endless, "
                        "trickle, redirect, http-links, unsigned-zip."),
         QStringLiteral("FAULT"), QStringLiteral("none")},
    });
    parser.process(app);

    quint16 ports[4] = {0, 0, 0, 0};
    if (!readPort(parser, account, ports[0]) || !readPort(parser, api, ports[1]) ||
        !readPort(parser, geo, ports[2]) || !readPort(parser, update, ports[3])) {
        return 2;
    }
    bool lifetimeOk = false;
    const qint64 lifetimeSeconds = parser.value(lifetime).toLongLong(&lifetimeOk);
    if (!lifetimeOk || lifetimeSeconds <= 0) {
        QTextStream(stderr) << "lumetra-fake-servers: --token-lifetime needs a positive number\n";
        return 2;
    }

    FakeServerConfig config;
    config.company.password = parser.value(password);
    config.accessTokenLifetimeMs = lifetimeSeconds * 1000;
    config.geo.city = parser.value(city);
    config.geo.status = parser.value(geoStatus);
    config.logRequests = !parser.isSet(quiet);
    config.update.latestVersion = parser.value(updateVersion);
    const QString payload = parser.value(updatePayload);
    if (payload == QStringLiteral("appimage")) {
        config.update.payload = UpdateFeed::Payload::AppImage;
    } else if (payload != QStringLiteral("zip")) {
        QTextStream(stderr) << "lumetra-fake-servers: --update-payload is zip or appimage\n";
        return 2;
    }
    if (!parseUpdateFault(parser.value(updateFault), config.update.fault)) {
        QTextStream(stderr) << "lumetra-fake-servers: unknown --update-fault\n";
        return 2;
    }
    FakeServers servers(config);

    const QString statePath = parser.value(state);
    QString error;
    if (!statePath.isEmpty() && QFileInfo::exists(statePath) &&
        !servers.loadState(statePath, &error)) {
        QTextStream(stderr) << "lumetra-fake-servers: " << error << '\n';
        return 1;
    }
    if (!servers.listen(QHostAddress::LocalHost, ports[0], ports[1], ports[2], ports[3])) {
        QTextStream(stderr) << "lumetra-fake-servers: " << servers.errorString() << '\n';
        return 1;
    }

    // Saved shortly after each change too, so a killed demo keeps most of what it received.
    QTimer saveSoon;
    saveSoon.setSingleShot(true);
    saveSoon.setInterval(250);
    const auto save = [&] {
        QString saveError;
        if (!statePath.isEmpty() && !servers.saveState(statePath, &saveError)) {
            qWarning().noquote() << QStringLiteral("[FakeServers] cannot save state: ") + saveError;
        }
    };
    QObject::connect(&saveSoon, &QTimer::timeout, &app, save);
    QObject::connect(&servers, &FakeServers::stateChanged, &saveSoon, qOverload<>(&QTimer::start));

    QuitOnSignal quitOnSignal;
    QTextStream out(stdout);
    out << "[FakeServers] account " << servers.accountBaseUrl() << '\n'
        << "[FakeServers] api " << servers.apiBaseUrl() << '\n'
        << "[FakeServers] geolocation " << servers.geoBaseUrl() << '\n'
        << "[FakeServers] update " << servers.updateBaseUrl() << '\n';
    out.flush();

    const int code = QCoreApplication::exec();
    save();
    return code;
}
