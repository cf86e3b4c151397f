#include "Win32Authenticode.h"

#include "InstallerLauncher.h"
#include "Win32Error.h"

#include <vector>
#include <windows.h>
// The headers below build on windows.h.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

namespace lumetra::win32 {

namespace {

// Gives the verifier's state back whichever way verification ends.
class TrustState final {
public:
    TrustState(GUID policy, WINTRUST_DATA& data)
        : m_policy(policy)
        , m_data(data) {}
    ~TrustState() {
        if (m_data.hWVTStateData != nullptr) {
            m_data.dwStateAction = WTD_STATEACTION_CLOSE;
            WinVerifyTrust(nullptr, &m_policy, &m_data);
        }
    }
    TrustState(const TrustState&) = delete;
    TrustState& operator=(const TrustState&) = delete;

private:
    GUID m_policy;
    WINTRUST_DATA& m_data;
};

[[noreturn]] void refuse(const std::string& reason) {
    throw InstallerLauncher::Refused("the installer was not started: " + reason);
}

} // namespace

std::string Win32Authenticode::reasonFor(std::int32_t status) {
    const auto code = static_cast<std::uint32_t>(status);
    switch (code) {
    case static_cast<std::uint32_t>(TRUST_E_NOSIGNATURE):
    case static_cast<std::uint32_t>(TRUST_E_SUBJECT_FORM_UNKNOWN):
    case static_cast<std::uint32_t>(TRUST_E_PROVIDER_UNKNOWN):
        return "it is not signed";
    case static_cast<std::uint32_t>(TRUST_E_BAD_DIGEST):
        return "it was changed after it was signed";
    case static_cast<std::uint32_t>(CERT_E_REVOKED):
        return "a certificate of its signature has been revoked";
    case static_cast<std::uint32_t>(CERT_E_REVOCATION_FAILURE):
    case static_cast<std::uint32_t>(CRYPT_E_NO_REVOCATION_CHECK):
    case static_cast<std::uint32_t>(CRYPT_E_REVOCATION_OFFLINE):
        return "whether its certificates are revoked cannot be checked";
    case static_cast<std::uint32_t>(CERT_E_EXPIRED):
        return "its signing certificate has expired";
    case static_cast<std::uint32_t>(CERT_E_UNTRUSTEDROOT):
    case static_cast<std::uint32_t>(CERT_E_CHAINING):
        return "its signature does not lead to a trusted root";
    case static_cast<std::uint32_t>(TRUST_E_EXPLICIT_DISTRUST):
        return "its signer is explicitly distrusted";
    default:
        return "its signature is not valid: " + Win32Error::describe(code);
    }
}

std::wstring Win32Authenticode::verifiedSigner(const std::filesystem::path& file) {
    const std::wstring path = file.wstring();
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = path.c_str();

    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN;

    GUID policy = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(nullptr, &policy, &data);
    const TrustState state(policy, data);
    if (status != ERROR_SUCCESS) {
        refuse(reasonFor(status));
    }

    // The signer's certificate is the first of the chain that was just verified.
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer =
        provider != nullptr ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* certificate =
        signer != nullptr ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (certificate == nullptr || certificate->pCert == nullptr) {
        refuse("its signer cannot be read");
    }
    const DWORD length = CertGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0,
                                            nullptr, nullptr, 0);
    std::vector<wchar_t> name(length > 0 ? length : 1, L'\0');
    CertGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(),
                       static_cast<DWORD>(name.size()));
    std::wstring signerName(name.data());
    if (signerName.empty()) {
        refuse("its signer has no name");
    }
    return signerName;
}

} // namespace lumetra::win32
