#include "ErrorText.h"

namespace lumetra {

QString errorText(const std::exception& error) {
    QString text;
    if (const auto* described = dynamic_cast<const DescribedError*>(&error)) {
        text = described->describe();
    } else {
        text = QString::fromUtf8(error.what());
    }
    text.replace(u'\n', u' ');
    return text;
}

QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace lumetra
