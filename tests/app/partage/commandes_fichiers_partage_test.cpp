// The file sharing commands through the registry: a file of the exports
// folder or an uploaded body becomes an offer, a received file is copied
// out in clear under a free name, and each refusal's sentence.
#include <gtest/gtest.h>

#include <fstream>

#include "app/partage/envoi_fichier.h"
#include "app/partage/etat_partage.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using radio::Transfert;
using tarvik::test::DossierTemporaire;

// Builds the body partager_fichier expects: the header's length in four bytes, then the header,
// then the file's bytes with no separator. The header {"nom":"x"} is 11 characters long, so the
// body starts 11, 0, 0, 0 and the file's first byte is at offset 15.
Octets corps_envoi(const std::string& entete, const std::string& fichier) {
    Octets o;
    const auto n = static_cast<std::uint32_t>(entete.size());
    // Least significant byte first: a length of 300 is 0x012C and goes out as 0x2C, 0x01, 0, 0.
    // The cast keeps the low eight bits of each shift.
    for (int i = 0; i < 4; ++i) o.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    o.insert(o.end(), entete.begin(), entete.end());
    o.insert(o.end(), fichier.begin(), fichier.end());
    return o;
}

// Holds one temporary root with the shared state the commands work on. racine must stay declared
// before chemins, whose initialiser reads it; members are destroyed in reverse, so the folder also
// outlasts the pointers.
struct Banc : test::BancCommandes {
    DossierTemporaire racine;
    std::shared_ptr<Chemins> chemins = std::make_shared<Chemins>(Chemins{racine.chemin(), racine / "donnees"});
    std::shared_ptr<EtatPartage> partage;

    Banc() {
        fs::create_directories(chemins->donnees);
        partage = charger_etat_partage(*chemins);
        // The bench keeps the same pointers it registers, so a transfer pushed by recu is in the
        // list the commands look up.
        etats.enregistrer(chemins);
        etats.enregistrer(partage);
    }
    // Dispatches the command by hand because its argument is a raw body, not the JSON that appeler
    // takes. The checks are EXPECT since ASSERT needs a function returning void.
    test::Reponse envoyer_corps(Corps corps) {
        auto r = std::make_shared<test::RepondeurEnregistreur>();
        EXPECT_TRUE(registre.aiguiller_commande_app(Appel{"partager_fichier", std::move(corps), {}, "main", app::Reponse(r)},
                                                    etats, pont, execution));
        EXPECT_TRUE(r->attendre());
        if (auto e = r->erreur()) return {std::nullopt, e};
        return {r->json(), std::nullopt, r->texte()};
    }
    // Lists from the folder at each call, so a count taken after a refusal also shows an offer
    // left behind on disk.
    std::vector<OffreListee> offres() { return lister_offres_locales(partage->dossier); }
    // A finished transfer whose file lies in recus.
    void recu(const std::string& id, const std::string& nom, const std::string& contenu, std::string genre = "fichier") {
        // The file is written before its record is added, and the record carries the full path.
        // Passing "pack" as genre gives a finished record that still has a path.
        const fs::path f = racine.ecrire("recus/" + nom, contenu);
        Transfert t;
        t.id = id;
        t.genre = std::move(genre);
        t.nom = nom;
        t.etat = "termine";
        t.chemin = f.string();
        std::lock_guard v(partage->verrou);
        partage->transferts.push_back(t);
    }
};

