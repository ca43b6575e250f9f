#include "app/demarrage/preparation.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/chemins/chemins.h"
#include "app/coffre/coffre.h"
#include "app/demarrage/arret.h"
#include "app/demarrage/assemblage.h"
#include "app/mesure/mesure.h"
#include "app/ouvertures/ouvertures.h"
#include "app/packs/etat_packs.h"
#include "app/parametres/etat_parametres.h"
#include "app/partage_catalogue/partage_catalogue.h"
#include "app/plateforme/trousseau_memoire.h"
#include "app/poste_radio/canal_prive.h"
#include "app/poste_radio/etat_radio.h"
#include "app/rapports/rapports.h"
#include "app/support/support.h"
#include "app/verrou/verrou.h"
#include "moteur/carte/itineraires.h"
#include "moteur/foyer/habitations.h"
#include "plugins/systeme/systeme.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/doubles.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

class Preparation : public ::testing::Test {
protected:
    void preparer() {
        noyau = std::make_unique<Noyau>(nullptr, "cle");
        noyau->etats().enregistrer(std::make_shared<Systeme>(Systeme{std::make_shared<FenetresSansProtection>(nullptr)}));
        preparer_application(*noyau, {racine.chemin(), racine / "donnees"}, std::make_shared<TrousseauMemoire>());
        // The household database opens on after the hook.
        ASSERT_TRUE(noyau->etats().chercher<foyer::EtatFoyer>()->verrou.attendre_ouverture(std::chrono::seconds(30)));
    }
    void TearDown() override { rapports_desactives = false; }
    tarvik::test::DossierTemporaire racine;
    std::unique_ptr<Noyau> noyau;
};

TEST_F(Preparation, FirstStartOpensAnEncryptedHouseholdUnderANewVault) {
    preparer();
    EXPECT_FALSE(rapports_desactives);
    ASSERT_TRUE(noyau->etats().chercher<Chemins>());
    auto coffre = noyau->etats().chercher<Coffre>();
    ASSERT_TRUE(coffre && coffre->copie_cle());
    auto foyer = noyau->etats().chercher<foyer::EtatFoyer>();
    ASSERT_TRUE(foyer);
    EXPECT_FALSE(foyer->provisoire);
    EXPECT_TRUE(std::filesystem::exists(racine / "donnees/foyer/foyer.sqlite"));
    // Encrypted, yet not even copyable by other users.
    for (const auto& [relatif, mode] : {std::pair{"donnees", 0700u}, {"donnees/foyer", 0700u},
                                        {"donnees/foyer/foyer.sqlite", 0600u}}) {
        struct stat info {};
        ASSERT_EQ(::stat((racine / relatif).c_str(), &info), 0) << relatif;
        EXPECT_EQ(info.st_mode & 0777, mode) << relatif;
    }
    EXPECT_FALSE(lire_etat_verrou(*noyau->etats().chercher<Verrou>()).actif);
    // The built-in pack catalogue, read once, beside the paths the pack operations use.
    const auto packs = noyau->etats().chercher<EtatPacks>();
    ASSERT_TRUE(packs);
    EXPECT_EQ(packs->chemins.donnees, racine / "donnees");
    EXPECT_NO_THROW(trouver_pack(packs->catalogue.packs, "base-fr"));
    // The places see their equipment as objects of the catalogue.
    const auto objets = noyau->etats().chercher<foyer::ServicesObjetsLieu>();
    ASSERT_TRUE(objets && objets->est_genre_catalogue && objets->suivre_plan && objets->reconstruire_plan &&
                objets->version_plan);
    EXPECT_TRUE(objets->est_genre_catalogue("lampe-torche"));
}

TEST_F(Preparation, TheCatalogueSharingStateHoldsItsPathAndACollectorOfTheHousehold) {
    preparer();
    auto partage = noyau->etats().chercher<EtatPartageCatalogue>();
    ASSERT_TRUE(partage);
    EXPECT_EQ(partage->chemin, racine / "donnees/partage-catalogue.json");
    EXPECT_FALSE(std::filesystem::exists(partage->chemin));
    EXPECT_EQ(partage->recenser_objets_crees(), ResultatObjetsCrees(ObjetsCrees{{}, "fr"}));
    // The support queue is not read at start-up either.
    auto support = noyau->etats().chercher<EtatSupport>();
    ASSERT_TRUE(support);
    EXPECT_EQ(support->chemin, racine / "donnees/support-attente.json");
    EXPECT_FALSE(std::filesystem::exists(support->chemin));
}

// The support, sharing and measurement loops, each waiting its first pass
// (30 s or more): held by the registry and by their own thread.
struct Boucles {
    explicit Boucles(const Etats& etats)
        : support(etats.chercher<EtatSupport>()),
          partage(etats.chercher<EtatPartageCatalogue>()),
          mesure(etats.chercher<EtatMesure>()) {}
    std::vector<long> detenteurs() const { return {support.use_count(), partage.use_count(), mesure.use_count()}; }
    std::weak_ptr<EtatSupport> support;
    std::weak_ptr<EtatPartageCatalogue> partage;
    std::weak_ptr<EtatMesure> mesure;
};

