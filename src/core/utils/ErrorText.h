#pragma once

#include <QString>
#include <exception>

namespace lumetra {

// A failure that can say more on one line than its what() does.
class DescribedError {
public:
    DescribedError() = default;
    virtual ~DescribedError() = default;
    DescribedError(const DescribedError&) = default;
    DescribedError& operator=(const DescribedError&) = default;

    virtual QString describe() const = 0;
};

// The text of a failure on one line, for log lines and messages shown to the user.
QString errorText(const std::exception& error);
QString errorText(const std::exception_ptr& error);

} // namespace lumetra
