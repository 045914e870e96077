/*
 * Shows the service's compliance notifications in a side panel, to be opened, marked, deleted and
 * filtered. load() puts the answer in m_list or a failure in m_error, and rebuild() draws anew
 * from those, the filter and the paging. Rows know nothing of the list: they call functions
 * rebuild() sets on them, which find the notification again by its id. Marking or deleting one
 * changes the list and the screen first, then tells the service, and reads the list again if that
 * fails. Marking or clearing all waits for the service and then loads again.
 */
#include "features/compliance/ui/notifications_panel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QUrl>

#include <span>

#include "features/compliance/ui/compliance_art.h"
#include "features/compliance/ui/failure_page.h"
#include "features/compliance/ui/pull_to_reload.h"
#include "kit/controls/buttons.h"
#include "kit/controls/compliance_parts.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/remote_image.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/icons/icon.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/compliance.h"
#include "services/endpoints/compliance_notifications.h"
#include "session/session.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kAvatar = 36;
// Room for two buttons of 30 px and the 2 px between them, 62 in all. The width is fixed, so the
// text beside does not wrap anew when the buttons appear.
constexpr int kTrailing = 64;

QLinearGradient notificationGradient(const QRectF& box)
{
    QLinearGradient g(box.topLeft(), box.topRight());
    g.setColorAt(0, QColor::fromRgba(brand::kSky));
    g.setColorAt(1, QColor::fromRgba(brand::kViolet));
    return g;
}

