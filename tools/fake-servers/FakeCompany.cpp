#include "FakeCompany.h"

#include <QJsonObject>

namespace lumetra::fake {

namespace {

QJsonObject task(int id, const QString& taskId, const QString& title, int burnedMinutes,
                 const QJsonValue& status) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("task_id"), taskId},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("burned_minutes"), burnedMinutes},
                       {QStringLiteral("status"), status}};
}

QJsonObject project(int id, const QString& title, const QString& type, const QJsonArray& tasks) {
    return QJsonObject{{QStringLiteral("PROJECT_ID"), id},
                       {QStringLiteral("TITLE"), title},
                       {QStringLiteral("PROJECT_TYPE"), type},
                       {QStringLiteral("tasks"), tasks}};
}

} // namespace

FakeCompany FakeCompany::demo() {
    FakeCompany company;
    company.email = QStringLiteral("demo@lumetra.test");
    company.password = QStringLiteral("demo-password");
    company.empId = 1001;
    company.fullName = QStringLiteral("Dana Demo");
    company.companyName = QStringLiteral("Lumetra Demo Company");
    company.screenshotsPerHour = 6;
    const QString open = QStringLiteral("OPEN");
    const QString inProgress = QStringLiteral("IN_PROGRESS");
    company.projects = QJsonArray{
        project(301, QStringLiteral("Onboarding Exam"), QStringLiteral("EXAM"),
                QJsonArray{task(4101, QStringLiteral("EXM-1"), QStringLiteral("Read the handbook"),
                                0, open),
                           task(4102, QStringLiteral("EXM-2"),
                                QStringLiteral("Answer the safety questions"), 45, inProgress)}),
        project(302, QStringLiteral("Website Relaunch"), QStringLiteral("TASK"),
                QJsonArray{task(4201, QStringLiteral("WEB-201"),
                                QStringLiteral("Design the landing page"), 125, inProgress),
                           task(4202, QStringLiteral("WEB-202"),
                                QStringLiteral("Write the release notes"), 30, open),
                           task(4203, QStringLiteral("WEB-203"),
                                QStringLiteral("Fix the contact form"), 0, QJsonValue::Null)}),
    };
    return company;
}

} // namespace lumetra::fake
