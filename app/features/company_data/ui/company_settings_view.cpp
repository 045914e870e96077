/*
 * Builds the settings tab of one dossier as a stack of pages, each made the first time its section
 * is chosen and kept afterwards. Two kinds of data feed it: the settings arrive through a live
 * query whose change signal redraws the settings cards, while the identity and the fiscal years
 * are drawn from the view's own copy of the company. A null entry in the page list means "make
 * this page when it is next shown", and setSection is the one place that fills it. When the
 * company changes, the new copy is stored first, then announced by signal and on the workspace,
 * and pages drawn from the old one must be dropped by the caller.
 */
#include "features/company_data/ui/company_settings_view.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/company_data/logic/fiscal_year_rows.h"
#include "features/company_data/logic/settings_sections.h"
#include "features/dossiers/logic/company_fields_entry.h"
#include "features/workspace/logic/fiscal_year_entry.h"
#include "features/workspace/logic/workspace_events.h"
#include "kit/controls/buttons.h"
#include "kit/controls/company_sheet_card.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/account_picker.h"
#include "kit/fields/lookup_source_badge.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/companies.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kNavWidth = 240;

// Returns an area without a parent, which owns the content; the caller has to put it in a layout
// or the stack. Being resizable, the area stretches the content to the viewport, so the stretches
// at the end of the pages' layouts take effect.
QWidget* scrolled(QWidget* content)
{
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

} // namespace

// The order of the body matters: the query exists before anything can run it, the page slots and
// stack places exist before setSection indexes them, and the navigation buttons exist before
// refreshNavigation writes to them.
CompanySettingsView::CompanySettingsView(ApiClient& api, WorkspaceContext& context, QWidget* parent)
    : QWidget(parent), m_api(api), m_context(&context), m_company(context.company()),
      m_zone(Session::zoneOf(context.scope().session)), m_features(context.features())
{
    setObjectName(u"CompanySettingsView"_s);
    m_query = std::make_unique<LiveQuery<SettingsData>>([this] { return fetch(); });
    // Connected before the first run at the end of the constructor, so that no change of the query
    // goes unseen.
    connect(m_query.get(), &LiveQueryBase::changed, this, [this] { showSettingsState(); });

    auto* outer = new QVBoxLayout(this);
    const int page = Spacing::page();
    outer->setContentsMargins(page, page, page, page);
    outer->setSpacing(Spacing::gap());

    auto* header = new QHBoxLayout;
    m_title = plainLabel(Strings::of(u"settings.title"_s), 22, 600, TextTone::ink, this);
    m_title->setObjectName(u"settingsTitle"_s);
    header->addWidget(m_title, 1);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(u"settingsRefresh"_s);
    m_refresh->setIcon(refreshIcon(Palette::current().inkMuted(), 18));
    m_refresh->setToolTip(Strings::of(u"common.refresh"_s));
    m_refresh->setAutoRaise(true);
    // The settings only: the identity and the years keep showing the dossier the view was made for.
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_query->run(); });
    header->addWidget(m_refresh);
    outer->addLayout(header);

    // The chips keep their width and the strip scrolls sideways.
    m_chipStrip = new QScrollArea(this);
    m_chipStrip->setFrameShape(QFrame::NoFrame);
    m_chipStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_chipStrip->setWidgetResizable(true);
    m_chipStrip->setFixedHeight(kit::controlHeight() + 24);
    m_chips = new QWidget(m_chipStrip);
    m_chips->setObjectName(u"settingsChips"_s);
    m_chipStrip->setWidget(m_chips);
    m_chipStrip->setVisible(false);
    outer->addWidget(m_chipStrip);

    auto* body = new QHBoxLayout;
    body->setSpacing(Spacing::gap());
    m_navCard = new FormCard(this);
    m_navCard->setObjectName(u"settingsNav"_s);
    m_navCard->setFixedWidth(kNavWidth);
    body->addWidget(m_navCard, 0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(u"settingsBody"_s);
    body->addWidget(m_stack, 1);
    outer->addLayout(body, 1);

    // The form and the VAT regime start from the dossier the view was given, so the identity page
    // can be built before the query has answered.
    m_form = identityFromCompany(m_company);
    m_vatRegime = m_form.vatRegime;
    // Empty widgets hold the places, so a section's number is also its index in the stack and in
    // m_pages. The null pointers mark the pages as not yet made.
    for (int i = 0; i < kSectionCount; ++i) {
        m_pages.push_back(nullptr);
        m_stack->addWidget(new QWidget(m_stack));
    }
    buildNavigation();
    // Makes the identity page at once; the other pages wait until they are chosen.
    setSection(0);
    m_query->run();
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &CompanySettingsView::retranslate);
    // The side list and the chips take their colours in style sheets: a theme chosen while the
    // view is open colours them again (else their words stay in the former theme's ink).
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &CompanySettingsView::refreshNavigation);
}

