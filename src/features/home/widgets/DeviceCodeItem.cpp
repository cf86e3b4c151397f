#include "DeviceCodeItem.h"

#include "ElidedLabel.h"
#include "HomePalette.h"
#include "IconButton.h"
#include "VectorIcon.h"
#include "core/utils/Detached.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace lumetra {

using namespace home::palette;

namespace {

const QString kDeviceLabel = QStringLiteral("Device ID");
const QString kEmployeeLabel = QStringLiteral("Employee ID");
const QString kPending = QStringLiteral("…");
const QString kNone = QStringLiteral("—");

// The small icon in front of a row's label.
class RowIcon final : public QWidget {
public:
    RowIcon(VectorIcon::Kind kind, QWidget* parent)
        : QWidget(parent)
        , m_kind(kind) {
        setFixedSize(kMenuIcon, kMenuIcon);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        VectorIcon::paint(p, rect(), m_kind, color(kIconMuted));
    }

private:
    VectorIcon::Kind m_kind;
};

} // namespace

DeviceCodeItem::DeviceCodeItem(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies)) {
    setObjectName(QStringLiteral("deviceCodeItem"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 6, 12, 6);
    column->setSpacing(6);
    column->addWidget(makeRow(0, kDeviceLabel, m_deviceValue, m_copyDevice));
    column->addWidget(makeRow(1, kEmployeeLabel, m_employeeValue, m_copyEmployee));
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("copyNotice"));
    m_notice->setFont(textFont(kSmallText));
    QPalette pal = m_notice->palette();
    pal.setColor(QPalette::WindowText, color(kWork));
    m_notice->setPalette(pal);
    m_notice->hide();
    column->addWidget(m_notice);
    m_deviceValue->setText(kPending);
    m_employeeValue->setText(kNone);
    m_deviceValue->setObjectName(QStringLiteral("deviceIdValue"));
    m_employeeValue->setObjectName(QStringLiteral("employeeIdValue"));
    m_copyDevice->setObjectName(QStringLiteral("copyDeviceId"));
    m_copyEmployee->setObjectName(QStringLiteral("copyEmployeeId"));
    connect(m_copyDevice, &QAbstractButton::clicked, this,
            [this] { copy(kDeviceLabel, deviceIdText()); });
    connect(m_copyEmployee, &QAbstractButton::clicked, this,
            [this] { copy(kEmployeeLabel, employeeIdText()); });
}

QWidget* DeviceCodeItem::makeRow(int kind, const QString& label, ElidedLabel*& value,
                                 IconButton*& copyButton) {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(
        new RowIcon(kind == 0 ? VectorIcon::Kind::laptop : VectorIcon::Kind::badge, row));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* caption = new QLabel(label, row);
    caption->setFont(textFont(kTinyText, QFont::Bold, 0.6));
    QPalette captionPalette = caption->palette();
    captionPalette.setColor(QPalette::WindowText, color(kTextMuted));
    caption->setPalette(captionPalette);
    value = new ElidedLabel(row);
    value->setFont(textFont(kSmallText));
    value->setTextColor(color(kTextLight));
    texts->addWidget(caption);
    texts->addWidget(value);
    line->addLayout(texts, 1);
    copyButton = new IconButton(VectorIcon::Kind::copy, QStringLiteral("Copy ") + label,
                                color(kHoverGreyBlue), 26, row);
    line->addWidget(copyButton);
    return row;
}

void DeviceCodeItem::setEmployeeId(const std::optional<QString>& employeeId) {
    const QString shown = employeeId && !employeeId->isEmpty() ? *employeeId : kNone;
    m_employeeValue->setTextIfChanged(shown);
    m_employeeValue->setAccessibleName(kEmployeeLabel + QStringLiteral(": ") + shown);
}

QString DeviceCodeItem::deviceIdText() const {
    return m_deviceId.value_or(kPending);
}

QString DeviceCodeItem::employeeIdText() const {
    return m_employeeValue->text();
}

QString DeviceCodeItem::noticeText() const {
    return m_notice->isVisibleTo(this) ? m_notice->text() : QString();
}

void DeviceCodeItem::copy(const QString& label, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    m_notice->setText(label + QStringLiteral(" copied"));
    m_notice->show();
    m_noticeTimer.cancel();
    m_noticeTimer = m_deps.clock.singleShot(kNoticeMs, this, [this] { m_notice->hide(); });
}

void DeviceCodeItem::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_requested && !m_deviceId && m_deps.deviceId) {
        m_requested = true;
        runDetached(fetchDeviceId(), QStringLiteral("device id"));
    }
}

QCoro::Task<void> DeviceCodeItem::fetchDeviceId() {
    QPointer<DeviceCodeItem> self(this);
    const QString id = co_await m_deps.deviceId();
    if (!self) {
        co_return;
    }
    m_requested = false;
    if (!isVisible()) {
        // Asked again the next time the menu opens.
        co_return;
    }
    m_deviceId = id;
    m_deviceValue->setTextIfChanged(id);
    m_deviceValue->setAccessibleName(kDeviceLabel + QStringLiteral(": ") + id);
}

} // namespace lumetra
