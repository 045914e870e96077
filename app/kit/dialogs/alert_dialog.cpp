/*
 * Lays out and places a dialog card, and holds the application bar with its title bar inset.
 * AlertDialog keeps the caller's widgets and settings as members; nearly every setter ends in
 * rebuild(), which rescues those widgets, drops the old shell and builds a new one in the wide or
 * the phone form. placeIn() chooses the form and computes the geometry, and placeAgain() repeats
 * that when the content asks for another size. Answers leave through finish(), which closes the
 * dialog's Route. ActionsWrapLayout breaks the buttons into lines, and every AppBar follows one
 * shared inset.
 */
#include "kit/dialogs/alert_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "kit/controls/buttons.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/notifier.h"

namespace kv {

namespace {

constexpr int kPhoneCardInset = 8;
constexpr int kPhoneHeaderMin = 56;
constexpr int kIconTitleGap = 12;

QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(static_cast<float>(a));
    return c;
}

// A hairline in the outline colour, between the phone card's header, content and footer.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The colour is looked up at each paint, so a repaint after a theme change is enough.
        p.fillRect(rect(), Palette::current().border());
    }
};

// The scroll area of a scrollable card's content. It asks for the content's whole height
// (Qt's own asks for 24 lines at most), so the card takes the room the window gives and
// scrolls only beyond it, and it passes a change of the content's size on to the card, which
// places itself again.
class ContentScroll : public QScrollArea {
public:
    explicit ContentScroll(QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Neither the scroll area nor its viewport fills its ground, so the surface painted by the
        // card shows through.
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
    }

    QSize sizeHint() const override
    {
        const QWidget* content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        const QSize wanted = content->sizeHint();
        // Before the first layout the viewport has no useful width, so the content's own wish
        // stands in. Afterwards the real width counts, because wrapped text grows taller as it
        // gets narrower.
        const int width = viewport()->width() > 1 ? viewport()->width() : wanted.width();
        const int height = content->hasHeightForWidth() ? content->heightForWidth(width) : wanted.height();
        return {wanted.width(), height};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // QScrollArea installs itself as an event filter on its widget, which is how the content's
        // layout requests are seen here. updateGeometry() passes the request upwards until it
        // reaches AlertDialog::event().
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

// Drawn at twice the size for sharp edges: 36 pixels at a ratio of 2 are 18 logical units, and the
// cross from 4.5 to 13.5 is centred in them. The ink colour is baked into the pixmap, so a theme
// change needs a new icon.
QIcon closeIcon()
{
    QPixmap pm(QSize(36, 36));
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::current().ink(), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.5, 4.5), QPointF(13.5, 13.5));
    p.drawLine(QPointF(13.5, 4.5), QPointF(4.5, 13.5));
    return QIcon(pm);
}

// One value for all bars, created on first use, so an inset can be set before any AppBar exists.
Notifier<int>& insetNotifier()
{
    // Linux windows keep their title bar outside the client area.
    static Notifier<int> inset{0};
    return inset;
}

} // namespace

// ---- DialogIcon -----------------------------------------------------------------------------

