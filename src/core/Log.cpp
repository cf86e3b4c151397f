#include "Log.h"

#include <QString>
#include <QtGlobal>

namespace lumetra {

void installPlainLogPattern() {
    qSetMessagePattern(QStringLiteral("%{message}"));
}

} // namespace lumetra
