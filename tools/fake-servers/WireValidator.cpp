#include "WireValidator.h"

#include "WirePaths.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace lumetra::fake {

namespace {

enum class Type {
    Text,
    TextOrNull,
    Integer,
    SessionRef,  // a server session id: a number, or a text that is not one
    ApiDateTime, // "yyyy-MM-dd HH:mm:ss", UTC
    SessionType, // WORK, BREAK or IDLE
    PngDataUrl,  // "data:image/png;base64," and the Base64 of a PNG
    DecimalText, // a task's integer id written as text
    UrlOrNull,   // a non-empty text or null
    Zero,        // the number 0
    ZeroOrOne,   // the number 0 or 1
    Win32,       // the text "win32" or "linux"
    Rari,        // the text "rari"
};

struct Field {
    QLatin1String key;
    Type type;
    bool required;
};

using CrossCheck = std::function<void(const QJsonObject&, QStringList&)>;

struct Schema {
    FakeRole role;
    QLatin1String method;
    QLatin1String path;
    std::vector<Field> fields;
    CrossCheck cross;
};

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The value as it would appear in JSON, for messages.
QString jsonText(const QJsonValue& value) {
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

bool isIntegral(const QJsonValue& value) {
    if (!value.isDouble()) {
        return false;
    }
    const double d = value.toDouble();
    return std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0;
}

std::optional<QDateTime> apiDateTime(const QJsonValue& value) {
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})$"));
    const auto match = shape.match(value.toString());
    if (!value.isString() || !match.hasMatch()) {
        return std::nullopt;
    }
    // Date and time apart, so a local DST gap cannot make a valid UTC time invalid.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    return QDateTime(date, time, Qt::UTC);
}

bool isPngDataUrl(const QJsonValue& value) {
    static const QString prefix = QStringLiteral("data:image/png;base64,");
    const QString text = value.toString();
    if (!value.isString() || !text.startsWith(prefix) || text.size() == prefix.size()) {
        return false;
    }
    const auto decoded = QByteArray::fromBase64Encoding(text.mid(prefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8));
}

QString fieldProblem(const QString& key, const QJsonValue& value, Type type) {
    const QString name = quoted(key);
    switch (type) {
    case Type::Text:
        return value.isString() ? QString() : name + QStringLiteral(" must be a string");
    case Type::TextOrNull:
        return value.isString() || value.isNull()
                   ? QString()
                   : name + QStringLiteral(" must be a string or null");
    case Type::Integer:
        return isIntegral(value) ? QString() : name + QStringLiteral(" must be an integer");
    case Type::SessionRef:
        if (isIntegral(value)) {
            return {};
        }
        if (!value.isString()) {
            return name + QStringLiteral(" must be an integer or a string");
        }
        if (value.toString().isEmpty() || value.toString() == QStringLiteral("null")) {
            return name + QStringLiteral(" must be a server session id, got ") +
                   quoted(value.toString());
        }
        {
            bool isNumber = false;
            value.toString().toLongLong(&isNumber);
            return isNumber ? name + QStringLiteral(" must be sent as a number, got ") +
                                  quoted(value.toString())
                            : QString();
        }
    case Type::ApiDateTime:
        return apiDateTime(value)
                   ? QString()
                   : name +
                         QStringLiteral(" must be an API date-time (yyyy-MM-dd HH:mm:ss), got ") +
                         jsonText(value);
    case Type::SessionType: {
        static const QStringList types{QStringLiteral("WORK"), QStringLiteral("BREAK"),
                                       QStringLiteral("IDLE")};
        return value.isString() && types.contains(value.toString())
                   ? QString()
                   : name + QStringLiteral(" must be WORK, BREAK or IDLE, got ") + jsonText(value);
    }
    case Type::PngDataUrl:
        return isPngDataUrl(value)
                   ? QString()
                   : name + QStringLiteral(" must be data:image/png;base64, followed by a PNG");
    case Type::DecimalText: {
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        return value.isString() && digits.match(value.toString()).hasMatch()
                   ? QString()
                   : name + QStringLiteral(" must be a task id in decimal text");
    }
    case Type::UrlOrNull:
        return value.isNull() || (value.isString() && !value.toString().isEmpty())
                   ? QString()
                   : name + QStringLiteral(" must be a non-empty string or null");
    case Type::Zero:
        return value.isDouble() && value.toDouble() == 0.0 ? QString()
                                                           : name + QStringLiteral(" must be 0");
    case Type::ZeroOrOne:
        return value.isDouble() && (value.toDouble() == 0.0 || value.toDouble() == 1.0)
                   ? QString()
                   : name + QStringLiteral(" must be the number 0 or 1");
    case Type::Win32:
        // The agent names the platform it runs on.
        return value.toString() == QStringLiteral("win32") ||
                       value.toString() == QStringLiteral("linux")
                   ? QString()
                   : name + QStringLiteral(" must be \"win32\" or \"linux\"");
    case Type::Rari:
        return value.toString() == QStringLiteral("rari")
                   ? QString()
                   : name + QStringLiteral(" must be \"rari\"");
    }
    return {};
}

