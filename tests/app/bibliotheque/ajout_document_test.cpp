#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/bibliotheque/etat_import.h"
#include "app/chemins/chemins.h"
#include "app/commandes/langue.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/bibliotheque.h"
#include "tests/kit/ports.h"
#include "tests/moteur/assistant/faux_llama.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

// The upload body: the card's length (32-bit little-endian), the card, the file.
Octets corps_envoi(const std::string& fiche, const std::string& fichier) {
    Octets o;
    const auto n = static_cast<std::uint32_t>(fiche.size());
    for (int i = 0; i < 4; ++i) o.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    o.insert(o.end(), fiche.begin(), fiche.end());
    o.insert(o.end(), fichier.begin(), fichier.end());
    return o;
}

std::string mots(int debut, int fin) {
    std::string s;
    for (int i = debut; i < fin; ++i) s += (s.empty() ? "" : " ") + std::string("grenier") + std::to_string(i);
    return s;
}

class AjoutDocument : public ::testing::Test {
protected:
    AjoutDocument() {
        cle.data()[3] = 9;
        import->options.port = tarvik::test::port_libre();
        banc.etats.enregistrer(std::make_shared<Chemins>(Chemins{faux.dossier.chemin(), donnees()}));
        banc.etats.enregistrer(import);
        faux.dossier.ecrire("modeles/bge-m3-Q8_0.gguf", "GGUF");
        faux.dossier.ecrire("registre.csv",
                            "id,titre,domaine,langue,editeur,edition,licence,conditions,redistribuable,url,"
                            "date_verification,fichier,remarques\n");
        tarvik::test::creer_index_bibliotheque(donnees(), tarvik::test::sql_fixture("bibliotheque.sql"));
        chiffrement::enregistrer_dossier_protege(donnees(), &cle);
    }
    const fs::path& donnees() const { return faux.dossier.chemin(); }

    test::Reponse appeler(const std::string& nom, Corps corps) {
        auto r = std::make_shared<test::RepondeurEnregistreur>();
        EXPECT_TRUE(banc.registre.aiguiller_commande_app(Appel{nom, std::move(corps), {}, "main", Reponse(r)},
                                                         banc.etats, banc.pont, banc.execution));
        EXPECT_TRUE(r->attendre(std::chrono::seconds(60)));
        if (auto e = r->erreur()) return {std::nullopt, e};
        return {r->json(), std::nullopt, r->texte()};
    }
    std::vector<std::string> ids(const char* commande, const json& arguments = json::object()) {
        std::vector<std::string> v;
        const auto r = banc.appeler(commande, arguments);
        EXPECT_TRUE(r.resultat) << commande << ": " << r.erreur.value_or("");
        for (const auto& d : r.resultat.value_or(json::array()))
            v.push_back(d.contains("document_id") ? d["document_id"] : d["id"]);
        return v;
    }
    std::vector<std::string> evenements() const {
        const auto& pont = dynamic_cast<test::PontEnregistreur&>(*banc.pont);
        std::vector<std::string> v;
        for (std::size_t i = 0; i < pont.evenements.size(); ++i)
            if (pont.evenements[i].first == "import-progression") v.push_back(pont.textes_evenements[i]);
        return v;
    }

    tarvik::test::FauxLlama faux;
    Cle32 cle;
    std::shared_ptr<EtatImport> import = std::make_shared<EtatImport>(faux.dossier.chemin(), faux.dossier.chemin(), nullptr);
    test::BancCommandes banc;
};

TEST_F(AjoutDocument, BodiesThatAreNotAFramedUploadAreRefusedFirst) {
    struct Cas {
        std::string nom;
        Corps corps;
        std::string attendu;
    } cas[] = {
        {"JSON", Corps::depuis_json(R"({"titre":"x"})"), "Le document doit être envoyé en binaire."},
        {"3 octets", Corps::depuis_octets({1, 0, 0}), "envoi du document incomplet"},
        {"fiche plus longue que le corps", Corps::depuis_octets({9, 0, 0, 0, '{', '}'}), "envoi du document incomplet"},
    };
    for (auto& c : cas) EXPECT_EQ(appeler("ajouter_document", std::move(c.corps)).erreur.value_or(""), c.attendu) << c.nom;
    EXPECT_TRUE(evenements().empty());
}

