#include "ServerSessionReader.h"

#include "core/utils/JsonText.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace lumetra {

std::optional<QDateTime> ServerSessionReader::parseTime(const QJsonValue& value) {
    const std::optional<QString> raw = JsonText::toText(value);
    if (!raw) {
        return std::nullopt;
    }
    QString text = *raw;
    const qsizetype blank = text.indexOf(u' ');
    if (blank >= 0) {
        text[blank] = u'T';
    }
    // A zone designator ends the time part: Z, or a sign with hh, hhmm or hh:mm.
    static const QRegularExpression zone(QStringLiteral("T.*(Z|[+-]\\d\\d(:?\\d\\d)?)$"));
    if (!zone.match(text).hasMatch()) {
        text += u'Z';
    }
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed.toLocalTime();
}

std::optional<QString> ServerSessionReader::taskIdOf(const QJsonObject& item) {
    QJsonValue task = item.value(QStringLiteral("task_id"));
    if (task.isObject()) {
        task = task.toObject().value(QStringLiteral("task_id"));
    }
    return JsonText::toText(task);
}

std::optional<QString> ServerSessionReader::taskNumberOf(const QJsonObject& item) {
    QJsonValue task = item.value(QStringLiteral("task_id"));
    if (task.isObject()) {
        task = task.toObject().value(QStringLiteral("id"));
    }
    return JsonText::toText(task);
}

std::shared_ptr<EmpSessionModel> ServerSessionReader::readSeed(const QJsonValue& itemValue,
                                                               const QString& employeeId,
                                                               qint64 nowMs) {
    if (!itemValue.isObject()) {
        return nullptr;
    }
    const QJsonObject item = itemValue.toObject();
    const std::optional<QDateTime> start = parseTime(item.value(QStringLiteral("start_time")));
    if (!start) {
        return nullptr;
    }
    const std::optional<QDateTime> end = parseTime(item.value(QStringLiteral("end_time")));

    qint64 duration = 0;
    if (!end) {
        const QJsonValue minutes = item.value(QStringLiteral("session_duration"));
        if (JsonText::isInteger(minutes)) {
            // Out of range it would overflow here and in every sum of the day: not a session.
            if (minutes.toInteger() < 0 || minutes.toInteger() > kMaxSeedMinutes) {
                return nullptr;
            }
            duration = minutes.toInteger() * 60;
        } else if (!minutes.isNull() && !minutes.isUndefined()) {
            return nullptr;
        }
    } else {
        qint64 elapsedMs = 0;
        if (qSubOverflow(end->toMSecsSinceEpoch(), start->toMSecsSinceEpoch(), &elapsedMs)) {
            return nullptr;
        }
        duration = elapsedMs / 1000;
    }

    const QJsonValue typeValue = item.value(QStringLiteral("session_type"));
    QString type = QStringLiteral("WORK");
    if (typeValue.isString()) {
        type = typeValue.toString().toUpper();
    } else if (!typeValue.isNull() && !typeValue.isUndefined()) {
        return nullptr;
    }

    auto record = std::make_shared<EmpSessionModel>(
        nowMs, employeeId, JsonText::toText(item.value(QStringLiteral("project"))), type,
        start->toMSecsSinceEpoch(), taskIdOf(item), nowMs);
    if (end) {
        record->endTimeMs = end->toMSecsSinceEpoch();
    }
    record->durationSeconds = duration;
    record->syncToServer = 1;
    record->serverSessionId = JsonText::toText(item.value(QStringLiteral("session_id")));
    return record;
}

} // namespace lumetra
