/*
 * Draws the Peppol glyph in the colour of a registration, still or animated, and builds the panel
 * of a look-up's answer. In the animated mark, setState() records the new state, starts the swap
 * and hands the pending flag to a PeppolPulse; both animations merely ask for repaints, and
 * paintEvent() reads their current values to work out opacity and size. The look-up panel is built
 * once in its constructor from the result it is given, and afterwards only its document chips
 * grow, on request. Colours of the marks are looked up at each paint, so a theme change needs no
 * more than an update().
 */
#include "kit/controls/peppol_marks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <chrono>
#include <memory>

#include "kit/controls/flow_layout.h"
#include "kit/controls/list_paging.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/motion.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/peppol_glyph.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "l10n/word_text.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr std::chrono::milliseconds kPeppolCopiedTime{3000};
constexpr int kPeppolPulseMs = 900; // each way
constexpr int kPeppolSwapMs = 420;

QColor mutedInk() { return Palette::current().inkMuted(); }

} // namespace

QLabel* peppolMuted(const QString& text, TextStyle style)
{
    auto* label = styledLabel(text, style);
    setTextTone(label, TextTone::muted);
    label->setWordWrap(true);
    return label;
}

QLabel* peppolMono(const QString& text, int pixelSize)
{
    auto* label = styledLabel(text, TextStyle::amount);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    return label;
}

QColor peppolRegisteredColour() { return QColor::fromRgba(brand::kViolet); }

QIcon peppolIcon(int size, const QColor& colour)
{
    // Drawn at twice the size for sharp edges on dense screens: size 16 makes 32x32 pixels. The
    // ratio is set before the painter opens, so the glyph is still placed in 16x16 units. The
    // colour is fixed in the pixels, so a new theme needs a new icon.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(2);
    QPainter p(&pixmap);
    paintPeppolGlyph(p, QRectF(0, 0, size, size), colour);
    return QIcon(pixmap);
}

QColor peppolMarkColour(std::optional<bool> registered)
{
    // Comparing the optional with true is false for none as well as for false. Below, `registered`
    // is tested for having a value, not for being true: false gives 0.45 and none gives 0.25.
    if (registered == true)
        return peppolRegisteredColour();
    QColor muted = mutedInk();
    muted.setAlphaF(registered ? 0.45f : 0.25f);
    return muted;
}

PeppolMark::PeppolMark(int size, bool registered, QWidget* parent) : QWidget(parent), m_size(size)
{
    setObjectName(u"peppolMark"_s);
    setFixedSize(size, size);
    setRegistered(registered);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

void PeppolMark::setRegistered(bool registered, const QString& tooltip)
{
    m_registered = registered;
    // A call without a tooltip puts the standard text back, replacing one given earlier.
    setToolTip(!tooltip.isEmpty()
                   ? tooltip
                   : Strings::of(registered ? u"peppol.lookup_registered"_s : u"peppol.lookup_not_registered"_s));
    update();
}

void PeppolMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintPeppolGlyph(p, QRectF(0, 0, m_size, m_size), peppolMarkColour(m_registered));
}

QString animatedPeppolMarkTooltip(std::optional<bool> registered, bool pending)
{
    // Pending goes first: a party already known as registered still reads as being checked while a
    // new check is due.
    if (pending)
        return Strings::of(u"peppol.lookup_pending"_s);
    if (!registered)
        return Strings::of(u"peppol.lookup_unknown"_s);
    return Strings::of(*registered ? u"peppol.lookup_registered"_s : u"peppol.lookup_not_registered"_s);
}

AnimatedPeppolMark::AnimatedPeppolMark(int size, std::optional<bool> registered, bool pending, QWidget* parent)
    : QWidget(parent), m_size(size), m_registered(registered), m_pending(pending)
{
    setObjectName(u"animatedPeppolMark"_s);
    setFixedSize(size, size);
    setToolTip(animatedPeppolMarkTooltip(m_registered, m_pending));
    applyPulse();
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    // The tooltip is stored as finished text, so a change of language has to set it again.
    AppLocale::instance().code.listen(
        this, [this](const QString&) { setToolTip(animatedPeppolMarkTooltip(m_registered, m_pending)); });
}

PeppolPulse::PeppolPulse(QObject* parent) : QObject(parent) {}