DialogIcon::DialogIcon(QIcon icon, DialogTone tone, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_tone(tone)
{
    setFixedSize(36, 36);
    setAccessibleName(QString()); // decorative: the title says what the dialog is about
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Neutral leaves the switch and ends at the accent colour, which therefore also serves as the
// fallback.
QColor DialogIcon::foregroundFor(DialogTone tone)
{
    const Palette& pal = Palette::current();
    switch (tone) {
    case DialogTone::danger:
        return pal.error();
    case DialogTone::warning:
        return pal.warning();
    case DialogTone::neutral:
        break;
    }
    return pal.accent();
}

QColor DialogIcon::backgroundFor(DialogTone tone)
{
    const Palette& pal = Palette::current();
    switch (tone) {
    case DialogTone::danger:
        return withAlpha(pal.error(), 0.13);
    case DialogTone::warning:
        return withAlpha(pal.warning(), 0.13);
    case DialogTone::neutral:
        break;
    }
    return pal.accentSoft();
}

void DialogIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(backgroundFor(m_tone));
    p.drawRoundedRect(QRectF(rect()), 11, 11);
    if (m_icon.isNull())
        return;
    // The icon is used as a stencil and filled with the tone's colour.
    const qreal dpr = devicePixelRatioF();
    QPixmap glyph = m_icon.pixmap(QSize(19, 19), dpr);
    {
        QPainter g(&glyph);
        g.setCompositionMode(QPainter::CompositionMode_SourceIn);
        g.fillRect(glyph.rect(), foregroundFor(m_tone));
    }
    const QRectF target(QPointF((width() - 19) / 2.0, (height() - 19) / 2.0), QSizeF(19, 19));
    // The source rectangle is in device pixels and the target in logical units: at a ratio of 2, a
    // glyph of 38 pixels fills the 19 units.
    p.drawPixmap(target, glyph, QRectF(glyph.rect()));
}

// ---- ActionsWrapLayout ----------------------------------------------------------------------

ActionsWrapLayout::ActionsWrapLayout(QWidget* parent, int spacing) : QLayout(parent), m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// Deletes the layout items but not the buttons, which belong to their parent widget. AlertDialog
// relies on this when it moves its actions from one build to the next.
ActionsWrapLayout::~ActionsWrapLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

// The caller owns the item it gets. The null for an index out of range is what ends the loop in
// the destructor.
QLayoutItem* ActionsWrapLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

// The size wanted is that of a single line: two buttons of 80 and 60 with a gap of 8 ask for 148
// and the taller one's height. Hidden items count as empty and leave no gap.
QSize ActionsWrapLayout::sizeHint() const
{
    int w = 0;
    int h = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        w += (w > 0 ? m_gap : 0) + s.width();
        h = std::max(h, s.height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

// Lines can break down to one item each, so the widest single item sets the minimum width.
QSize ActionsWrapLayout::minimumSize() const
{
    QSize s;
    for (QLayoutItem* item : m_items)
        s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s.grownBy(m);
}

void ActionsWrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, false);
}

// Does the work for placing and for measuring alike: with measureOnly the same line breaks are
// computed but no item moves, so the height returned matches the later placement.
int ActionsWrapLayout::arrange(const QRect& outer, bool measureOnly) const
{
    // The caller's padding (the dialog's actions padding) frames the lines.
    const QMargins margins = contentsMargins();
    const QRect rect = outer.marginsRemoved(margins);
    // Break into lines first, then place each line at the end of the width.
    QList<QList<QLayoutItem*>> lines;
    QList<QLayoutItem*> line;
    int lineWidth = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const int w = item->sizeHint().width();
        // With a width of 200, a gap of 8 and buttons of 90, 80 and 70, the first two take 178;
        // the third would make 256 and opens a new line. An item wider than the whole width still
        // gets a line, because an empty line never breaks.
        if (!line.isEmpty() && lineWidth + m_gap + w > rect.width()) {
            lines.append(line);
            line.clear();
            lineWidth = 0;
        }
        lineWidth += (line.isEmpty() ? 0 : m_gap) + w;
        line.append(item);
    }
    if (!line.isEmpty())
        lines.append(line);
    int y = rect.y();
    for (const auto& l : lines) {
        int width = 0;
        int height = 0;
        for (QLayoutItem* item : l) {
            width += (width > 0 ? m_gap : 0) + item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
        }
        int x = rect.x();
        if (m_lineAlignment & Qt::AlignRight)
            x = rect.right() + 1 - width;
        else if (m_lineAlignment & Qt::AlignHCenter)
            x = rect.x() + (rect.width() - width) / 2;
        // A line wider than the space starts at the left edge rather than before it.
        x = std::max(rect.x(), x);
        for (QLayoutItem* item : l) {
            const QSize s = item->sizeHint();
            if (!measureOnly)
                item->setGeometry(QRect(QPoint(x, y + (height - s.height()) / 2), s));
            // Each item keeps its own height and is centred on the line's tallest one.
            x += s.width() + m_gap;
        }
        y += height + m_gap;
    }
    // The loop adds a gap after the last line too, which is taken off here: two lines of 36 with a
    // gap of 8 give 80, plus the margins. Without visible items the height is 0, margins left out.
    return lines.isEmpty() ? 0 : y - m_gap - rect.y() + margins.top() + margins.bottom();
}

