/*
 * Builds the dialog that shows one integration in full and runs the two calls it offers, a
 * connection test and an archive download. The constructor makes the run query first, then builds
 * the whole content once, with detailSections deciding which blocks appear. The blocks are filled
 * from the integration handed in, except the list of runs, which is drawn from the query and can
 * be asked for again. After that only the test result and the enabled state of the buttons are
 * changed here. Both calls are coroutines that may outlive the dialog, so they work on local
 * copies and look whether it still exists before touching a member.
 */
#include "features/integrations/ui/detail_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/integrations/logic/integration_forms.h"
#include "features/integrations/logic/integration_rules.h"
#include "features/integrations/ui/connect_client_dialog.h"
#include "features/integrations/ui/integration_card.h"
#include "features/integrations/ui/overview_panel.h"
#include "features/integrations/ui/partner_stand_ins.h"
#include "features/sales/logic/sales_entries.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/exports.h"
#include "services/endpoints/integrations.h"
#include "shell/feature_registry.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace integrations;

namespace {

constexpr int kDetailWidth = 880;
constexpr int kDetailHeight = 620;
constexpr int kHeaderLogo = 48;
// A minimum for the list of runs, not a fixed height: the list can grow inside the scroll area,
// but an empty or loading one still takes 220 pixels.
constexpr int kRunsHeight = 220;
constexpr int kLabelWidth = 200;
constexpr int kNumberWidth = 120;
constexpr int kDateWidth = 86;
constexpr int kTimeWidth = 130;

// The switch has no default, so a compiler can point out a colour added to the enum later. The
// return after it answers for a value outside the four names and gives the same muted ink.
PaletteRole roleOf(StatusColour colour)
{
    switch (colour) {
    case StatusColour::success:
        return PaletteRole::success;
    case StatusColour::error:
        return PaletteRole::error;
    case StatusColour::warning:
        return PaletteRole::warning;
    case StatusColour::muted:
        return PaletteRole::inkMuted;
    }
    return PaletteRole::inkMuted;
}

// The title takes the stretch and wraps, which pushes the trailing widget to the right edge at its
// own width. A null trailing widget leaves the title the whole row. The row lays the widget out
// inside the new box, so the box owns it from then on.
QWidget* section(const QString& title, QWidget* trailing, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 18, 0, 8);
    auto* t = styledLabel(title, TextStyle::titleSmall, {.wrap = true, .parent = box});
    QFont f = t->font();
    f.setWeight(QFont::Bold);
    t->setFont(f);
    row->addWidget(t, 1);
    if (trailing)
        row->addWidget(trailing);
    return box;
}

// One small framed figure with its name above it, both in the ink of the given role. The frame
// uses the same role's colour, thinned to 8 percent for the fill and 30 percent for the edge.
QWidget* counter(const QString& name, std::int64_t value, PaletteRole role, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(u"counter"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(2);
    auto* title = styledLabel(name, TextStyle::labelSmall, {.wrap = true, .parent = box});
    column->addWidget(title);
    auto* v = styledLabel(QString::number(value), TextStyle::titleSmall, {.wrap = true, .parent = box});
    QFont f = v->font();
    f.setWeight(QFont::Bold);
    v->setFont(f);
    column->addWidget(v);
    setTextRole(title, role);
    setTextRole(v, role);
    // The colour is looked up inside the callback and not captured, so a theme change gets the new
    // palette's shade. Only the role, which does not depend on the theme, is kept.
    followTheme(box, [box, role] {
        const QColor colour = roleColour(Palette::current(), role);
        QColor fill = colour;
        fill.setAlphaF(0.08);
        QColor edge = colour;
        edge.setAlphaF(0.3);
        // The selector names the object, so the border and fill stay on this frame and do not
        // reach the labels inside it, which are themselves a kind of QFrame.
        applyStyle(box, {StyleRule(u"QFrame#counter"_s).background(fill).border(edge).radius(8)});
    });
    return box;
}

// An absent value gives an empty string, and callers rely on that: they test isEmpty to pick
// another field in its place.
QString cell(const Json& row, const char* key)
{
    const Json* v = json::at(row, key);
    return json::absent(v) ? QString() : json::textOf(v);
}

// A framed table of lines: number, date, a text, and a last cell (an amount or a badge).
QWidget* table(const std::vector<std::array<QString, 3>>& rows, const std::vector<QWidget*>& lasts, QWidget* parent)
{
    // Rows and last cells are matched by index. A list of last cells that is shorter, or holds a
    // null, simply leaves that line without one. The widgets may come without a parent, since
    // adding them to the line's layout gives them one.
    auto* frame = new QFrame(parent);
    frame->setObjectName(u"detailTable"_s);
    followTheme(frame, [frame] {
        applyStyle(frame, {StyleRule(u"QFrame#detailTable"_s).border(Palette::current().border()).radius(8)});
    });
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(10, 4, 10, 4);
    column->setSpacing(0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* line = new QWidget(frame);
        auto* r = new QHBoxLayout(line);
        r->setContentsMargins(0, 6, 0, 6);
        auto* number = styledLabel(rows[i][0], TextStyle::amount, {.wrap = true, .parent = line});
        // The label is made with wrapping like the others, then told not to wrap: a number broken
        // over two lines in its fixed column would be hard to read as one number.
        number->setWordWrap(false);
        number->setFixedWidth(kNumberWidth);
        r->addWidget(number);
        auto* date =
            styledLabel(rows[i][1], TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted, .parent = line});
        date->setFixedWidth(kDateWidth);
        r->addWidget(date);
        r->addWidget(styledLabel(rows[i][2], TextStyle::bodySmall, {.wrap = true, .parent = line}), 1);
        if (i < lasts.size() && lasts[i])
            r->addWidget(lasts[i]);
        column->addWidget(line);
    }
    return frame;
}