// Disposed in the body, while the members that fetch() reads still exist; they are destroyed only
// after it.
CompanySettingsView::~CompanySettingsView() { m_query->dispose(); }

// Both requests are started before either is awaited, so they run side by side and the wait is
// about that of the slower one. If either throws, no SettingsData is returned, so the cards never
// get settings without their accounts.
QCoro::Task<SettingsData> CompanySettingsView::fetch()
{
    // The token is a local of the coroutine: it lasts through both waits and keeps both requests
    // on the same dossier, even if m_company is replaced meanwhile.
    const DossierToken token = m_company.token();
    ApiClient& api = m_api;
    auto settingsTask = api.companies().companySettings(token);
    auto accountsTask = api.bookkeeping().accounts(token);
    CompanySettings settings = co_await std::move(settingsTask);
    std::vector<Account> accounts = co_await std::move(accountsTask);
    SettingsData data;
    // An answer that is null or an array becomes an empty object, so whoever reads the settings
    // can look up keys without checking the type first.
    data.settings = settings.settings.is_object() ? settings.settings : Json::object();
    // An empty journal list falls back to the journals that came with the dossier.
    data.journals = settings.journals.empty() ? m_company.journals : settings.journals;
    data.accounts = std::move(accounts);
    co_return SettingsData(std::move(data));
}

// The page stays for the view's life and every section holds what the user has not saved yet:
// a language chosen meanwhile words each part again from what the view keeps (typed texts,
// picks, refusals, the answers already there), without asking the service for the settings
// again. The sections other features keep here follow the language themselves.
void CompanySettingsView::retranslate()
{
    m_title->setText(Strings::of(u"settings.title"_s));
    m_refresh->setToolTip(Strings::of(u"common.refresh"_s));
    refreshNavigation();
    // Null until the identity page is made; before that there is no typed text to carry over. The
    // texts have to be read out of the fields before rebuildIdentity makes the card again.
    if (m_identityHost) {
        readIdentityTexts();
        if (m_detect)
            if (const auto* search = m_detect->findChild<QLineEdit*>())
                m_detectText = search->text();
        rebuildIdentity();
    }
    // The years hold no input: made again where they are, or when next shown.
    if (m_pages[1]) {
        // This only forgets the page. The old widget stays in the stack at index 1 until
        // setSection puts a new one in its place and deletes it.
        m_pages[1] = nullptr;
        if (m_section == 1)
            setSection(1);
    }
    // Goes through both tables whole, so rebuildSubPage is also called for forms whose section has
    // not been opened yet.
    for (const auto* table : {&vatSubForms(), &autoEntrySubForms()})
        for (const SettingsSubForm& form : *table)
            rebuildSubPage(form);
    refreshTabs();
}

// ---- sections ---------------------------------------------------------------------------

