#include "kit/controls/offline_marks.h"

#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVariantAnimation>

#include <algorithm>
#include <exception>
#include <memory>

#include "kit/controls/kit_style.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/status_parts.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/help_link.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "offline/offline_hub.h"
#include "offline/outbox.h"
#include "offline/sync_engine.h"
#include "services/api_exception.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

PendingSyncBadge::PendingSyncBadge(QWidget* parent)
    : StatusBadge(Strings::of(u"offline.pending_badge"_s), kit::warningTone(),
                  makeIcon(icon::cloudUpload, kit::warningTone()), false, parent)
{
    setObjectName(u"pendingSyncBadge"_s);
    setToolTip(Strings::of(u"offline.pending_badge_hint"_s));
}

// ---- the offline strip ------------------------------------------------------------------------

namespace {
constexpr int kBannerIcon = 16;
constexpr int kBannerPadding = 6;
constexpr int kBannerIconGap = 8;
} // namespace

OfflineBanner::OfflineBanner(std::function<QString()> zone, QWidget* parent)
    : OfflineBanner(OfflineHub::instance(), std::move(zone), parent)
{}

OfflineBanner::OfflineBanner(OfflineHub* hub, std::function<QString()> zone, QWidget* parent)
    : QWidget(parent), m_hub(hub), m_zone(std::move(zone))
{
    setObjectName(u"offlineBanner"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_link = new QPushButton(this);
    m_link->setObjectName(u"offlineBannerHelp"_s);
    m_link->setFlat(true);
    m_link->setCursor(Qt::PointingHandCursor);
    connect(m_link, &QPushButton::clicked, this, [] { openHelpPage(kHelpPage); });

    m_slide = new QVariantAnimation(this);
    m_slide->setEasingCurve(kit::standardCurve());
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFixedHeight(value.toInt()); });
    setFixedHeight(0);

    if (m_hub) {
        connect(m_hub, &OfflineHub::statusChanged, this, &OfflineBanner::rebuild);
        connect(m_hub, &OfflineHub::cacheNoticeChanged, this, &OfflineBanner::rebuild);
        // A hub that goes away leaves the plain online behaviour.
        connect(m_hub, &QObject::destroyed, this, &OfflineBanner::rebuild, Qt::QueuedConnection);
    }
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &OfflineBanner::applyColours);
    AppLocale::instance().code.listen(this, [this](const QString&) { rebuild(); });
    applyColours();
}

int OfflineBanner::contentHeight() const
{
    const int line = std::max({QFontMetrics(TextStyles::bodySmall()).height(), kBannerIcon,
                               m_link->sizeHint().height() - 2 * kBannerPadding + 4});
    return line + 2 * kBannerPadding;
}

QSize OfflineBanner::sizeHint() const { return {QWidget::sizeHint().width(), height()}; }

QSize OfflineBanner::minimumSizeHint() const { return {0, height()}; }

void OfflineBanner::rebuild()
{
    const SyncSnapshot status = m_hub ? m_hub->status() : SyncSnapshot{};
    const std::optional<QDateTime> notice = m_hub ? m_hub->cacheNotice() : std::nullopt;
    const bool shown = m_hub && offlineBannerShown(status, notice);
    const QString zone = m_zone ? m_zone() : UserTime::defaultZone();
    const QString text = shown ? offlineBannerText(status, notice, zone) : QString();
    const bool changed = shown != m_shown || text != m_text || !m_built;
    m_text = text;
    m_link->setText(Strings::of(u"help.learn_more"_s));
    m_link->setVisible(shown);
    setToolTip(m_text);
    setAccessibleName(m_text);
    if (changed && (shown || m_shown))
        qCDebug(lcUi).noquote() << "offline banner" << (shown ? "shown" : "hidden") << "online" << int(status.online)
                                << "pending" << status.pending;
    m_shown = shown;
    placeLink();
    // The first state is taken as it is: a view that opens offline shows the strip at once.
    slideTo(m_shown ? contentHeight() : 0);
    m_built = true;
    update();
}

