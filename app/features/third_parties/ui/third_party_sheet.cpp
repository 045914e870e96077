#include "features/third_parties/ui/third_party_sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

#include "features/third_parties/logic/graph_focus_entry.h"
#include "features/third_parties/logic/subject_history_entry.h"
#include "features/third_parties/logic/third_party_category_rules.h"
#include "features/third_parties/ui/party_marks.h"
#include "features/third_parties/ui/peppol_participant_dialog.h"
#include "features/third_parties/ui/third_party_activity_tab.h"
#include "features/third_parties/ui/third_party_categories_dialog.h"
#include "features/third_parties/ui/third_party_entries_tab.h"
#include "features/third_parties/ui/third_party_sheet_parts.h"
#include "features/third_parties/ui/third_party_totals_tab.h"
#include "kit/controls/buttons.h"
#include "kit/controls/card_shadow.h"
#include "kit/controls/company_sheet_card.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/peppol_marks.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/dock/minimize_button.h"
#include "kit/dock/sheet_dock.h"
#include "kit/fields/account_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/dossier_records.h"
#include "services/endpoints/third_parties.h"
#include "session/session.h"
#include "shell/app_shell.h"
#include "shell/feature_registry.h"
#include "shell/shortcut_dispatcher.h"
#include "shell/shortcut_table.h"
#include "shell/workspace_context.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/iban.h"
#include "util/party_kind.h"
#include "util/preferences.h"
#include "util/screen_action.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The party's register sheet, as the service keeps it, with the refresh the sheet runs. The tab
// makes the card afresh each time it shows, so a check that changed the party is read anew.
QWidget* registerSheetCard(ApiClient& api, const QString& zone, const DossierToken& companyToken, std::int64_t partyId,
                           std::function<QCoro::Task<void>()> refresh, QWidget* parent)
{
    auto* card = new CompanySheetCard(
        [api = &api, companyToken, partyId] { return api->thirdParties().thirdPartySheet(companyToken, partyId); },
        {.zone = zone, .embedded = true}, parent);
    card->setRefresh(std::move(refresh));
    return card;
}

QString tr_(const QString& key, const StringArgs& args = {}) { return Strings::of(key, args); }

// Holds the sheet in the whole overlay, so a tap beside the card reaches the sheet, which may ask
// about unsaved input before it goes (the overlay's own dismissal would not ask).
class SheetPlacement : public QWidget {
public:
    explicit SheetPlacement(ThirdPartySheetView* sheet) : m_sheet(sheet)
    {
        setObjectName(u"thirdPartySheetRoute"_s);
        sheet->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (!m_sheet)
            return;
        const QSize hint = m_sheet->sizeHint();
        const int width = std::min(hint.width(), rect().width());
        const int height = std::clamp(rect().height() - PartySheetSize::heightInset, PartySheetSize::minHeight,
                                      PartySheetSize::maxHeight);
        m_sheet->setGeometry((rect().width() - width) / 2, std::max(0, (rect().height() - height) / 2), width,
                             std::min(height, rect().height()));
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!m_sheet)
            return;
        QPainter painter(this);
        m_shadow.paint(painter, m_sheet->geometry());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (m_sheet && !m_sheet->geometry().contains(event->position().toPoint())) {
            event->accept();
            launch(m_sheet->veilTapped(), u"third party sheet veil"_s);
            return;
        }
        QWidget::mousePressEvent(event);
    }

private:
    QPointer<ThirdPartySheetView> m_sheet;
    CardShadow m_shadow = CardShadow::dialog(Radii::dialog);
};

// Puts `made` in `host` in place of what it held, the keyboard staying where it was. A widget
// made now would come last in the keyboard's order: its controls take the place of the old
// ones, after the last control before the host.
void replaceInHost(QWidget* host, QWidget* made)
{
    const FocusPath focus = FocusPath::capture(host);
    clearLayout(host->layout());
    if (!made)
        return;
    made->setParent(host);
    host->layout()->addWidget(made);
    QWidget* before = host->previousInFocusChain();
    while (before != host && !(before->focusPolicy() & Qt::TabFocus))
        before = before->previousInFocusChain();
    std::vector<QWidget*> controls;
    QWidget* top = host->window();
    for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain())
        if (made->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            controls.push_back(w);
    if (before != host)
        for (QWidget* control : controls) {
            QWidget::setTabOrder(before, control);
            before = control;
        }
    made->show();
    focus.restore(host);
}

// Gives `edit` the keyboard now, or once it is enabled (the register search waits for what the
// service offers in the country), unless the keyboard went elsewhere in `sheet` meanwhile.
class FocusWhenEnabled : public QObject {
public:
    FocusWhenEnabled(QLineEdit* edit, QWidget* sheet) : QObject(edit), m_edit(edit), m_sheet(sheet)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_edit && event->type() == QEvent::EnabledChange && m_edit->isEnabled()) {
            QWidget* focus = QApplication::focusWidget();
            if (m_sheet && (!focus || focus == m_sheet || !m_sheet->isAncestorOf(focus)))
                m_edit->setFocus(Qt::OtherFocusReason);
            deleteLater();
        }
        return false;
    }

private:
    QLineEdit* m_edit;
    QPointer<QWidget> m_sheet;
};

void focusWhenEnabled(QLineEdit* edit, QWidget* sheet)
{
    if (edit->isEnabled())
        edit->setFocus(Qt::OtherFocusReason);
    else
        new FocusWhenEnabled(edit, sheet);
}

// The card's refresh action: the sheet may be gone by the time it is pressed.
QCoro::Task<void> refreshThrough(QPointer<ThirdPartySheetView> sheet)
{
    if (sheet)
        co_await sheet->refreshRegistrySheet();
}

} // namespace

// ---- opening ---------------------------------------------------------------------------------

QCoro::Task<std::optional<ThirdParty>> showThirdPartySheet(QWidget* context, ApiClient& api, ThirdPartySheetArgs args)
{
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return std::nullopt;
    auto answer = std::make_shared<std::optional<ThirdParty>>();
    if (!args.fields)
        if (const auto* fields = FeatureRegistry::find<CompanyFieldsEntry>(context))
            args.fields = *fields;
    SheetDock* dock = args.dock ? args.dock : AppShell::dockOf(nav);
    if (!args.session)
        args.session = AppShell::sessionOf(nav);
    auto* sheet = new ThirdPartySheetView(api, std::move(args), answer, dock);
    auto* holder = new SheetPlacement(sheet);
    DialogOptions options;
    options.name = u"thirdPartySheet"_s;
    // The holder covers the veil and answers its taps itself; Escape is the sheet's "close".
    options.barrierDismissible = false;
    Route* route = nav->open(RouteKind::generalDialog, holder, options);
    sheet->setRoute(route);
    sheet->setFocus();
    RouteAwaiter closed(route);
    co_await closed;
    co_return *answer;
}

QCoro::Task<void> openThirdPartySheetOf(QWidget* context, ApiClient& api, Company company, ThirdParty party)
{
    ThirdPartySheetArgs args;
    args.companyToken = company.token();
    args.countryPack = company.countryPack;
    args.fiscalYears = company.fiscalYears;
    args.kind = party.type;
    args.thirdParty = std::move(party);
    args.company = std::move(company);
    co_await showThirdPartySheet(context, api, std::move(args));
}

QCoro::Task<std::optional<ThirdParty>> createThirdPartyWithSheet(QWidget* context, ApiClient& api, DossierToken dossier,
                                                                 QString kind, QString countryPack)
{
    ThirdPartySheetArgs args;
    args.companyToken = dossier;
    args.kind = std::move(kind);
    args.countryPack = std::move(countryPack);
    std::optional<ThirdParty> saved = co_await showThirdPartySheet(context, api, std::move(args));
    co_return saved;
}

QCoro::Task<bool> reopenThirdPartySheet(QWidget* context, ApiClient& api, Company company, Json draftData)
{
    QPointer<QWidget> guard(context);
    ThirdPartySheetArgs args;
    args.companyToken = company.token();
    args.countryPack = company.countryPack;
    args.fiscalYears = company.fiscalYears;
    const Json* kind = json::at(draftData, "type");
    args.kind = kind && kind->is_string() && json::textOf(kind) == u"supplier" ? u"supplier"_s : u"customer"_s;
    if (const Json* id = json::at(draftData, "third_party_id"); id && id->is_number_integer()) {
        std::optional<QString> failure;
        try {
            args.thirdParty = co_await api.thirdParties().thirdParty(company.token(), id->get<std::int64_t>());
        } catch (const ApiException& e) {
            // Only a party the service no longer has opens as a new one: after a network
            // failure or a fault of the service, a save would make a second copy of it.
            if (e.statusCode != 404)
                failure = e.message;
        } catch (const std::exception& e) {
            failure = failureText(e);
        }
        if (!guard)
            co_return false;
        if (failure) {
            qCDebug(lcUi).noquote() << "thirdPartySheet reopen failed";
            MessageBar::show(guard, *failure, kErrorBarColour, std::chrono::seconds(8));
            co_return false;
        }
    }
    DockedSheet sheet;
    sheet.kind = SheetKind::thirdParty();
    sheet.data = std::move(draftData);
    args.draft = std::move(sheet);
    args.company = std::move(company);
    const std::optional<ThirdParty> saved = co_await showThirdPartySheet(guard, api, std::move(args));
    co_return saved.has_value();
}

// ---- the sheet -------------------------------------------------------------------------------

ThirdPartySheetView::ThirdPartySheetView(ApiClient& api, ThirdPartySheetArgs args, Answer answer, SheetDock* dock,
                                         QWidget* parent)
    : QWidget(parent), MinimizableEditor(dock), m_api(api), m_args(std::move(args)), m_answer(std::move(answer))
{
    setObjectName(u"thirdPartySheet"_s);
    setFocusPolicy(Qt::StrongFocus);
    if (m_args.kind != u"supplier")
        m_args.kind = u"customer"_s;
    m_checks = ThirdPartyCheckState::of(m_args.thirdParty ? &*m_args.thirdParty : nullptr);
    m_shortcuts = new ShortcutScope(this, {});
    build();
    // The checks' texts are coloured by what they found, muted in the theme they were shown in.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &ThirdPartySheetView::refreshChecks);
    attachDock();
    refreshShortcuts();
    qCDebug(lcUi).noquote() << "thirdPartySheet open" << (m_args.thirdParty ? m_args.thirdParty->id : 0) << m_args.kind;
    launch(load(), u"third party sheet load"_s);
}

ThirdPartySheetView::~ThirdPartySheetView() { detachDock(); }

QSize ThirdPartySheetView::sizeHint() const
{
    return {isNew() ? PartySheetSize::newWidth : PartySheetSize::width, PartySheetSize::maxHeight};
}

QString ThirdPartySheetView::dockId() const
{
    return thirdPartyDockId(m_args.companyToken,
                            m_args.thirdParty ? std::optional(m_args.thirdParty->id) : std::nullopt, m_args.kind);
}

QString ThirdPartySheetView::dockTitle() const
{
    return thirdPartyDockTitle(isNew(), m_args.kind, m_values.text(u"name"_s));
}

