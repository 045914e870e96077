#include "features/messenger/ui/messenger_bubble.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "features/messenger/logic/messenger_avatar_rules.h"
#include "features/messenger/logic/messenger_filing.h"
#include "features/messenger/logic/messenger_handled.h"
#include "features/messenger/logic/messenger_records.h"
#include "features/messenger/ui/messenger_avatar.h"
#include "features/messenger/ui/messenger_filing_chip.h"
#include "features/messenger/ui/messenger_filing_sweep.h"
#include "features/messenger/ui/messenger_list_row.h"
#include "features/messenger/ui/messenger_picture_viewer.h"
#include "features/messenger/ui/messenger_thread_view.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/remote_image.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/document_preview.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/history.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/file_saver.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

using namespace messenger;

// The bubble itself: a rounded box in the colours of its side.
class BubbleBody : public QWidget {
public:
    explicit BubbleBody(QWidget* parent) : QWidget(parent) {}
    QColor fill;
    QColor line;
    int lineWidth = 1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal inset = lineWidth / 2.0;
        p.setPen(line.alpha() > 0 ? QPen(line, lineWidth) : Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 12, 12);
    }
};

// A message's text: as wide as its longest line where the thread has the room, so that short
// lines stay whole; narrower where it has not (a phone), wrapping instead of running past the
// thread's edge. Measured again when its font changes (a theme, the text size), which may
// come after it was made.
class BubbleText : public QLabel {
public:
    BubbleText(QStringList lines, QWidget* parent) : QLabel(parent), m_lines(std::move(lines)) { measure(); }
    QSize sizeHint() const override { return QSize(m_longest, heightForWidth(m_longest)); }
    QSize minimumSizeHint() const override
    {
        const QSize least = QLabel::minimumSizeHint();
        return QSize(std::min(least.width(), m_longest), least.height());
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            measure();
    }

private:
    // A wrapped label asks for little width: it asks for the width of its longest line.
    void measure()
    {
        int longest = 0;
        for (const QString& line : m_lines)
            longest = std::max(longest, fontMetrics().horizontalAdvance(line));
        m_longest = std::min(longest + 2, MessengerBubble::kMaxWidth - 24);
        updateGeometry();
    }

    QStringList m_lines;
    int m_longest = 0;
};

QWidget* fileRow(const Json& file, const QColor& colour, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(u"messengerFileRow"_s);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 7, 10, 7);
    auto* glyph = new QLabel(row);
    glyph->setPixmap(makeIcon(fileIconOf(text(file, "name")), colour).pixmap(22, 22));
    layout->addWidget(glyph);
    auto* names = new QVBoxLayout();
    auto* name = textLabel(text(file, "name"), {.parent = row});
    setTextColour(name, colour);
    auto* size = textLabel(text(file, "size_label"), {.parent = row});
    QColor muted = colour;
    muted.setAlphaF(0.7);
    setTextColour(size, muted);
    names->addWidget(name);
    names->addWidget(size);
    layout->addLayout(names, 1);
    return row;
}

