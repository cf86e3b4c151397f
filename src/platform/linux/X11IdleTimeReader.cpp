#include "X11IdleTimeReader.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <cstdlib>
#include <stdexcept>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

namespace lumetra {

namespace {

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

xcb_connection_t* applicationConnection() {
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) {
        return nullptr;
    }
    const auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

X11IdleTimeReader::X11IdleTimeReader(QByteArray displayName)
    : m_displayName(std::move(displayName)) {}

X11IdleTimeReader::~X11IdleTimeReader() {
    disconnect();
}

void X11IdleTimeReader::disconnect() {
    if (m_ownConnection && m_connection) {
        xcb_disconnect(m_connection);
    }
    m_connection = nullptr;
    m_ownConnection = false;
    m_root = 0;
}

QCoro::Task<void> X11IdleTimeReader::initialise() {
    disconnect();
    int screenNumber = 0;
    if (m_displayName.isEmpty()) {
        m_connection = applicationConnection();
    }
    if (!m_connection) {
        const QByteArray display = m_displayName.isEmpty() ? qgetenv("DISPLAY") : m_displayName;
        if (display.isEmpty()) {
            fail(QStringLiteral("there is no X display ($DISPLAY is not set)"));
        }
        xcb_connection_t* own = xcb_connect(display.constData(), &screenNumber);
        if (xcb_connection_has_error(own) != 0) {
            xcb_disconnect(own);
            fail(QStringLiteral("cannot connect to the X server at %1")
                     .arg(QString::fromLocal8Bit(display)));
        }
        m_connection = own;
        m_ownConnection = true;
    }

    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(m_connection, &xcb_screensaver_id);
    if (!extension || extension->present == 0) {
        disconnect();
        fail(QStringLiteral("the X server lacks MIT-SCREEN-SAVER"));
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        disconnect();
        fail(QStringLiteral("the X server has no screen"));
    }
    m_root = screens.data->root;
    try {
        query();
    } catch (...) {
        disconnect();
        throw;
    }
    co_return;
}

QCoro::Task<qint64> X11IdleTimeReader::idleMilliseconds() {
    // A local round trip to the X server, far quicker than a poll.
    co_return query();
}

qint64 X11IdleTimeReader::query() const {
    if (!m_connection) {
        fail(QStringLiteral("the X11 idle-time reader is not initialised"));
    }
    xcb_screensaver_query_info_cookie_t cookie = xcb_screensaver_query_info(m_connection, m_root);
    xcb_generic_error_t* error = nullptr;
    xcb_screensaver_query_info_reply_t* reply =
        xcb_screensaver_query_info_reply(m_connection, cookie, &error);
    if (!reply) {
        const int code = error ? error->error_code : 0;
        std::free(error);
        if (xcb_connection_has_error(m_connection) != 0) {
            fail(QStringLiteral("the connection to the X server is lost"));
        }
        fail(
            QStringLiteral("the X server refused MIT-SCREEN-SAVER QueryInfo (error %1)").arg(code));
    }
    const qint64 ms = reply->ms_since_user_input;
    std::free(reply);
    return ms;
}

} // namespace lumetra
