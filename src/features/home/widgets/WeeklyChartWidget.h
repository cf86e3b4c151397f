#pragma once

#include "data/database/daos/SessionsDao.h"

#include <QWidget>

namespace lumetra {

// The last seven days' work as bars, oldest first, with the week's total above.
class WeeklyChartWidget final : public QWidget {
    Q_OBJECT

public:
    explicit WeeklyChartWidget(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(WeeklyChartWidget)

    void setData(const SessionsDao::WeeklyBreakdown& breakdown, qint64 weekTotalSeconds);

    // The y axis top in whole hours: the longest day rounded up, kept within 1 to 24.
    static int axisHours(const SessionsDao::WeeklyBreakdown& breakdown);
    // "Mon 3" for "2026-03-02"... the weekday's short name and the day without leading zero;
    // empty when the key is no date.
    static QString dayLabel(const QString& dayKey);

    QString totalText() const;
    int barCount() const { return static_cast<int>(m_breakdown.size()); }
    // The bar's rectangle at full axis height, in widget coordinates.
    QRect barSlot(int index) const;
    QString barToolTip(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect plotArea() const;

    SessionsDao::WeeklyBreakdown m_breakdown;
    qint64 m_total = 0;
};

} // namespace lumetra
