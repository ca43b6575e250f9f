// Every household writer that names an existing row, given an id that no row
// has (the row was deleted here or by a peer's sync meanwhile): the edit is
// refused with its not-found sentence and the household database is left as
// it was. Run through the core as the start-up assembles it.
#include <gtest/gtest.h>

#include "app/coffre/coffre.h"
#include "app/demarrage/assemblage.h"
#include "app/entretien/entretien.h"
#include "app/plateforme/trousseau_memoire.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/doubles.h"
#include "tests/kit/kit.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

// Builds a whole core on a temporary data folder for the test, and keeps a handle on the same
// household state that the commands use, so rows can be seeded and compared behind their back.
class EcrituresIdInconnu : public ::testing::Test {
protected:
    void SetUp() override {
        noyau = assembler_noyau({racine.chemin(), racine / "donnees"}, pont, cle, std::make_shared<TrousseauMemoire>());
        // Waits for the data upkeep to finish before the test begins; work still running in the
        // background could otherwise change rows between the two snapshots that the test compares.
        attendre_entretien_donnees(*noyau->etats().obtenir<Coffre>("coffre", "test"));
        foyer = noyau->etats().obtenir<foyer::EtatFoyer>("foyer", "test");
    }
    void TearDown() override { attendre_entretien_donnees(*noyau->etats().obtenir<Coffre>("coffre", "test")); }

    // The answer's JSON text, or the failure sentence.
    std::string appeler(const std::string& nom, const json& args) {
        // Posts the call as the page would, then blocks until the answer is in. EXPECT is used
        // because an ASSERT needs a function returning void. The error is looked at first, so a
        // command that wrongly succeeds returns its JSON text, which matches no refusal sentence.
        auto r = std::make_shared<test::RepondeurEnregistreur>();
        noyau->poster({cle, "interface://app/index.html", "main", test::appel_json(nom, args, r)});
        EXPECT_TRUE(r->attendre(std::chrono::seconds(60))) << nom;
        if (auto e = r->erreur()) return *e;
        return r->texte();
    }
    void executer(const std::string& sql) {
        // The connection is shared with the core's commands, so direct SQL takes the same lock
        // they can wait on.
        std::lock_guard v(foyer->verrou);
        foyer->connexion.executer(sql);
    }
    std::map<std::string, std::vector<std::string>> lignes() {
        // The lock is released on return and the caller gets its own map, so a command posted
        // afterwards does not find the lock held by the test.
        std::lock_guard v(foyer->verrou);
        return foyer::test::toutes_les_lignes(foyer->connexion);
    }

    tarvik::test::DossierTemporaire racine;
    std::shared_ptr<test::PontEnregistreur> pont = std::make_shared<test::PontEnregistreur>();
    // The same key goes to assembler_noyau and into each posted call, so it must be set before
    // SetUp runs.
    std::string cle = nouvelle_cle_invocation();
    // Destroyed after foyer and before racine, so the data folder outlives the core that works in
    // it.
    std::unique_ptr<Noyau> noyau;
    std::shared_ptr<foyer::EtatFoyer> foyer;
};

