/*
 * Looks up a typed lead code for one firm, shows the lead it finds and then claims that lead,
 * which ends in a link, an invitation or an error. The lookup and claim coroutines share one set
 * of state: a busy flag, the found lead, an error and a success text. Each changes that state and
 * calls refresh(), which sets the widgets from it. A claim needs a lead from an earlier lookup,
 * and the close button hands back whether a link was made while the dialog was open.
 */
#include "features/dossiers/ui/lead_code_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/fields/lookup_kit.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/firm_team.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kLeadRowGap = 8;
constexpr int kBoxRadius = 12;
constexpr int kBoxPadding = 14;
constexpr double kTint = 0.08;
constexpr int kButtonIcon = IconSizes::button;
constexpr int kRingIcon = 14;
constexpr int kRingStepMs = 40;

// Draws a three-quarter ring turned clockwise by the given degrees. Qt counts arc angles in
// sixteenths of a degree, counterclockwise, hence the minus sign: angle 30 starts at -480 and
// spans 4320.
QIcon ringIcon(const QColor& colour, int angle)
{
    // Twice the pixels with a device pixel ratio of 2, so the drawing below still uses 14-unit
    // coordinates and stays sharp on dense screens.
    QPixmap pm(QSize(kRingIcon, kRingIcon) * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // The inset of 1 is half the pen's width; without it the stroke would be cut off at the
    // pixmap's edge.
    p.drawArc(QRectF(1, 1, kRingIcon - 2, kRingIcon - 2), -angle * 16, 270 * 16);
    // Painting has to end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pm);
}

// Enter in the code field looks the code up at once, whatever the button's state.
class EnterFilter : public QObject {
public:
    EnterFilter(std::function<void()> onEnter, QObject* parent) : QObject(parent), m_onEnter(std::move(onEnter)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                m_onEnter();
                // Consuming the key keeps Enter from going on to the field or from there to the
                // dialog, where it could set off something else.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEnter;
};

} // namespace

namespace leads {

// Strict on purpose of the callers: a missing key, null, the number 1 or the string "true" all
// count as false, so a flag holds only when the answer carries a real boolean.
bool isTrue(const Json& object, std::string_view key)
{
    const Json* v = json::at(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

// Strings and numbers give their text; a missing key, null, boolean, array or object gives an
// empty string, which callers treat as no value.
QString text(const Json& object, std::string_view key)
{
    const Json* v = json::at(object, key);
    if (!v)
        return {};
    if (v->is_string() || v->is_number())
        return json::textOf(v);
    return {};
}

// Lookup and claim both send the code in this form, so " ab12 " typed by hand becomes "AB12" in
// either request.
QString normalizedCode(const QString& typed) { return typed.trimmed().toUpper(); }

// Joins only the values that are there: with a city and no vat the line is just the city, with no
// stray separator, and with neither it is empty.
QString detailLine(const Json& lead)
{
    QStringList parts;
    for (const char* key : {"vat", "city"}) {
        const QString value = text(lead, key);
        if (!value.isEmpty())
            parts << value;
    }
    return parts.join(u" · "_s);
}

} // namespace leads

// ---- LeadBox ------------------------------------------------------------------------------

LeadBox::LeadBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"leadBox"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kBoxPadding, kBoxPadding - 2, kBoxPadding, kBoxPadding - 2);
    column->setSpacing(3);
    auto* name = new ToneLabel([] { return Palette::current().ink(); }, this);
    name->setObjectName(u"leadName"_s);
    QFont nameFont = TextStyles::titleSmall();
    nameFont.setWeight(QFont::Bold);
    name->setFont(nameFont);
    auto* detail = new ToneLabel([] { return Palette::current().ink(); }, this);
    detail->setObjectName(u"leadDetail"_s);
    detail->setFont(TextStyles::bodySmall());
    auto* status = new ToneLabel(&kit::warningTone, this);
    status->setObjectName(u"leadStatus"_s);
    QFont statusFont = TextStyles::bodySmall();
    statusFont.setWeight(QFont::DemiBold);
    status->setFont(statusFont);
    column->addWidget(name);
    column->addWidget(detail);
    column->addWidget(status);
    m_name = name;
    m_detail = detail;
    m_status = status;
    // The tinted background is painted by hand from the current palette, so a theme change has to
    // ask for a repaint.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

void LeadBox::setLead(const Json& lead)
{
    // Kept because paintEvent picks the tint from it later, when the lead itself is no longer at
    // hand.
    m_active = leads::isTrue(lead, "activated");
    static_cast<ToneLabel*>(m_name)->setText(leads::text(lead, "name"));
    static_cast<ToneLabel*>(m_detail)->showText(leads::detailLine(lead));
    auto* status = static_cast<ToneLabel*>(m_status);
    status->setColourSource(m_active ? &kit::successTone : &kit::warningTone);
    status->setText(Strings::of(m_active ? u"lead.status_active"_s : u"lead.status_inactive"_s));
    // The labels take care of their own text; this repaints the box behind them, whose tint may
    // have switched between success and warning.
    update();
}

void LeadBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::withAlpha(m_active ? kit::successTone() : kit::warningTone(), kTint));
    p.drawRoundedRect(QRectF(rect()), kBoxRadius, kBoxRadius);
}

