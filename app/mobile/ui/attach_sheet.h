#pragma once
// The phone's sheet of where a message's files come from: the camera, the photos, the files, in
// that order. The conversation carries out the photos and the files; the camera has no interface
// on this desktop, so choosing it says that access was refused, as the phone does when the user
// has not allowed it.
#include <QWidget>

#include <functional>

namespace kv {

class FeatureRegistry;

// The sheet's content; `choose` is called with the source's value ("camera", "photos", "files").
class AttachSheet : public QWidget {
    Q_OBJECT
public:
    explicit AttachSheet(std::function<void(QString)> choose, QWidget* parent = nullptr);
};

// Offers the sheet to the conversations of the phone layout (MessengerAttachEntry).
void provideAttachSheet(FeatureRegistry& registry);

} // namespace kv