// One section of the dialog: its box and the column its lines go in.
std::pair<QWidget*, QVBoxLayout*> sectionBox(const QString& name)
{
    // The box starts without a parent. It belongs to nobody until the caller adds it to a layout
    // that is installed on a widget, so each builder has to return it and its caller has to place
    // it.
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    return {box, column};
}

// Open and copy of an authorisation address, the two buttons under it.
QHBoxLayout* authorisationButtons(QWidget* context, QWidget* parent, const QString& url)
{
    // The layout is returned without a parent and the caller must add it to its own, while the
    // buttons already belong to the given parent. The two widgets have different parts: the
    // context is where the action is carried out and bounds the life of the connections, the
    // parent only holds the buttons.
    auto* buttons = new QHBoxLayout;
    auto* openButton = makeButton(u"oauthOpen"_s, ButtonVariant::Outlined, parent);
    openButton->setText(Strings::of(u"disc.int.oauth_open"_s));
    // The address is captured by value, because the summary or test result it came from may be
    // gone or replaced by the time of the click.
    QObject::connect(openButton, &QPushButton::clicked, context,
                     [context, url] { openAuthorisationAddress(context, url); });
    buttons->addWidget(openButton);
    auto* copyButton = makeButton(u"oauthCopy"_s, ButtonVariant::Text, parent);
    copyButton->setText(Strings::of(u"integrations.connector_copy"_s));
    QObject::connect(copyButton, &QPushButton::clicked, context,
                     [context, url] { copyAuthorisationAddress(context, url); });
    buttons->addWidget(copyButton);
    buttons->addStretch(1);
    return buttons;
}

// A JSON number goes to the formatter as a double and anything else as its text, so an amount sent
// as 12.5 and one sent as "12.5" are both accepted. An absent amount gives an empty cell and not a
// zero, which would read as a real figure.
QString amountText(const Json& row)
{
    const Json* v = json::at(row, "amount");
    if (json::absent(v))
        return {};
    const QVariant value = v->is_number() ? QVariant(v->get<double>()) : QVariant(json::textOf(v));
    return formatAmount(value, AppPreferences::instance().state.value().numberFormat,
                        AppLocale::instance().code.value());
}

} // namespace

// The query has to exist before buildContent, because runsSection hands the pointer to the widget
// that draws the results. The members are set in the initialiser list for the same reason: every
// section reads them while the constructor is still running.
DetailDialog::DetailDialog(ApiClient& api, DossierToken token, Integration integration, std::function<void()> onChanged,
                           QString zone, const DraftMandateCard* mandateCard, QWidget* parent)
    : WideAlertDialog(parent), m_api(api), m_token(std::move(token)), m_integration(std::move(integration)),
      m_onChanged(std::move(onChanged)), m_zone(std::move(zone)), m_mandateCard(mandateCard)
{
    setObjectName(u"integrationDetailDialog"_s);
    setTone(DialogTone::neutral);
    const DossierToken company = m_token;
    const QString slug = m_integration.slug;
    // The query's function holds its own copies of the token and slug and a reference to the
    // client, not the dialog, so a call under way does not read the dialog's members.
    m_runs = new LiveQuery<std::vector<IntegrationRun>>(
        [&api = m_api, company, slug]() -> QCoro::Task<std::vector<IntegrationRun>> {
            co_return co_await api.integrations().integrationRuns(company, slug);
        },
        {}, this);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"detailScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area has a fixed size, so the dialog keeps its shape whatever the sections add up
    // to; longer content scrolls inside it.
    scroll->setFixedSize(kDetailWidth, kDetailHeight);
    scroll->setWidget(buildContent());
    setContent(scroll);
    // An integration that is only announced is not asked for its runs. For the others the first
    // load starts here, once the widgets that show it have been built.
    if (!m_integration.isComingSoon())
        m_runs->run();
}