// The unread count in white on the notification gradient.
class GradientCount : public QWidget {
public:
    explicit GradientCount(QWidget* parent) : QWidget(parent) { setObjectName(u"cpNotifCount"_s); }
    // Zero hides the pill, and the text is still kept up to date.
    void setCount(int count)
    {
        m_text = QString::number(count);
        setVisible(count > 0);
        // The width follows the text, so the layout has to ask for sizeHint() again.
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(kit::font(11, 700));
        // Six pixels on each side of the text, but at least 20 wide: a digit of 7 px would give 19
        // and gets 20, while a text of 21 px gets 33.
        return {std::max(20, fm.horizontalAdvance(m_text) + 12), fm.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(notificationGradient(box));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setPen(tone::onTone());
        p.setFont(kit::font(11, 700));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// The mark of an unread notification, which a row shows while its buttons are hidden.
class GradientDot : public QWidget {
public:
    explicit GradientDot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(notificationGradient(QRectF(rect())));
        p.drawEllipse(QRectF(rect()));
    }
};

// The dossier's logo on the surface variant (the box stays empty while it loads or when it
// does not), or a building when the dossier has none; the level's icon in a small badge at its
// corner.
class NotificationAvatar : public QWidget {
public:
    NotificationAvatar(QString level, const QString& logo, QWidget* parent)
        : QWidget(parent), m_level(std::move(level)), m_withLogo(!logo.isEmpty())
    {
        setObjectName(u"cpNotifAvatar"_s);
        // Four pixels more than the picture, for the level's badge: it starts at 36 - 14 = 22 and
        // is 18 wide, so it ends at 40.
        setFixedSize(kAvatar + 4, kAvatar + 4);
        if (!logo.isEmpty())
            launch(fetchLogo(QPointer<NotificationAvatar>(this), QUrl(logo)), u"notification logo"_s);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& palette = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setPen(Qt::NoPen);
        p.setBrush(palette.surfaceAlt());
        const QRectF box(0, 0, kAvatar, kAvatar);
        p.drawRoundedRect(box, 10, 10);
        if (!m_withLogo) {
            drawIcon(p, QRectF(8, 8, 20, 20), u"business", PaletteRole::inkMuted);
        } else if (!m_logo.isNull()) {
            // Covering the box: the picture's shorter side fills it, the rest is cut.
            QPainterPath clip;
            clip.addRoundedRect(box, 10, 10);
            p.save();
            p.setClipPath(clip);
            // A logo of 200 by 100 becomes 72 by 36 and is drawn from x = -18, so its middle fills
            // the box and the clip cuts both sides.
            const QImage scaled =
                m_logo.scaled(QSize(kAvatar, kAvatar), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            p.drawImage(QPointF((kAvatar - scaled.width()) / 2.0, (kAvatar - scaled.height()) / 2.0), scaled);
            p.restore();
        }
        const QRectF badge(kAvatar - 14, kAvatar - 14, 18, 18);
        p.setBrush(palette.surface());
        p.drawEllipse(badge);
        // A level other than these two, an empty one included, gets the info icon.
        const QString icon = m_level == u"critical" ? u"error"_s : m_level == u"warning" ? u"warning"_s : u"info"_s;
        drawIcon(p, badge.adjusted(2, 2, -2, -2), icon, cpToneColor(cpToneOf(m_level), palette));
    }

private:
    // Static, with a guarded pointer in place of `this`, because a rebuild may delete the avatar
    // while its picture is still loading.
    static QCoro::Task<void> fetchLogo(QPointer<NotificationAvatar> self, QUrl url)
    {
        const std::optional<QImage> image = co_await RemoteImageLoader::shared().load(url);
        // A picture that does not load leaves the box empty.
        if (self && image && !image->isNull()) {
            self->m_logo = *image;
            self->update();
        }
    }

    QString m_level;
    // Kept apart from m_logo, which is null both when the dossier has no logo and while one is
    // loading.
    bool m_withLogo;
    QImage m_logo;
};

// Empty when the company or its logo is missing or of another type, or when the address is only
// blanks; the avatar then draws the building.
QString companyLogo(const Json& item)
{
    const auto company = item.find("company");
    if (company == item.end() || !company->is_object())
        return {};
    const auto logo = company->find("logo_url");
    return logo != company->end() && logo->is_string() ? QString::fromStdString(logo->get<std::string>()).trimmed()
                                                       : QString();
}

// The button shows only an icon, so the tip serves as its accessible name too.
QToolButton* miniAction(QWidget* parent, const QString& name, QStringView icon, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(makeIcon(icon, PaletteRole::inkMuted));
    b->setIconSize(QSize(16, 16));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    b->setMinimumSize(30, 30);
    return b;
}

QString companyName(const Json& item)
{
    const auto company = item.find("company");
    if (company == item.end() || !company->is_object() || !company->contains("name"))
        return {};
    return cpWord(&company->at("name"));
}

} // namespace

// ---- NotificationRow ---------------------------------------------------------------------

NotificationRow::NotificationRow(const Json& item, QString label, QString ago, QWidget* parent)
    : QWidget(parent), m_read(notificationRead(item))
{
    setObjectName(u"cpNotifRow"_s);
    // Takes the keyboard by Tab and by click, which keyPressEvent() needs in order to see Enter
    // and Delete.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_level = item.contains("level") ? cpWord(&item.at("level")) : QString();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(12);
    row->addWidget(new NotificationAvatar(m_level, companyLogo(item), this), 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* name = new ElidedLabel(companyName(item), this);
    name->setObjectName(u"cpNotifCompany"_s);
    QFont nf = TextStyles::bodyMedium();
    // m_read is set once from the item. A changed mark shows because the panel builds a new row,
    // not because this one is updated.
    nf.setWeight(m_read ? QFont::Medium : QFont::Bold);
    name->setFont(nf);
    // The width of the name is left out of the layout's reckoning, so a long one is elided instead
    // of widening the row.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->addWidget(name);
    m_label = new QLabel(label, this);
    m_label->setObjectName(u"cpNotifLabel"_s);
    // Characters that look like markup are shown as they stand.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(TextStyles::bodySmall());
    text->addWidget(m_label);
    auto* when = new QLabel(ago, this);
    when->setObjectName(u"cpNotifAgo"_s);
    when->setTextFormat(Qt::PlainText);
    when->setFont(TextStyles::labelSmall());
    setTextTone(when, TextTone::muted);
    text->addWidget(when);
    row->addLayout(text, 1);

    auto* trailing = new QWidget(this);
    trailing->setFixedWidth(kTrailing);
    auto* actions = new QHBoxLayout(trailing);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(2);
    actions->addStretch(1);
    // Icon and tip name what a press will do, not the present state: a read notification offers to
    // be marked unread.
    m_toggle = miniAction(trailing, u"cpNotifToggle"_s, m_read ? u"mark_email_unread" : u"check",
                          Strings::of(m_read ? u"cp.notif.mark_unread"_s : u"cp.notif.mark_read"_s));
    m_delete = miniAction(trailing, u"cpNotifDelete"_s, u"close", Strings::of(u"cp.notif.delete"_s));
    m_dot = new GradientDot(trailing);
    actions->addWidget(m_toggle, 0, Qt::AlignTop);
    actions->addWidget(m_delete, 0, Qt::AlignTop);
    actions->addWidget(m_dot, 0, Qt::AlignTop);
    row->addWidget(trailing, 0, Qt::AlignTop);
    // Focus moving onto or off a button is told to the button and not to the row, so the row
    // listens in.
    for (QToolButton* b : {m_toggle, m_delete})
        b->installEventFilter(this);
    connect(m_toggle, &QToolButton::clicked, this, [this] {
        if (onToggleRead)
            onToggleRead();
    });
    connect(m_delete, &QToolButton::clicked, this, [this] {
        if (onDelete)
            onDelete();
    });
    setAccessibleName(companyName(item) + u", "_s + label);
    // Sets the first state. It reads the buttons and the dot, so it has to come after all three
    // are made.
    showActions();
}

// Asks isHidden() and not isVisible(), which would also be false while the panel itself is not on
// screen. The delete button is shown and hidden together with this one.
bool NotificationRow::actionsShown() const { return !m_toggle->isHidden(); }

// Has to run after each change of hover or focus. Hidden buttons are no Tab stops, but the row
// taking the keyboard brings them up, so the next Tab can reach them. Qt has moved the focus
// before it sends the focus events, so the buttons stay while it passes from the row to one of
// them.
void NotificationRow::showActions()
{
    // The buttons are there for the pointer over the row and for the keyboard on it.
    const bool shown = m_hover || hasFocus() || m_toggle->hasFocus() || m_delete->hasFocus();
    m_toggle->setVisible(shown);
    m_delete->setVisible(shown);
    m_dot->setVisible(!shown && !m_read);
}

// Only watches: the event goes on to the button as usual.
bool NotificationRow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        showActions();
    return QWidget::eventFilter(watched, event);
}

// Paints from the back to the front: the delete strip, the unread tint, then the shade for hover
// and focus. The labels and buttons are child widgets and lie above all of it.
void NotificationRow::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::current();
    QPainter p(this);
    if (m_swipe < 0) {
        QColor strip = palette.error();
        strip.setAlphaF(0.12f);
        p.fillRect(rect(), strip);
        drawIcon(p, QRectF(width() - 36, height() / 2.0 - 10, 20, 20), u"delete_outline", PaletteRole::error);
    }
    if (!m_read) {
        QColor tint = palette.accentSoft();
        tint.setAlphaF(palette.roles.dark ? 0.18f : 0.35f);
        // The tint moves with the drag and bares the strip behind it. With a row 360 px wide and a
        // swipe of -30 it covers -30 to 330, which leaves the last 30 px.
        p.fillRect(rect().translated(int(m_swipe), 0), tint);
    }
    if (m_hover || hasFocus()) {
        QColor shade = palette.ink();
        shade.setAlphaF(0.04f);
        p.fillRect(rect(), shade);
    }
}

void NotificationRow::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    showActions();
    update();
    QWidget::enterEvent(event);
}