void endNotBeforeStart(const QJsonObject& body, QStringList& problems) {
    const auto start = apiDateTime(body.value(QStringLiteral("start_time")));
    const auto end = apiDateTime(body.value(QStringLiteral("end_time")));
    if (start && end && *end < *start) {
        problems << QStringLiteral("\"end_time\" is before \"start_time\"");
    }
}

void sessionEndChecks(const QJsonObject& body, QStringList& problems) {
    endNotBeforeStart(body, problems);
    const QJsonValue duration = body.value(QStringLiteral("duration"));
    if (isIntegral(duration) && duration.toDouble() < 0) {
        problems << QStringLiteral("\"duration\" must not be negative");
    }
}

void windowLogChecks(const QJsonObject& body, QStringList& problems) {
    endNotBeforeStart(body, problems);
    const QJsonValue url = body.value(QStringLiteral("win_url"));
    const QJsonValue website = body.value(QStringLiteral("is_website"));
    if (!website.isDouble() || (!url.isString() && !url.isNull())) {
        return;
    }
    const double expected = url.isString() && !url.toString().isEmpty() ? 1.0 : 0.0;
    if (website.toDouble() != expected) {
        problems << QStringLiteral(
            "\"is_website\" must be 1 when \"win_url\" is set and 0 when it is null");
    }
}

const std::vector<Schema>& schemas() {
    using L = QLatin1String;
    static const std::vector<Schema> all{
        {FakeRole::Account,
         L("POST"),
         paths::mobileToken,
         {{L("username"), Type::Text, true},
          {L("password"), Type::Text, true},
          {L("app"), Type::Rari, true}},
         {}},
        {FakeRole::Api,
         L("POST"),
         paths::ssoExchange,
         {{L("sso_token"), Type::TextOrNull, true}},
         {}},
        {FakeRole::Api, L("POST"), paths::tokenRefresh, {{L("refresh"), Type::Text, true}}, {}},
        {FakeRole::Api,
         L("POST"),
         paths::session,
         {{L("employee"), Type::Text, true},
          {L("session_type"), Type::SessionType, true},
          {L("start_time"), Type::ApiDateTime, true},
          {L("task_id"), Type::DecimalText, false},
          {L("project"), Type::Text, false},
          {L("login_location"), Type::Text, false}},
         {}},
        {FakeRole::Api,
         L("PUT"),
         paths::session,
         {{L("session_id"), Type::Text, true},
          {L("employee"), Type::Text, true},
          {L("session_type"), Type::SessionType, true},
          {L("start_time"), Type::ApiDateTime, true},
          {L("end_time"), Type::ApiDateTime, true},
          {L("duration"), Type::Integer, true},
          {L("project"), Type::Text, false}},
         sessionEndChecks},
        {FakeRole::Api,
         L("POST"),
         paths::activity,
         {{L("agent_activity_id"), Type::Integer, true},
          {L("session_id"), Type::SessionRef, true},
          {L("task_memo"), Type::Text, false},
          {L("screenshot_url"), Type::PngDataUrl, true},
          {L("screenshot_tbn_url"), Type::PngDataUrl, false},
          {L("time_stamp"), Type::ApiDateTime, true}},
         {}},
        {FakeRole::Api,
         L("POST"),
         paths::windowLog,
         {{L("member"), Type::Text, true},
          {L("agent_log_id"), Type::Integer, true},
          {L("session_id"), Type::SessionRef, false},
          {L("app_id"), Type::Zero, true},
          {L("process_id"), Type::Integer, true},
          {L("app_title"), Type::Text, true},
          {L("window_title"), Type::Text, false},
          {L("win_url"), Type::UrlOrNull, true},
          {L("is_website"), Type::ZeroOrOne, true},
          {L("platform"), Type::Win32, true},
          {L("start_time"), Type::ApiDateTime, true},
          {L("end_time"), Type::ApiDateTime, false}},
         windowLogChecks},
    };
    return all;
}