// Runs `tap` when the left button is released over the watched widget.
class TapFilter : public QObject {
public:
    TapFilter(QWidget* watched, std::function<void()> tap) : QObject(watched), m_tap(std::move(tap))
    {
        watched->installEventFilter(this);
        watched->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            auto* widget = static_cast<QWidget*>(watched);
            if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
                m_tap();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_tap;
};

// Keeps its button over the top-right corner of the box it stands on, whatever the box's width.
class CornerPlacer : public QObject {
public:
    CornerPlacer(QWidget* button, int inset) : QObject(button), m_button(button), m_inset(inset)
    {
        button->parentWidget()->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    void place()
    {
        m_button->move(m_button->parentWidget()->width() - m_inset - m_button->width(), m_inset);
        m_button->raise();
    }

    QWidget* m_button;
    int m_inset;
};

void keepRoomWhenHidden(QWidget* widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

// The hover actions, in no layout: coming and going with the pointer, they move nothing of
// their message. Beside the bubble where its row has the room (a wide window); over the start
// of its footer, away from its files' buttons, where it has not (a narrow one), on a plate of
// the surface that keeps them legible over the bubble's colour.
class ActionsBar : public QWidget {
public:
    static constexpr int kPlatePadding = 3;
    explicit ActionsBar(QWidget* parent) : QWidget(parent) {}
    void setOverlaid(bool overlaid)
    {
        if (overlaid == m_overlaid)
            return;
        m_overlaid = overlaid;
        layout()->setContentsMargins(overlaid ? kPlatePadding : 0, overlaid ? 1 : 0, overlaid ? kPlatePadding : 0,
                                     overlaid ? 1 : 0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_overlaid)
            return;
        const Palette& palette = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette.border(), 1));
        p.setBrush(palette.surface());
        const qreal radius = height() / 2.0;
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

private:
    bool m_overlaid = false;
};

// Mentions in bold; everything else escaped, so "<b>x</b>" and "&amp;" read as typed.
QString markedText(const QString& body, const QStringList& names, const QColor& mentionColour)
{
    QString html;
    for (const MentionSpan& span : mentionSpans(body, names)) {
        QString escaped = span.text.toHtmlEscaped().replace(u'\n', u"<br/>"_s);
        if (span.mention)
            html += u"<span style=\"font-weight:600;color:%1\">%2</span>"_s.arg(mentionColour.name(), escaped);
        else
            html += escaped;
    }
    return html;
}

} // namespace

MessengerBubble::MessengerBubble(MessengerThreadView& view, std::int64_t id, QWidget* parent, int dormantHeight)
    : QWidget(parent), m_view(view), m_id(id), m_awake(dormantHeight <= 0), m_dormantHeight(dormantHeight)
{
    setObjectName(u"messengerBubble-%1"_s.arg(id));
    if (m_awake)
        build();
    else
        // A sleeping bubble draws nothing: the style has nothing to set up on it until it wakes,
        // and a page of them polished for nothing costs more than the page itself.
        setAttribute(Qt::WA_WState_Polished);
}

QSize MessengerBubble::sizeHint() const { return m_awake ? QWidget::sizeHint() : QSize(0, m_dormantHeight); }

QSize MessengerBubble::minimumSizeHint() const
{
    return m_awake ? QWidget::minimumSizeHint() : QSize(0, m_dormantHeight);
}

void MessengerBubble::wake()
{
    if (m_awake)
        return;
    m_awake = true;
    setAttribute(Qt::WA_WState_Polished, false);
    build();
    ensurePolished();
    updateGeometry();
}

void MessengerBubble::build()
{
    const std::int64_t id = m_id;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 0);
    outer->setSpacing(2);
    m_separator = textLabel(QString(), {.parent = this});
    m_separator->setObjectName(u"messengerDaySeparator"_s);
    m_separator->setAlignment(Qt::AlignCenter);
    // What the thread decided while the bubble slept.
    m_separator->setText(m_separatorText);
    m_separator->setVisible(!m_separatorText.isNull());
    // The day in a pill of its own width, centred over the thread.
    outer->addWidget(m_separator, 0, Qt::AlignHCenter);
    m_author = textLabel(QString(), {.parent = this});
    m_author->setObjectName(u"messengerAuthor"_s);
    m_author->setIndent(40);
    outer->addWidget(m_author);
    m_row = new QHBoxLayout();
    m_row->setSpacing(8);
    m_avatar = new QWidget(this);
    m_avatar->setFixedSize(kAvatar, kAvatar);
    auto* body = new BubbleBody(this);
    m_body = body;
    m_body->setMaximumWidth(kMaxWidth);
    m_content = new QVBoxLayout(m_body);
    m_content->setContentsMargins(12, 8, 12, 6);
    m_content->setSpacing(4);
    m_actions = new ActionsBar(this);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    m_actions->hide();
    m_body->installEventFilter(this);
    outer->addLayout(m_row);
    // A stop of the keyboard's way through the thread: on the message, its actions show and the
    // next stops are its files' controls and those actions.
    setFocusPolicy(Qt::TabFocus);
    refresh();
    // The user's own messages say where they stand: end-to-end runs point at them to act.
    if (m_mine)
        tracePlace(this, u"messenger bubble %1"_s.arg(id));
}

