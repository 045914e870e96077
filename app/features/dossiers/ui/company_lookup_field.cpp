/*
 * Runs a text field that either searches companies by name or accepts an identifier, depending on
 * the capabilities loaded for the current country. Typing goes through a debounced runner that
 * fills the hit list and its popup, while background workers check the hits and refresh the open
 * rows. Choosing a hit, submitting or pressing the button all end in one sheet fetch, whose result
 * is emitted as sheetFetched. The handlers change member state and then call rebuild(), which
 * derives the labels, buttons, badge and message from it. Coroutines and callbacks hold a QPointer
 * and test it after each wait, because the widget can be destroyed meanwhile.
 */
#include "features/dossiers/ui/company_lookup_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/controls/kit_style.h"
#include "kit/fields/lookup_kit.h"
#include "kit/fields/lookup_source_badge.h"
#include "kit/icons/intra_eu_vat_badge.h"
#include "l10n/strings.h"
#include "services/api_exception.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/vat_number.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// Makes a small bordered label for a row. The text colour also sets the border, and an empty
// tooltip shows none.
QLabel* chip(const QString& text, const QColor& color, const QString& tooltip, QWidget* parent)
{
    auto* l = plainLabel(text, kit::font(10, 700), color, parent);
    l->setToolTip(tooltip);
    l->setContentsMargins(5, 1, 5, 1);
    QColor outline = color; // the outline is drawn opaque even where the text is see-through
    outline.setAlpha(255);
    applyStyle(l, {StyleRule(u"QLabel"_s).border(outline).radius(6)});
    return l;
}

