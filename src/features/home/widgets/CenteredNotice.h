#pragma once

#include "VectorIcon.h"

#include <QWidget>

namespace lumetra {

// An icon above a line of text, centred in whatever room there is.
class CenteredNotice : public QWidget {
    Q_OBJECT

public:
    CenteredNotice(VectorIcon::Kind icon, const QString& text, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(CenteredNotice)

    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VectorIcon::Kind m_icon;
    QString m_text;
};

} // namespace lumetra