void MessengerBubble::setSeparator(const QString& day)
{
    if (!m_awake) {
        m_separatorText = day;
        return;
    }
    if (day == m_separatorText && m_separator->isVisible() == !day.isNull())
        return;
    m_separatorText = day;
    m_separator->setText(day);
    m_separator->setVisible(!day.isNull());
}

void MessengerBubble::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    applyOutline();
}

void MessengerBubble::applyOutline()
{
    const Json* m = m_awake && m_body ? m_view.thread().find(m_id) : nullptr;
    if (!m)
        return;
    // The message a jump led to stands out by a thicker accent line until the thread lets go.
    const Palette& palette = Palette::current();
    const bool firm = text(*m, "side") == u"firm"_s;
    auto* body = static_cast<BubbleBody*>(m_body);
    body->fill = m_mine ? palette.accent() : (firm ? palette.accentSoft() : palette.surfaceAlt());
    body->line = m_highlighted ? palette.accent() : m_mine ? QColor(Qt::transparent) : palette.border();
    body->lineWidth = m_highlighted ? 2 : 1;
    body->update();
}

void MessengerBubble::setGrouped(bool grouped)
{
    if (grouped == m_grouped)
        return;
    m_grouped = grouped;
    if (!m_awake)
        return;
    if (const Json* m = m_view.thread().find(m_id))
        applyAuthor(*m);
}

void MessengerBubble::applyAuthor(const Json& m)
{
    // Author line and avatar only where the author changes.
    const Palette& palette = Palette::current();
    const QString author = text(m, "sender_name");
    const QString firmName = text(m, "sender_firm");
    m_author->setVisible(!m_grouped && !m_mine);
    m_author->setText(firmName.isEmpty() ? author : author + u" · "_s + firmName);
    setTextColour(m_author, palette.inkMuted());
    applyStyle(m_separator, {StyleRule()
                                 .color(palette.inkMuted())
                                 .background(palette.surfaceAlt())
                                 .radius(kSeparatorHeight / 2)
                                 .padding(u"2px 10px"_s)
                                 .fontSize(11)
                                 .minHeight(kSeparatorHeight - 4)});
    const QString picture = text(m, "sender_avatar");
    const bool shown = !m_grouped && !m_mine;
    if (shown && !m_avatarPicture) {
        // A company without a picture of its own shows the firm's initials, as its author line says.
        auto* avatar = new MessengerAvatar(m_view.pictures(),
                                           {.url = picture,
                                            .name = !firmName.isEmpty() && picture.isEmpty() ? firmName : author,
                                            .initials = {},
                                            .size = kAvatar},
                                           m_avatar);
        avatar->setObjectName(u"messengerBubbleAvatar"_s);
        avatar->setFixedSize(kAvatar, kAvatar);
        m_avatarPicture = avatar;
    }
    if (m_avatarPicture)
        m_avatarPicture->setVisible(shown);
}

