#include "data/api/NetworkErrorKinds.h"
#include "data/api/interceptors/RetryInterceptor.h"

#include <QMetaEnum>
#include <QSet>
#include <QTest>

using namespace lumetra;
using E = QNetworkReply::NetworkError;
using K = HttpError::Kind;

class TestNetworkErrorKinds final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kindOfEachFailure_data();
    void kindOfEachFailure();
    void onlyFailuresToReachTheServerAreRetried();
};

void TestNetworkErrorKinds::kindOfEachFailure_data() {
    QTest::addColumn<E>("error");
    QTest::addColumn<K>("kind");

    // The server was never reached.
    QTest::newRow("refused") << E::ConnectionRefusedError << K::connectionError;
    QTest::newRow("closed") << E::RemoteHostClosedError << K::connectionError;
    QTest::newRow("host not found") << E::HostNotFoundError << K::connectionError;
    QTest::newRow("network down") << E::TemporaryNetworkFailureError << K::connectionError;
    QTest::newRow("session failed") << E::NetworkSessionFailedError << K::connectionError;
    QTest::newRow("background") << E::BackgroundRequestNotAllowedError << K::connectionError;
    QTest::newRow("unknown network") << E::UnknownNetworkError << K::connectionError;
    QTest::newRow("proxy refused") << E::ProxyConnectionRefusedError << K::connectionError;
    QTest::newRow("proxy closed") << E::ProxyConnectionClosedError << K::connectionError;
    QTest::newRow("proxy not found") << E::ProxyNotFoundError << K::connectionError;
    QTest::newRow("unknown proxy") << E::UnknownProxyError << K::connectionError;
    QTest::newRow("timeout") << E::TimeoutError << K::connectionTimeout;
    QTest::newRow("proxy timeout") << E::ProxyTimeoutError << K::connectionTimeout;
    // Certificates.
    QTest::newRow("handshake") << E::SslHandshakeFailedError << K::badCertificate;
    // Abandoned.
    QTest::newRow("cancelled") << E::OperationCanceledError << K::cancelled;
    // The server answered with an error status.
    QTest::newRow("400") << E::ProtocolInvalidOperationError << K::badResponse;
    QTest::newRow("401") << E::AuthenticationRequiredError << K::badResponse;
    QTest::newRow("403") << E::ContentAccessDenied << K::badResponse;
    QTest::newRow("404") << E::ContentNotFoundError << K::badResponse;
    QTest::newRow("405") << E::ContentOperationNotPermittedError << K::badResponse;
    QTest::newRow("407") << E::ProxyAuthenticationRequiredError << K::badResponse;
    QTest::newRow("409") << E::ContentConflictError << K::badResponse;
    QTest::newRow("410") << E::ContentGoneError << K::badResponse;
    QTest::newRow("other 4xx") << E::UnknownContentError << K::badResponse;
    QTest::newRow("resend") << E::ContentReSendError << K::connectionError;
    QTest::newRow("500") << E::InternalServerError << K::badResponse;
    QTest::newRow("501") << E::OperationNotImplementedError << K::badResponse;
    QTest::newRow("503") << E::ServiceUnavailableError << K::badResponse;
    QTest::newRow("other 5xx") << E::UnknownServerError << K::badResponse;
    // Nonsense that another try would not mend.
    QTest::newRow("redirect loop") << E::TooManyRedirectsError << K::unknown;
    QTest::newRow("insecure redirect") << E::InsecureRedirectError << K::unknown;
    QTest::newRow("unknown scheme") << E::ProtocolUnknownError << K::unknown;
    QTest::newRow("protocol failure") << E::ProtocolFailure << K::unknown;
}

void TestNetworkErrorKinds::kindOfEachFailure() {
    QFETCH(E, error);
    QFETCH(K, kind);
    QCOMPARE(HttpError::kindName(networkErrorKind(error)), HttpError::kindName(kind));
}

// Sweeps every error Qt has, the ones added after this table was written included: a status
// error that landed among the connection failures would have 4xx requests sent four times.
void TestNetworkErrorKinds::onlyFailuresToReachTheServerAreRetried() {
    const QSet<E> unreached{
        E::ConnectionRefusedError,
        E::RemoteHostClosedError,
        E::HostNotFoundError,
        E::TimeoutError,
        E::TemporaryNetworkFailureError,
        E::NetworkSessionFailedError,
        E::BackgroundRequestNotAllowedError,
        E::UnknownNetworkError,
        E::ProxyConnectionRefusedError,
        E::ProxyConnectionClosedError,
        E::ProxyNotFoundError,
        E::ProxyTimeoutError,
        E::UnknownProxyError,
        // A kind that may mean unreached; the transport marks it sent, so it is never retried.
        E::ContentReSendError,
    };
    const QMetaEnum errors = QMetaEnum::fromType<E>();
    QVERIFY(errors.keyCount() > 30);
    for (int i = 0; i < errors.keyCount(); ++i) {
        const auto error = static_cast<E>(errors.value(i));
        if (error == E::NoError) {
            continue;
        }
        QVERIFY2(RetryInterceptor::isRetryable(networkErrorKind(error)) ==
                     unreached.contains(error),
                 errors.key(i));
    }
}

QTEST_GUILESS_MAIN(TestNetworkErrorKinds)
#include "tst_network_error_kinds.moc"
