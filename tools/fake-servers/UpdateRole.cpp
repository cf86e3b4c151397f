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

// The release an old build really is, which Rollback offers as the newest.
const QString kOldVersion = QStringLiteral("0.0.9");
const QString kForeignHttp = QStringLiteral("http://updates.lumetra.invalid");

} // namespace

UpdateRole::UpdateRole(const FakeServerConfig& config)
    : m_config(config) {}

bool UpdateRole::isAppcastPath(const QString& path) {
    return appcastPattern().match(path).hasMatch();
}

QString UpdateRole::downloadName() const {
    const UpdateFeed& feed = m_config.update;
    const QString stem = QStringLiteral("Lumetra-") + feed.latestVersion;
    if (feed.fault == UpdateFeed::Fault::UnsignedZip) {
        return stem + QStringLiteral(".zip");
    }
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
        // What the file really is; only Rollback serves something else than it offers.
        const QString version =
            feed.fault == UpdateFeed::Fault::Rollback ? kOldVersion : feed.latestVersion;
        File file;
        file.body =
            feed.payload == UpdateFeed::Payload::Zip || feed.fault == UpdateFeed::Fault::UnsignedZip
                ? UpdatePackages::archive(feed, version)
                : UpdatePackages::newAgent(version);
        const QByteArray signingKey =
            feed.fault == UpdateFeed::Fault::BadSignature ? otherKey() : demoUpdatePrivateKey();
        file.signature = signEd25519(file.body, signingKey).toBase64();
        // A bad file signature alone: the release itself is the publisher's.
        file.updateSignature =
            signEd25519(UpdatePackages::statement(version, file.body), demoUpdatePrivateKey())
                .toBase64();
        it = m_files.insert(key, file);
    }
    return *it;
}

QByteArray UpdateRole::appcast(const QString& base, const QString& environment) {
    const UpdateFeed& feed = m_config.update;
    const QString v = feed.latestVersion;
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<rss version=\"2.0\" xmlns:sparkle=\"urn:lumetra:appcast\" "
                                 "xmlns:lumetra=\"urn:lumetra:update\">\n"
                                 "<channel>\n<title>Lumetra Agent (%1)</title>\n")
                      .arg(environment);
    if (feed.fault == UpdateFeed::Fault::NoVersion) {
        xml += QStringLiteral("<item>\n<title>Coming soon</title>\n</item>\n");
    } else {
        const File file = download();
        const QString linkBase =
            feed.fault == UpdateFeed::Fault::PlainHttpLinks ? kForeignHttp : base;
        const QString offered = feed.fault == UpdateFeed::Fault::VersionLineBreak
                                    ? v + QStringLiteral("\n[Updater] Update installed")
                                    : v;
        xml += QStringLiteral("<item>\n<title>Version %1</title>\n"
                              "<sparkle:version>%4</sparkle:version>\n"
                              "<sparkle:releaseNotesLink>%2%3%1.html</sparkle:releaseNotesLink>\n")
                   .arg(v, linkBase, kNotesPrefix, offered);
        if (feed.fault != UpdateFeed::Fault::NoEnclosure) {
            const bool unsignedFile = feed.fault == UpdateFeed::Fault::NoSignature ||
                                      feed.fault == UpdateFeed::Fault::UnsignedZip;
            QString signatures;
            if (!unsignedFile) {
                signatures += QStringLiteral(" sparkle:edSignature=\"%1\"")
                                  .arg(QString::fromLatin1(file.signature));
            }
            if (feed.fault != UpdateFeed::Fault::UnsignedZip) {
                signatures += QStringLiteral(" lumetra:updateSignature=\"%1\"")
                                  .arg(QString::fromLatin1(file.updateSignature));
            }
            xml += QStringLiteral("<enclosure url=\"%1%2%3\"%4 length=\"%5\" "
                                  "type=\"application/octet-stream\"/>\n")
                       .arg(linkBase, kFilesPrefix, downloadName(), signatures)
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
        if (feed.fault == UpdateFeed::Fault::RedirectDownload) {
            FakeReply moved = FakeReply::raw(302, {});
            moved.location = (feed.redirectBaseUrl + request.path).toUtf8();
            return moved;
        }
        FakeReply reply = FakeReply::raw(200, download().body);
        reply.contentType = "application/octet-stream";
        if (feed.fault == UpdateFeed::Fault::SlowDownload) {
            reply.delivery = FakeReply::Delivery::Trickle;
            reply.delayMs = feed.slowDownloadMs;
        } else if (feed.fault == UpdateFeed::Fault::CutShort) {
            reply.delivery = FakeReply::Delivery::Short;
        } else if (feed.fault == UpdateFeed::Fault::EndlessDownload) {
            reply.delivery = FakeReply::Delivery::Endless;
        } else if (feed.fault == UpdateFeed::Fault::TrickleDownload) {
            reply.delivery = FakeReply::Delivery::DripBody;
            reply.delayMs = feed.trickleIntervalMs;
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
    case UpdateFeed::Fault::Rollback:
        return QStringLiteral("rollback");
    case UpdateFeed::Fault::VersionLineBreak:
        return QStringLiteral("version-line-break");
    case UpdateFeed::Fault::EndlessDownload:
        return QStringLiteral("endless");
    case UpdateFeed::Fault::TrickleDownload:
        return QStringLiteral("trickle");
    case UpdateFeed::Fault::RedirectDownload:
        return QStringLiteral("redirect");
    case UpdateFeed::Fault::PlainHttpLinks:
        return QStringLiteral("http-links");
    case UpdateFeed::Fault::UnsignedZip:
        return QStringLiteral("unsigned-zip");
    }
    return {};
}

bool parseUpdateFault(const QString& name, UpdateFeed::Fault& fault) {
    for (int i = int(UpdateFeed::Fault::None); i <= int(UpdateFeed::Fault::UnsignedZip); ++i) {
        if (updateFaultName(UpdateFeed::Fault(i)) == name) {
            fault = UpdateFeed::Fault(i);
            return true;
        }
    }
    return false;
}

} // namespace lumetra::fake