// ---- LeadCodeDialog -----------------------------------------------------------------------

LeadCodeDialog::LeadCodeDialog(ApiClient& api, QString firmToken, QWidget* parent)
    : WideAlertDialog(parent), m_api(api), m_firm(std::move(firmToken))
{
    setObjectName(u"leadCodeDialog"_s);
    setTone(DialogTone::neutral);
    updateIcon(icon::qrCode);

    auto* content = new QWidget;
    content->setFixedWidth(Widths::leadDialog);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_hint = new ToneLabel([] { return Palette::current().inkMuted(); }, content);
    m_hint->setObjectName(u"hint"_s);
    m_hint->setFont(TextStyles::bodySmall());
    column->addWidget(m_hint);

    auto* row = new QHBoxLayout;
    row->setSpacing(kLeadRowGap);
    m_codeField = new LookupTextField(content);
    m_codeField->setObjectName(u"codeField"_s);
    m_code = m_codeField->edit();
    m_code->setObjectName(u"code"_s);
    m_code->setInputMethodHints(Qt::ImhUppercaseOnly);
    m_code->installEventFilter(new EnterFilter(
        [this] { launch([this]() -> QCoro::Task<void> { co_await lookup(); }, u"lead lookup"_s); }, this));
    // Typing decides whether the lookup button is enabled, since refresh() disables it for blank
    // text.
    connect(m_code, &QLineEdit::textChanged, this, [this] { refresh(); });
    row->addWidget(m_codeField, 1, Qt::AlignBottom);
    m_lookup = new QPushButton(content);
    m_lookup->setObjectName(u"lookup"_s);
    setButtonVariant(m_lookup, ButtonVariant::Tonal);
    m_lookup->setFixedHeight(kit::controlHeight());
    connect(m_lookup, &QPushButton::clicked, this,
            [this] { launch([this]() -> QCoro::Task<void> { co_await lookup(); }, u"lead lookup"_s); });
    row->addWidget(m_lookup, 0, Qt::AlignBottom);
    column->addLayout(row);

    m_box = new LeadBox(content);
    m_box->hide();
    column->addWidget(m_box);

    m_emailField = new LookupTextField(content);
    m_emailField->setObjectName(u"emailField"_s);
    m_email = m_emailField->edit();
    m_email->setObjectName(u"email"_s);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_emailField->hide();
    column->addWidget(m_emailField);

    m_errorLabel = new ToneLabel(&kit::errorTone, content);
    m_errorLabel->setObjectName(u"error"_s);
    m_errorLabel->setFont(kit::font(13, 500));
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    m_successLabel = new ToneLabel(&kit::successTone, content);
    m_successLabel->setObjectName(u"success"_s);
    m_successLabel->setFont(kit::font(13, 600));
    m_successLabel->hide();
    column->addWidget(m_successLabel);
    setContent(content);

    m_another = new QPushButton;
    m_another->setObjectName(u"another"_s);
    setButtonVariant(m_another, ButtonVariant::Text);
    m_another->setIconSize(QSize(kButtonIcon, kButtonIcon));
    connect(m_another, &QPushButton::clicked, this, &LeadCodeDialog::another);
    addAction(m_another);
    m_close = new QPushButton;
    m_close->setObjectName(u"close"_s);
    setButtonVariant(m_close, ButtonVariant::Text);
    // The dialog's result is the linked flag, not the last outcome: linking one lead and then
    // failing on another still closes with true.
    connect(m_close, &QPushButton::clicked, this, [this] { finish(m_linked); });
    addAction(m_close);
    m_claim = new QPushButton;
    m_claim->setObjectName(u"claim"_s);
    setButtonVariant(m_claim, ButtonVariant::Filled);
    m_claim->setIconSize(QSize(kButtonIcon, kButtonIcon));
    connect(m_claim, &QPushButton::clicked, this,
            [this] { launch([this]() -> QCoro::Task<void> { co_await claim(); }, u"lead claim"_s); });
    addAction(m_claim);

    m_ringTimer = new QTimer(this);
    m_ringTimer->setInterval(kRingStepMs);
    connect(m_ringTimer, &QTimer::timeout, this, [this] {
        // 30 degrees every 40 ms makes a full turn in 12 steps, about half a second; the modulo
        // takes 330 back to 0.
        m_ringAngle = (m_ringAngle + 30) % 360;
        refreshClaimIcon();
    });

    // Texts and icon colours are set by refresh() and not bound to the theme or language, so both
    // changes run it again.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &LeadCodeDialog::refresh);
    AppLocale::instance().code.listen(this, [this](const QString&) { refresh(); });
}

