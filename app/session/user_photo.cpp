/*
 * Fetches the address of the user's photo and publishes it through url. load() and set() share
 * m_generation: each raises it, and an answer is written only if the number is still the one its
 * request took.
 */
#include "session/user_photo.h"

#include <QPointer>

#include "services/api_client.h"
#include "services/endpoints/messenger.h"
#include "session/session.h"

namespace kv {

UserPhoto& UserPhoto::of(Session& session)
{
    if (UserPhoto* photo = session.attachment<UserPhoto>())
        return *photo;
    return session.attach(std::make_unique<UserPhoto>());
}

void UserPhoto::set(std::optional<QString> address)
{
    ++m_generation;
    url.set(std::move(address));
}

QCoro::Task<void> UserPhoto::load(ApiClient& api, Session& session)
{
    const std::optional<CurrentUser>& user = session.user();
    if (!user || user->isDemo || session.demo().active.value() || m_userId == user->id)
        co_return;
    m_userId = user->id;
    // If load() takes 1 and a set() meanwhile makes it 2, the answer to 1 is dropped.
    const int generation = ++m_generation;
    // The photo goes with its session: an answer that comes after it does is dropped.
    QPointer<Session> alive(&session);
    std::optional<QString> address;
    try {
        const Json answer = co_await api.messenger().messengerAvatar();
        const Json* available = json::at(answer, "available");
        const Json* avatar = json::at(answer, "avatar");
        if (available && available->is_boolean() && available->get<bool>() && avatar && avatar->is_string())
            address = json::fromUtf8(avatar->get<std::string>());
    } catch (...) {
        // No photo: the avatars show the initials.
    }
    // The session is tested first: this object hangs off it, so once it is gone m_generation must
    // not be read.
    if (!alive || generation != m_generation)
        co_return;
    url.set(std::move(address));
}

} // namespace kv
