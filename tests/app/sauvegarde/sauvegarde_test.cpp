// Backups through the real core: creation, status, erasure, restore, and
// restores that must change nothing.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

#include "app/coffre/coffre.h"
#include "app/coffre/foyer_coffre.h"
#include "app/demarrage/assemblage.h"
#include "app/entretien/entretien.h"
#include "app/plateforme/trousseau_memoire.h"
#include "app/sauvegarde/archive.h"
#include "app/sauvegarde/echange.h"
#include "app/sauvegarde/sauvegarde.h"
#include "moteur/bibliotheque/index_personnel.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "tests/app/doubles.h"
#include "tests/kit/kit.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;
namespace ch = tarvik::chiffrement;

// At 22 characters it clears the minimum of 10. The wrong phrase used further down differs from it
// by one accent.
const std::string phrase = "cheval batterie agrafe";

// Every file under a folder with its bytes.
std::map<std::string, std::string> arbre(const fs::path& dossier) {
    // Names are relative to the folder, so trees taken at different moments or under different
    // roots can be compared. Folders are not recorded, so an empty one left behind goes unseen.
    std::map<std::string, std::string> sortie;
    for (auto it = fs::recursive_directory_iterator(dossier); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) sortie[fs::relative(it->path(), dossier).string()] = tarvik::test::lire_texte(it->path());
    return sortie;
}

// The files that differ between two trees, by name.
std::string ecarts(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    // An empty result means equal trees. With a = {x:1, y:2} and b = {x:1, z:3} it gives "y +z ".
    // The tests pass the present tree first and the earlier one second, so a bare name is a new or
    // changed file and a plus marks one that has gone.
    std::string sortie;
    for (const auto& [nom, contenu] : a)
        if (auto it = b.find(nom); it == b.end() || it->second != contenu) sortie += nom + " ";
    for (const auto& [nom, _] : b)
        if (!a.count(nom)) sortie += "+" + nom + " ";
    return sortie;
}

// Builds the binary request of restaurer_sauvegarde: the JSON's length on four little-endian
// bytes, the JSON, then the archive up to the end. {"phrase":"x"} is 14 characters, so its frame
// starts with 14, 0, 0, 0.
Octets encadrer(const std::string& entete, std::span<const std::uint8_t> archive) {
    Octets corps;
    for (int i = 0; i < 4; ++i) corps.push_back(static_cast<std::uint8_t>(entete.size() >> (8 * i)));
    corps.insert(corps.end(), entete.begin(), entete.end());
    corps.insert(corps.end(), archive.begin(), archive.end());
    return corps;
}

// A kill, as the next start sees it. point_de_panne runs before each rename
// or erasure of a backup or a restore; there the whole data root is copied,
// which is what a process killed at that instant leaves on disk (nothing
// unwinds, nothing cleans up on the copy), and the run goes on. The next
// start is then made on each copy in turn. Nothing forks (the core already
// runs threads), and one run gives every crash point.
struct Instantanes {
    // point_de_panne is set to a plain function, which carries no object, so the state is static
    // and only one instance can be in use at a time.
    static inline fs::path source, destination;
    // The list outlives the instance, so the tests read it once the hook is gone. The folder that
    // holds the copies must live as long.
    static inline std::vector<std::pair<fs::path, fs::path>> pris;  // the step's path, the copy
    static void prendre(const fs::path& chemin) {
        // The copy's folder is named by its index in pris: the first is "0", the second "1".
        const fs::path copie = destination / std::to_string(pris.size());
        std::error_code ec;
        // Other threads of the core may add or drop their own files meanwhile.
        for (fs::recursive_directory_iterator it(source, ec), fin; !ec && it != fin; it.increment(ec)) {
            const fs::path vers = copie / fs::relative(it->path(), source);
            // Each entry has its own error code. A file that vanishes before its copy is skipped,
            // while ec alone decides whether the walk goes on.
            std::error_code e;
            // Links are tested first because is_directory follows them and would turn a link to a
            // folder into a real folder. A folder is visited before its content, so the parent
            // exists when a file is copied.
            if (it->is_symlink(e)) fs::copy_symlink(it->path(), vers, e);
            else if (it->is_directory(e)) fs::create_directories(vers, e);
            else fs::copy_file(it->path(), vers, e);
        }
        pris.emplace_back(chemin, copie);
    }
    Instantanes(const fs::path& racine, const fs::path& copies) {
        source = racine;
        destination = copies;
        // The list is static, so without this it would still hold the copies of an earlier test.
        pris.clear();
        point_de_panne = &prendre;
    }
    // Detaching the hook lets the later starts on the copies finish their own swaps without being
    // copied in turn.
    ~Instantanes() { point_de_panne = nullptr; }
};

// Runs each test on a real core over a temporary data root, with a keyring held in memory.
// Requests go through poster as the interface would send them, while the helpers also reach into
// the core's states to prepare or inspect data. Helpers that take a Noyau pointer use the
// fixture's own core when it is null, which lets the same checks run on a core started on a copy.
class Sauvegardes : public ::testing::Test {
protected:
    void SetUp() override { noyau = assembler_noyau({racine.chemin(), donnees}, pont, cle, trousseau); }
    // The core's background upkeep is waited for first, so that it is not still working on the
    // data folder when the members are destroyed.
    void TearDown() override { attendre_entretien_donnees(*coffre()); }

