#pragma once

#include "core/Clock.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;

namespace lumetra {

class ElidedLabel;
class IconButton;

// The device id and the employee id, each with a copy button that says so for two seconds.
class DeviceCodeItem final : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kNoticeMs = 2'000;

    struct Dependencies {
        Clock& clock;
        // Delivers this computer's id; asked when the item is first shown.
        std::function<QCoro::Task<QString>()> deviceId = {};
    };

    explicit DeviceCodeItem(Dependencies dependencies, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(DeviceCodeItem)

    void setEmployeeId(const std::optional<QString>& employeeId);
    QString deviceIdText() const;
    QString employeeIdText() const;
    // Puts the row's shown text on the clipboard and announces it.
    void copy(const QString& label, const QString& text);
    // The transient "… copied" notice; empty while none is shown.
    QString noticeText() const;
    IconButton* copyDeviceButton() const { return m_copyDevice; }
    IconButton* copyEmployeeButton() const { return m_copyEmployee; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeRow(int kind, const QString& label, ElidedLabel*& value, IconButton*& copy);
    QCoro::Task<void> fetchDeviceId();

    Dependencies m_deps;
    std::optional<QString> m_deviceId;
    bool m_requested = false;
    ElidedLabel* m_deviceValue = nullptr;
    ElidedLabel* m_employeeValue = nullptr;
    IconButton* m_copyDevice = nullptr;
    IconButton* m_copyEmployee = nullptr;
    QLabel* m_notice = nullptr;
    TimerHandle m_noticeTimer;
};

} // namespace lumetra
