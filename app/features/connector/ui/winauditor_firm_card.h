#pragma once
// The firm's WinAuditor account: name, login, key and two-factor secret, with save, test and
// delete. The service keeps the credentials and answers only hints; the key and the secret are
// sent only when typed, in fields that echo nothing and offer nothing to autofill. Every answer
// the service gives reloads the catalogue, whose new item the card is handed.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/dialogs/wide_alert_dialog.h"
#include "models/json_read.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class FormField;
class WideAlertDialog;

class WinauditorFirmCard : public QWidget {
    Q_OBJECT
public:
    // `reload`: the catalogue's load, run after every answer; `zone`: the user's, for the last
    // test's time.
    WinauditorFirmCard(ApiClient& api, QString firm, Json item, std::function<void()> reload, QString zone,
                       QWidget* parent = nullptr);
    // The catalogue's new item after a reload: the name is refilled only while empty.
    void setItem(Json item);
    // The dialog that holds the card: while a request runs, neither its backdrop nor Escape
    // closes it, so that no answer is lost.
    void setHost(WideAlertDialog* dialog) { m_host = dialog; }
    bool working() const { return m_saving || m_testing; }

Q_SIGNALS:
    void changed();

private:
    void rebuild();
    void applyBusy();
    QCoro::Task<void> save();
    QCoro::Task<void> test();
    QCoro::Task<void> remove();
    bool configured() const;
    Json state() const;

    ApiClient& m_api;
    QString m_firm;
    Json m_item;
    std::function<void()> m_reload;
    QString m_zone;
    QPointer<WideAlertDialog> m_host;
    bool m_saving = false;
    bool m_testing = false;
    std::optional<QString> m_testMessage;
    std::optional<bool> m_testOk;
    bool m_secretShown = false;

    QVBoxLayout* m_column = nullptr;
    FormField* m_name = nullptr;
    FormField* m_login = nullptr;
    FormField* m_secret = nullptr;
    FormField* m_totp = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_delete = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_banner = nullptr;
    QAction* m_eye = nullptr;
};

} // namespace kv
