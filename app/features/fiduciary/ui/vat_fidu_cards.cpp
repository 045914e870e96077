/*
 * Builds the three VAT cards of a dossier: the yearly client listing, the intra-Community list per
 * period, and the re-reading of an Intervat file. The two listing cards pass a FiduLoader a fetch
 * and a `body` that turns the JSON answer into widgets, while the third works from a file the user
 * picks. User choices live in members, not in the widgets, so a rebuilt body can show them again.
 * Downloads follow one pattern: test `m_busy`, set it, disable the buttons, await, and release
 * them only if the card still exists. A card may be destroyed during any await, hence the QPointer
 * test after it.
 */
#include "features/fiduciary/ui/vat_fidu_cards.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

#include "features/fiduciary/logic/fidu_readers.h"
#include "features/fiduciary/logic/obligations_rules.h"
#include "features/fiduciary/ui/fidu_kit.h"
#include "features/fiduciary/ui/fidu_warnings.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/official_notices.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/fidu.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/file_saver.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kTurnoverWidth = 220;

// Number format and language are read at the moment of the call, so a label built earlier keeps
// the format it was built with until its body is built again.
QString amountOf(const Json& map, const char* key)
{
    return fdAmount(json::at(map, key), AppPreferences::instance().state.value().numberFormat,
                    AppLocale::instance().code.value());
}

// Fetches an official file and saves it with its reminder; a failure is told on `card`.
// Answers false when the card went meanwhile, and then it must not be touched.
QCoro::Task<bool> fetchAndSaveOfficial(QWidget* card, std::function<QCoro::Task<DownloadedFile>()> fetch)
{
    // The QPointer turns null when the card is destroyed, which may happen during either await
    // below. `fetch` is taken by value, so the closure stays in this coroutine's frame while its
    // task runs.
    QPointer<QWidget> self(card);
    std::exception_ptr failure;
    try {
        DownloadedFile file = co_await fetch();
        // A card that went during the fetch gets no save step: the downloaded bytes are dropped.
        if (self)
            co_await saveOfficialFile(self, file.fileName, file.bytes);
    } catch (...) {
        // Keeping the exception lets success and failure both pass the one test of `self` below,
        // so an error is never reported on a destroyed card.
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure)
        fiduError(card, failure);
    // True means only that the card is still there, also after a failure that was told. Callers
    // therefore release their busy state on true without asking whether the file was saved.
    co_return true;
}

QPushButton* downloadButton(const QString& name, const QString& labelKey, ButtonVariant variant)
{
    return fiduButton(name, labelKey, icon::download, variant);
}

// Hands back two things: the holder as the result and its layout through `layout`. The holder has
// no parent yet, so the caller must put it in a layout or section that takes it over.
QWidget* column(QVBoxLayout** layout)
{
    auto* holder = new QWidget;
    *layout = new QVBoxLayout(holder);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(4);
    return holder;
}

// The card itself fills its holder.
void holdSection(QWidget* holder, FiduSection* section)
{
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section);
}

} // namespace

// ---- client listing ---------------------------------------------------------------------------

