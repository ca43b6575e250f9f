// The idle-engine reaper over an injected clock: the delays, the busy locks
// left alone, the routing server without a last use, the voice during a reading.
#include "app/voix/moteurs_inactifs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using namespace std::chrono_literals;
using tarvik::test::DossierTemporaire;

const InstantMoteurs t0 = std::chrono::steady_clock::time_point(1000h);

// The economy flag is process-wide: put back as found. Set after the
// device state, whose creation sets it from the file.
struct Economie {
    bool avant = economie_active.load();
    explicit Economie(bool active) { economie_active.store(active); }
    ~Economie() { economie_active.store(avant); }
};

struct Banc {
    DossierTemporaire d;
    std::shared_ptr<EtatAppareil> appareil = creer_etat_appareil(d.chemin());
    std::shared_ptr<EtatAssistant> assistant = std::make_shared<EtatAssistant>(d.chemin(), std::nullopt, appareil);
    std::shared_ptr<carte::EtatItineraires> itineraires =
        std::make_shared<carte::EtatItineraires>(d.chemin(), d.chemin());
    std::shared_ptr<EtatVoixNaturelle> voix = std::make_shared<EtatVoixNaturelle>(d.chemin(), d.chemin());
    MoteursSurveilles moteurs{appareil, assistant, itineraires, voix};
    std::vector<pid_t> enfants;

    ~Banc() {
        for (pid_t p : enfants) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, WNOHANG);
        }
    }
    // The save sets the economy flag from the mode: kept as the test set it.
    void veille(std::uint32_t minutes) {
        const bool economie = economie_active.load();
        auto r = copier_reglages_appareil(*appareil);
        r.veille_ia_min = minutes;
        enregistrer_reglages_appareil(*appareil, r);
        economie_active.store(economie);
    }
    pid_t enfant() {
        const pid_t p = fork();
        if (p == 0) {
            pause();
            _exit(0);
        }
        enfants.push_back(p);
        return p;
    }
    // A sleeping child as the routing server, last used at `usage`.
    pid_t serveur_itineraires(std::optional<InstantMoteurs> usage) {
        const pid_t p = enfant();
        itineraires->processus = carte::ProcessusEnfant{d / "valhalla.log", p, std::nullopt};
        itineraires->derniere_utilisation = usage;
        return p;
    }
    bool assistant_charge() {
        const std::lock_guard v(assistant->moteur_verrou);
        return assistant->moteur.has_value();
    }
};

TEST(MoteursInactifs, DelaiSelonLEconomie) {
    Banc b;
    {
        Economie hors(false);
        b.veille(1);
        EXPECT_EQ(delai_moteurs_inactifs(*b.appareil), 300s);
    }
    Economie en(true);
    for (const auto& [minutes, delai] : std::vector<std::pair<std::uint32_t, std::chrono::seconds>>{
             {0, 60s}, {1, 60s}, {3, 180s}, {5, 300s}, {9, 300s}}) {
        // The save bounds the setting to 1..60; the reaper clamps what it reads anyway.
        b.veille(minutes);
        auto r = copier_reglages_appareil(*b.appareil);
        EXPECT_EQ(r.veille_ia_min, std::max<std::uint32_t>(minutes, 1));
        EXPECT_EQ(delai_moteurs_inactifs(*b.appareil), delai) << minutes;
    }
}

TEST(MoteursInactifs, DelaiDeZeroMinuteDuFichier) {
    Banc b;
    b.d.ecrire("appareil.json", R"({"veille_ia_min": 0, "economie": "oui"})");
    Economie en(true);
    auto appareil = creer_etat_appareil(b.d.chemin());
    EXPECT_EQ(copier_reglages_appareil(*appareil).veille_ia_min, 0u);
    EXPECT_EQ(delai_moteurs_inactifs(*appareil), 60s);
}

TEST(MoteursInactifs, ServeurDItinerairesGardeA299EtArreteApres300) {
    Banc b;
    Economie hors(false);
    const pid_t p = b.serveur_itineraires(t0);
    liberer_moteurs_une_fois(b.moteurs, t0 + 299s);
    liberer_moteurs_une_fois(b.moteurs, t0 + 300s);  // not strictly past
    ASSERT_TRUE(b.itineraires->processus);
    EXPECT_EQ(kill(p, 0), 0);
    liberer_moteurs_une_fois(b.moteurs, t0 + 301s);
    EXPECT_FALSE(b.itineraires->processus);
    EXPECT_FALSE(b.itineraires->derniere_utilisation);
    EXPECT_EQ(waitpid(p, nullptr, WNOHANG), -1);  // ended and reaped
}

