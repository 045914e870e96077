/*
 * Builds a settings card that lets a company's data be downloaded for offline use and the local
 * store be measured and cleared. The card lays out two tiles over a shared hub, which may be null;
 * each tile looks at the store when built and shows a warning text if it is not open. State flows
 * one way: signals and finished work call a tile's refresh(), which reads the hub, the preferences
 * or the tile's own fields afresh and repaints its widgets. Clicks start coroutines that may
 * outlive the tile, so they hold guarded pointers and test them after waiting, before touching a
 * member again.
 */
#include "features/sync/ui/offline_settings_card.h"
#include "features/sync/ui/sync_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

#include "features/sync/logic/sync_panel_rules.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/prefetch.h"
#include "services/api_exception.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kOfflineCardSpinner = 14;
constexpr int kOfflineCardBar = 4;
constexpr std::chrono::seconds kOfflineCardSnack{4};

// Both helpers accept a null hub and answer false for it, so callers may pass one on untested.
// With no hub a tile therefore reads as closed and not waiting for a key, which selects the plain
// "unavailable" wording.
bool offlineStoreOpen(const OfflineHub* hub) { return hub && hub->store().available(); }
bool offlineStoreWaits(const OfflineHub* hub) { return hub && hub->store().waitsForKey(); }

// A fixed text of the card, which stays in the dossier's settings across a language change:
// worded now and again in each language chosen.
QLabel* offlineCardWords(QLabel* label, const QString& key)
{
    // The label is handed in with empty text and gets its first words from this registration, so a
    // label that skips it stays blank. The label is also the listener's owner argument, and the
    // lambda uses that same pointer.
    AppLocale::instance().code.listen(label, [label, key](const QString&) { label->setText(Strings::of(key)); });
    return label;
}

} // namespace

// ---- OfflineAvailabilityTile ---------------------------------------------------------------

OfflineAvailabilityTile::OfflineAvailabilityTile(OfflineHub* hub, Company company, std::optional<FiscalYear> year,
                                                 QString zone, QWidget* parent)
    : QWidget(parent), m_hub(hub), m_company(std::move(company)), m_year(std::move(year)), m_zone(std::move(zone))
{
    // Takes one of two forms, chosen here from the store's state. With the store closed it holds a
    // single warning line and returns before any button, bar, switch or signal connection is made;
    // otherwise it builds the full row and hooks refresh() to everything that can change the look.
    setObjectName(u"offlineAvailabilityTile"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (!offlineStoreOpen(hub)) {
        m_text = offlineCardWords(styledLabel(QString(), TextStyles::bodySmall(), {.wrap = true, .parent = this}),
                                  offlineStoreWaits(hub) ? u"offline.storage_waits_keyring"_s
                                                         : u"offline.storage_unavailable"_s);
        // The warning colour comes from the current palette, so it is applied again through
        // followTheme instead of being set once.
        followTheme(m_text, [text = m_text] { setTextColour(text, Palette::current().warning()); });
        m_text->setObjectName(u"availabilityText"_s);
        column->addWidget(m_text);
        return;
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(IconSizes::menu, IconSizes::menu);
    row->addWidget(m_icon);
    m_text = styledLabel(QString(), TextStyles::bodyMedium(), {.wrap = true, .tone = TextTone::ink, .parent = this});
    m_text->setObjectName(u"availabilityText"_s);
    row->addWidget(m_text, 1);
    m_button = makeButton(u"offlineDownload"_s, ButtonVariant::Outlined, this);
    m_button->setIcon(makeIcon(u"download"_s, PaletteRole::accent));
    connect(m_button, &QPushButton::clicked, this, [this] {
        // The tile can be destroyed between the click and the coroutine's first step, so the
        // guarded pointer is tested before download() is entered on it.
        launch(
            [self = QPointer<OfflineAvailabilityTile>(this)]() -> QCoro::Task<void> {
                if (self)
                    co_await self->download();
            },
            u"offline download"_s);
    });
    row->addWidget(m_button);
    column->addLayout(row);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(u"availabilityProgress"_s);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(kOfflineCardBar);
    // The bar counts in thousandths of the look's ratio: 0.25 becomes 250.
    m_bar->setRange(0, 1000);
    column->addWidget(m_bar);
    m_partial =
        styledLabel(QString(), TextStyles::bodySmall(), {.wrap = true, .tone = TextTone::muted, .parent = this});
    m_partial->setObjectName(u"availabilityPartial"_s);
    column->addWidget(m_partial);
    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(8);
    m_switch = new KvSwitch(this);
    m_switch->setObjectName(u"autoDownload"_s);
    switchRow->addWidget(m_switch);
    auto* switchLabel = offlineCardWords(
        styledLabel(QString(), TextStyles::bodySmall(), {.wrap = true, .tone = TextTone::muted, .parent = this}),
        u"offline.auto_download"_s);
    switchRow->addWidget(switchLabel, 1);
    column->addLayout(switchRow);
    connect(m_switch, &KvSwitch::toggleRequested, this, [this](bool wanted) {
        // Only the preference: nothing is deleted, stopped or started by the switch itself.
        AppPreferences::instance().setOfflineEnabled(m_company.publicToken, wanted);
        // Reads the stored preference back into the switch, so the switch shows what was saved for
        // this company's public token and not merely what was asked for.
        refresh();
    });

    // The hub cannot be null from here on, as the early return above has taken that case. All five
    // sources share one slot because refresh() recomputes the whole look from current values, so
    // neither the order nor the repetition of signals matters.
    connect(&hub->prefetcher(), &OfflinePrefetcher::progressChanged, this, &OfflineAvailabilityTile::refresh);
    connect(hub, &OfflineHub::statusChanged, this, &OfflineAvailabilityTile::refresh);
    connect(hub, &OfflineHub::localDataVersionChanged, this, &OfflineAvailabilityTile::refresh);
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &OfflineAvailabilityTile::refresh);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &OfflineAvailabilityTile::refresh); // its icon
    refresh();
}

