// The station loop over the simulated medium: a scripted clock moves by
// each wait, orders go in after a given turn, and what the user would see
// is read from the station status.
#include "radio/poste/simulation.h"

#include "radio/poste/instances_poste.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>

namespace tarvik::radio::poste {
namespace {

namespace mt = meshtastic;

constexpr std::int64_t debut_simu_ms = 1'700'000'000'000;
constexpr std::uint32_t base = noeud_base_simulee;
constexpr std::uint32_t inconnu = 0x1234;

struct BancSimulation {
    test::DossierTemporaire dossier;
    test::HorlogeFixe horloge{debut_simu_ms};
    std::mutex verrou;
    StatutPoste statut;
    std::atomic<bool> economie{false};
    std::pair<EmetteurPoste, RecepteurPoste> canal = canal_ordres<OrdrePoste>();
    std::optional<PositionPoste> position;
    // Called at the wait that ends each turn, with its rank (1 = the first).
    std::function<void(int)> apres_tour;
    int tours_max = 3;
    int tours = 0;
    ContextePoste contexte;

    BancSimulation()
        : contexte{.dossier_radio = dossier / "radio",
                   .verrou = verrou,
                   .statut = statut,
                   .economie = economie,
                   .horloge = horloge} {
        contexte.position_du_poste = [this] { return position; };
        // A turn ends here. Orders sent by the hook are already in the channel when essayer looks,
        // so the next turn can handle them. At tours_max Arreter is returned before the channel is
        // read, so an order sent by the last hook is not picked up here.
        contexte.attendre_ordre = [this](RecepteurPoste& r, std::uint64_t ms) -> std::optional<OrdrePoste> {
            ++tours;
            if (apres_tour) apres_tour(tours);
            horloge.avancer_ms(static_cast<std::int64_t>(ms));
            if (tours >= tours_max) return Arreter{};
            return r.essayer();
        };
    }

