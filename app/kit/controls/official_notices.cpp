/*
 * Draws the beta box above a filing tool and shows the coloured bars that follow its work. The box
 * paints its own tint and border, while applyColours() fits the label colours to that same tint,
 * at the start and on each theme change. fiduError() and fiduDone() go straight to the message
 * bar. saveOfficialFile() waits for the save and then lines its amber reminder up behind whatever
 * bar the window is showing.
 */
#include "kit/controls/official_notices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "kit/controls/kit_style.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_mark.h"
#include "kit/icons/icon_names.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/theme_catalogue.h"
#include "theme/tones.h"
#include "util/file_names.h"
#include "util/file_saver.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kBetaBannerRadius = 10;
constexpr int kBetaFlaskSize = 18;

} // namespace

BetaOfficialBanner::BetaOfficialBanner(std::optional<QString> text, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"beta-official-banner"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    auto* flask = new IconMark(icon::science, PaletteRole::warning, kBetaFlaskSize);
    row->addWidget(flask, 0, Qt::AlignTop);
    // Made without a parent; addLayout() below hands it to the row, as addWidget() does with the
    // flask and the labels.
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = weightedLabel(styledLabel(Strings::of(u"fd.beta.title"_s), TextStyle::bodyMedium), QFont::Bold);
    m_title->setObjectName(u"betaOfficialTitle"_s);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    // Only an absent text falls back to the standard one; a given empty string is shown as empty.
    m_text = styledLabel(text.value_or(Strings::of(u"fd.beta.text"_s)), TextStyle::bodySmall);
    m_text->setObjectName(u"betaOfficialText"_s);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    row->addLayout(column, 1);
    applyColours();
    // The labels hold colours set on them and must be given new ones, while the box reads the
    // palette in paintEvent() and only needs a repaint.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        applyColours();
        update();
    });
}

double BetaOfficialBanner::tintAlpha() { return Palette::current().roles.dark ? 0.16 : 0.10; }

QString BetaOfficialBanner::text() const { return m_text->text(); }

void BetaOfficialBanner::applyColours()
{
    const Palette& palette = Palette::current();
    // The warning colour, darkened or lightened as far as the tinted box needs to be read.
    setTextColour(m_title, readableOnTint(palette.warning(), tintAlpha(), palette.background()));
    // Must use the same tintAlpha() as the fill in paintEvent(), or the text is matched to a
    // background that is not the one drawn.
    setTextColour(m_text, readableOnTint(palette.ink(), tintAlpha(), palette.background()));
}

void BetaOfficialBanner::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // Half a pixel inwards, so the one-pixel border, which is centred on the path, lies wholly
    // inside the widget.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kBetaBannerRadius, kBetaBannerRadius);
    p.fillPath(box, kit::withAlpha(palette.warning(), tintAlpha()));
    p.setPen(QPen(kit::withAlpha(palette.warning(), 0.45), 1));
    p.drawPath(box);
}

void fiduError(QWidget* context, std::exception_ptr failure)
{
    if (!context || !failure)
        return;
    MessageBar::show(context, failureText(failure), toneColour(Tone::red), kFiduErrorTime);
}

void fiduDone(QWidget* context, const QString& message)
{
    if (!context)
        return;
    MessageBar::show(context, message, toneColour(Tone::green), kFiduDoneTime);
}

QCoro::Task<bool> saveOfficialFile(QWidget* context, QString fileName, QByteArray bytes)
{
    // The text and bytes are taken by value because a coroutine outlives the call that started it;
    // a reference to a caller's temporary would dangle after the first wait.
    const bool saved = co_await saveOfficialFile(context, std::move(fileName), std::move(bytes), FileSaver::instance());
    co_return saved;
}

QCoro::Task<bool> saveOfficialFile(QWidget* context, QString fileName, QByteArray bytes, FileSaver& saver)
{
    // The window is taken first: the view may be gone when the save dialog closes.
    QPointer<QWidget> host(context ? context->window() : nullptr);
    // Taken before fileName is moved into the save below.
    const QString shown = safeFilename(fileName);
    const bool saved = co_await saveFileWithFeedback(context, std::move(fileName), std::move(bytes), saver);
    // A window that closed during the save, or a missing context, skips the reminder but still
    // reports the true result.
    if (!saved || !host)
        co_return saved;
    const QString text = Strings::of(u"fd.beta.saved"_s, {{u"file"_s, shown}});
    // Behind the saver's own notice, which a new bar would replace at once; a notice of
    // something else shown meanwhile is not pushed away.
    if (MessageBar* confirmation = MessageBar::current(host)) {
        // Queued: a bar also goes with its window, which must not get a new one while it dies.
        QObject::connect(
            confirmation, &QObject::destroyed, host,
            [host, text] {
                // Asked again on delivery: if another bar has taken the place by then, the
                // reminder is dropped and not queued a second time.
                if (host && !MessageBar::current(host))
                    MessageBar::show(host, text, toneColour(Tone::amber), kOfficialSavedTime);
            },
            Qt::QueuedConnection);
    } else {
        MessageBar::show(host, text, toneColour(Tone::amber), kOfficialSavedTime);
    }
    // The task ends here even when the reminder is still waiting for the earlier bar to go.
    co_return true;
}

} // namespace kv