// Gathers a snapshot of the hub's state, lets availabilityLookOf() decide the look and then only
// applies it. Rules about wording, button state or bar kind belong in that function; this one maps
// its answer onto widgets and may be called at any time, any number of times.
void OfflineAvailabilityTile::refresh()
{
    // The warning-only form of the tile makes no button, and it has none of the widgets used below
    // either.
    if (!m_hub || !m_button)
        return;
    AvailabilityInputs in;
    in.token = m_company.token();
    in.runningHere = m_hub->prefetcher().isRunning(in.token);
    in.progress = m_hub->prefetcher().progress();
    in.downloadedAt = m_hub->prefetchedAt(in.token);
    in.failed = failedJobsOf(m_hub->companyMeta(in.token));
    in.online = m_hub->status().online;
    in.now = m_hub->now();
    in.zone = m_zone;
    const AvailabilityLook look = availabilityLookOf(in);
    m_downloaded = look.downloaded;
    // The pixmap is drawn with the palette's colours of this moment, which is why a theme change
    // also leads here.
    m_icon->setPixmap(makeIcon(look.downloaded ? u"offline_pin"_s : u"cloud_queue"_s,
                               look.downloaded ? PaletteRole::success : PaletteRole::inkMuted)
                          .pixmap(IconSizes::menu, IconSizes::menu));
    m_text->setText(look.text);
    m_button->setText(Strings::of(look.buttonKey));
    m_button->setEnabled(look.buttonEnabled);
    m_button->setToolTip(look.buttonTip);
    m_bar->setVisible(look.bar != AvailabilityLook::Bar::None);
    if (look.bar == AvailabilityLook::Bar::Busy) {
        // An empty range turns a QProgressBar into a moving busy indicator without a value.
        m_bar->setRange(0, 0);
    } else {
        // The range is put back before the value, since a busy phase leaves it at 0 to 0 and
        // QProgressBar ignores values outside its range. The cast cuts off the fraction: a ratio
        // of 0.9996 gives 999, so the bar is not full before the ratio reaches 1, while the debug
        // line below rounds the same ratio to 1000.
        m_bar->setRange(0, 1000);
        m_bar->setValue(static_cast<int>(look.ratio * 1000));
    }
    m_partial->setVisible(look.partial.has_value());
    m_partial->setText(look.partial.value_or(QString()));
    m_switch->setValue(AppPreferences::instance().offlineEnabled(m_company.publicToken));
    const char* bar = look.bar == AvailabilityLook::Bar::None   ? "none"
                      : look.bar == AvailabilityLook::Bar::Busy ? "busy"
                                                                : "value";
    qCDebug(lcUi).noquote() << "offline availability" << m_company.publicToken << "downloaded"
                            << (look.downloaded ? 1 : 0) << "running" << (in.runningHere ? 1 : 0) << "bar" << bar
                            << qRound(look.ratio * 1000) << "partial" << (look.partial ? 1 : 0) << "button"
                            << (look.buttonEnabled ? "enabled" : "disabled");
}

// Runs one download for the tile's company and refreshes the tile when it ends. The company and
// year are copied into the coroutine's frame first, so the work does not depend on the tile's
// members if the tile is closed halfway.
QCoro::Task<void> OfflineAvailabilityTile::download()
{
    QPointer<OfflineAvailabilityTile> self(this);
    QPointer<OfflineHub> hub = m_hub;
    const Company company = m_company;
    const std::optional<FiscalYear> year = m_year;
    // Asked again here although the button may be disabled: the hub can have gone offline, or a
    // run for this company can have begun, since the last refresh. Such a click ends without a
    // message.
    if (!hub || !hub->status().online || hub->prefetcher().isRunning(company.token()))
        co_return;
    co_await downloadCompanyForOffline(*hub, company, year, true);
    if (self)
        self->refresh();
}

