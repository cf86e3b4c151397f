#pragma once

#include <QJsonArray>
#include <QString>

namespace lumetra::fake {

// The company behind the fake: one employee and the projects the employee works on.
struct FakeCompany {
    QString email;
    QString password;
    int empId = 0;
    QString fullName;
    QString companyName;        // left out of the sign-in replies when null
    int screenshotsPerHour = 6; // "settings" is left out of the exchange reply when negative
    // The my-tasks reply as it stands before any work: "PROJECT_ID", "TITLE",
    // "PROJECT_TYPE", "tasks" (each with "id", "task_id", "title", "burned_minutes", "status").
    QJsonArray projects;

    // The seeded demo company: demo@lumetra.test, an exam project and a task project.
    static FakeCompany demo();
};

} // namespace lumetra::fake
