/*
 * Shows the partner catalogue as one scrolling page that is made again from a few fields: the last
 * answer, the error, the chosen category, the search text and the saved layout. load() starts
 * fetch(), which stores the answer and calls rebuild(); a new category, typed text, a changed
 * preference or a new column count lead to rebuild() as well, without asking the service. Pressing
 * a card runs open(), whose dialog holds either the account's card or an announcement. While the
 * account's card is open, fetch() hands it each new item, and the card in turn asks for a load
 * after its own calls.
 */
#include "features/connector/ui/firm_integrations_screen.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/connector/logic/firm_catalogue.h"
#include "features/connector/ui/connector_parts.h"
#include "features/connector/ui/winauditor_firm_card.h"
#include "features/developer_access/logic/developer_entries.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/firm_integrations.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::connector;

namespace {

constexpr int kMaxWidth = 1200;
constexpr int kCardGap = 14;
constexpr int kLiveDialogWidth = 680;
constexpr int kSoonDialogWidth = 520;
constexpr int kSearchWidth = 300;

// Null for a slug that the catalogue lacks. open() checks for that, while entryCard() relies on
// being given slugs of listed entries.
const CatalogueEntry* entryOf(const QString& slug)
{
    for (const CatalogueEntry& entry : catalogue())
        if (entry.slug == slug)
            return &entry;
    return nullptr;
}

// A card the whole of which opens its entry.
class EntryFrame : public FormCard {
public:
    explicit EntryFrame(std::function<void()> onOpen) : m_open(std::move(onOpen)) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release has to fall inside the card, so a press can still be called off by dragging
        // away before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
            m_open();
    }

private:
    std::function<void()> m_open;
};

QWidget* categoryLine(const QString& category)
{
    // Made without a parent; the layout it is added to takes it over.
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* mark = new QLabel;
    setIconPixmap(mark, catalogueCategoryIcon(category), PaletteRole::inkMuted, 14);
    mark->setToolTip(Strings::of(categoryLabelKey(category)));
    line->addWidget(mark);
    line->addWidget(textLabel(Strings::of(categoryLabelKey(category)), {.wrap = true, .tone = TextTone::muted}), 1);
    return row;
}

StatusBadge* soonPill()
{
    auto* pill =
        new StatusBadge(Strings::of(u"fi.soon"_s), PaletteRole::inkMuted, makeIcon(u"schedule", PaletteRole::inkMuted));
    pill->setToolTip(Strings::of(u"fcat.soon_tooltip"_s));
    return pill;
}

} // namespace

FirmIntegrationsScreen::FirmIntegrationsScreen(ApiClient& api, QString firm, Session* session, QWidget* parent)
    : QWidget(parent), m_api(api), m_firm(std::move(firm)), m_session(session)
{
    setObjectName(u"firmIntegrationsScreen"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(Spacing::page(), Spacing::page(), Spacing::page(), Spacing::page());
    // The body holds everything that is made again, and it is also the area in which rebuild()
    // remembers the keyboard's place. Its width stops at 1200, so wider windows add empty space
    // and no further columns.
    m_body = new QWidget;
    m_body->setMaximumWidth(kMaxWidth);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Spacing::gap());
    centre->addWidget(m_body, 1);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);
    // Made once and kept for the life of the screen, unlike the rest of the page: a new field for
    // each rebuild would lose the text and the cursor while the user types.
    m_search = new QLineEdit;
    m_search->setObjectName(u"catalogueSearch"_s);
    m_search->setPlaceholderText(Strings::of(u"fcat.search_hint"_s));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(kSearchWidth);
    connect(m_search, &QLineEdit::textChanged, this, &FirmIntegrationsScreen::rebuild);
    // The preferences are a single shared instance, so a layout chosen elsewhere reaches this page
    // too. Naming this as the receiver ends the connection with the screen.
    connect(&AppPreferences::instance().state, &NotifierBase::changed, this, &FirmIntegrationsScreen::rebuild);
    // There is neither an answer nor an error yet, so this first page is blank.
    rebuild();
    // Queued, so the load starts from the event loop after the constructor has returned and the
    // caller has had its turn to place the screen.
    QMetaObject::invokeMethod(this, &FirmIntegrationsScreen::load, Qt::QueuedConnection);
}

