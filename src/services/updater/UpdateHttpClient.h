#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace lumetra {

class Clock;

// The updater's own HTTP client, apart from the API client: no base URL, no caching anywhere
// on the way, long time-outs for large downloads. It sends no credential and every download is
// verified, so it follows a redirect to another host, but only to an address UpdateUrlPolicy
// allows (a mirror or a CDN). Any status outside 200-299 throws HttpError, as a broken
// connection, a time-out, a refused redirect or a reply above its size limit does.
class UpdateHttpClient final {
public:
    static constexpr qint64 kConnectTimeoutMs = 15'000;
    static constexpr qint64 kReceiveTimeoutMs = 600'000;
    // The appcast: a list of versions, not a download.
    static constexpr qint64 kMaxTextBytes = 1024 * 1024;
    static constexpr qint64 kTextTotalTimeoutMs = 120'000;
    static constexpr const char* kUserAgent = "LumetraAgent-Updater/1.0";
    static constexpr int kMaxRedirects = 5;

    struct TextReply {
        int status = 0;
        QString body;
    };
    // received and total bytes; total is -1 while unknown.
    using Progress = std::function<void(qint64 received, qint64 total)>;

    struct DownloadLimits {
        qint64 maxBytes = 0;
        qint64 receiveTimeoutMs = 0;
        // The whole download, however steadily the bytes come.
        qint64 totalTimeoutMs = 0;
    };

    UpdateHttpClient(QNetworkAccessManager& network, Clock& clock);
    Q_DISABLE_COPY_MOVE(UpdateHttpClient)

    QCoro::Task<TextReply> getText(QString url) const;
    // Streams the body into target: written to a partial file beside it and renamed over it
    // only once every announced byte has arrived. A body that announces or reaches more than
    // limits.maxBytes is abandoned at once; nothing is left at target after a failure.
    QCoro::Task<void> download(QString url, QString target, DownloadLimits limits,
                               Progress progress) const;

private:
    QNetworkAccessManager& m_network;
    Clock& m_clock;
};

} // namespace lumetra
