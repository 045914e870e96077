/*
 * Wraps a line edit supplied by the caller in a VAT number input that judges the format as the
 * text changes and can check the number online on request. Each text change goes through
 * recompute() into m_state, and refresh() paints the status line, glyph and button from that
 * state. Leaving the input rewrites the text in normalized form. A check runs from verify() into
 * the coroutine runVerify(), with m_busy holding off a second one until the first has ended.
 */
#include "features/dossiers/ui/vat_number_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "kit/controls/kit_style.h"
#include "kit/fields/lookup_kit.h"
#include "l10n/strings.h"
#include "services/api_exception.h"
#include "theme/palette.h"
#include "util/async.h"
#include "util/vat_number.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
QColor toneColor(lookup::Tone tone)
{
    switch (tone) {
    case lookup::Tone::error:
        return lookupcolors::red();
    case lookup::Tone::success:
        return lookupcolors::green();
    default:
        return Palette::current().inkMuted();
    }
}
} // namespace

VatNumberField::VatNumberField(ApiClient* api, QLineEdit* edit, Options options, QWidget* parent)
    : QWidget(parent), m_api(api), m_edit(edit), m_options(std::move(options))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_field = new LookupTextField(this);
    // The owner's line edit takes the place of the field's own.
    m_field->adoptEdit(edit);
    m_field->setMono(true);
    // Only letters, digits, spaces, dots and dashes: anything else typed or pasted is dropped.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"^[0-9A-Za-z .\\-]*$"_s), edit));
    edit->installEventFilter(this);
    m_field->setLabel(m_options.label.isEmpty() ? Strings::of(u"vat.label"_s) : m_options.label);
    m_field->setHint(VatNumbers::example(m_options.country));
    m_field->setError(m_options.errorText);
    row->addWidget(m_field, 1);
    if (m_options.showVerify) {
        m_verify = new QPushButton(Strings::of(u"vat.verify"_s), this);
        m_verify->setObjectName(u"vatVerify"_s);
        m_verify->setFixedHeight(kit::controlHeight());
        connect(m_verify, &QPushButton::clicked, this, &VatNumberField::verify);
        // Level with the input box, under the field's label; the status line may grow below.
        auto* side = new QVBoxLayout;
        side->setContentsMargins(0, m_field->boxTop(), 0, 0);
        side->addWidget(m_verify);
        side->addStretch(1);
        row->addLayout(side);
    }
    // textChanged also fires on setText(), so filling the edit from code still updates the status.
    // textEdited fires for user edits alone, so a fill from code does not emit changed() here;
    // onFocusLost() therefore emits it itself.
    connect(edit, &QLineEdit::textChanged, this, [this] { recompute(); });
    connect(edit, &QLineEdit::textEdited, this, [this] { Q_EMIT changed(); });
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        if (m_options.showVerify)
            verify();
    });
    // The edit may arrive already filled, before the connections above existed, so its text is
    // judged once here.
    m_state.recompute(edit->text(), m_options.country);
    refresh();
}

void VatNumberField::setCountry(const QString& country)
{
    if (country == m_options.country)
        return;
    m_options.country = country;
    m_field->setHint(VatNumbers::example(country));
    // The typed text stays, but is judged again under the new country. recompute() repaints only
    // when the state reports a change, hence the unconditional refresh() after it.
    recompute();
    refresh();
}

void VatNumberField::setErrorText(const QString& text)
{
    m_options.errorText = text;
    m_field->setError(text);
}

QString VatNumberField::statusText() const { return m_field->statusText(); }

void VatNumberField::recompute()
{
    if (!m_edit)
        return;
    if (m_state.recompute(m_edit->text(), m_options.country))
        refresh();
}

void VatNumberField::refresh()
{
    const lookup::Message status = m_state.status();
    m_field->setStatus(status.text, toneColor(status.tone));
    // Three outcomes: no verdict shows no glyph, true a tick, false a cross. An empty optional
    // compares unequal to true, so the button below is enabled only for a valid format.
    const std::optional<bool> valid = m_state.formatValid();
    if (!valid)
        m_field->setTrailing(KitGlyph::none);
    else if (*valid)
        m_field->setTrailing(KitGlyph::tick, lookupcolors::green());
    else
        m_field->setTrailing(KitGlyph::cross, lookupcolors::red());
    if (m_verify) {
        const bool enabled = !m_busy && valid == true;
        // A focused button that turns disabled makes Qt tab on to the next widget, and a line
        // edit reached by tabbing selects its whole text: the next keystroke would wipe the
        // number. Hand the keyboard back to the field plainly instead.
        if (!enabled && m_verify->hasFocus() && m_edit && m_edit->isEnabled())
            m_edit->setFocus(Qt::OtherFocusReason);
        m_verify->setEnabled(enabled);
        m_verify->setText(m_busy ? u"…"_s : Strings::of(u"vat.verify"_s));
    }
}

bool VatNumberField::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: it still goes on to the base class, so the edit handles its own
    // focus loss.
    if (watched == m_edit && event->type() == QEvent::FocusOut)
        onFocusLost();
    return QWidget::eventFilter(watched, event);
}

void VatNumberField::onFocusLost()
{
    if (!m_edit)
        return;
    const QString normalized = VatNumbers::normalize(m_edit->text(), m_options.country);
    // Text already in normalized form stops here, so merely tabbing through the field emits no
    // changed().
    if (normalized == m_edit->text())
        return;
    m_edit->setText(normalized);
    m_edit->deselect();
    Q_EMIT changed();
}

// Return reaches this without passing through the button's enabled state, so the empty and busy
// cases are tested here as well.
void VatNumberField::verify()
{
    if (!m_edit || !m_api)
        return;
    const QString n = VatNumbers::normalize(m_edit->text(), m_options.country);
    if (n.isEmpty() || m_busy)
        return;
    // The edit is made to show exactly the number being sent.
    if (m_edit->text() != n)
        m_edit->setText(n);
    m_busy = true;
    m_state.setError(std::nullopt);
    refresh();
    launch(runVerify(n), u"vat check"_s);
}

// The number is taken by value so that the coroutine frame keeps its own copy while suspended.
QCoro::Task<void> VatNumberField::runVerify(QString number)
{
    // The widget can be destroyed during the wait; the QPointer then turns null, and no member may
    // be touched after the co_await until it has been tested.
    QPointer<VatNumberField> self(this);
    std::optional<VatCheckResult> result;
    std::optional<QString> failure;
    std::exception_ptr other;
    try {
        result = co_await lookup::vat(m_api, number, m_options.companyToken, m_options.country);
    } catch (const ApiException& e) {
        failure = e.message;
    } catch (...) {
        // Held back rather than thrown at once, so that m_busy is cleared and the button restored
        // before it is rethrown.
        other = std::current_exception();
    }
    if (!self) {
        if (other)
            std::rethrow_exception(other);
        co_return;
    }
    // The result is stored with the number that was sent, since the text can be edited while the
    // request is out.
    if (result)
        m_state.setChecked(*result, number);
    if (failure)
        m_state.setError(failure);
    m_busy = false;
    refresh();
    if (other)
        std::rethrow_exception(other);
}

} // namespace kv
