#pragma once
// The firm's pending link requests, as a block at the top of the dossier list: read again every
// two minutes, decided (after a question) by those who may manage the firm. The number of
// requests goes to the session the list was loaded in, where the bell reads it. It takes no
// room while none waits, and asks nothing in a demonstration.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "features/firm_admin/logic/link_request_rules.h"
#include "kit/navigation/focus_path.h"
#include "session/screen_scope.h"
#include "util/clock.h"

class QVBoxLayout;

namespace kv {

class ApiClient;
class Session;

class LinkRequestsSection : public QWidget {
    Q_OBJECT
public:
    LinkRequestsSection(ApiClient& api, ScreenScope scope, QString firm, std::function<void()> onLinked,
                        TickerFactory tickers = {}, QWidget* parent = nullptr);
    ~LinkRequestsSection() override;

    const link_requests::RequestList& requests() const { return m_list; }
    const QString& busyToken() const { return m_busyToken; }

    QCoro::Task<void> load();
    QCoro::Task<void> decide(link_requests::Request request, bool accept);

Q_SIGNALS:
    void rebuilt();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // Gives the keyboard to the control named `control` of the request standing at `index`
    // (the one before it past the end), when the keyboard is nowhere.
    void focusNeighbour(std::size_t index, const QString& control);
    QWidget* row(const link_requests::Request& request);
    void snack(const QString& message, bool error = false);
    void publish(Session* session);

    ApiClient& m_api;
    ScreenScope m_scope;
    QString m_firm;
    std::function<void()> m_onLinked;
    std::unique_ptr<Ticker> m_ticker;
    link_requests::RequestList m_list;
    QString m_busyToken;
    QVBoxLayout* m_column = nullptr;
    bool m_wideRows = true;
    // The keyboard's place in the rows, held while a deciding row's buttons refuse it.
    FocusHold m_focus;
};

} // namespace kv
