#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace lumetra {

// Starts a task that nobody waits for. What it throws is printed as one line naming `what`
// instead of vanishing with the task.
void runDetached(QCoro::Task<void> task, const QString& what);

} // namespace lumetra
