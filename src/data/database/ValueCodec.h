#pragma once

#include "BinaryReader.h"
#include "BinaryWriter.h"
#include "FieldValue.h"

#include <QString>
#include <optional>

namespace lumetra {

// The value encoding: one type byte, then its payload.
namespace ValueCodec {

// Reads one field value. Types these records never use (lists, maps, nested records, dates)
// fail the read rather than being guessed at.
FieldValue read(BinaryReader& in);
// Reads a record's field-count byte and its number/value pairs; numbers at or above
// kMaxKnownFields are skipped, a repeated number keeps its last value.
DecodedFields readFields(BinaryReader& in);

void writeNone(BinaryWriter& out);
void writeInt(BinaryWriter& out, qint64 value);
void writeText(BinaryWriter& out, const QString& value);
void writeOptionalText(BinaryWriter& out, const std::optional<QString>& value);
void writeOptionalInt(BinaryWriter& out, const std::optional<qint64>& value);

} // namespace ValueCodec

} // namespace lumetra