QString ThirdPartySheetView::dockCompanyCode() const
{
    if (!m_args.company)
        return {};
    return m_args.company->code && !m_args.company->code->isEmpty() ? *m_args.company->code : m_args.company->name;
}

Json ThirdPartySheetView::dockData() const
{
    return m_values.draftData(m_args.thirdParty ? std::optional(m_args.thirdParty->id) : std::nullopt, m_args.kind);
}

void ThirdPartySheetView::onMinimized()
{
    qCDebug(lcUi).noquote() << "thirdPartySheet minimized";
    closeWith(closingResult());
}

std::optional<ThirdParty> ThirdPartySheetView::closingResult() const
{
    return m_changed ? currentParty() : std::nullopt;
}

void ThirdPartySheetView::closeWith(std::optional<ThirdParty> party)
{
    if (m_closed)
        return;
    m_closed = true;
    *m_answer = std::move(party);
    if (m_route)
        m_route->close(QVariant(true));
}

QLineEdit* ThirdPartySheetView::field(const QString& key) const
{
    const auto found = m_fields.find(key);
    return found == m_fields.end() ? nullptr : found->second;
}

QString ThirdPartySheetView::fieldError(const QString& key) const
{
    const auto found = m_fieldErrors.find(key);
    return found == m_fieldErrors.end() ? QString() : found->second.join(u'\n');
}

QString ThirdPartySheetView::sheetError() const { return m_sheetError; }

void ThirdPartySheetView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::current().surface());
    painter.drawRoundedRect(rect(), Radii::dialog, Radii::dialog);
}

// ---- loading and filling ---------------------------------------------------------------------

QCoro::Task<void> ThirdPartySheetView::load()
{
    QPointer<ThirdPartySheetView> self(this);
    const DossierToken token = m_args.companyToken;
    std::optional<ThirdParty> fresh;
    try {
        auto codesTask = m_api.bookkeeping().vatCodes(token);
        auto accountsTask = m_api.bookkeeping().accounts(token);
        std::vector<VatCode> codes = co_await std::move(codesTask);
        std::vector<Account> accounts = co_await std::move(accountsTask);
        if (!self)
            co_return;
        m_vatCodes = std::move(codes);
        m_accounts = AccountChart(std::move(accounts));
        m_accountsForKind = defaultAccountsFor(m_accounts, m_args.kind);
        if (m_args.thirdParty) {
            try {
                fresh = co_await m_api.thirdParties().thirdParty(token, m_args.thirdParty->id);
            } catch (const std::exception&) {
                // The record the opener gave stands in.
            }
            if (!self)
                co_return;
            co_await loadFigures();
            if (!self)
                co_return;
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_loadError = failureText(e);
        m_loadErrorLabel->setText(m_loadError);
        m_formStack->setCurrentIndex(2);
        co_return;
    }
    const std::optional<ThirdParty> record = fresh ? fresh : m_args.thirdParty;
    fill(record ? &*record : nullptr);
    if (isNew() && !m_values.language) {
        const CurrentUser* user = m_api.user() ? &*m_api.user() : nullptr;
        m_values.language = ThirdPartyDefaults::language(m_args.company ? &*m_args.company : nullptr, user);
    }
    if (m_args.draft) {
        // Back from the dock: only input that differs from the record is unsaved; a sheet
        // minimised untouched comes back as clean as it left.
        const std::optional<std::int64_t> id = m_args.thirdParty ? std::optional(m_args.thirdParty->id) : std::nullopt;
        const Json before = m_values.draftData(id, m_args.kind);
        m_values.applyDraft(m_args.draft->data, m_vatCodes, m_accounts.accounts());
        m_dirty = m_values.draftData(id, m_args.kind) != before;
    }
    m_loaded = true;
    m_formStack->setCurrentIndex(1);
    refreshValues();
    autoKind();
    refreshActions();
    // A new party most often starts from the register: the keyboard waits in its search.
    if (isNew())
        if (QWidget* detect = detectionField())
            if (auto* edit = detect->findChild<QLineEdit*>())
                focusWhenEnabled(edit, this);
    Q_EMIT loaded();
    launch(loadCategories(), u"third party categories"_s);
}

QCoro::Task<void> ThirdPartySheetView::loadFigures()
{
    // The header's figures are the party's own balance, read here: a sheet opened from a
    // document, an entry or the dock has no list beside it to take them from.
    QPointer<ThirdPartySheetView> self(this);
    const std::int64_t id = m_args.thirdParty->id;
    std::optional<ThirdPartyBalance> found;
    bool read = false;
    try {
        const std::vector<ThirdPartyBalance> balances =
            co_await m_api.thirdParties().thirdPartyBalance(m_args.companyToken, m_args.kind);
        read = true;
        for (const ThirdPartyBalance& balance : balances)
            if (balance.thirdPartyId == id)
                found = balance;
    } catch (const std::exception&) {
        // The opener's figures, if it had any, stay shown.
    }
    if (!self || !read)
        co_return;
    // A party the balances do not name has nothing open.
    m_args.outstanding = found ? found->outstanding.toDecimal() : Decimal();
    m_args.openItems = found ? found->openItems : 0;
    refreshFigures();
}

void ThirdPartySheetView::fill(const ThirdParty* party)
{
    m_filling = true;
    if (party)
        m_current = *party;
    m_values = ThirdPartyFormValues::fromParty(party, m_vatCodes, m_accounts.accounts(), m_kindByHand);
    m_naceLabel.reset();
    m_checks = [&] {
        ThirdPartyCheckState fresh = ThirdPartyCheckState::of(party);
        fresh.revision = m_checks.revision;
        return fresh;
    }();
    m_dirty = false;
    refreshValues();
    m_filling = false;
}

void ThirdPartySheetView::fillFromSheet(const CompanySheet& sheet)
{
    const auto put = [this](const char* key, const std::optional<QString>& value) {
        if (value && !value->isEmpty())
            m_values.setText(QString::fromLatin1(key), *value);
    };
    put("name", sheet.name);
    put("vat_number", sheet.vatNumber);
    put("enterprise_number", sheet.enterpriseNumber);
    if (sheet.address.street && !sheet.address.street->isEmpty())
        put("address", sheet.address.street);
    else if (sheet.address.isEmpty())
        put("address", sheet.addressLine);
    put("house_number", sheet.address.houseNumber);
    put("box", sheet.address.box);
    put("postal_code", sheet.address.postalCode);
    put("city", sheet.address.city);
    put("phone", sheet.contacts.phone ? sheet.contacts.phone : sheet.contacts.mobile);
    put("fax", sheet.contacts.fax);
    put("email", sheet.contacts.email);
    put("website", sheet.contacts.website);
    const QString country = sheet.address.country.value_or(u"BE"_s).toUpper();
    if (country.size() == 2)
        m_values.country = country;
    if (sheet.legalFormCode && !sheet.legalFormCode->isEmpty())
        m_values.legalFormCode = sheet.legalFormCode;
    if (const auto main = sheet.mainNace()) {
        m_values.naceCode = main->code;
        m_naceLabel = main->label;
    } else if (!sheet.naceCodes.empty()) {
        m_values.naceCode = sheet.naceCodes.front().code;
        m_naceLabel = sheet.naceCodes.front().label;
    } else if (sheet.mainNaceCode) {
        m_values.naceCode = sheet.mainNaceCode;
        m_naceLabel.reset();
    }
    if (sheet.peppolActive) {
        m_checks.peppolRegistered = sheet.peppolActive;
        if (sheet.peppolId)
            m_checks.peppolIdentifier = sheet.peppolId;
        m_checks.peppolCheckedAt = QDateTime::currentDateTimeUtc();
    }
    refreshValues();
    m_dirty = false;
    markDirty();
}

void ThirdPartySheetView::markDirty()
{
    if (m_filling || m_dirty)
        return;
    m_dirty = true;
    refreshActions();
}

void ThirdPartySheetView::autoKind()
{
    if (m_kindByHand || m_filling || (m_args.thirdParty && m_args.thirdParty->isNaturalPerson))
        return;
    const PartyKindGuess guess = guessPartyKind(m_values.trimmed(u"enterprise_number"_s), m_values.trimmed(u"name"_s),
                                                m_values.trimmed(u"vat_number"_s));
    m_values.naturalPerson = guess.kind == PartyKind::person;
    refreshKind();
}

// ---- building --------------------------------------------------------------------------------

void ThirdPartySheetView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::card(), Spacing::card(), Spacing::card(), Spacing::card());
    column->setSpacing(Spacing::gap());
    column->addWidget(buildHeader());
    if (!isNew())
        column->addWidget(buildTabs());
    m_body = new QStackedWidget(this);
    m_body->setObjectName(u"tpSheetBody"_s);

    // The record tab: progress, the form, or the load error with its retry.
    m_formStack = new QStackedWidget(m_body);
    m_formStack->addWidget(
        styledLabel(tr_(u"tp.loading"_s), TextStyles::bodyMedium(), {.wrap = true, .parent = m_formStack}));
    auto* scroll = new QScrollArea(m_formStack);
    scroll->setObjectName(u"tpForm"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildForm());
    m_formStack->addWidget(scroll);
    auto* errorPage = new QWidget(m_formStack);
    auto* errorColumn = new QVBoxLayout(errorPage);
    m_loadErrorLabel =
        styledLabel(QString(), TextStyles::bodyMedium(), {.name = u"tpLoadError"_s, .wrap = true, .parent = errorPage});
    setTextTone(m_loadErrorLabel, TextTone::error);
    errorColumn->addWidget(m_loadErrorLabel);
    auto* retry = makeButton(u"tpRetry"_s, ButtonVariant::Outlined, errorPage);
    retry->setText(tr_(u"common.retry"_s));
    connect(retry, &QPushButton::clicked, this, [this] {
        m_loadError.clear();
        m_formStack->setCurrentIndex(0);
        launch(load(), u"third party sheet load"_s);
    });
    errorColumn->addWidget(retry, 0, Qt::AlignLeft);
    errorColumn->addStretch(1);
    m_formStack->addWidget(errorPage);

    m_formPage = new QWidget(m_body);
    auto* formColumn = new QVBoxLayout(m_formPage);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->addWidget(m_formStack, 1);
    formColumn->addWidget(buildActions());
    m_body->addWidget(m_formPage);
    m_tabPages = {m_formPage, nullptr, nullptr, nullptr, nullptr};
    column->addWidget(m_body, 1);
    refreshActions();
}

