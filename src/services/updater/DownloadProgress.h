#pragma once

#include <QObject>

namespace lumetra {

// The download's progress, 0.0 to 1.0, for any number of listeners (the downloading dialog).
class DownloadProgress final : public QObject {
    Q_OBJECT

public:
    explicit DownloadProgress(QObject* parent = nullptr)
        : QObject(parent) {}

    double value() const { return m_value; }
    void publish(double value) {
        m_value = value;
        Q_EMIT changed(value);
    }

Q_SIGNALS:
    void changed(double value);

private:
    double m_value = 0.0;
};

} // namespace lumetra
