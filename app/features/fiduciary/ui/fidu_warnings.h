#pragma once
// The service's messages on a fiduciary pane: warnings, or errors in their own form. No message
// shows nothing and takes no room.
#include <QStringList>
#include <QWidget>

namespace kv {

class FiduWarnings : public QWidget {
    Q_OBJECT
public:
    explicit FiduWarnings(QStringList messages, bool error, QWidget* parent = nullptr);
    const QStringList& messages() const { return m_messages; }
    bool isError() const { return m_error; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_messages;
    bool m_error;
};

} // namespace kv
