#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace lumetra {

// One piece of shared sign-in state (a token, an id, a name): a text or none, starting as
// none. Dependants watch changed() to rebuild what they built from it.
class TextHolder final : public QObject {
    Q_OBJECT

public:
    explicit TextHolder(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(TextHolder)

    const std::optional<QString>& value() const { return m_value; }
    bool isSet() const { return m_value.has_value(); }
    // Setting the value it already has announces nothing, so nothing is rebuilt for nothing.
    void set(std::optional<QString> value);

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_value;
};

} // namespace lumetra
