#pragma once
// The short message at the bottom of a window: a coloured bar with a text, an optional action
// and its own time to stay. A window shows one at a time; a new one takes the old one's place.
#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

#include "theme/tones.h"

class QLabel;
class QPushButton;

namespace kv {

// The colour of plain notices (not a success, not a failure).
inline const QColor kNeutralBarColour{0x32, 0x32, 0x32};
// A notice that something was left out or needs a look.
inline const QColor kWarningBarColour = toneColour(Tone::amber);
// Done (a file saved, a form sent), and failed.
inline const QColor kSavedBarColour = toneColour(Tone::green);
inline const QColor kErrorBarColour = toneColour(Tone::red);

// Opens a web or mail link through the application's link rules; when the desktop cannot open
// it, the address is on the clipboard and the window of `context` says so.
bool openLinkOrSayCopied(QWidget* context, const QUrl& url, const QString& shownAddress);

class MessageBar : public QWidget {
    Q_OBJECT
public:
    struct Action {
        QString label;
        std::function<void()> run;
    };

    static constexpr int kMaxWidth = 560;
    static constexpr int kMargin = 16;

    // Shows `text` (plain) over `colour` in the window of `context` for `duration`; nullptr when
    // there is no window to show it in.
    static MessageBar* show(QWidget* context, const QString& text, const QColor& colour,
                            std::chrono::milliseconds duration, std::optional<Action> action = std::nullopt);
    // The bar the window of `context` shows now, or nullptr.
    static MessageBar* current(const QWidget* context);
    static void hideCurrent(const QWidget* context);

    QString text() const;
    QColor colour() const { return m_colour; }
    QTimer& timer() { return m_timer; }
    QPushButton* actionButton() const { return m_action; }
    // Ends the bar at once (its timer, the action and a new bar end it too).
    void dismiss();

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MessageBar(QWidget* window, const QString& text, const QColor& colour, std::chrono::milliseconds duration,
               std::optional<Action> action);
    void place();

    QColor m_colour;
    QLabel* m_text = nullptr;
    QPushButton* m_action = nullptr;
    QTimer m_timer;
};

} // namespace kv
