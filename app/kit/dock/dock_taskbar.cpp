/*
 * Draws the bar of docked editors and turns clicks on its chips into operations of the dock.
 * DockTaskbar owns one DockBar per dock and folds to zero height when no sheet is visible; DockBar
 * makes a fresh row of DockChip widgets whenever the dock or the language changes. Each chip holds
 * its own copy of a sheet but only a reference to the dock, so the chips must go before or with
 * it. Restoring and discarding run as coroutines that may outlast the chip, so they carry copies
 * and guarded pointers instead of the chip itself.
 */
#include "kit/dock/dock_taskbar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "kit/dock/dock_question.h"
#include "kit/dock/sheet_dock.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "util/async.h"

namespace kv {

namespace {
// Geometry of the bar and its chips (logical pixels).
constexpr int kBarLeft = 10;
constexpr int kBarIcon = 16;
constexpr int kBarIconGap = 8;
constexpr int kBarRight = 8;
constexpr int kChipGap = 6;
constexpr int kChipVPad = 6;
// 40 high less 6 above and 6 below leaves 28. DockBar gives its row the same vertical margins, so
// the two have to change together.
constexpr int kChipHeight = DockTaskbar::kHeight - 2 * kChipVPad;
constexpr int kChipPadLeft = 10;
constexpr int kChipPadRight = 4;
constexpr int kChipIcon = 15;
constexpr int kChipIconGap = 7;
constexpr int kChipLabelMax = 260;
constexpr int kDirtyGap = 5;
constexpr int kDirtyDot = 6;
constexpr int kCloseGap = 2;
constexpr int kCloseIcon = 13;
constexpr int kClosePad = 5;
constexpr int kCloseRadius = 10;
constexpr int kChipTextPx = 12;
// The amber of unsaved input, the same in every theme.
constexpr QRgb kDirtyAmber = 0xFFB45309u;

// Set once on the chip, so that labelWidth() measures with the same font that paintEvent() draws
// with.
QFont chipFont()
{
    QFont f;
    f.setPixelSize(kChipTextPx);
    f.setWeight(QFont::Bold);
    return f;
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

// The bar's leading icon with its tooltip.
class DockBarIcon : public QWidget {
public:
    explicit DockBarIcon(QWidget* parent) : QWidget(parent) { setFixedSize(kBarIcon, kBarIcon); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawIcon(p, QRectF(rect()), icon::webAsset, PaletteRole::inkMuted);
    }
};
} // namespace

void connectDockToNavigator(Navigator* navigator, SheetDock* dock)
{
    // This comes before the null check on the navigator, so a null navigator also reaches the dock
    // and replaces the context it held.
    if (dock)
        dock->setNavigatorContext(navigator);
    if (navigator == nullptr)
        return;
    if (!dock) {
        // An empty guard replaces the one set for an earlier dock.
        navigator->setProgrammaticPopGuard({});
        return;
    }
    // Unsaved work is docked, never lost, when routes are closed for the user.
    QPointer<SheetDock> guarded(dock);
    // The guard stays in the navigator and can outlive the dock. Holding a guarded pointer turns
    // it into a no-op once the dock is destroyed.
    navigator->setProgrammaticPopGuard([guarded] {
        if (guarded)
            guarded->minimizeDirtyLive();
    });
}

// ---- close button of a chip --------------------------------------------------------------

DockChipClose::DockChipClose(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Clicking the cross leaves the keyboard focus where it was, and Tab stops at the chip only.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

// 13 for the icon plus 5 on either side makes a 23 by 23 square, the whole of which takes clicks.
QSize DockChipClose::sizeHint() const { return {kCloseIcon + 2 * kClosePad, kCloseIcon + 2 * kClosePad}; }

void DockChipClose::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DockChipClose::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DockChipClose::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(pal.ink(), 0.08));
        p.drawRoundedRect(QRectF(rect()), kCloseRadius, kCloseRadius);
    }
    drawIcon(p, QRectF(kClosePad, kClosePad, kCloseIcon, kCloseIcon), icon::close, PaletteRole::inkMuted);
}

// ---- chip --------------------------------------------------------------------------------

