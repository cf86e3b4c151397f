#pragma once

#include <QtGlobal>

namespace lumetra {

// Desktop notifications. Callers never wait for them and a failure never reaches them.
class NotificationService {
public:
    NotificationService() = default;
    virtual ~NotificationService() = default;
    Q_DISABLE_COPY_MOVE(NotificationService)

    virtual void showIdleWarning() = 0;
    virtual void showIdleSessionStarted() = 0;
    virtual void showWorkResumed() = 0;
};

} // namespace lumetra