QWidget* ThirdPartySheetView::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::gap());
    auto* icon = new QLabel(header);
    const int iconSize = IconSizes::sheetTitle;
    icon->setPixmap(makeIcon(m_args.kind == u"supplier" ? u"local_shipping" : u"storefront", toneColour(Tone::violet))
                        .pixmap(iconSize, iconSize));
    row->addWidget(icon);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    const QString titleKey = isNew() ? (m_args.kind == u"supplier" ? u"tp.new_supplier"_s : u"tp.new_customer"_s)
                                     : (m_args.kind == u"supplier" ? u"tp.title_supplier"_s : u"tp.title_customer"_s);
    titles->addWidget(
        styledLabel(tr_(titleKey), TextStyles::titleMedium(), {.name = u"tpTitle"_s, .wrap = true, .parent = header}));
    if (m_args.thirdParty) {
        auto* sub = styledLabel(m_args.thirdParty->code + u"  ·  "_s + m_args.thirdParty->name, TextStyles::bodySmall(),
                                {.name = u"tpSubtitle"_s, .wrap = true, .parent = header});
        setTextTone(sub, TextTone::muted);
        titles->addWidget(sub);
    }
    row->addLayout(titles, 1);
    if (!isNew()) {
        const auto kpi = [&](const QString& labelKey, const QString& name) {
            auto* box = new QVBoxLayout();
            box->setSpacing(0);
            auto* label = styledLabel(tr_(labelKey), TextStyles::labelSmall(), {.wrap = true, .parent = header});
            setTextTone(label, TextTone::muted);
            label->setAlignment(Qt::AlignRight);
            auto* figure =
                styledLabel(QString(), TextStyles::titleMedium(), {.name = name, .wrap = true, .parent = header});
            figure->setAlignment(Qt::AlignRight);
            box->addWidget(label);
            box->addWidget(figure);
            row->addLayout(box);
            return figure;
        };
        m_outstanding = kpi(u"tp.kpi_outstanding"_s, u"tpOutstanding"_s);
        m_openItems = kpi(u"tp.kpi_open_items"_s, u"tpOpenItems"_s);
        refreshFigures();
    }
    // Only a party the service knows has a history to show.
    if (m_args.thirdParty && m_args.thirdParty->id > 0) {
        auto* history = makeButton(u"tpHistory"_s, ButtonVariant::Text, header);
        history->setIcon(makeIcon(u"history", PaletteRole::ink));
        history->setToolTip(tr_(u"history.shortcut"_s));
        connect(history, &QPushButton::clicked, this, [this] { openHistory(); });
        row->addWidget(history);
    }
    // A party the service knows, opened within a dossier, has its place in the dossier's graph.
    if (m_args.thirdParty && m_args.thirdParty->id > 0 && m_args.company) {
        auto* graph = makeButton(u"tpGraph"_s, ButtonVariant::Text, header);
        graph->setIcon(makeIcon(icon::hub, PaletteRole::ink));
        graph->setToolTip(tr_(u"graph.see_in_graph"_s));
        connect(graph, &QPushButton::clicked, this, [this] { openGraph(); });
        row->addWidget(graph);
        // The registry is the window's: known once the sheet is in it.
        graph->hide();
        QTimer::singleShot(0, graph,
                           [this, graph] { graph->setVisible(FeatureRegistry::find<GraphFocusEntry>(this)); });
    }
    m_minimize =
        new MinimizeButton([this] { minimizeSheet(); }, Shortcuts::display(u"minimize"_s).value_or(QString()), header);
    m_minimize->setObjectName(u"minimize"_s);
    row->addWidget(m_minimize);
    m_close = makeButton(u"tpClose"_s, ButtonVariant::Text, header);
    m_close->setIcon(makeIcon(u"close", PaletteRole::ink));
    m_close->setToolTip(Shortcuts::tip(tr_(u"common.close"_s), u"close"_s));
    connect(m_close, &QPushButton::clicked, this, [this] { launch(requestClose(), u"third party sheet close"_s); });
    row->addWidget(m_close);
    return header;
}

void ThirdPartySheetView::openGraph()
{
    const std::optional<ThirdParty> party = currentParty();
    const GraphFocusEntry* entry = FeatureRegistry::find<GraphFocusEntry>(this);
    if (!party || !m_args.company || !entry || !entry->open)
        return;
    DossierScope scope;
    scope.token = m_args.company->token();
    scope.company = *m_args.company;
    scope.session = m_args.session;
    scope.dock = dock();
    launch(
        [self = QPointer<ThirdPartySheetView>(this), open = entry->open, api = &m_api, scope = std::move(scope),
         focus = u"third_party:"_s + QString::number(party->id)]() -> QCoro::Task<void> {
            if (self)
                co_await open(self, *api, scope, focus);
        },
        u"third party graph"_s);
}

void ThirdPartySheetView::openHistory()
{
    const std::optional<ThirdParty> party = currentParty();
    if (!party)
        return;
    const SubjectHistoryEntry* history = FeatureRegistry::find<SubjectHistoryEntry>(this);
    if (!history || !history->show)
        return;
    launch(
        [self = QPointer<ThirdPartySheetView>(this), show = history->show, api = &m_api, token = m_args.companyToken,
         id = party->id, name = party->name, zone = Session::zoneOf(m_args.session)]() -> QCoro::Task<void> {
            if (self)
                co_await show(self, *api, token, id, u"third-parties"_s, name, zone);
        },
        u"third party history"_s);
}

void ThirdPartySheetView::refreshFigures()
{
    if (!m_outstanding)
        return;
    const Decimal outstanding = m_args.outstanding.value_or(Decimal());
    m_outstanding->setText(partyAmount(outstanding));
    if (outstanding.isZero())
        clearStyle(m_outstanding);
    else
        setTextColour(m_outstanding, toneColour(Tone::amber));
    m_openItems->setText(QString::number(m_args.openItems.value_or(0)));
}

QWidget* ThirdPartySheetView::buildTabs()
{
    auto* strip = new QWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    const std::pair<QString, QString> tabs[] = {{u"tp.tab_record"_s, u"badge"_s},
                                                {u"tp.tab_entries"_s, u"list"_s},
                                                {u"tp.tab_totals"_s, u"functions"_s},
                                                {u"activity.tab"_s, u"monitor_heart"_s},
                                                {u"tp.tab_company_sheet"_s, u"apartment"_s}};
    int index = 0;
    for (const auto& [key, icon] : tabs) {
        auto* button = makeButton(u"tpTab"_s + QString::number(index), ButtonVariant::Text, strip);
        button->setText(tr_(key));
        button->setProperty("kvTabIcon", icon);
        button->setIcon(makeIcon(icon, index == 0 ? PaletteRole::accent : PaletteRole::inkMuted));
        button->setCheckable(true);
        button->setChecked(index == 0);
        connect(button, &QPushButton::clicked, this, [this, index] { selectTab(index); });
        row->addWidget(button);
        m_tabButtons.push_back(button);
        ++index;
    }
    row->addStretch(1);
    return strip;
}

void ThirdPartySheetView::selectTab(int index)
{
    if (isNew() || index < 0 || index > 4)
        return;
    m_tab = index;
    for (std::size_t i = 0; i < m_tabButtons.size(); ++i) {
        m_tabButtons[i]->setChecked(static_cast<int>(i) == index);
        m_tabButtons[i]->setIcon(makeIcon(m_tabButtons[i]->property("kvTabIcon").toString(),
                                          static_cast<int>(i) == index ? PaletteRole::accent : PaletteRole::inkMuted));
    }
    showTab(index);
}

void ThirdPartySheetView::showTab(int index)
{
    const std::optional<ThirdParty> party = currentParty();
    if (!party)
        return;
    // Each tab starts afresh when shown again, as its own state does not outlive it.
    if (index > 0 && m_tabPages[std::size_t(index)]) {
        m_body->removeWidget(m_tabPages[std::size_t(index)]);
        m_tabPages[std::size_t(index)]->deleteLater();
        m_tabPages[std::size_t(index)] = nullptr;
    }
    QWidget* page = m_formPage;
    switch (index) {
    case 1:
        page = new ThirdPartyEntriesTab(m_api, m_args.companyToken, *party, m_args.fiscalYears,
                                        Session::zoneOf(m_args.session), m_body);
        break;
    case 2:
        page = new ThirdPartyTotalsTab(m_api, m_args.companyToken, *party, m_args.fiscalYears, m_body);
        break;
    case 3: {
        auto* tab =
            new ThirdPartyActivityTab(m_api, m_args.companyToken, *party, Session::zoneOf(m_args.session), m_body);
        QPointer<ThirdPartySheetView> self(this);
        tab->setOnChecked([self](const ThirdParty& checked) {
            if (!self)
                return;
            self->m_current = checked;
            self->m_checks.mergeActivityChecked(checked);
            self->m_changed = true;
            self->refreshChecks();
        });
        page = tab;
        break;
    }
    case 4: {
        QPointer<ThirdPartySheetView> self(this);
        std::function<QCoro::Task<void>()> refresh = [self] { return refreshThrough(self); };
        page = m_args.companySheetCard ? m_args.companySheetCard(m_api, m_args.companyToken, party->id,
                                                                 m_checks.revision, std::move(refresh), m_body)
                                       : registerSheetCard(m_api, Session::zoneOf(m_args.session), m_args.companyToken,
                                                           party->id, std::move(refresh), m_body);
    }
        if (!page)
            page = new QWidget(m_body);
        page->setObjectName(u"tpCompanySheetSlot"_s);
        break;
    default:
        break;
    }
    if (index > 0) {
        m_tabPages[std::size_t(index)] = page;
        m_body->addWidget(page);
    }
    m_body->setCurrentWidget(page);
}

QWidget* ThirdPartySheetView::textField(const QString& key, QWidget* parent, bool required, const QString& hint)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::tight);
    auto* label = styledLabel(tr_(u"tp.field."_s + key) + (required ? u" *"_s : QString()), TextStyles::labelSmall(),
                              {.wrap = true, .parent = box});
    setTextTone(label, TextTone::muted);
    column->addWidget(label);
    QLineEdit* edit = lineEdit(key, box);
    edit->setPlaceholderText(hint);
    if (key == u"payment_terms_days") {
        // A term is typed in days, digits only; the unit stands after the figure.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,4}"_s), edit));
        auto* withUnit = new QHBoxLayout;
        withUnit->setSpacing(Spacing::tight);
        withUnit->addWidget(edit, 1);
        auto* unit = styledLabel(tr_(u"tp.days"_s), TextStyles::bodySmall(),
                                 {.name = u"tpDaysUnit"_s, .wrap = true, .parent = box});
        setTextTone(unit, TextTone::muted);
        withUnit->addWidget(unit);
        column->addLayout(withUnit);
    } else {
        column->addWidget(edit);
    }
    auto* error =
        styledLabel(QString(), TextStyles::bodySmall(), {.name = u"tpError_"_s + key, .wrap = true, .parent = box});
    setTextTone(error, TextTone::error);
    error->hide();
    column->addWidget(error);
    m_errors[key] = error;
    return box;
}

QLineEdit* ThirdPartySheetView::lineEdit(const QString& key, QWidget* parent)
{
    auto* edit = new QLineEdit(m_values.text(key), parent);
    edit->setObjectName(u"tpField_"_s + key);
    if (key == u"code" || key == u"iban" || key == u"bic" || key == u"bank_account" || key == u"enterprise_number"
        || key == u"payment_terms_days")
        edit->setFont(TextStyles::amount());
    connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& text) {
        m_values.setText(key, text);
        markDirty();
        if (key == u"name" || key == u"vat_number" || key == u"enterprise_number") {
            autoKind();
            refreshChecks();
        }
        if (key == u"name")
            refreshActions();
    });
    m_fields[key] = edit;
    return edit;
}

