#pragma once

#include <QtGlobal>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace lumetra {

class BoxBase;

// A record that, once added to a box, knows its box and key; save() writes it again whole.
class StoredObject {
public:
    StoredObject() = default;
    virtual ~StoredObject() = default;
    StoredObject(const StoredObject&) = delete;
    StoredObject& operator=(const StoredObject&) = delete;

    virtual int typeId() const = 0;

    bool isInBox() const { return !m_box.expired(); }
    std::optional<quint32> key() const {
        return m_box.expired() ? std::nullopt : std::optional<quint32>(m_key);
    }
    // Fails with a usage error when the record is in no open box.
    QCoro::Task<void> save();

private:
    friend class BoxBase;
    std::weak_ptr<BoxBase> m_box;
    quint32 m_key = 0;
};

} // namespace lumetra
