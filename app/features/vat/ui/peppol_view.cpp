/*
 * Shows one company's Peppol registration as five cards and runs the actions started from them.
 * The constructor starts the status query, and once a value is there buildCards makes five empty
 * frames and has one fill function draw into each. A fill function empties its card and draws it
 * again from the members, so an action changes a member, refills the card concerned and emits
 * stateChanged for the trace. Calls to the service are coroutines that hold a QPointer to the view
 * and stop if it was destroyed while they waited. A status that comes back replaces the query's
 * value; the look-up and the provider log keep state of their own.
 */
#include "features/vat/ui/peppol_view.h"

#include <algorithm>

#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/vat/ui/peppol_parts.h"
#include "features/vat/ui/vat_text_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "l10n/word_text.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/peppol.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/screen_action.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr std::chrono::milliseconds kSnackTime{4000};

QString t(const QString& key, const StringArgs& args = {}) { return Strings::of(key, args); }

// Null items are skipped, so a caller can put an optional widget straight into the list. The
// closing stretch keeps the items together at the left.
QWidget* hbox(std::initializer_list<QWidget*> items, int spacing = 8)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* w : items)
        if (w)
            layout->addWidget(w);
    layout->addStretch(1);
    return row;
}

// The rule selects the frame by its object name, because a bare QFrame selector would also match
// the frames and labels inside the card and give them its border and background. The name in the
// rule must therefore stay equal to the object name.
QFrame* card(const QString& name)
{
    auto* frame = new QFrame;
    frame->setObjectName(name);
    followTheme(frame, [frame, name] {
        applyStyle(frame, {StyleRule(u"QFrame#"_s + name)
                               .background(Palette::current().surface())
                               .border(Palette::current().border())
                               .radius(12)});
    });
    return frame;
}

// The host must not have a layout yet: Qt refuses to install a second one on the same widget. That
// is why clear() deletes the old layout before a card is filled again.
QVBoxLayout* column(QWidget* host, int spacing = 8, int margin = 0)
{
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

// A box tinted with a fixed tone: the banners, the last error and the blockers.
QFrame* tintedBox(const QString& name, Tone tone, double fill = 0.08)
{
    // The tone is read once, when the box is made. Its fill is the tone at 8 % opacity unless the
    // caller says otherwise, its edge the same tone at 30 %. A box in a card takes new colours
    // when the card is filled again.
    QColor back = toneColour(tone);
    back.setAlphaF(float(fill));
    QColor edge = toneColour(tone);
    edge.setAlphaF(0.3f);
    auto* box = new QFrame;
    box->setObjectName(name);
    applyStyle(box, {StyleRule(u"QFrame#"_s + name).background(back).border(edge).radius(8)});
    return box;
}

// The icon is held at the top so that it stays beside the first line when a long text wraps.
QFrame* banner(const QString& name, Tone tone, QStringView iconName, const QString& text)
{
    QFrame* box = tintedBox(name, tone);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(iconLabel(iconName, toneColour(tone), 18), 0, Qt::AlignTop);
    auto* label = styledLabel(text, TextStyle::bodyMedium);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return box;
}

// A given colour is used for both icon and text, as for the red delete buttons. Without one the
// icon takes the ink role and the text keeps the variant's own colour.
QPushButton* button(const QString& name, const QString& text, ButtonVariant variant, QStringView iconName = {},
                    std::optional<QColor> colour = std::nullopt)
{
    QPushButton* b = makeButton(name, variant);
    b->setText(text);
    if (!iconName.isEmpty())
        b->setIcon(colour ? makeIcon(iconName, *colour) : makeIcon(iconName, PaletteRole::ink));
    if (colour)
        setTextColour(b, *colour);
    return b;
}

// An absent or invalid instant gives an empty string, which textFact turns into the "-" of a fact
// without a value.
QString when(const std::optional<QDateTime>& instant, const QString& zone)
{
    return instant && instant->isValid() ? dateTimeFormat(zone).format(*instant) : QString();
}

// A card's heading: the title taking the width with its trailing controls, the hint under it.
QWidget* cardTitle(const QString& title, const QString& hint, QWidget* trailing = nullptr)
{
    // The title takes all the spare width, which pushes a trailing control such as the catalogue
    // button to the right edge.
    auto* head = new QWidget;
    auto* layout = column(head, 4);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(styledLabel(title, TextStyle::titleSmall, {.weight = QFont::Bold}), 1);
    if (trailing)
        row->addWidget(trailing);
    layout->addLayout(row);
    layout->addWidget(peppolMuted(hint));
    return head;
}

// One fact of the status card: its muted label over its value ("-" for none).
QWidget* fact(const QString& label, QWidget* value, int width)
{
    // A null value is allowed and shows "-". Wrapping is switched on here just for a value that is
    // itself a label; a composed row from hbox has to set it on its own labels, as the row for the
    // SMP publication does.
    auto* box = new QWidget;
    box->setFixedWidth(width);
    auto* layout = column(box, 2);
    layout->addWidget(peppolMuted(label, TextStyle::labelSmall));
    // A value longer than the column (a date in a longer language) goes on to a second line.
    if (auto* text = qobject_cast<QLabel*>(value))
        text->setWordWrap(true);
    layout->addWidget(value ? value : styledLabel(kNoValue, TextStyle::bodyMedium));
    return box;
}

QWidget* textFact(const QString& label, const QString& value, int width = 260)
{
    return fact(label, value.isEmpty() ? nullptr : styledLabel(value, TextStyle::bodyMedium), width);
}

// Empties a card so that it can be filled again. The children go through deleteLater because the
// call often comes from one of them: pressing the refresh button leads to setBusy, fillStatus and
// then here, while that button is still delivering its click.
void clear(QWidget* holder)
{
    if (!holder)
        return;
    for (QWidget* child : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Deletion waits for the event loop, so without hiding them the old widgets would still be
        // seen among the new ones until then.
        child->hide();
        child->deleteLater();
    }
    // Deleting a layout leaves its widgets alone. It is done at once, not later, because the
    // caller installs a new layout right after this.
    delete holder->layout();
}

} // namespace

