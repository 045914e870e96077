/*
 * Draws the panel's small controls by hand and passes the search field's input on to the model.
 * The buttons derive from QAbstractButton, which handles clicks and the checked state, so what is
 * left here is mostly painting from the shared style. Setters store the new content and call
 * update; painting then reads the stored fields. The avatar is the one control that waits for
 * something: its logo arrives later through a coroutine, with the initials standing in until then.
 */
#include "panel_controls.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "kit/controls/remote_image.h"
#include "panel_model.h"
#include "panel_style.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv::panel {

QxSearchField::QxSearchField(QxPanelModel& model, QWidget* parent) : QLineEdit(parent), m_model(model)
{
    setFrame(false);
    setFont(style::sized(font(), style::kTextPx + 1));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setObjectName(u"panelSearch"_s);
    // textEdited fires only for the user's own edits, so text set by the program is not sent back
    // to the model as a new query.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setQuery(text); });
    // Typing goes to the search as soon as the panel shows: once it is placed in its window,
    // the field takes the keyboard (once; a later look elsewhere keeps it there).
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

void QxSearchField::keyPressEvent(QKeyEvent* event)
{
    // The handled keys return without reaching QLineEdit, so the model alone acts on them while
    // the field keeps the keyboard. Left, Right and the rest still edit the text.
    switch (event->key()) {
    case Qt::Key_Down:
        m_model.move(1);
        return;
    case Qt::Key_Up:
        m_model.move(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The flag tells the model whether Ctrl was held with Enter.
        m_model.confirm(event->modifiers().testFlag(Qt::ControlModifier));
        return;
    case Qt::Key_Escape:
        m_model.escape();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

QxTile::QxTile(QString symbol, QColor tint, QWidget* parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_tint(std::move(tint))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QxTile::setContent(const QString& value, const QString& title, const QString& detail, bool active)
{
    m_value = value;
    m_title = title;
    m_detail = detail;
    m_active = active;
    // The tile paints its own words, so a screen reader learns them only from this name.
    setAccessibleName(title + u' ' + value);
    update();
}

void QxTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in from each edge, a line one pixel wide falls on whole pixels and is not cut
    // off at the border.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // An active tile is filled with its tint at 52 of 255, about a fifth, and does not react to
    // the pointer; an inactive one changes only while the pointer is over it.
    QColor fill = m_active ? m_tint : style::field();
    if (m_active)
        fill.setAlpha(52);
    else if (underMouse())
        fill.setAlpha(28);
    p.setBrush(fill);
    QColor outline = m_active ? m_tint : style::fieldLine();
    p.setPen(QPen(outline, 1));
    p.drawRoundedRect(area, style::kRadius, style::kRadius);
    p.drawPixmap(QRect(10, 10, 14, 14), style::symbol(m_symbol, m_tint, 14));
    p.setPen(style::ink());
    p.setFont(style::sized(font(), 18, QFont::Bold));
    // The text rows all end 6 px before the right edge: on a tile 120 wide the value runs from 30
    // to 114, the title from 10 to 114.
    p.drawText(QRect(30, 4, width() - 36, 26), Qt::AlignLeft | Qt::AlignVCenter, m_value);
    p.setPen(style::muted());
    p.setFont(style::sized(font(), style::kSmallPx));
    // Measured after the small font is set; the detail row below uses the same font and so the
    // same metrics.
    const QFontMetrics metrics(p.font());
    p.drawText(QRect(10, 30, width() - 16, 16), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(m_title, Qt::ElideRight, width() - 16));
    if (!m_detail.isEmpty()) {
        p.setPen(m_tint);
        // This row ends at y = 59, so a lower tile would cut it off.
        p.drawText(QRect(10, 45, width() - 16, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(m_detail, Qt::ElideRight, width() - 16));
    }
}

QxQuickAction::QxQuickAction(QString symbol, QWidget* parent) : QAbstractButton(parent), m_symbol(std::move(symbol))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The label's box ends at y = 48, which leaves 4 px below it.
    setMinimumHeight(52);
}

void QxQuickAction::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = style::field();
    if (underMouse())
        fill.setAlpha(34);
    p.setPen(QPen(style::fieldLine(), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style::kRadius, style::kRadius);
    p.drawPixmap(QRect(width() / 2 - 9, 8, 18, 18), style::symbol(m_symbol, style::sky(), 18));
    p.setPen(style::ink());
    p.setFont(style::sized(font(), style::kSmallPx, QFont::Medium));
    p.drawText(QRect(4, 28, width() - 8, 20), Qt::AlignCenter,
               QFontMetrics(p.font()).elidedText(text(), Qt::ElideRight, width() - 8));
}

QxCapsuleButton::QxCapsuleButton(bool primary, QWidget* parent) : QAbstractButton(parent), m_primary(primary)
{
    setCursor(Qt::PointingHandCursor);
    setFont(style::sized(font(), style::kTextPx, QFont::DemiBold));
}

QSize QxCapsuleButton::sizeHint() const
{
    // 14 px of symbol and a gap of 6. paintEvent uses the same 20, and the two have to change
    // together.
    const int symbolWidth = m_symbol.isEmpty() ? 0 : 20;
    return {QFontMetrics(font()).horizontalAdvance(text()) + 32 + symbolWidth, 32};
}

void QxCapsuleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_primary)
        p.setBrush(style::brand(area));
    else
        p.setBrush(underMouse() ? style::fieldLine() : style::field());
    p.setPen(m_primary ? Qt::NoPen : QPen(style::fieldLine(), 1));
    p.drawRoundedRect(area, area.height() / 2, area.height() / 2);
    // An ink set for this button wins over both defaults.
    const QColor ink = m_ink ? *m_ink : m_primary ? style::onBrand() : style::ink();
    QRect words = rect();
    if (!m_symbol.isEmpty()) {
        // Symbol and words are centred as one block. With words 60 wide the hinted width is 112,
        // the block 80: the symbol starts at 16, the words run from 36 to 96, and 16 px remain on
        // the right.
        const int total = 20 + QFontMetrics(font()).horizontalAdvance(text());
        const int left = (width() - total) / 2;
        p.drawPixmap(QRect(left, height() / 2 - 7, 14, 14), style::symbol(m_symbol, ink, 14));
        words.setLeft(left + 20);
        // Has to follow setLeft, which moves the left edge alone and so changes the width.
        words.setWidth(total - 20);
    }
    p.setPen(ink);
    p.setFont(font());
    p.drawText(words, Qt::AlignCenter, text());
}

QxSymbolButton::QxSymbolButton(QString symbol, QColor colour, bool circled, QWidget* parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_colour(std::move(colour)), m_circled(circled)
{
    setCursor(Qt::PointingHandCursor);
    // Leaves a margin of 5 px on each side of the 16 px symbol.
    setFixedSize(26, 26);
}

void QxSymbolButton::setLook(const QString& symbol, const QColor& colour)
{
    m_symbol = symbol;
    m_colour = colour;
    update();
}

void QxSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_circled || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(style::fieldLine());
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    p.drawPixmap(QRect(5, 5, 16, 16), style::symbol(m_symbol, m_colour, 16));
}

QxAvatar::QxAvatar(int size, QWidget* parent) : QWidget(parent), m_size(size) { setFixedSize(size, size); }

void QxAvatar::setDossier(const QString& initials, const std::optional<QString>& logoUrl)
{
    m_initials = initials;
    const QString url = logoUrl.value_or(QString());
    // The old logo is dropped at once, so it is not seen beside another dossier's initials. The
    // same address keeps its picture and starts no second load, even after one that failed.
    if (url != m_url) {
        m_url = url;
        m_logo = QImage();
        const QUrl address(url);
        // An empty or refused address loads nothing, and the initials stay.
        if (!url.isEmpty() && RemoteImageLoader::isAllowed(address)) {
            // The avatar may be deleted while the load is still waiting, so the coroutine holds a
            // guarded pointer and checks it afterwards.
            QPointer<QxAvatar> self(this);
            launch(
                [self, address]() -> QCoro::Task<void> {
                    std::optional<QImage> image = co_await RemoteImageLoader::shared().load(address);
                    // A picture for a dossier this avatar no longer shows stays out.
                    if (self && image && self->m_url == address.toString()) {
                        self->m_logo = *image;
                        self->update();
                    }
                },
                u"panel avatar"_s);
        }
    }
    update();
}

void QxAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    if (!m_logo.isNull()) {
        p.setClipPath(circle);
        // Gives a logo with transparent parts a backing of its own.
        p.fillRect(rect(), style::ink());
        p.drawImage(QRectF(rect()), m_logo);
        return;
    }
    p.fillPath(circle, style::brand(QRectF(rect())));
    p.setPen(style::onBrand());
    // Two fifths of the size, but at least 9: an avatar of 40 gets 16, one of 20 would get 8 and
    // is given 9.
    p.setFont(style::sized(font(), std::max(9, m_size * 2 / 5), QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, m_initials);
}

QxSwitch::QxSwitch(QWidget* parent) : QAbstractButton(parent)
{
    // Lets QAbstractButton flip and keep the state on a click; painting only reads it.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(34, 20);
}

void QxSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? style::sky() : style::line());
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // At 34 by 20 the track is 32 by 18 and the knob 14 across, with 2 px around it. Its left edge
    // is at 3 when off and at 33 - 14 - 2 = 17 when on.
    const qreal d = track.height() - 4;
    const qreal x = isChecked() ? track.right() - d - 2 : track.left() + 2;
    p.setBrush(style::onBrand());
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

} // namespace kv::panel
