#pragma once

#include <QtGlobal>

namespace lumetra {

class LocalDatabase;

// Stands for the clock-in/out box, which is opened and kept but never changed.
class AttendanceDao final {
public:
    explicit AttendanceDao(LocalDatabase& database)
        : m_database(database) {}
    Q_DISABLE_COPY_MOVE(AttendanceDao)

private:
    [[maybe_unused]] LocalDatabase& m_database;
};

} // namespace lumetra
