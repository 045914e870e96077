/*
 * Shows a dossier's audit trail page by page, with filters, the state of its chain and two
 * exports. A control changes m_state.query and asks for a load; load() fetches a page and hands
 * the answer or the failure to m_state, and render() draws from m_state alone. The header is built
 * once and refreshed in place, while the rows are made anew by each renderRows(), as table rows or
 * as cards depending on the width. What must outlive a redraw, such as the unfolded events,
 * therefore lives in m_state. The coroutines check after a wait whether the view still exists.
 */
#include "features/compliance/ui/audit_trail_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "features/compliance/logic/audit_texts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/delayed_tip.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/fields/date_range_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/navigation/tour_anchor.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/cloud.h"
#include "session/session.h"
#include "shell/shortcut_dispatcher.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace audit;

namespace {

// The heading band and the rows are separate layouts that line up only because both use these
// widths and the same side margins. The three fixed columns take 132 + 170 + 230 = 532 pixels.
constexpr int kDateWidth = 132;
constexpr int kWhoWidth = 170;
constexpr int kActionWidth = 230;
constexpr int kIconWidth = 28;
// Subject and detail share the width the fixed columns leave, as stretch factors: of 1100 spare
// pixels the subject gets about 500 and the detail about 600.
constexpr int kSubjectShare = 5;
constexpr int kDetailShare = 6;
// The panel of a row lines up with its who column.
constexpr int kRowInset = 148;
constexpr auto kSearchDelay = std::chrono::milliseconds(200);
constexpr auto kAuditMessage = std::chrono::seconds(6);
constexpr double kPanelAlpha = 0.3;

QLabel* label(const QString& value, TextStyle style, bool muted = false)
{
    auto* l = new QLabel(value);
    // Event texts can hold characters that look like markup; as plain text they are shown
    // literally.
    l->setTextFormat(Qt::PlainText);
    l->setFont(TextStyles::font(style));
    // A minimum of 1 lets the layout squeeze the label below the width of its text. Without it a
    // long text would hold the whole row, and with it the view, wide.
    l->setMinimumWidth(1);
    if (muted)
        setTextColour(l, Palette::current().inkMuted());
    return l;
}

// A cell of an event: one line, cut with an ellipsis, the whole text on pointing (also when
// the text itself ends in one, as a summary of many changed fields does).
QLabel* cell(const QString& value, TextStyle style, bool muted = false)
{
    auto* l = new ElidedLabel(value);
    l->setTextFormat(Qt::PlainText);
    l->setFont(TextStyles::font(style));
    l->setMinimumWidth(1);
    // The tip holds its own copy of the value, so it gives the full text however much of it the
    // label cuts. An empty cell gets no tip.
    if (!value.isEmpty())
        new DelayedTip(l, std::chrono::milliseconds(500), [value] { return value; });
    if (muted)
        setTextColour(l, Palette::current().inkMuted());
    return l;
}

QColor panelTint()
{
    QColor tint = Palette::current().surfaceAlt();
    // The resulting alpha is 0.3 + 0.5 = 0.8, so a little of the surface behind still shows. The
    // heading band and the unfolded panel share this tint.
    tint.setAlphaF(kPanelAlpha + 0.5);
    return tint;
}

// The origin is translated through the catalogue while the event's code follows as the service
// sent it, so a row still shows the exact code beside its friendly action label.
QString originText(const Json& event)
{
    const QString origin = json::textOf(json::at(event, "origin"));
    return Strings::of(u"audit.origin."_s + origin) + u" · "_s + json::textOf(json::at(event, "event"));
}

// One event, unfolded or folded by a click, Enter or Space.
class EventBlock : public QFrame {
public:
    EventBlock(std::function<void()> toggle, QWidget* parent = nullptr) : QFrame(parent), m_toggle(std::move(toggle))
    {
        setCursor(Qt::PointingHandCursor);
        // Strong focus lets the block be reached with Tab as well as by a click; without it the
        // keys below would not arrive and toggle() could not give the focus back.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The toggle is queued because it rebuilds the list and discards this very block; called
        // directly, it would do so while the block is still handling its event. A release outside
        // the block does nothing, so a press can be taken back by moving away.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            QMetaObject::invokeMethod(this, m_toggle, Qt::QueuedConnection);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
            QMetaObject::invokeMethod(this, m_toggle, Qt::QueuedConnection);
            return;
        }
        // Other keys go on to the base class, so that Tab, the arrows and shortcuts keep working
        // around the block.
        QFrame::keyPressEvent(e);
    }

private:
    std::function<void()> m_toggle;
};

