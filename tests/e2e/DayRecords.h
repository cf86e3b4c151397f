#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace lumetra::e2e {

// A day as one side keeps it, in lines a test can compare with the other side's.
struct DayRecords {
    // "<server id> <type> <task id> <seconds>", in server id order.
    QStringList sessions;
    // The agent's own ids of the screenshots and window logs, sorted.
    QList<qint64> screenshots;
    QList<qint64> windowLogs;
    // Anything open, unsent or received twice.
    QStringList problems;

    // From the fake API server's saved state.
    static DayRecords fromServer(const QJsonObject& state);
    // From the agent's store; the agent must have ended (it holds the store's locks).
    static DayRecords fromStore(const QString& folder);

    // What is wrong with the day the end-to-end days work, as the server and the store hold
    // it: work on the task, a break, work on the same task again, a screenshot in each stretch
    // of work and window logs, all of it on both sides alike and nothing open, unsent or twice.
    static QStringList workBreakWorkProblems(const DayRecords& server, const DayRecords& store,
                                             const QString& taskId);
};

} // namespace lumetra::e2e
