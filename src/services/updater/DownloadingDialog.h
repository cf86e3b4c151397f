#pragma once

#include "UpdateDialogFrame.h"

class QLabel;
class QProgressBar;

namespace lumetra {

class DownloadProgress;

// Follows the download: a bar and a whole percentage, from 0 % until the total is known.
class DownloadingDialog final : public UpdateDialogFrame {
    Q_OBJECT

public:
    explicit DownloadingDialog(DownloadProgress& progress, QWidget* parent = nullptr);

    // 0.999 shows "99%": the figure never claims more than has arrived.
    static QString percentText(double fraction);

private:
    void show(double fraction);

    QProgressBar* m_bar;
    QLabel* m_percent;
};

} // namespace lumetra
