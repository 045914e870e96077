#pragma once
// Touch feedback of the phone layout. This desktop has none to give, so the application's is
// silent; a test's records what was asked.
namespace kv {

class MobileHaptics {
public:
    enum class Kind { lightImpact, mediumImpact, heavyImpact, selectionClick };
    virtual ~MobileHaptics() = default;
    virtual void feedback(Kind kind) { (void)kind; }
};

} // namespace kv