void OfflineBanner::slideTo(int target)
{
    const int duration = m_built ? kit::motion(kAnimationMs) : 0;
    if (m_slide->state() == QAbstractAnimation::Running) {
        if (m_slide->endValue().toInt() == target)
            return;
        m_slide->stop();
    }
    if (duration == 0 || height() == target) {
        setFixedHeight(target);
        return;
    }
    m_slide->setDuration(duration);
    m_slide->setStartValue(height());
    m_slide->setEndValue(target);
    m_slide->start();
}

void OfflineBanner::applyColours()
{
    const Palette& pal = Palette::current();
    // The application's sheet sizes every button; the link reads as part of the strip's line.
    const QFont small = TextStyles::bodySmall();
    const QString size = small.pixelSize() > 0 ? QString::number(small.pixelSize()) + u"px"_s
                                               : QString::number(small.pointSizeF()) + u"pt"_s;
    m_link->setFont(small);
    m_link->setStyleSheet(
        u"QPushButton#offlineBannerHelp { color: %1; font-size: %2; font-weight: 600;"
        " text-decoration: underline; border: none; background: transparent; padding: 2px 4px; }"_s.arg(
            pal.accent().name(QColor::HexArgb), size));
    placeLink();
    update();
}

void OfflineBanner::placeLink()
{
    const QSize hint = m_link->sizeHint();
    const int top = (contentHeight() - hint.height()) / 2;
    m_link->setGeometry(width() - Spacing::page() - hint.width(), top, hint.width(), hint.height());
}

void OfflineBanner::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeLink();
}

void OfflineBanner::paintEvent(QPaintEvent*)
{
    if (height() <= 0)
        return;
    QPainter p(this);
    const Palette& pal = Palette::current();
    const QColor warning = kit::warningTone();
    p.fillRect(rect(), kit::withAlpha(warning, kFillOpacity));
    p.fillRect(QRect(0, height() - 1, width(), 1), pal.border());
    // Anchored at the top: while sliding, the bottom of the content is what is cut.
    const int full = contentHeight();
    const int left = Spacing::page();
    drawIcon(p, QRectF(left, (full - kBannerIcon) / 2.0, kBannerIcon, kBannerIcon), icon::cloudOff, warning);
    const int textLeft = left + kBannerIcon + kBannerIconGap;
    const int textRight = (m_link->isVisible() ? m_link->x() : width() - Spacing::page()) - kBannerIconGap;
    if (textRight <= textLeft)
        return;
    p.setFont(TextStyles::bodySmall());
    p.setPen(pal.ink());
    const QFontMetrics metrics(p.font());
    const QString line = metrics.elidedText(m_text, Qt::ElideRight, textRight - textLeft);
    p.drawText(QRect(textLeft, 0, textRight - textLeft, full), Qt::AlignVCenter | Qt::AlignLeft, line);
}

// ---- the status line --------------------------------------------------------------------------

namespace {
constexpr int kStatusDot = 8;
constexpr int kStatusDotGap = 8;
} // namespace

SyncStatusLabel::SyncStatusLabel(QWidget* parent) : SyncStatusLabel(OfflineHub::instance(), parent) {}