// Through the commands as the interface calls them: added, shown by the
// library commands, then deleted from all of them and from the disk.
TEST_F(AjoutDocument, AnAddedDocumentIsListedSearchedAndThenDeleted) {
    const std::string fiche = json{{"titre", "Notes du grenier"}, {"domaine", "foyer"}, {"langue", "fr"},
                                   {"nom_fichier", "note.txt"}, {"couleur", "bleu"}}
                                  .dump();
    const auto r = appeler("ajouter_document", Corps::depuis_octets(corps_envoi(fiche, mots(0, 60))));
    ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    EXPECT_TRUE(r.texte.starts_with(R"({"id":"perso-notes-du-grenier","titre":"Notes du grenier","domaine":"foyer",)"
                                    R"("langue":"fr","editeur":"","edition":"","licence":"Usage personnel",)"
                                    R"("conditions":"Ajouté par l'utilisateur, ne pas redistribuer","redistribuable":"non",)"
                                    R"("url":"","date_verification":")"))
        << r.texte;
    EXPECT_EQ(evenements(), (std::vector<std::string>{R"({"etape":"demarrage","fait":0,"total":0})",
                                                       R"({"etape":"vecteurs","fait":1,"total":1})"}));
    const std::string id = "perso-notes-du-grenier";
    const auto avec = [&](std::vector<std::string> v) { return std::find(v.begin(), v.end(), id) != v.end(); };
    EXPECT_TRUE(avec(ids("documents")));
    EXPECT_TRUE(avec(ids("sources")));
    EXPECT_TRUE(avec(ids("rechercher_bibliotheque", {{"texte", "grenier12"}})));
    const auto copie = donnees() / "import-personnel/perso-notes-du-grenier.txt";
    EXPECT_TRUE(fs::exists(copie));

    const auto suppression = banc.appeler("supprimer_document", {{"id", id}});
    ASSERT_TRUE(suppression.resultat) << suppression.erreur.value_or("");
    EXPECT_EQ(suppression.texte, "null");
    EXPECT_FALSE(avec(ids("documents")));
    EXPECT_FALSE(avec(ids("sources")));
    EXPECT_FALSE(avec(ids("rechercher_bibliotheque", {{"texte", "grenier12"}})));
    EXPECT_FALSE(fs::exists(copie));
    EXPECT_EQ(banc.appeler("supprimer_document", {{"id", "guide"}}).erreur.value_or(""),
              "guide n'est pas un document ajouté par l'utilisateur.");
}

// Documents added one after another share one embeddings server, which
// stops once none followed for its rest time.
TEST_F(AjoutDocument, DocumentsInTurnShareOneServerThatStopsWhenIdle) {
    import->serveur = std::make_shared<bibliotheque::ServeurImport>(std::chrono::milliseconds(300));
    for (const char* titre : {"Premier", "Second"}) {
        const std::string fiche =
            json{{"titre", titre}, {"domaine", "foyer"}, {"langue", "fr"}, {"nom_fichier", "note.txt"}}.dump();
        const auto r = appeler("ajouter_document", Corps::depuis_octets(corps_envoi(fiche, mots(0, 60))));
        ASSERT_TRUE(r.resultat) << r.erreur.value_or("");
    }
    std::size_t lancements = 0;
    for (const auto& e : faux.enregistrements()) lancements += e.contains("argv");
    EXPECT_EQ(lancements, 1u);
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (import->serveur->en_marche() && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(import->serveur->en_marche());
}

// What the household can get wrong reaches the page in its own language;
// nothing is left behind.
TEST_F(AjoutDocument, RefusalsReadInTheInterfaceLanguage) {
    struct Cas {
        std::string titre, nom_fichier, contenu, francais, anglais;
    } cas[] = {
        {" ", "a.txt", mots(0, 20), "Le titre du document est obligatoire.", "The document's title is required."},
        {"Tableau", "budget.ods", mots(0, 20),
         "Format non pris en charge : seuls les fichiers PDF, TXT et MD peuvent être ajoutés.",
         "Format not supported: only PDF, TXT and MD files can be added."},
        {"Vide", "vide.md", "", "Le document est vide.", "The document is empty."},
        {"Court", "court.txt", "trop court",
         "Aucun texte lisible dans ce document. S'il s'agit d'un PDF scanné, il faut d'abord le passer à la "
         "reconnaissance de caractères (OCR).",
         "No readable text in this document. If it is a scanned PDF, it needs text recognition (OCR) first."},
    };
    for (const auto& c : cas)
        for (const auto langue : {Langue::francais, Langue::anglais}) {
            regler_langue_interface(langue);
            const std::string fiche =
                json{{"titre", c.titre}, {"domaine", "divers"}, {"langue", "fr"}, {"nom_fichier", c.nom_fichier}}.dump();
            const auto r = appeler("ajouter_document", Corps::depuis_octets(corps_envoi(fiche, c.contenu)));
            regler_langue_interface(Langue::francais);
            EXPECT_EQ(r.erreur.value_or(""), langue == Langue::anglais ? c.anglais : c.francais) << c.nom_fichier;
        }
    EXPECT_TRUE(ids("documents_personnels").empty());
    EXPECT_FALSE(fs::exists(donnees() / "import-personnel/perso-court.txt"));
}

// The protection pass tidies under the import lock at every start: an
// import or deletion that comes then waits for it, one that meets another
// import is refused, and a pass does not take the lock from an import on
// its way.
TEST_F(AjoutDocument, AnImportWaitsForTheProtectionPassButNotForAnotherImport) {
    const std::string fiche =
        json{{"titre", "Notes"}, {"domaine", "foyer"}, {"langue", "fr"}, {"nom_fichier", "note.txt"}}.dump();
    const auto ajouter = [&] { return appeler("ajouter_document", Corps::depuis_octets(corps_envoi(fiche, mots(0, 60)))); };
    for (const char* commande : {"ajouter_document", "supprimer_document"}) {
        SCOPED_TRACE(commande);
        test::Reponse r;
        std::atomic<bool> fini{false};
        std::thread appel;
        {
            RangementImport rangement(*import);
            ASSERT_TRUE(rangement);
            appel = std::thread([&] {
                r = std::string_view(commande) == "ajouter_document" ? ajouter() : banc.appeler(commande, {{"id", "perso-notes"}});
                fini = true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_FALSE(fini) << "waits for the pass";
        }
        appel.join();
        EXPECT_TRUE(r.resultat) << r.erreur.value_or("");
    }

    {
        std::lock_guard autre_import(import->verrou_import);
        EXPECT_EQ(ajouter().erreur.value_or(""), "Un document est déjà en cours d'ajout.");
        EXPECT_EQ(banc.appeler("supprimer_document", {{"id", "perso-notes"}}).erreur.value_or(""),
                  "Attendre la fin de l'ajout en cours.");
    }
    {
        const AnnonceImport annonce(*import);
        EXPECT_FALSE(RangementImport(*import)) << "the import on its way tidies up itself";
    }
    EXPECT_TRUE(RangementImport(*import));
}

}  // namespace
}  // namespace tarvik::app
