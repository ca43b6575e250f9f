// The station snapshot's contact list and the radio records' JSON forms.
#include "app/poste_radio/etat_radio.h"

#include <gtest/gtest.h>

#include <cmath>

#include "moteur/chiffrement/dossiers_proteges.h"
#include "radio/poste/fichiers_poste.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

// Builds station states by hand, takes snapshots of them and compares the order of the contacts
// and the exact JSON text, then checks loading and reloading from disk. The contact tests write
// straight into `etat.statut.contacts`, and the record tests compare whole strings, so a renamed,
// moved or missing key fails them. The loading tests work in a temporary folder: they change the
// files or the registered key, then call `recharger_poste_radio` on the same state object. What
// must come from disk and what must survive in memory is checked field by field after that call.
Contact contact(std::uint32_t noeud, bool pelmun, std::uint64_t vu_le_ms, std::string indicatif = "") {
    Contact c;
    c.noeud = noeud;
    c.pelmun = pelmun;
    c.vu_le_ms = vu_le_ms;
    c.indicatif = std::move(indicatif);
    return c;
}

// Keeps only the node numbers, so one comparison covers order, absence and duplicates together.
std::vector<std::uint32_t> noeuds(const std::vector<Contact>& contacts) {
    std::vector<std::uint32_t> v;
    for (const Contact& c : contacts) v.push_back(c.noeud);
    return v;
}

TEST(ContactsPoste, StationsOfThisProgramFirstThenTheMostRecentlyHeard) {
    EtatRadio etat;
    EXPECT_TRUE(apercu_poste_radio(etat).contacts.empty());
    // `pelmun` outranks the time: 0xC (3000) and 0xB (1000) come before 0xA, although 0xA was
    // heard at 5000. Nodes 7 and 3 tie at 200.
    for (const Contact& c : {contact(0xA, false, 5000), contact(0xB, true, 1000), contact(0xC, true, 3000),
                             contact(7, false, 200), contact(3, false, 200)})
        etat.statut.contacts[c.noeud] = c;
    // Equal on both keys: ascending node, the table's order.
    EXPECT_EQ(noeuds(apercu_poste_radio(etat).contacts), (std::vector<std::uint32_t>{0xC, 0xB, 0xA, 3, 7}));
}

// The snapshot lists every contact: learning its own node number does not
// make the station's own entry vanish from it.
TEST(ContactsPoste, TheStationsOwnNodeStaysOnceKnown) {
    EtatRadio etat;
    etat.statut.contacts[42] = contact(42, true, 10);
    etat.statut.contacts[7] = contact(7, true, 20);
    // Both entries have `pelmun` set, so the time decides: 7, heard at 20, precedes 42, heard at
    // 10.
    EXPECT_EQ(noeuds(apercu_poste_radio(etat).contacts), (std::vector<std::uint32_t>{7, 42}));
    etat.statut.noeud = 42;
    EXPECT_EQ(noeuds(apercu_poste_radio(etat).contacts), (std::vector<std::uint32_t>{7, 42}));
    EXPECT_EQ(apercu_en_json(apercu_poste_radio(etat))["contacts"].size(), 2u);
}