void CompanySettingsView::buildNavigation()
{
    // Runs once, from the constructor: it installs the layouts and appends to the button lists.
    // The buttons get no text here; refreshNavigation gives them their words, marks and colours.
    auto* list = new QVBoxLayout(m_navCard);
    list->setContentsMargins(6, 6, 6, 6);
    list->setSpacing(2);
    auto* strip = new QHBoxLayout(m_chips);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(6);
    // The same sections twice: a side list in wide windows, a strip of chips in narrow ones.
    const auto entry = [this](QWidget* parent, const QString& name, int i, int iconSize, ButtonVariant look) {
        auto* button = new QPushButton(parent);
        button->setObjectName(name + QString::number(i));
        // A click on a checkable button flips its state by itself. Clicking the section already
        // open would uncheck it, but setSection ends in refreshNavigation, which checks it again.
        button->setCheckable(true);
        button->setIcon(makeIcon(settingsSections()[std::size_t(i)].icon, PaletteRole::ink));
        button->setIconSize(QSize(iconSize, iconSize));
        setButtonVariant(button, look);
        connect(button, &QPushButton::clicked, this, [this, i] { setSection(i); });
        return button;
    };
    for (int i = 0; i < kSectionCount; ++i) {
        m_navButtons.push_back(entry(m_navCard, u"section_"_s, i, 18, ButtonVariant::Text));
        list->addWidget(m_navButtons.back());
        m_chipButtons.push_back(entry(m_chips, u"chip_"_s, i, 16, ButtonVariant::Outlined));
        strip->addWidget(m_chipButtons.back());
    }
    list->addStretch(1);
    strip->addStretch(1);
}

// Section 0 has one flag of its own; sections 2 and 3 are dirty as soon as one of their sub-forms
// is. One edited VAT form therefore marks section 2 and leaves 3 unmarked. The others report
// false: the fiscal years take no input, and cards of other features do not tell this view about
// their edits.
bool CompanySettingsView::sectionDirty(int index) const
{
    switch (index) {
    case 0:
        return m_companyDirty;
    case 2:
        return std::any_of(vatSubForms().begin(), vatSubForms().end(),
                           [this](const SettingsSubForm& f) { return m_dirtySubs.contains(f.id()); });
    case 3:
        return std::any_of(autoEntrySubForms().begin(), autoEntrySubForms().end(),
                           [this](const SettingsSubForm& f) { return m_dirtySubs.contains(f.id()); });
    default:
        return false;
    }
}

// Writes the whole state of both button sets from m_section and sectionDirty, the hidden set
// included, so changing between wide and narrow needs no refresh. Call it after anything that
// changes the selection, a dirty mark, the language or the theme.
void CompanySettingsView::refreshNavigation()
{
    const Palette& pal = Palette::current();
    for (int i = 0; i < kSectionCount; ++i) {
        const SettingsSection& s = settingsSections()[std::size_t(i)];
        const bool selected = i == m_section;
        const bool dirty = sectionDirty(i);
        const QString label = Strings::of(s.labelKey);
        QPushButton* tile = m_navButtons[std::size_t(i)];
        tile->setText(dirty ? label + u"  •"_s : label);
        tile->setChecked(selected);
        tile->setProperty("dirty", dirty);
        tile->setFont(kit::font(13, selected ? 600 : 500));
        applyStyle(tile, {StyleRule(u"QPushButton"_s)
                              .color(selected ? pal.accent() : pal.ink())
                              .background(selected ? kit::withAlpha(pal.accent(), 0.08) : QColor(Qt::transparent))
                              .radius(Radii::badge)
                              .set(u"text-align", u"left"_s)
                              .padding(u"6px 8px"_s)});
        QPushButton* chip = m_chipButtons[std::size_t(i)];
        chip->setText(dirty ? label + u" •"_s : label);
        chip->setChecked(selected);
        // A fixed size keeps each chip at its natural width. The strip's least width is then the
        // sum of its chips, and the scroll area scrolls instead of squeezing them.
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        applyStyle(chip, {StyleRule(u"QPushButton"_s)
                              .color(selected ? pal.accent() : pal.ink())
                              .background(selected ? kit::withAlpha(pal.accent(), 0.08) : QColor(Qt::transparent))
                              .border(selected ? pal.accent() : pal.border())
                              .radius(Radii::control)
                              .padding(u"4px 10px"_s)});
    }
}

