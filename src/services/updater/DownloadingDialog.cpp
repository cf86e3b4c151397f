#include "DownloadingDialog.h"

#include "DownloadProgress.h"
#include "UpdateDialogIcon.h"
#include "UpdatePalette.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>

namespace lumetra {

namespace {
constexpr int kSteps = 1000;
}

DownloadingDialog::DownloadingDialog(DownloadProgress& progress, QWidget* parent)
    : UpdateDialogFrame(parent)
    , m_bar(new QProgressBar(this))
    , m_percent(new QLabel(this)) {
    setProperty("dialogKind", QStringLiteral("downloading"));
    column()->addWidget(new UpdateDialogIcon(UpdateDialogIcon::Symbol::download,
                                             update_palette::accent(), 52, this),
                        0, Qt::AlignHCenter);
    column()->addWidget(title(QStringLiteral("Downloading Update")));
    column()->addWidget(message(QStringLiteral("Please wait…"), true));

    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setRange(0, kSteps);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(10);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; "
                                        "border-radius: 5px; }"
                                        "QProgressBar::chunk { background: %2; "
                                        "border-radius: 5px; }")
                             .arg(update_palette::track().name(QColor::HexRgb),
                                  update_palette::accent().name(QColor::HexRgb)));
    column()->addWidget(m_bar);
    m_percent->setObjectName(QStringLiteral("percentLabel"));
    m_percent->setAlignment(Qt::AlignCenter);
    column()->addWidget(m_percent);

    // Starts from nothing, whatever an earlier download left in the channel.
    show(0.0);
    connect(&progress, &DownloadProgress::changed, this, [this](double value) { show(value); });
}

QString DownloadingDialog::percentText(double fraction) {
    const double clamped = std::isfinite(fraction) ? qBound(0.0, fraction, 1.0) : 0.0;
    return QString::number(int(std::floor(clamped * 100.0))) + QLatin1Char('%');
}

void DownloadingDialog::show(double fraction) {
    const double clamped = std::isfinite(fraction) ? qBound(0.0, fraction, 1.0) : 0.0;
    m_bar->setValue(int(std::floor(clamped * kSteps)));
    m_percent->setText(percentText(fraction));
}

} // namespace lumetra
