#pragma once
// Saving a produced or downloaded file with the user told how it went: a green bar naming the
// saved file with a way to show it, or a red bar saying what failed. Every view that hands a file
// to the user saves through saveFileWithFeedback.
#include <QByteArray>
#include <QColor>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <optional>

#include "kit/controls/message_bar.h"

namespace kv {

class FileSaver;

inline constexpr std::chrono::seconds kSaveMessageTime{8};
// A saved file whose path the host did not tell.
inline constexpr std::chrono::seconds kSaveDoneMessageTime{4};

// A service failure says its own message; the rest as the file layer describes them.
QString describeSaveError(std::exception_ptr failure);
// The red bar of a failed save, for 8 s, in the window of `context`.
void showSaveError(QWidget* context, std::exception_ptr failure);

// true when the file was saved; false when the user cancelled (nothing shown) or it failed (the
// error shown). Never raises.
QCoro::Task<bool> saveFileWithFeedback(QWidget* context, QString fileName, QByteArray bytes);
QCoro::Task<bool> saveFileWithFeedback(QWidget* context, QString fileName, QByteArray bytes, FileSaver& saver);

// The same, telling a save the user declined (the dialog closed) from one that failed.
enum class SaveOutcome { saved, cancelled, failed };
QCoro::Task<SaveOutcome> saveFileWithOutcome(QWidget* context, QString fileName, QByteArray bytes);
QCoro::Task<SaveOutcome> saveFileWithOutcome(QWidget* context, QString fileName, QByteArray bytes, FileSaver& saver);

// Saves like saveFileWithFeedback; with an information line, the green bar says the file was
// saved, then that line below, for 10 s. Same answers: false when cancelled or failed.
inline constexpr std::chrono::seconds kSaveInfoMessageTime{10};
QCoro::Task<bool> saveWithInfo(QWidget* context, QString fileName, QByteArray bytes,
                               std::optional<QString> infoLine = std::nullopt);
QCoro::Task<bool> saveWithInfo(QWidget* context, QString fileName, QByteArray bytes, std::optional<QString> infoLine,
                               FileSaver& saver);

} // namespace kv
