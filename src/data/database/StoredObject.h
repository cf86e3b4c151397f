#pragma once

#include <QtGlobal>
#include <atomic>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace lumetra {

class BoxBase;

// What a record knows of the box that holds it. Counted by hand rather than shared: opening
// a box binds its records on several threads at once, and a shared count touched once per
// record would have them queue for it. A piece of the file takes its count in one step.
class BoxLink final {
public:
    explicit BoxLink(std::weak_ptr<BoxBase> box)
        : m_box(std::move(box)) {}
    Q_DISABLE_COPY_MOVE(BoxLink)

    std::shared_ptr<BoxBase> box() const { return m_box.lock(); }
    bool expired() const { return m_box.expired(); }
    void retain(qint64 count = 1) { m_refs.fetch_add(count, std::memory_order_relaxed); }
    void release() {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }

private:
    ~BoxLink() = default;

    std::weak_ptr<BoxBase> m_box;
    std::atomic<qint64> m_refs{0};
};

// A record that, once added to a box, knows its box and key; save() writes it again whole.
class StoredObject {
public:
    StoredObject() = default;
    virtual ~StoredObject() {
        if (m_link != nullptr) {
            m_link->release();
        }
    }

    virtual int typeId() const = 0;
    // Drops from memory the texts that a box keeps in its file once the record is written.
    virtual void leaveLargeTextsInFile() {}

    bool isInBox() const { return m_link != nullptr && !m_link->expired(); }
    std::optional<quint32> key() const {
        return isInBox() ? std::optional<quint32>(m_key) : std::nullopt;
    }
    // Fails with a usage error when the record is in no open box.
    QCoro::Task<void> save();

protected:
    // A copy is a record of its own: in no box until it is stored. Boxes change a copy and
    // swap it in once it is on disk, so a failed write never leaves memory changed.
    StoredObject(const StoredObject& /*other*/)
        : StoredObject() {}
    // Takes the fields only: the record stays where it is stored.
    StoredObject& operator=(const StoredObject& /*other*/) { return *this; }

private:
    friend class BoxBase;
    BoxLink* m_link = nullptr; // holds one count on the link
    quint32 m_key = 0;
};

} // namespace lumetra