void PeppolPulse::setRunning(bool on)
{
    // Set before anything else because the handler of `finished` reads it to decide whether to go
    // on.
    m_wanted = on;
    const int ms = Motion::of(kPeppolPulseMs);
    // A duration of 0 means no motion: the pulse then does not start, and one already running
    // falls through to the stop below.
    if (on && ms > 0) {
        // Made and connected once; later runs reuse it, so the handlers are not connected twice.
        if (!m_animation) {
            m_animation = new QVariantAnimation(this);
            m_animation->setStartValue(0.25);
            m_animation->setEndValue(0.9);
            m_animation->setEasingCurve(QEasingCurve::InOutCubic);
            connect(m_animation, &QVariantAnimation::valueChanged, this, &PeppolPulse::changed);
            // Forwards, then backwards, without end.
            connect(m_animation, &QVariantAnimation::finished, this, [this] {
                // Without this test, a way that ends just as the pulse is switched off would start
                // the next one.
                if (!m_wanted)
                    return;
                // Started backwards, the animation begins at its end value, so the opacity runs
                // 0.25, 0.9, 0.25 without a jump; a full cycle takes two ways, 1.8 s at 900 ms
                // each.
                m_animation->setDirection(m_animation->direction() == QAbstractAnimation::Forward
                                              ? QAbstractAnimation::Backward
                                              : QAbstractAnimation::Forward);
                m_animation->start();
            });
        }
        m_animation->setDuration(ms);
        // A repeated call leaves a running pulse where it is, so callers may pass on the state as
        // often as they like.
        if (m_animation->state() != QAbstractAnimation::Running)
            m_animation->start();
    } else if (running()) {
        m_animation->stop();
        // Resetting the direction makes the next run begin at 0.25 again, even if this one was
        // stopped on its way back.
        m_animation->setDirection(QAbstractAnimation::Forward);
        // A stopped animation reports no more values, so listeners are told here. It comes after
        // stop(), so that opacity() already answers 1.0 when they repaint.
        Q_EMIT changed();
    }
}

bool PeppolPulse::running() const { return m_animation && m_animation->state() == QAbstractAnimation::Running; }

double PeppolPulse::opacity() const { return running() ? m_animation->currentValue().toDouble() : 1.0; }

void PeppolPulse::seek(int ms)
{
    // Ignored while idle. At 900 ms a way, moment 450 is halfway on the curve: 0.25 + 0.65 * 0.5 =
    // 0.575.
    if (running())
        m_animation->setCurrentTime(ms);
}

bool AnimatedPeppolMark::pulsing() const { return m_pulse && m_pulse->running(); }

void AnimatedPeppolMark::setState(std::optional<bool> registered, bool pending)
{
    // An unchanged state must not restart the swap. A change of the pending flag alone does run
    // it, from a mark to the same mark.
    if (registered == m_registered && pending == m_pending)
        return;
    const int ms = Motion::of(kPeppolSwapMs);
    if (ms > 0) {
        // Taken before m_registered is overwritten below. The outer optional says that there is an
        // old mark, the inner one what it showed, so a "never checked" mark also fades out.
        m_previous = m_registered;
        if (!m_swap) {
            m_swap = new QVariantAnimation(this);
            m_swap->setStartValue(0.0);
            m_swap->setEndValue(1.0);
            connect(m_swap, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
            connect(m_swap, &QVariantAnimation::finished, this, [this] {
                m_previous.reset();
                update();
            });
        }
        // start() does nothing on a running animation, so a change in the middle of a swap stops
        // it first and begins again from 0, with the latest state as the old mark.
        m_swap->stop();
        m_swap->setDuration(ms);
        m_swap->start();
    }
    m_registered = registered;
    m_pending = pending;
    setToolTip(animatedPeppolMarkTooltip(m_registered, m_pending));
    // Has to follow the assignment of m_pending, which it reads.
    applyPulse();
    update();
}

// A pending mark whose pulse is idle starts it; a mark no longer pending stops it at full
// opacity.
void AnimatedPeppolMark::applyPulse()
{
    // A mark that was never pending has no pulse object; paintEvent() then takes full opacity.
    if (m_pending && !m_pulse) {
        m_pulse = new PeppolPulse(this);
        connect(m_pulse, &PeppolPulse::changed, this, qOverload<>(&QWidget::update));
    }
    if (m_pulse)
        m_pulse->setRunning(m_pending);
}

void AnimatedPeppolMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double opacity = m_pulse ? m_pulse->opacity() : 1.0;
    // Outside a swap the value is 1.0, which makes the formulas below give full size and leaves
    // the opacity to the pulse.
    const double swap = m_swap && m_swap->state() == QAbstractAnimation::Running ? m_swap->currentValue().toDouble()
                                                                               : 1.0;
    const QRectF box(0, 0, m_size, m_size);
    // Halfway, at swap 0.5, the old mark is still at 1 - 0.125 = 0.875 of its colour while the new
    // one is at 0.5, so the place does not look empty in between.
    if (m_previous && swap < 1.0) {
        // The old mark leaves on an ease-in curve.
        p.setOpacity(1.0 - QEasingCurve(QEasingCurve::InCubic).valueForProgress(swap));
        paintPeppolGlyph(p, box, peppolMarkColour(*m_previous));
    }
    // The new one grows from 60 % on an elastic curve as it fades in.
    const double scale = 0.6 + 0.4 * QEasingCurve(QEasingCurve::OutElastic).valueForProgress(swap);
    // At the start a 20 px mark is 12 px wide with a 4 px margin. The elastic curve overshoots, so
    // the side can briefly pass m_size; the margin then turns negative and the glyph stays
    // centred.
    const double side = m_size * scale;
    // Pulse and fade multiply, so a mark that turns pending fades in while it already pulses.
    p.setOpacity(opacity * swap);
    paintPeppolGlyph(p, QRectF((m_size - side) / 2, (m_size - side) / 2, side, side), peppolMarkColour(m_registered));
}

