#include "core/di/TextHolder.h"
#include "data/models/UserModel.h"
#include "features/auth/AuthState.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using lumetra::AuthState;
using lumetra::TextHolder;
using lumetra::UserModel;

Q_DECLARE_METATYPE(lumetra::UserModel)

namespace {

UserModel fullUser() {
    return UserModel{
        .employeeId = QStringLiteral("7"),
        .email = QStringLiteral("ann@example.com"),
        .fullName = QStringLiteral("Ann Lee"),
        .accessToken = QStringLiteral("acc"),
        .refreshToken = QStringLiteral("ref"),
        .apiKey = QStringLiteral("key"),
        .organizationId = QStringLiteral("org"),
        .avatarUrl = QStringLiteral("https://example.com/a.png"),
    };
}

UserModel sparseUser() {
    return UserModel{.employeeId = QStringLiteral("7"),
                     .email = QString(),
                     .fullName = QStringLiteral("Ann"),
                     .accessToken = QStringLiteral("acc"),
                     .refreshToken = std::nullopt,
                     .apiKey = std::nullopt,
                     .organizationId = std::nullopt,
                     .avatarUrl = std::nullopt};
}

std::optional<QString> optionalText(const QString& text) {
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

class AuthValuesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void userJsonUsesItsKeysAndNulls() {
        const QJsonObject json = sparseUser().toJson();
        const QJsonObject expected = QJsonDocument::fromJson(R"({
            "employeeId": "7", "email": "", "fullName": "Ann", "accessToken": "acc",
            "refreshToken": null, "apiKey": null, "organizationId": null, "avatarUrl": null
        })")
                                         .object();
        QCOMPARE(json, expected);
    }

    void userSurvivesJsonRoundTrip_data() {
        QTest::addColumn<UserModel>("user");
        QTest::newRow("every field") << fullUser();
        QTest::newRow("nones") << sparseUser();
    }

    void userSurvivesJsonRoundTrip() {
        QFETCH(UserModel, user);
        QCOMPARE(UserModel::fromJson(user.toJson()), user);
    }

    void copyWithAlwaysReplacesTheError_data() {
        QTest::addColumn<int>("givenLoading");   // -1: not given
        QTest::addColumn<QString>("givenError"); // null: not given
        QTest::addColumn<bool>("givenUser");
        QTest::addColumn<bool>("expectedLoading");
        QTest::addColumn<QString>("expectedError");
        QTest::addColumn<QString>("expectedUserName");

        // Start: loading, error "old", user "Ann".
        QTest::newRow("nothing named")
            << -1 << QString() << false << true << QString() << QStringLiteral("Ann");
        QTest::newRow("loading only")
            << 0 << QString() << false << false << QString() << QStringLiteral("Ann");
        QTest::newRow("error only") << -1 << QStringLiteral("new") << false << true
                                    << QStringLiteral("new") << QStringLiteral("Ann");
        QTest::newRow("user only")
            << -1 << QString() << true << true << QString() << QStringLiteral("Bob");
        QTest::newRow("everything") << 0 << QStringLiteral("new") << true << false
                                    << QStringLiteral("new") << QStringLiteral("Bob");
    }

    void copyWithAlwaysReplacesTheError() {
        QFETCH(int, givenLoading);
        QFETCH(QString, givenError);
        QFETCH(bool, givenUser);
        QFETCH(bool, expectedLoading);
        QFETCH(QString, expectedError);
        QFETCH(QString, expectedUserName);

        UserModel ann = sparseUser();
        UserModel bob = sparseUser();
        bob.fullName = QStringLiteral("Bob");
        const AuthState start(true, QStringLiteral("old"), ann);

        const AuthState copy = start.copyWith(
            givenLoading < 0 ? std::nullopt : std::optional<bool>(givenLoading != 0),
            optionalText(givenError), givenUser ? std::optional<UserModel>(bob) : std::nullopt);

        QCOMPARE(copy.isLoading(), expectedLoading);
        QCOMPARE(copy.error(), optionalText(expectedError));
        QVERIFY(copy.user().has_value());
        QCOMPARE(copy.user()->fullName, expectedUserName);
        // The original is untouched.
        QCOMPARE(start, AuthState(true, QStringLiteral("old"), ann));
    }

    void initialStateIsEmpty() {
        const AuthState initial;
        QCOMPARE(initial.isLoading(), false);
        QCOMPARE(initial.error(), std::nullopt);
        QCOMPARE(initial.user(), std::nullopt);
    }

    void holderAnnouncesOnlyRealChanges() {
        TextHolder holder;
        QSignalSpy changed(&holder, &TextHolder::changed);
        QCOMPARE(holder.value(), std::nullopt);

        holder.set(std::nullopt);
        QCOMPARE(changed.count(), 0);
        holder.set(QStringLiteral("a"));
        holder.set(QStringLiteral("a"));
        QCOMPARE(changed.count(), 1);
        // An empty text is a value, not none.
        holder.set(QString());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(holder.value(), std::optional<QString>(QString()));
        holder.set(std::nullopt);
        QCOMPARE(changed.count(), 3);
        QVERIFY(!holder.isSet());
    }
};

QTEST_GUILESS_MAIN(AuthValuesTest)
#include "tst_auth_values.moc"
