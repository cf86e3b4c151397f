#pragma once

#include "HttpProbe.h"
#include "fake-servers/FakeServers.h"

#include <QJsonObject>
#include <QString>

// Well-formed bodies of every record kind, for tests to send as they are or to break.
namespace lumetra::test::samples {

// "data:image/png;base64," and a 1×1 PNG.
QString pngDataUrl();
QJsonObject sessionStart();
QJsonObject sessionEnd(const QString& sessionId);
QJsonObject activity(int sessionId);
QJsonObject windowLog(int sessionId);

struct Tokens {
    QString access;
    QString refresh;
};

// Signs the demo employee in through the account and API servers, as the agent does.
Tokens signIn(fake::FakeServers& servers, HttpProbe& probe);

} // namespace lumetra::test::samples