QWidget* group(const QString& key, std::initializer_list<QWidget*> controls)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* heading = label(QString(), TextStyle::labelSmall, true);
    // The listener keeps the key and not its text, so the caption can be looked up again when the
    // language changes. The heading is the listener's context.
    AppLocale::instance().code.listen(heading,
                                      [heading, key](const QString&) { heading->setText(Strings::of(key).toUpper()); });
    QFont font = heading->font();
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    heading->setFont(font);
    column->addWidget(heading);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (QWidget* control : controls)
        row->addWidget(control);
    column->addLayout(row);
    return box;
}

} // namespace

AuditTrailView::AuditTrailView(ApiClient& api, Company company, Session* session, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_session(session), m_zone(Session::zoneOf(session))
{
    setObjectName(u"AuditView"_s);
    m_column = new QVBoxLayout(this);
    const int margin = Spacing::page();
    m_column->setContentsMargins(margin, margin, margin, margin);
    m_column->setSpacing(Spacing::gap());
    // The spinner has the view to itself at first: the content is built below but stays hidden
    // until render() finds that the state is no longer loading.
    m_spinner = new Spinner;
    m_spinner->setObjectName(u"auditSpinner"_s);
    m_column->addWidget(m_spinner, 1, Qt::AlignCenter);
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kSearchDelay);
    connect(&m_debounce, &QTimer::timeout, this, [this] { reload(); });
    // This creates m_content, so it has to come before the hide() below and before the listener
    // and the load that lead to render().
    buildHeader();
    m_content->hide();
    // Times are shown in the user's zone: a new choice redraws them at once.
    if (session)
        session->userTime().zone.listen(this, [this](const QString& zone) {
            // The same zone again would rebuild the rows for nothing. The times are formatted when
            // a row is made, which is why a real change needs a render and no new request.
            if (zone == m_zone)
                return;
            m_zone = zone;
            render();
        });
    // The refresh shortcut asks again for the page in view with the filters as they stand.
    m_shortcuts =
        new ShortcutScope(this, {{u"refresh"_s, [this] { launch(load(m_state.load(m_state.page())), u"audit"_s); }}});
    launch(load(m_state.load(1)), u"audit trail"_s);
}