// The query is a child object of the dialog, and QObject deletes children only after this body has
// run, so the pointer is still valid here.
DetailDialog::~DetailDialog() { m_runs->dispose(); }

// Puts the sections together from top to bottom in a fixed order: header, description,
// capabilities, connection, mandate card, overview, settings, runs. It is called once, from the
// constructor. The connection section is added without a condition, since it also has words for an
// integration that is not connected; each of the others after the description depends on its flag.
QWidget* DetailDialog::buildContent()
{
    const DetailSections sections = detailSections(m_integration);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // The 12 pixels on the right keep the text clear of the vertical scroll bar.
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(6);

    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new IntegrationLogo(m_integration, kHeaderLogo, content), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    auto* name = styledLabel(m_integration.name, TextStyle::titleLarge, {.wrap = true, .parent = content});
    name->setObjectName(u"detailName"_s);
    QFont nameFont = name->font();
    nameFont.setWeight(QFont::Bold);
    name->setFont(nameFont);
    titles->addWidget(name);
    auto* badges = new QHBoxLayout;
    badges->setSpacing(8);
    const StatusBadgeRule rule = statusBadgeOf(m_integration);
    const BadgeInk ink = badgeInk(rule.colour);
    badges->addWidget(
        new StatusBadge(Strings::of(rule.labelKey), ink, makeIcon(rule.icon, ink.colour()), false, content));
    badges->addWidget(
        new StatusBadge(wordText(u"integration.category."_s, m_integration.category), PaletteRole::inkMuted,
                        makeIcon(categoryIcon(m_integration.category), PaletteRole::inkMuted), false, content));
    badges->addStretch(1);
    titles->addLayout(badges);
    head->addLayout(titles, 1);
    auto* close = makeButton(u"close"_s, ButtonVariant::Text, content);
    close->setIcon(makeIcon(icon::close, PaletteRole::ink));
    close->setToolTip(Strings::of(u"common.close"_s));
    // Closing gives no result: the dialog only shows things, and its caller throws the answer
    // away.
    connect(close, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    head->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(head);
    column->addWidget(styledLabel(m_integration.description, TextStyle::bodyMedium, {.wrap = true, .parent = content}));

    if (sections.capabilities) {
        column->addWidget(section(Strings::of(u"integrations.details_capabilities"_s), nullptr, content));
        auto* chips = new QWidget(content);
        auto* flow = new FlowLayout(6, chips, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString& capability : m_integration.capabilities)
            flow->addWidget(capabilityChip(capability, chips));
        column->addWidget(chips);
    }
    column->addWidget(connectionSection());
    if (sections.mandateCard) {
        if (m_mandateCard && m_mandateCard->make)
            column->addWidget(m_mandateCard->make(content, m_api, m_token));
        else
            column->addWidget(draftMandateCard(m_api, m_token, content));
    }
    if (sections.overviewPanel)
        column->addWidget(
            new IntegrationOverviewPanel(m_api, m_token, m_integration.slug, m_onChanged, m_zone, {}, content));
    if (sections.settings)
        column->addWidget(settingsSection());
    if (sections.runs)
        column->addWidget(runsSection());
    // The stretch takes up spare height at the bottom, so a short dialog keeps its sections
    // together at the top and does not spread them out.
    column->addStretch(1);
    return content;
}

// Has three outcomes. Without a connection it shows one muted line and returns early, so
// everything after may read the connection. With a connection and a last result it adds the
// summary and the sections allowed by detailSections. With a connection but no result yet, only
// the deposits section can follow.
QWidget* DetailDialog::connectionSection()
{
    const Palette& pal = Palette::current();
    auto [box, column] = sectionBox(u"connectionSection"_s);
    column->setSpacing(6);
    column->addWidget(section(Strings::of(u"integrations.details_connection"_s), nullptr, box));
    if (!m_integration.connection) {
        column->addWidget(
            styledLabel(Strings::of(m_integration.isComingSoon() ? u"integrations.details_coming_soon"_s
                                                                 : u"integrations.details_not_connected"_s),
                        TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted, .parent = box}));
        return box;
    }
    // A reference into the member, not a copy. It holds for the length of this method because
    // nothing here replaces the integration, and what the buttons need later is copied into their
    // handlers.
    const IntegrationConnection& c = *m_integration.connection;
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    const PaletteRole colour = roleOf(connectionColour(c.status));
    // A status other than the two named here, including one added by the service later, falls to
    // the broken link, so an unknown state is not shown as connected.
    const QString iconName = c.status == u"connected" ? u"link"_s
                             : c.status == u"error"   ? u"error_outline"_s
                                                      : u"link_off"_s;
    auto* badge = new StatusBadge(wordText(u"integrations.connection."_s, c.status), colour, makeIcon(iconName, colour),
                                  false, box);
    badge->setObjectName(u"connectionBadge"_s);
    row->addWidget(badge);
    // A connection that has not synchronised yet has no date, and gets its own sentence in place
    // of a formatted empty one. A date is written in the dialog's zone, as in the list of runs.
    row->addWidget(styledLabel(c.lastSyncAt ? Strings::of(u"integrations.last_sync"_s,
                                                          {{u"date"_s, dateTimeFormat(m_zone).format(*c.lastSyncAt)}})
                                            : Strings::of(u"integrations.never_synced"_s),
                               TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted, .parent = box}),
                   1);
    column->addLayout(row);
    if (c.lastResult) {
        const IntegrationSyncSummary& last = *c.lastResult;
        if (const auto summary = summaryText(last))
            column->addWidget(styledLabel(*summary, TextStyle::bodyMedium, {.wrap = true, .parent = box}));
        if (last.message && (last.documents || last.bankTransactions || last.fixedAssets))
            column->addWidget(styledLabel(*last.message, TextStyle::bodySmall,
                                          {.wrap = true, .tone = TextTone::muted, .parent = box}));
        const DetailSections sections = detailSections(m_integration);
        if (sections.connectorDeposits)
            column->addWidget(depositsSection(last));
        if (sections.bookings)
            column->addWidget(bookingsSection(last));
        if (sections.missingDocuments)
            column->addWidget(missingSection(last));
    } else if (detailSections(m_integration).connectorDeposits) {
        // An empty summary stands for "nothing reported yet", so that the help text, and the
        // export button where there is one, are available before the first synchronisation. The
        // temporary lasts until the call returns, and the section copies whatever its buttons
        // keep.
        column->addWidget(depositsSection(IntegrationSyncSummary{}));
    }
    (void)pal;
    return box;
}

