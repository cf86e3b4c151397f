#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace lumetra {

// Typed reading of a sign-in reply body. A field that is there with the wrong type throws
// ReplyFormatError; a missing field and a null one both read as none.
class ReplyFields final {
public:
    // Throws ReplyFormatError unless the body is a JSON object.
    explicit ReplyFields(const QJsonValue& body);

    std::optional<QString> text(const QString& key) const;
    QString textOr(const QString& key, const QString& fallback) const;
    // Any value in its text form; "" when missing.
    QString anyAsText(const QString& key) const;
    std::optional<QJsonObject> object(const QString& key) const;
    std::optional<int> integer(const QString& key) const;

    // "[access, emp_id, …]" for an object, "null" for no body; throws for anything else.
    static QString keysText(const QJsonValue& body);

private:
    QJsonObject m_body;
};

} // namespace lumetra