TEST(ContactsPoste, ASnapshotKeepsItsCopiesWhenTheTableChanges) {
    EtatRadio etat;
    etat.statut.contacts[1] = contact(1, false, 100, "Alpha");
    etat.statut.contacts[2] = contact(2, false, 200, "Bravo");
    const ApercuPoste avant = apercu_poste_radio(etat);
    // Changes both a sort key and a text. Going from 100 to 900 moves node 1 ahead of node 2 (200)
    // in a new snapshot, while `avant` must keep the old order and the old call sign.
    etat.statut.contacts[1].vu_le_ms = 900;
    etat.statut.contacts[1].indicatif = "Changé";
    EXPECT_EQ(noeuds(avant.contacts), (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(avant.contacts[1].indicatif, "Alpha");
    EXPECT_EQ(noeuds(apercu_poste_radio(etat).contacts), (std::vector<std::uint32_t>{1, 2}));
}

TEST(ContactsPoste, SendersAreNamedByCallSignElseByHexadecimalNode) {
    const std::vector<Contact> contacts{contact(0x1a2b3c, true, 0, ""), contact(5, true, 0, "Base")};
    // An empty call sign counts as none, so this contact gets the same hexadecimal form as a node
    // that is not in the list. The digits are lower case and not padded, which is why node 0 gives
    // "!0".
    EXPECT_EQ(nom_expediteur(contacts, 0x1a2b3c), "!1a2b3c");
    EXPECT_EQ(nom_expediteur(contacts, 5), "Base");
    EXPECT_EQ(nom_expediteur(contacts, 0xffffffff), "!ffffffff") << "not a contact";
    EXPECT_EQ(noeud_hexadecimal(0), "!0");
}

TEST(EnregistrementsRadio, KeysInFileOrderWithNullsForAbsentOrNonFiniteValues) {
    Contact c = contact(9, true, 1234, "Écho");
    c.position = std::array<double, 2>{48.5, -2.25};
    // NaN has no JSON form, so it is written as null, just like the optional fields left unset
    // here.
    c.snr = std::nanf("");
    c.batterie = 80;
    EXPECT_EQ(contact_en_json(c).dump(),
              R"({"noeud":9,"indicatif":"Écho","vu_le_ms":1234,"position":[48.5,-2.25],"statut":null,)"
              R"("pelmun":true,"position_le_ms":null,"snr":null,"batterie":80,"secteur":false,"batterie_le_ms":null})");

    // `vers`, `numero` and `lu` are not set, so the expected text also fixes their defaults:
    // 4294967295 (the destination of group messages), null and false.
    MessageRadio m;
    m.id = 17;
    m.le_ms = 5;
    m.de = 3;
    m.genre = "sos";
    m.texte = "Aide";
    m.etat = "recu";
    m.snr = -7.5f;
    m.recu_par = {1, 2};
    EXPECT_EQ(serialiser_message_radio(m).dump(),
              R"({"id":17,"le_ms":5,"de":3,"vers":4294967295,"genre":"sos","texte":"Aide","position":null,)"
              R"("etat":"recu","erreur":null,"question":null,"reponse":null,"snr":-7.5,"numero":null,"lu":false,)"
              R"("recu_par":[1,2]})");
}

// The report's power and Wi-Fi records: keys in order, the module's volts
// in their shortest f32 text (2.1, never 2.0999999046325684), and while
// stopped the switch alone with the link's port.
TEST(EnregistrementsRadio, TheReportsPowerAndWifiRecords) {
    EtatRadio etat;
    etat.wifi = true;
    {
        // The lock covers the writes only and is released before the snapshot is taken.
        std::lock_guard verrou(etat.verrou);
        etat.statut.batterie_module = BatterieModule{.charge = std::nullopt, .secteur = false, .tension_v = 2.1f, .le_ms = 9};
        etat.statut.wifi.en_service = true;
        etat.statut.wifi.terminaux.push_back({7, "Cuisine", "10.0.0.7", 48868, 5, true});
    }
    nlohmann::ordered_json r = apercu_en_json(apercu_poste_radio(etat));
    EXPECT_TRUE(r["batterie_module"].is_null()) << "not connected: no power report shown";
    // The status already says in service and holds one terminal, but `connecte` is still false, so
    // only the switch shows. With no `adresse_wifi`, the port is 48868.
    EXPECT_EQ(r["wifi"].dump(),
              R"({"actif":true,"en_service":false,"groupe":false,"port":48868,"erreur":null,"terminaux":[]})");
    // Once an address is set, its port replaces 48868. The switch goes off in the same step to
    // show that `actif` follows `etat.wifi`.
    etat.adresse_wifi = radio::reseau::AdresseSocket::lire("127.0.0.1:40123");
    etat.wifi = false;
    EXPECT_EQ(apercu_en_json(apercu_poste_radio(etat))["wifi"].dump(),
              R"({"actif":false,"en_service":false,"groupe":false,"port":40123,"erreur":null,"terminaux":[]})");

    {
        std::lock_guard verrou(etat.verrou);
        // Nothing but `connecte` changes here. The power and terminal records written earlier now
        // appear, so the snapshot had hidden them without erasing them.
        etat.statut.connecte = true;
    }
    r = apercu_en_json(apercu_poste_radio(etat));
    EXPECT_EQ(r["batterie_module"].dump(),
              R"({"charge":null,"secteur":false,"tension_v":2.1,"le_ms":9,"autonomie_min":null})");
    // `actif` and `en_service` come from different fields and may disagree. The terminal keeps its
    // own port, 48868, beside the link's 40123.
    EXPECT_EQ(r["wifi"].dump(),
              R"({"actif":false,"en_service":true,"groupe":false,"port":40123,"erreur":null,"terminaux":[)"
              R"({"noeud":7,"indicatif":"Cuisine","adresse":"10.0.0.7","port":48868,"vu_le_ms":5,"a_jour":true}]})");
    {
        std::lock_guard verrou(etat.verrou);
        // Assigning a whole record drops the earlier 2.1 V, so `tension_v` goes back to null.
        etat.statut.batterie_module = BatterieModule{.charge = 57, .secteur = true, .autonomie_min = 20160, .le_ms = 10};
    }
    EXPECT_EQ(apercu_en_json(apercu_poste_radio(etat))["batterie_module"].dump(),
              R"({"charge":57,"secteur":true,"tension_v":null,"le_ms":10,"autonomie_min":20160})");
}

TEST(EnregistrementsRadio, TheNewestMessagesComeOldestFirst) {
    EtatRadio etat;
    // Ids equal positions here: asking for three of 1 to 5 must give 3, 4, 5. The count is an
    // upper limit, so 200 returns all five.
    for (std::uint64_t i = 1; i <= 5; ++i) etat.statut.messages.push_back(MessageRadio{.id = i});
    const auto trois = derniers_messages_radio(etat, 3);
    ASSERT_EQ(trois.size(), 3u);
    EXPECT_EQ(trois.front().id, 3u);
    EXPECT_EQ(trois.back().id, 5u);
    EXPECT_EQ(derniers_messages_radio(etat, 200).size(), 5u);
}

}  // namespace
}  // namespace tarvik::app