    void tourner(bool licencie = false) {
        // Restarting the count lets one bench run twice; the status, the clock and the channel
        // keep what the first run left.
        tours = 0;
        faire_tourner_poste_simulation(contexte, canal.second, licencie);
    }
    // Sends a tracked message: first an entry in the status, then the order with the same id,
    // which links the two. The other way round, an update could find no entry to change. The
    // message is moved only at the end, after its number has been copied out.
    void suivre(std::uint64_t id, std::uint32_t vers, MessageAir m) {
        MessageRadio r{.id = id, .vers = vers, .genre = "texte", .etat = "en-attente"};
        if (const auto* d = std::get_if<TexteDirect>(&m)) r.numero = d->numero;
        if (const auto* g = std::get_if<TexteGroupe>(&m)) r.numero = g->numero;
        {
            std::lock_guard g(verrou);
            statut.messages.push_back(r);
        }
        canal.first.envoyer(EnvoyerSuivi{id, vers, std::move(m)});
    }
    MessageRadio message(std::uint64_t id) {
        for (const auto& m : statut.messages)
            if (m.id == id) return m;
        // The failure is recorded and an empty record returned, so the caller's own checks still
        // run.
        ADD_FAILURE() << "no message " << id;
        return {};
    }
    std::vector<MessageRadio> venus_de_la_base() const {
        std::vector<MessageRadio> v;
        for (const auto& m : statut.messages)
            if (m.de == base && m.etat == "recu") v.push_back(m);
        return v;
    }
};

PositionAir quelque_part() { return PositionAir{488'000'000, 23'000'000, 0, 0, 255}; }

TEST(PosteSimule, LesPremiersToursMontrentLaBaseSonPointDEauEtLeModule) {
    BancSimulation b;
    const mt::ReglagesCanal prive{"Foyer", Octets(16, 9)};
    b.contexte.canal_prive = [&] { return std::optional(ReglageModule{prive, mt::preset_long_slow, false}); };
    std::optional<mt::ReglagesCanal> canal_tour1;
    std::optional<std::uint64_t> reglage_tour1;
    std::size_t contacts_tour1 = 0;
    b.apres_tour = [&](int tour) {
        if (tour != 1) return;
        canal_tour1 = b.statut.canal_module;
        reglage_tour1 = b.statut.derniere_configuration_ms;
        contacts_tour1 = b.statut.contacts.size();
    };
    b.tourner();

    // Known at the first turn, so the private channel went on at once.
    EXPECT_EQ(canal_tour1, (mt::ReglagesCanal{"", Octets{0x01}}));
    // The clock has not moved yet in turn 1, so the settings went out at the start time, while the
    // status still shows the module's default channel. By the end of the run it shows the private
    // one.
    EXPECT_EQ(reglage_tour1, static_cast<std::uint64_t>(debut_simu_ms));
    EXPECT_EQ(contacts_tour1, 1u);
    EXPECT_EQ(b.statut.canal_module, prive);
    ASSERT_TRUE(b.statut.config_lora_module);
    EXPECT_EQ(lire_resume_lora(*b.statut.config_lora_module), (ResumeLora{true, mt::preset_long_slow, 3}));
    EXPECT_FALSE(b.statut.erreur);
    EXPECT_EQ(b.statut.mode_licencie, ModeLicencie::non);

    ASSERT_TRUE(b.statut.batterie_module);
    EXPECT_EQ(b.statut.batterie_module->charge, 76);
    EXPECT_FALSE(b.statut.batterie_module->secteur);
    ASSERT_TRUE(b.statut.batterie_module->tension_v);
    EXPECT_FLOAT_EQ(*b.statut.batterie_module->tension_v, 3.95f);

    ASSERT_TRUE(b.statut.noeud);
    EXPECT_EQ(*b.statut.noeud % 2, 1u);
    EXPECT_NE(*b.statut.noeud, base);

    ASSERT_EQ(b.statut.contacts.count(base), 1u);
    const Contact& c = b.statut.contacts.at(base);
    EXPECT_EQ(c.indicatif, "Base (simulée)");
    EXPECT_TRUE(c.pelmun);
    ASSERT_TRUE(c.position);
    EXPECT_NEAR((*c.position)[0], 48.853, 1e-7);
    EXPECT_NEAR((*c.position)[1], 2.3499, 1e-7);
    EXPECT_EQ(c.batterie, 58);
    EXPECT_EQ(c.snr, 6.5f);

    // An object id joins its author's node in the upper 32 bits and a number in the lower ones,
    // here 1.
    const std::uint64_t id_source = (std::uint64_t{base} << 32) + 1;
    const ObjetPartage* source = b.statut.objets.trouver(id_source);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->auteur, base);
    EXPECT_EQ(source->revision, 1u);
    const auto* point = std::get_if<PointPartage>(&source->corps);
    ASSERT_NE(point, nullptr);
    // Coordinates are whole numbers of 1e-7 degree: 48.849 becomes 488 490 000.
    EXPECT_EQ(point->latitude, 488'490'000);
    EXPECT_EQ(point->longitude, 23'529'000);
    EXPECT_EQ(point->categorie, 1);
    EXPECT_EQ(point->nom, "Source (simulée)");
    EXPECT_EQ(point->attributs, std::vector<std::string>{"a-traiter"});
    ASSERT_EQ(b.statut.registre.count(id_source), 1u);
    EXPECT_EQ(b.statut.registre.at(id_source).de, base);
}

// Each message to the base, sent at the end of turn 1: handled in turn 2,
// on the air in turn 3, where its delivery and the base's answer settle.
struct Echange {
    const char* nom;
    std::uint32_t vers;
    MessageAir message;
    const char* etat;
    std::optional<std::string> erreur;
    std::optional<std::string> genre_reponse;  // none: the base says nothing
    std::string texte_reponse;
};

TEST(PosteSimule, ChaqueMessageEtLaReponseDeLaBaseDansLeTourQuiLEmet) {
    // The final state depends on the kind: a numbered direct text ends as lu, another message to
    // one reachable node as remis, and those to everyone as emis, even when a receipt comes back.
    // A node out of range gives non-remis with a reason.
    const std::vector<Echange> cas{
        {"direct", base, TexteDirect{7, "salut"}, "lu", std::nullopt, "texte", "Bien reçu : « salut »"},
        {"direct hors de portée", inconnu, TexteDirect{8, "ohé"}, "non-remis", "destinataire hors de portée",
         std::nullopt, ""},
        {"groupe", noeud_tous, TexteGroupe{9, "à tous"}, "emis", std::nullopt, "texte", "Bien reçu : « à tous »"},
        {"texte", base, Texte{"coucou"}, "remis", std::nullopt, "texte", "Bien reçu : « coucou »"},
        {"question", base, Question{3, "Où est l'eau ?"}, "remis", std::nullopt, "reponse",
         "Base simulée, sans assistant : votre question « Où est l'eau ? » est bien arrivée."},
        {"statut", noeud_tous, Statut{2, std::nullopt}, "emis", std::nullopt, "texte", "Statut noté : En route"},
        {"sos", noeud_tous, Sos{7, quelque_part()}, "emis", std::nullopt, "statut", "Restez sur place"},
    };
    for (const Echange& e : cas) {
        SCOPED_TRACE(e.nom);
        BancSimulation b;
        // After turn 2 the state must still be en-attente: the order has been handled, but
        // delivery comes in turn 3, the last one the default tours_max allows.
        std::string etat_tour2;
        std::vector<MessageRadio> reponses_tour3;
        b.apres_tour = [&](int tour) {
            if (tour == 1) b.suivre(1, e.vers, e.message);
            if (tour == 2) etat_tour2 = b.message(1).etat;
            if (tour == 3) reponses_tour3 = b.venus_de_la_base();
        };
        b.tourner();
        EXPECT_EQ(etat_tour2, "en-attente");
        const MessageRadio m = b.message(1);
        EXPECT_EQ(m.etat, e.etat);
        EXPECT_EQ(m.erreur, e.erreur);
        if (!e.genre_reponse) {
            EXPECT_TRUE(reponses_tour3.empty());
            continue;
        }
        ASSERT_EQ(reponses_tour3.size(), 1u);
        const MessageRadio& r = reponses_tour3.front();
        EXPECT_EQ(r.genre, *e.genre_reponse);
        EXPECT_EQ(r.texte, e.texte_reponse);
        // A message to everyone is answered to everyone.
        EXPECT_EQ(r.vers == noeud_tous, e.vers == noeud_tous);
        if (std::holds_alternative<TexteGroupe>(e.message)) {
            // The state of a group text stays emis; the nodes that received it are listed here
            // instead.
            EXPECT_EQ(m.recu_par, std::vector<std::uint32_t>{base});
        }
        if (std::holds_alternative<TexteDirect>(e.message)) {
            // The base numbers its own direct texts from 1; the 7 of the message it answers is not
            // echoed.
            EXPECT_EQ(r.numero, 1);
        }
        if (std::holds_alternative<Question>(e.message)) {
            // The answer carries the question's number 3, which ties the two together. With no
            // assistant behind it, it is marked as a refusal and cites no passage.
            EXPECT_EQ(r.question, 3);
            ASSERT_TRUE(r.reponse);
            EXPECT_TRUE(r.reponse->refus);
            EXPECT_TRUE(r.reponse->passages.empty());
            EXPECT_EQ(r.reponse->empreinte_index, 0u);
        }
        if (std::holds_alternative<Sos>(e.message)) {
            // The answer to an SOS is a status, so besides adding a message it updates the base's
            // entry in the contacts.
            EXPECT_EQ(b.statut.contacts.at(base).statut, "Restez sur place");
        }
    }
}

TEST(PosteSimule, LesTextesDirectsDeLaBaseSontNumerotesDepuisUn) {
    BancSimulation b;
    // An answer comes two turns after the sending: sent in 1, answered in 3; sent in 3, answered
    // in 5. The default of three turns would cut off the second exchange.
    b.tours_max = 5;
    b.apres_tour = [&](int tour) {
        if (tour == 1) b.suivre(1, base, TexteDirect{40, "un"});
        if (tour == 3) b.suivre(2, base, TexteDirect{41, "deux"});
    };
    b.tourner();
    const auto r = b.venus_de_la_base();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].numero, 1);
    EXPECT_EQ(r[0].texte, "Bien reçu : « un »");
    EXPECT_EQ(r[1].numero, 2);
    EXPECT_EQ(b.message(1).etat, "lu");
    EXPECT_EQ(b.message(2).etat, "lu");
}

