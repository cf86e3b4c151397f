#include "LocalDatabase.h"

#include "StoreError.h"
#include "core/Clock.h"
#include "daos/ActivitiesDao.h"
#include "daos/AttendanceDao.h"
#include "daos/SessionsDao.h"
#include "daos/WindowLogsDao.h"
#include "models/ApplicationsUsedModel.h"
#include "models/EmpActivityModel.h"
#include "models/EmpClockinOutModel.h"
#include "models/EmpSessionModel.h"

#include <QStandardPaths>

namespace lumetra {

LocalDatabase::LocalDatabase(QString homeDirectory, Clock& clock)
    : m_homeDirectory(std::move(homeDirectory))
    , m_clock(clock) {}

LocalDatabase::~LocalDatabase() = default;

LocalDatabase& LocalDatabase::instance() {
    static LocalDatabase database(defaultHomeDirectory(), Clock::system());
    return database;
}

QString LocalDatabase::defaultHomeDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QCoro::Task<void> LocalDatabase::initialize() {
    if (m_homeDirectory.isEmpty()) {
        throw StoreError(StoreError::Kind::Io,
                         QStringLiteral("No application data folder is available."));
    }
    if (m_codecs) {
        throw StoreError(StoreError::Kind::AlreadyInitialized,
                         QStringLiteral("The store is already initialised."));
    }
    m_codecs = std::make_shared<CodecRegistry>();
    CodecRegistry::registerAgentCodecs(*m_codecs);

    // Start all four opens before waiting for any of them.
    const std::pair<const char*, int> boxes[] = {
        {kSessionsBox, EmpSessionModel::kTypeId},
        {kActivitiesBox, EmpActivityModel::kTypeId},
        {kWindowLogsBox, ApplicationsUsedModel::kTypeId},
        {kAttendanceBox, EmpClockinOutModel::kTypeId},
    };
    std::vector<QCoro::Task<std::shared_ptr<BoxBase>>> opening;
    for (const auto& [name, typeId] : boxes) {
        opening.push_back(BoxBase::open(m_homeDirectory, QString::fromLatin1(name), m_codecs,
                                        typeId, {.calls = m_fileCalls, .clock = &m_clock}));
    }
    std::optional<StoreError> firstError;
    for (size_t i = 0; i < opening.size(); ++i) {
        try {
            std::shared_ptr<BoxBase> box = co_await std::move(opening[i]);
            m_boxes.emplace(box->name(), std::move(box));
        } catch (const StoreError& e) {
            if (!firstError) {
                firstError = e;
            }
        }
    }
    if (firstError) {
        // Release the boxes that did open, so their locks do not outlive the failure.
        for (auto& [name, box] : m_boxes) {
            co_await box->close();
        }
        m_boxes.clear();
        throw *firstError;
    }

    setOnce(m_sessionsDao, std::make_unique<SessionsDao>(*this), "sessionsDao");
    setOnce(m_activitiesDao, std::make_unique<ActivitiesDao>(*this), "activitiesDao");
    setOnce(m_windowLogsDao, std::make_unique<WindowLogsDao>(*this), "windowLogsDao");
    setOnce(m_attendanceDao, std::make_unique<AttendanceDao>(*this), "attendanceDao");
}

QCoro::Task<void> LocalDatabase::close() {
    m_closed = true;
    for (auto& [name, box] : m_boxes) {
        co_await box->close();
    }
}

std::shared_ptr<BoxBase> LocalDatabase::box(const QString& name) const {
    auto it = m_boxes.find(name.toLower());
    if (m_closed || it == m_boxes.end()) {
        throw StoreError(StoreError::Kind::Usage,
                         QStringLiteral("The box %1 is not open.").arg(name));
    }
    return it->second;
}

template <class T>
void LocalDatabase::setOnce(std::unique_ptr<T>& field, std::unique_ptr<T> value, const char* name) {
    if (field) {
        throw StoreError(StoreError::Kind::AlreadyInitialized,
                         QStringLiteral("Field '%1' has already been initialized.")
                             .arg(QLatin1StringView(name)));
    }
    field = std::move(value);
}

template <class T>
T& LocalDatabase::read(const std::unique_ptr<T>& field, const char* name) const {
    if (!field) {
        throw StoreError(
            StoreError::Kind::NotInitialized,
            QStringLiteral("Field '%1' has not been initialized.").arg(QLatin1StringView(name)));
    }
    return *field;
}

SessionsDao& LocalDatabase::sessionsDao() const {
    return read(m_sessionsDao, "sessionsDao");
}
ActivitiesDao& LocalDatabase::activitiesDao() const {
    return read(m_activitiesDao, "activitiesDao");
}
WindowLogsDao& LocalDatabase::windowLogsDao() const {
    return read(m_windowLogsDao, "windowLogsDao");
}
AttendanceDao& LocalDatabase::attendanceDao() const {
    return read(m_attendanceDao, "attendanceDao");
}

} // namespace lumetra