// ---- AlertDialog ----------------------------------------------------------------------------

AlertDialog::AlertDialog(QWidget* parent) : QWidget(parent)
{
    // This outer layout holds just the current shell; rebuild() swaps the shell and leaves the
    // layout in place.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_TranslucentBackground); // the card paints its own rounded shape
    rebuild();
    AppLocale::instance().code.listen(this, [this](const QString&) { applyTexts(); });
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        // The close icon carries its colour in pixels and has to be drawn anew. There is no such
        // button in the wide form, hence the test.
        if (m_closeButton)
            m_closeButton->setIcon(closeIcon());
        update();
    });
}

void AlertDialog::setTone(DialogTone tone)
{
    m_tone = tone;
    // An icon made here got its tone when it was constructed, so it is dropped and titleWithIcon()
    // makes another from m_icon. One handed over through setIconWidget() keeps its own tone.
    if (m_iconWidget && !m_iconOwnTone) {
        m_iconWidget->deleteLater();
        m_iconWidget = nullptr;
    }
    rebuild();
}

void AlertDialog::setIcon(const QIcon& icon)
{
    m_icon = icon;
    if (m_iconWidget)
        m_iconWidget->deleteLater();
    m_iconWidget = nullptr;
    m_iconOwnTone = false;
    rebuild();
}

void AlertDialog::setIconWidget(DialogIcon* icon)
{
    // The comparison lets a caller pass the same widget again without having it deleted;
    // setTitleTrailing() and setContent() do the same. The dialog disposes of the widget it
    // replaces, so a caller must not go on using that one.
    if (m_iconWidget && m_iconWidget != icon)
        m_iconWidget->deleteLater();
    m_iconWidget = icon;
    m_iconOwnTone = icon != nullptr;
    // Icon and icon widget exclude each other: this clears the first, as setIcon() drops the
    // second.
    m_icon = QIcon();
    rebuild();
}

void AlertDialog::setTitle(const QString& title)
{
    m_title = title;
    rebuild();
}

void AlertDialog::setTitleTrailing(QWidget* trailing)
{
    if (m_titleTrailing && m_titleTrailing != trailing)
        m_titleTrailing->deleteLater();
    m_titleTrailing = trailing;
    rebuild();
}

void AlertDialog::setContent(QWidget* content)
{
    if (m_content && m_content != content)
        m_content->deleteLater();
    m_content = content;
    rebuild();
}

void AlertDialog::setContentText(const QString& text)
{
    auto* label = new QLabel(text);
    // Plain text, so that markup characters in a message appear as they are typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(TextStyles::bodyMedium());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Palette::current().inkMuted());
    label->setPalette(pal);
    setContent(label);
}

void AlertDialog::addAction(QWidget* action)
{
    m_actions.append(action);
    rebuild();
}

QPushButton* AlertDialog::addAnswer(const QString& label, const QString& objectName, bool filled, QVariant result)
{
    auto* button = new QPushButton(label);
    button->setObjectName(objectName);
    setButtonVariant(button, filled ? ButtonVariant::Filled : ButtonVariant::Text);
    // The result is captured by value and lives as long as the button. It arrives in finish() as a
    // filled optional, while the phone form's close button passes std::nullopt, so an answer and a
    // mere closing can be told apart.
    connect(button, &QPushButton::clicked, this, [this, result] { finish(result); });
    addAction(button);
    return button;
}

QMargins AlertDialog::titlePadding() const { return m_titlePadding.value_or(QMargins(24, 22, 24, 0)); }

QMargins AlertDialog::contentPadding() const
{
    if (m_contentPadding)
        return *m_contentPadding;
    // Content under a heading starts 14 below it, and content without one gets 22 from the card's
    // edge. This padding is for the wide form; the phone form uses fixed margins.
    const bool hasIcon = m_iconWidget || !m_icon.isNull();
    const bool hasHead = hasIcon || !m_title.isEmpty();
    return QMargins(24, hasHead ? 14 : 22, 24, 6);
}

