#include "data/api/HttpError.h"
#include "features/auth/AuthController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using lumetra::AuthController;
using lumetra::HttpError;
using lumetra::HttpResponse;
using Kind = lumetra::HttpError::Kind;

Q_DECLARE_METATYPE(lumetra::HttpError::Kind)

namespace {

const QString kUnreachable =
    QStringLiteral("Unable to reach the server. Please check your internet connection.");

// A reply body as the client decodes it: JSON when it parses, otherwise the text itself.
QJsonValue decoded(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        return QString::fromUtf8(body);
    }
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

} // namespace

class ExtractErrorTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void messageForEveryFailure_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("status"); // 0: no reply arrived
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");

        QTest::newRow("connection time-out")
            << Kind::connectionTimeout << 0 << QByteArray() << kUnreachable;
        QTest::newRow("send time-out") << Kind::sendTimeout << 0 << QByteArray() << kUnreachable;
        QTest::newRow("receive time-out")
            << Kind::receiveTimeout << 0 << QByteArray() << kUnreachable;
        QTest::newRow("connection error")
            << Kind::connectionError << 0 << QByteArray() << kUnreachable;
        QTest::newRow("unknown") << Kind::unknown << 0 << QByteArray() << kUnreachable;
        QTest::newRow("kind wins over a detail")
            << Kind::receiveTimeout << 401 << QByteArray(R"({"detail":"Nope"})") << kUnreachable;

        QTest::newRow("401 without detail")
            << Kind::badResponse << 401 << QByteArray(R"({"code":"x"})")
            << QStringLiteral("Invalid email or password.");
        QTest::newRow("401 with detail")
            << Kind::badResponse << 401 << QByteArray(R"({"detail":"Account is locked."})")
            << QStringLiteral("Account is locked.");
        QTest::newRow("non_field_errors of one")
            << Kind::badResponse << 400
            << QByteArray(R"({"non_field_errors":["Unable to log in with provided credentials."]})")
            << QStringLiteral("[Unable to log in with provided credentials.]");
        QTest::newRow("non_field_errors of two")
            << Kind::badResponse << 400 << QByteArray(R"({"non_field_errors":["a","b"]})")
            << QStringLiteral("[a, b]");
        QTest::newRow("empty non_field_errors still shows its brackets")
            << Kind::badResponse << 400 << QByteArray(R"({"non_field_errors":[]})")
            << QStringLiteral("[]");
        QTest::newRow("detail before non_field_errors")
            << Kind::badResponse << 400
            << QByteArray(R"({"detail":"first","non_field_errors":["second"]})")
            << QStringLiteral("first");
        QTest::newRow("null detail lets non_field_errors speak")
            << Kind::badResponse << 400
            << QByteArray(R"({"detail":null,"non_field_errors":["second"]})")
            << QStringLiteral("[second]");
        QTest::newRow("empty detail falls to the status")
            << Kind::badResponse << 401
            << QByteArray(R"({"detail":"","non_field_errors":["second"]})")
            << QStringLiteral("Invalid email or password.");
        QTest::newRow("detail that is a number")
            << Kind::badResponse << 400 << QByteArray(R"({"detail":42})") << QStringLiteral("42");
        QTest::newRow("detail that is an object")
            << Kind::badResponse << 400 << QByteArray(R"({"detail":{"email":["required"]}})")
            << QStringLiteral("{email: [required]}");

        QTest::newRow("403") << Kind::badResponse << 403 << QByteArray("{}")
                             << QStringLiteral("Access denied. Contact your administrator.");
        QTest::newRow("404 with a text body")
            << Kind::badResponse << 404 << QByteArray("Not Found")
            << QStringLiteral("Server endpoint not found. Please contact support.");
        QTest::newRow("400") << Kind::badResponse << 400 << QByteArray("{}")
                             << QStringLiteral("Login failed. Please try again.");
        QTest::newRow("499") << Kind::badResponse << 499 << QByteArray("[1]")
                             << QStringLiteral("Login failed. Please try again.");
        QTest::newRow("500") << Kind::badResponse << 500 << QByteArray("{}")
                             << QStringLiteral("Server error. Please try again later.");
        QTest::newRow("502 with an HTML page")
            << Kind::badResponse << 502 << QByteArray("<html>Bad Gateway</html>")
            << QStringLiteral("Server error. Please try again later.");
        QTest::newRow("bad certificate, no reply")
            << Kind::badCertificate << 0 << QByteArray()
            << QStringLiteral("Login failed. Please try again.");
        QTest::newRow("cancelled, no reply") << Kind::cancelled << 0 << QByteArray()
                                             << QStringLiteral("Login failed. Please try again.");
    }

    void messageForEveryFailure() {
        QFETCH(Kind, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);

        std::optional<HttpResponse> response;
        if (status != 0) {
            response.emplace();
            response->status = status;
            response->body = decoded(body);
        }
        const HttpError error(kind, lumetra::RequestOptions{}, response, QStringLiteral("failed"));
        QCOMPARE(AuthController::extractError(error), message);
    }
};

QTEST_GUILESS_MAIN(ExtractErrorTest)
#include "tst_extract_error.moc"