// ---- the dossier forms' fields ---------------------------------------------------------------

QWidget* ThirdPartySheetView::detectionField() const
{
    return m_detectHost ? m_detectHost->findChild<QWidget*>(u"tpDetect"_s) : nullptr;
}

QWidget* ThirdPartySheetView::vatNumberField() const
{
    return m_vatHost ? m_vatHost->findChild<QWidget*>(u"tpVatNumber"_s) : nullptr;
}

QWidget* ThirdPartySheetView::legalFormPicker() const
{
    return m_legalFormHost ? m_legalFormHost->findChild<QWidget*>(u"tpLegalForm"_s) : nullptr;
}

QWidget* ThirdPartySheetView::nacePicker() const
{
    return m_naceHost ? m_naceHost->findChild<QWidget*>(u"tpNace"_s) : nullptr;
}

QWidget* ThirdPartySheetView::addressFields() const
{
    return m_addressHost ? m_addressHost->findChild<QWidget*>(u"tpAddress"_s) : nullptr;
}

QString ThirdPartySheetView::vatNumberState() const
{
    return QStringList{m_values.country, fieldError(u"vat_number"_s)}.join(u'\x1f');
}

QString ThirdPartySheetView::legalFormState() const
{
    return QStringList{m_values.country, m_values.legalFormCode.value_or(QString()), fieldError(u"legal_form_code"_s)}
        .join(u'\x1f');
}

QString ThirdPartySheetView::naceState() const
{
    return QStringList{m_values.country, m_values.naceCode.value_or(QString()), fieldError(u"nace_code"_s)}.join(
        u'\x1f');
}

QString ThirdPartySheetView::addressState() const
{
    QStringList parts{m_values.country};
    for (const QString& key : {u"address"_s, u"street"_s, u"house_number"_s, u"box"_s, u"postal_code"_s, u"city"_s})
        parts << fieldError(key);
    return parts.join(u'\x1f');
}

void ThirdPartySheetView::refreshPickers()
{
    // The detection field belongs to its country: it starts afresh in another one.
    if (m_detectHost && m_values.country != m_detectShown)
        rebuildDetection();
    if (m_vatHost && vatNumberState() != m_vatShown)
        rebuildVatNumber();
    if (m_legalFormHost && legalFormState() != m_legalFormShown)
        rebuildLegalForm();
    if (m_naceHost && naceState() != m_naceShown)
        rebuildNace();
    if (m_addressHost && addressState() != m_addressShown)
        rebuildAddress();
}

void ThirdPartySheetView::rebuildDetection()
{
    m_detectShown = m_values.country;
    const std::optional<ThirdParty> party = currentParty();
    // A saved party is looked up by its own number; a new one starts from an empty search.
    QString initial;
    if (!isNew())
        initial =
            m_values.trimmed(u"vat_number"_s).value_or(m_values.trimmed(u"enterprise_number"_s).value_or(QString()));
    QPointer<ThirdPartySheetView> self(this);
    QWidget* field =
        m_args.fields->lookupField(m_api, {m_values.country, m_args.companyToken.text()},
                                   {.logos = {},
                                    .refresh = party && party->companySheetAt.has_value(),
                                    .initialText = initial,
                                    .optionsWidth = PartySheetSize::detectWidth,
                                    .onSheet = [self](const CompanySheet& sheet) {
                                        if (self)
                                            launch(self->applyRegistrySheet(sheet), u"third party detected sheet"_s);
                                    }});
    field->setObjectName(u"tpDetect"_s);
    field->setMaximumWidth(PartySheetSize::detectWidth);
    replaceInHost(m_detectHost, field);
}

void ThirdPartySheetView::rebuildVatNumber()
{
    m_vatShown = vatNumberState();
    QLineEdit* edit = lineEdit(u"vat_number"_s, m_vatHost);
    QPointer<ThirdPartySheetView> self(this);
    QWidget* field = m_args.fields->vatNumberField(m_api, {m_values.country, m_args.companyToken.text()},
                                                   {.edit = edit,
                                                    .label = tr_(u"tp.field.vat_number"_s),
                                                    .errorText = fieldError(u"vat_number"_s),
                                                    // A saved party is checked by the VIES block beside the field.
                                                    .showVerify = isNew(),
                                                    .onChange = [self] {
                                                        if (self)
                                                            self->takeVatNumber();
                                                    }});
    field->setObjectName(u"tpVatNumber"_s);
    replaceInHost(m_vatHost, field);
}

void ThirdPartySheetView::takeVatNumber()
{
    // Typed changes are taken as they come (`lineEdit`); this is the number normalised on leaving.
    QLineEdit* vat = field(u"vat_number"_s);
    if (!vat || vat->text() == m_values.text(u"vat_number"_s))
        return;
    m_values.setText(u"vat_number"_s, vat->text());
    markDirty();
    autoKind();
    refreshChecks();
}

void ThirdPartySheetView::rebuildLegalForm()
{
    m_legalFormShown = legalFormState();
    QPointer<ThirdPartySheetView> self(this);
    QWidget* picker = m_args.fields->legalFormPicker(m_api, {m_values.country, m_args.companyToken.text()},
                                                     {.code = m_values.legalFormCode,
                                                      .fallbackText = std::nullopt,
                                                      .label = QString(),
                                                      .errorText = fieldError(u"legal_form_code"_s),
                                                      .onPick = [self](std::optional<LegalForm> form) {
                                                          if (!self)
                                                              return;
                                                          self->m_values.legalFormCode =
                                                              form ? std::optional(form->code) : std::nullopt;
                                                          self->m_legalFormShown = self->legalFormState();
                                                          self->markDirty();
                                                      }});
    picker->setObjectName(u"tpLegalForm"_s);
    replaceInHost(m_legalFormHost, picker);
}

void ThirdPartySheetView::rebuildNace()
{
    m_naceShown = naceState();
    std::vector<CompanyNace> values;
    if (m_values.naceCode)
        values.push_back({*m_values.naceCode, u"MAIN"_s, m_naceLabel});
    QPointer<ThirdPartySheetView> self(this);
    QWidget* picker =
        m_args.fields->activitiesPicker(m_api, {m_values.country, m_args.companyToken.text()},
                                        {.values = std::move(values),
                                         .errorText = fieldError(u"nace_code"_s),
                                         .single = true,
                                         .onChange = [self](const std::vector<CompanyNace>& chosen) {
                                             if (!self)
                                                 return;
                                             self->m_values.naceCode =
                                                 chosen.empty() ? std::nullopt : std::optional(chosen.front().code);
                                             self->m_naceLabel = chosen.empty() ? std::nullopt : chosen.front().label;
                                             self->m_naceShown = self->naceState();
                                             self->markDirty();
                                         }});
    picker->setObjectName(u"tpNace"_s);
    replaceInHost(m_naceHost, picker);
}

void ThirdPartySheetView::rebuildAddress()
{
    m_addressShown = addressState();
    CompanyFieldsEntry::Address setup;
    setup.street = lineEdit(u"address"_s, m_addressHost);
    setup.houseNumber = lineEdit(u"house_number"_s, m_addressHost);
    setup.box = lineEdit(u"box"_s, m_addressHost);
    setup.postalCode = lineEdit(u"postal_code"_s, m_addressHost);
    setup.city = lineEdit(u"city"_s, m_addressHost);
    setup.countries = third_party_form::listedCountries();
    setup.showCountry = false;
    for (const auto& [key, messages] : m_fieldErrors)
        setup.errors.insert(key, messages);
    // The service names the street "address", as the record does.
    if (const auto street = m_fieldErrors.find(u"address"_s); street != m_fieldErrors.end())
        setup.errors[u"street"_s] += street->second;
    QPointer<ThirdPartySheetView> self(this);
    setup.onEdit = [self] {
        if (!self)
            return;
        // A chosen city or street is written into the fields without an edit of their own.
        for (const QString& key : {u"address"_s, u"house_number"_s, u"box"_s, u"postal_code"_s, u"city"_s})
            if (QLineEdit* edit = self->field(key))
                self->m_values.setText(key, edit->text());
        self->markDirty();
    };
    QWidget* block =
        m_args.fields->addressFields(m_api, {m_values.country, m_args.companyToken.text()}, std::move(setup));
    block->setObjectName(u"tpAddress"_s);
    replaceInHost(m_addressHost, block);
}

QWidget* ThirdPartySheetView::select(const QString& labelKey, const QString& errorKey, SelectField* field,
                                     QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::tight);
    auto* label = styledLabel(tr_(labelKey), TextStyles::labelSmall(), {.wrap = true, .parent = box});
    setTextTone(label, TextTone::muted);
    column->addWidget(label);
    field->setParent(box);
    column->addWidget(field);
    auto* error = styledLabel(QString(), TextStyles::bodySmall(),
                              {.name = u"tpError_"_s + errorKey, .wrap = true, .parent = box});
    setTextTone(error, TextTone::error);
    error->hide();
    column->addWidget(error);
    m_errors[errorKey] = error;
    return box;
}