// Builds the parts that stay for the life of the view: title, filters, status row, scroll area and
// pager. Values that depend on an answer are left to render(); texts that depend on the language
// alone are set by the listener at the end.
void AuditTrailView::buildHeader()
{
    m_content = new QWidget;
    m_content->setObjectName(u"auditContent"_s);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());
    auto* title = label(QString(), TextStyle::titleLarge);
    title->setObjectName(u"auditTitle"_s);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto* subtitle = label(QString(), TextStyle::bodyMedium, true);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);

    auto* filters = new QWidget;
    filters->setObjectName(u"auditFilters"_s);
    setTourAnchor(filters, u"tour2.audit.filters"_s);
    auto* flow = new FlowLayout(16, filters, 8);
    m_who = new SelectField;
    m_who->setObjectName(u"auditWho"_s);
    m_who->setMinimumWidth(200);
    // The "everyone" entry carries a null value, which becomes an absent filter. Other entries
    // carry an actor's id as a 64-bit number, the same form syncFilters() puts in. The family
    // select below follows the same pattern with text.
    connect(m_who, &SelectField::changeRequested, this, [this](const QVariant& value) {
        setUser(value.isNull() ? std::nullopt : std::optional<std::int64_t>(value.toLongLong()));
    });
    flow->addWidget(group(u"audit.who"_s, {m_who}));
    m_what = new SelectField;
    m_what->setObjectName(u"auditWhat"_s);
    m_what->setMinimumWidth(200);
    connect(m_what, &SelectField::changeRequested, this, [this](const QVariant& value) {
        setFamily(value.isNull() ? std::nullopt : std::optional<QString>(value.toString()));
    });
    m_search = new QLineEdit;
    m_search->setObjectName(u"auditSearch"_s);
    m_search->addAction(makeIcon(u"search", PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(240);
    keepHintWhole(m_search);
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.query.search = text;
        // The clear button empties the field: that reloads at once, typing waits for a pause.
        if (text.isEmpty()) {
            m_debounce.stop();
            reload();
            return;
        }
        // Starting the timer again pushes its end back, so a burst of typing makes one request:
        // keys at 0, 150 and 300 ms lead to a load at 500 ms.
        m_debounce.start();
    });
    // textEdited reports the user's edits, textChanged also those made in code. This handler acts
    // only while the query still holds a search, so a field emptied after its query, as in
    // resetFilters(), does not load a second time.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty() && !m_state.query.search.isEmpty()) {
            m_state.query.search.clear();
            m_debounce.stop();
            reload();
        }
    });
    flow->addWidget(group(u"audit.what"_s, {m_what, m_search}));
    m_when = new DateRangeButton;
    m_when->setObjectName(u"auditWhen"_s);
    m_when->setClearable(true);
    m_when->setVatRegime(m_company.vatRegime);
    connect(m_when, &DateRangeButton::changeRequested, this,
            [this](std::optional<DateRange> range) { setPeriod(range); });
    flow->addWidget(group(u"audit.when"_s, {m_when}));
    m_reset = makeButton(u"auditReset"_s, ButtonVariant::Text);
    m_reset->setIcon(makeIcon(u"filter_alt_off", PaletteRole::accent));
    connect(m_reset, &QPushButton::clicked, this, [this] { resetFilters(); });
    flow->addWidget(m_reset);
    column->addWidget(filters);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    m_chainHolder = new QWidget;
    auto* chainLayout = new QHBoxLayout(m_chainHolder);
    chainLayout->setContentsMargins(0, 0, 0, 0);
    statusRow->addWidget(m_chainHolder);
    // Makes one export button and puts it in the status row inside its connection wrapper. The
    // wrapper goes into the layout, but the button itself is returned, because render() and
    // exportAs() switch that one on and off. The format is captured by value since the click comes
    // long after this function has ended.
    const auto exportButton = [this, statusRow](const QString& name, const QString& text, const QString& icon,
                                                const QString& format) {
        auto* button = makeButton(name, ButtonVariant::Outlined);
        button->setText(text);
        button->setIcon(makeIcon(icon, PaletteRole::accent));
        AppLocale::instance().code.listen(
            button, [button](const QString&) { button->setToolTip(Strings::of(u"audit.export_hint"_s)); });
        connect(button, &QPushButton::clicked, this, [this, format] { launch(exportAs(format), u"audit export"_s); });
        statusRow->addWidget(new RequiresConnection(button));
        return button;
    };
    m_pdf = exportButton(u"auditPdf"_s, u"PDF"_s, u"picture_as_pdf"_s, u"pdf"_s);
    m_csv = exportButton(u"auditCsv"_s, u"CSV"_s, u"table_chart"_s, u"csv"_s);
    m_zoneText = label({}, TextStyle::bodySmall, true);
    m_zoneText->setObjectName(u"auditZone"_s);
    statusRow->addWidget(m_zoneText);
    statusRow->addStretch(1);
    column->addLayout(statusRow);
    column->addWidget(new Hairline);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"auditScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the width of the viewport, and with the horizontal bar off a long text is cut
    // or wrapped in its cell instead of widening the list.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);

    m_pager = new QWidget;
    m_pager->setObjectName(u"auditPager"_s);
    auto* pagerRow = new QHBoxLayout(m_pager);
    pagerRow->setContentsMargins(0, 0, 0, 0);
    pagerRow->addStretch(1);
    m_previous = makeButton(u"auditPrevious"_s, ButtonVariant::Text);
    m_previous->setIcon(makeIcon(u"chevron_left", PaletteRole::ink));
    // The page is read at the moment of the click, so the step counts from the page then shown;
    // goToPage() drops a step out of range.
    connect(m_previous, &QPushButton::clicked, this, [this] { goToPage(m_state.page() - 1); });
    m_pageText = label({}, TextStyle::bodyMedium);
    m_pageText->setObjectName(u"auditPageText"_s);
    m_next = makeButton(u"auditNext"_s, ButtonVariant::Text);
    m_next->setIcon(makeIcon(u"chevron_right", PaletteRole::ink));
    connect(m_next, &QPushButton::clicked, this, [this] { goToPage(m_state.page() + 1); });
    pagerRow->addWidget(m_previous);
    pagerRow->addWidget(m_pageText);
    pagerRow->addWidget(m_next);
    pagerRow->addStretch(1);
    column->addWidget(m_pager);
    m_column->addWidget(m_content, 1);

    // The header stays for the view's life: it follows the language itself, and what the
    // answers filled in (the actors, the chain, the rows, the pager) is shown again from them.
    AppLocale::instance().code.listen(this, [this, title, subtitle](const QString&) {
        title->setText(Strings::of(u"audit.title"_s));
        subtitle->setText(Strings::of(u"audit.subtitle"_s));
        m_what->setHint(Strings::of(u"audit.all"_s));
        QList<SelectItem> families{{QVariant(), Strings::of(u"audit.all"_s), {}}};
        for (const QString& family : audit::families())
            families.append({family, Strings::of(u"audit.family."_s + family), {}});
        // The names are translated, so the entries are made again on a language change; the choice
        // is then put back from the query, which holds the untranslated family.
        m_what->setItems(families);
        m_what->setValue(m_state.query.family ? QVariant(*m_state.query.family) : QVariant());
        m_search->setPlaceholderText(Strings::of(u"audit.search_hint"_s));
        m_when->setPlaceholder(Strings::of(u"audit.period"_s));
        m_reset->setText(Strings::of(u"audit.reset_filters"_s));
        for (QPushButton* step : {m_previous, m_next}) {
            const QString key = step == m_previous ? u"audit.previous"_s : u"audit.next"_s;
            step->setAccessibleName(Strings::of(key));
            step->setToolTip(Strings::of(key));
        }
    });
    // Redraws what came from an answer. While the first load runs or the error notice covers the
    // view there are no rows to redraw, and the next render() picks up the new language anyway.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, [this] {
        if (!m_state.loading() && m_content->isVisible())
            render();
    });
    // The rows take the palette in their style sheets: a theme chosen while the trail is open
    // draws them again in its colours (queued: the theme installs its fonts after its palette).
    connect(
        &ThemeHub::instance(), &ThemeHub::changed, this,
        [this] {
            if (!m_state.loading() && m_content->isVisible())
                render();
        },
        Qt::QueuedConnection);
}

