#include "util/app_preferences.h"

namespace kv {

AppPreferences& AppPreferences::instance()
{
    static AppPreferences prefs;
    return prefs;
}

} // namespace kv