    // Errors and results come back through the same string, so a test can compare a refusal's
    // sentence directly or parse a success as JSON. The wait is bounded at 120 seconds, and
    // running out fails the test.
    std::string repondre(Appel appel, const std::shared_ptr<test::RepondeurEnregistreur>& r, Noyau* n = nullptr) {
        (n ? n : noyau.get())->poster({cle, "interface://app/index.html", "main", std::move(appel)});
        EXPECT_TRUE(r->attendre(std::chrono::seconds(120)));
        if (auto e = r->erreur()) return *e;
        return r->texte();
    }
    std::string appeler(const std::string& nom, const json& args = json::object(), Noyau* n = nullptr) {
        auto r = std::make_shared<test::RepondeurEnregistreur>();
        return repondre(test::appel_json(nom, args, r), r, n);
    }
    std::string restaurer_corps(Octets corps) {
        auto r = std::make_shared<test::RepondeurEnregistreur>();
        return repondre(test::appel_octets("restaurer_sauvegarde", std::move(corps), {}, r), r);
    }
    // p can be replaced to try another phrase. The JSON is made by dump(), so quotes or accents in
    // it are escaped as needed.
    std::string restaurer(std::span<const std::uint8_t> archive, const std::string& p = phrase) {
        return restaurer_corps(encadrer(json{{"phrase", p}}.dump(), archive));
    }
    // The optional is dereferenced unchecked: the vault must hold a key at this point.
    Cle32 cle_coffre() { return *coffre()->copie_cle(); }
    void ecrire_protege(const std::string& relatif, const std::string& texte) {
        const Cle32 k = cle_coffre();
        ch::ecrire_fichier_protege(donnees / relatif, octets_de(texte), &k);
    }
    std::shared_ptr<Coffre> coffre() { return noyau->etats().obtenir<Coffre>("coffre", "test"); }
    std::shared_ptr<foyer::EtatFoyer> foyer() { return noyau->etats().obtenir<foyer::EtatFoyer>("foyer", "test"); }
    // The rows are read under the household's lock because the core's own threads use the same
    // connection.
    std::map<std::string, std::vector<std::string>> lignes_foyer(Noyau* n = nullptr) {
        auto f = (n ? n : noyau.get())->etats().obtenir<foyer::EtatFoyer>("foyer", "test");
        std::lock_guard v(f->verrou);
        return foyer::test::toutes_les_lignes(f->connexion);
    }
    // The next start on a data root, as the program makes it.
    std::unique_ptr<Noyau> demarrer(const fs::path& racine_copie) {
        // The keyring is the fixture's own, so a core started on a copy finds the same vault key.
        // The bridge is a new one, which keeps its events out of pont.
        return assembler_noyau({racine_copie, racine_copie / "donnees"}, std::make_shared<test::PontEnregistreur>(), cle,
                               trousseau);
    }
    // -1 stands for an empty synchro_horloge table.
    std::int64_t appareil() {
        auto f = foyer();
        std::lock_guard v(f->verrou);
        auto q = f->connexion.preparer("SELECT appareil FROM synchro_horloge");
        return q.pas() ? q.entier(0) : -1;
    }
    // Reads through the vault's present key. "<absent>" keeps a missing file distinct from an
    // empty one.
    std::string en_clair(const std::string& relatif) {
        const auto cle_coffre = coffre()->copie_cle();
        const auto o = ch::lire_fichier_protege(donnees / relatif, &*cle_coffre);
        return o ? std::string(o->begin(), o->end()) : "<absent>";
    }
    // A household with members, a dwelling, personal settings, radio files and one document.
    void remplir() {
        // A failed ASSERT in this helper returns from remplir alone; the calling test carries on
        // with what was filled so far.
        for (const char* prenom : {"Inès", "Marc"})
            ASSERT_NE(appeler("enregistrer_membre", {{"membre", {{"prenom", prenom}, {"categorie", "adulte"},
                                                                 {"traitements", ""}, {"allergies", "pollen"}, {"notes", ""}}}})
                          .find("Commande"),
                      0u);
        ASSERT_EQ(appeler("enregistrer_habitation",
                          {{"habitation", {{"nom", "Maison"}, {"role", "principal"}, {"commune", "Lyon"},
                                           {"logement", "maison"}, {"etage", 0}, {"espace_refuge", true},
                                           {"chauffage_combustion", false}, {"groupe_electrogene", false},
                                           {"expositions", {"inondation"}}, {"notes", "près de la rivière"}}}})
                      .find("Commande"),
                  std::string::npos);
        // The files are written straight to disk under the vault's key, without going through
        // commands, so their exact text is known.
        const auto cle_coffre = coffre()->copie_cle();
        ASSERT_TRUE(cle_coffre);
        const auto ecrire = [&](const std::string& relatif, const std::string& texte) {
            ch::ecrire_fichier_protege(donnees / relatif, octets_de(texte), &*cle_coffre);
        };
        // This file and the two radio files are the three that a restore reports as "fichiers": 3.
        // Of the two under import-personnel, bail.txt alone counts as a document.
        ecrire("parametres-personnels.json", R"({"messagerie":{"nom":"Inès"}})");
        ecrire("radio/messages.jsonl", "{\"t\":\"RDV au gymnase\"}\n");
        ecrire("radio/objets.jsonl", "{\"o\":1}\n");
        ecrire("import-personnel/registre.csv", "id,titre,fichier\nperso-1,Bail,import-personnel/bail.txt\n");
        ecrire("import-personnel/bail.txt", "bail de la maison");
        // The index is a database apart from the household's, under the same key. Its row uses the
        // id perso-1 given in the registry. The connection closes when remplir returns, before a
        // backup reads the file.
        auto index = bibliotheque::ouvrir_index_personnel(donnees, *cle_coffre);
        index.executer("INSERT INTO documents (id, titre) VALUES ('perso-1', 'Bail')");
        index.executer("INSERT INTO passages (document_id, texte) VALUES ('perso-1', 'bail de la maison')");
    }
    using Entrees = std::map<std::string, OctetsSecrets>;
    // The archive read back, changed, and sealed again under the same phrase and transport key.
    Octets resceller(const ContenuSauvegarde& lu, const std::function<void(Entrees&)>& modifier) {
        OctetsSecrets corps;
        // A copy, because one archive read once serves many cases and each must start from the
        // untouched entries.
        auto entrees = lu.entrees;
        modifier(entrees);
        // These two are written first and by name. at() throws if the change removed one of them,
        // so this helper cannot make an archive that lacks either.
        ajouter_entree(corps, "manifeste.json", entrees.at("manifeste.json").octets());
        ajouter_entree(corps, "transport.cle", entrees.at("transport.cle").octets());
        for (const auto& [nom, donnees_entree] : entrees)
            if (nom != "manifeste.json" && nom != "transport.cle") ajouter_entree(corps, nom, donnees_entree.octets());
        return sceller_sauvegarde(std::move(corps), phrase, lu.manifeste.cree_le);
    }
    // A database entry after `sql` ran on it (an empty entry starts a new database).
    OctetsSecrets base_changee(const OctetsSecrets& octets, const Cle32& transport, const std::string& sql) {
        const fs::path chemin = racine / "base-modifiee.sqlite";
        // With no bytes, no file is written, and opening the path then creates a new database. The
        // database entries of an archive are encrypted under its transport key, not the vault's,
        // so that key is used here.
        if (!octets.empty()) {
            std::ofstream(chemin, std::ios::binary).write(reinterpret_cast<const char*>(octets.data()), octets.size());
        }
        // The connection is a temporary that closes at the end of this statement, so the changes
        // are in the file before it is read back.
        ch::ouvrir_base_chiffree(chemin, transport).executer(sql);
        OctetsSecrets resultat(lire_fichier(chemin));
        // The file lies under the data root, whose whole tree the tests compare, and a leftover
        // would also be opened by the next call that asks for a new database.
        fs::remove(chemin);
        return resultat;
    }
    // A new member and a changed radio file, so that a half restore shows.
    void ecarter_de_la_sauvegarde() {
        // One change goes to the database and one to a file, so a restore that swapped only one
        // kind of target shows in a comparison.
        ASSERT_EQ(appeler("enregistrer_membre", {{"membre", {{"prenom", "Zoé"}, {"categorie", "adulte"}, {"traitements", ""},
                                                              {"allergies", ""}, {"notes", ""}}}})
                      .find("Commande"),
                  std::string::npos);
        ecrire_protege("radio/messages.jsonl", "nouveau");
    }
    Octets sauvegarder(bool documents = true) {
        // The phrase is sent with spaces around it while restaurer sends it bare, so each restore
        // also relies on the trimming. A refused backup is not JSON, and parse throws on it.
        const json r = json::parse(appeler("creer_sauvegarde", {{"phrase", "  " + phrase + " "}, {"documents", documents}}));
        // The archive also stays in exports, under the data root. Tests that compare whole trees
        // remove that folder first.
        return lire_fichier(r["chemin"].get<std::string>());
    }