TEST_F(EcrituresIdInconnu, AWriteToAnIdNoRowHasIsRefusedAndWritesNothing) {
    // What the records may name besides their own id: a member, a place, a contact.
    executer(R"sql(
INSERT INTO membres (id, prenom, categorie) VALUES (1, 'Ana', 'adulte');
INSERT INTO habitations (id, nom, role) VALUES (1, 'Maison', 'principal');
INSERT INTO plan_contacts (id, nom) VALUES (7, 'Mamie');
)sql");
    // The seeded ids are 1 and 7, so 4242 matches no row. Several sentences quote the id, which
    // also shows that the refusal is about this one and not about a referenced record.
    constexpr std::int64_t id = 4242;
    const std::string membre = "membre introuvable : 4242";
    // The other references in the arguments, such as membre_id 1, habitation_id 1 or contact_id 7,
    // point at seeded rows, so the unknown id is the one left to refuse. definir_porteur comes
    // twice because clearing the bearer with null has to check the member just as setting one
    // does. The sentences are compared whole: some quote the id and others do not.
    const struct {
        const char* commande;
        json arguments;
        std::string refus;
    } cas[] = {
        {"enregistrer_contact_plan", {{"contact", {{"id", id}, {"nom", "Tonton"}}}}, "Contact introuvable."},
        {"enregistrer_role_plan", {{"role", {{"id", id}, {"tache", "radio"}, {"membre_id", 1}}}}, "Rôle introuvable."},
        {"enregistrer_rendez_vous", {{"rendezVous", {{"id", id}, {"niveau", "quartier"}, {"nom", "Parc"}, {"contact_id", 7}}}},
         "Point de rendez-vous introuvable."},
        {"enregistrer_etablissement", {{"etablissement", {{"id", id}, {"nom", "École"}, {"membre_id", 1}}}},
         "Établissement introuvable."},
        {"cocher_tache", {{"id", id}, {"fait", true}}, "Tâche introuvable."},
        {"definir_porteur", {{"membreId", id}, {"porteurId", 1}}, membre},
        {"definir_porteur", {{"membreId", id}, {"porteurId", nullptr}}, membre},
        {"marquer_sac_verifie", {{"membreId", id}}, membre},
        {"definir_volume_sac", {{"membreId", id}, {"litres", 30}}, membre},
        {"enregistrer_membre",
         {{"membre", {{"id", id}, {"prenom", "Jo"}, {"categorie", "adulte"}, {"traitements", ""}, {"allergies", ""}, {"notes", ""}}}},
         membre},
        {"enregistrer_article_sac",
         {{"article", {{"id", id}, {"membre_id", 1}, {"nom", "Lampe"}, {"quantite", 1}, {"present", false}}}},
         "article de sac introuvable : 4242"},
        {"enregistrer_article_stock",
         {{"article", {{"id", id}, {"categorie", "eau"}, {"nom", "Eau"}, {"quantite", 6}, {"unite", "L"}, {"emplacement", ""}}}},
         "Article introuvable : 4242"},
        {"consommer", {{"id", id}, {"quantite", 1}}, "Article introuvable : 4242"},
        {"remettre", {{"id", id}, {"quantite", 1}}, "Article introuvable : 4242"},
        {"enregistrer_objet", {{"objet", {{"id", id}, {"habitation_id", 1}, {"genre", "lampe-torche"}}}},
         "Objet introuvable : 4242"},
        {"retirer_objet", {{"id", id}, {"motif", "autre"}}, "Objet introuvable : 4242"},
        {"remettre_objet", {{"id", id}}, "Objet introuvable : 4242"},
        {"enregistrer_vin", {{"vin", {{"id", id}, {"cuvee", "Seule"}}}}, "Vin introuvable."},
        {"enregistrer_element_carte",
         {{"element", {{"id", id}, {"genre", "point"}, {"nom", "Abri"}, {"notes", ""}, {"couleur", "#0b7285"},
                       {"geometrie", R"({"type":"Point","coordinates":[2.35,48.85]})"}}}},
         "élément de carte 4242 introuvable"},
        {"enregistrer_rappel_notification",
         {{"rappel", {{"id", id}, {"mode", "preparation"}, {"priorite", "info"}, {"titre", "Eau"},
                      {"echeance", "2030-01-01T08:00"}, {"recurrence", "aucune"}}}},
         "rappel introuvable : 4242"},
        {"basculer_rappel_notification", {{"id", id}, {"actif", false}}, "rappel introuvable : 4242"},
        {"valider_rappel_notification", {{"id", id}}, "rappel introuvable : 4242"},
    };
    // Taken after the seeding, so the three inserted rows belong to the reference.
    const auto avant = lignes();
    for (const auto& k : cas) {
        EXPECT_EQ(appeler(k.commande, k.arguments), k.refus) << k.commande << " " << k.arguments.dump();
        // Compared after each command, so the first failure names the command that wrote. The
        // reference is not taken again, so a stray row would make the following commands fail here
        // too.
        EXPECT_EQ(lignes(), avant) << k.commande;
    }
}

}  // namespace
}  // namespace tarvik::app