SyncStatusLabel::SyncStatusLabel(OfflineHub* hub, QWidget* parent) : QWidget(parent), m_hub(hub)
{
    setObjectName(u"syncStatusLabel"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (m_hub) {
        connect(m_hub, &OfflineHub::statusChanged, this, &SyncStatusLabel::rebuild);
        connect(m_hub, &QObject::destroyed, this, &SyncStatusLabel::rebuild, Qt::QueuedConnection);
    }
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    AppLocale::instance().code.listen(this, [this](const QString&) { rebuild(); });
}

SyncSnapshot SyncStatusLabel::current() const { return m_hub ? m_hub->status() : SyncSnapshot{}; }

QColor SyncStatusLabel::color(const SyncSnapshot& status)
{
    const Palette& pal = Palette::current();
    switch (syncStatusTone(status)) {
    case SyncStatusTone::Error:
        return pal.error();
    case SyncStatusTone::Accent:
        return pal.accent();
    case SyncStatusTone::Success:
        return pal.success();
    case SyncStatusTone::Warning:
        break;
    }
    return pal.warning();
}

QColor SyncStatusLabel::shownColour() const { return color(current()); }

void SyncStatusLabel::rebuild()
{
    m_text = text(current());
    setAccessibleName(m_text);
    setToolTip(m_text);
    updateGeometry();
    update();
}

QSize SyncStatusLabel::sizeHint() const
{
    const QFontMetrics metrics(TextStyles::bodySmall());
    return {kStatusDot + kStatusDotGap + metrics.horizontalAdvance(m_text) + 2, std::max(metrics.height(), kStatusDot)};
}

void SyncStatusLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = shownColour();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(0, (height() - kStatusDot) / 2.0, kStatusDot, kStatusDot));
    p.setFont(TextStyles::bodySmall());
    p.setPen(colour);
    const QRect textBox(kStatusDot + kStatusDotGap, 0, width() - kStatusDot - kStatusDotGap, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(p.font()).elidedText(m_text, Qt::ElideRight, textBox.width()));
}

// ---- the trash bar ----------------------------------------------------------------------------

namespace {

// The failure as the user reads it: a service failure's message, else what it says.
QString undoFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return failureText(e).trimmed();
    } catch (...) {
    }
    return {};
}

QCoro::Task<void> runTrashUndo(QPointer<QWidget> context, std::function<void()> afterRestore, UndoStep undo)
{
    std::exception_ptr failure;
    try {
        co_await undo();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!context)
        co_return;
    if (failure) {
        const QString text =
            QString(Strings::of(u"trash.restore_failed"_s) + u' ' + undoFailureText(failure)).trimmed();
        MessageBar::show(context, text, kErrorBarColour, kSaveMessageTime);
        co_return;
    }
    if (afterRestore)
        afterRestore();
    if (context)
        MessageBar::show(context, Strings::of(u"trash.restored"_s), kSavedBarColour, kSaveMessageTime);
}

// Tells deletions apart whatever form of the resource word the caller has ("journal-rules" as
// in a path, "journal_rules" as in the trash).
QString resourceKey(QString resource) { return resource.replace(u'-', u'_'); }

} // namespace

MessageBar* showTrashSnack(QWidget* context, std::function<void()> afterRestore, UndoStep undo)
{
    if (!context)
        return nullptr;
    QPointer<QWidget> guard(context);
    MessageBar::Action action{Strings::of(u"common.cancel"_s), [guard, afterRestore, undo]() {
                                  launch(runTrashUndo(guard, afterRestore, undo), u"trash undo"_s);
                              }};
    return MessageBar::show(context, Strings::of(u"trash.moved"_s), kNeutralBarColour, kTrashSnackTime,
                            std::move(action));
}

QCoro::Task<void> undoDeletion(QString company, std::int64_t id, QString resource, UndoStep restore)
{
    co_await undoDeletion(OfflineHub::instance(), std::move(company), id, std::move(resource), std::move(restore));
}

QCoro::Task<void> undoDeletion(OfflineHub* hub, QString company, std::int64_t id, QString resource, UndoStep restore)
{
    if (hub) {
        QPointer<OfflineHub> alive(hub);
        const QString wanted = resourceKey(resource);
        Outbox::Change pending;
        for (const auto& change : hub->outbox().forCompany(hub->userScope(), company)) {
            if (change->isPending() && change->op == u"delete" && change->id == id
                && resourceKey(change->resource) == wanted) {
                pending = change;
                break;
            }
        }
        if (pending) {
            const SyncEngine::DiscardResult result = co_await hub->engine().discard(pending);
            if (alive)
                alive->refreshStatus();
            // A deletion whose push landed meanwhile is in the service's trash after all.
            if (result == SyncEngine::DiscardResult::Discarded)
                co_return;
        }
    }
    co_await restore();
}

} // namespace kv