void MessengerBubble::refresh()
{
    const Json* m = m_awake ? m_view.thread().find(m_id) : nullptr;
    if (!m)
        return;
    const Palette& palette = Palette::current();
    m_mine = flag(*m, "is_mine");
    const bool deleted = flag(*m, "is_deleted");
    const QColor ink = m_mine ? palette.onAccent() : palette.ink();

    applyAuthor(*m);

    while (m_row->count() > 0)
        delete m_row->takeAt(0); // the items, not their widgets
    if (m_mine) {
        m_row->addStretch(1);
        m_row->addWidget(m_body);
        m_avatar->hide();
    } else {
        m_row->addWidget(m_avatar, 0, Qt::AlignBottom);
        m_avatar->show();
        m_row->addWidget(m_body);
        m_row->addStretch(1);
    }

    applyOutline();

    // The content is small; made afresh for this message only. A file removed from the
    // keyboard hands it to the disc of the file now in its place, or of the file now last,
    // rather than to the actions beside the bubble.
    FocusHold hold;
    const FocusKeep keep(hold, this, {m_body});
    clearLayout(m_content);
    if (const Json* reply = json::at(*m, "reply_to"); reply && reply->is_object() && !deleted) {
        auto* quote = textLabel(Strings::of(u"common.labelled"_s, {{u"label"_s, text(*reply, "sender_name")},
                                                                   {u"value"_s, text(*reply, "message")}}),
                                {.parent = m_body});
        quote->setObjectName(u"messengerReplyQuote"_s);
        QColor c = ink;
        c.setAlphaF(0.8);
        setTextColour(quote, c);
        quote->setWordWrap(true);
        m_content->addWidget(quote);
    }
    if (deleted) {
        auto* gone = textLabel(Strings::of(u"messenger.deleted"_s), {.parent = m_body});
        gone->setObjectName(u"messengerDeleted"_s);
        QFont f = gone->font();
        f.setItalic(true);
        gone->setFont(f);
        setTextColour(gone, m_mine ? palette.onAccent() : palette.inkMuted());
        m_content->addWidget(gone);
    } else {
        if (const Json* origin = json::at(*m, "origin"); origin && origin->is_object()) {
            QString with = names(json::at(*origin, "with")).join(u", "_s);
            QString line = Strings::of(u"messenger.private_thread"_s, {{u"name"_s, with}});
            if (with.isEmpty() && line.endsWith(u" · "_s))
                line.chop(3);
            auto* privateLine = textLabel(line, {.parent = m_body});
            privateLine->setObjectName(u"messengerPrivateOrigin"_s);
            setTextColour(privateLine, m_mine ? palette.onAccent() : palette.inkMuted());
            m_content->addWidget(privateLine);
        }
        for (const Json& file : objects(*m, "attachments")) {
            const bool isPicture = text(file, "mime_type").startsWith(u"image/"_s);
            // The file, with its more-actions button at its top right while the pointer is over the bubble.
            auto* fileBox = new QWidget(m_body);
            auto* fileLine = new QHBoxLayout(fileBox);
            const auto fileId = tolerantId(json::at(file, "id"));
            // One's own file in a conversation one may write in can be taken back: its remove
            // disc takes the corner and the more-actions button moves aside for it.
            const bool removable = m_mine && m_view.canWrite() && fileId;
            fileLine->setContentsMargins(0, 0, removable ? kFileMenuBesideRemove : 0, 0);
            fileLine->setSpacing(2);
            // The file's own view, with the light moving over it while its filing is pending; a
            // picture's is as wide as the picture, so the light stays on it.
            auto* attachment = new QWidget(fileBox);
            attachment->setObjectName(u"messengerAttachment"_s);
            auto* fileColumn = new QVBoxLayout(attachment);
            fileColumn->setContentsMargins(0, 0, 0, 0);
            std::vector<std::int64_t> watched;
            if (const Json* fileId = json::at(file, "id"); fileId && fileId->is_number())
                if (const auto id = tolerantId(fileId))
                    watched.push_back(*id);
            auto* sweep = new MessengerFilingSweep(attachment, std::move(watched), m_view.filingPending(), fileBox);
            fileLine->addWidget(sweep, 1, isPicture ? Qt::AlignLeft : Qt::Alignment());
            fileLine->addWidget(fileMenuButton(file, ink, fileBox), 0, Qt::AlignTop);
            if (removable)
                addRemoveFileButton(*fileId, fileBox);
            m_content->addWidget(fileBox);
            QWidget* row = fileRow(file, ink, m_body);
            fileColumn->addWidget(row);
            const QString url = text(file, "url");
            new TapFilter(row, [this, file] { openFile(file); });
            if (isPicture && !url.isEmpty()) {
                // The picture takes the row's place once it is there; a failure leaves the row.
                auto* shown = new QLabel(m_body);
                shown->setObjectName(u"messengerPicture"_s);
                shown->hide();
                fileColumn->addWidget(shown);
                new TapFilter(shown, [this, file] { openFile(file); });
                QPointer<QLabel> target(shown);
                QPointer<QWidget> fallback(row);
                launch(
                    [target, fallback, url]() -> QCoro::Task<void> {
                        const std::optional<QImage> image =
                            co_await RemoteImageLoader::shared().load(QUrl(url), kPictureBytes);
                        if (!target || !image || image->isNull())
                            co_return;
                        const QImage scaled =
                            image->scaled(kPictureWidth, kPictureHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                        target->setPixmap(QPixmap::fromImage(scaled));
                        target->show();
                        if (fallback)
                            fallback->hide();
                    },
                    u"messenger: picture"_s);
            }
            if (const Json* filing = json::at(file, "filing"); filing && filing->is_object()) {
                Json record = *filing;
                if (json::absent(json::at(record, "attachment_id")))
                    record["attachment_id"] = json::at(file, "id") ? *json::at(file, "id") : Json();
                MessengerFilingChip::Options options = m_view.filingOptions();
                options.colour = ink;
                if (const auto attachment = tolerantId(json::at(record, "attachment_id"))) {
                    QPointer<MessengerThreadView> view(&m_view);
                    options.onRecord = [view, id = m_id, file = *attachment](const Json& newer) {
                        if (view)
                            view->keepFiling(id, file, newer);
                    };
                }
                auto* chip = new MessengerFilingChip(m_view.api(), std::move(record), std::move(options), m_body);
                m_content->addWidget(chip);
            }
        }
        const QString body = text(*m, "message");
        if (!body.trimmed().isEmpty()) {
            auto* textLabel = new BubbleText(body.split(u'\n'), m_body);
            textLabel->setObjectName(u"messengerText"_s);
            textLabel->setTextFormat(Qt::RichText);
            textLabel->setText(markedText(body, m_view.mentionNames(), m_mine ? palette.onAccent() : palette.accent()));
            textLabel->setWordWrap(true);
            textLabel->setOpenExternalLinks(false);
            textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
            setTextColour(textLabel, ink);
            m_content->addWidget(textLabel);
        }
    }
    auto* footer = new QWidget(m_body);
    m_footer = footer;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 2, 0, 0);
    footerRow->addStretch(1);
    m_handledBadge = new QLabel(footer);
    m_handledBadge->setObjectName(u"messengerHandledBadge"_s);
    m_handledBadge->setToolTip(Strings::of(u"mh.handled_badge"_s));
    setIconPixmap(m_handledBadge, u"check_circle", m_mine ? PaletteRole::onAccent : PaletteRole::success, 12);
    footerRow->addWidget(m_handledBadge);
    auto* time = textLabel(m_view.timeOf(text(*m, "created_at")), {.parent = footer});
    QColor muted = m_mine ? palette.onAccent() : palette.inkMuted();
    muted.setAlphaF(m_mine ? 0.75 : 1.0);
    setTextColour(time, muted);
    footerRow->addWidget(time);
    m_tick = new QLabel(footer);
    m_tickRead.reset();
    footerRow->addWidget(m_tick);
    m_content->addWidget(footer);
    refreshMarks();
}