DockChip::DockChip(SheetDock& dock, DockedSheet sheet, QWidget* parent)
    : QAbstractButton(parent), m_dock(dock), m_sheet(std::move(sheet))
{
    setObjectName(QStringLiteral("dock-chip-") + m_sheet.id);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(chipFont());
    // Font and text must both be set before sizeHint() is used below, because the chip's width is
    // measured from them. The texts are fixed here, which is why a language change needs new
    // chips.
    setText(label());
    QString tip = m_sheet.title + QLatin1Char('\n') + Strings::of(QStringLiteral("dock.restore"));
    if (m_sheet.recovered)
        tip += QStringLiteral(" · ") + Strings::of(QStringLiteral("dock.recovered"));
    setToolTip(tip);
    m_close = new DockChipClose(this);
    m_close->setObjectName(QStringLiteral("dock-close-") + m_sheet.id);
    // The close button is a child with its own clicked signal, so pressing it asks to close and
    // does not also restore the sheet.
    connect(m_close, &QAbstractButton::clicked, this, &DockChip::requestClose);
    connect(this, &QAbstractButton::clicked, this, &DockChip::restoreSheet);
    // Comes last because the size depends on the text, and resizeEvent() uses m_close without a
    // null check.
    setFixedSize(sizeHint());
}

// A sheet of another dossier gets the text with its company code and a dot in front of the title;
// a sheet of the current one shows the title alone.
QString DockChip::label() const
{
    if (m_dock.isOtherCompany(m_sheet))
        return Strings::of(QStringLiteral("dock.other_company"), {{QStringLiteral("code"), m_sheet.companyCode}})
               + QStringLiteral(" · ") + m_sheet.title;
    return m_sheet.title;
}

// The measured text plus one pixel, capped at 260. A title 300 wide gets 260 and is elided when
// painted.
int DockChip::labelWidth() const { return std::min(kChipLabelMax, QFontMetrics(font()).horizontalAdvance(text()) + 1); }

QSize DockChip::sizeHint() const
{
    // Must add up the same steps that paintEvent() walks through. With a label 100 wide: 10 + 15 +
    // 7 + 100 = 132, the unsaved dot brings it to 143, and the close part of 2 + 23 + 4 makes 172;
    // a clean sheet gives 161.
    int w = kChipPadLeft + kChipIcon + kChipIconGap + labelWidth();
    if (m_sheet.dirty)
        w += kDirtyGap + kDirtyDot;
    w += kCloseGap + kCloseIcon + 2 * kClosePad + kChipPadRight;
    return {w, kChipHeight};
}

void DockChip::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    const QSize close = m_close->size();
    // Placed from the right edge: in a dirty chip 172 wide the button starts at 172 - 4 - 23 =
    // 145, two pixels after the dot ends at 143. Vertically (28 - 23) / 2 rounds down to 2.
    m_close->move(width() - kChipPadRight - close.width(), (height() - close.height()) / 2);
}

void DockChip::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DockChip::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DockChip::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Keyboard focus lights the chip just as hovering does, so a user moving with Tab sees which
    // one is active.
    const bool lit = m_hover || hasFocus();
    const QColor fill = lit ? withAlpha(pal.accent(), pal.roles.dark ? 0.20 : 0.12) : pal.surfaceAlt();
    const QColor edge = lit ? withAlpha(pal.accent(), 0.50) : pal.border();
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    // Half a pixel of inset keeps the one-pixel outline wholly inside the widget; on the bare
    // rectangle its outer half would be clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::control, Radii::control);

    int x = kChipPadLeft;
    drawIcon(p, QRectF(x, (height() - kChipIcon) / 2.0, kChipIcon, kChipIcon), sheetKindIcon(m_sheet.kind),
             PaletteRole::accent);
    x += kChipIcon + kChipIconGap;
    const int lw = labelWidth();
    const QFontMetrics fm(font());
    p.setFont(font());
    p.setPen(pal.ink());
    // The width is the one sizeHint() reserved, so only text beyond the 260 cap loses its end to
    // an ellipsis.
    p.drawText(QRect(x, 0, lw, height()), Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(text(), Qt::ElideRight, lw));
    x += lw;
    if (m_sheet.dirty) {
        x += kDirtyGap;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kDirtyAmber));
        p.drawEllipse(QRectF(x, (height() - kDirtyDot) / 2.0, kDirtyDot, kDirtyDot));
    }
}