void NotificationRow::leaveEvent(QEvent* event)
{
    m_hover = false;
    showActions();
    update();
    QWidget::leaveEvent(event);
}

// Only the left button sets m_pressAt, and the move and release handlers do nothing of their own
// without it, so a drag with another button neither swipes nor opens.
void NotificationRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->position();
    QWidget::mousePressEvent(event);
}

void NotificationRow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressAt) {
        // Only a drag to the left counts: 12 px to the right gives 0, and nothing is bared.
        m_swipe = std::min(0.0, event->position().x() - m_pressAt->x());
        update();
    }
    QWidget::mouseMoveEvent(event);
}

// Tells a swipe from a click by the distance along x. A release at least kSwipeDistance to the
// left deletes; one less than 8 px away and still inside the row opens; anything else, such as 20
// px to the right, only puts the row back.
void NotificationRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressAt) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const double dx = event->position().x() - m_pressAt->x();
    // The drag is ended before either function is called, since both may lead to this row being
    // replaced.
    m_pressAt.reset();
    m_swipe = 0;
    update();
    if (dx <= -kSwipeDistance) {
        if (onDelete)
            onDelete();
    } else if (std::abs(dx) < 8 && rect().contains(event->position().toPoint()) && onOpen) {
        onOpen();
    }
}

void NotificationRow::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    showActions();
    update();
}

