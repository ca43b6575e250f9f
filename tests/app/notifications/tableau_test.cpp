// The notification board over a seeded household and a radio station state
// filled by the test, at a fixed time.
#include "app/notifications/tableau.h"

#include <gtest/gtest.h>

#include "app/chemins/chemins.h"
#include "app/notifications/systeme.h"
#include "app/parametres/etat_parametres.h"
#include "app/plateforme/notifications_enregistreuses.h"
#include "app/poste_radio/etat_radio.h"
#include "app/sauvegarde/sauvegarde.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/primitives.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

constexpr std::int64_t maintenant = 1'750'000'000'000;  // 2025-06-15 15:06:40 UTC
constexpr std::uint64_t minute_ms = 60'000, heure_ms = 3'600'000;
constexpr std::uint64_t il_y_a(std::uint64_t ms) { return static_cast<std::uint64_t>(maintenant) - ms; }

// An app-level item as the board writes it.
std::string element(const std::string& cle, const std::string& empreinte, const std::string& priorite,
                    const std::string& categorie, const std::string& valeurs, const std::string& page = "messagerie",
                    const std::string& onglet = "null", const std::string& code = "") {
    const bool prep = cle.starts_with("prep-");
    return R"({"cle":")" + cle + R"(","empreinte":")" + empreinte + R"(","mode":")" +
           (prep ? "preparation" : "operations") + R"(","priorite":")" + priorite + R"(","categorie":")" + categorie +
           R"(","code":")" + (code.empty() ? cle : code) + R"(","valeurs":)" + valeurs + R"(,"page":")" + page +
           R"(","onglet":)" + onglet + R"(,"rappel_id":null,"echeance":null,"acquittee":false,"reportee_jusquau":null})";
}

class Tableau : public ::testing::Test {
protected:
    Tableau() {
        etats.enregistrer(chemins);
        etats.enregistrer(foyer);
        etats.enregistrer(parametres);
        etats.enregistrer(systeme);
        sql("INSERT INTO membres (prenom, categorie) VALUES ('Léa', 'adulte')");
    }

    void sql(const std::string& texte) { foyer->connexion.executer(texte); }
    void regler(const std::function<void(Notifications&)>& changer) {
        Parametres p = parametres_courants(*parametres);
        changer(p.notifications);
        enregistrer_reglages(*parametres, p);
    }
    void avec_poste() { etats.enregistrer(radio); }

    // The board's items whose key is one of the app-level keys, in order.
    std::vector<std::string> elements_app(const TableauNotifications& t) {
        std::vector<std::string> v;
        for (const auto& a : t.alertes)
            if (a.cle == "prep-sauvegarde" || a.cle.starts_with("op-sos") || a.cle.starts_with("op-messages") ||
                a.cle.starts_with("op-radio") || a.cle.starts_with("op-batter") || a.cle == "op-dangers-carte" ||
                a.cle == "op-contacts-silencieux")
                v.push_back(notifications::alerte_en_json(a).dump());
        return v;
    }
    std::vector<std::string> elements_app() { return elements_app(evaluer_alertes_app(etats, horloge)); }
    std::vector<std::string> cles_app() {
        std::vector<std::string> v;
        for (const auto& e : elements_app()) v.push_back(json::parse(e)["code"]);
        return v;
    }

    void message(std::uint64_t id, std::uint32_t de, std::string genre, std::string texte, std::string etat = "recu",
                 bool lu = false) {
        std::lock_guard v(radio->verrou);
        radio->statut.messages.push_back(MessageRadio{
            .id = id, .de = de, .genre = std::move(genre), .texte = std::move(texte), .etat = std::move(etat), .lu = lu});
    }

    tarvik::test::DossierTemporaire dossier;
    tarvik::test::HorlogeFixe horloge{maintenant};
    Etats etats;
    std::shared_ptr<Chemins> chemins = std::make_shared<Chemins>(Chemins{dossier.chemin(), dossier / "donnees"});
    std::shared_ptr<foyer::EtatFoyer> foyer = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    std::shared_ptr<EtatParametres> parametres = std::make_shared<EtatParametres>(
        dossier / "parametres.json", dossier / "parametres-personnels.json", Parametres::par_defaut());
    std::uint32_t minute = 12 * 60;
    std::shared_ptr<EtatNotificationsSysteme> systeme =
        std::make_shared<EtatNotificationsSysteme>([this] { return minute; });
    std::shared_ptr<EtatRadio> radio = std::make_shared<EtatRadio>();
};