// Each block depends on what the summary holds: title and help in any case, the authorisation box,
// the folder, then the counters with the addresses and the history. The slug "wings" changes the
// title and help and adds the export button; other slugs get the general texts with the
// integration's name put in.
QWidget* DetailDialog::depositsSection(const IntegrationSyncSummary& last)
{
    const bool wings = m_integration.slug == u"wings";
    const StringArgs name{{u"name"_s, m_integration.name}};
    auto [box, column] = sectionBox(u"depositsSection"_s);
    QWidget* trailing = nullptr;
    if (wings) {
        // The member is set only on this path. It stays null for other integrations, which is why
        // exportWings tests it before using the button.
        m_wings = makeButton(u"wingsExport"_s, ButtonVariant::Outlined, box);
        m_wings->setText(Strings::of(u"integrations.wings_export"_s));
        m_wings->setIcon(makeIcon(icon::archive, PaletteRole::accent));
        connect(m_wings, &QPushButton::clicked, this,
                [this] { launch([this]() -> QCoro::Task<void> { co_await exportWings(); }, u"wings export"_s); });
        trailing = m_wings;
    }
    column->addWidget(section(wings ? Strings::of(u"integrations.wings_title"_s)
                                    : Strings::of(u"integrations.connector_title"_s, name),
                              trailing, box));
    column->addWidget(styledLabel(wings ? Strings::of(u"integrations.wings_help"_s)
                                        : Strings::of(u"integrations.connector_help"_s, name),
                                  TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted, .parent = box}));
    // The comparison is with an optional: an unknown state differs from true as well. So an
    // address is offered when connected is false or not reported, and hidden only when the summary
    // says true.
    if (last.authorizeUrl && !last.authorizeUrl->isEmpty() && last.connected != true) {
        auto* authorize = new QFrame(box);
        authorize->setObjectName(u"authorizeBox"_s);
        followTheme(authorize, [authorize] {
            QColor fill = Palette::current().accent();
            fill.setAlphaF(0.08);
            applyStyle(authorize, {StyleRule(u"QFrame#authorizeBox"_s).background(fill).radius(8)});
        });
        auto* a = new QVBoxLayout(authorize);
        a->addWidget(styledLabel(Strings::of(u"integrations.connector_authorize"_s), TextStyle::labelMedium,
                                 {.wrap = true, .parent = authorize}));
        auto* address = styledLabel(*last.authorizeUrl, TextStyle::amount, {.wrap = true, .parent = authorize});
        // The address can be selected with the mouse, which allows part of it to be taken where
        // the copy button takes the whole.
        address->setTextInteractionFlags(Qt::TextSelectableByMouse);
        a->addWidget(address);
        a->addLayout(authorisationButtons(this, authorize, *last.authorizeUrl));
        column->addWidget(authorize);
    }
    if (last.folder && !last.folder->isEmpty())
        column->addWidget(styledLabel(Strings::of(u"integrations.connector_folder"_s, {{u"name"_s, *last.folder}}),
                                      TextStyle::bodyMedium, {.wrap = true, .parent = box}));
    // This tests whether a figure was reported, not whether it is above zero. A sentTotal of 0
    // with no pending still shows four counters, all at 0, while a summary with neither figure
    // shows no counters, addresses or history.
    if (last.sentTotal || last.pending) {
        auto* counters = new QWidget(box);
        auto* flow = new FlowLayout(8, counters, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->addWidget(counter(Strings::of(u"integrations.wings_sent_total"_s), last.sentTotal.value_or(0),
                                PaletteRole::success, counters));
        flow->addWidget(counter(Strings::of(u"integrations.wings_sent_24h"_s), last.sent24h.value_or(0),
                                PaletteRole::accent, counters));
        flow->addWidget(counter(Strings::of(u"integrations.wings_pending"_s), last.pending.value_or(0),
                                PaletteRole::warning, counters));
        flow->addWidget(counter(Strings::of(u"integrations.wings_failed"_s), last.failedTotal.value_or(0),
                                PaletteRole::error, counters));
        // Unlike the four before it, this counter is left out when the figure is missing: a zero
        // would claim that nothing was booked when in fact nothing was reported.
        if (last.bookedRemote)
            flow->addWidget(counter(Strings::of(u"integrations.connector_booked"_s), *last.bookedRemote,
                                    PaletteRole::success, counters));
        column->addWidget(counters);
        if (!last.addresses.isEmpty())
            column->addWidget(
                styledLabel(last.addresses.join(u" · "_s), TextStyle::amount, {.wrap = true, .parent = box}));
        if (!last.history.empty()) {
            std::vector<std::array<QString, 3>> rows;
            std::vector<QWidget*> badges;
            // Takes at most the first 30 entries in the order received, so 45 entries give 30 rows
            // and 12 give 12. The explicit template argument makes both sides of the minimum the
            // same type.
            for (std::size_t i = 0; i < std::min<std::size_t>(30, last.history.size()); ++i) {
                const Json& h = last.history[i];
                const QString remote = cell(h, "remote_number");
                // The third column shows the number given at the other end, and falls back to the
                // address the item was sent to when there is no such number.
                rows.push_back({cell(h, "number"), cell(h, "date"), remote.isEmpty() ? cell(h, "email_to") : remote});
                const auto [key, colour] = depositStatus(cell(h, "status"));
                // The badge is made without a parent and gets one when the table adds it to its
                // line. It must therefore reach the table, at the same index as its row.
                badges.push_back(new StatusBadge(Strings::of(key), roleOf(colour), {}, false));
            }
            column->addWidget(table(rows, badges, box));
        }
    }
    return box;
}