void MessengerBubble::restyle()
{
    // The actions are kept while what they offer stays: their icons would keep the former ink.
    m_actionsKey.clear();
    refresh();
}

void MessengerBubble::refreshMarks()
{
    // Only the marks: the files' filing lines keep following their filings meanwhile.
    const Json* m = m_view.thread().find(m_id);
    if (!m || !m_tick)
        return;
    const bool deleted = flag(*m, "is_deleted");
    const auto id = strictId(*m);
    m_handledBadge->setVisible(id && m_view.handled().contains(*id) && !deleted);
    m_tick->setVisible(m_mine && !deleted);
    // The tick is drawn again only when it turns: every mark is refreshed when any one moves.
    if (const bool read = m_mine && !deleted && isRead(*m, m_view.thread().reads());
        m_mine && !deleted && m_tickRead != read) {
        m_tickRead = read;
        QColor muted = Palette::current().onAccent();
        muted.setAlphaF(0.75);
        m_tick->setObjectName(read ? u"messengerRead"_s : u"messengerSent"_s);
        m_tick->setToolTip(Strings::of(read ? u"messenger.read"_s : u"messenger.sent"_s));
        m_tick->setPixmap(makeIcon(read ? u"done_all"_s : u"done"_s, muted).pixmap(14, 14));
    }
    rebuildContent();
}

