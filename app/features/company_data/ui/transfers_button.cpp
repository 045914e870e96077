/*
 * Shows how many requests wait for a firm as a red badge on a tool button. The timer, the first
 * showing, a change of firm and the closing of the dialog all lead to refreshCount(), which stores
 * the number in m_pending for the tooltip and paintEvent(). Counting is tied to visibility: a
 * hidden button neither asks nor accepts an answer.
 */
#include "features/company_data/ui/transfers_button.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "features/company_data/logic/transfer_rules.h"
#include "features/company_data/ui/transfers_dialog.h"
#include "kit/controls/kit_style.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/app_locale.h"
#include "services/api_client.h"
#include "services/endpoints/transfer.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/screen_action.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kBadgeHeight = 14;
constexpr int kBadgeFont = 9;

} // namespace

TransfersButton::TransfersButton(ApiClient& api, QString firm, std::function<QString()> zone,
                                 std::function<void()> afterClose, QWidget* parent)
    : QToolButton(parent), m_api(api), m_firm(std::move(firm)), m_zone(std::move(zone)),
      m_afterClose(std::move(afterClose))
{
    setIcon(makeIcon(icon::swapHoriz, PaletteRole::ink));
    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, [this] { launch(refreshCount(), u"transfers count"_s); });
    connect(this, &QToolButton::clicked, this, [this] { launch(open(), u"transfers"_s); });
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        setIcon(makeIcon(icon::swapHoriz, PaletteRole::ink));
        update();
    });
    AppLocale::instance().code.listen(this, [this](const QString&) { applyTexts(); });
}

void TransfersButton::applyTexts()
{
    const QString tip = transfers::buttonTooltip(m_pending);
    setToolTip(tip);
    setAccessibleName(tip);
}

void TransfersButton::setFirm(QString firm)
{
    if (firm == m_firm)
        return;
    m_firm = std::move(firm);
    // A count of another firm means nothing here.
    m_pending = 0;
    applyTexts();
    update();
    // The new request also takes a new generation, so an answer still on its way for the old firm
    // is dropped.
    if (isVisible())
        launch(refreshCount(), u"transfers count"_s);
}

void TransfersButton::showEvent(QShowEvent* event)
{
    QToolButton::showEvent(event);
    m_timer->start();
    // Just the first showing asks at once. Later ones restart the timer, so their next count comes
    // after a full interval of 120 seconds.
    if (!m_counted) {
        m_counted = true;
        // Once drawn: the count is asked of a button that is really on screen.
        QTimer::singleShot(0, this, [this] { launch(refreshCount(), u"transfers count"_s); });
    }
}

void TransfersButton::hideEvent(QHideEvent* event)
{
    QToolButton::hideEvent(event);
    m_timer->stop();
}

QCoro::Task<void> TransfersButton::refreshCount()
{
    if (!isVisible())
        co_return;
    QPointer<TransfersButton> self(this);
    // With requests 1 and 2 both running, the answer to 1 finds the counter at 2 and is ignored,
    // even if it arrives last.
    const int generation = ++m_generation;
    const QString firm = m_firm;
    std::optional<int> pending;
    // On any failure the badge keeps its last count; the dialog says what went wrong when opened.
    ActionStep step = [&]() -> QCoro::Task<void> {
        ApiClientTransfer& transfer = m_api.transfer();
        const Json answer = co_await transfer.dossierTransfers(firm);
        pending = transfers::pendingCount(answer);
    };
    // The step writes to locals of this coroutine by reference, which holds because it is awaited
    // here. If it fails, pending stays empty and the old count survives.
    co_await runAction(this, nullptr, std::move(step), ActionKind::read);
    if (!self || !pending || generation != self->m_generation || !self->isVisible())
        co_return;
    m_pending = *pending;
    applyTexts();
    update();
}

QCoro::Task<void> TransfersButton::open()
{
    QPointer<TransfersButton> self(this);
    co_await showTransfersDialog(this, m_api, m_firm, m_zone);
    if (!self)
        co_return;
    if (m_afterClose)
        m_afterClose();
    // Tested again because the owner's callback may have destroyed the button.
    if (self)
        co_await self->refreshCount();
}

void TransfersButton::paintEvent(QPaintEvent* event)
{
    // The button is drawn first so that the badge lies on top of its icon.
    QToolButton::paintEvent(event);
    if (m_pending <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = kit::font(kBadgeFont, 700);
    p.setFont(font);
    const QString count = QString::number(m_pending);
    // Text 5 pixels wide gives the minimum of 14, a circle; text 12 pixels wide gives 20, a pill.
    const int width = std::max(kBadgeHeight, QFontMetrics(font).horizontalAdvance(count) + 8);
    // QRect::right() is one less than the true edge, hence the 1: on a button 40 wide, a badge of
    // 14 starts at 26 and ends at 40.
    const QRectF badge(rect().right() - width + 1, 0, width, kBadgeHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(toneColour(Tone::red));
    p.drawRoundedRect(badge, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
    p.setPen(tone::onTone());
    p.drawText(badge, Qt::AlignCenter, count);
}

} // namespace kv
