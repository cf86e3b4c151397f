#pragma once

#include <QString>

namespace lumetra {

class Clock;

// The update log: every step of a download and installation, appended to a file that is never
// truncated, and echoed to the debug log.
class UpdateLog final {
public:
    UpdateLog(QString path, const Clock& clock);
    Q_DISABLE_COPY_MOVE(UpdateLog)

    QString path() const { return m_path; }
    // Line breaks and other control characters in message are written as escapes.
    void write(const QString& message) const;

    // "2025-03-04 09:15:02.123", with three more digits when the microseconds are not zero.
    static QString formatTime(qint64 epochMicros);

private:
    QString m_path;
    const Clock& m_clock;
};

} // namespace lumetra
