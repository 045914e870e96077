/*
 * Shows a company's integrations as a filterable grid or list of cards and carries out what their
 * buttons ask. A live query loads the entries, its results widget has buildBody make the scrolling
 * filters and card area, and fillBody then remakes the cards whenever a filter, the layout, the
 * width, the theme or a busy mark changes. Card buttons come back through handlersFor, which
 * starts a coroutine per press; activation without settings, sync, deactivation and interest go
 * through run, which keeps one action at a time per slug. Since cards are thrown away so often,
 * busy, interest, entrance and keyboard state live in the view, keyed by slug.
 */
#include "features/integrations/ui/integrations_view.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "features/connector/logic/connector_entries.h"
#include "features/developer_access/logic/developer_entries.h"
#include "features/integrations/logic/integration_forms.h"
#include "features/integrations/ui/config_dialog.h"
#include "features/integrations/ui/connect_client_dialog.h"
#include "features/integrations/ui/detail_dialog.h"
#include "features/integrations/ui/partner_stand_ins.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/integrations.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "shell/shortcut_dispatcher.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace integrations;

namespace {

constexpr auto kViewBarTime = std::chrono::seconds(5);
// Filter breakpoints, compared with availableWidth: 1400 and up puts everything on one row, 640 to
// 1399 gives the chips their own row, and below 640 the three parts are stacked.
constexpr int kWideFilters = 1400;
constexpr int kMediumFilters = 640;
constexpr int kSearchWidth = 300;
// Compared with the width of the whole window, unlike the filter breakpoints, which look at the
// room inside the view.
constexpr int kListWide = 1100;
// Entrance delay per grid column: the cards of column 0 start at once, those of column 2 after 50
// ms.
constexpr int kStaggerMs = 25;
constexpr int kBelowGrid = 20;

// The category chip: a checkable pill with the category's icon.
QPushButton* chip(const QString& name, const QString& label, const QString& iconName, bool selected, QWidget* parent)
{
    // The selected look, variant and icon colour alike, is fixed when the chip is made. Changing
    // the selection therefore means making the chips again, which setCategory does through
    // fillChips.
    auto* button = makeButton(name, selected ? ButtonVariant::Filled : ButtonVariant::Outlined, parent);
    setButtonPill(button, true);
    button->setText(label);
    // The chip for all categories passes no icon name and stays text only.
    if (!iconName.isEmpty())
        button->setIcon(makeIcon(iconName, selected ? PaletteRole::surface : PaletteRole::inkMuted));
    button->setIconSize(QSize(14, 14));
    return button;
}

} // namespace

// Builds what stays put: title row, subtitle, assistant slot and results area. The filters and
// cards do not exist until the query delivers a list and buildBody runs, so methods that touch
// them check their pointers first.
IntegrationsView::IntegrationsView(ApiClient& api, DossierScope scope, std::function<void(QString)> openTab,
                                   QWidget* parent)
    : QWidget(parent), m_api(api), m_scope(std::move(scope)), m_openTab(std::move(openTab))
{
    setObjectName(u"IntegrationsView"_s);
    // Read once, here: reloads keep using this company for the life of the view, while the actions
    // call token() again when they start.
    const DossierToken company = token();
    m_query = new LiveQuery<std::vector<Integration>>(
        [&api = m_api, company]() -> QCoro::Task<std::vector<Integration>> {
            co_return co_await api.integrations().integrations(company);
        },
        {}, this);

    auto* page = this;
    auto* column = new QVBoxLayout(this);
    const int margin = Spacing::page() + 8;
    // No bottom margin, so the scrolling cards run down to the view's edge; the grid adds its own
    // space below the last row instead.
    column->setContentsMargins(margin, margin, margin, 0);
    column->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto* mark = new QLabel(page);
    setIconPixmap(mark, icon::extension, PaletteRole::accent, 24);
    titleRow->addWidget(mark);
    auto* title = new QLabel(Strings::of(u"integrations.title"_s), page);
    title->setObjectName(u"integrationsTitle"_s);
    QFont titleFont = TextStyles::font(TextStyle::titleLarge);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    titleRow->addWidget(title, 1);
    auto* toggle = new LayoutToggle(AppPreferences::instance().state.value().integrationsLayout,
                                    [this](ListLayout layout) {
                                        // The preference is stored first because fillBody reads
                                        // the layout back from there to choose between list and
                                        // grid.
                                        AppPreferences::instance().setIntegrationsLayout(layout);
                                        // The width is clamped to at least 1, so -1 can never
                                        // match it. Should fillBody return early because nothing
                                        // is loaded, the next resize still lays the cards out.
                                        m_laidWidth = -1;
                                        fillBody();
                                    },
                                    page);
    toggle->setObjectName(u"layoutToggle"_s);
    titleRow->addWidget(toggle);
    auto* refresh = makeButton(u"refresh"_s, ButtonVariant::Text, page);
    refresh->setIcon(makeIcon(icon::refresh, PaletteRole::ink));
    refresh->setToolTip(Strings::of(u"common.refresh"_s));
    connect(refresh, &QPushButton::clicked, this, [this] { m_query->run(); });
    titleRow->addWidget(refresh);
    column->addLayout(titleRow);
    column->addWidget(styledLabel(Strings::of(u"integrations.subtitle"_s), TextStyle::bodyMedium,
                                  {.wrap = true, .tone = TextTone::muted, .parent = page}));
    // The cards, their chips and the list's frame take their colours in style sheets: a theme
    // chosen while the catalogue is open lays them out again from what is loaded (queued: the
    // theme installs its fonts after its palette).
    connect(
        &ThemeHub::instance(), &ThemeHub::changed, this,
        [this] {
            m_laidWidth = -1;
            fillBody();
        },
        Qt::QueuedConnection);
    m_assistantSlot = new QVBoxLayout;
    m_assistantSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_assistantSlot);

    // The results widget asks buildBody for a widget made from the loaded list; the second
    // callback lets it start the query again.
    auto* results = new LiveResults<std::vector<Integration>>(
        m_query, [this](const std::vector<Integration>& all) { return buildBody(all); }, [this] { m_query->run(); },
        page);
    results->setObjectName(u"integrationsResults"_s);
    column->addWidget(results, 1);

    m_shortcuts = new ShortcutScope(this, {{u"refresh"_s, [this] { m_query->run(); }}});
    m_query->run();
}

