#include "ErrorText.h"

#include "LogText.h"

namespace lumetra {

QString errorText(const std::exception& error) {
    QString text;
    if (const auto* described = dynamic_cast<const DescribedError*>(&error)) {
        text = described->describe();
    } else {
        text = QString::fromUtf8(error.what());
    }
    text.replace(u'\n', u' ');
    // The cause may quote the server (a reason phrase): nothing in it may start a new line.
    return LogText::escaped(text);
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