TEST_F(Preparation, TheExitEndsTheBackgroundLoopsAtOnce) {
    preparer();
    const Boucles boucles(noyau->etats());
    for (long n : boucles.detenteurs()) EXPECT_GT(n, 1) << "a loop runs";
    const auto debut = std::chrono::steady_clock::now();
    arreter_services(noyau->etats());
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(5));
    EXPECT_EQ(boucles.detenteurs(), (std::vector<long>{1, 1, 1})) << "the registry alone: their threads have ended";
}

TEST_F(Preparation, ACoreDroppedWithoutTheExitJoinsItsLoops) {
    preparer();
    const Boucles boucles(noyau->etats());
    const auto debut = std::chrono::steady_clock::now();
    noyau.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(5));
    EXPECT_EQ(boucles.detenteurs(), (std::vector<long>{0, 0, 0}));
}

TEST_F(Preparation, TheReportsMarkerCountsWhenItExistsWhateverItIs) {
    std::filesystem::create_directories(racine / "donnees/rapports-arretes");  // a folder
    preparer();
    EXPECT_TRUE(rapports_desactives);

    tarvik::test::DossierTemporaire autre;
    std::filesystem::create_directories(autre / "donnees");
    std::filesystem::create_symlink(autre / "nulle-part", autre / "donnees/rapports-arretes");
    auto n = std::make_unique<Noyau>(nullptr, "cle");
    n->etats().enregistrer(std::make_shared<Systeme>());
    preparer_application(*n, {autre.chemin(), autre / "donnees"}, std::make_shared<TrousseauMemoire>());
    EXPECT_FALSE(rapports_desactives) << "a link to nothing leaves reports on";
}

TEST_F(Preparation, TheCoreWithoutAWindowReadsWhatTheStartReads) {
    std::filesystem::create_directories(racine / "donnees");
    racine.ecrire("donnees/rapports-arretes", "");
    const std::string cle = nouvelle_cle_invocation();
    auto n = assembler_noyau({racine.chemin(), racine / "donnees"}, std::make_shared<test::PontEnregistreur>(), cle,
                             std::make_shared<TrousseauMemoire>());
    auto r = std::make_shared<test::RepondeurEnregistreur>();
    n->poster({cle, "interface://app/index.html", "main", test::appel_json("rapports_actifs", nlohmann::json::object(), r)});
    ASSERT_TRUE(r->attendre(std::chrono::seconds(30)));
    EXPECT_EQ(r->texte(), "false") << "the marker switches reports off in a new process too";
    EXPECT_TRUE(n->etats().chercher<EtatOuvertures>());
    EXPECT_TRUE(n->etats().chercher<ServicesEnCours>());
}

TEST_F(Preparation, AWaitingProfileIsAppliedOnItsOwnThread) {
    std::filesystem::create_directories(racine / "donnees");
    // A channel for the other band than the household's: a profile is the holder's choice.
    const std::string lien =
        radio::meshtastic::ecrire_lien_canal({"Brigade", radio::Octets(16, 0x11), radio::meshtastic::preset_long_slow, true});
    const auto profil = racine.ecrire("donnees/dotation.json",
                                      nlohmann::json{{"titulaire", "Jeanne"}, {"indicatif", "F4ABC"}, {"canal", lien}}.dump());
    std::filesystem::permissions(profil, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    preparer();
    const auto resultat = racine / "donnees/dotation-resultat.json";
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    nlohmann::json lu;
    while (std::chrono::steady_clock::now() < limite) {
        try {
            lu = nlohmann::json::parse(tarvik::test::lire_texte(resultat));
            if (lu["termine"] == true) break;
        } catch (const std::exception&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(lu["termine"], true) << lu.dump();
    EXPECT_EQ(lu["titulaire"], "Jeanne");
    EXPECT_FALSE(std::filesystem::exists(racine / "donnees/dotation.json"));
    EXPECT_EQ(parametres_courants(*noyau->etats().chercher<EtatParametres>()).messagerie.indicatif, "F4ABC");
    EXPECT_EQ(parametres_courants(*noyau->etats().chercher<EtatParametres>()).messagerie.prereglage, "long-slow");
    const std::string empreinte = empreinte_cle(radio::Octets(16, 0x11));
    EXPECT_EQ(lu["canal"], "Brigade (" + empreinte + ")");
    const auto vue = vue_canal_prive(*noyau->etats().chercher<EtatCanalPrive>(), *noyau->etats().chercher<EtatRadio>());
    EXPECT_EQ(vue["groupe"]["nom"], "Brigade");
    EXPECT_EQ(vue["groupe"]["region"], "US");
    EXPECT_EQ(vue["groupe"]["empreinte"], empreinte);
}

TEST_F(Preparation, AStaleRoutingZoneIsNamedByItsPackInTheCatalogue) {
    preparer();
    const auto itineraires = noyau->etats().chercher<carte::EtatItineraires>();
    ASSERT_TRUE(itineraires && itineraires->nom_pack);
    EXPECT_EQ(itineraires->nom_pack("carte/itineraires/reseau/zones/france"), "Itinéraires en France");
    EXPECT_EQ(itineraires->nom_pack("carte/itineraires/reseau/zones/lune"), std::nullopt);
}

TEST_F(Preparation, MemorySizeComesFromTheSystem) {
    const auto m = memoire_physique();
    ASSERT_TRUE(m);
    EXPECT_GT(*m, 64ull << 20);
}

}  // namespace
}  // namespace tarvik::app
