/*
 * Shows one dossier's official status: a header with its buttons above a stack of spinner, error
 * page and scrolling card. load() and refresh() both store the service's raw answer in m_answer,
 * and showState() then picks the page and sets the buttons from m_answer, m_failure and
 * m_refreshing. rebuildBody() reads that answer into a card and builds the page of groups anew
 * instead of updating the old one in place. A counter, m_loads, lets a load find out after its
 * wait that it has been overtaken.
 */
#include "features/compliance/ui/compliance_view.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QUrl>

#include "features/compliance/logic/compliance_card.h"
#include "features/compliance/ui/failure_page.h"
#include "features/workspace/logic/sibling_activation_entry.h"
#include "kit/controls/buttons.h"
#include "kit/controls/compliance_parts.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/peppol_marks.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/lookup_source_badge.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/compliance.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "shell/shortcut_dispatcher.h"
#include "shell/workspace_context.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kGroupGap = 18;
constexpr int kColumnGap = 20;

// A lone pill is returned as it is; several share a right-aligned flow. Expects at least one text:
// rowOf() passes no widget at all for none, where this would make an empty box.
QWidget* pills(const std::vector<CpPillText>& texts)
{
    if (texts.size() == 1)
        return new CpPill(texts.front().label, texts.front().tone, texts.front().small);
    auto* box = new QWidget;
    auto* flow = new FlowLayout(6, box, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setAlignment(Qt::AlignRight);
    for (const CpPillText& text : texts)
        flow->addWidget(new CpPill(text.label, text.tone, text.small, box));
    return box;
}

CpRow* rowOf(const CpRowText& text, QWidget* below = nullptr, QWidget* leading = nullptr)
{
    return new CpRow({.icon = text.icon,
                      .label = text.label,
                      .sub = text.sub,
                      .trailing = text.pills.empty() ? nullptr : pills(text.pills),
                      .leading = leading,
                      .below = below});
}

} // namespace