TEST_F(Tableau, AppItemsOfASeededHouseholdAndStationSortedWithTheEngines) {
    sql("INSERT INTO operation (id, scenario, debut) VALUES (1, 'inondation', datetime('now'))");
    avec_poste();
    {
        std::lock_guard v(radio->verrou);
        radio->statut.connecte = true;
        radio->statut.mode_licencie = ModeLicencie::oui;
        radio->statut.erreur = " \t ";  // blank: no broken-link item
        radio->statut.batterie_module = BatterieModule{10, false, 90};
        radio->statut.contacts[5] = Contact{.noeud = 5, .indicatif = "Base", .vu_le_ms = il_y_a(10 * minute_ms),
                                     .pelmun = true, .batterie = 15, .batterie_le_ms = il_y_a(heure_ms)};
        // Heard exactly the silence threshold ago; its battery reading is dated ahead.
        radio->statut.contacts[0x1a2b3c] = Contact{.noeud = 0x1a2b3c, .vu_le_ms = il_y_a(60 * minute_ms), .pelmun = true,
                                            .batterie = 20, .batterie_le_ms = il_y_a(0) + 5 * minute_ms};
        // Heard 25 hours ago, with a battery reading too old to count.
        radio->statut.contacts[7] = Contact{.noeud = 7, .indicatif = "Loin", .vu_le_ms = il_y_a(25 * heure_ms),
                                     .pelmun = true, .batterie = 5, .batterie_le_ms = il_y_a(3 * heure_ms)};
        radio->statut.contacts[8] = Contact{.noeud = 8, .vu_le_ms = il_y_a(2 * heure_ms), .batterie = 1,
                                     .batterie_le_ms = il_y_a(0)};  // a bare module: no group battery
        // The station itself, listed among its contacts: never silent, and its
        // battery is the module's item.
        radio->statut.noeud = 9;
        radio->statut.contacts[9] = Contact{.noeud = 9, .indicatif = "Moi", .vu_le_ms = il_y_a(2 * heure_ms),
                                     .pelmun = true, .batterie = 3, .batterie_le_ms = il_y_a(0)};
        auto danger = [&](std::uint64_t id, std::uint8_t categorie, std::string nom, std::uint32_t de,
                          std::uint64_t le_ms) {
            tarvik::radio::PointPartage point;
            point.nom = std::move(nom);
            point.categorie = categorie;
            radio->statut.objets.recevoir({id, 1, de, point});
            radio->statut.registre[id] = {le_ms, de, false};
        };
        danger(1, 3, "Éboulement", 0x22, il_y_a(heure_ms));
        radio->statut.objets.recevoir({2, 1, 0x22, tarvik::radio::Zone{7, "  ", {}}});
        radio->statut.registre[2] = {il_y_a(2 * heure_ms), 0x22, false};
        danger(3, 13, "Vieux feu", 0x22, il_y_a(25 * heure_ms));
        danger(4, 3, "Le nôtre", 0, il_y_a(minute_ms));
        danger(5, 2, "Abri", 0x22, il_y_a(minute_ms));
    }
    message(99, 5, "sos", "ancien", "recu", true);
    message(100, 5, "sos", "Au secours");
    message(101, 0x1a2b3c, "sos", "Aidez-nous");
    {
        std::lock_guard v(radio->verrou);
        radio->statut.messages.back().position = std::array<double, 2>{48.85, -2.35};
    }
    message(102, 7, "texte", "Tout va bien");
    message(103, 7, "texte", "envoyé", "emis");

    const TableauNotifications t = evaluer_alertes_app(etats, horloge);
    EXPECT_TRUE(t.operation_active);
    EXPECT_EQ(elements_app(t),
              (std::vector<std::string>{
                  element("op-batterie-module", "module:10", "critique", "batterie",
                          R"({"pourcent":10,"seuil":20,"autonomie_min":90})"),
                  element("op-dangers-carte", "dangers:2:" + std::to_string(il_y_a(heure_ms)), "critique", "carte",
                          R"({"n":2,"exemples":["Éboulement","contaminee"]})", "carte"),
                  element("op-sos-radio", "sos:2:101", "critique", "sos",
                          R"({"n":2,"de":"!1a2b3c","texte":"Aidez-nous","position":[48.85,-2.35]})"),
                  element("op-batteries-groupe", "groupe:Base:15|!1a2b3c:20", "attention", "batterie",
                          R"({"n":2,"membres":[{"nom":"Base","pourcent":15},{"nom":"!1a2b3c","pourcent":20}]})"),
                  element("op-contacts-silencieux", "sil:!1a2b3c|!8:" + std::to_string(maintenant / 900'000),
                          "attention", "radio", R"({"n":2,"contacts":["!1a2b3c","!8"],"minutes":60})"),
                  element("op-messages-non-lus", "msg:1:102", "attention", "radio",
                          R"({"n":1,"de":"Loin","texte":"Tout va bien"})"),
                  element("op-radio-en-clair", "mode-licencie", "attention", "radio", "{}", "parametres",
                          R"("messagerie")"),
                  element("prep-sauvegarde", "aucune", "attention", "sauvegarde", R"({"seuil":30})", "parametres",
                          R"("securite")", "prep-sauvegarde-aucune"),
              }));
    // The priorities order the whole list, engine items included.
    for (std::size_t i = 1; i < t.alertes.size(); ++i)
        EXPECT_LE(t.alertes[i - 1].priorite, t.alertes[i].priorite) << t.alertes[i].cle;

    // Without a running operation nobody counts as silent.
    sql("DELETE FROM operation");
    const auto cles = cles_app();
    EXPECT_EQ(std::count(cles.begin(), cles.end(), "op-contacts-silencieux"), 0);
}

TEST_F(Tableau, AnAcknowledgementHoldsUntilTheFactsChange) {
    avec_poste();
    message(100, 5, "sos", "Au secours");
    message(101, 6, "sos", "Aidez-nous");
    notifications::acquitter_alerte(foyer->connexion, {"op-sos-radio", "sos:2:101", notifications::ModeNotification::operations,
                                                      notifications::PrioriteNotification::critique, "sos", "SOS", ""});
    EXPECT_TRUE(json::parse(elements_app().at(0))["acquittee"]);
    {
        std::lock_guard v(radio->verrou);
        radio->statut.messages.back().lu = true;  // the newer one read
    }
    const json sos = json::parse(elements_app().at(0));
    EXPECT_EQ(sos["empreinte"], "sos:1:100");
    EXPECT_EQ(sos["valeurs"]["de"], "!5");
    EXPECT_TRUE(sos["valeurs"]["position"].is_null()) << "an SOS without a position says so";
    EXPECT_FALSE(sos["acquittee"]);
}

TEST_F(Tableau, ModuleBatteryBelowTheThresholdAndNeverOnMainsPower) {
    avec_poste();
    struct Cas {
        std::uint8_t charge;
        bool secteur;
        const char* priorite;  // null: no item
    };
    for (const Cas& c : {Cas{10, false, "critique"}, Cas{11, false, "attention"}, Cas{20, false, "attention"},
                         Cas{21, false, nullptr}, Cas{20, true, nullptr}, Cas{3, true, nullptr}}) {
        {
            std::lock_guard v(radio->verrou);
            radio->statut.connecte = true;  // a station not connected shows no module battery
            radio->statut.batterie_module = BatterieModule{c.charge, c.secteur, std::nullopt};
        }
        const auto e = elements_app();
        std::vector<std::string> batterie;
        for (const auto& x : e)
            if (json::parse(x)["cle"] == "op-batterie-module") batterie.push_back(x);
        ASSERT_EQ(batterie.size(), c.priorite ? 1u : 0u) << int(c.charge) << " " << c.secteur;
        if (c.priorite) {
            const json b = json::parse(batterie[0]);
            EXPECT_EQ(b["priorite"], c.priorite);
            EXPECT_EQ(b["empreinte"], "module:" + std::to_string(c.charge / 5 * 5));
            EXPECT_TRUE(b["valeurs"]["autonomie_min"].is_null());
        }
    }
}

TEST_F(Tableau, RadioItemsNeedAStationAndTheirSwitches) {
    message(1, 5, "sos", "x");  // held by a state the board is not given
    EXPECT_EQ(cles_app(), (std::vector<std::string>{"prep-sauvegarde-aucune"}));
    avec_poste();
    message(2, 5, "sos", "y");
    {
        std::lock_guard v(radio->verrou);
        radio->statut.erreur = "port série fermé";
    }
    EXPECT_EQ(cles_app(), (std::vector<std::string>{"op-radio-coupee", "op-sos-radio", "prep-sauvegarde-aucune"}))
        << "a broken link does not need the link up";
    regler([](Notifications& n) { n.operations.liaison_radio = false; n.operations.sos_prioritaire = false; });
    EXPECT_EQ(cles_app(), (std::vector<std::string>{"prep-sauvegarde-aucune"}));
    regler([](Notifications& n) { n.operations.sos_prioritaire = true; n.operations.actives = false; });
    EXPECT_EQ(cles_app(), (std::vector<std::string>{"prep-sauvegarde-aucune"}));
}

TEST_F(Tableau, BackupItemsFollowTheAgeTheSwitchesAndTheFolderLock) {
    // The backup item as the board writes it, or null.
    auto sauvegarde = [&]() -> json {
        for (const auto& e : elements_app())
            if (json::parse(e)["cle"] == "prep-sauvegarde") return nlohmann::ordered_json::parse(e);
        return nullptr;
    };
    EXPECT_EQ(sauvegarde()["code"], "prep-sauvegarde-aucune");

    // 2025-05-16 is 30 days before the fixed today.
    noter_derniere_sauvegarde(foyer->connexion, "2025-05-16 09:00:00");
    EXPECT_EQ(sauvegarde(), json::parse(element("prep-sauvegarde", "j:2025-05-16 09:00:00:4", "attention", "sauvegarde",
                                           R"({"jours":30,"seuil":30})", "parametres", R"("securite")",
                                           "prep-sauvegarde-ancienne")));
    noter_derniere_sauvegarde(foyer->connexion, "2025-05-17");
    EXPECT_TRUE(sauvegarde().is_null()) << "29 days";
    noter_derniere_sauvegarde(foyer->connexion, "2025-5-1");
    EXPECT_TRUE(sauvegarde().is_null()) << "unreadable: no item, no error";
    noter_derniere_sauvegarde(foyer->connexion, "2020-01-01");
    regler([](Notifications& n) { n.preparation.sauvegarde_jours = 0; });
    EXPECT_TRUE(sauvegarde().is_null());
    regler([](Notifications& n) { n.preparation.sauvegarde_jours = 30; });
    EXPECT_FALSE(sauvegarde().is_null());

    chiffrement::enregistrer_dossier_protege(chemins->donnees, nullptr);
    EXPECT_TRUE(sauvegarde().is_null()) << "a locked folder gives no backup item";
    Cle32 cle;
    chiffrement::octets_aleatoires(cle.octets());
    chiffrement::enregistrer_dossier_protege(chemins->donnees, &cle);
    EXPECT_FALSE(sauvegarde().is_null()) << "open again";

    sql("DELETE FROM membres");
    EXPECT_TRUE(sauvegarde().is_null()) << "an empty household";
}

TEST(AgeSauvegarde, FirstTenBytesOfTheDateInWholeDays) {
    struct Cas {
        const char* date;
        std::optional<std::int64_t> age;
    };
    for (const Cas& c : {Cas{"2025-06-15", 0}, Cas{"2025-06-14T23:59", 1}, Cas{"2024-03-01T10:00", 471},
                         Cas{"+2025-6-01", 14}, Cas{"2030-01-01", 0}, Cas{"2024-3-1", std::nullopt},
                         Cas{"2024-03-1x", std::nullopt}, Cas{"2024/03/01", std::nullopt},
                         Cas{"2024-03-0\xC3\xA9", std::nullopt}})
        EXPECT_EQ(age_sauvegarde_jours(c.date, maintenant), c.age) << c.date;
}

TEST_F(Tableau, TheBoardsKeysReminderListQuietHoursAndPermission) {
    regler([](Notifications& n) { n.preparation.seuil_peremption_jours = 0; });
    minute = 23 * 60 + 30;
    const auto tableau = tableau_en_json(evaluer_alertes_app(etats, horloge));
    std::vector<std::string> cles;
    for (const auto& [cle, valeur] : tableau.items()) cles.push_back(cle);
    json j = json::parse(tableau.dump());
    EXPECT_EQ(cles, (std::vector<std::string>{"alertes", "rappels", "operation_active", "operation_titre", "reglages",
                                              "permission", "dans_heures_calmes"}));
    EXPECT_EQ(j["reglages"]["preparation"]["seuil_peremption_jours"], 0) << "as stored, not clamped";
    EXPECT_EQ(j["permission"], "indisponible");
    EXPECT_TRUE(j["dans_heures_calmes"]);
    EXPECT_TRUE(j["operation_titre"].is_null());

    minute = 7 * 60;
    systeme->poser(std::make_shared<NotificationsEnregistreuses>());
    j = json::parse(tableau_en_json(evaluer_alertes_app(etats, horloge)).dump());
    EXPECT_FALSE(j["dans_heures_calmes"]);
    EXPECT_EQ(j["permission"], "accordee");
}

TEST_F(Tableau, TheCommandAnswersTheBoard) {
    test::BancCommandes banc;
    banc.etats.enregistrer(chemins);
    banc.etats.enregistrer(foyer);
    banc.etats.enregistrer(parametres);
    const auto r = banc.appeler("etat_notifications");
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ(r.texte.rfind(R"({"alertes":[)", 0), 0u) << r.texte;
    EXPECT_NE(r.texte.find(R"("code":"prep-sauvegarde-aucune")"), std::string::npos);

    foyer->connexion.executer("DROP TABLE notifications_etats");
    EXPECT_TRUE(banc.appeler("etat_notifications").erreur) << "an engine failure fails the board";
}

}  // namespace
}  // namespace tarvik::app
