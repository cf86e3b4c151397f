#pragma once

#include <QObject>

namespace lumetra {

// How the tracking controller hears that the machine is about to sleep with a work session
// open. Only a system with a login manager that announces sleep provides one.
class SleepNotice : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // The idle detector enters idle at once.
    void aboutToSleep();
};

} // namespace lumetra