void NotificationRow::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    showActions();
    update();
}

// A key that was acted on stops here. Others, and these while their function is unset, go to the
// base class, which lets them pass on to the parent.
void NotificationRow::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onOpen) {
        onOpen();
        return;
    }
    if (event->key() == Qt::Key_Delete && onDelete) {
        onDelete();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- NotificationsPanel ------------------------------------------------------------------

NotificationsPanel::NotificationsPanel(ApiClient& api, ComplianceBellHost host, QWidget* parent)
    : QWidget(parent), m_api(api), m_host(std::move(host))
{
    setObjectName(u"cpNotificationsPanel"_s);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 14, 10, 8);
    auto* title = new QLabel(Strings::of(u"cp.notif.title"_s), this);
    QFont tf = TextStyles::titleMedium();
    tf.setWeight(QFont::Bold);
    title->setFont(tf);
    header->addWidget(title);
    m_count = new GradientCount(this);
    header->addSpacing(8);
    header->addWidget(m_count);
    header->addStretch(1);
    m_menu = miniAction(this, u"cpNotifMenu"_s, u"more_vert", Strings::of(u"cp.notif.manage"_s));
    connect(m_menu, &QToolButton::clicked, this, [this] { openMenu(); });
    header->addWidget(m_menu);
    auto* close = miniAction(this, u"cpNotifClose"_s, u"close", Strings::of(u"common.close"_s));
    // onClose is set from outside after the panel is made, so it is tested at each press. No token
    // means closed without choosing a dossier.
    connect(close, &QToolButton::clicked, this, [this] {
        if (onClose)
            onClose(std::nullopt);
    });
    header->addWidget(close);
    column->addLayout(header);

    auto* chips = new QHBoxLayout;
    chips->setContentsMargins(18, 0, 18, 8);
    chips->setSpacing(8);
    m_all = makeButton(u"cpNotifFilterAll"_s, ButtonVariant::Tonal, this);
    m_all->setText(Strings::of(u"cp.notif.filter_all"_s));
    m_unreadChip = makeButton(u"cpNotifFilterUnread"_s, ButtonVariant::Tonal, this);
    m_unreadChip->setText(Strings::of(u"cp.notif.filter_unread"_s));
    for (QPushButton* chip : {m_all, m_unreadChip}) {
        // A press flips a checkable button by itself, even the one already chosen. rebuild() sets
        // both from m_unreadOnly afterwards, so one of them is always checked.
        chip->setCheckable(true);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    connect(m_all, &QPushButton::clicked, this, [this] { setUnreadOnly(false); });
    connect(m_unreadChip, &QPushButton::clicked, this, [this] { setUnreadOnly(true); });
    column->addLayout(chips);

    // The banner exists only when the host can open the link requests. Elsewhere m_banner has to
    // be tested before it is used.
    if (m_host.openLinkRequests) {
        m_banner = new QWidget(this);
        m_banner->setObjectName(u"cpLinkBanner"_s);
        m_banner->setAttribute(Qt::WA_StyledBackground);
        auto* line = new QHBoxLayout(m_banner);
        line->setContentsMargins(12, 8, 8, 8);
        auto* icon = new QLabel(m_banner);
        setIconPixmap(icon, u"link", PaletteRole::accent, 18);
        line->addWidget(icon);
        m_bannerText = new QLabel(m_banner);
        m_bannerText->setObjectName(u"cpLinkBannerText"_s);
        line->addWidget(m_bannerText, 1);
        auto* view = makeButton(u"cpLinkView"_s, ButtonVariant::Text, m_banner);
        view->setText(Strings::of(u"lr.view"_s));
        connect(view, &QPushButton::clicked, this, [this] {
            if (closeThen)
                closeThen(m_host.openLinkRequests);
        });
        line->addWidget(view);
        auto* holder = new QHBoxLayout;
        holder->setContentsMargins(14, 0, 14, 8);
        holder->addWidget(m_banner);
        column->addLayout(holder);
        const QColor soft = Palette::current().accentSoft();
        QColor tint = soft;
        tint.setAlphaF(Palette::current().roles.dark ? 0.35f : 0.60f);
        applyStyle(m_banner, {StyleRule(u"QWidget#cpLinkBanner"_s).background(tint).radius(10)});
        // The number handed over is ignored, as applyCounts() reads the current one. The banner
        // follows it while the panel is open, without the rows being rebuilt.
        if (m_host.session)
            LinkRequests::pendingOf(*m_host.session).listen(this, [this](int) { applyCounts(); });
    }
    column->addWidget(new BarDivider(1, 0, this));

    auto* body = new QWidget(this);
    m_body = new QStackedLayout(body);
    // Has to be added first: rebuild() reaches the spinner by its index, 0, and the other pages by
    // pointer.
    m_body->addWidget(centredSpinner(body));
    m_errorPage = new QWidget(body);
    // showFailureOn() needs a page that already has a layout; this one installs itself on the
    // page.
    new QVBoxLayout(m_errorPage);
    m_body->addWidget(m_errorPage);
    m_emptyPage = new CpEmptyState(cpart::bell(), Strings::of(u"cp.notif.empty_title"_s),
                                   Strings::of(u"cp.notif.empty"_s), std::nullopt, true, body);
    m_body->addWidget(m_emptyPage);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"cpNotifScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listPage = new QWidget;
    m_rows = new QVBoxLayout(m_listPage);
    m_rows->setContentsMargins(0, 6, 0, 6);
    m_rows->setSpacing(0);
    scroll->setWidget(m_listPage);
    // The stack holds this wrapper and not the scroll area, so m_pull is what rebuild() brings
    // forward for the list.
    m_pull = new PullToReload(
        scroll, [this] { launch(load(), u"notifications"_s); }, body);
    m_body->addWidget(m_pull);
    column->addWidget(body, 1);

    if (m_host.openAlerts) {
        column->addWidget(new BarDivider(1, 0, this));
        auto* footer = new QHBoxLayout;
        footer->setContentsMargins(14, 10, 14, 12);
        auto* all = makeButton(u"cpNotifAllAlerts"_s, ButtonVariant::Outlined, this);
        all->setText(Strings::of(u"cp.notif.all_alerts"_s));
        all->setIcon(makeIcon(u"shield", PaletteRole::ink));
        connect(all, &QPushButton::clicked, this, [this] {
            if (closeThen)
                closeThen(m_host.openAlerts);
        });
        footer->addWidget(all, 1);
        column->addLayout(footer);
    }
    // Comes last because rebuild() touches the chips, the counts and the pages made above. Nothing
    // is loaded yet, so it shows the spinner, and the load then starts.
    rebuild();
    launch(load(), u"notifications"_s);
}

QList<NotificationRow*> NotificationsPanel::rows() const
{
    // The rows the list shows now, not those a rebuild let go and are yet to be deleted.
    QList<NotificationRow*> out;
    // The layout also holds dividers, perhaps the show-more button, and a stretch, whose widget()
    // is null. The cast lets only rows through.
    for (int i = 0; i < m_rows->count(); ++i)
        if (auto* row = qobject_cast<NotificationRow*>(m_rows->itemAt(i)->widget()))
            out << row;
    return out;
}

// Filters what is already there without asking the service. The paging starts over, so rows opened
// up under one filter do not carry over to the other.
void NotificationsPanel::setUnreadOnly(bool on)
{
    m_unreadOnly = on;
    m_paging.reset();
    rebuild();
}

// Brings the unread count and the link banner up to date. Apart from the rows, so that a change in
// the link requests alone can call it.
void NotificationsPanel::applyCounts()
{
    // The constructor put a GradientCount in m_count. The class declares no Q_OBJECT, so a
    // static_cast is used.
    static_cast<GradientCount*>(m_count)->setCount(m_list.unread());
    if (m_banner) {
        // Without a session there is nothing to count, and zero hides the banner.
        const int pending = m_host.session ? LinkRequests::pendingOf(*m_host.session).value() : 0;
        m_banner->setVisible(pending > 0);
        m_bannerText->setText(pending == 1 ? Strings::of(u"lr.bell_one"_s)
                                           : Strings::of(u"lr.bell_many"_s, {{u"count"_s, QString::number(pending)}}));
    }
}

// Draws the panel from its fields and has to follow each change of them. The first that holds
// decides the page: a failure, nothing loaded yet, nothing to list, the rows. Rows are not patched
// but made anew, so no pointer to one may be kept across a call.
void NotificationsPanel::rebuild()
{
    m_all->setChecked(!m_unreadOnly);
    m_unreadChip->setChecked(m_unreadOnly);
    setButtonVariant(m_all, m_unreadOnly ? ButtonVariant::Tonal : ButtonVariant::Filled);
    setButtonVariant(m_unreadChip, m_unreadOnly ? ButtonVariant::Filled : ButtonVariant::Tonal);
    applyCounts();
    // Ends the reloading sign that load() put up.
    m_pull->setReloading(false);
    // Stands before the list on purpose of order: a failed reload covers rows loaded earlier, and
    // the notice stays, also when the filter changes, until a load succeeds.
    if (m_error) {
        showFailureOn(m_errorPage, *m_error, [this] { launch(load(), u"notifications"_s); });
        m_body->setCurrentWidget(m_errorPage);
        return;
    }
    if (!m_list.loaded()) {
        m_body->setCurrentIndex(0);
        return;
    }
    // Positions in m_list.items(), not the items themselves, so with the unread filter on they may
    // have gaps.
    const std::vector<int> listed = m_list.shown(m_unreadOnly);
    if (listed.empty()) {
        m_body->setCurrentWidget(m_emptyPage);
        return;
    }
    // The keyboard stays on the notification it was on (or on its place) across the rebuild.
    std::optional<int> focusedAt;
    // Read before the old rows are hidden, as hiding the focused one would move the keyboard on.
    // The place counts rows only and skips the dividers between them.
    if (QWidget* focused = QApplication::focusWidget(); focused && m_listPage->isAncestorOf(focused)) {
        int place = 0;
        for (int i = 0; i < m_rows->count(); ++i)
            if (auto* row = qobject_cast<NotificationRow*>(m_rows->itemAt(i)->widget())) {
                if (row == focused || row->isAncestorOf(focused))
                    focusedAt = place;
                ++place;
            }
    }
    // The button is among the widgets let go below.
    m_more = nullptr;
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Leaves the screen at once, since the deletion waits for the event loop.
            w->hide();
            w->deleteLater(); // a row may be the sender of the change that rebuilds
        }
        delete item;
    }
    // A view into `listed`, which has to stay unchanged and alive until the rows are made.
    const std::span<const int> shown(listed.data(), std::size_t(m_paging.shown(int(listed.size()))));
    const QString zone = Session::zoneOf(m_host.session);
    // Taken once, so the ages of all rows are reckoned from the same moment.
    const QDateTime now = nowFrom(m_host.now).toUTC();
    bool first = true;
    // After a press on show-more the keyboard goes to the first row it revealed. The value is used
    // once, so later rebuilds keep to the row in focus.
    if (m_focusAfterMore) {
        focusedAt = m_focusAfterMore;
        m_focusAfterMore.reset();
    }
    // Deleting the last of three rows from the keyboard leaves place 2 with two rows, and min(2,
    // 1) puts the keyboard on the new last one.
    if (focusedAt)
        focusedAt = std::min(*focusedAt, int(shown.size()) - 1);
    // By reference, because the address of `index` less the start of the view gives the row's
    // place further down. A copy would break that sum.
    for (const int& index : shown) {
        const Json& item = m_list.items()[std::size_t(index)];
        if (!first) {
            auto* divider = new QWidget(m_listPage);
            divider->setFixedHeight(1);
            auto* line = new QHBoxLayout(divider);
            line->setContentsMargins(64, 0, 0, 0);
            line->addWidget(new BarDivider(1, 0, divider));
            m_rows->addWidget(divider);
        }
        first = false;
        const Json* created = item.contains("created_at") ? &item.at("created_at") : nullptr;
        auto* row = new NotificationRow(item, notificationLabel(item, zone), cpAgo(created, now, zone), m_listPage);
        const QPointer<NotificationsPanel> self(this);
        // Rows act on the notification they show: find it again by id, as the list may change.
        const auto id = notificationId(item);
        // An index taken now would point at another notification once one before it is deleted.
        // With an id the list is searched at the moment of the press, and -1, when it is no longer
        // there, makes the action do nothing. Without an id only the index from the time of
        // building is left.
        const auto indexNow = [this, id, index]() -> int {
            const auto& items = m_list.items();
            for (int i = 0; i < int(items.size()); ++i)
                if (id && notificationId(items[std::size_t(i)]) == id)
                    return i;
            return id ? -1 : index;
        };
        // The three actions work out the index when they are pressed, not here.
        row->onOpen = [this, indexNow] { launch(openItem(indexNow()), u"open notification"_s); };
        row->onToggleRead = [this, indexNow] { launch(toggleRead(indexNow()), u"notification read"_s); };
        row->onDelete = [this, indexNow] { launch(remove(indexNow()), u"notification delete"_s); };
        m_rows->addWidget(row);
        if (focusedAt && *focusedAt == int(&index - shown.data()))
            row->setFocus();
    }
    if (shown.size() < listed.size()) {
        m_more = makeShowMoreButton(u"cpNotifMore"_s, m_listPage);
        showRowsLeft(m_more, int(listed.size() - shown.size()));
        // With 20 rows shown the places run from 0 to 19, so 20 is the first one that appears
        // next.
        const int firstNew = int(shown.size());
        connect(m_more, &QPushButton::clicked, this, [this, firstNew] {
            m_paging.more();
            m_focusAfterMore = firstNew;
            rebuild();
        });
        m_rows->addWidget(m_more, 0, Qt::AlignHCenter);
    }
    // Takes up the spare height, so a short list stays at the top.
    m_rows->addStretch(1);
    m_body->setCurrentWidget(m_pull);
}

