#pragma once
// The integrations tab of a dossier: every integration the service offers it, filtered by
// category, availability and text, as cards in a grid or rows in a list, with the actions the
// service allows on each.
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/integrations/logic/integration_rules.h"
#include "features/integrations/ui/integration_card.h"
#include "models/integration.h"
#include "shell/workspace_context.h"
#include "util/live_query.h"

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace kv {

class ApiClient;
class IntegrationCard;
class SegmentedControl;
class ShortcutScope;

class IntegrationsView : public QWidget {
    Q_OBJECT
public:
    // `openTab` switches the workspace to another of its tabs, by id.
    IntegrationsView(ApiClient& api, DossierScope scope, std::function<void(QString)> openTab,
                     QWidget* parent = nullptr);
    ~IntegrationsView() override;

    LiveQuery<std::vector<Integration>>* query() const { return m_query; }
    const integrations::CatalogueFilter& filter() const { return m_filter; }
    const QSet<QString>& busy() const { return m_busy; }
    const QSet<QString>& interested() const { return m_interested; }
    IntegrationCard* card(const QString& slug) const;
    QLineEdit* searchEdit() const { return m_search; }
    int columns() const { return m_columns; }
    int rowHeight() const { return m_rowHeight; }

    void setCategory(std::optional<QString> category);
    void setAvailability(integrations::Availability availability);

    // The action handlers, each on one integration.
    QCoro::Task<void> activate(Integration integration);
    QCoro::Task<void> configure(Integration integration);
    QCoro::Task<void> sync(Integration integration);
    void open(const Integration& integration);
    QCoro::Task<void> deactivate(Integration integration, bool clientAccount);
    QCoro::Task<void> connectClient(Integration integration);
    QCoro::Task<void> notifyMe(Integration integration);
    QCoro::Task<void> details(Integration integration);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    using Step = std::function<QCoro::Task<void>()>;
    // Marks the slug busy for the step; a second step on a busy slug is ignored.
    QCoro::Task<void> run(QString slug, Step step);
    void replace(const Integration& integration);
    void say(const QString& text, bool failure);
    QWidget* buildBody(const std::vector<Integration>& all);
    void fillBody();
    void fillChips(const std::vector<Integration>& all);
    void arrangeFilters();
    QWidget* grid(const std::vector<Integration>& shown, int width);
    QWidget* list(const std::vector<Integration>& shown, int width);
    CardHandlers handlersFor(const Integration& integration);
    QString zone() const;
    int availableWidth() const;
    DossierToken token() const { return m_scope.company.token(); }
    void launchStep(std::function<QCoro::Task<void>()> step, const char* what);
    // The keyboard among the cards, which are made again for every change: where it was
    // before (the control of a card, or the card itself while its control waits), and where it
    // goes once they stand again.
    void takeKeyboardPlace();
    void placeKeyboard();
    // At the end of an action started from a card's control: the keyboard goes back to that
    // control, or to the card's first one when the action replaced it, unless the user took it
    // elsewhere meanwhile (a field they type in, a dialog above).
    void returnKeyboard(const QString& slug, integrations::CardControl control);

    ApiClient& m_api;
    DossierScope m_scope;
    std::function<void(QString)> m_openTab;
    LiveQuery<std::vector<Integration>>* m_query = nullptr;
    integrations::CatalogueFilter m_filter;
    QSet<QString> m_busy;
    QSet<QString> m_interested;
    QPointer<QWidget> m_body;
    // The assistant-protocol card, placed once the view is in its window (whose registry
    // provides it).
    QVBoxLayout* m_assistantSlot = nullptr;
    bool m_assistantPlaced = false;
    QPointer<QWidget> m_filters;
    QPointer<QWidget> m_chips;
    QPointer<SegmentedControl> m_availability;
    QPointer<QLineEdit> m_search;
    QPointer<QWidget> m_cardsHost;
    QPointer<QScrollArea> m_scroll;
    std::map<QString, QPointer<IntegrationCard>> m_cards;
    struct KeyboardPlace {
        QString slug;
        std::optional<integrations::CardControl> control;
    };
    std::optional<KeyboardPlace> m_keyboard;
    // The cards that played their entrance in a shown grid.
    QSet<QString> m_entered;
    int m_columns = 1;
    int m_rowHeight = 0;
    int m_laidWidth = -1;
    int m_filterMode = -1;
    ShortcutScope* m_shortcuts = nullptr;
};

} // namespace kv