// Shows a section, making its page first if the slot is null. Calling it with the section already
// open is meaningful: after the slot has been set to null, that is how the page is made again in
// place. An index outside 0 to 6 changes nothing.
void CompanySettingsView::setSection(int index)
{
    if (index < 0 || index >= kSectionCount)
        return;
    m_section = index;
    if (!m_pages[std::size_t(index)]) {
        QWidget* page = sectionPage(index);
        // Taken before the insertion, since afterwards this index belongs to the new page.
        QWidget* old = m_stack->widget(index);
        // Inserting pushes the old page one place on, and removing it closes the gap. For index 1
        // the stack goes from seven pages to eight and back to seven, with sections 2 to 6 at
        // their own numbers again.
        m_stack->insertWidget(index, page);
        m_stack->removeWidget(old);
        // removeWidget does not delete the page. The deletion is put off because a rebuild can
        // come from work that a button on this very page started.
        old->deleteLater();
        m_pages[std::size_t(index)] = page;
    }
    // Needed even when the section stays the same, because taking the shown page out makes the
    // stack pick another current page by itself.
    m_stack->setCurrentIndex(index);
    refreshNavigation();
    qCDebug(lcUi).noquote() << u"company settings section "_s + QString::number(index);
}

// Makes a new page on each call and remembers nothing; setSection stores the result and the stack
// takes ownership. Sections 0 to 3 are built by this view, the rest by other features.
QWidget* CompanySettingsView::sectionPage(int index)
{
    switch (index) {
    case 0:
        return identityPage();
    case 1:
        return fiscalYearsPage();
    case 2:
        return settingsCard(vatSubForms(), 2);
    case 3:
        return settingsCard(autoEntrySubForms(), 3);
    default:
        break;
    }
    // The cards other features keep in the settings, by their place.
    const SettingsSection& s = settingsSections()[std::size_t(index)];
    std::vector<QWidget*> made;
    // The context is a guarded pointer and may be gone. Then, as when no feature offers a card for
    // this range of orders, the list stays empty and a placeholder is shown.
    if (m_features && m_context)
        made = m_features->makeSettingsSections(m_api, *m_context, s.ordersFrom, s.ordersTo);
    if (made.empty())
        return FeatureRegistry::placeholder(s.viewName);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::gap());
    for (QWidget* w : made)
        layout->addWidget(w);
    layout->addStretch(1);
    return scrolled(column);
}

void CompanySettingsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The window's width decides, as for the other views: the tab is narrower than the window
    // by the workspace's own side bar, and a desktop window keeps its side list.
    const bool narrow = Responsive::isPhone(this);
    // Only crossing the limit changes anything. m_narrow starts as false, which matches the
    // constructor's visible side list and hidden strip, so a first wide size has nothing to do.
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    m_navCard->setVisible(!narrow);
    m_chipStrip->setVisible(narrow);
}

// The row is a picture of one moment: dirty and saving are built into it, so the caller has to
// make a new row when either changes. Save can be pressed even when nothing is modified and is off
// only during a save; discard also needs something to discard. With dirty and saving both true,
// both buttons are off while the badge and the spinner show.
QWidget* CompanySettingsView::saveRow(const QString& name, bool dirty, bool saving, std::function<void()> onDiscard,
                                      std::function<void()> onSave)
{
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* save = new PrimaryButton(Strings::of(u"common.save"_s), std::move(onSave),
                                   makeIcon(u"check", PaletteRole::onAccent), row);
    save->setObjectName(u"save"_s);
    save->setEnabled(!saving);
    layout->addWidget(save);
    auto* discard = new QPushButton(Strings::of(u"firm.reset"_s), row);
    discard->setObjectName(u"discard"_s);
    setButtonVariant(discard, ButtonVariant::Text);
    discard->setEnabled(dirty && !saving);
    connect(discard, &QPushButton::clicked, this, std::move(onDiscard));
    layout->addWidget(discard);
    if (dirty) {
        QLabel* badge = plainLabel(Strings::of(u"settings.modified"_s), 11, 600, TextTone::ink, row);
        badge->setObjectName(u"modified"_s);
        const QColor amber = toneColour(Tone::amber);
        applyStyle(badge, {StyleRule(u"QLabel"_s)
                               .color(amber)
                               .background(kit::withAlpha(amber, 0.12))
                               .radius(Radii::badge)
                               .padding(u"2px 8px"_s)});
        layout->addWidget(badge);
    }
    layout->addStretch(1);
    if (saving) {
        auto* spinner = new Spinner(16, row);
        spinner->setObjectName(u"saving"_s);
        layout->addWidget(spinner);
    }
    return row;
}