// The callbacks fed by the query read the view's members, so it is disposed of here, while those
// members are still whole.
IntegrationsView::~IntegrationsView() { m_query->dispose(); }

// Width left for filters and cards. The margins repeat the constructor's page spacing plus 8 on
// both sides and must change together with it. With a page spacing of 24, a 1000 wide view and a
// visible 12 wide scroll bar, this gives 1000 - 64 - 12 = 924.
int IntegrationsView::availableWidth() const
{
    const int inner = width() - 2 * (Spacing::page() + 8);
    // The scroll bar takes its share once the cards are taller than the view.
    const int bar = m_scroll && m_scroll->verticalScrollBar()->isVisible() ? m_scroll->verticalScrollBar()->width() : 0;
    // A view not yet laid out can be narrower than its margins; the floor of 1 keeps zero and
    // negative widths out of the column and text calculations.
    return std::max(1, inner - bar);
}

QString IntegrationsView::zone() const { return Session::zoneOf(m_scope.session); }

// Null when the slug has no card at present, as when a filter hides it. Cards are remade by each
// fillBody that gets past its checks, so the pointer should not be kept across one or across a
// co_await.
IntegrationCard* IntegrationsView::card(const QString& slug) const
{
    const auto it = m_cards.find(slug);
    return it == m_cards.end() ? nullptr : it->second.data();
}

// Starts a coroutine that nobody awaits. The step is moved into the launched lambda because the
// caller's own copy ends as soon as this returns, and the label is read as Latin-1.
void IntegrationsView::launchStep(std::function<QCoro::Task<void>()> step, const char* what)
{
    launch([step = std::move(step)]() -> QCoro::Task<void> { co_await step(); }, QString::fromLatin1(what));
}

// ---- body ---------------------------------------------------------------------------------------

QWidget* IntegrationsView::buildBody(const std::vector<Integration>& all)
{
    // The filters and the cards scroll together, under the title that stays.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"integrationsScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Set before arrangeFilters and fillBody below, as both measure through availableWidth, which
    // looks at this scroll area's bar.
    m_scroll = scroll;
    auto* body = new QWidget;
    body->setObjectName(u"integrationsBody"_s);
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    m_filters = new QWidget(body);
    m_filters->setObjectName(u"integrationsFilters"_s);
    m_chips = new QWidget(m_filters);
    auto* chipFlow = new FlowLayout(8, m_chips, 6);
    chipFlow->setContentsMargins(0, 0, 0, 0);
    fillChips(all);
    m_availability = new SegmentedControl(m_filters);
    m_availability->setObjectName(u"availability"_s);
    m_availability->setSegments({Segment{int(Availability::all), Strings::of(u"common.all"_s), {}, {}, {}},
                                 Segment{int(Availability::available), Strings::of(u"integrations.filter_available"_s), {}, {}, {}},
                                 Segment{int(Availability::coming), Strings::of(u"integrations.filter_coming"_s), {}, {}, {}}});
    m_availability->setValue(int(m_filter.availability));
    connect(m_availability, &SegmentedControl::changeRequested, this,
            [this](const QVariant& v) { setAvailability(Availability(v.toInt())); });
    // Taken before m_search is pointed at the new field, so a reload that rebuilds the body keeps
    // what the user has typed.
    const QString typed = m_search ? m_search->text() : m_filter.search;
    m_search = new QLineEdit(m_filters);
    m_search->setObjectName(u"search"_s);
    m_search->setPlaceholderText(Strings::of(u"integrations.search_hint"_s));
    m_search->addAction(makeIcon(icon::search, PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    // Filled before textChanged is connected; otherwise restoring the text would call fillBody
    // while m_cardsHost does not yet refer to the new body.
    m_search->setText(typed);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_filter.search = text;
        fillBody();
    });
    // The new filter widgets have no layout yet. Without this reset, a width in the same range as
    // before would make arrangeFilters return early and leave them unplaced.
    m_filterMode = -1;
    column->addWidget(m_filters);

    m_cardsHost = new QWidget(body);
    m_cardsHost->setObjectName(u"integrationsCards"_s);
    auto* hostColumn = new QVBoxLayout(m_cardsHost);
    hostColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_cardsHost, 1);
    column->addStretch(1);
    m_body = body;
    m_laidWidth = -1;
    arrangeFilters();
    // The body is not in the view yet, so its scroll bar cannot be counted. Once control is back
    // in the event loop the arrangement and the cards are done again with the real width. With the
    // view as context, the timer does not fire after the view is gone.
    QTimer::singleShot(0, this, [this] {
        arrangeFilters();
        fillBody();
    });
    // Fills at once as well, so the returned widget already has its cards and does not first
    // appear empty.
    fillBody();
    return scroll;
}