void LeadCodeDialog::showEvent(QShowEvent* event)
{
    // Focus is set one event loop pass later, once the show has been handled. The field is the
    // timer's context object, so the call is dropped if the field is gone by then.
    WideAlertDialog::showEvent(event);
    // The code is what the user came to type.
    QTimer::singleShot(0, m_code, [code = m_code] { code->setFocus(Qt::OtherFocusReason); });
}

// An activated lead is linked and needs no address. Otherwise the field shows when the lead has no
// email on file, a missing flag included, or after a claim was answered with "email_required",
// even if the lookup had said an email was available.
bool LeadCodeDialog::isEmailShown() const
{
    if (!m_lead || leads::isTrue(*m_lead, "activated"))
        return false;
    return m_emailNeeded || !leads::isTrue(*m_lead, "email_available");
}

// Split from refresh() so that each timer tick redraws just this icon. It reads the button's
// enabled state for the colour, so that state must be set first.
void LeadCodeDialog::refreshClaimIcon()
{
    const bool enabled = m_claim->isEnabled();
    const QColor ink = enabled ? Palette::current().onAccent() : Palette::current().inkMuted();
    m_claim->setIcon(m_busy ? ringIcon(ink, m_ringAngle) : makeIcon(icon::link, ink));
}

// Brings the widgets in line with the state fields and can be called at any time; code that
// changes those fields calls it afterwards.
void LeadCodeDialog::refresh()
{
    const Palette& pal = Palette::current();
    updateTitle(Strings::of(u"lead.title"_s));
    m_hint->setText(Strings::of(u"lead.hint"_s));
    m_codeField->setLabel(Strings::of(u"lead.code"_s));
    m_emailField->setLabel(Strings::of(u"lead.email"_s));
    m_codeField->setEnabled(!m_busy);
    m_emailField->setEnabled(!m_busy);

    m_lookup->setText(Strings::of(u"lead.lookup"_s));
    m_lookup->setEnabled(!m_busy && !m_code->text().trimmed().isEmpty());

    if (m_lead) {
        // Set again on each refresh, not only after a lookup, because the status text depends on
        // the current language.
        m_box->setLead(*m_lead);
        m_box->show();
    } else {
        m_box->hide();
    }
    m_emailField->setVisible(isEmailShown());
    m_errorLabel->showText(m_error.value_or(QString()));
    m_successLabel->showText(m_success.value_or(QString()));

    m_another->setVisible(m_success.has_value());
    m_another->setText(Strings::of(u"lead.another"_s));
    m_another->setIcon(makeIcon(icon::add, PaletteRole::ink));
    m_close->setText(Strings::of(u"common.close"_s));
    const bool active = m_lead && leads::isTrue(*m_lead, "activated");
    m_claim->setText(Strings::of(active ? u"lead.link_action"_s : u"lead.invite_action"_s));
    // A success blocks a second claim of the same lead; the way on is the "another" button, which
    // clears it. After an error the button is enabled again for a retry.
    m_claim->setEnabled(!m_busy && m_lead.has_value() && !m_success.has_value());
    refreshClaimIcon();
    // With reduced motion the ring still shows while busy, but stands still.
    if (m_busy && !pal.reduceMotion)
        m_ringTimer->start();
    else
        m_ringTimer->stop();
    updateGeometry();
}