// Reads the whole list from the service. A failure leaves m_list as it was and only sets m_error;
// a success replaces the list and clears the failure.
QCoro::Task<void> NotificationsPanel::load()
{
    QPointer<NotificationsPanel> self(this);
    // Numbers the loads, so that of several running at once only the one started last is applied.
    // The test after the wait covers answers and failures alike, and looks at `self` before it
    // touches a member.
    const int generation = ++m_loads;
    // Only a list already on screen gets the reloading sign; before the first answer the spinner
    // page does that work.
    m_pull->setReloading(m_list.loaded());
    std::optional<Json> answer;
    QString failure;
    try {
        answer = co_await m_api.compliance().complianceNotifications();
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self || generation != m_loads)
        co_return;
    if (answer) {
        m_list.load(*answer);
        m_error.reset();
    } else {
        m_error = failure;
    }
    rebuild();
}

// Makes one change at the service and reads the list again after a failure, or in any case with
// reloadAlways. `call` is taken by value, so the closure and the ids in it live in this coroutine
// until the answer is in.
QCoro::Task<void> NotificationsPanel::tell(std::function<QCoro::Task<Json>()> call, bool reloadAlways)
{
    QPointer<NotificationsPanel> self(this);
    // Carries the outcome out of the handler, because C++ allows no co_await inside a catch block
    // and the reload has to wait.
    bool ok = false;
    try {
        co_await call();
        ok = true;
    } catch (const std::exception&) {
        // Put right below, by reading the list again.
    }
    if (self && (reloadAlways || !ok))
        co_await self->load();
}