// Filter and search changes end here. The state makes the request from its current query, so the
// query must be changed before this call.
void AuditTrailView::reload() { launch(load(m_state.reload()), u"audit trail"_s); }

void AuditTrailView::goToPage(int page)
{
    // The pager keeps naming the page shown until that page's events arrive.
    if (page < 1 || page > kLastPage)
        return;
    launch(load(m_state.load(page)), u"audit trail page"_s);
}

// The query is changed first, then the controls are set from it, then the load starts. The query
// is the one source for the controls, the requests and the export, so a caller other than the
// select leaves them in agreement too.
void AuditTrailView::setFamily(std::optional<QString> family)
{
    m_state.query.family = std::move(family);
    syncFilters();
    reload();
}

void AuditTrailView::setUser(std::optional<std::int64_t> userId)
{
    m_state.query.userId = userId;
    syncFilters();
    reload();
}

void AuditTrailView::setPeriod(std::optional<DateRange> period)
{
    m_state.query.period = period;
    syncFilters();
    reload();
}

void AuditTrailView::resetFilters()
{
    // A search still waiting for its pause would otherwise start one more load after the reset.
    m_debounce.stop();
    // The query is emptied before the field: clear() sets off the textChanged handler, which finds
    // no search left in the query and stays quiet. The other way round, the reset would load
    // twice.
    m_state.query = {};
    m_search->clear();
    syncFilters();
    reload();
}

void AuditTrailView::toggle(const QString& eventKey)
{
    // remove() answers false when the key was not in the set, so this one test both folds an open
    // event and notices a closed one. The set holds event keys and not row numbers, so it does not
    // depend on where an event stands in the list.
    if (!m_state.expanded.remove(eventKey))
        m_state.expanded.insert(eventKey);
    // The rows are made afresh: the keyboard that unfolded one stays on it rather than going to
    // whatever follows the list.
    const QWidget* focused = QApplication::focusWidget();
    // This has to be known before renderRows(), which throws away the widget that has the focus.
    const bool keyboardHere = focused && m_scroll->isAncestorOf(focused);
    renderRows();
    if (keyboardHere) {
        // The row on a wide screen, the card on a narrow one.
        const QString names[] = {u"auditRow_"_s + eventKey, u"auditCard_"_s + eventKey};
        // The old list has left the scroll area by now, so the name finds the new block and not
        // its predecessor. The names must match those set in row() and card().
        for (const QString& name : names)
            if (auto* block = m_scroll->findChild<QWidget*>(name)) {
                block->setFocus(Qt::OtherFocusReason);
                break;
            }
    }
    qCDebug(lcUi).noquote() << "audit unfolded" << m_state.expanded.size();
}

