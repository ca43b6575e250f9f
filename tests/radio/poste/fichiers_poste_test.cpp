/*
 * Checks how a radio station's state and identity are written to disk, mostly by looking at the
 * raw bytes and then reading them back. A save writes messages, then contacts, then objects, and
 * stops at the first failure. In a plain folder the messages file grows by appended lines and is
 * rewritten whole now and then; in a protected folder it is encrypted and written whole each time.
 * The identity is a small plain file, created on first reading and kept afterwards. An outside
 * Python script and jq confirm the encrypted format and the JSON independently.
 */
#include "radio/poste/fichiers_poste.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/erreur.h"
#include "radio/messages.h"
#include "radio/poste/chargement_poste.h"
#include "radio/poste/json_poste.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::radio {
namespace {

using test::DossierTemporaire;
using test::lire_texte;

// A state with two messages, two contacts inserted out of order, and three objects of which only
// two have a registry entry. Several tests count on these exact numbers, so a change here affects
// them too.
StatutPoste statut_exemple() {
    StatutPoste s;
    s.messages.push_back(MessageRadio{.id = 1, .le_ms = 10, .de = 7, .genre = "texte", .texte = "a", .etat = "emis"});
    s.messages.push_back(MessageRadio{.id = 2, .le_ms = 20, .de = 8, .genre = "texte", .texte = "b", .etat = "recu"});
    s.contacts[9] = Contact{.noeud = 9, .indicatif = "Neuf"};
    s.contacts[3] = Contact{.noeud = 3, .indicatif = "Trois"};
    s.objets = MagasinObjets(7);
    // The id holds the author in its upper 32 bits and a number in the lower ones: 0x22 and 1 give
    // 146028888065.
    const ObjetPartage recu{(std::uint64_t{0x22} << 32) | 1, 1, 0x22, Zone{0, "Reçue", {}}};
    s.objets.recevoir(recu);
    const auto& propre = s.objets.publier(Zone{0, "Nôtre", {}});
    // With no registry entry this object is left out of the saved file, which is why two lines are
    // expected there and not three.
    s.objets.publier(Zone{0, "Sans registre", {}});
    s.registre[recu.id] = {500, 0x22, false};
    s.registre[propre.id] = {600, 0, true};
    return s;
}

TEST(EnregistrerPoste, WritesTheThreeFilesInTheirForms) {
    DossierTemporaire d;
    // Neither folder level exists yet; the save has to create both.
    const auto dossier = d / "radio/profond";
    const StatutPoste s = statut_exemple();
    enregistrer_etat_radio(dossier, s);
    EXPECT_EQ(lire_texte(dossier / "messages.jsonl"),
              ecrire_message_radio(s.messages[0]) + "\n" + ecrire_message_radio(s.messages[1]) + "\n");
    const auto contacts = lire_contacts(lire_texte(dossier / "contacts.json")).valides;
    ASSERT_EQ(contacts.size(), 2u);
    // Contacts are written by node number: 3 comes first although 9 was inserted first.
    EXPECT_EQ(contacts[0].noeud, 3u);

    const std::string objets = lire_texte(dossier / "objets.jsonl");
    ASSERT_EQ(std::count(objets.begin(), objets.end(), '\n'), 2);
    // The loop below only sees text that ends in a newline, so a last line without one would go
    // unnoticed if this did not hold.
    ASSERT_EQ(objets.back(), '\n');
    std::vector<std::pair<std::string, std::uint32_t>> lus;
    for (std::size_t debut = 0, fin; (fin = objets.find('\n', debut)) != std::string::npos; debut = fin + 1) {
        const auto ligne = lire_objet_enregistre(std::string_view(objets).substr(debut, fin - debut));
        const auto message = decoder_message_radio(octets_hexadecimaux(ligne.objet).value());
        lus.emplace_back(std::get<Zone>(std::get<ObjetPartage>(message).corps).nom, ligne.de);
    }
    EXPECT_EQ(lus, (std::vector<std::pair<std::string, std::uint32_t>>{{"Nôtre", 0}, {"Reçue", 0x22}}));

    // An empty state still writes all three files, replacing the old content, and each has its own
    // empty form. The lone newline in the messages file is a blank line, which loading skips.
    enregistrer_etat_radio(dossier, StatutPoste{});
    EXPECT_EQ(lire_texte(dossier / "messages.jsonl"), "\n");
    EXPECT_EQ(lire_texte(dossier / "contacts.json"), "[]");
    EXPECT_EQ(lire_texte(dossier / "objets.jsonl"), "");
}

TEST(EnregistrerPoste, FirstFailureStopsTheSave) {
    DossierTemporaire d;
    d.ecrire("radio/objets.jsonl", "ancien\n");
    // The folder is not empty either, so a file cannot simply take its place.
    d.ecrire("radio/contacts.json/occupe", "");  // a folder where the file goes
    const std::string message = test::message_de([&] { enregistrer_etat_radio(d / "radio", statut_exemple()); });
    EXPECT_NE(message.find((d / "radio/contacts.json").string()), std::string::npos) << message;
    // The three files are not saved as one unit. After this failure the messages are already new
    // while the objects are still old.
    EXPECT_EQ(lire_texte(d / "radio/messages.jsonl").substr(0, 7), R"({"id":1)");
    EXPECT_EQ(lire_texte(d / "radio/objets.jsonl"), "ancien\n");
}

TEST(EnregistrerPoste, LockedFolderRefusesOpenFolderEncrypts) {
    DossierTemporaire verrouille, ouvert;
    chiffrement::enregistrer_dossier_protege(verrouille.chemin(), nullptr);
    // The refusal comes before anything is written, so no plain text is left in a locked folder.
    EXPECT_EQ(test::message_de([&] { enregistrer_etat_radio(verrouille / "radio", statut_exemple()); }),
              chiffrement::message_verrouille);
    EXPECT_FALSE(fs::exists(verrouille / "radio/messages.jsonl"));

    Cle32 cle;
    cle.data()[0] = 1;
    chiffrement::enregistrer_dossier_protege(ouvert.chemin(), &cle);
    enregistrer_etat_radio(ouvert / "radio", statut_exemple());
    for (const char* nom : {"messages.jsonl", "contacts.json", "objets.jsonl"}) {
        // The header is 17 bytes long, newline included.
        EXPECT_EQ(lire_texte(ouvert / "radio" / nom).substr(0, 17), "TARVIK-CHIFFRE-1\n") << nom;
        // The mask keeps just the nine permission bits, which must be exactly read and write for
        // the owner.
        EXPECT_EQ(fs::status(ouvert / "radio" / nom).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(chiffrement::lire_texte_protege(ouvert / "radio/contacts.json", taille_illimitee),
              ecrire_contacts({statut_exemple().contacts.at(3), statut_exemple().contacts.at(9)}));
}

// Decrypts each saved file with the folder key, then has jq rewrite every
// record compactly: it must come out unchanged.
constexpr const char* script_jq = R"(import subprocess, sys
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
maitre, dossier = bytes.fromhex(sys.argv[1]), sys.argv[2]
cle = AESGCM(HKDF(hashes.SHA256(), 32, b"tarvik", b"tarvik-fichiers-v1").derive(maitre))
entete = b"TARVIK-CHIFFRE-1\n"
for nom in ("messages.jsonl", "contacts.json", "objets.jsonl"):
    donnees = open(dossier + "/" + nom, "rb").read()
    assert donnees[:17] == entete, nom
    clair = cle.decrypt(donnees[17:29], donnees[29:], entete).decode()
    lignes = clair.split("\n")[:-1] if nom.endswith(".jsonl") else [clair]
    assert lignes, nom
    for ligne in lignes:
        sortie = subprocess.run(["jq", "-c", "."], input=ligne, capture_output=True, text=True, check=True).stdout
        assert sortie == ligne + "\n", (nom, ligne, sortie)
print("ok")
)";

// The script shares no code with the program, so it pins the format: a 17-byte header, a 12-byte
// nonce, then the AES-GCM ciphertext with its tag. The header is also authenticated as associated
// data, and the file key is derived from the folder key with HKDF. Changing any of these makes
// existing files unreadable.
TEST(EnregistrerPoste, PythonDecryptsTheFilesAndJqKeepsEveryRecord) {
    test::exiger_python_cryptography();
    DossierTemporaire d;
    Cle32 cle;
    // The greatest value, for i = 31, is 218, so nothing wraps and each byte of the key differs; a
    // swapped or shortened key would show.
    for (std::size_t i = 0; i < Cle32::taille; ++i) cle.data()[i] = static_cast<std::uint8_t>(i * 7 + 1);
    chiffrement::enregistrer_dossier_protege(d.chemin(), &cle);
    StatutPoste s = statut_exemple();
    // Fractions, a negative number and nested values are added because their text form is where
    // this writer and jq could disagree.
    s.messages[0].snr = 6.4f;
    s.messages[0].position = std::array<double, 2>{48.8566, 2.3522};
    s.messages[0].reponse = ReponseRadio{9, {1, 2}, true};
    s.contacts[3].snr = -12.75f;
    s.contacts[3].batterie = 80;
    enregistrer_etat_radio(d / "radio", s);
    std::string hex;
    for (const auto o : cle.octets()) hex += en_hexadecimal({o});
    const fs::path script = d.ecrire("jq.py", script_jq);
    // Error output is merged in so that a failed assertion of the script shows in the test's
    // message. Any stray warning would also break the exact "ok" expected below.
    const auto r = test::lancer(test::programme_python() + " " + test::guillemets(script.string()) + " " +
                                hex + " " + test::guillemets((d / "radio").string()) + " 2>&1");
    EXPECT_EQ(r.code, 0) << r.texte;
    EXPECT_EQ(r.texte, "ok\n");
}

TEST(IdentitePoste, ReservedDrawsAreDrawnAgain) {
    // The first three draws are refused and the fourth is taken. `at` throws past the end, so
    // refusing 1 as well would fail the test instead of drawing forever.
    const std::vector<std::uint32_t> tirages = {0, 0xFFFFFFFF, 0x50454C4D, 1};
    EXPECT_EQ(tirer_noeud([&](unsigned essai) { return tirages.at(essai); }), 1u);
}

TEST(IdentitePoste, KeepsAValidFileElseStoresANewNumber) {
    // `garde` is the number to keep, or empty when a new one must be drawn. An extra key in an
    // object is accepted, but a second number in an array is not; 4294967295 is 0xFFFFFFFF, a
    // reserved number.
    const struct {
        const char* contenu;
        std::optional<std::uint32_t> garde;
    } cas[] = {
        {R"({"noeud":42,"x":1})", 42}, {"[42]", 42},          {"[42]\r\n", 42},         {R"({"noeud":0})", {}},
        {R"({"noeud":-5})", {}},       {R"({"x":1})", {}},    {"[42,43]", {}},          {R"({"noeud":4294967295})", {}},
        {"pas du JSON", {}},           {R"({"noeud":42} 1)", {}},
    };
    for (const auto& c : cas) {
        DossierTemporaire d;
        d.ecrire("identite.json", c.contenu);
        const auto noeud = lire_identite_poste(d.chemin());
        if (c.garde) {
            EXPECT_EQ(noeud, *c.garde) << c.contenu;
            // A valid file is left as it is: "[42]" is not rewritten in the object form.
            EXPECT_EQ(lire_texte(d / "identite.json"), c.contenu);
        } else {
            EXPECT_FALSE(noeud_reserve(noeud)) << c.contenu;
            EXPECT_EQ(lire_texte(d / "identite.json"), R"({"noeud":)" + std::to_string(noeud) + "}") << c.contenu;
            // Reading again gives the same number, so the replacement really was stored, and no
            // provisional file is left beside it.
            EXPECT_EQ(lire_identite_poste(d.chemin()), noeud) << c.contenu;
            EXPECT_FALSE(fs::exists(chemin_provisoire(d / "identite.json")));
        }
    }
}

TEST(IdentitePoste, MissingFolderIsCreatedUnwritableOneStillGivesNumbers) {
    DossierTemporaire d;
    const auto noeud = lire_identite_poste(d / "donnees/radio");
    // The same number twice shows that the first call made the folders and stored it.
    EXPECT_EQ(lire_identite_poste(d / "donnees/radio"), noeud);

    d.ecrire("fichier", "");  // no folder can be made under a file
    // Nothing can be stored here, so each call draws afresh: the station still gets a usable
    // number, but it does not last.
    const auto premier = lire_identite_poste(d / "fichier/radio");
    const auto second = lire_identite_poste(d / "fichier/radio");
    EXPECT_FALSE(noeud_reserve(premier) || noeud_reserve(second));
    EXPECT_NE(premier, second);
}

// Under a fresh data folder, whatever the umask and even while the folder
// is locked (the identity is a plain file): folders 0700, files 0600.
TEST(IdentitePoste, AFreshDataFolderAndItsFilesAreTheOwnersAlone) {
    DossierTemporaire d;
    // Masking with 0777 removes the file type bits that `st_mode` also carries.
    const auto mode = [&](const std::string& relatif) {
        struct stat info {};
        EXPECT_EQ(::stat((d / relatif).c_str(), &info), 0) << relatif;
        return info.st_mode & 0777;
    };
    // Under this mask, default creation modes would give folders 0755 and files 0644, so the
    // strict modes below must be asked for explicitly. The mask belongs to the whole process and
    // is put back right after the writes.
    const mode_t masque = ::umask(022);
    chiffrement::enregistrer_dossier_protege(d / "verrouille", nullptr);
    lire_identite_poste(d / "verrouille/donnees/radio");
    lire_identite_poste(d / "ouvert/donnees/radio");
    enregistrer_etat_radio(d / "etat/donnees/radio", statut_exemple());
    ::umask(masque);
    for (const std::string racine : {"verrouille", "ouvert", "etat"}) {
        EXPECT_EQ(mode(racine + "/donnees"), 0700u) << racine;
        EXPECT_EQ(mode(racine + "/donnees/radio"), 0700u) << racine;
        // Only a state save ran under "etat", so the messages file is checked there; the other two
        // hold just an identity.
        EXPECT_EQ(mode(racine + "/donnees/radio/" + (racine == "etat" ? "messages.jsonl" : "identite.json")), 0600u)
            << racine;
    }
    EXPECT_EQ(lire_texte(d / "verrouille/donnees/radio/identite.json").substr(0, 9), R"({"noeud":)");
}

// The state "recu" is unchanged by loading, unlike "en-attente", so saved and reloaded lists can
// be compared directly.
MessageRadio message_numero(std::uint64_t id) {
    return MessageRadio{.id = id, .le_ms = id, .de = 7, .genre = "texte", .texte = "texte " + std::to_string(id),
                        .etat = "recu"};
}

// An append keeps the inode, while a new file renamed over the old one brings another. This tells
// the two apart even when the content is equal.
ino_t inode(const fs::path& chemin) {
    struct stat st {};
    EXPECT_EQ(::stat(chemin.c_str(), &st), 0);
    return st.st_ino;
}

// Reads through the real loader, so appended changes and removals are resolved as they would be at
// start-up.
std::vector<MessageRadio> relus(const fs::path& dossier) {
    return charger_statut_poste(dossier, HorlogeFixe(1'000)).messages;
}

// Messages 1 to `n`, saved once in `dossier`.
StatutPoste messages_enregistres(const fs::path& dossier, std::uint64_t n) {
    StatutPoste s;
    for (std::uint64_t id = 1; id <= n; ++id) s.messages.push_back(message_numero(id));
    enregistrer_etat_radio(dossier, s);
    return s;
}

TEST(EnregistrerPoste, MessagesAreAppendedNotRewrittenAndReadBackTheSame) {
    DossierTemporaire d;
    const auto dossier = d / "radio";
    const auto chemin = dossier / "messages.jsonl";
    StatutPoste s = messages_enregistres(dossier, 300);
    const std::string avant = lire_texte(chemin);
    const auto inode_avant = inode(chemin);

    // A new message adds its one line; what was there stays byte for byte.
    s.messages.push_back(message_numero(301));
    enregistrer_etat_radio(dossier, s);
    std::string apres = lire_texte(chemin);
    EXPECT_EQ(apres, avant + ecrire_message_radio(s.messages.back()) + "\n");
    EXPECT_EQ(inode(chemin), inode_avant) << "appended in place, not replaced";

    // A change appends the new record; a message gone leaves a line saying so.
    s.messages[10].etat = "lu";
    s.messages.erase(s.messages.begin());
    enregistrer_etat_radio(dossier, s);
    apres = lire_texte(chemin);
    EXPECT_EQ(apres.substr(0, avant.size()), avant);
    // 300 lines from the first save, one for message 301, one for the changed record and one for
    // the removal.
    EXPECT_EQ(std::count(apres.begin(), apres.end(), '\n'), 303);
    EXPECT_EQ(relus(dossier), s.messages) << "the later record wins, in the place of the first";

    // Nothing changed: nothing written.
    enregistrer_etat_radio(dossier, s);
    EXPECT_EQ(lire_texte(chemin), apres);

    // Past twice the lines it needs, the file is written whole again.
    for (int tour = 0; tour < 400; ++tour) {
        s.messages[5].texte = "tour " + std::to_string(tour);
        enregistrer_etat_radio(dossier, s);
    }
    const std::string compacte = lire_texte(chemin);
    EXPECT_LE(static_cast<std::size_t>(std::count(compacte.begin(), compacte.end(), '\n')),
              2 * s.messages.size() + 64);
    EXPECT_EQ(relus(dossier), s.messages);

    // Another writer's file is never appended to: it is written whole.
    d.ecrire("radio/messages.jsonl", ecrire_message_radio(message_numero(900)) + "\n");
    enregistrer_etat_radio(dossier, s);
    // Message 2 comes first because message 1 was erased earlier. Had the save appended, the file
    // would still begin with 900.
    EXPECT_EQ(lire_texte(chemin).substr(0, 7), R"({"id":2)");
    EXPECT_EQ(relus(dossier), s.messages);
}

TEST(EnregistrerPoste, ATornLastRecordIsDroppedAndTheRestRead) {
    DossierTemporaire d;
    const auto dossier = d / "radio";
    const auto chemin = dossier / "messages.jsonl";
    StatutPoste s = messages_enregistres(dossier, 3);
    s.messages.push_back(message_numero(4));
    enregistrer_etat_radio(dossier, s);
    // Killed mid-append: the last line lost its end.
    const std::string texte = lire_texte(chemin);
    // Removes the final newline and the end of record 4, leaving a line that is no longer valid
    // JSON.
    fs::resize_file(chemin, texte.size() - 20);
    auto lu = relus(dossier);
    ASSERT_EQ(lu.size(), 3u);
    EXPECT_EQ(lu.back().id, 3u);

    // The next save does not glue its line to the torn one.
    s.messages = lu;
    s.messages.push_back(message_numero(5));
    enregistrer_etat_radio(dossier, s);
    EXPECT_EQ(relus(dossier), s.messages);
}

TEST(EnregistrerPoste, AnEncryptedMessagesFileIsWrittenWhole) {
    DossierTemporaire d;
    Cle32 cle;
    cle.data()[0] = 2;
    chiffrement::enregistrer_dossier_protege(d.chemin(), &cle);
    StatutPoste s = messages_enregistres(d / "radio", 1);
    // The GCM tag covers the entire content, so a line cannot be added to the end of the file: it
    // would be plain text after the ciphertext and decryption would fail.
    s.messages.push_back(message_numero(2));
    enregistrer_etat_radio(d / "radio", s);
    EXPECT_EQ(lire_texte(d / "radio/messages.jsonl").substr(0, 17), "TARVIK-CHIFFRE-1\n");
    // Each record appears once, so the second save replaced the content instead of adding to it.
    EXPECT_EQ(chiffrement::lire_texte_protege(d / "radio/messages.jsonl", taille_illimitee).value(),
              ecrire_message_radio(s.messages[0]) + "\n" + ecrire_message_radio(s.messages[1]) + "\n");
}

}  // namespace
}  // namespace tarvik::radio
