#pragma once
// The dock's unsaved-work question: a small alert card shown in the navigator's dialog layer.
// Each button closes the route with its answer text.
#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

#include <qcoro/qcorotask.h>

class QLabel;

namespace kv {

class Navigator;

enum class QuestionTone { neutral, warning };

struct QuestionButton {
    enum class Style { text, dangerText, filled, filledDanger };
    QString textKey;
    QString answer;
    Style style = Style::text;
    bool minimizeIcon = false;
};

class DockQuestionButton : public QAbstractButton {
    Q_OBJECT
public:
    DockQuestionButton(QuestionButton choice, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    const QuestionButton& choice() const { return m_choice; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QuestionButton m_choice;
    bool m_hover = false;
};

class DockQuestion : public QWidget {
    Q_OBJECT
public:
    DockQuestion(QuestionTone tone, QString title, QString body, std::vector<QuestionButton> buttons,
                 QWidget* parent = nullptr);
    DockQuestionButton* button(const QString& answer) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyPalette();
    QuestionTone m_tone;
    QLabel* m_title = nullptr;
    QLabel* m_body = nullptr;
    std::vector<DockQuestionButton*> m_buttons;
};

// Shows the question over `over` (a navigator, or a widget inside one); answers the button's text, or empty when
// dismissed or when there is no navigator to show it in.
QCoro::Task<QString> askDockQuestion(QWidget* over, QuestionTone tone, QString title, QString body,
                                     std::vector<QuestionButton> buttons);

// The fixed red of destructive actions.
inline QColor discardRed() { return QColor::fromRgba(0xFFB91C1Cu); }

} // namespace kv