    // The order of declaration matters: donnees is built from racine, and members are destroyed in
    // reverse, so the core goes before the folder it works in.
    tarvik::test::DossierTemporaire racine;
    fs::path donnees = racine / "donnees";
    std::shared_ptr<TrousseauMemoire> trousseau = std::make_shared<TrousseauMemoire>();
    std::shared_ptr<test::PontEnregistreur> pont = std::make_shared<test::PontEnregistreur>();
    std::string cle = nouvelle_cle_invocation();
    std::unique_ptr<Noyau> noyau;
};

TEST_F(Sauvegardes, ErasedThenRestoredEveryRowAndFileComesBack) {
    remplir();
    // With its two spaces this phrase has 11 characters, but 9 once trimmed, so the minimum
    // applies to the trimmed text.
    EXPECT_EQ(appeler("creer_sauvegarde", {{"phrase", " 123456789 "}, {"documents", false}}),
              "La phrase de passe doit compter au moins 10 caractères.");
    EXPECT_EQ(json::parse(appeler("etat_sauvegarde"))["derniere"], nullptr) << "a refused backup records nothing";
    const json premiere = json::parse(appeler("creer_sauvegarde", {{"phrase", phrase}, {"documents", true}}));
    const fs::path chemin = premiere["chemin"].get<std::string>();
    const std::string cree_le = premiere["cree_le"];
    EXPECT_EQ(chemin.parent_path(), racine / "exports");
    // Comparing lengths checks the form of the name without knowing the time of the run. A
    // numbered name, with its "-2", would be longer.
    EXPECT_EQ(chemin.filename().string().size(), std::string("tarvik-sauvegarde-20260307-140509.tarvik").size());
    struct stat info {};
    ASSERT_EQ(::stat(chemin.c_str(), &info), 0);
    // The mask drops the bits that give the file's type and keeps the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), premiere["octets"].get<std::uint64_t>());
    ASSERT_EQ(::stat((racine / "exports").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the folder of the archives is the user's alone";
    const Octets archive = lire_fichier(chemin);
    // Taken after the first backup and before the second, so these rows hold the first backup's
    // date. They can only come back equal if the archive carries its own date.
    const auto avant = lignes_foyer();
    const std::int64_t appareil_avant = appareil();
    ASSERT_FALSE(avant.at("membres").empty());
    ASSERT_FALSE(avant.at("habitations").empty());

    // Two backups in the same second do not overwrite each other.
    const json seconde = json::parse(appeler("creer_sauvegarde", {{"phrase", phrase}, {"documents", false}}));
    // The second call asks for no documents, so its content differs too: comparing the first
    // file's bytes afterwards would show an overwrite.
    EXPECT_NE(seconde["chemin"], premiere["chemin"]);
    EXPECT_EQ(lire_fichier(chemin), archive);
    const json etat = json::parse(appeler("etat_sauvegarde"));
    EXPECT_EQ(etat["disponible"], true);
    EXPECT_EQ(etat["derniere"], seconde["cree_le"]);
    // The count describes the documents now on disk, not those of the last backup, which took
    // none.
    EXPECT_EQ(etat["documents"], 1) << "the registry does not count";
    // The size is that of the protected file on disk, not of its 17 characters of clear text.
    EXPECT_EQ(etat["octets_documents"], fs::file_size(donnees / "import-personnel/bail.txt"));

    const json rapport = json::parse(appeler("effacer_donnees_personnelles", {{"confirmation", "EFFACER"}}));
    ASSERT_TRUE(rapport["avertissements"].empty()) << rapport.dump();
    ASSERT_TRUE(lignes_foyer().at("membres").empty());
    ASSERT_FALSE(fs::exists(donnees / "radio/messages.jsonl"));

    // The data files were written under the key in use before the erasure. The archive opens all
    // the same, since it depends on the phrase and on the transport key inside it.
    const json restauree = json::parse(restaurer(archive));
    // Both sides are dumped from JSON objects, whose keys are sorted, so the order in which the
    // command fills them does not matter.
    EXPECT_EQ(restauree.dump(), json({{"cree_le", cree_le}, {"documents", 1}, {"fichiers", 3}}).dump());
    EXPECT_EQ(lignes_foyer(), avant) << "every row is back, derniere_sauvegarde included";
    // The rows are equal and yet the number differs, so lignes_foyer leaves the device number out.
    // That is why it is read separately.
    EXPECT_NE(appareil(), appareil_avant) << "the restored database has a device number of its own";
    EXPECT_EQ(en_clair("parametres-personnels.json"), R"({"messagerie":{"nom":"Inès"}})");
    EXPECT_EQ(en_clair("radio/messages.jsonl"), "{\"t\":\"RDV au gymnase\"}\n");
    EXPECT_EQ(en_clair("radio/objets.jsonl"), "{\"o\":1}\n");
    EXPECT_EQ(en_clair("import-personnel/bail.txt"), "bail de la maison");
    EXPECT_EQ(en_clair("import-personnel/registre.csv"), "id,titre,fichier\nperso-1,Bail,import-personnel/bail.txt\n");
    EXPECT_TRUE(ch::fichier_est_chiffre(donnees / "radio/messages.jsonl")) << "under the new vault's key";
    {
        auto index = bibliotheque::ouvrir_index_personnel(donnees, *coffre()->copie_cle());
        EXPECT_EQ(foyer::test::toutes_les_lignes(index).at("passages").size(), 1u);
    }
    // The date goes back to the first backup's, although a second one was made later: it is part
    // of the restored rows.
    EXPECT_EQ(json::parse(appeler("etat_sauvegarde"))["derniere"], cree_le);
    // A restore prepares each new file as .restauration and sets the old one aside as .remplacee;
    // both must be gone once it has succeeded.
    for (const auto& [nom, _] : arbre(donnees)) {
        EXPECT_FALSE(nom.ends_with(".restauration")) << nom;
        EXPECT_FALSE(nom.ends_with(".remplacee")) << nom;
    }
    // The restart sees the restored database too.
    attendre_entretien_donnees(*coffre());
    // The new core reads the files from disk, so rows kept only in the first core's memory would
    // be missing here.
    noyau = assembler_noyau({racine.chemin(), donnees}, pont, cle, trousseau);
    EXPECT_EQ(lignes_foyer(), avant);
}

TEST_F(Sauvegardes, ABackupWithoutDocumentsLeavesTheLocalOnesAndRemovesMissingFixedFiles) {
    remplir();
    const Octets archive = sauvegarder(false);
    // Both files are created after the backup, so the archive has neither. contacts.json is one of
    // the fixed files a backup always covers, and carte.txt is a document, which this archive does
    // not cover.
    ecrire_protege("radio/contacts.json", "[]");
    ecrire_protege("import-personnel/carte.txt", "carte");
    const json r = json::parse(restaurer(archive));
    // null says that the archive carries no documents, as opposed to 0 for one that carries an
    // empty set.
    EXPECT_EQ(r["documents"], nullptr);
    EXPECT_EQ(r["fichiers"], 3);
    EXPECT_FALSE(fs::exists(donnees / "radio/contacts.json")) << "absent from the archive, so gone";
    EXPECT_EQ(en_clair("import-personnel/carte.txt"), "carte");
}

TEST_F(Sauvegardes, ARestoreAnnouncesTheTerritoryItBrings) {
    // nullopt clears both settings. The state is written only along with a territory, so the pair
    // stays consistent.
    const auto territoire = [&](std::optional<std::string_view> t) {
        auto f = foyer();
        std::lock_guard v(f->verrou);
        foyer::ecrire_reglage(f->connexion, "territoire", t);
        foyer::ecrire_reglage(f->connexion, "etat", t ? std::optional<std::string_view>("TX") : std::nullopt);
    };
    territoire("us");
    const Octets archive = sauvegarder(false);
    territoire(std::nullopt);
    // The events sent so far are dropped, so the one found below can only come from the restore.
    pont->evenements.clear();
    EXPECT_EQ(json::parse(restaurer(archive))["fichiers"], 0);
    // Other states reloaded by the restore announce themselves too: the territory's event is looked for.
    const auto annonce = std::find_if(pont->evenements.rbegin(), pont->evenements.rend(),
                                      [](const auto& e) { return e.first == "territoire"; });
    // The search runs from the end, so it finds the last territory event, the one that stays in
    // force.
    ASSERT_NE(annonce, pont->evenements.rend());
    EXPECT_EQ(annonce->second["id"], "us");
    EXPECT_EQ(annonce->second["etat"], "TX");
    // The test writes no unit setting, so "imperial" comes from the territory that was restored.
    EXPECT_EQ(annonce->second["unites"], "imperial");
}

TEST_F(Sauvegardes, ADamagedArchiveChangesNothingAndSaysWhy) {
    remplir();
    const Octets archive = sauvegarder();
    // The archive is already in memory. Removing the folder makes the reference tree the data
    // alone.
    ASSERT_TRUE(fs::remove_all(racine / "exports"));
    const auto avant = arbre(racine.chemin());
    const auto lignes_avant = lignes_foyer();
    // The four bytes of the header's length, lowest first: 200, 0, 0, 0 gives 200.
    const std::uint32_t h = archive[20] | archive[21] << 8 | archive[22] << 16 | archive[23] << 24;
    const std::size_t n = archive.size();
    struct Cas {
        std::string nom;
        Octets corps;
        std::string message;
    };
    const auto cadre = [&](const Octets& a) { return encadrer(json{{"phrase", phrase}}.dump(), a); };
    const auto tronquee = [&](std::size_t taille) { return cadre(Octets(archive.begin(), archive.begin() + taille)); };
    const auto alteree = [&](std::size_t i) {
        Octets a = archive;
        a[i] ^= 0x01;
        return cadre(a);
    };
    // Overwrites the length field alone, bytes 20 to 23, and leaves the header and the body as
    // they were.
    const auto entete = [&](std::uint32_t longueur) {
        Octets a = archive;
        for (int i = 0; i < 4; ++i) a[20 + i] = static_cast<std::uint8_t>(longueur >> (8 * i));
        return cadre(a);
    };
    Octets trop_annonce = encadrer(R"({"phrase":"x"})", {});
    // The length byte now announces 200 bytes of JSON where 14 follow.
    trop_annonce[0] = 200;
    const std::string phrase_fausse = "Phrase de passe incorrecte, ou fichier endommagé.";
    // The last digit of the year in the header's date: still a valid header.
    const std::string texte(archive.begin(), archive.begin() + 24 + h);
    // "cree_le":" with its quotes is 11 characters and the year's last digit is three further,
    // hence 14. Flipping the low bit of a digit gives another digit, 6 to 7 or 9 to 8, so the
    // header stays valid JSON and the fault is left for the tag to find.
    const std::size_t annee = texte.find("\"cree_le\":\"") + 14;
    ASSERT_TRUE(texte[annee] >= '0' && texte[annee] <= '9');
    // The cuts fall on both sides of each boundary. Up to 24 + h + 11 the nonce is incomplete and
    // the archive is called truncated; from 24 + h + 12 the fixed parts are all there and the
    // failure comes from decryption. The length 0xFFFFFFFF must read as 4294967295, not as a
    // negative number. The last two cases stop at the request's frame, before the archive is
    // looked at.
    const std::vector<Cas> cas{
        {"vide", cadre({}), "Ce fichier n'est pas une sauvegarde de Tarvik."},
        {"ligne coupée", tronquee(19), "Ce fichier n'est pas une sauvegarde de Tarvik."},
        {"ligne seule", tronquee(20), "sauvegarde tronquée"},
        {"longueur coupée", tronquee(23), "sauvegarde tronquée"},
        {"longueur seule", tronquee(24), "sauvegarde tronquée"},
        {"en-tête coupé", tronquee(24 + h - 1), "sauvegarde tronquée"},
        {"sans nonce", tronquee(24 + h), "sauvegarde tronquée"},
        {"nonce coupé", tronquee(24 + h + 11), "sauvegarde tronquée"},
        {"sans corps", tronquee(24 + h + 12), phrase_fausse},
        {"corps sans étiquette", tronquee(n - 16), phrase_fausse},
        {"étiquette coupée", tronquee(n - 1), phrase_fausse},
        {"octet de l'en-tête", alteree(annee), phrase_fausse},
        {"octet du nonce", alteree(24 + h + 3), phrase_fausse},
        {"octet du corps", alteree(n / 2), phrase_fausse},
        {"octet de l'étiquette", alteree(n - 3), phrase_fausse},
        {"ligne altérée", alteree(18), "Ce fichier n'est pas une sauvegarde de Tarvik."},
        {"en-tête démesuré", entete(65537), "sauvegarde endommagée : en-tête de 65537 octets"},
        {"en-tête maximal", entete(0xFFFFFFFFu), "sauvegarde endommagée : en-tête de 4294967295 octets"},
        {"mauvaise phrase", encadrer(R"({"phrase":"cheval batterie agrafé"})", archive), phrase_fausse},
        {"cadre de trois octets", Octets{3, 0, 0}, "envoi incomplet"},
        {"cadre trop annoncé", trop_annonce, "envoi incomplet"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(restaurer_corps(c.corps), c.message) << c.nom;
        // The whole root is compared after each refusal, so a file prepared and forgotten shows as
        // well as a changed one.
        EXPECT_EQ(ecarts(arbre(racine.chemin()), avant), "") << c.nom;
    }
    EXPECT_EQ(lignes_foyer(), lignes_avant);
    // The same command called with JSON arguments has no room for the archive bytes, so it is
    // refused with its own sentence.
    auto r = std::make_shared<test::RepondeurEnregistreur>();
    EXPECT_EQ(repondre(test::appel_json("restaurer_sauvegarde", {{"phrase", phrase}}, r), r),
              "La sauvegarde doit être envoyée en binaire.");
}

TEST_F(Sauvegardes, AnArchiveThatFailsLateStillChangesNothing) {
    remplir();
    const auto avant_sauvegarde = lignes_foyer();
    Octets archive = sauvegarder();
    // Read once and reused: deriving the key from the phrase is slow by design, and each case only
    // needs the entries.
    const ContenuSauvegarde lu = lire_sauvegarde(archive, phrase);
    const auto sceller = [&](const std::function<void(Entrees&)>& modifier) { return resceller(lu, modifier); };
    // Runs SQL on a database entry already in the archive, then puts the changed file back under
    // the same name.
    const auto changer = [&](Entrees& e, const char* entree, const std::string& sql) {
        e[entree] = base_changee(e.at(entree), lu.transport, sql);
    };
    ASSERT_TRUE(fs::remove_all(racine / "exports"));
    // The live data differs from the archive, so a half restore would show.
    ecarter_de_la_sauvegarde();
    const auto avant = arbre(racine.chemin());
    const auto lignes_avant = lignes_foyer();
    // Without a difference between the live rows and the archive's, the comparisons below would
    // pass even if a restore had taken place.
    ASSERT_NE(lignes_avant, avant_sauvegarde);
    struct Cas {
        std::string nom;
        Octets archive;
        std::string message;
    };
    const std::string refus = ": base de la sauvegarde refusée : ";
    // These archives are sealed properly under the right phrase, so decryption succeeds and the
    // refusal has to come from a check of the entries themselves. The file names must stay
    // directly inside their folder, must not be hidden and must not take the index's name. The
    // databases must open under the transport key, contain tables and hold no trigger or view that
    // is foreign.
    std::vector<Cas> cas{
        {"base absente", sceller([](Entrees& e) { e.erase("base/foyer"); }), "sauvegarde incomplète : base/foyer absent"},
        {"base illisible", sceller([](Entrees& e) { e["base/foyer"] = OctetsSecrets(Octets(4096, 7)); }),
         "base/foyer: base de la sauvegarde illisible"},
        {"index illisible", sceller([](Entrees& e) { e["base/index-personnel"] = OctetsSecrets(Octets(100, 1)); }),
         "base/index-personnel: base de la sauvegarde illisible"},
        {"document caché", sceller([](Entrees& e) { e["fichier/import-personnel/.cache"] = OctetsSecrets(Octets{1}); }),
         "entrée refusée : fichier/import-personnel/.cache"},
        {"document hors du dossier",
         sceller([](Entrees& e) { e["fichier/import-personnel/../../dehors"] = OctetsSecrets(Octets{1}); }),
         "entrée refusée : fichier/import-personnel/../../dehors"},
        {"faux index", sceller([](Entrees& e) { e["fichier/import-personnel/index.sqlite"] = OctetsSecrets(Octets{1}); }),
         "entrée refusée : fichier/import-personnel/index.sqlite"},
        // SQLite takes an empty file for an empty database under any key.
        {"base vide", sceller([](Entrees& e) { e["base/foyer"] = OctetsSecrets(); }), "base/foyer: base de la sauvegarde vide"},
        {"base sans table", sceller([&](Entrees& e) { e["base/foyer"] = base_changee({}, lu.transport, "PRAGMA user_version = 1;"); }),
         "base/foyer: base de la sauvegarde vide"},
        {"déclencheur étranger",
         sceller([&](Entrees& e) {
             // A trigger travels inside the database file and would act later: here, the next
             // insert into journal would empty membres. Checking the rows alone would not reveal
             // it.
             changer(e, "base/foyer", "CREATE TRIGGER espion AFTER INSERT ON journal BEGIN DELETE FROM membres; END;");
         }),
         "base/foyer" + refus + "« espion » (déclencheur) n'est pas un objet de Tarvik"},
        {"vue étrangère", sceller([&](Entrees& e) { changer(e, "base/foyer", "CREATE VIEW tout AS SELECT * FROM membres;"); }),
         "base/foyer" + refus + "« tout » (vue) n'est pas un objet de Tarvik"},
        {"déclencheur dans l'index",
         sceller([&](Entrees& e) {
             // The index goes through the same check as the household, with its own entry name in
             // the message.
             changer(e, "base/index-personnel",
                     "CREATE TRIGGER espion AFTER INSERT ON passages BEGIN DELETE FROM documents; END;");
         }),
         "base/index-personnel" + refus + "« espion » (déclencheur) n'est pas un objet de Tarvik"},
        {"nom avec NUL", sceller([](Entrees& e) { e[std::string("fichier/import-personnel/a") + '\0' + ".txt"] = OctetsSecrets(Octets{1}); }),
         "nom d'entrée illisible: caractère de contrôle U+0000"},
    };
    for (auto& c : cas) {
        const std::string reponse = restaurer(c.archive);
        // rfind from position 0 tests the start of the reply, which may go on with more detail
        // after the expected words.
        EXPECT_EQ(reponse.rfind(c.message, 0), 0u) << c.nom << " : " << reponse;
        EXPECT_EQ(ecarts(arbre(racine.chemin()), avant), "") << c.nom;
        EXPECT_EQ(lignes_foyer(), lignes_avant) << c.nom;
    }
    // A target that cannot be moved aside: every file already swapped goes back.
    fs::create_directories(donnees / "radio/objets.jsonl.remplacee/bloque");
    // The blocking name is a folder that is not empty, and a file cannot be renamed onto it. The
    // tree is taken again because its inner path did not exist in the first one.
    auto bloque = arbre(racine.chemin());
    const std::string reponse = restaurer(archive);
    // The message names the target that failed, here the file whose side name was taken.
    EXPECT_EQ(reponse.rfind("mise en place de " + (donnees / "radio/objets.jsonl").string(), 0), 0u) << reponse;
    // The old database is opened again, which may rewrite its pages: its rows are compared instead.
    auto apres = arbre(racine.chemin());
    // Removed from both trees, since otherwise the comparison would report pages that were
    // rewritten with the same rows.
    bloque.erase("donnees/foyer/foyer.sqlite");
    apres.erase("donnees/foyer/foyer.sqlite");
    EXPECT_EQ(ecarts(apres, bloque), "");
    EXPECT_EQ(lignes_foyer(), lignes_avant);
    // messages.jsonl holds the text written after the backup, not the archive's.
    EXPECT_EQ(en_clair("radio/messages.jsonl"), "nouveau");
}

// The key length has no English twin: both languages read the same words.
TEST_F(Sauvegardes, ATransportKeyOfAnotherLengthIsRefusedAlikeInBothLanguages) {
    remplir();
    const ContenuSauvegarde lu = lire_sauvegarde(sauvegarder(), phrase);
    const Octets courte = resceller(lu, [](Entrees& e) {
        // A copy, because the entry is replaced while its bytes are being read; a view into the
        // entry itself would be left dangling.
        const OctetsSecrets cle = e.at("transport.cle");
        e["transport.cle"] = OctetsSecrets(cle.octets().first(31));
    });
    const auto avant = lignes_foyer();
    EXPECT_EQ(restaurer(courte), "clé de 32 octets attendue");
    // "null" is the JSON reply of a command that returns nothing, so this checks that the switch
    // succeeded.
    ASSERT_EQ(appeler("definir_langue", {{"langue", "en-GB"}}), "null");
    EXPECT_EQ(restaurer(courte), "clé de 32 octets attendue");
    // The language is set back to French, the one in which the other messages are expected.
    ASSERT_EQ(appeler("definir_langue", {{"langue", "fr"}}), "null");
    EXPECT_EQ(lignes_foyer(), avant);
}

TEST_F(Sauvegardes, ABackupOfAnEarlyLayoutIsMigratedAndRestores) {
    remplir();
    const ContenuSauvegarde lu = lire_sauvegarde(sauvegarder(), phrase);
    ASSERT_TRUE(fs::remove_all(racine / "exports"));
    // An early household file: none of the later columns and tables, the family plan's old level
    // check (rebuilt by a migration), no capture triggers, version 0.
    const Octets archive = resceller(lu, [&](Entrees& e) {
        // The entry is replaced, not edited: the empty argument makes a new database, and since
        // the SQL sets no user_version it stays at SQLite's default of 0, which makes the restore
        // run the migrations from the start.
        e["base/foyer"] = base_changee({}, lu.transport, R"sql(
CREATE TABLE membres (id INTEGER PRIMARY KEY, prenom TEXT NOT NULL, categorie TEXT NOT NULL CHECK (categorie IN ('adulte', 'enfant', 'bebe', 'animal')), annee_naissance INTEGER, poids_kg REAL, traitements TEXT NOT NULL DEFAULT '', allergies TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '', sac_verifie_le TEXT);
CREATE TABLE habitations (id INTEGER PRIMARY KEY, nom TEXT NOT NULL, role TEXT NOT NULL CHECK (role IN ('principal', 'secondaire', 'repli')), commune TEXT NOT NULL DEFAULT '', lat REAL, lon REAL, logement TEXT NOT NULL DEFAULT 'maison' CHECK (logement IN ('maison', 'appartement')), etage INTEGER NOT NULL DEFAULT 0, espace_refuge INTEGER NOT NULL DEFAULT 0, chauffage_combustion INTEGER NOT NULL DEFAULT 0, groupe_electrogene INTEGER NOT NULL DEFAULT 0, expositions TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '');
CREATE TABLE plan_rendez_vous (id INTEGER PRIMARY KEY, niveau TEXT NOT NULL CHECK (niveau IN ('domicile', 'quartier', 'commune')), nom TEXT NOT NULL, adresse TEXT NOT NULL DEFAULT '', element_carte_id INTEGER, habitation_id INTEGER REFERENCES habitations(id) ON DELETE SET NULL, trajet_fait_le TEXT, notes TEXT NOT NULL DEFAULT '');
INSERT INTO membres (id, prenom, categorie) VALUES (1, 'Ana', 'adulte');
INSERT INTO habitations (id, nom, role) VALUES (1, 'Chalet', 'principal');
INSERT INTO plan_rendez_vous (id, niveau, nom) VALUES (7, 'quartier', 'Place');
)sql");
    });
    const std::string reponse = restaurer(archive);
    ASSERT_EQ(reponse.rfind("{\"cree_le\":", 0), 0u) << reponse;
    auto apres = lignes_foyer();
    ASSERT_EQ(apres["membres"].size(), 1u);
    // Columns are joined by "|". Only the start is compared, because the migrations add columns
    // after those of the early table.
    EXPECT_TRUE(apres["membres"][0].starts_with("1|Ana|adulte|")) << apres["membres"][0];
    ASSERT_EQ(apres["plan_rendez_vous"].size(), 1u);
    // This table is rebuilt by a migration, so the row has to be carried over to the new one and
    // not just kept in place.
    EXPECT_NE(apres["plan_rendez_vous"][0].find("Place"), std::string::npos);
}

TEST_F(Sauvegardes, AKillAtAnyStepOfTheSwapLeavesOneWholeHouseholdAtTheNextStart) {
    remplir();
    const Octets archive = sauvegarder();
    ASSERT_TRUE(fs::remove_all(racine / "exports"));
    // Every kind of target differs from the archive: rows, a replaced file,
    // a file and a document the archive lacks, the index.
    ecarter_de_la_sauvegarde();
    // The archive has no contacts.json and, unlike the test without documents, it does carry
    // documents. Restoring it must therefore delete both of these files, which makes erasure part
    // of the swap.
    ecrire_protege("radio/contacts.json", "[]");
    ecrire_protege("import-personnel/carte.txt", "carte");
    // The live index now has two passages against one in the archive, so the count alone tells
    // which one is in place.
    bibliotheque::ouvrir_index_personnel(donnees, cle_coffre())
        .executer("INSERT INTO passages (document_id, texte) VALUES ('perso-1', 'avenant')");
    const auto anciens = lignes_foyer();
    // Declared outside the block so that the copies outlive the hook and are still there for the
    // restarts.
    tarvik::test::DossierTemporaire copies;
    {
        Instantanes instantanes(racine.chemin(), copies.chemin());
        ASSERT_EQ(json::parse(restaurer(archive))["documents"], 1);
    }
    // Read from the live core after a restore that ran to its end, this is the reference for the
    // copies that must go forward.
    const auto nouveaux = lignes_foyer();
    ASSERT_NE(anciens, nouveaux);
    // The list is copied before the restarts; the iterators below all refer to this copy.
    const auto pris = Instantanes::pris;
    // Finds the first step that touches the marker. The hook runs before the rename, so the copy
    // taken at that step does not have the marker yet.
    const auto marque = std::find_if(pris.begin(), pris.end(),
                                     [&](const auto& p) { return p.first == chemin_marque_restauration(donnees); });
    ASSERT_NE(marque, pris.end());
    // A lower bound only: it fails if the hook stops being called on most steps, which would leave
    // the loop below with little to check.
    ASSERT_GT(pris.end() - marque, 20) << "each rename and erasure of the swap is a crash point";
    // The comparison is strict. At marque itself the marker is not down, so the old household must
    // come back; from the next copy on, the restored one must. No copy may give a mix of the two.
    for (auto it = pris.begin(); it != pris.end(); ++it) {
        // Once the marker is down with every prepared file there, the swap goes forward.
        const bool restauree = it > marque;
        const std::string cas = "arrêt " + std::to_string(it - pris.begin()) + " avant " + it->first.string();
        auto n = demarrer(it->second);
        auto coffre_copie = n->etats().obtenir<Coffre>("coffre", "test");
        attendre_entretien_donnees(*coffre_copie);
        EXPECT_FALSE(n->etats().obtenir<foyer::EtatFoyer>("foyer", "test")->provisoire) << cas;
        EXPECT_TRUE(lignes_foyer(n.get()) == (restauree ? nouveaux : anciens)) << cas;
        const fs::path d = it->second / "donnees";
        // The key is taken from the core started on the copy, so the files are read as that start
        // would read them.
        const Cle32 k = *coffre_copie->copie_cle();
        const auto lire = [&](const std::string& relatif) {
            const auto o = ch::lire_fichier_protege(d / relatif, &k);
            return o ? std::string(o->begin(), o->end()) : "<absent>";
        };
        EXPECT_EQ(lire("radio/messages.jsonl"), restauree ? "{\"t\":\"RDV au gymnase\"}\n" : "nouveau") << cas;
        EXPECT_EQ(lire("radio/contacts.json"), restauree ? "<absent>" : "[]") << cas;
        EXPECT_EQ(lire("import-personnel/carte.txt"), restauree ? "<absent>" : "carte") << cas;
        // This document is the same in both states, so it must survive at each crash point.
        EXPECT_EQ(lire("import-personnel/bail.txt"), "bail de la maison") << cas;
        {
            auto index = bibliotheque::ouvrir_index_personnel(d, k);
            EXPECT_EQ(foyer::test::toutes_les_lignes(index).at("passages").size(), restauree ? 1u : 2u) << cas;
        }
        // The next start must also finish the cleaning: neither side files nor the marker may
        // remain, whichever way the swap went.
        for (const auto& [nom, _] : arbre(d))
            EXPECT_TRUE(!nom.ends_with(".restauration") && !nom.ends_with(".remplacee") && nom != "restauration.json")
                << cas << " : " << nom;
    }
}

// A rename refused halfway through the swap, then copies at every step of the way back.
struct Panne {
    // The path at which the simulated failure strikes. The state is static for the same reason as
    // in Instantanes: the hook is a plain function.
    static inline fs::path au;
    static inline bool passee = false;
    static void frapper(const fs::path& chemin) {
        // Before the chosen path is reached nothing is copied; after the failure each step is, and
        // those are the steps of the way back.
        if (passee || chemin != au) return passee ? Instantanes::prendre(chemin) : void();
        // The copy is taken before the throw, so the first one in pris shows the disk at the
        // moment of the failure.
        Instantanes::prendre(chemin);
        // Set before the throw, so that the way back, which may pass through the same path, is not
        // struck a second time.
        passee = true;
        throw Erreur("panne simulée");
    }
};

TEST_F(Sauvegardes, ASwapThatFailsHalfwayGoesBackAndSoDoesAKillOnTheWayBack) {
    remplir();
    const Octets archive = sauvegarder();
    ASSERT_TRUE(fs::remove_all(racine / "exports"));
    ecarter_de_la_sauvegarde();
    const auto anciens = lignes_foyer();
    const fs::path base = donnees / "foyer/foyer.sqlite";
    tarvik::test::DossierTemporaire copies;
    std::string reponse;
    {
        Instantanes instantanes(racine.chemin(), copies.chemin());
        // Every old file is aside, the household's copy is next.
        Panne::au = base.string() + ".restauration";
        // The flag is static and must be cleared, or the failure would never strike.
        Panne::passee = false;
        // Replaces the hook that Instantanes has just set. The instance still prepares the folders
        // and detaches whichever hook is in place when the block ends.
        point_de_panne = &Panne::frapper;
        reponse = restaurer(archive);
    }
    // The reply starts with the target and includes the cause, which is the text thrown by
    // frapper.
    EXPECT_EQ(reponse.rfind("mise en place de " + base.string(), 0), 0u) << reponse;
    EXPECT_NE(reponse.find("panne simulée"), std::string::npos) << reponse;
    // The running core must be back on the old rows without a restart.
    EXPECT_EQ(lignes_foyer(), anciens);
    EXPECT_EQ(en_clair("radio/messages.jsonl"), "nouveau");
    for (const auto& [nom, _] : arbre(donnees))
        EXPECT_TRUE(!nom.ends_with(".restauration") && !nom.ends_with(".remplacee") && nom != "restauration.json") << nom;

    auto pris = Instantanes::pris;
    ASSERT_GT(pris.size(), 5u);
    // The copy at the failure, with a prepared file gone: the marker cannot go forward, so it goes back.
    ASSERT_TRUE(fs::remove(pris.front().second / "donnees/radio/messages.jsonl.restauration"));
    // Killed before the way back is recorded, every prepared file still there: the swap goes forward.
    ASSERT_EQ(pris[1].first, chemin_marque_restauration(donnees));
    // Copy 0 has a marker that says forward but one prepared file is missing, so the start goes
    // back. Copy 1 has the same marker with its files complete, so it goes forward. From copy 2 on
    // the way back is recorded, and the old household returns.
    for (std::size_t i = 0; i < pris.size(); ++i) {
        const auto& [etape, copie] = pris[i];
        const bool restauree = i == 1;
        const std::string cas = "arrêt " + std::to_string(i) + " avant " + etape.string();
        auto n = demarrer(copie);
        auto coffre_copie = n->etats().obtenir<Coffre>("coffre", "test");
        attendre_entretien_donnees(*coffre_copie);
        EXPECT_FALSE(n->etats().obtenir<foyer::EtatFoyer>("foyer", "test")->provisoire) << cas;
        // Compares two truths: the rows equal the old ones exactly when this copy was not expected
        // to go forward.
        EXPECT_EQ(lignes_foyer(n.get()) == anciens, !restauree) << cas;
        const Cle32 k = *coffre_copie->copie_cle();
        const auto o = ch::lire_fichier_protege(copie / "donnees/radio/messages.jsonl", &k);
        EXPECT_EQ(o ? std::string(o->begin(), o->end()) : "<absent>",
                  restauree ? "{\"t\":\"RDV au gymnase\"}\n" : "nouveau")
            << cas;
        for (const auto& [nom, _] : arbre(copie / "donnees"))
            EXPECT_TRUE(!nom.ends_with(".restauration") && !nom.ends_with(".remplacee") && nom != "restauration.json")
                << cas << " : " << nom;
    }
}

TEST_F(Sauvegardes, AGapLeftBesideTheOldHouseholdIsNeverFilledWithAnEmptyOne) {
    remplir();
    const Octets archive = sauvegarder(false);
    const auto anciens = lignes_foyer();
    const fs::path base = donnees / "foyer/foyer.sqlite";
    // The two side names a swap uses next to a target: the old file set aside, and the file
    // prepared to take its place.
    const fs::path ecartee = base.string() + ".remplacee", preparee = base.string() + ".restauration";
    // The old core is destroyed before the new one is built, so two cores are never open on this
    // folder at once.
    const auto redemarrer = [&] {
        attendre_entretien_donnees(*coffre());
        noyau.reset();
        noyau = demarrer(racine.chemin());
    };
    const auto erreur = [&] {
        // The error belongs to the vault's shared state, so it is read under the vault's mutex and
        // returned as a copy.
        std::lock_guard v(coffre()->mutex);
        return coffre()->erreur.value_or("");
    };

    // The live household moved aside under a running core: reopening it creates nothing.
    fs::rename(base, ecartee);
    const FoyerOuvert ouvert = ouvrir_foyer_coffre(*coffre());
    EXPECT_TRUE(ouvert.provisoire);
    EXPECT_FALSE(fs::exists(base));
    EXPECT_NE(erreur().find("aucune base vide"), std::string::npos) << erreur();

    // Without a marker (as a swap left it before there was one): the old household comes back.
    racine.ecrire("donnees/foyer/foyer.sqlite.restauration", "copie de la sauvegarde");
    // The prepared file is mere text and not a database. With no marker, nothing proves the
    // prepared files complete, so the old household is put back and the prepared one dropped.
    redemarrer();
    EXPECT_FALSE(foyer()->provisoire);
    EXPECT_EQ(lignes_foyer(), anciens);
    EXPECT_FALSE(fs::exists(ecartee));
    EXPECT_FALSE(fs::exists(preparee));

    // A marker that cannot be read decides nothing: the stand-in, a reason, every file kept.
    attendre_entretien_donnees(*coffre());
    // The core is destroyed before the files are moved, so that it does not hold the base open.
    noyau.reset();
    fs::rename(base, ecartee);
    // The JSON stops in the middle of a list, so neither the step nor the targets can be read from
    // it.
    racine.ecrire("donnees/restauration.json", "{\"etape\": \"echange\", \"cibles\": [");
    noyau = demarrer(racine.chemin());
    EXPECT_TRUE(foyer()->provisoire);
    // A base appearing at this name would mean that a choice was made without knowing which file
    // is the right one.
    EXPECT_FALSE(fs::exists(base));
    EXPECT_TRUE(fs::exists(ecartee));
    EXPECT_EQ(erreur().rfind("Restauration interrompue", 0), 0u) << erreur();
    // The refusal is the vault's own error, word for word, so the user reads the same reason in
    // both places.
    EXPECT_EQ(restaurer(archive), erreur()) << "no restore runs over the side files";
    EXPECT_TRUE(fs::exists(ecartee));
    EXPECT_TRUE(fs::exists(donnees / "restauration.json"));

    // Once the marker is dealt with by hand, the next start puts the household back.
    fs::remove(donnees / "restauration.json");
    // With the marker gone this is the earlier case again: .remplacee stands alone and is put back
    // under its real name.
    redemarrer();
    EXPECT_FALSE(foyer()->provisoire);
    EXPECT_EQ(lignes_foyer(), anciens);
}

TEST_F(Sauvegardes, ABackupKilledBeforeItsArchiveExistsLeavesTheDateAsItWas) {
    tarvik::test::DossierTemporaire copies;
    json cree;
    {
        // Here the hook watches a backup and not a restore. The archive is written under another
        // name and renamed into place, which is the one step to copy.
        Instantanes instantanes(racine.chemin(), copies.chemin());
        cree = json::parse(appeler("creer_sauvegarde", {{"phrase", phrase}, {"documents", false}}));
    }
    // In the run that finished, the date is recorded.
    EXPECT_EQ(json::parse(appeler("etat_sauvegarde"))["derniere"], cree["cree_le"]);
    // A single crash point: recording the date goes through the database and not through a rename.
    ASSERT_EQ(Instantanes::pris.size(), 1u);
    const auto [chemin, copie] = Instantanes::pris.front();
    EXPECT_EQ(chemin, fs::path(cree["chemin"].get<std::string>()));
    // The copy shows the disk before the rename, so the archive's final name does not exist there.
    EXPECT_FALSE(fs::exists(copie / "exports" / chemin.filename()));
    auto n = demarrer(copie);
    // The live household's date is written after the archive is in place. The other order would
    // leave a date here with no archive behind it.
    EXPECT_EQ(json::parse(appeler("etat_sauvegarde", json::object(), n.get()))["derniere"], nullptr)
        << "no date names an archive that was never written";
    // This core works on a folder inside copies, which is removed at the end of the test, so its
    // upkeep must be over first.
    attendre_entretien_donnees(*n->etats().obtenir<Coffre>("coffre", "test"));
}

TEST_F(Sauvegardes, LockedOrUnprotectedDataRefuseBothWays) {
    remplir();
    const Octets archive = sauvegarder();
    // Registers the folder without a key, which is how the commands see locked data. The vault
    // object keeps its own key, and cle_coffre can still read it below.
    ch::enregistrer_dossier_protege(donnees, nullptr);
    EXPECT_EQ(appeler("creer_sauvegarde", {{"phrase", phrase}, {"documents", true}}),
              "Données personnelles verrouillées : déverrouillez Tarvik.");
    EXPECT_EQ(restaurer(archive), "Données personnelles verrouillées : déverrouillez Tarvik.");
    const json etat = json::parse(appeler("etat_sauvegarde"));
    EXPECT_EQ(etat["disponible"], false);
    EXPECT_EQ(etat["derniere"], nullptr);
    // The documents are still counted, since listing them needs no key; the date lies in the
    // household and comes back null.
    EXPECT_EQ(etat["documents"], 1);
    const Cle32 k = cle_coffre();
    // Puts the key back, so that the folder is registered again as SetUp left it.
    ch::enregistrer_dossier_protege(donnees, &k);
}

TEST(ListeSauvegarde, PersonalFilesSkipSideFilesLinksAndFolders) {
    tarvik::test::DossierTemporaire d;
    // Three names are documents to keep. The others are the index and its journal, a hidden file,
    // and side files left by an operation in progress, recognised by their endings.
    for (const char* nom : {"registre.csv", "b.pdf", "a.txt", "._a.txt", "index.sqlite", "index.sqlite-journal",
                            "c.recue", "c.restauration", "c.remplacee", "c.provisoire", "c.chiffrement", "c.clair"})
        d.ecrire(std::string("import-personnel/") + nom, "x");
    // A folder and a link to a real document: following the link would list a.txt twice, under two
    // names.
    fs::create_directories(d / "import-personnel/dossier");
    fs::create_symlink(d / "import-personnel/a.txt", d / "import-personnel/lien");
    std::vector<std::string> noms;
    for (const fs::path& p : lister_fichiers_personnels(d.chemin())) noms.push_back(p.filename().string());
    // The vector is compared in order, so the list must come out sorted by name, whatever order
    // the disk gives.
    EXPECT_EQ(noms, (std::vector<std::string>{"a.txt", "b.pdf", "registre.csv"}));
    // A folder that does not exist gives an empty list and no error, as for a user who has
    // imported nothing.
    EXPECT_TRUE(lister_fichiers_personnels(d / "absent").empty());
    EXPECT_EQ(nom_sauvegarde("2026-03-07 14:05:09"), "tarvik-sauvegarde-20260307-140509.tarvik");
    // The number is added before the extension. It separates two backups whose dates fall in the
    // same second.
    EXPECT_EQ(nom_sauvegarde("2026-03-07 14:05:09", 2), "tarvik-sauvegarde-20260307-140509-2.tarvik");
}

}  // namespace
}  // namespace tarvik::app