TEST(PosteSimule, LaBaseAttendSonTempsDAntenneQuandLaStationAmericaineADuDoubleBudget) {
    // Airtime left at the first turn: 20 % of the hour in the US, 10 % elsewhere.
    for (const auto& [us, secondes] : {std::pair{true, 720u}, std::pair{false, 360u}}) {
        BancSimulation b;
        b.contexte.us = us;
        std::uint64_t disponible = 0;
        b.apres_tour = [&](int tour) {
            if (tour == 1) disponible = b.statut.temps_disponible_s;
        };
        b.tourner();
        EXPECT_EQ(disponible, secondes) << us;
    }

    // Eight long texts: within the station's 20 %, beyond the base's 10 %.
    constexpr std::size_t textes = 8;
    BancSimulation b;
    b.contexte.us = true;
    // Turn 1 queues the texts, turn 3 sends them and brings the first answers, turn 4 shows the
    // base stalled, and the last two let it finish once the hour has passed.
    b.tours_max = 6;
    std::uint32_t en_attente_tour3 = 99;
    std::size_t reponses_tour3 = 0, reponses_tour4 = 0;
    b.apres_tour = [&](int tour) {
        // These orders go without the status entry that suivre adds. A different letter in each
        // text keeps the eight apart.
        if (tour == 1)
            for (std::size_t i = 0; i < textes; ++i)
                b.canal.first.envoyer(Envoyer{0, base, Texte{std::string(5000, static_cast<char>('a' + i))}});
        if (tour == 3) {
            // An empty queue means that the station has sent all eight texts, so the answers still
            // lacking are held back by the base's budget and not by the station's.
            en_attente_tour3 = b.statut.en_attente;
            reponses_tour3 = b.venus_de_la_base().size();
        }
        if (tour == 4) {
            reponses_tour4 = b.venus_de_la_base().size();
            // The airtime budget is a share of an hour, so moving the clock by 3 600 000 ms frees
            // the base's part again and the held-back answers can go out.
            b.horloge.avancer_ms(3'600'000);
        }
    };
    b.tourner();
    EXPECT_EQ(en_attente_tour3, 0u);
    EXPECT_GT(reponses_tour3, 0u);
    EXPECT_LT(reponses_tour3, textes);
    EXPECT_EQ(reponses_tour4, reponses_tour3);
    EXPECT_EQ(b.venus_de_la_base().size(), textes);
}