// ---- LocalDataTile -------------------------------------------------------------------------

LocalDataTile::LocalDataTile(OfflineHub* hub, QWidget* parent) : QWidget(parent), m_hub(hub)
{
    // Can be built with a null or closed hub: refresh() then words the text as a warning and hides
    // the clear button. No size is measured here; that waits for the first showEvent().
    setObjectName(u"localDataTile"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = new QLabel(this);
    followTheme(icon, [icon] { setIconPixmap(icon, u"storage"_s, PaletteRole::inkMuted, IconSizes::menu); });
    row->addWidget(icon);
    m_text = styledLabel(QString(), TextStyles::bodyMedium(), {.wrap = true, .tone = TextTone::ink, .parent = this});
    m_text->setObjectName(u"localSize"_s);
    row->addWidget(m_text, 1);
    m_spinner = new Spinner(kOfflineCardSpinner, this);
    row->addWidget(m_spinner);
    m_clear = makeButton(u"offlineClear"_s, ButtonVariant::Text, this);
    AppLocale::instance().code.listen(
        m_clear, [clear = m_clear](const QString&) { clear->setText(Strings::of(u"offline.clear"_s)); });
    // The button's own words are handled by the listener above; this connection is for the size
    // text, which refresh() words anew.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &LocalDataTile::refresh);
    m_clear->setIcon(makeIcon(u"cleaning_services"_s, PaletteRole::accent));
    connect(m_clear, &QPushButton::clicked, this, [this] {
        launch(
            [self = QPointer<LocalDataTile>(this)]() -> QCoro::Task<void> {
                if (self)
                    co_await self->clear();
            },
            u"offline clear"_s);
    });
    row->addWidget(m_clear);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &LocalDataTile::refresh); // its text's colour
    refresh();
}

// Asked of the hub on each call and not cached, so a store that opens or closes shows at the next
// refresh().
bool LocalDataTile::storeOpen() const { return offlineStoreOpen(m_hub); }

// Shows m_size as last measured and does not measure by itself. The spinner and the clear button
// take turns: while m_clearing is set the button is hidden and disabled, so a second clearing
// cannot be started from it.
void LocalDataTile::refresh()
{
    m_text->setText(localSizeTextOf(m_size, storeOpen(), offlineStoreWaits(m_hub)));
    setTextColour(m_text, storeOpen() ? Palette::current().ink() : Palette::current().warning());
    m_clear->setVisible(storeOpen() && !m_clearing);
    m_clear->setEnabled(storeOpen() && !m_clearing);
    m_spinner->setVisible(m_clearing);
    qCDebug(lcUi).noquote() << "local data" << (storeOpen() ? "open" : "closed") << "size"
                            << (m_size ? QString::number(*m_size) : u"-"_s) << "clearing" << (m_clearing ? 1 : 0);
}

void LocalDataTile::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Measured once when first shown, and after a clearing: not on every change of the data.
    if (m_measuredOnce)
        return;
    // Set before the measuring starts, not after it, so hiding and showing the tile while the size
    // is still being read does not begin a second reading.
    m_measuredOnce = true;
    launch(
        [self = QPointer<LocalDataTile>(this)]() -> QCoro::Task<void> {
            if (self)
                co_await self->measure();
        },
        u"offline size"_s);
}

// Reads the store's size and repaints. Without a hub or an open store the result is an empty
// optional, which replaces any earlier size, so an outdated number does not stay on screen.
QCoro::Task<void> LocalDataTile::measure()
{
    QPointer<LocalDataTile> self(this);
    QPointer<OfflineHub> hub = m_hub;
    std::optional<qint64> size;
    if (hub && hub->store().available()) {
        const qint64 bytes = co_await hub->store().sizeBytes();
        size = bytes;
    }
    // The tile may have been destroyed while the size was read; m_size must not be written before
    // this test.
    if (!self)
        co_return;
    m_size = size;
    refresh();
}