// Every request to the update server carries the updater's headers, so that no cache on the way
// answers for the server; a feed request also carries its cache-busting query.
QString checkUpdateRequest(const FakeRequest& request) {
    const std::array<std::pair<QByteArray, QByteArray>, 4> wanted{
        {{"Cache-Control", "no-cache, no-store, must-revalidate"},
         {"Pragma", "no-cache"},
         {"Expires", "0"},
         {"User-Agent", "LumetraAgent-Updater/1.0"}}};
    QStringList problems;
    for (const auto& [name, value] : wanted) {
        if (request.header(name) != value) {
            problems << QStringLiteral("header %1 is \"%2\", not \"%3\"")
                            .arg(QString::fromLatin1(name),
                                 QString::fromLatin1(request.header(name)),
                                 QString::fromLatin1(value));
        }
    }
    static const QRegularExpression nocache(QStringLiteral("^nocache=[0-9]+$"));
    if (request.path.endsWith(QStringLiteral("/appcast.xml")) &&
        !nocache.match(request.query).hasMatch()) {
        problems
            << QStringLiteral("feed query \"%1\" is not nocache=<microseconds>").arg(request.query);
    }
    return problems.join(QStringLiteral("; "));
}

QString checkGeoQuery(const FakeRequest& request) {
    const QUrlQuery query(request.query);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    if (items.size() != 1 || items.first().first != QStringLiteral("fields") ||
        items.first().second != paths::geoFields) {
        return QStringLiteral("query must be fields=") + paths::geoFields;
    }
    return {};
}

QString checkBody(const Schema& schema, const FakeRequest& request) {
    QStringList problems;
    if (!request.header("Content-Type").startsWith("application/json")) {
        problems << QStringLiteral("Content-Type must be application/json");
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        problems << QStringLiteral("body is not a JSON object");
        return problems.join(QStringLiteral("; "));
    }
    const QJsonObject body = document.object();
    for (const Field& field : schema.fields) {
        const QString key = field.key;
        if (!body.contains(key)) {
            if (field.required) {
                problems << QStringLiteral("missing ") + quoted(key);
            }
            continue;
        }
        const QString problem = fieldProblem(key, body.value(key), field.type);
        if (!problem.isEmpty()) {
            problems << problem;
        }
    }
    for (const QString& key : body.keys()) {
        const bool known = std::any_of(schema.fields.begin(), schema.fields.end(),
                                       [&](const Field& f) { return f.key == key; });
        if (!known) {
            problems << QStringLiteral("unknown key ") + quoted(key);
        }
    }
    if (schema.cross) {
        schema.cross(body, problems);
    }
    return problems.join(QStringLiteral("; "));
}

} // namespace

QString WireValidator::check(FakeRole role, const FakeRequest& request) {
    if (role == FakeRole::Update) {
        return checkUpdateRequest(request);
    }
    if (role == FakeRole::Geo && request.method == QStringLiteral("GET") &&
        request.path == paths::geo) {
        return checkGeoQuery(request);
    }
    for (const Schema& schema : schemas()) {
        if (schema.role == role && schema.method == request.method && schema.path == request.path) {
            return checkBody(schema, request);
        }
    }
    return {};
}

} // namespace lumetra::fake