TEST(PosteSimule, UneReponseTropLonguePourLaRadioNeBloquePasLaBase) {
    BancSimulation b;
    b.apres_tour = [&](int tour) {
        // Fits the radio alone, not inside the base's "Bien reçu : « … »".
        if (tour == 1) b.canal.first.envoyer(Envoyer{0, base, Texte{std::string(longueur_message_max - 1, 'x')}});
        // This one goes in after the long text, so its answer shows that the base gives up the
        // reply it cannot send and goes on to the next.
        if (tour == 1) b.canal.first.envoyer(Envoyer{0, base, Texte{"court"}});
    };
    b.tourner();
    const auto r = b.venus_de_la_base();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].texte, "Bien reçu : « court »");
}

TEST(PosteSimule, EnModeRadioamateurSeulsStatutsEtSosPartent) {
    BancSimulation b;
    // A private channel is set so that the automatic configuration would have something to apply;
    // the licensed mode has to hold it back.
    b.contexte.canal_prive = [] {
        return std::optional(ReglageModule{mt::ReglagesCanal{"Foyer", Octets(16, 9)}, mt::preset_long_fast, false});
    };
    auto promesse = std::make_shared<std::promise<void>>();
    auto reponse = promesse->get_future();
    b.apres_tour = [&](int tour) {
        if (tour != 1) return;
        b.suivre(1, base, Texte{"en clair ?"});
        b.suivre(2, noeud_tous, Statut{1, std::nullopt});
        b.canal.first.envoyer(Reconfigurer{ReglageModule{mt::ReglagesCanal{"Foyer", Octets(16, 9)}}, promesse});
    };
    b.tourner(true);
    EXPECT_EQ(b.statut.mode_licencie, ModeLicencie::oui);
    EXPECT_EQ(b.message(1).etat, "non-emis");
    EXPECT_EQ(b.message(1).erreur,
              "Module en mode radioamateur : message non envoyé par radio, le canal y est en clair. Seuls les SOS et "
              "les statuts partent.");
    EXPECT_EQ(b.message(2).etat, "emis");
    const auto r = b.venus_de_la_base();
    // One answer only: the private text stayed at the station, so the base heard just the status.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].texte, "Statut noté : Tout va bien");
    try {
        reponse.get();
        ADD_FAILURE() << "channel applied in licensed mode";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), erreur_mode_radioamateur().what());
    }
    // Neither the order nor the automatic configuration touched the module.
    EXPECT_FALSE(b.statut.derniere_configuration_ms);
    EXPECT_EQ(b.statut.canal_module, (mt::ReglagesCanal{"", Octets{0x01}}));
}