TEST(CommandesFichiersPartage, ShareAnExport) {
    Banc b;
    b.racine.ecrire("exports/plan.gpx", "<gpx/>");
    // Folders in the name are dropped: the exports folder's own plan.gpx.
    auto r = b.appeler("partager_export", {{"nom", "../notes/plan.gpx"}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    // The first call gave no vers and the offer is for everyone, 0xFFFFFFFF; this one is for node
    // 42 alone.
    r = b.appeler("partager_export", {{"nom", "plan.gpx"}, {"vers", 42}});
    ASSERT_FALSE(r.erreur) << *r.erreur;
    const auto offres = b.offres();
    ASSERT_EQ(offres.size(), 2u);
    // A multiset, because the test doesn't rely on the order in which the two offers are listed.
    std::multiset<std::uint32_t> pour;
    for (const auto& o : offres) {
        EXPECT_EQ(o.nom, "plan.gpx");
        EXPECT_EQ(tarvik::test::lire_texte(o.contenu), "<gpx/>");
        pour.insert(o.pour);
    }
    EXPECT_EQ(pour, (std::multiset<std::uint32_t>{42, 0xFFFFFFFF}));

    // 2,304 characters in all. The refusal is expected to quote the first 40 and an ellipsis, so a
    // long name can't swell the sentence.
    const std::string nom_long = std::string(2'300, 'n') + ".gpx";
    // preparer runs just before the call of its row, so a row's file doesn't exist while the
    // earlier rows are checked. nom is a bare pointer: nom_long has to outlive the table.
    struct Cas {
        const char* nom;
        std::function<void()> preparer;
        std::string erreur;
    };
    // The sentence quotes the name as it was sent, folders included, although the lookup drops
    // them. A folder inside exports counts as not found.
    const std::vector<Cas> cas = {
        {"../notes/absent.gpx", [] {}, "« ../notes/absent.gpx » introuvable dans exports."},
        {"dossier", [&] { fs::create_directories(b.racine / "exports/dossier"); }, "« dossier » introuvable dans exports."},
        {nom_long.c_str(), [] {}, "« " + std::string(40, 'n') + "… » introuvable dans exports."},
        {"vide.txt", [&] { b.racine.ecrire("exports/vide.txt", ""); }, "Le fichier est vide."},
        {"gros.bin",
         [&] {
             // Seeking to 2^30 and writing one byte gives a size of 1,073,741,825 without writing
             // the rest. In millions of bytes that is 1073.74, shown as 1073,7. The stream closes
             // at the end of the lambda, before the command looks at the file.
             std::ofstream f(b.racine / "exports/gros.bin", std::ios::binary);
             f.seekp(1'073'741'824);
             f.put('x');
         },
         "Fichier de 1073,7 Mo, trop gros pour être partagé."},
    };
    for (const Cas& c : cas) {
        c.preparer();
        // An accepted call gives an empty string here, which differs from each expected sentence
        // and so fails the row without reading an empty optional.
        EXPECT_EQ(b.appeler("partager_export", {{"nom", c.nom}}).erreur.value_or(""), c.erreur) << c.nom;
    }
    EXPECT_EQ(b.offres().size(), 2u);
}

TEST(CommandesFichiersPartage, ShareAnUploadedBody) {
    Banc b;
    ASSERT_FALSE(b.envoyer_corps(Corps::depuis_octets(corps_envoi(R"({"nom":"a/liste.txt","vers":7})", "pommes"))).erreur);
    // The header may also be an array, read by position: nom, then vers. A null vers means
    // everyone, and the spaces around the value are accepted.
    ASSERT_FALSE(b.envoyer_corps(Corps::depuis_octets(corps_envoi(R"( ["b.txt", null] )", "poires"))).erreur);
    auto offres = b.offres();
    ASSERT_EQ(offres.size(), 2u);
    // Sorted by name so the indexes below are fixed: b.txt comes before liste.txt whatever order
    // the folder gave.
    std::sort(offres.begin(), offres.end(), [](const auto& x, const auto& y) { return x.nom < y.nom; });
    EXPECT_EQ(offres[0].nom, "b.txt");
    EXPECT_EQ(offres[0].pour, 0xFFFFFFFFu);
    EXPECT_EQ(offres[1].nom, "liste.txt");
    EXPECT_EQ(offres[1].pour, 7u);
    EXPECT_EQ(tarvik::test::lire_texte(offres[1].contenu), "pommes");

    struct Cas {
        const char* nom;
        Corps corps;
        std::string erreur;  // empty: any JSON reader's error
    };
    // The rows follow the reading of the body. Three bytes can't hold the length; a length of 9
    // with 2 bytes left is cut short; a length of 0 is complete but leaves the JSON reader an
    // empty text. 4294967296 is 2^32, one more than 32 bits can hold.
    const std::vector<Cas> cas = {
        {"JSON body", Corps::depuis_json(R"({"nom":"x"})"), "Le fichier doit être envoyé en binaire."},
        {"3 bytes", Corps::depuis_octets({1, 0, 0}), "envoi du fichier incomplet"},
        {"header longer than the body", Corps::depuis_octets({9, 0, 0, 0, '{', '}'}), "envoi du fichier incomplet"},
        {"4 bytes, header length 0", Corps::depuis_octets({0, 0, 0, 0}), ""},
        {"two values", Corps::depuis_octets(corps_envoi(R"({"nom":"x"} {})", "z")), ""},
        {"no nom", Corps::depuis_octets(corps_envoi(R"({"vers":1})", "z")), "en-tête du fichier : clé « nom » manquante"},
        {"vers not a node", Corps::depuis_octets(corps_envoi(R"({"nom":"x","vers":4294967296})", "z")),
         "en-tête du fichier : clé « vers » : numéro d'appareil attendu"},
        {"no bytes after the header", Corps::depuis_octets(corps_envoi(R"({"nom":"x"})", "")), "Le fichier est vide."},
    };
    for (const Cas& c : cas) {
        const auto r = b.envoyer_corps(c.corps);
        ASSERT_TRUE(r.erreur) << c.nom;
        if (c.erreur.empty()) {
            // The wording of a syntax error belongs to the JSON reader, so the row asks just for
            // the word JSON in it.
            EXPECT_NE(r.erreur->find("JSON"), std::string::npos) << c.nom << ": " << *r.erreur;
        } else {
            EXPECT_EQ(*r.erreur, c.erreur) << c.nom;
        }
    }
    EXPECT_EQ(b.offres().size(), 2u);
}

TEST(CommandesFichiersPartage, CopyOutAReceivedFile) {
    Banc b;
    b.recu("0000004d-f1", "plan.gpx", "<gpx>1</gpx>");
    const auto premier = b.appeler("exporter_fichier_recu", {{"id", "0000004d-f1"}});
    // Copying the same transfer again must not overwrite the first copy: the name taken is plan
    // (2).gpx.
    const auto second = b.appeler("exporter_fichier_recu", {{"id", "0000004d-f1"}});
    ASSERT_TRUE(premier.resultat && second.resultat) << premier.erreur.value_or("") << second.erreur.value_or("");
    EXPECT_EQ(*premier.resultat, (b.racine / "exports/plan.gpx").string());
    EXPECT_EQ(*second.resultat, (b.racine / "exports/plan (2).gpx").string());
    EXPECT_EQ(tarvik::test::lire_texte(b.racine / "exports/plan (2).gpx"), "<gpx>1</gpx>");
    // Masking with perms::all compares the nine permission bits exactly: read and write for the
    // owner, nothing for group or others.
    EXPECT_EQ(fs::status(b.racine / "exports/plan.gpx").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Stored encrypted, copied out plain.
    Cle32 cle;
    // Bytes 1, 4, 7 up to 94, all different.
    for (std::size_t i = 0; i < 32; ++i) cle.data()[i] = static_cast<std::uint8_t>(3 * i + 1);
    b.recu("0000004d-f2", "notes.txt", "secret");
    const fs::path recu = b.racine / "recus/notes.txt";
    // The folder is registered with its key first, since chiffrer_si_protege acts on protected
    // folders. recu wrote the file in clear, hence the explicit call.
    chiffrement::enregistrer_dossier_protege(b.racine / "recus", &cle);
    chiffrement::chiffrer_si_protege(b.racine / "recus", recu);
    // Without this check a file left in clear would pass the comparison below and prove nothing.
    ASSERT_TRUE(chiffrement::fichier_est_chiffre(recu));
    const auto clair = b.appeler("exporter_fichier_recu", {{"id", "0000004d-f2"}});
    ASSERT_TRUE(clair.resultat) << clair.erreur.value_or("");
    EXPECT_EQ(tarvik::test::lire_texte(clair.resultat->get<std::string>()), "secret");

    // Finished and with a path, like the others; its genre is what marks it as having no single
    // file to copy.
    b.recu("0000004d-p1", "Cartes", "", "pack");
    // Removed from recus, or a folder put in its place since.
    b.recu("0000004d-f3", "parti.txt", "x");
    fs::remove(b.racine / "recus/parti.txt");
    b.recu("0000004d-f4", "dossier", "x");
    fs::remove(b.racine / "recus/dossier");
    fs::create_directory(b.racine / "recus/dossier");
    struct Cas {
        const char* id;
        std::string erreur;
    };
    // The last two rows share a sentence: a missing file and a folder under the file's name are
    // refused alike, though both records still say termine.
    for (const Cas& c : std::vector<Cas>{{"0000004d-p1", "Ce transfert n'a pas reçu de fichier."},
                                         {"absent", "Transfert inconnu."},
                                         {"0000004d-f3", "Le fichier reçu n'est plus dans le dossier des fichiers reçus."},
                                         {"0000004d-f4", "Le fichier reçu n'est plus dans le dossier des fichiers reçus."}})
        EXPECT_EQ(b.appeler("exporter_fichier_recu", {{"id", c.id}}).erreur.value_or(""), c.erreur) << c.id;
}

}  // namespace
}  // namespace tarvik::app