ComplianceView::ComplianceView(ApiClient& api, Company company, Session* session, bool withTitle, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_session(session)
{
    setObjectName(u"ComplianceView"_s);
    auto* column = new QVBoxLayout(this);
    const int margin = Spacing::page();
    column->setContentsMargins(margin, margin, margin, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(withTitle ? Strings::of(u"cp.title"_s) : QString(), this);
    title->setObjectName(u"cpTitle"_s);
    QFont tf = TextStyles::titleLarge();
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    header->addWidget(title, 1);
    m_kbo = makeButton(u"cpOpenKbo"_s, ButtonVariant::Outlined, this);
    m_kbo->setText(Strings::of(u"cp.open_kbo"_s));
    m_kbo->setIcon(makeIcon(u"open_in_new", PaletteRole::ink));
    m_kbo->hide();
    // The address is read from the answer at the moment of the press, so it follows a refresh
    // without connecting again.
    connect(m_kbo, &QPushButton::clicked, this, [this] {
        const QString url = m_answer ? readComplianceCard(*m_answer, m_company.name, zone()).kboUrl : QString();
        if (!url.isEmpty())
            openLinkOrSayCopied(this, QUrl(url), url);
    });
    header->addWidget(m_kbo);
    header->addSpacing(8);
    m_refresh = makeButton(u"cpRefresh"_s, ButtonVariant::Filled, this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { launch(refresh(), u"compliance refresh"_s); });
    header->addWidget(m_refresh);
    column->addLayout(header);
    column->addSpacing(4);
    auto* subtitle = styledLabel(Strings::of(u"cp.subtitle"_s), TextStyle::bodySmall,
                                 {.name = u"cpSubtitle"_s, .tone = TextTone::muted});
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    column->addSpacing(16);

    auto* body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    // The spinner must stay the first page: showState() reaches it by index 0, the two others by
    // pointer.
    m_stack->addWidget(centredSpinner(body));
    m_errorPage = new QWidget(body);
    // showState() clears this page's layout even before any failure, so the layout has to exist
    // from the start.
    new QVBoxLayout(m_errorPage);
    m_stack->addWidget(m_errorPage);
    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(u"cpScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stack->addWidget(m_scroll);
    column->addWidget(body, 1);

    m_keys = new ShortcutScope(this, {{u"refresh"_s, [this] { launch(refresh(), u"compliance refresh"_s); }}});
    // The header's words and the state below follow a change of language while the view is open.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, [this, title, subtitle, withTitle] {
        title->setText(withTitle ? Strings::of(u"cp.title"_s) : QString());
        m_kbo->setText(Strings::of(u"cp.open_kbo"_s));
        subtitle->setText(Strings::of(u"cp.subtitle"_s));
        showState();
    });
    // Run before the first load so that the spinner, the refresh button's text and its disabled
    // state are in place while the answer is awaited.
    showState();
    launch(load(), u"compliance"_s);
}

ComplianceView::~ComplianceView() = default;

QString ComplianceView::zone() const { return Session::zoneOf(m_session); }

QCoro::Task<void> ComplianceView::load()
{
    QPointer<ComplianceView> self(this);
    // Overlapping loads are settled by number: with loads 1 and 2 under way, answer 2 is shown and
    // answer 1 is dropped whichever comes first, as m_loads is already 2. The same test turns away
    // a load overtaken by a successful refresh().
    const int generation = ++m_loads;
    std::optional<Json> answer;
    QString failure;
    try {
        answer = co_await m_api.compliance().compliance(m_company.token());
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // Loads may overlap a refresh: the last answer to arrive is the one shown.
    if (!self || generation != m_loads)
        co_return;
    if (answer) {
        m_answer = std::move(answer);
        m_failure.reset();
    } else {
        // An earlier answer stays in m_answer behind the error page, which keeps the refresh
        // button enabled; a refresh that succeeds then clears the failure. When the first load
        // fails there is no answer, and the page's retry is the way on.
        m_failure = failure;
    }
    showState();
}

// Asks the service to check the dossier again, while load() reads the state it has. A refusal
// shows as a passing message and leaves m_answer and m_failure as they were.
QCoro::Task<void> ComplianceView::refresh()
{
    // The button is disabled in both cases, but the keyboard shortcut calls this method without
    // going through the button.
    if (m_refreshing || !m_answer)
        co_return;
    QPointer<ComplianceView> self(this);
    m_refreshing = true;
    showState();
    std::optional<Json> answer;
    std::optional<QString> refused;
    bool unsure = false;
    try {
        answer = co_await m_api.compliance().refreshCompliance(m_company.token());
    } catch (const ApiException& e) {
        refused = e.message;
    } catch (const std::exception& e) {
        // An answer the card cannot read: the check may have run, so the card reads the
        // service's state again after saying so.
        refused = failureText(e);
        unsure = true;
    }
    if (!self)
        co_return;
    m_refreshing = false;
    if (answer) {
        m_answer = std::move(answer);
        m_failure.reset();
        ++m_loads; // a load still under way would bring an older state
        MessageBar::show(this, Strings::of(u"cp.refreshed"_s), kSavedBarColour, 4s);
    } else if (refused) {
        MessageBar::show(this, *refused, kErrorBarColour, 6s);
    }
    showState();
    // m_refreshing is already false here, so the reload runs with the button enabled; if it fails
    // too, the error page takes the card's place.
    if (unsure)
        co_await load();
}

// Brings the header and the stack in line with the members; call it after a change of m_answer,
// m_failure or m_refreshing. A failure goes before an answer, and an answer before the spinner.
void ComplianceView::showState()
{
    // Every answer makes the error or the body again: the keyboard stays on the control it was
    // on (a retry failing again, a link of the body). The refresh refuses the keyboard while it
    // runs and gets it back at its end; a retry that worked hands it to the refresh.
    const bool onTheError = m_errorPage->isAncestorOf(QApplication::focusWidget());
    const FocusKeep keep(m_focus, this, {m_errorPage, m_scroll});
    m_refresh->setText(Strings::of(m_refreshing ? u"cp.refreshing"_s : u"cp.refresh"_s));
    m_refresh->setIcon(makeIcon(m_refreshing ? u"autorenew" : u"refresh", PaletteRole::onAccent));
    setEnabledKeepingFocus(m_refresh, !m_refreshing && m_answer.has_value());
    m_kbo->setVisible(m_answer && !readComplianceCard(*m_answer, m_company.name, zone()).kboUrl.isEmpty());
    if (m_failure) {
        showFailureOn(m_errorPage, *m_failure, [this] { launch(load(), u"compliance"_s); });
        m_stack->setCurrentWidget(m_errorPage);
        return;
    }
    clearLayout(m_errorPage->layout());
    if (!m_answer) {
        m_stack->setCurrentIndex(0);
        return;
    }
    rebuildBody();
    m_stack->setCurrentWidget(m_scroll);
    // onTheError was read before the error page was cleared. The focus moves only if no widget
    // holds it now, so a keyboard already elsewhere stays there.
    if (onTheError && !QApplication::focusWidget() && m_refresh->isEnabled())
        m_refresh->setFocus(Qt::OtherFocusReason);
}

void ComplianceView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The body is made again only when the width crosses the column threshold, not at each step of
    // a resize. Behind the error page nothing is rebuilt: showState() does it with the width of
    // that moment once the failure is gone.
    if (m_answer && !m_failure && ComplianceCard::twoColumns(m_scroll->width()) != m_twoColumns)
        rebuildBody();
}

// Requires m_answer to hold a value; showState() and resizeEvent() both test it first. The new
// page is put together apart from the scroll area and swapped in at the end.
void ComplianceView::rebuildBody()
{
    // A resize to or from two columns makes the body again too.
    const FocusKeep keep(m_focus, this, {m_scroll});
    const ComplianceCard card = readComplianceCard(*m_answer, m_company.name, zone());
    // Remembered for resizeEvent(), which compares the same measure; if the two used different
    // widths they could disagree and rebuild needlessly.
    m_twoColumns = ComplianceCard::twoColumns(m_scroll->width());

    auto* page = new QWidget;
    page->setObjectName(u"cpBody"_s);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(kGroupGap);

    // Identity.
    auto* identity = new QHBoxLayout;
    identity->setSpacing(12);
    identity->addWidget(new CompanyAvatar(m_company, 44, 12), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* headingLine = new QHBoxLayout;
    auto* heading = new QLabel(card.heading);
    heading->setObjectName(u"cpHeading"_s);
    heading->setTextFormat(Qt::PlainText);
    QFont hf = TextStyles::titleMedium();
    hf.setWeight(QFont::DemiBold);
    heading->setFont(hf);
    headingLine->addWidget(heading);
    if (card.demo) {
        headingLine->addSpacing(10);
        auto* demo = new CpPill(Strings::of(u"cp.demo_note"_s), CpTone::info, true);
        demo->setObjectName(u"cpDemoNote"_s);
        headingLine->addWidget(demo);
    }
    headingLine->addStretch(1);
    lines->addLayout(headingLine);
    if (!card.numbers.isEmpty())
        lines->addWidget(
            styledLabel(card.numbers, TextStyle::bodySmall, {.name = u"cpNumbers"_s, .tone = TextTone::muted}));
    lines->addWidget(
        styledLabel(card.checkLine, TextStyle::bodySmall, {.name = u"cpCheckLine"_s, .tone = TextTone::muted}));
    identity->addLayout(lines, 1);
    column->addLayout(identity);

    // Status.
    auto* status = new CpGroup(Strings::of(u"cp.sec_status"_s));
    status->setObjectName(u"cpStatusGroup"_s);
    status->addRow(rowOf(card.bce));
    status->addRow(rowOf(card.vat));
    QPushButton* check = nullptr;
    if (card.offersRetentionCheck) {
        check = makeButton(u"cpCheck30bis"_s, ButtonVariant::Text);
        check->setText(Strings::of(u"cp.check_30bis"_s));
        check->setIcon(makeIcon(u"open_in_new", PaletteRole::accent));
        // The address is copied into the handler, as card is a local that ends with this method.
        const QString url = card.retentionCheckUrl;
        connect(check, &QPushButton::clicked, this, [this, url] { openLinkOrSayCopied(this, QUrl(url), url); });
    }
    status->addRow(rowOf(card.retention, check));

    // Alerts.
    auto* alerts = new CpGroup(Strings::of(u"cp.sec_alerts"_s));
    alerts->setObjectName(u"cpAlertsGroup"_s);
    for (const CpRowText& alert : card.alerts)
        alerts->addRow(rowOf(alert));

    // Peppol.
    auto* peppol = new CpGroup(Strings::of(u"cp.sec_peppol"_s));
    peppol->setObjectName(u"cpPeppolGroup"_s);
    auto* mark = new PeppolMark(17, card.peppolRegistered);
    mark->setRegistered(card.peppolRegistered,
                        Strings::of(card.peppolRegistered ? u"cp.pp.registered_tip"_s : u"cp.pp.unregistered_tip"_s));
    peppol->addRow(rowOf(card.peppol, nullptr, new CpIconTile({}, mark)));
    if (card.peppolIdentifier) {
        auto* id = new QLabel(*card.peppolIdentifier);
        id->setObjectName(u"cpPeppolIdentifier"_s);
        id->setTextFormat(Qt::PlainText);
        id->setTextInteractionFlags(Qt::TextSelectableByMouse);
        id->setFont(TextStyles::amount());
        peppol->addRow(new CpRow({.icon = u"tag"_s, .label = Strings::of(u"cp.pp.identifier"_s), .trailing = id}));
    }
    if (card.peppolAccessPoint)
        peppol->addRow(new CpRow({.icon = u"dns"_s,
                                  .label = Strings::of(u"cp.pp.access_point"_s),
                                  .trailing = styledLabel(*card.peppolAccessPoint, TextStyle::bodySmall,
                                                          {.name = u"cpAccessPoint"_s, .tone = TextTone::muted})}));
    // An empty list still gets its row, with a text in place of the pills; the row is absent only
    // when the card says not to show types.
    if (card.showsDocumentTypes) {
        QWidget* types = nullptr;
        if (card.documentTypes.isEmpty()) {
            types = styledLabel(Strings::of(u"cp.pp.none"_s), TextStyle::bodySmall,
                                {.name = u"cpDocTypesNone"_s, .tone = TextTone::muted});
        } else {
            types = new QWidget;
            types->setObjectName(u"cpDocTypes"_s);
            auto* flow = new FlowLayout(6, types, 6);
            flow->setContentsMargins(0, 0, 0, 0);
            for (const QString& type : card.documentTypes)
                flow->addWidget(new CpPill(type, CpTone::neutral, true, types));
        }
        peppol->addRow(
            new CpRow({.icon = u"description"_s, .label = Strings::of(u"cp.pp.doc_types"_s), .below = types}));
    }
    // The invitation group is the integrations': made once, it keeps its state across the
    // view's rebuilds and moves to each new page.
    // Asked once the view stands in its window, whose registry knows the provider.
    if (!m_activationAsked && FeatureRegistry::of(this)) {
        // Set before the lookup, so a registry without a provider is not asked again at each
        // rebuild. While no registry is found the flag stays false and the next rebuild tries
        // again.
        m_activationAsked = true;
        if (const auto* entry = FeatureRegistry::find<SiblingActivation>(this); entry && entry->group) {
            DossierScope scope;
            scope.token = m_company.token();
            scope.company = m_company;
            scope.session = m_session;
            m_activation = entry->group(this, m_api, scope);
        }
    }
    QWidget* activation = m_activation.data();

    // Adding the groups or their layouts to the page's column makes page their parent. This moves
    // the kept invitation group out of the old page, which must happen before that page is
    // discarded below.
    if (m_twoColumns) {
        auto* columns = new QHBoxLayout;
        columns->setSpacing(kColumnGap);
        auto* left = new QVBoxLayout;
        left->setSpacing(kGroupGap);
        left->addWidget(status);
        left->addWidget(alerts);
        left->addStretch(1);
        auto* right = new QVBoxLayout;
        right->setSpacing(kGroupGap);
        right->addWidget(peppol);
        if (activation)
            right->addWidget(activation);
        right->addStretch(1);
        columns->addLayout(left, 1);
        columns->addLayout(right, 1);
        column->addLayout(columns);
    } else {
        // One column keeps the order of the two: status, alerts, Peppol, then the invitation
        // group, which is null when no provider gave one.
        for (QWidget* group :
             {static_cast<QWidget*>(status), static_cast<QWidget*>(alerts), static_cast<QWidget*>(peppol), activation})
            if (group)
                column->addWidget(group);
    }
    column->addStretch(1);
    // Read while the old page is in place and put back after the swap, so a refresh or a change of
    // columns keeps the reader's place as far as the scroll bar's range allows.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // takeWidget() passes the old page's ownership to this code; left in place, it would be
    // deleted by setWidget() itself.
    discardWidget(m_scroll->takeWidget());
    m_scroll->setWidget(page);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

} // namespace kv