void FirmIntegrationsScreen::load()
{
    // In demo mode the service is not asked; the page gets a notice in place of the account.
    if (m_session && m_session->demo().active.value()) {
        m_loading = false;
        m_error = Strings::of(u"fi.demo"_s);
        rebuild();
        return;
    }
    m_loading = true;
    rebuild();
    // The number is raised before it is passed on. After two quick loads fetch(1) and fetch(2)
    // both run while m_generation is 2, so the first finds 1 != 2 and drops its answer, whichever
    // of them ends first.
    launch(fetch(++m_generation), u"firm integrations"_s);
}

QCoro::Task<void> FirmIntegrationsScreen::fetch(std::uint64_t generation)
{
    // The screen can be destroyed while the request is under way. From the wait to the check below
    // only locals are written, so no member is touched before it is known that the screen still
    // exists.
    QPointer<FirmIntegrationsScreen> self(this);
    std::optional<Json> answer;
    QString failure;
    try {
        const Json got = co_await m_api.firmIntegrations().firmIntegrations(m_firm);
        answer = got;
    } catch (const ApiException& e) {
        // A 403 gets its own text, as trying again does not help a user without the right; other
        // failures are worded by failureText().
        failure = e.statusCode == 403 ? Strings::of(u"fi.admins_only"_s) : failureText(e);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // A load overtaken by a newer one changes nothing: its answer may predate a change.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (answer) {
        // The fields are set in this order because the account is read out of the stored answer.
        // Without an account in it m_winauditor becomes empty, and listedEntries() is told so.
        m_answer = ApiClientFirmIntegrations::fiMap(*answer);
        m_error.clear();
        m_winauditor = winauditorItem(*m_answer);
        // The pointer clears itself when the dialog's card is deleted. A card still open gets the
        // new item here, as rebuild() does not reach into the dialog.
        if (m_openCard && m_winauditor)
            m_openCard->setItem(*m_winauditor);
    } else {
        // An earlier answer is kept. buildPage() shows the error only while there is no answer, so
        // a failed refresh leaves the catalogue on the page.
        m_error = failure;
    }
    rebuild();
}

void FirmIntegrationsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool narrow = width() < Responsive::phoneBreakpoint;
    const int columns = gridColumns(m_body->width(), narrow);
    // Making the page again for each pixel of a drag would be costly, so only a new column count
    // does it. m_columns is what buildPage() last worked out, and stays 0 until it has entries to
    // lay out.
    if (columns != m_columns)
        rebuild();
}

