#include "UpdateRole.h"

#include "FakeServerConfig.h"
#include "UpdatePackages.h"
#include "UpdateSigningKey.h"

#include <QRegularExpression>

namespace lumetra::fake {

namespace {

const QString kNotesPrefix = QStringLiteral("/releases/agent/notes/");
const QString kFilesPrefix = QStringLiteral("/releases/agent/files/");

const QRegularExpression& appcastPattern() {
    static const QRegularExpression re(
        QStringLiteral("^/releases/agent/(windows|linux)(/qa|/dev)?/appcast\\.xml$"));
    return re;
}

// The appcast's links name this server as the client reached it.
QString baseOf(const FakeRequest& request) {
    const QByteArray host = request.header("Host");
    return QStringLiteral("http://") + QString::fromLatin1(host.isEmpty() ? "127.0.0.1" : host);
}

QByteArray otherKey() {
    // Any key but the trusted one: what a tampered download would carry.
    return QByteArray(32, '\x5a');
}

} // namespace

UpdateRole::UpdateRole(const FakeServerConfig& config)
    : m_config(config) {}

bool UpdateRole::isAppcastPath(const QString& path) {
    return appcastPattern().match(path).hasMatch();
}

QString UpdateRole::downloadName() const {
    const UpdateFeed& feed = m_config.update;
    const QString stem = QStringLiteral("Lumetra-") + feed.latestVersion;
    switch (feed.payload) {
    case UpdateFeed::Payload::AppImage:
        return stem + QStringLiteral(".AppImage");
    case UpdateFeed::Payload::UpperCaseZip:
        return stem + QStringLiteral(".ZIP");
    case UpdateFeed::Payload::Zip:
        break;
    }
    return stem + QStringLiteral(".zip");
}

UpdateRole::File UpdateRole::download() {
    const UpdateFeed& feed = m_config.update;
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(feed.latestVersion)
                            .arg(int(feed.payload))
                            .arg(int(feed.fault))
                            .arg(feed.bombBytes);
    auto it = m_files.find(key);
    if (it == m_files.end()) {
        File file;
        file.body = feed.payload == UpdateFeed::Payload::Zip
                        ? UpdatePackages::archive(feed)
                        : UpdatePackages::newAgent(feed.latestVersion);
        const QByteArray signingKey =
            feed.fault == UpdateFeed::Fault::BadSignature ? otherKey() : demoUpdatePrivateKey();
        file.signature = signEd25519(file.body, signingKey).toBase64();
        it = m_files.insert(key, file);
    }
    return *it;
}

QByteArray UpdateRole::appcast(const QString& base, const QString& environment) {
    const UpdateFeed& feed = m_config.update;
    const QString v = feed.latestVersion;
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<rss version=\"2.0\" xmlns:sparkle=\"urn:lumetra:appcast\">\n"
                                 "<channel>\n<title>Lumetra Agent (%1)</title>\n")
                      .arg(environment);
    if (feed.fault == UpdateFeed::Fault::NoVersion) {
        xml += QStringLiteral("<item>\n<title>Coming soon</title>\n</item>\n");
    } else {
        const File file = download();
        xml += QStringLiteral("<item>\n<title>Version %1</title>\n"
                              "<sparkle:version>%1</sparkle:version>\n"
                              "<sparkle:releaseNotesLink>%2%3%1.html</sparkle:releaseNotesLink>\n")
                   .arg(v, base, kNotesPrefix);
        if (feed.fault != UpdateFeed::Fault::NoEnclosure) {
            const QString signature = feed.fault == UpdateFeed::Fault::NoSignature
                                          ? QString()
                                          : QStringLiteral(" sparkle:edSignature=\"%1\"")
                                                .arg(QString::fromLatin1(file.signature));
            xml += QStringLiteral("<enclosure url=\"%1%2%3\"%4 length=\"%5\" "
                                  "type=\"application/octet-stream\"/>\n")
                       .arg(base, kFilesPrefix, downloadName(), signature)
                       .arg(file.body.size());
        }
        xml += QStringLiteral("</item>\n");
        // An older release, listed the other way, after the newest one.
        xml += QStringLiteral("<item>\n<title>Version 0.0.9</title>\n<sparkle:releaseNotesLink>") +
               base + kNotesPrefix +
               QStringLiteral("0.0.9.html</sparkle:releaseNotesLink>\n</item>\n");
        if (feed.fault != UpdateFeed::Fault::NoEnclosure) {
            xml += QStringLiteral("<item><enclosure url=\"%1%2Lumetra-0.0.9.zip\" "
                                  "sparkle:version=\"0.0.9\" length=\"0\"/></item>\n")
                       .arg(base, kFilesPrefix);
        }
    }
    xml += QStringLiteral("</channel>\n</rss>\n");
    return xml.toUtf8();
}