void DockChip::restoreSheet()
{
    QObject* context = m_dock.navigatorContext();
    // With no navigator known, the chip's top-level window stands in as the context, or the chip
    // itself when it has no parent.
    if (context == nullptr)
        context = parentWidget() ? static_cast<QObject*>(window()) : static_cast<QObject*>(this);
    // The dock goes with its session: a sign-out meanwhile restores nothing.
    QPointer<SheetDock> dock(&m_dock);
    // The coroutine gets its own copy, since any change of the dock rebuilds the bar and deletes
    // this chip while the restore may still be waiting.
    DockedSheet sheet = m_sheet;
    QPointer<QObject> ctx(context);
    launch(
        [dock, sheet, ctx]() -> QCoro::Task<void> {
            if (dock)
                co_await dock->restore(ctx.data(), sheet);
        },
        QStringLiteral("dock: restore a sheet"));
}

void DockChip::requestClose()
{
    // A clean sheet holds no input to lose, so it goes without a question.
    if (!m_sheet.dirty) {
        m_dock.remove(m_sheet.id);
        return;
    }
    QPointer<SheetDock> dock(&m_dock);
    // Id and title are copied out because the chip may be gone by the time the user answers.
    const QString id = m_sheet.id;
    const QString title = m_sheet.title;
    // The bar sits outside the navigator: the question goes to the shell's navigator.
    QWidget* shellNavigator = qobject_cast<QWidget*>(m_dock.navigatorContext());
    // If the context is no widget, the chip is passed instead. Should no navigator be found from
    // there, the answer is empty and the sheet stays docked.
    QPointer<QWidget> over(shellNavigator ? shellNavigator : static_cast<QWidget*>(this));
    launch(
        [dock, id, title, over]() -> QCoro::Task<void> {
            std::vector<QuestionButton> buttons{
                {QStringLiteral("common.cancel"), QStringLiteral("no"), QuestionButton::Style::text, false},
                {QStringLiteral("dock.discard"), QStringLiteral("yes"), QuestionButton::Style::filledDanger, false},
            };
            const StringArgs args{{QStringLiteral("title"), title}};
            QString body = Strings::of(QStringLiteral("dock.unsaved_body"), args);
            QString heading = Strings::of(QStringLiteral("dock.unsaved_title"));
            QWidget* host = over.data();
            const QString answer = co_await askDockQuestion(host, QuestionTone::warning, std::move(heading),
                                                            std::move(body), std::move(buttons));
            // Only an explicit "yes" discards; "no" and the empty answer of a dismissed question
            // keep the sheet. The dock is checked again here because it may have been destroyed
            // while the question was open.
            if (answer == QStringLiteral("yes") && dock)
                dock->remove(id);
        },
        QStringLiteral("dock: close a chip"));
}

// ---- bar ---------------------------------------------------------------------------------

DockBar::DockBar(SheetDock& dock, QWidget* parent) : QWidget(parent), m_dock(dock)
{
    setObjectName(QStringLiteral("dock-taskbar"));
    setFixedHeight(DockTaskbar::kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kBarLeft, 0, kBarRight, 0);
    layout->setSpacing(0);
    m_icon = new DockBarIcon(this);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addSpacing(kBarIconGap);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row fills the viewport when there are few chips and grows past it when their fixed
    // widths need more, which is what gives the hidden scroll bar its range.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget();
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, kChipVPad, 0, kChipVPad);
    m_rowLayout->setSpacing(kChipGap);
    m_scroll->setWidget(m_row);
    // setWidget turns background filling on; the row must show the bar's own surface.
    m_row->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);

    // This connection is made before DockTaskbar adds its own to the same signal, so the chips are
    // renewed before the bar is shown or folded.
    connect(&m_dock, &SheetDock::changed, this, &DockBar::rebuild);
    // Colours are read from the palette at paint time, so a theme change needs a repaint and no
    // new chips.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        update();
        for (DockChip* chip : chips())
            chip->update();
    });
    AppLocale::instance().code.listen(this, [this](const QString&) { rebuild(); });
}