PeppolCopyButton::PeppolCopyButton(QString text, QWidget* parent) : QToolButton(parent), m_text(std::move(text))
{
    setObjectName(u"peppolCopy"_s);
    setAutoRaise(true);
    setIcon(makeIcon(u"content_copy", PaletteRole::inkMuted));
    setIconSize(QSize(16, 16));
    setToolTip(Strings::of(u"peppol.copy"_s));
    connect(this, &QToolButton::clicked, this, [this] {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(m_text);
        // This text is looked up at the click and so follows the current language; the tooltip
        // keeps the one of construction.
        MessageBar::show(this, Strings::of(u"peppol.copied"_s), kSavedBarColour, kPeppolCopiedTime);
    });
}

bool peppolAccessPointHasValue(const PeppolAccessPoint& point)
{
    return point.providerName || point.smpHost || point.endpointUrl || point.technicalContact;
}

PeppolAccessPointRows::PeppolAccessPointRows(const PeppolAccessPoint& point, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The rows refer to the fields of `point` without copying them, so they must not be kept
    // beyond this constructor.
    const struct {
        const char* field;
        const std::optional<QString>& value;
        bool mono;
    } rows[] = {{"provider_name", point.providerName, false},
                {"smp_host", point.smpHost, true},
                {"endpoint_url", point.endpointUrl, true},
                {"technical_contact", point.technicalContact, false}};
    for (const auto& r : rows) {
        if (!r.value || r.value->isEmpty())
            continue;
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        auto* label = peppolMuted(Strings::of(u"peppol.access_point."_s + QString::fromLatin1(r.field)));
        // One width for every label lines the values up in a column. Wrapping, which peppolMuted()
        // switched on, is undone for it.
        label->setFixedWidth(150);
        label->setWordWrap(false);
        QLabel* value = r.mono ? peppolMono(*r.value, 12) : styledLabel(*r.value, TextStyle::bodyMedium);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        row->addWidget(label, 0, Qt::AlignTop);
        row->addWidget(value, 1);
        layout->addLayout(row);
    }
}

QString peppolDocumentChipText(const QString& identifier)
{
    const QString key = u"peppol.document_kind."_s + identifier;
    const QString text = Strings::of(key);
    // A text equal to its key is taken as "no words for this kind". "invoice" is looked up as
    // "peppol.document_kind.invoice"; an identifier without an entry gets its short label.
    return text == key ? peppolDocumentShortLabel(identifier) : text;
}

