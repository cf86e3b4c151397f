#pragma once

#include "BoxBase.h"

#include <QString>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>

namespace lumetra {

class Clock;
class SessionsDao;
class ActivitiesDao;
class WindowLogsDao;
class AttendanceDao;

// Opens the store and owns its four boxes and stores.
class LocalDatabase final {
public:
    static constexpr auto kSessionsBox = "emp_sessions";
    static constexpr auto kActivitiesBox = "emp_activities";
    static constexpr auto kWindowLogsBox = "applications_used";
    static constexpr auto kAttendanceBox = "emp_clockin_out";

    LocalDatabase(QString homeDirectory, Clock& clock);
    ~LocalDatabase();
    Q_DISABLE_COPY_MOVE(LocalDatabase)

    // The process-wide store in the user's application data folder.
    static LocalDatabase& instance();
    static QString defaultHomeDirectory();

    // Registers the codecs, opens the four boxes and creates the stores. Fails when called
    // twice, when the folder cannot be used, or when another agent holds a box.
    QCoro::Task<void> initialize();
    QCoro::Task<void> close();

    SessionsDao& sessionsDao() const;
    ActivitiesDao& activitiesDao() const;
    WindowLogsDao& windowLogsDao() const;
    AttendanceDao& attendanceDao() const;

    // The open box of that (case-insensitive) name; fails once the store is closed.
    std::shared_ptr<BoxBase> box(const QString& name) const;
    QString homeDirectory() const { return m_homeDirectory; }
    // The calls the boxes reach their files through; set before initialize, for tests.
    void setFileCalls(FileCalls* calls) { m_fileCalls = calls; }
    Clock& clock() const { return m_clock; }

private:
    template <class T>
    void setOnce(std::unique_ptr<T>& field, std::unique_ptr<T> value, const char* name);
    template <class T>
    T& read(const std::unique_ptr<T>& field, const char* name) const;

    QString m_homeDirectory;
    Clock& m_clock;
    FileCalls* m_fileCalls = nullptr;
    std::shared_ptr<CodecRegistry> m_codecs;
    std::map<QString, std::shared_ptr<BoxBase>> m_boxes;
    bool m_closed = false;
    std::unique_ptr<SessionsDao> m_sessionsDao;
    std::unique_ptr<ActivitiesDao> m_activitiesDao;
    std::unique_ptr<WindowLogsDao> m_windowLogsDao;
    std::unique_ptr<AttendanceDao> m_attendanceDao;
};

} // namespace lumetra