QWidget* ThirdPartySheetView::buildForm()
{
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, Spacing::gap(), 0);
    column->setSpacing(Spacing::gap());
    const auto section = [&](const QString& titleKey, const QString& icon) {
        auto* head = new QWidget(form);
        auto* row = new QHBoxLayout(head);
        row->setContentsMargins(0, Spacing::gap(), 0, 0);
        auto* mark = new QLabel(head);
        setIconPixmap(mark, icon, PaletteRole::inkMuted, IconSizes::section);
        row->addWidget(mark);
        QFont bold = TextStyles::labelLarge();
        bold.setBold(true);
        row->addWidget(styledLabel(tr_(titleKey), bold, {.wrap = true, .parent = head}), 1);
        column->addWidget(head);
    };
    const auto line = [&](std::initializer_list<std::pair<QWidget*, int>> cells) {
        auto* row = new QHBoxLayout();
        row->setSpacing(Spacing::gap());
        // Cells start at the row's top, so that a field with an error or a button under it does
        // not push its neighbours' labels down.
        for (const auto& [cell, flex] : cells)
            row->addWidget(cell, flex, Qt::AlignTop);
        column->addLayout(row);
    };

    const auto host = [form](const QString& name) {
        auto* box = new QWidget(form);
        box->setObjectName(name);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        return box;
    };
    if (m_args.fields && m_args.fields->lookupField) {
        section(u"sheet.detect_section"_s, u"search"_s);
        m_detectHost = host(u"tpDetectSlot"_s);
        column->addWidget(m_detectHost);
        m_sheetUpdated = styledLabel(QString(), TextStyles::bodySmall(),
                                     {.name = u"tpSheetUpdated"_s, .wrap = true, .parent = form});
        setTextTone(m_sheetUpdated, TextTone::muted);
        m_sheetUpdated->hide();
        column->addWidget(m_sheetUpdated);
    }

    section(u"tp.section.identity"_s, u"badge"_s);
    auto* kindRow = new QWidget(form);
    auto* kindLayout = new QHBoxLayout(kindRow);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    kindLayout->addWidget(
        styledLabel(tr_(u"pk.kind_label"_s), TextStyles::labelMedium(), {.wrap = true, .parent = kindRow}));
    m_kind = new SegmentedControl(kindRow);
    m_kind->setObjectName(u"tpKind"_s);
    m_kind->setSegments({Segment{u"pro"_s, tr_(u"pk.pro_long"_s), makeIcon(u"business", PaletteRole::ink), {}, {}},
                         Segment{u"person"_s, tr_(u"pk.person"_s), makeIcon(u"person", PaletteRole::ink), {}, {}}});
    connect(m_kind, &SegmentedControl::changeRequested, this, [this](const QVariant& value) {
        m_kindByHand = true;
        m_values.naturalPerson = value.toString() == u"person";
        markDirty();
        refreshKind();
    });
    kindLayout->addWidget(m_kind);
    m_kindReason =
        styledLabel(QString(), TextStyles::bodySmall(), {.name = u"tpKindReason"_s, .wrap = true, .parent = kindRow});
    setTextTone(m_kindReason, TextTone::muted);
    kindLayout->addWidget(m_kindReason, 1);
    column->addWidget(kindRow);
    line({{textField(u"code"_s, form, false, isNew() ? tr_(u"tp.code_hint"_s) : QString()), 1},
          {textField(u"name"_s, form, true), 3}});
    const bool lookups = m_args.fields && m_args.fields->legalFormPicker && m_args.fields->activitiesPicker
                         && m_args.fields->addressFields;
    // The keyboard's order is the order of making: each slot after the control before it.
    QWidget* enterpriseNumber = textField(u"enterprise_number"_s, form);
    if (lookups) {
        m_legalFormHost = host(u"tpLegalFormSlot"_s);
        line({{enterpriseNumber, 2}, {m_legalFormHost, 3}});
        m_naceHost = host(u"tpNaceSlot"_s);
        line({{m_naceHost, 1}});
    } else {
        line({{enterpriseNumber, 2}});
    }

    m_category = new SelectField(form);
    m_category->setObjectName(u"tpCategory"_s);
    m_category->setSearchThreshold(4);
    connect(m_category, &SelectField::changeRequested, this, [this](const QVariant& value) {
        const QString name = value.toString();
        if (name == kNewCategoryValue) {
            launch(createCategory(), u"third party new category"_s);
            return;
        }
        m_values.setText(u"category"_s, name);
        markDirty();
        refreshValues();
    });
    m_language = new SelectField(form);
    m_language->setObjectName(u"tpLanguage"_s);
    connect(m_language, &SelectField::changeRequested, this, [this](const QVariant& value) {
        m_values.language = value.isNull() ? std::nullopt : std::optional(value.toString());
        markDirty();
        refreshValues();
    });
    line({{textField(u"contact_name"_s, form), 2},
          {select(u"cat.label"_s, u"category"_s, m_category, form), 1},
          {select(u"tp.field.language"_s, u"language"_s, m_language, form), 1}});

    m_country = new SelectField(form);
    m_country->setObjectName(u"tpCountry"_s);
    connect(m_country, &SelectField::changeRequested, this, [this](const QVariant& value) {
        const QString country = value.isNull() ? u"BE"_s : value.toString();
        if (country != m_values.country) {
            // The legal form and the activity belong to the previous country's lists.
            m_values.legalFormCode.reset();
            m_values.naceCode.reset();
            m_naceLabel.reset();
        }
        m_values.country = country;
        markDirty();
        refreshValues();
        refreshChecks();
    });
    m_currency = new SelectField(form);
    m_currency->setObjectName(u"tpCurrency"_s);
    connect(m_currency, &SelectField::changeRequested, this, [this](const QVariant& value) {
        m_values.currency = value.isNull() ? u"EUR"_s : value.toString();
        markDirty();
        refreshValues();
    });
    line({{select(u"tp.field.country"_s, u"country"_s, m_country, form), 2},
          {select(u"tp.field.currency"_s, u"currency"_s, m_currency, form), 1},
          {new QWidget(form), 1}});

    section(u"tp.section.address"_s, u"place"_s);
    if (lookups) {
        m_addressHost = host(u"tpAddressSlot"_s);
        column->addWidget(m_addressHost);
    } else {
        line({{textField(u"address"_s, form), 3},
              {textField(u"house_number"_s, form), 1},
              {textField(u"box"_s, form), 1}});
        line({{textField(u"postal_code"_s, form), 1}, {textField(u"city"_s, form), 3}});
    }
    line({{textField(u"address_line_2"_s, form), 2}, {textField(u"phone"_s, form), 1}, {textField(u"fax"_s, form), 1}});
    line({{textField(u"email"_s, form), 2}, {textField(u"website"_s, form), 2}});

    section(u"tp.section.vat"_s, u"percent"_s);
    m_vatStatus = new SelectField(form);
    m_vatStatus->setObjectName(u"tpVatStatus"_s);
    connect(m_vatStatus, &SelectField::changeRequested, this, [this](const QVariant& value) {
        m_values.vatStatus = value.isNull() ? u"subject"_s : value.toString();
        markDirty();
        refreshValues();
    });
    auto* vatRow = new QHBoxLayout();
    vatRow->setSpacing(Spacing::gap());
    vatRow->addWidget(select(u"tp.field.vat_status"_s, u"vat_status"_s, m_vatStatus, form), 2, Qt::AlignTop);
    // The field is wider for a new party, which has no VIES block beside it.
    const int vatWidth = isNew() ? 4 : 2;
    if (m_args.fields && m_args.fields->vatNumberField) {
        m_vatHost = host(u"tpVatNumberSlot"_s);
        vatRow->addWidget(m_vatHost, vatWidth, Qt::AlignTop);
    } else {
        vatRow->addWidget(textField(u"vat_number"_s, form), vatWidth, Qt::AlignTop);
    }
    if (!isNew())
        vatRow->addWidget(buildViesBlock(form), 2, Qt::AlignTop);
    column->addLayout(vatRow);
    column->addWidget(buildPeppolBlock(form));
    m_form28150 = new SelectField(form);
    m_form28150->setObjectName(u"tpForm28150"_s);
    connect(m_form28150, &SelectField::changeRequested, this, [this](const QVariant& value) {
        m_values.form28150 = value.isNull() ? u"none"_s : value.toString();
        markDirty();
        refreshValues();
    });
    m_naturalPerson = new QCheckBox(tr_(u"tp.field.is_natural_person"_s), form);
    m_naturalPerson->setObjectName(u"tpNaturalPerson"_s);
    connect(m_naturalPerson, &QCheckBox::clicked, this, [this](bool on) {
        m_values.naturalPerson = on;
        markDirty();
        refreshKind();
    });
    line({{select(u"tp.field.form_281_50_type"_s, u"form_281_50_type"_s, m_form28150, form), 2},
          {textField(u"profession_281_50"_s, form), 2},
          {m_naturalPerson, 2}});

    section(u"tp.section.bank"_s, u"account_balance"_s);
    line({{textField(u"iban"_s, form, false, u"BE00 0000 0000 0000"_s), 3},
          {textField(u"bic"_s, form), 1},
          {textField(u"bank_account"_s, form), 2},
          {textField(u"payment_terms_days"_s, form), 1}});

    section(u"tp.section.accounting"_s, u"menu_book"_s);
    m_vatCode = new SelectField(form);
    m_vatCode->setObjectName(u"tpDefaultVatCode"_s);
    connect(m_vatCode, &SelectField::changeRequested, this, [this](const QVariant& value) {
        m_values.defaultVatCodeId = value.isNull() ? std::nullopt : std::optional(value.toLongLong());
        m_values.defaultVatCode.reset();
        for (const VatCode& code : m_vatCodes)
            if (m_values.defaultVatCodeId == code.id)
                m_values.defaultVatCode = code;
        markDirty();
        refreshValues();
    });
    // The default account is searched by number or name like every account of the books; one
    // the record holds outside the kind's classes still shows, and is saved unless cleared.
    auto* accountBox = new QWidget(form);
    auto* accountColumn = new QVBoxLayout(accountBox);
    accountColumn->setContentsMargins(0, 0, 0, 0);
    accountColumn->setSpacing(Spacing::tight);
    auto* accountLabel =
        styledLabel(tr_(u"tp.field.default_account"_s), TextStyles::labelSmall(), {.wrap = true, .parent = accountBox});
    setTextTone(accountLabel, TextTone::muted);
    accountColumn->addWidget(accountLabel);
    m_account = new AccountPicker(
        m_accountsForKind,
        [this](const Account& chosen) {
            m_values.defaultAccountId = chosen.id;
            m_values.defaultAccount = chosen;
            markDirty();
            refreshValues();
        },
        std::nullopt,
        tr_(m_args.kind == u"supplier" ? u"tp.default_account_hint_supplier"_s : u"tp.default_account_hint_customer"_s),
        420, accountBox);
    m_account->setObjectName(u"tpDefaultAccount"_s);
    accountColumn->addWidget(m_account);
    m_clearAccount = makeButton(u"tpClearDefaultAccount"_s, ButtonVariant::Text, accountBox);
    m_clearAccount->setText(tr_(u"tp.clear_default_account"_s));
    m_clearAccount->setFont(TextStyles::labelSmall());
    connect(m_clearAccount, &QPushButton::clicked, this, [this] {
        m_values.defaultAccountId.reset();
        m_values.defaultAccount.reset();
        markDirty();
        refreshValues();
    });
    accountColumn->addWidget(m_clearAccount, 0, Qt::AlignRight);
    auto* accountError = styledLabel(QString(), TextStyles::bodySmall(),
                                     {.name = u"tpError_default_account_id"_s, .wrap = true, .parent = accountBox});
    setTextTone(accountError, TextTone::error);
    accountError->hide();
    accountColumn->addWidget(accountError);
    m_errors[u"default_account_id"_s] = accountError;
    line({{select(u"tp.field.default_vat_code"_s, u"default_vat_code_id"_s, m_vatCode, form), 2}, {accountBox, 3}});

    section(u"tp.section.notes"_s, u"notes"_s);
    m_notes = new QPlainTextEdit(form);
    m_notes->setObjectName(u"tpField_notes"_s);
    m_notes->setPlaceholderText(tr_(u"tp.field.notes"_s));
    m_notes->setFixedHeight(ControlMetrics::height() * 2);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (m_filling || m_notes->toPlainText() == m_values.text(u"notes"_s))
            return;
        m_values.setText(u"notes"_s, m_notes->toPlainText());
        markDirty();
    });
    column->addWidget(m_notes);
    column->addStretch(1);
    return form;
}