QWidget* FirmIntegrationsScreen::filterBar()
{
    // The counts come from the listed entries before the search and the category are applied, so
    // they stay put while the user types.
    const auto listed = listedEntries(m_winauditor.has_value());
    auto* bar = new QWidget;
    bar->setObjectName(u"catalogueFilters"_s);
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(0, 0, 0, 0);
    auto* segments = new SegmentedControl;
    segments->setObjectName(u"catalogueCategories"_s);
    segments->setGroupLabel(Strings::of(u"fcat.filter_label"_s));
    QList<Segment> list;
    list << Segment{u"all"_s, Strings::of(u"common.all"_s), {}, QString::number(countIn(listed, u"all"_s)), {}};
    // A category without entries gets no segment, so the user is not led to an empty choice.
    for (const QString& category : catalogueCategories())
        if (const int n = countIn(listed, category); n > 0)
            list << Segment{category,
                            Strings::of(categoryLabelKey(category)),
                            makeIcon(catalogueCategoryIcon(category), PaletteRole::inkMuted),
                            QString::number(n),
                            {}};
    segments->setSegments(list);
    segments->setValue(m_category);
    // rebuild() clears away the very control that is sending this signal. Queued, it runs after
    // the control has finished its own handler.
    connect(segments, &SegmentedControl::changeRequested, this, [this](const QVariant& value) {
        m_category = value.toString();
        QMetaObject::invokeMethod(this, &FirmIntegrationsScreen::rebuild, Qt::QueuedConnection);
    });
    line->addWidget(segments);
    line->addStretch(1);
    m_search->setParent(nullptr);
    line->addWidget(m_search);
    // A narrow page has no layout switch, and buildPage() ignores the list preference there.
    if (width() >= Responsive::phoneBreakpoint) {
        // The switch only writes the preference; the page follows through the connection made in
        // the constructor.
        auto* toggle =
            new LayoutToggle(AppPreferences::instance().state.value().integrationsLayout,
                             [](ListLayout layout) { AppPreferences::instance().setIntegrationsLayout(layout); });
        toggle->setObjectName(u"catalogueLayout"_s);
        line->addWidget(toggle);
    }
    return bar;
}

