#include "StoreDump.h"

#include "data/database/Frame.h"
#include "data/database/StoreError.h"

#include <QFile>
#include <QIODevice>
#include <map>

namespace lumetra {

namespace {

constexpr qsizetype kFlushBytes = 1 << 20;

struct LiveFrame {
    qsizetype offset;
    qsizetype length;
};

bool isPlainAscii(QByteArrayView bytes) {
    for (const char c : bytes) {
        const auto u = static_cast<quint8>(c);
        if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\') {
            return false;
        }
    }
    return true;
}

void appendJsonString(QByteArray& out, QByteArrayView utf8) {
    out += '"';
    if (isPlainAscii(utf8)) {
        out += utf8;
        out += '"';
        return;
    }
    // Decode as the store does, so broken UTF-8 shows as the agent would see it and the line
    // stays valid JSON.
    const QByteArray clean = QString::fromUtf8(utf8).toUtf8();
    for (const char c : clean) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<quint8>(c) < 0x20) {
                out += "\\u00";
                out += QByteArray::number(static_cast<quint8>(c), 16).rightJustified(2, '0');
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendFieldName(QByteArray& out, const FieldSpec& field) {
    out += '"';
    if (*field.name != '\0') {
        out += field.name;
    } else {
        out += QByteArray::number(field.number);
    }
    out += "\": ";
}

// The value as the record holds it after a read: an absent or none field with a default is
// that default, any other absent or none field is null.
void appendFieldValue(QByteArray& out, const FieldSpec& field, const DecodedFields& fields) {
    const bool hasValue =
        fields.has(field.number) && fields.at(field.number).type != ValueType::None;
    if (!hasValue) {
        if (field.hasDefault) {
            out += QByteArray::number(field.defaultInt);
        } else {
            out += "null";
        }
        return;
    }
    const FieldValue& v = fields.at(field.number);
    if (field.kind == FieldSpec::Kind::Text) {
        appendJsonString(out, v.text);
    } else {
        out += QByteArray::number(v.intValue);
    }
}

void writeAll(QIODevice& device, const QByteArray& bytes) {
    if (device.write(bytes) != bytes.size()) {
        throw StoreError(
            StoreError::Kind::Io,
            QStringLiteral("Could not write the output: %1").arg(device.errorString()));
    }
}

} // namespace

StoreDump::StoreDump(const CodecRegistry& codecs)
    : m_codecs(codecs) {}

void StoreDump::appendRecordLine(QByteArray& out, const BoxReader::ValueFrame& value) {
    out += "{\"key\": ";
    out += QByteArray::number(value.key);
    out += ", \"typeId\": ";
    out += QByteArray::number(value.codec->typeId());
    out += ", \"fields\": {";
    bool first = true;
    for (const FieldSpec& field : value.codec->schema().fields) {
        if (!first) {
            out += ", ";
        }
        first = false;
        appendFieldName(out, field);
        appendFieldValue(out, field, value.fields);
    }
    out += "}}\n";
}

StoreDump::Summary StoreDump::dump(QByteArrayView data, QIODevice& out) const {
    // First pass: which frame holds each key's record, counted the way opening the box counts.
    std::map<quint32, LiveFrame> live;
    Summary summary;
    std::optional<int> boxTypeId;
    BoxReader::Visitor visitor;
    visitor.onValue = [&](const BoxReader::ValueFrame& v) {
        // A box holds one kind; opening it fails on any other, so the dump does too.
        const int typeId = v.codec->typeId();
        if (boxTypeId && *boxTypeId != typeId) {
            throw StoreError(StoreError::Kind::Corrupt,
                             QStringLiteral("A record of type id %1 where type id %2 belongs.")
                                 .arg(typeId)
                                 .arg(*boxTypeId));
        }
        boxTypeId = typeId;
        const bool added = live.insert_or_assign(v.key, LiveFrame{v.offset, v.length}).second;
        if (!added) {
            ++summary.deletedEntries;
        }
    };
    visitor.onDeletion = [&](quint32 key) {
        if (live.erase(key) != 0) {
            ++summary.deletedEntries;
        }
    };
    const qsizetype validLength = BoxReader::scan(data, m_codecs, visitor);

    // Second pass: only the live frames, decoded again rather than all kept from the first.
    QByteArray buffer;
    buffer.reserve(2 * kFlushBytes);
    for (const auto& [key, where] : live) {
        const Frame::Decoded frame = Frame::decode(data.sliced(where.offset, where.length));
        appendRecordLine(buffer,
                         BoxReader::decodeValue(key, frame.valueType, frame.record, m_codecs));
        if (buffer.size() >= kFlushBytes) {
            writeAll(out, buffer);
            buffer.resize(0); // keeps the capacity
        }
    }
    writeAll(out, buffer);

    summary.liveRecords = static_cast<qsizetype>(live.size());
    summary.fileBytes = data.size();
    if (validLength < data.size()) {
        summary.damagedFrom = validLength;
    }
    return summary;
}

int StoreDump::dumpFile(const QString& path, QIODevice& out, QIODevice& err) const {
    const auto fail = [&](const QString& reason) {
        err.write(QStringLiteral("lumetra-store: %1: %2\n").arg(path, reason).toUtf8());
        return kExitFailed;
    };
    // Read-only and unlocked on purpose: the tool must never create, shorten or lock a box.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("cannot read: %1").arg(file.errorString()));
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return fail(QStringLiteral("cannot read: %1").arg(file.errorString()));
    }
    file.close();
    try {
        const Summary summary = dump(data, out);
        err.write(summaryLine(summary));
        return summary.damagedFrom ? kExitDamaged : kExitWhole;
    } catch (const StoreError& e) {
        return fail(e.message());
    }
}

QByteArray StoreDump::usageText() {
    return QByteArrayLiteral(
        "usage: lumetra-store dump FILE\n"
        "Prints the live records of a box file as JSON lines and a summary line on stderr.\n"
        "Exit status: 0 the file is whole; 1 it cannot be read or a frame cannot be decoded;\n"
        "2 wrong usage; 3 the file has a damaged tail (the records before it are printed).\n");
}

QByteArray StoreDump::summaryLine(const Summary& summary) {
    const auto count = [](qint64 n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1StringView(n == 1 ? one : many));
    };
    QString line = QStringLiteral("%1, %2, %3, ")
                       .arg(count(summary.liveRecords, "live record", "live records"),
                            count(summary.deletedEntries, "deleted entry", "deleted entries"),
                            count(summary.fileBytes, "file byte", "file bytes"));
    if (summary.damagedFrom) {
        line += QStringLiteral("damaged tail from byte %1").arg(*summary.damagedFrom);
    } else {
        line += QStringLiteral("no damaged tail");
    }
    line += u'\n';
    return line.toUtf8();
}

} // namespace lumetra
