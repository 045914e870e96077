#pragma once
// The settings line on which the signed-in user sees and changes the zone times are shown in.
// The choice is saved on the service first; only an accepted one applies on this device.
#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kv {

class ApiClient;
class Session;
class Spinner;

// The picker's content: a search field over the zones, the one in force marked.
class TimeZonePicker : public QWidget {
    Q_OBJECT
public:
    explicit TimeZonePicker(QString current, QWidget* parent = nullptr);
    QLineEdit* search() const { return m_search; }
    QListWidget* list() const { return m_list; }
    QStringList shown() const;

Q_SIGNALS:
    void picked(const QString& zone);

private:
    void fill(const QString& query);

    QString m_current;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
};

// Shows the picker over the window of `context`: the chosen zone, none when closed without one.
QCoro::Task<std::optional<QString>> pickTimeZone(QWidget* context, QString current);

class TimeZoneTile : public QWidget {
    Q_OBJECT
public:
    // Without a session (signed out) the tile shows the default zone and saves nothing.
    TimeZoneTile(ApiClient& api, Session* session, QWidget* parent = nullptr);

    bool saving() const { return m_saving; }
    QPushButton* button() const { return m_button; }
    QCoro::Task<void> pick();
    QCoro::Task<void> save(QString zone);

private:
    void showState();

    ApiClient& m_api;
    QPointer<Session> m_session;
    bool m_saving = false;
    QPushButton* m_button = nullptr;
    Spinner* m_spinner = nullptr;
};

} // namespace kv
