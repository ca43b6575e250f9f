/*
 * Checks how a radio station's saved folder is turned back into memory, by writing small files
 * into a temporary folder and loading them under a fixed clock. Messages, contacts and objects go
 * through one loader that drops bad records and keeps the good ones; transfers, the device group
 * and the channel link each have their own reader. Folder protection is registered by path, with a
 * key for open and null for locked, and it decides what the same files read as. The last test
 * merges a freshly loaded state into a running one.
 */
#include "radio/poste/chargement_poste.h"

#include <gtest/gtest.h>

#include "moteur/chiffrement/dossiers_proteges.h"
#include "radio/messages.h"
#include "radio/poste/fichiers_poste.h"
#include "radio/poste/json_poste.h"
#include "tests/kit/kit.h"

namespace tarvik::radio {
namespace {

using test::DossierTemporaire;
using test::HorlogeFixe;

// The one instant is used twice: its seconds give the counters' seed, and its full milliseconds
// give the suffix of a file that is moved aside.
const HorlogeFixe horloge(1'700'000'123'456);  // 1700000123 s: seed 20123

// Builds one record without its newline, so a test can choose the line ending. The time repeats
// the id, and `numero` stays absent unless given.
std::string message(std::uint64_t id, const char* etat, std::optional<std::uint16_t> numero = {}) {
    MessageRadio m{.id = id, .le_ms = id, .de = 1, .genre = "texte", .texte = "t", .etat = etat};
    m.numero = numero;
    return ecrire_message_radio(m);
}

// Encodes the object as it goes over the air, then stores those bytes as hexadecimal. `auteur` is
// inside the encoded object while `de` and `le_ms` are beside it, so the two can differ.
std::string ligne_objet(std::uint64_t id, std::uint64_t revision, std::uint32_t auteur, const char* nom,
                        std::uint32_t de, std::uint64_t le_ms) {
    const ObjetPartage o{id, revision, auteur, Zone{0, nom, {}}};
    return ecrire_objet_enregistre({en_hexadecimal(encoder_message_radio(MessageAir(o))), de, le_ms, false});
}

TEST(ChargementPoste, EmptyFolderGivesNothing) {
    DossierTemporaire d;
    const auto s = charger_statut_poste(d / "radio", horloge);
    EXPECT_TRUE(s.messages.empty() && s.contacts.empty() && s.objets.objets().empty() && s.registre.empty());
    // An identity is present even when there was nothing to read, and it is never one of the
    // reserved numbers.
    EXPECT_FALSE(noeud_reserve(s.noeud_identite));
    EXPECT_EQ(s.dernier_id, 0u);
    EXPECT_EQ(s.compteur_question, 20123);
    EXPECT_EQ(s.compteur_texte, 20123);
    EXPECT_EQ(s.mode_licencie, ModeLicencie::inconnu);
    EXPECT_FALSE(s.canal_module || s.config_lora_module);
    EXPECT_FALSE(poste_maintenu(d / "radio"));
    EXPECT_TRUE(charger_transferts(d / "radio/partage").empty());
    EXPECT_FALSE(lire_groupe_appareils(d / "radio/foyer.json"));
    EXPECT_FALSE(charger_lien_canal(d / "radio/groupe.json"));
}

TEST(ChargementPoste, MessagesSkipBadLinesAndComeBackUnsent) {
    DossierTemporaire d;
    // The first line ends in CR LF, and a broken line and a blank one follow it. Loading must go
    // on past both, and must keep file order (5, 9, 3, 4) rather than sort by id.
    d.ecrire("radio/messages.jsonl", message(5, "en-attente") + "\r\n{cassé}\n\n" + message(9, "emis", 700) + "\n" +
                                         message(3, "recu", 900) + "\n" + message(4, "lu") + "\n");
    // The marker file is empty: its presence alone is what counts.
    d.ecrire("radio/poste-maintenu", "");
    const auto s = charger_statut_poste(d / "radio", horloge);
    ASSERT_EQ(s.messages.size(), 4u);
    // A message still waiting when it was saved comes back as not sent; the other states are kept
    // as written.
    EXPECT_EQ(s.messages[0].etat, "non-emis");
    EXPECT_EQ(s.messages[1].etat, "emis");
    EXPECT_EQ(s.messages[2].etat, "recu");
    EXPECT_EQ(s.messages[3].etat, "lu");
    // The greatest id in the file, not the 4 of its last line.
    EXPECT_EQ(s.dernier_id, 9u);
    // The stored 700 replaces the clock seed even though it is smaller than 20123.
    EXPECT_EQ(s.compteur_texte, 700);  // its own highest number, not the received one
    EXPECT_EQ(s.compteur_question, 20123);
    EXPECT_TRUE(poste_maintenu(d / "radio"));
}

TEST(ChargementPoste, ContactsKeepValidOnesLaterDuplicateWins) {
    DossierTemporaire d;
    // A contact may be an object with keys or an array in the order noeud, indicatif, vu_le_ms,
    // and one file may mix both. Node 2 is "premier" first and "second" later, so "second" stays.
    d.ecrire("radio/contacts.json",
             R"([{"noeud":2,"indicatif":"premier","vu_le_ms":0},{"noeud":1,"indicatif":"x","vu_le_ms":0,"batterie":300},)"
             R"([2,"second",0],[1,"un",0]])");
    const auto s = charger_statut_poste(d / "radio", horloge);
    ASSERT_EQ(s.contacts.size(), 2u);
    EXPECT_EQ(s.contacts.at(1).indicatif, "un");
    EXPECT_EQ(s.contacts.at(2).indicatif, "second");

    // Valid JSON that is not a list makes the whole file unreadable. It is renamed with its
    // content intact, since the next save writes contacts.json and would otherwise destroy it.
    d.ecrire("radio/contacts.json", R"({"noeud":1})");
    EXPECT_TRUE(charger_statut_poste(d / "radio", horloge).contacts.empty());
    EXPECT_FALSE(fs::exists(d / "radio/contacts.json"));
    EXPECT_EQ(test::lire_texte(d / "radio/contacts.json.illisible-1700000123456"), R"({"noeud":1})");
}

TEST(ChargementPoste, ObjectsRegistryFromTheLaterLineStoreKeepsTheGreaterRevision) {
    DossierTemporaire d;
    // Upper-case digits read as well.
    std::string hex = en_hexadecimal(encoder_message_radio(MessageAir(ObjetPartage{10, 3, 5, Zone{0, "rev3", {}}})));
    // The cast to unsigned char matters: `std::toupper` is undefined for a negative char.
    for (auto& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string haut = ecrire_objet_enregistre({hex, 0x22, 100, false});
    const std::string texte_message = en_hexadecimal(encoder_message_radio(MessageAir(Texte{"salut"})));
    // Two revisions of object 10 are followed by three lines to skip: an odd number of digits,
    // digits that are not hexadecimal, and a sound message that holds a text instead of an object.
    d.ecrire("radio/objets.jsonl", haut + "\n" + ligne_objet(10, 2, 5, "rev2", 0x33, 200) + "\n" +
                                       R"({"objet":"05a","de":1,"le_ms":1,"a_diffuser":true})" "\n" +
                                       R"({"objet":"zz","de":1,"le_ms":1,"a_diffuser":true})" "\n" +
                                       R"({"objet":")" + texte_message + R"(","de":1,"le_ms":1,"a_diffuser":true})" "\n");
    const auto s = charger_statut_poste(d / "radio", horloge);
    ASSERT_EQ(s.registre.size(), 1u);
    // Registry and store follow different rules. The later line (0x33, 200) wins the registry,
    // while the store keeps revision 3 from the earlier line because 3 is greater than 2.
    EXPECT_EQ(s.registre.at(10).de, 0x33u);
    EXPECT_EQ(s.registre.at(10).le_ms, 200u);
    ASSERT_EQ(s.objets.objets().size(), 1u);
    EXPECT_EQ(std::get<Zone>(s.objets.trouver(10)->corps).nom, "rev3");
    EXPECT_EQ(s.objets.noeud(), s.noeud_identite);
}

TEST(ChargementPoste, LockedFolderReadsAsEmptyUntilItOpens) {
    DossierTemporaire d;
    Cle32 cle;
    cle.data()[3] = 9;
    // Registering the root with a key covers the files below it, so the save into `radio` is
    // encrypted.
    chiffrement::enregistrer_dossier_protege(d.chemin(), &cle);
    StatutPoste s;
    s.messages.push_back(MessageRadio{.id = 4, .genre = "texte", .texte = "a", .etat = "emis"});
    s.contacts[7] = Contact{.noeud = 7, .indicatif = "Sept"};
    enregistrer_etat_radio(d / "radio", s);

    chiffrement::enregistrer_dossier_protege(d.chemin(), nullptr);
    // Locked must not be confused with unreadable: were the contacts file moved aside here,
    // opening the folder again would find no contacts.
    const auto ferme = charger_statut_poste(d / "radio", horloge);
    EXPECT_TRUE(ferme.messages.empty() && ferme.contacts.empty());
    EXPECT_TRUE(fs::exists(d / "radio/contacts.json"));  // not moved aside

    chiffrement::enregistrer_dossier_protege(d.chemin(), &cle);
    const auto ouvert = charger_statut_poste(d / "radio", horloge);
    EXPECT_EQ(ouvert.messages.size(), 1u);
    EXPECT_EQ(ouvert.contacts.size(), 1u);
}

const meshtastic::CanalPrive canal_foyer{"Foyer", Octets(16, 0x5A), 4, true};

// The link is pasted in without escaping, so it must hold no quote or backslash.
std::string groupe_json(std::string_view lien) { return R"({"lien":")" + std::string(lien) + R"("})"; }

TEST(ChargementPoste, PlainGroupFilesCountOnlyOutsideAnOpenFolder) {
    DossierTemporaire clair, protege;
    const std::string foyer = R"({"cle":"k","actif":true})", groupe = groupe_json(ecrire_lien_canal(canal_foyer));
    clair.ecrire("radio/foyer.json", foyer);
    clair.ecrire("radio/groupe.json", groupe);
    EXPECT_EQ(lire_groupe_appareils(clair / "radio/foyer.json").value().cle, "k");
    EXPECT_EQ(charger_lien_canal(clair / "radio/groupe.json"), canal_foyer);

    Cle32 cle;
    chiffrement::enregistrer_dossier_protege(protege.chemin(), &cle);
    // These are plain bytes put straight into a protected folder. An open folder must treat them
    // as absent, so a file dropped in from outside cannot set the group or the channel.
    protege.ecrire("radio/foyer.json", foyer);
    protege.ecrire("radio/groupe.json", groupe);
    EXPECT_FALSE(lire_groupe_appareils(protege / "radio/foyer.json"));
    EXPECT_FALSE(charger_lien_canal(protege / "radio/groupe.json"));
    // The same bytes, now written by the function that follows the folder's protection, are
    // accepted.
    chiffrement::ecrire_selon_dossier(protege / "radio/foyer.json",
                                      std::span(reinterpret_cast<const std::uint8_t*>(foyer.data()), foyer.size()));
    chiffrement::ecrire_selon_dossier(protege / "radio/groupe.json",
                                      std::span(reinterpret_cast<const std::uint8_t*>(groupe.data()), groupe.size()));
    EXPECT_EQ(lire_groupe_appareils(protege / "radio/foyer.json").value().cle, "k");
    EXPECT_EQ(charger_lien_canal(protege / "radio/groupe.json"), canal_foyer);

    // Locked again: the encrypted file reads as absent.
    chiffrement::enregistrer_dossier_protege(protege.chemin(), nullptr);
    EXPECT_FALSE(charger_lien_canal(protege / "radio/groupe.json"));
}

TEST(ChargementPoste, GroupFileWithoutAUsableLinkGivesNoChannel) {
    const meshtastic::CanalPrive court{"Court", Octets(32, 0x11), 0, false};
    const std::string lien = ecrire_lien_canal(court);
    const meshtastic::CanalPrive public_{"Public", Octets{1}, 0, false};
    // Each row gives a name shown on failure, the whole content of the file, and whether a channel
    // must come out. The duplicate key row repeats the same link, so it is the repetition that is
    // refused, not a conflict between two values.
    const struct {
        const char* cas;
        std::string texte;
        bool canal;
    } cas[] = {
        {"valid, any prefix before the last #",
         groupe_json("https://ailleurs.example/#" + lien.substr(lien.rfind('#') + 1)), true},
        {"CR LF after the record", groupe_json(lien) + "\r\n", true},
        {"not JSON", "lien=" + lien, false},
        {"no lien key", R"({"url":")" + lien + R"("})", false},
        {"lien is not text", R"({"lien":42})", false},
        {"duplicate key", R"({"lien":")" + lien + R"(","lien":")" + lien + R"("})", false},
        {"link that is not base64", groupe_json("https://x/#%%%"), false},
        {"link without a channel", groupe_json("https://x/#"), false},
        {"public channel key", groupe_json(ecrire_lien_canal(public_)), false},
        {"empty file", "", false},
    };
    for (const auto& c : cas) {
        DossierTemporaire d;
        d.ecrire("radio/groupe.json", c.texte);
        const auto lu = charger_lien_canal(d / "radio/groupe.json");
        EXPECT_EQ(lu.has_value(), c.canal) << c.cas;
        // Testing `lu` as well keeps a failed row from reading an empty optional, so the remaining
        // rows still run.
        if (c.canal && lu) {
            EXPECT_EQ(*lu, court) << c.cas;
        }
    }
}

TEST(ChargementPoste, TransfersComeBackWaitingWithNoRate) {
    DossierTemporaire d;
    // One transfer was running and one was finished. Only the running one changes state on
    // loading, because nothing is moving it any more; both lose their rate.
    Transfert t{.id = "a", .genre = "pack", .etat = "en-cours"};
    t.debit = 99;
    Transfert u{.id = "b", .genre = "pack", .etat = "termine"};
    u.debit = 5;
    d.ecrire("radio/partage/transferts.json", ecrire_transferts({t, u}));
    const auto liste = charger_transferts(d / "radio/partage");
    ASSERT_EQ(liste.size(), 2u);
    EXPECT_EQ(liste[0].etat, "en-attente");
    EXPECT_EQ(liste[1].etat, "termine");
    EXPECT_EQ(liste[0].debit + liste[1].debit, 0);
}

TEST(ChargementPoste, ReplacingKeepsTheRunningPartsAndTheLastIdOnlyGrows) {
    // The running state holds things the files do not supply: port, connection, counter and module
    // settings. The fresh state leaves them at their defaults, and those defaults must not
    // overwrite the live values.
    StatutPoste existant;
    existant.dernier_id = 500;
    existant.port = "simulation";
    existant.connecte = true;
    existant.compteur_texte = 77;
    existant.objets = MagasinObjets(0xABC);
    existant.canal_module = meshtastic::ReglagesCanal{"Famille", Octets(16, 7)};
    existant.config_lora_module = Octets{0x08, 0x01};
    StatutPoste frais;
    frais.messages.push_back(MessageRadio{.id = 100});
    frais.dernier_id = 100;
    frais.noeud_identite = 42;
    frais.objets = MagasinObjets(42);
    remplacer_statut_fichiers(existant, std::move(frais));
    EXPECT_EQ(existant.messages.size(), 1u);
    // The greater of the two is kept, 500 against 100.
    EXPECT_EQ(existant.dernier_id, 500u);
    EXPECT_EQ(existant.noeud_identite, 42u);
    EXPECT_EQ(existant.port, "simulation");
    EXPECT_TRUE(existant.connecte);
    EXPECT_EQ(existant.compteur_texte, 77);
    EXPECT_EQ(existant.objets.noeud(), 42u) << "the store follows the identity it was loaded with";
    // Stops here if either is empty, since the next lines dereference both.
    ASSERT_TRUE(existant.canal_module && existant.config_lora_module);
    EXPECT_EQ(existant.canal_module->nom, "Famille");
    EXPECT_EQ(*existant.config_lora_module, (Octets{0x08, 0x01}));
}

}  // namespace
}  // namespace tarvik::radio