// Shows one sentence with the booked, total and remaining figures, then a table of the entries
// that failed. Missing figures count as 0 in the sentence. The table and its heading appear only
// when there are errors.
QWidget* DetailDialog::bookingsSection(const IntegrationSyncSummary& last)
{
    auto [box, column] = sectionBox(u"bookingsSection"_s);
    column->addWidget(section(Strings::of(u"integrations.winauditor_booking_title"_s), nullptr, box));
    auto* line = new QHBoxLayout;
    auto* mark = new QLabel(box);
    setIconPixmap(mark, icon::book, PaletteRole::success, 16);
    line->addWidget(mark);
    line->addWidget(styledLabel(Strings::plural(u"integrations.winauditor_booking_summary"_s, last.booked.value_or(0),
                                                {{u"booked"_s, QString::number(last.booked.value_or(0))},
                                                 {u"total"_s, QString::number(last.bookedTotal.value_or(0))},
                                                 {u"remaining"_s, QString::number(last.toBook.value_or(0))}}),
                                TextStyle::bodyMedium, {.wrap = true, .parent = box}),
                    1);
    column->addLayout(line);
    if (!last.bookingErrors.empty()) {
        column->addWidget(
            styledLabel(Strings::plural(u"integrations.winauditor_booking_errors"_s, last.bookingErrors.size(),
                                        {{u"n"_s, QString::number(last.bookingErrors.size())}}),
                        TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted, .parent = box}));
        std::vector<std::array<QString, 3>> rows;
        std::vector<QWidget*> amounts;
        // The heading gives the full number of errors but the table stops at 50: with 80 errors it
        // says 80 and lists the first 50.
        for (std::size_t i = 0; i < std::min<std::size_t>(50, last.bookingErrors.size()); ++i) {
            const Json& e = last.bookingErrors[i];
            const QString number = cell(e, "number");
            const QString party = cell(e, "party");
            // An entry without a number is shown by its ref. The party goes before the reason when
            // known, so party "A" and reason "closed" give "A · closed", and without a party the
            // cell is just "closed", with no stray separator.
            rows.push_back({number.isEmpty() ? cell(e, "ref") : number, cell(e, "date"),
                            party.isEmpty() ? cell(e, "reason") : party + u" · "_s + cell(e, "reason")});
            amounts.push_back(styledLabel(amountText(e), TextStyle::amount, {.wrap = true}));
        }
        column->addWidget(table(rows, amounts, box));
    }
    return box;
}

