/*
 * Opens records known only by id and makes a mention of one clickable. Both coroutines take the
 * same path: await the read, show a refusal as an error bar, check that the asking widget is still
 * shown, then hand the record to the caller's function and wait until its view closes. QuickLink
 * wraps a child widget, takes over its mouse events and runs one action on a left click; hovering
 * restyles the labels inside the child.
 */
#include "kit/navigation/quick_open.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "kit/controls/delayed_tip.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "kit/navigation/navigator.h"
#include "theme/palette.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr std::chrono::milliseconds kTipDelay{500};
constexpr std::chrono::seconds kErrorTime{4};

// A view counts as shown while it exists and lies in a window.
bool stillShown(const QPointer<QWidget>& view) { return view && view->window() && view->isVisible(); }

} // namespace

QCoro::Task<void> openThirdPartyById(QWidget* context, Company company, ReadRecord<ThirdParty> read,
                                     ShowThirdPartySheet show)
{
    // The widget may be destroyed while the read is suspended, so a guarded pointer is taken
    // before the first co_await and the raw one is not used after it.
    QPointer<QWidget> view(context);
    std::optional<ThirdParty> party;
    try {
        party = co_await read();
    } catch (const UserFacingFailure& e) {
        if (view)
            MessageBar::show(view, e.userText(), kErrorBarColour, kErrorTime);
        co_return;
    }
    if (!stillShown(view))
        co_return;
    // Calling an empty std::function would throw std::bad_function_call.
    if (!show)
        co_return;
    co_await show(view.data(), std::move(company), std::move(*party));
}

QCoro::Task<void> openEntryById(QWidget* context, DossierToken dossier, ReadRecord<JournalEntry> read,
                                MakeEntryZoom zoom)
{
    QPointer<QWidget> view(context);
    std::optional<JournalEntry> entry;
    try {
        entry = co_await read();
    } catch (const UserFacingFailure& e) {
        if (view)
            MessageBar::show(view, e.userText(), kErrorBarColour, kErrorTime);
        co_return;
    }
    if (!stillShown(view))
        co_return;
    Navigator* navigator = Navigator::of(view);
    if (!zoom || !navigator)
        co_return;
    QWidget* dialog = zoom(std::move(dossier), std::move(*entry));
    if (!dialog)
        co_return;
    DialogOptions options;
    options.name = u"entry_zoom"_s;
    co_await navigator->showDialog(dialog, options);
}

// ---- QuickLink --------------------------------------------------------------------------------

QuickLink::QuickLink(QWidget* child, std::function<void()> action, QString tooltip, QWidget* parent)
    : QWidget(parent), m_child(child), m_action(std::move(action)), m_tooltip(std::move(tooltip))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    // Without an action no cursor, tip or theme connection is set up, and the child keeps its own
    // mouse events.
    if (!m_action)
        return;
    setCursor(Qt::PointingHandCursor);
    // The whole region answers, transparent parts and labels included.
    if (child)
        child->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    if (!m_tooltip.isEmpty())
        m_tip = new DelayedTip(this, kTipDelay, [this] { return m_tooltip; });
    // Running it again with the same state puts the new accent into a lit label.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] { setHover(m_hover); });
}

void QuickLink::setHover(bool hover)
{
    m_hover = hover;
    if (!m_child)
        return;
    // findChildren looks below the child only, so a child that is itself a label is added by hand.
    QList<QLabel*> labels = m_child->findChildren<QLabel*>();
    if (auto* label = qobject_cast<QLabel*>(m_child.data()))
        labels.prepend(label);
    const QString accent = Palette::current().accent().name();
    for (QLabel* label : labels) {
        // The label's own sheet is kept once, before the first restyling; read later, it could
        // already hold the hover rules.
        if (!label->property("kvQuickLinkSheet").isValid())
            label->setProperty("kvQuickLinkSheet", label->styleSheet());
        const QString own = label->property("kvQuickLinkSheet").toString();
        const QString lit = u"color: %1; text-decoration: underline;"_s.arg(accent);
        // An own sheet of "font-weight: 600" gets a semicolon and then the hover rules, which win
        // as the later declarations.
        label->setStyleSheet(hover ? (own.isEmpty() ? lit : own + u';' + lit) : own);
    }
}

void QuickLink::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (m_action)
        setHover(true);
}

void QuickLink::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_pressed = false;
    if (m_action)
        setHover(false);
}

void QuickLink::mousePressEvent(QMouseEvent* event)
{
    if (m_action && event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void QuickLink::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_action && event->button() == Qt::LeftButton && m_pressed) {
        // The press is cleared and the event accepted before the action runs; no member is touched
        // after it returns.
        m_pressed = false;
        event->accept();
        if (rect().contains(event->position().toPoint()))
            m_action();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace kv