// None for an index outside the list, such as the -1 of a notification that is gone. An item
// without an id gives an empty list instead, which callers do not take as a reason to stop.
std::optional<std::vector<std::int64_t>> NotificationsPanel::idsAt(int index) const
{
    const auto& items = m_list.items();
    if (index < 0 || index >= int(items.size()))
        return std::nullopt;
    std::vector<std::int64_t> ids;
    if (const auto id = notificationId(items[std::size_t(index)]))
        ids.push_back(*id);
    return ids;
}

// Shows the new mark at once and tells the service afterwards. If the call fails, tell() loads the
// list again, and the screen returns to what the service holds.
QCoro::Task<void> NotificationsPanel::toggleRead(int index)
{
    const std::optional<std::vector<std::int64_t>> ids = idsAt(index);
    if (!ids)
        co_return;
    // The state before the change chooses the call: what was read is now to be unread, and the
    // other way round.
    const bool wasRead = m_list.toggleRead(index);
    rebuild();
    ApiClientComplianceNotifications& calls = m_api.complianceNotifications();
    // Holds the endpoint and a copy of the ids, but not the panel, which may be gone before the
    // call ends.
    std::function<QCoro::Task<Json>()> call = [&calls, ids = *ids, wasRead] {
        return wasRead ? calls.unreadComplianceNotifications(ids) : calls.readComplianceNotifications(ids);
    };
    co_await tell(std::move(call));
}