// Places the chips, availability control and search field for the current width. It runs on every
// resize, so it does nothing until a breakpoint is crossed: going from 1450 to 1410 stays in mode
// 2, going on to 1390 changes to mode 1.
void IntegrationsView::arrangeFilters()
{
    if (!m_filters)
        return;
    const int width = availableWidth();
    const int mode = width >= kWideFilters ? 2 : width >= kMediumFilters ? 1 : 0;
    if (mode == m_filterMode)
        return;
    m_filterMode = mode;
    // Deleting a layout leaves its widgets alive as children of m_filters. It has to go first,
    // because a widget refuses a second layout while it still has one.
    delete m_filters->layout();
    if (mode == 2) {
        auto* row = new QHBoxLayout(m_filters);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(m_chips, 1);
        row->addWidget(m_availability);
        // A fixed width sets both the minimum and the maximum, which is why the narrower modes
        // below have to undo both before the field can stretch again.
        m_search->setFixedWidth(kSearchWidth);
        row->addWidget(m_search);
        return;
    }
    auto* column = new QVBoxLayout(m_filters);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(m_chips);
    m_search->setMinimumWidth(0);
    m_search->setMaximumWidth(QWIDGETSIZE_MAX);
    if (mode == 1) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(m_availability);
        row->addWidget(m_search, 1);
        column->addLayout(row);
    } else {
        column->addWidget(m_availability, 0, Qt::AlignLeft);
        column->addWidget(m_search);
    }
}