// Only direct children of the row count, so a chip leaves this list as soon as rebuild() takes its
// parent away.
QList<DockChip*> DockBar::chips() const { return m_row->findChildren<DockChip*>(Qt::FindDirectChildrenOnly); }

void DockBar::rebuild()
{
    m_icon->setToolTip(Strings::of(QStringLiteral("dock.bar_title")));
    for (DockChip* chip : chips()) {
        chip->hide();
        // Unparenting also takes the chip out of the row's layout at once, whereas the deletion
        // waits for the event loop. That delay matters because a rebuild can begin while one of
        // these chips is still handling its click.
        chip->setParent(nullptr);
        chip->deleteLater();
    }
    while (QLayoutItem* item = m_rowLayout->takeAt(0))
        delete item; // the chips went above; what is left are spacers
    for (const DockedSheet& sheet : m_dock.visibleSheets())
        m_rowLayout->addWidget(new DockChip(m_dock, sheet, m_row), 0, Qt::AlignVCenter);
    // The stretch takes up the spare width and keeps the chips to the left; it is the spacer the
    // next rebuild removes.
    m_rowLayout->addStretch(1);
}

void paintDockBarGround(QWidget* bar)
{
    const Palette& pal = Palette::current();
    QPainter p(bar);
    p.fillRect(bar->rect(), pal.surface());
    p.setPen(QPen(pal.border(), 1));
    // At y = 0.5 the one-pixel pen covers exactly the top row of the bar.
    p.drawLine(QPointF(0, 0.5), QPointF(bar->width(), 0.5));
}

void DockBar::paintEvent(QPaintEvent*) { paintDockBarGround(this); }

void DockBar::wheelEvent(QWheelEvent* event)
{
    // The row only scrolls sideways: turn the wheel's vertical steps into horizontal ones.
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    const QPoint delta = event->angleDelta();
    // A sideways delta wins over a vertical one when the event has both.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    // A usual wheel notch of 120 moves the row by 60 pixels: turning up from 200 goes to 140. The
    // scroll bar clamps the value at both ends.
    bar->setValue(bar->value() - step / 2);
    event->accept();
}

// ---- task bar ----------------------------------------------------------------------------

DockTaskbar::DockTaskbar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    refresh();
}

// The delegated constructor runs first and creates the layout that setDock() adds the bar to.
DockTaskbar::DockTaskbar(SheetDock& dock, QWidget* parent) : DockTaskbar(parent) { setDock(&dock); }

SheetDock* DockTaskbar::dock() const { return m_dock.data(); }

void DockTaskbar::setDock(SheetDock* dock)
{
    // Comparing the docks is not enough: when a dock is destroyed, m_dock already reads null by
    // the time setDock(nullptr) is called, so both sides are equal while the old bar still exists.
    // The second test lets that call through to delete it.
    if (dock == m_dock.data() && (m_bar != nullptr) == (dock != nullptr))
        return;
    // The listener belongs to this widget, which outlives the bar, so it has to be cut by hand or
    // a former dock would go on calling refresh().
    disconnect(m_dockListener);
    // The chips refer to the dock they were made for: they go with it.
    delete m_bar;
    m_bar = nullptr;
    m_dock = dock;
    if (dock) {
        m_bar = new DockBar(*dock, this);
        layout()->addWidget(m_bar);
        m_dockListener = connect(dock, &SheetDock::changed, this, &DockTaskbar::refresh);
        // The dock goes with its session, before the shell hears of the change.
        connect(dock, &QObject::destroyed, m_bar, [this] { setDock(nullptr); });
    }
    refresh();
}

void DockTaskbar::refresh()
{
    // Takes no room at all while there is nothing to show.
    const bool any = m_dock && m_bar && !m_dock->visibleSheets().empty();
    if (m_bar)
        m_bar->setVisible(any);
    // The height is fixed either way, at 40 with sheets and 0 without, so the surrounding layout
    // gives the space back.
    setFixedHeight(any ? kHeight : 0);
}

} // namespace kv
