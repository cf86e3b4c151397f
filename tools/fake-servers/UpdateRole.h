#pragma once

#include "FakeReply.h"
#include "FakeRequest.h"
#include "RequestContext.h"
#include "UpdateFeed.h"

#include <QHash>

namespace lumetra::fake {

struct FakeServerConfig;

// The update server: one appcast per environment and system, release notes, and the signed
// files the feed points at.
class UpdateRole final {
public:
    explicit UpdateRole(const FakeServerConfig& config);
    Q_DISABLE_COPY_MOVE(UpdateRole)

    FakeReply handle(const FakeRequest& request, const RequestContext& context);

    // Where a feed lives: "/releases/agent/<system>[/qa|/dev]/appcast.xml".
    static bool isAppcastPath(const QString& path);

private:
    struct File {
        QByteArray body;
        QByteArray signature;       // over the file, base64
        QByteArray updateSignature; // over the release's statement, base64
    };
    QString downloadName() const;
    File download();
    QByteArray appcast(const QString& base, const QString& environment);

    const FakeServerConfig& m_config;
    // Built once per feed setting: compressing a bomb takes a moment.
    QHash<QString, File> m_files;
};

} // namespace lumetra::fake