QWidget* ThirdPartySheetView::buildViesBlock(QWidget* parent)
{
    m_viesBlock = new QWidget(parent);
    m_viesBlock->setObjectName(u"tpViesBlock"_s);
    auto* column = new QVBoxLayout(m_viesBlock);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::tight);
    m_viesCheck = makeButton(u"tpViesCheck"_s, ButtonVariant::Outlined, m_viesBlock);
    m_viesCheck->setText(tr_(u"tp.vies_check"_s));
    m_viesCheck->setIcon(makeIcon(u"fact_check", PaletteRole::ink));
    connect(m_viesCheck, &QPushButton::clicked, this, [this] { launch(checkVies(), u"third party vies"_s); });
    column->addWidget(m_viesCheck, 0, Qt::AlignLeft);
    m_viesText =
        styledLabel(QString(), TextStyles::bodySmall(), {.name = u"tpViesText"_s, .wrap = true, .parent = m_viesBlock});
    m_registryText = styledLabel(QString(), TextStyles::bodySmall(),
                                 {.name = u"tpRegistryText"_s, .wrap = true, .parent = m_viesBlock});
    m_retainmentText = styledLabel(QString(), TextStyles::bodySmall(),
                                   {.name = u"tpRetainment"_s, .wrap = true, .parent = m_viesBlock});
    m_retainmentText->setToolTip(tr_(u"tp.retainment_tooltip"_s));
    m_summaryText = styledLabel(QString(), TextStyles::bodySmall(),
                                {.name = u"tpRegistrySummary"_s, .wrap = true, .parent = m_viesBlock});
    setTextTone(m_summaryText, TextTone::muted);
    m_apply = makeButton(u"tpRegistryApply"_s, ButtonVariant::Text, m_viesBlock);
    m_apply->setText(tr_(u"tp.registry_apply"_s));
    m_apply->setIcon(makeIcon(u"download_done", PaletteRole::accent));
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (m_registrySheet)
            launch(applyRegistrySheet(*m_registrySheet), u"third party apply sheet"_s);
    });
    // The lines take the block's width, so they wrap to the height their text needs (a label
    // aligned in its cell keeps its one-line width and is cut instead).
    for (QLabel* line : {m_viesText, m_registryText, m_retainmentText, m_summaryText})
        column->addWidget(line);
    column->addWidget(m_apply, 0, Qt::AlignLeft);
    return m_viesBlock;
}

QWidget* ThirdPartySheetView::buildPeppolBlock(QWidget* parent)
{
    auto* block = new QWidget(parent);
    block->setObjectName(u"tpPeppolBlock"_s);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::gap());
    m_peppolMark = new PeppolMark(20, false, block);
    row->addWidget(m_peppolMark, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_peppolText = new ElidedLabel(QString(), block);
    m_peppolText->setObjectName(u"tpPeppol"_s);
    QFont semiBold = TextStyles::bodyMedium();
    semiBold.setWeight(QFont::DemiBold);
    m_peppolText->setFont(semiBold);
    texts->addWidget(m_peppolText);
    m_peppolChecked =
        styledLabel(QString(), TextStyles::bodySmall(), {.name = u"tpPeppolChecked"_s, .wrap = true, .parent = block});
    setTextTone(m_peppolChecked, TextTone::muted);
    texts->addWidget(m_peppolChecked);
    row->addLayout(texts, 1);
    m_peppolDetails = makeButton(u"tpPeppolDetails"_s, ButtonVariant::Outlined, block);
    m_peppolDetails->setText(tr_(u"tp.peppol_details"_s));
    followTheme(m_peppolDetails,
                [button = m_peppolDetails] { button->setIcon(peppolIcon(16, Palette::current().ink())); });
    m_peppolDetails->setEnabled(!isNew());
    m_peppolDetails->setToolTip(isNew() ? tr_(u"tp.vies_save_first"_s) : QString());
    connect(m_peppolDetails, &QPushButton::clicked, this, [this] { launch(openPeppol(), u"third party peppol"_s); });
    row->addWidget(m_peppolDetails, 0, Qt::AlignTop);
    return block;
}

QCoro::Task<void> ThirdPartySheetView::openPeppol()
{
    if (isNew())
        co_return;
    QPointer<ThirdPartySheetView> self(this);
    ThirdParty party = *currentParty();
    party.peppolRegistered = m_checks.peppolRegistered;
    ApiClient& api = m_api;
    const DossierToken token = m_args.companyToken;
    const std::optional<PeppolLookupResult> found = co_await showPeppolParticipantDialog(this, api, token, party);
    if (!self || !found)
        co_return;
    m_checks.peppolRegistered = found->registered;
    if (found->identifier)
        m_checks.peppolIdentifier = found->identifier;
    m_checks.peppolCheckedAt = found->checkedAt.value_or(QDateTime::currentDateTimeUtc());
    refreshChecks();
}

QWidget* ThirdPartySheetView::buildActions()
{
    m_actions = new QWidget(this);
    m_actions->setObjectName(u"tpActions"_s);
    auto* row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, Spacing::gap(), 0, 0);
    row->setSpacing(Spacing::gap());
    if (!isNew()) {
        m_delete = makeButton(u"tpDelete"_s, ButtonVariant::Text, m_actions);
        m_delete->setText(tr_(u"common.delete"_s));
        m_delete->setIcon(makeIcon(u"delete_outline", toneColour(Tone::red)));
        setTextColour(m_delete, toneColour(Tone::red));
        connect(m_delete, &QPushButton::clicked, this, [this] { launch(remove(), u"third party delete"_s); });
        row->addWidget(m_delete);
    }
    m_modified = styledLabel(tr_(u"tp.modified"_s), TextStyles::labelSmall(),
                             {.name = u"tpModified"_s, .wrap = true, .parent = m_actions});
    setTextColour(m_modified, toneColour(Tone::amber));
    row->addWidget(m_modified);
    m_sheetErrorLabel =
        styledLabel(QString(), TextStyles::bodySmall(), {.name = u"tpSheetError"_s, .wrap = true, .parent = m_actions});
    m_sheetErrorLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextTone(m_sheetErrorLabel, TextTone::error);
    row->addWidget(m_sheetErrorLabel, 1);
    auto* cancel = makeButton(u"tpCancel"_s, ButtonVariant::Text, m_actions);
    cancel->setText(tr_(u"common.cancel"_s));
    connect(cancel, &QPushButton::clicked, this, [this] { launch(requestClose(), u"third party sheet close"_s); });
    row->addWidget(cancel);
    m_saveButton = makeButton(u"tpSave"_s, ButtonVariant::Filled, m_actions);
    m_saveButton->setIcon(makeIcon(u"check", tone::onTone()));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { launch(save(), u"third party save"_s); });
    row->addWidget(m_saveButton);
    return m_actions;
}

// ---- refreshing --------------------------------------------------------------------------------

void ThirdPartySheetView::refreshValues()
{
    const bool filling = m_filling;
    m_filling = true;
    for (const auto& [key, edit] : m_fields)
        if (edit->text() != m_values.text(key))
            edit->setText(m_values.text(key));
    if (m_notes && m_notes->toPlainText() != m_values.text(u"notes"_s))
        m_notes->setPlainText(m_values.text(u"notes"_s));
    using namespace third_party_form;
    const auto plain = [](const QStringList& values, const std::function<QString(const QString&)>& label) {
        QList<SelectItem> items;
        for (const QString& v : values)
            items << SelectItem{v, label(v), {}};
        return items;
    };
    const auto keyed = [](const QString& prefix) {
        return [prefix](const QString& v) {
            const QString text = Strings::of(prefix + v);
            return text == prefix + v ? v : text;
        };
    };
    QList<SelectItem> countries = plain(offered(listedCountries(), m_values.country), [](const QString& code) {
        const QString name = Strings::of(u"country."_s + code);
        return name == u"country."_s + code ? code : code + u" · "_s + name;
    });
    m_country->setItems(countries);
    m_country->setValue(m_values.country);
    QList<SelectItem> languages{SelectItem{QVariant(), tr_(u"common.none_option"_s), {}}};
    languages += plain(listedLanguages(), keyed(u"tp.language."_s));
    m_language->setItems(languages);
    m_language->setValue(m_values.language ? QVariant(*m_values.language) : QVariant());
    m_currency->setItems(plain(offered(listedCurrencies(), m_values.currency), [](const QString& c) { return c; }));
    m_currency->setValue(m_values.currency);
    m_vatStatus->setItems(plain(offered(listedVatStatuses(), m_values.vatStatus), keyed(u"tp.vat_status."_s)));
    m_vatStatus->setValue(m_values.vatStatus);
    m_form28150->setItems(plain(offered(listedForm28150Types(), m_values.form28150), keyed(u"tp.form_281_50."_s)));
    m_form28150->setValue(m_values.form28150);

    const QString direction = m_args.kind == u"supplier" ? u"purchase"_s : u"sale"_s;
    QList<SelectItem> codes{SelectItem{QVariant(), tr_(u"common.none_option"_s), {}}};
    bool codeOffered = false;
    for (const VatCode& code : m_vatCodes)
        if (code.direction == direction) {
            QString label = code.code;
            if (!code.label.isEmpty())
                label += u"  "_s + code.label;
            label += u" ("_s + code.rate.toDecimal().rounded(0).toString(0) + u" %)"_s;
            // The entry names the code; its description says what it is for.
            codes << SelectItem{
                QVariant::fromValue<qlonglong>(code.id), label, {}, code.description.value_or(QString())};
            codeOffered = codeOffered || m_values.defaultVatCodeId == code.id;
        }
    m_vatCode->setItems(codes);
    // A code of the other direction is kept (and saved) while the select shows none.
    m_vatCode->setValue(codeOffered ? QVariant::fromValue<qlonglong>(*m_values.defaultVatCodeId) : QVariant());
    m_account->setAccounts(m_accountsForKind);
    const QString accountText = m_values.defaultAccount ? accountFieldText(*m_values.defaultAccount) : QString();
    if (m_account->chosenText() != accountText)
        m_account->setValue(m_values.defaultAccount
                                ? std::optional(AccountRef{m_values.defaultAccount->id, m_values.defaultAccount->number,
                                                           m_values.defaultAccount->label})
                                : std::nullopt);
    m_clearAccount->setVisible(m_values.defaultAccountId.has_value());

    QList<SelectItem> categories{SelectItem{QString(), tr_(u"cat.none"_s), {}}};
    const QString current = m_values.text(u"category"_s).trimmed();
    for (const QString& name : categoryChoices(m_categories, current))
        categories << SelectItem{name, name, {}};
    categories << SelectItem{kNewCategoryValue, tr_(u"cat.new"_s), {}};
    m_category->setItems(categories);
    m_category->setValue(current);
    if (m_sheetUpdated) {
        const std::optional<ThirdParty> party = currentParty();
        const bool dated = !isNew() && party && party->companySheetAt && party->companySheetAt->isValid();
        m_sheetUpdated->setText(
            dated ? tr_(u"sheet.updated_at"_s,
                        {{u"date"_s, dateTimeFormat(Session::zoneOf(m_args.session)).format(*party->companySheetAt)}})
                  : QString());
        m_sheetUpdated->setVisible(dated);
    }
    refreshPickers();
    m_filling = filling;
    refreshKind();
    refreshChecks();
    refreshErrors();
    refreshActions();
}

