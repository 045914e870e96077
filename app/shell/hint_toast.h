#pragma once
// The contextual hint of the moment (`HelpHints`) as a small card near the bottom left of
// the shell. A hint stays until its timer, its close button, its learn-more button or the
// next hint.
#include <QTimer>
#include <QWidget>

#include <chrono>

class QLabel;
class QPushButton;

namespace kv {

class HintToast : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kShowFor{9};

    explicit HintToast(QWidget* parent = nullptr);

    QTimer& timer() { return m_timer; }
    QPushButton* learnMoreButton() const { return m_learnMore; }
    QPushButton* closeButton() const { return m_close; }

    // Clears the current hint (keeps its sequence number so the next one is still new).
    static void clearHint();
    // Sits 16 points from the shell's left and 52 from its bottom.
    void reposition();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyHint();
    void applyColours();

    QTimer m_timer;
    QWidget* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_learnMore = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace kv
