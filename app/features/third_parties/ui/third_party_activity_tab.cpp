/*
 * Shows one party's register status and its list of past checks, and runs a new check when the
 * button is pressed. The constructor builds the fixed widgets once, then draws them empty and
 * starts load(), which reads the history. load(), checkNow() and the theme signal change members
 * at most and leave the display to redraw(), which rewrites the header and rebuilds the rows
 * through checkRow(). The header prefers the party's own values and falls back to the summary that
 * comes with the history. Both coroutines hold a QPointer to the tab, because it can be destroyed
 * while a request is pending.
 */
#include "features/third_parties/ui/third_party_activity_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include "features/third_parties/ui/party_marks.h"
#include "features/third_parties/ui/third_party_sheet_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/third_parties.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/screen_action.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

QString actText(const QString& key, const StringArgs& args = {}) { return Strings::of(key, args); }

// Turns a service status into its text: "active" gives the key "activity.status.active", while an
// empty or unfamiliar value gives "activity.status.unknown", so no key is looked up that was built
// from an unexpected word.
QString actStatus(const QString& status)
{
    return actText(u"activity.status."_s + (status == u"active" || status == u"inactive" ? status : u"unknown"_s));
}

// The status's icon in a square tinted with its colour, before the header's title.
class ActivityStatusMark : public QWidget {
public:
    static constexpr int kSize = 44;
    explicit ActivityStatusMark(QWidget* parent) : QWidget(parent)
    {
        setObjectName(u"tpActivityMark"_s);
        setFixedSize(kSize, kSize);
    }
    // Takes the icon by name and the colour by value, so a theme change needs a fresh call with
    // the new colour. update() only schedules the repaint, which makes several calls in a row
    // cheap.
    void setStatus(QString icon, QColor colour)
    {
        m_icon = std::move(icon);
        m_colour = colour;
        update();
    }
    // An empty name means that no status has been set yet; paintEvent() then draws the tinted
    // square alone.
    const QString& icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The fill is a copy of the status colour at 12 % opacity, so the icon drawn over it in
        // the full colour stands out from its own background.
        QColor fill = m_colour;
        fill.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), Radii::control, Radii::control);
        // The inset of 10 on each side leaves a 24 by 24 square for the icon: 44 - 2 * 10 = 24.
        if (!m_icon.isEmpty())
            drawIcon(p, QRectF(rect()).adjusted(10, 10, -10, -10), m_icon, m_colour);
    }

private:
    QString m_icon;
    QColor m_colour;
};

} // namespace

