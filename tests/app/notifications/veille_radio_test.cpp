// The radio update hook over a station state filled by the test, with a
// desktop that records what it is handed and posting run in place.
#include "app/notifications/veille_radio.h"

#include <gtest/gtest.h>

#include "app/commandes/langue.h"
#include "app/plateforme/notifications_enregistreuses.h"
#include "tests/app/doubles.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

class VeilleRadioTest : public ::testing::Test {
protected:
    VeilleRadioTest() {
        systeme->poser(bureau);
        radio->statut.contacts[0x1a2b3c] = Contact{.noeud = 0x1a2b3c};
        radio->statut.contacts[5] = Contact{.noeud = 5, .indicatif = "Base"};
    }
    ~VeilleRadioTest() override { regler_langue_interface(Langue::francais); }

    void regler(const std::function<void(Notifications&)>& changer) {
        Parametres p = parametres_courants(*parametres);
        changer(p.notifications);
        enregistrer_reglages(*parametres, p);
    }
    MessageRadio recu(std::uint64_t id, std::uint32_t de, std::string texte, std::string genre = "texte") {
        MessageRadio m{.id = id, .de = de, .genre = std::move(genre), .texte = std::move(texte), .etat = "recu"};
        std::lock_guard v(radio->verrou);
        radio->statut.messages.push_back(m);
        return m;
    }
    void batterie(std::optional<std::uint8_t> charge, bool secteur = false,
                  std::optional<std::uint32_t> autonomie = std::nullopt) {
        std::lock_guard v(radio->verrou);
        radio->statut.connecte = true;
        radio->statut.batterie_module = BatterieModule{charge, secteur, autonomie};
    }
    std::vector<NotificationSysteme> postees() {
        auto r = bureau->recues();
        bureau->oublier();
        return r;
    }
    std::vector<std::string> evenements() {
        std::lock_guard v(pont->mutex_);
        std::vector<std::string> noms;
        for (const auto& [nom, charge] : pont->evenements) noms.push_back(nom);
        pont->evenements.clear();
        return noms;
    }

    tarvik::test::DossierTemporaire dossier;
    std::shared_ptr<EtatParametres> parametres = std::make_shared<EtatParametres>(
        dossier / "parametres.json", dossier / "parametres-personnels.json", Parametres::par_defaut());
    std::shared_ptr<EtatRadio> radio = std::make_shared<EtatRadio>();
    std::uint32_t minute = 12 * 60;
    std::shared_ptr<EtatNotificationsSysteme> systeme =
        std::make_shared<EtatNotificationsSysteme>([this] { return minute; });
    std::shared_ptr<NotificationsEnregistreuses> bureau = std::make_shared<NotificationsEnregistreuses>();
    std::shared_ptr<test::PontEnregistreur> pont = std::make_shared<test::PontEnregistreur>();
    MemoireBatterie memoire;
    VeilleRadio veille{pont, parametres, radio, systeme, [](std::function<void()> f) { f(); }, memoire};
};

TEST_F(VeilleRadioTest, AMessageGivesTheUnreadCountTheSenderAndTheStartOfItsText) {
    veille(recu(1, 5, "  Rendez-vous au pont  "));
    auto p = postees();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].titre, "Message radio de Base");
    EXPECT_EQ(p[0].corps, "Rendez-vous au pont");
    EXPECT_EQ(p[0].priorite, "attention");
    EXPECT_EQ(p[0].canal, "tarvik_operations");

    recu(2, 5, "SOS", "sos");  // an unread SOS is not counted
    std::string long_texte;
    for (int i = 0; i < 150; ++i) long_texte += "é";
    veille(recu(3, 0x1a2b3c, long_texte + "xyz"));
    veille(recu(4, 0x1a2b3c, "   "));
    p = postees();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].titre, "2 messages radio non lus (dernier : !1a2b3c)");
    EXPECT_EQ(p[0].corps, long_texte.substr(0, 240)) << "120 characters, not bytes, no ellipsis";
    EXPECT_EQ(p[1].titre, "3 messages radio non lus (dernier : !1a2b3c)");
    EXPECT_EQ(p[1].corps, "Ouvrez la messagerie du groupe.");
    EXPECT_TRUE(evenements().empty()) << "an ordinary message pushes no event";

    regler_langue_interface(Langue::anglais);
    {
        std::lock_guard v(radio->verrou);
        for (auto& m : radio->statut.messages) m.lu = true;
    }
    veille(recu(5, 0xabc, ""));
    p = postees();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].titre, "Radio message from !abc");
    EXPECT_EQ(p[0].corps, "Open group messages.");
}

