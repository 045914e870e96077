/*
 * Shows where a company's data came from and what it looks like: a source pill, a flag with a
 * label, and two rounded pictures that fall back to initials. Both pictures start their download
 * in the constructor and show the initials until fetchInto hands over an image, which it does only
 * while the widget still exists. The avatar fades the image in over its initials, while the search
 * hit swaps at once. The pill derives its text, colour and width from one source key, so changing
 * that key means a new layout as well as a repaint.
 */
#include "kit/fields/lookup_source_badge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

#include "kit/controls/kit_style.h"
#include "kit/controls/remote_image.h"
#include "kit/fields/lookup_kit.h"
#include "kit/icons/country_flag.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
// Logos are small pictures; anything larger is not worth the wait.
constexpr qint64 kLogoMaxBytes = 512 * 1024;

// The pointer and the address are taken by value because the coroutine keeps running after the
// caller's statement ends; a reference could dangle once it is suspended.
QCoro::Task<void> fetchInto(QPointer<QWidget> target, QString address, std::function<void(QImage)> apply)
{
    const QUrl url(address);
    const std::optional<QImage> image = co_await RemoteImageLoader::shared().load(url, kLogoMaxBytes);
    // Tested after the wait, since the widget may have been deleted meanwhile. A failed load or a
    // null image ends here quietly, so the initials stay.
    if (target && image && !image->isNull())
        apply(*image);
}
} // namespace

// ---- LookupSourceBadge -------------------------------------------------------------------
LookupSourceBadge::LookupSourceBadge(QString source, QWidget* parent) : QWidget(parent), m_source(std::move(source))
{
    setAccessibleName(text());
}

void LookupSourceBadge::setSource(const QString& source)
{
    m_source = source;
    setAccessibleName(text());
    // Another source can have a longer text, so the layout must ask sizeHint again; a repaint
    // alone would keep the old width.
    updateGeometry();
    update();
}

QString LookupSourceBadge::text() const
{
    // A result equal to the key counts as untranslated: source "abc" asks for "lookup.source.abc",
    // and if that comes back unchanged the badge reads "abc".
    const QString key = u"lookup.source."_s + m_source;
    const QString t = Strings::of(key);
    return t == key ? m_source : t;
}

QColor LookupSourceBadge::color() const { return isCompanySearch() ? lookupcolors::violet() : lookupcolors::blue(); }

QSize LookupSourceBadge::sizeHint() const
{
    const QFontMetrics fm(kit::font(12, 600));
    // Left inset, icon, gap, text and right inset: a 60-pixel text asks for 97. paintEvent starts
    // the text at the same 8 + 14 + 5 = 27 with the same font, so change both together.
    return {8 + 14 + 5 + fm.horizontalAdvance(text()) + 10, 24};
}

void LookupSourceBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color();
    // The pill stays 24 high and is centred in a taller widget: at height 30 it starts at 3. The
    // half-pixel inset keeps the 1-pixel outline sharp and inside the widget.
    const QRectF box = QRectF(0, (height() - 24) / 2.0, width(), 24).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(kit::withAlpha(c, 0.35), 1));
    p.setBrush(kit::withAlpha(c, 0.10));
    p.drawRoundedRect(box, 12, 12);
    // The icon is painted in place: a glyph widget rendered here would be a window of its own
    // (made and closed at every paint, and taking the activation from the real one).
    p.save();
    // The glyph draws at the origin, so the origin moves to the icon's corner, half of 14 above
    // the middle. Without the restore below, the text would be shifted too.
    p.translate(8, box.center().y() - 7);
    KitGlyph::paint(p, isCompanySearch() ? KitGlyph::globeSearch : KitGlyph::shield, 14, c);
    p.restore();
    p.setPen(c);
    p.setFont(kit::font(12, 600));
    p.drawText(QRectF(8 + 14 + 5, box.top(), width() - 27, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- CountryDropdownItem -----------------------------------------------------------------
CountryDropdownItem::CountryDropdownItem(const QString& code, const QString& label, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new CountryFlag(code, 20, 3, this));
    auto* text = plainLabel(label.isEmpty() ? code.toUpper() : label, kit::font(14), Palette::current().ink(), this);
    // Lets the layout make the label narrower than its text; the 24-pixel minimum keeps a strip of
    // it visible.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->setMinimumWidth(QFontMetrics(text->font()).horizontalAdvance(text->text()) > 0 ? 24 : 0);
    row->addWidget(text, 1);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// ---- CompanyAvatar -----------------------------------------------------------------------
CompanyAvatar::CompanyAvatar(const Company& company, int size, double radius, QWidget* parent)
    : QWidget(parent), m_initials(company.initials()), m_size(size), m_radius(radius)
{
    setFixedSize(size, size);
    // An address that is present but empty counts as absent, so the logo still gets its turn.
    if (company.iconUrl && !company.iconUrl->isEmpty())
        m_address = *company.iconUrl;
    else if (company.logoUrl && !company.logoUrl->isEmpty())
        m_address = *company.logoUrl;
    if (!m_address.isEmpty())
        load();
}

// Runs once, from the constructor, so an avatar keeps one address for life; another company needs
// a new widget.
void CompanyAvatar::load()
{
    QPointer<CompanyAvatar> self(this);
    launch(fetchInto(QPointer<QWidget>(this), m_address,
                     [self](QImage image) {
                         if (!self)
                             return;
                         self->m_image = std::move(image);
                         const int ms = kit::motion(160);
                         // The opacity starts at 0, so with motion off it has to be set to 1 here
                         // or the image would stay invisible.
                         if (ms == 0) {
                             self->m_opacity = 1;
                             self->update();
                             return;
                         }
                         // The avatar is the parent, so an unfinished fade goes with it; a
                         // finished one deletes itself.
                         auto* fade = new QVariantAnimation(self);
                         fade->setStartValue(0.0);
                         fade->setEndValue(1.0);
                         fade->setDuration(ms);
                         QObject::connect(fade, &QVariantAnimation::valueChanged, self, [self](const QVariant& v) {
                             self->m_opacity = v.toDouble();
                             self->update();
                         });
                         fade->start(QAbstractAnimation::DeleteWhenStopped);
                     }),
           u"company avatar"_s);
}

void CompanyAvatar::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    const bool image = !m_image.isNull();
    // The initials tile is drawn under the picture until the fade ends, so the image blends in
    // over it.
    if (!image || m_opacity < 1) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.accentSoft());
        p.drawPath(clip);
        p.setPen(pal.accentTextOn(pal.accentSoft()));
        QFont f = kit::font(std::max(1, int(m_size * 0.32)), 800);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, m_initials);
    }
    if (image) {
        p.setClipPath(clip);
        p.setOpacity(m_opacity);
        // Fills both sides, then centres the excess for the clip to cut: a 200 by 100 image in a
        // 40-pixel avatar becomes 80 by 40, drawn from x = -20.
        const QImage scaled = m_image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    }
}

// ---- HitPicture --------------------------------------------------------------------------
HitPicture::HitPicture(QString address, QString initials, QWidget* parent)
    : QWidget(parent), m_initials(std::move(initials))
{
    setFixedSize(34, 34);
    if (!address.isEmpty()) {
        QPointer<HitPicture> self(this);
        launch(fetchInto(QPointer<QWidget>(this), address,
                         [self](QImage image) {
                             if (!self)
                                 return;
                             self->m_image = std::move(image);
                             self->update();
                         }),
               u"hit logo"_s);
    }
}

void HitPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    // There is no fade here, so the picture and the initials are never drawn in the same paint.
    if (!m_image.isNull()) {
        p.setClipPath(clip);
        const QImage scaled = m_image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        return;
    }
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, QColor::fromRgba(0xFFE0F2FE));
    g.setColorAt(1, QColor::fromRgba(0xFFEDE9FE));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(clip);
    p.setPen(lookupcolors::violet());
    p.setFont(kit::font(12, 800));
    p.drawText(rect(), Qt::AlignCenter, m_initials);
}

} // namespace kv