// m_lookupCountry is worked out from the member m_company, as the parameter has been moved from by
// then. Members are initialised in the order of their declaration, so m_company must stay declared
// before m_lookupCountry.
PeppolView::PeppolView(ApiClient& api, Company company, QString zone,
                       std::function<void(const QString& tab)> onSelectTab, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_zone(std::move(zone)),
      m_onSelectTab(std::move(onSelectTab)), m_lookupCountry(peppolLookupCountryFor(m_company.countryPack))
{
    setObjectName(u"view:peppol"_s);
    // The queries capture a copy of the token and a plain pointer to the client instead of the
    // view. The client must therefore outlive the queries.
    const DossierToken token = m_company.token();
    ApiClient* client = &m_api;
    m_query = new LiveQuery<PeppolStatus>([client, token] { return client->peppol().peppolStatus(token); }, {}, this);
    m_logs = new LiveQuery<std::vector<PeppolApiLog>>([client, token] { return client->peppol().peppolLogs(token); },
                                                      {}, this);

    auto* layout = column(this, 6, 24);
    auto* reload = new QToolButton;
    reload->setObjectName(u"peppolReload"_s);
    reload->setAutoRaise(true);
    reload->setIcon(makeIcon(u"refresh", PaletteRole::ink));
    // This reads the status again with peppolStatus. The refresh button in the status card goes
    // through refresh() instead, which makes the separate peppolRefresh call and shows its answer.
    connect(reload, &QToolButton::clicked, this, [this] { m_query->run(); });
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(new PeppolLogo);
    // Title and subtitle are made empty and the button without a tooltip; the language listener
    // below is the one place that gives them their words.
    auto* title = weightedLabel(styledLabel(QString(), TextStyle::titleLarge), QFont::Bold);
    title->setObjectName(u"peppolTitle"_s);
    heading->addWidget(title);
    heading->addStretch(1);
    heading->addWidget(reload);
    layout->addLayout(heading);
    auto* subtitle = peppolMuted(QString(), TextStyle::bodyMedium);
    subtitle->setObjectName(u"peppolSubtitle"_s);
    layout->addWidget(subtitle);
    // The heading stays while the cards are made again: it follows the language itself.
    AppLocale::instance().code.listen(this, [reload, title, subtitle](const QString&) {
        reload->setToolTip(t(u"common.refresh"_s));
        title->setText(t(u"peppol.title"_s));
        subtitle->setText(t(u"peppol.subtitle"_s));
    });

    auto* results = new LiveResults<PeppolStatus>(
        m_query, [this](const PeppolStatus& status) { return buildCards(status); }, [this] { m_query->run(); });
    results->setObjectName(u"peppolResults"_s);
    layout->addWidget(results, 1);
    // Code that changes the busy, look-up, transport or log state emits stateChanged, and the
    // trace line follows from that. buildCards calls traceState itself.
    connect(this, &PeppolView::stateChanged, this, &PeppolView::traceState);
    // The cards' texts, icons and badges take their colours as they are filled: filled again
    // from what they hold in a theme chosen meanwhile (the keyboard stays where it was).
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        // Before the first status has come there are no cards, and each of these returns at once
        // on its null card pointer.
        fillStatus();
        fillTransport();
        fillDocuments();
        fillLookup();
        fillLogs();
    });
    // The one load made at the start. The provider log is asked for when its card is first opened.
    m_query->run();
}

// Writes the state of the tab as one debug line. The check on the category comes first so that no
// strings are built while debug output is off.
void PeppolView::traceState() const
{
    if (!lcUi().isDebugEnabled() || !m_query->value())
        return;
    // "peppol shown <status> busy <0|1> transport <switch>=<0|1>,... lookup <none|busy|found|error>
    // logs <closed|loading|count>".
    const PeppolStatus& status = *m_query->value();
    // A switch whose change is under way is written as "=saving" in place of 0 or 1. A status
    // without transport settings gives "=0" for the switches that are not being saved.
    QStringList switches;
    for (const PeppolTransportSwitch& s : kPeppolTransportSwitches) {
        const QString name = s.name.toString();
        switches << name
                        + (m_savingFlags.contains(name)                       ? u"=saving"_s
                           : status.transport && status.transport->flag(name) ? u"=1"_s
                                                                              : u"=0"_s);
    }
    // The order of the tests matters. A former result is kept while a new look-up runs and also
    // when the field was empty, so busy and error have to be asked before found.
    const QString lookup = m_lookupBusy     ? u"busy"_s
                           : m_lookupError  ? u"error"_s
                           : m_lookupResult ? u"found"_s
                                            : u"none"_s;
    // "loading" means that the card is open and the query holds no value.
    const QString logs = !m_logsExpanded   ? u"closed"_s
                         : m_logs->value() ? QString::number(m_logs->value()->size())
                                           : u"loading"_s;
    qCDebug(lcUi).noquote() << "peppol shown" << status.effectiveStatus() << "busy" << int(m_busy) << "transport"
                            << switches.join(u',') << "lookup" << lookup << "logs" << logs;
}

// The queries are disposed while the members of the view still exist. The QObject base deletes
// child objects later, when those members are already gone.
PeppolView::~PeppolView()
{
    if (m_query)
        m_query->dispose();
    if (m_logs)
        m_logs->dispose();
}