namespace tarvik::app {
namespace {

TEST(ChargementEtatRadio, LockedAtStartThenTheUnlockReloadBringsTheListsBack) {
    tarvik::test::DossierTemporaire d;
    Cle32 cle;
    cle.data()[0] = 5;
    // The lists are saved while the key is registered; the same key is needed later for the reload
    // to read them.
    chiffrement::enregistrer_dossier_protege(d.chemin(), &cle);
    StatutPoste avant;
    avant.messages.push_back(MessageRadio{.id = 40, .genre = "texte", .texte = "a", .etat = "en-attente"});
    avant.contacts[7] = Contact{.noeud = 7, .indicatif = "Sept"};
    radio::enregistrer_etat_radio(d / "radio", avant);
    // The mark is the file's presence, its content being empty: it makes `maintenu` true at
    // loading, and removing it makes the reload clear the flag.
    d.ecrire("radio/poste-maintenu", "");

    // Registering the folder without a key locks it. Loading must then succeed with empty lists
    // instead of throwing.
    chiffrement::enregistrer_dossier_protege(d.chemin(), nullptr);
    const auto etat = charger_etat_radio(d.chemin());
    EXPECT_EQ(etat->dossier_radio, d / "radio");
    EXPECT_TRUE(etat->maintenu);
    EXPECT_TRUE(etat->statut.messages.empty() && etat->statut.contacts.empty());
    // Saving must be refused while locked, or these empty lists would take the place of the ones
    // on disk.
    EXPECT_EQ(tarvik::test::message_de([&] { radio::enregistrer_etat_radio(etat->dossier_radio, etat->statut); }),
              chiffrement::message_verrouille);
    // Values of a live session, set between the loading and the reload, to show that the reload
    // leaves them alone.
    etat->statut.connecte = true;
    etat->statut.port = "simulation";
    etat->statut.dernier_id = 900;

    chiffrement::enregistrer_dossier_protege(d.chemin(), &cle);
    fs::remove(d / "radio/poste-maintenu");
    recharger_poste_radio(*etat, d.chemin());
    ASSERT_EQ(etat->statut.messages.size(), 1u);
    // The message was saved as "en-attente"; a reload does not leave it waiting.
    EXPECT_EQ(etat->statut.messages[0].etat, "non-emis");
    EXPECT_EQ(etat->statut.contacts.at(7).indicatif, "Sept");
    EXPECT_TRUE(etat->statut.connecte);
    EXPECT_EQ(etat->statut.port, "simulation");
    // The last id stays at 900 and does not fall back to 40, the id of the reloaded message.
    EXPECT_EQ(etat->statut.dernier_id, 900u);
    EXPECT_FALSE(etat->maintenu);
}

// The erasure takes the radio folder, identity included, then reloads: what
// the station publishes from then on is signed with the new node at once.
TEST(ChargementEtatRadio, AfterTheErasureTheSharedObjectsTakeTheNewIdentity) {
    tarvik::test::DossierTemporaire d;
    // The folder is empty at this point, so loading has to supply an identity by itself.
    const auto etat = charger_etat_radio(d.chemin());
    const std::uint32_t ancien = etat->statut.noeud_identite;
    ASSERT_EQ(etat->statut.objets.noeud(), ancien);
    etat->statut.objets.publier(radio::Zone{0, "Avant", {}});

    fs::remove_all(d / "radio");
    recharger_poste_radio(*etat, d.chemin());
    const std::uint32_t nouveau = etat->statut.noeud_identite;
    // Without a different node, the checks below would pass even if the shared objects had kept
    // the old one.
    ASSERT_NE(nouveau, ancien);
    EXPECT_EQ(etat->statut.objets.noeud(), nouveau);
    EXPECT_TRUE(etat->statut.objets.objets().empty());
    const radio::ObjetPartage& o = etat->statut.objets.publier(radio::Zone{0, "Après", {}});
    EXPECT_EQ(o.auteur, nouveau);
    // The upper 32 bits of an object's id are its author's node, so ids from two different nodes
    // cannot collide.
    EXPECT_EQ(o.id >> 32, nouveau);
}

}  // namespace
}  // namespace tarvik::app