QMargins AlertDialog::actionsPadding() const { return m_actionsPadding.value_or(QMargins(24, 12, 24, 20)); }

void AlertDialog::finish(std::optional<QVariant> result)
{
    Navigator* nav = Navigator::of(this);
    Route* route = nav ? nav->routeOf(this) : nullptr;
    // Outside a Navigator, or without a route of its own, the dialog has nothing to close and the
    // result is dropped.
    if (route)
        route->close(std::move(result));
}

QRect AlertDialog::placeIn(const QRect& area)
{
    // Must come first: a change of form rebuilds the card, and the heights measured below have to
    // be those of the new shell. A width of 719 is a phone, 720 is not.
    setPhone(area.width() < 720);
    if (m_phone) {
        const int w = std::max(1, area.width() - 2 * kPhoneCardInset);
        const int maxH = std::max(1, area.height() - 2 * kPhoneCardInset);
        // heightForWidth() gives -1 when the layout has no such dependency, and the size hint then
        // decides.
        const int h = std::clamp(heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height(), 1, maxH);
        // The card sits at the bottom. In an area of 400 by 800 from the origin, a card 300 high
        // gets a width of 384 and a top of 799 + 1 - 8 - 300 = 492, leaving 8 below it.
        return QRect(area.left() + kPhoneCardInset, area.bottom() + 1 - kPhoneCardInset - h, w, h);
    }
    const QRect avail = area.adjusted(Insets::dialogH, Insets::dialogV, -Insets::dialogH, -Insets::dialogV);
    const int maxW = std::max(1, std::min(Widths::dialogMax, avail.width()));
    // The lower bound is capped by maxW, since std::clamp requires it not to exceed the upper one;
    // in a narrow window the minimum width gives way.
    const int w = std::clamp(sizeHint().width(), std::min(Widths::dialogMin, maxW), maxW);
    const int hfw = heightForWidth(w);
    const int h = std::clamp(hfw > 0 ? hfw : sizeHint().height(), 1, std::max(1, avail.height()));
    QRect r(0, 0, w, h);
    r.moveCenter(area.center());
    return r;
}

void AlertDialog::setPhone(bool phone)
{
    if (phone == m_phone)
        return;
    // Set before rebuild(), which may call placeIn() and so come back here: the second call finds
    // the form unchanged and returns, which ends the recursion.
    m_phone = phone;
    rebuild();
}

QWidget* AlertDialog::titleWithIcon(QWidget* parent)
{
    const bool hasIcon = m_iconWidget || !m_icon.isNull();
    if (!hasIcon && m_title.isEmpty())
        return nullptr;
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kIconTitleGap);
    if (hasIcon) {
        // Made on first need and kept in the member, so later rebuilds reuse it until the tone or
        // the icon changes.
        if (!m_iconWidget)
            m_iconWidget = new DialogIcon(m_icon, m_tone);
        m_iconWidget->setParent(box);
        // A rebuild hid the icon with the old structure; it belongs to the new one.
        m_iconWidget->show();
        row->addWidget(m_iconWidget, 0, Qt::AlignVCenter);
    }
    if (!m_title.isEmpty()) {
        auto* title = new QLabel(m_title, box);
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setFont(TextStyles::titleLarge());
        QPalette pal = title->palette();
        pal.setColor(QPalette::WindowText, Palette::current().ink());
        title->setPalette(pal);
        if (m_phone) {
            // At most two lines on the card: a long title is cut with an ellipsis.
            const QFontMetrics fm(title->font());
            title->setMaximumHeight(fm.lineSpacing() * 2 + 2);
        }
        row->addWidget(title, 1);
    } else {
        // Takes the title's place, so the icon stays at the left and a trailing widget at the
        // right.
        row->addStretch(1);
    }
    if (m_titleTrailing) {
        m_titleTrailing->setParent(box);
        if (m_titleTrailingHidden)
            m_titleTrailing->hide();
        row->addWidget(m_titleTrailing, 0, Qt::AlignVCenter);
    }
    return box;
}