// Success stays for 4 seconds in the saved colour, anything else for 6 seconds in the neutral one,
// which leaves longer to read a failure.
void CompanySettingsView::report(const QString& text, bool success)
{
    MessageBar::show(this, text, success ? kSavedBarColour : kNeutralBarColour, std::chrono::seconds(success ? 4 : 6));
}

// The copy is replaced before anyone is told, so a slot that asks this view already finds the new
// dossier. Neither the identity form nor the fiscal years page is touched here; callers refresh
// what they show from it.
void CompanySettingsView::adoptCompany(const Company& company)
{
    m_company = company;
    Q_EMIT companyChanged(company);
    if (m_context)
        m_context->publish(DossierChanged{company});
}

// ---- fiscal years -----------------------------------------------------------------------

QWidget* CompanySettingsView::fiscalYearsPage()
{
    // The card is drawn once from m_company and does not follow it. After a change of the years,
    // the language or the date pattern, the page has to be made again.
    auto* card = new FormCard;
    card->setObjectName(u"fiscalYearsCard"_s);
    auto* column = new QVBoxLayout(card);
    const int m = Spacing::card();
    column->setContentsMargins(m, m, m, m);
    column->setSpacing(6);
    column->addWidget(plainLabel(Strings::of(u"settings.section.fiscal_years"_s), 16, 700, TextTone::ink, card));
    QLabel* hint = plainLabel(Strings::of(u"settings.fiscal_years_hint"_s), 12, 400, TextTone::muted, card);
    hint->setWordWrap(true);
    column->addWidget(hint);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    const QStringList headings{u"settings.fy_code"_s, u"settings.fy_range"_s, u"settings.fy_periods"_s,
                               u"settings.fy_status"_s};
    // The first columns' least widths, as wide as their content when that is wider: narrow
    // windows keep the periods button in sight.
    const int widths[] = {56, 170, 56};
    for (int c = 0; c < headings.size(); ++c) {
        QLabel* h = plainLabel(Strings::of(headings[c]), 12, 600, TextTone::muted, card);
        // There are four headings but only three least widths; the status column takes the
        // remaining space instead. The periods buttons stand in a fifth column without a heading.
        if (c < 3)
            grid->setColumnMinimumWidth(c, widths[c]);
        grid->addWidget(h, 0, c);
    }
    grid->setColumnStretch(3, 1);
    const std::vector<FiscalYearRow> rows =
        fiscalYearRows(m_company.fiscalYears, datePatternFor(AppLocale::instance().code.value()), m_zone);
    // Row 0 holds the headings.
    int r = 1;
    // Collected for the trace line only, for example "2023:closed 2024:open".
    QStringList shown;
    for (const FiscalYearRow& row : rows) {
        shown << row.year.code + u':' + (row.year.isClosed ? u"closed"_s : u"open"_s);
        QLabel* code = plainLabel(row.year.code, 13, 600, TextTone::ink, card);
        code->setObjectName(u"fyCode"_s);
        grid->addWidget(code, r, 0);
        QLabel* range = plainLabel(row.range, 13, 400, TextTone::ink, card);
        range->setObjectName(u"fyRange"_s);
        grid->addWidget(range, r, 1);
        grid->addWidget(plainLabel(QString::number(row.periods), 13, 400, TextTone::ink, card), r, 2);
        auto* status = new QWidget(card);
        auto* statusRow = new QHBoxLayout(status);
        statusRow->setContentsMargins(0, 0, 0, 0);
        const QColor colour = toneColour(row.tone);
        auto* pill = new StatusBadge(Strings::of(row.statusKey), colour,
                                     makeIcon(row.year.isClosed ? u"lock" : u"lock_open", colour), false, status);
        pill->setObjectName(u"fyStatus"_s);
        statusRow->addWidget(pill);
        if (!row.note.isEmpty()) {
            QLabel* note = plainLabel(row.note, 12, 400, TextTone::muted, status);
            note->setObjectName(u"fyNote"_s);
            // A closed year's sentence is long: it wraps, so the periods button stays in sight.
            note->setWordWrap(true);
            statusRow->addWidget(note, 1);
            status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        } else {
            // Without a note beside it, the stretch keeps the badge at its own width on the left.
            statusRow->addStretch(1);
        }
        grid->addWidget(status, r, 3);
        QPushButton* manage = makeButton(u"fyManage"_s, ButtonVariant::Outlined, card);
        manage->setText(Strings::of(u"company.periods"_s));
        manage->setIcon(makeIcon(u"lock", PaletteRole::accent));
        // The year is captured by value, because the rows are local to this method and gone by the
        // time of a click.
        connect(manage, &QPushButton::clicked, this,
                [this, year = row.year] { launch(managePeriods(year), u"fiscal year periods"_s); });
        grid->addWidget(manage, r, 4);
        ++r;
    }
    column->addLayout(grid);
    qCDebug(lcUi).noquote() << u"company fiscal years "_s + shown.join(u' ');
    column->addSpacing(16);
    column->addWidget(plainLabel(Strings::of(u"settings.chart_of_accounts"_s), 16, 700, TextTone::ink, card));
    QLabel* chart =
        plainLabel(Strings::of(u"settings.chart_hint"_s, {{u"pack"_s, countryPackName(m_company.countryPack)},
                                                          {u"currency"_s, m_company.currency}}),
                   12, 400, TextTone::muted, card);
    chart->setObjectName(u"chartHint"_s);
    chart->setWordWrap(true);
    column->addWidget(chart);
    column->addStretch(1);
    return scrolled(card);
}