// Builds one popup row: picture, name with an optional subtitle, then the marks. The marks are
// fixed when the row is made, so a verdict that arrives later shows only once showHits() builds
// the rows again.
OptionRow* hitRow(const CompanyLookupHit& hit, const QString& logo, const lookup::VerdictMarks& marks)
{
    const Palette& pal = Palette::current();
    auto* row = new OptionRow;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(14, 6, 14, 6);
    h->setSpacing(12);
    h->addWidget(new HitPicture(logo, hit.initials(), row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = plainLabel(hit.name, kit::font(14, 600), pal.ink(), row);
    // Ignored makes the layout disregard the text's own width, so a long company name cannot push
    // the marks out of the row.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    const QString subtitle = lookup::hitSubtitle(hit);
    if (!subtitle.isEmpty()) {
        auto* sub = plainLabel(subtitle, kit::font(12), pal.inkMuted(), row);
        sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(sub);
    }
    h->addLayout(texts, 1);
    if (marks.peppolShown) {
        // Green stands for a confirmed registration and the muted colour for anything else; while
        // the check is still running the text gets an ellipsis.
        const QColor c = marks.peppol ? lookupcolors::green() : pal.inkMuted();
        h->addWidget(chip(marks.pulsing ? u"Peppol…"_s : u"Peppol"_s, c, QString(), row));
    }
    if (marks.euShown) {
        auto* eu = new IntraEuVatBadge(marks.euValid, 18, row);
        eu->setObjectName(u"lookupEuBadge"_s);
        eu->setToolTip(Strings::of(marks.euTooltipKey));
        h->addWidget(eu, 0, Qt::AlignVCenter);
    }
    const QString status = lookup::hitStatusText(hit);
    if (!status.isEmpty())
        h->addWidget(chip(status, hit.isActive() ? lookupcolors::green() : lookupcolors::grey(), QString(), row));
    return row;
}

} // namespace

// Ends with rebuild() before the capabilities are there, so the field first shows its loading
// state: input disabled and a spinner. loadCapabilities() then brings it to search or identifier
// mode.
CompanyLookupField::CompanyLookupField(ApiClient* api, Options options, QWidget* parent)
    : QWidget(parent), m_api(api), m_options(std::move(options))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    m_field = new LookupTextField(this);
    // Set before the signals are connected, so the initial text starts neither a rebuild nor a
    // search.
    m_field->edit()->setText(m_options.initialText);
    row->addWidget(m_field, 1);
    m_detect = new QPushButton(this);
    m_detect->setFixedHeight(kit::controlHeight());
    row->addWidget(m_detect, 0, Qt::AlignBottom);
    m_badge = new LookupSourceBadge(u"vies"_s, this);
    m_badge->hide();
    row->addWidget(m_badge, 0, Qt::AlignBottom);
    column->addLayout(row);

    m_messageRow = new QWidget(this);
    auto* msg = new QHBoxLayout(m_messageRow);
    msg->setContentsMargins(0, 0, 0, 0);
    msg->setSpacing(6);
    m_messageIcon = new KitGlyph(KitGlyph::info, 14, m_messageRow);
    m_message = plainLabel(QString(), kit::font(12), Palette::current().inkMuted(), m_messageRow);
    m_message->setWordWrap(true);
    msg->addWidget(m_messageIcon, 0, Qt::AlignTop);
    msg->addWidget(m_message, 1);
    column->addWidget(m_messageRow);

    m_popup = new LookupPopup(m_field->edit(), m_field->edit()->parentWidget(), m_options.optionsWidth, 360);
    connect(m_popup, &LookupPopup::chosen, this, &CompanyLookupField::choose);
    connect(m_popup, &LookupPopup::submitted, this, &CompanyLookupField::submit);
    // Opening the popup again shows the hits already held and sends no new request.
    connect(m_popup, &LookupPopup::openRequested, this, [this] {
        if (!m_hits.empty())
            showHits();
    });
    // textEdited fires only for the user's typing, so the setText() in choose() starts no new
    // search. textChanged fires for both, which keeps the button's enabled state in step with the
    // text.
    connect(m_field->edit(), &QLineEdit::textEdited, this, &CompanyLookupField::onTextEdited);
    connect(m_field->edit(), &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(m_detect, &QPushButton::clicked, this, &CompanyLookupField::detect);
    // The message's colour is taken when it is shown: again in a theme chosen meanwhile.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &CompanyLookupField::rebuild);
    rebuild();
    loadCapabilities();
}

QString CompanyLookupField::text() const { return m_field->edit()->text(); }

// False until the capabilities have loaded, and false again once a reply reports that the provider
// is not configured or cannot search. The field then works as an identifier field.
bool CompanyLookupField::isSearchMode() const
{
    return m_caps && m_caps->search && !m_notConfigured && !m_searchUnsupported;
}

// Uses isVisible(), which is also false while a parent is hidden, so the result is empty until the
// field is really on screen.
QString CompanyLookupField::messageText() const { return m_messageRow->isVisible() ? m_message->text() : QString(); }

// Drops what was learnt for the previous country and starts over. The capabilities are cleared
// before rebuild(), so the input stays disabled until those of the new country arrive. Setting the
// same country again does nothing and keeps the loaded state.
void CompanyLookupField::setCountry(const QString& country)
{
    if (country == m_options.country)
        return;
    m_options.country = country;
    m_runner.reset();
    m_popup->dismiss();
    m_caps.reset();
    m_notConfigured = m_searchUnsupported = m_noResults = false;
    m_info.reset();
    m_error.reset();
    rebuild();
    loadCapabilities();
}

void CompanyLookupField::loadCapabilities()
{
    // Only the newest request may write its answer. If the country goes from A to B and back to A,
    // the requests are numbered 1, 2 and 3; a late answer to 1 matches the country but not the
    // number and is dropped.
    const int generation = ++m_capsGeneration;
    const QString asked = m_options.country;
    QPointer<CompanyLookupField> self(this);
    launch(
        [self, generation, asked, api = m_api, token = m_options.companyToken]() -> QCoro::Task<void> {
            const LookupCapabilities caps = co_await LookupCapabilityCache::of(api, asked, token);
            if (!self || self->m_capsGeneration != generation || self->m_options.country != asked)
                co_return;
            self->m_caps = caps;
            // Known before any search has failed, so the field goes straight to identifier mode.
            if (caps.isCompanySearch() && !caps.providerConfigured)
                self->m_notConfigured = true;
            self->rebuild();
        },
        u"lookup capabilities"_s);
}

// Derives everything visible from the members and changes none of the search or fetch state, so it
// can be called as often as needed. Code that changes such a member has to call it afterwards, or
// the screen keeps the old state.
void CompanyLookupField::rebuild()
{
    const bool loaded = m_caps.has_value();
    const bool search = isSearchMode();
    QLineEdit* edit = m_field->edit();
    if (!loaded) {
        m_field->setLabel(Strings::of(u"lookup.search_label"_s));
        m_field->setHint(QString());
        m_field->setLeading(KitGlyph::globeSearch);
    } else if (search) {
        m_field->setLabel(Strings::of(u"lookup.search_label"_s));
        m_field->setHint(Strings::of(u"lookup.search_hint"_s));
        m_field->setLeading(KitGlyph::globeSearch);
        m_field->setMono(false);
    } else {
        m_field->setLabel(Strings::of(u"lookup.vat_label"_s));
        m_field->setHint(VatNumbers::example(m_options.country));
        m_field->setLeading(KitGlyph::shield);
        m_field->setMono(true);
    }
    // Input is blocked while loading or fetching a sheet, but not during a name search, so the
    // user can go on typing.
    edit->setEnabled(loaded && !m_busy);
    m_field->setTrailing(!loaded || m_busy || (search && m_searching) ? KitGlyph::spinner : KitGlyph::none);

    QString detectKey = u"lookup.detect"_s;
    if (loaded) {
        // The text names the service that will answer. With company search available and
        // configured, refresh chooses between the refresh and the detect wording; in all other
        // loaded cases it is the VIES one.
        if (!m_caps->isCompanySearch() || m_notConfigured)
            detectKey = u"lookup.detect_vies"_s;
        else
            detectKey = m_options.refresh ? u"lookup.refresh_companysearch"_s : u"lookup.detect_companysearch"_s;
    }
    m_detect->setText(m_busy ? u"…"_s : Strings::of(detectKey));
    m_detect->setEnabled(loaded && !m_busy && !edit->text().trimmed().isEmpty());
    m_badge->setVisible(loaded);
    if (loaded)
        m_badge->setSource(m_notConfigured ? u"vies"_s : m_caps->source);

    const lookup::Message message = lookup::companyMessage(m_error, m_notConfigured, m_info, m_noResults, edit->text());
    m_messageRow->setVisible(!message.text.isEmpty());
    m_message->setText(message.text);
    QColor color = Palette::current().inkMuted();
    // An error outranks a success message. A success message turns green only while the provider
    // is configured; otherwise the muted colour stays.
    if (m_error)
        color = lookupcolors::red();
    else if (m_info && !m_notConfigured)
        color = lookupcolors::green();
    setTextColour(m_message, color);
    m_messageIcon->setKind(m_error ? KitGlyph::error : KitGlyph::info);
    m_messageIcon->setColor(color);
}

// Starts a name search for typed text. Outside search mode, or below two characters after
// trimming, it clears the hits and closes the popup: " a " counts as one character and does not
// search.
void CompanyLookupField::onTextEdited(const QString& raw)
{
    const QString q = raw.trimmed();
    if (!isSearchMode() || q.size() < 2) {
        m_noResults = false;
        m_hits.clear();
        m_popup->dismiss();
        rebuild();
        return;
    }
    // Set before the runner's quiet time begins, so the spinner appears with the keystroke and not
    // only once the request goes out.
    m_searching = true;
    m_error.reset();
    rebuild();
    QPointer<CompanyLookupField> self(this);
    ApiClient* api = m_api;
    const QString token = m_options.companyToken;
    const QString country = m_options.country;
    auto fetch = [self, api, q, token, country]() -> QCoro::Task<std::vector<CompanyLookupHit>> {
        // The values are passed as parameters to an inner coroutine because parameters are copied
        // into its frame. Captures would stay in the lambda object, which may be gone when the
        // coroutine resumes.
        return [](QPointer<CompanyLookupField> self, ApiClient* api, QString q, QString token,
                  QString country) -> QCoro::Task<std::vector<CompanyLookupHit>> {
            const CompanyLookupResult result = co_await lookup::search(api, q, token, country);
            if (self) {
                if (!result.providerConfigured)
                    self->m_notConfigured = true;
                if (!result.searchSupported)
                    self->m_searchUnsupported = true;
                // Runs before the hits are handed over, so their identifiers are already in
                // m_verifying when the rows are first built and they can show a check in progress.
                self->verifyLive(result.data);
            }
            co_return std::vector<CompanyLookupHit>(result.data);
        }(self, api, q, token, country);
    };
    AsyncOptions<CompanyLookupHit>::Hooks hooks;
    hooks.onError = [self](std::exception_ptr failure) {
        if (!self)
            return;
        self->m_searching = false;
        try {
            // An exception_ptr can only be examined by throwing it again. A missing provider
            // switches the mode, status 422 leaves no message, and other API errors show their
            // text.
            std::rethrow_exception(failure);
        } catch (const ApiException& e) {
            if (e.isProviderNotConfigured())
                self->m_notConfigured = true;
            else if (e.statusCode != 422)
                self->m_error = e.message;
        } catch (...) {
        }
    };
    hooks.onDone = [self, q] {
        if (!self)
            return;
        self->m_searching = false;
        // Judged by the searched text q, not by what the field holds now. An identifier that finds
        // no hits is not reported as "no results", since it can still be fetched directly.
        self->m_noResults = self->m_runner.lastOptions().empty() && !VatNumbers::looksLikeIdentifier(q);
        self->rebuild();
    };
    m_runner.run(
        std::move(fetch),
        [self](const std::vector<CompanyLookupHit>& hits) {
            if (!self)
                return;
            // Stored first because showHits() reads m_hits. The mode is tested again since this
            // very reply may have ended search mode.
            self->m_hits = hits;
            if (self->isSearchMode() && !hits.empty())
                self->showHits();
            else
                self->m_popup->dismiss();
        },
        std::move(hooks));
}

// Builds the rows from m_hits, in the same order, because choose() uses the row number as an
// index. It runs again for each verdict that arrives while the popup is open.
void CompanyLookupField::showHits()
{
    m_popup->present([this](LookupOptionsPanel& panel) {
        for (const CompanyLookupHit& hit : m_hits) {
            const QString id = hit.identifier();
            const std::optional<QuickVerifyResult> verdict =
                m_verdicts.contains(id) ? std::optional<QuickVerifyResult>(m_verdicts.value(id)) : std::nullopt;
            // The hit's own logo address comes first, then one linked through the options, then an
            // empty string, for which HitPicture still has the initials.
            const QString logo = hit.logoUrl && !hit.logoUrl->isEmpty()
                                     ? *hit.logoUrl
                                     : lookup::linkedLogo(m_options.logos, hit).value_or(QString());
            panel.addOption(hitRow(hit, logo, lookup::verdictMarks(hit, verdict, m_verifying.contains(id))));
        }
    });
}

// An index outside the list is ignored: with three hits, only 0 to 2 are accepted. The name goes
// into the field for display, while the fetch uses the hit's identifier.
void CompanyLookupField::choose(int index)
{
    if (index < 0 || index >= int(m_hits.size()))
        return;
    const CompanyLookupHit hit = m_hits[size_t(index)];
    m_field->edit()->setText(hit.name);
    fetchSheet(hit.identifier(), true);
}

// In search mode a submitted name does nothing, as the user is expected to choose a hit; only text
// that looks like an identifier is fetched. In identifier mode any text goes on to fetchSheet().
void CompanyLookupField::submit()
{
    const QString t = text();
    if (!isSearchMode() || VatNumbers::looksLikeIdentifier(t))
        fetchSheet(t, false);
}

void CompanyLookupField::detect()
{
    const QString t = text().trimmed();
    if (!t.isEmpty())
        fetchSheet(t, false);
}

// The single way into a sheet fetch. Empty text is ignored, and so is a call while another fetch
// is running, so two sheets cannot be in flight at once.
void CompanyLookupField::fetchSheet(QString text, bool fromHit)
{
    text = text.trimmed();
    if (text.isEmpty() || m_busy)
        return;
    setBusy(true);
    m_error.reset();
    m_info.reset();
    // setBusy() has already rebuilt once, but with the old messages still set; this second pass
    // removes them from the screen.
    rebuild();
    // Typed identifiers are normalised with the country. The identifier of a chosen hit is used as
    // it came, and a typed name stays unchanged.
    if (!fromHit && VatNumbers::looksLikeIdentifier(text))
        text = VatNumbers::normalize(text, m_options.country);
    m_popup->dismiss();
    launch(runFetch(text), u"company sheet"_s);
}

// Fetches the sheet and turns the outcome into a message. API errors end here as text; any other
// exception is kept until the busy state is cleared, then thrown again for launch(). Without that
// order the field would stay disabled.
QCoro::Task<void> CompanyLookupField::runFetch(QString text)
{
    QPointer<CompanyLookupField> self(this);
    std::optional<CompanySheet> sheet;
    std::exception_ptr other;
    try {
        sheet = co_await lookup::company(m_api, text, m_options.companyToken, m_options.country);
    } catch (const ApiException& e) {
        if (self) {
            if (e.isProviderNotConfigured())
                m_notConfigured = true;
            m_error = e.message;
        }
    } catch (...) {
        other = std::current_exception();
    }
    if (self) {
        // An invalid number is shown as an error and its sheet is not emitted, so the owner never
        // receives it.
        if (sheet && sheet->valid == false) {
            m_error = Strings::of(u"vat.verified_invalid"_s);
        } else if (sheet) {
            m_info = sheet->isValidityOnly()
                         ? Strings::of(u"lookup.validity_only"_s)
                         : Strings::of(u"lookup.applied"_s, {{u"name"_s, sheet->name.value_or(text)}});
            // Emitted while the field is still busy. A connected slot may delete the field, so
            // self is tested again below; the same goes for the busyChanged signal sent by
            // setBusy().
            Q_EMIT sheetFetched(*sheet);
        }
    }
    if (self)
        setBusy(false);
    if (self)
        rebuild();
    if (other)
        std::rethrow_exception(other);
}

// Repeating the current value emits nothing. The widgets are updated before the signal, so
// listeners see the new state, and the signal comes last because a listener may delete the field.
void CompanyLookupField::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    rebuild();
    Q_EMIT busyChanged(busy);
}