// The argument is not used because the fill functions read the status from m_query themselves,
// which lets them run again later without a new build. The card pointers are QPointers: when this
// scroll area is deleted they become null, and the fill functions then do nothing.
QWidget* PeppolView::buildCards(const PeppolStatus&)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"peppolCards"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* layout = column(body, 14);
    layout->setContentsMargins(0, 8, 8, 8);
    // Pointers and names are matched by position, and the loop's bound is their common length, so
    // a new card needs all three changed. For i = 2, m_documentsCard gets the frame named
    // peppolDocumentsCard and a start value of 80.
    QPointer<QWidget>* holders[] = {&m_statusCard, &m_transportCard, &m_documentsCard, &m_lookupCard, &m_logsCard};
    const char* names[] = {"peppolStatusCard", "peppolTransportCard", "peppolDocumentsCard", "peppolLookupCard",
                           "peppolLogsCard"};
    for (int i = 0; i < 5; ++i) {
        QFrame* frame = card(QString::fromLatin1(names[i]));
        *holders[i] = frame;
        // The cards come in one after the other, all starting together.
        layout->addWidget(new FadeSlideIn(frame, 40 * i));
    }
    layout->addStretch(1);
    scroll->setWidget(body);
    fillStatus();
    fillTransport();
    fillDocuments();
    fillLookup();
    fillLogs();
    traceState();
    return scroll;
}

// ---- status card -------------------------------------------------------------------------------