PeppolDocumentChip::PeppolDocumentChip(const QString& identifier, QWidget* parent)
    : QLabel(peppolDocumentChipText(identifier), parent)
{
    setObjectName(u"peppolDocumentChip"_s);
    // The identifier comes from outside and a QLabel guesses the format by default; plain text
    // shows markup in it as it is written.
    setTextFormat(Qt::PlainText);
    QFont f = TextStyles::font(TextStyle::amount);
    f.setPixelSize(11);
    setFont(f);
    setToolTip(identifier);
    // The border colour is written into the style sheet as a value, so the sheet has to be set
    // anew for another theme.
    followTheme(this, [this] {
        applyStyle(this, {StyleRule(u"QLabel"_s).border(Palette::current().border()).radius(6).padding(u"3px 8px"_s)});
    });
}

PeppolLookupDetails::PeppolLookupDetails(const PeppolLookupResult& result, const QString& zone, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(6);
    auto* first = new QHBoxLayout;
    first->setSpacing(12);
    const QColor tone = toneColour(result.registered ? Tone::green : Tone::slate);
    auto* badge = new StatusBadge(
        Strings::of(result.registered ? u"peppol.lookup_registered"_s : u"peppol.lookup_not_registered"_s), tone,
        makeIcon(result.registered ? u"check_circle_outline" : u"remove_circle_outline", tone));
    badge->setObjectName(u"peppolLookupBadge"_s);
    first->addWidget(badge);
    if (result.identifier && !result.identifier->isEmpty()) {
        auto* id = peppolMono(*result.identifier, 13);
        id->setTextInteractionFlags(Qt::TextSelectableByMouse);
        first->addWidget(id);
        first->addWidget(new PeppolCopyButton(*result.identifier));
    }
    first->addStretch(1);
    layout->addLayout(first);
    if (result.accessPoint && peppolAccessPointHasValue(*result.accessPoint)) {
        layout->addSpacing(6);
        layout->addWidget(weightedLabel(
            styledLabel(Strings::of(u"peppol.lookup_access_point"_s), TextStyle::labelLarge), QFont::Bold));
        layout->addWidget(new PeppolAccessPointRows(*result.accessPoint));
    }
    if (!result.documentTypes.isEmpty()) {
        layout->addSpacing(6);
        layout->addWidget(
            weightedLabel(styledLabel(Strings::of(u"peppol.lookup_documents"_s), TextStyle::labelLarge), QFont::Bold));
        auto* chips = new QWidget;
        chips->setObjectName(u"peppolLookupDocuments"_s);
        auto* flow = new FlowLayout(6, chips, 6);
        // The participant's list is the directory's: chips fifty at a time.
        struct Shown {
            QStringList ids;
            ListPaging paging;
            int made = 0;
        };
        // Shared because the click handler uses the ids and the count long after this constructor
        // has returned.
        auto shown = std::make_shared<Shown>();
        shown->ids = result.documentTypes;
        QPushButton* more = makeShowMoreButton(u"peppolLookupDocumentsMore"_s, this);
        const auto fill = [shown, flow, more] {
            const int upTo = shown->paging.shown(int(shown->ids.size()));
            // `made` carries on from the last call, so chips already there are kept. With 120
            // types, the calls add 50, 50 and 20.
            for (; shown->made < upTo; ++shown->made)
                flow->addWidget(new PeppolDocumentChip(shown->ids[shown->made]));
            showRowsLeft(more, int(shown->ids.size()) - shown->made);
        };
        connect(more, &QPushButton::clicked, this, [shown, fill] {
            // The page grows first; fill() alone would find nothing new to add.
            shown->paging.more();
            fill();
        });
        fill();
        layout->addWidget(chips);
        layout->addWidget(more, 0, Qt::AlignLeft);
    }
    QStringList footer;
    if (result.checkedAt && result.checkedAt->isValid())
        footer << Strings::of(u"peppol.checked_at"_s, {{u"date"_s, dateTimeFormat(zone).format(*result.checkedAt)}});
    if (result.source && !result.source->isEmpty())
        footer << Strings::of(u"peppol.lookup_source"_s,
                              {{u"source"_s, wordText(u"peppol.source."_s, *result.source)}});
    // Staleness qualifies a date or a source, so without either it is left out and no footer
    // appears.
    if (!footer.isEmpty() && result.stale)
        footer << Strings::of(u"peppol.stale"_s);
    if (!footer.isEmpty()) {
        layout->addSpacing(4);
        auto* text = peppolMuted(footer.join(u" · "_s));
        text->setObjectName(u"peppolLookupFooter"_s);
        layout->addWidget(text);
    }
}

} // namespace kv
