#pragma once
// The firm's dossier transfers: the takeover requests that wait for an answer (accept or
// refuse, for a manager of the firm), the claim of a request by the code a business sent by
// e-mail, and the history of the dossiers that arrived or left. Nothing is kept on the device.
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "kit/controls/list_paging.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "models/json_read.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class LookupTextField;
class ToneLabel;

class TransfersDialog : public WideAlertDialog {
    Q_OBJECT
public:
    static constexpr int kPage = 10;

    using Zone = std::function<QString()>;
    using Clock = std::function<QDateTime()>;

    // `zone`: the user's time zone, asked each time dates are shown or compared; `now`: the
    // current instant (the system clock when none).
    TransfersDialog(ApiClient& api, QString firm, Zone zone, Clock now = {}, QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> claim();
    QCoro::Task<void> accept(Json item);
    QCoro::Task<void> refuse(Json item);

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    bool canManage() const { return m_canManage; }
    const std::vector<Json>& items() const { return m_items; }
    const std::optional<QString>& errorText() const { return m_error; }
    std::optional<QString> noticeText() const;

    QLineEdit* codeEdit() const { return m_code; }
    QPushButton* codeButton() const { return m_codeSend; }
    QPushButton* closeButton() const { return m_close; }
    // The request cards, in the answer's order (object names "request-<token>").
    QList<QWidget*> requestCards() const;
    QList<QWidget*> historyRows() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<bool> confirm(QString name, DialogTone tone, QStringView glyph, QString title, QString body, int width,
                              QString yes);
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action, QString successKey);
    // Asks for confirmation, then accepts or refuses the request.
    QCoro::Task<void> answerRequest(Json item, bool accepting);
    void refresh();
    void rebuildLists();
    QWidget* requestCard(const Json& item);
    // Where the keyboard is among the request cards: the card's rank and the button's name.
    struct CardPlace {
        int at = -1;
        QString button;
    };
    // The keyboard's place in the cards, let go before they are made again or disabled, or the
    // place held while nothing has the keyboard.
    CardPlace takeCardPlace();
    // Gives the keyboard to the same button of the card at that rank, of the last card when the
    // list got shorter, or to the close button once no request waits; holds the place while the
    // button is disabled.
    void giveCardPlace(const CardPlace& place);
    QWidget* historyRow(const Json& item);
    QString zone() const;

    ApiClient& m_api;
    QString m_firm;
    Zone m_zone;
    Clock m_now;
    bool m_loaded = false;
    bool m_loading = true;
    bool m_busy = false;
    bool m_canManage = false;
    // Whether a list was ever read: until then "no transfers" would say what nobody knows.
    bool m_listRead = false;
    std::vector<Json> m_items;
    std::optional<QString> m_error;
    // The catalogue key of what the last action did: worded in the language shown.
    std::optional<QString> m_notice;
    int m_generation = 0;
    CardPlace m_heldCardPlace;

    QWidget* m_spinnerBox = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_intro = nullptr;
    ToneLabel* m_errorLabel = nullptr;
    ToneLabel* m_noticeLabel = nullptr;
    QLabel* m_incomingTitle = nullptr;
    QVBoxLayout* m_requests = nullptr;
    // Either list may hold thousands: rows are made a page at a time, small pages, as the
    // dialog shows them all at once.
    ListPaging m_requestPaging{kPage};
    ListPaging m_historyPaging{kPage};
    QPushButton* m_moreRequests = nullptr;
    QPushButton* m_moreHistory = nullptr;
    QWidget* m_claimLine = nullptr;
    LookupTextField* m_codeField = nullptr;
    QLineEdit* m_code = nullptr;
    QLabel* m_codeHint = nullptr;
    QPushButton* m_codeSend = nullptr;
    QLabel* m_historyTitle = nullptr;
    QVBoxLayout* m_history = nullptr;
    QLabel* m_none = nullptr;
    QPushButton* m_close = nullptr;
};

// Shows the dialog over `context`'s window; completes when it closes.
QCoro::Task<void> showTransfersDialog(QWidget* context, ApiClient& api, QString firm, TransfersDialog::Zone zone);

} // namespace kv
