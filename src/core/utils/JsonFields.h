#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace lumetra {

// Typed reading of the keys of one reply object. A missing key and a null one both read as
// none (or the fallback); a value of another type than the one asked for is a broken reply,
// reported through the reader's WrongType, which throws the caller's own error.
class JsonFields final {
public:
    // Throws for the key whose value is not `expected` ("a text", "an integer" …); never
    // returns. The message is the caller's: these errors reach its log lines.
    using WrongType = void (*)(const QString& key, const char* expected);

    JsonFields(QJsonObject object, WrongType wrongType);

    std::optional<QString> text(const QString& key) const;
    QString textOr(const QString& key, const QString& fallback) const;
    // Any value as the server's other clients write it (JsonText::toText); "" when missing.
    QString anyAsText(const QString& key) const;
    // Any value as messages show it (JsonText::forMessage); "" when missing.
    QString anyForMessage(const QString& key) const;
    std::optional<QJsonObject> object(const QString& key) const;
    // An integer that fits an int: a number with a fraction is the wrong type.
    std::optional<int> integer(const QString& key) const;
    // Any number, a real cut towards zero; 0 when missing, wrong beyond ±9.2e18.
    qint64 truncatedNumber(const QString& key) const;
    // The list; an empty one when missing.
    QJsonArray array(const QString& key) const;

    // "[access, emp_id, …]": the keys, never their values.
    static QString keysText(const QJsonObject& object);

private:
    [[noreturn]] void fail(const QString& key, const char* expected) const;

    QJsonObject m_object;
    WrongType m_wrongType;
};

} // namespace lumetra
