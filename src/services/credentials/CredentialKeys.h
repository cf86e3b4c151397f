#pragma once

#include <QLatin1String>
#include <QStringList>
#include <array>

namespace lumetra {

// Every key the program keeps in the secure store. The list is closed: deleteAll() of a
// store without an enumeration of its own deletes exactly these.
class CredentialKeys final {
public:
    CredentialKeys() = delete;

    // The name the program files its keys under in the system's credential service.
    static constexpr QLatin1String service{"Lumetra Time Tracking Agent"};

    static constexpr QLatin1String accessToken{"access_token"};
    static constexpr QLatin1String refreshToken{"refresh_token"};
    static constexpr QLatin1String employeeId{"employee_id"};
    static constexpr QLatin1String fullName{"full_name"};
    static constexpr QLatin1String email{"email"};
    static constexpr QLatin1String companyName{"company_name"};
    static constexpr QLatin1String apiKey{"api_key"};

    static constexpr std::array<QLatin1String, 7> all{
        accessToken, refreshToken, employeeId, fullName, email, companyName, apiKey};

    static bool isKnown(const QString& key) {
        for (const QLatin1String known : all) {
            if (key == known) {
                return true;
            }
        }
        return false;
    }
};

} // namespace lumetra