QWidget* FirmIntegrationsScreen::entryCard(const QString& slug)
{
    const CatalogueEntry* entry = entryOf(slug);
    const QString name = Strings::of(entry->nameKey());
    // The slug is captured by value, as the card outlives this call. The screen is the card's
    // ancestor, so the bare this holds for as long as the card does.
    auto* card = new EntryFrame([this, slug] { launch(open(slug), u"firm integration"_s); });
    card->setObjectName(u"entry_"_s + slug);
    auto* column = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    auto* logo = new PartnerLogo(slug, 44);
    logo->setToolTip(name);
    top->addWidget(logo, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->addWidget(textLabel(name, {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
    titles->addWidget(categoryLine(entry->category));
    top->addLayout(titles, 1);
    if (entry->live) {
        // A live entry reads the account directly, here and for the folder badge below. This
        // relies on listedEntries() leaving live entries out when it is told there is no account.
        auto* pill = statusPill(accountStatus(mapOf(json::at(*m_winauditor, "state"))));
        pill->setObjectName(u"entryStatus"_s);
        top->addWidget(pill, 0, Qt::AlignTop);
    } else {
        top->addWidget(soonPill(), 0, Qt::AlignTop);
    }
    column->addLayout(top);
    auto* description = textLabel(Strings::of(entry->descriptionKey()), {.wrap = true, .tone = TextTone::muted});
    column->addWidget(description);
    // Keeps the bottom row at the foot of the card when a taller neighbour stretches the grid row.
    column->addStretch(1);
    auto* bottom = new QHBoxLayout;
    // No badge at all when visibleDossiers() gives no number, which is different from a badge with
    // a number in it.
    if (entry->live)
        if (const auto count = visibleDossiers(mapOf(json::at(*m_winauditor, "state"))))
            bottom->addWidget(
                new StatusBadge(Strings::plural(u"fi.dossiers"_s, *count, {{u"n"_s, QString::number(*count)}}),
                                PaletteRole::accent, makeIcon(u"folder", PaletteRole::accent)));
    bottom->addStretch(1);
    if (entry->live) {
        auto* configure =
            textLabel(Strings::of(u"fcat.configure"_s), {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold});
        bottom->addWidget(configure);
    } else {
        auto* info = new QLabel;
        setIconPixmap(info, u"info_outline", PaletteRole::inkMuted, 16);
        info->setToolTip(Strings::of(u"fcat.details"_s));
        bottom->addWidget(info);
    }
    column->addLayout(bottom);
    return card;
}

void FirmIntegrationsScreen::rebuild()
{
    // The page is made again for every category chosen and every letter typed in the search:
    // the keyboard stays on the control it was on. The search field is carried over, the other
    // controls are made anew; the old one lets go first, or hiding it would hand the keyboard to
    // whatever follows the page.
    QPointer<QWidget> focused = QApplication::focusWidget();
    const FocusPath place = FocusPath::capture(m_body);
    if (!place.isEmpty())
        focused->clearFocus();
    buildPage();
    // The remembered place is tried first. Failing that, the same widget gets the keyboard back if
    // it still exists, is in the body and is visible, which suits the search field because it is
    // carried over. On a page without the field the keyboard stays released.
    if (!place.isEmpty() && !place.restore(m_body) && focused && m_body->isAncestorOf(focused) && focused->isVisible())
        focused->setFocus(Qt::OtherFocusReason);
    // Sent last, so a listener finds the new page complete and the keyboard settled.
    Q_EMIT rebuilt();
}

void FirmIntegrationsScreen::buildPage()
{
    // The field sits inside the old filter bar and would be destroyed with it, so it is taken out
    // before the layout is cleared.
    m_search->setParent(nullptr);
    clearLayout(m_column);
    // Before the first answer the page is either blank or a notice. The stretch keeps the notice
    // at the top.
    if (!m_answer) {
        if (!m_error.isEmpty()) {
            // In demo mode the notice has no retry, as load() would only bring back the same
            // notice.
            const bool demo = m_session && m_session->demo().active.value();
            auto* notice = new ErrorMessage(
                m_error, demo ? std::function<void()>() : [this] { load(); });
            notice->setObjectName(u"catalogueError"_s);
            m_column->addWidget(notice);
        }
        m_column->addStretch(1);
        showAddedNow(m_column);
        return;
    }
    m_column->addWidget(textLabel(Strings::of(u"fi.intro"_s), {.wrap = true, .tone = TextTone::muted}));
    // The entry card is optional: nothing is added when no feature registers one, when it has no
    // factory or when the factory returns null.
    if (const auto* card = FeatureRegistry::find<McpEntryCard>(this); card && card->make)
        if (QWidget* w = card->make(m_api, m_firm, false, nullptr))
            m_column->addWidget(w);
    m_column->addWidget(filterBar());
    const auto text = [](const QString& key) { return Strings::of(key); };
    const auto shown = filterEntries(listedEntries(m_winauditor.has_value()), m_category, m_search->text(), text);
    const bool narrow = width() < Responsive::phoneBreakpoint;
    // Stored even when the list is shown or nothing matches, because resizeEvent() compares the
    // same calculation with it.
    m_columns = gridColumns(m_body->width(), narrow);
    if (shown.empty()) {
        auto* empty = textLabel(Strings::of(u"fcat.empty"_s), {.wrap = true, .tone = TextTone::muted});
        empty->setObjectName(u"catalogueEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        m_column->addWidget(empty);
    } else {
        // The list is the same grid with a single column and no gaps.
        const bool list = !narrow && AppPreferences::instance().state.value().integrationsLayout == ListLayout::list;
        auto* grid = new QWidget;
        grid->setObjectName(u"catalogueEntries"_s);
        auto* cells = new QGridLayout(grid);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(list ? 0 : kCardGap);
        const int columns = list ? 1 : m_columns;
        // Fills row by row: with 3 columns, entry 4 goes to row 4 / 3 = 1 and column 4 % 3 = 1.
        for (int i = 0; i < int(shown.size()); ++i)
            cells->addWidget(entryCard(shown[std::size_t(i)].slug), i / columns, i % columns);
        // Equal stretch gives the columns equal shares of the width, whatever the length of the
        // texts in them.
        for (int c = 0; c < columns; ++c)
            cells->setColumnStretch(c, 1);
        m_column->addWidget(grid);
    }
    m_column->addStretch(1);
    // The old page went in this same turn: the new one stands in its place before any paint.
    showAddedNow(m_column);
}

// The slug is taken by value because the coroutine outlives the click that started it, and the
// card that held the slug may be replaced in the meantime.
QCoro::Task<void> FirmIntegrationsScreen::open(QString slug)
{
    const CatalogueEntry* entry = entryOf(slug);
    Navigator* navigator = Navigator::of(this);
    if (!entry || !navigator)
        co_return;
    QPointer<FirmIntegrationsScreen> self(this);
    auto* dialog = new WideAlertDialog;
    dialog->setObjectName(entry->live ? u"winauditorDialog"_s : u"soonDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setTitle(Strings::of(entry->nameKey()));
    auto* content = new QWidget;
    // Minimum and maximum are the same, so the dialog's width is fixed and does not jump as its
    // content changes.
    content->setMinimumWidth(entry->live ? kLiveDialogWidth : kSoonDialogWidth);
    content->setMaximumWidth(entry->live ? kLiveDialogWidth : kSoonDialogWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    if (entry->live) {
        if (m_winauditor) {
            // The card gets its own copy of the item; later ones reach it through m_openCard. Its
            // reload callback checks the screen first, as it may be called after a long request.
            auto* card = new WinauditorFirmCard(
                m_api, m_firm, *m_winauditor,
                [self] {
                    if (self)
                        self->load();
                },
                Session::zoneOf(m_session));
            // Lets the card keep the dialog from being dismissed while one of its calls runs.
            card->setHost(dialog);
            m_openCard = card;
            column->addWidget(card);
        } else {
            // A live entry without an account has nothing to edit, so the last error text stands
            // in its place.
            column->addWidget(textLabel(m_error, {.wrap = true, .tone = TextTone::muted}));
        }
    } else {
        auto* top = new QHBoxLayout;
        top->addWidget(new PartnerLogo(slug, 52));
        auto* titles = new QVBoxLayout;
        auto* nameLine = new QHBoxLayout;
        nameLine->addWidget(
            textLabel(Strings::of(entry->nameKey()), {.wrap = true, .tone = TextTone::ink, .weight = QFont::Bold}));
        nameLine->addWidget(soonPill());
        nameLine->addStretch(1);
        titles->addLayout(nameLine);
        titles->addWidget(categoryLine(entry->category));
        top->addLayout(titles, 1);
        column->addLayout(top);
        column->addWidget(textLabel(Strings::of(entry->descriptionKey()), {.wrap = true, .tone = TextTone::ink}));
        auto* note = new FormCard;
        auto* noteLine = new QHBoxLayout(note);
        auto* clock = new QLabel;
        setIconPixmap(clock, u"schedule", PaletteRole::accent, 18);
        noteLine->addWidget(clock, 0, Qt::AlignTop);
        noteLine->addWidget(textLabel(Strings::of(u"fcat.soon_body"_s), {.wrap = true, .tone = TextTone::ink}), 1);
        column->addWidget(note);
    }
    dialog->setContent(content);
    dialog->addAnswer(Strings::of(u"wav.close"_s), u"close"_s, false, false);
    DialogOptions options;
    // The answer is dropped, as closing is the only choice. Nothing of the screen is used after
    // the wait, so it may be gone by then.
    options.name = dialog->objectName();
    (void)co_await navigator->showDialog(dialog, options);
}

// The screen keeps a reference to the client, so the client has to outlive the page.
QCoro::Task<void> openFirmIntegrations(QWidget* context, ApiClient& api, Session* session, QString firm)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return;
    // Made only once a navigator is found; before that nothing would own the screen. The page
    // takes it over as its body.
    auto* screen = new FirmIntegrationsScreen(api, std::move(firm), session);
    QPointer<FirmIntegrationsScreen> held(screen);
    auto* page = new ConnectorPage(u"firmIntegrationsPage"_s, Strings::of(u"fi.title"_s), session, screen, [held] {
        if (held)
            held->load();
    });
    (void)co_await nav->pushPage(page, u"firmIntegrations"_s);
}

} // namespace kv