QWidget* DetailDialog::missingSection(const IntegrationSyncSummary& last)
{
    auto [box, column] = sectionBox(u"missingSection"_s);
    // The reported count wins over the length of the list, because the list may be only part of
    // it. With a count of 240 and 150 items the title says 240 and the table shows 100; with no
    // count the title says 150.
    const std::int64_t count = last.missing.value_or(std::int64_t(last.missingItems.size()));
    column->addWidget(section(
        Strings::of(u"integrations.winauditor_missing_title"_s, {{u"n"_s, QString::number(count)}}), nullptr, box));
    // The sentence for "none missing" depends on the list, not on the count in the title, and
    // returning here avoids an empty framed table.
    if (last.missingItems.empty()) {
        column->addWidget(styledLabel(Strings::of(u"integrations.winauditor_missing_none"_s), TextStyle::bodyMedium,
                                      {.wrap = true, .tone = TextTone::success, .parent = box}));
        return box;
    }
    std::vector<std::array<QString, 3>> rows;
    std::vector<QWidget*> amounts;
    for (std::size_t i = 0; i < std::min<std::size_t>(100, last.missingItems.size()); ++i) {
        const Json& m = last.missingItems[i];
        const QString party = cell(m, "party");
        rows.push_back({cell(m, "number"), cell(m, "date"),
                        party.isEmpty() ? cell(m, "type_label") : party + u" · "_s + cell(m, "type_label")});
        amounts.push_back(styledLabel(amountText(m), TextStyle::amount, {.wrap = true}));
    }
    column->addWidget(table(rows, amounts, box));
    return box;
}

// Lists the stored settings, read-only, and prepares the place for the test result. The order
// matters: the test button is made before m_testColumn, and refreshTest takes a column that is set
// as the sign that the button exists too. The first call to refreshTest, at the end, finds no
// result and leaves the area empty.
QWidget* DetailDialog::settingsSection()
{
    auto [box, column] = sectionBox(u"settingsSection"_s);
    m_test = makeButton(u"test"_s, ButtonVariant::Outlined, box);
    m_test->setText(Strings::of(u"integrations.test"_s));
    m_test->setIcon(makeIcon(icon::networkCheck, PaletteRole::accent));
    connect(m_test, &QPushButton::clicked, this,
            [this] { launch([this]() -> QCoro::Task<void> { co_await runTest(); }, u"integration test"_s); });
    column->addWidget(section(Strings::of(u"integrations.details_config"_s), m_test, box));
    const auto stored = storedSettings(m_integration);
    if (stored.empty())
        column->addWidget(styledLabel(Strings::of(u"integrations.details_config_empty"_s), TextStyle::bodySmall,
                                      {.wrap = true, .tone = TextTone::muted, .parent = box}));
    for (const auto& [key, value] : stored) {
        auto* row = new QHBoxLayout;
        // The key itself is the name until a schema field with the same key offers a label that is
        // not empty. A stored key that the schema does not know is therefore still listed, under
        // its raw key.
        QString name = key;
        for (const IntegrationConfigField& f : m_integration.configSchema)
            if (f.key == key && !f.label.isEmpty())
                name = f.label;
        auto* keyLabel =
            styledLabel(name, TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted, .parent = box});
        keyLabel->setFixedWidth(kLabelWidth);
        row->addWidget(keyLabel);
        auto* valueLabel = styledLabel(value.isEmpty() ? Strings::of(u"common.none_option"_s) : value,
                                       TextStyle::amount, {.wrap = true, .parent = box});
        // The object name is built from the key and not from the label, so it does not change with
        // the wording.
        valueLabel->setObjectName(u"setting_"_s + key);
        valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(valueLabel, 1);
        column->addLayout(row);
    }
    m_testBox = new QWidget(box);
    m_testColumn = new QVBoxLayout(m_testBox);
    m_testColumn->setContentsMargins(0, 8, 0, 0);
    column->addWidget(m_testBox);
    refreshTest();
    return box;
}

// Goes from the most specific text to the most general: the failure of the call itself, then the
// service's own message, then a standard sentence for passed or failed. It is empty when no test
// has ended.
QString DetailDialog::testText() const
{
    if (m_testError)
        return *m_testError;
    if (!m_lastTest)
        return {};
    if (!m_lastTest->message.isEmpty())
        return m_lastTest->message;
    return Strings::of(m_lastTest->ok ? u"integrations.test_ok"_s : u"integrations.test_failed"_s);
}

