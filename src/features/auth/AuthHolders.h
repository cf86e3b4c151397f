#pragma once

namespace lumetra {

class TextHolder;

// The registry's sign-in state holders that AuthController sets and clears. Named fields, so
// that four holders of one type cannot be handed over in the wrong order.
struct AuthHolders final {
    TextHolder& accessToken;
    TextHolder& employeeId;
    TextHolder& companyName;
    TextHolder& apiKey;
};

} // namespace lumetra