// Marks the candidates as being checked and starts the workers. Without a company token no check
// is made and the hits keep their own flags.
void CompanyLookupField::verifyLive(const std::vector<CompanyLookupHit>& hits)
{
    if (m_options.companyToken.isEmpty())
        return;
    const std::vector<CompanyLookupHit> candidates = lookup::verifyCandidates(hits, m_verdicts, m_verifying);
    if (candidates.empty())
        return;
    for (const CompanyLookupHit& h : candidates)
        m_verifying.insert(h.identifier());
    // Both workers take from one shared queue, which lives until the last of them ends. With five
    // candidates they take the first two, and whichever finishes first takes the third, so one
    // call has at most two checks open.
    auto queue = std::make_shared<std::vector<CompanyLookupHit>>(candidates);
    for (int i = 0; i < 2; ++i)
        launch(verifyWorker(queue), u"quick verify"_s);
}

QCoro::Task<void> CompanyLookupField::verifyWorker(std::shared_ptr<std::vector<CompanyLookupHit>> queue)
{
    QPointer<CompanyLookupField> self(this);
    ApiClient* api = m_api;
    const QString token = m_options.companyToken;
    while (!queue->empty() && self) {
        // Copied and removed before the first wait. As nothing suspends between the empty test and
        // the erase, two workers on the same thread cannot take the same hit.
        const CompanyLookupHit hit = queue->front();
        queue->erase(queue->begin());
        std::optional<QuickVerifyResult> verdict;
        try {
            verdict = co_await lookup::quickVerify(api, token, hit.country, hit.enterpriseNumber, hit.vatNumber);
        } catch (...) {
            // A failed check only leaves the hit with its own flags.
        }
        if (!self)
            co_return;
        if (verdict)
            m_verdicts.insert(hit.identifier(), *verdict);
        // Also done after a failed check, otherwise the row would go on showing it as running.
        m_verifying.remove(hit.identifier());
        // A verdict that arrives after the popup was closed is only stored, so the list does not
        // come back by itself.
        if (m_popup->isOpen())
            showHits();
    }
}

} // namespace kv
