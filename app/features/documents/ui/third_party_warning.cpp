/*
 * Turns a third-party warning into one translated sentence and a small icon that carries it as
 * tooltip and accessible name. The sentence is resolved when it is set, so the icon sets it again
 * on each language change, while a theme change needs only a repaint.
 */
#include "features/documents/ui/third_party_warning.h"

#include <QPainter>

#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

QString thirdPartyWarningMessage(const ThirdPartyWarning& warning)
{
    // The service sends a calendar day: it is shown as sent, whatever the user's zone.
    const QString since =
        warning.since ? dateFormat().format(*warning.since) : Strings::of(u"documents.warning.unknown_date"_s);
    // The order decides when several conditions hold: a deleted source wins over an invalid VAT
    // number, and inactive is what remains when neither applies.
    QString key = u"documents.warning.third_party_inactive"_s;
    if (warning.isSourceDeleted())
        key = u"documents.warning.source_deleted"_s;
    else if (warning.isVatInvalid())
        key = u"documents.warning.vat_invalid_zero_rated"_s;
    return Strings::of(key, {{u"since"_s, since}});
}

ThirdPartyWarningIcon::ThirdPartyWarningIcon(ThirdPartyWarning warning, int size, QWidget* parent)
    : QWidget(parent), m_warning(std::move(warning)), m_size(size)
{
    setFixedSize(m_size, m_size);
    setObjectName(u"thirdPartyWarning"_s);
    applyTexts();
    AppLocale::instance().code.listen(this, [this](const QString&) { applyTexts(); });
    // QWidget::update has several overloads; the empty qOverload picks the one without arguments,
    // which repaints the whole icon.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

QSize ThirdPartyWarningIcon::sizeHint() const { return {m_size, m_size}; }

void ThirdPartyWarningIcon::applyTexts()
{
    const QString text = thirdPartyWarningMessage(m_warning);
    setToolTip(text);
    setAccessibleName(text);
}

void ThirdPartyWarningIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawIcon(p, QRectF(rect()), icon::warningAmber, PaletteRole::warning);
}

} // namespace kv