// Opens the periods dialog for one year and, if it reports a change, reads the dossier again and
// redraws the years. The year is taken by value so that it lives in the coroutine's frame through
// the waits.
QCoro::Task<void> CompanySettingsView::managePeriods(FiscalYear year)
{
    // The dialog belongs to another feature and is found through the registry; where none is
    // registered, the button does nothing.
    const auto* dialog = m_features ? m_features->find<FiscalYearEntry>() : nullptr;
    if (!dialog)
        co_return;
    // The view can be destroyed while the dialog is open or the request is under way, so this
    // pointer is checked after each wait before a member is touched.
    QPointer<CompanySettingsView> self(this);
    // A copy in the frame, so the callable lasts as long as the dialog it is running.
    const auto show = dialog->show;
    const std::optional<bool> changed = co_await show(this, m_api, m_company, year, m_zone);
    // Both an empty answer and false end here; only an explicit true goes on to the service.
    if (!self || changed != true)
        co_return;
    try {
        // The dialog answers only whether something changed, so the new state of the years has to
        // be fetched.
        Company fresh = co_await m_api.companies().company(m_company.token());
        if (!self)
            co_return;
        // Has to come before the page is made again, since fiscalYearsPage reads m_company.
        adoptCompany(fresh);
        // The years are drawn from the dossier: the card follows it.
        m_pages[1] = nullptr;
        // If the user has moved to another section, the empty slot is enough: calling
        // setSection(1) would pull them back here, and the page is made on their next visit.
        if (m_section == 1)
            setSection(1);
    } catch (const std::exception& e) {
        // When the request fails, m_company and the card are still the former ones, so a message
        // is all that is needed, provided the view still exists to show it.
        if (self)
            report(failureText(e), false);
    }
}

} // namespace kv
