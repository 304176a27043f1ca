#pragma once

#include <QDialog>

class QLabel;
class QTimer;

namespace qv::ui {

// The start-up picture: shows "正在装载系统......", "正在设置环境参数......" and
// "系统即将启动......" one step apart and closes itself one step after the last.
class TF_Loading : public QDialog {
    Q_OBJECT
public:
    explicit TF_Loading(int stepMs = 1000, QWidget *parent = nullptr);

    QString message() const;
    int step() const { return m_step; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void tick();

    QLabel *m_label;
    QTimer *m_timer;
    QPixmap m_picture;
    int m_step = 0;
};

} // namespace qv::ui