// Order matters: the caller's widgets are first moved to the dialog itself, and then the old shell
// goes. Left inside it, they would be deleted with it.
void AlertDialog::rebuild()
{
    // The caller's widgets outlive the structure built around them. The content comes out of
    // the last build's scroll area first: one left holding it kept sizing and moving it from
    // its event filter, against the new one, until it was deleted.
    if (m_scroll && m_content && m_scroll->widget() == m_content)
        m_scroll->takeWidget();
    m_scroll = nullptr;
    if (m_iconWidget) {
        m_iconWidget->hide();
        m_iconWidget->setParent(this);
    }
    if (m_content) {
        m_content->setParent(this);
        m_content->hide();
    }
    if (m_titleTrailing) {
        // Whether it shows is its owner's call: a rebuild keeps what the owner last said.
        m_titleTrailingHidden = m_titleTrailing->testAttribute(Qt::WA_WState_ExplicitShowHide)
                                && m_titleTrailing->testAttribute(Qt::WA_WState_Hidden);
        m_titleTrailing->setParent(this);
    }
    for (const auto& a : std::as_const(m_actions)) {
        if (a) {
            a->setParent(this);
            a->hide();
        }
    }
    if (m_shell) {
        m_shell->hide();
        // Deleted later rather than now, since a rebuild can be started by a widget inside this
        // shell whose event handler is still running.
        m_shell->deleteLater();
    }
    // The old button goes with its shell. A null here is what applyTexts() and the theme handler
    // test for.
    m_closeButton = nullptr;

    auto* shell = new QWidget(this);
    m_shell = shell;
    auto* column = new QVBoxLayout(shell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const Qt::Alignment actionsAlign = m_actionsAlignment.value_or(Qt::AlignRight);

    auto contentArea = [&](const QMargins& padding) -> QWidget* {
        auto* box = new QWidget(shell);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(padding);
        if (!m_content)
            return box; // an empty box keeps the card's shape
        if (m_scrollable) {
            auto* scroll = new ContentScroll(box);
            // setWidget() hands the content to the scroll area, which would delete it along with
            // itself; that is the other reason why the next rebuild takes it out first.
            scroll->setWidget(m_content);
            m_content->setAutoFillBackground(false); // the card paints the ground
            m_scroll = scroll;
            l->addWidget(scroll);
        } else {
            m_content->setParent(box);
            l->addWidget(m_content, 0, Qt::AlignTop);
        }
        // Undoes the hide() from the rescue above; an explicitly hidden widget would not appear
        // with its new parent.
        m_content->show();
        return box;
    };
    auto actionsArea = [&](const QMargins& padding) -> QWidget* {
        auto* box = new QWidget(shell);
        auto* wrap = new ActionsWrapLayout(box);
        wrap->setContentsMargins(padding);
        wrap->setLineAlignment(actionsAlign);
        for (const auto& a : std::as_const(m_actions)) {
            if (!a)
                continue;
            a->setParent(box);
            wrap->addWidget(a);
            a->show();
        }
        return box;
    };
    bool hasActions = false;
    // Entries can be null and are skipped. When none is left, the footer is omitted in both forms,
    // with its hairline on the phone.
    for (const auto& a : std::as_const(m_actions))
        hasActions = hasActions || a;

    if (!m_phone) {
        if (QWidget* head = titleWithIcon(shell)) {
            auto* padded = new QWidget(shell);
            auto* l = new QVBoxLayout(padded);
            l->setContentsMargins(titlePadding());
            head->setParent(padded);
            l->addWidget(head);
            column->addWidget(padded);
        }
        column->addWidget(contentArea(contentPadding()));
        if (hasActions)
            column->addWidget(actionsArea(actionsPadding()));
    } else {
        // The phone form has a header even without title and icon, because the close button lives
        // there.
        auto* header = new QWidget(shell);
        header->setMinimumHeight(kPhoneHeaderMin);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(16, 4, 4, 4);
        if (QWidget* head = titleWithIcon(header))
            row->addWidget(head, 1);
        else
            row->addStretch(1);
        auto* close = new QToolButton(header);
        close->setAutoRaise(true);
        close->setIcon(closeIcon());
        close->setIconSize(QSize(18, 18));
        close->setFixedSize(40, 40);
        connect(close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
        m_closeButton = close;
        row->addWidget(close, 0, Qt::AlignVCenter);
        column->addWidget(header);
        column->addWidget(new Hairline(shell));
        column->addWidget(contentArea(QMargins(16, 12, 16, 16)));
        if (hasActions) {
            column->addWidget(new Hairline(shell));
            column->addWidget(actionsArea(QMargins(12, 8, 12, 8)));
        }
    }
    layout()->addWidget(shell);
    shell->show();
    // The close button is new and has no tool tip yet, and the title may have changed the
    // accessible name.
    applyTexts();
    updateGeometry();
    // Already on screen: let the overlay place the new shape.
    if (isVisible() && parentWidget()) {
        if (auto* nav = Navigator::of(this))
            if (auto* route = nav->routeOf(this); route && route->content() == this)
                setGeometry(placeIn(parentWidget()->rect()));
    }
}

void AlertDialog::applyTexts()
{
    if (m_closeButton)
        m_closeButton->setToolTip(Strings::of(QStringLiteral("kit.close")));
    // An untitled dialog is announced by a general translated name rather than by nothing.
    setAccessibleName(m_title.isEmpty() ? Strings::of(QStringLiteral("kit.dialog")) : m_title);
}

bool AlertDialog::event(QEvent* event)
{
    // The base class handles the event first and its answer is returned as it is; placing the card
    // again does not alter it.
    const bool handled = QWidget::event(event);
    // A field, an error or a folded part that shows (or goes) changes what the content asks
    // for: the card takes that size at once rather than keeping the one it opened with.
    if (event->type() == QEvent::LayoutRequest)
        placeAgain();
    return handled;
}

void AlertDialog::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half pixel inset puts the middle of the outline on pixel centres, so a pen of 1 stays
    // sharp and within the widget. The corners outside the path remain transparent.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::dialog, Radii::dialog);
    p.fillPath(path, pal.surface());
    p.setPen(QPen(pal.border(), 1));
    p.drawPath(path);
}

// ---- AppBar ---------------------------------------------------------------------------------

AppBar::AppBar(QWidget* bar, QWidget* parent) : QWidget(parent), m_bar(bar)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    if (m_bar) {
        m_bar->setParent(this);
        // The wrapped bar keeps this height whatever the inset is, which is added above it as a
        // margin.
        m_bar->setFixedHeight(barHeight);
        layout->addWidget(m_bar);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    insetNotifier().listen(this, [this](int) { applyInset(); });
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

QSize AppBar::sizeHint() const
{
    const int w = m_bar ? m_bar->sizeHint().width() : 0;
    return {w, barHeight + titleBarInset()};
}

int AppBar::titleBarInset() { return insetNotifier().value(); }

// Negative values count as 0. Bars pick up the change through the listener set in their
// constructor, so callers need not know them.
void AppBar::setTitleBarInset(int inset) { insetNotifier().set(std::max(0, inset)); }

// Margin and height grow together: an inset of 28 pushes the bar down by 28 and makes the widget
// 28 higher, so the bar itself is not squeezed.
void AppBar::applyInset()
{
    layout()->setContentsMargins(0, titleBarInset(), 0, 0);
    setFixedHeight(barHeight + titleBarInset());
    updateGeometry();
}

void AppBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Covers the inset strip too, so the bar's surface reaches up behind the title bar.
    p.fillRect(rect(), Palette::current().surface());
}

void AlertDialog::placeAgain()
{
    // m_placing stops a nested call while placeIn() or setGeometry() is at work. A hidden dialog
    // is left alone, having no place to correct yet.
    if (m_placing || !isVisible() || !parentWidget())
        return;
    Navigator* nav = Navigator::of(this);
    Route* route = nav ? nav->routeOf(this) : nullptr;
    // Acts just for the dialog that is its route's content, and not once the route is done, so a
    // closing card no longer moves.
    if (!route || route->content() != this || route->isDone())
        return;
    m_placing = true;
    const QRect wanted = placeIn(parentWidget()->rect());
    if (wanted != geometry())
        setGeometry(wanted);
    m_placing = false;
}

} // namespace kv