TEST_F(VeilleRadioTest, QuietHoursAndSwitchesHoldMessagesBackButNeverTheSosEvent) {
    minute = 23 * 60 + 30;
    veille(recu(1, 5, "bonsoir"));
    EXPECT_TRUE(postees().empty()) << "quiet hours";
    veille(recu(2, 5, "  blessé  ", "sos"));
    auto p = postees();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].cle, "sos-2");
    EXPECT_EQ(p[0].titre, "SOS · Base");
    EXPECT_EQ(p[0].corps, "  blessé  ") << "the SOS text as received";
    EXPECT_EQ(p[0].priorite, "critique");
    EXPECT_EQ(p[0].canal, "tarvik_critique");
    {
        std::lock_guard v(pont->mutex_);
        ASSERT_EQ(pont->evenements.size(), 1u);
        EXPECT_EQ(pont->evenements[0].first, "sos-radio");
        EXPECT_EQ(pont->evenements[0].second["id"], 2);
        EXPECT_EQ(pont->textes_evenements[0].rfind(R"({"id":2,"le_ms":0,"de":5,)", 0), 0u);
    }
    evenements();

    veille(recu(3, 0x1a2b3c, " ", "sos"));
    EXPECT_EQ(postees().at(0).corps, "Signal de détresse reçu par radio.");

    regler([](Notifications& n) { n.operations.sos_prioritaire = false; });
    veille(recu(4, 5, "aide", "sos"));
    EXPECT_TRUE(postees().empty());
    EXPECT_EQ(evenements(), (std::vector<std::string>{"sos-radio", "sos-radio"}));

    regler([](Notifications& n) { n.actives = false; n.operations.sos_prioritaire = true; });
    minute = 12 * 60;
    veille(recu(5, 5, "aide", "sos"));
    veille(recu(6, 5, "texte"));
    veille(std::nullopt);
    EXPECT_TRUE(postees().empty());
    EXPECT_EQ(evenements(), (std::vector<std::string>{"sos-radio", "radio-maj"}));
}

TEST_F(VeilleRadioTest, BatteryNotifiesAtEachFallIntoALowerBand) {
    struct Cas {
        std::uint8_t charge;
        bool notifiee;
        const char* priorite;
    };
    for (const Cas& c : {Cas{19, true, "attention"}, Cas{18, false, ""}, Cas{15, false, ""}, Cas{14, true, "attention"},
                         Cas{9, true, "critique"}}) {
        batterie(c.charge);
        veille(std::nullopt);
        const auto p = postees();
        ASSERT_EQ(p.size(), c.notifiee ? 1u : 0u) << int(c.charge);
        if (c.notifiee) {
            EXPECT_EQ(p[0].titre, "Batterie du module radio : " + std::to_string(c.charge) + " %");
            EXPECT_EQ(p[0].priorite, c.priorite);
            EXPECT_EQ(p[0].canal, c.charge <= 10 ? "tarvik_critique" : "tarvik_operations");
        }
        EXPECT_EQ(evenements(), (std::vector<std::string>{"radio-maj"})) << int(c.charge);
    }
    batterie(12);  // a rise
    veille(std::nullopt);
    EXPECT_TRUE(postees().empty());

    batterie(12, true);  // on mains power: forgotten
    veille(std::nullopt);
    batterie(12);
    veille(std::nullopt);
    EXPECT_EQ(postees().size(), 1u);

    regler([](Notifications& n) { n.operations.seuil_batterie_module = 0; });
    batterie(1);
    veille(std::nullopt);
    EXPECT_TRUE(postees().empty()) << "threshold 0";
}

TEST_F(VeilleRadioTest, ABandHeldBackByQuietHoursIsToldOnceTheyEnd) {
    minute = 23 * 60;
    batterie(19);
    veille(std::nullopt);
    EXPECT_TRUE(postees().empty());
    minute = 8 * 60;
    batterie(18);
    veille(std::nullopt);
    EXPECT_EQ(postees().size(), 1u);

    minute = 23 * 60;
    batterie(8, false, 2880);
    veille(std::nullopt);
    const auto p = postees();
    ASSERT_EQ(p.size(), 1u) << "10 % or below ignores quiet hours";
    EXPECT_EQ(p[0].corps,
              "Encore environ 2 jours au rythme actuel. Rechargez le module LoRa ou changez sa batterie : à plat, il "
              "ne transmet plus ni messages ni SOS.");

    {
        std::lock_guard v(radio->verrou);
        radio->statut.connecte = false;
    }
    veille(std::nullopt);
    batterie(8);
    veille(std::nullopt);
    EXPECT_EQ(postees().size(), 1u) << "a disconnected module clears the memory";
}

TEST_F(VeilleRadioTest, DiscreetModeHidesTheTexts) {
    regler([](Notifications& n) { n.mode_discret = true; });
    veille(recu(1, 5, "adresse secrète"));
    veille(recu(2, 5, "adresse secrète", "sos"));
    const auto p = postees();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].titre, "Tarvik · Opérations");
    EXPECT_EQ(p[1].titre, "Tarvik · Alerte critique");
}

TEST(DureeRestante, MinutesHoursThenDays) {
    struct Cas {
        std::uint32_t minutes;
        const char* francais;
        const char* anglais;
    };
    for (const Cas& c : {Cas{0, "0 min", "0 min"}, Cas{59, "59 min", "59 min"}, Cas{60, "1 h", "1 h"},
                         Cas{89, "1 h", "1 h"}, Cas{90, "2 h", "2 h"}, Cas{2879, "48 h", "48 h"},
                         Cas{2880, "2 jours", "2 days"}, Cas{4319, "3 jours", "3 days"},
                         Cas{4294967295u, "2982616 jours", "2982616 days"}}) {
        EXPECT_EQ(duree_restante(c.minutes, false), c.francais) << c.minutes;
        EXPECT_EQ(duree_restante(c.minutes, true), c.anglais) << c.minutes;
    }
}

TEST(FilDetache, RunsTheWorkOnAnotherThread) {
    std::mutex m;
    std::condition_variable signal;
    std::optional<std::thread::id> fil;
    lancer_fil_detache([&] {
        std::lock_guard v(m);
        fil = std::this_thread::get_id();
        signal.notify_all();
    });
    std::unique_lock v(m);
    ASSERT_TRUE(signal.wait_for(v, std::chrono::seconds(10), [&] { return fil.has_value(); }));
    EXPECT_NE(*fil, std::this_thread::get_id());
}

}  // namespace
}  // namespace tarvik::app