QCoro::Task<void> NotificationsPanel::remove(int index)
{
    // The ids are taken before the removal, after which the same index would name the next
    // notification.
    const std::optional<std::vector<std::int64_t>> ids = idsAt(index);
    if (!ids)
        co_return;
    m_list.remove(index);
    rebuild();
    ApiClientComplianceNotifications& calls = m_api.complianceNotifications();
    std::function<QCoro::Task<Json>()> call = [&calls, ids = *ids] { return calls.deleteComplianceNotifications(ids); };
    co_await tell(std::move(call));
}

// Marks an unread notification as read, waits for that call to end, then closes the panel with the
// dossier's token. A dossier without a usable token closes it with none, as the close button does.
// The list is not redrawn, since the panel is on its way out.
QCoro::Task<void> NotificationsPanel::openItem(int index)
{
    const auto& items = m_list.items();
    if (index < 0 || index >= int(items.size()))
        co_return;
    // A copy, since the list may be replaced, or the panel destroyed, during the wait below.
    const Json item = items[std::size_t(index)];
    QPointer<NotificationsPanel> self(this);
    if (!notificationRead(item)) {
        try {
            const auto id = notificationId(item);
            if (id) {
                std::vector<std::int64_t> ids{*id};
                co_await m_api.complianceNotifications().readComplianceNotifications(ids);
            }
        } catch (const std::exception&) {
            // Opening the dossier matters more than the mark.
        }
    }
    if (!self)
        co_return;
    std::optional<QString> token;
    const auto company = item.find("company");
    if (company != item.end() && company->is_object() && company->contains("token") && company->at("token").is_string())
        token = cpWord(&company->at("token"));
    if (onClose)
        onClose(token);
}

