// The one set of readers for the servers' replies: how values read as text, and how the keys
// of a reply object are read with their types checked.
#include "core/utils/JsonFields.h"
#include "core/utils/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace lumetra;

namespace {

const QString kKey = QStringLiteral("k");
const QString kNone = QStringLiteral("<none>");

// What a reader's caller throws for a value of the wrong type.
struct WrongTypeReport {
    QString key;
    QString expected;
};

[[noreturn]] void reportWrongType(const QString& key, const char* expected) {
    throw WrongTypeReport{key, QString::fromLatin1(expected)};
}

// A reply value written as JSON; an empty text stands for a key that is not there.
QJsonValue valueOf(const QByteArray& json) {
    if (json.isEmpty()) {
        return QJsonValue(QJsonValue::Undefined);
    }
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}

QJsonObject objectWith(const QByteArray& json) {
    QJsonObject object;
    if (!json.isEmpty()) {
        object.insert(kKey, valueOf(json));
    }
    return object;
}

QString shown(const std::optional<QString>& text) {
    return text.value_or(kNone);
}

QString compact(const QJsonValue& value) {
    const QString wrapped =
        QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return wrapped.mid(1, wrapped.size() - 2);
}

// The reader named `reader` applied to key "k", its result written as text.
QString readField(const JsonFields& fields, const QString& reader) {
    if (reader == u"text") {
        return shown(fields.text(kKey));
    }
    if (reader == u"textOr") {
        return fields.textOr(kKey, QStringLiteral("fallback"));
    }
    if (reader == u"anyAsText") {
        return fields.anyAsText(kKey);
    }
    if (reader == u"anyForMessage") {
        return fields.anyForMessage(kKey);
    }
    if (reader == u"object") {
        const std::optional<QJsonObject> object = fields.object(kKey);
        return object ? compact(*object) : kNone;
    }
    if (reader == u"integer") {
        const std::optional<int> number = fields.integer(kKey);
        return number ? QString::number(*number) : kNone;
    }
    if (reader == u"truncatedNumber") {
        return QString::number(fields.truncatedNumber(kKey));
    }
    if (reader == u"array") {
        return compact(fields.array(kKey));
    }
    qFatal("no reader named %s", qPrintable(reader));
}

} // namespace

class JsonReadingTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Ids and times compare with the wire form; messages and the sign-in log use the other.
    void valuesReadAsText_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("wireText"); // "<none>": no text
        QTest::addColumn<QString>("messageText");

        QTest::newRow("absent") << valueOf(QByteArray()) << kNone << QStringLiteral("null");
        QTest::newRow("null") << valueOf("null") << kNone << QStringLiteral("null");
        QTest::newRow("text") << valueOf(R"("a b")") << QStringLiteral("a b")
                              << QStringLiteral("a b");
        QTest::newRow("empty text") << valueOf(R"("")") << QString() << QString();
        QTest::newRow("true") << valueOf("true") << QStringLiteral("true")
                              << QStringLiteral("true");
        QTest::newRow("false") << valueOf("false") << QStringLiteral("false")
                               << QStringLiteral("false");
        QTest::newRow("integer") << valueOf("77") << QStringLiteral("77") << QStringLiteral("77");
        QTest::newRow("negative integer")
            << valueOf("-12") << QStringLiteral("-12") << QStringLiteral("-12");
        QTest::newRow("integer beyond a double's precision")
            << valueOf("9007199254740993") << QStringLiteral("9007199254740993")
            << QStringLiteral("9007199254740993");
        // Qt holds a whole number that fits 64 bits as an integer, fraction or not.
        QTest::newRow("whole number written with a fraction")
            << valueOf("5.0") << QStringLiteral("5") << QStringLiteral("5");
        QTest::newRow("whole real made in code")
            << QJsonValue(5.0) << QStringLiteral("5") << QStringLiteral("5");
        QTest::newRow("whole real beyond 64 bits")
            << valueOf("1e19") << QStringLiteral("1e+19") << QStringLiteral("1e+19");
        QTest::newRow("real: 17 digits on the wire, shortest in messages")
            << valueOf("0.1") << QStringLiteral("0.10000000000000001") << QStringLiteral("0.1");
        QTest::newRow("real with exponent")
            << valueOf("1e300") << QStringLiteral("1.0000000000000001e+300")
            << QStringLiteral("1e+300");
        QTest::newRow("list: JSON on the wire, unquoted in messages")
            << valueOf(R"([1, "a", null, 2.5])") << QStringLiteral(R"([1,"a",null,2.5])")
            << QStringLiteral("[1, a, null, 2.5]");
        QTest::newRow("object") << valueOf(R"({"b": ["x"], "a": {"c": false}})")
                                << QStringLiteral(R"({"a":{"c":false},"b":["x"]})")
                                << QStringLiteral("{a: {c: false}, b: [x]}");
        QTest::newRow("empty list")
            << valueOf("[]") << QStringLiteral("[]") << QStringLiteral("[]");
    }
    void valuesReadAsText() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, wireText);
        QFETCH(QString, messageText);
        QCOMPARE(shown(JsonText::toText(value)), wireText);
        QCOMPARE(JsonText::forMessage(value), messageText);
    }

    void integersAreNumbersStoredWithoutFraction_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("integer");
        QTest::newRow("integer") << QByteArray("3") << true;
        QTest::newRow("negative") << QByteArray("-3") << true;
        QTest::newRow("zero") << QByteArray("0") << true;
        // Qt keeps a whole number that fits 64 bits as an integer however it is written.
        QTest::newRow("whole number with a fraction") << QByteArray("3.0") << true;
        QTest::newRow("whole number with an exponent") << QByteArray("3e2") << true;
        QTest::newRow("fraction-free number beyond int64") << QByteArray("1e19") << false;
        QTest::newRow("real") << QByteArray("3.5") << false;
        QTest::newRow("numeric text") << QByteArray(R"("3")") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("absent") << QByteArray() << false;
    }
    void integersAreNumbersStoredWithoutFraction() {
        QFETCH(QByteArray, json);
        QFETCH(bool, integer);
        QCOMPARE(JsonText::isInteger(valueOf(json)), integer);
    }

    void missingIsNullOrAbsent_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("missing");
        QTest::newRow("absent") << QByteArray() << true;
        QTest::newRow("null") << QByteArray("null") << true;
        QTest::newRow("empty text") << QByteArray(R"("")") << false;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("zero") << QByteArray("0") << false;
        QTest::newRow("empty object") << QByteArray("{}") << false;
    }
    void missingIsNullOrAbsent() {
        QFETCH(QByteArray, json);
        QFETCH(bool, missing);
        QCOMPARE(JsonText::isMissing(valueOf(json)), missing);
    }

    // No token, key or password reaches the log, and a body stays on one line.
    void bodiesAreLoggedRedacted_data() {
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QString>("logged");

        QTest::newRow("no body") << QJsonValue(QJsonValue::Null) << QStringLiteral("null");
        QTest::newRow("absent body") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("null");
        QTest::newRow("secrets at every depth")
            << QJsonValue(QJsonDocument::fromJson(R"({
                   "access": "a1", "Refresh": "r1", "emp_id": 7,
                   "settings": {"api_key": "k", "list": [{"password": "p", "n": 1}]},
                   "sso_token": null, "access_token": 5, "refresh_token": [1], "token": {}})")
                              .object())
            << QStringLiteral(R"({"Refresh":"<redacted>","access":"<redacted>",)"
                              R"("access_token":"<redacted>","emp_id":7,"refresh_token":)"
                              R"("<redacted>","settings":{"api_key":"<redacted>","list":)"
                              R"([{"n":1,"password":"<redacted>"}]},"sso_token":"<redacted>",)"
                              R"("token":"<redacted>"})");
        QTest::newRow("list body")
            << QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("token"), QStringLiteral("t")}}})
            << QStringLiteral(R"([{"token":"<redacted>"}])");
        QTest::newRow("JSON sent as plain text is still redacted")
            << QJsonValue(QStringLiteral("{\"access\": \"a1\",\n \"detail\": \"x\"}"))
            << QStringLiteral(R"({"access":"<redacted>","detail":"x"})");
        QTest::newRow("error page on one line")
            << QJsonValue(QStringLiteral("<h1>Bad\ngateway</h1>"))
            << QStringLiteral("<h1>Bad\\ngateway</h1>");
        QTest::newRow("a JSON scalar in plain text stays text")
            << QJsonValue(QStringLiteral("\"quoted\"")) << QStringLiteral("\"quoted\"");
        QTest::newRow("scalar body") << QJsonValue(12.5) << QStringLiteral("12.5");
        QTest::newRow("long error page, its start only")
            << QJsonValue(QString(310, u'x'))
            << QString(300, u'x') + QStringLiteral("… (10 more characters)");
        QTest::newRow("long JSON body, its start only")
            << QJsonValue(QJsonArray{QString(300, u'y')})
            << QStringLiteral("[\"") + QString(298, u'y') + QStringLiteral("… (4 more characters)");
    }
    void bodiesAreLoggedRedacted() {
        QFETCH(QJsonValue, body);
        QFETCH(QString, logged);
        QCOMPARE(JsonText::forLog(body), logged);
    }

    void redactionKeepsTheShape() {
        const QJsonValue body =
            QJsonDocument::fromJson(R"({"a": [{"TOKEN": "t", "b": null}], "c": "keep"})").object();
        QCOMPARE(JsonText::redacted(body),
                 QJsonValue(QJsonDocument::fromJson(
                                R"({"a": [{"TOKEN": "<redacted>", "b": null}], "c": "keep"})")
                                .object()));
        QCOMPARE(JsonText::redacted(QJsonValue(QStringLiteral("token"))),
                 QJsonValue(QStringLiteral("token")));
    }

    // Missing and null read alike; a value of another type fails through the caller's report.
    void fieldsAreReadWithTheirTypes_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("wrongType"); // what the report names; empty: none

        const auto row = [](const char* name, const char* reader, const QByteArray& json,
                            const QString& result, const char* wrongType = "") {
            QTest::newRow(name) << QString::fromLatin1(reader) << json << result
                                << QString::fromLatin1(wrongType);
        };

        row("text: absent", "text", QByteArray(), kNone);
        row("text: null", "text", "null", kNone);
        row("text: empty", "text", R"("")", QString());
        row("text: a text", "text", R"("Audit")", QStringLiteral("Audit"));
        row("text: a number", "text", "5", QString(), "a text");
        row("text: a list", "text", "[]", QString(), "a text");
        row("text: a boolean", "text", "true", QString(), "a text");

        row("textOr: absent", "textOr", QByteArray(), QStringLiteral("fallback"));
        row("textOr: null", "textOr", "null", QStringLiteral("fallback"));
        row("textOr: empty is a value", "textOr", R"("")", QString());
        row("textOr: a text", "textOr", R"("TASK")", QStringLiteral("TASK"));
        row("textOr: a boolean", "textOr", "true", QString(), "a text");

        row("anyAsText: absent", "anyAsText", QByteArray(), QString());
        row("anyAsText: null", "anyAsText", "null", QString());
        row("anyAsText: integer id", "anyAsText", "12", QStringLiteral("12"));
        row("anyAsText: text id", "anyAsText", R"("T-2")", QStringLiteral("T-2"));
        row("anyAsText: real", "anyAsText", "0.1", QStringLiteral("0.10000000000000001"));
        row("anyAsText: whole number with a fraction", "anyAsText", "7.0", QStringLiteral("7"));
        row("anyAsText: list", "anyAsText", R"([1, "a"])", QStringLiteral(R"([1,"a"])"));
        row("anyAsText: boolean", "anyAsText", "false", QStringLiteral("false"));

        row("anyForMessage: absent", "anyForMessage", QByteArray(), QString());
        row("anyForMessage: null", "anyForMessage", "null", QString());
        row("anyForMessage: integer id", "anyForMessage", "7", QStringLiteral("7"));
        row("anyForMessage: text id", "anyForMessage", R"("e-7")", QStringLiteral("e-7"));
        row("anyForMessage: real", "anyForMessage", "0.1", QStringLiteral("0.1"));
        row("anyForMessage: list", "anyForMessage", R"([1, "a"])", QStringLiteral("[1, a]"));
        row("anyForMessage: object", "anyForMessage", R"({"a": null})",
            QStringLiteral("{a: null}"));

        row("object: absent", "object", QByteArray(), kNone);
        row("object: null", "object", "null", kNone);
        row("object: empty", "object", "{}", QStringLiteral("{}"));
        row("object: an object", "object", R"({"n": 1})", QStringLiteral(R"({"n":1})"));
        row("object: a list", "object", "[]", QString(), "an object");
        row("object: a text", "object", R"("{}")", QString(), "an object");

        row("integer: absent", "integer", QByteArray(), kNone);
        row("integer: null", "integer", "null", kNone);
        row("integer: zero", "integer", "0", QStringLiteral("0"));
        row("integer: negative", "integer", "-3", QStringLiteral("-3"));
        row("integer: int's largest", "integer", "2147483647", QStringLiteral("2147483647"));
        row("integer: int's smallest", "integer", "-2147483648", QStringLiteral("-2147483648"));
        row("integer: beyond an int", "integer", "2147483648", QString(), "an integer");
        row("integer: below an int", "integer", "-2147483649", QString(), "an integer");
        row("integer: whole number with a fraction", "integer", "5.0", QStringLiteral("5"));
        row("integer: whole number with an exponent", "integer", "1e3", QStringLiteral("1000"));
        row("integer: real", "integer", "5.5", QString(), "an integer");
        row("integer: numeric text", "integer", R"("5")", QString(), "an integer");

        row("truncatedNumber: absent", "truncatedNumber", QByteArray(), QStringLiteral("0"));
        row("truncatedNumber: null", "truncatedNumber", "null", QStringLiteral("0"));
        row("truncatedNumber: integer", "truncatedNumber", "125", QStringLiteral("125"));
        row("truncatedNumber: real, cut", "truncatedNumber", "7.9", QStringLiteral("7"));
        row("truncatedNumber: negative real, cut towards zero", "truncatedNumber", "-7.9",
            QStringLiteral("-7"));
        row("truncatedNumber: largest integer", "truncatedNumber", "9223372036854775807",
            QStringLiteral("9223372036854775807"));
        row("truncatedNumber: real just in range", "truncatedNumber", "9.1e18",
            QStringLiteral("9100000000000000000"));
        row("truncatedNumber: real out of range", "truncatedNumber", "9.3e18", QString(),
            "a number in range");
        row("truncatedNumber: negative real out of range", "truncatedNumber", "-1e300", QString(),
            "a number in range");
        row("truncatedNumber: numeric text", "truncatedNumber", R"("7")", QString(), "a number");
        row("truncatedNumber: boolean", "truncatedNumber", "true", QString(), "a number");

        row("array: absent", "array", QByteArray(), QStringLiteral("[]"));
        row("array: null", "array", "null", QStringLiteral("[]"));
        row("array: a list", "array", R"([3, {}])", QStringLiteral("[3,{}]"));
        row("array: an object", "array", "{}", QString(), "a list");
        row("array: a text", "array", R"("[]")", QString(), "a list");
    }
    void fieldsAreReadWithTheirTypes() {
        QFETCH(QString, reader);
        QFETCH(QByteArray, json);
        QFETCH(QString, result);
        QFETCH(QString, wrongType);

        const JsonFields fields(objectWith(json), &reportWrongType);
        try {
            const QString read = readField(fields, reader);
            QVERIFY2(wrongType.isEmpty(), qPrintable(QStringLiteral("read as ") + read));
            QCOMPARE(read, result);
        } catch (const WrongTypeReport& report) {
            QCOMPARE(report.key, kKey);
            QCOMPARE(report.expected, wrongType);
        }
    }

    // The sign-in log names the reply's keys, never their values.
    void keysAreListedWithoutValues() {
        QCOMPARE(JsonFields::keysText(QJsonObject()), QStringLiteral("[]"));
        QCOMPARE(JsonFields::keysText(
                     QJsonDocument::fromJson(R"({"refresh": "r", "access": "a", "emp_id": 7})")
                         .object()),
                 QStringLiteral("[access, emp_id, refresh]"));
    }
};

QTEST_GUILESS_MAIN(JsonReadingTest)
#include "tst_json_reading.moc"