void PeppolView::fillStatus()
{
    // With no card or no status there is nothing to draw. This also makes the function harmless to
    // call at any time, as setBusy and the theme listener do.
    if (!m_statusCard || !m_query->value())
        return;
    clear(m_statusCard);
    // A reference into the query's value, good for this one pass. The button handlers below
    // capture the view and read the status again when pressed, since a new answer may have
    // replaced this one.
    const PeppolStatus& status = *m_query->value();
    // The decisions on banners, blockers and buttons are taken together here; the code below draws
    // what the fields of this result say.
    const PeppolStatusCard shown = peppolStatusCard(status, m_company.isLinkedToBrevalund());
    const QString effective = status.effectiveStatus();
    auto* layout = column(m_statusCard, 12, 18);

    const QColor tone = toneColour(peppolStatusTone(effective));
    auto* badge =
        new StatusBadge(wordText(u"peppol.status."_s, effective), tone, makeIcon(peppolStatusIcon(effective), tone));
    badge->setObjectName(u"peppolStatusBadge"_s);
    Spinner* spinner = m_busy ? new Spinner(16) : nullptr;
    layout->addWidget(
        hbox({styledLabel(t(u"peppol.status_title"_s), TextStyle::titleSmall, {.weight = QFont::Bold}), badge, nullptr},
             10));
    if (spinner) {
        spinner->setObjectName(u"peppolBusy"_s);
        // Item 0 is the heading row added just before. The spinner comes after the stretch that
        // hbox put at its end, so it stands at the right edge, away from the badge.
        qobject_cast<QHBoxLayout*>(layout->itemAt(0)->widget()->layout())->addWidget(spinner);
    }

    // namesProvider must be true only when externalProvider has a value, because the text
    // dereferences it without another test.
    if (shown.externalBanner)
        layout->addWidget(banner(u"peppolExternal"_s, Tone::violet, u"business",
                                 shown.namesProvider
                                     ? t(u"peppol.elsewhere_hint"_s, {{u"provider"_s, *status.externalProvider}})
                                     : t(u"peppol.managed_hint"_s)));
    if (shown.providerMissing)
        layout->addWidget(banner(u"peppolProviderMissing"_s, Tone::amber, u"warning", t(u"peppol.provider_missing"_s)));

    // Facts.
    auto* facts = new QWidget;
    auto* flow = new FlowLayout(18, facts, 14);
    // Without a participant id idValue stays null, so the fact shows "-" and there is no copy
    // button for an empty text.
    const QString participant = status.effectiveParticipantId().value_or(QString());
    QWidget* idValue = nullptr;
    if (!participant.isEmpty()) {
        auto* id = weightedLabel(peppolMono(participant, 13), QFont::DemiBold);
        id->setObjectName(u"peppolParticipant"_s);
        id->setTextInteractionFlags(Qt::TextSelectableByMouse);
        idValue = hbox({id, new PeppolCopyButton(participant)}, 4);
    }
    flow->addWidget(fact(t(u"peppol.participant_id"_s), idValue, 300));

    // The account text can be long and is elided to its column. The archived badge is the optional
    // second item: when the account is missing or not archived, hbox gets a null and skips it.
    QWidget* accountValue = nullptr;
    if (const QString account = peppolAccountText(status); !account.isEmpty()) {
        auto* text = new ElidedLabel(account);
        text->setFont(TextStyles::font(TextStyle::bodyMedium));
        accountValue = hbox({text, status.account && status.account->archived
                                       ? new StatusBadge(t(u"peppol.account_archived"_s), toneColour(Tone::slate))
                                       : nullptr},
                            6);
    }
    flow->addWidget(fact(t(u"peppol.account"_s), accountValue, 260));

    // The answer and the moment of the check share one line: the yes or no text, then " · " and
    // the text with the date. Without checkedAt the word stands alone.
    QString smp = t(status.published ? u"peppol.yes"_s : u"peppol.no"_s);
    if (status.checkedAt)
        smp += u" · "_s + t(u"peppol.smp_checked"_s, {{u"date"_s, when(status.checkedAt, m_zone)}});
    flow->addWidget(fact(t(u"peppol.smp_published"_s),
                         hbox({iconLabel(status.published ? u"public" : u"public_off",
                                         status.published ? toneColour(Tone::green) : vatMutedInk(), 16),
                               styledLabel(smp, TextStyle::bodyMedium, {.wrap = true})},
                              6),
                         260));
    const auto& identity = status.identity;
    flow->addWidget(
        textFact(t(u"peppol.activated_at"_s), when(identity ? identity->activatedAt : std::nullopt, m_zone)));
    // Activation and last check keep their place and show "-" when unknown. The deletion date
    // appears just for an identity that has one, as its mere label would suggest a deletion.
    if (identity && identity->deletedAt)
        flow->addWidget(textFact(t(u"peppol.deleted_at"_s), when(identity->deletedAt, m_zone)));
    flow->addWidget(
        textFact(t(u"peppol.last_checked"_s), when(identity ? identity->lastCheckedAt : std::nullopt, m_zone)));
    if (status.source && !status.source->isEmpty())
        flow->addWidget(textFact(t(u"peppol.source_label"_s), wordText(u"peppol.source."_s, *status.source)));
    layout->addWidget(facts);

    if (status.accessPoint && peppolAccessPointHasValue(*status.accessPoint)) {
        layout->addWidget(
            styledLabel(t(u"peppol.access_point_title"_s), TextStyle::labelLarge, {.weight = QFont::Bold}));
        layout->addWidget(new PeppolAccessPointRows(*status.accessPoint));
    }

    // An empty error text counts as no error, so that no red box appears without a message. The
    // text can be selected, which lets a user copy it out.
    if (identity && identity->lastError && !identity->lastError->isEmpty()) {
        QFrame* box = tintedBox(u"peppolLastError"_s, Tone::red);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 10, 12, 10);
        row->addWidget(iconLabel(u"error_outline", Palette::current().error(), 18), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        auto* title = styledLabel(t(u"peppol.last_error"_s), TextStyle::labelLarge, {.weight = QFont::Bold});
        setTextColour(title, Palette::current().error());
        auto* error = styledLabel(*identity->lastError, TextStyle::bodySmall);
        error->setWordWrap(true);
        error->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextColour(error, Palette::current().error());
        texts->addWidget(title);
        texts->addWidget(error);
        row->addLayout(texts, 1);
        layout->addWidget(box);
    }

    if (shown.showsBlockers) {
        QFrame* box = tintedBox(u"peppolBlockers"_s, Tone::amber);
        auto* inner = column(box, 6, 12);
        inner->addWidget(
            hbox({iconLabel(u"warning", toneColour(Tone::amber), 18),
                  styledLabel(t(u"peppol.blockers_title"_s), TextStyle::labelLarge, {.weight = QFont::Bold})}));
        // Blockers come as texts from the service. If peppolBlockerKey finds a key for one, its
        // translation is shown instead. A key that translates to itself is taken as having no
        // translation, and the service's own text is kept, so the user does not see a bare key.
        for (int i = 0; i < status.blockers.size(); ++i) {
            QString text = status.blockers.at(i);
            if (const auto key = peppolBlockerKey(status, i); key && t(*key) != *key)
                text = t(*key);
            auto* line = styledLabel(u"•  "_s + text, TextStyle::bodyMedium);
            line->setObjectName(u"peppolBlocker"_s);
            line->setWordWrap(true);
            inner->addWidget(line);
        }
        if (shown.offersSettings) {
            auto* open =
                button(u"peppolOpenSettings"_s, t(u"peppol.open_settings"_s), ButtonVariant::Text, u"settings");
            connect(open, &QPushButton::clicked, this, [this] {
                // The callback may be empty, and calling an empty std::function throws.
                if (m_onSelectTab)
                    m_onSelectTab(u"settings"_s);
            });
            inner->addWidget(hbox({open}));
        }
        layout->addWidget(box);
    }

    if (m_api.user() && m_api.user()->isDemo)
        layout->addWidget(banner(u"peppolDemoLimit"_s, Tone::slate, u"info", t(u"demo.limit.peppol"_s)));

    // Actions.
    auto* actions = new QWidget;
    auto* row = new FlowLayout(8, actions, 8);
    // The refresh button is there for any status. The others depend on the fields of shown, and
    // all of them start a coroutine through launch, since a click handler cannot wait itself.
    auto* refreshButton = button(u"peppolRefresh"_s, t(u"common.refresh"_s), ButtonVariant::Outlined, u"sync");
    connect(refreshButton, &QPushButton::clicked, this, [this] { launch(refresh(), u"peppol refresh"_s); });
    row->addWidget(refreshButton);
    if (shown.canRegister) {
        auto* reg = new PrimaryButton(
            t(u"peppol.register"_s), [this] { launch(registerDossier(), u"peppol register"_s); },
            peppolIcon(16, Palette::current().surface()));
        reg->setObjectName(u"peppolRegister"_s);
        row->addWidget(reg);
    }
    if (shown.canDelete) {
        auto* del = button(u"peppolDelete"_s, t(u"peppol.delete"_s), ButtonVariant::Text, u"delete_outline",
                           Palette::current().error());
        connect(del, &QPushButton::clicked, this, [this] { launch(deregister(), u"peppol delete"_s); });
        row->addWidget(del);
    }
    if (shown.siblingRequests) {
        auto* disable = button(u"peppolSiblingDisable"_s, t(u"peppol.brevalund_disable"_s), ButtonVariant::Outlined,
                               u"pause_circle_outline");
        connect(disable, &QPushButton::clicked, this, [this] { launch(siblingRequest(u"disable"_s), u"peppol"_s); });
        auto* remove = button(u"peppolSiblingDelete"_s, t(u"peppol.brevalund_delete"_s), ButtonVariant::Text,
                              u"delete_outline", Palette::current().error());
        connect(remove, &QPushButton::clicked, this, [this] { launch(siblingRequest(u"delete"_s), u"peppol"_s); });
        row->addWidget(disable);
        row->addWidget(remove);
    }
    // The buttons are found as children of the actions widget, so this has to come after the last
    // one is added. They need no later update: setBusy fills the whole card again, which makes new
    // buttons in the right state.
    for (QPushButton* b : actions->findChildren<QPushButton*>())
        b->setEnabled(!m_busy);
    layout->addWidget(new RequiresConnection(actions));
}

// The flag is set before the card is filled, because fillStatus reads it for the spinner and the
// buttons. The other cards do not depend on it.
void PeppolView::setBusy(bool busy)
{
    m_busy = busy;
    fillStatus();
    Q_EMIT stateChanged();
}

void PeppolView::snack(const QString& text, bool error)
{
    MessageBar::show(this, text, error ? kNeutralBarColour : kSavedBarColour, kSnackTime);
}

