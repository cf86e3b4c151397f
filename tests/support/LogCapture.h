#pragma once

#include <QStringList>
#include <QtGlobal>

namespace lumetra::test {

// Collects every printed diagnostic line while alive, so tests can assert exact log lines.
class LogCapture final {
public:
    LogCapture();
    ~LogCapture();
    Q_DISABLE_COPY_MOVE(LogCapture)

    QStringList lines() const;
    int count(const QString& line) const;
    bool contains(const QString& line) const { return count(line) > 0; }
    void clear();

private:
    QtMessageHandler m_previous;
};

} // namespace lumetra::test
