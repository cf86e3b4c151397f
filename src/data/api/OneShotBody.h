#pragma once

#include <QByteArray>
#include <QIODevice>

namespace lumetra {

// A request body that can be read once and never rewound. Qt's network access manager re-sends
// a request by itself when a connection closes before the reply begins; with a body it cannot
// read twice it reports the failure instead, so a request the server may already have acted on
// is never sent a second time behind the caller's back.
class OneShotBody final : public QIODevice {
    Q_OBJECT

public:
    explicit OneShotBody(QByteArray data, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(OneShotBody)

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    qint64 size() const override { return m_data.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray m_data;
    qint64 m_position = 0;
};

} // namespace lumetra