// Asks for a fresh status and shows the answer. A clear refusal leaves the displayed status as it
// is, hence the false at the end; registerDossier and deregister pass true and have it read again.
QCoro::Task<void> PeppolView::refresh()
{
    if (m_busy)
        co_return;
    const std::function<QCoro::Task<PeppolStatus>()> call = [this] {
        return m_api.peppol().peppolRefresh(m_company.token());
    };
    co_await runStatusCall(call, u"peppol.refreshed"_s, false);
}

// The common path of refresh, registration and deregistration. An answer becomes the query's value
// and doneKey is shown; otherwise the message of the outcome is shown and the status may be read
// again. The parameters are taken by value because they must live in the coroutine's frame across
// the wait, after the caller's own arguments may be gone.
QCoro::Task<void> PeppolView::runStatusCall(std::function<QCoro::Task<PeppolStatus>()> call, QString doneKey,
                                            bool reloadOnRefusal)
{
    QPointer<PeppolView> self(this);
    std::optional<PeppolStatus> answer;
    BusySwitch busy = [this](bool on) { setBusy(on); };
    // Capturing by reference works because answer and call live in this coroutine's frame, which
    // is suspended until runAction is done. The answer stays empty when the call throws, and that
    // is how success is told from failure below.
    ActionStep step = [&]() -> QCoro::Task<void> { answer = co_await call(); };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self)
        co_return;
    if (answer) {
        m_query->set(std::move(*answer));
        snack(t(doneKey));
        co_return;
    }
    snack(outcome.message, true);
    // The status may have changed though its answer could not be read: it is read again.
    if (reloadOnRefusal || outcome.unsure())
        m_query->run();
}

// Asks for the contact details first and sends nothing when the dialog is cancelled.
QCoro::Task<void> PeppolView::registerDossier()
{
    if (m_busy || !m_query->value())
        co_return;
    QPointer<PeppolView> self(this);
    // A copy, not a reference: the dialog can stay open for long, and the query may replace its
    // value in the meantime.
    const PeppolStatus shown = *m_query->value();
    const std::optional<QString> userEmail =
        m_api.user() ? std::optional<QString>(m_api.user()->email) : std::optional<QString>();
    const std::optional<PeppolRegisterInput> input =
        co_await showPeppolRegisterDialog(this, m_company, shown, userEmail);
    if (!self || !input)
        co_return;
    const std::function<QCoro::Task<PeppolStatus>()> call = [this, input] {
        return m_api.peppol().peppolRegister(m_company.token(), input->email, input->options, input->phone);
    };
    co_await runStatusCall(call, u"peppol.registered"_s, true);
}

// Asks twice, first for the reason and then for a confirmation that names the participant. Leaving
// either dialog without agreeing ends it before anything is sent. The id is read before the first
// dialog, so both show the same one even if the status is read again in between.
QCoro::Task<void> PeppolView::deregister()
{
    if (m_busy || !m_query->value())
        co_return;
    QPointer<PeppolView> self(this);
    const QString id = m_query->value()->effectiveParticipantId().value_or(QString());
    const std::optional<PeppolDeleteInput> input = co_await showPeppolDeleteDialog(this, id);
    if (!self || !input)
        co_return;
    const QString question = t(u"peppol.delete_confirm_text"_s, {{u"id"_s, id}});
    const QString title = t(u"peppol.delete_confirm_title"_s);
    const QString yesText = t(u"peppol.delete_confirm"_s);
    const bool yes = co_await confirmDanger(u"peppolDeleteConfirm"_s, title, question, yesText, true);
    if (!self || !yes)
        co_return;
    const std::function<QCoro::Task<PeppolStatus>()> call = [this, input] {
        return m_api.peppol().peppolDelete(m_company.token(), input->customReason, input->reasonType);
    };
    co_await runStatusCall(call, u"peppol.deleted"_s, true);
}

// Gives true for an explicit confirmation and false for everything else: cancelling, closing
// without an answer, or no navigator to show the dialog. The red flag affects just the confirming
// button; icon and dialog tone warn in both cases.
QCoro::Task<bool> PeppolView::confirmDanger(QString name, QString title, QString text, QString yes, bool red)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return false;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(name);
    dialog->setTone(DialogTone::danger);
    dialog->setIcon(makeIcon(u"delete_outline", toneColour(Tone::red)));
    dialog->setTitle(title);
    auto* body = styledLabel(text, TextStyle::bodyMedium);
    // Wrapping needs a known width to work out the height of the text, so the width is fixed.
    body->setWordWrap(true);
    body->setFixedWidth(440);
    dialog->setContent(body);
    dialog->addAnswer(t(u"common.cancel"_s), u"cancel"_s, false, false);
    QPushButton* confirm = dialog->addAnswer(yes, u"confirm"_s, true, true);
    if (red)
        followTheme(confirm, [confirm] {
            applyStyle(confirm, {StyleRule(u"QPushButton"_s)
                                     .background(toneColour(Tone::red))
                                     .color(Palette::current().surface())
                                     .noBorder()
                                     .radius(8)
                                     .padding(u"8px 16px"_s)});
        });
    DialogOptions options;
    options.name = name;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // The type is tested before the value because QVariant also converts other types: a non-empty
    // string such as "cancel" would come out of toBool as true.
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

