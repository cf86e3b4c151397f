#pragma once

#include "core/ui/DialogHost.h"

#include <QPointer>
#include <QWidget>
#include <vector>

namespace lumetra::test {

// A dialog host over a plain widget that records what was pushed and how.
class RecordingDialogHost final : public DialogHost {
public:
    struct Pushed {
        QPointer<QWidget> dialog;
        bool dismissible = false;
    };

    explicit RecordingDialogHost(bool withContext) {
        if (withContext) {
            m_context = std::make_unique<QWidget>();
        }
    }

    void pushDialog(QWidget* dialog, bool dismissible) override {
        dialog->setParent(m_context.get());
        pushed.push_back(Pushed{dialog, dismissible});
    }
    void closeTopDialog() override {
        ++closes;
        if (!pushed.empty()) {
            delete pushed.back().dialog.data();
            pushed.pop_back();
        }
    }
    QWidget* currentContext() const override { return m_context.get(); }

    std::vector<Pushed> pushed;
    int closes = 0;

private:
    std::unique_ptr<QWidget> m_context;
};

} // namespace lumetra::test
