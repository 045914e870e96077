#pragma once
// What the firm's filing tools tell the user about official files: the beta notice above a tool
// whose files are not yet proven on the administration's platform, the amber reminder once such
// a file is saved, and the red and green bars of the tools' failures and successes.
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <optional>

class QLabel;

namespace kv {

class FileSaver;

inline constexpr std::chrono::seconds kFiduErrorTime{8};
inline constexpr std::chrono::seconds kFiduDoneTime{4};
inline constexpr std::chrono::seconds kOfficialSavedTime{8};

// A full-width amber box: a flask, "fd.beta.title" and the given text (else "fd.beta.text").
class BetaOfficialBanner : public QWidget {
    Q_OBJECT
public:
    explicit BetaOfficialBanner(std::optional<QString> text = std::nullopt, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColours();
    static double tintAlpha();
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
};

// A failure in the red bar for 8 s in the window of `context` (nothing without one): the
// service's own message, else the generic failure text.
void fiduError(QWidget* context, std::exception_ptr failure);
// A success in the green bar for 4 s.
void fiduDone(QWidget* context, const QString& message);

// Saves an official file received from the service under its name, as sent, with the saver's
// own notice; only when it was saved does "fd.beta.saved" follow in amber for 8 s, after that
// notice has gone. A cancelled or failed save adds nothing. True when saved.
QCoro::Task<bool> saveOfficialFile(QWidget* context, QString fileName, QByteArray bytes);
QCoro::Task<bool> saveOfficialFile(QWidget* context, QString fileName, QByteArray bytes, FileSaver& saver);

} // namespace kv
