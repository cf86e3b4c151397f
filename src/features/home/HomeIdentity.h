#pragma once

#include <QString>
#include <optional>

namespace lumetra {

// Who is signed in, as the side menu shows it. Empty texts mean "not known".
struct HomeIdentity {
    bool hasUser = false;
    QString fullName = {};
    QString email = {};
    QString companyName = {};
    std::optional<QString> employeeId = {};
};

} // namespace lumetra