FakeReply UpdateRole::handle(const FakeRequest& request, const RequestContext& context) {
    if (request.method != QStringLiteral("GET")) {
        return FakeReply::detail(405,
                                 QStringLiteral("Method \"%1\" not allowed.").arg(request.method));
    }
    if (!context.violation.isEmpty()) {
        return FakeReply::detail(400, context.violation);
    }
    const UpdateFeed& feed = m_config.update;
    const QRegularExpressionMatch feedMatch = appcastPattern().match(request.path);
    if (feedMatch.hasMatch()) {
        if (feed.fault == UpdateFeed::Fault::FeedStatus) {
            return FakeReply::raw(feed.feedStatus, "<error/>");
        }
        if (feed.fault == UpdateFeed::Fault::NoContent) {
            return FakeReply::raw(204, {});
        }
        const QString environment = feedMatch.captured(2).isEmpty() ? QStringLiteral("production")
                                                                    : feedMatch.captured(2).mid(1);
        FakeReply reply = FakeReply::raw(200, appcast(baseOf(request), environment));
        reply.contentType = "application/xml";
        return reply;
    }
    if (request.path.startsWith(kNotesPrefix) && request.path.endsWith(QStringLiteral(".html"))) {
        FakeReply reply = FakeReply::raw(200, feed.releaseNotesHtml.toUtf8());
        reply.contentType = "text/html; charset=utf-8";
        return reply;
    }
    if (request.path == kFilesPrefix + downloadName()) {
        FakeReply reply = FakeReply::raw(200, download().body);
        reply.contentType = "application/octet-stream";
        if (feed.fault == UpdateFeed::Fault::SlowDownload) {
            reply.delivery = FakeReply::Delivery::Trickle;
            reply.delayMs = feed.slowDownloadMs;
        } else if (feed.fault == UpdateFeed::Fault::CutShort) {
            reply.delivery = FakeReply::Delivery::Short;
        }
        return reply;
    }
    return FakeReply::detail(404, QStringLiteral("Not found."));
}

QString updateFaultName(UpdateFeed::Fault fault) {
    switch (fault) {
    case UpdateFeed::Fault::None:
        return QStringLiteral("none");
    case UpdateFeed::Fault::NoVersion:
        return QStringLiteral("no-version");
    case UpdateFeed::Fault::FeedStatus:
        return QStringLiteral("status");
    case UpdateFeed::Fault::NoContent:
        return QStringLiteral("no-content");
    case UpdateFeed::Fault::NoEnclosure:
        return QStringLiteral("no-enclosure");
    case UpdateFeed::Fault::SlowDownload:
        return QStringLiteral("slow");
    case UpdateFeed::Fault::CutShort:
        return QStringLiteral("cut-short");
    case UpdateFeed::Fault::BadSignature:
        return QStringLiteral("bad-signature");
    case UpdateFeed::Fault::NoSignature:
        return QStringLiteral("no-signature");
    case UpdateFeed::Fault::DotDotEntry:
        return QStringLiteral("dot-dot");
    case UpdateFeed::Fault::SymlinkEntry:
        return QStringLiteral("symlink");
    case UpdateFeed::Fault::Bomb:
        return QStringLiteral("bomb");
    case UpdateFeed::Fault::NoInstaller:
        return QStringLiteral("no-installer");
    }
    return {};
}

bool parseUpdateFault(const QString& name, UpdateFeed::Fault& fault) {
    for (int i = int(UpdateFeed::Fault::None); i <= int(UpdateFeed::Fault::NoInstaller); ++i) {
        if (updateFaultName(UpdateFeed::Fault(i)) == name) {
            fault = UpdateFeed::Fault(i);
            return true;
        }
    }
    return false;
}

} // namespace lumetra::fake