// Fetches one page and lets the state decide what becomes of the outcome. The request is taken by
// value because it must live in the coroutine while the call is under way, when the caller's copy
// may be gone.
QCoro::Task<void> AuditTrailView::load(Request request)
{
    // The user can close the view while the service is answering. After the wait the members may
    // be touched only once this pointer has been checked.
    QPointer<AuditTrailView> self(this);
    // Token, filter and page are copied before the wait, so a filter changed in the meantime does
    // not alter the call already sent.
    const DossierToken token = m_company.token();
    const AuditFilter filter = request.query.filter();
    const int page = request.page;
    QString failure;
    try {
        const Json answer = co_await m_api.cloud().auditTrail(token, filter, page);
        if (!self)
            co_return;
        // The request goes back in with its answer so the state can tell whether it is still
        // wanted. An outcome other than applied leaves the screen as it is.
        if (m_state.apply(request, answer) == State::Outcome::applied) {
            // A message that an earlier load failed would contradict the events about to be shown.
            if (m_failureBar)
                m_failureBar->dismiss();
            render();
        }
        Q_EMIT settled();
        co_return;
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // A failed call has waited as well, so the view may be gone here too.
    if (!self)
        co_return;
    switch (m_state.fail(request, failure)) {
    case State::Failure::dropped:
        break;
    // The state now holds the error; with no events to show, render() puts the notice with its
    // retry in place of the content.
    case State::Failure::notice:
        render();
        break;
    case State::Failure::message: {
        // The events stay, and so does the page that names them; the user is told the list
        // did not follow what was asked.
        m_failureBar = MessageBar::show(
            this,
            Strings::of(u"audit.load_failed"_s, {{u"error"_s, failure}, {u"page"_s, QString::number(m_state.page())}}),
            kErrorBarColour, kAuditMessage);
        render();
        break;
    }
    }
    // Sent for failed and dropped requests as well as for answers that got through, so a listener
    // can wait for the end of a load without knowing how it went. A view that was closed sends
    // nothing.
    Q_EMIT settled();
}

// Writes the query and the known actors back into the controls. It runs after a filter change and
// on a render that shows the content, since an answer can bring other actors.
void AuditTrailView::syncFilters()
{
    QList<SelectItem> who{{QVariant(), Strings::of(u"audit.all_users"_s), {}}};
    bool chosenOffered = false;
    for (const Actor& actor : offeredActors(m_state.actors())) {
        who.append({QVariant::fromValue<qlonglong>(actor.id), actor.label, {}});
        chosenOffered = chosenOffered || (m_state.query.userId && *m_state.query.userId == actor.id);
    }
    m_who->setItems(who);
    // A chosen actor missing from the list still filters; the select then reads "everyone".
    m_who->setValue(chosenOffered ? QVariant::fromValue<qlonglong>(*m_state.query.userId) : QVariant());
    m_what->setValue(m_state.query.family ? QVariant(*m_state.query.family) : QVariant());
    m_when->setRange(m_state.query.period);
    // The reset button appears only when there is something to reset.
    m_reset->setVisible(m_state.query.filtered());
}

void AuditTrailView::render()
{
    // The view shows one of three things: the spinner, the error notice or the content. Loading is
    // tested first, because neither an error nor a list says anything final before the first
    // outcome.
    if (m_state.loading()) {
        m_spinner->show();
        m_content->hide();
        return;
    }
    m_spinner->hide();
    // The notice is taken away before the state is looked at again, so a retry that works leaves
    // none behind and one that fails gets a new notice with the new text.
    if (m_notice) {
        m_notice->deleteLater();
        m_notice = nullptr;
    }
    // An error replaces the content only when there are no events. Events already loaded stay in
    // view, and load() reports the failure in a message bar.
    if (m_state.error() && m_state.items().empty()) {
        m_content->hide();
        auto* notice = new ErrorMessage(*m_state.error(),
                                        [this] { launch(load(m_state.load(m_state.page())), u"audit trail retry"_s); });
        notice->setObjectName(u"auditError"_s);
        m_column->addWidget(notice, 1);
        m_notice = notice;
        return;
    }
    m_content->show();
    syncFilters();
    // The badge takes its text and colour when it is made, so a new state or language needs a new
    // one. The old one is deleted later, once control is back in the event loop.
    if (auto* old = m_chainHolder->findChild<StatusBadge*>())
        old->deleteLater();
    const bool intact = chainOk(m_state.chain());
    auto* badge = new StatusBadge(Strings::of(intact ? u"audit.chain_ok"_s : u"audit.chain_bad"_s),
                                  toneColour(intact ? Tone::green : Tone::red));
    badge->setObjectName(u"auditChain"_s);
    m_chainHolder->layout()->addWidget(badge);
    // A render can happen in the middle of an export, for instance on a page change; following the
    // flag keeps the buttons off until the export ends.
    m_pdf->setEnabled(!m_exporting);
    m_csv->setEnabled(!m_exporting);
    m_zoneText->setText(Strings::plural(u"audit.zone"_s, m_state.total(),
                                        {{u"n"_s, QString::number(m_state.total())}, {u"zone"_s, m_zone}}));
    const Pager pager = m_state.pager();
    m_pager->setVisible(pager.shown());
    m_previous->setEnabled(pager.canGoBack());
    m_next->setEnabled(pager.canGoOn());
    m_pageText->setText(pager.text());
    renderRows();
    const QString first = m_state.items().empty() ? QString() : dateOf(m_state.items().front());
    qCDebug(lcUi).noquote() << u"audit shown page %1 of %2 rows %3 zone %4 first %5"_s.arg(pager.page)
                                   .arg(pager.pages())
                                   .arg(m_state.items().size())
                                   .arg(m_zone, first);
}

// Replaces the whole list rather than changing single rows, so folding, zone, language, theme and
// width share one path. The widths class used is noted in m_compact for resizeEvent() to compare
// with.
void AuditTrailView::renderRows()
{
    m_compact = Responsive::useCompactLists(this);
    auto* list = new QWidget;
    list->setObjectName(u"auditRows"_s);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    if (m_state.items().empty()) {
        auto* empty = label(Strings::of(u"audit.empty"_s), TextStyle::bodyMedium, true);
        empty->setObjectName(u"auditEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        rows->addWidget(empty);
    } else {
        if (!m_compact)
            rows->addWidget(tableHeader());
        bool first = true;
        for (const Json& event : m_state.items()) {
            // Lines stand between events and not around them: three events get two lines.
            if (!first)
                rows->addWidget(new Hairline);
            first = false;
            rows->addWidget(m_compact ? card(event) : row(event));
        }
    }
    rows->addStretch(1);
    // The position is read before the list is taken out and set again on the new one, so unfolding
    // a row does not throw the reader back to the top. The scroll bar limits the value to its
    // range, so a shorter list stops at its own end.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    discardWidget(m_scroll->takeWidget());
    m_scroll->setWidget(list);
    if (m_scroll->verticalScrollBar())
        m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Within one form the layouts follow the width by themselves; the rows are rebuilt only when the
// width crosses between table and cards. Without that test, dragging the window's edge would
// rebuild them at each step.
void AuditTrailView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_content && m_content->isVisible() && Responsive::useCompactLists(this) != m_compact)
        renderRows();
}

// A missing or unreadable time gives an empty text, which the row shows as an empty cell and the
// card leaves out.
QString AuditTrailView::dateOf(const Json& event) const
{
    const Json* at = json::at(event, "occurred_at");
    const std::optional<QDateTime> when = at ? json::parseIsoDate(json::textOf(at)) : std::nullopt;
    return when && when->isValid() ? dateTimeFormat(m_zone).format(*when) : QString();
}

QWidget* AuditTrailView::tableHeader() const
{
    auto* band = new QWidget;
    band->setObjectName(u"auditHeader"_s);
    band->setAttribute(Qt::WA_StyledBackground);
    // The rule names this one object, so the tint is not inherited as a background by the labels
    // inside.
    applyStyle(band, {StyleRule(u"QWidget#auditHeader"_s).background(panelTint())});
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(0);
    const auto heading = [](const QString& key) {
        auto* l = label(Strings::of(key), TextStyle::labelSmall, true);
        QFont font = l->font();
        font.setBold(true);
        l->setFont(font);
        return l;
    };
    auto* date = heading(u"audit.col.date"_s);
    date->setFixedWidth(kDateWidth);
    auto* who = heading(u"audit.col.who"_s);
    who->setFixedWidth(kWhoWidth);
    auto* action = heading(u"audit.col.action"_s);
    action->setFixedWidth(kActionWidth);
    row->addWidget(date);
    row->addWidget(who);
    row->addWidget(action);
    row->addWidget(heading(u"audit.col.subject"_s), kSubjectShare);
    row->addWidget(heading(u"audit.col.detail"_s), kDetailShare);
    // Keeps the place of the rows' arrow free, so that subject and detail divide the same width
    // here as in the rows.
    row->addSpacing(kIconWidth);
    return band;
}

QWidget* AuditTrailView::row(const Json& event)
{
    const QString key = eventKey(event);
    const bool open = m_state.expanded.contains(key);
    // The key is captured and not the event, because the state may replace its events while the
    // block still exists. The pointer guards against a queued toggle arriving after the view is
    // gone.
    auto* block = new EventBlock([self = QPointer<AuditTrailView>(this), key] {
        if (self)
            self->toggle(key);
    });
    block->setObjectName(u"auditRow_"_s + key);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(0);
    const Json details = detailsOf(event);
    auto* date = cell(dateOf(event), TextStyle::bodySmall);
    date->setObjectName(u"auditDate"_s);
    date->setFixedWidth(kDateWidth);
    row->addWidget(date, 0, Qt::AlignTop);
    auto* who = cell(audit::who(event), TextStyle::bodySmall, false);
    who->setFixedWidth(kWhoWidth);
    row->addWidget(who, 0, Qt::AlignTop);
    auto* actionBox = new QWidget;
    // The fixed width holds both lines of the cell, the action and its origin; the 8 pixel right
    // margin leaves them 222 of the 230.
    actionBox->setFixedWidth(kActionWidth);
    auto* actionColumn = new QVBoxLayout(actionBox);
    actionColumn->setContentsMargins(0, 0, 8, 0);
    actionColumn->setSpacing(2);
    auto* action = cell(actionLabel(json::textOf(json::at(event, "event"))), TextStyle::bodyMedium, false);
    action->setObjectName(u"auditAction"_s);
    QFont semiBold = action->font();
    semiBold.setWeight(QFont::DemiBold);
    action->setFont(semiBold);
    actionColumn->addWidget(action);
    actionColumn->addWidget(cell(originText(event), TextStyle::labelSmall, true));
    row->addWidget(actionBox, 0, Qt::AlignTop);
    const Json* subjectValue = json::at(event, "subject_label");
    row->addWidget(cell(subjectValue ? json::textOf(subjectValue) : QString(), TextStyle::bodySmall, false),
                   kSubjectShare, Qt::AlignTop);
    QString summary = detailSummary(event, details);
    // "No detail" is said only when the event has none at all. Details without a summary leave the
    // cell empty, and the panel shows them once unfolded.
    if (summary.isEmpty() && details.empty())
        summary = Strings::of(u"audit.no_detail"_s);
    auto* detail = cell(summary, TextStyle::bodySmall, true);
    detail->setObjectName(u"auditSummary"_s);
    row->addWidget(detail, kDetailShare, Qt::AlignTop);
    auto* arrow = new QLabel;
    arrow->setFixedWidth(kIconWidth);
    setIconPixmap(arrow, open ? u"expand_less" : u"expand_more", PaletteRole::inkMuted, 18);
    row->addWidget(arrow, 0, Qt::AlignTop);
    column->addWidget(line);
    // The inset is the row's left margin plus the date column, 16 + 132 = 148, which puts the
    // panel's text under the who column. A change to either number has to be made there too.
    if (open)
        column->addWidget(expandedDetail(event, kRowInset));
    return block;
}

// The narrow form of row(), with the same folding but its fields stacked. Date and actor share the
// top line; an event without a readable date shows the actor alone, with no separator in front.
QWidget* AuditTrailView::card(const Json& event)
{
    const QString key = eventKey(event);
    const bool open = m_state.expanded.contains(key);
    auto* block = new EventBlock([self = QPointer<AuditTrailView>(this), key] {
        if (self)
            self->toggle(key);
    });
    block->setObjectName(u"auditCard_"_s + key);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    const QString date = dateOf(event);
    auto* when =
        label(date.isEmpty() ? audit::who(event) : date + u" · "_s + audit::who(event), TextStyle::bodySmall, true);
    when->setObjectName(u"auditDate"_s);
    top->addWidget(when, 1);
    auto* arrow = new QLabel;
    setIconPixmap(arrow, open ? u"expand_less" : u"expand_more", PaletteRole::inkMuted, 18);
    top->addWidget(arrow);
    column->addLayout(top);
    auto* action = cell(actionLabel(json::textOf(json::at(event, "event"))), TextStyle::bodyMedium, false);
    action->setObjectName(u"auditAction"_s);
    QFont semiBold = action->font();
    semiBold.setWeight(QFont::DemiBold);
    action->setFont(semiBold);
    column->addWidget(action);
    // An empty subject or summary gets no line, which keeps the card short. A table row must keep
    // its empty cells to hold the columns.
    if (const Json* subject = json::at(event, "subject_label"); subject && !json::textOf(subject).isEmpty())
        column->addWidget(cell(json::textOf(subject), TextStyle::bodySmall, false));
    if (const QString summary = detailSummary(event, detailsOf(event)); !summary.isEmpty()) {
        auto* detail = cell(summary, TextStyle::bodySmall, true);
        detail->setObjectName(u"auditSummary"_s);
        column->addWidget(detail);
    }
    column->addWidget(cell(originText(event), TextStyle::labelSmall, true));
    if (open)
        column->addWidget(expandedDetail(event, 0));
    return block;
}

// Lists the changed fields first, one per line, then whatever panelRest() leaves of the details as
// formatted JSON. An inset of 0 stands for the card, other values for the table row.
QWidget* AuditTrailView::expandedDetail(const Json& event, int inset) const
{
    const Json details = detailsOf(event);
    const Json* changesValue = json::at(details, "changes");
    const bool withChanges = changesValue && changesValue->is_object() && !changesValue->empty();
    const Json rest = panelRest(event, details);
    QStringList lines;
    if (withChanges) {
        lines << Strings::of(u"audit.changes"_s);
        for (auto it = changesValue->begin(); it != changesValue->end(); ++it)
            lines << Strings::of(u"common.labelled"_s, {{u"label"_s, QString::fromStdString(it.key())},
                                                        {u"value"_s, changeText(it.value())}});
        // An empty line sets the changes apart from the JSON that may follow.
        lines << QString();
    }
    // The "no detail" line appears only when both parts are empty; with changes but no rest, the
    // changes stand alone.
    if (rest.empty() && !withChanges)
        lines << Strings::of(u"audit.no_detail"_s);
    else if (!rest.empty())
        lines << prettyJson(rest);
    auto* panel = new QWidget;
    panel->setObjectName(u"auditDetail"_s);
    panel->setAttribute(Qt::WA_StyledBackground);
    applyStyle(panel, {StyleRule(u"QWidget#auditDetail"_s).background(panelTint())});
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(inset == 0 ? 8 : inset, 8, 16, 10);
    auto* text = new QLabel(lines.join(u'\n'));
    text->setObjectName(u"auditDetailText"_s);
    text->setTextFormat(Qt::PlainText);
    // Being selectable, the text takes the mouse itself, so marking a passage to copy it does not
    // fold the event.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = TextStyles::font(TextStyle::amount);
    // The face is that of amounts, brought to the size of small body text so it matches the cells
    // above.
    mono.setPixelSize(TextStyles::font(TextStyle::bodySmall).pixelSize());
    text->setFont(mono);
    text->setWordWrap(true);
    column->addWidget(text);
    if (inset != 0)
        return panel;
    // In a card the panel gets 8 pixels of air above it. They belong to an outer widget because a
    // margin of the panel itself would be tinted as well.
    auto* spaced = new QWidget;
    auto* outer = new QVBoxLayout(spaced);
    outer->setContentsMargins(0, 8, 0, 0);
    outer->addWidget(panel);
    return spaced;
}

QCoro::Task<void> AuditTrailView::exportAs(QString format)
{
    if (m_exporting)
        co_return;
    QPointer<AuditTrailView> self(this);
    // Set before the first wait, so a second click during the download returns at once, whichever
    // of the two buttons it hits.
    m_exporting = true;
    m_pdf->setEnabled(false);
    m_csv->setEnabled(false);
    const DossierToken token = m_company.token();
    // The export follows the query as it stands at the click, including a search typed a moment
    // ago whose events have not been loaded yet. It is not limited to the page in view, as no page
    // is passed.
    const AuditFilter filter = m_state.query.filter();
    const QString name = exportFileName(m_company.code, token.text(), format);
    std::optional<QString> failure;
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await m_api.cloud().auditExport(token, format, filter);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // The download can outlast the view; in that case nothing is saved and no message appears.
    if (!self)
        co_return;
    if (bytes) {
        const bool saved = co_await saveFileWithFeedback(this, name, *bytes);
        qCDebug(lcUi).noquote() << "audit export" << (saved ? "saved" : "not saved") << format;
    } else if (failure)
        MessageBar::show(this, *failure, kErrorBarColour, kAuditMessage);
    // Saving waits a second time, so the view has to be checked again before its members are
    // touched.
    if (!self)
        co_return;
    // Success, failure and a save that did not happen all come through here, so the buttons do not
    // stay off after an export that went wrong.
    m_exporting = false;
    m_pdf->setEnabled(true);
    m_csv->setEnabled(true);
}

} // namespace kv