// Throws the cards away and makes them again from the loaded list and the current filter. It asks
// the service for nothing, so it is cheap enough to run on each typed letter. It does nothing
// before a body exists or while the query holds no value.
void IntegrationsView::fillBody()
{
    if (!m_cardsHost || !m_query->value())
        return;
    const int width = availableWidth();
    // Remembered for resizeEvent, which compares against it to skip layouts that would come out
    // the same.
    m_laidWidth = width;
    QWidget* focused = QApplication::focusWidget();
    // Decides whether the keyboard is moved at all. While someone types in the search field, focus
    // lies outside the cards and the refill leaves it there.
    const bool keyboardInCards = focused && m_cardsHost->isAncestorOf(focused);
    if (keyboardInCards) {
        // Must come before m_cards is cleared, since the focused card is found by walking that
        // map.
        takeKeyboardPlace();
        // Let go before the cards are put away: Qt would hand it to whatever comes next.
        focused->clearFocus();
    }
    // The cast relies on buildBody having given the host a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(m_cardsHost->layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop because this may run inside a click of a button on
            // one of these cards. Until then the old widget would still be painted, hence the
            // hide.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Emptied before the new cards register themselves, so slugs that the filter now drops leave
    // no stale entry behind.
    m_cards.clear();
    const std::vector<Integration> shown = filtered(*m_query->value(), m_filter);
    if (shown.empty()) {
        auto* empty = styledLabel(Strings::of(u"integrations.empty"_s), TextStyle::bodyMedium,
                                  {.wrap = true, .tone = TextTone::muted, .parent = m_cardsHost});
        empty->setObjectName(u"integrationsEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
        return;
    }
    const bool asList = AppPreferences::instance().state.value().integrationsLayout == ListLayout::list;
    column->addWidget(asList ? list(shown, width) : grid(shown, width));
    if (keyboardInCards)
        placeKeyboard();
}

// Records which card and which control hold the keyboard, so that placeKeyboard can find the same
// spot among the new cards. If no card holds the focus, the earlier place is left as it was.
void IntegrationsView::takeKeyboardPlace()
{
    QWidget* focused = QApplication::focusWidget();
    for (const auto& [slug, made] : m_cards) {
        IntegrationCard* card = made.data();
        if (!card || !focused || (focused != card && !card->isAncestorOf(focused)))
            continue;
        if (focused == card) {
            // The card holds the keyboard while its control waits: the control stays the place.
            if (!m_keyboard || m_keyboard->slug != slug)
                m_keyboard = KeyboardPlace{slug, std::nullopt};
            return;
        }
        for (const CardControlRule& rule : cardControls(card->integration(), m_interested.contains(slug)))
            if (card->control(rule.control) == focused) {
                m_keyboard = KeyboardPlace{slug, rule.control};
                return;
            }
        // Focus is inside the card but on none of its listed controls, so just the card is
        // remembered.
        m_keyboard = KeyboardPlace{slug, std::nullopt};
        return;
    }
}

// Gives the keyboard to the best match for the remembered place: the same control if it is
// enabled, then the first enabled one unless the card is busy, and finally the card itself. After
// an activation, for example, the activate button may be gone and the next usable button takes
// over.
void IntegrationsView::placeKeyboard()
{
    if (!m_keyboard)
        return;
    IntegrationCard* holder = card(m_keyboard->slug);
    if (!holder) {
        // Its card is filtered out: the search that narrows the cards.
        if (m_search)
            m_search->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_keyboard->control) {
        if (QPushButton* button = holder->control(*m_keyboard->control); button && button->isEnabled()) {
            button->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (!m_busy.contains(m_keyboard->slug)) {
        // The action replaced its control (an activation offers the settings and the
        // deactivation then): the card's first control that answers.
        for (const CardControlRule& rule : cardControls(holder->integration(), m_interested.contains(m_keyboard->slug)))
            if (QPushButton* button = holder->control(rule.control); button && button->isEnabled()) {
                // The replacement becomes the remembered place, so later refills come back to this
                // button and not to the one that vanished.
                m_keyboard->control = rule.control;
                button->setFocus(Qt::OtherFocusReason);
                return;
            }
    }
    // A busy card ends up here when its remembered button is missing or disabled. The stored
    // control is left alone, so it can be tried again when the work is done.
    holder->setFocus(Qt::OtherFocusReason);
}

// Called when a card's action has finished, however it ended without throwing. Dialogs and refills
// may have moved the focus since the press, so it is put back unless the user has meanwhile gone
// elsewhere.
void IntegrationsView::returnKeyboard(const QString& slug, CardControl control)
{
    // A dialog opened meanwhile keeps the keyboard.
    Navigator* navigator = Navigator::of(this);
    if (navigator && navigator->topmost() && navigator->routeOf(this) != navigator->topmost())
        return;
    QWidget* focused = QApplication::focusWidget();
    // Someone typing in a field outside the cards, such as the search, must not lose the keyboard
    // because a slow action has just ended.
    if (qobject_cast<QLineEdit*>(focused) && !m_cardsHost->isAncestorOf(focused))
        return;
    // A place already held for this slug is kept, because placeKeyboard may have moved it to a
    // control that replaced the pressed one.
    if (!m_keyboard || m_keyboard->slug != slug)
        m_keyboard = KeyboardPlace{slug, control};
    placeKeyboard();
}

// Lays the cards out in equal columns and rows of one height. Descriptions are fitted in a first
// pass because the height depends on the longest of them, which must be known before a card is
// made.
QWidget* IntegrationsView::grid(const std::vector<Integration>& shown, int width)
{
    auto* host = new QWidget(m_cardsHost);
    host->setObjectName(u"integrationsGrid"_s);
    auto* layout = new QGridLayout(host);
    layout->setContentsMargins(0, 0, 0, kBelowGrid);
    layout->setHorizontalSpacing(kGridGap);
    layout->setVerticalSpacing(kGridGap);
    m_columns = gridColumns(width);
    const QFont font = TextStyles::font(TextStyle::bodyMedium);
    const double textWidth = cardTextWidth(width, m_columns, Spacing::card());
    std::map<QString, QString> fitted;
    // Starts at 1, so the row height allows for at least one line of description.
    int largest = 1;
    for (const Integration& integration : shown) {
        const FittedText fit = fitTextToLines(integration.description, font, textWidth);
        fitted[integration.slug] = fit.text;
        // The tallest description sets the height of all rows: fits of 2, 4 and 3 lines give every
        // card room for 4.
        largest = std::max(largest, fit.lines);
    }
    m_rowHeight = gridRowHeight(largest, measureLineHeight(font));
    QSet<QString> entered;
    for (int i = 0; i < int(shown.size()); ++i) {
        const Integration& integration = shown[std::size_t(i)];
        IntegrationCard::Options options;
        // A new card knows nothing of the one it replaces; the busy and interest marks are handed
        // to it from the view's sets.
        options.busy = m_busy.contains(integration.slug);
        options.interested = m_interested.contains(integration.slug);
        options.description = fitted[integration.slug];
        options.zone = zone();
        auto* card = new IntegrationCard(integration, options, handlersFor(integration));
        card->setFixedHeight(m_rowHeight);
        m_cards[integration.slug] = card;
        // A card enters once: made again for a busy mark or an answer, it stands at once where
        // it stood, or the grid would blink out at every action.
        QWidget* cell = card;
        if (!m_entered.contains(integration.slug)) {
            cell = new FadeSlideIn(card, (i % m_columns) * kStaggerMs);
            // Every row one height: the card's own wrapped texts must not ask for another.
            cell->setFixedHeight(m_rowHeight);
            // The first fill happens before the body is on screen. Marking cards as entered then
            // would use up their entrance unseen, so they count once the host is visible.
            if (m_cardsHost->isVisible())
                entered.insert(integration.slug);
        }
        // Row by row: with 3 columns, the card at index 4 goes to row 1, column 1.
        layout->addWidget(cell, i / m_columns, i % m_columns);
    }
    m_entered.unite(entered);
    for (int c = 0; c < m_columns; ++c)
        layout->setColumnStretch(c, 1);
    return host;
}

// One framed panel with a card per row. Rows take their own height, and no entrance is played or
// recorded, so a card first seen here can still slide in when the user changes to the grid.
QWidget* IntegrationsView::list(const std::vector<Integration>& shown, int width)
{
    auto* panel = new QFrame(m_cardsHost);
    panel->setObjectName(u"integrationsList"_s);
    applyStyle(panel, {StyleRule(u"QFrame#integrationsList"_s)
                           .border(Palette::current().border())
                           .radius(Radii::card)
                           .background(Palette::current().surface())});
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool wide = window() && window()->width() >= kListWide;
    bool first = true;
    for (const Integration& integration : shown) {
        // Dividers go between rows and not above the first: three cards get two.
        if (!first) {
            auto* divider = new QFrame(panel);
            divider->setFixedHeight(1);
            applyStyle(divider, {StyleRule().background(Palette::current().border())});
            column->addWidget(divider);
        }
        first = false;
        IntegrationCard::Options options;
        options.busy = m_busy.contains(integration.slug);
        options.interested = m_interested.contains(integration.slug);
        options.list = true;
        options.zone = zone();
        options.wide = wide;
        auto* card = new IntegrationCard(integration, options, handlersFor(integration), panel);
        m_cards[integration.slug] = card;
        column->addWidget(card);
    }
    (void)width;
    return panel;
}

// Adds the assistant card on the first show. The flag makes later shows, such as a return to this
// tab, leave the slot alone, or a further card would be added each time.
void IntegrationsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_assistantPlaced || !m_assistantSlot)
        return;
    m_assistantPlaced = true;
    const QString firm = m_scope.company.firmPublicToken.value_or(QString());
    QWidget* card = nullptr;
    if (const auto* assistant = FeatureRegistry::find<McpEntryCard>(this); assistant && assistant->make)
        card = assistant->make(m_api, firm, /*compact*/ true, this);
    if (!card)
        card = mcpEntryCard(firm, this); // a program made without the developers' access
    m_assistantSlot->addWidget(card);
}

// Filters are arranged before the cards. A change in height alone keeps the cards, unless it makes
// the scroll bar appear or vanish and so alters the available width.
void IntegrationsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeFilters();
    if (availableWidth() != m_laidWidth)
        fillBody();
}

