#include "MutexActivationNameLock.h"

namespace lumetra {

std::unique_ptr<ActivationNameLock> ActivationNameLock::create() {
    return std::make_unique<MutexActivationNameLock>();
}

ActivationNameLock::Result MutexActivationNameLock::take(const QString& name) {
    // Kernel object names take no backslash; a name given as a path still works.
    switch (
        m_lock.take(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).toStdWString())) {
    case win32::Win32NameLock::Result::Taken:
        return Result::Taken;
    case win32::Win32NameLock::Result::HeldByAnother:
        return Result::HeldByAnother;
    case win32::Win32NameLock::Result::Failed:
        break;
    }
    return Result::Failed;
}

} // namespace lumetra