void MessengerBubble::rebuildContent()
{
    // The hover actions: reply, handled, delete, as the record allows. Made again only when
    // that changes: the marks of every bubble are refreshed when one mark or a read mark moves.
    const Json* m = m_view.thread().find(m_id);
    const auto strictNow = m ? strictId(*m) : std::nullopt;
    const QString key = !m || flag(*m, "is_deleted")
                            ? u"none"_s
                            : u"%1%2%3%4"_s.arg(m_view.canWrite() ? 1 : 0)
                                      .arg(json::absent(json::at(*m, "origin")) ? 1 : 0)
                                      .arg(!strictNow                              ? 2
                                           : m_view.handled().contains(*strictNow) ? 1
                                                                                   : 0)
                                      .arg(m_mine ? 1 : 0)
                                  + (text(*m, "message").trimmed().isEmpty() ? u"-"_s : u"c"_s);
    if (key == m_actionsKey)
        return;
    m_actionsKey = key;
    // A message marked handled or reopened from the keyboard: the keyboard stays on the action
    // in the bar made again, rather than going to whatever follows the bubble. The actions never
    // wait for an answer, so the place is given back at once or not at all.
    FocusHold hold;
    const FocusKeep keep(hold, this, {m_actions});
    clearLayout(m_actions->layout());
    if (!m || flag(*m, "is_deleted")) {
        m_actions->hide();
        return;
    }
    const auto add = [&](const QString& name, const QString& icon, const QString& tip, std::function<void()> act) {
        auto* button = new QToolButton(m_actions);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setIcon(makeIcon(icon, PaletteRole::inkMuted));
        button->setToolTip(tip);
        connect(button, &QToolButton::clicked, this, std::move(act));
        m_actions->layout()->addWidget(button);
        // Shown with the bar, and counted in its width before the bar first shows.
        button->show();
        if (m_mine)
            tracePlace(button, u"messenger bubble %1 %2"_s.arg(m_id).arg(name));
    };
    const std::int64_t id = m_id;
    QPointer<MessengerThreadView> view(&m_view);
    if (m_view.canWrite() && json::absent(json::at(*m, "origin")))
        add(u"messengerReply"_s, u"reply"_s, Strings::of(u"messenger.reply"_s), [view, id] {
            if (view)
                view->replyTo(id);
        });
    // The whole text as written, spaces and all; a message of files alone has nothing to copy.
    if (const QString written = text(*m, "message"); !written.trimmed().isEmpty())
        add(u"messengerCopy"_s, u"content_copy"_s, Strings::of(u"messenger.copy"_s), [view, written] {
            QGuiApplication::clipboard()->setText(written);
            if (view)
                view->notice(Strings::of(u"messenger.copied"_s));
        });
    if (const auto strict = strictId(*m)) {
        const bool handled = m_view.handled().contains(*strict);
        add(u"messengerToggleHandled"_s, handled ? u"undo"_s : u"check_circle_outline"_s,
            Strings::of(handled ? u"mh.reopen"_s : u"mh.handled"_s), [view, id] {
                if (view)
                    view->toggleHandled(id);
            });
    }
    if (m_mine && m_view.canWrite())
        add(u"messengerDelete"_s, u"delete"_s, Strings::of(u"messenger.delete"_s), [view, id] {
            if (view)
                view->deleteMessage(id);
        });
    // Made again under the pointer (marked handled from its own button): placed for its new width.
    if (m_actions->isVisible())
        placeActions();
}