// Remakes the chips for the categories in the given list. It takes the full list and not the
// filtered one, so choosing a category does not make the other chips disappear.
void IntegrationsView::fillChips(const std::vector<Integration>& all)
{
    if (!m_chips)
        return;
    QLayout* flow = m_chips->layout();
    while (QLayoutItem* item = flow->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The clicked chip is among those removed here while its own signal is still running,
            // so it must outlive this call.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    auto* allChip = chip(u"chip_all"_s, Strings::of(u"common.all"_s), {}, !m_filter.category, m_chips);
    connect(allChip, &QPushButton::clicked, this, [this] { setCategory(std::nullopt); });
    flow->addWidget(allChip);
    for (const QString& category : chipCategories(all)) {
        auto* c = chip(u"chip_"_s + category, Strings::of(u"integration.category."_s + category),
                       categoryIcon(category), m_filter.category == category, m_chips);
        // The category is copied into the handler, as the loop's reference ends with the loop. The
        // current filter is read at the time of the click, letting the same chip be pressed again
        // with a different outcome.
        connect(c, &QPushButton::clicked, this,
                [this, category] { setCategory(toggledCategory(m_filter.category, category)); });
        flow->addWidget(c);
    }
}

void IntegrationsView::setCategory(std::optional<QString> category)
{
    m_filter.category = std::move(category);
    if (m_query->value())
        fillChips(*m_query->value());
    fillBody();
}

// The segmented control only reports the wish to change; the shown value is set here, which keeps
// it in step with the filter.
void IntegrationsView::setAvailability(Availability availability)
{
    m_filter.availability = availability;
    if (m_availability)
        m_availability->setValue(int(availability));
    fillBody();
}

// Makes the callbacks a card keeps for its buttons. They hold a guarded pointer and their own copy
// of the integration, because an action may outlast the card, the list it came from and the view
// itself.
CardHandlers IntegrationsView::handlersFor(const Integration& integration)
{
    QPointer<IntegrationsView> self(this);
    // A control's action ends with the keyboard given back to the card it was pressed on.
    const auto on = [self, integration](auto method, const char* what, std::optional<CardControl> control) {
        return [self, integration, method, what, control] {
            if (!self)
                return;
            // Noted before the action starts: the busy mark remakes the cards, and by then the
            // pressed button is gone. Details passes no control and so leaves the remembered place
            // untouched.
            if (control)
                self->m_keyboard = KeyboardPlace{integration.slug, *control};
            self->launchStep([self, integration, method, control]() -> QCoro::Task<void> {
                if (!self)
                    co_return;
                co_await method(self.data(), integration);
                // The view is checked again because it may have been closed while the action was
                // suspended.
                if (self && control)
                    self->returnKeyboard(integration.slug, *control);
            }, what);
        };
    };
    // Turns a pointer to a member coroutine into the plain view-and-integration form that the
    // wrapper above expects. The integration is handed over by value, so the coroutine owns what
    // it reads after a suspension.
    const auto call = [](auto member) {
        return [member](IntegrationsView* view, Integration integration) { return (view->*member)(std::move(integration)); };
    };
    // Both ways of ending a connection share one method, and this binds the flag that tells them
    // apart.
    const auto deactivating = [](bool clientAccount) {
        return [clientAccount](IntegrationsView* view, Integration integration) {
            return view->deactivate(std::move(integration), clientAccount);
        };
    };
    CardHandlers h;
    h.details = on(call(&IntegrationsView::details), "integration details", std::nullopt);
    h.activate = on(call(&IntegrationsView::activate), "integration activate", CardControl::activate);
    h.configure = on(call(&IntegrationsView::configure), "integration configure", CardControl::configure);
    h.sync = on(call(&IntegrationsView::sync), "integration sync", CardControl::sync);
    h.connectClient = on(call(&IntegrationsView::connectClient), "integration connect", CardControl::connectClient);
    h.notifyMe = on(call(&IntegrationsView::notifyMe), "integration interest", CardControl::notifyMe);
    // Opening a tab has nothing to wait for, so it bypasses the coroutine wrapper and the keyboard
    // handling.
    h.open = [self, integration] {
        if (self)
            self->open(integration);
    };
    h.deactivate = on(deactivating(false), "integration deactivate", CardControl::deactivate);
    h.disconnectClient = on(deactivating(true), "integration disconnect", CardControl::disconnectClient);
    return h;
}

// ---- actions ------------------------------------------------------------------------------------

void IntegrationsView::say(const QString& text, bool failure)
{
    // A result that arrives while the view is hidden, for instance behind another tab, is dropped
    // and not kept for later.
    if (!isVisible())
        return;
    MessageBar::show(this, text, failure ? kErrorBarColour : kSavedBarColour, kViewBarTime);
}

// Wraps one service action on a card: mark it busy, await the step, clear the mark, report a
// failure. The arguments are taken by value because the coroutine still needs them after it has
// suspended. A second call for a slug already at work ends at once without running its step.
QCoro::Task<void> IntegrationsView::run(QString slug, Step step)
{
    if (m_busy.contains(slug))
        co_return;
    QPointer<IntegrationsView> self(this);
    m_busy.insert(slug);
    // Remakes the cards so that the busy mark shows before the wait begins.
    fillBody();
    std::optional<QString> failure;
    try {
        co_await step();
    } catch (const std::exception& e) {
        // The service's refusal and an answer our records cannot read alike: said, never thrown on.
        failure = failureText(e);
    }
    // The busy set belongs to the view, so nothing below may run once the view is gone.
    if (!self)
        co_return;
    // Reached after success and failure alike, so a refused action does not leave its card stuck
    // as busy. The mark is cleared before the refill, which would otherwise draw it again.
    m_busy.remove(slug);
    fillBody();
    if (failure)
        say(*failure, true);
}

// Puts a fresh answer into the loaded list without a reload. The list is copied, changed and set
// back through the query, so whatever listens to the query learns of it. An empty slug, or nothing
// loaded, changes nothing, and an unknown slug is not added.
void IntegrationsView::replace(const Integration& integration)
{
    if (!m_query->value() || integration.slug.isEmpty())
        return;
    std::vector<Integration> list = *m_query->value();
    for (Integration& entry : list)
        if (entry.slug == integration.slug)
            entry = integration;
    m_query->set(std::move(list));
}

// Takes one of two ways. An integration with a settings schema collects its values in a dialog
// that submits them itself, with no busy mark on the card; one without a schema is activated
// directly under run.
QCoro::Task<void> IntegrationsView::activate(Integration integration)
{
    QPointer<IntegrationsView> self(this);
    const DossierToken company = token();
    const QString slug = integration.slug;
    if (!integration.configSchema.empty()) {
        ApiClient* api = &m_api;
        // Captures the client, company and slug but not the view, so submitting does not depend on
        // the view still being there.
        ConfigSubmit submit = [api, company, slug](Json values) -> QCoro::Task<Integration> {
            co_return co_await api->integrations().activateIntegration(company, slug, std::move(values));
        };
        const std::optional<Integration> done = co_await showConfigDialog(this, integration, true, std::move(submit));
        // No result means the dialog ended without an activation, so the list stays as it is and
        // nothing is announced.
        if (!self || !done)
            co_return;
        replace(*done);
        say(Strings::of(u"integrations.activated"_s, {{u"name"_s, integration.name}}), false);
        co_return;
    }
    Step step = [self, company, slug, name = integration.name]() -> QCoro::Task<void> {
        Integration done = co_await self->m_api.integrations().activateIntegration(company, slug);
        if (!self)
            co_return;
        self->replace(done);
        self->say(Strings::of(u"integrations.activated"_s, {{u"name"_s, name}}), false);
    };
    co_await run(slug, std::move(step));
}

// Same dialog as activation, with the flag false and a submit that updates the stored settings in
// place of activating.
QCoro::Task<void> IntegrationsView::configure(Integration integration)
{
    QPointer<IntegrationsView> self(this);
    ApiClient* api = &m_api;
    const DossierToken company = token();
    const QString slug = integration.slug;
    ConfigSubmit submit = [api, company, slug](Json values) -> QCoro::Task<Integration> {
        co_return co_await api->integrations().updateIntegrationConfig(company, slug, std::move(values));
    };
    const std::optional<Integration> done = co_await showConfigDialog(this, integration, false, std::move(submit));
    if (!self || !done)
        co_return;
    replace(*done);
    say(Strings::of(u"integrations.config_saved"_s, {{u"name"_s, integration.name}}), false);
}

// Runs a synchronisation, asking first for a file when the integration imports one. The path is
// settled before run is entered, so the card is not marked busy while the user is still choosing.
QCoro::Task<void> IntegrationsView::sync(Integration integration)
{
    QPointer<IntegrationsView> self(this);
    std::optional<QString> path;
    if (integration.isFileImport()) {
        path = co_await showFilePathDialog(this, integration);
        // The view went away, the dialog was cancelled, or the path was left empty: nothing is
        // sent.
        if (!self || !path || path->isEmpty())
            co_return;
        // A pipe, a device or a folder would stream without end or send nothing: only a file goes.
        if (!isSendableFile(*path)) {
            say(Strings::of(u"integrations.file_unreadable"_s), true);
            co_return;
        }
    }
    const DossierToken company = token();
    Step step = [self, company, integration, path]() -> QCoro::Task<void> {
        IntegrationSyncResult result =
            co_await self->m_api.integrations().syncIntegration(company, integration.slug, path);
        if (!self)
            co_return;
        // The service can answer normally and still report a failed run, so this is checked apart
        // from the exceptions that run catches. The run's message wins, then the summary's, then
        // the general text; with only a summary message present, that one is shown.
        if (result.run.status == u"error") {
            const QString text = result.run.message.value_or(
                result.summary.message.value_or(Strings::of(u"integrations.sync_error"_s)));
            self->say(text, true);
        } else {
            // On success the order differs: the summary's text first, then the run's message, then
            // the general wording.
            const QString text = summaryText(result.summary)
                                     .value_or(result.run.message.value_or(Strings::of(u"integrations.sync_done"_s)));
            self->say(Strings::of(u"common.labelled"_s, {{u"label"_s, integration.name}, {u"value"_s, text}}), false);
        }
        // Reloads after a failed run as well as a good one. A thrown error skips this and goes
        // straight to run's handler.
        self->m_query->run();
    };
    co_await run(integration.slug, std::move(step));
}

void IntegrationsView::open(const Integration& integration)
{
    // One tab value is acted on and others are ignored. The callback is tested too, as calling an
    // empty std::function throws.
    if (integration.openTab == u"peppol" && m_openTab)
        m_openTab(u"peppol"_s);
}

// Serves both ending an activation and disconnecting a client account. The flag changes the
// wording alone; the service call is the same.
QCoro::Task<void> IntegrationsView::deactivate(Integration integration, bool clientAccount)
{
    QPointer<IntegrationsView> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    const StringArgs name{{u"name"_s, integration.name}};
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"integrationDeactivateDialog"_s);
    dialog->setTone(DialogTone::danger);
    dialog->setIcon(makeIcon(icon::linkOff, PaletteRole::error));
    dialog->setTitle(Strings::of(clientAccount ? u"disc.int.disconnect_title"_s : u"integrations.deactivate_title"_s, name));
    dialog->setContentText(Strings::of(clientAccount ? u"disc.int.disconnect_body"_s : u"integrations.deactivate_confirm"_s, name));
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    dialog->addAnswer(Strings::of(clientAccount ? u"disc.int.disconnect"_s : u"integrations.deactivate"_s), u"confirm"_s,
                      true, true);
    DialogOptions options;
    options.name = u"integration-deactivate"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // Dismissing the dialog gives no answer and cancelling gives false; both stop here before
    // anything is sent.
    if (!self || !answer || !answer->toBool())
        co_return;
    const DossierToken company = token();
    Step step = [self, company, integration, clientAccount]() -> QCoro::Task<void> {
        Integration done = co_await self->m_api.integrations().deactivateIntegration(company, integration.slug);
        if (!self)
            co_return;
        self->replace(done);
        self->say(Strings::of(clientAccount ? u"disc.int.disconnected"_s : u"integrations.deactivated"_s,
                              {{u"name"_s, integration.name}}),
                  false);
    };
    co_await run(integration.slug, std::move(step));
}

