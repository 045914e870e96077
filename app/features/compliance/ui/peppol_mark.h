#pragma once
// The Peppol mark at a given size: violet when the company is registered, muted otherwise.
#include <QWidget>

namespace kv {

class PeppolMark : public QWidget {
    Q_OBJECT
public:
    PeppolMark(int size, bool registered, QWidget* parent = nullptr);
    bool registered() const { return m_registered; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
    bool m_registered;
};

} // namespace kv
