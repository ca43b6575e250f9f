#include "moteur/commun/horloge.h"

#include <chrono>

namespace tarvik {

namespace {

class HorlogeSysteme final : public Horloge {
public:
    std::int64_t maintenant_ms() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

}  // namespace

const Horloge& horloge_systeme() {
    static const HorlogeSysteme horloge;
    return horloge;
}

}  // namespace tarvik