// The dialog does the connecting and returns the changed integration. That is shown at once
// through replace, and the reload then fetches the whole list again.
QCoro::Task<void> IntegrationsView::connectClient(Integration integration)
{
    QPointer<IntegrationsView> self(this);
    QString userName;
    // Without a session or a signed-in user the name stays empty and the dialog opens all the
    // same.
    if (m_scope.session && m_scope.session->user())
        userName = m_scope.session->user()->name;
    const std::optional<Integration> done =
        co_await showConnectClientDialog(this, m_api, token(), integration, zone(), userName);
    if (!self || !done)
        co_return;
    replace(*done);
    m_query->run();
}

QCoro::Task<void> IntegrationsView::notifyMe(Integration integration)
{
    QPointer<IntegrationsView> self(this);
    const DossierToken company = token();
    Step step = [self, company, integration]() -> QCoro::Task<void> {
        const bool registered = co_await self->m_api.integrations().integrationInterest(company, integration.slug);
        if (!self)
            co_return;
        // Kept in the view and not in the loaded list, so reloads do not erase it. The refill at
        // the end of run passes it to the new card.
        if (registered)
            self->m_interested.insert(integration.slug);
        self->say(Strings::of(u"integrations.interest_done"_s, {{u"name"_s, integration.name}}), false);
    };
    co_await run(integration.slug, std::move(step));
}

