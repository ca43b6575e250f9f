#include "moteur/commun/horloge.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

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
    // Never destroyed: detached threads read it while the process exits.
    static const Horloge* const horloge = new HorlogeSysteme;
    return *horloge;
}

std::string date_du_jour_utc(const Horloge& horloge) {
    using namespace std::chrono;
    const auto ms = std::max<std::int64_t>(horloge.maintenant_ms(), 0);
    const year_month_day jour{floor<days>(sys_time<milliseconds>(milliseconds(ms)))};
    char texte[16];
    std::snprintf(texte, sizeof texte, "%04d-%02u-%02u", static_cast<int>(jour.year()),
                  static_cast<unsigned>(jour.month()), static_cast<unsigned>(jour.day()));
    return texte;
}

std::int64_t jours_du_mois(std::int64_t annee, std::int64_t mois) {
    if (mois == 2) return annee % 4 == 0 && (annee % 100 != 0 || annee % 400 == 0) ? 29 : 28;
    return mois == 4 || mois == 6 || mois == 9 || mois == 11 ? 30 : 31;
}

}  // namespace tarvik