ClientListingExtras::ClientListingExtras(ApiClient& api, Company company, int year, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_year(year)
{
    setObjectName(u"clientListingExtras"_s);
    ApiClient* client = &m_api;
    const DossierToken token = m_company.token();
    // The fetch captures plain values and the client pointer instead of `this`, so it reads no
    // member of the card. Only the callback that builds the body needs the card itself.
    auto* loader = new FiduLoader(
        u"fiduClientListing"_s,
        [client, token, year]() -> QCoro::Task<Json> {
            Json answer = co_await client->fidu().fdClientListing(token, year);
            co_return answer;
        },
        [this](const Json& answer, std::function<void()>) { return body(answer); });
    holdSection(this, new FiduSection(icon::factCheck,
                                      Strings::of(u"fd.listing.title"_s, {{u"year"_s, QString::number(year)}}),
                                      Strings::of(u"fd.listing.subtitle"_s), {}, loader));
}

// Builds the whole body afresh from one answer. The checkbox and the turnover field start from
// `m_representative` and `m_turnover` and write each change back, so what was typed is still there
// when the body is built again.
QWidget* ClientListingExtras::body(const Json& answer)
{
    QVBoxLayout* lines = nullptr;
    QWidget* holder = column(&lines);
    // A missing count is shown as 0, so the row is there for every answer.
    const Json* declared = json::at(answer, "declared_count");
    lines->addWidget(new FiduKv(Strings::of(u"fd.listing.declared"_s),
                                json::absent(declared) ? u"0"_s : json::textOf(declared), true));
    if (fdTrue(answer, "nihil"))
        lines->addWidget(new FiduKv(Strings::of(u"fd.listing.nihil"_s), Strings::of(u"fd.mig.yes"_s)));
    const QStringList warnings = fdStringsAt(answer, "warnings");
    lines->addWidget(new FiduWarnings(warnings, false));
    // An empty warning list gets a muted line of its own, so the user can tell "checked, nothing
    // found" from a list that did not show.
    if (warnings.isEmpty()) {
        auto* none = styledLabel(Strings::of(u"fd.listing.no_warning"_s), TextStyle::bodySmall,
                                 {.wrap = true, .tone = TextTone::muted});
        none->setObjectName(u"fiduListingNoWarning"_s);
        lines->addWidget(none);
    }
    lines->addSpacing(Spacing::gap());
    auto* controls = new QWidget;
    auto* flow = new FlowLayout(10, controls);
    auto* representative = new QCheckBox(Strings::of(u"fd.listing.representative"_s));
    representative->setObjectName(u"fiduListingRepresentative"_s);
    representative->setChecked(m_representative);
    connect(representative, &QCheckBox::toggled, this, [this](bool on) { m_representative = on; });
    flow->addWidget(representative);
    // Only a dossier under the `franchise` regime gets a turnover field. For the others
    // `m_turnoverField` is not set here, which is why `downloadXml` tests it before marking it.
    if (m_company.vatRegime == u"franchise") {
        auto* turnover = new QLineEdit(m_turnover);
        turnover->setObjectName(u"fiduListingTurnover"_s);
        turnover->setPlaceholderText(Strings::of(u"fd.listing.turnover"_s));
        turnover->setToolTip(Strings::of(u"fd.listing.turnover"_s));
        turnover->setFixedWidth(kTurnoverWidth);
        connect(turnover, &QLineEdit::textChanged, this, [this](const QString& text) { m_turnover = text; });
        m_turnoverField = turnover;
        flow->addWidget(turnover);
    }
    auto* download = downloadButton(u"fiduListingXml"_s, u"fd.listing.xml"_s, ButtonVariant::Tonal);
    connect(download, &QPushButton::clicked, this, [this] { launch(downloadXml(), u"fidu listing xml"_s); });
    m_download = download;
    flow->addWidget(download);
    lines->addWidget(controls);
    m_turnoverRefusal = fiduRefusal(u"fiduListingTurnoverRefusal"_s, u"fd.obl.unreadable"_s);
    lines->addWidget(m_turnoverRefusal);
    // The button is new and enabled by default, so the busy state has to be applied to it in case
    // the body is built while a download is running.
    applyBusy();
    return holder;
}

void ClientListingExtras::applyBusy()
{
    if (m_download)
        m_download->setEnabled(!m_busy);
}

// Checks the typed turnover, then fetches and saves the XML. An unreadable turnover stops it
// before `m_busy` is set, so the button stays usable for another try.
QCoro::Task<void> ClientListingExtras::downloadXml()
{
    if (m_busy)
        co_return;
    // The decimal comma reads as a point; a turnover that does not read as one number (a
    // thousands point, letters) is refused rather than sent garbled.
    const TypedNumber turnover = readTypedNumber(m_turnover);
    // Runs for readable text too: passing false takes away the mark and the refusal left by an
    // earlier attempt.
    if (m_turnoverField)
        markInvalid(m_turnoverField, turnover.unreadable);
    if (m_turnoverRefusal)
        m_turnoverRefusal->setVisible(turnover.unreadable);
    if (turnover.unreadable)
        co_return;
    // Created before `applyBusy` disables the button, because Qt moves the focus off a widget that
    // gets disabled.
    const FiduKeepFocus keepFocus(this);
    m_busy = true;
    applyBusy();
    // Unreadable text has already returned, so a missing value here means there is no number to
    // send, and the request gets nullopt instead of a zero.
    const std::optional<QString> sentTurnover =
        turnover.value ? std::optional<QString>(turnover.value->toString()) : std::nullopt;
    ApiClient* api = &m_api;
    // Named, never a temporary inside the co_await: g++ 12 destroys such temporaries twice.
    std::function<QCoro::Task<DownloadedFile>()> fetch = [api, token = m_company.publicToken, year = m_year,
                                                          representative = m_representative, sentTurnover] {
        return api->fidu().fdClientListingXml(DossierToken{token}, year, representative, sentTurnover);
    };
    const bool stayed = co_await fetchAndSaveOfficial(this, std::move(fetch));
    if (!stayed)
        co_return;
    // Reached after a failed download as well, so the user can try again. When `stayed` is false
    // the card is destroyed and no member may be touched, hence the return above.
    m_busy = false;
    applyBusy();
}

// ---- intra-Community list ---------------------------------------------------------------------

IntracomListingCard::IntracomListingCard(ApiClient& api, Company company, int year, QString periodType, QDate today,
                                         QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_year(year), m_periodType(std::move(periodType))
{
    setObjectName(u"intracomListingCard"_s);
    const bool monthly = m_periodType == u"monthly";
    // Starts on the period that holds today. In May a monthly filer gets 5 and a quarterly one (5
    // - 1) / 3 + 1 = 2; December gives 12 or 11 / 3 + 1 = 4. Any period type other than `monthly`
    // is treated as quarterly.
    m_period = monthly ? today.month() : (today.month() - 1) / 3 + 1;
    const int count = monthly ? 12 : 4;
    m_period = std::min(m_period, count);
    QList<std::pair<QVariant, QString>> periods;
    for (int n = 1; n <= count; ++n)
        periods.append({n, Strings::of(monthly ? u"fd.intracom.month"_s : u"fd.intracom.quarter"_s,
                                       {{u"n"_s, QString::number(n)}})});
    auto* select = fiduSelect(u"fiduIntracomPeriod"_s, periods, m_period,
                              [this](const QVariant& value) { choosePeriod(value.toInt()); });
    m_periodSelect = select;
    QVBoxLayout* area = nullptr;
    QWidget* holder = column(&area);
    // `makeLoader` fills this layout, so it must be set before the call that ends the constructor.
    m_loaderArea = area;
    holdSection(this, new FiduSection(icon::publicGlobe,
                                      Strings::of(u"fd.intracom.title"_s, {{u"year"_s, QString::number(year)}}),
                                      Strings::of(u"fd.intracom.subtitle"_s), {select}, holder));
    makeLoader();
}

void IntracomListingCard::choosePeriod(int period)
{
    // A value that does not convert to a number arrives as 0 and is ignored. Choosing the period
    // already shown returns too, so it does not fetch again.
    if (period < 1 || period == m_period)
        return;
    // Stored before the select is updated: if `setValue` calls back into this method, the second
    // call finds the same period and stops there.
    m_period = period;
    if (m_periodSelect)
        m_periodSelect->setValue(m_period);
    makeLoader();
}

// Replaces the loader, and with it the old table, by one for the current period. Year and period
// are copied into the fetch, so a later change of `m_period` cannot alter a request that belongs
// to this loader.
void IntracomListingCard::makeLoader()
{
    clearLayout(m_loaderArea);
    ApiClient* client = &m_api;
    const DossierToken token = m_company.token();
    const int year = m_year;
    const int period = m_period;
    m_loaderArea->addWidget(new FiduLoader(
        u"fiduIntracom"_s,
        [client, token, year, period]() -> QCoro::Task<Json> {
            Json answer = co_await client->fidu().fdIntracom(token, year, period);
            co_return answer;
        },
        [this](const Json& answer, std::function<void()>) { return body(answer); }));
}

QWidget* IntracomListingCard::body(const Json& answer)
{
    QVBoxLayout* lines = nullptr;
    QWidget* holder = column(&lines);
    if (fdTrue(answer, "nothing_to_file")) {
        auto* nothing = styledLabel(Strings::of(u"fd.intracom.nothing"_s), TextStyle::bodySmall,
                                    {.wrap = true, .tone = TextTone::muted});
        nothing->setObjectName(u"fiduIntracomNothing"_s);
        lines->addWidget(nothing);
    }
    // A missing `clients` entry counts as an empty list. Without clients there is no table, no
    // total and no download button, but warnings are still shown.
    const Json* listed = json::at(answer, "clients");
    const std::vector<Json> clients = listed ? fdList(*listed) : std::vector<Json>{};
    if (!clients.empty()) {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(u"fiduIntracomTable"_s);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The area is meant to scroll sideways only. Its height is fixed to that of the table
        // further down, so rows are not hidden behind a vertical scroll bar that is switched off.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        auto* table = new QWidget;
        table->setAutoFillBackground(false);
        auto* grid = new QGridLayout(table);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(18);
        // The client name takes the spare width; the other columns keep to their content.
        grid->setColumnStretch(1, 1);
        const QStringList headings{Strings::of(u"vat.col_vat_number"_s), Strings::of(u"vat.col_client"_s),
                                   Strings::of(u"fd.intracom.code"_s), Strings::of(u"fd.intracom.amount"_s)};
        const auto right = Qt::AlignRight | Qt::AlignVCenter;
        for (int c = 0; c < headings.size(); ++c)
            grid->addWidget(weightedLabel(styledLabel(headings[c], TextStyle::labelMedium), QFont::DemiBold), 0, c,
                            c == 3 ? right : Qt::Alignment());
        // Row 0 holds the headings.
        int row = 1;
        for (const Json& client : clients) {
            grid->addWidget(styledLabel(fdText(client, "vat_number"), TextStyle::amount), row, 0);
            grid->addWidget(styledLabel(fdText(client, "name"), TextStyle::bodySmall), row, 1);
            // The code becomes the end of the text key: a code `X` looks up `fd.intracom.code.X`,
            // so a new code from the service needs a text of its own.
            const QString code = fdText(client, "code");
            grid->addWidget(styledLabel(Strings::of(u"fd.intracom.code."_s + code), TextStyle::bodySmall), row, 2);
            auto* amount = styledLabel(amountOf(client, "amount"), TextStyle::amount);
            amount->setObjectName(u"fiduIntracomAmount"_s);
            grid->addWidget(amount, row, 3, right);
            ++row;
        }
        // The table must have its full content before it is measured here. The scroll area takes
        // ownership of it in `setWidget`, and the 4 extra pixels leave a little room below the
        // last row.
        table->adjustSize();
        scroll->setWidget(table);
        scroll->setFixedHeight(table->sizeHint().height() + 4);
        lines->addWidget(scroll);
        lines->addWidget(new FiduKv(Strings::of(u"fd.intracom.total"_s), amountOf(answer, "total"), true));
    }
    lines->addWidget(new FiduWarnings(fdStringsAt(answer, "warnings"), false));
    if (!clients.empty()) {
        lines->addSpacing(Spacing::gap());
        auto* controls = new QWidget;
        auto* flow = new FlowLayout(10, controls);
        // `m_representative` has three states: no value is `auto`, true is `rep`, false is `own`.
        // The first test asks whether there is a value, not whether it is true.
        const QString shown = !m_representative ? u"auto"_s : *m_representative ? u"rep"_s : u"own"_s;
        flow->addWidget(fiduSelect(u"fiduIntracomRepresentative"_s,
                                   {{u"auto"_s, Strings::of(u"fd.vat.xml_auto"_s)},
                                    {u"own"_s, Strings::of(u"fd.vat.xml_own"_s)},
                                    {u"rep"_s, Strings::of(u"fd.vat.xml_rep"_s)}},
                                   shown, [this](const QVariant& value) {
                                       const QString mode = value.toString();
                                       // The reverse of the mapping above. A mode other than `rep`
                                       // or `own` falls back to no value, so the request then
                                       // carries no choice.
                                       m_representative = mode == u"rep"   ? std::optional(true)
                                                          : mode == u"own" ? std::optional(false)
                                                                           : std::nullopt;
                                   }));
        auto* download = downloadButton(u"fiduIntracomXml"_s, u"fd.intracom.xml"_s, ButtonVariant::Tonal);
        connect(download, &QPushButton::clicked, this, [this] { launch(downloadXml(), u"fidu intracom xml"_s); });
        m_download = download;
        flow->addWidget(download);
        lines->addWidget(controls);
    }
    applyBusy();
    return holder;
}

void IntracomListingCard::applyBusy()
{
    if (m_download)
        m_download->setEnabled(!m_busy);
}

// Fetches the XML for the period and representative choice as they stand at the click. Both are
// copied into `fetch`, so the user may switch period during the download without changing the file
// asked for. A body built meanwhile gets its button disabled by `applyBusy`.
QCoro::Task<void> IntracomListingCard::downloadXml()
{
    if (m_busy)
        co_return;
    const FiduKeepFocus keepFocus(this);
    m_busy = true;
    applyBusy();
    ApiClient* api = &m_api;
    std::function<QCoro::Task<DownloadedFile>()> fetch = [api, token = m_company.publicToken, year = m_year,
                                                          period = m_period, representative = m_representative] {
        return api->fidu().fdIntracomXml(DossierToken{token}, year, period, representative);
    };
    const bool stayed = co_await fetchAndSaveOfficial(this, std::move(fetch));
    if (!stayed)
        co_return;
    m_busy = false;
    applyBusy();
}

// ---- re-reading an Intervat file --------------------------------------------------------------

IntervatRereadCard::IntervatRereadCard(ApiClient& api, Company company, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company))
{
    setObjectName(u"intervatRereadCard"_s);
    auto* pickHolder = new QWidget;
    auto* pickRow = new QHBoxLayout(pickHolder);
    pickRow->setContentsMargins(0, 0, 0, 0);
    pickRow->setSpacing(6);
    auto* ring = new ProgressRing(14);
    ring->hide();
    m_pickRing = ring;
    pickRow->addWidget(ring);
    auto* pick = makeButton(u"reread-pick"_s, ButtonVariant::Outlined);
    pick->setText(Strings::of(u"fd.reread.pick"_s));
    pick->setIcon(makeIcon(icon::uploadFile, PaletteRole::accent));
    pick->setIconSize(QSize(16, 16));
    // `this->` is needed because the local button `pick` hides the method of the same name.
    connect(pick, &QPushButton::clicked, this, [this] { launch(this->pick(), u"fidu reread pick"_s); });
    m_pick = pick;
    pickRow->addWidget(pick);

    QVBoxLayout* lines = nullptr;
    QWidget* holder = column(&lines);
    auto* keep = new QCheckBox(Strings::of(u"fd.reread.keep_self"_s));
    keep->setObjectName(u"fiduRereadKeepSelf"_s);
    // Read when a file is sent and again when it is regenerated, so a change between the two
    // applies to the regenerated file but leaves the answer shown as it is.
    connect(keep, &QCheckBox::toggled, this, [this](bool on) { m_keepSelf = on; });
    lines->addWidget(keep);
    QVBoxLayout* answerArea = nullptr;
    lines->addWidget(column(&answerArea));
    m_answerArea = answerArea;
    holdSection(this, new FiduSection(icon::findInPage, Strings::of(u"fd.reread.title"_s),
                                      Strings::of(u"fd.reread.subtitle"_s), {pickHolder}, holder));
}

// Called after each change of `m_busy` and after the answer area is rebuilt. The regenerate button
// exists only while an answer is shown, so it is tested first.
void IntervatRereadCard::applyBusy()
{
    if (m_pick)
        m_pick->setEnabled(!m_busy);
    if (m_pickRing)
        m_pickRing->setVisible(m_busy);
    if (m_regenerate)
        m_regenerate->setEnabled(!m_busy);
}

void IntervatRereadCard::showAnswer()
{
    clearLayout(m_answerArea);
    // The cleared layout held the old button. The pointer is reset before `applyBusy` can use it.
    m_regenerate = nullptr;
    // No answer means a file is being sent or the last one failed. The area then stays empty, but
    // the pick button and the ring must still follow `m_busy`.
    if (!m_answer) {
        applyBusy();
        return;
    }
    const Json& answer = *m_answer;
    const QString type = fdText(answer, "type");
    m_answerArea->addWidget(new FiduKv(Strings::of(u"fd.reread.type"_s), Strings::of(u"fd.reread.type."_s + type)));
    const Json* items = json::at(answer, "items");
    m_answerArea->addWidget(
        new FiduKv(Strings::of(u"fd.reread.items"_s), QString::number(items ? fdList(*items).size() : 0)));
    const QStringList errors = fdStringsAt(answer, "xsd_errors_before");
    const Palette& palette = Palette::current();
    // The row depends on the schema errors found in the file as it was read: none gives "valid" in
    // the success colour, while three give the plural text with n = 3 in the error colour. The
    // errors themselves follow below.
    auto* schema = errors.isEmpty() ? new FiduKv(Strings::of(u"fd.reread.xsd_before"_s),
                                                 Strings::of(u"fd.reread.valid"_s), false, palette.success())
                                    : new FiduKv(Strings::of(u"fd.reread.xsd_before"_s),
                                                 Strings::plural(u"fd.reread.invalid"_s, errors.size(),
                                                                 {{u"n"_s, QString::number(errors.size())}}),
                                                 false, palette.error());
    schema->setObjectName(u"fiduRereadSchema"_s);
    m_answerArea->addWidget(schema);
    m_answerArea->addWidget(new FiduWarnings(errors, true));
    m_answerArea->addWidget(new FiduWarnings(fdStringsAt(answer, "warnings"), false));
    m_answerArea->addSpacing(6);
    auto* regenerate = downloadButton(u"fiduRereadRegenerate"_s, u"fd.reread.regenerate"_s, ButtonVariant::Filled);
    connect(regenerate, &QPushButton::clicked, this, [this] { launch(this->regenerate(), u"fidu reread file"_s); });
    m_regenerate = regenerate;
    m_answerArea->addWidget(regenerate, 0, Qt::AlignLeft);
    applyBusy();
}

// Asks for one XML file and passes it to `send`. `m_busy` stays false while the dialog is open, so
// `send` tests it again before it starts.
QCoro::Task<void> IntervatRereadCard::pick()
{
    if (m_busy)
        co_return;
    QPointer<IntervatRereadCard> self(this);
    std::optional<std::vector<PickedFile>> picked;
    try {
        const QString title = Strings::of(u"fd.reread.pick"_s);
        const QStringList extensions{u"xml"_s};
        picked = co_await FileSaver::instance().pickFiles(title, extensions, false);
    } catch (...) {
        if (self)
            fiduError(this, std::current_exception());
        co_return;
    }
    // Nothing picked: the file and the answer shown stay.
    if (!self || !picked || picked->empty())
        co_return;
    // Nothing touches the card after this await, since it may be gone by the time `send` ends.
    co_await send(picked->front());
}

// A private copy on disk would otherwise outlive the card that wrote it.
IntervatRereadCard::~IntervatRereadCard() { dropOwnCopy(); }

// Removes only a file this card wrote itself: `m_ownCopy` is set from `writeTempFile` and nowhere
// else, so a file picked by path is left alone. If the copy was the current file, its name and
// path go too, and `regenerate` then refuses to run.
void IntervatRereadCard::dropOwnCopy()
{
    if (m_ownCopy.isEmpty())
        return;
    QFile::remove(m_ownCopy);
    if (m_filePath == m_ownCopy) {
        m_filePath.clear();
        m_fileName.reset();
    }
    m_ownCopy.clear();
}

// Sends a picked file to be read and shows the answer. `file` is taken by value because it must
// outlive the awaits below, whatever the caller does with its own list.
QCoro::Task<void> IntervatRereadCard::send(PickedFile file)
{
    if (m_busy)
        co_return;
    QPointer<IntervatRereadCard> self(this);
    // The copy of the file read before is no longer needed.
    dropOwnCopy();
    // Cleared before `showAnswer`, so the answer about the previous file disappears as soon as the
    // new one is on its way.
    m_answer.reset();
    const FiduKeepFocus keepFocus(this);
    m_busy = true;
    showAnswer();
    std::exception_ptr failure;
    try {
        // A file the host handed over as bytes is sent from a private copy, which the card
        // keeps for the regenerated file and removes when it goes.
        if (file.path.isEmpty()) {
            file.path = co_await FileSaver::instance().writeTempFile(file.name, file.bytes);
            // The card went while the copy was being written. Its destructor ran before
            // `m_ownCopy` knew this path, so the copy has to be removed here.
            if (!self) {
                QFile::remove(file.path);
                co_return;
            }
            // Recorded before the request, so the copy is still removed later if the request fails
            // or the card goes while it runs.
            m_ownCopy = file.path;
        }
        if (self) {
            // Name and path are kept for `regenerate`, which sends the same file again. If the
            // request fails they stay set, but no answer means no regenerate button.
            m_fileName = file.name;
            m_filePath = file.path;
            Json answer = co_await m_api.fidu().fdIntervatReread(m_company.token(), m_keepSelf, file.name, file.path);
            if (self)
                m_answer = std::move(answer);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Covers both a normal end and a caught failure; past this point the members may be used
    // again.
    if (!self)
        co_return;
    if (failure)
        fiduError(this, failure);
    // Must come before `showAnswer`, which applies the busy state to the buttons, including the
    // new regenerate button.
    m_busy = false;
    showAnswer();
    qCDebug(lcUi).noquote() << "fidu reread" << (m_answer ? "answered" : "failed");
}

// Sends the file read last once more, with the current `m_keepSelf`, and saves what comes back. It
// needs the name and path left by `send`, and the private copy must still be on disk.
QCoro::Task<void> IntervatRereadCard::regenerate()
{
    if (!m_fileName || m_busy)
        co_return;
    QPointer<IntervatRereadCard> self(this);
    const FiduKeepFocus keepFocus(this);
    m_busy = true;
    applyBusy();
    std::exception_ptr failure;
    try {
        DownloadedFile file =
            co_await m_api.fidu().fdIntervatRegenerate(m_company.token(), m_keepSelf, *m_fileName, m_filePath);
        if (self)
            co_await saveOfficialFile(self, file.fileName, file.bytes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        fiduError(this, failure);
    m_busy = false;
    // Only the buttons change here. The answer shown stays, after success and failure alike, so
    // the file can be regenerated again.
    applyBusy();
}

// Stacks the three cards in one holder without a parent, which the caller must take over.
QWidget* vatFiduCards(ApiClient& api, Company company, int year, QString periodType)
{
    auto* holder = new QWidget;
    holder->setObjectName(u"vatFiduCards"_s);
    auto* cards = new QVBoxLayout(holder);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(Spacing::gap());
    cards->addWidget(new ClientListingExtras(api, company, year));
    // An empty period type is read as quarterly.
    cards->addWidget(new IntracomListingCard(api, company, year, periodType.isEmpty() ? u"quarterly"_s : periodType));
    // `company` is moved only into the last card, because the two before it still need to copy it.
    cards->addWidget(new IntervatRereadCard(api, std::move(company)));
    return holder;
}

} // namespace kv
