#pragma once
// The dossier's VAT returns tab: one calendar year at a time, a card per period with its
// status, two key figures and its actions, the detail of the selected period with its grids
// (each opens the movements behind it), the annual client listing, and under it the firm's
// filing cards when the fiduciary workspace offers them. It prepares and records returns; it
// never transmits one.
//
// One period action runs at a time: while it does, every action button of the screen is off,
// but the client listing can still be downloaded.
#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

#include "features/vat/logic/vat_period_rules.h"
#include "models/company.h"
#include "models/vat.h"
#include "shell/workspace_context.h"
#include "util/live_query.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class LiveResultsBase;
class OfflineHub;
class NarrowFormWatch;
class Session;
class ShortcutScope;

class VatView : public QWidget {
    Q_OBJECT
public:
    // `scope`: the open dossier and fiscal year, the session whose zone tells the times, and the
    // offline layer a return's PDF may be made with (none: online only).
    VatView(ApiClient& api, DossierScope scope, std::function<void()> onEntriesChanged, QWidget* parent = nullptr);
    ~VatView() override;

    LiveQuery<VatYear>& yearQuery() { return *m_query; }
    LiveQuery<ClientListing>& listingQuery() { return *m_listing; }
    int shownYear() const { return m_year; }
    std::optional<std::int64_t> selectedPeriod() const { return m_selected; }
    std::optional<std::int64_t> busyPeriod() const { return m_busyPeriod; }
    const std::optional<VatDeclaration>& detail() const { return m_detail; }
    int cursor() const { return m_cursor; }

    void changeYear(int year);
    void reload();
    // Opens the period's detail, or closes it when it is the one open; a future period does nothing.
    void select(std::int64_t period);
    void move(int step);
    // What the buttons run, awaited by them (and by tests).
    QCoro::Task<void> act(VatAction action, VatPeriodCard card);
    QCoro::Task<void> downloadXml(VatPeriodCard card, std::optional<bool> representative);
    QCoro::Task<void> downloadListing();
    QCoro::Task<void> promptGrid();
    QCoro::Task<void> openGrid(VatPeriodCard card, QString grid);

    // Whether the phone form of the header and the listing card is shown.
    bool narrow() const { return m_narrow; }

Q_SIGNALS:
    // The selection, the detail or a busy mark changed.
    void stateChanged();

private:
    using Step = std::function<QCoro::Task<void>()>;

    QCoro::Task<void> run(std::int64_t period, Step step);
    QCoro::Task<void> loadDetail(std::int64_t declarationId);
    QCoro::Task<bool> confirm(QString name, QString title, QString body, QString yes);
    // A dialog with one text field showing `hint` while empty; none when cancelled. With
    // `enterAnswers`, Enter in the field answers its text as the button does.
    QCoro::Task<std::optional<QString>> askText(QString name, QString title, QString body, QString label,
                                                QString prefill, QString yes, QString hint = {},
                                                bool enterAnswers = false);
    void snack(const QString& text, bool error = false);
    // What every step that succeeded does: confirms, shows the return it answered (none: the
    // one the reloaded year embeds) and, when it booked or reversed entries, tells the workspace.
    void applied(const QString& message, std::optional<VatDeclaration> shown, bool entriesChanged);

    const VatPeriodCard* card(std::int64_t period) const;
    const VatPeriodCard* activePeriod() const;
    void setBusy(std::optional<std::int64_t> period);
    void applyState();
    // Writes what the tab shows on the "kv.ui" lines end-to-end runs follow.
    void traceState() const;
    void installShortcuts();
    // Lays the header and the listing's head out for a phone-sized window or a wide one.
    void applyNarrow(bool narrow);
    void setHeaderTexts();

    QWidget* buildContent(const VatYear& year);
    QWidget* periodCard(const VatPeriodCard& card);
    QWidget* detailCard(const VatPeriodCard& card);
    QWidget* actions(const VatPeriodCard& card, bool compact);
    QWidget* listingCard();
    QWidget* listingTable(const ClientListing& listing);
    void refillDetail();
    // What else than the values the page shows writes it: language, zone, date format.
    QString shownSettings() const;
    // The keyboard on an action that turns off, or whose card or detail is made again, would
    // go to the next control that takes it (the listing's XML button, the sidebar): its place
    // (which period, card or detail, which action in the row) is kept, and given back to the
    // action standing there once the row is made again and on.
    void holdActionPlace();
    void giveActionPlaceBack();

    ApiClient& m_api;
    Company m_company;
    std::function<void()> m_onEntriesChanged;
    // Where a return's PDF may be made when the service cannot make it; none: online only.
    OfflineHub* m_hub = nullptr;
    // The signed-in user's session, whose zone tells the return's times (none: the default zone).
    QPointer<Session> m_session;
    int m_year = 0;
    LiveQuery<VatYear>* m_query = nullptr;
    LiveQuery<ClientListing>* m_listing = nullptr;
    std::optional<std::int64_t> m_selected;
    std::optional<VatDeclaration> m_detail;
    std::optional<std::int64_t> m_busyPeriod;
    bool m_listingBusy = false;
    int m_cursor = -1;
    std::vector<VatPeriodCard> m_periods;
    ShortcutScope* m_shortcuts = nullptr;
    QWidget* m_chipRow = nullptr;
    // On a phone the year chips stand in one row of their own that scrolls sideways.
    QWidget* m_chipStrip = nullptr;
    QScrollArea* m_chipScroll = nullptr;
    QLabel* m_regime = nullptr;
    QLabel* m_regimeNarrow = nullptr;
    QToolButton* m_refresh = nullptr;
    NarrowFormWatch* m_form = nullptr;
    bool m_narrow = false;

    // What follows the state without a rebuild of the page.
    std::vector<QPointer<QAbstractButton>> m_actionButtons;
    std::vector<std::pair<std::int64_t, QPointer<QWidget>>> m_cards;
    std::vector<std::pair<std::int64_t, QPointer<QWidget>>> m_cardSpinners;
    std::vector<std::pair<std::int64_t, QPointer<QWidget>>> m_cardChips;
    QPointer<QVBoxLayout> m_detailArea;
    // What the page and the detail show, as last made (`ShownLook`), and the area the detail's
    // look was made in: a page made again makes its detail again too.
    QByteArray m_pageShown;
    QByteArray m_detailShown;
    QPointer<QVBoxLayout> m_detailShownIn;
    QPointer<QAbstractButton> m_listingButton;
    QPointer<QWidget> m_listingSpinner;
    QPointer<QWidget> m_listingHint;
    LiveResultsBase* m_results = nullptr;
    struct ActionPlace {
        std::int64_t period = 0;
        bool detail = false;
        int index = 0;
    };
    std::optional<ActionPlace> m_actionPlace;
    // The action given the keyboard back last: while it keeps it the place still stands.
    QPointer<QWidget> m_placedOn;
    bool m_placeQueued = false;
};

} // namespace kv
