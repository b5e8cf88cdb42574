// The splash window shown while the main window builds its first week.
#pragma once

#include "components/forms.h"
#include "components/skin.h"

class QLabel;

class formSplash : public ui::Form {
    Q_OBJECT
public:
    explicit formSplash(QWidget* parent = nullptr);
    void Form_Load() override;
    // Whether the window has been painted at least once since it was built.
    bool WasPainted() const { return painted_; }

    QLabel* lblProductName = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblNotice = nullptr;
    QLabel* picIcon = nullptr;
    ui::Skin Skin1;

signals:
    void Painted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool painted_ = false;
};
