#pragma once

#include "platform/IdleTimeReader.h"

#include <QByteArray>

struct xcb_connection_t;

namespace lumetra {

// Idle time from the X server's MIT-SCREEN-SAVER extension. Uses the application's own X
// connection when it runs on X11, otherwise opens one to the display and closes it again.
class X11IdleTimeReader final : public IdleTimeReader {
public:
    // An empty display name means the application's display, or $DISPLAY.
    explicit X11IdleTimeReader(QByteArray displayName = {});
    ~X11IdleTimeReader() override;

    QCoro::Task<void> initialise() override;
    QCoro::Task<qint64> idleMilliseconds() override;

    bool ownsConnection() const { return m_ownConnection; }

private:
    qint64 query() const;
    void disconnect();

    QByteArray m_displayName;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    bool m_ownConnection = false;
};

} // namespace lumetra