// Sends a request of the given type, "disable" or "delete", after a confirmation; only "delete"
// gets the red button. The answer is loose JSON and not a status, so this cannot go through
// runStatusCall and has the status read again afterwards.
QCoro::Task<void> PeppolView::siblingRequest(QString type)
{
    if (m_busy)
        co_return;
    QPointer<PeppolView> self(this);
    const bool remove = type == u"delete";
    const QString title = t(remove ? u"peppol.brevalund_delete"_s : u"peppol.brevalund_disable"_s);
    const bool yes = co_await confirmDanger(u"peppolSiblingConfirm"_s, title, t(u"peppol.brevalund_request_text"_s),
                                            t(u"common.confirm"_s), remove);
    if (!self || !yes)
        co_return;
    const DossierToken token = m_company.token();
    std::optional<Json> answer;
    BusySwitch busy = [this](bool on) { setBusy(on); };
    ActionStep step = [&]() -> QCoro::Task<void> {
        answer = co_await m_api.peppol().peppolBrevalundRequest(token, type);
    };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self)
        co_return;
    if (!answer) {
        snack(outcome.message, true);
        if (outcome.unsure())
            m_query->run();
        co_return;
    }
    const Json* message = json::at(*answer, "message");
    // The tab's own sentence is used when the answer has no message or a null one. A string is
    // shown as it is, and any other JSON value as its text, so {"message": 5} shows "5".
    QString text = t(u"peppol.brevalund_request_sent"_s);
    if (message && message->is_string())
        text = json::fromUtf8(message->get<std::string>());
    else if (message && !message->is_null())
        text = json::fromUtf8(message->dump());
    snack(text);
    m_query->run();
}

// ---- transport card ----------------------------------------------------------------------------

void PeppolView::fillTransport()
{
    if (!m_transportCard || !m_query->value())
        return;
    clear(m_transportCard);
    const PeppolStatus& status = *m_query->value();
    // A status that does not allow changes still shows the switches with their values, but they do
    // not react and the hint under the title says so.
    const bool editable = peppolTransportEditable(status);
    auto* layout = column(m_transportCard, 12, 18);
    layout->addWidget(cardTitle(t(u"peppol.transport_title"_s),
                                t(editable ? u"peppol.transport_hint"_s : u"peppol.transport_disabled_hint"_s)));
    auto* switches = new QWidget;
    auto* flow = new FlowLayout(12, switches, 6);
    for (const PeppolTransportSwitch& s : kPeppolTransportSwitches) {
        const QString name = s.name.toString();
        // Saving is tracked by switch name: the one being saved shows a spinner and is locked,
        // while the others can still be used.
        const bool saving = m_savingFlags.contains(name);
        // The cast gives both branches one type; a Spinner pointer and a QLabel pointer have no
        // common type that the conditional operator would pick by itself.
        QWidget* leading = saving ? static_cast<QWidget*>(new Spinner(18)) : iconLabel(s.icon, vatMutedInk(), 18);
        auto* tile =
            new SwitchTile(t(u"peppol.transport."_s + name), t(u"peppol.transport."_s + name + u"_hint"_s), leading);
        tile->setObjectName(u"peppolSwitch:"_s + name);
        tile->setFixedWidth(380);
        // The tile gets the value the service last reported, not the one just asked for. During a
        // save it is drawn with the old value, and after a refusal it needs no undoing. Without
        // transport settings the switches are off.
        tile->setValue(status.transport && status.transport->flag(name));
        tile->setInteractive(editable && !saving);
        connect(tile, &SwitchTile::toggleRequested, this,
                [this, name](bool wanted) { launch(toggle(name, wanted), u"peppol transport"_s); });
        flow->addWidget(tile);
    }
    layout->addWidget(switches);
    if (status.transport && !status.transport->standardDocuments.isEmpty()) {
        layout->addWidget(
            styledLabel(t(u"peppol.transport_standard_documents"_s), TextStyle::labelLarge, {.weight = QFont::Bold}));
        auto* chips = new QWidget;
        auto* chipFlow = new FlowLayout(6, chips, 6);
        for (const QString& id : status.transport->standardDocuments)
            chipFlow->addWidget(new PeppolDocumentChip(id));
        layout->addWidget(chips);
    }
}

// Saves one switch. The conditions are tested again here because the status may have changed since
// the tile was drawn, and a second request for the same switch must not start while the first is
// running.
QCoro::Task<void> PeppolView::toggle(QString name, bool value)
{
    if (m_savingFlags.contains(name) || !m_query->value() || !peppolTransportEditable(*m_query->value()))
        co_return;
    QPointer<PeppolView> self(this);
    Json change = Json::object();
    // Just the changed switch is sent: for a switch named "x" turned on, the body is {"x": true}.
    change[name.toStdString()] = value;
    const DossierToken token = m_company.token();
    std::optional<PeppolStatus> answer;
    // The set holds names, so two switches can be saved at the same time and the end of one does
    // not unlock the other. The status card's m_busy is left alone.
    BusySwitch busy = [this, name](bool on) {
        if (on)
            m_savingFlags.insert(name);
        else
            m_savingFlags.remove(name);
        fillTransport();
        Q_EMIT stateChanged();
    };
    ActionStep step = [&]() -> QCoro::Task<void> {
        answer = co_await m_api.peppol().peppolUpdateTransport(token, change);
    };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self)
        co_return;
    // The answer is a whole status, not just the switch, so it replaces the one the query holds.
    if (answer) {
        m_query->set(std::move(*answer));
        snack(t(u"peppol.transport_saved"_s));
        co_return;
    }
    snack(outcome.message, true);
    // The switch may be saved though its answer could not be read: the card shows the service's.
    if (outcome.unsure())
        m_query->run();
}

// ---- documents card and catalogue --------------------------------------------------------------

void PeppolView::fillDocuments()
{
    if (!m_documentsCard || !m_query->value())
        return;
    clear(m_documentsCard);
    const PeppolStatus& status = *m_query->value();
    auto* layout = column(m_documentsCard, 10, 18);
    auto* catalogue = button(u"peppolCatalogue"_s, t(u"peppol.catalogue"_s), ButtonVariant::Outlined, u"menu_book");
    connect(catalogue, &QPushButton::clicked, this, [this] { launch(openCatalogue(), u"peppol catalogue"_s); });
    layout->addWidget(cardTitle(t(u"peppol.documents_title"_s), t(u"peppol.documents_hint"_s), catalogue));
    // The heading is already in place here, so the catalogue can be opened even when the company
    // supports no document type.
    if (status.supportedDocuments.empty()) {
        auto* empty = peppolMuted(t(u"peppol.documents_empty"_s), TextStyle::bodyMedium);
        empty->setObjectName(u"peppolDocumentsEmpty"_s);
        layout->addWidget(empty);
        return;
    }
    layout->addWidget(new PeppolDocumentTable(status.supportedDocuments));
}