// Changes nothing on screen by itself: the list is read again after the call, whether it succeeded
// or not, and that redraws the marks.
QCoro::Task<void> NotificationsPanel::markAll()
{
    ApiClientComplianceNotifications& calls = m_api.complianceNotifications();
    std::function<QCoro::Task<Json>()> call = [&calls] {
        return calls.readComplianceNotifications(std::nullopt, true);
    };
    co_await tell(std::move(call), true);
}

// `scope` is u"read" or u"all", as the menu passes it. The list is read again afterwards in either
// outcome.
QCoro::Task<void> NotificationsPanel::clear(QString scope)
{
    ApiClientComplianceNotifications& calls = m_api.complianceNotifications();
    std::function<QCoro::Task<Json>()> call = [&calls, scope] {
        return calls.deleteComplianceNotifications(std::nullopt, scope);
    };
    co_await tell(std::move(call), true);
}

// Built anew at each press, so what is enabled follows the list as it stands when the menu opens.
void NotificationsPanel::openMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(u"cpNotifMenuPopup"_s);
    // popup() returns at once, so the menu cannot be deleted here and does it itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* all = menu->addAction(makeIcon(u"done_all", PaletteRole::ink), Strings::of(u"cp.notif.mark_all"_s));
    all->setEnabled(m_list.unread() > 0);
    connect(all, &QAction::triggered, this, [this] { launch(markAll(), u"notifications read"_s); });
    QAction* read =
        menu->addAction(makeIcon(u"delete_outline", PaletteRole::ink), Strings::of(u"cp.notif.clear_read"_s));
    read->setEnabled(m_list.anyRead());
    connect(read, &QAction::triggered, this, [this] { launch(clear(u"read"_s), u"notifications clear"_s); });
    QAction* every =
        menu->addAction(makeIcon(u"cleaning_services", PaletteRole::error), Strings::of(u"cp.notif.clear_all"_s));
    every->setEnabled(m_list.loaded() && !m_list.items().empty());
    connect(every, &QAction::triggered, this, [this] { launch(clear(u"all"_s), u"notifications clear"_s); });
    // The lower left corner of the button, in screen coordinates.
    menu->popup(m_menu->mapToGlobal(QPoint(0, m_menu->height())));
}

// ---- NotificationsPanelPage --------------------------------------------------------------

NotificationsPanelPage::NotificationsPanelPage(NotificationsPanel* panel, QWidget* parent)
    : SidePanelPage(panel, &NotificationsPanel::widthFor, 1.0, parent), m_panel(panel)
{
    setObjectName(u"cpNotificationsPage"_s);
    // The page answers with the token of the dossier to open, or with nothing when the panel was
    // merely closed.
    m_panel->onClose = [this](std::optional<QString> token) {
        close(token ? std::optional<QVariant>(*token) : std::nullopt);
    };
}

} // namespace kv