// Shows the detail dialog, except for one connected integration that has a page of its own. That
// page is given a callback to the same dialog, so the details remain reachable from there.
QCoro::Task<void> IntegrationsView::details(Integration integration)
{
    QPointer<IntegrationsView> self(this);
    // Handed to dialogs and pages that may call it late, hence the guarded pointer in place of a
    // bare this.
    const auto reload = [self] {
        if (self)
            self->m_query->run();
    };
    if (integration.slug == u"winauditor" && isConnected(integration)) {
        ApiClient* api = &m_api;
        const DossierToken company = token();
        const QString userZone = zone();
        WinauditorPageInputs inputs;
        inputs.token = company;
        inputs.reload = reload;
        inputs.name = integration.name;
        inputs.zone = userZone;
        inputs.details = [self, api, company, integration, reload, userZone] {
            // The page calls this as an ordinary function, so the dialog's coroutine is launched
            // and not awaited.
            if (self)
                self->launchStep([self, api, company, integration, reload, userZone]() -> QCoro::Task<void> {
                    if (self)
                        co_await showDetailDialog(self, *api, company, integration, reload, userZone);
                }, "integration details");
        };
        // A page registered with the program takes precedence. Its inputs are moved out of the
        // prepared ones, which is why this branch has to return before the fallback below uses
        // them.
        if (const auto* connector = FeatureRegistry::find<WinauditorConnectEntry>(this); connector && connector->open) {
            WinauditorConnectEntry::Inputs pageInputs{.reload = std::move(inputs.reload),
                                                      .details = std::move(inputs.details)};
            const DossierScope scope = m_scope;
            co_await connector->open(this, m_api, scope, std::move(pageInputs));
            co_return;
        }
        co_await openWinauditorConnectPage(this, m_api, std::move(inputs));
        co_return;
    }
    co_await showDetailDialog(this, m_api, token(), integration, reload, zone());
}

} // namespace kv
