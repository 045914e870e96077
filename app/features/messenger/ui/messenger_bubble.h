#pragma once
// One message of a conversation: its day separator when it opens a day, the author line, the
// reply quote, the private-origin line, the files with their filing line, the text with its
// mentions (escaped: what people type never becomes markup) and the footer with the time, the
// handled mark and the read ticks. It keeps only the message's id and reads the record from
// its conversation when told that it changed.
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include <cstdint>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;
class QToolButton;

namespace kv {

class MessengerThreadView;

class MessengerBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 520;
    static constexpr int kPictureWidth = 280;
    static constexpr int kPictureHeight = 220;
    static constexpr qint64 kPictureBytes = 25 * 1024 * 1024;
    static constexpr int kAvatar = 32;
    static constexpr int kSeparatorHeight = 20;
    // The disc that removes one of the user's own files, over its box's top-right corner, and
    // the room the file's more-actions button then leaves it.
    static constexpr int kRemoveFile = 20;
    static constexpr int kRemoveFileInset = 2;
    static constexpr int kFileMenuBesideRemove = 24;

    // `dormantHeight` above 0: the bubble stands as an empty place of about that height until
    // woken, so that a page put on top of the thread makes only the bubbles that come into view.
    MessengerBubble(MessengerThreadView& view, std::int64_t id, QWidget* parent = nullptr, int dormantHeight = 0);

    std::int64_t id() const { return m_id; }
    bool awake() const { return m_awake; }
    // Makes the bubble's content from its record; nothing when it is already made.
    void wake();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Reads the message again and shows it as it stands.
    void refresh();
    // Made again in the colours of the theme now in force, its hover actions too.
    void restyle();
    // The handled mark, the read ticks and the actions that follow them, nothing else.
    void refreshMarks();
    // The files' menus as the pointer and the conversation's form have them: on a phone always
    // shown, on the desktop only while the pointer is over the bubble.
    void refreshFileMenus();
    // The flags its neighbours decide; each does nothing when unchanged.
    void setSeparator(const QString& day); // empty: no separator
    void setGrouped(bool grouped);
    // Drawn with the accent's thicker outline (the message a jump led to).
    void setHighlighted(bool highlighted);
    bool highlighted() const { return m_highlighted; }
    bool grouped() const { return m_grouped; }
    QString separator() const { return m_separatorText; }
    // The keyboard came into the message (on it, or on a control of it) or left it: its actions
    // show while it is there, as they do under the pointer, so that a keyboard user reaches them.
    void keyboardMoved(bool inside);
    // Whether the keyboard is on the message or on a control of it.
    bool holdsKeyboard() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildContent();
    void applyAuthor(const nlohmann::ordered_json& message);
    QToolButton* fileMenuButton(const nlohmann::ordered_json& file, const QColor& colour, QWidget* parent);
    void addRemoveFileButton(std::int64_t fileId, QWidget* fileBox);
    void showFileMenus(bool shown);
    // The hover actions beside the bubble, or over its footer's start where the row has no room.
    void placeActions();
    // Shows the actions, placed, when there are any; hides them once neither the pointer nor
    // the keyboard is on the message any more.
    void showActions();
    void hideActionsUnlessUsed();
    // A PDF in the document preview, a picture in the viewer, anything else outside.
    void openFile(const nlohmann::ordered_json& file);

    void build();
    void applyOutline();

    MessengerThreadView& m_view;
    std::int64_t m_id;
    bool m_awake = true;
    int m_dormantHeight = 0;
    bool m_grouped = false;
    bool m_highlighted = false;
    bool m_mine = false;
    bool m_hover = false;
    bool m_keyboard = false; // the keyboard on the message or in it
    QString m_separatorText;
    QLabel* m_separator = nullptr;
    QLabel* m_author = nullptr;
    QWidget* m_avatar = nullptr; // the author's place, kept when grouped so that bubbles line up
    QPointer<QWidget> m_avatarPicture;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_content = nullptr;
    QHBoxLayout* m_row = nullptr;
    QWidget* m_actions = nullptr;
    QPointer<QWidget> m_footer; // the time, the handled mark and the ticks
    QLabel* m_handledBadge = nullptr;
    QLabel* m_tick = nullptr;
    std::vector<QPointer<QToolButton>> m_fileMenus;
    QString m_actionsKey;           // what the hover actions were made for
    std::optional<bool> m_tickRead; // what the tick shows
};

} // namespace kv