// Asks for confirmation, clears the local data, measures again and reports the outcome. Each wait
// is followed by a test of the tile before its members are used, and this order must be kept when
// steps are added.
QCoro::Task<void> LocalDataTile::clear()
{
    QPointer<LocalDataTile> self(this);
    QPointer<OfflineHub> hub = m_hub;
    Navigator* nav = Navigator::of(this);
    if (!hub || !nav || m_clearing || !storeOpen())
        co_return;
    // Taken before the dialog opens, for its text; the debug line at the end reads the count
    // again, as it may differ by then.
    const int pending = hub->status().pending;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"clearConfirm"_s);
    dialog->setTone(DialogTone::danger);
    dialog->setIcon(makeIcon(u"delete_outline"_s, DialogIcon::foregroundFor(DialogTone::danger)));
    dialog->setTitle(Strings::of(u"offline.clear_title"_s));
    dialog->setContentText(clearBodyOf(pending));
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"no"_s, false, QVariant(false));
    dialog->addAnswer(Strings::of(u"offline.clear"_s), u"yes"_s, true, QVariant(true));
    DialogOptions options;
    options.name = u"clear-local-data"_s;
    const std::optional<QVariant> answer = co_await nav->showDialog(dialog, options);
    // An empty optional means the dialog gave no answer and counts as a refusal, like the cancel
    // button's false. Even after a yes, the tile and the hub must both still exist, since the
    // dialog may have stayed open for long.
    if (!answer || !answer->toBool() || !self || !hub)
        co_return;
    // Stays set until the new size is known, so the refresh() inside measure() still shows the
    // spinner and the clear button does not come back beside an old size.
    m_clearing = true;
    refresh();
    QString failure;
    try {
        // A failure is kept as text instead of leaving the coroutine, so the steps below still run
        // and m_clearing is reset. An empty text stands for success.
        co_await hub->clearLocalData();
    } catch (const std::exception& e) {
        // The store keeps what it could not remove: saying it was cleared would be untrue.
        failure = failureText(e);
    }
    if (!self)
        co_return;
    // Measured after a failed clearing too, because part of the data may already be gone.
    co_await measure();
    if (!self)
        co_return;
    m_clearing = false;
    refresh();
    qCDebug(lcUi).noquote() << "local data" << (failure.isEmpty() ? "cleared" : "clear failed") << "pending"
                            << (hub ? hub->status().pending : 0);
    if (failure.isEmpty())
        MessageBar::show(this, Strings::of(u"offline.cleared"_s), Palette::current().success(), kOfflineCardSnack);
    else
        MessageBar::show(this, Strings::of(u"offline.clear_failed"_s, {{u"error"_s, failure}}),
                         Palette::current().error(), kOfflineCardSnack);
}

// ---- OfflineSettingsCard -------------------------------------------------------------------

OfflineSettingsCard::OfflineSettingsCard(OfflineHub* hub, Company company, QString zone, QWidget* parent)
    : QWidget(parent)
{
    // Sets its own texts through offlineCardWords and leaves live state to the two tiles, so the
    // card itself has nothing to refresh.
    setObjectName(u"offlineSettingsCard"_s);
    auto* column = new QVBoxLayout(this);
    const int pad = Spacing::card() + 6;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel(this);
    followTheme(icon, [icon] { setIconPixmap(icon, u"cloud_off"_s, PaletteRole::ink, IconSizes::menu); });
    header->addWidget(icon);
    QFont semi = TextStyles::titleSmall();
    semi.setWeight(QFont::DemiBold);
    QLabel* title =
        offlineCardWords(styledLabel(QString(), semi, {.wrap = true, .tone = TextTone::ink, .parent = this}),
                         u"offline.settings_title"_s);
    title->setObjectName(u"offlineSettingsTitle"_s);
    header->addWidget(title, 1);
    column->addLayout(header);
    column->addWidget(offlineCardWords(
        styledLabel(QString(), TextStyles::bodySmall(), {.wrap = true, .tone = TextTone::muted, .parent = this}),
        u"offline.settings_hint"_s));
    column->addSpacing(Spacing::gap() + 6);
    // No fiscal year is given, so the tile's download() passes an empty one on. The company and
    // zone are moved into the tile and must not be used further down.
    column->addWidget(new OfflineAvailabilityTile(hub, std::move(company), std::nullopt, std::move(zone), this));
    auto* line = new Hairline(this);
    column->addWidget(line);
    column->addWidget(new LocalDataTile(hub, this));
    column->addWidget(offlineCardWords(
        styledLabel(QString(), TextStyles::bodySmall(), {.wrap = true, .tone = TextTone::muted, .parent = this}),
        u"offline.encryption_hint"_s));
    // Given more height than it needs, the card keeps its rows together at the top.
    column->addStretch(1);
}

void OfflineSettingsCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::current().border(), 1));
    p.setBrush(Palette::current().surface());
    // A pen one pixel wide is centred on its path, so the rectangle is drawn in by half a pixel on
    // each side. For a card of 200 by 100 the path runs from 0.5 to 199.5 and from 0.5 to 99.5,
    // and the border fills the outermost pixels; on the bare rectangle its outer half would be
    // clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::card, Radii::card);
}

} // namespace kv
