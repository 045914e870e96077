#pragma once
// The invitation to the guided tour at the top of the firm's dossier list: start it (or resume
// it at the step reached), postpone it, or decline it, as the offer rule says. Hidden while a
// tour runs and on narrow windows.
#include <QWidget>

class QGridLayout;
class QPushButton;

namespace kv {

class WindowTour;

class TourOfferCard : public QWidget {
    Q_OBJECT
public:
    TourOfferCard(WindowTour& tour, QWidget* parent = nullptr);

    // Whether the actions stand beside the texts (an inner width of 860 px or more).
    bool actionsBeside() const { return m_beside; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void arrange();

    WindowTour& m_tour;
    QWidget* m_texts;
    QWidget* m_actions;
    QPushButton* m_start;
    QGridLayout* m_grid;
    bool m_beside = false;
    bool m_arranged = false;
    int m_offered = -1; // whether the card was last offered, for the trace; -1 before the first
};

} // namespace kv