// Nothing of the view is used after the wait, so no QPointer is needed here as in the other
// coroutines.
QCoro::Task<void> PeppolView::openCatalogue()
{
    if (!m_query->value())
        co_return;
    co_await showPeppolCatalogue(this, m_api, m_company.token(), m_query->value()->supportedIds());
}

// ---- look-up card ------------------------------------------------------------------------------

void PeppolView::fillLookup()
{
    // Unlike the cards above, this one needs no status: it is drawn from the look-up members
    // alone.
    if (!m_lookupCard)
        return;
    // Has to be read before clear(), since hiding the old field takes its focus away. The new
    // field gets it back at the end, so a user who pressed Enter can go on typing.
    const bool hadFocus = m_lookupInput && m_lookupInput->hasFocus();
    clear(m_lookupCard);
    auto* layout = column(m_lookupCard, 10, 18);
    layout->addWidget(cardTitle(t(u"peppol.lookup_title"_s), t(u"peppol.lookup_hint"_s)));

    auto* modes = new SegmentedControl;
    modes->setObjectName(u"peppolLookupMode"_s);
    Segment byId;
    byId.value = u"identifier"_s;
    byId.label = t(u"peppol.lookup_mode_identifier"_s);
    byId.icon = makeIcon(u"sell", PaletteRole::ink);
    Segment byVat;
    byVat.value = u"vat"_s;
    byVat.label = t(u"peppol.lookup_mode_vat"_s);
    byVat.icon = makeIcon(u"percent", PaletteRole::ink);
    modes->setSegments({byId, byVat});
    modes->setValue(m_lookupMode == PeppolLookupMode::vat ? u"vat"_s : u"identifier"_s);
    connect(modes, &SegmentedControl::changeRequested, this, [this](const QVariant& v) {
        setLookupMode(v.toString() == u"vat" ? PeppolLookupMode::vat : PeppolLookupMode::identifier);
    });

    // The field starts with the stored text, and each edit is stored again. Without that, a refill
    // for a theme change or a running look-up would lose what was typed.
    auto* input = new QLineEdit(m_lookupText);
    input->setObjectName(u"peppolLookupInput"_s);
    input->setFont(TextStyles::font(TextStyle::amount));
    input->setMaximumWidth(360);
    input->setMinimumWidth(240);
    input->setPlaceholderText(
        t(m_lookupMode == PeppolLookupMode::vat ? u"peppol.lookup_vat_hint"_s : u"peppol.lookup_identifier_hint"_s));
    // The mark follows m_lookupError, which typing does not clear; it goes with the next valid
    // look-up or a change of mode.
    markInvalid(input, m_lookupError.has_value());
    connect(input, &QLineEdit::textChanged, this, [this](const QString& text) { m_lookupText = text; });
    connect(input, &QLineEdit::returnPressed, this, [this] { launch(lookup(), u"peppol lookup"_s); });
    m_lookupInput = input;

    QComboBox* country = nullptr;
    if (m_lookupMode == PeppolLookupMode::vat) {
        country = new QComboBox;
        country->setObjectName(u"peppolLookupCountry"_s);
        country->setFixedWidth(200);
        country->setToolTip(t(u"peppol.lookup_country"_s));
        for (const QString& code : kPeppolLookupCountries)
            country->addItem(t(u"country."_s + code), code);
        // Set before the signal is connected, so choosing the stored country does not count as a
        // user's choice. A code that is not in the list gives index -1, which leaves the box
        // without a selection.
        country->setCurrentIndex(int(kPeppolLookupCountries.indexOf(m_lookupCountry)));
        connect(country, &QComboBox::currentIndexChanged, this, [this, country](int) {
            // The country code is kept as the item's data, apart from its translated name. With no
            // selection the data is empty, and "BE" is used.
            m_lookupCountry = country->currentData().toString().isEmpty() ? u"BE"_s : country->currentData().toString();
        });
    }

    QWidget* action = nullptr;
    if (m_lookupBusy) {
        action = new Spinner(14);
        action->setObjectName(u"peppolLookupBusy"_s);
    } else {
        auto* check = button(u"peppolLookupAction"_s, t(u"peppol.lookup_action"_s), ButtonVariant::Outlined, u"search");
        connect(check, &QPushButton::clicked, this, [this] { launch(lookup(), u"peppol lookup"_s); });
        action = check;
    }
    auto* row = new QWidget;
    auto* flow = new FlowLayout(10, row, 8);
    flow->addWidget(modes);
    flow->addWidget(input);
    if (country)
        flow->addWidget(country);
    flow->addWidget(action);
    layout->addWidget(row);
    if (m_lookupError) {
        auto* error = styledLabel(*m_lookupError, TextStyle::bodySmall);
        error->setObjectName(u"peppolLookupError"_s);
        setTextColour(error, Palette::current().error());
        layout->addWidget(error);
    }
    // The details do not depend on the error above: pressing the button with an empty field leaves
    // the last result in place, while a failed call has already removed it.
    if (m_lookupResult) {
        auto* details = new PeppolLookupDetails(*m_lookupResult, m_zone);
        details->setObjectName(u"peppolLookupDetails"_s);
        layout->addWidget(new FadeSlideIn(details));
    }
    if (hadFocus)
        input->setFocus();
}

// An error belongs to the mode it arose in and is dropped; the typed text and the last result
// stay. The card is filled again because the placeholder and the country box depend on the mode.
void PeppolView::setLookupMode(PeppolLookupMode mode)
{
    m_lookupMode = mode;
    m_lookupError.reset();
    fillLookup();
    Q_EMIT stateChanged();
}