void ThirdPartySheetView::refreshKind()
{
    if (!m_kind)
        return;
    const bool individual =
        m_values.naturalPerson && !m_values.trimmed(u"vat_number"_s) && !m_values.trimmed(u"enterprise_number"_s);
    m_kind->setValue(individual ? u"person"_s : u"pro"_s);
    m_naturalPerson->setChecked(m_values.naturalPerson);
    if (m_kindByHand) {
        m_kindReason->clear();
        return;
    }
    const PartyKindGuess guess = guessPartyKind(m_values.trimmed(u"enterprise_number"_s), m_values.trimmed(u"name"_s),
                                                m_values.trimmed(u"vat_number"_s), m_values.naturalPerson);
    m_kindReason->setText(tr_(u"pk.detected"_s, {{u"reason"_s, tr_(guess.reasonKey)}}));
}

void ThirdPartySheetView::refreshChecks()
{
    const ThirdPartyCheckState& c = m_checks;
    const auto joined = [](QStringList parts) {
        parts.removeAll(QString());
        return parts.join(u" · "_s);
    };
    if (m_peppolText) {
        const QString status = !c.peppolRegistered   ? tr_(u"tp.peppol_unknown"_s)
                               : *c.peppolRegistered ? tr_(u"peppol.lookup_registered"_s)
                                                     : tr_(u"peppol.lookup_not_registered"_s);
        m_peppolMark->setRegistered(c.peppolRegistered.value_or(false), status);
        m_peppolText->setFullText(joined({status, c.peppolIdentifier.value_or(QString())}));
        setTextColour(m_peppolText,
                      c.peppolRegistered == true ? toneColour(Tone::green) : Palette::current().inkMuted());
        m_peppolChecked->setText(
            c.peppolCheckedAt && c.peppolCheckedAt->isValid()
                ? tr_(u"peppol.checked_at"_s,
                      {{u"date"_s, dateTimeFormat(Session::zoneOf(m_args.session)).format(*c.peppolCheckedAt)}})
                : QString());
        m_peppolChecked->setVisible(!m_peppolChecked->text().isEmpty());
    }
    if (!m_viesBlock)
        return;
    m_viesCheck->setEnabled(m_values.trimmed(u"vat_number"_s).has_value() && !m_checking);
    QStringList vies;
    if (c.viesUnavailable)
        vies << tr_(u"tp.vies_unavailable"_s);
    if (c.viesValid) {
        const QString verdict = *c.viesValid           ? tr_(u"tp.vies_valid"_s)
                                : c.notVatRegistered() ? tr_(u"tp.vies_not_vat_registered"_s)
                                                       : tr_(u"tp.vies_invalid"_s);
        vies << joined({verdict, c.viesCheckedAt ? tr_(
                                     u"tp.vies_checked_at"_s,
                                     {{u"date"_s, partyMomentDay(Session::zoneOf(m_args.session), c.viesCheckedAt)}})
                                                 : QString()});
        if (c.viesName && !c.viesName->isEmpty())
            vies << *c.viesName;
    }
    m_viesText->setText(vies.join(u'\n'));
    m_viesText->setVisible(!vies.isEmpty());
    setTextColour(m_viesText, c.viesValid == true                    ? toneColour(Tone::green)
                              : c.notVatRegistered() || !c.viesValid ? toneColour(Tone::amber)
                                                                     : toneColour(Tone::red));
    const bool registry = c.activityStatus != u"unknown" || c.activityCheckedAt;
    m_registryText->setVisible(registry);
    if (registry) {
        const QString first = c.activityStatus == u"active"     ? tr_(u"tp.registry_active"_s)
                              : c.activityStatus == u"inactive" ? tr_(u"tp.registry_inactive"_s)
                                                                : tr_(u"tp.registry_unknown"_s);
        m_registryText->setText(
            joined({first,
                    c.activityStatus == u"inactive" && c.inactiveSince
                        ? tr_(u"tp.registry_since"_s, {{u"date"_s, partyRegisterDay(c.inactiveSince)}})
                        : QString(),
                    c.registryStatusLabel.value_or(QString()),
                    c.activityCheckedAt
                        ? tr_(u"tp.vies_checked_at"_s,
                              {{u"date"_s, partyMomentDay(Session::zoneOf(m_args.session), c.activityCheckedAt)}})
                        : QString()}));
        setTextColour(m_registryText, c.activityStatus == u"active"     ? toneColour(Tone::green)
                                      : c.activityStatus == u"inactive" ? toneColour(Tone::red)
                                                                        : Palette::current().inkMuted());
    }
    const bool retainment = showsRetainment(m_args.countryPack, m_values.country, m_values.text(u"vat_number"_s));
    m_retainmentText->setVisible(retainment);
    if (retainment) {
        const bool obligation = c.retainmentStatus == u"obligation";
        QStringList parts;
        if (obligation) {
            parts << tr_(u"tp.retainment_obligation"_s,
                         {{u"social"_s, QString::number(c.retainmentSocialPct.value_or(0))},
                          {u"fiscal"_s, QString::number(c.retainmentFiscalPct.value_or(0))}});
        } else {
            parts << tr_(u"tp.retainment_none"_s);
            if (c.retainmentStatus == u"notInDomain")
                parts << tr_(u"tp.retainment_not_in_domain"_s);
            else if (c.retainmentStatus != u"noObligation")
                parts << tr_(u"tp.retainment_unknown"_s);
        }
        if (c.retainmentStatus == u"noObligation" && c.retainmentExpiresAt)
            parts << tr_(u"tp.retainment_valid_until"_s, {{u"date"_s, partyRegisterDay(c.retainmentExpiresAt)}});
        if (c.retainmentStatus && c.retainmentCheckedAt)
            parts << tr_(u"tp.vies_checked_at"_s,
                         {{u"date"_s, partyMomentDay(Session::zoneOf(m_args.session), c.retainmentCheckedAt)}});
        m_retainmentText->setText(joined(parts));
        setTextColour(m_retainmentText, obligation ? toneColour(Tone::amber) : toneColour(Tone::green));
    }
    const bool summary = m_registrySheet && !m_registrySheet->isValidityOnly();
    m_summaryText->setVisible(summary);
    m_apply->setVisible(summary && (m_registrySheet->enterpriseNumber || m_registrySheet->vatNumber));
    setEnabledKeepingFocus(m_apply, !m_applying);
    if (summary) {
        const CompanySheet& s = *m_registrySheet;
        QString nace;
        if (const auto main = s.mainNace())
            nace = u"NACE "_s + main->code + (main->label ? u" · "_s + *main->label : QString());
        else if (s.mainNaceCode)
            nace = u"NACE "_s + *s.mainNaceCode;
        // The founding day is the register's own day, in every zone.
        const QString founded =
            s.startDate ? tr_(u"tp.registry_start"_s, {{u"date"_s, partyRegisterDay(s.startDate)}}) : QString();
        m_summaryText->setText(joined(
            {s.legalFormLabel && !s.legalFormLabel->isEmpty() ? *s.legalFormLabel : s.legalFormCode.value_or(QString()),
             nace, s.juridicalSituation.value_or(QString()), founded}));
    }
}

void ThirdPartySheetView::refreshErrors()
{
    for (const auto& [key, label] : m_errors) {
        QString text = fieldError(key);
        if (key == u"address" && text.isEmpty())
            text = fieldError(u"street"_s);
        label->setText(text);
        label->setVisible(!text.isEmpty());
        if (const auto found = m_fields.find(key); found != m_fields.end())
            markInvalid(found->second, !text.isEmpty());
    }
    m_sheetErrorLabel->setText(m_sheetError);
    refreshPickers();
}

void ThirdPartySheetView::refreshActions()
{
    const bool busy = m_saving || m_deleting;
    if (m_modified)
        m_modified->setVisible(m_dirty);
    if (m_saveButton) {
        m_saveButton->setText(m_saving ? tr_(u"tp.saving"_s) : isNew() ? tr_(u"tp.create"_s) : tr_(u"common.save"_s));
        m_saveButton->setToolTip(Shortcuts::tip(isNew() ? tr_(u"tp.create"_s) : tr_(u"common.save"_s), u"save"_s));
        // Off while the service answers: the button pressed from the keyboard keeps its place for
        // when the answer is in, rather than the keyboard going to the sheet's next control.
        setEnabledKeepingFocus(m_saveButton, m_loaded && !busy && !m_applying);
    }
    if (m_delete)
        setEnabledKeepingFocus(m_delete, !busy);
    if (m_minimize)
        setEnabledKeepingFocus(m_minimize, !busy);
    if (m_close)
        setEnabledKeepingFocus(m_close, !busy);
    refreshShortcuts();
}

void ThirdPartySheetView::refreshShortcuts()
{
    if (!m_shortcuts)
        return;
    ShortcutHandlers handlers;
    const bool busy = m_saving || m_deleting;
    if (m_loaded && !busy && !m_applying) {
        handlers[u"save"_s] = [this] { launch(save(), u"third party save"_s); };
        handlers[u"validate"_s] = [this] { launch(save(), u"third party save"_s); };
        if (!isNew())
            handlers[u"delete"_s] = [this] { launch(remove(), u"third party delete"_s); };
    }
    if (!busy) {
        handlers[u"minimize"_s] = [this] { minimizeSheet(); };
        handlers[u"close"_s] = [this] { launch(requestClose(), u"third party sheet close"_s); };
    }
    m_shortcuts->setHandlers(std::move(handlers));
}

void ThirdPartySheetView::setHeldRegistrySheet(std::optional<CompanySheet> sheet)
{
    m_registrySheet = std::move(sheet);
    refreshChecks();
}

// ---- actions ---------------------------------------------------------------------------------

QCoro::Task<void> ThirdPartySheetView::save()
{
    if (m_saving || !m_loaded || m_closed)
        co_return;
    if (!m_values.trimmed(u"name"_s)) {
        m_fieldErrors = {{u"name"_s, {tr_(u"common.required"_s)}}};
        refreshErrors();
        co_return;
    }
    // A typed IBAN that cannot be one is said at once, and nothing is sent; the one the record
    // came with goes back as it was.
    if (const auto typed = m_values.trimmed(u"iban"_s);
        typed && !iban::checks(*typed)
        && !(m_current && iban::compact(thirdPartyFieldText(*m_current, u"iban"_s)) == iban::compact(*typed))) {
        m_fieldErrors = {{u"iban"_s, {tr_(u"common.iban_invalid"_s)}}};
        refreshErrors();
        co_return;
    }
    QPointer<ThirdPartySheetView> self(this);
    m_fieldErrors.clear();
    m_sheetError.clear();
    refreshErrors();
    const Json payload = m_values.payload(m_args.kind, isNew());
    const DossierToken token = m_args.companyToken;
    const bool creating = isNew();
    std::optional<ThirdParty> saved;
    BusySwitch busy = [this](bool on) {
        m_saving = on;
        refreshActions();
    };
    ActionStep step = [&]() -> QCoro::Task<void> {
        if (creating)
            saved = co_await m_api.dossierRecords().createThirdParty(token, payload);
        else
            saved = co_await m_api.thirdParties().updateThirdParty(token, m_args.thirdParty->id, payload);
    };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self)
        co_return;
    if (saved) {
        qCDebug(lcUi).noquote() << "thirdPartySheet saved" << saved->id;
        discardDraft();
        closeWith(std::move(saved));
        co_return;
    }
    if (outcome.unsure()) {
        // The service may hold the party already: the same save, or its draft in the dock, would
        // make a second one. The sheet closes and the window says why.
        qCDebug(lcUi).noquote() << "thirdPartySheet save unsure";
        discardDraft();
        MessageBar::show(window(), outcome.message, kErrorBarColour, std::chrono::seconds(8));
        closeWith(std::nullopt);
        co_return;
    }
    const std::optional<ApiException> refusal = outcome.failureAs<ApiException>();
    if (refusal && refusal->statusCode == 422 && !refusal->fieldErrors.isEmpty()) {
        for (const auto& [key, messages] : refusal->fieldErrors)
            m_fieldErrors[key] = messages;
        m_sheetError = tr_(u"tp.fix_errors"_s);
    } else {
        m_sheetError = outcome.message;
    }
    refreshErrors();
    refreshActions();
}