void MessengerBubble::placeActions()
{
    auto* bar = static_cast<ActionsBar*>(m_actions);
    bar->setOverlaid(false);
    bar->layout()->activate();
    QSize size = bar->sizeHint();
    const QRect body = m_body->geometry();
    const int gap = m_row->spacing();
    // Where the row put them before they left it: on the free side, halfway down the bubble.
    const int beside = m_mine ? body.left() - gap - size.width() : body.right() + 1 + gap;
    if (m_mine ? beside >= 0 : beside + size.width() <= width()) {
        bar->setGeometry(beside, body.center().y() - size.height() / 2, size.width(), size.height());
    } else {
        // On the footer's free start, level with the time: the files' menus and remove discs
        // hold the top right corner, the time and ticks the footer's end, the text stays clear.
        bar->setOverlaid(true);
        bar->layout()->activate();
        size = bar->sizeHint();
        const int footerMiddle = body.top() + (m_footer ? m_footer->geometry().center().y() : body.height() - 12);
        const int top = std::min(footerMiddle - size.height() / 2, body.bottom() + 1 - size.height());
        // Half the text's margin in from the bubble's edge, so the plate stays on the bubble.
        bar->setGeometry(body.left() + m_content->contentsMargins().left() / 2, top, size.width(), size.height());
    }
    bar->raise();
}

bool MessengerBubble::eventFilter(QObject* watched, QEvent* event)
{
    // The bubble laid out again under the pointer (its text reflowed, a picture came): the
    // actions follow it.
    if (watched == m_body && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && m_actions
        && m_actions->isVisible())
        placeActions();
    return QWidget::eventFilter(watched, event);
}

void MessengerBubble::paintEvent(QPaintEvent* event) { QWidget::paintEvent(event); }

void MessengerBubble::openFile(const Json& file)
{
    const QString url = text(file, "url");
    const QString name = text(file, "name");
    const QString type = text(file, "mime_type");
    if (url.isEmpty())
        return;
    if (type == u"application/pdf"_s) {
        launch(showDocumentPreview(this, m_view.api().history(), name, url), u"messenger: pdf preview"_s);
        return;
    }
    if (type.startsWith(u"image/"_s)) {
        launch(showMessengerPicture(this, name, url), u"messenger: picture"_s);
        return;
    }
    openLinkOrSayCopied(this, QUrl(url), url);
}

QToolButton* MessengerBubble::fileMenuButton(const Json& file, const QColor& colour, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(u"messengerFileMenu"_s);
    button->setIcon(makeIcon(u"more_horiz"_s, colour));
    button->setToolTip(Strings::of(u"mh.file_menu"_s));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    // The glyph says there is a menu; Qt's arrow would be drawn over it.
    hideMenuIndicator(button);
    auto* menu = new QMenu(button);
    menu->setObjectName(u"messengerFileMenuList"_s);
    const QString url = text(file, "url");
    QAction* open = menu->addAction(makeIcon(u"open_in_new"_s, PaletteRole::inkMuted), Strings::of(u"mh.file_open"_s));
    open->setObjectName(u"open"_s);
    QPointer<QWidget> context(this);
    connect(open, &QAction::triggered, this, [context, url] {
        if (context && !url.isEmpty())
            openLinkOrSayCopied(context, QUrl(url), url);
    });
    const Json* filing = json::at(file, "filing");
    if (m_view.canWrite() && filing && filing->is_object()) {
        QAction* toDocuments =
            menu->addAction(makeIcon(u"folder"_s, PaletteRole::inkMuted), Strings::of(u"mh.file_to_documents"_s));
        toDocuments->setObjectName(u"file"_s);
        toDocuments->setToolTip(Strings::of(u"mh.file_to_documents_hint"_s));
        menu->setToolTipsVisible(true);
        const Json record = file;
        MessengerThreadView* view = &m_view;
        const std::int64_t id = m_id;
        connect(toDocuments, &QAction::triggered, this, [view, id, record] { view->fileToDocuments(id, record); });
    }
    button->setMenu(menu);
    // Its room beside the file stays while it is hidden: the file keeps its width under the pointer.
    keepRoomWhenHidden(button);
    button->setVisible(m_hover || m_keyboard || m_view.phoneForm());
    std::erase_if(m_fileMenus, [](const QPointer<QToolButton>& b) { return b.isNull(); });
    m_fileMenus.push_back(button);
    return button;
}

