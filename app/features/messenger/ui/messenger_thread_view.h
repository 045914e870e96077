#pragma once
// One conversation of a dossier: its header, the messages (one bubble per message id, changed
// in place), the typing line and the composer, or the read-only notice. It loads the newest
// page, polls every 4 s while the application is in front and loads older pages near the top.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "features/messenger/logic/filing_pending.h"
#include "features/messenger/logic/mentions.h"
#include "features/messenger/logic/messenger_attachments.h"
#include "features/messenger/logic/messenger_composer.h"
#include "features/messenger/logic/messenger_handled.h"
#include "features/messenger/logic/messenger_thread.h"
#include "features/messenger/logic/messenger_tips.h"
#include "features/messenger/logic/typing_notice.h"
#include "features/messenger/ui/messenger_filing_chip.h"
#include "models/dossier_token.h"
#include "util/async.h"
#include "util/clock.h"
#include "util/live_query.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace kv {

class PlainTextLimit;
class Session;

class ApiClient;

class MessengerAvatar;
class MessengerAvatarPictures;
class MessengerBubble;
class MessengerTipsBand;
class ProgressRing;
class SoftReveal;

class MessengerThreadView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        DossierToken company;
        std::optional<QString> conversation; // none: the dossier's group conversation
        QString dossierName;
        std::function<void()> onChanged;
        std::function<void(const QString&)> onOpenFiled;
        TickerFactory tickers; // empty: real timers
        Now now;               // empty: the system clock
        // The signed-in user's session (their zone, handled marks and followed links); none: a
        // view shown alone, which keeps its own marks.
        QPointer<Session> session;
        // The most messages one answer adds (see MessengerThread::kPageLimit).
        std::size_t pageLimit = messenger::MessengerThread::kPageLimit;
    };
    static constexpr std::chrono::milliseconds kPollEvery{4000};
    static constexpr int kOlderTrigger = 120; // pixels from the top that fetch an older page
    static constexpr int kMaxLength = 5000;
    static constexpr int kHeaderAvatar = 38;
    static constexpr int kHitAvatar = 30;
    static constexpr int kMentionAvatar = 26;
    static constexpr int kChipHeight = 56;
    static constexpr int kPictureChipWidth = 64;
    static constexpr int kFileChipWidth = 170;

    MessengerThreadView(ApiClient& api, Options options, QWidget* parent = nullptr);
    ~MessengerThreadView() override;

    const messenger::MessengerThread& thread() const { return m_thread; }
    const messenger::MessengerAttachments& attachments() const { return m_attachments; }
    messenger::MessengerHandled& handled() { return *m_handled; }
    // The files whose filing is pending, shared by the user's conversations.
    messenger::FilingPending* filingPending() const { return m_filingPending; }
    bool canWrite() const { return m_thread.canWrite(); }
    // Files dropped on the pane, admitted as if picked (with the count announced).
    void addDropped(std::vector<PickedFile> files);
    // What a bubble asks of its conversation.
    void replyTo(std::int64_t id);
    void toggleHandled(std::int64_t id);
    void deleteMessage(std::int64_t id);
    // Takes one of the user's own files off message `id`, once they confirm.
    void removeFile(std::int64_t id, std::int64_t attachment);
    // Hands a received file of message `id` to the service's automatic filing again.
    void fileToDocuments(std::int64_t id, const Json& file);
    // A filing line took a newer record of its file: the message keeps it, so that its bubble
    // made again (a file removed, a reload of its marks) shows it and not the one it came with.
    void keepFiling(std::int64_t id, std::int64_t attachment, const Json& filing);
    void toast(const QString& text);
    // A plain notice (not a failure) in the same place.
    void notice(const QString& text);
    // Files are dragged over the pane: the invitation shows while the user may write (never on
    // a phone, where nothing is dragged).
    void setDropHovering(bool hovering);
    // The phone's form, in a window narrower than the phone width: no invitation to drop, the
    // tips without the one on dropping, every file's menu shown without a pointer over it.
    bool phoneForm() const { return m_phone; }
    QStringList mentionNames() const;
    std::vector<messenger::MentionCandidate> candidates() const;
    const messenger::MentionMenuState& mentionMenu() const { return m_mentions; }
    QString timeOf(const QString& value) const;
    QString dayOf(const QString& value) const;
    const DossierToken& company() const { return m_options.company; }
    // The pictures of this conversation's people, each loaded once while the view lives.
    MessengerAvatarPictures* pictures() const { return m_pictures; }
    ApiClient& api() const { return m_api; }
    // What the filing lines of this conversation's files are made with.
    MessengerFilingChip::Options filingOptions() const;
    const std::function<void(const QString&)>& onOpenFiled() const { return m_options.onOpenFiled; }

    QCoro::Task<void> load();
    QCoro::Task<void> poll();
    // True when a page came in: a failure, or a page already on its way, brings none.
    QCoro::Task<bool> loadOlder();
    QCoro::Task<void> send();
    // Loads older pages until the message is there (40 at most), then shows it. A page already
    // on its way (the reader scrolled up) is waited for, not counted as one that failed.
    QCoro::Task<void> jumpTo(std::int64_t id);
    static constexpr int kJumpPages = 40;
    static constexpr std::chrono::milliseconds kHighlightFor{3000};
    // The message a jump led to, highlighted for 3 s; none after.
    std::optional<std::int64_t> highlighted() const { return m_highlight; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Takes the phone's form or the desktop's as the window crossed the phone width.
    void applyForm();
    void buildReady(QLabel* loading);
    void showState();
    void applyHeader();
    // `atTop`: an older page, whose bubbles sleep until they come near the reader.
    void addBubbles(const std::vector<std::int64_t>& ids, bool atTop);
    // Gives the keyboard to the message shown after `id`, else to the one before, else to the
    // message field: the message the keyboard was on has gone from under it.
    void keyboardNear(std::int64_t id);
    // Wakes the sleeping bubbles near the reader's place, once what was posted
    // has been laid out; the reader's distance from the end holds meanwhile.
    void queueWake();
    void wakeInView();
    // Wakes the message `id` and every message after it, so that the thread from there on is
    // laid out as it will stay.
    void wakeFrom(std::int64_t id);
    int typicalBubbleHeight() const;
    void refreshBubble(std::int64_t id);
    void clearBubbles();
    // Separators, grouping and hiding follow the order; only changed bubbles are touched.
    void relink();
    void applyTyping();
    void refreshComposer();
    void traceShown();
    void refreshMentions();
    // The message field grows with its lines up to six, then scrolls.
    void fitInput();
    void toBottom();
    // The message a jump led to back at its place in the viewport; lets go of it once it is
    // gone or hidden.
    void holdJumped();
    void onInput();
    QCoro::Task<void> admit(std::vector<PickedFile> files, bool announce);
    // The message went out (or is known stored): its files, its reply and its text leave the
    // composer, what was added meanwhile stays. `typed`: the composer's text as it was sent.
    void settleSent(const messenger::SendAttempt& attempt, const QString& typed);
    QCoro::Task<void> pickFiles();
    // The attach button: on the phone the phone layout's sheet of sources, else the files.
    QCoro::Task<void> attach();
    // Pictures from the user's pictures folder, the first ones the phone's picker hands over.
    QCoro::Task<void> pickPhotos();
    void setSearchOpen(bool open);
    void setHighlight(std::optional<std::int64_t> id);
    void onSearchText(const QString& value);
    void showHits();

    ApiClient& m_api;
    Options m_options;
    messenger::MessengerThread m_thread;
    messenger::MessengerAttachments m_attachments;
    messenger::TypingNotice m_typingNotice;
    messenger::MentionMenuState m_mentions;
    QPointer<messenger::MessengerHandled> m_handled;
    QPointer<messenger::FilingPending> m_filingPending;
    QPointer<messenger::MessengerTips> m_tips;
    // Dismissed on this device, or in this view.
    bool m_tipsHidden = true;
    std::unique_ptr<Ticker> m_pollTicker;
    std::unique_ptr<Ticker> m_highlightTicker;
    std::optional<std::int64_t> m_highlight;
    std::map<std::int64_t, MessengerBubble*> m_bubbles;
    QMetaObject::Connection m_focusFollow; // the keyboard's way in and out of the bubbles
    std::size_t m_sleeping = 0;
    bool m_wakeQueued = false;
    // The column holds the older button, the hidden notice and the empty line, then the blocks
    // of bubbles, then a stretch; the newest block takes what polls and sends add.
    static constexpr int kBeforeBlocks = 3;
    static constexpr int kBlock = 50;
    QPointer<QWidget> m_tailBlock;
    std::unordered_map<std::int64_t, QString> m_dayLabels;
    QString m_dayLabelsKey;
    std::optional<std::int64_t> m_replyTo;
    bool m_loading = true;
    bool m_loadingOlder = false;
    // Opens when the older page on its way has come in or failed.
    std::shared_ptr<Gate> m_olderPage;
    bool m_sending = false;
    // The last message whose send failed: its retry carries its mutation id.
    std::optional<messenger::SendAttempt> m_unsettled;
    bool m_unreachable = false;
    bool m_stickToEnd = true;
    // While an older page settles: the reader's distance from the end of the thread.
    std::optional<int> m_keepFromEnd;
    // After a jump, until the reader scrolls: the message it led to and how far below the
    // viewport's top it stands. It holds over both of the above: what settles above or below
    // the message, what a poll adds and what a page puts on top move the thread around it.
    struct Jumped {
        std::int64_t id;
        int offset;
    };
    std::optional<Jumped> m_jumped;
    bool m_placingJumped = false; // the value moves because the view holds the message there
    QString m_error;
    double m_progress = 0;

    QStackedLayout* m_states = nullptr;
    QLabel* m_errorText = nullptr;
    MessengerAvatarPictures* m_pictures = nullptr;
    QWidget* m_headerAvatarSlot = nullptr;
    QPointer<MessengerAvatar> m_headerAvatar;
    QString m_headerAvatarKey;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QToolButton* m_handledToggle = nullptr;
    QLabel* m_band = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QPushButton* m_older = nullptr;
    QLabel* m_hiddenNotice = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_typing = nullptr;
    QLabel* m_readOnly = nullptr;
    QWidget* m_tipsArea = nullptr;
    MessengerTipsBand* m_tipsBand = nullptr;
    QWidget* m_composer = nullptr;
    QWidget* m_replyIcon = nullptr;
    QLabel* m_replyBand = nullptr;
    QToolButton* m_replyClose = nullptr;
    QWidget* m_pendingStrip = nullptr;
    QWidget* m_progressRow = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_progressLabel = nullptr;
    QWidget* m_mentionBox = nullptr;
    SoftReveal* m_mentionReveal = nullptr;
    // The menu's rows are made again at the next refresh even when its state reads the same.
    bool m_mentionsStale = false;
    QPlainTextEdit* m_input = nullptr;
    // Over 5,000 characters, what comes in is cut, never what was already typed.
    PlainTextLimit* m_inputLimit = nullptr;
    QToolButton* m_attach = nullptr;
    QPushButton* m_send = nullptr;
    ProgressRing* m_sendSpinner = nullptr;
    QWidget* m_searchBar = nullptr;
    class QLineEdit* m_searchField = nullptr;
    QScrollArea* m_hits = nullptr;
    QVBoxLayout* m_hitRows = nullptr;
    // Only the answer to the latest text counts: a slower earlier one never replaces its hits.
    std::unique_ptr<LiveQuery<Json>> m_search;
    QString m_searchText;
    int m_shownCount = 0;
    int m_hiddenCount = 0;
    QString m_lastTrace;
    class MessengerDropOverlay* m_dropOverlay = nullptr;
    bool m_phone = false; // see phoneForm()
};

} // namespace kv
