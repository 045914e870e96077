#pragma once
// The firm header's transfers button: the two-way arrows with a badge counting the takeover
// requests that wait, refreshed while the button is shown; a click opens the transfers dialog.
#include <QString>
#include <QToolButton>

#include <functional>

#include <qcoro/qcorotask.h>

class QTimer;

namespace kv {

class ApiClient;

class TransfersButton : public QToolButton {
    Q_OBJECT
public:
    // The count is asked again this often while the button is shown.
    static constexpr int kRefreshMs = 120'000;

    TransfersButton(ApiClient& api, QString firm, std::function<QString()> zone, std::function<void()> afterClose,
                    QWidget* parent = nullptr);

    void setFirm(QString firm);
    const QString& firm() const { return m_firm; }
    int pendingCount() const { return m_pending; }
    QTimer* refreshTimer() const { return m_timer; }

    // Asks the service for the requests and counts those that wait; a failure keeps the count.
    QCoro::Task<void> refreshCount();
    // The dialog, then the owner's callback and a new count.
    QCoro::Task<void> open();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTexts();

    ApiClient& m_api;
    QString m_firm;
    std::function<QString()> m_zone;
    std::function<void()> m_afterClose;
    int m_pending = 0;
    int m_generation = 0;
    bool m_counted = false;
    QTimer* m_timer = nullptr;
};

} // namespace kv