void MessengerBubble::addRemoveFileButton(std::int64_t fileId, QWidget* fileBox)
{
    const Palette& palette = Palette::current();
    auto* remove = new QToolButton(fileBox);
    remove->setObjectName(u"messengerDeleteFile"_s);
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setIcon(makeIcon(u"close"_s, PaletteRole::error));
    remove->setIconSize(QSize(14, 14));
    remove->setFixedSize(kRemoveFile, kRemoveFile);
    // A disc of the surface, nearly opaque, so that the cross reads over a picture and over the
    // accent of one's own bubble alike.
    QColor disc = palette.surface();
    disc.setAlphaF(0.94);
    applyStyle(remove, {StyleRule(u"QToolButton"_s).background(disc).noBorder().radius(kRemoveFile / 2)});
    remove->setToolTip(Strings::of(u"messenger.delete_file"_s));
    remove->setAccessibleName(Strings::of(u"messenger.delete_file"_s));
    new CornerPlacer(remove, kRemoveFileInset);
    QPointer<MessengerThreadView> view(&m_view);
    connect(remove, &QToolButton::clicked, this, [view, id = m_id, fileId] {
        if (view)
            view->removeFile(id, fileId);
    });
    tracePlace(remove, u"messenger bubble %1 remove file %2"_s.arg(m_id).arg(fileId));
}

void MessengerBubble::enterEvent(QEnterEvent* event)
{
    if (!m_awake) {
        QWidget::enterEvent(event);
        return;
    }
    m_hover = true;
    showFileMenus(true);
    showActions();
    QWidget::enterEvent(event);
}

void MessengerBubble::showActions()
{
    // Placed at once: the actions stand where they will stay before the pointer moves on.
    layout()->activate();
    const bool any = m_actions->layout()->count() > 0;
    if (any)
        placeActions();
    m_actions->setVisible(any);
}

bool MessengerBubble::holdsKeyboard() const
{
    const QWidget* focused = QApplication::focusWidget();
    return focused && (focused == this || isAncestorOf(focused));
}

void MessengerBubble::keyboardMoved(bool inside)
{
    m_keyboard = inside;
    if (!m_awake || !m_actions)
        return;
    if (inside) {
        refreshFileMenus();
        showActions();
        return;
    }
    // Once the event is over: a part of the message made again lets the keyboard go and gives it
    // back to its new control meanwhile, and the bar stays for it.
    QMetaObject::invokeMethod(
        this, [this] { hideActionsUnlessUsed(); }, Qt::QueuedConnection);
}

void MessengerBubble::hideActionsUnlessUsed()
{
    m_keyboard = holdsKeyboard();
    if (m_hover || m_keyboard || !m_actions)
        return;
    m_actions->hide();
    refreshFileMenus();
}

void MessengerBubble::leaveEvent(QEvent* event)
{
    m_hover = false;
    // The keyboard on the message or one of its actions keeps the bar: hidden, it would hand the
    // keyboard on.
    if (m_actions && !holdsKeyboard())
        m_actions->hide();
    refreshFileMenus();
    QWidget::leaveEvent(event);
}

void MessengerBubble::refreshFileMenus() { showFileMenus(m_hover || m_keyboard || m_view.phoneForm()); }

void MessengerBubble::showFileMenus(bool shown)
{
    // A deleted message keeps no files, so it has no buttons to show.
    for (const QPointer<QToolButton>& button : m_fileMenus)
        if (button)
            button->setVisible(shown);
}

} // namespace kv