TEST(PosteSimule, DeuxLanceesDeuxNumerosDeStationEtUneSeuleBase) {
    BancSimulation b;
    b.tourner();
    const auto premier = b.statut.noeud;
    // The station number comes from the clock, so a later start gives the second run another
    // number. The base's number is fixed and contacts are keyed by node, so the second run adds no
    // entry.
    b.horloge.avancer_ms(60'000);
    b.tourner();
    ASSERT_TRUE(premier && b.statut.noeud);
    EXPECT_NE(*premier, *b.statut.noeud);
    ASSERT_EQ(b.statut.contacts.size(), 1u);
    EXPECT_EQ(b.statut.contacts.begin()->first, base);
}

TEST(PosteSimule, NumeroDeLaStation) {
    // The number is the low 32 bits of the time with the lowest bit set. A reserved result moves
    // on by two: 0x50454C4D becomes 0x50454C4F, and 0xFFFFFFFF wraps to 1. A negative time gives
    // the same as 0, where plain truncation of -5 would give 0xFFFFFFFB.
    const std::vector<std::pair<std::int64_t, std::uint32_t>> cas{
        {1'700'000'000'000, static_cast<std::uint32_t>(1'700'000'000'000 | 1)},
        {0x1'5045'4C4C, 0x5045'4C4F},  // would be the base's number
        {0x2'FFFF'FFFE, 1},            // would be the whole group's
        {0, 1},
        {-5, 1},  // a clock before the epoch
    };
    for (const auto& [ms, noeud] : cas) EXPECT_EQ(noeud_station_simulee(ms), noeud) << ms;
}

TEST(PosteSimule, PlaceDeLaBaseEtDeSonPointDEau) {
    struct Cas {
        std::optional<PositionPoste> station;
        PlaceBase attendu;
    };
    // The base lies 0.012 degrees north and 0.018 east of the station, and the water point 0.004
    // south and 0.003 east of the base. The point starts from the corrected base: near the pole
    // 90.007 is held at 90, hence 89.996 and not 90.003. In longitude the base wraps, 180.008
    // becoming -179.992, but the point does not: 180.002 is out of range, and both its coordinates
    // become 0.
    const std::vector<Cas> cas{
        {std::nullopt, {48.853, 2.3499, 48.849, 2.3529}},
        {PositionPoste{45, 5, {}}, {45.012, 5.018, 45.008, 5.021}},
        // Near the pole the base stays on the globe; its point is kept.
        {PositionPoste{89.995, 10, {}}, {90, 10.018, 89.996, 10.021}},
        // Across the antimeridian the base comes round to the west.
        {PositionPoste{-30, 179.99, {}}, {-29.988, -179.992, -29.992, -179.989}},
        // The base just inside, its water point just outside: 0, 0.
        {PositionPoste{10, 179.981, {}}, {10.012, 179.999, 0, 0}},
    };
    for (const Cas& c : cas) {
        const PlaceBase p = placer_base_simulee(c.station);
        SCOPED_TRACE(c.station ? c.station->longitude : -1);
        EXPECT_NEAR(p.latitude, c.attendu.latitude, 1e-9);
        EXPECT_NEAR(p.longitude, c.attendu.longitude, 1e-9);
        EXPECT_NEAR(p.eau_latitude, c.attendu.eau_latitude, 1e-9);
        EXPECT_NEAR(p.eau_longitude, c.attendu.eau_longitude, 1e-9);
    }
}

}  // namespace
}  // namespace tarvik::radio::poste