// A code outside the list becomes "BE", so the box can select the stored country.
void PeppolView::setLookupCountry(const QString& country)
{
    m_lookupCountry = kPeppolLookupCountries.contains(country) ? country : u"BE"_s;
    fillLookup();
}

// The text is stored first so that it also counts while there is no card yet. With a field
// present, setText makes textChanged store the same text once more, which changes nothing.
void PeppolView::setLookupText(const QString& text)
{
    m_lookupText = text;
    if (m_lookupInput)
        m_lookupInput->setText(text);
}

// Looks up a participant with the mode, text and country now set. It does not use runAction: it
// has its own busy flag, and errors appear in the card beside the field instead of in a message
// bar.
QCoro::Task<void> PeppolView::lookup()
{
    // No query can be made from an unusable input. The error is then shown straight away, without
    // a call to the service.
    const std::optional<PeppolLookupQuery> query = peppolLookupQuery(m_lookupMode, m_lookupText, m_lookupCountry);
    if (!query) {
        m_lookupError = t(u"peppol.lookup_empty"_s);
        fillLookup();
        Q_EMIT stateChanged();
        co_return;
    }
    QPointer<PeppolView> self(this);
    m_lookupBusy = true;
    // The earlier error goes at the start, so a look-up that succeeds ends without one. The
    // earlier result stays visible until the new answer is there.
    m_lookupError.reset();
    fillLookup();
    Q_EMIT stateChanged();
    // Shared end of success and failure. It uses the view, so it may be called only after self has
    // been tested, which both paths below do.
    const auto done = [this] {
        m_lookupBusy = false;
        fillLookup();
        Q_EMIT stateChanged();
    };
    try {
        PeppolLookupResult answer = co_await m_api.peppol().peppolLookup(m_company.token(), *query);
        if (!self)
            co_return;
        m_lookupResult = std::move(answer);
    } catch (const std::exception& e) {
        // The view can be destroyed during a failing call as well, so the test is needed here too
        // before a member is touched.
        if (!self)
            co_return;
        // A result from an earlier look-up must not stand under the error of this one.
        m_lookupResult.reset();
        m_lookupError = failureText(e);
    }
    done();
}

// ---- provider log card -------------------------------------------------------------------------

void PeppolView::fillLogs()
{
    // The card can be drawn without a status or a loaded log; when closed it is just its heading.
    if (!m_logsCard)
        return;
    clear(m_logsCard);
    auto* layout = column(m_logsCard, 10, 18);
    auto* head = new QWidget;
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(iconLabel(u"receipt_long", vatMutedInk(), 20));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(styledLabel(t(u"peppol.logs_title"_s), TextStyle::titleSmall, {.weight = QFont::Bold}));
    titles->addWidget(peppolMuted(t(u"peppol.logs_hint"_s)));
    row->addLayout(titles, 1);
    if (m_logsExpanded) {
        auto* reload = new QToolButton;
        reload->setObjectName(u"peppolLogsReload"_s);
        reload->setAutoRaise(true);
        reload->setIcon(makeIcon(u"refresh", PaletteRole::ink));
        reload->setToolTip(t(u"common.refresh"_s));
        // The button exists only while the card is open, so this is the way to newer entries once
        // a list has been loaded.
        connect(reload, &QToolButton::clicked, this, [this] { m_logs->run(); });
        row->addWidget(reload);
    }
    auto* expand = new QToolButton;
    expand->setObjectName(u"peppolLogsToggle"_s);
    expand->setAutoRaise(true);
    expand->setIcon(makeIcon(m_logsExpanded ? u"expand_less" : u"expand_more", PaletteRole::ink));
    connect(expand, &QToolButton::clicked, this, [this] { setLogsExpanded(!m_logsExpanded); });
    row->addWidget(expand);
    layout->addWidget(head);
    if (!m_logsExpanded)
        return;
    const QString zone = m_zone;
    // The list widget is made anew on each refill, but the entries stay in m_logs, so a theme
    // change does not ask the service again. The builder captures the zone by value and does not
    // need the view.
    auto* results = new LiveResults<std::vector<PeppolApiLog>>(
        m_logs,
        [zone](const std::vector<PeppolApiLog>& logs) -> QWidget* {
            // Traced here because the line written at the first opening can say no more than
            // "loading"; the number is known when the rows are made.
            qCDebug(lcUi).noquote() << "peppol logs shown" << logs.size();
            if (logs.empty()) {
                auto* empty = peppolMuted(t(u"peppol.logs_empty"_s), TextStyle::bodyMedium);
                empty->setObjectName(u"peppolLogsEmpty"_s);
                empty->setAlignment(Qt::AlignCenter);
                return empty;
            }
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            auto* list = new QWidget;
            auto* rows = column(list, 0);
            for (std::size_t i = 0; i < logs.size(); ++i) {
                // Lines stand between rows, not before the first: three entries get two lines.
                if (i > 0)
                    rows->addWidget(new Hairline);
                rows->addWidget(new PeppolLogRow(logs[i], zone));
            }
            rows->addStretch(1);
            scroll->setWidget(list);
            return scroll;
        },
        [this] { m_logs->run(); });
    results->setObjectName(u"peppolLogs"_s);
    // The list scrolls by itself inside the scrolling page. A fixed height keeps a long log from
    // stretching the page, and keeps the card from jumping when the entries arrive.
    results->setFixedHeight(340);
    layout->addWidget(results);
}

// Closing does not drop the loaded entries, so opening the card again shows them at once. The flag
// is set before fillLogs, which reads it to decide between the heading alone and the full card.
void PeppolView::setLogsExpanded(bool open)
{
    m_logsExpanded = open;
    // Only the first opening (or one after failed loads) asks the service.
    if (open && !m_logs->value() && !m_logs->loading())
        m_logs->run();
    fillLogs();
    Q_EMIT stateChanged();
}

} // namespace kv