QCoro::Task<void> LeadCodeDialog::lookup()
{
    // Enter in the field gets here without passing the button's enabled state, so a second request
    // has to be stopped here.
    if (m_busy)
        co_return;
    // The dialog may be destroyed while the request is pending. After the await no member may be
    // touched until this pointer has been checked.
    QPointer<LeadCodeDialog> self(this);
    m_busy = true;
    m_error.reset();
    m_success.reset();
    // The old lead goes before the request is sent, so a failed lookup leaves nothing to claim
    // from the code before it.
    m_lead.reset();
    m_emailNeeded = false;
    refresh();
    const QString firm = m_firm;
    const QString code = leads::normalizedCode(m_code->text());
    std::optional<Json> answer;
    std::optional<QString> failure;
    try {
        ApiClientFirmTeam& team = m_api.firmTeam();
        answer = co_await team.brevalundLead(firm, code);
    } catch (const ApiException& e) {
        failure = e.message;
    } catch (const std::exception& e) {
        qWarning("lead lookup: %s", e.what());
    }
    if (!self)
        co_return;
    if (answer) {
        // An answer can still mean no match: without "found" set to true the lead stays empty and
        // the error text shows instead.
        if (leads::isTrue(*answer, "found"))
            m_lead = std::move(answer);
        else
            m_error = Strings::of(u"lead.not_found"_s);
    }
    if (failure)
        m_error = failure;
    m_busy = false;
    refresh();
}

// Runs in the same order as lookup(), but keeps the lead, so its box stays visible during the
// request and a failed claim can be repeated.
QCoro::Task<void> LeadCodeDialog::claim()
{
    if (m_busy || !m_lead)
        co_return;
    QPointer<LeadCodeDialog> self(this);
    m_busy = true;
    m_error.reset();
    m_success.reset();
    refresh();
    // The fields as they read now, even when the code was edited after the lookup.
    const QString firm = m_firm;
    const QString code = leads::normalizedCode(m_code->text());
    const QString email = m_email->text().trimmed();
    std::optional<Json> answer;
    std::optional<QString> failure;
    try {
        ApiClientFirmTeam& team = m_api.firmTeam();
        answer = co_await team.claimBrevalundLead(firm, code, email);
    } catch (const ApiException& e) {
        failure = e.message;
    } catch (const std::exception& e) {
        qWarning("lead claim: %s", e.what());
    }
    if (!self)
        co_return;
    if (answer) {
        const QString status = leads::text(*answer, "status");
        if (status == u"linked") {
            // Set only for a link, never for an invitation, and not reset afterwards.
            m_linked = true;
            QString name = leads::text(*answer, "shop_name");
            if (name.isEmpty())
                name = leads::text(*answer, "shop_token");
            m_success = Strings::of(u"lead.linked"_s, {{u"name"_s, name}});
        } else if (status == u"invited") {
            m_success = Strings::of(u"lead.invited"_s, {{u"email"_s, leads::text(*answer, "email")}});
        } else if (status == u"email_required") {
            // Makes isEmailShown() true, so the refresh below reveals the email field and the user
            // can fill it in and claim again.
            m_emailNeeded = true;
            m_error = Strings::of(u"lead.email_required"_s);
        } else if (status == u"email_in_use") {
            m_error = Strings::of(u"lead.email_in_use"_s);
        } else if (status == u"phone_in_use") {
            m_error = Strings::of(u"lead.phone_in_use"_s);
        } else {
            // Also reached when the status is missing or not text, since it then reads as an empty
            // string or an unknown value.
            m_error = Strings::of(u"lead.error"_s);
        }
    }
    if (failure)
        m_error = failure;
    m_busy = false;
    refresh();
}

void LeadCodeDialog::another()
{
    // Clearing a filled field emits textChanged and so runs refresh() while the old lead is still
    // set; the refresh at the end shows the final state.
    m_code->clear();
    m_email->clear();
    m_lead.reset();
    m_emailNeeded = false;
    m_error.reset();
    m_success.reset();
    // The linked flag stays: a dossier was linked in this dialog whatever comes next.
    refresh();
    m_code->setFocus(Qt::OtherFocusReason);
}

// Gives true when a lead was linked, false when the dialog was closed without a link, and no value
// when there is no navigator or no boolean result came back.
QCoro::Task<std::optional<bool>> showLeadCodeDialog(QWidget* context, ApiClient& api, QString firmToken)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    auto* dialog = new LeadCodeDialog(api, std::move(firmToken));
    DialogOptions options;
    options.name = u"lead-code"_s;
    const std::optional<QVariant> result = co_await navigator->showDialog(dialog, options);
    // The type is checked first because toBool() would also convert other types, turning an
    // unrelated result into an answer.
    if (!result || result->typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return result->toBool();
}

} // namespace kv