TEST(MoteursInactifs, VerrousOccupesEtServeurSansUsage) {
    Banc b;
    Economie en(true);
    b.veille(1);
    // Without a last use the server is never stopped, however late it is.
    b.serveur_itineraires(std::nullopt);
    liberer_moteurs_une_fois(b.moteurs, t0 + 100000h);
    EXPECT_TRUE(b.itineraires->processus);

    b.itineraires->derniere_utilisation = t0;
    {
        const std::lock_guard occupe(b.itineraires->processus_verrou);
        std::thread([&] { liberer_moteurs_une_fois(b.moteurs, t0 + 61s); }).join();
    }
    EXPECT_TRUE(b.itineraires->processus);  // skipped this pass
    liberer_moteurs_une_fois(b.moteurs, t0 + 60s);
    EXPECT_TRUE(b.itineraires->processus);  // 60 s is not past one minute
    liberer_moteurs_une_fois(b.moteurs, t0 + 61s);
    EXPECT_FALSE(b.itineraires->processus);

    // The assistant: its slot is emptied only through a free lock, which ends its server.
    const pid_t serveur_llama = b.enfant();
    noter_usage(*b.assistant, t0);
    {
        const std::lock_guard v(b.assistant->moteur_verrou);
        installer_moteur(*b.assistant,
                         assistant::MoteurAssistant{
                             .index = base::Connexion::ouvrir(":memory:", base::Connexion::Acces::lecture_ecriture_creation),
                             .serveur_vecteurs = assistant::ServeurLlama("http://127.0.0.1:9", "", b.d / "vecteurs.log",
                                                                         serveur_llama)});
    }
    ASSERT_TRUE(serveurs_charges(*b.assistant));
    liberer_moteurs_une_fois(b.moteurs, t0 + 59s);
    EXPECT_TRUE(b.assistant_charge());
    {
        const std::lock_guard occupe(b.assistant->moteur_verrou);
        std::thread([&] { liberer_moteurs_une_fois(b.moteurs, t0 + 500s); }).join();
    }
    EXPECT_TRUE(b.assistant_charge());
    liberer_moteurs_une_fois(b.moteurs, t0 + 500s);
    EXPECT_FALSE(b.assistant_charge());
    EXPECT_FALSE(serveurs_charges(*b.assistant));
    EXPECT_EQ(waitpid(serveur_llama, nullptr, WNOHANG), -1);  // ended and reaped
}

TEST(MoteursInactifs, VoixGardeePendantUneLectureEtRelacheeTroisCentsSecondesApres) {
    Banc b;
    Economie en(true);  // the voice's delay does not follow the economy
    b.veille(1);
    // Any engine object will do for the slot: the reaper only empties it.
    auto garde = std::make_shared<int>(0);
    b.voix->moteur = std::shared_ptr<MoteurTts>(garde, reinterpret_cast<MoteurTts*>(garde.get()));
    std::weak_ptr<int> temoin = garde;
    garde.reset();
    {
        const std::lock_guard v(b.voix->utilisation_verrou);
        b.voix->derniere_utilisation = t0;
    }
    b.voix->lectures_actives = 1;
    liberer_moteurs_une_fois(b.moteurs, t0 + 100000h);
    EXPECT_TRUE(b.voix->moteur);
    b.voix->lectures_actives = 0;
    liberer_moteurs_une_fois(b.moteurs, t0 + 299s + 999ms);
    EXPECT_TRUE(b.voix->moteur);
    liberer_moteurs_une_fois(b.moteurs, t0 - 1s);  // a clock behind the last use is not idle
    EXPECT_TRUE(b.voix->moteur);
    liberer_moteurs_une_fois(b.moteurs, t0 + 300s);
    EXPECT_FALSE(b.voix->moteur);
    EXPECT_TRUE(temoin.expired());
}

TEST(MoteursInactifs, LaBoucleAttendTrenteSecondesAvantChaquePasse) {
    Banc b;
    Economie hors(false);
    b.serveur_itineraires(t0);
    std::vector<std::chrono::seconds> attentes;
    InstantMoteurs horloge = t0;
    std::size_t passes = 0;
    liberer_moteurs_inactifs(
        b.moteurs,
        [&] {
            ++passes;
            return horloge;
        },
        [&](std::chrono::seconds s) {
            attentes.push_back(s);
            horloge += s;
            return attentes.size() > 11;  // ten passes, then the end
        });
    EXPECT_EQ(passes, 11u);
    EXPECT_EQ(attentes, std::vector<std::chrono::seconds>(12, 30s));
    // 300 s after the last use at the tenth pass, released at the eleventh (330 s).
    EXPECT_FALSE(b.itineraires->processus);
}

}  // namespace
}  // namespace tarvik::app