QCoro::Task<void> ThirdPartySheetView::remove()
{
    if (isNew() || m_deleting || m_saving || m_closed)
        co_return;
    QPointer<ThirdPartySheetView> self(this);
    auto* confirm = new AlertDialog();
    confirm->setObjectName(u"tpDeleteConfirm"_s);
    confirm->setTone(DialogTone::danger);
    confirm->setIcon(makeIcon(u"delete_outline", PaletteRole::error));
    confirm->setTitle(tr_(u"common.delete"_s));
    confirm->setContentText(tr_(u"tp.delete_confirm"_s, {{u"name"_s, m_args.thirdParty->name}}));
    confirm->addAnswer(tr_(u"common.cancel"_s), u"tpDeleteCancel"_s, false, false);
    confirm->addAnswer(tr_(u"common.delete"_s), u"tpDeleteYes"_s, true, true);
    const QVariant answer = co_await askOver(this, confirm);
    if (!self || answer != QVariant(true))
        co_return;
    m_sheetError.clear();
    refreshErrors();
    const DossierToken token = m_args.companyToken;
    const std::int64_t id = m_args.thirdParty->id;
    BusySwitch busy = [this](bool on) {
        m_deleting = on;
        refreshActions();
    };
    ActionStep step = [&]() -> QCoro::Task<void> { co_await m_api.thirdParties().deleteThirdParty(token, id); };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self)
        co_return;
    if (outcome.done() || outcome.unsure()) {
        // An unreadable answer may follow a deletion done: the sheet closes (the list reloads)
        // rather than offering it again.
        if (outcome.unsure())
            MessageBar::show(window(), outcome.message, kErrorBarColour, std::chrono::seconds(8));
        if (m_args.onDeleted)
            m_args.onDeleted();
        closeWith(std::nullopt);
        co_return;
    }
    const std::optional<ApiException> refusal = outcome.failureAs<ApiException>();
    m_sheetError = outcome.message;
    refreshErrors();
    refreshActions();
    if (refusal && refusal->statusCode == 422) {
        auto* alert = new AlertDialog();
        alert->setObjectName(u"tpCannotDelete"_s);
        alert->setTone(DialogTone::danger);
        alert->setIcon(makeIcon(u"error_outline", PaletteRole::error));
        alert->setTitle(tr_(u"tp.cannot_delete"_s));
        alert->setContentText(refusal->message);
        alert->addAnswer(tr_(u"common.close"_s), u"tpCannotDeleteClose"_s, true, true);
        co_await askOver(this, alert);
    }
}

QCoro::Task<void> ThirdPartySheetView::requestClose()
{
    if (m_saving || m_deleting || m_closed)
        co_return;
    QPointer<ThirdPartySheetView> self(this);
    const std::optional<ThirdParty> result = closingResult();
    const bool close = co_await confirmDiscard();
    if (self && close)
        closeWith(result);
}

QCoro::Task<void> ThirdPartySheetView::veilTapped()
{
    if (m_saving || m_deleting || m_closed)
        co_return;
    QPointer<ThirdPartySheetView> self(this);
    // Untouched, the sheet goes as a tap beside a dialog makes it go; with input, it asks as
    // closing does, so a stray click never loses what was typed.
    if (!m_dirty) {
        closeWith(std::nullopt);
        co_return;
    }
    const bool close = co_await confirmDiscard();
    if (self && close)
        closeWith(std::nullopt);
}

QCoro::Task<bool> ThirdPartySheetView::mayOverwriteInput()
{
    if (!m_dirty)
        co_return true;
    auto* question = new AlertDialog();
    question->setObjectName(u"tpOverwriteQuestion"_s);
    question->setTone(DialogTone::warning);
    question->setIcon(makeIcon(u"edit_note", PaletteRole::ink));
    question->setTitle(tr_(u"tp.overwrite_title"_s));
    question->setContentText(tr_(u"tp.overwrite_body"_s));
    question->addAnswer(tr_(u"common.cancel"_s), u"tpOverwriteCancel"_s, false, false);
    question->addAnswer(tr_(u"tp.overwrite_confirm"_s), u"tpOverwriteYes"_s, true, true);
    const QVariant answer = co_await askOver(this, question);
    co_return answer == QVariant(true);
}

QCoro::Task<void> ThirdPartySheetView::checkVies()
{
    if (isNew() || m_checking)
        co_return;
    QPointer<ThirdPartySheetView> self(this);
    m_checking = true;
    m_checks.viesUnavailable = false;
    m_sheetError.clear();
    refreshChecks();
    refreshErrors();
    const DossierToken token = m_args.companyToken;
    const std::int64_t id = m_args.thirdParty->id;
    BusySwitch busy = [this](bool on) {
        m_checking = on;
        refreshChecks();
    };
    ActionStep step = [&]() -> QCoro::Task<void> {
        const ThirdParty answer = co_await m_api.thirdParties().checkThirdPartyActivity(token, id);
        if (!self)
            co_return;
        m_checks.mergeCheck(answer, QDateTime::currentDateTimeUtc());
        m_current = answer;
        m_changed = true;
        try {
            const SheetResponse response = co_await m_api.thirdParties().thirdPartySheet(token, id);
            if (self)
                m_registrySheet = response.sheet;
        } catch (const std::exception&) {
            // The summary keeps its previous sheet.
        }
    };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step), ActionKind::read);
    if (!self)
        co_return;
    if (!outcome.done()) {
        m_fieldErrors.clear();
        if (const std::optional<ApiException> refusal = outcome.failureAs<ApiException>())
            for (const auto& [key, messages] : refusal->fieldErrors)
                m_fieldErrors[key] = messages;
        if (m_fieldErrors.empty())
            m_fieldErrors[u"vat_number"_s] = {outcome.message};
    }
    refreshErrors();
}

QCoro::Task<void> ThirdPartySheetView::applyRegistrySheet(CompanySheet sheet)
{
    const std::optional<QString> identifier = sheet.enterpriseNumber ? sheet.enterpriseNumber : sheet.vatNumber;
    if (isNew() || !identifier) {
        fillFromSheet(sheet);
        co_return;
    }
    if (m_applying)
        co_return;
    QPointer<ThirdPartySheetView> self(this);
    // The service's record replaces the form: input not saved yet is asked about first.
    const bool overwrite = co_await mayOverwriteInput();
    if (!self || !overwrite || m_applying)
        co_return;
    m_sheetError.clear();
    const DossierToken token = m_args.companyToken;
    const std::int64_t id = m_args.thirdParty->id;
    std::optional<ThirdParty> applied;
    BusySwitch busy = [this](bool on) {
        m_applying = on;
        refreshChecks();
        refreshActions();
    };
    ActionStep step = [&]() -> QCoro::Task<void> {
        applied = co_await m_api.thirdParties().applyThirdPartySheet(token, id, *identifier);
    };
    BusySwitch reloading = busy;
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self)
        co_return;
    if (outcome.unsure()) {
        // The service may have applied the register's record: the form shows the party as the
        // service has it now, not the input the apply would have replaced.
        ActionStep reread = [&]() -> QCoro::Task<void> {
            applied = co_await m_api.thirdParties().thirdParty(token, id);
        };
        const ActionResult again = co_await runAction(this, std::move(reloading), std::move(reread), ActionKind::read);
        Q_UNUSED(again);
        if (!self)
            co_return;
        m_changed = true;
    }
    if (applied) {
        fill(&*applied);
        m_changed = true;
        ++m_checks.revision;
        if (outcome.unsure())
            m_sheetError = outcome.message;
    } else {
        fillFromSheet(sheet);
        m_sheetError = outcome.message;
    }
    refreshChecks();
    refreshErrors();
    refreshActions();
}

QCoro::Task<void> ThirdPartySheetView::refreshRegistrySheet()
{
    const std::optional<ThirdParty> party = currentParty();
    std::optional<QString> identifier = party ? party->lookupIdentifier() : std::nullopt;
    if (!identifier)
        identifier = m_values.trimmed(u"enterprise_number"_s);
    if (!identifier)
        identifier = m_values.trimmed(u"vat_number"_s);
    if (isNew() || !identifier)
        throw ApiException(tr_(u"tp.identifier_missing"_s));
    QPointer<ThirdPartySheetView> self(this);
    const bool overwrite = co_await mayOverwriteInput();
    if (!self || !overwrite)
        co_return;
    const ThirdParty refreshed = co_await m_api.thirdParties().applyThirdPartySheet(
        m_args.companyToken, m_args.thirdParty->id, *identifier, true);
    if (!self)
        co_return;
    fill(&refreshed);
    m_changed = true;
    ++m_checks.revision;
    refreshActions();
}

QCoro::Task<void> ThirdPartySheetView::loadCategories()
{
    QPointer<ThirdPartySheetView> self(this);
    try {
        std::vector<ThirdPartyCategory> list = co_await m_api.thirdParties().thirdPartyCategories(m_args.companyToken);
        if (!self)
            co_return;
        m_categories = std::move(list);
        refreshValues();
    } catch (const std::exception&) {
        // The field offers what it knows; the party's own category shows in any case.
    }
}

QCoro::Task<void> ThirdPartySheetView::createCategory()
{
    QPointer<ThirdPartySheetView> self(this);
    const std::optional<QString> name = co_await askCategoryName(this, tr_(u"cat.new"_s));
    if (!self || !name)
        co_return;
    try {
        std::vector<ThirdPartyCategory> list =
            co_await m_api.dossierRecords().createThirdPartyCategory(m_args.companyToken, *name);
        if (self)
            m_categories = std::move(list);
    } catch (const std::exception&) {
        // The typed name is the party's category all the same.
    }
    if (!self)
        co_return;
    m_values.setText(u"category"_s, *name);
    markDirty();
    refreshValues();
}

} // namespace kv