// Redraws the test area from three members: m_testing, m_lastTest and m_testError. It clears the
// area first, so it can be called after any change to them without leaving an older result behind.
// Call it after setting the members, never before, since it keeps no state of its own.
void DetailDialog::refreshTest()
{
    // The column is null when the settings section was not built, and then m_test has not been set
    // by it either, so nothing below may run.
    if (!m_testColumn)
        return;
    clearLayout(m_testColumn);
    // The button refuses a second test while one runs; the keyboard on it waits there.
    setEnabledKeepingFocus(m_test, !m_testing);
    if (m_testing)
        m_testColumn->addWidget(new Spinner(16, m_testBox), 0, Qt::AlignLeft);
    // While a test runs both values are empty, because runTest resets them, so the area ends here
    // with only the spinner.
    if (!m_lastTest && !m_testError)
        return;
    // Green needs a result that says ok and no error from the call. A call that came through but
    // reported a failed test is shown in the error colour, just like one that did not come
    // through.
    const bool ok = m_lastTest && m_lastTest->ok && !m_testError;
    const QColor colour = ok ? Palette::current().success() : Palette::current().error();
    auto* result = new QFrame(m_testBox);
    result->setObjectName(u"testResult"_s);
    QColor fill = colour;
    fill.setAlphaF(0.08);
    QColor edge = colour;
    edge.setAlphaF(0.3);
    applyStyle(result, {StyleRule(u"QFrame#testResult"_s).background(fill).border(edge).radius(8)});
    auto* row = new QHBoxLayout(result);
    auto* mark = new QLabel(result);
    mark->setPixmap(makeIcon(ok ? icon::checkCircle : icon::errorOutline, colour).pixmap(16, 16));
    row->addWidget(mark);
    auto* text = styledLabel(testText(), TextStyle::bodyMedium, {.wrap = true, .colour = colour, .parent = result});
    text->setObjectName(u"testText"_s);
    row->addWidget(text, 1);
    m_testColumn->addWidget(result);
    // The address is looked at whatever the outcome: a test can report that it failed precisely
    // while handing over the page where access is granted.
    if (m_lastTest && m_lastTest->authorizeUrl && !m_lastTest->authorizeUrl->isEmpty()) {
        m_testColumn->addLayout(authorisationButtons(this, m_testBox, *m_lastTest->authorizeUrl));
    }
}

// The box is built once, while its rows are rebuilt from the query's data through the function
// given to LiveResults. The refresh button and the last callback both run the same query again, so
// there is one source for the list.
QWidget* DetailDialog::runsSection()
{
    auto [box, column] = sectionBox(u"runsSection"_s);
    auto* refresh = makeButton(u"runsRefresh"_s, ButtonVariant::Text, box);
    refresh->setIcon(makeIcon(icon::refresh, PaletteRole::ink));
    refresh->setToolTip(Strings::of(u"common.refresh"_s));
    connect(refresh, &QPushButton::clicked, this, [this] { m_runs->run(); });
    column->addWidget(section(Strings::of(u"integrations.details_runs"_s), refresh, box));
    auto* results = new LiveResults<std::vector<IntegrationRun>>(
        m_runs,
        [this](const std::vector<IntegrationRun>& runs) -> QWidget* {
            auto* list = new QWidget;
            auto* l = new QVBoxLayout(list);
            l->setContentsMargins(0, 0, 0, 0);
            if (runs.empty()) {
                auto* empty = styledLabel(Strings::of(u"integrations.runs_empty"_s), TextStyle::bodySmall,
                                          {.wrap = true, .tone = TextTone::muted, .parent = list});
                empty->setAlignment(Qt::AlignCenter);
                l->addWidget(empty);
            }
            for (const IntegrationRun& run : runs)
                l->addWidget(runRow(run));
            // The stretch keeps a few rows at the top of the minimum height and does not spread
            // them over it.
            l->addStretch(1);
            return list;
        },
        [this] { m_runs->run(); }, box);
    results->setObjectName(u"runs"_s);
    results->setMinimumHeight(kRunsHeight);
    column->addWidget(results);
    return box;
}