// The party is taken by value and kept as the tab's own copy, which checkNow() later replaces with
// the checked one. The api is held by reference and must outlive the tab.
ThirdPartyActivityTab::ThirdPartyActivityTab(ApiClient& api, DossierToken companyToken, ThirdParty party, QString zone,
                                             QWidget* parent)
    : QWidget(parent), m_api(api), m_token(std::move(companyToken)), m_party(std::move(party)), m_zone(std::move(zone))
{
    setObjectName(u"tpActivityTab"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The content follows the viewport's width, which lets the wrapping labels break their lines
    // instead of widening the page.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(Spacing::gap());
    auto* header = new QHBoxLayout();
    auto* mark = new ActivityStatusMark(content);
    // The member is a plain QWidget pointer because the mark's class is local to this source file;
    // redraw() casts it back.
    m_mark = mark;
    header->addWidget(mark, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    m_title = styledLabel(QString(), TextStyles::titleMedium(),
                          {.name = u"tpActivityTitle"_s, .wrap = true, .parent = content});
    m_facts = styledLabel(QString(), TextStyles::bodySmall(),
                          {.name = u"tpActivityFacts"_s, .wrap = true, .parent = content});
    setTextTone(m_facts, TextTone::muted);
    texts->addWidget(m_title);
    texts->addWidget(m_facts);
    header->addLayout(texts, 1);
    m_check = makeButton(u"tpActivityCheck"_s, ButtonVariant::Outlined, content);
    m_check->setIcon(makeIcon(u"fact_check", PaletteRole::ink));
    // A clicked handler cannot await, so the coroutine is handed to launch(). checkNow() itself
    // refuses a second run while one is pending.
    connect(m_check, &QPushButton::clicked, this, [this] { launch(checkNow(), u"third party activity check"_s); });
    header->addWidget(m_check, 0, Qt::AlignTop);
    column->addLayout(header);
    m_cessation = styledLabel(QString(), TextStyles::bodyMedium(),
                              {.name = u"tpActivityCessation"_s, .wrap = true, .parent = content});
    setTextColour(m_cessation, toneColour(Tone::amber));
    column->addWidget(m_cessation);
    m_errorLabel = styledLabel(QString(), TextStyles::bodySmall(),
                               {.name = u"tpActivityError"_s, .wrap = true, .parent = content});
    setTextTone(m_errorLabel, TextTone::error);
    column->addWidget(m_errorLabel);
    auto* hint =
        styledLabel(actText(u"activity.nightly_hint"_s), TextStyles::bodySmall(), {.wrap = true, .parent = content});
    setTextTone(hint, TextTone::muted);
    column->addWidget(hint);
    column->addWidget(
        styledLabel(actText(u"activity.history_title"_s), TextStyles::titleSmall(), {.wrap = true, .parent = content}));
    // This layout stays for the tab's whole life; redraw() empties and refills it. The stretch
    // added after it keeps a short history at the top.
    m_rows = new QVBoxLayout();
    column->addLayout(m_rows);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    // The status's title and mark and the checks' icons and badges are drawn in the theme they
    // were shown in: made again in one chosen meanwhile.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &ThirdPartyActivityTab::redraw);
    // The first redraw gives the labels their texts and hides the empty error and cessation lines
    // before any answer is in. Loading comes last because its redraw needs every widget made
    // above.
    redraw();
    launch(load(), u"third party activity"_s);
}

// Reads the history and redraws. It serves both the first display and the refresh after a check,
// and emits settled() whether the read succeeded or failed, provided the tab still exists.
QCoro::Task<void> ThirdPartyActivityTab::load()
{
    QPointer<ThirdPartyActivityTab> self(this);
    // The results are kept in locals until the tab is known to be alive; nothing is written to a
    // member before the check on self.
    std::optional<ThirdPartyActivityHistory> history;
    QString failure;
    try {
        history = co_await m_api.thirdParties().thirdPartyActivityHistory(m_token, m_party.id);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // The tab may have been closed during the request. Reading or writing a member past this point
    // would then touch a destroyed object.
    if (!self)
        co_return;
    // A failed refresh leaves the earlier history on display. Its message is stored only when
    // there is no history to show.
    if (history)
        m_history = std::move(history);
    else if (!m_history)
        m_loadError = failure;
    redraw();
    Q_EMIT settled();
}

// Asks the service to check the party now, takes over the party it returns, then reads the history
// again so that the new check can appear among the rows. A failure puts its message in m_error
// instead.
QCoro::Task<void> ThirdPartyActivityTab::checkNow()
{
    // Only one check runs at a time, and a party whose id is below 1 has nothing to ask about;
    // redraw() disables the button under the same two conditions.
    if (m_checking || m_party.id < 1)
        co_return;
    QPointer<ThirdPartyActivityTab> self(this);
    m_error.clear();
    // The step below captures these locals by reference. They live in this coroutine's frame,
    // which lasts until runAction() has been awaited.
    const DossierToken token = m_token;
    const std::int64_t id = m_party.id;
    std::optional<ThirdParty> checked;
    // Each switch of the busy state redraws, which changes the button between its "checking" and
    // "check now" texts and turns it off or on.
    BusySwitch busy = [this](bool on) {
        m_checking = on;
        redraw();
    };
    ActionStep step = [&]() -> QCoro::Task<void> {
        checked = co_await m_api.thirdParties().checkThirdPartyActivity(token, id);
    };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self)
        co_return;
    // An empty value means the step did not get as far as storing an answer. The message is set
    // only after runAction() has returned, so another redraw is needed to show it.
    if (!checked) {
        m_error = outcome.message;
        redraw();
        // A check whose answer could not be read may have changed the history: it is read again.
        if (outcome.unsure())
            co_await load();
        co_return;
    }
    // The copy is replaced before load() runs, because redraw() takes the title's status from
    // m_party and not from the history.
    m_party = *checked;
    if (m_onChecked)
        m_onChecked(*checked);
    // The message's colour follows the same split as actStatus(): amber for inactive, green for
    // active, and the neutral colour for the rest.
    const QColor colour = checked->activityStatus == u"inactive" ? toneColour(Tone::amber)
                          : checked->activityStatus == u"active" ? toneColour(Tone::green)
                                                                 : kNeutralBarColour;
    MessageBar::show(this, actText(u"activity.check_done"_s, {{u"status"_s, actStatus(checked->activityStatus)}}),
                     colour, std::chrono::seconds(4));
    co_await load();
}

// Brings the whole tab in line with the members, so it can be called at any moment, with or
// without a history. The header's widgets are reused, while the rows are deleted and made again.
void ThirdPartyActivityTab::redraw()
{
    const std::optional<ThirdPartyActivitySummary> summary =
        m_history ? m_history->thirdParty : std::optional<ThirdPartyActivitySummary>();
    // Returns the party's own date when it has one, else the same field of the summary, else
    // nothing. The pointer to member lets one lambda serve three fields: a party without
    // activityCheckedAt, for instance, shows the summary's.
    const auto pick = [&](std::optional<QDateTime> own, std::optional<QDateTime> ThirdPartyActivitySummary::*field) {
        return own ? own : summary ? (*summary).*field : std::nullopt;
    };
    const std::optional<QDateTime> checkedAt =
        pick(m_party.activityCheckedAt, &ThirdPartyActivitySummary::activityCheckedAt);
    const std::optional<QDateTime> changedAt =
        pick(m_party.activityChangedAt, &ThirdPartyActivitySummary::activityChangedAt);
    const std::optional<QDateTime> since = pick(m_party.inactiveSince, &ThirdPartyActivitySummary::inactiveSince);
    if (m_party.activityStatus == u"inactive") {
        // The register's "since" is a day of its own; without it, the day of the change.
        const QString when = since ? partyRegisterDay(since) : partyMomentDay(m_zone, changedAt);
        m_title->setText(!when.isEmpty() ? actText(u"activity.inactive_since"_s, {{u"date"_s, when}})
                                         : actText(u"activity.inactive"_s));
        setTextColour(m_title, Palette::current().warning());
        // The cast is valid because the constructor is the only place that sets m_mark, and it
        // sets it to an ActivityStatusMark.
        static_cast<ActivityStatusMark*>(m_mark)->setStatus(icon::warningAmber.toString(),
                                                            Palette::current().warning());
    } else if (m_party.activityStatus == u"active") {
        m_title->setText(actText(u"activity.active"_s));
        setTextColour(m_title, Palette::current().success());
        static_cast<ActivityStatusMark*>(m_mark)->setStatus(icon::checkCircle.toString(), Palette::current().success());
    } else {
        // This branch takes every status other than "inactive" and "active", an empty one
        // included.
        m_title->setText(actText(u"activity.never_checked"_s));
        setTextColour(m_title, Palette::current().inkMuted());
        static_cast<ActivityStatusMark*>(m_mark)->setStatus(icon::helpOutline.toString(),
                                                            Palette::current().inkMuted());
    }
    const std::optional<QString> label = m_party.registryStatusLabel
                                             ? m_party.registryStatusLabel
                                             : (summary ? summary->registryStatusLabel : std::nullopt);
    // The party's own VIES answer, else the summary's; unknown when neither has one.
    std::optional<bool> vies = m_party.viesValid;
    if (!vies && summary)
        vies = summary->viesValid;
    // The register and VIES facts are present in every case, with an "unknown" text when there is
    // no value; the two dates are added only when known. A party with a check date but no change
    // date thus shows three parts.
    QStringList facts;
    facts << (label ? actText(u"activity.registry"_s, {{u"label"_s, *label}})
                    : actText(u"activity.registry_unknown"_s));
    if (!vies)
        facts << actText(u"activity.vies_unknown"_s);
    else
        facts << (*vies ? actText(u"activity.vies_valid"_s) : actText(u"activity.vies_invalid"_s));
    if (checkedAt)
        facts << actText(u"activity.last_check"_s, {{u"date"_s, dateTimeFormat(m_zone).format(*checkedAt)}});
    if (changedAt)
        facts << actText(u"activity.changed_at"_s, {{u"date"_s, dateTimeFormat(m_zone).format(*changedAt)}});
    m_facts->setText(facts.join(u" · "_s));
    m_check->setText(m_checking ? actText(u"activity.checking"_s) : actText(u"activity.check_now"_s));
    // Off while the check runs, it keeps the keyboard it had for when the answer is in.
    setEnabledKeepingFocus(m_check, !m_checking && m_party.id >= 1);
    // Without a history the count is 0 and the line stays hidden. With 3 documents it is shown,
    // and 3 both selects the plural form and fills "n".
    const std::int64_t after = m_history ? m_history->documentsAfterCessation : 0;
    m_cessation->setVisible(after > 0);
    m_cessation->setText(
        Strings::plural(u"activity.docs_after_cessation"_s, after, {{u"n"_s, QString::number(after)}}));
    // The message of the latest check takes the place of the loading one; the label disappears
    // when both are empty, so it leaves no gap.
    m_errorLabel->setText(!m_error.isEmpty() ? m_error : m_loadError);
    m_errorLabel->setVisible(!m_errorLabel->text().isEmpty());

    // The old rows go before the test for a history, so that no branch below can add to rows left
    // from an earlier draw.
    clearLayout(m_rows);
    if (!m_history)
        return;
    if (m_history->data.empty()) {
        auto* empty =
            styledLabel(actText(u"activity.history_empty"_s), TextStyles::bodyMedium(), {.wrap = true, .parent = this});
        setTextTone(empty, TextTone::muted);
        m_rows->addWidget(empty);
        return;
    }
    // One row per check, in the service's order, thin rules between them.
    for (std::size_t i = 0; i < m_history->data.size(); ++i) {
        // The rule goes before each row but the first: three checks get two rules, and none trails
        // at the end.
        if (i > 0)
            m_rows->addWidget(new Hairline(this));
        m_rows->addWidget(checkRow(m_history->data[i]));
    }
}

// Builds one row as a new widget, which redraw() places in m_rows and clears at the next draw.
// Optional values of the check add their parts only when they are present.
QWidget* ThirdPartyActivityTab::checkRow(const ThirdPartyStatusCheck& check)
{
    const Palette& pal = Palette::current();
    auto* row = new QWidget(this);
    row->setObjectName(u"tpActivityRow"_s);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, Spacing::tight, 0, Spacing::tight);
    line->setSpacing(Spacing::gap());
    const auto iconLabel = [row](QStringView name, const QColor& colour) {
        auto* mark = new QLabel(row);
        // The pixmap is made for the screen's pixel ratio, so the 16 by 16 icon stays sharp on a
        // high-density display. It is a fixed image, which is why a theme change has to rebuild
        // the rows.
        mark->setPixmap(makeIcon(name, colour).pixmap(QSize(16, 16), row->devicePixelRatioF()));
        return mark;
    };

    auto* when = styledLabel(check.checkedAt ? dateTimeFormat(m_zone).format(*check.checkedAt) : QString(),
                             TextStyles::amount(), {.name = u"tpActivityWhen"_s, .wrap = true, .parent = row});
    // Each row has a layout of its own, so columns line up between rows only because the date and
    // source widths are fixed. A check without a date keeps its empty column for the same reason.
    when->setFixedWidth(130);
    line->addWidget(when);

    // A source the service names otherwise counts as the nightly one.
    const QString source = check.source == u"manual" || check.source == u"sync" ? check.source : u"auto"_s;
    auto* sourceBox = new QWidget(row);
    sourceBox->setFixedWidth(120);
    auto* sourceLine = new QHBoxLayout(sourceBox);
    sourceLine->setContentsMargins(0, 0, 0, 0);
    sourceLine->setSpacing(Spacing::tight);
    // Icon and text both derive from the reduced source: "sync" gives the sync icon and
    // "activity.source.sync", and an unfamiliar word gives the night icon and
    // "activity.source.auto".
    sourceLine->addWidget(iconLabel(source == u"manual" ? icon::touchApp
                                    : source == u"sync" ? icon::sync
                                                        : icon::nightlight,
                                    pal.inkMuted()));
    auto* sourceText = styledLabel(actText(u"activity.source."_s + source), TextStyles::bodySmall(),
                                   {.name = u"tpActivitySource"_s, .wrap = true, .parent = sourceBox});
    setTextTone(sourceText, TextTone::muted);
    sourceLine->addWidget(sourceText, 1);
    line->addWidget(sourceBox);

    const bool inactive = check.status == u"inactive";
    const bool active = check.status == u"active";
    // Colour and icon treat an unfamiliar status as actStatus() does, so the "unknown" text comes
    // with the muted colour and the help icon.
    const PaletteRole statusColour = inactive ? PaletteRole::warning
                                     : active ? PaletteRole::success
                                              : PaletteRole::inkMuted;
    auto* status = new StatusBadge(actStatus(check.status), statusColour,
                                   makeIcon(inactive ? icon::warningAmber
                                            : active ? icon::check
                                                     : icon::helpOutline,
                                            statusColour),
                                   false, row);
    status->setObjectName(u"tpActivityStatus"_s);
    line->addWidget(status);
    if (check.changed) {
        auto* changed = new StatusBadge(actText(u"activity.changed_badge"_s), PaletteRole::accent,
                                        makeIcon(icon::swapHoriz, PaletteRole::accent), false, row);
        changed->setObjectName(u"tpActivityChanged"_s);
        // A change says what the status was before it.
        changed->setToolTip(check.previousStatus
                                ? actText(u"activity.changed_from"_s, {{u"status"_s, actStatus(*check.previousStatus)}})
                                : QString());
        line->addWidget(changed);
    }
    // Three cases: valid, invalid, and no value at all, which leaves out the icon. The name is
    // nested here, so it appears only beside a VAT result.
    if (check.vatValid) {
        auto* vat = iconLabel(*check.vatValid ? icon::verified : icon::errorOutline,
                              *check.vatValid ? pal.success() : pal.error());
        vat->setObjectName(u"tpActivityVat"_s);
        vat->setToolTip(actText(*check.vatValid ? u"activity.vat_valid"_s : u"activity.vat_invalid"_s));
        line->addWidget(vat);
        if (check.vatName && !check.vatName->isEmpty()) {
            auto* name = styledLabel(u"· "_s + *check.vatName, TextStyles::bodySmall(),
                                     {.name = u"tpActivityVatName"_s, .wrap = true, .parent = row});
            setTextTone(name, TextTone::muted);
            line->addWidget(name);
        }
    }
    auto* registryColumn = new QVBoxLayout;
    registryColumn->setSpacing(0);
    // The label and the code are each optional: label "Closed" with code "C" gives "Closed (C)",
    // the code alone gives "(C)", and neither adds no label.
    QStringList registry;
    if (check.registryLabel)
        registry << *check.registryLabel;
    if (check.registryCode)
        registry << u"("_s + *check.registryCode + u")"_s;
    if (!registry.isEmpty())
        registryColumn->addWidget(styledLabel(registry.join(u' '), TextStyles::bodySmall(),
                                              {.name = u"tpActivityRegistry"_s, .wrap = true, .parent = row}));
    if (check.error) {
        auto* error = styledLabel(actText(u"activity.error"_s, {{u"error"_s, *check.error}}), TextStyles::bodySmall(),
                                  {.name = u"tpActivityCheckError"_s, .wrap = true, .parent = row});
        setTextTone(error, TextTone::error);
        registryColumn->addWidget(error);
    }
    // The register column takes the width the other parts leave, so a long label or error wraps
    // there.
    line->addLayout(registryColumn, 1);
    return row;
}

} // namespace kv
