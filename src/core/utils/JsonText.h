#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

namespace lumetra::JsonText {

// A JSON value "converted to text" the way the server's other clients do it: strings as they
// are, integers in decimal, reals with a fraction (5.0 stays "5.0"), booleans as true/false,
// arrays and objects as compact JSON; none for null and absent values.
std::optional<QString> toText(const QJsonValue& value);

// True for a number written without fraction or exponent.
bool isInteger(const QJsonValue& value);

} // namespace lumetra::JsonText
