#include "kit/controls/live_results.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTimer>
#include <QVariantAnimation>

#include "kit/controls/motion.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"

namespace kv {

LiveResultsBase::LiveResultsBase(LiveQueryBase* query, std::function<void()> retry, QWidget* parent)
    : QWidget(parent), m_query(query), m_retry(std::move(retry))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The strip keeps its 2 points whether shown or not, so the rows never jump.
    m_strip = new QProgressBar(this);
    m_strip->setRange(0, 0);
    m_strip->setTextVisible(false);
    m_strip->setFixedHeight(2);
    m_strip->setObjectName(QStringLiteral("liveResultsStrip"));
    m_stripOpacity = new QGraphicsOpacityEffect(m_strip);
    m_stripOpacity->setOpacity(0);
    m_strip->setGraphicsEffect(m_stripOpacity);
    m_stripAnimation = new QVariantAnimation(this);
    connect(m_stripAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_stripOpacity->setOpacity(v.toDouble()); });
    column->addWidget(m_strip);

    // The bodies are stacked by hand: during a cross-fade both fill the area, the incoming
    // one on top.
    m_area = new QWidget(this);
    m_area->installEventFilter(this);
    column->addWidget(m_area, 1);

    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setEasingCurve(Motion::standardCurve());
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        if (m_current)
            if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_current->graphicsEffect()))
                setFadeOpacity(effect, t);
        if (m_outgoing)
            if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_outgoing->graphicsEffect()))
                setFadeOpacity(effect, 1 - t);
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_outgoing)
            m_outgoing->deleteLater();
        m_outgoing = nullptr;
        if (m_current)
            m_current->setGraphicsEffect(nullptr);
        traceSettled();
    });

    if (query)
        connect(query, &LiveQueryBase::changed, this, &LiveResultsBase::refresh);
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &LiveResultsBase::retranslate);
}

void LiveResultsBase::retranslate()
{
    if (!m_query)
        return;
    if (m_body == Body::rows && hasValue()) {
        if (QWidget* rows = buildRows())
            replaceBody(rows, Body::rows);
    }
    else if (m_body == Body::error && hasError())
        replaceBody(new ErrorMessage(errorText(), m_retry, m_area), Body::error);
}

LiveResultsBase* LiveResultsBase::around(QWidget* w)
{
    for (QWidget* at = w ? w->parentWidget() : nullptr; at; at = at->parentWidget())
        if (auto* results = qobject_cast<LiveResultsBase*>(at))
            return results;
    return nullptr;
}

void LiveResultsBase::traceSettled() const
{
    // Until then the body going out still holds its controls, which Tab can reach.
    if (!objectName().isEmpty())
        qCDebug(lcUi).noquote() << "results settled" << objectName();
}

void LiveResultsBase::refresh()
{
    if (!m_query)
        return;
    const bool value = hasValue();
    const bool error = hasError();
    const bool loading = m_query->loading();
    setStrip(loading && value);

    if (!value) {
        m_rowsGeneration = -1;
        if (error) {
            // The message can change between two failures; the panel is cheap to build again.
            replaceBody(new ErrorMessage(errorText(), m_retry, m_area), Body::error);
        } else if (m_body != Body::spinner) {
            replaceBody(centredSpinner(m_area), Body::spinner);
        }
        return;
    }
    // Rows are rebuilt for every accepted answer (and every direct set), never for a run
    // that merely starts or a refresh that fails: those keep what is on screen.
    const bool accepted = !loading && !error;
    if (m_body == Body::rows && (!accepted || m_rowsGeneration == m_query->generation()))
        return;
    // Rows built from an older value while a run is in flight (a view made mid-run) belong to
    // no generation: that run's own answer must still replace them.
    m_rowsGeneration = accepted ? m_query->generation() : -1;
    QWidget* rows = buildRows();
    // None: the rows shown already show this value (the builder says so only over its own rows).
    // They stay, and the press in progress on one of their controls with them.
    if (!rows) {
        // Told once those who follow the same answer have shown it too, as a new body is.
        QTimer::singleShot(0, this, [this] {
            if (!m_outgoing)
                traceSettled();
        });
        return;
    }
    replaceBody(rows, Body::rows);
}

void LiveResultsBase::replaceBody(QWidget* incoming, Body kind)
{
    // Whoever was working in the rows keeps their place in the new ones: the control they
    // acted on (now perhaps named otherwise, as "Ignore" becoming "Restore") takes the
    // keyboard again. While a row is busy its control may refuse the keyboard; the place is
    // then held for the next rows, as long as the keyboard has gone nowhere else meanwhile.
    // Rows that make themselves again in place use the same hold (`focusHold`).
    FocusPath focus = m_body == Body::rows ? m_focus.capture(m_current) : FocusPath();
    m_fade->stop();
    if (m_outgoing)
        m_outgoing->deleteLater();
    m_outgoing = m_current;
    m_current = incoming;
    m_body = kind;
    incoming->setParent(m_area);
    incoming->setGeometry(m_area->rect());
    incoming->show();
    incoming->raise();
    if (kind == Body::rows)
        m_focus.restore(std::move(focus), incoming);

    const int ms = Motion::of(kCrossFadeMs);
    if (!m_outgoing || ms == 0) {
        if (m_outgoing)
            m_outgoing->deleteLater();
        m_outgoing = nullptr;
        traceSettled();
        return;
    }
    auto* inEffect = new QGraphicsOpacityEffect(incoming);
    setFadeOpacity(inEffect, 0);
    incoming->setGraphicsEffect(inEffect);
    auto* outEffect = new QGraphicsOpacityEffect(m_outgoing);
    setFadeOpacity(outEffect, 1);
    m_outgoing->setGraphicsEffect(outEffect);
    m_fade->setDuration(ms);
    m_fade->start();
}

void LiveResultsBase::setStrip(bool shown)
{
    if (shown == m_stripWanted && m_stripAnimation->state() != QAbstractAnimation::Running)
        return;
    m_stripWanted = shown;
    m_stripAnimation->stop();
    const double target = shown ? 1.0 : 0.0;
    const int ms = Motion::of(kStripMs);
    if (ms == 0) {
        m_stripOpacity->setOpacity(target);
        return;
    }
    m_stripAnimation->setStartValue(m_stripOpacity->opacity());
    m_stripAnimation->setEndValue(target);
    m_stripAnimation->setDuration(ms);
    m_stripAnimation->start();
}

bool LiveResultsBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_area || event->type() != QEvent::Resize)
        return QWidget::eventFilter(watched, event);
    const QRect area = m_area->rect();
    if (m_current)
        m_current->setGeometry(area);
    if (m_outgoing)
        m_outgoing->setGeometry(area);
    return false;
}

} // namespace kv