// One line for a run: time, status badge, and up to two texts. The row has no parent here and gets
// one from the list's layout.
QWidget* DetailDialog::runRow(const IntegrationRun& run)
{
    auto* row = new QWidget;
    row->setObjectName(u"runRow"_s);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    // The start time is preferred and the finish time stands in for it. A run with neither still
    // gets its row, with the "none" text in the time column, so the columns stay in line.
    const std::optional<QDateTime> at = run.startedAt ? run.startedAt : run.finishedAt;
    auto* when = styledLabel(at ? dateTimeFormat(m_zone).format(*at) : Strings::of(u"common.none_option"_s),
                             TextStyle::amount, {.wrap = true, .parent = row});
    when->setWordWrap(false);
    when->setFixedWidth(kTimeWidth);
    line->addWidget(when, 0, Qt::AlignTop);
    const PaletteRole colour = roleOf(runColour(run.status));
    const QString iconName = run.status == u"success"   ? u"check_circle"_s
                             : run.status == u"error"   ? u"error_outline"_s
                             : run.status == u"running" ? u"hourglass_empty"_s
                                                        : u"radio_button_unchecked"_s;
    line->addWidget(new StatusBadge(wordText(u"integrations.run_status."_s, run.status), colour,
                                    makeIcon(iconName, colour), false, row),
                    0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    const auto summary = summaryText(run.summary);
    // The summary comes first, then the message, then the "none" text. A message that is present
    // but empty counts as present here, and gives an empty line.
    texts->addWidget(styledLabel(summary.value_or(run.message.value_or(Strings::of(u"common.none_option"_s))),
                                 TextStyle::bodyMedium, {.wrap = true, .parent = row}));
    // The message gets a line of its own only when the summary has taken the first one; without a
    // summary it is already shown there and would appear twice.
    if (summary && run.message && !run.message->isEmpty())
        texts->addWidget(
            styledLabel(*run.message, TextStyle::bodySmall,
                        {.wrap = true,
                         .colour = run.status == u"error" ? Palette::current().error() : Palette::current().inkMuted(),
                         .parent = row}));
    line->addLayout(texts, 1);
    return row;
}

// Runs one test and ends with exactly one of m_lastTest and m_testError set when the call returns
// or throws a standard exception. The outcome is gathered in locals, so that the check on the
// dialog comes before any member is written.
QCoro::Task<void> DetailDialog::runTest()
{
    // The disabled button already holds back a second click; this check also covers a call that
    // does not come from the button.
    if (m_testing)
        co_return;
    QPointer<DetailDialog> self(this);
    m_testing = true;
    // The old outcome is dropped before the call, so an earlier success is not left on show beside
    // the spinner.
    m_lastTest.reset();
    m_testError.reset();
    refreshTest();
    const DossierToken company = m_token;
    const QString slug = m_integration.slug;
    // The client is reached through a local pointer and the token and slug through copies, so the
    // call needs nothing from the dialog while it waits.
    ApiClient* api = &m_api;
    std::optional<IntegrationTestResult> result;
    std::optional<QString> failure;
    try {
        IntegrationTestResult got = co_await api->integrations().testIntegration(company, slug);
        result = got;
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // The dialog can be closed while the call waits. The pointer is then null, and the members and
    // widgets below no longer exist.
    if (!self)
        co_return;
    m_lastTest = result;
    m_testError = failure;
    m_testing = false;
    refreshTest();
}

// Fetches the archive, then lets the user save it. The button stays disabled through both steps,
// because m_exporting is cleared only after the saving has ended. A failed fetch shows a message
// for five seconds and frees the button in the same way.
QCoro::Task<void> DetailDialog::exportWings()
{
    if (m_exporting || !m_wings)
        co_return;
    QPointer<DetailDialog> self(this);
    m_exporting = true;
    // One export at a time; the keyboard on the button waits there for the file.
    setEnabledKeepingFocus(m_wings, false);
    const DossierToken company = m_token;
    ApiClient* api = &m_api;
    std::optional<DownloadedFile> file;
    std::optional<QString> failure;
    try {
        DownloadedFile got = co_await api->exports().downloadWingsExport(company);
        file = std::move(got);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self)
        co_return;
    if (file) {
        // Name and bytes are copied into locals that live in the coroutine's frame, so they last
        // for as long as the saving is suspended.
        const QString name = file->fileName;
        const QByteArray bytes = file->bytes;
        (void)co_await saveFileWithFeedback(this, name, bytes);
        // The saving is a second wait, during which the dialog can be closed again, so the first
        // check no longer says anything about the lines below.
        if (!self)
            co_return;
    } else if (failure) {
        MessageBar::show(this, *failure, kErrorBarColour, std::chrono::seconds(5));
    }
    m_exporting = false;
    setEnabledKeepingFocus(m_wings, true);
}

// The arguments other than the context and the client are taken by value, since a coroutine can go
// on after the caller's own variables are gone. It ends once the dialog has been closed, and
// passes no result back: changes are reported through onChanged.
QCoro::Task<void> showDetailDialog(QWidget* context, ApiClient& api, DossierToken token, Integration integration,
                                   std::function<void()> onChanged, QString zone)
{
    // Without a navigator above the context there is nowhere to show a dialog, so the call ends
    // quietly, before the dialog is created and would need an owner.
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    const auto* mandateCard = FeatureRegistry::find<DraftMandateCard>(context);
    auto* dialog = new DetailDialog(api, std::move(token), std::move(integration), std::move(onChanged),
                                    std::move(zone), mandateCard);
    DialogOptions options;
    options.name = u"integration-detail"_s;
    (void)co_await navigator->showDialog(dialog, options);
}

} // namespace kv
