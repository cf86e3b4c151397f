#include "TextHolder.h"

namespace lumetra {

TextHolder::TextHolder(QObject* parent)
    : QObject(parent) {}

void TextHolder::set(std::optional<QString> value) {
    if (value == m_value) {
        return;
    }
    m_value = std::move(value);
    Q_EMIT changed();
}

} // namespace lumetra
